/*
 * Builds a modal options dialog from nested group boxes on two tabs and moves a settings object
 * into its controls and back. The caller constructs the dialog, loads the settings into it and
 * sets the apply callback; OK reads the controls into a fresh settings object, passes it to the
 * callback and closes. Toggled radio buttons and check boxes lead to one method that works out
 * afresh which controls are enabled. The sound test is a small state machine made of a running
 * flag, the button's caption and a polling timer, and closing or destroying the dialog ends it.
 * Because wrapped texts change height with width, the dialog is also fitted to its tallest page
 * when shown.
 */
#include "ui/settings/TfQuorViewerOptions.h"

#include "platform/AlertSound.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// The class declares no Q_OBJECT, so an inherited tr() would look texts up under QDialog's
// context. This names the context explicitly; a text without a translation comes back as it was
// passed in.
QString trv(const char *s)
{
    return QCoreApplication::translate("TfQuorViewerSettings", s);
}

// Word wrap makes the label's height depend on its width, which is why FitPagesToText has to ask
// the page layouts for their height at a given width.
QLabel *note(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}
} // namespace

// The order matters: the pages and buttons must exist before InitControls fills them and
// ConnectControls wires them. The defaults checked while building emit their signals before
// anything is connected, so the closing UpdateEnabling is what first brings the enabled states in
// line with them.
TfQuorViewerSettings::TfQuorViewerSettings(QWidget *AParent) : QDialog(AParent)
{
    setWindowTitle(trv("Viewer options"));
    setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint) & ~Qt::WindowContextHelpButtonHint &
                   ~Qt::WindowMinMaxButtonsHint);
    auto *lay = new QVBoxLayout(this);
    pgSettings = new QTabWidget(this);
    lay->addWidget(pgSettings, 1);
    BuildOnlineAcqPage();
    BuildOthersPage();
    lay->addLayout(BuildButtons());
    InitControls();
    ConnectControls();
    UpdateEnabling();
}

// The spin box holds hours with two decimals and clamps to -23.5..23.5. A loaded shift outside
// that range is therefore shown clamped, and FillSettings relies on the remembered minutes to keep
// it intact.
QGroupBox *TfQuorViewerSettings::BuildTimeShiftGroup(QWidget *APage)
{
    auto *gShift = new QGroupBox(trv("Time shift settings"), APage);
    auto *sl = new QGridLayout(gShift);
    rbAuto = new QRadioButton(trv("Automatically shift time to current locale according to operating system"), gShift);
    rbManual = new QRadioButton(trv("Manual time shift:"), gShift);
    rbAuto->setChecked(true);
    eManualShift = new QDoubleSpinBox(gShift);
    eManualShift->setRange(-23.5, 23.5);
    eManualShift->setSingleStep(0.5);
    eManualShift->setDecimals(2);
    sl->addWidget(rbAuto, 0, 0, 1, 4);
    sl->addWidget(rbManual, 1, 0);
    sl->addWidget(eManualShift, 1, 1);
    sl->addWidget(new QLabel(trv("hours"), gShift), 1, 2);
    sl->addWidget(new QLabel(trv("(0=UTC, 1=Central europe, etc.)"), gShift), 1, 3);
    sl->addWidget(note(trv("These settings apply only for devices without its own time (transmitter Lumo, Dunmo, Varpo)."),
                       gShift), 2, 0, 1, 4);
    // The group belongs to the dialog while the buttons belong to the group box. Its exclusivity
    // also means that the checked button cannot be unchecked directly, only by checking the other
    // one, which LoadSettings has to respect.
    auto *shiftGroup = new QButtonGroup(this);
    shiftGroup->addButton(rbAuto);
    shiftGroup->addButton(rbManual);
    return gShift;
}

// The counter r is the grid row: it is incremented on the last widget of a row, so widgets sharing
// a row use plain r before that. A new row can be inserted without renumbering those below it.
QGroupBox *TfQuorViewerSettings::BuildAlertingGroup(QWidget *APage)
{
    auto *gAlert = new QGroupBox(trv("Alerting options"), APage);
    auto *al = new QGridLayout(gAlert);
    lAlertingBehaviour = new QLabel(trv("Alerting behaviour"), gAlert);
    rbAlertDuringAnyPanic =
        new QRadioButton(trv("Alerting is ON during any danger exists (alarm on, error value, value not fresh...)"), gAlert);
    rbAlertUntilUserConfirm =
        new QRadioButton(trv("Alerting is ON until user confirm (confirmation is logged into CSV file)"), gAlert);
    rbAlertUntilUserConfirm->setChecked(true);
    // Two independent choices, behaviour and sound source, share one parent widget. Without
    // separate button groups Qt would treat all four radio buttons as one exclusive set, and
    // choosing a sound source would clear the behaviour.
    auto *behGroup = new QButtonGroup(this);
    behGroup->addButton(rbAlertDuringAnyPanic);
    behGroup->addButton(rbAlertUntilUserConfirm);
    cbAccousticAlerting = new QCheckBox(trv("Accousting alerting"), gAlert);
    rbSystemSound = new QRadioButton(trv("System sound:"), gAlert);
    cbSystemSounds = new QComboBox(gAlert);
    rbSoundFile = new QRadioButton(trv("Other sound:"), gAlert);
    eSoundFile = new QLineEdit(gAlert);
    bOpenSoundFile = new QPushButton(QStringLiteral("..."), gAlert);
    bOpenSoundFile->setFixedWidth(30);
    auto *sndGroup = new QButtonGroup(this);
    sndGroup->addButton(rbSystemSound);
    sndGroup->addButton(rbSoundFile);
    rbSystemSound->setChecked(true);
    // Created without a caption: InitControls sets it, and the sound test later switches it
    // between the start and stop texts.
    bSoundTest = new QPushButton(gAlert);
    cbVisualAlerting = new QCheckBox(trv("Visual alerting (red panel with text !!!ALARM!!! will be displayed)"), gAlert);
    cbPanelBlink = new QCheckBox(trv("Red panel is blinking"), gAlert);
    cbTrayIconBlink = new QCheckBox(trv("Application icon in tray is blinking"), gAlert);
    int r = 0;
    al->addWidget(lAlertingBehaviour, r++, 0, 1, 4);
    al->addWidget(rbAlertDuringAnyPanic, r++, 0, 1, 4);
    al->addWidget(rbAlertUntilUserConfirm, r++, 0, 1, 4);
    al->addWidget(cbAccousticAlerting, r++, 0, 1, 4);
    al->addWidget(rbSystemSound, r, 0);
    al->addWidget(cbSystemSounds, r++, 1, 1, 2);
    al->addWidget(rbSoundFile, r, 0);
    al->addWidget(eSoundFile, r, 1);
    al->addWidget(bOpenSoundFile, r++, 2);
    al->addWidget(bSoundTest, r++, 1);
    // Under the button, as wide as the sound rows: read at a glance, and the button keeps its
    // place and size. Hidden while there is nothing to say.
    lSoundTestInfo = new QLabel(gAlert);
    lSoundTestInfo->setObjectName("lSoundTestInfo");
    lSoundTestInfo->setWordWrap(true);
    QPalette warn = lSoundTestInfo->palette();
    warn.setColor(QPalette::WindowText, Qt::darkRed);
    lSoundTestInfo->setPalette(warn);
    lSoundTestInfo->hide();
    al->addWidget(lSoundTestInfo, r++, 1, 1, 3);
    al->addWidget(cbVisualAlerting, r++, 0, 1, 4);
    al->addWidget(cbPanelBlink, r++, 0, 1, 4);
    al->addWidget(cbTrayIconBlink, r++, 0, 1, 4);
    return gAlert;
}

// The check boxes must be created before the loop, because ColumnBox hands out these very
// pointers. Their captions follow in InitControls.
QGroupBox *TfQuorViewerSettings::BuildColumnsGroup(QWidget *APage)
{
    auto *gCols = new QGroupBox(trv("Visibility of extra columns at online data"), APage);
    auto *cl = new QGridLayout(gCols);
    cl->addWidget(note(trv("(Device, Channel and Value columns are always visible)"), gCols), 0, 0, 1, 4);
    cbIsWarning = new QCheckBox(gCols);
    cbIsFresh = new QCheckBox(gCols);
    cbIsAlrm = new QCheckBox(gCols);
    cbSmplDate = new QCheckBox(gCols);
    cbAge = new QCheckBox(gCols);
    cbMsg = new QCheckBox(gCols);
    cbMinVal = new QCheckBox(gCols);
    cbMaxVal = new QCheckBox(gCols);
    // Four boxes to a row, beneath the note in row 0: index 5 lands in row 1 + 5/4 = 2, column 5 %
    // 4 = 1. The position follows the column index, not the order of creation above.
    for (int b = 0; b < OnlineValuesColCount; ++b)
        cl->addWidget(ColumnBox(b), 1 + b / 4, b % 4);
    return gCols;
}

QGroupBox *TfQuorViewerSettings::BuildPrintGroup(QWidget *APage)
{
    auto *gPrint = new QGroupBox(trv("Print settings"), APage);
    auto *pl = new QVBoxLayout(gPrint);
    cbLowInkPrint = new QCheckBox(trv("Ink saving print of data in table"), gPrint);
    pl->addWidget(cbLowInkPrint);
    pl->addWidget(note(trv("(less highlights is used like no bacground, etc.)"), gPrint));
    return gPrint;
}

QGroupBox *TfQuorViewerSettings::BuildOtherGroup(QWidget *APage)
{
    auto *gOther = new QGroupBox(trv("Other settings"), APage);
    auto *gl = new QVBoxLayout(gOther);
    cbOnlineChecksNewDevChansFromHistory = new QCheckBox(gOther);
    gl->addWidget(cbOnlineChecksNewDevChansFromHistory);
    gl->addWidget(note(trv("If enabled, online data refresh processing (every 5s) will also checks if some new device or "
                           "channel was added to the database. If so, you will be informed by blinking \"refresh\" button "
                           "above channel/devices tree."),
                       gOther));
    cbShowThousandthsSecs = new QCheckBox(gOther);
    gl->addWidget(cbShowThousandthsSecs);
    gl->addWidget(note(trv("If enabled, thousandths of seconds will be showed in the date time column in history table."),
                       gOther));
    // The interval is remembered at every change; whether it comes back at the next start is
    // the user's choice.
    cbLoadLastInterval = new QCheckBox(tr("Restore the last chosen interval when the viewer starts"), gOther);
    cbLoadLastInterval->setObjectName("cbLoadLastInterval");
    gl->addWidget(cbLoadLastInterval);
    return gOther;
}

QGroupBox *TfQuorViewerSettings::BuildCsvGroup(QWidget *APage)
{
    auto *gCsv = new QGroupBox(trv("CSV export settings"), APage);
    auto *csl = new QVBoxLayout(gCsv);
    cbCsvDateTomeTo2Cols = new QCheckBox(trv("Split \"datetime\" to two columns \"date\" and \"time\""), gCsv);
    csl->addWidget(cbCsvDateTomeTo2Cols);
    return gCsv;
}

// The limits come from the settings class, so the control cannot hand on an energy outside them. A
// loaded value beyond a limit is clamped by the spin box and, unlike the time shift, is handed on
// clamped by OK.
QGroupBox *TfQuorViewerSettings::BuildMktGroup(QWidget *APage)
{
    auto *gMkt = new QGroupBox(trv("MKT (Mean kinetic temperature) statistics settings"), APage);
    auto *mkl = new QGridLayout(gMkt);
    eMktActivationEnergy = new QDoubleSpinBox(gMkt);
    eMktActivationEnergy->setRange(TQuorViewerSettings::MktActivationEnergyMin, TQuorViewerSettings::MktActivationEnergyMax);
    eMktActivationEnergy->setDecimals(3);
    mkl->addWidget(new QLabel(trv("Activation energy:"), gMkt), 0, 0);
    mkl->addWidget(eMktActivationEnergy, 0, 1);
    mkl->addWidget(new QLabel(trv("kJ/mol"), gMkt), 0, 2);
    mkl->addWidget(note(trv("Note: MKT statistic is counted for all analog channels although it make sense only for "
                            "temperature channels. Standardly is supposed, that temperature is in Celsius degrees. If you "
                            "are measuring in Fahrenheits enable following choice."),
                        gMkt), 1, 0, 1, 3);
    cbMktMeasInFahrenheit = new QCheckBox(trv("Input data are in Fahrenheits"), gMkt);
    mkl->addWidget(cbMktMeasInFahrenheit, 2, 0, 1, 3);
    return gMkt;
}

// Added first, which gives this page tab index 0, the one InitControls selects. The stretch at the
// end takes up spare height so that the groups stay together at the top.
void TfQuorViewerSettings::BuildOnlineAcqPage()
{
    tsOnlineAcq = new QWidget(pgSettings);
    auto *ol = new QVBoxLayout(tsOnlineAcq);
    ol->addWidget(BuildTimeShiftGroup(tsOnlineAcq));
    ol->addWidget(BuildAlertingGroup(tsOnlineAcq));
    ol->addStretch(1);
    pgSettings->addTab(tsOnlineAcq, trv("Online acquisition"));
}

void TfQuorViewerSettings::BuildOthersPage()
{
    tsOthers = new QWidget(pgSettings);
    auto *xl = new QVBoxLayout(tsOthers);
    xl->addWidget(BuildColumnsGroup(tsOthers));
    xl->addWidget(BuildPrintGroup(tsOthers));
    xl->addWidget(BuildOtherGroup(tsOthers));
    xl->addWidget(BuildCsvGroup(tsOthers));
    xl->addWidget(BuildMktGroup(tsOthers));
    xl->addStretch(1);
    pgSettings->addTab(tsOthers, trv("Others"));
}

// The layout is created without a parent; the constructor's addLayout takes ownership of it. The
// buttons are children of the dialog from the start, and their clicks are connected in
// ConnectControls.
QHBoxLayout *TfQuorViewerSettings::BuildButtons()
{
    auto *bl = new QHBoxLayout;
    bl->addStretch(1);
    bOK = new QPushButton(trv("OK"), this);
    bOK->setDefault(true);
    bCancel = new QPushButton(trv("Cancel"), this);
    bl->addWidget(bOK);
    bl->addWidget(bCancel);
    return bl;
}

// Needs all controls built, since it dereferences them without checks. It appends to the sound
// list and to SoundAliases, so a second call would double the entries.
void TfQuorViewerSettings::InitControls()
{
    pgSettings->setCurrentIndex(0);
    cbIsWarning->setText(rs(rsid::OnlColWarning));
    cbIsFresh->setText(rs(rsid::OnlColFresh));
    cbIsAlrm->setText(rs(rsid::OnlColAlarm));
    cbSmplDate->setText(rs(rsid::OnlColSampleDate));
    cbAge->setText(rs(rsid::OnlColDelivered));
    cbMsg->setText(rs(rsid::OnlColWarningMsg));
    cbMinVal->setText(rs(rsid::OnlColMinValue));
    cbMaxVal->setText(rs(rsid::OnlColMaxValue));
    cbOnlineChecksNewDevChansFromHistory->setText(trv("Check new devices and channels during online refresh"));
    cbShowThousandthsSecs->setText(trv("Show thousandths of seconds"));
    bSoundTest->setText(rs(rsid::SoundTest));
    SoundTestRunning = false;
    // The combo box and SoundAliases run in parallel: item i shows the name whose alias is
    // SoundAliases[i]. Sorting the box or adding an item to one of the two alone would make the
    // selection yield the wrong alias.
    for (const AlertSounds::TSoundEntry &e : AlertSounds::SystemSounds()) {
        cbSystemSounds->addItem(e.DisplayName);
        SoundAliases << e.Alias;
    }
    // A combo box selects its first item as soon as one is added. Clearing that leaves no sound
    // chosen until SelectSoundAlias finds one.
    cbSystemSounds->setCurrentIndex(-1);
}

// Runs once, from the constructor; a second call would connect the handlers again, and one click
// on the test button would then start and at once stop the sound.
void TfQuorViewerSettings::ConnectControls()
{
    auto enabling = [this] { UpdateEnabling(); };
    // Switching a radio pair toggles both buttons, so the handler runs twice. That does no harm,
    // because UpdateEnabling derives its result from the checked states alone.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{rbAuto, rbManual, cbAccousticAlerting, cbVisualAlerting,
                                                                       rbSystemSound, rbSoundFile})
        connect(b, &QAbstractButton::toggled, this, enabling);
    connect(bOK, &QPushButton::clicked, this, [this] { SlotGuard::run([this] { bOKClick(); }); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bSoundTest, &QPushButton::clicked, this, [this] { SlotGuard::run([this] { bSoundTestClick(); }); });
    // The sound starts in the background; one that turns out not to play ends the test and
    // says so here, not only in the log.
    tmrSoundTest = new QTimer(this);
    tmrSoundTest->setInterval(100);
    // The timer is not stopped by StopSoundTest; it stops itself on the first tick that finds the
    // flag cleared. While the flag is set, a tick that finds no sound playing counts as a failure,
    // so a test sound is expected to go on until it is stopped.
    connect(tmrSoundTest, &QTimer::timeout, this, [this] {
        if (!SoundTestRunning) {
            tmrSoundTest->stop();
            return;
        }
        if (alertOutput().SoundPlaying())
            return;
        // Ends the test first, so that the button offers a new start by the time the notice
        // appears. The next tick then sees the cleared flag and stops the timer.
        StopSoundTest();
        ShowSoundTestInfo(tr("The sound cannot be played: no audio device or sound server is "
                             "available, or the sound cannot be read."));
    });
    connect(bOpenSoundFile, &QPushButton::clicked, this, [this] { SlotGuard::run([this] { bOpenSoundFileClick(); }); });
}

// Covers a dialog destroyed without passing through done(). The child widgets still exist here,
// since the base class deletes them later, so StopSoundTest may still set the button's caption.
TfQuorViewerSettings::~TfQuorViewerSettings()
{
    StopSoundTest();
}

// The fit waits for the show event because it measures the page at its actual width.
void TfQuorViewerSettings::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    FitPagesToText();
}

// Takes the shown page as the measure for all pages. With a shown height of 400 and pages needing
// 380 and 460, grow becomes 60 and the dialog gets 60 higher. As grow starts at 0, a page with
// room to spare never shrinks the dialog.
void TfQuorViewerSettings::FitPagesToText()
{
    // The wrapped notes need more height the narrower they are, which the tab pages' size
    // hints do not pass on to the dialog: it grows to what its tallest page needs at the width
    // the pages have, and is kept from being made smaller than that.
    const QWidget *shown = pgSettings->currentWidget();
    if (!shown)
        return;
    int grow = 0;
    for (int i = 0; i < pgSettings->count(); ++i) {
        const QLayout *l = pgSettings->widget(i)->layout();
        if (!l)
            continue;
        // A layout without wrapped content has no height for width, so its minimum height is used
        // instead.
        const int need = l->hasHeightForWidth() ? l->totalHeightForWidth(shown->width())
                                                : l->totalMinimumSize().height();
        grow = std::max(grow, need - shown->height());
    }
    if (grow > 0)
        resize(width(), height() + grow);
    // Must follow the resize, so that the enlarged size becomes the lower limit.
    setMinimumSize(size());
}

// The one mapping between column index and check box, shared by the grid, LoadSettings and
// FillSettings, so they cannot disagree. An index without its own case yields cbMaxVal, so a new
// column needs a case here or it would share that box.
QCheckBox *TfQuorViewerSettings::ColumnBox(int ABit) const
{
    switch (ABit) {
    case ovcIsWarn: return cbIsWarning;
    case ovcIsFresh: return cbIsFresh;
    case ovcIsAlrm: return cbIsAlrm;
    case ovcSmplDate: return cbSmplDate;
    case ovcFreshness: return cbAge;
    case ovcMsg: return cbMsg;
    case ovcMinVal: return cbMinVal;
    default: return cbMaxVal;
    }
}

// The divisor is a double so that parts of an hour survive: -90 minutes give -1.5, where integer
// division would give -1.
double TfQuorViewerSettings::MinutesToHours(int AMinutes)
{
    return AMinutes / 60.0;
}

int TfQuorViewerSettings::HoursToMinutes(double AHours)
{
    return int(std::lround(AHours * 60.0));
}

// Reads the text as pairs of description and patterns; a last part without a partner is dropped.
// "Sounds (*.wav;*.mp3)|*.wav;*.mp3|All|*.*" becomes "Sounds (*.wav *.mp3);;All (*.*)".
QString TfQuorViewerSettings::QtFilterOf(const QString &AResourceFilter)
{
    const QStringList parts = AResourceFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        QStringList patterns;
        const int open = desc.indexOf(QLatin1Char('('));
        // Patterns already in the description's brackets are taken out and joined with those of
        // the second part, so the result has one bracket instead of two. The length size - open -
        // 2 leaves out both brackets.
        if (open >= 0 && desc.endsWith(QLatin1Char(')'))) {
            patterns = desc.mid(open + 1, desc.size() - open - 2).split(QRegularExpression(QStringLiteral("[;\\s]+")),
                                                                         Qt::SkipEmptyParts);
            desc = desc.left(open).trimmed();
        }
        for (const QString &p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!patterns.contains(p.trimmed()))
                patterns << p.trimmed();
        out << desc + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

// With nothing selected the index is -1 and the result is a null string, which FillSettings and
// the sound test pass on as it is.
QString TfQuorViewerSettings::GetSelectedSoundAlias() const
{
    const int i = cbSystemSounds->currentIndex();
    return i >= 0 && i < SoundAliases.size() ? SoundAliases[i] : QString();
}

// An alias that matches directly wins; the translated theme name is tried only if the first pass
// found nothing. If neither matches, found stays -1 and the selection is cleared, so no sound of
// an earlier load remains selected.
void TfQuorViewerSettings::SelectSoundAlias(const QString &AAlias)
{
    int found = -1;
    for (int i = 0; i < SoundAliases.size() && found < 0; ++i)
        if (SoundAliases[i].compare(AAlias, Qt::CaseInsensitive) == 0)
            found = i;
    // An alias of the older settings names its theme sound.
    const QString theme = AlertSounds::ThemeNameOf(AAlias);
    for (int i = 0; i < SoundAliases.size() && found < 0; ++i)
        if (SoundAliases[i].compare(theme, Qt::CaseInsensitive) == 0)
            found = i;
    cbSystemSounds->setCurrentIndex(found);
}

// Call it before showing the dialog or at any later time; it overwrites whatever the controls
// hold, edits included. It also records the time shift that FillSettings compares against.
void TfQuorViewerSettings::LoadSettings(const TQuorViewerSettings &s)
{
    rbAuto->setChecked(s.FlgTimeShiftFromOS);
    // Both calls are needed: an exclusive group ignores unchecking its checked button, so when the
    // shift is manual the first call may do nothing and this one makes the switch.
    rbManual->setChecked(!s.FlgTimeShiftFromOS);
    m_loadedShift = s.TimeShift;
    eManualShift->setValue(MinutesToHours(s.TimeShift));
    // Read back from the control rather than computed, so it carries the same rounding and
    // clamping. The exact comparison of doubles in FillSettings depends on that. For 1500 minutes
    // the control shows 23.5, not 25, and 23.5 is what is remembered.
    m_loadedShiftHours = eManualShift->value();
    cbLowInkPrint->setChecked(s.LowInkPrint);
    cbAccousticAlerting->setChecked(s.AccAlert);
    // Values other than 1 count as the system sound; the alert behaviour below treats its other
    // values as waiting for the user's confirmation in the same way. FillSettings writes back 0 or
    // 1.
    if (s.AccType == 1)
        rbSoundFile->setChecked(true);
    else
        rbSystemSound->setChecked(true);
    SelectSoundAlias(s.AccSysSnd);
    eSoundFile->setText(s.AccFile);
    cbVisualAlerting->setChecked(s.VisualAlert);
    cbPanelBlink->setChecked(s.VisPnlBlink);
    cbTrayIconBlink->setChecked(s.VisAppIcoBlink);
    if (s.AlertBehaviour == 1)
        rbAlertDuringAnyPanic->setChecked(true);
    else
        rbAlertUntilUserConfirm->setChecked(true);
    for (int b = 0; b < OnlineValuesColCount; ++b)
        ColumnBox(b)->setChecked(s.OnlineValuesCols[std::size_t(b)]);
    cbCsvDateTomeTo2Cols->setChecked(s.CsvExport2ColsForDateTime);
    eMktActivationEnergy->setValue(s.MktActivationEnergy);
    cbMktMeasInFahrenheit->setChecked(s.MktMeasInFahrenheit);
    cbOnlineChecksNewDevChansFromHistory->setChecked(s.OnlineCheckNewDevChansFromHistory);
    cbShowThousandthsSecs->setChecked(s.ShowThousandthsSecs);
    cbLoadLastInterval->setChecked(s.LoadLastIntervalOnFullRefresh);
    UpdateEnabling();
}

// Reads disabled controls as well, so switching the sound off keeps the chosen file, and the
// automatic time shift keeps the manual one. Fields without a control here are left as the caller
// passed them.
void TfQuorViewerSettings::FillSettings(TQuorViewerSettings &s) const
{
    s.FlgTimeShiftFromOS = rbAuto->isChecked();
    // The shown hours are rounded; an unchanged control keeps the minutes it was loaded with.
    s.TimeShift = eManualShift->value() == m_loadedShiftHours ? m_loadedShift : HoursToMinutes(eManualShift->value());
    s.LowInkPrint = cbLowInkPrint->isChecked();
    s.AccAlert = cbAccousticAlerting->isChecked();
    s.AccType = rbSoundFile->isChecked() ? 1 : 0;
    s.AccSysSnd = GetSelectedSoundAlias();
    s.AccFile = eSoundFile->text();
    s.VisualAlert = cbVisualAlerting->isChecked();
    s.VisPnlBlink = cbPanelBlink->isChecked();
    s.VisAppIcoBlink = cbTrayIconBlink->isChecked();
    s.AlertBehaviour = rbAlertDuringAnyPanic->isChecked() ? 1 : 0;
    TOnlineValuesCols cols;
    for (int b = 0; b < OnlineValuesColCount; ++b)
        cols[std::size_t(b)] = ColumnBox(b)->isChecked();
    s.OnlineValuesCols = cols;
    s.CsvExport2ColsForDateTime = cbCsvDateTomeTo2Cols->isChecked();
    s.MktActivationEnergy = eMktActivationEnergy->value();
    s.MktMeasInFahrenheit = cbMktMeasInFahrenheit->isChecked();
    s.OnlineCheckNewDevChansFromHistory = cbOnlineChecksNewDevChansFromHistory->isChecked();
    s.ShowThousandthsSecs = cbShowThousandthsSecs->isChecked();
    s.LoadLastIntervalOnFullRefresh = cbLoadLastInterval->isChecked();
}

// Changes enabled states but no values, and may be called at any time after the controls are
// built. The behaviour choice applies to both kinds of alert: with sound off and the visual alert
// on, the sound rows are disabled but the behaviour buttons stay usable.
void TfQuorViewerSettings::UpdateEnabling()
{
    eManualShift->setEnabled(rbManual->isChecked());
    const bool acc = cbAccousticAlerting->isChecked();
    rbSystemSound->setEnabled(acc);
    rbSoundFile->setEnabled(acc);
    bSoundTest->setEnabled(acc);
    cbSystemSounds->setEnabled(acc && rbSystemSound->isChecked());
    eSoundFile->setEnabled(acc && rbSoundFile->isChecked());
    bOpenSoundFile->setEnabled(acc && rbSoundFile->isChecked());
    const bool vis = cbVisualAlerting->isChecked();
    cbPanelBlink->setEnabled(vis);
    cbTrayIconBlink->setEnabled(vis);
    lAlertingBehaviour->setEnabled(acc || vis);
    rbAlertDuringAnyPanic->setEnabled(acc || vis);
    rbAlertUntilUserConfirm->setEnabled(acc || vis);
}

// The callback runs before accept(), so if it throws, accept() is not reached and this click does
// not close the dialog. Without a callback OK simply closes.
void TfQuorViewerSettings::bOKClick()
{
    TQuorViewerSettings s;
    FillSettings(s);
    if (OnApply)
        OnApply(this, s);
    accept();
}

// The visibility is set before fitting, because a hidden label takes no room in the layout. Before
// the dialog is visible the fit is left to showEvent. Clearing the notice does not make the dialog
// smaller again.
void TfQuorViewerSettings::ShowSoundTestInfo(const QString &AText)
{
    lSoundTestInfo->setText(AText);
    lSoundTestInfo->setVisible(!AText.isEmpty());
    // The dialog's height was fitted to its pages when it was shown: the notice's lines are
    // added to it, so that nothing below is squeezed out of sight.
    if (isVisible() && !AText.isEmpty())
        FitPagesToText();
}

// Can be called repeatedly: the click, the timer, done() and the destructor all come here, and the
// flag lets the first call do the work. It also keeps the dialog from stopping a sound when no
// test of its own is running.
void TfQuorViewerSettings::StopSoundTest()
{
    if (!SoundTestRunning)
        return;
    alertOutput().StopSound();
    SoundTestRunning = false;
    if (bSoundTest)
        bSoundTest->setText(rs(rsid::SoundTest));
}

// One button both starts and stops the test. It plays what the controls show at this moment, not
// what was last applied.
void TfQuorViewerSettings::bSoundTestClick()
{
    if (SoundTestRunning) {
        StopSoundTest();
        return;
    }
    if (rbSystemSound->isChecked())
        alertOutput().PlaySystemSound(GetSelectedSoundAlias());
    else
        alertOutput().PlaySoundFile(eSoundFile->text());
    // Set after the play call, so a call that throws leaves the test marked as not running and the
    // caption unchanged. It must be set before the timer's first tick, which would otherwise stop
    // the watching.
    SoundTestRunning = true;
    bSoundTest->setText(rs(rsid::SoundTestStop));
    // Removes the notice of an earlier failed test before the new one is watched.
    ShowSoundTestInfo(QString());
    tmrSoundTest->start();
}

// Opens in the folder of the file now in the field. A cancelled choice or a refused file leaves
// the field as it was.
void TfQuorViewerSettings::bOpenSoundFileClick()
{
    const QString f = uiSeam().openFileName(this, QString(), QFileInfo(eSoundFile->text()).absolutePath(),
                                            QtFilterOf(rs(rsid::SoundFileFilter)));
    if (f.isEmpty())
        return;
    // The dialog's filter is only a preselection, so the suffix is checked again. Ignoring case
    // lets a name such as ALARM.WAV through.
    if (QFileInfo(f).suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) != 0) {
        uiSeam().warning(this, rs(rsid::Warning), rs(rsid::SoundFileOnlyWav));
        return;
    }
    eSoundFile->setText(f);
}

// QDialog routes accept(), reject() and closing the window through here, so this one override ends
// the test for all of them.
void TfQuorViewerSettings::done(int AResult)
{
    // A test loop does not outlive the dialog.
    StopSoundTest();
    QDialog::done(AResult);
}
