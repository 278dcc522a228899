#pragma once
// Column titles of the history grid in three bands: the device over its columns, the channel
// over its columns when it has more than one, and each column's own title. A column alone
// under its device has its title over both lower bands; the date and time column over all
// three. Sections keep their own widths and the user still resizes them at any band.
#include <QHeaderView>

class QuorHistoryTableModel;

class QuorGridHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit QuorGridHeaderView(QWidget *AParent = nullptr);

    QSize sizeHint() const override;
    int BandHeight() const;
    // The rectangle of a band of a section in viewport coordinates, spanned over its group
    // (band 0 device, 1 channel, 2 sub-column); empty when the section draws nothing there.
    QRect TitleRect(int ALogicalIndex, int ABand) const;
    // The text shown in that rectangle.
    QString TitleText(int ALogicalIndex, int ABand) const;

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    const QuorHistoryTableModel *HistoryModel() const;
    void PaintBox(QPainter &APainter, const QRect &ARect, const QString &AText) const;
};
