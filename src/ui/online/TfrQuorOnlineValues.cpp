/*
 * Runs the online values grid: the kernel's rows go into the model, pass the filter and order of
 * the proxy, and are drawn cell by cell by the delegate through DrawColumnCell. Rows carry only a
 * channel id, so device and channel texts, units and pictures are looked up in the kernel's
 * channel list while painting. A chart request fills the kernel's chart list, locks the chart
 * controls and starts a selection; StartOnlineChart ends it and unlocks them. Selection and
 * current row are carried over a refresh by channel id, because row numbers change.
 */
#include "ui/online/TfrQuorOnlineValues.h"

#include "db/QuorOnlineValuesRow.h"
#include "kernel/QuorDisplayFormats.h"
#include "model/QuorExceptions.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"
#include "ui/QuorGuiUtils.h"
#include "ui/QuorUiImages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>

#include <algorithm>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include "ui/QuorElidedLabel.h"
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>
#include <stdexcept>

namespace {

QString tro(const char *s)
{
    return QCoreApplication::translate("TfrQuorOnlineValues", s);
}

// The grid's own column of the warning text (no dataset field of that name).
const QString WarningMsgColumn = QStringLiteral("warning_msg");

// Device-type icons 1..13 and data-type icons 14..16, in colour or greyed.
QPixmap OnlineImage(int AIndex, bool AEnabled)
{
    const QPixmap pm = QuorUiImages::NodePicture(AIndex);
    if (AEnabled || pm.isNull())
        return pm;
    // The icon's disabled mode produces the greyed picture used for rows that are not fresh.
    return QIcon(pm).pixmap(pm.size(), QIcon::Disabled);
}

// Mark of a fresh value (13 x 13).
QPixmap FreshMark()
{
    static QPixmap pm;
    // Drawn on first use and kept, as the grid asks for it in each fresh cell of the column.
    if (pm.isNull()) {
        QImage img(13, 13, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0, 110, 0));
        p.setBrush(QColor(40, 190, 40));
        p.drawEllipse(QRectF(1.5, 1.5, 10, 10));
        p.end();
        pm = QPixmap::fromImage(img);
    }
    return pm;
}

int DataTypeImage(TDataType t)
{
    switch (t) {
    case dtRqAnlg: case dtSensAnlg: case dtLoggerAnlg: case dtMulAnlg: case dtTarnAnlg: case dtWifiSensAnlg:
        return 14;
    case dtRqBin: case dtSensBin: case dtLoggerBin: case dtMulBin: case dtTarnBin:
        return 15;
    case dtRqAlrm: case dtMulAlrm: case dtTarnAlrm: case dtWifiSensAlrm:
        return 16;
    // A type without a picture raises here, and the delegate then paints its neutral mark in that
    // cell.
    default:
        throw EQuorAppView(QStringLiteral("TfrQuorOnlineValues.dbgOnlineValuesDrawColumnCell - unknown DataType"));
    }
}

} // namespace

// ---- delegate ----

TQuorOnlineValuesDelegate::TQuorOnlineValuesDelegate(TfrQuorOnlineValues *AFrame, QObject *AParent)
    : QStyledItemDelegate(AParent), m_frame(AFrame)
{
}

void TQuorOnlineValuesDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
                                      const QModelIndex &AIndex) const
{
    const bool selected = AOption.state & QStyle::State_Selected;
    // Focus goes by row, not by cell, so the current row is highlighted across its full width. A
    // focused row is not passed on as selected as well, which keeps the two looks apart.
    const QModelIndex cur = m_frame->dbgOnlineValues->currentIndex();
    const bool focused = cur.isValid() && cur.row() == AIndex.row();
    // Drawing changes font, pen and brush. The saved state is restored on both paths, so one cell
    // cannot colour the next, and the mark below starts from a fresh state.
    APainter->save();
    try {
        m_frame->DrawColumnCell(*APainter, AOption.rect, AIndex, selected && !focused, focused);
    } catch (...) {
        // A row the grid cannot draw gets a neutral mark; a paint never raises.
        APainter->restore();
        APainter->save();
        APainter->fillRect(AOption.rect, Qt::white);
        APainter->setPen(QColor(160, 160, 160));
        DrawCellText(*APainter, AOption.rect, QStringLiteral("?"), caCenter);
        static QString lastMsg;
        const QString msg = SlotGuard::messageOf(std::current_exception());
        // A bad row fails again at each repaint; only a message that differs from the last one is
        // logged, so the log is not flooded.
        if (msg != lastMsg) {
            lastMsg = msg;
            qWarning().noquote() << "online grid:" << msg;
        }
    }
    APainter->restore();
}

// ---- frame ----

TfrQuorOnlineValues::TfrQuorOnlineValues(QWidget *AOwner) : QWidget(AOwner)
{
    QuorUiImages::Init();
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(BuildToolStrip());

    // The grid with the error and progress panels laid over it.
    auto *body = new QWidget(this);
    auto *bl = new QGridLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(BuildGrid(body), 0, 0);
    bl->addWidget(BuildErrorPanel(body), 0, 0);
    bl->addWidget(BuildProgressPanel(body), 0, 0);
    lay->addWidget(body, 1);
    lay->addWidget(BuildStatusBar());

    FillHistoryLengths();
    ConnectControls();
    // Until settings arrive the optional columns are all on. This needs the model and the grid, so
    // it comes after the build steps, and it sets no order yet.
    SetupOnlineColumns(TOnlineValuesCols().set());
}

TfrQuorOnlineValues::~TfrQuorOnlineValues() = default;

QWidget *TfrQuorOnlineValues::BuildToolStrip()
{
    pDataGridMenu = new QWidget(this);
    pDataGridMenu->setFixedHeight(33);
    auto *ml = new QHBoxLayout(pDataGridMenu);
    ml->setContentsMargins(4, 2, 4, 2);
    // The buttons of this strip keep their frame.
    sbRestrict =
        MakeToolButton(pDataGridMenu, "sbRestrict", tro("Restrict"),
                       tro("Switch on to filter on selected channels only.\r\n \r\nOtherwise all channels from "
                           "database which allow online monitoring are displayed."),
                       false);
    sbRestrict->setCheckable(true);
    sbChart = MakeToolButton(pDataGridMenu, "sbChart", tro("Chart"),
                             tro("Show online chart of selected history length.\r\nYou can select more channels to be "
                                 "visible in chart by CTRL + Click on rows in grid."),
                             false);
    sbChartAll = MakeToolButton(pDataGridMenu, "sbChartAll", tro("Chart all"),
                                tro("Show online chart of all currently visible channels."), false);
    lChartHistLen = new QLabel(tro("Chart history length:"), pDataGridMenu);
    cbChartPredefIntervals = new QComboBox(pDataGridMenu);
    cbChartPredefIntervals->setMaxVisibleItems(20);
    EUserChartInterval = new QSpinBox(pDataGridMenu);
    EUserChartInterval->setRange(0, 1000000000);
    EUserChartInterval->setValue(1);
    EUserChartInterval->setAlignment(Qt::AlignRight);
    cbTimeUnits = new QComboBox(pDataGridMenu);
    cbTimeUnits->addItems({tro("minutes"), tro("hours"), tro("days")});
    cbTimeUnits->setCurrentIndex(0);
    for (QWidget *w : std::initializer_list<QWidget *>{sbRestrict, sbChart, sbChartAll, lChartHistLen,
                                                       cbChartPredefIntervals, EUserChartInterval, cbTimeUnits})
        ml->addWidget(w);
    ml->addStretch(1);
    return pDataGridMenu;
}

QWidget *TfrQuorOnlineValues::BuildGrid(QWidget *AParent)
{
    dbgOnlineValues = new QTableView(AParent);
    m_model = new TQuorOnlineValuesModel(this);
    m_proxy = new TQuorOnlineValuesProxy(this);
    m_proxy->setSourceModel(m_model);
    // The proxy filters and sorts again by itself when the rows of the source change.
    m_proxy->setDynamicSortFilter(true);
    dbgOnlineValues->setModel(m_proxy);
    dbgOnlineValues->setItemDelegate(new TQuorOnlineValuesDelegate(this, dbgOnlineValues));
    dbgOnlineValues->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgOnlineValues->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgOnlineValues->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgOnlineValues->setWordWrap(false);
    dbgOnlineValues->verticalHeader()->setDefaultSectionSize(20);
    dbgOnlineValues->horizontalHeader()->setSectionsClickable(true);
    dbgOnlineValues->horizontalHeader()->setSortIndicatorShown(true);
    dbgOnlineValues->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // One refresh can raise several of these signals, or many. The first queues a single pass for
    // when control is back in the event loop, and the flag swallows the others until that pass
    // starts. The timer is bound to the frame, so nothing runs after its destruction.
    const auto widen = [this] {
        if (m_widenQueued)
            return;
        m_widenQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_widenQueued = false;
            WidenColumnsToTexts();
        });
    };
    connect(m_proxy, &QAbstractItemModel::modelReset, this, widen);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, widen);
    connect(m_proxy, &QAbstractItemModel::dataChanged, this, widen);
    return dbgOnlineValues;
}

void TfrQuorOnlineValues::WidenColumnsToTexts()
{
    // The device and channel cells draw the channel's texts after a 26-pixel picture, with the
    // cell margin of 3 pixels at each side; the other cells draw what the model holds.
    const QFontMetrics fm(dbgOnlineValues->font());
    // A channel that is not in the list gives null instead of an error, and the column is then
    // measured without it.
    const auto channelOf = [this](int AId) -> const TQuorChannelInfo * {
        if (m_kernel.AllChannels)
            for (int i = 0; i < m_kernel.AllChannels->Count(); ++i)
                if (m_kernel.AllChannels->GetItem(i)->GetDbIdChannel() == AId)
                    return m_kernel.AllChannels->GetItem(i);
        return nullptr;
    };
    for (int c = 0; c < m_proxy->columnCount(); ++c) {
        const QString field = m_proxy->headerData(c, Qt::Horizontal, TQuorOnlineValuesModel::FieldRole).toString();
        // The table view declares this method protected while its base class has it public, hence
        // the call through the base.
        int need = static_cast<const QAbstractItemView *>(dbgOnlineValues)->sizeHintForColumn(c);
        // The model holds the raw field values for these two columns, so the size hint does not
        // cover the drawn text. RowId takes a source row, which is why the proxy row is mapped
        // back first.
        if (field == QuorOnlineCol::SerialNumber || field == QuorOnlineCol::PhysChanNumber)
            for (int r = 0; r < m_proxy->rowCount(); ++r)
                if (const TQuorChannelInfo *ch = channelOf(m_model->RowId(m_proxy->mapToSource(m_proxy->index(r, c)).row()))) {
                    try {
                        const QString text = field == QuorOnlineCol::SerialNumber ? ch->GetDeviceText() : ch->GetChannelText();
                        // A text 100 pixels wide needs 26 + 6 + 100 = 132 pixels.
                        need = std::max(need, 26 + 6 + fm.horizontalAdvance(text));
                    } catch (const std::exception &) {
                        // A channel of an unknown kind: its cell says so when painted.
                    }
                }
        // Columns only grow here, so a column the user has made wider keeps its width.
        if (need > dbgOnlineValues->columnWidth(c))
            dbgOnlineValues->setColumnWidth(c, need);
    }
}

QWidget *TfrQuorOnlineValues::BuildErrorPanel(QWidget *AParent)
{
    pErrorInfo = new QWidget(AParent);
    pErrorInfo->setAutoFillBackground(true);
    auto *el = new QVBoxLayout(pErrorInfo);
    lErrorInfo = new QLabel(pErrorInfo);
    lErrorInfo->setAlignment(Qt::AlignCenter);
    lErrorInfo->setWordWrap(true);
    QFont ef = lErrorInfo->font();
    ef.setBold(true);
    lErrorInfo->setFont(ef);
    QPalette ep = lErrorInfo->palette();
    ep.setColor(QPalette::WindowText, Qt::red);
    lErrorInfo->setPalette(ep);
    el->addWidget(lErrorInfo);
    pErrorInfo->hide();
    return pErrorInfo;
}

QWidget *TfrQuorOnlineValues::BuildProgressPanel(QWidget *AParent)
{
    pMiningData = new QWidget(AParent);
    pMiningData->setAutoFillBackground(true);
    auto *pl = new QGridLayout(pMiningData);
    pProgress = new QWidget(pMiningData);
    pProgress->setFixedSize(360, 130);
    auto *ppl = new QVBoxLayout(pProgress);
    lStepInfo = new QLabel(pProgress);
    lStepInfo->setAlignment(Qt::AlignCenter);
    lStepPos = new QLabel(pProgress);
    lStepPos->setAlignment(Qt::AlignCenter);
    pbStepProgress = new QProgressBar(pProgress);
    pbStepProgress->setRange(0, 100);
    bCancelSelectData = new QPushButton(tro("Cancel"), pProgress);
    ppl->addWidget(lStepInfo);
    ppl->addWidget(lStepPos);
    ppl->addWidget(pbStepProgress);
    ppl->addWidget(bCancelSelectData, 0, Qt::AlignHCenter);
    pl->addWidget(pProgress, 0, 0, Qt::AlignCenter);  // kept centred on resizing
    pMiningData->hide();
    return pMiningData;
}

QWidget *TfrQuorOnlineValues::BuildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    // The panels are at least their design width and grow to their texts as far as the window
    // allows; a longer text is cut with an ellipsis and is whole in the tool tip.
    StatusPanel1 = new QuorElidedLabel(StatusBar);
    StatusPanel1->setMinimumWidth(250);
    StatusPanel0 = new QuorElidedLabel(StatusBar);
    StatusPanel0->setMinimumWidth(250);
    StatusPanel0->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusBar->addPermanentWidget(StatusPanel0);
    StatusBar->addPermanentWidget(StatusPanel1, 1);
    return StatusBar;
}

// The predefined history lengths with their seconds; "User defined" (0) shows the own edit.
void TfrQuorOnlineValues::FillHistoryLengths()
{
    // The seconds are stored as the item's data and read back by GetHistLenInSec; 0 is no length
    // but the sign for the user's own entry.
    const std::pair<int, int> lengths[] = {
        {rsid::Len1Minute, 60},     {rsid::Len5Minutes, 300},  {rsid::Len15Minutes, 900},
        {rsid::Len30Minutes, 1800}, {rsid::Len1Hour, 3600},    {rsid::Len2Hours, 7200},
        {rsid::Len3Hours, 10800},   {rsid::Len6Hours, 21600},  {rsid::Len12Hours, 43200},
        {rsid::Len1Day, 86400},     {rsid::Len2Days, 172800},  {rsid::Len3Days, 259200},
        {rsid::Len4Days, 345600},   {rsid::Len5Days, 432000},  {rsid::Len6Days, 518400},
        {rsid::Len7Days, 604800},   {rsid::LenUserDefined, 0}};
    for (const auto &l : lengths)
        cbChartPredefIntervals->addItem(rs(l.first), l.second);
    cbChartPredefIntervals->setCurrentIndex(0);
    // Setting the index from code does not emit activated, so the own edit and its unit are hidden
    // by a direct call.
    cbChartPredefIntervalsSelect();
}

void TfrQuorOnlineValues::ConnectControls()
{
    connect(cbChartPredefIntervals, &QComboBox::activated, this, [this] { cbChartPredefIntervalsSelect(); });
    connect(sbRestrict, &QToolButton::clicked, this, [this] { SlotGuard::run([this] { ApplyRestrictFilter(); }); });
    connect(sbChart, &QToolButton::clicked, this, [this] { SlotGuard::run([this] { sbChartClick(); }); });
    connect(sbChartAll, &QToolButton::clicked, this, [this] { SlotGuard::run([this] { sbChartAllClick(); }); });
    connect(dbgOnlineValues, &QTableView::doubleClicked, this,
            [this] { SlotGuard::run([this] { dbgOnlineValuesDblClick(); }); });
    connect(bCancelSelectData, &QPushButton::clicked, this, [this] { SlotGuard::run([this] { bCancelSelectDataClick(); }); });
    connect(dbgOnlineValues->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { SlotGuard::run([this, c] { dbgOnlineValuesTitleClick(c); }); });
}

void TfrQuorOnlineValues::SetKernelLink(TQuorOnlineKernelLink ALink)
{
    m_kernel = std::move(ALink);
    // A new link (or none) has no selection of this frame running.
    SetChartSelecting(false);
}

void TfrQuorOnlineValues::SetOnlineRows(const TQuorRowSet *ARows)
{
    if (ARows)
        m_model->SetRows(*ARows);
    else
        m_model->ClearRows();
}

int TfrQuorOnlineValues::SettingsOrder() const
{
    // Without settings the order is 0, which sorts the device column by the serial number itself.
    return m_kernel.Settings ? m_kernel.Settings->SelectDevChansOrder : 0;
}

void TfrQuorOnlineValues::SetupOnlineColumns(const TOnlineValuesCols &AFlags)
{
    std::vector<TQuorOnlineColumn> cols;
    auto add = [&cols](const QString &f, const QString &t, int w, bool toggle = true, bool bold = false) {
        cols.push_back({f, t, w, toggle, bold});
    };
    // The calls below fix the order of the columns on screen. Device, channel and value are there
    // whatever the flags say. Minimum, maximum and warning text pass false for the toggle, so a
    // click on their titles does not sort.
    if (AFlags[ovcIsWarn])
        add(QuorOnlineCol::IsWarning, rs(rsid::OnlColWarning), 20, true, true);
    if (AFlags[ovcIsFresh])
        add(QuorOnlineCol::IsFresh, rs(rsid::OnlColFresh), 40);
    add(QuorOnlineCol::SerialNumber, rs(rsid::OnlColDevice), 180);
    add(QuorOnlineCol::PhysChanNumber, rs(rsid::OnlColChannel), 180);
    add(QuorOnlineCol::Value, rs(rsid::OnlColValue), 100);
    if (AFlags[ovcMinVal])
        add(QuorOnlineCol::AnlgValueMin, rs(rsid::OnlColMinValue), 150, false);
    if (AFlags[ovcMaxVal])
        add(QuorOnlineCol::AnlgValueMax, rs(rsid::OnlColMaxValue), 150, false);
    if (AFlags[ovcIsAlrm])
        add(QuorOnlineCol::IsAlarmOn, rs(rsid::OnlColAlarm), 35);
    if (AFlags[ovcSmplDate]) {
        // The present moment in the display format serves as the sample text for the column's
        // width, with 10 pixels to spare.
        const QString sample = dt::toQDateTime(dt::now()).toString(DateTimeDisplayFormat);
        add(QuorOnlineCol::SampleDateTime, rs(rsid::OnlColSampleDate),
            dbgOnlineValues->fontMetrics().horizontalAdvance(sample) + 10);
    }
    if (AFlags[ovcFreshness])
        add(QuorOnlineCol::FreshnessInSec, rs(rsid::OnlColDelivered), 65);
    if (AFlags[ovcMsg])
        add(WarningMsgColumn, rs(rsid::OnlColWarningMsg), 150, false);
    // The header has its sections only after the model got the columns, so widths can be set only
    // from here on. The reset also queues the widening pass, which runs later and can enlarge
    // these widths but not reduce them.
    m_model->SetColumns(cols);
    // A column is at least as wide as its title (with the sort marker) needs in this font.
    QHeaderView *h = dbgOnlineValues->horizontalHeader();
    for (std::size_t i = 0; i < cols.size(); ++i)
        dbgOnlineValues->setColumnWidth(int(i), std::max(cols[i].Width, h->sectionSizeHint(int(i))));
}

void TfrQuorOnlineValues::SetupOnlineColumns()
{
    SetupOnlineColumns(m_kernel.Settings ? m_kernel.Settings->OnlineValuesCols : TOnlineValuesCols().set());
    // Setting up the columns from the settings also drops the order the user had clicked and
    // returns to device, then channel.
    SetOrderFields(QuorOnlineCol::SerialNumber + QStringLiteral(", ") + QuorOnlineCol::PhysChanNumber);
}

void TfrQuorOnlineValues::SetOrderFields(const QString &AOrderFields)
{
    m_orderFields = AOrderFields;
    // The sort marker shows the first key.
    const QString first = AOrderFields.section(QLatin1Char(','), 0, 0).trimmed();
    // For "serial_number DESC, phys_chan_number" the first key is "serial_number DESC" and its
    // field "serial_number". If that field has no column, the index is -1 and the header shows no
    // marker.
    const QString field = first.section(QLatin1Char(' '), 0, 0);
    const int col = m_model->ColumnOf(field);
    QHeaderView *h = dbgOnlineValues->horizontalHeader();
    // The marker only mirrors m_orderFields, so the header stays silent while it is moved; the
    // rows are sorted by the call at the end.
    h->blockSignals(true);
    h->setSortIndicator(col, first.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive) ? Qt::DescendingOrder
                                                                                            : Qt::AscendingOrder);
    h->blockSignals(false);
    dbgOnlineValuesOrderChanged();
}

void TfrQuorOnlineValues::dbgOnlineValuesOrderChanged()
{
    // With the settings order 1 the rows are sorted by the device name, while m_orderFields goes
    // on naming the serial number. The marker therefore stays on the device column in both cases.
    m_proxy->SetIndexFieldNames(QuorOnline::OrderToIndexFieldNames(m_orderFields, SettingsOrder()));
}

void TfrQuorOnlineValues::ReapplyOrder()
{
    // The order text is translated again with the present settings, which is needed after
    // SelectDevChansOrder changed; the text and the marker stay as they are.
    dbgOnlineValuesOrderChanged();
}

void TfrQuorOnlineValues::dbgOnlineValuesTitleClick(int AColumn)
{
    if (AColumn < 0 || AColumn >= int(m_model->Columns().size()))
        return;
    const TQuorOnlineColumn &c = m_model->Columns()[std::size_t(AColumn)];
    if (!c.AutoToggle) {
        SetOrderFields(m_orderFields);  // puts the marker back where the order is
        return;
    }
    // From "serial_number, phys_chan_number" a click on the device title gives "serial_number
    // DESC", and the next click gives "serial_number". A click replaces the whole order, so the
    // second key is gone after the first one.
    const QString first = m_orderFields.section(QLatin1Char(','), 0, 0).trimmed();
    const bool wasAsc = first.compare(c.FieldName, Qt::CaseInsensitive) == 0 ||
                        first.compare(c.FieldName + QLatin1String(" ASC"), Qt::CaseInsensitive) == 0;
    SetOrderFields(wasAsc ? c.FieldName + QLatin1String(" DESC") : c.FieldName);
}

void TfrQuorOnlineValues::cbChartPredefIntervalsSelect()
{
    // The value 0 of "User defined" brings up the number and unit fields; a predefined length
    // hides them.
    const bool user = cbChartPredefIntervals->currentData().toInt() <= 0;
    EUserChartInterval->setVisible(user);
    cbTimeUnits->setVisible(user);
}

qint64 TfrQuorOnlineValues::GetHistLenInSec() const
{
    const int secs = cbChartPredefIntervals->currentData().toInt();
    if (secs > 0)
        return secs;
    // Sixty-four bits are needed: the number field allows 1000000000, which in days makes
    // 86400000000000 seconds. An ordinary entry of 2 hours gives 2 * 3600 = 7200.
    qint64 unit = 0;
    switch (cbTimeUnits->currentIndex()) {
    case 0: unit = 60; break;
    case 1: unit = 3600; break;
    case 2: unit = 86400; break;
    default:
        throw EQuorAppView(QStringLiteral("[internal] TfrQuorOnlineValues.GetHistLenInSec - uknown time unit index"));
    }
    return unit * qint64(EUserChartInterval->value());
}

bool TfrQuorOnlineValues::HistLenAccepted(qint64 ASeconds) const
{
    // The longest length itself is still accepted. A longer one is refused with a message rather
    // than shortened, and the caller must then start nothing.
    if (ASeconds <= MaxHistLenInSec)
        return true;
    uiSeam().information(window(), rs(rsid::Information),
                         tro("The chart history length is too long. The longest length is %1 seconds.")
                             .arg(MaxHistLenInSec));
    return false;
}

// ---- refresh ----

std::vector<int> TfrQuorOnlineValues::VisibleIds() const
{
    // Walks the proxy, so the ids come in the order on screen and without the rows the filter
    // hides.
    std::vector<int> out;
    for (int r = 0; r < m_proxy->rowCount(); ++r)
        out.push_back(m_proxy->index(r, 0).data(TQuorOnlineValuesModel::IdRole).toInt());
    return out;
}

std::vector<int> TfrQuorOnlineValues::SelectedIds() const
{
    std::vector<int> out;
    const QModelIndexList rows = dbgOnlineValues->selectionModel()->selectedRows();
    for (const QModelIndex &i : rows)
        out.push_back(i.data(TQuorOnlineValuesModel::IdRole).toInt());
    // The selection model gives rows in no useful order, so the ids are sorted to make the result
    // independent of how the user clicked.
    std::sort(out.begin(), out.end());
    return out;
}

int TfrQuorOnlineValues::CurrentId() const
{
    const QModelIndex cur = dbgOnlineValues->currentIndex();
    // 0 stands for no current row, and SelectIds treats it the same way.
    return cur.isValid() ? m_proxy->index(cur.row(), 0).data(TQuorOnlineValuesModel::IdRole).toInt() : 0;
}

void TfrQuorOnlineValues::SelectIds(const std::vector<int> &AIds, int ACurrentId)
{
    QItemSelectionModel *sm = dbgOnlineValues->selectionModel();
    sm->clearSelection();
    QItemSelection sel;
    int current = -1;
    // Selections span the first to the last column, because selectedRows reports only rows that
    // are selected across their whole width.
    const int lastCol = std::max(0, m_proxy->columnCount() - 1);
    for (int r = 0; r < m_proxy->rowCount(); ++r) {
        const int id = m_proxy->index(r, 0).data(TQuorOnlineValuesModel::IdRole).toInt();
        // Rows are found by channel id, so the selection follows a channel to its new place. Ids
        // that have no visible row any more drop out without an error.
        if (std::find(AIds.begin(), AIds.end(), id) != AIds.end())
            sel.select(m_proxy->index(r, 0), m_proxy->index(r, lastCol));
        if (id == ACurrentId && ACurrentId != 0)
            current = r;
    }
    sm->select(sel, QItemSelectionModel::Select);
    // NoUpdate moves only the current row; another flag could replace the selection built just
    // above.
    if (current >= 0)
        sm->setCurrentIndex(m_proxy->index(current, 0), QItemSelectionModel::NoUpdate);
}

void TfrQuorOnlineValues::SetControlsEnabled(bool AOn)
{
    // This holds back repainting only. The grid still takes input, and each call with false needs
    // a later one with true or the grid stays frozen.
    dbgOnlineValues->setUpdatesEnabled(AOn);
}

void TfrQuorOnlineValues::SetChartSelecting(bool AOn)
{
    // The grid is not locked, so a double click can still ask for a chart; StartChartOf checks
    // this flag itself for that reason.
    m_chartSelecting = AOn;
    for (QWidget *w : std::initializer_list<QWidget *>{sbChart, sbChartAll, lChartHistLen, cbChartPredefIntervals,
                                                       EUserChartInterval, cbTimeUnits})
        w->setEnabled(!AOn);
}

void TfrQuorOnlineValues::ShowOnlineRows(const TQuorRowSet &ARows, bool AFirstRead)
{
    // A refresh gives each missing channel one more chance to trigger a reload from
    // LookupForPaint.
    m_reloadAskedIds.Clear();
    if (AFirstRead) {
        m_model->SetRows(ARows);
    } else {
        SetControlsEnabled(false);
        std::vector<int> restoreSel;
        int restoreCur = 0;
        // Used on the normal path and on the error path, so an exception cannot leave the grid
        // with its painting switched off.
        auto restore = [&] {
            SelectIds(restoreSel, restoreCur);
            SetControlsEnabled(true);
        };
        try {
            // Current row and selection must be read before SetRows, as the model reset clears
            // both in the view.
            CurrentRowId = CurrentId();
            SelectionIds.Clear();
            for (int id : SelectedIds())
                SelectionIds.Add(id);
            restoreSel = SelectionIds.items();
            restoreCur = CurrentRowId;
            m_model->SetRows(ARows);
            // The chart is refreshed after the new rows are in the model but before the grid's
            // selection is back.
            if (OnRefreshChart)
                OnRefreshChart(this);
        } catch (...) {
            restore();
            throw;
        }
        restore();
    }
    // Rows that arrived end an earlier error display, and the age starts again at 0.
    HideErrorInfo();
    ShowRefreshAge(nullptr, 0);
}

void TfrQuorOnlineValues::ShowRefreshAge(QObject *, int ASeconds)
{
    QString t = rs(rsid::OnlRefreshAge);
    t.replace(QLatin1String("%d"), QString::number(ASeconds));
    StatusPanel0->setFullText(t);
}

QString TfrQuorOnlineValues::StatusText() const
{
    return StatusPanel0->text();
}

void TfrQuorOnlineValues::ShowRefreshNotice(QObject *, const QString &AText)
{
    StatusPanel1->setFullText(AText);
}

QString TfrQuorOnlineValues::NoticeText() const
{
    return StatusPanel1->text();
}

void TfrQuorOnlineValues::ShowOnlineError(QObject *, const QString &AMsg)
{
    // The kernel has dropped the rows of the failed refresh.
    m_model->ClearRows();
    ShowErrorInfo(AMsg);
}

void TfrQuorOnlineValues::ShowErrorInfo(const QString &AMsg)
{
    lErrorInfo->setText(AMsg);
    pErrorInfo->show();
    // Grid, error and progress panels share one layout cell, so the panel has to be raised to
    // cover the others.
    pErrorInfo->raise();
}

void TfrQuorOnlineValues::HideErrorInfo()
{
    pErrorInfo->hide();
}

void TfrQuorOnlineValues::HandleSelectionRecomputed(QObject *)
{
    // The filter text holds a copy of the channel ids, so it must be built anew when the set of
    // selected channels changes.
    ApplyRestrictFilter();
}

void TfrQuorOnlineValues::ApplyRestrictFilter()
{
    // With the button down, a missing or empty channel set shows no rows at all, not all of them.
    // With the button up the filter is switched off and all rows are visible.
    if (sbRestrict->isChecked()) {
        if (m_kernel.OnlineChannels && !m_kernel.OnlineChannels->IsEmpty())
            m_proxy->SetFilter(QuorOnlineCol::IdVirtualChannel + QStringLiteral(" in (") +
                                   m_kernel.OnlineChannels->GetIdsText() + QStringLiteral(")"),
                               true);
        else
            m_proxy->SetFilter(QStringLiteral("1 = 0"), true);
    } else {
        m_proxy->SetFilter(QString(), false);
    }
}

// ---- progress ----

void TfrQuorOnlineValues::ShowSelectProgress(bool AVisible)
{
    if (AVisible) {
        pbStepProgress->setValue(0);
        lStepInfo->setText(rs(rsid::StepStarting));
        lStepPos->clear();
        pMiningData->show();
        pMiningData->raise();
    } else {
        pMiningData->hide();
    }
}

void TfrQuorOnlineValues::ShowSelectStep(TSelectDataStep AStep, int APercent)
{
    // The bar runs from 0 to 100, so a percentage outside that range is cut to the nearest end.
    pbStepProgress->setValue(std::clamp(APercent, 0, 100));
    if (AStep == ssStarting || AStep == ssDone) {
        lStepPos->clear();
    } else {
        QString t = rs(rsid::StepXFromY);
        // Each replacement takes the first "%d" still in the text, so the step number must go in
        // before the total. The resource text has to hold two of them; step 2 fills in 2 and then
        // 4.
        t.replace(t.indexOf(QLatin1String("%d")), 2, QString::number(int(AStep)));
        t.replace(t.indexOf(QLatin1String("%d")), 2, QStringLiteral("4"));
        lStepPos->setText(t);
    }
    // The step texts are addressed by offset from the first one, so the resource ids must follow
    // the order of TSelectDataStep without gaps. A step past ssDone keeps the text shown before.
    if (int(AStep) <= int(ssDone))
        lStepInfo->setText(rs(rsid::StepStarting + int(AStep)));
}

void TfrQuorOnlineValues::bCancelSelectDataClick()
{
    if (OnCancelSelectData)
        OnCancelSelectData(this);
}

// ---- online chart ----

TQuorChannelInfo *TfrQuorOnlineValues::ChannelOfRow(int AProxyRow, const char *AContext) const
{
    const int id = m_proxy->index(AProxyRow, 0).data(TQuorOnlineValuesModel::IdRole).toInt();
    // A missing list and a failed lookup both reach the caller as EQuorAppView, with the caller's
    // context put in front of the message.
    try {
        if (!m_kernel.AllChannels)
            throw EQuorAppView(QStringLiteral("Channel list not assigned"));
        return m_kernel.AllChannels->GetByDbIdChannel(id);
    } catch (const std::exception &e) {
        throw EQuorAppView(QString::fromLatin1(AContext) + QString::fromUtf8(e.what()));
    }
}

void TfrQuorOnlineValues::StartChartOf(const std::vector<TQuorChannelInfo *> &AChannels, bool ALimit100)
{
    if (!m_kernel.OnlineChartChannels)
        throw EQuorAppView(QStringLiteral("[internal] TfrQuorOnlineValues - kernel not assigned"));
    // The running selection reads this list and opens its chart over it: a second request
    // (a double click) must not touch it.
    if (m_chartSelecting)
        return;
    // This is the kernel's own list, not a copy, so it may be refilled only after the check above
    // has ruled out a running selection.
    TQuorChannelInfoList &list = *m_kernel.OnlineChartChannels;
    list.Clear();
    for (TQuorChannelInfo *c : AChannels)
        list.Add(c);
    // Exactly 100 channels are still charted; with 101 the request is refused as a whole and the
    // list is emptied, not cut to the first 100.
    if (ALimit100 && list.Count() > 100) {
        uiSeam().information(window(), rs(rsid::Information), rs(rsid::OnlChartMax100));
        list.Clear();
        return;
    }
    if (list.IsEmpty()) {
        uiSeam().information(window(), rs(rsid::Information), rs(rsid::OnlChartNoChannels));
        return;
    }
    // The length is checked after the channels, so a request without channels gets the message
    // about channels first.
    const qint64 len = GetHistLenInSec();
    if (!HistLenAccepted(len))
        return;
    if (!m_kernel.SelectOnlineFlatData)
        return;
    // Locked before the call, so a selection that finishes inside the call is unlocked by
    // StartOnlineChart and not locked again afterwards. If the call throws, no end can be relied
    // on, so the handler below unlocks.
    SetChartSelecting(true);
    try {
        m_kernel.SelectOnlineFlatData(int(len));
    } catch (...) {
        SetChartSelecting(false);
        throw;
    }
}

void TfrQuorOnlineValues::sbChartClick()
{
    std::vector<TQuorChannelInfo *> chans;
    // An empty grid skips the lookup; StartChartOf then gets no channels and tells the user so.
    if (m_proxy->rowCount() > 0) {
        const int cur = CurrentId();
        const QModelIndexList rows = dbgOnlineValues->selectionModel()->selectedRows();
        try {
            // Without a selection the current row is charted, and without a current row the first
            // one.
            if (rows.isEmpty()) {
                const QModelIndex ci = dbgOnlineValues->currentIndex();
                chans.push_back(ChannelOfRow(ci.isValid() ? ci.row() : 0, "[internal][TfrQuorOnlineValues.sbChartClick 2]"));
            } else {
                for (const QModelIndex &i : rows)
                    chans.push_back(ChannelOfRow(i.row(), "[internal][TfrQuorOnlineValues.sbChartClick 1]"));
            }
        } catch (...) {
            SelectIds(SelectedIds(), cur);
            throw;
        }
        // The selection is put back by id together with the current row read at the start; the
        // error path above does the same before it passes the exception on.
        SelectIds(SelectedIds(), cur);
    }
    StartChartOf(chans, false);
}

void TfrQuorOnlineValues::dbgOnlineValuesDblClick()
{
    std::vector<TQuorChannelInfo *> chans;
    // A double click charts one channel only, the current row, even if more rows are selected.
    const QModelIndex ci = dbgOnlineValues->currentIndex();
    if (m_proxy->rowCount() > 0)
        chans.push_back(ChannelOfRow(ci.isValid() ? ci.row() : 0, "[internal][TfrQuorOnlineValues.sbChartClick 2]"));
    StartChartOf(chans, false);
}

void TfrQuorOnlineValues::sbChartAllClick()
{
    std::vector<TQuorChannelInfo *> chans;
    // Channels come from the kernel's lists and not from the grid's rows: the chosen ones while
    // the restrict button is down, otherwise the full list. In both cases those that are not
    // online are left out, and the limit of 100 applies.
    const TQuorChannelInfoList *src = sbRestrict->isChecked() ? m_kernel.OnlineChannels : m_kernel.AllChannels;
    if (src)
        for (TQuorChannelInfo *c : *src)
            if (c->IsOnline())
                chans.push_back(c);
    StartChartOf(chans, true);
}

void TfrQuorOnlineValues::StartOnlineChart(QObject *, int, TSelectDataResult AResult)
{
    // A cancelled selection leaves OnRefreshChart in place, unlike the other outcomes, which clear
    // it at the end.
    if (AResult == sdrCancelled) {
        ShowSelectProgress(false);
        SetChartSelecting(false);
        return;
    }
    // Runs on each exit below, exceptions included. OnRefreshChart can thus be set while
    // OnShowOnlineChart runs and is dropped when that call returns; the chart controls stay locked
    // for the same time.
    struct Finally {
        TfrQuorOnlineValues *f;
        ~Finally()
        {
            f->ShowSelectProgress(false);
            f->OnRefreshChart = nullptr;
            f->SetChartSelecting(false);
        }
    } fin{this};
    // No callback or no lists means there is nothing to chart, and the method ends quietly after
    // the cleanup.
    const TFlatDataLists *lists = m_kernel.OnlineChartLists ? m_kernel.OnlineChartLists() : nullptr;
    if (!lists)
        return;
    // Hidden before the chart opens; the cleanup would hide it only after the chart call has
    // returned.
    ShowSelectProgress(false);
    if (OnShowOnlineChart)
        OnShowOnlineChart(*this, *lists, int(std::min(GetHistLenInSec(), MaxHistLenInSec)),
                          m_kernel.TimeShift ? m_kernel.TimeShift() : 0);
}

// ---- painting ----

TQuorChannelInfo *TfrQuorOnlineValues::LookupForPaint(int AId) const
{
    if (!m_kernel.AllChannels)
        throw EQuorAppView(QStringLiteral("[TfrQuorOnlineValues.dbgOnlineValuesDrawColumnCell]Channel list not assigned"));
    // A plain search is used here because a miss is an expected case that leads to the reload
    // below, not an error of the list.
    const int idx = [&] {
        for (int i = 0; i < m_kernel.AllChannels->Count(); ++i)
            if (m_kernel.AllChannels->GetItem(i)->GetDbIdChannel() == AId)
                return i;
        return -1;
    }();
    if (idx >= 0)
        return m_kernel.AllChannels->GetItem(idx);
    // The reload runs after the paint (a reload frees channels and may show a box, neither of
    // which belongs inside a paint); the row shows its neutral mark until then. One reload per
    // missing channel and refresh: a channel the reload does not bring (or a reload the kernel
    // holds back while it is busy) must not make every paint reload again.
    if (OnReloadChannels && !m_reloadQueued && !m_reloadAskedIds.Exists(AId)) {
        // The flag allows one queued reload at a time, and the remembered id stops this channel
        // from asking again before the next ShowOnlineRows.
        m_reloadQueued = true;
        m_reloadAskedIds.Add(AId);
        auto *self = const_cast<TfrQuorOnlineValues *>(this);
        QTimer::singleShot(0, self, [self] {
            SlotGuard::run([self] {
                // Cleared before the callback, so a reload that throws does not block later ones.
                self->m_reloadQueued = false;
                if (self->OnReloadChannels)
                    self->OnReloadChannels(self);
                // The cells painted with the neutral mark need a new paint to pick up the reloaded
                // channels.
                self->dbgOnlineValues->viewport()->update();
            });
        });
    }
    throw EQuorAppView(QStringLiteral("[TfrQuorOnlineValues.dbgOnlineValuesDrawColumnCell]") +
                       QStringLiteral("Channel %1 not found").arg(AId));
}

void TfrQuorOnlineValues::DrawColumnCell(QPainter &ACanvas, const QRect &ARect, const QModelIndex &AProxyIndex,
                                         bool AMultiSelected, bool AFocusedRow)
{
    const QModelIndex src = m_proxy->mapToSource(AProxyIndex);
    const int row = src.row();
    const TQuorOnlineValuesRow values(m_model->Rows(), row);
    const bool fresh = values.Fresh();
    QFont font = ACanvas.font();
    font.setBold(false);
    ACanvas.setFont(font);
    QColor fc = Qt::black;
    // A stale row stays grey even when it is selected or focused; only fresh rows turn white on
    // the highlight.
    if (!fresh)
        fc = QColor(160, 160, 160);
    else if (AMultiSelected || AFocusedRow)
        fc = Qt::white;
    QColor bg = Qt::white;
    // Focus is tested first, so the current row keeps the highlight colour when both apply.
    if (AFocusedRow)
        bg = palette().color(QPalette::Highlight);
    else if (AMultiSelected)
        bg = QColor(0xA6, 0xCA, 0xF0);  // sky blue
    // The background is filled before the channel lookup, so a row without a valid id still shows
    // its selection colour although the method ends below.
    ACanvas.fillRect(ARect, bg);
    ACanvas.setPen(fc);

    const int id = m_model->RowId(row);
    if (id <= 0)
        return;
    const TQuorChannelInfo *ch = LookupForPaint(id);
    const QString field = src.data(TQuorOnlineValuesModel::FieldRole).toString();
    const QRect textRect = ARect;

    if (field == QuorOnlineCol::IsWarning) {
        if (values.Warning()) {
            QFont b = font;
            b.setBold(true);
            ACanvas.setFont(b);
            ACanvas.setPen(Qt::red);
            const QFontMetrics fm(b);
            ACanvas.drawText(ARect.left() + 3, ARect.top() + 3 + fm.ascent(), QStringLiteral("!"));
        }
    } else if (field == QuorOnlineCol::IsFresh) {
        if (fresh)
            DrawCellBitmap(ACanvas, ARect, FreshMark(), caLeft);
    } else if (field == QuorOnlineCol::SerialNumber) {
        const int dev = int(ch->GetDeviceType());
        // Device types 0 to 12 use the pictures 1 to 13, hence the added 1. A type outside raises
        // before a wrong picture is drawn.
        if (dev < 0 || dev > 12)
            throw EQuorAppView(QStringLiteral("TfrQuorOnlineValues.dbgOnlineValuesDrawColumnCell - unknown DeviceType"));
        // The picture takes the first 26 pixels and the text starts after it; WidenColumnsToTexts
        // counts with the same 26, so the two must change together.
        DrawCellBitmap(ACanvas, QRect(ARect.left(), ARect.top(), 26, ARect.height()), OnlineImage(dev + 1, fresh), caLeft);
        DrawCellText(ACanvas, QRect(ARect.left() + 26, ARect.top(), ARect.width() - 26, ARect.height()),
                     ch->GetDeviceText(), caLeft);
    } else if (field == QuorOnlineCol::PhysChanNumber) {
        const QRect box(ARect.left(), ARect.top(), 26, ARect.height());
        const int img = DataTypeImage(ch->GetDataType());
        DrawCellBitmap(ACanvas, box, OnlineImage(img, fresh), caLeft);
        DrawCellText(ACanvas, QRect(ARect.left() + 26, ARect.top(), ARect.width() - 26, ARect.height()),
                     ch->GetChannelText(), caLeft);
    } else if (field == QuorOnlineCol::Value) {
        const TDataType t = ch->GetDataType();
        if (t == dtSensAlrm)
            return;
        // Analog channels format the number themselves, and the others turn the binary value into
        // their own description.
        if (ch->IsAnalog())
            DrawCellText(ACanvas, textRect, ch->GetValueText(values.AnlgValue()), caRight);
        else
            DrawCellText(ACanvas, textRect, ch->GetBinDesc(values.BinValue()), caRight);
    } else if (field == QuorOnlineCol::AnlgValueMin || field == QuorOnlineCol::AnlgValueMax) {
        // Minimum and maximum are drawn only for dtMulAnlg; the cells of other types stay empty.
        if (ch->GetDataType() == dtMulAnlg)
            DrawCellText(ACanvas, textRect, ch->GetValueText(m_model->Field(row, field).toDouble()), caRight);
    } else if (field == QuorOnlineCol::IsAlarmOn) {
        const bool a1 = values.Alarm1();
        const bool a2 = values.Alarm2();
        // Without an alarm the cell is left blank. As soon as one is on, both boxes are drawn, so
        // the position tells which alarm it is.
        if (!a1 && !a2)
            return;
        auto box = [&](int top, int bottom, bool on, const QColor &fill) {
            const QRect r(QPoint(ARect.left() + 2, ARect.top() + top), QPoint(ARect.right() - 2, ARect.top() + bottom));
            // Three looks: an active alarm in a fresh row is filled with its colour, an active one
            // in a stale row is grey, and an inactive one is an empty box.
            if (on && fresh) {
                ACanvas.setPen(Qt::black);
                ACanvas.setBrush(fill);
            } else if (on) {
                ACanvas.setPen(QColor(192, 192, 192));
                ACanvas.setBrush(QColor(128, 128, 128));
            } else {
                ACanvas.setPen(QColor(192, 192, 192));
                ACanvas.setBrush(Qt::white);
            }
            ACanvas.drawRect(r);
        };
        // Alarm 2 is the upper red box and alarm 1 the lower yellow one. They end at 8 and 16
        // pixels, inside the grid's row height of 20.
        box(2, 8, a2, Qt::red);
        box(10, 16, a1, Qt::yellow);
    } else if (field == QuorOnlineCol::SampleDateTime) {
        DrawCellText(ACanvas, textRect, dt::toQDateTime(values.SampleDate()).toString(DateTimeDisplayFormat), caLeft);
    } else if (field == QuorOnlineCol::FreshnessInSec) {
        DrawCellText(ACanvas, textRect, QuorOnline::FormatAge(values.FreshnessInSec()), caLeft);
    } else if (field == WarningMsgColumn) {
        ACanvas.setPen(Qt::red);
        // Staleness comes before the alarm: an old row with an alarm reports only that its value
        // is not fresh. A fresh row without an alarm has no text.
        if (!fresh)
            DrawCellText(ACanvas, textRect, rs(rsid::OnlValueNotFresh), caLeft);
        else if (values.AlarmOn())
            DrawCellText(ACanvas, textRect, rs(rsid::OnlDeviceAlarmOn), caLeft);
    }
}
