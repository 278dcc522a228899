/*
 * Keeps one time interval behind two editing tabs. Whichever picker, combo or jump button the user
 * touches, its slot works out a new pair of bounds and hands it to ApplyInterval, which rewrites
 * the controls of both tabs with their signals blocked, stores the pair and reports it through
 * OnChange. Record bounds arrive separately, through HandleDataBounds, HandleNoData or
 * HandleNoChannels. They set DatesKnown and BoundsKnown, which decide whether a jump button can
 * move anything and whether the controls are enabled at all.
 */
#include "ui/viewer/TfrQuorInterval.h"

#include "kernel/QuorDisplayFormats.h"
#include "model/QuorExceptions.h"
#include "platform/ResourceStrings.h"
#include "platform/SlotGuard.h"
#include "ui/QuorGuiUtils.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <optional>

// Months and years have fixed lengths: one month is 30 days (2592000 s), half a year 182 days, a
// year 365 days. The closing 0 belongs to "User defined" and is left out of lookups, which stop
// before UserDefinedIndex.
const std::array<int, TfrQuorInterval::PredefCount> TfrQuorInterval::PredefSeconds{
    60,     300,    900,    1800,    3600,    7200,    10800,   21600,    43200,    86400,    172800,
    259200, 345600, 432000, 518400, 604800, 2592000, 5184000, 7776000, 15724800, 31536000, 0};

// Runs parallel to PredefSeconds: entry i names the length at index i. A new preset goes into both
// arrays at the same place, and PredefCount, UserDefinedIndex and the index chosen in
// StartWithLastHour must move with it.
const std::array<int, TfrQuorInterval::PredefCount> TfrQuorInterval::PredefTextIds{
    rsid::Len1Minute,  rsid::Len5Minutes, rsid::Len15Minutes, rsid::Len30Minutes, rsid::Len1Hour,
    rsid::Len2Hours,   rsid::Len3Hours,   rsid::Len6Hours,    rsid::Len12Hours,   rsid::Len1Day,
    rsid::Len2Days,    rsid::Len3Days,    rsid::Len4Days,     rsid::Len5Days,     rsid::Len6Days,
    rsid::Len7Days,    rsid::Len1Month,   rsid::Len2Months,   rsid::Len3Months,   rsid::LenHalfYear,
    rsid::Len1Year,    rsid::LenUserDefined};

namespace {

// Empty means that a new frame takes the clock. The setter can replace the value but not empty it
// again, so it holds for later frames too.
std::optional<TDateTime> g_startTime;

// Drops the milliseconds of a stamp.
TDateTime truncToSecond(TDateTime v)
{
    // In C++ the remainder takes the sign of the dividend, so it is shifted into 0..999 before it
    // is subtracted. A stamp of -1 ms gives 999 and goes down to -1000, just as 1500 goes down to
    // 1000.
    const std::int64_t ms = dt::toMSecs(v);
    return dt::fromMSecs(ms - ((ms % 1000) + 1000) % 1000);
}

// What truncToSecond takes away, 0 to 999, also for stamps below zero.
int msPart(TDateTime v)
{
    const std::int64_t ms = dt::toMSecs(v);
    return int(((ms % 1000) + 1000) % 1000);
}

// The captions' font: the label's own, in bold.
QFont boldFontOf(const QWidget *ALabel)
{
    QFont f = ALabel->font();
    f.setBold(true);
    return f;
}

QDateEdit *makeDate(QWidget *parent, const char *name)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(name);
    e->setCalendarPopup(true);
    e->setDisplayFormat("dd.MM.yyyy");
    e->setTimeSpec(Qt::UTC); // wall-clock fields only: no time zone moves them
    return e;
}

QTimeEdit *makeTime(QWidget *parent, const char *name)
{
    auto *e = new QTimeEdit(parent);
    e->setObjectName(name);
    e->setDisplayFormat("HH:mm:ss");
    e->setTimeSpec(Qt::UTC);
    return e;
}

// Date and time are set in two steps, and each can emit a change signal. The caller blocks the
// signals, or a slot would read the new date together with the old time.
void setPickers(QDateEdit *d, QTimeEdit *t, TDateTime v)
{
    d->setDate(dt::toQDate(v));
    t->setTime(dt::toQTime(v));
}

// The counterpart of setPickers: joins the two fields into one stamp.
TDateTime readPickers(const QDateEdit *d, const QTimeEdit *t)
{
    return dt::fromQDateTime(d->date(), t->time());
}

} // namespace

// Acts on frames built after the call, because the value is read once, at the end of construction.
void TfrQuorInterval::SetStartTimeForTests(TDateTime AValue)
{
    g_startTime = AValue;
}

// The order matters: wiring needs the controls to exist, and setting the first interval writes to
// the controls of both tabs. The values set while the tabs are built come before the wiring and so
// start no slot.
TfrQuorInterval::TfrQuorInterval(QWidget *AParent) : QWidget(AParent)
{
    setObjectName("frInterval");
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->addWidget(BuildInfoPanel());

    lChooseCaption = new QLabel(tr("Choose interval of data to show:"), this);
    lChooseCaption->setFont(boldFontOf(lChooseCaption));
    root->addWidget(lChooseCaption);

    pcInterval = new QTabWidget(this);
    pcInterval->setObjectName("pcInterval");
    root->addWidget(pcInterval);
    BuildOneDateTab();
    BuildFromToTab();
    pcInterval->setCurrentWidget(tsFromTo);
    root->addStretch(1);

    ConnectControls();
    StartWithLastHour();
}

// The first and last record of the chosen channels, with the button that asks for them again.
QWidget *TfrQuorInterval::BuildInfoPanel()
{
    auto *info = new QWidget(this);
    auto *ig = new QGridLayout(info);
    ig->setContentsMargins(0, 0, 0, 0);
    lInfoCaption = new QLabel(tr("Selected channels info:"), info);
    lInfoCaption->setFont(boldFontOf(lInfoCaption));
    lFirstRecCaption = new QLabel(tr("First record:"), info);
    lFirstRec = new QLabel("---", info);
    lFirstRec->setObjectName("lFirstRec");
    lLastRecCaption = new QLabel(tr("Last record:"), info);
    lLastRec = new QLabel("---", info);
    lLastRec->setObjectName("lLastRec");
    lNoDataInfo = new QLabel(info);
    lNoDataInfo->setObjectName("lNoDataInfo");
    sbRefreshMinMaxBounds =
        MakeToolButton(info, "sbRefreshMinMaxBounds", "\u21bb", tr("Re-obtain first and last data date."));
    ig->addWidget(lInfoCaption, 0, 0, 1, 2);
    ig->addWidget(sbRefreshMinMaxBounds, 0, 2);
    ig->addWidget(lFirstRecCaption, 1, 0);
    ig->addWidget(lFirstRec, 1, 1);
    ig->addWidget(lLastRecCaption, 2, 0);
    ig->addWidget(lLastRec, 2, 1);
    // Lies over the same two rows as the four record labels. UpdateControls shows either the
    // labels or this text, never both, so they do not collide.
    ig->addWidget(lNoDataInfo, 1, 0, 2, 3);
    return info;
}

// Tab "time + interval": one date-time that starts or ends the interval, and its length.
void TfrQuorInterval::BuildOneDateTab()
{
    tsOneDate = new QWidget(pcInterval);
    auto *g1 = new QGridLayout(tsOneDate);
    cbFromTo = new QComboBox(tsOneDate);
    cbFromTo->setObjectName("cbFromTo");
    cbFromTo->addItems({tr("From"), tr("To")});
    // Index 1 is "To": the single date ends the interval. ApplyInterval, OneDateChanged and
    // OneDatePlace test for this index, so the order of the two items must stay.
    cbFromTo->setCurrentIndex(1);
    lOneDate = new QLabel(tr("date and time:"), tsOneDate);
    dtpOneDate = makeDate(tsOneDate, "dtpOneDate");
    dtpOneTime = makeTime(tsOneDate, "dtpOneTime");
    sbOneDateToMin =
        MakeToolButton(tsOneDate, "sbOneDateToMin", "|<", tr("Set date-time to the first record of selected channels"));
    sbOneDateToMax =
        MakeToolButton(tsOneDate, "sbOneDateToMax", ">|", tr("Set date-time to the last record of selected channels"));
    lInterval = new QLabel(tr("Interval:"), tsOneDate);
    cbPredefIntervals = new QComboBox(tsOneDate);
    cbPredefIntervals->setObjectName("cbPredefIntervals");
    // GetIntervalInSec looks the length up by the item's index, not by the item's data, so the
    // items must keep the order of the arrays.
    for (int i = 0; i < PredefCount; ++i)
        cbPredefIntervals->addItem(rs(PredefTextIds[std::size_t(i)]), PredefSeconds[std::size_t(i)]);
    eUserInterval = new QSpinBox(tsOneDate);
    eUserInterval->setObjectName("eUserInterval");
    // No negative length can be entered, and the upper end equals the cap in ShowUserLength.
    eUserInterval->setRange(0, 1000000000);
    cbTimeUnits = new QComboBox(tsOneDate);
    cbTimeUnits->setObjectName("cbTimeUnits");
    // The index of a unit selects its factor in UnitFactors (1, 60, 3600, 86400), so both must
    // keep the same order.
    cbTimeUnits->addItems({tr("seconds"), tr("minutes"), tr("hours"), tr("days")});
    g1->addWidget(cbFromTo, 0, 0);
    g1->addWidget(lOneDate, 0, 1, 1, 2);
    g1->addWidget(dtpOneDate, 1, 0);
    g1->addWidget(dtpOneTime, 1, 1);
    g1->addWidget(sbOneDateToMin, 1, 2);
    g1->addWidget(sbOneDateToMax, 1, 3);
    g1->addWidget(lInterval, 2, 0);
    g1->addWidget(cbPredefIntervals, 2, 1, 1, 3);
    g1->addWidget(eUserInterval, 3, 0);
    g1->addWidget(cbTimeUnits, 3, 1, 1, 3);
    pcInterval->addTab(tsOneDate, tr("time + interval"));
}

// Tab "from time to time": both bounds.
void TfrQuorInterval::BuildFromToTab()
{
    tsFromTo = new QWidget(pcInterval);
    auto *g2 = new QGridLayout(tsFromTo);
    lFrom = new QLabel(tr("From:"), tsFromTo);
    dtpFromDate = makeDate(tsFromTo, "dtpFromDate");
    dtpFromTime = makeTime(tsFromTo, "dtpFromTime");
    sbToMin = MakeToolButton(tsFromTo, "sbToMin", "|<", tr("Set \"from\" to the first record of selected channels"));
    lTo = new QLabel(tr("To:"), tsFromTo);
    dtpToDate = makeDate(tsFromTo, "dtpToDate");
    dtpToTime = makeTime(tsFromTo, "dtpToTime");
    sbToMax = MakeToolButton(tsFromTo, "sbToMax", ">|", tr("Set \"to\" to the last record of selected channels"));
    g2->addWidget(lFrom, 0, 0);
    g2->addWidget(dtpFromDate, 0, 1);
    g2->addWidget(dtpFromTime, 0, 2);
    g2->addWidget(sbToMin, 0, 3);
    g2->addWidget(lTo, 1, 0);
    g2->addWidget(dtpToDate, 1, 1);
    g2->addWidget(dtpToTime, 1, 2);
    g2->addWidget(sbToMax, 1, 3);
    pcInterval->addTab(tsFromTo, tr("from time to time"));
}

void TfrQuorInterval::ConnectControls()
{
    // Turns a member function without parameters into a slot that runs through SlotGuard. Qt drops
    // the arguments of the signal; the methods read the controls themselves.
    const auto guarded = [this](auto f) { return [this, f] { SlotGuard::run([this, f] { (this->*f)(); }); }; };
    for (QDateEdit *e : {dtpFromDate, dtpToDate})
        connect(e, &QDateEdit::dateChanged, this, guarded(&TfrQuorInterval::FromToChanged));
    for (QTimeEdit *e : {dtpFromTime, dtpToTime})
        connect(e, &QTimeEdit::timeChanged, this, guarded(&TfrQuorInterval::FromToChanged));
    const auto oneDate = [this] { SlotGuard::run([this] { OneDateChanged(false); }); };
    connect(dtpOneDate, &QDateEdit::dateChanged, this, oneDate);
    connect(dtpOneTime, &QTimeEdit::timeChanged, this, oneDate);
    connect(cbPredefIntervals, &QComboBox::currentIndexChanged, this, oneDate);
    connect(cbTimeUnits, &QComboBox::currentIndexChanged, this, oneDate);
    // Unlike currentIndexChanged, activated is emitted for a choice by the user and not for an
    // index set by code. ApplyInterval reads this combo but never writes it, so it needs no
    // blocker there.
    connect(cbFromTo, &QComboBox::activated, this, oneDate);
    // Follows each change of the text, so the interval moves while the user types. The argument
    // true makes OneDateChanged look again at whether the edit is empty.
    connect(eUserInterval, &QSpinBox::textChanged, this,
            [this] { SlotGuard::run([this] { OneDateChanged(true); }); });
    // The spin box keeps quiet about an emptied text; the edit inside it does not.
    m_userEdit = eUserInterval->findChild<QLineEdit *>();
    connect(m_userEdit, &QLineEdit::textChanged, this, [this](const QString &t) {
        // Other texts already come through the spin box's own signal; handling them here as well
        // would report them twice.
        if (t.isEmpty())
            SlotGuard::run([this] { OneDateChanged(true); });
    });
    connect(sbToMin, &QToolButton::clicked, this, guarded(&TfrQuorInterval::sbToMinClick));
    connect(sbToMax, &QToolButton::clicked, this, guarded(&TfrQuorInterval::sbToMaxClick));
    connect(sbOneDateToMin, &QToolButton::clicked, this, guarded(&TfrQuorInterval::sbOneDateToMinClick));
    connect(sbOneDateToMax, &QToolButton::clicked, this, guarded(&TfrQuorInterval::sbOneDateToMaxClick));
    connect(sbRefreshMinMaxBounds, &QToolButton::clicked, this,
            guarded(&TfrQuorInterval::sbRefreshMinMaxBoundsClick));
}

// With a clock at 10:15:23.400 the reference becomes 10:15:23 and then 10:16:00, and the frame
// starts with 09:16:00 to 10:16:00. A time that already has zero seconds stays where it is.
void TfrQuorInterval::StartWithLastHour()
{
    // Reference time: now without milliseconds, moved up to the next whole minute.
    TDateTime t = g_startTime ? *g_startTime : dt::now();
    t = truncToSecond(t);
    int h, m, s, ms;
    dt::decodeTime(t, h, m, s, ms);
    if (s != 0)
        t = dt::incSecond(t, 60 - s);
    {
        // The signals are already connected. Without the blocker the change of index would run
        // OneDateChanged on date pickers that have not been filled yet.
        const QSignalBlocker b1(cbPredefIntervals);
        cbPredefIntervals->setCurrentIndex(4); // "1 hour"
    }
    // No handler is set at this point, so nothing is reported; SetOnChange makes up for it later.
    ApplyInterval(dt::incSecond(t, -3600), t, true);
    ControlsEnabled = true;
    // A new frame knows no channels: its controls stay disabled until HandleDataBounds is called.
    HandleNoChannels(nullptr);
}

// The new handler hears of the stored interval at once, so its owner need not ask for it. Applying
// it again also picks the display afresh: a custom 120 minutes turns into the preset of 2 hours.
// An empty handler ends the reporting.
void TfrQuorInterval::SetOnChange(TIntervalEvent AHandler)
{
    OnChange = std::move(AHandler);
    ApplyInterval(IntervalFrom, IntervalTo, true);
}

void TfrQuorInterval::SetOnRefreshBounds(TNotifyEvent AHandler)
{
    OnRefreshBounds = std::move(AHandler);
}

// The jump targets are whole seconds, since the pickers show no smaller unit: a last record at
// 12:00:05.250 gives 12:00:06. The labels are made from the stamps as they came.
void TfrQuorInterval::HandleDataBounds(QObject *, bool ADatesKnown, TDateTime AFirst, TDateTime ALast)
{
    if (ADatesKnown) {
        FirstRecDate = truncToSecond(AFirst);
        LastRecDate = truncToSecond(ALast);
        // The last record must lie inside an interval that ends at LastRecDate.
        if (msPart(ALast) != 0)
            LastRecDate = dt::incSecond(LastRecDate, 1);
        lFirstRec->setText(dt::toQDateTime(AFirst).toString(::DateTimeDisplayFormat));
        lLastRec->setText(dt::toQDateTime(ALast).toString(::DateTimeDisplayFormat));
    } else {
        // Zero is no usable date here; the jump buttons test DatesKnown before they read these two
        // fields.
        FirstRecDate = 0;
        LastRecDate = 0;
        lFirstRec->setText("---");
        lLastRec->setText("---");
    }
    DatesKnown = ADatesKnown;
    // Set even when the dates are unknown: the user may then edit the interval, while the jump
    // buttons find no record to move to.
    BoundsKnown = true;
    UpdateControls();
}

// DatesKnown keeps its former value here and in HandleNoChannels, which is why the jump buttons
// test both flags.
void TfrQuorInterval::HandleNoData(QObject *)
{
    lNoDataInfo->setText(rs(rsid::NoDataForChannels));
    BoundsKnown = false;
    UpdateControls();
}

void TfrQuorInterval::HandleNoChannels(QObject *)
{
    lNoDataInfo->setText(rs(rsid::NoChannelsChosen));
    BoundsKnown = false;
    UpdateControls();
}

void TfrQuorInterval::RestoreInterval(QObject *, TDateTime AFrom, TDateTime ATo)
{
    ApplyInterval(AFrom, ATo, true);
}

// Independent of BoundsKnown: the controls need both flags. While this one is off, the no-data
// text is hidden as well.
void TfrQuorInterval::SetControlsEnabled(bool AEnabled)
{
    ControlsEnabled = AEnabled;
    UpdateControls();
}

// A preset answers with its table value. "User defined", or a combo with nothing chosen, falls
// through to the number multiplied by its unit.
int TfrQuorInterval::GetIntervalInSec() const
{
    const int item = cbPredefIntervals->currentIndex();
    if (item >= 0 && item < UserDefinedIndex)
        return PredefSeconds[std::size_t(item)];
    const int unit = cbTimeUnits->currentIndex();
    if (unit < 0 || unit > 3)
        throw EQuorAppView(QStringLiteral("[internal] TfrQuorInterval.GetIntervalInSec - uknown time unit index"));
    // The edit allows more days than a 32-bit count of seconds holds; longer spans are held
    // at the largest whole number of the unit that fits, rather than wrapping round to a
    // negative length.
    const int factor = UnitFactors[std::size_t(unit)];
    // An emptied edit reads as 0. For 30000 days the limit is INT_MAX / 86400 = 24855, so the
    // result is 24855 * 86400 = 2147472000 seconds.
    const std::int64_t n = std::min<std::int64_t>(eUserInterval->cleanText().toLongLong(), INT_MAX / factor);
    return int(n * factor);
}

bool TfrQuorInterval::IsUserDefined() const
{
    return cbPredefIntervals->currentIndex() == UserDefinedIndex;
}

// Goes down from AMaxUnit to the largest unit that divides the length without remainder: 5400 s
// with limit 3 fails for days and hours and is shown as 90 minutes. Factor 1 divides everything,
// so the loop ends at seconds at the latest. Must run with the controls' signals blocked.
void TfrQuorInterval::ShowUserLength(std::int64_t ASeconds, int AMaxUnit)
{
    int unit = AMaxUnit;
    while (unit > 0 && ASeconds % UnitFactors[std::size_t(unit)] != 0)
        --unit;
    cbPredefIntervals->setCurrentIndex(UserDefinedIndex);
    cbTimeUnits->setCurrentIndex(unit);
    eUserInterval->setValue(int(std::min<std::int64_t>(ASeconds / UnitFactors[std::size_t(unit)], 1000000000)));
}

// All changes of the interval pass through here. AChooseDisplay true lets the length take
// whichever preset or unit fits; false leaves a custom length in the form in which the user is
// editing it. A start after the end is stored and reported as it is, with its length shown as 0.
void TfrQuorInterval::ApplyInterval(TDateTime AFrom, TDateTime ATo, bool AChooseDisplay)
{
    {
        // Each setter below would otherwise start a slot that calls this method again with
        // half-written pickers. The edit inside the spin box sends its own signal and needs its
        // own blocker.
        const QSignalBlocker b1(dtpFromDate), b2(dtpFromTime), b3(dtpToDate), b4(dtpToTime),
            b5(dtpOneDate), b6(dtpOneTime), b7(cbPredefIntervals), b8(eUserInterval), b9(cbTimeUnits), b10(m_userEdit);
        setPickers(dtpFromDate, dtpFromTime, AFrom);
        setPickers(dtpToDate, dtpToTime, ATo);
        setPickers(dtpOneDate, dtpOneTime, cbFromTo->currentIndex() == 1 ? ATo : AFrom);

        // The length for display is rounded to whole seconds, so 1500 ms show as 2, and a
        // difference that is not positive counts as 0. The stored bounds keep their milliseconds.
        const std::int64_t ms = dt::milliSecondsBetween(AFrom, ATo);
        const std::int64_t len = ms > 0 ? std::llround(double(ms) / 1000.0) : 0;
        if (len == 0) {
            cbPredefIntervals->setCurrentIndex(UserDefinedIndex);
            // An edit the user has just emptied stays empty: typing goes on from nothing.
            if (!UserIntervalEmptied)
                eUserInterval->setValue(0);
            // While the user is editing, the unit stays: after emptying "5 hours" the next digit
            // still means hours.
            if (AChooseDisplay)
                cbTimeUnits->setCurrentIndex(0);
        } else if (AChooseDisplay || !IsUserDefined()) {
            // A length equal to a preset is shown as that preset, so 3600 s select "1 hour".
            // Typing a custom length skips this search, or the edit would vanish under the user's
            // hands.
            int preset = -1;
            for (int i = 0; i < UserDefinedIndex; ++i)
                if (PredefSeconds[std::size_t(i)] == len)
                    preset = i;
            if (preset >= 0)
                cbPredefIntervals->setCurrentIndex(preset);
            else
                ShowUserLength(len, 3);
        } else {
            // The user is editing the custom length: never show it in a larger unit than the
            // one chosen (120 minutes stay 120 minutes).
            ShowUserLength(len, std::max(0, cbTimeUnits->currentIndex()));
        }
    }
    IntervalFrom = AFrom;
    IntervalTo = ATo;
    // Called after the fields are stored and the blockers are gone, so the handler can read the
    // new interval from the frame. Applying an unchanged interval is reported too.
    if (OnChange)
        OnChange(this, AFrom, ATo);
    UpdateControls();
}

// Reads all four pickers whichever of them changed, since the signal tells about one field only.
void TfrQuorInterval::FromToChanged()
{
    ApplyInterval(readPickers(dtpFromDate, dtpFromTime), readPickers(dtpToDate, dtpToTime), true);
}

void TfrQuorInterval::OneDateChanged(bool AFromNumberEdit)
{
    if (AFromNumberEdit) {
        // Must be known before ApplyInterval runs, which would otherwise write a 0 into the edit
        // just emptied. Changes from the other controls leave the flag alone.
        UserIntervalEmptied = eUserInterval->cleanText().isEmpty();
    }
    const TDateTime d = readPickers(dtpOneDate, dtpOneTime);
    const int n = GetIntervalInSec();
    // With 12:00 and 1800 s, "To" gives 11:30 to 12:00 and "From" gives 12:00 to 12:30.
    if (cbFromTo->currentIndex() == 1)
        ApplyInterval(dt::incSecond(d, -n), d, false);
    else
        ApplyInterval(d, dt::incSecond(d, n), false);
}

// The callers test the flags right after this call, so an answer counts for them only if the
// handler delivers it before it returns.
void TfrQuorInterval::FireRefreshBounds()
{
    if (OnRefreshBounds)
        OnRefreshBounds(this);
}

// Asks for the bounds only when no dates are known; a first record once found is used again.
void TfrQuorInterval::sbToMinClick()
{
    if (!DatesKnown)
        FireRefreshBounds();
    // A refresh that found no data (or failed) leaves no first record to move to.
    if (!BoundsKnown || !DatesKnown)
        return;
    ApplyInterval(FirstRecDate, IntervalTo, true);
}

// Asks on every click, unlike the button for the first record, so the last record is as recent as
// the handler can make it.
void TfrQuorInterval::sbToMaxClick()
{
    FireRefreshBounds();
    if (!BoundsKnown || !DatesKnown)
        return;
    ApplyInterval(IntervalFrom, LastRecDate, true);
}

// Moves the interval without changing its length. It is measured in milliseconds from the stored
// bounds rather than taken from the combo, so a length of 1500 ms is not stretched to the 2 s on
// display.
void TfrQuorInterval::OneDatePlace(TDateTime ADate)
{
    const std::int64_t len = dt::milliSecondsBetween(IntervalFrom, IntervalTo);
    if (cbFromTo->currentIndex() == 1)
        ApplyInterval(dt::incMilliSecond(ADate, -len), ADate, false);
    else
        ApplyInterval(ADate, dt::incMilliSecond(ADate, len), false);
}

void TfrQuorInterval::sbOneDateToMinClick()
{
    if (!DatesKnown)
        FireRefreshBounds();
    if (!BoundsKnown || !DatesKnown)
        return;
    OneDatePlace(FirstRecDate);
}

void TfrQuorInterval::sbOneDateToMaxClick()
{
    FireRefreshBounds();
    if (!BoundsKnown || !DatesKnown)
        return;
    OneDatePlace(LastRecDate);
}

void TfrQuorInterval::sbRefreshMinMaxBoundsClick()
{
    FireRefreshBounds();
}

// Derives the whole state from three conditions: the owner allows editing, the bounds have been
// answered, and a custom length is chosen. Any change of these must be followed by a call.
void TfrQuorInterval::UpdateControls()
{
    const bool a = ControlsEnabled && BoundsKnown;
    const bool u = IsUserDefined();
    for (QWidget *w : std::initializer_list<QWidget *>{
             lChooseCaption, pcInterval, cbFromTo, lOneDate, dtpOneDate, dtpOneTime, sbOneDateToMin,
             sbOneDateToMax, lInterval, cbPredefIntervals, lFrom, dtpFromDate, dtpFromTime, sbToMin,
             lTo, dtpToDate, dtpToTime, sbToMax, sbRefreshMinMaxBounds})
        w->setEnabled(a);
    // The number and its unit matter only for a custom length; with a preset they are hidden as
    // well as disabled.
    eUserInterval->setEnabled(a && u);
    cbTimeUnits->setEnabled(a && u);
    eUserInterval->setVisible(a && u);
    cbTimeUnits->setVisible(a && u);
    for (QWidget *w : {lFirstRecCaption, lFirstRec, lLastRecCaption, lLastRec})
        w->setVisible(a);
    lNoDataInfo->setVisible(ControlsEnabled && !BoundsKnown);
}
