// The log-in dialog: retry after a refused name or password, OK, Cancel, no data module.
#include "ui/shell/uNwLogIn.h"

#include "model/QuorExceptions.h"
#include "platform/UiSeam.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
// A stand-in for the data module: accepts one name and password and keeps the current user
// (-1 none), cleared before every try as the data module does.
struct FakeDM {
    int currentUser = -1;
    std::vector<std::pair<QString, QString>> tries;
    bool check(const QString &n, const QString &p)
    {
        currentUser = -1;
        tries.emplace_back(n, p);
        if (n == "anna" && p == " secret ") {
            currentUser = 7;
            return true;
        }
        return false;
    }
};

// Runs steps against the modal dialog once it is shown.
void whenShown(std::function<void(TfNwUVLogIn *)> steps)
{
    QTimer::singleShot(0, [steps] {
        auto *dlg = qobject_cast<TfNwUVLogIn *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        steps(dlg);
    });
}
} // namespace

TEST(LogIn, WrongPasswordKeepsDialogOpenThenRightOneAccepts)
{
    ScriptedUiSeam seam;
    FakeDM dm;
    whenShown([&](TfNwUVLogIn *dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Log in");
        EXPECT_EQ(dlg->ePassword->echoMode(), QLineEdit::Password);
        dlg->eNick->setText("anna");
        dlg->ePassword->setText("wrong");
        dlg->bOk->click();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->eNick->text(), "anna");
        // The refused password is gone; the next one is typed into an empty field.
        EXPECT_EQ(dlg->ePassword->text(), "");
        EXPECT_EQ(dlg->focusWidget(), dlg->ePassword);
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].caption, "Information");
        EXPECT_EQ(seam.boxes[0].text, "Bad login or password. Can not log in.");
        dlg->ePassword->setText(" secret "); // passed untrimmed
        dlg->bOk->click();
    });
    EXPECT_TRUE(TfNwUVLogIn::CanLogIn([&](const QString &n, const QString &p) { return dm.check(n, p); }));
    EXPECT_EQ(dm.tries.size(), 2u);
    EXPECT_EQ(dm.currentUser, 7);
    EXPECT_EQ(seam.boxes.size(), 1u);
}

TEST(LogIn, CancelAfterFailedTriesReturnsFalseAndNoUser)
{
    ScriptedUiSeam seam;
    FakeDM dm;
    whenShown([&](TfNwUVLogIn *dlg) {
        dlg->eNick->setText("bob");
        dlg->bOk->click();
        dlg->bOk->click();
        dlg->bCancel->click();
    });
    EXPECT_FALSE(TfNwUVLogIn::CanLogIn([&](const QString &n, const QString &p) { return dm.check(n, p); }));
    EXPECT_EQ(dm.tries.size(), 2u);
    EXPECT_EQ(dm.currentUser, -1);
    EXPECT_EQ(seam.boxes.size(), 2u);
}

TEST(LogIn, MissingDataModuleRaises)
{
    try {
        TfNwUVLogIn::CanLogIn({});
        FAIL();
    } catch (const EQuor &e) {
        EXPECT_EQ(e.message(), "[Quor]TfNwUVLogIn.CanLogIn: parameter ADM is not assigned.");
    }
}

TEST(LogIn, TypingAndEnterWorkFromTheKeyboardAlone)
{
    ScriptedUiSeam seam;
    FakeDM dm;
    bool stillOpen = false;
    QString typedNick;
    whenShown([&](TfNwUVLogIn *dlg) {
        // Whatever fails below, the modal dialog must not be left waiting.
        struct Closer {
            TfNwUVLogIn *d;
            ~Closer()
            {
                if (d->isVisible())
                    d->reject();
            }
        } closer{dlg};
        // Typed text lands in the name field at once.
        EXPECT_EQ(dlg->focusWidget(), dlg->eNick);
        ASSERT_NE(dlg->focusWidget(), nullptr);
        // Enter on empty fields is a try like any other: refused, said, the dialog stays.
        QTest::keyClick(dlg->focusWidget(), Qt::Key_Return);
        stillOpen = dlg->isVisible();
        QTest::keyClicks(dlg->focusWidget(), "anna");
        typedNick = dlg->eNick->text();
        QTest::keyClick(dlg->focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(dlg->focusWidget(), " secret ");
        QTest::keyClick(dlg->focusWidget(), Qt::Key_Enter);
    });
    EXPECT_TRUE(TfNwUVLogIn::CanLogIn([&](const QString &n, const QString &p) { return dm.check(n, p); }));
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(dm.tries.size(), 2u);
    EXPECT_EQ(dm.tries[0], std::make_pair(QString(), QString()));
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].text, "Bad login or password. Can not log in.");
    EXPECT_EQ(typedNick, "anna");
    EXPECT_EQ(dm.currentUser, 7);
}
