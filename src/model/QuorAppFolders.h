#pragma once
// Who the program is and where it keeps things, set once at start by SetAppFolders and read
// for the rest of the run: the company and application names (optionally changed by the
// branding file "QuorViewer.ini" beside the program), the per-user settings store and the
// folders. Every folder value ends with "/".
//
// The globals live in this namespace because the store's global, AppRegIni, has the name of
// its class: write QuorAppFolders::AppRegIni for the store and ::AppRegIni for the class.
#include "platform/AppRegIni.h"

#include <QString>
#include <memory>

namespace QuorAppFolders {

extern QString CompanyName;      // [label] "company"; default "VIREO"
extern QString CompanyLongName;  // [label] "companylong"; default a setting of the build
extern QString AppName;          // [label] "appname"; default "Quorscope"
extern QString AppDescription;   // "Quorscope", shown on the splash
extern QString CompanyFolder;    // CompanyName when usable as a folder name, else "VireoLoggers"
extern QString BrandingIniFile;  // the branding file's path
extern QString AppRegKey;        // "\Software\VireoLoggers\Quorscope", whatever the branding
extern std::unique_ptr<::AppRegIni> AppRegIni; // per-user settings store; set by SetAppFolders
extern QString AppDataFolder;      // common data folder when writable, else the local one
extern QString LocalAppDataFolder; // the user's local data folder
extern QString DocumentsFolder;    // the user's documents
extern QString FilesFolder;        // first folder offered for exports (settings "Files"/"Folder")
extern QString ExeFolder;          // the executable's folder

// The alert-confirmation log's default folder under AppDataFolder, made with the data folders.
inline constexpr const char *AlertLogSubFolder = "AccousticAlertingLogs";

// Where the folders come from; an empty field takes the system's standard folder.
struct TAppFolderSources {
    QString ExeFolder;          // the executable's folder
    QString CommonAppDataRoot;  // $QUOR_COMMON_DATA_DIR, else /var/lib
    QString LocalAppDataRoot;   // the generic data location (~/.local/share)
    QString DocumentsRoot;      // the documents location
};

// The root of data shared by all users: $QUOR_COMMON_DATA_DIR, else /var/lib.
QString DefaultCommonAppDataRoot();

// Reads the [label] keys of the branding file (defaults when it does not exist).
void ReadAppSpecifics(const QString &AExeFolder = {});
// ReadAppSpecifics, then CompanyFolder, BrandingIniFile and AppRegKey.
void SetAppSpecifics(const QString &AExeFolder = {});
// Names, settings store and folders (with the alert log's default folder); any failure raises a plain exception
// "Error occured in SetAppFolders: " and the cause.
void SetAppFolders(const TAppFolderSources &ASources = {});
// True when a file can be created and written in AppDataFolder. The probe is a fresh
// temporary file, so no file of the user's is overwritten or removed.
bool IsAppDataWritable();
bool IsFolderWritable(const QString &AFolder);
// Frees the settings store at the end of the run.
void FreeAppFolders();

} // namespace QuorAppFolders
