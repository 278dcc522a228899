#pragma once
// What a graph printout is made of: the parameters chosen in the print settings dialog, the
// "Printing" settings they come from, and the page plan that divides the printout into time
// slices and channel sets. No widgets here: the preview and the printer loop read the plan.
#include <QString>
#include <cstdint>
#include <vector>

class AppRegIni;

// The parameters handed from the settings dialog to the preview.
struct TGraphPrintParams {
    int LineGraph = 1, LineAxes = 1, LineGrids = 1;  // line widths (kept as settings only)
    int PageSeconds = 0;                             // length of one page; 0: no time division
    bool ChanSeparately = false;                     // one channel per page
    bool SelectedChannelsOnly = true;                // only series shown in the window
    std::uint8_t XScale = 0;                         // 0 entire record, 1 as on the screen, 2 from-to
    std::uint8_t YScale = 0;                         // 0 automatic, 1 as on the screen, 2 manual
    double XStart = 0, XEnd = 0;                     // TDateTime days
    double YMin = 0, YMax = 0, Y2Min = 0, Y2Max = 0;
    bool Alarm = true;                               // alarm series are printed
    int GraphLeft = 0, GraphRight = 0, GraphTop = 0, GraphBottom = 0;  // page margins, mm
    bool HasY2 = false;                              // the right axis is visible
};

// The "Printing" section of the program's settings: what the dialog shows when it opens and
// writes on OK.
struct TGraphPrintSettings {
    int XScale = 0;  // 0 "Entire record", 1 "On the screen", 2 "From - to:"
    int YScale = 0;  // 0 "Auto scale", 1 "Scale as on the screen", 2 "Manual scale:"
    bool PageSizeEnable = false;
    int PageSizeAmount = 1;
    int PageSizeUnit = -1;  // 0 minutes, 1 hours, 2 days, -1 none
    bool Alarm = false;
    bool SelectedChannelsOnly = false;
    int LineGraph = 1, LineAxes = 1, LineGrids = 1;
    int GraphLeft = 10, GraphRight = 10, GraphTop = 10, GraphBottom = 10;
    bool ChanSeparately = false;

    static const char *const Section;  // "Printing"
    void Read(const AppRegIni &AStore);
    void Write(AppRegIni &AStore) const;
    // Seconds of one page: 0 unless the page size is enabled with a unit.
    int PageSeconds() const;
};

// The settings store of the print dialog: the program's own unless a test set another.
AppRegIni *GraphPrintStore();
void SetGraphPrintStore(AppRegIni *AStore);

// What the plan needs to know of one series of the chart.
struct TPrintSeriesRole {
    bool IsAlarm = false;  // an alarm series follows the channel series before it
    int CurveNumber = 0;
};

// Whole seconds between two times, counted in pages of APageSeconds; never fewer than 1.
int CountTimePages(double ALo, double AHi, int APageSeconds);

class TGraphPagePlan {
public:
    int TimePages = 1;
    int ChannelPages = 1;
    double PageStart = 0;  // start of the first time slice
    int PageSeconds = 0;
    bool ChanSeparately = false;
    bool SelectedChannelsOnly = true;
    bool PrintAlarms = true;
    std::vector<bool> ShownAtStart;  // each series' visibility when the printout began
    std::vector<TPrintSeriesRole> Roles;

    int PageCount() const { return TimePages * ChannelPages; }
    // Time pages run fastest: pages 1..TimePages belong to the first channel set.
    int TimePageOf(int APage) const { return (APage - 1) % TimePages + 1; }
    int ChannelPageOf(int APage) const { return (APage - 1) / TimePages + 1; }
    // The time slice of a page; false when the printout has one time page only (the bottom
    // axis then keeps the range chosen for the printout).
    bool PageRange(int APage, double &ALo, double &AHi) const;
    // The visibility of every series on a page.
    std::vector<bool> PageVisibility(int APage) const;
};

// The time ranges a plan can be cut from.
struct TGraphPrintRanges {
    double DataLo = 0, DataHi = 0;      // lowest and highest X of all series
    double ScreenLo = 0, ScreenHi = 0;  // the bottom axis as shown
};

// The page plan of a printout with the dialog's parameters.
TGraphPagePlan PlanGraphPages(const TGraphPrintParams &AParams, const std::vector<TPrintSeriesRole> &ARoles,
                              const std::vector<bool> &AShownAtStart, const TGraphPrintRanges &ARanges);
// The plan of "Print current screen": one page of the chart as it is.
TGraphPagePlan PlanCurrentScreen(const std::vector<TPrintSeriesRole> &ARoles, const std::vector<bool> &AShownAtStart);
