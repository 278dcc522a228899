// A history graph that reads its points from the loaded samples shows the points a copy of them
// shows (channel lines, alarm lines, notes, point states), for every data type and for samples
// with interruptions, alarms that start, end and restart anywhere, rounding and notes; a
// channel with a sample that is not valid keeps a copy; the window keeps the samples alive for
// as long as it is open and lets them go with it; its summary, made while the samples are read,
// is the one built from a copy.
#include "GraphFixture.h"

#include "graph/chart/ChartSampleSource.h"
#include "graph/chart/ChartSeriesSummary.h"
#include "graph/window/uQuorViewerChart.h"

#include <QApplication>
#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <gtest/gtest.h>

using namespace graphtest;

namespace {

struct Lcg {
    unsigned state;
    unsigned Next()
    {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    }
};

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The lists as a window holds them, without owning them (they are the fixture's).
std::shared_ptr<const TFlatDataLists> borrowed(const TFlatDataLists &lists)
{
    return std::shared_ptr<const TFlatDataLists>(&lists, [](const TFlatDataLists *) {});
}

// Every series of both windows point for point, with the series records' point states and the
// notes placed on them.
// The history graph of the lists built twice: from a copy of the samples, and reading them where
// they lie.
struct TBothGraphs {
    explicit TBothGraphs(const TFlatDataLists &lists)
    {
        copied.SetDisplayMode(gdmDatabase);
        inPlace.SetDisplayMode(gdmDatabase);
        TQUORViewerChart::BuildSeries(copied, lists);
        TQUORViewerChart::BuildSeries(inPlace, borrowed(lists));
    }
    TfGraphForm copied, inPlace;
};

void expectSameSeries(TfGraphForm &copied, TfGraphForm &inPlace, const std::string &at)
{
    TChartModel &a = copied.Chart(), &b = inPlace.Chart();
    ASSERT_EQ(a.SeriesCount(), b.SeriesCount()) << at;
    for (int s = 0; s < a.SeriesCount(); ++s) {
        const TSeriesData &da = a.Series(s).Data, &db = b.Series(s).Data;
        ASSERT_EQ(da.Count(), db.Count()) << at << " series " << s;
        for (int i = 0; i < da.Count(); ++i) {
            const ChartPoint p = da[i], q = db[i];
            ASSERT_TRUE(same(p.X, q.X) && same(p.Y, q.Y) && p.Kind == q.Kind)
                << at << " series " << s << " point " << i << ": " << p.X << " " << p.Y << " " << int(p.Kind)
                << " against " << q.X << " " << q.Y << " " << int(q.Kind);
        }
        double alo, ahi, blo, bhi;
        ASSERT_EQ(da.YRange(alo, ahi), db.YRange(blo, bhi)) << at << " series " << s;
        if (!da.IsEmpty()) {
            EXPECT_TRUE(same(alo, blo) && same(ahi, bhi)) << at << " series " << s;
        }
        EXPECT_EQ(copied.SeriesModel().Info(s).PointState, inPlace.SeriesModel().Info(s).PointState)
            << at << " series " << s;
    }
    const auto &na = a.Annotations, &nb = b.Annotations;
    ASSERT_EQ(na.size(), nb.size()) << at;
    for (std::size_t k = 0; k < na.size(); ++k) {
        EXPECT_EQ(na[k].SerIdx, nb[k].SerIdx) << at;
        EXPECT_TRUE(same(na[k].PXVal, nb[k].PXVal) && same(na[k].PYVal, nb[k].PYVal)) << at;
        EXPECT_EQ(na[k].DBObject, nb[k].DBObject) << at;
        EXPECT_EQ(na[k].Text, nb[k].Text) << at;
    }
}

// An analog and a two-state channel whose samples are interrupted, carry alarms that start at
// the first sample, end at the last, restart right after an end, start on an interruption, and
// values on the rounding's halves; notes on some.
void FillPatterns(Fixture &f, int count, unsigned seed)
{
    Lcg r{seed};
    for (const TDataType type : {dtRqAnlg, dtSensBin, dtMulAnlg}) {
        TQuorChannelInfo &ch = f.AddChannel(type, type == dtMulAnlg ? 0 : 2);
        TFlatData &fd = f.AddData(ch, count, BaseTime());
        bool a1 = true, a2 = false;
        for (int i = 0; i < count; ++i) {
            TFlatItem &it = fd.Items[i];
            it.Interrupt = r.Next() % 29 == 0;
            if (r.Next() % 7 == 0)
                a1 = !a1;
            if (r.Next() % 3 == 0)
                a2 = !a2;
            auto *w = it.As<TFlatItemWith2Alarms>();
            w->Alarm1 = a1 || i == count - 1;
            w->Alarm2 = a2;
            if (auto *a = it.As<TFlatItemAnlg>())
                a->Value = 20.25 + 0.125 * double(r.Next() % 40) - (i % 5 == 0 ? 0.005 : 0);
            if (r.Next() % 97 == 0)
                it.SetNote(QStringLiteral("note %1").arg(i));
        }
    }
}

} // namespace

TEST(SampleSource, PointsAreThoseOfACopy)
{
    struct Case {
        const char *name;
        std::function<void(Fixture &)> fill;
    };
    const Case cases[] = {
        {"every data type", [](Fixture &f) { FillEveryType(f, 12); }},
        {"one sample each", [](Fixture &f) { FillEveryType(f, 1); }},
        {"interruptions, alarms, halves, notes", [](Fixture &f) { FillPatterns(f, 5000, 3); }},
        {"longer, another seed", [](Fixture &f) { FillPatterns(f, 40000, 11); }},
        {"no samples", [](Fixture &f) { f.AddData(f.AddChannel(dtRqAnlg), 0, BaseTime()); }},
    };
    for (const Case &c : cases) {
        Fixture fx;
        c.fill(fx);
        TBothGraphs both(fx.Lists);
        TfGraphForm &copied = both.copied, &inPlace = both.inPlace;
        expectSameSeries(copied, inPlace, c.name);
        int read = 0;
        for (int s = 0; s < inPlace.Chart().SeriesCount(); ++s)
            read += inPlace.Chart().Series(s).Data.Source() != nullptr;
        EXPECT_GT(read, 0) << c.name;
    }
}

// A sample that is not valid is a gap, which a copy has room for: that channel is copied, the
// others are still read in place, and both draw what a copy draws.
TEST(SampleSource, AChannelWithAnInvalidSampleIsCopied)
{
    Fixture fx;
    FillPatterns(fx, 3000, 5);
    TFlatData &bad = *fx.Lists.GetItem(0);
    bad.Items[1700].As<TFlatItemAnlg>()->Value = -1000000001.0; // an error code
    bad.Items[0].As<TFlatItemAnlg>()->Value = -1000000001.0;
    TBothGraphs both(fx.Lists);
    TfGraphForm &copied = both.copied, &inPlace = both.inPlace;
    expectSameSeries(copied, inPlace, "an invalid sample");
    EXPECT_EQ(inPlace.Chart().Series(0).Data.Source(), nullptr);
    EXPECT_EQ(inPlace.Chart().Series(0).Data.Count(), 2998);
    EXPECT_NE(inPlace.Chart().Series(3).Data.Source(), nullptr);
}

// The open rounds without calling the library: values on the halves of the rounding step, below
// zero (where -0.3 steps round to -0, which then is the line's lowest and highest Y), at and
// beyond the 2^52 steps where every double is whole, and the largest numbers give the copy's Y
// range to the last bit and its points (the channel's valid values are those above -1e9).
TEST(SampleSource, RoundsAsTheCopyDoesToTheLastBit)
{
    const double big = 4503599627370496.0; // 2^52
    const std::vector<std::vector<double>> channels = {
        {0.05, 0.15, 0.25, 0.35, -0.05, -0.15, -0.25, -0.35, 20.25, -20.25, 12.3456789, -987.65},
        {-0.03, -0.01, -0.0, -0.04},
        {0.0, 0.03, 1e-310, -1e-310},
        {0.1 * (big - 0.5), 0.1 * big, 0.1 * (big + 1), 0.1 * 2 * big, 1e300, -9e8,
         std::numeric_limits<double>::infinity()},
    };
    for (const int decimals : {0, 1, 3})
        for (std::size_t c = 0; c < channels.size(); ++c) {
            Fixture fx;
            TQuorChannelInfo &ch = fx.AddChannel(dtTarnAnlg, decimals);
            TFlatData &fd = fx.AddData(ch, int(channels[c].size()), BaseTime());
            for (int i = 0; i < fd.Items.Count(); ++i)
                fd.Items[i].As<TFlatItemAnlg>()->Value = channels[c][std::size_t(i)];
            TBothGraphs both(fx.Lists);
            TfGraphForm &copied = both.copied, &inPlace = both.inPlace;
            const std::string at = "decimals " + std::to_string(decimals) + " channel " + std::to_string(c);
            const TSeriesData &a = copied.Chart().Series(0).Data, &b = inPlace.Chart().Series(0).Data;
            ASSERT_NE(b.Source(), nullptr) << at;
            ASSERT_EQ(a.Count(), b.Count()) << at;
            // A point's Y read back from its 16-bit step is +0 where the copy keeps -0: the same
            // value, drawn alike.
            for (int i = 0; i < a.Count(); ++i)
                EXPECT_TRUE(same(a[i].X, b[i].X) && a[i].Y == b[i].Y && a[i].Kind == b[i].Kind) << at << " point " << i;
            double alo, ahi, blo, bhi;
            ASSERT_TRUE(a.YRange(alo, ahi) && b.YRange(blo, bhi)) << at;
            EXPECT_TRUE(same(alo, blo) && same(ahi, bhi)) << at << ": " << alo << " " << ahi << " against " << blo << " " << bhi;
        }
}

// The open asks a channel about its values a block of samples at a time (their lowest and
// highest, and a value that is not a number on its own), which tells every sample apart only
// while the values a channel counts valid form one interval: this holds for every data type,
// device and channel kind.
TEST(SampleSource, TheValidValuesOfEveryChannelKindAreOneInterval)
{
    const double values[] = {-std::numeric_limits<double>::infinity(), -2e9, -1000000001.0, -1000000000.0,
                             -999999999.0, -99999998.0, -99999997.0, -11000.5, -11000.0, -10999.0, -9997.5,
                             -9997.0, -999.81, -999.8, -1.0, 0.0, 1.0, 999.8, 999.81, 5000.0, 1e12,
                             std::numeric_limits<double>::infinity()};
    for (int type = 0; type < 16; ++type)
        for (int dev = 0; dev <= 13; ++dev)
            for (int chan = 0; chan <= 12; ++chan) {
                TDeviceChannel d;
                d.DevType = TDevType(dev);
                d.PhysChanNumber = chan;
                d.DataType = TDataType(type);
                const TQuorChannelInfo ch(d);
                int runs = 0;
                bool before = false;
                for (const double v : values) {
                    const bool valid = ch.IsValueValid(v);
                    runs += valid && !before;
                    before = valid;
                }
                EXPECT_LE(runs, 1) << "type " << type << " device " << dev << " channel " << chan;
                EXPECT_FALSE(ch.IsValueValid(std::numeric_limits<double>::quiet_NaN()));
            }
}

// A channel with one value that is not valid anywhere among its samples (first, at the end of a
// block of the check, just after it, last), too low, too high or not a number, is copied with
// its gap; a channel whose values reach its bounds exactly is read in place.
TEST(SampleSource, OneInvalidValueAnywhereMakesTheChannelACopy)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        TDataType type;
        int dev, chan;
        double value; // at the sample
        int at;       // -1: no invalid sample, the values span the bounds
        double low, high;
    };
    // Device 2 sensors are valid from -999.8 to 999.8, requesters above -1e9 only, loggers
    // above -99999998.
    const Case cases[] = {
        {"requester, error code first", dtRqAnlg, 1, 1, -1000000001.0, 0, -5e8, 1e9},
        {"requester, error code at a block's end", dtRqAnlg, 1, 1, -1000000000.0, 4095, -5e8, 1e9},
        {"requester, not a number after a block", dtRqAnlg, 1, 1, nan, 4096, -5e8, 1e9},
        {"requester, not a number last", dtRqAnlg, 1, 1, nan, 8999, -5e8, 1e9},
        {"sensor, too high in the middle", dtSensAnlg, 2, 1, 999.81, 6000, -999.8, 999.8},
        {"sensor, too low last", dtSensAnlg, 2, 1, -999.81, 8999, -999.8, 999.8},
        {"logger, error code in the second block", dtLoggerAnlg, 1, 1, -99999998.0, 4500, -99999997.0, 10},
        {"sensor, values at both bounds", dtSensAnlg, 2, 1, 0, -1, -999.8, 999.8},
        {"requester, values from just above the bound", dtRqAnlg, 1, 1, 0, -1, -999999999.0, 1e12},
    };
    for (const Case &c : cases) {
        Fixture fx;
        TQuorChannelInfo &ch = fx.AddChannel(c.type, 1);
        ch.DeviceChannel.DevType = TDevType(c.dev);
        ch.DeviceChannel.PhysChanNumber = c.chan;
        TFlatData &fd = fx.AddData(ch, 9000, BaseTime());
        for (int i = 0; i < fd.Items.Count(); ++i) {
            TFlatItem &it = fd.Items[i];
            const double v = i % 3 == 0 ? c.low : i % 3 == 1 ? c.high : (c.low + c.high) / 2;
            if (auto *a = it.As<TFlatItemAnlg>())
                a->Value = i == c.at ? c.value : v;
            if (auto *l = it.As<TFlatItemLoggerAnlg>())
                l->Value = i == c.at ? c.value : v;
        }
        ASSERT_TRUE(ch.IsValueValid(c.low) && ch.IsValueValid(c.high)) << c.name;
        TBothGraphs both(fx.Lists);
        TfGraphForm &copied = both.copied, &inPlace = both.inPlace;
        expectSameSeries(copied, inPlace, c.name);
        const TSeriesData &line = inPlace.Chart().Series(0).Data;
        if (c.at < 0) {
            EXPECT_NE(line.Source(), nullptr) << c.name;
            EXPECT_EQ(line.Count(), 9000) << c.name;
            continue;
        }
        EXPECT_EQ(line.Source(), nullptr) << c.name;
        // No point at the invalid sample's time, the points beside it kept.
        bool atGap = false;
        const double gapTime = fd.Items[c.at].DateTime();
        for (int i = 0; i < line.Count(); ++i)
            atGap = atGap || (line[i].X == gapTime && line[i].Kind != TPointKind::Start);
        EXPECT_FALSE(atGap) << c.name;
        EXPECT_LT(line.Count(), 9001) << c.name;
    }
}

// The window holds the lists it reads: they outlive the viewer's pointer to them (a new load
// replaces it) while the window is open, drawn and read, and go when the window does.
TEST(SampleSource, TheWindowKeepsTheSamplesItReads)
{
    std::vector<std::unique_ptr<TQuorChannelInfo>> channels;
    std::weak_ptr<TFlatDataLists> watch;
    {
        auto form = std::make_unique<TfGraphForm>();
        form->SetDisplayMode(gdmDatabase);
        {
            Fixture fx; // channels only
            TQuorChannelInfo &ch = fx.AddChannel(dtRqAnlg);
            auto lists = std::make_shared<TFlatDataLists>();
            auto fd = std::make_unique<TFlatData>(&ch);
            for (int i = 0; i < 5000; ++i) {
                TFlatItem &it = fd->Items.Add();
                it.SetDateTime(BaseTime() + i * dt::OneMinute);
                it.As<TFlatItemAnlg>()->Value = 20 + std::sin(i / 100.0);
            }
            lists->Add(std::move(fd));
            watch = lists;
            TQUORViewerChart::BuildSeries(*form, std::shared_ptr<const TFlatDataLists>(lists));
            channels = std::move(fx.Channels);
        } // the loader's pointer is gone
        ASSERT_FALSE(watch.expired());
        const TSeriesData &d = form->Chart().Series(0).Data;
        ASSERT_NE(d.Source(), nullptr);
        EXPECT_EQ(d.Count(), 5000);
        EXPECT_EQ(d.Last().X, BaseTime() + 4999 * dt::OneMinute);
        form->resize(800, 500);
        form->show();
        form->RefreshChart();
        // A change of the points makes the series' own copy; the samples stay as they were.
        form->Chart().Series(0).Data.RemoveLast();
        EXPECT_EQ(form->Chart().Series(0).Data.Source(), nullptr);
        EXPECT_EQ(form->Chart().Series(0).Data.Count(), 4999);
        EXPECT_EQ(watch.lock()->GetItem(0)->Items.Count(), 5000);
    }
    EXPECT_TRUE(watch.expired());
}

// The summary a source makes while it reads the samples names the points the summary built
// from a copy names, for runs of any length from any block boundary, over samples kept in one
// block and in the chunks of a list that grew without a reserve.
TEST(SampleSource, ItsSummaryIsTheOneOfACopy)
{
    for (const bool reserved : {true, false}) {
        Fixture fx;
        TQuorChannelInfo &ch = fx.AddChannel(dtRqAnlg, 1);
        auto fd = std::make_unique<TFlatData>(&ch);
        const int n = 300000;
        if (reserved)
            fd->Items.Reserve(n);
        Lcg r{77};
        for (int i = 0; i < n; ++i) {
            TFlatItem &it = fd->Items.Add();
            it.SetDateTime(BaseTime() + i * dt::OneSecond);
            it.Interrupt = i % 4999 == 4998;
            it.As<TFlatItemAnlg>()->Value = 20 + 5 * std::sin(i / 900.0) + double(r.Next() % 10) / 10;
        }
        TSampleSource::TChannel src;
        ASSERT_TRUE(TSampleSource::Make(nullptr, *fd, 0.1, false, src));
        TSeriesData viewed, copied;
        viewed.SetSource(src.Line);
        copied.Reserve(n);
        for (int i = 0; i < n; ++i)
            copied.Add(viewed[i].X, viewed[i].Y, viewed[i].Kind);
        TSeriesSummary own;
        own.Build(copied);
        const TSeriesSummary &made = src.Line->Summary();
        ASSERT_TRUE(made.IsFor(viewed));
        ASSERT_FALSE(own.IsFor(viewed));
        Lcg pick{5};
        for (int k = 0; k < 3000; ++k) {
            int a = int(pick.Next() * 7u % unsigned(n)), len = int(pick.Next() % (k % 3 == 0 ? 200000u : 3000u)) + 1;
            if (k % 5 == 0)
                a &= ~((4 << 2 * (k % 7)) - 1); // from a boundary of some block size
            const int b = std::min(n, a + len);
            int l1 = a, h1 = a, l2 = a, h2 = a;
            made.Extremes(viewed, a, b, l1, h1);
            own.Extremes(copied, a, b, l2, h2);
            ASSERT_EQ(l1, l2) << a << ".." << b << (reserved ? "" : " in chunks");
            ASSERT_EQ(h1, h2) << a << ".." << b << (reserved ? "" : " in chunks");
            ASSERT_EQ(made.NextBreak(a, b), own.NextBreak(a, b)) << a << ".." << b;
        }
        // Its values in 2 bytes a point, the times in 0.375 and the summary in less than one.
        EXPECT_LT(double(src.Line->OwnBytes()), 3.1 * n);
    }
}

// An alarm line is of one Y: its summary keeps only where it breaks, as one built from a copy
// of its points does.
TEST(SampleSource, AnAlarmLinesSummaryIsTheOneOfACopy)
{
    Fixture fx;
    TQuorChannelInfo &ch = fx.AddChannel(dtRqAnlg, 1);
    auto fd = std::make_unique<TFlatData>(&ch);
    const int n = 20000;
    Lcg r{31};
    for (int i = 0; i < n; ++i) {
        TFlatItem &it = fd->Items.Add();
        it.SetDateTime(BaseTime() + i * dt::OneSecond);
        it.Interrupt = r.Next() % 97 == 0;
        auto *a = it.As<TFlatItemAnlg>();
        a->Value = 20;
        a->Alarm1 = (i / 50) % 3 == 0 || r.Next() % 13 == 0; // runs and lone alarms
        a->Alarm2 = i >= 1000 && i < 18000;                   // one long run
    }
    TSampleSource::TChannel src;
    ASSERT_TRUE(TSampleSource::Make(nullptr, *fd, 0.1, true, src));
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(src.Alarm[k]);
        TSeriesData viewed, copied;
        viewed.SetSource(src.Alarm[k]);
        const int m = viewed.Count();
        ASSERT_GT(m, 0);
        for (int i = 0; i < m; ++i)
            copied.Add(viewed[i].X, viewed[i].Y, viewed[i].Kind);
        TSeriesSummary own;
        own.Build(copied);
        const TSeriesSummary &made = src.Alarm[k]->Summary();
        EXPECT_TRUE(made.Flat() && own.Flat()) << k;
        EXPECT_EQ(made.Breaks(), own.Breaks()) << k;
        EXPECT_EQ(made.AllFinite(), own.AllFinite()) << k;
        EXPECT_EQ(made.Bytes(), std::size_t(made.Breaks().capacity() * sizeof(int))) << k;
    }
}

// A crowded pixel column's walk reads a line's times through its step view, which keeps times
// that come at a steady pace in a few bits each: every time it gives is the sample's own to the
// last bit, at any pace, across a gap, a clock set back, repeated times, the turn of the times'
// exponent, before 1899 and at times that are not numbers, for any count of samples; and times
// at a steady pace are kept so (the walk then never reads the samples for them).
TEST(SampleSource, TimesThroughTheStepViewAreTheSamplesToTheBit)
{
    const double day2026 = dt::encodeDateTime(2026, 1, 1), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        int count;
        std::function<double(int, Lcg &)> time;
        double keptAtLeast; // share of the words kept as steps
    };
    const Case cases[] = {
        {"every minute", 10000, [&](int i, Lcg &) { return day2026 + i * dt::OneMinute; }, 1},
        {"every tenth of a second", 5000, [&](int i, Lcg &) { return day2026 + i * 0.1 * dt::OneSecond; }, 1},
        {"every hour", 3000, [&](int i, Lcg &) { return day2026 + i * dt::OneHour; }, 1},
        {"summed minute by minute", 4000,
         [t = day2026](int i, Lcg &) mutable { return i == 0 ? t : (t += dt::OneMinute); }, 0},
        {"a gap now and then", 6400,
         [&](int i, Lcg &) { return day2026 + (i + (i / 700) * 5000) * dt::OneMinute; }, 0.8},
        {"a few units of the last bit off a steady pace", 3000,
         [&](int i, Lcg &r) {
             double t = day2026 + i * dt::OneMinute;
             for (unsigned k = r.Next() % 4; k > 0; --k)
                 t = std::nextafter(t, 1e9);
             return t;
         },
         0},
        {"two units of the last bit more now and then", 3000,
         [&](int i, Lcg &) {
             std::uint64_t bits;
             std::memcpy(&bits, &day2026, sizeof bits);
             bits += std::uint64_t(i) * 1000000 + 2 * std::uint64_t(i / 5);
             double t;
             std::memcpy(&t, &bits, sizeof t);
             return t;
         },
         0},
        {"off the second", 3000, [&](int i, Lcg &r) { return day2026 + (i + (r.Next() % 1000) / 1000.0) * dt::OneSecond; }, 0},
        {"repeated and set back", 2000,
         [&](int i, Lcg &r) { return day2026 + (i / 3 - (r.Next() % 50 == 0 ? 7 : 0)) * dt::OneMinute; }, 0},
        {"across 1989-09-16 (2^15 days)", 3000, [](int i, Lcg &) { return 32768 + (i - 1500) * dt::OneMinute; }, 0.9},
        {"before 1899-12-30 and at 0", 2000, [](int i, Lcg &) { return (i - 1000) * dt::OneMinute; }, 0.3},
        {"not numbers now and then", 2000,
         [&](int i, Lcg &) {
             return i % 301 == 5 ? nan : i % 401 == 9 ? std::numeric_limits<double>::infinity() : day2026 + i * dt::OneMinute;
         },
         0.6},
        {"one sample", 1, [&](int, Lcg &) { return day2026; }, 1},
        {"63 samples", 63, [&](int i, Lcg &) { return day2026 + i * dt::OneSecond; }, 1},
        {"65 samples", 65, [&](int i, Lcg &) { return day2026 + i * dt::OneSecond; }, 1},
        {"1000037 samples", 1000037, [&](int i, Lcg &) { return day2026 + i * 10 * dt::OneSecond; }, 1},
    };
    for (const Case &c : cases) {
        TDeviceChannel dc;
        dc.DataType = dtRqAnlg;
        dc.DevType = 1;
        dc.DecimalPlaces = 1;
        TQuorChannelInfo ch(dc);
        TFlatData fd(&ch);
        fd.Items.Reserve(c.count);
        Lcg r{7};
        for (int i = 0; i < c.count; ++i) {
            TFlatItem &it = fd.Items.Add();
            it.SetDateTime(c.time(i, r));
            it.As<TFlatItemAnlg>()->Value = 20 + (i % 7) * 0.1;
        }
        TSampleSource::TChannel src;
        ASSERT_TRUE(TSampleSource::Make(nullptr, fd, 0.1, false, src)) << c.name;
        TSampleSource::TStepView view;
        ASSERT_TRUE(src.Line->StepView(view)) << c.name;
        ASSERT_NE(view.Times, nullptr) << c.name;
        int wrong = 0;
        for (int i = 0; i < c.count; ++i)
            if (!same(view.X(i), fd.Items[i].DateTime()) && ++wrong <= 3)
                ADD_FAILURE() << c.name << ": point " << i << " at " << view.X(i) << ", its sample at "
                              << fd.Items[i].DateTime();
        EXPECT_EQ(wrong, 0) << c.name;
        const int words = (c.count + TTimeWord::Size - 1) / TTimeWord::Size;
        int kept = 0;
        for (int w = 0; w < words; ++w)
            kept += view.Times[w].Kept();
        EXPECT_GE(kept, c.keptAtLeast * words) << c.name << ": " << kept << " of " << words << " words kept";
    }
}

// Lines made one after another with one share have the same times in common when their times
// are the same to the bit, kept in words, in order and finite: not when a time differs by a
// millisecond or one sample is missing, not twins whose times are set back across a word's
// border or are off a steady pace; a line alone shares nothing.
TEST(SampleSource, LinesOfTheSameTimesShareThem)
{
    const double day2026 = dt::encodeDateTime(2026, 1, 1);
    const std::function<double(int)> minutes = [&](int i) { return day2026 + i * dt::OneMinute; };
    const std::function<double(int)> tenSeconds = [&](int i) { return day2026 + i * 10 * dt::OneSecond; };
    const std::function<double(int)> setBack = [&](int i) { return day2026 + (i < 64 ? i : i - 10) * dt::OneMinute; };
    const std::function<double(int)> offTheSecond = [&](int i) {
        return day2026 + (i + double((i * 7919) % 1000) / 1000) * dt::OneSecond;
    };
    struct Line {
        std::function<double(int)> time;
        int count;
        int sharesWith; // the earlier line whose times it has in common; -1: none
    };
    const Line lines[] = {
        {minutes, 3000, 0},
        {minutes, 3000, 0},
        {[&](int i) { return minutes(i) + (i == 1000 ? dt::OneSecond / 1000 : 0); }, 3000, -1},
        {minutes, 2999, -1},
        {tenSeconds, 3000, 4},
        {tenSeconds, 3000, 4},
        {setBack, 3000, -1},
        {setBack, 3000, -1},
        {offTheSecond, 3000, -1},
        {offTheSecond, 3000, -1},
    };
    TDeviceChannel dc;
    dc.DataType = dtRqAnlg;
    dc.DevType = 1;
    dc.DecimalPlaces = 1;
    TQuorChannelInfo ch(dc);
    std::vector<std::unique_ptr<TFlatData>> data;
    TSampleSource::TTimesShare share;
    std::vector<TSampleSource::TChannel> made;
    for (const Line &l : lines) {
        data.push_back(std::make_unique<TFlatData>(&ch));
        TFlatData &fd = *data.back();
        fd.Items.Reserve(l.count); // in one piece, as a load lays them out
        for (int i = 0; i < l.count; ++i) {
            TFlatItem &it = fd.Items.Add();
            it.SetDateTime(l.time(i));
            it.As<TFlatItemAnlg>()->Value = 20 + (i % 7) * 0.1;
        }
        made.emplace_back();
        ASSERT_TRUE(TSampleSource::Make(nullptr, fd, 0.1, false, made.back(), nullptr, &share));
    }
    for (std::size_t k = 0; k < made.size(); ++k) {
        const void *key = made[k].Line->SharedTimes();
        if (lines[k].sharesWith < 0) {
            EXPECT_EQ(key, nullptr) << k;
        } else {
            EXPECT_NE(key, nullptr) << k;
            EXPECT_EQ(key, made[std::size_t(lines[k].sharesWith)].Line->SharedTimes()) << k;
        }
    }
    EXPECT_NE(made[0].Line->SharedTimes(), made[4].Line->SharedTimes());
    // The times are the lines' own to the last bit, shared or not.
    TSampleSource::TStepView view;
    ASSERT_TRUE(made[1].Line->StepView(view));
    for (int i = 0; i < 3000; i += 7)
        ASSERT_TRUE(same(view.X(i), minutes(i))) << i;
}
