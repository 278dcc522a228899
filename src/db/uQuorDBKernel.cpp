#include "db/uQuorDBKernel.h"

#include "db/uQuorDMMSSQL.h"
#include "db/uQuorDMSQLite.h"
#include "model/QuorAppFolders.h"
#include "model/QuorUtils.h"
#include "model/QuorVersioning.h"
#include "platform/AppRegIni.h"
#include "platform/IniFile.h"
#include "platform/PasswordStore.h"
#include "platform/ResourceStrings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

TQuorDBKernel *QuorDBKernel = nullptr;

std::function<std::unique_ptr<TQuorDMBase>(bool)> TQuorDBKernel::MSSQLModuleFactory = TQuorDMMSSQL::Create;

const char *const TQuorDBKernel::CmdLineSwitch = "read_db_conn_pars_from_file";
const char *const TQuorDBKernel::PasswordKey = "Quor\\Password";

namespace {
// The settings store's "Password" value when the password lives in the password store; an
// empty value is an empty password.
const QString kInPasswordStore = QStringLiteral("{password store}");
} // namespace

void CreateDBKernel(bool AUseMSSQL, bool AApplyUvFilter)
{
    QuorDBKernel = new TQuorDBKernel(AUseMSSQL, AApplyUvFilter);
    QuorDBKernel->ReadDbConnPars();
}

void FreeDBKernel()
{
    delete QuorDBKernel;
    QuorDBKernel = nullptr;
}

TQuorDBKernel::TQuorDBKernel(bool AUseMSSQL, bool AApplyUvFilter) : UseMSSQL(AUseMSSQL)
{
    if (!UseMSSQL)
        return;
    if (MSSQLModuleFactory) {
        DMMSSQL = MSSQLModuleFactory(AApplyUvFilter);
        if (DMMSSQL)
            DMMSSQL->CreateScriptFileName = TQuorDMMSSQL::DefaultScriptFileName();
    }
    DMSQLite = TQuorDMSQLite::Create(AApplyUvFilter);
    DMSQLite->CreateScriptFileName = TQuorDMSQLite::DefaultScriptFileName();
}

TQuorDBKernel::~TQuorDBKernel()
{
    ActiveDM = nullptr;
    DMMSSQL.reset();
    DMMySQL.reset();
    DMSQLite.reset();
}

void TQuorDBKernel::SetActiveDM(int AKind)
{
    switch (AKind) {
    case dmkMSSQL: ActiveDM = DMMSSQL.get(); break;
    case dmkMySQL: ActiveDM = DMMySQL.get(); break;
    case dmkSQLite: ActiveDM = DMSQLite.get(); break;
    default: ActiveDM = nullptr; break;
    }
}

int TQuorDBKernel::ActiveDMKind() const
{
    if (!ActiveDM)
        return dmkNone;
    if (ActiveDM == DMMSSQL.get())
        return dmkMSSQL;
    if (ActiveDM == DMMySQL.get())
        return dmkMySQL;
    if (ActiveDM == DMSQLite.get())
        return dmkSQLite;
    return dmkNone;
}

QString TQuorDBKernel::RefuseOverlongConnValues(TConnParams &AParams)
{
    // Connection values travel into every alert-log record and database event: a value no
    // real server name, user or path reaches is refused here rather than copied around.
    QString refusal;
    const std::pair<const char *, QString *> values[] = {
        {"DriverID", &AParams.DriverID}, {"Server", &AParams.Server},       {"Port", &AParams.Port},
        {"OSAuthent", &AParams.OSAuthent}, {"User_Name", &AParams.User_Name}, {"Database", &AParams.Database},
        {"Password", &AParams.Password}};
    for (const auto &[name, value] : values) {
        if (value->size() <= MaxConnValueLength)
            continue;
        value->clear();
        if (refusal.isEmpty())
            refusal = QString::asprintf(rs(rsid::DbRefusedConnValueTooLong).toUtf8().constData(), name, MaxConnValueLength);
    }
    if (!refusal.isEmpty())
        qWarning("%s", qPrintable(refusal));
    return refusal;
}

bool TQuorDBKernel::ReadConnParsFile(const QString &AFileName, TConnParams &AParams, QString *ARefusal)
{
    if (AFileName.isEmpty() || !QFileInfo(AFileName).isFile())
        return false;
    try {
        const TIniFile ini(AFileName);
        const QString s = QStringLiteral("Quor");
        AParams.DriverID = ini.ReadString(s, QStringLiteral("DriverID"));
        AParams.Server = ini.ReadString(s, QStringLiteral("Server"));
        AParams.Port = ini.ReadString(s, QStringLiteral("Port"), QStringLiteral("3306"));
        AParams.OSAuthent = ini.ReadString(s, QStringLiteral("OSAuthent"));
        AParams.User_Name = ini.ReadString(s, QStringLiteral("User_Name"));
        AParams.Database = ini.ReadString(s, QStringLiteral("Database"));
        AParams.Password = ini.ReadString(s, QStringLiteral("Password"));
    } catch (...) {
        return false;
    }
    const QString refusal = RefuseOverlongConnValues(AParams);
    if (ARefusal)
        *ARefusal = refusal;
    if (!refusal.isEmpty())
        return false;
    // The file may hold a password in clear; others should not be able to read it.
    const QFile::Permissions p = QFile::permissions(AFileName);
    if (!AParams.Password.isEmpty() && (p & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        qWarning("The connection file %s holds a password and is readable by other users.", qPrintable(AFileName));
    return true;
}

void TQuorDBKernel::ReadStoredConnPars(const AppRegIni &AStore, TConnParams &AParams, QString *ARefusal)
{
    const QString s = QStringLiteral("Quor");
    AParams.DriverID = AStore.ReadString(s, QStringLiteral("DriverID"));
    AParams.Server = AStore.ReadString(s, QStringLiteral("Server"));
    AParams.Port = AStore.ReadString(s, QStringLiteral("Port"), QStringLiteral("3306"));
    AParams.OSAuthent = AStore.ReadString(s, QStringLiteral("OSAuthent"));
    AParams.User_Name = AStore.ReadString(s, QStringLiteral("User_Name"));
    AParams.Database = AStore.ReadString(s, QStringLiteral("Database"));
    const QString stored = AStore.ReadString(s, QStringLiteral("Password"));
    AParams.Password.clear();
    if (stored == kInPasswordStore)
        AParams.Password = PasswordStore::Read(QString::fromLatin1(PasswordKey)).value_or(QString());
    else if (!stored.isEmpty())
        // A password kept in the settings file (older forms) is not used.
        qWarning("The stored database password is not in the password store; it is ignored.");
    const QString refusal = RefuseOverlongConnValues(AParams);
    if (ARefusal)
        *ARefusal = refusal;
}

bool TQuorDBKernel::WriteStoredConnPars(AppRegIni &AStore, const TConnParams &AParams, QString *AError)
{
    const QString s = QStringLiteral("Quor");
    AStore.WriteString(s, QStringLiteral("DriverID"), AParams.DriverID);
    AStore.WriteString(s, QStringLiteral("Server"), AParams.Server);
    AStore.WriteString(s, QStringLiteral("Port"), AParams.Port);
    AStore.WriteString(s, QStringLiteral("OSAuthent"), AParams.OSAuthent);
    AStore.WriteString(s, QStringLiteral("User_Name"), AParams.User_Name);
    AStore.WriteString(s, QStringLiteral("Database"), AParams.Database);
    bool ok = true;
    if (AParams.Password.isEmpty()) {
        PasswordStore::Remove(QString::fromLatin1(PasswordKey));
        AStore.WriteString(s, QStringLiteral("Password"), QString());
    } else {
        ok = PasswordStore::Write(QString::fromLatin1(PasswordKey), AParams.Password, AError);
        AStore.WriteString(s, QStringLiteral("Password"), ok ? kInPasswordStore : QString());
    }
    AStore.UpdateFile();
    return ok;
}

void TQuorDBKernel::ReadDbConnPars()
{
    ReadDbConnPars(QCoreApplication::arguments(), QuorAppFolders::AppRegIni.get());
}

void TQuorDBKernel::ReadDbConnPars(const QStringList &AArgs, AppRegIni *AStore)
{
    if (!UseMSSQL)
        return;
    Connected = false;
    WriteAccess = false;
    ConnParams = TConnParams{};
    ConnRefusal.clear();
    const int sw = TWinAPIUtils::FindCmdLineSwitchIndex(QString::fromLatin1(CmdLineSwitch), AArgs);
    if (sw > 0) {
        // The named file alone; a missing one leaves everything empty and the store unread.
        const QString file = sw + 1 < AArgs.size() ? AArgs[sw + 1] : QString();
        ReadConnParsFile(file, ConnParams, &ConnRefusal);
    } else if (AStore) {
        ReadStoredConnPars(*AStore, ConnParams, &ConnRefusal);
    }
    ActiveDM = nullptr;
    // A refused value leaves the connection unused as a whole, not half of it.
    if (!ConnRefusal.isEmpty())
        ConnParams = TConnParams{};
    if (ConnParams.DriverID == QLatin1String("MSSQL"))
        SetActiveDM(dmkMSSQL);
    else if (ConnParams.DriverID == TQuorDMSQLite::DriverID())
        SetActiveDM(dmkSQLite);
    if (ActiveDM) {
        ActiveDM->ApplyConnParams(ConnParams);
        ConnectDb();
    }
}

int TQuorDBKernel::ConnectDb()
{
    Connected = false;
    WriteAccess = false;
    // A new connection never keeps the identity of the one before.
    DbGuid.clear();
    if (!UseMSSQL || !ActiveDM)
        return 0;
    int r = 0;
    r = ActiveDM->ConnectAndVerify();
    Connected = r == 1 || r == 2;
    ConnRefusal = Connected ? QString() : ActiveDM->ConnectRefusal;
    WriteAccess = r == 2;
    if (Connected) {
        ActiveDM->GetDbGuid(DbGuid);
        // Presets are filed under the identity: a database whose identity cannot be read is
        // not used (the module has reported why).
        if (DbGuid.isEmpty()) {
            Connected = false;
            WriteAccess = false;
            return 0;
        }
        ActiveDM->IsRestrictedWriteAvail();
    }
    return r;
}

void TQuorMisc::SetAppTitle(const QString &ATitle, QString &AText)
{
    const QString version = TWinAPIUtils::GetFileVersionText(QCoreApplication::applicationFilePath());
    AText = QStringLiteral("%1  %2  (").arg(ATitle, version) + rs(rsid::DbApiVersion) +
            QStringLiteral(" %1)").arg(TQuorVersioning::GetApiVersionStr());
    // The task bar here shows the main window's own title, which already starts with ATitle.
    // Making ATitle the application's display name as well would have the window system
    // append it to every window title, the main one included.
}
