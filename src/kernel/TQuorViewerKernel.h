#pragma once
// The non-visual controller of the viewer. It holds the attached data module, the channel
// lists, the viewer options and the remembered interval, the chosen interval, the alarm
// evaluator with its alert-confirmation log and the online monitor; it starts history and
// online-chart selections and reports everything to the user interface through its events.
// Everything here runs in the GUI thread.
#include "db/load/QuorOnlineFlatData.h"
#include "db/uQuorDMBase.h"
#include "kernel/QuorDisplayFormats.h"
#include "kernel/TMonitorThread.h"
#include "kernel/TQuorPanicEvaluator.h"
#include "model/TQuorChannelInfoList.h"
#include "model/TQuorViewerSettings.h"
#include "platform/TDateTime.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TFinalDataSet;
class TQuorRowSet;

using TChannelListEvent = std::function<void(TQuorChannelInfoList *AChannels)>;
using TDataBoundsEvent = std::function<void(QObject *Sender, bool ADatesKnown, TDateTime AFirst, TDateTime ALast)>;
using TSelectDataFinishEvent = std::function<void(QObject *Sender, std::shared_ptr<TFinalDataSet> ADataSet,
                                                  int ADurationSec, TSelectDataResult AResult, const QString &AMsg)>;
using TOnlineSelectFinishEvent =
    std::function<void(QObject *Sender, int ADurationSec, TSelectDataResult AResult, const QString &AMsg)>;
using TSelectResetEvent = std::function<void(bool ACancelled)>;
using TSecondsEvent = std::function<void(QObject *Sender, int ASeconds)>;
// The online rows were read again; AFirstRead: for the first time since monitoring started or
// failed (nothing shown before them belongs to them).
using TOnlineRowsEvent = std::function<void(QObject *Sender, const TQuorRowSet &ARows, bool AFirstRead)>;
using TSameChannelsEvent = std::function<void(bool ASame)>;
using TPanicsEvaluatedEvent = std::function<void(TQuorPanicEvaluator *AEvaluator, TQuorViewerSettings *ASettings)>;

class TQuorViewerKernel : public QObject {
public:
    // The monitor's periods in milliseconds (refresh, seconds report, wake-up).
    explicit TQuorViewerKernel(int ARefreshPeriodMs = 5000, int ATimeInfoPeriodMs = 1000, int ASleepMs = 50);
    ~TQuorViewerKernel() override;
    TQuorViewerKernel(const TQuorViewerKernel &) = delete;
    TQuorViewerKernel &operator=(const TQuorViewerKernel &) = delete;

    // ---- fields, in their order ----
    TQuorDMBase *DM = nullptr;   // not owned
    QString DbGuid;
    QString RegKey;
    std::unique_ptr<TQuorViewerSettings> Settings;
    std::unique_ptr<TQuorViewerSettingsAuto> SettingsAuto;
    TQuorChannelInfoList AllChannels{true};
    TQuorChannelInfoList ShownChannels{false};
    TQuorChannelInfoList OnlineChannels{false};
    TQuorChannelInfoList OnlineChartChannels{false};
    TQuorOnlineChartFeed OnlineChartFeed; // what the open online chart has been given
    std::unique_ptr<TQuorPanicEvaluator> PanicEvaluator;
    bool DataExist = false;
    TDateTime FirstDataDate = 0;
    TDateTime LastDataDate = 0;
    TDateTime IntervalFrom = 0;
    TDateTime IntervalTo = 0;
    TDateTime SelectStart = 0;
    TNotifyEvent HistoryCancelProc;
    TNotifyEvent OnlineCancelProc;
    bool Busy = false;

    TNotifyEvent OnStartViewing;
    TChannelListEvent OnLoadChannels;
    TNotifyEvent OnSelectionRecomputed;
    TNotifyEvent OnNoChannels;
    TDataBoundsEvent OnDataBounds;
    TNotifyEvent OnNoData;
    TNotifyEvent OnDataBoundsUpdated;
    TNotifyEvent OnStateChanged;
    TNotifyEvent OnBeforeSelectData;
    TNotifyEvent OnBeforeSelectOnlineData;
    TSelectProgressEvent OnSelectDataProgress;
    TSelectProgressEvent OnSelectOnlineDataProgress;
    TSelectConfirmEvent OnConfirmRecordCount;
    TSelectDataFinishEvent OnSelectDataFinish;
    TOnlineSelectFinishEvent OnSelectOnlineDataFinish;
    TNotifyEvent OnDataReset;
    TSelectResetEvent OnSelectDataEnd;

    std::unique_ptr<TMonitorThread> MonitorThread;
    // How long refreshes are skipped for a database locked by another program before a busy
    // refresh counts as failed (the monitor error).
    int BusyGraceMs = 30000;

    // Every monitor refresh, before the online rows are read.
    TNotifyEvent OnMonitorRefresh;
    // The online refresh read the rows (the alarms are evaluated after it, OnPanicsEvaluated).
    TOnlineRowsEvent OnOnlineRowsRefreshed;
    TSecondsEvent OnMonitorTimeInfo;
    TMessageEvent OnMonitorError;
    // A note on the online refresh for the status line (a skipped refresh of a busy database,
    // a reconnect to a replaced database file); an empty text clears it.
    TMessageEvent OnMonitorNotice;
    TSameChannelsEvent OnChannelListChecked;
    TNotifyEvent OnCancelColumnsBuild;
    TMessageEvent OnError;
    // A history selection failed (the reason in the text). Unset: the failure goes to OnError.
    TMessageEvent OnLoadFailed;
    TPanicsEvaluatedEvent OnPanicsEvaluated;
    TIntervalEvent OnRestoreInterval;

    // ---- operations ----
    void SetRegKey(const QString &AKey);
    void SetDM(TQuorDMBase *ADM);
    void StartViewing();
    void StopViewing();
    void ReloadChannels();
    void RefreshChannels();
    void HandleSelectionChanged();
    void HandleBeforeStateChange() {}
    void SetInterval(QObject *Sender, TDateTime AFrom, TDateTime ATo);
    void RefreshFirstLastDates();
    bool CanShowData() const;
    void SelectData();
    void CancelSelectData(QObject *Sender);
    void EndSelectData(bool ACancelled);
    void SelectOnlineFlatData(int AHistLenInSec);
    void CancelSelectOnlineData(QObject *Sender);
    // The open online chart's new points from the last online rows (the chart's data request).
    void SelectOnlineFlatDataAddition(TFlatDataLists &ALists);
    // The flat data of the finished online chart selection (nullptr: none) and the minutes
    // from the server's times to the shown times.
    const TFlatDataLists *OnlineChartLists() const;
    int TimeShift() const;
    void LoadViewerSettings();
    void SaveViewerSettings();
    void LoadAutoSettings();
    void SaveAutoSettings();
    void LoadAndApplyViewerSettings();
    void ApplyViewerSettings(QObject *Sender, const TQuorViewerSettings &ASettings);
    void SetSelectDevChansOrder(int AOrder);
    void SetMonitoring(bool AOn);
    bool Monitoring() const;
    // The online refresh: reads the online rows and tells OnOnlineRowsRefreshed (a failure of
    // either is the monitor error), then evaluates the alarms in any case; a failure raises.
    void RefreshOnlineValues();
    // The rows of the last online refresh; nullptr when none are read (or after a failure).
    const TQuorRowSet *OnlineRows() const;
    void EvaluatePanics();
    void ConfirmAlarms();

    // ---- notes (the history grid and the graph both go this way) ----
    // The note of one sample, read through the data module (arguments as there). False when
    // no data module is attached or the read failed; a failed read goes out through OnError.
    bool ReadNote(int AChannelId, bool &AFound, TDateTime ASampleTime, QString &ANote, TDateTime &AInsertDate,
                  QString &AUserStr, int &AIdNote);
    // The earlier versions of a note, newest first; nothing without a data module. May raise.
    void SelectNotesHistory(int AIdNote, std::vector<TNote> &AList);
    // Writes the note of a sample (an empty note deletes it). A refusal by the database is
    // handed back in AError instead of going out through OnError: the window that asked shows
    // it, and the session goes on. True when written; false when refused or no data module is
    // attached. May raise.
    bool InsUpdNote(int AChannelId, const QString &ANote, TDateTime ASampleTime, QString &AError);
    // The same for a loaded history sample found by its channel index and exact time (the
    // graph's note edits). Raises without a data module or when no loaded sample matches.
    bool SearchFlatItemInsUpdNote(int AChannelIndex, const QString &ANote, TDateTime ASampleTime, QString &AError);
    // The logged-in user may write notes (read by the data module when viewing starts).
    bool RestrictedWriteAvail() const;

    void LogDbConnParsViewerSettings(QIODevice *AStream) const;
    QString GetDbConnParsViewerSettingsText() const;

    void RecomputeSelection();
    void RefreshDataBounds(bool AExistenceOnly);
    void ClearChannels();
    void CheckChannelListChanged();

    // Completions and relays (called by the select threads, the data module and the monitor).
    void HandleSelectDataFinish(TSelectDataThreadResult *Sender);
    void HandleSelectOnlineDataFinish(TSelectDataThreadResult *Sender);
    void HandleSelectDataProgress(TSelectDataStep AStep, int APercent);
    void HandleSelectOnlineDataProgress(TSelectDataStep AStep, int APercent);
    void HandleSelectDataConfirm(int ACount, TSelectConfirmKind AKind, bool &AContinue);
    void HandleDMDataReset(QObject *Sender);
    void HandleDMError(QObject *Sender, const QString &AMsg);
    void HandleMonitorRefresh();
    void HandleMonitorTimeInfo(int ASeconds);
    void HandleMonitorError(const QString &AMsg);

    // True while StopViewing winds a running selection down.
    bool Stopping() const { return m_stopping; }
    // True when a channel reload waits for the running selection (or the online chart) to end.
    bool ReloadPending() const { return m_reloadPending; }
    // A modal window over loaded samples (note dialog, graph window) holds channel reloads
    // while it is open: a reload drops the loaded history under it. A reload asked for
    // meanwhile runs once the last hold has ended, from the message loop. Calls nest.
    void BeginReloadHold();
    void EndReloadHold();
    bool ReloadHeld() const { return m_reloadHolds > 0; }

    // Writes an entry of the database's event log (written only where the user may write).
    // When the database is out of reach for now (the data module's TransientFailure), the
    // entry is kept and written when it answers again: at the next refresh that reads it, or
    // the next start of viewing. That it waits is said once through OnMonitorNotice. Any
    // other failure goes to OnError.
    void InsertEvent(const QString &ADescription, int ALevel, int AType);
    // Writes the kept entries in their order; stops at the first that still fails.
    void WritePendingEvents();
    int PendingEventCount() const { return int(m_pendingEvents.size()); }

private:
    void AddJoinChannels(const TQuorChannelInfo *ALast);
    void ReadOnlineRows();
    // A refresh found the database locked: true when it is skipped (said through
    // OnMonitorNotice), false when the lock has lasted too long and the refresh fails.
    bool SkipBusyRefresh(const QString &AMsg);
    void ShowMonitorNotice(const QString &AText, bool ABusy);
    // The online-values dataset; nullptr without a module or where it has none.
    TQuorProcDataset *OnlineValuesProc() const;
    // Loads AllChannels keeping the selection; false with the error text when the list cannot
    // be loaded or shown (the list is then empty).
    bool LoadChannelList(QString &AError);
    // Cancels what runs and takes messages until no selection is running any more.
    void WaitWhileBusy();
    // Busy has ended: a reload that waited for it runs now.
    void BusyEnded();
    // A selection runs (Busy) or the online chart it loaded is still open.
    bool SelectionActive() const { return Busy || m_onlineChartRunning; }
    ::AppRegIni &SettingsStore();
    // Runs a note write with the data module's errors kept in AError for the asker; nests.
    bool RunNoteWrite(const std::function<void()> &AWrite, QString &AError);
    int DurationSec() const;

    struct TPendingEvent {
        QString Description;
        int Level = 0;
        int Type = 0;
    };
    // One try of an entry; false with the data module's error text.
    bool TryInsertEvent(const TPendingEvent &AEvent, QString &AError);

    std::vector<TPendingEvent> m_pendingEvents;  // not written yet, oldest first
    bool m_pendingReported = false;              // the wait has been said
    bool m_stopping = false;
    QElapsedTimer m_busySince;     // refreshes skipped for a locked database since then
    bool m_noticeIsBusy = false;   // the notice shown is that of a skipped refresh
    bool m_reloadPending = false;
    bool m_onlineChartRunning = false;
    int m_reloadHolds = 0;
    bool m_reconnecting = false;   // a failed reload restarts viewing once
    QString m_reconnectError;      // the failure of the reload during that restart
    bool m_viewingFailed = false;  // ended on a list that cannot be loaded, until the next start
    QElapsedTimer m_selectClock;
    QString *m_noteRefusal = nullptr; // where a running note write's refusal goes
    std::unique_ptr<::AppRegIni> m_ownStore;
};
