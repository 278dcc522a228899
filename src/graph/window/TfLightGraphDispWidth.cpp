/*
 * Edits the display width and the ranges of two Y axes in one dialog. The constructor splits the
 * width into a count and a unit and builds the controls, Result() multiplies the two back and lays
 * the entered values over a copy of the initial range, and ShowDisplayRange runs the dialog and
 * hands the outcome back through its reference parameters.
 */
#include "graph/window/TfLightGraphDispWidth.h"

#include "graph/window/uLightGraphGlob.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

// Empty by default, which makes ShowDisplayRange run the real dialog; a hook must return
// QDialog::Accepted for the entered values to be taken.
std::function<int(TfLightGraphDispWidth *)> TfLightGraphDispWidth::ExecHook;

namespace {
QDoubleSpinBox *valueEdit(QWidget *parent, double v)
{
    auto *e = new QDoubleSpinBox(parent);
    e->setDecimals(3);
    // Set before the value, since the default range of 0 to 99.99 would cut it. The value is
    // rounded to three decimals, so 0.0004 shows and returns as 0.
    e->setRange(-1e12, 1e12);
    e->setValue(v);
    return e;
}
} // namespace

TfLightGraphDispWidth::TfLightGraphDispWidth(const TDisplayRange &current, bool XOnly, bool HasY2, QWidget *parent)
    : QDialog(parent), m_current(current)
{
    setWindowTitle(tr("Display axes range"));
    auto *root = new QVBoxLayout(this);

    GbX = new QGroupBox(tr("Select X axis range"), this);
    auto *xl = new QHBoxLayout(GbX);
    SeCount = new QSpinBox(GbX);
    SeCount->setRange(1, 10000);
    CbUnit = new QComboBox(GbX);
    for (const char *n : TimeUnitNames)
        CbUnit->addItem(tr(n));
    int count = 0, unit = 0;
    SplitDisplayWidth(current.DisplayWidth, count, unit);
    // The spin box clamps to 1..10000, so a count of 0 shows as 1.
    SeCount->setValue(std::abs(count));
    CbUnit->setCurrentIndex(unit);
    xl->addWidget(SeCount);
    xl->addWidget(CbUnit);
    root->addWidget(GbX);

    auto makeY = [&](const QString &title, bool autoOn, double s, double e, QCheckBox *&cb, QDoubleSpinBox *&es,
                     QDoubleSpinBox *&ee, QLabel **ls, QLabel **le) {
        auto *g = new QGroupBox(title, this);
        auto *f = new QFormLayout(g);
        cb = new QCheckBox(tr("Automatic range"), g);
        cb->setChecked(autoOn);
        es = valueEdit(g, s);
        ee = valueEdit(g, e);
        auto *l1 = new QLabel(tr("Axis start value:"), g);
        auto *l2 = new QLabel(tr("Axis end value:"), g);
        f->addRow(cb);
        f->addRow(l1, es);
        f->addRow(l2, ee);
        if (ls)
            *ls = l1;
        if (le)
            *le = l2;
        // Connected after setChecked: the first group is built while the second one's controls are
        // still unassigned, and UpdateEnabled uses both.
        connect(cb, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
        root->addWidget(g);
        return g;
    };
    GbY = makeY(tr("Select Y axis range"), current.LeftAuto, current.LeftStart, current.LeftEnd, CbAuto, EdStart,
                EdEnd, nullptr, nullptr);
    GbY2 = makeY(tr("Select 2nd Y axis range"), current.RightAuto, current.RightStart, current.RightEnd, CbAuto2,
                 EdStart2, EdEnd2, &LabStart2, &LabEnd2);
    // Hidden groups are still built, so UpdateEnabled and Result can use their controls without
    // null checks.
    GbY->setVisible(!XOnly);
    GbY2->setVisible(!XOnly && HasY2);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
    UpdateEnabled();
}

void TfLightGraphDispWidth::UpdateEnabled()
{
    EdStart->setEnabled(!CbAuto->isChecked());
    EdEnd->setEnabled(!CbAuto->isChecked());
    for (QWidget *w : {static_cast<QWidget *>(EdStart2), static_cast<QWidget *>(EdEnd2),
                       static_cast<QWidget *>(LabStart2), static_cast<QWidget *>(LabEnd2)})
        w->setEnabled(!CbAuto2->isChecked());
}

TDisplayRange TfLightGraphDispWidth::Result() const
{
    TDisplayRange r = m_current;
    // The combo index picks the days per unit; the clamp turns -1, no selection, into 0. A count
    // of 2 at index 1 gives 2 * TimeUnitDays[1].
    r.DisplayWidth = std::abs(SeCount->value()) * TimeUnitDays[std::size_t(std::clamp(CbUnit->currentIndex(), 0, 3))];
    r.LeftAuto = CbAuto->isChecked();
    r.LeftStart = EdStart->value();
    r.LeftEnd = EdEnd->value();
    r.RightAuto = CbAuto2->isChecked();
    r.RightStart = EdStart2->value();
    r.RightEnd = EdEnd2->value();
    return r;
}

void ShowDisplayRange(const TDisplayRange &Current, int &ModalResult, bool XOnly, TDisplayRange &New, bool HasY2)
{
    TfLightGraphDispWidth dlg(Current, XOnly, HasY2);
    // Assigned first so that New holds the unchanged range after a cancel.
    New = Current;
    ModalResult = TfLightGraphDispWidth::ExecHook ? TfLightGraphDispWidth::ExecHook(&dlg) : dlg.exec();
    if (ModalResult == QDialog::Accepted)
        New = dlg.Result();
}
