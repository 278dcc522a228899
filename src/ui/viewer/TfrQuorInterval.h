#pragma once
// The frame in which the user sets the interval of history data to load: a date-time plus a
// length, or explicit bounds. Both tabs edit one interval, and every change is reported at
// once through OnChange. It also shows the first and last record of the chosen channels.
#include "model/QuorEvents.h"
#include "platform/TDateTime.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class QWidget;

class TfrQuorInterval : public QWidget {
    Q_OBJECT
public:
    // Preset lengths: message ids and seconds; the last item, "User defined", carries 0.
    static constexpr int PredefCount = 22;
    static constexpr int UserDefinedIndex = 21;
    static const std::array<int, PredefCount> PredefSeconds;
    static const std::array<int, PredefCount> PredefTextIds;
    static constexpr std::array<int, 4> UnitFactors{1, 60, 3600, 86400};

    explicit TfrQuorInterval(QWidget *AParent = nullptr);
    // Reference time of a new frame (the current time when not set); for tests.
    static void SetStartTimeForTests(TDateTime AValue);

    void SetOnChange(TIntervalEvent AHandler);  // assigns, then reports the current interval
    void SetOnRefreshBounds(TNotifyEvent AHandler);
    void HandleDataBounds(QObject *Sender, bool ADatesKnown, TDateTime AFirst, TDateTime ALast);
    void HandleNoData(QObject *Sender);
    void HandleNoChannels(QObject *Sender);
    void RestoreInterval(QObject *Sender, TDateTime AFrom, TDateTime ATo);
    void SetControlsEnabled(bool AEnabled);
    // The length chosen on the "time + interval" tab; too large lengths are held at the
    // largest 32-bit count.
    int GetIntervalInSec() const;

    TDateTime IntervalFrom = 0;
    TDateTime IntervalTo = 0;
    TDateTime FirstRecDate = 0;
    TDateTime LastRecDate = 0;
    bool DatesKnown = false;
    bool BoundsKnown = false;
    bool ControlsEnabled = true;
    bool UserIntervalEmptied = false;

    // Components (names as the form has them)
    QLabel *lInfoCaption = nullptr;
    QLabel *lFirstRecCaption = nullptr;
    QLabel *lFirstRec = nullptr;
    QLabel *lLastRecCaption = nullptr;
    QLabel *lLastRec = nullptr;
    QLabel *lNoDataInfo = nullptr;
    QToolButton *sbRefreshMinMaxBounds = nullptr;
    QLabel *lChooseCaption = nullptr;
    QTabWidget *pcInterval = nullptr;
    QWidget *tsOneDate = nullptr;
    QWidget *tsFromTo = nullptr;
    QComboBox *cbFromTo = nullptr;
    QLabel *lOneDate = nullptr;
    QDateEdit *dtpOneDate = nullptr;
    QTimeEdit *dtpOneTime = nullptr;
    QToolButton *sbOneDateToMin = nullptr;
    QToolButton *sbOneDateToMax = nullptr;
    QLabel *lInterval = nullptr;
    QComboBox *cbPredefIntervals = nullptr;
    QSpinBox *eUserInterval = nullptr;
    QComboBox *cbTimeUnits = nullptr;
    QLabel *lFrom = nullptr;
    QDateEdit *dtpFromDate = nullptr;
    QTimeEdit *dtpFromTime = nullptr;
    QToolButton *sbToMin = nullptr;
    QLabel *lTo = nullptr;
    QDateEdit *dtpToDate = nullptr;
    QTimeEdit *dtpToTime = nullptr;
    QToolButton *sbToMax = nullptr;

public Q_SLOTS:
    void sbToMinClick();
    void sbToMaxClick();
    void sbOneDateToMinClick();
    void sbOneDateToMaxClick();
    void sbRefreshMinMaxBoundsClick();

private:
    // The frame is built area by area: the record info, the two tabs, the signal wiring and
    // the interval a new frame starts with.
    QWidget *BuildInfoPanel();
    void BuildOneDateTab();
    void BuildFromToTab();
    void ConnectControls();
    void StartWithLastHour();
    void ApplyInterval(TDateTime AFrom, TDateTime ATo, bool AChooseDisplay);
    void FromToChanged();
    void OneDateChanged(bool AFromNumberEdit);
    void OneDatePlace(TDateTime ADate);
    void UpdateControls();
    bool IsUserDefined() const;
    void ShowUserLength(std::int64_t ASeconds, int AMaxUnit);
    void FireRefreshBounds();

    QLineEdit *m_userEdit = nullptr;
    TIntervalEvent OnChange;
    TNotifyEvent OnRefreshBounds;
};
