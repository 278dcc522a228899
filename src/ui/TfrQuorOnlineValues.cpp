/*
 * Shows live channel values in a sortable, filterable grid, lays an error or a progress panel over
 * it when needed, and feeds the online chart. Rows go from the dataset into m_model, through
 * m_proxy for order and filter, and reach DrawColumnCell through the delegate. A chart request
 * fills the kernel's OnlineChartChannels and starts a selection, and StartOnlineChart takes over
 * when that ends. StartOnlineChart notes the last time of each charted channel, and
 * SelectOnlineFlatDataAddition then appends newer samples. ChartStart, LastChartValues and
 * NotFreshIds carry the state between those two, so StartOnlineChart has to run first.
 */
#include "ui/TfrQuorOnlineValues.h"

#include "db/QuorFlatDataFill.h"
#include "db/QuorProcDataset.h"
#include "db/uQuorDMBase.h"
#include "kernel/QuorDisplayFormats.h"
#include "model/QuorExceptions.h"
#include "model/TFlatData.h"
#include "model/TFlatItem.h"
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
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>
#include <stdexcept>

namespace {

// Looks the text up under a fixed context; a text without a translation comes back as given.
QString tro(const char *s)
{
    return QCoreApplication::translate("TfrQuorOnlineValues", s);
}

// Dataset field that is matched with a channel's GetDbIdChannel.
const QString fId = QStringLiteral("id_virtual_channel");

// Device-type icons 1..13 and data-type icons 14..16, in colour or greyed.
QPixmap OnlineImage(int AIndex, bool AEnabled)
{
    const QPixmap pm = QuorUiImages::NodePicture(AIndex);
    // A missing picture is returned as it is, since a greyed copy needs a picture with a size.
    if (AEnabled || pm.isNull())
        return pm;
    return QIcon(pm).pixmap(pm.size(), QIcon::Disabled);
}

// Mark of a fresh value (13 x 13).
QPixmap FreshMark()
{
    // Drawn at the first call and kept for the later ones. A pixmap needs the running GUI
    // application, so the first call must come from painting and not from start-up code.
    static QPixmap pm;
    if (pm.isNull()) {
        QImage img(13, 13, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0, 110, 0));
        p.setBrush(QColor(40, 190, 40));
        // The circle spans 1.5 to 11.5; with half of the one-pixel pen outside it covers 1 to 12,
        // which leaves a clear pixel on each side of the 13.
        p.drawEllipse(QRectF(1.5, 1.5, 10, 10));
        // The painter has to let go of the image before it is converted.
        p.end();
        pm = QPixmap::fromImage(img);
    }
    return pm;
}

// A type without a case raises, and the delegate then gives that cell its neutral mark.
int DataTypeImage(TDataType t)
{
    switch (t) {
    case dtRqAnlg: case dtSensAnlg: case dtLoggerAnlg: case dtMulAnlg: case dtTarnAnlg: case dtWifiSensAnlg:
        return 14;
    case dtRqBin: case dtSensBin: case dtLoggerBin: case dtMulBin: case dtTarnBin:
        return 15;
    case dtRqAlrm: case dtMulAlrm: case dtTarnAlrm: case dtWifiSensAlrm:
        return 16;
    default:
        throw EQuorAppView(QStringLiteral("TfrQuorOnlineValues.dbgOnlineValuesDrawColumnCell - unknown DataType"));
    }
}

// Takes a row of the source model, not of the sorted view. A value other than 1 counts as stale.
bool RowIsFresh(const TQuorOnlineValuesModel &m, int ARow)
{
    return m.Field(ARow, QStringLiteral("is_fresh")).toInt() == 1;
}

} // namespace

// ---- TLastChartValues ----

int TLastChartValues::IndexOf(int AId) const
{
    // Plain search from the front; Add refuses a second entry with the same id, so the first hit
    // is the right one.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Id == AId)
            return int(i);
    return -1;
}

// Raises on an id that is already there. A caller that may meet a known channel asks Exists first
// and goes to UpdateDate instead.
void TLastChartValues::Add(int AId, TDateTime ADate)
{
    if (Exists(AId))
        throw std::runtime_error("TLastChartValues.Add - Id already exists in the list");
    m_items.push_back(std::make_unique<TLastChartValue>(TLastChartValue{AId, ADate}));
}

// Raises for an unknown id, so Exists comes first. The difference in days is scaled to
// milliseconds: a sample 1 ms later gives about 1.0 and is newer, one 0.4 ms later gives 0.4 and
// is not, and an earlier one gives a negative number.
bool TLastChartValues::IsNewer(int AId, TDateTime ADate) const
{
    const int i = IndexOf(AId);
    if (i < 0)
        throw std::runtime_error("TLastChartValues.IsNewer - Id not found in the list");
    // Times closer than a millisecond are the same sample (the tolerance absorbs the rounding of days).
    return (ADate - m_items[std::size_t(i)]->Date) * double(dt::MSecsPerDay) >= 0.999;
}

// Stores the date without comparing it, so an earlier one would move the mark back; the caller
// asks IsNewer beforehand.
void TLastChartValues::UpdateDate(int AId, TDateTime ADate)
{
    const int i = IndexOf(AId);
    if (i < 0)
        throw std::runtime_error("TLastChartValues.UpdateDate - Id not found in the list");
    m_items[std::size_t(i)]->Date = ADate;
}

// ---- delegate ----

TQuorOnlineValuesDelegate::TQuorOnlineValuesDelegate(TfrQuorOnlineValues *AFrame, QObject *AParent)
    : QStyledItemDelegate(AParent), m_frame(AFrame)
{
}

// Replaces the standard cell painting. The current row is found by row number, so the highlight
// runs over its whole width. The two states passed on exclude each other: a current row that is
// also selected counts as focused, not as multi-selected.
void TQuorOnlineValuesDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
                                      const QModelIndex &AIndex) const
{
    const bool selected = AOption.state & QStyle::State_Selected;
    const QModelIndex cur = m_frame->dbgOnlineValues->currentIndex();
    const bool focused = cur.isValid() && cur.row() == AIndex.row();
    APainter->save();
    try {
        m_frame->DrawColumnCell(*APainter, AOption.rect, AIndex, selected && !focused, focused);
    } catch (...) {
        // A row the grid cannot draw gets a neutral mark; a paint never raises.
        APainter->restore();
        // The restore above undid whatever the failed drawing had set; this save pairs with the
        // restore at the end, which runs on both paths.
        APainter->save();
        APainter->fillRect(AOption.rect, Qt::white);
        APainter->setPen(QColor(160, 160, 160));
        DrawCellText(*APainter, AOption.rect, QStringLiteral("?"), caCenter);
        // Shared by all cells and grids. A message is logged when it differs from the last one, so
        // a row that fails at each repaint does not flood the log.
        static QString lastMsg;
        const QString msg = SlotGuard::messageOf(std::current_exception());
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
    // The order matters: GetHistLenInSec turns index 0, 1 and 2 into 60, 3600 and 86400 seconds.
    cbTimeUnits->addItems({tro("minutes"), tro("hours"), tro("days")});
    cbTimeUnits->setCurrentIndex(0);
    for (QWidget *w : std::initializer_list<QWidget *>{sbRestrict, sbChart, sbChartAll, lChartHistLen,
                                                       cbChartPredefIntervals, EUserChartInterval, cbTimeUnits})
        ml->addWidget(w);
    ml->addStretch(1);
    lay->addWidget(pDataGridMenu);

    // The table, the error panel and the progress panel all take the same layout cell. A panel
    // that is shown and raised therefore covers the table, and its filled background keeps the
    // rows from shining through.
    auto *body = new QWidget(this);
    auto *bl = new QGridLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    dbgOnlineValues = new QTableView(body);
    m_model = new TQuorOnlineValuesModel(this);
    m_proxy = new TQuorOnlineValuesProxy(this);
    m_proxy->setSourceModel(m_model);
    // Lets the proxy sort and filter again when m_model gets new rows, so a refresh does not have
    // to set the order or the filter anew.
    m_proxy->setDynamicSortFilter(true);
    dbgOnlineValues->setModel(m_proxy);
    dbgOnlineValues->setItemDelegate(new TQuorOnlineValuesDelegate(this, dbgOnlineValues));
    dbgOnlineValues->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgOnlineValues->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgOnlineValues->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgOnlineValues->setWordWrap(false);
    dbgOnlineValues->verticalHeader()->setDefaultSectionSize(20);
    // The view's own sorting stays off. A title click goes to dbgOnlineValuesTitleClick, which
    // knows orders of several fields and sets the marker through SetOrderFields.
    dbgOnlineValues->horizontalHeader()->setSectionsClickable(true);
    dbgOnlineValues->horizontalHeader()->setSortIndicatorShown(true);
    dbgOnlineValues->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    bl->addWidget(dbgOnlineValues, 0, 0);

    pErrorInfo = new QWidget(body);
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
    bl->addWidget(pErrorInfo, 0, 0);

    pMiningData = new QWidget(body);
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
    bl->addWidget(pMiningData, 0, 0);
    lay->addWidget(body, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusPanel1 = new QLabel(StatusBar);
    StatusPanel1->setFixedWidth(250);
    StatusPanel0 = new QLabel(StatusBar);
    StatusPanel0->setFixedWidth(250);
    StatusPanel0->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Permanent widgets stand at the right in the order they are added, so the refresh age in
    // StatusPanel0 comes left of StatusPanel1.
    StatusBar->addPermanentWidget(StatusPanel0);
    StatusBar->addPermanentWidget(StatusPanel1);
    lay->addWidget(StatusBar);

    // Each entry carries its length in seconds. The 0 of the last one marks the user-defined
    // length, for which the number and unit fields are shown and read.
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
    // Setting the index by code does not emit activated, so the fields for a user-defined length
    // are hidden by hand here.
    cbChartPredefIntervalsSelect();

    connect(cbChartPredefIntervals, &QComboBox::activated, this, [this] { cbChartPredefIntervalsSelect(); });
    // The button has already switched its checked state when clicked arrives, so
    // ApplyRestrictFilter reads the new one. Here and below SlotGuard wraps the handlers that can
    // raise.
    connect(sbRestrict, &QToolButton::clicked, this, [this] { SlotGuard::run([this] { ApplyRestrictFilter(); }); });
    connect(sbChart, &QToolButton::clicked, this, [this] { SlotGuard::run([this] { sbChartClick(); }); });
    connect(sbChartAll, &QToolButton::clicked, this, [this] { SlotGuard::run([this] { sbChartAllClick(); }); });
    connect(dbgOnlineValues, &QTableView::doubleClicked, this,
            [this] { SlotGuard::run([this] { dbgOnlineValuesDblClick(); }); });
    connect(bCancelSelectData, &QPushButton::clicked, this, [this] { SlotGuard::run([this] { bCancelSelectDataClick(); }); });
    connect(dbgOnlineValues->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { SlotGuard::run([this, c] { dbgOnlineValuesTitleClick(c); }); });

    // No settings are linked yet, so the grid begins with all optional columns. The overload
    // without arguments applies the configured set and the default order later.
    SetupOnlineColumns(TOnlineValuesCols().set());
}

TfrQuorOnlineValues::~TfrQuorOnlineValues() = default;

// Columns and order depend on the settings in the link but are not rebuilt here;
// SetupOnlineColumns without arguments does that.
void TfrQuorOnlineValues::SetKernelLink(TQuorOnlineKernelLink ALink)
{
    m_kernel = std::move(ALink);
    // A new link (or none) has no selection of this frame running.
    SetChartSelecting(false);
}

// Takes over the rows of a dataset that is already open; a closed or null one empties the grid.
// Nothing is opened here, that is left to the first RefreshOnlineValues.
void TfrQuorOnlineValues::SetDataSource(TQuorProcDataset *ADataSource)
{
    m_dataSource = ADataSource;
    if (m_dataSource && m_dataSource->Active())
        m_model->SetRows(m_dataSource->Rows);
    else
        m_model->ClearRows();
}

int TfrQuorOnlineValues::SettingsOrder() const
{
    return m_kernel.Settings ? m_kernel.Settings->SelectDevChansOrder : 0;
}

// The order of the add calls is the order of the columns on screen. Device, channel and value are
// there whatever the flags say; the others depend on their flag.
void TfrQuorOnlineValues::SetupOnlineColumns(const TOnlineValuesCols &AFlags)
{
    std::vector<TQuorOnlineColumn> cols;
    // A column added with toggle false keeps the current order when its title is clicked.
    auto add = [&cols](const QString &f, const QString &t, int w, bool toggle = true, bool bold = false) {
        cols.push_back({f, t, w, toggle, bold});
    };
    if (AFlags[ovcIsWarn])
        add(QStringLiteral("is_warning"), rs(rsid::OnlColWarning), 20, true, true);
    if (AFlags[ovcIsFresh])
        add(QStringLiteral("is_fresh"), rs(rsid::OnlColFresh), 40);
    add(QStringLiteral("serial_number"), rs(rsid::OnlColDevice), 180);
    add(QStringLiteral("phys_chan_number"), rs(rsid::OnlColChannel), 180);
    add(QStringLiteral("value"), rs(rsid::OnlColValue), 100);
    if (AFlags[ovcMinVal])
        add(QStringLiteral("anlg_value_min"), rs(rsid::OnlColMinValue), 150, false);
    if (AFlags[ovcMaxVal])
        add(QStringLiteral("anlg_value_max"), rs(rsid::OnlColMaxValue), 150, false);
    if (AFlags[ovcIsAlrm])
        add(QStringLiteral("is_alarm_on"), rs(rsid::OnlColAlarm), 35);
    if (AFlags[ovcSmplDate]) {
        // The current time in the display format serves as the sample text for the width, with 10
        // pixels to spare.
        const QString sample = dt::toQDateTime(dt::now()).toString(DateTimeDisplayFormat);
        add(QStringLiteral("sample_date_time"), rs(rsid::OnlColSampleDate),
            dbgOnlineValues->fontMetrics().horizontalAdvance(sample) + 10);
    }
    if (AFlags[ovcFreshness])
        add(QStringLiteral("freshness_in_sec"), rs(rsid::OnlColDelivered), 65);
    if (AFlags[ovcMsg])
        add(QStringLiteral("warning_msg"), rs(rsid::OnlColWarningMsg), 150, false);
    // The model gets its columns before the widths are set, because the size hints below are
    // worked out from the titles it returns.
    m_model->SetColumns(cols);
    // A column is at least as wide as its title (with the sort marker) needs in this font.
    QHeaderView *h = dbgOnlineValues->horizontalHeader();
    for (std::size_t i = 0; i < cols.size(); ++i)
        dbgOnlineValues->setColumnWidth(int(i), std::max(cols[i].Width, h->sectionSizeHint(int(i))));
}

// Without settings all columns are shown. The order starts over with device and channel, and
// SetOrderFields looks the marker's column up again, since columns may have moved or gone.
void TfrQuorOnlineValues::SetupOnlineColumns()
{
    SetupOnlineColumns(m_kernel.Settings ? m_kernel.Settings->OnlineValuesCols : TOnlineValuesCols().set());
    SetOrderFields(QStringLiteral("serial_number, phys_chan_number"));
}

void TfrQuorOnlineValues::SetOrderFields(const QString &AOrderFields)
{
    m_orderFields = AOrderFields;
    // The sort marker shows the first key.
    const QString first = AOrderFields.section(QLatin1Char(','), 0, 0).trimmed();
    // From "serial_number DESC, phys_chan_number" the first key is "serial_number DESC"; its first
    // word names the marked column and its ending makes the marker descending. Without that ending
    // the marker is ascending.
    const QString field = first.section(QLatin1Char(' '), 0, 0);
    const int col = m_model->ColumnOf(field);
    QHeaderView *h = dbgOnlineValues->horizontalHeader();
    // The marker only displays an order chosen here, so listeners of the header must not take it
    // for a request to sort.
    h->blockSignals(true);
    h->setSortIndicator(col, first.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive) ? Qt::DescendingOrder
                                                                                            : Qt::AscendingOrder);
    h->blockSignals(false);
    dbgOnlineValuesOrderChanged();
}

// The one way the order text reaches the proxy. The settings order is read at each call and not
// kept.
void TfrQuorOnlineValues::dbgOnlineValuesOrderChanged()
{
    m_proxy->SetIndexFieldNames(QuorOnline::OrderToIndexFieldNames(m_orderFields, SettingsOrder()));
}

// For a changed settings order: the order text stays the same and is translated again with the new
// setting.
void TfrQuorOnlineValues::ReapplyOrder()
{
    dbgOnlineValuesOrderChanged();
}

// A click sorts by that one column and drops the further keys. With "serial_number,
// phys_chan_number" a click on the device title gives "serial_number DESC", the next click
// "serial_number", and so on in turn. Another column starts ascending.
void TfrQuorOnlineValues::dbgOnlineValuesTitleClick(int AColumn)
{
    if (AColumn < 0 || AColumn >= int(m_model->Columns().size()))
        return;
    const TQuorOnlineColumn &c = m_model->Columns()[std::size_t(AColumn)];
    if (!c.AutoToggle) {
        SetOrderFields(m_orderFields);  // puts the marker back where the order is
        return;
    }
    const QString first = m_orderFields.section(QLatin1Char(','), 0, 0).trimmed();
    const bool wasAsc = first.compare(c.FieldName, Qt::CaseInsensitive) == 0 ||
                        first.compare(c.FieldName + QLatin1String(" ASC"), Qt::CaseInsensitive) == 0;
    SetOrderFields(wasAsc ? c.FieldName + QLatin1String(" DESC") : c.FieldName);
}

// The entry with 0 seconds, and likewise no entry at all, counts as user-defined and brings up the
// number and unit fields.
void TfrQuorOnlineValues::cbChartPredefIntervalsSelect()
{
    const bool user = cbChartPredefIntervals->currentData().toInt() <= 0;
    EUserChartInterval->setVisible(user);
    cbTimeUnits->setVisible(user);
}

// A predefined length is returned as it is; otherwise number times unit counts, so 3 with hours
// gives 10800.
qint64 TfrQuorOnlineValues::GetHistLenInSec() const
{
    const int secs = cbChartPredefIntervals->currentData().toInt();
    if (secs > 0)
        return secs;
    qint64 unit = 0;
    switch (cbTimeUnits->currentIndex()) {
    case 0: unit = 60; break;
    case 1: unit = 3600; break;
    case 2: unit = 86400; break;
    default:
        throw EQuorAppView(QStringLiteral("[internal] TfrQuorOnlineValues.GetHistLenInSec - uknown time unit index"));
    }
    // Multiplied in 64 bits: the largest entry, 1000000000 days, gives 86400000000000 seconds, far
    // beyond an int. The value may be narrowed only after it has been held against
    // MaxHistLenInSec.
    return unit * qint64(EUserChartInterval->value());
}

// Tells the user about a refusal itself, so the caller just returns. The limit itself is still
// accepted. StartChartOf relies on this check before it narrows the length to int.
bool TfrQuorOnlineValues::HistLenAccepted(qint64 ASeconds) const
{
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
    // In the order shown on screen and without the rows that the filter hides.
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
    // Sorted by id, so the result does not depend on the display order or the order of clicking.
    std::sort(out.begin(), out.end());
    return out;
}

// 0 stands for no current row, and SelectIds reads it the same way.
int TfrQuorOnlineValues::CurrentId() const
{
    const QModelIndex cur = dbgOnlineValues->currentIndex();
    return cur.isValid() ? m_proxy->index(cur.row(), 0).data(TQuorOnlineValuesModel::IdRole).toInt() : 0;
}

// Works with ids because row numbers change when rows are reloaded, sorted or filtered. Ids that
// are no longer shown are passed over, and if the wanted current row is gone, the current index is
// left alone.
void TfrQuorOnlineValues::SelectIds(const std::vector<int> &AIds, int ACurrentId)
{
    QItemSelectionModel *sm = dbgOnlineValues->selectionModel();
    sm->clearSelection();
    QItemSelection sel;
    int current = -1;
    const int lastCol = std::max(0, m_proxy->columnCount() - 1);
    for (int r = 0; r < m_proxy->rowCount(); ++r) {
        const int id = m_proxy->index(r, 0).data(TQuorOnlineValuesModel::IdRole).toInt();
        if (std::find(AIds.begin(), AIds.end(), id) != AIds.end())
            sel.select(m_proxy->index(r, 0), m_proxy->index(r, lastCol));
        if (id == ACurrentId && ACurrentId != 0)
            current = r;
    }
    // The selection comes first. The current row is then moved with NoUpdate, which leaves the
    // rows just selected as they are.
    sm->select(sel, QItemSelectionModel::Select);
    if (current >= 0)
        sm->setCurrentIndex(m_proxy->index(current, 0), QItemSelectionModel::NoUpdate);
}

// Holds back the painting of the table and greys nothing. A call with false needs a later one with
// true, or the grid stays frozen on its old picture.
void TfrQuorOnlineValues::SetControlsEnabled(bool AOn)
{
    dbgOnlineValues->setUpdatesEnabled(AOn);
}

// Keeps the flag and the controls in step. The flag is needed besides the greyed buttons because a
// double click in the grid also starts a chart, and the grid stays enabled.
void TfrQuorOnlineValues::SetChartSelecting(bool AOn)
{
    m_chartSelecting = AOn;
    for (QWidget *w : std::initializer_list<QWidget *>{sbChart, sbChartAll, lChartHistLen, cbChartPredefIntervals,
                                                       EUserChartInterval, cbTimeUnits})
        w->setEnabled(!AOn);
}

// The first call opens the dataset, later ones refresh it and bring the selection and the current
// row back by id. A failure goes on to the caller and leaves the error panel and the shown age as
// they were.
void TfrQuorOnlineValues::RefreshOnlineValues()
{
    if (!m_dataSource)
        throw EQuorAppView(QStringLiteral("[internal] TfrQuorOnlineValues.RefreshOnlineValues - DataSource not assigned"));
    // A new refresh allows one new reload request for each channel that LookupForPaint does not
    // find.
    m_reloadAskedIds.Clear();
    if (!m_dataSource->Active()) {
        m_dataSource->Open();
        m_model->SetRows(m_dataSource->Rows);
    } else {
        // Painting is held back so that the grid does not flash without its selection while the
        // rows are exchanged.
        SetControlsEnabled(false);
        std::vector<int> restoreSel;
        int restoreCur = 0;
        // Captures by reference, so it puts back whatever the block below has stored by the time
        // it runs, on success and on failure alike.
        auto restore = [&] {
            SelectIds(restoreSel, restoreCur);
            SetControlsEnabled(true);
        };
        try {
            // The ids have to be read before the refresh, as SetRows replaces the rows that the
            // selection points to.
            CurrentRowId = CurrentId();
            SelectionIds.Clear();
            for (int id : SelectedIds())
                SelectionIds.Add(id);
            restoreSel = SelectionIds.items();
            restoreCur = CurrentRowId;
            m_dataSource->Refresh();
            m_model->SetRows(m_dataSource->Rows);
            // Comes after the reload because SelectOnlineFlatDataAddition takes its samples from
            // the dataset's current rows.
            if (OnRefreshChart)
                OnRefreshChart(this);
        } catch (...) {
            restore();
            throw;
        }
        restore();
    }
    // Reached only when the rows were loaded, so an earlier error no longer applies and the age
    // starts again at 0.
    HideErrorInfo();
    ShowRefreshAge(nullptr, 0);
}

// The number replaces the %d of the resource text; a text without %d is shown unchanged.
void TfrQuorOnlineValues::ShowRefreshAge(QObject *, int ASeconds)
{
    QString t = rs(rsid::OnlRefreshAge);
    t.replace(QLatin1String("%d"), QString::number(ASeconds));
    StatusPanel0->setText(t);
}

QString TfrQuorOnlineValues::StatusText() const
{
    return StatusPanel0->text();
}

// Old values must not stay on screen as if they were live, so the rows go. Closing the dataset
// makes the next refresh open it again. A failure while closing is dropped, because the message
// passed in has to be shown in any case.
void TfrQuorOnlineValues::ShowOnlineError(QObject *, const QString &AMsg)
{
    try {
        if (m_dataSource && m_dataSource->Active())
            m_dataSource->Close();
        m_model->ClearRows();
    } catch (...) {
    }
    ShowErrorInfo(AMsg);
}

void TfrQuorOnlineValues::ShowErrorInfo(const QString &AMsg)
{
    lErrorInfo->setText(AMsg);
    pErrorInfo->show();
    pErrorInfo->raise();
}

void TfrQuorOnlineValues::HideErrorInfo()
{
    pErrorInfo->hide();
}

// The filter text holds the channel ids themselves, so it has to be built again when the selection
// of channels changes.
void TfrQuorOnlineValues::HandleSelectionRecomputed(QObject *)
{
    ApplyRestrictFilter();
}

// With the button pressed, the rows whose ids are in OnlineChannels remain. If that list is
// missing or empty, the filter is "1 = 0", which no row meets: an empty selection gives an empty
// grid, not a full one. With the button up there is no filter.
void TfrQuorOnlineValues::ApplyRestrictFilter()
{
    if (sbRestrict->isChecked()) {
        if (m_kernel.OnlineChannels && !m_kernel.OnlineChannels->IsEmpty())
            m_proxy->SetFilter(QStringLiteral("id_virtual_channel in (") + m_kernel.OnlineChannels->GetIdsText() +
                                   QStringLiteral(")"),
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
    // Bar and texts are reset before the panel appears, so the end state of the last run is not
    // seen.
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
    pbStepProgress->setValue(std::clamp(APercent, 0, 100));
    // The first and the last state are not numbered steps, so the position line stays empty for
    // them.
    if (AStep == ssStarting || AStep == ssDone) {
        lStepPos->clear();
    } else {
        QString t = rs(rsid::StepXFromY);
        // The first replacement uses up the first %d, so the second search finds the other one:
        // step value 2 gives the numbers 2 and 4. A translation has to keep both, with the step
        // before the total.
        t.replace(t.indexOf(QLatin1String("%d")), 2, QString::number(int(AStep)));
        t.replace(t.indexOf(QLatin1String("%d")), 2, QStringLiteral("4"));
        lStepPos->setText(t);
    }
    // The step texts have consecutive resource ids from StepStarting on, in the order of
    // TSelectDataStep, so a new step needs its text at the matching place. A value beyond ssDone
    // leaves the last text standing.
    if (int(AStep) <= int(ssDone))
        lStepInfo->setText(rs(rsid::StepStarting + int(AStep)));
}

// Only passes the wish on. The panel stays until StartOnlineChart is called with sdrCancelled.
void TfrQuorOnlineValues::bCancelSelectDataClick()
{
    if (OnCancelSelectData)
        OnCancelSelectData(this);
}

// ---- online chart ----

TQuorChannelInfo *TfrQuorOnlineValues::ChannelOfRow(int AProxyRow, const char *AContext) const
{
    const int id = m_proxy->index(AProxyRow, 0).data(TQuorOnlineValuesModel::IdRole).toInt();
    // A failure on the way to the channel is raised again with the caller's context in front, so
    // the message tells which step asked for it.
    try {
        if (!m_kernel.AllChannels)
            throw EQuorAppView(QStringLiteral("Channel list not assigned"));
        return m_kernel.AllChannels->GetByDbIdChannel(id);
    } catch (const std::exception &e) {
        throw EQuorAppView(QString::fromLatin1(AContext) + QString::fromUtf8(e.what()));
    }
}

// Shared end of the three ways to ask for a chart. It fills the kernel's list, checks the number
// of channels and the length, and starts the selection. Each refusal ends before
// SetChartSelecting, so the controls stay usable.
void TfrQuorOnlineValues::StartChartOf(const std::vector<TQuorChannelInfo *> &AChannels, bool ALimit100)
{
    if (!m_kernel.OnlineChartChannels)
        throw EQuorAppView(QStringLiteral("[internal] TfrQuorOnlineValues - kernel not assigned"));
    // The running selection reads this list and opens its chart over it: a second request
    // (a double click) must not touch it.
    if (m_chartSelecting)
        return;
    TQuorChannelInfoList &list = *m_kernel.OnlineChartChannels;
    list.Clear();
    for (TQuorChannelInfo *c : AChannels)
        list.Add(c);
    // The limit holds for "Chart all" and not for rows picked by hand: 100 channels pass, 101 are
    // refused and the list is emptied again.
    if (ALimit100 && list.Count() > 100) {
        uiSeam().information(window(), rs(rsid::Information), rs(rsid::OnlChartMax100));
        list.Clear();
        return;
    }
    if (list.IsEmpty()) {
        uiSeam().information(window(), rs(rsid::Information), rs(rsid::OnlChartNoChannels));
        return;
    }
    const qint64 len = GetHistLenInSec();
    if (!HistLenAccepted(len))
        return;
    if (!m_kernel.SelectOnlineFlatData)
        return;
    // Set before the call, so that a selection that ends or fails inside it finds the flag set and
    // can clear it. After a normal return it stays set until StartOnlineChart or a new kernel link
    // clears it.
    SetChartSelecting(true);
    try {
        m_kernel.SelectOnlineFlatData(int(len));
    } catch (...) {
        SetChartSelecting(false);
        throw;
    }
}

// Charts the selected rows; without a selection the current row, and without that the first one.
// An empty grid passes on an empty list, for which StartChartOf shows its message.
void TfrQuorOnlineValues::sbChartClick()
{
    std::vector<TQuorChannelInfo *> chans;
    if (m_proxy->rowCount() > 0) {
        // Kept as an id, so that both ways out can set the selection and the current row again.
        const int cur = CurrentId();
        const QModelIndexList rows = dbgOnlineValues->selectionModel()->selectedRows();
        try {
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
        SelectIds(SelectedIds(), cur);
    }
    StartChartOf(chans, false);
}

// Charts just the current row, even when more rows are selected.
void TfrQuorOnlineValues::dbgOnlineValuesDblClick()
{
    std::vector<TQuorChannelInfo *> chans;
    const QModelIndex ci = dbgOnlineValues->currentIndex();
    if (m_proxy->rowCount() > 0)
        chans.push_back(ChannelOfRow(ci.isValid() ? ci.row() : 0, "[internal][TfrQuorOnlineValues.sbChartClick 2]"));
    StartChartOf(chans, false);
}

// Works on the kernel's channel lists and not on the grid rows: the selected channels while the
// restriction is on, otherwise all of them, in both cases just those that are online. A missing
// list gives an empty request.
void TfrQuorOnlineValues::sbChartAllClick()
{
    std::vector<TQuorChannelInfo *> chans;
    const TQuorChannelInfoList *src = sbRestrict->isChecked() ? m_kernel.OnlineChannels : m_kernel.AllChannels;
    if (src)
        for (TQuorChannelInfo *c : *src)
            if (c->IsOnline())
                chans.push_back(c);
    StartChartOf(chans, true);
}

void TfrQuorOnlineValues::StartOnlineChart(QObject *, int, TSelectDataResult AResult)
{
    // A cancelled selection ends here and leaves the chart data and the refresh handler of an
    // earlier chart untouched.
    if (AResult == sdrCancelled) {
        ShowSelectProgress(false);
        SetChartSelecting(false);
        return;
    }
    // Its destructor runs on each way out, by return or by exception. That is after
    // OnShowOnlineChart has returned, so during that call new chart requests are still refused,
    // and a refresh handler set in OnRefreshChart lasts no longer than the call.
    struct Finally {
        TfrQuorOnlineValues *f;
        ~Finally()
        {
            f->ShowSelectProgress(false);
            f->OnRefreshChart = nullptr;
            f->SetChartSelecting(false);
        }
    } fin{this};
    // Emptied before the loop below, because Add raises on an id left over from the previous
    // chart.
    NotFreshIds.Clear();
    LastChartValues.Clear();
    TQuorDMBase *dm = m_kernel.DM;
    if (!dm || !dm->OnlineFlatDataLists)
        return;
    // The server's UTC time moved by TimeShift minutes, so 12:00 with a shift of 120 gives 14:00.
    // Sample times are compared with this value later.
    ChartStart = dt::incMinute(dm->LastServerUtcTime, dm->TimeShift);
    const TFlatDataLists &lists = *dm->OnlineFlatDataLists;
    // The last item of each list gives the time up to which the chart already has data. A channel
    // without items gets no entry; its first sample after ChartStart makes one.
    for (int i = 0; i < lists.Count(); ++i) {
        const TFlatData *fd = lists[i];
        if (fd->Items.Count() > 0 && fd->ChannelInfo)
            LastChartValues.Add(fd->ChannelInfo->GetDbIdChannel(), fd->Items[fd->Items.Count() - 1].DateTime);
    }
    // Hidden before the chart opens, since the destructor above would do it only after the chart
    // call returns.
    ShowSelectProgress(false);
    // The length is read from the controls again; they have been disabled since the request. It is
    // capped before it is narrowed to int.
    if (OnShowOnlineChart)
        OnShowOnlineChart(*this, lists, int(std::min(GetHistLenInSec(), MaxHistLenInSec)), dm->TimeShift);
}

// Adds at most one sample per channel, taken from the dataset's current row for it. A channel
// without a row, or whose sample the chart already has, gets none.
void TfrQuorOnlineValues::SelectOnlineFlatDataAddition(TFlatDataLists &ALists)
{
    if (!m_kernel.OnlineChartChannels)
        return;
    quorflat::PrepareOnlineFlatDataLists(&ALists, *m_kernel.OnlineChartChannels);
    const TQuorRowSet *rows = m_dataSource ? &m_dataSource->Rows : nullptr;
    // Collected apart, because NotFreshIds still has to describe the previous call while Interrupt
    // is worked out below.
    std::vector<int> notFresh;
    for (int i = 0; i < ALists.Count(); ++i) {
        TFlatData &fd = *ALists[i];
        const TQuorChannelInfo *ch = fd.ChannelInfo;
        if (!ch || !rows)
            continue;
        const int id = ch->GetDbIdChannel();
        int row = -1;
        for (int r = 0; r < rows->RecordCount(); ++r)
            if (rows->Value(r, fId).toInt() == id) {
                row = r;
                break;
            }
        if (row < 0)
            continue;
        // Noted before the skips that follow, so a stale channel that brings no sample now still
        // marks the gap before its next one.
        const bool fresh = rows->Value(row, QStringLiteral("is_fresh")).toInt() == 1;
        if (!fresh)
            notFresh.push_back(id);
        const TDataType type = ch->GetDataType();
        // Kinds without an online value are never fed: a raise here would turn every refresh
        // into a monitor error and a false alarm.
        if (type == dtSensAlrm || type == dtLoggerAnlg || type == dtLoggerBin || int(type) < 0 || int(type) > 15)
            continue;
        const TDateTime date = rows->Value(row, QStringLiteral("sample_date_time")).toDouble();
        // A sample counts when it lies after ChartStart and is either the channel's first or newer
        // than the last one taken. A refresh that delivers the same sample again therefore adds
        // nothing.
        bool take = false;
        if (date > ChartStart) {
            if (!LastChartValues.Exists(id)) {
                LastChartValues.Add(id, date);
                take = true;
            } else if (LastChartValues.IsNewer(id, date)) {
                LastChartValues.UpdateDate(id, date);
                take = true;
            }
        }
        if (!take)
            continue;
        const bool bin = QuorOnline::FieldAsBool(rows->Value(row, QStringLiteral("bin_value")));
        const double anlg = rows->Value(row, QStringLiteral("anlg_value")).toDouble();
        // The list creates an item of its own kind, and the first cast that fits decides which
        // member takes the value.
        TFlatItem &it = fd.Items.Add();
        if (auto *a = it.As<TFlatItemAnlg>())
            a->Value = anlg;
        else if (auto *b = it.As<TFlatItemBin>())
            b->State = bin;
        else if (auto *ra = it.As<TFlatItemRqAlrm>())
            ra->State = bin;
        else if (auto *ma = it.As<TFlatItemMulAlrm>())
            ma->Flags[1] = bin;
        else if (auto *ta = it.As<TFlatItemTarnAlrm>())
            ta->Flags[11] = bin;
        else if (auto *wa = it.As<TFlatItemWifiSensAlrm>())
            wa->BinFlag = bin;
        it.DateTime = date;
        // Marks the first sample after a gap. If a channel is stale in one call and fresh in the
        // next, that next sample gets true; when it is fresh again in the call after that, the
        // sample gets false.
        it.Interrupt = NotFreshIds.Exists(id) && fresh;
        if (type == dtRqAnlg || type == dtRqBin || type == dtSensAnlg || type == dtSensBin)
            if (auto *w2 = it.As<TFlatItemWith2Alarms>()) {
                w2->Alarm1 = QuorOnline::FieldAsBool(rows->Value(row, QStringLiteral("alarm_1_lo")));
                w2->Alarm2 = QuorOnline::FieldAsBool(rows->Value(row, QStringLiteral("alarm_2_hi")));
            }
    }
    // From here on the set describes this call, ready for the next one.
    NotFreshIds.Clear();
    for (int id : notFresh)
        NotFreshIds.Add(id);
}

// ---- painting ----

TQuorChannelInfo *TfrQuorOnlineValues::LookupForPaint(int AId) const
{
    if (!m_kernel.AllChannels)
        throw EQuorAppView(QStringLiteral("[TfrQuorOnlineValues.dbgOnlineValuesDrawColumnCell]Channel list not assigned"));
    // A channel that is not in the list is an expected case here, so the search answers -1 and
    // leads to a reload.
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
        // The flag lets one reload serve a whole paint. If channels 5 and 9 are both missing, 5
        // queues the reload and 9 just raises. If both are still missing afterwards, 9 may ask
        // once more, but 5 not before the next refresh.
        m_reloadQueued = true;
        m_reloadAskedIds.Add(AId);
        auto *self = const_cast<TfrQuorOnlineValues *>(this);
        // With the frame as its context, the call is dropped if the frame is destroyed before the
        // timer fires.
        QTimer::singleShot(0, self, [self] {
            SlotGuard::run([self] {
                // Reset before the handler runs, so that a reload that raises does not block later
                // ones. The handler is tested again because it may have been taken away since the
                // paint.
                self->m_reloadQueued = false;
                if (self->OnReloadChannels)
                    self->OnReloadChannels(self);
                self->dbgOnlineValues->viewport()->update();
            });
        });
    }
    // Raised even when a reload is queued, which makes the delegate draw its neutral mark for now.
    throw EQuorAppView(QStringLiteral("[TfrQuorOnlineValues.dbgOnlineValuesDrawColumnCell]") +
                       QStringLiteral("Channel %1 not found").arg(AId));
}

// Paints one cell: background first, then the content chosen by the field name of the column.
// Whatever cannot be drawn raises, so calls must come through the delegate or handle that
// themselves.
void TfrQuorOnlineValues::DrawColumnCell(QPainter &ACanvas, const QRect &ARect, const QModelIndex &AProxyIndex,
                                         bool AMultiSelected, bool AFocusedRow)
{
    // The model's fields go by source rows; the row number of the sorted and filtered view would
    // hit another channel.
    const QModelIndex src = m_proxy->mapToSource(AProxyIndex);
    const int row = src.row();
    const bool fresh = RowIsFresh(*m_model, row);
    QFont font = ACanvas.font();
    font.setBold(false);
    ACanvas.setFont(font);
    QColor fc = Qt::black;
    // Staleness wins over selection: a stale row in a multiple selection has grey text on sky
    // blue, a fresh one white text.
    if (!fresh)
        fc = QColor(160, 160, 160);
    else if (AMultiSelected || AFocusedRow)
        fc = Qt::white;
    QColor bg = Qt::white;
    if (AFocusedRow)
        bg = palette().color(QPalette::Highlight);
    else if (AMultiSelected)
        bg = QColor(0xA6, 0xCA, 0xF0);  // sky blue
    ACanvas.fillRect(ARect, bg);
    ACanvas.setPen(fc);

    const int id = m_model->RowId(row);
    // A row without a channel id shows just its background, which is already filled at this point.
    if (id <= 0)
        return;
    // Looked up for each column, even those that do not use the channel, so a missing channel
    // marks the whole row.
    const TQuorChannelInfo *ch = LookupForPaint(id);
    const QString field = src.data(TQuorOnlineValuesModel::FieldRole).toString();
    // Reads a field of this row by name, which need not be the column's own: the "value" column
    // takes anlg_value or bin_value.
    auto val = [&](const char *f) { return m_model->Field(row, QString::fromLatin1(f)); };
    const QRect textRect = ARect;

    if (field == QLatin1String("is_warning")) {
        if (val("is_warning").toInt() == 1) {
            QFont b = font;
            b.setBold(true);
            ACanvas.setFont(b);
            ACanvas.setPen(Qt::red);
            const QFontMetrics fm(b);
            // The text is placed by its baseline, so adding the ascent puts its top 3 pixels below
            // the edge of the cell.
            ACanvas.drawText(ARect.left() + 3, ARect.top() + 3 + fm.ascent(), QStringLiteral("!"));
        }
    } else if (field == QLatin1String("is_fresh")) {
        if (fresh)
            DrawCellBitmap(ACanvas, ARect, FreshMark(), caLeft);
    } else if (field == QLatin1String("serial_number")) {
        const int dev = int(ch->GetDeviceType());
        // Types 0 to 12 have the pictures 1 to 13, hence the added 1 below.
        if (dev < 0 || dev > 12)
            throw EQuorAppView(QStringLiteral("TfrQuorOnlineValues.dbgOnlineValuesDrawColumnCell - unknown DeviceType"));
        // The icon has the first 26 pixels and the text the rest: a column 180 pixels wide leaves
        // 154 for the text.
        DrawCellBitmap(ACanvas, QRect(ARect.left(), ARect.top(), 26, ARect.height()), OnlineImage(dev + 1, fresh), caLeft);
        DrawCellText(ACanvas, QRect(ARect.left() + 26, ARect.top(), ARect.width() - 26, ARect.height()),
                     ch->GetDeviceText(), caLeft);
    } else if (field == QLatin1String("phys_chan_number")) {
        const QRect box(ARect.left(), ARect.top(), 26, ARect.height());
        const int img = DataTypeImage(ch->GetDataType());
        DrawCellBitmap(ACanvas, box, OnlineImage(img, fresh), caLeft);
        DrawCellText(ACanvas, QRect(ARect.left() + 26, ARect.top(), ARect.width() - 26, ARect.height()),
                     ch->GetChannelText(), caLeft);
    } else if (field == QLatin1String("value")) {
        const TDataType t = ch->GetDataType();
        // This type has no online value, so the cell stays blank.
        if (t == dtSensAlrm)
            return;
        if (ch->IsAnalog())
            DrawCellText(ACanvas, textRect, ch->GetValueText(val("anlg_value").toDouble()), caRight);
        else
            DrawCellText(ACanvas, textRect, ch->GetBinDesc(QuorOnline::FieldAsBool(val("bin_value"))), caRight);
    } else if (field == QLatin1String("anlg_value_min") || field == QLatin1String("anlg_value_max")) {
        // Minimum and maximum are shown for this one type; the cell stays blank for others.
        if (ch->GetDataType() == dtMulAnlg)
            DrawCellText(ACanvas, textRect, ch->GetValueText(m_model->Field(row, field).toDouble()), caRight);
    } else if (field == QLatin1String("is_alarm_on")) {
        const bool a1 = QuorOnline::FieldAsBool(val("alarm_1_lo"));
        const bool a2 = QuorOnline::FieldAsBool(val("alarm_2_hi"));
        // Without an alarm the cell stays empty. With one of them on, both boxes are drawn, so the
        // position tells which it is.
        if (!a1 && !a2)
            return;
        auto box = [&](int top, int bottom, bool on, const QColor &fill) {
            const QRect r(QPoint(ARect.left() + 2, ARect.top() + top), QPoint(ARect.right() - 2, ARect.top() + bottom));
            // Three looks: coloured with a black frame for an alarm on a fresh row, grey for one
            // on a stale row, white for an alarm that is off.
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
        // The upper box is alarm_2_hi in red, the lower one alarm_1_lo in yellow. Offsets 2 to 8
        // and 10 to 16 fit the row height of 20 with a gap between them.
        box(2, 8, a2, Qt::red);
        box(10, 16, a1, Qt::yellow);
    } else if (field == QLatin1String("sample_date_time")) {
        DrawCellText(ACanvas, textRect, dt::toQDateTime(val("sample_date_time").toDouble()).toString(DateTimeDisplayFormat),
                     caLeft);
    } else if (field == QLatin1String("freshness_in_sec")) {
        DrawCellText(ACanvas, textRect, QuorOnline::FormatAge(val("freshness_in_sec").toLongLong()), caLeft);
    } else if (field == QLatin1String("warning_msg")) {
        ACanvas.setPen(Qt::red);
        // The text follows from the row's state and is not read from the field. Staleness comes
        // first, so a stale row with an alarm reports the missing values and not the alarm.
        if (!fresh)
            DrawCellText(ACanvas, textRect, rs(rsid::OnlValueNotFresh), caLeft);
        else if (QuorOnline::FieldAsBool(val("is_alarm_on")))
            DrawCellText(ACanvas, textRect, rs(rsid::OnlDeviceAlarmOn), caLeft);
    }
}
