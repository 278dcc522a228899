#pragma once
// The chart as data: the looks of its elements and the points of its series. The chart view
// renders a model; the graph window, the series model and the tools change the model and ask
// the view to repaint. Nothing here depends on the chart library.
#include "graph/chart/ChartLook.h"
#include "graph/chart/ChartPointMemory.h"
#include "graph/chart/ChartPoints.h"
#include "graph/chart/ChartSampleSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The points of a series. Positions and kinds are kept apart: a series of millions of points
// then takes 17 bytes a point instead of 24, and the line builders read just what they need.
// A history series may instead read its points from the loaded samples (a source): it then
// holds no points of its own until something changes them, which makes a copy first.
class TSeriesData {
public:
    using XYArray = std::vector<ChartXY, TChartPointAllocator<ChartXY>>;
    using KindArray = std::vector<TPointKind, TChartPointAllocator<TPointKind>>;

    [[gnu::always_inline]] int Count() const { return m_source ? m_source->Count() : int(m_xy.size()); }
    bool IsEmpty() const { return Count() == 0; }
    [[gnu::always_inline]] double X(int i) const { return m_source ? m_source->X(i) : m_xy[std::size_t(i)].X; }
    [[gnu::always_inline]] double Y(int i) const { return m_source ? m_source->Y(i) : m_xy[std::size_t(i)].Y; }
    // What orders the points by Y, cheaper to read than Y (for samples, the value before it is
    // rounded), and the Y of a key.
    [[gnu::always_inline]] double Key(int i) const { return m_source ? m_source->Key(i) : m_xy[std::size_t(i)].Y; }
    double YOfKey(double k) const { return m_source ? m_source->YOfKey(k) : k; }
    [[gnu::always_inline]] TPointKind Kind(int i) const { return m_source ? m_source->Kind(i) : m_kinds[std::size_t(i)]; }
    [[gnu::always_inline]] ChartPoint operator[](int i) const
    {
        if (m_source)
            return m_source->Point(i);
        const ChartXY &p = m_xy[std::size_t(i)];
        return {p.X, p.Y, m_kinds[std::size_t(i)]};
    }
    ChartPoint Last() const { return (*this)[Count() - 1]; }
    // The series' own points (empty while they are read from a source).
    const XYArray &XY() const { return m_xy; }
    const KindArray &Kinds() const { return m_kinds; }

    // The points are those of the source from now on (null: none).
    void SetSource(std::shared_ptr<const TSampleSource> ASource);
    const TSampleSource *Source() const { return m_source.get(); }

    void Reserve(int n);
    // Room for n points taken from ABlock while the series holds none (what the block has no
    // room for comes from the heap, as with Reserve); true when both arrays are in the block.
    bool ReserveIn(const std::shared_ptr<TFlatBulkBlock> &ABlock, int n);
    // Whether both arrays lie in a shared block.
    bool InBlock() const
    {
        return m_xy.get_allocator().InBlock(m_xy.data()) && m_kinds.get_allocator().InBlock(m_kinds.data());
    }
    // What ReserveIn(ABlock, n) takes of a block.
    static constexpr std::size_t BlockBytes(int n)
    {
        return TFlatBulkBlock::SliceBytes(std::size_t(n) * sizeof(ChartXY)) +
               TFlatBulkBlock::SliceBytes(std::size_t(n) * sizeof(TPointKind));
    }
    void Add(double x, double y, TPointKind kind = TPointKind::Line)
    {
        if (m_source)
            Detach();
        if (m_xy.empty()) {
            m_minY = m_maxY = y;
            m_yDirty = false;
        } else if (!m_yDirty) {
            m_minY = std::min(m_minY, y);
            m_maxY = std::max(m_maxY, y);
        }
        m_xy.push_back({x, y});
        m_kinds.push_back(kind);
        ++m_revision;
    }
    void RemoveLast();
    void RemoveFirst(int n);
    void Clear();

    // Index of the first point with X >= x (Count() when none).
    int FirstIndexAtOrAfter(double x) const;
    // The first and one past the last index of the points in lo..hi and one beyond each side,
    // which carry a line on to the edges of a view of lo..hi.
    std::pair<int, int> IndexesAround(double lo, double hi) const
    {
        return {std::max(0, FirstIndexAtOrAfter(lo) - 1), std::min(Count(), FirstIndexAtOrAfter(hi) + 1)};
    }
    // Index of the point nearest to x in X, -1 when empty.
    int NearestIndex(double x) const;
    // Changes with every change of the points (lets a view keep what it drew from them).
    std::uint64_t Revision() const { return m_revision; }
    // Extents of all points (false when empty).
    bool XRange(double &lo, double &hi) const;
    bool YRange(double &lo, double &hi) const;

private:
    void RecalcY() const;
    // Copies the source's points into the series' own (before they change).
    void Detach();
    std::shared_ptr<const TSampleSource> m_source;
    XYArray m_xy;
    KindArray m_kinds;
    std::uint64_t m_revision = 0;
    mutable double m_minY = 0, m_maxY = 0;
    mutable bool m_yDirty = false;
};

class TChartSeries {
public:
    SeriesLook Look;
    TSeriesData Data;
    void *Tag = nullptr;  // owner's record of the series (not owned)
};

// Indexes of the standard axes in TChartModel::Axes; custom axes follow them.
enum TAxisIndex : int { axLeft = 0, axRight = 1, axBottom = 2, axTop = 3, axFirstCustom = 4 };

class TChartModel {
public:
    TChartModel();
    TChartModel(const TChartModel &) = delete;
    TChartModel &operator=(const TChartModel &) = delete;

    TitleLook Title, SubTitle, Foot, SubFoot;
    PanelLook Panel;
    ZoomLook Zoom;
    LegendLook Legend;
    std::vector<AxisLook> Axes;
    std::vector<AnnotationLook> Annotations;
    // LimitLineHi, LimitLineLo (left axis), LimitLine2Hi, LimitLine2Lo (right axis).
    std::array<ColorLineLook, 4> LimitLines;
    // How the chart is drawn: -1 in colour, otherwise in grey (light for dark when
    // inverted). A way of showing, not a look the settings files keep.
    int GrayMode = -1;
    bool GrayInverted = false;
    // What an automatic time axis shows while no series draws points on it (a chart of
    // channels that are loaded but not drawn); nothing set while the end is not past the start.
    double EmptyTimeFrom = 0, EmptyTimeTo = 0;

    int SeriesCount() const { return int(m_series.size()); }
    TChartSeries &Series(int i) { return *m_series.at(std::size_t(i)); }
    const TChartSeries &Series(int i) const { return *m_series.at(std::size_t(i)); }
    TChartSeries &AddSeries();
    void RemoveAllSeries();
    int IndexOfSeries(const TChartSeries *s) const;

    // Adds a vertical custom axis and returns its index.
    int AddCustomAxis(const AxisLook &look);
    bool IsCustomAxis(int axis) const { return axis >= axFirstCustom && axis < int(Axes.size()); }
    // Removes every custom axis (series are expected to be gone).
    void RemoveCustomAxes();
    AxisLook &Axis(int i) { return Axes.at(std::size_t(i)); }
    const AxisLook &Axis(int i) const { return Axes.at(std::size_t(i)); }

    // Extent of the data of the active series on an axis (X for horizontal axes, Y for
    // vertical ones). False when no active series has points there.
    bool DataExtent(int axis, double &lo, double &hi) const;
    // Whether any active series is drawn on the axis.
    bool AxisInUse(int axis) const;

    // The range an axis shows before pixel offsets: its own when not automatic, else the data
    // extent (0..1 without data; a flat extent is widened a little).
    void EffectiveRange(int axis, double &lo, double &hi) const;

    // Counts changes of looks or data, so a view knows when to rebuild.
    std::uint64_t Revision() const { return m_revision; }
    void Touch() { ++m_revision; }

private:
    std::vector<std::unique_ptr<TChartSeries>> m_series;
    std::uint64_t m_revision = 0;
};
