/*
 * Loads and saves a window's placement through an override store if one is set, otherwise through
 * the program's store; with no store at hand both calls do nothing.
 */
#include "graph/window/GraphFormPlacement.h"

#include "model/QuorAppFolders.h"
#include "platform/AppRegIni.h"
#include "ui/QuorGuiUtils.h"

#include <QWidget>

namespace {
AppRegIni *g_store = nullptr;
bool g_storeSet = false;
} // namespace

AppRegIni *GraphPlacementStore()
{
    if (g_storeSet)
        return g_store;
    return QuorAppFolders::AppRegIni.get();
}

void SetGraphPlacementStore(AppRegIni *store)
{
    g_store = store;
    // Passing null ends the override and brings the program's store back.
    g_storeSet = store != nullptr;
}

void LoadGraphFormPlacement(QWidget *form, const QString &section)
{
    if (AppRegIni *ini = GraphPlacementStore())
        LoadFormPlacement(form, section, *ini);
}

void SaveGraphFormPlacement(QWidget *form, const QString &section)
{
    if (AppRegIni *ini = GraphPlacementStore())
        SaveFormPlacement(form, section, *ini);
}
