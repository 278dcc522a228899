#pragma once
// The dialog "Display axes range": the live display width as a count of time units and the
// ranges of the two value axes.
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QSpinBox;

struct TDisplayRange {
    double DisplayWidth = 0;  // days
    bool LeftAuto = true;
    double LeftStart = 0, LeftEnd = 0;
    bool RightAuto = true;
    double RightStart = 0, RightEnd = 0;
};

class TfLightGraphDispWidth : public QDialog {
    Q_OBJECT
public:
    TfLightGraphDispWidth(const TDisplayRange &current, bool XOnly, bool HasY2, QWidget *parent = nullptr);

    // The range the controls hold.
    TDisplayRange Result() const;

    QSpinBox *SeCount = nullptr;
    QComboBox *CbUnit = nullptr;
    QGroupBox *GbX = nullptr, *GbY = nullptr, *GbY2 = nullptr;
    QCheckBox *CbAuto = nullptr, *CbAuto2 = nullptr;
    QDoubleSpinBox *EdStart = nullptr, *EdEnd = nullptr, *EdStart2 = nullptr, *EdEnd2 = nullptr;
    QLabel *LabStart2 = nullptr, *LabEnd2 = nullptr;

    // Shows the dialog modally; tests replace it so that nothing blocks.
    static std::function<int(TfLightGraphDispWidth *)> ExecHook;

private:
    void UpdateEnabled();
    TDisplayRange m_current;
};

// Runs the dialog; New is the current range unless the user confirmed other values.
void ShowDisplayRange(const TDisplayRange &Current, int &ModalResult, bool XOnly, TDisplayRange &New, bool HasY2);
