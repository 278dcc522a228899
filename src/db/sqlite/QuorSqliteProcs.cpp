/*
 * Runs the program's database procedures as SQLite statements. A procedure method turns its
 * arguments into bind lists and UTC milliseconds, runs them through selectSql or execSql, and
 * hands back a TQuorProcResult with rows, named output values and a return code. Lists of channel
 * ids pass through parseIdsText and channelTypes first; the data type found there picks one of
 * sixteen sample tables and the columns it can supply. SQLite failures surface as EQuorSqlite
 * exceptions, which leaves return codes for expected outcomes such as a missing sample. The
 * methods share the connection m_db, and utcNow gives them a replaceable clock.
 */
#include "db/sqlite/QuorSqliteProcs.h"

#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <cmath>
#include <sqlite3.h>

// Keeps the native code as a number for IsBusy; a code that is empty or not numeric becomes 0,
// which does not count as busy.
EQuorSqlite::EQuorSqlite(const QSqlError &AError) : EQuorBase(AError.text()), NativeCode(AError.nativeErrorCode().toInt())
{
}

// SQLite holds the primary code in the low byte of an extended one: SQLITE_BUSY_SNAPSHOT is 517,
// and 517 & 0xff gives 5, which is SQLITE_BUSY.
bool EQuorSqlite::IsBusy() const
{
    // The primary code, also where extended codes are on.
    return (NativeCode & 0xff) == SQLITE_BUSY;
}

namespace quorsqlite {

namespace {
// Guards g_clock, which utcNow reads and setClock replaces, so the two may run in different
// threads.
QMutex g_clockLock;
std::function<TDateTime()> g_clock;

// Indexed by id_data_type - 1, so the order is part of the database format: type 5 is kTables[4],
// tabSensAlarms. tableKindOf has to agree with this order, because it decides which columns are
// read from the table.
const char *const kTables[16] = {
    "tabRqDataAnalog",   "tabRqDataBinary",    "tabRqAlarms",        "tabSensDataAnalog",
    "tabSensAlarms",     "tabSensDataBinary",  "tabLoggerDataAnalog", "tabLoggerDataBinary",
    "tabMulDataAnalog",  "tabMulDataBinary",   "tabMulAlarms",       "tabTarnDataAnalog",
    "tabTarnDataBinary", "tabTarnAlarms",      "tabWifiSensDataAnalog", "tabWifiSensAlarms"};
} // namespace

TDateTime utcNow()
{
    {
        // The installed clock runs while the lock is held, so it must not call utcNow or setClock
        // itself: QMutex is not recursive and the thread would wait for itself.
        QMutexLocker l(&g_clockLock);
        if (g_clock)
            return g_clock();
    }
    return dt::fromQDateTime(QDateTime::currentDateTimeUtc());
}

// An empty function brings back the system time, since utcNow tests g_clock before calling it.
void setClock(std::function<TDateTime()> clock)
{
    QMutexLocker l(&g_clockLock);
    g_clock = std::move(clock);
}

// Sample times are stored as whole UTC milliseconds; this pair is the border between them and
// TDateTime.
qint64 toDbTime(TDateTime utc) { return dt::toMSecs(utc); }
TDateTime fromDbTime(qint64 ms) { return dt::fromMSecs(ms); }

// Splits a comma-separated id list, allowing blanks around the numbers: "7, 3" gives 7 and 3. A
// blank list gives no ids, but an empty element, as in "7,,3", throws. Order and duplicates are
// kept here; channelTypes drops the duplicates.
QList<int> parseIdsText(const QString &ids)
{
    if (ids.size() > 2500)
        throw EQuorSqlite(QStringLiteral("The channel id list is longer than 2500 characters."));
    QList<int> out;
    if (ids.trimmed().isEmpty())
        return out;
    for (const QString &part : ids.split(QLatin1Char(','))) {
        bool ok = false;
        const QString t = part.trimmed();
        const int v = t.toInt(&ok);
        // toInt accepts a leading plus sign, so that form is refused separately.
        if (!ok || t.isEmpty() || t.startsWith(QLatin1Char('+')))
            throw EQuorSqlite(QStringLiteral("Invalid channel id in list: \"%1\"").arg(t));
        out.append(v);
    }
    return out;
}

// Gives an empty name for a type outside 1 to 16. Callers that put the name into SQL text test for
// that first, directly or through tableKindOf; the name itself can only come from kTables, as a
// table name cannot be bound as a value.
QString dataTableOf(int dbDataType)
{
    if (dbDataType < 1 || dbDataType > 16)
        return {};
    return QString::fromLatin1(kTables[dbDataType - 1]);
}

// Unknown covers the same types for which dataTableOf gives no name, so a test of either result is
// enough before building a query.
TTableKind tableKindOf(int dbDataType)
{
    switch (dbDataType) {
    case 1: case 4: case 7: case 9: case 12: case 15: return TTableKind::Analog;
    case 2: case 6: case 8: case 10: case 13: return TTableKind::Binary;
    case 3: case 5: case 11: case 14: case 16: return TTableKind::Alarm;
    default: return TTableKind::Unknown;
    }
}

namespace {
// Binds by position, so binds must follow the order of the question marks in sql. The returned
// query has been run and stands before its first row.
QSqlQuery prepared(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(db);
    // Set before the statement runs, as Qt requires; Qt then need not cache the rows already
    // passed.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw EQuorSqlite(q.lastError());
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &v = binds[i];
        // An empty text stays an empty text; only a null variant means SQL NULL.
        if (!v.isNull() && v.metaType().id() == QMetaType::QString && v.toString().isNull())
            q.bindValue(i, QString(QLatin1String("")));
        else
            q.bindValue(i, v);
    }
    if (!q.exec())
        throw EQuorSqlite(q.lastError());
    return q;
}
} // namespace

// Without binds the text goes straight to exec, which is the path the script batches of
// createObjects take. With binds the prepared query is dropped at once, since no rows are wanted.
void execSql(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    if (binds.isEmpty()) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw EQuorSqlite(q.lastError());
        return;
    }
    prepared(db, sql, binds);
}

TQuorRowSet selectSql(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = prepared(db, sql, binds);
    TQuorRowSet out = TQuorRowSet::Fetch(q);
    // Stepping to a later row can fail although exec succeeded, and the fetch then just ends
    // early. Without this test a partial result would pass for a complete one.
    if (q.lastError().isValid())
        throw EQuorSqlite(q.lastError());
    return out;
}

// Runs a creation script in one transaction and returns true when progress cancelled it, false
// when it was committed. SQLite rolls back CREATE statements too, so a cancelled or failed run
// leaves none of the script's objects behind. The caller must not have a transaction open already,
// because SQLite does not nest them.
bool createObjects(const QSqlDatabase &db, const QStringList &scriptLines,
                   const std::function<bool(int percent)> &progress)
{
    // A copy of a QSqlDatabase refers to the same connection; it is needed because transaction,
    // commit and rollback are not const.
    QSqlDatabase conn = db;
    if (!conn.transaction())
        throw EQuorSqlite(conn.lastError().text());
    bool cancelled = false;
    try {
        QString batch;
        const int count = int(scriptLines.size());
        for (int i = 0; i < count && !cancelled; ++i) {
            // Called before the line is handled, with the share including that line: four lines
            // report 25, 50, 75 and 100. A cancel at 100 still counts, since nothing has been
            // committed yet. Without a progress function the run cannot be cancelled.
            if (progress)
                cancelled = progress(int(std::lround((i + 1) * 100.0 / count)));
            if (cancelled)
                break;
            const QString &line = scriptLines[i];
            // A line holding just "go", in either case and with blanks around it, ends a batch and
            // is not sent to SQLite itself.
            if (line.trimmed().compare(QLatin1String("go"), Qt::CaseInsensitive) == 0) {
                if (!isEmptyBatch(batch))
                    execSql(db, batch);
                batch.clear();
            } else {
                batch += line;
                batch += QLatin1Char('\n');
            }
        }
        // The last batch needs no closing "go". The identification row comes after it because the
        // script has to create its table first; procVerifyAllObjects later expects exactly one
        // such row.
        if (!cancelled) {
            if (!isEmptyBatch(batch))
                execSql(db, batch);
            execSql(db, QStringLiteral("INSERT INTO keyDbIdentification (db_guid) VALUES (?)"),
                    {QUuid::createUuid().toString(QUuid::WithBraces).toUpper()});
        }
    } catch (...) {
        conn.rollback();
        throw;
    }
    if (cancelled) {
        conn.rollback();
        return true;
    }
    if (!conn.commit())
        throw EQuorSqlite(conn.lastError().text());
    return false;
}

// Built once on first use and then shared. The sample tables are taken from kTables, so a name
// changed there is also what procVerifyAllObjects looks for.
const QStringList &requiredTables()
{
    static const QStringList t = [] {
        QStringList l{"keyVersion", "keyDbIdentification", "keyDevTypes", "keyDataTypes", "keySensTypes",
                      "keyPhysChanNumbers", "tabGlobalConf", "tabSources", "tabDevices",
                      "tabVirtualChannels", "tabNotes", "tabNotesHist", "tabEventLog", "tabUsers",
                      "tabUserGroups", "tabGroupUserBind", "tabUVViews", "tabUVViewUserBind",
                      "tabUVViewGroupBind", "tabUVViewDeviceBind", "tabUVViewPreDevices", "tabDANConfs",
                      "tabDANConfUserBind", "tabDANConfGroupBind", "tabDANChanRestricts"};
        for (const char *n : kTables)
            l << QString::fromLatin1(n);
        return l;
    }();
    return t;
}

// Gives seven expressions for each known kind, in the order value, value_min, value_max, text,
// state, states, counted_states, with NULL where the kind has no such column. appendFlatRows
// copies them by position, so the number and order must stay the same in all three. The sample
// table must have the alias t.
QString valueColumns(TTableKind k)
{
    switch (k) {
    case TTableKind::Analog:
        return QStringLiteral("t.value, t.value_min, t.value_max, t.text, NULL, NULL, NULL");
    case TTableKind::Binary:
        return QStringLiteral("NULL, NULL, NULL, NULL, t.state, NULL, NULL");
    case TTableKind::Alarm:
        return QStringLiteral("NULL, NULL, NULL, t.text, t.state, t.states, t.counted_states");
    default:
        return {};
    }
}

} // namespace quorsqlite

using namespace quorsqlite;

namespace {

// timeShift is in minutes: 120 adds 7200000 ms. The cast comes before the multiplication because
// an int product would overflow from 35792 minutes on.
TDateTime shifted(qint64 utcMs, int timeShift)
{
    return fromDbTime(utcMs + qint64(timeShift) * 60000);
}
// The inverse of shifted: turns a time as the caller sees it back into stored UTC, ready to
// compare with date_time.
qint64 unshifted(TDateTime shown, int timeShift)
{
    return toDbTime(shown) - qint64(timeShift) * 60000;
}


// The user-view condition on d.serial_number: a device is shown when one of the user's views,
// bound directly or through a group, holds it. Binds: id_user twice.
const char *const kUvCondition =
    " AND d.serial_number IN (SELECT vd.serial_number FROM tabUVViewDeviceBind vd WHERE vd.id_view IN ("
    "SELECT vu.id_view FROM tabUVViewUserBind vu WHERE vu.id_user = ? "
    "UNION SELECT vg.id_view FROM tabUVViewGroupBind vg JOIN tabGroupUserBind gu ON gu.id_group = vg.id_group "
    "WHERE gu.id_user = ?))";

// Ends in "WHERE 1 = 1" so that callers can append conditions starting with AND, then the order.
// The left join keeps devices whose type is not in keyDevTypes. The alias o is the online channel
// bound to c, which channelOrder relies on.
const char *const kChannelSelect =
    "SELECT d.serial_number, c.id_virtual_channel, d.id_dev_type, c.id_data_type, d.dev_name, d.user_dev_name, "
    "d.user_dev_desc, kd.description AS dev_type_desc, c.chan_name, c.data_unit, c.user_chan_name, "
    "c.sms_dev_chan_name, c.user_chan_desc, c.phys_chan_number, c.chan_type_desc, c.decimal_places, "
    "c.bin_desc_0, c.bin_desc_1, c.is_online, c.bind_online_to_rec, d.sample_rate_in_sec, d.fresh_use_koef, "
    "d.fresh_koef, d.fresh_delay_in_sec, d.last_sample_from_ip, d.is_buffered_mode, "
    "d.buffered_mode_max_msg_cnt, c.is_average_value "
    "FROM tabVirtualChannels c JOIN tabDevices d ON d.serial_number = c.serial_number "
    "LEFT JOIN keyDevTypes kd ON kd.id_dev_type = d.id_dev_type "
    // pair_id / pair_rank keep an online channel and its bound record channel side by side
    "LEFT JOIN tabVirtualChannels o ON o.bind_online_to_rec = c.id_virtual_channel AND o.is_online = 1 "
    "WHERE 1 = 1";

// Places a record channel right behind the online channel bound to it. Say online channel 12 with
// physical number 3 is bound to record channel 40. Channel 12 sorts by 3, 12, 0; channel 40 finds
// 12 through o and sorts by 3, 12, 1, whatever its own physical number is. Channels without a
// partner use their own numbers and rank 2.
QString channelOrder(int order)
{
    const QString inDevice = QStringLiteral(
        "COALESCE(o.phys_chan_number, c.phys_chan_number), "
        "COALESCE(o.id_virtual_channel, CASE WHEN c.bind_online_to_rec IS NOT NULL AND c.is_online = 1 "
        "THEN c.id_virtual_channel END, c.id_virtual_channel), "
        "CASE WHEN c.is_online = 1 AND c.bind_online_to_rec IS NOT NULL THEN 0 WHEN o.id_virtual_channel IS NOT NULL "
        "THEN 1 ELSE 2 END, c.id_virtual_channel");
    // Order 2 sorts by the name shown, the user's own unless it is blank; the serial number after
    // it keeps the channels of two devices with equal names from mixing. Other values sort by
    // serial number.
    if (order == 2)
        return QStringLiteral(" ORDER BY COALESCE(NULLIF(TRIM(d.user_dev_name), ''), d.dev_name), d.serial_number, ") +
               inDevice;
    return QStringLiteral(" ORDER BY d.serial_number, ") + inDevice;
}

} // namespace

// The fifteen names have to match the values appendFlatRows writes, position by position.
// date_time carries the caller's time shift, date_time_2 is the same moment in UTC.
QStringList TQuorSqliteProcs::flatDataColumns()
{
    return {"id_virtual_channel", "date_time", "date_time_2", "interrupt", "alarm_1", "alarm_2", "value",
            "value_min", "value_max", "text", "state", "states", "counted_states", "note", "note_exists"};
}

// Looks up the data type of each id, keeping the order of the list. Unknown ids are left out
// without an error, and a repeated id counts once: 7, 3, 7 gives 7 and 3, so its samples are not
// returned twice.
std::vector<TQuorSqliteProcs::ChanType> TQuorSqliteProcs::channelTypes(const QList<int> &ids) const
{
    std::vector<ChanType> out;
    for (int id : ids) {
        const TQuorRowSet r = selectSql(m_db, QStringLiteral("SELECT id_data_type FROM tabVirtualChannels WHERE id_virtual_channel = ?"), {id});
        if (r.IsEmpty())
            continue;
        bool dup = false;
        for (const ChanType &c : out)
            dup = dup || c.id == id;
        if (!dup)
            out.push_back({id, r.Value(0, 0).toInt()});
    }
    return out;
}

// The caller's wish comes first: without applyUvFilter the configuration is not even read.
bool TQuorSqliteProcs::userViewsActive(bool applyUvFilter) const
{
    if (!applyUvFilter)
        return false;
    const TQuorRowSet r = selectSql(m_db, QStringLiteral("SELECT user_views_enabled FROM tabGlobalConf WHERE id_conf = 1"));
    // Without a configuration row the filter stays on: nobody sees devices by accident.
    return r.IsEmpty() || r.Value(0, 0).toInt() != 0;
}

// Reports whether the schema is complete, whether the fixed key rows are there, and how the
// database version compares with the caller's. Findings go into Out and ReturnValue stays 0, so a
// damaged database is not an error here unless a query itself fails.
TQuorProcResult TQuorSqliteProcs::procVerifyAllObjects(int versionMajor, int versionMinor) const
{
    TQuorProcResult res;
    const TQuorRowSet t = selectSql(m_db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    QSet<QString> have;
    // Lower case on both sides, because SQLite treats table names without regard to case.
    for (const QVariantList &row : t.Rows)
        have.insert(row[0].toString().toLower());
    bool allExists = true;
    for (const QString &n : requiredTables())
        allExists = allExists && have.contains(n.toLower());
    res.Out["all_exists"] = allExists;

    bool keysOk = false;
    int check = 0;
    // The counts are read only when the tables exist, since a SELECT from a missing table would
    // throw instead of reporting. All 16 data types, all 13 device types and exactly one
    // identification and one configuration row are required.
    if (allExists) {
        const TQuorRowSet dts = selectSql(m_db, QStringLiteral("SELECT COUNT(*) FROM keyDataTypes WHERE id_data_type BETWEEN 1 AND 16"));
        const TQuorRowSet dvs = selectSql(m_db, QStringLiteral("SELECT COUNT(*) FROM keyDevTypes WHERE id_dev_type BETWEEN 1 AND 13"));
        const TQuorRowSet ids = selectSql(m_db, QStringLiteral("SELECT COUNT(*) FROM keyDbIdentification"));
        const TQuorRowSet conf = selectSql(m_db, QStringLiteral("SELECT COUNT(*) FROM tabGlobalConf"));
        keysOk = dts.Value(0, 0).toInt() == 16 && dvs.Value(0, 0).toInt() == 13 && ids.Value(0, 0).toInt() == 1 &&
                 conf.Value(0, 0).toInt() == 1;
    }
    // Tested apart from all_exists, so the version is still compared when some other table is
    // missing.
    if (have.contains(QStringLiteral("keyversion"))) {
        const TQuorRowSet v = selectSql(m_db, QStringLiteral(
            "SELECT major, minor FROM keyVersion WHERE version_order = (SELECT MAX(version_order) FROM keyVersion)"));
        // An empty version table, or two rows sharing the highest version_order, gives no clear
        // version. The check result then stays 0, as for equal versions, and keys_ok being false
        // tells the two apart.
        if (v.RecordCount() == 1) {
            // The minor numbers count only when the major ones are equal: caller 3.2 against
            // database 3.1 gives 1, caller 2.9 against 3.0 gives -1.
            const int ma = v.Value(0, 0).toInt(), mi = v.Value(0, 1).toInt();
            // > 0: the database is older than the caller, < 0: newer.
            check = versionMajor != ma ? (versionMajor > ma ? 1 : -1) : (versionMinor > mi ? 1 : versionMinor < mi ? -1 : 0);
        } else {
            keysOk = false;
        }
    } else {
        keysOk = false;
    }
    res.Out["keys_ok"] = keysOk;
    res.Out["version_check_result"] = check;
    res.ReturnValue = 0;
    return res;
}

// A database without an identification row gives an empty row set, not an error.
TQuorProcResult TQuorSqliteProcs::procSelectDbGuid() const
{
    TQuorProcResult res;
    res.Rows = selectSql(m_db, QStringLiteral("SELECT db_guid FROM keyDbIdentification LIMIT 1"));
    return res;
}

// Builds the channel list by appending conditions to kChannelSelect. Binds are added together with
// their condition, serial number first and then idUser twice, so their order follows the question
// marks; a new condition must keep to that. Without a serial number all devices are listed.
TQuorProcResult TQuorSqliteProcs::procSelectDevicesVirtChans(std::optional<int> serialNumber, bool disableFilter,
                                                             int order, int idUser, bool applyUvFilter) const
{
    QString sql = QString::fromLatin1(kChannelSelect);
    QVariantList binds;
    if (serialNumber) {
        sql += QStringLiteral(" AND d.serial_number = ?");
        binds << *serialNumber;
    }
    if (!disableFilter)
        sql += QStringLiteral(" AND d.enabled_for_viewer = 1 AND c.enabled_for_viewer = 1");
    if (userViewsActive(applyUvFilter)) {
        sql += QString::fromLatin1(kUvCondition);
        binds << idUser << idUser;
    }
    sql += channelOrder(order);
    TQuorProcResult res;
    res.Rows = selectSql(m_db, sql, binds);
    return res;
}

// Takes the channel list without user views, which makes the user id -1 irrelevant, and adds the
// first and last sample time of each channel. These times are UTC, as there is no shift argument.
// It runs one more query per channel that has a sample table.
TQuorProcResult TQuorSqliteProcs::procSelectDevicesVirtChansDataBounds(bool disableFilter, int order) const
{
    TQuorProcResult res = procSelectDevicesVirtChans(std::nullopt, disableFilter, order, -1, false);
    TQuorRowSet &rs = res.Rows;
    const int idCol = rs.FieldIndex("id_virtual_channel");
    const int dtCol = rs.FieldIndex("id_data_type");
    // The new columns go at the end, so the positions found above stay valid.
    rs.Columns << "min_data_date" << "max_data_date";
    for (QVariantList &row : rs.Rows) {
        const QString table = dataTableOf(row[dtCol].toInt());
        QVariant mn, mx;
        if (!table.isEmpty()) {
            const TQuorRowSet b = selectSql(m_db, QStringLiteral("SELECT MIN(date_time), MAX(date_time) FROM %1 WHERE id_virtual_channel = ?").arg(table), {row[idCol]});
            // MIN and MAX return one row even when there are no samples, with NULL in it, so the
            // value is tested and not the row count.
            if (!b.Value(0, 0).isNull()) {
                mn = fromDbTime(b.Value(0, 0).toLongLong());
                mx = fromDbTime(b.Value(0, 1).toLongLong());
            }
        }
        // Appended for channels without samples or without a table too, as null values, so that
        // every row is as long as Columns.
        row << mn << mx;
    }
    return res;
}

// Finds the earliest and latest sample over all listed channels together. Both outputs are null
// when none of them has a sample.
TQuorProcResult TQuorSqliteProcs::procGetFirstLastDataDate(const QString &ids, int timeShift) const
{
    TQuorProcResult res;
    // Optionals and not a zero start value, since 0 ms is itself a valid time and would win as the
    // minimum.
    std::optional<qint64> first, last;
    for (const ChanType &c : channelTypes(parseIdsText(ids))) {
        const QString table = dataTableOf(c.dataType);
        if (table.isEmpty())
            continue;
        const TQuorRowSet b = selectSql(m_db, QStringLiteral("SELECT MIN(date_time), MAX(date_time) FROM %1 WHERE id_virtual_channel = ?").arg(table), {c.id});
        if (b.Value(0, 0).isNull())
            continue;
        const qint64 mn = b.Value(0, 0).toLongLong(), mx = b.Value(0, 1).toLongLong();
        if (!first || mn < *first)
            first = mn;
        if (!last || mx > *last)
            last = mx;
    }
    res.Out["first_date"] = first ? QVariant(shifted(*first, timeShift)) : QVariant();
    res.Out["last_date"] = last ? QVariant(shifted(*last, timeShift)) : QVariant();
    return res;
}

// Stops at the first channel with a sample, and LIMIT 1 keeps SQLite from reading further rows of
// it. An empty list gives false.
TQuorProcResult TQuorSqliteProcs::procIsAnyData(const QString &ids) const
{
    TQuorProcResult res;
    bool any = false;
    for (const ChanType &c : channelTypes(parseIdsText(ids))) {
        const QString table = dataTableOf(c.dataType);
        if (table.isEmpty())
            continue;
        any = !selectSql(m_db, QStringLiteral("SELECT 1 FROM %1 WHERE id_virtual_channel = ? LIMIT 1").arg(table), {c.id}).IsEmpty();
        if (any)
            break;
    }
    res.Out["data_exists"] = any;
    return res;
}

// Appends one channel's samples in time order, with their notes, in the layout of flatDataColumns.
// from and to are UTC milliseconds and both ends are included; only the shown time gets timeShift.
// A type without a table adds nothing, so callers need no test of their own.
void TQuorSqliteProcs::appendFlatRows(TQuorRowSet &out, const ChanType &c, qint64 from, qint64 to, int timeShift) const
{
    const TTableKind kind = tableKindOf(c.dataType);
    if (kind == TTableKind::Unknown)
        return;
    // A note belongs to a sample through the same channel and exact time. The left join keeps
    // samples without one; the id_note test then gives note_exists as 0.
    const QString sql = QStringLiteral(
        "SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2, %1, n.note, "
        "n.id_note IS NOT NULL FROM %2 t LEFT JOIN tabNotes n ON n.id_virtual_channel = t.id_virtual_channel "
        "AND n.date_time = t.date_time WHERE t.id_virtual_channel = ? AND t.date_time >= ? AND t.date_time <= ? "
        "ORDER BY t.date_time").arg(valueColumns(kind), dataTableOf(c.dataType));
    const TQuorRowSet r = selectSql(m_db, sql, {c.id, from, to});
    for (const QVariantList &row : r.Rows) {
        const qint64 ms = row[1].toLongLong();
        QVariantList o;
        o.reserve(15);
        o << row[0] << shifted(ms, timeShift) << fromDbTime(ms) << row[2].toBool() << row[3].toBool() << row[4].toBool();
        // Positions 5 to 11 are the seven expressions of valueColumns; the note follows at 12 and
        // its flag at 13.
        for (int i = 5; i < 12; ++i)
            o << row[i];
        o << row[12] << row[13].toBool();
        out.Rows.push_back(std::move(o));
    }
}

// The bounds are UTC milliseconds, both included as in appendFlatRows, so the count covers the
// same samples. An unknown channel or type counts as 0.
int TQuorSqliteProcs::countSamples(int idVirtualChannel, qint64 fromUtcMs, qint64 toUtcMs) const
{
    const std::vector<ChanType> ct = channelTypes({idVirtualChannel});
    if (ct.empty() || dataTableOf(ct[0].dataType).isEmpty())
        return 0;
    return selectSql(m_db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_virtual_channel = ? AND date_time >= ? AND date_time <= ?")
                               .arg(dataTableOf(ct[0].dataType)), {idVirtualChannel, fromUtcMs, toUtcMs}).Value(0, 0).toInt();
}

// The dates come in the caller's shifted time and are turned into UTC once for all channels. Rows
// are grouped by channel in the order of the id list and sorted by time within a channel, not
// across the channels.
TQuorProcResult TQuorSqliteProcs::procSelectFlatData(const QString &ids, TDateTime firstDate, TDateTime lastDate,
                                                     int timeShift) const
{
    TQuorProcResult res;
    res.Rows.Columns = flatDataColumns();
    const qint64 from = unshifted(firstDate, timeShift), to = unshifted(lastDate, timeShift);
    for (const ChanType &c : channelTypes(parseIdsText(ids)))
        appendFlatRows(res.Rows, c, from, to, timeShift);
    return res;
}

// Like procSelectFlatData, but the range ends at the current time of utcNow and reaches
// histLenInSec back.
TQuorProcResult TQuorSqliteProcs::procSelectOnlineFlatData(const QString &ids, int histLenInSec, int timeShift) const
{
    TQuorProcResult res;
    res.Rows.Columns = flatDataColumns();
    const qint64 to = toDbTime(utcNow());
    // Widened before the multiplication to avoid overflow: 3600 seconds become 3600000 ms. A
    // negative length counts as 0, which keeps from from passing to.
    const qint64 from = to - qint64(std::max(0, histLenInSec)) * 1000;
    for (const ChanType &c : channelTypes(parseIdsText(ids)))
        appendFlatRows(res.Rows, c, from, to, timeShift);
    return res;
}

// Gives the states in force when a range begins. The comparison is strict, while
// procSelectFlatData includes its first date, so a sample exactly at firstDate is found there and
// not here too. Channels of other kinds, or without an earlier sample, get no row.
TQuorProcResult TQuorSqliteProcs::procSelectLastAlarmStates(const QString &ids, TDateTime firstDate, int timeShift) const
{
    TQuorProcResult res;
    res.Rows.Columns = QStringList{"id_virtual_channel", "states"};
    const qint64 from = unshifted(firstDate, timeShift);
    for (const ChanType &c : channelTypes(parseIdsText(ids))) {
        if (tableKindOf(c.dataType) != TTableKind::Alarm)
            continue;
        const TQuorRowSet r = selectSql(m_db, QStringLiteral(
            "SELECT states FROM %1 WHERE id_virtual_channel = ? AND date_time < ? ORDER BY date_time DESC LIMIT 1")
            .arg(dataTableOf(c.dataType)), {c.id, from});
        if (!r.IsEmpty())
            // As stored: integer states are decoded by the reader, as in the history rows.
            res.Rows.Rows.push_back({c.id, r.Value(0, 0)});
    }
    return res;
}

// Finds the nearest sample before marginDate, or after it when preMargin is false; a sample
// exactly at the margin does not count. ReturnValue is 1 with null outputs until one is found,
// then 0.
TQuorProcResult TQuorSqliteProcs::procSelectMarginSampleBinDateState(int idVirtualChannel, TDateTime marginDate,
                                                                     int timeShift, bool preMargin) const
{
    TQuorProcResult res;
    res.ReturnValue = 1;
    res.Out["date_time"] = QVariant();
    res.Out["state"] = QVariant();
    res.Out["interrupt"] = QVariant();
    const std::vector<ChanType> ct = channelTypes({idVirtualChannel});
    // Analog tables are ruled out because the query reads the state column, which valueColumns
    // takes only from binary and alarm tables.
    if (ct.empty() || tableKindOf(ct[0].dataType) == TTableKind::Analog || tableKindOf(ct[0].dataType) == TTableKind::Unknown)
        return res;
    const qint64 m = unshifted(marginDate, timeShift);
    const QString sql = preMargin
        ? QStringLiteral("SELECT date_time, state, interrupt FROM %1 WHERE id_virtual_channel = ? AND date_time < ? ORDER BY date_time DESC LIMIT 1")
        : QStringLiteral("SELECT date_time, state, interrupt FROM %1 WHERE id_virtual_channel = ? AND date_time > ? ORDER BY date_time LIMIT 1");
    const TQuorRowSet r = selectSql(m_db, sql.arg(dataTableOf(ct[0].dataType)), {idVirtualChannel, m});
    if (r.IsEmpty())
        return res;
    res.ReturnValue = 0;
    res.Out["date_time"] = shifted(r.Value(0, 0).toLongLong(), timeShift);
    res.Out["state"] = r.Value(0, 1).toInt() != 0;
    res.Out["interrupt"] = r.Value(0, 2).toInt() != 0;
    return res;
}

// Gives the newest sample of each visible online channel, with its freshness and alarm flags.
// Channels that have no sample yet get no row, so the result can be shorter than the channel list.
TQuorProcResult TQuorSqliteProcs::procSelectOnlineValues(int timeShift, int idUser, bool applyUvFilter) const
{
    TQuorProcResult res;
    TQuorRowSet &out = res.Rows;
    out.Columns = QStringList{"id_virtual_channel", "is_fresh", "is_warning", "serial_number", "phys_chan_number",
                              "value", "anlg_value", "bin_value", "anlg_value_min", "anlg_value_max", "is_alarm_on",
                              "alarm_1_lo", "alarm_2_hi", "sample_date_time", "freshness_in_sec", "order_dev_name"};
    QString sql = QStringLiteral(
        "SELECT c.id_virtual_channel, c.id_data_type, d.serial_number, c.phys_chan_number, d.is_warning, "
        "COALESCE(d.sample_rate_in_sec, 60), COALESCE(d.fresh_use_koef, 0), COALESCE(d.fresh_koef, 1), "
        "COALESCE(d.fresh_delay_in_sec, 0), COALESCE(NULLIF(TRIM(d.user_dev_name), ''), d.dev_name) "
        "FROM tabVirtualChannels c JOIN tabDevices d ON d.serial_number = c.serial_number "
        "WHERE c.is_online = 1 AND d.enabled_for_viewer = 1 AND c.enabled_for_viewer = 1");
    QVariantList binds;
    if (userViewsActive(applyUvFilter)) {
        sql += QString::fromLatin1(kUvCondition);
        binds << idUser << idUser;
    }
    sql += QStringLiteral(" ORDER BY d.serial_number, c.phys_chan_number, c.id_virtual_channel");
    const TQuorRowSet chans = selectSql(m_db, sql, binds);
    // Read once before the loop, so that all channels are measured against the same moment.
    const qint64 now = toDbTime(utcNow());
    for (const QVariantList &c : chans.Rows) {
        const int dataType = c[1].toInt();
        const TTableKind kind = tableKindOf(dataType);
        if (kind == TTableKind::Unknown)
            continue;
        // Five expressions for every kind, so that the results below sit at fixed positions: value
        // at 3, minimum 4, maximum 5, state 6, states 7.
        const QString cols = kind == TTableKind::Analog
            ? QStringLiteral("value, value_min, value_max, NULL, NULL")
            : kind == TTableKind::Binary ? QStringLiteral("NULL, NULL, NULL, state, NULL")
                                         : QStringLiteral("NULL, NULL, NULL, state, states");
        const TQuorRowSet s = selectSql(m_db, QStringLiteral(
            "SELECT date_time, alarm_1, alarm_2, %1 FROM %2 WHERE id_virtual_channel = ? ORDER BY date_time DESC LIMIT 1")
            .arg(cols, dataTableOf(dataType)), {c[0]});
        if (s.IsEmpty())
            continue;
        const qint64 t = s.Value(0, 0).toLongLong();
        const bool a1 = s.Value(0, 1).toInt() != 0, a2 = s.Value(0, 2).toInt() != 0;
        bool statesOn = false;
        for (char b : s.Value(0, 7).toByteArray())
            statesOn = statesOn || b != 0;
        const qint64 ageSec = (now - t) / 1000;
        const double rate = c[5].toDouble();
        // The age limit in seconds is the sample rate, multiplied by the factor when that is
        // switched on, plus the delay. With rate 60, factor 2 and delay 30 the limit is 150: a
        // sample 150 seconds old is still fresh, one of 151 is not.
        const double limit = (c[6].toInt() != 0 ? rate * c[7].toDouble() : rate) + c[8].toDouble();
        const QVariant anlg = s.Value(0, 3), bin = s.Value(0, 6);
        QVariantList row;
        // The values follow out.Columns by position. "value" holds the reading for analog channels
        // and the state as a number for the others, while anlg_value and bin_value are null where
        // the kind does not have them.
        row << c[0] << (double(ageSec) <= limit ? 1 : 0) << c[4].toInt() << c[2] << c[3]
            << (kind == TTableKind::Analog ? anlg : QVariant(bin.toInt())) << anlg
            << (bin.isNull() ? QVariant() : QVariant(bin.toInt() != 0)) << s.Value(0, 4) << s.Value(0, 5)
            << ((a1 || a2 || statesOn) ? 1 : 0) << (a1 ? 1 : 0) << (a2 ? 1 : 0) << shifted(t, timeShift)
            << int(ageSec) << c[9];
        out.Rows.push_back(std::move(row));
    }
    return res;
}

namespace {
// The name stored beside a note as text. No user gives an empty text, an id not in tabUsers gives
// "#12" for 12.
QString userText(const QSqlDatabase &db, std::optional<int> idUser)
{
    if (!idUser)
        return {};
    const TQuorRowSet u = selectSql(db, QStringLiteral("SELECT nick, TRIM(name || ' ' || surname) FROM tabUsers WHERE id_user = ?"), {*idUser});
    if (u.IsEmpty())
        return QStringLiteral("#%1").arg(*idUser);
    // Empty when both names are blank or one of them is NULL, since joining with NULL gives NULL
    // in SQL; the nick then stands alone.
    const QString full = u.Value(0, 1).toString();
    return full.isEmpty() ? u.Value(0, 0).toString() : u.Value(0, 0).toString() + " (" + full + ")";
}

// The table of the ids an AUTOINCREMENT key has given exists once such a table was made.
bool hasNoteSequence(const QSqlDatabase &db)
{
    // Asked first because SQLite refuses a statement that names a missing table. When it exists,
    // procInsUpdNote counts it in: highest id 5 in tabNotes, 8 in tabNotesHist and 8 in the
    // sequence give 9 as the next id, and empty tables give 1.
    return !selectSql(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'")).IsEmpty();
}

// 0 when the sample exists, -2 for an unknown channel, -3 for a missing sample.
int checkSample(const QSqlDatabase &db, int idVirtualChannel, qint64 ms)
{
    const TQuorRowSet c = selectSql(db, QStringLiteral("SELECT id_data_type FROM tabVirtualChannels WHERE id_virtual_channel = ?"), {idVirtualChannel});
    if (c.IsEmpty())
        return -2;
    // A channel whose data type has no sample table is answered like an unknown one.
    const QString table = dataTableOf(c.Value(0, 0).toInt());
    if (table.isEmpty())
        return -2;
    const TQuorRowSet s = selectSql(db, QStringLiteral("SELECT 1 FROM %1 WHERE id_virtual_channel = ? AND date_time = ?").arg(table), {idVirtualChannel, ms});
    return s.IsEmpty() ? -3 : 0;
}
} // namespace

// Adds, changes or, with an empty text, deletes the note of one sample. dateTime is UTC without
// any shift and must match the sample's stored millisecond, as checkSample looks for equality. Its
// codes -2 and -3 are passed on, -4 means the text is too long, and 0 means done, also when there
// was no note to delete. These refusals come before the transaction, so nothing has to be undone.
TQuorProcResult TQuorSqliteProcs::procInsUpdNote(int idVirtualChannel, TDateTime dateTime, const QString &note,
                                                 std::optional<int> idUser) const
{
    TQuorProcResult res;
    const qint64 ms = toDbTime(dateTime);
    res.ReturnValue = checkSample(m_db, idVirtualChannel, ms);
    if (res.ReturnValue != 0)
        return res;
    if (note.size() > 4000) {
        // Refused rather than cut: a shortened note would be stored as if complete.
        res.ReturnValue = -4;
        return res;
    }
    // The history copy and the change of the note belong in one transaction, so that neither can
    // be stored without the other.
    QSqlDatabase db = m_db;
    if (!db.transaction())
        throw EQuorSqlite(db.lastError().text());
    try {
        const TDateTime now = utcNow();
        const QString who = userText(m_db, idUser);
        const QVariant uid = idUser ? QVariant(*idUser) : QVariant(QMetaType(QMetaType::Int));
        // Whether a row exists decides between changing and inserting. Its date, user text and
        // note are read now because the update overwrites them.
        const TQuorRowSet old = selectSql(m_db, QStringLiteral("SELECT id_note, insert_date, user_str, note FROM tabNotes WHERE id_virtual_channel = ? AND date_time = ?"), {idVirtualChannel, ms});
        if (!old.IsEmpty()) {
            const QVariant idNote = old.Value(0, 0);
            // The old text goes into the history under the same id before it is replaced or
            // deleted, with the date and user it was written under.
            execSql(m_db, QStringLiteral("INSERT INTO tabNotesHist (id_note, insert_date, user_str, note) VALUES (?, ?, ?, ?)"),
                    {idNote, old.Value(0, 1), old.Value(0, 2), old.Value(0, 3)});
            if (note.isEmpty())
                execSql(m_db, QStringLiteral("DELETE FROM tabNotes WHERE id_note = ?"), {idNote});
            else
                execSql(m_db, QStringLiteral("UPDATE tabNotes SET note = ?, insert_date = ?, id_user = ?, user_str = ? WHERE id_note = ?"),
                        {note, now, uid, who, idNote});
        } else if (!note.isEmpty()) {
            // A note id is never given again: the history of a deleted note stays under its id,
            // so a new note must not inherit it. Databases made before the ids were kept
            // unique by the table itself get the next id past every one used so far.
            execSql(m_db, QStringLiteral(
                "INSERT INTO tabNotes (id_note, id_virtual_channel, date_time, note, insert_date, id_user, user_str) "
                "VALUES ((SELECT MAX(m) + 1 FROM (SELECT COALESCE(MAX(id_note), 0) AS m FROM tabNotes "
                "UNION ALL SELECT COALESCE(MAX(id_note), 0) FROM tabNotesHist%1)), ?, ?, ?, ?, ?, ?)")
                .arg(hasNoteSequence(m_db) ? QStringLiteral(" UNION ALL SELECT seq FROM sqlite_sequence WHERE name = 'tabNotes'") : QString()),
                    {idVirtualChannel, ms, note, now, uid, who});
        }
        // Inside the try block, so that a failed commit is rolled back as well and the connection
        // is not left in an open transaction.
        if (!db.commit())
            throw EQuorSqlite(db.lastError().text());
    } catch (...) {
        db.rollback();
        throw;
    }
    return res;
}

// Return codes: 0 with the outputs filled, 1 when the sample exists but has no note, -2 or -3 from
// checkSample. Only 0 comes with outputs.
TQuorProcResult TQuorSqliteProcs::procSelectNote(int idVirtualChannel, TDateTime dateTime) const
{
    TQuorProcResult res;
    const qint64 ms = toDbTime(dateTime);
    res.ReturnValue = checkSample(m_db, idVirtualChannel, ms);
    if (res.ReturnValue != 0)
        return res;
    const TQuorRowSet n = selectSql(m_db, QStringLiteral("SELECT note, insert_date, user_str, id_note FROM tabNotes WHERE id_virtual_channel = ? AND date_time = ?"), {idVirtualChannel, ms});
    if (n.IsEmpty()) {
        res.ReturnValue = 1;
        return res;
    }
    res.Out["note"] = n.Value(0, 0).toString();
    // Read as a double because procInsUpdNote binds this date as a TDateTime, unlike date_time,
    // which is stored in milliseconds.
    res.Out["insert_date"] = n.Value(0, 1).toDouble();
    res.Out["user_str"] = n.Value(0, 2).toString();
    res.Out["id_note"] = n.Value(0, 3).toInt();
    return res;
}

// Stamps the event with utcNow, not with a time from the caller. The origin is cut to 255
// characters, the description is stored whole.
TQuorProcResult TQuorSqliteProcs::procInsertEvent(int idEventLevel, int idEventType, const QString &description,
                                                  int idUser, const QString &origin) const
{
    TQuorProcResult res;
    execSql(m_db, QStringLiteral("INSERT INTO tabEventLog (date_time, id_event_level, id_event_type, description, id_user, origin) VALUES (?, ?, ?, ?, ?, ?)"),
            {utcNow(), idEventLevel, idEventType, description, idUser, origin.left(255)});
    return res;
}

// ReturnValue 1 and an id mean the password fits the stored hash. An unknown nick and a wrong
// password give the same answer, a null id_user, so the caller cannot tell them apart.
TQuorProcResult TQuorSqliteProcs::procUVCanLogIn(const QString &nick, const QString &password) const
{
    TQuorProcResult res;
    res.Out["id_user"] = QVariant();
    const TQuorRowSet u = selectSql(m_db, QStringLiteral("SELECT id_user, password_hash FROM tabUsers WHERE nick = ?"), {nick.left(255)});
    if (!u.IsEmpty() && verifyPassword(password.left(255), u.Value(0, 1).toString())) {
        res.ReturnValue = 1;
        res.Out["id_user"] = u.Value(0, 0).toInt();
    }
    return res;
}

TQuorProcResult TQuorSqliteProcs::procGetGlobalConf() const
{
    TQuorProcResult res;
    const TQuorRowSet r = selectSql(m_db, QStringLiteral(
        "SELECT online_acq_compress_enabled, compress_store_all_chans_when_one, user_views_enabled FROM tabGlobalConf WHERE id_conf = 1"));
    // The three settings have no defaults here, so a missing row throws. userViewsActive reads the
    // same row but takes its absence as "filter on".
    if (r.IsEmpty())
        throw EQuorSqlite(QStringLiteral("The global configuration row is missing."));
    res.Out["online_acq_compress_enabled"] = r.Value(0, 0).toInt() != 0;
    res.Out["compress_store_all_chans_when_one"] = r.Value(0, 1).toInt() != 0;
    res.Out["user_views_enabled"] = r.Value(0, 2).toInt() != 0;
    return res;
}
