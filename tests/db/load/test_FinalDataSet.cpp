// The final history table: its field layout, the merge of all entries by time, the cells it
// computes from the samples, and the snapshot a reader keeps.
#include "db/load/QuorFinalDataSet.h"
#include "db/load/QuorFlatDataFill.h"
#include "model/QuorExceptions.h"
#include "model/TFlatData.h"
#include "test_SelectDataSupport.h"

#include <gtest/gtest.h>

using namespace seltest;

namespace {

// Times are counted in days, so the .5 is noon and a minute is 1/1440.
const double T0 = 46000.5;
const double MIN = 1.0 / 1440.0;

// Runs the whole path from channels to the final table for one test. The lists are held by
// shared_ptr because the finished table keeps them alive for its readers; the snapshot test
// depends on that.
struct Table {
    TQuorChannelInfoList channels{true};
    std::shared_ptr<TFlatDataLists> lists = std::make_shared<TFlatDataLists>();
    std::shared_ptr<TFinalDataSet> table = std::make_shared<TFinalDataSet>();
    int count = 0;

    TQuorChannelInfo *add(TQuorChannelInfo *c)
    {
        // Channels added here are selected. A test that needs an unselected one has to reset the
        // flag before build, as the join test does.
        c->Selected = true;
        channels.Add(c);
        return c;
    }
    void build(const std::vector<Row> &rows)
    {
        // The order matters: the entries must exist before rows can be sorted into them, the
        // fields depend on what the rows brought (an analog text column appears just when a sample
        // had text), and the merge needs the fields.
        quorflat::PrepareHistoryFlatDataLists(lists.get(), channels);
        auto ds = openRows(rows);
        quorflat::FillFlatDataLists(lists.get(), *ds, {}, TFlatStatSettings{}, T0, T0 + 1, count);
        quorflat::DefineFinalFields(*lists, *table, {});
        quorflat::MergeToFinalDataSet(lists, *table, {});
    }
    QStringList names() const
    {
        QStringList n;
        for (int i = 0; i < table->FieldCount(); ++i)
            n << table->FieldName(i);
        return n;
    }
    QVariant v(int row, const char *field) const
    {
        const int f = table->FieldIndex(QString::fromLatin1(field));
        // A missing field is reported as a failure but does not stop the helper, so the lookup
        // below then runs with -1.
        EXPECT_GE(f, 0) << field;
        return table->Value(row, f);
    }
};

} // namespace

TEST(FinalDataSetLayout, FieldsFollowTheEntriesWithTheirTypesAndSizes)
{
    // Two fixed columns come first, then the columns of the entries in the order the channels were
    // added, named by channel id. The analog text column needs an offline channel whose samples
    // carry text: channel 1 gets one, channel 2 is online and gets none, channel 13 has no text
    // and gets none. The text columns of channels 3 and 10 are there without any sample.
    Table t;
    t.add(makeChannel(1, dtRqAnlg));                       // with texts: text column
    t.add(makeChannel(2, dtRqAnlg, true));                 // online with texts: no text column
    t.add(makeChannel(12, dtMulAnlg, false, true));        // averages
    t.add(makeChannel(13, dtTarnAnlg));                    // no averages
    t.add(makeChannel(3, dtRqAlrm));
    t.add(makeChannel(4, dtSensAlrm));
    t.add(makeChannel(10, dtMulAlrm));
    t.add(makeChannel(5, dtLoggerBin));
    Row a = anlg(1, T0, 1);
    a.text = "first text that is longer than sixteen";
    Row b = anlg(2, T0, 2);
    b.text = "online";
    t.build({a, b});
    EXPECT_EQ(t.names(), QStringList({"date_time", "interrupt", "1_anlg", "1_text", "1_flgs", "1_note", "2_anlg",
                                      "2_flgs", "2_note", "12_anlg", "12_analog_min", "12_analog_max", "12_flgs",
                                      "12_note", "13_anlg", "13_flgs", "13_note", "3_text", "3_states",
                                      "3_stts_counted", "3_flgs", "3_note", "4_states", "4_stts_counted", "4_flgs",
                                      "4_note", "10_stts_mul_alrm", "10_text", "10_states", "10_stts_counted",
                                      "10_flgs", "10_note", "5_bin", "5_flgs", "5_note"}));
    const TFinalDataSet &d = *t.table;
    EXPECT_EQ(d.FieldType(0), TFinalFieldType::DateTime);
    EXPECT_EQ(d.FieldType(1), TFinalFieldType::Integer);
    // The size is 16 although the sample's text is longer; the cell is cut when it is read, as the
    // last check of this test shows.
    EXPECT_EQ(d.Field(d.FieldIndex("1_text")).Size, 16);
    EXPECT_EQ(d.Field(d.FieldIndex("3_text")).Size, 44);
    EXPECT_EQ(d.Field(d.FieldIndex("10_text")).Size, 100);
    EXPECT_EQ(d.Field(d.FieldIndex("4_states")).Size, 2);
    EXPECT_EQ(d.FieldType(d.FieldIndex("10_states")), TFinalFieldType::VarBytes);
    EXPECT_EQ(d.FieldType(d.FieldIndex("5_bin")), TFinalFieldType::Boolean);
    EXPECT_EQ(d.FieldType(d.FieldIndex("5_flgs")), TFinalFieldType::Word);
    EXPECT_EQ(d.FieldIndex("1_NOTE"), d.FieldIndex("1_note")) << "names are found in any case";
    EXPECT_EQ(d.FieldIndex("nothing"), -1);
    for (int e = 0; e < t.lists->Count(); ++e)
        EXPECT_EQ((*t.lists)[e]->FirstFieldIndex, d.EntryFirstField(e));
    // Columns 0 and 1 are fixed and channel 1 takes 2 to 5 (anlg, text, flgs, note), so channel 2
    // starts at 6. A text column wrongly counted for channel 2 would shift its flgs and note.
    EXPECT_EQ((*t.lists)[1]->FirstFieldIndex, 6);

    // The online channel's cells stay in its own columns: nothing shifted into flgs or note.
    ASSERT_EQ(d.RowCount(), 1);
    EXPECT_DOUBLE_EQ(t.v(0, "2_anlg").toDouble(), 2);
    EXPECT_EQ(t.v(0, "2_flgs").toInt(), 0);
    EXPECT_EQ(t.v(0, "2_note").toInt(), 0);
    EXPECT_DOUBLE_EQ(t.v(0, "12_anlg").toDouble(), 0) << "no sample: null";
    EXPECT_TRUE(t.v(0, "12_anlg").isNull());
    EXPECT_EQ(t.v(0, "1_text").toString(), "first text that ") << "cut to the field's 16 characters";
}

TEST(FinalDataSetLayout, JoinEntriesAreNamedAfterTheOnlineChannel)
{
    Table t;
    TQuorChannelInfo *m = t.add(makeChannel(7, dtRqBin, true, false, 8));
    TQuorChannelInfo *s = t.add(makeChannel(8, dtRqBin));
    // The slave is needed as a source for the join but was not chosen itself, so no column named
    // after 8 may appear. The selected master shows up twice, once as the join (7_j_) and once as
    // itself (7_).
    s->Selected = false;
    m->SetJoinSlave(s);
    m->SetJoinSelected(true);
    t.build({bin(7, T0, 1)});
    EXPECT_EQ(t.names(), QStringList({"date_time", "interrupt", "7_j_bin", "7_j_flgs", "7_j_note", "7_bin", "7_flgs",
                                      "7_note"}));
}

TEST(FinalDataSetMerge, EqualTimesShareARowAndInterruptIsTheOrOfTheRow)
{
    // Five samples give four rows: channel 1 alone at T0, both channels at T0 + 1 min, the second
    // sample of channel 1 at that same minute, and channel 2 alone at T0 + 2 min. A row takes at
    // most one sample from an entry, so the repeated time opens a new row.
    Table t;
    t.add(makeChannel(1, dtRqAnlg));
    t.add(makeChannel(2, dtSensAnlg));
    Row a1 = anlg(1, T0 + MIN, 11);
    a1.alarm2 = true;
    t.build({anlg(1, T0, 10), a1, anlg(1, T0 + MIN, 12), anlg(2, T0 + MIN, 20, true), anlg(2, T0 + 2 * MIN, 21)});
    const TFinalDataSet &d = *t.table;
    ASSERT_EQ(d.RowCount(), 4);
    EXPECT_DOUBLE_EQ(d.RowTime(0), T0);
    EXPECT_DOUBLE_EQ(d.RowTime(1), T0 + MIN);
    EXPECT_DOUBLE_EQ(d.RowTime(2), T0 + MIN) << "a second sample of one entry at the same time is a row of its own";
    EXPECT_DOUBLE_EQ(d.RowTime(3), T0 + 2 * MIN);
    EXPECT_DOUBLE_EQ(t.v(0, "date_time").toDouble(), T0);
    EXPECT_TRUE(t.v(0, "2_anlg").isNull());
    EXPECT_DOUBLE_EQ(t.v(1, "1_anlg").toDouble(), 11);
    EXPECT_DOUBLE_EQ(t.v(1, "2_anlg").toDouble(), 20);
    // The interruption comes from channel 2 alone; the sample of channel 1 in this row has just
    // alarm2 set. The flgs cells below keep the two apart: 4 for alarm2, 1 for interrupt.
    EXPECT_EQ(t.v(1, "interrupt").toInt(), 1);
    EXPECT_TRUE(d.RowInterrupt(1));
    EXPECT_EQ(t.v(1, "1_flgs").toInt(), 4);
    EXPECT_EQ(t.v(1, "2_flgs").toInt(), 1);
    EXPECT_DOUBLE_EQ(t.v(2, "1_anlg").toDouble(), 12);
    EXPECT_TRUE(t.v(2, "2_anlg").isNull());
    EXPECT_EQ(t.v(2, "interrupt").toInt(), 0);
    // The note column names the sample: its index in its entry.
    EXPECT_EQ(t.v(2, "1_note").toInt(), 2);
    const TFlatItem *it = d.NoteItem(2, d.FieldIndex("1_note"));
    ASSERT_NE(it, nullptr);
    // The pointers are compared, not the contents: the table hands out the sample stored in the
    // lists, not a copy.
    EXPECT_EQ(it, &(*t.lists)[0]->Items[2]);
    EXPECT_EQ(d.Item(3, 1), &(*t.lists)[1]->Items[1]);
    EXPECT_EQ(d.Item(0, 1), nullptr);
    EXPECT_EQ(d.RowOfItem(1, 0), 1);
    EXPECT_FALSE(d.Value(4, 0).isValid()) << "out of range";
    // A cursor that stands at the item count shows that the merge used up the entry and left no
    // sample behind.
    for (int e = 0; e < t.lists->Count(); ++e)
        EXPECT_EQ((*t.lists)[e]->MergeCursor, (*t.lists)[e]->Items.Count());
}

TEST(FinalDataSetMerge, AlarmCellsArePackedAndTheLastStatesAreKept)
{
    Table t;
    t.add(makeChannel(10, dtMulAlrm));
    t.add(makeChannel(13, dtTarnAlrm));
    t.add(makeChannel(15, dtWifiSensAlrm));
    Row m = alrm(10, T0, QByteArray("\x01\x02\x03\x04", 4), (1 << 0) | (1 << 3) | (1 << 8));
    m.text = "mul";
    t.build({m, alrm(10, T0 + MIN, QByteArray("\x05\x06\x07\x08", 4)), alrm(13, T0, 0x0102, 0x0A05),
             alrm(15, T0, 0x0102, 0x1234)});
    // Flags 0 and 3 and 6 (from bit 8): bit 0, bit 2 (any of 2..5) and bit 4.
    EXPECT_EQ(t.v(0, "10_stts_mul_alrm").toByteArray(), QByteArray(1, char(0x15)));
    EXPECT_EQ(t.v(0, "10_text").toString(), "mul");
    EXPECT_EQ(t.v(0, "10_states").toByteArray(), QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_TRUE(t.v(0, "10_stts_counted").isNull()) << "defined, never written";
    // The counted states go out low byte first, 0x0A05 as 05 0A, while the states in the next
    // check go out high byte first, 0x0102 as 01 02. A change that treats both alike breaks one of
    // them.
    EXPECT_EQ(t.v(0, "13_stts_mul_alrm").toByteArray(), QByteArray("\x05\x0A", 2));
    EXPECT_EQ(t.v(0, "13_states").toByteArray(), QByteArray("\x01\x02", 2));
    EXPECT_EQ(t.v(0, "15_stts_mul_alrm").toByteArray(), QByteArray("\x34\x12", 2));
    EXPECT_EQ(t.v(0, "10_flgs").toInt(), 0);
    // The states of the last sample written, cut or padded to the data type (none for dtMulAlrm).
    EXPECT_EQ((*t.lists)[1]->LastStates, QByteArray("\x01\x02", 2));
}

TEST(FinalDataSetMerge, ANoRowSelectionGivesTheFieldsAndNoRows)
{
    Table t;
    t.add(makeChannel(1, dtRqAnlg));
    t.add(makeChannel(2, dtRqBin));
    t.build({});
    // Two fixed columns, then anlg, flgs and note for the first channel and bin, flgs and note for
    // the second. With no rows there is no text, hence no text column.
    EXPECT_EQ(t.table->FieldCount(), 2 + 3 + 3);
    EXPECT_EQ(t.table->RowCount(), 0);
    // An empty result is still an open table, so a reader can tell it from one that was never
    // built.
    EXPECT_TRUE(t.table->Active());
    for (int e = 0; e < t.lists->Count(); ++e)
        EXPECT_TRUE((*t.lists)[e]->Items.IsEmpty());
}

TEST(FinalDataSetMerge, EarliestTimeFirstAndEqualTimesInEntryOrderOverManyEntries)
{
    // Unaligned and aligned times over several entries, checked against a plain reference.
    Table t;
    for (int c = 1; c <= 6; ++c)
        t.add(makeChannel(c, dtSensAnlg));
    std::vector<Row> rows;
    // Odd channels sit on whole minutes, even ones drift by a tenth of a minute per sample. The
    // remainder by 37 makes times run out of order and repeat: channel 1 has both i = 0 and i = 37
    // at T0. The sort below puts each channel back into time order, and being stable it keeps the
    // order of repeated times.
    for (int c = 1; c <= 6; ++c)
        for (int i = 0; i < 50; ++i)
            rows.push_back(anlg(c, T0 + (i * c % 37) * MIN + (c % 2 ? 0 : i * 0.1 * MIN), c * 1000 + i));
    // Each channel's rows must come in time order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.id != b.id ? a.id < b.id : a.t < b.t; });
    t.build(rows);
    const TFinalDataSet &d = *t.table;
    int samples = 0;
    for (int r = 0; r < d.RowCount(); ++r) {
        if (r > 0) {
            EXPECT_LE(d.RowTime(r - 1), d.RowTime(r));
        }
        for (int e = 0; e < d.EntryCount(); ++e) {
            const TFlatItem *it = d.Item(r, e);
            if (!it)
                continue;
            ++samples;
            // The times are compared exactly, without a tolerance: samples share a row just when
            // their times are the same value.
            EXPECT_EQ(it->DateTime(), d.RowTime(r));
        }
    }
    // Six channels with 50 samples each. A lost sample lowers this count and one shown in two rows
    // raises it.
    EXPECT_EQ(samples, 300) << "every sample is in exactly one row";
}

TEST(FinalDataSetSnapshot, AReaderKeepsTheTableAndItsSamplesAfterTheOwnerLetsGo)
{
    // The weak pointer watches the sample lists without keeping them alive, so it tells whether
    // something else still holds them.
    std::shared_ptr<TFinalDataSet> reader;
    std::weak_ptr<TFlatDataLists> lists;
    {
        Table t;
        t.add(makeChannel(1, dtRqAnlg));
        t.build({anlg(1, T0, 5)});
        reader = t.table;
        lists = t.lists;
    }
    // The Table and its own pointers are gone here, so the reader's table is all that keeps the
    // lists alive.
    ASSERT_FALSE(lists.expired());
    EXPECT_DOUBLE_EQ(reader->Value(0, reader->FieldIndex("1_anlg")).toDouble(), 5);
    // Dropping the last reader must free the samples too; a cycle between table and lists would
    // keep them alive and fail the check below.
    reader.reset();
    EXPECT_TRUE(lists.expired());
}

TEST(FinalDataSetMerge, ARaisingProgressEndsDefineAndMerge)
{
    Table t;
    t.add(makeChannel(1, dtRqAnlg));
    t.add(makeChannel(2, dtRqAnlg));
    std::vector<Row> rows;
    // The first 100 rows go to channel 1 and the next 100 to channel 2, over the same 100 minutes.
    for (int i = 0; i < 200; ++i)
        rows.push_back(anlg(1 + i / 100, T0 + (i % 100) * MIN, i));
    quorflat::PrepareHistoryFlatDataLists(t.lists.get(), t.channels);
    auto ds = openRows(rows);
    quorflat::FillFlatDataLists(t.lists.get(), *ds, {}, {}, T0, T0 + 1, t.count);
    // Makes a progress callback that throws at the first report of at least the given percentage,
    // which is how a cancelled load gets out of the work.
    const auto cancelAt = [](int at) {
        return [at](int p) {
            if (p >= at)
                throw EQuorSelectDataAbort(QStringLiteral("internal: Canceled by user"));
        };
    };
    EXPECT_THROW(quorflat::DefineFinalFields(*t.lists, *t.table, cancelAt(0)), EQuorSelectDataAbort);
    // The aborted call above left the definition undone, so it is run to the end here before the
    // merge can be tried.
    quorflat::DefineFinalFields(*t.lists, *t.table, {});
    EXPECT_THROW(quorflat::MergeToFinalDataSet(t.lists, *t.table, cancelAt(30)), EQuorSelectDataAbort);
}

TEST(FinalDataSetMemory, TheTableGrowsWithTheSamplesNotWithRowsTimesColumns)
{
    Table t;
    for (int c = 1; c <= 40; ++c)
        t.add(makeChannel(c, dtMulAnlg, false, true));
    std::vector<Row> rows;
    // The offset i * 40 + c takes each value from 1 to 10000 once, in hundredths of a minute. No
    // two samples meet, so there are as many rows as samples, which is the worst case for a table
    // that stored its cells.
    for (int c = 1; c <= 40; ++c)
        for (int i = 0; i < 250; ++i)
            rows.push_back(anlg(c, T0 + (i * 40 + c) * MIN / 100, i));  // no time shared
    t.build(rows);
    ASSERT_EQ(t.table->RowCount(), 10000);
    // An averaging channel has five columns: anlg, analog_min, analog_max, flgs and note. That
    // makes 202 columns over 10000 rows, about two million cells, while the limit below leaves 24
    // bytes for a whole row.
    EXPECT_EQ(t.table->FieldCount(), 2 + 40 * 5);
    // Per sample: its row index, plus the row's time and flag (one row per sample here).
    EXPECT_LT(double(t.table->CapacityBytes()) / 10000.0, 24.0);
}

// A row keeps only the entry of its first sample and the interrupt bit; its time is that sample's
// shown time. Over many entries with unaligned times, interruptions anywhere in a row, times that
// several entries share and a second time shifted from the first, every row must show what its
// samples say.
TEST(FinalDataSetMerge, RowTimesAndInterruptsComeFromTheRowsSamples)
{
    Table t;
    constexpr int kEntries = 40;
    for (int c = 1; c <= kEntries; ++c)
        t.add(makeChannel(c, dtSensAnlg));
    std::vector<Row> rows;
    // One millisecond in days. The largest shift used below is 40 * 137 = 5480 ms, well under a
    // minute, so samples of different minutes never mix.
    const double ms = 1.0 / 86400000.0;
    for (int c = 1; c <= kEntries; ++c)
        for (int i = 0; i < 30; ++i) {
            // Every third minute all entries meet; otherwise each has its own millisecond.
            const double at = T0 + i * MIN + (i % 3 == 0 ? 0 : c * 137 * ms);
            // The remainder by 11 spreads the interruptions over different entries and minutes, so
            // in a shared row the interrupted sample need not be the first one.
            Row r = anlg(c, at, c * 100 + i, (c * 7 + i) % 11 == 0);
            // The second time lies 150 minutes earlier, far enough that a row built from the wrong
            // one of the two times is noticed.
            r.t2 = at - 150 * MIN;
            rows.push_back(r);
        }
    t.build(rows);
    const TFinalDataSet &d = *t.table;
    // Of the 30 minutes, the 10 divisible by three (0, 3, ... 27) give one shared row each. The
    // other 20 give a row per entry: 10 + 20 * 40 = 810.
    ASSERT_EQ(d.RowCount(), 10 + 20 * kEntries);
    int samples = 0;
    for (int r = 0; r < d.RowCount(); ++r) {
        SCOPED_TRACE(r);
        bool interrupted = false;
        const TFlatItem *first = nullptr;
        for (int e = 0; e < d.EntryCount(); ++e) {
            const TFlatItem *it = d.Item(r, e);
            if (!it)
                continue;
            ++samples;
            // Entries are walked in index order, so this is the sample of the lowest entry in the
            // row, the one the row takes its time from.
            first = first ? first : it;
            interrupted = interrupted || it->Interrupt;
            EXPECT_EQ(it->DateTime(), first->DateTime()) << "one time per row";
        }
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(d.RowTime(r), first->DateTime()) << "the shown time, not the shifted second time";
        EXPECT_EQ(d.Value(r, 0).toDouble(), first->DateTime());
        EXPECT_EQ(d.RowInterrupt(r), interrupted);
        EXPECT_EQ(d.Value(r, 1).toInt(), interrupted ? 1 : 0);
        EXPECT_EQ(first->DateTime2(), first->DateTime() - 150 * MIN) << "the second time exactly as read";
    }
    EXPECT_EQ(samples, 30 * kEntries);
}

TEST(FinalDataSetMerge, IrregularEntriesGiveTheRowsOfAPlainMergeAndWholePercents)
{
    // Forty entries at their own irregular steps (some sparse, some dense, repeated times, many
    // times shared by several entries), against a plain merge: each row takes the next sample
    // of every entry whose next sample is at the earliest time, in entry order.
    Table t;
    const int n = 40;
    for (int c = 1; c <= n; ++c)
        t.add(makeChannel(c, dtSensAnlg));
    // A fixed seed and a generator written out here give the same data on every run, so a failing
    // row can be found again. The unsigned arithmetic may wrap.
    unsigned seed = 12345;
    const auto rnd = [&seed](unsigned m) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % m;
    };
    std::vector<Row> rows;
    for (int c = 1; c <= n; ++c) {
        int minute = int(rnd(5));
        // Every third channel may get steps of up to 40 minutes, the others up to 3, which mixes
        // sparse and dense entries.
        const unsigned step = 1 + rnd(c % 3 == 0 ? 40 : 3);
        const int count = 20 + int(rnd(120));
        for (int i = 0; i < count; ++i) {
            rows.push_back(anlg(c, T0 + minute * MIN, c * 1000 + i, rnd(7) == 0));
            // In about one case of nine the minute stays where it is, so the next sample repeats
            // the time and must land in a row of its own.
            if (rnd(9) != 0)
                minute += 1 + int(rnd(step));
        }
    }
    quorflat::PrepareHistoryFlatDataLists(t.lists.get(), t.channels);
    auto ds = openRows(rows);
    quorflat::FillFlatDataLists(t.lists.get(), *ds, {}, TFlatStatSettings{}, T0, T0 + 1, t.count);
    quorflat::DefineFinalFields(*t.lists, *t.table, {});
    std::vector<int> reported;
    quorflat::MergeToFinalDataSet(t.lists, *t.table, [&reported](int p) { reported.push_back(p); });

    const TFinalDataSet &d = *t.table;
    const TFlatDataLists &L = *t.lists;
    // One cursor per entry for the reference merge. The expected reports start with 0 because the
    // merge reports that before any sample is merged.
    std::vector<int> cursor(std::size_t(n), 0), expected{0};
    const qint64 total = qint64(rows.size());
    qint64 merged = 0;
    int r = 0;
    for (;; ++r) {
        // Stands for no time found. If it is still there after the scan, all entries are used up
        // and the reference ends.
        double tmin = 1e300;
        for (int e = 0; e < n; ++e)
            if (cursor[std::size_t(e)] < L[e]->Items.Count())
                tmin = std::min(tmin, L[e]->Items[cursor[std::size_t(e)]].DateTime());
        if (tmin == 1e300)
            break;
        // This has to stop the test: the checks below would otherwise read rows the table does not
        // have.
        ASSERT_LT(r, d.RowCount());
        EXPECT_EQ(d.RowTime(r), tmin) << r;
        bool interrupt = false;
        for (int e = 0; e < n; ++e) {
            // A reference, so the increment below moves the entry's cursor. It moves by one sample
            // per row even when the next sample has the same time.
            int &i = cursor[std::size_t(e)];
            const bool in = i < L[e]->Items.Count() && L[e]->Items[i].DateTime() == tmin;
            EXPECT_EQ(d.Item(r, e), in ? &L[e]->Items[i] : nullptr) << "row " << r << " entry " << e;
            if (in) {
                interrupt = interrupt || L[e]->Items[i].Interrupt;
                ++i;
                ++merged;
            }
        }
        EXPECT_EQ(d.RowInterrupt(r), interrupt) << r;
        // Whole percents by integer division, noted only when they rise. With 3000 samples in
        // total, 29 merged give 0 and add nothing, 30 give 1. A row that takes many samples at
        // once may skip a value.
        if (merged * 100 / total > expected.back())
            expected.push_back(int(merged * 100 / total));
    }
    EXPECT_EQ(d.RowCount(), r);
    EXPECT_EQ(reported, expected);
}
