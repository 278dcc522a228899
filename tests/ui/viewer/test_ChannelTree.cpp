// The channel tree: node pictures, structure, faults in the list, reselection after reload,
// order combo and the blinking refresh button.
#include "ui/viewer/TfrQuorChannelTree.h"

#include "ChanFixture.h"
#include "model/QuorExceptions.h"

#include <QComboBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace uitest;

// The table row is the data type's ordinal and the column is the node kind, so all 48 pairs are
// checked. Type 0 gives 20, 17 or 14 by kind, while the sensor and logger rows repeat one picture,
// so kind makes no difference there.
TEST(ChannelTree, PictureTablePerDataTypeAndKind)
{
    // join, online, record
    const int expected[16][3] = {
        {20, 17, 14}, {21, 18, 15}, {22, 19, 16}, // Rq
        {17, 17, 17}, {16, 16, 16}, {18, 18, 18}, // Sens Anlg, Alrm, Bin
        {14, 14, 14}, {15, 15, 15},               // Logger
        {20, 17, 14}, {21, 18, 15}, {22, 19, 16}, // Mul
        {20, 17, 14}, {21, 18, 15}, {22, 19, 16}, // Tarn
        {20, 17, 14}, {22, 19, 16},               // WifiSens Anlg, Alrm
    };
    for (int t = 0; t < 16; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(TfrQuorChannelTree::ChannelPictureIndex(t, k), expected[t][k]) << t << " " << k;
    // 16 is one past the last row and gives -1. The same value, used as a channel's data type,
    // makes HandleLoadChannels throw in the fault test below.
    EXPECT_EQ(TfrQuorChannelTree::ChannelPictureIndex(16, 2), -1);
}

// A device node is opened when the serial differs from the entry before it, not once per distinct
// serial. The serials 100, 100, 200, 100 therefore give three top-level nodes.
TEST(ChannelTree, BuildsDevicesJoinsAndChannels)
{
    // addJoin puts two entries in the list, the online channel and then its record twin. The items
    // are 0 for the plain channel, 1 and 2 for the pair, 3 for device 200 and 4 for the last one.
    auto list = ListBuilder()
                    .add(chan(100, 1, dtRqAnlg, false, -1, 3))
                    .addJoin(100, 2, dtRqBin)
                    .add(chan(200, 3, dtSensAlrm, false, -1, 12))
                    .add(chan(100, 4, dtMulAlrm, true)) // same serial again after another device
                    .take();
    TfrQuorChannelTree tree;
    tree.HandleLoadChannels(list.get());
    QTreeWidget *tv = tree.tvChannels;
    ASSERT_EQ(tv->topLevelItemCount(), 3);
    auto img = [](QTreeWidgetItem *i) { return i->data(0, ImageIndexRole).toInt(); };
    QTreeWidgetItem *d0 = tv->topLevelItem(0);
    EXPECT_EQ(img(d0), 4); // device type 3 + 1
    EXPECT_EQ(d0->text(0), list->GetItem(0)->GetDeviceText());
    ASSERT_EQ(d0->childCount(), 2);
    EXPECT_EQ(img(d0->child(0)), 14);
    QTreeWidgetItem *join = d0->child(1);
    EXPECT_EQ(img(join), 21);
    EXPECT_EQ(tree.GetNodeType(join), ntJoin);
    // The join node takes its text from the online entry of the pair, item 1. The online child
    // below it shows that same entry's caption instead.
    EXPECT_EQ(join->text(0), list->GetItem(1)->GetChannelText());
    ASSERT_EQ(join->childCount(), 2);
    // The online child comes first and the record child second, which the pictures 18 and 15 of
    // the dtRqBin row tell apart.
    EXPECT_EQ(img(join->child(0)), 18);
    EXPECT_EQ(img(join->child(1)), 15);
    EXPECT_EQ(join->child(0)->text(0), list->GetItem(1)->GetChannelCaption());
    // The node refers to the list's own object, not to a copy, so the list has to outlive any use
    // of the node's channel.
    EXPECT_EQ(TfrQuorChannelTree::NodeChannel(join->child(1)), list->GetItem(2));
    EXPECT_EQ(join->child(1)->foreground(0).color(), QColor(216, 119, 54));
    // After a load the devices are open and the joins closed.
    EXPECT_TRUE(d0->isExpanded());
    EXPECT_FALSE(join->isExpanded());
    // Device type 12 follows the same plus-one rule. Type 13 is refused as unknown in the fault
    // test.
    EXPECT_EQ(img(tv->topLevelItem(1)), 13);
    EXPECT_EQ(img(tv->topLevelItem(1)->child(0)), 16);
    EXPECT_EQ(img(tv->topLevelItem(2)->child(0)), 19); // online alarm channel without twin
    // State pictures: all unchecked
    EXPECT_EQ(d0->data(0, StateIndexRole).toInt(), 1);
    // State pictures depend on the node type: unchecked is 1 for a device but 4 for a channel.
    EXPECT_EQ(join->child(0)->data(0, StateIndexRole).toInt(), 4);
}

// A null list and an empty list differ: null leaves the nodes of the previous load in place, while
// an empty list is a real load that clears the tree.
TEST(ChannelTree, EmptyAndNilLists)
{
    auto list = ListBuilder().add(chan(1, 1, dtRqAnlg)).take();
    TfrQuorChannelTree tree;
    tree.HandleLoadChannels(list.get());
    tree.HandleLoadChannels(nullptr);
    EXPECT_EQ(tree.tvChannels->topLevelItemCount(), 1);
    TQuorChannelInfoList empty;
    tree.HandleLoadChannels(&empty);
    EXPECT_EQ(tree.tvChannels->topLevelItemCount(), 0);
    // The tree keeps the address of the caller's list, even when that list has no entries.
    EXPECT_EQ(tree.ChanList, &empty);
}

// Each case must throw from the rebuild, keep the device nodes made before the fault and leave the
// tree able to report selections.
TEST(ChannelTree, FaultsInTheListRaiseAndKeepNodesSoFar)
{
    struct Case {
        std::function<std::unique_ptr<TQuorChannelInfoList>()> make;
        const char *text;
        int devices;
    } cases[] = {
        {[] {
             auto l = ListBuilder().add(chan(1, 1, dtRqAnlg)).addJoin(1, 2, dtRqAnlg).take();
             // The record twin moves away from its online channel.
             auto twin = l->GetItem(2);
             // Item 1 is the online half of the pair and item 2 its record twin. Pointing
             // JoinSlave at item 0 means the entry after the online channel is no longer its
             // slave.
             l->GetItem(1)->JoinSlave = l->GetItem(0);
             (void)twin;
             return l;
         },
         "[Quor][Application][Viewing data][internal] TfrQuorChannelTree.HandleLoadChannels - Binded record channel doesn't exists for current online one.",
         1},
        {[] { return ListBuilder().add(chan(1, 1, dtRqAnlg)).add(chan(2, 2, dtRqAnlg, false, -1, 13)).take(); },
         "[Quor][Application][Viewing data][internal] TfrQuorChannelTree.HandleLoadChannels - unknown DeviceType", 1},
        {[] { return ListBuilder().add(chan(1, 1, dtRqAnlg)).add(chan(1, 2, TDataType(16))).take(); },
         "[Quor][Application][Viewing data][internal] TfrQuorChannelTree.HandleLoadChannels - unknown DataType", 1},
    };
    for (const auto &c : cases) {
        auto list = c.make();
        TfrQuorChannelTree tree;
        int changes = 0;
        // The counter is attached before the load, so a selection change reported during the
        // failed rebuild would also be counted.
        tree.OnCurrentChanged = [&](QObject *) { ++changes; };
        try {
            tree.HandleLoadChannels(list.get());
            ADD_FAILURE() << c.text;
        } catch (const EQuorAppView &e) {
            // The text names the channel the rebuild failed on.
            EXPECT_TRUE(e.message().startsWith(c.text)) << e.message().toStdString();
            // The raw pattern is anchored at the end, so the device and channel id must be the
            // last part of the message.
            EXPECT_TRUE(e.message().contains(QRegularExpression(R"(\(device \d+, channel id \d+\)$)")))
                << e.message().toStdString();
        }
        // One device is left in each case. In the second, the bad device gets no node; in the
        // third, the device exists already and only its second channel fails.
        EXPECT_EQ(tree.tvChannels->topLevelItemCount(), c.devices);
        // Signals must be unblocked on the exception path too, or later selections in the tree
        // would go unreported.
        EXPECT_FALSE(tree.tvChannels->signalsBlocked());
        tree.tvChannels->setCurrentItem(tree.tvChannels->topLevelItem(0));
        // Exactly one change means that the failed load reported none and that this selection did
        // get through.
        EXPECT_EQ(changes, 1);
    }
}

// The tree remembers the current node by type, serial and channel id, so the selection can be
// found again among new objects.
TEST(ChannelTree, ReselectsTheLastCurrentNodeAfterAReload)
{
    auto make = [] {
        return ListBuilder()
            .add(chan(5, 1, dtRqAnlg))
            .addJoin(7, 2, dtRqAnlg)
            .add(chan(7, 3, dtRqBin))
            .take();
    };
    auto list1 = make();
    TfrQuorChannelTree tree;
    tree.HandleLoadChannels(list1.get());
    // The second device has serial 7. Its first child is the join, whose second child is the
    // record twin, item 2 of the list.
    QTreeWidgetItem *record = tree.tvChannels->topLevelItem(1)->child(0)->child(1);
    tree.tvChannels->setCurrentItem(record);
    EXPECT_EQ(tree.LastCurrentType, ntChan);
    EXPECT_EQ(tree.LastCurrentSerial, 7);
    // addJoin was given id 2 and the record twin carries 1002, so the id tells it from its online
    // partner.
    EXPECT_EQ(tree.LastCurrentChanId, 1002);

    auto list2 = make(); // new objects, same ids
    // list1 is still alive here, so no object in list2 can share an address with the old ones. The
    // pointer match below proves that the tree moved to the new list.
    tree.HandleLoadChannels(list2.get());
    ASSERT_NE(tree.tvChannels->currentItem(), nullptr);
    EXPECT_EQ(tree.GetCurrentChannel(), list2->GetItem(2));
    EXPECT_EQ(tree.GetCurrentType(), ntChan);

    // A join and a device are found again as well.
    tree.tvChannels->setCurrentItem(tree.tvChannels->topLevelItem(1)->child(0));
    auto list3 = make();
    tree.HandleLoadChannels(list3.get());
    EXPECT_EQ(tree.GetCurrentType(), ntJoin);
    // A join stands for its online channel, item 1, not for the record twin.
    EXPECT_EQ(tree.GetCurrentChannel(), list3->GetItem(1));
    tree.tvChannels->setCurrentItem(tree.tvChannels->topLevelItem(0));
    auto list4 = make();
    tree.HandleLoadChannels(list4.get());
    EXPECT_EQ(tree.GetCurrentType(), ntDev);
    // A device node answers with the first channel below it.
    EXPECT_EQ(tree.GetCurrentChannel(), list4->GetItem(0));
}

// Asking for the current type with no current node throws instead of returning a default.
TEST(ChannelTree, CurrentTypeWithoutSelectionAndStateErrors)
{
    TfrQuorChannelTree tree;
    EXPECT_THROW(tree.GetCurrentType(), EQuorAppView);
    auto list = ListBuilder().add(chan(1, 1, dtRqAnlg)).take();
    tree.HandleLoadChannels(list.get());
    QTreeWidgetItem *ch = tree.tvChannels->topLevelItem(0)->child(0);
    try {
        // The mixed state is refused for a channel but accepted for a device further down.
        tree.SetNodeState(ch, StateBoth, false);
        FAIL();
    } catch (const EQuor &e) {
        EXPECT_TRUE(e.message().contains("StateBoth cannot be accesed"));
    }
    tree.SetNodeState(ch, StateChecked, false);
    EXPECT_TRUE(tree.IsNodeChecked(ch));
    tree.SetNodeState(ch, StateChecked, true);
    EXPECT_EQ(ch->data(0, StateIndexRole).toInt(), 7);
    tree.SetNodeState(tree.tvChannels->topLevelItem(0), StateBoth, false);
    EXPECT_EQ(tree.tvChannels->topLevelItem(0)->data(0, StateIndexRole).toInt(), 3);
    // A device in the mixed state, picture 3, does not count as checked.
    EXPECT_FALSE(tree.IsNodeChecked(tree.tvChannels->topLevelItem(0)));
}

TEST(ChannelTree, OrderComboFiresOrderAndOneReload)
{
    TfrQuorChannelTree tree;
    std::vector<int> orders;
    int reloads = 0;
    tree.OnOrderChanged = [&](int o) { orders.push_back(o); };
    tree.OnReloadChannels = [&](QObject *) { ++reloads; };
    tree.cbTreeOrder->setCurrentIndex(1);
    // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the test emits
    // it by hand. The counts below also show that setting the index adds no second order or
    // reload.
    Q_EMIT tree.cbTreeOrder->activated(1);
    EXPECT_EQ(orders, std::vector<int>{1});
    EXPECT_EQ(reloads, 1);
    tree.cbTreeOrder->setCurrentIndex(0);
    Q_EMIT tree.cbTreeOrder->activated(0);
    EXPECT_EQ(orders, (std::vector<int>{1, 0}));
    EXPECT_EQ(reloads, 2);
}

TEST(ChannelTree, RefreshButtonBlinksUntilPressedOrListsEqual)
{
    TfrQuorChannelTree tree;
    int reloads = 0;
    tree.OnReloadChannels = [&](QObject *) { ++reloads; };
    // False reports that the lists differ, which starts the blinking; true, used further down,
    // ends it.
    tree.HandleChannelListChecked(false);
    EXPECT_TRUE(tree.tmrRefreshHighlight->isActive());
    EXPECT_EQ(tree.tmrRefreshHighlight->interval(), 750);
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        // The tick handler is called directly, as no event loop runs here to fire the timer.
        tree.tmrRefreshHighlightTimer();
        shown.push_back(tree.sbRefresh->property("glyphIndex").toInt());
    }
    // The first tick shows glyph 0 and the fourth ends on 1, so the 0 expected after the click has
    // to come from a reset.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 0, 1}));
    tree.sbRefresh->click();
    EXPECT_FALSE(tree.tmrRefreshHighlight->isActive());
    EXPECT_EQ(tree.sbRefresh->property("glyphIndex").toInt(), 0);
    EXPECT_EQ(reloads, 1);

    tree.HandleChannelListChecked(false);
    tree.tmrRefreshHighlightTimer();
    tree.tmrRefreshHighlightTimer();
    tree.HandleChannelListChecked(true);
    EXPECT_FALSE(tree.tmrRefreshHighlight->isActive());
    EXPECT_EQ(tree.sbRefresh->property("glyphIndex").toInt(), 0);
    // Equal lists stop the blinking without asking for a reload, so the count stays at the one
    // from the click.
    EXPECT_EQ(reloads, 1);
}

TEST(ChannelTree, ControlsEnabled)
{
    TfrQuorChannelTree tree;
    tree.SetControlsEnabled(false);
    // The element type is spelled out because the members are pointers to different widget
    // classes, from which a plain braced list could not deduce one type.
    for (QWidget *w : std::initializer_list<QWidget *>{tree.sbRefresh, tree.sbExpand, tree.sbCollapse, tree.tvChannels, tree.cbTreeOrder})
        EXPECT_FALSE(w->isEnabled());
    tree.SetControlsEnabled(true);
    EXPECT_TRUE(tree.tvChannels->isEnabled());
}
