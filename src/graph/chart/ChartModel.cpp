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
    if (ABlock && m_xy.empty()) {
        m_xy = XYArray(TChartPointAllocator<ChartXY>(ABlock));
        m_kinds = KindArray(TChartPointAllocator<TPointKind>(ABlock));
    }
    Reserve(n);
    return InBlock();
}

void TSeriesData::RemoveLast()
{
    if (m_xy.empty())
        return;
    m_xy.pop_back();
    m_kinds.pop_back();
    m_yDirty = true;
    ++m_revision;
}

void TSeriesData::RemoveFirst(int n)
{
    n = std::clamp(n, 0, Count());
    m_xy.erase(m_xy.begin(), m_xy.begin() + n);
    m_kinds.erase(m_kinds.begin(), m_kinds.begin() + n);
    m_yDirty = true;
    ++m_revision;
}

void TSeriesData::Clear()
{
    m_xy.clear();
    m_kinds.clear();
    m_yDirty = false;
    ++m_revision;
}

int TSeriesData::FirstIndexAtOrAfter(double x) const
{
    auto it = std::lower_bound(m_xy.begin(), m_xy.end(), x, [](const ChartXY &p, double v) { return p.X < v; });
    return int(it - m_xy.begin());
}

int TSeriesData::NearestIndex(double x) const
{
    if (m_xy.empty())
        return -1;
    int i = FirstIndexAtOrAfter(x);
    if (i >= Count())
        return Count() - 1;
    if (i > 0 && std::abs(m_xy[std::size_t(i - 1)].X - x) <= std::abs(m_xy[std::size_t(i)].X - x))
        return i - 1;
    return i;
}

bool TSeriesData::XRange(double &lo, double &hi) const
{
    if (m_xy.empty())
        return false;
    lo = m_xy.front().X;
    hi = m_xy.back().X;
    return true;
}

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
    if (m_xy.empty())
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
        lo -= d;
        hi += d;
    }
}
