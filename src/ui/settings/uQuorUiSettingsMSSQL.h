#pragma once
// The parameters of a SQL Server connection: server (with the list of servers found), the
// authentication, user, password and database (with the server's database list).
#include "ui/settings/uQuorUiSettingsBase.h"

#include <QComboBox>
#include <QStringList>

class QLabel;
class QLineEdit;
class QProgressBar;

// An editable list that asks for its items just before it opens. A handler that fetches them
// in the background sets PopupDeferred and opens the list with ShowPopupNow when they are in.
class TQuorDropDownCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    bool PopupDeferred = false;
    void showPopup() override;
    void ShowPopupNow() { QComboBox::showPopup(); }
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
    // The search waits for answers from the network: it runs in the background while the
    // busy row shows, and the window stays usable.
    bool ServerSearchRunning() const { return m_searching; }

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
    QWidget *pServerSearch = nullptr;  // "Searching..." with a busy bar, while the search runs
    QProgressBar *pbServerSearch = nullptr;

public Q_SLOTS:
    void cbAuthTypeSelect();
    void cbServerDropDown();
    void cbDatabaseDropDown();

private:
    void ServerSearchDone(const QStringList &AServers);
    bool m_searching = false;
    bool m_popupWanted = false;
};

// The database list of a frame's server: filled when the server answers, else emptied with the
// failure shown. Shared by the parameter frames.
void QuorFillDatabaseList(TfrQuorSettingsBase &AFrame, QComboBox &AList);
