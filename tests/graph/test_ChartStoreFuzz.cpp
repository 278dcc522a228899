// Mutated chart settings files: the reader never crashes or hangs, and what it assigns stays
// within what the chart can hold (a bounded number of annotations and text lines).
#include "graph/chart/ChartModel.h"
#include "graph/store/TGraphPropSaveManager.h"

#include "TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <random>

namespace {

QByteArray mutate(const QByteArray &base, std::mt19937 &rng)
{
    QByteArray s = base;
    const char pieces[][16] = {"=", "[", "]", "\r", "\n", "0x", "-", "2000000000", "$Ant$",
                               "Count=", "nan", "1e308", ",", "\xC3", "\x00"};
    const int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits && !s.isEmpty(); ++e) {
        const qsizetype at = qsizetype(rng() % std::uint32_t(s.size()));
        switch (rng() % 5) {
        case 0: s[at] = char(rng() % 256); break;
        case 1: s.remove(at, qsizetype(1 + rng() % 64)); break;
        case 2: s.insert(at, pieces[rng() % std::size(pieces)]); break;
        case 3: s.insert(at, s.mid(qsizetype(rng() % std::uint32_t(s.size())), 200)); break;
        default: s.truncate(at); break;
        }
    }
    return s;
}

} // namespace

TEST(ChartStoreFuzz, MutatedFilesLoadWithoutCrashOrHang)
{
    const QString golden = quortest::dataDir() + "/chart-look-golden.gpr";
    QFile g(golden);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray base = g.readAll();
    quortest::ScratchDir dir;
    const QString file = dir.file("fuzz.gpr");
    std::mt19937 rng(20261216);
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    // A few thousand files, bounded in time on a slow machine; the sanitizer build is several
    // times slower, so it is held to fewer.
    const int wanted = quortest::UnderSanitizers ? 400 : 2000;
    const int minimum = quortest::UnderSanitizers ? 50 : 500;
    for (; runs < wanted && timer.elapsed() < 10000; ++runs) {
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(mutate(base, rng));
        }
        TChartModel c;
        c.AddCustomAxis(AxisLook{});
        c.AddSeries().Look.Title = QStringLiteral("Dev1 Ch1 [°C]");
        TGraphPropSaveManager store;
        store.FileName = file;
        store.Kind = int(rng() % 8);
        if (store.OpenStore() != 0)
            continue;
        double width = 1;
        store.LoadChartLook(c, width, runs % 2 == 0);
        int count = 0, selected = 0;
        store.LoadTitleAndAnnotations(c, count, selected);
        ASSERT_LE(c.Annotations.size(), 200u);
        for (const AnnotationLook &a : c.Annotations)
            ASSERT_LE(a.Text.size(), 1000);
        store.CloseStore();
    }
    EXPECT_GT(runs, minimum);
}
