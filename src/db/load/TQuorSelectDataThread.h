#pragma once
// The select-data threads: a history selection (counts, last alarm states, margin states, the
// select procedure, the flat data and the final history table) and an online chart selection
// (counts, the select procedure, the flat data). Each runs in a QThread of its own and frees
// itself after its completion.
//
// How the worker meets the GUI thread: progress goes by queued calls, only when the step or
// the percent changes; the record-count question and the completion go by blocking queued
// calls to a small object living in the GUI thread, so the worker waits for them. The
// completion (OnDone) runs in the GUI thread exactly once, after the result is final; the
// worker ends only after it has returned.
//
// What the worker touches: its own copies of the selected channels, its own flat data list and
// table (handed to the requester in the completion, through the result interface), its dataset
// and the copied settings. The entries and samples are linked back to the requester's channel
// objects in the GUI thread, right before OnDone. A cancel sets a flag and interrupts the
// running statement; it never waits.
#include "db/load/QuorFinalDataSet.h"
#include "db/load/TQuorSelectDataThreadDataset.h"
#include "db/load/TQuorSelectDataThreadTypes.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfoList.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class QObject;
class QThread;
class TQuorViewerSettings;

// The result interface: the outcome, and what the selection loaded. The completion hands it to
// its receiver, who reads it in OnDone and keeps (shares) the lists and the table it wants.
class TSelectDataThreadResult {
public:
    virtual ~TSelectDataThreadResult() = default;
    virtual TSelectDataResult GetResult() = 0;
    virtual void SetResult(TSelectDataResult AResult) = 0;
    virtual QString GetErrorMessage() = 0;
    virtual void SetErrorMessage(const QString &AMessage) = 0;

    // The flat data lists and, of a history selection, the final table (none of an online
    // chart selection). Read them in OnDone or later.
    const std::shared_ptr<TFlatDataLists> &FlatDataList() const { return m_flatDataList; }
    const std::shared_ptr<TFinalDataSet> &FinalDataSet() const { return m_finalDataSet; }
    // Lets go of the results: the receivers called after this see none.
    void DropResults()
    {
        m_flatDataList.reset();
        m_finalDataSet.reset();
    }

protected:
    std::shared_ptr<TFlatDataLists> m_flatDataList;
    std::shared_ptr<TFinalDataSet> m_finalDataSet;
};

class TQuorSelectDataThreadBase : public TSelectDataThreadResult {
public:
    ~TQuorSelectDataThreadBase() override;
    TQuorSelectDataThreadBase(const TQuorSelectDataThreadBase &) = delete;
    TQuorSelectDataThreadBase &operator=(const TQuorSelectDataThreadBase &) = delete;

    TSelectDataResult GetResult() override;
    void SetResult(TSelectDataResult AResult) override;
    QString GetErrorMessage() override;
    void SetErrorMessage(const QString &AMessage) override;

    // Asks the selection to stop; safe from any thread and never waits.
    void CancelSelect();
    TSelectDataStep GetStep();
    int GetChannelCount() const { return m_channelCount; }
    // Processor time the worker spent on the whole selection, read in the worker right before
    // the completion (what a load costs the client, apart from the server and the GUI thread).
    double WorkCpuSeconds() const { return m_workCpuSeconds; }
    // The part of it the system spent for the worker (taking fresh memory, the socket).
    double WorkSystemSeconds() const { return m_workSystemSeconds; }

    // Rows of the select procedure into the flat data (both threads).
    static void FillFlatDataLists(TFlatDataLists *AFlatDataList, TQuorSelectDataset &ADataset,
                                  const std::function<void(TSelectDataStep, int)> &AOnProgress,
                                  const TFlatStatSettings &ASettings, TDateTime AFrom, TDateTime ATo,
                                  int &AChannelCount);

    // Threads not yet freed (for an orderly shutdown: wait for 0 while events are processed).
    static int LiveCount();

protected:
    // The shared part of the constructors (arguments already checked by Create).
    TQuorSelectDataThreadBase(const TQuorChannelInfoList &ASelectedChannels,
                              std::shared_ptr<TFlatDataLists> AFlatDataList,
                              std::shared_ptr<TQuorSelectDataset> AProcSelectFlatData,
                              const TQuorViewerSettings &AViewerSetings, TSelectDoneEvent AOnDone,
                              TSelectConfirmEvent AOnConfirm, TSelectProgressEvent AOnProgress);
    // Checks of the base arguments, in their order.
    static void CheckBaseArgs(const TQuorChannelInfoList *ASelectedChannels, const TFlatDataLists *AFlatDataList,
                              const TQuorSelectDataset *AProcSelectFlatData, const TQuorViewerSettings *AViewerSetings);
    [[noreturn]] static void ArgMissing(const char *AName);

    // Second half of the construction: the flat data entries, the cancel method, the start.
    void Init(TSelectCancelProc &ACancel);

    virtual void MainWork() = 0;
    virtual int CountRecords(int AChannelId) = 0;
    virtual void PrepareFlatDataLists(TFlatDataLists *AFlatDataList, const TQuorChannelInfoList &AChannels) = 0;
    virtual void FeedFlatDataLists();
    virtual TDateTime FillFrom() const { return 0; }
    virtual TDateTime FillTo() const { return 0; }

    // The steps shared by both threads.
    void SetProgress(TSelectDataStep AStep, int APercent);
    void CheckRecordCount();
    void MineData();
    bool AskContinue(int ACount, TSelectConfirmKind AKind);
    bool Cancelled() const;

    QString IdsText;
    std::shared_ptr<TQuorSelectDataset> ProcSelectFlatData;
    TFlatStatSettings ViewerSettings;
    // Per entry, the record count of the check (a hint for reserving the samples).
    std::vector<int> RecordCounts;

private:
    void Execute();
    void NotifyDone();
    void RelinkChannels();

    struct Shared;                       // what the cancel method shares with the thread
    std::shared_ptr<Shared> m_shared;
    int m_channelCount = 0;
    // Own copies of the selected channels, and the requester's originals in the same order.
    TQuorChannelInfoList m_channelCopies{true};
    std::vector<TQuorChannelInfo *> m_originals;
    int m_selectedCount = 0;
    double m_workCpuSeconds = 0;
    double m_workSystemSeconds = 0;

    std::mutex m_lock;                   // Result, ErrorMessage, Step
    TSelectDataStep m_step = ssStarting;
    int m_percent = 0;
    TSelectDataResult m_result = sdrRunning;
    QString m_errorMessage;

    TSelectProgressEvent m_onProgress;
    TSelectConfirmEvent m_onConfirm;
    TSelectDoneEvent m_onDone;
    QObject *m_doneWnd = nullptr;        // lives in the GUI thread
    QThread *m_thread = nullptr;

    friend class TQuorSelectDataThread;
    friend class TQuorSelectOnlineDataThread;
};

class TQuorSelectDataThread : public TQuorSelectDataThreadBase {
public:
    // Starts a history selection. The thread runs at once and frees itself after OnDone;
    // ACancel receives its cancel method, which stays safe to call after the thread is gone.
    static TQuorSelectDataThread *Create(const TQuorChannelInfoList *SelectedChannels,
                                         std::shared_ptr<TFlatDataLists> FlatDataList,
                                         std::shared_ptr<TFinalDataSet> FinalDataSet,
                                         std::shared_ptr<TQuorSelectDataset> ProcSelectFlatData,
                                         TGetDataCntFunc GetDataCntFunc, TGetLastAlarmStatesFunc GetLastAlarmStates,
                                         TGetMarginSampleBinDateStateFunc GetMarginSampleBinDateState,
                                         const TQuorViewerSettings *AViewerSetings, TSelectDoneEvent OnDone,
                                         TSelectConfirmEvent OnConfirm, TSelectProgressEvent OnProgress,
                                         TDateTime IntervalFrom, TDateTime IntervalTo, TSelectCancelProc &ACancel);

    TDateTime IntervalFrom = 0;
    TDateTime IntervalTo = 0;

protected:
    using TQuorSelectDataThreadBase::TQuorSelectDataThreadBase;
    void MainWork() override;
    int CountRecords(int AChannelId) override;
    void PrepareFlatDataLists(TFlatDataLists *AFlatDataList, const TQuorChannelInfoList &AChannels) override;
    TDateTime FillFrom() const override { return IntervalFrom; }
    TDateTime FillTo() const override { return IntervalTo; }

private:
    void SelectLastAlarmStates();
    void SelectMarginStates();
    void DefineFinalFields();
    void MergeToFinalDataSet();

    TGetDataCntFunc m_getDataCntFunc;
    TGetLastAlarmStatesFunc m_getLastAlarmStates;
    TGetMarginSampleBinDateStateFunc m_getMarginSampleBinDateState;
};

class TQuorSelectOnlineDataThread : public TQuorSelectDataThreadBase {
public:
    static TQuorSelectOnlineDataThread *Create(const TQuorChannelInfoList *SelectedChannels,
                                               std::shared_ptr<TFlatDataLists> FlatDataList,
                                               std::shared_ptr<TQuorSelectDataset> ProcSelectFlatData,
                                               TGetOnlineDataCntFunc GetDataCntFunc, int HistLenInSec,
                                               const TQuorViewerSettings *AViewerSetings, TSelectDoneEvent OnDone,
                                               TSelectConfirmEvent OnConfirm, TSelectProgressEvent OnProgress,
                                               TSelectCancelProc &ACancel);

    // One plain entry per channel; also used for the online chart additions.
    static void PrepareFlatDataListsOf(TFlatDataLists *AFlatDataList, const TQuorChannelInfoList &AChannels);

    int HistLenInSec = 0;

protected:
    using TQuorSelectDataThreadBase::TQuorSelectDataThreadBase;
    void MainWork() override;
    int CountRecords(int AChannelId) override;
    void PrepareFlatDataLists(TFlatDataLists *AFlatDataList, const TQuorChannelInfoList &AChannels) override;

private:
    TGetOnlineDataCntFunc m_getDataCntFunc;
};

// Number of the end-of-selection message of the message-window protocol; the completion here is
// a blocking queued call instead, which gives the same guarantees.
inline constexpr int SelectDoneMessage = 27502;
