/*
 * Shows widget tool tips with one fixed duration, through an event filter on the application.
 */
#include "ui/QuorHintPause.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

QuorHintPause::QuorHintPause(int AMilliseconds, QObject *AParent) : QObject(AParent), m_ms(AMilliseconds) {}

void QuorHintPause::Install(int AMilliseconds)
{
    // The application becomes the filter's parent and deletes it; without an application object
    // nothing is installed.
    if (auto *app = qApp)
        app->installEventFilter(new QuorHintPause(AMilliseconds, app));
}

bool QuorHintPause::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::ToolTip) {
        auto *w = qobject_cast<QWidget *>(AWatched);
        // Widgets with a duration of their own, and those without a tip, keep Qt's handling.
        if (w && w->toolTipDuration() < 0 && !w->toolTip().isEmpty()) {
            auto *he = static_cast<QHelpEvent *>(AEvent);
            QToolTip::showText(he->globalPos(), w->toolTip(), w, {}, m_ms);
            // Stops the event here, or the widget would show the tip again with Qt's own duration.
            return true;
        }
    }
    return QObject::eventFilter(AWatched, AEvent);
}
