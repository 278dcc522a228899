#pragma once
// The database kernel: owns the data modules for the whole run, reads the stored connection
// (the settings store's section "Quor", or the ini file named after the command-line switch
// "read_db_conn_pars_from_file"), picks the module by DriverID, connects, verifies and
// remembers whether the database may be viewed, written, and which database it is.
#include "db/uQuorDMBase.h"
#include "model/QuorTypes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class AppRegIni;

class TQuorDBKernel {
public:
    // Module kinds of SetActiveDM / ActiveDMKind.
    enum { dmkNone = 0, dmkMSSQL = 1, dmkMySQL = 2, dmkSQLite = 3 };

    TQuorDBKernel(bool AUseMSSQL, bool AApplyUvFilter);
    ~TQuorDBKernel();
    TQuorDBKernel(const TQuorDBKernel &) = delete;
    TQuorDBKernel &operator=(const TQuorDBKernel &) = delete;

    bool UseMSSQL;                          // the database modules exist
    TQuorDMBase *ActiveDM = nullptr;        // chosen by DriverID; null for none
    std::unique_ptr<TQuorDMBase> DMMSSQL;   // the SQL Server module; null until it is built in
    std::unique_ptr<TQuorDMBase> DMMySQL;   // the second server type's slot: always null
    std::unique_ptr<TQuorDMBase> DMSQLite;  // the SQLite module
    bool Connected = false;
    bool WriteAccess = false;
    QString DbGuid;
    TConnParams ConnParams;                 // the parameters read last
    // Why the database was not connected, in words (empty when it was, or when nothing was set):
    // what was wrong with the stored connection or the connection file, or what the data
    // module's check found.
    QString ConnRefusal;

    // Reads the stored parameters (AArgs: the command line, program first; AStore: the settings
    // store, the program's own when null), chooses the module and connects.
    void ReadDbConnPars();
    void ReadDbConnPars(const QStringList &AArgs, AppRegIni *AStore);
    int ConnectDb();
    void SetActiveDM(int AKind);
    int ActiveDMKind() const;
    TQuorDMBase *GetActiveDM() const { return Connected ? ActiveDM : nullptr; }

    // The stored form of the parameters in the settings store: the password goes to the
    // password store, never into the settings file.
    // A value longer than MaxConnValueLength is refused: it is not taken, and ARefusal (when
    // given) tells which one.
    static void ReadStoredConnPars(const AppRegIni &AStore, TConnParams &AParams, QString *ARefusal = nullptr);
    static bool WriteStoredConnPars(AppRegIni &AStore, const TConnParams &AParams, QString *AError = nullptr);
    // Section [Quor] of a connection file; false when the file name is empty, the file is
    // missing, unreadable or has no section [Quor] (the parameters read so far stay); false also
    // when a value is refused for its length, or the file for its size. ARefusal says why.
    static bool ReadConnParsFile(const QString &AFileName, TConnParams &AParams, QString *ARefusal = nullptr);
    // Clears every value longer than MaxConnValueLength; the refusal text, empty when none was.
    static QString RefuseOverlongConnValues(TConnParams &AParams);
    static constexpr int MaxConnValueLength = 4096;  // a file path's longest form
    // Seven values of at most MaxConnValueLength characters, with room for other sections:
    // a larger connection file is not one, and is refused unread.
    static constexpr qint64 MaxConnFileBytes = 1024 * 1024;

    // Makes the SQL Server module (its virtual constructor); TQuorDMMSSQL::Create unless a
    // caller sets another. Unset: DriverID "MSSQL" selects no module.
    static std::function<std::unique_ptr<TQuorDMBase>(bool AApplyUvFilter)> MSSQLModuleFactory;

    static const char *const CmdLineSwitch;  // "read_db_conn_pars_from_file"
    static const char *const PasswordKey;    // the password store's key of the stored password

private:
    static bool readConnParsFile(const QString &AFileName, TConnParams &AParams, QString &ARefusal);
    // Why a connection chose no data module (ADriverID unknown or empty); AFileName: the
    // connection file it came from, empty for the settings store.
    static QString NoModuleRefusal(const QString &ADriverID, const QString &AFileName);
};

extern TQuorDBKernel *QuorDBKernel;
void CreateDBKernel(bool AUseMSSQL, bool AApplyUvFilter);
void FreeDBKernel();

class TQuorMisc {
public:
    // AText: the title, the program's version and the database API version. The main window
    // shows AText, which is also what the task bar shows for the program.
    static void SetAppTitle(const QString &ATitle, QString &AText);
};
