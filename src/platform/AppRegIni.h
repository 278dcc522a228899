#pragma once
// The per-user settings store: the registry key "\Software\VireoLoggers\Quorscope" of the
// original platform, kept in a QSettings file. Sections are registry key paths with "\" between
// levels ("Quor\ViewerSettings"); values are stored as text in fixed encodings so that the file
// reads the same in every locale: Booleans "0"/"1", integers decimal, doubles in the C locale
// with round-trip precision, date-times as their day number.
#include "TDateTime.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

class AppRegIni {
public:
    // The program's own store (organisation "VireoLoggers", application "Quorscope").
    AppRegIni();
    // A store in the given file (tests, tools).
    explicit AppRegIni(const QString &fileName);
    ~AppRegIni();
    AppRegIni(const AppRegIni &) = delete;
    AppRegIni &operator=(const AppRegIni &) = delete;

    QString ReadString(const QString &section, const QString &ident, const QString &def = {}) const;
    void WriteString(const QString &section, const QString &ident, const QString &value);
    int ReadInteger(const QString &section, const QString &ident, int def = 0) const;
    void WriteInteger(const QString &section, const QString &ident, int value);
    qint64 ReadInt64(const QString &section, const QString &ident, qint64 def = 0) const;
    void WriteInt64(const QString &section, const QString &ident, qint64 value);
    bool ReadBool(const QString &section, const QString &ident, bool def = false) const;
    void WriteBool(const QString &section, const QString &ident, bool value);
    double ReadFloat(const QString &section, const QString &ident, double def = 0) const;
    void WriteFloat(const QString &section, const QString &ident, double value);
    TDateTime ReadDateTime(const QString &section, const QString &ident, TDateTime def = 0) const;
    void WriteDateTime(const QString &section, const QString &ident, TDateTime value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;
    // Value names of a section (decoded), without those of its subsections.
    QStringList ReadSection(const QString &section) const;
    // Names of the direct subsections of a section (decoded); "" lists the top level.
    QStringList ReadSubSections(const QString &section) const;
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);
    void UpdateFile();

    QString fileName() const;

    // Escaping of one key or section level: "%", "/" and "\" become %25, %2F and %5C, so a
    // name the user typed can never add a level. Exposed for tests and for callers that
    // build their own paths.
    static QString escapeName(const QString &name);
    static QString unescapeName(const QString &name);
    // A registry path "A\B\C" as a QSettings group "A/B/C" with each level escaped.
    static QString groupPath(const QString &section);

private:
    QString key(const QString &section, const QString &ident) const;
    std::unique_ptr<QSettings> m_s;
};
