// The progress runner: outcomes, cancel, exceptions crossing from the worker, and a dialog the
// user cannot close.
#include "model/QuorExceptions.h"
#include "ui/RunWithProgress.h"
#include "ui/TfQuorProgress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>

namespace {

// Hidden top-level widgets are in this list as well, so a dialog that was closed but not destroyed
// is also found.
bool progressDialogLeft()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TfGuiProgress *>(w))
            return true;
    return false;
}

// Runs AAction on the progress dialog as soon as it is the active modal window.
void whenDialogShows(std::function<void(TfGuiProgress *)> AAction)
{
    // RunWithProgress blocks its caller, so the action has to be arranged before that call. The
    // timer then fires inside the dialog's own event loop and polls every millisecond until the
    // dialog is the active modal widget.
    auto *timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, AAction] {
        if (auto *d = qobject_cast<TfGuiProgress *>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, because the action may process events and would
            // otherwise be entered a second time. The timer is deleted later, not here, since this
            // code runs in its own signal.
            timer->stop();
            timer->deleteLater();
            AAction(d);
        }
    });
    timer->start();
}

} // namespace

TEST(Progress, WorkWithoutReportsPassesItsBooleanThrough)
{
    // Both values are tried to show that the result is what the work returned. With no report
    // made, the dialog has nothing to add to it.
    for (bool cancelled : {false, true}) {
        const bool r = RunWithProgress("Exporting to CSV...", true,
                                       [cancelled](const TWorkProgressFunc &) { return cancelled; });
        EXPECT_EQ(r, cancelled);
        EXPECT_FALSE(progressDialogLeft());
    }
}

TEST(Progress, ReportsReachTheDialogAndFinishedWorkIsNotCancelled)
{
    QString caption;
    int lastBar = -1;
    QString lastText;
    const bool r = RunWithProgress("Creating database...", false, [&](const TWorkProgressFunc &p) {
        // In the loop below p stands on the left of the ||, so it is called for every step. With
        // the operands swapped, a first true answer would suppress the remaining reports.
        bool any = false;
        for (int i = 0; i <= 100; i += 10)
            any = p(i, QString("step %1").arg(i)) || any;
        // The reports ran in the GUI thread; read back what the last one showed.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                // This runs in the GUI thread while the worker waits for it, so the captured
                // locals need no lock and the dialog is still open. If no dialog is found, lastBar
                // stays -1 and the checks after the run fail.
                auto *d = qobject_cast<TfGuiProgress *>(QApplication::activeModalWidget());
                if (d) {
                    caption = d->windowTitle();
                    lastBar = d->pgTotalProgress->value();
                    lastText = d->lTotalProgressInfo->text();
                    // The second argument of RunWithProgress was false, which leaves the user no
                    // way to cancel.
                    EXPECT_FALSE(d->bCancel->isEnabled());
                }
            },
            Qt::BlockingQueuedConnection);
        return any;
    });
    EXPECT_FALSE(r);
    EXPECT_EQ(caption, "Creating database...");
    EXPECT_EQ(lastBar, 100);
    EXPECT_EQ(lastText, "step 100");
}

TEST(Progress, CancelAnswersTheNextReportAndTheDialogCannotBeClosedMeanwhile)
{
    // Written by the worker and read by the test's thread, hence atomic. The three flags below are
    // set in the GUI thread by the timer's action.
    std::atomic<int> reportsAfterCancel{0};
    bool stillOpenAfterClose = false;
    bool stillOpenAfterEscape = false;
    bool buttonDisabled = false;
    whenDialogShows([&](TfGuiProgress *d) {
        // Closing and Escape are tried before the Cancel click, because the click lets the work
        // end and the dialog would then go away for a valid reason.
        d->close();
        stillOpenAfterClose = d->isVisible();
        QTest::keyClick(d, Qt::Key_Escape);
        stillOpenAfterEscape = d->isVisible();
        QTest::mouseClick(d->bCancel, Qt::LeftButton);
        buttonDisabled = !d->bCancel->isEnabled();
    });
    // Same percent every time: the answer must also come through when nothing on screen
    // changes.
    const bool r = RunWithProgress("Exporting to CSV...", true, [&](const TWorkProgressFunc &p) {
        // Only a true answer ends this loop. It has no time limit, so a cancel that did not arrive
        // would show as a test that hangs.
        while (!p(42, QString()))
            QThread::yieldCurrentThread();
        reportsAfterCancel = 1;
        return true;
    });
    EXPECT_TRUE(r);
    EXPECT_EQ(reportsAfterCancel.load(), 1);
    EXPECT_TRUE(stillOpenAfterClose);
    EXPECT_TRUE(stillOpenAfterEscape);
    EXPECT_TRUE(buttonDisabled);
    EXPECT_FALSE(progressDialogLeft());
}

TEST(Progress, CancelWithChangingPercentStopsTheWork)
{
    whenDialogShows([](TfGuiProgress *d) { QTest::mouseClick(d->bCancel, Qt::LeftButton); });
    int stoppedAt = -1;
    const bool r = RunWithProgress("Exporting to CSV...", true, [&](const TWorkProgressFunc &p) {
        // The percent runs from 0 to 99 and starts over, since (99 + 1) % 100 is 0. Each report
        // therefore differs from the one before, and the work has no end of its own.
        for (int i = 0;; i = (i + 1) % 100) {
            if (p(i, QString())) {
                stoppedAt = i;
                return true;
            }
        }
    });
    EXPECT_TRUE(r);
    // The click can come at any step, so only the start value -1 is ruled out.
    EXPECT_GE(stoppedAt, 0);
}

TEST(Progress, ExceptionOfTheWorkIsRaisedAgainAfterTheDialogClosed)
{
    bool dialogLeftAtCatch = true;
    try {
        // The return type is spelled out because the body has no return statement to deduce bool
        // from.
        RunWithProgress("x", true, [](const TWorkProgressFunc &p) -> bool {
            p(10, "a");
            throw EQuorAppView("boom");
        });
        // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        FAIL() << "no exception";
    } catch (const EQuorBase &e) {
        // Sampled inside the handler: the dialog must be gone by the time the caller sees the
        // exception, not some time later.
        dialogLeftAtCatch = progressDialogLeft();
        EXPECT_EQ(e.message(), "[Quor][Application][Viewing data]boom");
    }
    EXPECT_FALSE(dialogLeftAtCatch);

    try {
        // An int carries no message. It still reaches the caller as an EQuorBase, with a fixed
        // text in place of one.
        RunWithProgress("x", false, [](const TWorkProgressFunc &) -> bool { throw 7; });
        FAIL() << "no exception";
    } catch (const EQuorBase &e) {
        EXPECT_EQ(e.message(), "Unknown exception");
    }
}

TEST(Progress, PercentIsClampedAndCancelIsTakenBeforeTheDisplayChanges)
{
    TfGuiProgress d;
    struct Case { int percent; int bar; };
    // The cases cover both sides of the range: -5 is shown as 0 and 150 as 100, while values from
    // 0 to 100 are shown as they are. No cancel was asked for, so each call answers false.
    for (Case c : {Case{-5, 0}, Case{0, 0}, Case{57, 57}, Case{100, 100}, Case{150, 100}}) {
        EXPECT_FALSE(d.ProgressFunc(c.percent, "t"));
        EXPECT_EQ(d.pgTotalProgress->value(), c.bar) << c.percent;
    }
    EXPECT_EQ(d.lTotalProgressInfo->text(), "t");
    // click() does nothing on a disabled button, so the button is enabled first, whatever state
    // the dialog gave it.
    d.bCancel->setEnabled(true);
    d.bCancel->click();
    EXPECT_TRUE(d.CancelRequested);
    EXPECT_FALSE(d.bCancel->isEnabled());
    EXPECT_TRUE(d.ProgressFunc(5, "u"));
}

TEST(Progress, DialogClosesOnlyWhenTheWorkEnds)
{
    TfGuiProgress d;
    d.show();
    d.close();
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    // The earlier attempts to close must leave no trace in the result: the dialog still ends as
    // Accepted.
    d.FinishWork();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(Progress, ThreadRefusesMissingArguments)
{
    QObject ctx;
    auto onTerm = [](TDoThread &) {};
    auto prog = [](int, const QString &) { return false; };
    auto work = [](const TWorkProgressFunc &) { return false; };
    struct Case {
        std::function<void(TDoThread &)> t;
        TWorkProgressFunc p;
        TDoProc w;
        const char *text;
    };
    // Each case leaves out one of the three arguments, and the constructor must throw before it
    // yields a thread object. The messages are compared letter for letter, so a change of wording
    // in TDoThread has to be repeated here.
    for (const Case &c : {Case{onTerm, prog, nullptr, "[Internal] TDoThread.Create - parameter DoProc not assigned"},
                          Case{onTerm, nullptr, work, "[Internal] TDoThread.Create - parameter ProgressFunc not assigned"},
                          Case{nullptr, prog, work, "[Intenal] TDoThread.Create - parameter OnTerminate"}}) {
        try {
            TDoThread t(&ctx, c.t, c.p, c.w);
            FAIL() << c.text;
        } catch (const EQuorBase &e) {
            EXPECT_EQ(e.message(), c.text);
        }
    }
}
