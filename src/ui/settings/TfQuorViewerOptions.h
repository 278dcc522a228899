#pragma once
// The modal "Viewer options" dialog: time shift, alerting, print, online columns, CSV export,
// MKT parameters, the new-channel check and milliseconds. It never writes the settings store
// itself: OK hands a filled settings object to OnApply (the kernel applies and saves it).
#include "model/TQuorViewerSettings.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QTimer;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class TfQuorViewerSettings : public QDialog {
public:
    explicit TfQuorViewerSettings(QWidget *AParent = nullptr);
    ~TfQuorViewerSettings() override;

    void LoadSettings(const TQuorViewerSettings &ASettings);
    // The edited fields over the defaults, as OK hands them on.
    void FillSettings(TQuorViewerSettings &ASettings) const;
    void UpdateEnabling();
    void bOKClick();
    void bSoundTestClick();
    void bOpenSoundFileClick();
    QString GetSelectedSoundAlias() const;
    void SelectSoundAlias(const QString &AAlias);

    // Minutes <-> hours of the time shift. Whole minutes are kept: 345 minutes show 5.75 hours.
    static double MinutesToHours(int AMinutes);
    static int HoursToMinutes(double AHours);
    // "Sound files (*.wav)|*.WAV" as a Qt filter: "Sound files (*.wav *.WAV)".
    static QString QtFilterOf(const QString &AResourceFilter);

    std::function<void(QObject *Sender, const TQuorViewerSettings &ASettings)> OnApply;
    QStringList SoundAliases;
    bool SoundTestRunning = false;
    // Says when the test sound cannot play (no audio device, no sound server, a bad file).
    QLabel *lSoundTestInfo = nullptr;

    QTabWidget *pgSettings = nullptr;
    QWidget *tsOnlineAcq = nullptr;
    QWidget *tsOthers = nullptr;
    QRadioButton *rbAuto = nullptr;
    QRadioButton *rbManual = nullptr;
    QDoubleSpinBox *eManualShift = nullptr;
    QLabel *lAlertingBehaviour = nullptr;
    QTimer *tmrSoundTest = nullptr;  // watches a running test sound
    QRadioButton *rbAlertDuringAnyPanic = nullptr;
    QRadioButton *rbAlertUntilUserConfirm = nullptr;
    QCheckBox *cbAccousticAlerting = nullptr;
    QRadioButton *rbSystemSound = nullptr;
    QComboBox *cbSystemSounds = nullptr;
    QRadioButton *rbSoundFile = nullptr;
    QLineEdit *eSoundFile = nullptr;
    QPushButton *bOpenSoundFile = nullptr;
    QPushButton *bSoundTest = nullptr;
    QCheckBox *cbVisualAlerting = nullptr;
    QCheckBox *cbPanelBlink = nullptr;
    QCheckBox *cbTrayIconBlink = nullptr;
    QCheckBox *cbIsWarning = nullptr;
    QCheckBox *cbIsFresh = nullptr;
    QCheckBox *cbIsAlrm = nullptr;
    QCheckBox *cbSmplDate = nullptr;
    QCheckBox *cbAge = nullptr;
    QCheckBox *cbMsg = nullptr;
    QCheckBox *cbMinVal = nullptr;
    QCheckBox *cbMaxVal = nullptr;
    QCheckBox *cbLowInkPrint = nullptr;
    QCheckBox *cbOnlineChecksNewDevChansFromHistory = nullptr;
    QCheckBox *cbShowThousandthsSecs = nullptr;
    QCheckBox *cbLoadLastInterval = nullptr;
    QCheckBox *cbCsvDateTomeTo2Cols = nullptr;
    QDoubleSpinBox *eMktActivationEnergy = nullptr;
    QCheckBox *cbMktMeasInFahrenheit = nullptr;
    QPushButton *bOK = nullptr;
    QPushButton *bCancel = nullptr;

    void done(int AResult) override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    // The dialog is built page by page, each page from its group boxes.
    void BuildOnlineAcqPage();
    QGroupBox *BuildTimeShiftGroup(QWidget *APage);
    QGroupBox *BuildAlertingGroup(QWidget *APage);
    void BuildOthersPage();
    QGroupBox *BuildColumnsGroup(QWidget *APage);
    QGroupBox *BuildPrintGroup(QWidget *APage);
    QGroupBox *BuildOtherGroup(QWidget *APage);
    QGroupBox *BuildCsvGroup(QWidget *APage);
    QGroupBox *BuildMktGroup(QWidget *APage);
    QHBoxLayout *BuildButtons();
    void InitControls();
    void ConnectControls();
    void FitPagesToText();
    QCheckBox *ColumnBox(int ABit) const;
    void StopSoundTest();
    // The notice under "Test sound"; empty hides it.
    void ShowSoundTestInfo(const QString &AText);
    int m_loadedShift = 0;          // minutes as loaded; kept while the control is unchanged
    double m_loadedShiftHours = 0;
};
