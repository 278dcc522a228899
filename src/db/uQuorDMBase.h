#pragma once
// The data module: the one component of the program that talks to the measurement database.
// TQuorDMBase holds what every database driver shares, the helpers on top of it and the
// database operations as virtual operations (in their fixed slot order); a driver module
// implements them. Viewing operations never raise: they report through OnError (DoError) and
// return a neutral result. Connection tests, creation, the right to write notes, the thread
// callbacks and the note history raise.
#include "db/QuorAlterScript.h"
#include "db/QuorProcDataset.h"
#include "db/QuorRowSet.h"
#include "db/load/QuorSelectTypes.h"
#include "model/QuorEvents.h"
#include "model/QuorExceptions.h"
#include "model/QuorTypes.h"
#include "model/TDataType.h"
#include "platform/TDateTime.h"

#include <QIODevice>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct TDeviceChannel;
class TQuorChannelInfoList;
class TFlatDataLists;
class TFinalDataSet;
class TQuorViewerSettings;

// A read that must not keep the window waiting found the database locked by another program
// and gave up; nothing was read. A later attempt may succeed.
class EQuorDbBusy : public EQuorBase {
public:
    using EQuorBase::EQuorBase;
};

class TQuorDMBase;
// Progress of the creation: (data, percent, text) -> True to cancel.
using TProgressFunc = std::function<bool(void *Data, int Percent, const QString &Text)>;
using TPatchNeededProc = std::function<void(void *Data)>;
using TCompressProgressFunc = std::function<bool(void *Data, int Total, int Processed, int Erased)>;

// Records of the writer and administration operations.
struct TQuorRqDeviceRec {
    int SerialNumber = 0;
    QString Name;
    TDateTime ProductionDate = 0;
    QString ProductionSerie;
    quint8 Code = 0;
    int IdSource = 0;
};
struct TQuorRqChannelRec {
    int SerialNumber = 0;
    int PhysChanNumber = 0;
    QString Description;
    QString DataUnit;
    int DecimalPlaces = 0;
    QString BinDesc0;
    QString BinDesc1;
    int ModClass = 0;
    int Nelinf = 0;
    int UnitCode = 0;
    bool ProcessesEnabled = false;
    quint16 ProcessNumEnabled = 0;
    int IdSource = 0;
};
struct TQuorOacConf {
    TDataType DataType = dtRqAnlg;
    int IdSensAttribute = 0;
    bool ExistsUserConf = false;
    bool CompressEnabled = false;
    double AnlgBias = 0;
    int MaxGapInSec = 0;
    bool DefCompressEnabled = false;
    double DefAnlgBias = 0;
    int DefMaxGapInSec = 0;
};
struct TQuorDANConf {
    int IdConf = 0;
    QString Name;
    bool WatchAllChans = false;
    bool NotifyOnRaise = false;
    bool NotifyOnFinish = false;
    bool NotifyPeriodicaly = false;
    int PeriodDurationInMinutes = 0;
    bool PeriodicNotifWhenNoAlarm = false;
    bool NotifyByEmail = false;
    bool NotifyBySms = false;
    bool SmsHiPriority = false;
    int NotifByEmailType = 0;
    int NotifBySmsType = 0;
    QString EmailUserNote;
    QString SmsUserNote;
    QString PeriodCronExpr;
    QString CronExpr;
};
struct TQuorUserRec {
    int IdUser = 0;
    QString Name;
    QString Surname;
    QString Email;
    QString Phone;
    QString Nick;
    QString Password;
};

// What a started selection is handed: the channels, the module's form of the select procedure
// for this selection (made by SelectThreadForm), the settings and the requester's events. The
// thread's results reach the requester in the completion.
struct TQuorSelectDataRequest {
    TQuorChannelInfoList *Channels = nullptr;
    TQuorSelectThreadForm Form;
    TQuorViewerSettings *ViewerSettings = nullptr;
    TSelectDoneEvent OnDone;
    TSelectConfirmEvent OnConfirm;
    TSelectProgressEvent OnProgress;
    TDateTime IntervalFrom = 0;
    TDateTime IntervalTo = 0;
    int HistLenInSec = 0;      // online chart selection
    bool Online = false;
};

// One connection on which a database is upgraded or patched (the settings connection).
class IQuorUpgradeConnection : public IQuorAlterTarget, public IQuorPatchTarget {
public:
    // Opens the database the parameters name; raises on failure.
    virtual void Open(const TConnParams &AParams) = 0;
    virtual void Close() = 0;
};

class TQuorDMBase : public QObject {
public:
    // The owner-only constructor: refused (a module needs its arguments).
    explicit TQuorDMBase(QObject *AOwner);
    ~TQuorDMBase() override;

    // ---- fields, in their order ----
    std::shared_ptr<TFinalDataSet> mtDataSet;
    std::shared_ptr<TFlatDataLists> HistFlatDataLists;
    std::shared_ptr<TFlatDataLists> OnlineFlatDataLists;
    TMessageEvent OnError;
    TQuorViewerSettings *FViewerSettings = nullptr;
    int CurrentUserId = -1;
    QString ComputerInfo;
    int TimeShift = 0;
    QString CreateScriptFileName;
    TNotifyEvent OnDataReset;
    TDateTime LastServerUtcTime = 0;
    bool RestrictedWriteAvail = false;
    int ErrorDepth = 0;

    // ---- virtual operations, in slot order ----
    virtual bool InsertRqDataAnalog(int AIdVirtualChannel, quint8 AIdRqAnalogRecordType, TDateTime ADateTime,
                                    int AIdSource, int AIdRqProcess, double AValue, bool AInterrupt, bool AAlarm1,
                                    bool AAlarm2);
    virtual bool InsertRqDataBinary(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, bool AState,
                                    bool AInterrupt, bool AAlarm1, bool AAlarm2);
    virtual bool InsertRqAlarm(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, int AIdRqUserPin,
                               bool AState, bool ARecEnd, bool APwrDn, bool AKeyb, bool APc, quint16 AAlarms1,
                               quint16 AAlarms2, bool AInterrupt);
    virtual bool InsertLogger(int ASerialNumber, const QString &AName, int ACode, int AIdSource);
    virtual bool InsertLoggerChannel(int ASerialNumber, int APhysChanNumber, const QString &ADescription,
                                     const QString &ADataUnit, int ADecimalPlaces, bool AComputed,
                                     const QString &ABinDesc0, const QString &ABinDesc1, int AChannelKind,
                                     int AIdSource, int &AIdVirtualChannel, int &AIdDataType);
    virtual bool InsertLoggerDataAnalog(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, double AValue,
                                        bool AInterrupt);
    virtual bool InsertLoggerDataBinary(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, bool AState,
                                        bool AInterrupt);
    virtual void InsertLoggerDataAnalogBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                             int &AOut2);
    virtual void InsertLoggerDataBinaryBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                             int &AOut2);
    virtual QSqlDatabase GetConn();
    virtual void PrepareSelectFlatData(const QString &AIds, TDateTime AFrom, TDateTime ATo);
    virtual void PrepareSelectOnlineFlatData(const QString &AIds, int AHistLenInSec);
    virtual TQuorSelectProc *GetSelectFlatDataProc();
    virtual TQuorSelectProc *GetSelectOnlineFlatDataProc();
    virtual void SetTimeShift(int AMinutes);
    virtual void ApplyCurrentUser();
    virtual quint32 ReadDbVersion(const QSqlDatabase &AQuery);
    virtual int GetUpgradeVerCount();
    virtual bool IsUpgradeVerAt(int AIndex, quint32 AVersion);
    virtual void ExecScript(const QSqlDatabase &AQuery, const QString &AText);
    virtual int GetSpid();
    // (the virtual constructor `Create` is each module's static factory)
    virtual QString GetDriverID() const;   // the class operation `DriverID` of the module
    // The last failure of the main connection says the database is out of reach for now (a
    // lost link, no answer, a lock another program holds) rather than that something is wrong
    // with it: what failed may succeed later without anyone doing anything.
    virtual bool TransientFailure() const { return false; }
    // (`FillConnDefParams` is a class operation, below)
    virtual bool InsertSourceFile(int ASourceKind, const QString &AName, TDateTime AStart, TDateTime AEnd,
                                  int &AIdSource);
    virtual bool InsertRq(const TQuorRqDeviceRec &ADevice);
    virtual int InsertRqUserPIN(const QString &AUserName, quint16 APIN, int ASerialNumber, int &AIdRqUserPin);
    virtual bool InsertRqChannel(const TQuorRqChannelRec &AChannel, int &AIdVirtualChannel, int &AIdDataType);
    virtual bool InsertRqProcess(int ASerialNumber, const QString &AProcName, int &AIdRqProcess);
    virtual void InsertRqDataAnalogBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                         int &AOut2);
    virtual void InsertRqDataBinaryBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                         int &AOut2);
    virtual void InsertRqAlarmBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1, int &AOut2);
    // (`DateTimeToSqlText`, `DateTimeToSqlText2`: class operations, below)
    virtual void SelectDevicesVirtChans(bool AOnMonitorConn, TQuorChannelInfoList *AList, int ASerialNumber,
                                        bool AAllDevices, bool ADisableFilter, int AOrder);
    virtual void SelectDevicesVirtChansDataBounds(TQuorChannelInfoList *AList, bool ADisableFilter, int AOrder);
    virtual bool GetFirstLastDataDate(const QString &AIds, TDateTime &AFirst, TDateTime &ALast);
    virtual bool IsAnyData(const QString &AIds);
    virtual void ReadLastSQLServerUTCTime();
    virtual int GetDataCntForChannelInterval(int AIdVirtualChannel, TDateTime AFrom, TDateTime ATo);
    virtual int GetDataCntForChannelOnlineHist(int AIdVirtualChannel, int AHistLenInSec);
    virtual void GetLastAlarmStates(const QString &AIds, TFlatDataLists &ALists, TDateTime AIntervalFrom);
    virtual void SelectMarginSampleBinDateState(TFlatDataLists &ALists, bool APreMargin, TDateTime AMarginTime);
    virtual bool GetExistsSource(int ASourceKind, const QString &AName);
    virtual void GetDbGuid(QString &AText);
    virtual quint8 TestServer(const TConnParams &AParams);
    virtual quint8 TestDbAccess(const TConnParams &AParams);
    virtual void IsRestrictedWriteAvail();
    virtual quint8 VerifyAllObjects(const TConnParams &AParams);
    // Why the database of AParams cannot be used, in words naming it; empty when this module
    // cannot tell (the caller then shows its general text).
    virtual QString DescribeRefusal(const TConnParams &AParams);
    virtual void ApplyDbPatches(int AKind, const TConnParams &AParams, const TPatchNeededProc &ACallback, void *AData);
    virtual quint8 HasCreateDbRights(const TConnParams &AParams);
    virtual quint8 DbExists(const TConnParams &AParams);
    virtual bool IsDbEmpty(const TConnParams &AParams);
    virtual void GetDatabaseList(const TConnParams &AParams, QString &AText);
    virtual void CreateDb(const TConnParams &AParams);
    virtual bool CreateDbObjects(const TConnParams &AParams, const TProgressFunc &AProgressFunc, void *AProgressData);
    virtual quint32 ReadDbVersionOnSettingsConn(const TConnParams &AParams);
    virtual void GetAlterScriptFileName(QString &AText);
    virtual void GetReservedText(QString &AText);
    virtual bool UpgradeDbToCurrent(const TConnParams &AParams, QIODevice *AStream, const TUpgradeProgressEvent &AProgress);
    virtual bool UpgradeDbFromTo(const TConnParams &AParams, QIODevice *AStream, bool AUseLimit, quint32 ALimitVersion,
                                 const TUpgradeProgressEvent &AProgress);
    virtual void DeleteByChannel(int AIdVirtualChannel, TDateTime AFrom, bool ADeleteAll);
    virtual void GetDevIdVirtChans(int ASerialNumber, std::vector<int> &AIds);
    virtual bool CompressDataChannel(TDataType ADataKind, int AIdVirtualChannel, bool AUseLimit, TDateTime ALimitTime,
                                     const TCompressProgressFunc &AProgress, void *AProgressData, int &ATotal,
                                     int &AProcessed, int &AErased);
    virtual void CompressDataPart(TDataType ADataKind, int AIdVirtualChannel, std::optional<TDateTime> AFrom,
                                  std::optional<TDateTime> AMaxTo, TDateTime &ALast, bool &ACompleted,
                                  int &AProcessed, int &AErased);
    virtual void GetDeviceProperties(TQuorDeviceProperties &AProps);
    virtual void SetDeviceProperties(const TQuorDeviceProperties &AProps);
    virtual void GetChannelProperties(TQuorChannelProperties &AProps);
    virtual void SetChannelProperties(const TQuorChannelProperties &AProps);
    virtual void SelectOacConf(std::vector<TOacConfListItem> &AList);
    virtual void GetOacConf(TQuorOacConf &AConf);
    virtual void SetOacConf(const TQuorOacConf &AConf);
    // Returns False when the configuration could not be read; UserViewsEnabled is then True, so
    // that viewing never starts without the log-in a database may require.
    virtual bool GetGlobalConf(bool &AOnlineAcqCompressEnabled, bool &ACompressStoreAllChansWhenOne,
                               bool &AUserViewsEnabled);
    virtual void SetGlobalConf(int AOnlineAcqCompressEnabled, int ACompressStoreAllChansWhenOne, int AUserViewsEnabled);
    virtual void CloseSettingsConn();
    virtual TQuorRowSet GetEventLogQuery();
    virtual void CloseConn();
    virtual void CloseMonitorConn();
    virtual TQuorProcDataset *GetOnlineValuesProc();
    // Asked before each online refresh: whether the database the module reads is still the one
    // it opened. A module that finds it deleted, replaced or cut short drops its connections
    // (the next read opens the database afresh) and returns a text saying so, once per change.
    // Empty when nothing changed or the module cannot tell (the base: always).
    virtual QString CheckDatabaseChanged() { return {}; }
    virtual bool DANInsertConf(const TQuorDANConf &AConf, int &AIdConf);
    virtual bool DANUpdateConf(const TQuorDANConf &AConf);
    virtual void DANDeleteConf(int AIdConf);
    virtual void DANInsDelConfUserBind(int AIdConf, int AIdUser, int AOperation, bool AAll);
    virtual void DANInsDelConfGroupBind(int AIdConf, int AIdGroup, int AOperation, bool AAll);
    virtual void DANInsDelChanRestrict(int AIdConf, int AIdVirtualChannel, bool AInclude, int AOperation, bool ADeleteAll);
    virtual void GetDANChanRestricts(int AIdConf, bool AInclude, TQuorChannelInfoList *AChList);
    virtual TQuorRowSet GetDANConfsQuery();
    virtual TQuorRowSet GetDANConfUserBindsQuery(int AIdConf);
    virtual TQuorRowSet GetDANConfGrpBindsQuery(int AIdConf);
    virtual TQuorRowSet GetUVViewsQuery();
    virtual TQuorRowSet GetUVViewUsersBindsQuery(int AIdView);
    virtual TQuorRowSet GetUVViewGroupBindsQuery(int AIdView);
    virtual bool UVInsertView(const QString &AName, int &AIdView);
    virtual bool UVUpdateView(int AIdView, const QString &AName);
    virtual void UVDeleteView(int AIdView);
    virtual void UVInsDelViewUserBind(int AIdView, int AIdUser, int AOperation, bool AAll);
    virtual void GetUVViewDevsBinds(int AIdView, TQuorChannelInfoList *AChList);
    virtual void UVInsDelViewDevBind(int AIdView, int ASerialNumber, int AOperation, bool AAll);
    virtual void UVInsDelViewGroupBind(int AIdView, int AIdGroup, int AOperation, bool AAll);
    virtual bool UVCanLogIn(const QString &ANick, const QString &APassword);
    virtual void UVInsertPreDev(int AIdView, int ASerialNumber);
    virtual void UVDeleteAllPreDev(int AIdView);
    virtual TQuorRowSet GetUVViewPreDevsQuery(int AIdView);
    virtual TQuorRowSet GetUsersQuery();
    virtual TQuorRowSet GetUserGroupsQuery();
    virtual TQuorRowSet GetGroupUserBindsQuery(int AIdGroup);
    virtual bool InsertUser(const TQuorUserRec &AUser, int &AIdUser);
    virtual bool UpdateUser(const TQuorUserRec &AUser, bool AChangePassword);
    virtual void DeleteUser(int AIdUser);
    virtual void InsertUserGroup(const QString &AName, int &AIdGroup);
    virtual void UpdateUserGroup(int AIdGroup, const QString &AName);
    virtual void DeleteUserGroup(int AIdGroup);
    virtual void InsDelGroupUserBind(int AIdGroup, int AIdUser, int AOperation, bool AAll);
    virtual bool InsUpdNote(int AChannelId, const QString &ANote, TDateTime ASampleTime);
    virtual void SearchFlatItemInsUpdNote(int AFlatDataIndex, const QString &ANote, TDateTime ATime);
    virtual bool ReadNote(int AChannelId, bool &AFound, TDateTime ASampleTime, QString &ANote, TDateTime &AInsertDate,
                          QString &AUserStr, int &AIdNote);
    virtual void SelectNotesHistory(int AIdNote, std::vector<TNote> *AList);
    virtual void InsertEvent(const QString &ADescription, int ALevel, int AType);
    // The select procedure of a history (ARequest.Online false: channels and interval) or an
    // online chart selection (channels and history length) prepared in the form its
    // select-data thread reads, with the thread's callbacks (see TQuorSelectThreadForm). The
    // base prepares the procedure (PrepareSelectFlatData or PrepareSelectOnlineFlatData) and
    // hands over the prepared procedure (GetSelectFlatDataProc or GetSelectOnlineFlatDataProc),
    // whose rows the thread fetches at once, with this module's four callbacks; a module that
    // streams its rows overrides it. GUI thread; raises when the procedure cannot be prepared.
    virtual TQuorSelectThreadForm SelectThreadForm(const TQuorSelectDataRequest &ARequest);

    // ---- class operations ----
    // Definition lines "DriverID=<ADriverID>", then each non-empty field; "(local)" is written
    // "localhost". Nothing when AList is null.
    static void FillConnDefParams(const QString &ADriverID, const TConnParams &AParams, QStringList *AList);
    void FillConnDefParams(const TConnParams &AParams, QStringList *AList) const
    {
        FillConnDefParams(GetDriverID(), AParams, AList);
    }
    static QString DateTimeToSqlText(TDateTime ATime);
    static QString DateTimeToSqlText2(TDateTime ATime);
    static TDevType GetDevType(int AId);
    static TDataType GetDataType(int AId);
    static int GetDbIdDataType(TDataType ADataType);
    static void ReadChannelRecord(TDeviceChannel &AChannel, const TQuorRowRef &ADataset);
    // Fills AList (when given) with one channel per row of a channel selection, in row order.
    static void FillChannelList(TQuorChannelInfoList *AList, const TQuorRowSet &ARows);
    static bool CheckDbObjectName(const QString &AName);
    static quint32 StrToVer(const QString &AText);

    // ---- non-virtual operations ----
    static void ParseConnDefParams(const QStringList &AList, TConnParams &AParams);
    void ReadConnDefParams(TConnParams &AParams) const;
    void ApplyConnParams(const TConnParams &AParams);
    const QStringList &ConnDefParams() const { return m_connDefParams; }
    // 0 not usable (ConnectRefusal then tells why), 1 usable for viewing, 2 for viewing and
    // writing.
    int ConnectAndVerify();
    QString ConnectRefusal;
    // Why a database failed at one of ConnectAndVerify's tests (1 TestServer, 2 TestDbAccess,
    // 3 VerifyAllObjects) with its result code: the texts the connection settings give for it.
    static QString VerifyStepRefusal(int AStep, int ACode);
    std::shared_ptr<TFinalDataSet> GetMtDataSet() const { return mtDataSet; }
    void SelectDataStart(TQuorChannelInfoList *AChannels, TSelectCancelProc &ACancel, TSelectDoneEvent AOnDone,
                         TSelectConfirmEvent AOnConfirm, TSelectProgressEvent AOnProgress, TDateTime AIntervalFrom,
                         TDateTime AIntervalTo);
    void SelectFlatDataStart(TQuorChannelInfoList *AChannels, int AHistLenInSec, TSelectCancelProc &ACancel,
                             TSelectDoneEvent AOnDone, TSelectConfirmEvent AOnConfirm, TSelectProgressEvent AOnProgress);
    void ResetSelection();
    void FreeOnlineFlatDataLists();
    void LoadChannels(TQuorChannelInfoList *AList, bool ADisableFilter, int AOrder);
    void DoError(const QString &AMsg);
    void SetViewerSettings(TQuorViewerSettings *ASettings);
    void SetCurrentUser(int AId);
    void ReadComputerInfo();
    void ClearComputerInfo() { ComputerInfo.clear(); }
    bool ApplyUvFilter() const { return m_applyUvFilter; }

    // Starts the select-data thread of a prepared selection and returns its cancel method. Set
    // by the select-data threads' unit; until then starting a selection raises.
    using TSelectThreadStarter = std::function<TSelectCancelProc(TQuorSelectDataRequest)>;
    static TSelectThreadStarter SelectThreadStarter;
    // Seams to the user interface: the wait cursor of ConnectAndVerify (true on, false off)
    // and the task-modal error box of VerifyAllObjects. Unset: nothing is shown.
    static std::function<void(bool)> WaitCursorHook;
    static std::function<void(const QString &)> ErrorBoxHook;
    // The data-access layer's "Acquiring data..." indication while a statement of the main
    // connection runs in the GUI thread (true on, false off). Unset: nothing is shown.
    static std::function<void(bool)> AcquiringDataHook;

protected:
    // A database script of the program: beside the executable or in the installed data folder;
    // a build that is not installed uses the script of its source tree. Never the current folder.
    static QString LocateScript(const QString &AName);
    // The select-thread form over a dataset that reads in the worker and answers the thread's
    // alarm-state and margin questions itself: prepared for the request on AIds with the
    // module's time shift. The record counters are left to the module.
    template <class TDataset>
    TQuorSelectThreadForm WorkerSelectForm(std::shared_ptr<TDataset> ADataset, const QString &AIds,
                                           const TQuorSelectDataRequest &ARequest) const
    {
        if (ARequest.Online)
            ADataset->PrepareOnline(AIds, ARequest.HistLenInSec, TimeShift);
        else
            ADataset->PrepareHistory(AIds, ARequest.IntervalFrom, ARequest.IntervalTo, TimeShift);
        TDataset *p = ADataset.get();
        TQuorSelectThreadForm f;
        f.Dataset = std::move(ADataset);
        f.GetLastAlarmStates = [p](const QString &AIdsText, TFlatDataLists &l, TDateTime from) {
            p->GetLastAlarmStates(AIdsText, l, from);
        };
        f.GetMarginSampleBinDateState = [p](TFlatDataLists &l, bool pre, TDateTime t) {
            p->SelectMarginSampleBinDateState(l, pre, t);
        };
        return f;
    }
    // Finds the loaded sample of entry AFlatDataIndex at ATime and writes its note through
    // InsUpdNote; the sample shows the note only when the database took it. AWhere names the
    // module's operation in the failure texts.
    void InsUpdNoteOfLoadedSample(const QString &AWhere, int AFlatDataIndex, const QString &ANote, TDateTime ATime);
    // The virtual constructor's common part (after the module's own set-up).
    TQuorDMBase(bool AApplyUvFilter, int);
    void InitModule();
    [[noreturn]] void NotSupported(const char *AOperation) const;

    QStringList m_connDefParams;
    bool m_applyUvFilter = true;

public:
    // ---- upgrade and patches ----
    // Runs the alter script of AStream on AConnection, opened on AParams and closed at the end
    // (also after a failure). Always False; every failure raises EQuorSrvFeed
    // "[Error occured database upgrading]" followed by the cause.
    bool UpgradeDatabase(const TConnParams &AParams, QIODevice *AStream, bool AUseLimit, quint32 ALimitVersion,
                         IQuorUpgradeConnection &AConnection, const TUpgradeProgressEvent &AProgress);
    // A new, unopened settings connection for the upgrade and the patches.
    virtual std::unique_ptr<IQuorUpgradeConnection> NewUpgradeConnection();

private:
    // Called when ConnectAndVerify starts (true) and when it ends (false), also after a failure.
    virtual void VerifyScope(bool) {}
    // ConnectAndVerify's tests: 0 not usable, 1 viewing, 2 viewing and writing; where it was
    // refused goes to m_refusedStep and m_refusedCode.
    int VerifiedAccess(const TConnParams &AParams);
    // ConnectAndVerify's refusal when the module's DescribeRefusal cannot tell: the failed
    // test's text, the server and database tried, and the errors the module reported meanwhile.
    QString StepRefusal(const TConnParams &AParams) const;
    int m_refusedStep = 0;
    int m_refusedCode = 0;
    // DoError's messages while ConnectAndVerify runs (at start-up nobody listens yet).
    bool m_collectErrors = false;
    QStringList m_verifyErrors;
    // What the history and the online selection requests share.
    TQuorSelectDataRequest SelectRequest(TQuorChannelInfoList *AChannels, TSelectDoneEvent AOnDone,
                                         TSelectConfirmEvent AOnConfirm, TSelectProgressEvent AOnProgress) const;
    // Prepares the form and starts the thread of the selection; its completion first makes the
    // results the module's.
    TSelectCancelProc StartSelection(TQuorSelectDataRequest ARequest, const char *AOperation);
    // The completion: the results become the module's (HistFlatDataLists and mtDataSet, or
    // OnlineFlatDataLists) when the selection is still the module's newest of its kind, else
    // they are dropped; then the requester's OnDone.
    TSelectDoneEvent TakeResultsThen(bool AOnline, TSelectDoneEvent AOnDone);

    // Numbers of the module's newest history and online chart selection: a reset or a newer
    // selection moves them on, so an older selection's results are not taken.
    quint64 m_historySelection = 0;
    quint64 m_onlineSelection = 0;
};
