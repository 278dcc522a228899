#pragma once
// The element inspector under the series list: the items of the selected element's popup
// menu as property rows. A row per shown, enabled item that is not a separator and not marked
// irSkipped; the kind each item carries picks the row's editor, an item with sub-items becomes
// a choice among them. The rows act through the menu's own items, so menu and inspector
// always do the same.
#include <QString>
#include <QStringList>
#include <vector>

class QAction;
class QMenu;
class QTableWidget;

// Row kinds, carried by each menu item.
enum TInspectorRowKind : int {
    irButton = 0,  // opens an editor
    irTick = 1,
    irColor = 2,
    irPen = 3,
    irGradient = 4,
    irSkipped = 5,  // never a row
    irInteger = 6,
    irFont = 7,
    irImage = 8,
    irChoice = 100,  // an item with sub-items
};

struct TInspectorRow {
    QString Caption;
    int Kind = irButton;
    QAction *Action = nullptr;          // the item (for a choice row: the sub-menu's)
    std::vector<QAction *> Choices;     // choice row: the shown sub-items
    QStringList ChoiceCaptions;
};

// The row kind a menu item carries (irButton when it carries none).
int RowKindOf(const QAction *action);
void SetRowKind(QAction *action, int kind);
// A menu caption as a row caption: without its hotkey mark and without trailing dots.
QString InspectorCaption(const QString &menuText);
// The rows of a menu, in menu order.
std::vector<TInspectorRow> InspectorRows(const QMenu &menu);
// Shows the rows in the table: the caption, and a tick box, colour swatch, choice box or an
// editor button that runs the item (once the row's own signal has returned, since the item's
// handler rebuilds the table).
void FillInspectorTable(QTableWidget &table, const std::vector<TInspectorRow> &rows);
