/*
 * Asks for the settings of a graph printout in a dialog and turns the answers into print
 * parameters. Two sources fill the controls: the caller's parameters give the time range and axis
 * limits, while the stored settings give the choices, widths and margins. The constructor builds
 * the controls, fills them and only then connects the signals that grey out unused fields. On OK
 * the typed fields are read first, and one that can't be read keeps the dialog open. After that
 * the choices go to the store and the parameters are replaced, so a cancelled dialog changes
 * neither.
 */
#include "graph/print/uLightGraphPrintSetting.h"

#include "platform/AppRegIni.h"
#include "platform/TDateTime.h"
#include "platform/UiSeam.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QFontMetrics>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

// Empty by default, in which case ShowPrintSettings runs the dialog modally. A function set here
// gets the finished dialog instead, and its return value counts as the dialog's result.
std::function<int(TfLightGraphPrintSetting *)> TfLightGraphPrintSetting::ExecHook;

namespace {

// Used for both writing and reading dates, so the two directions always agree on the order of day,
// month and year.
QString dateFormat()
{
    // The short date of the locale with a four-digit year, so that the text reads back as the
    // same day whatever the century.
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // "yyyy" itself contains "yy" twice, so replacing without this test would make eight letters
    // of it. A format such as dd.MM.yy becomes dd.MM.yyyy.
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

QRadioButton *radio(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(QLatin1String(name));
    r->setToolTip(hint);
    return r;
}

// The range also limits values set from code: a stored margin of 150 in a box that ends at 100
// shows as 100, and is saved as 100 on OK.
QSpinBox *spin(QWidget *parent, const char *name, int lo, int hi, const QString &hint = {})
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    s->setToolTip(hint);
    return s;
}

QLineEdit *edit(QWidget *parent, const char *name, const QString &hint)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(hint);
    return e;
}

} // namespace

// The time is written with 24 hours whatever the locale, in a form that ParseDateTime accepts.
// Fractions of a second are not shown, so a value read back from the text has lost them.
QString TfLightGraphPrintSetting::DateTimeText(double AValue)
{
    const QDateTime d = dt::toQDateTime(AValue);
    return QLocale().toString(d.date(), dateFormat()) + QLatin1Char(' ') + d.time().toString(QStringLiteral("HH:mm:ss"));
}

// Tries the date with seconds, then with minutes only, then the date alone, which means midnight.
// With a dd.MM.yyyy format, "05.03.2024 7:05" fails the first pattern and matches the second,
// giving 7:05:00. AValue is written only on success.
bool TfLightGraphPrintSetting::ParseDateTime(const QString &AText, double &AValue)
{
    // Surrounding blanks go and inner runs shrink to one, because the pattern has exactly one
    // space between date and time.
    const QString text = AText.simplified();
    for (const QString &time : {QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        const QDateTime d = QLocale().toDateTime(text, dateFormat() + QLatin1Char(' ') + time);
        if (d.isValid()) {
            AValue = dt::fromQDateTime(d);
            return true;
        }
    }
    const QDate day = QLocale().toDate(text, dateFormat());
    if (day.isValid()) {
        AValue = dt::fromQDateTime(day, QTime(0, 0));
        return true;
    }
    return false;
}

// Twelve significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3. A longer number is
// shortened, so 1234567890123 reads back as 1234567890120. The decimal mark is the locale's, as
// ParseNumber expects.
QString TfLightGraphPrintSetting::NumberText(double AValue)
{
    return QLocale().toString(AValue, 'g', 12);
}

// QLocale accepts words such as "inf" and "nan" as numbers, hence the extra test for a finite
// value. AValue keeps its old content on failure.
bool TfLightGraphPrintSetting::ParseNumber(const QString &AText, double &AValue)
{
    bool ok = false;
    const double v = QLocale().toDouble(AText.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    AValue = v;
    return true;
}

// AStore may be null; the choices then start from the defaults of TGraphPrintSettings and nothing
// is saved on OK. A copy of AParams is kept as the base of the result, so members that the dialog
// doesn't edit pass through unchanged.
TfLightGraphPrintSetting::TfLightGraphPrintSetting(const TGraphPrintParams &AParams, AppRegIni *AStore, QWidget *AParent)
    : QDialog(AParent), m_params(AParams), m_store(AStore)
{
    setObjectName(QStringLiteral("fLightGraphPrintSetting"));
    setWindowTitle(tr("Setting parameters for graph printout"));
    auto *root = new QVBoxLayout(this);
    auto *parts = new QHBoxLayout;
    auto *leftCol = new QVBoxLayout;
    // The Build methods create the controls and set the member pointers, so all three must have
    // run before anything below fills or connects a control.
    leftCol->addWidget(BuildXPart());
    leftCol->addWidget(BuildMarginsPart());
    parts->addLayout(leftCol);
    parts->addWidget(BuildYPart());
    root->addLayout(parts);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BbOK = new QPushButton(tr("&OK"), this);
    BbOK->setObjectName(QStringLiteral("BbOK"));
    BbOK->setDefault(true);
    BbCancel = new QPushButton(tr("&Cancel"), this);
    BbCancel->setObjectName(QStringLiteral("BbCancel"));
    buttons->addWidget(BbOK);
    buttons->addWidget(BbCancel);
    root->addLayout(buttons);
    connect(BbOK, &QPushButton::clicked, this, &TfLightGraphPrintSetting::BbOKClick);
    connect(BbCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The date fields are as wide as their text and show it from its first digit.
    for (auto [e, value] : {std::pair{EdStart, AParams.XStart}, std::pair{EdEnd, AParams.XEnd}}) {
        e->setText(DateTimeText(value));
        const QFontMetrics fm(e->font());
        // Room for the text and two more digits, plus the frame on both sides and a few spare
        // pixels.
        e->setMinimumWidth(fm.horizontalAdvance(e->text() + QStringLiteral("00")) + 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);
        e->setCursorPosition(0);
    }
    EdYMin->setText(NumberText(AParams.YMin));
    EdYMax->setText(NumberText(AParams.YMax));
    EdY2Min->setText(NumberText(AParams.Y2Min));
    EdY2Max->setText(NumberText(AParams.Y2Max));
    // Without a second axis its row is hidden, and BbOKClick skips these fields by the same HasY2
    // flag. The casts give the list one common element type, which the loop needs.
    for (QWidget *w : {static_cast<QWidget *>(LabY2Min), static_cast<QWidget *>(LabY2Max),
                       static_cast<QWidget *>(EdY2Min), static_cast<QWidget *>(EdY2Max)})
        w->setVisible(AParams.HasY2);
    TGraphPrintSettings stored;
    if (m_store)
        stored.Read(*m_store);
    LoadSettings(stored);
    // Connected after LoadSettings, so filling the controls triggers no updates; the single call
    // at the end sets the first state. Changing a choice fires twice, for the button going off and
    // the one going on, which does no harm because UpdateEnabled only reads the current state.
    for (auto *r : {RbXEntire, RbXScreen, RbXFromTo, RbYAuto, RbYManual, RbYScreen})
        connect(r, &QRadioButton::toggled, this, &TfLightGraphPrintSetting::UpdateEnabled);
    connect(CbPageSize, &QCheckBox::toggled, this, &TfLightGraphPrintSetting::UpdateEnabled);
    UpdateEnabled();
}

QWidget *TfLightGraphPrintSetting::BuildXPart()
{
    auto *box = new QGroupBox(tr("X Axis:"), this);
    auto *g = new QGridLayout(box);
    RbXEntire = radio(box, "RbXEntire", tr("Entire record"), tr("Entire record will be on the print out"));
    RbXScreen = radio(box, "RbXScreen", tr("On the screen"), tr("Printout will contain record displayed on the screen"));
    RbXFromTo = radio(box, "RbXFromTo", tr("From - to:"), tr("Print from - to:"));
    auto *group = new QButtonGroup(box);
    for (auto *r : {RbXEntire, RbXScreen, RbXFromTo})
        group->addButton(r);
    RbXEntire->setChecked(true);
    g->addWidget(RbXEntire, 0, 0, 1, 3);
    g->addWidget(RbXScreen, 1, 0, 1, 3);
    g->addWidget(RbXFromTo, 2, 0, 1, 3);
    EdStart = edit(box, "EdStart", tr("Print start"));
    EdEnd = edit(box, "EdEnd", tr("Print end"));
    g->addWidget(new QLabel(tr("Start"), box), 3, 0);
    g->addWidget(EdStart, 3, 1, 1, 2);
    g->addWidget(new QLabel(tr("End"), box), 4, 0);
    g->addWidget(EdEnd, 4, 1, 1, 2);
    CbPageSize = new QCheckBox(tr("Adjusted page size:"), box);
    CbPageSize->setObjectName(QStringLiteral("CbPageSize"));
    CbPageSize->setToolTip(tr("Pages of fixed size"));
    SePageSize = spin(box, "SePageSize", 1, 60, tr("One page length"));
    CbPageUnit = new QComboBox(box);
    CbPageUnit->setObjectName(QStringLiteral("CbPageUnit"));
    // The position in this list is what gets stored as PageSizeUnit: 0 minutes, 1 hours, 2 days.
    // Reordering the entries would change the meaning of settings already saved.
    CbPageUnit->addItems({tr("minutes"), tr("hours"), tr("days")});
    g->addWidget(CbPageSize, 5, 0);
    g->addWidget(SePageSize, 5, 1);
    g->addWidget(CbPageUnit, 5, 2);
    auto *lines = new QGroupBox(tr("Line width:"), box);
    auto *lg = new QGridLayout(lines);
    SeLineGraph = spin(lines, "SeLineGraph", 1, 10, tr("Line width for printing graph"));
    SeLineAxes = spin(lines, "SeLineAxes", 1, 10, tr("Line width for printing axis"));
    SeLineGrids = spin(lines, "SeLineGrids", 1, 10, tr("Line width for printing grid"));
    lg->addWidget(new QLabel(tr("Graph"), lines), 0, 0);
    lg->addWidget(SeLineGraph, 0, 1);
    lg->addWidget(new QLabel(tr("Axes"), lines), 0, 2);
    lg->addWidget(SeLineAxes, 0, 3);
    lg->addWidget(new QLabel(tr("Grids"), lines), 0, 4);
    lg->addWidget(SeLineGrids, 0, 5);
    g->addWidget(lines, 6, 0, 1, 3);
    return box;
}

QWidget *TfLightGraphPrintSetting::BuildYPart()
{
    auto *box = new QGroupBox(tr("Y Axis:"), this);
    auto *g = new QGridLayout(box);
    RbYAuto = radio(box, "RbYAuto", tr("Auto scale"), tr("Scale is automatically defined for entire graph display"));
    RbYManual = radio(box, "RbYManual", tr("Manual scale:"), tr("Manual scale"));
    RbYScreen = radio(box, "RbYScreen", tr("Scale as on the screen"), tr("Record from screen is printed out"));
    auto *group = new QButtonGroup(box);
    for (auto *r : {RbYAuto, RbYManual, RbYScreen})
        group->addButton(r);
    RbYAuto->setChecked(true);
    g->addWidget(RbYAuto, 0, 0, 1, 4);
    g->addWidget(RbYManual, 1, 0, 1, 4);
    LabYMin = new QLabel(tr("Y od:"), box);
    LabYMax = new QLabel(tr("do:"), box);
    LabY2Min = new QLabel(tr("Y_2 od:"), box);
    LabY2Max = new QLabel(tr("do:"), box);
    EdYMin = edit(box, "EdYMin", tr("Vertical axis minimum"));
    EdYMax = edit(box, "EdYMax", tr("Vertical axis maximum"));
    EdY2Min = edit(box, "EdY2Min", tr("Second vertical axis minimum"));
    EdY2Max = edit(box, "EdY2Max", tr("Second vertical axis maximum"));
    g->addWidget(LabYMin, 2, 0);
    g->addWidget(EdYMin, 2, 1);
    g->addWidget(LabYMax, 2, 2);
    g->addWidget(EdYMax, 2, 3);
    g->addWidget(LabY2Min, 3, 0);
    g->addWidget(EdY2Min, 3, 1);
    g->addWidget(LabY2Max, 3, 2);
    g->addWidget(EdY2Max, 3, 3);
    g->addWidget(RbYScreen, 4, 0, 1, 4);
    CbSelectedOnly = new QCheckBox(tr("Print selected channels only"), box);
    CbSelectedOnly->setObjectName(QStringLiteral("CbSelectedOnly"));
    g->addWidget(CbSelectedOnly, 5, 0, 1, 4);
    RbAllTogether = radio(box, "RbAllTogether", tr("All channels together"), {});
    RbEachSeparately = radio(box, "RbEachSeparately", tr("Each channel separately"), {});
    // These two buttons share their parent with the three scale buttons. Radio buttons of one
    // parent exclude each other by default, so without separate groups choosing a channel mode
    // would clear the scale choice.
    auto *chGroup = new QButtonGroup(box);
    chGroup->addButton(RbAllTogether);
    chGroup->addButton(RbEachSeparately);
    RbAllTogether->setChecked(true);
    g->addWidget(RbAllTogether, 6, 0, 1, 4);
    g->addWidget(RbEachSeparately, 7, 0, 1, 4);
    CbAlarm = new QCheckBox(tr("Print alarms"), box);
    CbAlarm->setObjectName(QStringLiteral("CbAlarm"));
    g->addWidget(CbAlarm, 8, 0, 1, 4);
    // The empty row below the last control takes up spare height, which keeps the rows above close
    // together.
    g->setRowStretch(9, 1);
    return box;
}

// Lays out two margins per row, each taking three columns: caption, box and unit. Bottom has r =
// 3, so it lands in row 3 / 2 = 1, starting at column (3 % 2) * 3 = 3.
QWidget *TfLightGraphPrintSetting::BuildMarginsPart()
{
    auto *box = new QGroupBox(tr("Margins:"), this);
    auto *g = new QGridLayout(box);
    SeLeft = spin(box, "SeLeft", 0, 100);
    SeRight = spin(box, "SeRight", 0, 100);
    SeTop = spin(box, "SeTop", 0, 80);
    SeBottom = spin(box, "SeBottom", 0, 80);
    const std::pair<QString, QSpinBox *> rows[] = {
        {tr("Left:"), SeLeft}, {tr("Right:"), SeRight}, {tr("Top:"), SeTop}, {tr("Bottom:"), SeBottom}};
    int r = 0;
    for (const auto &[caption, sb] : rows) {
        g->addWidget(new QLabel(caption, box), r / 2, (r % 2) * 3);
        g->addWidget(sb, r / 2, (r % 2) * 3 + 1);
        g->addWidget(new QLabel(tr("mm"), box), r / 2, (r % 2) * 3 + 2);
        ++r;
    }
    return box;
}

// The scale codes are 2 for typed limits, 1 for the screen and anything else for the first choice,
// so an unknown stored code falls back to the entire record or auto scale. Settings() is the
// reverse and must use the same codes.
void TfLightGraphPrintSetting::LoadSettings(const TGraphPrintSettings &v)
{
    (v.XScale == 2 ? RbXFromTo : v.XScale == 1 ? RbXScreen : RbXEntire)->setChecked(true);
    (v.YScale == 2 ? RbYManual : v.YScale == 1 ? RbYScreen : RbYAuto)->setChecked(true);
    CbPageSize->setChecked(v.PageSizeEnable);
    SePageSize->setValue(v.PageSizeAmount);
    // An index outside the list leaves the combo box with no selection, index -1. Settings() and
    // BbOKClick both allow for that.
    CbPageUnit->setCurrentIndex(v.PageSizeUnit);
    CbAlarm->setChecked(v.Alarm);
    CbSelectedOnly->setChecked(v.SelectedChannelsOnly);
    SeLineGraph->setValue(v.LineGraph);
    SeLineAxes->setValue(v.LineAxes);
    SeLineGrids->setValue(v.LineGrids);
    SeLeft->setValue(v.GraphLeft);
    SeRight->setValue(v.GraphRight);
    SeTop->setValue(v.GraphTop);
    SeBottom->setValue(v.GraphBottom);
    (v.ChanSeparately ? RbEachSeparately : RbAllTogether)->setChecked(true);
}

TGraphPrintSettings TfLightGraphPrintSetting::Settings() const
{
    TGraphPrintSettings v;
    v.XScale = RbXFromTo->isChecked() ? 2 : RbXScreen->isChecked() ? 1 : 0;
    v.YScale = RbYManual->isChecked() ? 2 : RbYScreen->isChecked() ? 1 : 0;
    v.PageSizeUnit = CbPageUnit->currentIndex();
    // Needs the unit read just before: a page size without a unit counts as switched off.
    v.PageSizeEnable = CbPageSize->isChecked() && v.PageSizeUnit >= 0;
    v.PageSizeAmount = SePageSize->value();
    v.Alarm = CbAlarm->isChecked();
    v.SelectedChannelsOnly = CbSelectedOnly->isChecked();
    v.LineGraph = SeLineGraph->value();
    v.LineAxes = SeLineAxes->value();
    v.LineGrids = SeLineGrids->value();
    v.GraphLeft = SeLeft->value();
    v.GraphRight = SeRight->value();
    v.GraphTop = SeTop->value();
    v.GraphBottom = SeBottom->value();
    v.ChanSeparately = RbEachSeparately->isChecked();
    return v;
}

// Greys out the fields that the current choices don't use. Their contents stay, so switching back
// brings the typed values into use again. The second axis fields are handled even when hidden,
// since visibility is set separately.
void TfLightGraphPrintSetting::UpdateEnabled()
{
    const bool fromTo = RbXFromTo->isChecked();
    EdStart->setEnabled(fromTo);
    EdEnd->setEnabled(fromTo);
    const bool manual = RbYManual->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(LabYMin), static_cast<QWidget *>(LabYMax),
                       static_cast<QWidget *>(LabY2Min), static_cast<QWidget *>(LabY2Max),
                       static_cast<QWidget *>(EdYMin), static_cast<QWidget *>(EdYMax),
                       static_cast<QWidget *>(EdY2Min), static_cast<QWidget *>(EdY2Max)})
        w->setEnabled(manual);
    SePageSize->setEnabled(CbPageSize->isChecked());
    CbPageUnit->setEnabled(CbPageSize->isChecked());
}

// Reads one field as a date or a number. On failure it selects the whole text, so that typing
// replaces it, tells the error and leaves AValue alone; the caller then only has to return.
bool TfLightGraphPrintSetting::ReadEdit(QLineEdit *AEdit, bool ADateTime, double &AValue)
{
    const bool ok = ADateTime ? ParseDateTime(AEdit->text(), AValue) : ParseNumber(AEdit->text(), AValue);
    if (ok)
        return true;
    AEdit->setFocus();
    AEdit->selectAll();
    const QString text = ADateTime ? tr("'%1' is not a valid date and time").arg(AEdit->text())
                                   : tr("'%1' is not a valid floating point value").arg(AEdit->text());
    uiSeam().error(this, tr("Error"), text);
    return false;
}

void TfLightGraphPrintSetting::BbOKClick()
{
    // Everything is read into a copy. When a later field fails, the values already taken from
    // earlier ones are dropped and the dialog's parameters stay as they were.
    TGraphPrintParams p = m_params;
    // Only fields in use are read, so bad text in a greyed-out one can't block OK. The || stops at
    // the first failure, which gives one message at a time.
    if (RbXFromTo->isChecked()) {
        if (!ReadEdit(EdStart, true, p.XStart) || !ReadEdit(EdEnd, true, p.XEnd))
            return;
    }
    if (RbYManual->isChecked()) {
        if (!ReadEdit(EdYMin, false, p.YMin) || !ReadEdit(EdYMax, false, p.YMax))
            return;
        if (p.HasY2 && (!ReadEdit(EdY2Min, false, p.Y2Min) || !ReadEdit(EdY2Max, false, p.Y2Max)))
            return;
    }
    // Must come before Settings() is taken, and it also makes the box show that no page size
    // applies.
    if (CbPageUnit->currentIndex() < 0)
        CbPageSize->setChecked(false);
    const TGraphPrintSettings v = Settings();
    // Reached only when every field in use could be read. The typed dates and axis limits are not
    // among the settings filled here; they go back through the parameters alone.
    if (m_store)
        v.Write(*m_store);
    p.LineGraph = v.LineGraph;
    p.LineAxes = v.LineAxes;
    p.LineGrids = v.LineGrids;
    p.PageSeconds = v.PageSeconds();
    p.ChanSeparately = v.ChanSeparately;
    p.XScale = std::uint8_t(v.XScale);
    p.YScale = std::uint8_t(v.YScale);
    p.Alarm = v.Alarm;
    p.GraphLeft = v.GraphLeft;
    p.GraphRight = v.GraphRight;
    p.GraphTop = v.GraphTop;
    p.GraphBottom = v.GraphBottom;
    p.SelectedChannelsOnly = v.SelectedChannelsOnly;
    // Has to precede accept(), because ShowPrintSettings fetches the parameters as soon as the
    // dialog has returned.
    m_params = p;
    accept();
}

// Returns true only when the dialog was accepted; otherwise AParams is left untouched. A function
// in ExecHook must therefore return QDialog::Accepted for its changes to count.
bool ShowPrintSettings(TGraphPrintParams &AParams, QWidget *AParent)
{
    TfLightGraphPrintSetting dlg(AParams, GraphPrintStore(), AParent);
    const int result = TfLightGraphPrintSetting::ExecHook ? TfLightGraphPrintSetting::ExecHook(&dlg) : dlg.exec();
    if (result != QDialog::Accepted)
        return false;
    AParams = dlg.Params();
    return true;
}
