#include "ui/TfQuorProgress.h"

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

TfGuiProgress::TfGuiProgress(QWidget *AParent) : QDialog(AParent)
{
    // Dialog border without the title-bar buttons: the work decides when it ends.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setObjectName(QStringLiteral("TfGuiProgress"));
    setModal(true);

    // Fixed rows as the form lays them out: progress row 40, gap 10, delimiter, buttons 45.
    constexpr int kWidth = 347;
    constexpr int kProgressRow = 40;
    constexpr int kGap = 10;
    constexpr int kDelim = 2;
    constexpr int kButtonRow = 45;
    setFixedSize(kWidth, kProgressRow + kGap + kDelim + kButtonRow);

    lTotalProgressInfo = new QLabel(this);
    lTotalProgressInfo->setObjectName(QStringLiteral("lTotalProgressInfo"));
    QFont bold = lTotalProgressInfo->font();
    bold.setBold(true);
    lTotalProgressInfo->setFont(bold);
    lTotalProgressInfo->setGeometry(10, 10 - 4, kWidth - 20, 16);

    pgTotalProgress = new QProgressBar(this);
    pgTotalProgress->setObjectName(QStringLiteral("pgTotalProgress"));
    pgTotalProgress->setRange(0, 100);
    pgTotalProgress->setValue(0);
    pgTotalProgress->setTextVisible(false);
    pgTotalProgress->setGeometry(10, 25, 327, 15);

    frDelim = new QFrame(this);
    frDelim->setObjectName(QStringLiteral("frDelim"));
    frDelim->setFrameShape(QFrame::HLine);
    frDelim->setFrameShadow(QFrame::Sunken);
    frDelim->setGeometry(10, kProgressRow + kGap, kWidth - 20, kDelim);

    bCancel = new QPushButton(tr("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setGeometry(261, kProgressRow + kGap + kDelim + 10, 75, 25);
    bCancel->setAutoDefault(false);
    connect(bCancel, &QPushButton::clicked, this, &TfGuiProgress::bCancelClick);
}

bool TfGuiProgress::ProgressFunc(int APercent, const QString &AText)
{
    const bool answer = CancelRequested;
    pgTotalProgress->setValue(std::clamp(APercent, 0, 100));
    lTotalProgressInfo->setText(AText);
    // No explicit message processing: the modal loop that delivered this call keeps running
    // between reports, so repaints and the Cancel button are served anyway.
    return answer;
}

void TfGuiProgress::FinishWork()
{
    m_finishing = true;
    done(QDialog::Accepted);
}

void TfGuiProgress::closeEvent(QCloseEvent *AEvent)
{
    if (m_finishing)
        AEvent->accept();
    else
        AEvent->ignore();
}

void TfGuiProgress::reject()
{
    if (m_finishing)
        QDialog::reject();
}

void TfGuiProgress::bCancelClick()
{
    CancelRequested = true;
    bCancel->setEnabled(false);
    Q_EMIT cancelRequested();
}
