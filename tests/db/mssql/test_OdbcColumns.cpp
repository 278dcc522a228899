// A date-time column's fields as the typed fetch turns them into TDateTime, against what the
// row-by-row fetch makes of them (a UTC date-time plus the fraction rounded to the millisecond):
// the same value, to the bit, for rows of one day, the rounding up into the next second, day
// and year, a leap day, the ends of the type, and fields that make no date.
#include "db/mssql/QuorOdbcColumns.h"

#include <QDateTime>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TDateTime rowByRow(int y, int mo, int d, int h, int mi, int s, quint32 ns)
{
    const QDateTime t(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    return dt::fromQDateTime(t.addMSecs(qint64((ns + 500000u) / 1000000u)));
}

struct Fields {
    int y, mo, d, h, mi, s;
    quint32 ns;
};

} // namespace

TEST(OdbcColumns, TimeFieldsGiveWhatTheRowByRowFetchGives)
{
    const Fields cases[] = {
        {2026, 3, 1, 12, 0, 0, 0},          {2026, 3, 1, 12, 0, 1, 499999},     {2026, 3, 1, 12, 0, 1, 500000},
        {2026, 3, 1, 23, 59, 59, 999600000}, {2026, 12, 31, 23, 59, 59, 999999999}, {2024, 2, 29, 6, 30, 0, 123000000},
        {1, 1, 1, 0, 0, 0, 0},               {9999, 12, 31, 23, 59, 59, 999000000}, {1899, 12, 30, 0, 0, 0, 0},
        {1899, 12, 29, 18, 0, 0, 0},         {1600, 2, 29, 1, 2, 3, 4000000},     {2026, 2, 30, 0, 0, 0, 0},
        {2026, 13, 1, 0, 0, 0, 0},           {0, 1, 1, 0, 0, 0, 0},               {2026, 3, 1, 24, 0, 0, 0},
    };
    // Twice over: the second pass meets every day as the one just seen before.
    for (int pass = 0; pass < 2; ++pass)
        for (const Fields &f : cases) {
            const TDateTime a = quorodbc::timeOfFields(f.y, f.mo, f.d, f.h, f.mi, f.s, f.ns);
            const TDateTime b = rowByRow(f.y, f.mo, f.d, f.h, f.mi, f.s, f.ns);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0)
                << f.y << "-" << f.mo << "-" << f.d << " " << f.h << ":" << f.mi << ":" << f.s << "." << f.ns << ": " << a
                << " / " << b;
        }
}

// Columns taken over from a row-by-row fetch keep their variants, typed NULLs included.
TEST(OdbcColumns, ARowSetTakenOverKeepsItsValues)
{
    TQuorRowSet rows;
    rows.Columns = {QStringLiteral("a"), QStringLiteral("b")};
    rows.Rows.push_back({QVariant(7), QVariant(QMetaType::fromType<QString>())});
    rows.Rows.push_back({QVariant(QMetaType::fromType<int>()), QVariant(QStringLiteral("x"))});
    const TQuorRowSet copy = rows;
    const TQuorOdbcColumnSet set = TQuorOdbcColumnSet::FromRowSet(std::move(rows));
    ASSERT_EQ(set.RowCount(), 2);
    EXPECT_EQ(set.Names, copy.Columns);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(set.Value(r, c).metaType(), copy.Value(r, c).metaType());
            EXPECT_EQ(set.Value(r, c).isNull(), copy.Value(r, c).isNull());
            EXPECT_EQ(set.Value(r, c), copy.Value(r, c));
            EXPECT_EQ(set.IsNull(r, c), copy.Value(r, c).isNull());
        }
    EXPECT_FALSE(set.Value(2, 0).isValid());
    EXPECT_FALSE(set.Value(0, 2).isValid());
}
