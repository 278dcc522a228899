/*
 * Paints a table header in up to three bands: device titles on top, channel titles below them, and
 * column titles at the bottom. TitleRect and TitleText work out the box and the text for a column
 * and band from the history model's layout, and paintEvent walks the exposed columns and draws a
 * shared title once. Columns without a device or channel title get a taller box instead of empty
 * bands.
 */
#include "ui/grid/QuorGridHeaderView.h"

#include "ui/grid/QuorHistoryRowWindow.h"
#include "ui/grid/QuorHistoryTableModel.h"

#include <QPainter>
#include <QPaintEvent>
#include <QStyleOptionHeader>

#include <set>
#include <utility>

QuorGridHeaderView::QuorGridHeaderView(QWidget *AParent) : QHeaderView(Qt::Horizontal, AParent)
{
    // Groups must stay contiguous.
    setSectionsMovable(false);
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    // A group title moves its centre when one of its sections changes width.
    connect(this, &QHeaderView::sectionResized, this, [this] { viewport()->update(); });
}

// Can yield null, for instance before a model is set, so callers test the result.
const QuorHistoryTableModel *QuorGridHeaderView::HistoryModel() const
{
    // The grid shows the history model through its row window; the columns are the same.
    return QuorHistoryRowWindow::HistoryModelOf(model());
}

// Three pixels of room above and below the text: a font height of 14 gives a band of 20 and a
// header of 60.
int QuorGridHeaderView::BandHeight() const
{
    return fontMetrics().height() + 6;
}

QSize QuorGridHeaderView::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(3 * BandHeight());
    return s;
}

// Returns the box in viewport coordinates, or an empty rectangle where the column has no box in
// that band. With bands of 20 and a height of 60, a column without a device title fills 0 to 60,
// one with a device but no channel takes 20 to 60 under the device title, and a fully grouped one
// takes 40 to 60.
QRect QuorGridHeaderView::TitleRect(int ALogicalIndex, int ABand) const
{
    const QuorHistoryTableModel *m = HistoryModel();
    const TQuorGridColumn *c = m ? m->Column(ALogicalIndex) : nullptr;
    if (!c || ABand < 0 || ABand > 2)
        return {};
    const TQuorGridLayout &L = m->Layout();
    const int bh = BandHeight();
    // Covers a run of columns, treating a count below 1 as 1 and stopping at the last section.
    // First column 2 with a count of 3 runs from the left of section 2 to the right of section 4.
    // Scrolled-off parts count too, so a title stays centred on its whole group.
    auto span = [&](int AFirst, int ACount, int ATop, int AHeight) {
        const int last = std::min(AFirst + std::max(ACount, 1), count()) - 1;
        const int x0 = sectionViewportPosition(AFirst);
        const int x1 = sectionViewportPosition(last) + sectionSize(last);
        return QRect(x0, ATop, x1 - x0, AHeight);
    };
    // The lowest box absorbs height beyond three bands; before the header has a height, the hinted
    // one is used.
    const int total = height() > 0 ? height() : 3 * bh;
    if (c->DeviceTitle < 0 || c->DeviceTitle >= int(L.DeviceTitles.size()))
        return ABand == 0 ? span(ALogicalIndex, 1, 0, total) : QRect();
    const bool grouped = c->ChannelTitle >= 0 && c->ChannelTitle < int(L.ChannelTitles.size());
    switch (ABand) {
    case 0: {
        const TQuorGridTitle &t = L.DeviceTitles[std::size_t(c->DeviceTitle)];
        return span(t.FirstColumn, t.Span, 0, bh);
    }
    case 1:
        if (grouped) {
            const TQuorGridTitle &t = L.ChannelTitles[std::size_t(c->ChannelTitle)];
            return span(t.FirstColumn, t.Span, bh, bh);
        }
        return span(ALogicalIndex, 1, bh, total - bh);
    default:
        return grouped ? span(ALogicalIndex, 1, 2 * bh, total - 2 * bh) : QRect();
    }
}

// Follows the same case distinctions as TitleRect; the two must change together, or text would
// land in the wrong box.
QString QuorGridHeaderView::TitleText(int ALogicalIndex, int ABand) const
{
    const QuorHistoryTableModel *m = HistoryModel();
    const TQuorGridColumn *c = m ? m->Column(ALogicalIndex) : nullptr;
    if (!c)
        return {};
    const TQuorGridLayout &L = m->Layout();
    if (c->DeviceTitle < 0 || c->DeviceTitle >= int(L.DeviceTitles.size()))
        return ABand == 0 ? c->Title : QString();
    const bool grouped = c->ChannelTitle >= 0 && c->ChannelTitle < int(L.ChannelTitles.size());
    switch (ABand) {
    case 0: return L.DeviceTitles[std::size_t(c->DeviceTitle)].Title;
    case 1: return grouped ? L.ChannelTitles[std::size_t(c->ChannelTitle)].Title : c->Title;
    default: return grouped ? c->Title : QString();
    }
}

void QuorGridHeaderView::PaintBox(QPainter &APainter, const QRect &ARect, const QString &AText) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = ARect;
    opt.text = AText;
    opt.textAlignment = Qt::AlignCenter;
    opt.position = QStyleOptionHeader::Middle;
    opt.sortIndicator = QStyleOptionHeader::None;
    opt.state |= QStyle::State_Enabled;
    APainter.save();
    // The clip is intersected with the existing one, so restore is needed afterwards; otherwise
    // neighbouring boxes would be clipped away.
    APainter.setClipRect(ARect, Qt::IntersectClip);
    style()->drawControl(QStyle::CE_Header, &opt, &APainter, this);
    APainter.restore();
}

void QuorGridHeaderView::paintEvent(QPaintEvent *AEvent)
{
    const QuorHistoryTableModel *m = HistoryModel();
    if (!m || count() == 0) {
        QHeaderView::paintEvent(AEvent);
        return;
    }
    QPainter p(viewport());
    p.fillRect(AEvent->rect(), palette().button());
    // logicalIndexAt gives -1 where there is no section, such as right of the last column, hence
    // the fallbacks to the first and last section.
    int first = logicalIndexAt(AEvent->rect().left());
    int last = logicalIndexAt(AEvent->rect().right());
    if (first < 0)
        first = 0;
    if (last < 0)
        last = count() - 1;
    // A group is drawn once, from whichever of its sections comes first in the exposed area.
    std::set<std::pair<int, int>> drawn;
    for (int s = first; s <= last; ++s) {
        const TQuorGridColumn *c = m->Column(s);
        if (!c)
            continue;
        for (int band = 0; band < 3; ++band) {
            const QRect r = TitleRect(s, band);
            if (r.isEmpty())
                continue;
            // Negative keys cannot collide with title indexes, which start at 0. If columns 2 to 4
            // share device title 1, column 2 inserts {0, 1} and draws it, 3 and 4 skip it, and
            // their own boxes use -3, -4 and -5.
            int key = -1 - s;  // the section's own box
            if (band == 0 && c->DeviceTitle >= 0)
                key = c->DeviceTitle;
            else if (band == 1 && c->ChannelTitle >= 0)
                key = c->ChannelTitle;
            if (!drawn.insert({band, key}).second)
                continue;
            PaintBox(p, r, TitleText(s, band));
        }
    }
}
