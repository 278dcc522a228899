// The insert dates of notes on the viewer's clock: the database stamps notes in UTC, the
// samples come shifted by the viewer's time shift, and the note dialog shows both on the
// samples' clock, for the note and for its earlier versions.
#include "db/sqlite/QuorSqliteProcs.h"
#include "db/uQuorDMBase.h"
#include "model/TFlatItem.h"
#include "model/TQuorViewerSettings.h"
#include "ui/grid/QuorHistoryTableModel.h"
#include "ui/grid/TfQuorNote.h"
#include "ui/grid/TfrQuorHistoryGrid.h"
#include "ui/viewer/TfrQuorInterval.h"

#include "DemoViewerFixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace quortest;

namespace {

// The first value cell whose sample exists: its sample and the cell's centre.
std::pair<TFlatItem *, QPoint> FirstSampleCell(TfrQuorDataGrid &g)
{
    QuorHistoryTableModel *m = g.Model();
    for (int r = 0; r < std::min(m->rowCount(), 50); ++r)
        for (int c = 1; c < m->columnCount(); ++c) {
            const TQuorGridColumn *col = m->Column(c);
            if (!col || !col->Channel || col->Field < 0 || m->Table()->IsNull(r, col->Field))
                continue;
            if (TFlatItem *it = m->NoteItem(r, *col)) {
                g.dbgData->scrollTo(m->index(r, c));
                return {it, g.dbgData->visualRect(m->index(r, c)).center()};
            }
        }
    return {nullptr, {}};
}

// The clock of the database's note stamps for the length of a scope.
struct DatabaseClock {
    explicit DatabaseClock(TDateTime AUtc) { quorsqlite::setClock([AUtc] { return AUtc; }); }
    ~DatabaseClock() { quorsqlite::setClock(nullptr); }
};

} // namespace

TEST(NoteInsertDates, NoteDialogShowsInsertDatesShiftedAsTheSamples)
{
    DemoViewer v;
    ASSERT_TRUE(v.Start());
    TfrQuorViewer &f = *v.f;
    TQuorViewerKernel &k = v.k();
    // A manual shift of two and a half hours, unlike any zone the machine may run in.
    TQuorViewerSettings s;
    s.Assign(*k.Settings);
    s.FlgTimeShiftFromOS = false;
    s.TimeShift = 150;
    k.ApplyViewerSettings(nullptr, s);
    ASSERT_EQ(k.TimeShift(), 150);
    ASSERT_TRUE(v.LoadSixHours(1));
    TfrQuorDataGrid &g = *f.frDataGrid;
    const auto [item, centre] = FirstSampleCell(g);
    ASSERT_NE(item, nullptr);

    // Two versions of the note, stamped by the database at 08:00 and 09:15 UTC.
    QString typed;
    f.ExecNoteDialog = [&](TfInsertNote &d) {
        d.show();
        d.eNote->setPlainText(typed);
        d.bOk->click();
        return d.result();
    };
    const auto write = [&](const QString &AText, TDateTime AUtc) {
        const DatabaseClock clock(AUtc);
        typed = AText;
        QTest::mouseClick(g.dbgData->viewport(), Qt::RightButton, {}, centre);
        g.pmMenu->hide();
        g.miInsertNote->trigger();
    };
    write(QStringLiteral("first"), dt::encodeDateTime(2026, 6, 15, 8, 0, 0));
    write(QStringLiteral("second"), dt::encodeDateTime(2026, 6, 15, 9, 15, 0));
    ASSERT_TRUE(item->NoteExists);
    ASSERT_EQ(item->Note(), QStringLiteral("second"));

    // Shown: both dates on the samples' clock, 150 minutes past the database's UTC stamps.
    QString date, histDate, histText;
    f.ExecNoteDialog = [&](TfInsertNote &d) {
        d.show();
        date = d.lDate->text();
        histDate = d.lDateHist->text();
        histText = d.eNoteHist->toPlainText();
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(g.dbgData->viewport(), Qt::RightButton, {}, centre);
    g.pmMenu->hide();
    g.miShowNote->trigger();
    EXPECT_EQ(date, StdDateTimeText(dt::encodeDateTime(2026, 6, 15, 11, 45, 0))) << date.toStdString();
    EXPECT_EQ(histText, QStringLiteral("first"));
    EXPECT_EQ(histDate, StdDateTimeText(dt::encodeDateTime(2026, 6, 15, 10, 30, 0))) << histDate.toStdString();
}
