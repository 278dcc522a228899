#pragma once
// What the graph window tells about the chart under the mouse: the status text of the element
// under the pointer ("[<date-time> <value>] <title> <id>" over a value line) and the value
// hint shown beside the pointer while value hints are on.
#include "platform/TDateTime.h"

#include <QPoint>
#include <QString>

class TChartView;
class TGraphSeriesModel;

struct TChartHoverInfo {
    int Series = -1;  // series under the pointer, -1 when none
    int Point = -1;   // its point nearest in time
    QString StatusText;
    QString HintText;
};

class TChartHover {
public:
    static TChartHoverInfo At(const TChartView &view, const TGraphSeriesModel &series, const QPoint &pos);
    // A number in a value format such as "#,##0.###" (grouping when the format has a comma,
    // at least as many decimals as zeros after the point and at most as many digits).
    static QString FormatValue(double value, const QString &format);
    // Date and time in the user's short date and long time form.
    static QString DateTimeText(TDateTime value);
};
