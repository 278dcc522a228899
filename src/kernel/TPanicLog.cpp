#include "TPanicLog.h"

#include "model/QuorUtils.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <exception>

#ifndef QUOR_PANIC_LOG_SEED
#error "QUOR_PANIC_LOG_SEED must be defined by the build"
#endif

namespace {

constexpr bool isHex32(const char *s)
{
    int n = 0;
    for (; s[n] != '\0'; ++n) {
        const char c = s[n];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return n == 32 || n == 0;
}
// Empty only in a build folder configured before the setting had its default; the log then
// refuses to write rather than sign with a made-up value.
static_assert(isHex32(QUOR_PANIC_LOG_SEED),
              "QUOR_PANIC_LOG_SEED must be 32 hexadecimal digits (16 bytes)");

// How long one append waits for another writer to finish. An append takes milliseconds; a lock
// held longer makes the append fail, and the record writer tries it again later.
constexpr int LockWaitMs = 1000;

const QString TextCreateOpenFailed = QStringLiteral("Unable to create/open log file. Message: %1\r\n");
const QString TextTestFailed =
    QStringLiteral("Consistency test of log file failed. New log file created.\r\n");
const QString TextRecreateFailed = QStringLiteral("Recreating new log file failed.\r\n");
const QString TextWriteFailed = QStringLiteral("Unable to write the record to the log file. Message: %1\r\n");

// The log writes upper-case digits; a copy passed through a tool that lowered them still holds
// the same signature.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// 32 hexadecimal digits, nothing else.
bool parseSignature(const QByteArray &hex, QByteArray &out)
{
    if (hex.size() != 32)
        return false;
    out.resize(16);
    for (int i = 0; i < 16; ++i) {
        const int hi = hexValue(hex[2 * i]);
        const int lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = char(hi * 16 + lo);
    }
    return true;
}

QByteArray localTime(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1(); }

// A lock file that names no owner was left by a writer killed between creating it and writing
// its owner. A live writer names itself a moment after creating the file, but a busy machine
// can hold it between the two for many milliseconds, before it has even taken the native lock
// that would keep the file from being removed under it. So only a file that has had no owner
// for OwnerlessLockAgeMs is taken for a dead writer's; a younger one is waited for.
constexpr int OwnerlessLockAgeMs = 500;

bool breakOwnerlessLock(QLockFile &lock, const QString &lockPath)
{
    qint64 pid = 0;
    QString host, app;
    if (lock.getLockInfo(&pid, &host, &app))
        return false;
    const QFileInfo file(lockPath);
    if (!file.exists())
        return true;  // gone meanwhile: try again
    const qint64 age = file.lastModified().msecsTo(QDateTime::currentDateTime());
    if (age >= 0 && age < OwnerlessLockAgeMs)
        return false;
    if (lock.getLockInfo(&pid, &host, &app))
        return false;
    return lock.removeStaleLockFile();
}

// Takes the lock, waiting at most LockWaitMs for a live writer. A lock whose owner process is
// gone is broken by QLockFile itself at once; one that names no owner is broken here once it
// is old enough (see above).
bool takeLock(QLockFile &lock, const QString &lockPath)
{
    QDeadlineTimer deadline(LockWaitMs);
    int pauseMs = 5;
    for (;;) {
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError)
            return false;
        if (breakOwnerlessLock(lock, lockPath))
            continue;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(std::min<qint64>(pauseMs, std::max<qint64>(1, deadline.remainingTime())));
        pauseMs = std::min(pauseMs * 2, 50);
    }
}

QString systemText(int AErrno) { return QString::fromLocal8Bit(std::strerror(AErrno)); }

// A lock file that cannot be made tells no cause; a full disk is the usual one, and the person
// reading the message must learn that it is the disk.
bool diskIsFull(const QString &folder)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    return st.f_bavail == 0 || (st.f_files > 0 && st.f_favail == 0);
}

QString lockErrorText(QLockFile::LockError e, const QString &folder)
{
    switch (e) {
    case QLockFile::LockFailedError:
        return QStringLiteral("the log file is in use by another process");
    case QLockFile::PermissionError:
        return QStringLiteral("no right to create a file in %1").arg(QDir::toNativeSeparators(folder));
    default:
        if (diskIsFull(folder))
            return systemText(ENOSPC);
        return QStringLiteral("cannot create a file in %1").arg(QDir::toNativeSeparators(folder));
    }
}

// Writes AData at APos, cuts the file there and syncs it; false with AErrno.
bool writeAt(int fd, qint64 APos, const QByteArray &AData, int &AErrno)
{
    qsizetype done = 0;
    while (done < AData.size()) {
        const ssize_t n = ::pwrite(fd, AData.constData() + done, size_t(AData.size() - done), off_t(APos + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            AErrno = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    if (::ftruncate(fd, off_t(APos + AData.size())) != 0 || ::fsync(fd) != 0) {
        AErrno = errno;
        return false;
    }
    return true;
}

// Only a plain file of the folder itself is the log. Anything else in its place (a link, a pipe,
// a device, a folder) is never opened, followed, written through or removed: it is set aside.
enum class TCurrentKind { Missing, Plain, NotPlain, Unknown };

TCurrentKind currentKind(const QString &path, int &AErrno)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        AErrno = errno;
        return errno == ENOENT ? TCurrentKind::Missing : TCurrentKind::Unknown;
    }
    return S_ISREG(st.st_mode) ? TCurrentKind::Plain : TCurrentKind::NotPlain;
}

// Opens the plain file at path, or creates it when there is none; never through a link. False
// with AErrno; ANotPlain tells that something other than a plain file is in its place.
// ANew: only a file made here (the old one was just set aside).
bool openCurrent(QFile &AFile, const QString &path, bool ANew, bool &ANotPlain, int &AErrno)
{
    ANotPlain = false;
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    errno = ENOENT;
    if (!ANew)
        fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT)
        fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        AErrno = errno;
        ANotPlain = AErrno == ELOOP || AErrno == EISDIR || AErrno == ENXIO;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        AErrno = errno;
        ANotPlain = true;
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Unbuffered: a write that fails must fail here, where it can still be undone.
    AFile.setFileName(path);
    if (!AFile.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        AErrno = EIO;
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

const QString TPanicLog::CurrentFileName =
    QStringLiteral("alert_confirm_log_current") + u'.' + QStringLiteral("csv");
const QByteArray TPanicLog::TrailerHead = QByteArrayLiteral("\r\n!!! Do not edit this file!!!\r\nSignature: ");

TPanicLog::TPanicLog(const QString &ADefaultFolder)
    : DefaultFolder(withSlash(ADefaultFolder)), Folder(DefaultFolder), UserName(TWinAPIUtils::GetLoggedUserName()),
      ProcessId(QCoreApplication::applicationPid())
{
}

QString TPanicLog::DefaultFolderIn(const QString &AAppDataFolder)
{
    return withSlash(withSlash(AAppDataFolder) + QStringLiteral("AccousticAlertingLogs"));
}

QString TPanicLog::withSlash(const QString &AFolder)
{
    if (AFolder.isEmpty() || AFolder.endsWith(u'/'))
        return AFolder;
    return AFolder + u'/';
}

QByteArray TPanicLog::StartValue()
{
    return QByteArray::fromHex(QByteArrayLiteral(QUOR_PANIC_LOG_SEED));
}

QByteArray TPanicLog::ChainBlocks(QByteArray AState, const QByteArray &AData)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (qsizetype off = 0; off < AData.size(); off += BlockSize) {
        md5.reset();
        md5.addData(QByteArrayView(AData).sliced(off, std::min<qsizetype>(BlockSize, AData.size() - off)));
        md5.addData(AState);
        AState = md5.result();
    }
    return AState;
}

QString TPanicLog::CurrentFilePath() const { return Folder + CurrentFileName; }

bool TPanicLog::probeFolder(const QString &AFolder)
{
    if (!QFileInfo(AFolder).isDir())
        return false;
    static const char Letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
    QString path;
    for (int attempt = 0;; ++attempt) {
        if (attempt == 100)
            return false;
        QString name;
        for (int i = 0; i < 20; ++i)
            name += QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof(Letters) - 1))]);
        path = AFolder + name;
        if (!QFileInfo::exists(path))
            break;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    static const QByteArray ProbeText = QByteArrayLiteral("Quorscope log folder write probe");
    static_assert(sizeof("Quorscope log folder write probe") - 1 == 32);
    const bool written = f.write(ProbeText) == ProbeText.size();
    f.close();
    const bool closed = f.error() == QFileDevice::NoError;
    const bool removed = f.remove();
    return written && closed && removed;
}

void TPanicLog::SetLogFolder(const QString &AFolder)
{
    if (AFolder.isEmpty())
        return;
    Folder = withSlash(AFolder);
    if (!probeFolder(Folder))
        Folder = DefaultFolder;
}

QString TPanicLog::setAsideName(const TTarget &ATarget, const QString &AStem)
{
    // Two set-asides within one millisecond would otherwise collide and lose the record.
    QDateTime t = ATarget.Now();
    QString path;
    for (int i = 0; i < 1000; ++i, t = t.addMSecs(1)) {
        path = ATarget.Folder + AStem + u'_' + t.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss_zzz")) +
               QStringLiteral(".csv");
        // A dangling link counts as taken: renaming onto it would replace it.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            break;
    }
    return path;
}

bool TPanicLog::ComposeRecord(const TWriteRecProc &AWriteRecProc, void *AData, QByteArray &ARecord,
                              QString &AError) const
{
    // The record is put together before the file is touched, so that a failing writer cannot
    // leave a file without its trailer behind.
    if (!AWriteRecProc) {
        AError = QStringLiteral("[internal] TPanicLog.WriteRec - AWriteRecProc not assigned");
        return false;
    }
    try {
        QBuffer buf(&ARecord);
        buf.open(QIODevice::WriteOnly);
        buf.write("\r\n\r\n" + QByteArray(50, '#') + ";\r\n");
        buf.write("Logged at: " + localTime(Now()) + "\r\n");
        buf.write("Quorscope run by user: " + UserName.toUtf8() + "\r\n");
        buf.write("Program PID: " + QByteArray::number(ProcessId) + "\r\n");
        buf.write("\r\n");
        AWriteRecProc(AData, buf);
    } catch (const std::exception &e) {
        AError = QString::fromUtf8(e.what());
        return false;
    } catch (...) {
        AError = QStringLiteral("[internal] TPanicLog.WriteRec - the record writer failed");
        return false;
    }
    return true;
}

bool TPanicLog::verifyFile(QFile &AFile, TChainPoint &AChain, QString &AFailure)
{
    const qint64 size = AFile.size();
    const QByteArray all = AFile.readAll();
    if (all.size() != size) {
        AFailure = AFile.errorString();
        return false;
    }
    if (size <= TrailerSize) {
        AFailure = QStringLiteral("[internal] Log file is empty");
        return false;
    }
    // The chain is run once: up to the last whole block (where an append continues from), then
    // over the rest, which must give the stored signature.
    const QByteArray content = all.left(size - TrailerSize);
    const qsizetype whole = content.size() / BlockSize * BlockSize;
    TChainPoint chain{ChainBlocks(StartValue(), content.left(whole)), content.mid(whole)};
    QByteArray stored;
    if (!parseSignature(all.right(32), stored)) {
        AFailure = QStringLiteral("[internal] Unable to read signature from log file");
        return false;
    }
    if (stored != ChainBlocks(chain.State, chain.Tail) ||
        all.mid(size - TrailerSize, TrailerHead.size()) != TrailerHead) {
        // The whole trailer is the log's own text; only the digits vary.
        AFailure = QStringLiteral("[internal] Log file was corrupted!");
        return false;
    }
    AChain = std::move(chain);
    return true;
}

bool TPanicLog::setAside(const TTarget &ATarget, const QString &path, QFile &AFile, bool AConsistent,
                         QString &AError)
{
    // The entry itself is renamed: a link is moved as a link, never followed.
    AFile.close();
    const QString aside = setAsideName(ATarget, AConsistent ? QStringLiteral("alert_confirm_log_archive")
                                                   : QStringLiteral("alert_confirm_log_inconsistent"));
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        AError += TextRecreateFailed + QStringLiteral("Unable to rename original log file.") + QStringLiteral("\r\n");
        return false;
    }
    bool notPlain = false;
    int err = 0;
    if (!openCurrent(AFile, path, true, notPlain, err)) {
        AError += TextRecreateFailed + systemText(err) + QStringLiteral("\r\n");
        return false;
    }
    return true;
}

bool TPanicLog::writeRecord(const TTarget &ATarget, QFile &AFile, const TChainPoint &AChain, bool AFresh,
                            const QByteArray &ARecord, QString &AError)
{
    // A kept file: the record overwrites the old trailer and only the tail after the last whole
    // block is chained again. A new file starts with its header.
    QByteArray toWrite;
    qint64 writePos = 0;
    QByteArray oldTrailer;
    if (AFresh) {
        toWrite = "Log file was created at " + localTime(ATarget.Now()) + "\r\n!!!Do not edit this file!!!\r\n";
    } else {
        writePos = AFile.size() - TrailerSize;
        if (!AFile.seek(writePos) || (oldTrailer = AFile.read(TrailerSize)).size() != TrailerSize) {
            AError = TextWriteFailed.arg(AFile.errorString());
            return false;
        }
    }
    toWrite += ARecord;
    const QByteArray sig = ChainBlocks(AChain.State, AChain.Tail + toWrite);
    toWrite += TrailerHead + sig.toHex().toUpper();

    // The data must be on the disk before the append counts as done: a disk that fills up may
    // only say so when the data is written back.
    // Written through the descriptor: a write cut short (the disk filled up on the way) then
    // still says why, in the system's own words.
    int err = 0;
    if (!writeAt(AFile.handle(), writePos, toWrite, err)) {
        AError = TextWriteFailed.arg(systemText(err));
        undoAppend(AFile, ATarget.Folder + CurrentFileName, writePos, oldTrailer);
        return false;
    }
    AFile.close();
    return true;
}

void TPanicLog::undoAppend(QFile &AFile, const QString &APath, qint64 AWritePos, const QByteArray &AOldTrailer)
{
    // A short write (a full disk) must not leave a file without its trailer: that file would be
    // taken for a tampered one at the next append. Cutting back and putting the old trailer
    // where it was needs no new space. A new file is removed: it holds nothing signed.
    AFile.unsetError();
    if (AOldTrailer.isEmpty()) {
        AFile.close();
        QFile::remove(APath);
        return;
    }
    if (!AFile.resize(AWritePos + AOldTrailer.size()) || !AFile.seek(AWritePos) ||
        AFile.write(AOldTrailer) != AOldTrailer.size())
        qWarning("alert log: the old trailer could not be put back: %s", qPrintable(AFile.errorString()));
    ::fsync(AFile.handle());
    AFile.close();
}

void TPanicLog::WriteRec(QString &AError, const TWriteRecProc &AWriteRecProc, void *AData)
{
    AError.clear();
    LastTestFailure.clear();
    QByteArray record;
    if (!ComposeRecord(AWriteRecProc, AData, record, AError))
        return;
    AppendRecord(Target(), record, AError, &LastTestFailure);
}

bool TPanicLog::AppendRecord(const TTarget &ATarget, const QByteArray &ARecord, QString &AError,
                             QString *ATestFailure, bool *ALockBusy)
{
    AError.clear();
    if (ALockBusy)
        *ALockBusy = false;
    if (StartValue().size() != 16) {
        AError = QStringLiteral("[internal] TPanicLog.WriteRec - no signature start value in this "
                                "build (QUOR_PANIC_LOG_SEED)");
        return false;
    }
    if (ATarget.Folder.isEmpty()) {
        AError = TextCreateOpenFailed.arg(QStringLiteral("no log folder"));
        return false;
    }
    const QString path = ATarget.Folder + CurrentFileName;

    // Other instances of the program may write the same log; one append at a time.
    const QString lockPath = path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    if (!takeLock(lock, lockPath)) {
        if (ALockBusy)
            *ALockBusy = lock.error() == QLockFile::LockFailedError;
        AError = TextCreateOpenFailed.arg(lockErrorText(lock.error(), ATarget.Folder));
        return false;
    }

    QFile f(path);
    int err = 0;
    TCurrentKind kind = currentKind(path, err);
    bool notPlain = kind == TCurrentKind::NotPlain;
    if (!notPlain && !openCurrent(f, path, false, notPlain, err) && !notPlain) {
        AError = TextCreateOpenFailed.arg(systemText(err));
        return false;
    }
    if (notPlain) {
        if (ATestFailure)
            *ATestFailure = QStringLiteral("[internal] The log file is not a plain file");
        AError += TextTestFailed;
        return setAside(ATarget, path, f, false, AError) &&
               writeRecord(ATarget, f, TChainPoint{StartValue(), {}}, true, ARecord, AError);
    }

    // An empty file is what a writer killed while starting a new log leaves: nothing was ever
    // signed in it, so it is a new log rather than a tampered one.
    TChainPoint chain{StartValue(), {}};
    bool fresh = f.size() == 0;
    if (!fresh) {
        QString failure;
        const bool consistent = verifyFile(f, chain, failure);
        if (ATestFailure)
            *ATestFailure = failure;
        if (!consistent)
            AError += TextTestFailed;
        if (!consistent || f.size() > ArchiveSize) {
            chain = TChainPoint{StartValue(), {}};
            if (!setAside(ATarget, path, f, consistent, AError))
                return false;
            fresh = true;
        }
    }
    return writeRecord(ATarget, f, chain, fresh, ARecord, AError);
}

void TPanicLog::WriteMessage(const QString &AMsg, QString &AError)
{
    MessageText = AMsg;
    WriteRec(
        AError, [this](void *, QIODevice &AStream) { AStream.write(MessageText.toUtf8()); }, nullptr);
}
