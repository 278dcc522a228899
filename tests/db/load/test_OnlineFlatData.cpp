// The online chart's new points from the rows of the online values: the newest date per
// channel, at most one point per channel and refresh, no point from before the chart, the
// interruption mark after a stale period, and the flag columns in both of their forms.
#include "db/load/QuorFlatDataFill.h"
#include "db/load/QuorOnlineFlatData.h"
#include "db/QuorOnlineValuesRow.h"
#include "model/TFlatData.h"
#include "model/TFlatItem.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/TDateTime.h"

#include <gtest/gtest.h>

namespace {

const TDateTime T0 = 46000.5;

TDeviceChannel chan(int id, TDataType type)
{
    TDeviceChannel d;
    d.SerialNumber = 1000 + id;
    d.IdVirtualChannel = id;
    d.DataType = type;
    d.DevName = QString("Dev%1").arg(id);
    d.ChanName = QString("Ch%1").arg(id);
    d.IsOnline = true;
    return d;
}

struct Row {
    int id;
    int fresh = 1;
    double value = 4.0;
    bool bin = true;
    bool a1 = true, a2 = false;
    TDateTime date = T0;
};

// The columns as the online-values procedure delivers them (integers for the flags).
TQuorRowSet rowset(const std::vector<Row> &rows)
{
    TQuorRowSet s;
    s.Columns = QStringList{"id_virtual_channel", "is_fresh",   "anlg_value",      "bin_value",
                            "alarm_1_lo",         "alarm_2_hi", "sample_date_time"};
    for (const Row &r : rows)
        s.Rows.push_back(QVariantList{r.id, r.fresh, r.value, r.bin, r.a1 ? 1 : 0, r.a2 ? 1 : 0, r.date});
    return s;
}

} // namespace

TEST(OnlineFlatData, LastChartValuesKeepOneDatePerChannel)
{
    TLastChartValues v;
    v.Add(3, T0);
    EXPECT_THROW(v.Add(3, T0), std::exception);
    EXPECT_TRUE(v.Exists(3));
    EXPECT_EQ(v.IndexOf(4), -1);
    EXPECT_FALSE(v.IsNewer(3, T0 + 0.4 * dt::OneMillisecond)) << "less than a millisecond counts as equal";
    EXPECT_TRUE(v.IsNewer(3, dt::incMilliSecond(T0, 1)));
    EXPECT_FALSE(v.IsNewer(3, dt::incMilliSecond(T0, -5)));
    v.UpdateDate(3, dt::incSecond(T0, 5));
    EXPECT_EQ(v.GetItem(0).Date, dt::incSecond(T0, 5));
    EXPECT_THROW(v.IsNewer(9, T0), std::exception);
    EXPECT_THROW(v.UpdateDate(9, T0), std::exception);
}

TEST(OnlineFlatData, FlagColumnsAsBooleansOrAsIntegers)
{
    EXPECT_TRUE(TQuorOnlineValuesRow::FlagOf(QVariant(true)));
    EXPECT_FALSE(TQuorOnlineValuesRow::FlagOf(QVariant(false)));
    EXPECT_TRUE(TQuorOnlineValuesRow::FlagOf(QVariant(1)));
    EXPECT_FALSE(TQuorOnlineValuesRow::FlagOf(QVariant(2)));
    EXPECT_FALSE(TQuorOnlineValuesRow::FlagOf(QVariant()));

    const TQuorRowSet rows = rowset({{7}, {9, 0}});
    EXPECT_EQ(TQuorOnlineValuesRow::RowOf(rows, 9), 1);
    EXPECT_EQ(TQuorOnlineValuesRow::RowOf(rows, 8), -1);
    const TQuorOnlineValuesRow r(rows, 1);
    EXPECT_EQ(r.Id(), 9);
    EXPECT_FALSE(r.Fresh());
    EXPECT_TRUE(r.Alarm1());
    EXPECT_FALSE(r.Alarm2());
    EXPECT_FALSE(r.Warning()) << "an absent column reads as not set";
}

TEST(OnlineFlatData, AtMostOneNewPointPerChannelAndInterruptionsAreMarked)
{
    TQuorChannelInfoList all{true};
    TQuorChannelInfoList chart{false};
    const TDataType types[] = {dtRqAnlg, dtRqBin, dtMulAlrm, dtSensAlrm, dtLoggerAnlg};
    std::vector<Row> rows;
    for (int i = 0; i < 5; ++i) {
        all.Add(std::make_unique<TQuorChannelInfo>(chan(i + 1, types[i])));
        chart.Add(all.GetByDbIdChannel(i + 1));
        rows.push_back({i + 1, 1, 4.0, true, true, false, dt::incSecond(T0, 10)});
    }
    rows[1].date = T0; // not later than the chart's start

    // The chart starts at T0 over a history whose newest point of channel 1 is 5 s later.
    TFlatDataLists history;
    quorflat::PrepareOnlineFlatDataLists(&history, chart);
    history.GetItem(0)->Items.Add().SetDateTime(dt::incSecond(T0, 5));
    TQuorOnlineChartFeed feed;
    feed.NotFreshIds.Add(4);
    feed.LastChartValues.Add(2, T0);
    feed.Start(T0, history);
    EXPECT_EQ(feed.ChartStart, T0);
    ASSERT_EQ(feed.LastChartValues.Count(), 1) << "only channels with a history point";
    EXPECT_EQ(feed.LastChartValues.GetItem(0).Id, 1);
    EXPECT_FALSE(feed.NotFreshIds.Exists(4)) << "a new chart forgets the stale channels";
    // A channel listed twice does not stop the chart from opening: its later entry counts.
    TQuorChannelInfoList dup{false};
    dup.Add(all.GetByDbIdChannel(1));
    dup.Add(all.GetByDbIdChannel(1));
    TFlatDataLists twice;
    quorflat::PrepareOnlineFlatDataLists(&twice, dup);
    ASSERT_EQ(twice.Count(), 2);
    twice.GetItem(0)->Items.Add().SetDateTime(dt::incSecond(T0, 2));
    twice.GetItem(1)->Items.Add().SetDateTime(dt::incSecond(T0, 1));
    TQuorOnlineChartFeed other;
    EXPECT_NO_THROW(other.Start(T0, twice));
    ASSERT_EQ(other.LastChartValues.Count(), 1);
    EXPECT_EQ(other.LastChartValues.GetItem(0).Date, dt::incSecond(T0, 1));

    TQuorRowSet set = rowset(rows);
    auto add = [&] {
        auto lists = std::make_unique<TFlatDataLists>();
        quorflat::SelectOnlineFlatDataAddition(*lists, chart, &set, feed);
        return lists;
    };
    auto l1 = add();
    ASSERT_EQ(l1->Count(), 5);
    ASSERT_EQ(l1->GetItem(0)->Items.Count(), 1);
    const auto *a = l1->GetItem(0)->Items[0].As<TFlatItemAnlg>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Value, 4.0);
    EXPECT_TRUE(a->Alarm1);
    EXPECT_FALSE(a->Alarm2);
    EXPECT_FALSE(a->Interrupt);
    EXPECT_EQ(l1->GetItem(1)->Items.Count(), 0) << "no point from before the chart";
    ASSERT_EQ(l1->GetItem(2)->Items.Count(), 1);
    EXPECT_TRUE(l1->GetItem(2)->Items[0].As<TFlatItemMulAlrm>()->Flags[1]);
    EXPECT_EQ(l1->GetItem(3)->Items.Count(), 0) << "kinds without an online value are not fed";
    EXPECT_EQ(l1->GetItem(4)->Items.Count(), 0);

    // The same rows again: nothing new. Then channel 1 goes stale, then fresh again.
    EXPECT_EQ(add()->GetItem(0)->Items.Count(), 0);
    rows[0].date = T0 + 0.5 * dt::OneMillisecond + dt::incSecond(0, 10);
    rows[0].fresh = 0;
    set = rowset(rows);
    EXPECT_EQ(add()->GetItem(0)->Items.Count(), 0) << "less than a millisecond newer";
    EXPECT_TRUE(feed.NotFreshIds.Exists(1));
    rows[0].date = dt::incSecond(T0, 20);
    rows[0].fresh = 1;
    set = rowset(rows);
    auto l4 = add();
    ASSERT_EQ(l4->GetItem(0)->Items.Count(), 1);
    EXPECT_TRUE(l4->GetItem(0)->Items[0].Interrupt) << "the point after a stale period marks the interruption";
    EXPECT_FALSE(feed.NotFreshIds.Exists(1));

    // No rows read (the dataset is closed): every channel gets an empty entry and no point.
    rows[0].date = dt::incSecond(T0, 30);
    auto none = std::make_unique<TFlatDataLists>();
    quorflat::SelectOnlineFlatDataAddition(*none, chart, nullptr, feed);
    ASSERT_EQ(none->Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(none->GetItem(i)->Items.Count(), 0);
}
