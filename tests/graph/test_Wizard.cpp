// The page container run as a wizard: Next and Back move over the pages that are not skipped,
// Next turns into Finish on the last page and then finishes, and only inner pages can be
// marked skipped, by the sign of their help context.
#include "graph/editor/TWizard.h"
#include "platform/ResourceStrings.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The fixture owns the buttons and labels and hands the wizard pointers to them, so a test clicks
// a button and reads the result straight from these members.
struct Wizard : ::testing::Test {
    TWizard wizard;
    QPushButton next, back;
    QLabel header, info;
    int finished = 0;
    // Pages in the order they were entered, each with the direction of the move; a refused move
    // must leave no entry here.
    std::vector<std::pair<int, TWizardDirection>> entered;

    // Pages beyond the end of helpContexts get context 0, so make(3) gives three pages with no
    // context. The hooks are set after the pages are added, so only later moves are recorded in
    // entered.
    void make(int pages, std::vector<int> helpContexts = {})
    {
        for (int i = 0; i < pages; ++i)
            wizard.AddPage(new QWidget, QStringLiteral("Page%1").arg(i),
                           i < int(helpContexts.size()) ? helpContexts[std::size_t(i)] : 0);
        wizard.SetButtonNext(&next);
        wizard.SetButtonBack(&back);
        wizard.OnButtonFinishClick = [this](TWizard *) { ++finished; };
        wizard.OnEnteringPage = [this](TWizard *, int page, TWizardDirection d) { entered.emplace_back(page, d); };
    }
};

TEST_F(Wizard, TwoPagesNextThenFinish)
{
    make(2);
    EXPECT_EQ(wizard.PageIndex(), 0);
    EXPECT_EQ(next.text(), rs(rsid::WizNext));
    EXPECT_EQ(back.text(), rs(rsid::WizBack));
    EXPECT_FALSE(back.isEnabled());
    next.click();
    EXPECT_EQ(wizard.PageIndex(), 1);
    EXPECT_EQ(wizard.currentIndex(), 1);
    // Compared with the literal text, since a comparison with the resource string would pass
    // whatever its wording.
    EXPECT_EQ(next.text(), QStringLiteral("&Dokon\u010dit"));
    EXPECT_TRUE(back.isEnabled());
    EXPECT_EQ(finished, 0);
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0], std::make_pair(1, TWizardDirection::Forward));
    // On the last page Next finishes without moving: the index stays 1, so Back can still return
    // to page 0.
    next.click();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(wizard.PageIndex(), 1);
    back.click();
    EXPECT_EQ(wizard.PageIndex(), 0);
    EXPECT_FALSE(back.isEnabled());
    EXPECT_EQ(next.text(), rs(rsid::WizNext));
    EXPECT_EQ(entered.back(), std::make_pair(0, TWizardDirection::Back));
}

TEST_F(Wizard, OnePageFinishesAtOnce)
{
    make(1);
    EXPECT_EQ(next.text(), rs(rsid::WizFinish));
    next.click();
    EXPECT_EQ(finished, 1);
    back.click();
    EXPECT_FALSE(back.isEnabled());
}

TEST_F(Wizard, ClickEventsMayVetoTheMove)
{
    make(3);
    bool allowNext = false, allowBack = true;
    // The handler answers through its reference argument and reads the flag at each click, so the
    // test can change the answer between clicks.
    wizard.OnButtonNextClick = [&](TWizard *, int, bool &allow) { allow = allowNext; };
    wizard.OnButtonBackClick = [&](TWizard *, int, bool &allow) { allow = allowBack; };
    next.click();
    EXPECT_EQ(wizard.PageIndex(), 0);
    EXPECT_TRUE(entered.empty());
    allowNext = true;
    next.click();
    // The allowed Next moved from page 0 to 1; the refused Back must leave it there.
    allowBack = false;
    back.click();
    EXPECT_EQ(wizard.PageIndex(), 1);
}

TEST_F(Wizard, SkippedPagesAreSteppedOverAndOnlyInnerPagesSkip)
{
    // Inner pages 1 and 3 have no context and page 2 has a positive one, so both ways of marking
    // are covered; the ends have contexts that must survive.
    make(5, {7, 0, 3, 0, 9});
    // The first and the last page keep their help contexts.
    wizard.SetPageSkipped(0, true);
    wizard.SetPageSkipped(4, true);
    EXPECT_EQ(wizard.HelpContext(0), 7);
    EXPECT_EQ(wizard.HelpContext(4), 9);
    EXPECT_FALSE(wizard.PageSkipped(0));
    EXPECT_FALSE(wizard.PageSkipped(4));
    // Inner pages: a positive context turns negative, 0 turns into the marker.
    wizard.SetPageSkipped(1, true);
    wizard.SetPageSkipped(2, true);
    EXPECT_EQ(wizard.HelpContext(1), TWizard::SkippedZero);
    // Zero has no negative, so it needs a marker of its own. As a 32-bit int this is -2147483647,
    // which keeps the rule that a negative context means skipped.
    EXPECT_EQ(TWizard::SkippedZero, int(0x80000001u));
    EXPECT_EQ(wizard.HelpContext(2), -3);
    // Marking twice must not flip the sign back to 3.
    wizard.SetPageSkipped(2, true);
    EXPECT_EQ(wizard.HelpContext(2), -3);
    // With pages 1 and 2 skipped, Next goes from 0 straight to 3 and Back returns from 3 to 0.
    next.click();
    EXPECT_EQ(wizard.PageIndex(), 3);
    back.click();
    EXPECT_EQ(wizard.PageIndex(), 0);
    EXPECT_FALSE(back.isEnabled());
    // Unmarking restores both.
    wizard.SetPageSkipped(1, false);
    wizard.SetPageSkipped(2, false);
    wizard.SetPageSkipped(3, false);
    EXPECT_EQ(wizard.HelpContext(1), 0);
    EXPECT_EQ(wizard.HelpContext(2), 3);
    EXPECT_EQ(wizard.HelpContext(3), 0);
    next.click();
    EXPECT_EQ(wizard.PageIndex(), 1);
}

// With two pages both are ends, so there is no inner page to mark.
TEST_F(Wizard, TwoPagesCannotSkip)
{
    make(2, {0, 0});
    wizard.SetPageSkipped(1, true);
    wizard.SetPageSkipped(0, true);
    EXPECT_EQ(wizard.HelpContext(0), 0);
    EXPECT_EQ(wizard.HelpContext(1), 0);
}

TEST_F(Wizard, HeadersFollowThePageAndHiddenButtons)
{
    wizard.HeaderCaption = {QStringLiteral("First"), QStringLiteral("Second")};
    // Fewer captions than pages: page 1 has no info text and must show an empty one, not keep
    // "Info 1".
    wizard.InfoCaption = {QStringLiteral("Info 1")};
    wizard.SetStaticTextHeader(&header);
    wizard.SetStaticTextInfo(&info);
    QString reported;
    wizard.OnUpdateHeaders = [&](TWizard *, const QString &h, const QString &, int) { reported = h; };
    make(3);
    wizard.SetHideButtons(true);
    EXPECT_TRUE(back.isHidden());
    next.click();
    EXPECT_EQ(header.text(), QStringLiteral("Second"));
    EXPECT_EQ(info.text(), QString());
    EXPECT_EQ(reported, QStringLiteral("Second"));
    // Page 1 has a page before it, so Back is shown.
    EXPECT_FALSE(back.isHidden());
    // Setting the page index out of range or to the active page changes nothing.
    reported.clear();
    wizard.SetPageIndex(7);
    wizard.SetPageIndex(1);
    // Any header update on page 1 would have put "Second" back into the cleared string.
    EXPECT_TRUE(reported.isEmpty());
    wizard.SetPageIndex(0);
    EXPECT_EQ(header.text(), QStringLiteral("First"));
}

} // namespace
