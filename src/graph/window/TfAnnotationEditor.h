#pragma once
// The annotation editor: a tabbed dialog over a copy of one annotation's look (text, callout,
// box format, text font, shadow), and the annotation menu's colour, border and gradient
// dialogs. The pen, gradient and colour controls are the chart's own (graph/editor/
// ChartLookDialogs.h); here every dialog runs through RunAnnotationDialog. The caller takes the
// edited look only when the dialog was accepted.
#include "graph/chart/ChartLook.h"
#include "graph/editor/ChartLookDialogs.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QWidget;

// Pages of the editor by the numbers the graph's menu items ask for.
enum TAnnotationEditorPage : int {
    aepOptions = 0,  // the text
    aepCallout = 3,  // pointer and arrow
    aepFormat = 4,   // box colour, border, gradient, transparency
    aepText = 5,     // text font
    aepShadow = 7,   // box shadow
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
    TColorButton *PointerColor = nullptr;
    QComboBox *ArrowHead = nullptr;
    TColorButton *BoxColor = nullptr;
    QCheckBox *Transparent = nullptr;
    QSpinBox *Transparency = nullptr;
    QComboBox *FontName = nullptr;
    QSpinBox *FontSize = nullptr;
    QCheckBox *Bold = nullptr, *Italic = nullptr;
    TColorButton *FontColor = nullptr;
    QCheckBox *ShadowVisible = nullptr;
    TColorButton *ShadowColor = nullptr;
    QSpinBox *ShadowHoriz = nullptr, *ShadowVert = nullptr, *ShadowTransparency = nullptr;
    TPenEditBox *Arrow = nullptr, *Border = nullptr;
    TGradientEditBox *BoxGradient = nullptr;

private:
    QWidget *BuildOptionsPage();
    QWidget *BuildCalloutPage();
    QWidget *BuildFormatPage();
    QWidget *BuildTextPage();
    QWidget *BuildShadowPage();
    AnnotationLook m_look;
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
