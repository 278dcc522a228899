#pragma once
// The parameters of a SQL Server connection: server (with the list of servers found), the
// authentication, user, password and database (with the server's database list).
#include "ui/settings/uQuorUiSettingsBase.h"

#include <QComboBox>
#include <QStringList>

class QLabel;
class QLineEdit;

// An editable list that asks for its items just before it opens.
class TQuorDropDownCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override;
};

class TfrQuorSettingsMSSQL : public TfrQuorSettingsBase {
    Q_OBJECT
public:
    TfrQuorSettingsMSSQL(TQuorDMBase *ADM, QWidget *AParent = nullptr);

    void GetConnParams(TConnParams &AParams) override;
    void SetConnParams(const TConnParams &AParams) override;
    bool ConnectionTest(const TConnParams &AParams, QString &AMsg) override;

    // The SQL Server instances the data module finds ("host", "host\instance"), one entry per
    // instance. Set by the program from the SQL Server module; unset: the list stays as typed.
    std::function<QStringList()> EnumSqlServers;
    // The provider every new frame starts with (the SQL Server module's list of servers).
    static std::function<QStringList(TQuorDMBase *ADM)> ServerListProvider;

    QLabel *lServer = nullptr;
    QLabel *lAuthType = nullptr;
    QLabel *lUser = nullptr;
    QLabel *lPassword = nullptr;
    QLabel *lDatabase = nullptr;
    TQuorDropDownCombo *cbServer = nullptr;
    QComboBox *cbAuthType = nullptr;
    QLineEdit *eUser = nullptr;
    QLineEdit *ePassword = nullptr;
    TQuorDropDownCombo *cbDatabase = nullptr;

public Q_SLOTS:
    void cbAuthTypeSelect();
    void cbServerDropDown();
    void cbDatabaseDropDown();
};

// The database list of a frame's server: filled when the server answers, else emptied with the
// failure shown. Shared by the parameter frames.
void QuorFillDatabaseList(TfrQuorSettingsBase &AFrame, QComboBox &AList);
