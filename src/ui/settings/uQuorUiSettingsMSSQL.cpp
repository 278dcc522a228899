/*
 * Provides the SQL Server parameters as controls and fills two of its lists on demand. Opening the
 * database list asks the server at once, with the parameters entered so far. Opening the server
 * list starts a search on a worker thread instead: the popup is put off, a busy row is shown, and
 * ServerSearchDone fills and opens the list when the thread has finished. Both lists keep the text
 * the user typed, since that text, not the chosen row, is what GetConnParams reads.
 */
#include "ui/settings/uQuorUiSettingsMSSQL.h"

#include "db/uQuorDMBase.h"
#include "model/QuorExceptions.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"

#include <QApplication>
#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QThread>

#include <memory>

std::function<QStringList(TQuorDMBase *)> TfrQuorSettingsMSSQL::ServerListProvider;

// OnDropDown runs before the popup so that it can fill the list first. It may set PopupDeferred to
// keep the list closed for now; the flag is reset on each opening, so an earlier deferral has no
// effect on this one.
void TQuorDropDownCombo::showPopup()
{
    PopupDeferred = false;
    if (OnDropDown)
        SlotGuard::run([this] { OnDropDown(); });
    if (!PopupDeferred)
        QComboBox::showPopup();
}

void QuorFillDatabaseList(TfrQuorSettingsBase &AFrame, QComboBox &AList)
{
    TConnParams p;
    AFrame.GetConnParams(p);
    QString msg;
    // Clearing an editable combo box also clears its text, so the typed name is saved here and put
    // back on both paths below.
    const QString typed = AList.currentText();
    // Signals are blocked so that refilling the list is not taken for a change made by the user.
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
    // The names arrive as one comma-separated text; empty parts are dropped, so "a,,b" gives two
    // entries.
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
    // The order is relied on elsewhere: index 0 is the SQL Server login, index 1 Windows
    // authentication.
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
    pServerSearch = new QWidget(pEdits);
    pServerSearch->setObjectName("pServerSearch");
    auto *busy = new QHBoxLayout(pServerSearch);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->addWidget(new QLabel(tr("Searching for servers..."), pServerSearch));
    pbServerSearch = new QProgressBar(pServerSearch);
    pbServerSearch->setRange(0, 0);  // busy, no percentage
    pbServerSearch->setTextVisible(false);
    busy->addWidget(pbServerSearch, 1);
    // The row keeps its room while hidden, so that the rows below do not jump.
    QSizePolicy keep = pServerSearch->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    pServerSearch->setSizePolicy(keep);
    pServerSearch->hide();
    form->addRow(QString(), pServerSearch);
    form->addRow(lAuthType, cbAuthType);
    form->addRow(lUser, eUser);
    form->addRow(lPassword, ePassword);
    form->addRow(lDatabase, cbDatabase);
    for (QWidget *w : {static_cast<QWidget *>(cbServer), static_cast<QWidget *>(cbDatabase)})
        w->setMinimumWidth(240);

    // Whether a search is offered is settled when the frame is built, so the provider must be set
    // before that. The lambda itself reads the static provider anew for each search.
    if (ServerListProvider)
        EnumSqlServers = [ADM] { return ServerListProvider(ADM); };
    cbServer->OnDropDown = [this] {
        // Marks that the user asked for the list, which ServerSearchDone checks before it opens
        // the popup.
        m_popupWanted = true;
        cbServerDropDown();
    };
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
    // The base call comes first: it assigns the whole structure, and would wipe the values of the
    // controls if it came later.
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
    // Anything but exactly "Yes", including an empty value, selects the SQL Server login.
    cbAuthType->setCurrentIndex(AParams.OSAuthent == QLatin1String("Yes") ? 1 : 0);
    // Must come before the two texts are set, because it clears the password, and with Windows
    // authentication the user name too. It is called by hand, as setCurrentIndex does not send
    // activated.
    cbAuthTypeSelect();
    eUser->setText(AParams.User_Name);
    ePassword->setText(AParams.Password);
    cbDatabase->setEditText(AParams.Database);
}

// Needs a non-null DM, which the callers make sure of with ServerTypeTest. Results 1 to 3 each
// have their own message, and an unknown one raises.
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
    // The password is dropped on each change of the type, in either direction; the user name is
    // dropped just on a change to Windows authentication.
    ePassword->clear();
}

void TfrQuorSettingsMSSQL::cbServerDropDown()
{
    // Without a search the popup is not deferred and opens with the entries it has.
    if (!EnumSqlServers)
        return;
    // The list opens when the answers are in, not with the entries of before.
    cbServer->PopupDeferred = true;
    // A second opening during a search has already deferred its popup above and waits for the same
    // answer, so no second thread is started.
    if (m_searching)
        return;
    m_searching = true;
    pServerSearch->show();
    cbServer->setCursor(Qt::BusyCursor);
    // Shared by the worker and the handler of its end, so the result lives on whichever of them is
    // released last.
    auto servers = std::make_shared<QStringList>();
    // The worker gets a copy of the search function and touches no member or control of the frame;
    // widgets may be used in the GUI thread alone.
    QThread *worker = QThread::create([search = EnumSqlServers, servers] {
        try {
            *servers = search();
        } catch (const std::exception &e) {
            // An exception must not leave the thread. The list then stays empty and the search
            // ends in the normal way, with the busy row removed.
            qWarning().noquote() << "The search for SQL Server instances failed:" << e.what();
        }
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // With the frame as context, the handler runs in the frame's thread, where it may change the
    // controls, and is not called once the frame has been destroyed.
    connect(worker, &QThread::finished, this, [this, servers] { ServerSearchDone(*servers); });
    worker->start();
}

void TfrQuorSettingsMSSQL::ServerSearchDone(const QStringList &AServers)
{
    m_searching = false;
    pServerSearch->hide();
    cbServer->unsetCursor();
    // One entry per instance: a name holding "," or ";" stays whole.
    const QString typed = cbServer->currentText();
    {
        const QSignalBlocker block(cbServer);
        cbServer->clear();
        cbServer->addItems(AServers);
        cbServer->setEditText(typed);
    }
    // The user may have switched to another server type during the search, and a hidden combo box
    // must not open its list. Calling showPopup here would run OnDropDown again and start another
    // search.
    if (m_popupWanted && cbServer->isVisible())
        cbServer->ShowPopupNow();
    m_popupWanted = false;
}

void TfrQuorSettingsMSSQL::cbDatabaseDropDown()
{
    QuorFillDatabaseList(*this, *cbDatabase);
}
