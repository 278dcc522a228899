#pragma once
// A series' line drawn straight from its points into a raster, in one tight walk: the points of
// a pixel column widen the column's extremes, a step into the next column fills the column left
// behind. Where columns are crowded, the walk goes on column by column up to the line's next
// break: a column's end is searched from where the column before ended, and the extremes of
// its points come from their 16-bit steps or the summary instead of a walk over them; a line
// of one Y (an alarm line) crosses every column up to its next break at once. The pixels are
// those of the raster drawing the polyline through every point (ChartLineBuilder.h), broken
// where the pen goes up, lone starts drawn as stubs, stairs stepping across first (inverted: up
// or down first). Nothing is kept: a drawing costs a walk over the columns shown, however the
// view moved.
#include "graph/chart/ChartLineBuilder.h"

class TLineRaster;

// Draws the points in lo..hi (and one beyond each side) in the pixels of the key into the
// raster, with its pen, for a time axis growing rightwards (key.k1 > 0). thin: a column of many
// points reads them from the summary (built for the data).
void RasterLineRange(const TSeriesData &data, const TLineCacheKey &key, bool thin, double lo, double hi,
                     TLineRaster &raster, const TSeriesSummary *summary);
