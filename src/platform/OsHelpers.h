#pragma once
// Where the program finds the files that lie "beside the executable", and the per-program
// choice of language module.
#include <QString>
#include <QStringList>

class AppRegIni;

// The path with a trailing "/" (an empty path stays empty).
QString withTrailingSlash(const QString &path);

// The executable's folder with a trailing "/".
QString exeFolderPath();

// Folders searched for files beside the program: the executable's folder, then the installed
// data folder <prefix>/share/quorviewer/ next to its bin folder; never the current directory.
// exeFolder empty: the running executable's folder.
QStringList besideExeFolders(const QString &exeFolder = {});

// The first existing file of that name in besideExeFolders(); when there is none, the path in
// the executable's folder (where a file would be expected); empty when no program folder is
// known (no application object), so that nothing is looked up in the current directory.
QString locateBesideExe(const QString &name, const QString &exeFolder = {});

// Language modules: "<executable base name>_<code>.qm", the code being an ISO 639 language
// code, optionally with a country ("cs", "pt_BR"). Codes of any other form are refused, so a
// stored choice can never name a path.
bool isValidLanguageCode(const QString &code);
QString languageModuleFileName(const QString &code);
// The module file of the code in the first folder that holds it; empty when none does.
QString findLanguageModule(const QString &code, const QStringList &folders);

// The language chosen for an executable (stored per executable path, so a copy of the program
// elsewhere keeps its own choice); empty when none or not a valid code. exePath empty: the
// running program. An empty code removes the choice.
QString readLanguageOverride(const AppRegIni &store, const QString &exePath = {});
void writeLanguageOverride(AppRegIni &store, const QString &code, const QString &exePath = {});
