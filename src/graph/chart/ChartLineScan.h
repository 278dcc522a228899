#pragma once
// A series' line drawn straight from its points into a raster, in one tight walk: the points of
// a pixel column widen the column's extremes, a step into the next column fills the column left
// behind. Where columns are crowded, the walk goes on column by column up to the line's next
// break: a column's end is searched from where the column before ended (read from a table the
// drawing makes once, where lines have the same times), and the extremes of its points come
// from their 16-bit steps or the summary instead of a walk over them; a line of one Y (an
// alarm line) crosses every column up to its next break at once. The pixels are those of the
// raster drawing the polyline through every point (ChartLineBuilder.h), broken where the pen
// goes up, lone starts drawn as stubs, stairs stepping across first (inverted: up or down
// first). Nothing is kept from one drawing to the next: a drawing costs a walk over the columns
// shown, however the view moved.
#include "graph/chart/ChartLineBuilder.h"

#include <deque>
#include <vector>

class TLineRaster;

// Where the points of lines whose times are the same to the bit (TSampleSource::SharedTimes)
// cross the pixel columns of one drawing, worked out once for all of them: the walk of each
// such line then reads a column's end instead of searching for it among the times. One per
// drawing (the tables hold its time scale and columns).
class TColumnBorders {
public:
    // Columns C0..C1 of the points I0..I1-1 of the times Key at pixel X = K0 + K1 * time.
    struct TTable {
        const void *Key = nullptr;
        double K0 = 0, K1 = 0;
        int I0 = 0, I1 = 0;
        long C0 = 0, C1 = -1;
        // Per column: the first point at or right of its right border (I1 when none is), and the
        // pixel X of that point and of the one before it.
        std::vector<int> First;
        std::vector<double> Before, At;
    };
    std::deque<TTable> Tables; // a table stays where it is while more are made
};

// Draws the points in lo..hi (and one beyond each side) in the pixels of the key into the
// raster, with its pen, for a time axis growing rightwards (key.k1 > 0). thin: a column of many
// points reads them from the summary (built for the data). borders, when given, holds what the
// lines of the same drawing share.
void RasterLineRange(const TSeriesData &data, const TLineCacheKey &key, bool thin, double lo, double hi,
                     TLineRaster &raster, const TSeriesSummary *summary, TColumnBorders *borders = nullptr);
