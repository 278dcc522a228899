// Filling the flat data from the select procedure's rows: entry layout of a selection, item
// decoding, statistics hand-off, the join pass and the internal errors.
#include "db/load/QuorFlatDataFill.h"
#include "model/QuorExceptions.h"
#include "model/TFlatData.h"
#include "test_SelectDataSupport.h"

#include <gtest/gtest.h>

using namespace seltest;
using quorflat::FillFlatDataLists;

namespace {

const double T0 = 46000.5;
const double MIN = 1.0 / 1440.0;

// Holds the channels, the entries and the reported progress of one fill. Channels are added first,
// then prepare lays out the entries, then run feeds the rows.
struct Fill {
    TQuorChannelInfoList channels{true};
    TFlatDataLists lists;
    std::vector<int> progress;
    int count = 0;

    TQuorChannelInfo *add(TQuorChannelInfo *c, bool selected = true)
    {
        c->Selected = selected;
        channels.Add(c);
        return c;
    }
    // Joins and selections have to be set before this call, since the entry layout is derived from
    // them here.
    void prepare() { quorflat::PrepareHistoryFlatDataLists(&lists, channels); }
    void run(const std::vector<Row> &rows, double from = T0, double to = T0 + 1)
    {
        auto ds = openRows(rows);
        FillFlatDataLists(&lists, *ds, [this](int p) { progress.push_back(p); }, TFlatStatSettings{}, from, to, count);
        EXPECT_FALSE(ds->Active()) << "the dataset is closed after the row pass";
    }
};

// Returns the message of a library exception, or an empty string if nothing was thrown, so that
// the endsWith checks also fail when the expected error is missing. Exceptions of other types pass
// through.
QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EQuorBase &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(FlatDataPrepare, JoinTripleStandsBeforeThePartsAndEveryChannelHasOnePlainEntry)
{
    // Four channels give five entries: 1, the join of 7 and 8, then 7, 8 and 9. Channel 8 is not
    // selected but still gets a plain entry, because the join takes its samples from there.
    Fill f;
    TQuorChannelInfo *a = f.add(makeChannel(1, dtRqAnlg));
    TQuorChannelInfo *m = f.add(makeChannel(7, dtRqAnlg, true, false, 8));
    TQuorChannelInfo *s = f.add(makeChannel(8, dtRqAnlg), false);
    TQuorChannelInfo *b = f.add(makeChannel(9, dtRqBin));
    m->SetJoinSlave(s);
    m->SetJoinSelected(true);
    f.prepare();
    ASSERT_EQ(f.lists.Count(), 5);
    EXPECT_EQ(f.lists[0]->ChannelInfo, a);
    ASSERT_TRUE(f.lists[1]->IsJoin());
    auto *j = static_cast<TFlatDataJoin *>(f.lists[1]);
    EXPECT_EQ(j->ChannelInfo, m);
    EXPECT_EQ(j->Master, f.lists[2]);
    EXPECT_EQ(j->Slave, f.lists[3]);
    EXPECT_EQ(f.lists[2]->ChannelInfo, m);
    EXPECT_EQ(f.lists[3]->ChannelInfo, s);
    EXPECT_EQ(f.lists[4]->ChannelInfo, b);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.lists[i]->Index, i);

    // The online layout of the same channels has no joins, just one plain entry per channel, the
    // unselected slave included.
    TFlatDataLists online;
    quorflat::PrepareOnlineFlatDataLists(&online, f.channels);
    ASSERT_EQ(online.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(online[i]->IsJoin());

    EXPECT_TRUE(messageOf([&] { quorflat::PrepareHistoryFlatDataLists(nullptr, f.channels); })
                    .endsWith("Internal error - TQuorSelectDataThread.PrepareFlatDataLists - FlatDataList is not assinged"));
    EXPECT_TRUE(messageOf([&] { quorflat::PrepareOnlineFlatDataLists(nullptr, f.channels); })
                    .endsWith("Internal error - TQuorSelectOnlineDataThread.PrepareFlatDataLists - FlatDataList is not assinged"));
}

TEST(FlatDataFill, RowsGoToTheirEntriesWithStatisticsAndRisingProgress)
{
    Fill f;
    f.add(makeChannel(1, dtRqAnlg));
    f.add(makeChannel(2, dtRqBin));
    f.prepare();
    Row t = anlg(1, T0 + 2 * MIN, 20);
    t.text = "warm";
    t.note = "checked";
    t.noteExists = true;
    // The value -1.5e9 counts as an error and not as a measurement. The item stays in the list,
    // but the statistics see just 10 and 20: count 2, mean 15, and HasError set.
    f.run({anlg(1, T0, 10), anlg(1, T0 + MIN, -1.5e9), t, bin(2, T0, 0), bin(2, T0 + MIN, 1)});
    // This is the number of entries left after the fill, not the number of rows, of which there
    // were five.
    ASSERT_EQ(f.count, 2);
    const TFlatData &a = *f.lists[0];
    ASSERT_EQ(a.Items.Count(), 3);
    EXPECT_DOUBLE_EQ(a.Items[0].As<TFlatItemRqAnlg>()->Value, 10);
    EXPECT_EQ(a.Items[2].As<TFlatItemRqAnlg>()->Text(), "warm");
    EXPECT_EQ(a.Items[2].Note(), "checked");
    EXPECT_TRUE(a.Items[2].NoteExists);
    EXPECT_EQ(a.Items[0].ChannelInfo, a.ChannelInfo);
    EXPECT_TRUE(a.HasText);
    EXPECT_EQ(a.StatCount, 2);
    EXPECT_TRUE(a.HasError);
    EXPECT_DOUBLE_EQ(a.StatMean, 15);
    const TFlatData &b = *f.lists[1];
    ASSERT_EQ(b.Items.Count(), 2);
    EXPECT_TRUE(b.Items[1].As<TFlatItemBin>()->State);
    EXPECT_EQ(b.State0Count, 1);
    EXPECT_EQ(b.State1Count, 1);
    ASSERT_FALSE(f.progress.empty());
    EXPECT_EQ(f.progress.front(), 0);
    // A repeated percentage must not be reported again, so the values rise strictly.
    for (std::size_t i = 1; i < f.progress.size(); ++i)
        EXPECT_GT(f.progress[i], f.progress[i - 1]);
    // A fill without joins ends its reports at 50; the join test further down expects 100.
    EXPECT_EQ(f.progress.back(), 50);
}

TEST(FlatDataFill, FlagColumnsTakeBooleansAsTheyAreAndIntegersByTheirRule)
{
    Fill f;
    f.add(makeChannel(2, dtRqBin));
    f.prepare();
    Row r1 = bin(2, T0, 2);        // two-state: any integer but 0 is on
    r1.interrupt = 2;              // interrupt: only the integer 1 is set
    r1.alarm1 = 1;
    Row r2 = bin(2, T0 + MIN, 0);
    // Unlike the integers of the first row, which follow a rule for each column, a boolean is
    // taken over as it is. The state set below replaces the 0 given to bin.
    r2.interrupt = true;
    r2.state = true;
    f.run({r1, r2});
    const auto *a = f.lists[0]->Items[0].As<TFlatItemRqBin>();
    EXPECT_TRUE(a->State);
    EXPECT_FALSE(a->Interrupt);
    EXPECT_TRUE(a->Alarm1);
    const auto *b = f.lists[0]->Items[1].As<TFlatItemRqBin>();
    EXPECT_TRUE(b->Interrupt);
    EXPECT_TRUE(b->State);
}

TEST(FlatDataFill, StateBytesAndCountedBitsAreDecodedPerType)
{
    Fill f;
    f.add(makeChannel(2, dtRqAlrm));
    f.add(makeChannel(4, dtSensAlrm));
    f.add(makeChannel(10, dtMulAlrm));
    f.add(makeChannel(13, dtTarnAlrm));
    f.add(makeChannel(15, dtWifiSensAlrm));
    f.add(makeChannel(16, dtWifiSensAlrm));
    f.prepare();
    // Counted bits of a dtMulAlrm sample: bits 0..5 -> Flags 0..5, 6 -> 7, 7 -> 8, 8 -> 6.
    const int mulCounted = (1 << 1) | (1 << 6) | (1 << 8);
    f.run({alrm(2, T0, 0x01020304), alrm(4, T0, 0x0102), alrm(10, T0, QByteArray("\x09\x08\x07\x06", 4), mulCounted),
           alrm(13, T0, 0x0A0B, 0x0801), alrm(15, T0, 0x0203, 77), alrm(16, T0, QByteArray("\x02\x03", 2))});
    // A four-byte state given as an integer comes out low word first, with the high byte first
    // inside each word: 0x01020304 becomes 03 04 01 02. States given as bytes, as for channel 10
    // below, keep their order.
    EXPECT_EQ(f.lists[0]->Items[0].As<TFlatItemRqAlrm>()->States.toByteArray(), QByteArray("\x03\x04\x01\x02", 4));
    EXPECT_EQ(f.lists[1]->Items[0].As<TFlatItemSensAlrm>()->States.toByteArray(), QByteArray("\x01\x02", 2));
    const auto *mul = f.lists[2]->Items[0].As<TFlatItemMulAlrm>();
    EXPECT_EQ(mul->States.toByteArray(), QByteArray("\x09\x08\x07\x06", 4));
    EXPECT_FALSE(mul->Flags[0]);
    EXPECT_TRUE(mul->Flags[1]);
    // Bits 6 and 8 of the counted value were set and must show up as Flags 7 and 6. Flags 8
    // belongs to bit 7, which was not set. A plain copy by position would swap these results.
    EXPECT_TRUE(mul->Flags[7]);
    EXPECT_TRUE(mul->Flags[6]);
    EXPECT_FALSE(mul->Flags[8]);
    const auto *tarn = f.lists[3]->Items[0].As<TFlatItemTarnAlrm>();
    EXPECT_EQ(tarn->States.toByteArray(), QByteArray("\x0A\x0B", 2));
    // 0x0801 has bits 0 and 11 set, and for this type the bits map straight to the flags of the
    // same number.
    EXPECT_TRUE(tarn->Flags[0]);
    EXPECT_TRUE(tarn->Flags[11]);
    EXPECT_FALSE(tarn->Flags[1]);
    // An integer state gives BinFlag from bit 9; bytes leave it false.
    const auto *wifi = f.lists[4]->Items[0].As<TFlatItemWifiSensAlrm>();
    // 0x0203 contains 0x0200, which is bit 9. Channel 16 brings the same two states as bytes, and
    // there the flag stays false.
    EXPECT_TRUE(wifi->BinFlag);
    EXPECT_EQ(wifi->CountedStates, 77);
    EXPECT_EQ(wifi->States.toByteArray(), QByteArray("\x02\x03", 2));
    EXPECT_FALSE(f.lists[5]->Items[0].As<TFlatItemWifiSensAlrm>()->BinFlag);
}

TEST(FlatDataFill, InternalErrorsCarryTheirTexts)
{
    {
        TFlatDataLists empty;
        int n = 0;
        auto ds = openRows({});
        EXPECT_TRUE(messageOf([&] { FillFlatDataLists(&empty, *ds, {}, {}, 0, 0, n); })
                        .endsWith("[internal] TQuorSelectDataThreadBase.FillFlatDataLists AChListCnt = 0"));
    }
    {
        TQuorChannelInfoList ch(true);
        ch.Add(makeChannel(1, dtRqAnlg));
        TFlatDataLists joinsOnly;
        // A join has no rows of its own and takes its samples from plain entries. A list with
        // nothing but a join therefore has no place for a row, and the fill refuses it even
        // without any rows.
        joinsOnly.Add(new TFlatDataJoin(ch[0]));
        int n = 0;
        auto ds = openRows({});
        EXPECT_TRUE(messageOf([&] { FillFlatDataLists(&joinsOnly, *ds, {}, {}, 0, 0, n); })
                        .endsWith("Internal error - TQuorSelectDataThreadBase.FillFlatDataLists - unexpected error (1)"));
    }
    {
        Fill f;
        f.add(makeChannel(1, dtRqAnlg));
        f.prepare();
        // The first row is good, the second names a channel that has no entry. An unknown id is an
        // error and is not skipped.
        auto ds = openRows({anlg(1, T0, 1), anlg(99, T0, 2)});
        EXPECT_TRUE(messageOf([&] { FillFlatDataLists(&f.lists, *ds, {}, {}, 0, 0, f.count); })
                        .endsWith("Internal error - TQuorSelectDataThreadBase.FillFlatDataLists - unexpected error (2)"));
        EXPECT_FALSE(ds->Active()) << "closed also after a failure";
    }
}

namespace {

// A chosen pair of an online channel (master) and its record twin (slave) of one data type.
struct Pair : Fill {
    TQuorChannelInfo *m, *s;
    explicit Pair(TDataType t, bool masterSelected = false, bool slaveSelected = false)
    {
        m = add(makeChannel(7, t, true, false, 8), masterSelected);
        s = add(makeChannel(8, t), slaveSelected);
        m->SetJoinSlave(s);
        m->SetJoinSelected(true);
        prepare();
    }
};

} // namespace

TEST(FlatDataJoin, EqualTimesKeepTheOnlineSampleForAnalogAndTheRecordSampleForAlarms)
{
    {
        Pair p(dtRqAnlg);
        // At T0 both channels have a sample and the online one wins, so 100 is dropped. The rest
        // is merged by time, which gives 1, 200, 3.
        p.run({anlg(7, T0, 1), anlg(7, T0 + 2 * MIN, 3), anlg(8, T0, 100), anlg(8, T0 + MIN, 200)});
        ASSERT_EQ(p.lists.Count(), 1) << "unselected parts are removed";
        const TFlatData &j = *p.lists[0];
        ASSERT_EQ(j.Items.Count(), 3);
        EXPECT_DOUBLE_EQ(j.Items[0].As<TFlatItemAnlg>()->Value, 1);
        EXPECT_DOUBLE_EQ(j.Items[1].As<TFlatItemAnlg>()->Value, 200);
        EXPECT_DOUBLE_EQ(j.Items[2].As<TFlatItemAnlg>()->Value, 3);
        // The statistics cover the three joined samples, not the four that were read.
        EXPECT_EQ(j.StatCount, 3);
        EXPECT_EQ(j.Index, 0);
        // The master's entry was removed because it was not selected, so the join must not keep a
        // pointer to it.
        EXPECT_EQ(static_cast<const TFlatDataJoin &>(j).Master, nullptr);
        EXPECT_EQ(p.count, 1);
        EXPECT_EQ(p.progress.back(), 100);
    }
    {
        Pair p(dtMulAlrm);
        p.run({alrm(7, T0, QByteArray("\x01\x01\x01\x01", 4)), alrm(8, T0, QByteArray("\x02\x02\x02\x02", 4))});
        ASSERT_EQ(p.lists[0]->Items.Count(), 1);
        EXPECT_EQ(p.lists[0]->Items[0].As<TFlatItemMulAlrm>()->States.toByteArray(), QByteArray("\x02\x02\x02\x02", 4));
        // A joined item still names the channel it came from, which shows here that the record
        // sample was kept.
        EXPECT_EQ(p.lists[0]->Items[0].ChannelInfo, p.s);
    }
}

// At equal times the twin whose sample carries a note wins, whatever the data type would
// choose: the note is never dropped with the sample the join leaves out.
TEST(FlatDataJoin, EqualTimesKeepTheSampleThatCarriesANote)
{
    // Works on a copy of the row and sets the text and the flag together; the fill reads the two
    // as separate columns.
    auto noted = [](Row r, const char *note) {
        r.note = QString::fromLatin1(note);
        r.noteExists = true;
        return r;
    };
    struct Case {
        const char *what;
        TDataType type;
        bool onlineNote, recordNote;
        bool expectRecord;
    };
    // With a note on one side, that side wins against the rule of the data type. With notes on
    // both sides the rule decides again, so for analog the online sample stays.
    const Case cases[] = {
        {"analog, note on the record", dtRqAnlg, false, true, true},
        {"analog, note on the online", dtRqAnlg, true, false, false},
        {"analog, both noted", dtRqAnlg, true, true, false},
        {"alarm, note on the online", dtMulAlrm, true, false, false},
        {"alarm, note on the record", dtMulAlrm, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Pair p(c.type);
        const bool alarm = c.type == dtMulAlrm;
        Row online = alarm ? alrm(7, T0, QByteArray("\x01\x01\x01\x01", 4)) : anlg(7, T0, 1);
        Row record = alarm ? alrm(8, T0, QByteArray("\x02\x02\x02\x02", 4)) : anlg(8, T0, 100);
        if (c.onlineNote)
            online = noted(online, "online note");
        if (c.recordNote)
            record = noted(record, "record note");
        p.run({online, record});
        ASSERT_EQ(p.lists[0]->Items.Count(), 1);
        const TFlatItem &it = p.lists[0]->Items[0];
        EXPECT_EQ(it.ChannelInfo, c.expectRecord ? p.s : p.m);
        EXPECT_EQ(it.Note(), c.expectRecord ? "record note" : "online note");
    }
}

TEST(FlatDataJoin, AnInterruptStaysOnlyWhereTheOtherPartDoesNotCoverIt)
{
    Pair p(dtRqAnlg, true, false);
    // Merged by time, the items alternate between the parts: online at 0, record at 1, online at
    // 2, record at 3, online at 4 minutes. An interrupted item is judged by the next sample of the
    // other part: item 0 looks at the record at 1 min, which is clear, item 2 at the one at 3 min,
    // which is interrupted as well.
    p.run({anlg(7, T0, 1, true), anlg(7, T0 + 2 * MIN, 3, true), anlg(7, T0 + 4 * MIN, 5, true),
           anlg(8, T0 + MIN, 2, false), anlg(8, T0 + 3 * MIN, 4, true)});
    ASSERT_EQ(p.lists.Count(), 2) << "the selected master keeps its plain entry";
    EXPECT_EQ(p.lists[1]->ChannelInfo, p.m);
    EXPECT_EQ(static_cast<TFlatDataJoin *>(p.lists[0])->Master, p.lists[1]);
    // Just the selected master survives as an entry of its own. The pointer to the removed slave
    // is cleared, while the one to the master stays valid.
    EXPECT_EQ(static_cast<TFlatDataJoin *>(p.lists[0])->Slave, nullptr);
    const TFlatData &j = *p.lists[0];
    ASSERT_EQ(j.Items.Count(), 5);
    EXPECT_FALSE(j.Items[0].Interrupt) << "the other part's next sample is not interrupted";
    EXPECT_TRUE(j.Items[2].Interrupt) << "the other part's next sample is interrupted too";
    EXPECT_TRUE(j.Items[3].Interrupt);
    EXPECT_TRUE(j.Items[4].Interrupt) << "the other part is exhausted";
    EXPECT_TRUE(j.HasInterrupt);
}

// A record channel's interruption long before its online twin's short history begins is a real
// gap of the joined channel: the online samples hours later do not cover it. One online sample
// inside the gap does.
TEST(FlatDataJoin, AnInterruptBeforeTheOtherPartBeginsIsKept)
{
    {
        Pair p(dtRqAnlg);
        // Record samples stand at 0, 1, 5 and 6 minutes, with the gap between 1 and 5. The online
        // history starts at 60 minutes, so its uninterrupted first sample must not clear the mark
        // on item 2.
        p.run({anlg(7, T0 + 60 * MIN, 10), anlg(7, T0 + 61 * MIN, 11), anlg(8, T0, 1), anlg(8, T0 + MIN, 2),
               anlg(8, T0 + 5 * MIN, 3, true), anlg(8, T0 + 6 * MIN, 4)});
        const TFlatData &j = *p.lists[0];
        ASSERT_EQ(j.Items.Count(), 6);
        EXPECT_TRUE(j.Items[2].Interrupt) << "no online sample lies in the record's gap";
        EXPECT_TRUE(j.HasInterrupt);
    }
    {
        Pair p(dtRqAnlg);
        // Here an online sample at 3 minutes falls between the record samples at 1 and 5. It comes
        // third in the merged order, so the record's interrupted sample is item 3, and its mark is
        // cleared.
        p.run({anlg(7, T0 + 3 * MIN, 10), anlg(7, T0 + 60 * MIN, 11), anlg(8, T0, 1), anlg(8, T0 + MIN, 2),
               anlg(8, T0 + 5 * MIN, 3, true)});
        const TFlatData &j = *p.lists[0];
        ASSERT_EQ(j.Items.Count(), 5);
        EXPECT_FALSE(j.Items[3].Interrupt) << "the online sample at 3 min covers the record's gap";
    }
}

TEST(FlatDataJoin, AJoinOfAnUnjoinableTypeIsRefusedOnlyWhenItHasSamples)
{
    TQuorChannelInfoList ch(true);
    ch.Add(makeChannel(7, dtSensAnlg));
    ch.Add(makeChannel(8, dtSensAnlg));
    TFlatDataLists lists;
    // The entries are put together by hand, in the order prepare uses: the join first, then its
    // two parts, linked by SetJoinParts.
    auto *j = new TFlatDataJoin(ch[0]);
    auto *m = new TFlatData(ch[0]);
    auto *s = new TFlatData(ch[1]);
    lists.Add(j);
    lists.Add(m);
    lists.Add(s);
    j->SetJoinParts(m, s);
    int n = 0;
    auto empty = openRows({});
    // The type is checked when there is something to join, so without samples the fill passes.
    EXPECT_NO_THROW(FillFlatDataLists(&lists, *empty, {}, {}, 0, 0, n));
    // Clear drops the entries of the first fill, so the three pointers are assigned anew before
    // they are used again.
    lists.Clear();
    j = new TFlatDataJoin(ch[0]);
    m = new TFlatData(ch[0]);
    s = new TFlatData(ch[1]);
    lists.Add(j);
    lists.Add(m);
    lists.Add(s);
    j->SetJoinParts(m, s);
    auto rows = openRows({anlg(7, T0, 1)});
    EXPECT_TRUE(messageOf([&] { FillFlatDataLists(&lists, *rows, {}, {}, 0, 0, n); })
                    .endsWith("TQuorSelectDataThreadBase.FillFlatDataLists - Join channel can only be dtRqAnlg, dtRqBin, "
                              "dtRqAlrm, dtMulAnlg, dtMulBin, dtMulAlrm, dtTarnAnlg, dtTarnBin, dtTarnAlrm, "
                              "dtWifiSensAnlg, dtWifiSensAlrm"));
}

TEST(FlatDataFill, AProgressReportThatRaisesEndsTheFill)
{
    Fill f;
    f.add(makeChannel(1, dtRqAnlg));
    f.prepare();
    std::vector<Row> rows;
    // One hundred samples make the progress climb in small steps, so the report of 10 arrives
    // while most rows are still unread.
    for (int i = 0; i < 100; ++i)
        rows.push_back(anlg(1, T0 + i * MIN, i));
    auto ds = openRows(rows);
    int seen = 0;
    EXPECT_THROW(FillFlatDataLists(&f.lists, *ds,
                                   [&](int p) {
                                       seen = p;
                                       if (p >= 10)
                                           throw EQuorSelectDataAbort(QStringLiteral("internal: Canceled by user"));
                                   },
                                   {}, 0, 0, f.count),
                 EQuorSelectDataAbort);
    // Exactly 10 means that no step was skipped on the way and that no report came after the
    // exception.
    EXPECT_EQ(seen, 10);
    // Fewer than 100 items show that the exception ended the row loop itself and was not held back
    // until all rows had been read.
    EXPECT_LT(f.lists[0]->Items.Count(), 100);
    EXPECT_FALSE(ds->Active());
}
