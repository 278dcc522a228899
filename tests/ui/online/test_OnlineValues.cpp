// The online values frame over a scripted online-values dataset: columns, refresh with the kept
// selection, error panel, restrict filter, ordering, painting of every data type, the history
// length and the chart entry points.
#include "db/QuorProcDataset.h"
#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/TDateTime.h"
#include "platform/UiSeam.h"
#include "ui/QuorElidedLabel.h"
#include "ui/online/TfrQuorOnlineValues.h"

#include "TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QStatusBar>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Stands in for the current time in rows that set no date, so the painted sample times don't
// depend on when the test runs.
const TDateTime T0 = 46000.5;

// The ids and serial numbers must agree with rowset(): channel 3 has virtual id 3, serial 1003 and
// name "Dev3" in both. Serials grow with the id, so sorting by serial also sorts by id.
TDeviceChannel chan(int id, TDataType type, int devType = 0, const QString &dev = {})
{
    TDeviceChannel d;
    d.SerialNumber = 1000 + id;
    d.IdVirtualChannel = id;
    d.DevType = TDevType(devType);
    d.DataType = type;
    d.DevName = dev.isEmpty() ? QString("Dev%1").arg(id) : dev;
    d.ChanName = QString("Ch%1").arg(id);
    d.PhysChanNumber = 1;
    d.IsOnline = true;
    d.BinDesc0 = "off";
    d.BinDesc1 = "on";
    return d;
}

// Kept an aggregate so that tests can write {i} or {1, 1, 30.0, false, false, true}. Those lists
// are positional, so a member added in the middle shifts the values after it.
struct Row {
    int id;
    int fresh = 1;
    double value = 1.5;
    bool bin = false;
    bool a1 = false, a2 = false;
    TDateTime date = T0;
    QString name = {}; // empty: "Dev<id>"
};

// Builds one read's result. The values in each row match Columns by position alone, so a column
// must be added to both lists at the same place.
TQuorRowSet rowset(const std::vector<Row> &rows)
{
    TQuorRowSet s;
    s.Columns = QStringList{"id_virtual_channel", "is_fresh", "is_warning", "serial_number", "phys_chan_number",
                            "value", "anlg_value", "bin_value", "anlg_value_min", "anlg_value_max", "is_alarm_on",
                            "alarm_1_lo", "alarm_2_hi", "sample_date_time", "freshness_in_sec", "order_dev_name"};
    // Most cells are derived from the row: {1, 1, 30.0, false, false, true} gives serial 1001,
    // is_warning 1 (odd id), minimum 29, maximum 31, is_alarm_on 1, alarm_1_lo 0 and alarm_2_hi 1.
    for (const Row &r : rows)
        s.Rows.push_back(QVariantList{r.id, r.fresh, r.id % 2, 1000 + r.id, 1, r.value, r.value, r.bin, r.value - 1,
                                      r.value + 1, (r.a1 || r.a2) ? 1 : 0, r.a1 ? 1 : 0, r.a2 ? 1 : 0, r.date, 12,
                                      r.name.isEmpty() ? QString("Dev%1").arg(r.id) : r.name});
    return s;
}

// The frame's link holds plain pointers to the lists and the settings, and the lambdas capture
// this. The frame is therefore declared last, to be destroyed first, and a Fixture must stay where
// it was built.
struct Fixture {
    TQuorChannelInfoList all{true};
    TQuorChannelInfoList online{false};
    TQuorChannelInfoList chart{false};
    TQuorViewerSettings settings;
    std::vector<Row> rows;
    // Looked at on every read, so a test can break the connection and mend it between two
    // refreshes.
    bool fail = false;
    TQuorProcDataset dataset{[this] {
        if (fail)
            throw std::runtime_error("connection lost");
        return rowset(rows);
    }};
    // Lengths in seconds of the selections the frame asked for. The callback only records them, so
    // no selection ends by itself: a test ends it with StartOnlineChart.
    std::vector<int> started;
    TfrQuorOnlineValues frame;

    Fixture()
    {
        // With every option bit on, ColumnOf finds each optional column in the tests below.
        settings.OnlineValuesCols.set();
        TQuorOnlineKernelLink link;
        link.AllChannels = &all;
        link.OnlineChannels = &online;
        link.OnlineChartChannels = &chart;
        link.Settings = &settings;
        link.SelectOnlineFlatData = [this](int len) { started.push_back(len); };
        // The link goes in before the columns are set up, because it is what leads the frame to
        // the option bits.
        frame.SetKernelLink(link);
        frame.SetupOnlineColumns();
        frame.resize(1400, 500);
    }
    // What the kernel does at every online refresh: reads the rows, then shows them here.
    void refresh()
    {
        // Taken before Open(), which makes the dataset active. If Open() or Refresh() throws,
        // ShowOnlineRows is not reached and the frame keeps its old rows.
        const bool first = !dataset.Active();
        if (first)
            dataset.Open();
        else
            dataset.Refresh();
        frame.ShowOnlineRows(dataset.Rows, first);
    }
    // Adds a channel and its row together, with ids 1 to n, so no row lacks its channel. The grid
    // shows them only after refresh(). A second call on the same fixture would repeat the ids.
    void addChannels(int n, TDataType type = dtRqAnlg)
    {
        for (int i = 1; i <= n; ++i) {
            all.Add(std::make_unique<TQuorChannelInfo>(chan(i, type)));
            rows.push_back({i});
        }
    }
};

} // namespace

TEST(OnlineValues, FormatAgeAndOrderRewrite)
{
    // Zero parts are left out except the seconds, and the sign is dropped: 86400 is "1d 0s", and
    // -3725 reads like 3725 = 3600 + 2 * 60 + 5.
    const std::pair<qint64, const char *> ages[] = {
        {3725, "1h 2m 5s"}, {86400, "1d 0s"}, {59, "59s"}, {0, "0s"}, {-3725, "1h 2m 5s"}, {90061, "1d 1h 1m 1s"}};
    for (const auto &a : ages)
        EXPECT_EQ(QuorOnline::FormatAge(a.first), QString::fromLatin1(a.second)) << a.first;

    struct OrderCase {
        const char *in;
        int order;
        const char *out;
    };
    // Commas become semicolons and a direction in either letter case becomes :D or :A; with none
    // given, no suffix is added. Order 1 swaps serial_number for order_dev_name and leaves other
    // fields alone, so "value desc" is the same under it.
    const OrderCase orders[] = {
        {"serial_number, phys_chan_number", 0, "serial_number; phys_chan_number"},
        {"serial_number DESC, phys_chan_number asc", 0, "serial_number:D; phys_chan_number:A"},
        {"serial_number, phys_chan_number DESC", 1, "order_dev_name; phys_chan_number:D"},
        {"value desc", 1, "value:D"},
    };
    for (const OrderCase &c : orders)
        EXPECT_EQ(QuorOnline::OrderToIndexFieldNames(c.in, c.order), QString::fromLatin1(c.out)) << c.in;
}

TEST(OnlineValues, ColumnsFollowTheOptions)
{
    Fixture f;
    // Reads the model on each call, so the same lambda serves before and after the columns are
    // rebuilt.
    auto fields = [&f] {
        QStringList out;
        for (const auto &c : f.frame.Model()->Columns())
            out << c.FieldName;
        return out;
    };
    EXPECT_EQ(fields(), (QStringList{"is_warning", "is_fresh", "serial_number", "phys_chan_number", "value",
                                     "anlg_value_min", "anlg_value_max", "is_alarm_on", "sample_date_time",
                                     "freshness_in_sec", "warning_msg"}));
    TOnlineValuesCols cols;
    // The argument takes the place of the settings, which still have every bit on. Two bits give
    // five columns, because the device, the channel number and the value are there whatever the
    // options say.
    cols.set(ovcIsFresh).set(ovcMsg);
    f.frame.SetupOnlineColumns(cols);
    EXPECT_EQ(fields(), (QStringList{"is_fresh", "serial_number", "phys_chan_number", "value", "warning_msg"}));
    EXPECT_EQ(f.frame.Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Fresh"));
    EXPECT_EQ(f.frame.dbgOnlineValues->columnWidth(1), 180);
}

TEST(OnlineValues, HistoryLengthInSixtyFourBitsAndTooLongIsRefused)
{
    // Collects the message boxes in seam.boxes, where they can be counted and read.
    ScriptedUiSeam seam;
    Fixture f;
    auto *cb = f.frame.cbChartPredefIntervals;
    ASSERT_EQ(cb->count(), 17);
    EXPECT_EQ(cb->itemText(0), QStringLiteral("1 minute"));
    EXPECT_EQ(f.frame.GetHistLenInSec(), 60);
    cb->setCurrentIndex(15);
    EXPECT_EQ(cb->itemText(15), QStringLiteral("7 days"));
    EXPECT_EQ(f.frame.GetHistLenInSec(), 604800);
    EXPECT_TRUE(f.frame.EUserChartInterval->isHidden());
    // The last entry, index 16, is the user's own interval. A change made in code does not emit
    // Qt's activated signal, so the test calls the handler itself to show the spin box.
    cb->setCurrentIndex(16);
    f.frame.cbChartPredefIntervalsSelect();
    EXPECT_FALSE(f.frame.EUserChartInterval->isHidden());
    f.frame.EUserChartInterval->setValue(3);
    // Three minutes, hours and days: 3 * 60, 3 * 3600 and 3 * 86400 seconds.
    const std::pair<int, qint64> units[] = {{0, 180}, {1, 10800}, {2, 259200}};
    for (const auto &u : units) {
        f.frame.cbTimeUnits->setCurrentIndex(u.first);
        EXPECT_EQ(f.frame.GetHistLenInSec(), u.second);
    }
    // The unit is still days from the loop, so this is 1000000000 * 86400 seconds, far beyond the
    // 2147483647 a 32-bit integer holds. The spin box's range must reach a billion, since setValue
    // clamps to it.
    f.frame.EUserChartInterval->setValue(1000000000);
    EXPECT_EQ(f.frame.GetHistLenInSec(), 86400000000000LL) << "no 32-bit wrap";

    // Two channels rule out the other refusals, an empty list and more than a hundred, so the box
    // can only be about the length. SelectOnlineFlatData takes an int, which could not carry this
    // one.
    f.addChannels(2);
    f.refresh();
    f.frame.sbChartAllClick();
    EXPECT_TRUE(f.started.empty()) << "a length above the select's limit starts nothing";
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Information);

    // A unit without a known factor must raise instead of giving a wrong length.
    f.frame.cbTimeUnits->addItem("weeks");
    f.frame.cbTimeUnits->setCurrentIndex(3);
    EXPECT_THROW(f.frame.GetHistLenInSec(), EQuorAppView);
}

TEST(OnlineValues, RefreshKeepsTheSelectionAndTheCurrentRowAndShowsTheAge)
{
    Fixture f;
    f.addChannels(5);
    f.refresh();
    EXPECT_TRUE(f.dataset.Active());
    EXPECT_EQ(f.frame.VisibleIds(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(f.frame.StatusText(), QStringLiteral("last refresh was before 0 seconds     "));
    // Moves the age off zero, so the zero expected after the next refresh proves that showing rows
    // resets it.
    f.frame.ShowRefreshAge(nullptr, 4);
    EXPECT_EQ(f.frame.StatusText(), QStringLiteral("last refresh was before 4 seconds     "));

    // The second argument is the current row's channel, which is tracked apart from the selection.
    f.frame.SelectIds({2, 3, 5}, 3);
    ASSERT_EQ(f.frame.SelectedIds(), (std::vector<int>{2, 3, 5}));
    // Channel 5 disappears from the rows, a new value arrives for the others.
    f.rows.erase(f.rows.begin() + 4);
    for (Row &r : f.rows)
        r.value += 1;
    f.refresh();
    EXPECT_EQ(f.frame.SelectedIds(), (std::vector<int>{2, 3}));
    EXPECT_EQ(f.frame.CurrentId(), 3);
    // Every value went from 1.5 to 2.5, which shows that the rows were really replaced while the
    // selection was kept.
    EXPECT_EQ(f.frame.Model()->Field(0, "anlg_value").toDouble(), 2.5);
    EXPECT_EQ(f.frame.StatusText(), QStringLiteral("last refresh was before 0 seconds     "));
}

TEST(OnlineValues, AMonitorErrorEmptiesTheGridAndTheNextRefreshShowsTheRowsAgain)
{
    Fixture f;
    f.addChannels(3);
    f.refresh();
    f.fail = true;
    EXPECT_THROW(f.refresh(), std::exception);
    EXPECT_EQ(f.frame.Proxy()->rowCount(), 3) << "a failed read tells the frame nothing";
    // The error reaches the frame by its own call, made here by hand in the kernel's place. The
    // checks use isHidden() because the frame is never shown, and isVisible() would be false for
    // any child of it.
    f.frame.ShowOnlineError(nullptr, "[Online monitoring error] [On refresh] connection lost");
    EXPECT_FALSE(f.frame.pErrorInfo->isHidden());
    EXPECT_EQ(f.frame.lErrorInfo->text(), QStringLiteral("[Online monitoring error] [On refresh] connection lost"));
    EXPECT_EQ(f.frame.Proxy()->rowCount(), 0);

    f.fail = false;
    f.frame.ShowRefreshAge(nullptr, 3);
    f.refresh();
    EXPECT_TRUE(f.dataset.Active());
    EXPECT_TRUE(f.frame.pErrorInfo->isHidden());
    EXPECT_EQ(f.frame.Proxy()->rowCount(), 3);
    EXPECT_EQ(f.frame.StatusText(), QStringLiteral("last refresh was before 0 seconds     "));
}

TEST(OnlineValues, RestrictFilterShowsOnlyTheChosenOnlineChannels)
{
    Fixture f;
    f.addChannels(8);
    f.refresh();
    f.frame.sbRestrict->setChecked(true);
    f.frame.ApplyRestrictFilter();
    // No chosen channel gives a condition that is false for each row. Leaving the filter empty
    // would show all eight.
    EXPECT_EQ(f.frame.Proxy()->Filter(), QStringLiteral("1 = 0"));
    EXPECT_EQ(f.frame.Proxy()->rowCount(), 0) << "restrict with no chosen channel shows nothing";

    f.online.Add(f.all.GetByDbIdChannel(3));
    f.online.Add(f.all.GetByDbIdChannel(7));
    // The filter text is built from the online list at this call, so a change to that list needs
    // it before the grid follows.
    f.frame.HandleSelectionRecomputed(nullptr);
    EXPECT_EQ(f.frame.Proxy()->Filter(), QStringLiteral("id_virtual_channel in (3, 7)"));
    EXPECT_EQ(f.frame.VisibleIds(), (std::vector<int>{3, 7}));
    f.refresh();
    EXPECT_EQ(f.frame.VisibleIds(), (std::vector<int>{3, 7})) << "the filter outlives a refresh";

    f.frame.sbRestrict->setChecked(false);
    f.frame.ApplyRestrictFilter();
    EXPECT_FALSE(f.frame.Proxy()->Filtered());
    EXPECT_EQ(f.frame.Proxy()->rowCount(), 8);
}

TEST(OnlineValues, TitleClicksAndTheNameOrderRewriteTheIndex)
{
    Fixture f;
    // By serial the ids run 1, 2, 3; by name 2, 3, 1 (Attic, Barn, Cellar); by value, which is 10
    // - i, 3, 2, 1. The visible ids therefore tell which order is in force.
    const char *names[] = {"Cellar", "Attic", "Barn"};
    for (int i = 1; i <= 3; ++i) {
        f.all.Add(std::make_unique<TQuorChannelInfo>(chan(i, dtRqAnlg, 0, names[i - 1])));
        f.rows.push_back({i, 1, double(10 - i), false, false, false, T0, names[i - 1]});
    }
    f.refresh();
    EXPECT_EQ(f.frame.Proxy()->IndexFieldNames(), QStringLiteral("serial_number; phys_chan_number"));
    EXPECT_EQ(f.frame.VisibleIds(), (std::vector<int>{1, 2, 3}));

    const int devCol = f.frame.Model()->ColumnOf("serial_number");
    // The grid starts ascending by device, so the first click on that title turns it round, and
    // also drops phys_chan_number from the index.
    f.frame.dbgOnlineValuesTitleClick(devCol);
    EXPECT_EQ(f.frame.Proxy()->IndexFieldNames(), QStringLiteral("serial_number:D"));
    EXPECT_EQ(f.frame.VisibleIds(), (std::vector<int>{3, 2, 1}));
    f.frame.dbgOnlineValuesTitleClick(devCol);
    EXPECT_EQ(f.frame.VisibleIds(), (std::vector<int>{1, 2, 3}));

    // Ordered by name, the device title orders by the device names.
    f.settings.SelectDevChansOrder = 1;
    // Only the index is rewritten to the name field. OrderFields() stays serial_number, as the
    // check after the next click shows, so the choice of name order can change without losing the
    // user's column.
    f.frame.ReapplyOrder();
    EXPECT_EQ(f.frame.Proxy()->IndexFieldNames(), QStringLiteral("order_dev_name"));
    EXPECT_EQ(f.frame.VisibleIds(), (std::vector<int>{2, 3, 1}));

    // Min value has no sort toggle.
    f.frame.dbgOnlineValuesTitleClick(f.frame.Model()->ColumnOf("anlg_value_min"));
    EXPECT_EQ(f.frame.OrderFields(), QStringLiteral("serial_number"));
    f.frame.dbgOnlineValuesTitleClick(f.frame.Model()->ColumnOf("value"));
    EXPECT_EQ(f.frame.VisibleIds(), (std::vector<int>{3, 2, 1})) << "values 7, 8, 9";
}

TEST(OnlineValues, EveryDataTypeAndAnUnknownChannelPaintWithoutRaising)
{
    Fixture f;
    // The remainders mix the states over the types: t = 5 gives channel 6 with device type 5,
    // fresh, binary on and alarm 1. Device types run from 0 to 12 and start again at t = 13.
    for (int t = 0; t < 16; ++t) {
        f.all.Add(std::make_unique<TQuorChannelInfo>(chan(t + 1, TDataType(t), t % 13)));
        f.rows.push_back({t + 1, t % 3 == 0 ? 0 : 1, 2.25, t % 2 == 1, t % 4 == 1, t % 4 == 2});
    }
    f.all.Add(std::make_unique<TQuorChannelInfo>(chan(17, dtRqAnlg, 13)));  // a device type the grid does not know
    f.rows.push_back({17});
    f.rows.push_back({99});  // a channel the list lacks
    int reloads = 0;
    // Counts and nothing more, so channel 99 stays missing for the rest of the test.
    f.frame.OnReloadChannels = [&](QObject *) { ++reloads; };
    f.refresh();
    f.frame.SelectIds({2, 5}, 5);
    f.frame.show();
    QImage img;
    EXPECT_NO_THROW(img = f.frame.dbgOnlineValues->grab().toImage());
    EXPECT_FALSE(img.isNull());
    // The reload is asked for from the event loop and not within the paint, so events must run
    // before the count is read.
    QApplication::processEvents();
    EXPECT_EQ(reloads, 1) << "the missing channel asks for one reload after the paint";
    // A reload that does not bring the channel back: later paints do not reload again (they
    // would reload without end), the next refresh may ask once more.
    for (int i = 0; i < 5; ++i) {
        EXPECT_NO_THROW(f.frame.dbgOnlineValues->grab());
        QApplication::processEvents();
    }
    EXPECT_EQ(reloads, 1);
    // New rows arm the request again, which limits the reloads to one for each refresh.
    f.refresh();
    EXPECT_NO_THROW(f.frame.dbgOnlineValues->grab());
    QApplication::processEvents();
    EXPECT_EQ(reloads, 2);
}

TEST(OnlineValues, AlarmBoxesAndWarningTextArePainted)
{
    Fixture f;
    f.all.Add(std::make_unique<TQuorChannelInfo>(chan(1, dtRqAnlg)));
    f.rows.push_back({1, 1, 30.0, false, false, true});  // alarm 2 (high) on, fresh
    f.refresh();
    // Row highlighting or a focus mark could cover the box colours. An invalid index leaves no
    // current row.
    f.frame.dbgOnlineValues->selectionModel()->clearSelection();
    f.frame.dbgOnlineValues->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    f.frame.show();
    // The viewport is grabbed, not the whole table, because visualRect() counts from the
    // viewport's corner; the headers would shift every pixel.
    const QImage img = f.frame.dbgOnlineValues->viewport()->grab().toImage();
    const int col = f.frame.Model()->ColumnOf("is_alarm_on");
    // The view shows the proxy, so the index must come from it. The pixel checks take image and
    // widget coordinates as equal, which holds at a device pixel ratio of 1.
    const QRect cell = f.frame.dbgOnlineValues->visualRect(f.frame.Proxy()->index(0, col));
    // The upper box (alarm 2) is red, the lower one (alarm 1) white.
    EXPECT_EQ(img.pixelColor(cell.center().x(), cell.top() + 5), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(cell.center().x(), cell.top() + 13), QColor(Qt::white));
}

TEST(OnlineValues, ChartEntryPointsAndTheHundredChannelLimit)
{
    ScriptedUiSeam seam;
    Fixture f;
    f.frame.sbChartAllClick();
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].text, QStringLiteral("There are no channels selected in online monitor to show chart."));

    // One channel above the limit.
    f.addChannels(101);
    f.refresh();
    f.frame.sbChartAllClick();
    ASSERT_EQ(seam.boxes.size(), 2u);
    EXPECT_EQ(seam.boxes[1].text,
              QStringLiteral("Maximally 100 channels can be viewed in chart. Restrict the selection."));
    EXPECT_TRUE(f.chart.IsEmpty());
    EXPECT_TRUE(f.started.empty());

    // Takes channel 101 out of the list but not out of the rows. The next click charts 100, so a
    // row whose channel is unknown does not count towards the limit.
    f.all.Delete(100);
    f.frame.sbChartAllClick();
    EXPECT_EQ(f.chart.Count(), 100);
    // The 60 is the first predefined interval, one minute.
    EXPECT_EQ(f.started, (std::vector<int>{60}));
    // While that selection runs another request is refused; its end frees the buttons.
    EXPECT_FALSE(f.frame.sbChart->isEnabled());
    EXPECT_FALSE(f.frame.cbChartPredefIntervals->isEnabled());
    // A direct call gets past the disabled button, so this shows that the handler itself refuses
    // while a selection runs.
    f.frame.sbChartClick();
    EXPECT_EQ(f.chart.Count(), 100);
    EXPECT_EQ(f.started.size(), 1u);
    // No data and sdrCancelled end the selection without a chart. This is needed before each
    // further request.
    f.frame.StartOnlineChart(nullptr, 0, sdrCancelled);
    EXPECT_TRUE(f.frame.sbChart->isEnabled());

    // The chart of the selected rows: the multi-selection, or the current row.
    f.frame.SelectIds({4, 9}, 9);
    f.frame.sbChartClick();
    ASSERT_EQ(f.chart.Count(), 2);
    EXPECT_EQ(f.chart[0]->GetDbIdChannel() + f.chart[1]->GetDbIdChannel(), 13);
    f.frame.StartOnlineChart(nullptr, 0, sdrCancelled);
    f.frame.dbgOnlineValues->selectionModel()->clearSelection();
    // Nothing selected and channel 7 current: the chart falls back to the current row.
    f.frame.SelectIds({}, 7);
    f.frame.sbChartClick();
    ASSERT_EQ(f.chart.Count(), 1);
    EXPECT_EQ(f.chart[0]->GetDbIdChannel(), 7);
    EXPECT_EQ(f.frame.CurrentId(), 7);
    // All channels, then 4 and 9, then 7. The request refused in between left no entry.
    EXPECT_EQ(f.started.size(), 3u);
}

TEST(OnlineValues, ProgressPanelStepsAndCancel)
{
    Fixture f;
    int cancels = 0;
    f.frame.OnCancelSelectData = [&](QObject *) { ++cancels; };
    f.frame.ShowSelectProgress(true);
    EXPECT_FALSE(f.frame.pMiningData->isHidden());
    EXPECT_EQ(f.frame.lStepInfo->text(), QStringLiteral("Starting..."));
    f.frame.ShowSelectStep(ssMining, 40);
    EXPECT_EQ(f.frame.lStepInfo->text(), QStringLiteral("Mining data..."));
    EXPECT_EQ(f.frame.lStepPos->text(), QStringLiteral("Step 3 from 4."));
    f.frame.ShowSelectStep(ssDone, 100);
    EXPECT_EQ(f.frame.lStepPos->text(), QString());
    // The button only passes the wish on. The panel's closing is checked after StartOnlineChart
    // reports the end.
    f.frame.bCancelSelectDataClick();
    EXPECT_EQ(cancels, 1);
    f.frame.StartOnlineChart(nullptr, 0, sdrCancelled);
    EXPECT_TRUE(f.frame.pMiningData->isHidden());
}

// A notice longer than the status line has room for is cut with an ellipsis inside the window,
// never at its edge, and is whole in the tool tip; the window is not pushed wider by it.
TEST(OnlineValues, ALongStatusNoticeIsElidedInsideTheWindowAndWholeInItsToolTip)
{
    Fixture f;
    f.addChannels(2);
    f.refresh();
    const QString notice = "The database is locked by another program; the online values were not read. "
                           "(The database is locked by another program; the channel list was not read.)";
    f.frame.ShowRefreshNotice(nullptr, notice);
    f.frame.resize(640, 400);
    f.frame.show();
    QApplication::processEvents();
    // A plain label would ask for the width of its whole text and force the window wider.
    EXPECT_LE(f.frame.minimumSizeHint().width(), 640);
    auto *panel = f.frame.StatusPanel1;
    // The panel's own rectangle starts at zero, so it is mapped into the status bar before the
    // right edges are compared.
    const QRect inBar(panel->mapTo(f.frame.StatusBar, QPoint(0, 0)), panel->size());
    EXPECT_LE(inBar.right(), f.frame.StatusBar->rect().right());
    EXPECT_EQ(f.frame.NoticeText(), notice);
    EXPECT_EQ(panel->toolTip(), notice);
    EXPECT_TRUE(panel->shownText().endsWith(QChar(0x2026))) << panel->shownText().toStdString();
    // Without the one ellipsis character, what is left must be the beginning of the notice: the
    // cut is at the end, not in the middle.
    EXPECT_TRUE(notice.startsWith(panel->shownText().chopped(1)));
    // save() makes no directories. The picture is for looking at and is not checked.
    QDir().mkpath(QStringLiteral(QUOR_BINARY_DIR "/artifacts"));
    f.frame.StatusBar->grab().save(QStringLiteral(QUOR_BINARY_DIR "/artifacts/online_status_elided.png"));

    // With room enough the whole notice shows.
    f.frame.resize(1800, 400);
    // The new width reaches the panel through layout events, so the text is cut anew only after
    // they run.
    QApplication::processEvents();
    EXPECT_EQ(panel->shownText(), notice);
}
