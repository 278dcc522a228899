#pragma once
// The dialogs the element menus open: colour, pen, gradient, font and shadow of a chart
// element, and the one-line text input. Each edits a look value in place and tells whether
// it changed it. Tests replace the hooks so that nothing blocks.
#include "graph/chart/ChartLook.h"
#include "graph/editor/ChartLookDialogs.h"  // the dialogs themselves, ToQColor, FromQColor

#include <QColor>
#include <QPixmap>
#include <functional>

class QWidget;

// The 15 x 15 swatch of a colour item.
QPixmap ColorSwatch(TColor c);

struct TChartLookDialogs {
    static std::function<bool(QWidget *, TColor &)> PickColor;
    static std::function<bool(QWidget *, ChartPen &)> EditPen;
    static std::function<bool(QWidget *, ChartGradient &)> EditGradient;
    static std::function<bool(QWidget *, ChartFont &)> EditFont;
    static std::function<bool(QWidget *, ChartShadow &)> EditShadow;
    // Caption, prompt, text in and out; true on OK.
    static std::function<bool(QWidget *, const QString &, const QString &, QString &)> InputText;
    // A refusal shown to the user (caption, text).
    static std::function<void(QWidget *, const QString &, const QString &)> Refuse;

    // The hooks' defaults: the chart's look dialogs (graph/editor/ChartLookDialogs.h).
    static bool RunColorDialog(QWidget *parent, TColor &color);
    static bool RunPenDialog(QWidget *parent, ChartPen &pen);
    static bool RunGradientDialog(QWidget *parent, ChartGradient &gradient);
    static bool RunFontDialog(QWidget *parent, ChartFont &font);
    static bool RunShadowDialog(QWidget *parent, ChartShadow &shadow);
    static bool RunInputText(QWidget *parent, const QString &caption, const QString &prompt, QString &text);
    // Restores the defaults.
    static void Reset();
};
