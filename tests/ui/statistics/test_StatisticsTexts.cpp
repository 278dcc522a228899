// The statistics dialog's cell texts: numbers in two locales, mean kinetic temperature against
// figures computed apart from the program, the population standard deviation, the "---"
// cases, durations, marks and captions, the choice of rows, and the CSV text.
#include "model/TFlatData.h"
#include "model/TFlatItem.h"
#include "model/TQuorChannelInfo.h"
#include "ui/statistics/QuorStatisticsTable.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <memory>
#include <vector>

namespace {

using T = TQuorStatisticsTable;

// Both locales are passed in explicitly, so the expected texts don't depend on the machine's own
// settings: "us" writes 1.5 and "de" writes 1,5.
const QLocale us(QLocale::English, QLocale::UnitedStates);
const QLocale de(QLocale::German, QLocale::Germany);

// Channels and entries of one hand-made load; entries keep pointers into the channels.
struct Load {
    // Each channel is held through its own pointer, so its address stays fixed when the vector
    // grows and moves its elements. Declared before lists, the channels are also destroyed after
    // this struct lets go of the entries that point at them.
    std::vector<std::unique_ptr<TQuorChannelInfo>> chans;
    std::shared_ptr<TFlatDataLists> lists = std::make_shared<TFlatDataLists>();

    TQuorChannelInfo *chan(TDataType AType, const QString &ADev, const QString &AName, bool ASelected = true,
                           bool AOnline = false)
    {
        TDeviceChannel d;
        // The id and the serial number are taken from the size before the push: the first channel
        // gets 1 and 1000, the second 2 and 1001. Two channels of one load thus never share a
        // serial number unless a test sets it.
        d.IdVirtualChannel = int(chans.size()) + 1;
        d.SerialNumber = 1000 + int(chans.size());
        d.DataType = AType;
        d.UserDevName = ADev;
        d.UserChanName = AName;
        d.IsOnline = AOnline;
        d.BinDesc0 = QStringLiteral("closed");
        d.BinDesc1 = QStringLiteral("open");
        chans.push_back(std::make_unique<TQuorChannelInfo>(d));
        chans.back()->SetSelected(ASelected);
        return chans.back().get();
    }
    TFlatData *entry(TQuorChannelInfo *AChan, bool AJoin = false)
    {
        std::unique_ptr<TFlatData> e = AJoin ? std::make_unique<TFlatDataJoin>(AChan) : std::make_unique<TFlatData>(AChan);
        // The raw pointer is taken before the move, which leaves e empty. The entry belongs to
        // lists; the caller may fill it in but must not delete it.
        TFlatData *p = e.get();
        lists->Add(std::move(e));
        return p;
    }
    // Analog samples counted as the loader counts them.
    static void analog(TFlatData *AEntry, const std::vector<double> &AValues, TFlatStatSettings AS = {})
    {
        int i = 0;
        for (double v : AValues) {
            auto &it = AEntry->Items.AddAs<TFlatItemRqAnlg>();
            it.ChannelInfo = AEntry->ChannelInfo;
            // Samples lie one hour apart from day 46000 on, so up to 24 values fall before 46001,
            // the end of the range handed to AddToStatistics. The divisor 24.0 keeps the division
            // from being cut to whole days.
            const TDateTime t = 46000 + i++ / 24.0;
            it.SetTimes(t, t);
            it.Value = v;
            AEntry->AddToStatistics(it, AS, 46000, 46001);
        }
    }
};

TEST(StatisticsTexts, NumbersHaveOneToThreeDecimalsInTheLocale)
{
    struct Case { double v; const char *en; const char *de; };
    // The third decimal is rounded (1.23456 gives 1.235), trailing zeros go but one decimal stays,
    // and there is no thousands separator. A negative value that rounds to zero loses its sign,
    // and 0.1 + 0.2 doesn't show its binary error.
    const Case cases[] = {
        {1, "1.0", "1,0"},           {1.23456, "1.235", "1,235"}, {12.5, "12.5", "12,5"},
        {-3.2, "-3.2", "-3,2"},      {0.0001, "0.0", "0,0"},     {-0.0001, "0.0", "0,0"},
        {1234567.25, "1234567.25", "1234567,25"}, {0.1 + 0.2, "0.3", "0,3"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(T::FormatNumber(c.v, us), QString::fromLatin1(c.en)) << c.v;
        EXPECT_EQ(T::FormatNumber(c.v, de), QString::fromLatin1(c.de)) << c.v;
    }
}

TEST(StatisticsTexts, DurationsCountHoursOverWholeDaysAndRoundToMilliseconds)
{
    struct Case { double days; const char *text; };
    // A sum of day differences: 0.1 days arrives a hair short of 2:24:00.
    const double summed = (46000.35 - 46000.3) + (46001.25 - 46001.2);
    // The parts aren't padded with zeros. Rounding to milliseconds comes before the split: 59.9996
    // s becomes 60.000 s and so 0:1:0, while 61.4 s stays 61.400 s and shows as 0:1:1, its
    // fraction dropped.
    const Case cases[] = {
        {1.5, "36:0:0"}, {2.125, "51:0:0"}, {0, "0:0:0"}, {summed, "2:24:0"},
        {1.0 / 86400 * 61.4, "0:1:1"}, {1.0 / 86400 * 59.9996, "0:1:0"}, {10 + 1.0 / 24 / 60 * 5, "240:5:0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(T::FormatDuration(c.days), QString::fromLatin1(c.text)) << c.days;
}

TEST(StatisticsTexts, AnalogRowFiguresMktAndStdDev)
{
    Load l;
    TFlatData *two = l.entry(l.chan(dtRqAnlg, "Store", "Temp"));
    Load::analog(two, {20, 30});
    TFlatData *four = l.entry(l.chan(dtRqAnlg, "Store", "Shelf"));
    // The error code is left out of every figure but sets the mark: the count is 4, the minimum 2
    // and the average (2 + 8 + 25 + 4) / 4 = 9.75.
    Load::analog(four, {2, 8, -1.5e9, 25, 4});  // an error-coded sample among them
    TFlatData *one = l.entry(l.chan(dtRqAnlg, "Store", "Door"));
    Load::analog(one, {25});

    T t(l.lists, {}, us);
    ASSERT_EQ(t.AnalogRows, (std::vector<int>{0, 1, 2}));
    // Mean kinetic temperatures worked out apart from the program (83 kJ/mol).
    EXPECT_EQ(t.GetAnalogText(5, 0), "26.258");
    // The mean kinetic temperature weighs warm samples more, so it lies above the plain average of
    // 9.75. A single sample gives back its own value.
    EXPECT_EQ(t.GetAnalogText(5, 1), "15.136");
    EXPECT_EQ(t.GetAnalogText(5, 2), "25.0");
    // Population standard deviation.
    EXPECT_EQ(t.GetAnalogText(6, 0), "5.0");
    // The squared distances from 9.75 add up to 328.75; divided by 4, not by 3, that is 82.1875,
    // whose root is 9.066.
    EXPECT_EQ(t.GetAnalogText(6, 1), "9.066");
    EXPECT_EQ(t.GetAnalogText(6, 2), "0.0");
    const QStringList row1 = {"Store - Shelf", "4", "2.0", "25.0", "9.75", "15.136", "9.066", "E"};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(t.GetAnalogText(c, 1), row1[c]) << c;

    T g(l.lists, {}, de);
    EXPECT_EQ(g.GetAnalogText(4, 1), "9,75");
    EXPECT_EQ(g.GetAnalogText(5, 0), "26,258");
}

TEST(StatisticsTexts, FahrenheitValuesGiveAFahrenheitMkt)
{
    Load l;
    // The same settings go to the counting of the samples and to the table, because the sums are
    // built with them and turned back into a temperature with them. The result is the Celsius
    // figure converted: 26.258 * 1.8 + 32 = 79.264.
    const TFlatStatSettings f{83.0, true};
    TFlatData *e = l.entry(l.chan(dtRqAnlg, "Store", "Temp F"));
    Load::analog(e, {68, 86}, f);  // 20 and 30 degrees Celsius
    EXPECT_EQ(T(l.lists, f, us).GetAnalogText(5, 0), "79.264");
}

TEST(StatisticsTexts, NoFigureGivesDashes)
{
    Load l;
    TFlatData *none = l.entry(l.chan(dtRqAnlg, "Store", "Broken"));
    Load::analog(none, {-1.5e9, -1.5e9});          // only error codes: count 0
    TFlatData *frozen = l.entry(l.chan(dtRqAnlg, "Store", "Frozen"));
    Load::analog(frozen, {-300});                  // below absolute zero: MKT term 0
    TFlatData *flat = l.entry(l.chan(dtRqAnlg, "Store", "Flat"));
    Load::analog(flat, {5, 5}, {0.0, false});      // no activation energy: term 1, no temperature
    TFlatData *noisy = l.entry(l.chan(dtRqAnlg, "Store", "Big"));
    Load::analog(noisy, {100000.01, 100000.01, 100000.01});

    T t(l.lists, {}, us);
    // Columns 2 to 6 are minimum, maximum, average, MKT and standard deviation. The count beside
    // them stays a plain "0" and the error mark is still shown.
    for (int c = 2; c <= 6; ++c)
        EXPECT_EQ(t.GetAnalogText(c, 0), "---") << c;
    EXPECT_EQ(t.GetAnalogText(1, 0), "0");
    EXPECT_EQ(t.GetAnalogText(7, 0), "E");
    EXPECT_EQ(t.GetAnalogText(5, 1), "---");
    EXPECT_EQ(t.GetAnalogText(2, 1), "-300.0");
    // Row 2 was counted with no activation energy, so it is read through a table with those same
    // settings; t was built with the default ones.
    EXPECT_EQ(T(l.lists, {0.0, false}, us).GetAnalogText(5, 2), "---");
    // Equal large values: no negative variance from cancellation, never "nan".
    EXPECT_EQ(t.GetAnalogText(6, 3), "0.0");
}

TEST(StatisticsTexts, MarksAndCaptions)
{
    Load l;
    TQuorChannelInfo *on = l.chan(dtRqAnlg, "Hall", "Air", false, true);
    on->SetSelected(true);
    TFlatData *plain = l.entry(on);
    // Both entries share one online channel, so the different captions come from the kind of
    // entry: "[join]" takes the place of "[online]".
    TFlatData *join = l.entry(on, true);
    plain->HasInterrupt = true;
    join->HasInterrupt = join->HasError = true;
    EXPECT_EQ(T::Caption(*plain), "Hall - Air [online]");
    EXPECT_EQ(T::Caption(*join), "Hall - Air [join]");
    EXPECT_EQ(T::GetMarksText(*plain), "I");
    EXPECT_EQ(T::GetMarksText(*join), "IE");
    TFlatData *rec = l.entry(l.chan(dtRqAnlg, "Hall", "Air"));
    EXPECT_EQ(T::Caption(*rec), "Hall - Air");
    EXPECT_EQ(T::GetMarksText(*rec), "");
    rec->HasError = true;
    EXPECT_EQ(T::GetMarksText(*rec), "E");
}

TEST(StatisticsTexts, BinaryRowTexts)
{
    Load l;
    TFlatData *d = l.entry(l.chan(dtRqBin, "Hall", "Door"));
    // Durations are in days: 2.125 * 24 = 51 hours and 0.5 * 24 = 12 hours. The fields are set
    // directly here, without going through AddToStatistics.
    d->State1Duration = 2.125;
    d->State0Duration = 0.5;
    d->State1Count = 7;
    d->State0Count = 8;
    d->StatCount = 15;
    T t(l.lists, {}, de);
    const QStringList row = {"Hall - Door", "open", "51:0:0", "7", "closed", "12:0:0", "8", ""};
    ASSERT_EQ(t.BinaryRows.size(), 1u);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(t.GetBinaryText(c, 0), row[c]) << c;
    EXPECT_EQ(T::BinaryHeader(2), "Duration (h:m:s)");
    EXPECT_EQ(T::AnalogHeader(7), "*");
}

TEST(StatisticsTexts, RowsByChoiceKindAndJoin)
{
    // chosen / chosen as pair / kind / entry kind -> listed in which table
    struct Case { bool sel; bool pair; TDataType type; bool join; int analog; int binary; };
    // An analog entry that isn't a join needs the channel's own choice, and a join is listed
    // through the pair's choice. A binary entry is listed through the pair's choice even when it
    // isn't a join. The alarm kinds appear in neither table.
    const Case cases[] = {
        {true, false, dtRqAnlg, false, 1, 0},  {false, false, dtRqAnlg, false, 0, 0},
        {false, true, dtRqAnlg, true, 1, 0},   {false, true, dtRqAnlg, false, 0, 0},
        {true, false, dtRqBin, false, 0, 1},   {false, true, dtRqBin, true, 0, 1},
        {false, true, dtRqBin, false, 0, 1},   {false, false, dtRqBin, false, 0, 0},
        {true, false, dtRqAlrm, false, 0, 0},  {true, false, dtSensAlrm, false, 0, 0},
        {true, false, dtLoggerAnlg, false, 1, 0}, {true, false, dtTarnBin, false, 0, 1},
    };
    for (const Case &c : cases) {
        Load l;
        TQuorChannelInfo *on = l.chan(c.type, "D", "C", c.sel, true);
        TQuorChannelInfo *rec = l.chan(c.type, "D", "C", false, false);
        // The recorded channel becomes the online one's partner: same serial number, bound by its
        // database id and set as join slave. Only the online channel gets an entry, so a table
        // holds at most one row per case.
        rec->DeviceChannel.SerialNumber = on->GetSerialNumber();
        on->DeviceChannel.BindOnlineToRec = rec->GetDbIdChannel();
        on->SetJoinSlave(rec);
        on->SetJoinSelected(c.pair);
        l.entry(on, c.join);
        T t(l.lists, {}, us);
        EXPECT_EQ(int(t.AnalogRows.size()), c.analog) << int(c.type) << c.sel << c.pair << c.join;
        EXPECT_EQ(int(t.BinaryRows.size()), c.binary) << int(c.type) << c.sel << c.pair << c.join;
    }
}

TEST(StatisticsTexts, CsvTextBlocksQuotesAndPoints)
{
    Load l;
    Load::analog(l.entry(l.chan(dtRqAnlg, "Lab \"A\"", "T1")), {1.5, 2.5});
    TFlatData *b = l.entry(l.chan(dtRqBin, "Lab", "Door"));
    b->State1Duration = 1.5;
    b->State1Count = 2;
    b->State0Count = 1;
    b->HasInterrupt = true;
    // The German locale is given on purpose: the CSV text still writes decimal points, unlike the
    // table's cells.
    const QString both = T(l.lists, {}, de).CsvText();
    // Texts and durations are quoted, with inner quotes doubled, while numbers and marks stand
    // bare. A row without marks ends in an empty last field, and one blank line parts the two
    // blocks.
    const QString expected = QStringLiteral(
        "Analog channels:\r\n"
        "\"Device - channel\";\"Count of samples\";\"Minimum\";\"Maximum\";\"Average\";\"MKT\";\"Std dev\";\"*\"\r\n"
        "\"Lab \"\"A\"\" - T1\";2;1.5;2.5;2.0;2.016;0.5;\r\n"
        "\r\n"
        "Binary channels:\r\n"
        "\"Device - channel\";\"State description\";\"Duration (h:m:s)\";\"Count\";\"State description\";"
        "\"Duration (h:m:s)\";\"Count\";\"*\"\r\n"
        "\"Lab - Door\";\"open\";\"36:0:0\";2;\"closed\";\"0:0:0\";1;I\r\n");
    EXPECT_EQ(both, expected);

    // With a single kind of channel the other block is left out with its heading, and so is the
    // blank line between them. With no entries at all the text is empty, without headings.
    Load onlyBin;
    onlyBin.entry(onlyBin.chan(dtRqBin, "Lab", "Door"));
    const QString bin = T(onlyBin.lists, {}, us).CsvText();
    EXPECT_TRUE(bin.startsWith("Binary channels:\r\n")) << bin.toStdString();
    EXPECT_FALSE(bin.contains("\r\n\r\n"));
    EXPECT_EQ(T(std::make_shared<TFlatDataLists>(), {}, us).CsvText(), "");
}

} // namespace
