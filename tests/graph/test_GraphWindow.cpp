// The graph window offscreen: toolbar per mode, status panels, placement, tool modes, zoom with
// its limits and undo/redo, the wheel and the scroll bars.
#include "graph/chart/ChartScrollBarC.h"
#include "graph/chart/ChartView.h"
#include "graph/window/GraphFormPlacement.h"
#include "graph/window/uQuorOnLineGraph.h"
#include "graph/window/uQuorViewerChart.h"
#include "platform/AppRegIni.h"
#include "platform/UiSeam.h"

#include "GraphFixture.h"
#include "TestEnv.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Returns the object names of the controls that are not hidden, in reading order. isHidden() asks
// for the explicit hidden flag, so it also gives the right answer before the window has been
// shown, when isVisible() would be false for every control.
QStringList visibleToolbar(TfGraphForm &f)
{
    std::vector<QWidget *> v;
    for (QWidget *w : f.ToolbarControls)
        if (!w->isHidden())
            v.push_back(w);
    // The sort takes the row first and the column second: a control at y 0, x 200 comes before one
    // at y 30, x 4. The order of ToolbarControls itself therefore plays no part in the expected
    // lists.
    std::sort(v.begin(), v.end(), [](QWidget *a, QWidget *b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
    QStringList names;
    for (QWidget *w : v)
        names << w->objectName();
    return names;
}

TEST(GraphWindow, ToolbarPerDisplayMode)
{
    TfGraphForm f;
    f.SetDisplayMode(gdmDatabase);
    f.ArrangeToolbar();
    EXPECT_EQ(visibleToolbar(f),
              (QStringList{"sbCopyToClipboard", "SbReport", "sbPDFExport", "sbPrintGraph", "SbInstantPrint",
                           "BevBasic", "SbSeriesMode", "sbShowInspector", "sbHints", "BevManip", "sbSelection",
                           "sbAnnotation", "SbAnnotationPointer", "sbZoom", "sbUndoZoom", "sbRedoZoom",
                           "sbUnZoom", "SbHand", "BevTemplates", "SbPatternApply", "CbPatterns"}));
    // Placed from x = 4, bevels 4 pixels in with 8 pixels added.
    QWidget *copy = f.pToolbarPanel->findChild<QWidget *>("sbCopyToClipboard");
    EXPECT_EQ(copy->x(), 4);
    QWidget *bevel = f.pToolbarPanel->findChild<QWidget *>("BevBasic");
    QWidget *before = f.pToolbarPanel->findChild<QWidget *>("SbInstantPrint");
    QWidget *after = f.pToolbarPanel->findChild<QWidget *>("SbSeriesMode");
    // A bevel has 4 pixels on each side. With a button ending at 100 and a bevel 6 wide, the bevel
    // starts at 104 and the next button at 100 + 6 + 8 = 114.
    EXPECT_EQ(bevel->x(), before->x() + before->width() + 4);
    EXPECT_EQ(after->x(), before->x() + before->width() + bevel->width() + 8);
    EXPECT_FALSE(f.Button("sbUndoZoom")->isEnabled());
    EXPECT_FALSE(f.Button("sbRedoZoom")->isEnabled());

    // Controls whose work is not in the window stay disabled until an action is given them;
    // the window's own tools are enabled.
    // Copy, Report, PDF, the two prints, the template controls and a new annotation are the
    // window's own; the annotation pointer waits for something to attach.
    const QStringList waiting{"SbAnnotationPointer"};
    for (QWidget *w : f.ToolbarControls) {
        if (w->isHidden())
            continue;
        const QString n = w->objectName();
        // One equality covers both directions: a control fails if it is disabled without being in
        // the exceptions, and also if an exception is enabled. Undo and redo are exceptions
        // because no zoom step exists yet.
        EXPECT_EQ(w->isEnabled(), !waiting.contains(n) && n != "sbUndoZoom" && n != "sbRedoZoom") << n.toStdString();
    }
    EXPECT_TRUE(f.Button("sbHints")->isEnabled());

    // The online mode gets a window of its own, so nothing left from arranging the database
    // toolbar can influence the result.
    TfGraphForm g;
    g.SetDisplayMode(gdmOnline);
    g.ArrangeToolbar();
    EXPECT_EQ(visibleToolbar(g), (QStringList{"sbCopyToClipboard", "sbPDFExport", "sbPrintGraph", "SbInstantPrint",
                                              "BevBasic", "SbSeriesMode", "sbShowInspector", "sbHints", "BevManip"}));
    // Hidden and disabled are checked separately because the live graph's time axis is not the
    // user's to scroll. Later zooms must not bring either state back.
    EXPECT_TRUE(g.BottomScrollBar->isHidden());
    EXPECT_FALSE(g.BottomScrollBar->isEnabled());
    EXPECT_TRUE(g.Button("sbSelection")->isChecked());
}

TEST(GraphWindow, ToolActionEnablesItsControlAndRunsOnAClick)
{
    TfGraphForm f;
    f.SetDisplayMode(gdmDatabase);
    f.ArrangeToolbar();
    f.show();
    QCoreApplication::processEvents();
    QToolButton *pdf = f.Button("sbPDFExport");
    int runs = 0;
    QTest::mouseClick(pdf, Qt::LeftButton);
    EXPECT_EQ(runs, 0);
    // The control's enabled state follows its action: giving one enables the button, giving
    // nullptr disables it again. The counter tells a click that reached the action from one that
    // was swallowed, so it has to stay at 1 after the action is removed.
    f.SetToolAction("sbPDFExport", [&] { ++runs; });
    EXPECT_TRUE(pdf->isEnabled());
    QTest::mouseClick(pdf, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    f.SetToolAction("sbPDFExport", nullptr);
    EXPECT_FALSE(pdf->isEnabled());
    QTest::mouseClick(pdf, Qt::LeftButton);
    EXPECT_EQ(runs, 1);

    // The inspector shows only once it has rows; the series list takes its room till then.
    EXPECT_TRUE(f.Inspector->isHidden());
    EXPECT_TRUE(f.ComboBoxParts->isHidden());
    // The height is taken while the inspector is still hidden. It is the reference for showing
    // that the list gives up room once the inspector has a row.
    const int listHeight = f.bChartListBox->height();
    f.Inspector->setRowCount(1);
    // Adding a row is not relied on to show the inspector; UpdateInspector is called for that, and
    // the pending events are then processed so that the new layout is in force when the heights
    // are compared.
    f.UpdateInspector();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.Inspector->isHidden());
    EXPECT_FALSE(f.ComboBoxParts->isHidden());
    EXPECT_LT(f.bChartListBox->height(), listHeight);
}

TEST(GraphWindow, StatusPanelsCaptionAndInspector)
{
    TfGraphForm f;
    // The blanks around the caption are trimmed in both the stored text and the window title,
    // while the blank between the words stays.
    f.SetCaption("  Database view ");
    EXPECT_EQ(f.CaptionText, "Database view");
    EXPECT_EQ(f.windowTitle(), "Database view");
    f.MarkModified(true);
    EXPECT_EQ(f.StatusText(3), "Modified");
    f.MarkModified(false);
    EXPECT_EQ(f.StatusText(3), "");
    EXPECT_EQ(f.LabCloseInfo->text(), "Graph closing, wait please...");
    f.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.Button("sbShowInspector")->isChecked());
    // Measured with the inspector panel open. Closing the panel must hand its width to the chart,
    // so the later width is compared with this one.
    const int chartWidth = f.PanelTabs->width();
    f.Button("sbShowInspector")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.pInspectorsPanel->isHidden());
    EXPECT_GT(f.PanelTabs->width(), chartWidth);
    // The mode panel follows the width without widening the window at each layout.
    f.resize(1000, 600);
    // The texts change on every round, Modified on at 0, 2 and 4 and off between, so each round
    // can cause a new layout. A panel whose minimum width grew with its text would push the window
    // beyond 1000 pixels bit by bit.
    for (int i = 0; i < 5; ++i) {
        f.MarkModified(i % 2 == 0);
        f.SetStatusText(2, QStringLiteral("<01h 00m>   Floating display"));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(f.width(), 1000);
    EXPECT_LE(f.StatusPanels[2]->width(), 1000 - 280);
    f.close();
    // isHidden() is used because the window is closed by now: isVisible() would be false for the
    // panel even though the closing step has shown it.
    EXPECT_FALSE(f.PnlCloseInfo->isHidden());
}

// At any width every tool of the mode lies whole inside the toolbar and the window: the
// controls that do not fit take another row.
TEST(GraphWindow, EveryToolIsReachableAtAnyWidth)
{
    // Two modes by four widths give eight cases, each with a new window, so a toolbar wrapped at
    // one width cannot affect the next. The trace names the mode and width of a failing case.
    for (TGraphDisplayMode mode : {gdmDatabase, gdmOnline})
        for (int width : {1000, 640, 420, 160}) {
            SCOPED_TRACE(testing::Message() << int(mode) << " at " << width);
            TfGraphForm f;
            f.SetDisplayMode(mode);
            f.ArrangeToolbar();
            f.resize(width, 640);
            f.show();
            QCoreApplication::processEvents();
            const QRect panel = f.pToolbarPanel->geometry();
            // QRect::right() is the last column inside the rectangle, x + width - 1, so a window
            // 640 wide allows 639 at most.
            EXPECT_LE(panel.right(), f.width() - 1);
            int shown = 0;
            for (QWidget *w : f.ToolbarControls) {
                if (w->isHidden())
                    continue;
                ++shown;
                const QRect r = w->geometry();
                // A control's geometry is relative to its parent, so it is compared with a
                // rectangle of the panel's size placed at 0, 0 and not with the panel's own
                // geometry, which is relative to the window.
                EXPECT_TRUE(QRect(QPoint(0, 0), panel.size()).contains(r)) << w->objectName().toStdString();
                // Every shown control is compared with every other one. Containment alone would
                // let two controls lie on top of each other in a row that is too full.
                for (QWidget *o : f.ToolbarControls)
                    if (o != w && !o->isHidden()) {
                        EXPECT_FALSE(o->geometry().intersects(r)) << w->objectName().toStdString();
                    }
            }
            // The counts are the lengths of the two lists in ToolbarPerDisplayMode, bevels
            // included. They make sure that a narrow toolbar wraps its controls instead of
            // dropping some of them.
            EXPECT_EQ(shown, mode == gdmDatabase ? 21 : 9);
            // The chart keeps the room below the toolbar.
            EXPECT_GE(f.PanelTabs->mapTo(&f, QPoint(0, 0)).y(), panel.bottom());
            f.close();
        }
}

TEST(GraphWindow, PlacementRoundTrip)
{
    quortest::ScratchDir dir;
    AppRegIni ini(dir.file("settings.ini"));
    // The store is a plain pointer to a local object. It has to be set before the first window is
    // constructed, and taken back before ini goes out of scope, or a later window would use a dead
    // object.
    SetGraphPlacementStore(&ini);
    {
        // The inner scopes matter: the window is neither shown nor closed here, so its placement
        // is written by the time its destructor has run, and the values can be read only after the
        // closing brace.
        TfGraphForm f;  // nothing stored: nothing changes
        f.setGeometry(40, 50, 700, 500);
    }
    EXPECT_EQ(ini.ReadInteger("GraphForm", "Status"), 1);
    EXPECT_EQ(ini.ReadInteger("GraphForm", "Width"), 700);
    EXPECT_EQ(ini.ReadInteger("GraphForm", "Height"), 500);
    {
        // The stored size is in force straight after construction, without a show. The maximised
        // state set next is stored as Status 3, where the normal window gave 1, and must not
        // replace the 700 by the screen's width.
        TfGraphForm f;
        EXPECT_EQ(f.width(), 700);
        f.setWindowState(Qt::WindowMaximized);
    }
    EXPECT_EQ(ini.ReadInteger("GraphForm", "Status"), 3);
    EXPECT_EQ(ini.ReadInteger("GraphForm", "Width"), 700);  // the normal placement is kept
    // Both uses reopen maximised as they were left, and keep the normal placement for later.
    for (TGraphDisplayMode mode : {gdmDatabase, gdmOnline}) {
        TfGraphForm f;
        f.SetDisplayMode(mode);
        f.show();
        EXPECT_TRUE(f.isMaximized()) << int(mode);
    }
    EXPECT_EQ(ini.ReadInteger("GraphForm", "Status"), 3);
    EXPECT_EQ(ini.ReadInteger("GraphForm", "Width"), 700);
    SetGraphPlacementStore(nullptr);
}

// A window put back where it was stays there: reopened several times it neither creeps down
// by its title bar nor to the side, and keeps its size.
TEST(GraphWindow, ReopenedWindowsStayWhereTheyWere)
{
    quortest::ScratchDir dir;
    AppRegIni ini(dir.file("settings.ini"));
    SetGraphPlacementStore(&ini);
    QRect first;
    // Round 0 sets the place and records the frame, so its own comparison holds by itself; rounds
    // 1 to 3 are the real check. The frame is compared because geometry() leaves out the title
    // bar: storing one and restoring the other would shift the window by the difference on each
    // reopening.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        TfGraphForm f;
        f.SetDisplayMode(gdmDatabase);
        if (round == 0)
            f.setGeometry(60, 80, 700, 500);
        f.show();
        QCoreApplication::processEvents();
        if (round == 0)
            first = f.frameGeometry();
        EXPECT_EQ(f.frameGeometry(), first);
        f.close();
    }
    SetGraphPlacementStore(nullptr);
}

// A history window over two analog channels and a two-state channel, shown offscreen.
struct Zoom : ::testing::Test {
    graphtest::Fixture fx;
    std::unique_ptr<TfGraphForm> f;
    // The channels must exist before BuildSeries, and the series before FillSeriesList. The last
    // RefreshChart comes after the show and the resize, so each test starts with a chart drawn at
    // its final size and with its full ranges known. Rows 0 and 1 of the series list are the
    // analog channels, row 2 the two-state one.
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i)
            fx.AddData(fx.AddChannel(dtRqAnlg, 1), 200, graphtest::BaseTime());
        fx.AddData(fx.AddChannel(dtRqBin, 0), 200, graphtest::BaseTime());
        f = std::make_unique<TfGraphForm>();
        f->SetDisplayMode(gdmDatabase);
        TQUORViewerChart::BuildSeries(*f, fx.Lists);
        f->FillSeriesList();
        f->ArrangeToolbar();
        f->resize(1000, 700);
        f->show();
        QCoreApplication::processEvents();
        f->RefreshChart();
    }
    // Gives the range the chart really shows, which has numbers even while the axis is automatic,
    // together with the automatic flag. Tests can thus tell a fixed range from an automatic one
    // that happens to have similar limits.
    TAxisRange range(int axis)
    {
        double lo, hi;
        f->Chart().EffectiveRange(axis, lo, hi);
        return {lo, hi, f->Chart().Axis(axis).Automatic};
    }
};

TEST_F(Zoom, UndoRedoAndFullUnzoom)
{
    const double t0 = graphtest::BaseTime();
    // Times are in days, so this shows 14.4 to 72 minutes after the start. ZoomUndoIndex is the
    // position of the current step in ZoomUndoList: 0 after the first zoom, 1 after the second, -1
    // when fully unzoomed.
    f->ZoomToValues(t0 + 0.01, t0 + 0.05, 25, 60, false);
    EXPECT_EQ(f->ZoomUndoIndex(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the drawing's hourglass is gone
    EXPECT_TRUE(f->Button("sbUndoZoom")->isEnabled());
    EXPECT_FALSE(range(axBottom).Automatic);
    EXPECT_DOUBLE_EQ(range(axLeft).Min, 25);
    EXPECT_FALSE(f->BottomScrollBar->isHidden());
    f->ZoomToValues(t0 + 0.02, t0 + 0.03, 30, 40, false);
    EXPECT_EQ(f->ZoomUndoIndex(), 1);
    // Undo moves the index and applies the step found there; it does not remove the step it
    // leaves. That is why redo becomes available and why the list still holds 2 steps further
    // down.
    f->sbUndoZoomClick();
    EXPECT_EQ(f->ZoomUndoIndex(), 0);
    EXPECT_DOUBLE_EQ(range(axBottom).Min, t0 + 0.01);
    EXPECT_TRUE(f->Button("sbRedoZoom")->isEnabled());
    f->sbUndoZoomClick();  // at the first step: full unzoom
    EXPECT_EQ(f->ZoomUndoIndex(), -1);
    EXPECT_TRUE(range(axBottom).Automatic);
    EXPECT_TRUE(f->Button("sbRedoZoom")->isEnabled());
    EXPECT_FALSE(f->Button("sbUndoZoom")->isEnabled());
    EXPECT_TRUE(f->BottomScrollBar->isHidden());
    // Redo from -1 goes to step 0 and not to the latest one, so a full unzoom by undo is walked
    // back one step at a time.
    f->sbRedoZoomClick();
    EXPECT_EQ(f->ZoomUndoIndex(), 0);
    EXPECT_DOUBLE_EQ(range(axBottom).Min, t0 + 0.01);
    EXPECT_EQ(f->ZoomUndoList.Count(), 2);
    f->sbUnZoomClick();  // unzoom keeps the steps
    EXPECT_EQ(f->ZoomUndoList.Count(), 2);
    EXPECT_EQ(f->ZoomUndoIndex(), -1);
}

TEST_F(Zoom, LimitsAndTimeOnlyZoom)
{
    const double t0 = graphtest::BaseTime();
    // The time span is 0.9 seconds, while 25 to 60 on the value axis is a range accepted
    // elsewhere. One axis below its limit refuses the whole zoom: neither axis changes and no step
    // is recorded.
    f->ZoomToValues(t0 + 0.01, t0 + 0.01 + 0.9 / 86400, 25, 60, false);
    EXPECT_EQ(f->ZoomUndoIndex(), -1);
    EXPECT_EQ(f->StatusText(2), "Zoom-In limit achieved");
    EXPECT_TRUE(range(axBottom).Automatic);
    EXPECT_TRUE(range(axLeft).Automatic);

    const TAxisRange left = range(axLeft);
    // With the last argument true the value limits 30 and 31 are ignored and the left axis stays
    // automatic. The zoom still counts as a step that can be undone.
    f->ZoomToValues(t0 + 0.01, t0 + 0.02, 30, 31, true);
    EXPECT_EQ(f->ZoomUndoIndex(), 0);
    EXPECT_TRUE(range(axLeft).Automatic);
    EXPECT_DOUBLE_EQ(range(axLeft).Min, left.Min);
    EXPECT_FALSE(range(axBottom).Automatic);
}

// A freezer channel (every value below 0): zooming its value axis stops at the same limit
// as any other axis instead of going on until the scroll bars break.
TEST(ZoomNegative, AllNegativeValueAxisHasAZoomInLimit)
{
    graphtest::Fixture fx;
    TFlatData &fd = fx.AddData(fx.AddChannel(dtRqAnlg, 1), 200, graphtest::BaseTime());
    // The values are shifted before BuildSeries, so the series and their axis are made from
    // negative data from the start.
    for (TFlatItem &it : fd.Items)
        it.As<TFlatItemAnlg>()->Value -= 50;  // -30 .. -20.5
    TfGraphForm f;
    f.SetDisplayMode(gdmDatabase);
    TQUORViewerChart::BuildSeries(f, fx.Lists);
    f.ArrangeToolbar();
    f.resize(1000, 700);
    f.show();
    f.RefreshChart();
    const double t0 = graphtest::BaseTime();
    // The time span of 0.04 days is acceptable, so the refusal can come only from the value span
    // of 0.00008. A limit computed from the signed values would be negative here, and no span
    // would ever fall below it.
    f.ZoomToValues(t0 + 0.01, t0 + 0.05, -25.00008, -25, false);
    EXPECT_EQ(f.ZoomUndoIndex(), -1);
    EXPECT_EQ(f.StatusText(2), "Zoom-In limit achieved");
    EXPECT_TRUE(f.Chart().Axis(axLeft).Automatic);
    // A span of 2 around the same values passes, so the limit does not block ordinary zooms on
    // negative data. Index 0 also shows that the refused attempt left no step.
    f.ZoomToValues(t0 + 0.01, t0 + 0.05, -26, -24, false);
    EXPECT_EQ(f.ZoomUndoIndex(), 0);
}

TEST_F(Zoom, DragInZoomModeAndRightClickUndo)
{
    f->SetToolMode(false, 1);
    EXPECT_TRUE(f->Button("sbZoom")->isChecked());
    EXPECT_FALSE(f->Button("sbSelection")->isChecked());
    EXPECT_EQ(f->StatusText(2), "Drag mouse to right-bottom to zoom. To left-top to unzoom.");
    // The mouse events are sent to the chart's child widget, not to the chart. The assertion stops
    // the test before a missing child is used, and PlotRect's coordinates are taken as positions
    // in that child.
    QWidget *plot = f->chMainChart->findChild<QWidget *>();
    ASSERT_NE(plot, nullptr);
    const QRect r = f->chMainChart->PlotRect();
    // From a to b is 250 pixels right and 130 down, which is the zooming direction; the same two
    // points in reverse order give the unzooming one.
    const QPoint a = r.topLeft() + QPoint(50, 20), b = r.topLeft() + QPoint(300, 150);
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(plot, b);
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, b);
    EXPECT_EQ(f->ZoomUndoIndex(), 0);
    EXPECT_FALSE(range(axLeft).Automatic);
    QTest::mouseClick(plot, Qt::RightButton, Qt::NoModifier, a);
    EXPECT_EQ(f->ZoomUndoIndex(), -1);
    // Dragging towards the top left unzooms.
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, b);
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, b);
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, a);
    EXPECT_EQ(f->ZoomUndoIndex(), -1);
    EXPECT_TRUE(range(axBottom).Automatic);
    // The middle button borrows the hand tool and gives the zoom tool back.
    QTest::mousePress(plot, Qt::MiddleButton, Qt::NoModifier, a);
    EXPECT_TRUE(f->Button("SbHand")->isChecked());
    QTest::mouseRelease(plot, Qt::MiddleButton, Qt::NoModifier, a);
    EXPECT_TRUE(f->Button("sbZoom")->isChecked());
}

TEST_F(Zoom, WheelZoomsAroundTheCentreOnlyInZoomModeAndIsNotRecorded)
{
    const TAxisRange before = range(axBottom);
    // 120 is one notch of a usual wheel. Outside the zoom mode it must leave the axis automatic.
    f->WheelStep(120);
    EXPECT_TRUE(range(axBottom).Automatic);  // selection mode: nothing
    f->SetToolMode(false, 1);
    f->WheelStep(120);
    const TAxisRange in = range(axBottom);
    EXPECT_NEAR(in.Max - in.Min, (before.Max - before.Min) / 1.1, 1e-9);
    EXPECT_NEAR((in.Max + in.Min) / 2, (before.Max + before.Min) / 2, 1e-9);
    // A step in divides the span by 1.1 and a step out divides it by 0.92, so the two do not
    // cancel: together they leave 1 / (1.1 * 0.92), about 98.8 % of the first span. Each step is
    // therefore compared with the range just before it.
    f->WheelStep(-120);
    const TAxisRange out = range(axBottom);
    EXPECT_NEAR(out.Max - out.Min, (in.Max - in.Min) / 0.92, 1e-9);
    EXPECT_EQ(f->ZoomUndoList.Count(), 0);
    // Zooming out far stops at the limit captured at the first draw.
    for (int i = 0; i < 40; ++i)
        f->WheelStep(-120);
    EXPECT_EQ(f->StatusText(0), "Zoom-Out limit achieved");
}

TEST_F(Zoom, ScrollBarFollowsAndMovesTheTimeAxis)
{
    const TAxisRange full = range(axBottom);
    const double span = (full.Max - full.Min) / 10;
    // Shows the second tenth of the time axis and leaves the value axis alone, so there is room to
    // scroll on both sides.
    f->ZoomToValues(full.Min + span, full.Min + 2 * span, 25, 60, true);
    TChartScrollBarC *bar = f->BottomScrollBar;
    ASSERT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->State().Page, 10);
    const int before = bar->value();
    bar->setValue(bar->maximum());
    const TAxisRange moved = range(axBottom);
    EXPECT_NE(bar->value(), before);
    // The bar has whole-number positions, so the right end may miss the end of the data by up to 2
    // % of the shown span. The span itself must not change while scrolling, hence the much tighter
    // tolerance below.
    EXPECT_NEAR(moved.Max, full.Max, span * 0.02);
    EXPECT_NEAR(moved.Max - moved.Min, span, 1e-9);
}

// The slider of a bar in its own pixels, as the style lays it out.
QRect sliderRect(QScrollBar *bar)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
}

// Sends one left-button event directly to the widget. held is the button state after the event:
// LeftButton for a press and a move, NoButton for a release. A scroll bar ignores moves without a
// held button, so a drag needs it stated.
void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons held)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST_F(Zoom, WheelStepMovesTheScrollBarsPageAndPosition)
{
    const TAxisRange full = range(axBottom);
    const double F = full.Max - full.Min;
    // A third of the time axis from 35 %: page 4 of 14, at 5 (the bar's maximum leaves out the page).
    f->ZoomToValues(full.Min + 0.35 * F, full.Min + 0.65 * F, 25, 60, true);
    TChartScrollBarC *bar = f->BottomScrollBar;
    EXPECT_EQ(bar->pageStep(), 4);
    EXPECT_EQ(bar->maximum(), 14 - 4);
    EXPECT_EQ(bar->value(), 5);
    // One step in keeps the centre and shows 1/1.1 of it: 3.67 spans, page 5 of 19, from 36.4 %.
    f->SetToolMode(false, 1);
    f->WheelStep(120);
    EXPECT_EQ(bar->pageStep(), 5);
    EXPECT_EQ(bar->maximum(), 19 - 5);
    EXPECT_EQ(bar->value(), 7);
    // Moving the bar now keeps the wheel's span.
    bar->setValue(0);
    EXPECT_NEAR(range(axBottom).Max - range(axBottom).Min, 0.3 * F / 1.1, 1e-9);
}

TEST_F(Zoom, ScrollBarsTakeTheMouseAfterAZoom)
{
    const TAxisRange full = range(axBottom);
    const double span = (full.Max - full.Min) / 10;
    f->ZoomToValues(full.Min + span, full.Min + 2 * span, 25, 60, true);
    TChartScrollBarC *bar = f->BottomScrollBar;
    ASSERT_FALSE(bar->isHidden());
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_TRUE(f->LeftScrollBar->isEnabled());

    // A click on the track right of the slider moves the time axis on.
    const int atStart = bar->value();
    const QRect s0 = sliderRect(bar);
    // The point is 20 pixels beyond the slider's right edge and halfway up the bar, so it meets
    // the track and not the slider.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(s0.right() + 20, bar->height() / 2));
    EXPECT_GT(bar->value(), atStart);
    const TAxisRange clicked = range(axBottom);
    EXPECT_GT(clicked.Min, full.Min + span);
    EXPECT_NEAR(clicked.Max - clicked.Min, span, 1e-9);

    // Dragging the slider to the left moves it back.
    const QRect s1 = sliderRect(bar);
    const int atClick = bar->value();
    sendMouse(bar, QEvent::MouseButtonPress, s1.center(), Qt::LeftButton);
    sendMouse(bar, QEvent::MouseMove, s1.center() - QPoint(s1.width(), 0), Qt::LeftButton);
    sendMouse(bar, QEvent::MouseButtonRelease, s1.center() - QPoint(s1.width(), 0), Qt::NoButton);
    EXPECT_LT(bar->value(), atClick);
    const TAxisRange dragged = range(axBottom);
    EXPECT_LT(dragged.Min, clicked.Min);
    EXPECT_NEAR(dragged.Max - dragged.Min, span, 1e-9);
}

TEST(OnlineWindow, TimeScrollBarStaysOffAfterAZoom)
{
    graphtest::Fixture fx;
    fx.AddData(fx.AddChannel(dtRqAnlg, 1, true), 30, graphtest::BaseTime());
    TfGraphForm f;
    TQuorOnlineGraph g;
    // A fixed clock, 30 minutes after the base time, replaces the real one, so the shown hour does
    // not depend on when the test runs. It is set before Prepare, which sets up the display of
    // 3600 seconds.
    g.NowUTC = [] { return graphtest::BaseTime() + 30.0 / 1440; };
    g.Prepare(f, fx.Lists, 3600, 0);
    f.resize(1000, 700);
    f.show();
    f.RefreshChart();
    double lo, hi;
    f.Chart().EffectiveRange(axBottom, lo, hi);
    // The zoom and the wheel step are two different ways to change the range. After both, the
    // value axis has its scroll bar while the time bar must be neither shown nor enabled.
    f.ZoomToValues(lo + (hi - lo) * 0.2, lo + (hi - lo) * 0.6, 22, 30, false);
    ASSERT_EQ(f.ZoomUndoIndex(), 0);
    f.SetToolMode(false, 1);
    f.WheelStep(120);
    EXPECT_TRUE(f.BottomScrollBar->isHidden());
    EXPECT_FALSE(f.BottomScrollBar->isEnabled());
    EXPECT_FALSE(f.LeftScrollBar->isHidden());
    EXPECT_TRUE(f.LeftScrollBar->isEnabled());
}

TEST_F(Zoom, SeriesListTicksShowAndHideSeries)
{
    ASSERT_EQ(f->bChartListBox->count(), 3);  // alarm series are not listed
    // Each channel has three series, so list row r stands for series 3 * r: row 1 controls series
    // 3.
    f->bChartListBox->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(f->Chart().Series(3).Look.Active);  // the second channel after the first's alarms
    f->Button("SbSeriesMode")->click();
    int visible = 0;
    for (int i = 0; i < f->Chart().SeriesCount(); ++i)
        visible += f->Chart().Series(i).Look.Active;
    EXPECT_EQ(visible, 1);
    // Leaving the single mode restores the visibility from before it. The series unticked by hand
    // stays hidden, so the mode does not simply switch everything on.
    f->Button("SbSeriesMode")->click();
    EXPECT_TRUE(f->Chart().Series(0).Look.Active);
    EXPECT_FALSE(f->Chart().Series(3).Look.Active);
}

TEST_F(Zoom, SingleModeListKeepsOneSeriesTickedAndHidesAlarmLines)
{
    QListWidget *list = f->bChartListBox;
    // An alarm line is switched on first because it has a series of its own, which could stay on
    // the chart after its channel was hidden by the single mode.
    f->SeriesModel().SetSeriesVisibility(3);  // alarm 1 lines on
    ASSERT_TRUE(f->Chart().Series(4).Look.Active);
    f->Button("SbSeriesMode")->click();
    EXPECT_FALSE(f->Chart().Series(3).Look.Active);
    EXPECT_FALSE(f->Chart().Series(4).Look.Active);  // the hidden channel's alarm line
    // Reads the ticks from the list on each call, so every check sees what the user would see,
    // apart from the state of the chart's series.
    auto ticked = [&] {
        QList<int> rows;
        for (int r = 0; r < list->count(); ++r)
            if (list->item(r)->checkState() == Qt::Checked)
                rows << r;
        return rows;
    };
    EXPECT_EQ(ticked(), QList<int>{0});
    // Ticking a row in single mode moves the tick there: row 0 loses its own, and its channel and
    // alarm line go, while the new channel comes with its alarm line.
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(ticked(), QList<int>{1});
    EXPECT_FALSE(f->Chart().Series(0).Look.Active);
    EXPECT_FALSE(f->Chart().Series(1).Look.Active);
    EXPECT_TRUE(f->Chart().Series(3).Look.Active);
    EXPECT_TRUE(f->Chart().Series(4).Look.Active);
    list->item(1)->setCheckState(Qt::Unchecked);  // the one shown series stays
    EXPECT_EQ(ticked(), QList<int>{1});
    EXPECT_TRUE(f->Chart().Series(3).Look.Active);
    // The ticks of all three rows come back although only row 1 was shown at the end, and so does
    // the first channel's alarm line. The single mode must therefore not overwrite the visibility
    // it returns to.
    f->Button("SbSeriesMode")->click();
    EXPECT_EQ(ticked(), (QList<int>{0, 1, 2}));
    EXPECT_TRUE(f->Chart().Series(1).Look.Active);
}

TEST_F(Zoom, EscapeClosesTheWindowThroughItsClosingSteps)
{
    // The key is sent once to the chart and once to the window, as either may receive it. The
    // first pass closes the window, so each pass shows it again and hides the closing panel;
    // otherwise the second would pass on the panel left from the first.
    for (QWidget *target : {static_cast<QWidget *>(f->chMainChart), static_cast<QWidget *>(f.get())}) {
        f->show();
        f->ShowClosingPanel(false);
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible()) << target->objectName().toStdString();
        EXPECT_FALSE(f->PnlCloseInfo->isHidden());
    }
}

// A restored window keeps its tool mode and its "Modified" mark: only the first showing
// resets them.
TEST_F(Zoom, RestoringAMinimisedWindowKeepsToolModeAndModified)
{
    f->SetToolMode(false, 1);
    f->MarkModified(true);
    // Minimising and restoring can bring show and hide events from the window system. They must
    // not be taken for a new showing, which would select the selection tool and clear the mark.
    f->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    f->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->Button("sbZoom")->isChecked());
    EXPECT_FALSE(f->Button("sbSelection")->isChecked());
    EXPECT_EQ(f->StatusText(3), "Modified");
    EXPECT_TRUE(f->Modified);
    // Shown anew after a hide, the window starts over.
    f->hide();
    f->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->Button("sbSelection")->isChecked());
    EXPECT_EQ(f->StatusText(3), "");
}

// Counts how many of the given series are active. Callers compare with the length of the list for
// all shown and with 0 for none, so a partly shown group fails both.
int activeCount(TfGraphForm &f, const std::vector<int> &series)
{
    int n = 0;
    for (int s : series)
        n += f.Chart().Series(s).Look.Active;
    return n;
}

// Series 0 and 3 are the analog channels, 6 the two-state one; each is followed by its
// alarm 1 and alarm 2 series.
TEST_F(Zoom, AlarmLinesShownAndHiddenByTheButtonsAboveTheList)
{
    // Channel c has its alarm 1 series at 3 * c + 1 and its alarm 2 series at 3 * c + 2.
    const std::vector<int> alarm1{1, 4, 7}, alarm2{2, 5, 8};
    ASSERT_EQ(f->Chart().SeriesCount(), 9);
    ASSERT_EQ(activeCount(*f, alarm1) + activeCount(*f, alarm2), 0);
    for (const char *name : {"SbSerPropOptSerVisOn", "SbSerPropOptSerVisOff", "SbSerPropOptSerY2Off",
                             "SbSerPropOptAlarm1On", "SbSerPropOptAlarm1Off", "SbSerPropOptAlarm2On",
                             "SbSerPropOptAlarm2Off"}) {
        QToolButton *b = f->SeriesListButton(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_TRUE(b->isVisible()) << name;
        EXPECT_FALSE(b->toolTip().isEmpty()) << name;
    }
    EXPECT_EQ(f->SeriesListButton("SbSerPropOptAlarm1On")->toolTip(), "Display all alarm 1 series");

    QTest::mouseClick(f->SeriesListButton("SbSerPropOptAlarm1On"), Qt::LeftButton);
    EXPECT_EQ(activeCount(*f, alarm1), 3);
    EXPECT_EQ(activeCount(*f, alarm2), 0);
    QTest::mouseClick(f->SeriesListButton("SbSerPropOptAlarm2On"), Qt::LeftButton);
    EXPECT_EQ(activeCount(*f, alarm2), 3);

    // "Hide all series" keeps the first channel; the others' alarm lines go with them and
    // come back with them.
    QTest::mouseClick(f->SeriesListButton("SbSerPropOptSerVisOff"), Qt::LeftButton);
    EXPECT_EQ(activeCount(*f, {0, 1, 2}), 3);
    EXPECT_EQ(activeCount(*f, {3, 4, 5, 6, 7, 8}), 0);
    EXPECT_EQ(f->bChartListBox->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(f->bChartListBox->item(1)->checkState(), Qt::Unchecked);
    // Only the channels are switched on here, yet all nine series return. Hiding a channel
    // suppresses its alarm lines without forgetting that they were wanted.
    QTest::mouseClick(f->SeriesListButton("SbSerPropOptSerVisOn"), Qt::LeftButton);
    EXPECT_EQ(activeCount(*f, {0, 1, 2, 3, 4, 5, 6, 7, 8}), 9);
    EXPECT_EQ(f->bChartListBox->item(2)->checkState(), Qt::Checked);

    QTest::mouseClick(f->SeriesListButton("SbSerPropOptAlarm1Off"), Qt::LeftButton);
    EXPECT_EQ(activeCount(*f, alarm1), 0);
    // The model's own flag is checked besides the chart, since it decides whether the line would
    // return with its channel.
    EXPECT_FALSE(f->SeriesModel().Info(1).AlarmVisible);
    QTest::mouseClick(f->SeriesListButton("SbSerPropOptAlarm2Off"), Qt::LeftButton);
    EXPECT_EQ(activeCount(*f, alarm2), 0);

    // The series is put on the right axis directly, to give the button something to move back to
    // the left one.
    f->Chart().Series(3).Look.VertAxis = axRight;
    QTest::mouseClick(f->SeriesListButton("SbSerPropOptSerY2Off"), Qt::LeftButton);
    EXPECT_EQ(f->Chart().Series(3).Look.VertAxis, axLeft);

    // Single mode shows one series: "all series" is not offered there.
    f->Button("SbSeriesMode")->click();
    EXPECT_FALSE(f->SeriesListButton("SbSerPropOptSerVisOn")->isEnabled());
    f->Button("SbSeriesMode")->click();
    EXPECT_TRUE(f->SeriesListButton("SbSerPropOptSerVisOn")->isEnabled());
}

// Opens the series list's popup with a right click and clicks one of its items.
void pickFromSeriesListMenu(TfGraphForm &f, const QString &text)
{
    QWidget *vp = f.bChartListBox->viewport();
    const QPoint at(20, 10);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
    // The event goes to the viewport, the widget of a scrolling list that receives the mouse.
    QCoreApplication::sendEvent(vp, &e);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.PmSeriesList->isVisible(); }, 2000));
    QAction *hit = nullptr;
    for (QAction *a : f.PmSeriesList->actions())
        if (a->text() == text)
            hit = a;
    ASSERT_NE(hit, nullptr) << text.toStdString();
    QTest::mouseClick(f.PmSeriesList, Qt::LeftButton, Qt::NoModifier, f.PmSeriesList->actionGeometry(hit).center());
    // Waiting for the popup to close keeps calls apart: if it were still open, the next call's
    // wait for it to appear would succeed at once on the old popup.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.PmSeriesList->isVisible(); }, 2000));
}

TEST_F(Zoom, SeriesListPopupRunsTheVisibilityOperations)
{
    QStringList items;
    for (QAction *a : f->PmSeriesList->actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_EQ(items, (QStringList{"Select all", "Select none", "Select all alarm 1", "Select none alarm 1",
                                  "Select all alarm 2", "Select none alarm 2", "Select none bin"}));
    // The picks build on each other, so their order matters. After both alarm picks all nine
    // series are on; "none bin" leaves 0 to 5, "none alarm 1" leaves 0, 2, 3 and 5, and "none"
    // keeps the first channel with its alarm 2 line, 0 and 2. "Select all" then gives six, since
    // alarm 1 is still off.
    pickFromSeriesListMenu(*f, "Select all alarm 1");
    EXPECT_EQ(activeCount(*f, {1, 4, 7}), 3);
    pickFromSeriesListMenu(*f, "Select all alarm 2");
    EXPECT_EQ(activeCount(*f, {2, 5, 8}), 3);
    pickFromSeriesListMenu(*f, "Select none bin");  // the two-state channel with its alarm lines
    EXPECT_EQ(activeCount(*f, {6, 7, 8}), 0);
    EXPECT_EQ(f->bChartListBox->item(2)->checkState(), Qt::Unchecked);
    pickFromSeriesListMenu(*f, "Select none alarm 1");
    EXPECT_EQ(activeCount(*f, {1, 4}), 0);
    pickFromSeriesListMenu(*f, "Select none");
    EXPECT_EQ(activeCount(*f, {0, 2}), 2);
    EXPECT_EQ(activeCount(*f, {3, 5}), 0);
    pickFromSeriesListMenu(*f, "Select all");
    EXPECT_EQ(activeCount(*f, {0, 2, 3, 5, 6, 8}), 6);
    pickFromSeriesListMenu(*f, "Select none alarm 2");
    EXPECT_EQ(activeCount(*f, {2, 5, 8}), 0);
}

// The live graph: its time axis belongs to the display, and its status keeps the floating
// display text whatever the mouse does.
TEST(OnlineWindow, MiddleButtonPansNothingAndTheDisplayTextStays)
{
    graphtest::Fixture fx;
    fx.AddData(fx.AddChannel(dtRqAnlg, 1, true), 30, graphtest::BaseTime());
    TfGraphForm f;
    TQuorOnlineGraph g;
    g.NowUTC = [] { return graphtest::BaseTime() + 30.0 / 1440; };
    g.Prepare(f, fx.Lists, 3600, 0);
    f.resize(1000, 700);
    f.show();
    QCoreApplication::processEvents();
    f.RefreshChart();
    // The text is kept for comparison after each action. Its 01h 00m is the 3600 seconds given to
    // Prepare.
    const QString floating = f.StatusText(2);
    ASSERT_EQ(floating, "<01h 00m>   Floating display");
    double lo0, hi0, vlo0, vhi0;
    f.Chart().EffectiveRange(axBottom, lo0, hi0);
    f.Chart().EffectiveRange(axLeft, vlo0, vhi0);

    QWidget *plot = f.chMainChart->findChild<QWidget *>();
    ASSERT_NE(plot, nullptr);
    // The drag goes both sideways and down, so a pan on either axis would show. The time and the
    // value range must both come out unchanged.
    const QPoint a = f.chMainChart->PlotRect().center(), b = a + QPoint(-200, 80);
    QTest::mousePress(plot, Qt::MiddleButton, Qt::NoModifier, a);
    EXPECT_EQ(f.StatusText(2), floating);
    QTest::mouseMove(plot, b);
    QTest::mouseRelease(plot, Qt::MiddleButton, Qt::NoModifier, b);
    double lo, hi, vlo, vhi;
    f.Chart().EffectiveRange(axBottom, lo, hi);
    f.Chart().EffectiveRange(axLeft, vlo, vhi);
    EXPECT_DOUBLE_EQ(lo, lo0);
    EXPECT_DOUBLE_EQ(hi, hi0);
    EXPECT_DOUBLE_EQ(vlo, vlo0);
    EXPECT_DOUBLE_EQ(vhi, vhi0);
    EXPECT_FALSE(f.Button("SbHand")->isChecked());
    EXPECT_EQ(f.StatusText(2), floating);

    // A zoom step through a range change ends with the display text, not an empty panel.
    f.ZoomToValues(lo + (hi - lo) * 0.2, lo + (hi - lo) * 0.6, 22, 30, false);
    EXPECT_EQ(f.StatusText(2), floating);
    f.sbUnZoomClick();
    f.SetToolMode(false, 0);
    EXPECT_EQ(f.StatusText(2), floating);
}

// The history graph with its alarm lines switched on by the buttons, kept for people to look at.
TEST(HistoryWindow, PictureWithAlarmLinesFromTheButtons)
{
    graphtest::Fixture fx;
    for (int c = 0; c < 2; ++c) {
        TFlatData &fd = fx.AddData(fx.AddChannel(dtRqAnlg, 1), 240, graphtest::BaseTime());
        // The curves are 20 and 28 with a swing of 4, the second shifted by one radian. Alarm 1
        // comes in blocks of 30 items by integer division: 30-59, 120-149 and 210-239 for the
        // first channel, 60-89 and 150-179 for the second. Alarm 2 marks the crests, above 23 and
        // 31.
        for (int i = 0; i < fd.Items.Count(); ++i) {
            auto *w = fd.Items[i].As<TFlatItemAnlg>();
            w->Value = 20 + 8 * c + 4 * std::sin(i / 20.0 + c);
            auto *al = fd.Items[i].As<TFlatItemWith2Alarms>();
            al->Alarm1 = (i / 30) % 3 == 1 + c;
            al->Alarm2 = w->Value > 23 + 8 * c;
        }
    }
    fx.AddData(fx.AddChannel(dtRqBin, 0), 240, graphtest::BaseTime());
    TfGraphForm f;
    f.SetDisplayMode(gdmDatabase);
    TQUORViewerChart::BuildSeries(f, fx.Lists);
    f.FillSeriesList();
    f.ArrangeToolbar();
    f.resize(1200, 760);
    f.show();
    QCoreApplication::processEvents();
    QTest::mouseClick(f.SeriesListButton("SbSerPropOptAlarm1On"), Qt::LeftButton);
    QTest::mouseClick(f.SeriesListButton("SbSerPropOptAlarm2On"), Qt::LeftButton);
    // Series 1 is the first channel's alarm 1 and series 5 the second channel's alarm 2, one
    // sample for each button. Without them the picture would lack the lines it is made to show.
    ASSERT_TRUE(f.Chart().Series(1).Look.Active);
    ASSERT_TRUE(f.Chart().Series(5).Look.Active);
    f.RefreshChart();
    QCoreApplication::processEvents();
    const QString dir = QStringLiteral(QUOR_BINARY_DIR "/artifacts/");
    QDir().mkpath(dir);
    // Only the writing of the file is checked, not its pixels. The directory is created first
    // because save() does not make it, and the format follows from the file's suffix.
    EXPECT_TRUE(f.grab().save(dir + "history_graph_alarm_lines.png"));
}

} // namespace
