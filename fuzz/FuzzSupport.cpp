/*
 * Gives a fuzz target a folder of its own and turns each input into a file there. Init has to come
 * first, because the other functions reach the folder through g_dir, which it sets. WriteInput
 * overwrites a file of the same name, while ClearScratch empties the folder between inputs.
 */
#include "FuzzSupport.h"

#include "model/QuorAppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdlib>

namespace quorfuzz {

namespace {
// QCoreApplication keeps a reference to the count it is given, so the copy must outlive Init.
int g_argc = 0;
QTemporaryDir *g_dir = nullptr;
} // namespace

void Init(int *argc, char ***argv)
{
    if (g_dir)
        return;
    g_argc = *argc;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The readers' warnings on damaged files would flood the fuzzer's output.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\n*.info=false\n*.debug=false"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    new QCoreApplication(g_argc, *argv);
    // Every input is written and read as a file: a memory file system keeps that fast.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    g_dir = new QTemporaryDir(base + QStringLiteral("/quor-fuzz-XXXXXX"));
    if (!g_dir->isValid())
        std::abort();
    QuorAppFolders::AppDataFolder = Scratch() + QStringLiteral("data/");
    QDir().mkpath(QuorAppFolders::AppDataFolder);
}

QString Scratch() { return g_dir->path() + u'/'; }

QString WriteInput(const QString &AName, const uint8_t *AData, size_t ASize)
{
    const QString path = Scratch() + AName;
    // AName may hold a subfolder, as in "log/x", which ClearScratch removes between inputs.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char *>(AData), qint64(ASize));
    return path;
}

void ClearScratch()
{
    QDir dir(Scratch());
    // Without Hidden, dot files would survive into the next input.
    for (const QFileInfo &fi : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (fi.isDir())
            QDir(fi.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(fi.absoluteFilePath());
    }
    // The loop took the data folder too, so it is made again as Init left it.
    QDir().mkpath(QuorAppFolders::AppDataFolder);
}

} // namespace quorfuzz
