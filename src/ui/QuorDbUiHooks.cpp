#include "ui/QuorDbUiHooks.h"

#include "db/uQuorDMBase.h"
#include "platform/ResourceStrings.h"
#include "platform/UiSeam.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace quordbui {

namespace {

QPointer<QWidget> g_indicator;
int g_busyDepth = 0;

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
        auto *w = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->setWindowTitle(QStringLiteral("Acquiring data..."));
        auto *l = new QVBoxLayout(w);
        auto *label = new QLabel(QStringLiteral("Acquiring data..."), w);
        label->setObjectName(QStringLiteral("lAcquiring"));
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
        if (QWidget *active = QApplication::activeWindow())
            w->move(active->geometry().center() - w->rect().center());
        w->show();
        // Painted now: the statement holds the event loop until it returns.
        w->repaint();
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
    // Task-modal, without an owner window, as the check may run before any window exists.
    TQuorDMBase::ErrorBoxHook = [](const QString &text) { uiSeam().error(nullptr, rs(rsid::Error), text); };
}

void Remove()
{
    TQuorDMBase::WaitCursorHook = nullptr;
    TQuorDMBase::AcquiringDataHook = nullptr;
    TQuorDMBase::ErrorBoxHook = nullptr;
    delete g_indicator.data();
    g_busyDepth = 0;
}

QWidget *AcquiringIndicator() { return g_indicator; }

} // namespace quordbui
