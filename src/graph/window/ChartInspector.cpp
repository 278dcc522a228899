/*
 * Turns the items of a popup menu into property rows and fills a table with an editor for each
 * row. InspectorRows filters the menu and picks a row kind, then FillInspectorTable builds a check
 * box, combo box or button from that kind. An editor never changes the chart itself: it triggers
 * the menu item behind it through runLater, so the item's own handler does the work. The rows hold
 * plain pointers to the menu's items, so the menu has to outlive the rows built from it.
 */
#include "graph/window/ChartInspector.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

// The kind is kept as a dynamic property on the item, so an item nobody marked has no valid value
// and gets a plain button row.
int RowKindOf(const QAction *action)
{
    const QVariant v = action->property("InspectorRowKind");
    return v.isValid() ? v.toInt() : irButton;
}

void SetRowKind(QAction *action, int kind) { action->setProperty("InspectorRowKind", kind); }

// Turns "&Font..." into "Font" and "Pen && &line" into "Pen & line". Dots are stripped before the
// trim, so dots followed by a space would stay.
QString InspectorCaption(const QString &menuText)
{
    QString s;
    s.reserve(menuText.size());
    for (int i = 0; i < menuText.size(); ++i) {
        if (menuText.at(i) == QLatin1Char('&')) {
            // "&&" is a literal ampersand.
            if (i + 1 < menuText.size() && menuText.at(i + 1) == QLatin1Char('&'))
                s += menuText.at(++i);
            continue;
        }
        s += menuText.at(i);
    }
    while (s.endsWith(QLatin1Char('.')) || s.endsWith(QChar(0x2026)))
        s.chop(1);
    return s.trimmed();
}

std::vector<TInspectorRow> InspectorRows(const QMenu &menu)
{
    std::vector<TInspectorRow> rows;
    for (QAction *a : menu.actions()) {
        if (a->isSeparator() || !a->isEnabled() || !a->isVisible() || RowKindOf(a) == irSkipped)
            continue;
        TInspectorRow r;
        r.Caption = InspectorCaption(a->text());
        r.Action = a;
        // A sub-menu overrides whatever kind the item carries. Disabled sub-items stay in the
        // list; runLater ignores them when picked.
        if (QMenu *sub = a->menu()) {
            r.Kind = irChoice;
            for (QAction *c : sub->actions())
                if (!c->isSeparator() && c->isVisible()) {
                    r.Choices.push_back(c);
                    r.ChoiceCaptions << InspectorCaption(c->text());
                }
        } else {
            r.Kind = RowKindOf(a);
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

namespace {

// Runs an item once the row's own signal has returned: the item's handler rebuilds the table,
// which deletes the row's widget.
void runLater(QAction *action)
{
    QPointer<QAction> a(action);
    // The item is also the timer's context, so a deleted item cancels the call. Its enabled state
    // is read again because it can change before the timer fires.
    QTimer::singleShot(0, action, [a] {
        if (a && a->isEnabled())
            a->trigger();
    });
}

QWidget *rowEditor(QTableWidget &table, const TInspectorRow &r)
{
    switch (r.Kind) {
    case irTick: {
        auto *c = new QCheckBox(&table);
        c->setChecked(r.Action->isChecked());
        QObject::connect(c, &QCheckBox::clicked, r.Action, [a = r.Action] { runLater(a); });
        return c;
    }
    case irChoice: {
        auto *c = new QComboBox(&table);
        c->addItems(r.ChoiceCaptions);
        // With no ticked sub-item the index stays -1 and the box shows no choice; with several,
        // the first one counts.
        int current = -1;
        for (int i = 0; i < int(r.Choices.size()); ++i)
            if (r.Choices[std::size_t(i)]->isCheckable() && r.Choices[std::size_t(i)]->isChecked() && current < 0)
                current = i;
        c->setCurrentIndex(current);
        const std::vector<QAction *> choices = r.Choices;
        // The activated signal comes from the user's pick, not from setCurrentIndex, so filling
        // the box runs nothing.
        QObject::connect(c, &QComboBox::activated, &table, [choices](int i) {
            if (i >= 0 && i < int(choices.size()))
                runLater(choices[std::size_t(i)]);
        });
        return c;
    }
    default: {
        auto *b = new QToolButton(&table);
        if (r.Kind == irColor)
            b->setIcon(r.Action->icon());
        else
            b->setText(QStringLiteral("..."));
        QObject::connect(b, &QToolButton::clicked, r.Action, [a = r.Action] { runLater(a); });
        return b;
    }
    }
}

} // namespace

void FillInspectorTable(QTableWidget &table, const std::vector<TInspectorRow> &rows)
{
    table.clearContents();
    table.setRowCount(int(rows.size()));
    table.setColumnCount(2);
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    table.horizontalHeader()->setStretchLastSection(true);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < int(rows.size()); ++i) {
        const TInspectorRow &r = rows[std::size_t(i)];
        auto *caption = new QTableWidgetItem(r.Caption);
        caption->setData(Qt::UserRole, r.Kind);
        table.setItem(i, 0, caption);
        table.setCellWidget(i, 1, rowEditor(table, r));
    }
    table.resizeColumnToContents(0);
}
