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

-- Passwords are kept as salted hashes made by the program:
-- "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>" (PBKDF2 with HMAC-SHA-256 over the UTF-8
-- password).
CREATE TABLE dbo.tabUsers (
  id_user int IDENTITY (1, 1) NOT NULL,
  name nvarchar(100) NOT NULL DEFAULT '',
  surname nvarchar(100) NOT NULL DEFAULT '',
  email nvarchar(255) NOT NULL DEFAULT '',
  phone nvarchar(50) NOT NULL DEFAULT '',
  nick nvarchar(255) NOT NULL,
  password_hash nvarchar(255) NOT NULL,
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

-- The UTF-8 bytes of a text (the form the program hashes passwords in).
CREATE FUNCTION dbo.fnQuorUtf8 (@text nvarchar(255))
RETURNS varbinary(1020)
AS
BEGIN
  DECLARE @out varbinary(1020), @i int, @n int, @cp int, @lo int
  SET @out = CAST('' AS varbinary(1))
  SET @i = 1
  SET @n = DATALENGTH(ISNULL(@text, N'')) / 2
  WHILE @i <= @n
  BEGIN
    SET @cp = UNICODE(SUBSTRING(@text, @i, 1))
    IF @cp BETWEEN 55296 AND 56319 AND @i < @n
    BEGIN
      SET @lo = UNICODE(SUBSTRING(@text, @i + 1, 1))
      IF @lo BETWEEN 56320 AND 57343
      BEGIN
        SET @cp = 65536 + (@cp - 55296) * 1024 + (@lo - 56320)
        SET @i = @i + 1
      END
    END
    IF @cp < 128
      SET @out = @out + CAST(@cp AS binary(1))
    ELSE IF @cp < 2048
      SET @out = @out + CAST(192 + @cp / 64 AS binary(1)) + CAST(128 + @cp % 64 AS binary(1))
    ELSE IF @cp < 65536
      SET @out = @out + CAST(224 + @cp / 4096 AS binary(1)) + CAST(128 + (@cp / 64) % 64 AS binary(1))
        + CAST(128 + @cp % 64 AS binary(1))
    ELSE
      SET @out = @out + CAST(240 + @cp / 262144 AS binary(1)) + CAST(128 + (@cp / 4096) % 64 AS binary(1))
        + CAST(128 + (@cp / 64) % 64 AS binary(1)) + CAST(128 + @cp % 64 AS binary(1))
    SET @i = @i + 1
  END
  RETURN @out
END
go

-- PBKDF2 with HMAC-SHA-256 (RFC 8018), one 32-byte block: the key the program stores as
-- "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>". Needs SHA2_256 (SQL Server 2012 or later).
CREATE FUNCTION dbo.fnQuorPbkdf2Sha256 (@password varbinary(1020), @salt varbinary(64), @iterations int)
RETURNS binary(32)
AS
BEGIN
  DECLARE @key varbinary(64), @ipad varbinary(64), @opad varbinary(64), @u binary(32), @t binary(32), @i int
  IF DATALENGTH(@password) > 64
    SET @key = HASHBYTES('SHA2_256', @password)
  ELSE
    SET @key = ISNULL(@password, CAST('' AS varbinary(1)))
  SET @key = @key + CAST(REPLICATE(CHAR(0), 64 - DATALENGTH(@key)) AS varbinary(64))
  SET @ipad = CAST('' AS varbinary(1))
  SET @opad = CAST('' AS varbinary(1))
  SET @i = 1
  WHILE @i <= 57
  BEGIN
    SET @ipad = @ipad + CAST(CAST(SUBSTRING(@key, @i, 8) AS bigint) ^ CAST(3906369333256140342 AS bigint) AS binary(8))
    SET @opad = @opad + CAST(CAST(SUBSTRING(@key, @i, 8) AS bigint) ^ CAST(6655295901103053916 AS bigint) AS binary(8))
    SET @i = @i + 8
  END
  SET @u = HASHBYTES('SHA2_256', @opad + HASHBYTES('SHA2_256', @ipad + ISNULL(@salt, CAST('' AS varbinary(1))) + CAST(1 AS binary(4))))
  SET @t = @u
  SET @i = 2
  WHILE @i <= @iterations
  BEGIN
    SET @u = HASHBYTES('SHA2_256', @opad + HASHBYTES('SHA2_256', @ipad + @u))
    -- T xor U, eight bytes at a time (inline: a function call per round costs more than the round)
    SET @t = CAST(CAST(SUBSTRING(@t, 1, 8) AS bigint) ^ CAST(SUBSTRING(@u, 1, 8) AS bigint) AS binary(8))
      + CAST(CAST(SUBSTRING(@t, 9, 8) AS bigint) ^ CAST(SUBSTRING(@u, 9, 8) AS bigint) AS binary(8))
      + CAST(CAST(SUBSTRING(@t, 17, 8) AS bigint) ^ CAST(SUBSTRING(@u, 17, 8) AS bigint) AS binary(8))
      + CAST(CAST(SUBSTRING(@t, 25, 8) AS bigint) ^ CAST(SUBSTRING(@u, 25, 8) AS bigint) AS binary(8))
    SET @i = @i + 1
  END
  RETURN @t
END
go

-- 1 when the text has the stored form of a password hash, so that a password never lands in the
-- table in clear.
CREATE FUNCTION dbo.fnQuorIsPasswordHash (@stored nvarchar(255))
RETURNS bit
AS
BEGIN
  IF @stored LIKE N'pbkdf2-sha256$[0-9]%$%$%'
    AND @stored NOT LIKE N'%[^0-9a-z$-]%'
    AND LEN(@stored) - LEN(REPLACE(@stored, N'$', N'')) = 3
    RETURN 1
  RETURN 0
END
go

-- 1 when a password given in clear matches the stored hash; a stored iteration count above ten
-- million is not worked through.
CREATE FUNCTION dbo.fnQuorPasswordMatches (@password nvarchar(255), @stored nvarchar(255))
RETURNS bit
AS
BEGIN
  DECLARE @p1 int, @p2 int, @p3 int, @count varchar(12), @salt varchar(130), @key varchar(130)
  IF dbo.fnQuorIsPasswordHash(@stored) = 0
    RETURN 0
  SET @p1 = CHARINDEX(N'$', @stored)
  SET @p2 = CHARINDEX(N'$', @stored, @p1 + 1)
  SET @p3 = CHARINDEX(N'$', @stored, @p2 + 1)
  SET @count = SUBSTRING(@stored, @p1 + 1, @p2 - @p1 - 1)
  SET @salt = SUBSTRING(@stored, @p2 + 1, @p3 - @p2 - 1)
  SET @key = SUBSTRING(@stored, @p3 + 1, 130)
  IF LEN(@count) NOT BETWEEN 1 AND 8 OR @count LIKE '%[^0-9]%' OR LEN(@salt) = 0 OR LEN(@salt) % 2 = 1
    OR LEN(@key) <> 64
    RETURN 0
  IF CAST(@count AS int) NOT BETWEEN 1 AND 10000000
    RETURN 0
  IF LOWER(CONVERT(varchar(64), dbo.fnQuorPbkdf2Sha256(dbo.fnQuorUtf8(@password),
        CONVERT(varbinary(64), '0x' + @salt, 1), CAST(@count AS int)), 2)) = LOWER(@key)
    RETURN 1
  RETURN 0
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
    ('dbo.procGetGlobalConf', 'P'),
    ('quor_writer.procInsertUser', 'P'),
    ('quor_writer.procInsertRQDataAnalog', 'P'),
    ('quor_writer.procInsertRQDataBinary', 'P'),
    ('quor_writer.procInsertRQAlarm', 'P'),
    ('quor_writer.procInsertLoggerDataAnalog', 'P'),
    ('quor_writer.procInsertLoggerDataBinary', 'P'),
    ('quor_writer.procInsertLogger', 'P'),
    ('quor_writer.procInsertRQ', 'P'),
    ('quor_writer.procInsertLoggerChannel', 'P'),
    ('quor_writer.procInsertRQChannel', 'P'),
    ('quor_writer.procInsertSource', 'P'),
    ('quor_writer.procInsertRQUserPIN', 'P'),
    ('quor_writer.procInsertRQProcess', 'P'),
    ('dbo.procGetExistsSource', 'P'),
    ('quor_writer.procDeleteByChannel', 'P'),
    ('quor_writer.procCompressRqDataAnalogPart', 'P'),
    ('quor_writer.procCompressRqDataBinaryPart', 'P'),
    ('quor_writer.procCompressSensDataAnalogPart', 'P'),
    ('quor_writer.procCompressSensDataBinaryPart', 'P'),
    ('quor_writer.procCompressMulDataAnalogPart', 'P'),
    ('quor_writer.procCompressMulDataBinaryPart', 'P'),
    ('quor_writer.procCompressTarnDataAnalogPart', 'P'),
    ('quor_writer.procCompressTarnDataBinaryPart', 'P'),
    ('quor_writer.procCompressWifiSensDataAnalogPart', 'P'),
    ('dbo.procGetDeviceProperties', 'P'),
    ('quor_writer.procSetDeviceProperties', 'P'),
    ('dbo.procGetChannelProperties', 'P'),
    ('quor_writer.procSetChannelProperties', 'P'),
    ('dbo.procSelectOacConf', 'P'),
    ('dbo.procGetOacConf', 'P'),
    ('quor_writer.procSetOacConf', 'P'),
    ('quor_writer.procSetGlobalConf', 'P'),
    ('quor_writer.procDANInsertConf', 'P'),
    ('quor_writer.procDANUpdateConf', 'P'),
    ('quor_writer.procDANDeleteConf', 'P'),
    ('quor_writer.procDANInsDelConfUserBind', 'P'),
    ('quor_writer.procDANInsDelConfGroupBind', 'P'),
    ('quor_writer.procDANInsDelChanRestrict', 'P'),
    ('quor_writer.procUVInsertView', 'P'),
    ('quor_writer.procUVUpdateView', 'P'),
    ('quor_writer.procUVDeleteView', 'P'),
    ('quor_writer.procUVInsDelViewUserBind', 'P'),
    ('quor_writer.procUVInsDelViewDevBind', 'P'),
    ('quor_writer.procUVInsDelViewGroupBind', 'P'),
    ('quor_writer.procUVInsertPreDev', 'P'),
    ('quor_writer.procUVDeleteAllPreDev', 'P'),
    ('quor_writer.procUpdateUser', 'P'),
    ('quor_writer.procDeleteUser', 'P'),
    ('quor_writer.procInsertUserGroup', 'P'),
    ('quor_writer.procUpdateUserGroup', 'P'),
    ('quor_writer.procDeleteUserGroup', 'P'),
    ('quor_writer.procInsDelGroupUserBind', 'P'),
    ('quor_writer.procInsertLoggerDataAnalogBatch', 'P'),
    ('quor_writer.procInsertLoggerDataBinaryBatch', 'P'),
    ('quor_writer.procInsertRQDataAnalogBatch', 'P'),
    ('quor_writer.procInsertRQDataBinaryBatch', 'P'),
    ('quor_writer.procInsertRQAlarmBatch', 'P')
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
  DECLARE @id int, @hash nvarchar(255)
  SET @id_user = NULL
  SELECT @id = id_user, @hash = password_hash
  FROM dbo.tabUsers
  WHERE nick = @nick
  IF @id IS NULL
    RETURN 0
  IF dbo.fnQuorPasswordMatches(ISNULL(@password, N''), @hash) = 0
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

-- A user of the user views; the password comes in its stored hash form, never in clear.
-- @RETURN_VALUE 0 done, 1 the nick is taken.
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
  SET @id_user = NULL
  IF dbo.fnQuorIsPasswordHash(@password) = 0
  BEGIN
    RAISERROR ('A password is stored only as its hash.', 16, 1)
    RETURN -1
  END
  IF EXISTS (SELECT 1 FROM dbo.tabUsers WHERE nick = @nick)
    RETURN 1
  INSERT INTO dbo.tabUsers (name, surname, email, phone, nick, password_hash)
  VALUES (ISNULL(@name, ''), ISNULL(@surname, ''), ISNULL(@email, ''), ISNULL(@phone, ''), @nick, @password)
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

-- ---- writing and administration ----
-- What the writing side keeps beside the viewer's tables: the devices' own data, the channels'
-- own data, an RQ logger's processes and user PINs, the compression configurations.
CREATE TABLE dbo.tabDeviceInfo (
  serial_number int NOT NULL,
  code int NULL,
  production_date datetime2(3) NULL,
  production_serie nvarchar(32) NULL,
  id_source int NULL,
  CONSTRAINT pkDeviceInfo PRIMARY KEY (serial_number),
  CONSTRAINT fkDeviceInfoDevice FOREIGN KEY (serial_number) REFERENCES dbo.tabDevices (serial_number)
)
go

CREATE TABLE dbo.tabChannelInfo (
  id_virtual_channel int NOT NULL,
  computed bit NOT NULL DEFAULT 0,
  mod_class int NULL,
  id_data_origin int NULL,
  nelinf int NULL,
  unit_code int NULL,
  processes_enabled bit NOT NULL DEFAULT 0,
  process_num_enabled binary(2) NULL,
  id_source int NULL,
  CONSTRAINT pkChannelInfo PRIMARY KEY (id_virtual_channel),
  CONSTRAINT fkChannelInfoChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

CREATE TABLE dbo.tabRqProcesses (
  id_rq_process int IDENTITY (1, 1) NOT NULL,
  serial_number int NOT NULL,
  proc_name nvarchar(50) NOT NULL,
  CONSTRAINT pkRqProcesses PRIMARY KEY (id_rq_process),
  CONSTRAINT uqRqProcessesName UNIQUE (serial_number, proc_name),
  CONSTRAINT fkRqProcessesDevice FOREIGN KEY (serial_number) REFERENCES dbo.tabDevices (serial_number)
)
go

CREATE TABLE dbo.tabRqUserPins (
  id_rq_user_pin int IDENTITY (1, 1) NOT NULL,
  serial_number int NOT NULL,
  user_name nvarchar(15) NOT NULL,
  pin int NOT NULL,
  CONSTRAINT pkRqUserPins PRIMARY KEY (id_rq_user_pin),
  CONSTRAINT uqRqUserPinsName UNIQUE (serial_number, user_name),
  CONSTRAINT fkRqUserPinsDevice FOREIGN KEY (serial_number) REFERENCES dbo.tabDevices (serial_number)
)
go

-- The online acquisition's compression per data type and sensor attribute: the defaults and,
-- where exists_user_conf is set, the user's own values.
CREATE TABLE dbo.tabOacConfs (
  id_data_type int NOT NULL,
  id_sens_attribute int NOT NULL,
  dev_mask int NOT NULL DEFAULT 0,
  quantity nvarchar(100) NOT NULL DEFAULT '',
  def_compress_enabled bit NOT NULL DEFAULT 0,
  def_anlg_bias float NOT NULL DEFAULT 0,
  def_max_gap_in_sec int NOT NULL DEFAULT 0,
  exists_user_conf bit NOT NULL DEFAULT 0,
  compress_enabled bit NULL,
  anlg_bias float NULL,
  max_gap_in_sec int NULL,
  CONSTRAINT pkOacConfs PRIMARY KEY (id_data_type, id_sens_attribute),
  CONSTRAINT fkOacConfsDataType FOREIGN KEY (id_data_type) REFERENCES dbo.keyDataTypes (id_data_type)
)
go

-- A channel's own compression, in place of its data type's.
CREATE TABLE dbo.tabChanCompressConfs (
  id_virtual_channel int NOT NULL,
  compress_enabled bit NOT NULL DEFAULT 0,
  anlg_bias float NULL,
  max_gap_in_sec int NULL,
  CONSTRAINT pkChanCompressConfs PRIMARY KEY (id_virtual_channel),
  CONSTRAINT fkChanCompressConfsChannel FOREIGN KEY (id_virtual_channel)
    REFERENCES dbo.tabVirtualChannels (id_virtual_channel)
)
go

ALTER TABLE dbo.tabRqDataAnalog ADD id_rq_analog_record_type tinyint NULL
go

ALTER TABLE dbo.tabRqDataAnalog ADD id_rq_process int NULL
go

ALTER TABLE dbo.tabRqAlarms ADD id_rq_user_pin int NULL
go

INSERT INTO dbo.tabOacConfs (id_data_type, id_sens_attribute, quantity, def_compress_enabled, def_anlg_bias,
  def_max_gap_in_sec)
SELECT id_data_type, 0, description, 0, ISNULL(anlg_bias, 0), ISNULL(max_gap_in_sec, 0)
FROM dbo.keyDataTypes
WHERE compress_applicable = 1
go

-- One reading. @RETURN_VALUE 0 written, 1 a reading of that time is stored already; a channel
-- of another kind is refused.
CREATE PROCEDURE quor_writer.procInsertRQDataAnalog
  @id_virtual_channel int,
  @id_rq_analog_record_type tinyint,
  @date_time datetime2(3),
  @id_source int,
  @id_rq_process int,
  @value float,
  @interrupt bit,
  @alarm_1 bit,
  @alarm_2 bit
AS
BEGIN
  SET NOCOUNT ON
  IF NOT EXISTS (
    SELECT 1 FROM dbo.tabVirtualChannels
    WHERE id_virtual_channel = @id_virtual_channel AND id_data_type IN (1)
  )
  BEGIN
    RAISERROR ('The channel %d is no channel of this kind of reading.', 16, 1, @id_virtual_channel)
    RETURN 2
  END
  IF EXISTS (
    SELECT 1 FROM dbo.tabRqDataAnalog WHERE id_virtual_channel = @id_virtual_channel AND date_time = @date_time
  )
    RETURN 1
  INSERT INTO dbo.tabRqDataAnalog (id_virtual_channel, date_time, interrupt, alarm_1, alarm_2, value, id_rq_analog_record_type, id_rq_process)
  VALUES (@id_virtual_channel, @date_time, ISNULL(@interrupt, 0), ISNULL(@alarm_1, 0), ISNULL(@alarm_2, 0), @value,
          @id_rq_analog_record_type, @id_rq_process)
  RETURN 0
END
go

-- As procInsertRQDataAnalog, for a two-state reading.
CREATE PROCEDURE quor_writer.procInsertRQDataBinary
  @id_virtual_channel int,
  @date_time datetime2(3),
  @id_source int,
  @state bit,
  @interrupt bit,
  @alarm_1 bit,
  @alarm_2 bit
AS
BEGIN
  SET NOCOUNT ON
  IF NOT EXISTS (
    SELECT 1 FROM dbo.tabVirtualChannels
    WHERE id_virtual_channel = @id_virtual_channel AND id_data_type IN (2)
  )
  BEGIN
    RAISERROR ('The channel %d is no channel of this kind of reading.', 16, 1, @id_virtual_channel)
    RETURN 2
  END
  IF EXISTS (
    SELECT 1 FROM dbo.tabRqDataBinary WHERE id_virtual_channel = @id_virtual_channel AND date_time = @date_time
  )
    RETURN 1
  INSERT INTO dbo.tabRqDataBinary (id_virtual_channel, date_time, interrupt, alarm_1, alarm_2, state)
  VALUES (@id_virtual_channel, @date_time, ISNULL(@interrupt, 0), ISNULL(@alarm_1, 0), ISNULL(@alarm_2, 0), ISNULL(@state, 0))
  RETURN 0
END
go

-- An alarm record: the two alarm words (high byte first) are its four state bytes, and alarm 1
-- and 2 tell whether any alarm of either word is on; the record-end, power-down, keyboard and PC
-- flags are bits 0 to 3 of its counted states.
CREATE PROCEDURE quor_writer.procInsertRQAlarm
  @id_virtual_channel int,
  @date_time datetime2(3),
  @id_source int,
  @id_rq_user_pin int,
  @state bit,
  @rec_end bit,
  @pwr_dn bit,
  @keyb bit,
  @pc bit,
  @alarms_1 binary(2),
  @alarms_2 binary(2),
  @interrupt bit
AS
BEGIN
  SET NOCOUNT ON
  IF NOT EXISTS (
    SELECT 1 FROM dbo.tabVirtualChannels
    WHERE id_virtual_channel = @id_virtual_channel AND id_data_type IN (3)
  )
  BEGIN
    RAISERROR ('The channel %d is no channel of this kind of reading.', 16, 1, @id_virtual_channel)
    RETURN 2
  END
  IF EXISTS (
    SELECT 1 FROM dbo.tabRqAlarms WHERE id_virtual_channel = @id_virtual_channel AND date_time = @date_time
  )
    RETURN 1
  INSERT INTO dbo.tabRqAlarms (id_virtual_channel, date_time, interrupt, alarm_1, alarm_2, state, states, counted_states, id_rq_user_pin)
  VALUES (@id_virtual_channel, @date_time, ISNULL(@interrupt, 0),
          CASE WHEN ISNULL(@alarms_1, CAST(0 AS binary(2))) = CAST(0 AS binary(2)) THEN 0 ELSE 1 END,
          CASE WHEN ISNULL(@alarms_2, CAST(0 AS binary(2))) = CAST(0 AS binary(2)) THEN 0 ELSE 1 END, ISNULL(@state, 0),
          CAST(ISNULL(@alarms_1, CAST(0 AS binary(2))) + ISNULL(@alarms_2, CAST(0 AS binary(2))) AS varbinary(16)),
          ISNULL(CAST(@rec_end AS int), 0) + 2 * ISNULL(CAST(@pwr_dn AS int), 0) + 4 * ISNULL(CAST(@keyb AS int), 0)
          + 8 * ISNULL(CAST(@pc AS int), 0), @id_rq_user_pin)
  RETURN 0
END
go

-- As procInsertRQDataAnalog, for a reading of a generic logger.
CREATE PROCEDURE quor_writer.procInsertLoggerDataAnalog
  @id_virtual_channel int,
  @date_time datetime2(3),
  @id_source int,
  @value float,
  @interrupt bit
AS
BEGIN
  SET NOCOUNT ON
  IF NOT EXISTS (
    SELECT 1 FROM dbo.tabVirtualChannels
    WHERE id_virtual_channel = @id_virtual_channel AND id_data_type IN (7)
  )
  BEGIN
    RAISERROR ('The channel %d is no channel of this kind of reading.', 16, 1, @id_virtual_channel)
    RETURN 2
  END
  IF EXISTS (
    SELECT 1 FROM dbo.tabLoggerDataAnalog WHERE id_virtual_channel = @id_virtual_channel AND date_time = @date_time
  )
    RETURN 1
  INSERT INTO dbo.tabLoggerDataAnalog (id_virtual_channel, date_time, interrupt, value)
  VALUES (@id_virtual_channel, @date_time, ISNULL(@interrupt, 0), @value)
  RETURN 0
END
go

-- As procInsertRQDataAnalog, for a two-state reading of a generic logger.
CREATE PROCEDURE quor_writer.procInsertLoggerDataBinary
  @id_virtual_channel int,
  @date_time datetime2(3),
  @id_source int,
  @state bit,
  @interrupt bit
AS
BEGIN
  SET NOCOUNT ON
  IF NOT EXISTS (
    SELECT 1 FROM dbo.tabVirtualChannels
    WHERE id_virtual_channel = @id_virtual_channel AND id_data_type IN (8)
  )
  BEGIN
    RAISERROR ('The channel %d is no channel of this kind of reading.', 16, 1, @id_virtual_channel)
    RETURN 2
  END
  IF EXISTS (
    SELECT 1 FROM dbo.tabLoggerDataBinary WHERE id_virtual_channel = @id_virtual_channel AND date_time = @date_time
  )
    RETURN 1
  INSERT INTO dbo.tabLoggerDataBinary (id_virtual_channel, date_time, interrupt, state)
  VALUES (@id_virtual_channel, @date_time, ISNULL(@interrupt, 0), ISNULL(@state, 0))
  RETURN 0
END
go

-- A device of the generic logger kind (device type 5), or its new name; a device of another
-- type under the serial number is refused. @RETURN_VALUE 0.
CREATE PROCEDURE quor_writer.procInsertLogger
  @serial_number int,
  @name nvarchar(32),
  @code int,
  @id_source int
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @type int
  BEGIN TRANSACTION
  SELECT @type = id_dev_type FROM dbo.tabDevices WITH (UPDLOCK, HOLDLOCK) WHERE serial_number = @serial_number
  IF @type IS NOT NULL AND @type <> 5
  BEGIN
    ROLLBACK TRANSACTION
    RAISERROR ('The device %d exists with another device type.', 16, 1, @serial_number)
    RETURN 1
  END
  IF @type IS NOT NULL
    UPDATE dbo.tabDevices SET dev_name = ISNULL(@name, dev_name) WHERE serial_number = @serial_number
  ELSE
    INSERT INTO dbo.tabDevices (serial_number, id_dev_type, dev_name)
    VALUES (@serial_number, 5, ISNULL(@name, ''))
  DELETE FROM dbo.tabDeviceInfo WHERE serial_number = @serial_number
  INSERT INTO dbo.tabDeviceInfo (serial_number, code, id_source)
  VALUES (@serial_number, @code, @id_source)
  COMMIT TRANSACTION
  RETURN 0
END
go

-- An RQ logger (device type 1), or its new name and production data; the online flags stay as
-- they are when null. @RETURN_VALUE 0.
CREATE PROCEDURE quor_writer.procInsertRQ
  @serial_number int,
  @name nvarchar(32),
  @production_date datetime2(3),
  @production_serie nvarchar(32),
  @code tinyint,
  @id_source int,
  @online bit,
  @sample_rate_in_sec int,
  @last_sample_from_ip nvarchar(64)
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @type int
  BEGIN TRANSACTION
  SELECT @type = id_dev_type FROM dbo.tabDevices WITH (UPDLOCK, HOLDLOCK) WHERE serial_number = @serial_number
  IF @type IS NOT NULL AND @type <> 1
  BEGIN
    ROLLBACK TRANSACTION
    RAISERROR ('The device %d exists with another device type.', 16, 1, @serial_number)
    RETURN 1
  END
  IF @type IS NOT NULL
    UPDATE dbo.tabDevices SET dev_name = ISNULL(@name, dev_name),
      sample_rate_in_sec = ISNULL(@sample_rate_in_sec, sample_rate_in_sec),
      last_sample_from_ip = ISNULL(@last_sample_from_ip, last_sample_from_ip) WHERE serial_number = @serial_number
  ELSE
    INSERT INTO dbo.tabDevices (serial_number, id_dev_type, dev_name)
    VALUES (@serial_number, 1, ISNULL(@name, ''))
  DELETE FROM dbo.tabDeviceInfo WHERE serial_number = @serial_number
  INSERT INTO dbo.tabDeviceInfo (serial_number, code, production_date, production_serie, id_source)
  VALUES (@serial_number, @code, @production_date, @production_serie, @id_source)
  COMMIT TRANSACTION
  RETURN 0
END
go

-- A record channel of a generic logger (analog, or two-state with @binary), or its new texts; the
-- channel's id and data type come back. A device not of the kind, or a channel stored with
-- another data type, is refused. @RETURN_VALUE 0.
CREATE PROCEDURE quor_writer.procInsertLoggerChannel
  @serial_number int,
  @phys_chan_number int,
  @description nvarchar(20),
  @data_unit nvarchar(10),
  @decimal_places int,
  @computed bit,
  @bin_desc_0 nvarchar(16),
  @bin_desc_1 nvarchar(16),
  @binary bit,
  @id_source int,
  @id_virtual_channel int OUTPUT,
  @id_data_type int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @id int, @type int
  SET @id_virtual_channel = NULL
  SET @id_data_type = NULL
  DECLARE @old_type int
  IF NOT EXISTS (SELECT 1 FROM dbo.tabDevices WHERE serial_number = @serial_number AND id_dev_type = 5)
  BEGIN
    RAISERROR ('The device %d does not exist.', 16, 1, @serial_number)
    RETURN 1
  END
  SET @type = CASE WHEN @binary = 1 THEN 8 ELSE 7 END
  BEGIN TRANSACTION
  SELECT TOP 1 @id = id_virtual_channel, @old_type = id_data_type FROM dbo.tabVirtualChannels WITH (UPDLOCK, HOLDLOCK)
  WHERE serial_number = @serial_number AND phys_chan_number = @phys_chan_number AND is_online = 0
  ORDER BY id_virtual_channel
  IF @old_type <> @type
  BEGIN
    -- its stored readings would no longer fit
    ROLLBACK TRANSACTION
    RAISERROR ('The channel %d exists with another data type.', 16, 1, @id)
    RETURN 1
  END
  IF @id IS NULL
  BEGIN
    INSERT INTO dbo.tabVirtualChannels (serial_number, phys_chan_number, id_data_type, chan_name, data_unit,
      decimal_places, bin_desc_0, bin_desc_1)
    VALUES (@serial_number, @phys_chan_number, @type, ISNULL(@description, ''), ISNULL(@data_unit, ''),
      ISNULL(@decimal_places, 1), ISNULL(@bin_desc_0, ''), ISNULL(@bin_desc_1, ''))
    SET @id = SCOPE_IDENTITY()
  END
  ELSE
    UPDATE dbo.tabVirtualChannels
    SET chan_name = ISNULL(@description, ''), data_unit = ISNULL(@data_unit, ''),
      decimal_places = ISNULL(@decimal_places, 1), bin_desc_0 = ISNULL(@bin_desc_0, ''),
      bin_desc_1 = ISNULL(@bin_desc_1, '')
    WHERE id_virtual_channel = @id
  DELETE FROM dbo.tabChannelInfo WHERE id_virtual_channel = @id
  INSERT INTO dbo.tabChannelInfo (id_virtual_channel, computed, id_source)
  VALUES (@id, ISNULL(@computed, 0), @id_source)
  COMMIT TRANSACTION
  SET @id_virtual_channel = @id
  SET @id_data_type = @type
  RETURN 0
END
go

-- A record channel of an RQ logger, or its new texts: physical channel 17 holds the alarms, a
-- channel with texts for its two states and no unit is two-state, any other analog. Refusals and
-- @RETURN_VALUE as procInsertLoggerChannel.
CREATE PROCEDURE quor_writer.procInsertRQChannel
  @serial_number int,
  @phys_chan_number int,
  @description nvarchar(20),
  @data_unit nvarchar(10),
  @decimal_places int,
  @bin_desc_0 nvarchar(16),
  @bin_desc_1 nvarchar(16),
  @mod_class int,
  @id_data_origin int,
  @nelinf int,
  @unit_code int,
  @processes_enabled bit,
  @process_num_enabled binary(2),
  @id_source int,
  @id_virtual_channel int OUTPUT,
  @id_data_type int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @id int, @type int
  SET @id_virtual_channel = NULL
  SET @id_data_type = NULL
  DECLARE @old_type int
  IF NOT EXISTS (SELECT 1 FROM dbo.tabDevices WHERE serial_number = @serial_number AND id_dev_type = 1)
  BEGIN
    RAISERROR ('The device %d does not exist.', 16, 1, @serial_number)
    RETURN 1
  END
  SET @type = CASE WHEN @phys_chan_number = 17 THEN 3
               WHEN ISNULL(@data_unit, '') = '' AND (ISNULL(@bin_desc_0, '') <> '' OR ISNULL(@bin_desc_1, '') <> '')
               THEN 2 ELSE 1 END
  BEGIN TRANSACTION
  SELECT TOP 1 @id = id_virtual_channel, @old_type = id_data_type FROM dbo.tabVirtualChannels WITH (UPDLOCK, HOLDLOCK)
  WHERE serial_number = @serial_number AND phys_chan_number = @phys_chan_number AND is_online = 0
  ORDER BY id_virtual_channel
  IF @old_type <> @type
  BEGIN
    -- its stored readings would no longer fit
    ROLLBACK TRANSACTION
    RAISERROR ('The channel %d exists with another data type.', 16, 1, @id)
    RETURN 1
  END
  IF @id IS NULL
  BEGIN
    INSERT INTO dbo.tabVirtualChannels (serial_number, phys_chan_number, id_data_type, chan_name, data_unit,
      decimal_places, bin_desc_0, bin_desc_1)
    VALUES (@serial_number, @phys_chan_number, @type, ISNULL(@description, ''), ISNULL(@data_unit, ''),
      ISNULL(@decimal_places, 1), ISNULL(@bin_desc_0, ''), ISNULL(@bin_desc_1, ''))
    SET @id = SCOPE_IDENTITY()
  END
  ELSE
    UPDATE dbo.tabVirtualChannels
    SET chan_name = ISNULL(@description, ''), data_unit = ISNULL(@data_unit, ''),
      decimal_places = ISNULL(@decimal_places, 1), bin_desc_0 = ISNULL(@bin_desc_0, ''),
      bin_desc_1 = ISNULL(@bin_desc_1, '')
    WHERE id_virtual_channel = @id
  DELETE FROM dbo.tabChannelInfo WHERE id_virtual_channel = @id
  INSERT INTO dbo.tabChannelInfo (id_virtual_channel, mod_class, id_data_origin, nelinf, unit_code, processes_enabled, process_num_enabled, id_source)
  VALUES (@id, @mod_class, @id_data_origin, @nelinf, @unit_code, ISNULL(@processes_enabled, 0), @process_num_enabled,
    @id_source)
  COMMIT TRANSACTION
  SET @id_virtual_channel = @id
  SET @id_data_type = @type
  RETURN 0
END
go

-- A source file of readings; its id comes back. @RETURN_VALUE 0.
CREATE PROCEDURE quor_writer.procInsertSource
  @id_source_type int,
  @name nvarchar(255),
  @description nvarchar(255),
  @start_time datetime2(3),
  @end_time datetime2(3),
  @id_source int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  INSERT INTO dbo.tabSources (id_source_type, name, description, start_time, end_time)
  VALUES (@id_source_type, ISNULL(@name, ''), ISNULL(@description, ''), @start_time, @end_time)
  SET @id_source = SCOPE_IDENTITY()
  RETURN 0
END
go

-- A user of an RQ logger with the PIN. @RETURN_VALUE 0 new, 1 known with that PIN, 2 known and the
-- PIN changed; an unknown device is refused.
CREATE PROCEDURE quor_writer.procInsertRQUserPIN
  @user_name nvarchar(15),
  @PIN int,
  @serial_number int,
  @id_rq_user_pin int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @id int, @old int
  SET @id_rq_user_pin = NULL
  IF NOT EXISTS (SELECT 1 FROM dbo.tabDevices WHERE serial_number = @serial_number)
  BEGIN
    RAISERROR ('The device %d does not exist.', 16, 1, @serial_number)
    RETURN -1
  END
  BEGIN TRANSACTION
  SELECT @id = id_rq_user_pin, @old = pin FROM dbo.tabRqUserPins WITH (UPDLOCK, HOLDLOCK)
  WHERE serial_number = @serial_number AND user_name = ISNULL(@user_name, '')
  IF @id IS NULL
  BEGIN
    INSERT INTO dbo.tabRqUserPins (serial_number, user_name, pin)
    VALUES (@serial_number, ISNULL(@user_name, ''), ISNULL(@PIN, 0))
    SET @id_rq_user_pin = SCOPE_IDENTITY()
    COMMIT TRANSACTION
    RETURN 0
  END
  SET @id_rq_user_pin = @id
  IF @old = ISNULL(@PIN, 0)
  BEGIN
    COMMIT TRANSACTION
    RETURN 1
  END
  UPDATE dbo.tabRqUserPins SET pin = ISNULL(@PIN, 0) WHERE id_rq_user_pin = @id
  COMMIT TRANSACTION
  RETURN 2
END
go

-- A process of an RQ logger by name, made when new; an unknown device is refused. @RETURN_VALUE 0.
CREATE PROCEDURE quor_writer.procInsertRQProcess
  @serial_number int,
  @proc_name nvarchar(50),
  @id_rq_process int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  SET @id_rq_process = NULL
  IF NOT EXISTS (SELECT 1 FROM dbo.tabDevices WHERE serial_number = @serial_number)
  BEGIN
    RAISERROR ('The device %d does not exist.', 16, 1, @serial_number)
    RETURN 1
  END
  BEGIN TRANSACTION
  SELECT @id_rq_process = id_rq_process FROM dbo.tabRqProcesses WITH (UPDLOCK, HOLDLOCK)
  WHERE serial_number = @serial_number AND proc_name = ISNULL(@proc_name, '')
  IF @id_rq_process IS NULL
  BEGIN
    INSERT INTO dbo.tabRqProcesses (serial_number, proc_name) VALUES (@serial_number, ISNULL(@proc_name, ''))
    SET @id_rq_process = SCOPE_IDENTITY()
  END
  COMMIT TRANSACTION
  RETURN 0
END
go

-- @RETURN_VALUE 1 when a source of that kind and name exists, else 0.
CREATE PROCEDURE dbo.procGetExistsSource
  @id_source_type int,
  @name nvarchar(255)
AS
BEGIN
  SET NOCOUNT ON
  IF EXISTS (SELECT 1 FROM dbo.tabSources WHERE id_source_type = @id_source_type AND name = @name)
    RETURN 1
  RETURN 0
END
go

-- The readings of a channel from @from on (all with @delete_all), with their notes.
CREATE PROCEDURE quor_writer.procDeleteByChannel
  @id_virtual_channel int,
  @from datetime2(3),
  @delete_all bit
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @type int
  SELECT @type = id_data_type FROM dbo.tabVirtualChannels WHERE id_virtual_channel = @id_virtual_channel
  IF @type IS NULL
  BEGIN
    RAISERROR ('The channel %d does not exist.', 16, 1, @id_virtual_channel)
    RETURN 1
  END
  IF ISNULL(@delete_all, 0) = 0 AND @from IS NULL
  BEGIN
    RAISERROR ('Give the time to delete from, or delete all.', 16, 1)
    RETURN 1
  END
  BEGIN TRANSACTION
  DELETE FROM dbo.tabNotesHist
  WHERE id_note IN (
    SELECT n.id_note FROM dbo.tabNotes AS n
    WHERE n.id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR n.date_time >= @from)
  )
  DELETE FROM dbo.tabNotes
  WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  IF @type = 1
    DELETE FROM dbo.tabRqDataAnalog
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  ELSE IF @type = 2
    DELETE FROM dbo.tabRqDataBinary
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  ELSE IF @type = 3
    DELETE FROM dbo.tabRqAlarms
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  ELSE IF @type = 4
    DELETE FROM dbo.tabSensDataAnalog
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  ELSE IF @type = 5
    DELETE FROM dbo.tabSensAlarms
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  ELSE IF @type = 6
    DELETE FROM dbo.tabSensDataBinary
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  ELSE IF @type = 7
    DELETE FROM dbo.tabLoggerDataAnalog
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  ELSE IF @type = 8
    DELETE FROM dbo.tabLoggerDataBinary
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  ELSE IF @type = 9
    DELETE FROM dbo.tabMulDataAnalog
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  ELSE IF @type = 10
    DELETE FROM dbo.tabMulDataBinary
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  ELSE IF @type = 11
    DELETE FROM dbo.tabMulAlarms
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  ELSE IF @type = 12
    DELETE FROM dbo.tabTarnDataAnalog
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  ELSE IF @type = 13
    DELETE FROM dbo.tabTarnDataBinary
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  ELSE IF @type = 14
    DELETE FROM dbo.tabTarnAlarms
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  ELSE IF @type = 15
    DELETE FROM dbo.tabWifiSensDataAnalog
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  ELSE IF @type = 16
    DELETE FROM dbo.tabWifiSensAlarms
    WHERE id_virtual_channel = @id_virtual_channel AND (@delete_all = 1 OR date_time >= @from)
  COMMIT TRANSACTION
  RETURN 0
END
go

-- Compression of a channel's readings, one part at a time: the next @max_rec_cnt readings after
-- @from (the first ones when null) up to @max_to (all when null). A reading is dropped when it
-- stays within the analog bias of the last kept one (a two-state reading: when its state is the
-- same) and the maximum gap since the kept one has not passed; interrupted and alarmed readings,
-- a change of those flags, noted readings and the channel's newest reading are always kept. A
-- part is written whole or not at all. @last is the time of the part's last reading; @completed
-- is set when no readings follow.
CREATE PROCEDURE quor_writer.procCompressRqDataAnalogPart
  @id_virtual_channel int,
  @max_rec_cnt int,
  @from datetime2(3),
  @max_to datetime2(3),
  @last datetime2(3) OUTPUT,
  @completed bit OUTPUT,
  @processed int OUTPUT,
  @erased int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @bias float, @gap int, @newest datetime2(3), @n int, @i int, @time datetime2(3), @value float,
    @flags int, @keep bit, @ref_time datetime2(3), @ref_value float, @ref_flags int
  DECLARE @part TABLE (
    rn int NOT NULL PRIMARY KEY, date_time datetime2(3) NOT NULL, value float NULL, flags int NOT NULL, keep bit NOT NULL
  )
  DECLARE @drop TABLE (date_time datetime2(3) NOT NULL PRIMARY KEY)
  IF @max_rec_cnt IS NULL OR @max_rec_cnt < 1
    SET @max_rec_cnt = 5000
  -- the channel's own settings, else the user's of its data type, else the data type's
  SELECT @bias = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.anlg_bias
                      WHEN o.exists_user_conf = 1 THEN ISNULL(o.anlg_bias, o.def_anlg_bias) ELSE kd.anlg_bias END,
    @gap = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.max_gap_in_sec
                WHEN o.exists_user_conf = 1 THEN ISNULL(o.max_gap_in_sec, o.def_max_gap_in_sec) ELSE kd.max_gap_in_sec END
  FROM dbo.tabVirtualChannels AS c
  INNER JOIN dbo.keyDataTypes AS kd ON kd.id_data_type = c.id_data_type
  LEFT JOIN dbo.tabChanCompressConfs AS cc ON cc.id_virtual_channel = c.id_virtual_channel
  LEFT JOIN dbo.tabOacConfs AS o ON o.id_data_type = c.id_data_type AND o.id_sens_attribute = 0
  WHERE c.id_virtual_channel = @id_virtual_channel
  IF @@ROWCOUNT = 0
  BEGIN
    RAISERROR ('The channel %d does not exist.', 16, 1, @id_virtual_channel)
    RETURN 1
  END
  SET @bias = CASE WHEN ISNULL(@bias, 0) < 0 THEN 0 ELSE ISNULL(@bias, 0) END
  SET @gap = ISNULL(@gap, 0)
  SELECT @newest = MAX(date_time) FROM dbo.tabRqDataAnalog WHERE id_virtual_channel = @id_virtual_channel
  INSERT INTO @part (rn, date_time, value, flags, keep)
  SELECT TOP (@max_rec_cnt) ROW_NUMBER() OVER (ORDER BY t.date_time), t.date_time, value,
    CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int),
    CASE WHEN t.date_time >= @newest
           OR EXISTS (SELECT 1 FROM dbo.tabNotes AS n
                      WHERE n.id_virtual_channel = t.id_virtual_channel AND n.date_time = t.date_time)
         THEN 1 ELSE 0 END
  FROM dbo.tabRqDataAnalog AS t
  WHERE t.id_virtual_channel = @id_virtual_channel
    AND (@from IS NULL OR t.date_time > @from)
    AND (@max_to IS NULL OR t.date_time <= @max_to)
  ORDER BY t.date_time
  SET @n = @@ROWCOUNT
  IF @from IS NOT NULL
    SELECT TOP 1 @ref_time = t.date_time, @ref_value = value,
      @ref_flags = CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int)
    FROM dbo.tabRqDataAnalog AS t
    WHERE t.id_virtual_channel = @id_virtual_channel AND t.date_time <= @from
    ORDER BY t.date_time DESC
  SET @i = 1
  WHILE @i <= @n
  BEGIN
    SELECT @time = date_time, @value = value, @flags = flags, @keep = keep FROM @part WHERE rn = @i
    -- an interruption or alarm, and a change of those flags (the end of an alarm), stay
    IF @ref_time IS NULL OR @keep = 1 OR @flags <> 0 OR @flags <> @ref_flags
      OR (@gap > 0 AND DATEADD(second, @gap, @ref_time) <= @time)
      OR ABS(@value - @ref_value) > @bias
    BEGIN
      SET @ref_time = @time
      SET @ref_value = @value
      SET @ref_flags = @flags
    END
    ELSE
      INSERT INTO @drop (date_time) VALUES (@time)
    SET @i = @i + 1
  END
  BEGIN TRANSACTION
  DELETE t FROM dbo.tabRqDataAnalog AS t
  INNER JOIN @drop AS d ON d.date_time = t.date_time
  WHERE t.id_virtual_channel = @id_virtual_channel
  SET @erased = @@ROWCOUNT
  COMMIT TRANSACTION
  SET @processed = @n
  SET @last = ISNULL((SELECT MAX(date_time) FROM @part), @from)
  SET @completed = CASE WHEN @n < @max_rec_cnt THEN 1 ELSE 0 END
  RETURN 0
END
go

-- As procCompressRqDataAnalogPart, for tabRqDataBinary.
CREATE PROCEDURE quor_writer.procCompressRqDataBinaryPart
  @id_virtual_channel int,
  @max_rec_cnt int,
  @from datetime2(3),
  @max_to datetime2(3),
  @last datetime2(3) OUTPUT,
  @completed bit OUTPUT,
  @processed int OUTPUT,
  @erased int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @bias float, @gap int, @newest datetime2(3), @n int, @i int, @time datetime2(3), @value float,
    @flags int, @keep bit, @ref_time datetime2(3), @ref_value float, @ref_flags int
  DECLARE @part TABLE (
    rn int NOT NULL PRIMARY KEY, date_time datetime2(3) NOT NULL, value float NULL, flags int NOT NULL, keep bit NOT NULL
  )
  DECLARE @drop TABLE (date_time datetime2(3) NOT NULL PRIMARY KEY)
  IF @max_rec_cnt IS NULL OR @max_rec_cnt < 1
    SET @max_rec_cnt = 5000
  -- the channel's own settings, else the user's of its data type, else the data type's
  SELECT @bias = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.anlg_bias
                      WHEN o.exists_user_conf = 1 THEN ISNULL(o.anlg_bias, o.def_anlg_bias) ELSE kd.anlg_bias END,
    @gap = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.max_gap_in_sec
                WHEN o.exists_user_conf = 1 THEN ISNULL(o.max_gap_in_sec, o.def_max_gap_in_sec) ELSE kd.max_gap_in_sec END
  FROM dbo.tabVirtualChannels AS c
  INNER JOIN dbo.keyDataTypes AS kd ON kd.id_data_type = c.id_data_type
  LEFT JOIN dbo.tabChanCompressConfs AS cc ON cc.id_virtual_channel = c.id_virtual_channel
  LEFT JOIN dbo.tabOacConfs AS o ON o.id_data_type = c.id_data_type AND o.id_sens_attribute = 0
  WHERE c.id_virtual_channel = @id_virtual_channel
  IF @@ROWCOUNT = 0
  BEGIN
    RAISERROR ('The channel %d does not exist.', 16, 1, @id_virtual_channel)
    RETURN 1
  END
  SET @bias = CASE WHEN ISNULL(@bias, 0) < 0 THEN 0 ELSE ISNULL(@bias, 0) END
  SET @gap = ISNULL(@gap, 0)
  SELECT @newest = MAX(date_time) FROM dbo.tabRqDataBinary WHERE id_virtual_channel = @id_virtual_channel
  INSERT INTO @part (rn, date_time, value, flags, keep)
  SELECT TOP (@max_rec_cnt) ROW_NUMBER() OVER (ORDER BY t.date_time), t.date_time, t.state,
    CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int),
    CASE WHEN t.date_time >= @newest
           OR EXISTS (SELECT 1 FROM dbo.tabNotes AS n
                      WHERE n.id_virtual_channel = t.id_virtual_channel AND n.date_time = t.date_time)
         THEN 1 ELSE 0 END
  FROM dbo.tabRqDataBinary AS t
  WHERE t.id_virtual_channel = @id_virtual_channel
    AND (@from IS NULL OR t.date_time > @from)
    AND (@max_to IS NULL OR t.date_time <= @max_to)
  ORDER BY t.date_time
  SET @n = @@ROWCOUNT
  IF @from IS NOT NULL
    SELECT TOP 1 @ref_time = t.date_time, @ref_value = t.state,
      @ref_flags = CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int)
    FROM dbo.tabRqDataBinary AS t
    WHERE t.id_virtual_channel = @id_virtual_channel AND t.date_time <= @from
    ORDER BY t.date_time DESC
  SET @i = 1
  WHILE @i <= @n
  BEGIN
    SELECT @time = date_time, @value = value, @flags = flags, @keep = keep FROM @part WHERE rn = @i
    -- an interruption or alarm, and a change of those flags (the end of an alarm), stay
    IF @ref_time IS NULL OR @keep = 1 OR @flags <> 0 OR @flags <> @ref_flags
      OR (@gap > 0 AND DATEADD(second, @gap, @ref_time) <= @time)
      OR @value <> @ref_value
    BEGIN
      SET @ref_time = @time
      SET @ref_value = @value
      SET @ref_flags = @flags
    END
    ELSE
      INSERT INTO @drop (date_time) VALUES (@time)
    SET @i = @i + 1
  END
  BEGIN TRANSACTION
  DELETE t FROM dbo.tabRqDataBinary AS t
  INNER JOIN @drop AS d ON d.date_time = t.date_time
  WHERE t.id_virtual_channel = @id_virtual_channel
  SET @erased = @@ROWCOUNT
  COMMIT TRANSACTION
  SET @processed = @n
  SET @last = ISNULL((SELECT MAX(date_time) FROM @part), @from)
  SET @completed = CASE WHEN @n < @max_rec_cnt THEN 1 ELSE 0 END
  RETURN 0
END
go

-- As procCompressRqDataAnalogPart, for tabSensDataAnalog.
CREATE PROCEDURE quor_writer.procCompressSensDataAnalogPart
  @id_virtual_channel int,
  @max_rec_cnt int,
  @from datetime2(3),
  @max_to datetime2(3),
  @last datetime2(3) OUTPUT,
  @completed bit OUTPUT,
  @processed int OUTPUT,
  @erased int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @bias float, @gap int, @newest datetime2(3), @n int, @i int, @time datetime2(3), @value float,
    @flags int, @keep bit, @ref_time datetime2(3), @ref_value float, @ref_flags int
  DECLARE @part TABLE (
    rn int NOT NULL PRIMARY KEY, date_time datetime2(3) NOT NULL, value float NULL, flags int NOT NULL, keep bit NOT NULL
  )
  DECLARE @drop TABLE (date_time datetime2(3) NOT NULL PRIMARY KEY)
  IF @max_rec_cnt IS NULL OR @max_rec_cnt < 1
    SET @max_rec_cnt = 5000
  -- the channel's own settings, else the user's of its data type, else the data type's
  SELECT @bias = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.anlg_bias
                      WHEN o.exists_user_conf = 1 THEN ISNULL(o.anlg_bias, o.def_anlg_bias) ELSE kd.anlg_bias END,
    @gap = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.max_gap_in_sec
                WHEN o.exists_user_conf = 1 THEN ISNULL(o.max_gap_in_sec, o.def_max_gap_in_sec) ELSE kd.max_gap_in_sec END
  FROM dbo.tabVirtualChannels AS c
  INNER JOIN dbo.keyDataTypes AS kd ON kd.id_data_type = c.id_data_type
  LEFT JOIN dbo.tabChanCompressConfs AS cc ON cc.id_virtual_channel = c.id_virtual_channel
  LEFT JOIN dbo.tabOacConfs AS o ON o.id_data_type = c.id_data_type AND o.id_sens_attribute = 0
  WHERE c.id_virtual_channel = @id_virtual_channel
  IF @@ROWCOUNT = 0
  BEGIN
    RAISERROR ('The channel %d does not exist.', 16, 1, @id_virtual_channel)
    RETURN 1
  END
  SET @bias = CASE WHEN ISNULL(@bias, 0) < 0 THEN 0 ELSE ISNULL(@bias, 0) END
  SET @gap = ISNULL(@gap, 0)
  SELECT @newest = MAX(date_time) FROM dbo.tabSensDataAnalog WHERE id_virtual_channel = @id_virtual_channel
  INSERT INTO @part (rn, date_time, value, flags, keep)
  SELECT TOP (@max_rec_cnt) ROW_NUMBER() OVER (ORDER BY t.date_time), t.date_time, value,
    CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int),
    CASE WHEN t.date_time >= @newest
           OR EXISTS (SELECT 1 FROM dbo.tabNotes AS n
                      WHERE n.id_virtual_channel = t.id_virtual_channel AND n.date_time = t.date_time)
         THEN 1 ELSE 0 END
  FROM dbo.tabSensDataAnalog AS t
  WHERE t.id_virtual_channel = @id_virtual_channel
    AND (@from IS NULL OR t.date_time > @from)
    AND (@max_to IS NULL OR t.date_time <= @max_to)
  ORDER BY t.date_time
  SET @n = @@ROWCOUNT
  IF @from IS NOT NULL
    SELECT TOP 1 @ref_time = t.date_time, @ref_value = value,
      @ref_flags = CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int)
    FROM dbo.tabSensDataAnalog AS t
    WHERE t.id_virtual_channel = @id_virtual_channel AND t.date_time <= @from
    ORDER BY t.date_time DESC
  SET @i = 1
  WHILE @i <= @n
  BEGIN
    SELECT @time = date_time, @value = value, @flags = flags, @keep = keep FROM @part WHERE rn = @i
    -- an interruption or alarm, and a change of those flags (the end of an alarm), stay
    IF @ref_time IS NULL OR @keep = 1 OR @flags <> 0 OR @flags <> @ref_flags
      OR (@gap > 0 AND DATEADD(second, @gap, @ref_time) <= @time)
      OR ABS(@value - @ref_value) > @bias
    BEGIN
      SET @ref_time = @time
      SET @ref_value = @value
      SET @ref_flags = @flags
    END
    ELSE
      INSERT INTO @drop (date_time) VALUES (@time)
    SET @i = @i + 1
  END
  BEGIN TRANSACTION
  DELETE t FROM dbo.tabSensDataAnalog AS t
  INNER JOIN @drop AS d ON d.date_time = t.date_time
  WHERE t.id_virtual_channel = @id_virtual_channel
  SET @erased = @@ROWCOUNT
  COMMIT TRANSACTION
  SET @processed = @n
  SET @last = ISNULL((SELECT MAX(date_time) FROM @part), @from)
  SET @completed = CASE WHEN @n < @max_rec_cnt THEN 1 ELSE 0 END
  RETURN 0
END
go

-- As procCompressRqDataAnalogPart, for tabSensDataBinary.
CREATE PROCEDURE quor_writer.procCompressSensDataBinaryPart
  @id_virtual_channel int,
  @max_rec_cnt int,
  @from datetime2(3),
  @max_to datetime2(3),
  @last datetime2(3) OUTPUT,
  @completed bit OUTPUT,
  @processed int OUTPUT,
  @erased int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @bias float, @gap int, @newest datetime2(3), @n int, @i int, @time datetime2(3), @value float,
    @flags int, @keep bit, @ref_time datetime2(3), @ref_value float, @ref_flags int
  DECLARE @part TABLE (
    rn int NOT NULL PRIMARY KEY, date_time datetime2(3) NOT NULL, value float NULL, flags int NOT NULL, keep bit NOT NULL
  )
  DECLARE @drop TABLE (date_time datetime2(3) NOT NULL PRIMARY KEY)
  IF @max_rec_cnt IS NULL OR @max_rec_cnt < 1
    SET @max_rec_cnt = 5000
  -- the channel's own settings, else the user's of its data type, else the data type's
  SELECT @bias = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.anlg_bias
                      WHEN o.exists_user_conf = 1 THEN ISNULL(o.anlg_bias, o.def_anlg_bias) ELSE kd.anlg_bias END,
    @gap = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.max_gap_in_sec
                WHEN o.exists_user_conf = 1 THEN ISNULL(o.max_gap_in_sec, o.def_max_gap_in_sec) ELSE kd.max_gap_in_sec END
  FROM dbo.tabVirtualChannels AS c
  INNER JOIN dbo.keyDataTypes AS kd ON kd.id_data_type = c.id_data_type
  LEFT JOIN dbo.tabChanCompressConfs AS cc ON cc.id_virtual_channel = c.id_virtual_channel
  LEFT JOIN dbo.tabOacConfs AS o ON o.id_data_type = c.id_data_type AND o.id_sens_attribute = 0
  WHERE c.id_virtual_channel = @id_virtual_channel
  IF @@ROWCOUNT = 0
  BEGIN
    RAISERROR ('The channel %d does not exist.', 16, 1, @id_virtual_channel)
    RETURN 1
  END
  SET @bias = CASE WHEN ISNULL(@bias, 0) < 0 THEN 0 ELSE ISNULL(@bias, 0) END
  SET @gap = ISNULL(@gap, 0)
  SELECT @newest = MAX(date_time) FROM dbo.tabSensDataBinary WHERE id_virtual_channel = @id_virtual_channel
  INSERT INTO @part (rn, date_time, value, flags, keep)
  SELECT TOP (@max_rec_cnt) ROW_NUMBER() OVER (ORDER BY t.date_time), t.date_time, t.state,
    CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int),
    CASE WHEN t.date_time >= @newest
           OR EXISTS (SELECT 1 FROM dbo.tabNotes AS n
                      WHERE n.id_virtual_channel = t.id_virtual_channel AND n.date_time = t.date_time)
         THEN 1 ELSE 0 END
  FROM dbo.tabSensDataBinary AS t
  WHERE t.id_virtual_channel = @id_virtual_channel
    AND (@from IS NULL OR t.date_time > @from)
    AND (@max_to IS NULL OR t.date_time <= @max_to)
  ORDER BY t.date_time
  SET @n = @@ROWCOUNT
  IF @from IS NOT NULL
    SELECT TOP 1 @ref_time = t.date_time, @ref_value = t.state,
      @ref_flags = CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int)
    FROM dbo.tabSensDataBinary AS t
    WHERE t.id_virtual_channel = @id_virtual_channel AND t.date_time <= @from
    ORDER BY t.date_time DESC
  SET @i = 1
  WHILE @i <= @n
  BEGIN
    SELECT @time = date_time, @value = value, @flags = flags, @keep = keep FROM @part WHERE rn = @i
    -- an interruption or alarm, and a change of those flags (the end of an alarm), stay
    IF @ref_time IS NULL OR @keep = 1 OR @flags <> 0 OR @flags <> @ref_flags
      OR (@gap > 0 AND DATEADD(second, @gap, @ref_time) <= @time)
      OR @value <> @ref_value
    BEGIN
      SET @ref_time = @time
      SET @ref_value = @value
      SET @ref_flags = @flags
    END
    ELSE
      INSERT INTO @drop (date_time) VALUES (@time)
    SET @i = @i + 1
  END
  BEGIN TRANSACTION
  DELETE t FROM dbo.tabSensDataBinary AS t
  INNER JOIN @drop AS d ON d.date_time = t.date_time
  WHERE t.id_virtual_channel = @id_virtual_channel
  SET @erased = @@ROWCOUNT
  COMMIT TRANSACTION
  SET @processed = @n
  SET @last = ISNULL((SELECT MAX(date_time) FROM @part), @from)
  SET @completed = CASE WHEN @n < @max_rec_cnt THEN 1 ELSE 0 END
  RETURN 0
END
go

-- As procCompressRqDataAnalogPart, for tabMulDataAnalog.
CREATE PROCEDURE quor_writer.procCompressMulDataAnalogPart
  @id_virtual_channel int,
  @max_rec_cnt int,
  @from datetime2(3),
  @max_to datetime2(3),
  @last datetime2(3) OUTPUT,
  @completed bit OUTPUT,
  @processed int OUTPUT,
  @erased int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @bias float, @gap int, @newest datetime2(3), @n int, @i int, @time datetime2(3), @value float,
    @flags int, @keep bit, @ref_time datetime2(3), @ref_value float, @ref_flags int
  DECLARE @part TABLE (
    rn int NOT NULL PRIMARY KEY, date_time datetime2(3) NOT NULL, value float NULL, flags int NOT NULL, keep bit NOT NULL
  )
  DECLARE @drop TABLE (date_time datetime2(3) NOT NULL PRIMARY KEY)
  IF @max_rec_cnt IS NULL OR @max_rec_cnt < 1
    SET @max_rec_cnt = 5000
  -- the channel's own settings, else the user's of its data type, else the data type's
  SELECT @bias = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.anlg_bias
                      WHEN o.exists_user_conf = 1 THEN ISNULL(o.anlg_bias, o.def_anlg_bias) ELSE kd.anlg_bias END,
    @gap = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.max_gap_in_sec
                WHEN o.exists_user_conf = 1 THEN ISNULL(o.max_gap_in_sec, o.def_max_gap_in_sec) ELSE kd.max_gap_in_sec END
  FROM dbo.tabVirtualChannels AS c
  INNER JOIN dbo.keyDataTypes AS kd ON kd.id_data_type = c.id_data_type
  LEFT JOIN dbo.tabChanCompressConfs AS cc ON cc.id_virtual_channel = c.id_virtual_channel
  LEFT JOIN dbo.tabOacConfs AS o ON o.id_data_type = c.id_data_type AND o.id_sens_attribute = 0
  WHERE c.id_virtual_channel = @id_virtual_channel
  IF @@ROWCOUNT = 0
  BEGIN
    RAISERROR ('The channel %d does not exist.', 16, 1, @id_virtual_channel)
    RETURN 1
  END
  SET @bias = CASE WHEN ISNULL(@bias, 0) < 0 THEN 0 ELSE ISNULL(@bias, 0) END
  SET @gap = ISNULL(@gap, 0)
  SELECT @newest = MAX(date_time) FROM dbo.tabMulDataAnalog WHERE id_virtual_channel = @id_virtual_channel
  INSERT INTO @part (rn, date_time, value, flags, keep)
  SELECT TOP (@max_rec_cnt) ROW_NUMBER() OVER (ORDER BY t.date_time), t.date_time, value,
    CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int),
    CASE WHEN t.date_time >= @newest
           OR EXISTS (SELECT 1 FROM dbo.tabNotes AS n
                      WHERE n.id_virtual_channel = t.id_virtual_channel AND n.date_time = t.date_time)
         THEN 1 ELSE 0 END
  FROM dbo.tabMulDataAnalog AS t
  WHERE t.id_virtual_channel = @id_virtual_channel
    AND (@from IS NULL OR t.date_time > @from)
    AND (@max_to IS NULL OR t.date_time <= @max_to)
  ORDER BY t.date_time
  SET @n = @@ROWCOUNT
  IF @from IS NOT NULL
    SELECT TOP 1 @ref_time = t.date_time, @ref_value = value,
      @ref_flags = CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int)
    FROM dbo.tabMulDataAnalog AS t
    WHERE t.id_virtual_channel = @id_virtual_channel AND t.date_time <= @from
    ORDER BY t.date_time DESC
  SET @i = 1
  WHILE @i <= @n
  BEGIN
    SELECT @time = date_time, @value = value, @flags = flags, @keep = keep FROM @part WHERE rn = @i
    -- an interruption or alarm, and a change of those flags (the end of an alarm), stay
    IF @ref_time IS NULL OR @keep = 1 OR @flags <> 0 OR @flags <> @ref_flags
      OR (@gap > 0 AND DATEADD(second, @gap, @ref_time) <= @time)
      OR ABS(@value - @ref_value) > @bias
    BEGIN
      SET @ref_time = @time
      SET @ref_value = @value
      SET @ref_flags = @flags
    END
    ELSE
      INSERT INTO @drop (date_time) VALUES (@time)
    SET @i = @i + 1
  END
  BEGIN TRANSACTION
  DELETE t FROM dbo.tabMulDataAnalog AS t
  INNER JOIN @drop AS d ON d.date_time = t.date_time
  WHERE t.id_virtual_channel = @id_virtual_channel
  SET @erased = @@ROWCOUNT
  COMMIT TRANSACTION
  SET @processed = @n
  SET @last = ISNULL((SELECT MAX(date_time) FROM @part), @from)
  SET @completed = CASE WHEN @n < @max_rec_cnt THEN 1 ELSE 0 END
  RETURN 0
END
go

-- As procCompressRqDataAnalogPart, for tabMulDataBinary.
CREATE PROCEDURE quor_writer.procCompressMulDataBinaryPart
  @id_virtual_channel int,
  @max_rec_cnt int,
  @from datetime2(3),
  @max_to datetime2(3),
  @last datetime2(3) OUTPUT,
  @completed bit OUTPUT,
  @processed int OUTPUT,
  @erased int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @bias float, @gap int, @newest datetime2(3), @n int, @i int, @time datetime2(3), @value float,
    @flags int, @keep bit, @ref_time datetime2(3), @ref_value float, @ref_flags int
  DECLARE @part TABLE (
    rn int NOT NULL PRIMARY KEY, date_time datetime2(3) NOT NULL, value float NULL, flags int NOT NULL, keep bit NOT NULL
  )
  DECLARE @drop TABLE (date_time datetime2(3) NOT NULL PRIMARY KEY)
  IF @max_rec_cnt IS NULL OR @max_rec_cnt < 1
    SET @max_rec_cnt = 5000
  -- the channel's own settings, else the user's of its data type, else the data type's
  SELECT @bias = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.anlg_bias
                      WHEN o.exists_user_conf = 1 THEN ISNULL(o.anlg_bias, o.def_anlg_bias) ELSE kd.anlg_bias END,
    @gap = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.max_gap_in_sec
                WHEN o.exists_user_conf = 1 THEN ISNULL(o.max_gap_in_sec, o.def_max_gap_in_sec) ELSE kd.max_gap_in_sec END
  FROM dbo.tabVirtualChannels AS c
  INNER JOIN dbo.keyDataTypes AS kd ON kd.id_data_type = c.id_data_type
  LEFT JOIN dbo.tabChanCompressConfs AS cc ON cc.id_virtual_channel = c.id_virtual_channel
  LEFT JOIN dbo.tabOacConfs AS o ON o.id_data_type = c.id_data_type AND o.id_sens_attribute = 0
  WHERE c.id_virtual_channel = @id_virtual_channel
  IF @@ROWCOUNT = 0
  BEGIN
    RAISERROR ('The channel %d does not exist.', 16, 1, @id_virtual_channel)
    RETURN 1
  END
  SET @bias = CASE WHEN ISNULL(@bias, 0) < 0 THEN 0 ELSE ISNULL(@bias, 0) END
  SET @gap = ISNULL(@gap, 0)
  SELECT @newest = MAX(date_time) FROM dbo.tabMulDataBinary WHERE id_virtual_channel = @id_virtual_channel
  INSERT INTO @part (rn, date_time, value, flags, keep)
  SELECT TOP (@max_rec_cnt) ROW_NUMBER() OVER (ORDER BY t.date_time), t.date_time, t.state,
    CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int),
    CASE WHEN t.date_time >= @newest
           OR EXISTS (SELECT 1 FROM dbo.tabNotes AS n
                      WHERE n.id_virtual_channel = t.id_virtual_channel AND n.date_time = t.date_time)
         THEN 1 ELSE 0 END
  FROM dbo.tabMulDataBinary AS t
  WHERE t.id_virtual_channel = @id_virtual_channel
    AND (@from IS NULL OR t.date_time > @from)
    AND (@max_to IS NULL OR t.date_time <= @max_to)
  ORDER BY t.date_time
  SET @n = @@ROWCOUNT
  IF @from IS NOT NULL
    SELECT TOP 1 @ref_time = t.date_time, @ref_value = t.state,
      @ref_flags = CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int)
    FROM dbo.tabMulDataBinary AS t
    WHERE t.id_virtual_channel = @id_virtual_channel AND t.date_time <= @from
    ORDER BY t.date_time DESC
  SET @i = 1
  WHILE @i <= @n
  BEGIN
    SELECT @time = date_time, @value = value, @flags = flags, @keep = keep FROM @part WHERE rn = @i
    -- an interruption or alarm, and a change of those flags (the end of an alarm), stay
    IF @ref_time IS NULL OR @keep = 1 OR @flags <> 0 OR @flags <> @ref_flags
      OR (@gap > 0 AND DATEADD(second, @gap, @ref_time) <= @time)
      OR @value <> @ref_value
    BEGIN
      SET @ref_time = @time
      SET @ref_value = @value
      SET @ref_flags = @flags
    END
    ELSE
      INSERT INTO @drop (date_time) VALUES (@time)
    SET @i = @i + 1
  END
  BEGIN TRANSACTION
  DELETE t FROM dbo.tabMulDataBinary AS t
  INNER JOIN @drop AS d ON d.date_time = t.date_time
  WHERE t.id_virtual_channel = @id_virtual_channel
  SET @erased = @@ROWCOUNT
  COMMIT TRANSACTION
  SET @processed = @n
  SET @last = ISNULL((SELECT MAX(date_time) FROM @part), @from)
  SET @completed = CASE WHEN @n < @max_rec_cnt THEN 1 ELSE 0 END
  RETURN 0
END
go

-- As procCompressRqDataAnalogPart, for tabTarnDataAnalog.
CREATE PROCEDURE quor_writer.procCompressTarnDataAnalogPart
  @id_virtual_channel int,
  @max_rec_cnt int,
  @from datetime2(3),
  @max_to datetime2(3),
  @last datetime2(3) OUTPUT,
  @completed bit OUTPUT,
  @processed int OUTPUT,
  @erased int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @bias float, @gap int, @newest datetime2(3), @n int, @i int, @time datetime2(3), @value float,
    @flags int, @keep bit, @ref_time datetime2(3), @ref_value float, @ref_flags int
  DECLARE @part TABLE (
    rn int NOT NULL PRIMARY KEY, date_time datetime2(3) NOT NULL, value float NULL, flags int NOT NULL, keep bit NOT NULL
  )
  DECLARE @drop TABLE (date_time datetime2(3) NOT NULL PRIMARY KEY)
  IF @max_rec_cnt IS NULL OR @max_rec_cnt < 1
    SET @max_rec_cnt = 5000
  -- the channel's own settings, else the user's of its data type, else the data type's
  SELECT @bias = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.anlg_bias
                      WHEN o.exists_user_conf = 1 THEN ISNULL(o.anlg_bias, o.def_anlg_bias) ELSE kd.anlg_bias END,
    @gap = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.max_gap_in_sec
                WHEN o.exists_user_conf = 1 THEN ISNULL(o.max_gap_in_sec, o.def_max_gap_in_sec) ELSE kd.max_gap_in_sec END
  FROM dbo.tabVirtualChannels AS c
  INNER JOIN dbo.keyDataTypes AS kd ON kd.id_data_type = c.id_data_type
  LEFT JOIN dbo.tabChanCompressConfs AS cc ON cc.id_virtual_channel = c.id_virtual_channel
  LEFT JOIN dbo.tabOacConfs AS o ON o.id_data_type = c.id_data_type AND o.id_sens_attribute = 0
  WHERE c.id_virtual_channel = @id_virtual_channel
  IF @@ROWCOUNT = 0
  BEGIN
    RAISERROR ('The channel %d does not exist.', 16, 1, @id_virtual_channel)
    RETURN 1
  END
  SET @bias = CASE WHEN ISNULL(@bias, 0) < 0 THEN 0 ELSE ISNULL(@bias, 0) END
  SET @gap = ISNULL(@gap, 0)
  SELECT @newest = MAX(date_time) FROM dbo.tabTarnDataAnalog WHERE id_virtual_channel = @id_virtual_channel
  INSERT INTO @part (rn, date_time, value, flags, keep)
  SELECT TOP (@max_rec_cnt) ROW_NUMBER() OVER (ORDER BY t.date_time), t.date_time, value,
    CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int),
    CASE WHEN t.date_time >= @newest
           OR EXISTS (SELECT 1 FROM dbo.tabNotes AS n
                      WHERE n.id_virtual_channel = t.id_virtual_channel AND n.date_time = t.date_time)
         THEN 1 ELSE 0 END
  FROM dbo.tabTarnDataAnalog AS t
  WHERE t.id_virtual_channel = @id_virtual_channel
    AND (@from IS NULL OR t.date_time > @from)
    AND (@max_to IS NULL OR t.date_time <= @max_to)
  ORDER BY t.date_time
  SET @n = @@ROWCOUNT
  IF @from IS NOT NULL
    SELECT TOP 1 @ref_time = t.date_time, @ref_value = value,
      @ref_flags = CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int)
    FROM dbo.tabTarnDataAnalog AS t
    WHERE t.id_virtual_channel = @id_virtual_channel AND t.date_time <= @from
    ORDER BY t.date_time DESC
  SET @i = 1
  WHILE @i <= @n
  BEGIN
    SELECT @time = date_time, @value = value, @flags = flags, @keep = keep FROM @part WHERE rn = @i
    -- an interruption or alarm, and a change of those flags (the end of an alarm), stay
    IF @ref_time IS NULL OR @keep = 1 OR @flags <> 0 OR @flags <> @ref_flags
      OR (@gap > 0 AND DATEADD(second, @gap, @ref_time) <= @time)
      OR ABS(@value - @ref_value) > @bias
    BEGIN
      SET @ref_time = @time
      SET @ref_value = @value
      SET @ref_flags = @flags
    END
    ELSE
      INSERT INTO @drop (date_time) VALUES (@time)
    SET @i = @i + 1
  END
  BEGIN TRANSACTION
  DELETE t FROM dbo.tabTarnDataAnalog AS t
  INNER JOIN @drop AS d ON d.date_time = t.date_time
  WHERE t.id_virtual_channel = @id_virtual_channel
  SET @erased = @@ROWCOUNT
  COMMIT TRANSACTION
  SET @processed = @n
  SET @last = ISNULL((SELECT MAX(date_time) FROM @part), @from)
  SET @completed = CASE WHEN @n < @max_rec_cnt THEN 1 ELSE 0 END
  RETURN 0
END
go

-- As procCompressRqDataAnalogPart, for tabTarnDataBinary.
CREATE PROCEDURE quor_writer.procCompressTarnDataBinaryPart
  @id_virtual_channel int,
  @max_rec_cnt int,
  @from datetime2(3),
  @max_to datetime2(3),
  @last datetime2(3) OUTPUT,
  @completed bit OUTPUT,
  @processed int OUTPUT,
  @erased int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @bias float, @gap int, @newest datetime2(3), @n int, @i int, @time datetime2(3), @value float,
    @flags int, @keep bit, @ref_time datetime2(3), @ref_value float, @ref_flags int
  DECLARE @part TABLE (
    rn int NOT NULL PRIMARY KEY, date_time datetime2(3) NOT NULL, value float NULL, flags int NOT NULL, keep bit NOT NULL
  )
  DECLARE @drop TABLE (date_time datetime2(3) NOT NULL PRIMARY KEY)
  IF @max_rec_cnt IS NULL OR @max_rec_cnt < 1
    SET @max_rec_cnt = 5000
  -- the channel's own settings, else the user's of its data type, else the data type's
  SELECT @bias = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.anlg_bias
                      WHEN o.exists_user_conf = 1 THEN ISNULL(o.anlg_bias, o.def_anlg_bias) ELSE kd.anlg_bias END,
    @gap = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.max_gap_in_sec
                WHEN o.exists_user_conf = 1 THEN ISNULL(o.max_gap_in_sec, o.def_max_gap_in_sec) ELSE kd.max_gap_in_sec END
  FROM dbo.tabVirtualChannels AS c
  INNER JOIN dbo.keyDataTypes AS kd ON kd.id_data_type = c.id_data_type
  LEFT JOIN dbo.tabChanCompressConfs AS cc ON cc.id_virtual_channel = c.id_virtual_channel
  LEFT JOIN dbo.tabOacConfs AS o ON o.id_data_type = c.id_data_type AND o.id_sens_attribute = 0
  WHERE c.id_virtual_channel = @id_virtual_channel
  IF @@ROWCOUNT = 0
  BEGIN
    RAISERROR ('The channel %d does not exist.', 16, 1, @id_virtual_channel)
    RETURN 1
  END
  SET @bias = CASE WHEN ISNULL(@bias, 0) < 0 THEN 0 ELSE ISNULL(@bias, 0) END
  SET @gap = ISNULL(@gap, 0)
  SELECT @newest = MAX(date_time) FROM dbo.tabTarnDataBinary WHERE id_virtual_channel = @id_virtual_channel
  INSERT INTO @part (rn, date_time, value, flags, keep)
  SELECT TOP (@max_rec_cnt) ROW_NUMBER() OVER (ORDER BY t.date_time), t.date_time, t.state,
    CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int),
    CASE WHEN t.date_time >= @newest
           OR EXISTS (SELECT 1 FROM dbo.tabNotes AS n
                      WHERE n.id_virtual_channel = t.id_virtual_channel AND n.date_time = t.date_time)
         THEN 1 ELSE 0 END
  FROM dbo.tabTarnDataBinary AS t
  WHERE t.id_virtual_channel = @id_virtual_channel
    AND (@from IS NULL OR t.date_time > @from)
    AND (@max_to IS NULL OR t.date_time <= @max_to)
  ORDER BY t.date_time
  SET @n = @@ROWCOUNT
  IF @from IS NOT NULL
    SELECT TOP 1 @ref_time = t.date_time, @ref_value = t.state,
      @ref_flags = CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int)
    FROM dbo.tabTarnDataBinary AS t
    WHERE t.id_virtual_channel = @id_virtual_channel AND t.date_time <= @from
    ORDER BY t.date_time DESC
  SET @i = 1
  WHILE @i <= @n
  BEGIN
    SELECT @time = date_time, @value = value, @flags = flags, @keep = keep FROM @part WHERE rn = @i
    -- an interruption or alarm, and a change of those flags (the end of an alarm), stay
    IF @ref_time IS NULL OR @keep = 1 OR @flags <> 0 OR @flags <> @ref_flags
      OR (@gap > 0 AND DATEADD(second, @gap, @ref_time) <= @time)
      OR @value <> @ref_value
    BEGIN
      SET @ref_time = @time
      SET @ref_value = @value
      SET @ref_flags = @flags
    END
    ELSE
      INSERT INTO @drop (date_time) VALUES (@time)
    SET @i = @i + 1
  END
  BEGIN TRANSACTION
  DELETE t FROM dbo.tabTarnDataBinary AS t
  INNER JOIN @drop AS d ON d.date_time = t.date_time
  WHERE t.id_virtual_channel = @id_virtual_channel
  SET @erased = @@ROWCOUNT
  COMMIT TRANSACTION
  SET @processed = @n
  SET @last = ISNULL((SELECT MAX(date_time) FROM @part), @from)
  SET @completed = CASE WHEN @n < @max_rec_cnt THEN 1 ELSE 0 END
  RETURN 0
END
go

-- As procCompressRqDataAnalogPart, for tabWifiSensDataAnalog.
CREATE PROCEDURE quor_writer.procCompressWifiSensDataAnalogPart
  @id_virtual_channel int,
  @max_rec_cnt int,
  @from datetime2(3),
  @max_to datetime2(3),
  @last datetime2(3) OUTPUT,
  @completed bit OUTPUT,
  @processed int OUTPUT,
  @erased int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @bias float, @gap int, @newest datetime2(3), @n int, @i int, @time datetime2(3), @value float,
    @flags int, @keep bit, @ref_time datetime2(3), @ref_value float, @ref_flags int
  DECLARE @part TABLE (
    rn int NOT NULL PRIMARY KEY, date_time datetime2(3) NOT NULL, value float NULL, flags int NOT NULL, keep bit NOT NULL
  )
  DECLARE @drop TABLE (date_time datetime2(3) NOT NULL PRIMARY KEY)
  IF @max_rec_cnt IS NULL OR @max_rec_cnt < 1
    SET @max_rec_cnt = 5000
  -- the channel's own settings, else the user's of its data type, else the data type's
  SELECT @bias = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.anlg_bias
                      WHEN o.exists_user_conf = 1 THEN ISNULL(o.anlg_bias, o.def_anlg_bias) ELSE kd.anlg_bias END,
    @gap = CASE WHEN cc.id_virtual_channel IS NOT NULL THEN cc.max_gap_in_sec
                WHEN o.exists_user_conf = 1 THEN ISNULL(o.max_gap_in_sec, o.def_max_gap_in_sec) ELSE kd.max_gap_in_sec END
  FROM dbo.tabVirtualChannels AS c
  INNER JOIN dbo.keyDataTypes AS kd ON kd.id_data_type = c.id_data_type
  LEFT JOIN dbo.tabChanCompressConfs AS cc ON cc.id_virtual_channel = c.id_virtual_channel
  LEFT JOIN dbo.tabOacConfs AS o ON o.id_data_type = c.id_data_type AND o.id_sens_attribute = 0
  WHERE c.id_virtual_channel = @id_virtual_channel
  IF @@ROWCOUNT = 0
  BEGIN
    RAISERROR ('The channel %d does not exist.', 16, 1, @id_virtual_channel)
    RETURN 1
  END
  SET @bias = CASE WHEN ISNULL(@bias, 0) < 0 THEN 0 ELSE ISNULL(@bias, 0) END
  SET @gap = ISNULL(@gap, 0)
  SELECT @newest = MAX(date_time) FROM dbo.tabWifiSensDataAnalog WHERE id_virtual_channel = @id_virtual_channel
  INSERT INTO @part (rn, date_time, value, flags, keep)
  SELECT TOP (@max_rec_cnt) ROW_NUMBER() OVER (ORDER BY t.date_time), t.date_time, value,
    CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int),
    CASE WHEN t.date_time >= @newest
           OR EXISTS (SELECT 1 FROM dbo.tabNotes AS n
                      WHERE n.id_virtual_channel = t.id_virtual_channel AND n.date_time = t.date_time)
         THEN 1 ELSE 0 END
  FROM dbo.tabWifiSensDataAnalog AS t
  WHERE t.id_virtual_channel = @id_virtual_channel
    AND (@from IS NULL OR t.date_time > @from)
    AND (@max_to IS NULL OR t.date_time <= @max_to)
  ORDER BY t.date_time
  SET @n = @@ROWCOUNT
  IF @from IS NOT NULL
    SELECT TOP 1 @ref_time = t.date_time, @ref_value = value,
      @ref_flags = CAST(t.interrupt AS int) + 2 * CAST(t.alarm_1 AS int) + 4 * CAST(t.alarm_2 AS int)
    FROM dbo.tabWifiSensDataAnalog AS t
    WHERE t.id_virtual_channel = @id_virtual_channel AND t.date_time <= @from
    ORDER BY t.date_time DESC
  SET @i = 1
  WHILE @i <= @n
  BEGIN
    SELECT @time = date_time, @value = value, @flags = flags, @keep = keep FROM @part WHERE rn = @i
    -- an interruption or alarm, and a change of those flags (the end of an alarm), stay
    IF @ref_time IS NULL OR @keep = 1 OR @flags <> 0 OR @flags <> @ref_flags
      OR (@gap > 0 AND DATEADD(second, @gap, @ref_time) <= @time)
      OR ABS(@value - @ref_value) > @bias
    BEGIN
      SET @ref_time = @time
      SET @ref_value = @value
      SET @ref_flags = @flags
    END
    ELSE
      INSERT INTO @drop (date_time) VALUES (@time)
    SET @i = @i + 1
  END
  BEGIN TRANSACTION
  DELETE t FROM dbo.tabWifiSensDataAnalog AS t
  INNER JOIN @drop AS d ON d.date_time = t.date_time
  WHERE t.id_virtual_channel = @id_virtual_channel
  SET @erased = @@ROWCOUNT
  COMMIT TRANSACTION
  SET @processed = @n
  SET @last = ISNULL((SELECT MAX(date_time) FROM @part), @from)
  SET @completed = CASE WHEN @n < @max_rec_cnt THEN 1 ELSE 0 END
  RETURN 0
END
go

-- The little-endian 32-bit integer at a (1-based) place of a batch blob.
CREATE FUNCTION dbo.fnQuorBlobInt32 (@blob varbinary(max), @pos int)
RETURNS int
AS
BEGIN
  RETURN CAST(SUBSTRING(@blob, @pos + 3, 1) + SUBSTRING(@blob, @pos + 2, 1) + SUBSTRING(@blob, @pos + 1, 1)
    + SUBSTRING(@blob, @pos, 1) AS int)
END
go

-- The little-endian IEEE 754 double at a place of a batch blob; null for an infinity or a NaN,
-- which no float column holds.
CREATE FUNCTION dbo.fnQuorBlobFloat64 (@blob varbinary(max), @pos int)
RETURNS float
AS
BEGIN
  DECLARE @bits bigint, @exponent int, @mantissa bigint, @value float
  SET @bits = CAST(SUBSTRING(@blob, @pos + 7, 1) + SUBSTRING(@blob, @pos + 6, 1) + SUBSTRING(@blob, @pos + 5, 1)
    + SUBSTRING(@blob, @pos + 4, 1) + SUBSTRING(@blob, @pos + 3, 1) + SUBSTRING(@blob, @pos + 2, 1)
    + SUBSTRING(@blob, @pos + 1, 1) + SUBSTRING(@blob, @pos, 1) AS bigint)
  -- exponent bits 52 to 62, mantissa bits 0 to 51
  SET @exponent = CAST((@bits & CAST(9218868437227405312 AS bigint)) / CAST(4503599627370496 AS bigint) AS int)
  SET @mantissa = @bits & CAST(4503599627370495 AS bigint)
  IF @exponent = 2047
    RETURN NULL
  IF @exponent = 0
    SET @value = CAST(@mantissa AS float) * POWER(CAST(2 AS float), -1022) * POWER(CAST(2 AS float), -52)
  ELSE
    SET @value = (1 + CAST(@mantissa AS float) / CAST(4503599627370496 AS float))
      * POWER(CAST(2 AS float), @exponent - 1023)
  IF @bits < 0
    SET @value = -@value
  RETURN @value
END
go

-- A TDateTime of a batch blob (days since 1899-12-30, the day's part as the fraction) to the
-- millisecond; null for an infinity or a NaN.
CREATE FUNCTION dbo.fnQuorBlobTime (@blob varbinary(max), @pos int)
RETURNS datetime2(3)
AS
BEGIN
  DECLARE @days float, @whole float
  SET @days = dbo.fnQuorBlobFloat64(@blob, @pos)
  IF @days IS NULL
    RETURN NULL
  SET @whole = FLOOR(@days)
  RETURN DATEADD(millisecond, CAST(ROUND((@days - @whole) * 86400000, 0) AS int),
    DATEADD(day, CAST(@whole AS int), CAST('1899-12-30' AS datetime2(3))))
END
go

-- A boolean byte at a place of a batch blob: 0 reads as false, any other value as true.
CREATE FUNCTION dbo.fnQuorBlobBool (@blob varbinary(max), @pos int)
RETURNS bit
AS
BEGIN
  RETURN CASE WHEN SUBSTRING(@blob, @pos, 1) = CAST(0 AS binary(1)) THEN 0 ELSE 1 END
END
go

-- A batch of readings of one source: @rows_cnt fixed little-endian records in @enc_data (the
-- program's batch blob layout; here 21 bytes: channel int32, time float64 TDateTime days (UTC),
-- value float64, interrupt uint8). A blob of another length, a reading without a valid time or
-- value, or one of a channel of another kind refuses the batch and writes nothing. The batch is
-- stored in one transaction; a reading whose channel and time are stored already, or come
-- earlier in the blob, is skipped. Its one row: rows inserted, rows skipped.
CREATE PROCEDURE quor_writer.procInsertLoggerDataAnalogBatch
  @id_source int,
  @rows_cnt int,
  @enc_data varbinary(max)
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @size int, @len int, @i int, @pos int, @inserted int
  DECLARE @rows TABLE (
    rn int NOT NULL PRIMARY KEY,
    id_virtual_channel int NOT NULL,
    date_time datetime2(3) NULL,
    value float NULL,
    interrupt bit NOT NULL
  )
  SET @size = 21
  SET @len = CAST(ISNULL(DATALENGTH(@enc_data), 0) AS int)
  IF @rows_cnt IS NULL OR @rows_cnt < 0 OR CAST(@len AS bigint) <> CAST(@rows_cnt AS bigint) * @size
  BEGIN
    RAISERROR ('The batch holds %d bytes, not %d records of %d bytes.', 16, 1, @len, @rows_cnt, @size)
    RETURN 1
  END
  SET @i = 0
  WHILE @i < @rows_cnt
  BEGIN
    SET @pos = @i * @size + 1
    INSERT INTO @rows (rn, id_virtual_channel, date_time, value, interrupt)
    VALUES (
      @i, dbo.fnQuorBlobInt32(@enc_data, @pos + 0),
      dbo.fnQuorBlobTime(@enc_data, @pos + 4),
      dbo.fnQuorBlobFloat64(@enc_data, @pos + 12),
      dbo.fnQuorBlobBool(@enc_data, @pos + 20)
    )
    SET @i = @i + 1
  END
  IF EXISTS (SELECT 1 FROM @rows WHERE date_time IS NULL OR value IS NULL)
  BEGIN
    RAISERROR ('A reading of the batch holds no valid time or value.', 16, 1)
    RETURN 1
  END
  IF EXISTS (
    SELECT 1 FROM @rows AS r
    WHERE NOT EXISTS (
      SELECT 1 FROM dbo.tabVirtualChannels AS c
      WHERE c.id_virtual_channel = r.id_virtual_channel AND c.id_data_type = 7
    )
  )
  BEGIN
    RAISERROR ('A reading of the batch is for no channel of its kind.', 16, 1)
    RETURN 1
  END
  BEGIN TRANSACTION
  INSERT INTO dbo.tabLoggerDataAnalog (id_virtual_channel, date_time, interrupt, value)
  SELECT r.id_virtual_channel, r.date_time, r.interrupt, r.value
  FROM @rows AS r
  WHERE NOT EXISTS (
      SELECT 1 FROM @rows AS e
      WHERE e.id_virtual_channel = r.id_virtual_channel AND e.date_time = r.date_time AND e.rn < r.rn
    )
    AND NOT EXISTS (
      SELECT 1 FROM dbo.tabLoggerDataAnalog AS t WITH (UPDLOCK, HOLDLOCK)
      WHERE t.id_virtual_channel = r.id_virtual_channel AND t.date_time = r.date_time
    )
  SET @inserted = @@ROWCOUNT
  COMMIT TRANSACTION
  SELECT @inserted AS rows_inserted, @rows_cnt - @inserted AS rows_skipped
  RETURN 0
END
go

-- As procInsertLoggerDataAnalogBatch; 14-byte records: channel int32, time float64, state uint8,
-- interrupt uint8.
CREATE PROCEDURE quor_writer.procInsertLoggerDataBinaryBatch
  @id_source int,
  @rows_cnt int,
  @enc_data varbinary(max)
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @size int, @len int, @i int, @pos int, @inserted int
  DECLARE @rows TABLE (
    rn int NOT NULL PRIMARY KEY,
    id_virtual_channel int NOT NULL,
    date_time datetime2(3) NULL,
    state bit NOT NULL,
    interrupt bit NOT NULL
  )
  SET @size = 14
  SET @len = CAST(ISNULL(DATALENGTH(@enc_data), 0) AS int)
  IF @rows_cnt IS NULL OR @rows_cnt < 0 OR CAST(@len AS bigint) <> CAST(@rows_cnt AS bigint) * @size
  BEGIN
    RAISERROR ('The batch holds %d bytes, not %d records of %d bytes.', 16, 1, @len, @rows_cnt, @size)
    RETURN 1
  END
  SET @i = 0
  WHILE @i < @rows_cnt
  BEGIN
    SET @pos = @i * @size + 1
    INSERT INTO @rows (rn, id_virtual_channel, date_time, state, interrupt)
    VALUES (
      @i, dbo.fnQuorBlobInt32(@enc_data, @pos + 0),
      dbo.fnQuorBlobTime(@enc_data, @pos + 4),
      dbo.fnQuorBlobBool(@enc_data, @pos + 12),
      dbo.fnQuorBlobBool(@enc_data, @pos + 13)
    )
    SET @i = @i + 1
  END
  IF EXISTS (SELECT 1 FROM @rows WHERE date_time IS NULL)
  BEGIN
    RAISERROR ('A reading of the batch holds no valid time or value.', 16, 1)
    RETURN 1
  END
  IF EXISTS (
    SELECT 1 FROM @rows AS r
    WHERE NOT EXISTS (
      SELECT 1 FROM dbo.tabVirtualChannels AS c
      WHERE c.id_virtual_channel = r.id_virtual_channel AND c.id_data_type = 8
    )
  )
  BEGIN
    RAISERROR ('A reading of the batch is for no channel of its kind.', 16, 1)
    RETURN 1
  END
  BEGIN TRANSACTION
  INSERT INTO dbo.tabLoggerDataBinary (id_virtual_channel, date_time, interrupt, state)
  SELECT r.id_virtual_channel, r.date_time, r.interrupt, r.state
  FROM @rows AS r
  WHERE NOT EXISTS (
      SELECT 1 FROM @rows AS e
      WHERE e.id_virtual_channel = r.id_virtual_channel AND e.date_time = r.date_time AND e.rn < r.rn
    )
    AND NOT EXISTS (
      SELECT 1 FROM dbo.tabLoggerDataBinary AS t WITH (UPDLOCK, HOLDLOCK)
      WHERE t.id_virtual_channel = r.id_virtual_channel AND t.date_time = r.date_time
    )
  SET @inserted = @@ROWCOUNT
  COMMIT TRANSACTION
  SELECT @inserted AS rows_inserted, @rows_cnt - @inserted AS rows_skipped
  RETURN 0
END
go

-- As procInsertLoggerDataAnalogBatch; 28-byte records: channel int32, record type uint8, time
-- float64, process int32 (0 none), value float64, interrupt, alarm 1 and alarm 2 uint8.
CREATE PROCEDURE quor_writer.procInsertRQDataAnalogBatch
  @id_source int,
  @rows_cnt int,
  @enc_data varbinary(max)
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @size int, @len int, @i int, @pos int, @inserted int
  DECLARE @rows TABLE (
    rn int NOT NULL PRIMARY KEY,
    id_virtual_channel int NOT NULL,
    id_rq_analog_record_type tinyint NOT NULL,
    date_time datetime2(3) NULL,
    id_rq_process int NULL,
    value float NULL,
    interrupt bit NOT NULL,
    alarm_1 bit NOT NULL,
    alarm_2 bit NOT NULL
  )
  SET @size = 28
  SET @len = CAST(ISNULL(DATALENGTH(@enc_data), 0) AS int)
  IF @rows_cnt IS NULL OR @rows_cnt < 0 OR CAST(@len AS bigint) <> CAST(@rows_cnt AS bigint) * @size
  BEGIN
    RAISERROR ('The batch holds %d bytes, not %d records of %d bytes.', 16, 1, @len, @rows_cnt, @size)
    RETURN 1
  END
  SET @i = 0
  WHILE @i < @rows_cnt
  BEGIN
    SET @pos = @i * @size + 1
    INSERT INTO @rows (rn, id_virtual_channel, id_rq_analog_record_type, date_time, id_rq_process, value, interrupt, alarm_1, alarm_2)
    VALUES (
      @i, dbo.fnQuorBlobInt32(@enc_data, @pos + 0),
      CAST(SUBSTRING(@enc_data, @pos + 4, 1) AS int),
      dbo.fnQuorBlobTime(@enc_data, @pos + 5),
      NULLIF(dbo.fnQuorBlobInt32(@enc_data, @pos + 13), 0),
      dbo.fnQuorBlobFloat64(@enc_data, @pos + 17),
      dbo.fnQuorBlobBool(@enc_data, @pos + 25),
      dbo.fnQuorBlobBool(@enc_data, @pos + 26),
      dbo.fnQuorBlobBool(@enc_data, @pos + 27)
    )
    SET @i = @i + 1
  END
  IF EXISTS (SELECT 1 FROM @rows WHERE date_time IS NULL OR value IS NULL)
  BEGIN
    RAISERROR ('A reading of the batch holds no valid time or value.', 16, 1)
    RETURN 1
  END
  IF EXISTS (
    SELECT 1 FROM @rows AS r
    WHERE NOT EXISTS (
      SELECT 1 FROM dbo.tabVirtualChannels AS c
      WHERE c.id_virtual_channel = r.id_virtual_channel AND c.id_data_type = 1
    )
  )
  BEGIN
    RAISERROR ('A reading of the batch is for no channel of its kind.', 16, 1)
    RETURN 1
  END
  BEGIN TRANSACTION
  INSERT INTO dbo.tabRqDataAnalog (id_virtual_channel, date_time, interrupt, alarm_1, alarm_2, value, id_rq_analog_record_type, id_rq_process)
  SELECT r.id_virtual_channel, r.date_time, r.interrupt, r.alarm_1, r.alarm_2, r.value, r.id_rq_analog_record_type,
    r.id_rq_process
  FROM @rows AS r
  WHERE NOT EXISTS (
      SELECT 1 FROM @rows AS e
      WHERE e.id_virtual_channel = r.id_virtual_channel AND e.date_time = r.date_time AND e.rn < r.rn
    )
    AND NOT EXISTS (
      SELECT 1 FROM dbo.tabRqDataAnalog AS t WITH (UPDLOCK, HOLDLOCK)
      WHERE t.id_virtual_channel = r.id_virtual_channel AND t.date_time = r.date_time
    )
  SET @inserted = @@ROWCOUNT
  COMMIT TRANSACTION
  SELECT @inserted AS rows_inserted, @rows_cnt - @inserted AS rows_skipped
  RETURN 0
END
go

-- As procInsertLoggerDataAnalogBatch; 16-byte records: channel int32, time float64, state,
-- interrupt, alarm 1 and alarm 2 uint8.
CREATE PROCEDURE quor_writer.procInsertRQDataBinaryBatch
  @id_source int,
  @rows_cnt int,
  @enc_data varbinary(max)
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @size int, @len int, @i int, @pos int, @inserted int
  DECLARE @rows TABLE (
    rn int NOT NULL PRIMARY KEY,
    id_virtual_channel int NOT NULL,
    date_time datetime2(3) NULL,
    state bit NOT NULL,
    interrupt bit NOT NULL,
    alarm_1 bit NOT NULL,
    alarm_2 bit NOT NULL
  )
  SET @size = 16
  SET @len = CAST(ISNULL(DATALENGTH(@enc_data), 0) AS int)
  IF @rows_cnt IS NULL OR @rows_cnt < 0 OR CAST(@len AS bigint) <> CAST(@rows_cnt AS bigint) * @size
  BEGIN
    RAISERROR ('The batch holds %d bytes, not %d records of %d bytes.', 16, 1, @len, @rows_cnt, @size)
    RETURN 1
  END
  SET @i = 0
  WHILE @i < @rows_cnt
  BEGIN
    SET @pos = @i * @size + 1
    INSERT INTO @rows (rn, id_virtual_channel, date_time, state, interrupt, alarm_1, alarm_2)
    VALUES (
      @i, dbo.fnQuorBlobInt32(@enc_data, @pos + 0),
      dbo.fnQuorBlobTime(@enc_data, @pos + 4),
      dbo.fnQuorBlobBool(@enc_data, @pos + 12),
      dbo.fnQuorBlobBool(@enc_data, @pos + 13),
      dbo.fnQuorBlobBool(@enc_data, @pos + 14),
      dbo.fnQuorBlobBool(@enc_data, @pos + 15)
    )
    SET @i = @i + 1
  END
  IF EXISTS (SELECT 1 FROM @rows WHERE date_time IS NULL)
  BEGIN
    RAISERROR ('A reading of the batch holds no valid time or value.', 16, 1)
    RETURN 1
  END
  IF EXISTS (
    SELECT 1 FROM @rows AS r
    WHERE NOT EXISTS (
      SELECT 1 FROM dbo.tabVirtualChannels AS c
      WHERE c.id_virtual_channel = r.id_virtual_channel AND c.id_data_type = 2
    )
  )
  BEGIN
    RAISERROR ('A reading of the batch is for no channel of its kind.', 16, 1)
    RETURN 1
  END
  BEGIN TRANSACTION
  INSERT INTO dbo.tabRqDataBinary (id_virtual_channel, date_time, interrupt, alarm_1, alarm_2, state)
  SELECT r.id_virtual_channel, r.date_time, r.interrupt, r.alarm_1, r.alarm_2, r.state
  FROM @rows AS r
  WHERE NOT EXISTS (
      SELECT 1 FROM @rows AS e
      WHERE e.id_virtual_channel = r.id_virtual_channel AND e.date_time = r.date_time AND e.rn < r.rn
    )
    AND NOT EXISTS (
      SELECT 1 FROM dbo.tabRqDataBinary AS t WITH (UPDLOCK, HOLDLOCK)
      WHERE t.id_virtual_channel = r.id_virtual_channel AND t.date_time = r.date_time
    )
  SET @inserted = @@ROWCOUNT
  COMMIT TRANSACTION
  SELECT @inserted AS rows_inserted, @rows_cnt - @inserted AS rows_skipped
  RETURN 0
END
go

-- As procInsertLoggerDataAnalogBatch, stored as procInsertRQAlarm stores one record; 26-byte
-- records: channel int32, time float64, user PIN int32 (0 none), state, record end, power
-- down, keyboard and PC uint8, alarm words 1 and 2 uint16, interrupt uint8.
CREATE PROCEDURE quor_writer.procInsertRQAlarmBatch
  @id_source int,
  @rows_cnt int,
  @enc_data varbinary(max)
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  DECLARE @size int, @len int, @i int, @pos int, @inserted int
  DECLARE @rows TABLE (
    rn int NOT NULL PRIMARY KEY,
    id_virtual_channel int NOT NULL,
    date_time datetime2(3) NULL,
    id_rq_user_pin int NULL,
    state bit NOT NULL,
    counted_states int NOT NULL,
    states varbinary(16) NOT NULL,
    interrupt bit NOT NULL,
    alarm_1 bit NOT NULL,
    alarm_2 bit NOT NULL
  )
  SET @size = 26
  SET @len = CAST(ISNULL(DATALENGTH(@enc_data), 0) AS int)
  IF @rows_cnt IS NULL OR @rows_cnt < 0 OR CAST(@len AS bigint) <> CAST(@rows_cnt AS bigint) * @size
  BEGIN
    RAISERROR ('The batch holds %d bytes, not %d records of %d bytes.', 16, 1, @len, @rows_cnt, @size)
    RETURN 1
  END
  SET @i = 0
  WHILE @i < @rows_cnt
  BEGIN
    SET @pos = @i * @size + 1
    INSERT INTO @rows (rn, id_virtual_channel, date_time, id_rq_user_pin, state, counted_states, states, interrupt, alarm_1, alarm_2)
    VALUES (
      @i, dbo.fnQuorBlobInt32(@enc_data, @pos + 0),
      dbo.fnQuorBlobTime(@enc_data, @pos + 4),
      NULLIF(dbo.fnQuorBlobInt32(@enc_data, @pos + 12), 0),
      dbo.fnQuorBlobBool(@enc_data, @pos + 16),
      dbo.fnQuorBlobBool(@enc_data, @pos + 17) + 2 * dbo.fnQuorBlobBool(@enc_data, @pos + 18) + 4 * dbo.fnQuorBlobBool(@enc_data, @pos + 19)
        + 8 * dbo.fnQuorBlobBool(@enc_data, @pos + 20),
      CAST(SUBSTRING(@enc_data, @pos + 22, 1) + SUBSTRING(@enc_data, @pos + 21, 1) + SUBSTRING(@enc_data, @pos + 24, 1) + SUBSTRING(@enc_data, @pos + 23, 1) AS varbinary(16)),
      dbo.fnQuorBlobBool(@enc_data, @pos + 25),
      CASE WHEN SUBSTRING(@enc_data, @pos + 22, 1) + SUBSTRING(@enc_data, @pos + 21, 1) = CAST(0 AS binary(2)) THEN 0 ELSE 1 END,
      CASE WHEN SUBSTRING(@enc_data, @pos + 24, 1) + SUBSTRING(@enc_data, @pos + 23, 1) = CAST(0 AS binary(2)) THEN 0 ELSE 1 END
    )
    SET @i = @i + 1
  END
  IF EXISTS (SELECT 1 FROM @rows WHERE date_time IS NULL)
  BEGIN
    RAISERROR ('A reading of the batch holds no valid time or value.', 16, 1)
    RETURN 1
  END
  IF EXISTS (
    SELECT 1 FROM @rows AS r
    WHERE NOT EXISTS (
      SELECT 1 FROM dbo.tabVirtualChannels AS c
      WHERE c.id_virtual_channel = r.id_virtual_channel AND c.id_data_type = 3
    )
  )
  BEGIN
    RAISERROR ('A reading of the batch is for no channel of its kind.', 16, 1)
    RETURN 1
  END
  BEGIN TRANSACTION
  INSERT INTO dbo.tabRqAlarms (id_virtual_channel, date_time, interrupt, alarm_1, alarm_2, state, states, counted_states, id_rq_user_pin)
  SELECT r.id_virtual_channel, r.date_time, r.interrupt, r.alarm_1, r.alarm_2, r.state, r.states, r.counted_states,
    r.id_rq_user_pin
  FROM @rows AS r
  WHERE NOT EXISTS (
      SELECT 1 FROM @rows AS e
      WHERE e.id_virtual_channel = r.id_virtual_channel AND e.date_time = r.date_time AND e.rn < r.rn
    )
    AND NOT EXISTS (
      SELECT 1 FROM dbo.tabRqAlarms AS t WITH (UPDLOCK, HOLDLOCK)
      WHERE t.id_virtual_channel = r.id_virtual_channel AND t.date_time = r.date_time
    )
  SET @inserted = @@ROWCOUNT
  COMMIT TRANSACTION
  SELECT @inserted AS rows_inserted, @rows_cnt - @inserted AS rows_skipped
  RETURN 0
END
go

-- A device's properties; every output is null for an unknown device.
CREATE PROCEDURE dbo.procGetDeviceProperties
  @serial_number int,
  @enabled_for_viewer bit OUTPUT,
  @friendly_name nvarchar(100) OUTPUT,
  @description nvarchar(255) OUTPUT,
  @fresh_use_koef bit OUTPUT,
  @fresh_koef float OUTPUT,
  @fresh_delay_in_sec int OUTPUT,
  @sample_rate_in_sec int OUTPUT,
  @last_sample_from_ip nvarchar(64) OUTPUT,
  @is_buffered_mode bit OUTPUT,
  @buffered_mode_max_msg_cnt int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET @enabled_for_viewer = NULL
  SELECT @enabled_for_viewer = enabled_for_viewer, @friendly_name = user_dev_name, @description = user_dev_desc,
    @fresh_use_koef = fresh_use_koef, @fresh_koef = fresh_koef, @fresh_delay_in_sec = fresh_delay_in_sec,
    @sample_rate_in_sec = sample_rate_in_sec, @last_sample_from_ip = last_sample_from_ip,
    @is_buffered_mode = is_buffered_mode, @buffered_mode_max_msg_cnt = buffered_mode_max_msg_cnt
  FROM dbo.tabDevices
  WHERE serial_number = @serial_number
  RETURN 0
END
go

CREATE PROCEDURE quor_writer.procSetDeviceProperties
  @serial_number int,
  @enabled_for_viewer bit,
  @friendly_name nvarchar(100),
  @description nvarchar(255),
  @fresh_use_koef bit,
  @fresh_koef float,
  @fresh_delay_in_sec int
AS
BEGIN
  SET NOCOUNT ON
  UPDATE dbo.tabDevices
  SET enabled_for_viewer = ISNULL(@enabled_for_viewer, enabled_for_viewer), user_dev_name = ISNULL(@friendly_name, ''),
    user_dev_desc = ISNULL(@description, ''), fresh_use_koef = @fresh_use_koef, fresh_koef = @fresh_koef,
    fresh_delay_in_sec = @fresh_delay_in_sec
  WHERE serial_number = @serial_number
  IF @@ROWCOUNT = 0
  BEGIN
    RAISERROR ('The device %d does not exist.', 16, 1, @serial_number)
    RETURN 1
  END
  RETURN 0
END
go

-- A channel's properties with the compression in force: the channel's own where it has one, else
-- its data type's; the data type's values are the defaults.
CREATE PROCEDURE dbo.procGetChannelProperties
  @id_virtual_channel int,
  @enabled_for_viewer bit OUTPUT,
  @friendly_name nvarchar(100) OUTPUT,
  @sms_dev_chan_name nvarchar(100) OUTPUT,
  @description nvarchar(255) OUTPUT,
  @exists_online_acq_compress_conf bit OUTPUT,
  @compress_enabled bit OUTPUT,
  @anlg_bias float OUTPUT,
  @max_gap_in_sec int OUTPUT,
  @def_compress_enabled bit OUTPUT,
  @def_anlg_bias float OUTPUT,
  @def_max_gap_in_sec int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET @enabled_for_viewer = NULL
  SELECT @enabled_for_viewer = c.enabled_for_viewer, @friendly_name = c.user_chan_name,
    @sms_dev_chan_name = c.sms_dev_chan_name, @description = c.user_chan_desc,
    @exists_online_acq_compress_conf = CASE WHEN cc.id_virtual_channel IS NULL THEN 0 ELSE 1 END,
    @def_compress_enabled = kd.compress_applicable, @def_anlg_bias = kd.anlg_bias,
    @def_max_gap_in_sec = kd.max_gap_in_sec,
    @compress_enabled = CASE WHEN cc.id_virtual_channel IS NULL THEN kd.compress_applicable ELSE cc.compress_enabled END,
    @anlg_bias = CASE WHEN cc.id_virtual_channel IS NULL THEN kd.anlg_bias ELSE cc.anlg_bias END,
    @max_gap_in_sec = CASE WHEN cc.id_virtual_channel IS NULL THEN kd.max_gap_in_sec ELSE cc.max_gap_in_sec END
  FROM dbo.tabVirtualChannels AS c
  INNER JOIN dbo.keyDataTypes AS kd ON kd.id_data_type = c.id_data_type
  LEFT JOIN dbo.tabChanCompressConfs AS cc ON cc.id_virtual_channel = c.id_virtual_channel
  WHERE c.id_virtual_channel = @id_virtual_channel
  IF @enabled_for_viewer IS NULL
  BEGIN
    RAISERROR ('The channel %d does not exist.', 16, 1, @id_virtual_channel)
    RETURN 1
  END
  RETURN 0
END
go

-- A channel's properties; without @exists_online_acq_compress_conf the channel's own compression
-- is dropped and its data type's holds.
CREATE PROCEDURE quor_writer.procSetChannelProperties
  @id_virtual_channel int,
  @enabled_for_viewer bit,
  @friendly_name nvarchar(100),
  @sms_dev_chan_name nvarchar(100),
  @description nvarchar(255),
  @exists_online_acq_compress_conf bit,
  @compress_enabled bit,
  @anlg_bias float,
  @max_gap_in_sec int
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  BEGIN TRANSACTION
  UPDATE dbo.tabVirtualChannels
  SET enabled_for_viewer = ISNULL(@enabled_for_viewer, enabled_for_viewer), user_chan_name = ISNULL(@friendly_name, ''),
    sms_dev_chan_name = ISNULL(@sms_dev_chan_name, ''), user_chan_desc = ISNULL(@description, '')
  WHERE id_virtual_channel = @id_virtual_channel
  IF @@ROWCOUNT = 0
  BEGIN
    ROLLBACK TRANSACTION
    RAISERROR ('The channel %d does not exist.', 16, 1, @id_virtual_channel)
    RETURN 1
  END
  DELETE FROM dbo.tabChanCompressConfs WHERE id_virtual_channel = @id_virtual_channel
  IF @exists_online_acq_compress_conf = 1
    INSERT INTO dbo.tabChanCompressConfs (id_virtual_channel, compress_enabled, anlg_bias, max_gap_in_sec)
    VALUES (@id_virtual_channel, ISNULL(@compress_enabled, 0), @anlg_bias, @max_gap_in_sec)
  COMMIT TRANSACTION
  RETURN 0
END
go

-- The compression configurations in force, the user's values where set.
CREATE PROCEDURE dbo.procSelectOacConf
AS
BEGIN
  SET NOCOUNT ON
  SELECT o.id_data_type, o.dev_mask,
    CASE WHEN o.exists_user_conf = 1 THEN ISNULL(o.max_gap_in_sec, o.def_max_gap_in_sec)
         ELSE o.def_max_gap_in_sec END AS max_gap_in_sec,
    CASE WHEN o.exists_user_conf = 1 THEN ISNULL(o.anlg_bias, o.def_anlg_bias) ELSE o.def_anlg_bias END AS anlg_bias,
    CASE WHEN o.exists_user_conf = 1 THEN ISNULL(o.compress_enabled, o.def_compress_enabled)
         ELSE o.def_compress_enabled END AS compress_enabled,
    CAST(CASE WHEN o.exists_user_conf = 1 THEN 0 ELSE 1 END AS bit) AS is_default, o.quantity, o.id_sens_attribute
  FROM dbo.tabOacConfs AS o
  ORDER BY o.id_data_type, o.id_sens_attribute
  RETURN 0
END
go

CREATE PROCEDURE dbo.procGetOacConf
  @id_data_type int,
  @id_sens_attribute int,
  @exists_user_conf bit OUTPUT,
  @compress_enabled bit OUTPUT,
  @anlg_bias float OUTPUT,
  @max_gap_in_sec int OUTPUT,
  @def_compress_enabled bit OUTPUT,
  @def_anlg_bias float OUTPUT,
  @def_max_gap_in_sec int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET @exists_user_conf = NULL
  SELECT @exists_user_conf = exists_user_conf, @def_compress_enabled = def_compress_enabled,
    @def_anlg_bias = def_anlg_bias, @def_max_gap_in_sec = def_max_gap_in_sec,
    @compress_enabled = CASE WHEN exists_user_conf = 1 THEN ISNULL(compress_enabled, def_compress_enabled)
                             ELSE def_compress_enabled END,
    @anlg_bias = CASE WHEN exists_user_conf = 1 THEN ISNULL(anlg_bias, def_anlg_bias) ELSE def_anlg_bias END,
    @max_gap_in_sec = CASE WHEN exists_user_conf = 1 THEN ISNULL(max_gap_in_sec, def_max_gap_in_sec)
                           ELSE def_max_gap_in_sec END
  FROM dbo.tabOacConfs
  WHERE id_data_type = @id_data_type AND id_sens_attribute = @id_sens_attribute
  IF @exists_user_conf IS NULL
  BEGIN
    RAISERROR ('No compression configuration of data type %d and attribute %d.', 16, 1, @id_data_type,
      @id_sens_attribute)
    RETURN 1
  END
  RETURN 0
END
go

-- The user's compression values of a data type and attribute (a new pair takes its data type's
-- defaults); without @exists_user_conf the defaults hold.
CREATE PROCEDURE quor_writer.procSetOacConf
  @id_data_type int,
  @id_sens_attribute int,
  @exists_user_conf bit,
  @compress_enabled bit,
  @anlg_bias float,
  @max_gap_in_sec int
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  BEGIN TRANSACTION
  IF NOT EXISTS (
    SELECT 1 FROM dbo.tabOacConfs WITH (UPDLOCK, HOLDLOCK)
    WHERE id_data_type = @id_data_type AND id_sens_attribute = @id_sens_attribute
  )
    INSERT INTO dbo.tabOacConfs (id_data_type, id_sens_attribute, quantity, def_compress_enabled, def_anlg_bias,
      def_max_gap_in_sec)
    SELECT id_data_type, @id_sens_attribute, description, 0, ISNULL(anlg_bias, 0), ISNULL(max_gap_in_sec, 0)
    FROM dbo.keyDataTypes
    WHERE id_data_type = @id_data_type
  UPDATE dbo.tabOacConfs
  SET exists_user_conf = ISNULL(@exists_user_conf, 0), compress_enabled = @compress_enabled, anlg_bias = @anlg_bias,
    max_gap_in_sec = @max_gap_in_sec
  WHERE id_data_type = @id_data_type AND id_sens_attribute = @id_sens_attribute
  IF @@ROWCOUNT = 0
  BEGIN
    ROLLBACK TRANSACTION
    RAISERROR ('The data type %d does not exist.', 16, 1, @id_data_type)
    RETURN 1
  END
  COMMIT TRANSACTION
  RETURN 0
END
go

-- The global configuration; a null flag stays as it is.
CREATE PROCEDURE quor_writer.procSetGlobalConf
  @online_acq_compress_enabled bit,
  @compress_store_all_chans_when_one bit,
  @user_views_enabled bit
AS
BEGIN
  SET NOCOUNT ON
  UPDATE dbo.tabGlobalConf
  SET online_acq_compress_enabled = ISNULL(@online_acq_compress_enabled, online_acq_compress_enabled),
    compress_store_all_chans_when_one = ISNULL(@compress_store_all_chans_when_one, compress_store_all_chans_when_one),
    user_views_enabled = ISNULL(@user_views_enabled, user_views_enabled)
  WHERE id_conf = 1
  IF @@ROWCOUNT = 0
  BEGIN
    RAISERROR ('The global configuration row is missing.', 16, 1)
    RETURN 1
  END
  RETURN 0
END
go

-- An alarm notification configuration. @RETURN_VALUE 0 made, 1 the name is taken.
CREATE PROCEDURE quor_writer.procDANInsertConf
  @name nvarchar(100),
  @watch_all_chans bit,
  @notify_on_raise bit,
  @notify_on_finish bit,
  @notify_periodicaly bit,
  @period_duration_in_minutes int,
  @periodic_notif_when_no_alarm bit,
  @notify_by_email bit,
  @notify_by_sms bit,
  @sms_hi_priority bit,
  @id_notif_by_email_type int,
  @id_notif_by_sms_type int,
  @email_user_note nvarchar(255),
  @sms_user_note nvarchar(255),
  @period_cron_expr nvarchar(100),
  @cron_expr nvarchar(100),
  @id_conf int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET @id_conf = NULL
  IF EXISTS (SELECT 1 FROM dbo.tabDANConfs WHERE name = @name)
    RETURN 1
  INSERT INTO dbo.tabDANConfs (name, watch_all_chans, notify_on_raise, notify_on_finish, notify_periodicaly, period_duration_in_minutes,
    periodic_notif_when_no_alarm, notify_by_email, notify_by_sms, sms_hi_priority, id_notif_by_email_type,
    id_notif_by_sms_type, email_user_note, sms_user_note, period_cron_expr, cron_expr)
  VALUES (ISNULL(@name, ''), ISNULL(@watch_all_chans, 0), ISNULL(@notify_on_raise, 0), ISNULL(@notify_on_finish, 0),
    ISNULL(@notify_periodicaly, 0), ISNULL(@period_duration_in_minutes, 0),
    ISNULL(@periodic_notif_when_no_alarm, 0), ISNULL(@notify_by_email, 0), ISNULL(@notify_by_sms, 0),
    ISNULL(@sms_hi_priority, 0), ISNULL(@id_notif_by_email_type, 1), ISNULL(@id_notif_by_sms_type, 1),
    ISNULL(@email_user_note, ''), ISNULL(@sms_user_note, ''), ISNULL(@period_cron_expr, ''), ISNULL(@cron_expr,
    ''))
  SET @id_conf = SCOPE_IDENTITY()
  RETURN 0
END
go

-- @RETURN_VALUE 0 changed, 1 the name belongs to another configuration, 2 no such configuration.
CREATE PROCEDURE quor_writer.procDANUpdateConf
  @id_conf int,
  @name nvarchar(100),
  @watch_all_chans bit,
  @notify_on_raise bit,
  @notify_on_finish bit,
  @notify_periodicaly bit,
  @period_duration_in_minutes int,
  @periodic_notif_when_no_alarm bit,
  @notify_by_email bit,
  @notify_by_sms bit,
  @sms_hi_priority bit,
  @id_notif_by_email_type int,
  @id_notif_by_sms_type int,
  @email_user_note nvarchar(255),
  @sms_user_note nvarchar(255),
  @period_cron_expr nvarchar(100),
  @cron_expr nvarchar(100)
AS
BEGIN
  SET NOCOUNT ON
  IF EXISTS (SELECT 1 FROM dbo.tabDANConfs WHERE name = @name AND id_conf <> @id_conf)
    RETURN 1
  UPDATE dbo.tabDANConfs
  SET name = ISNULL(@name, ''),
    watch_all_chans = ISNULL(@watch_all_chans, 0),
    notify_on_raise = ISNULL(@notify_on_raise, 0),
    notify_on_finish = ISNULL(@notify_on_finish, 0),
    notify_periodicaly = ISNULL(@notify_periodicaly, 0),
    period_duration_in_minutes = ISNULL(@period_duration_in_minutes, 0),
    periodic_notif_when_no_alarm = ISNULL(@periodic_notif_when_no_alarm, 0),
    notify_by_email = ISNULL(@notify_by_email, 0),
    notify_by_sms = ISNULL(@notify_by_sms, 0),
    sms_hi_priority = ISNULL(@sms_hi_priority, 0),
    id_notif_by_email_type = ISNULL(@id_notif_by_email_type, 1),
    id_notif_by_sms_type = ISNULL(@id_notif_by_sms_type, 1),
    email_user_note = ISNULL(@email_user_note, ''),
    sms_user_note = ISNULL(@sms_user_note, ''),
    period_cron_expr = ISNULL(@period_cron_expr, ''),
    cron_expr = ISNULL(@cron_expr, '')
  WHERE id_conf = @id_conf
  IF @@ROWCOUNT = 0
    RETURN 2
  RETURN 0
END
go

-- A configuration with its binds and channel restrictions.
CREATE PROCEDURE quor_writer.procDANDeleteConf
  @id_conf int
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  BEGIN TRANSACTION
  DELETE FROM dbo.tabDANConfUserBind WHERE id_conf = @id_conf
  DELETE FROM dbo.tabDANConfGroupBind WHERE id_conf = @id_conf
  DELETE FROM dbo.tabDANChanRestricts WHERE id_conf = @id_conf
  DELETE FROM dbo.tabDANConfs WHERE id_conf = @id_conf
  COMMIT TRANSACTION
  RETURN 0
END
go

-- Binds one member (or, with @all, every one) to an owner, or with @delete removes the bind (or
-- every bind of the owner).
CREATE PROCEDURE quor_writer.procDANInsDelConfUserBind
  @id_conf int,
  @id_user int,
  @delete bit,
  @all bit
AS
BEGIN
  SET NOCOUNT ON
  IF @delete = 1 AND @all = 1
    DELETE FROM dbo.tabDANConfUserBind WHERE id_conf = @id_conf
  ELSE IF @delete = 1
    DELETE FROM dbo.tabDANConfUserBind WHERE id_conf = @id_conf AND id_user = @id_user
  ELSE IF @all = 1
    INSERT INTO dbo.tabDANConfUserBind (id_conf, id_user)
    SELECT @id_conf, a.id_user FROM dbo.tabUsers AS a
    WHERE NOT EXISTS (SELECT 1 FROM dbo.tabDANConfUserBind AS b WHERE b.id_conf = @id_conf AND b.id_user = a.id_user)
  ELSE IF NOT EXISTS (SELECT 1 FROM dbo.tabDANConfUserBind WHERE id_conf = @id_conf AND id_user = @id_user)
    INSERT INTO dbo.tabDANConfUserBind (id_conf, id_user) VALUES (@id_conf, @id_user)
  RETURN 0
END
go

-- As procDANInsDelConfUserBind, for groups.
CREATE PROCEDURE quor_writer.procDANInsDelConfGroupBind
  @id_conf int,
  @id_group int,
  @delete bit,
  @all bit
AS
BEGIN
  SET NOCOUNT ON
  IF @delete = 1 AND @all = 1
    DELETE FROM dbo.tabDANConfGroupBind WHERE id_conf = @id_conf
  ELSE IF @delete = 1
    DELETE FROM dbo.tabDANConfGroupBind WHERE id_conf = @id_conf AND id_group = @id_group
  ELSE IF @all = 1
    INSERT INTO dbo.tabDANConfGroupBind (id_conf, id_group)
    SELECT @id_conf, a.id_group FROM dbo.tabUserGroups AS a
    WHERE NOT EXISTS (SELECT 1 FROM dbo.tabDANConfGroupBind AS b WHERE b.id_conf = @id_conf AND b.id_group = a.id_group)
  ELSE IF NOT EXISTS (SELECT 1 FROM dbo.tabDANConfGroupBind WHERE id_conf = @id_conf AND id_group = @id_group)
    INSERT INTO dbo.tabDANConfGroupBind (id_conf, id_group) VALUES (@id_conf, @id_group)
  RETURN 0
END
go

-- Includes or excludes a channel; with @delete removes its restriction, with @delete_all every
-- restriction of the configuration of that kind (included or excluded).
CREATE PROCEDURE quor_writer.procDANInsDelChanRestrict
  @id_conf int,
  @id_virtual_channel int,
  @include bit,
  @delete bit,
  @delete_all bit
AS
BEGIN
  SET NOCOUNT ON
  IF @delete_all = 1
    DELETE FROM dbo.tabDANChanRestricts WHERE id_conf = @id_conf AND include = ISNULL(@include, 1)
  ELSE IF @delete = 1
    DELETE FROM dbo.tabDANChanRestricts WHERE id_conf = @id_conf AND id_virtual_channel = @id_virtual_channel
  ELSE IF EXISTS (
    SELECT 1 FROM dbo.tabDANChanRestricts WHERE id_conf = @id_conf AND id_virtual_channel = @id_virtual_channel
  )
    UPDATE dbo.tabDANChanRestricts SET include = ISNULL(@include, 1)
    WHERE id_conf = @id_conf AND id_virtual_channel = @id_virtual_channel
  ELSE
    INSERT INTO dbo.tabDANChanRestricts (id_conf, id_virtual_channel, include)
    VALUES (@id_conf, @id_virtual_channel, ISNULL(@include, 1))
  RETURN 0
END
go

-- A user view. @RETURN_VALUE 0 made, 1 the name is taken.
CREATE PROCEDURE quor_writer.procUVInsertView
  @name nvarchar(100),
  @id_view int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET @id_view = NULL
  IF EXISTS (SELECT 1 FROM dbo.tabUVViews WHERE name = @name)
    RETURN 1
  INSERT INTO dbo.tabUVViews (name) VALUES (@name)
  SET @id_view = SCOPE_IDENTITY()
  RETURN 0
END
go

-- @RETURN_VALUE 0 renamed, 1 the name belongs to another view, 2 no such view.
CREATE PROCEDURE quor_writer.procUVUpdateView
  @id_view int,
  @name nvarchar(100)
AS
BEGIN
  SET NOCOUNT ON
  IF EXISTS (SELECT 1 FROM dbo.tabUVViews WHERE name = @name AND id_view <> @id_view)
    RETURN 1
  UPDATE dbo.tabUVViews SET name = @name WHERE id_view = @id_view
  IF @@ROWCOUNT = 0
    RETURN 2
  RETURN 0
END
go

-- A view with its binds and preselected devices.
CREATE PROCEDURE quor_writer.procUVDeleteView
  @id_view int
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  BEGIN TRANSACTION
  DELETE FROM dbo.tabUVViewUserBind WHERE id_view = @id_view
  DELETE FROM dbo.tabUVViewGroupBind WHERE id_view = @id_view
  DELETE FROM dbo.tabUVViewDeviceBind WHERE id_view = @id_view
  DELETE FROM dbo.tabUVViewPreDevices WHERE id_view = @id_view
  DELETE FROM dbo.tabUVViews WHERE id_view = @id_view
  COMMIT TRANSACTION
  RETURN 0
END
go

-- As procDANInsDelConfUserBind, for the users of a view.
CREATE PROCEDURE quor_writer.procUVInsDelViewUserBind
  @id_view int,
  @id_user int,
  @delete bit,
  @all bit
AS
BEGIN
  SET NOCOUNT ON
  IF @delete = 1 AND @all = 1
    DELETE FROM dbo.tabUVViewUserBind WHERE id_view = @id_view
  ELSE IF @delete = 1
    DELETE FROM dbo.tabUVViewUserBind WHERE id_view = @id_view AND id_user = @id_user
  ELSE IF @all = 1
    INSERT INTO dbo.tabUVViewUserBind (id_view, id_user)
    SELECT @id_view, a.id_user FROM dbo.tabUsers AS a
    WHERE NOT EXISTS (SELECT 1 FROM dbo.tabUVViewUserBind AS b WHERE b.id_view = @id_view AND b.id_user = a.id_user)
  ELSE IF NOT EXISTS (SELECT 1 FROM dbo.tabUVViewUserBind WHERE id_view = @id_view AND id_user = @id_user)
    INSERT INTO dbo.tabUVViewUserBind (id_view, id_user) VALUES (@id_view, @id_user)
  RETURN 0
END
go

-- As procDANInsDelConfUserBind, for the devices of a view.
CREATE PROCEDURE quor_writer.procUVInsDelViewDevBind
  @id_view int,
  @serial_number int,
  @delete bit,
  @all bit
AS
BEGIN
  SET NOCOUNT ON
  IF @delete = 1 AND @all = 1
    DELETE FROM dbo.tabUVViewDeviceBind WHERE id_view = @id_view
  ELSE IF @delete = 1
    DELETE FROM dbo.tabUVViewDeviceBind WHERE id_view = @id_view AND serial_number = @serial_number
  ELSE IF @all = 1
    INSERT INTO dbo.tabUVViewDeviceBind (id_view, serial_number)
    SELECT @id_view, a.serial_number FROM dbo.tabDevices AS a
    WHERE NOT EXISTS (SELECT 1 FROM dbo.tabUVViewDeviceBind AS b WHERE b.id_view = @id_view AND b.serial_number = a.serial_number)
  ELSE IF NOT EXISTS (SELECT 1 FROM dbo.tabUVViewDeviceBind WHERE id_view = @id_view AND serial_number = @serial_number)
    INSERT INTO dbo.tabUVViewDeviceBind (id_view, serial_number) VALUES (@id_view, @serial_number)
  RETURN 0
END
go

-- As procDANInsDelConfUserBind, for the groups of a view.
CREATE PROCEDURE quor_writer.procUVInsDelViewGroupBind
  @id_view int,
  @id_group int,
  @delete bit,
  @all bit
AS
BEGIN
  SET NOCOUNT ON
  IF @delete = 1 AND @all = 1
    DELETE FROM dbo.tabUVViewGroupBind WHERE id_view = @id_view
  ELSE IF @delete = 1
    DELETE FROM dbo.tabUVViewGroupBind WHERE id_view = @id_view AND id_group = @id_group
  ELSE IF @all = 1
    INSERT INTO dbo.tabUVViewGroupBind (id_view, id_group)
    SELECT @id_view, a.id_group FROM dbo.tabUserGroups AS a
    WHERE NOT EXISTS (SELECT 1 FROM dbo.tabUVViewGroupBind AS b WHERE b.id_view = @id_view AND b.id_group = a.id_group)
  ELSE IF NOT EXISTS (SELECT 1 FROM dbo.tabUVViewGroupBind WHERE id_view = @id_view AND id_group = @id_group)
    INSERT INTO dbo.tabUVViewGroupBind (id_view, id_group) VALUES (@id_view, @id_group)
  RETURN 0
END
go

CREATE PROCEDURE quor_writer.procUVInsertPreDev
  @id_view int,
  @serial_number int
AS
BEGIN
  SET NOCOUNT ON
  IF NOT EXISTS (SELECT 1 FROM dbo.tabUVViewPreDevices WHERE id_view = @id_view AND serial_number = @serial_number)
    INSERT INTO dbo.tabUVViewPreDevices (id_view, serial_number) VALUES (@id_view, @serial_number)
  RETURN 0
END
go

CREATE PROCEDURE quor_writer.procUVDeleteAllPreDev
  @id_view int
AS
BEGIN
  SET NOCOUNT ON
  DELETE FROM dbo.tabUVViewPreDevices WHERE id_view = @id_view
  RETURN 0
END
go

-- A user's data; the password, when given, in its stored hash form. @RETURN_VALUE 0 changed, 1 the
-- nick belongs to another user, 2 no such user.
CREATE PROCEDURE quor_writer.procUpdateUser
  @id_user int,
  @name nvarchar(100),
  @email nvarchar(255),
  @phone nvarchar(50),
  @surname nvarchar(100),
  @nick nvarchar(255),
  @password nvarchar(255)
AS
BEGIN
  SET NOCOUNT ON
  IF @password IS NOT NULL AND dbo.fnQuorIsPasswordHash(@password) = 0
  BEGIN
    RAISERROR ('A password is stored only as its hash.', 16, 1)
    RETURN -1
  END
  IF EXISTS (SELECT 1 FROM dbo.tabUsers WHERE nick = @nick AND id_user <> @id_user)
    RETURN 1
  UPDATE dbo.tabUsers
  SET name = ISNULL(@name, ''), email = ISNULL(@email, ''), phone = ISNULL(@phone, ''), surname = ISNULL(@surname, ''),
    nick = @nick, password_hash = ISNULL(@password, password_hash)
  WHERE id_user = @id_user
  IF @@ROWCOUNT = 0
    RETURN 2
  RETURN 0
END
go

-- A user with the user's binds.
CREATE PROCEDURE quor_writer.procDeleteUser
  @id_user int
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  BEGIN TRANSACTION
  DELETE FROM dbo.tabGroupUserBind WHERE id_user = @id_user
  DELETE FROM dbo.tabUVViewUserBind WHERE id_user = @id_user
  DELETE FROM dbo.tabDANConfUserBind WHERE id_user = @id_user
  DELETE FROM dbo.tabUsers WHERE id_user = @id_user
  COMMIT TRANSACTION
  RETURN 0
END
go

CREATE PROCEDURE quor_writer.procInsertUserGroup
  @name nvarchar(100),
  @id_group int OUTPUT
AS
BEGIN
  SET NOCOUNT ON
  SET @id_group = NULL
  IF EXISTS (SELECT 1 FROM dbo.tabUserGroups WHERE name = @name)
  BEGIN
    RAISERROR ('The group name is taken.', 16, 1)
    RETURN 1
  END
  INSERT INTO dbo.tabUserGroups (name) VALUES (@name)
  SET @id_group = SCOPE_IDENTITY()
  RETURN 0
END
go

CREATE PROCEDURE quor_writer.procUpdateUserGroup
  @id_group int,
  @name nvarchar(100)
AS
BEGIN
  SET NOCOUNT ON
  IF EXISTS (SELECT 1 FROM dbo.tabUserGroups WHERE name = @name AND id_group <> @id_group)
  BEGIN
    RAISERROR ('The group name is taken.', 16, 1)
    RETURN 1
  END
  UPDATE dbo.tabUserGroups SET name = @name WHERE id_group = @id_group
  RETURN 0
END
go

-- A group with its binds.
CREATE PROCEDURE quor_writer.procDeleteUserGroup
  @id_group int
AS
BEGIN
  SET NOCOUNT ON
  SET XACT_ABORT ON
  BEGIN TRANSACTION
  DELETE FROM dbo.tabGroupUserBind WHERE id_group = @id_group
  DELETE FROM dbo.tabUVViewGroupBind WHERE id_group = @id_group
  DELETE FROM dbo.tabDANConfGroupBind WHERE id_group = @id_group
  DELETE FROM dbo.tabUserGroups WHERE id_group = @id_group
  COMMIT TRANSACTION
  RETURN 0
END
go

-- As procDANInsDelConfUserBind, for the users of a group.
CREATE PROCEDURE quor_writer.procInsDelGroupUserBind
  @id_group int,
  @id_user int,
  @delete bit,
  @all bit
AS
BEGIN
  SET NOCOUNT ON
  IF @delete = 1 AND @all = 1
    DELETE FROM dbo.tabGroupUserBind WHERE id_group = @id_group
  ELSE IF @delete = 1
    DELETE FROM dbo.tabGroupUserBind WHERE id_group = @id_group AND id_user = @id_user
  ELSE IF @all = 1
    INSERT INTO dbo.tabGroupUserBind (id_group, id_user)
    SELECT @id_group, a.id_user FROM dbo.tabUsers AS a
    WHERE NOT EXISTS (SELECT 1 FROM dbo.tabGroupUserBind AS b WHERE b.id_group = @id_group AND b.id_user = a.id_user)
  ELSE IF NOT EXISTS (SELECT 1 FROM dbo.tabGroupUserBind WHERE id_group = @id_group AND id_user = @id_user)
    INSERT INTO dbo.tabGroupUserBind (id_group, id_user) VALUES (@id_group, @id_user)
  RETURN 0
END
go

-- The writing side's reading procedures are the readers' too.
GRANT EXECUTE ON dbo.procGetExistsSource TO quor_reader
go

GRANT EXECUTE ON dbo.procGetDeviceProperties TO quor_reader
go

GRANT EXECUTE ON dbo.procGetChannelProperties TO quor_reader
go

GRANT EXECUTE ON dbo.procSelectOacConf TO quor_reader
go

GRANT EXECUTE ON dbo.procGetOacConf TO quor_reader
go
