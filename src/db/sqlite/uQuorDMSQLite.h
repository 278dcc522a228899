#pragma once
// The data module on a SQLite measurement file (DriverID "SQLite"; Database = the file path,
// relative to Server when Server names a folder). The procedures are those of
// db/QuorSqliteProcs.h. Server notions are answered from the file system: a missing folder is an
// unreachable server, a missing file no access, a file marked read-only a reader's database.
// Each thread uses its own connection: the main one belongs to the thread that made the module.
#include "db/sqlite/QuorSqliteConn.h"
#include "db/sqlite/QuorSqliteProcs.h"
#include "db/uQuorDMBase.h"

#include <atomic>
#include <memory>

class TQuorDMSQLite : public TQuorDMBase {
public:
    // The virtual constructor.
    static std::unique_ptr<TQuorDMBase> Create(bool AApplyUvFilter);
    static QString DriverID() { return QStringLiteral("SQLite"); }
    // The creation script beside the program (or in the installed data folder).
    static QString DefaultScriptFileName();
    // The file a connection's parameters name.
    static QString DatabaseFileOf(const TConnParams &AParams);

    ~TQuorDMSQLite() override;

    QString GetDriverID() const override { return DriverID(); }
    QSqlDatabase GetConn() override;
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
    QString DescribeRefusal(const TConnParams &AParams) override;
    quint8 HasCreateDbRights(const TConnParams &AParams) override;
    quint8 DbExists(const TConnParams &AParams) override;
    bool IsDbEmpty(const TConnParams &AParams) override;
    void GetDatabaseList(const TConnParams &AParams, QString &AText) override;
    void CreateDb(const TConnParams &AParams) override;
    bool CreateDbObjects(const TConnParams &AParams, const TProgressFunc &AProgressFunc, void *AProgressData) override;
    quint32 ReadDbVersionOnSettingsConn(const TConnParams &AParams) override;
    void GetAlterScriptFileName(QString &AText) override;
    bool GetGlobalConf(bool &AOnlineAcqCompressEnabled, bool &ACompressStoreAllChansWhenOne,
                       bool &AUserViewsEnabled) override;
    void SetGlobalConf(int AOnlineAcqCompressEnabled, int ACompressStoreAllChansWhenOne, int AUserViewsEnabled) override;
    void CloseSettingsConn() override;
    TQuorRowSet GetEventLogQuery() override;
    void CloseConn() override;
    void CloseMonitorConn() override;
    TQuorProcDataset *GetOnlineValuesProc() override;
    QString CheckDatabaseChanged() override;
    // How long the online read waits for a lock another program holds before it gives up.
    static constexpr int OnlineBusyWaitMs = 150;
    // The last event-log write found the database locked by another program.
    bool TransientFailure() const override { return m_lockedOut; }
    bool UVCanLogIn(const QString &ANick, const QString &APassword) override;
    bool InsertUser(const TQuorUserRec &AUser, int &AIdUser) override;
    bool InsUpdNote(int AChannelId, const QString &ANote, TDateTime ASampleTime) override;
    void SearchFlatItemInsUpdNote(int AFlatDataIndex, const QString &ANote, TDateTime ATime) override;
    bool ReadNote(int AChannelId, bool &AFound, TDateTime ASampleTime, QString &ANote, TDateTime &AInsertDate,
                  QString &AUserStr, int &AIdNote) override;
    void SelectNotesHistory(int AIdNote, std::vector<TNote> *AList) override;
    void InsertEvent(const QString &ADescription, int ALevel, int AType) override;
    // The file's own streaming select (TQuorSqliteSelectDataset) with its worker callbacks; the
    // prepared-procedure path of the base is not used.
    TQuorSelectThreadForm SelectThreadForm(const TQuorSelectDataRequest &ARequest) override;

    std::unique_ptr<IQuorUpgradeConnection> NewUpgradeConnection() override;

    // ---- administration (uQuorDMSQLiteAdmin.cpp) ----
    bool UpdateUser(const TQuorUserRec &AUser, bool AChangePassword) override;
    void DeleteUser(int AIdUser) override;
    void InsertUserGroup(const QString &AName, int &AIdGroup) override;
    void UpdateUserGroup(int AIdGroup, const QString &AName) override;
    void DeleteUserGroup(int AIdGroup) override;
    void InsDelGroupUserBind(int AIdGroup, int AIdUser, int AOperation, bool AAll) override;
    bool UVInsertView(const QString &AName, int &AIdView) override;
    bool UVUpdateView(int AIdView, const QString &AName) override;
    void UVDeleteView(int AIdView) override;
    void UVInsDelViewUserBind(int AIdView, int AIdUser, int AOperation, bool AAll) override;
    void UVInsDelViewDevBind(int AIdView, int ASerialNumber, int AOperation, bool AAll) override;
    void UVInsDelViewGroupBind(int AIdView, int AIdGroup, int AOperation, bool AAll) override;
    void UVInsertPreDev(int AIdView, int ASerialNumber) override;
    void UVDeleteAllPreDev(int AIdView) override;
    TQuorRowSet GetUVViewsQuery() override;
    TQuorRowSet GetUVViewUsersBindsQuery(int AIdView) override;
    TQuorRowSet GetUVViewGroupBindsQuery(int AIdView) override;
    TQuorRowSet GetUVViewPreDevsQuery(int AIdView) override;
    TQuorRowSet GetUsersQuery() override;
    TQuorRowSet GetUserGroupsQuery() override;
    TQuorRowSet GetGroupUserBindsQuery(int AIdGroup) override;
    void GetDevIdVirtChans(int ASerialNumber, std::vector<int> &AIds) override;
    bool InsertSourceFile(int ASourceKind, const QString &AName, TDateTime AStart, TDateTime AEnd,
                          int &AIdSource) override;
    bool GetExistsSource(int ASourceKind, const QString &AName) override;
    void DeleteByChannel(int AIdVirtualChannel, TDateTime AFrom, bool ADeleteAll) override;

    // ---- writing readings, devices and channels (uQuorDMSQLiteWriter.cpp) ----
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
    bool InsertRq(const TQuorRqDeviceRec &ADevice) override;
    int InsertRqUserPIN(const QString &AUserName, quint16 APIN, int ASerialNumber, int &AIdRqUserPin) override;
    bool InsertRqChannel(const TQuorRqChannelRec &AChannel, int &AIdVirtualChannel, int &AIdDataType) override;
    bool InsertRqProcess(int ASerialNumber, const QString &AProcName, int &AIdRqProcess) override;
    void InsertRqDataAnalogBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                 int &AOut2) override;
    void InsertRqDataBinaryBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                 int &AOut2) override;
    void InsertRqAlarmBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1, int &AOut2) override;

    // ---- compression (uQuorDMSQLiteCompress.cpp) ----
    bool CompressDataChannel(TDataType ADataKind, int AIdVirtualChannel, bool AUseLimit, TDateTime ALimitTime,
                             const TCompressProgressFunc &AProgress, void *AProgressData, int &ATotal,
                             int &AProcessed, int &AErased) override;
    void CompressDataPart(TDataType ADataKind, int AIdVirtualChannel, std::optional<TDateTime> AFrom,
                          std::optional<TDateTime> AMaxTo, TDateTime &ALast, bool &ACompleted, int &AProcessed,
                          int &AErased) override;

    // ---- properties and alarm notifications (uQuorDMSQLiteProps.cpp) ----
    void GetDeviceProperties(TQuorDeviceProperties &AProps) override;
    void SetDeviceProperties(const TQuorDeviceProperties &AProps) override;
    void GetChannelProperties(TQuorChannelProperties &AProps) override;
    void SetChannelProperties(const TQuorChannelProperties &AProps) override;
    void SelectOacConf(std::vector<TOacConfListItem> &AList) override;
    void GetOacConf(TQuorOacConf &AConf) override;
    void SetOacConf(const TQuorOacConf &AConf) override;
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
    void GetUVViewDevsBinds(int AIdView, TQuorChannelInfoList *AChList) override;

    // Records per part of a compression run.
    static constexpr int CompressPartRecCnt = 5000;

    // The state bytes of an alarm channel from an integer state column (high byte of each
    // 16-bit word first, the low word first; two bytes for the two-byte kinds).
    static QByteArray StateBytesFromInt(qint64 AValue, TDataType ADataType);

protected:
    explicit TQuorDMSQLite(bool AApplyUvFilter);
    // The procedure behind UVCanLogIn (a seam for the result-code handling).
    virtual TQuorProcResult RunUVCanLogIn(const QString &ANick, const QString &APassword);

    // The main connection, opened on first use from the definition lines; raises EQuorSqlite.
    TQuorSqliteConn &MainConn();

private:
    class TSelectProc;
    class TUpgradeConn;
    // Bind kinds 0 group-user, 1 view-user, 2 view-group, 3 view-device.
    void RunBindOp(int AKind, int AOwner, int AMember, int AOperation, bool AAll);
    // Runs f with the procedures on a connection of the calling thread: the main one in the
    // module's own thread, a fresh one of the same file in any other.
    template <class F> auto WithProcs(F &&f);
    bool mainThread() const;

    // The online values, read on the window's thread: one read transaction with a short busy
    // wait; a locked database raises EQuorDbBusy.
    TQuorRowSet ReadOnlineValues();
    // The identity of the file the main connection opened (device, inode) and its size when
    // last looked at; a file deleted, replaced or cut short is noticed by them.
    struct TFileIdentity {
        bool Known = false;
        quint64 Device = 0;
        quint64 Inode = 0;
        qint64 Size = 0;
    };
    static TFileIdentity IdentityOf(const QString &AFile);

    TQuorSqliteConn m_conn;
    bool m_lockedOut = false;
    TFileIdentity m_connFile;
    TQuorSqliteConn m_monitor;
    QStringList m_monitorDefParams;
    TQuorProcDataset m_onlineValues;
    QThread *m_ownerThread = nullptr;
};
