/*
 * Implements the data module on a single SQLite file: it resolves connection parameters to a path,
 * then reads, writes, checks, creates and upgrades that database. Work on the owner thread shares
 * one main connection, opened on first need and kept until it is closed, so changed parameters
 * count only from the next opening. The monitor has a second, read-only connection that follows
 * the main one's file, while worker threads and the tests of given parameters open short-lived
 * connections of their own. Failures become module exceptions or go through DoError, and on
 * several refresh paths a locked database is told apart from a real error as EQuorDbBusy.
 */
#include "db/sqlite/uQuorDMSQLite.h"

#include "db/load/QuorFlatDataFill.h"
#include "db/sqlite/QuorSqliteModuleUtil.h"
#include "db/sqlite/TQuorSelectDataThreadSqlite.h"
#include "model/QuorExceptions.h"
#include "model/QuorVersioning.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/OsHelpers.h"
#include "platform/ResourceStrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>
#include <QThread>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorsqlite;

namespace {

// A file counts as writable when its mode grants writing and the process may write it; a file
// marked read-only stays read-only even for a superuser.
bool isWritableFile(const QString &path)
{
    const QFile::Permissions p = QFile::permissions(path);
    // One write bit of the three is enough to go on to the access check. Mode 0444 has none and
    // ends here, even for root, whom access() would let through; mode 0644 goes on, and access()
    // decides for this process.
    if (!(p & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)))
        return false;
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// Creating a file in a folder takes both write and search permission on it, hence W_OK together
// with X_OK.
bool isWritableDir(const QString &path)
{
    const QFileInfo fi(path);
    return fi.isDir() && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

bool isSqliteFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The explicit length 16 keeps the terminating zero, which belongs to the signature. A file
    // shorter than 16 bytes, an empty one included, compares unequal.
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

} // namespace

// ---- construction ----

std::unique_ptr<TQuorDMBase> TQuorDMSQLite::Create(bool AApplyUvFilter)
{
    // The pointer owns the module before InitModule runs, so an exception thrown there still
    // destroys it.
    std::unique_ptr<TQuorDMSQLite> m(new TQuorDMSQLite(AApplyUvFilter));
    m->InitModule();
    return m;
}

// The constructing thread becomes the owner, and MainConn refuses every other thread, so the
// module has to be created on the thread that will use it.
TQuorDMSQLite::TQuorDMSQLite(bool AApplyUvFilter)
    : TQuorDMBase(AApplyUvFilter, 0), m_ownerThread(QThread::currentThread())
{
    // The online values keep their inputs current: they are read when the dataset opens.
    m_onlineValues.SetRunner([this] { return ReadOnlineValues(); });
    // Copies the connection defaults in force at that moment into the monitor's, so a later change
    // of the defaults reaches them only through the next call of this hook.
    m_onlineValues.BeforeOpen = [this] { m_monitorDefParams = m_connDefParams; };
}

TQuorDMSQLite::~TQuorDMSQLite()
{
    // The loaded data go before the connections.
    OnDataReset = nullptr;
    // OnDataReset is already cleared here, so dropping the selection cannot call back into a
    // listener while the module is being torn down.
    ResetSelection();
    FreeOnlineFlatDataLists();
}

QString TQuorDMSQLite::DefaultScriptFileName()
{
    return LocateScript(QStringLiteral("quor_sqlite_script.sql"));
}

// The Server field serves as the folder of a relative file name: Server "/data" with Database
// "a.db" gives "/data/a.db". An absolute Database ignores Server. An empty Database gives an empty
// string, which callers must test for before using the path.
QString TQuorDMSQLite::DatabaseFileOf(const TConnParams &AParams)
{
    if (AParams.Database.isEmpty())
        return {};
    if (!AParams.Server.trimmed().isEmpty() && QDir::isRelativePath(AParams.Database))
        return QDir(AParams.Server.trimmed()).filePath(AParams.Database);
    return AParams.Database;
}

bool TQuorDMSQLite::mainThread() const { return QThread::currentThread() == m_ownerThread; }

// Hands out the shared connection and opens it on first use. While it is open the parameters are
// not read again, so CloseConn has to come before a switch to another file. Throws EQuorDbBusy for
// a locked file and EQuorSqlite for other failures.
TQuorSqliteConn &TQuorDMSQLite::MainConn()
{
    if (!mainThread())
        throw EQuorSqlite(QStringLiteral("The main connection belongs to the module's own thread."));
    if (m_conn.IsOpen())
        return m_conn;
    TConnParams p;
    ReadConnDefParams(p);
    const QString file = DatabaseFileOf(p);
    if (file.isEmpty())
        throw EQuorSqlite(QStringLiteral("No database file given."));
    // Tested apart from the opening so that a missing file gets a message of its own. An existing
    // file without write permission is still opened, but read-only, which IsRestrictedWriteAvail
    // later reports.
    if (!QFileInfo(file).isFile())
        throw EQuorSqlite(QStringLiteral("Database file not found: %1").arg(file));
    // The window waits for this open: a file that another program holds locked is not waited
    // for beyond a moment (the refresh that opens it is skipped and tried again).
    if (!m_conn.Open(file, !isWritableFile(file), OnlineBusyWaitMs)) {
        // A lock gets its own exception type so that callers can try again later instead of
        // treating it as a broken database.
        if (m_conn.LastErrorBusy())
            throw EQuorDbBusy(QCoreApplication::translate("TQuorDMSQLite", "The database is locked by another program; "
                                                                           "it was not opened."));
        throw EQuorSqlite(m_conn.LastError());
    }
    // The baseline for CheckDatabaseChanged. If the file's state cannot be read, Known is not set
    // and that check stays silent.
    m_connFile = IdentityOf(file);
    return m_conn;
}

// Device and inode together identify the file itself rather than its path, so another file put
// under the same name is noticed. stat follows symbolic links, so the identity is that of the
// link's target.
TQuorDMSQLite::TFileIdentity TQuorDMSQLite::IdentityOf(const QString &AFile)
{
    struct stat st {};
    TFileIdentity id;
    if (::stat(QFile::encodeName(AFile).constData(), &st) != 0)
        return id;
    id.Known = true;
    id.Device = quint64(st.st_dev);
    id.Inode = quint64(st.st_ino);
    id.Size = qint64(st.st_size);
    return id;
}

// Compares the file now at the path with the one recorded at opening. Returns an empty string when
// nothing has happened; otherwise it closes the connections and returns a message for the user. It
// does not reopen anything: the next MainConn call does that and records a new identity.
QString TQuorDMSQLite::CheckDatabaseChanged()
{
    if (!m_conn.IsOpen() || !m_connFile.Known)
        return {};
    // An open connection keeps reading a file that was deleted or replaced, and SQLite does not
    // notice a file cut short under it until it reads the missing pages.
    const QString file = m_conn.FileName();
    const TFileIdentity now = IdentityOf(file);
    QString what;
    if (!now.Known)
        what = QCoreApplication::translate("TQuorDMSQLite", "The database file %1 was deleted.");
    else if (now.Device != m_connFile.Device || now.Inode != m_connFile.Inode)
        what = QCoreApplication::translate("TQuorDMSQLite", "The database file %1 was replaced; the viewer reconnected to it.");
    else if (now.Size < m_connFile.Size)
        what = QCoreApplication::translate("TQuorDMSQLite", "The database file %1 was cut short; the viewer reconnected to it.");
    // Growth is normal and moves the baseline up. Opened at 8192 bytes and later seen at 12288,
    // the file counts as cut short if it is next found at 8192, although that was its size at the
    // start.
    if (what.isEmpty()) {
        m_connFile.Size = now.Size;
        return {};
    }
    // The online values go together with both connections, so that nothing read through the old
    // file stays open beside the new one.
    m_onlineValues.Close();
    m_monitor.Close();
    m_conn.Close();
    // With Known unset further checks return at once, so one change is reported once and not at
    // every refresh.
    m_connFile = TFileIdentity{};
    return what.arg(QDir::toNativeSeparators(file));
}

// The runner of m_onlineValues, called when that dataset opens. It uses MainConn and therefore
// works on the owner thread only.
TQuorRowSet TQuorDMSQLite::ReadOnlineValues()
{
    TQuorSqliteConn &conn = MainConn();
    // The window waits for this read at every refresh: a database that another program holds
    // locked is not waited for beyond a moment. One read transaction takes the lock once and
    // reads the rows of one moment.
    const TQuorSqliteConn::TBusyWait shortWait(conn, OnlineBusyWaitMs);
    QSqlDatabase &db = conn.Db();
    if (!db.transaction())
        throw EQuorSqlite(db.lastError());
    try {
        // The rows are held in memory before the commit, so the returned set does not depend on
        // the transaction.
        TQuorRowSet rows = TQuorSqliteProcs(db).procSelectOnlineValues(TimeShift, CurrentUserId, ApplyUvFilter()).Rows;
        db.commit();
        return rows;
    } catch (const EQuorSqlite &e) {
        // The connection is shared, so the transaction must be ended before the exception leaves;
        // otherwise the next transaction() on it would fail and the read lock could remain.
        db.rollback();
        if (e.IsBusy())
            throw EQuorDbBusy(QCoreApplication::translate("TQuorDMSQLite", "The database is locked by another program; the online values were not read."));
        throw;
    } catch (...) {
        db.rollback();
        throw;
    }
}

// Runs f with the procedures on a connection fit for the calling thread: the shared one on the
// owner thread, a private read-only one elsewhere, because a Qt database connection may be used
// only in the thread that created it. The private connection ends with this call, so f has to
// return finished values and nothing that still refers to the connection.
template <class F> auto TQuorDMSQLite::WithProcs(F &&f)
{
    if (mainThread())
        return f(TQuorSqliteProcs(MainConn().Db()));
    TConnParams p;
    ReadConnDefParams(p);
    const QString file = DatabaseFileOf(p);
    TQuorSqliteConn conn;
    // The order of the tests decides the message: for a missing file Open is never called,
    // LastError is still empty and the "not found" text is used; after a failed Open its own error
    // is passed on.
    if (!QFileInfo(file).isFile() || !conn.Open(file, true))
        throw EQuorSqlite(conn.LastError().isEmpty() ? QStringLiteral("Database file not found: %1").arg(file) : conn.LastError());
    return f(TQuorSqliteProcs(conn.Db()));
}

// Does not pass on an EQuorSqlite from the opening. The caller then gets the handle of a
// connection that is not open and has to check that itself.
QSqlDatabase TQuorDMSQLite::GetConn()
{
    try {
        return MainConn().Db();
    } catch (const EQuorSqlite &) {
        return m_conn.Db();
    }
}

// Leaves the monitor connection alone; CloseMonitorConn is there for that. The recorded file
// identity may stay, since CheckDatabaseChanged looks at it only while the connection is open and
// MainConn overwrites it on the next opening.
void TQuorDMSQLite::CloseConn()
{
    m_onlineValues.Close();
    m_conn.Close();
}

void TQuorDMSQLite::CloseMonitorConn() { m_monitor.Close(); }

// SQLite runs inside the process and has no server sessions, so the process number is given as the
// session number.
int TQuorDMSQLite::GetSpid() { return int(QCoreApplication::applicationPid()); }

// ---- reading ----

void TQuorDMSQLite::SelectDevicesVirtChans(bool AOnMonitorConn, TQuorChannelInfoList *AList, int ASerialNumber,
                                           bool AAllDevices, bool ADisableFilter, int AOrder)
{
    TQuorDMBase::SelectDevicesVirtChans(AOnMonitorConn, AList, ASerialNumber, AAllDevices, ADisableFilter, AOrder);
    try {
        // The main connection is needed even for a monitor request, because the monitor takes its
        // file name from it.
        TQuorSqliteConn *conn = &MainConn();
        if (AOnMonitorConn) {
            // The monitor connection is kept between calls. It is opened again only when it is
            // closed or when the main connection has meanwhile moved to another file.
            if (!m_monitor.IsOpen() || m_monitor.FileName() != m_conn.FileName()) {
                if (!m_monitor.Open(m_conn.FileName(), true))
                    throw EQuorSqlite(m_monitor.LastError());
            }
            conn = &m_monitor;
        }
        // The monitor's check runs on the window's thread at a refresh: a database that another
        // program holds locked is not waited for (the check is made again at the next one).
        std::optional<TQuorSqliteConn::TBusyWait> shortWait;
        // Held in an optional so that only the monitor gets the short wait. It is declared outside
        // the if because the wait must last until the query below has run.
        if (AOnMonitorConn)
            shortWait.emplace(*conn, OnlineBusyWaitMs);
        // No serial number stands for all devices. The order argument is translated for the
        // procedure: 1 becomes 2, and every other value becomes 1.
        const TQuorRowSet rows = TQuorSqliteProcs(conn->Db())
            .procSelectDevicesVirtChans(AAllDevices ? std::nullopt : std::optional<int>(ASerialNumber), ADisableFilter,
                                        AOrder == 1 ? 2 : 1, CurrentUserId, ApplyUvFilter()).Rows;
        FillChannelList(AList, rows);
    } catch (const EQuorSqlite &e) {
        // Only a monitor request reports a locked query as busy; for the main connection the same
        // error goes through DoError like any other.
        if (AOnMonitorConn && e.IsBusy())
            throw EQuorDbBusy(QCoreApplication::translate("TQuorDMSQLite", "The database is locked by another program; "
                                                                           "the channel list was not read."));
        DoError(QStringLiteral("[Cannot select devices and channels]") + causeOf(e));
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot select devices and channels]") + causeOf(e));
    }
}

// Like SelectDevicesVirtChans, but each channel also carries the dates of its first and last data.
// It runs on the main connection and so on the owner thread.
void TQuorDMSQLite::SelectDevicesVirtChansDataBounds(TQuorChannelInfoList *AList, bool ADisableFilter, int AOrder)
{
    try {
        const TQuorRowSet rows =
            TQuorSqliteProcs(MainConn().Db()).procSelectDevicesVirtChansDataBounds(ADisableFilter, AOrder == 1 ? 2 : 1).Rows;
        // The query has already run at this point, so a database error is reported even when no
        // list is passed.
        if (!AList)
            return;
        AList->Clear();
        for (int i = 0; i < rows.RecordCount(); ++i) {
            TDeviceChannel c;
            ReadChannelRecord(c, TQuorRowRef(rows, i));
            const QVariant mn = rows.Value(i, "min_data_date"), mx = rows.Value(i, "max_data_date");
            // Bounds count only when both ends are known. A channel with one or both missing is
            // still listed, with 0 and 0 as dates and the flag false, so readers must look at the
            // flag and not at the zeros.
            const bool has = !mn.isNull() && !mx.isNull();
            AList->Add(std::make_unique<TQuorChannelInfoDataBounds>(c, has ? mn.toDouble() : 0, has ? mx.toDouble() : 0, has));
        }
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot select devices and channels]") + causeOf(e));
    }
}

// False means either that the channels have no data or that the query failed; only the failure
// passes through DoError. In both cases the two dates keep what the base class call left in them.
bool TQuorDMSQLite::GetFirstLastDataDate(const QString &AIds, TDateTime &AFirst, TDateTime &ALast)
{
    TQuorDMBase::GetFirstLastDataDate(AIds, AFirst, ALast);
    try {
        const TQuorProcResult r = TQuorSqliteProcs(MainConn().Db()).procGetFirstLastDataDate(AIds, TimeShift);
        if (r.Out["first_date"].isNull() || r.Out["last_date"].isNull())
            return false;
        AFirst = r.Out["first_date"].toDouble();
        ALast = r.Out["last_date"].toDouble();
        return true;
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot select first and last date of data]") + causeOf(e));
        return false;
    }
}

bool TQuorDMSQLite::IsAnyData(const QString &AIds)
{
    TQuorDMBase::IsAnyData(AIds);
    try {
        const TQuorProcResult r = TQuorSqliteProcs(MainConn().Db()).procIsAnyData(AIds);
        // Null is not taken as "no data": it means the procedure gave no answer, and is handled as
        // an error.
        if (r.Out["data_exists"].isNull())
            throw EQuorSqlite(QStringLiteral("SP procIsAnyData returned NULL in output parameter data_exists."));
        return r.Out["data_exists"].toBool();
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot check if any data exists]") + causeOf(e));
        return false;
    }
}

// Prepares a selection for a worker thread. It has to be called on the owner thread, because the
// file name comes from MainConn; the worker then gets only the name and the channel ids as text.
TQuorSelectThreadForm TQuorDMSQLite::SelectThreadForm(const TQuorSelectDataRequest &ARequest)
{
    // The file streams its rows on connections of the worker, read-only; every callback runs
    // there, and nothing of the module is touched by the worker.
    auto ds = std::make_shared<TQuorSqliteSelectDataset>(MainConn().FileName(), true);
    const QString ids = ARequest.Channels ? ARequest.Channels->GetIdsText() : QString();
    // The two counting callbacks below hold this raw pointer and do not keep the dataset alive
    // themselves, so they may be called only while the shared dataset exists.
    TQuorSqliteSelectDataset *p = ds.get();
    TQuorSelectThreadForm f = WorkerSelectForm(ds, ids, ARequest);
    f.GetDataCnt = [p](int id, TDateTime from, TDateTime to) { return p->CountRecordsInterval(id, from, to); };
    f.GetOnlineDataCnt = [p](int id, int secs) { return p->CountRecordsOnline(id, secs); };
    return f;
}

void TQuorDMSQLite::ReadLastSQLServerUTCTime()
{
    try {
        // Called only to make sure that the database can be opened. A file has no clock of its
        // own, so the time taken is this computer's UTC time.
        MainConn();
        LastServerUtcTime = utcNow();
    } catch (const std::exception &e) {
        throw EQuorBase(QStringLiteral("TQuorDMSQLite.ReadLastSQLServerUTCTime - ") + causeOf(e));
    }
}

// Unlike a server that cannot count cheaply, the file counts the rows of an interval at the
// cost of an index range scan, so the record-count questions of a selection stay meaningful.
int TQuorDMSQLite::GetDataCntForChannelInterval(int AIdVirtualChannel, TDateTime AFrom, TDateTime ATo)
{
    // TimeShift is in minutes and the stored times in milliseconds: a shift of 60 takes 3,600,000
    // off both ends of the interval. The cast comes before the multiplication so that the product
    // is computed in 64 bits.
    const qint64 shiftMs = qint64(TimeShift) * 60000;
    return WithProcs([&](const TQuorSqliteProcs &p) {
        return p.countSamples(AIdVirtualChannel, toDbTime(AFrom) - shiftMs, toDbTime(ATo) - shiftMs);
    });
}

int TQuorDMSQLite::GetDataCntForChannelOnlineHist(int AIdVirtualChannel, int AHistLenInSec)
{
    const qint64 now = toDbTime(utcNow());
    return WithProcs([&](const TQuorSqliteProcs &p) {
        // A length of 60 counts the samples from 60,000 ms before now up to now, and a negative
        // length is treated as 0. No time shift is applied, since the current time is already UTC.
        return p.countSamples(AIdVirtualChannel, now - qint64(std::max(0, AHistLenInSec)) * 1000, now);
    });
}

QByteArray TQuorDMSQLite::StateBytesFromInt(qint64 AValue, TDataType ADataType)
{
    return quorflat::StatesFromValue(QVariant(AValue), ADataType);
}

void TQuorDMSQLite::GetLastAlarmStates(const QString &AIds, TFlatDataLists &ALists, TDateTime AIntervalFrom)
{
    try {
        const int shift = TimeShift;
        // The lambda hands the rows back by value, because on a worker thread the connection is
        // gone when WithProcs returns. The lists are changed only after the read has succeeded, so
        // a failed query leaves them as they were.
        const TQuorRowSet rows = WithProcs([&](const TQuorSqliteProcs &p) {
            return p.procSelectLastAlarmStates(AIds, AIntervalFrom, shift).Rows;
        });
        quorflat::SetLastAlarmStates(ALists, rows);
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Cannot select last alarm states]") + causeOf(e));
    }
}

// Sets the binary state next to the margin time, one query per binary channel, all over the same
// connection. APreMargin chooses the side, both for the query and for the place where the result
// is stored. Channels that are not binary stay untouched.
void TQuorDMSQLite::SelectMarginSampleBinDateState(TFlatDataLists &ALists, bool APreMargin, TDateTime AMarginTime)
{
    const int shift = TimeShift;
    WithProcs([&](const TQuorSqliteProcs &p) {
        for (int i = 0; i < ALists.Count(); ++i) {
            TFlatData *e = ALists.GetItem(i);
            if (!e->ChannelInfo->IsBinary())
                continue;
            const TQuorProcResult r =
                p.procSelectMarginSampleBinDateState(e->ChannelInfo->GetDbIdChannel(), AMarginTime, shift, APreMargin);
            // Return value 0 means that a sample was found. Otherwise the output values are not
            // read at all and the margin is stored as not found, with false and 0 in the other
            // fields.
            const bool found = r.ReturnValue == 0;
            e->SetMarginState(APreMargin, found, found && r.Out["state"].toBool(),
                              found ? r.Out["date_time"].toDouble() : 0, found && r.Out["interrupt"].toBool());
        }
        return 0;
    });
}

// The dataset is a member of the module: callers must not delete it or keep the pointer longer
// than the module lives.
TQuorProcDataset *TQuorDMSQLite::GetOnlineValuesProc() { return &m_onlineValues; }

// ---- identity and connection tests ----

void TQuorDMSQLite::GetDbGuid(QString &AText)
{
    try {
        const TQuorRowSet r = TQuorSqliteProcs(MainConn().Db()).procSelectDbGuid().Rows;
        if (r.IsEmpty())
            throw EQuorSqlite(QStringLiteral("No database identity found."));
        // Reached only with a row in hand; on an empty result or an error AText keeps the caller's
        // value.
        AText = r.Value(0, 0).toString();
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot select database GUID]") + causeOf(e));
    }
}

// Checks the folder and the library instead of a server, and does not need the file itself to
// exist. 0 means usable, 1 that the SQLite library is too old, 2 that the path leads through a
// regular file, 3 that no file is given or the folder does not exist. The library number is major
// * 1000000 + minor * 1000 + patch, so 3.35.0 reads 3035000.
quint8 TQuorDMSQLite::TestServer(const TConnParams &AParams)
{
    const QString file = DatabaseFileOf(AParams);
    if (file.isEmpty())
        return 3;
    const QFileInfo folder(QFileInfo(file).absolutePath());
    if (folder.exists() && !folder.isDir())
        return 2; // the path leads through a regular file: refused
    if (!folder.isDir())
        return 3; // no such folder: unreachable
    // The procedures need SQLite 3.35 or later.
    return sqlite3_libversion_number() >= 3035000 ? 0 : 1;
}

namespace {
// Declared ahead of its definition further down. The unnamed namespaces of one source file are the
// same namespace, so both refer to one function.
bool isTruncated(const QByteArray &AHeader, qint64 ASize);
// A file cut short is refused before SQLite opens it: SQLite reads only the pages it needs, so
// a missing tail may otherwise go unnoticed until its rows are read.
bool isCutShortFile(const QString &path)
{
    // The SQLite header is 100 bytes long, and isTruncated needs all of it. A file that cannot be
    // opened is also reported as cut short, which refuses it.
    QFile f(path);
    return !f.open(QIODevice::ReadOnly) || isTruncated(f.read(100), f.size());
}
} // namespace

// Returns 0 when there is no file, 2 when it exists but cannot be used, 3 when it can be read and
// 4 when it can also be written.
quint8 TQuorDMSQLite::TestDbAccess(const TConnParams &AParams)
{
    try {
        const QString file = DatabaseFileOf(AParams);
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return 0;
        TQuorSqliteConn c;
        // The signature and length are checked first, so Open is tried only on a file that looks
        // like a whole database. The empty file that CreateDb leaves fails the signature check and
        // gives 2.
        if (!isSqliteFile(file) || isCutShortFile(file) || !c.Open(file, true))
            return 2; // there, but nothing this login can read
        return isWritableFile(file) ? 4 : 3;
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Error occured when verifying database is accesible]") + causeOf(e));
    }
}

void TQuorDMSQLite::IsRestrictedWriteAvail()
{
    // Cleared before the check, so that a failure leaves writing switched off. InsertEvent does
    // nothing while this is false.
    RestrictedWriteAvail = false;
    try {
        RestrictedWriteAvail = !MainConn().IsReadOnly();
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Error: TQuorDMSQLite.IsRestrictedWriteAvail]") + causeOf(e));
    }
}

// Returns 0 for a usable database, 1 or 2 for a version difference in one direction or the other,
// 3 for missing or damaged parts, and 4 for a database of another kind or any error. Errors do not
// reach the caller as exceptions; they are shown through ErrorBoxHook if one is set.
quint8 TQuorDMSQLite::VerifyAllObjects(const TConnParams &AParams)
{
    try {
        const QString file = DatabaseFileOf(AParams);
        TQuorSqliteConn c;
        if (!QFileInfo(file).isFile())
            throw EQuorSqlite(QStringLiteral("Database file not found: %1").arg(file));
        if (!c.Open(file, true))
            throw EQuorSqlite(c.LastError());
        // The verification procedure comes with the key tables; without them this is a
        // database of another kind.
        if (selectSql(c.Db(), QStringLiteral("SELECT NULL FROM sqlite_master WHERE type = 'table' AND name = 'keyVersion'")).RecordCount() != 1)
            return 4;
        const TQuorProcResult r =
            TQuorSqliteProcs(c.Db()).procVerifyAllObjects(TQuorVersioning::ApiMajor, TQuorVersioning::ApiMinor);
        bool ok = r.ReturnValue == 0;
        const bool allExists = r.Out["all_exists"].toBool();
        const bool keysOk = r.Out["keys_ok"].toBool();
        int check = r.Out["version_check_result"].toInt();
        // A result of 0 from the procedure is compared again with the newest keyVersion row read
        // directly. If there is not exactly one such row, the verification fails.
        if (check == 0) {
            const TQuorRowSet v = selectSql(c.Db(), QStringLiteral(
                "SELECT major, minor FROM keyVersion where version_order = (select MAX(version_order) FROM keyVersion)"));
            if (v.RecordCount() != 1)
                ok = false;
            else
                check = TQuorVersioning::CompareVersionParts(TQuorVersioning::ApiMajor, TQuorVersioning::ApiMinor,
                                                             std::uint16_t(v.Value(0, 0).toInt()),
                                                             std::uint16_t(v.Value(0, 1).toInt()));
        }
        // The order sets the precedence: a failed verification comes before a version difference,
        // and that before missing parts. With ok still true, a database of another version that
        // also lacks objects therefore gives 1 or 2 and not 3.
        if (!ok)
            return 3;
        if (check > 0)
            return 1;
        if (check < 0)
            return 2;
        return (allExists && keysOk) ? 0 : 3;
    } catch (const std::exception &e) {
        if (ErrorBoxHook)
            ErrorBoxHook(QStringLiteral("Error occured when verifying if it is possible to use the database\r\rError message:\r") + causeOf(e));
        return 4;
    }
}

namespace {
// The resource text is a printf format, filled with the path first and the extra text second. Both
// are passed as UTF-8, which asprintf expects for %s. A text that uses only the path simply
// ignores the second argument, so a translation must keep the order and must not ask for more.
QString refusal(int AId, const QString &AFile, const QString &AExtra = {})
{
    return QString::asprintf(rs(AId).toUtf8().constData(), QDir::toNativeSeparators(AFile).toUtf8().constData(),
                             AExtra.toUtf8().constData());
}

// Reads a number stored with its highest byte first: the bytes 0x10 0x00 give 16 * 256 = 4096. The
// cast to quint8 stops a byte of 0x80 or more from being extended as negative. The caller must
// make sure that the header is long enough.
quint32 bigEndian(const QByteArray &AHeader, int AAt, int ALength)
{
    quint32 v = 0;
    for (int i = 0; i < ALength; ++i)
        v = (v << 8) | quint8(AHeader[AAt + i]);
    return v;
}

// A file shorter than its header's page count (or not a whole number of pages) was cut short.
bool isTruncated(const QByteArray &AHeader, qint64 ASize)
{
    // Covers the empty file too, and guarantees that the fixed offsets used below lie within the
    // header.
    if (AHeader.size() < 100)
        return true;
    quint32 pageSize = bigEndian(AHeader, 16, 2);
    // The field has two bytes and cannot hold 65536, so the file format stores that page size as
    // 1.
    if (pageSize == 1)
        pageSize = 65536;
    // With pages of 4096 bytes, a file of 10000 bytes leaves a remainder of 1808 and so ends
    // inside a page. The lower limit of 512 also keeps a page size of 0 out of the division.
    if (pageSize < 512 || ASize % pageSize != 0)
        return true;
    // The page count is valid only when written with the current change counter.
    const quint32 pages = bigEndian(AHeader, 28, 4);
    // A header naming 10 pages of 4096 bytes needs 40960 bytes; a file of 36864 is a whole 9 pages
    // and is still refused here. If the two counters differ, the page count is ignored and only
    // the checks above apply. A file longer than its count passes. The cast keeps the product from
    // overflowing 32 bits.
    return bigEndian(AHeader, 24, 4) == bigEndian(AHeader, 92, 4) && pages > 0 && ASize < qint64(pages) * pageSize;
}
} // namespace

// Explains to the user why a database cannot be used. The checks go from the path to the content
// to the version, and the first that fails gives the message, so each may rely on those before it.
// An empty result means that no reason was found, or that no file was given.
QString TQuorDMSQLite::DescribeRefusal(const TConnParams &AParams)
{
    const QString file = DatabaseFileOf(AParams);
    if (file.isEmpty())
        return {};
    const QFileInfo fi(file);
    if (fi.isDir())
        return refusal(rsid::DbRefusedFolder, file);
    // Asked before the file itself, so that a missing folder is not reported as a missing file.
    if (!QFileInfo(fi.absolutePath()).isDir())
        return refusal(rsid::DbRefusedNoFolder, file);
    if (!fi.exists())
        return refusal(rsid::DbRefusedNoFile, file);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return refusal(rsid::DbRefusedUnreadable, file);
    // An empty file would also fail the signature check below; it is caught here to get its own
    // message.
    if (f.size() == 0)
        return refusal(rsid::DbRefusedEmpty, file);
    const QByteArray header = f.read(100);
    // The signature comes before the length check, so a short file of another kind is called "not
    // SQLite" rather than cut short.
    if (!header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return refusal(rsid::DbRefusedNotSqlite, file);
    if (isTruncated(header, f.size()))
        return refusal(rsid::DbRefusedTruncated, file);
    // Closed before SQLite opens the file: on POSIX systems, closing any descriptor of a file
    // drops the locks the process holds on it, so a later close could take SQLite's locks away.
    f.close();
    try {
        TQuorSqliteConn c;
        if (!c.Open(file, true))
            return refusal(rsid::DbRefusedUnreadable, file);
        QSet<QString> have;
        // SQLite compares table names without regard to case, so both sides are compared in lower
        // case.
        for (const QVariantList &row : selectSql(c.Db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")).Rows)
            have.insert(row[0].toString().toLower());
        QStringList missing;
        // All missing tables are collected first, so that one message can name them together.
        for (const QString &n : requiredTables())
            if (!have.contains(n.toLower()))
                missing << n;
        if (!missing.isEmpty())
            return refusal(rsid::DbRefusedTableMissing, file, missing.join(QStringLiteral(", ")));
        const TQuorProcResult r =
            TQuorSqliteProcs(c.Db()).procVerifyAllObjects(TQuorVersioning::ApiMajor, TQuorVersioning::ApiMinor);
        const int check = r.Out["version_check_result"].toInt();
        // A positive result means that the database is older than this program's API version, a
        // negative one that it is newer. VerifyAllObjects turns the same signs into 1 and 2.
        if (check > 0)
            return refusal(rsid::DbRefusedOlder, file);
        if (check < 0)
            return refusal(rsid::DbRefusedNewer, file);
        if (!r.Out["keys_ok"].toBool())
            return refusal(rsid::DbRefusedDamaged, file);
    } catch (const std::exception &) {
        // Whatever goes wrong while reading is reported to the user as an unreadable file; the
        // cause itself is not passed on.
        return refusal(rsid::DbRefusedUnreadable, file);
    }
    return {};
}

// ---- creation ----

quint8 TQuorDMSQLite::HasCreateDbRights(const TConnParams &AParams)
{
    try {
        const QString file = DatabaseFileOf(AParams);
        // Without a file name, the Server field alone names the folder to be checked. The results
        // are 0 for a folder that can be written, 1 for an existing writable file in a folder that
        // cannot, and 2 for neither.
        const QString folder = file.isEmpty() ? AParams.Server.trimmed() : QFileInfo(file).absolutePath();
        // Whoever may create files in the folder is its administrator.
        if (!folder.isEmpty() && isWritableDir(folder))
            return 0;
        if (!file.isEmpty() && DbExists(AParams) == 0 && isWritableFile(file))
            return 1;
        return 2;
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Error occured when verifying user has rights for creating datalogger database]") + causeOf(e));
    }
}

// Not a yes or no: 0 means that the file exists and 2 that it does not, so callers compare with 0.
quint8 TQuorDMSQLite::DbExists(const TConnParams &AParams)
{
    const QString file = DatabaseFileOf(AParams);
    return (!file.isEmpty() && QFileInfo(file).isFile()) ? 0 : 2;
}

bool TQuorDMSQLite::IsDbEmpty(const TConnParams &AParams)
{
    try {
        const QString file = DatabaseFileOf(AParams);
        if (!QFileInfo(file).isFile())
            throw EQuorSqlite(QStringLiteral("Database file not found: %1").arg(file));
        TQuorSqliteConn c;
        if (!c.Open(file, true))
            throw EQuorSqlite(c.LastError());
        // SQLite opens a file of zero bytes as a database without objects, so the result of
        // CreateDb counts as empty here.
        return selectSql(c.Db(), QStringLiteral("SELECT NULL FROM sqlite_master WHERE type IN ('table', 'view', 'trigger')")).IsEmpty();
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Error occured when verifying database is empty]") + causeOf(e));
    }
}

void TQuorDMSQLite::GetDatabaseList(const TConnParams &AParams, QString &AText)
{
    AText.clear();
    const QString file = DatabaseFileOf(AParams);
    // A given Server is the folder to list; otherwise the folder of the database file is used.
    // With neither, the text stays empty.
    const QString folder = !AParams.Server.trimmed().isEmpty() ? AParams.Server.trimmed()
                                                               : (file.isEmpty() ? QString() : QFileInfo(file).absolutePath());
    if (folder.isEmpty())
        return;
    QStringList names;
    // Files are recognised by their signature and not by their extension, so each one is opened
    // briefly. An empty file is not listed, even if CreateDb has just made it.
    for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        if (isSqliteFile(fi.absoluteFilePath()))
            names << fi.fileName();
    AText = names.join(QLatin1Char(','));
}

void TQuorDMSQLite::CreateDb(const TConnParams &AParams)
{
    const QString file = DatabaseFileOf(AParams);
    if (file.isEmpty())
        throw EQuorSqlite(QStringLiteral("No database file given."));
    // NewOnly makes the test for an existing file and the creation a single step, so no other
    // program can slip a file in between. What remains is a file of zero bytes; CreateDbObjects
    // fills it.
    QFile f(file);
    // Never over an existing file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw EQuorSqlite(QStringLiteral("Cannot create %1: %2").arg(file, f.errorString()));
}

bool TQuorDMSQLite::CreateDbObjects(const TConnParams &AParams, const TProgressFunc &AProgressFunc, void *AProgressData)
{
    try {
        const QString file = DatabaseFileOf(AParams);
        if (!QFileInfo(file).isFile())
            throw EQuorSqlite(QStringLiteral("Database file not found: %1").arg(file));
        // The script is read completely before the database is opened for writing, so a missing or
        // unreadable script leaves the database untouched.
        QFile script(CreateScriptFileName);
        if (!script.open(QIODevice::ReadOnly | QIODevice::Text))
            throw EQuorSqlite(QStringLiteral("Cannot read the creation script %1: %2").arg(CreateScriptFileName, script.errorString()));
        QStringList lines;
        QTextStream in(&script);
        in.setEncoding(QStringConverter::Utf8);
        while (!in.atEnd())
            lines << in.readLine();
        TQuorSqliteConn c;
        if (!c.Open(file, false))
            throw EQuorSqlite(c.LastError());
        // The answer of the progress function goes back to createObjects; without a function the
        // answer is false.
        return createObjects(c.Db(), lines, [&](int percent) {
            return AProgressFunc ? AProgressFunc(AProgressData, percent, QString()) : false;
        });
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Error occured when creating database objects]") + causeOf(e));
    }
}

// The newest version is the row with the highest version_order, whatever its major and minor
// numbers are. Both are packed into one number. An empty table is an error and not version 0.
quint32 TQuorDMSQLite::ReadDbVersion(const QSqlDatabase &AQuery)
{
    const TQuorRowSet r = selectSql(AQuery, QStringLiteral("SELECT major, minor FROM keyVersion ORDER BY version_order DESC LIMIT 1"));
    if (r.RecordCount() != 1)
        throw EQuorSqlite(QStringLiteral("Getting version from DB failed - no record found"));
    return TQuorVersioning::PackVersion(std::uint16_t(r.Value(0, 0).toInt()), std::uint16_t(r.Value(0, 1).toInt()));
}

quint32 TQuorDMSQLite::ReadDbVersionOnSettingsConn(const TConnParams &AParams)
{
    try {
        const QString file = DatabaseFileOf(AParams);
        TQuorSqliteConn c;
        if (!QFileInfo(file).isFile() || !c.Open(file, true))
            throw EQuorSqlite(c.LastError().isEmpty() ? QStringLiteral("Database file not found: %1").arg(file) : c.LastError());
        return ReadDbVersion(c.Db());
    } catch (const std::exception &e) {
        throw EQuorSrvView(QStringLiteral("[Error occured when getting database version]") + causeOf(e));
    }
}

// Runs the batches one after another and opens no transaction itself. If one fails, the earlier
// ones stay in effect unless the caller has a transaction open and rolls it back.
void TQuorDMSQLite::ExecScript(const QSqlDatabase &AQuery, const QString &AText)
{
    for (const QString &batch : splitScriptBatches(AText.split(QLatin1Char('\n'))))
        execSql(AQuery, batch);
}

void TQuorDMSQLite::GetAlterScriptFileName(QString &AText) { AText = locateBesideExe(QStringLiteral("quor_sqlite_alter_script.sql")); }

// The upgrade's settings connection: a writable connection of the file of its own.
class TQuorDMSQLite::TUpgradeConn : public IQuorUpgradeConnection {
public:
    explicit TUpgradeConn(TQuorDMSQLite &AModule) : m_module(AModule) {}
    void Open(const TConnParams &AParams) override
    {
        // Ends whatever this object still has open, including an unfinished section, before the
        // file is opened again.
        Close();
        const QString file = DatabaseFileOf(AParams);
        if (!QFileInfo(file).isFile())
            throw EQuorSqlite(QStringLiteral("Database file not found: %1").arg(file));
        if (!m_conn.Open(file, false))
            throw EQuorSqlite(m_conn.LastError());
    }
    void Close() override
    {
        // An unfinished section is rolled back, never committed, so closing in the middle of a
        // section drops its changes.
        if (m_inSection)
            RollbackSection();
        m_conn.Close();
    }
    quint32 ReadDbVersion() override { return m_module.ReadDbVersion(m_conn.Db()); }
    void ExecScript(const QString &AText) override { m_module.ExecScript(m_conn.Db(), AText); }
    void BeginSection() override
    {
        // IMMEDIATE takes the write lock right away, so another writer makes the section fail here
        // and not halfway through its statements. The flag is set only after that has succeeded.
        execSql(m_conn.Db(), QStringLiteral("BEGIN IMMEDIATE"));
        m_inSection = true;
    }
    void CommitSection() override
    {
        // If the commit throws, the flag stays set and Close still rolls the section back.
        execSql(m_conn.Db(), QStringLiteral("COMMIT"));
        m_inSection = false;
    }
    void RollbackSection() override
    {
        // Cleared first, so that Close does not try a second rollback after one that failed.
        m_inSection = false;
        try {
            execSql(m_conn.Db(), QStringLiteral("ROLLBACK"));
        } catch (const std::exception &) {
            // SQLite may already have rolled the transaction back itself.
        }
    }
    int UpgradeVerCount() override { return m_module.GetUpgradeVerCount(); }
    bool IsUpgradeVerAt(int AIndex, quint32 AVersion) override { return m_module.IsUpgradeVerAt(AIndex, AVersion); }

    int CountRows(const QString &ASql) override { return selectSql(m_conn.Db(), ASql).RecordCount(); }
    // Unlike ReadDbVersion, which takes one row in any case, this fails when two rows share the
    // highest version_order.
    quint32 ReadNewestVersion() override
    {
        const TQuorRowSet r = selectSql(m_conn.Db(), QStringLiteral(
            "SELECT major, minor FROM keyVersion where version_order = (select MAX(version_order) FROM keyVersion)"));
        if (r.RecordCount() != 1)
            throw EQuorSqlite(QStringLiteral("Error during obtaining DB version"));
        return TQuorVersioning::PackVersion(std::uint16_t(r.Value(0, 0).toInt()), std::uint16_t(r.Value(0, 1).toInt()));
    }
    // A batch of several statements, run as one.
    void Exec(const QString &ASql) override
    {
        char *err = nullptr;
        // sqlite3_exec runs all statements of the text, and stops at the first error. Those
        // already run stay in effect unless a section is open.
        if (sqlite3_exec(m_conn.Handle(), ASql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : "unknown error");
            // SQLite allocates the message, so it has to be freed here, after it has been copied.
            // Freeing a null pointer does nothing.
            sqlite3_free(err);
            throw EQuorSqlite(msg);
        }
    }

private:
    // Held by reference, so the module must outlive every connection it hands out.
    TQuorDMSQLite &m_module;
    TQuorSqliteConn m_conn;
    bool m_inSection = false;
};

std::unique_ptr<IQuorUpgradeConnection> TQuorDMSQLite::NewUpgradeConnection()
{
    return std::make_unique<TUpgradeConn>(*this);
}

// ---- configuration, log-in, notes, events ----

bool TQuorDMSQLite::GetGlobalConf(bool &AOnlineAcqCompressEnabled, bool &ACompressStoreAllChansWhenOne, bool &AUserViewsEnabled)
{
    try {
        const TQuorProcResult r = TQuorSqliteProcs(MainConn().Db()).procGetGlobalConf();
        AOnlineAcqCompressEnabled = r.Out["online_acq_compress_enabled"].toBool();
        ACompressStoreAllChansWhenOne = r.Out["compress_store_all_chans_when_one"].toBool();
        AUserViewsEnabled = r.Out["user_views_enabled"].toBool();
        return true;
    } catch (const std::exception &e) {
        // The outputs are set before DoError is called, so the caller has defined values even if
        // that throws.
        AOnlineAcqCompressEnabled = false;
        ACompressStoreAllChansWhenOne = false;
        // Unknown: the log-in is asked for rather than skipped.
        AUserViewsEnabled = true;
        DoError(QStringLiteral("[Cannot get global database configuration]") + causeOf(e));
        return false;
    }
}

void TQuorDMSQLite::SetGlobalConf(int AOnlineAcqCompressEnabled, int ACompressStoreAllChansWhenOne, int AUserViewsEnabled)
{
    try {
        // 0 sets, 1 clears, anything else keeps the stored value.
        auto v = [](int tri) { return tri == 0 ? QVariant(1) : tri == 1 ? QVariant(0) : QVariant(QMetaType(QMetaType::Int)); };
        // A null parameter makes COALESCE fall back on the column's own value, so one statement
        // serves every combination. The arguments 0, 2, 1 set the first option, keep the second
        // and clear the third.
        execSql(MainConn().Db(), QStringLiteral(
            "UPDATE tabGlobalConf SET online_acq_compress_enabled = COALESCE(?, online_acq_compress_enabled), "
            "compress_store_all_chans_when_one = COALESCE(?, compress_store_all_chans_when_one), "
            "user_views_enabled = COALESCE(?, user_views_enabled) WHERE id_conf = 1"),
            {v(AOnlineAcqCompressEnabled), v(ACompressStoreAllChansWhenOne), v(AUserViewsEnabled)});
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Cannot set global database configuration]") + causeOf(e));
    }
}

// Nothing to close: the methods that take connection parameters open a connection of their own and
// release it when they return.
void TQuorDMSQLite::CloseSettingsConn() {}

// Newest events come first, and the id settles the order of events with the same time. Errors are
// not caught here and reach the caller.
TQuorRowSet TQuorDMSQLite::GetEventLogQuery()
{
    return selectSql(MainConn().Db(), QStringLiteral(
        "SELECT id_event AS id, id_event_level, id_event_type, date_time AS insert_date, description, id_user, origin "
        "FROM tabEventLog ORDER BY date_time DESC, id_event DESC"));
}

TQuorProcResult TQuorDMSQLite::RunUVCanLogIn(const QString &ANick, const QString &APassword)
{
    return TQuorSqliteProcs(MainConn().Db()).procUVCanLogIn(ANick, APassword);
}

bool TQuorDMSQLite::UVCanLogIn(const QString &ANick, const QString &APassword)
{
    // The user is reset before anything else, so a refused or failed log-in leaves nobody logged
    // in, even if someone was before.
    SetCurrentUser(-1);
    try {
        const TQuorProcResult r = RunUVCanLogIn(ANick, APassword);
        if (r.ReturnValue == 1) {
            SetCurrentUser(r.Out["id_user"].toInt());
            return true;
        }
        // A refusal is an ordinary answer and returns false quietly. An unknown result or an
        // exception also ends in false, but is reported through DoError first.
        if (r.ReturnValue == 0)
            return false;
        throw EQuorSqlite(QStringLiteral("Unknown proc result"));
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[procUVCanLogIn failed]") + causeOf(e));
        return false;
    }
}

bool TQuorDMSQLite::InsertUser(const TQuorUserRec &AUser, int &AIdUser)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        // A nick already in use returns false without an error message and leaves AIdUser
        // unchanged, so the caller has to explain the refusal.
        if (!selectSql(db, QStringLiteral("SELECT 1 FROM tabUsers WHERE nick = ?"), {AUser.Nick}).IsEmpty())
            return false;
        // Only the hash of the password is stored, never its text.
        execSql(db, QStringLiteral("INSERT INTO tabUsers (name, surname, email, phone, nick, password_hash) VALUES (?, ?, ?, ?, ?, ?)"),
                {AUser.Name, AUser.Surname, AUser.Email, AUser.Phone, AUser.Nick, hashPassword(AUser.Password)});
        // SQLite keeps this number per connection, so it must be read on the same connection and
        // before any other insert.
        AIdUser = selectSql(db, QStringLiteral("SELECT last_insert_rowid()")).Value(0, 0).toInt();
        return true;
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Insert user failed]") + causeOf(e));
        return false;
    }
}

namespace {
QString noteResultText(int rv)
{
    if (rv == -2)
        return QStringLiteral("Channel not found");
    if (rv == -3)
        return QStringLiteral("Sample not found");
    if (rv == -4)
        return rs(rsid::NoteTooLong);
    return QStringLiteral("Unknown result: (%1)").arg(rv);
}
} // namespace

bool TQuorDMSQLite::InsUpdNote(int AChannelId, const QString &ANote, TDateTime ASampleTime)
{
    try {
        // An id below 1 means that nobody is logged in; the note is then stored with no user
        // instead of an invalid id.
        const TQuorProcResult r = TQuorSqliteProcs(MainConn().Db())
            .procInsUpdNote(AChannelId, ASampleTime, ANote, CurrentUserId < 1 ? std::nullopt : std::optional<int>(CurrentUserId));
        if (r.ReturnValue < 0)
            throw EQuorSqlite(noteResultText(r.ReturnValue));
        return true;
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Insert/Update note failed] %1").arg(causeOf(e)));
        return false;
    }
}

// The return value and AFound answer different questions: true with AFound false means that the
// read worked but the sample has no note, while false means that the read failed. The outputs are
// reset first, so they never hold values of an earlier call.
bool TQuorDMSQLite::ReadNote(int AChannelId, bool &AFound, TDateTime ASampleTime, QString &ANote, TDateTime &AInsertDate,
                             QString &AUserStr, int &AIdNote)
{
    AFound = false;
    ANote.clear();
    AUserStr.clear();
    AIdNote = -1;
    AInsertDate = dt::encodeDate(1, 1, 1);
    try {
        const TQuorProcResult r = TQuorSqliteProcs(MainConn().Db()).procSelectNote(AChannelId, ASampleTime);
        if (r.ReturnValue == 0) {
            AFound = true;
            ANote = r.Out["note"].toString();
            AInsertDate = r.Out["insert_date"].toDouble();
            AUserStr = r.Out["user_str"].toString();
            AIdNote = r.Out["id_note"].toInt();
            return true;
        }
        if (r.ReturnValue == 1)
            return true;
        throw EQuorSqlite(noteResultText(r.ReturnValue));
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Read note failed] %1").arg(causeOf(e)));
        return false;
    }
}

void TQuorDMSQLite::SelectNotesHistory(int AIdNote, std::vector<TNote> *AList)
{
    // A missing list is an error of the caller and throws, unlike in
    // SelectDevicesVirtChansDataBounds, where it is accepted.
    if (!AList)
        throw EQuorBase(QStringLiteral("TQuorDMSQLite.SelectNotesHistory is not assigned."));
    // Cleared before the query, so after a failure the list is empty and does not show the history
    // of another note.
    AList->clear();
    try {
        const TQuorRowSet r = selectSql(MainConn().Db(), QStringLiteral(
            "SELECT insert_date, user_str, note FROM tabNotesHist WHERE id_note = ? ORDER BY insert_date DESC, id_note_hist DESC"), {AIdNote});
        for (const QVariantList &row : r.Rows) {
            TNote n;
            n.InsertDate = row[0].toDouble();
            n.UserStr = row[1].toString();
            n.NoteText = row[2].toString();
            AList->push_back(n);
        }
    } catch (const std::exception &e) {
        throw EQuorBase(QStringLiteral("TQuorDMSQLite.SelectNotesHistory: ") + causeOf(e));
    }
}

void TQuorDMSQLite::SearchFlatItemInsUpdNote(int AFlatDataIndex, const QString &ANote, TDateTime ATime)
{
    InsUpdNoteOfLoadedSample(QStringLiteral("TQuorDMSQLite.SearchFlatItemInsUpdNote"), AFlatDataIndex, ANote, ATime);
}

void TQuorDMSQLite::InsertEvent(const QString &ADescription, int ALevel, int AType)
{
    // Without write access the event is dropped silently: no error is raised and m_lockedOut keeps
    // its earlier value.
    if (!RestrictedWriteAvail)
        return;
    // Reset for each attempt, so that afterwards it tells whether this very entry failed because
    // of a lock and is worth trying again.
    m_lockedOut = false;
    try {
        // Written on the window's thread: a database another program holds locked is not
        // waited for beyond a moment; the kernel keeps the entry until the lock is gone.
        TQuorSqliteConn &conn = MainConn();
        const TQuorSqliteConn::TBusyWait shortWait(conn, OnlineBusyWaitMs);
        const TQuorProcResult r =
            TQuorSqliteProcs(conn.Db()).procInsertEvent(ALevel, AType, ADescription, CurrentUserId, ComputerInfo);
        if (r.ReturnValue != 0)
            throw EQuorSqlite(QStringLiteral("Bad result (%1)").arg(r.ReturnValue));
    } catch (const EQuorSqlite &e) {
        // Set before DoError, so that the flag is right even if DoError throws. This branch sees a
        // lock met by the insert itself.
        m_lockedOut = e.IsBusy();
        DoError(QStringLiteral("[Insert to database event log failed]") + causeOf(e));
    } catch (const EQuorDbBusy &e) {
        // MainConn throws this type when the lock is already met while opening the file; nothing
        // was written in that case either.
        m_lockedOut = true;
        DoError(QStringLiteral("[Insert to database event log failed]") + causeOf(e));
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Insert to database event log failed]") + causeOf(e));
    }
}
