#pragma once
// The chart property store of a graph window: writes the look of its chart (margins, titles,
// panel, legend, zoom, axes, custom axes, series and annotations) into a chart settings file
// and reads it back. The caller points the store at a file, opens it, loads or saves, writes
// the document (Save) and closes it. The look structs of the chart are what is written and
// what a load assigns; a load in compare mode only finds out whether the file differs.
#include "graph/store/ChartSections.h"
#include "graph/window/uLightGraphGlob.h"  // the display view record (name and look file)
#include "platform/IniFile.h"

#include <QString>
#include <memory>
#include <vector>

class TChartModel;


class TGraphPropSaveManager {
public:
    TGraphPropSaveManager();
    ~TGraphPropSaveManager();

    QString FileName;
    bool CompareOnly = false;
    bool Differs = false;
    int Kind = 0;  // the graph window's display mode 0..7
    bool ApplyingTemplate = false;

    // 0 on success, -1 when the file cannot be read (the store stays closed). A file that is
    // too large or has too many lines to be a settings file opens as an empty document (every
    // load gives the defaults) and is logged.
    int OpenStore();
    int CloseStore();
    bool IsOpen() const { return bool(m_ini); }
    TIniFile *Document() { return m_ini.get(); }
    // Writes the document over FileName through a temporary file: on failure the previous
    // file stays as it was. False (and a logged message) on failure.
    bool Save();

    // Also clears what an earlier comparison found: each comparison starts afresh.
    void SetCompareMode(bool differs, bool compareOnly);

    void SaveChartLook(const TChartModel &chart, bool includeSeries, double displayWidth);
    void LoadChartLook(TChartModel &chart, double &displayWidth, bool withCaption);
    void SaveTitleAndAnnotations(const TChartModel &chart);
    void LoadTitleAndAnnotations(TChartModel &chart, int &annotationCount, int &selectedId);

    // The display-view index of a views folder ("<folder>/<indexName>.dpt").
    void LoadViewList(std::vector<TDisplayTemplateRecord> &list, const QString &folder,
                      const QString &indexName);
    bool SaveViewList(const std::vector<TDisplayTemplateRecord> &list, const QString &folder,
                      const QString &indexName);

    // Where a back picture of this kind is kept beside the settings file.
    static QString BackImageFileFor(const QString &settingsFile, int kind);

private:
    ChartSectionContext context() const { return {Kind, ApplyingTemplate}; }
    // Reads a section into a copy of the element's look, then assigns or compares it.
    template <typename Look, typename Fn> void readElement(const QString &section, Look &look, Fn io);
    template <typename Look, typename Fn> void writeElement(const QString &section, Look &look, Fn io);
    void savePanelImage(const PanelLook &panel);
    void loadPanelImage(PanelLook &panel);

    std::unique_ptr<TIniFile> m_ini;
};
