/*
 * Builds a SQLite measurement database filled with computed device readings and can go on adding
 * samples to it. A list of channels, filled while a new database is created or read back from an
 * existing one, drives both the history loop and the later appends. Each sample is computed from
 * its channel, its time and a running index, so no generator state has to survive between runs.
 * Data types that the reading writer handles go through it; the others are inserted directly
 * inside one transaction, which is committed first. Create or Open has to succeed before
 * appending, because an empty channel list yields no samples.
 */
#include "DemoDatabase.h"

#include "DemoReadingWriter.h"

#include "db/sqlite/QuorSqliteConn.h"
#include "db/sqlite/QuorSqliteProcs.h"
#include "db/sqlite/uQuorDMSQLite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <QThread>
#include <cmath>
#include <cstdio>

using namespace quorsqlite;

namespace {

// The level, swing and high alarm limit of a channel's values, by its unit.
void setRangeOf(TDemoChannel &c, const QString &unit)
{
    // Units that set no AlarmHi here (hPa, pulses) keep the default of 1e9 and so never reach the
    // high alarm. The other limits lie inside the curve's reach: ppm peaks near 800 + 1.3 * 300 =
    // 1190, above its 1050. The last branch also takes channels with an empty unit, which have no
    // analog range of their own.
    if (unit == QLatin1String("%RH")) { c.Base = 50; c.Swing = 15; c.AlarmHi = 62; }
    else if (unit == QLatin1String("ppm")) { c.Base = 800; c.Swing = 300; c.AlarmHi = 1050; }
    else if (unit == QLatin1String("hPa")) { c.Base = 1013; c.Swing = 8; }
    else if (unit == QLatin1String("pulses")) { c.Base = 500; c.Swing = 200; }
    else { c.Base = 20; c.Swing = 5; c.AlarmHi = 24; }
}
const char *const kDevNames[13] = {"Data logger", "Lumo", "Varpo", "Dunmo", "Multilogger", "Dunmo CO2",
                                   "Lumo CO2", "Pulse counter", "Multichannel", "Input module",
                                   "Online logger", "Tarn logger", "Wireless sensor"};
// Decides which labels the two states of a channel get: Normal/Alarm for these types, Off/On for
// other types without a unit.
bool isAlarmType(int t) { return t == 3 || t == 5 || t == 11 || t == 14 || t == 16; }
// Number of state bytes in an alarm sample. Type 3 needs four, because the reading writer later
// splits them into two 16-bit words.
int stateLen(int t) { return (t == 3 || t == 11) ? 4 : 2; }
} // namespace

TDemoDatabase::TDemoDatabase(const TDemoOptions &o) : m_o(o) {}
// Defined here, where TDemoReadingWriter is a complete type; the header only declares it, and the
// unique_ptr member could not destroy it there.
TDemoDatabase::~TDemoDatabase() = default;

TDemoReadingWriter &TDemoDatabase::readings()
{
    // During creation the first call comes from the history loop, when the database file and its
    // tables already exist.
    if (!m_readings)
        m_readings = std::make_unique<TDemoReadingWriter>(DbFile());
    return *m_readings;
}

// The path is absolute, so the entry written to the connection file holds whatever folder its
// reader is started in.
QString TDemoDatabase::DbFile() const { return QDir(m_o.OutDir).absoluteFilePath(QStringLiteral("quor-demo.db")); }
QString TDemoDatabase::ConnFile() const { return QDir(m_o.OutDir).absoluteFilePath(QStringLiteral("quor-demo.ini")); }

// Inserts the devices and channels and fills m_channels alongside, one entry per channel, so that
// the history loop needs no read back. Channel ids are counted from 1 here instead of being asked
// from the database, which presumes freshly created, empty tables.
void TDemoDatabase::defineDevices(TQuorSqliteWriter &w)
{
    int nextId = 1;
    auto device = [&](int devType, const QString &userName = {}) {
        TQuorDbDevice d;
        // The serial number follows from the device type, for example 20000404 for type 4. The
        // view binding below and the warning in AppendNow repeat this formula, so all three have
        // to change together.
        d.SerialNumber = 20000000 + devType * 101;
        d.IdDevType = devType;
        // devType must be 1 to 13, as it indexes the name table without a check.
        d.DevName = QString::fromLatin1(kDevNames[devType - 1]);
        d.UserDevName = userName;
        d.SampleRateInSec = m_o.StepSeconds;
        d.FreshUseKoef = true;
        d.FreshKoef = 2.0;
        d.FreshDelayInSec = 10;
        d.LastSampleFromIp = QStringLiteral("127.0.0.1");
        w.InsertDevice(d);
        return d.SerialNumber;
    };
    auto channel = [&](int serial, int phys, int type, const QString &name, const QString &unit,
                       bool online = false, int bindTo = 0, bool average = false) {
        TQuorDbChannel c;
        c.IdVirtualChannel = nextId++;
        c.SerialNumber = serial;
        c.PhysChanNumber = phys;
        c.IdDataType = type;
        c.ChanName = name;
        c.DataUnit = unit;
        c.DecimalPlaces = 1;
        c.IsOnline = online;
        if (bindTo > 0)
            c.BindOnlineToRec = bindTo;
        c.IsAverageValue = average;
        if (!isAlarmType(type) && unit.isEmpty()) {
            c.BinDesc0 = QStringLiteral("Off");
            c.BinDesc1 = QStringLiteral("On");
        } else if (isAlarmType(type)) {
            c.BinDesc0 = QStringLiteral("Normal");
            c.BinDesc1 = QStringLiteral("Alarm");
        }
        w.InsertChannel(c);
        TDemoChannel dc;
        dc.Id = c.IdVirtualChannel;
        dc.Serial = serial;
        dc.DataType = type;
        dc.Online = online;
        dc.Average = average;
        // A twin takes over its record channel's id as Source, and Source drives both curve and
        // noise. The first pair has ids 1 and 2: both get Source 1 and Phase 37 and so read alike.
        // Open derives the two fields in the same way.
        dc.Source = bindTo > 0 ? bindTo : c.IdVirtualChannel;
        dc.Phase = dc.Source * 37;
        setRangeOf(dc, unit);
        m_channels.push_back(dc);
        return c.IdVirtualChannel;
    };
    // Online/record pairs exist on the device types that bind them (1, 11, 12): the record
    // channel first, its online twin bound to it.
    auto pair = [&](int serial, int phys, int type, const QString &name, const QString &unit, bool average = false) {
        const int rec = channel(serial, phys, type, name, unit, false, 0, average);
        channel(serial, phys, type, name, unit, true, rec, average);
    };
    int s = device(1, QStringLiteral("Cold store logger"));
    pair(s, 1, 1, "Temperature", "°C");
    pair(s, 2, 2, "Door contact", "");
    pair(s, 17, 3, "Alarms", "");
    s = device(2);
    channel(s, 1, 4, "Temperature", "°C", true);
    channel(s, 2, 4, "Relative humidity", "%RH", true);
    channel(s, 5, 5, "Alarms", "");
    s = device(3);
    channel(s, 1, 4, "Temperature", "°C");
    channel(s, 2, 4, "Temperature", "°C");
    channel(s, 5, 5, "Alarms", "");
    s = device(4, QStringLiteral("Server room"));
    channel(s, 1, 4, "Temperature", "°C", true);
    channel(s, 2, 4, "Relative humidity", "%RH");
    channel(s, 4, 4, "Pressure", "hPa");
    channel(s, 5, 6, "Relay", "");
    channel(s, 7, 6, "Binary input", "");
    channel(s, 10, 5, "Alarms", "");
    s = device(5);
    channel(s, 1, 7, "Input 1", "°C");
    channel(s, 2, 8, "Input 2", "");
    s = device(6);
    channel(s, 1, 4, "Temperature", "°C");
    channel(s, 4, 4, "CO2", "ppm", true);
    channel(s, 5, 6, "Relay", "");
    channel(s, 10, 5, "Alarms", "");
    s = device(7);
    channel(s, 1, 4, "Temperature", "°C");
    channel(s, 4, 4, "CO2", "ppm");
    channel(s, 8, 5, "Alarms", "");
    s = device(8);
    channel(s, 1, 4, "Counter", "pulses");
    s = device(9, QStringLiteral("Boiler house"));
    channel(s, 1, 9, "Flow temperature", "°C", false, 0, true);
    channel(s, 2, 10, "Pump", "");
    channel(s, 8, 11, "Alarms", "");
    s = device(10);
    channel(s, 1, 4, "Analog input", "°C");
    s = device(11);
    pair(s, 1, 9, "Temperature", "°C", true);
    pair(s, 2, 10, "Valve", "");
    pair(s, 17, 11, "Alarms", "");
    s = device(12);
    pair(s, 1, 12, "Temperature", "°C", true);
    pair(s, 2, 13, "Heater", "");
    pair(s, 9, 14, "Alarms", "");
    s = device(13);
    channel(s, 1, 15, "Temperature", "°C", true);
    channel(s, 9, 16, "Alarms", "", true);

    const int alice = w.InsertUser(QStringLiteral("demo"), m_o.DemoPassword, QStringLiteral("Demo"), QStringLiteral("User"));
    const int view = w.InsertView(QStringLiteral("All devices"));
    w.BindViewUser(view, alice);
    // Binds all thirteen devices to the view by recomputing their serial numbers.
    for (int t = 1; t <= 13; ++t)
        w.BindViewDevice(view, 20000000 + t * 101);
    w.SetGlobalConf(false, false, m_o.UserViews);
}

namespace {

// Sensor noise as a function of the sensor and the moment: the twins of a pair read the same
// value at the same time stamp, as a real logger's record and online channels do.
class TSensorNoise {
public:
    // Multiplying by an odd constant maps different sources to different 64-bit values, so two
    // sources never share a seed at the same moment.
    TSensorNoise(int ASource, qint64 AMSecs) : m_state(quint64(ASource) * 0x9E3779B97F4A7C15ull ^ quint64(AMSecs)) {}
    // Normally distributed with the given spread (Box-Muller over two uniform draws).
    double Next(double ASigma)
    {
        // Takes the top 53 bits of the draw; adding 1 keeps u1 above zero, since the logarithm of
        // zero would be infinite.
        const double u1 = (double(next() >> 11) + 1.0) / 9007199254740993.0;
        const double u2 = double(next() >> 11) / 9007199254740992.0;
        return ASigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * M_PI * u2);
    }

private:
    // splitmix64
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    quint64 m_state;
};

} // namespace

// Computes one channel's sample for one moment without touching the database. The index is the
// position in the history, or the tick while following; it affects only interrupts and alarm
// states. The analog and binary curves depend on time and channel alone, so they run on from the
// history into the following samples.
TQuorDbSample TDemoDatabase::sampleAt(const TDemoChannel &c, TDateTime t, qint64 index, bool follow)
{
    TQuorDbSample s;
    s.UtcTime = t;
    const qint64 msecs = dt::toMSecs(t);
    const double hours = msecs / 3600000.0;
    TSensorNoise noise(c.Source > 0 ? c.Source : c.Id, msecs);
    // A daily wave plus a ripple of 30 % with a period of 1.7 hours, so the extremes lie near Base
    // ± 1.3 * Swing: about 13.5 to 26.5 for a temperature. Phase counts in hours; neighbouring
    // sources are 37 hours, in effect 13, apart on the daily wave.
    const double v = c.Base + c.Swing * std::sin((hours + c.Phase) * 2 * M_PI / 24.0) +
                     0.3 * c.Swing * std::sin((hours + c.Phase) * 2 * M_PI / 1.7) + noise.Next(0.15);
    // Marks every 997th history sample, but not the first one. With 2880 steps these are indexes
    // 997 and 1994; samples made while following are never marked.
    s.Interrupt = !follow && index > 0 && index % 997 == 0;
    switch (tableKindOf(c.DataType)) {
    case TTableKind::Analog:
        s.Value = std::round(v * 100) / 100;
        s.Alarm2 = s.Value > c.AlarmHi;
        // The low alarm sits at 90 % of the swing below the base, 15.5 for a temperature of 20 ±
        // 5.
        s.Alarm1 = s.Value < c.Base - 0.9 * c.Swing;
        if (c.Average) {
            // The offset of at least 0.5 keeps the value strictly between minimum and maximum.
            // These draws continue the sequence begun for the value itself, so reordering them
            // changes the results.
            s.ValueMin = s.Value - 0.5 - std::abs(noise.Next(0.15));
            s.ValueMax = s.Value + 0.5 + std::abs(noise.Next(0.15));
        }
        break;
    case TTableKind::Binary:
        // The state flips every 37 minutes. Phase is a whole number, so an odd one simply inverts
        // the pattern and an even one leaves it as it is.
        s.State = int(std::fmod(hours * 60 / 37.0 + c.Phase, 2.0) >= 1.0);
        break;
    // In the history an alarm lasts 45 minutes out of every five hours. While following it depends
    // on the tick instead: off up to tick 5, on for 6 to 11, off for 12 to 17, which shows changes
    // within a minute at the default interval.
    default: {
        // Alarms are raised for a while every few hours (and now and then while following).
        const bool on = follow ? (index / 6) % 2 == 1 : std::fmod(hours + c.Phase, 5.0) < 0.75;
        s.State = on;
        s.Alarm1 = on;
        // The bits go into the last byte, whatever the length. An active alarm at index 6 gives
        // 0x05 there, at index 7 only 0x01; with four bytes this is the low byte of the second
        // word.
        QByteArray st(stateLen(c.DataType), '\0');
        if (on)
            st[st.size() - 1] = char(0x01 | (index % 3 == 0 ? 0x04 : 0));
        s.States = st;
        s.CountedStates = on ? 0x03 : 0;
        break;
    }
    }
    return s;
}

bool TDemoDatabase::writeConnFile(QString &error) const
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves no half-written connection file.
    QSaveFile f(ConnFile());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        error = f.errorString();
        return false;
    }
    QTextStream out(&f);
    out << "[Quor]\n"
        << "DriverID=" << TQuorDMSQLite::DriverID() << "\n"
        << "Server=\n"
        << "Port=\n"
        << "OSAuthent=No\n"
        << "User_Name=\n"
        << "Password=\n"
        << "Database=" << DbFile() << "\n";
    // The stream buffers its text; it has to reach the file before commit, or the end would be
    // missing.
    out.flush();
    if (!f.commit()) {
        error = f.errorString();
        return false;
    }
    return true;
}

// Runs in a fixed order: folder, database objects, devices and history, then the connection file.
// Each step needs the one before it, and the first failure ends the run with its message in error.
bool TDemoDatabase::Create(QString &error)
{
    if (!QDir().mkpath(m_o.OutDir)) {
        error = QStringLiteral("Cannot create the folder %1").arg(m_o.OutDir);
        return false;
    }
    // An existing database is never overwritten or extended here; continuing one goes through
    // Open.
    if (QFileInfo::exists(DbFile())) {
        error = QStringLiteral("%1 exists already").arg(DbFile());
        return false;
    }
    TConnParams p;
    p.DriverID = TQuorDMSQLite::DriverID();
    p.Database = DbFile();
    try {
        // The data module lives only in this block, so it is gone before the connection below
        // opens the same file.
        std::unique_ptr<TQuorDMBase> dm = TQuorDMSQLite::Create(false);
        dm->CreateScriptFileName = TQuorDMSQLite::DefaultScriptFileName();
        dm->CreateDb(p);
        // A true result is taken as an interrupted creation, not as success.
        if (dm->CreateDbObjects(p, {}, nullptr)) {
            error = QStringLiteral("Interrupted");
            return false;
        }
    } catch (const EQuorBase &e) {
        error = e.message();
        return false;
    }

    TQuorSqliteConn conn;
    if (!conn.Open(DbFile(), false)) {
        error = conn.LastError();
        return false;
    }
    // Write-ahead logging lets the viewer read while samples are appended.
    execSql(conn.Db(), QStringLiteral("PRAGMA journal_mode = WAL"));
    TQuorSqliteWriter w(conn.Db());
    try {
        // One transaction covers the definitions and all direct inserts; committing each row by
        // itself would be far slower in SQLite.
        w.Begin();
        defineDevices(w);
        const TDateTime now = utcNow();
        const qint64 step = std::max(1, m_o.StepSeconds);
        // Two days at 60 seconds give 2880 steps. The loop below includes both ends, so a record
        // channel gets 2881 samples and the last one falls exactly on now, even if the step does
        // not divide the day evenly.
        const qint64 count = qint64(m_o.Days) * 86400 / step;
        const TDateTime start = dt::incSecond(now, -count * step);
        qint64 written = 0;
        // The channels of the writer operations' device families get their history through
        // those operations (after this transaction); the others are stored here.
        for (const TDemoChannel &c : m_channels) {
            // Online channels keep only the recent past, as the acquisition service does.
            const qint64 first = c.Online ? std::max<qint64>(0, count - 7200 / step) : 0;
            // With the defaults an online channel starts at index 2880 - 7200 / 60 = 2760 and
            // holds the last two hours. A history shorter than that starts at 0.
            for (qint64 i = first; i <= count; ++i) {
                const TQuorDbSample s = sampleAt(c, dt::incSecond(start, i * step), i, false);
                if (TDemoReadingWriter::Handles(c.DataType)) {
                    readings().AddHistory(c, s);
                    continue;
                }
                w.InsertSample(c.Id, c.DataType, s);
                ++written;
            }
        }
        // A few notes on samples of the first analog channel.
        const TDemoChannel &c0 = m_channels.front();
        // Places notes at each quarter, for example at 720, 1440, 2160 and 2880, on the exact
        // times of samples. The minimum stride of 1 keeps the loop from running forever when there
        // are fewer than four steps.
        for (qint64 i = count / 4; i <= count; i += std::max<qint64>(1, count / 4))
            execSql(conn.Db(), QStringLiteral("INSERT INTO tabNotes (id_virtual_channel, date_time, note, insert_date, user_str) VALUES (?, ?, ?, ?, ?)"),
                    {c0.Id, toDbTime(dt::incSecond(start, i * step)), QStringLiteral("Door opened for loading (sample %1)").arg(i), now, QStringLiteral("demo")});
        // Has to come before the flush: the reading writer uses its own data module on this file,
        // SQLite admits one writer at a time, and the channels must be committed to be seen there.
        w.Commit();
        written += readings().FlushHistory();
        std::printf("Created %s: %d channels, %lld samples\n", qPrintable(DbFile()), int(m_channels.size()), (long long)written);
    } catch (const EQuorBase &e) {
        error = e.message();
        return false;
    }
    // Written last, so the connection file is made only for a database that was filled completely.
    return writeConnFile(error);
}

// Rebuilds the channel list from the stored rows. Range, Source and Phase are not stored as such;
// they are derived again as at creation, so each channel continues its earlier curve.
bool TDemoDatabase::Open(QString &error)
{
    TQuorSqliteConn conn;
    if (!conn.Open(DbFile(), false)) {
        error = conn.LastError();
        return false;
    }
    try {
        const TQuorRowSet r = selectSql(conn.Db(), QStringLiteral(
            "SELECT id_virtual_channel, serial_number, id_data_type, is_online, is_average_value, data_unit, "
            "bind_online_to_rec FROM tabVirtualChannels ORDER BY id_virtual_channel"));
        m_channels.clear();
        for (const QVariantList &row : r.Rows) {
            TDemoChannel c;
            c.Id = row[0].toInt();
            c.Serial = row[1].toInt();
            c.DataType = row[2].toInt();
            c.Online = row[3].toInt() != 0;
            c.Average = row[4].toInt() != 0;
            // An unbound channel, whose column is NULL or 0, converts to 0 and becomes its own
            // source.
            c.Source = row[6].toInt() > 0 ? row[6].toInt() : c.Id;
            c.Phase = c.Source * 37;
            setRangeOf(c, row[5].toString());  // following keeps each channel in its range
            m_channels.push_back(c);
        }
    } catch (const EQuorBase &e) {
        error = e.message();
        return false;
    }
    // The comma expression sets the message and yields false, so an empty channel table counts as
    // a failure.
    return !m_channels.empty() || (error = QStringLiteral("No channels in %1").arg(DbFile()), false);
}

// Returns how many samples were stored, or 0 if the file cannot be opened or the direct inserts
// fail. The connection is opened anew on each call and not held between ticks.
int TDemoDatabase::AppendNow(int tick)
{
    TQuorSqliteConn conn;
    if (!conn.Open(DbFile(), false))
        return 0;
    TQuorSqliteWriter w(conn.Db());
    // Taken once for all channels, so that the two halves of a pair get the same time and
    // therefore the same value.
    const TDateTime now = utcNow();
    int n = 0;
    // The readings of the writer operations' channels follow the transaction of the others.
    std::vector<std::pair<const TDemoChannel *, TQuorDbSample>> viaModule;
    w.Begin();
    try {
        for (const TDemoChannel &c : m_channels) {
            const TQuorDbSample s = sampleAt(c, now, tick, true);
            if (TDemoReadingWriter::Handles(c.DataType)) {
                // The pointer stays valid because nothing changes m_channels during this call.
                viaModule.emplace_back(&c, s);
                continue;
            }
            w.InsertSample(c.Id, c.DataType, s);
            ++n;
        }
        // A device warning comes and goes too.
        w.SetDeviceWarning(20000000 + 4 * 101, (tick / 10) % 2 == 1);
        // Also stores the warning state set just above, which is on for ticks 10 to 19 and off for
        // 20 to 29. The commit releases the write lock that the readings below need.
        w.Commit();
    } catch (const EQuorBase &e) {
        // Undoes the whole tick, and the return skips the collected readings too, so no channel
        // gets ahead of the others.
        conn.Db().rollback();
        std::fprintf(stderr, "append failed: %s\n", qPrintable(e.message()));
        return 0;
    }
    try {
        for (const auto &[c, s] : viaModule) {
            readings().WriteNow(*c, s);
            ++n;
        }
    } catch (const EQuorBase &e) {
        // The count so far is still returned, since the direct inserts are already committed.
        std::fprintf(stderr, "append failed: %s\n", qPrintable(e.message()));
    }
    return n;
}

// Never returns. A failed tick is reported and the next one tries again.
void TDemoDatabase::FollowForever()
{
    for (int tick = 1;; ++tick) {
        const int n = AppendNow(tick);
        std::printf("tick %d: %d samples appended\n", tick, n);
        std::fflush(stdout);
        // The pause starts after the append, so ticks lie the interval plus the working time
        // apart.
        QThread::sleep(std::max(1, m_o.IntervalSeconds));
    }
}
