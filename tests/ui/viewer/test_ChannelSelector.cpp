// The channel selector: toggles and their flags, the 100-selection limit, check all, mouse
// and keyboard, and the device information window.
#include "ui/viewer/TfQuorChannelTreeExtraInfo.h"
#include "UiPictures.h"
#include "ui/viewer/TfrQuorChannelTreeSelector.h"

#include "ChanFixture.h"
#include "model/QuorExceptions.h"
#include "platform/UiSeam.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

using namespace uitest;

namespace {

// The numbers as the tests below use them: 1 unchosen, 2 chosen and 3 partly chosen for devices
// and plain channels; 4 unchosen and 5 chosen for the two members of a join. A join itself is 6 if
// only a member is chosen, 7 if the pair and a member are chosen, and 2 if just the pair is.
int state(QTreeWidgetItem *i) { return i->data(0, StateIndexRole).toInt(); }

// Joins a channel list to a tree and counts the tree's callbacks. The list is declared before the
// tree, so it is destroyed after it and the nodes' channels stay valid. The callbacks capture
// this, so an object must stay where it was built.
struct Selector {
    std::unique_ptr<TQuorChannelInfoList> list;
    TfrQuorChannelTreeSelector tree;
    int selectionChanges = 0;
    int before = 0;
    int reloads = 0;
    explicit Selector(std::unique_ptr<TQuorChannelInfoList> l) : list(std::move(l))
    {
        tree.OnSelectionChanged = [this](QObject *) { ++selectionChanges; };
        tree.OnBeforeStateChange = [this](QObject *) { ++before; };
        // The kernel's reload hands the same list back.
        tree.OnReloadChannels = [this](QObject *) {
            ++reloads;
            tree.HandleLoadChannels(list.get());
        };
        // The first load runs with the callbacks already connected. selectionChanges is set back
        // afterwards, so that tests count only what they cause themselves.
        tree.HandleLoadChannels(list.get());
        selectionChanges = 0;
    }
    QTreeWidgetItem *dev(int i) { return tree.tvChannels->topLevelItem(i); }
};

// Device 1: a plain channel (id 1) and a join (online 2, record 1002); device 2: 30 channels.
std::unique_ptr<TQuorChannelInfoList> smallList()
{
    ListBuilder b;
    // The list has three entries, all of device 1: index 0 is the plain channel, index 1 the
    // online one and index 2 its record twin. The tests rely on these positions.
    b.add(chan(1, 1, dtRqAnlg)).addJoin(1, 2, dtRqAnlg);
    return b.take();
}

} // namespace

TEST(ChannelSelector, ToggleTable)
{
    // The steps build on each other: each toggle starts from the state the one before left behind.
    Selector s(smallList());
    TQuorChannelInfo *plain = s.list->GetItem(0), *online = s.list->GetItem(1), *record = s.list->GetItem(2);
    QTreeWidgetItem *dev = s.dev(0), *plainN = dev->child(0), *join = dev->child(1);
    QTreeWidgetItem *onlineN = join->child(0), *recordN = join->child(1);

    s.tree.ChangeChannelState(recordN); // only the record channel under the join
    EXPECT_TRUE(record->Selected);
    EXPECT_FALSE(online->JoinSelected);
    EXPECT_EQ(state(recordN), 5);
    EXPECT_EQ(state(join), 6);
    EXPECT_EQ(state(dev), 3);

    // Choosing the pair sets only JoinSelected on the online channel. The record channel keeps its
    // own flag from the step before, which is why the join shows 7 here and not 2.
    s.tree.ChangeChannelState(join); // the joined pair
    EXPECT_TRUE(online->JoinSelected);
    EXPECT_TRUE(record->Selected); // kept
    EXPECT_EQ(state(join), 7);
    EXPECT_EQ(state(dev), 3); // plain channel still unchosen

    s.tree.ChangeChannelState(plainN);
    EXPECT_TRUE(plain->Selected);
    EXPECT_EQ(state(plainN), 2);
    EXPECT_EQ(state(dev), 2); // joins chosen count as all chosen

    s.tree.ChangeChannelState(dev); // a checked device unchecks all three flags of the join
    EXPECT_FALSE(plain->Selected);
    EXPECT_FALSE(online->JoinSelected);
    EXPECT_FALSE(online->Selected);
    EXPECT_FALSE(record->Selected);
    EXPECT_EQ(state(recordN), 4);
    EXPECT_EQ(state(onlineN), 4);
    EXPECT_EQ(state(dev), 1);

    s.tree.ChangeChannelState(dev); // checking a device picks the joined pair, not its members
    EXPECT_TRUE(plain->Selected);
    EXPECT_TRUE(online->JoinSelected);
    EXPECT_FALSE(online->Selected);
    EXPECT_FALSE(record->Selected);
    EXPECT_EQ(state(join), 2);
    EXPECT_EQ(state(dev), 2);

    // Five toggles give five notifications of each kind. A device toggle changes several flags but
    // still notifies once.
    EXPECT_EQ(s.selectionChanges, 5);
    EXPECT_EQ(s.before, 5);
}

TEST(ChannelSelector, PartlyChosenDeviceClickChoosesAll)
{
    Selector s(smallList());
    s.tree.ChangeChannelState(s.dev(0)->child(0));
    EXPECT_EQ(state(s.dev(0)), 3);
    s.tree.ChangeChannelState(s.dev(0));
    EXPECT_EQ(state(s.dev(0)), 2);
    EXPECT_TRUE(s.list->GetItem(1)->JoinSelected);
}

TEST(ChannelSelector, HundredSelectionLimit)
{
    // Device 1 fills the limit exactly. The channel with id 500 on device 2 is number 101 and
    // stands at index 100.
    ListBuilder b;
    for (int i = 0; i < 100; ++i)
        b.add(chan(1, 1 + i, dtRqAnlg));
    b.add(chan(2, 500, dtRqAnlg));
    Selector s(b.take());
    // The flags are set on the list directly, past the tree, so the list has to be loaded again
    // before the nodes show them.
    for (int i = 0; i < 100; ++i)
        s.list->GetItem(i)->SetSelected(true);
    s.tree.HandleLoadChannels(s.list.get());
    s.selectionChanges = 0;

    ScriptedUiSeam seam;
    QTreeWidgetItem *extra = s.dev(1)->child(0);
    s.tree.ChangeChannelState(extra);
    EXPECT_FALSE(s.list->GetItem(100)->Selected);
    EXPECT_EQ(state(extra), 1);
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Warning);
    EXPECT_EQ(seam.boxes[0].caption, "Warning");
    EXPECT_EQ(seam.boxes[0].text, "It is possible to choose maximally 100 channels.");
    EXPECT_EQ(s.selectionChanges, 1); // the kernel is still told

    // The limit holds back only new choices. Unchoosing one of the 100 leaves 99 and brings no
    // second warning.
    s.tree.ChangeChannelState(s.dev(0)->child(5)); // a checked one unchecks
    EXPECT_FALSE(s.list->GetItem(5)->Selected);
    EXPECT_EQ(s.list->SelectedCount(), 99);
    EXPECT_EQ(seam.boxes.size(), 1u);
}

TEST(ChannelSelector, DeviceCheckStopsAtTheLimitAndStaysPartlyChosen)
{
    // 90 channels of device 1 are chosen beforehand, which leaves room for 10 of the 30 on device
    // 2. Those are the indexes 90 to 99; index 100 is the first one refused.
    ListBuilder b;
    for (int i = 0; i < 90; ++i)
        b.add(chan(1, 1 + i, dtRqAnlg));
    for (int i = 0; i < 30; ++i)
        b.add(chan(2, 200 + i, dtRqBin));
    Selector s(b.take());
    for (int i = 0; i < 90; ++i)
        s.list->GetItem(i)->SetSelected(true);
    s.tree.HandleLoadChannels(s.list.get());

    ScriptedUiSeam seam;
    s.tree.ChangeChannelState(s.dev(1));
    int chosen = 0;
    for (int i = 90; i < 120; ++i)
        chosen += s.list->GetItem(i)->Selected ? 1 : 0;
    EXPECT_EQ(chosen, 10);
    EXPECT_TRUE(s.list->GetItem(99)->Selected);
    EXPECT_FALSE(s.list->GetItem(100)->Selected);
    // 10 of 30 chosen makes the device partly chosen, and the refused channels together bring one
    // warning, not twenty.
    EXPECT_EQ(state(s.dev(1)), 3);
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].text, "It is possible to choose maximally 100 channels.");
}

TEST(ChannelSelector, CheckAllOn150ChannelsAndUncheckAll)
{
    ListBuilder b;
    // The serial is 1 + i / 10, which gives 15 devices with 10 channels each. Indexes 0 to 9
    // belong to the first device and 100 to 109 to the eleventh, the first one wholly past the
    // limit.
    for (int i = 0; i < 150; ++i)
        b.add(chan(1 + i / 10, 1 + i, dtRqAnlg));
    Selector s(b.take());
    ScriptedUiSeam seam;
    s.tree.sbCheckAll->click();
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].text, "It is possible to choose maximally 100 channels. Only first 100 channels will be selected.");
    EXPECT_EQ(s.reloads, 1);
    EXPECT_EQ(s.list->SelectedCount(), 100);
    EXPECT_TRUE(s.list->GetItem(99)->Selected);
    EXPECT_FALSE(s.list->GetItem(100)->Selected);
    EXPECT_EQ(state(s.dev(0)), 2);   // drawn from the flags by the reload
    EXPECT_EQ(state(s.dev(10)), 1);

    s.tree.sbUncheckAll->click();
    EXPECT_EQ(s.reloads, 2);
    EXPECT_EQ(s.list->SelectedCount(), 0);
    EXPECT_EQ(state(s.dev(0)), 1);

    // No warning when the list is small enough.
    Selector small(smallList());
    small.tree.sbCheckAll->click();
    // The same seam is still active, so a count that stays at 1 means that the small list brought
    // no box.
    EXPECT_EQ(seam.boxes.size(), 1u);
}

TEST(ChannelSelector, LoadDrawsStatesFromTheFlags)
{
    // The flags are set before any tree exists, so the states checked below can come only from the
    // load. The device is partly chosen because its plain channel is not.
    auto list = smallList();
    list->GetItem(1)->SetJoinSelected(true);
    list->GetItem(2)->SetSelected(true);
    Selector s(std::move(list));
    QTreeWidgetItem *join = s.dev(0)->child(1);
    EXPECT_EQ(state(join), 7);
    EXPECT_EQ(state(join->child(0)), 4);
    EXPECT_EQ(state(join->child(1)), 5);
    EXPECT_EQ(state(s.dev(0)), 3);
    EXPECT_EQ(state(s.dev(0)->child(0)), 1);
}

TEST(ChannelSelector, MouseAndSpaceKey)
{
    Selector s(smallList());
    // The tree must have a size and be shown, since the clicks below are aimed at item rectangles
    // that come from the layout.
    s.tree.resize(400, 300);
    s.tree.show();
    QTreeWidget *tv = s.tree.tvChannels;
    QTreeWidgetItem *dev = s.dev(0), *plainN = dev->child(0);

    // A click on a channel's label selects and toggles it.
    const QRect r = tv->visualItemRect(plainN);
    // The offset of 40 pixels from the row's left edge goes past the state box and lands on the
    // label. The device row further down uses 60 in the same way.
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 40, r.center().y()));
    EXPECT_EQ(tv->currentItem(), plainN);
    EXPECT_TRUE(s.list->GetItem(0)->Selected);

    // A click on a device's label selects it but does not toggle it; on its box it does.
    const QRect rd = tv->visualItemRect(dev);
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, QPoint(rd.left() + 60, rd.center().y()));
    EXPECT_EQ(tv->currentItem(), dev);
    EXPECT_EQ(state(dev), 3);
    // The device is partly chosen at this point, so a click on its box chooses the rest and does
    // not clear it.
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, s.tree.StateRect(dev).center());
    EXPECT_EQ(state(dev), 2);

    tv->setFocus();
    // The space key acts on the current item, which is still the device. All of it is chosen now,
    // so the key clears it together with its channels.
    QTest::keyClick(tv, Qt::Key_Space);
    EXPECT_EQ(state(dev), 1);
    EXPECT_FALSE(s.list->GetItem(0)->Selected);

    // A right click on a device asks for its information window; on a channel nothing.
    std::vector<TQuorChannelInfo *> infos;
    s.tree.OnShowDeviceInfo = [&](TQuorChannelInfo *c, const QPoint &) { infos.push_back(c); };
    // Of the three right clicks only this one may report. The second hits a channel and the third
    // has Shift held down, so exactly one entry is expected: the device is represented by its
    // first channel.
    QTest::mouseClick(tv->viewport(), Qt::RightButton, {}, QPoint(rd.left() + 60, rd.center().y()));
    QTest::mouseClick(tv->viewport(), Qt::RightButton, {}, QPoint(r.left() + 40, r.center().y()));
    QTest::mouseClick(tv->viewport(), Qt::RightButton, Qt::ShiftModifier, QPoint(rd.left() + 60, rd.center().y()));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0], s.list->GetItem(0));
}

TEST(ChannelSelector, TreeOrderIsShownWithoutFiring)
{
    Selector s(smallList());
    int orders = 0;
    s.tree.OnOrderChanged = [&](int) { ++orders; };
    s.tree.SetTreeOrder(1);
    EXPECT_EQ(s.tree.cbTreeOrder->currentIndex(), 1);
    // 7 is no valid order and falls back to the first entry. Setting the order from code, valid or
    // not, neither reports a change nor reloads the channels.
    s.tree.SetTreeOrder(7);
    EXPECT_EQ(s.tree.cbTreeOrder->currentIndex(), 0);
    EXPECT_EQ(orders, 0);
    EXPECT_EQ(s.reloads, 0);
    s.tree.SetControlsEnabled(false);
    EXPECT_FALSE(s.tree.sbCheckAll->isEnabled());
    EXPECT_FALSE(s.tree.sbUncheckAll->isEnabled());
}

TEST(DeviceInfo, MaxFreshnessTable)
{
    // The expected text is the rate times koef, rounded, or the rate times delay when useKoef is
    // false. Buffered mode adds the rate times maxMsg. The last row is thus 10 * 3 + 10 * 4 = 70.
    struct Case {
        int rate;
        bool useKoef;
        double koef;
        int delay;
        bool buffered;
        int maxMsg;
        const char *text;
    } cases[] = {
        {3, true, 1.5, 0, false, 0, "4"},  // 4.5 -> 4 (halves to even)
        {5, true, 1.5, 0, false, 0, "8"},  // 7.5 -> 8
        {10, false, 0, 3, false, 0, "30"},
        {10, true, 2.25, 0, true, 4, "62"}, // 22.5 -> 22, + 40
        {10, false, 0, 3, true, 4, "70"},
    };
    for (const auto &c : cases) {
        TDeviceChannel d = chan(1, 1, dtRqAnlg);
        d.SampleRateInSec = c.rate;
        // Every value has its own IsNull flag, and it has to be cleared for the value to count.
        d.SampleRateInSecIsNull = false;
        d.FreshUseKoef = c.useKoef;
        d.FreshUseKoefIsNull = false;
        d.FreshKoef = c.koef;
        d.FreshKoefIsNull = false;
        d.FreshDelayInSec = c.delay;
        d.FreshDelayInSecIsNull = false;
        d.IsBufferedMode = c.buffered;
        d.IsBufferedModeIsNull = false;
        d.BufferedModeMaxMsgCnt = c.maxMsg;
        d.BufferedModeMaxMsgCntIsNull = false;
        TQuorChannelInfo ch(d);
        EXPECT_EQ(TfQuorChannelTreeExtraInfo::MaxFreshnessText(ch), c.text) << c.rate << " " << c.koef;
        d.SampleRateInSecIsNull = true;
        TQuorChannelInfo noRate(d);
        EXPECT_EQ(TfQuorChannelTreeExtraInfo::MaxFreshnessText(noRate), "?");
        d.SampleRateInSecIsNull = false;
        // An unknown koef gives "?" even in the rows that do not use it. The rate is made known
        // again first, so that koef alone is the cause.
        d.FreshKoefIsNull = true;
        TQuorChannelInfo noKoef(d);
        EXPECT_EQ(TfQuorChannelTreeExtraInfo::MaxFreshnessText(noKoef), "?");
    }
}

TEST(DeviceInfo, WindowValuesAndGoToWeb)
{
    std::vector<QUrl> opened;
    // UrlOpener is shared by all windows. It is put back at the end, because the functions set
    // here refer to the local vector and must not be called after the test.
    auto saved = TfQuorChannelTreeExtraInfo::UrlOpener;
    TfQuorChannelTreeExtraInfo::UrlOpener = [&](const QUrl &u) {
        opened.push_back(u);
        return true;
    };
    TDeviceChannel d = chan(1, 1, dtRqAnlg);
    {
        // Nothing but the identity of the channel is filled in, so every value shows as unknown
        // and there is no address to open.
        TQuorChannelInfo unknown(d);
        TfQuorChannelTreeExtraInfo w(&unknown);
        EXPECT_EQ(w.windowTitle(), "Device online acquisition info");
        EXPECT_EQ(w.lIp->text(), "?");
        EXPECT_EQ(w.lSampleRate->text(), "?");
        EXPECT_EQ(w.lMaxFreshness->text(), "?");
        EXPECT_FALSE(w.bGoToWeb->isEnabled());
    }
    d.LastSampleFromIp = "10.0.0.5";
    d.LastSampleFromIpIsNull = false;
    d.SampleRateInSec = 60;
    d.SampleRateInSecIsNull = false;
    {
        TQuorChannelInfo ch(d);
        TfQuorChannelTreeExtraInfo w(&ch);
        EXPECT_EQ(w.lIp->text(), "10.0.0.5");
        EXPECT_EQ(w.lSampleRate->text(), "60");
        ASSERT_TRUE(w.bGoToWeb->isEnabled());
        // The window has to be shown, because isVisible() is false for any child of a hidden
        // window and the check on lWebInfo would then prove nothing.
        w.show();
        w.bGoToWeb->click();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].toString(), "http://10.0.0.5");
        EXPECT_FALSE(w.lWebInfo->isVisible());
    }
    {
        // No browser on this machine: the window says so, every time, with the address.
        TfQuorChannelTreeExtraInfo::UrlOpener = [&](const QUrl &u) {
            opened.push_back(u);
            return false;
        };
        TQuorChannelInfo ch(d);
        TfQuorChannelTreeExtraInfo w(&ch);
        w.show();
        // The second round starts with the message already visible and must try the opener again.
        // With the one address from before, that makes 1 + 2 = 3 entries.
        for (int round = 0; round < 2; ++round) {
            w.bGoToWeb->click();
            EXPECT_TRUE(w.lWebInfo->isVisible());
            EXPECT_TRUE(w.lWebInfo->text().contains("http://10.0.0.5")) << w.lWebInfo->text().toStdString();
            EXPECT_TRUE(w.lWebInfo->text().contains("No web browser")) << w.lWebInfo->text().toStdString();
        }
        EXPECT_EQ(opened.size(), 3u);
        uipics::savePictureOf(w, "device_info_no_browser");
        // Takes the two failed attempts out again, so the list is back to one entry and the later
        // check can show that nothing was added.
        opened.pop_back();
        opened.pop_back();
        TfQuorChannelTreeExtraInfo::UrlOpener = [&](const QUrl &u) {
            opened.push_back(u);
            return true;
        };
    }
    // The address is still known here, so it is the device type alone that disables the button.
    d.DevType = 11;
    {
        TQuorChannelInfo ch(d);
        TfQuorChannelTreeExtraInfo w(&ch);
        EXPECT_FALSE(w.bGoToWeb->isEnabled());
    }
    d.DevType = 0;
    d.LastSampleFromIp = "evil.example/login";
    {
        TQuorChannelInfo ch(d);
        TfQuorChannelTreeExtraInfo w(&ch);
        // The text is not an IP address, so the click must not reach the opener, which would add
        // an entry.
        w.bGoToWeb->click();
        EXPECT_EQ(opened.size(), 1u); // never opened
    }
    TfQuorChannelTreeExtraInfo::UrlOpener = saved;
    EXPECT_THROW(TfQuorChannelTreeExtraInfo(nullptr), EQuor);
}

TEST(DeviceInfo, WebAddressOnlyFromAnIpAddress)
{
    // Blanks around an address are dropped, and an IPv6 address gets the square brackets that URL
    // syntax requires. A host name, a path after the address or a second word makes the result
    // invalid.
    struct Case {
        const char *text;
        const char *url;
    } cases[] = {
        {"192.168.1.20", "http://192.168.1.20"},
        {" 10.1.2.3 ", "http://10.1.2.3"},
        {"fe80::1", "http://[fe80::1]"},
        {"evil.example", ""},
        {"10.0.0.1/x", ""},
        {"10.0.0.1 --flag", ""},
        {"javascript:alert(1)", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        const QUrl u = TfQuorChannelTreeExtraInfo::WebAddress(c.text);
        EXPECT_EQ(u.isValid() ? u.toString() : QString(), c.url) << c.text;
    }
}

TEST(DeviceInfo, PlacedInsideTheDesktop)
{
    const QRect desk(0, 0, 800, 600);
    const QSize size(330, 100);
    // A window that would cross an edge is moved to the other side of the point, not just pushed
    // back inside. At x = 700, 700 + 330 is more than 800, so it starts at 700 - 330 = 370. At y =
    // 550, 550 + 100 is more than 600, so it starts at 450. The last case does both at once.
    EXPECT_EQ(TfQuorChannelTreeExtraInfo::PlaceNear(QPoint(100, 100), size, desk), QPoint(100, 100));
    EXPECT_EQ(TfQuorChannelTreeExtraInfo::PlaceNear(QPoint(700, 100), size, desk), QPoint(370, 100));
    EXPECT_EQ(TfQuorChannelTreeExtraInfo::PlaceNear(QPoint(100, 550), size, desk), QPoint(100, 450));
    EXPECT_EQ(TfQuorChannelTreeExtraInfo::PlaceNear(QPoint(790, 590), size, desk), QPoint(460, 490));
}
