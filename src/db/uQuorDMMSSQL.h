#pragma once
// The data module on Microsoft SQL Server (DriverID "MSSQL"), through unixODBC and the FreeTDS
// driver. Every thread uses a connection of its own: the main one belongs to the thread that
// made the module; the monitor check has its own; the settings operations open one for each
// call; a select-data thread opens one inside the worker. The procedures are those of
// db/uQuorDMMSSQLProcs.h, created by quor_mssql_script.sql.
#include "db/QuorOdbc.h"
#include "db/uQuorDMBase.h"
#include "db/uQuorDMMSSQLProcs.h"

#include <QMutex>
#include <memory>

class QThread;

class TQuorDMMSSQL : public TQuorDMBase {
public:
    // The virtual constructor.
    static std::unique_ptr<TQuorDMBase> Create(bool AApplyUvFilter);
    static QString DriverID() { return QStringLiteral("MSSQL"); }
    // The creation script beside the program (or in the installed data folder).
    static QString DefaultScriptFileName();
    // The SQL Server instances a user can pick, as ";"-delimited text (names holding a blank,
    // ";" or a double quote in double quotes).
    static void EnumSqlServers(QString &AText);

    ~TQuorDMMSSQL() override;

    // How the driver is reached (login time-out, TDS version, encryption).
    TQuorOdbcConnOptions Options;

    // Makes sessions on the parameters, in whatever thread calls it; raises when a session
    // cannot be opened. Self-contained: a worker thread may keep and call it.
    using TSessionMaker = std::function<std::unique_ptr<TQuorMssqlSession>()>;
    // The maker of sessions on the main connection's parameters (for a select-data thread).
    TSessionMaker MainSessionMaker() const;

    QString GetDriverID() const override { return DriverID(); }
    QSqlDatabase GetConn() override;
    void PrepareSelectFlatData(const QString &AIds, TDateTime AFrom, TDateTime ATo) override;
    void PrepareSelectOnlineFlatData(const QString &AIds, int AHistLenInSec) override;
    TQuorSelectProc *GetSelectFlatDataProc() override;
    TQuorSelectProc *GetSelectOnlineFlatDataProc() override;
    TQuorSelectThreadForm SelectThreadForm(const TQuorSelectDataRequest &ARequest) override;
    quint32 ReadDbVersion(const QSqlDatabase &AQuery) override;
    void ExecScript(const QSqlDatabase &AQuery, const QString &AText) override;
    int GetSpid() override;
    void SelectDevicesVirtChans(bool AOnMonitorConn, TQuorChannelInfoList *AList, int ASerialNumber, bool AAllDevices,
                                bool ADisableFilter, int AOrder) override;
    void SelectDevicesVirtChansDataBounds(TQuorChannelInfoList *AList, bool ADisableFilter, int AOrder) override;
    bool GetFirstLastDataDate(const QString &AIds, TDateTime &AFirst, TDateTime &ALast) override;
    bool IsAnyData(const QString &AIds) override;
    void ReadLastSQLServerUTCTime() override;
    int GetDataCntForChannelInterval(int AIdVirtualChannel, TDateTime AFrom, TDateTime ATo) override;
    int GetDataCntForChannelOnlineHist(int AIdVirtualChannel, int AHistLenInSec) override;
    void GetLastAlarmStates(const QString &AIds, TFlatDataLists &ALists, TDateTime AIntervalFrom) override;
    void SelectMarginSampleBinDateState(TFlatDataLists &ALists, bool APreMargin, TDateTime AMarginTime) override;
    void GetDbGuid(QString &AText) override;
    quint8 TestServer(const TConnParams &AParams) override;
    quint8 TestDbAccess(const TConnParams &AParams) override;
    void IsRestrictedWriteAvail() override;
    quint8 VerifyAllObjects(const TConnParams &AParams) override;
    quint8 HasCreateDbRights(const TConnParams &AParams) override;
    quint8 DbExists(const TConnParams &AParams) override;
    bool IsDbEmpty(const TConnParams &AParams) override;
    void GetDatabaseList(const TConnParams &AParams, QString &AText) override;
    void CreateDb(const TConnParams &AParams) override;
    bool CreateDbObjects(const TConnParams &AParams, const TProgressFunc &AProgressFunc, void *AProgressData) override;
    quint32 ReadDbVersionOnSettingsConn(const TConnParams &AParams) override;
    void GetAlterScriptFileName(QString &AText) override;
    std::unique_ptr<IQuorUpgradeConnection> NewUpgradeConnection() override;
    bool GetGlobalConf(bool &AOnlineAcqCompressEnabled, bool &ACompressStoreAllChansWhenOne,
                       bool &AUserViewsEnabled) override;
    void CloseSettingsConn() override;
    void CloseConn() override;
    void CloseMonitorConn() override;
    TQuorProcDataset *GetOnlineValuesProc() override;
    bool UVCanLogIn(const QString &ANick, const QString &APassword) override;
    bool InsUpdNote(int AChannelId, const QString &ANote, TDateTime ASampleTime) override;
    void SearchFlatItemInsUpdNote(int AFlatDataIndex, const QString &ANote, TDateTime ATime) override;
    bool ReadNote(int AChannelId, bool &AFound, TDateTime ASampleTime, QString &ANote, TDateTime &AInsertDate,
                  QString &AUserStr, int &AIdNote) override;
    void SelectNotesHistory(int AIdNote, std::vector<TNote> *AList) override;
    void InsertEvent(const QString &ADescription, int ALevel, int AType) override;

    // The same with a session of the caller's (the upgrade's and the creation's form).
    static quint32 ReadDbVersionOn(TQuorMssqlSession &ASession);
    static void ExecScriptOn(TQuorMssqlSession &ASession, const QString &AText);

    // ---- the mappings of the server's answers ----
    // "execute xp_msver ProductVersion": exactly one row whose fourth column reads "<major>.…"
    // with major 10 or more gives 0, anything else 1.
    static quint8 ServerVersionResult(const TQuorRowSet &ARows);
    // The sys.databases row: 1 a system database, 2 accessible, else 0.
    static quint8 DbAccessCaseResult(const TQuorRowSet &ARows);
    // The is_reader / is_writer row on an accessible database: 4, 3 or 2.
    static quint8 DbRolesResult(const TQuorRowSet &ARows);
    // The outcome of procVerifyAllObjects and the newest keyVersion comparison.
    static quint8 VerifyResult(bool AOk, bool AAllExists, bool AKeysOk, int AVersionCheck);
    // Start states of the alarm entries from procSelectLastAlarmStates rows.
    static void ApplyLastAlarmStates(const TQuorRowSet &ARows, TFlatDataLists &ALists);
    // Times as the driver binds and returns them (wall-clock fields, no zone).
    static QVariant SqlTime(TDateTime ATime);
    static TDateTime FromSqlTime(const QVariant &AValue);

protected:
    explicit TQuorDMMSSQL(bool AApplyUvFilter);

    virtual TSessionMaker SessionMaker(const TConnParams &AParams) const;
    std::unique_ptr<TQuorMssqlSession> NewSession(const TConnParams &AParams) const { return SessionMaker(AParams)(); }
    // A log-in attempt that keeps the driver's diagnostic records; true when it succeeded.
    virtual bool ProbeServer(const TConnParams &AParams, std::vector<TQuorOdbcDiagRecord> *ARecords);

    // The main session, opened on first use from the definition lines.
    TQuorMssqlSession &MainSession();
    // Runs f on a session of the calling thread: the main one in the module's own thread, a
    // fresh one on the same parameters in any other.
    template <class F> auto WithSession(F &&f);

private:
    class TSelectProc;
    class TUpgradeConn;
    bool mainThread() const;
    void runOnlineValues();
    void checkCreateName(const TConnParams &AParams) const;
    void createObjectsOn(TQuorMssqlSession &ASession, const QStringList &ALines, const TProgressFunc &AProgressFunc,
                         void *AProgressData, bool &ACancelled);
    std::unique_ptr<TQuorMssqlSession> settingsSession(const TConnParams &AParams, bool AClearDatabase);

    std::unique_ptr<TQuorMssqlSession> m_main;
    std::unique_ptr<TQuorMssqlSession> m_monitor;
    std::unique_ptr<TSelectProc> m_selectFlat;
    std::unique_ptr<TSelectProc> m_selectOnline;
    TQuorProcDataset m_onlineValues;
    QStringList m_monitorDefParams;
    QThread *m_ownerThread = nullptr;

    friend class TQuorMssqlSelectDataset;
};
