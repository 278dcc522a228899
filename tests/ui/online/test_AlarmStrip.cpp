// The alarm table's texts and the alert strip's states, with a recording sound output.
#include "kernel/TQuorPanicEvaluator.h"
#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorViewerSettings.h"
#include "platform/AlertSound.h"
#include "ui/online/QuorAlertSound.h"
#include "ui/online/TfQuorAlertStrip.h"
#include "ui/online/TfrQuorAlarmTable.h"
#include "ui/viewer/TfrQuorViewer.h"

#include "SoundFixture.h"
#include "TestEnv.h"
#include "UiPictures.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QStackedWidget>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Viewer settings for one alert case. The defaults switch on the strip, its blinking and the
// sound, with kind 0, which plays a named system sound; tests of other kinds change AccType and
// AccFile afterwards.
TQuorViewerSettings alertSettings(int behaviour, bool visual = true, bool blink = true, bool acc = true)
{
    TQuorViewerSettings s;
    s.AlertBehaviour = behaviour;
    s.VisualAlert = visual;
    s.VisPnlBlink = blink;
    s.VisAppIcoBlink = true;
    s.AccAlert = acc;
    s.AccType = 0;
    s.AccSysSnd = QStringLiteral("SystemExclamation");
    return s;
}

// The evaluator works on a scratch folder of its own. dir must stay declared before ev: ev takes
// its path on construction and is destroyed before the folder goes.
struct Evaluator {
    quortest::ScratchDir dir;
    TQuorPanicEvaluator ev{dir.path()};
};

} // namespace

TEST(AlertStrip, BehaviourTableDecidesWhetherTheStripShows)
{
    struct Case {
        int behaviour;
        bool allConfirmed;
        bool alerting;
        bool shown;
    };
    // With behaviour 0 the strip follows allConfirmed, with behaviour 1 it follows alerting. The
    // first and fifth rows show the difference: both have an active, confirmed alarm, which is
    // hidden under 0 and shown under 1.
    const Case cases[] = {
        {0, true, true, false},   // until confirmed: a confirmed alarm that is still on hides the strip
        {0, false, false, true},  // an alarm gone but not confirmed keeps asking
        {0, false, true, true},
        {1, false, true, true},   // while danger exists: shown while anything is active ...
        {1, true, true, true},    // ... even when confirmed
        {1, false, false, false}, // and hidden when nothing is active
    };
    for (const Case &c : cases) {
        // The recorder has to exist before the strip, since a strip installs the program's own
        // sound output when it finds none.
        TRecordingAlertOutput out;
        Evaluator e;
        TfrQuorAlerting strip;
        strip.HideAlert();
        // The evaluator's results are set by hand, so no channel or measured value is needed to
        // reach a case.
        e.ev.AllConfirmed = c.allConfirmed;
        e.ev.Alerting = c.alerting;
        const TQuorViewerSettings s = alertSettings(c.behaviour);
        strip.HandlePanicEvaluated(&e.ev, &s);
        SCOPED_TRACE(testing::Message() << "behaviour " << c.behaviour << " confirmed " << c.allConfirmed
                                        << " alerting " << c.alerting);
        // The strip comes and goes by its height, 0 or ShownHeight. It is not opened as a window
        // here, so its own visibility would say nothing.
        EXPECT_EQ(strip.height() == TfrQuorAlerting::ShownHeight, c.shown);
        EXPECT_EQ(out.Playing, c.shown);
        if (c.shown) {
            // isVisibleTo answers for the button inside the strip even though the strip itself is
            // not on screen. Confirming has an effect on the strip with behaviour 0, so the button
            // is offered there and not with 1.
            EXPECT_EQ(strip.bConfirm->isVisibleTo(&strip), c.behaviour == 0);
            EXPECT_TRUE(out.Attention);
        } else {
            EXPECT_EQ(strip.height(), 0);
            EXPECT_FALSE(strip.TmrPanelBlink->isActive());
        }
    }
}

TEST(AlertStrip, RepeatedEvaluationsNeitherRestartTheSoundNorTheBlinkAndHideStopsAll)
{
    TRecordingAlertOutput out;
    Evaluator e;
    TfrQuorAlerting strip;
    strip.HideAlert();
    // Forget what hiding recorded, so the counts below cover the three evaluations alone.
    out.Calls.clear();
    e.ev.AllConfirmed = false;
    e.ev.Alerting = true;
    const TQuorViewerSettings s = alertSettings(0);
    strip.HandlePanicEvaluated(&e.ev, &s);
    EXPECT_TRUE(strip.TmrPanelBlink->isActive());
    EXPECT_TRUE(strip.ColoursInverted() == false);  // phase 0 ran at once: normal colours
    // BlinkPhase names the phase the next tick will run. Phase 0 ran when the strip appeared,
    // which leaves 1; the tick below runs phase 1, inverts the colours and leaves 0.
    EXPECT_EQ(strip.BlinkPhase, 1);
    strip.TmrPanelBlinkTimer();                     // one blink: inverted
    EXPECT_TRUE(strip.ColoursInverted());
    EXPECT_EQ(strip.BlinkPhase, 0);
    // If a later evaluation started the blinking anew, phase 0 would run again and leave
    // BlinkPhase at 1. It stays 0, so frequent evaluations cannot freeze the strip in one colour.
    strip.HandlePanicEvaluated(&e.ev, &s);
    strip.HandlePanicEvaluated(&e.ev, &s);
    EXPECT_EQ(strip.BlinkPhase, 0) << "the blink phase is not reset by later evaluations";
    // The strip asks for its sound at each of the three evaluations, and the output counts a
    // single start. Repeating the request is therefore harmless while the sound is playing.
    EXPECT_EQ(out.Starts, 1);
    EXPECT_EQ(out.Calls.count(QStringLiteral("alias:SystemExclamation")), 3);

    strip.HideAlert();
    EXPECT_EQ(strip.height(), 0);
    EXPECT_FALSE(strip.TmrPanelBlink->isActive());
    EXPECT_FALSE(out.Playing);
    EXPECT_FALSE(out.Attention);
    EXPECT_TRUE(out.Calls.endsWith(QStringLiteral("stop")));
}

TEST(AlertStrip, StripColoursAndSoundKinds)
{
    TRecordingAlertOutput out;
    Evaluator e;
    TfrQuorAlerting strip;
    // False gives the normal colours, white on red, and true the inverted ones, red on white.
    strip.SetStripColours(false);
    EXPECT_EQ(strip.pInfo->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(strip.lInfo->palette().color(QPalette::WindowText), QColor(Qt::white));
    strip.SetStripColours(true);
    EXPECT_EQ(strip.pButton->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(strip.lInfo->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(strip.lInfo->text(), QStringLiteral(">>> ALARM <<<"));

    strip.HideAlert();
    e.ev.AllConfirmed = false;
    e.ev.Alerting = true;
    TQuorViewerSettings s = alertSettings(0, true, false);
    // Kind 1 plays the file in AccFile; the system sound's name is still set in the settings but
    // not used.
    s.AccType = 1;
    s.AccFile = QStringLiteral("/tmp/alarm.wav");
    strip.HandlePanicEvaluated(&e.ev, &s);
    EXPECT_FALSE(strip.TmrPanelBlink->isActive()) << "no blinking without the option";
    EXPECT_FALSE(strip.ColoursInverted());
    EXPECT_TRUE(out.Calls.contains(QStringLiteral("file:/tmp/alarm.wav")));

    // Visual alerting off leaves the strip as it is; acoustic off starts no sound.
    strip.HideAlert();
    out.Calls.clear();
    s = alertSettings(0, false, false, false);
    strip.HandlePanicEvaluated(&e.ev, &s);
    EXPECT_EQ(strip.height(), 0);
    EXPECT_TRUE(out.Calls.isEmpty());

    s = alertSettings(0);
    // A kind that is neither 0 nor 1 raises an exception instead of leaving an alarm silent
    // without notice.
    s.AccType = 7;
    EXPECT_THROW(strip.HandlePanicEvaluated(&e.ev, &s), EQuor);
}

TEST(AlertStrip, ConfirmCallsItsHandler)
{
    TRecordingAlertOutput out;
    TfrQuorAlerting strip;
    int calls = 0;
    strip.OnConfirm = [&](QObject *sender) {
        // The handler gets no sender, so it must not rely on one to find the strip.
        EXPECT_EQ(sender, nullptr);
        ++calls;
    };
    strip.bConfirm->click();
    EXPECT_EQ(calls, 1);
    // The handler is optional, so the click has to test it before the call.
    strip.OnConfirm = nullptr;
    strip.bConfirm->click();  // unassigned: nothing
    EXPECT_EQ(calls, 1);
}

TEST(AlarmTable, FlagTextsColumnsAndMonitorLabels)
{
    struct FlagCase {
        bool active, confirmed;
        const char *text;
    };
    // The left mark stands for active, the right one for not yet confirmed, with an underscore
    // where it does not apply. When neither applies the text is empty rather than "_ / _", so
    // quiet cells stay blank.
    const FlagCase flags[] = {{true, false, "X / !"}, {true, true, "X / _"}, {false, false, "_ / !"}, {false, true, ""}};
    for (const FlagCase &f : flags) {
        TPanicFlg flag;
        flag.Active = f.active;
        flag.Confirmed = f.confirmed;
        EXPECT_EQ(TfrQuorPanics::FlagText(flag), QString::fromLatin1(f.text));
    }

    Evaluator e;
    TfrQuorPanics table;
    table.ShowPanics(&e.ev);
    // The header is row 0 of the model, so the first channel of the evaluator is found in row 1.
    EXPECT_EQ(table.dgPanics->model()->rowCount(), 1) << "an empty list shows the header only";
    EXPECT_EQ(table.lMonitorError->text(), QStringLiteral("No"));
    // Without a monitor error there is nothing left to confirm, hence "Yes" on a fresh evaluator.
    EXPECT_EQ(table.lMonitorConfirmed->text(), QStringLiteral("Yes"));
    const QStringList header{"Device", "Channel", "Alrm1", "Alrm2", "Err", "Old", "AnyActive", "NOT All Confirmed"};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(table.CellText(0, c), header[c]);

    TDeviceChannel d;
    d.SerialNumber = 1001;
    d.IdVirtualChannel = 5;
    d.DataType = dtRqAnlg;
    d.DevName = QStringLiteral("Room");
    d.ChanName = QStringLiteral("Temperature");
    TQuorChannelInfo ch(d);
    int at = 0;
    // Find is asked for the place of id 5, and Insert puts the entry there. The list takes over
    // the object; p is a borrowed pointer that stays usable as long as the entry is in the list.
    e.ev.Panics.Find(5, at);
    TPanicsOfChan *p = e.ev.Panics.Insert(at, std::make_unique<TPanicsOfChan>(5));
    p->ChannelInfo = &ch;
    p->Alarm1.Update(true);   // on, unconfirmed
    p->Alarm1.Update(false);  // gone, still unconfirmed
    e.ev.MonitorError = true;
    e.ev.MonitorErrorConfirmed = false;
    table.ShowPanics(&e.ev);
    EXPECT_EQ(table.dgPanics->model()->rowCount(), 2);
    EXPECT_EQ(table.CellText(1, 0), ch.GetDeviceText());
    EXPECT_EQ(table.CellText(1, 1), ch.GetChannelText());
    // Alarm1 came and went without being confirmed, so its right mark remains. For the same reason
    // the last column shows "!" although the one before it is blank.
    EXPECT_EQ(table.CellText(1, 2), QStringLiteral("_ / !"));
    EXPECT_EQ(table.CellText(1, 3), QString());
    EXPECT_EQ(table.CellText(1, 6), QString()) << "nothing is active";
    EXPECT_EQ(table.CellText(1, 7), QStringLiteral("!"));
    EXPECT_EQ(table.lMonitorError->text(), QStringLiteral("Yes"));
    EXPECT_EQ(table.lMonitorConfirmed->text(), QStringLiteral("No"));

    // ConfirmAll changes the confirmation and not the activity: Alarm2 is still on and reads "X /
    // _", AnyActive gets its X and the unconfirmed mark disappears.
    p->Alarm2.Update(true);
    p->ConfirmAll();
    table.ShowPanics(&e.ev);
    EXPECT_EQ(table.CellText(1, 3), QStringLiteral("X / _"));
    EXPECT_EQ(table.CellText(1, 6), QStringLiteral("X"));
    EXPECT_EQ(table.CellText(1, 7), QString());
}

TEST(AlertSounds, WindowsAliasesMapToThemeNamesAndTheListComesFromTheTheme)
{
    EXPECT_EQ(AlertSounds::ThemeNameOf("SystemExclamation"), QStringLiteral("dialog-warning"));
    // Aliases are matched without regard to case.
    EXPECT_EQ(AlertSounds::ThemeNameOf("systemhand"), QStringLiteral("dialog-error"));
    EXPECT_EQ(AlertSounds::ThemeNameOf("SystemAsterisk"), QStringLiteral("dialog-information"));
    EXPECT_EQ(AlertSounds::ThemeNameOf("SystemQuestion"), QStringLiteral("dialog-question"));
    EXPECT_EQ(AlertSounds::ThemeNameOf("SystemDefault"), QStringLiteral("bell"));
    // A name that is no alias is taken as a theme name already and comes back unchanged.
    EXPECT_EQ(AlertSounds::ThemeNameOf("bell"), QStringLiteral("bell"));

    quortest::ScratchDir dir;
    // The files are empty, as listing goes by name. The text file must be left out, which makes
    // two sounds from three files.
    for (const char *n : {"bell.oga", "dialog-warning.oga", "notes.txt"}) {
        QFile f(dir.file(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    AlertSounds::SetThemeDirs({dir.path()});
    const auto list = AlertSounds::SystemSounds();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Alias, QStringLiteral("bell"));
    EXPECT_EQ(list[1].Alias, QStringLiteral("dialog-warning"));
    EXPECT_EQ(AlertSounds::ThemeFile("dialog-warning"), dir.file("dialog-warning.oga"));
    EXPECT_TRUE(AlertSounds::ThemeFile("../bell").isEmpty()) << "a theme name is never a path";
    EXPECT_TRUE(AlertSounds::ThemeFile("missing").isEmpty());
    // The folder setting outlives this test while the scratch folder does not, so it is cleared
    // for the tests that follow.
    AlertSounds::SetThemeDirs({});
}

TEST(AlertStrip, TheProgramsOutputIsInstalledOnlyWhenNoneIs)
{
    // The test needs a start without an output; one left installed by an earlier test would make
    // the next checks meaningless.
    ASSERT_FALSE(alertOutputInstalled());
    {
        TfrQuorAlerting strip;
        EXPECT_TRUE(alertOutputInstalled());
        strip.HideAlert();  // stopping players that were never made
        EXPECT_FALSE(alertOutput().SoundPlaying());
    }
    // The output installed by the strip goes away with that strip.
    EXPECT_FALSE(alertOutputInstalled());
    TRecordingAlertOutput out;
    TfrQuorAlerting strip;
    // A strip that finds an output already in place must leave it alone; otherwise the recording
    // tests here would record nothing.
    EXPECT_EQ(&alertOutput(), &out);
}

TEST(AlertStrip, LogOutHidesTheStripAndStopsTheSound)
{
    TRecordingAlertOutput out;
    Evaluator e;
    TfrQuorViewer viewer;
    e.ev.AllConfirmed = false;
    e.ev.Alerting = true;
    const TQuorViewerSettings s = alertSettings(0);
    viewer.frQuorAlerting->HandlePanicEvaluated(&e.ev, &s);
    // These are assertions because the zero height and the silence after LogOut would prove
    // nothing if the alert had not been on before.
    ASSERT_EQ(viewer.frQuorAlerting->height(), TfrQuorAlerting::ShownHeight);
    ASSERT_TRUE(out.Playing);
    viewer.LogOut();
    EXPECT_EQ(viewer.frQuorAlerting->height(), 0);
    EXPECT_FALSE(out.Playing);
    EXPECT_FALSE(out.Attention);
    EXPECT_FALSE(viewer.frQuorAlerting->TmrPanelBlink->isActive());
}

TEST(AlertStrip, AnAlarmWithASoundThatCannotPlayStillShowsAndBlinks)
{
    // The real output and the real sound library; on a machine without audio the sound fails.
    QStringList logged;
    // The log function writes into a local list and may run until the player's thread has ended,
    // so the list is declared before the sound and outlives it.
    auto sound = std::make_unique<TQuorAlertSound>(nullptr, TQuorSoundPlayer::BackendFactory{},
                                                   [&logged](const QString &l) { logged << l; });
    // The previous output is kept and put back before the sound is destroyed, so the installed
    // pointer does not outlive its object. The inner block ends the strip's life before that
    // exchange.
    IAlertOutput *prev = setAlertOutput(sound.get());
    {
        Evaluator e;
        TfrQuorAlerting strip;
        strip.HideAlert();
        e.ev.AllConfirmed = false;
        e.ev.Alerting = true;
        for (int kind : {0, 1}) {
            TQuorViewerSettings s = alertSettings(0);
            s.AccType = kind;
            s.AccFile = QStringLiteral("/no/such/alarm.wav");  // stands in with the theme's warning
            // Repeated evaluations ask again for a sound that has already failed, and neither the
            // strip nor its blinking may suffer from it.
            for (int round = 0; round < 3; ++round) {
                strip.HandlePanicEvaluated(&e.ev, &s);
                QElapsedTimer t;
                t.start();
                // A failure arrives later, through the event loop, so the test waits for it up to
                // 20 seconds. With audio present the wait is skipped, as the sound may go on
                // playing.
                while (sound->SoundPlaying() && !soundfix::audioPresent() && t.elapsed() < 20000) {
                    QCoreApplication::processEvents();
                    QThread::msleep(5);
                }
                EXPECT_TRUE(strip.IsShown());
                EXPECT_TRUE(strip.TmrPanelBlink->isActive());
                const bool before = strip.ColoursInverted();
                // The tick is called directly instead of waiting for the timer, which makes the
                // colour change certain at this point.
                strip.TmrPanelBlinkTimer();
                EXPECT_NE(strip.ColoursInverted(), before) << "the strip keeps blinking";
            }
            if (kind == 0) {
                // A picture of the strip alerting with no sound behind it.
                const QString shots = QStringLiteral(QUOR_BINARY_DIR "/artifacts");
                QDir().mkpath(shots);
                // No layout holds this strip, so it gets a width by hand, and the normal colours
                // are set so that the picture does not depend on the blink phase.
                strip.resize(400, TfrQuorAlerting::ShownHeight);
                strip.SetStripColours(false);
                EXPECT_TRUE(strip.grab().save(shots + QStringLiteral("/alert-strip-no-audio.png")));
            }
            // Each kind starts from a hidden, silent strip, so the second one is not taken for a
            // continuation of the first.
            strip.HideAlert();
            EXPECT_FALSE(sound->SoundPlaying());
        }
    }
    setAlertOutput(prev);
    sound.reset();  // the player's thread has ended: every log line is in
    if (!soundfix::audioPresent() && !soundfix::themeWarningSound().isEmpty()) {
        // Two kinds with three rounds each make six requests, yet the failure is logged once, so a
        // long alarm cannot flood the log.
        EXPECT_EQ(logged.size(), 1) << logged.join('\n').toStdString();
    }
}

TEST(AlertStrip, ComingAndGoingMovesNothingBelowIt)
{
    TRecordingAlertOutput out;
    Evaluator e;
    TfrQuorViewer viewer;
    viewer.resize(1000, 700);
    // The stack must show the viewer's page and the window must be open, or the positions compared
    // below would not come from a finished layout.
    viewer.pStack->setCurrentWidget(viewer.pAll);
    viewer.show();
    QCoreApplication::processEvents();
    // Gives the top left corner of the pages in the viewer's coordinates, after pending layout
    // work has run; without that a shift caused by the strip could be missed.
    const auto pagesAt = [&viewer] {
        QCoreApplication::processEvents();
        return viewer.pgViewerData->mapTo(&viewer, QPoint(0, 0));
    };
    const QPoint hidden = pagesAt();
    e.ev.AllConfirmed = false;
    e.ev.Alerting = true;
    const TQuorViewerSettings s = alertSettings(0);
    viewer.frQuorAlerting->HandlePanicEvaluated(&e.ev, &s);
    ASSERT_TRUE(viewer.frQuorAlerting->IsShown());
    // An unchanged position means that the strip's room is kept free even while it is hidden, so
    // the data does not jump under the user's mouse when an alarm comes.
    EXPECT_EQ(pagesAt(), hidden);
    // The shown strip has its full height and lies above the pages, not over them.
    EXPECT_EQ(viewer.frQuorAlerting->height(), TfrQuorAlerting::ShownHeight);
    // The point just below the strip is compared with the top of the pages: equal or smaller means
    // no overlap.
    EXPECT_LE(viewer.frQuorAlerting->mapTo(&viewer, QPoint(0, TfrQuorAlerting::ShownHeight)).y(), hidden.y());
    uipics::savePictureOf(viewer, "alert_strip_shown");
    viewer.frQuorAlerting->HideAlert();
    EXPECT_EQ(pagesAt(), hidden);
}
