/*
 * Stores records as single files in an "AlertLogKept" subfolder of candidate folders, so that they
 * outlive the process. Keep walks the folders in the order given by ordered, gets this run's lock
 * through ownRun and writes with writeDurably, moving on to the next folder after a failure.
 * TakeOver does the reverse for other runs: it locks a run, reads its files and holds that lock as
 * long as the object lives. No mutex guards the maps and the sequence number, so the caller must
 * let in one call at a time.
 */
#include "kernel/TPanicLogKeep.h"

#include "model/QuorAppFolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A run's lock file that names no owner is what a run killed while making it leaves; a live
// run names itself within moments.
constexpr int OwnerlessLockAgeMs = 5000;

// An empty folder stays empty; with a slash added it would turn into the root folder.
QString withSlash(const QString &AFolder)
{
    return AFolder.isEmpty() || AFolder.endsWith(u'/') ? AFolder : AFolder + u'/';
}

QString systemText(int AErrno) { return QString::fromLocal8Bit(std::strerror(AErrno)); }

// The file system a folder is (or would be made) on: that of its nearest existing ancestor.
dev_t deviceOf(const QString &AFolder)
{
    // The path is made absolute first, so that cutting off one name after another is sure to end
    // at the root.
    QString p = QDir::cleanPath(QDir(AFolder).absolutePath());
    for (;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(p).constData(), &st) == 0)
            return st.st_dev;
        // With /a/b/c missing, /a/b is tried next, then /a. The root is its own parent, which ends
        // the loop; 0 then stands for an unknown device.
        const QString up = QFileInfo(p).path();
        if (up == p)
            return 0;
        p = up;
    }
}

// One write call may take only part of the data, so the loop goes on from the bytes done so far. A
// call interrupted by a signal is repeated; an error, or a call that takes nothing, fails the
// whole write.
bool writeAll(int fd, const QByteArray &AData)
{
    qsizetype done = 0;
    while (done < AData.size()) {
        const ssize_t n = ::write(fd, AData.constData() + done, size_t(AData.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Syncing a file does not make its directory entry durable; the folder needs an fsync of its own.
bool syncFolder(const QString &AFolder)
{
    const int fd = ::open(QFile::encodeName(AFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes the file under a temporary name, syncs it, gives it its name and syncs the folder: the
// record is either wholly there under its name or not at all.
bool writeDurably(const QString &AFolder, const QString &AName, const QByteArray &AData, int &AErrno)
{
    const QByteArray tmp = QFile::encodeName(AFolder + AName + QStringLiteral(".tmp"));
    const QByteArray final = QFile::encodeName(AFolder + AName);
    // O_EXCL makes the open fail when the temporary name is taken, so the unlink further down only
    // ever removes a file made by this call. Mode 0600 keeps the record readable by its owner
    // alone.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        AErrno = errno;
        return false;
    }
    bool ok = writeAll(fd, AData) && ::fsync(fd) == 0;
    AErrno = errno;
    // The close stands left of && so that it runs after a failed write too. The error number was
    // saved before it, as close may change errno.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(tmp.constData(), final.constData()) != 0) {
        AErrno = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.constData());
        return false;
    }
    // A name that may not survive a crash does not count as kept. It is removed, since the caller
    // goes on to another folder and the record would otherwise lie in two.
    if (!syncFolder(AFolder)) {
        AErrno = errno;
        ::unlink(final.constData());
        return false;
    }
    return true;
}

// The run a record file belongs to: its name without "-<sequence>.rec".
QString runOf(const QString &AFileName)
{
    // Run names are joined with underscores, so the last dash is the one before the sequence:
    // "r_7_1a-000003.rec" gives "r_7_1a". A name without a dash, or with its only dash in front,
    // gives an empty run and is ignored by TakeOver.
    const qsizetype dash = AFileName.lastIndexOf(u'-');
    return dash > 0 ? AFileName.left(dash) : QString();
}

// Zero turns off staleness by age, so a run that lives for days keeps its lock. QLockFile still
// takes over a lock whose owning process on this host is gone, so the first tryLock handles ended
// runs.
bool takeRunLock(QLockFile &ALock, const QString &APath)
{
    ALock.setStaleLockTime(0);
    if (ALock.tryLock(0))
        return true;
    qint64 pid = 0;
    QString host, app;
    // Only a lock that exists but names no readable owner goes on to the age test. With a known
    // owner, or an error such as missing permission, the run is left alone.
    if (ALock.error() != QLockFile::LockFailedError || ALock.getLockInfo(&pid, &host, &app))
        return false;
    const qint64 age = QFileInfo(APath).lastModified().msecsTo(QDateTime::currentDateTime());
    return age >= OwnerlessLockAgeMs && ALock.removeStaleLockFile() && ALock.tryLock(0);
}

} // namespace

// Ties a folder to the lock that guards one run's records there; destroying it releases the lock.
struct TPanicLogKeep::TRun {
    QString Folder;
    std::unique_ptr<QLockFile> Lock;
};

const QString TPanicLogKeep::SubFolder = QStringLiteral("AlertLogKept");

TPanicLogKeep::TPanicLogKeep(QStringList AFolders)
{
    for (const QString &f : AFolders) {
        if (f.isEmpty())
            continue;
        // Cleaning the path before the subfolder is added lets "/a" and "/a/" both become
        // "/a/AlertLogKept/", which is then listed once.
        const QString folder = withSlash(withSlash(QDir::cleanPath(f)) + SubFolder);
        if (!m_folders.contains(folder))
            m_folders << folder;
    }
    // Sorting the file names sorts the runs by their start, then each run's records.
    m_runName = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + u'_' +
                QString::number(QCoreApplication::applicationPid()) + u'_' +
                QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0');
}

// Defined here because the unique_ptr members need the complete TRun, which the header only
// declares. The locks of this run and of the taken runs are released with it.
TPanicLogKeep::~TPanicLogKeep() = default;

QStringList TPanicLogKeep::DefaultFolders()
{
    const QString app = QuorAppFolders::CompanyFolder.isEmpty()
                            ? QStringLiteral("VireoLoggers/Quorscope")
                            : QuorAppFolders::CompanyFolder + u'/' + QuorAppFolders::AppName;
    QStringList out;
    for (const QString &f : {QuorAppFolders::LocalAppDataFolder, QuorAppFolders::DocumentsFolder})
        if (!f.isEmpty())
            out << f;
    // These are added even when the folders above are set; the constructor drops duplicates,
    // keeping the first.
    out << QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + app
        << QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + app
        << QDir::homePath() + QStringLiteral("/.local/state/") + app;
    return out;
}

QStringList TPanicLogKeep::ordered(const QString &ALogFolder) const
{
    // Another file system first: the one of the log is likely full too.
    const dev_t logDevice = deviceOf(ALogFolder);
    QStringList other, same;
    // Each group keeps its order of preference: with A and C on the log's device and B elsewhere,
    // the result is B, A, C.
    for (const QString &f : m_folders)
        (deviceOf(f) == logDevice ? same : other) << f;
    return other + same;
}

TPanicLogKeep::TRun *TPanicLogKeep::ownRun(const QString &AFolder, QString &AError)
{
    // One lock per folder serves all records of the run, so only the first record kept there pays
    // for making the folder and the lock. A failure is not remembered, and the next Keep tries
    // again.
    auto it = m_own.find(AFolder);
    if (it != m_own.end())
        return it->second.get();
    if (!QDir().mkpath(AFolder)) {
        AError = QStringLiteral("%1: cannot make the folder").arg(QDir::toNativeSeparators(AFolder));
        return nullptr;
    }
    // Locked before the first record lies there, so that no other run takes it over meanwhile.
    auto run = std::make_unique<TRun>();
    run->Folder = AFolder;
    run->Lock = std::make_unique<QLockFile>(AFolder + m_runName + QStringLiteral(".lock"));
    run->Lock->setStaleLockTime(0);
    if (!run->Lock->tryLock(0)) {
        AError = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(AFolder),
                                               QFileInfo(AFolder).isWritable() ? systemText(ENOSPC)
                                                                               : systemText(EACCES));
        return nullptr;
    }
    return m_own.emplace(AFolder, std::move(run)).first->second.get();
}

QString TPanicLogKeep::Keep(const QByteArray &ARecord, const QString &ALogFolder, QString &AError)
{
    AError.clear();
    QStringList failures;
    for (const QString &folder : ordered(ALogFolder)) {
        QString why;
        if (!ownRun(folder, why)) {
            failures << why;
            continue;
        }
        // The number grows with each write attempt and is shared by all folders, so no name is
        // used twice. Padding makes 10 sort after 9, as "000010" after "000009".
        const QString name = m_runName + u'-' + QString::number(++m_seq).rightJustified(6, u'0') +
                             QStringLiteral(".rec");
        int err = 0;
        if (writeDurably(folder, name, ARecord, err))
            return folder + name;
        failures << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), systemText(err));
    }
    AError = failures.isEmpty() ? QStringLiteral("no folder to keep it in") : failures.join(QStringLiteral("; "));
    return {};
}

void TPanicLogKeep::Drop(const QString &APath)
{
    // A file that is already gone counts as dropped; only one that still exists is worth a
    // warning.
    if (!APath.isEmpty() && !QFile::remove(APath) && QFileInfo::exists(APath))
        qWarning("alert log: the kept copy %s of a written record could not be removed", qPrintable(APath));
}

std::vector<TPanicLogKeep::TKept> TPanicLogKeep::TakeOver()
{
    std::vector<TKept> out;
    for (const QString &folder : m_folders) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        QStringList runs;
        // This run's own files are passed over: they belong to records its writer still has in
        // hand.
        for (const QString &f : dir.entryList({QStringLiteral("*.rec")}, QDir::Files, QDir::Name))
            if (const QString run = runOf(f); !run.isEmpty() && run != m_runName && !runs.contains(run))
                runs << run;
        for (const QString &run : runs) {
            const QString lockPath = folder + run + QStringLiteral(".lock");
            auto taken = std::make_unique<TRun>();
            taken->Folder = folder;
            taken->Lock = std::make_unique<QLockFile>(lockPath);
            // The lock comes before the reading, so that two programs starting together cannot
            // both collect the same run.
            if (!takeRunLock(*taken->Lock, lockPath))
                continue;  // that run is still going, or taken over by another
            for (const QString &f : dir.entryList({run + QStringLiteral("-*.rec")}, QDir::Files, QDir::Name)) {
                // A file that cannot be opened is not returned and stays on disk, where a later
                // run can find it again.
                QFile file(folder + f);
                if (file.open(QIODevice::ReadOnly))
                    out.push_back({folder + f, file.readAll()});
            }
            for (const QString &f : dir.entryList({run + QStringLiteral("-*.rec.tmp")}, QDir::Files))
                QFile::remove(folder + f);  // never complete, never told kept
            // Holding the lock after the reading keeps other runs off these files until the
            // records are written and dropped.
            m_taken.push_back(std::move(taken));
        }
    }
    // The full paths would sort by folder first. Comparing bare names restores the order of a run
    // whose records 1 and 3 lie in one folder and record 2 in another.
    std::stable_sort(out.begin(), out.end(), [](const TKept &a, const TKept &b) {
        return QFileInfo(a.Path).fileName() < QFileInfo(b.Path).fileName();
    });
    return out;
}
