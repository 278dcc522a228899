// Element selection in the graph window offscreen: what a click at real positions selects,
// the popup menus per part and display mode, the inspector rows built from them, the part
// combo, double-click shortcuts, "Apply to all", the axis range and the hover read-out; and
// the refusal of series titles that would break the stored chart look.
#include "graph/chart/ChartElementHit.h"
#include "graph/chart/ChartScrollBarC.h"
#include "graph/chart/ChartSelectionMark.h"
#include "graph/chart/ChartView.h"
#include "graph/store/SeriesTitleRule.h"
#include "graph/window/ChartElementMenus.h"
#include "graph/window/ChartInspector.h"
#include "graph/window/ChartLookDialogs.h"
#include "graph/window/uQuorOnLineGraph.h"
#include "graph/window/uQuorViewerChart.h"
#include "platform/ResourceStrings.h"
#include "platform/TDateTime.h"

#include "GraphFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>
#include <qcustomplot.h>

namespace {

// Counts the dialogs opened and answers them without blocking.
struct DialogSpy {
    // The gradient and shadow hooks have no counter here, so a test cannot tell from the spy
    // whether they were called.
    int colors = 0, pens = 0, fonts = 0, inputs = 0, refusals = 0, ranges = 0;
    // PickColor answers with this colour. A test that expects a change must start from a different
    // colour, because an equal one is answered as a cancelled dialog.
    TColor nextColor = RGBToColor(10, 20, 30);
    QString nextText;
    // Fills the range page of the element editor and presses OK; none: the editor is closed.
    std::function<void(QDialog *)> onRange;
    // The hooks are static members of TChartLookDialogs, so this replaces them for the whole
    // process, not for one window. The lambdas keep the address of this object: it must stay in
    // place while they are installed, and the destructor has to put the defaults back.
    DialogSpy()
    {
        TChartLookDialogs::PickColor = [this](QWidget *, TColor &c) {
            ++colors;
            // The call is counted before this test, so picking a colour that is already set raises
            // colors by one and still reports that nothing changed.
            if (c == nextColor)
                return false;
            c = nextColor;
            return true;
        };
        TChartLookDialogs::EditPen = [this](QWidget *, ChartPen &p) {
            ++pens;
            // The answer is fixed whatever pen comes in: visible, three wide, colour untouched.
            // Tests of pen items check for that width of 3.
            p.Visible = true;
            p.Width = 3;
            return true;
        };
        TChartLookDialogs::EditFont = [this](QWidget *, ChartFont &f) {
            ++fonts;
            f.Size = 14;
            return true;
        };
        // Both hooks answer as if the user had cancelled, so a handler that calls them gets no new
        // gradient or shadow.
        TChartLookDialogs::EditGradient = [](QWidget *, ChartGradient &) { return false; };
        TChartLookDialogs::EditShadow = [](QWidget *, ChartShadow &) { return false; };
        TChartLookDialogs::InputText = [this](QWidget *, const QString &, const QString &, QString &t) {
            ++inputs;
            t = nextText;
            return true;
        };
        TChartLookDialogs::Refuse = [this](QWidget *, const QString &, const QString &) { ++refusals; };
    }
    // Answers the element editor if the next action opens one (counted in ranges); call
    // Settle() after the action so that an action that opens none leaves nothing pending.
    void ArmEditor()
    {
        // A modal editor blocks the caller in its own event loop, so the answer must be queued
        // before the action starts. The zero timer then fires inside that loop, when the editor is
        // already the active modal widget.
        QTimer::singleShot(0, [this] {
            auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // Without an editor the timer fires in some later event loop, normally the one in
            // Settle(), and leaves the count of ranges as it was.
            if (!dlg)
                return;
            ++ranges;
            if (onRange)
                onRange(dlg);
            // After a press of OK in onRange the dialog is no longer the active modal widget and
            // this is skipped. In the other cases the editor is still open and must be rejected,
            // or its event loop would not return and the test would hang.
            if (QApplication::activeModalWidget() == dlg)
                dlg->reject();
        });
    }
    // Runs a timer still pending from ArmEditor() now, so that it cannot answer a dialog opened by
    // a later step.
    static void Settle() { QCoreApplication::processEvents(); }
    ~DialogSpy()
    {
        // The hooks still point into this object; left installed, they would use a dead spy in the
        // next test that opens a dialog.
        TChartLookDialogs::Reset();
    }
};

// Collects captions depth first, a submenu's own caption before those of its items. Visibility is
// not looked at, so a hidden action is listed too and only separators are left out.
QStringList itemTexts(const QMenu &m)
{
    QStringList out;
    for (QAction *a : m.actions()) {
        if (!a->isSeparator())
            out << a->text();
        if (a->menu())
            out += itemTexts(*a->menu());
    }
    return out;
}

// Column 0 of the inspector holds the captions and column 1 the editing widgets. A row without an
// item in column 0 would be dereferenced as null here.
QStringList rowCaptions(const QTableWidget &t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.item(r, 0)->text();
    return out;
}

// Members are destroyed in reverse order: online first, then the form, then the data it was built
// from, and the spy last, so the dialog hooks stay valid for as long as the window exists. A test
// calls openHistory() or openOnline() first, since form is null until then.
struct MenuWindow : ::testing::Test {
    DialogSpy spy;
    graphtest::Fixture fx;
    std::unique_ptr<TfGraphForm> form;
    TQuorOnlineGraph online;

    void openHistory(int analog = 2, int binary = 1)
    {
        // The data has to be in the lists before BuildSeries reads them, and the series must exist
        // before FillSeriesList can make rows of them.
        graphtest::FillTwoDays(fx, analog, binary);
        form = std::make_unique<TfGraphForm>(nullptr);
        form->SetDisplayMode(gdmDatabase);
        TQUORViewerChart::BuildSeries(*form, fx.Lists);
        form->SeriesModel().SetSeriesClipping(-1);
        form->Chart().Axis(axBottom).LabelsFormat = QStringLiteral("hh:mm:ss dd.MM.yyyy");
        form->Chart().Axis(axBottom).LabelsMultiLine = true;
        // The title needs text to be found by a click: the tests look for it by hit-testing the
        // text above the plot.
        form->Chart().Title.Text = QStringList{rs(rsid::GrDatabaseView)};
        form->chMainChartUndoZoom();
        form->ArrangeToolbar();
        form->FillSeriesList();
        show();
    }
    void openOnline(int timeShift = 0)
    {
        // A fixed time serves both as the end of the data and as the clock of the online graph, so
        // the window shown does not depend on when the test runs.
        const TDateTime now = dt::encodeDateTime(2026, 3, 14, 12, 0, 0);
        for (int c = 0; c < 3; ++c) {
            TQuorChannelInfo &ch = fx.AddChannel(dtRqAnlg, 1, true);
            TFlatData &fd = fx.AddData(ch, 50, now - 50 * dt::OneMinute);
            // The sine swings by at most 1 around 10 + c, so the first channel lies between 9 and
            // 11 and the third between 11 and 13. The three curves are offset from one another,
            // and all of them fit a value axis of 5 to 15.
            for (int i = 0; i < 50; ++i)
                fd.Items[i].As<TFlatItemAnlg>()->Value = 10 + c + std::sin(i / 5.0);
        }
        form = std::make_unique<TfGraphForm>(nullptr);
        // The clock is replaced before Prepare so that the graph is set up with the fixed time.
        // The lambda copies now, because the local variable is gone when the graph asks again
        // later.
        online.NowUTC = [now] { return now; };
        online.Prepare(*form, fx.Lists, 3600, timeShift);
        show();
    }
    void show()
    {
        // The window gets a fixed size, and pending layout and paint events are run before a test
        // measures anything. The screen points below come from the drawn chart and would be wrong
        // if the layout changed after they were taken.
        form->resize(1200, 760);
        form->show();
        form->RefreshChart();
        QCoreApplication::processEvents();
    }
    // Runs before the members are destroyed and cuts the link from the online graph to its chart,
    // so nothing is reached through it while the window is taken apart.
    void TearDown() override { online.Chart = nullptr; }

    TChartView &view() { return *form->chMainChart; }
    // Mouse events go to the plot widget inside the view, not to the view itself. The points are
    // computed in view coordinates and passed on unchanged, which relies on the plot starting at
    // the view's top left corner.
    QWidget *plotWidget() { return view().findChild<QCustomPlot *>(); }
    // Selects without the mouse: it writes the selection and then calls OnSelected(), which brings
    // the popup menu, the part combo and the inspector into line with it. The last field, the
    // annotation, is -1 for none.
    void select(TChartPart part, int axis = -1, int series = -1)
    {
        form->Selection = TChartSelection{part, axis, series, -1};
        form->OnSelected();
    }
    // Looks only in the menu of the current selection, so the matching part must be selected
    // first. When an action changes the selection, a later call searches another menu.
    QAction *item(const char *name) { return TChartElementMenus::Item(form->ChartPopupMenu, QString::fromLatin1(name)); }
    // Screen points of the elements, from what the chart drew.
    QPoint leftAxisPoint()
    {
        // Twelve pixels outside the plot edge, at half its height, is where the axis labels are
        // drawn; bottomAxisPoint() does the same below the plot.
        const QRect p = view().PlotRect();
        return {p.left() - 12, p.center().y()};
    }
    QPoint bottomAxisPoint()
    {
        const QRect p = view().PlotRect();
        return {p.center().x(), p.bottom() + 12};
    }
    QPoint seriesPoint(int s, int i)
    {
        // Each coordinate is converted with the axis the series itself is attached to, since a
        // series need not use the left axis. Index i must lie within the data, and the point must
        // be inside the displayed range to be clickable.
        const TChartSeries &cs = form->Chart().Series(s);
        return QPoint(int(std::lround(view().ValueToPixel(cs.Look.HorizAxis, cs.Data[i].X))),
                      int(std::lround(view().ValueToPixel(cs.Look.VertAxis, cs.Data[i].Y))));
    }
    QPoint emptyPlotPoint()
    {
        const QRect p = view().PlotRect();
        // Tries a coarse grid, 7 pixels down and 37 across, starting 4 pixels inside the plot, and
        // takes the first point that hits neither a series nor the legend. The result depends on
        // what is drawn, so it is taken again after a change.
        for (int y = p.top() + 4; y < p.bottom(); y += 7)
            for (int x = p.left() + 4; x < p.right(); x += 37) {
                const QPoint q(x, y);
                if (view().SeriesAt(q) < 0 && !view().LegendRect().contains(q))
                    return q;
            }
        // Reached when no grid point is free; the caller then gets the plot corner, which has not
        // been checked for emptiness.
        return p.topLeft();
    }
    void click(const QPoint &at, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseClick(plotWidget(), b, {}, at); }
    // A double click as the system delivers it: press, release, then the double click.
    void dblClick(const QPoint &at)
    {
        // The single click selects the element first. The double-click action is chosen from the
        // selection, so it needs the right part to be selected by then.
        QTest::mouseClick(plotWidget(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(plotWidget(), Qt::LeftButton, {}, at);
    }
    // Index of the k-th series of a channel (alarm lines left out).
    int channelSeries(int k)
    {
        // The order of the conditions matters: k is lowered only for series that are not alarm
        // lines. With channel, alarm, channel and k = 1, index 0 lowers k to 0, index 1 is passed
        // over without touching k, and index 2 is returned. Too few channels give -1.
        for (int i = 0; i < form->SeriesModel().Count(); ++i)
            if (!form->SeriesModel().Info(i).IsAlarm && k-- == 0)
                return i;
        return -1;
    }
    // Translates a series index into a list row by asking the list, so a test need not assume that
    // both run in the same order. The result is -1 when the series has no row.
    int listRowOf(int series)
    {
        for (int r = 0; r < form->bChartListBox->count(); ++r)
            if (form->bChartListBox->SeriesAt(r) == series)
                return r;
        return -1;
    }
};

// ---- what a click selects --------------------------------------------------------------

TEST_F(MenuWindow, ClicksAtRealPositionsSelectTheElementAndItsMenu)
{
    openHistory();
    // The legend must be shown and drawn before LegendRect() gives a place to click.
    form->Chart().Legend.Visible = true;
    form->RefreshChart();
    const QRect title = [&] {
        // The title sits above the plot, centred.
        const QRect p = view().PlotRect();
        return QRect(p.center().x() - 20, 0, 40, p.top());
    }();
    struct Case {
        const char *what;
        QPoint at;
        TChartPart part;
        int axis;
        QMenu *menu;
        int combo;
    };
    TChartElementMenus &m = *form->ElementMenus;
    QPoint titlePoint;
    // Walks down the middle of the strip one pixel at a time and stops at the first row that hits
    // the title text, so the test does not depend on the font height.
    for (int y = title.top(); y < title.bottom(); ++y)
        if (TChartElementHit::TitleAt(view(), QPoint(title.center().x(), y)) == TChartPart::Title) {
            titlePoint = QPoint(title.center().x(), y);
            break;
        }
    // A null point means (0, 0). A point that was found has the plot's centre as x, which is not
    // 0, so a null point can only mean that the search failed.
    ASSERT_FALSE(titlePoint.isNull()) << "no title text above the plot";
    // The combo positions used in these tests are 0 background, 1 legend, 2 titles and feet, 3
    // series, 4 left axis, 5 right axis and 6 bottom axis. An axis of -1 in the table means that
    // the selected axis is not compared.
    const Case cases[] = {
        {"left axis", leftAxisPoint(), TChartPart::Axis, axLeft, m.PopupMenuAxis, 4},
        {"bottom axis", bottomAxisPoint(), TChartPart::Axis, axBottom, m.PopupMenuAxis, 6},
        {"legend", view().LegendRect().center(), TChartPart::Legend, -1, m.PopupLegend, 1},
        {"series", seriesPoint(0, 700), TChartPart::Series, -1, m.PopupMenuSeries, 3},
        {"background", emptyPlotPoint(), TChartPart::Background, -1, m.PopupMenuPanel, 0},
        {"title", titlePoint, TChartPart::Title, -1, m.PopupMenuTitle, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        click(c.at);
        EXPECT_EQ(form->Selection.Part, c.part);
        if (c.axis >= 0) {
            EXPECT_EQ(form->Selection.Axis, c.axis);
        }
        EXPECT_EQ(form->ChartPopupMenu, c.menu);
        EXPECT_EQ(form->ComboBoxParts->currentIndex(), c.combo);
        EXPECT_GT(form->Inspector->rowCount(), 0);
        EXPECT_FALSE(form->Inspector->isHidden());
    }
    // The selected element carries handles at its corners.
    click(view().LegendRect().center());
    // For the legend the marked rectangle is exactly the drawn one; for an axis the test asks only
    // that the mark encloses the point clicked.
    EXPECT_EQ(form->SelectionMark->Marked(), view().LegendRect());
    click(leftAxisPoint());
    EXPECT_TRUE(form->SelectionMark->Marked().contains(leftAxisPoint()));
    // A series clicked on the chart is the one selected in the list.
    const int second = channelSeries(1);
    click(seriesPoint(second, 300));
    EXPECT_EQ(form->Selection.Series, second);
    EXPECT_EQ(form->bChartListBox->SelectedSeries(), second);
    // A right click selects too, and opens the element's menu.
    click(leftAxisPoint(), Qt::RightButton);
    ASSERT_EQ(form->ChartPopupMenu, m.PopupMenuAxis);
    EXPECT_TRUE(m.PopupMenuAxis->isVisible());
    // The menu has to be closed here, or the check below that zoom mode opens no menu would find
    // this one still visible.
    m.PopupMenuAxis->hide();
    // In zoom mode a click selects nothing and no menu opens.
    form->SetToolMode(false, 1);
    click(view().LegendRect().center(), Qt::RightButton);
    // The selection is still the axis from the right click before, although the click in zoom mode
    // hit the legend.
    EXPECT_EQ(form->Selection.Part, TChartPart::Axis);
    EXPECT_FALSE(m.PopupMenuAxis->isVisible());
    EXPECT_FALSE(m.PopupLegend->isVisible());
}

// Title and subtitle share the line above the plot, subfoot and foot the one below it: each
// text line selects its own title, and the combo names a title or a foot.
TEST_F(MenuWindow, TitlesAboveAndBelowThePlotAreTold)
{
    openHistory();
    TChartModel &c = form->Chart();
    c.SubTitle.Text = QStringList{"Hall 2"};
    c.SubFoot.Text = QStringList{"Night shift"};
    c.Foot.Text = QStringList{"Measured by logger 7"};
    form->RefreshChart();
    const QRect plot = view().PlotRect();
    // Reads the column through the plot's centre from top to bottom and notes a part when it
    // differs from the last one noted. Rows without text are ignored, so Title, None, Title counts
    // once, while text lines in the wrong order would show up as a different list.
    const auto partsIn = [&](int from, int to) {
        std::vector<TChartPart> seen;
        for (int y = from; y < to; ++y) {
            const TChartPart p = TChartElementHit::TitleAt(view(), QPoint(plot.center().x(), y));
            if (p != TChartPart::None && (seen.empty() || seen.back() != p))
                seen.push_back(p);
        }
        return seen;
    };
    EXPECT_EQ(partsIn(0, plot.top()), (std::vector<TChartPart>{TChartPart::Title, TChartPart::SubTitle}));
    EXPECT_EQ(partsIn(plot.bottom(), view().height()), (std::vector<TChartPart>{TChartPart::SubFoot, TChartPart::Foot}));
    // Nothing beside the text.
    EXPECT_EQ(TChartElementHit::TitleAt(view(), QPoint(plot.left() + 2, 3)), TChartPart::None);
    select(TChartPart::Foot);
    // Titles and feet share position 2 of the combo. Its text is rewritten with the selection,
    // which is why the same entry reads differently after the subtitle is selected.
    EXPECT_EQ(form->ComboBoxParts->currentIndex(), 2);
    EXPECT_EQ(form->ComboBoxParts->itemText(2), QStringLiteral("Foot"));
    select(TChartPart::SubTitle);
    EXPECT_EQ(form->ComboBoxParts->itemText(2), rs(rsid::GrPartTitle));
    item("TitleAlignLeft")->trigger();
    // Alignment 0 is left, and the title menu handlers use 1 for right. The value 2 checked below
    // is what the main title had before.
    EXPECT_EQ(c.SubTitle.Alignment, 0);
    EXPECT_EQ(c.Title.Alignment, 2);  // only the selected title
}

// ---- menus per part and mode -----------------------------------------------------------

TEST_F(MenuWindow, AxisMenuPerAxisAndDisplayMode)
{
    openHistory();
    struct Case {
        int axis;
        bool visibleItem;
        bool range;
    };
    // In the history graph the three axes all offer a range. The right axis alone loses its
    // Visible item, and with it the inspector row.
    for (const Case &c : {Case{axLeft, true, true}, Case{axRight, false, true}, Case{axBottom, true, true}}) {
        SCOPED_TRACE(c.axis);
        select(TChartPart::Axis, c.axis);
        EXPECT_EQ(item("AxisVisible")->isVisible(), c.visibleItem);
        // Visibility and enabled state are checked separately, because a hidden action could
        // otherwise still be triggered from code.
        EXPECT_EQ(item("AxisVisible")->isEnabled(), c.visibleItem);
        EXPECT_EQ(item("AxisRange")->isEnabled(), c.range);
        EXPECT_EQ(rowCaptions(*form->Inspector).contains("Visible"), c.visibleItem);
        EXPECT_EQ(rowCaptions(*form->Inspector).contains("Range"), c.range);
    }
    // The combo names the axis chosen.
    EXPECT_EQ(form->ComboBoxParts->itemText(6), rs(rsid::GrPartBottomAxis));
}

TEST_F(MenuWindow, OnlineGraphTimeAxisHasNoRange)
{
    // Same axis and same menu as in the history test: the display mode alone makes the difference
    // for the bottom axis, and the left axis keeps its range.
    openOnline();
    select(TChartPart::Axis, axBottom);
    EXPECT_FALSE(item("AxisRange")->isEnabled());
    EXPECT_FALSE(rowCaptions(*form->Inspector).contains("Range"));
    select(TChartPart::Axis, axLeft);
    EXPECT_TRUE(item("AxisRange")->isEnabled());
    // The menu's popup event sets it again at each opening.
    select(TChartPart::Axis, axBottom);
    // Sends the signal that Qt emits before a menu opens, without opening it. The handler works
    // out the item state anew and must not switch the range back on.
    Q_EMIT form->ChartPopupMenu->aboutToShow();
    EXPECT_FALSE(item("AxisRange")->isEnabled());
}

TEST_F(MenuWindow, HiddenItemsAreNeverBuilt)
{
    openHistory();
    TChartElementMenus &m = *form->ElementMenus;
    QStringList all;
    // The five menus are shared by the parts and exist as soon as the window does, so they can be
    // read without selecting anything.
    for (QMenu *menu : {m.PopupLegend, m.PopupMenuAxis, m.PopupMenuSeries, m.PopupMenuTitle, m.PopupMenuPanel})
        all += itemTexts(*menu);
    // Since itemTexts() also lists hidden actions, a caption missing here means that no such
    // action exists, not merely that it is invisible. The ampersands are part of the caption and
    // must match.
    for (const char *hidden : {"Chec&k-boxes", "&Style", "&Edit...", "&Templates", "View &3D",
                               "&Auto Size", "F&ormat...", "&Grid...", "&Inverted...", "&Labels",
                               "&Minor Grid...", "&Datasource..."})
        EXPECT_FALSE(all.contains(QString::fromLatin1(hidden))) << hidden;
    // The items the menus offer, with the system's own captions.
    for (const char *shown : {"&Visible", "&Dividing lines", "S&eries Color", "Sy&mbols", "&Continous", "&Transparent",
                              "&Text...", "&Custom Position", "&Shadow visible", "T&ransparent", "Margin&s...",
                              "Back &Image...", "Be&vel", "&Axis line...", "Range", "Titl&e...", "&Minor ticks...",
                              "L&ine", "Show at &Legend", "&Title...", "Show &Marks", "M&ark", "Apply to all",
                              // Drawn now, so offered: symbol side, plot frame, marks gradient
                              // and shadow.
                              "&Left", "&Right", "&Frame...", "&Gradient...", "&Shadow..."})
        EXPECT_TRUE(all.contains(QString::fromLatin1(shown))) << shown;
}

// The chart always draws in colour, a series in one colour and the axes where the window puts
// them: colour mode, point-by-point colour and axis position are kept in the menus hidden and
// disabled, stay so whenever a menu opens, and make no inspector row.
TEST_F(MenuWindow, ColourModePointColoursAndAxisPositionAreNotOffered)
{
    openHistory(2, 1);
    struct Case {
        TChartPart part;
        int axis, series;
        const char *name, *caption;
    };
    const Case cases[] = {
        {TChartPart::Background, -1, -1, "PanelColorMode", "Color mode"},
        {TChartPart::Series, -1, channelSeries(0), "SeriesColorEachPoint", "Color each point"},
        {TChartPart::Axis, axLeft, -1, "AxisPosition", "Position"},
        {TChartPart::Axis, axBottom, -1, "AxisPosition", "Position"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(c.part, c.axis, c.series);
        // The state is checked after the popup signal, because that is the moment when the menu
        // updates its items and could bring one of these back.
        Q_EMIT form->ChartPopupMenu->aboutToShow();
        QAction *a = item(c.name);
        // The action must still be found by name; only then do the two checks after it say
        // something about its state.
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->isVisible());
        EXPECT_FALSE(a->isEnabled());
        EXPECT_FALSE(rowCaptions(*form->Inspector).contains(QString::fromLatin1(c.caption)));
    }
    // -1 is the colour setting; the test below uses 0 for grey-scale drawing.
    EXPECT_EQ(form->Chart().GrayMode, -1);
}

TEST_F(MenuWindow, TheLookItemsChangeWhatIsDrawn)
{
    openHistory(2, 1);
    form->Chart().Legend.Visible = true;
    // Colour mode of a stored look: grey-scale drawing on screen and in pictures, and back to
    // colour.
    select(TChartPart::Background);
    // The value is written straight into the model because the menu offers no way to set it, while
    // a stored look can still carry it.
    form->Chart().GrayMode = 0;
    form->RefreshChart();
    // Samples every second pixel in both directions, about a quarter of the picture, and returns
    // the share whose red, green and blue are equal. Black and white count as grey too.
    const auto greyShare = [&] {
        const QImage img = view().ToImage().convertToFormat(QImage::Format_RGB32);
        int grey = 0, all = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2, ++all) {
                const QRgb c = img.pixel(x, y);
                grey += qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
            }
        return double(grey) / all;
    };
    // An exact comparison is right here: when every sampled pixel is grey, the quotient of two
    // equal whole numbers is exactly 1. In colour, a single coloured sample is enough to fall
    // below it.
    EXPECT_EQ(greyShare(), 1.0);
    EXPECT_TRUE(view().SavePng(graphtest::Artifact("graph_history_grey_scale.png")));
    form->Chart().GrayMode = -1;
    form->RefreshChart();
    EXPECT_LT(greyShare(), 1.0);
    // The plot frame.
    item("PanelFrame")->trigger();
    EXPECT_TRUE(form->Chart().Panel.Frame.Visible);
    // Series: marks shown and drawn; coloured point by point until a colour of its own is
    // picked.
    const int s = channelSeries(0);
    select(TChartPart::Series, -1, s);
    item("SeriesShowMarks")->trigger();
    form->RefreshChart();
    // The picture itself is not used. Drawing it gives the chart the chance to lay out the marks
    // before their rectangles are asked for.
    view().ToImage();
    EXPECT_FALSE(view().MarkRects(s).empty());
    // Set in the model because the menu does not offer it. Picking a colour must end it, or the
    // colour picked would not be the one drawn.
    form->Chart().Series(s).Look.ColorEachPoint = true;
    item("SeriesColor")->trigger();
    EXPECT_FALSE(form->Chart().Series(s).Look.ColorEachPoint);
    // Legend: symbols on the right; the top offset follows the side chosen.
    select(TChartPart::Legend);
    item("LegendSymbolsRight")->trigger();
    EXPECT_EQ(form->Chart().Legend.SymbolsPosition, 1);
    item("LegendLeft")->trigger();
    // The left side brings a top offset of 10 and the top side sets it back to 0, so an offset
    // from one side does not remain after moving to the other.
    EXPECT_EQ(form->Chart().Legend.TopOffset, 10);
    item("LegendTop")->trigger();
    EXPECT_EQ(form->Chart().Legend.TopOffset, 0);
    EXPECT_TRUE(form->Modified);
}

TEST_F(MenuWindow, PartComboSelectsTheParts)
{
    openHistory(2, 1);
    // Calls the combo's handler directly with the position a user would choose; 5 is the right
    // axis.
    form->ComboBoxPartsChange(5);
    EXPECT_EQ(form->Selection.Part, TChartPart::Axis);
    EXPECT_EQ(form->Selection.Axis, axRight);
    EXPECT_FALSE(item("AxisVisible")->isVisible());
    form->ComboBoxPartsChange(1);
    EXPECT_EQ(form->ChartPopupMenu, form->ElementMenus->PopupLegend);
    // "Series": the first visible series that is no alarm line when the list's is hidden.
    form->bChartListBox->SelectSeries(0);
    // Series 0 stays selected in the list but is hidden in the chart, so the handler has to pass
    // over it and look for another. That is why the index expected below is greater than 0.
    form->Chart().Series(0).Look.Active = false;
    form->ComboBoxPartsChange(3);
    EXPECT_EQ(form->Selection.Part, TChartPart::Series);
    EXPECT_GT(form->Selection.Series, 0);
    EXPECT_TRUE(form->Chart().Series(form->Selection.Series).Look.Active);
    EXPECT_FALSE(form->SeriesModel().Info(form->Selection.Series).IsAlarm);
    // With every series hidden nothing is selected.
    for (int i = 0; i < form->Chart().SeriesCount(); ++i)
        form->Chart().Series(i).Look.Active = false;
    form->ComboBoxPartsChange(3);
    EXPECT_EQ(form->Selection.Part, TChartPart::None);
    EXPECT_EQ(form->Selection.Series, -1);
    // The combo does not stay on position 3, where the user put it, but returns to the entry used
    // when no part is selected.
    EXPECT_EQ(form->ComboBoxParts->currentIndex(), 0);
}

// ---- an annotation selected: the annotations' own menu and editor ---------------------

TEST_F(MenuWindow, AnnotationSelectionUsesTheAnnotationsHooks)
{
    openHistory();
    // A local menu stands for the annotations' own. The hook refers to it, so it must be taken out
    // of the form before this function ends, because the form lives on until the fixture is
    // destroyed.
    QMenu annotationMenu;
    annotationMenu.addAction(QStringLiteral("&Font..."));
    int edited = -1;
    form->AnnotationMenu = [&](int) { return &annotationMenu; };
    form->AnnotationTextEditor = [&](int a) { edited = a; };
    const QPoint at = emptyPlotPoint();
    // Replaces the hit test with one annotation, number 0, around the chosen point. The distance
    // is the sum of both offsets: 2 + 1 pixels is a hit, 2 + 2 is not.
    form->AnnotationAt = [at](const QPoint &p) { return (p - at).manhattanLength() < 4 ? 0 : -1; };
    // Clears the flag after the window has been set up, so that finding it set below is due to the
    // double click.
    form->MarkModified(false);
    dblClick(at);
    // An annotation is not a chart part: the part stays None and the annotation index alone says
    // what is selected.
    EXPECT_EQ(form->Selection.Part, TChartPart::None);
    EXPECT_EQ(form->Selection.Annotation, 0);
    EXPECT_EQ(form->ChartPopupMenu, &annotationMenu);
    // The seven fixed entries take positions 0 to 6, and the annotation entry is appended as
    // position 7.
    EXPECT_EQ(form->ComboBoxParts->count(), 8);
    EXPECT_EQ(form->ComboBoxParts->currentIndex(), 7);
    EXPECT_EQ(form->ComboBoxParts->itemText(7), rs(rsid::GrPartAnnotation));
    EXPECT_EQ(rowCaptions(*form->Inspector), QStringList{"Font"});
    EXPECT_EQ(edited, 0);
    EXPECT_TRUE(form->Modified);
    // Appended once only.
    form->OnSelected();
    EXPECT_EQ(form->ComboBoxParts->count(), 8);
    form->AnnotationMenu = nullptr;
}

// ---- inspector rows ---------------------------------------------------------------------

TEST(InspectorRows, RowsFollowTheMenuItems)
{
    QMenu menu;
    // Tags each action with the kind of inspector row it should become; InspectorRows() reads that
    // tag from the menu.
    auto add = [&](const QString &text, int kind) {
        QAction *a = menu.addAction(text);
        SetRowKind(a, kind);
        return a;
    };
    add("&Visible", irTick)->setCheckable(true);
    menu.addSeparator();
    add("&Dividing lines", irPen);
    add("&Color...", irColor);
    // Three reasons for having no row follow: an action marked as skipped, a disabled one and an
    // invisible one.
    add("Apply to all", irSkipped);
    add("&Edit...", irButton)->setEnabled(false);
    add("&Datasource...", irButton)->setVisible(false);
    // In Qt menu text a double ampersand stands for a real one, so it must survive as a single one
    // while single markers are dropped. The ending here is the one-character ellipsis, which is
    // cut off just like three dots.
    add("Drag && drop…", irButton);
    // The submenu gets no kind of its own and still becomes a choice row. Its visible items become
    // the choices, without the separator and the hidden entry.
    QMenu *sub = menu.addMenu("&Position");
    sub->addAction("&Right");
    sub->addSeparator();
    sub->addAction("Left");
    sub->addAction("&Hidden")->setVisible(false);
    add("&Font...", irFont);

    const std::vector<TInspectorRow> rows = InspectorRows(menu);
    QStringList captions;
    std::vector<int> kinds;
    for (const TInspectorRow &r : rows) {
        captions << r.Caption;
        kinds.push_back(r.Kind);
    }
    EXPECT_EQ(captions, (QStringList{"Visible", "Dividing lines", "Color", "Drag & drop", "Position", "Font"}));
    EXPECT_EQ(kinds, (std::vector<int>{irTick, irPen, irColor, irButton, irChoice, irFont}));
    EXPECT_EQ(rows[4].ChoiceCaptions, (QStringList{"Right", "Left"}));
}

TEST_F(MenuWindow, InspectorRowsActThroughTheMenu)
{
    openHistory();
    select(TChartPart::Legend);
    const QStringList captions = rowCaptions(*form->Inspector);
    EXPECT_EQ(captions.mid(0, 4), (QStringList{"Visible", "Dividing lines", "Inverted", "Series Color"}));
    EXPECT_TRUE(captions.contains("Position"));
    EXPECT_TRUE(captions.contains("Color"));
    EXPECT_EQ(form->Inspector->currentRow(), 0);
    // The tick row shows the legend's state and changes it.
    const int visibleRow = int(captions.indexOf("Visible"));
    // The editing widget depends on the row kind: a check box for a tick, a combo box for a choice
    // and a tool button for a colour. The cast gives null when the row has another kind.
    auto *tick = qobject_cast<QCheckBox *>(form->Inspector->cellWidget(visibleRow, 1));
    ASSERT_NE(tick, nullptr);
    // The state is remembered and the test expects its opposite, so it holds whether the legend
    // starts shown or hidden.
    const bool was = form->Chart().Legend.Visible;
    EXPECT_EQ(tick->isChecked(), was);
    form->MarkModified(false);
    tick->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Chart().Legend.Visible, !was);
    EXPECT_TRUE(form->Modified);
    // The choice row picks the legend's place.
    const int posRow = int(rowCaptions(*form->Inspector).indexOf("Position"));
    auto *choice = qobject_cast<QComboBox *>(form->Inspector->cellWidget(posRow, 1));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->count(), 4);
    choice->setCurrentIndex(3);
    // Setting the index from code does not emit activated() in Qt, which is reserved for a choice
    // by the user, so the signal is sent by hand.
    Q_EMIT choice->activated(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Chart().Legend.Alignment, 3);  // bottom
    // The colour row carries the swatch of the legend colour and opens the colour dialog.
    const int colorRow = int(rowCaptions(*form->Inspector).indexOf("Color"));
    auto *swatch = qobject_cast<QToolButton *>(form->Inspector->cellWidget(colorRow, 1));
    ASSERT_NE(swatch, nullptr);
    EXPECT_FALSE(swatch->icon().isNull());
    // Made transparent beforehand to show that picking a colour also makes the legend opaque;
    // otherwise the new colour could not be seen.
    form->Chart().Legend.Transparent = true;
    swatch->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.colors, 1);
    EXPECT_EQ(form->Chart().Legend.Color, spy.nextColor);
    EXPECT_FALSE(form->Chart().Legend.Transparent);
    // The menu action carries the current colour in its Tag property, and that must follow the
    // pick as well as the model does.
    EXPECT_EQ(item("LegendColor")->property("Tag").toInt(), spy.nextColor);
}

// ---- menu handlers ----------------------------------------------------------------------

TEST_F(MenuWindow, TitleMenuHandlers)
{
    openHistory();
    select(TChartPart::Title);
    item("TitleAlignRight")->trigger();
    EXPECT_EQ(form->Chart().Title.Alignment, 1);
    // A shadow of size 0 both ways counts as switched off. The refresh after this brings the
    // item's tick into line with the model, so the first trigger switches the shadow on with size
    // 3 and the second takes it back to 0.
    form->Chart().Title.Shadow.HorizSize = form->Chart().Title.Shadow.VertSize = 0;
    form->RefreshInspector();
    item("TitleShadowVisible")->trigger();
    EXPECT_EQ(form->Chart().Title.Shadow.HorizSize, 3);
    EXPECT_EQ(form->Chart().Title.Shadow.VertSize, 3);
    item("TitleShadowVisible")->trigger();
    EXPECT_EQ(form->Chart().Title.Shadow.VertSize, 0);
    form->Chart().Title.Transparent = true;
    item("TitleColor")->trigger();
    EXPECT_EQ(form->Chart().Title.Color, spy.nextColor);
    EXPECT_FALSE(form->Chart().Title.Transparent);
    EXPECT_FALSE(item("TitleTransparent")->isChecked());
    item("TitleAutosize")->trigger();  // off: the frame no longer fits the text
    EXPECT_FALSE(form->Chart().Title.AdjustFrame);
    // Hiding the title through its menu leaves nothing selected.
    ASSERT_TRUE(item("TitleVisible")->isChecked());
    item("TitleVisible")->trigger();
    EXPECT_FALSE(form->Chart().Title.Visible);
    EXPECT_EQ(form->Selection.Part, TChartPart::None);
    // With nothing selected the window falls back to the background's menu, so a right click still
    // has a menu to show.
    EXPECT_EQ(form->ChartPopupMenu, form->ElementMenus->PopupMenuPanel);
}

TEST_F(MenuWindow, LegendAxisPanelAndSeriesHandlers)
{
    // Two-state channels are needed here: they bring the state band axes that the font check below
    // looks for.
    openHistory(2, 2);
    select(TChartPart::Legend);
    form->Chart().Legend.Transparent = true;
    item("LegendBorder")->trigger();
    EXPECT_EQ(form->Chart().Legend.Frame.Width, 3);
    EXPECT_FALSE(form->Chart().Legend.Transparent);  // a visible frame needs a filled legend
    item("LegendTop")->trigger();
    EXPECT_EQ(form->Chart().Legend.Alignment, 2);
    // Choosing a side gives up a freely placed legend, which would otherwise override the side.
    EXPECT_FALSE(form->Chart().Legend.CustomPosition);

    select(TChartPart::Axis, axLeft);
    item("AxisFont")->trigger();
    EXPECT_EQ(form->Chart().Axis(axLeft).LabelsFont.Size, 14);
    // Guards against an empty loop: without a state band axis the font checks inside would not run
    // and the test would pass without proving anything.
    bool bands = false;
    // The label font of the left axis also applies to the labels of the state bands, which are
    // custom axes with a font per item, so that both kinds of label look alike.
    for (int i = axFirstCustom; i < int(form->Chart().Axes.size()); ++i) {
        if (!form->Chart().Axis(i).IsStateBand)
            continue;
        bands = true;
        for (const AxisItemLook &it : form->Chart().Axis(i).Items)
            EXPECT_EQ(it.Font.Size, 14);
    }
    EXPECT_TRUE(bands);
    item("AxisVisible")->trigger();
    EXPECT_FALSE(form->Chart().Axis(axLeft).Visible);

    select(TChartPart::Background);
    // A visible gradient would cover the plain panel colour, so picking a colour has to switch it
    // off.
    form->Chart().Panel.Gradient.Visible = true;
    item("PanelColor")->trigger();
    EXPECT_EQ(form->Chart().Panel.Color, spy.nextColor);
    EXPECT_FALSE(form->Chart().Panel.Gradient.Visible);

    const int s = channelSeries(1);
    select(TChartPart::Series, -1, s);
    item("SeriesColor")->trigger();
    EXPECT_EQ(form->Chart().Series(s).Look.Color, spy.nextColor);
    // The series colour and the colour of its line are stored separately and must be changed
    // together.
    EXPECT_EQ(form->Chart().Series(s).Look.LinePen.Color, spy.nextColor);
    const bool inLegend = form->Chart().Series(s).Look.ShowInLegend;
    item("SeriesShowAtLegend")->trigger();
    EXPECT_EQ(form->Chart().Series(s).Look.ShowInLegend, !inLegend);
    item("SeriesShowMarks")->trigger();
    EXPECT_TRUE(form->Chart().Series(s).Look.Marks.Visible);
}

TEST(ApplyToAll, CopiesThePenAndTheMarksOnly)
{
    TChartModel chart;
    for (int i = 0; i < 3; ++i) {
        SeriesLook &l = chart.AddSeries().Look;
        l.Title = QStringLiteral("S%1").arg(i);
        // The colours differ by series, (0,0,0), (10,0,0) and (20,0,0), so a colour copied by
        // mistake would show in the checks below.
        l.Color = l.LinePen.Color = RGBToColor(10 * i, 0, 0);
    }
    // This reference stays usable because no series is added after it; adding one could move the
    // stored series.
    SeriesLook &src = chart.Series(1).Look;
    src.LinePen.Width = 4;
    src.LinePen.Style = 9;
    src.LinePen.EndStyle = 2;
    // Line visibility here and the legend flag further down are set against the other series on
    // purpose: both must stay behind when the look is copied.
    src.LinePen.Visible = false;
    src.Marks.Visible = true;
    src.Marks.Style = 3;
    src.Marks.DrawEvery = 5;
    src.Marks.Font.Size = 13;
    src.Marks.Arrow.Width = 2;
    src.Marks.ArrowLength = 15;
    src.Marks.Transparent = true;
    src.ShowInLegend = false;
    ApplySeriesLookToAll(chart, 1);
    for (int i : {0, 2}) {
        const SeriesLook &l = chart.Series(i).Look;
        EXPECT_EQ(l.LinePen.Width, 4);
        EXPECT_EQ(l.LinePen.Style, 9);
        EXPECT_EQ(l.LinePen.EndStyle, 2);
        // Compares the whole marks structure at once, so fields not set above are covered as well.
        EXPECT_EQ(l.Marks, src.Marks);
        // What belongs to each series stays its own.
        EXPECT_TRUE(l.LinePen.Visible);
        EXPECT_EQ(l.LinePen.Color, RGBToColor(10 * i, 0, 0));
        EXPECT_EQ(l.Color, RGBToColor(10 * i, 0, 0));
        EXPECT_EQ(l.Title, QStringLiteral("S%1").arg(i));
        EXPECT_TRUE(l.ShowInLegend);
    }
    ApplySeriesLookToAll(chart, 7);  // no such series: nothing happens
    EXPECT_EQ(chart.Series(0).Look.LinePen.Width, 4);
}

// ---- double click -----------------------------------------------------------------------

TEST(DoubleClick, ActionPerPartAndMode)
{
    struct Case {
        TChartSelection sel;
        TGraphDisplayMode mode;
        TDblClickAction want;
    };
    // The first two rows share the part None: annotation 2 opens the text editor, while -1 falls
    // through to the chart colour. For the bottom axis the display mode decides, so a range is
    // offered in the history graph and nothing in the online graph.
    const Case cases[] = {
        {{TChartPart::None, -1, -1, 2}, gdmDatabase, TDblClickAction::AnnotationText},
        {{TChartPart::None, -1, -1, -1}, gdmDatabase, TDblClickAction::ChartColor},
        {{TChartPart::Background, -1, -1, -1}, gdmOnline, TDblClickAction::ChartColor},
        {{TChartPart::Axis, axLeft, -1, -1}, gdmOnline, TDblClickAction::AxisRange},
        {{TChartPart::Axis, axRight, -1, -1}, gdmOnline, TDblClickAction::AxisRange},
        {{TChartPart::Axis, axBottom, -1, -1}, gdmDatabase, TDblClickAction::AxisRange},
        {{TChartPart::Axis, axBottom, -1, -1}, gdmOnline, TDblClickAction::None},
        {{TChartPart::Series, -1, 0, -1}, gdmDatabase, TDblClickAction::SeriesColor},
        {{TChartPart::Title, -1, -1, -1}, gdmDatabase, TDblClickAction::TitleEditor},
        {{TChartPart::Legend, -1, -1, -1}, gdmDatabase, TDblClickAction::None},
        {{TChartPart::Foot, -1, -1, -1}, gdmDatabase, TDblClickAction::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DblClickActionFor(c.sel, c.mode), c.want) << int(c.sel.Part) << " " << c.sel.Axis << " " << int(c.mode);
}

TEST_F(MenuWindow, DoubleClickOnTheOnlineTimeAxisDoesNothing)
{
    openOnline();
    // Armed even though no editor is expected: if one did open, it would be closed and counted
    // instead of blocking the test.
    spy.ArmEditor();
    dblClick(bottomAxisPoint());
    spy.Settle();
    EXPECT_EQ(form->Selection.Part, TChartPart::Axis);
    EXPECT_EQ(form->Selection.Axis, axBottom);
    EXPECT_EQ(spy.ranges, 0);
    EXPECT_EQ(spy.colors, 0);
    // On a value axis it opens the range editor.
    spy.ArmEditor();
    dblClick(leftAxisPoint());
    EXPECT_EQ(form->Selection.Axis, axLeft);
    // No answer is set in onRange, so the spy counts the editor and rejects it, and the range
    // stays as it was.
    EXPECT_EQ(spy.ranges, 1);
    // On a series its colour.
    dblClick(seriesPoint(0, 30));
    EXPECT_EQ(form->Selection.Part, TChartPart::Series);
    EXPECT_EQ(spy.colors, 1);
    EXPECT_EQ(form->Chart().Series(0).Look.Color, spy.nextColor);
}

// ---- axis range -------------------------------------------------------------------------

TEST_F(MenuWindow, OnlineValueAxisRangeKeepsTheTimeBarHidden)
{
    openOnline(90);
    // Checked before the range is changed, since the checks at the end show only that the bar has
    // not come back.
    ASSERT_TRUE(form->BottomScrollBar->isHidden());
    // The fields are found by their object names, so renaming them in the dialog would give null
    // pointers here.
    spy.onRange = [](QDialog *d) {
        d->findChild<QDoubleSpinBox *>("seAxisMin")->setValue(5);
        d->findChild<QDoubleSpinBox *>("seAxisMax")->setValue(15);
        d->findChild<QPushButton *>("btnOk")->click();
    };
    select(TChartPart::Axis, axLeft);
    const int before = form->ZoomUndoIndex();
    spy.ArmEditor();
    item("AxisRange")->trigger();
    EXPECT_EQ(spy.ranges, 1);
    const AxisLook &left = form->Chart().Axis(axLeft);
    EXPECT_FALSE(left.Automatic);
    EXPECT_DOUBLE_EQ(left.Minimum, 5);
    EXPECT_DOUBLE_EQ(left.Maximum, 15);
    // Both margins must be zero, or the drawn axis would reach beyond the limits of 5 and 15 that
    // were typed in.
    EXPECT_EQ(left.MinimumOffset, 0);
    EXPECT_EQ(left.MaximumOffset, 0);
    EXPECT_EQ(form->ZoomUndoIndex(), before + 1);  // recorded as a zoom step
    EXPECT_TRUE(form->BottomScrollBar->isHidden());
    EXPECT_FALSE(form->BottomScrollBar->isEnabled());
    // The time axis of the online graph is never edited.
    select(TChartPart::Axis, axBottom);
    spy.ArmEditor();
    // Called directly because the menu item is disabled and trigger() has no effect on a disabled
    // action. The handler has to refuse by itself, so the count stays at 1.
    form->PMAxisRangeClick();
    spy.Settle();
    EXPECT_EQ(spy.ranges, 1);
}

TEST_F(MenuWindow, HistoryTimeAxisRangeSetsTheWidth)
{
    openHistory();
    select(TChartPart::Axis, axBottom);
    double lo, hi;
    form->Chart().EffectiveRange(axBottom, lo, hi);
    // The last six hours of the data, to the second.
    const double from = hi - 0.25;
    spy.onRange = [from, hi](QDialog *d) {
        // The value page has number fields and the time page has date and time fields, so a
        // missing number field shows that the right page was opened.
        EXPECT_EQ(d->findChild<QDoubleSpinBox *>("seAxisMin"), nullptr);  // the X range page
        d->findChild<QDateEdit *>("deMinDate")->setDate(dt::toQDate(from));
        d->findChild<QTimeEdit *>("teMinTime")->setTime(dt::toQTime(from));
        d->findChild<QDateEdit *>("deMaxDate")->setDate(dt::toQDate(hi));
        d->findChild<QTimeEdit *>("teMaxTime")->setTime(dt::toQTime(hi));
        d->findChild<QPushButton *>("btnOk")->click();
    };
    spy.ArmEditor();
    item("AxisRange")->trigger();
    const AxisLook &b = form->Chart().Axis(axBottom);
    EXPECT_FALSE(b.Automatic);
    // The time fields hold whole seconds, so each end can lose a fraction of one. Widths and ends
    // are therefore compared to within a second, not exactly.
    EXPECT_NEAR(b.Maximum - b.Minimum, 0.25, dt::OneSecond);
    EXPECT_NEAR(b.Maximum, hi, dt::OneSecond);
    // Six hours out of two days leaves data outside the view, so the bar for moving through time
    // has to be there.
    EXPECT_FALSE(form->BottomScrollBar->isHidden());
    // Closed without OK: nothing changes.
    spy.onRange = nullptr;
    // b refers to the axis in the model and would follow a change, so the old minimum is copied as
    // a number before the editor opens again.
    const double min = b.Minimum;
    spy.ArmEditor();
    item("AxisRange")->trigger();
    EXPECT_DOUBLE_EQ(form->Chart().Axis(axBottom).Minimum, min);
}

// ---- hover and the colour panel ----------------------------------------------------------

TEST_F(MenuWindow, HoverTextsAndColourPanel)
{
    openHistory(1, 1);
    form->ShowHover(leftAxisPoint());
    EXPECT_EQ(form->StatusText(0), rs(rsid::GrPartLeftAxis));
    form->ShowHover(bottomAxisPoint());
    EXPECT_EQ(form->StatusText(0), rs(rsid::GrPartBottomAxis));
    // An analog series tells time and value; a two-state one nothing.
    int binary = -1;
    // The two-state channel's own line (its alarm lines are hidden and lie elsewhere).
    for (int i = 0; i < form->SeriesModel().Count(); ++i)
        if (form->SeriesModel().Info(i).IsBinary && !form->SeriesModel().Info(i).IsAlarm
            && form->Chart().Series(i).Look.Active)
            binary = i;
    ASSERT_GE(binary, 0);
    form->ShowHover(seriesPoint(binary, 500));
    EXPECT_EQ(form->StatusText(0), QString());
    // Status panel 1 shows the hovered point's colour while the series is selected.
    QLabel *panel = form->StatusPanels[1];
    // The colour panel needs both things: series 0 selected here and the pointer on one of its
    // points in the next step.
    select(TChartPart::Series, -1, 0);
    form->ShowHover(seriesPoint(0, 500));
    EXPECT_TRUE(form->StatusText(0).startsWith("[")) << form->StatusText(0).toStdString();
    EXPECT_TRUE(panel->autoFillBackground());
    EXPECT_EQ(panel->palette().color(QPalette::Window), ToQColor(form->Chart().Series(0).Look.Color));
    form->ShowHover(emptyPlotPoint());
    // The series is still selected, but the pointer has left it, so the panel goes back to its
    // normal background.
    EXPECT_FALSE(panel->autoFillBackground());
}

TEST_F(MenuWindow, ValueHintsButtonSetsSelectionMode)
{
    openHistory();
    // Starts from zoom mode, so that the switch to selection below is the work of the hints
    // button.
    form->SetToolMode(false, 1);
    form->Button("sbHints")->click();
    EXPECT_TRUE(form->Button("sbSelection")->isChecked());
    EXPECT_FALSE(form->Button("sbZoom")->isChecked());
    // The second click releases the hints button again; the first one had pressed it down.
    form->Button("sbHints")->click();
    EXPECT_FALSE(form->Button("sbHints")->isChecked());
}

// ---- series titles ------------------------------------------------------------------------

TEST(SeriesTitles, TitlesThatWouldBreakTheStoreAreRefused)
{
    TChartModel chart;
    chart.AddSeries().Look.Title = QStringLiteral("Dev1 Ch1");
    chart.AddSeries().Look.Title = QStringLiteral("Dev2 Ch2");
    struct Case {
        const char *title;
        bool allowed;
    };
    // The title is tested for series 1, so "Dev2 Ch2" is no duplicate of itself. Comparison
    // ignores case and outer blanks, which is why "  Dev1 Ch1 " clashes with series 0. A closing
    // bracket or a line break is refused anywhere in the text, while an opening bracket is
    // accepted.
    for (const Case &c : {Case{"Dev1 Ch3", true}, Case{"Dev2 Ch2", true} /* its own */, Case{"Dev1 Ch1", false},
                          Case{"dev1 CH1", false}, Case{"  Dev1 Ch1 ", false}, Case{"a]b", false},
                          Case{"line\nbreak", false}, Case{"line\rbreak", false}, Case{"[ok", true}})
        EXPECT_EQ(SeriesTitleAllowed(chart, 1, QString::fromLatin1(c.title)), c.allowed) << c.title;
}

TEST_F(MenuWindow, TitleInputBoxRefusesBadTitles)
{
    openHistory(2, 0);
    const int s = channelSeries(1);
    select(TChartPart::Series, -1, s);
    const QString other = form->Chart().Series(channelSeries(0)).Look.Title;
    const QString own = form->Chart().Series(s).Look.Title;
    // One example for each reason to refuse: a closing bracket, a line break and another series'
    // title in different case.
    for (const QString &bad : {QString("x]y"), QString("two\nlines"), other.toUpper()}) {
        spy.nextText = bad;
        item("SeriesTitle")->trigger();
        EXPECT_EQ(form->Chart().Series(s).Look.Title, own) << bad.toStdString();
    }
    // One message per refused title; the accepted one below adds none.
    EXPECT_EQ(spy.refusals, 3);
    spy.nextText = QStringLiteral("  Boiler room  ");
    form->MarkModified(false);
    item("SeriesTitle")->trigger();
    EXPECT_EQ(form->Chart().Series(s).Look.Title, QStringLiteral("Boiler room"));
    EXPECT_TRUE(form->Modified);
    // The list must show the trimmed title too, not the text as it was typed.
    EXPECT_EQ(form->bChartListBox->item(listRowOf(s))->text(), QStringLiteral("Boiler room"));
    // Three refused inputs and one accepted: the box is asked once per trigger and does not open
    // again by itself after a refusal.
    EXPECT_EQ(spy.inputs, 4);
}

TEST_F(MenuWindow, ListRenameRefusesADuplicateInAnotherCase)
{
    openHistory(2, 0);
    TVireoChartListBox &box = *form->bChartListBox;
    const int s = channelSeries(1);
    const QString other = form->Chart().Series(channelSeries(0)).Look.Title;
    const QString own = form->Chart().Series(s).Look.Title;
    // Renaming works on the series selected in the list, so the selection comes first.
    box.SelectSeries(s);
    box.StartRename();
    ASSERT_TRUE(box.Renaming());
    box.RenameEdit()->setText(other.toLower());
    // Return commits the edit through the key handling, as a user would, so the refusal is tested
    // along the same path.
    QTest::keyClick(box.RenameEdit(), Qt::Key_Return);
    EXPECT_EQ(form->Chart().Series(s).Look.Title, own);
    // After a refusal renaming can be started again; the new text is trimmed before it becomes the
    // title.
    box.StartRename();
    box.RenameEdit()->setText(QStringLiteral(" Cold store "));
    QTest::keyClick(box.RenameEdit(), Qt::Key_Return);
    EXPECT_EQ(form->Chart().Series(s).Look.Title, QStringLiteral("Cold store"));
}

// ---- picture ------------------------------------------------------------------------------

TEST_F(MenuWindow, PictureOfTheHistoryGraphWithAnElementMenu)
{
    openHistory(3, 2);
    form->Chart().Legend.Visible = true;
    form->RefreshChart();
    struct Shot {
        const char *file;
        QPoint at;
        QMenu *menu;
    };
    // The points are taken once, before the first menu opens. Opening a menu selects an element
    // but must not move the plot, or the second point would miss the axis.
    const Shot shots[] = {
        {"history_graph_element_menu.png", seriesPoint(0, 900), form->ElementMenus->PopupMenuSeries},
        {"history_graph_axis_menu.png", leftAxisPoint(), form->ElementMenus->PopupMenuAxis},
    };
    for (const Shot &s : shots) {
        click(s.at, Qt::RightButton);
        ASSERT_EQ(form->ChartPopupMenu, s.menu);
        ASSERT_TRUE(s.menu->isVisible());
        QCoreApplication::processEvents();
        // The window and the open menu, composed as the screen shows them.
        QPixmap shot = form->grab();
        {
            // The inner block ends the painter before the picture is saved; a pixmap should not be
            // saved while a painter is still active on it.
            QPainter p(&shot);
            // A popup menu is a window of its own and grab() on the form leaves it out. Its
            // position is in screen coordinates and has to be mapped into the form before it is
            // painted on top.
            p.drawPixmap(form->mapFromGlobal(s.menu->pos()), s.menu->grab());
        }
        EXPECT_TRUE(shot.save(graphtest::Artifact(QString::fromLatin1(s.file))));
        // Closed before the next round, so that the next right click reaches the chart and its
        // picture shows a single menu.
        s.menu->hide();
    }
}

} // namespace
