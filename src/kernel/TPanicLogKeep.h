#pragma once
// Keeps alert-log records that cannot be written into the log (a full disk, a missing folder)
// on disk elsewhere until they can: each record is one file, written and synced before anyone is
// told that it is kept, in a folder of the user's that lies on another file system than the log
// where there is one. A run's records carry the run's name and are guarded by a lock file while
// the run lives; a later run takes over the records of runs that ended (quit, crash, kill) and
// writes them into the log before its own.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QLockFile;

class TPanicLogKeep {
public:
    struct TKept {
        QString Path;
        QByteArray Record;
    };

    // AFolders: where records may be kept, in order of preference; each is made when needed.
    explicit TPanicLogKeep(QStringList AFolders);
    ~TPanicLogKeep();
    TPanicLogKeep(const TPanicLogKeep &) = delete;
    TPanicLogKeep &operator=(const TPanicLogKeep &) = delete;

    // The folders of a user's run: the local data, documents and settings folders and home.
    static QStringList DefaultFolders();

    // Writes ARecord into a file of its own and syncs it; the folders on another file system
    // than ALogFolder are tried first. Returns the file, or empty (with AError) when no folder
    // could take it.
    QString Keep(const QByteArray &ARecord, const QString &ALogFolder, QString &AError);
    // The record is in the log now.
    void Drop(const QString &APath);
    // The records of runs that have ended, oldest run first and in their order within a run;
    // they belong to this run from now on (Drop each once written).
    std::vector<TKept> TakeOver();

    static const QString SubFolder;     // "AlertLogKept"

private:
    struct TRun;
    TRun *ownRun(const QString &AFolder, QString &AError);
    QStringList ordered(const QString &ALogFolder) const;

    QStringList m_folders;
    QString m_runName;
    int m_seq = 0;
    std::map<QString, std::unique_ptr<TRun>> m_own;      // folder -> this run's lock there
    std::vector<std::unique_ptr<TRun>> m_taken;          // locks of runs taken over
};
