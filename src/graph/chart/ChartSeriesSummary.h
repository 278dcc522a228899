#pragma once
// A summary of a series' points for drawing many points per pixel column: which points hold the
// lowest and the highest Y of every block of 16 points, of every 256, every 4096 and so on, and
// where the line is broken. It is built once for the points a series holds; the extremes of any
// run of points are then read from a few dozen blocks however long the run is.
#include "graph/chart/ChartModel.h"

#include <cstdint>
#include <vector>

class TSeriesSummary {
public:
    // Whether the summary was built for these points (same data, revision and count).
    bool IsFor(const TSeriesData &AData) const
    {
        return m_data == &AData && m_revision == AData.Revision() && m_count == AData.Count();
    }
    void Build(const TSeriesData &AData);

    // The points of the lowest and of the highest Y among a..b-1 (a < b), widening ALow and
    // AHigh (indexes of points before a, or a itself). Of equal values the first point counts,
    // as in a walk from a to b that takes only a lower or a higher value.
    void Extremes(const ChartXY *APoints, int a, int b, int &ALow, int &AHigh) const;
    // First index in a..b-1 of a point that does not continue the line; b when there is none.
    int NextBreak(int a, int b) const;
    // Whether every point is a finite number (a walk over the points then need not ask).
    bool AllFinite() const { return m_allFinite; }

    static constexpr int BlockShift = 4; // 16 blocks of a level make one of the next

private:
    struct Block {
        int low, high; // indexes of the points
    };
    const void *m_data = nullptr;
    std::uint64_t m_revision = 0;
    int m_count = -1;
    // Level k holds the extremes of blocks of 16^(k+1) points.
    std::vector<std::vector<Block>> m_levels;
    std::vector<int> m_breaks; // indexes of the points that are not joined to the one before
    bool m_allFinite = true;
};
