// The axis pages of the element editor: title, labels, ticks, minor ticks and position.
#include "graph/editor/TfLightGraphPropEditorSettings.h"

#include "graph/chart/ChartModel.h"
#include "graph/editor/ChartLookDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// "Angle:" with its quarter-turn buttons in one row.
QWidget *angleRow(QWidget *parent, QSpinBox *spin, QPushButton *up, QPushButton *down)
{
    // addWidget moves the spin box and both buttons under the new row widget, whatever parent they
    // were made with. Nothing is connected here; the page that asks for the row wires up the
    // buttons.
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    // A layout set on a widget gets the style's own margins, which would push this row out of line
    // with the plain fields of the form.
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(spin);
    h->addWidget(up);
    h->addWidget(down);
    return row;
}

} // namespace

// Files each axis page under its kind in m_panels. FillAxis writes straight into the widgets
// created here, so this has to run before an axis page is filled. The two range kinds also edit an
// axis but get their pages from BuildRangePages.
void TfLightGraphPropEditorSettings::BuildAxisPages()
{
    m_panels[kAxisTitle] = BuildAxisTitlePage();
    m_panels[kAxisLabels] = BuildAxisLabelsPage();
    m_panels[kAxisTicks] = BuildAxisTicksPage();
    m_panels[kAxisMinor] = BuildAxisMinorPage();
    m_panels[kAxisPosition] = BuildAxisPositionPage();
}

// The page is made without a parent and handed back, so whoever places the panel in a window takes
// it over. Its handlers look up Axis() at the moment of the change and keep no axis pointer, so
// they follow the selection when it moves to another axis.
QWidget *TfLightGraphPropEditorSettings::BuildAxisTitlePage()
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    edAxisTitle = new QLineEdit(w);
    edAxisTitle->setObjectName(QStringLiteral("edAxisTitle"));
    seTitleAngle = Spin(w, "seTitleAngle", 0, 360);
    btnTitleAngleUp = Button(w, "btnTitleAngleUp", QStringLiteral("\u25b2"));
    btnTitleAngleDown = Button(w, "btnTitleAngleDown", QStringLiteral("\u25bc"));
    cbTitleVisible = Check(w, "cbTitleVisible", tr("Visible"));
    btnTitleFont = Button(w, "btnTitleFont", tr("Font"));
    // This box is hidden and gets no row in the form; FillAxis loads the title font's size into
    // it.
    seTitleSize = Spin(w, "seTitleSize", 0, 999);
    seTitleSize->hide();
    f->addRow(tr("Title:"), edAxisTitle);
    f->addRow(tr("Angle:"), angleRow(w, seTitleAngle, btnTitleAngleUp, btnTitleAngleDown));
    f->addRow(cbTitleVisible);
    f->addRow(btnTitleFont);
    // textChanged also fires for the setText in FillAxis, so m_filling has to hold it off, or
    // opening the page would count as an edit. While the user types, each change of the text goes
    // to the axis at once.
    connect(edAxisTitle, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (!m_filling && Axis()) {
            Axis()->TitleText = t;
            Touched();
        }
    });
    OnInt(seTitleAngle, [this](int v) { Axis()->TitleAngle = v; });
    // The buttons change only the spin box; the new angle reaches the axis through the spin box's
    // own handler, so typed and stepped angles take one path.
    connect(btnTitleAngleUp, &QPushButton::clicked, this, [this] { seTitleAngle->setValue(AngleUp(seTitleAngle->value())); });
    connect(btnTitleAngleDown, &QPushButton::clicked, this,
            [this] { seTitleAngle->setValue(AngleDown(seTitleAngle->value())); });
    OnCheck(cbTitleVisible, [this](bool on) { Axis()->TitleVisible = on; });
    // The lambda passes the dialog's result back to OnClick and does not call Touched itself.
    OnClick(btnTitleFont, [this] { return EditChartFont(m_host, Axis()->TitleFont); });
    return w;
}

QWidget *TfLightGraphPropEditorSettings::BuildAxisLabelsPage()
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    cbLabelsVisible = Check(w, "cbLabelsVisible", tr("Visible"));
    cbLabelsRoundFirst = Check(w, "cbLabelsRoundFirst", tr("Round first"));
    cbLabelsAlternate = Check(w, "cbLabelsAlternate", tr("Alternate"));
    seLabelsAngle = Spin(w, "seLabelsAngle", 0, 360);
    btnLabelsAngleUp = Button(w, "btnLabelsAngleUp", QStringLiteral("\u25b2"));
    btnLabelsAngleDown = Button(w, "btnLabelsAngleDown", QStringLiteral("\u25bc"));
    // The order of the entries is the stored number: 0 Auto, 1 None, 2 Value, 3 Mark, 4 Text.
    // Inserting or moving one would change what existing LabelsStyle values mean, and the upper
    // bound in FillAxis has to follow the count.
    cbLabelsStyle = Combo(w, "cbLabelsStyle", {tr("Auto"), tr("None"), tr("Value"), tr("Mark"), tr("Text")});
    btnLabelsFont = Button(w, "btnLabelsFont", tr("Font"));
    seLabelsSize = Spin(w, "seLabelsSize", 0, 999);
    seLabelsSize->hide();
    f->addRow(cbLabelsVisible);
    f->addRow(cbLabelsRoundFirst);
    f->addRow(cbLabelsAlternate);
    f->addRow(tr("Angle:"), angleRow(w, seLabelsAngle, btnLabelsAngleUp, btnLabelsAngleDown));
    f->addRow(tr("Style:"), cbLabelsStyle);
    f->addRow(btnLabelsFont);
    OnCheck(cbLabelsVisible, [this](bool on) { Axis()->LabelsVisible = on; });
    OnCheck(cbLabelsRoundFirst, [this](bool on) { Axis()->LabelsRoundFirst = on; });
    OnCheck(cbLabelsAlternate, [this](bool on) { Axis()->LabelsAlternate = on; });
    OnInt(seLabelsAngle, [this](int v) { Axis()->LabelsAngle = v; });
    connect(btnLabelsAngleUp, &QPushButton::clicked, this,
            [this] { seLabelsAngle->setValue(AngleUp(seLabelsAngle->value())); });
    connect(btnLabelsAngleDown, &QPushButton::clicked, this,
            [this] { seLabelsAngle->setValue(AngleDown(seLabelsAngle->value())); });
    OnIndex(cbLabelsStyle, [this](int i) { Axis()->LabelsStyle = i; });
    OnClick(btnLabelsFont, [this] { return EditChartFont(m_host, Axis()->LabelsFont); });
    return w;
}

// The four pens have no widget that shows their state. Each button opens the pen dialog on its own
// pen of the axis, so FillAxis loads only the check box and the two lengths for this page.
QWidget *TfLightGraphPropEditorSettings::BuildAxisTicksPage()
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    cbGridCentered = Check(w, "cbGridCentered", tr("Centered"));
    seTicksLength = Spin(w, "seTicksLength", 0, 999);
    seInnerLength = Spin(w, "seInnerLength", 0, 999);
    btnAxisPen = Button(w, "btnAxisPen", tr("Axis..."));
    btnGridPen = Button(w, "btnGridPen", tr("Grid..."));
    btnTicksPen = Button(w, "btnTicksPen", tr("Ticks..."));
    btnInnerPen = Button(w, "btnInnerPen", tr("Inner..."));
    f->addRow(cbGridCentered);
    f->addRow(tr("Ticks length"), seTicksLength);
    f->addRow(tr("Inner length"), seInnerLength);
    auto *pens = new QHBoxLayout;
    for (QPushButton *b : {btnAxisPen, btnGridPen, btnTicksPen, btnInnerPen})
        pens->addWidget(b);
    f->addRow(pens);
    OnCheck(cbGridCentered, [this](bool on) { Axis()->GridCentered = on; });
    OnInt(seTicksLength, [this](int v) { Axis()->TickLength = v; });
    OnInt(seInnerLength, [this](int v) { Axis()->TickInnerLength = v; });
    OnClick(btnAxisPen, [this] { return EditChartPen(m_host, Axis()->AxisPen); });
    OnClick(btnGridPen, [this] { return EditChartPen(m_host, Axis()->Grid); });
    OnClick(btnTicksPen, [this] { return EditChartPen(m_host, Axis()->Ticks); });
    OnClick(btnInnerPen, [this] { return EditChartPen(m_host, Axis()->TicksInner); });
    return w;
}

// Split like the ticks page: numbers go through spin boxes, pens through the dialog. The fields
// written are the minor ones, so the lengths and pens of the ticks page stay as they are.
QWidget *TfLightGraphPropEditorSettings::BuildAxisMinorPage()
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    seMinorLength = Spin(w, "seMinorLength", 0, 999);
    seMinorCount = Spin(w, "seMinorCount", 0, 999);
    btnMinorTicksPen = Button(w, "btnMinorTicksPen", tr("Ticks..."));
    btnMinorGridPen = Button(w, "btnMinorGridPen", tr("Grid..."));
    f->addRow(tr("Length:"), seMinorLength);
    f->addRow(tr("Count:"), seMinorCount);
    auto *pens = new QHBoxLayout;
    pens->addWidget(btnMinorTicksPen);
    pens->addWidget(btnMinorGridPen);
    f->addRow(pens);
    OnInt(seMinorLength, [this](int v) { Axis()->MinorTickLength = v; });
    OnInt(seMinorCount, [this](int v) { Axis()->MinorTickCount = v; });
    OnClick(btnMinorTicksPen, [this] { return EditChartPen(m_host, Axis()->MinorTicks); });
    OnClick(btnMinorGridPen, [this] { return EditChartPen(m_host, Axis()->MinorGrid); });
    return w;
}

QWidget *TfLightGraphPropEditorSettings::BuildAxisPositionPage()
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    // Whole percents only: a stored 33.4 is displayed as 33 %, and the axis keeps 33.4 until the
    // user changes the box, because the handler below ignores changes made while filling.
    const auto percent = [&](const char *name) {
        auto *s = new QDoubleSpinBox(w);
        s->setObjectName(QLatin1String(name));
        s->setRange(0, 100);
        s->setDecimals(0);
        s->setSuffix(QStringLiteral(" %"));
        return s;
    };
    seStartPosition = percent("seStartPosition");
    seEndPosition = percent("seEndPosition");
    f->addRow(tr("Start position:"), seStartPosition);
    f->addRow(tr("End position:"), seEndPosition);
    // Makes a handler for one double field of AxisLook. The pointer to member is copied into the
    // returned lambda, so the handler stays valid after this builder has returned; a reference to
    // it would dangle.
    const auto apply = [this](double AxisLook::*field) {
        return [this, field](double v) {
            if (!m_filling && Axis()) {
                Axis()->*field = v;
                Touched();
            }
        };
    };
    connect(seStartPosition, &QDoubleSpinBox::valueChanged, this, apply(&AxisLook::StartPosition));
    connect(seEndPosition, &QDoubleSpinBox::valueChanged, this, apply(&AxisLook::EndPosition));
    return w;
}

// Loads the selected axis into the page of the given kind. Axis() is dereferenced unchecked, so
// the caller must have an axis selected. The caller must also hold m_filling true meanwhile: the
// setters fire the same signals as user input, and this method does not raise the flag itself.
void TfLightGraphPropEditorSettings::FillAxis(int kind)
{
    const AxisLook &a = *Axis();
    switch (kind) {
    case kAxisTitle:
        edAxisTitle->setText(a.TitleText);
        seTitleAngle->setValue(a.TitleAngle);
        cbTitleVisible->setChecked(a.TitleVisible);
        seTitleSize->setValue(a.TitleFont.Size);
        break;
    case kAxisLabels:
        cbLabelsVisible->setChecked(a.LabelsVisible);
        cbLabelsRoundFirst->setChecked(a.LabelsRoundFirst);
        cbLabelsAlternate->setChecked(a.LabelsAlternate);
        seLabelsAngle->setValue(a.LabelsAngle);
        // A stored style outside the list still selects an entry: 7 shows as 4, Text, and -1 as 0,
        // Auto. Only the displayed index is clamped here, not the axis' own number.
        cbLabelsStyle->setCurrentIndex(std::clamp(a.LabelsStyle, 0, 4));
        seLabelsSize->setValue(a.LabelsFont.Size);
        break;
    case kAxisTicks:
        cbGridCentered->setChecked(a.GridCentered);
        seTicksLength->setValue(a.TickLength);
        seInnerLength->setValue(a.TickInnerLength);
        break;
    case kAxisMinor:
        seMinorLength->setValue(a.MinorTickLength);
        seMinorCount->setValue(a.MinorTickCount);
        break;
    case kAxisPosition:
        seStartPosition->setValue(a.StartPosition);
        seEndPosition->setValue(a.EndPosition);
        break;
    default:
        // The range kinds end up here. FillRange treats every kind but kYRange as the date and
        // time page, so only axis kinds may be passed in.
        FillRange(kind);
        break;
    }
}
