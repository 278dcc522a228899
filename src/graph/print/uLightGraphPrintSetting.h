#pragma once
// The dialog "Setting parameters for graph printout": which time range and value scales the
// printout uses, how it is cut into pages, which channels and alarms it shows and its margins.
// It opens with the choices of the last OK (the "Printing" settings) and writes them on OK.
#include "graph/print/GraphPrintPlan.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TfLightGraphPrintSetting : public QDialog {
    Q_OBJECT
public:
    // The range and scale edits show the values of AParams; the choices come from the store.
    TfLightGraphPrintSetting(const TGraphPrintParams &AParams, AppRegIni *AStore, QWidget *AParent = nullptr);

    // The choices the controls hold now.
    TGraphPrintSettings Settings() const;
    // After OK: the parameters with the parsed ranges.
    TGraphPrintParams Params() const { return m_params; }

    // Text of a date-time in the start and end edits, and its reading (false when it does not
    // parse).
    static QString DateTimeText(double AValue);
    static bool ParseDateTime(const QString &AText, double &AValue);
    static QString NumberText(double AValue);
    static bool ParseNumber(const QString &AText, double &AValue);

    QRadioButton *RbXEntire = nullptr, *RbXScreen = nullptr, *RbXFromTo = nullptr;
    QLineEdit *EdStart = nullptr, *EdEnd = nullptr;
    QCheckBox *CbPageSize = nullptr;
    QSpinBox *SePageSize = nullptr;
    QComboBox *CbPageUnit = nullptr;
    QSpinBox *SeLineGraph = nullptr, *SeLineAxes = nullptr, *SeLineGrids = nullptr;
    QRadioButton *RbYAuto = nullptr, *RbYManual = nullptr, *RbYScreen = nullptr;
    QLabel *LabYMin = nullptr, *LabYMax = nullptr, *LabY2Min = nullptr, *LabY2Max = nullptr;
    QLineEdit *EdYMin = nullptr, *EdYMax = nullptr, *EdY2Min = nullptr, *EdY2Max = nullptr;
    QCheckBox *CbSelectedOnly = nullptr;
    QRadioButton *RbAllTogether = nullptr, *RbEachSeparately = nullptr;
    QCheckBox *CbAlarm = nullptr;
    QSpinBox *SeLeft = nullptr, *SeRight = nullptr, *SeTop = nullptr, *SeBottom = nullptr;
    QPushButton *BbOK = nullptr, *BbCancel = nullptr;

    // Shows the dialog modally; tests replace it so that nothing blocks.
    static std::function<int(TfLightGraphPrintSetting *)> ExecHook;

    // OK: parses the edits that the choices use; a value that does not parse keeps the
    // dialog open with the focus on its edit. Then the choices are stored.
    void BbOKClick();

private:
    QWidget *BuildXPart();
    QWidget *BuildYPart();
    QWidget *BuildMarginsPart();
    void LoadSettings(const TGraphPrintSettings &AValues);
    void UpdateEnabled();
    bool ReadEdit(QLineEdit *AEdit, bool ADateTime, double &AValue);

    TGraphPrintParams m_params;
    AppRegIni *m_store = nullptr;
};

// Runs the dialog over the parameters; true on OK, with the parameters filled from it.
bool ShowPrintSettings(TGraphPrintParams &AParams, QWidget *AParent = nullptr);
