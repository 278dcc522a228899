#include "graph/window/TfAnnotationEditor.h"
#include "graph/editor/ChartLookDialogs.h"  // ToQColor, FromQColor

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

std::function<bool(QDialog &)> RunAnnotationDialog = [](QDialog &d) { return d.exec() == QDialog::Accepted; };

namespace {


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

} // namespace

TAnnotationColorButton::TAnnotationColorButton(QWidget *parent, TColor c) : QObject(parent), m_button(new QToolButton(parent))
{
    SetColor(c);
    connect(m_button, &QToolButton::clicked, this, [this] {
        TColor chosen = m_color;
        if (ChooseAnnotationColor(m_button->window(), chosen))
            SetColor(chosen);
    });
}

void TAnnotationColorButton::SetColor(TColor c)
{
    m_color = c;
    QPixmap p(24, 14);
    p.fill(ToQColor(c));
    m_button->setIcon(QIcon(p));
}

TPenEditBox::TPenEditBox(QWidget *parent, const QString &title, const ChartPen &pen) : m_pen(pen)
{
    auto *box = new QGroupBox(title, parent);
    auto *f = new QFormLayout(box);
    Visible = new QCheckBox(QObject::tr("Visible"), box);
    Visible->setChecked(pen.Visible);
    Color = new TAnnotationColorButton(box, pen.Color);
    Width = spinOf(box, 1, 20, pen.Width);
    Style = comboOf(box,
                    {QObject::tr("Solid"), QObject::tr("Dash"), QObject::tr("Dot"), QObject::tr("Dash dot"),
                     QObject::tr("Dash dot dot"), QObject::tr("Clear")},
                    pen.Style);
    f->addRow(Visible);
    f->addRow(QObject::tr("Color"), Color->Button());
    f->addRow(QObject::tr("Width"), Width);
    f->addRow(QObject::tr("Style"), Style);
    m_box = box;
}

ChartPen TPenEditBox::Pen() const
{
    ChartPen p = m_pen;
    p.Visible = Visible->isChecked();
    p.Color = Color->Color();
    p.Width = Width->value();
    // A stored style the list does not offer stays as it was.
    if (m_pen.Style <= 5 || Style->currentIndex() != std::clamp(m_pen.Style, 0, 5))
        p.Style = Style->currentIndex();
    return p;
}

TGradientEditBox::TGradientEditBox(QWidget *parent, const ChartGradient &g)
{
    auto *box = new QGroupBox(QObject::tr("Gradient"), parent);
    auto *f = new QFormLayout(box);
    Visible = new QCheckBox(QObject::tr("Visible"), box);
    Visible->setChecked(g.Visible);
    Direction = comboOf(box, {QObject::tr("Top bottom"), QObject::tr("Bottom top"), QObject::tr("Left right"),
                              QObject::tr("Right left")},
                        g.Direction);
    Start = new TAnnotationColorButton(box, g.StartColor);
    Mid = new TAnnotationColorButton(box, g.MidColor);
    End = new TAnnotationColorButton(box, g.EndColor);
    Balance = spinOf(box, 0, 100, g.Balance);
    f->addRow(Visible);
    f->addRow(QObject::tr("Direction"), Direction);
    f->addRow(QObject::tr("Start"), Start->Button());
    f->addRow(QObject::tr("Middle"), Mid->Button());
    f->addRow(QObject::tr("End"), End->Button());
    f->addRow(QObject::tr("Balance"), Balance);
    m_box = box;
}

ChartGradient TGradientEditBox::Gradient() const
{
    return {Visible->isChecked(), Start->Color(), Mid->Color(), End->Color(), Direction->currentIndex(),
            Balance->value()};
}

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
    TextEdit->setReadOnly(!ATextEditable);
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
    PointerColor = new TAnnotationColorButton(page, m_look.CalloutColor);
    ArrowHead = comboOf(page, {tr("None"), tr("Line"), tr("Solid")}, m_look.CalloutArrowHead);
    Arrow = std::make_unique<TPenEditBox>(page, tr("Arrow"), m_look.CalloutArrow);
    // The arrow is shown exactly while the annotation is attached: not the user's to switch.
    Arrow->Visible->setEnabled(false);
    f->addRow(PointerVisible);
    f->addRow(tr("Pointer style"), PointerStyle);
    f->addRow(tr("Pointer size"), PointerSize);
    f->addRow(tr("Pointer color"), PointerColor->Button());
    f->addRow(tr("Arrow head"), ArrowHead);
    f->addRow(Arrow->Widget());
    return page;
}

QWidget *TfAnnotationEditor::BuildFormatPage()
{
    auto *page = new QWidget(this);
    auto *f = new QFormLayout(page);
    BoxColor = new TAnnotationColorButton(page, m_look.Color);
    Transparent = new QCheckBox(tr("Transparent"), page);
    Transparent->setChecked(m_look.Transparent);
    Transparency = spinOf(page, 0, 100, m_look.Transparency);
    Border = std::make_unique<TPenEditBox>(page, tr("Border"), m_look.Frame);
    BoxGradient = std::make_unique<TGradientEditBox>(page, m_look.Gradient);
    f->addRow(tr("Color"), BoxColor->Button());
    f->addRow(Transparent);
    f->addRow(tr("Transparency %"), Transparency);
    f->addRow(Border->Widget());
    f->addRow(BoxGradient->Widget());
    return page;
}

QWidget *TfAnnotationEditor::BuildTextPage()
{
    auto *page = new QWidget(this);
    auto *f = new QFormLayout(page);
    FontName = new QComboBox(page);
    FontName->setEditable(true);
    FontName->addItems(QFontDatabase::families());
    FontName->setCurrentText(m_look.Font.Name);
    FontSize = spinOf(page, 1, 96, m_look.Font.Size);
    Bold = new QCheckBox(tr("Bold"), page);
    Bold->setChecked(m_look.Font.Bold);
    Italic = new QCheckBox(tr("Italic"), page);
    Italic->setChecked(m_look.Font.Italic);
    FontColor = new TAnnotationColorButton(page, m_look.Font.Color);
    f->addRow(tr("Font"), FontName);
    f->addRow(tr("Size"), FontSize);
    f->addRow(Bold);
    f->addRow(Italic);
    f->addRow(tr("Color"), FontColor->Button());
    return page;
}

QWidget *TfAnnotationEditor::BuildShadowPage()
{
    auto *page = new QWidget(this);
    auto *f = new QFormLayout(page);
    ShadowVisible = new QCheckBox(tr("Visible"), page);
    ShadowVisible->setChecked(m_look.Shadow.HorizSize != 0 || m_look.Shadow.VertSize != 0);
    ShadowColor = new TAnnotationColorButton(page, m_look.Shadow.Color);
    ShadowHoriz = spinOf(page, -50, 50, m_look.Shadow.HorizSize);
    ShadowVert = spinOf(page, -50, 50, m_look.Shadow.VertSize);
    ShadowTransparency = spinOf(page, 0, 100, m_look.Shadow.Transparency);
    f->addRow(ShadowVisible);
    f->addRow(tr("Color"), ShadowColor->Button());
    f->addRow(tr("Horizontal size"), ShadowHoriz);
    f->addRow(tr("Vertical size"), ShadowVert);
    f->addRow(tr("Transparency %"), ShadowTransparency);
    return page;
}

AnnotationLook TfAnnotationEditor::Look() const
{
    AnnotationLook a = m_look;
    a.Text = TextEdit->toPlainText().split(QLatin1Char('\n'));
    if (TextEdit->toPlainText().isEmpty())
        a.Text.clear();
    a.Alignment = Alignment->currentIndex();
    a.CalloutVisible = PointerVisible->isChecked();
    a.CalloutStyle = PointerStyle->currentIndex();
    a.CalloutSize = PointerSize->value();
    a.CalloutColor = PointerColor->Color();
    a.CalloutArrowHead = ArrowHead->currentIndex();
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
    c = FromQColor(d.currentColor());
    return true;
}

bool EditAnnotationPen(QWidget *parent, ChartPen &pen)
{
    QDialog d(parent);
    d.setObjectName(QStringLiteral("AnnotationPenDialog"));
    d.setWindowTitle(QObject::tr("Border"));
    auto *layout = new QVBoxLayout(&d);
    TPenEditBox box(&d, QObject::tr("Border"), pen);
    layout->addWidget(box.Widget());
    addButtons(d, layout);
    if (!RunAnnotationDialog(d))
        return false;
    pen = box.Pen();
    return true;
}

bool EditAnnotationGradient(QWidget *parent, ChartGradient &g)
{
    QDialog d(parent);
    d.setObjectName(QStringLiteral("AnnotationGradientDialog"));
    d.setWindowTitle(QObject::tr("Gradient"));
    auto *layout = new QVBoxLayout(&d);
    TGradientEditBox box(&d, g);
    layout->addWidget(box.Widget());
    addButtons(d, layout);
    if (!RunAnnotationDialog(d))
        return false;
    g = box.Gradient();
    return true;
}
