// The graph window's "Print" and "Print current screen": the chart's look is kept, the preview
// changes the chart page by page, and the window gets its look, zoom and scroll bars back.
#include "graph/chart/ChartScrollBarC.h"
#include "graph/chart/ChartView.h"
#include "graph/print/GraphLookKeeper.h"
#include "graph/print/uLightGraphPrintPreview.h"
#include "graph/window/uLightGraph.h"

#include <QToolButton>
#include <cmath>

namespace {

bool SameRange(const TAxisRange &a, const TAxisRange &b, double tolerance)
{
    return a.Automatic == b.Automatic && std::abs(a.Min - b.Min) <= tolerance && std::abs(a.Max - b.Max) <= tolerance;
}

// Whether two zoom steps show the same (time to a millisecond, values to 0.0001).
bool SameZoom(const TZoomUndoRecord &a, const TZoomUndoRecord &b)
{
    return SameRange(a.Bottom, b.Bottom, 0.001 / 86400) && SameRange(a.Left, b.Left, 1e-4)
           && SameRange(a.Right, b.Right, 1e-4);
}

} // namespace

void TfGraphForm::PrintGraph(bool Instant)
{
    if (!chMainChart)
        return;
    const bool live = DisplayMode == gdmLoggerLive || DisplayMode == gdmOnline;
    if (!live && (!m_chart.Axis(axBottom).Automatic || !m_chart.Axis(axLeft).Automatic
                  || !m_chart.Axis(axRight).Automatic)) {
        // The zoom shown now becomes an undo step, so that it can be shown again afterwards.
        TZoomUndoRecord now{RangeOf(axBottom), RangeOf(axLeft),
                            RightAxisInUse() ? RangeOf(axRight) : TAxisRange{RangeOf(axLeft).Min, RangeOf(axLeft).Max, false}};
        if (ZoomUndoList.Count() == 0 || (ZoomUndoList.Index() >= 0 && !SameZoom(now, ZoomUndoList.Current())))
            PushCurrentZoom();
    }
    const int undoIndex = ZoomUndoList.Index();
    chMainChart->setUpdatesEnabled(false);
    TGraphLookKeeper keeper;
    keeper.Save(m_chart, DisplayMode, m_series->DisplayWidth);
    // Series are stored by title, which two channels may share: their visibility is kept here too.
    std::vector<bool> active;
    for (int i = 0; i < m_chart.SeriesCount(); ++i)
        active.push_back(m_chart.Series(i).Look.Active);
    // The store writes a history chart's axes with the range shown as a fixed one and does not
    // read the bands' positions back: whether an axis followed its data and where each band
    // lay are kept here.
    struct AxisPlace {
        TAxisRange Range;
        double Start, End;
    };
    std::vector<AxisPlace> places;
    for (const AxisLook &a : m_chart.Axes)
        places.push_back({{a.Minimum, a.Maximum, a.Automatic}, a.StartPosition, a.EndPosition});
    std::vector<std::pair<TChartScrollBarC *, bool>> bars;
    for (TChartScrollBarC *b : {BottomScrollBar, LeftScrollBar, RightScrollBar})
        bars.emplace_back(b, !b->isHidden());

    auto restore = [&] {
        chMainChart->setUpdatesEnabled(true);
        double width = m_series->DisplayWidth;
        keeper.Restore(m_chart, DisplayMode, width);
        for (int i = 0; i < m_chart.SeriesCount() && std::size_t(i) < active.size(); ++i)
            m_chart.Series(i).Look.Active = active[std::size_t(i)];
        for (std::size_t a = 0; a < places.size() && a < m_chart.Axes.size(); ++a) {
            AxisLook &l = m_chart.Axes[a];
            l.Minimum = places[a].Range.Min;
            l.Maximum = places[a].Range.Max;
            l.Automatic = places[a].Range.Automatic;
            l.StartPosition = places[a].Start;
            l.EndPosition = places[a].End;
        }
        // The bands are stacked again for the series shown, as after loading a look.
        m_series->ArrangeCustomAxes();
        chMainChartUndoZoom();
        ZoomUndoList.SetIndex(undoIndex);
        if (undoIndex >= 0) {
            ApplyZoomRecord();
            // A zoom step holds the left range for an unused right axis: it keeps its own.
            if (!RightAxisInUse()) {
                AxisLook &r = m_chart.Axis(axRight);
                r.Minimum = places[axRight].Range.Min;
                r.Maximum = places[axRight].Range.Max;
                r.Automatic = places[axRight].Range.Automatic;
            }
            Button("sbUndoZoom")->setEnabled(true);
            Button("sbRedoZoom")->setEnabled(false);
        }
        for (auto &[bar, shown] : bars)
            bar->setVisible(shown);
        RecalcScrollBars();
        m_chart.Touch();
        RefreshChart();
    };

    TGraphPrintSource source;
    source.View = chMainChart;
    source.Series = m_series.get();
    source.ListBox = bChartListBox;
    source.InfoParent = chMainChart;
    source.OnPageSetUp = [this] { m_series->ArrangeCustomAxes(); };
    source.SetAxisOffsets = [this](int axis, int lo, int hi) { SetAxisOffsets(axis, lo, hi); };
    try {
        bool offsetsRemoved = false;
        if (Instant)
            PreviewGraph(this, source);
        else
            PrintGraphWithDialog(this, source, offsetsRemoved);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}
