#pragma once
// The online tab: one row per online channel with its newest value, freshness, alarm state and
// the device's warning, refreshed by the online monitor; it also starts the online chart and
// feeds it with the new values at every refresh.
#include "db/load/TQuorSelectDataThreadTypes.h"
#include "model/QuorTypes.h"
#include "model/TQuorViewerSettings.h"
#include "platform/TDateTime.h"
#include "ui/online/TfrQuorOnlineModel.h"

#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QuorElidedLabel;
class QTableView;
class QToolButton;
class TFlatDataLists;
class TQuorChannelInfo;
class TQuorChannelInfoList;
class TQuorRowSet;
class TfrQuorOnlineValues;

// What the frame reads of the viewer kernel and calls on it.
struct TQuorOnlineKernelLink {
    TQuorChannelInfoList *AllChannels = nullptr;
    TQuorChannelInfoList *OnlineChannels = nullptr;       // chosen channels that are online channels
    TQuorChannelInfoList *OnlineChartChannels = nullptr;  // filled before an online chart selection
    const TQuorViewerSettings *Settings = nullptr;
    std::function<void(int AHistLenInSec)> SelectOnlineFlatData;
    // The flat data of the finished online chart selection (nullptr: none) and the minutes from
    // the server's times to the shown times.
    std::function<const TFlatDataLists *()> OnlineChartLists;
    std::function<int()> TimeShift;
};

// Paints every cell through the frame; a cell that cannot be drawn gets a neutral mark.
class TQuorOnlineValuesDelegate : public QStyledItemDelegate {
public:
    TQuorOnlineValuesDelegate(TfrQuorOnlineValues *AFrame, QObject *AParent);
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;

private:
    TfrQuorOnlineValues *m_frame;
};

class TfrQuorOnlineValues : public QWidget {
public:
    // The largest history length the chart selection accepts (seconds).
    static constexpr qint64 MaxHistLenInSec = 2147483647;

    explicit TfrQuorOnlineValues(QWidget *AOwner = nullptr);
    ~TfrQuorOnlineValues() override;

    void SetKernelLink(TQuorOnlineKernelLink ALink);
    const TQuorOnlineKernelLink &Kernel() const { return m_kernel; }
    // Shows the rows as they are, without a refresh (nullptr: none), when the kernel is attached
    // or detached.
    void SetOnlineRows(const TQuorRowSet *ARows);

    void SetupOnlineColumns(const TOnlineValuesCols &AFlags);
    // With the settings' columns; then the order by device, then channel.
    void SetupOnlineColumns();
    // The kernel read the online rows again: the grid shows them keeping its selection and
    // current row, an open chart takes its new points, the error panel goes. Rows read for the
    // first time are only shown.
    void ShowOnlineRows(const TQuorRowSet &ARows, bool AFirstRead);
    void ShowRefreshAge(QObject *Sender, int ASeconds);
    // A note on the refresh (a skipped refresh, a reconnect) in the status line; empty clears it.
    void ShowRefreshNotice(QObject *Sender, const QString &AText);
    void ShowOnlineError(QObject *Sender, const QString &AMsg);
    void HandleSelectionRecomputed(QObject *Sender);
    void ShowSelectProgress(bool AVisible);
    void ShowSelectStep(TSelectDataStep AStep, int APercent);
    void StartOnlineChart(QObject *Sender, int ADurationSec, TSelectDataResult AResult);
    // True from a chart request until its chart has closed (or the selection ended without
    // one): another request is refused meanwhile and the chart controls are disabled.
    bool ChartSelecting() const { return m_chartSelecting; }
    void ReapplyOrder();

    void ApplyRestrictFilter();
    void dbgOnlineValuesOrderChanged();
    // A title click: that column's field ascending, or descending when it was ascending first.
    void dbgOnlineValuesTitleClick(int AColumn);
    void cbChartPredefIntervalsSelect();
    // Seconds of the chosen history length, in 64 bits.
    qint64 GetHistLenInSec() const;
    void sbChartClick();
    void sbChartAllClick();
    void dbgOnlineValuesDblClick();
    void bCancelSelectDataClick();
    void ShowErrorInfo(const QString &AMsg);
    void HideErrorInfo();

    // Paints one cell; raises for a row it cannot draw (the delegate draws a neutral mark).
    void DrawColumnCell(QPainter &ACanvas, const QRect &ARect, const QModelIndex &AProxyIndex, bool AMultiSelected,
                        bool AFocusedRow);

    // Ids of the rows shown, in grid order; of the selected rows; of the current row (0: none).
    std::vector<int> VisibleIds() const;
    std::vector<int> SelectedIds() const;
    int CurrentId() const;
    // Selects the rows of the ids and makes the row of ACurrentId current (tests and restore).
    void SelectIds(const std::vector<int> &AIds, int ACurrentId);
    QString OrderFields() const { return m_orderFields; }
    void SetOrderFields(const QString &AOrderFields);
    TQuorOnlineValuesModel *Model() const { return m_model; }
    TQuorOnlineValuesProxy *Proxy() const { return m_proxy; }
    QString StatusText() const;
    QString NoticeText() const;

    // Fields besides the components
    TUniqueIntList SelectionIds;
    int CurrentRowId = 0;
    std::function<void(QObject *Sender)> OnReloadChannels;
    std::function<void(QObject *Sender)> OnRefreshChart;
    std::function<void(QObject *Sender)> OnCancelSelectData;
    // Opens the modal online chart over the lists and returns when it is closed; while open it
    // sets OnRefreshChart, and the chart takes its points from the kernel. Unset: no chart opens.
    std::function<void(TfrQuorOnlineValues &AFrame, const TFlatDataLists &ALists, int AHistLenInSec,
                       int ATimeShift)> OnShowOnlineChart;

    // Components
    QWidget *pDataGridMenu = nullptr;
    QToolButton *sbRestrict = nullptr;
    QToolButton *sbChart = nullptr;
    QToolButton *sbChartAll = nullptr;
    QLabel *lChartHistLen = nullptr;
    QComboBox *cbChartPredefIntervals = nullptr;
    QSpinBox *EUserChartInterval = nullptr;
    QComboBox *cbTimeUnits = nullptr;
    QTableView *dbgOnlineValues = nullptr;
    QWidget *pErrorInfo = nullptr;
    QLabel *lErrorInfo = nullptr;
    QWidget *pMiningData = nullptr;
    QWidget *pProgress = nullptr;
    QLabel *lStepInfo = nullptr;
    QLabel *lStepPos = nullptr;
    QProgressBar *pbStepProgress = nullptr;
    QPushButton *bCancelSelectData = nullptr;
    QStatusBar *StatusBar = nullptr;
    QuorElidedLabel *StatusPanel0 = nullptr;
    QuorElidedLabel *StatusPanel1 = nullptr;

private:
    // The builders of the constructor, one per area.
    QWidget *BuildToolStrip();
    QWidget *BuildGrid(QWidget *AParent);
    // Columns grow (never shrink, so that nothing jumps at each refresh) to the texts shown.
    void WidenColumnsToTexts();
    QWidget *BuildErrorPanel(QWidget *AParent);
    QWidget *BuildProgressPanel(QWidget *AParent);
    QWidget *BuildStatusBar();
    void FillHistoryLengths();
    void ConnectControls();

    TQuorChannelInfo *ChannelOfRow(int AProxyRow, const char *AContext) const;
    TQuorChannelInfo *LookupForPaint(int AId) const;
    void StartChartOf(const std::vector<TQuorChannelInfo *> &AChannels, bool ALimit100);
    bool HistLenAccepted(qint64 ASeconds) const;
    void SetControlsEnabled(bool AOn);
    void SetChartSelecting(bool AOn);
    int SettingsOrder() const;

    TQuorOnlineKernelLink m_kernel;
    TQuorOnlineValuesModel *m_model = nullptr;
    TQuorOnlineValuesProxy *m_proxy = nullptr;
    bool m_widenQueued = false;
    QString m_orderFields;
    mutable bool m_reloadQueued = false;
    bool m_chartSelecting = false;
    mutable TUniqueIntList m_reloadAskedIds;  // missing channels a reload was asked for since the last refresh
};
