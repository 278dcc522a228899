/*
 * Carries single values and whole pen, font, gradient and shadow families between the chart look
 * and one section of a settings file. The direction fixed at construction decides whether a
 * referenced variable is written out or overwritten, so one list of calls serves both ways. The
 * ranged, optional and family methods all end in the plain Bool, Int, Float and Str calls.
 * Defaults and limits act on reading; the optional methods also compare with the default when
 * writing.
 */
#include "ChartSectionIo.h"

#include <algorithm>
#include <cmath>

namespace {

// The case-sensitive test that gives grid and axis-line pens of axis sections their own
// defaults (it holds for the four standard axes and every custom axis).
bool isAxisSection(const QString &section)
{
    return section.contains(QLatin1String("Axis"), Qt::CaseSensitive);
}

// More lines than any text of a chart holds; a larger count in a file is damage.
constexpr int MaxTextLines = 1000;
// Beyond these a pen, font or shadow covers the chart: a file asking for more is damaged.
constexpr int MaxPenWidth = 99;
constexpr int MaxFontSize = 200;
constexpr int MaxShadowSize = 99;

} // namespace

// The first reading that succeeds wins. With a format locale that uses a decimal point, "1,5"
// fails in the format locale and in the C locale, then the exchange turns it into "1.5" and the
// third attempt gives 1.5.
std::optional<double> ChartSectionIo::ParseFloat(const QString &text, const QLocale &locale)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    auto tryLocale = [](QLocale loc, const QString &t) -> std::optional<double> {
        // Without this option "1,234" could pass as 1234 where the comma groups digits. Refusing
        // it leaves the text to the exchange below, which reads 1.234.
        loc.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double v = loc.toDouble(t, &ok);
        // The conversion can succeed on texts such as "inf" or "nan". They count as unreadable
        // here, because a NaN would pass unchanged through the std::clamp of the ranged Float.
        if (ok && std::isfinite(v))
            return v;
        return std::nullopt;
    };
    if (auto v = tryLocale(locale, s))
        return v;
    if (auto v = tryLocale(QLocale::c(), s))
        return v;
    // A file written under a locale with the other decimal separator.
    QString swapped = s;
    // Both characters are exchanged in one pass, so "1.234,5" becomes "1,234.5" and is still
    // refused for its group separator instead of being read as some other number.
    for (QChar &c : swapped) {
        if (c == u',')
            c = u'.';
        else if (c == u'.')
            c = u',';
    }
    if (auto v = tryLocale(QLocale::c(), swapped))
        return v;
    return std::nullopt;
}

void ChartSectionIo::Bool(const QString &key, bool &v, bool def)
{
    if (Writing())
        m_ini.WriteBool(m_section, key, v);
    else
        v = m_ini.ReadBool(m_section, key, def);
}

void ChartSectionIo::Int(const QString &key, int &v, int def)
{
    if (Writing())
        m_ini.WriteInteger(m_section, key, v);
    else
        v = m_ini.ReadInteger(m_section, key, def);
}

// Limits act on reading only: a value in memory outside lo..hi is written as it is and cut the
// next time it is read. The default passes through the same clamp, so it should lie within the
// range, and lo must not exceed hi.
void ChartSectionIo::Int(const QString &key, int &v, int def, int lo, int hi)
{
    Int(key, v, def);
    if (!Writing())
        v = std::clamp(v, lo, hi);
}

void ChartSectionIo::Float(const QString &key, double &v, double def, double lo, double hi)
{
    Float(key, v, def);
    if (!Writing())
        v = std::clamp(v, lo, hi);
}

// An unwritten key reads back as def, so writer and reader must pass the same default; changing it
// later changes the meaning of files that lack the key.
void ChartSectionIo::OptionalBool(const QString &key, bool &v, bool def)
{
    if (Writing() && v == def)
        return;
    Bool(key, v, def);
}

void ChartSectionIo::OptionalInt(const QString &key, int &v, int def, int lo, int hi)
{
    if (Writing() && v == def)
        return;
    Int(key, v, def, lo, hi);
}

// The pen goes out whole or not at all: once it compares unequal to def, all five of its keys are
// written.
void ChartSectionIo::OptionalPen(const QString &prefix, ChartPen &pen, const ChartPen &def)
{
    if (Writing() && pen == def)
        return;
    Pen(prefix, pen, def.Visible);
}

void ChartSectionIo::Float(const QString &key, double &v, double def)
{
    if (Writing()) {
        // A NaN or infinity would be refused by ParseFloat when read, so the default takes its
        // place already in the file.
        m_ini.WriteFloat(m_section, key, std::isfinite(v) ? v : def);
        return;
    }
    // Read as text and parsed here, so that a file with the other decimal separator still gives
    // its number. An empty or unreadable text gives def.
    v = ParseFloat(m_ini.ReadString(m_section, key), m_ini.FormatLocale()).value_or(def);
}

void ChartSectionIo::Str(const QString &key, QString &v, const QString &def)
{
    if (Writing())
        m_ini.WriteString(m_section, key, v);
    else
        v = m_ini.ReadString(m_section, key, def);
}

void ChartSectionIo::WriteOnlyBool(const QString &key, bool v)
{
    if (Writing())
        m_ini.WriteBool(m_section, key, v);
}

void ChartSectionIo::WriteOnlyInt(const QString &key, int v)
{
    if (Writing())
        m_ini.WriteInteger(m_section, key, v);
}

void ChartSectionIo::WriteOnlyFloat(const QString &key, double v)
{
    if (Writing())
        m_ini.WriteFloat(m_section, key, v);
}

void ChartSectionIo::WriteOnlyStr(const QString &key, const QString &v)
{
    if (Writing())
        m_ini.WriteString(m_section, key, v);
}

// Missing keys get defaults that depend on the section as well as the prefix. In "LeftAxis" the
// prefix "Grid" gives a grey pen of style 9 and "Axis" gives width 2; the comparison is exact, so
// "MinorGrid" gets the ordinary black pen of width 1 and style 0.
void ChartSectionIo::Pen(const QString &prefix, ChartPen &pen, bool visibleDef)
{
    const bool axis = isAxisSection(m_section);
    const bool grid = axis && prefix == QLatin1String("Grid");
    const bool axisLine = axis && prefix == QLatin1String("Axis");
    Bool(prefix + QLatin1String("Visible"), pen.Visible, visibleDef);
    Color(prefix + QLatin1String("Color"), pen.Color, grid ? RGBToColor(192, 192, 192) : clBlack);
    Int(prefix + QLatin1String("Width"), pen.Width, axisLine ? 2 : 1, 0, MaxPenWidth);
    // Style 9 is the small-dots pen; the look keeps it as that ordinal.
    Int(prefix + QLatin1String("Style"), pen.Style, grid ? 9 : 0, 0, 9);
    // Not read back: a pen that is read keeps the end style it had. The series section reads its
    // own "EndStyle" key for this reason.
    WriteOnlyInt(prefix + QLatin1String("EndStyle"), pen.EndStyle);
}

void ChartSectionIo::Font(const QString &prefix, ChartFont &font)
{
    Str(prefix + QLatin1String("FontName"), font.Name, QStringLiteral("Arial"));
    Bool(prefix + QLatin1String("FontStyleBold"), font.Bold, false);
    Bool(prefix + QLatin1String("FontStyleItalic"), font.Italic, false);
    Int(prefix + QLatin1String("FontSize"), font.Size, 8, 1, MaxFontSize);
    Color(prefix + QLatin1String("FontColor"), font.Color, clBlack);
    // Neither flag has a key, so without this reset a font loaded over an older one would keep its
    // underline or strike-out.
    if (!Writing()) {
        // The style read is exactly bold and italic.
        font.Underline = false;
        font.StrikeOut = false;
    }
}

void ChartSectionIo::Gradient(const QString &prefix, ChartGradient &g)
{
    Bool(prefix + QLatin1String("GradVisible"), g.Visible, false);
    Int(prefix + QLatin1String("GradDirection"), g.Direction, 0, 0, 15);
    Color(prefix + QLatin1String("GradColor"), g.StartColor, clWhite);
    Color(prefix + QLatin1String("GradMidColor"), g.MidColor, clWhite);
    Color(prefix + QLatin1String("GradEndColor"), g.EndColor, RGBToColor(255, 255, 0));
    Int(prefix + QLatin1String("GradBalance"), g.Balance, 50, 0, 100);
}

void ChartSectionIo::Shadow(const QString &prefix, ChartShadow &s)
{
    Color(prefix + QLatin1String("ShwColor"), s.Color, RGBToColor(192, 192, 192));
    Int(prefix + QLatin1String("ShwHorizSize"), s.HorizSize, 0, -MaxShadowSize, MaxShadowSize);
    Int(prefix + QLatin1String("ShwVertSize"), s.VertSize, 0, -MaxShadowSize, MaxShadowSize);
    Int(prefix + QLatin1String("ShwTransparency"), s.Transparency, 0, 0, 100);
    Bool(prefix + QLatin1String("ShwSmooth"), s.Smooth, true);
}

// Sends a temporary pen through Pen, which keeps key names and their order in one place. The grid
// colours and style are set by hand because Pen applies its defaults only when reading.
void ChartSectionIo::FixedPen(const QString &prefix, bool visible)
{
    if (!Writing())
        return;
    ChartPen p;
    p.Visible = visible;
    const bool grid = isAxisSection(m_section) && prefix == QLatin1String("Grid");
    if (grid) {
        p.Color = RGBToColor(192, 192, 192);
        p.Style = 9;
    }
    Pen(prefix, p, visible);
}

void ChartSectionIo::FixedGradient(const QString &prefix)
{
    if (!Writing())
        return;
    // The values follow the field order of ChartGradient, which differs from the key order in
    // Gradient: reordering the struct's fields would shift them.
    ChartGradient g{false, clWhite, clWhite, RGBToColor(255, 255, 0), 0, 50};
    Gradient(prefix, g);
}

void ChartSectionIo::FixedShadow(const QString &prefix)
{
    if (!Writing())
        return;
    ChartShadow s{false, RGBToColor(192, 192, 192), 0, 0, 0, true};
    Shadow(prefix, s);
}

void TextLinesIo(ChartSectionIo &io, QStringList &lines)
{
    if (io.Writing()) {
        // Each CR ends a line; what follows the last one is a line only when not empty.
        QStringList out = lines.join(u'\r').split(u'\r');
        // An empty list joins to an empty text, which splits into one empty line; dropping it
        // gives the count 0. Only one trailing empty line goes: "a" followed by two empty lines is
        // stored as two lines.
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        int count = int(out.size());
        io.Int(QStringLiteral("TextLineCount"), count, 0);
        for (int k = 0; k < count; ++k)
            io.Str(QStringLiteral("TextLine") + QString::number(k), out[k]);
        return;
    }
    int count = 1;
    // A missing count reads as 1, so a section that holds just "TextLine0" still gives its text.
    // In a section without keys the clamp below brings the count down to 0.
    io.Int(QStringLiteral("TextLineCount"), count, 1);
    // The count cannot exceed the keys the section holds.
    count = std::clamp(count, 0, std::min<int>(MaxTextLines, int(io.Ini().ReadSection(io.Section()).size())));
    QStringList in;
    for (int k = 0; k < count; ++k) {
        QString line;
        io.Str(QStringLiteral("TextLine") + QString::number(k), line);
        in << line;
    }
    // Joining again lets a single empty line come back as an empty list, and splits a stored line
    // that itself holds a CR.
    const QString joined = in.join(u'\r');
    lines = joined.isEmpty() ? QStringList() : joined.split(u'\r');
}
