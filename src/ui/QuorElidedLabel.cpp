/*
 * Keeps the full text in the label and shortens it only while painting, so a resize needs no new
 * text.
 */
#include "ui/QuorElidedLabel.h"

#include <QPainter>
#include <QStyle>

void QuorElidedLabel::setFullText(const QString &AText)
{
    setText(AText);
    setToolTip(AText);
}

QString QuorElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize QuorElidedLabel::minimumSizeHint() const
{
    // The base width follows the text; replacing it lets a layout squeeze the label.
    QSize s = QLabel::minimumSizeHint();
    s.setWidth(minimumWidth());
    return s;
}

void QuorElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    style()->drawItemText(&p, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}
