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

// True in the sanitizer build (scripts/run-sanitizers): its allocator is not the C library's, so
// the library's heap statistics do not see it, and everything runs several times slower.
#if defined(QUOR_SANITIZED) || defined(__SANITIZE_ADDRESS__)
constexpr bool UnderSanitizers = true;
#else
constexpr bool UnderSanitizers = false;
#endif

} // namespace quortest
