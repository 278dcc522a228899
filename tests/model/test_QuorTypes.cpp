/*
 * Pins down three small building blocks of the model: the text prefixes that nested exception
 * classes put before a message, the integer lists with and without refusal of duplicates, and the
 * alarm predicates over the data types. The tests share no state, so they can run in any order.
 */
#include "model/QuorExceptions.h"
#include "model/QuorTypes.h"
#include "model/TDataType.h"

#include <gtest/gtest.h>

TEST(QuorExceptions, PrefixChainInOrder)
{
    EXPECT_EQ(EQuorSrvFeed("").message(), "[Quor][Database][Inserting data]");
    EXPECT_EQ(EQuorAppView("x").message(), "[Quor][Application][Viewing data]x");
    EXPECT_EQ(EQuorSrvView("y").message(), "[Quor][Database][Selecting data]y");
    EXPECT_EQ(EQuorApp("z").message(), "[Quor][Application]z");
    EXPECT_STREQ(EQuor("é").what(), "[Quor]é");
    try {
        // Caught below through a base reference, so handlers for EQuor also receive the more
        // specific classes with their text intact.
        throw EQuorAppView("boom");
    } catch (const EQuor &e) {
        EXPECT_TRUE(e.message().endsWith("boom"));
    }
}

TEST(QuorTypes, UniqueIntListRefusesDuplicates)
{
    TUniqueIntList l;
    EXPECT_EQ(l.Add(5), 0);
    EXPECT_EQ(l.Add(7), 1);
    // Add returns the index of the new item, or -1 for a value already held, so the refused 5
    // leaves Count at 2.
    EXPECT_EQ(l.Add(5), -1);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_TRUE(l.Exists(7));
    EXPECT_FALSE(l.Exists(6));
    TIntList plain;
    plain.Add(5);
    EXPECT_EQ(plain.Add(5), 1);
    EXPECT_EQ(plain.IndexOf(5), 0);
    EXPECT_EQ(plain.IndexOf(9), -1);
}

TEST(DataTypes, AlarmKindOfEveryType)
{
    struct Case {
        int Type;
        bool Alarm;
        bool MultiAlarm;
    };
    // Every named type, and a number a newer database may hold.
    const Case cases[] = {
        {dtRqAnlg, false, false},     {dtRqBin, false, false},       {dtRqAlrm, true, false},
        {dtSensAnlg, false, false},   {dtSensAlrm, true, false},     {dtSensBin, false, false},
        {dtLoggerAnlg, false, false}, {dtLoggerBin, false, false},   {dtMulAnlg, false, false},
        {dtMulBin, false, false},     {dtMulAlrm, true, true},       {dtTarnAnlg, false, false},
        {dtTarnBin, false, false},    {dtTarnAlrm, true, true},      {dtWifiSensAnlg, false, false},
        {dtWifiSensAlrm, true, true}, {DataTypeCount, false, false},
    };
    // When DataTypeCount grows, compilation stops here until a row states the alarm kind of the
    // added type.
    static_assert(std::size(cases) == DataTypeCount + 1);
    for (const Case &c : cases) {
        const auto t = TDataType(c.Type);
        EXPECT_EQ(IsAlarmType(t), c.Alarm) << "type " << c.Type;
        EXPECT_EQ(IsMultiAlarmType(t), c.MultiAlarm) << "type " << c.Type;
    }
}
