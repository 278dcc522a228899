#pragma once
// Small dialogs on the chart's look values: pen, font, colour, gradient and shadow. Each edits
// the value in place and tells whether it changed; Cancel leaves it as it was.
#include "graph/chart/ChartLook.h"

#include <QDialog>
#include <QToolButton>

class QCheckBox;
class QComboBox;
class QSpinBox;

QColor ToQColor(TColor c);
TColor FromQColor(const QColor &c);

// A button that shows a colour swatch and picks a new colour when clicked.
class TColorButton : public QToolButton {
    Q_OBJECT
public:
    explicit TColorButton(const QString &text, QWidget *parent = nullptr);
    TColor Color() const { return m_color; }
    void SetColor(TColor c);
Q_SIGNALS:
    void ColorChanged(TColor c);

private:
    TColor m_color = clBlack;
};

// The colour dialog on a colour; true when a different colour was chosen.
bool PickChartColor(QWidget *parent, TColor &color);
// The font dialog on a font (name, size, styles); true when it changed.
bool EditChartFont(QWidget *parent, ChartFont &font);

// "Border Editor": visibility, colour, width, style and end style of a pen.
class TPenDialog : public QDialog {
    Q_OBJECT
public:
    TPenDialog(const ChartPen &pen, bool showVisible, QWidget *parent = nullptr);
    ChartPen Pen() const;

private:
    QCheckBox *m_visible;
    TColorButton *m_color;
    QSpinBox *m_width;
    QComboBox *m_style;
    QComboBox *m_end;
    ChartPen m_original;
};
bool EditChartPen(QWidget *parent, ChartPen &pen, bool showVisible = true);

class TGradientDialog : public QDialog {
    Q_OBJECT
public:
    TGradientDialog(const ChartGradient &gradient, QWidget *parent = nullptr);
    ChartGradient Gradient() const;

private:
    QCheckBox *m_visible;
    TColorButton *m_start, *m_mid, *m_end;
    QComboBox *m_direction;
    QSpinBox *m_balance;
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
