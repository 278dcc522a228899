#include "graph/chart/ChartSeriesSummary.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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

namespace {

using V2 = double __attribute__((vector_size(16)));
using M2 = std::int64_t __attribute__((vector_size(16)));

// Whether every one of y[0..n-1] (n even) is a finite number, and whether every one is y0: two
// at a time, without a branch per point.
void Survey(const double *y, int n, double y0, bool &AFinite, bool &ASame)
{
    M2 finite = {-1, -1}, same = {-1, -1};
    const V2 first = {y0, y0}, zero = {0, 0};
    for (int i = 0; i < n; i += 2) {
        V2 v;
        std::memcpy(&v, y + i, sizeof v);
        finite &= (v - v) == zero; // infinities and NaN give NaN
        same &= v == first;
    }
    AFinite = (finite[0] & finite[1]) != 0;
    ASame = (same[0] & same[1]) != 0;
}

} // namespace

// The extremes of the block of 4 at y, as Add finds them (the first of equal values).
[[gnu::always_inline]] inline void TSeriesSummary::TBuilder::BlockOf(const double *y, int &ALow, double &ALowY,
                                                                     int &AHigh, double &AHighY)
{
    int low = 0, high = 0;
    double lowY = y[0], highY = lowY;
    for (int i = 1; i < BlockSize; ++i) {
        const double v = y[i];
        const bool lower = v < lowY, higher = v > highY;
        low = lower ? i : low;
        lowY = lower ? v : lowY;
        high = higher ? i : high;
        highY = higher ? v : highY;
    }
    ALow = low, ALowY = lowY, AHigh = high, AHighY = highY;
}

void TSeriesSummary::TBuilder::AddWord(const double *AY, int ACount, std::uint64_t AStarts)
{
    int k = 0;
    for (; k < ACount && m_in != 0; ++k) // the rest of a block begun point by point
        Add(AY[k], (AStarts >> k) & 1 ? TPointKind::Start : TPointKind::Line);
    const int whole = k + (ACount - k) / BlockSize * BlockSize;
    if (k < whole) {
        // Breaks and the one Y first, over the points at once; then block by block.
        if (m_n == 0)
            m_firstY = AY[k];
        bool finite, same;
        Survey(AY + k, whole - k, m_firstY, finite, same);
        m_flat = m_flat && same;
        std::uint64_t notFinite = 0;
        if (!finite) {
            for (int i = k; i < whole; ++i)
                notFinite |= std::uint64_t(!std::isfinite(AY[i])) << i;
            m_s.m_allFinite = false;
        }
        const std::uint64_t span = whole - k == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << (whole - k)) - 1) << k;
        for (std::uint64_t breaks = (AStarts | notFinite) & span; breaks != 0; breaks &= breaks - 1)
            m_s.m_breaks.push_back(m_n - k + std::countr_zero(breaks));
        constexpr int Group = BlockSize * BlockSize;
        while (k < whole) {
            if (whole - k >= Group && (m_n & (Group - 1)) == 0) {
                PutGroup(AY + k);
                k += Group;
                continue;
            }
            int low, high;
            double lowY, highY;
            BlockOf(AY + k, low, lowY, high, highY);
            PutBlock(m_n, low, lowY, high, highY);
            m_n += BlockSize;
            k += BlockSize;
        }
    }
    for (; k < ACount; ++k)
        Add(AY[k], (AStarts >> k) & 1 ? TPointKind::Start : TPointKind::Line);
}

// Four blocks that make one of 16 (none of it gathered yet): what taking them one by one does,
// their extremes folded here instead of in the open block of 16.
void TSeriesSummary::TBuilder::PutGroup(const double *AY)
{
    int low = 0, high = 0;
    double lowY = 0, highY = 0;
    for (int b = 0; b < BlockSize; ++b) {
        int l, h;
        double ly, hy;
        BlockOf(AY + b * BlockSize, l, ly, h, hy);
        m_s.m_first.push_back(std::uint8_t(l | (h << BlockShift)));
        if (b == 0 || ly < lowY)
            low = b * BlockSize + l, lowY = ly;
        if (b == 0 || hy > highY)
            high = b * BlockSize + h, highY = hy;
    }
    const int base = m_n;
    m_n += BlockSize * BlockSize;
    Ensure(0);
    Push(0, Open{base + low, base + high, BlockSize, lowY, highY});
    Fold(1, base + low, lowY, base + high, highY);
}

void TSeriesSummary::TBuilder::Ensure(std::size_t level)
{
    if (m_open.size() <= level) {
        m_open.resize(level + 1);
        if (m_s.m_levels.size() <= level) {
            m_s.m_levels.resize(level + 1);
            m_s.m_levels[level].reserve((std::size_t(m_expected) >> (BlockShift * (level + 2))) + 1);
        }
    }
}

// Every block comes after the blocks folded before it, so of equal values the one kept is
// already the first: a strict comparison is enough. A block that completes one of the size
// above goes on into it, size by size.
void TSeriesSummary::TBuilder::Fold(std::size_t level, int low, double lowY, int high, double highY)
{
    // The largest blocks are read one by one.
    for (; level < std::size_t(MaxLevels); ++level) {
        Ensure(level);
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
