// A saved template applied to the history graph of the demo database: the graph opens with
// the current template's look (axis ranges, the variable interval asked for, colours, line
// width, limit lines and title), and the built-in template gives the standard look back.
#include "db/uQuorDMBase.h"
#include "graph/chart/ChartModel.h"
#include "graph/chart/ChartView.h"
#include "graph/store/TGraphPropSaveManager.h"
#include "graph/templates/GraphTemplateStore.h"
#include "graph/templates/PatternDialogs.h"
#include "graph/templates/TGraphPatterns.h"
#include "graph/templates/TfLightGraphPatternXRangeRequest.h"
#include "graph/window/QuorViewerChartLink.h"
#include "graph/window/uLightGraph.h"
#include "graph/window/uQuorViewerChart.h"
#include "model/TFlatData.h"
#include "ui/viewer/TfrQuorInterval.h"

#include "GraphDemoFixture.h"
#include "GraphFixture.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using graphtest::ExecScope;
using TemplateDemo = graphtest::DemoGraph;

} // namespace

// The checks on the graph window run in a callback while the click on sbGraph is being handled
// near the end. They are skipped silently if no window opens, which is why opened is counted and
// asserted afterwards.
TEST_F(TemplateDemo, HistoryGraphOpensWithTheCurrentTemplatesLook)
{
    // Exactly two channels are needed: their colours are compared one to one with the template's
    // two colours further down.
    ASSERT_EQ(Choose(2, [](TQuorChannelInfo &c) { return !c.IsOnline() && c.IsAnalog(); }), 2);
    LoadLastHours();

    // The template, saved as the manager saves one, made current in the index.
    const TColor c0 = RGBToColor(0, 150, 0), c1 = RGBToColor(150, 0, 150);
    TPatternAxesSettings axes;
    // The ranges are switched on as flags combined with or. The left axis gets fixed limits, the
    // bottom axis only a length, so its position has to be asked for when the graph opens.
    axes.RangeEnabled = TPatternAxesSettings::reLeft | TPatternAxesSettings::reBottom;
    axes.LeftAutomatic = false;
    axes.LeftMin = -10;
    axes.LeftMax = 60;
    axes.BottomAutomatic = false;
    axes.PatternInterval = true;
    // In minutes; the check below expects an axis of 90 * dt::OneMinute.
    axes.PatternIntervalLength = 90;
    TPatternSeriesSettings series;
    series.PenWidth = 3;
    TPatternAdditionalSettings add;
    add.ReportTitle = "Demo with limits";
    // The Hi line must arrive as LimitLines[0] and the Lo line as LimitLines[1]. The second pair
    // is left unset, so LimitLines[2] has to stay inactive.
    add.LimitLineHi = {true, 45, RGBToColor(255, 0, 0)};
    add.LimitLineLo = {true, 5, RGBToColor(0, 0, 255)};
    TColorSchema colors;
    colors.Enabled = true;
    colors.Add(c0);
    colors.Add(c1);
    {
        // The list and the store live only in this block, so the graph window can get the template
        // only from the saved files.
        TLightGraphPatternList list;
        LoadPatternList(list);
        TGraphPropSaveManager store;
        store.Kind = gdmDatabase;
        store.FileName = NewPatternFileName();
        TChartModel look;
        // An unusual panel colour on an otherwise fresh model marks the look as coming from the
        // template.
        look.Panel.Color = RGBToColor(250, 250, 235);
        ASSERT_EQ(store.OpenStore(), 0);
        ASSERT_TRUE(SaveTemplate(store, look, axes, colors, add, series, tpAll));
        store.CloseStore();
        // Add returns the index of the new entry. Saving the list after that also records the
        // entry as the current one.
        list.DefaultIndex = list.Add("Demo", store.FileName);
        ASSERT_TRUE(SavePatternList(list));
    }
    // The interval question is answered "As history range".
    int asked = 0;
    // The hook captures local variables by reference, so it must be cleared before the test
    // returns.
    PatternDialogExecHook = [&](QDialog *d) {
        ++asked;
        auto *q = qobject_cast<TfLightGraphPatternXRangeRequest *>(d);
        EXPECT_TRUE(q);
        if (!q)
            return int(QDialog::Rejected);
        // Choosing the radio button closes the prompt by itself, so the result can be read without
        // pressing another button.
        q->RbFromRecordEnd->click();
        return q->result();
    };
    int opened = 0;
    ExecScope exec([&](TfGraphForm *g) {
        ++opened;
        const TChartModel &chart = g->Chart();
        // The question has been asked, and only once, by the time the window is handed to the
        // callback.
        EXPECT_EQ(asked, 1);
        auto *combo = g->pToolbarPanel->findChild<QComboBox *>("CbPatterns");
        EXPECT_EQ(combo->currentText(), "Demo");
        EXPECT_EQ(chart.Panel.Color, RGBToColor(250, 250, 235)) << "the template's look";
        EXPECT_EQ(chart.Title.Text, QStringList{"Demo with limits"});
        EXPECT_FALSE(chart.Axis(axLeft).Automatic);
        EXPECT_DOUBLE_EQ(chart.Axis(axLeft).Minimum, -10);
        EXPECT_DOUBLE_EQ(chart.Axis(axLeft).Maximum, 60);
        double lo = 0, hi = 0;
        EXPECT_TRUE(chart.DataExtent(axBottom, lo, hi));
        EXPECT_FALSE(chart.Axis(axBottom).Automatic);
        // "From record end" puts the right edge on the last data and counts back from it: data
        // ending at 12:00 gives an axis from 10:30 to 12:00.
        EXPECT_NEAR(chart.Axis(axBottom).Maximum, hi, 1e-9);
        EXPECT_NEAR(chart.Axis(axBottom).Maximum - chart.Axis(axBottom).Minimum, 90 * dt::OneMinute, 1e-9);
        const TGraphSeriesModel &sm = g->SeriesModel();
        // The line width applies to alarm series too, but the template's colours are compared with
        // the channel series only, so alarms are left out of this list.
        std::vector<TColor> channelColors;
        for (int s = 0; s < sm.Count(); ++s) {
            EXPECT_EQ(chart.Series(s).Look.LinePen.Width, 3) << s;
            if (!sm.Info(s).IsAlarm)
                channelColors.push_back(chart.Series(s).Look.Color);
        }
        EXPECT_EQ(channelColors, std::vector<TColor>({c0, c1}));
        EXPECT_TRUE(chart.LimitLines[0].Active);
        EXPECT_DOUBLE_EQ(chart.LimitLines[0].Value, 45);
        EXPECT_EQ(chart.LimitLines[0].Pen.Color, RGBToColor(255, 0, 0));
        EXPECT_TRUE(chart.LimitLines[1].Active);
        EXPECT_DOUBLE_EQ(chart.LimitLines[1].Value, 5);
        EXPECT_FALSE(chart.LimitLines[2].Active);
        EXPECT_TRUE(g->Button("sbUndoZoom")->isEnabled()) << "the template's ranges are a zoom step";
        g->resize(1300, 820);
        g->show();
        g->RefreshChart();
        // Pending events are handled first, so that the picture shows the resized and redrawn
        // window.
        QCoreApplication::processEvents();
        EXPECT_TRUE(g->grab().save(graphtest::Artifact("demo_history_graph_template.png")));

        // Back to the built-in template through the combo box: the standard look.
        combo->setCurrentIndex(0);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand.
        Q_EMIT combo->activated(0);
        // chart and sm are references into the window, so the checks from here on see the state
        // after the switch.
        EXPECT_EQ(chart.Title.Text, QStringList{"Database view"});
        EXPECT_TRUE(chart.Axis(axLeft).Automatic);
        EXPECT_TRUE(chart.Axis(axBottom).Automatic);
        for (const ColorLineLook &l : chart.LimitLines)
            EXPECT_FALSE(l.Active);
        // Alarm series are included this time: each one goes back to the colour of its own curve
        // number.
        for (int s = 0; s < sm.Count(); ++s)
            EXPECT_EQ(chart.Series(s).Look.Color, SeriesColor(sm.Info(s).CurveNumber)) << s;
        return 0;
    });
    f->sbGraph->click();
    PatternDialogExecHook = nullptr;
    ASSERT_EQ(opened, 1);
    // The built-in template stays current for the next graph.
    TLightGraphPatternList after;
    // The list is read afresh, which shows that the choice in the combo box was written to the
    // index.
    LoadPatternList(after);
    EXPECT_EQ(after.DefaultIndex, 0);
}
