/*
 * Turns a mouse position over the chart into a status text and a hint. Off the plot, the status
 * names the legend or an axis. Over a series, the status tells the time and value under the
 * cursor, while the hint tells the stored value or state of the point found. The number and date
 * helpers write both in the default locale.
 */
#include "graph/chart/ChartHover.h"

#include "graph/chart/ChartView.h"
#include "graph/window/TGraphSeriesModel.h"
#include "platform/ResourceStrings.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

QString TChartHover::FormatValue(double value, const QString &format)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const int point = format.indexOf(QLatin1Char('.'));
    int minDec = 0, maxDec = 0;
    if (point >= 0)
        for (int i = point + 1; i < format.size(); ++i) {
            const QChar c = format.at(i);
            // A '0' raises the minimum to all places counted so far: "0.0#" gives 1 to 2 decimals,
            // but "0.#0" gives exactly 2.
            if (c == QLatin1Char('0'))
                minDec = ++maxDec;
            else if (c == QLatin1Char('#'))
                ++maxDec;
            else
                break;
        }
    QLocale loc;
    // A comma anywhere in the format turns group separators on; without one they are left out.
    if (format.contains(QLatin1Char(',')))
        loc.setNumberOptions(loc.numberOptions() & ~QLocale::NumberOptions(QLocale::OmitGroupSeparator));
    else
        loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
    QString s = loc.toString(value, 'f', maxDec);
    if (maxDec > minDec) {
        const QString sep = loc.decimalPoint();
        const int at = s.indexOf(sep);
        if (at >= 0) {
            int keep = s.size();
            // Optional zeros are cut from the end down to minDec: 2.5 with "0.0##" goes from
            // "2.500" to "2.5". When no decimal is left the separator goes too, so 3 with "0.##"
            // becomes "3".
            while (keep > at + sep.size() + minDec && s.at(keep - 1) == QLatin1Char('0'))
                --keep;
            if (keep == at + sep.size())
                keep = at;
            s.truncate(keep);
        }
    }
    // A small negative value can round to "-0", such as -0.001 with "0.##".
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString TChartHover::DateTimeText(TDateTime value)
{
    const QLocale loc;
    QString timeFormat = loc.timeFormat(QLocale::LongFormat);
    // The long form names the time zone; the shown times are wall-clock times without one.
    timeFormat.remove(QLatin1Char('t'));
    const QDateTime d = dt::toQDateTime(value);
    return loc.toString(d.date(), QLocale::ShortFormat) + QLatin1Char(' ') + loc.toString(d.time(), timeFormat.trimmed());
}

TChartHoverInfo TChartHover::At(const TChartView &view, const TGraphSeriesModel &series, const QPoint &pos)
{
    TChartHoverInfo r;
    const TChartModel *m = view.Model();
    if (!m)
        return r;
    const QRect plot = view.PlotRect();
    if (view.LegendRect().contains(pos)) {
        r.StatusText = rs(rsid::GrPartLegend);
        return r;
    }
    if (!plot.contains(pos)) {
        double top, bottom;
        // The left axis's vertical span serves for both side axes.
        view.AxisPixelSpan(axLeft, top, bottom);
        if (pos.y() > plot.bottom() && pos.x() >= plot.left() && pos.x() <= plot.right())
            r.StatusText = rs(rsid::GrPartBottomAxis);
        else if (pos.x() < plot.left() && pos.y() >= top && pos.y() <= bottom)
            r.StatusText = rs(rsid::GrPartLeftAxis);
        else if (pos.x() > plot.right() && pos.y() >= top && pos.y() <= bottom && m->AxisInUse(axRight))
            r.StatusText = rs(rsid::GrPartRightAxis);
        return r;
    }
    int point = -1;
    const int s = view.SeriesAt(pos, &point);
    // The index found in the view is also used in the series model, so one beyond its count is
    // dropped.
    if (s < 0 || s >= series.Count())
        return r;
    r.Series = s;
    r.Point = point;
    const TChartSeries &cs = m->Series(s);
    const SeriesLook &l = cs.Look;
    // A series on a custom axis is drawn as a band, where a height is no value to read; it gets a
    // hint but no status text.
    const bool onBand = m->IsCustomAxis(l.VertAxis);
    if (!onBand) {
        const double x = view.PixelToValue(l.HorizAxis, pos.x());
        const double y = view.PixelToValue(l.VertAxis, pos.y());
        r.StatusText = QLatin1Char('[') + DateTimeText(x) + QLatin1Char(' ') + FormatValue(y, l.ValueFormat)
            + QStringLiteral("] ") + l.Title + QLatin1Char(' ') + l.Identifier;
    }
    // The hint tells the value of the point nearest in time; on a band its state text.
    if (point >= 0) {
        const double y = cs.Data[point].Y;
        if (onBand && !series.Info(s).IsAlarm) {
            const AxisLook &band = m->Axis(l.VertAxis);
            // Item 0 is the text for zero and item 1 for any other value; with too few items the
            // hint stays empty.
            const std::size_t item = y != 0 ? 1 : 0;
            if (item < band.Items.size()) {
                // Cuts a leading index in brackets, so "[1] Open" shows as "Open".
                static const QRegularExpression index(QStringLiteral("^\\[\\d*\\]\\s*"));
                r.HintText = band.Items[item].Text;
                r.HintText.remove(index);
            }
        } else if (onBand) {
            // An alarm line is drawn only while its alarm is on.
            r.HintText = rs(rsid::GrLegendOn);
        } else {
            r.HintText = FormatValue(y, l.ValueFormat);
        }
    }
    return r;
}
