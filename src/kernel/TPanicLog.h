#pragma once
// The alert-confirmation log: a CSV-like text file of records (who confirmed which alarm, and
// when), protected by a chained MD5 signature in a fixed 75-byte trailer. Every append first
// checks the signature; a file that does not match is set aside and a fresh one started, and a
// file past 5 MiB is archived the same way. Writers in several processes are serialised with a
// lock file beside the log.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

class QFile;
class QIODevice;

class TPanicLog {
public:
    // Writes the record's own text into the stream. The data pointer is handed through as given.
    using TWriteRecProc = std::function<void(void *AData, QIODevice &AStream)>;

    static const QString CurrentFileName;                 // "alert_confirm_log_current.csv"
    // The default folder: AAppDataFolder + "AccousticAlertingLogs" + "/".
    static QString DefaultFolderIn(const QString &AAppDataFolder);
    static constexpr qint64 TrailerSize = 75;
    static constexpr qint64 BlockSize = 1024;
    static constexpr qint64 ArchiveSize = 5242880;        // 5 MiB
    static const QByteArray TrailerHead;                   // the 43 bytes before the hex digits

    explicit TPanicLog(const QString &ADefaultFolder);

    // Uses AFolder when a file can be created and deleted in it, else the default folder.
    // An empty AFolder changes nothing.
    void SetLogFolder(const QString &AFolder);

    // Appends one record. AError is empty on full success, else the text to show; never raises.
    void WriteRec(QString &AError, const TWriteRecProc &AWriteRecProc, void *AData);
    void WriteMessage(const QString &AMsg, QString &AError);

    QString DefaultFolder;
    QString Folder;
    QString MessageText;

    // Why the last consistency test failed (for the diagnostic log); empty when it passed.
    QString LastTestFailure;

    // Sources of the record head; replaceable so that a record can be reproduced exactly.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    QString UserName;
    qint64 ProcessId = 0;

    // The 16 bytes the signature chain starts from (a build setting).
    static QByteArray StartValue();
    // S := MD5(block + S) over consecutive blocks of BlockSize bytes of AData.
    static QByteArray ChainBlocks(QByteArray AState, const QByteArray &AData);
    // Full path of the current file.
    QString CurrentFilePath() const;

    // What an append needs of the log's settings, taken at one moment so that the append can
    // run on another thread while the settings change.
    struct TTarget {
        QString Folder;
        std::function<QDateTime()> Now;
    };
    TTarget Target() const { return {Folder, Now}; }

    // The two halves of WriteRec. The record (head lines and text) is put together first, on the
    // caller's thread; the append locks, verifies and extends the file. AppendRecord returns
    // whether the record is in the log (AError may then still hold a warning, e.g. that a new
    // file was started); a record that was not written leaves the file as it was. ALockBusy
    // tells that it was not written because another writer held the log all the while.
    bool ComposeRecord(const TWriteRecProc &AWriteRecProc, void *AData, QByteArray &ARecord, QString &AError) const;
    static bool AppendRecord(const TTarget &ATarget, const QByteArray &ARecord, QString &AError,
                             QString *ATestFailure = nullptr, bool *ALockBusy = nullptr);

private:
    // Where an append continues the signature chain: the state after the last whole block of the
    // kept bytes, and the kept bytes after it.
    struct TChainPoint {
        QByteArray State;
        QByteArray Tail;
    };

    // The steps of one append: the check of the file there is, moving a file that is not kept
    // out of the way, and the append with its new trailer.
    static bool verifyFile(QFile &AFile, TChainPoint &AChain, QString &AFailure);
    static bool setAside(const TTarget &ATarget, const QString &APath, QFile &AFile, bool AConsistent,
                         QString &AError);
    static bool writeRecord(const TTarget &ATarget, QFile &AFile, const TChainPoint &AChain, bool AFresh,
                            const QByteArray &ARecord, QString &AError);
    static void undoAppend(QFile &AFile, const QString &APath, qint64 AWritePos, const QByteArray &AOldTrailer);
    static QString setAsideName(const TTarget &ATarget, const QString &AStem);
    static QString withSlash(const QString &AFolder);
    static bool probeFolder(const QString &AFolder);
};
