/*
 * Keeps a window's rectangle and state in an ini section and puts them back later. Saving and
 * loading get their ini from the same lookup, which prefers a store set by a caller, and both do
 * nothing without an ini or a form. Status ties the two together: 0 or missing means nothing
 * saved, 1 normal, 2 minimized, 3 maximized.
 */
#include "graph/GraphFormPlacement.h"

#include "model/QuorAppFolders.h"
#include "platform/AppRegIni.h"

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
    // Passing nullptr goes back to the application's own ini.
    g_storeSet = store != nullptr;
}

void LoadGraphFormPlacement(QWidget *form, const QString &section)
{
    AppRegIni *ini = GraphPlacementStore();
    if (!ini || !form)
        return;
    const int status = ini->ReadInteger(section, QStringLiteral("Status"), 0);
    if (status == 0)
        return;
    const int top = ini->ReadInteger(section, QStringLiteral("Top"), 0);
    const int left = ini->ReadInteger(section, QStringLiteral("Left"), 0);
    const int width = ini->ReadInteger(section, QStringLiteral("Width"), form->width());
    const int height = ini->ReadInteger(section, QStringLiteral("Height"), form->height());
    form->setGeometry(left, top, std::max(100, width), std::max(100, height));
    // Status 2 also ends here as a normal window, so a form saved while minimized does not come
    // back minimized.
    form->setWindowState(status == 3 ? Qt::WindowMaximized : Qt::WindowNoState);
}

void SaveGraphFormPlacement(QWidget *form, const QString &section)
{
    AppRegIni *ini = GraphPlacementStore();
    if (!ini || !form)
        return;
    const Qt::WindowStates st = form->windowState();
    // Minimized and maximized write Status alone, so the last normal rectangle stays in the
    // section.
    if (st & Qt::WindowMinimized) {
        ini->WriteInteger(section, QStringLiteral("Status"), 2);
    } else if (st & Qt::WindowMaximized) {
        ini->WriteInteger(section, QStringLiteral("Status"), 3);
    } else {
        const QRect g = form->geometry();
        ini->WriteInteger(section, QStringLiteral("Top"), g.top());
        ini->WriteInteger(section, QStringLiteral("Left"), g.left());
        ini->WriteInteger(section, QStringLiteral("Width"), g.width());
        ini->WriteInteger(section, QStringLiteral("Height"), g.height());
        ini->WriteInteger(section, QStringLiteral("Status"), 1);
    }
}
