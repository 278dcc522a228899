/*
 * Turns refreshes of online values into new points for an open chart. Start seeds the feed from
 * the loaded history with the date of the last sample per channel, so it has to run before
 * SelectOnlineFlatDataAddition. Each later refresh prepares empty entries, finds the channel's row
 * and appends at most one sample per entry, provided its date passes the chart start and the last
 * date held in the feed. The feed also carries the ids that were not fresh from one refresh to the
 * next, which is how a gap in the curve gets marked.
 */
#include "db/load/QuorOnlineFlatData.h"

#include "db/load/QuorFlatDataFill.h"
#include "db/QuorOnlineValuesRow.h"
#include "model/TFlatData.h"
#include "model/TFlatItem.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"

#include <stdexcept>

// ---- TLastChartValues ----

int TLastChartValues::IndexOf(int AId) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Id == AId)
            return int(i);
    return -1;
}

// Ids stay unique because a duplicate raises, so callers test Exists first and use UpdateDate for
// a known id.
void TLastChartValues::Add(int AId, TDateTime ADate)
{
    if (Exists(AId))
        throw std::runtime_error("TLastChartValues.Add - Id already exists in the list");
    m_items.push_back(std::make_unique<TLastChartValue>(TLastChartValue{AId, ADate}));
}

// The difference in days is scaled to milliseconds: a sample 1 ms later may come out as 0.9999 and
// still counts as newer, while 0.5 ms later, an equal date or an earlier one does not.
bool TLastChartValues::IsNewer(int AId, TDateTime ADate) const
{
    const int i = IndexOf(AId);
    if (i < 0)
        throw std::runtime_error("TLastChartValues.IsNewer - Id not found in the list");
    // Times closer than a millisecond are the same sample (the tolerance absorbs the rounding of days).
    return (ADate - m_items[std::size_t(i)]->Date) * double(dt::MSecsPerDay) >= 0.999;
}

void TLastChartValues::UpdateDate(int AId, TDateTime ADate)
{
    const int i = IndexOf(AId);
    if (i < 0)
        throw std::runtime_error("TLastChartValues.UpdateDate - Id not found in the list");
    m_items[std::size_t(i)]->Date = ADate;
}

// ---- TQuorOnlineChartFeed ----

void TQuorOnlineChartFeed::Start(TDateTime AChartStart, const TFlatDataLists &AHistory)
{
    NotFreshIds.Clear();
    LastChartValues.Clear();
    ChartStart = AChartStart;
    // Entries without samples leave no date behind, so the first online point of such a channel is
    // checked against ChartStart alone.
    for (int i = 0; i < AHistory.Count(); ++i) {
        const TFlatData *fd = AHistory[i];
        if (fd->Items.Count() == 0 || !fd->ChannelInfo)
            continue;
        // Runs before the chart opens, where nothing may raise: a channel listed twice keeps
        // the date of its later entry.
        const int id = fd->ChannelInfo->GetDbIdChannel();
        // The last item stands for the latest one, which relies on the entry's items being in time
        // order.
        const TDateTime last = fd->Items[fd->Items.Count() - 1].DateTime();
        if (LastChartValues.Exists(id))
            LastChartValues.UpdateDate(id, last);
        else
            LastChartValues.Add(id, last);
    }
}

namespace {

// Kinds without an online value are never fed: a raise here would turn every refresh into a
// monitor error and a false alarm.
bool HasOnlineValue(TDataType AType)
{
    // The upper bound depends on the declaration order of TDataType: a kind declared after
    // dtWifiSensAlrm is not fed.
    return AType != dtSensAlrm && AType != dtLoggerAnlg && AType != dtLoggerBin && AType <= dtWifiSensAlrm;
}

// The point is new: later than the chart's start and than the channel's last point.
bool TakePoint(TQuorOnlineChartFeed &AFeed, int AId, TDateTime ADate)
{
    // Accepting a point also stores its date, so a second call with the same sample returns false.
    // With a last date of 10:00:05, a sample at 10:00:05 is refused, and one at 10:00:06 is taken
    // and becomes the new last date.
    if (ADate <= AFeed.ChartStart)
        return false;
    if (!AFeed.LastChartValues.Exists(AId)) {
        AFeed.LastChartValues.Add(AId, ADate);
        return true;
    }
    if (!AFeed.LastChartValues.IsNewer(AId, ADate))
        return false;
    AFeed.LastChartValues.UpdateDate(AId, ADate);
    return true;
}

// One sample of the channel's data type from the row.
void AddSample(TFlatData &AData, TDataType AType, const TQuorOnlineValuesRow &ARow, bool AInterrupt)
{
    const bool bin = ARow.BinValue();
    TFlatItem &it = AData.Items.Add();
    if (auto *a = it.As<TFlatItemAnlg>())
        a->Value = ARow.AnlgValue();
    else if (auto *b = it.As<TFlatItemBin>())
        b->State = bin;
    else if (auto *ra = it.As<TFlatItemRqAlrm>())
        ra->State = bin;
    else if (auto *ma = it.As<TFlatItemMulAlrm>())
        ma->Flags[1] = bin;
    else if (auto *ta = it.As<TFlatItemTarnAlrm>())
        ta->Flags[11] = bin;
    else if (auto *wa = it.As<TFlatItemWifiSensAlrm>())
        wa->BinFlag = bin;
    it.SetDateTime(ARow.SampleDate());
    it.Interrupt = AInterrupt;
    // The item class alone does not decide this: the two alarms are copied for these four data
    // types and otherwise left as the new item has them.
    if (AType == dtRqAnlg || AType == dtRqBin || AType == dtSensAnlg || AType == dtSensBin)
        if (auto *w2 = it.As<TFlatItemWith2Alarms>()) {
            w2->Alarm1 = ARow.Alarm1();
            w2->Alarm2 = ARow.Alarm2();
        }
}

} // namespace

namespace quorflat {

void SelectOnlineFlatDataAddition(TFlatDataLists &ALists, const TQuorChannelInfoList &AChartChannels,
                                  const TQuorRowSet *ARows, TQuorOnlineChartFeed &AFeed)
{
    PrepareOnlineFlatDataLists(&ALists, AChartChannels);
    std::vector<int> notFresh;
    for (int i = 0; i < ALists.Count(); ++i) {
        TFlatData &fd = *ALists[i];
        const TQuorChannelInfo *ch = fd.ChannelInfo;
        if (!ch || !ARows)
            continue;
        const int id = ch->GetDbIdChannel();
        const int r = TQuorOnlineValuesRow::RowOf(*ARows, id);
        if (r < 0)
            continue;
        const TQuorOnlineValuesRow row(*ARows, r);
        const bool fresh = row.Fresh();
        // Noted before the checks below, so a stale channel is remembered even when it yields no
        // point in this refresh.
        if (!fresh)
            notFresh.push_back(id);
        const TDataType type = ch->GetDataType();
        // The kind is tested first because TakePoint changes the feed; a kind that is not fed must
        // not leave a date there.
        if (!HasOnlineValue(type) || !TakePoint(AFeed, id, row.SampleDate()))
            continue;
        // The interrupt flag marks the return from a stale state: stale in the previous refresh
        // and fresh in this one gives true, while fresh twice or still stale gives false.
        AddSample(fd, type, row, AFeed.NotFreshIds.Exists(id) && fresh);
    }
    // Replaced only after the loop, which still compares against the ids of the previous refresh.
    AFeed.NotFreshIds.Clear();
    for (int id : notFresh)
        AFeed.NotFreshIds.Add(id);
}

} // namespace quorflat
