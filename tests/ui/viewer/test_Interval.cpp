// The interval frame: length display rules, one report per edit, record-date buttons,
// enabled states.
#include "ui/viewer/TfrQuorInterval.h"

#include "platform/TDateTime.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Test harness that owns one interval frame and records what it reports. The handlers capture
// this, so a Frame must stay where it was constructed; moving it would leave them pointing at the
// old object.
struct Frame {
    std::unique_ptr<TfrQuorInterval> f;
    int changes = 0;
    int refreshes = 0;
    TDateTime from = 0, to = 0;
    // Lets a test answer a refresh request while the button click that caused it is still running.
    std::function<void()> onRefresh;

    Frame()
    {
        // The start time has to be set before the frame is constructed, because the initial
        // interval is worked out from it.
        TfrQuorInterval::SetStartTimeForTests(dt::encodeDateTime(2024, 3, 10, 12, 30, 15, 250));
        f = std::make_unique<TfrQuorInterval>();
        f->SetOnChange([this](QObject *, TDateTime a, TDateTime b) {
            ++changes;
            from = a;
            to = b;
        });
        f->SetOnRefreshBounds([this](QObject *) {
            ++refreshes;
            if (onRefresh)
                onRefresh();
        });
        // Assigning the change handler reports the current interval at once, so the count is
        // cleared to leave only the test's own edits.
        changes = 0;
    }
    // Types both bounds on the "from time to time" tab.
    void typeBounds(TDateTime a, TDateTime b)
    {
        // Each setter is an edit of its own, so the frame may report intermediate intervals on the
        // way. Tests that count reports reset or save the counter after this call.
        f->dtpFromDate->setDate(dt::toQDate(a));
        f->dtpFromTime->setTime(dt::toQTime(a));
        f->dtpToDate->setDate(dt::toQDate(b));
        f->dtpToTime->setTime(dt::toQTime(b));
    }
    QString lengthShown() const
    {
        // A preset shows its own text; only the user-defined entry is described by the number and
        // unit fields.
        if (f->cbPredefIntervals->currentIndex() != TfrQuorInterval::UserDefinedIndex)
            return f->cbPredefIntervals->currentText();
        return QString("%1 %2").arg(f->eUserInterval->cleanText(), f->cbTimeUnits->currentText());
    }
};

const TDateTime T0 = dt::encodeDateTime(2024, 1, 5, 8, 0, 0);

} // namespace

TEST(Interval, StartsWithTheHourBeforeTheNextWholeMinute)
{
    Frame fr;
    EXPECT_EQ(fr.f->cbPredefIntervals->currentText(), "1 hour");
    EXPECT_EQ(fr.f->cbFromTo->currentText(), "To");
    EXPECT_EQ(fr.f->pcInterval->currentWidget(), fr.f->tsFromTo);
    // The start time 12:30:15.250 is rounded up to 12:31:00, and one hour back from there gives
    // 11:31:00.
    EXPECT_TRUE(dt::sameMSec(fr.f->IntervalTo, dt::encodeDateTime(2024, 3, 10, 12, 31, 0)));
    EXPECT_TRUE(dt::sameMSec(fr.f->IntervalFrom, dt::encodeDateTime(2024, 3, 10, 11, 31, 0)));
    EXPECT_EQ(fr.f->cbPredefIntervals->count(), 22);
    EXPECT_EQ(fr.f->cbPredefIntervals->itemText(16), "1 Month (30 days)");
    // The item data is the preset's length in seconds: 365 * 86400 = 31536000.
    EXPECT_EQ(fr.f->cbPredefIntervals->itemData(20).toInt(), 31536000);
}

// The length is shown in the largest unit that divides it evenly, unless a preset text such as the
// year applies. 90000 seconds is not a whole number of days, so it reads 25 hours; 61 fits neither
// hours nor minutes and stays in seconds.
TEST(Interval, LengthDisplayOfTypedBounds)
{
    struct Case {
        std::int64_t seconds;
        const char *shown;
    } cases[] = {
        {86400, "1 day"},           {172800, "2 days"},       {25 * 3600, "25 hours"},
        {36 * 3600, "36 hours"},    {90 * 60, "90 minutes"},  {61, "61 seconds"},
        {0, "0 seconds"},           {-3600, "0 seconds"},     {3 * 86400 + 86400 * 7, "10 days"},
        {31536000, "1 Year (365 days)"},
    };
    for (const auto &c : cases) {
        Frame fr;
        fr.typeBounds(T0, dt::incSecond(T0, c.seconds));
        EXPECT_EQ(fr.lengthShown(), c.shown) << c.seconds;
        // A reversed interval is displayed as 0 seconds, yet the bounds are reported as typed: for
        // -3600 the end lies one hour before T0.
        EXPECT_TRUE(dt::sameMSec(fr.to, dt::incSecond(T0, c.seconds))) << c.seconds;
        EXPECT_TRUE(dt::sameMSec(fr.from, T0));
    }
}

TEST(Interval, ExactlyOneChangeReportPerEdit)
{
    Frame fr;
    fr.typeBounds(T0, dt::incSecond(T0, 3600));
    fr.changes = 0;
    fr.f->dtpToTime->setTime(QTime(10, 0, 0));
    EXPECT_EQ(fr.changes, 1);
    fr.f->cbPredefIntervals->setCurrentIndex(9);
    EXPECT_EQ(fr.changes, 2);
    fr.f->eUserInterval->setValue(7); // hidden while a preset is chosen, still one report
    EXPECT_EQ(fr.changes, 3);

    // Assigning the handler reports the current interval once.
    int n = 0;
    // This replaces the harness's handler, so fr.changes stops counting and n sees only the report
    // made by the assignment.
    fr.f->SetOnChange([&](QObject *, TDateTime, TDateTime) { ++n; });
    EXPECT_EQ(n, 1);
}

// Typed bounds 7200 seconds apart divide evenly into hours, but a length entered as 120 minutes
// must keep its unit and not be rewritten as 2 hours.
TEST(Interval, CustomLengthKeepsTheUnitTheUserChose)
{
    Frame fr;
    fr.typeBounds(T0, dt::incSecond(T0, 3600));
    fr.f->cbPredefIntervals->setCurrentIndex(TfrQuorInterval::UserDefinedIndex);
    fr.f->cbTimeUnits->setCurrentIndex(1); // minutes
    fr.f->eUserInterval->setValue(120);
    EXPECT_EQ(fr.lengthShown(), "120 minutes");
    EXPECT_EQ(dt::secondsBetween(fr.from, fr.to), 7200);
    // "To": the interval ends at the date-time of the first tab.
    EXPECT_TRUE(dt::sameMSec(fr.to, dt::fromQDateTime(fr.f->dtpOneDate->date(), fr.f->dtpOneTime->time())));

    fr.f->cbFromTo->setCurrentIndex(0);
    // Emitted by hand because setCurrentIndex does not send activated. Index 0 is "From", and
    // switching to it must change neither the length nor the unit.
    Q_EMIT fr.f->cbFromTo->activated(0);
    EXPECT_EQ(dt::secondsBetween(fr.from, fr.to), 7200);
    EXPECT_EQ(fr.lengthShown(), "120 minutes");
}

TEST(Interval, EmptiedNumberThenTypedDigit)
{
    Frame fr;
    fr.f->cbPredefIntervals->setCurrentIndex(TfrQuorInterval::UserDefinedIndex);
    fr.f->cbTimeUnits->setCurrentIndex(2);
    // The test edits the spin box's inner line edit, since setValue could not produce an empty
    // field.
    auto *edit = fr.f->eUserInterval->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    edit->setText("");
    EXPECT_TRUE(fr.f->UserIntervalEmptied);
    // An emptied field counts as length zero, but the text stays empty rather than being filled
    // with a 0 that would get in the way of the next digit.
    EXPECT_EQ(dt::secondsBetween(fr.from, fr.to), 0);
    EXPECT_EQ(edit->text(), "");
    edit->setText("5");
    EXPECT_FALSE(fr.f->UserIntervalEmptied);
    EXPECT_EQ(fr.lengthShown(), "5 hours");
    EXPECT_EQ(dt::secondsBetween(fr.from, fr.to), 5 * 3600);
}

TEST(Interval, HugeCustomLengthIsHeldAtTheLargestCount)
{
    Frame fr;
    fr.f->cbPredefIntervals->setCurrentIndex(TfrQuorInterval::UserDefinedIndex);
    fr.f->cbTimeUnits->setCurrentIndex(3);
    fr.f->eUserInterval->setValue(1000000000);
    // 24855 days are 2147472000 seconds, the last whole day count that fits a 32-bit signed int
    // (2147483647). One more day would make 2147558400 and overflow.
    EXPECT_EQ(fr.f->GetIntervalInSec(), 24855 * 86400);
    EXPECT_EQ(dt::secondsBetween(fr.from, fr.to), 24855LL * 86400);
    // The number field itself is corrected to the limit, so the display agrees with the interval
    // used.
    EXPECT_EQ(fr.lengthShown(), "24855 days");
}

TEST(Interval, LastRecordButtonsEndAtTheNextWholeSecond)
{
    Frame fr;
    const TDateTime first = dt::encodeDateTime(2024, 1, 1, 6, 0, 0, 700);
    const TDateTime last = dt::encodeDateTime(2024, 1, 2, 10, 0, 0, 400);
    fr.f->HandleDataBounds(nullptr, false, 0, 0); // data exist, dates not read yet
    // The dates arrive inside the refresh callback, so the click that asked for them can still use
    // them.
    fr.onRefresh = [&] { fr.f->HandleDataBounds(nullptr, true, first, last); };
    fr.typeBounds(dt::encodeDateTime(2024, 1, 2, 0, 0, 0), dt::encodeDateTime(2024, 1, 2, 2, 0, 0));

    fr.f->sbToMax->click();
    EXPECT_EQ(fr.refreshes, 1);
    // The last record at 10:00:00.400 is rounded up to 10:00:01 so that it falls inside the
    // interval, while the label below shows the time without the fraction.
    EXPECT_TRUE(dt::sameMSec(fr.to, dt::encodeDateTime(2024, 1, 2, 10, 0, 1)));
    EXPECT_EQ(fr.f->lLastRec->text(), "02.01.2024  10:00:00");

    fr.f->sbToMin->click(); // dates are known: no second refresh
    EXPECT_EQ(fr.refreshes, 1);
    // The start goes the other way: 06:00:00.700 is cut down to 06:00:00, which keeps the first
    // record inside.
    EXPECT_TRUE(dt::sameMSec(fr.from, dt::encodeDateTime(2024, 1, 1, 6, 0, 0)));

    // First tab with "To": keeps the length and ends at the last record; with "From" starts there.
    fr.typeBounds(dt::encodeDateTime(2024, 1, 2, 0, 0, 0), dt::encodeDateTime(2024, 1, 2, 2, 0, 0));
    fr.f->sbOneDateToMax->click();
    EXPECT_TRUE(dt::sameMSec(fr.to, dt::encodeDateTime(2024, 1, 2, 10, 0, 1)));
    EXPECT_EQ(dt::secondsBetween(fr.from, fr.to), 7200);
    fr.f->cbFromTo->setCurrentIndex(0);
    fr.f->sbOneDateToMin->click();
    EXPECT_TRUE(dt::sameMSec(fr.from, dt::encodeDateTime(2024, 1, 1, 6, 0, 0)));
    EXPECT_EQ(dt::secondsBetween(fr.from, fr.to), 7200);
}

// When the refresh finds no data, the buttons must neither move a bound nor send a change report.
TEST(Interval, RefreshWithoutDataLeavesTheIntervalAlone)
{
    Frame fr;
    fr.f->HandleDataBounds(nullptr, false, 0, 0);
    fr.onRefresh = [&] { fr.f->HandleNoData(nullptr); };
    fr.typeBounds(T0, dt::incSecond(T0, 600));
    const int before = fr.changes;
    fr.f->sbToMax->click();
    fr.f->sbToMin->click();
    EXPECT_EQ(fr.changes, before);
    EXPECT_TRUE(dt::sameMSec(fr.f->IntervalTo, dt::incSecond(T0, 600)));
    EXPECT_EQ(fr.f->lNoDataInfo->text(), "No data found for selected channels");
}

TEST(Interval, EnabledStatesFollowBoundsAndViewer)
{
    Frame fr;
    // The frame is never put on screen, so isVisible would be false for every widget. isHidden
    // tells whether the widget itself was hidden.
    auto shown = [&](QWidget *w) { return !w->isHidden(); };
    EXPECT_EQ(fr.f->lNoDataInfo->text(), "No channels choosed");
    EXPECT_TRUE(shown(fr.f->lNoDataInfo));
    EXPECT_FALSE(fr.f->pcInterval->isEnabled());
    EXPECT_FALSE(fr.f->sbToMax->isEnabled());
    EXPECT_FALSE(shown(fr.f->lFirstRec));

    fr.f->HandleDataBounds(nullptr, false, 0, 0);
    EXPECT_TRUE(fr.f->pcInterval->isEnabled());
    EXPECT_TRUE(fr.f->dtpFromDate->isEnabled());
    EXPECT_FALSE(shown(fr.f->lNoDataInfo));
    EXPECT_TRUE(shown(fr.f->lFirstRec));
    // Until the record dates have been read, the label holds a placeholder, although the interval
    // can already be edited.
    EXPECT_EQ(fr.f->lFirstRec->text(), "---");
    EXPECT_FALSE(shown(fr.f->eUserInterval)); // "1 hour" chosen
    fr.f->cbPredefIntervals->setCurrentIndex(TfrQuorInterval::UserDefinedIndex);
    EXPECT_TRUE(shown(fr.f->eUserInterval));
    EXPECT_TRUE(fr.f->cbTimeUnits->isEnabled());

    fr.f->SetControlsEnabled(false);
    EXPECT_FALSE(fr.f->pcInterval->isEnabled());
    // Disabling the viewer hides the number field even though the user-defined entry is still
    // selected.
    EXPECT_FALSE(shown(fr.f->eUserInterval));
    EXPECT_FALSE(shown(fr.f->lNoDataInfo));
}
