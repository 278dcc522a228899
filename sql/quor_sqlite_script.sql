-- Measurement database on SQLite: tables, keys and indexes.
-- One statement per batch; batches end at lines that read "go".
-- Times (date_time) are UTC milliseconds since 1899-12-30; insert dates are UTC day numbers.

CREATE TABLE keyVersion (
  major INTEGER NOT NULL,
  minor INTEGER NOT NULL,
  version_order INTEGER NOT NULL UNIQUE
)
go

CREATE TABLE keyDbIdentification (
  db_guid TEXT NOT NULL
)
go

CREATE TABLE keyDevTypes (
  id_dev_type INTEGER PRIMARY KEY,
  description TEXT NOT NULL
)
go

CREATE TABLE keyDataTypes (
  id_data_type INTEGER PRIMARY KEY,
  description TEXT NOT NULL,
  data_table TEXT NOT NULL,
  compress_applicable INTEGER NOT NULL DEFAULT 0,
  anlg_bias REAL,
  max_gap_in_sec INTEGER
)
go

CREATE TABLE keySensTypes (
  id_sens_type INTEGER PRIMARY KEY,
  description TEXT NOT NULL
)
go

CREATE TABLE keyPhysChanNumbers (
  id_phys_chan_number INTEGER PRIMARY KEY,
  description TEXT NOT NULL
)
go

CREATE TABLE tabGlobalConf (
  id_conf INTEGER PRIMARY KEY CHECK (id_conf = 1),
  online_acq_compress_enabled INTEGER NOT NULL DEFAULT 0,
  compress_store_all_chans_when_one INTEGER NOT NULL DEFAULT 0,
  user_views_enabled INTEGER NOT NULL DEFAULT 0
)
go

CREATE TABLE tabSources (
  id_source INTEGER PRIMARY KEY,
  id_source_type INTEGER NOT NULL,
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  start_time INTEGER,
  end_time INTEGER
)
go

CREATE TABLE tabDevices (
  serial_number INTEGER PRIMARY KEY,
  id_dev_type INTEGER NOT NULL REFERENCES keyDevTypes (id_dev_type),
  dev_name TEXT NOT NULL DEFAULT '',
  user_dev_name TEXT NOT NULL DEFAULT '',
  user_dev_desc TEXT NOT NULL DEFAULT '',
  enabled_for_viewer INTEGER NOT NULL DEFAULT 1,
  is_warning INTEGER NOT NULL DEFAULT 0,
  sample_rate_in_sec INTEGER,
  fresh_use_koef INTEGER,
  fresh_koef REAL,
  fresh_delay_in_sec INTEGER,
  last_sample_from_ip TEXT,
  is_buffered_mode INTEGER,
  buffered_mode_max_msg_cnt INTEGER,
  production_date REAL,
  production_serie TEXT,
  dev_code INTEGER,
  id_source INTEGER
)
go

CREATE TABLE tabVirtualChannels (
  id_virtual_channel INTEGER PRIMARY KEY,
  serial_number INTEGER NOT NULL REFERENCES tabDevices (serial_number),
  phys_chan_number INTEGER NOT NULL,
  id_data_type INTEGER NOT NULL REFERENCES keyDataTypes (id_data_type),
  chan_name TEXT NOT NULL DEFAULT '',
  data_unit TEXT NOT NULL DEFAULT '',
  user_chan_name TEXT NOT NULL DEFAULT '',
  sms_dev_chan_name TEXT NOT NULL DEFAULT '',
  user_chan_desc TEXT NOT NULL DEFAULT '',
  chan_type_desc TEXT NOT NULL DEFAULT '',
  decimal_places INTEGER NOT NULL DEFAULT 1,
  bin_desc_0 TEXT NOT NULL DEFAULT '',
  bin_desc_1 TEXT NOT NULL DEFAULT '',
  is_online INTEGER NOT NULL DEFAULT 0,
  bind_online_to_rec INTEGER REFERENCES tabVirtualChannels (id_virtual_channel),
  is_average_value INTEGER NOT NULL DEFAULT 0,
  enabled_for_viewer INTEGER NOT NULL DEFAULT 1,
  computed INTEGER NOT NULL DEFAULT 0,
  mod_class INTEGER,
  nelinf INTEGER,
  unit_code INTEGER,
  processes_enabled INTEGER NOT NULL DEFAULT 0,
  process_num_enabled INTEGER NOT NULL DEFAULT 0,
  id_source INTEGER,
  oac_conf_exists INTEGER NOT NULL DEFAULT 0,
  compress_enabled INTEGER NOT NULL DEFAULT 0,
  anlg_bias REAL,
  max_gap_in_sec INTEGER
)
go

CREATE INDEX ixVirtualChannelsDevice ON tabVirtualChannels (serial_number, phys_chan_number)
go

-- An online channel binds to at most one record channel, and a record channel has at most one
-- online twin: the channel list keeps each pair side by side.
CREATE UNIQUE INDEX ixVirtualChannelsBind ON tabVirtualChannels (bind_online_to_rec) WHERE bind_online_to_rec IS NOT NULL
go

CREATE TABLE tabRqDataAnalog (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  value REAL NOT NULL,
  value_min REAL,
  value_max REAL,
  text TEXT,
  id_rq_analog_record_type INTEGER,
  id_source INTEGER,
  id_rq_process INTEGER,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabRqDataBinary (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  state INTEGER NOT NULL,
  id_source INTEGER,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabRqAlarms (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  state INTEGER NOT NULL DEFAULT 0,
  states BLOB,
  counted_states INTEGER NOT NULL DEFAULT 0,
  text TEXT,
  id_source INTEGER,
  id_rq_user_pin INTEGER,
  rec_end INTEGER NOT NULL DEFAULT 0,
  pwr_dn INTEGER NOT NULL DEFAULT 0,
  keyb INTEGER NOT NULL DEFAULT 0,
  pc INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabSensDataAnalog (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  value REAL NOT NULL,
  value_min REAL,
  value_max REAL,
  text TEXT,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabSensAlarms (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  state INTEGER NOT NULL DEFAULT 0,
  states BLOB,
  counted_states INTEGER NOT NULL DEFAULT 0,
  text TEXT,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabSensDataBinary (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  state INTEGER NOT NULL,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabLoggerDataAnalog (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  value REAL NOT NULL,
  value_min REAL,
  value_max REAL,
  text TEXT,
  id_source INTEGER,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabLoggerDataBinary (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  state INTEGER NOT NULL,
  id_source INTEGER,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabMulDataAnalog (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  value REAL NOT NULL,
  value_min REAL,
  value_max REAL,
  text TEXT,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabMulDataBinary (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  state INTEGER NOT NULL,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabMulAlarms (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  state INTEGER NOT NULL DEFAULT 0,
  states BLOB,
  counted_states INTEGER NOT NULL DEFAULT 0,
  text TEXT,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabTarnDataAnalog (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  value REAL NOT NULL,
  value_min REAL,
  value_max REAL,
  text TEXT,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabTarnDataBinary (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  state INTEGER NOT NULL,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabTarnAlarms (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  state INTEGER NOT NULL DEFAULT 0,
  states BLOB,
  counted_states INTEGER NOT NULL DEFAULT 0,
  text TEXT,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabWifiSensDataAnalog (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  value REAL NOT NULL,
  value_min REAL,
  value_max REAL,
  text TEXT,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabWifiSensAlarms (
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  interrupt INTEGER NOT NULL DEFAULT 0,
  alarm_1 INTEGER NOT NULL DEFAULT 0,
  alarm_2 INTEGER NOT NULL DEFAULT 0,
  state INTEGER NOT NULL DEFAULT 0,
  states BLOB,
  counted_states INTEGER NOT NULL DEFAULT 0,
  text TEXT,
  PRIMARY KEY (id_virtual_channel, date_time)
) WITHOUT ROWID
go

CREATE TABLE tabNotes (
  id_note INTEGER PRIMARY KEY AUTOINCREMENT,
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  date_time INTEGER NOT NULL,
  note TEXT NOT NULL,
  insert_date REAL NOT NULL,
  id_user INTEGER,
  user_str TEXT NOT NULL DEFAULT '',
  UNIQUE (id_virtual_channel, date_time)
)
go

CREATE TABLE tabNotesHist (
  id_note_hist INTEGER PRIMARY KEY,
  id_note INTEGER NOT NULL,
  insert_date REAL NOT NULL,
  user_str TEXT NOT NULL DEFAULT '',
  note TEXT NOT NULL
)
go

CREATE INDEX ixNotesHist ON tabNotesHist (id_note, insert_date)
go

CREATE TABLE tabEventLog (
  id_event INTEGER PRIMARY KEY,
  date_time REAL NOT NULL,
  id_event_level INTEGER NOT NULL,
  id_event_type INTEGER NOT NULL,
  description TEXT NOT NULL,
  id_user INTEGER,
  origin TEXT NOT NULL DEFAULT ''
)
go

CREATE TABLE tabUsers (
  id_user INTEGER PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  surname TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  nick TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL
)
go

CREATE TABLE tabUserGroups (
  id_group INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
)
go

CREATE TABLE tabGroupUserBind (
  id_group INTEGER NOT NULL REFERENCES tabUserGroups (id_group),
  id_user INTEGER NOT NULL REFERENCES tabUsers (id_user),
  PRIMARY KEY (id_group, id_user)
)
go

CREATE TABLE tabUVViews (
  id_view INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
)
go

CREATE TABLE tabUVViewUserBind (
  id_view INTEGER NOT NULL REFERENCES tabUVViews (id_view),
  id_user INTEGER NOT NULL REFERENCES tabUsers (id_user),
  PRIMARY KEY (id_view, id_user)
)
go

CREATE TABLE tabUVViewGroupBind (
  id_view INTEGER NOT NULL REFERENCES tabUVViews (id_view),
  id_group INTEGER NOT NULL REFERENCES tabUserGroups (id_group),
  PRIMARY KEY (id_view, id_group)
)
go

CREATE TABLE tabUVViewDeviceBind (
  id_view INTEGER NOT NULL REFERENCES tabUVViews (id_view),
  serial_number INTEGER NOT NULL REFERENCES tabDevices (serial_number),
  PRIMARY KEY (id_view, serial_number)
)
go

CREATE TABLE tabUVViewPreDevices (
  id_view INTEGER NOT NULL REFERENCES tabUVViews (id_view),
  serial_number INTEGER NOT NULL,
  PRIMARY KEY (id_view, serial_number)
)
go

CREATE TABLE tabDANConfs (
  id_conf INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  watch_all_chans INTEGER NOT NULL DEFAULT 0,
  notify_on_raise INTEGER NOT NULL DEFAULT 0,
  notify_on_finish INTEGER NOT NULL DEFAULT 0,
  notify_periodicaly INTEGER NOT NULL DEFAULT 0,
  period_duration_in_minutes INTEGER NOT NULL DEFAULT 0,
  periodic_notif_when_no_alarm INTEGER NOT NULL DEFAULT 0,
  notify_by_email INTEGER NOT NULL DEFAULT 0,
  notify_by_sms INTEGER NOT NULL DEFAULT 0,
  sms_hi_priority INTEGER NOT NULL DEFAULT 0,
  id_notif_by_email_type INTEGER NOT NULL DEFAULT 1,
  id_notif_by_sms_type INTEGER NOT NULL DEFAULT 1,
  email_user_note TEXT NOT NULL DEFAULT '',
  sms_user_note TEXT NOT NULL DEFAULT '',
  period_cron_expr TEXT NOT NULL DEFAULT '',
  cron_expr TEXT NOT NULL DEFAULT ''
)
go

CREATE TABLE tabDANConfUserBind (
  id_conf INTEGER NOT NULL REFERENCES tabDANConfs (id_conf),
  id_user INTEGER NOT NULL REFERENCES tabUsers (id_user),
  PRIMARY KEY (id_conf, id_user)
)
go

CREATE TABLE tabDANConfGroupBind (
  id_conf INTEGER NOT NULL REFERENCES tabDANConfs (id_conf),
  id_group INTEGER NOT NULL REFERENCES tabUserGroups (id_group),
  PRIMARY KEY (id_conf, id_group)
)
go

CREATE TABLE tabDANChanRestricts (
  id_conf INTEGER NOT NULL REFERENCES tabDANConfs (id_conf),
  id_virtual_channel INTEGER NOT NULL REFERENCES tabVirtualChannels (id_virtual_channel),
  include INTEGER NOT NULL DEFAULT 1,
  PRIMARY KEY (id_conf, id_virtual_channel)
)
go

-- Processes and user PINs of the devices, as the acquisition service reads them.
CREATE TABLE tabRqProcesses (
  id_rq_process INTEGER PRIMARY KEY,
  serial_number INTEGER NOT NULL REFERENCES tabDevices (serial_number),
  proc_name TEXT NOT NULL,
  UNIQUE (serial_number, proc_name)
)
go

CREATE TABLE tabRqUserPins (
  id_rq_user_pin INTEGER PRIMARY KEY,
  serial_number INTEGER NOT NULL REFERENCES tabDevices (serial_number),
  user_name TEXT NOT NULL,
  pin INTEGER NOT NULL,
  UNIQUE (serial_number, user_name)
)
go

-- The user's online-acquisition compression per data type (and sensor attribute); the
-- defaults are those of keyDataTypes.
CREATE TABLE tabOacConf (
  id_data_type INTEGER NOT NULL REFERENCES keyDataTypes (id_data_type),
  id_sens_attribute INTEGER NOT NULL DEFAULT 0,
  compress_enabled INTEGER NOT NULL DEFAULT 0,
  anlg_bias REAL,
  max_gap_in_sec INTEGER,
  PRIMARY KEY (id_data_type, id_sens_attribute)
)
go

INSERT INTO keyVersion (major, minor, version_order) VALUES (20, 0, 1), (20, 1, 2), (20, 2, 3)
go

INSERT INTO keyDevTypes (id_dev_type, description) VALUES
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

INSERT INTO keyDataTypes (id_data_type, description, data_table, compress_applicable, anlg_bias, max_gap_in_sec) VALUES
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

INSERT INTO keySensTypes (id_sens_type, description) VALUES
  (1, 'Temperature'),
  (2, 'Relative humidity'),
  (3, 'Computed quantity'),
  (4, 'Pressure'),
  (5, 'CO2'),
  (6, 'Relay'),
  (7, 'Binary input'),
  (8, 'Level')
go

INSERT INTO keyPhysChanNumbers (id_phys_chan_number, description) VALUES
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

INSERT INTO tabGlobalConf (id_conf, online_acq_compress_enabled, compress_store_all_chans_when_one, user_views_enabled) VALUES (1, 0, 0, 0)
go

INSERT INTO tabSources (id_source, id_source_type, name, description) VALUES (1, 1, 'acquisition', '')
go
