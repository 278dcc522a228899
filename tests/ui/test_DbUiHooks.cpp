// What the data module shows through the program's hooks: the wait cursor, the "Acquiring
// data..." indication (one for nested statements) and the ownerless error box.
#include "db/uQuorDMBase.h"
#include "platform/UiSeam.h"
#include "ui/QuorDbUiHooks.h"

#include "db/QuorDbWait.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <future>
#include <gtest/gtest.h>

namespace {

Qt::CursorShape overrideShape()
{
    const QCursor *c = QApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

} // namespace

TEST(DbUiHooks, IndicationCursorAndErrorBox)
{
    ScriptedUiSeam seam;
    quordbui::Install();
    ASSERT_TRUE(TQuorDMBase::WaitCursorHook && TQuorDMBase::AcquiringDataHook && TQuorDMBase::ErrorBoxHook);

    TQuorDMBase::WaitCursorHook(true);
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    TQuorDMBase::WaitCursorHook(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    TQuorDMBase::AcquiringDataHook(true);
    TQuorDMBase::AcquiringDataHook(true); // a statement inside another's handler
    QWidget *w = quordbui::AcquiringIndicator();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Acquiring data...");
    auto *label = w->findChild<QLabel *>("lAcquiring");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Acquiring data...");
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    TQuorDMBase::AcquiringDataHook(false);
    EXPECT_TRUE(w->isVisible()) << "the outer statement still runs";
    TQuorDMBase::AcquiringDataHook(false);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    TQuorDMBase::ErrorBoxHook("Error occured when verifying if it is possible to use the database\r\rError message:\rgone");
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Error);
    EXPECT_EQ(seam.boxes[0].caption, "Error");
    EXPECT_EQ(seam.boxes[0].parent, nullptr);

    quordbui::Remove();
    EXPECT_FALSE(TQuorDMBase::WaitCursorHook || TQuorDMBase::AcquiringDataHook || TQuorDMBase::ErrorBoxHook);
}

// While a statement waits, the GUI thread turns: the "Acquiring data..." window is drawn (a
// picture in build/artifacts), and a click meant for the window under it goes nowhere; after
// the wait clicks work again.
TEST(DbUiHooks, TheIndicationIsDrawnAndInputHeldOffWhileAStatementWaits)
{
    ScriptedUiSeam seam;
    quordbui::Install();
    QWidget main;
    main.resize(400, 300);
    auto *button = new QPushButton("Confirm", &main);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    QImage picture;
    bool waitingSeen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *w = quordbui::AcquiringIndicator();
        if (!w || !w->isVisible())
            return;
        poll.stop();
        waitingSeen = quordbwait::Waiting();
        picture = w->grab().toImage();
        QTest::mouseClick(button, Qt::LeftButton);
        release.set_value();
    });
    poll.start(10);
    quordbwait::Run([&] { released.wait(); });
    EXPECT_TRUE(waitingSeen);
    ASSERT_FALSE(picture.isNull());
    const QString dir = QStringLiteral(QUOR_BINARY_DIR "/artifacts");
    QDir().mkpath(dir);
    picture.save(dir + "/acquiring-data-indication.png");
    // Drawn: the label's text left dark pixels on the window's background.
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            dark += qGray(picture.pixel(x, y)) < 100;
    EXPECT_GT(dark, 10);
    EXPECT_FALSE(quordbui::AcquiringIndicator()->isVisible());
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    quordbui::Remove();
}
