// Per-channel data: running statistics, mean kinetic temperature, two-state durations with and
// without margins, state strings, joins and the owning list.
#include "model/QuorExceptions.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorViewerSettings.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

// Makes a channel description by value. TFlatData keeps the address it is given, so each test
// holds its channel in a local declared before the data that uses it. The data type decides which
// sample class the data's list creates and which values count as valid.
TQuorChannelInfo makeChannel(TDataType type, TDevType dev = 0, int chan = 1)
{
    TDeviceChannel d;
    d.IdVirtualChannel = 1;
    d.DataType = type;
    d.DevType = dev;
    d.PhysChanNumber = chan;
    return TQuorChannelInfo(d);
}

constexpr double kErr = -1000000005.0;  // an error-coded analog value

// Appends an analog sample and counts it.
void addAnlg(TFlatData &d, double v, TDateTime t = 0, bool interrupt = false,
             const TFlatStatSettings &s = {})
{
    // Add returns the sample inside the list, so it is filled in place. The statistics read its
    // fields, so counting has to be the last step.
    TFlatItem &it = d.Items.Add();
    it.SetTimes(t, t);
    it.Interrupt = interrupt;
    it.ChannelInfo = d.ChannelInfo;
    // A logger sample has a Value of its own and is not a TFlatItemAnlg, hence the second cast. An
    // alarm sample matches neither and is counted without a value.
    if (auto *a = it.As<TFlatItemAnlg>())
        a->Value = v;
    else if (auto *l = it.As<TFlatItemLoggerAnlg>())
        l->Value = v;
    d.AddToStatistics(it, s, 0, 0);
}

// Appends a two-state sample and counts it at once. Durations build on the previous sample, so
// callers must add samples in order of time.
void addBin(TFlatData &d, bool state, TDateTime t, TDateTime from, bool interrupt = false)
{
    TFlatItem &it = d.Items.Add();
    it.SetTimes(t, t);
    it.Interrupt = interrupt;
    if (auto *b = it.As<TFlatItemBin>())
        b->State = state;
    else if (auto *l = it.As<TFlatItemLoggerBin>())
        l->State = state;
    // The end of the interval is taken as one day after its start, which matches the 100.0 and
    // 101.0 of the callers.
    d.AddToStatistics(it, TFlatStatSettings{}, from, from + 1);
}

} // namespace

TEST(FlatData, ConstructorDefaultsAndNilChannel)
{
    // The exception is caught by hand because its text is checked as well as its type.
    try {
        TFlatData d(nullptr);
        FAIL() << "no exception";
    } catch (const EQuorAppView &e) {
        EXPECT_EQ(e.message(), "[Quor][Application][Viewing data][internal] TFlatData.Create - ChannelInfo je nil");
    }
    TQuorChannelInfo ch = makeChannel(dtMulAnlg);
    TFlatData d(&ch);
    EXPECT_EQ(d.ChannelInfo, &ch);
    EXPECT_EQ(d.Items.ItemType(), dtMulAnlg);
    EXPECT_EQ(d.FirstFieldIndex, -1);
    EXPECT_EQ(d.MergeCursor, -1);
    // StatFirst stays true until a valid sample has been counted. Until then the minimum and
    // maximum mean nothing.
    EXPECT_TRUE(d.StatFirst);
    EXPECT_EQ(d.StatCount, 0);
    EXPECT_FALSE(d.IsJoin());
    // With no samples there is nothing to divide by: the deviation is 0, and StatMkt answers false
    // instead of giving a temperature.
    EXPECT_EQ(d.StatStdDev(), 0);
    double mkt = 0;
    EXPECT_FALSE(d.StatMkt({}, mkt));
}

TEST(FlatDataStatistics, AnalogFiguresSkipErrorCodes)
{
    TQuorChannelInfo ch = makeChannel(dtRqAnlg);
    TFlatData d(&ch);
    // Only 10 and 20 count: the mean is 15, the sum of squares 100 + 400 = 500, the variance 500 /
    // 2 - 225 = 25 and the deviation 5. The divisor is the count, not the count less one. The
    // error code between them only sets HasError.
    addAnlg(d, 10);
    addAnlg(d, kErr);
    addAnlg(d, 20);
    EXPECT_EQ(d.StatCount, 2);
    EXPECT_DOUBLE_EQ(d.StatMin, 10);
    EXPECT_DOUBLE_EQ(d.StatMax, 20);
    EXPECT_DOUBLE_EQ(d.StatMean, 15);
    EXPECT_DOUBLE_EQ(d.StatSumSq, 500);
    EXPECT_DOUBLE_EQ(d.StatStdDev(), 5);
    EXPECT_TRUE(d.HasError);
    EXPECT_FALSE(d.HasInterrupt);

    // An invalid first sample: the next valid one is the first.
    TFlatData e(&ch);
    // The error code must leave StatFirst set. Otherwise 5 would be compared with a minimum and
    // maximum that no valid sample had set.
    addAnlg(e, kErr);
    EXPECT_TRUE(e.StatFirst);
    addAnlg(e, 5);
    EXPECT_EQ(e.StatCount, 1);
    EXPECT_DOUBLE_EQ(e.StatMin, 5);
    EXPECT_DOUBLE_EQ(e.StatMax, 5);
    EXPECT_DOUBLE_EQ(e.StatMean, 5);
    EXPECT_DOUBLE_EQ(e.StatSumSq, 25);
    EXPECT_TRUE(e.HasError);

    // Validity follows the channel: a logger value below its limit, an alarm channel always.
    TQuorChannelInfo logger = makeChannel(dtLoggerAnlg);
    TFlatData l(&logger);
    // The limit depends on the channel: this value is far above kErr and still invalid for a
    // logger. The -4 is counted, so a negative value alone is no error.
    addAnlg(l, -99999999.0);
    addAnlg(l, 3);
    addAnlg(l, -4);
    EXPECT_EQ(l.StatCount, 2);
    EXPECT_DOUBLE_EQ(l.StatMin, -4);
    EXPECT_TRUE(l.HasError);
    TQuorChannelInfo alarm = makeChannel(dtRqAlrm);
    TFlatData a(&alarm);
    // Every sample of an alarm channel is invalid for the analog figures, so the count stays 0 and
    // StatFirst stays true however many are added.
    addAnlg(a, 0);
    addAnlg(a, 0);
    EXPECT_EQ(a.StatCount, 0);
    EXPECT_TRUE(a.HasError);
    EXPECT_TRUE(a.StatFirst);
}

TEST(FlatDataStatistics, StdDevNeverNaN)
{
    TQuorChannelInfo ch = makeChannel(dtRqAnlg);
    TFlatData d(&ch);
    for (int i = 0; i < 7; ++i)
        addAnlg(d, 101325.3);
    EXPECT_EQ(d.StatCount, 7);
    // For equal values this difference can round to slightly below zero, and its square root would
    // be NaN. It is computed here only to be shown when the test fails.
    const double naive = d.StatSumSq / d.StatCount - d.StatMean * d.StatMean;
    EXPECT_FALSE(std::isnan(d.StatStdDev()));
    EXPECT_EQ(d.StatStdDev(), 0.0) << "naive variance " << naive;

    // Large offset, small spread: the running moment keeps the spread.
    TFlatData e(&ch);
    // The mean is 1e6 + 2.5 and the squared distances from it are 2.25, 0.25, 0.25 and 2.25. They
    // add up to 5, and 5 / 4 = 1.25 is the expected variance.
    for (double v : {1e6 + 1, 1e6 + 2, 1e6 + 3, 1e6 + 4})
        addAnlg(e, v);
    EXPECT_NEAR(e.StatStdDev(), std::sqrt(1.25), 1e-9);
}

TEST(FlatDataStatistics, InterruptsAfterTheFirstSample)
{
    TQuorChannelInfo ch = makeChannel(dtRqAnlg);
    TFlatData d(&ch);
    // An interrupt on the first sample is not reported, as no earlier sample exists for it to be
    // separated from. From the second sample on, a single one sets HasInterrupt.
    addAnlg(d, 1, 0, true);
    EXPECT_FALSE(d.HasInterrupt);
    addAnlg(d, 2, 1, false);
    EXPECT_FALSE(d.HasInterrupt);
    addAnlg(d, 3, 2, true);
    EXPECT_TRUE(d.HasInterrupt);
}

TEST(FlatDataStatistics, MeanKineticTemperature)
{
    TQuorChannelInfo ch = makeChannel(dtRqAnlg);
    const double R = TFlatData::MktGasConstant;
    const double dH = 83.0;
    // The term of one temperature. StatMktTerm is the plain mean of these terms, and the
    // temperature is worked out from that mean only when StatMkt is asked for it.
    auto term = [&](double kelvin) { return std::exp(-dH / (R * kelvin)); };

    // The values are in the scale chosen by the flag, and kelvins holds the same temperatures
    // converted by hand: 68 °F is (68 - 32) * 5 / 9 = 20 °C, or 293.15 K.
    struct Case { bool fahrenheit; std::vector<double> values; std::vector<double> kelvins; };
    const Case cases[] = {
        {false, {25.0}, {298.15}},
        {false, {20.0, 30.0}, {293.15, 303.15}},
        {true, {77.0}, {298.15}},                     // 77 °F = 25 °C
        {true, {68.0, 86.0}, {293.15, 303.15}},
        {false, {-273.15, 25.0}, {0.0, 298.15}},      // absolute zero: term 0, still averaged
        {false, {-300.0}, {0.0}},
    };
    for (const Case &c : cases) {
        TFlatData d(&ch);
        TFlatStatSettings s{dH, c.fahrenheit};
        for (double v : c.values)
            addAnlg(d, v, 0, false, s);
        double expected = 0;
        // A temperature not above 0 K adds nothing to the sum but still counts in the divisor, so
        // -273.15 and 25 °C give half the term of 298.15 K.
        for (double k : c.kelvins)
            expected += k > 0 ? term(k) : 0.0;
        expected /= double(c.kelvins.size());
        EXPECT_NEAR(d.StatMktTerm, expected, 1e-18) << c.values.front();
        EXPECT_EQ(d.StatCount, int(c.values.size()));
    }

    // Derived MKT of one sample is that sample's temperature, in the unit of the values.
    TFlatData c25(&ch);
    addAnlg(c25, 25.0, 0, false, {dH, false});
    double mkt = 0;
    // StatMkt needs the settings the samples were counted with, because the stored term does not
    // tell which energy or scale it came from.
    ASSERT_TRUE(c25.StatMkt({dH, false}, mkt));
    EXPECT_NEAR(mkt, 25.0, 1e-9);
    TFlatData f77(&ch);
    addAnlg(f77, 77.0, 0, false, {dH, true});
    ASSERT_TRUE(f77.StatMkt({dH, true}, mkt));
    EXPECT_NEAR(mkt, 77.0, 1e-9);
    // Two temperatures: MKT lies above their mean.
    TFlatData two(&ch);
    addAnlg(two, 20.0, 0, false, {dH, false});
    addAnlg(two, 30.0, 0, false, {dH, false});
    ASSERT_TRUE(two.StatMkt({dH, false}, mkt));
    // The term grows faster than the temperature in this range, so the warmer sample weighs more:
    // the result lies above the mean of 25 but below the highest value.
    EXPECT_GT(mkt, 25.0);
    EXPECT_LT(mkt, 30.0);
    TFlatData cold(&ch);
    addAnlg(cold, -300.0);
    // The sample was counted, but its term is 0 and has no logarithm, so no temperature can be
    // derived and the answer is false.
    EXPECT_FALSE(cold.StatMkt({}, mkt));
}

TEST(FlatDataStatistics, TakesTheViewerSettings)
{
    TQuorViewerSettings settings;
    settings.MktActivationEnergy = 100.0;
    settings.MktMeasInFahrenheit = true;
    TQuorChannelInfo ch = makeChannel(dtRqAnlg);
    TFlatData d(&ch);
    TFlatItem &it = d.Items.Add();
    it.As<TFlatItemAnlg>()->Value = 77.0;
    d.AddToStatistics(it, settings, 0, 0);
    // Both settings have to arrive: another energy, or 77 taken as Celsius, would give a different
    // term. 77 °F is 298.15 K.
    EXPECT_NEAR(d.StatMktTerm, std::exp(-100.0 / (TFlatData::MktGasConstant * 298.15)), 1e-18);
    double mkt = 0;
    ASSERT_TRUE(d.StatMkt(TFlatStatSettings::From(settings), mkt));
    EXPECT_NEAR(mkt, 77.0, 1e-9);
}

TEST(FlatDataTwoState, DurationsWithoutMargins)
{
    const double from = 100.0, t1 = 100.1, t2 = 100.3, t3 = 100.6, to = 101.0;
    // dtLoggerBin is in the list because its samples keep their own State outside TFlatItemBin,
    // and the durations must come out the same.
    for (TDataType type : {dtRqBin, dtSensBin, dtLoggerBin, dtMulBin, dtTarnBin}) {
        TQuorChannelInfo ch = makeChannel(type);
        TFlatData d(&ch);
        // The time between two samples goes to the state of the earlier one: 0.2 days to state 0,
        // then 0.3 to state 1. The 0.1 before the first sample and the 0.4 after the last go to
        // neither, since no margin is known.
        addBin(d, false, t1, from);
        addBin(d, true, t2, from);
        addBin(d, false, t3, from);
        d.CloseBinDuration(to);  // no post margin: the last period stays open
        EXPECT_NEAR(d.State0Duration, t2 - t1, 1e-12) << int(type);
        EXPECT_NEAR(d.State1Duration, t3 - t2, 1e-12);
        // The counts are numbers of samples, not of periods, so the last sample is counted
        // although its period stays open.
        EXPECT_EQ(d.State0Count, 2);
        EXPECT_EQ(d.State1Count, 1);
        EXPECT_EQ(d.StatCount, 3);
        EXPECT_FALSE(d.HasError);  // two-state values are never error-coded
        EXPECT_EQ(d.StatMean, 0);
    }
}

TEST(FlatDataTwoState, MarginsAndInterrupts)
{
    const double from = 100.0, t1 = 100.1, t2 = 100.3, t3 = 100.6, to = 101.0;
    TQuorChannelInfo ch = makeChannel(dtRqBin);
    struct Case {
        const char *name;
        bool preKnown, preState, firstInterrupted;
        bool postKnown, postInterrupted;
        bool middleInterrupted;
        double state0, state1;
    };
    // Without margins the states get 0.2 and 0.3 days. A pre margin adds t1 - from = 0.1 to its
    // own state, and a post margin adds to - t3 = 0.4 to the state of the last sample. An
    // interrupt drops the period that ends at the interrupted sample. With both margins the sums
    // are 0.6 and 0.4, the whole interval.
    const Case cases[] = {
        {"post margin", false, false, false, true, false, false, (t2 - t1) + (to - t3), t3 - t2},
        {"post margin interrupted", false, false, false, true, true, false, t2 - t1, t3 - t2},
        {"pre margin 1", true, true, false, false, false, false, t2 - t1, (t1 - from) + (t3 - t2)},
        {"pre margin 0", true, false, false, false, false, false, (t1 - from) + (t2 - t1), t3 - t2},
        {"pre margin, first interrupted", true, true, true, false, false, false, t2 - t1, t3 - t2},
        {"middle interrupted", false, false, false, false, false, true, 0.0, t3 - t2},
        {"both margins", true, true, false, true, false, false, (t2 - t1) + (to - t3), (t1 - from) + (t3 - t2)},
    };
    for (const Case &c : cases) {
        TFlatData d(&ch);
        // The margin samples lie half a day outside the interval, yet the expected durations start
        // and end at its bounds and not at the margin dates. Both margins are set before the first
        // sample is counted.
        d.SetMarginState(true, c.preKnown, c.preState, from - 0.5, false);
        d.SetMarginState(false, c.postKnown, false, to + 0.5, c.postInterrupted);
        addBin(d, false, t1, from, c.firstInterrupted);
        addBin(d, true, t2, from, c.middleInterrupted);
        addBin(d, false, t3, from);
        d.CloseBinDuration(to);
        EXPECT_NEAR(d.State0Duration, c.state0, 1e-12) << c.name;
        EXPECT_NEAR(d.State1Duration, c.state1, 1e-12) << c.name;
        // Neither an interrupted first sample nor an interrupted post margin sets HasInterrupt.
        EXPECT_EQ(d.HasInterrupt, c.middleInterrupted) << c.name;
    }

    // Closing needs at least one item and a two-state channel.
    TFlatData empty(&ch);
    // The post margin is known in both cases, so only the empty list here, and the channel type
    // below, keep the durations at 0.
    empty.SetMarginState(false, true, true, to, false);
    empty.CloseBinDuration(to);
    EXPECT_EQ(empty.State0Duration + empty.State1Duration, 0);
    TQuorChannelInfo an = makeChannel(dtRqAnlg);
    TFlatData analog(&an);
    analog.SetMarginState(false, true, true, to, false);
    addAnlg(analog, 1, t1);
    analog.CloseBinDuration(to);
    EXPECT_EQ(analog.State0Duration + analog.State1Duration, 0);
}

TEST(FlatDataTwoState, MarginStateStoresDetailsOnlyWhenKnown)
{
    TQuorChannelInfo ch = makeChannel(dtRqBin);
    TFlatData d(&ch);
    d.SetMarginState(true, true, true, 5.5, true);
    EXPECT_TRUE(d.PreMarginKnown && d.PreMarginState && d.PreMarginInterrupt);
    EXPECT_DOUBLE_EQ(d.PreMarginDate, 5.5);
    // Every other argument differs from the stored one, to show that an unknown margin clears the
    // known flag alone. The remaining fields are then stale, so the flag has to be looked at
    // first.
    d.SetMarginState(true, false, false, 9.0, false);
    EXPECT_FALSE(d.PreMarginKnown);
    EXPECT_TRUE(d.PreMarginState && d.PreMarginInterrupt);  // kept
    EXPECT_DOUBLE_EQ(d.PreMarginDate, 5.5);
    d.SetMarginState(false, true, true, 7.0, false);
    EXPECT_TRUE(d.PostMarginKnown && d.PostMarginState && !d.PostMarginInterrupt);
    EXPECT_DOUBLE_EQ(d.PostMarginDate, 7.0);
    EXPECT_FALSE(d.PreMarginKnown);
}

TEST(FlatData, StartAndLastStatesArePadded)
{
    TQuorChannelInfo rq = makeChannel(dtRqAlrm);
    TFlatData d(&rq);
    // The start states also become the last states, whereas SetLastStates below leaves the start
    // states alone. This channel takes four bytes: two are padded with zeros, and five are cut.
    d.SetStartStates(QByteArray("\x01\x02", 2));
    // The length is given because a literal with zero bytes would otherwise end at the first of
    // them.
    EXPECT_EQ(d.StartStates, QByteArray("\x01\x02\x00\x00", 4));
    EXPECT_EQ(d.LastStates, QByteArray("\x01\x02\x00\x00", 4));
    d.SetLastStates(QByteArray("\x09\x08\x07\x06\x05", 5));
    EXPECT_EQ(d.LastStates, QByteArray("\x09\x08\x07\x06", 4));
    EXPECT_EQ(d.StartStates, QByteArray("\x01\x02\x00\x00", 4));
    TQuorChannelInfo an = makeChannel(dtRqAnlg);
    TFlatData e(&an);
    // An analog channel has no state bytes, so what is passed is dropped rather than padded.
    e.SetStartStates(QByteArray("\x01", 1));
    EXPECT_TRUE(e.StartStates.isEmpty());
    EXPECT_TRUE(e.LastStates.isEmpty());
}

TEST(FlatDataLists, OwnsEntriesAndJoins)
{
    // Declared before the lists, so that the channels outlive the entries that point to them.
    TQuorChannelInfo online = makeChannel(dtRqAnlg), record = makeChannel(dtRqAnlg);
    TFlatDataLists lists;
    auto *join = new TFlatDataJoin(&online);
    lists.Add(join);
    auto *m = new TFlatData(&online);
    auto *s = new TFlatData(&record);
    lists.Add(m);
    lists.Add(std::unique_ptr<TFlatData>(s));
    // The join only refers to its parts; they stay entries of the list, which owns them just like
    // the join itself.
    join->SetJoinParts(m, s);
    EXPECT_TRUE(lists.GetItem(0)->IsJoin());
    EXPECT_FALSE(lists.GetItem(1)->IsJoin());
    EXPECT_EQ(join->Master, m);
    EXPECT_EQ(join->Slave, s);
    EXPECT_EQ(lists.IndexOf(s), 2);
    // The list owned m, so neither m nor join->Master is read after this. The record entry moves
    // from position 2 to 1, and Renumber brings its Index into line.
    lists.Delete(1);
    lists.Renumber();
    EXPECT_EQ(lists.Count(), 2);
    EXPECT_EQ(lists.GetItem(1), s);
    EXPECT_EQ(s->Index, 1);
    EXPECT_THROW(lists.GetItem(2), std::out_of_range);
    lists.Clear();
    EXPECT_TRUE(lists.IsEmpty());
}

TEST(FlatDataTwoState, DurationsWithAShiftedTimeBase)
{
    // The select shows DateTime shifted from the stored DateTime2; the interval bounds are shown
    // times. The durations must not mix the two bases.
    const double shift = 2.0 / 24;  // two hours
    const double from = 100.0, t1 = 100.1, t2 = 100.3, to = 101.0;
    TQuorChannelInfo ch = makeChannel(dtRqBin);
    TFlatData d(&ch);
    d.SetMarginState(true, true, true, from - 0.5, false);
    d.SetMarginState(false, true, false, to + 0.5, false);
    for (auto [state, t] : {std::pair{false, t1}, std::pair{true, t2}}) {
        // Both times are set by hand here, as addBin would make them equal and hide a mix of the
        // two.
        TFlatItem &it = d.Items.Add();
        it.SetDateTime(t);
        it.SetDateTime2(t - shift);
        it.As<TFlatItemBin>()->State = state;
        d.AddToStatistics(it, TFlatStatSettings{}, from, to);
    }
    d.CloseBinDuration(to);
    // State 1 gets 0.1 before the first sample and 0.7 after the last. Measuring the stored time
    // against the shown bounds would shift each of these by 1/12 of a day. The last period follows
    // the last sample's state, although the post margin's state is false.
    EXPECT_NEAR(d.State1Duration, (t1 - from) + (to - t2), 1e-9);
    EXPECT_NEAR(d.State0Duration, t2 - t1, 1e-9);
    EXPECT_NEAR(d.State0Duration + d.State1Duration, to - from, 1e-9);
}

// A filling thread's remembered terms give every figure bit for bit as the plain computation:
// repeated and colliding values, both scales, a settings change midway, and values whose
// absolute temperature is not above zero.
TEST(FlatData, RememberedMktTermsGiveTheFiguresOfThePlainComputation)
{
    TQuorChannelInfo c = makeChannel(dtSensAnlg);
    TFlatData plain(&c), cached(&c);
    TMktTermCache cache;
    const TFlatStatSettings celsius{83.0, false}, fahrenheit{95.5, true};
    int n = 0;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 2000; ++i) {
            // The settings change twice, to Fahrenheit and back, so remembered terms have to be
            // dropped both times.
            const TFlatStatSettings &s = round == 1 ? fahrenheit : celsius;
            // 20.00 .. 39.99 again and again (far more values than remembered slots), some exact
            // repeats, 0, -0 and values at or below absolute zero.
            double v = 20.0 + (i * 37 % 2000) * 0.01;
            if (i % 97 == 0)
                v = i % 2 ? -0.0 : 0.0;
            // Runs after the zero case and overrides it at i = 0. In the Fahrenheit round -273.15
            // is still above absolute zero (-459.67), but from i = 211 on the values are below it
            // in both scales.
            if (i % 211 == 0)
                v = -273.15 - i;
            for (TFlatData *d : {&plain, &cached}) {
                TFlatItem &it = d->Items.Add();
                it.ChannelInfo = d->ChannelInfo;
                it.As<TFlatItemAnlg>()->Value = v;
                d->AddToStatistics(it, s, 0, 0, d == &cached ? &cache : nullptr);
            }
            ++n;
            // Checked after every sample, so the first difference stops the test and n tells which
            // sample caused it.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(plain.StatMktTerm), std::bit_cast<std::uint64_t>(cached.StatMktTerm)) << n;
        }
    EXPECT_EQ(plain.StatCount, cached.StatCount);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(plain.StatMean), std::bit_cast<std::uint64_t>(cached.StatMean));
    EXPECT_EQ(cache.Term(25.0, celsius), TMktTermCache::Compute(25.0, celsius));
    // The same value is asked for under other settings straight after the line above, so a term
    // found by its value alone would be the Celsius one.
    EXPECT_EQ(cache.Term(25.0, fahrenheit), TMktTermCache::Compute(25.0, fahrenheit)) << "a settings change forgets";
    EXPECT_EQ(TMktTermCache::Compute(-273.15, celsius), 0.0);
}
