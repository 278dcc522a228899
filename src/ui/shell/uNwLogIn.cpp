#include "ui/shell/uNwLogIn.h"

#include "db/uQuorDMBase.h"
#include "model/QuorExceptions.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfNwUVLogIn::TfNwUVLogIn(QWidget *AParent) : TfGuiBaseOkCancel(AParent)
{
    setObjectName("fNwUVLogIn");
    setWindowTitle(tr("Log in"));
    auto *form = new QFormLayout(pBody);
    eNick = new QLineEdit(pBody);
    eNick->setObjectName("eNick");
    ePassword = new QLineEdit(pBody);
    ePassword->setObjectName("ePassword");
    ePassword->setEchoMode(QLineEdit::Password);
    form->addRow(new QLabel(tr("Login:"), pBody), eNick);
    form->addRow(new QLabel(tr("Password:"), pBody), ePassword);
    connect(bOk, &QPushButton::clicked, this, &TfNwUVLogIn::bOkClick);
    // Typing starts in the name, and Tab goes through the edits before the buttons.
    setTabOrder(eNick, ePassword);
    setTabOrder(ePassword, bOk);
    setTabOrder(bOk, bCancel);
    eNick->setFocus();
}

bool TfNwUVLogIn::CanLogIn(const TUVLogInCheck &ADM, QWidget *AParent)
{
    if (!ADM)
        throw EQuor(QStringLiteral("TfNwUVLogIn.CanLogIn: parameter ADM is not assigned."));
    TfNwUVLogIn dlg(AParent);
    dlg.DM = ADM;
    return dlg.exec() == QDialog::Accepted;
}

bool TfNwUVLogIn::CanLogIn(TQuorDMBase *ADM, QWidget *AParent)
{
    if (!ADM)
        throw EQuor(QStringLiteral("TfNwUVLogIn.CanLogIn: parameter ADM is not assigned."));
    return CanLogIn([ADM](const QString &n, const QString &p) { return ADM->UVCanLogIn(n, p); }, AParent);
}

void TfNwUVLogIn::bOkClick()
{
    SlotGuard::run([this] {
        // The texts go as typed: names and passwords may begin or end with blanks.
        if (DM && DM(eNick->text(), ePassword->text())) {
            accept();
            return;
        }
        uiSeam().information(this, rs(rsid::Information), rs(rsid::LoginFailed));
        // A refused password is not kept on screen; the name stays for the next try, and
        // typing goes on where the next try needs it.
        ePassword->clear();
        (eNick->text().isEmpty() ? eNick : ePassword)->setFocus();
    });
}
