#pragma once
// The question where a template's variable time interval starts when it is applied: at a
// chosen date and time, at the start of the loaded record, or ending at its last sample.
#include "platform/TDateTime.h"

#include <QDialog>
#include <cstdint>

class QDateEdit;
class QRadioButton;
class QTimeEdit;

class TfLightGraphPatternXRangeRequest : public QDialog {
    Q_OBJECT
public:
    explicit TfLightGraphPatternXRangeRequest(QWidget *parent = nullptr);

    TDateTime IntervalStart;
    std::uint8_t IntervalChoice = 0;

    QRadioButton *RbFromSelection = nullptr;
    QRadioButton *RbFromRecordStart = nullptr;
    QRadioButton *RbFromRecordEnd = nullptr;
    QDateEdit *DtpStartDate = nullptr;
    QTimeEdit *DtpStartTime = nullptr;

    // The pickers from IntervalStart (done when the dialog is shown).
    void ShowValues();
    // IntervalChoice and IntervalStart from the controls.
    void ReadValues();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ReadAndAccept();
};
