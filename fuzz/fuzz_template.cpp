// Template files: applied to a chart (look, axis ranges with the interval prompt answered,
// colour list, limit lines) and read as the template editor shows them.
#include "FuzzSupport.h"
#include "graph/chart/ChartModel.h"
#include "graph/store/TGraphPropSaveManager.h"
#include "graph/templates/GraphTemplateStore.h"
#include "graph/window/uLightGraphGlob.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quorfuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = quorfuzz::WriteInput(QStringLiteral("item1.gpn"), data, size);
    TChartModel chart;
    chart.AddSeries().Look.Title = QStringLiteral("Dev1 Ch1");
    chart.AddSeries().Look.Title = QStringLiteral("Dev1 Ch2");
    TGraphPropSaveManager store;
    store.FileName = path;
    store.Kind = 5;
    if (store.OpenStore() != 0)
        return 0;
    const int choice = size ? data[size - 1] % 4 : 0;  // 3: cancelled
    try {
        TTemplateAxes changed;
        ApplyTemplate(store, chart, size % 2 == 0, false, changed, [choice](TDateTime &, int &AChoice) {
            AChoice = choice;
            return choice < 3;
        });
        TPatternAxesSettings axes;
        TColorSchema colours;
        TPatternAdditionalSettings additional;
        TPatternSeriesSettings series;
        ReadTemplateSettings(store, axes, colours, additional, series);
    } catch (const std::exception &) {
    }
    store.CloseStore();
    return 0;
}
