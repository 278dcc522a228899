#include "IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <limits>

namespace {

// Names are matched without regard to letter case: the tables are keyed by the folded name.
QString folded(const QString &name)
{
    return name.toCaseFolded();
}

// True when bytes holding more than plain ASCII decode as UTF-8 without error: a file holding
// them is read as UTF-8.
bool readsAsUtf8(const QByteArray &bytes)
{
    bool ascii = true;
    for (char c : bytes)
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return false;
    QStringDecoder dec(QStringConverter::Utf8);
    const QString text = dec(bytes);
    Q_UNUSED(text);
    return !dec.hasError();
}

// A line break inside a name or value would split it into further lines of the file, so the
// document in memory and the file read back would differ.
QString oneLine(const QString &s)
{
    if (!s.contains(u'\r') && !s.contains(u'\n'))
        return s;
    QString r = s;
    r.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    r.replace(u'\r', u' ');
    r.replace(u'\n', u' ');
    return r;
}

bool startsWithByteOrderMark(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// UTF-8 that reads back as the text: a text that begins with U+FEFF keeps it behind a byte-order
// mark, which the next read takes off.
QByteArray utf8Of(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return text.startsWith(QChar(0xFEFF)) ? QByteArray("\xEF\xBB\xBF") + bytes : bytes;
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName)
{
    load(-1);
}

TIniFile::TIniFile(const QString &fileName, qint64 AMaxBytes) : m_fileName(fileName)
{
    load(AMaxBytes);
}

void TIniFile::load(qint64 AMaxBytes)
{
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return;
    QFile f(m_fileName);
    if (!QFileInfo(m_fileName).isFile() || !f.open(QIODevice::ReadOnly))
        throw EIniFileException(QStringLiteral("Cannot read the file \"%1\": %2")
                                    .arg(m_fileName, f.errorString()));
    if (AMaxBytes >= 0 && f.size() > AMaxBytes)
        throw EIniFileException(QStringLiteral("The file \"%1\" is too large to be read (%2 bytes; at most %3).")
                                    .arg(m_fileName).arg(f.size()).arg(AMaxBytes));
    const QByteArray data = f.readAll();
    QString text;
    if (data.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Bom;
        text = QString::fromUtf8(data.mid(3));
    } else if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        const bool le = data.startsWith("\xFF\xFE");
        m_encoding = le ? Encoding::Utf16LE : Encoding::Utf16BE;
        // The mark is taken off here; a second one belongs to the text.
        QStringDecoder dec(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::ConvertInitialBom);
        text = dec.decode(data.mid(2));
    } else {
        QStringDecoder dec(QStringConverter::Utf8);
        text = dec.decode(data);
        if (dec.hasError()) {
            // Files made by older Windows tools are in a single-byte code page.
            m_encoding = Encoding::Latin1;
            text = QString::fromLatin1(data);
        }
    }
    m_eol = text.contains(QStringLiteral("\r\n")) || !text.contains(u'\n') ? QStringLiteral("\r\n")
                                                                            : QStringLiteral("\n");
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    SetStrings(text.split(u'\n'));
    m_modified = false;
}

void TIniFile::SetStrings(const QStringList &lines)
{
    m_preamble.clear();
    m_sections.clear();
    m_index.clear();
    Section *cur = nullptr;
    for (const QString &raw : lines) {
        const QString s = raw.trimmed();
        if (s.isEmpty())
            continue;
        if (s.startsWith(u';')) {
            (cur ? cur->lines : m_preamble).push_back(Line{{}, s, false});
            continue;
        }
        if (s.startsWith(u'[') && s.endsWith(u']')) {
            // A repeated section continues the first one, where lookups find its keys.
            cur = &findOrAdd(s.mid(1, s.size() - 2).trimmed());
            continue;
        }
        const qsizetype eq = s.indexOf(u'=');
        if (!cur || eq <= 0) {
            (cur ? cur->lines : m_preamble).push_back(Line{{}, s, false});
            continue;
        }
        const QString key = s.left(eq).trimmed();
        if (findKey(*cur, key)) {
            // Only the first occurrence is read; the later one is kept as it stands so that
            // rewriting the file loses nothing.
            cur->lines.push_back(Line{{}, s, false});
            continue;
        }
        addKey(*cur, key, s.mid(eq + 1).trimmed());
    }
    m_modified = true;
}

QStringList TIniFile::GetStrings() const
{
    QStringList out;
    for (const Line &l : m_preamble)
        out << l.value;
    for (const Section &s : m_sections) {
        out << u'[' + s.name + u']';
        for (const Line &l : s.lines)
            out << (l.isKey ? l.key + u'=' + l.value : l.value);
        out << QString();
    }
    return out;
}

TIniFile::Section *TIniFile::find(const QString &name)
{
    const auto it = m_index.constFind(folded(name));
    return it == m_index.cend() ? nullptr : &*it.value();
}

const TIniFile::Section *TIniFile::find(const QString &name) const
{
    return const_cast<TIniFile *>(this)->find(name);
}

TIniFile::Section &TIniFile::findOrAdd(const QString &name)
{
    if (Section *s = find(name))
        return *s;
    m_sections.push_back(Section{name, {}, {}});
    m_index.insert(folded(name), std::prev(m_sections.end()));
    return m_sections.back();
}

TIniFile::Line *TIniFile::findKey(Section &s, const QString &ident)
{
    const auto it = s.keys.constFind(folded(ident));
    return it == s.keys.cend() ? nullptr : &*it.value();
}

const TIniFile::Line *TIniFile::findKey(const Section &s, const QString &ident)
{
    return findKey(const_cast<Section &>(s), ident);
}

void TIniFile::addKey(Section &s, const QString &key, const QString &value)
{
    s.lines.push_back(Line{key, value, true});
    s.keys.insert(folded(key), std::prev(s.lines.end()));
}

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &def) const
{
    if (const Section *s = find(section))
        if (const Line *l = findKey(*s, ident))
            return l->value;
    return def;
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    Section &s = findOrAdd(oneLine(section).trimmed());
    const QString key = oneLine(ident).trimmed();
    if (Line *l = findKey(s, key))
        l->value = oneLine(value);
    else
        addKey(s, key, oneLine(value));
    m_modified = true;
}

int TIniFile::ReadInteger(const QString &section, const QString &ident, int def) const
{
    const QString s = ReadString(section, ident).trimmed();
    if (s.isEmpty())
        return def;
    bool ok = false;
    qlonglong v;
    const bool neg = s.startsWith(u'-');
    QString body = neg || s.startsWith(u'+') ? s.mid(1) : s;
    if (body.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) || body.startsWith(u'$')) {
        body = body.mid(body.startsWith(u'$') ? 1 : 2);
        const qulonglong u = body.toULongLong(&ok, 16);
        // Colours and masks are written as 32-bit hexadecimal words.
        if (!ok || u > 0xFFFFFFFFull)
            return def;
        v = qint32(quint32(u));
        if (neg)
            v = -v;
    } else {
        v = s.toLongLong(&ok, 10);
        if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return def;
    }
    return int(v);
}

void TIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TIniFile::ReadBool(const QString &section, const QString &ident, bool def) const
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TIniFile::ReadFloat(const QString &section, const QString &ident, double def) const
{
    const QString s = ReadString(section, ident).trimmed();
    if (s.isEmpty())
        return def;
    QLocale loc = FormatLocale();
    loc.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = loc.toDouble(s, &ok);
    if (!ok) {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        v = c.toDouble(s, &ok);
    }
    return ok ? v : def;
}

void TIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    // General format with 15 significant digits, more only when needed to read back the same
    // number; the decimal point of the format locale.
    QString s = QString::number(value, 'g', 15);
    if (s.toDouble() != value)
        s = QString::number(value, 'g', 17);
    const QString dp = FormatLocale().decimalPoint();
    if (dp != QStringLiteral("."))
        s.replace(u'.', dp);
    WriteString(section, ident, s);
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList out;
    if (const Section *s = find(section))
        for (const Line &l : s->lines)
            if (l.isKey)
                out << l.key;
    return out;
}

QStringList TIniFile::ReadSectionValues(const QString &section) const
{
    QStringList out;
    if (const Section *s = find(section))
        for (const Line &l : s->lines)
            if (l.isKey)
                out << l.key + u'=' + l.value;
    return out;
}

QStringList TIniFile::ReadSections() const
{
    QStringList out;
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

bool TIniFile::SectionExists(const QString &section) const
{
    return find(section) != nullptr;
}

bool TIniFile::ValueExists(const QString &section, const QString &ident) const
{
    const Section *s = find(section);
    return s && findKey(*s, ident);
}

void TIniFile::EraseSection(const QString &section)
{
    const auto it = m_index.find(folded(section));
    if (it == m_index.end())
        return;
    m_sections.erase(it.value());
    m_index.erase(it);
    m_modified = true;
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    Section *s = find(section);
    if (!s)
        return;
    const auto it = s->keys.find(folded(ident));
    if (it == s->keys.end())
        return;
    s->lines.erase(it.value());
    s->keys.erase(it);
    m_modified = true;
}

void TIniFile::Clear()
{
    m_preamble.clear();
    m_sections.clear();
    m_index.clear();
    m_modified = true;
}

QByteArray TIniFile::encode(const QString &text) const
{
    switch (m_encoding) {
    case Encoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool le = m_encoding == Encoding::Utf16LE;
        QStringEncoder enc(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return QByteArray(le ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(enc.encode(text));
    }
    case Encoding::Latin1: {
        // The file keeps its single-byte code page while every character fits in it and the
        // bytes cannot be taken for UTF-8 (or a byte-order mark) when the file is read again:
        // "Ã©" written as two single bytes would read back as "é". Otherwise UTF-8 is the one
        // form that keeps the text as it stands.
        for (QChar c : text)
            if (c.unicode() > 0xFF)
                return utf8Of(text);
        QByteArray bytes = text.toLatin1();
        return readsAsUtf8(bytes) || startsWithByteOrderMark(bytes) ? utf8Of(text) : bytes;
    }
    case Encoding::Utf8:
        break;
    }
    return utf8Of(text);
}

void TIniFile::UpdateFile()
{
    QSaveFile f(m_fileName);
    // Unbuffered, so that a write that fails (a full disk) is seen here and the half-written
    // temporary file never replaces the old one; a buffered flush error is not seen by commit.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EIniFileException(QStringLiteral("Cannot write the file \"%1\": %2")
                                    .arg(m_fileName, f.errorString()));
    QStringList lines = GetStrings();
    QString text;
    for (const QString &l : lines)
        text += l + m_eol;
    const QByteArray data = encode(text);
    const bool written = f.write(data) == data.size() && f.error() == QFileDevice::NoError;
    if (!written)
        f.cancelWriting();
    if (!written || !f.commit())
        throw EIniFileException(QStringLiteral("Cannot write the file \"%1\": %2")
                                    .arg(m_fileName, f.errorString()));
    m_modified = false;
}
