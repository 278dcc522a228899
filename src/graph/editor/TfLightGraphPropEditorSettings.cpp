/*
 * Builds the panels once, parks them in a wizard that is not shown itself, and lends one to the
 * host window at a time it is asked for. Init sets the chart and the selection and has to come
 * before ShowPage, which fills the panel from the model. A control's change then runs through
 * OnInt, OnIndex, OnCheck or OnClick to its edit and on to Touched. Title, Axis and Marks look the
 * element up from the selection at each call, so no pointer to it is kept between edits.
 */
#include "graph/editor/TfLightGraphPropEditorSettings.h"

#include "graph/chart/ChartView.h"
#include "graph/editor/ChartLookDialogs.h"
#include "graph/editor/TWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>

namespace {
// Indexed by Kind, so the order must follow that enum: entry 8 belongs to kAxisPosition and names
// its panel "PnlAxisPosition".
const char *const kPageNames[TfLightGraphPropEditorSettings::PageCount] = {
    "GeneralTitle",     "GeneralPanelBevel", "GeneralPanelImage", "GeneralMargins",  "AxisTitle",
    "AxisLabel",        "AxisTicks",         "AxisMinor",         "AxisPosition",    "AxisVertRange",
    "AxisHorizRange",   "SeriesMarksStyle",  "SeriesMarksArrow",  "SeriesMarksFormat", "SeriesMarksText",
    "SeriesPen"};
} // namespace

TfLightGraphPropEditorSettings::TfLightGraphPropEditorSettings(QObject *owner) : QObject(owner)
{
    // The container keeps every page; a shown page lends its panel to the host window.
    m_wizard = new TWizard;
    m_wizard->setObjectName(QStringLiteral("Wizard"));
    BuildGeneralPages();
    BuildAxisPages();
    BuildRangePages();
    BuildMarksPages();
    // A kind without a panel still gets an empty page, which keeps the wizard's index equal to the
    // kind; ShowPage and the destructor rely on that.
    for (int k = 0; k < PageCount; ++k) {
        auto *page = new QWidget;
        auto *l = new QVBoxLayout(page);
        if (QWidget *p = m_panels[std::size_t(k)].data()) {
            p->setObjectName(QStringLiteral("Pnl") + QLatin1String(kPageNames[k]));
            l->addWidget(p);
        }
        m_wizard->AddPage(page, QLatin1String(kPageNames[k]));
    }
}

TfLightGraphPropEditorSettings::~TfLightGraphPropEditorSettings()
{
    // A panel lent to the host goes back to its page first, so that each is deleted once.
    for (int k = 0; k < PageCount; ++k)
        if (QWidget *p = m_panels[std::size_t(k)].data(); p && p->parentWidget() != m_wizard->widget(k))
            m_wizard->widget(k)->layout()->addWidget(p);
    // The wizard was created without a parent, so it has to be deleted here; its pages and the
    // panels on them go with it.
    delete m_wizard;
}

QWidget *TfLightGraphPropEditorSettings::Panel(int kind) const
{
    return kind >= 0 && kind < PageCount ? m_panels[std::size_t(kind)] : nullptr;
}

void TfLightGraphPropEditorSettings::Init(QWidget *hostPanel, TChartView *chart, const TChartSelection &selection)
{
    m_host = hostPanel;
    m_chart = chart;
    // Without a chart the model is null, and CanShow then refuses every kind.
    m_model = chart ? chart->Model() : nullptr;
    m_selection = selection;
    m_changed = false;
}

bool TfLightGraphPropEditorSettings::CanShow(int kind) const
{
    if (!m_model || kind < 0 || kind >= PageCount)
        return false;
    if (kind >= kAxisTitle && kind <= kXRange)
        return Axis() != nullptr;
    // This includes kSeriesPen: with a model present, Marks() is null just when the series index
    // is out of range, which is the test the pen needs too.
    if (kind >= kMarksStyle)
        return Marks() != nullptr;
    return true;
}

void TfLightGraphPropEditorSettings::ShowPage(int kind)
{
    if (kind < 0 || kind >= PageCount)
        return;
    // Set before filling, because the control handlers check the page in m_kind with CanShow.
    m_kind = kind;
    m_wizard->SetPageIndex(kind);
    Fill(kind);
    // Adding the panel to the host's layout also takes it off its wizard page, as a widget has one
    // parent.
    if (QWidget *p = m_panels[std::size_t(kind)].data(); p && m_host && m_host->layout())
        m_host->layout()->addWidget(p);
}

void TfLightGraphPropEditorSettings::Fill(int kind)
{
    if (!CanShow(kind))
        return;
    // Setting a control's value emits the same signal as a user's edit. Without this flag, filling
    // a page would write the values back and mark the chart as changed.
    m_filling = true;
    // The tests rely on the order of Kind: 0 to 3 are general pages, 4 to 10 axis pages, and the
    // rest marks and series.
    if (kind <= kMargins)
        FillGeneral(kind);
    else if (kind <= kXRange)
        FillAxis(kind);
    else
        FillMarks(kind);
    m_filling = false;
}

TitleLook *TfLightGraphPropEditorSettings::Title() const
{
    if (!m_model)
        return nullptr;
    switch (m_selection.Part) {
    case TChartPart::SubTitle: return &m_model->SubTitle;
    case TChartPart::Foot: return &m_model->Foot;
    case TChartPart::SubFoot: return &m_model->SubFoot;
    // A selection that is none of the three other titles edits the main title.
    default: return &m_model->Title;
    }
}

AxisLook *TfLightGraphPropEditorSettings::Axis() const
{
    if (!m_model || m_selection.Axis < 0 || m_selection.Axis >= int(m_model->Axes.size()))
        return nullptr;
    return &m_model->Axis(m_selection.Axis);
}

MarksLook *TfLightGraphPropEditorSettings::Marks() const
{
    if (!m_model || m_selection.Series < 0 || m_selection.Series >= m_model->SeriesCount())
        return nullptr;
    return &m_model->Series(m_selection.Series).Look.Marks;
}

void TfLightGraphPropEditorSettings::Touched()
{
    m_changed = true;
    if (m_model)
        m_model->Touch();
    if (m_chart)
        m_chart->Refresh();
}

int TfLightGraphPropEditorSettings::AngleUp(int angle)
{
    // Wraps before adding: 350 becomes -10 and then 80, while 270 gives 360, which is kept and not
    // turned into 0.
    if (angle > 270)
        angle -= 360;
    return angle + 90;
}

int TfLightGraphPropEditorSettings::AngleDown(int angle)
{
    // Wraps before subtracting: 30 becomes 390 and then 300, while 90 gives 0.
    if (angle < 90)
        angle += 360;
    return angle - 90;
}

bool TfLightGraphPropEditorSettings::EditSeriesPen(QWidget *parent)
{
    if (!m_model || m_selection.Series < 0 || m_selection.Series >= m_model->SeriesCount())
        return false;
    SeriesLook &look = m_model->Series(m_selection.Series).Look;
    // The line is drawn in the series' colour: the dialog shows and sets that colour.
    ChartPen pen = look.LinePen;
    // The dialog works on a copy, so a false result leaves the series as it was.
    pen.Color = look.Color;
    if (!EditChartPen(parent, pen, false))
        return false;
    look.LinePen = pen;
    look.Color = pen.Color;
    Touched();
    return true;
}

void TfLightGraphPropEditorSettings::OnInt(QSpinBox *spin, std::function<void(int)> apply)
{
    connect(spin, &QSpinBox::valueChanged, this, [this, apply = std::move(apply)](int v) {
        // Before the first ShowPage m_kind is -1 and CanShow is false, so changes made while the
        // pages are built are ignored. Later the check ensures that the element exists when apply
        // runs.
        if (m_filling || !CanShow(m_kind))
            return;
        apply(v);
        Touched();
    });
}

void TfLightGraphPropEditorSettings::OnIndex(QComboBox *combo, std::function<void(int)> apply)
{
    connect(combo, &QComboBox::currentIndexChanged, this, [this, apply = std::move(apply)](int v) {
        // A combo box reports -1 when it has no current entry, which is no choice to apply.
        if (m_filling || v < 0 || !CanShow(m_kind))
            return;
        apply(v);
        Touched();
    });
}

void TfLightGraphPropEditorSettings::OnCheck(QCheckBox *box, std::function<void(bool)> apply)
{
    connect(box, &QCheckBox::toggled, this, [this, apply = std::move(apply)](bool v) {
        if (m_filling || !CanShow(m_kind))
            return;
        apply(v);
        Touched();
    });
}

void TfLightGraphPropEditorSettings::OnClick(QAbstractButton *button, std::function<bool()> edit)
{
    connect(button, &QAbstractButton::clicked, this, [this, edit = std::move(edit)] {
        // The edit tells by its result whether it changed something; on false the chart is neither
        // marked as changed nor redrawn.
        if (CanShow(m_kind) && edit())
            Touched();
    });
}

QSpinBox *TfLightGraphPropEditorSettings::Spin(QWidget *parent, const char *name, int lo, int hi)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    return s;
}

QPushButton *TfLightGraphPropEditorSettings::Button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a dialog are auto-default, so Enter could press this one instead of the
    // dialog's OK.
    b->setAutoDefault(false);
    return b;
}

QCheckBox *TfLightGraphPropEditorSettings::Check(QWidget *parent, const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QComboBox *TfLightGraphPropEditorSettings::Combo(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    // The first item added becomes current and emits a change, which reaches no edit as OnIndex
    // can connect only after this returns.
    c->addItems(items);
    return c;
}
