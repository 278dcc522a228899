#include "graph/chart/ChartSeriesSummary.h"

#include <algorithm>
#include <cmath>

TSeriesSummary::TBuilder::TBuilder(TSeriesSummary &ASummary, int AExpected)
    : m_s(ASummary), m_expected(std::max(0, AExpected))
{
    m_s.m_data = nullptr;
    m_s.m_count = -1;
    m_s.m_first.clear();
    m_s.m_levels.clear();
    m_s.m_breaks.clear();
    m_s.m_allFinite = true;
    m_s.m_first.reserve(std::size_t(std::max(0, AExpected)) / BlockSize + 1);
}

// Every block comes after the blocks folded before it, so of equal values the one kept is
// already the first: a strict comparison is enough. A block that completes one of the size
// above goes on into it, size by size.
void TSeriesSummary::TBuilder::Fold(std::size_t level, int low, double lowY, int high, double highY)
{
    // The largest blocks are read one by one.
    for (; level < std::size_t(MaxLevels); ++level) {
        if (m_open.size() <= level) {
            m_open.resize(level + 1);
            if (m_s.m_levels.size() <= level) {
                m_s.m_levels.resize(level + 1);
                m_s.m_levels[level].reserve((std::size_t(m_expected) >> (BlockShift * (level + 2))) + 1);
            }
        }
        Open &o = m_open[level];
        if (!o.Take(low, lowY, high, highY))
            return;
        const Open done = o;
        o.blocks = 0;
        Push(level, done);
        low = done.low, lowY = done.lowY, high = done.high, highY = done.highY;
    }
}

// A block's two points as offsets from its first point.
void TSeriesSummary::TBuilder::Push(std::size_t level, const Open &done)
{
    std::vector<std::uint32_t> &lv = m_s.m_levels[level];
    const int base = int(lv.size()) << (BlockShift * int(level + 2));
    lv.push_back(std::uint32_t(done.low - base) | (std::uint32_t(done.high - base) << 16));
}

void TSeriesSummary::TBuilder::Finish(const void *AFor, std::uint64_t ARevision)
{
    if (m_in > 0)
        Flush();
    // The blocks left open at each size end with the points.
    for (std::size_t k = 0; k < m_open.size(); ++k) {
        const Open done = m_open[k];
        if (done.blocks == 0)
            continue;
        m_open[k].blocks = 0;
        Push(k, done);
        if (k + 1 < m_open.size() || m_s.m_levels[k].size() > 1)
            Fold(k + 1, done.low, done.lowY, done.high, done.highY);
    }
    // A size of one block says no more than the size below it.
    while (!m_s.m_levels.empty() && m_s.m_levels.back().size() <= 1 &&
           (m_s.m_levels.size() == 1 ? m_s.m_first.size() <= 1 : m_s.m_levels[m_s.m_levels.size() - 2].size() <= 1))
        m_s.m_levels.pop_back();
    // One Y throughout: every point is an extreme, the first one of any run.
    m_s.m_flat = m_flat && m_n > 0 && m_s.m_allFinite;
    if (m_s.m_flat) {
        m_s.m_first = std::vector<std::uint8_t>(); // released: assigning {} would keep its room
        m_s.m_levels.clear();
    }
    m_s.m_data = AFor;
    m_s.m_revision = ARevision;
    m_s.m_count = m_n;
}

void TSeriesSummary::Build(const TSeriesData &AData)
{
    const int n = AData.Count();
    TBuilder b(*this, n);
    for (int i = 0; i < n; ++i)
        b.Add(AData.Y(i), AData.Kind(i));
    b.Finish(&AData, AData.Revision());
}

std::size_t TSeriesSummary::Bytes() const
{
    std::size_t bytes = m_first.capacity() + m_breaks.capacity() * sizeof(int);
    for (const auto &lv : m_levels)
        bytes += lv.capacity() * sizeof(std::uint32_t);
    return bytes;
}

namespace {

// Lower Y, or the same Y earlier; higher Y, or the same Y earlier.
inline bool lower(double ya, int a, double yb, int b) { return ya < yb || (ya == yb && a < b); }
inline bool higher(double ya, int a, double yb, int b) { return ya > yb || (ya == yb && a < b); }

} // namespace

void TSeriesSummary::Extremes(const TSeriesData &AData, int a, int b, int &ALow, int &AHigh) const
{
    int low = ALow, high = AHigh;
    double lowY = AData.Y(low), highY = AData.Y(high);
    if (m_flat)
        b = a + 1; // the first point of the run holds both extremes
    Visit(a, b, [&](int l, int h) {
        const double yl = AData.Y(l), yh = l == h ? yl : AData.Y(h);
        if (lower(yl, l, lowY, low))
            low = l, lowY = yl;
        if (higher(yh, h, highY, high))
            high = h, highY = yh;
    });
    ALow = low;
    AHigh = high;
}

// Only the values count here, not which of equal ones: the points' keys are compared (for
// samples their values before rounding, which keeps the order) and just the two extremes found
// are rounded.
void TSeriesSummary::ExtremeValues(const TSeriesData &AData, int a, int b, double &ALowY, double &AHighY) const
{
    double lowK, highK;
    KeyExtremes(a, b, [&](int i) { return AData.Key(i); }, lowK, highK);
    ALowY = AData.YOfKey(lowK);
    AHighY = AData.YOfKey(highK);
}

int TSeriesSummary::NextBreak(int a, int b) const
{
    const auto it = std::lower_bound(m_breaks.begin(), m_breaks.end(), a);
    return it == m_breaks.end() ? b : std::min(*it, b);
}
