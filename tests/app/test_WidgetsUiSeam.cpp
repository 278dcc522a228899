/*
 * Opens the seam's message boxes and file dialogs for real and answers them from inside the
 * blocking call. A test first queues a callback with whenModalOpens and then calls the seam, which
 * returns once the callback has clicked a button or closed the dialog. The last test takes the
 * other path, where no dialog opens and the fallback answers come back at once.
 */
#include "ui/QuorWidgetsUiSeam.h"
#include "TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs f on the modal widget of type W as soon as it is open.
template <class W>
void whenModalOpens(std::function<void(W *)> f)
{
    // The timer has to be queued before the blocking call. It fires in the dialog's own event
    // loop, and queues itself again until a modal widget of type W is active.
    QTimer::singleShot(0, [f] {
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget()))
            f(w);
        else
            whenModalOpens<W>(f);
    });
}

} // namespace

TEST(WidgetsUiSeam, BoxShowsCaptionTextAndButtonsAndReturnsTheChoice)
{
    // With true the seam opens dialogs even though the tests run without a display; the last test
    // leaves the argument out.
    QuorWidgetsUiSeam seam(true);
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    whenModalOpens<QMessageBox>([&](QMessageBox *b) {
        caption = b->windowTitle();
        text = b->text();
        icon = b->icon();
        buttons = int(b->buttons().size());
        b->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(seam.question(nullptr, "Warning", "Continue?", UiButtons::YesNoCancel), UiAnswer::No);
    EXPECT_EQ(caption, "Warning");
    EXPECT_EQ(text, "Continue?");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttons, 3);

    whenModalOpens<QMessageBox>([&](QMessageBox *b) {
        icon = b->icon();
        b->button(QMessageBox::Ok)->click();
    });
    seam.error(nullptr, "Error", "boom");
    EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST(WidgetsUiSeam, SaveDialogReturnsTheChosenPathWithItsSuffix)
{
    quortest::ScratchDir dir;
    QuorWidgetsUiSeam seam(true);
    whenModalOpens<QFileDialog>([&](QFileDialog *d) {
        d->selectFile(dir.file("export"));
        // accept is a protected slot of QFileDialog, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(d, "accept");
    });
    EXPECT_EQ(seam.saveFileName(nullptr, "Save", dir.path(), "CSV files (*.csv)", "csv"),
              dir.file("export.csv"));
    whenModalOpens<QFileDialog>([&](QFileDialog *d) { d->reject(); });
    EXPECT_EQ(seam.openFileName(nullptr, "Open", dir.path(), "*"), "");
}

TEST(WidgetsUiSeam, WithoutADisplayNothingBlocks)
{
    ASSERT_FALSE(QuorWidgetsUiSeam::hasDisplay()); // the tests run offscreen
    QuorWidgetsUiSeam seam;
    EXPECT_EQ(seam.question(nullptr, "Q", "?", UiButtons::YesNo, UiAnswer::No), UiAnswer::No);
    EXPECT_EQ(seam.saveFileName(nullptr, "Save", "/tmp", "*"), "");
}
