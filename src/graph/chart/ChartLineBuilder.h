#pragma once
// The polylines a series draws, built from its points for one pixel scale: pen-up points break
// the line, a lone segment start becomes a short stub, stairs break at pen-ups, and (when
// thinned) points that fall into one pixel column become that column's first, lowest, highest
// and last value, which draws the same picture. Pixel columns are those of the device, counted
// from the plot's left edge. Knows nothing of the chart library, so that series can be built
// side by side in helper threads.
#include "graph/chart/ChartModel.h"
#include "graph/chart/ChartSeriesSummary.h"

#include <QLineF>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// What lines were built from. The same scale draws the same lines again, moved sideways by the
// change of the time offset: a scroll reuses what was built as long as the shown range stays
// inside the range that was built (thinned lines only for a move by whole pixels, since their
// points were gathered by the device's pixel columns).
struct TLineCacheKey {
    const void *data = nullptr;
    std::uint64_t revision = 0;
    int count = -1;
    double k0 = 0, k1 = 0, v0 = 0, v1 = 0; // pixel = k0 + k1 * X, v0 + v1 * Y
    double stub = 0;                       // stub length in pixels
    bool stairs = false, inverted = false, thin = false;
    bool operator==(const TLineCacheKey &) const = default;
    // Same points and same scale; the time offset k0 may differ. A scroll keeps the span,
    // but the span read back from the moved range may differ in its last bits, and so do
    // the lengths derived from it: a billionth of a pixel per pixel is the same picture.
    bool SameScale(const TLineCacheKey &o) const
    {
        const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); };
        return data == o.data && revision == o.revision && count == o.count && stairs == o.stairs &&
               inverted == o.inverted && thin == o.thin && near(k1, o.k1) && near(v0, o.v0) && near(v1, o.v1) &&
               near(stub, o.stub);
    }
};

// One polyline in pixels.
struct TLinePoly {
    std::vector<QPointF> points;
    double minX = 0, maxX = 0;
    bool monotonic = true; // X never decreases: the shown part is found by search
};

// Point buffers of lines no longer drawn, kept for the next build: a jump rebuilds every
// series, and fresh buffers of this size cost page faults on every replot.
class TLineBuffers {
public:
    // A spare buffer, empty; the largest for the first line of a build, which gets room for all.
    std::vector<QPointF> Take(bool largest = false);
    void Give(std::vector<QPointF> &&buffer);
    // Keeps the buffers of the lines and empties the list.
    void Recycle(std::vector<TLinePoly> &polys);
    // Holds the points of a horizontal run while it is open.
    std::vector<QPointF> &RunScratch() { return m_runScratch; }

private:
    std::vector<std::vector<QPointF>> m_spare;
    std::vector<QPointF> m_runScratch;
};

// Appends the lines of the points in lo..hi (and one beyond each side) to the outputs, in the
// pixels of the key; thin: points sharing a pixel column are thinned, the extremes of a column
// of many points read from the summary (built for the data; may be null).
void BuildLineRange(const TSeriesData &data, const TLineCacheKey &key, bool thin, double lo, double hi,
                    TLineBuffers &buffers, std::vector<TLinePoly> &outPolys, std::vector<QLineF> &outStubs,
                    const TSeriesSummary *summary = nullptr);
