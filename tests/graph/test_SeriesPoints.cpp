// Where the points of a series live: a large history load puts them in one huge-page block
// shared by its series, a small one on the heap. Either way the series holds the same points,
// keeps them when it grows past its room, is cleared and refilled, copied and outlives the
// builder's hold on the block.
#include "GraphFixture.h"

#include "graph/chart/ChartHover.h"
#include "graph/chart/ChartView.h"
#include "graph/window/TGraphSeriesModel.h"
#include "graph/window/uQuorViewerChart.h"
#include "model/TFlatBulkBlock.h"

#include <QCoreApplication>
#include <cmath>
#include <memory>
#include <gtest/gtest.h>

namespace {

void ExpectSamePoints(const TSeriesData &got, const TSeriesData &want)
{
    ASSERT_EQ(got.Count(), want.Count());
    for (int i = 0; i < want.Count(); ++i) {
        const ChartPoint a = got[i], b = want[i];
        ASSERT_TRUE(a.X == b.X && a.Y == b.Y && a.Kind == b.Kind) << "point " << i;
    }
    double lo1, hi1, lo2, hi2;
    ASSERT_EQ(got.YRange(lo1, hi1), want.YRange(lo2, hi2));
    if (want.Count() > 0) {
        EXPECT_EQ(lo1, lo2);
        EXPECT_EQ(hi1, hi2);
    }
}

void AddRamp(TSeriesData &d, int n, double x0)
{
    for (int i = 0; i < n; ++i)
        d.Add(x0 + i, std::sin(i * 0.01), i % 1000 == 0 ? TPointKind::Start : TPointKind::Line);
}

TSeriesData Ramp(int n, double x0)
{
    TSeriesData d;
    AddRamp(d, n, x0);
    return d;
}

} // namespace

// A series in a block grows past its room (as a live series is appended to), is cleared and
// refilled, copied, and read after the block's other holders let go; a block too small to
// gain is not made, and such a series lives on the heap.
TEST(SeriesPoints, ASeriesInABlockBehavesAsOneOnTheHeap)
{
    EXPECT_EQ(TFlatBulkBlock::Allocate(TFlatBulkBlock::MinBytes - 1), nullptr);
    TSeriesData small;
    EXPECT_FALSE(small.ReserveIn(nullptr, 100));
    AddRamp(small, 100, 0);
    ExpectSamePoints(small, Ramp(100, 0));

    auto block = TFlatBulkBlock::Allocate(TSeriesData::BlockBytes(200000));
    ASSERT_NE(block, nullptr);
    TSeriesData d;
    ASSERT_TRUE(d.ReserveIn(block, 100000));
    AddRamp(d, 100000, 0);
    EXPECT_TRUE(d.InBlock());
    // Past its room: the points move on (into the block's rest or the heap) unchanged.
    AddRamp(d, 150000, 100000);
    TSeriesData want = Ramp(100000, 0);
    AddRamp(want, 150000, 100000);
    ExpectSamePoints(d, want);
    EXPECT_EQ(d.NearestIndex(123456.4), 123456);
    // A reservation of a series that holds points keeps them.
    EXPECT_FALSE(d.ReserveIn(block, 10));
    ExpectSamePoints(d, want);

    // A copy lives on the heap and goes its own way.
    TSeriesData copy = d;
    EXPECT_FALSE(copy.InBlock());
    ExpectSamePoints(copy, want);
    copy.RemoveFirst(10);
    EXPECT_EQ(d.Count(), want.Count());

    // Cleared and refilled, then read after the builder dropped its hold on the block.
    TSeriesData refilled;
    ASSERT_TRUE(refilled.ReserveIn(block, 1000));
    AddRamp(refilled, 1000, 5);
    refilled.Clear();
    EXPECT_TRUE(refilled.IsEmpty());
    double lo, hi;
    EXPECT_FALSE(refilled.YRange(lo, hi));
    AddRamp(refilled, 800, 7);
    block.reset();
    ExpectSamePoints(refilled, Ramp(800, 7));
    refilled.RemoveLast();
    refilled.RemoveFirst(1);
    TSeriesData shorter;
    for (int i = 1; i < 799; ++i)
        shorter.Add(7 + i, std::sin(i * 0.01), i % 1000 == 0 ? TPointKind::Start : TPointKind::Line);
    ExpectSamePoints(refilled, shorter);
}

namespace {

// A load large enough for a block: two analog channels with alarms that come and go, invalid
// samples and breaks; a two-state channel; and a small channel.
struct LargeLoad : ::testing::Test {
    static constexpr int N = 60000;
    graphtest::Fixture fx;
    void SetUp() override
    {
        for (int c = 0; c < 2; ++c) {
            TFlatData &fd = fx.AddData(fx.AddChannel(dtRqAnlg, 1 + c), N, graphtest::BaseTime());
            for (int i = 0; i < N; ++i) {
                auto *a = fd.Items[i].As<TFlatItemAnlg>();
                a->Value = 20 + 5 * std::sin(i / (150.0 + 40 * c)) + 0.123;
                a->Alarm1 = (i / 37) % 9 == c;
                a->Alarm2 = a->Value > 23.7;
                fd.Items[i].Interrupt = i % 4999 == 17;
                if (i % 7919 == 3)
                    a->Value = -1000000001.0;  // a sample in error
            }
        }
        fx.AddData(fx.AddChannel(dtRqBin, 0), N, graphtest::BaseTime());
        fx.AddData(fx.AddChannel(dtRqAnlg, 1), 50, graphtest::BaseTime());
    }
};

} // namespace

// The series built from the load hold the points that adding sample by sample gives; the
// alarm series took just the room they fill, the channel series all from one block.
TEST_F(LargeLoad, SeriesInTheBlockHoldWhatSampleBySampleBuildingGives)
{
    TfGraphForm f;
    f.SetDisplayMode(gdmDatabase);
    TQUORViewerChart::BuildSeries(f, fx.Lists);

    TChartModel want;
    TGraphSeriesModel sm(want);
    int stack = 0, plain = 0;
    for (int i = 0; i < fx.Lists.Count(); ++i) {
        const TFlatData &fd = *fx.Lists.GetItem(i);
        const TGraphSeriesKind kind = GraphSeriesKindOf(fd.ChannelInfo->GetDataType(), false);
        const int s = sm.AddSeries(i, "", "", stack, plain, kind.IsBinary, kind.HasAlarmSeries, 1, "", "");
        if (kind.HasAlarmSeries)
            sm.AddAlarmSeries(stack);
        const TDecimalRounding round(fd.ChannelInfo->GetDecimalPlaces());
        for (const TFlatItem &item : fd.Items) {
            const TGraphSample g = GraphSampleOf(item, fd);
            sm.AddHistoryPoint(s, g.X, round(g.Value), g.Valid, g.Interrupted);
            if (kind.HasAlarmSeries) {
                sm.AddHistoryAlarmPoint(s + 1, 1, g.X, g.Alarm1, g.Interrupted);
                sm.AddHistoryAlarmPoint(s + 2, 2, g.X, g.Alarm2, g.Interrupted);
            }
        }
    }
    const TChartModel &got = f.Chart();
    ASSERT_EQ(got.SeriesCount(), want.SeriesCount());
    for (int s = 0; s < got.SeriesCount(); ++s) {
        SCOPED_TRACE(testing::Message() << "series " << s);
        const TSeriesData &d = got.Series(s).Data;
        ExpectSamePoints(d, want.Series(s).Data);
        EXPECT_TRUE(d.InBlock() || d.Count() == 0);
        if (f.SeriesModel().Info(s).IsAlarm) {
            EXPECT_EQ(d.XY().capacity(), std::size_t(d.Count()));
        }
    }
    EXPECT_GT(got.Series(1).Data.Count(), 1000);
    EXPECT_GT(got.Series(2).Data.Count(), 1000);
    // The series of a second build hold their own points (the first build's block is gone).
    TQUORViewerChart::BuildSeries(f, fx.Lists);
    ExpectSamePoints(f.Chart().Series(0).Data, want.Series(0).Data);
}

TEST(SeriesPoints, ASmallLoadLivesOnTheHeap)
{
    graphtest::Fixture fx;
    fx.AddData(fx.AddChannel(dtRqAnlg, 1), 300, graphtest::BaseTime());
    TfGraphForm f;
    f.SetDisplayMode(gdmDatabase);
    TQUORViewerChart::BuildSeries(f, fx.Lists);
    ASSERT_EQ(f.Chart().SeriesCount(), 3);
    EXPECT_EQ(f.Chart().Series(0).Data.Count(), 300);
    EXPECT_FALSE(f.Chart().Series(0).Data.InBlock());
    EXPECT_DOUBLE_EQ(f.Chart().Series(0).Data[299].Y, 20 + 0.5 * 299);
}

// The read-out under the pointer in a graph of the large load tells the sample's value.
TEST_F(LargeLoad, HoverTellsTheValueOfTheSampleUnderThePointer)
{
    TfGraphForm f;
    f.SetDisplayMode(gdmDatabase);
    TQUORViewerChart::BuildSeries(f, fx.Lists);
    f.FillSeriesList();
    f.ArrangeToolbar();
    f.SeriesModel().LimitBinarySeries();
    for (int s = 1; s < f.Chart().SeriesCount(); ++s)
        f.Chart().Series(s).Look.Active = false;
    TChartModel &c = f.Chart();
    const TSeriesData &d = c.Series(0).Data;
    const int i = 30000;
    // A minute either side of the sample, so that the pointer is over it.
    c.Axis(axBottom).Automatic = false;
    c.Axis(axBottom).Minimum = d[i].X - dt::OneMinute;
    c.Axis(axBottom).Maximum = d[i].X + dt::OneMinute;
    f.resize(1000, 700);
    f.show();
    QCoreApplication::processEvents();
    f.RefreshChart();
    TChartView &view = *f.chMainChart;
    const QPoint at(int(std::lround(view.ValueToPixel(axBottom, d[i].X))),
                    int(std::lround(view.ValueToPixel(axLeft, d[i].Y))));
    const TChartHoverInfo h = TChartHover::At(view, f.SeriesModel(), at);
    EXPECT_EQ(h.Series, 0);
    EXPECT_EQ(h.Point, i);
    EXPECT_EQ(h.HintText, TChartHover::FormatValue(d[i].Y, c.Series(0).Look.ValueFormat));
    EXPECT_FALSE(h.HintText.isEmpty());
}
