// The select procedure's rows fetched in row arrays into typed columns, against the same call
// read row by row, through unixODBC and FreeTDS on the TDS test server: every cell and every
// row as the loader reads it must be the same, over blocks whose last one is partial, NULLs in
// bound columns, constant runs that end, values at the ends of their types, no rows at all,
// and values longer than their buffers.
#include "TdsFixture.h"

#include "db/load/TQuorSelectDataThreadDataset.h"
#include "db/mssql/TQuorOdbcColumnsDataset.h"
#include "db/mssql/uQuorDMMSSQL.h"
#include "db/mssql/uQuorDMMSSQLProcs.h"
#include "db/sqlite/QuorSqliteProcs.h"

#include <cfloat>
#include <climits>
#include <cstring>
#include <sqlite3.h>

using namespace quortest;

namespace {

class OdbcBlockFetch : public TdsFixture {
protected:
    // Rows straight into the fixture's file (the server reads it as it stands).
    void exec(const char *ASql, const std::function<void(sqlite3_stmt *, int)> &ABind, int ACount)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(dbFile.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, ASql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        for (int i = 0; i < ACount; ++i) {
            ABind(s, i);
            ASSERT_EQ(sqlite3_step(s), SQLITE_DONE) << sqlite3_errmsg(db);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    static void bindText(sqlite3_stmt *s, int AParam, const QString &AText)
    {
        const QByteArray u = AText.toUtf8();
        sqlite3_bind_text(s, AParam, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    static qint64 at(TDateTime ATime) { return quorsqlite::toDbTime(ATime); }

    QVariantMap inputs(TDateTime AFrom, TDateTime ATo, const QString &AIds = QStringLiteral("10, 13")) const
    {
        return {{"id_virt_chan_enum", AIds}, {"first_date", TQuorDMMSSQL::SqlTime(AFrom)},
                {"last_date", TQuorDMMSSQL::SqlTime(ATo)}, {"time_shift", 0}};
    }
    int selectsReceived() const
    {
        int n = 0;
        for (const char *kind : {"rpc", "batch"})
            for (const tds::Received &r : received(QString::fromLatin1(kind)))
                n += r.statement.contains(QLatin1String("procSelectFlatData")) ? 1 : 0;
        return n;
    }
};

// Two values as the same cell: the same type, the same NULL, the same value to the bit.
void expectSameValue(const QVariant &a, const QVariant &b, const std::string &where)
{
    ASSERT_EQ(a.metaType().id(), b.metaType().id()) << where;
    ASSERT_EQ(a.isNull(), b.isNull()) << where;
    if (a.metaType().id() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << where << ": " << x << " / " << y;
    } else if (a.metaType().id() == QMetaType::QDateTime) {
        EXPECT_EQ(a.toDateTime(), b.toDateTime()) << where;
        EXPECT_EQ(a.toDateTime().timeSpec(), b.toDateTime().timeSpec()) << where;
    } else {
        EXPECT_EQ(a, b) << where;
    }
}

void expectSameCells(const TQuorRowSet &ARows, const TQuorOdbcColumnSet &ACols)
{
    ASSERT_EQ(ACols.Names, ARows.Columns);
    ASSERT_EQ(ACols.RowCount(), qint64(ARows.RecordCount()));
    for (int r = 0; r < ARows.RecordCount(); ++r)
        for (int c = 0; c < int(ARows.Columns.size()); ++c) {
            expectSameValue(ACols.Value(r, c), ARows.Value(r, c), "row " + std::to_string(r) + " column " + std::to_string(c));
            if (::testing::Test::HasFatalFailure())
                return;
        }
}

// The rows as the loader reads them, from the typed columns (asked for a varying number of
// rows at a time, so that reads end inside groups, at their ends and past them) and from the
// variants, row by row.
void expectSameFlatRows(const TQuorRowSet &ARows, const TQuorOdbcColumnSet &ACols)
{
    TQuorRowSetDataset plain(ARows);
    TQuorOdbcColumnsDataset typed([&] { return ACols; });
    plain.Open();
    typed.Open();
    ASSERT_EQ(typed.RecordCount(), plain.RecordCount());
    const int asks[] = {1, 3, 64, 700, 2};
    std::vector<TQuorSelectRow> read(700);
    TQuorSelectRow b;
    for (int k = 0, ask = 0;; ++ask) {
        const int want = asks[ask % std::size(asks)];
        const int got = typed.NextFlatRows(read.data(), want);
        ASSERT_GE(got, 0);
        ASSERT_LE(got, want);
        if (got == 0) {
            EXPECT_FALSE(plain.NextFlatRow(b)) << "typed rows end at " << k;
            break;
        }
        for (int j = 0; j < got; ++j, ++k) {
            ASSERT_TRUE(plain.NextFlatRow(b)) << "more typed rows than plain ones at " << k;
            const TQuorSelectRow &a = read[std::size_t(j)];
            const std::string at = "row " + std::to_string(k);
            EXPECT_EQ(a.Id, b.Id) << at;
            // The times to the bit: the typed columns keep them as steps of whole milliseconds.
            EXPECT_EQ(std::memcmp(&a.DateTime, &b.DateTime, sizeof a.DateTime), 0) << at << ": " << a.DateTime << " / " << b.DateTime;
            EXPECT_EQ(std::memcmp(&a.DateTime2, &b.DateTime2, sizeof a.DateTime2), 0) << at;
            EXPECT_EQ(std::make_tuple(a.Interrupt, a.Alarm1, a.Alarm2, a.State, a.NoteExists),
                      std::make_tuple(b.Interrupt, b.Alarm1, b.Alarm2, b.State, b.NoteExists)) << at;
            EXPECT_EQ(std::memcmp(&a.Value, &b.Value, sizeof a.Value), 0) << at;
            EXPECT_EQ(std::memcmp(&a.MinValue, &b.MinValue, sizeof a.MinValue), 0) << at;
            EXPECT_EQ(std::memcmp(&a.MaxValue, &b.MaxValue, sizeof a.MaxValue), 0) << at;
            EXPECT_EQ(a.Text, b.Text) << at;
            EXPECT_EQ(a.Text.isNull(), b.Text.isNull()) << at;
            EXPECT_EQ(a.StatesKind, b.StatesKind) << at;
            EXPECT_EQ(a.States, b.States) << at;
            EXPECT_EQ(a.StatesInt, b.StatesInt) << at;
            EXPECT_EQ(a.Counted, b.Counted) << at;
            EXPECT_EQ(a.Note, b.Note) << at;
            EXPECT_EQ(a.Note.isNull(), b.Note.isNull()) << at;
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// The same cells with the columns AColumns held as variants (as a server of other types gives
// them): the loader reads those the generic way and the others from their arrays.
TQuorOdbcColumnSet withVariantColumns(const TQuorOdbcColumnSet &ACols, std::initializer_list<int> AColumns)
{
    TQuorOdbcColumnSet out = ACols;
    for (const int col : AColumns) {
        out.Kinds[std::size_t(col)] = TQuorOdbcColKind::Variant;
        for (TQuorOdbcRowGroup &g : out.Groups) {
            TQuorOdbcColumn v;
            v.Constant = false;
            v.NullsSpread = true;
            for (std::size_t r = 0; r < g.Rows; ++r)
                v.Values.push_back(g.Columns[std::size_t(col)].Value(r));
            g.Columns[std::size_t(col)] = std::move(v);
        }
    }
    return out;
}

const QString kLongNote = QString(3999, QLatin1Char('n')) + QLatin1Char('!');
const QString kFullText = QString(253, QLatin1Char('t')) + QString::fromUtf8("\xF0\x9D\x84\x9E");  // 255 units

} // namespace

// 2500 record samples (blocks of up to 1000 rows, the last one partial; groups of 1024, 2048
// rows) whose columns start constant and then vary, go NULL after values and values after
// NULL; alarm samples with full state bytes and the ends of the integer; analog values at the
// ends of the double; notes up to their column's 4000 characters; times from 1753 to the last
// millisecond of 9999; and the same with some columns held as variants.
TEST_F(OdbcBlockFetch, RowArraysGiveWhatTheRowByRowFetchGives)
{
    const TDateTime t0 = dt::encodeDateTime(2030, 1, 1);
    const double ends[] = {DBL_MAX, -DBL_MAX, DBL_MIN, -0.0, 5e-324};
    exec("INSERT INTO tabRqDataAnalog (id_virtual_channel, date_time, interrupt, alarm_1, alarm_2, value, value_min, value_max, text) "
         "VALUES (10, ?, 0, ?, 0, ?, ?, ?, ?)",
         [&](sqlite3_stmt *s, int i) {
             sqlite3_bind_int64(s, 1, at(dt::incMilliSecond(t0, qint64(i) * 1500 + i % 7)));
             sqlite3_bind_int(s, 2, i > 1100 && i % 3 == 0 ? 1 : 0);
             sqlite3_bind_double(s, 3, i < 5 ? ends[i] : 20.0 + i * 0.125);
             if (i >= 1500)
                 sqlite3_bind_double(s, 4, -double(i));
             else
                 sqlite3_bind_null(s, 4);
             if (i < 2200)
                 sqlite3_bind_double(s, 5, double(i) / 3.0);
             else
                 sqlite3_bind_null(s, 5);
             if (i % 400 == 7)
                 bindText(s, 6, i == 7 ? kFullText : i == 407 ? QString(QLatin1String("")) : QStringLiteral("Ä %1").arg(i));
             else
                 sqlite3_bind_null(s, 6);
         },
         2500);
    exec("INSERT INTO tabNotes (id_virtual_channel, date_time, note, insert_date, user_str) VALUES (10, ?, ?, 0, 'u')",
         [&](sqlite3_stmt *s, int i) {
             sqlite3_bind_int64(s, 1, at(dt::incMilliSecond(t0, qint64(i * 611) * 1500 + (i * 611) % 7)));
             bindText(s, 2, i == 0 ? kLongNote : QStringLiteral("note %1").arg(i));
         },
         4);
    exec("INSERT INTO tabRqAlarms (id_virtual_channel, date_time, state, states, counted_states, text) VALUES (13, ?, ?, ?, ?, ?)",
         [&](sqlite3_stmt *s, int i) {
             const QByteArray states = i == 0 ? QByteArray(16, '\0') : QByteArray::fromHex("00ff10") + char(i);
             sqlite3_bind_int64(s, 1, at(i == 0 ? dt::encodeDateTime(1753, 1, 1) : i == 1 ? dt::encodeDateTime(9999, 12, 31, 23, 59, 59, 999)
                                                                                   : dt::incMinute(t0, i)));
             sqlite3_bind_int(s, 2, i % 2);
             sqlite3_bind_blob(s, 3, states.constData(), int(states.size()), SQLITE_TRANSIENT);
             sqlite3_bind_int(s, 4, i == 0 ? INT_MAX : i == 1 ? INT_MIN : i);
             bindText(s, 5, QStringLiteral("alarm %1").arg(i));
         },
         6);

    TQuorMssqlOdbcSession session(connString(), 5);
    const QVariantMap in = inputs(dt::encodeDateTime(1753, 1, 1), dt::encodeDateTime(9999, 12, 31, 23, 59, 59, 999));
    const TQuorRowSet rows = session.Call("procSelectFlatData", in).Rows;
    TQuorOdbcColumnSet cols;
    const TQuorProcResult r = session.CallColumns("procSelectFlatData", in, cols);
    EXPECT_EQ(r.ReturnValue, 0);
    ASSERT_GE(rows.RecordCount(), 2506);
    ASSERT_GE(cols.Groups.size(), 2u) << "the rows fill more than one group";
    EXPECT_NE(rows.RecordCount() % 1000, 0) << "the last block is partial";
    expectSameCells(rows, cols);
    expectSameFlatRows(rows, cols);
    expectSameFlatRows(rows, withVariantColumns(cols, {0, 3, 8, 9, 11, 12}));
    EXPECT_EQ(selectsReceived(), 2) << "the typed fetch read its rows in one go";

    TQuorOdbcColumnsDataset ds([&] { return cols; });
    ds.Open();
    int ofRec = 0;
    for (int k = 0; k < rows.RecordCount(); ++k)
        ofRec += rows.Value(k, 0).toInt() == 10 ? 1 : 0;
    EXPECT_EQ(ds.RowsOfChannel(10), ofRec);
    EXPECT_EQ(ds.RowsOfChannel(99), 0);
}

// A select of no rows has its columns and no row, and the loader's dataset reads nothing.
TEST_F(OdbcBlockFetch, ASelectOfNoRowsHasItsColumnsAndNoRows)
{
    TQuorMssqlOdbcSession session(connString(), 5);
    const QVariantMap in = inputs(dt::encodeDateTime(2001, 1, 1), dt::encodeDateTime(2001, 1, 2));
    const TQuorRowSet rows = session.Call("procSelectFlatData", in).Rows;
    TQuorOdbcColumnSet cols;
    EXPECT_EQ(session.CallColumns("procSelectFlatData", in, cols).ReturnValue, 0);
    EXPECT_EQ(rows.RecordCount(), 0);
    EXPECT_EQ(cols.RowCount(), 0);
    EXPECT_EQ(cols.Names.size(), 15);
    EXPECT_EQ(cols.Names, rows.Columns);
    TQuorOdbcColumnsDataset ds([&] { return cols; });
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.RowsOfChannel(10), 0);
    TQuorSelectRow row;
    EXPECT_FALSE(ds.NextFlatRow(row));
    EXPECT_FALSE(ds.Next());
}

// A text or byte value longer than the buffer its column got (as from a server that sends more
// than its column declares) is not cut: the call is read anew, row by row, and gives every
// value whole.
TEST_F(OdbcBlockFetch, AValueLongerThanItsBufferIsReadWhole)
{
    const TDateTime t0 = dt::encodeDateTime(2030, 1, 1);
    exec("INSERT INTO tabRqDataAnalog (id_virtual_channel, date_time, value, text) VALUES (10, ?, ?, ?)",
         [&](sqlite3_stmt *s, int i) {
             sqlite3_bind_int64(s, 1, at(dt::incSecond(t0, i)));
             sqlite3_bind_double(s, 2, i);
             bindText(s, 3, QStringLiteral("abc"));
         },
         1600);
    exec("INSERT INTO tabRqAlarms (id_virtual_channel, date_time, states, text) VALUES (13, ?, ?, 'a')",
         [&](sqlite3_stmt *s, int i) {
             const QByteArray states(16, char(0x41 + i));
             sqlite3_bind_int64(s, 1, at(dt::incSecond(t0, i)));
             sqlite3_bind_blob(s, 2, states.constData(), int(states.size()), SQLITE_TRANSIENT);
         },
         2);
    const QVariantMap in = inputs(t0, dt::incDay(t0, 1));
    // Buffers of two characters (four bytes) cut "abc" and the 16 state bytes.
    TQuorMssqlOdbcSession session(connString(), 5);
    session.SetBoundTextLimit(2);
    const TQuorRowSet rows = session.Call("procSelectFlatData", in).Rows;
    ASSERT_EQ(rows.RecordCount(), 1602);
    TQuorOdbcColumnSet cols;
    EXPECT_EQ(session.CallColumns("procSelectFlatData", in, cols).ReturnValue, 0);
    expectSameCells(rows, cols);
    expectSameFlatRows(rows, cols);
    EXPECT_EQ(cols.Value(0, 9).toString(), QStringLiteral("abc"));
    EXPECT_EQ(cols.Value(1600, 11).toByteArray(), QByteArray(16, 'A'));
    EXPECT_EQ(selectsReceived(), 3) << "the call was read anew";
}
