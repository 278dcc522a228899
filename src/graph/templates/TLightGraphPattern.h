#pragma once
// Graph templates: a named chart look for the history graph, kept as a chart settings file in
// the template folder ("<data folder>/Graph/Pattern/"), listed in the index "source.gpl".
// The entry "default" is built in: its look is the program's standard look and has no file.
#include "graph/chart/ChartLook.h"
#include "platform/TDateTime.h"

#include <QString>
#include <array>
#include <memory>
#include <vector>

class TLightGraphPatternInfo {
public:
    TLightGraphPatternInfo(const QString &AName, const QString &ALink) : Name(AName), Link(ALink) {}
    QString Name;
    QString Link;
    // The built-in entry: it is never read from or written to a file.
    bool IsDefault() const;
};

class TLightGraphPatternList {
public:
    int DefaultIndex = -1;
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    TLightGraphPatternInfo &Items(int i) { return *m_items.at(std::size_t(i)); }
    const TLightGraphPatternInfo &Items(int i) const { return *m_items.at(std::size_t(i)); }
    int Add(const QString &AName, const QString &ALink);
    void Delete(int i);
    void Clear();
    // The current entry, nullptr when there is none.
    const TLightGraphPatternInfo *Current() const;
    // Index of the entry of that exact name, -1 when none.
    int IndexOfName(const QString &AName) const;

private:
    std::vector<std::unique_ptr<TLightGraphPatternInfo>> m_items;
};

// Axis ranges of a template. RangeEnabled bits: 0 left, 1 right, 2 bottom.
class TPatternAxesSettings {
public:
    double LeftMin = 0, LeftMax = 100;
    double RightMin = 0, RightMax = 100;
    TDateTime BottomMin = 0, BottomMax = 4000.0;
    bool LeftAutomatic = true, RightAutomatic = true, BottomAutomatic = true;
    unsigned RangeEnabled = 0;
    bool PatternInterval = false;
    int PatternIntervalLength = 60;  // minutes

    static constexpr unsigned reLeft = 1, reRight = 2, reBottom = 4;
    bool Enabled(unsigned bit) const { return (RangeEnabled & bit) != 0; }
};

class TPatternSeriesSettings {
public:
    int PenWidth = 1;
    bool ShowInLegend = false;  // carried by the editor, neither stored nor applied
};

class TPatternLimitLine {
public:
    TPatternLimitLine(bool AEnabled, double AValue, TColor AColor)
        : Enabled(AEnabled), Value(AValue), Color(AColor) {}
    bool Enabled;
    double Value;
    TColor Color;
};

class TPatternAdditionalSettings {
public:
    QString ReportTitle;
    TPatternLimitLine LimitLineHi{false, 100.0, 255};
    TPatternLimitLine LimitLineLo{false, 0.0, 16711680};
    TPatternLimitLine LimitLine2Hi{false, 100.0, 255};
    TPatternLimitLine LimitLine2Lo{false, 0.0, 16711680};
    // The four lines in the order of the chart's limit lines.
    std::array<TPatternLimitLine *, 4> Lines() { return {&LimitLineHi, &LimitLineLo, &LimitLine2Hi, &LimitLine2Lo}; }
};

// Names of the built-in entry and of its link as the index holds them.
inline constexpr const char *DefaultPatternName = "default";
inline constexpr const char *DefaultPatternLink = "default.gpn";

// "<data folder>/Graph/Pattern/" (with the slash).
QString PatternFolder();
QString PatternIndexFile();
// The file a link names: the link itself when it exists; else, for a link written elsewhere
// (another machine, a moved data folder), the file of that name in the template folder when
// it exists; else the link as it stands. Empty for the built-in entry.
QString PatternFilePath(const TLightGraphPatternInfo &AInfo);

// The index file. The folder is created when missing; the index gets the built-in entry when
// it has none. Never raises: an unreadable index reads as empty.
void LoadPatternList(TLightGraphPatternList &AList);
// Writes the index through a temporary file that replaces it only when complete; false (and
// a logged message) when it cannot be written.
bool SavePatternList(const TLightGraphPatternList &AList);
// Writes the built-in entry as [Pattern0] and the count grown by one into the index.
void AddDefaultPattern(int &ACount);
// "item<N>.gpn" in the template folder, N the smallest number from 1 whose file does not exist.
QString NewPatternFileName();
