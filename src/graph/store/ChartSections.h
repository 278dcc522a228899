#pragma once
// The keys of each chart element's section, in the order the writer writes them, with the
// reader defaults. One function per element serves both directions (ChartSectionIo): writing
// it stores the look; reading it assigns every key the element's section holds to the look
// passed in (values the file does not describe stay as they are).
#include "graph/store/ChartSectionIo.h"

// What a section's keys depend on besides the look: the graph window's display mode and
// whether a template is being applied.
struct ChartSectionContext {
    int Kind = 0;
    bool ApplyingTemplate = false;
};

void TitleSectionIo(ChartSectionIo &io, TitleLook &t);
// The back picture is handled by the store (its file lives beside the settings file).
void PanelSectionIo(ChartSectionIo &io, PanelLook &p);
void ZoomSectionIo(ChartSectionIo &io, ZoomLook &z);
void LegendSectionIo(ChartSectionIo &io, LegendLook &l);
void AxisSectionIo(ChartSectionIo &io, AxisLook &a, const ChartSectionContext &ctx);
void SeriesSectionIo(ChartSectionIo &io, SeriesLook &s, const ChartSectionContext &ctx);
void AnnotationSectionIo(ChartSectionIo &io, AnnotationLook &a);

// The axis range rule on its own, for the writer and the reader. Kinds 2, 3, 6 and 7 are the
// live ones, whose automatic axes keep following the data.
bool AxisRangeWrittenAutomatic(int kind, bool automatic);
