#include "ui/settings/uQuorUiSettingsMSSQL.h"

#include "db/uQuorDMBase.h"
#include "model/QuorExceptions.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

std::function<QStringList(TQuorDMBase *)> TfrQuorSettingsMSSQL::ServerListProvider;

void TQuorDropDownCombo::showPopup()
{
    if (OnDropDown)
        SlotGuard::run([this] { OnDropDown(); });
    QComboBox::showPopup();
}

void QuorFillDatabaseList(TfrQuorSettingsBase &AFrame, QComboBox &AList)
{
    TConnParams p;
    AFrame.GetConnParams(p);
    QString msg;
    const QString typed = AList.currentText();
    const QSignalBlocker block(&AList);
    if (!AFrame.ServerTypeTest(msg) || !AFrame.ConnectionTest(p, msg)) {
        AList.clear();
        AList.setEditText(typed);
        uiSeam().information(&AFrame, rs(rsid::Information), msg);
        return;
    }
    QString text;
    AFrame.DM->GetDatabaseList(p, text);
    AList.clear();
    AList.addItems(text.split(u',', Qt::SkipEmptyParts));
    AList.setEditText(typed);
}

TfrQuorSettingsMSSQL::TfrQuorSettingsMSSQL(TQuorDMBase *ADM, QWidget *AParent) : TfrQuorSettingsBase(ADM, AParent)
{
    setObjectName("frQuorSettingsMSSQL");
    auto *form = new QFormLayout(pEdits);
    lServer = new QLabel(tr("Server name:"), pEdits);
    lAuthType = new QLabel(tr("Authentication:"), pEdits);
    lUser = new QLabel(tr("User name:"), pEdits);
    lPassword = new QLabel(tr("Password:"), pEdits);
    lDatabase = new QLabel(tr("Database:"), pEdits);
    cbServer = new TQuorDropDownCombo(pEdits);
    cbServer->setObjectName("cbServer");
    cbServer->setEditable(true);
    cbAuthType = new QComboBox(pEdits);
    cbAuthType->setObjectName("cbAuthType");
    cbAuthType->addItems({rs(rsid::DbAuthSql), rs(rsid::DbAuthWindows)});
    eUser = new QLineEdit(pEdits);
    eUser->setObjectName("eUser");
    eUser->setMaxLength(77);
    ePassword = new QLineEdit(pEdits);
    ePassword->setObjectName("ePassword");
    ePassword->setMaxLength(41);
    ePassword->setEchoMode(QLineEdit::Password);
    cbDatabase = new TQuorDropDownCombo(pEdits);
    cbDatabase->setObjectName("cbDatabase");
    cbDatabase->setEditable(true);
    form->addRow(lServer, cbServer);
    form->addRow(lAuthType, cbAuthType);
    form->addRow(lUser, eUser);
    form->addRow(lPassword, ePassword);
    form->addRow(lDatabase, cbDatabase);
    for (QWidget *w : {static_cast<QWidget *>(cbServer), static_cast<QWidget *>(cbDatabase)})
        w->setMinimumWidth(240);

    if (ServerListProvider)
        EnumSqlServers = [ADM] { return ServerListProvider(ADM); };
    cbServer->OnDropDown = [this] { cbServerDropDown(); };
    cbDatabase->OnDropDown = [this] { cbDatabaseDropDown(); };
    connect(cbAuthType, qOverload<int>(&QComboBox::activated), this, [this] { cbAuthTypeSelect(); });
    connect(cbDatabase, qOverload<int>(&QComboBox::activated), this, [this] {
        if (OnChange)
            OnChange(this);
    });
    cbAuthType->setCurrentIndex(0);
    cbAuthTypeSelect();
}

void TfrQuorSettingsMSSQL::GetConnParams(TConnParams &AParams)
{
    TfrQuorSettingsBase::GetConnParams(AParams);
    AParams.Server = cbServer->currentText();
    AParams.OSAuthent = cbAuthType->currentIndex() == 1 ? QStringLiteral("Yes") : QStringLiteral("No");
    AParams.User_Name = eUser->text();
    AParams.Password = ePassword->text();
    AParams.Database = cbDatabase->currentText();
}

void TfrQuorSettingsMSSQL::SetConnParams(const TConnParams &AParams)
{
    TfrQuorSettingsBase::SetConnParams(AParams);
    cbServer->setEditText(AParams.Server);
    cbAuthType->setCurrentIndex(AParams.OSAuthent == QLatin1String("Yes") ? 1 : 0);
    cbAuthTypeSelect();
    eUser->setText(AParams.User_Name);
    ePassword->setText(AParams.Password);
    cbDatabase->setEditText(AParams.Database);
}

bool TfrQuorSettingsMSSQL::ConnectionTest(const TConnParams &AParams, QString &AMsg)
{
    AMsg.clear();
    switch (DM->TestServer(AParams)) {
    case 0: return true;
    case 1: AMsg = rs(rsid::DbMssqlTooOld); return false;
    case 2: AMsg = rs(rsid::DbMssqlLoginFailed); return false;
    case 3: AMsg = rs(rsid::DbServerUnreachable); return false;
    default: throw EQuorApp(QStringLiteral("[Internal] TfrQuorSettingsMSSQL.ConnectionTest"));
    }
}

void TfrQuorSettingsMSSQL::cbAuthTypeSelect()
{
    const bool sql = cbAuthType->currentIndex() == 0;
    for (QWidget *w : {static_cast<QWidget *>(lUser), static_cast<QWidget *>(eUser), static_cast<QWidget *>(lPassword),
                       static_cast<QWidget *>(ePassword)})
        w->setEnabled(sql);
    if (!sql)
        eUser->clear();
    ePassword->clear();
}

void TfrQuorSettingsMSSQL::cbServerDropDown()
{
    if (!EnumSqlServers)
        return;
    QApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    repaint();
    // One entry per instance: a name holding "," or ";" stays whole.
    const QStringList servers = EnumSqlServers();
    const QString typed = cbServer->currentText();
    const QSignalBlocker block(cbServer);
    cbServer->clear();
    cbServer->addItems(servers);
    cbServer->setEditText(typed);
}

void TfrQuorSettingsMSSQL::cbDatabaseDropDown()
{
    QuorFillDatabaseList(*this, *cbDatabase);
}
