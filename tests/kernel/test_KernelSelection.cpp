// Which channels a selection shows, the connection and alerting text, and the guards that need
// no database.
#include "kernel/TQuorViewerKernel.h"
#include "KernelFixture.h"

#include "model/QuorExceptions.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

// Companion type code for each device type, where 0 means that the type has none. The index is not
// checked, so it must be 0 to 12.
int companionCode(int devType)
{
    static const int codes[13] = {17, 22, 27, 37, 0, 55, 63, 0, 0, 0, 100, 109, 118};
    return codes[devType];
}

// Inverts ChannelTypeCode by trying physical channels 1 to 20 and returning the first whose code
// matches. For device type 1, code 22 gives channel 5. Without a match the result is 0.
int physOf(int devType, int code)
{
    for (int phys = 1; phys <= 20; ++phys)
        if (TQuorChannelInfo::ChannelTypeCode(TDevType(devType), phys) == code)
            return phys;
    return 0;
}

// The ids keep the order of display, so comparing the lists checks the order as well as the
// content.
QList<int> shownIds(const TQuorViewerKernel &k)
{
    QList<int> ids;
    for (auto *c : k.ShownChannels)
        ids << c->GetDbIdChannel();
    return ids;
}

// Only the first channel is selected. The kernel must add the device's companion when it exists,
// and must leave out the second channel of the same device.
TEST(KernelSelection, CompanionChannelByDeviceType)
{
    for (int devType = 0; devType < 13; ++devType) {
        for (bool present : {true, false}) {
            // A fresh kernel for each case keeps channels and selections of the previous one out.
            TQuorViewerKernel k(150, 30, 5);
            const int serial = 5000 + devType;
            const int code = companionCode(devType);
            k.AllChannels.Add(kfix::channel(1, dtSensAnlg, serial, TDevType(devType), 1, "first"));
            k.AllChannels.Add(kfix::channel(2, dtSensAnlg, serial, TDevType(devType), 2, "second"));
            // The companion goes on the physical channel whose type code marks it. For types
            // without a companion both rounds are the same case and expect channel 1 alone.
            if (code && present)
                k.AllChannels.Add(kfix::channel(3, dtSensAlrm, serial, TDevType(devType), physOf(devType, code), "comp"));
            k.AllChannels.GetByDbIdChannel(1)->SetSelected(true);
            k.HandleSelectionChanged();
            const QList<int> expected = (code && present) ? QList<int>{1, 3} : QList<int>{1};
            EXPECT_EQ(shownIds(k), expected) << "device type " << devType << " present " << present;
        }
    }
}

TEST(KernelSelection, JoinPairsAndDeviceGroups)
{
    TQuorViewerKernel k(150, 30, 5);
    // Device 1 (type 0): online 11 with its record twin 10 right after it, companion 17.
    // Device 2: channel 20.
    auto online = kfix::channel(11, dtRqAnlg, 1, 0, 1, "online");
    online->DeviceChannel.IsOnline = true;
    // This is only the id of the record channel; the link itself is made by
    // BindOnlineChansToRecChans once both channels are in the list.
    online->DeviceChannel.BindOnlineToRec = 10;
    k.AllChannels.Add(std::move(online));
    k.AllChannels.Add(kfix::channel(10, dtRqAnlg, 1, 0, 1, "rec"));
    k.AllChannels.Add(kfix::channel(17, dtRqAlrm, 1, 0, 17, "comp"));
    k.AllChannels.Add(kfix::channel(20, dtRqAnlg, 2, 0, 1, "other"));
    k.AllChannels.BindOnlineChansToRecChans();
    int recomputed = 0;
    k.OnSelectionRecomputed = [&](QObject *) { ++recomputed; };

    // A join-selected master shows both parts; only the master is an online channel.
    k.AllChannels.GetByDbIdChannel(11)->SetJoinSelected(true);
    // Device 2 has no companion, so this selection adds channel 20 and nothing else.
    k.AllChannels.GetByDbIdChannel(20)->SetSelected(true);
    k.HandleSelectionChanged();
    // The master comes first, then its record twin, then the companion of device 1, and the other
    // device last. Channels 10 and 17 appear although neither was selected directly.
    EXPECT_EQ(shownIds(k), (QList<int>{11, 10, 17, 20}));
    ASSERT_EQ(k.OnlineChannels.Count(), 1);
    EXPECT_EQ(k.OnlineChannels[0]->GetDbIdChannel(), 11);
    // The selection calls above do not notify; one HandleSelectionChanged reports once, however
    // many channels changed.
    EXPECT_EQ(recomputed, 1);
    // Without a database nothing is known to exist: nothing can be shown.
    EXPECT_FALSE(k.CanShowData());
}

// With no data module set, the text opens with the connection failure and then lists the alerting
// options. The options are read from Settings at each call, so one kernel serves all the cases.
TEST(KernelSelection, ConnectionAndAlertingTextWithoutDatabase)
{
    TQuorViewerKernel k(150, 30, 5);
    struct Case {
        int accType, behaviour;
        bool visual;
        const char *text;
    };
    const Case cases[] = {
        {0, 0, false,
         "Connection to database couldn't be re-established. Unable to connect to the database with entered database "
         "connection parameters.\r\nAlerting options:\r\nAccoustic alerting: Enabled\r\n"
         "System sound choosed: SystemExclamation\r\nVisual alerting: Disabled\r\n"
         "Alerting behaviour: Alerting is ON until user confirm"},
        {1, 1, true,
         "Connection to database couldn't be re-established. Unable to connect to the database with entered database "
         "connection parameters.\r\nAlerting options:\r\nAccoustic alerting: Enabled\r\n"
         "Other sound choosed. File: /snd/alarm.wav\r\nVisual alerting: Enabled\r\n"
         "Red panel is blinking: Enabled\r\nApplication icon in tray is blinking: Disabled\r\n"
         "Alerting behaviour: Alerting is ON during any danger exists"},
    };
    for (const Case &c : cases) {
        k.Settings->AccAlert = true;
        k.Settings->AccType = c.accType;
        // The file is set in both cases but may appear only with AccType 1; type 0 names the
        // system sound instead.
        k.Settings->AccFile = "/snd/alarm.wav";
        k.Settings->VisualAlert = c.visual;
        // The panel blinks in both cases, yet the first text must not mention it, because the
        // detail lines depend on visual alerting being on.
        k.Settings->VisPnlBlink = true;
        k.Settings->VisAppIcoBlink = false;
        k.Settings->AlertBehaviour = c.behaviour;
        EXPECT_EQ(k.GetDbConnParsViewerSettingsText(), QString::fromUtf8(c.text));
    }

    // Sound types 0 and 1 are the known ones; any other must raise an error instead of giving a
    // text with a gap.
    k.Settings->AccType = 2;
    try {
        k.GetDbConnParsViewerSettingsText();
        FAIL();
    } catch (const EQuor &e) {
        EXPECT_EQ(e.message(), "[Quor][Internal] TQuorViewerKernel.LogDbConnParsViewerSettings - unknown AccType");
    }
    // The sound type is made valid again, so that the error can only come from the alert
    // behaviour.
    k.Settings->AccType = 0;
    k.Settings->AlertBehaviour = 5;
    try {
        k.GetDbConnParsViewerSettingsText();
        FAIL();
    } catch (const EQuor &e) {
        EXPECT_EQ(e.message(), "[Quor][Internal] TQuorViewerKernel.LogDbConnParsViewerSettings - unknown AlertBehaviour");
    }
    EXPECT_THROW(k.LogDbConnParsViewerSettings(nullptr), EQuorBase);
}

TEST(KernelSelection, NoteWithoutDatabaseRaises)
{
    TQuorViewerKernel k(150, 30, 5);
    try {
        QString refusal;
        // Having no database is an error of the caller, so it arrives as an exception and not as a
        // text in refusal.
        k.SearchFlatItemInsUpdNote(0, "note", 1.0, refusal);
        FAIL();
    } catch (const EQuorBase &e) {
        EXPECT_EQ(e.message(), "TQuorViewerKernel.SearchFlatItemInsUpdNote: DM not assigned.");
    }
}

TEST(KernelSelection, MonitoringSwitchWithoutDatabase)
{
    TQuorViewerKernel k(150, 30, 5);
    int refreshes = 0;
    k.OnMonitorRefresh = [&](QObject *) { ++refreshes; };
    EXPECT_FALSE(k.Monitoring());
    // No events are processed between this call and the check, so the one refresh must come from
    // the call itself and not from the monitor's thread.
    k.SetMonitoring(true);
    EXPECT_EQ(refreshes, 1); // at once, before the first tick
    EXPECT_TRUE(k.Monitoring());
    // The state must change at once, without waiting for events.
    k.SetMonitoring(false);
    EXPECT_FALSE(k.Monitoring());
}

} // namespace
