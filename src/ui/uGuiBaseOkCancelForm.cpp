/*
 * Stacks an empty body, a sunken line and a right-aligned button row, giving spare height to the
 * body.
 */
#include "ui/uGuiBaseOkCancelForm.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfGuiBaseOkCancel::TfGuiBaseOkCancel(QWidget *AParent)
    : QDialog(AParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint)
{
    auto *root = new QVBoxLayout(this);
    // Has no layout yet; a derived dialog installs its own here.
    pBody = new QWidget(this);
    pBody->setObjectName("pBody");
    root->addWidget(pBody, 1);

    frButtonDelim = new QFrame(this);
    frButtonDelim->setObjectName("frButtonDelim");
    frButtonDelim->setFrameShape(QFrame::HLine);
    frButtonDelim->setFrameShadow(QFrame::Sunken);
    root->addWidget(frButtonDelim);

    pButtons = new QWidget(this);
    pButtons->setObjectName("pButtons");
    auto *buttons = new QHBoxLayout(pButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    bOk = new QPushButton(tr("Ok"), pButtons);
    bOk->setObjectName("bOk");
    // Enter triggers this button unless another push button has the focus.
    bOk->setDefault(true);
    bCancel = new QPushButton(tr("Cancel"), pButtons);
    bCancel->setObjectName("bCancel");
    buttons->addWidget(bOk);
    buttons->addWidget(bCancel);
    root->addWidget(pButtons);

    // Takes the same path as Escape in a QDialog, so both end with the result Rejected.
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}
