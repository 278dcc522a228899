#pragma once
// The annotation editor: a tabbed dialog over a copy of one annotation's look (text, callout,
// box format, text font, shadow), and the small border and gradient dialogs of the annotation
// menu. The caller takes the edited look only when the dialog was accepted.
#include "graph/chart/ChartLook.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;

// Pages of the editor by the numbers the graph's menu items ask for.
enum TAnnotationEditorPage : int {
    aepOptions = 0,  // the text
    aepCallout = 3,  // pointer and arrow
    aepFormat = 4,   // box colour, border, gradient, transparency
    aepText = 5,     // text font
    aepShadow = 7,   // box shadow
};

// A colour button: shows its colour and opens the colour dialog.
class TAnnotationColorButton;

// The controls of a pen (visible, colour, width, style) bound to a look's pen.
class TPenEditBox {
public:
    TPenEditBox(QWidget *parent, const QString &title, const ChartPen &pen);
    QWidget *Widget() const { return m_box; }
    ChartPen Pen() const;
    QCheckBox *Visible = nullptr;
    TAnnotationColorButton *Color = nullptr;
    QSpinBox *Width = nullptr;
    QComboBox *Style = nullptr;

private:
    QWidget *m_box;
    ChartPen m_pen;
};

// The controls of a gradient (visible, direction, three colours, balance).
class TGradientEditBox {
public:
    TGradientEditBox(QWidget *parent, const ChartGradient &g);
    QWidget *Widget() const { return m_box; }
    ChartGradient Gradient() const;
    QCheckBox *Visible = nullptr;
    QComboBox *Direction = nullptr;
    TAnnotationColorButton *Start = nullptr, *Mid = nullptr, *End = nullptr;
    QSpinBox *Balance = nullptr;

private:
    QWidget *m_box;
};

class TfAnnotationEditor : public QDialog {
    Q_OBJECT
public:
    // ATextEditable false: the text is shown but cannot be changed (a note the login may not
    // write).
    TfAnnotationEditor(const AnnotationLook &ALook, int APage, bool ATextEditable, QWidget *parent = nullptr);
    ~TfAnnotationEditor() override;

    // The look with the dialog's values.
    AnnotationLook Look() const;
    // The tab shown for a page number (the options page for an unknown number).
    int CurrentPage() const;

    QTabWidget *Pages = nullptr;
    QPlainTextEdit *TextEdit = nullptr;
    QComboBox *Alignment = nullptr;
    QCheckBox *PointerVisible = nullptr;
    QComboBox *PointerStyle = nullptr;
    QSpinBox *PointerSize = nullptr;
    TAnnotationColorButton *PointerColor = nullptr;
    QComboBox *ArrowHead = nullptr;
    TAnnotationColorButton *BoxColor = nullptr;
    QCheckBox *Transparent = nullptr;
    QSpinBox *Transparency = nullptr;
    QComboBox *FontName = nullptr;
    QSpinBox *FontSize = nullptr;
    QCheckBox *Bold = nullptr, *Italic = nullptr;
    TAnnotationColorButton *FontColor = nullptr;
    QCheckBox *ShadowVisible = nullptr;
    TAnnotationColorButton *ShadowColor = nullptr;
    QSpinBox *ShadowHoriz = nullptr, *ShadowVert = nullptr, *ShadowTransparency = nullptr;
    std::unique_ptr<TPenEditBox> Arrow, Border;
    std::unique_ptr<TGradientEditBox> BoxGradient;

private:
    QWidget *BuildOptionsPage();
    QWidget *BuildCalloutPage();
    QWidget *BuildFormatPage();
    QWidget *BuildTextPage();
    QWidget *BuildShadowPage();
    AnnotationLook m_look;
};

class TAnnotationColorButton : public QObject {
    Q_OBJECT
public:
    TAnnotationColorButton(QWidget *parent, TColor c);
    QToolButton *Button() const { return m_button; }
    TColor Color() const { return m_color; }
    void SetColor(TColor c);

private:
    QToolButton *m_button;
    TColor m_color;
};

// Runs a dialog modally; true when accepted. Tests replace it so that nothing blocks (they
// set the dialog's controls and accept or reject it).
extern std::function<bool(QDialog &)> RunAnnotationDialog;

// The colour dialog on a colour; true with the chosen colour when accepted.
bool ChooseAnnotationColor(QWidget *parent, TColor &c);
// The border dialog on a pen; true when accepted.
bool EditAnnotationPen(QWidget *parent, ChartPen &pen);
// The gradient dialog on a gradient; true when accepted.
bool EditAnnotationGradient(QWidget *parent, ChartGradient &g);
