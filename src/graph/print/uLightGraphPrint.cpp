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

// What the saved look does not bring back exactly. Series are stored by title, which two
// channels may share; the store writes a history chart's axes with the range shown as a fixed
// one and does not read the bands' positions back. Visibility, whether an axis followed its
// data and where each band lay are kept here.
struct TPrintKeptPlaces {
    struct AxisPlace {
        TAxisRange Range;
        double Start, End;
    };
    std::vector<bool> Active;
    std::vector<AxisPlace> Axes;

    static TPrintKeptPlaces Of(const TChartModel &AChart)
    {
        TPrintKeptPlaces k;
        for (int i = 0; i < AChart.SeriesCount(); ++i)
            k.Active.push_back(AChart.Series(i).Look.Active);
        for (const AxisLook &a : AChart.Axes)
            k.Axes.push_back({{a.Minimum, a.Maximum, a.Automatic}, a.StartPosition, a.EndPosition});
        return k;
    }
    void ApplyAxisRange(TChartModel &AChart, std::size_t AAxis) const
    {
        AxisLook &l = AChart.Axes[AAxis];
        l.Minimum = Axes[AAxis].Range.Min;
        l.Maximum = Axes[AAxis].Range.Max;
        l.Automatic = Axes[AAxis].Range.Automatic;
    }
    void ApplyTo(TChartModel &AChart) const
    {
        for (int i = 0; i < AChart.SeriesCount() && std::size_t(i) < Active.size(); ++i)
            AChart.Series(i).Look.Active = Active[std::size_t(i)];
        for (std::size_t a = 0; a < Axes.size() && a < AChart.Axes.size(); ++a) {
            ApplyAxisRange(AChart, a);
            AChart.Axes[a].StartPosition = Axes[a].Start;
            AChart.Axes[a].EndPosition = Axes[a].End;
        }
    }
};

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
    const TPrintKeptPlaces kept = TPrintKeptPlaces::Of(m_chart);
    std::vector<std::pair<TChartScrollBarC *, bool>> bars;
    for (TChartScrollBarC *b : {BottomScrollBar, LeftScrollBar, RightScrollBar})
        bars.emplace_back(b, !b->isHidden());

    auto restore = [&] {
        chMainChart->setUpdatesEnabled(true);
        double width = m_series->DisplayWidth;
        keeper.Restore(m_chart, DisplayMode, width);
        kept.ApplyTo(m_chart);
        // The bands are stacked again for the series shown, as after loading a look.
        m_series->ArrangeCustomAxes();
        chMainChartUndoZoom();
        ZoomUndoList.SetIndex(undoIndex);
        if (undoIndex >= 0) {
            ApplyZoomRecord();
            // A zoom step holds the left range for an unused right axis: it keeps its own.
            if (!RightAxisInUse())
                kept.ApplyAxisRange(m_chart, axRight);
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
    // The chart does not repaint while the pages are set up: the printer search panel lies on
    // the chart's parent panel, over the chart, and its messages belong to the window; a child
    // of the chart would take its repainting off and stay unpainted.
    source.InfoParent = PanelTabs;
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
