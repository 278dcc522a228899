#pragma once
// Samples for the live online chart, built from the rows of the online values: at every
// refresh at most one new point per chart channel, never a point from before the chart's
// history, and a point that follows a stale period carries the interruption mark.
#include "model/QuorTypes.h"
#include "platform/TDateTime.h"

#include <memory>
#include <vector>

class TFlatDataLists;
class TQuorChannelInfoList;
class TQuorRowSet;

// The date of the newest point put into the online chart, per channel.
struct TLastChartValue {
    int Id = 0;
    TDateTime Date = 0;
};

class TLastChartValues {
public:
    void Add(int AId, TDateTime ADate);
    void Clear() { m_items.clear(); }
    int IndexOf(int AId) const;
    bool Exists(int AId) const { return IndexOf(AId) >= 0; }
    int Count() const { return int(m_items.size()); }
    const TLastChartValue &GetItem(int AIndex) const { return *m_items.at(std::size_t(AIndex)); }
    // True when ADate is later than the stored date by at least one millisecond.
    bool IsNewer(int AId, TDateTime ADate) const;
    void UpdateDate(int AId, TDateTime ADate);

private:
    std::vector<std::unique_ptr<TLastChartValue>> m_items;
};

// What the open online chart has been given so far.
struct TQuorOnlineChartFeed {
    // Points are taken only when they are later than this moment (the server's time at the
    // start of the chart's selection, in shown time).
    TDateTime ChartStart = 0;
    TLastChartValues LastChartValues;
    // Chart channels whose row was not fresh at the previous addition.
    TUniqueIntList NotFreshIds;

    // A new chart over the history lists of its selection: the newest point of every channel
    // that has one. Never raises.
    void Start(TDateTime AChartStart, const TFlatDataLists &AHistory);
};

namespace quorflat {

// Fills the empty ALists with one entry per chart channel and gives each the channel's new
// point of ARows (nullptr: no rows read), updating AFeed.
void SelectOnlineFlatDataAddition(TFlatDataLists &ALists, const TQuorChannelInfoList &AChartChannels,
                                  const TQuorRowSet *ARows, TQuorOnlineChartFeed &AFeed);

} // namespace quorflat
