#pragma once
// The data module on Microsoft SQL Server (DriverID "MSSQL"), through unixODBC and the FreeTDS
// driver. Every thread uses a connection of its own: the main one belongs to the thread that
// made the module; the monitor check has its own; the settings operations open one for each
// call; a select-data thread opens one inside the worker. The procedures are those of
// db/uQuorDMMSSQLProcs.h, created by quor_mssql_script.sql.
#include "db/mssql/QuorOdbc.h"
#include "db/uQuorDMBase.h"
#include "db/mssql/uQuorDMMSSQLProcs.h"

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
    // The last statement of the window's sessions failed because the server was out of reach
    // (lost link, no answer within the time-out, not reachable).
    bool TransientFailure() const override { return m_linkLost; }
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

    // ---- writing readings, devices, channels and sources (uQuorDMMSSQLWriter.cpp) ----
    bool InsertRqDataAnalog(int AIdVirtualChannel, quint8 AIdRqAnalogRecordType, TDateTime ADateTime, int AIdSource,
                            int AIdRqProcess, double AValue, bool AInterrupt, bool AAlarm1, bool AAlarm2) override;
    bool InsertRqDataBinary(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, bool AState, bool AInterrupt,
                            bool AAlarm1, bool AAlarm2) override;
    bool InsertRqAlarm(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, int AIdRqUserPin, bool AState,
                       bool ARecEnd, bool APwrDn, bool AKeyb, bool APc, quint16 AAlarms1, quint16 AAlarms2,
                       bool AInterrupt) override;
    bool InsertLogger(int ASerialNumber, const QString &AName, int ACode, int AIdSource) override;
    bool InsertLoggerChannel(int ASerialNumber, int APhysChanNumber, const QString &ADescription,
                             const QString &ADataUnit, int ADecimalPlaces, bool AComputed, const QString &ABinDesc0,
                             const QString &ABinDesc1, int AChannelKind, int AIdSource, int &AIdVirtualChannel,
                             int &AIdDataType) override;
    bool InsertLoggerDataAnalog(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, double AValue,
                                bool AInterrupt) override;
    bool InsertLoggerDataBinary(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, bool AState,
                                bool AInterrupt) override;
    void InsertLoggerDataAnalogBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                     int &AOut2) override;
    void InsertLoggerDataBinaryBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                     int &AOut2) override;
    bool InsertSourceFile(int ASourceKind, const QString &AName, TDateTime AStart, TDateTime AEnd,
                          int &AIdSource) override;
    bool InsertRq(const TQuorRqDeviceRec &ADevice) override;
    int InsertRqUserPIN(const QString &AUserName, quint16 APIN, int ASerialNumber, int &AIdRqUserPin) override;
    bool InsertRqChannel(const TQuorRqChannelRec &AChannel, int &AIdVirtualChannel, int &AIdDataType) override;
    bool InsertRqProcess(int ASerialNumber, const QString &AProcName, int &AIdRqProcess) override;
    void InsertRqDataAnalogBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                 int &AOut2) override;
    void InsertRqDataBinaryBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                 int &AOut2) override;
    void InsertRqAlarmBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1, int &AOut2) override;
    bool GetExistsSource(int ASourceKind, const QString &AName) override;
    void DeleteByChannel(int AIdVirtualChannel, TDateTime AFrom, bool ADeleteAll) override;
    void GetDevIdVirtChans(int ASerialNumber, std::vector<int> &AIds) override;
    bool CompressDataChannel(TDataType ADataKind, int AIdVirtualChannel, bool AUseLimit, TDateTime ALimitTime,
                             const TCompressProgressFunc &AProgress, void *AProgressData, int &ATotal, int &AProcessed,
                             int &AErased) override;
    void CompressDataPart(TDataType ADataKind, int AIdVirtualChannel, std::optional<TDateTime> AFrom,
                          std::optional<TDateTime> AMaxTo, TDateTime &ALast, bool &ACompleted, int &AProcessed,
                          int &AErased) override;
    // ---- properties and configurations (uQuorDMMSSQLAdmin.cpp) ----
    void GetDeviceProperties(TQuorDeviceProperties &AProps) override;
    void SetDeviceProperties(const TQuorDeviceProperties &AProps) override;
    void GetChannelProperties(TQuorChannelProperties &AProps) override;
    void SetChannelProperties(const TQuorChannelProperties &AProps) override;
    void SelectOacConf(std::vector<TOacConfListItem> &AList) override;
    void GetOacConf(TQuorOacConf &AConf) override;
    void SetOacConf(const TQuorOacConf &AConf) override;
    void SetGlobalConf(int AOnlineAcqCompressEnabled, int ACompressStoreAllChansWhenOne, int AUserViewsEnabled) override;
    TQuorRowSet GetEventLogQuery() override;
    // ---- alarm notifications, user views, users and groups (uQuorDMMSSQLAdmin.cpp) ----
    bool DANInsertConf(const TQuorDANConf &AConf, int &AIdConf) override;
    bool DANUpdateConf(const TQuorDANConf &AConf) override;
    void DANDeleteConf(int AIdConf) override;
    void DANInsDelConfUserBind(int AIdConf, int AIdUser, int AOperation, bool AAll) override;
    void DANInsDelConfGroupBind(int AIdConf, int AIdGroup, int AOperation, bool AAll) override;
    void DANInsDelChanRestrict(int AIdConf, int AIdVirtualChannel, bool AInclude, int AOperation,
                               bool ADeleteAll) override;
    void GetDANChanRestricts(int AIdConf, bool AInclude, TQuorChannelInfoList *AChList) override;
    TQuorRowSet GetDANConfsQuery() override;
    TQuorRowSet GetDANConfUserBindsQuery(int AIdConf) override;
    TQuorRowSet GetDANConfGrpBindsQuery(int AIdConf) override;
    TQuorRowSet GetUVViewsQuery() override;
    TQuorRowSet GetUVViewUsersBindsQuery(int AIdView) override;
    TQuorRowSet GetUVViewGroupBindsQuery(int AIdView) override;
    bool UVInsertView(const QString &AName, int &AIdView) override;
    bool UVUpdateView(int AIdView, const QString &AName) override;
    void UVDeleteView(int AIdView) override;
    void UVInsDelViewUserBind(int AIdView, int AIdUser, int AOperation, bool AAll) override;
    void GetUVViewDevsBinds(int AIdView, TQuorChannelInfoList *AChList) override;
    void UVInsDelViewDevBind(int AIdView, int ASerialNumber, int AOperation, bool AAll) override;
    void UVInsDelViewGroupBind(int AIdView, int AIdGroup, int AOperation, bool AAll) override;
    void UVInsertPreDev(int AIdView, int ASerialNumber) override;
    void UVDeleteAllPreDev(int AIdView) override;
    TQuorRowSet GetUVViewPreDevsQuery(int AIdView) override;
    TQuorRowSet GetUsersQuery() override;
    TQuorRowSet GetUserGroupsQuery() override;
    TQuorRowSet GetGroupUserBindsQuery(int AIdGroup) override;
    bool InsertUser(const TQuorUserRec &AUser, int &AIdUser) override;
    bool UpdateUser(const TQuorUserRec &AUser, bool AChangePassword) override;
    void DeleteUser(int AIdUser) override;
    void InsertUserGroup(const QString &AName, int &AIdGroup) override;
    void UpdateUserGroup(int AIdGroup, const QString &AName) override;
    void DeleteUserGroup(int AIdGroup) override;
    void InsDelGroupUserBind(int AIdGroup, int AIdUser, int AOperation, bool AAll) override;

    // The same with a session of the caller's (the upgrade's and the creation's form).
    static quint32 ReadDbVersionOn(TQuorMssqlSession &ASession);
    static void ExecScriptOn(TQuorMssqlSession &ASession, const QString &AText);

    // ---- the mappings of the server's answers ----
    // The oldest server a database is viewed on: SQL Server 2008 (10.0).
    static constexpr int MinServerMajor = 10;
    // The oldest server the creation script runs on: SQL Server 2012 (11.0), for HASHBYTES
    // with SHA2_256 in the user-view log-in.
    static constexpr int MinCreateServerMajor = 11;
    // "execute xp_msver ProductVersion": the major number of exactly one row whose fourth
    // column reads "<major>.…"; -1 for anything else.
    static int ServerMajor(const TQuorRowSet &ARows);
    // 0 for a major of MinServerMajor or more, anything else 1.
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
    // A session of the window's thread whose statements run on a worker while the window
    // waits. AMain: one of the viewing connections (main, monitor), opened by its first
    // statement, with the statement time-out and the link state kept for TransientFailure;
    // otherwise a settings session, logged in now, without a time-out.
    std::unique_ptr<TQuorMssqlSession> WaitingSession(const TConnParams &AParams, bool AMain);
    // ConnectAndVerify's checks share one log-in: the server, the access and the objects are
    // asked on the same session, which moves to the database when a check needs it.
    void VerifyScope(bool AEnter) override;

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
    static void checkCreateServer(TQuorMssqlSession &ASession);
    void createObjectsOn(TQuorMssqlSession &ASession, const QStringList &ALines, const TProgressFunc &AProgressFunc,
                         void *AProgressData, bool &ACancelled);
    std::unique_ptr<TQuorMssqlSession> settingsSession(const TConnParams &AParams, bool AClearDatabase);
    // Makes the named database the session's current one (the name as a delimited identifier).
    void useDatabase(TQuorMssqlSession &ASession, const QString &AName);
    // A batch procedure's two counts; raises EQuorSrvFeed AFailure followed by the cause.
    void runBatch(const char *AProc, const char *AFailure, int AIdSource, int ARowsCnt, const QByteArray &AEncData,
                  int &AOut1, int &AOut2);
    // A bind procedure's call; a failure goes to DoError as AFailure (Operation word, cause).
    void runBind(const char *AProc, const char *AOwner, int AOwnerId, const char *AMember, int AMemberId,
                 int AOperation, bool AAll, const char *AFailure);

    std::unique_ptr<TQuorMssqlSession> m_main;
    std::unique_ptr<TQuorMssqlSession> m_monitor;
    // ConnectAndVerify's shared session, its log-in's parameters and its current database.
    bool m_verifyScope = false;
    std::unique_ptr<TQuorMssqlSession> m_verifySession;
    TConnParams m_verifyParams;
    QString m_verifyDb;
    std::unique_ptr<TSelectProc> m_selectFlat;
    std::unique_ptr<TSelectProc> m_selectOnline;
    TQuorProcDataset m_onlineValues;
    QStringList m_monitorDefParams;
    QThread *m_ownerThread = nullptr;
    bool m_linkLost = false;

    friend class TQuorMssqlSelectDataset;
};
