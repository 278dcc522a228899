/*
 * Keeps typed values as text in a QSettings object. Each access turns the section and name into
 * one escaped key through groupPath and escapeName, and the typed readers and writers all end in
 * ReadString and WriteString. Text that is missing or does not parse gives the caller's default
 * rather than an error. Listing a section enters its group, reads the names, leaves the group and
 * decodes the names again.
 */
#include "AppRegIni.h"

#include <QLocale>
#include <cmath>

AppRegIni::AppRegIni() : m_s(std::make_unique<QSettings>(QStringLiteral("VireoLoggers"),
                                                         QStringLiteral("Quorscope"))) {}

AppRegIni::AppRegIni(const QString &fileName)
    : m_s(std::make_unique<QSettings>(fileName, QSettings::IniFormat)) {}

AppRegIni::~AppRegIni() { m_s->sync(); }

QString AppRegIni::escapeName(const QString &name)
{
    QString r;
    r.reserve(name.size());
    for (QChar c : name) {
        // The percent sign is escaped too, so that a name typed as "%2F" is stored as "%252F" and
        // comes back unchanged instead of turning into a slash.
        if (c == u'%') r += QStringLiteral("%25");
        else if (c == u'/') r += QStringLiteral("%2F");
        else if (c == u'\\') r += QStringLiteral("%5C");
        else r += c;
    }
    return r;
}

QString AppRegIni::unescapeName(const QString &name)
{
    QString r;
    r.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        // One pass from left to right, never decoding its own output: "%252F" gives "%2F". A "%"
        // without two characters after it, or with any other code such as "%41", is kept as it
        // stands.
        if (name[i] == u'%' && i + 2 < name.size()) {
            const QString hex = name.mid(i + 1, 2).toUpper();
            if (hex == u"25") { r += u'%'; i += 2; continue; }
            if (hex == u"2F") { r += u'/'; i += 2; continue; }
            if (hex == u"5C") { r += u'\\'; i += 2; continue; }
        }
        r += name[i];
    }
    return r;
}

QString AppRegIni::groupPath(const QString &section)
{
    // Split before escaping, since escapeName would turn the separators into %5C. Empty levels are
    // dropped: "\A\\B/C" becomes "A/B%2FC".
    const QStringList parts = section.split(u'\\', Qt::SkipEmptyParts);
    QStringList out;
    out.reserve(parts.size());
    for (const QString &p : parts)
        out << escapeName(p);
    return out.join(u'/');
}

QString AppRegIni::key(const QString &section, const QString &ident) const
{
    const QString g = groupPath(section);
    // An empty section addresses the top level, without a leading slash.
    return g.isEmpty() ? escapeName(ident) : g + u'/' + escapeName(ident);
}

QString AppRegIni::ReadString(const QString &section, const QString &ident, const QString &def) const
{
    // Read without a default so that an absent key can be told from a stored empty string, which
    // is returned as it is.
    const QVariant v = m_s->value(key(section, ident));
    return v.isValid() ? v.toString() : def;
}

void AppRegIni::WriteString(const QString &section, const QString &ident, const QString &value)
{
    m_s->setValue(key(section, ident), value);
}

int AppRegIni::ReadInteger(const QString &section, const QString &ident, int def) const
{
    bool ok = false;
    // A missing key reads as empty text and fails to parse, so it gives def just as "abc" or the
    // out-of-range "3000000000" does.
    const int v = ReadString(section, ident).trimmed().toInt(&ok);
    return ok ? v : def;
}

void AppRegIni::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

qint64 AppRegIni::ReadInt64(const QString &section, const QString &ident, qint64 def) const
{
    bool ok = false;
    const qint64 v = ReadString(section, ident).trimmed().toLongLong(&ok);
    return ok ? v : def;
}

void AppRegIni::WriteInt64(const QString &section, const QString &ident, qint64 value)
{
    WriteString(section, ident, QString::number(value));
}

bool AppRegIni::ReadBool(const QString &section, const QString &ident, bool def) const
{
    const QString s = ReadString(section, ident).trimmed();
    if (s.isEmpty())
        return def;
    bool ok = false;
    const int v = s.toInt(&ok);
    // Any non-zero number counts as true, "-1" included; the words are tried only when the text is
    // no integer.
    if (ok)
        return v != 0;
    if (s.compare(u"true", Qt::CaseInsensitive) == 0) return true;
    if (s.compare(u"false", Qt::CaseInsensitive) == 0) return false;
    return def;
}

void AppRegIni::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double AppRegIni::ReadFloat(const QString &section, const QString &ident, double def) const
{
    bool ok = false;
    const double v = QLocale::c().toDouble(ReadString(section, ident).trimmed(), &ok);
    // "inf" and "nan" parse successfully, so the finite check is what turns them into def.
    return ok && std::isfinite(v) ? v : def;
}

void AppRegIni::WriteFloat(const QString &section, const QString &ident, double value)
{
    // The shortest digits that read back as the same double: 0.1 is stored as "0.1".
    WriteString(section, ident, QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest));
}

TDateTime AppRegIni::ReadDateTime(const QString &section, const QString &ident, TDateTime def) const
{
    // Date-times share the float path, so a non-finite entry gives def here as well.
    return ReadFloat(section, ident, def);
}

void AppRegIni::WriteDateTime(const QString &section, const QString &ident, TDateTime value)
{
    WriteFloat(section, ident, value);
}

bool AppRegIni::SectionExists(const QString &section) const
{
    const QString g = groupPath(section);
    // The root counts as existing even when the store is empty.
    if (g.isEmpty())
        return true;
    m_s->beginGroup(g);
    // allKeys also looks into deeper levels, so a section holding only subsections exists, while
    // one with no value anywhere below it does not.
    const bool exists = !m_s->allKeys().isEmpty();
    // Must pair with beginGroup, or every later key would be resolved inside this group.
    m_s->endGroup();
    return exists;
}

bool AppRegIni::ValueExists(const QString &section, const QString &ident) const
{
    return m_s->contains(key(section, ident));
}

QStringList AppRegIni::ReadSection(const QString &section) const
{
    m_s->beginGroup(groupPath(section));
    QStringList keys = m_s->childKeys();
    m_s->endGroup();
    for (QString &k : keys)
        k = unescapeName(k);
    return keys;
}

QStringList AppRegIni::ReadSubSections(const QString &section) const
{
    m_s->beginGroup(groupPath(section));
    QStringList groups = m_s->childGroups();
    m_s->endGroup();
    for (QString &g : groups)
        g = unescapeName(g);
    return groups;
}

void AppRegIni::EraseSection(const QString &section)
{
    const QString g = groupPath(section);
    // A section of "" or "\" yields an empty path and erases the whole store; otherwise the
    // section goes together with its subsections.
    if (g.isEmpty())
        m_s->clear();
    else
        m_s->remove(g);
}

void AppRegIni::DeleteKey(const QString &section, const QString &ident)
{
    m_s->remove(key(section, ident));
}

// Besides writing pending changes, sync picks up those that other processes have made to the same
// store.
void AppRegIni::UpdateFile() { m_s->sync(); }

QString AppRegIni::fileName() const { return m_s->fileName(); }
