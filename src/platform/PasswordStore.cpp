/*
 * Keeps passwords by key in one of two places: the keyring, tried first when it is compiled in and
 * FileOnly() is false, and a file used when the keyring job fails. Changes to the file read all
 * entries into a map, alter the map and write the whole file anew, with g_fileLock held throughout
 * so that two threads cannot lose each other's entries. Keyring jobs run before that lock is
 * taken, so a slow keyring does not hold up file access.
 */
#include "platform/PasswordStore.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <atomic>

#ifdef QUOR_HAVE_KEYCHAIN
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>
#endif

namespace {
std::atomic<bool> g_fileOnly{false};
// Callers of readFile and writeFile hold this across the whole read and rewrite. The helpers must
// not lock it themselves, since QMutex is not recursive and would deadlock.
QMutex g_fileLock;
const char *const kService = "Quorscope";

using Entries = QMap<QString, QString>;

// One entry a line: the key and the password, both base64, separated by a blank.
Entries readFile()
{
    Entries e;
    QFile f(PasswordStore::FileName());
    if (!f.open(QIODevice::ReadOnly))
        return e;
    while (!f.atEnd()) {
        QByteArray line = f.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // Base64 contains no blank, so a valid line has exactly two parts; other lines are
        // skipped. "key" with an empty password is stored as "a2V5 ", which is why only line ends
        // are chopped above: trimming would remove the blank and lose the entry.
        const QList<QByteArray> parts = line.split(' '); // an empty password leaves an empty part
        if (parts.size() == 2)
            e.insert(QString::fromUtf8(QByteArray::fromBase64(parts[0])), QString::fromUtf8(QByteArray::fromBase64(parts[1])));
    }
    return e;
}

bool writeFile(const Entries &e, QString *error)
{
    const QString name = PasswordStore::FileName();
    QDir().mkpath(QFileInfo(name).absolutePath());
    // QSaveFile collects the data in a temporary file and replaces the target on commit, so a
    // failed write leaves the earlier passwords as they were.
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // Owner-only before any secret is written into the file.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (auto it = e.begin(); it != e.end(); ++it)
        f.write(it.key().toUtf8().toBase64() + ' ' + it.value().toUtf8().toBase64() + '\n');
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

#ifdef QUOR_HAVE_KEYCHAIN
// Runs a keyring job to its end; a keyring that does not answer within a few seconds counts as
// absent.
bool runJob(QKeychain::Job &job)
{
    if (!QCoreApplication::instance())
        return false;
    // The callers create their jobs on the stack, so the job must not delete itself when it
    // finishes.
    job.setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] { finished = true; loop.quit(); });
    // On timeout the loop ends with finished still false, and the caller turns to the file. The
    // loop is the context object, so the timer cannot call it after it is gone.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    job.start();
    // If the job finished inside start(), quit() came before the loop ran and had no effect;
    // entering exec() now would wait for the timer.
    if (!finished)
        loop.exec();
    return finished && job.error() == QKeychain::NoError;
}
#endif
} // namespace

void PasswordStore::SetFileOnly(bool fileOnly) { g_fileOnly = fileOnly; }

bool PasswordStore::FileOnly()
{
#ifdef QUOR_HAVE_KEYCHAIN
    return g_fileOnly || qEnvironmentVariable("QUOR_PASSWORD_STORE") == QLatin1String("file");
#else
    return true;
#endif
}

QString PasswordStore::FileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/VireoLoggers/quorscope-passwords");
}

bool PasswordStore::Write(const QString &key, const QString &password, QString *error)
{
#ifdef QUOR_HAVE_KEYCHAIN
    if (!FileOnly()) {
        QKeychain::WritePasswordJob job(QString::fromLatin1(kService));
        job.setKey(key);
        job.setTextData(password);
        if (runJob(job)) {
            // The keyring holds it now; a copy left in the file would outlive a change.
            QMutexLocker l(&g_fileLock);
            Entries e = readFile();
            if (e.remove(key))
                writeFile(e, nullptr);
            return true;
        }
    }
#endif
    QMutexLocker l(&g_fileLock);
    Entries e = readFile();
    e.insert(key, password);
    return writeFile(e, error);
}

std::optional<QString> PasswordStore::Read(const QString &key)
{
#ifdef QUOR_HAVE_KEYCHAIN
    // A job that fails for whatever reason, a missing entry included, leads on to the file, where
    // Write puts a password the keyring did not take.
    if (!FileOnly()) {
        QKeychain::ReadPasswordJob job(QString::fromLatin1(kService));
        job.setKey(key);
        if (runJob(job))
            return job.textData();
    }
#endif
    QMutexLocker l(&g_fileLock);
    const Entries e = readFile();
    const auto it = e.find(key);
    if (it == e.end())
        return std::nullopt;
    return it.value();
}

void PasswordStore::Remove(const QString &key)
{
#ifdef QUOR_HAVE_KEYCHAIN
    if (!FileOnly()) {
        QKeychain::DeletePasswordJob job(QString::fromLatin1(kService));
        job.setKey(key);
        runJob(job);
    }
#endif
    // The file is cleared whatever the keyring answered, as Write may have used either place.
    QMutexLocker l(&g_fileLock);
    Entries e = readFile();
    if (e.remove(key))
        writeFile(e, nullptr);
}
