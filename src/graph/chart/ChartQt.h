#pragma once
// The chart's look values as Qt draws them: colours (stored as BGR integers) and fonts.
#include "graph/chart/ChartLook.h"

#include <QColor>
#include <QFont>
#include <algorithm>

inline QColor ToQColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }
inline TColor FromQColor(const QColor &c) { return RGBToColor(c.red(), c.green(), c.blue()); }

inline QFont ToQFont(const ChartFont &f)
{
    QFont font(f.Name);
    font.setPointSize(std::max(1, f.Size));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    return font;
}
