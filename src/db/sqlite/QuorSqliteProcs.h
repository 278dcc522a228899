#pragma once
// The stored procedures of the measurement database, carried out in C++ over a SQLite file.
// Each function takes the procedure's inputs, and answers with its @RETURN_VALUE, its output
// parameters and its rows, exactly as the data module expects them of the server. Every value
// that comes from outside reaches SQL as a bound parameter.
//
// Time base: samples are stored with their UTC time as whole milliseconds since 1899-12-30
// (column date_time). Result column 1 and every output time are shifted by @time_shift minutes
// (the shown time); result column 2 is the stored UTC time, which is also the key that the note
// procedures take in @date_time.
#include "db/QuorPasswordHash.h"
#include "db/QuorProcResult.h"
#include "db/QuorScriptBatches.h"
#include "db/QuorRowSet.h"
#include "model/QuorExceptions.h"
#include "platform/TDateTime.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QVariantMap>
#include <functional>
#include <optional>

// A failure inside a procedure; the message is the cause as the server would give it.
class EQuorSqlite : public EQuorBase {
public:
    using EQuorBase::EQuorBase;
    // The driver's error, keeping SQLite's result code.
    explicit EQuorSqlite(const QSqlError &AError);
    // SQLite's result code of the failure; 0 when it did not come from SQLite.
    int NativeCode = 0;
    // The database was locked by another connection for longer than the busy wait.
    bool IsBusy() const;
};


namespace quorsqlite {

// The database's clock (UTC), replaceable for tests; default: the system clock.
TDateTime utcNow();
void setClock(std::function<TDateTime()> clock);

qint64 toDbTime(TDateTime utc);
TDateTime fromDbTime(qint64 ms);

// "12, 15, 3" -> {12, 15, 3}. Anything but integers separated by commas, or a text longer than
// the procedures' 2500 characters, raises EQuorSqlite.
QList<int> parseIdsText(const QString &ids);

// Data table of a database data type (1..16); empty for an unknown type.
QString dataTableOf(int dbDataType);
enum class TTableKind { Analog, Binary, Alarm, Unknown };
TTableKind tableKindOf(int dbDataType);
// Select list of a data table in the order of the select procedures' value columns
// (result columns 6 to 12).
QString valueColumns(TTableKind k);

// The stored password hashes are those of db/QuorPasswordHash.h.
using quordb::hashPassword;
using quordb::verifyPassword;

// Runs one statement with positional binds; raises EQuorSqlite with the driver's text.
void execSql(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});
TQuorRowSet selectSql(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});

using quordb::isEmptyBatch;
using quordb::splitScriptBatches;

// Runs the creation script's lines on db in one transaction, reporting progress per line
// (percent, 1..100) through progress, which returns True to cancel. A cancel or a failure rolls
// everything back, so the file stays empty and a new attempt can start afresh; on success the
// database's identity row (a new braced GUID) is added. Returns True when cancelled.
bool createObjects(const QSqlDatabase &db, const QStringList &scriptLines,
                   const std::function<bool(int percent)> &progress);

// The tables the viewer relies on (used by procVerifyAllObjects).
const QStringList &requiredTables();

} // namespace quorsqlite

class TQuorSqliteProcs {
public:
    explicit TQuorSqliteProcs(const QSqlDatabase &db) : m_db(db) {}

    // Verification and identity.
    TQuorProcResult procVerifyAllObjects(int versionMajor, int versionMinor) const;
    TQuorProcResult procSelectDbGuid() const;

    // Reading.
    TQuorProcResult procSelectDevicesVirtChans(std::optional<int> serialNumber, bool disableFilter,
                                               int order, int idUser, bool applyUvFilter) const;
    TQuorProcResult procSelectDevicesVirtChansDataBounds(bool disableFilter, int order) const;
    TQuorProcResult procGetFirstLastDataDate(const QString &ids, int timeShift) const;
    TQuorProcResult procIsAnyData(const QString &ids) const;
    TQuorProcResult procSelectFlatData(const QString &ids, TDateTime firstDate, TDateTime lastDate,
                                       int timeShift) const;
    TQuorProcResult procSelectOnlineFlatData(const QString &ids, int histLenInSec, int timeShift) const;
    TQuorProcResult procSelectLastAlarmStates(const QString &ids, TDateTime firstDate, int timeShift) const;
    TQuorProcResult procSelectMarginSampleBinDateState(int idVirtualChannel, TDateTime marginDate,
                                                       int timeShift, bool preMargin) const;
    TQuorProcResult procSelectOnlineValues(int timeShift, int idUser, bool applyUvFilter) const;

    // Notes, events, log-in, configuration.
    TQuorProcResult procInsUpdNote(int idVirtualChannel, TDateTime dateTime, const QString &note,
                                   std::optional<int> idUser) const;
    TQuorProcResult procSelectNote(int idVirtualChannel, TDateTime dateTime) const;
    TQuorProcResult procInsertEvent(int idEventLevel, int idEventType, const QString &description,
                                    int idUser, const QString &origin) const;
    TQuorProcResult procUVCanLogIn(const QString &nick, const QString &password) const;
    TQuorProcResult procGetGlobalConf() const;

    // Samples of a channel between two stored (UTC) times, both included.
    int countSamples(int idVirtualChannel, qint64 fromUtcMs, qint64 toUtcMs) const;

    // The 15 result columns of the two select procedures.
    static QStringList flatDataColumns();

private:
    struct ChanType { int id; int dataType; };
    std::vector<ChanType> channelTypes(const QList<int> &ids) const;
    bool userViewsActive(bool applyUvFilter) const;
    void appendFlatRows(TQuorRowSet &out, const ChanType &c, qint64 from, qint64 to, int timeShift) const;

    QSqlDatabase m_db;
};
