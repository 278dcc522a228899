#include "model/QuorExceptions.h"
#include "model/QuorTypes.h"

#include <gtest/gtest.h>

TEST(QuorExceptions, PrefixChainInOrder)
{
    EXPECT_EQ(EQuorSrvFeed("").message(), "[Quor][Database][Inserting data]");
    EXPECT_EQ(EQuorAppView("x").message(), "[Quor][Application][Viewing data]x");
    EXPECT_EQ(EQuorSrvView("y").message(), "[Quor][Database][Selecting data]y");
    EXPECT_EQ(EQuorApp("z").message(), "[Quor][Application]z");
    EXPECT_STREQ(EQuor("é").what(), "[Quor]é");
    try {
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
