/*
 * Draws the rows of a series list straight from the shared TGraphSeriesModel and writes clicks,
 * colour picks and renames back into it. FillRows makes a row for each non-alarm series and keeps
 * the series index in Qt::UserRole; painting and editing go back through that index. ColumnLeft
 * and ColumnAt both work from the visible widths, so drawing and hit testing agree. A left press
 * goes through ColumnAt to ClickColumn, which changes the model and then calls the callbacks. When
 * the set of series changes, FillRows has to run before SyncTicks, since rows keep their old
 * indices until then.
 */
#include "graph/window/uVireoChartListBox.h"

#include "graph/window/TGraphSeriesModel.h"
#include "graph/window/uLightGraphGlob.h"
#include "graph/store/SeriesTitleRule.h"

#include <QApplication>
#include <algorithm>

#include <QKeyEvent>
#include <QLineEdit>
#include <QColorDialog>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QScrollBar>
#include "graph/chart/ChartQt.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

namespace {

// Draws the seven columns of a row; the highlight covers only the title.
class TRowDelegate : public QStyledItemDelegate {
public:
    explicit TRowDelegate(TVireoChartListBox *box) : QStyledItemDelegate(box), m_box(box) {}

    // As wide as the box: a long title is cut short rather than scrolled to.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {m_box->viewport()->width(), 22};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        const TGraphSeriesModel *model = m_box->SeriesModel();
        const int series = index.data(Qt::UserRole).toInt();
        // A row can outlive its series until the next FillRows, so the stored index is checked
        // before the chart is read; such a row is left unpainted.
        if (!model || series < 0 || series >= model->Count())
            return;
        const TChartModel &chart = const_cast<TGraphSeriesModel *>(model)->Chart();
        const SeriesLook &look = chart.Series(series).Look;
        const QRect r = opt.rect;
        const bool selected = opt.state & QStyle::State_Selected;
        const int titleLeft = r.left() + m_box->ColumnLeft(TVireoChartListBox::colTitle);
        p->save();
        p->fillRect(r, opt.palette.base());
        // The width makes up for starting 2 pixels early and for QRect::right() being inclusive:
        // with titleLeft 116 and a right edge of 299 the fill starts at 114, is 186 wide and ends
        // at 299.
        if (selected)
            p->fillRect(QRect(titleLeft - 2, r.top(), r.right() - titleLeft + 3, r.height()),
                        opt.palette.brush(m_box->hasFocus() ? QPalette::Highlight : QPalette::Window));
        auto cell = [&](int c) {
            return QRect(r.left() + m_box->ColumnLeft(c), r.top(), TVireoChartListBox::ColumnWidths[std::size_t(c)],
                         r.height());
        };
        auto check = [&](int c, bool on) {
            QStyleOptionButton b;
            b.rect = QRect(cell(c).left() + 2, r.top() + (r.height() - TVireoChartListBox::CheckSize) / 2,
                           TVireoChartListBox::CheckSize, TVireoChartListBox::CheckSize);
            b.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
            m_box->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &b, p, m_box);
        };
        p->setPen(opt.palette.color(QPalette::Text));
        if (m_box->ColumnVisible(TVireoChartListBox::colNumber)) {
            // The number column is narrow: a smaller font keeps "01." whole.
            QFont small = p->font();
            const int room = TVireoChartListBox::ColumnWidths[TVireoChartListBox::colNumber] - 1;
            // The first pass measures the unchanged font, then each pass sets a smaller pixel
            // size, starting at the ascent, until "00." fits in 15 pixels. The size stops at 7
            // even if the text is still too wide.
            for (int px = QFontMetrics(small).ascent(); px > 6; --px) {
                if (QFontMetrics(small).horizontalAdvance(QStringLiteral("00.")) <= room)
                    break;
                small.setPixelSize(px);
            }
            p->save();
            p->setFont(small);
            p->drawText(cell(TVireoChartListBox::colNumber).adjusted(1, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                        QStringLiteral("%1.").arg(index.row() + 1, 2, 10, QLatin1Char('0')));
            p->restore();
        }
        if (m_box->ColumnVisible(TVireoChartListBox::colActive))
            check(TVireoChartListBox::colActive, look.Active);
        // A series on a custom axis gets no box here, matching ClickColumn, which refuses to move
        // it.
        if (m_box->ColumnVisible(TVireoChartListBox::colRightAxis) && !IsOnCustomVertAxis(chart, series))
            check(TVireoChartListBox::colRightAxis, look.VertAxis == axRight);
        if (m_box->ColumnVisible(TVireoChartListBox::colColor)) {
            const QRect c = cell(TVireoChartListBox::colColor).adjusted(4, 4, -4, -4);
            p->setPen(QPen(ToQColor(look.Color), 2));
            p->drawLine(c.left(), c.center().y(), c.right(), c.center().y());
        }
        // The two alarm lines follow their channel in the model: for a channel at index 4 they are
        // 5 and 6. Their boxes show empty while the channel is hidden, although AlarmVisible keeps
        // its value for when it is shown again.
        if (model->HasAlarmSeriesAt(series))
            for (int k = 1; k <= 2; ++k) {
                const int col = k == 1 ? TVireoChartListBox::colAlarm1 : TVireoChartListBox::colAlarm2;
                if (m_box->ColumnVisible(col))
                    check(col, look.Active && model->Info(series + k).AlarmVisible);
            }
        if (m_box->ColumnVisible(TVireoChartListBox::colTitle)) {
            // Without the focus the selection is drawn in the window colour: the text stays dark.
            p->setPen(opt.palette.color(selected && m_box->hasFocus() ? QPalette::HighlightedText : QPalette::Text));
            const QRect t(titleLeft, r.top(), r.right() - titleLeft, r.height());
            p->drawText(t, Qt::AlignVCenter | Qt::AlignLeft,
                        opt.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, t.width()));
        }
        p->restore();
    }

private:
    TVireoChartListBox *m_box;
};

} // namespace

TVireoChartListBox::TVireoChartListBox(QWidget *parent) : QListWidget(parent)
{
    // The view does not take ownership of a delegate; the box owns it as its QObject parent.
    setItemDelegate(new TRowDelegate(this));
    // Several rows may be selected (Shift and Ctrl), as in the chart's own series list.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Without tracking, moves arrive only with a button held down and mouseMoveEvent could not
    // show the hand cursor on plain hovering.
    setMouseTracking(true);
    setUniformItemSizes(true);
    // The built-in item editor stays closed; titles are edited through StartRename, which checks
    // them before they reach the model.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The scroll bar is counted even when it is not shown, so its appearance does not cut a title.
// With all columns visible and a widest title of 100 pixels the result is 116 + 108 plus frame and
// scroll bar.
int TVireoChartListBox::WidthForWholeRows() const
{
    int widest = 0;
    for (int r = 0; r < count(); ++r)
        widest = std::max(widest, fontMetrics().horizontalAdvance(item(r)->text()));
    const int title = m_visible[colTitle] ? widest + 8 : 0;
    return ColumnLeft(colTitle) + title + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

// Hidden columns take no room, so those after them move left: the colour column starts at 48 with
// everything visible and at 32 once the right axis column is hidden. Passing colCount gives the
// total width.
int TVireoChartListBox::ColumnLeft(int column) const
{
    int left = 0;
    for (int c = 0; c < column && c < colCount; ++c)
        if (m_visible[std::size_t(c)])
            left += ColumnWidths[std::size_t(c)];
    return left;
}

// With all columns visible, x = 15 is the number column, x = 16 gives -1 and x = 17 is the
// visibility column. The title ends at its fixed width, so x = 332 and beyond also give -1, even
// where the row is wider.
int TVireoChartListBox::ColumnAt(int x) const
{
    // Tested in the order 0, 2, 1, 3, 4, 5, 6; the edges belong to no column.
    for (int c : {colNumber, colRightAxis, colActive, colColor, colAlarm1, colAlarm2, colTitle}) {
        const int left = ColumnLeft(c);
        if (m_visible[std::size_t(c)] && left < x && x < left + ColumnWidths[std::size_t(c)])
            return c;
    }
    return -1;
}

void TVireoChartListBox::SetColumnVisible(int column, bool visible)
{
    m_visible[std::size_t(column)] = visible;
    viewport()->update();
}

void TVireoChartListBox::FillRows()
{
    // The series index is remembered rather than the row, because skipped alarm series make the
    // two differ and clear() drops the current row.
    const int keep = SelectedSeries();
    // Keeps the rebuild and the restored selection from sending item and selection signals to
    // listeners.
    const QSignalBlocker block(this);
    clear();
    if (!m_model)
        return;
    for (int i = 0; i < m_model->Count(); ++i) {
        const TSeriesInfo &info = m_model->Info(i);
        if (info.IsAlarm)
            continue;
        // The row shows the series title, so a rename survives the next refill.
        const SeriesLook &look = m_model->Chart().Series(i).Look;
        auto *item = new QListWidgetItem(look.Title, this);
        item->setData(Qt::UserRole, i);
        item->setToolTip(look.Title);
        // The tick mirrors the series for the window; only the visibility column changes it,
        // so the item's own check handling (a click at its left edge) is off.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setCheckState(look.Active ? Qt::Checked : Qt::Unchecked);
    }
    SelectSeries(keep);
    // The kept series may be gone or there was none; the first row then becomes current so that a
    // rename has a target.
    if (currentRow() < 0 && count() > 0)
        setCurrentRow(0);
}

void TVireoChartListBox::SyncTicks()
{
    if (!m_model)
        return;
    const QSignalBlocker block(this);
    for (int r = 0; r < count(); ++r)
        item(r)->setCheckState(m_model->Chart().Series(SeriesAt(r)).Look.Active ? Qt::Checked : Qt::Unchecked);
    // The axis and alarm boxes are painted from the model and not from item data, so setting the
    // check states alone would not refresh them.
    viewport()->update();
}

int TVireoChartListBox::SeriesAt(int row) const
{
    if (row < 0 || row >= count())
        return -1;
    return item(row)->data(Qt::UserRole).toInt();
}

// A series without a row, such as an alarm line or -1, leaves the current row as it is.
void TVireoChartListBox::SelectSeries(int series)
{
    for (int r = 0; r < count(); ++r)
        if (SeriesAt(r) == series)
            setCurrentRow(r);
}

// Sets a state without calling the On... callbacks; ClickColumn adds those for the mouse. An
// alarm's wish is stored in AlarmVisible, but its line becomes active only if the channel is too:
// switching alarm 1 on under a hidden channel gives AlarmVisible true and Look.Active false.
void TVireoChartListBox::SetCheckColumn(int row, bool value, int kind)
{
    const int s = SeriesAt(row);
    if (!m_model || s < 0)
        return;
    if (kind == 0) {
        m_model->SetChannelActive(s, value);
    } else if ((kind == 1 || kind == 2) && m_model->HasAlarmSeriesAt(s) && m_model->Info(s + kind).IsAlarm) {
        m_model->Info(s + kind).AlarmVisible = value;
        m_model->Chart().Series(s + kind).Look.Active = value && m_model->Chart().Series(s).Look.Active;
        m_model->Chart().Touch();
    }
    SyncTicks();
}

void TVireoChartListBox::ClickColumn(int row, int column)
{
    const int s = SeriesAt(row);
    if (!m_model || s < 0)
        return;
    TChartModel &chart = m_model->Chart();
    SeriesLook &look = chart.Series(s).Look;
    switch (column) {
    // When ListItemTicked returns false, neither the ticks are synced nor OnChangeActive called.
    case colActive:
        // The model keeps the last visible series and does the single-series mode.
        if (m_model->ListItemTicked(s, !look.Active)) {
            SyncTicks();
            if (OnChangeActive)
                OnChangeActive(s);
        }
        break;
    case colRightAxis:
        // A two-state series lives on its own band axis and stays there.
        if (IsOnCustomVertAxis(chart, s))
            break;
        if (look.VertAxis == axRight) {
            look.VertAxis = axLeft;
        } else {
            look.VertAxis = axRight;
            // Only the move to the right resets the axis to automatic; moving back leaves the left
            // axis setting alone.
            chart.Axis(axRight).Automatic = true;
        }
        chart.Touch();
        viewport()->update();
        if (OnChangeAxis)
            OnChangeAxis(s);
        break;
    case colAlarm1:
    case colAlarm2: {
        const int kind = column == colAlarm1 ? 1 : 2;
        // Alarm boxes react only while the channel is visible, since SetCheckColumn would
        // otherwise keep the line inactive.
        if (look.Active && m_model->HasAlarmSeriesAt(s)) {
            SetCheckColumn(row, !chart.Series(s + kind).Look.Active, kind);
            if (OnChangeActive)
                OnChangeActive(s);
        }
        break;
    }
    default: break;
    }
    // Reached for any column of a valid row, including the title, the gaps between columns and
    // clicks that changed nothing.
    if (OnOtherItemsChange)
        OnOtherItemsChange();
}

void TVireoChartListBox::mousePressEvent(QMouseEvent *e)
{
    // Taken before the base handler runs, because that handler changes the selection;
    // mouseDoubleClickEvent needs the state from before the press.
    const QModelIndex before = indexAt(e->position().toPoint());
    m_pressRow = before.row();
    m_pressRowWasSelected = before.isValid() && item(before.row())->isSelected();
    QListWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    // The base handler has already moved the current row here, yet the text goes to the right
    // series because EndRename uses m_editSeries.
    if (Renaming())
        EndRename(true);
    const QPoint pos = e->position().toPoint();
    // Looked up again, as the base handler or the title callback may have scrolled or changed the
    // rows.
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || currentRow() < 0)
        return;
    ClickColumn(index.row(), ColumnAt(pos.x()));
}

void TVireoChartListBox::SetEnableChangeType(bool on)
{
    m_enableChangeType = on;
    if (!on)
        viewport()->unsetCursor();
}

void TVireoChartListBox::mouseMoveEvent(QMouseEvent *e)
{
    QListWidget::mouseMoveEvent(e);
    const QPoint pos = e->position().toPoint();
    const bool hand = m_enableChangeType && indexAt(pos).isValid() && ColumnAt(pos.x()) == colNumber;
    if (hand)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void TVireoChartListBox::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Only a row selected before the double click began has its colour edited: the first
    // click of the pair must not pick another series and recolour it at once.
    const bool selected = index.isValid() && index.row() == m_pressRow && m_pressRowWasSelected;
    QListWidget::mouseDoubleClickEvent(e);
    if (e->button() != Qt::LeftButton || !selected || !m_model || ColumnAt(pos.x()) != colColor)
        return;
    const int s = SeriesAt(index.row());
    SeriesLook &look = m_model->Chart().Series(s).Look;
    const QColor current = ToQColor(look.Color);
    // A cancelled colour dialog returns an invalid colour, which the next check treats as no
    // change.
    const QColor picked = PickColor ? PickColor(current) : QColorDialog::getColor(current, this);
    if (!picked.isValid() || picked == current)
        return;
    // Line pen and series colour are set together so that the list's sample and the pen hold the
    // same colour.
    look.Color = look.LinePen.Color = RGBToColor(picked.red(), picked.green(), picked.blue());
    m_model->Chart().Touch();
    viewport()->update();
    if (OnChangeColor)
        OnChangeColor(s);
}

void TVireoChartListBox::keyPressEvent(QKeyEvent *e)
{
    // Series are neither added nor deleted here: Insert and Delete do nothing.
    if (e->key() == Qt::Key_Insert || e->key() == Qt::Key_Delete)
        return;
    if (e->key() == Qt::Key_F2) {
        StartRename();
        return;
    }
    QListWidget::keyPressEvent(e);
}

// The edit is created once and then hidden and reused, so its visibility is the renaming state. Qt
// also reports it as not visible while the box itself is hidden.
bool TVireoChartListBox::Renaming() const { return m_edit && m_edit->isVisible(); }

void TVireoChartListBox::StartRename()
{
    const int s = SelectedSeries();
    if (!m_model || s < 0 || !m_visible[colTitle])
        return;
    if (!m_edit) {
        // As a child of the viewport the edit shares the coordinates of visualItemRect and is
        // deleted with it.
        m_edit = new QLineEdit(viewport());
        m_edit->setObjectName(QStringLiteral("SeriesTitleEdit"));
        m_edit->installEventFilter(this);
    }
    const QRect row = visualItemRect(item(currentRow()));
    m_edit->setGeometry(ColumnLeft(colTitle) - 2, row.top(), ColumnWidths[colTitle], row.height() + 1);
    m_edit->setText(m_model->Chart().Series(s).Look.Title);
    // Fixes the target for the whole edit, whatever row becomes current meanwhile.
    m_editSeries = s;
    m_edit->show();
    m_edit->setFocus();
}

bool TVireoChartListBox::TitleAllowed(int series, const QString &title) const
{
    return m_model && SeriesTitleAllowed(m_model->Chart(), series, title);
}

void TVireoChartListBox::EndRename(bool commit)
{
    if (!Renaming())
        return;
    // Hidden first, so that Renaming() is already false if the beep, a callback or the focus
    // change leads back here; the text stays readable.
    m_edit->hide();
    const int s = m_editSeries;
    const QString title = CleanSeriesTitle(m_edit->text());
    // The index is checked again because the model may have changed while the edit was open. A
    // refused title beeps and closes the edit with the old title kept.
    const bool refused = commit && m_model && s >= 0 && s < m_model->Count() && !TitleAllowed(s, title);
    if (refused)
        QApplication::beep();
    // An unchanged title, compared after cleaning, neither touches the chart nor calls
    // OnTitleChanged.
    if (commit && !refused && m_model && s >= 0 && s < m_model->Count() &&
        title != m_model->Chart().Series(s).Look.Title) {
        m_model->Chart().Series(s).Look.Title = title;
        m_model->Chart().Touch();
        for (int r = 0; r < count(); ++r)
            if (SeriesAt(r) == s) {
                const QSignalBlocker block(this);
                item(r)->setText(title);
                item(r)->setToolTip(title);
            }
        if (OnTitleChanged)
            OnTitleChanged(s);
    }
    setFocus();
    viewport()->update();
}

// Sees the edit's keys before the edit does. Returning true consumes them, so Up and Down commit
// the title without also moving the current row; other keys reach the edit as usual.
bool TVireoChartListBox::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_edit && e->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(e)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_F2: EndRename(true); return true;
        case Qt::Key_Escape: EndRename(false); return true;
        default: break;
        }
    }
    return QListWidget::eventFilter(o, e);
}
