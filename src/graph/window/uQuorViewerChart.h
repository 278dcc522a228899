#pragma once
// Opening the graph window over loaded data: the history graph of an interval
// (TQUORViewerChart) and the live online graph fed at every online refresh (TQuorOnlineGraph,
// in uQuorOnLineGraph.h). Both read samples the same way (GraphSampleOf).
#include "graph/window/uLightGraph.h"
#include "model/TDataType.h"

#include <cmath>
#include <memory>

class QWidget;
class TFlatData;
class TFlatDataLists;
class TFlatItem;

// How a data type is drawn.
struct TGraphSeriesKind {
    bool Drawn = true;          // dtSensAlrm never is
    bool IsBinary = false;      // stairs on a state band
    bool HasAlarmSeries = false;
};
TGraphSeriesKind GraphSeriesKindOf(TDataType type, bool online);

// The value, validity and alarm flags of one sample as the graph draws it.
struct TGraphSample {
    double X = 0;
    double Value = 0;
    bool Valid = false;
    bool Interrupted = false;
    bool Alarm1 = false;
    bool Alarm2 = false;
};
TGraphSample GraphSampleOf(const TFlatItem &item, const TFlatData &data);

// Y rounded to a channel's decimals: (value / 10^-d) to the nearest integer, halves to even.
double RoundToDecimals(double value, int decimals);
// The same for many values of one channel: the step 10^-d is worked out once.
class TDecimalRounding {
public:
    explicit TDecimalRounding(int decimals);
    double operator()(double value) const { return std::nearbyint(value / m_step) * m_step; }
    double Step() const { return m_step; }

private:
    double m_step;
};

class TQUORViewerChart {
public:
    // Opens the history graph of the lists modally and returns when it is closed; does
    // nothing while a history graph is open. Note edits go to OnNoteChanged.
    // Held by a shared pointer, the lists are read by the series where they are (and kept
    // alive by them); otherwise the series copy the points.
    static void ShowChart(QWidget *Viewer, const TFlatDataLists &Lists, TFlatItemNoteEvent OnNoteChanged);
    static void ShowChart(QWidget *Viewer, const std::shared_ptr<const TFlatDataLists> &Lists,
                          TFlatItemNoteEvent OnNoteChanged);
    // Builds the series of the lists into a window in history mode (used by ShowChart).
    static void BuildSeries(TfGraphForm &Form, const TFlatDataLists &Lists);
    static void BuildSeries(TfGraphForm &Form, const std::shared_ptr<const TFlatDataLists> &Lists);

    TfGraphForm *Form = nullptr;

private:
    static void Show(QWidget *Viewer, const TFlatDataLists &Lists, const std::shared_ptr<const TFlatDataLists> &Keep,
                     TFlatItemNoteEvent OnNoteChanged);
};
