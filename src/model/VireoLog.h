#pragma once
// The diagnostic log: time-stamped lines appended to a text file, switched on by a file
// "cil.cnf" beside the program that also chooses the categories written. The file is opened
// and closed for every line, so other programs can read it at any time.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

struct TWriteOptionsInitRec {
    const char *Name;
    int Bit;
};

// The eight categories ("woUser" bit 0 ... "woCustom3" bit 7).
extern const TWriteOptionsInitRec WriteOptionsInit[8];

class TVireoLog {
public:
    // The switch file is "cil.cnf" beside the program.
    explicit TVireoLog(const QString &AFileName);
    // The same with the switch file given (a program folder other than the executable's).
    TVireoLog(const QString &AFileName, const QString &ASwitchFile);
    ~TVireoLog();
    TVireoLog(const TVireoLog &) = delete;
    TVireoLog &operator=(const TVireoLog &) = delete;

    // One line "yy-mm-dd hh:nn:ss zzz <message>" and CR LF; never raises. Lines that could not
    // be written are kept (at most MaxPending of them) and written, in order, before the next
    // line; when lines had to be dropped, a line saying how many follows the kept ones.
    void WriteLog(const QString &AMsg);
    // WriteLog when AMask shares a bit with the enabled categories.
    void WriteLogIf(std::uint8_t AMask, const QString &AMsg);

    bool Enabled() const { return m_enabled; }
    std::uint8_t Categories() const { return m_categories; }
    const QString &FileName() const { return m_fileName; }
    const QString &SwitchFile() const { return m_switchFile; }
    // Lines kept for the next write (a note of dropped lines counts as one).
    int PendingCount() const { return m_pending ? int(m_pending->size()) : 0; }

    static constexpr int MaxPending = 1000;

    static QString TimeStamp();
    static const QString EndMarker;

private:
    void LoadLogOptions();
    // A kept line, or (Dropped > 0) the note that this many lines were dropped at this place.
    struct TPendingLine {
        QString Text;
        qint64 Dropped = 0;
    };
    bool AppendLines(const QStringList &lines, int &written);
    void Keep(const QString &AMsg);
    static QString LineText(const TPendingLine &ALine);

    QString m_fileName;
    bool m_timeStamps = true;
    bool m_enabled = false;
    std::unique_ptr<std::vector<TPendingLine>> m_pending;
    bool m_writeEndMarker = true;
    std::uint8_t m_categories = 0;
    QString m_switchFile;
};
