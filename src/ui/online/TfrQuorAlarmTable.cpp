/*
 * Shows the alarm evaluator's per-channel flags in a plain grid, with the monitor's own error
 * above it. ShowPanics hands the evaluator's list to the model, which keeps only the pointer and
 * reads the entries whenever a cell is asked for, so the list must outlive its use here. The
 * view's real headers are hidden and row 0 of the model serves as the header, which shifts list
 * entries down by one row.
 */
#include "ui/online/TfrQuorAlarmTable.h"

#include "kernel/TQuorPanicEvaluator.h"
#include "model/TQuorChannelInfo.h"

#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
QString trp(const char *s)
{
    return QCoreApplication::translate("TfrQuorPanics", s);
}

const int kWidths[8] = {150, 150, 35, 35, 35, 35, 100, 100};
} // namespace

int TQuorPanicsModel::rowCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : m_rows;
}

int TQuorPanicsModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : 8;
}

void TQuorPanicsModel::SetPanics(const TPanicsOfChanList *APanics, int ARowCount)
{
    beginResetModel();
    m_panics = APanics;
    // The header row is there even without entries, so the count never falls below 1.
    m_rows = std::max(1, ARowCount);
    endResetModel();
}

QVariant TQuorPanicsModel::data(const QModelIndex &AIndex, int ARole) const
{
    if (!AIndex.isValid())
        return {};
    const int r = AIndex.row(), c = AIndex.column();
    if (ARole == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (c < 2 ? Qt::AlignLeft : Qt::AlignHCenter));
    // Row 0 is an ordinary row to the view, so its bold header look has to come from the model.
    if (ARole == Qt::FontRole && r == 0) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (ARole != Qt::DisplayRole)
        return {};
    if (r == 0) {
        static const char *titles[8] = {"Device", "Channel", "Alrm1", "Alrm2", "Err", "Old", "AnyActive",
                                        "NOT All Confirmed"};
        return trp(titles[c]);
    }
    // The row count was fixed at SetPanics but the list is live and may have shrunk since; rows
    // past its end show empty. With 3 entries, row 3 reads entry 2 and row 4 is blank.
    if (!m_panics || r - 1 >= m_panics->Count())
        return QString();
    const TPanicsOfChan *p = m_panics->GetItem(r - 1);
    switch (c) {
    case 0: return p->ChannelInfo ? p->ChannelInfo->GetDeviceText() : QString();
    case 1: return p->ChannelInfo ? p->ChannelInfo->GetChannelText() : QString();
    case 2: return TfrQuorPanics::FlagText(p->Alarm1);
    case 3: return TfrQuorPanics::FlagText(p->Alarm2);
    case 4: return TfrQuorPanics::FlagText(p->ValueError);
    case 5: return TfrQuorPanics::FlagText(p->OldValue);
    case 6: return p->AnyActive() ? QStringLiteral("X") : QString();
    // Column 7 has the reverse sense of its neighbour: it marks the channels where something is
    // still unconfirmed.
    default: return p->AllConfirmed() ? QString() : QStringLiteral("!");
    }
}

TfrQuorPanics::TfrQuorPanics(QWidget *AOwner) : QWidget(AOwner)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    pTop = new QWidget(this);
    pTop->setFixedHeight(45);
    auto *g = new QGridLayout(pTop);
    lOnlineMonitor = new QLabel(trp("Online Monitor:"), pTop);
    lError = new QLabel(trp("Error"), pTop);
    lConfirmed = new QLabel(trp("Confirmed"), pTop);
    QFont bold = lError->font();
    bold.setBold(true);
    lError->setFont(bold);
    lConfirmed->setFont(bold);
    lMonitorError = new QLabel(pTop);
    lMonitorConfirmed = new QLabel(pTop);
    g->addWidget(lOnlineMonitor, 1, 0);
    g->addWidget(lError, 0, 1);
    g->addWidget(lConfirmed, 0, 2);
    g->addWidget(lMonitorError, 1, 1);
    g->addWidget(lMonitorConfirmed, 1, 2);
    g->setColumnStretch(3, 1);
    lay->addWidget(pTop);

    pBody = new QWidget(this);
    auto *bl = new QVBoxLayout(pBody);
    bl->setContentsMargins(0, 0, 0, 0);
    dgPanics = new QTableView(pBody);
    m_model = new TQuorPanicsModel(dgPanics);
    dgPanics->setModel(m_model);
    dgPanics->horizontalHeader()->hide();
    dgPanics->verticalHeader()->hide();
    dgPanics->verticalHeader()->setDefaultSectionSize(16);
    dgPanics->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgPanics->setSelectionMode(QAbstractItemView::NoSelection);
    for (int i = 0; i < 8; ++i)
        dgPanics->setColumnWidth(i, kWidths[i]);
    bl->addWidget(dgPanics);
    lay->addWidget(pBody, 1);
}

QString TfrQuorPanics::FlagText(const TPanicFlg &AFlag)
{
    // Only a flag that is both inactive and confirmed is blank. Active and unconfirmed gives "X /
    // !", active and confirmed "X / _", and gone but unconfirmed "_ / !".
    if (!AFlag.Active && AFlag.Confirmed)
        return {};
    return QStringLiteral("%1 / %2").arg(AFlag.Active ? "X" : "_", AFlag.Confirmed ? "_" : "!");
}

void TfrQuorPanics::ShowPanics(TQuorPanicEvaluator *AEvaluator)
{
    if (!AEvaluator) {
        // Without an evaluator the grid shrinks to its header row; the list pointer and the two
        // monitor labels keep their last state.
        m_model->SetPanics(Panics, 1);
        dgPanics->viewport()->update();
        return;
    }
    Panics = &AEvaluator->Panics;
    // One row more than the list has entries, for the header in row 0.
    m_model->SetPanics(Panics, Panics->Count() + 1);
    dgPanics->viewport()->update();
    lMonitorError->setText(AEvaluator->MonitorError ? trp("Yes") : trp("No"));
    lMonitorConfirmed->setText(AEvaluator->MonitorErrorConfirmed ? trp("Yes") : trp("No"));
}

QString TfrQuorPanics::CellText(int ARow, int ACol) const
{
    // Asks for the display role, so row 0 gives the titles, and a cell outside the grid gives an
    // empty text.
    return m_model->index(ARow, ACol).data().toString();
}
