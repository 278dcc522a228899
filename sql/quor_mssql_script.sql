-- Measurement database on Microsoft SQL Server 2008 or later: schemas, roles, tables, keys,
-- indexes, the procedures the viewer calls and their grants. Batches end at lines that read
-- "go". Sample times (date_time) are UTC; every reading procedure shifts the times it shows by
-- @time_shift minutes, and takes shown times in. Result column 2 of the select procedures is
-- the stored UTC time, which is also the key of a sample's note (@date_time of the note
-- procedures). Runs inside one transaction: every statement here may.
SET ANSI_NULLS ON
go

SET QUOTED_IDENTIFIER ON
go

CREATE ROLE quor_reader
go

CREATE ROLE quor_writer
go

CREATE ROLE quor_restricted_writer
go

CREATE SCHEMA quor_writer AUTHORIZATION dbo
go

CREATE SCHEMA quor_restricted_writer AUTHORIZATION dbo
go

CREATE TABLE dbo.keyVersion (
  major int NOT NULL,
  minor int NOT NULL,
  version_order int NOT NULL,
  CONSTRAINT pkKeyVersion PRIMARY KEY (version_order)
)
go

CREATE TABLE dbo.keyDbIdentification (
  db_guid nvarchar(38) NOT NULL
)
go

CREATE TABLE dbo.keyDevTypes (
  id_dev_type int NOT NULL,
  description nvarchar(100) NOT NULL,
  CONSTRAINT pkKeyDevTypes PRIMARY KEY (id_dev_type)
)
go

CREATE TABLE dbo.keyDataTypes (
  id_data_type int NOT NULL,
  description nvarchar(100) NOT NULL,
  data_table sysname NOT NULL,
  compress_applicable bit NOT NULL DEFAULT 0,
  anlg_bias float NULL,
  max_gap_in_sec int NULL,
  CONSTRAINT pkKeyDataTypes PRIMARY KEY (id_data_type)
)
go

CREATE TABLE dbo.keySensTypes (
  id_sens_type int NOT NULL,
  description nvarchar(100) NOT NULL,
  CONSTRAINT pkKeySensTypes PRIMARY KEY (id_sens_type)
)
go

CREATE TABLE dbo.keyPhysChanNumbers (
  id_phys_chan_number int NOT NULL,
  description nvarchar(100) NOT NULL,
  CONSTRAINT pkKeyPhysChanNumbers PRIMARY KEY (id_phys_chan_number)
)
go

CREATE TABLE dbo.tabGlobalConf (
  id_conf int NOT NULL,
  online_acq_compress_enabled bit NOT NULL DEFAULT 0,
  compress_store_all_chans_when_one bit NOT NULL DEFAULT 0,
  user_views_enabled bit NOT NULL DEFAULT 0,
  CONSTRAINT pkGlobalConf PRIMARY KEY (id_conf),
  CONSTRAINT ckGlobalConfOneRow CHECK (id_conf = 1)
)
go

CREATE TABLE dbo.tabSources (
  id_source int IDENTITY (1, 1) NOT NULL,
  id_source_type int NOT NULL,
  name nvarchar(255) NOT NULL,
  description nvarchar(255) NOT NULL DEFAULT '',
  start_time datetime2(3) NULL,
  end_time datetime2(3) NULL,
  CONSTRAINT pkSources PRIMARY KEY (id_source)
)
go

CREATE TABLE dbo.tabDevices (
  serial_number int NOT NULL,
  id_dev_type int NOT NULL,
  dev_name nvarchar(32) NOT NULL DEFAULT '',
  user_dev_name nvarchar(100) NOT NULL DEFAULT '',
  user_dev_desc nvarchar(255) NOT NULL DEFAULT '',
  enabled_for_viewer bit NOT NULL DEFAULT 1,
  is_warning bit NOT NULL DEFAULT 0,
  sample_rate_in_sec int NULL,
  fresh_use_koef bit NULL,
  fresh_koef float NULL,
  fresh_delay_in_sec int NULL,
  last_sample_from_ip nvarchar(64) NULL,
  is_buffered_mode bit NULL,
  buffered_mode_max_msg_cnt int NULL,
  CONSTRAINT pkDevices PRIMARY KEY (serial_number),
  CONSTRAINT fkDevicesDevType FOREIGN KEY (id_dev_type) REFERENCES dbo.keyDevTypes (id_dev_type)
)
go

CREATE TABLE dbo.tabVirtualChannels (
  id_virtual_channel int IDENTITY (1, 1) NOT NULL,
  serial_number int NOT NULL,
  phys_chan_number int NOT NULL,
  id_data_type int NOT NULL,
  chan_name nvarchar(20) NOT NULL DEFAULT '',
  data_unit nvarchar(10) NOT NULL DEFAULT '',
  user_chan_name nvarchar(100) NOT NULL DEFAULT '',
  sms_dev_chan_name nvarchar(100) NOT NULL DEFAULT '',
  user_chan_desc nvarchar(255) NOT NULL DEFAULT '',
  chan_type_desc nvarchar(100) NOT NULL DEFAULT '',
  decimal_places int NOT NULL DEFAULT 1,
  bin_desc_0 nvarchar(16) NOT NULL DEFAULT '',
  bin_desc_1 nvarchar(16) NOT NULL DEFAULT '',
  is_online bit NOT NULL DEFAULT 0,
  bind_online_to_rec int NULL,
  is_average_value bit NOT NULL DEFAULT 0,
  enabled_for_viewer bit NOT NULL DEFAULT 1,
  CONSTRAINT pkVirtualChannels PRIMARY KEY (id_virtual_channel),
  CONSTRAINT fkVirtualChannelsDevice FOREIGN KEY (serial_number) REFERENCES dbo.tabDevices (serial_number),
  CONSTRAINT fkVirtualChannelsDataType FOREIGN KEY (id_data_type) REFERENCES dbo.keyDataTypes (id_data_type),
  CONSTRAINT fkVirtualChannelsBind FOREIGN KEY (bind_online_to_rec)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE INDEX ixVirtualChannelsDevice ON dbo.tabVirtualChannels (serial_number, phys_chan_number)
go

-- An online channel binds to at most one record channel, and a record channel has at most one
-- online twin: the channel list keeps each pair side by side.
CREATE UNIQUE INDEX ixVirtualChannelsBind ON dbo.tabVirtualChannels (bind_online_to_rec)
WHERE bind_online_to_rec IS NOT NULL
go

CREATE TABLE dbo.tabRqDataAnalog (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  value float NOT NULL,
  value_min float NULL,
  value_max float NULL,
  text nvarchar(255) NULL,
  CONSTRAINT pkRqDataAnalog PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkRqDataAnalogChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabRqDataBinary (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  state bit NOT NULL,
  CONSTRAINT pkRqDataBinary PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkRqDataBinaryChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabRqAlarms (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  state bit NOT NULL DEFAULT 0,
  states varbinary(16) NULL,
  counted_states int NOT NULL DEFAULT 0,
  text nvarchar(255) NULL,
  CONSTRAINT pkRqAlarms PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkRqAlarmsChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabSensDataAnalog (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  value float NOT NULL,
  value_min float NULL,
  value_max float NULL,
  text nvarchar(255) NULL,
  CONSTRAINT pkSensDataAnalog PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkSensDataAnalogChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabSensAlarms (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  state bit NOT NULL DEFAULT 0,
  states varbinary(16) NULL,
  counted_states int NOT NULL DEFAULT 0,
  text nvarchar(255) NULL,
  CONSTRAINT pkSensAlarms PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkSensAlarmsChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabSensDataBinary (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  state bit NOT NULL,
  CONSTRAINT pkSensDataBinary PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkSensDataBinaryChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabLoggerDataAnalog (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  value float NOT NULL,
  value_min float NULL,
  value_max float NULL,
  text nvarchar(255) NULL,
  CONSTRAINT pkLoggerDataAnalog PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkLoggerDataAnalogChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabLoggerDataBinary (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  state bit NOT NULL,
  CONSTRAINT pkLoggerDataBinary PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkLoggerDataBinaryChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabMulDataAnalog (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  value float NOT NULL,
  value_min float NULL,
  value_max float NULL,
  text nvarchar(255) NULL,
  CONSTRAINT pkMulDataAnalog PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkMulDataAnalogChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabMulDataBinary (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  state bit NOT NULL,
  CONSTRAINT pkMulDataBinary PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkMulDataBinaryChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabMulAlarms (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  state bit NOT NULL DEFAULT 0,
  states varbinary(16) NULL,
  counted_states int NOT NULL DEFAULT 0,
  text nvarchar(255) NULL,
  CONSTRAINT pkMulAlarms PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkMulAlarmsChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabTarnDataAnalog (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  value float NOT NULL,
  value_min float NULL,
  value_max float NULL,
  text nvarchar(255) NULL,
  CONSTRAINT pkTarnDataAnalog PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkTarnDataAnalogChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabTarnDataBinary (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  state bit NOT NULL,
  CONSTRAINT pkTarnDataBinary PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkTarnDataBinaryChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabTarnAlarms (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  state bit NOT NULL DEFAULT 0,
  states varbinary(16) NULL,
  counted_states int NOT NULL DEFAULT 0,
  text nvarchar(255) NULL,
  CONSTRAINT pkTarnAlarms PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkTarnAlarmsChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabWifiSensDataAnalog (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  value float NOT NULL,
  value_min float NULL,
  value_max float NULL,
  text nvarchar(255) NULL,
  CONSTRAINT pkWifiSensDataAnalog PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkWifiSensDataAnalogChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabWifiSensAlarms (
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  interrupt bit NOT NULL DEFAULT 0,
  alarm_1 bit NOT NULL DEFAULT 0,
  alarm_2 bit NOT NULL DEFAULT 0,
  state bit NOT NULL DEFAULT 0,
  states varbinary(16) NULL,
  counted_states int NOT NULL DEFAULT 0,
  text nvarchar(255) NULL,
  CONSTRAINT pkWifiSensAlarms PRIMARY KEY (id_virtual_channel, date_time),
  CONSTRAINT fkWifiSensAlarmsChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabNotes (
  id_note int IDENTITY (1, 1) NOT NULL,
  id_virtual_channel int NOT NULL,
  date_time datetime2(3) NOT NULL,
  note nvarchar(4000) NOT NULL,
  insert_date datetime2(3) NOT NULL,
  id_user int NULL,
  user_str nvarchar(255) NOT NULL DEFAULT '',
  CONSTRAINT pkNotes PRIMARY KEY (id_note),
  CONSTRAINT uqNotesSample UNIQUE (id_virtual_channel, date_time),
  CONSTRAINT fkNotesChannel FOREIGN KEY (id_virtual_channel) REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabNotesHist (
  id_note_hist int IDENTITY (1, 1) NOT NULL,
  id_note int NOT NULL,
  insert_date datetime2(3) NOT NULL,
  user_str nvarchar(255) NOT NULL DEFAULT '',
  note nvarchar(4000) NOT NULL,
  CONSTRAINT pkNotesHist PRIMARY KEY (id_note_hist)
)
go

CREATE INDEX ixNotesHist ON dbo.tabNotesHist (id_note, insert_date)
go

CREATE TABLE dbo.tabEventLog (
  id_event int IDENTITY (1, 1) NOT NULL,
  date_time datetime2(3) NOT NULL,
  id_event_level int NOT NULL,
  id_event_type int NOT NULL,
  description nvarchar(max) NOT NULL,
  id_user int NULL,
  origin nvarchar(255) NOT NULL DEFAULT '',
  CONSTRAINT pkEventLog PRIMARY KEY (id_event)
)
go

-- Passwords are kept as salted hashes: the algorithm's name, a random salt and
-- HASHBYTES(algorithm, salt + the password's bytes).
CREATE TABLE dbo.tabUsers (
  id_user int IDENTITY (1, 1) NOT NULL,
  name nvarchar(100) NOT NULL DEFAULT '',
  surname nvarchar(100) NOT NULL DEFAULT '',
  email nvarchar(255) NOT NULL DEFAULT '',
  phone nvarchar(50) NOT NULL DEFAULT '',
  nick nvarchar(255) NOT NULL,
  password_algo varchar(10) NOT NULL,
  password_salt varbinary(16) NOT NULL,
  password_hash varbinary(64) NOT NULL,
  CONSTRAINT pkUsers PRIMARY KEY (id_user),
  CONSTRAINT uqUsersNick UNIQUE (nick)
)
go

CREATE TABLE dbo.tabUserGroups (
  id_group int IDENTITY (1, 1) NOT NULL,
  name nvarchar(100) NOT NULL,
  CONSTRAINT pkUserGroups PRIMARY KEY (id_group),
  CONSTRAINT uqUserGroupsName UNIQUE (name)
)
go

CREATE TABLE dbo.tabGroupUserBind (
  id_group int NOT NULL,
  id_user int NOT NULL,
  CONSTRAINT pkGroupUserBind PRIMARY KEY (id_group, id_user),
  CONSTRAINT fkGroupUserBindGroup FOREIGN KEY (id_group) REFERENCES dbo.tabUserGroups (id_group),
  CONSTRAINT fkGroupUserBindUser FOREIGN KEY (id_user) REFERENCES dbo.tabUsers (id_user)
)
go

CREATE TABLE dbo.tabUVViews (
  id_view int IDENTITY (1, 1) NOT NULL,
  name nvarchar(100) NOT NULL,
  CONSTRAINT pkUVViews PRIMARY KEY (id_view),
  CONSTRAINT uqUVViewsName UNIQUE (name)
)
go

CREATE TABLE dbo.tabUVViewUserBind (
  id_view int NOT NULL,
  id_user int NOT NULL,
  CONSTRAINT pkUVViewUserBind PRIMARY KEY (id_view, id_user),
  CONSTRAINT fkUVViewUserBindView FOREIGN KEY (id_view) REFERENCES dbo.tabUVViews (id_view),
  CONSTRAINT fkUVViewUserBindUser FOREIGN KEY (id_user) REFERENCES dbo.tabUsers (id_user)
)
go

CREATE TABLE dbo.tabUVViewGroupBind (
  id_view int NOT NULL,
  id_group int NOT NULL,
  CONSTRAINT pkUVViewGroupBind PRIMARY KEY (id_view, id_group),
  CONSTRAINT fkUVViewGroupBindView FOREIGN KEY (id_view) REFERENCES dbo.tabUVViews (id_view),
  CONSTRAINT fkUVViewGroupBindGroup FOREIGN KEY (id_group) REFERENCES dbo.tabUserGroups (id_group)
)
go

CREATE TABLE dbo.tabUVViewDeviceBind (
  id_view int NOT NULL,
  serial_number int NOT NULL,
  CONSTRAINT pkUVViewDeviceBind PRIMARY KEY (id_view, serial_number),
  CONSTRAINT fkUVViewDeviceBindView FOREIGN KEY (id_view) REFERENCES dbo.tabUVViews (id_view),
  CONSTRAINT fkUVViewDeviceBindDevice FOREIGN KEY (serial_number) REFERENCES dbo.tabDevices (serial_number)
)
go

CREATE TABLE dbo.tabUVViewPreDevices (
  id_view int NOT NULL,
  serial_number int NOT NULL,
  CONSTRAINT pkUVViewPreDevices PRIMARY KEY (id_view, serial_number),
  CONSTRAINT fkUVViewPreDevicesView FOREIGN KEY (id_view) REFERENCES dbo.tabUVViews (id_view)
)
go

CREATE TABLE dbo.tabDANConfs (
  id_conf int IDENTITY (1, 1) NOT NULL,
  name nvarchar(100) NOT NULL,
  watch_all_chans bit NOT NULL DEFAULT 0,
  notify_on_raise bit NOT NULL DEFAULT 0,
  notify_on_finish bit NOT NULL DEFAULT 0,
  notify_periodicaly bit NOT NULL DEFAULT 0,
  period_duration_in_minutes int NOT NULL DEFAULT 0,
  periodic_notif_when_no_alarm bit NOT NULL DEFAULT 0,
  notify_by_email bit NOT NULL DEFAULT 0,
  notify_by_sms bit NOT NULL DEFAULT 0,
  sms_hi_priority bit NOT NULL DEFAULT 0,
  id_notif_by_email_type int NOT NULL DEFAULT 1,
  id_notif_by_sms_type int NOT NULL DEFAULT 1,
  email_user_note nvarchar(255) NOT NULL DEFAULT '',
  sms_user_note nvarchar(255) NOT NULL DEFAULT '',
  period_cron_expr nvarchar(100) NOT NULL DEFAULT '',
  cron_expr nvarchar(100) NOT NULL DEFAULT '',
  CONSTRAINT pkDANConfs PRIMARY KEY (id_conf),
  CONSTRAINT uqDANConfsName UNIQUE (name)
)
go

CREATE TABLE dbo.tabDANConfUserBind (
  id_conf int NOT NULL,
  id_user int NOT NULL,
  CONSTRAINT pkDANConfUserBind PRIMARY KEY (id_conf, id_user),
  CONSTRAINT fkDANConfUserBindConf FOREIGN KEY (id_conf) REFERENCES dbo.tabDANConfs (id_conf),
  CONSTRAINT fkDANConfUserBindUser FOREIGN KEY (id_user) REFERENCES dbo.tabUsers (id_user)
)
go

CREATE TABLE dbo.tabDANConfGroupBind (
  id_conf int NOT NULL,
  id_group int NOT NULL,
  CONSTRAINT pkDANConfGroupBind PRIMARY KEY (id_conf, id_group),
  CONSTRAINT fkDANConfGroupBindConf FOREIGN KEY (id_conf) REFERENCES dbo.tabDANConfs (id_conf),
  CONSTRAINT fkDANConfGroupBindGroup FOREIGN KEY (id_group) REFERENCES dbo.tabUserGroups (id_group)
)
go

CREATE TABLE dbo.tabDANChanRestricts (
  id_conf int NOT NULL,
  id_virtual_channel int NOT NULL,
  include bit NOT NULL DEFAULT 1,
  CONSTRAINT pkDANChanRestricts PRIMARY KEY (id_conf, id_virtual_channel),
  CONSTRAINT fkDANChanRestrictsConf FOREIGN KEY (id_conf) REFERENCES dbo.tabDANConfs (id_conf),
  CONSTRAINT fkDANChanRestrictsChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

-- Every sample of every kind in the columns of the select procedures (value columns that a
-- kind does not have are NULL).
CREATE VIEW dbo.vwQuorSamples
AS
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  t.value, t.value_min, t.value_max, t.text, CAST(NULL AS bit) AS state, CAST(NULL AS varbinary(16)) AS states, CAST(NULL AS int) AS counted_states
FROM dbo.tabRqDataAnalog AS t
UNION ALL
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  CAST(NULL AS float) AS value, CAST(NULL AS float) AS value_min, CAST(NULL AS float) AS value_max, CAST(NULL AS nvarchar(255)) AS text, t.state, CAST(NULL AS varbinary(16)) AS states, CAST(NULL AS int) AS counted_states
FROM dbo.tabRqDataBinary AS t
UNION ALL
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  CAST(NULL AS float) AS value, CAST(NULL AS float) AS value_min, CAST(NULL AS float) AS value_max, t.text, t.state, t.states, t.counted_states
FROM dbo.tabRqAlarms AS t
UNION ALL
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  t.value, t.value_min, t.value_max, t.text, CAST(NULL AS bit) AS state, CAST(NULL AS varbinary(16)) AS states, CAST(NULL AS int) AS counted_states
FROM dbo.tabSensDataAnalog AS t
UNION ALL
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  CAST(NULL AS float) AS value, CAST(NULL AS float) AS value_min, CAST(NULL AS float) AS value_max, t.text, t.state, t.states, t.counted_states
FROM dbo.tabSensAlarms AS t
UNION ALL
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  CAST(NULL AS float) AS value, CAST(NULL AS float) AS value_min, CAST(NULL AS float) AS value_max, CAST(NULL AS nvarchar(255)) AS text, t.state, CAST(NULL AS varbinary(16)) AS states, CAST(NULL AS int) AS counted_states
FROM dbo.tabSensDataBinary AS t
UNION ALL
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  t.value, t.value_min, t.value_max, t.text, CAST(NULL AS bit) AS state, CAST(NULL AS varbinary(16)) AS states, CAST(NULL AS int) AS counted_states
FROM dbo.tabLoggerDataAnalog AS t
UNION ALL
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  CAST(NULL AS float) AS value, CAST(NULL AS float) AS value_min, CAST(NULL AS float) AS value_max, CAST(NULL AS nvarchar(255)) AS text, t.state, CAST(NULL AS varbinary(16)) AS states, CAST(NULL AS int) AS counted_states
FROM dbo.tabLoggerDataBinary AS t
UNION ALL
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  t.value, t.value_min, t.value_max, t.text, CAST(NULL AS bit) AS state, CAST(NULL AS varbinary(16)) AS states, CAST(NULL AS int) AS counted_states
FROM dbo.tabMulDataAnalog AS t
UNION ALL
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  CAST(NULL AS float) AS value, CAST(NULL AS float) AS value_min, CAST(NULL AS float) AS value_max, CAST(NULL AS nvarchar(255)) AS text, t.state, CAST(NULL AS varbinary(16)) AS states, CAST(NULL AS int) AS counted_states
FROM dbo.tabMulDataBinary AS t
UNION ALL
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  CAST(NULL AS float) AS value, CAST(NULL AS float) AS value_min, CAST(NULL AS float) AS value_max, t.text, t.state, t.states, t.counted_states
FROM dbo.tabMulAlarms AS t
UNION ALL
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  t.value, t.value_min, t.value_max, t.text, CAST(NULL AS bit) AS state, CAST(NULL AS varbinary(16)) AS states, CAST(NULL AS int) AS counted_states
FROM dbo.tabTarnDataAnalog AS t
UNION ALL
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  CAST(NULL AS float) AS value, CAST(NULL AS float) AS value_min, CAST(NULL AS float) AS value_max, CAST(NULL AS nvarchar(255)) AS text, t.state, CAST(NULL AS varbinary(16)) AS states, CAST(NULL AS int) AS counted_states
FROM dbo.tabTarnDataBinary AS t
UNION ALL
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  CAST(NULL AS float) AS value, CAST(NULL AS float) AS value_min, CAST(NULL AS float) AS value_max, t.text, t.state, t.states, t.counted_states
FROM dbo.tabTarnAlarms AS t
UNION ALL
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  t.value, t.value_min, t.value_max, t.text, CAST(NULL AS bit) AS state, CAST(NULL AS varbinary(16)) AS states, CAST(NULL AS int) AS counted_states
FROM dbo.tabWifiSensDataAnalog AS t
UNION ALL
SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2,
  CAST(NULL AS float) AS value, CAST(NULL AS float) AS value_min, CAST(NULL AS float) AS value_max, t.text, t.state, t.states, t.counted_states
FROM dbo.tabWifiSensAlarms AS t
go
-- The channel ids of a list such as "12, 15, 3" with their place in it. Anything but integers
-- separated by commas fails the conversion, so no text of the list reaches a statement.
CREATE FUNCTION dbo.fnQuorIdList (@ids varchar(2500))
RETURNS @list TABLE (pos int NOT NULL, id int NOT NULL)
AS
BEGIN
  DECLARE @rest varchar(2501), @part varchar(2500), @comma int, @pos int
  SET @rest = ISNULL(@ids, '') + ','
  SET @pos = 0
  WHILE LEN(@rest) > 0
  BEGIN
    SET @comma = CHARINDEX(',', @rest)
    SET @part = LTRIM(RTRIM(SUBSTRING(@rest, 1, @comma - 1)))
    SET @rest = SUBSTRING(@rest, @comma + 1, 2501)
    IF @part <> ''
    BEGIN
      SET @pos = @pos + 1
      IF NOT EXISTS (SELECT 1 FROM @list WHERE id = CAST(@part AS int))
        INSERT INTO @list (pos, id) VALUES (@pos, CAST(@part AS int))
    END
  END
  RETURN
END
go

-- True when the user views filter the devices: asked for, and switched on in the database (or
-- the configuration row is missing, so that nobody sees devices by accident).
CREATE FUNCTION dbo.fnQuorUserViewsActive (@apply_uv_filter bit)
RETURNS bit
AS
BEGIN
  IF ISNULL(@apply_uv_filter, 1) = 0
    RETURN 0
  IF EXISTS (SELECT 1 FROM dbo.tabGlobalConf WHERE id_conf = 1 AND user_views_enabled = 0)
    RETURN 0
  RETURN 1
END
go

-- The devices a user's views hold, bound to the user directly or through a group.
CREATE FUNCTION dbo.fnQuorUserDevices (@id_user int)
RETURNS TABLE
AS
RETURN (
  SELECT vd.serial_number
  FROM dbo.tabUVViewDeviceBind AS vd
  WHERE vd.id_view IN (
    SELECT vu.id_view FROM dbo.tabUVViewUserBind AS vu WHERE vu.id_user = @id_user
    UNION
    SELECT vg.id_view
    FROM dbo.tabUVViewGroupBind AS vg
    INNER JOIN dbo.tabGroupUserBind AS gu ON gu.id_group = vg.id_group
    WHERE gu.id_user = @id_user
  )
)
go

-- The salted hash of a password: SHA-256 where the server has it (2012 and later), else SHA-1.
CREATE FUNCTION dbo.fnQuorPasswordHash (@algo varchar(10), @salt varbinary(16), @password nvarchar(255))
RETURNS varbinary(64)
AS
BEGIN
  RETURN HASHBYTES(@algo, @salt + CAST(@password AS varbinary(510)))
END
go

CREATE FUNCTION dbo.fnQuorPasswordAlgo ()
RETURNS varchar(10)
AS
BEGIN
  IF CAST(@@MICROSOFTVERSION / 16777216 AS int) >= 11
    RETURN 'SHA2_256'
  RETURN 'SHA1'
END
go

-- The shown text of a note's author: nick and full name.
CREATE FUNCTION dbo.fnQuorUserText (@id_user int)
RETURNS nvarchar(255)
AS
BEGIN
  DECLARE @text nvarchar(255)
  IF @id_user IS NULL
    RETURN ''
  SELECT @text = CASE WHEN LTRIM(RTRIM(name + ' ' + surname)) = '' THEN nick
                      ELSE LEFT(nick + ' (' + LTRIM(RTRIM(name + ' ' + surname)) + ')', 255) END
  FROM dbo.tabUsers
  WHERE id_user = @id_user
  RETURN ISNULL(@text, '#' + CAST(@id_user AS nvarchar(12)))
END
go

-- 0 when the sample exists, -2 for an unknown channel, -3 for a missing sample.
CREATE FUNCTION dbo.fnQuorCheckSample (@id_virtual_channel int, @date_time datetime2(3))
RETURNS int
AS
BEGIN
  IF NOT EXISTS (SELECT 1 FROM dbo.tabVirtualChannels WHERE id_virtual_channel = @id_virtual_channel)
    RETURN -2
  IF NOT EXISTS (
    SELECT 1 FROM dbo.vwQuorSamples WHERE id_virtual_channel = @id_virtual_channel AND date_time = @date_time
  )
    RETURN -3
  RETURN 0
END
go

CREATE PROCEDURE dbo.procVerifyAllObjects
  @version_major int,
  @version_minor int,
  @all_exists bit OUTPUT,
  @keys_ok bit OUTPUT,
  @version_check_result int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  DECLARE @required TABLE (name sysname NOT NULL, kind char(2) NOT NULL)
  -- required objects begin
  INSERT INTO @required (name, kind)
  VALUES
    ('dbo.keyVersion', 'U'),
    ('dbo.keyDbIdentification', 'U'),
    ('dbo.keyDevTypes', 'U'),
    ('dbo.keyDataTypes', 'U'),
    ('dbo.keySensTypes', 'U'),
    ('dbo.keyPhysChanNumbers', 'U'),
    ('dbo.tabGlobalConf', 'U'),
    ('dbo.tabSources', 'U'),
    ('dbo.tabDevices', 'U'),
    ('dbo.tabVirtualChannels', 'U'),
    ('dbo.tabRqDataAnalog', 'U'),
    ('dbo.tabRqDataBinary', 'U'),
    ('dbo.tabRqAlarms', 'U'),
    ('dbo.tabSensDataAnalog', 'U'),
    ('dbo.tabSensAlarms', 'U'),
    ('dbo.tabSensDataBinary', 'U'),
    ('dbo.tabLoggerDataAnalog', 'U'),
    ('dbo.tabLoggerDataBinary', 'U'),
    ('dbo.tabMulDataAnalog', 'U'),
    ('dbo.tabMulDataBinary', 'U'),
    ('dbo.tabMulAlarms', 'U'),
    ('dbo.tabTarnDataAnalog', 'U'),
    ('dbo.tabTarnDataBinary', 'U'),
    ('dbo.tabTarnAlarms', 'U'),
    ('dbo.tabWifiSensDataAnalog', 'U'),
    ('dbo.tabWifiSensAlarms', 'U'),
    ('dbo.tabNotes', 'U'),
    ('dbo.tabNotesHist', 'U'),
    ('dbo.tabEventLog', 'U'),
    ('dbo.tabUsers', 'U'),
    ('dbo.tabUserGroups', 'U'),
    ('dbo.tabGroupUserBind', 'U'),
    ('dbo.tabUVViews', 'U'),
    ('dbo.tabUVViewUserBind', 'U'),
    ('dbo.tabUVViewGroupBind', 'U'),
    ('dbo.tabUVViewDeviceBind', 'U'),
    ('dbo.tabUVViewPreDevices', 'U'),
    ('dbo.tabDANConfs', 'U'),
    ('dbo.tabDANConfUserBind', 'U'),
    ('dbo.tabDANConfGroupBind', 'U'),
    ('dbo.tabDANChanRestricts', 'U'),
    ('dbo.vwQuorSamples', 'V'),
    ('dbo.procVerifyAllObjects', 'P'),
    ('dbo.procSelectDbGuid', 'P'),
    ('dbo.procSelectDevicesVirtChans', 'P'),
    ('dbo.procSelectDevicesVirtChansDataBounds', 'P'),
    ('dbo.procGetFirstLastDataDate', 'P'),
    ('dbo.procIsAnyData', 'P'),
    ('dbo.procSelectFlatData', 'P'),
    ('dbo.procSelectOnlineFlatData', 'P'),
    ('dbo.procSelectLastAlarmStates', 'P'),
    ('dbo.procSelectMarginSampleBinDateState', 'P'),
    ('dbo.procSelectOnlineValues', 'P'),
    ('quor_restricted_writer.procInsUpdNote', 'P'),
    ('dbo.procSelectNote', 'P'),
    ('quor_restricted_writer.procInsertEvent', 'P'),
    ('dbo.procUVCanLogIn', 'P'),
    ('dbo.procGetGlobalConf', 'P')
  -- required objects end

  SET @all_exists = CASE WHEN EXISTS (SELECT 1 FROM @required WHERE OBJECT_ID(name, kind) IS NULL) THEN 0 ELSE 1 END

  SET @keys_ok = CASE WHEN (SELECT COUNT(*) FROM dbo.keyDataTypes WHERE id_data_type BETWEEN 1 AND 16) = 16
                       AND (SELECT COUNT(*) FROM dbo.keyDevTypes WHERE id_dev_type BETWEEN 1 AND 13) = 13
                       AND (SELECT COUNT(*) FROM dbo.keyDbIdentification) = 1
                       AND (SELECT COUNT(*) FROM dbo.tabGlobalConf) = 1
                      THEN 1 ELSE 0 END

  DECLARE @major int, @minor int
  SELECT TOP 1 @major = major, @minor = minor FROM dbo.keyVersion ORDER BY version_order DESC
  IF @major IS NULL
  BEGIN
    SET @keys_ok = 0
    SET @version_check_result = 0
  END
  ELSE
    -- > 0: the database is older than the caller, < 0: newer.
    SET @version_check_result = CASE WHEN @version_major > @major THEN 1
                                     WHEN @version_major < @major THEN -1
                                     WHEN @version_minor > @minor THEN 1
                                     WHEN @version_minor < @minor THEN -1
                                     ELSE 0 END
  RETURN 0
END
go

CREATE PROCEDURE dbo.procSelectDbGuid
AS
BEGIN
  SET NOCOUNT ON
  SELECT TOP 1 db_guid FROM dbo.keyDbIdentification
  RETURN 0
END
go

CREATE PROCEDURE dbo.procSelectDevicesVirtChans
  @serial_number int,
  @disable_filter bit,
  @order int,
  @id_user int,
  @apply_uv_filter bit
AS
BEGIN
  SET NOCOUNT ON
  DECLARE @uv bit
  SET @uv = dbo.fnQuorUserViewsActive(@apply_uv_filter)
  SELECT d.serial_number, c.id_virtual_channel, d.id_dev_type, c.id_data_type, d.dev_name, d.user_dev_name,
    d.user_dev_desc, kd.description AS dev_type_desc, c.chan_name, c.data_unit, c.user_chan_name,
    c.sms_dev_chan_name, c.user_chan_desc, c.phys_chan_number, c.chan_type_desc, c.decimal_places,
    c.bin_desc_0, c.bin_desc_1, c.is_online, c.bind_online_to_rec, d.sample_rate_in_sec, d.fresh_use_koef,
    d.fresh_koef, d.fresh_delay_in_sec, d.last_sample_from_ip, d.is_buffered_mode,
    d.buffered_mode_max_msg_cnt, c.is_average_value
  FROM dbo.tabVirtualChannels AS c
  INNER JOIN dbo.tabDevices AS d ON d.serial_number = c.serial_number
  LEFT JOIN dbo.keyDevTypes AS kd ON kd.id_dev_type = d.id_dev_type
  -- the online twin keeps an online channel and its record channel side by side
  LEFT JOIN dbo.tabVirtualChannels AS o ON o.bind_online_to_rec = c.id_virtual_channel AND o.is_online = 1
  WHERE (@serial_number IS NULL OR d.serial_number = @serial_number)
    AND (@disable_filter = 1 OR (d.enabled_for_viewer = 1 AND c.enabled_for_viewer = 1))
    AND (@uv = 0 OR d.serial_number IN (SELECT u.serial_number FROM dbo.fnQuorUserDevices(@id_user) AS u))
  ORDER BY
    CASE WHEN @order = 2 THEN COALESCE(NULLIF(LTRIM(RTRIM(d.user_dev_name)), ''), d.dev_name) END,
    d.serial_number,
    COALESCE(o.phys_chan_number, c.phys_chan_number),
    COALESCE(o.id_virtual_channel,
             CASE WHEN c.bind_online_to_rec IS NOT NULL AND c.is_online = 1 THEN c.id_virtual_channel END,
             c.id_virtual_channel),
    CASE WHEN c.is_online = 1 AND c.bind_online_to_rec IS NOT NULL THEN 0
         WHEN o.id_virtual_channel IS NOT NULL THEN 1 ELSE 2 END,
    c.id_virtual_channel
  RETURN 0
END
go

CREATE PROCEDURE dbo.procSelectDevicesVirtChansDataBounds
  @disable_filter bit,
  @order int
AS
BEGIN
  SET NOCOUNT ON
  SELECT d.serial_number, c.id_virtual_channel, d.id_dev_type, c.id_data_type, d.dev_name, d.user_dev_name,
    d.user_dev_desc, kd.description AS dev_type_desc, c.chan_name, c.data_unit, c.user_chan_name,
    c.sms_dev_chan_name, c.user_chan_desc, c.phys_chan_number, c.chan_type_desc, c.decimal_places,
    c.bin_desc_0, c.bin_desc_1, c.is_online, c.bind_online_to_rec, c.is_average_value,
    b.min_data_date, b.max_data_date
  FROM dbo.tabVirtualChannels AS c
  INNER JOIN dbo.tabDevices AS d ON d.serial_number = c.serial_number
  LEFT JOIN dbo.keyDevTypes AS kd ON kd.id_dev_type = d.id_dev_type
  OUTER APPLY (
    SELECT MIN(s.date_time) AS min_data_date, MAX(s.date_time) AS max_data_date
    FROM dbo.vwQuorSamples AS s
    WHERE s.id_virtual_channel = c.id_virtual_channel
  ) AS b
  WHERE @disable_filter = 1 OR (d.enabled_for_viewer = 1 AND c.enabled_for_viewer = 1)
  ORDER BY
    CASE WHEN @order = 2 THEN COALESCE(NULLIF(LTRIM(RTRIM(d.user_dev_name)), ''), d.dev_name) END,
    d.serial_number, c.phys_chan_number, c.id_virtual_channel
  RETURN 0
END
go

CREATE PROCEDURE dbo.procGetFirstLastDataDate
  @id_virt_chan_enum varchar(2500),
  @time_shift int,
  @first_date datetime2(3) OUTPUT,
  @last_date datetime2(3) OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SELECT @first_date = DATEADD(minute, @time_shift, MIN(s.date_time)),
         @last_date = DATEADD(minute, @time_shift, MAX(s.date_time))
  FROM dbo.fnQuorIdList(@id_virt_chan_enum) AS l
  INNER JOIN dbo.vwQuorSamples AS s ON s.id_virtual_channel = l.id
  RETURN 0
END
go

CREATE PROCEDURE dbo.procIsAnyData
  @id_virt_chan_enum varchar(2500),
  @data_exists bit OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET @data_exists = CASE WHEN EXISTS (
    SELECT 1
    FROM dbo.fnQuorIdList(@id_virt_chan_enum) AS l
    INNER JOIN dbo.vwQuorSamples AS s ON s.id_virtual_channel = l.id
  ) THEN 1 ELSE 0 END
  RETURN 0
END
go

-- The samples of the listed channels between two shown times, channel by channel in the order
-- of the list, each channel's rows in time order.
CREATE PROCEDURE dbo.procSelectFlatData
  @id_virt_chan_enum varchar(2500),
  @first_date datetime2(3),
  @last_date datetime2(3),
  @time_shift int
AS
BEGIN
  SET NOCOUNT ON
  DECLARE @from datetime2(3), @to datetime2(3)
  SET @from = DATEADD(minute, -@time_shift, @first_date)
  SET @to = DATEADD(minute, -@time_shift, @last_date)
  SELECT s.id_virtual_channel, DATEADD(minute, @time_shift, s.date_time) AS date_time,
    s.date_time AS date_time_2, s.interrupt, s.alarm_1, s.alarm_2, s.value, s.value_min, s.value_max,
    s.text, s.state, s.states, s.counted_states, n.note,
    CAST(CASE WHEN n.id_note IS NULL THEN 0 ELSE 1 END AS bit) AS note_exists
  FROM dbo.fnQuorIdList(@id_virt_chan_enum) AS l
  INNER JOIN dbo.vwQuorSamples AS s ON s.id_virtual_channel = l.id
  LEFT JOIN dbo.tabNotes AS n ON n.id_virtual_channel = s.id_virtual_channel AND n.date_time = s.date_time
  WHERE s.date_time >= @from AND s.date_time <= @to
  ORDER BY l.pos, s.date_time
  RETURN 0
END
go

CREATE PROCEDURE dbo.procSelectOnlineFlatData
  @id_virt_chan_enum varchar(2500),
  @hist_len_in_sec int,
  @time_shift int
AS
BEGIN
  SET NOCOUNT ON
  DECLARE @from datetime2(3), @to datetime2(3)
  SET @to = CAST(GETUTCDATE() AS datetime2(3))
  SET @from = DATEADD(second, -CASE WHEN @hist_len_in_sec > 0 THEN @hist_len_in_sec ELSE 0 END, @to)
  SELECT s.id_virtual_channel, DATEADD(minute, @time_shift, s.date_time) AS date_time,
    s.date_time AS date_time_2, s.interrupt, s.alarm_1, s.alarm_2, s.value, s.value_min, s.value_max,
    s.text, s.state, s.states, s.counted_states, n.note,
    CAST(CASE WHEN n.id_note IS NULL THEN 0 ELSE 1 END AS bit) AS note_exists
  FROM dbo.fnQuorIdList(@id_virt_chan_enum) AS l
  INNER JOIN dbo.vwQuorSamples AS s ON s.id_virtual_channel = l.id
  LEFT JOIN dbo.tabNotes AS n ON n.id_virtual_channel = s.id_virtual_channel AND n.date_time = s.date_time
  WHERE s.date_time >= @from AND s.date_time <= @to
  ORDER BY l.pos, s.date_time
  RETURN 0
END
go

-- The last alarm states before a shown time, one row per alarm channel that has one.
CREATE PROCEDURE dbo.procSelectLastAlarmStates
  @id_virt_chan_enum varchar(2500),
  @first_date datetime2(3),
  @time_shift int
AS
BEGIN
  SET NOCOUNT ON
  DECLARE @from datetime2(3)
  SET @from = DATEADD(minute, -@time_shift, @first_date)
  SELECT c.id_virtual_channel, last_state.states
  FROM dbo.fnQuorIdList(@id_virt_chan_enum) AS l
  INNER JOIN dbo.tabVirtualChannels AS c ON c.id_virtual_channel = l.id
  CROSS APPLY (
    SELECT TOP 1 s.states
    FROM dbo.vwQuorSamples AS s
    WHERE s.id_virtual_channel = c.id_virtual_channel AND s.date_time < @from
    ORDER BY s.date_time DESC
  ) AS last_state
  WHERE c.id_data_type IN (3, 5, 11, 14, 16)
  ORDER BY l.pos
  RETURN 0
END
go

-- The state of a two-state channel at a margin: the last sample before it (@pre_margin 1) or
-- the first after it. @RETURN_VALUE 0 when there is one, 1 when not.
CREATE PROCEDURE dbo.procSelectMarginSampleBinDateState
  @id_virtual_channel int,
  @margin_date datetime2(3),
  @time_shift int,
  @pre_margin bit,
  @date_time datetime2(3) OUTPUT,
  @state bit OUTPUT,
  @interrupt bit OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  DECLARE @margin datetime2(3), @found datetime2(3)
  SET @margin = DATEADD(minute, -@time_shift, @margin_date)
  SET @date_time = NULL
  SET @state = NULL
  SET @interrupt = NULL
  IF NOT EXISTS (
    SELECT 1 FROM dbo.tabVirtualChannels
    WHERE id_virtual_channel = @id_virtual_channel AND id_data_type IN (2, 3, 5, 6, 8, 10, 11, 13, 14, 16)
  )
    RETURN 1
  IF @pre_margin = 1
    SELECT TOP 1 @found = s.date_time, @state = s.state, @interrupt = s.interrupt
    FROM dbo.vwQuorSamples AS s
    WHERE s.id_virtual_channel = @id_virtual_channel AND s.date_time < @margin
    ORDER BY s.date_time DESC
  ELSE
    SELECT TOP 1 @found = s.date_time, @state = s.state, @interrupt = s.interrupt
    FROM dbo.vwQuorSamples AS s
    WHERE s.id_virtual_channel = @id_virtual_channel AND s.date_time > @margin
    ORDER BY s.date_time ASC
  IF @found IS NULL
    RETURN 1
  SET @date_time = DATEADD(minute, @time_shift, @found)
  RETURN 0
END
go

-- The newest value of every online channel the user may see, with its freshness.
CREATE PROCEDURE dbo.procSelectOnlineValues
  @time_shift int,
  @id_user int,
  @apply_uv_filter bit
AS
BEGIN
  SET NOCOUNT ON
  DECLARE @uv bit, @now datetime2(3)
  SET @uv = dbo.fnQuorUserViewsActive(@apply_uv_filter)
  SET @now = CAST(GETUTCDATE() AS datetime2(3))
  SELECT c.id_virtual_channel,
    CASE WHEN DATEDIFF(second, s.date_time, @now) <=
           CASE WHEN ISNULL(d.fresh_use_koef, 0) = 1 THEN ISNULL(d.sample_rate_in_sec, 60) * ISNULL(d.fresh_koef, 1)
                ELSE ISNULL(d.sample_rate_in_sec, 60) END + ISNULL(d.fresh_delay_in_sec, 0)
         THEN 1 ELSE 0 END AS is_fresh,
    CAST(d.is_warning AS int) AS is_warning, d.serial_number, c.phys_chan_number,
    CASE WHEN s.value IS NOT NULL THEN s.value ELSE CAST(s.state AS float) END AS value,
    s.value AS anlg_value, s.state AS bin_value, s.value_min AS anlg_value_min, s.value_max AS anlg_value_max,
    CASE WHEN s.alarm_1 = 1 OR s.alarm_2 = 1
              OR (s.states IS NOT NULL AND s.states <> CAST(REPLICATE(CHAR(0), DATALENGTH(s.states)) AS varbinary(16)))
         THEN 1 ELSE 0 END AS is_alarm_on,
    CAST(s.alarm_1 AS int) AS alarm_1_lo, CAST(s.alarm_2 AS int) AS alarm_2_hi,
    DATEADD(minute, @time_shift, s.date_time) AS sample_date_time,
    DATEDIFF(second, s.date_time, @now) AS freshness_in_sec,
    COALESCE(NULLIF(LTRIM(RTRIM(d.user_dev_name)), ''), d.dev_name) AS order_dev_name
  FROM dbo.tabVirtualChannels AS c
  INNER JOIN dbo.tabDevices AS d ON d.serial_number = c.serial_number
  CROSS APPLY (
    SELECT TOP 1 v.date_time, v.alarm_1, v.alarm_2, v.value, v.value_min, v.value_max, v.state, v.states
    FROM dbo.vwQuorSamples AS v
    WHERE v.id_virtual_channel = c.id_virtual_channel
    ORDER BY v.date_time DESC
  ) AS s
  WHERE c.is_online = 1 AND d.enabled_for_viewer = 1 AND c.enabled_for_viewer = 1
    AND (@uv = 0 OR d.serial_number IN (SELECT u.serial_number FROM dbo.fnQuorUserDevices(@id_user) AS u))
  ORDER BY d.serial_number, c.phys_chan_number, c.id_virtual_channel
  RETURN 0
END
go

-- Writes, changes or (with an empty text) deletes the note of a sample; the earlier text goes
-- to the history. @RETURN_VALUE 0 done, -2 channel not found, -3 sample not found.
CREATE PROCEDURE quor_restricted_writer.procInsUpdNote
  @id_virtual_channel int,
  @date_time datetime2(3),
  @note nvarchar(4000),
  @id_user int
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @check int, @id_note int, @now datetime2(3), @who nvarchar(255)
  SET @check = dbo.fnQuorCheckSample(@id_virtual_channel, @date_time)
  IF @check <> 0
    RETURN @check
  SET @now = CAST(GETUTCDATE() AS datetime2(3))
  SET @who = dbo.fnQuorUserText(@id_user)
  BEGIN TRANSACTION
  SELECT @id_note = id_note FROM dbo.tabNotes WITH (UPDLOCK, HOLDLOCK)
  WHERE id_virtual_channel = @id_virtual_channel AND date_time = @date_time
  IF @id_note IS NOT NULL
  BEGIN
    INSERT INTO dbo.tabNotesHist (id_note, insert_date, user_str, note)
    SELECT id_note, insert_date, user_str, note FROM dbo.tabNotes WHERE id_note = @id_note
    IF ISNULL(@note, '') = ''
      DELETE FROM dbo.tabNotes WHERE id_note = @id_note
    ELSE
      UPDATE dbo.tabNotes SET note = @note, insert_date = @now, id_user = @id_user, user_str = @who
      WHERE id_note = @id_note
  END
  ELSE IF ISNULL(@note, '') <> ''
    INSERT INTO dbo.tabNotes (id_virtual_channel, date_time, note, insert_date, id_user, user_str)
    VALUES (@id_virtual_channel, @date_time, @note, @now, @id_user, @who)
  COMMIT TRANSACTION
  RETURN 0
END
go

-- @RETURN_VALUE 0 note found, 1 no note, -2 channel not found, -3 sample not found.
CREATE PROCEDURE dbo.procSelectNote
  @id_virtual_channel int,
  @date_time datetime2(3),
  @note nvarchar(4000) OUTPUT,
  @insert_date datetime2(3) OUTPUT,
  @user_str nvarchar(255) OUTPUT,
  @id_note int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  DECLARE @check int
  SET @check = dbo.fnQuorCheckSample(@id_virtual_channel, @date_time)
  IF @check <> 0
    RETURN @check
  SET @id_note = NULL
  SELECT @note = note, @insert_date = insert_date, @user_str = user_str, @id_note = id_note
  FROM dbo.tabNotes
  WHERE id_virtual_channel = @id_virtual_channel AND date_time = @date_time
  IF @id_note IS NULL
    RETURN 1
  RETURN 0
END
go

CREATE PROCEDURE quor_restricted_writer.procInsertEvent
  @id_event_level int,
  @id_event_type int,
  @description nvarchar(max),
  @id_user int,
  @origin nvarchar(255)
AS
BEGIN
  SET NOCOUNT ON
  INSERT INTO dbo.tabEventLog (date_time, id_event_level, id_event_type, description, id_user, origin)
  VALUES (CAST(GETUTCDATE() AS datetime2(3)), @id_event_level, @id_event_type, ISNULL(@description, ''),
          @id_user, ISNULL(@origin, ''))
  RETURN 0
END
go

-- @RETURN_VALUE 1 with @id_user when the nick and password match a user, else 0.
CREATE PROCEDURE dbo.procUVCanLogIn
  @nick nvarchar(255),
  @password nvarchar(255),
  @id_user int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  DECLARE @id int, @algo varchar(10), @salt varbinary(16), @hash varbinary(64)
  SET @id_user = NULL
  SELECT @id = id_user, @algo = password_algo, @salt = password_salt, @hash = password_hash
  FROM dbo.tabUsers
  WHERE nick = @nick
  IF @id IS NULL
    RETURN 0
  IF dbo.fnQuorPasswordHash(@algo, @salt, ISNULL(@password, '')) <> @hash
    RETURN 0
  SET @id_user = @id
  RETURN 1
END
go

CREATE PROCEDURE dbo.procGetGlobalConf
  @online_acq_compress_enabled bit OUTPUT,
  @compress_store_all_chans_when_one bit OUTPUT,
  @user_views_enabled bit OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET @online_acq_compress_enabled = NULL
  SELECT @online_acq_compress_enabled = online_acq_compress_enabled,
         @compress_store_all_chans_when_one = compress_store_all_chans_when_one,
         @user_views_enabled = user_views_enabled
  FROM dbo.tabGlobalConf
  WHERE id_conf = 1
  IF @online_acq_compress_enabled IS NULL
  BEGIN
    RAISERROR ('The global configuration row is missing.', 16, 1)
    RETURN -1
  END
  RETURN 0
END
go

-- A user of the user views, with a salted hash of the password. @RETURN_VALUE 0 done, 1 the
-- nick is taken.
CREATE PROCEDURE quor_writer.procInsertUser
  @name nvarchar(100),
  @surname nvarchar(100),
  @email nvarchar(255),
  @phone nvarchar(50),
  @nick nvarchar(255),
  @password nvarchar(255),
  @id_user int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  DECLARE @algo varchar(10), @salt varbinary(16)
  SET @id_user = NULL
  IF EXISTS (SELECT 1 FROM dbo.tabUsers WHERE nick = @nick)
    RETURN 1
  SET @algo = dbo.fnQuorPasswordAlgo()
  SET @salt = CAST(NEWID() AS varbinary(16))
  INSERT INTO dbo.tabUsers (name, surname, email, phone, nick, password_algo, password_salt, password_hash)
  VALUES (ISNULL(@name, ''), ISNULL(@surname, ''), ISNULL(@email, ''), ISNULL(@phone, ''), @nick, @algo, @salt,
          dbo.fnQuorPasswordHash(@algo, @salt, ISNULL(@password, '')))
  SET @id_user = SCOPE_IDENTITY()
  RETURN 0
END
go

-- Readers run the reading procedures and read the note history and the version; the note and
-- event procedures belong to the restricted writers only, since the viewer does not check
-- that right itself.
GRANT EXECUTE ON dbo.procVerifyAllObjects TO quor_reader
go

GRANT EXECUTE ON dbo.procSelectDbGuid TO quor_reader
go

GRANT EXECUTE ON dbo.procSelectDevicesVirtChans TO quor_reader
go

GRANT EXECUTE ON dbo.procSelectDevicesVirtChansDataBounds TO quor_reader
go

GRANT EXECUTE ON dbo.procGetFirstLastDataDate TO quor_reader
go

GRANT EXECUTE ON dbo.procIsAnyData TO quor_reader
go

GRANT EXECUTE ON dbo.procSelectFlatData TO quor_reader
go

GRANT EXECUTE ON dbo.procSelectOnlineFlatData TO quor_reader
go

GRANT EXECUTE ON dbo.procSelectLastAlarmStates TO quor_reader
go

GRANT EXECUTE ON dbo.procSelectMarginSampleBinDateState TO quor_reader
go

GRANT EXECUTE ON dbo.procSelectOnlineValues TO quor_reader
go

GRANT EXECUTE ON dbo.procSelectNote TO quor_reader
go

GRANT EXECUTE ON dbo.procUVCanLogIn TO quor_reader
go

GRANT EXECUTE ON dbo.procGetGlobalConf TO quor_reader
go

GRANT SELECT ON dbo.tabNotesHist TO quor_reader
go

GRANT SELECT ON dbo.keyVersion TO quor_reader
go

GRANT EXECUTE ON SCHEMA::quor_restricted_writer TO quor_restricted_writer
go

GRANT EXECUTE ON SCHEMA::quor_writer TO quor_writer
go

INSERT INTO dbo.keyVersion (major, minor, version_order)
VALUES
  (20, 0, 1),
  (20, 1, 2),
  (20, 2, 3)
go

INSERT INTO dbo.keyDevTypes (id_dev_type, description)
VALUES
  (1, 'Data logger'),
  (2, 'Lumo transmitter'),
  (3, 'Varpo transmitter'),
  (4, 'Dunmo transmitter'),
  (5, 'Multi-channel logger'),
  (6, 'Dunmo CO2 transmitter'),
  (7, 'Lumo CO2 transmitter'),
  (8, 'Pulse counter'),
  (9, 'Thermocouple logger'),
  (10, 'Input module'),
  (11, 'Online data logger'),
  (12, 'Tarn logger'),
  (13, 'Wireless sensor')
go

INSERT INTO dbo.keyDataTypes (id_data_type, description, data_table, compress_applicable, anlg_bias, max_gap_in_sec)
VALUES
  (1, 'RqAnlg analog', 'tabRqDataAnalog', 1, 0.1, 600),
  (2, 'RqBin two-state', 'tabRqDataBinary', 1, NULL, 600),
  (3, 'RqAlrm alarm', 'tabRqAlarms', 0, NULL, NULL),
  (4, 'SensAnlg analog', 'tabSensDataAnalog', 1, 0.1, 600),
  (5, 'SensAlrm alarm', 'tabSensAlarms', 0, NULL, NULL),
  (6, 'SensBin two-state', 'tabSensDataBinary', 1, NULL, 600),
  (7, 'LoggerAnlg analog', 'tabLoggerDataAnalog', 1, 0.1, 600),
  (8, 'LoggerBin two-state', 'tabLoggerDataBinary', 1, NULL, 600),
  (9, 'MulAnlg analog', 'tabMulDataAnalog', 1, 0.1, 600),
  (10, 'MulBin two-state', 'tabMulDataBinary', 1, NULL, 600),
  (11, 'MulAlrm alarm', 'tabMulAlarms', 0, NULL, NULL),
  (12, 'TarnAnlg analog', 'tabTarnDataAnalog', 1, 0.1, 600),
  (13, 'TarnBin two-state', 'tabTarnDataBinary', 1, NULL, 600),
  (14, 'TarnAlrm alarm', 'tabTarnAlarms', 0, NULL, NULL),
  (15, 'WifiSensAnlg analog', 'tabWifiSensDataAnalog', 1, 0.1, 600),
  (16, 'WifiSensAlrm alarm', 'tabWifiSensAlarms', 0, NULL, NULL)
go

INSERT INTO dbo.keySensTypes (id_sens_type, description)
VALUES
  (1, 'Temperature'),
  (2, 'Relative humidity'),
  (3, 'Computed quantity'),
  (4, 'Pressure'),
  (5, 'CO2'),
  (6, 'Relay'),
  (7, 'Binary input'),
  (8, 'Level')
go

INSERT INTO dbo.keyPhysChanNumbers (id_phys_chan_number, description)
VALUES
  (1, 'Physical channel 1'),
  (2, 'Physical channel 2'),
  (3, 'Physical channel 3'),
  (4, 'Physical channel 4'),
  (5, 'Physical channel 5'),
  (6, 'Physical channel 6'),
  (7, 'Physical channel 7'),
  (8, 'Physical channel 8'),
  (9, 'Physical channel 9'),
  (10, 'Physical channel 10'),
  (11, 'Physical channel 11'),
  (12, 'Physical channel 12'),
  (13, 'Physical channel 13'),
  (14, 'Physical channel 14'),
  (15, 'Physical channel 15'),
  (16, 'Physical channel 16'),
  (17, 'Physical channel 17')
go

INSERT INTO dbo.tabGlobalConf (id_conf, online_acq_compress_enabled, compress_store_all_chans_when_one, user_views_enabled)
VALUES (1, 0, 0, 0)
go

INSERT INTO dbo.tabSources (id_source_type, name, description)
VALUES (1, 'acquisition', '')
go
