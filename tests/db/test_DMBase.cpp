// The data module's shared helpers: definition lines, error nesting, names, id maps, the
// channel row reader and the date and version texts.
#include "db/sqlite/uQuorDMSQLite.h"
#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"
#include "model/TQuorViewerSettings.h"

#include <gtest/gtest.h>

TEST(DMBase, OwnerOnlyConstructorIsRefused)
{
    try {
        // The constructor has to throw here, since FAIL() on the next line is reached only when it
        // returns normally. The catch compares the exact message, so a change of its wording
        // breaks the test too.
        TQuorDMBase m(nullptr);
        FAIL();
    } catch (const EQuor &e) {
        EXPECT_EQ(e.message(), "[Quor]TQuorDMBase.Create - bad constructor called");
    }
}

TEST(DMBase, DefinitionLinesRoundTrip)
{
    struct Case { QString server; QString expectLine; };
    // The local alias is recognised in either case and with blanks around it, and is written as
    // localhost. Another name goes out exactly as given, so " srv\\inst " keeps both blanks. An
    // empty expectLine marks the case in which no Server line may appear.
    const Case cases[] = {{" (LOCAL) ", "Server=localhost"}, {"(local)", "Server=localhost"},
                          {" srv\\inst ", "Server= srv\\inst "}, {"", ""}};
    for (const Case &c : cases) {
        TConnParams p;
        // The driver name comes from the first argument of FillConnDefParams; this field must not
        // reach the lines.
        p.DriverID = "ignored";
        p.Server = c.server;
        p.Database = "/data/m.db";
        p.Password = " pw; x=1 ";
        QStringList lines;
        TQuorDMBase::FillConnDefParams("SQLite", p, &lines);
        EXPECT_EQ(lines.first(), "DriverID=SQLite");
        if (c.expectLine.isEmpty())
            EXPECT_FALSE(lines.join('|').contains("Server=")) << lines.join('|').toStdString();
        else
            EXPECT_TRUE(lines.contains(c.expectLine)) << lines.join('|').toStdString();
        EXPECT_FALSE(lines.join('|').contains("Port=")); // empty fields are left out
        TConnParams back;
        TQuorDMBase::ParseConnDefParams(lines, back);
        EXPECT_EQ(back.Database, "/data/m.db");
        EXPECT_EQ(back.Password, " pw; x=1 "); // blanks of a password are kept
        // Parsing skips the driver: the lines start with DriverID=SQLite, yet the field stays
        // empty.
        EXPECT_TRUE(back.DriverID.isEmpty());
    }
    TConnParams p;
    // Each entry holds one parsing rule. Blanks around the name and the value of Database are cut,
    // a line is split at its first equals sign so that the user name becomes "u=v", and a line
    // without an equals sign is passed over without an error.
    TQuorDMBase::ParseConnDefParams({"server=x", "  Database  =  a.db  ", "User_Name=u=v", "noequals"}, p);
    EXPECT_TRUE(p.Server.isEmpty()); // names are matched case-sensitively
    EXPECT_EQ(p.Database, "a.db");
    EXPECT_EQ(p.User_Name, "u=v");
    TQuorDMBase::FillConnDefParams("SQLite", p, nullptr); // nothing to fill
}

TEST(DMBase, SecondErrorFromInsideTheHandlerIsDropped)
{
    auto m = TQuorDMSQLite::Create(true);
    QStringList got;
    // The handler calls DoError again on the same module. ErrorDepth is what stops this from
    // recursing without end: the inner call sees that a report is under way and returns without
    // calling the handler.
    m->OnError = [&](QObject *sender, const QString &msg) {
        EXPECT_EQ(sender, m.get());
        got << msg;
        m->DoError("inner");
    };
    m->DoError("outer");
    EXPECT_EQ(got, QStringList{"outer"});
    EXPECT_EQ(m->ErrorDepth, 0);

    m->OnError = [&](QObject *, const QString &) { throw std::runtime_error("handler failed"); };
    EXPECT_THROW(m->DoError("x"), std::runtime_error);
    EXPECT_EQ(m->ErrorDepth, 0); // restored although the handler raised

    got.clear();
    m->OnError = [&](QObject *, const QString &msg) { got << msg; };
    // A depth below zero must not block reporting, so the next error still reaches the handler.
    m->ErrorDepth = -3;
    m->DoError("after negative");
    EXPECT_EQ(got, QStringList{"after negative"});
    m->OnError = nullptr;
    m->DoError("nobody listens"); // an unassigned event is not called
}

TEST(DMBase, DatabaseObjectNames)
{
    EXPECT_TRUE(TQuorDMBase::CheckDbObjectName("_a"));
    // The limit is 64 characters: 1 + 63 passes here, and 1 + 64 is refused below.
    EXPECT_TRUE(TQuorDMBase::CheckDbObjectName("a" + QString(63, 'b')));
    EXPECT_TRUE(TQuorDMBase::CheckDbObjectName("Quor_2026"));
    EXPECT_FALSE(TQuorDMBase::CheckDbObjectName("a" + QString(64, 'b')));
    EXPECT_FALSE(TQuorDMBase::CheckDbObjectName("1a"));
    EXPECT_FALSE(TQuorDMBase::CheckDbObjectName("a-b"));
    EXPECT_FALSE(TQuorDMBase::CheckDbObjectName(""));
    EXPECT_FALSE(TQuorDMBase::CheckDbObjectName("a b"));
}

TEST(DMBase, IdMapsAndTheirTexts)
{
    // Database ids start at 1 and the program's device types at 0, so id 13 becomes 12. Ids 0 and
    // 14, just outside the range, raise an error instead of being clamped.
    EXPECT_EQ(TQuorDMBase::GetDevType(1), 0);
    EXPECT_EQ(TQuorDMBase::GetDevType(13), 12);
    EXPECT_EQ(TQuorDMBase::GetDataType(16), dtWifiSensAlrm);
    EXPECT_EQ(TQuorDMBase::GetDbIdDataType(dtRqAnlg), 1);
    EXPECT_EQ(TQuorDMBase::GetDbIdDataType(dtWifiSensAlrm), 16);
    // Returns the message of the error raised by f, or an empty text if nothing was raised, so a
    // missing error shows up as a failed comparison.
    auto text = [](auto f) {
        try { f(); } catch (const EQuor &e) { return e.message(); }
        return QString();
    };
    EXPECT_EQ(text([] { TQuorDMBase::GetDevType(0); }), "[Quor]TQuorDMBase.GetDevType - Unknown device type index: 0");
    EXPECT_EQ(text([] { TQuorDMBase::GetDevType(14); }), "[Quor]TQuorDMBase.GetDevType - Unknown device type index: 14");
    EXPECT_EQ(text([] { TQuorDMBase::GetDataType(17); }), "[Quor]TQuorDMBase.GetDataType - Unknown data type index: 17");
    // The enum value 16 is refused although the database id 16 is valid, because the enum counts
    // from 0 and its last value maps to id 16.
    EXPECT_EQ(text([] { TQuorDMBase::GetDbIdDataType(TDataType(16)); }), "[Quor]TQuorDMBase.GetDbIdDataType - Unknown data type: 16");
}

TEST(DMBase, ChannelRowReaderTellsAbsentFromNullColumns)
{
    TQuorRowSet rs;
    rs.Columns = QStringList{"decimal_places", "id_data_type", "serial_number", "id_virtual_channel", "id_dev_type",
                             "is_online", "bind_online_to_rec", "chan_name", "fresh_koef", "is_average_value"};
    // The values follow the order of rs.Columns, and the indexes used further down depend on it: 6
    // is bind_online_to_rec, 8 is fresh_koef and 9 is is_average_value. The null at 6 is read as
    // -1.
    rs.Rows.push_back({2, 9, 999, 30, 11, 1, QVariant(), "Avg", QVariant(), 1});
    TDeviceChannel c;
    TQuorDMBase::ReadChannelRecord(c, TQuorRowRef(rs, 0));
    EXPECT_EQ(c.SerialNumber, 999);
    EXPECT_EQ(c.IdVirtualChannel, 30);
    EXPECT_EQ(c.DevType, 10);
    EXPECT_EQ(c.DataType, dtMulAnlg);
    EXPECT_EQ(c.DecimalPlaces, 2);
    EXPECT_TRUE(c.IsOnline);
    EXPECT_EQ(c.BindOnlineToRec, -1);
    EXPECT_EQ(c.ChanName, "Avg");
    EXPECT_TRUE(c.FreshKoefIsNull);        // present but null
    EXPECT_TRUE(c.SampleRateInSecIsNull);  // absent
    EXPECT_TRUE(c.IsAverageValue);
    rs.Rows[0][8] = 1.5;
    rs.Rows[0][6] = 7;
    rs.Rows[0][9] = QVariant();
    // The same record is read into again, so the null flag and the average flag left by the first
    // read must be overwritten. A null is_average_value counts as false.
    TQuorDMBase::ReadChannelRecord(c, TQuorRowRef(rs, 0));
    EXPECT_FALSE(c.FreshKoefIsNull);
    EXPECT_DOUBLE_EQ(c.FreshKoef, 1.5);
    EXPECT_EQ(c.BindOnlineToRec, 7);
    EXPECT_FALSE(c.IsAverageValue);
}

TEST(DMBase, DateAndVersionTexts)
{
    EXPECT_EQ(TQuorDMBase::DateTimeToSqlText(dt::encodeDateTime(2026, 3, 1, 7, 5, 9, 7)), "2026-03-01T07:05:09.007");
    EXPECT_EQ(TQuorDMBase::DateTimeToSqlText(dt::encodeDateTime(2026, 12, 31, 23, 59, 59, 999)), "2026-12-31T23:59:59.999");
    EXPECT_EQ(TQuorDMBase::DateTimeToSqlText2(dt::encodeDateTime(999, 1, 2)), "0999-01-02T00:00:00.000");
    // The major number fills the low 16 bits and the minor number the bits above: 20 + 2 * 65536 =
    // 131092.
    EXPECT_EQ(TQuorDMBase::StrToVer("20.2"), 131092u);
    EXPECT_EQ(TQuorDMBase::StrToVer(" 4.1 "), 4u | (1u << 16));
    // Exactly two numeric parts are accepted; one part, three parts, a letter or an empty text
    // raises EQuorApp.
    for (const char *bad : {"4", "a.1", "4.1.2", ""})
        EXPECT_THROW(TQuorDMBase::StrToVer(bad), EQuorApp) << bad;
}

TEST(DMBase, AlarmStateBytesFromAnIntegerColumn)
{
    // The low 16-bit word comes first, and within each word the high byte comes first: 0x01020304
    // splits into 0x0102 and 0x0304 and gives 03 04 01 02.
    EXPECT_EQ(TQuorDMSQLite::StateBytesFromInt(0x01020304, dtMulAlrm), QByteArray("\x03\x04\x01\x02", 4));
    EXPECT_EQ(TQuorDMSQLite::StateBytesFromInt(0x01020304, dtRqAlrm), QByteArray("\x03\x04\x01\x02", 4));
    // These types have a state of two bytes, so just one word is written, high byte first.
    for (TDataType t : {dtSensAlrm, dtTarnAlrm, dtWifiSensAlrm})
        EXPECT_EQ(TQuorDMSQLite::StateBytesFromInt(0x0102, t), QByteArray("\x01\x02", 2));
}

TEST(DMBase, StartingSelections)
{
    auto m = TQuorDMSQLite::Create(true);
    TQuorChannelInfoList empty;
    TSelectCancelProc cancel;
    int resets = 0;
    m->OnDataReset = [&](QObject *) { ++resets; };
    try {
        // No viewer settings have been set yet, and that is checked before the empty channel list
        // matters.
        m->SelectDataStart(&empty, cancel, {}, {}, {}, 0, 1);
        FAIL();
    } catch (const EQuor &e) {
        EXPECT_EQ(e.message(), "[Quor]Internal: TQuorDMBase.SelectDataStart: FViewerSettings = nil");
    }
    TQuorViewerSettings settings;
    // The shift must come from TimeShift and not from the system, otherwise the 90 expected below
    // would depend on the machine.
    settings.FlgTimeShiftFromOS = false;
    settings.TimeShift = 90;
    m->SetViewerSettings(&settings);
    EXPECT_EQ(m->TimeShift, 90);
    // Resets raised before this point, for example while the settings were applied, must not be
    // counted.
    resets = 0;
    m->SelectDataStart(&empty, cancel, {}, {}, {}, 0, 1);
    EXPECT_EQ(resets, 1);                    // reset, but no thread
    EXPECT_FALSE(m->HistFlatDataLists);
    EXPECT_FALSE(cancel);
    try {
        // Unlike SelectDataStart, which returns quietly on an empty selection, this call raises an
        // error.
        m->SelectFlatDataStart(&empty, 60, cancel, {}, {}, {});
        FAIL();
    } catch (const EQuorAppView &e) {
        EXPECT_EQ(e.message(), "[Quor][Application][Viewing data][internal] TQuorDMBase.SelectFlatDataStart - SelectedChannels.Count = 0");
    }
}
