// Opens the history grid on a final table of 1,500,000 rows and on one of 1,000 rows, paints
// the first screen and scrolls through the table, and prints how much longer the large table
// takes (CPU time of the process, so that a busy machine does not count other programs' work;
// the median of seven grids opened one after the other).
// A grid that reads only the rows on screen keeps both ratios near 1.
#include "db/load/QuorFinalDataSet.h"
#include "db/load/QuorFlatDataFill.h"
#include "model/TFlatData.h"
#include "model/TFlatItem.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"
#include "ui/grid/TfrQuorHistoryGrid.h"

#include <QApplication>
#include <QEventLoop>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstdio>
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

struct Load {
    TQuorChannelInfoList chans;
    TFinalDataSetPtr table;
};

TQuorChannelInfo *channel(TQuorChannelInfoList &AList, int AId, TDataType AType, const char *AName)
{
    TDeviceChannel d;
    d.IdVirtualChannel = AId;
    d.SerialNumber = 1000 + AId;
    d.DataType = AType;
    d.UserDevName = QStringLiteral("Device %1").arg(AId);
    d.UserChanName = QString::fromLatin1(AName);
    d.DecimalPlaces = 2;
    d.BinDesc0 = QStringLiteral("off");
    d.BinDesc1 = QStringLiteral("on");
    auto *c = new TQuorChannelInfo(d);
    c->SetSelected(true);
    AList.Add(c);
    return c;
}

// An analog channel with a sample in every row, a two-state one in every third row and a
// keyboard alarm in every tenth, some with notes.
std::unique_ptr<Load> makeLoad(int ARows)
{
    auto l = std::make_unique<Load>();
    channel(l->chans, 1, dtSensAnlg, "Temperature");
    channel(l->chans, 2, dtRqBin, "Door");
    channel(l->chans, 3, dtRqAlrm, "Keys");
    auto lists = std::make_shared<TFlatDataLists>();
    quorflat::PrepareHistoryFlatDataLists(lists.get(), l->chans);
    const TDateTime t0 = dt::encodeDateTime(2026, 1, 1);
    for (int e = 0; e < 3; ++e) {
        TFlatData *d = lists->GetItem(e);
        const int step = e == 0 ? 1 : e == 1 ? 3 : 10;
        d->Items.Reserve(ARows / step + 1);
        for (int r = 0; r < ARows; r += step) {
            TFlatItem &it = d->Items.Add();
            it.SetDateTime(t0 + r * dt::OneSecond);
            it.SetDateTime2(it.DateTime());
            it.ChannelInfo = d->ChannelInfo;
            it.NoteExists = r % 50 == 0;
            if (auto *a = it.As<TFlatItemAnlg>())
                a->Value = 20.0 + (r % 1000) / 100.0;
            if (auto *b = it.As<TFlatItemBin>())
                b->State = (r / 3) % 2;
            if (auto *k = it.As<TFlatItemRqAlrm>()) {
                k->States = QByteArray::number(r % 256).leftJustified(4, '\x01');
                k->SetText(QStringLiteral("KEYB"));
            }
        }
    }
    l->table = std::make_shared<TFinalDataSet>();
    quorflat::DefineFinalFields(*lists, *l->table, [](int) {});
    quorflat::MergeToFinalDataSet(lists, *l->table, [](int) {});
    return l;
}

struct Times {
    double firstPaintMs = 0;
    double scrollMs = 0;
};

Times measure(const Load &ALoad)
{
    TfrQuorDataGrid grid;
    grid.resize(1200, 800);
    grid.show();
    QCoreApplication::processEvents();
    Times t;
    CpuTimer clock;
    clock.start();
    QEventLoop loop;
    grid.OnColumnsBuilt = [&](bool) { loop.quit(); };
    grid.HandleSelectData(&ALoad.chans, ALoad.table, sdrDone, 1);
    loop.exec();
    grid.dbgData->viewport()->grab();
    t.firstPaintMs = clock.nsecsElapsed() / 1e6;

    QScrollBar *sb = grid.dbgData->verticalScrollBar();
    constexpr int kSteps = 200;
    clock.restart();
    for (int i = 0; i <= kSteps; ++i) {
        sb->setValue(int(qint64(sb->maximum()) * i / kSteps));
        grid.dbgData->viewport()->grab();
    }
    t.scrollMs = clock.nsecsElapsed() / 1e6;
    return t;
}

// A first paint costs a few tens of milliseconds and one of them varies by a factor of two
// between tries here (fresh memory, the pacing thread's wake-ups), the same for both sizes:
// the median of several grids opened one after the other gives the figure.
Times medianOf(const Load &ALoad)
{
    constexpr int kTries = 7;
    std::vector<double> paint, scroll;
    for (int i = 0; i < kTries; ++i) {
        const Times t = measure(ALoad);
        paint.push_back(t.firstPaintMs);
        scroll.push_back(t.scrollMs);
    }
    std::sort(paint.begin(), paint.end());
    std::sort(scroll.begin(), scroll.end());
    return {paint[kTries / 2], scroll[kTries / 2]};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int bigRows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1500000;

    const auto small = makeLoad(1000);
    const auto big = makeLoad(bigRows);
    std::printf("rows: %d and %d\n", small->table->RowCount(), big->table->RowCount());
    measure(*small);  // warm up fonts and styles
    const Times s = medianOf(*small);
    const Times b = medianOf(*big);
    const double ratio = b.firstPaintMs / s.firstPaintMs;
    std::printf("first paint (CPU time, median of 7): %.1f ms (1,000 rows) / %.1f ms (%d rows): ratio %.2f (target <= 1.5)\n",
                s.firstPaintMs, b.firstPaintMs, big->table->RowCount(), ratio);
    std::printf("scroll of 200 pages: %.1f ms / %.1f ms: ratio %.2f\n", s.scrollMs, b.scrollMs, b.scrollMs / s.scrollMs);
    const bool met = ratio <= 1.5;
    std::printf("%s\n", met ? "[targets met]" : "[TARGET MISSED]");
    return met ? 0 : 1;
}
