/*
 * Turns small inputs into indexes, codes or lists: a curve number into a colour, a width into a
 * count and unit, an extension into a picture kind, a folder into matching paths. Nothing here
 * keeps state between calls, so the functions need no set order. The extension and language
 * lookups report a miss by value (0 or -1), while the folder search throws on bad arguments.
 * SetBackImageKind is the one function that changes the chart it is given.
 */
#include "graph/window/uLightGraphGlob.h"

#include "graph/chart/ChartModel.h"
#include "platform/ResourceStrings.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <stdexcept>

const std::array<TColor, 16> SeriesPalette = {
    RGBToColor(255, 0, 0),     RGBToColor(0, 128, 0),     RGBToColor(0, 0, 255),
    RGBToColor(255, 0, 255),   RGBToColor(0, 128, 128),   RGBToColor(0, 0, 128),
    RGBToColor(128, 0, 0),     RGBToColor(0, 255, 0),     RGBToColor(128, 128, 0),
    RGBToColor(128, 0, 128),   RGBToColor(255, 128, 0),   RGBToColor(128, 128, 128),
    RGBToColor(0, 255, 255),   RGBToColor(0, 0, 0),       RGBToColor(192, 220, 192),
    RGBToColor(166, 202, 240),
};

TColor SeriesColor(int curveNumber)
{
    // The remainder keeps the sign in C++, so a negative curve number is lifted back into 0..15:
    // -1 gives -1, then 15, and 17 gives 1.
    const int i = ((curveNumber % 16) + 16) % 16;
    return SeriesPalette[std::size_t(i)];
}

const std::array<const char *, TimeUnitCount> TimeUnitNames = {"minutes", "hours", "days", "weeks"};
const std::array<int, TimeUnitCount> TimeUnitMinutes = {1, 60, 1440, 10080};
const std::array<double, TimeUnitCount> TimeUnitDays = {1.0 / 1440, 1.0 / 24, 1, 7};

void SplitDisplayWidth(double widthDays, int &count, int &unit)
{
    // Rounding to whole minutes absorbs the error of the short divisor, which the exact
    // divisibility test below depends on. The sign is dropped. 14 days gives 20160 minutes, so 2
    // weeks; 0.0625 days gives 90, which only the minute divides; zero gives 0 weeks.
    const double m = std::nearbyint(widthDays / 0.0006944444444);
    const long long minutes = std::llabs((long long)m);
    for (int u = TimeUnitCount - 1; u >= 0; --u) {
        if (minutes % TimeUnitMinutes[std::size_t(u)] == 0) {
            unit = u;
            count = int(minutes / TimeUnitMinutes[std::size_t(u)]);
            return;
        }
    }
    unit = 0;
    count = int(minutes);
}

bool IsOnCustomVertAxis(const TChartModel &chart, int series)
{
    // An index outside the chart, such as -1 for no series, counts as not custom.
    if (series < 0 || series >= chart.SeriesCount())
        return false;
    return chart.IsCustomAxis(chart.Series(series).Look.VertAxis);
}

int BackImageKindOf(const QString &extension)
{
    QString e = extension.toUpper();
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    if (e == QLatin1String("BMP"))
        return 1;
    if (e == QLatin1String("JPG") || e == QLatin1String("JPEG"))
        return 2;
    if (e == QLatin1String("PNG"))
        return 3;
    if (e == QLatin1String("GIF"))
        return 4;
    return 0;
}

void SetBackImageKind(TChartModel &chart, const QString &extension)
{
    chart.Panel.BackImageKind = BackImageKindOf(extension);
}

const std::array<const char *, 34> ChartLanguageCodes = {
    "PTB", "CAT", "CHS", "CH", "DAN", "NL", "FR", "DE", "IT", "PT", "RUS", "ES",
    "SV", "NO", "JPN", "PLK", "SLV", "TRK", "HUN", "GLC", "AR", "HEB", "UKR", "KOR",
    "IND", "FIN", "SKY", "ELL", "ROM", "SRB", "FAR", "CSY", "HIN", "URD"};

int FindChartLanguage(const QString &code)
{
    const QString c = code.toUpper();
    for (int i = int(ChartLanguageCodes.size()) - 1; i >= 0; --i)
        if (c == QLatin1String(ChartLanguageCodes[std::size_t(i)]))
            return i;
    return -1;
}

int SelectChartLanguage()
{
    // The chart's own words are few and come from the message table, which follows the
    // program language already; the index tells which language the chart texts are in.
    return FindChartLanguage(rs(rsid::LanguageCode));
}

void SearchFileInDirectory(QString SearchDir, const QString &Masks, bool Recursive,
                           const std::function<void(void *)> &OnProgress, void *Data,
                           QStringList *FoundFiles)
{
    if (!FoundFiles)
        throw std::runtime_error("SearchFileInDirectory - string list FoundFiles was not inicialized.");
    // Paths are built below by plain concatenation, so the folder has to end with a separator.
    if (!SearchDir.endsWith(QLatin1Char('/')) && !SearchDir.endsWith(QLatin1Char('\\')))
        SearchDir += QLatin1Char('/');
    if (!QFileInfo(SearchDir).isDir())
        throw std::runtime_error("SearchFileInDirectory - directory SearchDir does not exist.");
    // Blank parts are dropped, so "*.csv, ,*.txt" yields two masks.
    QStringList masks;
    for (const QString &m : Masks.split(QLatin1Char(',')))
        if (!m.trimmed().isEmpty())
            masks << m.trimmed();
    if (masks.isEmpty())
        throw std::runtime_error("SearchFileInDirectory - Mask not entered");
    QStringList stack{SearchDir};
    const auto all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden;
    while (!stack.isEmpty()) {
        const QString f = stack.takeLast();
        QDir dir(f);
        if (Recursive) {
            const auto subs = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
            // Pushed in reverse, so they come off in the order found.
            for (auto it = subs.rbegin(); it != subs.rend(); ++it)
                stack.append(f + it->fileName() + QLatin1Char('/'));
        }
        // The filter includes folders, so a subfolder whose name matches is listed too. Results
        // are grouped by mask, and an entry matching two masks is added twice.
        for (const QString &m : masks)
            for (const QFileInfo &fi : dir.entryInfoList({m}, all, QDir::Name))
                FoundFiles->append(f + fi.fileName());
        if (OnProgress)
            OnProgress(Data);
    }
}

bool GetFileTimeAsSystemTime(const QString &FileName, int Kind, QDateTime &Time)
{
    QFileInfo fi(FileName);
    if (!fi.exists() || fi.isDir())
        return false;
    // Kinds other than 1 and 2 read the creation time. A file system that does not record it
    // yields an invalid time; the result is then false and Time keeps its old value.
    QDateTime t = Kind == 1 ? fi.lastModified() : Kind == 2 ? fi.lastRead() : fi.birthTime();
    if (!t.isValid())
        return false;
    Time = t.toUTC();
    return true;
}
