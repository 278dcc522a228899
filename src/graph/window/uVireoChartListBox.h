#pragma once
// The series list of the graph window: one owner-drawn row per channel series with seven
// columns (number, visibility, right axis, colour, alarm 1, alarm 2, title). Clicks on the
// check columns show or hide a series, move it between the left and the right axis, or show
// or hide one of its alarm lines; F2 renames the series in place. The rows stay a plain
// item list so the window can read and set the visibility ticks.
#include <QColor>
#include <QListWidget>

#include <array>
#include <functional>

class TGraphSeriesModel;
class QLineEdit;

class TVireoChartListBox : public QListWidget {
    Q_OBJECT
public:
    enum Column { colNumber = 0, colActive, colRightAxis, colColor, colAlarm1, colAlarm2, colTitle, colCount };
    static constexpr std::array<int, colCount> ColumnWidths{16, 16, 16, 26, 16, 26, 216};
    static constexpr int CheckSize = 13;

    explicit TVireoChartListBox(QWidget *parent = nullptr);

    void SetSeriesModel(TGraphSeriesModel *model) { m_model = model; }
    TGraphSeriesModel *SeriesModel() const { return m_model; }

    // Left edge of a column: the widths of the visible columns before it.
    int ColumnLeft(int column) const;
    // The column under x, -1 outside every visible column.
    int ColumnAt(int x) const;
    void SetColumnVisible(int column, bool visible);
    bool ColumnVisible(int column) const { return m_visible[std::size_t(column)]; }

    // Rebuilds the rows from the model's channel series and keeps the ticks in step.
    void FillRows();
    // The box's width that shows every row's title whole (frame and scroll bar included).
    int WidthForWholeRows() const;
    void SyncTicks();
    // Series index of a row, -1 outside the rows; the series of the current row.
    int SeriesAt(int row) const;
    int SelectedSeries() const { return SeriesAt(currentRow()); }
    void SelectSeries(int series);
    // Kind 0: visibility of the row's series; 1, 2: the alarm-visible flag of an alarm line.
    void SetCheckColumn(int row, bool value, int kind);
    // The click on one column of a row, as the mouse does it.
    void ClickColumn(int row, int column);

    // In-place rename of the selected series; the edit is open while Renaming().
    void StartRename();
    bool Renaming() const;
    QLineEdit *RenameEdit() const { return m_edit; }
    // Whether a series may take this title: titles become section names of the stored chart
    // properties, so a "]", a line break or the title of another series is refused.
    bool TitleAllowed(int series, const QString &title) const;

    // Called after a click changed the series (visibility, axis, alarm lines, title).
    std::function<void(int series)> OnChangeActive;
    std::function<void(int series)> OnChangeAxis;
    std::function<void(int series)> OnTitleChanged;
    std::function<void()> OnOtherItemsChange;
    std::function<void(int series)> OnChangeColor;
    // Asks for a new series colour (the colour dialog); an invalid colour leaves it.
    std::function<QColor(const QColor &current)> PickColor;

    // The number column offers a change of the series' type: the hand cursor over it.
    bool EnableChangeType() const { return m_enableChangeType; }
    void SetEnableChangeType(bool on);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void EndRename(bool commit);

    TGraphSeriesModel *m_model = nullptr;
    std::array<bool, colCount> m_visible{true, true, true, true, true, true, true};
    QLineEdit *m_edit = nullptr;
    bool m_enableChangeType = true;
    int m_editSeries = -1;
    int m_pressRow = -1;  // the row under the last press and whether it was selected then
    bool m_pressRowWasSelected = false;
};
