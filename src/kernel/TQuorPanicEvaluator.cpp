/*
 * Turns each snapshot of online rows into alarm flags that remember their confirmation, sums them
 * up in two answers, and writes the state out as a confirmation record. Evaluate takes the rows
 * one by one, InsertOrUpdateCh finds or creates the channel's entry and feeds its flags, and
 * UpdateAnswers then derives AllConfirmed and Alerting. RunOnlineRefresh keeps the refresh error
 * beside them, so it has to run before Evaluate for a failure to count in the same round. A
 * confirmation record has to be composed before ConfirmAll, because WriteLog reads the live flags.
 */
#include "kernel/TQuorPanicEvaluator.h"

#include "db/QuorOnlineValuesRow.h"
#include "db/QuorRowSet.h"
#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"

#include <QIODevice>
#include <QMetaType>
#include <QVariant>

#include <exception>

// ---- TPanicFlg ----

void TPanicFlg::Update(bool AState)
{
    // Only a change of state does anything. The sequence on, confirm, on, off, on leaves Confirmed
    // at false, true, true, true, false.
    if (AState && !Active) {
        Active = true;
        Confirmed = false; // every new activation asks for confirmation
    } else if (!AState && Active) {
        Active = false;    // a gone condition keeps its confirmation state
    }
}

// ---- TPanicsOfChan ----

bool TPanicsOfChan::AllConfirmed() const
{
    return Alarm1.Confirmed && Alarm2.Confirmed && ValueError.Confirmed && OldValue.Confirmed;
}

bool TPanicsOfChan::AnyActive() const
{
    return Alarm1.Active || Alarm2.Active || ValueError.Active || OldValue.Active;
}

// Active is left alone, so a confirmed alarm whose condition persists still counts in AnyActive.
void TPanicsOfChan::ConfirmAll()
{
    Alarm1.Confirm();
    Alarm2.Confirm();
    ValueError.Confirm();
    OldValue.Confirm();
}

// ---- TPanicsOfChanList ----

bool TPanicsOfChanList::Find(int AId, int &AIndex) const
{
    // With ids 3, 7, 12 and AId 8, mid 1 (7) moves lo to 2, mid 2 (12) moves hi to 1, and the loop
    // ends with lo 2, the place between 7 and 12. An empty list starts with hi -1 and answers
    // position 0.
    int lo = 0;
    int hi = Count() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int id = m_items[std::size_t(mid)]->IdVirtualChannel;
        if (id == AId) {
            AIndex = mid;
            return true;
        }
        if (id < AId)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    AIndex = lo;
    return false;
}

TPanicsOfChan *TPanicsOfChanList::Insert(int AIndex, std::unique_ptr<TPanicsOfChan> AEntry)
{
    // Taken before the move, which empties AEntry. The entry is a heap object of its own, so this
    // pointer stays good when later inserts shift or reallocate the vector.
    TPanicsOfChan *p = AEntry.get();
    m_items.insert(m_items.begin() + AIndex, std::move(AEntry));
    return p;
}

// ---- TQuorPanicEvaluator ----

TQuorPanicEvaluator::TQuorPanicEvaluator(const QString &ALogFolder)
    : Log(std::make_unique<TPanicLog>(ALogFolder)), Writer(std::make_unique<TPanicLogWriter>(*Log))
{
    Reset();
}

TQuorPanicEvaluator::~TQuorPanicEvaluator() = default;

// Callbacks, Log and Writer are kept. Clearing the reported ids means a channel that is still
// unknown is told again after a reset.
void TQuorPanicEvaluator::Reset()
{
    Panics.Clear();
    m_reportedUnknown.clear();
    Alerting = false;
    AllConfirmed = true;
    MonitorError = false;
    MonitorErrorConfirmed = true;
}

bool TQuorPanicEvaluator::Evaluate(const TQuorRowSet *ADataSet, TQuorChannelInfoList &AChannels)
{
    // The rows are a snapshot of their own: a filter of the online grid never hides a row here.
    std::exception_ptr firstError;
    if (ADataSet) {
        // A copy: a handler reached from here (a channel reload that restarts viewing) may close
        // the dataset the rows came from.
        const TQuorRowSet rows = *ADataSet;
        ADataSet = &rows;
        const int cId = ADataSet->FieldIndex(QuorOnlineCol::IdVirtualChannel);
        const int cFresh = ADataSet->FieldIndex(QuorOnlineCol::IsFresh);
        const int cA1 = ADataSet->FieldIndex(QuorOnlineCol::Alarm1Lo);
        const int cA2 = ADataSet->FieldIndex(QuorOnlineCol::Alarm2Hi);
        const int cValue = ADataSet->FieldIndex(QuorOnlineCol::AnlgValue);
        for (int r = 0; r < ADataSet->RecordCount(); ++r) {
            const int id = ADataSet->Value(r, cId).toInt();
            // A null or unconvertible value becomes 0 here and therefore counts as not fresh.
            const bool notFresh = ADataSet->Value(r, cFresh).toInt() != 1;
            const bool alarm1 = TQuorOnlineValuesRow::FlagOf(ADataSet->Value(r, cA1));
            const bool alarm2 = TQuorOnlineValuesRow::FlagOf(ADataSet->Value(r, cA2));
            const double value = ADataSet->Value(r, cValue).toDouble();
            try {
                InsertOrUpdateCh(id, AChannels, alarm1, alarm2, notFresh, value);
                m_reportedUnknown.erase(id);
            } catch (const EQuorBase &e) {
                // One channel the list does not know (yet) must not freeze the alarms of all
                // the others: skip its row.
                if (!OnUnknownChannel) {
                    // Only the first failure is kept; the walk goes on, so the rows behind it
                    // still update their flags.
                    if (!firstError)
                        firstError = std::current_exception();
                } else if (m_reportedUnknown.insert(id).second) {
                    OnUnknownChannel(e.message());
                }
            }
        }
    }
    // Runs without a dataset too, since MonitorError alone can change the answers, and before the
    // rethrow, so a caller that catches the error reads current answers.
    UpdateAnswers();
    if (firstError)
        std::rethrow_exception(firstError);
    return Alerting;
}

void TQuorPanicEvaluator::UpdateAnswers()
{
    // These start values are the answers for an empty list: all confirmed, nothing active. The two
    // answers are independent: an alarm that is confirmed but still active gives AllConfirmed true
    // and Alerting true.
    bool all = true;
    bool any = false;
    for (const auto &p : Panics) {
        all = all && p->AllConfirmed();
        any = any || p->AnyActive();
    }
    AllConfirmed = all && MonitorErrorConfirmed;
    Alerting = any || MonitorError;
}

void TQuorPanicEvaluator::InsertOrUpdateCh(int AId, TQuorChannelInfoList &AChannels, bool AAlarm1,
                                           bool AAlarm2, bool ANotFresh, double AValue)
{
    int index = 0;
    TPanicsOfChan *entry = nullptr;
    // A known entry keeps its channel pointer without a new lookup in AChannels, so RelinkChannels
    // must run whenever the channel objects are replaced.
    if (Panics.Find(AId, index)) {
        entry = Panics[index];
    } else {
        // Held outside the list until the channel is found, so a failed lookup leaves no entry
        // without a channel behind. On a miss, index already holds the insert position.
        auto created = std::make_unique<TPanicsOfChan>(AId);
        try {
            created->ChannelInfo = AChannels.GetByDbIdChannel(AId);
        } catch (const EQuorBase &first) {
            if (!OnReloadChannels)
                throw EQuorAppView(QStringLiteral("[TQuorPanicEvaluator.InsertOrUpdateCh]") + first.message());
            OnReloadChannels(this);
            try {
                created->ChannelInfo = AChannels.GetByDbIdChannel(AId);
            } catch (const EQuorBase &) {
                // The tag tells that the reload did not help; the text is still that of the first
                // lookup.
                throw EQuorAppView(QStringLiteral("[TQuorPanicEvaluator.InsertOrUpdateCh][After reload channels]") +
                                   first.message());
            }
            // The reload may have added entries (it relinks, it does not insert), but search again
            // so the insert position is right whatever happened meanwhile.
            if (Panics.Find(AId, index)) {
                // The entry in the list keeps its flags and only takes the new channel pointer;
                // the object in created is dropped.
                entry = Panics[index];
                entry->ChannelInfo = created->ChannelInfo;
            }
        }
        if (!entry)
            entry = Panics.Insert(index, std::move(created));
    }

    // A channel that is not analog, or an entry without a channel, never raises a value error,
    // whatever AValue holds.
    const bool valueError = entry->ChannelInfo && entry->ChannelInfo->IsAnalog() &&
                            !entry->ChannelInfo->IsValueValid(AValue);
    entry->Alarm1.Update(AAlarm1);
    entry->Alarm2.Update(AAlarm2);
    entry->ValueError.Update(valueError);
    entry->OldValue.Update(ANotFresh);
}

void TQuorPanicEvaluator::RelinkChannels(const TQuorChannelInfoList &AChannels)
{
    // Every entry is relinked before a missing channel is reported: none may keep pointing at
    // a channel of the freed list while the caller handles the error.
    bool missing = false;
    for (const auto &p : Panics) {
        // Cleared first, so an entry with no match ends up null instead of keeping its old
        // pointer; ValueError and WriteLog both test for that.
        p->ChannelInfo = nullptr;
        for (TQuorChannelInfo *c : AChannels)
            if (c->GetDbIdChannel() == p->IdVirtualChannel) {
                p->ChannelInfo = c;
                break;
            }
        missing = missing || !p->ChannelInfo;
    }
    if (missing)
        throw EQuorAppView(QStringLiteral(
            "Internal error - TQuorChannelInfoList.GetIndexByDbIdChannel - Index of virtual channel not found in dataset."));
}

// AllConfirmed and Alerting keep their old values until the next Evaluate, which the kernel
// triggers right after confirming.
void TQuorPanicEvaluator::ConfirmAll()
{
    for (const auto &p : Panics)
        p->ConfirmAll();
    MonitorErrorConfirmed = true;
}

void TQuorPanicEvaluator::WriteConfirmationRecord(QString &AError)
{
    Log->WriteRec(
        AError, [this](void *, QIODevice &AStream) { WriteLog(&AStream); }, nullptr);
}

bool TQuorPanicEvaluator::PostConfirmationRecord(QString &AError, TPanicLogWriter::TTroubleEvent AOnTrouble)
{
    return Writer->Post([this](void *, QIODevice &AStream) { WriteLog(&AStream); }, nullptr, AError,
                        std::move(AOnTrouble));
}

void TQuorPanicEvaluator::WriteLog(QIODevice *AStream) const
{
    if (!AStream)
        throw EQuor(QStringLiteral("[Internal] TQuorPanicEvaluator.WriteLog - AStrem not assigned"));
    const auto yesNo = [](bool b) { return b ? QStringLiteral("Yes") : QStringLiteral("No"); };
    const auto cell = [](const QString &s) { return QStringLiteral("\"%1\";").arg(s); };
    // Gives two cells per flag, state and then confirmation, so the calls per row must follow the
    // column order of the heading below.
    const auto flagCells = [&cell](const TPanicFlg &f) {
        return cell(f.Active ? QStringLiteral("On") : QString()) +
               cell(!f.Confirmed ? QStringLiteral("Yes") : QString());
    };

    QString text;
    text += QStringLiteral("Accoustic/visual alarming was confirmed.\r\n\r\n");
    text += QStringLiteral("Application alert; Error; Confirmed;\r\n");
    text += QStringLiteral("Online Monitor;%1;%2\r\n\r\n").arg(yesNo(MonitorError), yesNo(MonitorErrorConfirmed));
    text += QStringLiteral("Device - channel;Alarm 1 current state;Alarm 1 confirmed;Alarm 2 current state;"
                           "Alarm 2 confirmed;Value error current state;Value error confirmed;"
                           "Old value current state;Old value confirmed;\r\n");
    for (const auto &p : Panics) {
        QString serial;
        QString channel;
        if (p->ChannelInfo) {
            serial = p->ChannelInfo->GetSerialNumberText();
            channel = p->ChannelInfo->GetChannelText();
        }
        // The two-argument form fills both places in one pass, so a percent sign followed by a
        // digit in the serial text is not replaced. An entry without a channel shows just the
        // dash.
        text += QStringLiteral("\"%1 - %2\";").arg(serial, channel);
        text += flagCells(p->Alarm1) + flagCells(p->Alarm2) + flagCells(p->ValueError) + flagCells(p->OldValue);
        text += QStringLiteral("\r\n");
    }
    AStream->write(text.toUtf8());
}

void TQuorPanicEvaluator::RunOnlineRefresh(TQuorViewerKernel *AKernel, const TOnlineRefreshProc &ARefreshProc,
                                           QObject *AOnlineValues)
{
    // The earlier state separates a new failure from a repeated one: fail, confirm, fail stays
    // confirmed, while fail, confirm, succeed, fail asks again.
    const bool was = MonitorError;
    // Set before the call, so the error state already stands when an exception leaves.
    MonitorError = true;
    try {
        if (ARefreshProc)
            ARefreshProc(AOnlineValues, AKernel);
    } catch (...) {
        if (!was)
            MonitorErrorConfirmed = false; // a new monitor error asks for confirmation
        throw;
    }
    // Reached on success or when no procedure is given. MonitorErrorConfirmed is not touched, so
    // an error that has passed unconfirmed still asks for confirmation.
    MonitorError = false;
}
