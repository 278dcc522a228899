#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace quortest {

// Gives the test process its own HOME and XDG folders under a fresh scratch root (returned; the
// folders go with it) and the offscreen platform, so that no test touches the user's settings or
// needs a screen. Called by the test mains before the application object exists.
std::unique_ptr<QTemporaryDir> isolateTestProcess();

// The organisation and application names the program runs under (settings paths follow them).
void nameTestApplication();

// The per-process scratch folder that TestMain made HOME and the XDG folders point into.
QString scratchRoot();

// A fresh folder under the scratch root, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
private:
    QTemporaryDir m_dir;
};

// Folder of checked-in fixtures (tests/data).
QString dataDir();

// The SQLite creation script of the source tree, and its lines (throws when it is missing).
QString sqliteScriptPath();
QStringList sqliteScriptLines();

} // namespace quortest
