// Channel list: lookups, ids text, join binding, searches and the 100-selection limit.
#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfoList.h"

#include <gtest/gtest.h>

namespace {

// The defaults describe a channel that takes no part in joining: device type 4, not online, and -1
// as the binding, which is also what the record side of a valid pair carries.
TDeviceChannel row(int id, int serial = 1000, TDevType dev = 4, int chan = 1, bool online = false,
                   int bind = -1)
{
    TDeviceChannel d;
    d.IdVirtualChannel = id;
    d.SerialNumber = serial;
    d.DevType = dev;
    d.DataType = dtRqAnlg;
    d.PhysChanNumber = chan;
    d.IsOnline = online;
    d.BindOnlineToRec = bind;
    return d;
}

void addPlain(TQuorChannelInfoList &l, int firstId, int count)
{
    for (int i = 0; i < count; ++i)
        l.Add(new TQuorChannelInfo(row(firstId + i)));
}

// Appends an online channel of device type 0 bound to the record channel that follows it.
void addPair(TQuorChannelInfoList &l, int onlineId, int recordId)
{
    // The order matters: binding looks for the record channel directly behind the online one.
    l.Add(new TQuorChannelInfo(row(onlineId, 2000, 0, 1, true, recordId)));
    l.Add(new TQuorChannelInfo(row(recordId, 2000, 0, 1, false, -1)));
}

template <class F>
QString messageOf(F &&f)
{
    // Returns the message so that a test can compare it whole. The marker text stands for a call
    // that did not throw, and exceptions outside EQuorBase pass through and fail the test.
    try {
        f();
    } catch (const EQuorBase &e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}

} // namespace

TEST(ChannelInfoList, LookupsByIdAndFieldName)
{
    TQuorChannelInfoList l;
    // The ids are out of order, so that a position cannot be mistaken for an id and GetIdsText is
    // seen to keep list order.
    l.Add(new TQuorChannelInfo(row(12)));
    l.Add(new TQuorChannelInfo(row(15)));
    l.Add(new TQuorChannelInfo(row(3)));
    EXPECT_EQ(l.GetIndexByDbIdChannel(15), 1);
    EXPECT_EQ(l.GetByDbIdChannel(3), l.GetItem(2));
    EXPECT_EQ(l.GetIndexByDSFieldName("3_anlg"), 2);
    // Only the number before the first underscore is used, so the joined and the plain field name
    // lead to the same channel.
    EXPECT_EQ(l.GetByDSFieldName("12_j_bin"), l.GetItem(0));
    EXPECT_EQ(l.GetIdsText(), "12, 15, 3");

    // Two failures are kept apart: a well-formed number that no channel has, and a name without a
    // number in front.
    const QString notFound = "[Quor][Application][Viewing data]Internal error - "
                             "TQuorChannelInfoList.GetIndexByDbIdChannel - Index of virtual channel not found in dataset.";
    const QString badName = "[Quor][Application][Viewing data]Internal error - "
                            "TQuorChannelInfoList.GetIndexByDSFieldName - Incorrect column name.";
    EXPECT_EQ(messageOf([&] { l.GetIndexByDbIdChannel(99); }), notFound);
    EXPECT_EQ(messageOf([&] { l.GetIndexByDSFieldName("99_anlg"); }), notFound);
    // The whole part before the underscore has to be a number; "1x" is not read as 1.
    for (const char *n : {"x_anlg", "_anlg", "anlg", "", "1x_anlg"})
        EXPECT_EQ(messageOf([&] { l.GetIndexByDSFieldName(n); }), badName) << n;

    TQuorChannelInfoList one;
    one.Add(new TQuorChannelInfo(row(7)));
    EXPECT_EQ(one.GetIdsText(), "7");
    EXPECT_EQ(TQuorChannelInfoList().GetIdsText(), "");
}

TEST(ChannelInfoList, SameChannels)
{
    // c borrows a channel that a owns. If c owned its channels too, the same object would be
    // deleted twice.
    TQuorChannelInfoList a, b, c(false);
    addPlain(a, 1, 3);
    addPlain(b, 1, 3);
    EXPECT_TRUE(TQuorChannelInfoList::SameChannels(a, b));
    // The ids still match here, so the serial number alone is enough to make the lists differ.
    b.GetItem(1)->DeviceChannel.SerialNumber = 5;
    EXPECT_FALSE(TQuorChannelInfoList::SameChannels(a, b));
    // c holds the first channel of a and nothing more, so the lists differ in length only.
    c.Add(a.GetItem(0));
    EXPECT_FALSE(TQuorChannelInfoList::SameChannels(a, c));
    EXPECT_TRUE(TQuorChannelInfoList::SameChannels(TQuorChannelInfoList(), TQuorChannelInfoList()));
}

TEST(ChannelInfoList, NonOwningListLeavesChannels)
{
    TQuorChannelInfoList owner;
    addPlain(owner, 1, 2);
    {
        TQuorChannelInfoList shared(false);
        shared.Add(owner.GetItem(0));
        shared.Add(owner.GetItem(1));
        // Delete, Clear and the end of the scope each drop pointers from the shared list, and none
        // of them may free a channel.
        shared.Delete(0);
        shared.Clear();
    }
    EXPECT_EQ(owner.GetItem(0)->GetDbIdChannel(), 1);  // still alive
    owner.Delete(0);
    EXPECT_EQ(owner.Count(), 1);
}

TEST(ChannelInfoList, BindOnlineChansToRecChans)
{
    TQuorChannelInfoList l;
    addPlain(l, 1, 1);
    addPair(l, 10, 11);
    l.Add(new TQuorChannelInfo(row(20, 3000, 10, 1, true, 21)));
    l.Add(new TQuorChannelInfo(row(21, 3000, 10, 1, false, -1)));
    // Channel 31 is not in the list, yet nothing is thrown: the device type rules this channel out
    // before its twin is looked for.
    l.Add(new TQuorChannelInfo(row(30, 4000, 4, 1, true, 31)));  // device type 4: never bound
    // This one is last in the list, so the missing binding has to be noticed before the check for
    // a following channel, which would throw.
    l.Add(new TQuorChannelInfo(row(40, 5000, 11, 1, true, 0)));  // no binding
    l.BindOnlineChansToRecChans();
    // The link is set on both sides: the online channel is the master and the record channel its
    // slave.
    TQuorChannelInfo *m = l.GetByDbIdChannel(10), *s = l.GetByDbIdChannel(11);
    EXPECT_EQ(m->JoinSlave, s);
    EXPECT_EQ(m->JoinMaster, nullptr);
    EXPECT_EQ(s->JoinMaster, m);
    EXPECT_EQ(s->JoinSlave, nullptr);
    EXPECT_TRUE(m->IsJoinMaster() && !m->IsJoinSlave());
    EXPECT_TRUE(s->IsJoinSlave() && !s->IsJoinMaster());
    EXPECT_TRUE(l.GetByDbIdChannel(20)->IsJoinMaster());
    EXPECT_FALSE(l.GetByDbIdChannel(30)->IsJoinMaster());
    EXPECT_FALSE(l.GetByDbIdChannel(40)->IsJoinMaster());
    EXPECT_FALSE(l.GetByDbIdChannel(1)->IsJoinMaster() || l.GetByDbIdChannel(1)->IsJoinSlave());
}

TEST(ChannelInfoList, BindingErrorsLeaveLinksUnchanged)
{
    {
        TQuorChannelInfoList l;
        addPlain(l, 1, 1);
        // An online channel with a binding but nothing behind it is an error, not a channel left
        // single.
        l.Add(new TQuorChannelInfo(row(10, 2000, 0, 1, true, 11)));
        EXPECT_EQ(messageOf([&] { l.BindOnlineChansToRecChans(); }),
                  "[Quor][Application][Viewing data]TQuorChannelInfoList.BindOnlineChansToRecChans - "
                  "unable to bind record channel: current channel is last in the list.");
    }
    {
        TQuorChannelInfoList l;
        l.Add(new TQuorChannelInfo(row(10, 2000, 0, 1, true, 11)));
        l.Add(new TQuorChannelInfo(row(12, 2000, 0, 1, false, -1)));  // not the bound twin
        EXPECT_EQ(messageOf([&] { l.BindOnlineChansToRecChans(); }),
                  "[Quor][Application][Viewing data]TQuorChannelInfo.SetJoinSlave - ASlave doesn't bind to current channel"
                  " Online channel 10 (device 2000) is bound to channel 11.");
        // Both links are still null, so the checks on the twin come before either pointer is set.
        EXPECT_EQ(l.GetItem(0)->JoinSlave, nullptr);
        EXPECT_EQ(l.GetItem(1)->JoinMaster, nullptr);
    }
    {
        TQuorChannelInfoList l;
        l.Add(new TQuorChannelInfo(row(10, 2000, 0, 1, true, 11)));
        // The record twin has to carry -1. With 0 it is refused, although its id is the right one.
        l.Add(new TQuorChannelInfo(row(11, 2000, 0, 1, false, 0)));  // twin binds itself
        EXPECT_EQ(messageOf([&] { l.BindOnlineChansToRecChans(); }),
                  "[Quor][Application][Viewing data]TQuorChannelInfo.SetJoinSlave - ASlave binds to another slave - mismatch"
                  " Online channel 10 (device 2000) is bound to channel 11.");
        EXPECT_EQ(l.GetItem(0)->JoinSlave, nullptr);
        EXPECT_EQ(l.GetItem(1)->JoinMaster, nullptr);
    }
}

TEST(ChannelInfoList, FindAndTypeCodeSet)
{
    TQuorChannelInfoList l;
    l.Add(new TQuorChannelInfo(row(1, 77, 3, 1)));   // code 28
    l.Add(new TQuorChannelInfo(row(2, 77, 3, 10)));  // code 37
    l.Add(new TQuorChannelInfo(row(3, 88, 3, 10)));  // other device
    l.Add(new TQuorChannelInfo(row(4, 77, 3, 10)));  // code 37 again
    l.Add(new TQuorChannelInfo(row(5, 77, 3, 99)));  // code 0
    // The search needs both serial number and type code to match. Item 2 has the code but another
    // device, so the hits are items 1 and 3.
    EXPECT_EQ(l.FindFirst(77, 37), l.GetItem(1));
    // FindIndex is the position where the next search goes on, one past the hit. Once nothing more
    // is found it equals Count, and further calls keep returning null.
    EXPECT_EQ(l.FindIndex, 2);
    EXPECT_EQ(l.FindNext(), l.GetItem(3));
    EXPECT_EQ(l.FindNext(), nullptr);
    EXPECT_EQ(l.FindNext(), nullptr);
    EXPECT_EQ(l.FindFirst(77, 55), nullptr);
    EXPECT_EQ(l.FindIndex, l.Count());

    const TChannelTypeCodeSet set = l.GetTypeCodeSet(77);
    // Channel 99 is past the ten of device 3 and gives code 0, which still counts as a member.
    // Code 37 occurs twice but sets one bit, so the set has three.
    EXPECT_EQ(set.count(), 3u);
    EXPECT_TRUE(set.test(0) && set.test(28) && set.test(37));
    EXPECT_TRUE(l.GetTypeCodeSet(1).none());
}

TEST(ChannelInfoList, SelectFirst100)
{
    TQuorChannelInfoList many;
    addPlain(many, 1, 150);
    // Selected beforehand and beyond the limit, so it shows that the old selection is cleared and
    // not merely added to.
    many.GetItem(140)->Selected = true;
    many.SelectFirst100();
    EXPECT_EQ(many.SelectedCount(), 100);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(many.GetItem(i)->Selected, i < 100) << i;

    TQuorChannelInfoList mixed;
    // Positions 0 to 98 are plain channels, 99 is the master, 100 its slave and 101 another plain
    // one. The 99 plain channels and the pair make exactly 100.
    addPlain(mixed, 1, 99);
    addPair(mixed, 500, 501);
    addPlain(mixed, 600, 1);
    mixed.BindOnlineChansToRecChans();
    mixed.SelectFirst100();
    EXPECT_EQ(mixed.SelectedCount(), 100);
    for (int i = 0; i < 99; ++i)
        EXPECT_TRUE(mixed.GetItem(i)->Selected);
    EXPECT_FALSE(mixed.GetItem(99)->Selected);
    // A joined pair is taken through the master's join flag and uses up one place, while its own
    // Selected flag stays off.
    EXPECT_TRUE(mixed.GetItem(99)->JoinSelected);
    EXPECT_FALSE(mixed.GetItem(100)->Selected);  // the slave is skipped
    EXPECT_FALSE(mixed.GetItem(101)->Selected);  // limit reached

    // A master selected on its own as well as its pair counts twice.
    mixed.GetItem(99)->Selected = true;
    // 99 plain channels, the pair and the master by itself make 101. The limit is applied by
    // SelectFirst100 and not by setting flags directly.
    EXPECT_EQ(mixed.SelectedCount(), 101);
    mixed.ClearSelection();
    EXPECT_EQ(mixed.SelectedCount(), 0);
    EXPECT_FALSE(mixed.GetItem(99)->JoinSelected);
}

TEST(ChannelInfoList, SelectionSurvivesReload)
{
    auto build = [](TQuorChannelInfoList &l) {
        addPlain(l, 1, 3);
        addPair(l, 10, 11);
        l.BindOnlineChansToRecChans();
    };
    TQuorChannelInfoList a;
    build(a);
    a.GetItem(0)->SetSelected(true);
    a.GetItem(3)->SetSelected(true);
    a.GetItem(3)->SetJoinSelected(true);
    a.GetItem(4)->SetSelected(true);
    const TSelChIdentArr sel = a.GetSelection();
    // Each entry holds the id, the channel's own flag and the join flag. Channels with neither
    // flag are left out, and the entries follow list order.
    const TSelChIdentArr expected{{1, true, false}, {10, true, true}, {11, true, false}};
    EXPECT_EQ(sel, expected);

    TQuorChannelInfoList b;
    build(b);
    // Channel 2 is not in the saved selection, so restoring has to replace the current selection
    // and not merge with it.
    b.GetItem(1)->SetSelected(true);  // cleared by the restore
    b.SetSelection(sel);
    EXPECT_EQ(b.GetSelection(), expected);

    // A channel that lost its twin cannot take the join flag back.
    TQuorChannelInfoList c;
    addPlain(c, 1, 3);
    // Channel 10 is present, but without a twin it is no master, so its saved join flag is refused
    // with the setter's own exception.
    c.Add(new TQuorChannelInfo(row(10)));
    EXPECT_EQ(messageOf([&] { c.SetSelection(sel); }),
              "[Quor]TQuorChannelInfo.SetJoinSelected - Cannot set to True when not IsJoinMaster.");
}
