#pragma once
// Small dialogs on the chart's look values: pen, font, colour, gradient and shadow. Each edits
// the value in place and tells whether it changed; Cancel leaves it as it was.
#include "graph/chart/ChartLook.h"
#include "graph/chart/ChartQt.h"  // ToQColor, FromQColor, ToQFont

#include <QDialog>
#include <QToolButton>
#include <functional>

class QCheckBox;
class QComboBox;
class QSpinBox;


// A button that shows a colour swatch and picks a new colour when clicked.
class TColorButton : public QToolButton {
    Q_OBJECT
public:
    explicit TColorButton(const QString &text, QWidget *parent = nullptr);
    TColor Color() const { return m_color; }
    void SetColor(TColor c);
    // The dialog a click opens (PickChartColor unless a caller routes it elsewhere); a new
    // colour is taken when it answers true.
    void SetPicker(std::function<bool(QWidget *, TColor &)> pick) { m_pick = std::move(pick); }
Q_SIGNALS:
    void ColorChanged(TColor c);

private:
    TColor m_color = clBlack;
    std::function<bool(QWidget *, TColor &)> m_pick;
};

// The colour dialog on a colour; true when a different colour was chosen.
bool PickChartColor(QWidget *parent, TColor &color);
// The font dialog on a font (name, size, styles); true when it changed.
bool EditChartFont(QWidget *parent, ChartFont &font);

// The controls of a pen: visibility, colour, width, style and end style. The border dialog
// holds one; pages that edit a pen in place (the annotation editor's) hold it directly.
class TPenEditBox : public QWidget {
    Q_OBJECT
public:
    TPenEditBox(const ChartPen &pen, bool showVisible, QWidget *parent = nullptr);
    // The pen with the box's values; a stored style or ending the lists do not offer stays as
    // it was unless another one was picked.
    ChartPen Pen() const;

    QCheckBox *Visible;
    TColorButton *Color;
    QSpinBox *Width;
    QComboBox *Style;
    QComboBox *End;

private:
    ChartPen m_original;
    int m_styleShown, m_endShown;
};

// "Border Editor": a pen's controls with OK and Cancel.
class TPenDialog : public QDialog {
    Q_OBJECT
public:
    TPenDialog(const ChartPen &pen, bool showVisible, QWidget *parent = nullptr);
    ChartPen Pen() const { return m_box->Pen(); }

private:
    TPenEditBox *m_box;
};
bool EditChartPen(QWidget *parent, ChartPen &pen, bool showVisible = true);

// The controls of a gradient: visibility, three colours, direction and balance.
class TGradientEditBox : public QWidget {
    Q_OBJECT
public:
    TGradientEditBox(const ChartGradient &gradient, QWidget *parent = nullptr);
    ChartGradient Gradient() const;

    QCheckBox *Visible;
    TColorButton *Start, *Mid, *End;
    QComboBox *Direction;
    QSpinBox *Balance;
};

// "Gradient Editor": a gradient's controls with OK and Cancel.
class TGradientDialog : public QDialog {
    Q_OBJECT
public:
    TGradientDialog(const ChartGradient &gradient, QWidget *parent = nullptr);
    ChartGradient Gradient() const { return m_box->Gradient(); }

private:
    TGradientEditBox *m_box;
};
bool EditChartGradient(QWidget *parent, ChartGradient &gradient);

class TShadowDialog : public QDialog {
    Q_OBJECT
public:
    TShadowDialog(const ChartShadow &shadow, QWidget *parent = nullptr);
    ChartShadow Shadow() const;

private:
    QCheckBox *m_visible, *m_smooth;
    TColorButton *m_color;
    QSpinBox *m_horiz, *m_vert, *m_transparency;
};
bool EditChartShadow(QWidget *parent, ChartShadow &shadow);
