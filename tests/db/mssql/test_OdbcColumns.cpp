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

// A time column keeps its rows as 32-bit steps from its first time while they fit and turns to
// days for good when one does not: every row reads back as the same TDateTime, to the bit, as
// the conversion of its fields (0 for a NULL). Each sequence ends in one of the ways the steps
// change: none, whole seconds then milliseconds, milliseconds beyond the reach of 32 bits of
// them, seconds beyond the reach of 32 bits of them, fields that make no date, a NULL first.
TEST(OdbcColumns, TimesHeldAsStepsReadBackToTheBit)
{
    struct Row {
        bool null;
        Fields f;
    };
    const auto minutes = [](int AFrom, int ACount, std::vector<Row> &AOut) {
        for (int i = AFrom; i < AFrom + ACount; ++i)
            AOut.push_back({false, {2026, 1, 1 + i / 1440, (i / 60) % 24, i % 60, 0, 0}});
    };
    std::vector<std::vector<Row>> sequences(7);
    minutes(0, 3000, sequences[0]);
    minutes(0, 50, sequences[1]);
    sequences[1].push_back({false, {2026, 1, 1, 1, 0, 0, 123000000}});
    sequences[1].push_back({false, {2026, 1, 1, 0, 59, 59, 999600000}});
    minutes(60, 5, sequences[1]);
    minutes(0, 5, sequences[2]);
    sequences[2].push_back({false, {2026, 3, 1, 0, 0, 0, 0}});   // two months on: fine as seconds
    sequences[2].push_back({false, {2026, 3, 1, 0, 0, 0, 1000000}});   // too far for milliseconds
    minutes(5, 5, sequences[2]);
    sequences[3] = {{false, {1753, 1, 1, 0, 0, 0, 0}}, {true, {}}, {false, {1899, 12, 29, 23, 59, 59, 999000000}},
                    {false, {9999, 12, 31, 23, 59, 59, 997000000}}, {true, {}}, {false, {2026, 6, 1, 12, 0, 0, 3000000}}};
    minutes(0, 3, sequences[4]);
    sequences[4].push_back({false, {2026, 2, 30, 0, 0, 0, 0}});
    sequences[4].push_back({false, {2026, 1, 1, 24, 0, 0, 0}});
    minutes(3, 3, sequences[4]);
    sequences[5] = {{true, {}}, {true, {}}, {false, {1899, 12, 29, 18, 0, 0, 0}}, {false, {1899, 12, 30, 0, 0, 0, 0}},
                    {false, {1899, 12, 30, 0, 0, 0, 1000000}}, {true, {}}};
    sequences[6] = {{false, {2026, 7, 1, 0, 0, 0, 250000000}}, {false, {2026, 7, 1, 0, 0, 1, 0}}, {true, {}},
                    {false, {2026, 7, 20, 0, 0, 0, 0}}};
    const bool stepsAtEnd[] = {true, true, false, false, false, true, true};
    for (std::size_t q = 0; q < sequences.size(); ++q) {
        TQuorOdbcColumn c;
        c.Kind = TQuorOdbcColKind::Time;
        c.Constant = false;
        c.NullsSpread = true;
        for (const Row &r : sequences[q]) {
            c.Null.push_back(r.null ? 1 : 0);
            c.PushTime(r.null, r.f.y, r.f.mo, r.f.d, r.f.h, r.f.mi, r.f.s, r.f.ns);
        }
        EXPECT_EQ(c.TimeInSteps, stepsAtEnd[q]) << "sequence " << q;
        for (std::size_t k = 0; k < sequences[q].size(); ++k) {
            const Fields &f = sequences[q][k].f;
            const TDateTime want = sequences[q][k].null ? 0.0 : quorodbc::timeOfFields(f.y, f.mo, f.d, f.h, f.mi, f.s, f.ns);
            const TDateTime got = c.RealAt(k);
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "sequence " << q << " row " << k << ": " << got << " / " << want;
            const QVariant v = c.Value(k);
            EXPECT_EQ(v.metaType(), QMetaType::fromType<QDateTime>());
            EXPECT_EQ(v.isNull(), sequences[q][k].null);
        }
    }
}

// The large arrays of a column set that is gone serve the next one (pages it wrote before, not
// fresh ones), whole and writable; what the pool keeps stays within its bound however many are
// freed.
TEST(OdbcColumns, LargeArraysOfAColumnSetThatIsGoneServeTheNextOne)
{
    constexpr std::size_t rows = std::size_t(1) << 19;   // a group of the largest size: 4 MiB of doubles
    const std::size_t before = quorodbc::keptArrayBytes();
    {
        quorodbc::TColumnArray<double> a;
        a.reserve(rows);
        a.resize(rows, 1.5);
    }
    const std::size_t kept = quorodbc::keptArrayBytes();
    EXPECT_EQ(kept, before + rows * sizeof(double));
    {
        quorodbc::TColumnArray<double> b;
        b.reserve(rows);
        EXPECT_EQ(quorodbc::keptArrayBytes(), before);
        for (std::size_t i = 0; i < rows; ++i)
            b.push_back(double(i));
        EXPECT_EQ(b.front(), 0.0);
        EXPECT_EQ(b.back(), double(rows - 1));
    }
    {
        std::vector<quorodbc::TColumnArray<qint32>> many(quorodbc::KeptArrayBytes / (rows * sizeof(qint32)) + 4);
        for (auto &m : many)
            m.reserve(rows);
    }
    EXPECT_LE(quorodbc::keptArrayBytes(), quorodbc::KeptArrayBytes);
    EXPECT_GE(quorodbc::keptArrayBytes(), quorodbc::KeptArrayBytes - rows * sizeof(double));
}
