#pragma once
// Position, size and state of the graph window in the settings section "GraphForm":
// Status 0 nothing stored, 1 normal (with Top, Left, Width, Height), 2 minimized, 3 maximized,
// kept by the shared form placement helpers in the program's settings store.
#include <QString>

class QWidget;
class AppRegIni;

// The settings store used (the program's one unless a test sets another; nullptr: none).
AppRegIni *GraphPlacementStore();
void SetGraphPlacementStore(AppRegIni *store);

void LoadGraphFormPlacement(QWidget *form, const QString &section = QStringLiteral("GraphForm"));
void SaveGraphFormPlacement(QWidget *form, const QString &section = QStringLiteral("GraphForm"));
