// Opens a history graph of 1,500,000 samples over 100 channels offscreen and replots it, scrolls
// it in scroll bar steps and in jumps, zooms it in and out, and does the same with 10,000
// samples; prints the times and their ratios against the targets, and the memory the graph
// takes beside the loaded samples. Times are CPU time of the whole process (the helper threads
// that build lines included), so that a busy machine does not count other programs' work.
// GRAPH_DRAW_ROUNDS sets the number of replots per figure (default 20).
//   QT_QPA_PLATFORM=offscreen bench_graph_draw [samples] [channels]
#include "graph/chart/ChartBulkMemory.h"
#include "graph/chart/ChartView.h"
#include "graph/window/uQuorViewerChart.h"
#include "model/TFlatBulkBlock.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"

#include <QApplication>
#include <algorithm>
#include <malloc.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// CPU time of the process (every thread), in the way of QElapsedTimer.
class CpuTimer {
public:
    void start() { m_t0 = now(); }
    void restart() { m_t0 = now(); }
    double nsecsElapsed() const { return now() - m_t0; }

private:
    static double now()
    {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    }
    double m_t0 = 0;
};

struct Data {
    std::vector<std::unique_ptr<TQuorChannelInfo>> channels;
    std::shared_ptr<TFlatDataLists> lists = std::make_shared<TFlatDataLists>();
};

// Bytes the process has allocated and not freed: the heap's, and the charts' own mappings of
// huge pages (pictures, value steps), which the heap does not see.
double liveBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd) + double(ChartBulkBytes());
}

void fill(Data &d, int samples, int channelCount)
{
    const int perChannel = samples / channelCount;
    const TDateTime start = dt::encodeDateTime(2026, 1, 1);
    // The samples lie as the load lays them out: every channel's items in one shared block.
    std::size_t shared = 0;
    for (int c = 0; c < channelCount; ++c)
        shared += TFlatBulkBlock::SliceBytes(std::size_t(perChannel) * TFlatItemList(c % 10 == 9 ? dtRqBin : dtRqAnlg).ItemSize());
    const std::shared_ptr<TFlatBulkBlock> block = TFlatBulkBlock::Allocate(shared);
    for (int c = 0; c < channelCount; ++c) {
        TDeviceChannel dc;
        dc.IdVirtualChannel = c + 1;
        dc.SerialNumber = 1000 + c;
        dc.DevType = 1;
        dc.DataType = c % 10 == 9 ? dtRqBin : dtRqAnlg;
        dc.UserDevName = QStringLiteral("Dev%1").arg(c + 1);
        dc.UserChanName = QStringLiteral("Ch%1").arg(c + 1);
        dc.DecimalPlaces = 1;
        d.channels.push_back(std::make_unique<TQuorChannelInfo>(dc));
        TQuorChannelInfo *ch = d.channels.back().get();
        ch->Selected = true;
        auto fd = std::make_unique<TFlatData>(ch);
        if (!fd->Items.ReserveIn(block, perChannel))
            fd->Items.Reserve(perChannel);
        for (int i = 0; i < perChannel; ++i) {
            TFlatItem &it = fd->Items.Add();
            it.ChannelInfo = ch;
            it.SetDateTime(start + i * dt::OneMinute);
            it.Interrupt = i % 5000 == 4999;
            if (auto *a = it.As<TFlatItemAnlg>()) {
                a->Value = 20 + c * 0.1 + 5 * std::sin(i / 300.0 + c);
                a->Alarm2 = a->Value > 24.5;
            }
            if (auto *b = it.As<TFlatItemBin>())
                b->State = (i / 700) % 2;
        }
        d.lists->Add(std::move(fd));
    }
}

struct Times {
    double open = 0, replot = 0, scroll = 0, scrollMax = 0, jump = 0, jumpMax = 0, zoom = 0, zoomMax = 0;
    double rest = 0; // the first replot after the scrolls, nothing changed
    double bytesPerSample = 0; // what the open window holds beside the samples
};

// Profiling aid: with GRAPH_DRAW_PERF_CTL naming the control fifo of `perf record --control`,
// the profile covers the opens only, or with GRAPH_DRAW_PERF_MOVES set the replots and moves.
void perfControl(const char *what, bool moves = false)
{
    if (moves != (std::getenv("GRAPH_DRAW_PERF_MOVES") != nullptr))
        return;
    if (const char *fifo = std::getenv("GRAPH_DRAW_PERF_CTL")) {
        if (FILE *f = std::fopen(fifo, "w")) {
            std::fputs(what, f);
            std::fclose(f);
        }
    }
}

Times measure(int samples, int channels)
{
    Data d;
    fill(d, samples, channels);
    Times t;
    CpuTimer timer;
    const double before = liveBytes();
    perfControl("enable\n");
    timer.start();
    auto form = std::make_unique<TfGraphForm>();
    form->SetDisplayMode(gdmDatabase);
    // As the viewer opens it: the series read the loaded samples, which they hold.
    TQUORViewerChart::BuildSeries(*form, std::shared_ptr<const TFlatDataLists>(d.lists));
    form->FillSeriesList();
    form->SeriesModel().SetSeriesClipping(-1);
    form->ArrangeToolbar();
    form->SeriesModel().LimitBinarySeries();
    form->resize(1600, 900);
    form->show();
    form->RefreshChart();
    t.open = timer.nsecsElapsed() / 1e6;
    perfControl("disable\n");
    t.bytesPerSample = (liveBytes() - before) / samples;

    const int rounds = std::getenv("GRAPH_DRAW_ROUNDS") ? std::atoi(std::getenv("GRAPH_DRAW_ROUNDS")) : 20;
    perfControl("enable\n", true);
    timer.restart();
    for (int i = 0; i < rounds; ++i)
        form->chMainChart->Refresh();
    t.replot = timer.nsecsElapsed() / 1e6 / rounds;

    // Replots after the time axis moved by 1 % of the data (a scroll bar step): the lines
    // thinned for the earlier position are moved while the view stays inside what was built.
    TChartModel &c = form->Chart();
    double lo, hi;
    c.EffectiveRange(axBottom, lo, hi);
    const double full = hi - lo, span = full * 0.5;
    c.Axis(axBottom).Automatic = false;
    auto showFrom = [&](double from) {
        c.Axis(axBottom).Minimum = lo + from;
        c.Axis(axBottom).Maximum = lo + from + span;
        form->chMainChart->Refresh();
    };
    showFrom(0);
    for (int i = 0; i < rounds; ++i) {
        timer.restart();
        showFrom(full * 0.01 * ((i + 1) % 40));
        const double ms = timer.nsecsElapsed() / 1e6;
        t.scroll += ms / rounds;
        t.scrollMax = std::max(t.scrollMax, ms);
    }
    // The view at rest (a hover mark, the legend): the lines a move drew straight onto the
    // plot are drawn once more, into the picture that the replots after it copy.
    timer.restart();
    form->chMainChart->Refresh();
    t.rest = timer.nsecsElapsed() / 1e6;
    // Jumps between the two ends of the data, a third of it shown: nothing built before is
    // in view, so every series is thinned anew (what every scroll cost before the built lines
    // were kept).
    const double jumpSpan = full / 3;
    for (int i = 0; i < rounds; ++i) {
        const double from = i % 2 == 0 ? 0 : full - jumpSpan;
        c.Axis(axBottom).Minimum = lo + from;
        c.Axis(axBottom).Maximum = lo + from + jumpSpan;
        timer.restart();
        form->chMainChart->Refresh();
        const double ms = timer.nsecsElapsed() / 1e6;
        t.jump += ms / rounds;
        t.jumpMax = std::max(t.jumpMax, ms);
    }
    // Zooms in and out around the middle, between a sixth and a half of the data shown: a
    // new scale each time, so every series is built anew.
    for (int i = 0; i < rounds; ++i) {
        const double part = (i % 3 == 0 ? 2 : i % 3 == 1 ? 4 : 6);
        c.Axis(axBottom).Minimum = lo + full / 2 - full / part / 2;
        c.Axis(axBottom).Maximum = lo + full / 2 + full / part / 2;
        timer.restart();
        form->chMainChart->Refresh();
        const double ms = timer.nsecsElapsed() / 1e6;
        t.zoom += ms / rounds;
        t.zoomMax = std::max(t.zoomMax, ms);
    }
    perfControl("disable\n", true);
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int samples = argc > 1 ? std::atoi(argv[1]) : 1500000;
    const int channels = argc > 2 ? std::atoi(argv[2]) : 100;
    measure(10000, channels);  // warm-up: fonts, caches
    const Times small = measure(10000, channels);
    const Times large = measure(samples, channels);
    std::printf("graph_draw: %d samples over %d channels, 1600x900 offscreen\n", samples, channels);
    std::printf("  open   %9.1f ms   (10000 samples: %7.1f ms)   ratio %6.2f\n", large.open, small.open,
                large.open / small.open);
    std::printf("  replot %9.2f ms   (10000 samples: %7.2f ms)   ratio %6.2f\n", large.replot, small.replot,
                large.replot / small.replot);
    std::printf("  scroll %9.2f ms   (10000 samples: %7.2f ms)   ratio %6.2f   slowest %6.2f ms\n", large.scroll,
                small.scroll, large.scroll / small.scroll, large.scrollMax);
    std::printf("  jump   %9.2f ms   (10000 samples: %7.2f ms)   ratio %6.2f   slowest %6.2f ms\n", large.jump,
                small.jump, large.jump / small.jump, large.jumpMax);
    std::printf("  zoom   %9.2f ms   (10000 samples: %7.2f ms)   ratio %6.2f   slowest %6.2f ms\n", large.zoom,
                small.zoom, large.zoom / small.zoom, large.zoomMax);
    std::printf("  first replot at rest after the scrolls %6.2f ms   (10000 samples: %6.2f ms)\n", large.rest, small.rest);
    std::printf("  scroll / replot %5.2f   jump / replot %5.2f   zoom / replot %5.2f\n", large.scroll / large.replot,
                large.jump / large.replot, large.zoom / large.replot);
    std::printf("  memory beside the samples %6.2f bytes a sample   (10000 samples: %6.2f)\n", large.bytesPerSample,
                small.bytesPerSample);
    // The targets, each figure on its own. The open may take 60 ms up to 1.5 million samples and
    // 300 ms at 15 million, in proportion between them; the memory is held to 4 bytes a sample
    // from 15 million.
    const double openLimit =
        samples <= 1500000 ? 60.0 : samples >= 15000000 ? 300.0 : 60.0 + 240.0 * (samples - 1500000) / 13500000.0;
    struct Target {
        const char *what;
        double value, limit;
    };
    const Target targets[] = {
        {"replot (ms)", large.replot, 4.0},
        {"replot / replot of 10000 samples", large.replot / small.replot, 1.5},
        {"slowest scroll (ms)", large.scrollMax, 10.0},
        {"slowest jump (ms)", large.jumpMax, 10.0},
        {"slowest zoom (ms)", large.zoomMax, 10.0},
        {"open (ms)", large.open, openLimit},
        // Only a large graph is held to it: a small one is mostly the window's own memory.
        {"memory beside the samples (B/sample)", large.bytesPerSample, samples >= 15000000 ? 4.0 : -1},
    };
    bool allMet = true;
    std::printf("  targets (CPU time):\n");
    for (const Target &t : targets) {
        if (t.limit < 0)
            continue;
        const bool met = t.value <= t.limit;
        allMet = allMet && met;
        std::printf("    %-38s %8.2f  <= %6.1f  %s\n", t.what, t.value, t.limit, met ? "met" : "MISSED");
    }
    std::printf("  %s\n", allMet ? "[targets met]" : "[TARGET MISSED]");
    return allMet ? 0 : 1;
}
