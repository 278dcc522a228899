// The element editor as the graph window opens it: each page in its Options window, driven
// offscreen like a user would (fields typed, OK or Close clicked), and the chart it edits.
#include "graph/chart/ChartView.h"
#include "graph/editor/ChartLookDialogs.h"
#include "graph/editor/EditChartElement.h"
#include "graph/editor/TfLightGraphPropEditorSettings.h"
#include "platform/ResourceStrings.h"
#include "platform/TDateTime.h"
#include "platform/UiSeam.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

using S = TfLightGraphPropEditorSettings;

// Runs f on the modal window that the next exec() shows; whatever f leaves open is closed, so
// a failed expectation never leaves a test waiting for a user.
void onModal(std::function<void(QDialog *)> f)
{
    // The zero timer can fire only once an event loop runs, which is the one inside the dialog's
    // exec(). So onModal has to be called before EditChartElement, which blocks until the dialog
    // is closed. f is copied into the timer, but whatever f itself captured by reference must live
    // until that call returns.
    QTimer::singleShot(0, [f] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A failed ASSERT only leaves this lambda, so f is not run without a dialog and the test
        // body carries on.
        ASSERT_NE(dlg, nullptr);
        f(dlg);
        // f may already have ended the dialog through a button. The pointer is compared with the
        // active modal window before it is used, and reject() then ends exec() with a result that
        // is not Accepted.
        if (QApplication::activeModalWidget() == dlg)
            dlg->reject();
    });
}

// Looks a widget up by its Qt object name. EXPECT is used since ASSERT needs a function returning
// void; a wrong name or type is reported with the name, and null is returned.
template <class T> T *child(QWidget *w, const char *name)
{
    // findChild searches the whole tree below w, so the nesting of layouts and frames inside the
    // page does not matter.
    T *c = w->findChild<T *>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// QPushButton::click() runs directly connected slots before it returns, so a test can look at the
// dialog's state right after the call.
void click(QWidget *w, const char *name)
{
    if (auto *b = child<QPushButton>(w, name))
        b->click();
}

// A chart with one series, its view, and the seam on which tests queue file names and read back
// message boxes. The model is declared before the view that points to it, so it is destroyed after
// the view.
struct Editor : ::testing::Test {
    TChartModel model;
    TChartView view;
    ScriptedUiSeam seam;
    void SetUp() override
    {
        view.SetModel(&model);
        TChartSeries &s = model.AddSeries();
        s.Look.Color = RGBToColor(200, 0, 0);
        // Dates are counted in days with the time as the fraction. The loop adds one point a
        // minute from 08:00 to 08:59, with values that repeat from 10 to 16.
        const double t0 = dt::encodeDateTime(2026, 3, 1, 8, 0, 0);
        for (int i = 0; i < 60; ++i)
            s.Data.Add(t0 + i * dt::OneMinute, 10 + i % 7);
        // The pixel checks further down rely on this size: 20 percent of the width is 140 pixels,
        // and x = 698 lies at the right edge.
        view.resize(700, 450);
        view.show();
        view.Refresh();
    }
    // The number goes in unchecked, so a test can also select an axis that does not exist. Indexes
    // that do not apply stay at -1.
    TChartSelection axis(int a) const { return {TChartPart::Axis, a, -1, -1}; }
    // Selects series 0, the one that SetUp adds.
    TChartSelection series() const { return {TChartPart::Series, -1, 0, -1}; }
};

TEST_F(Editor, YRangeCloseLeavesTheAxisAndOkSetsIt)
{
    // A copy, not a reference: it has to keep the old values for the comparison after the dialog.
    const AxisLook before = model.Axis(axLeft);
    // Starts as true so that the false expected below proves that the call writes the flag even
    // when nothing was applied.
    bool changed = true;
    onModal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), rs(rsid::EdYAxisRange));
        child<QDoubleSpinBox>(d, "seAxisMin")->setValue(-5);
        child<QDoubleSpinBox>(d, "seAxisMax")->setValue(50);
        click(d, "btnClose");
    });
    EXPECT_FALSE(EditChartElement(S::kYRange, &view, axis(axLeft), &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(model.Axis(axLeft), before);

    onModal([](QDialog *d) {
        child<QDoubleSpinBox>(d, "seAxisMin")->setValue(-5.25);
        child<QDoubleSpinBox>(d, "seAxisMax")->setValue(50);
        click(d, "btnOk");
    });
    EXPECT_TRUE(EditChartElement(S::kYRange, &view, axis(axLeft), &changed));
    EXPECT_TRUE(changed);
    // A reference into the model, so the checks below read what OK has just stored.
    const AxisLook &a = model.Axis(axLeft);
    EXPECT_FALSE(a.Automatic);
    EXPECT_DOUBLE_EQ(a.Minimum, -5.25);
    EXPECT_DOUBLE_EQ(a.Maximum, 50);
    // The chart draws the new range from the bottom to the top of the plot.
    const QRect r = view.PlotRect();
    // QRect::bottom() is the last pixel row inside the plot, so the lower edge, where the minimum
    // sits, is one further down. The range spans 55.25; in a plot 300 pixels high one pixel would
    // be about 0.18, hence the tolerance.
    EXPECT_NEAR(view.PixelToValue(axLeft, r.bottom() + 1), -5.25, 0.2);
    EXPECT_NEAR(view.PixelToValue(axLeft, r.top()), 50, 0.2);
    // Opened again, the page shows the range the axis has.
    onModal([](QDialog *d) {
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "seAxisMin")->value(), -5.25);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "seAxisMax")->value(), 50);
    });
    // No button is clicked this time. onModal rejects the dialog after the two reads, which counts
    // as Close, and the call returns false.
    EXPECT_FALSE(EditChartElement(S::kYRange, &view, axis(axLeft), &changed));
}

// A minimum not below the maximum is refused on OK with a message; the page stays open for a
// correction, and Close then leaves the axis as it was.
TEST_F(Editor, RangeWithMinimumNotBelowMaximumIsRefused)
{
    struct Case {
        int kind;
        int axis;
        double lo, hi;
    };
    // Midnight of that day. Adding 0.5 gives noon and adding 1 gives the next midnight.
    const double day = dt::encodeDate(2026, 3, 1);
    // Each page is tried with equal limits and with reversed ones, since a range of zero width is
    // refused as well. The Y page is also run on the right axis.
    for (const Case &c : {Case{S::kYRange, axLeft, 10, 10}, Case{S::kYRange, axRight, 20, -3},
                          Case{S::kXRange, axBottom, day + 0.5, day + 0.5}, Case{S::kXRange, axBottom, day + 1, day}}) {
        // Puts the page and the axis into one number for the failure message.
        SCOPED_TRACE(c.kind * 100 + c.axis);
        const AxisLook before = model.Axis(c.axis);
        const std::size_t boxes = seam.boxes.size();
        bool stayedOpen = false;
        onModal([&](QDialog *d) {
            if (c.kind == S::kYRange) {
                child<QDoubleSpinBox>(d, "seAxisMin")->setValue(c.lo);
                child<QDoubleSpinBox>(d, "seAxisMax")->setValue(c.hi);
            } else {
                // The X page has separate fields for date and time, so each limit is split: day +
                // 0.5 becomes 1 March and 12:00.
                child<QDateEdit>(d, "deMinDate")->setDate(dt::toQDate(c.lo));
                child<QTimeEdit>(d, "teMinTime")->setTime(dt::toQTime(c.lo));
                child<QDateEdit>(d, "deMaxDate")->setDate(dt::toQDate(c.hi));
                child<QTimeEdit>(d, "teMaxTime")->setTime(dt::toQTime(c.hi));
            }
            click(d, "btnOk");
            // Read between the two clicks, because Close ends the dialog. An accepted dialog would
            // be hidden and carry the result Accepted; a refused one is still visible without it.
            stayedOpen = d->isVisible() && d->result() != QDialog::Accepted;
            click(d, "btnClose");
        });
        bool changed = true;
        EXPECT_FALSE(EditChartElement(c.kind, &view, axis(c.axis), &changed));
        EXPECT_TRUE(stayedOpen);
        EXPECT_FALSE(changed);
        EXPECT_EQ(model.Axis(c.axis), before);
        // One box more than before means that the message came exactly once. ASSERT stops here
        // otherwise, because back() on an empty list is undefined.
        ASSERT_EQ(seam.boxes.size(), boxes + 1);
        EXPECT_EQ(seam.boxes.back().text, rs(rsid::TplAxesMinBelowMax));
    }
}

TEST_F(Editor, XRangeOkSetsDatesAndTimes)
{
    onModal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), rs(rsid::EdXAxisRange));
        child<QDateEdit>(d, "deMinDate")->setDate(QDate(2026, 3, 1));
        child<QTimeEdit>(d, "teMinTime")->setTime(QTime(8, 10, 0));
        child<QDateEdit>(d, "deMaxDate")->setDate(QDate(2026, 3, 1));
        // The odd 30 seconds show that seconds are kept and not rounded to the minute.
        child<QTimeEdit>(d, "teMaxTime")->setTime(QTime(8, 40, 30));
        click(d, "btnOk");
    });
    bool changed = false;
    EXPECT_TRUE(EditChartElement(S::kXRange, &view, axis(axBottom), &changed));
    EXPECT_TRUE(changed);
    const AxisLook &a = model.Axis(axBottom);
    EXPECT_FALSE(a.Automatic);
    // Date and time are joined as a fraction of a day in a double, so the comparison allows a
    // millisecond of rounding.
    EXPECT_NEAR(a.Minimum, dt::encodeDateTime(2026, 3, 1, 8, 10, 0), dt::OneMillisecond);
    EXPECT_NEAR(a.Maximum, dt::encodeDateTime(2026, 3, 1, 8, 40, 30), dt::OneMillisecond);
    const QRect r = view.PlotRect();
    // The range is 30.5 minutes wide. Over 600 pixels, for instance, one pixel would be about 3
    // seconds, so a minute is a generous tolerance. The right edge takes the extra pixel for the
    // same reason as the bottom edge in the Y range test.
    EXPECT_NEAR(view.PixelToValue(axBottom, r.left()), a.Minimum, dt::OneMinute);
    EXPECT_NEAR(view.PixelToValue(axBottom, r.right() + 1), a.Maximum, dt::OneMinute);
}

TEST_F(Editor, TitleTextWaitsForOkAdjustFrameDoesNot)
{
    model.Title.Text = {QStringLiteral("Old")};
    model.Title.AdjustFrame = true;
    onModal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), rs(rsid::EdTitle));
        EXPECT_EQ(child<QPlainTextEdit>(d, "memoTitle")->toPlainText(), QStringLiteral("Old"));
        child<QPlainTextEdit>(d, "memoTitle")->setPlainText(QStringLiteral("Not taken"));
        // Changed in the same visit as the text, to show the difference: this box writes to the
        // model at once and survives Close, while the text is dropped.
        child<QCheckBox>(d, "cbAdjustFrame")->setChecked(false);
        click(d, "btnClose");
    });
    const TChartSelection title{TChartPart::Title, -1, -1, -1};
    // The result tells whether OK applied something. It is false here although AdjustFrame did
    // change.
    EXPECT_FALSE(EditChartElement(S::kTitle, &view, title));
    EXPECT_EQ(model.Title.Text, QStringList{QStringLiteral("Old")});
    EXPECT_FALSE(model.Title.AdjustFrame);

    onModal([](QDialog *d) {
        // The line break at the end must not become a third, empty line: two entries are expected.
        child<QPlainTextEdit>(d, "memoTitle")->setPlainText(QStringLiteral("Boiler room\nweek 12\n"));
        click(d, "btnOk");
    });
    EXPECT_TRUE(EditChartElement(S::kTitle, &view, title));
    EXPECT_EQ(model.Title.Text, (QStringList{QStringLiteral("Boiler room"), QStringLiteral("week 12")}));

    // A selected foot gets its own text.
    onModal([](QDialog *d) {
        child<QPlainTextEdit>(d, "memoTitle")->setPlainText(QStringLiteral("Foot"));
        click(d, "btnOk");
    });
    EXPECT_TRUE(EditChartElement(S::kTitle, &view, {TChartPart::Foot, -1, -1, -1}));
    EXPECT_EQ(model.Foot.Text, QStringList{QStringLiteral("Foot")});
    // The title still has its two lines, so the foot's text did not land in the title.
    EXPECT_EQ(model.Title.Text.size(), 2);
}

// Only the title and the two range pages offer OK; the others change the chart at once and
// report nothing after Close.
TEST_F(Editor, OkOnlyOnPagesThatApplyOnOk)
{
    model.Series(0).Look.Marks.Visible = true;
    // Stops before the series pen, which opens a dialog of its own and is tested separately.
    for (int kind = 0; kind < S::kSeriesPen; ++kind) {
        SCOPED_TRACE(kind);
        // Gives each page an element it can edit: a series from the marks pages on, the bottom
        // axis for the X range and the left axis for the rest.
        const TChartSelection sel = kind >= S::kMarksStyle ? series() : kind == S::kXRange ? axis(axBottom) : axis(axLeft);
        bool okVisible = false, shown = false;
        onModal([&](QDialog *d) {
            shown = true;
            // isHidden() asks whether the button itself was hidden, and does not depend on whether
            // its parents are on screen.
            okVisible = !child<QPushButton>(d, "btnOk")->isHidden();
            EXPECT_EQ(d->windowTitle(), rs(rsid::edCaption(kind)));
            click(d, "btnClose");
        });
        EXPECT_FALSE(EditChartElement(kind, &view, sel));
        // Without this check a page that never opened would pass as a page without OK, because
        // okVisible starts as false.
        EXPECT_TRUE(shown);
        EXPECT_EQ(okVisible, kind == S::kTitle || kind == S::kYRange || kind == S::kXRange);
    }
}

TEST_F(Editor, LivePagesChangeTheChartAtOnce)
{
    onModal([](QDialog *d) {
        // The index chosen in the list is the number stored in the model.
        child<QComboBox>(d, "cbBevelOuter")->setCurrentIndex(2);
        child<QSpinBox>(d, "seBevelWidth")->setValue(4);
        click(d, "btnClose");
    });
    EXPECT_FALSE(EditChartElement(S::kBevel, &view, {}));
    EXPECT_EQ(model.Panel.BevelOuter, 2);
    EXPECT_EQ(model.Panel.BevelWidth, 4);

    // Neither this page nor the next one gets a button click. onModal rejects the window, and the
    // edits must still be in the model afterwards.
    onModal([](QDialog *d) {
        child<QLineEdit>(d, "edAxisTitle")->setText(QStringLiteral("°C"));
        child<QCheckBox>(d, "cbTitleVisible")->setChecked(true);
    });
    EXPECT_FALSE(EditChartElement(S::kAxisTitle, &view, axis(axLeft)));
    EXPECT_EQ(model.Axis(axLeft).TitleText, QStringLiteral("°C"));

    onModal([](QDialog *d) {
        // Two different lengths, so that fields wired to the wrong setting would show up.
        child<QSpinBox>(d, "seTicksLength")->setValue(9);
        child<QSpinBox>(d, "seInnerLength")->setValue(3);
    });
    EXPECT_FALSE(EditChartElement(S::kAxisTicks, &view, axis(axLeft)));
    EXPECT_EQ(model.Axis(axLeft).TickLength, 9);
    EXPECT_EQ(model.Axis(axLeft).TickInnerLength, 3);

    // "Draw every:" 0 leaves the marks as they are.
    model.Series(0).Look.Marks.DrawEvery = 3;
    onModal([](QDialog *d) { child<QSpinBox>(d, "seDrawEvery")->setValue(0); });
    EXPECT_FALSE(EditChartElement(S::kMarksStyle, &view, series()));
    EXPECT_EQ(model.Series(0).Look.Marks.DrawEvery, 3);
}

TEST_F(Editor, NothingShownWithoutTheSelectedElement)
{
    // onModal would fail when no dialog appears, which is the right outcome here. This timer needs
    // a running event loop, so it stays silent unless one of the calls opens a dialog, which it
    // then notes and closes instead of leaving the test hanging.
    QTimer guard;
    bool shown = false;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            shown = true;
            d->reject();
        }
    });
    guard.start(10);
    // An empty selection, an axis number out of range, an axis where a series is needed and a
    // series that does not exist are each turned down before a window opens, as are page number 16
    // and a null view.
    EXPECT_FALSE(EditChartElement(S::kAxisTicks, &view, {}));
    EXPECT_FALSE(EditChartElement(S::kYRange, &view, axis(99)));
    EXPECT_FALSE(EditChartElement(S::kMarksText, &view, axis(axLeft)));
    EXPECT_FALSE(EditChartElement(S::kSeriesPen, &view, {TChartPart::Series, -1, 5, -1}));
    EXPECT_FALSE(EditChartElement(16, &view, {}));
    EXPECT_FALSE(EditChartElement(S::kTitle, nullptr, {}));
    EXPECT_FALSE(shown);
}

// The series pen opens the pen dialog at once; a changed pen is reported, so that the graph
// is marked modified. The line is drawn in the series' colour, which the dialog edits.
TEST_F(Editor, SeriesPenChangeIsReported)
{
    onModal([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Border Editor"));
        EXPECT_TRUE(child<QCheckBox>(d, "penVisible")->isHidden());
        child<QSpinBox>(d, "penWidth")->setValue(3);
        child<QComboBox>(d, "penStyle")->setCurrentIndex(1);
        d->accept();
    });
    EXPECT_TRUE(EditChartElement(S::kSeriesPen, &view, series()));
    // A reference, so the checks after the second dialog see the pen as it is then.
    const SeriesLook &l = model.Series(0).Look;
    EXPECT_EQ(l.LinePen.Width, 3);
    EXPECT_EQ(l.LinePen.Style, 1);
    // The test never sets the pen's colour. It comes from the series, and the series keeps it.
    EXPECT_EQ(l.LinePen.Color, RGBToColor(200, 0, 0));
    EXPECT_EQ(l.Color, RGBToColor(200, 0, 0));

    onModal([](QDialog *d) {
        child<QSpinBox>(d, "penWidth")->setValue(7);
        d->reject();
    });
    // Cancelling drops the width of 7, and the 3 accepted before stays.
    EXPECT_FALSE(EditChartElement(S::kSeriesPen, &view, series()));
    EXPECT_EQ(l.LinePen.Width, 3);
    // Accepted without an edit: the result depends on whether the pen differs, not on which button
    // closed the dialog.
    onModal([](QDialog *d) { d->accept(); });
    EXPECT_FALSE(EditChartElement(S::kSeriesPen, &view, series()));
}

// A turn adds or subtracts 90 and wraps only when the result leaves 0 to 360: 300 + 90 = 390 gives
// 30, and 60 - 90 = -30 gives 330. Both ends are legal results, so 270 goes up to 360, not to 0,
// and 90 goes down to 0.
TEST(ElementEditorAngles, QuarterTurns)
{
    struct Case {
        int from, up, down;
    };
    for (const Case &c : {Case{300, 30, 210}, Case{60, 150, 330}, Case{270, 360, 180}, Case{0, 90, 270},
                          Case{360, 90, 270}, Case{90, 180, 0}}) {
        EXPECT_EQ(S::AngleUp(c.from), c.up) << c.from;
        EXPECT_EQ(S::AngleDown(c.from), c.down) << c.from;
    }
}

// The pages outside a modal window: settings hosted in a plain widget.
struct Pages : Editor {
    // Declared before pages, so the settings object is destroyed while its host widget still
    // exists.
    QWidget host;
    std::unique_ptr<S> pages;
    // Meant to be called once in a test, because a widget takes a single layout, which it then
    // owns. The model must be prepared before the call, and Init comes before ShowPage because it
    // hands over the host, the view and the selection.
    void show(int kind, const TChartSelection &sel = {})
    {
        new QVBoxLayout(&host);
        pages = std::make_unique<S>(nullptr);
        pages->Init(&host, &view, sel);
        pages->ShowPage(kind);
    }
};

TEST_F(Pages, AngleButtonsTurnTheAxisTitle)
{
    model.Axis(axLeft).TitleAngle = 300;
    show(S::kAxisTitle, axis(axLeft));
    pages->btnTitleAngleUp->click();
    EXPECT_EQ(model.Axis(axLeft).TitleAngle, 30);
    model.Axis(axLeft).TitleAngle = 60;
    // The angle was changed in the model behind the page's back. Showing the page again loads 60,
    // from which the button turns down to 330.
    pages->ShowPage(S::kAxisTitle);
    pages->btnTitleAngleDown->click();
    EXPECT_EQ(model.Axis(axLeft).TitleAngle, 330);
}

// Unit 1 is pixels and 0 is percent. The four margins cover a value above 100, one below it, the
// largest one the field takes and exactly 100.
TEST_F(Pages, MarginsCutTo100WhenTheUnitTurnsToPercent)
{
    PanelLook &p = model.Panel;
    p.MarginUnits = 1;
    p.MarginTop = 500;
    p.MarginBottom = 50;
    p.MarginLeft = 9999;
    p.MarginRight = 100;
    show(S::kMargins);
    EXPECT_EQ(pages->seMarginTop->value(), 500);
    EXPECT_EQ(pages->seMarginLeft->value(), 9999);
    // Changing the unit rewrites the stored margins too: 500 and 9999 become 100, while 50 and 100
    // stay.
    pages->cbMarginUnits->setCurrentIndex(0);
    EXPECT_EQ(p.MarginUnits, 0);
    EXPECT_EQ(p.MarginTop, 100);
    EXPECT_EQ(p.MarginBottom, 50);
    EXPECT_EQ(p.MarginLeft, 100);
    EXPECT_EQ(p.MarginRight, 100);
    // Back in pixels nothing is cut, and up to 9999 can be typed.
    pages->cbMarginUnits->setCurrentIndex(1);
    pages->seMarginLeft->setValue(20000);
    EXPECT_EQ(p.MarginLeft, 9999);
    // Returning to pixels does not bring the old 500 back; the cut value is what remains.
    EXPECT_EQ(p.MarginTop, 100);
}

// The back picture: the filter offers every type the chart keeps, a picture of another type
// (or one that cannot be read) is refused with a message and nothing changes.
TEST_F(Pages, BackImageTypesAndRefusal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::green);
    const QString png = dir.filePath(QStringLiteral("back.png"));
    // Holds valid PNG data under a name ending in .ico, so it is refused for its type although it
    // could be read. The next file is the opposite case: an accepted ending with unreadable
    // content.
    const QString tiffLike = dir.filePath(QStringLiteral("back.ico"));
    const QString fakePng = dir.filePath(QStringLiteral("broken.png"));
    ASSERT_TRUE(img.save(png));
    ASSERT_TRUE(img.save(tiffLike, "PNG"));
    {
        // The inner block closes the file at its end, so the text is on disk before the page tries
        // to read it.
        QFile f(fakePng);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    show(S::kBackImage);
    EXPECT_EQ(pages->btnImage->text(), rs(rsid::EdBrowse));
    for (const QString &refused : {tiffLike, fakePng}) {
        SCOPED_TRACE(refused.toStdString());
        // The file name has to be queued before the click, because the click asks for it straight
        // away.
        seam.queueFileName(refused);
        const std::size_t boxes = seam.boxes.size();
        pages->btnImage->click();
        ASSERT_EQ(seam.boxes.size(), boxes + 1);
        EXPECT_EQ(seam.boxes.back().kind, UiBoxKind::Warning);
        EXPECT_TRUE(seam.boxes.back().text.contains(QFileInfo(refused).fileName()));
        EXPECT_EQ(model.Panel.BackImageKind, 0);
        EXPECT_TRUE(model.Panel.BackImagePath.isEmpty());
    }
    // Qt separates filter groups with two semicolons. The first group is the one checked, so all
    // types must be offered together there.
    const QString filter = seam.fileDialogs.back().filter;
    for (const char *ext : {"*.bmp", "*.gif", "*.jpg", "*.jpeg", "*.png"})
        EXPECT_TRUE(filter.section(QStringLiteral(";;"), 0, 0).contains(QLatin1String(ext))) << ext;

    // Set beforehand so that the check below can see that choosing a picture turns it off.
    model.Panel.ImageInside = true;
    seam.queueFileName(png);
    pages->btnImage->click();
    EXPECT_EQ(model.Panel.BackImageKind, 3);
    EXPECT_EQ(model.Panel.BackImagePath, QFileInfo(png).absoluteFilePath());
    EXPECT_FALSE(model.Panel.ImageInside);
    EXPECT_EQ(pages->btnImage->text(), rs(rsid::EdClear));
    // The picture shows in the panel's margin, left of the plot.
    const QImage shot = view.ToImage(QSize(700, 450));
    // Five pixels from the left edge and halfway down the 450 pixel height.
    EXPECT_EQ(QColor(shot.pixel(5, 225)), QColor(Qt::green));

    // "Custom" enables the position and starts it at 0, 0.
    model.Panel.ImageLeft = 30;
    // ImageLeft was set to 30 first, otherwise the reset to 0 could not be seen.
    pages->rbImageStyle[3]->click();
    EXPECT_EQ(model.Panel.ImageStyle, 3);
    EXPECT_TRUE(pages->seImageLeft->isEnabled());
    EXPECT_EQ(model.Panel.ImageLeft, 0);
    pages->rbImageStyle[1]->click();
    EXPECT_FALSE(pages->seImageLeft->isEnabled());

    // The button has two roles. With a picture set it clears it, so no file name is queued for
    // this click.
    pages->btnImage->click();
    EXPECT_EQ(model.Panel.BackImageKind, 0);
    EXPECT_TRUE(model.Panel.BackImagePath.isEmpty());
    EXPECT_EQ(pages->btnImage->text(), rs(rsid::EdBrowse));
}

// What the pages change is drawn: margins move the plot, the bevel frames the panel.
TEST_F(Editor, MarginsAndBevelAreDrawn)
{
    model.Panel.MarginUnits = 1;
    model.Panel.MarginLeft = 10;
    view.Refresh();
    const int left10 = view.PlotRect().left();
    model.Panel.MarginLeft = 90;
    view.Refresh();
    // In pixels the plot moves by exactly the difference, 90 - 10 = 80.
    EXPECT_EQ(view.PlotRect().left() - left10, 80);
    model.Panel.MarginUnits = 0;
    model.Panel.MarginLeft = 20;
    view.Refresh();
    // 20 percent of the 700 pixel width is 140, which is 130 more than the margin of 10 measured
    // first. One pixel is allowed for rounding.
    EXPECT_NEAR(view.PlotRect().left() - left10, 700 * 20 / 100 - 10, 1);

    model.Panel.BevelOuter = 1;  // lowered: dark at the top and left
    model.Panel.BevelWidth = 3;
    view.Refresh();
    const QImage shot = view.ToImage(QSize(700, 450));
    // The bevel is 3 pixels wide, so x = 1 lies inside its left side and x = 698 inside its right
    // side, which spans 697 to 699.
    EXPECT_EQ(QColor(shot.pixel(1, 200)), QColor(128, 128, 128));
    EXPECT_EQ(QColor(shot.pixel(698, 200)), QColor(255, 255, 255));
}

// Pictures under artifacts/: the margins page in its window over a chart, and the chart with
// the panel's margins, a raised bevel and a tiled back picture.
TEST_F(Editor, Pictures)
{
    const QString dir = QStringLiteral(QUOR_BINARY_DIR "/artifacts/");
    QDir().mkpath(dir);
    model.Title.Text = {QStringLiteral("Boiler room")};
    model.Axis(axLeft).TitleText = QStringLiteral("Temperature [°C]");
    onModal([&](QDialog *d) {
        child<QComboBox>(d, "cbMarginUnits")->setCurrentIndex(1);
        child<QSpinBox>(d, "seMarginLeft")->setValue(40);
        child<QSpinBox>(d, "seMarginTop")->setValue(25);
        // Fits the window to its contents before it is grabbed, so that the picture shows the
        // whole page.
        d->adjustSize();
        EXPECT_TRUE(d->grab().save(dir + QStringLiteral("element_editor_margins.png")));
    });
    EditChartElement(S::kMargins, &view, {});
    // The page is never confirmed, yet the margin stays, because this page edits the model
    // directly.
    EXPECT_EQ(model.Panel.MarginLeft, 40);

    // The temporary directory is deleted when this object goes out of scope, and the model holds
    // just the path, so it has to last until the chart is saved.
    QTemporaryDir tmp;
    QImage tile(24, 24, QImage::Format_RGB32);
    tile.fill(QColor(220, 235, 250));
    // A diagonal line makes the repeats of the tile visible in the saved picture.
    for (int i = 0; i < 24; ++i)
        tile.setPixel(i, i, qRgb(170, 200, 230));
    const QString png = tmp.filePath(QStringLiteral("tile.png"));
    ASSERT_TRUE(tile.save(png));
    model.Panel.BackImageKind = 3;
    model.Panel.BackImagePath = png;
    model.Panel.ImageStyle = 1;
    model.Panel.BevelOuter = 2;
    model.Panel.BevelInner = 1;
    model.Panel.BevelWidth = 3;
    view.Refresh();
    EXPECT_TRUE(view.SavePng(dir + QStringLiteral("element_editor_chart_panel.png"), 700, 450));
}

} // namespace
