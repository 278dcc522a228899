#pragma once
// The history grid's table view. It shows the history model through a row window that holds
// the rows on screen: its vertical scroll bar counts the rows of the whole table (one step per
// row), and scrolling moves the window instead of the view. So opening a table of any length
// costs the same; what the view keeps per row is the window's. Every row has one height (a row
// resized by the user resizes them all). The selected and the current row are rows of the
// table: they stay with their data while the grid scrolls, also out of sight and back.
//
// visualRect() and scrollTo() take indices of the history model as well as of the window.
#include <QTableView>

class QuorHistoryRowWindow;
class QuorHistoryTableModel;

class QuorHistoryGridView : public QTableView {
    Q_OBJECT
public:
    explicit QuorHistoryGridView(QWidget *AParent = nullptr);

    // Shows AModel (not owned) through a window of its rows; the view's model() is the window.
    void SetSourceModel(QuorHistoryTableModel *AModel);
    QuorHistoryRowWindow *Window() const { return m_window; }
    // The table's row of an index of the window (or of the history model); -1 when invalid.
    int SourceRow(const QModelIndex &AIndex) const;
    // The table's current row (-1 none), also while it is out of the window.
    int CurrentSourceRow() const { return m_currentRow; }

    QRect visualRect(const QModelIndex &AIndex) const override;
    void scrollTo(const QModelIndex &AIndex, ScrollHint AHint = EnsureVisible) override;

Q_SIGNALS:
    // The window has moved or the rows' vertical offset within it has changed.
    void RowsScrolled();

protected:
    void updateGeometries() override;
    // The rows' offset in the whole table (not in the window), as the item view keeps pressed
    // positions across scrolling.
    int verticalOffset() const override;
    void scrollContentsBy(int ADx, int ADy) override;
    QModelIndex moveCursor(CursorAction AAction, Qt::KeyboardModifiers AModifiers) override;

private:
    int RowHeight() const;
    int SourceRows() const;
    // Rows wholly inside the viewport, at least 1.
    int FullRows() const;
    // Whether the bar stands at its end (where the last row ends flush with the bottom).
    bool AtBarEnd() const;
    void UpdateCapacity();
    void SetScrollRange();
    // Moves the window to the scroll bar's row; at the bar's end the last row ends flush with
    // the viewport's bottom, as a table view scrolled per row shows it.
    void FollowScrollBar();
    // Scrolls as little as needed to show a table row wholly.
    void EnsureRowVisible(int ASourceRow);
    // Puts the remembered selection and current row back onto the window's rows.
    void RestoreSelection();
    void TrackSelection();
    void TrackCurrent(const QModelIndex &ACurrent);
    void ApplyRowHeight(int ASize);

    QuorHistoryRowWindow *m_window = nullptr;
    int m_currentRow = -1;
    int m_currentColumn = 0;
    int m_selectedRow = -1;
    bool m_moving = false;        // the window is moving; selection changes are its own
    bool m_inGeometries = false;
    bool m_keepRows = false;      // the base view scrolls the columns; its row scrolling is undone
    bool m_settingHeight = false;
};
