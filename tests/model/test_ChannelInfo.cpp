// Channel records: type codes, names, captions, value validity and texts, state strings.
#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfo.h"

#include <QLocale>
#include <algorithm>
#include <map>
#include <set>
#include <gtest/gtest.h>

namespace {

TDeviceChannel makeRow(TDevType dev, int chan, TDataType type, const QString &name = "Ch",
                       const QString &unit = QString(), int id = 1)
{
    TDeviceChannel d;
    d.SerialNumber = 123;
    d.IdVirtualChannel = id;
    d.DevType = dev;
    d.DataType = type;
    d.DevName = "Dev";
    d.ChanName = name;
    d.DataUnit = unit;
    d.PhysChanNumber = chan;
    d.DecimalPlaces = 2;
    return d;
}

} // namespace

TEST(ChannelInfoTypes, AnalogAndBinaryKinds)
{
    // The two sets do not overlap. Values in neither, such as 2, 4, 10, 13 and 15 upwards, must be
    // refused by both predicates.
    const std::set<int> analog{0, 3, 6, 8, 11, 14};
    const std::set<int> binary{1, 5, 7, 9, 12};
    // Runs through the whole range of one byte, so unknown type values are covered too.
    for (int t = 0; t < 256; ++t) {
        EXPECT_EQ(TQuorChannelInfo::IsAnalogType(TDataType(t)), analog.count(t) == 1) << t;
        EXPECT_EQ(TQuorChannelInfo::IsBinaryType(TDataType(t)), binary.count(t) == 1) << t;
    }
}

TEST(ChannelInfoTypes, TypeCodesAtBlockEdges)
{
    struct Case { int dev, chan, code; };
    // Each known device type owns a run of codes, and the code is the first of the run plus the
    // channel number minus one: device 3 starts at 28, so channel 10 gives 37. The rows take the
    // first and last channel of a run and the one after it, which gives 0 and does not spill into
    // the next device's run. Unknown devices and negative channels give 0 as well.
    const Case cases[] = {
        {0, 0, 0}, {0, 1, 1}, {0, 17, 17}, {0, 18, 0},
        {1, 1, 18}, {1, 5, 22}, {1, 6, 0},
        {2, 1, 23}, {2, 5, 27}, {2, 6, 0},
        {3, 1, 28}, {3, 10, 37}, {3, 11, 0},
        {4, 1, 38}, {4, 8, 45}, {4, 9, 0},
        {5, 1, 46}, {5, 10, 55}, {5, 11, 0},
        {6, 1, 56}, {6, 8, 63}, {6, 9, 0},
        {7, 1, 64}, {7, 2, 65}, {7, 3, 0},
        {8, 1, 66}, {8, 8, 73}, {8, 9, 0},
        {9, 1, 74}, {9, 8, 81}, {9, 9, 0}, {9, 10, 0},
        {10, 1, 84}, {10, 17, 100}, {10, 18, 0},
        {11, 1, 101}, {11, 9, 109}, {11, 10, 0},
        {12, 1, 110}, {12, 9, 118}, {12, 10, 0},
        {13, 1, 0}, {255, 1, 0}, {3, -1, 0},
    };
    for (const Case &c : cases) {
        TQuorChannelInfo ch(makeRow(TDevType(c.dev), c.chan, dtRqAnlg));
        EXPECT_EQ(ch.GetChannelTypeCode(), c.code) << c.dev << "/" << c.chan;
    }
    // 82 and 83 are never produced.
    for (int dev = 0; dev < 256; ++dev)
        for (int chan = -1; chan < 40; ++chan) {
            // The longest run has 17 channels, so going from -1 to 39 passes both ends of every
            // run.
            const int code = TQuorChannelInfo::ChannelTypeCode(TDevType(dev), chan);
            EXPECT_TRUE(code != 82 && code != 83);
            // The code is used as an index into tables of this size, so it must stay below it for
            // any input.
            EXPECT_LT(code, ChannelTypeCodeCount);
        }
}

TEST(ChannelInfoTypes, ChannelTypeNames)
{
    struct Case { int code; const char *name; };
    // The table also names 82 and 83, although no device and channel lead to them, so the
    // numbering of the names has no gap.
    const Case cases[] = {
        {0, "Uknown"}, {1, "1st physical channel"}, {2, "2nd physical channel"},
        {3, "3rd physical channel"}, {11, "11th physical channel"}, {16, "16th physical channel"},
        {17, "Alarm channel"}, {100, "Alarm channel"}, {109, "Alarm channel"}, {118, "Alarm channel"},
        {18, "Temperature"}, {21, "Pressure"}, {22, "Lumo alarms"},
        {23, "Temperature on channel 1"}, {26, "Temperature on channel 4"}, {27, "Varpo alarms"},
        {28, "Temperature"}, {32, "Relay 1"}, {34, "Binary input 1"}, {36, "Binary input 3"},
        {37, "Dunmo alarms"}, {38, "1st physical channel"}, {45, "8th physical channel"},
        {46, "Temperature"}, {49, "CO2"}, {52, "Level 1"}, {54, "Level 3"}, {55, "Dunmo CO2 alarms"},
        {56, "Temperature"}, {59, "CO2"}, {60, "Level 1"}, {62, "Level 3"}, {63, "Lumo CO2 alarms"},
        {64, "1st physical channel"}, {65, "2nd physical channel"}, {66, "1st physical channel"},
        {73, "8th physical channel"}, {74, "1st physical channel"}, {82, "9th physical channel"},
        {83, "10th physical channel"}, {84, "1st physical channel"}, {99, "16th physical channel"},
        {101, "1st physical channel"}, {108, "8th physical channel"}, {110, "1st physical channel"},
        {117, "8th physical channel"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChannelTypeNames[c.code], QString::fromLatin1(c.name)) << c.code;
    EXPECT_EQ(ChannelTypeNames.size(), 119);
    // One past the end and a negative index give an empty text and no read outside the table.
    EXPECT_EQ(ChannelTypeNames[119], QString());
    EXPECT_EQ(ChannelTypeNames[-1], QString());
    // Every name comes from one of the forty ids of the message table.
    std::set<int> ids;
    for (int c = 0; c < 119; ++c) {
        const int id = TChannelTypeNames::ResourceId(c);
        EXPECT_TRUE((id >= 65152 && id <= 65156) || (id >= 65168 && id <= 65199) || (id >= 65213 && id <= 65215)) << c;
        ids.insert(id);
    }
    // The three ranges above hold 5, 32 and 3 ids. Forty different ids therefore mean that each id
    // in them is used at least once.
    EXPECT_EQ(ids.size(), 40u);
}

TEST(ChannelInfoTypes, SensQuantityAndBinIndex)
{
    // Only codes with a quantity are listed; the others must give 0. The number is shared between
    // devices: 18, 23, 28, 46 and 56 are all temperatures and all give 1.
    std::map<int, int> q{{18, 1}, {19, 2}, {20, 3}, {21, 4}, {23, 1}, {24, 1}, {25, 1}, {26, 1},
                         {28, 1}, {29, 2}, {30, 3}, {31, 4}, {32, 6}, {33, 6}, {34, 7}, {35, 7}, {36, 7},
                         {46, 1}, {47, 2}, {48, 3}, {49, 5}, {50, 6}, {51, 6}, {52, 8}, {53, 8}, {54, 8},
                         {56, 1}, {57, 2}, {58, 3}, {59, 5}, {60, 8}, {61, 8}, {62, 8}};
    // Starts below and ends above the table, so codes outside it must give 0 too. The count test
    // comes first because q[c] alone would insert missing keys.
    for (int c = -1; c <= 120; ++c)
        EXPECT_EQ(TQuorChannelInfo::GetSensQuantity(c), q.count(c) ? q[c] : 0) << c;
    // The index matches the number at the end of the type name: 36 is "Binary input 3" and gives
    // 3. Codes without such a number, and also the temperature channels 23 to 26, give 0.
    std::map<int, int> b{{32, 1}, {34, 1}, {50, 1}, {52, 1}, {60, 1}, {33, 2}, {35, 2}, {51, 2},
                         {53, 2}, {61, 2}, {36, 3}, {54, 3}, {62, 3}};
    for (int c = 0; c < 119; ++c)
        EXPECT_EQ(TQuorChannelInfo::GetSensBinIndex(c), b.count(c) ? b[c] : 0) << c;
}

TEST(ChannelInfoText, SerialAndDeviceText)
{
    TDeviceChannel d = makeRow(0, 1, dtRqAnlg);
    d.SerialNumber = 123;
    EXPECT_EQ(TQuorChannelInfo(d).GetSerialNumberText(), "00000123");
    EXPECT_EQ(TQuorChannelInfo(d).GetDeviceText(), "00000123 - Dev");
    // Eight digits is a minimum width. A longer serial number is shown in full and not cut.
    d.SerialNumber = 123456789;
    EXPECT_EQ(TQuorChannelInfo(d).GetSerialNumberText(), "123456789");
    d.UserDevName = "  Fridge 2 ";
    EXPECT_EQ(TQuorChannelInfo(d).GetDeviceText(), "Fridge 2");
    // A user name made of blanks counts as no name, so the serial number and device name come
    // back.
    d.UserDevName = "   ";
    EXPECT_EQ(TQuorChannelInfo(d).GetDeviceText(), "123456789 - Dev");
}

TEST(ChannelInfoText, ChannelTextAndCaption)
{
    struct Case { TDevType dev; int chan; TDataType type; const char *name, *unit, *user, *text; };
    // A user caption that is not blank wins and is trimmed. Otherwise dtRqAnlg gives "#channel :
    // name", with the unit in brackets only if it is not blank. For dtSensAnlg the brackets stay
    // even when the unit is empty, and only device 2 of those tried has the "#" part. Binary
    // sensors append the index found through the type code: device 3, channel 9 is code 36, index
    // 3, hence "Input 3"; device 5, channel 1 is code 46 without an index, hence "Odd 0". Sensor
    // alarms show the bare name.
    const Case cases[] = {
        {0, 5, dtRqAnlg, "Temp", "°C", "", "#5 : Temp (°C)"},
        {0, 5, dtRqAnlg, "Temp", "", "", "#5 : Temp"},
        {0, 5, dtRqAnlg, "Temp", "  ", "", "#5 : Temp"},
        {10, 3, dtRqAnlg, "Temp", " x ", "", "#3 : Temp ( x )"},          // unit as stored
        {0, 5, dtRqAnlg, "Temp", "°C", "   ", "#5 : Temp (°C)"},          // blank caption
        {0, 5, dtRqAnlg, "Temp", "°C", " Mine ", "Mine"},
        {2, 3, dtSensAnlg, "T", "°C", "", "#3 : T (°C)"},
        {3, 1, dtSensAnlg, "T", "°C", "", "T (°C)"},
        {1, 2, dtSensAnlg, "RH", "", "", "RH ()"},
        {3, 5, dtSensBin, "Relay", "", "", "Relay 1"},
        {3, 9, dtSensBin, "Input", "", "", "Input 3"},
        {5, 1, dtSensBin, "Odd", "", "", "Odd 0"},
        {6, 8, dtSensAlrm, "Alarms", "x", "", "Alarms"},
    };
    for (const Case &c : cases) {
        TDeviceChannel d = makeRow(c.dev, c.chan, c.type, QString::fromUtf8(c.name), QString::fromUtf8(c.unit));
        d.UserChanName = QString::fromUtf8(c.user);
        EXPECT_EQ(TQuorChannelInfo(d).GetChannelText(), QString::fromUtf8(c.text)) << c.text;
    }
    TDeviceChannel d = makeRow(0, 5, dtRqAnlg, "Temp", "°C");
    // The caption is the channel text plus a suffix that depends on IsOnline alone.
    d.IsOnline = true;
    EXPECT_EQ(TQuorChannelInfo(d).GetChannelCaption(), QString::fromUtf8("#5 : Temp (°C) [online]"));
    d.IsOnline = false;
    EXPECT_EQ(TQuorChannelInfo(d).GetChannelCaption(), QString::fromUtf8("#5 : Temp (°C) [record]"));

    // Device type 13 is one past the last known type.
    TDeviceChannel bad = makeRow(13, 1, dtRqAnlg);
    try {
        TQuorChannelInfo(bad).GetChannelText();
        FAIL() << "no exception";
    } catch (const EQuor &e) {
        EXPECT_EQ(e.message(), "[Quor]Internal error - TQuorChannelInfo.GetChannelText - Unknown DeviceType.");
    }
    // The user caption is returned before the device type is examined, so a named channel of an
    // unknown type does not throw.
    bad.UserChanName = "Named";
    EXPECT_EQ(TQuorChannelInfo(bad).GetChannelText(), "Named");
}

TEST(ChannelInfoValue, Validity)
{
    struct Case { TDevType dev; int chan; TDataType type; double v; bool valid; };
    // For most analog types a value at or below a limit is an error code and not a reading.
    // dtSensAnlg depends on the device and, for some, on the quantity behind the type code. Device
    // 3, channel 1 is code 28, quantity 1, and accepts -999.8 to 999.8 with both ends included.
    // Channel 4 is code 31, quantity 4, where 5000 passes but the lower limit stays. Channel 5 is
    // code 32, a relay, which has no valid analog value. Binary, alarm and unknown types are
    // invalid whatever the value.
    const Case cases[] = {
        {0, 1, dtRqAnlg, -999999999.0, true}, {0, 1, dtRqAnlg, -1000000000.0, false},
        {8, 1, dtMulAnlg, -1000000000.0, false}, {11, 1, dtTarnAnlg, 1e12, true},
        {0, 1, dtWifiSensAnlg, -1000000001.0, false},
        {0, 1, dtLoggerAnlg, -99999997.0, true}, {0, 1, dtLoggerAnlg, -99999998.0, false},
        {3, 1, dtSensAnlg, -999.8, true}, {3, 1, dtSensAnlg, 999.8, true},
        {3, 1, dtSensAnlg, 999.81, false}, {3, 1, dtSensAnlg, -999.81, false},
        {3, 4, dtSensAnlg, 5000.0, true}, {3, 4, dtSensAnlg, -999.81, false},
        {5, 4, dtSensAnlg, -9997.0, true}, {5, 4, dtSensAnlg, -9997.5, false},  // CO2
        {3, 5, dtSensAnlg, 0.0, false},                                          // relay
        {2, 1, dtSensAnlg, 999.8, true}, {2, 1, dtSensAnlg, 1000.0, false},
        {7, 1, dtSensAnlg, -5.0e8, true}, {8, 1, dtSensAnlg, -1000000002.0, false},
        {9, 1, dtSensAnlg, -10999.0, true}, {9, 1, dtSensAnlg, -11000.0, false},
        {0, 1, dtSensAnlg, 1.0, false}, {4, 1, dtSensAnlg, 1.0, false}, {10, 1, dtSensAnlg, 1.0, false},
        {0, 1, dtRqBin, 1.0, false}, {0, 1, dtRqAlrm, 0.0, false}, {0, 1, TDataType(16), 1.0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TQuorChannelInfo(makeRow(c.dev, c.chan, c.type)).IsValueValid(c.v), c.valid)
            << int(c.dev) << "/" << c.chan << "/" << int(c.type) << " " << c.v;
}

TEST(ChannelInfoValue, ValueTexts)
{
    // Texts with a point, whatever locale the tests run under (ValueTextUsesLocaleSeparator
    // checks the user's separator).
    const QLocale saved;
    // The default locale belongs to the whole process, so the previous one is kept in saved and
    // put back at the end.
    QLocale::setDefault(QLocale::c());
    struct Case { TDevType dev; int chan; TDataType type; int dec; double v; const char *text; };
    // An error number is the distance below -1000000000: -1000000123 gives 123. For dtSensAnlg the
    // device decides: device 7 shows the number, device 8 has words for 1 to 3 and numbers beyond,
    // device 1 shows a bare "Error". The logger type shows dashes. Valid values are rounded to the
    // channel's decimal places, so 21.6 with none becomes "22".
    const Case cases[] = {
        {0, 1, dtRqAnlg, 2, 21.456, "21.46"},
        {0, 1, dtRqAnlg, 0, 21.6, "22"},
        {0, 1, dtRqAnlg, 1, -1000000005.0, "Error 5"},
        {8, 1, dtMulAnlg, 1, -1000000000.0, "Error 0"},
        {0, 1, dtWifiSensAnlg, 1, -1000000123.0, "Error 123"},
        {7, 1, dtSensAnlg, 1, -1000000004.0, "Error 4"},
        {8, 1, dtSensAnlg, 1, -1000000001.0, "Error Nan"},
        {8, 1, dtSensAnlg, 1, -1000000002.0, "Error +Inf"},
        {8, 1, dtSensAnlg, 1, -1000000003.0, "Error -Inf"},
        {8, 1, dtSensAnlg, 1, -1000000009.0, "Error 9"},
        {1, 1, dtSensAnlg, 1, -1000000002.0, "Error"},
        {3, 5, dtSensAnlg, 1, 1.0, "Error"},
        {0, 1, dtLoggerAnlg, 1, -99999999.0, "---"},
        {0, 1, dtRqBin, 1, 1.0, "Error"},
    };
    for (const Case &c : cases) {
        TDeviceChannel d = makeRow(c.dev, c.chan, c.type);
        d.DecimalPlaces = std::uint8_t(c.dec);
        EXPECT_EQ(TQuorChannelInfo(d).GetValueText(c.v), QString::fromLatin1(c.text)) << c.text;
    }
    // The EXPECT macros do not leave the function, so this line is reached even when a case fails.
    // An ASSERT in the loop could skip it and change the locale for later tests.
    QLocale::setDefault(saved);
}

TEST(ChannelInfoValue, ValueTextUsesLocaleSeparator)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TDeviceChannel d = makeRow(0, 1, dtRqAnlg);
    d.DecimalPlaces = 2;
    // The separator comes from the default locale at the time of the call, not from one stored in
    // the channel.
    EXPECT_EQ(TQuorChannelInfo(d).GetValueText(3.14159), "3,14");
    EXPECT_EQ(TQuorChannelInfo(d).GetValueText(-1234.5), "-1234,50");  // no grouping
    QLocale::setDefault(saved);
}

TEST(ChannelInfoNames, DSFieldNames)
{
    TQuorChannelInfo ch(makeRow(0, 1, dtRqAnlg, "x", "", 12));
    // A field name is the channel id, an underscore and the suffix; the joined form puts "j_"
    // before the suffix. The id in front is what leads back to the channel.
    EXPECT_EQ(ch.GetDSFieldName(false, "anlg"), "12_anlg");
    EXPECT_EQ(ch.GetDSFieldName(true, "bin"), "12_j_bin");
    // A join name needs "j_" straight after the first underscore. "12_j" fails because the second
    // underscore is missing.
    EXPECT_TRUE(TQuorChannelInfo::IsJoinFieldName("12_j_bin"));
    EXPECT_FALSE(TQuorChannelInfo::IsJoinFieldName("12_anlg"));
    EXPECT_FALSE(TQuorChannelInfo::IsJoinFieldName("12_anlg_j_x"));  // only the first "_" counts
    EXPECT_FALSE(TQuorChannelInfo::IsJoinFieldName("date_time"));
    EXPECT_FALSE(TQuorChannelInfo::IsJoinFieldName("nounderscore"));
    EXPECT_FALSE(TQuorChannelInfo::IsJoinFieldName("12_j"));
}

TEST(ChannelInfoJoin, SetJoinSelectedNeedsMaster)
{
    TQuorChannelInfo ch(makeRow(0, 1, dtRqAnlg));
    // Clearing the flag is allowed on a channel without a twin; only setting it needs one.
    ch.SetJoinSelected(false);
    try {
        ch.SetJoinSelected(true);
        FAIL() << "no exception";
    } catch (const EQuor &e) {
        EXPECT_EQ(e.message(), "[Quor]TQuorChannelInfo.SetJoinSelected - Cannot set to True when not IsJoinMaster.");
    }
    // The check comes before the assignment, so a refused call leaves the flag as it was.
    EXPECT_FALSE(ch.JoinSelected);
}

TEST(ChannelInfoState, PadStateString)
{
    // The length is given because a state string may hold zero bytes, where a plain C string would
    // end.
    const QByteArray two("\x01\x02", 2);
    EXPECT_EQ(TQuorChannelInfo::PadStateString(two, dtRqAlrm), QByteArray("\x01\x02\x00\x00", 4));
    // Alarm states of dtRqAlrm have a fixed length of four bytes, the three types below two.
    // Shorter input is filled with zero bytes and longer input is cut.
    EXPECT_EQ(TQuorChannelInfo::PadStateString(QByteArray("\x01\x02\x03\x04\x05", 5), dtRqAlrm),
              QByteArray("\x01\x02\x03\x04", 4));
    for (TDataType t : {dtSensAlrm, dtTarnAlrm, dtWifiSensAlrm}) {
        EXPECT_EQ(TQuorChannelInfo::PadStateString(QByteArray("\x07", 1), t), QByteArray("\x07\x00", 2));
        EXPECT_EQ(TQuorChannelInfo::PadStateString(QByteArray("\x07\x08\x09", 3), t), QByteArray("\x07\x08", 2));
    }
    // Types outside those four give an empty result even for alarm data such as dtMulAlrm; the
    // input is not passed through.
    for (TDataType t : {dtRqAnlg, dtMulAlrm, dtRqBin, TDataType(16)})
        EXPECT_TRUE(TQuorChannelInfo::PadStateString(QByteArray("\x07\x08", 2), t).isEmpty());
    // No data turns into four zero bytes, which unpack to no alarm at all.
    EXPECT_EQ(TQuorChannelInfo::PadStateString(QByteArray(), dtRqAlrm), QByteArray(4, '\0'));
}

TEST(ChannelInfoState, Unpackers)
{
    const QByteArray s("\x01\x02\x04\x80", 4);
    // Compares every flag, so a bit set in the wrong place fails as surely as one that is missing.
    auto onlyBits = [](const auto &flags, std::initializer_list<int> set) {
        for (std::size_t i = 0; i < flags.size(); ++i) {
            const bool expected = std::find(set.begin(), set.end(), int(i)) != set.end();
            if (flags[i] != expected)
                return false;
        }
        return true;
    };
    std::array<bool, 16> f16;
    // Filled with true so that a flag the unpacker forgets to write shows up as a wrong bit.
    f16.fill(true);
    TQuorChannelInfo::UnpackAlarmStates16(s, 1, f16);  // byte 4 then byte 3
    // Byte 4 is 0x80, bit 7, and fills flags 0 to 7. Byte 3 is 0x04, bit 2, and fills flags 8 to
    // 15, hence 8 + 2 = 10.
    EXPECT_TRUE(onlyBits(f16, {7, 10}));
    TQuorChannelInfo::UnpackAlarmStates16(s, 0, f16);  // byte 2 then byte 1
    EXPECT_TRUE(onlyBits(f16, {1, 8}));
    TQuorChannelInfo::UnpackAlarmStates16(QByteArray("\xff\xff", 2), 1, f16);  // padded: all clear
    EXPECT_TRUE(onlyBits(f16, {}));

    std::array<bool, 8> f8;
    f8.fill(true);
    // With eight flags the index picks a single byte: 1 reads the first (0x01, flag 0) and 0 reads
    // the second (0x02, flag 1).
    TQuorChannelInfo::UnpackAlarmStates8(s, 1, f8);
    EXPECT_TRUE(onlyBits(f8, {0}));
    TQuorChannelInfo::UnpackAlarmStates8(s, 0, f8);
    EXPECT_TRUE(onlyBits(f8, {1}));

    std::array<bool, 7> f7;
    f7.fill(true);
    TQuorChannelInfo::UnpackSensAlarmStates(QByteArray("\x41\xff", 2), 1, f7);  // bit 7 of byte 2 dropped
    EXPECT_TRUE(onlyBits(f7, {0, 1, 2, 3, 4, 5, 6}));
    // Sensor states pick their byte the other way round: index 0 reads the first. 0xC1 has bits 0,
    // 6 and 7, and the last has no place in seven flags.
    TQuorChannelInfo::UnpackSensAlarmStates(QByteArray("\xc1\xff", 2), 0, f7);
    EXPECT_TRUE(onlyBits(f7, {0, 6}));
    // The second byte is absent and counts as zero, so the bits of the first must not show up
    // here.
    TQuorChannelInfo::UnpackSensAlarmStates(QByteArray("\x05", 1), 1, f7);
    EXPECT_TRUE(onlyBits(f7, {}));

    std::array<bool, 16> out;
    out.fill(true);
    // Outputs run in plain byte order: 0x01 gives flag 0 and 0x02 in the second byte gives 8 + 1 =
    // 9. Only two bytes fit in sixteen flags, so bytes 3 and 4 are ignored.
    TQuorChannelInfo::UnpackAlarmOutputs(s, out);
    EXPECT_TRUE(onlyBits(out, {0, 9}));
    TQuorChannelInfo::UnpackAlarmOutputs(QByteArray("\x80", 1), out);
    EXPECT_TRUE(onlyBits(out, {7}));
    TQuorChannelInfo::UnpackAlarmOutputs(QByteArray(), out);
    EXPECT_TRUE(onlyBits(out, {}));
}

TEST(ChannelInfoDataBounds, DatesOnlyWithFlag)
{
    const TDeviceChannel d = makeRow(0, 1, dtRqAnlg);
    TQuorChannelInfoDataBounds a(d, 100.5, 200.25, true);
    EXPECT_TRUE(a.HasDataBounds);
    EXPECT_DOUBLE_EQ(a.MinDataDate, 100.5);
    EXPECT_DOUBLE_EQ(a.MaxDataDate, 200.25);
    // Without the flag the dates passed in are dropped and both bounds stay 0, so a reader has to
    // check HasDataBounds before using them.
    TQuorChannelInfoDataBounds b(d, 100.5, 200.25, false);
    EXPECT_FALSE(b.HasDataBounds);
    EXPECT_EQ(b.MinDataDate, 0);
    EXPECT_EQ(b.MaxDataDate, 0);
    EXPECT_FALSE(b.Selected);
    EXPECT_FALSE(b.IsJoinMaster());
}
