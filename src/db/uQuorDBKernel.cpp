#include "db/uQuorDBKernel.h"

#include "db/mssql/uQuorDMMSSQL.h"
#include "db/sqlite/uQuorDMSQLite.h"
#include "model/QuorAppFolders.h"
#include "model/QuorUtils.h"
#include "model/QuorVersioning.h"
#include "platform/AppRegIni.h"
#include "platform/IniFile.h"
#include "platform/PasswordStore.h"
#include "platform/ResourceStrings.h"

#include <QCoreApplication>
#include <QDir>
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

// The seven connection values under their key names in section "Quor", in the order of the
// stored forms, with the default a missing key reads as. The password has a store of its own
// in the settings store, so the readers and writers of the store treat it apart.
struct TConnKey {
    const char *Name;
    QString TConnParams::*Field;
    const char *Default;
};
constexpr TConnKey kConnKeys[] = {
    {"DriverID", &TConnParams::DriverID, ""},   {"Server", &TConnParams::Server, ""},
    {"Port", &TConnParams::Port, "3306"},       {"OSAuthent", &TConnParams::OSAuthent, ""},
    {"User_Name", &TConnParams::User_Name, ""}, {"Database", &TConnParams::Database, ""},
    {"Password", &TConnParams::Password, ""}};
const QString kConnSection = QStringLiteral("Quor");

bool isPasswordKey(const TConnKey &AKey) { return AKey.Field == &TConnParams::Password; }

// Reads every value of the table from a store with ReadString(section, key, default).
template <typename TStore>
void readConnKeys(const TStore &AStore, TConnParams &AParams, bool AWithPassword)
{
    for (const TConnKey &k : kConnKeys)
        if (AWithPassword || !isPasswordKey(k))
            AParams.*k.Field = AStore.ReadString(kConnSection, QLatin1String(k.Name), QLatin1String(k.Default));
}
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
    for (const TConnKey &k : kConnKeys) {
        QString &value = AParams.*k.Field;
        if (value.size() <= MaxConnValueLength)
            continue;
        value.clear();
        if (refusal.isEmpty())
            refusal = QString::asprintf(rs(rsid::DbRefusedConnValueTooLong).toUtf8().constData(), k.Name,
                                        MaxConnValueLength);
    }
    if (!refusal.isEmpty())
        qWarning("%s", qPrintable(refusal));
    return refusal;
}

namespace {
QString connFileText(const char *AText, const QString &AFileName)
{
    return QCoreApplication::translate("TQuorDBKernel", AText).arg(QDir::toNativeSeparators(AFileName));
}
} // namespace

bool TQuorDBKernel::ReadConnParsFile(const QString &AFileName, TConnParams &AParams, QString *ARefusal)
{
    QString refusal;
    const bool read = readConnParsFile(AFileName, AParams, refusal);
    if (ARefusal)
        *ARefusal = refusal;
    return read;
}

bool TQuorDBKernel::readConnParsFile(const QString &AFileName, TConnParams &AParams, QString &ARefusal)
{
    if (AFileName.isEmpty()) {
        ARefusal = QCoreApplication::translate("TQuorDBKernel", "No connection file is named after \"%1\".")
                       .arg(QLatin1String(CmdLineSwitch));
        return false;
    }
    const QFileInfo fi(AFileName);
    if (!fi.isFile()) {
        ARefusal = connFileText(fi.isDir() ? QT_TRANSLATE_NOOP("TQuorDBKernel", "The connection file \"%1\" is a folder.")
                                           : QT_TRANSLATE_NOOP("TQuorDBKernel", "The connection file \"%1\" does not exist."),
                                AFileName);
        return false;
    }
    if (fi.size() > MaxConnFileBytes) {
        ARefusal =
            QCoreApplication::translate("TQuorDBKernel", "The connection file %1 is larger than %2 bytes and was not read.")
                .arg(AFileName)
                .arg(MaxConnFileBytes);
        qWarning("%s", qPrintable(ARefusal));
        return false;
    }
    try {
        const TIniFile ini(AFileName, MaxConnFileBytes);
        // Not a connection file at all (another file named by mistake, or damaged).
        if (!ini.SectionExists(kConnSection)) {
            ARefusal = connFileText(QT_TRANSLATE_NOOP("TQuorDBKernel", "The connection file \"%1\" has no section [Quor]."), AFileName);
            return false;
        }
        readConnKeys(ini, AParams, true);
    } catch (...) {
        ARefusal = connFileText(QT_TRANSLATE_NOOP("TQuorDBKernel", "The connection file \"%1\" cannot be read."), AFileName);
        return false;
    }
    ARefusal = RefuseOverlongConnValues(AParams);
    if (!ARefusal.isEmpty())
        return false;
    // The file may hold a password in clear; others should not be able to read it.
    const QFile::Permissions p = QFile::permissions(AFileName);
    if (!AParams.Password.isEmpty() && (p & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        qWarning("The connection file %s holds a password and is readable by other users.", qPrintable(AFileName));
    return true;
}

void TQuorDBKernel::ReadStoredConnPars(const AppRegIni &AStore, TConnParams &AParams, QString *ARefusal)
{
    readConnKeys(AStore, AParams, false);
    const QString stored = AStore.ReadString(kConnSection, QStringLiteral("Password"));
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
    const QString &s = kConnSection;
    for (const TConnKey &k : kConnKeys)
        if (!isPasswordKey(k))
            AStore.WriteString(s, QLatin1String(k.Name), AParams.*k.Field);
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
    QString file;
    if (sw > 0) {
        // The named file alone; a missing one leaves everything empty and the store unread.
        file = sw + 1 < AArgs.size() ? AArgs[sw + 1] : QString();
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
    if (!ActiveDM) {
        if (ConnRefusal.isEmpty())
            ConnRefusal = NoModuleRefusal(ConnParams.DriverID, sw > 0 ? file : QString());
        return;
    }
    ActiveDM->ApplyConnParams(ConnParams);
    // Start-up goes on to the main window whatever the check raised; the window says why the
    // database is not used.
    try {
        ConnectDb();
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    }
}

QString TQuorDBKernel::NoModuleRefusal(const QString &ADriverID, const QString &AFileName)
{
    const bool fromFile = !AFileName.isEmpty();
    if (ADriverID.isEmpty())
        // Nothing stored yet is no fault: the settings store of a first start is empty.
        return fromFile ? connFileText(QT_TRANSLATE_NOOP("TQuorDBKernel", "The connection file \"%1\" names no server type (DriverID)."), AFileName)
                        : QString();
    if (fromFile)
        return QCoreApplication::translate("TQuorDBKernel",
                                           "The connection file \"%1\" names the server type \"%2\", which this program cannot use.")
            .arg(QDir::toNativeSeparators(AFileName), ADriverID);
    return QCoreApplication::translate("TQuorDBKernel", "The stored server type \"%1\" is not one this program can use.")
        .arg(ADriverID);
}

int TQuorDBKernel::ConnectDb()
{
    Connected = false;
    WriteAccess = false;
    // A new connection never keeps the identity, or the refusal, of the one before.
    DbGuid.clear();
    ConnRefusal.clear();
    if (!UseMSSQL || !ActiveDM)
        return 0;
    int r = 0;
    try {
        r = ActiveDM->ConnectAndVerify();
        Connected = r == 1 || r == 2;
        WriteAccess = r == 2;
        if (!Connected) {
            ConnRefusal = ActiveDM->ConnectRefusal;
            return r;
        }
        // An identity that cannot be read is an empty one: presets then go to the section of
        // no database (the module reports why).
        ActiveDM->GetDbGuid(DbGuid);
        ActiveDM->IsRestrictedWriteAvail();
    } catch (const std::exception &e) {
        // Whatever raised, the database is not used, and the reason is kept for the window.
        Connected = false;
        WriteAccess = false;
        DbGuid.clear();
        ConnRefusal = QString::fromUtf8(e.what());
        throw;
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
