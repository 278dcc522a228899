#pragma once
// The alert strip of the main window: a red bar ">>> ALARM <<<" with a Confirm button that is
// shown, optionally blinks, asks for the task bar's attention and plays a looping sound while
// alarms need the user. Sound and attention go through the installed alert output.
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class TQuorPanicEvaluator;
class TQuorViewerSettings;
class TQuorAlertSound;

class TfrQuorAlerting : public QWidget {
public:
    static constexpr int ShownHeight = 22;

    explicit TfrQuorAlerting(QWidget *AOwner = nullptr);
    ~TfrQuorAlerting() override;

    // Shows, updates or hides the alert after an evaluation.
    void HandlePanicEvaluated(TQuorPanicEvaluator *AEvaluator, const TQuorViewerSettings *ASettings);
    // Hidden, not blinking, no attention, silent.
    void HideAlert();
    bool IsShown() const { return height() > 0 && maximumHeight() > 0; }

    void bConfirmClick();
    void TmrPanelBlinkTimer();
    // false: red panels with white text; true: white panels with red text.
    void SetStripColours(bool AInverted);
    bool ColoursInverted() const { return m_inverted; }

    int BlinkPhase = 0;
    std::function<void(QObject *Sender)> OnConfirm;
    // After the strip was shown, hidden or its Confirm button shown or hidden: a window that
    // covers the strip (the modal graph) shows the alert too.
    std::function<void()> OnAlertChanged;
    bool ConfirmOffered() const;

    QWidget *pInfo = nullptr;
    QWidget *pInfoTop = nullptr;
    QLabel *lInfo = nullptr;
    QWidget *pButton = nullptr;
    QPushButton *bConfirm = nullptr;
    QTimer *TmrPanelBlink = nullptr;

private:
    void SetStripHeight(int AHeight);
    void FlashTaskbarButton(bool AOn);
    bool m_inverted = false;
    TQuorAlertSound *m_sound = nullptr;  // the real output, when nobody installed one before
};
