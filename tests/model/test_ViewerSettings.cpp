/*
 * Checks how the viewer settings and the automatically kept interval travel between memory and an
 * AppRegIni store. The tests write values or raw text to a store in a scratch directory, read them
 * into objects holding deliberately different values, and compare. They also fix the fallbacks for
 * missing or unusable entries, the text form of the column set, the partial copy made by Assign,
 * and the rounding of the default interval. A fresh object and one read from an empty store are
 * not equal, because their column sets differ.
 */
#include "model/TQuorViewerSettings.h"
#include "platform/AppRegIni.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

namespace {

// The section under which the tests read and write raw entries; it has to match the one used by
// the settings class.
const QString S = QStringLiteral("Quor\\ViewerSettings");

// Builds a column set from bit positions. A position outside the set makes bitset::set throw.
TOnlineValuesCols bits(std::initializer_list<int> on)
{
    TOnlineValuesCols b;
    for (int i : on)
        b.set(std::size_t(i));
    return b;
}

} // namespace

TEST(ViewerSettings, EmptyStoreReadsTheDefaultsButSixColumns)
{
    quortest::ScratchDir dir;
    AppRegIni ini(dir.file("reg.ini"));

    // A new object has no columns selected; the first six appear only after reading a store
    // without that entry.
    const TQuorViewerSettings fresh;
    EXPECT_TRUE(fresh.OnlineValuesCols.none());

    TQuorViewerSettings s;
    s.FlgTimeShiftFromOS = false; // make sure reading really sets every value
    s.VisAppIcoBlink = false;
    s.AccSysSnd = "x";
    s.MktActivationEnergy = 5;
    s.SelectDevChansOrder = 1;
    // Missing entries must overwrite the fields with defaults rather than leave the values set
    // above.
    s.ReadFromIni(ini);
    EXPECT_TRUE(s.FlgTimeShiftFromOS);
    EXPECT_EQ(s.TimeShift, 0);
    EXPECT_FALSE(s.LowInkPrint);
    EXPECT_EQ(s.SelectDevChansOrder, 0);
    EXPECT_FALSE(s.AccAlert);
    EXPECT_EQ(s.AccType, 0);
    EXPECT_EQ(s.AccSysSnd, "SystemExclamation");
    EXPECT_EQ(s.AccFile, "");
    EXPECT_FALSE(s.VisualAlert);
    EXPECT_FALSE(s.VisPnlBlink);
    EXPECT_TRUE(s.VisAppIcoBlink);
    EXPECT_EQ(s.AlertBehaviour, 0);
    EXPECT_EQ(s.AlertLogFolder, "");
    EXPECT_EQ(s.OnlineValuesCols, bits({0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(s.CsvExport2ColsForDateTime);
    EXPECT_EQ(s.MktActivationEnergy, 83.0);
    EXPECT_FALSE(s.MktMeasInFahrenheit);
    EXPECT_FALSE(s.OnlineCheckNewDevChansFromHistory);
    EXPECT_FALSE(s.ShowThousandthsSecs);
    EXPECT_FALSE(s.LoadLastIntervalOnFullRefresh);
}

TEST(ViewerSettings, EveryValueRoundTripsThroughAFreshStore)
{
    quortest::ScratchDir dir;
    const QString f = dir.file("reg.ini");
    TQuorViewerSettings w;
    w.FlgTimeShiftFromOS = false;
    w.TimeShift = -90;
    w.LowInkPrint = true;
    w.SelectDevChansOrder = 1;
    w.AccAlert = true;
    w.AccType = 1;
    w.AccSysSnd = "SystemHand";
    // The semicolon can start a comment in ini files and also separates column names, so it must
    // survive storing inside a path.
    w.AccFile = "/home/u/sounds/alarm;1.wav";
    w.VisualAlert = true;
    w.VisPnlBlink = true;
    w.VisAppIcoBlink = false;
    w.AlertBehaviour = 1;
    w.AlertLogFolder = "/var/lib/quor logs/";
    w.OnlineValuesCols = bits({1, 6, 7});
    w.CsvExport2ColsForDateTime = true;
    // Compared for exact equality after reading, so the stored text must keep enough digits to
    // restore the same double.
    w.MktActivationEnergy = 83.144598;
    w.MktMeasInFahrenheit = true;
    w.OnlineCheckNewDevChansFromHistory = true;
    w.ShowThousandthsSecs = true;
    w.LoadLastIntervalOnFullRefresh = true;
    {
        // The block ends the writing store's life before a second one opens the same path, so the
        // checks below see what reached the file.
        AppRegIni ini(f);
        w.WriteToIni(ini);
    }
    AppRegIni ini(f);
    // The order is stored one higher than it is held in memory, so 1 becomes "2".
    EXPECT_EQ(ini.ReadString(S, "SelectDevChansOrder"), "2");
    EXPECT_EQ(ini.ReadString(S, "FlgTimeShiftFromOS"), "0");
    // Names are joined in bit order: 1 is isfresh, 6 is minval and 7 is maxval.
    EXPECT_EQ(ini.ReadString(S, "OnlineValuesCols"), "isfresh;minval;maxval");

    TQuorViewerSettings r;
    r.ReadFromIni(ini);
    EXPECT_EQ(r.FlgTimeShiftFromOS, w.FlgTimeShiftFromOS);
    EXPECT_EQ(r.TimeShift, w.TimeShift);
    EXPECT_EQ(r.LowInkPrint, w.LowInkPrint);
    EXPECT_EQ(r.SelectDevChansOrder, w.SelectDevChansOrder);
    EXPECT_EQ(r.AccAlert, w.AccAlert);
    EXPECT_EQ(r.AccType, w.AccType);
    EXPECT_EQ(r.AccSysSnd, w.AccSysSnd);
    EXPECT_EQ(r.AccFile, w.AccFile);
    EXPECT_EQ(r.VisualAlert, w.VisualAlert);
    EXPECT_EQ(r.VisPnlBlink, w.VisPnlBlink);
    EXPECT_EQ(r.VisAppIcoBlink, w.VisAppIcoBlink);
    EXPECT_EQ(r.AlertBehaviour, w.AlertBehaviour);
    EXPECT_EQ(r.AlertLogFolder, w.AlertLogFolder);
    EXPECT_EQ(r.OnlineValuesCols, w.OnlineValuesCols);
    EXPECT_EQ(r.CsvExport2ColsForDateTime, w.CsvExport2ColsForDateTime);
    EXPECT_EQ(r.MktActivationEnergy, w.MktActivationEnergy);
    EXPECT_EQ(r.MktMeasInFahrenheit, w.MktMeasInFahrenheit);
    EXPECT_EQ(r.OnlineCheckNewDevChansFromHistory, w.OnlineCheckNewDevChansFromHistory);
    EXPECT_EQ(r.ShowThousandthsSecs, w.ShowThousandthsSecs);
    EXPECT_EQ(r.LoadLastIntervalOnFullRefresh, w.LoadLastIntervalOnFullRefresh);
}

TEST(ViewerSettings, OutOfRangeStoredNumbersFallBack)
{
    quortest::ScratchDir dir;
    AppRegIni ini(dir.file("reg.ini"));
    // The stored order may be 1 or 2, and the other two values 0 or 1. Anything else reads as 0.
    ini.WriteInteger(S, "SelectDevChansOrder", 7);
    ini.WriteInteger(S, "AccType", 5);
    ini.WriteInteger(S, "AlertBehaviour", -1);
    TQuorViewerSettings s;
    s.ReadFromIni(ini);
    EXPECT_EQ(s.SelectDevChansOrder, 0);
    EXPECT_EQ(s.AccType, 0);
    EXPECT_EQ(s.AlertBehaviour, 0);
    // Writing back replaces the bad 7 by the stored form of 0, so the entry is repaired on the
    // next save.
    s.WriteToIni(ini);
    EXPECT_EQ(ini.ReadString(S, "SelectDevChansOrder"), "1");

    EXPECT_EQ(TQuorViewerSettings::OrderToStored(0), 1);
    EXPECT_EQ(TQuorViewerSettings::OrderToStored(1), 2);
    // An order outside 0 and 1 is also written as the default, so it never reaches the store.
    EXPECT_EQ(TQuorViewerSettings::OrderToStored(5), 1);
}

TEST(ViewerSettings, ActivationEnergyOutsideItsLimitsReadsAsDefault)
{
    struct Case { const char *stored; double expected; };
    // Both limits, 1 and 9999, are included. A value beyond them is not moved to the nearest limit
    // but replaced by 83, as are nan, inf and text that is no number. 9999.5 fails because the
    // comparison sees the fraction.
    const Case cases[] = {
        {"0", 83.0},     {"-5", 83.0},  {"0.999", 83.0}, {"9999.5", 83.0}, {"1e300", 83.0},
        {"nan", 83.0},   {"inf", 83.0}, {"abc", 83.0},   {"1", 1.0},       {"9999", 9999.0},
        {"120.5", 120.5},
    };
    quortest::ScratchDir dir;
    AppRegIni ini(dir.file("reg.ini"));
    for (const Case &c : cases) {
        ini.WriteString(S, "MktActivationEnergy", c.stored);
        TQuorViewerSettings s;
        // A value that no row expects, so a read that leaves the field untouched cannot pass.
        s.MktActivationEnergy = -1;
        s.ReadFromIni(ini);
        EXPECT_EQ(s.MktActivationEnergy, c.expected) << c.stored;
    }
}

TEST(ViewerSettings, ColumnTextForms)
{
    struct Case { const char *text; TOnlineValuesCols set; const char *back; };
    // Names match exactly: "ISWARN" and " msg" are ignored because of case and the leading space.
    // Empty parts and repeats do no harm, and the way back uses bit order, so
    // "maxval;iswarn;maxval" returns as "iswarn;maxval".
    const Case cases[] = {
        {"msg;ISWARN;maxval", bits({5, 7}), "msg;maxval"},
        {"", bits({}), ""},
        {";;", bits({}), ""},
        {"maxval;iswarn;maxval", bits({0, 7}), "iswarn;maxval"},
        {" msg", bits({}), ""},
        {"iswarn;isfresh;isalrm;smpldate;freshness;msg;minval;maxval", bits({0, 1, 2, 3, 4, 5, 6, 7}),
         "iswarn;isfresh;isalrm;smpldate;freshness;msg;minval;maxval"},
    };
    for (const Case &c : cases) {
        const TOnlineValuesCols got = TQuorViewerSettings::ColumnsFromText(c.text);
        EXPECT_EQ(got, c.set) << c.text;
        EXPECT_EQ(TQuorViewerSettings::ColumnsToText(got), c.back) << c.text;
    }
}

TEST(ViewerSettings, AssignKeepsTheThreeFieldsTheDialogDoesNotEdit)
{
    TQuorViewerSettings src;
    src.SelectDevChansOrder = 1;
    src.AlertLogFolder = "/from/dialog";
    src.LoadLastIntervalOnFullRefresh = true;
    src.TimeShift = 60;
    src.AccFile = "a.wav";
    src.OnlineValuesCols = bits({2});
    src.MktActivationEnergy = 100;

    // The target starts with other values in the three kept fields, so an accidental full copy
    // would be noticed. A new field must be placed deliberately on one side of this split.
    TQuorViewerSettings dst;
    dst.SelectDevChansOrder = 0;
    dst.AlertLogFolder = "/kept";
    dst.LoadLastIntervalOnFullRefresh = false;
    dst.Assign(src);
    EXPECT_EQ(dst.SelectDevChansOrder, 0);
    EXPECT_EQ(dst.AlertLogFolder, "/kept");
    EXPECT_FALSE(dst.LoadLastIntervalOnFullRefresh);
    EXPECT_EQ(dst.TimeShift, 60);
    EXPECT_EQ(dst.AccFile, "a.wav");
    EXPECT_EQ(dst.OnlineValuesCols, bits({2}));
    EXPECT_EQ(dst.MktActivationEnergy, 100);
}

TEST(ViewerSettingsAuto, DefaultIntervalEndsOnTheCurrentOrNextMinute)
{
    struct Case { TDateTime now, from, to; };
    // Milliseconds are dropped first, then any seconds push the end to the next minute:
    // 10:15:00.400 gives 10:15, but 10:15:30 gives 10:16. The start lies exactly one hour earlier,
    // so either end may fall on another day than now, as in the last two rows.
    const Case cases[] = {
        {dt::encodeDateTime(2024, 5, 6, 10, 15, 0, 400), dt::encodeDateTime(2024, 5, 6, 9, 15),
         dt::encodeDateTime(2024, 5, 6, 10, 15)},
        {dt::encodeDateTime(2024, 5, 6, 10, 15, 30), dt::encodeDateTime(2024, 5, 6, 9, 16),
         dt::encodeDateTime(2024, 5, 6, 10, 16)},
        {dt::encodeDateTime(2024, 5, 6, 23, 59, 30), dt::encodeDateTime(2024, 5, 6, 23, 0),
         dt::encodeDateTime(2024, 5, 7, 0, 0)},
        {dt::encodeDateTime(2024, 5, 6, 0, 30, 59, 999), dt::encodeDateTime(2024, 5, 5, 23, 31),
         dt::encodeDateTime(2024, 5, 6, 0, 31)},
    };
    for (const Case &c : cases) {
        TDateTime from = 0, to = 0;
        TQuorViewerSettingsAuto::DefaultInterval(c.now, from, to);
        // Compared by millisecond, because a computed time may differ in its last bits from an
        // encoded one.
        EXPECT_TRUE(dt::sameMSec(from, c.from)) << dt::toQDateTime(from).toString(Qt::ISODateWithMs).toStdString();
        EXPECT_TRUE(dt::sameMSec(to, c.to)) << dt::toQDateTime(to).toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(ViewerSettingsAuto, IntervalRoundTripsAndDefaultsWhenMissing)
{
    quortest::ScratchDir dir;
    const QString f = dir.file("reg.ini");
    TQuorViewerSettingsAuto w;
    // Seven and 999 milliseconds show whether the stored form keeps all three digits, including
    // leading zeros.
    w.IntervalFrom = dt::encodeDateTime(2023, 12, 31, 22, 0, 1, 7);
    w.IntervalTo = dt::encodeDateTime(2024, 1, 1, 6, 30, 59, 999);
    {
        AppRegIni ini(f);
        w.WriteToIni(ini);
    }
    AppRegIni ini(f);
    TQuorViewerSettingsAuto r;
    r.ReadFromIni(ini);
    EXPECT_EQ(r.IntervalFrom, w.IntervalFrom);
    EXPECT_EQ(r.IntervalTo, w.IntervalTo);

    // Nothing stored: the default hour, whole minutes, no milliseconds.
    AppRegIni empty(dir.file("empty.ini"));
    TQuorViewerSettingsAuto d;
    d.ReadFromIni(empty);
    // The default depends on the real clock, so its length and alignment are checked instead of
    // fixed times: 3600000 ms is one hour, and an end divisible by 60000 lies on a whole minute.
    EXPECT_EQ(dt::milliSecondsBetween(d.IntervalFrom, d.IntervalTo), 3600000);
    EXPECT_EQ(dt::toMSecs(d.IntervalTo) % 60000, 0);
}
