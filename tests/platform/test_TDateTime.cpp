/*
 * Checks the conversions between calendar fields, QDateTime and a TDateTime, a floating-point
 * count of days from 1899-12-30 whose fraction is the time of day. Known values come first, then
 * round trips and arithmetic. The last test switches the process's local zone to show that a
 * stored time keeps its own fields when the clocks change.
 */
#include "platform/TDateTime.h"

#include "LocalZone.h"

#include <gtest/gtest.h>

TEST(TDateTime, KnownDayNumbers)
{
    EXPECT_DOUBLE_EQ(dt::encodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(dt::encodeDate(1900, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(dt::encodeDate(2000, 1, 1), 36526.0);
    EXPECT_DOUBLE_EQ(dt::encodeDateTime(2000, 1, 1, 12), 36526.5);
    // 2001 is no leap year. The result equals that of 1899-12-30, so the value alone does not tell
    // the two apart.
    EXPECT_DOUBLE_EQ(dt::encodeDate(2001, 2, 29), 0.0); // invalid date
}

TEST(TDateTime, BeforeEpochKeepsPositiveTimeOfDay)
{
    // 1899-12-29 06:00 is stored as -1.25
    const TDateTime v = dt::encodeDateTime(1899, 12, 29, 6);
    // The whole part -1 picks the day and the fraction counts forward from its midnight: 0.25 is
    // 06:00. Read as a plain number, -1.25 would be 28 December 18:00.
    EXPECT_DOUBLE_EQ(v, -1.25);
    EXPECT_EQ(dt::toQDateTime(v), QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC));
    // From 06:00 to the next midnight is 18 hours; subtracting the raw values would give 1.25
    // days, or 30 hours.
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
        // The inputs are local times and QDateTime's == compares instants, so date and time are
        // compared as fields.
        EXPECT_EQ(dt::toQDateTime(v).date(), q.date());
        EXPECT_EQ(dt::toQDateTime(v).time(), q.time()) << q.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(TDateTime, ArithmeticOnWholeUnits)
{
    const TDateTime v = dt::encodeDateTime(2026, 3, 29, 1, 59, 59);
    EXPECT_EQ(dt::toQDateTime(dt::incSecond(v, 1)), QDateTime(QDate(2026, 3, 29), QTime(2, 0), Qt::UTC));
    EXPECT_EQ(dt::secondsBetween(v, dt::incMinute(v, 90)), 5400);
    EXPECT_DOUBLE_EQ(dt::dateOf(v), dt::encodeDate(2026, 3, 29));
    // Splitting the time off a day number near 46110 leaves a rounding error, hence a comparison
    // by millisecond.
    EXPECT_TRUE(dt::sameMSec(dt::timeOf(v), dt::encodeTime(1, 59, 59)));
}

TEST(TDateTime, EveryStoredTimeFormatsInZonesWithClockChanges)
{
    // The skipped hour of spring and the repeated hour of autumn, in whole and in
    // three-quarter-hour zones: each stamp shows its own fields, and later stamps stay later.
    struct Case { const char *zone; int month, day, hour, minute; };
    const Case cases[] = {
        {quortest::Berlin, 3, 29, 2, 0},  {quortest::Berlin, 10, 25, 2, 0},
        {quortest::Chatham, 9, 27, 2, 45}, {quortest::Chatham, 4, 5, 2, 45},
    };
    for (const Case &c : cases) {
        const quortest::LocalZone zone(c.zone);
        // Starts an hour before the change; 36 steps of 5 minutes reach 175 minutes on, so Berlin
        // runs from 01:00 to 03:55, across the whole affected hour.
        const TDateTime first = dt::encodeDateTime(2026, c.month, c.day, c.hour, c.minute) - dt::OneHour;
        QDateTime previous;
        for (int step = 0; step < 36; ++step) {
            // Counted from first each time, so rounding does not add up over the steps.
            const TDateTime v = dt::incMinute(first, 5 * step);
            const QDateTime q = dt::toQDateTime(v);
            const QString expect = QStringLiteral("%1.%2.2026 %3:%4")
                                       .arg(c.day, 2, 10, QLatin1Char('0'))
                                       .arg(c.month, 2, 10, QLatin1Char('0'))
                                       .arg(dt::toQTime(v).hour(), 2, 10, QLatin1Char('0'))
                                       .arg(dt::toQTime(v).minute(), 2, 10, QLatin1Char('0'));
            ASSERT_TRUE(q.isValid()) << c.zone << " " << expect.toStdString();
            EXPECT_EQ(q.toString(QStringLiteral("dd.MM.yyyy HH:mm")), expect) << c.zone;
            EXPECT_DOUBLE_EQ(dt::fromQDateTime(q), v) << c.zone << " " << expect.toStdString();
            if (previous.isValid()) {
                EXPECT_LT(previous, q) << c.zone << " " << expect.toStdString();
            }
            previous = q;
        }
    }
}
