#pragma once
// The "Log in" dialog for databases with user views: asks for a user name and password and
// lets the data module check them, as many times as the user wants.
#include "ui/uGuiBaseOkCancelForm.h"

#include <functional>

class QLineEdit;
class TQuorDMBase;

// The data module's check of a user's name and password (it also makes the user its current
// user); true when the database accepts them.
using TUVLogInCheck = std::function<bool(const QString &ANick, const QString &APassword)>;

class TfNwUVLogIn : public TfGuiBaseOkCancel {
    Q_OBJECT
public:
    explicit TfNwUVLogIn(QWidget *AParent = nullptr);

    // Shows the dialog modally; true when it closed with OK. An unassigned check raises EQuor.
    static bool CanLogIn(const TUVLogInCheck &ADM, QWidget *AParent = nullptr);
    // The same against a data module (its UVCanLogIn); a null module raises EQuor.
    static bool CanLogIn(TQuorDMBase *ADM, QWidget *AParent = nullptr);

    TUVLogInCheck DM;  // the data module's check; not owned
    QLineEdit *eNick = nullptr;
    QLineEdit *ePassword = nullptr;

public Q_SLOTS:
    void bOkClick();
};
