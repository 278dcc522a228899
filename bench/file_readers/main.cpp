// Reads each INI-based file of the program at two sizes, 1,000 lines and 100,000 lines (or the
// largest a reader accepts), and prints the time of the large file over the small one next to
// the cost per line. A reader that works in time proportional to its file keeps the ratio near
// the ratio of the sizes and the cost per line flat.
#include "db/uQuorDBKernel.h"
#include "graph/chart/ChartModel.h"
#include "graph/store/TGraphPropSaveManager.h"
#include "graph/templates/GraphTemplateStore.h"
#include "graph/templates/TLightGraphPattern.h"
#include "graph/window/uLightGraphGlob.h"
#include "model/QuorAppFolders.h"
#include "model/TQuorChanPresetList.h"
#include "platform/IniFile.h"
#include "ui/viewer/QuorChpFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int SmallLines = 1000;
constexpr int LargeLines = 100000;
// Chart settings and template files are refused above this many lines (not files of ours).
constexpr int ChartLines = 39000;
// Used on both sides of the preset case: presetFile writes it as the section name and the read in
// main passes it to Load. The two have to agree for the presets to belong to the requested
// section.
const QString PresetGuid = QStringLiteral("{1D2C3B4A-0000-1111-2222-333344445555}");

// Creates the parent folder first, since a reader's file may lie in subfolders (Graph/Pattern).
// Truncating lets the large file replace the small one at the same path. A failure is only
// reported on stderr.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A file of about ALines lines for each reader.
QByteArray codecFile(int ALines)
{
    QByteArray t;
    // Ten lines a section, one header and nine keys: 1,000 lines give 100 sections, numbered 0,
    // 10, 20 and so on.
    for (int i = 0; i < ALines; i += 10) {
        t += "[Section" + QByteArray::number(i) + "]\r\n";
        for (int k = 0; k < 9; ++k)
            t += "Key" + QByteArray::number(k) + "=value " + QByteArray::number(i + k) + "\r\n";
    }
    return t;
}

QByteArray chartFile(int ALines)
{
    // Annotations: the one chart section a file holds by the thousand.
    QByteArray t = "[General]\r\nMarginLeft=7\r\n[Annotation]\r\nCount=" + QByteArray::number(ALines / 5) + "\r\n";
    // Five lines an annotation, numbered from 1 up to the Count written above: 1,000 lines give
    // 200.
    for (int k = 1; k <= ALines / 5; ++k)
        t += "[$Ant$" + QByteArray::number(k) + "]\r\nText0=note " + QByteArray::number(k) +
             "\r\nLeft=10\r\nTop=20\r\nVisible=1\r\n";
    return t;
}

QByteArray indexFile(int ALines)
{
    // Three lines a pattern, so 1,000 gives 333. The sections count from 0, and T7, the default,
    // exists at both sizes.
    const int count = ALines / 3;
    QByteArray t = "[General]\r\nCount=" + QByteArray::number(count) + "\r\nDefault=T7\r\n";
    for (int n = 0; n < count; ++n)
        t += "[Pattern" + QByteArray::number(n) + "]\r\nName=T" + QByteArray::number(n) + "\r\nLink=item" +
             QByteArray::number(n) + ".gpn\r\n";
    return t;
}

QByteArray colourFile(int ALines)
{
    QByteArray t = "[ColorSchema]\r\nEnabled=1\r\n";
    // The remainder keeps each value below 2^24: i = 3000 gives 23,757,000, written as 6979784.
    // The product fits an int up to i = 271,181, far above ChartLines.
    for (int i = 0; i < ALines; ++i)
        t += "clr" + QByteArray::number(i) + "=" + QByteArray::number(i * 7919 % 16777216) + "\r\n";
    return t;
}

QByteArray presetFile(int ALines)
{
    QByteArray t = "[" + PresetGuid.toLatin1() + "]\r\n";
    // For example, i = 999 writes "Preset 999=500, 101js".
    for (int i = ALines - 1; i >= 0; --i)  // not in sorted order
        t += "Preset " + QByteArray::number(i) + "=" + QByteArray::number(i % 500 + 1) + ", " +
             QByteArray::number(i % 300 + 2) + "js\r\n";
    return t;
}

QByteArray connectionFile(int ALines)
{
    // The section with the settings comes last, behind ALines filler keys with empty values. Lines
    // end in a bare LF here, unlike the other generated files.
    QByteArray t = "[Other]\n";
    for (int i = 0; i < ALines; ++i)
        t += "k" + QByteArray::number(i) + "=\n";
    return t + "[Quor]\nDriverID=SQLite\nDatabase=/nonexistent/m.db\n";
}

// One row of the table in main: make gets a line count and returns the file's bytes, read gets the
// path they were written to.
struct Reader {
    const char *name;
    // Also the divisor for the cost per line of the large file.
    int largeLines;
    std::function<QByteArray(int)> make;
    std::function<void(const QString &)> read;
    // Relative to the temporary folder.
    QString fileName;
};

// The best of three reads, in milliseconds.
double timeRead(const Reader &r, const QString &path)
{
    // Starts above any real time, so the first read replaces it. The shortest of the three is the
    // one least disturbed by other work.
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        r.read(path);
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// The loaded values are dropped, as only the time counts. If the store does not open, nothing is
// loaded and the time covers just the attempt.
void readChart(const QString &path)
{
    TChartModel chart;
    TGraphPropSaveManager store;
    store.FileName = path;
    if (store.OpenStore() != 0)
        return;
    double width = 1;
    int count = 0, selected = 0;
    store.LoadChartLook(chart, width, false);
    store.LoadTitleAndAnnotations(chart, count, selected);
    store.CloseStore();
}

void readColours(const QString &path)
{
    TGraphPropSaveManager store;
    store.FileName = path;
    if (store.OpenStore() != 0)
        return;
    TPatternAxesSettings axes;
    TColorSchema colours;
    TPatternAdditionalSettings additional;
    TPatternSeriesSettings series;
    ReadTemplateSettings(store, axes, colours, additional, series);
    store.CloseStore();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Has to be set before the reads: the template index reader ignores its path argument and
    // calls LoadPatternList without one.
    QuorAppFolders::AppDataFolder = dir.path() + u'/';
    const std::vector<Reader> readers = {
        {"INI codec", LargeLines, codecFile, [](const QString &p) { const TIniFile ini(p); }, "codec.ini"},
        {"chart settings", ChartLines, chartFile, readChart, "chart.gpr"},
        {"template index", LargeLines, indexFile,
         [](const QString &) {
             TLightGraphPatternList list;
             LoadPatternList(list);
         },
         "Graph/Pattern/source.gpl"},
        {"template colour list", ChartLines, colourFile, readColours, "colours.gpn"},
        {"channel preset file", LargeLines, presetFile,
         [](const QString &p) {
             TQuorChanPresetList list;
             QuorChpFile::Load(p, PresetGuid, list);
         },
         "presets.chp"},
        {"connection file", LargeLines, connectionFile,
         [](const QString &p) {
             TConnParams params;
             TQuorDBKernel::ReadConnParsFile(p, params);
         },
         "conn.ini"},
    };
    std::printf("%-22s %10s %12s %8s %14s %14s\n", "reader", "lines", "ms (1,000)", "ratio", "us/line small",
                "us/line large");
    // Both sizes use the same path, so the small file is timed before the large one overwrites it.
    for (const Reader &r : readers) {
        const QString path = dir.filePath(r.fileName);
        writeFile(path, r.make(SmallLines));
        const double small = timeRead(r, path);
        writeFile(path, r.make(r.largeLines));
        const double large = timeRead(r, path);
        // Milliseconds times 1,000 over lines gives microseconds a line: 2 ms for 1,000 lines and
        // 200 ms for 100,000 are both 2 us, at ratio 100. With ChartLines the proportional ratio
        // is 39.
        std::printf("%-22s %10d %12.2f %8.1f %14.3f %14.3f   (%.1f ms)\n", r.name, r.largeLines, small, large / small,
                    small * 1000.0 / SmallLines, large * 1000.0 / r.largeLines, large);
    }
    std::printf("a linear reader: ratio near lines/1,000, the two costs per line alike\n");
    // No limit is checked, so the exit code does not depend on the figures.
    return 0;
}
