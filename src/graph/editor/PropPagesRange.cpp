// The axis range pages of the element editor: values for a vertical axis, dates and times for
// the time axis. Both apply on "OK" only, and only a range whose minimum lies below its maximum.
#include "graph/editor/TfLightGraphPropEditorSettings.h"

#include "graph/chart/ChartModel.h"
#include "graph/chart/ChartView.h"
#include "platform/ResourceStrings.h"
#include "platform/TDateTime.h"
#include "platform/UiSeam.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimeEdit>
#include <cmath>

void TfLightGraphPropEditorSettings::BuildRangePages()
{
    m_panels[kYRange] = BuildYRangePage();
    m_panels[kXRange] = BuildXRangePage();
}

QWidget *TfLightGraphPropEditorSettings::BuildYRangePage()
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    const auto value = [&](const char *name) {
        auto *s = new QDoubleSpinBox(w);
        s->setObjectName(QLatin1String(name));
        s->setDecimals(3);
        s->setRange(-1e12, 1e12);
        return s;
    };
    seAxisMin = value("seAxisMin");
    seAxisMax = value("seAxisMax");
    f->addRow(tr("Axis min"), seAxisMin);
    f->addRow(tr("Axis max"), seAxisMax);
    return w;
}

QWidget *TfLightGraphPropEditorSettings::BuildXRangePage()
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    const auto row = [&](QDateEdit *&date, QTimeEdit *&time, const char *dateName, const char *timeName) {
        date = new QDateEdit(w);
        date->setObjectName(QLatin1String(dateName));
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        time = new QTimeEdit(w);
        time->setObjectName(QLatin1String(timeName));
        time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        auto *h = new QHBoxLayout;
        h->addWidget(new QLabel(tr("Date"), w));
        h->addWidget(date);
        h->addWidget(new QLabel(tr("Time"), w));
        h->addWidget(time);
        return h;
    };
    f->addRow(tr("Axis min"), row(deMinDate, teMinTime, "deMinDate", "teMinTime"));
    f->addRow(tr("Axis max"), row(deMaxDate, teMaxTime, "deMaxDate", "teMaxTime"));
    return w;
}

// The range the axis shows: its own while it is not automatic, else what the chart draws
// (the data extent before the chart has been laid out).
void TfLightGraphPropEditorSettings::ShownRange(int axis, double &lo, double &hi) const
{
    const AxisLook &a = m_model->Axis(axis);
    if (!a.Automatic) {
        lo = a.Minimum;
        hi = a.Maximum;
        return;
    }
    m_model->EffectiveRange(axis, lo, hi);
    if (!m_chart || m_chart->Model() != m_model || m_chart->PlotRect().width() < 10 || m_chart->PlotRect().height() < 10)
        return;
    double p0, p1;
    m_chart->AxisPixelSpan(axis, p0, p1);
    const double v0 = m_chart->PixelToValue(axis, p0), v1 = m_chart->PixelToValue(axis, p1);
    if (std::isfinite(v0) && std::isfinite(v1) && v0 != v1) {
        lo = std::min(v0, v1);
        hi = std::max(v0, v1);
    }
}

void TfLightGraphPropEditorSettings::FillRange(int kind)
{
    double lo, hi;
    ShownRange(m_selection.Axis, lo, hi);
    if (kind == kYRange) {
        seAxisMin->setValue(lo);
        seAxisMax->setValue(hi);
        return;
    }
    // The pickers show whole seconds.
    const auto at = [](double v) { return dt::toQDateTime(std::round(v * dt::SecsPerDay) / dt::SecsPerDay); };
    const QDateTime from = at(lo), to = at(hi);
    deMinDate->setDate(from.date());
    teMinTime->setTime(from.time());
    deMaxDate->setDate(to.date());
    teMaxTime->setTime(to.time());
}

bool TfLightGraphPropEditorSettings::ApplyRange()
{
    double lo, hi;
    if (m_kind == kYRange) {
        lo = seAxisMin->value();
        hi = seAxisMax->value();
    } else {
        lo = dt::fromQDateTime(deMinDate->date(), teMinTime->time());
        hi = dt::fromQDateTime(deMaxDate->date(), teMaxTime->time());
    }
    // A range whose minimum is not below its maximum cannot be drawn: the user corrects it.
    if (!(lo < hi)) {
        uiSeam().warning(m_host, rs(rsid::TplAxesRangeCaption), rs(rsid::TplAxesMinBelowMax));
        return false;
    }
    AxisLook &a = *Axis();
    a.Automatic = false;
    a.AutomaticMinimum = false;
    a.AutomaticMaximum = false;
    a.Minimum = lo;
    a.Maximum = hi;
    Touched();
    return true;
}

bool TfLightGraphPropEditorSettings::Apply()
{
    if (!CanShow(m_kind))
        return true;
    if (m_kind == kYRange || m_kind == kXRange)
        return ApplyRange();
    if (m_kind == kTitle) {
        QStringList lines = memoTitle->toPlainText().split(QLatin1Char('\n'));
        // A line break after the last line starts no line of its own.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        Title()->Text = lines;
        Touched();
    }
    return true;
}
