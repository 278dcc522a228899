// The graph window's series list driven by real mouse clicks and keys on its columns.
#include "graph/chart/ChartView.h"
#include "graph/window/uLightGraph.h"
#include "graph/window/uQuorViewerChart.h"
#include "graph/window/uVireoChartListBox.h"

#include "GraphFixture.h"

#include <QDir>
#include <QImage>
#include <algorithm>
#include <QLineEdit>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using Box = TVireoChartListBox;

// Two analog channels and a two-state one, each followed by its two alarm series:
// series 0 (1, 2), 3 (4, 5), 6 (7, 8).
struct SeriesListBox : ::testing::Test {
    graphtest::Fixture fx;
    std::unique_ptr<TfGraphForm> f;
    Box *box = nullptr;
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i)
            fx.AddData(fx.AddChannel(dtRqAnlg, 1), 50, graphtest::BaseTime());
        fx.AddData(fx.AddChannel(dtRqBin, 0), 50, graphtest::BaseTime());
        f = std::make_unique<TfGraphForm>();
        f->SetDisplayMode(gdmDatabase);
        TQUORViewerChart::BuildSeries(*f, fx.Lists);
        f->FillSeriesList();
        f->ArrangeToolbar();
        f->resize(1000, 700);
        f->show();
        QCoreApplication::processEvents();
        box = f->bChartListBox;
    }
    // A left click in the middle of a column of a row, as the user makes it.
    void click(int row, int column)
    {
        const QRect r = box->visualItemRect(box->item(row));
        // The title column runs past the narrow side panel: click on its visible part.
        const int x = std::min(box->ColumnLeft(column) + Box::ColumnWidths[std::size_t(column)] / 2,
                               (box->ColumnLeft(column) + box->viewport()->width()) / 2);
        QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, r.center().y()));
    }
    bool active(int series) const { return f->Chart().Series(series).Look.Active; }
    int visibleChannels() const { return int(active(0)) + active(3) + active(6); }
};

TEST_F(SeriesListBox, ColumnsLieSideBySideAndFollowTheirVisibleFlags)
{
    EXPECT_EQ(box->ColumnLeft(Box::colTitle), 16 + 16 + 16 + 26 + 16 + 26);
    // Column edges belong to no column.
    EXPECT_EQ(box->ColumnAt(16), -1);
    EXPECT_EQ(box->ColumnAt(17), Box::colActive);
    EXPECT_EQ(box->ColumnAt(1), Box::colNumber);
    EXPECT_EQ(box->ColumnAt(60), Box::colColor);
    box->SetColumnVisible(Box::colRightAxis, false);
    EXPECT_EQ(box->ColumnAt(40), Box::colColor);
    EXPECT_EQ(box->ColumnLeft(Box::colTitle), 16 + 16 + 26 + 16 + 26);
    box->SetColumnVisible(Box::colRightAxis, true);
    ASSERT_EQ(box->count(), 3);  // alarm series are not rows
    EXPECT_EQ(box->SeriesAt(1), 3);
    EXPECT_EQ(box->SeriesAt(3), -1);
    EXPECT_EQ(box->SeriesAt(-1), -1);
}

TEST_F(SeriesListBox, TheOnlyVisibleSeriesStaysVisible)
{
    click(1, Box::colActive);
    click(2, Box::colActive);
    EXPECT_EQ(visibleChannels(), 1);
    EXPECT_EQ(box->item(1)->checkState(), Qt::Unchecked);
    click(0, Box::colActive);  // the last one: nothing changes
    EXPECT_TRUE(active(0));
    EXPECT_EQ(box->item(0)->checkState(), Qt::Checked);
    click(2, Box::colActive);
    EXPECT_TRUE(active(6));
    EXPECT_EQ(box->item(2)->checkState(), Qt::Checked);

    // Single-series mode: a visibility click shows that series alone.
    f->Button("SbSeriesMode")->click();
    EXPECT_EQ(visibleChannels(), 1);
    click(1, Box::colActive);
    EXPECT_TRUE(active(3));
    EXPECT_EQ(visibleChannels(), 1);
}

TEST_F(SeriesListBox, AlarmLinesFollowTheirChannelAndComeBackWithIt)
{
    ASSERT_FALSE(active(1));
    click(0, Box::colAlarm1);
    EXPECT_TRUE(active(1));
    EXPECT_FALSE(active(2));
    EXPECT_TRUE(f->SeriesModel().Info(1).AlarmVisible);

    click(0, Box::colActive);  // hide the channel: its chosen line goes with it
    EXPECT_FALSE(active(0));
    EXPECT_FALSE(active(1));
    EXPECT_TRUE(f->SeriesModel().Info(1).AlarmVisible);  // remembered

    click(0, Box::colAlarm2);  // an alarm click on a hidden series does nothing
    EXPECT_FALSE(active(2));
    EXPECT_FALSE(f->SeriesModel().Info(2).AlarmVisible);

    click(0, Box::colActive);  // back with exactly the line chosen before
    EXPECT_TRUE(active(1));
    EXPECT_FALSE(active(2));

    click(0, Box::colAlarm2);
    click(0, Box::colAlarm1);
    EXPECT_FALSE(active(1));
    EXPECT_TRUE(active(2));
    EXPECT_FALSE(active(4));  // the other channel's lines are untouched
}

TEST_F(SeriesListBox, RightAxisMovesAnalogSeriesButNotTwoStateOnes)
{
    TChartModel &chart = f->Chart();
    chart.Axis(axRight).Automatic = false;
    click(1, Box::colRightAxis);
    EXPECT_EQ(chart.Series(3).Look.VertAxis, axRight);
    EXPECT_TRUE(chart.Axis(axRight).Automatic);
    click(1, Box::colRightAxis);
    EXPECT_EQ(chart.Series(3).Look.VertAxis, axLeft);

    const int band = chart.Series(6).Look.VertAxis;
    ASSERT_TRUE(chart.IsCustomAxis(band));
    click(2, Box::colRightAxis);
    EXPECT_EQ(chart.Series(6).Look.VertAxis, band);
}

TEST_F(SeriesListBox, DoubleClickOnTheColourOfTheSelectedRowOnly)
{
    int asked = 0;
    box->PickColor = [&](const QColor &) {
        ++asked;
        return QColor(10, 20, 30);
    };
    // A real double click: a press and release, then the second press as a double click.
    auto doubleClick = [&](int row) {
        const QPoint at(box->ColumnLeft(Box::colColor) + 13, box->visualItemRect(box->item(row)).center().y());
        QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    click(0, Box::colTitle);
    const TColor before = f->Chart().Series(3).Look.Color;
    doubleClick(1);
    EXPECT_EQ(asked, 0);  // row 1 was not selected
    EXPECT_EQ(f->Chart().Series(3).Look.Color, before);

    click(0, Box::colTitle);
    doubleClick(0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f->Chart().Series(0).Look.Color, RGBToColor(10, 20, 30));
    EXPECT_EQ(f->Chart().Series(0).Look.LinePen.Color, RGBToColor(10, 20, 30));
}

TEST_F(SeriesListBox, InsertAndDeleteDoNothing)
{
    click(1, Box::colTitle);
    QTest::keyClick(box, Qt::Key_Insert);
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(f->Chart().SeriesCount(), 9);
}

TEST_F(SeriesListBox, F2RenamesWithEnterAndEscapeLeavesTheTitle)
{
    click(1, Box::colTitle);
    ASSERT_EQ(box->SelectedSeries(), 3);
    const QString before = f->Chart().Series(3).Look.Title;

    QTest::keyClick(box, Qt::Key_F2);
    ASSERT_TRUE(box->Renaming());
    QLineEdit *edit = box->RenameEdit();
    EXPECT_EQ(edit->text(), before);
    edit->setText("Pressure");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(box->Renaming());
    EXPECT_EQ(f->Chart().Series(3).Look.Title, before);

    QTest::keyClick(box, Qt::Key_F2);
    edit->setText("Pressure");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(box->Renaming());
    EXPECT_EQ(f->Chart().Series(3).Look.Title, "Pressure");
    EXPECT_EQ(box->item(1)->text(), "Pressure");
}

// Only the visibility column shows and hides: a click on the number (where a plain list
// item has its check box) or on the title leaves the series as they are.
TEST_F(SeriesListBox, ClicksOutsideTheVisibilityColumnLeaveTheSeries)
{
    for (int column : {int(Box::colNumber), int(Box::colTitle)})
        for (int row = 0; row < 3; ++row) {
            click(row, column);
            EXPECT_EQ(visibleChannels(), 3) << column << " row " << row;
            EXPECT_EQ(box->item(row)->checkState(), Qt::Checked) << column << " row " << row;
        }
    // The left edge of a row, where the item's own check box would be.
    const QRect r = box->visualItemRect(box->item(1));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 5, r.center().y()));
    EXPECT_TRUE(active(3));
}

// A renamed series keeps its title in the list whatever refills it (single mode, the
// visibility buttons); long titles carry their whole text as a tool tip, and the side panel
// can be widened so that the title column shows more of them.
TEST_F(SeriesListBox, RenamedAndLongTitlesSurviveARefillAndCanBeRead)
{
    click(1, Box::colTitle);
    QTest::keyClick(box, Qt::Key_F2);
    const QString longTitle = QStringLiteral("Boiler room north wall, upper sensor, pressure");
    box->RenameEdit()->setText(longTitle);
    QTest::keyClick(box->RenameEdit(), Qt::Key_Return);
    ASSERT_EQ(f->Chart().Series(3).Look.Title, longTitle);
    for (const char *step : {"fill", "single", "multi"}) {
        if (std::string(step) == "fill")
            f->FillSeriesList();
        else
            f->Button("SbSeriesMode")->click();
        EXPECT_EQ(box->item(1)->text(), longTitle) << step;
        EXPECT_EQ(box->item(1)->toolTip(), longTitle) << step;
    }
    // Refilled, the side panel opens wide enough for the long title, as far as the chart
    // keeps three fifths of the window.
    QCoreApplication::processEvents();
    const QList<int> sizes = f->PanelSplitter->sizes();
    EXPECT_GE(sizes[0], std::min(box->WidthForWholeRows(), (sizes[0] + sizes[1]) * 2 / 5));
    EXPECT_GT(sizes[0], 217) << "wider than it was made";
    EXPECT_GT(f->chMainChart->width(), 500);
}

TEST_F(SeriesListBox, TitlesThatWouldBreakTheStoredSectionsAreRefused)
{
    click(1, Box::colTitle);
    const QString other = f->Chart().Series(0).Look.Title;
    const QString before = f->Chart().Series(3).Look.Title;
    for (const QString &bad : {QStringLiteral("A]B"), QStringLiteral("A\nB"), QStringLiteral("A\rB"), other,
                               other + QStringLiteral(" ")}) {
        QTest::keyClick(box, Qt::Key_F2);
        ASSERT_TRUE(box->Renaming());
        box->RenameEdit()->setText(bad);
        QTest::keyClick(box->RenameEdit(), Qt::Key_Return);
        EXPECT_EQ(f->Chart().Series(3).Look.Title, before) << bad.toStdString();
    }
    EXPECT_TRUE(box->TitleAllowed(3, before));  // its own title is no duplicate
}

// The selected row's title stays readable when the list has no focus (the selection is then
// drawn in the window colour, and white text on it could not be read).
TEST_F(SeriesListBox, SelectedTitleIsReadableWithoutTheFocus)
{
    box->setCurrentRow(0);
    auto darkestInTitle = [&] {
        const QImage img = box->viewport()->grab().toImage();
        const QRect r = box->visualItemRect(box->item(0));
        int darkest = 255;
        for (int x = box->ColumnLeft(Box::colTitle); x < std::min(img.width(), r.right()); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                darkest = std::min(darkest, qGray(img.pixel(x, y)));
        const QColor back = box->palette().color(box->hasFocus() ? QPalette::Highlight : QPalette::Window);
        return std::abs(qGray(back.rgb()) - darkest);
    };
    f->setFocus();
    QCoreApplication::processEvents();
    ASSERT_FALSE(box->hasFocus());
    EXPECT_GT(darkestInTitle(), 100);
}

TEST_F(SeriesListBox, Picture)
{
    click(0, Box::colAlarm1);
    click(1, Box::colRightAxis);
    click(2, Box::colTitle);
    f->RefreshChart();
    QCoreApplication::processEvents();
    const QString dir = QStringLiteral(QUOR_BINARY_DIR "/artifacts/");
    QDir().mkpath(dir);
    EXPECT_TRUE(f->grab().save(dir + "history_graph_series_list.png"));
}

} // namespace

// Several rows are selected with Ctrl and Shift, as in the chart's own series list; a plain
// click selects one again.
TEST_F(SeriesListBox, RowsAreSelectedSeveralAtOnce)
{
    EXPECT_EQ(box->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The box on its own: the window's click handler selects the clicked series alone.
    Box list;
    list.SetSeriesModel(&f->SeriesModel());
    list.FillRows();
    list.resize(300, 200);
    list.show();
    auto clickTitle = [&list](int row, Qt::KeyboardModifiers mods) {
        const QRect r = list.visualItemRect(list.item(row));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, mods, QPoint(list.ColumnLeft(Box::colTitle) + 10, r.center().y()));
    };
    Box *box = &list;
    clickTitle(0, Qt::NoModifier);
    clickTitle(2, Qt::ControlModifier);
    EXPECT_EQ(box->selectedItems().size(), 2);
    EXPECT_TRUE(box->item(0)->isSelected());
    EXPECT_TRUE(box->item(2)->isSelected());
    clickTitle(1, Qt::NoModifier);
    clickTitle(2, Qt::ShiftModifier);
    EXPECT_EQ(box->selectedItems().size(), 2);
    clickTitle(0, Qt::NoModifier);
    EXPECT_EQ(box->selectedItems().size(), 1);
    EXPECT_EQ(box->SelectedSeries(), 0);
}

// Over the number column of a row the cursor is the hand while changing the type is enabled;
// elsewhere, below the rows and with it disabled the cursor is the ordinary one.
TEST_F(SeriesListBox, HandCursorOverTheNumberColumn)
{
    const QRect r = box->visualItemRect(box->item(1));
    auto moveTo = [this](QPoint p) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), box->viewport()->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box->viewport(), &move);
        return box->viewport()->cursor().shape();
    };
    const QPoint number(Box::ColumnWidths[Box::colNumber] / 2, r.center().y());
    EXPECT_EQ(moveTo(number), Qt::PointingHandCursor);
    EXPECT_EQ(moveTo(QPoint(box->ColumnLeft(Box::colTitle) + 10, r.center().y())), Qt::ArrowCursor);
    EXPECT_EQ(moveTo(number), Qt::PointingHandCursor);
    EXPECT_EQ(moveTo(QPoint(number.x(), box->visualItemRect(box->item(2)).bottom() + 30)), Qt::ArrowCursor);
    box->SetEnableChangeType(false);
    EXPECT_EQ(moveTo(number), Qt::ArrowCursor);
}
