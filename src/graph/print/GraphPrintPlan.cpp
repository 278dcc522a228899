/*
 * Loads and stores the print settings and works out how many pages a graph printout has and which
 * time slice and series belong on each. PlanGraphPages and PlanCurrentScreen copy the series roles
 * and their visibility into the plan, and PageRange and PageVisibility answer from those copies,
 * so the chart can be altered page by page without changing later answers. The settings store is a
 * pointer shared by the whole program and is not owned here.
 */
#include "graph/print/GraphPrintPlan.h"

#include "model/QuorAppFolders.h"
#include "platform/AppRegIni.h"

#include <algorithm>
#include <cmath>

const char *const TGraphPrintSettings::Section = "Printing";

namespace {
AppRegIni *g_store = nullptr;
bool g_storeSet = false;
} // namespace

AppRegIni *GraphPrintStore()
{
    return g_storeSet ? g_store : QuorAppFolders::AppRegIni.get();
}

void SetGraphPrintStore(AppRegIni *AStore)
{
    // A null store clears the override, and GraphPrintStore then returns the program's own store
    // again. Only the pointer is kept, so a store set here must outlive its use or be reset first.
    g_store = AStore;
    g_storeSet = AStore != nullptr;
}

void TGraphPrintSettings::Read(const AppRegIni &AStore)
{
    const QString s = QLatin1String(Section);
    // Every stored choice comes back, "From - to:" and "Manual scale:" included; anything
    // unknown is the first choice.
    auto choice = [](int v) { return v == 1 || v == 2 ? v : 0; };
    XScale = choice(AStore.ReadInteger(s, "XScale", 0));
    YScale = choice(AStore.ReadInteger(s, "YScale", 0));
    PageSizeEnable = AStore.ReadBool(s, "PageSizeEnable", false);
    // Amounts outside the range move to the nearest limit: 0 becomes 1 and 90 becomes 60.
    PageSizeAmount = std::clamp(AStore.ReadInteger(s, "PageSizeAmount", 1), 1, 60);
    PageSizeUnit = AStore.ReadInteger(s, "PageSizeUnit", -1);
    // An unknown unit becomes "none" instead of the nearest unit, so PageSeconds returns 0 and the
    // printout is not divided by time.
    if (PageSizeUnit < -1 || PageSizeUnit > 2)
        PageSizeUnit = -1;
    Alarm = AStore.ReadBool(s, "Alarm", false);
    SelectedChannelsOnly = AStore.ReadBool(s, "SelectedChannelsOnly", false);
    LineGraph = std::clamp(AStore.ReadInteger(s, "LineGraph", 1), 1, 10);
    LineAxes = std::clamp(AStore.ReadInteger(s, "LineAxes", 1), 1, 10);
    LineGrids = std::clamp(AStore.ReadInteger(s, "LineGrids", 1), 1, 10);
    GraphLeft = std::clamp(AStore.ReadInteger(s, "GraphLeft", 10), 0, 100);
    GraphRight = std::clamp(AStore.ReadInteger(s, "GraphRight", 10), 0, 100);
    GraphTop = std::clamp(AStore.ReadInteger(s, "GraphTop", 10), 0, 80);
    GraphBottom = std::clamp(AStore.ReadInteger(s, "GraphBottom", 10), 0, 80);
    ChanSeparately = AStore.ReadBool(s, "ChanSeparately", false);
}

void TGraphPrintSettings::Write(AppRegIni &AStore) const
{
    const QString s = QLatin1String(Section);
    AStore.WriteInteger(s, "XScale", XScale == 1 || XScale == 2 ? XScale : 0);
    AStore.WriteInteger(s, "YScale", YScale == 1 || YScale == 2 ? YScale : 0);
    // A page size without a unit is stored as switched off, because PageSeconds gives 0 for it in
    // any case.
    AStore.WriteBool(s, "PageSizeEnable", PageSizeEnable && PageSizeUnit >= 0);
    AStore.WriteInteger(s, "PageSizeAmount", PageSizeAmount);
    AStore.WriteInteger(s, "PageSizeUnit", PageSizeUnit);
    AStore.WriteBool(s, "Alarm", Alarm);
    AStore.WriteBool(s, "SelectedChannelsOnly", SelectedChannelsOnly);
    AStore.WriteInteger(s, "LineGraph", LineGraph);
    AStore.WriteInteger(s, "LineAxes", LineAxes);
    AStore.WriteInteger(s, "LineGrids", LineGrids);
    AStore.WriteInteger(s, "GraphLeft", GraphLeft);
    AStore.WriteInteger(s, "GraphRight", GraphRight);
    AStore.WriteInteger(s, "GraphTop", GraphTop);
    AStore.WriteInteger(s, "GraphBottom", GraphBottom);
    AStore.WriteBool(s, "ChanSeparately", ChanSeparately);
    AStore.UpdateFile();
}

int TGraphPrintSettings::PageSeconds() const
{
    if (!PageSizeEnable)
        return 0;
    static const int unit[] = {60, 3600, 86400};
    // An amount of 3 with unit 1 gives 3 * 3600 = 10800 seconds. The largest amount Read lets
    // through, 60 days, is 5184000 seconds and fits an int.
    return PageSizeUnit >= 0 && PageSizeUnit <= 2 ? PageSizeAmount * unit[PageSizeUnit] : 0;
}

int CountTimePages(double ALo, double AHi, int APageSeconds)
{
    // An empty, reversed or non-finite range counts as one page, and the first test keeps the
    // division below away from zero.
    if (APageSeconds <= 0 || !std::isfinite(ALo) || !std::isfinite(AHi) || AHi <= ALo)
        return 1;
    // Whole seconds; a hair of rounding in the day fractions must not cost or add a second.
    const double seconds = std::floor((AHi - ALo) * 86400.0 + 1e-4);
    // A started page counts as a whole one: 9000 seconds in pages of 3600 are 2.5, so 3 pages,
    // while exactly 7200 seconds are 2.
    const double pages = std::ceil(seconds / APageSeconds);
    // A range too long to print page by page is cut at a count a person could still page.
    return int(std::clamp(pages, 1.0, 100000.0));
}

bool TGraphPagePlan::PageRange(int APage, double &ALo, double &AHi) const
{
    // ALo and AHi stay untouched here, so the caller may read them only after true.
    if (TimePages <= 1)
        return false;
    const int t = TimePageOf(APage);
    // Slices follow each other without a gap: with hourly pages the first runs from PageStart to
    // PageStart + 1/24 day, and the second begins there. The last slice keeps its full length even
    // where the range ends earlier.
    ALo = PageStart + (t - 1) * double(PageSeconds) / 86400.0;
    AHi = PageStart + t * double(PageSeconds) / 86400.0;
    return true;
}

std::vector<bool> TGraphPagePlan::PageVisibility(int APage) const
{
    const std::size_t n = Roles.size();
    std::vector<bool> vis(n, false);
    const int channelPage = ChannelPageOf(APage);
    // A series without an entry in ShownAtStart counts as hidden.
    auto shown = [this](std::size_t i) { return i < ShownAtStart.size() && ShownAtStart[i]; };
    int eligible = 0;
    int owner = -1;  // the channel series the following alarm series belong to
    for (std::size_t i = 0; i < n; ++i) {
        if (!Roles[i].IsAlarm) {
            owner = int(i);
            if (ChanSeparately) {
                // Only channels that qualify are numbered, so a hidden one takes no page. With
                // three channels shown, hidden and shown and only selected ones wanted, the third
                // gets number 2 and stands alone on the second channel page.
                if (!SelectedChannelsOnly || shown(i))
                    vis[i] = ++eligible == channelPage;
            } else {
                vis[i] = SelectedChannelsOnly ? shown(i) : true;
            }
            continue;
        }
        // An alarm series needs the nearest channel before it to be on this page and to have the
        // same curve number. Channels must therefore come before their alarms in Roles; an alarm
        // without such a channel stays hidden.
        const bool ownerShown = owner >= 0 && Roles[std::size_t(owner)].CurveNumber == Roles[i].CurveNumber
                                && vis[std::size_t(owner)];
        vis[i] = ownerShown && PrintAlarms && (!SelectedChannelsOnly || shown(i));
    }
    return vis;
}

TGraphPagePlan PlanGraphPages(const TGraphPrintParams &AParams, const std::vector<TPrintSeriesRole> &ARoles,
                              const std::vector<bool> &AShownAtStart, const TGraphPrintRanges &ARanges)
{
    TGraphPagePlan plan;
    plan.Roles = ARoles;
    plan.ShownAtStart = AShownAtStart;
    plan.ShownAtStart.resize(ARoles.size(), false);
    plan.ChanSeparately = AParams.ChanSeparately;
    plan.SelectedChannelsOnly = AParams.SelectedChannelsOnly;
    plan.PrintAlarms = AParams.Alarm;
    plan.PageSeconds = AParams.PageSeconds;
    // Channels are counted by the same test that PageVisibility uses to number them. If the two
    // differed, channels would get no page or pages would stay empty.
    if (AParams.ChanSeparately) {
        int channels = 0;
        for (std::size_t i = 0; i < ARoles.size(); ++i)
            channels += !ARoles[i].IsAlarm && (!AParams.SelectedChannelsOnly || plan.ShownAtStart[i]);
        // Nothing to print is still one (empty) page, never a preview of no pages.
        plan.ChannelPages = std::max(1, channels);
    }
    // The screen range is the starting value and stays in force for XScale 1.
    double lo = ARanges.ScreenLo, hi = ARanges.ScreenHi;
    if (AParams.XScale == 0) {
        // The whole record is sliced from its first sample, not from where the screen was.
        lo = ARanges.DataLo;
        hi = ARanges.DataHi;
    } else if (AParams.XScale == 2) {
        lo = AParams.XStart;
        hi = AParams.XEnd;
    }
    plan.PageStart = lo;
    if (AParams.PageSeconds > 0)
        plan.TimePages = CountTimePages(lo, hi, AParams.PageSeconds);
    return plan;
}

// The page counts keep their default of 1 and PageSeconds stays 0, so PageRange returns false and
// the bottom axis is left alone. PageVisibility then repeats what was shown at the start, except
// that an alarm series also needs its channel shown.
TGraphPagePlan PlanCurrentScreen(const std::vector<TPrintSeriesRole> &ARoles, const std::vector<bool> &AShownAtStart)
{
    TGraphPagePlan plan;
    plan.Roles = ARoles;
    plan.ShownAtStart = AShownAtStart;
    plan.ShownAtStart.resize(ARoles.size(), false);
    plan.SelectedChannelsOnly = true;
    plan.ChanSeparately = false;
    plan.PrintAlarms = true;
    return plan;
}
