#pragma once
// A point of a chart series: where it stands and how it joins the one before it.
#include <cstdint>

// How a point joins the one before it. Points of a series never go back in X.
enum class TPointKind : std::uint8_t {
    Line,    // joined to the point before it
    MoveTo,  // pen up: starts a segment, draws nothing alone
    Start,   // pen up; when nothing joins it, drawn as a stub of the series' stub length
};

// Where a point stands. X is TDateTime days, stored unchanged.
struct ChartXY {
    double X;
    double Y;
};

// A point as read from a series.
struct ChartPoint {
    double X;
    double Y;
    TPointKind Kind;
};
