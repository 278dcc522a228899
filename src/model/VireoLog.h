#pragma once
// The diagnostic log: time-stamped lines appended to a text file, switched on by a file
// "cil.cnf" beside the program that also chooses the categories written. The file is opened
// and closed for every line, so other programs can read it at any time.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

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
    // be written are kept and written, in order, before the next line.
    void WriteLog(const QString &AMsg);
    // WriteLog when AMask shares a bit with the enabled categories.
    void WriteLogIf(std::uint8_t AMask, const QString &AMsg);

    bool Enabled() const { return m_enabled; }
    std::uint8_t Categories() const { return m_categories; }
    const QString &FileName() const { return m_fileName; }
    const QString &SwitchFile() const { return m_switchFile; }
    int PendingCount() const { return m_pending ? int(m_pending->size()) : 0; }

    static QString TimeStamp();
    static const QString EndMarker;

private:
    void LoadLogOptions();
    bool AppendLines(const QStringList &lines, int &written);

    QString m_fileName;
    bool m_timeStamps = true;
    bool m_enabled = false;
    std::unique_ptr<QStringList> m_pending;
    bool m_writeEndMarker = true;
    std::uint8_t m_categories = 0;
    QString m_switchFile;
};
