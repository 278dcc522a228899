/*
 * Decides whether a title can name a series' section, comparing cleaned titles, so " Rate" and
 * "RATE " clash.
 */
#include "graph/store/SeriesTitleRule.h"

#include "graph/chart/ChartModel.h"

QString CleanSeriesTitle(const QString &title) { return title.trimmed(); }

bool SeriesTitleAllowed(const TChartModel &chart, int series, const QString &title)
{
    const QString t = CleanSeriesTitle(title);
    if (t.contains(QLatin1Char(']')) || t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r')))
        return false;
    // The series itself is skipped, so it may keep its title or change only its letter case.
    for (int i = 0; i < chart.SeriesCount(); ++i)
        if (i != series && CleanSeriesTitle(chart.Series(i).Look.Title).compare(t, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}
