/*
 * Shows the settings of a graph template in four pages of controls and writes them back when OK is
 * accepted. The constructor builds the pages with no settings at hand; the caller sets the
 * settings pointers before the first show, and that first show copies them into the controls. From
 * then on edits live only in the controls, in Colors and in Lines, so Cancel leaves the settings
 * objects as they were. OK checks the ranges first and then stores everything in one pass.
 */
#include "graph/templates/TfPatternEditor.h"

#include "graph/templates/PatternDialogs.h"
#include "graph/window/uLightGraphGlob.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The value is 255 x 65536: TColor keeps blue in its third byte and red in its lowest, the reverse
// of the usual RRGGBB reading.
constexpr TColor NewListColor = 16711680;  // blue

// Precision and limits are set here because a QDoubleSpinBox starts with two decimals and a
// maximum of 99.99, and would cut larger values. Values are rounded to three decimals on entry, so
// 0.12345 is shown, and later stored, as 0.123.
QDoubleSpinBox *valueEdit(QWidget *parent, const char *name)
{
    auto *e = new QDoubleSpinBox(parent);
    e->setObjectName(QLatin1String(name));
    e->setDecimals(3);
    e->setRange(-1e12, 1e12);
    return e;
}

// QColor::name() gives the #rrggbb form that style sheets take, so NewListColor becomes #0000ff. A
// style sheet is used because native button styles may ignore a palette background.
void setSwatch(QPushButton *b, TColor c)
{
    b->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(ToQColor(c).name()));
}

// Used both by ValidateRanges and StoreSettings, so the moment that was checked is the moment that
// is stored.
TDateTime pickedDateTime(const QDateEdit *d, const QTimeEdit *t) { return dt::fromQDateTime(d->date(), t->time()); }

} // namespace

TfPatternEditor::TfPatternEditor(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfPatternEditor"));
    setWindowTitle(rs(rsid::TplEditorCaption));
    auto *root = new QVBoxLayout(this);
    auto *tabs = new QHBoxLayout;
    auto *group = new QButtonGroup(this);
    PcWizard = new QStackedWidget(this);
    PcWizard->setObjectName(QStringLiteral("PcWizard"));
    const QString pageNames[] = {tr("General"), tr("Series settings"), tr("Axes range settings"),
                                 tr("Additional settings")};
    // The order must match pageNames: one index ties together the name, the tab button and the
    // page in the stack.
    QWidget *pages[] = {BuildGeneralPage(), BuildSeriesPage(), BuildAxesPage(), BuildAdditionalPage()};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(this);
        b->setText(pageNames[i]);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setObjectName(QStringLiteral("TabPage%1").arg(i));
        // The button's id is its page index, which lets idClicked drive setCurrentIndex directly.
        // The group is exclusive by default, so one tab stays checked at a time.
        group->addButton(b, i);
        tabs->addWidget(b);
        PageButtons.push_back(b);
        PcWizard->addWidget(pages[i]);
    }
    tabs->addStretch(1);
    connect(group, &QButtonGroup::idClicked, PcWizard, &QStackedWidget::setCurrentIndex);
    // setChecked does not emit idClicked. The stack needs no call here, as it already shows the
    // first page added to it.
    PageButtons[0]->setChecked(true);
    root->addLayout(tabs);
    root->addWidget(PcWizard, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    root->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &TfPatternEditor::BtnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // These three calls dereference controls of the general, axes and additional pages, so they
    // have to come after all the pages are built.
    SetEditMode(0);
    UpdateAxesEnabling();
    UpdateLinesEnabling();
}

QWidget *TfPatternEditor::BuildGeneralPage()
{
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    LabPatternName = new QLabel(page);
    LabPatternName->setObjectName(QStringLiteral("LabPatternName"));
    QFont f = LabPatternName->font();
    f.setBold(true);
    LabPatternName->setFont(f);
    l->addWidget(LabPatternName);
    LabInfo = new QLabel(page);
    LabInfo->setObjectName(QStringLiteral("LabInfo"));
    LabInfo->setWordWrap(true);
    l->addWidget(LabInfo);
    auto *contents = new QLabel(tr("A template holds the look of the graph: background and panel, grid, "
                                   "title, legend and the styles of the axes, and the settings of the next "
                                   "pages: series line width and colours, axis ranges, report title and "
                                   "limit lines."),
                                page);
    contents->setWordWrap(true);
    l->addWidget(contents);
    BtnGet = new QPushButton(tr("Get"), page);
    BtnGet->setObjectName(QStringLiteral("BtnGet"));
    BtnGet->setToolTip(tr("Assign current graph settings to the template"));
    // The button only raises the flag; neither the controls nor the settings objects change here.
    // Nothing in the editor lowers it again, so it stays set after Cancel too, and the dialog's
    // result has to be looked at together with it.
    connect(BtnGet, &QPushButton::clicked, this, [this] { LookReplaced = true; });
    l->addWidget(BtnGet, 0, Qt::AlignLeft);
    l->addStretch(1);
    return page;
}

QWidget *TfPatternEditor::BuildSeriesPage()
{
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    auto *width = new QHBoxLayout;
    width->addWidget(new QLabel(tr("Line width:"), page));
    SpinPenWidth = new QSpinBox(page);
    SpinPenWidth->setObjectName(QStringLiteral("SpinPenWidth"));
    SpinPenWidth->setRange(1, 20);  // values outside are brought to the nearest end
    width->addWidget(SpinPenWidth);
    width->addStretch(1);
    l->addLayout(width);
    CbShowInLegend = new QCheckBox(tr("Show in legend:"), page);
    CbShowInLegend->setObjectName(QStringLiteral("CbShowInLegend"));
    // The box stays out of the layout and hidden, yet it is still in use: ShowSettings loads
    // ShowInLegend into it and StoreSettings writes it back, so the setting survives an edit
    // unchanged.
    CbShowInLegend->hide();
    CbUseColors = new QCheckBox(tr("Use color preferences"), page);
    CbUseColors->setObjectName(QStringLiteral("CbUseColors"));
    l->addWidget(CbUseColors);
    PnlColors = new QWidget(page);
    PnlColors->setObjectName(QStringLiteral("PnlColors"));
    auto *pl = new QHBoxLayout(PnlColors);
    pl->setContentsMargins(0, 0, 0, 0);
    GridColors = new QTableWidget(0, 2, PnlColors);
    GridColors->setObjectName(QStringLiteral("GridColors"));
    GridColors->setHorizontalHeaderLabels({rs(rsid::TplColorGridNumber), rs(rsid::TplColorGridColor)});
    GridColors->verticalHeader()->hide();
    GridColors->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridColors->setSelectionMode(QAbstractItemView::SingleSelection);
    // In-place editing is off, which leaves the double click free for the colour choice connected
    // below.
    GridColors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridColors->horizontalHeader()->setStretchLastSection(true);
    pl->addWidget(GridColors, 1);
    auto *buttons = new QVBoxLayout;
    BtnColorAdd = new QPushButton(tr("Add"), PnlColors);
    BtnColorAdd->setObjectName(QStringLiteral("BtnColorAdd"));
    BtnColorRemove = new QPushButton(tr("Remove"), PnlColors);
    BtnColorRemove->setObjectName(QStringLiteral("BtnColorRemove"));
    BtnColorEdit = new QPushButton(tr("Edit"), PnlColors);
    BtnColorEdit->setObjectName(QStringLiteral("BtnColorEdit"));
    for (QPushButton *b : {BtnColorAdd, BtnColorRemove, BtnColorEdit}) {
        // Push buttons in a dialog are auto-default and would take Enter away from OK while they
        // have the focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    pl->addLayout(buttons);
    l->addWidget(PnlColors, 1);
    // Matches the unticked state of CbUseColors. The toggled signal comes only on a change, so the
    // starting state has to be set by hand.
    PnlColors->setVisible(false);
    connect(CbUseColors, &QCheckBox::toggled, PnlColors, &QWidget::setVisible);
    connect(BtnColorAdd, &QPushButton::clicked, this, &TfPatternEditor::AddColorClick);
    connect(BtnColorRemove, &QPushButton::clicked, this, &TfPatternEditor::RemoveColorClick);
    connect(BtnColorEdit, &QPushButton::clicked, this, &TfPatternEditor::EditColorClick);
    // The clicked cell is not passed on: the first press of the double click has already made its
    // row current, and EditColorClick reads the current row.
    connect(GridColors, &QTableWidget::cellDoubleClicked, this, [this] { EditColorClick(); });
    return page;
}

// Builds the same group for the left and the right axis and hands the controls back through c. The
// box is created under the dialog and moves to the page when BuildAxesPage adds it to the layout.
QWidget *TfPatternEditor::BuildValueAxisGroup(const QString &caption, ValueAxisControls &c)
{
    auto *box = new QGroupBox(this);
    auto *g = new QGridLayout(box);
    // The caption is the range check box: a click on it toggles the range.
    c.Range = new QCheckBox(caption, box);
    c.Automatic = new QCheckBox(tr("Automatic"), box);
    c.LabStart = new QLabel(tr("Start:"), box);
    c.Start = valueEdit(box, "Start");
    c.LabEnd = new QLabel(tr("End:"), box);
    c.End = valueEdit(box, "End");
    g->addWidget(c.Range, 0, 0, 1, 4);
    g->addWidget(c.Automatic, 1, 0, 1, 4);
    g->addWidget(c.LabStart, 2, 0);
    g->addWidget(c.Start, 2, 1);
    g->addWidget(c.LabEnd, 2, 2);
    g->addWidget(c.End, 2, 3);
    // UpdateAxesEnabling touches the controls of all three axis groups, so no box may be toggled
    // until the bottom group exists as well.
    connect(c.Range, &QCheckBox::toggled, this, &TfPatternEditor::UpdateAxesEnabling);
    connect(c.Automatic, &QCheckBox::toggled, this, &TfPatternEditor::UpdateAxesEnabling);
    return box;
}

QWidget *TfPatternEditor::BuildBottomAxisGroup()
{
    auto *box = new QGroupBox(this);
    auto *g = new QGridLayout(box);
    CbBottomRange = new QCheckBox(tr("Bottom X axis range settings"), box);
    CbBottomRange->setObjectName(QStringLiteral("CbBottomRange"));
    CbBottomAutomatic = new QCheckBox(tr("Automatic"), box);
    CbBottomAutomatic->setObjectName(QStringLiteral("CbBottomAutomatic"));
    // The two radio buttons exclude each other because they share the parent box; giving one of
    // them another parent would let both be checked.
    RbFixed = new QRadioButton(tr("Fixed"), box);
    RbFixed->setObjectName(QStringLiteral("RbFixed"));
    RbVariable = new QRadioButton(tr("Variable"), box);
    RbVariable->setObjectName(QStringLiteral("RbVariable"));
    DtpStartDate = new QDateEdit(box);
    DtpStartTime = new QTimeEdit(box);
    DtpEndDate = new QDateEdit(box);
    DtpEndTime = new QTimeEdit(box);
    for (QDateEdit *d : {DtpStartDate, DtpEndDate})
        d->setCalendarPopup(true);
    for (QTimeEdit *t : {DtpStartTime, DtpEndTime})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    EdDays = new QSpinBox(box);
    // Hours and minutes may go past 23 and 59, so 36 hours can be typed as such. With all three
    // edits at their maximum the sum is 144000000 + 6000000 + 1000000 = 151000000 minutes, which
    // fits a 32-bit int.
    EdDays->setRange(0, 100000);
    EdHours = new QSpinBox(box);
    EdHours->setRange(0, 100000);
    EdMinutes = new QSpinBox(box);
    EdMinutes->setRange(0, 1000000);
    g->addWidget(CbBottomRange, 0, 0, 1, 7);
    g->addWidget(CbBottomAutomatic, 1, 0, 1, 7);
    g->addWidget(RbFixed, 2, 0);
    g->addWidget(DtpStartDate, 2, 1, 1, 2);
    g->addWidget(DtpStartTime, 2, 3, 1, 2);
    g->addWidget(DtpEndDate, 3, 1, 1, 2);
    g->addWidget(DtpEndTime, 3, 3, 1, 2);
    g->addWidget(RbVariable, 4, 0);
    g->addWidget(EdDays, 4, 1);
    g->addWidget(new QLabel(tr("d"), box), 4, 2);
    g->addWidget(EdHours, 4, 3);
    g->addWidget(new QLabel(tr("h"), box), 4, 4);
    g->addWidget(EdMinutes, 4, 5);
    g->addWidget(new QLabel(tr("min"), box), 4, 6);
    for (QCheckBox *c : {CbBottomRange, CbBottomAutomatic})
        connect(c, &QCheckBox::toggled, this, &TfPatternEditor::UpdateAxesEnabling);
    for (QRadioButton *r : {RbFixed, RbVariable})
        connect(r, &QRadioButton::toggled, this, &TfPatternEditor::UpdateAxesEnabling);
    return box;
}

QWidget *TfPatternEditor::BuildAxesPage()
{
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    l->addWidget(BuildValueAxisGroup(tr("Left Y axis range settings"), LeftAxis));
    l->addWidget(BuildValueAxisGroup(tr("Right Y axis range settings"), RightAxis));
    l->addWidget(BuildBottomAxisGroup());
    l->addStretch(1);
    return page;
}

QWidget *TfPatternEditor::BuildAdditionalPage()
{
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    auto *report = new QGroupBox(tr("Report"), page);
    auto *rl = new QHBoxLayout(report);
    rl->addWidget(new QLabel(tr("Title"), report));
    EdReportTitle = new QLineEdit(report);
    EdReportTitle->setObjectName(QStringLiteral("EdReportTitle"));
    rl->addWidget(EdReportTitle, 1);
    l->addWidget(report);
    // The order is a contract: index i picks the caption, the entry in Lines and the entry of
    // AdditionalSettings->Lines() in ShowSettings and StoreSettings. Changing it in one place
    // would attach a value to the wrong line.
    const QString captions[4] = {tr("Upper limit line on left axis"), tr("Lower limit line on left axis"),
                                 tr("Upper limit line on right axis"), tr("Lower limit line on right axis")};
    auto *grid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        LineControls &c = Lines[i];
        auto *box = new QGroupBox(page);
        auto *g = new QGridLayout(box);
        c.Enable = new QCheckBox(captions[i], box);
        c.LabValue = new QLabel(tr("Value"), box);
        c.Value = valueEdit(box, "Value");
        // The colour caption only names the panel beside it.
        c.LabColor = new QLabel(tr("Color"), box);
        c.ColorPanel = new QPushButton(box);
        c.ColorPanel->setFixedSize(48, 20);
        c.ColorPanel->setAutoDefault(false);
        g->addWidget(c.Enable, 0, 0, 1, 2);
        g->addWidget(c.LabValue, 1, 0);
        g->addWidget(c.Value, 1, 1);
        g->addWidget(c.LabColor, 2, 0);
        g->addWidget(c.ColorPanel, 2, 1, Qt::AlignLeft);
        // Two boxes to a row: index 2 goes to row 1, column 0, so the left axis fills the upper
        // row and the right axis the lower one.
        grid->addWidget(box, i / 2, i % 2);
        connect(c.Enable, &QCheckBox::toggled, this, &TfPatternEditor::UpdateLinesEnabling);
        // The index is captured by value, as the loop variable is gone when the click comes. The
        // dialog works on a copy of the colour, and Lines takes it only when the choice is
        // confirmed.
        connect(c.ColorPanel, &QPushButton::clicked, this, [this, i] {
            TColor color = Lines[i].Color;
            if (ChoosePatternColor(this, color)) {
                Lines[i].Color = color;
                ShowLineColor(i);
            }
        });
    }
    l->addLayout(grid);
    l->addStretch(1);
    return page;
}

// Lines[i].Color is the value that gets stored; the panel only displays it. Each change of the
// colour therefore needs this call to stay visible.
void TfPatternEditor::ShowLineColor(int i) { setSwatch(Lines[i].ColorPanel, Lines[i].Color); }

// Only mode 1 shows the Get button and the edit text; every other value is treated as a new
// template.
void TfPatternEditor::SetEditMode(int AMode)
{
    EditMode = AMode;
    BtnGet->setVisible(AMode == 1);
    LabInfo->setText(rs(AMode == 1 ? rsid::TplInfoEdit : rsid::TplInfoNew));
}

// Splits the length into whole days, then whole hours of the rest, then minutes: 1530 gives 1 day,
// 1530 % 1440 = 90 and so 1 hour, and 30 minutes.
void TfPatternEditor::SetIntervalMinutes(int AMinutes)
{
    EdDays->setValue(AMinutes / 1440);
    EdHours->setValue((AMinutes % 1440) / 60);
    EdMinutes->setValue(AMinutes % 60);
}

// Adds the edits without requiring the normal form, so 0 days, 36 hours and 15 minutes give 2175.
// After the next load the same length appears as 1 day, 12 hours and 15 minutes.
int TfPatternEditor::IntervalMinutes() const
{
    return EdMinutes->value() + 60 * EdHours->value() + 1440 * EdDays->value();
}

// Rebuilds every row from Colors, which is the real list; the grid is never read back except for
// its current row. Row n shows the number n + 1. A current outside the list, such as the default
// -1, selects nothing anew.
void TfPatternEditor::FillColorGrid(int current)
{
    GridColors->setRowCount(int(Colors.size()));
    for (int n = 0; n < int(Colors.size()); ++n) {
        auto *label = new QTableWidgetItem(rs(rsid::TplColorGridSeries) + QString::number(n + 1));
        auto *swatch = new QTableWidgetItem;
        swatch->setBackground(ToQColor(Colors[std::size_t(n)]));
        // The highlight of the current row stays off the swatch, so its colour shows.
        swatch->setFlags(Qt::ItemIsEnabled);
        // The table takes ownership of the items and deletes those they replace, so repeated fills
        // do not leak.
        GridColors->setItem(n, 0, label);
        GridColors->setItem(n, 1, swatch);
    }
    if (current >= 0 && current < int(Colors.size()))
        GridColors->selectRow(current);
}

void TfPatternEditor::AddColorClick()
{
    Colors.push_back(NewListColor);
    FillColorGrid(int(Colors.size()) - 1);
}

// Does nothing without a current row, as with an empty list.
void TfPatternEditor::RemoveColorClick()
{
    const int row = GridColors->currentRow();
    if (row < 0 || row >= int(Colors.size()))
        return;
    Colors.erase(Colors.begin() + row);
    // The selection stays at the same place, or moves up when the last row went: removing row 2 of
    // 3 selects min(2, 1) = 1. Removing the only row gives min(0, -1) = -1, which selects nothing.
    FillColorGrid(std::min(row, int(Colors.size()) - 1));
}

void TfPatternEditor::EditColorClick()
{
    const int row = GridColors->currentRow();
    if (row < 0 || row >= int(Colors.size()))
        return;
    // Edits a copy, so a cancelled choice leaves the list and the grid alone.
    TColor c = Colors[std::size_t(row)];
    if (ChoosePatternColor(this, c)) {
        Colors[std::size_t(row)] = c;
        FillColorGrid(row);
    }
}

// Works as a chain: the range box opens Automatic, and an unticked Automatic opens the values or,
// for the bottom axis, the choice between fixed and variable. It changes enabled states only;
// greyed controls keep their values and StoreSettings still reads them.
void TfPatternEditor::UpdateAxesEnabling()
{
    for (ValueAxisControls *c : {&LeftAxis, &RightAxis}) {
        c->Automatic->setEnabled(c->Range->isChecked());
        // Reads the enabled state set on the line before, so the order of the two matters: with
        // the range unticked the values are closed whatever Automatic says.
        const bool values = c->Automatic->isEnabled() && !c->Automatic->isChecked();
        // The casts give the braced list a single element type; a range-for cannot deduce one from
        // mixed label and spin box pointers.
        for (QWidget *w : {static_cast<QWidget *>(c->LabStart), static_cast<QWidget *>(c->Start),
                           static_cast<QWidget *>(c->LabEnd), static_cast<QWidget *>(c->End)})
            w->setEnabled(values);
    }
    const bool range = CbBottomRange->isChecked();
    CbBottomAutomatic->setEnabled(range);
    const bool kinds = range && !CbBottomAutomatic->isChecked();
    RbFixed->setEnabled(kinds);
    RbVariable->setEnabled(kinds);
    for (QWidget *w : {static_cast<QWidget *>(DtpStartDate), static_cast<QWidget *>(DtpStartTime),
                       static_cast<QWidget *>(DtpEndDate), static_cast<QWidget *>(DtpEndTime)})
        w->setEnabled(kinds && RbFixed->isChecked());
    for (QWidget *w : {EdDays, EdHours, EdMinutes})
        w->setEnabled(kinds && RbVariable->isChecked());
}

void TfPatternEditor::UpdateLinesEnabling()
{
    for (LineControls &c : Lines) {
        const bool on = c.Enable->isChecked();
        for (QWidget *w : {static_cast<QWidget *>(c.LabValue), static_cast<QWidget *>(c.Value),
                           static_cast<QWidget *>(c.LabColor), static_cast<QWidget *>(c.ColorPanel)})
            w->setEnabled(on);
    }
}

// AxesSettings and SeriesSettings are required; ColorSchema and AdditionalSettings may be null,
// and then their controls are left without loaded values. A call replaces whatever was edited in
// the controls it loads.
bool TfPatternEditor::ShowSettings()
{
    if (!AxesSettings || !SeriesSettings) {
        uiSeam().error(this, rs(rsid::TplEditorErrorCaption), rs(rsid::TplSettingsError));
        return false;
    }
    LabPatternName->setText(rs(rsid::TplNameLabel) + QLatin1Char(' ') + PatternName);
    const TPatternAxesSettings &ax = *AxesSettings;
    using A = TPatternAxesSettings;
    SpinPenWidth->setValue(SeriesSettings->PenWidth);
    CbShowInLegend->setChecked(SeriesSettings->ShowInLegend);
    // Colors is emptied even when there is no schema, so a repeated call cannot keep the colours
    // of an earlier one.
    Colors.clear();
    if (ColorSchema)
        for (int i = 0; i < ColorSchema->Count(); ++i)
            Colors.push_back(ColorSchema->Items(i)->Color);
    CbUseColors->setChecked(ColorSchema && ColorSchema->Enabled);
    // Set directly because ticking the box signals only when its state really changes.
    PnlColors->setVisible(CbUseColors->isChecked());
    FillColorGrid(Colors.empty() ? -1 : 0);
    LeftAxis.Range->setChecked(ax.Enabled(A::reLeft));
    LeftAxis.Automatic->setChecked(ax.LeftAutomatic);
    LeftAxis.Start->setValue(ax.LeftMin);
    LeftAxis.End->setValue(ax.LeftMax);
    RightAxis.Range->setChecked(ax.Enabled(A::reRight));
    RightAxis.Automatic->setChecked(ax.RightAutomatic);
    RightAxis.Start->setValue(ax.RightMin);
    RightAxis.End->setValue(ax.RightMax);
    CbBottomRange->setChecked(ax.Enabled(A::reBottom));
    CbBottomAutomatic->setChecked(ax.BottomAutomatic);
    DtpStartDate->setDate(dt::toQDate(ax.BottomMin));
    DtpStartTime->setTime(dt::toQTime(ax.BottomMin));
    DtpEndDate->setDate(dt::toQDate(ax.BottomMax));
    DtpEndTime->setTime(dt::toQTime(ax.BottomMax));
    // Both calls are needed. Qt ignores unchecking the checked button of an exclusive pair, so
    // going from variable to fixed works only through RbFixed being checked, which then clears
    // RbVariable.
    RbVariable->setChecked(ax.PatternInterval);
    RbFixed->setChecked(!ax.PatternInterval);
    // Loaded for a fixed interval too, so the length is already there when the user switches to
    // variable.
    SetIntervalMinutes(ax.PatternIntervalLength);
    if (AdditionalSettings) {
        EdReportTitle->setText(AdditionalSettings->ReportTitle);
        const std::array<TPatternLimitLine *, 4> lines = AdditionalSettings->Lines();
        for (int i = 0; i < 4; ++i) {
            Lines[i].Enable->setChecked(lines[std::size_t(i)]->Enabled);
            Lines[i].Value->setValue(lines[std::size_t(i)]->Value);
            Lines[i].Color = lines[std::size_t(i)]->Color;
            ShowLineColor(i);
        }
    }
    // The toggles above may have run these updates with half the controls loaded, or not at all
    // where no state changed; this pass settles the final state.
    UpdateAxesEnabling();
    UpdateLinesEnabling();
    // The tab and the page are set separately, since checking a button from code does not emit
    // idClicked.
    PageButtons[0]->setChecked(true);
    PcWizard->setCurrentIndex(0);
    return true;
}

// Loads on the first show only, as a show event can come again, for instance after minimising, and
// a second load would wipe the user's edits. The settings pointers must therefore be set before
// that first show.
void TfPatternEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The rejection is queued so that it runs after the show has finished; done here, it would
    // hide the dialog while it is still being shown.
    if (!ShowSettings())
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

QString TfPatternEditor::ValidateRanges() const
{
    QStringList failing;
    // Equal ends fail as well: 5 to 5 is refused, because the start must be strictly below the
    // end. An axis whose range box is unticked is not checked.
    if (LeftAxis.Range->isChecked() && !(LeftAxis.Start->value() < LeftAxis.End->value()))
        failing << rs(rsid::TplLeftYAxis);
    if (RightAxis.Range->isChecked() && !(RightAxis.Start->value() < RightAxis.End->value()))
        failing << rs(rsid::TplRightYAxis);
    if (CbBottomRange->isChecked()
        && !(pickedDateTime(DtpStartDate, DtpStartTime) < pickedDateTime(DtpEndDate, DtpEndTime)))
        failing << rs(rsid::TplBottomXAxis);
    // A variable interval of no length would show an empty time axis.
    if (CbBottomRange->isChecked() && !CbBottomAutomatic->isChecked() && RbVariable->isChecked()
        && IntervalMinutes() < 1)
        return tr("The variable interval must be at least one minute long.");
    if (failing.isEmpty())
        return {};
    // Puts the heading, each failing axis and the closing rule on lines of their own. With the
    // left and bottom axes failing that makes four lines. The interval message above returns
    // earlier and so takes precedence over this list.
    QString text = rs(rsid::TplInvalidRanges);
    for (const QString &axis : failing)
        text += QLatin1Char('\r') + axis;
    return text + QLatin1Char('\r') + rs(rsid::TplAxesMinBelowMax);
}

// Expects AxesSettings and SeriesSettings to be set and the ranges to have passed ValidateRanges;
// BtnOkClick sees to both.
void TfPatternEditor::StoreSettings()
{
    TPatternAxesSettings &ax = *AxesSettings;
    using A = TPatternAxesSettings;
    // The mask is built from zero, so unticking a box clears its bit. Left and bottom ticked give
    // reLeft | reBottom.
    ax.RangeEnabled = (LeftAxis.Range->isChecked() ? A::reLeft : 0u) | (RightAxis.Range->isChecked() ? A::reRight : 0u)
        | (CbBottomRange->isChecked() ? A::reBottom : 0u);
    ax.LeftAutomatic = LeftAxis.Automatic->isChecked();
    ax.RightAutomatic = RightAxis.Automatic->isChecked();
    ax.BottomAutomatic = CbBottomAutomatic->isChecked();
    ax.LeftMin = LeftAxis.Start->value();
    ax.LeftMax = LeftAxis.End->value();
    ax.RightMin = RightAxis.Start->value();
    ax.RightMax = RightAxis.End->value();
    ax.BottomMin = pickedDateTime(DtpStartDate, DtpStartTime);
    ax.BottomMax = pickedDateTime(DtpEndDate, DtpEndTime);
    ax.PatternInterval = RbVariable->isChecked();
    // The length is replaced only for a variable interval. With fixed chosen, a stored length of
    // 90 stays 90 whatever the edits hold.
    if (ax.PatternInterval)
        ax.PatternIntervalLength = IntervalMinutes();
    SeriesSettings->PenWidth = SpinPenWidth->value();
    SeriesSettings->ShowInLegend = CbShowInLegend->isChecked();
    // The list is rebuilt from Colors, not merged. Colours are added only while the box is ticked,
    // so accepting with it unticked leaves the schema without colours.
    if (ColorSchema) {
        ColorSchema->Enabled = CbUseColors->isChecked();
        ColorSchema->Clear();
        if (ColorSchema->Enabled)
            for (TColor c : Colors)
                ColorSchema->Add(c);
    }
    if (AdditionalSettings) {
        AdditionalSettings->ReportTitle = EdReportTitle->text();
        const std::array<TPatternLimitLine *, 4> lines = AdditionalSettings->Lines();
        for (int i = 0; i < 4; ++i) {
            lines[std::size_t(i)]->Enabled = Lines[i].Enable->isChecked();
            lines[std::size_t(i)]->Value = Lines[i].Value->value();
            lines[std::size_t(i)]->Color = Lines[i].Color;
        }
    }
}

// Missing settings close the editor as Cancel does, since there is nothing to fill. An invalid
// range keeps it open with all edits in place.
void TfPatternEditor::BtnOkClick()
{
    if (!AxesSettings || !SeriesSettings) {
        reject();
        return;
    }
    const QString invalid = ValidateRanges();
    if (!invalid.isEmpty()) {
        uiSeam().information(this, rs(rsid::TplAxesRangeCaption), invalid);
        return;
    }
    // Stored before accept, so the caller finds the settings filled once the dialog reports OK.
    StoreSettings();
    accept();
}
