// What the data module shows through the program's hooks: the wait cursor, the "Acquiring
// data..." indication (one for nested statements) and the ownerless error box.
#include "db/uQuorDMBase.h"
#include "platform/UiSeam.h"
#include "ui/QuorDbUiHooks.h"

#include <QApplication>
#include <QLabel>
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
