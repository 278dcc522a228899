#pragma once
// A series' line drawn straight from its points into a raster, in one tight walk: the points of
// a pixel column widen the column's extremes, a step into the next column fills the column left
// behind, and a column crowded with points reads their extremes from the summary instead of
// walking them. The pixels are those of the raster drawing the polyline through every point,
// broken where the pen goes up, lone starts drawn as stubs, stairs stepping across first. For a
// time axis growing rightwards; inverted stairs go through the line builder.
#include "graph/chart/ChartLineBuilder.h"

class TLineRaster;

// Draws the points i0..i1 of the data (i1 past the last) in the pixels of the key into the
// raster, with its pen. thin: a column of many points reads them from the summary (built for the
// data). joinedBeyond: the point after i1 continues the line, so a lone start at the end is no
// stub.
void ScanLineRange(const TSeriesData &data, const TLineCacheKey &key, int i0, int i1, bool joinedBeyond,
                   TLineRaster &raster, const TSeriesSummary *summary);
