#include "ui/QuorDbUiHooks.h"

#include "db/QuorDbWait.h"
#include "db/uQuorDMBase.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace quordbui {

namespace {

QPointer<QWidget> g_indicator;
int g_busyDepth = 0;

// While the window waits for the database no click, key or close may start anything: the
// statement's connection is still in use. What arrives meanwhile is dropped, as a modal
// window drops what is meant for the windows under it.
class TInputGuard : public QObject {
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        case QEvent::Close:
            e->ignore();
            return true;
        default:
            return false;
        }
    }
};
QPointer<TInputGuard> g_inputGuard;
int g_inputDepth = 0;

void blockInput(bool on)
{
    if (on) {
        if (g_inputDepth++ > 0)
            return;
        if (!g_inputGuard)
            g_inputGuard = new TInputGuard;
        qApp->installEventFilter(g_inputGuard);
    } else {
        if (g_inputDepth <= 0 || --g_inputDepth > 0)
            return;
        if (g_inputGuard)
            qApp->removeEventFilter(g_inputGuard);
    }
}

void waitCursor(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

QWidget *indicator()
{
    if (!g_indicator) {
        // A modal window over the program while the window waits for the database (its
        // event loop keeps turning, so it is drawn and the desktop gets its answers).
        auto *w = new QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        w->setWindowModality(Qt::ApplicationModal);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->setWindowTitle(QStringLiteral("Acquiring data..."));
        auto *l = new QVBoxLayout(w);
        auto *label = new QLabel(QStringLiteral("Acquiring data..."), w);
        label->setObjectName(QStringLiteral("lAcquiring"));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(240);
        l->addWidget(label);
        w->adjustSize();
        g_indicator = w;
    }
    return g_indicator;
}

// Nested statements (a call inside a handler of another) keep one indication.
void acquiring(bool on)
{
    if (on) {
        if (g_busyDepth++ > 0)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QWidget *w = indicator();
        // Over the program's window (the active one, else the first shown), not in a corner.
        QWidget *over = QApplication::activeWindow();
        for (QWidget *t : QApplication::topLevelWidgets())
            if (!over && t != w && t->isVisible() && !t->isMinimized())
                over = t;
        if (over)
            w->move(over->geometry().center() - w->rect().center());
        w->show();
        w->raise();
    } else {
        if (g_busyDepth <= 0 || --g_busyDepth > 0)
            return;
        if (g_indicator)
            g_indicator->hide();
        QApplication::restoreOverrideCursor();
    }
}

} // namespace

void Install()
{
    TQuorDMBase::WaitCursorHook = waitCursor;
    TQuorDMBase::AcquiringDataHook = acquiring;
    quordbwait::BlockInputHook = blockInput;
    // Task-modal, without an owner window, as the check may run before any window exists.
    TQuorDMBase::ErrorBoxHook = [](const QString &text) { uiSeam().error(nullptr, rs(rsid::Error), text); };
}

void Remove()
{
    TQuorDMBase::WaitCursorHook = nullptr;
    TQuorDMBase::AcquiringDataHook = nullptr;
    quordbwait::BlockInputHook = nullptr;
    TQuorDMBase::ErrorBoxHook = nullptr;
    delete g_indicator.data();
    g_busyDepth = 0;
    if (g_inputGuard)
        qApp->removeEventFilter(g_inputGuard);
    delete g_inputGuard.data();
    g_inputDepth = 0;
}

QWidget *AcquiringIndicator() { return g_indicator; }

} // namespace quordbui
