#pragma once
// The frame on the "History data from database" tab: the loaded interval as a table, one row
// per time stamp of the final history table and, per chosen channel, its value columns under
// device and channel titles. While a load runs it shows the load's steps with a Cancel button;
// after the load it builds the columns field by field and reports the end to the kernel. It
// opens the note of a sample from a click on the cell.
#include "db/load/QuorFinalDataSet.h"
#include "db/load/TQuorSelectDataThreadTypes.h"
#include "model/QuorTypes.h"
#include "ui/grid/QuorHistoryGridView.h"
#include "ui/grid/TfQuorNote.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableView;
class QVBoxLayout;
class QuorGridHeaderView;
class QuorHistoryCellDelegate;
class QuorHistoryTableModel;
class TFlatItem;
class TQuorChannelInfo;
class TQuorChannelInfoList;
class TQuorGridColumnBuilder;
struct TQuorGridColumn;

// What the grid needs for notes (the viewer frame wires them to the kernel).
struct TQuorGridNoteOps {
    // True when the call itself succeeded; AFound tells whether a note exists.
    std::function<bool(int AChannelId, TDateTime ASampleTime, bool &AFound, QString &ANote, TDateTime &AInsertDate,
                       QString &AUserStr, int &AIdNote)>
        ReadNote;
    // The earlier versions of a note, newest first; may raise.
    std::function<void(int AIdNote, std::vector<TNote> &AList)> SelectNotesHistory;
    TNoteWriteFunc InsUpdNote;
    std::function<bool()> RestrictedWriteAvail;
};

class TfrQuorDataGrid : public QWidget {
    Q_OBJECT
public:
    explicit TfrQuorDataGrid(QWidget *AParent = nullptr);
    ~TfrQuorDataGrid() override;

    // Controls of the frame.
    QuorHistoryGridView *dbgData = nullptr;
    // The date and time column drawn again over the grid's left edge, so that it stays in
    // sight when the grid scrolls right; it follows the grid's rows, selection and width.
    QTableView *dbgFrozen = nullptr;
    QStatusBar *sbStatus = nullptr;
    QLabel *lStatus = nullptr;        // the status bar's right-aligned panel
    QLabel *pNoDataInfo = nullptr;
    QFrame *pMiningData = nullptr;
    QFrame *pProgress = nullptr;
    QLabel *lStepInfo = nullptr;
    QLabel *lStepPos = nullptr;
    QProgressBar *pbStepProgress = nullptr;
    QPushButton *bCancelSelectData = nullptr;
    QMenu *pmMenu = nullptr;
    QAction *miShowNote = nullptr;
    QAction *miInsertNote = nullptr;

    QuorHistoryTableModel *Model() const { return m_model; }
    QuorGridHeaderView *Header() const { return m_header; }

    // The channels of the shown table (the kernel's shown channels; not owned).
    const TQuorChannelInfoList *Channels = nullptr;
    TQuorGridNoteOps NoteOps;
    std::function<void()> CancelColumnsBuildProc;  // the running build's cancel, empty when none

    std::function<void()> OnCancelSelectData;
    std::function<void(bool ACancelled)> OnColumnsBuilt;
    // Shows a note dialog modally and returns its result; tests replace it.
    std::function<int(TfInsertNote &ADialog)> ExecNoteDialog;

    // Qt format of the date and time column; without it the kernel's DateTimeDisplayFormat of
    // the time of each load.
    void SetDateTimeFormat(const QString &AFormat);

    // The end of a load; AResult is done or cancelled (an error arrives as cancelled).
    void HandleSelectData(const TQuorChannelInfoList *AChannels, TFinalDataSetPtr ADataSet, TSelectDataResult AResult,
                          int ADurationSec);
    void BeginLoading();
    void DrawStepProgress(TSelectDataStep AStep, int APercent);
    void ResetGrid();
    void CancelColumnsBuild();

    // Opens the note menu or the note for a release of a mouse button at a viewport point.
    void HandleCellMouseUp(Qt::MouseButton AButton, const QPoint &AViewportPos);
    void ShowNote();
    void InsertNote();

protected:
    void resizeEvent(QResizeEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // Steps of the constructor, in the order the controls are created.
    void BuildTable(QVBoxLayout *ARoot);
    void BuildFrozenColumn();
    void UpdateFrozenColumn();
    void PlaceFrozenColumn();
    // The fixed column shows the rows of the grid at the grid's vertical offset.
    void SyncFrozenRows();
    void BuildStatusBar(QVBoxLayout *ARoot);
    void BuildNoDataInfo();
    void BuildProgressPanel();
    void BuildPopupMenu();
    void HandleColumnsProgress(int APercent);
    void HandleColumnsStep();
    void HandleColumnsEnd(bool ACancelled);
    void ShowProgressPanel(bool AShow);
    void bCancelSelectDataClick();
    // The sample under a cell; raises for a column whose channel is unknown.
    TFlatItem *ItemAt(int ARow, int AColumn) const;
    bool ReadNoteOf(TFlatItem &AItem, bool &AFound, QString &AUser, TDateTime &ADate, std::vector<TNote> &AHist);
    // The note dialog of the menu's sample: shown read-only (only when a note exists) or for editing.
    void OpenNoteDialog(bool ACanEdit);

    QuorHistoryTableModel *m_model = nullptr;
    QuorGridHeaderView *m_header = nullptr;
    QuorHistoryCellDelegate *m_delegate = nullptr;
    QPointer<TQuorGridColumnBuilder> m_builder;
    QString m_dateTimeFormat;
    bool m_formatFixed = false;
    TFlatItem *m_menuItem = nullptr;  // the sample both menu items act on
};
