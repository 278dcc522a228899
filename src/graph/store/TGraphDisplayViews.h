#pragma once
// The display views of a graph window: the view "Last" (the look the window had when it was
// last closed) and any further views of the views index. The online graph loads "Last" when
// it opens and writes it when it closes, so the user's look changes are kept.
#include "graph/store/TGraphPropSaveManager.h"

class TChartModel;

class TGraphDisplayViews {
public:
    std::vector<TDisplayTemplateRecord> DisplayViews;
    int CurrentView = 0;
    TGraphPropSaveManager Store;

    // "<data folder>/Templates/quor": the views of the online graph.
    static QString OnlineViewsFolder();

    // Fills the list from the folder's index, loads the look of "Last" when it exists and
    // writes it at once when it does not. False when that write failed.
    bool InitDisplayViews(TChartModel &chart, double &displayWidth, const QString &folder,
                          int kind);
    // Loads the current view's look and puts the chart in the shape the window needs.
    bool LoadGraphProps(TChartModel &chart, double &displayWidth);
    // Writes the chart's look to the current view's file (the old file stays until the new
    // one is complete). False when it cannot be written.
    bool SaveGraphProps(const TChartModel &chart, double displayWidth);
    // The window closes: "Last" becomes the current view and gets the look; stale "*.par"
    // files of the views folder go. False when the look could not be written.
    bool FormHide(const TChartModel &chart, double displayWidth);
};
