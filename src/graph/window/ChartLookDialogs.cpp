/*
 * Supplies the replaceable hooks through which chart look values are edited, and their default
 * implementations. A caller goes through the static function objects; by default these forward to
 * the chart's look dialogs, to a Qt text prompt or to the UI seam's warning. The hooks are shared
 * by the whole program, so a replacement stays in force until Reset puts the defaults back.
 */
#include "graph/window/ChartLookDialogs.h"

#include "platform/UiSeam.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QPainter>

// The painted square is 14 pixels wide in a 15 pixel pixmap, which leaves a transparent column at
// the right and a transparent row at the bottom.
QPixmap ColorSwatch(TColor c)
{
    QPixmap p(15, 15);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.fillRect(QRect(0, 0, 14, 14), ToQColor(c));
    return p;
}

bool TChartLookDialogs::RunColorDialog(QWidget *parent, TColor &color) { return PickChartColor(parent, color); }
bool TChartLookDialogs::RunPenDialog(QWidget *parent, ChartPen &pen) { return EditChartPen(parent, pen); }
bool TChartLookDialogs::RunGradientDialog(QWidget *parent, ChartGradient &gradient)
{
    return EditChartGradient(parent, gradient);
}
bool TChartLookDialogs::RunFontDialog(QWidget *parent, ChartFont &font) { return EditChartFont(parent, font); }
bool TChartLookDialogs::RunShadowDialog(QWidget *parent, ChartShadow &shadow) { return EditChartShadow(parent, shadow); }

// Cancel leaves the caller's text untouched. OK returns true even when the text is empty or
// unchanged, so the caller has to check the content.
bool TChartLookDialogs::RunInputText(QWidget *parent, const QString &caption, const QString &prompt, QString &text)
{
    bool ok = false;
    const QString t = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
    if (!ok)
        return false;
    text = t;
    return true;
}

std::function<bool(QWidget *, TColor &)> TChartLookDialogs::PickColor = &TChartLookDialogs::RunColorDialog;
std::function<bool(QWidget *, ChartPen &)> TChartLookDialogs::EditPen = &TChartLookDialogs::RunPenDialog;
std::function<bool(QWidget *, ChartGradient &)> TChartLookDialogs::EditGradient = &TChartLookDialogs::RunGradientDialog;
std::function<bool(QWidget *, ChartFont &)> TChartLookDialogs::EditFont = &TChartLookDialogs::RunFontDialog;
std::function<bool(QWidget *, ChartShadow &)> TChartLookDialogs::EditShadow = &TChartLookDialogs::RunShadowDialog;
std::function<bool(QWidget *, const QString &, const QString &, QString &)> TChartLookDialogs::InputText =
    &TChartLookDialogs::RunInputText;
std::function<void(QWidget *, const QString &, const QString &)> TChartLookDialogs::Refuse =
    [](QWidget *parent, const QString &caption, const QString &text) { uiSeam().warning(parent, caption, text); };

// Repeats the initial values above; a new or changed default has to be entered in both places.
void TChartLookDialogs::Reset()
{
    PickColor = &RunColorDialog;
    EditPen = &RunPenDialog;
    EditGradient = &RunGradientDialog;
    EditFont = &RunFontDialog;
    EditShadow = &RunShadowDialog;
    InputText = &RunInputText;
    Refuse = [](QWidget *parent, const QString &caption, const QString &text) { uiSeam().warning(parent, caption, text); };
}
