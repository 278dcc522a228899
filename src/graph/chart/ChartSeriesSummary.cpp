#include "graph/chart/ChartSeriesSummary.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int BlockSize = 1 << TSeriesSummary::BlockShift;

// Lower Y, or the same Y earlier; higher Y, or the same Y earlier.
inline bool lower(const ChartXY *p, int a, int b) { return p[a].Y < p[b].Y || (p[a].Y == p[b].Y && a < b); }
inline bool higher(const ChartXY *p, int a, int b) { return p[a].Y > p[b].Y || (p[a].Y == p[b].Y && a < b); }

} // namespace

void TSeriesSummary::Build(const TSeriesData &AData)
{
    const ChartXY *pts = AData.XY().data();
    const TPointKind *kinds = AData.Kinds().data();
    const int n = AData.Count();
    m_levels.clear();
    m_breaks.clear();
    m_allFinite = true;
    for (int i = 0; i < n; ++i) {
        if (kinds[i] != TPointKind::Line)
            m_breaks.push_back(i);
        m_allFinite = m_allFinite && std::isfinite(pts[i].X + pts[i].Y);
    }
    // Level 0 from the points, every further level from the one below, while a level has more
    // than one block.
    std::vector<Block> level;
    level.reserve(std::size_t(n / BlockSize + 1));
    // Within a block every candidate comes after the extreme so far, so of equal values the
    // one kept is already the first: a strict comparison is enough.
    for (int b = 0; b * BlockSize < n; ++b) {
        const int end = std::min(n, (b + 1) * BlockSize);
        Block e{b * BlockSize, b * BlockSize};
        double lowY = pts[e.low].Y, highY = lowY;
        for (int i = b * BlockSize + 1; i < end; ++i) {
            const double y = pts[i].Y;
            if (y < lowY) {
                lowY = y;
                e.low = i;
            }
            if (y > highY) {
                highY = y;
                e.high = i;
            }
        }
        level.push_back(e);
    }
    while (level.size() > 1) {
        std::vector<Block> up;
        up.reserve(level.size() / BlockSize + 1);
        for (std::size_t b = 0; b * BlockSize < level.size(); ++b) {
            const std::size_t end = std::min(level.size(), (b + 1) * BlockSize);
            Block e = level[b * BlockSize];
            double lowY = pts[e.low].Y, highY = pts[e.high].Y;
            for (std::size_t i = b * BlockSize + 1; i < end; ++i) {
                const double yl = pts[level[i].low].Y, yh = pts[level[i].high].Y;
                if (yl < lowY) {
                    lowY = yl;
                    e.low = level[i].low;
                }
                if (yh > highY) {
                    highY = yh;
                    e.high = level[i].high;
                }
            }
            up.push_back(e);
        }
        m_levels.push_back(std::move(level));
        level = std::move(up);
    }
    m_levels.push_back(std::move(level));
    m_data = &AData;
    m_revision = AData.Revision();
    m_count = AData.Count();
}

// The run is read from its ends inwards: single points up to the first block boundary and
// from the last one, then whole blocks of the next level in the same way, level by level.
void TSeriesSummary::Extremes(const ChartXY *APoints, int a, int b, int &ALow, int &AHigh) const
{
    int low = ALow, high = AHigh;
    const auto point = [&](int i) {
        if (lower(APoints, i, low))
            low = i;
        if (higher(APoints, i, high))
            high = i;
    };
    const auto block = [&](const Block &e) {
        if (lower(APoints, e.low, low))
            low = e.low;
        if (higher(APoints, e.high, high))
            high = e.high;
    };
    if (b - a < 2 * BlockSize || m_levels.empty()) {
        for (int i = a; i < b; ++i)
            point(i);
    } else {
        const int a1 = (a + BlockSize - 1) & ~(BlockSize - 1), b1 = b & ~(BlockSize - 1);
        for (int i = a; i < a1; ++i)
            point(i);
        for (int i = b1; i < b; ++i)
            point(i);
        // Blocks [lo, hi) of level k.
        int lo = a1 >> BlockShift, hi = b1 >> BlockShift;
        for (std::size_t k = 0; k < m_levels.size() && lo < hi; ++k) {
            const std::vector<Block> &lv = m_levels[k];
            if (hi - lo < 2 * BlockSize || k + 1 == m_levels.size()) {
                for (int i = lo; i < hi; ++i)
                    block(lv[std::size_t(i)]);
                break;
            }
            const int lo1 = (lo + BlockSize - 1) & ~(BlockSize - 1), hi1 = hi & ~(BlockSize - 1);
            for (int i = lo; i < lo1; ++i)
                block(lv[std::size_t(i)]);
            for (int i = hi1; i < hi; ++i)
                block(lv[std::size_t(i)]);
            lo = lo1 >> BlockShift;
            hi = hi1 >> BlockShift;
        }
    }
    ALow = low;
    AHigh = high;
}

int TSeriesSummary::NextBreak(int a, int b) const
{
    const auto it = std::lower_bound(m_breaks.begin(), m_breaks.end(), a);
    return it == m_breaks.end() ? b : std::min(*it, b);
}
