#pragma once
// One section of a chart settings file, walked in one direction: the element writers and
// readers share one description of their keys (order, encoding, reader default), and this
// object either writes each value into the document or reads it, with the default when the
// key is missing or unreadable. Values stay in the file's encodings: Booleans "1"/"0",
// decimal integers (read also as "0x" hexadecimal), colours as BGR integers, floats in the
// format locale without group separators.
#include "graph/chart/ChartLook.h"
#include "platform/IniFile.h"

#include <QString>

#include <optional>

class ChartSectionIo {
public:
    enum class Dir { Write, Read };
    ChartSectionIo(TIniFile &ini, const QString &section, Dir dir)
        : m_ini(ini), m_section(section), m_dir(dir) {}

    bool Writing() const { return m_dir == Dir::Write; }
    const QString &Section() const { return m_section; }
    TIniFile &Ini() { return m_ini; }
    bool Has(const QString &key) const { return m_ini.ValueExists(m_section, key); }

    void Bool(const QString &key, bool &v, bool def);
    void Int(const QString &key, int &v, int def);
    // Read values outside lo..hi are damage: they are cut to the range, never taken as read.
    void Int(const QString &key, int &v, int def, int lo, int hi);
    void Color(const QString &key, TColor &v, TColor def) { Int(key, v, def); }
    void Float(const QString &key, double &v, double def);
    void Float(const QString &key, double &v, double def, double lo, double hi);
    void Str(const QString &key, QString &v, const QString &def = {});
    // Written for information only: never read back.
    void WriteOnlyBool(const QString &key, bool v);
    void WriteOnlyInt(const QString &key, int v);
    void WriteOnlyFloat(const QString &key, double v);
    void WriteOnlyStr(const QString &key, const QString &v);
    // A value the look does not hold: written as the reader default, ignored when read.
    void FixedBool(const QString &key, bool v) { WriteOnlyBool(key, v); }
    void FixedInt(const QString &key, int v) { WriteOnlyInt(key, v); }

    // Values the file layout has no key for: written only when they differ from the default,
    // so that a chart that leaves them alone writes exactly the layout's keys.
    void OptionalBool(const QString &key, bool &v, bool def);
    void OptionalInt(const QString &key, int &v, int def, int lo, int hi);
    void OptionalPen(const QString &prefix, ChartPen &pen, const ChartPen &def);

    // The four families, each under a prefix (which may be empty).
    void Pen(const QString &prefix, ChartPen &pen, bool visibleDef);
    void Font(const QString &prefix, ChartFont &font);
    void Gradient(const QString &prefix, ChartGradient &g);
    void Shadow(const QString &prefix, ChartShadow &s);
    // A family the look does not hold, written with the defaults the reader would give.
    void FixedPen(const QString &prefix, bool visible);
    void FixedGradient(const QString &prefix);
    void FixedShadow(const QString &prefix);

    // The number readers accept from a file, whatever locale wrote it: the format locale, then
    // the C locale, then with "," and "." exchanged. Empty when none reads.
    static std::optional<double> ParseFloat(const QString &text, const QLocale &locale);

private:
    TIniFile &m_ini;
    QString m_section;
    Dir m_dir;
};

// Splits a several-line text (lines separated by CR in the chart's own form) into the
// "TextLineCount" / "TextLine<k>" keys and back.
void TextLinesIo(ChartSectionIo &io, QStringList &lines);
