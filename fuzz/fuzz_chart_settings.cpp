// Chart settings files: the whole look, title and annotations read onto a chart with a custom
// axis and a series, in each display mode.
#include "FuzzSupport.h"
#include "graph/chart/ChartModel.h"
#include "graph/store/TGraphPropSaveManager.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quorfuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = quorfuzz::WriteInput(QStringLiteral("chart.gpr"), data, size);
    TChartModel chart;
    chart.AddCustomAxis(AxisLook{});
    chart.AddSeries().Look.Title = QStringLiteral("Dev1 Ch1 [°C]");
    TGraphPropSaveManager store;
    store.FileName = path;
    store.Kind = size ? data[0] % 8 : 0;
    if (store.OpenStore() != 0)
        return 0;
    try {
        double width = 1;
        int count = 0, selected = 0;
        store.LoadChartLook(chart, width, size % 2 == 0);
        store.LoadTitleAndAnnotations(chart, count, selected);
    } catch (const std::exception &) {
        // errors of the file system pass to the caller, as they should
    }
    store.CloseStore();
    return 0;
}
