/*
 * Keeps the look of a graph window in a settings file between two openings. InitDisplayViews fills
 * the list of views and must come first: with an empty list, loading and saving return false.
 * Loading and saving share one Store and work on the view that CurrentView points to, each opening
 * and closing the document itself. FormHide goes back to entry 0 and saves there.
 */
#include "TGraphDisplayViews.h"

#include "graph/chart/ChartModel.h"
#include "model/QuorAppFolders.h"

#include <QDir>
#include <QFileInfo>

QString TGraphDisplayViews::OnlineViewsFolder()
{
    // Without a data folder (not set up yet) there is nowhere to keep views.
    if (QuorAppFolders::AppDataFolder.isEmpty())
        return {};
    return QDir(QuorAppFolders::AppDataFolder).filePath(QStringLiteral("Templates/quor"));
}

bool TGraphDisplayViews::InitDisplayViews(TChartModel &chart, double &displayWidth,
                                          const QString &folder, int kind)
{
    Store.Kind = kind;
    DisplayViews.clear();
    // Without a folder the list stays empty, and FormHide later counts that as success.
    if (folder.isEmpty())
        return true;
    Store.LoadViewList(DisplayViews, folder, QStringLiteral("quor"));
    // LoadViewList puts "Last" first even when the index cannot be read, so entry 0 exists.
    CurrentView = 0;
    const QString file = DisplayViews[0].FileName;
    if (QFileInfo::exists(file)) {
        LoadGraphProps(chart, displayWidth);
        return true;
    }
    return SaveGraphProps(chart, displayWidth);
}

bool TGraphDisplayViews::LoadGraphProps(TChartModel &chart, double &displayWidth)
{
    if (DisplayViews.empty())
        return false;
    Store.FileName = DisplayViews.at(std::size_t(CurrentView)).FileName;
    Store.SetCompareMode(false, false);
    if (Store.OpenStore() != 0)
        return false;
    Store.LoadChartLook(chart, displayWidth, false);
    Store.CloseStore();
    // What the window always sets after a load.
    chart.Axis(axRight).Grid.Visible = false;
    chart.Legend.CustomPosition = false;
    chart.Legend.ResizeChart = true;
    chart.Touch();
    return true;
}

bool TGraphDisplayViews::SaveGraphProps(const TChartModel &chart, double displayWidth)
{
    if (DisplayViews.empty())
        return false;
    const QString file = DisplayViews.at(std::size_t(CurrentView)).FileName;
    // On the first save the views folder may not exist yet.
    QDir().mkpath(QFileInfo(file).absolutePath());
    Store.FileName = file;
    Store.SetCompareMode(true, false);
    // A fresh document: the file holds only what is written now.
    if (Store.OpenStore() != 0)
        return false;
    Store.Document()->Clear();
    // Kind 5 is saved without its series sections.
    Store.SaveChartLook(chart, Store.Kind != 5, displayWidth);
    const bool ok = Store.Save();
    Store.CloseStore();
    return ok;
}

bool TGraphDisplayViews::FormHide(const TChartModel &chart, double displayWidth)
{
    if (DisplayViews.empty())
        return true;
    CurrentView = 0;
    const QDir folder = QFileInfo(DisplayViews[0].FileName).absoluteDir();
    for (const QFileInfo &fi : folder.entryInfoList({QStringLiteral("*.par")}, QDir::Files))
        QFile::remove(fi.absoluteFilePath());
    return SaveGraphProps(chart, displayWidth);
}
