// Sample times in local zones with clock changes: the history grid and the CSV export show
// every stored time as it is stored, also where the local clock skips or repeats an hour.
#include "HistoryGridShow.h"
#include "UiPictures.h"
#include "UsLocale.h"
#include "WallClockDays.h"

#include "ui/grid/QuorHistoryCsvExport.h"
#include "ui/grid/QuorHistoryTableModel.h"
#include "ui/grid/QuorHistoryGridView.h"
#include "ui/grid/TfrQuorHistoryGrid.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLocale>
#include <QTableView>

using namespace gridfix;

namespace {

using quortest::UsLocale;

} // namespace

TEST(WallClockGrid, EveryRowShowsItsTimeAcrossBothClockChanges)
{
    for (const ZoneCase &c : Zones) {
        const quortest::LocalZone zone(c.zone);
        ChangeDays days(c);
        TfrQuorDataGrid g;
        g.SetDateTimeFormat(QStringLiteral("dd.MM.yyyy  hh:mm:ss"));
        showLoaded(g, 700, 500, days.f.chans, days.table);
        // Every row of the table, and the rows the grid and its fixed column have in sight.
        QuorHistoryTableModel &m = *g.Model();
        ASSERT_EQ(m.rowCount(), days.dateTimes.size()) << c.zone;
        QStringList shown;
        for (int r = 0; r < m.rowCount(); ++r)
            shown << m.data(m.index(r, 0)).toString();
        EXPECT_EQ(shown, days.dateTimes) << c.zone;
        for (QTableView *view : {static_cast<QTableView *>(g.dbgData), g.dbgFrozen}) {
            QAbstractItemModel *w = view->model();
            ASSERT_GT(w->rowCount(), 10) << c.zone;
            for (int r = 0; r < w->rowCount(); ++r) {
                const int row = g.dbgData->SourceRow(w->index(r, 0));
                ASSERT_GE(row, 0) << c.zone;
                EXPECT_EQ(w->data(w->index(r, 0)).toString(), days.dateTimes[row]) << c.zone << " row " << row;
            }
        }
        if (c.zone == quortest::Chatham) {
            // The hour the clock skips in September in sight (rows 48 to 59).
            g.dbgData->scrollTo(m.index(44, 0), QAbstractItemView::PositionAtTop);
            uipics::savePictureOf(g, QStringLiteral("grid_chatham_skipped_hour"));
        }
    }
}

TEST(WallClockGrid, CsvExportWritesEveryTimeInOneAndInTwoColumns)
{
    UsLocale us;
    for (const ZoneCase &c : Zones) {
        const quortest::LocalZone zone(c.zone);
        ChangeDays days(c);
        for (const bool twoCols : {false, true}) {
            TQuorCsvOptions o;
            o.Separator = QLatin1Char(',');
            o.TwoColsForDateTime = twoCols;
            const TQuorHistoryCsvExport job(days.table, days.f.chans, o);
            QByteArray bytes;
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            ASSERT_FALSE(job.ExportCsvRows(buf, nullptr));
            QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 3 + days.dateTimes.size()) << c.zone;
            lines = lines.mid(3);
            for (int r = 0; r < lines.size(); ++r) {
                const QString when = twoCols ? QStringLiteral("\"%1\",\"%2\"").arg(days.dates[r], days.times[r])
                                             : QStringLiteral("\"%1\"").arg(days.dateTimes[r]);
                EXPECT_EQ(lines[r], when + QStringLiteral(",\"%1\"").arg(20 + 0.1 * r, 0, 'f', 1))
                    << c.zone << " row " << r;
            }
        }
    }
}
