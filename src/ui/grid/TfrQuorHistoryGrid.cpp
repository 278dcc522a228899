/*
 * Shows a loaded history table in a grid and opens the notes of its samples. BeginLoading raises
 * the progress panel; HandleSelectData then puts the finished table into the model and starts a
 * column builder, whose steps extend the layout until HandleColumnsEnd takes the panel down or,
 * after a cancel, resets the grid. A second table view lies over the first column to keep it in
 * sight during sideways scrolling. Mouse releases arrive through the event filter and leave the
 * clicked sample in m_menuItem, on which the note actions work.
 */
#include "ui/grid/TfrQuorHistoryGrid.h"

#include "kernel/QuorDisplayFormats.h"
#include "model/QuorExceptions.h"
#include "model/TFlatItem.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"
#include "ui/grid/QuorGridHeaderView.h"
#include "ui/grid/QuorHistoryCellDelegate.h"
#include "ui/grid/QuorHistoryGridView.h"
#include "ui/grid/QuorHistoryRowWindow.h"
#include "ui/grid/QuorHistoryTableModel.h"
#include "ui/grid/TQuorGridColumnBuilder.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The message table's texts use printf-style directives (%d).
template <class... A>
QString fmt(int AId, A... AArgs)
{
    // Nothing checks the arguments against the text, so their number and types must match the
    // directives of the message. The UTF-8 buffer is a temporary that lives until the call has
    // returned.
    return QString::asprintf(rs(AId).toUtf8().constData(), AArgs...);
}

} // namespace

TfrQuorDataGrid::TfrQuorDataGrid(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("TfrQuorDataGrid"));
    m_dateTimeFormat = DateTimeDisplayFormat;
    // The default opens the dialog modally; a caller can replace the function to run it
    // differently.
    ExecNoteDialog = [](TfInsertNote &d) { return d.exec(); };

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    BuildTable(root);
    BuildStatusBar(root);
    BuildNoDataInfo();
    BuildProgressPanel();
    BuildPopupMenu();

    pNoDataInfo->raise();
}

// The table view with its model, header and delegate; every row has one height. The view holds
// only the rows on screen, so a table of any length opens and paints at once.
void TfrQuorDataGrid::BuildTable(QVBoxLayout *ARoot)
{
    m_model = new QuorHistoryTableModel(this);
    m_model->SetDateTimeFormat(m_dateTimeFormat);
    dbgData = new QuorHistoryGridView(this);
    dbgData->setObjectName(QStringLiteral("dbgData"));
    m_header = new QuorGridHeaderView(dbgData);
    dbgData->setHorizontalHeader(m_header);
    m_delegate = new QuorHistoryCellDelegate(dbgData);
    dbgData->setItemDelegate(m_delegate);
    // The view gets the full model only as its source and shows a row window over it, so an index
    // taken from the view has to go through SourceRow before it is used on the table.
    dbgData->SetSourceModel(m_model);
    dbgData->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgData->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgData->setWordWrap(false);
    dbgData->setShowGrid(true);
    dbgData->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    dbgData->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // One height for every row: no row is ever measured.
    QHeaderView *vh = dbgData->verticalHeader();
    vh->setMinimumSectionSize(5);
    vh->setDefaultSectionSize(19);
    vh->setSectionResizeMode(QHeaderView::Interactive);
    vh->setFixedWidth(12);  // the indicator column, without numbers
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setStretchLastSection(false);
    // Mouse events of an item view are delivered to its viewport, so a filter on the view itself
    // would not see the clicks.
    dbgData->viewport()->installEventFilter(this);
    ARoot->addWidget(dbgData, 1);
    // Comes last, because it takes over the view's row window, selection model, row height and
    // header.
    BuildFrozenColumn();
}

// Lays a second table over the grid that shows column 0 alone. It shares the row window and the
// selection with the main view, so a selected row is marked in both, and only the geometry has to
// be kept in step by hand.
void TfrQuorDataGrid::BuildFrozenColumn()
{
    dbgFrozen = new QTableView(dbgData);
    dbgFrozen->setObjectName(QStringLiteral("dbgFrozen"));
    dbgFrozen->setHorizontalHeader(new QuorGridHeaderView(dbgFrozen));
    dbgFrozen->setItemDelegate(new QuorHistoryCellDelegate(dbgFrozen));
    dbgFrozen->setModel(dbgData->Window());
    // Must follow setModel, which gives a view a new selection model of its own and would separate
    // the two selections again.
    dbgFrozen->setSelectionModel(dbgData->selectionModel());
    dbgFrozen->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgFrozen->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgFrozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgFrozen->setWordWrap(false);
    // Keyboard focus stays with the main grid, so the arrow keys keep working there after a click
    // on the fixed column.
    dbgFrozen->setFocusPolicy(Qt::NoFocus);
    dbgFrozen->setFrameShape(QFrame::NoFrame);
    dbgFrozen->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Its rows are placed by the grid; it never scrolls them itself.
    dbgFrozen->setAutoScroll(false);
    dbgFrozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dbgFrozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dbgFrozen->verticalHeader()->hide();
    dbgFrozen->verticalHeader()->setMinimumSectionSize(5);
    dbgFrozen->verticalHeader()->setDefaultSectionSize(dbgData->verticalHeader()->defaultSectionSize());
    dbgFrozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Both show the grid's row window; the wheel over the fixed column scrolls the grid.
    connect(dbgData, &QuorHistoryGridView::RowsScrolled, this, [this] { SyncFrozenRows(); });
    connect(dbgData->verticalHeader(), &QHeaderView::sectionResized, this, [this] {
        dbgFrozen->verticalHeader()->setDefaultSectionSize(dbgData->verticalHeader()->defaultSectionSize());
        SyncFrozenRows();
    });
    dbgFrozen->viewport()->installEventFilter(this);
    // Only the width of column 0 matters to the overlay; the other columns can be dragged without
    // touching it.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int ALogical, int, int) {
        if (ALogical == 0)
            UpdateFrozenColumn();
    });
    connect(m_header, &QHeaderView::geometriesChanged, this, [this] { PlaceFrozenColumn(); });
    // A reset or new columns could bring further columns into view in the overlay, so each of
    // these signals hides them again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { UpdateFrozenColumn(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { UpdateFrozenColumn(); });
    connect(m_model, &QAbstractItemModel::columnsInserted, this, [this] { UpdateFrozenColumn(); });
    // This filter catches resizing of the view itself; the one on its viewport catches the mouse.
    dbgData->installEventFilter(this);
    // Both are children of dbgData, and the viewport would otherwise be free to cover the overlay.
    dbgData->viewport()->stackUnder(dbgFrozen);
    dbgFrozen->hide();
}

// Hides every column but the first in the overlay, copies the first column's width and decides
// whether the overlay is needed at all.
void TfrQuorDataGrid::UpdateFrozenColumn()
{
    const int columns = m_model->columnCount();
    for (int c = 1; c < columns; ++c)
        dbgFrozen->setColumnHidden(c, true);
    if (columns > 0) {
        dbgFrozen->setColumnHidden(0, false);
        dbgFrozen->setColumnWidth(0, dbgData->columnWidth(0));
    }
    // Only while something lies to the right of it: a grid that shows every column needs none.
    dbgFrozen->setVisible(columns > 1);
    PlaceFrozenColumn();
}

void TfrQuorDataGrid::PlaceFrozenColumn()
{
    // isVisible() is also false while a parent is hidden, so nothing is placed before the grid
    // itself is on screen.
    if (!dbgFrozen->isVisible())
        return;
    const int frame = dbgData->frameWidth();
    const int header = dbgData->horizontalHeader()->height();
    dbgFrozen->horizontalHeader()->setFixedHeight(header);
    // Starts right of the indicator column and inside the frame. With a frame of 1, an indicator
    // width of 12, a header of 60 and a viewport of 400, the overlay lies at x 13, y 1 and is 460
    // high, so header and rows line up with the grid's.
    dbgFrozen->setGeometry(frame + dbgData->verticalHeader()->width(), frame, dbgData->columnWidth(0),
                           header + dbgData->viewport()->height());
    SyncFrozenRows();
}

void TfrQuorDataGrid::SyncFrozenRows()
{
    // The scroll bar goes to zero before the offset is copied, because scrolling a table view sets
    // its header's offset and would overwrite the copied one.
    dbgFrozen->verticalScrollBar()->setValue(0);
    dbgFrozen->verticalHeader()->setOffset(dbgData->verticalHeader()->offset());
    dbgFrozen->viewport()->update();
}

void TfrQuorDataGrid::BuildStatusBar(QVBoxLayout *ARoot)
{
    sbStatus = new QStatusBar(this);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    sbStatus->setSizeGripEnabled(false);
    lStatus = new QLabel(sbStatus);
    lStatus->setObjectName(QStringLiteral("lStatus"));
    lStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // As a permanent widget with a stretch the label fills the bar and is not covered by temporary
    // messages.
    sbStatus->addPermanentWidget(lStatus, 1);
    ARoot->addWidget(sbStatus);
}

// The hint that covers the frame until the first load.
void TfrQuorDataGrid::BuildNoDataInfo()
{
    pNoDataInfo = new QLabel(this);
    pNoDataInfo->setObjectName(QStringLiteral("pNoDataInfo"));
    pNoDataInfo->setText(tr("Select some channels in tree, choose interval and click on \"View history data from "
                            "database\" button to display data."));
    pNoDataInfo->setAlignment(Qt::AlignCenter);
    pNoDataInfo->setWordWrap(true);
    // A label paints no background by default, and the table would show through the hint.
    pNoDataInfo->setAutoFillBackground(true);
    {
        QPalette pal = pNoDataInfo->palette();
        pal.setColor(QPalette::WindowText, Qt::gray);
        pNoDataInfo->setPalette(pal);
    }
}

// The panel that covers the frame while a load runs: its steps, progress and Cancel button.
void TfrQuorDataGrid::BuildProgressPanel()
{
    pMiningData = new QFrame(this);
    pMiningData->setObjectName(QStringLiteral("pMiningData"));
    pMiningData->setAutoFillBackground(true);
    {
        QPalette pal = pMiningData->palette();
        pal.setColor(QPalette::Window, Qt::white);
        pMiningData->setPalette(pal);
    }
    auto *centre = new QGridLayout(pMiningData);
    // Equal stretch in the outer rows and columns keeps the fixed-size box in the middle cell
    // centred at any window size.
    centre->setRowStretch(0, 1);
    centre->setRowStretch(2, 1);
    centre->setColumnStretch(0, 1);
    centre->setColumnStretch(2, 1);
    pProgress = new QFrame(pMiningData);
    pProgress->setObjectName(QStringLiteral("pProgress"));
    pProgress->setFrameShape(QFrame::Panel);
    pProgress->setFrameShadow(QFrame::Sunken);
    pProgress->setFixedSize(265, 121);
    centre->addWidget(pProgress, 1, 1);
    auto *inner = new QVBoxLayout(pProgress);
    lStepInfo = new QLabel(pProgress);
    lStepInfo->setObjectName(QStringLiteral("lStepInfo"));
    lStepInfo->setAlignment(Qt::AlignCenter);
    lStepPos = new QLabel(pProgress);
    lStepPos->setObjectName(QStringLiteral("lStepPos"));
    lStepPos->setAlignment(Qt::AlignCenter);
    pbStepProgress = new QProgressBar(pProgress);
    pbStepProgress->setObjectName(QStringLiteral("pbStepProgress"));
    pbStepProgress->setRange(0, 100);
    pbStepProgress->setTextVisible(false);
    bCancelSelectData = new QPushButton(tr("Cancel"), pProgress);
    bCancelSelectData->setObjectName(QStringLiteral("bCancelSelectData"));
    inner->addWidget(lStepInfo);
    inner->addWidget(lStepPos);
    inner->addWidget(pbStepProgress);
    inner->addWidget(bCancelSelectData, 0, Qt::AlignHCenter);
    connect(bCancelSelectData, &QPushButton::clicked, this, [this] { SlotGuard::run([this] { bCancelSelectDataClick(); }); });
    pMiningData->hide();
}

// The note menu of a cell.
void TfrQuorDataGrid::BuildPopupMenu()
{
    pmMenu = new QMenu(this);
    pmMenu->setObjectName(QStringLiteral("pmMenu"));
    miShowNote = pmMenu->addAction(tr("Show note"));
    miShowNote->setObjectName(QStringLiteral("miShowNote"));
    miInsertNote = pmMenu->addAction(tr("Insert/Update note"));
    miInsertNote->setObjectName(QStringLiteral("miInsertNote"));
    // Both actions work on m_menuItem, which HandleCellMouseUp sets before it opens the menu.
    connect(miShowNote, &QAction::triggered, this, [this] { SlotGuard::run([this] { ShowNote(); }); });
    connect(miInsertNote, &QAction::triggered, this, [this] { SlotGuard::run([this] { InsertNote(); }); });
}

TfrQuorDataGrid::~TfrQuorDataGrid()
{
    // QWidget's destructor still hides (and so re-lays out) the child views; what they signal
    // then must not reach this grid's handlers, whose part of the object is already gone.
    disconnect(m_header, nullptr, this, nullptr);
    disconnect(m_model, nullptr, this, nullptr);
    disconnect(dbgData, nullptr, this, nullptr);
    disconnect(dbgData->verticalHeader(), nullptr, this, nullptr);
    dbgData->removeEventFilter(this);
    dbgData->viewport()->removeEventFilter(this);
    dbgFrozen->viewport()->removeEventFilter(this);
    if (m_builder) {
        // Cleared first, so that the builder cannot report an end to a grid that is being
        // destroyed.
        m_builder->OnEnd = nullptr;
        // Deleting the builder here also takes it off the list of children, so QWidget's
        // destructor does not delete it again.
        delete m_builder;
    }
}

void TfrQuorDataGrid::SetDateTimeFormat(const QString &AFormat)
{
    m_dateTimeFormat = AFormat;
    // From now on HandleSelectData keeps this format and no longer takes over
    // DateTimeDisplayFormat at each load.
    m_formatFixed = true;
    m_model->SetDateTimeFormat(AFormat);
    dbgData->viewport()->update();
}

void TfrQuorDataGrid::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    // Both panels cover the frame; their content stays centred.
    pNoDataInfo->setGeometry(rect());
    pMiningData->setGeometry(rect());
}

void TfrQuorDataGrid::ShowProgressPanel(bool AShow)
{
    pMiningData->setGeometry(rect());
    pMiningData->setVisible(AShow);
    // The hint may have been raised last and covers the same area, so the panel has to be brought
    // to the front each time.
    if (AShow)
        pMiningData->raise();
}

// Takes the result of a load and starts building its columns. It returns before the first column
// exists; the end is reported later through OnColumnsBuilt.
void TfrQuorDataGrid::HandleSelectData(const TQuorChannelInfoList *AChannels, TFinalDataSetPtr ADataSet,
                                       TSelectDataResult AResult, int ADurationSec)
{
    // A failed or cancelled load, or one without a table, reports a cancelled build at once and
    // leaves the model's table and layout as they were.
    if (AResult != sdrDone || !ADataSet) {
        ShowProgressPanel(false);
        if (OnColumnsBuilt)
            OnColumnsBuilt(true);
        return;
    }
    Channels = AChannels;
    if (!m_formatFixed && !DateTimeDisplayFormat.isEmpty())
        m_model->SetDateTimeFormat(m_dateTimeFormat = DateTimeDisplayFormat);  // options may have changed it
    m_model->SetTable(ADataSet);
    pNoDataInfo->hide();
    // A load of 125 seconds is shown as 2 minutes and 5 seconds, followed by the number of rows.
    lStatus->setText(fmt(rsid::LoadedIn, ADurationSec / 60, ADurationSec % 60, ADataSet->RowCount()));

    QStringList fields;
    for (int i = 0; i < ADataSet->FieldCount(); ++i)
        fields << ADataSet->FieldName(i);
    // Taken after the format was updated above, since this text determines the width of the date
    // and time column.
    const QString sample = QDateTime::currentDateTime().toString(m_dateTimeFormat);
    auto preparer = std::make_unique<TQuorColsPreparer>(fields, AChannels, QFontMetrics(dbgData->font()), sample);
    if (m_builder) {
        // A build that is replaced must not report its end, because HandleColumnsEnd would then
        // take down the panel and the builder of the new one.
        m_builder->OnEnd = nullptr;
        m_builder->deleteLater();
    }
    auto *b = new TQuorGridColumnBuilder(std::move(preparer), this);
    // Set before Start, because the step and end handlers reach the builder through this member.
    m_builder = b;
    b->OnProgress = [this](int APercent) { HandleColumnsProgress(APercent); };
    b->OnStep = [this] { HandleColumnsStep(); };
    b->OnEnd = [this](bool ACancelled) { HandleColumnsEnd(ACancelled); };
    CancelColumnsBuildProc = [this] {
        if (m_builder)
            m_builder->Cancel();
    };
    b->Start();
}

void TfrQuorDataGrid::HandleColumnsProgress(int APercent)
{
    pbStepProgress->setValue(std::clamp(APercent, 0, 100));
    // Column building is the last of seven steps; DrawStepProgress numbers the six before it.
    lStepPos->setText(fmt(rsid::StepXFromY, 7, 7));
    lStepInfo->setText(rs(rsid::StepPreparingGridColumns));
}

// Gives the model the layout as far as it is built and sizes only columns that are new or whose
// computed width changed, so a width the user has dragged meanwhile survives the later steps.
void TfrQuorDataGrid::HandleColumnsStep()
{
    if (!m_builder)
        return;
    const TQuorGridLayout &next = m_builder->Preparer().Layout();
    // A copy, because SetLayout replaces the columns that the comparison below still needs.
    const std::vector<TQuorGridColumn> before = m_model->Layout().Columns;
    m_model->SetLayout(next);
    // If three columns were there and the step added a fourth, index 3 is past the old end and is
    // resized; the first three are left alone unless their computed width differs.
    for (std::size_t i = 0; i < next.Columns.size(); ++i)
        if (i >= before.size() || before[i].Width != next.Columns[i].Width)
            m_header->resizeSection(int(i), next.Columns[i].Width);
}

// The builder is detached before ResetGrid runs, so the reset does not try to cancel it again, and
// OnColumnsBuilt comes last, when the grid is in its final state.
void TfrQuorDataGrid::HandleColumnsEnd(bool ACancelled)
{
    CancelColumnsBuildProc = nullptr;
    ShowProgressPanel(false);
    if (m_builder) {
        m_builder->deleteLater();  // its timer handler is still on the stack
        m_builder = nullptr;
    }
    if (ACancelled)
        ResetGrid();
    if (OnColumnsBuilt)
        OnColumnsBuilt(ACancelled);
}

void TfrQuorDataGrid::BeginLoading()
{
    pbStepProgress->setValue(0);
    lStepInfo->clear();
    ShowProgressPanel(true);
    lStepInfo->setText(rs(rsid::StepStarting));
    lStepPos->clear();
}

// Shows the progress of the loading steps. Only steps 1 to 6 get a number; at 0 and 7 the position
// label is empty and the text alone tells the step.
void TfrQuorDataGrid::DrawStepProgress(TSelectDataStep AStep, int APercent)
{
    pbStepProgress->setValue(std::clamp(APercent, 0, 100));
    const int step = int(AStep);
    if (step >= 1 && step <= 6)
        lStepPos->setText(fmt(rsid::StepXFromY, step, 7));
    else
        lStepPos->clear();
    if (step >= 0 && step <= 7)
        lStepInfo->setText(rs(rsid::StepStarting + step));
}

// Brings the grid back to its state before the first load. A cancelled build ends later from the
// event loop and passes through here a second time, which is harmless because the builder is
// detached by then.
void TfrQuorDataGrid::ResetGrid()
{
    // The table and its channels are going away: a build still running must not read them;
    // it ends as cancelled.
    if (m_builder && m_builder->Running())
        m_builder->Cancel();
    pNoDataInfo->show();
    pNoDataInfo->raise();
    // The hint was just raised, so a panel still in use has to go back on top of it to keep its
    // Cancel button in reach.
    if (pMiningData->isVisible())
        pMiningData->raise();
    lStatus->clear();
    // This sample was reached through the table released below, so the note actions must not find
    // it any more.
    m_menuItem = nullptr;
    m_model->SetTable(nullptr);
    Channels = nullptr;
}

void TfrQuorDataGrid::CancelColumnsBuild()
{
    // The function is set only while columns are being built; at other times the call does
    // nothing.
    if (CancelColumnsBuildProc)
        CancelColumnsBuildProc();
}

// One button serves both phases: it stops a column build if there is one, then passes the cancel
// on to the owner of the load.
void TfrQuorDataGrid::bCancelSelectDataClick()
{
    CancelColumnsBuild();
    if (OnCancelSelectData)
        OnCancelSelectData();
}

bool TfrQuorDataGrid::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == dbgData && AEvent->type() == QEvent::Resize)
        PlaceFrozenColumn();
    if (AWatched == dbgFrozen->viewport() && AEvent->type() == QEvent::Wheel) {
        // The wheel event is passed to the main view and consumed here; otherwise the overlay
        // would handle it too and scroll away from the grid.
        QCoreApplication::sendEvent(dbgData->viewport(), AEvent);
        return true;
    }
    if (AWatched == dbgData->viewport() && AEvent->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(AEvent);
        const Qt::MouseButton button = me->button();
        const QPoint pos = me->position().toPoint();
        // The click is not consumed: after this the view still gets the release for its own
        // selection handling.
        SlotGuard::run([&] { HandleCellMouseUp(button, pos); });
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

// Finds the sample behind a cell. An unknown column gives null, while a column without a channel
// raises, so callers must exclude the date and time column first.
TFlatItem *TfrQuorDataGrid::ItemAt(int ARow, int AColumn) const
{
    const TQuorGridColumn *c = m_model->Column(AColumn);
    if (!c)
        return nullptr;
    if (!c->Channel)
        throw EQuorAppView(QStringLiteral("[TfrQuorDataGrid.dbgDataDrawColumnCell]getting channel info failed"));
    return m_model->NoteItem(ARow, *c);
}

void TfrQuorDataGrid::HandleCellMouseUp(Qt::MouseButton AButton, const QPoint &AViewportPos)
{
    if (AButton != Qt::LeftButton && AButton != Qt::RightButton)
        return;
    const QModelIndex idx = dbgData->indexAt(AViewportPos);
    // Only value cells: the date and time column carries no sample.
    if (!idx.isValid() || idx.column() < 1)
        return;
    // The index belongs to the view's row window, whereas the table and ItemAt expect the row of
    // the source.
    const int row = dbgData->SourceRow(idx);
    const TQuorGridColumn *c = m_model->Column(idx.column());
    const TFinalDataSetPtr &t = m_model->Table();
    // An empty cell has no sample to act on, so the click ends here and m_menuItem keeps its
    // earlier value.
    if (!c || !t || row < 0 || c->Field < 0 || t->IsNull(row, c->Field))
        return;
    TFlatItem *item = nullptr;
    try {
        item = ItemAt(row, idx.column());
    } catch (const std::exception &e) {
        uiSeam().error(this, rs(rsid::Error), rs(rsid::ErrorWord) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        return;
    }
    if (!item)
        return;
    // Kept in a member because popup() returns at once and the chosen action runs later.
    m_menuItem = item;
    if (AButton == Qt::RightButton) {
        miShowNote->setEnabled(item->NoteExists);
        pmMenu->popup(dbgData->viewport()->mapToGlobal(AViewportPos));
    } else if (AViewportPos.x() - dbgData->visualRect(idx).left() < 15 && item->NoteExists) {
        // A left click opens the note only in the first 15 pixels of the cell: with its left edge
        // at x 200, a click at 214 opens it and one at 215 does not.
        ShowNote();
    }
}

// Returns false when the note could not be read, and true with AFound false when the sample simply
// has none. On success the sample's text is brought up to date, so the dialog shows what is stored
// now.
bool TfrQuorDataGrid::ReadNoteOf(TFlatItem &AItem, bool &AFound, QString &AUser, TDateTime &ADate,
                                 std::vector<TNote> &AHist)
{
    AFound = false;
    if (!NoteOps.ReadNote || !AItem.ChannelInfo)
        return false;
    QString note;
    int idNote = -1;
    if (!NoteOps.ReadNote(AItem.ChannelInfo->GetDbIdChannel(), AItem.DateTime2(), AFound, note, ADate, AUser, idNote))
        return false;  // reported by the data module; the sample is left alone
    if (AFound) {
        // The history is optional: without the operation AHist stays empty and the dialog hides
        // its history tab.
        if (NoteOps.SelectNotesHistory)
            NoteOps.SelectNotesHistory(idNote, AHist);
        AItem.SetNote(note);
    } else {
        AItem.SetNote(QString());
    }
    return true;
}

void TfrQuorDataGrid::ShowNote()
{
    if (m_menuItem)
        OpenNoteDialog(false);
}

void TfrQuorDataGrid::InsertNote()
{
    if (!m_menuItem)
        return;
    // A missing rights check counts as no right to write.
    if (!NoteOps.RestrictedWriteAvail || !NoteOps.RestrictedWriteAvail()) {
        uiSeam().information(this, rs(rsid::Information), rs(rsid::NoteRightsRequired));
        return;
    }
    OpenNoteDialog(true);
}

void TfrQuorDataGrid::OpenNoteDialog(bool ACanEdit)
{
    // A local copy, because the dialog runs an event loop in which ResetGrid can clear m_menuItem.
    TFlatItem *item = m_menuItem;
    try {
        bool found = false;
        QString user;
        TDateTime date = 0;
        std::vector<TNote> hist;
        if (!ReadNoteOf(*item, found, user, date, hist))
            return;
        if (!found && !ACanEdit)
            return;  // nothing to show
        if (!found) {
            user.clear();
            date = 0;
        }
        // The dialog keeps a pointer to hist, which is declared before it and so is destroyed
        // after it. The write operation is handed over only for editing.
        TfInsertNote d(ACanEdit, &hist, user, date, found, item, ACanEdit ? NoteOps.InsUpdNote : TNoteWriteFunc());
        ExecNoteDialog(d);
    } catch (const std::exception &e) {
        uiSeam().error(this, rs(rsid::Error), rs(rsid::ErrorWord) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    // The dialog may have changed the sample's note mark, which the model does not signal, so the
    // cells are repainted here.
    dbgData->viewport()->update();
}
