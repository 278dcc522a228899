// Pictures for people to look at, saved under artifacts/: the template editor's pages and a
// history graph with a template's limit lines on both value axes.
#include "graph/chart/ChartView.h"
#include "graph/store/TGraphPropSaveManager.h"
#include "graph/templates/GraphTemplateStore.h"
#include "graph/templates/TGraphPatterns.h"
#include "graph/templates/TfPatternEditor.h"
#include "graph/window/uLightGraph.h"
#include "graph/window/uLightGraphGlob.h"
#include "graph/window/uQuorViewerChart.h"
#include "model/QuorAppFolders.h"

#include "GraphFixture.h"
#include "TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

namespace {

} // namespace

// Two tests drive real windows off a template and leave pictures behind. The first fills the
// settings structures by hand, hands the template editor pointers to them and grabs one picture
// per page. The second builds a three-channel history graph, writes a template file, makes it the
// current entry and applies it before drawing. The checks beside the pictures confirm that the
// state shown is the one asked for, while the look itself is left to the viewer.
TEST(TemplatePictures, TemplateEditorPages)
{
    TPatternAxesSettings axes;
    axes.RangeEnabled = TPatternAxesSettings::reLeft | TPatternAxesSettings::reBottom;
    axes.LeftAutomatic = false;
    axes.LeftMin = 15;
    axes.LeftMax = 35;
    axes.BottomAutomatic = false;
    axes.PatternInterval = true;
    // The length is in minutes: 1590 = 1440 + 150, one day, two hours and thirty minutes, so the
    // day field and the smaller ones all have something to show.
    axes.PatternIntervalLength = 1590;
    axes.BottomMin = graphtest::BaseTime();
    axes.BottomMax = graphtest::BaseTime() + 1;
    TPatternSeriesSettings series;
    series.PenWidth = 2;
    TPatternAdditionalSettings add;
    add.ReportTitle = "Cold store, week 11";
    add.LimitLineHi = {true, 30, RGBToColor(255, 0, 0)};
    add.LimitLineLo = {true, 18, RGBToColor(0, 0, 255)};
    TColorSchema colors;
    colors.Enabled = true;
    for (TColor c : {RGBToColor(0, 128, 0), RGBToColor(200, 100, 0), RGBToColor(90, 0, 160)})
        colors.Add(c);
    TfPatternEditor e;
    // The editor gets addresses, not values, so the four structures are declared before it and
    // outlive it. They are set before ShowSettings, which fills the pages from them.
    e.AxesSettings = &axes;
    e.SeriesSettings = &series;
    e.AdditionalSettings = &add;
    e.ColorSchema = &colors;
    e.PatternName = "Cold store";
    e.SetEditMode(1);
    e.resize(620, 520);
    e.show();
    ASSERT_TRUE(e.ShowSettings());
    const char *files[] = {"template_editor_general.png", "template_editor_series.png", "template_editor_axes.png",
                           "template_editor_additional.png"};
    for (int page = 0; page < 4; ++page) {
        e.PageButtons[std::size_t(page)]->click();
        // The file name is picked by page number, so this stops the test before a picture is saved
        // under another page's name.
        ASSERT_EQ(e.PcWizard->currentIndex(), page);
        EXPECT_TRUE(e.grab().save(graphtest::Artifact(files[page])));
    }
    // 1590 minutes hold one whole day; the other 150 minutes belong to the smaller fields.
    EXPECT_EQ(e.EdDays->value(), 1);
}

TEST(TemplatePictures, HistoryGraphWithLimitLines)
{
    quortest::ScratchDir data;
    const QString oldData = QuorAppFolders::AppDataFolder;
    QuorAppFolders::AppDataFolder = data.path() + '/';
    graphtest::Fixture fx;
    const int n = 6 * 60;
    for (int c = 0; c < 3; ++c) {
        TQuorChannelInfo &ch = fx.AddChannel(dtRqAnlg, 1);
        TFlatData &fd = fx.AddData(ch, n, graphtest::BaseTime());
        // The waves run over 17 to 27, 20 to 30 and -1 to 9. The first two stay between the left
        // limits of 16 and 31.5, and the third crosses its right limit of 8.
        for (int i = 0; i < n; ++i)
            fd.Items[i].As<TFlatItemAnlg>()->Value = (c == 2 ? 4 : 22 + 3 * c) + 5 * std::sin(i / (25.0 + 9 * c));
    }
    {
        // The inner block destroys the form while the data folder still points to the scratch
        // directory; the old folder is put back only afterwards.
        TfGraphForm form;
        form.SetDisplayMode(gdmDatabase);
        TQUORViewerChart::BuildSeries(form, fx.Lists);
        form.SetCaption("Database view");
        form.Chart().Series(6).Look.VertAxis = axRight;  // the third channel (after two with alarm series)
        form.Chart().Axis(axBottom).LabelsFormat = QStringLiteral("hh:mm dd.MM.yyyy");
        form.Chart().Axis(axBottom).LabelsMultiLine = true;
        form.FillSeriesList();
        form.ArrangeToolbar();

        TPatternAxesSettings axes;
        axes.RangeEnabled = TPatternAxesSettings::reLeft;
        axes.LeftAutomatic = false;
        axes.LeftMin = 10;
        axes.LeftMax = 40;
        TPatternSeriesSettings series;
        series.PenWidth = 2;
        TPatternAdditionalSettings add;
        add.ReportTitle = "Cold store with limits";
        add.LimitLineHi = {true, 31.5, RGBToColor(230, 0, 0)};
        add.LimitLineLo = {true, 16, RGBToColor(0, 0, 230)};
        add.LimitLine2Hi = {true, 8, RGBToColor(0, 150, 0)};
        TColorSchema colors;
        TGraphPatterns &p = *form.Patterns;
        // The name has to be set before the store is opened. The template is then saved and the
        // store closed, and only after that is the file listed as current and applied.
        p.PropStore.FileName = NewPatternFileName();
        ASSERT_EQ(p.PropStore.OpenStore(), 0);
        ASSERT_TRUE(SaveTemplate(p.PropStore, form.Chart(), axes, colors, add, series, tpAll));
        p.PropStore.CloseStore();
        p.PatternList.DefaultIndex = p.PatternList.Add("Limits", p.PropStore.FileName);
        p.FillPatternCombo();
        p.ApplyPattern();

        form.resize(1200, 760);
        form.show();
        form.RefreshChart();
        const TChartModel &chart = form.Chart();
        EXPECT_TRUE(chart.LimitLines[0].Active);
        EXPECT_TRUE(chart.LimitLines[2].Active);
        EXPECT_EQ(chart.Title.Text, QStringList{"Cold store with limits"});
        EXPECT_TRUE(form.chMainChart->SavePng(graphtest::Artifact("history_graph_limit_lines.png"), 1000, 640));
        EXPECT_TRUE(form.grab().save(graphtest::Artifact("history_window_limit_lines.png")));
    }
    QuorAppFolders::AppDataFolder = oldData;
}
