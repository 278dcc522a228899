#pragma once
// A one-line label for a status bar: a text wider than the room it has is cut with an ellipsis
// instead of at the window's edge, and the whole text is in its tool tip. It never asks for
// more width than its minimum width, so that a long text cannot push the window wider.
#include <QLabel>

class QuorElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The text and the same text as the tool tip.
    void setFullText(const QString &AText);
    // What is drawn at the present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
};
