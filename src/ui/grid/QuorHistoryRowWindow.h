#pragma once
// The rows of the history model that the grid has on screen: a slice of at most Capacity()
// consecutive rows starting at First(). The grid's views show this slice and move it as the
// grid scrolls, so what they keep per row (a header section each, the selection) grows with
// the height of the window and not with the length of the table. Columns, titles and texts
// are the history model's own.
#include <QAbstractTableModel>

class QuorHistoryTableModel;

class QuorHistoryRowWindow : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QuorHistoryRowWindow(QuorHistoryTableModel &ASource, QObject *AParent = nullptr);

    QuorHistoryTableModel &Source() const { return m_source; }
    int SourceRowCount() const;
    int First() const { return m_first; }
    int Capacity() const { return m_capacity; }

    // Rows the window holds at most (at least 1).
    void SetCapacity(int ARows);
    // Moves the window so that it starts at source row ARow (kept inside the table).
    void SetFirst(int ARow);

    // Source row of a row of the window, and the other way round (-1 outside the window).
    int SourceRow(int AWindowRow) const { return m_first + AWindowRow; }
    int WindowRow(int ASourceRow) const;

    // The history model and the row behind an index of either model; false for other models.
    static bool Resolve(const QModelIndex &AIndex, const QuorHistoryTableModel *&AModel, int &ARow);
    // The history model a model shows: the window's source, or the model itself; null for others.
    static const QuorHistoryTableModel *HistoryModelOf(const QAbstractItemModel *AModel);

    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

private:
    int RowsFor(int ACapacity) const;
    int ClampFirst(int ARow) const;
    void FollowSourceReset();

    QuorHistoryTableModel &m_source;
    int m_first = 0;
    int m_capacity = 1;
    int m_rows = 0;  // rows now in the window
};
