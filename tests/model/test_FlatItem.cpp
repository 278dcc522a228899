// Samples: class tags and checked downcasts, Assign across classes, shared texts, state bytes
// and flag arrays, and the chunked item list.
#include "model/QuorExceptions.h"
#include "model/TFlatItemList.h"
#include "model/TQuorChannelInfo.h"

#include <gtest/gtest.h>
#include <bit>
#include <cstdint>
#include <limits>
#include <set>

namespace {

// Gives the base fields values that differ from those of a new sample, so that expectBase notices
// a field Assign has left out. The two functions must be changed together.
void fillBase(TFlatItem &i, TQuorChannelInfo *ch)
{
    i.SetDateTime(45000.25);
    i.SetDateTime2(45000.5);
    i.Interrupt = true;
    i.SetNote(QStringLiteral("note"));
    i.NoteExists = true;
    i.ChannelInfo = ch;
}

void expectBase(const TFlatItem &i, TQuorChannelInfo *ch)
{
    EXPECT_DOUBLE_EQ(i.DateTime(), 45000.25);
    EXPECT_DOUBLE_EQ(i.DateTime2(), 45000.5);
    EXPECT_TRUE(i.Interrupt);
    EXPECT_EQ(i.Note(), "note");
    EXPECT_TRUE(i.NoteExists);
    EXPECT_EQ(i.ChannelInfo, ch);
}

} // namespace

TEST(FlatItem, ClassTagsAndDowncasts)
{
    // The list at index t holds samples of data type t, so the loop can create each class from its
    // number alone.
    TFlatItemList lists[] = {TFlatItemList(0), TFlatItemList(1), TFlatItemList(2), TFlatItemList(3),
                             TFlatItemList(4), TFlatItemList(5), TFlatItemList(6), TFlatItemList(7),
                             TFlatItemList(8), TFlatItemList(9), TFlatItemList(10), TFlatItemList(11),
                             TFlatItemList(12), TFlatItemList(13), TFlatItemList(14), TFlatItemList(15)};
    // The data types whose class derives from the named parent. The analog and the two-state sets
    // together make up exactly the set with two alarms. The logger types are in none of them,
    // since their classes keep their own fields.
    const std::set<int> with2Alarms{0, 1, 3, 5, 8, 9, 11, 12, 14};
    const std::set<int> anlg{0, 3, 8, 11, 14};
    const std::set<int> bin{1, 5, 9, 12};
    for (int t = 0; t < 16; ++t) {
        TFlatItem &it = lists[t].Add();
        EXPECT_EQ(it.ItemType(), t);
        EXPECT_EQ(it.As<TFlatItemWith2Alarms>() != nullptr, with2Alarms.count(t) == 1) << t;
        EXPECT_EQ(it.As<TFlatItemAnlg>() != nullptr, anlg.count(t) == 1) << t;
        EXPECT_EQ(it.As<TFlatItemBin>() != nullptr, bin.count(t) == 1) << t;
        EXPECT_EQ(it.Is<TFlatItemLoggerAnlg>(), t == dtLoggerAnlg);
        EXPECT_EQ(it.Is<TFlatItemMulAlrm>(), t == dtMulAlrm);
        EXPECT_TRUE(it.Is<TFlatItem>());
    }
    EXPECT_STREQ(lists[dtWifiSensAlrm][0].ClassName(), "TFlatItemWifiSensAlrm");
    // A data type without a class holds plain items.
    TFlatItemList unknown(TDataType(40));
    EXPECT_EQ(unknown.ItemType(), FlatItemTypeNone);
    EXPECT_EQ(unknown.Add().As<TFlatItemAnlg>(), nullptr);
    EXPECT_STREQ(unknown[0].ClassName(), "TFlatItem");
}

TEST(FlatItem, AssignCopiesByClassLevels)
{
    TQuorChannelInfo ch(TDeviceChannel{});
    TFlatItemMulAnlg src;
    fillBase(src, &ch);
    src.Alarm1 = true;
    src.Alarm2 = true;
    src.Value = 12.5;
    src.MinValue = 10;
    src.MaxValue = 15;

    TFlatItemMulAnlg same;
    same.Assign(src);
    expectBase(same, &ch);
    EXPECT_TRUE(same.Alarm1 && same.Alarm2);
    EXPECT_DOUBLE_EQ(same.Value, 12.5);
    EXPECT_DOUBLE_EQ(same.MinValue, 10);
    EXPECT_DOUBLE_EQ(same.MaxValue, 15);

    // Assign copies down to the deepest class both samples share. Here that is TFlatItemAnlg, so
    // the alarms and the value go over and the minimum and maximum have no place to go.
    TFlatItemSensAnlg sens;
    sens.Assign(src);
    expectBase(sens, &ch);
    EXPECT_TRUE(sens.Alarm1 && sens.Alarm2);
    EXPECT_DOUBLE_EQ(sens.Value, 12.5);

    TFlatItemTarnAnlg tarn;  // own min/max: not the averaging channel's fields
    tarn.Assign(src);
    EXPECT_DOUBLE_EQ(tarn.Value, 12.5);
    EXPECT_DOUBLE_EQ(tarn.MinValue, 0);
    EXPECT_DOUBLE_EQ(tarn.MaxValue, 0);

    TFlatItemRqBin bin;  // shares the two alarms only
    bin.Assign(src);
    expectBase(bin, &ch);
    EXPECT_TRUE(bin.Alarm1 && bin.Alarm2);
    EXPECT_FALSE(bin.State);

    TFlatItemLoggerAnlg logger;  // own Value: not a TFlatItemAnlg
    logger.Assign(src);
    expectBase(logger, &ch);
    // The fields have the same name but belong to unrelated classes, so the value is not copied.
    EXPECT_DOUBLE_EQ(logger.Value, 0);

    TFlatItem plain;
    plain.Assign(src);
    expectBase(plain, &ch);

    // The other way round: a logger value into an analog sample copies the base only.
    TFlatItemLoggerAnlg lsrc;
    fillBase(lsrc, &ch);
    lsrc.Value = 7;
    TFlatItemRqAnlg rq;
    // Set to 1 beforehand, so that both a copied 7 and a reset to 0 would show.
    rq.Value = 1;
    rq.Assign(lsrc);
    expectBase(rq, &ch);
    EXPECT_DOUBLE_EQ(rq.Value, 1);
    // AssignTo is Assign seen from the source: the argument receives the values. Both are logger
    // samples, so this time the value goes over.
    lsrc.AssignTo(logger);
    EXPECT_DOUBLE_EQ(logger.Value, 7);
}

TEST(FlatItem, AssignAlarmClasses)
{
    TFlatItemMulAlrm m;
    m.Flags[1] = true;
    // Flag 8 lies beyond the first eight, so a copy of a single byte would lose it.
    m.Flags[8] = true;
    m.States = QByteArray("\x01\x02\x03\x04", 4);
    m.SetText(QStringLiteral("mul"));
    TFlatItemMulAlrm m2;
    m2.Assign(m);
    EXPECT_TRUE(m2.Flags[1] && m2.Flags[8] && !m2.Flags[0]);
    EXPECT_EQ(m2.States.toByteArray(), QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_EQ(m2.Text(), "mul");

    TFlatItemTarnAlrm t;
    t.Flags[11] = true;
    t.States = QByteArray("\x05", 1);
    t.SetText(QStringLiteral("tarn"));
    TFlatItemTarnAlrm t2;
    t2.Assign(t);
    EXPECT_TRUE(t2.Flags[11]);
    // The states of this class are two bytes wide, so the single byte given above comes back
    // padded with a zero.
    EXPECT_EQ(t2.States.toByteArray(), QByteArray("\x05\x00", 2));
    EXPECT_EQ(t2.Text(), "tarn");
    TFlatItemMulAlrm cross;  // different alarm classes share nothing but the base
    cross.Assign(t);
    EXPECT_TRUE(cross.Text().isEmpty());
    // The source has flag 11 set. Flags and States exist in both classes, but equal names do not
    // make them shared.
    EXPECT_EQ(cross.Flags.bits(), 0);

    TFlatItemWifiSensAlrm w;
    w.BinFlag = true;
    w.CountedStates = 0x1234;
    w.States = QByteArray("\x07\x08", 2);
    w.SetText(QStringLiteral("wifi"));
    TFlatItemWifiSensAlrm w2;
    w2.Assign(w);
    EXPECT_TRUE(w2.BinFlag);
    EXPECT_EQ(w2.CountedStates, 0x1234);
    EXPECT_EQ(QByteArray(w2.States), QByteArray("\x07\x08", 2));
    EXPECT_EQ(w2.Text(), "wifi");

    TFlatItemRqAlrm r;
    r.State = true;
    r.States = QByteArray("\x01\x02\x03\x04\x05", 5);  // cut to four bytes
    r.SetText(QStringLiteral("rq"));
    TFlatItemRqAlrm r2;
    r2.Assign(r);
    EXPECT_TRUE(r2.State);
    EXPECT_EQ(r2.States.toByteArray(), QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_EQ(r2.Text(), "rq");

    TFlatItemSensAlrm s;
    // Exactly as many bytes as the class holds, so nothing is padded or cut.
    s.States = QByteArray("\x09\x0a", 2);
    TFlatItemSensAlrm s2;
    s2.Assign(s);
    EXPECT_EQ(s2.States.toByteArray(), QByteArray("\x09\x0a", 2));

    TFlatItemRqAnlg a;
    a.SetText(QStringLiteral("text"));
    TFlatItemRqAnlg a2;
    a2.Assign(a);
    EXPECT_EQ(a2.Text(), "text");
    TFlatItemLoggerBin lb;
    lb.State = true;
    TFlatItemLoggerBin lb2;
    lb2.Assign(lb);
    EXPECT_TRUE(lb2.State);
    TFlatItemSensBin sb;
    sb.State = true;
    TFlatItemTarnBin tb;
    tb.Assign(sb);  // both are TFlatItemBin
    EXPECT_TRUE(tb.State);
}

TEST(FlatItem, TextsAreSharedAndEmptyCostsNothing)
{
    TFlatItemRqAnlg empty;
    EXPECT_TRUE(empty.Note().isEmpty());
    EXPECT_FALSE(empty.HasNote());
    // A null text on a sample without texts must not create the shared part, as most of the saving
    // comes from samples that never have one.
    empty.SetNote(QString());
    empty.SetText(QString());
    EXPECT_FALSE(empty.HoldsTexts());  // setting empty texts allocates nothing

    TFlatItemRqAnlg a, b;
    a.SetNote(QStringLiteral("shared"));
    // Between samples of one class, Assign makes both refer to the same texts instead of copying
    // them.
    b.Assign(a);
    EXPECT_EQ(b.Note(), QStringLiteral("shared"));
    EXPECT_TRUE(b.SharesTextsWith(a));
    a.SetNote(QStringLiteral("changed"));  // replaces, does not write through
    EXPECT_EQ(b.Note(), "shared");
    EXPECT_FALSE(b.SharesTextsWith(a));
    a.SetNote(QString());
    EXPECT_TRUE(a.Note().isEmpty());
    // The note is taken from b and then cleared in b, so a must hold on to the text by itself.
    a.SetNote(b.Note());
    b.SetNote(QString());
    EXPECT_EQ(a.Note(), "shared");
    EXPECT_TRUE(b.Note().isEmpty());
    // Letting go of the old texts before taking the new ones would lose them here, where both are
    // the same.
    a.Assign(a);  // self-assignment keeps the texts
    EXPECT_EQ(a.Note(), "shared");
    // Fixes the size of a sample in memory. Eight bytes more would cost 12 MB in a load of 1.5
    // million samples.
    EXPECT_EQ(sizeof(TFlatItemRqAnlg), 40u);
}

TEST(FlatItem, FlagArrayAndStateBytes)
{
    TFlagArray<12> f;
    EXPECT_EQ(f.size(), 12);
    f[0] = true;
    f[11] = true;
    // Assigning one element to another has to copy the flag's value, not make the two refer to the
    // same bit.
    f[5] = f[0];
    EXPECT_TRUE(f[0] && f[5] && f[11] && !f[1]);
    // Bits 11, 5 and 0 are 0x800 + 0x20 + 0x1.
    EXPECT_EQ(f.bits(), 0x821);
    f[0] = false;
    EXPECT_EQ(f.bits(), 0x820);
    // Bits beyond the twelve flags are masked off, so that bits() can be compared directly.
    f.setBits(0xFFFF);
    EXPECT_EQ(f.bits(), 0xFFF);
    f.fill(false);
    EXPECT_EQ(f.bits(), 0);

    TStateBytes<4> s;
    EXPECT_EQ(s.toByteArray(), QByteArray(4, '\0'));
    s = QByteArray("\xff\x01", 2);
    EXPECT_EQ(s.toByteArray(), QByteArray("\xff\x01\x00\x00", 4));
    // The bytes read as unsigned: as a signed char 0xff would be -1 and differ from 255.
    EXPECT_EQ(s[0], 0xff);
}

TEST(FlatItemList, StableAddressesAndIndexing)
{
    TFlatItemList l(dtSensAnlg);
    // Addresses are taken while the list is still growing, and must hold afterwards: growth adds
    // chunks and never moves samples.
    std::vector<TFlatItem *> addr;
    const int n = 40000;  // through the growing chunks and several full ones
    for (int i = 0; i < n; ++i) {
        TFlatItem &it = l.Add();
        it.SetDateTime(i);
        it.As<TFlatItemSensAnlg>()->Value = i * 0.5;
        addr.push_back(&it);
    }
    ASSERT_EQ(l.Count(), n);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(&l[i], addr[std::size_t(i)]) << i;
        ASSERT_DOUBLE_EQ(l[i].DateTime(), i);
        ASSERT_DOUBLE_EQ(l[i].As<TFlatItemAnlg>()->Value, i * 0.5);
    }
    // These pairs lie on both sides of chunk borders: 64 samples, then 128 more up to 192,
    // doubling until 8128, and from there 8192 at a time, which gives 16320.
    for (int i : {0, 63, 64, 191, 192, 8127, 8128, 16319, 16320, n - 1})
        EXPECT_EQ(l.IndexOf(addr[std::size_t(i)]), i);
    TFlatItemSensAnlg foreign;
    // A sample of the right class that lies in none of the chunks is answered with -1, not with an
    // exception.
    EXPECT_EQ(l.IndexOf(&foreign), -1);

    int k = 0;
    // The cast picks the const iteration; the counter shows that it runs in order over every chunk
    // and stops at the last sample.
    for (const TFlatItem &it : static_cast<const TFlatItemList &>(l))
        EXPECT_DOUBLE_EQ(it.DateTime(), k++);
    EXPECT_EQ(k, n);

    // The count itself is already out of range.
    EXPECT_THROW(l.GetItem(n), EQuorAppView);
    EXPECT_THROW(l.GetItem(-1), EQuorAppView);
    EXPECT_EQ(&l.Last(), addr.back());

    // Clear gives the chunks back, so the addresses collected above are invalid from here on. The
    // list keeps its sample type and can be filled again.
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.CapacityBytes(), 0u);
    l.AddAs<TFlatItemSensAnlg>().Value = 3;
    EXPECT_DOUBLE_EQ(l.First().As<TFlatItemSensAnlg>()->Value, 3);
    // A list holds samples of one class and size, so asking for another class throws instead of
    // using the memory as something else.
    EXPECT_THROW(l.AddAs<TFlatItemRqAnlg>(), EQuorAppView);
}

TEST(FlatItemList, ItemsWithTextsAreReleased)
{
    // Filling and clearing texts must neither leak nor double-free (run under ASan/valgrind).
    TFlatItemList l(dtRqAlrm);
    for (int i = 0; i < 1000; ++i) {
        auto &it = *l.Add().As<TFlatItemRqAlrm>();
        it.SetText(QStringLiteral("t%1").arg(i));
        // Every odd sample uses one string as both text and note, so releasing it has to account
        // for two uses.
        if (i % 2)
            it.SetNote(it.Text());
    }
    TFlatItemRqAlrm keep;
    // This copy shares the texts of a sample that is about to be cleared, and must keep them
    // alive. 999 is odd, so there is a note too.
    keep.Assign(l[999]);
    l.Clear();
    EXPECT_EQ(keep.Text(), "t999");
    EXPECT_EQ(keep.Note(), "t999");
}

TEST(FlatItemList, ReservedFirstChunk)
{
    TFlatItemList l(dtRqBin);
    l.Reserve(100);
    std::vector<TFlatItem *> addr;
    // Goes far past the 100 reserved, so finding a sample has to work with a first chunk of
    // unusual size followed by ordinary ones.
    for (int i = 0; i < 1000; ++i) {
        TFlatItem &it = l.Add();
        it.SetDateTime(i);
        addr.push_back(&it);
    }
    // The list already has samples, so this may neither move them nor disturb the indices.
    l.Reserve(5000);  // too late: a hint only
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(&l[i], addr[std::size_t(i)]);
        ASSERT_EQ(l.IndexOf(addr[std::size_t(i)]), i);
    }
    EXPECT_EQ(l.CapacityBytes() / l.ItemSize() >= 1000, true);
    l.Clear();
    // After Clear the list is empty, so a reservation sizes the first chunk again.
    l.Reserve(10);
    for (int i = 0; i < 10; ++i)
        l.Add();
    // Exactly ten samples and one pointer, for the single chunk: a known count leaves no unused
    // room.
    EXPECT_EQ(l.CapacityBytes(), 10 * l.ItemSize() + sizeof(void *));
}

// The second time is kept as an offset from the first where that gives the value back bit for bit,
// else in the shared part: every pair of times must round-trip exactly, whatever its distance.
TEST(FlatItemTimes, EveryPairOfTimesRoundTripsExactly)
{
    const double day = 46000.0;
    const double ms = 1.0 / 86400000.0;
    struct Case {
        const char *what;
        double t, t2;
    };
    // Times are in days and the offset in milliseconds. An int32 reaches about 24.8 days either
    // way, so the cases sit on its limits, just past them and far beyond. Others are no whole
    // number of milliseconds apart or, like -0.0 and NaN, have a bit pattern that an offset cannot
    // give back.
    const Case cases[] = {
        {"no second time", dt::fromMSecs(dt::toMSecs(day) + 1234), 0.0},
        {"the same time", day + 0.3, day + 0.3},
        {"a time shift of -150 minutes", dt::fromMSecs(dt::toMSecs(day)), dt::fromMSecs(dt::toMSecs(day) + 150 * 60000)},
        {"one millisecond apart", dt::fromMSecs(dt::toMSecs(day) + 7), dt::fromMSecs(dt::toMSecs(day) + 8)},
        {"the largest int32 offset", dt::fromMSecs(dt::toMSecs(day)), dt::fromMSecs(dt::toMSecs(day) + 2147483647LL)},
        {"the smallest int32 offset", dt::fromMSecs(dt::toMSecs(day)), dt::fromMSecs(dt::toMSecs(day) - 2147483648LL)},
        {"one past the int32 range", dt::fromMSecs(dt::toMSecs(day)), dt::fromMSecs(dt::toMSecs(day) + 2147483648LL)},
        {"years apart", day, day - 3650.25},
        {"not on a millisecond", day + 0.123456789, day + 0.123456789 + 0.4 * ms},
        {"before the epoch", -1.25, -1.5},
        {"across the epoch", -0.25, 0.25},
        {"negative zero", day, -0.0},
        {"a first time of 0", 0.0, day},
        {"not a number", day, std::numeric_limits<double>::quiet_NaN()},
        {"huge", 1e300, 2e300},
    };
    // Compares bit patterns, because NaN is unequal to itself and -0.0 equals 0.0.
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TFlatItemRqAnlg it;
        it.SetTimes(c.t, c.t2);
        EXPECT_EQ(bits(it.DateTime()), bits(c.t));
        EXPECT_EQ(bits(it.DateTime2()), bits(c.t2));
        // The other order of setting, and a first time changed afterwards, keep both.
        TFlatItemSensBin other;
        // The first time is still 0 here, so the second is some 46000 days away and cannot be an
        // offset. Setting the first time must then keep it whichever way it is stored.
        other.SetDateTime2(c.t2);
        other.SetDateTime(c.t);
        EXPECT_EQ(bits(other.DateTime2()), bits(c.t2));
        // Moving the first time by a day changes the distance to the second. The smallest int32
        // offset then no longer fits, while the one just past the range does, so the storage has
        // to be chosen anew.
        other.SetDateTime(c.t + 1.0);
        EXPECT_EQ(bits(other.DateTime2()), bits(c.t2));
        EXPECT_EQ(bits(other.DateTime()), bits(c.t + 1.0));
        // Copies of the same class and of another keep them too.
        TFlatItemRqAnlg same;
        same.Assign(it);
        TFlatItemSensAnlg cross;
        cross.Assign(it);
        for (const TFlatItem *copy : {static_cast<const TFlatItem *>(&same), static_cast<const TFlatItem *>(&cross)}) {
            EXPECT_EQ(bits(copy->DateTime()), bits(c.t));
            EXPECT_EQ(bits(copy->DateTime2()), bits(c.t2));
        }
    }
    TFlatItem fresh;
    EXPECT_EQ(fresh.DateTime2(), 0.0) << "a new sample has no second time";
    fresh.SetDateTime(day);
    // 46000 days exceed the offset, and yet no shared part is created, as the check below shows:
    // having no second time must cost nothing.
    EXPECT_EQ(fresh.DateTime2(), 0.0) << "setting the first time leaves the second alone";
    EXPECT_FALSE(fresh.HoldsTexts());
}

// Copies share the note, the text and a second time that needed the shared part; changing any of
// them in one sample leaves the others as they were.
TEST(FlatItemTimes, ACopyChangedLeavesItsSourceAlone)
{
    // 40 days are 3,456,000,000 ms, more than the 2,147,483,647 an int32 holds.
    const double t = 46000.5, far = t - 40.0;  // 40 days: beyond the offset
    TFlatItemRqAnlg src;
    src.SetTimes(t, far);
    src.SetNote(QStringLiteral("note"));
    src.SetText(QStringLiteral("text"));
    src.Value = 1.5;

    struct Change {
        const char *what;
        // The lambdas below capture nothing, so they convert to this plain function pointer.
        void (*apply)(TFlatItemRqAnlg &);
    };
    const Change changes[] = {
        {"note", [](TFlatItemRqAnlg &c) { c.SetNote(QStringLiteral("other note")); }},
        {"note cleared", [](TFlatItemRqAnlg &c) { c.SetNote(QString()); }},
        {"text", [](TFlatItemRqAnlg &c) { c.SetText(QStringLiteral("other text")); }},
        {"second time", [](TFlatItemRqAnlg &c) { c.SetDateTime2(46000.5 - 41.0); }},
        {"first time", [](TFlatItemRqAnlg &c) { c.SetDateTime(46001.5); }},
        {"both times", [](TFlatItemRqAnlg &c) { c.SetTimes(46002.0, 46002.0); }},
    };
    for (const Change &ch : changes) {
        SCOPED_TRACE(ch.what);
        TFlatItemRqAnlg copy;
        copy.Assign(src);
        // Makes sure the copy really shares before it is changed; without that the checks on the
        // source would prove nothing.
        EXPECT_TRUE(copy.SharesTextsWith(src));
        EXPECT_EQ(copy.Note(), "note");
        EXPECT_EQ(copy.Text(), "text");
        EXPECT_EQ(copy.DateTime2(), far);
        ch.apply(copy);
        // The source is what gets checked, since a change written into the shared part instead of
        // a new one would show up here.
        EXPECT_EQ(src.DateTime(), t);
        EXPECT_EQ(src.DateTime2(), far);
        EXPECT_EQ(src.Note(), "note");
        EXPECT_EQ(src.Text(), "text");
        EXPECT_EQ(copy.Value, 1.5);
    }

    // Another class takes the note and the times, not the text, and shares nothing.
    TFlatItemRqAlrm alarm;
    alarm.SetText(QStringLiteral("alarm text"));
    // The alarm sample's own text must survive, while the note and the far second time have to be
    // carried over into a part of its own.
    alarm.Assign(src);
    EXPECT_EQ(alarm.Note(), "note");
    EXPECT_EQ(alarm.Text(), "alarm text");
    EXPECT_EQ(alarm.DateTime2(), far);
    EXPECT_FALSE(alarm.SharesTextsWith(src));

    // A shared part goes with the last sample that holds it.
    {
        // Three samples of the list and src hold the same part. When the list goes at the end of
        // the block, only their shares are dropped, so the note of src must still be readable.
        TFlatItemList list(dtRqAnlg);
        for (int i = 0; i < 3; ++i)
            list.Add().Assign(src);
        EXPECT_TRUE(list[2].SharesTextsWith(src));
    }
    EXPECT_EQ(src.Note(), "note");
}
