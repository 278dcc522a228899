#pragma once
// The modal dialog that RunWithProgress shows while its work runs in a worker thread: one
// progress row (bold text and bar), a delimiter line and an optional Cancel button. Only the
// end of the work closes it; the user cannot.
#include <QDialog>
#include <QString>

class QCloseEvent;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class TfGuiProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfGuiProgress(QWidget *AParent = nullptr);

    // Outcome of the work, set when it ends.
    enum : int { OutcomeNone = 0, OutcomeFinished = 1, OutcomeStopped = 2 };

    QLabel *lTotalProgressInfo = nullptr;
    QProgressBar *pgTotalProgress = nullptr;
    QFrame *frDelim = nullptr;
    QPushButton *bCancel = nullptr;

    bool CancelRequested = false;
    QString ErrorText;
    int Outcome = OutcomeNone;

    // The dialog's side of a progress report (GUI thread): returns whether the user asked to
    // cancel, taken before the display changes; the percent is clamped to 0..100.
    bool ProgressFunc(int APercent, const QString &AText);

    // Closes the dialog with OK; the only way it closes.
    void FinishWork();

Q_SIGNALS:
    // The user pressed Cancel (GUI thread).
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent *AEvent) override;

public Q_SLOTS:
    // Escape and the window's close keys end here: refused while the work runs.
    void reject() override;

private:
    void bCancelClick();
    bool m_finishing = false;
};
