#pragma once
// Draws every cell of the history grid: the row background (selection, interrupt), the flag
// marks, the value by the channel's data type (numbers, texts, rows of alarm lamps) and the
// note mark. Coordinates follow the cell rectangle with an exclusive right and bottom edge.
// Nothing raises out of paint(): a cell that cannot be drawn keeps its background.
#include <QColor>
#include <QStyledItemDelegate>

class QuorHistoryTableModel;
struct TQuorGridColumn;

namespace gridcolors {
inline const QColor White(255, 255, 255);
inline const QColor SkyBlue(166, 202, 240);
inline const QColor LightRed(255, 204, 204);
inline const QColor LightGrey(221, 221, 221);
inline const QColor LabelGrey(68, 68, 68);
inline const QColor Yellow(255, 255, 0);
inline const QColor Red(255, 0, 0);
inline const QColor Grey(128, 128, 128);
inline const QColor Blue(0, 0, 255);
} // namespace gridcolors

class QuorHistoryCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit QuorHistoryCellDelegate(QObject *AParent = nullptr);

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;

    // The cell of AColumn in ARow drawn into ARect (may raise; paint() catches).
    static void PaintCell(QPainter &APainter, const QRect &ARect, bool ASelected, const QuorHistoryTableModel &AModel,
                          int ARow, const TQuorGridColumn &AColumn);
};
