#include "ui/TfQuorProgress.h"

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TfGuiProgress::TfGuiProgress(QWidget *AParent) : QDialog(AParent)
{
    // Dialog border without the title-bar buttons: the work decides when it ends.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setObjectName(QStringLiteral("TfGuiProgress"));
    setModal(true);

    // The form's rows: the progress row (label over bar), a gap, the delimiter line and the
    // button row, with 10-pixel margins all round. Heights follow what the style and font need,
    // so that the bar and the button keep their whole frames.
    constexpr int kWidth = 347;
    constexpr int kMargin = 10;

    lTotalProgressInfo = new QLabel(this);
    lTotalProgressInfo->setObjectName(QStringLiteral("lTotalProgressInfo"));
    QFont bold = lTotalProgressInfo->font();
    bold.setBold(true);
    lTotalProgressInfo->setFont(bold);
    lTotalProgressInfo->setMinimumWidth(kWidth - 2 * kMargin);

    pgTotalProgress = new QProgressBar(this);
    pgTotalProgress->setObjectName(QStringLiteral("pgTotalProgress"));
    pgTotalProgress->setRange(0, 100);
    pgTotalProgress->setValue(0);
    pgTotalProgress->setTextVisible(false);
    pgTotalProgress->setMinimumHeight(15);

    frDelim = new QFrame(this);
    frDelim->setObjectName(QStringLiteral("frDelim"));
    frDelim->setFrameShape(QFrame::HLine);
    frDelim->setFrameShadow(QFrame::Sunken);
    frDelim->setFixedHeight(2);

    bCancel = new QPushButton(tr("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setMinimumSize(75, 25);
    bCancel->setAutoDefault(false);

    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    rows->setSpacing(0);
    rows->addWidget(lTotalProgressInfo);
    rows->addSpacing(2);
    rows->addWidget(pgTotalProgress);
    rows->addSpacing(kMargin);
    rows->addWidget(frDelim);
    rows->addSpacing(kMargin);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bCancel);
    rows->addLayout(buttons);
    // The box keeps the size its rows need: no resizing, and a long text widens it.
    rows->setSizeConstraint(QLayout::SetFixedSize);
    rows->activate(); // sized now, so that the caller can centre it before showing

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
