// gtest main for every test executable: an isolated HOME/XDG tree per process and an
// offscreen QApplication, so that tests never touch the user's settings or need a screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

int main(int argc, char **argv)
{
    QTemporaryDir root(QDir::tempPath() + "/quortest-XXXXXX");
    const QString r = root.path();
    for (const char *sub : {"home", "config", "data", "cache", "runtime", "docs"})
        QDir(r).mkpath(sub);
    QFile::setPermissions(r + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    qputenv("HOME", (r + "/home").toUtf8());
    qputenv("XDG_CONFIG_HOME", (r + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (r + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (r + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (r + "/runtime").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (r + "/docs").toUtf8());
    qputenv("QUOR_TEST_SCRATCH", r.toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(false);

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("VireoLoggers");
    QCoreApplication::setApplicationName("Quorscope");
    return RUN_ALL_TESTS();
}
