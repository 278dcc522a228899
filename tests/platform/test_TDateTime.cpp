#include "platform/TDateTime.h"

#include <gtest/gtest.h>

TEST(TDateTime, KnownDayNumbers)
{
    EXPECT_DOUBLE_EQ(dt::encodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(dt::encodeDate(1900, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(dt::encodeDate(2000, 1, 1), 36526.0);
    EXPECT_DOUBLE_EQ(dt::encodeDateTime(2000, 1, 1, 12), 36526.5);
    EXPECT_DOUBLE_EQ(dt::encodeDate(2001, 2, 29), 0.0); // invalid date
}

TEST(TDateTime, BeforeEpochKeepsPositiveTimeOfDay)
{
    // 1899-12-29 06:00 is stored as -1.25
    const TDateTime v = dt::encodeDateTime(1899, 12, 29, 6);
    EXPECT_DOUBLE_EQ(v, -1.25);
    EXPECT_EQ(dt::toQDateTime(v), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(dt::milliSecondsBetween(v, 0.0), 18 * 3600 * 1000LL);
}

TEST(TDateTime, RoundTripsThroughQDateTime)
{
    const QDateTime cases[] = {
        QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59, 999)),
        QDateTime(QDate(1970, 1, 1), QTime(0, 0)),
        QDateTime(QDate(2024, 2, 29), QTime(12, 34, 56, 7)),
    };
    for (const QDateTime &q : cases) {
        const TDateTime v = dt::fromQDateTime(q);
        EXPECT_EQ(dt::toQDateTime(v), q) << q.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(TDateTime, ArithmeticOnWholeUnits)
{
    const TDateTime v = dt::encodeDateTime(2026, 3, 29, 1, 59, 59);
    EXPECT_EQ(dt::toQDateTime(dt::incSecond(v, 1)), QDateTime(QDate(2026, 3, 29), QTime(2, 0)));
    EXPECT_EQ(dt::secondsBetween(v, dt::incMinute(v, 90)), 5400);
    EXPECT_DOUBLE_EQ(dt::dateOf(v), dt::encodeDate(2026, 3, 29));
    EXPECT_TRUE(dt::sameMSec(dt::timeOf(v), dt::encodeTime(1, 59, 59)));
}
