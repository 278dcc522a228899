/*
 * Checks that an exception thrown inside a guarded callable comes out as a message, at an
 * installed handler or in an error box, and that the UI seams answer without a user. The handler
 * and the silent filter outlive the test that sets them, so each such test clears them again; the
 * box tests rely on the default handler being back. That handler only queues its box, which is why
 * those tests call drainEvents before they look at the recorded boxes.
 */
#include "platform/SlotGuard.h"
#include "platform/UiSeam.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

struct SilentAbort : std::runtime_error {
    SilentAbort() : std::runtime_error("aborted") {}
};

// Delivers what is already posted to the objects of this thread, then lets the event loop take one
// turn, so a queued report is shown before the test goes on.
void drainEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

TEST(SlotGuard, RunReportsRaisedExceptionsThroughTheHandler)
{
    QStringList seen;
    SlotGuard::setHandler([&](const QString &m) { seen << m; });
    EXPECT_TRUE(SlotGuard::run([] {}));
    EXPECT_FALSE(SlotGuard::run([] { throw std::runtime_error("disk full"); }));
    // An int is not a std::exception and has no what(), so the handler gets the fixed text
    // "Unknown exception" instead.
    EXPECT_FALSE(SlotGuard::run([] { throw 42; }));
    // The fallback -1 stands in for the missing result, and the message is still reported: "bad"
    // is the third entry in seen.
    EXPECT_EQ(SlotGuard::runOr(-1, []() -> int { throw std::logic_error("bad"); }), -1);
    EXPECT_EQ(SlotGuard::runOr(-1, [] { return 5; }), 5);
    // The handler holds a reference to the local seen, so it must be gone before this scope ends.
    SlotGuard::setHandler({});
    EXPECT_EQ(seen, (QStringList{"disk full", "Unknown exception", "bad"}));
}

TEST(SlotGuard, SilentExceptionsAreDropped)
{
    QStringList seen;
    SlotGuard::setHandler([&](const QString &m) { seen << m; });
    SlotGuard::setSilentFilter(
        [](const std::exception &e) { return dynamic_cast<const SilentAbort *>(&e) != nullptr; });
    // The filter suppresses only the report; run still returns false, so the caller learns that
    // the callable did not finish.
    EXPECT_FALSE(SlotGuard::run([] { throw SilentAbort(); }));
    EXPECT_FALSE(SlotGuard::run([] { throw std::runtime_error("shown"); }));
    SlotGuard::setSilentFilter({});
    SlotGuard::setHandler({});
    EXPECT_EQ(seen, QStringList{"shown"});
}

TEST(SlotGuard, DefaultHandlerShowsTheErrorBoxFromTheEventLoop)
{
    ScriptedUiSeam seam;
    EXPECT_FALSE(SlotGuard::run([] { throw std::runtime_error("[Quor]boom"); }));
    // Shown after the failing handler has returned, as the message loop did.
    EXPECT_TRUE(seam.boxes.empty());
    drainEvents();
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Error);
    EXPECT_EQ(seam.boxes[0].caption, "Error");
    EXPECT_EQ(seam.boxes[0].text, "[Quor]boom");
}

TEST(SlotGuard, AFaultWhileTheBoxIsOpenDoesNotOpenAnother)
{
    ScriptedUiSeam seam;
    int nested = 0;
    // Runs while the first box counts as open. The failure raised here is drained at once, yet
    // must not come back into this function. The limit of 3 ends the recursion if it does, so a
    // broken guard shows up as extra boxes and not as a stack overflow.
    seam.onBox = [&](const UiBoxRequest &) {
        // Something under the open box fails again (a repaint, a timer).
        if (nested++ < 3) {
            SlotGuard::run([] { throw std::runtime_error("again"); });
            drainEvents();
        }
        return UiAnswer::None;
    };
    SlotGuard::run([] { throw std::runtime_error("first"); });
    drainEvents();
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].text, "first");
}

TEST(SlotGuard, AReportFromAWorkerThreadReachesTheGuiThread)
{
    ScriptedUiSeam seam;
    QThread *t = QThread::create([] { SlotGuard::run([] { throw std::runtime_error("worker"); }); });
    t->start();
    // Blocks this thread without running its event loop, so the report has to outlast the worker
    // and wait for drainEvents below.
    t->wait();
    delete t;
    drainEvents();
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].text, "worker");
}

TEST(UiSeam, ScriptedSeamRecordsAndAnswersFromItsQueues)
{
    IUiSeam *before = &uiSeam();
    {
        ScriptedUiSeam seam;
        EXPECT_EQ(&uiSeam(), &seam);
        seam.queueAnswer(UiAnswer::No);
        seam.queueFileName("/tmp/x.csv");
        EXPECT_EQ(uiSeam().question(nullptr, "Warning", "Go on?"), UiAnswer::No);
        // queue empty: the default button, else the first
        EXPECT_EQ(uiSeam().question(nullptr, "Q", "?", UiButtons::YesNoCancel, UiAnswer::Cancel),
                  UiAnswer::Cancel);
        EXPECT_EQ(uiSeam().question(nullptr, "Q", "?", UiButtons::OkCancel), UiAnswer::Ok);
        EXPECT_EQ(uiSeam().saveFileName(nullptr, "Save", "/tmp/", "CSV files (*.csv)", "csv"),
                  "/tmp/x.csv");
        // The save dialog used up the only queued name, so this one gets an empty string, but it
        // is still recorded as the second file dialog.
        EXPECT_EQ(uiSeam().openFileName(nullptr, "Open", "/tmp/", "*"), "");
        ASSERT_EQ(seam.boxes.size(), 3u);
        EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Question);
        EXPECT_EQ(seam.boxes[0].text, "Go on?");
        ASSERT_EQ(seam.fileDialogs.size(), 2u);
        EXPECT_EQ(seam.fileDialogs[0].kind, UiFileDialogKind::Save);
        EXPECT_EQ(seam.fileDialogs[0].defaultSuffix, "csv");
    }
    EXPECT_EQ(&uiSeam(), before);
}

TEST(UiSeam, LoggingDefaultAnswersWithoutShowingAnything)
{
    LoggingUiSeam seam;
    UiBoxRequest r;
    r.kind = UiBoxKind::Question;
    r.buttons = UiButtons::YesNo;
    r.defaultAnswer = UiAnswer::No;
    EXPECT_EQ(seam.messageBox(r), UiAnswer::No);
    r.defaultAnswer = UiAnswer::Retry; // not one of the buttons
    // YesNo has no Retry, so the first button, Yes, is the answer.
    EXPECT_EQ(seam.messageBox(r), UiAnswer::Yes);
    EXPECT_EQ(seam.saveFileName(nullptr, "Save", "/tmp", "*"), "");
}
