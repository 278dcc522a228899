#pragma once
// The lowest and the highest of a short run of 16-bit value steps, eight at a time. A crowded
// pixel column of up to a few hundred points is read this way in vector steps over a few cache
// lines in order, which costs less than finding its blocks in the summary and reading their
// points (the same lines, out of order); the summary takes over where columns hold more.
#include <cstdint>
#include <cstring>

namespace chartsteps {

// Runs longer than this go to the summary (at 256 points the vector steps still take fewer
// instructions than the summary's few dozen blocks and points).
inline constexpr int MaxVectorRun = 256;

// Lowest and highest of q[a..b-1], a < b.
[[gnu::always_inline]] inline void Extremes(const std::int16_t *q, int a, int b, int &ALow, int &AHigh)
{
    using V8 = std::int16_t __attribute__((vector_size(16)));
    if (b - a < 8) {
        int low = q[a], high = low;
        for (int i = a + 1; i < b; ++i) {
            low = q[i] < low ? q[i] : low;
            high = q[i] > high ? q[i] : high;
        }
        ALow = low;
        AHigh = high;
        return;
    }
    // Eight at a time from a; the last eight end at b (they may overlap the ones before, which
    // leaves the extremes as they are).
    V8 low, high, v;
    std::memcpy(&low, q + a, sizeof low);
    high = low;
    for (int i = a + 8; i < b - 8; i += 8) {
        std::memcpy(&v, q + i, sizeof v);
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    std::memcpy(&v, q + b - 8, sizeof v);
    low = v < low ? v : low;
    high = v > high ? v : high;
    // Halves folded onto each other until one lane holds the result.
    V8 s = __builtin_shuffle(low, V8{4, 5, 6, 7, 0, 1, 2, 3});
    low = s < low ? s : low;
    s = __builtin_shuffle(low, V8{2, 3, 0, 1, 2, 3, 0, 1});
    low = s < low ? s : low;
    s = __builtin_shuffle(low, V8{1, 0, 1, 0, 1, 0, 1, 0});
    low = s < low ? s : low;
    s = __builtin_shuffle(high, V8{4, 5, 6, 7, 0, 1, 2, 3});
    high = s > high ? s : high;
    s = __builtin_shuffle(high, V8{2, 3, 0, 1, 2, 3, 0, 1});
    high = s > high ? s : high;
    s = __builtin_shuffle(high, V8{1, 0, 1, 0, 1, 0, 1, 0});
    high = s > high ? s : high;
    ALow = low[0];
    AHigh = high[0];
}

} // namespace chartsteps
