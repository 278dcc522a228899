#pragma once
// The live online graph: built over the flat data of the online chart selection, then fed
// with the new online values at every refresh and trimmed of old points every 5 minutes.
#include "graph/window/uQuorViewerChart.h"

#include <functional>
#include <map>
#include <vector>

class TFlatDataLists;

// Fills an empty list with the new online points of the chart's channels.
using TFlatDataRequestEvent = std::function<void(TFlatDataLists &ALists)>;

// Graph log category of history trimming.
inline constexpr std::uint8_t GraphLogTrim = 32;

class TQuorOnlineGraph {
public:
    // Days between two trims of old points.
    static constexpr double TrimInterval = 0.003472222222;

    TQuorOnlineGraph();

    TFlatDataRequestEvent OnGetData;
    TfGraphForm *Chart = nullptr;  // the online window while it is open
    bool Shown = false;
    TDateTime LastTrim = 0;
    // UTC now; tests set their own clock.
    std::function<TDateTime()> NowUTC;

    // Opens the online graph modally over the lists (the caller keeps them); returns when
    // the window is closed. Does nothing while an online graph is open.
    void ShowChart(const TFlatDataLists &Lists, int HistLenInSec, int TimeShift);
    // Sets up the window without showing it (ShowChart shows it).
    void Prepare(TfGraphForm &Form, const TFlatDataLists &Lists, int HistLenInSec, int TimeShift);
    void RefreshChart();
    void AppendFlatDataLists(const TFlatDataLists &Lists);
    void AppendFlatData(const TFlatData &Data, int &SeriesIndex);
    void DeleteOldHistory();
    TDateTime DisplayNow() const;

    // The first series of a channel (by its database id), -1 when the chart has none.
    int SeriesOfChannel(int AIdChannel) const;

private:
    static bool Charted(const TFlatData &fd);
    // Series of each charted channel id, in the order they were built: new points find their
    // series by channel, whatever the order or the filter of the list that brings them.
    std::map<int, std::vector<int>> m_seriesOfChannel;
};
