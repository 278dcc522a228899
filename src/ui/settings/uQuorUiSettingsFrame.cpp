/*
 * Keeps one parameter frame per server type and shows the one chosen in the list. ParamsBuffer
 * carries the entered values from the frame being left to the one being shown. InitFrames must run
 * once the mode is set and before the list is used, as it creates the frames and fills the buffer
 * from the kernel's active module. ApplyAndConnect and StoreConnParams both read the frame of the
 * selected type, so the kernel and the settings store get the same entries.
 */
#include "ui/settings/uQuorUiSettingsFrame.h"

#include "db/uQuorDBKernel.h"
#include "db/sqlite/uQuorDMSQLite.h"
#include "model/QuorAppFolders.h"
#include "model/QuorExceptions.h"
#include "platform/AppRegIni.h"
#include "platform/PasswordStore.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"
#include "ui/settings/uQuorUiSettingsMSSQL.h"
#include "ui/settings/uQuorUiSettingsSQLite.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

TfrQuorSettings::TfrQuorSettings(TQuorDBKernel *AKernel, AppRegIni *AStore, QWidget *AParent)
    : QWidget(AParent), DBKernel(AKernel), Store(AStore ? AStore : QuorAppFolders::AppRegIni.get())
{
    setObjectName("frQuorSettings");
    auto *root = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    lServerType = new QLabel(tr("Server type:"), this);
    cbServerType = new QComboBox(this);
    cbServerType->setObjectName("cbServerType");
    // Each entry carries its module kind as data, because rows and kinds differ: SQLite is in row
    // 2 but has kind 3. Code that needs the type reads the data, not the row.
    cbServerType->addItem(rs(rsid::DbServerTypeNone), int(TQuorDBKernel::dmkNone));
    cbServerType->addItem(rs(rsid::DbServerTypeMssql), int(TQuorDBKernel::dmkMSSQL));
    cbServerType->addItem(tr("Embedded database file (SQLite)"), int(TQuorDBKernel::dmkSQLite));
    top->addRow(lServerType, cbServerType);
    root->addLayout(top);
    pEdits = new QStackedWidget(this);
    pEdits->setObjectName("pEdits");
    lChooseType = new QLabel(tr("Choose server type first\r\nthen connection settings will be shown here."), pEdits);
    lChooseType->setObjectName("lChooseType");
    lChooseType->setAlignment(Qt::AlignCenter);
    pEdits->addWidget(lChooseType);
    root->addWidget(pEdits, 1);
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so
    // SetServerType alone does not switch the frame.
    connect(cbServerType, qOverload<int>(&QComboBox::activated), this,
            [this] { SlotGuard::run([this] { cbServerTypeSelect(); }); });
}

void TfrQuorSettings::InitFrames()
{
    // Without a kernel the frames are still built, with a null module; their tests then report
    // that there is no server type.
    TQuorDMBase *mssql = DBKernel ? DBKernel->DMMSSQL.get() : nullptr;
    TQuorDMBase *sqlite = DBKernel ? DBKernel->DMSQLite.get() : nullptr;
    SetEditsFr(TQuorDBKernel::dmkMSSQL, new TfrQuorSettingsMSSQL(mssql, pEdits));
    SetEditsFr(TQuorDBKernel::dmkSQLite, new TfrQuorSettingsSQLite(sqlite, pEdits));
    for (TfrQuorSettingsBase *f : EditFrames)
        if (f) {
            f->OnChange = [this](QObject *s) {
                if (OnChange)
                    OnChange(s);
            };
            f->SetSettingsMode(SettingsMode);
        }
    const int kind = DBKernel ? DBKernel->ActiveDMKind() : TQuorDBKernel::dmkNone;
    // A kind that has no frame, such as 2, falls back to the "none" entry.
    SetServerType(GetEditsFr(kind) ? kind : TQuorDBKernel::dmkNone);
    ParamsBuffer = TConnParams{};
    if (TfrQuorSettingsBase *f = GetEditsFr(GetServerType()); f && f->DM)
        f->DM->ReadConnDefParams(ParamsBuffer);
    // Slot 0 never holds a frame, so the call below finds none to leave. Otherwise it would read
    // the still empty controls and overwrite the parameters just read into the buffer.
    m_shownType = 0;
    cbServerTypeSelect();
}

TfrQuorSettingsBase *TfrQuorSettings::Shown() const
{
    return GetEditsFr(m_shownType);
}

// The old frame must be read before m_shownType changes, as Shown depends on it. Choosing "none"
// leaves the buffer as it is, so going from SQL Server to "none" and then to SQLite still hands
// over what was entered first.
void TfrQuorSettings::cbServerTypeSelect()
{
    if (TfrQuorSettingsBase *f = Shown()) {
        f->GetConnParams(ParamsBuffer);
        // Takes the page out of the stack without deleting it; EditFrames still refers to the
        // frame, and it can be added again.
        pEdits->removeWidget(f);
        f->hide();
    }
    m_shownType = GetServerType();
    if (TfrQuorSettingsBase *f = Shown()) {
        f->SetConnParams(ParamsBuffer);
        pEdits->addWidget(f);
        pEdits->setCurrentWidget(f);
        f->show();
    } else {
        pEdits->setCurrentWidget(lChooseType);
    }
    if (OnTypeShown)
        OnTypeShown();
}

void TfrQuorSettings::ApplyAndConnect(bool AWarn, QWidget *AOwner)
{
    if (!DBKernel)
        return;
    const int type = GetServerType();
    DBKernel->SetActiveDM(type);
    TfrQuorSettingsBase *f = GetEditsFr(type);
    // With no module or no frame there are no parameters to apply, but ConnectDb is still called
    // after the change of the active module.
    if (!DBKernel->ActiveDM || !f) {
        DBKernel->ConnectDb();
        return;
    }
    TQuorSettingsBusy busy(f);
    TConnParams p;
    f->GetConnParams(p);
    DBKernel->ActiveDM->ApplyConnParams(p);
    int r = 0;
    try {
        r = DBKernel->ConnectDb();
    } catch (const std::exception &) {
        // A check that raised is a failed connection like any other: the dialog still stores
        // and closes, and the kernel keeps the reason.
        r = 0;
    }
    // The connection has been tried by now; AWarn decides just whether its result is told.
    if (!AWarn)
        return;
    QString warning;
    if (r == 0) {
        warning = rs(rsid::DbConnTestFailed);
        if (!DBKernel->ConnRefusal.isEmpty())
            warning += QStringLiteral("\n\n") + DBKernel->ConnRefusal;
    }
    else if (r == 1 && SettingsMode == csmInsert)
        warning = rs(rsid::DbConnReadOnly);
    if (warning.isEmpty())
        return;
    // Ends the busy state early, so that the warning is not shown under the wait cursor.
    f->HideProgressPanel();
    uiSeam().warning(AOwner, rs(rsid::Warning), warning);
}

bool TfrQuorSettings::StoreConnParams(bool AOmitPassword)
{
    TfrQuorSettingsBase *f = GetEditsFr(GetServerType());
    // Type "none" means no stored connection: what an earlier choice left behind is removed, and
    // that counts as success.
    if (!f) {
        ClearConnParams();
        return true;
    }
    TConnParams p;
    f->GetConnParams(p);
    // A frame without a module gives no driver, yet the stored parameters need one to tell the
    // server type, so it is derived from the selected entry.
    if (p.DriverID.isEmpty())
        p.DriverID = GetServerType() == TQuorDBKernel::dmkSQLite ? TQuorDMSQLite::DriverID() : QStringLiteral("MSSQL");
    if (GetServerType() == TQuorDBKernel::dmkSQLite) {
        // A database file has no login: nothing of one is kept for it.
        p.User_Name.clear();
        p.Password.clear();
        p.OSAuthent.clear();
    }
    if (AOmitPassword)
        p.Password.clear();
    if (!Store)
        return false;
    // The password goes to the password store; the settings file holds only a marker.
    QString error;
    const bool ok = TQuorDBKernel::WriteStoredConnPars(*Store, p, &error);
    if (!ok)
        qWarning("The database password could not be stored: %s", qPrintable(error));
    return ok;
}

void TfrQuorSettings::ClearConnParams()
{
    if (Store) {
        const QString s = QStringLiteral("Quor");
        for (const char *key : {"DriverID", "Server", "Port", "OSAuthent", "User_Name", "Password", "Database"})
            Store->DeleteKey(s, QString::fromLatin1(key));
        Store->UpdateFile();
    }
    // The password is kept apart from the settings, so deleting the keys above does not remove it.
    // This is done even when there is no settings store.
    PasswordStore::Remove(QString::fromLatin1(TQuorDBKernel::PasswordKey));
    if (DBKernel)
        DBKernel->SetActiveDM(TQuorDBKernel::dmkNone);
}

void TfrQuorSettings::SetSettingsMode(TConnSettingsMode AMode)
{
    SettingsMode = AMode;
    for (TfrQuorSettingsBase *f : EditFrames)
        if (f)
            f->SetSettingsMode(AMode);
}

int TfrQuorSettings::GetServerType() const
{
    return cbServerType->currentData().toInt();
}

void TfrQuorSettings::SetServerType(int AType)
{
    // A type that is not in the list gives -1 and selects row 0, "none".
    const int i = cbServerType->findData(AType);
    cbServerType->setCurrentIndex(i < 0 ? 0 : i);
}

TfrQuorSettingsBase *TfrQuorSettings::GetEditsFr(int AIndex) const
{
    // An index out of range gives null, like an empty slot, so callers need a single check.
    return AIndex >= 0 && AIndex < TypeCount ? EditFrames[std::size_t(AIndex)] : nullptr;
}

void TfrQuorSettings::SetEditsFr(int AIndex, TfrQuorSettingsBase *AFrame)
{
    // Index 0 stands for "none" and is refused, which keeps GetEditsFr(0) null for the code that
    // relies on it.
    if (AIndex < 1 || AIndex >= TypeCount)
        throw EQuorApp(QStringLiteral("[Internal] Bad index (TfrQuorSettings.SetEditsFr)"));
    // The slot's former frame is deleted, so no one may still hold it. The new one starts hidden,
    // as it is already a child of the stack but becomes a page when its type is chosen.
    delete EditFrames[std::size_t(AIndex)];
    EditFrames[std::size_t(AIndex)] = AFrame;
    if (AFrame)
        AFrame->hide();
}
