#pragma once
// A summary of a series' points for drawing many points per pixel column: which points hold the
// lowest and the highest Y of every block of 4 points, of every 16, every 64 and so on, and
// where the line is broken. Any run of points is then covered by at most a few single points at
// each end and a few blocks of each size, so reading the extremes of a pixel column costs about
// the same at ten points a column as at a thousand. The blocks of 4 keep their two points as
// offsets in one byte, the larger ones (up to 65536 points) theirs in two 16-bit offsets; the
// summary takes about 0.6 bytes a point. A series of one Y throughout (an alarm line) keeps
// none of it.
#include "graph/chart/ChartModel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TSeriesSummary {
public:
    // Whether the summary was built for these points (same data, revision and count), or is the
    // one of the source they are read from.
    bool IsFor(const TSeriesData &AData) const
    {
        if (AData.Source())
            return m_data == AData.Source();
        return m_data == &AData && m_revision == AData.Revision() && m_count == AData.Count();
    }
    void Build(const TSeriesData &AData);

    // The points of the lowest and of the highest Y among a..b-1 (a < b), widening ALow and
    // AHigh (indexes of points before a, or a itself). Of equal values the first point counts,
    // as in a walk from a to b that takes only a lower or a higher value.
    void Extremes(const TSeriesData &AData, int a, int b, int &ALow, int &AHigh) const;
    // The lowest and the highest Y among a..b-1 (a < b), the points' own values.
    void ExtremeValues(const TSeriesData &AData, int a, int b, double &ALowY, double &AHighY) const;
    // The lowest and the highest of key(i) over a..b-1 (a < b), where key orders the points as
    // Y does and is cheap to read (a walk that reads the keys itself saves the call per point).
    template <class Key, class K> [[gnu::always_inline]] void KeyExtremes(int a, int b, const Key &key, K &ALow, K &AHigh) const
    {
        K low = key(a), high = low;
        if (m_flat)
            b = a + 1;
        Visit(a, b, [&](int l, int h) [[gnu::always_inline]] {
            const K kl = key(l), kh = key(h);
            low = kl < low ? kl : low;
            high = kh > high ? kh : high;
        });
        ALow = low;
        AHigh = high;
    }
    // Whether every point has one Y (and the summary keeps no blocks).
    bool Flat() const { return m_flat; }
    // Indexes of the points that do not continue the line, in order.
    const std::vector<int> &Breaks() const { return m_breaks; }
    // First index in a..b-1 of a point that does not continue the line (a pen-up, or a Y that
    // is not a number); b when there is none.
    int NextBreak(int a, int b) const;
    // Whether every point is a finite number (a walk over the points then need not ask).
    bool AllFinite() const { return m_allFinite; }
    // Bytes the summary holds.
    std::size_t Bytes() const;

    static constexpr int BlockShift = 2; // 4 points make a block, 4 blocks one of the next size

    // Builds a summary from the points in order, one at a time (a source builds its summary
    // while it reads the samples).
    class TBuilder {
    public:
        TBuilder(TSeriesSummary &ASummary, int AExpected);
        [[gnu::always_inline]] void Add(double y, TPointKind kind)
        {
            // A point that is not a number breaks the line as a pen-up does.
            const bool finite = std::isfinite(y);
            if (kind != TPointKind::Line || !finite) {
                m_s.m_breaks.push_back(m_n);
                m_s.m_allFinite = m_s.m_allFinite && finite;
            }
            if (m_n == 0)
                m_firstY = y;
            m_flat = m_flat && y == m_firstY;
            if (m_in == 0 || y < m_lowY)
                m_lowY = y, m_low = m_in;
            if (m_in == 0 || y > m_highY)
                m_highY = y, m_high = m_in;
            ++m_n;
            if (++m_in == BlockSize)
                Flush();
        }
        // Up to 64 points in order, as Add takes them one by one: AY[0..ACount-1], bit k of
        // AStarts set where point k does not continue the line. Whole blocks are gathered with
        // their state in registers (Add keeps it in memory, read and written at every point).
        void AddWord(const double *AY, int ACount, std::uint64_t AStarts);
        // ACount points at the Y of every point before and after them: a line known to be of
        // one Y (an alarm line) keeps no blocks, so only where it breaks is written down, by
        // BreakAt (the point AOffset after the last one added does not continue the line)
        // before they are added.
        void BreakAt(int AOffset) { m_s.m_breaks.push_back(m_n + AOffset); }
        void AddLevels(int ACount) { m_n += ACount; }
        // The points end; the summary is ready for the data (AData) or the source (ASource).
        void Finish(const void *AFor, std::uint64_t ARevision);

    private:
        static constexpr int BlockSize = 1 << BlockShift;
        // A block of 4 points is complete (or the last one ends): its byte, and its extremes go
        // on into the block of 16 that holds it; only the block that completes one of 16 goes
        // the long way, through every size it completes.
        [[gnu::always_inline]] void Flush()
        {
            m_in = 0;
            PutBlock((m_n - 1) & ~(BlockSize - 1), m_low, m_lowY, m_high, m_highY);
        }
        // The block of 4 from point base on, its extremes at offsets low and high.
        [[gnu::always_inline]] void PutBlock(int base, int low, double lowY, int high, double highY)
        {
            m_s.m_first.push_back(std::uint8_t(low | (high << BlockShift)));
            if (!m_open.empty() && m_open[0].blocks < BlockSize - 1) {
                m_open[0].Take(base + low, lowY, base + high, highY);
                return;
            }
            Fold(0, base + low, lowY, base + high, highY);
        }
        // A block of the size above the last full one, being gathered.
        struct Open {
            int low = 0, high = 0, blocks = 0;
            double lowY = 0, highY = 0;
            // A block of the size below goes in; true when this one is complete.
            [[gnu::always_inline]] bool Take(int ALow, double ALowY, int AHigh, double AHighY)
            {
                if (blocks == 0 || ALowY < lowY)
                    low = ALow, lowY = ALowY;
                if (blocks == 0 || AHighY > highY)
                    high = AHigh, highY = AHighY;
                return ++blocks == BlockSize;
            }
        };
        void Fold(std::size_t level, int low, double lowY, int high, double highY);
        static void BlockOf(const double *y, int &ALow, double &ALowY, int &AHigh, double &AHighY);
        void PutGroup(const double *AY);
        // Makes room for the blocks of a size (level 0: of 16), the first time one is made.
        void Ensure(std::size_t level);
        void Push(std::size_t level, const Open &done);
        TSeriesSummary &m_s;
        int m_expected, m_n = 0, m_in = 0, m_low = 0, m_high = 0;
        double m_lowY = 0, m_highY = 0, m_firstY = 0;
        bool m_flat = true;
        std::vector<Open> m_open; // per level above the first
    };

private:
    struct Block {
        int low, high; // indexes of the points
    };
    static constexpr int BlockSize = 1 << BlockShift;
    // The block's two points: of level 0 from its byte, above from the block.
    Block At(std::size_t level, int i) const
    {
        if (level == 0) {
            const int base = i << BlockShift, code = m_first[std::size_t(i)];
            return {base + (code & (BlockSize - 1)), base + (code >> BlockShift)};
        }
        const std::uint32_t code = m_levels[level - 1][std::size_t(i)];
        const int base = i << (BlockShift * int(level + 1));
        return {base + int(code & 0xFFFF), base + int(code >> 16)};
    }
    template <class Take> [[gnu::always_inline]] void Visit(int a, int b, Take &&take) const;
    std::size_t LevelCount() const { return m_first.empty() ? 0 : 1 + m_levels.size(); }
    std::size_t LevelSize(std::size_t level) const
    {
        return level == 0 ? m_first.size() : m_levels[level - 1].size();
    }

    const void *m_data = nullptr;
    std::uint64_t m_revision = 0;
    int m_count = -1;
    // Blocks of 4 points: the low point's offset in the low bits, the high point's above.
    std::vector<std::uint8_t> m_first;
    // Level k holds the extremes of blocks of 4^(k+2) points, as offsets in the block.
    std::vector<std::vector<std::uint32_t>> m_levels;
    // Blocks grow to this many points at most (their offsets fit 16 bits).
    static constexpr int MaxLevels = 7;
    bool m_flat = false; // every Y is the same number
    std::vector<int> m_breaks; // indexes of the points that are not joined to the one before
    bool m_allFinite = true;
};

// The run is read from its ends inwards: single points up to the first block boundary and
// from the last one, then whole blocks of the next size in the same way, size by size, while a
// size holds at least two blocks beyond the ends. take(l, h) gets each point (l == h) or the
// two points of each block.
template <class Take> [[gnu::always_inline]] inline void TSeriesSummary::Visit(int a, int b, Take &&take) const
{
    const std::size_t levels = LevelCount();
    if (b - a < 2 * BlockSize || levels == 0) {
        for (int i = a; i < b; ++i)
            take(i, i);
        return;
    }
    const int a1 = (a + BlockSize - 1) & ~(BlockSize - 1), b1 = b & ~(BlockSize - 1);
    for (int i = a; i < a1; ++i)
        take(i, i);
    for (int i = b1; i < b; ++i)
        take(i, i);
    // Blocks [lo, hi) of level k.
    int lo = a1 >> BlockShift, hi = b1 >> BlockShift;
    const auto blocks = [&](std::size_t k, int from, int to) {
        for (int i = from; i < to; ++i) {
            const Block e = At(k, i);
            take(e.low, e.high);
        }
    };
    for (std::size_t k = 0; k < levels && lo < hi; ++k) {
        if (hi - lo < 2 * BlockSize || k + 1 == levels) {
            blocks(k, lo, hi);
            return;
        }
        const int lo1 = (lo + BlockSize - 1) & ~(BlockSize - 1), hi1 = hi & ~(BlockSize - 1);
        blocks(k, lo, lo1);
        blocks(k, hi1, hi);
        lo = lo1 >> BlockShift;
        hi = hi1 >> BlockShift;
    }
}
