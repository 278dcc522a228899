/*
 * Fills a tabbed dialog's controls from a copy of an annotation look and reads them back into a
 * new look on request. The constructor builds the pages first, because the later steps need their
 * controls, then gives the colour buttons below the dialog one shared picker. Look() lays the
 * control values over the stored copy. Three free functions edit a single colour, pen or gradient
 * in place and leave it untouched unless RunAnnotationDialog returns true.
 */
#include "graph/window/TfAnnotationEditor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

// Called without a test for emptiness, so a replacement must hold a callable; an empty
// std::function would throw std::bad_function_call.
std::function<bool(QDialog &)> RunAnnotationDialog = [](QDialog &d) { return d.exec() == QDialog::Accepted; };

namespace {


// The list position is the stored value, so the item order must match the numbers in the look. A
// value outside the list is clamped: with three items, 5 selects index 2 and -1 selects 0. The
// list must not be empty, since std::clamp needs an upper bound not below the lower one.
QComboBox *comboOf(QWidget *parent, const QStringList &items, int current)
{
    auto *c = new QComboBox(parent);
    c->addItems(items);
    c->setCurrentIndex(std::clamp(current, 0, int(items.size()) - 1));
    return c;
}

QSpinBox *spinOf(QWidget *parent, int lo, int hi, int value)
{
    auto *s = new QSpinBox(parent);
    // The range comes first because a new QSpinBox accepts only 0 to 99 and would cut other
    // values. A value outside lo..hi moves to the nearer bound, which Look() then returns.
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

// OK and Cancel under a dialog's content.
void addButtons(QDialog &d, QVBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    buttons->setObjectName(QStringLiteral("Buttons"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(buttons);
}

// A colour button whose dialog runs through RunAnnotationDialog.
TColorButton *colorOf(QWidget *parent, TColor c)
{
    auto *b = new TColorButton(QString(), parent);
    b->SetColor(c);
    return b;
}

// Routes every colour button under a dialog through RunAnnotationDialog.
void pickColorsWithSeam(QWidget &root)
{
    // findChildren searches the whole tree below root, so buttons nested in pages and group boxes
    // are reached too, but only those that exist at the time of the call.
    for (TColorButton *b : root.findChildren<TColorButton *>())
        b->SetPicker(ChooseAnnotationColor);
}

// A pen or gradient box under a title.
QGroupBox *framed(QWidget *parent, const QString &title, QWidget *box)
{
    auto *group = new QGroupBox(title, parent);
    auto *v = new QVBoxLayout(group);
    box->setParent(group);
    v->addWidget(box);
    return group;
}

} // namespace

TfAnnotationEditor::TfAnnotationEditor(const AnnotationLook &ALook, int APage, bool ATextEditable, QWidget *parent)
    : QDialog(parent), m_look(ALook)
{
    setObjectName(QStringLiteral("TfAnnotationEditor"));
    setWindowTitle(tr("Annotation"));
    auto *layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->addTab(BuildOptionsPage(), tr("Options"));
    Pages->addTab(BuildCalloutPage(), tr("Callout"));
    Pages->addTab(BuildFormatPage(), tr("Format"));
    Pages->addTab(BuildTextPage(), tr("Text"));
    Pages->addTab(BuildShadowPage(), tr("Shadow"));
    layout->addWidget(Pages);
    addButtons(*this, layout);
    // Must follow the page builders: a button created later would miss the shared picker.
    pickColorsWithSeam(*this);
    TextEdit->setReadOnly(!ATextEditable);
    // The position in the array is the tab index and must follow the addTab order. APage 4 matches
    // at i = 2 and opens the Format tab; a number such as 1 matches nothing and leaves the first
    // tab open.
    const int tabs[] = {aepOptions, aepCallout, aepFormat, aepText, aepShadow};
    for (int i = 0; i < 5; ++i)
        if (tabs[i] == APage)
            Pages->setCurrentIndex(i);
}

TfAnnotationEditor::~TfAnnotationEditor() = default;

int TfAnnotationEditor::CurrentPage() const
{
    const int tabs[] = {aepOptions, aepCallout, aepFormat, aepText, aepShadow};
    return tabs[std::clamp(Pages->currentIndex(), 0, 4)];
}

QWidget *TfAnnotationEditor::BuildOptionsPage()
{
    auto *page = new QWidget(this);
    auto *f = new QFormLayout(page);
    TextEdit = new QPlainTextEdit(page);
    TextEdit->setObjectName(QStringLiteral("TextEdit"));
    TextEdit->setPlainText(m_look.Text.join(QLatin1Char('\n')));
    Alignment = comboOf(page, {tr("Left"), tr("Right"), tr("Center")}, m_look.Alignment);
    f->addRow(tr("Text"), TextEdit);
    f->addRow(tr("Alignment"), Alignment);
    return page;
}

QWidget *TfAnnotationEditor::BuildCalloutPage()
{
    auto *page = new QWidget(this);
    auto *f = new QFormLayout(page);
    PointerVisible = new QCheckBox(tr("Pointer visible"), page);
    PointerVisible->setChecked(m_look.CalloutVisible);
    PointerStyle = comboOf(page, {tr("Rectangle"), tr("Circle")}, m_look.CalloutStyle);
    PointerSize = spinOf(page, 1, 50, m_look.CalloutSize);
    PointerColor = colorOf(page, m_look.CalloutColor);
    ArrowHead = comboOf(page, {tr("None"), tr("Line"), tr("Solid")}, m_look.CalloutArrowHead);
    Arrow = new TPenEditBox(m_look.CalloutArrow, true, page);
    // The arrow is shown exactly while the annotation is attached: not the user's to switch.
    Arrow->Visible->setEnabled(false);
    f->addRow(PointerVisible);
    f->addRow(tr("Pointer style"), PointerStyle);
    f->addRow(tr("Pointer size"), PointerSize);
    f->addRow(tr("Pointer color"), PointerColor);
    f->addRow(tr("Arrow head"), ArrowHead);
    f->addRow(framed(page, tr("Arrow"), Arrow));
    return page;
}

QWidget *TfAnnotationEditor::BuildFormatPage()
{
    auto *page = new QWidget(this);
    auto *f = new QFormLayout(page);
    BoxColor = colorOf(page, m_look.Color);
    Transparent = new QCheckBox(tr("Transparent"), page);
    Transparent->setChecked(m_look.Transparent);
    Transparency = spinOf(page, 0, 100, m_look.Transparency);
    Border = new TPenEditBox(m_look.Frame, true, page);
    BoxGradient = new TGradientEditBox(m_look.Gradient, page);
    f->addRow(tr("Color"), BoxColor);
    f->addRow(Transparent);
    f->addRow(tr("Transparency %"), Transparency);
    f->addRow(framed(page, tr("Border"), Border));
    f->addRow(framed(page, tr("Gradient"), BoxGradient));
    return page;
}

QWidget *TfAnnotationEditor::BuildTextPage()
{
    auto *page = new QWidget(this);
    auto *f = new QFormLayout(page);
    FontName = new QComboBox(page);
    // Editable so that a font name missing from this system's families still appears and is
    // returned; setCurrentText on a fixed list ignores text it does not contain.
    FontName->setEditable(true);
    FontName->addItems(QFontDatabase::families());
    FontName->setCurrentText(m_look.Font.Name);
    FontSize = spinOf(page, 1, 96, m_look.Font.Size);
    Bold = new QCheckBox(tr("Bold"), page);
    Bold->setChecked(m_look.Font.Bold);
    Italic = new QCheckBox(tr("Italic"), page);
    Italic->setChecked(m_look.Font.Italic);
    FontColor = colorOf(page, m_look.Font.Color);
    f->addRow(tr("Font"), FontName);
    f->addRow(tr("Size"), FontSize);
    f->addRow(Bold);
    f->addRow(Italic);
    f->addRow(tr("Color"), FontColor);
    return page;
}

QWidget *TfAnnotationEditor::BuildShadowPage()
{
    auto *page = new QWidget(this);
    auto *f = new QFormLayout(page);
    ShadowVisible = new QCheckBox(tr("Visible"), page);
    // The tick comes from the offsets and not from Shadow.Visible, matching Look(), which derives
    // that flag from the offsets again.
    ShadowVisible->setChecked(m_look.Shadow.HorizSize != 0 || m_look.Shadow.VertSize != 0);
    ShadowColor = colorOf(page, m_look.Shadow.Color);
    ShadowHoriz = spinOf(page, -50, 50, m_look.Shadow.HorizSize);
    ShadowVert = spinOf(page, -50, 50, m_look.Shadow.VertSize);
    ShadowTransparency = spinOf(page, 0, 100, m_look.Shadow.Transparency);
    f->addRow(ShadowVisible);
    f->addRow(tr("Color"), ShadowColor);
    f->addRow(tr("Horizontal size"), ShadowHoriz);
    f->addRow(tr("Vertical size"), ShadowVert);
    f->addRow(tr("Transparency %"), ShadowTransparency);
    return page;
}

// Starts from the stored copy so that fields without a control keep their values. m_look is not
// changed, so repeated calls each follow the present state of the controls.
AnnotationLook TfAnnotationEditor::Look() const
{
    AnnotationLook a = m_look;
    a.Text = TextEdit->toPlainText().split(QLatin1Char('\n'));
    // Splitting an empty string yields a list with one empty line; the clear turns an emptied text
    // into an empty list.
    if (TextEdit->toPlainText().isEmpty())
        a.Text.clear();
    a.Alignment = Alignment->currentIndex();
    a.CalloutVisible = PointerVisible->isChecked();
    a.CalloutStyle = PointerStyle->currentIndex();
    a.CalloutSize = PointerSize->value();
    a.CalloutColor = PointerColor->Color();
    a.CalloutArrowHead = ArrowHead->currentIndex();
    // Saved before the pen box's value replaces the whole arrow pen, so the stored visibility is
    // kept whatever Arrow->Pen() reports.
    const bool arrowShown = a.CalloutArrow.Visible;
    a.CalloutArrow = Arrow->Pen();
    a.CalloutArrow.Visible = arrowShown;
    a.Color = BoxColor->Color();
    a.Transparent = Transparent->isChecked();
    a.Transparency = Transparency->value();
    a.Frame = Border->Pen();
    a.Gradient = BoxGradient->Gradient();
    a.Font.Name = FontName->currentText();
    a.Font.Size = FontSize->value();
    a.Font.Bold = Bold->isChecked();
    a.Font.Italic = Italic->isChecked();
    a.Font.Color = FontColor->Color();
    a.Shadow.Color = ShadowColor->Color();
    // An unticked box is stored as two zero offsets, so the entered sizes are not kept: 3 and 3
    // become 0 and 0, and Visible turns false. One nonzero offset is enough for Visible.
    a.Shadow.HorizSize = ShadowVisible->isChecked() ? ShadowHoriz->value() : 0;
    a.Shadow.VertSize = ShadowVisible->isChecked() ? ShadowVert->value() : 0;
    a.Shadow.Visible = a.Shadow.HorizSize != 0 || a.Shadow.VertSize != 0;
    a.Shadow.Transparency = ShadowTransparency->value();
    return a;
}

bool ChooseAnnotationColor(QWidget *parent, TColor &c)
{
    QColorDialog d(ToQColor(c), parent);
    d.setObjectName(QStringLiteral("AnnotationColorDialog"));
    if (!RunAnnotationDialog(d))
        return false;
    // currentColor also holds when a replaced RunAnnotationDialog sets a colour and returns true
    // without closing the dialog; selectedColor is filled in only on acceptance.
    c = FromQColor(d.currentColor());
    return true;
}

bool EditAnnotationPen(QWidget *parent, ChartPen &pen)
{
    TPenDialog d(pen, true, parent);
    d.setObjectName(QStringLiteral("AnnotationPenDialog"));
    d.setWindowTitle(QObject::tr("Border"));
    // Done before the dialog runs so that a colour picked from inside it also goes through
    // RunAnnotationDialog.
    pickColorsWithSeam(d);
    if (!RunAnnotationDialog(d))
        return false;
    pen = d.Pen();
    return true;
}

bool EditAnnotationGradient(QWidget *parent, ChartGradient &g)
{
    TGradientDialog d(g, parent);
    d.setObjectName(QStringLiteral("AnnotationGradientDialog"));
    d.setWindowTitle(QObject::tr("Gradient"));
    pickColorsWithSeam(d);
    if (!RunAnnotationDialog(d))
        return false;
    g = d.Gradient();
    return true;
}
