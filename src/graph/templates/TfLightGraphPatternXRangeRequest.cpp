/*
 * Asks where a template's time interval starts: at an entered date and time, at the start of the
 * record, or as the history range. The answer is held in IntervalStart and IntervalChoice, which
 * ShowValues and ReadValues move to and from the controls. Mouse, keyboard and OK all end in
 * ReadAndAccept, so the fields are read before the dialog closes. PatternIntervalDialog wraps this
 * as a function that the template code can call without knowing the dialog.
 */
#include "graph/templates/TfLightGraphPatternXRangeRequest.h"

#include "graph/templates/GraphTemplateStore.h"
#include "graph/templates/PatternDialogs.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

TfLightGraphPatternXRangeRequest::TfLightGraphPatternXRangeRequest(QWidget *parent)
    : QDialog(parent), IntervalStart(dt::now())
{
    setObjectName(QStringLiteral("TfLightGraphPatternXRangeRequest"));
    setWindowTitle(tr("Template interval calculation"));
    auto *root = new QVBoxLayout(this);
    auto *text = new QLabel(tr("Select option how you want to calculate template interval for x axis range."), this);
    text->setWordWrap(true);
    root->addWidget(text);
    auto *grid = new QGridLayout;
    RbFromSelection = new QRadioButton(tr("Start of interval"), this);
    RbFromSelection->setObjectName(QStringLiteral("RbFromSelection"));
    RbFromSelection->setChecked(true);
    DtpStartDate = new QDateEdit(this);
    DtpStartDate->setObjectName(QStringLiteral("DtpStartDate"));
    DtpStartDate->setCalendarPopup(true);
    DtpStartTime = new QTimeEdit(this);
    DtpStartTime->setObjectName(QStringLiteral("DtpStartTime"));
    DtpStartTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    RbFromRecordStart = new QRadioButton(tr("From start of the record"), this);
    RbFromRecordStart->setObjectName(QStringLiteral("RbFromRecordStart"));
    RbFromRecordEnd = new QRadioButton(tr("As history range"), this);
    RbFromRecordEnd->setObjectName(QStringLiteral("RbFromRecordEnd"));
    grid->addWidget(RbFromSelection, 0, 0);
    grid->addWidget(DtpStartDate, 0, 1);
    grid->addWidget(DtpStartTime, 0, 2);
    grid->addWidget(RbFromRecordStart, 1, 0, 1, 3);
    grid->addWidget(RbFromRecordEnd, 2, 0, 1, 3);
    root->addLayout(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    root->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfLightGraphPatternXRangeRequest::ReadAndAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A click on one of the record choices is the answer.
    connect(RbFromRecordStart, &QRadioButton::clicked, this, &TfLightGraphPatternXRangeRequest::ReadAndAccept);
    // The signal is clicked, not toggled, so setChecked in eventFilter does not accept the dialog
    // a second time.
    connect(RbFromRecordEnd, &QRadioButton::clicked, this, &TfLightGraphPatternXRangeRequest::ReadAndAccept);
    // The "Start of interval" button is not watched, as choosing it still leaves a date and time
    // to enter.
    for (QWidget *w : {static_cast<QWidget *>(RbFromRecordStart), static_cast<QWidget *>(RbFromRecordEnd),
                       static_cast<QWidget *>(DtpStartDate), static_cast<QWidget *>(DtpStartTime)})
        w->installEventFilter(this);
    ShowValues();
}

void TfLightGraphPatternXRangeRequest::ShowValues()
{
    DtpStartDate->setDate(dt::toQDate(IntervalStart));
    DtpStartTime->setTime(dt::toQTime(IntervalStart));
}

void TfLightGraphPatternXRangeRequest::ReadValues()
{
    // 2 stands for the history range, 1 for the record's start and 0 for the entered start. The
    // date and time are read in all three cases, so IntervalStart carries weight only with 0.
    IntervalChoice = RbFromRecordEnd->isChecked() ? 2 : RbFromRecordStart->isChecked() ? 1 : 0;
    IntervalStart = dt::fromQDateTime(DtpStartDate->date(), DtpStartTime->time());
}

void TfLightGraphPatternXRangeRequest::ReadAndAccept()
{
    ReadValues();
    accept();
}

void TfLightGraphPatternXRangeRequest::showEvent(QShowEvent *event)
{
    // Edits left from an earlier showing are overwritten by IntervalStart.
    ShowValues();
    QDialog::showEvent(event);
}

bool TfLightGraphPatternXRangeRequest::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == DtpStartDate || watched == DtpStartTime) {
        // Returning true uses up the key, so the dialog's default button does not answer the same
        // Enter again.
        if (enter) {
            ReadAndAccept();
            return true;
        }
    } else {
        // Only the two record buttons get here, which is why the cast below holds. The filter runs
        // before the button handles the key, so this reads the choice as it was before the press.
        ReadValues();
        if (key == Qt::Key_Space) {
            // Space on "As history range" checks it first, so the reading that follows gives 2.
            // The button never sees the press and so sends no click of its own.
            qobject_cast<QRadioButton *>(watched)->setChecked(true);
            ReadAndAccept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TPatternIntervalPrompt PatternIntervalDialog(QWidget *AParent)
{
    // AParent is captured as a plain pointer and must still exist when the function is called. On
    // Cancel both arguments keep their values.
    return [AParent](TDateTime &AStart, int &AChoice) {
        TfLightGraphPatternXRangeRequest dlg(AParent);
        dlg.IntervalStart = AStart;
        // The constructor has already shown the current time, so the start passed in has to be put
        // into the fields again.
        dlg.ShowValues();
        if (ExecPatternDialog(&dlg) != QDialog::Accepted)
            return false;
        AStart = dlg.IntervalStart;
        AChoice = dlg.IntervalChoice;
        return true;
    };
}
