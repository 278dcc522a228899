#pragma once
// INI text files with the semantics the program's peers expect (the branding file, connection
// files, chart settings, templates, views, preset files): section and key names match without
// regard to letter case, a value is the text after the first "=" (trimmed), the order of
// sections and keys is kept, the whole file is read into memory at construction, and changes
// reach the disk only through UpdateFile, which replaces the file atomically. Sections and keys
// are found through hash tables, so reading, looking up and writing take time in proportion to
// the size of the file, not to its square.
//
// QSettings::IniFormat is deliberately not used: it is case-sensitive on Linux and rewrites
// values containing ",", "\\", quotes or "@Variant".
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <list>
#include <optional>
#include <stdexcept>

// Raised when an existing file cannot be read, or the document cannot be written.
class EIniFileException : public std::runtime_error {
public:
    explicit EIniFileException(const QString &msg)
        : std::runtime_error(msg.toStdString()), m_msg(msg) {}
    const QString &message() const noexcept { return m_msg; }
private:
    QString m_msg;
};

class TIniFile {
public:
    // Reads the whole file when it exists; a missing file gives an empty document. A file that
    // exists but cannot be read raises EIniFileException (so it is never overwritten by a
    // document that does not hold its contents).
    explicit TIniFile(const QString &fileName);
    // The same, refusing a file of more than AMaxBytes bytes with an EIniFileException that
    // names it (for files that cannot sensibly be that large).
    TIniFile(const QString &fileName, qint64 AMaxBytes);
    // An empty document that UpdateFile writes to fileName; the file is not read (a caller
    // that found it unusable starts afresh without loading it).
    struct EmptyTag {};
    TIniFile(const QString &fileName, EmptyTag) : m_fileName(fileName) {}
    // The lookup tables point into the document's own lists.
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const QString &FileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &ident, const QString &def = {}) const;
    void WriteString(const QString &section, const QString &ident, const QString &value);
    // Decimal, or hexadecimal after "0x" or "$"; anything else gives the default.
    int ReadInteger(const QString &section, const QString &ident, int def = 0) const;
    void WriteInteger(const QString &section, const QString &ident, int value);
    // An integer, non-zero is true; written as "1"/"0".
    bool ReadBool(const QString &section, const QString &ident, bool def = false) const;
    void WriteBool(const QString &section, const QString &ident, bool value);
    // Floats in the format locale (the user's locale unless set); a value in the C locale is
    // also understood. Unreadable gives the default.
    double ReadFloat(const QString &section, const QString &ident, double def = 0) const;
    void WriteFloat(const QString &section, const QString &ident, double value);

    // Key names of a section, in file order.
    QStringList ReadSection(const QString &section) const;
    // "key=value" lines of a section, in file order.
    QStringList ReadSectionValues(const QString &section) const;
    QStringList ReadSections() const;
    int SectionCount() const { return int(m_sections.size()); }
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);
    void Clear();

    // Writes the whole document to FileName through a temporary file that replaces it only
    // when complete. Raises EIniFileException on failure.
    void UpdateFile();
    bool Modified() const { return m_modified; }

    // The document as text lines / from text lines (no file access).
    QStringList GetStrings() const;
    void SetStrings(const QStringList &lines);

    void SetFormatLocale(const QLocale &locale) { m_locale = locale; }
    QLocale FormatLocale() const { return m_locale ? *m_locale : QLocale(); }

private:
    struct Line {
        QString key;   // empty for a kept comment or other non-key line
        QString value; // the raw text for a non-key line
        bool isKey = false;
    };
    using LineList = std::list<Line>;
    struct Section {
        QString name;
        LineList lines;
        QHash<QString, LineList::iterator> keys; // folded key name -> its line
    };
    using SectionList = std::list<Section>;
    enum class Encoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Latin1 };

    void load(qint64 AMaxBytes);
    Section *find(const QString &name);
    const Section *find(const QString &name) const;
    Section &findOrAdd(const QString &name);
    static Line *findKey(Section &s, const QString &ident);
    static const Line *findKey(const Section &s, const QString &ident);
    static void addKey(Section &s, const QString &key, const QString &value);
    QByteArray encode(const QString &text) const;

    QString m_fileName;
    LineList m_preamble;             // lines before the first section header, kept as they are
    SectionList m_sections;          // in file order
    QHash<QString, SectionList::iterator> m_index; // folded section name -> its section
    Encoding m_encoding = Encoding::Utf8;
    QString m_eol = QStringLiteral("\r\n");
    std::optional<QLocale> m_locale;
    bool m_modified = false;
};

// Every document is held in memory and written by UpdateFile: the in-memory name is the same class.
using TMemIniFile = TIniFile;
