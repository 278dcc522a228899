#pragma once
// What is selected on the chart in the graph window's selection mode: the clicked part and, by
// part, which axis, series, title or annotation it is. The element menus, the inspector and the
// element editors all work on this one record.

enum class TChartPart {
    None,
    Legend,
    Axis,
    Series,
    Title,
    Foot,
    Background,
    SeriesMarks,
    SubTitle,
    SubFoot,
};

struct TChartSelection {
    TChartPart Part = TChartPart::None;
    int Axis = -1;        // index into TChartModel::Axes (part Axis)
    int Series = -1;      // series index (part Series or SeriesMarks)
    int Annotation = -1;  // index into TChartModel::Annotations; set with part None
};
