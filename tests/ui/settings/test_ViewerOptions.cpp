// The viewer options dialog: load and OK round trip, the time shift in whole minutes, the
// enabling rules, the sound list and test, and the wave-file check.
#include "model/TQuorViewerSettings.h"
#include "platform/AlertSound.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"
#include "ui/online/QuorAlertSound.h"
#include "ui/settings/TfQuorViewerOptions.h"

#include "online/SoundFixture.h"
#include "TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include "UiPictures.h"

#include <memory>

namespace {

// Replaces the sound folders by a scratch folder with three known names, so the sound list is the
// same on every machine. The files stay empty and serve for their names only. A dialog has to be
// made after this.
struct Theme {
    quortest::ScratchDir dir;
    Theme()
    {
        for (const char *n : {"bell.oga", "dialog-warning.oga", "dialog-error.oga"}) {
            QFile f(dir.file(n));
            f.open(QIODevice::WriteOnly);
        }
        AlertSounds::SetThemeDirs({dir.path()});
    }
    // The folder list is shared by the whole process. It is reset before the member folder is
    // deleted, so later tests don't look in a folder that is gone.
    ~Theme() { AlertSounds::SetThemeDirs({}); }
};

// Settings for the round trip. The receiving object starts with the defaults, so a field the
// dialog forgets is noticed only where the value here differs from its default.
TQuorViewerSettings nonDefaults()
{
    TQuorViewerSettings s;
    s.FlgTimeShiftFromOS = false;
    s.TimeShift = -90;
    s.LowInkPrint = true;
    s.AccAlert = true;
    s.AccType = 1;
    s.AccSysSnd = QStringLiteral("dialog-error");
    s.AccFile = QStringLiteral("/srv/sounds/alarm.wav");
    s.VisualAlert = true;
    s.VisPnlBlink = true;
    // Opposite to the panel's value, so that exchanging the two would show.
    s.VisAppIcoBlink = false;
    s.AlertBehaviour = 1;
    // Bits 0, 2, 5 and 7 are set, which gives both checked and unchecked boxes.
    s.OnlineValuesCols = TOnlineValuesCols(0b10100101);
    s.CsvExport2ColsForDateTime = true;
    // A half is exact in binary, so the plain == of the comparison is enough.
    s.MktActivationEnergy = 120.5;
    s.MktMeasInFahrenheit = true;
    s.OnlineCheckNewDevChansFromHistory = true;
    s.ShowThousandthsSecs = true;
    return s;
}

// Compares the same seventeen fields that nonDefaults sets. A new field of the dialog has to be
// added to both, or its loss goes unnoticed.
bool sameEdited(const TQuorViewerSettings &a, const TQuorViewerSettings &b)
{
    return a.FlgTimeShiftFromOS == b.FlgTimeShiftFromOS && a.TimeShift == b.TimeShift && a.LowInkPrint == b.LowInkPrint &&
           a.AccAlert == b.AccAlert && a.AccType == b.AccType && a.AccSysSnd == b.AccSysSnd && a.AccFile == b.AccFile &&
           a.VisualAlert == b.VisualAlert && a.VisPnlBlink == b.VisPnlBlink && a.VisAppIcoBlink == b.VisAppIcoBlink &&
           a.AlertBehaviour == b.AlertBehaviour && a.OnlineValuesCols == b.OnlineValuesCols &&
           a.CsvExport2ColsForDateTime == b.CsvExport2ColsForDateTime && a.MktActivationEnergy == b.MktActivationEnergy &&
           a.MktMeasInFahrenheit == b.MktMeasInFahrenheit &&
           a.OnlineCheckNewDevChansFromHistory == b.OnlineCheckNewDevChansFromHistory &&
           a.ShowThousandthsSecs == b.ShowThousandthsSecs;
}

} // namespace

// The settings go through the controls and come back by OnApply. The theme comes first because the
// dialog lists its sounds when it is made, and "dialog-error" must be in the list to be selected.
TEST(ViewerOptions, LoadThenOkHandsBackEveryEditedField)
{
    Theme theme;
    TRecordingAlertOutput out;
    const TQuorViewerSettings in = nonDefaults();
    TfQuorViewerSettings dlg;
    dlg.LoadSettings(in);
    EXPECT_DOUBLE_EQ(dlg.eManualShift->value(), -1.5);
    EXPECT_TRUE(dlg.cbIsWarning->isChecked());
    EXPECT_FALSE(dlg.cbIsFresh->isChecked());
    EXPECT_TRUE(dlg.cbMaxVal->isChecked());
    EXPECT_EQ(dlg.cbSystemSounds->currentText(), QStringLiteral("dialog-error"));
    int applied = 0;
    TQuorViewerSettings got;
    // The settings are copied inside the call, as the reference need not stay valid after it.
    dlg.OnApply = [&](QObject *sender, const TQuorViewerSettings &s) {
        EXPECT_EQ(sender, &dlg);
        got.Assign(s);
        ++applied;
    };
    dlg.bOK->click();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(sameEdited(got, in));

    // Cancel applies nothing.
    TfQuorViewerSettings dlg2;
    dlg2.LoadSettings(in);
    // Adds to the same counter, so it must still be 1 after Cancel.
    dlg2.OnApply = [&](QObject *, const TQuorViewerSettings &) { ++applied; };
    dlg2.bCancel->click();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(dlg2.result(), QDialog::Rejected);
}

// The settings hold minutes while the control shows hours, so a shift passes through a fraction
// both ways and may lose neither its sign nor a minute.
TEST(ViewerOptions, TimeShiftKeepsWholeMinutes)
{
    // Minutes divided by 60 with the sign kept: -210 gives -3.5. The case of -30 matters because
    // its whole hours are 0 and can't carry the sign.
    const std::pair<int, double> loads[] = {{90, 1.5}, {-90, -1.5}, {-30, -0.5}, {0, 0}, {345, 5.75}, {-210, -3.5}};
    for (const auto &l : loads)
        EXPECT_DOUBLE_EQ(TfQuorViewerSettings::MinutesToHours(l.first), l.second) << l.first;
    const std::pair<double, int> saves[] = {{1.5, 90}, {-1.5, -90}, {0.5, 30}, {23.5, 1410}, {-23.5, -1410}, {5.75, 345}};
    for (const auto &s : saves)
        EXPECT_EQ(TfQuorViewerSettings::HoursToMinutes(s.first), s.second) << s.first;

    // Shifts the control cannot show exactly come back unchanged when the control is left alone.
    for (int minutes : {345, -90, 45, 7, -1}) {
        // 7 minutes are 0.11666... hours, which a decimal control has to round; at one decimal it
        // would come back as 6. An untouched control must therefore return the loaded minutes, not
        // a converted value.
        TQuorViewerSettings s;
        s.FlgTimeShiftFromOS = false;
        s.TimeShift = minutes;
        TfQuorViewerSettings dlg;
        dlg.LoadSettings(s);
        TQuorViewerSettings back;
        dlg.FillSettings(back);
        EXPECT_EQ(back.TimeShift, minutes);
    }
    TQuorViewerSettings s;
    s.TimeShift = 7;
    TfQuorViewerSettings dlg;
    dlg.LoadSettings(s);
    // The loaded 7 minutes must now give way to 2.0 * 60 = 120.
    dlg.eManualShift->setValue(2.0);
    TQuorViewerSettings back;
    dlg.FillSettings(back);
    EXPECT_EQ(back.TimeShift, 120) << "a changed value is taken from the control";
}

// The alert behaviour is enabled while either kind of alerting is on, the sound controls only with
// the acoustic one, and of the sound list and the file field only the one whose button is chosen.
TEST(ViewerOptions, EnablingFollowsTheAlertingSwitches)
{
    Theme theme;
    TfQuorViewerSettings dlg;
    TQuorViewerSettings s;
    s.AccAlert = false;
    s.VisualAlert = false;
    s.AlertBehaviour = 1;
    dlg.LoadSettings(s);
    EXPECT_FALSE(dlg.rbAlertDuringAnyPanic->isEnabled());
    EXPECT_FALSE(dlg.lAlertingBehaviour->isEnabled());
    EXPECT_FALSE(dlg.bSoundTest->isEnabled());
    EXPECT_FALSE(dlg.cbPanelBlink->isEnabled());
    EXPECT_TRUE(dlg.eManualShift->isEnabled() == false) << "automatic time shift";
    TQuorViewerSettings back;
    dlg.FillSettings(back);
    EXPECT_EQ(back.AlertBehaviour, 1) << "disabled buttons keep their state";

    // setChecked sends the same toggled signal as a user's click, so the rules run without calling
    // a handler.
    dlg.cbAccousticAlerting->setChecked(true);
    EXPECT_TRUE(dlg.rbAlertDuringAnyPanic->isEnabled());
    EXPECT_TRUE(dlg.cbSystemSounds->isEnabled());
    EXPECT_FALSE(dlg.eSoundFile->isEnabled());
    dlg.rbSoundFile->setChecked(true);
    EXPECT_FALSE(dlg.cbSystemSounds->isEnabled());
    EXPECT_TRUE(dlg.eSoundFile->isEnabled());
    EXPECT_TRUE(dlg.bOpenSoundFile->isEnabled());
    // The sound file button is still the chosen one but must be disabled now, while visual
    // alerting alone keeps the behaviour buttons enabled.
    dlg.cbAccousticAlerting->setChecked(false);
    dlg.cbVisualAlerting->setChecked(true);
    EXPECT_TRUE(dlg.cbTrayIconBlink->isEnabled());
    EXPECT_TRUE(dlg.rbAlertUntilUserConfirm->isEnabled());
    EXPECT_FALSE(dlg.rbSoundFile->isEnabled());
    dlg.rbManual->setChecked(true);
    EXPECT_TRUE(dlg.eManualShift->isEnabled());
}

TEST(ViewerOptions, SoundListAliasesAndTheSoundTest)
{
    Theme theme;
    TRecordingAlertOutput out;
    TfQuorViewerSettings dlg;
    EXPECT_EQ(dlg.cbSystemSounds->count(), 3);
    // The names without their suffix and in alphabetical order, not the order in which the theme
    // wrote the files.
    EXPECT_EQ(dlg.SoundAliases, (QStringList{"bell", "dialog-error", "dialog-warning"}));
    EXPECT_EQ(dlg.bSoundTest->text(), QStringLiteral("Test sound"));

    TQuorViewerSettings s;
    s.AccAlert = true;
    s.AccSysSnd = QStringLiteral("SystemExclamation");  // the older alias names its theme sound
    dlg.LoadSettings(s);
    EXPECT_EQ(dlg.GetSelectedSoundAlias(), QStringLiteral("dialog-warning"));
    s.AccSysSnd = QStringLiteral("NoSuchSound");
    dlg.LoadSettings(s);
    // An unknown name leaves nothing selected instead of falling back to the first sound, which
    // would then be saved as if chosen.
    EXPECT_EQ(dlg.cbSystemSounds->currentIndex(), -1);
    TQuorViewerSettings back;
    dlg.FillSettings(back);
    EXPECT_EQ(back.AccSysSnd, QString()) << "a missing alias is saved empty";

    // The last load left no selection, and the test needs a sound to play.
    dlg.cbSystemSounds->setCurrentIndex(0);
    dlg.bSoundTest->click();
    EXPECT_TRUE(dlg.SoundTestRunning);
    EXPECT_EQ(dlg.bSoundTest->text(), QStringLiteral("Stop test"));
    EXPECT_EQ(out.Calls.last(), QStringLiteral("alias:bell"));
    // The same button stops a running test.
    dlg.bSoundTest->click();
    EXPECT_FALSE(dlg.SoundTestRunning);
    EXPECT_FALSE(out.Playing);
    EXPECT_EQ(dlg.bSoundTest->text(), QStringLiteral("Test sound"));

    dlg.rbSoundFile->setChecked(true);
    dlg.eSoundFile->setText("/srv/a.wav");
    dlg.bSoundTest->click();
    EXPECT_EQ(out.Calls.last(), QStringLiteral("file:/srv/a.wav"));
    // Closed while the file is still playing: the dialog itself has to stop the output it started.
    dlg.reject();
    EXPECT_FALSE(out.Playing) << "closing the dialog stops its test";
}

TEST(ViewerOptions, TestSoundWithTheRealOutputNeitherCrashesNorHangs)
{
    // The installed theme and a real wave file through the real output: on a machine without
    // audio the test sound cannot play, and the dialog stays usable.
    quortest::ScratchDir dir;
    const QString wave = dir.file("alarm.wav");
    ASSERT_TRUE(soundfix::writeWave(wave));
    QStringList logged;
    // The log function writes to the list above, which must outlive the player and is therefore
    // declared before it.
    auto sound = std::make_unique<TQuorAlertSound>(nullptr, TQuorSoundPlayer::BackendFactory{},
                                                   [&logged](const QString &l) { logged << l; });
    // The output is shared by the process, so the previous one is kept to be put back.
    IAlertOutput *prev = setAlertOutput(sound.get());
    {
        TfQuorViewerSettings dlg;
        TQuorViewerSettings s;
        s.AccAlert = true;
        s.AccSysSnd = QStringLiteral("dialog-warning");
        dlg.LoadSettings(s);
        dlg.show();
        // Goes from theme sound to file and back, so each change of source happens once on the
        // same player.
        for (bool file : {false, true, false}) {
            if (file) {
                dlg.rbSoundFile->setChecked(true);
                dlg.eSoundFile->setText(wave);
            } else {
                dlg.rbSystemSound->setChecked(true);
            }
            dlg.bSoundTest->click();
            EXPECT_EQ(dlg.bSoundTest->text(), QStringLiteral("Stop test"));
            // The player works on its own thread; its pending work must be done before the result
            // is looked at.
            ASSERT_TRUE(sound->Player().WaitIdle());
            QElapsedTimer t;
            t.start();
            // A failure is reported to the dialog through the event loop, so events are processed
            // for 200 ms to let it arrive.
            while (t.elapsed() < 200) {
                QCoreApplication::processEvents();
                QThread::msleep(5);
            }
            // Clicking a test that has already ended would start a new one.
            if (dlg.SoundTestRunning)  // a sound that cannot play has ended the test itself
                dlg.bSoundTest->click();
            EXPECT_EQ(dlg.bSoundTest->text(), QStringLiteral("Test sound"));
            EXPECT_FALSE(sound->SoundPlaying());
        }
        dlg.reject();
    }
    // Put back while the sound object still exists, so the shared pointer doesn't refer to a
    // deleted one.
    setAlertOutput(prev);
    sound.reset();  // the player's thread has ended: every log line is in
    if (!soundfix::audioPresent()) {
        // Three attempts may log one line at most, so a machine without audio doesn't fill the
        // log.
        EXPECT_LE(logged.size(), 1) << logged.join('\n').toStdString();
    }
}

TEST(ViewerOptions, OnlyWaveFilesAreAccepted)
{
    ScriptedUiSeam seam;
    TfQuorViewerSettings dlg;
    // A refused choice must leave this earlier path as it was.
    dlg.eSoundFile->setText("/old.wav");
    seam.queueFileName("/music/alarm.mp3");
    dlg.bOpenSoundFileClick();
    EXPECT_EQ(dlg.eSoundFile->text(), QStringLiteral("/old.wav"));
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Warning);
    EXPECT_EQ(seam.boxes[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(seam.boxes[0].text, QStringLiteral("Only *.wav files are allowed!"));
    ASSERT_EQ(seam.fileDialogs.size(), 1u);
    EXPECT_EQ(seam.fileDialogs[0].filter, QStringLiteral("Sound files (*.wav *.WAV)"));

    // The suffix is compared without regard to case, and the box count stays at one because this
    // choice brings no warning.
    seam.queueFileName("/sounds/ALARM.WAV");
    dlg.bOpenSoundFileClick();
    EXPECT_EQ(dlg.eSoundFile->text(), QStringLiteral("/sounds/ALARM.WAV"));
    EXPECT_EQ(seam.boxes.size(), 1u);
}

// Needs a machine without audio, as the failure comes from the real output.
TEST(ViewerOptions, ATestSoundThatCannotPlayEndsTheTestAndSaysSo)
{
    if (soundfix::audioPresent())
        GTEST_SKIP() << "this machine can play sound";
    quortest::ScratchDir dir;
    auto sound = std::make_unique<TQuorAlertSound>(nullptr, TQuorSoundPlayer::BackendFactory{},
                                                   [](const QString &) {});
    IAlertOutput *prev = setAlertOutput(sound.get());
    {
        TfQuorViewerSettings dlg;
        TQuorViewerSettings s;
        s.AccAlert = true;
        s.AccSysSnd = QStringLiteral("dialog-warning");
        dlg.LoadSettings(s);
        // Shown because isVisible is false for a label in a hidden window.
        dlg.show();
        // The failure persists: the second try fails as the first did, and says so again.
        for (int round = 0; round < 2; ++round) {
            // The old notice must be cleared during the click itself. The new failure arrives
            // later through the event loop, so the text is checked before events run.
            dlg.bSoundTest->click();
            EXPECT_TRUE(dlg.lSoundTestInfo->text().isEmpty()) << "a new test starts without the old notice";
            EXPECT_TRUE(QTest::qWaitFor([&dlg] { return !dlg.SoundTestRunning; }, 20000));
            EXPECT_EQ(dlg.bSoundTest->text(), QStringLiteral("Test sound"));
            EXPECT_TRUE(dlg.lSoundTestInfo->isVisible());
            EXPECT_TRUE(dlg.lSoundTestInfo->text().contains("cannot be played")) << dlg.lSoundTestInfo->text().toStdString();
            // Readable where it stands: whole inside the dialog, all its lines, in a few lines
            // under the button, which keeps its own size.
            QCoreApplication::processEvents();
            QLabel &info = *dlg.lSoundTestInfo;
            // The label's rectangle in the dialog's coordinates, since its own position is
            // relative to its parent.
            const QRect inDialog(info.mapTo(&dlg, QPoint(0, 0)), info.size());
            EXPECT_TRUE(dlg.rect().contains(inDialog));
            // The height the wrapped text needs at the present width; anything less would cut off
            // lines.
            EXPECT_GE(info.height(), info.heightForWidth(info.width()));
            EXPECT_LE(info.height(), 4 * info.fontMetrics().lineSpacing()) << "squeezed into a narrow column";
            EXPECT_GT(inDialog.top(), dlg.bSoundTest->mapTo(&dlg, QPoint(0, 0)).y());
            EXPECT_EQ(dlg.bSoundTest->height(), dlg.bSoundTest->sizeHint().height());
        }
        uipics::savePictureOf(dlg, "viewer_options_sound_test_failed");
        dlg.reject();
    }
    // The dialog is gone and the sound object still exists, so neither side is left with a dead
    // output.
    setAlertOutput(prev);
}
