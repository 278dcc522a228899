#include "db/sqlite/TQuorSelectDataThreadSqlite.h"

#include "db/sqlite/QuorSqliteProcs.h"
#include "model/QuorExceptions.h"
#include "db/load/QuorFlatDataFill.h"
#include "db/load/TQuorSelectDataThreadTypes.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"

#include <sqlite3.h>

#include <algorithm>

using namespace quorsqlite;

namespace {

// Raw columns of a statement: 0 id, 1 date_time (ms), 2 interrupt, 3 alarm_1, 4 alarm_2,
// 5 value, 6 value_min, 7 value_max, 8 text, 9 state, 10 states, 11 counted_states, 12 note,
// 13 note exists. Result column k of the procedure maps to raw column kRaw[k].
constexpr int kRaw[15] = {0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

void bindAll(sqlite3_stmt *s, const QVariantList &binds)
{
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &v = binds[i];
        if (v.isNull())
            sqlite3_bind_null(s, i + 1);
        else if (v.metaType().id() == QMetaType::Double)
            sqlite3_bind_double(s, i + 1, v.toDouble());
        else if (v.metaType().id() == QMetaType::QString) {
            const QByteArray u = v.toString().toUtf8();
            sqlite3_bind_text(s, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        } else
            sqlite3_bind_int64(s, i + 1, v.toLongLong());
    }
}

// Value columns that a table kind's statement selects as constant NULLs (the row reader leaves
// them at their null values instead of asking for each).
enum : std::uint8_t { kNullValues = 1, kNullText = 2, kNullState = 4, kNullStates = 8 };

std::uint8_t nullColumnsOf(TTableKind AKind)
{
    switch (AKind) {
    case TTableKind::Analog: return kNullState | kNullStates;
    case TTableKind::Binary: return kNullValues | kNullText | kNullStates;
    case TTableKind::Alarm: return kNullValues;
    default: return 0;
    }
}

// A channel's rows in a range (bound: channel, first and last time), in time order, with the
// notes at their times. A note belongs to the row of its channel and time, so only a note inside
// the range can join a row: for a channel without one, constant NULLs stand in for the notes
// and the per-row lookup is saved.
QString historySql(const QString &AValues, const QString &ATable, bool ANotes)
{
    return QStringLiteral("SELECT t.id_virtual_channel, t.date_time, t.interrupt, t.alarm_1, t.alarm_2, %1, %3 "
                          "FROM %2 t %4WHERE t.id_virtual_channel = ? AND t.date_time >= ? AND t.date_time <= ? "
                          "ORDER BY t.date_time")
        .arg(AValues, ATable,
             ANotes ? QStringLiteral("n.note, n.id_note IS NOT NULL") : QStringLiteral("NULL, 0"),
             ANotes ? QStringLiteral("LEFT JOIN tabNotes n ON n.id_virtual_channel = t.id_virtual_channel "
                                     "AND n.date_time = t.date_time ")
                    : QString());
}

// Called by SQLite every few hundred virtual machine steps of a running statement: a set
// abort ends it. This also catches an abort that came just before a statement started, which
// sqlite3_interrupt alone would miss.
int abortCheck(void *ds)
{
    return static_cast<const TQuorSelectDataset *>(ds)->Aborted() ? 1 : 0;
}

} // namespace

TQuorSqliteSelectDataset::TQuorSqliteSelectDataset(const QString &AFileName, bool AReadOnly)
    : m_file(AFileName), m_readOnly(AReadOnly)
{
}

// A part reader: the given statements of a parent, read on a handle of its own.
TQuorSqliteSelectDataset::TQuorSqliteSelectDataset(const TQuorSqliteSelectDataset &AParent, std::vector<Stmt> AStmts)
    : m_file(AParent.m_file), m_readOnly(AParent.m_readOnly)
{
    m_stmts = std::move(AStmts);
    m_timeShift = AParent.m_timeShift;
    m_shiftMs = AParent.m_shiftMs;
    m_custom = true;
    m_prepared = true;
}

std::unique_ptr<TQuorSelectDataset> TQuorSqliteSelectDataset::CreatePartReader(const std::vector<int> &AParts)
{
    std::vector<Stmt> stmts;
    for (int i : AParts)
        if (i >= 0 && i < int(m_stmts.size()))
            stmts.push_back(m_stmts[std::size_t(i)]);
    std::unique_ptr<TQuorSqliteSelectDataset> part(new TQuorSqliteSelectDataset(*this, std::move(stmts)));
    part->m_parent = this;
    std::lock_guard<std::mutex> l(m_handleLock);
    m_parts.push_back(part.get());
    if (Aborted())
        part->AbortQuery();
    return part;
}

TQuorSqliteSelectDataset::~TQuorSqliteSelectDataset()
{
    if (m_parent) {
        std::lock_guard<std::mutex> l(m_parent->m_handleLock);
        auto &v = m_parent->m_parts;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    finalizeCurrent();
    std::lock_guard<std::mutex> l(m_handleLock);
    m_db = nullptr;
    if (m_raw)
        closeRaw(m_raw);
    m_raw = nullptr;
}

void TQuorSqliteSelectDataset::prepareKind(int ATimeShift, bool AOnline, bool ACustom)
{
    m_timeShift = ATimeShift;
    m_shiftMs = qint64(ATimeShift) * 60000;
    m_online = AOnline;
    m_custom = ACustom;
    m_prepared = true;
    ResetAbort();
}

void TQuorSqliteSelectDataset::PrepareHistory(const QString &AIds, TDateTime AFrom, TDateTime ATo, int ATimeShift)
{
    m_ids = AIds;
    m_from = AFrom;
    m_to = ATo;
    m_countsFetched = false;
    m_dataTypes.clear();
    prepareKind(ATimeShift, false, false);
}

void TQuorSqliteSelectDataset::PrepareOnline(const QString &AIds, int AHistLenInSec, int ATimeShift)
{
    m_ids = AIds;
    m_histLen = AHistLenInSec;
    m_dataTypes.clear();
    prepareKind(ATimeShift, true, false);
}

void TQuorSqliteSelectDataset::PrepareCustom(const QString &ASql, const QVariantList &ABinds, int ATimeShift)
{
    // A statement of one's own is read as it is.
    Stmt st;
    st.Sql = ASql;
    st.Binds = ABinds;
    m_stmts = {st};
    prepareKind(ATimeShift, m_online, true);
}

void TQuorSqliteSelectDataset::BeginThread()
{
    // A part reader needs only the handle for its rows.
    if (!m_parent && !m_conn.Open(m_file, m_readOnly))
        throw EQuorSrvView(QStringLiteral("[Cannot open the database] ") + m_conn.LastError());
    // The rows are read on a handle of this thread alone, opened without SQLite's per-call
    // locking: each row costs a dozen column reads.
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(m_file.toUtf8().constData(), &raw,
                                   (m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        sqlite3_close(raw);
        m_conn.Close();
        throw EQuorSrvView(QStringLiteral("[Cannot open the database] ") + msg);
    }
    sqlite3_busy_timeout(raw, 5000);
    // The rows are read once, in key order: a small page cache serves as well as the default
    // 2 MB, which each reader would otherwise add to the memory of the load.
    sqlite3_exec(raw, "PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
    std::lock_guard<std::mutex> l(m_handleLock);
    m_db = m_conn.Handle();
    m_raw = raw;
    for (sqlite3 *h : {m_db, m_raw})
        if (h)
            sqlite3_progress_handler(h, 1000, abortCheck, static_cast<TQuorSelectDataset *>(this));
}

void TQuorSqliteSelectDataset::EndThread()
{
    Close();
    sqlite3 *raw = nullptr;
    {
        std::lock_guard<std::mutex> l(m_handleLock);
        if (m_db)
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        m_db = nullptr;
        raw = m_raw;
        m_raw = nullptr;
    }
    closeRaw(raw);
    m_conn.Close();
}

void TQuorSqliteSelectDataset::DoAbortQuery()
{
    std::lock_guard<std::mutex> l(m_handleLock);
    for (sqlite3 *h : {m_db, m_raw})
        if (h)
            sqlite3_interrupt(h);
    for (TQuorSelectDataset *p : m_parts)
        p->AbortQuery();
}

void TQuorSqliteSelectDataset::checkAbort() const
{
    if (Aborted())
        throw EQuorBase(QStringLiteral("interrupted"));
}

void TQuorSqliteSelectDataset::buildStatements()
{
    if (m_custom)
        return;
    m_stmts.clear();
    qint64 from, to;
    if (m_online) {
        to = toDbTime(utcNow());
        from = to - qint64(std::max(0, m_histLen)) * 1000;
    } else {
        from = toDbTime(m_from) - m_shiftMs;
        to = toDbTime(m_to) - m_shiftMs;
    }
    QList<int> seen;
    for (int id : parseIdsText(m_ids)) {
        if (seen.contains(id))
            continue;
        seen << id;
        const int dataType = dataTypeOf(id);
        if (dataType < 0)
            continue;
        const TTableKind kind = tableKindOf(dataType);
        if (kind == TTableKind::Unknown)
            continue;
        const QString values = valueColumns(kind), table = dataTableOf(dataType);
        m_stmts.push_back({historySql(values, table, true), {id, from, to}, historySql(values, table, false),
                           nullColumnsOf(kind)});
    }
}

void TQuorSqliteSelectDataset::fail(int ARc)
{
    const QString msg = m_raw ? QString::fromUtf8(sqlite3_errmsg(m_raw)) : QString::fromUtf8(sqlite3_errstr(ARc));
    finalizeCurrent();
    m_active = false;
    throw EQuorBase(msg);
}

bool TQuorSqliteSelectDataset::startStatement(std::size_t AIndex)
{
    finalizeCurrent();
    m_current = AIndex;
    if (AIndex >= m_stmts.size())
        return false;
    const Stmt &st = m_stmts[AIndex];
    const QByteArray sql = (st.SqlWithoutNotes.isEmpty() || channelHasNotes(st) ? st.Sql : st.SqlWithoutNotes).toUtf8();
    int rc = sqlite3_prepare_v2(m_raw, sql.constData(), int(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    bindAll(m_stmt, st.Binds);
    m_nullColumns = st.NullColumns;
    return true;
}

// Whether a note of the statement's channel lies in its range. The probe and the rows are read
// in one transaction, so that they see the same notes, as the single joined statement would.
bool TQuorSqliteSelectDataset::channelHasNotes(const Stmt &AStmt)
{
    int rc = sqlite3_exec(m_raw, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    if (!m_notesProbe) {
        static const char sql[] =
            "SELECT 1 FROM tabNotes WHERE id_virtual_channel = ? AND date_time >= ? AND date_time <= ? LIMIT 1";
        rc = sqlite3_prepare_v2(m_raw, sql, int(sizeof(sql)), &m_notesProbe, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
    }
    bindAll(m_notesProbe, AStmt.Binds);
    rc = sqlite3_step(m_notesProbe);
    sqlite3_reset(m_notesProbe);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(rc);
    return rc == SQLITE_ROW;
}

// The probe goes first: a handle with a statement left would not close.
void TQuorSqliteSelectDataset::closeRaw(sqlite3 *ARaw)
{
    sqlite3_finalize(m_notesProbe);
    m_notesProbe = nullptr;
    sqlite3_close(ARaw);
}

void TQuorSqliteSelectDataset::finalizeCurrent()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    m_nullColumns = 0;
    // The read transaction of a probed statement ends with it.
    if (m_raw && !sqlite3_get_autocommit(m_raw)
        && sqlite3_exec(m_raw, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_raw, "ROLLBACK", nullptr, nullptr, nullptr);
}

void TQuorSqliteSelectDataset::Open()
{
    Close();
    if (!m_prepared)
        throw EQuorBase(QStringLiteral("The select procedure is not prepared."));
    if (!m_raw)
        throw EQuorBase(QStringLiteral("The select procedure has no connection in this thread."));
    checkAbort();
    buildStatements();
    m_active = true;
    m_atEnd = false;
    m_pendingRow = false;
    // The query runs now: step to the first row, so that a slow query fails or is interrupted
    // here and not later in the row walk.
    for (std::size_t i = 0; startStatement(i); ++i) {
        checkAbort();
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            m_pendingRow = true;
            return;
        }
        if (rc != SQLITE_DONE)
            fail(rc);
    }
    finalizeCurrent();
    m_atEnd = true;
}

void TQuorSqliteSelectDataset::Close()
{
    finalizeCurrent();
    m_active = false;
    m_pendingRow = false;
    m_atEnd = false;
}

bool TQuorSqliteSelectDataset::Next()
{
    if (!m_active || m_atEnd)
        return false;
    if (m_pendingRow) {
        m_pendingRow = false;
        return true;
    }
    for (;;) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(rc);
        checkAbort();
        if (!startStatement(m_current + 1)) {
            m_atEnd = true;
            return false;
        }
    }
}

int TQuorSqliteSelectDataset::rawCol(int ACol) const { return ACol >= 0 && ACol < 15 ? kRaw[ACol] : -1; }

TQuorColKind TQuorSqliteSelectDataset::Kind(int ACol) const
{
    const int c = rawCol(ACol);
    if (!m_stmt || c < 0)
        return TQuorColKind::Null;
    const int t = sqlite3_column_type(m_stmt, c);
    if (t == SQLITE_NULL)
        return TQuorColKind::Null;
    switch (ACol) {
    case 1: case 2: return TQuorColKind::DateTime;
    // The flags are delivered as booleans, as the procedure's bit columns are.
    case 3: case 4: case 5: case 14: return TQuorColKind::Boolean;
    default: break;
    }
    switch (t) {
    case SQLITE_INTEGER: return TQuorColKind::Integer;
    case SQLITE_FLOAT: return TQuorColKind::Float;
    case SQLITE_BLOB: return TQuorColKind::Bytes;
    default: return TQuorColKind::Text;
    }
}

qint64 TQuorSqliteSelectDataset::AsInteger(int ACol) const
{
    const int c = rawCol(ACol);
    return m_stmt && c >= 0 ? sqlite3_column_int64(m_stmt, c) : 0;
}

double TQuorSqliteSelectDataset::AsFloat(int ACol) const
{
    const int c = rawCol(ACol);
    if (!m_stmt || c < 0)
        return 0;
    if (ACol == 1)
        return fromDbTime(sqlite3_column_int64(m_stmt, c) + m_shiftMs);
    if (ACol == 2)
        return fromDbTime(sqlite3_column_int64(m_stmt, c));
    return sqlite3_column_double(m_stmt, c);
}

QString TQuorSqliteSelectDataset::AsText(int ACol) const
{
    const int c = rawCol(ACol);
    if (!m_stmt || c < 0)
        return {};
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, c)) : QString();
}

QByteArray TQuorSqliteSelectDataset::AsBytes(int ACol) const
{
    const int c = rawCol(ACol);
    if (!m_stmt || c < 0)
        return {};
    const void *p = sqlite3_column_blob(m_stmt, c);
    return p ? QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(m_stmt, c)) : QByteArray();
}

bool TQuorSqliteSelectDataset::AsBoolean(int ACol) const { return AsInteger(ACol) != 0; }

bool TQuorSqliteSelectDataset::NextFlatRow(TQuorSelectRow &r)
{
    if (!Next())
        return false;
    sqlite3_stmt *s = m_stmt;
    r.Id = sqlite3_column_int(s, 0);
    const qint64 ms = sqlite3_column_int64(s, 1);
    r.DateTime = fromDbTime(ms + m_shiftMs);
    r.DateTime2 = m_shiftMs ? fromDbTime(ms) : r.DateTime;
    r.Interrupt = sqlite3_column_int(s, 2) != 0;
    r.Alarm1 = sqlite3_column_int(s, 3) != 0;
    r.Alarm2 = sqlite3_column_int(s, 4) != 0;
    const bool values = !(m_nullColumns & kNullValues);
    r.Value = values ? sqlite3_column_double(s, 5) : 0.0;
    r.MinValue = values ? sqlite3_column_double(s, 6) : 0.0;
    r.MaxValue = values ? sqlite3_column_double(s, 7) : 0.0;
    const auto text = [s](int c) {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, c)) : QString();
    };
    r.Text = (m_nullColumns & kNullText) || sqlite3_column_type(s, 8) == SQLITE_NULL ? QString() : text(8);
    r.State = !(m_nullColumns & kNullState) && sqlite3_column_int64(s, 9) != 0;
    r.States.clear();
    r.StatesInt = 0;
    r.Counted = 0;
    switch ((m_nullColumns & kNullStates) ? SQLITE_NULL : sqlite3_column_type(s, 10)) {
    case SQLITE_NULL:
        r.StatesKind = TQuorColKind::Null;
        break;
    case SQLITE_INTEGER: case SQLITE_FLOAT:
        r.StatesKind = TQuorColKind::Integer;
        r.StatesInt = quint32(sqlite3_column_int64(s, 10));
        break;
    default: {
        r.StatesKind = TQuorColKind::Bytes;
        const void *p = sqlite3_column_blob(s, 10);
        r.States = p ? QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(s, 10)) : QByteArray();
        break;
    }
    }
    if (!(m_nullColumns & kNullStates))
        r.Counted = quint32(sqlite3_column_int64(s, 11));
    r.Note = sqlite3_column_type(s, 12) == SQLITE_NULL ? QString() : text(12);
    r.NoteExists = sqlite3_column_int(s, 13) != 0;
    return true;
}

// The counts and the statements of a selection both ask for its channels' data types.
int TQuorSqliteSelectDataset::dataTypeOf(int AChannelId)
{
    const auto it = m_dataTypes.constFind(AChannelId);
    if (it != m_dataTypes.constEnd())
        return it.value();
    const TQuorRowSet r = selectSql(m_conn.Db(), QStringLiteral("SELECT id_data_type FROM tabVirtualChannels WHERE id_virtual_channel = ?"), {AChannelId});
    const int type = r.IsEmpty() ? -1 : r.Value(0, 0).toInt();
    m_dataTypes.insert(AChannelId, type);
    return type;
}

QString TQuorSqliteSelectDataset::tableOf(int AChannelId)
{
    const int type = dataTypeOf(AChannelId);
    return type < 0 ? QString() : dataTableOf(type);
}

int TQuorSqliteSelectDataset::countOnRaw(int AChannelId, const QString &ATable, qint64 AFromMs, qint64 AToMs)
{
    if (!m_raw)
        throw EQuorBase(QStringLiteral("The select procedure has no connection in this thread."));
    checkAbort();
    if (ATable.isEmpty())
        return 0;
    const QByteArray sql = QStringLiteral(
        "SELECT COUNT(*) FROM %1 WHERE id_virtual_channel = ? AND date_time >= ? AND date_time <= ?").arg(ATable).toUtf8();
    sqlite3_stmt *s = nullptr;
    int rc = sqlite3_prepare_v2(m_raw, sql.constData(), int(sql.size()), &s, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_int(s, 1, AChannelId);
        sqlite3_bind_int64(s, 2, AFromMs);
        sqlite3_bind_int64(s, 3, AToMs);
        rc = sqlite3_step(s);
    }
    const qint64 v = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    const QString err = rc == SQLITE_ROW ? QString() : QString::fromUtf8(sqlite3_errmsg(m_raw));
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW)
        throw EQuorBase(err);
    return v > INT_MAX ? INT_MAX : int(v);
}

int TQuorSqliteSelectDataset::countRows(int AChannelId, qint64 AFromMs, qint64 AToMs)
{
    if (!m_raw)
        throw EQuorBase(QStringLiteral("The select procedure has no connection in this thread."));
    return countOnRaw(AChannelId, tableOf(AChannelId), AFromMs, AToMs);
}

void TQuorSqliteSelectDataset::prefetchCounts(qint64 AFromMs, qint64 AToMs)
{
    m_countsFetched = true;
    m_countFrom = AFromMs;
    m_countTo = AToMs;
    m_counts.clear();
    // One reader counts them all: the counts step through every row of the selection, and
    // several threads doing so cost more processor time in all than one (each streams its own
    // copy of the pages) for little gain in elapsed time. Once the channels counted so far are
    // more than a selection may hold, the selection is refused at one of them: the rest would
    // be stepped through for nothing (a channel asked for all the same is counted then).
    qint64 sum = 0;
    for (int id : parseIdsText(m_ids)) {
        if (sum > kSelectMaxRecords)
            break;
        if (m_counts.contains(id))
            continue;
        const int n = countOnRaw(id, tableOf(id), AFromMs, AToMs);
        m_counts.insert(id, n);
        sum += n;
    }
}

int TQuorSqliteSelectDataset::CountRecordsInterval(int AChannelId, TDateTime AFrom, TDateTime ATo)
{
    const qint64 from = toDbTime(AFrom) - m_shiftMs, to = toDbTime(ATo) - m_shiftMs;
    // The thread asks channel by channel; the prepared channels are counted together at the
    // first question.
    if (!m_custom && !m_online && (!m_countsFetched || from != m_countFrom || to != m_countTo))
        prefetchCounts(from, to);
    if (m_countsFetched && from == m_countFrom && to == m_countTo && m_counts.contains(AChannelId)) {
        checkAbort();
        return m_counts.value(AChannelId);
    }
    return countRows(AChannelId, from, to);
}

int TQuorSqliteSelectDataset::CountRecordsOnline(int AChannelId, int AHistLenInSec)
{
    const qint64 to = toDbTime(utcNow());
    return countRows(AChannelId, to - qint64(std::max(0, AHistLenInSec)) * 1000, to);
}

void TQuorSqliteSelectDataset::GetLastAlarmStates(const QString &AIds, TFlatDataLists &ALists, TDateTime AFrom)
{
    try {
        TQuorSqliteProcs procs(m_conn.Db());
        quorflat::SetLastAlarmStates(ALists, procs.procSelectLastAlarmStates(AIds, AFrom, m_timeShift).Rows);
    } catch (const EQuorBase &e) {
        throw EQuorSrvView(QStringLiteral("[Cannot select last alarm states]") + e.message());
    }
}

void TQuorSqliteSelectDataset::SelectMarginSampleBinDateState(TFlatDataLists &ALists, bool APreMargin, TDateTime AMarginTime)
{
    TQuorSqliteProcs procs(m_conn.Db());
    for (int e = 0; e < ALists.Count(); ++e) {
        checkAbort();
        TFlatData *d = ALists.GetItem(e);
        if (!d->ChannelInfo->IsBinary())
            continue;
        const TQuorProcResult r = procs.procSelectMarginSampleBinDateState(d->ChannelInfo->GetDbIdChannel(), AMarginTime,
                                                                           m_timeShift, APreMargin);
        const bool found = r.ReturnValue == 0;
        d->SetMarginState(APreMargin, found, found && r.Out.value("state").toBool(),
                          found ? r.Out.value("date_time").toDouble() : 0, found && r.Out.value("interrupt").toBool());
    }
}
