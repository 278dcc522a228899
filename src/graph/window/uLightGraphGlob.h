#pragma once
// Shared pieces of the graph: display modes, the series palette, time units, small classes
// and helpers used by the graph window, its series model and its stores.
#include "graph/chart/ChartLook.h"
#include "graph/chart/GraphAnnotation.h"
#include "platform/TDateTime.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TChartModel;

enum TGraphDisplayMode : std::uint8_t {
    gdmDataFile = 0,
    gdmDataFileLoading = 1,
    gdmLoggerLive = 2,
    gdmLoggerView = 3,
    gdmReserved = 4,
    gdmDatabase = 5,
    gdmOnline = 6,
    gdmOnlineView = 7,
};

// Series colours by curve number mod 16.
extern const std::array<TColor, 16> SeriesPalette;
TColor SeriesColor(int curveNumber);

// Time units of the display range dialog.
inline constexpr int TimeUnitCount = 4;
extern const std::array<const char *, TimeUnitCount> TimeUnitNames;   // "minutes" ... "weeks"
extern const std::array<int, TimeUnitCount> TimeUnitMinutes;          // 1, 60, 1440, 10080
extern const std::array<double, TimeUnitCount> TimeUnitDays;          // 1/1440 ... 7

// A display width in days offered as a count of the largest unit that divides it exactly in
// whole minutes (1.5 days -> 36 hours).
void SplitDisplayWidth(double widthDays, int &count, int &unit);

class TObjectColor {
public:
    explicit TObjectColor(TColor AColor) : Color(AColor) {}
    TColor Color;
};

class TColorSchema {
public:
    bool Enabled = false;
    int Count() const { return int(m_items.size()); }
    TObjectColor *Items(int i) const { return m_items.at(std::size_t(i)).get(); }
    void Add(TColor c) { m_items.push_back(std::make_unique<TObjectColor>(c)); }
    void Clear() { m_items.clear(); }
private:
    std::vector<std::unique_ptr<TObjectColor>> m_items;
};

// The four limit lines a template applies.
struct TChartToolsHelper {
    ColorLineLook LimitLineHi, LimitLineLo, LimitLine2Hi, LimitLine2Lo;
};

struct TDisplayTemplateRecord {
    QString Name;
    QString FileName;
};

// The series is drawn on a custom vertical axis (a state band).
bool IsOnCustomVertAxis(const TChartModel &chart, int series);

// Back picture kind of a file extension: "BMP" 1, "JPG"/"JPEG" 2, "PNG" 3, "GIF" 4, else 0.
int BackImageKindOf(const QString &extension);
void SetBackImageKind(TChartModel &chart, const QString &extension);

// The chart language codes, in table order (1-based in the table, 0-based here).
extern const std::array<const char *, 34> ChartLanguageCodes;
// Index of the program language (the message text "EN", upper-cased) in the table, searched
// from the last entry back; -1 when it is not there (the chart keeps English).
int FindChartLanguage(const QString &code);
// Chooses the chart texts' language from the program language; returns the table index.
int SelectChartLanguage();

// Lists the entries matching the comma-separated masks in a folder (and its subfolders when
// Recursive), a folder before its subfolders; raises std::runtime_error with the stated texts.
void SearchFileInDirectory(QString SearchDir, const QString &Masks, bool Recursive,
                           const std::function<void(void *)> &OnProgress, void *Data,
                           QStringList *FoundFiles);
// Creation (0), last write (1) or last access (2) time of a file in UTC.
bool GetFileTimeAsSystemTime(const QString &FileName, int Kind, QDateTime &Time);
