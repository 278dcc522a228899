/*
 * Holds the points of each series and works out the range each axis shows. A TSeriesData reads
 * either from a shared source or from its own two parallel arrays, and an edit of single points
 * first copies the source through Detach. Searches and X extents rely on points being in ascending
 * X, which is not checked here. The data counts its own revisions and does not know the model, so
 * code that changes points must call Touch for the model's revision to move.
 */
#include "graph/chart/ChartModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TSeriesData::Reserve(int n)
{
    m_xy.reserve(std::size_t(n));
    m_kinds.reserve(std::size_t(n));
}

bool TSeriesData::ReserveIn(const std::shared_ptr<TFlatBulkBlock> &ABlock, int n)
{
    // Only empty arrays are switched to the block; points already held stay where they are, and
    // the reserve then works on their present storage.
    if (ABlock && m_xy.empty()) {
        m_xy = XYArray(TChartPointAllocator<ChartXY>(ABlock));
        m_kinds = KindArray(TChartPointAllocator<TPointKind>(ABlock));
    }
    Reserve(n);
    return InBlock();
}

void TSeriesData::SetSource(std::shared_ptr<const TSampleSource> ASource)
{
    m_xy.clear();
    m_kinds.clear();
    m_source = std::move(ASource);
    // The extents now come from the source, so nothing is left to recompute. With an empty source
    // the old values stay, but YRange returns false before reading them.
    m_yDirty = false;
    if (m_source && m_source->Count() > 0) {
        m_minY = m_source->MinY();
        m_maxY = m_source->MaxY();
    }
    ++m_revision;
}

// Needs a source to be set. The local pointer keeps the samples alive during the copy, and the
// revision is left to the caller, which is about to change the points anyway.
void TSeriesData::Detach()
{
    const std::shared_ptr<const TSampleSource> source = std::move(m_source);
    m_source.reset();
    const int n = source->Count();
    // One extra place, so that the Add which caused the copy does not reallocate at once.
    m_xy.reserve(std::size_t(n) + 1);
    m_kinds.reserve(std::size_t(n) + 1);
    for (int i = 0; i < n; ++i) {
        m_xy.push_back({source->X(i), source->Y(i)});
        m_kinds.push_back(source->Kind(i));
    }
    m_minY = source->MinY();
    m_maxY = source->MaxY();
    m_yDirty = false;
}

void TSeriesData::RemoveLast()
{
    if (m_source)
        Detach();
    if (m_xy.empty())
        return;
    m_xy.pop_back();
    m_kinds.pop_back();
    // The removed point may have been the lowest or highest, so the Y extent is worked out again
    // when next asked for.
    m_yDirty = true;
    ++m_revision;
}

void TSeriesData::RemoveFirst(int n)
{
    if (m_source)
        Detach();
    // A negative count removes nothing and one that is too large empties the series.
    n = std::clamp(n, 0, Count());
    m_xy.erase(m_xy.begin(), m_xy.begin() + n);
    m_kinds.erase(m_kinds.begin(), m_kinds.begin() + n);
    m_yDirty = true;
    ++m_revision;
}

void TSeriesData::Clear()
{
    m_source.reset();
    m_xy.clear();
    m_kinds.clear();
    m_yDirty = false;
    ++m_revision;
}

// Binary search; among points of equal X it returns the first.
int TSeriesData::FirstIndexAtOrAfter(double x) const
{
    if (!m_source) {
        auto it = std::lower_bound(m_xy.begin(), m_xy.end(), x, [](const ChartXY &p, double v) { return p.X < v; });
        return int(it - m_xy.begin());
    }
    // The same search written over indexes, as the source is read by position. For X of 1, 3, 5, 7
    // and x = 4, it tests 5, then 3, and returns 2.
    int lo = 0, n = Count();
    while (n > 0) {
        const int half = n / 2;
        if (m_source->X(lo + half) < x) {
            lo += half + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    return lo;
}

int TSeriesData::NearestIndex(double x) const
{
    if (IsEmpty())
        return -1;
    int i = FirstIndexAtOrAfter(x);
    if (i >= Count())
        return Count() - 1;
    // A tie goes to the earlier point: between 10 and 20, x = 15 gives the 10.
    if (i > 0 && std::abs(X(i - 1) - x) <= std::abs(X(i) - x))
        return i - 1;
    return i;
}

bool TSeriesData::XRange(double &lo, double &hi) const
{
    if (IsEmpty())
        return false;
    lo = X(0);
    hi = X(Count() - 1);
    return true;
}

// Reads only the own arrays, which is enough because the dirty flag is set only after a Detach and
// cleared when a source is set.
void TSeriesData::RecalcY() const
{
    m_minY = std::numeric_limits<double>::max();
    m_maxY = std::numeric_limits<double>::lowest();
    for (const auto &p : m_xy) {
        m_minY = std::min(m_minY, p.Y);
        m_maxY = std::max(m_maxY, p.Y);
    }
    m_yDirty = false;
}

bool TSeriesData::YRange(double &lo, double &hi) const
{
    if (IsEmpty())
        return false;
    if (m_yDirty)
        RecalcY();
    lo = m_minY;
    hi = m_maxY;
    return true;
}

TChartModel::TChartModel()
{
    Axes.resize(4);
    Axes[axRight].OtherSide = true;
    Axes[axBottom].Horizontal = true;
    Axes[axTop].Horizontal = true;
    Axes[axTop].OtherSide = true;
    Axes[axTop].Visible = false;
    Axes[axBottom].DateTime = true;
    Axes[axBottom].LabelsFormat = QStringLiteral("hh:mm:ss dd.MM.yyyy");
    Axes[axBottom].LabelsMultiLine = true;
    Axes[axLeft].MaximumOffset = 20;
    Axes[axRight].MaximumOffset = 20;
    Legend.Visible = false;
    LimitLines[2].Axis = axRight;
    LimitLines[3].Axis = axRight;
}

TChartSeries &TChartModel::AddSeries()
{
    // Each series has its own allocation, so references and pointers to it survive later
    // additions, until RemoveAllSeries.
    m_series.push_back(std::make_unique<TChartSeries>());
    Touch();
    return *m_series.back();
}

void TChartModel::RemoveAllSeries()
{
    m_series.clear();
    Touch();
}

int TChartModel::IndexOfSeries(const TChartSeries *s) const
{
    for (std::size_t i = 0; i < m_series.size(); ++i)
        if (m_series[i].get() == s)
            return int(i);
    return -1;
}

int TChartModel::AddCustomAxis(const AxisLook &look)
{
    // The list may reallocate here, so references obtained earlier from Axis() must not be kept
    // across this call.
    Axes.push_back(look);
    Touch();
    return int(Axes.size()) - 1;
}

void TChartModel::RemoveCustomAxes()
{
    Axes.resize(axFirstCustom);
    Touch();
}

bool TChartModel::AxisInUse(int axis) const
{
    for (const auto &s : m_series)
        if (s->Look.Active && (s->Look.VertAxis == axis || s->Look.HorizAxis == axis))
            return true;
    return false;
}

// Joins the extents of the active series on the axis; lo and hi are left untouched when the result
// is false.
bool TChartModel::DataExtent(int axis, double &lo, double &hi) const
{
    const bool horizontal = Axis(axis).Horizontal;
    bool found = false;
    for (const auto &s : m_series) {
        if (!s->Look.Active || (horizontal ? s->Look.HorizAxis : s->Look.VertAxis) != axis)
            continue;
        double a, b;
        if (!(horizontal ? s->Data.XRange(a, b) : s->Data.YRange(a, b)))
            continue;
        // A last point of kind Start widens the range by the stub: with X 100 and a stub of 5 the
        // series reaches 105.
        if (horizontal && s->Look.StubLength > 0 && s->Data.Last().Kind == TPointKind::Start)
            b += s->Look.StubLength;
        if (!found) {
            lo = a;
            hi = b;
            found = true;
        } else {
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
    }
    return found;
}

// The cases are tried in order: a state band has a fixed range whatever its other settings, then
// come the manual limits, then the data.
void TChartModel::EffectiveRange(int axis, double &lo, double &hi) const
{
    const AxisLook &a = Axis(axis);
    if (a.IsStateBand) {
        lo = -0.1;
        hi = 1.1;
        return;
    }
    if (!a.Automatic) {
        lo = a.Minimum;
        hi = a.Maximum;
        return;
    }
    if (!DataExtent(axis, lo, hi)) {
        const bool time = a.Horizontal && EmptyTimeTo > EmptyTimeFrom;
        lo = time ? EmptyTimeFrom : 0;
        hi = time ? EmptyTimeTo : 1;
        return;
    }
    if (hi - lo <= 0) {
        // A flat extent still gets a visible span around its value.
        const double d = a.Horizontal ? dt::OneMinute : std::max(std::abs(lo) * 0.01, 0.5);
        // A flat value of 200 gets 1 percent, so 198..202; for 10 that would be just 0.1, so the
        // minimum of 0.5 gives 9.5..10.5. Time axes get a minute on each side.
        lo -= d;
        hi += d;
    }
}
