/*
 * Assembles the modal dialog around the parameter frame and wires its two buttons. The frame holds
 * what was entered; OK makes it apply the parameters and connect, then store them, and closes the
 * dialog, while Cancel just rejects. The mode given at construction has to reach the frame before
 * its parameter frames are built.
 */
#include "ui/settings/uQuorUiSettings.h"

#include "db/uQuorDBKernel.h"
#include "model/QuorExceptions.h"
#include "platform/SlotGuard.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfQuorSettings::TfQuorSettings(QWidget *AOwner) : QDialog(AOwner)
{
    throw EQuorApp(QStringLiteral("Internal - Bad constructor called ! (TfQuorSettings.Create(AOwner: TComponent))"));
}

TfQuorSettings::TfQuorSettings(QWidget *AOwner, TConnSettingsMode AMode, TQuorDBKernel *AKernel, AppRegIni *AStore)
    : QDialog(AOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("fQuorSettings");
    setWindowTitle(tr("Database connection settings"));
    auto *root = new QVBoxLayout(this);
    frQuorSettings = new TfrQuorSettings(AKernel ? AKernel : QuorDBKernel, AStore, this);
    root->addWidget(frQuorSettings, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bOK = new QPushButton(tr("OK"), this);
    bOK->setObjectName("bOK");
    bOK->setDefault(true);
    bCancel = new QPushButton(tr("Cancel"), this);
    bCancel->setObjectName("bCancel");
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    root->addLayout(buttons);
    // InitFrames hands the mode on to the frames it creates, so it must be set by now; there are
    // no parameter frames yet to take it.
    frQuorSettings->SetSettingsMode(AMode);
    frQuorSettings->InitFrames();
    frQuorSettings->SetSettingsMode(AMode);
    connect(bOK, &QPushButton::clicked, this, [this] { SlotGuard::run([this] { bOKClick(); }); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(420);
    // The dialog takes the room the shown type's parameters need, also when they need less
    // than those shown before.
    frQuorSettings->OnTypeShown = [this] {
        if (QLayout *l = layout())
            l->activate();
        adjustSize();
    };
    // OnTypeShown was still unset while InitFrames showed the first type, so the first fit is made
    // here, before the centring below reads the size.
    adjustSize();
    if (AOwner)
        move(AOwner->window()->geometry().center() - rect().center());
}

void TfQuorSettings::bOKClick()
{
    frQuorSettings->ApplyAndConnect(true, this);
    // A failed connection is only a warning: the parameters are kept as entered.
    frQuorSettings->StoreConnParams(false);
    accept();
}
