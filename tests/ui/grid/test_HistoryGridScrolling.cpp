// The history grid over a table much longer than the screen: the view keeps only the rows in
// sight, so these check that what is drawn, clicked, selected and moved to is still the row
// of the table that the scroll bar names, at the start, in the middle and at the end.
#include "HistoryGridShow.h"
#include "test_HistoryGridFixture.h"

#include "platform/UiSeam.h"
#include "ui/grid/QuorHistoryCellDelegate.h"
#include "ui/grid/QuorHistoryGridView.h"
#include "ui/grid/QuorHistoryRowWindow.h"
#include "ui/grid/QuorHistoryTableModel.h"
#include "ui/grid/TfrQuorHistoryGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace gridfix;
using namespace gridcolors;

namespace {

constexpr int kRows = 5000;

// One analog channel with a sample in every row (value = row, every 7th with a note, rows
// 500, 1500, ... interrupted) and a two-state one in every second row.
struct LongGrid {
    TableFixture f;
    TfrQuorDataGrid g;
    ScriptedUiSeam seam;
    std::vector<TDateTime> reads;  // sample times of the notes read
    std::vector<QString> dialogs;

    LongGrid()
    {
        addChannel(f.chans, {7, 1, dtSensAnlg, "D", "T", 1});
        addChannel(f.chans, {8, 1, dtRqBin, "D", "Door", 0, false, false, -1, 0, "shut", "open"});
        f.prepare();
        for (int r = 0; r < kRows; ++r) {
            auto &a = f.add<TFlatItemSensAnlg>(0, at(r));
            a.Value = r;
            a.NoteExists = r % 7 == 0;
            a.Interrupt = r % 1000 == 500;
            if (r % 2 == 0)
                f.add<TFlatItemRqBin>(1, at(r)).State = (r / 2) % 2 == 1;
        }
        g.NoteOps.ReadNote = [this](int, TDateTime t, bool &fnd, QString &note, TDateTime &, QString &, int &) {
            reads.push_back(t);
            fnd = true;
            note = "n";
            return true;
        };
        g.ExecNoteDialog = [this](TfInsertNote &d) {
            dialogs.push_back(d.windowTitle());
            return int(QDialog::Rejected);
        };
        showLoaded(g, 800, 400, f.chans, f.finish());
        QApplication::processEvents();
    }
    QuorHistoryGridView &view() { return *g.dbgData; }
    QScrollBar &bar() { return *g.dbgData->verticalScrollBar(); }
    int rowHeight() { return view().verticalHeader()->defaultSectionSize(); }
    int fullRows() { return view().viewport()->height() / rowHeight(); }
    // The table row drawn at a viewport height, and the text the view has there in a column.
    int rowAt(int y) { return view().SourceRow(view().indexAt(QPoint(5, y))); }
    QString shownText(int y, int column)
    {
        return view().model()->data(view().indexAt(QPoint(view().columnViewportPosition(column) + 3, y))).toString();
    }
    QString expectedText(int row, int column) { return g.Model()->CellText(row, *g.Model()->Column(column)); }
    QColor pixelOfRow(int row, int column)
    {
        QApplication::processEvents();
        const QRect r = view().visualRect(g.Model()->index(row, column));
        return QColor(view().viewport()->grab().toImage().pixel(r.center().x(), r.top() + 2));
    }
    int selectedRow()
    {
        const QModelIndexList s = view().selectionModel()->selectedRows();
        return s.size() == 1 ? view().SourceRow(s.first()) : -1;
    }
};

} // namespace

TEST(HistoryGridScrolling, TheBarCountsTheTableAndTheViewHoldsTheRowsInSight)
{
    LongGrid l;
    EXPECT_EQ(l.g.Model()->rowCount(), kRows);
    EXPECT_EQ(l.bar().maximum(), kRows - l.fullRows());
    EXPECT_EQ(l.bar().pageStep(), l.fullRows());
    EXPECT_LE(l.view().model()->rowCount(), l.fullRows() + 1);
    EXPECT_EQ(l.view().verticalHeader()->count(), l.view().model()->rowCount());
}

TEST(HistoryGridScrolling, RowsShownAtTheStartTheMiddleAndTheEnd)
{
    LongGrid l;
    const int h = l.rowHeight();
    struct Case { const char *what; int barValue; int topRow; };
    const std::vector<Case> cases = {
        {"start", 0, 0},
        {"middle", 2500, 2500},
        {"one row before the end", l.bar().maximum() - 1, l.bar().maximum() - 1},
        {"start again", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        l.bar().setValue(c.barValue);
        for (int k : {0, 1, l.fullRows() - 1}) {
            const int y = k * h + h / 2;
            ASSERT_EQ(l.rowAt(y), c.topRow + k);
            for (int column = 0; column < l.g.Model()->columnCount(); ++column)
                EXPECT_EQ(l.shownText(y, column), l.expectedText(c.topRow + k, column)) << "column " << column;
        }
    }
    // The last row's texts as such: the value is the row number, the two-state cell is null.
    EXPECT_EQ(l.expectedText(kRows - 1, 1), l.f.chans.GetItem(0)->GetValueText(kRows - 1));
    EXPECT_EQ(l.expectedText(kRows - 2, 2), "open");
    EXPECT_EQ(l.expectedText(kRows - 4, 2), "shut");
    EXPECT_EQ(l.expectedText(kRows - 1, 2), "");

    // At the bar's end the last row ends at the viewport's bottom, as a table scrolled per row.
    l.bar().setValue(l.bar().maximum());
    QApplication::processEvents();
    const int bottom = l.view().viewport()->height() - 1;
    EXPECT_EQ(l.rowAt(bottom), kRows - 1);
    EXPECT_EQ(l.view().visualRect(l.g.Model()->index(kRows - 1, 1)).top() + l.rowHeight(), bottom + 1);
    EXPECT_EQ(l.shownText(bottom, 1), l.expectedText(kRows - 1, 1));
    EXPECT_EQ(l.rowAt(bottom - l.fullRows() * h), kRows - 1 - l.fullRows());  // the row cut at the top
}

TEST(HistoryGridScrolling, DrawnRowsFollowTheData)
{
    LongGrid l;
    // Row 1500 is interrupted: its date cell light red, its value cell red, wherever it is drawn.
    l.bar().setValue(1500);
    EXPECT_EQ(l.pixelOfRow(1500, 0), LightRed);
    EXPECT_EQ(l.pixelOfRow(1500, 1), Red);
    EXPECT_EQ(l.pixelOfRow(1501, 1), White);
    l.bar().setValue(1490);
    EXPECT_EQ(l.pixelOfRow(1500, 0), LightRed);
    EXPECT_EQ(l.pixelOfRow(1490, 0), White);
    // The fixed date column draws the same rows as the grid.
    QApplication::processEvents();
    const QRect cell = l.view().visualRect(l.g.Model()->index(1500, 0));
    const QPoint inFrozen =
        l.g.dbgFrozen->viewport()->mapFromGlobal(l.view().viewport()->mapToGlobal(cell.topLeft() + QPoint(30, 2)));
    EXPECT_EQ(QColor(l.g.dbgFrozen->viewport()->grab().toImage().pixel(inFrozen)), LightRed);
}

TEST(HistoryGridScrolling, TheSelectedRowStaysWithItsDataOutOfSightAndBack)
{
    LongGrid l;
    const QRect r = l.view().visualRect(l.g.Model()->index(3, 1));
    QTest::mouseClick(l.view().viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(l.selectedRow(), 3);
    EXPECT_EQ(l.pixelOfRow(3, 1), SkyBlue);

    l.bar().setValue(2);  // still in sight, one place higher
    EXPECT_EQ(l.selectedRow(), 3);
    EXPECT_EQ(l.pixelOfRow(3, 1), SkyBlue);
    EXPECT_EQ(l.pixelOfRow(2, 1), White);

    l.bar().setValue(3000);  // out of sight: no row in sight is selected
    EXPECT_EQ(l.selectedRow(), -1);
    EXPECT_EQ(l.pixelOfRow(3003, 1), White);

    l.bar().setValue(0);
    EXPECT_EQ(l.selectedRow(), 3);
    EXPECT_EQ(l.view().CurrentSourceRow(), 3);
    EXPECT_EQ(l.pixelOfRow(3, 1), SkyBlue);
}

TEST(HistoryGridScrolling, KeysMoveThroughTheWholeTable)
{
    LongGrid l;
    QWidget &v = l.view();
    const int full = l.fullRows();
    QTest::mouseClick(v.window() == &v ? &v : l.view().viewport(), Qt::LeftButton, {},
                      l.view().visualRect(l.g.Model()->index(0, 1)).center());
    EXPECT_EQ(l.view().CurrentSourceRow(), 0);
    for (int i = 0; i < full; ++i)
        QTest::keyClick(&v, Qt::Key_Down);
    EXPECT_EQ(l.view().CurrentSourceRow(), full);
    EXPECT_EQ(l.bar().value(), 1) << "the row below the last in sight scrolls the grid by one";
    EXPECT_EQ(l.selectedRow(), full);

    QTest::keyClick(&v, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(l.view().CurrentSourceRow(), kRows - 1);
    EXPECT_EQ(l.bar().value(), l.bar().maximum());
    EXPECT_EQ(l.selectedRow(), kRows - 1) << l.view().selectionModel()->selectedRows().size();
    EXPECT_EQ(l.pixelOfRow(kRows - 1, 1), SkyBlue);

    QTest::keyClick(&v, Qt::Key_PageUp);
    const int afterPage = l.view().CurrentSourceRow();
    EXPECT_LT(afterPage, kRows - 1 - (full - 1));
    EXPECT_GE(afterPage, kRows - 1 - (full + 1));
    EXPECT_GE(afterPage, l.bar().value()) << "the current row is in sight";

    QTest::keyClick(&v, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(l.view().CurrentSourceRow(), 0);
    EXPECT_EQ(l.bar().value(), 0);
}

TEST(HistoryGridScrolling, ANoteClickAfterScrollingOpensThatRowsSample)
{
    LongGrid l;
    l.bar().setValue(4200);  // row 4200 = 600 * 7 has a note
    const QRect r = l.view().visualRect(l.g.Model()->index(4200, 1));
    QTest::mouseClick(l.view().viewport(), Qt::LeftButton, {}, QPoint(r.left() + 5, r.center().y()));
    ASSERT_EQ(l.reads.size(), 1u);
    EXPECT_EQ(l.reads[0], at(4200) - dt::OneHour);
    EXPECT_EQ(l.dialogs.size(), 1u);
}

TEST(HistoryGridScrolling, TheWheelOverTheFixedColumnAndARowResize)
{
    LongGrid l;
    // Scrolled right the fixed column covers the date column; a wheel turn over it scrolls rows.
    l.view().horizontalScrollBar()->setValue(l.view().horizontalScrollBar()->maximum());
    QWidget *fixedVp = l.g.dbgFrozen->viewport();
    const QPoint p(10, 10);
    QWheelEvent wheel(p, fixedVp->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(fixedVp, &wheel);
    EXPECT_EQ(l.bar().value(), QApplication::wheelScrollLines());

    // A row made taller makes every row taller, in the fixed column too.
    const int tall = l.rowHeight() + 11;
    l.view().verticalHeader()->resizeSection(0, tall);
    QApplication::processEvents();
    EXPECT_EQ(l.rowHeight(), tall);
    for (int w = 0; w < l.view().model()->rowCount(); ++w)
        EXPECT_EQ(l.view().rowHeight(w), tall);
    EXPECT_EQ(l.g.dbgFrozen->rowHeight(1), tall);
    EXPECT_EQ(l.bar().maximum(), kRows - l.fullRows());
    const int top = l.bar().value();
    EXPECT_EQ(l.rowAt(tall + tall / 2), top + 1);
}
