#pragma once
// A small file system of its own (tmpfs) for the lifetime of the object, so that a test can fill
// a disk for real: writes on it fail with ENOSPC as on a full disk. Needs the right to mount
// (root, as CI runs); Ok() is false where it is missing, and the test skips. Unmounted with the
// object.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>

namespace quortest {

class SmallDisk {
public:
    explicit SmallDisk(qint64 ABytes)
    {
        const QByteArray opts = "size=" + QByteArray::number(ABytes) + ",mode=0755";
        m_ok = m_dir.isValid() &&
               ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       opts.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_ok)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool Ok() const { return m_ok; }
    QString path() const { return m_dir.path(); }
    QString file(const QString &AName) const { return m_dir.filePath(AName); }

    // Fills the disk up to ARoomBytes left (0: full) with a file of its own.
    bool Fill(qint64 ARoomBytes = 0)
    {
        Free();
        struct statvfs st {};
        if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &st) != 0)
            return false;
        const qint64 avail = qint64(st.f_bavail) * qint64(st.f_frsize);
        QFile f(fillerPath());
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QByteArray chunk(4096, 'f');
        for (qint64 left = avail - ARoomBytes; left > 0; left -= chunk.size())
            if (f.write(chunk.left(int(std::min<qint64>(left, chunk.size())))) <= 0)
                break;
        f.close();
        return true;
    }
    // Space is back.
    void Free() { QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return m_dir.filePath(QStringLiteral(".filler")); }

    QTemporaryDir m_dir;
    bool m_ok = false;
};

} // namespace quortest
