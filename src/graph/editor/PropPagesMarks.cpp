// The series marks pages of the element editor: style, arrow, format and text.
#include "graph/editor/TfLightGraphPropEditorSettings.h"

#include "graph/chart/ChartModel.h"
#include "graph/editor/ChartLookDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// The four pages edit different parts of one MarksLook, the one Marks() returns for the selection.
// They must exist before FillMarks runs, which uses their widgets without testing them.
void TfLightGraphPropEditorSettings::BuildMarksPages()
{
    m_panels[kMarksStyle] = BuildMarksStylePage();
    m_panels[kMarksArrow] = BuildMarksArrowPage();
    m_panels[kMarksFormat] = BuildMarksFormatPage();
    m_panels[kMarksText] = BuildMarksTextPage();
}

// As on the axis pages, the angle buttons only set the spin box, and its handler stores the angle.
// The Visible box is hidden and has no row in the form, yet it is filled and wired like the
// others.
QWidget *TfLightGraphPropEditorSettings::BuildMarksStylePage()
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    seDrawEvery = Spin(w, "seDrawEvery", 0, 999);
    seMarksAngle = Spin(w, "seMarksAngle", 0, 360);
    btnMarksAngleUp = Button(w, "btnMarksAngleUp", QStringLiteral("\u25b2"));
    btnMarksAngleDown = Button(w, "btnMarksAngleDown", QStringLiteral("\u25bc"));
    cbMarksVisible = Check(w, "cbMarksVisible", tr("Visible"));
    cbMarksVisible->hide();
    // This row is a bare layout inside the form, not a widget with a layout of its own, so it
    // brings no extra margins and the three widgets stay children of the page.
    auto *angle = new QHBoxLayout;
    angle->addWidget(seMarksAngle);
    angle->addWidget(btnMarksAngleUp);
    angle->addWidget(btnMarksAngleDown);
    f->addRow(tr("Draw every:"), seDrawEvery);
    f->addRow(tr("Angle:"), angle);
    // Drawing every 0th mark means nothing: 0 leaves the marks as they are.
    OnInt(seDrawEvery, [this](int v) {
        // With DrawEvery at 5, entering 0 shows 0 in the box while the marks keep 5, and the next
        // fill shows 5 again. The box's range already rules out negative numbers.
        if (v > 0)
            Marks()->DrawEvery = v;
    });
    OnInt(seMarksAngle, [this](int v) { Marks()->Angle = v; });
    connect(btnMarksAngleUp, &QPushButton::clicked, this,
            [this] { seMarksAngle->setValue(AngleUp(seMarksAngle->value())); });
    connect(btnMarksAngleDown, &QPushButton::clicked, this,
            [this] { seMarksAngle->setValue(AngleDown(seMarksAngle->value())); });
    OnCheck(cbMarksVisible, [this](bool on) { Marks()->Visible = on; });
    return w;
}

// The arrow length is the one number here that may be negative, from -999 to 999; distance and
// head size start at 0. The entries of the head list are stored by position: 0 None, 1 Line, 2
// Solid.
QWidget *TfLightGraphPropEditorSettings::BuildMarksArrowPage()
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    btnArrowPen = Button(w, "btnArrowPen", tr("Border..."));
    cbArrowHead = Combo(w, "cbArrowHead", {tr("None"), tr("Line"), tr("Solid")});
    seArrowLength = Spin(w, "seArrowLength", -999, 999);
    seArrowDistance = Spin(w, "seArrowDistance", 0, 999);
    seArrowHeadSize = Spin(w, "seArrowHeadSize", 0, 999);
    f->addRow(btnArrowPen);
    f->addRow(tr("Arrow head:"), cbArrowHead);
    f->addRow(tr("Length:"), seArrowLength);
    f->addRow(tr("Distance:"), seArrowDistance);
    f->addRow(tr("Size:"), seArrowHeadSize);
    OnClick(btnArrowPen, [this] { return EditChartPen(m_host, Marks()->Arrow); });
    OnIndex(cbArrowHead, [this](int i) { Marks()->ArrowHead = i; });
    OnInt(seArrowLength, [this](int v) { Marks()->ArrowLength = v; });
    OnInt(seArrowDistance, [this](int v) { Marks()->ArrowDistance = v; });
    OnInt(seArrowHeadSize, [this](int v) { Marks()->ArrowHeadSize = v; });
    return w;
}

// The bevel controls are made as children of the group box, the rest as children of the page. The
// frame pen is edited in its dialog and shows nothing on the page, so FillMarks loads no widget
// for it.
QWidget *TfLightGraphPropEditorSettings::BuildMarksFormatPage()
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    btnMarksColor = new TColorButton(tr("Color..."), w);
    btnMarksColor->setObjectName(QStringLiteral("btnMarksColor"));
    cbMarksTransparent = Check(w, "cbMarksTransparent", tr("Transparent"));
    btnMarksFrame = Button(w, "btnMarksFrame", tr("Frame..."));
    seMarksTransparency = Spin(w, "seMarksTransparency", 0, 100);
    cbMarksRoundFrame = Check(w, "cbMarksRoundFrame", tr("Round frame"));
    auto *bevel = new QGroupBox(tr("Bevel"), w);
    auto *bf = new QFormLayout(bevel);
    cbMarksBevel = Combo(bevel, "cbMarksBevel", {tr("None"), tr("Lowered"), tr("Raised")});
    seMarksBevelSize = Spin(bevel, "seMarksBevelSize", 0, 999);
    bf->addRow(tr("Style:"), cbMarksBevel);
    bf->addRow(tr("Size:"), seMarksBevelSize);
    f->addRow(btnMarksColor);
    f->addRow(cbMarksTransparent);
    f->addRow(btnMarksFrame);
    f->addRow(tr("Transparency:"), seMarksTransparency);
    f->addRow(cbMarksRoundFrame);
    f->addRow(bevel);
    // The colour arrives as a TColor, so this handler is written out by hand: it tests Marks()
    // itself, as the page can exist while no series marks are selected, and calls Touched itself.
    connect(btnMarksColor, &TColorButton::ColorChanged, this, [this](TColor c) {
        if (Marks()) {
            Marks()->Color = c;
            Touched();
        }
    });
    OnCheck(cbMarksTransparent, [this](bool on) { Marks()->Transparent = on; });
    OnClick(btnMarksFrame, [this] { return EditChartPen(m_host, Marks()->Frame); });
    OnInt(seMarksTransparency, [this](int v) { Marks()->Transparency = v; });
    OnCheck(cbMarksRoundFrame, [this](bool on) { Marks()->RoundFrame = on; });
    OnIndex(cbMarksBevel, [this](int i) { Marks()->Bevel = i; });
    OnInt(seMarksBevelSize, [this](int v) { Marks()->BevelSize = v; });
    return w;
}

// Everything on this page belongs to the marks' Font: the font dialog, the colour button, the
// outline pen, the spacing, the gradient and the shadow all work on that one object, so a change
// in its type affects each of them.
QWidget *TfLightGraphPropEditorSettings::BuildMarksTextPage()
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    btnMarksFont = Button(w, "btnMarksFont", tr("Font..."));
    btnMarksFontColor = new TColorButton(QString(), w);
    btnMarksFontColor->setObjectName(QStringLiteral("btnMarksFontColor"));
    btnMarksOutline = Button(w, "btnMarksOutline", tr("Outline..."));
    // Negative spacing is allowed down to -99, the mirror of the upper limit.
    seInterChar = Spin(w, "seInterChar", -99, 99);
    btnMarksGradient = Button(w, "btnMarksGradient", tr("Gradient..."));
    btnMarksShadow = Button(w, "btnMarksShadow", tr("Shadow..."));
    auto *font = new QHBoxLayout;
    font->addWidget(btnMarksFont);
    font->addWidget(btnMarksFontColor);
    f->addRow(font);
    f->addRow(btnMarksOutline);
    f->addRow(tr("Inter-char spacing:"), seInterChar);
    f->addRow(btnMarksGradient);
    f->addRow(btnMarksShadow);
    OnClick(btnMarksFont, [this] { return EditChartFont(m_host, Marks()->Font); });
    // Writes only the colour and leaves the rest of the font alone, so it can be used before or
    // after the font dialog.
    connect(btnMarksFontColor, &TColorButton::ColorChanged, this, [this](TColor c) {
        if (Marks()) {
            Marks()->Font.Color = c;
            Touched();
        }
    });
    OnClick(btnMarksOutline, [this] { return EditChartPen(m_host, Marks()->Font.OutLine); });
    OnInt(seInterChar, [this](int v) { Marks()->Font.InterCharSize = v; });
    OnClick(btnMarksGradient, [this] { return EditChartGradient(m_host, Marks()->Font.Gradient); });
    OnClick(btnMarksShadow, [this] { return EditChartShadow(m_host, Marks()->Font.Shadow); });
    return w;
}

// Loads the marks into the page of the given kind. Marks() is dereferenced unchecked, so the
// caller must have made sure that the selection has marks. As the reference points at the live
// marks, the caller should hold m_filling true, or a setter's signal could write back a value cut
// to the widget's range.
void TfLightGraphPropEditorSettings::FillMarks(int kind)
{
    const MarksLook &m = *Marks();
    switch (kind) {
    case kMarksStyle:
        seDrawEvery->setValue(m.DrawEvery);
        seMarksAngle->setValue(m.Angle);
        cbMarksVisible->setChecked(m.Visible);
        break;
    case kMarksArrow:
        // An index outside the list is brought to the nearest entry: 5 selects 2, Solid, and -1
        // selects 0, None. The upper bound must grow with the list in BuildMarksArrowPage.
        cbArrowHead->setCurrentIndex(std::clamp(m.ArrowHead, 0, 2));
        seArrowLength->setValue(m.ArrowLength);
        seArrowDistance->setValue(m.ArrowDistance);
        seArrowHeadSize->setValue(m.ArrowHeadSize);
        break;
    case kMarksFormat:
        btnMarksColor->SetColor(m.Color);
        cbMarksTransparent->setChecked(m.Transparent);
        seMarksTransparency->setValue(m.Transparency);
        cbMarksRoundFrame->setChecked(m.RoundFrame);
        // The same rule holds for the three bevel entries, so an unexpected stored number does not
        // leave the box without a selection.
        cbMarksBevel->setCurrentIndex(std::clamp(m.Bevel, 0, 2));
        seMarksBevelSize->setValue(m.BevelSize);
        break;
    case kMarksText:
        // Only the colour and the spacing have widgets that show a value. The other buttons hand
        // their part of the font to a dialog when clicked, so there is nothing to load for them.
        btnMarksFontColor->SetColor(m.Font.Color);
        seInterChar->setValue(m.Font.InterCharSize);
        break;
    // A kind that is not a marks page changes no widget.
    default:
        break;
    }
}
