/*
 * Works on plain numbers, without a widget. The undo list keeps its records and an index side by
 * side: stepping and unzooming move only the index, while a push cuts off whatever lay ahead of
 * it. The limits taken by CaptureZoomOutLimit are handed back to AxisAtZoomOutLimit. In the same
 * way ScrollBarStart turns a bar position into a value using the state from ScrollBarFor, so both
 * need the same full range and orientation.
 */
#include "graph/chart/ChartZoom.h"

#include <cmath>
#include <limits>

void TZoomUndoList::Push(const TZoomUndoRecord &r)
{
    // With three steps and index 0, the index becomes 1, steps 1 and 2 are erased and the new one
    // lands at 1. After Unzoom the index becomes 0, so all old steps go.
    ++m_index;
    if (m_index < 0)
        m_index = 0;
    if (m_index < Count())
        m_records.erase(m_records.begin() + m_index, m_records.end());
    m_records.push_back(r);
    m_index = Count() - 1;
}

void TZoomUndoList::RemoveLast()
{
    if (m_records.empty())
        return;
    m_records.pop_back();
    // Removing the sole step leaves -1, the unzoomed state.
    if (m_index >= Count())
        m_index = Count() - 1;
}

bool TZoomUndoList::StepBack()
{
    if (m_index <= 0) {
        m_index = -1;
        return false;
    }
    --m_index;
    return true;
}

bool TZoomUndoList::StepForward()
{
    if (!CanRedo())
        return false;
    ++m_index;
    return true;
}

bool AxisAtZoomInLimit(double min, double max, bool isTime)
{
    // Only an empty axis (both bounds within 0.0001 of 0) has no limit; an axis of negative
    // values (a freezer's) stops like any other.
    if (std::abs(max) < 0.0001 && std::abs(min) < 0.0001)
        return false;
    const double span = std::abs(max - min);
    return isTime ? span < 1.0 / 86400 : span < 0.00009;
}

TZoomOutLimit CaptureZoomOutLimit(double min, double max)
{
    // A range of 10 to 30 gives the limits -10 and 50.
    const double s = std::abs(max - min);
    return {min - s, max + s};
}

bool AxisAtZoomOutLimit(const TZoomOutLimit &limit, double min, double max, bool visible)
{
    if (std::abs(limit.Lower) < 1e-10 && std::abs(limit.Upper) < 1e-10)
        return visible;
    return min <= limit.Lower || max >= limit.Upper;
}

namespace {
// Nearest integer, halves to the even neighbour; false when not representable.
bool roundEven(double v, int &out)
{
    // Tested before the cast, because converting an out-of-range double to int is undefined.
    if (!std::isfinite(v) || std::abs(v) > double(std::numeric_limits<int>::max()))
        return false;
    out = int(std::nearbyint(v));
    return true;
}
} // namespace

TScrollBarState ScrollBarFor(double fullMin, double fullMax, double visMin, double visMax, bool vertical)
{
    TScrollBarState s;
    const double full = fullMax - fullMin;
    const double vis = visMax - visMin;
    // The negated comparisons also catch NaN.
    if (!(vis > 0) || !(full > 0) || !std::isfinite(full / vis)) {
        s.Limit = true;
        return s;
    }
    int page = 0, range = 0;
    if (!roundEven(full / vis, page)) {
        s.Limit = true;
        return s;
    }
    // Page to Range approximates visible to full span: 25 of 100 gives page 5 and range 5 * 4 + 1
    // = 21.
    page = std::min(page + 1, 10);
    if (!roundEven(page * full / vis, range)) {
        s.Limit = true;
        return s;
    }
    range += 1;
    s.Page = page;
    s.Range = range;
    int pos = 0;
    const double rel = (visMin - fullMin) / full * range;
    if (!vertical) {
        s.Position = roundEven(rel, pos) ? pos : 0;
    } else {
        // Mirrored, as a vertical bar counts from the top: start 50 of 0 to 100 gives rel 10.5,
        // pos 10 and position 21 - 10 - 5 = 6.
        s.Position = roundEven(rel, pos) ? range - pos - page : range - page;
    }
    return s;
}

double ScrollBarStart(const TScrollBarState &s, double fullMin, double fullMax, double visibleSpan,
                      bool vertical, int position)
{
    const double full = fullMax - fullMin;
    if (s.Range <= 0)
        return fullMin;
    double start;
    if (!vertical) {
        start = fullMin + full * position / s.Range;
        if (start + visibleSpan > fullMax)
            start = fullMax - visibleSpan;
        if (start < fullMin)
            start = fullMin;
    } else {
        start = double(s.Range - position - s.Page) * full / s.Range + fullMin;
        if (start < fullMin)
            start = fullMin;
        // The upper clamp comes last here, so a span larger than the full range ends at fullMax;
        // horizontally it starts at fullMin.
        if (start + visibleSpan > fullMax)
            start = fullMax - visibleSpan;
    }
    return start;
}
