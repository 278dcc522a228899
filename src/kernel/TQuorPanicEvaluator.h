#pragma once
// Alarm evaluation of online mode: for every channel seen in the online values, four alarm
// flags that each remember whether their last activation was confirmed, plus the state of the
// online refresh itself. The alert strip reads AllConfirmed and Alerting; a confirmation is
// written into the signed alert-confirmation log before it is applied.
#include "kernel/TPanicLog.h"
#include "kernel/TPanicLogWriter.h"

#include <QString>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class QIODevice;
class QObject;
class TQuorChannelInfo;
class TQuorChannelInfoList;
class TQuorRowSet;
class TQuorViewerKernel;

// One alarm flag. A condition that came and went before anyone confirmed it still asks for
// confirmation; a confirmed condition that stays active does not ask again.
class TPanicFlg {
public:
    bool Active = false;
    bool Confirmed = true;

    void Update(bool AState);
    void Confirm() { Confirmed = true; }
};

// The flags of one channel.
class TPanicsOfChan {
public:
    explicit TPanicsOfChan(int AIdVirtualChannel) : IdVirtualChannel(AIdVirtualChannel) {}

    int IdVirtualChannel = 0;
    TQuorChannelInfo *ChannelInfo = nullptr; // in the kernel's channel list; not owned
    TPanicFlg Alarm1;      // "alarm_1_lo"
    TPanicFlg Alarm2;      // "alarm_2_hi"
    TPanicFlg ValueError;  // analog channel whose value is no valid measurement
    TPanicFlg OldValue;    // "is_fresh" is not 1

    bool AllConfirmed() const;
    bool AnyActive() const;
    void ConfirmAll();
};

// Entries in ascending channel id order, without duplicates.
class TPanicsOfChanList {
public:
    int Count() const { return int(m_items.size()); }
    TPanicsOfChan *GetItem(int AIndex) const { return m_items.at(std::size_t(AIndex)).get(); }
    TPanicsOfChan *operator[](int AIndex) const { return GetItem(AIndex); }
    void Clear() { m_items.clear(); }

    // Bisection (midpoint rounded towards zero). True when found; AIndex is then the entry's
    // index, else the position where an entry of AId belongs.
    bool Find(int AId, int &AIndex) const;
    // Inserts at AIndex (as Find answered); the list takes the entry over.
    TPanicsOfChan *Insert(int AIndex, std::unique_ptr<TPanicsOfChan> AEntry);

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<TPanicsOfChan>> m_items;
};

class TQuorPanicEvaluator {
public:
    // The refresh of the online values: (online values frame, kernel).
    using TOnlineRefreshProc = std::function<void(QObject *AOnlineValues, TQuorViewerKernel *AKernel)>;
    using TNotifyEvent = std::function<void(void *Sender)>;

    explicit TQuorPanicEvaluator(const QString &ALogFolder);
    ~TQuorPanicEvaluator();
    TQuorPanicEvaluator(const TQuorPanicEvaluator &) = delete;
    TQuorPanicEvaluator &operator=(const TQuorPanicEvaluator &) = delete;

    TPanicsOfChanList Panics;
    bool AllConfirmed = true;
    bool Alerting = false;
    bool MonitorError = false;
    bool MonitorErrorConfirmed = true;
    std::unique_ptr<TPanicLog> Log;
    // Writes the records of Log off the window's thread (after Log: it goes first).
    std::unique_ptr<TPanicLogWriter> Writer;
    // Asked when a row names a channel missing from the channel list (the kernel reloads).
    TNotifyEvent OnReloadChannels;
    // Told once about a row whose channel is still missing after the reload (or while the
    // reload is put off): the row is skipped and the others are evaluated. Unset, the first
    // such failure is raised after the walk.
    std::function<void(const QString &AMsg)> OnUnknownChannel;

    // Forgets every entry: nothing to alert, everything confirmed.
    void Reset();
    // Walks the rows of the online values (nullptr: the dataset is not open, nothing happens)
    // and updates the flags; then the two answers. A row of an unknown channel is skipped, the
    // rest are evaluated either way. Returns Alerting.
    bool Evaluate(const TQuorRowSet *ADataSet, TQuorChannelInfoList &AChannels);
    // Every entry's channel from AChannels (raises for a missing one).
    void RelinkChannels(const TQuorChannelInfoList &AChannels);
    void ConfirmAll();
    void WriteConfirmationRecord(QString &AError);
    // The same record, composed now and written by Writer; AOnTrouble hears of a record that
    // could not be written yet. False (with AError) when the record cannot be composed.
    bool PostConfirmationRecord(QString &AError, TPanicLogWriter::TTroubleEvent AOnTrouble);
    // The text of the confirmation record (a null stream raises).
    void WriteLog(QIODevice *AStream) const;
    // Runs the online refresh, tracking whether it failed; its exception passes on.
    void RunOnlineRefresh(TQuorViewerKernel *AKernel, const TOnlineRefreshProc &ARefreshProc,
                          QObject *AOnlineValues);
    void InsertOrUpdateCh(int AId, TQuorChannelInfoList &AChannels, bool AAlarm1, bool AAlarm2,
                          bool ANotFresh, double AValue);

private:
    void UpdateAnswers();

    // Channels already reported as unknown: each is told once until it is found again.
    std::set<int> m_reportedUnknown;
};
