#pragma once
// Series titles name the sections of the stored chart properties ("$Ser$" + title), whose
// section names match without regard to letter case and surrounding blanks. A title that
// would break its section line, or share its section with another series, is refused.
#include <QString>

class TChartModel;

// The title as it is kept: without surrounding blanks.
QString CleanSeriesTitle(const QString &title);
// Whether series may take the title: no "]", no line break, and no other series of the chart
// with the same title (letter case and surrounding blanks aside).
bool SeriesTitleAllowed(const TChartModel &chart, int series, const QString &title);
