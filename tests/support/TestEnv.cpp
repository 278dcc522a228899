/*
 * Builds a throwaway folder tree, points the process's environment at it and hands out paths.
 * isolateTestProcess has to come first: scratchRoot, and through it ScratchDir, read back the
 * variable it sets. The fixture folder and the SQL script are found through paths fixed at build
 * time instead.
 */
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>
#include <stdexcept>

namespace quortest {

std::unique_ptr<QTemporaryDir> isolateTestProcess()
{
    auto root = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/quortest-XXXXXX");
    const QString r = root->path();
    for (const char *sub : {"home", "config", "data", "cache", "runtime", "docs"})
        QDir(r).mkpath(sub);
    // XDG wants the runtime folder open to its owner alone, and Qt checks the permissions.
    QFile::setPermissions(r + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    qputenv("HOME", (r + "/home").toUtf8());
    qputenv("XDG_CONFIG_HOME", (r + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (r + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (r + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (r + "/runtime").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (r + "/docs").toUtf8());
    qputenv("QUOR_TEST_SCRATCH", r.toUtf8());
    // The data shared by all users goes to a folder of the test's own, never to the machine's
    // (a test that starts the program or its kernel may still name another).
    QDir(r).mkpath("common");
    qputenv("QUOR_COMMON_DATA_DIR", (r + "/common").toUtf8());
    // A platform chosen by the caller is kept, so the tests can also be run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's test mode would use its own folders and pass over the XDG variables set above.
    QStandardPaths::setTestModeEnabled(false);
    return root;
}

void nameTestApplication()
{
    QCoreApplication::setOrganizationName("VireoLoggers");
    QCoreApplication::setApplicationName("Quorscope");
}

QString scratchRoot() { return qEnvironmentVariable("QUOR_TEST_SCRATCH"); }

ScratchDir::ScratchDir() : m_dir(QDir(scratchRoot()).filePath("scratch-XXXXXX")) {}

QString dataDir() { return QStringLiteral(QUOR_TEST_DATA_DIR); }

QString sqliteScriptPath() { return QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_sqlite_script.sql"); }

QStringList sqliteScriptLines()
{
    QFile f(sqliteScriptPath());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("creation script not found");
    QStringList lines;
    QTextStream in(&f);
    // readLine drops the line ends, so the script's lines come back without them.
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

} // namespace quortest
