#pragma once
// The template editor: four pages (general, series, axis ranges, additional) over the settings
// objects of its caller, which it fills when OK is accepted.
#include "graph/templates/TLightGraphPattern.h"

#include <QDialog>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTimeEdit;
class QToolButton;
class QWidget;
class TColorSchema;

class TfPatternEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfPatternEditor(QWidget *parent = nullptr);

    int EditMode = 0;  // 0 new template, 1 edit
    TPatternAxesSettings *AxesSettings = nullptr;
    TPatternSeriesSettings *SeriesSettings = nullptr;
    TPatternAdditionalSettings *AdditionalSettings = nullptr;
    TColorSchema *ColorSchema = nullptr;
    QString PatternName;
    bool LookReplaced = false;

    void SetEditMode(int AMode);
    // Fills the pages from the settings; false (with the message, the editor closing with
    // Cancel when shown) when the settings are not set.
    bool ShowSettings();
    // The message of the checked ranges whose start is not below their end; empty when all
    // are valid.
    QString ValidateRanges() const;
    // OK: refused with the message while a range is invalid; otherwise the settings are filled
    // and the editor closes with OK.
    void BtnOkClick();

    // The variable interval's edits, and their length in minutes.
    void SetIntervalMinutes(int AMinutes);
    int IntervalMinutes() const;

    // Pages and controls.
    QStackedWidget *PcWizard = nullptr;
    std::vector<QToolButton *> PageButtons;
    QLabel *LabPatternName = nullptr;
    QLabel *LabInfo = nullptr;
    QPushButton *BtnGet = nullptr;
    QSpinBox *SpinPenWidth = nullptr;
    QCheckBox *CbUseColors = nullptr;
    QWidget *PnlColors = nullptr;
    QTableWidget *GridColors = nullptr;
    QPushButton *BtnColorAdd = nullptr;
    QPushButton *BtnColorRemove = nullptr;
    QPushButton *BtnColorEdit = nullptr;
    QCheckBox *CbShowInLegend = nullptr;

    struct ValueAxisControls {
        QCheckBox *Range = nullptr;
        QCheckBox *Automatic = nullptr;
        QLabel *LabStart = nullptr;
        QDoubleSpinBox *Start = nullptr;
        QLabel *LabEnd = nullptr;
        QDoubleSpinBox *End = nullptr;
    };
    ValueAxisControls LeftAxis, RightAxis;
    QCheckBox *CbBottomRange = nullptr;
    QCheckBox *CbBottomAutomatic = nullptr;
    QRadioButton *RbFixed = nullptr;
    QRadioButton *RbVariable = nullptr;
    QDateEdit *DtpStartDate = nullptr;
    QTimeEdit *DtpStartTime = nullptr;
    QDateEdit *DtpEndDate = nullptr;
    QTimeEdit *DtpEndTime = nullptr;
    QSpinBox *EdDays = nullptr;
    QSpinBox *EdHours = nullptr;
    QSpinBox *EdMinutes = nullptr;

    QLineEdit *EdReportTitle = nullptr;
    struct LineControls {
        QCheckBox *Enable = nullptr;
        QLabel *LabValue = nullptr;
        QDoubleSpinBox *Value = nullptr;
        QLabel *LabColor = nullptr;
        QPushButton *ColorPanel = nullptr;
        TColor Color = 0;
    };
    LineControls Lines[4];

    // The colour list as the grid shows it.
    std::vector<TColor> Colors;
    void FillColorGrid(int current = -1);
    void AddColorClick();
    void RemoveColorClick();
    void EditColorClick();

    // The enabled state of the axes page's controls after a change of its check boxes.
    void UpdateAxesEnabling();
    void UpdateLinesEnabling();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *BuildGeneralPage();
    QWidget *BuildSeriesPage();
    QWidget *BuildAxesPage();
    QWidget *BuildAdditionalPage();
    QWidget *BuildValueAxisGroup(const QString &caption, ValueAxisControls &c);
    QWidget *BuildBottomAxisGroup();
    void ShowLineColor(int i);
    void StoreSettings();
    bool m_shownOnce = false;
};
