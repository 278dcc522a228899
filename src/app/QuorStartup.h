#pragma once
// The program's start-up, in the order the system runs it. Each step that can end the run
// returns false after telling the user why; main() then ends with a non-zero code.
#include <QLockFile>
#include <QString>
#include <memory>

class QApplication;

namespace QuorStartup {

// Name of the per-user instance marker. A second instance still starts: the marker's state
// is not examined, it only shows that the program runs.
inline constexpr const char *InstanceName = "QuorViewer_30B3A215-2971-4A33-87C2-1B7C7AE514F6";

// Identity of the application object (the settings store's organisation and application).
void InitApplication();
// The language module chosen for this executable, loaded before anything shows a text.
void LoadChosenLanguage();
// The message table must have been made for this build's database API.
bool CheckMessageTable();
// Creates the instance marker; its result is ignored.
std::unique_ptr<QLockFile> CreateInstanceMarker();
// Names, settings store and folders; a failure is shown as the "Error" box with its text.
bool SetUpFolders();
// What follows the folders: splash, database kernel, main window and the message loop.
// Returns the program's exit code.
int RunViewer(QApplication &app);
// After the run: release what the start-up created.
void Finish();

} // namespace QuorStartup
