#pragma once
// The times of a line's points kept exactly in about three bits a point, where they come at a
// steady pace. Loggers store at a fixed interval, so over 64 points in a row the times, taken as
// the 64-bit integers of their bits (which order non-negative doubles as their values do), go up
// by one of two neighbouring numbers, q or q + 1, whatever the rounding of each. A word of 64
// points keeps the first time's bits, q and a bit a point (whether it came q + 1 after the one
// before), and any time of the word is rebuilt from them to the last bit. A crowded pixel
// column's walk then reads 24 bytes for 64 points, in order, instead of a 40-byte sample every
// 2 KB; where the pace breaks inside a word (a gap, a clock set, times not on a steady grid, a
// negative or non-finite time), that word's times are read from the samples.
#include <bit>
#include <cstddef>
#include <cstdint>

struct TTimeWord {
    static constexpr int Shift = 6, Size = 1 << Shift;
    std::uint64_t First = 0; // bits of the word's first time
    std::int64_t Step = -1;  // q; below 0: the word's times are read from the samples
    std::uint64_t More = 0;  // bit j (1..63): point j came q + 1 after point j - 1

    // Words for n points.
    static constexpr std::size_t WordsFor(std::size_t n) { return (n + Size - 1) / Size; }

    bool Kept() const { return Step >= 0; }
    // The time of point j (0..63) of a kept word.
    [[gnu::always_inline]] double At(int j) const { return std::bit_cast<double>(BitsAt(j)); }
    // The times of points j - 1 and j (1..63) of a kept word.
    [[gnu::always_inline]] void Pair(int j, double &ABefore, double &AAt) const
    {
        const std::uint64_t at = BitsAt(j);
        AAt = std::bit_cast<double>(at);
        ABefore = std::bit_cast<double>(at - std::uint64_t(Step) - ((More >> j) & 1));
    }
    // The bits of point j's time: q a step, and one more for every step marked up to it.
    [[gnu::always_inline]] std::uint64_t BitsAt(int j) const
    {
        const std::uint64_t below = (~std::uint64_t(0) >> (63 - j)) & ~std::uint64_t(1);
        return First + std::uint64_t(j) * std::uint64_t(Step) + Ones(More & below);
    }
    // Set bits of v, inline: without a target that has the instruction, the library's count is a
    // call.
    [[gnu::always_inline]] static std::uint64_t Ones(std::uint64_t v)
    {
        v = v - ((v >> 1) & 0x5555555555555555u);
        v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
        v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return (v * 0x0101010101010101u) >> 56;
    }
    static std::uint64_t BitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }
};

// Builds the words of a line from its points' times in order, word by word; a word's q comes
// from its first and last time, which the caller hands over when the word begins.
class TTimeStepsBuilder {
public:
    explicit TTimeStepsBuilder(TTimeWord *AWords) : m_words(AWords) {}
    // The word of point i (i % 64 == 0) begins: x is its first time, ALast the time of its last
    // point and ALastOffset that point's place in the word (0..63). Every point of the word,
    // the first one too, is then added in order.
    [[gnu::always_inline]] void Begin(int i, double x, double ALast, int ALastOffset)
    {
        m_word = m_words + (i >> TTimeWord::Shift);
        const std::uint64_t first = m_word->First = TTimeWord::BitsOf(x);
        m_more = 0;
        m_off = 0;
        const std::uint64_t last = TTimeWord::BitsOf(ALast);
        // Only non-negative times order as their bits; the word is then kept if every step is q
        // or q + 1.
        const bool ordered = std::int64_t(first) >= 0 && std::int64_t(last) >= std::int64_t(first);
        m_q = !ordered ? -1 : ALastOffset > 0 ? std::int64_t((last - first) / std::uint64_t(ALastOffset)) : 0;
        m_prev = first - std::uint64_t(m_q); // the first point comes q after it, with no bit
    }
    [[gnu::always_inline]] void Add(int i, double x)
    {
        const std::uint64_t bits = TTimeWord::BitsOf(x);
        const std::uint64_t d = bits - m_prev - std::uint64_t(m_q);
        m_off |= d;
        m_more |= (d & 1) << (i & (TTimeWord::Size - 1));
        m_prev = bits;
    }
    // After the word's last point.
    [[gnu::always_inline]] void End()
    {
        const bool kept = m_q >= 0 && (m_off >> 1) == 0;
        m_word->Step = kept ? m_q : -1;
        m_word->More = kept ? m_more : 0;
    }

private:
    TTimeWord *m_words;
    TTimeWord *m_word = nullptr;
    std::uint64_t m_prev = 0, m_more = 0, m_off = 0; // m_off: the steps' bits above 1 or'ed
    std::int64_t m_q = -1;
};
