// The grid column builder: the columns, titles, spans and widths made from the final table's
// fields, its progress, failures inside a step, and the paced build with cancel.
#include "test_HistoryGridFixture.h"

#include "model/QuorExceptions.h"
#include "platform/SlotGuard.h"
#include "ui/grid/TQuorGridColumnBuilder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QFont>

using namespace gridfix;

namespace {

// Expected widths are measured with the application font, and the same metrics go to the preparer,
// so the pixel sums below hold whatever font the machine has.
QFontMetrics metrics() { return QFontMetrics(QApplication::font()); }
int w(const QString &s) { return metrics().horizontalAdvance(s); }
// Expected width of a text column without a sample of its own: sixteen capital O plus 20 pixels of
// padding.
int sixteenO() { return w(QString(16, 'O')) + 20; }

// One expected column. The two title numbers are indexes into the layout's ChannelTitles and
// DeviceTitles, so columns of one group share a number.
struct Col {
    QString title;
    QString field;     // "" for any
    int channelTitle;  // -1: the column stands alone under its device
    int deviceTitle;
};

// Runs the preparer step by step without the event loop and returns a copy of the layout, since
// the preparer ends with the call. An exception from a step is not caught here, so it fails the
// calling test.
TQuorGridLayout buildAll(const QStringList &fields, const TQuorChannelInfoList &chans)
{
    // The last argument is the sample text that sets the width of the date and time column.
    TQuorColsPreparer p(fields, &chans, metrics(), "16.12.2026  10:11:12");
    while (p.HasNextStep())
        p.PrepareNextColumn();
    return p.Layout();
}

void expectColumns(const TQuorGridLayout &L, const std::vector<Col> &cols)
{
    // Guards the indexing below. A failed ASSERT leaves just this helper, so the caller still runs
    // its own checks on the titles.
    ASSERT_EQ(L.Columns.size(), cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(L.Columns[i].Title, cols[i].title);
        if (!cols[i].field.isEmpty()) {
            EXPECT_EQ(L.Columns[i].FieldName, cols[i].field);
        }
        EXPECT_EQ(L.Columns[i].ChannelTitle, cols[i].channelTitle);
        EXPECT_EQ(L.Columns[i].DeviceTitle, cols[i].deviceTitle);
    }
}

} // namespace

// With only the two head fields there is one step: both merge into a single column, and the last
// field of a list is not offered as a step.
TEST(ColumnBuilder, OnlyDateAndTimeGivesOneColumnAndEnds)
{
    TQuorChannelInfoList chans;
    TQuorColsPreparer p(headFields(), &chans, metrics(), "16.12.2026  10:11:12");
    ASSERT_TRUE(p.HasNextStep());
    p.PrepareNextColumn();
    EXPECT_FALSE(p.HasNextStep());
    const auto &L = p.Layout();
    ASSERT_EQ(L.Columns.size(), 1u);
    EXPECT_EQ(L.Columns[0].Title, "Date and time");
    EXPECT_EQ(L.Columns[0].Kind, TGridCellKind::DateTime);
    // The date column gets 10 pixels beyond its sample text, not the 20 of the value columns.
    EXPECT_EQ(L.Columns[0].Width, w("16.12.2026  10:11:12") + 10);
    EXPECT_EQ(L.Columns[0].DeviceTitle, -1);
    EXPECT_TRUE(L.DeviceTitles.empty());
}

TEST(ColumnBuilder, LayoutTable)
{
    struct Case {
        const char *name;
        std::vector<ChanSpec> chans;
        std::vector<Col> cols;          // after "Date and time"
        // Each title is text, first column and span. Columns count from the date column as 0, so
        // {"Dev B", 2, 1} covers column 2 alone and {"Dev A", 1, 3} covers columns 1 to 3.
        std::vector<TQuorGridTitle> devices;
        // Empty when each channel has one column: the channel's name is then the column's own
        // title and its ChannelTitle stays -1.
        std::vector<TQuorGridTitle> channels;
        // Passed to entryFields to give a request analog channel a text field, which splits it
        // into "Value" and "Profile".
        bool rqText = false;
    };
    const std::vector<Case> cases = {
        {"plain analog",
         {{12, 1001, dtSensAnlg, "Dev A", "Temp"}},
         {{"Temp", "12_anlg", -1, 0}},
         {{"Dev A", 1, 1}},
         {}},
        {"averaging",
         {{12, 1001, dtMulAnlg, "Dev A", "Flow", 2, true}},
         {{"Avg", "12_anlg", 0, 0}, {"Min", "12_analog_min", 0, 0}, {"Max", "12_analog_max", 0, 0}},
         {{"Dev A", 1, 3}},
         {{"Flow", 1, 3}}},
        {"text",
         {{5, 1001, dtRqAnlg, "Dev A", "Level"}},
         {{"Value", "5_anlg", 0, 0}, {"Profile", "5_text", 0, 0}},
         {{"Dev A", 1, 2}},
         {{"Level", 1, 2}},
         true},
        {"alarm",
         {{7, 1001, dtRqAlrm, "Dev A", "Keys"}},
         {{"Value", "7_text", 0, 0}, {"Alarms", "7_states", 0, 0}},
         {{"Dev A", 1, 2}},
         {{"Keys", 1, 2}}},
        {"multi-alarm",
         {{9, 1001, dtMulAlrm, "Dev A", "Unit"}},
         {{"States", "9_stts_mul_alrm", 0, 0}, {"Details", "9_text", 0, 0}, {"Alarms", "9_states", 0, 0}},
         {{"Dev A", 1, 3}},
         {{"Unit", 1, 3}}},
        {"two channels of one device",
         {{1, 1001, dtSensAnlg, "Dev A", "T"}, {2, 1001, dtSensBin, "Dev A", "Door"}},
         {{"T", "1_anlg", -1, 0}, {"Door", "2_bin", -1, 0}},
         {{"Dev A", 1, 2}},
         {}},
        {"a new device",
         {{1, 1001, dtSensAnlg, "Dev A", "T"}, {2, 2002, dtSensAnlg, "Dev B", "T2"}},
         {{"T", "1_anlg", -1, 0}, {"T2", "2_anlg", -1, 1}},
         {{"Dev A", 1, 1}, {"Dev B", 2, 1}},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TQuorChannelInfoList chans;
        QStringList fields = headFields();
        // The channel joins the list and its fields join the field list in one go, so both keep
        // the same order.
        for (const ChanSpec &s : c.chans)
            fields << entryFields(*addChannel(chans, s), false, c.rqText);
        const TQuorGridLayout L = buildAll(fields, chans);
        std::vector<Col> cols = {{"Date and time", "date_time", -1, -1}};
        cols.insert(cols.end(), c.cols.begin(), c.cols.end());
        expectColumns(L, cols);
        EXPECT_EQ(L.DeviceTitles, c.devices);
        EXPECT_EQ(L.ChannelTitles, c.channels);
    }
}

// Ten columns come out: the date, one each for channels 1 to 4, two for the keyboard alarm and
// three for the last unit.
TEST(ColumnBuilder, WidthsFollowTheTypeRules)
{
    TQuorChannelInfoList chans;
    QStringList fields = headFields();
    fields << entryFields(*addChannel(chans, {1, 1, dtSensAnlg, "D", "T", 3}), false);
    fields << entryFields(*addChannel(chans, {2, 1, dtLoggerAnlg, "D", "L", 2}), false);
    fields << entryFields(*addChannel(chans, {3, 1, dtRqBin, "D", "B", 0, false, false, -1, 0,
                                              "closed", "a much longer open state text"}), false);
    fields << entryFields(*addChannel(chans, {4, 1, dtSensAlrm, "D", "S"}), false);
    fields << entryFields(*addChannel(chans, {5, 1, dtRqAlrm, "D", "K"}), false);
    fields << entryFields(*addChannel(chans, {6, 1, dtTarnAlrm, "D", "U"}), false);
    const TQuorGridLayout L = buildAll(fields, chans);
    ASSERT_EQ(L.Columns.size(), 10u);
    // A column must hold its title as well as its widest sample, each with 20 pixels of padding;
    // the larger sum wins.
    auto atLeast = [](int title, int sample) { return std::max(title + 20, sample + 20); };
    // The sample has as many decimals as the channel: 3 gives "8888.888". The logger channel below
    // has 2 decimals but nine digits before the point.
    EXPECT_EQ(L.Columns[1].Width, atLeast(w("T"), w("8888.888")));
    EXPECT_EQ(L.Columns[2].Width, atLeast(w("L"), w("888888888.88")));
    // A two-state channel is measured by its state texts, here the longer one for the open state.
    EXPECT_EQ(L.Columns[3].Width, atLeast(w("B"), w("a much longer open state text")));
    // dtSensAlrm: its "states" field is its only column.
    EXPECT_EQ(L.Columns[4].Title, "S");
    // Lamp and output columns are drawn rather than written, so their widths are fixed pixel
    // counts that do not depend on the font.
    EXPECT_EQ(L.Columns[4].Width, 144);
    EXPECT_EQ(L.Columns[4].Kind, TGridCellKind::SensLamps);
    // dtRqAlrm: the text column is retitled "Value" once the lamps column comes.
    EXPECT_EQ(L.Columns[5].Title, "Value");
    EXPECT_EQ(L.Columns[5].Width, sixteenO());
    EXPECT_EQ(L.Columns[6].Title, "Alarms");
    EXPECT_EQ(L.Columns[6].Width, 144);
    EXPECT_EQ(L.Columns[7].Title, "States");
    EXPECT_EQ(L.Columns[7].Width, 198);
    EXPECT_EQ(L.Columns[7].Kind, TGridCellKind::TarnOutputs);
    EXPECT_EQ(L.Columns[8].Width, 350);
    EXPECT_EQ(L.Columns[8].Kind, TGridCellKind::LeftText);
    EXPECT_EQ(L.Columns[9].Width, 144);
    EXPECT_EQ(L.Columns[9].Kind, TGridCellKind::Lamps8);
}

// A pair and its single channels can show the same channel side by side, so each column must take
// its flags and note from its own group of fields.
TEST(ColumnBuilder, JoinFieldsAndCaptions)
{
    // Online channel 20 with its record twin 21: the pair is chosen (join fields), the online
    // channel only through the pair, the record twin also for itself.
    TQuorChannelInfoList chans;
    TQuorChannelInfo *on = addChannel(chans, {20, 3003, dtRqBin, "Dev C", "Pump", 0, false, true, 21}, false);
    TQuorChannelInfo *rec = addChannel(chans, {21, 3003, dtRqBin, "Dev C", "Pump", 0, false, false, -1}, true);
    on->SetJoinSlave(rec);
    on->SetJoinSelected(true);
    QStringList fields = headFields();
    // Three groups of fields go in: the pair's "20_j_" fields, the plain fields of 20 and those of
    // 21. The plain group of 20 must give no column, because that channel is not chosen for
    // itself.
    fields << entryFields(*on, true) << entryFields(*on, false) << entryFields(*rec, false);
    const TQuorGridLayout L = buildAll(fields, chans);
    expectColumns(L, {{"Date and time", "date_time", -1, -1},
                      {"Pump", "20_j_bin", -1, 0},           // join column: the plain text
                      {"Pump [record]", "21_bin", -1, 0}});  // plain field of a twin: the caption
    EXPECT_TRUE(L.Columns[1].Join);
    // Flags and notes get no column of their own. The value column keeps their positions in the
    // field list, and the pair must point to "20_j_flgs", not to "20_flgs".
    EXPECT_EQ(L.Columns[1].FlgsField, fields.indexOf("20_j_flgs"));
    EXPECT_EQ(L.Columns[1].NoteField, fields.indexOf("20_j_note"));
    EXPECT_EQ(L.Columns[2].FlgsField, fields.indexOf("21_flgs"));
    ASSERT_EQ(L.DeviceTitles.size(), 1u);
    // The pair and the record twin sit on one device, so a single device title spans both columns.
    EXPECT_EQ(L.DeviceTitles[0].Span, 2);
}

// Progress is the step's index over the field count: with 8 fields, 1/8 is 12.5 and gives 12, 3/8
// is 37.5 and gives 38, 5/8 is 62.5 and gives 62.
TEST(ColumnBuilder, ProgressRoundsHalvesToEvenAndFailuresStillAdvance)
{
    TQuorChannelInfoList chans;
    addChannel(chans, {1, 1, dtSensAnlg, "D", "T"});
    // 8 fields: two of a channel that is not in the list.
    QStringList fields = headFields() << "1_anlg" << "99_anlg" << "99_flgs" << "1_flgs" << "1_note" << "x";
    ASSERT_EQ(fields.size(), 8);
    TQuorColsPreparer p(fields, &chans, metrics(), "x");
    std::vector<int> percents;
    p.OnProgress = [&](int v) { percents.push_back(v); };
    int failures = 0;
    while (p.HasNextStep()) {
        // The preparer throws for each field of the unknown channel 99. It must have moved past
        // the field by then, or this loop would meet the same field again and not end.
        try {
            p.PrepareNextColumn();
        } catch (const EQuorAppView &e) {
            ++failures;
            EXPECT_TRUE(e.message().startsWith("[Quor][Application][Viewing data][TfrQuorDataGrid.HandleSelectData]"))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(percents, (std::vector<int>{0, 12, 25, 38, 50, 62, 75}));
    // Seven of eight fields were offered, the two failing ones included; the final "x" was not.
    EXPECT_EQ(p.Count, 7);
    EXPECT_EQ(p.Layout().Columns.size(), 2u);
}

namespace {

// What a paced build reported. The ends are counted rather than flagged, so that a second end
// report shows up.
struct BuildRun {
    std::vector<int> percents;
    int steps = 0;
    int ends = 0;
    bool cancelled = false;
};

// Starts the builder and waits in a local event loop for its end. It sets OnEnd itself, so callers
// install just OnProgress and OnStep beforehand.
void runToEnd(TQuorGridColumnBuilder &b, BuildRun &r)
{
    QEventLoop loop;
    b.OnEnd = [&](bool c) {
        ++r.ends;
        r.cancelled = c;
        loop.quit();
    };
    b.Start();
    // If the build were over when Start returns, quit would have come before exec and the loop
    // would wait forever.
    if (b.Running())
        loop.exec();
    // Nothing further may arrive after the end.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(ColumnBuilder, PacedBuildReportsEveryStepThenTheEnd)
{
    TQuorChannelInfoList chans;
    QStringList fields = headFields();
    fields << entryFields(*addChannel(chans, {12, 1, dtMulAnlg, "D", "F", 1, true}), false);
    // The builder takes ownership of the preparer, so the finished layout is read back through
    // Preparer().
    auto b = std::make_unique<TQuorGridColumnBuilder>(
        std::make_unique<TQuorColsPreparer>(fields, &chans, metrics(), "x"));
    BuildRun r;
    b->OnProgress = [&](int v) { r.percents.push_back(v); };
    b->OnStep = [&] { ++r.steps; };
    runToEnd(*b, r);
    EXPECT_EQ(r.ends, 1);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.steps, 6);  // 7 fields, the last one never offered
    // The index over 7 fields, rounded: 1/7 is 14.3 and gives 14, 2/7 is 28.6 and gives 29, up to
    // 5/7 with 71. No 100 is reported; the end comes through OnEnd.
    EXPECT_EQ(r.percents, (std::vector<int>{0, 14, 29, 43, 57, 71}));
    EXPECT_EQ(b->Preparer().Layout().Columns.size(), 4u);
}

TEST(ColumnBuilder, CancelStopsAfterTheRunningStepAndReportsCancelled)
{
    TQuorChannelInfoList chans;
    QStringList fields = headFields();
    for (int id = 1; id <= 5; ++id)
        fields << entryFields(*addChannel(chans, {id, id, dtSensAnlg, "D", "T"}), false);
    TQuorGridColumnBuilder b(std::make_unique<TQuorColsPreparer>(fields, &chans, metrics(), "x"));
    BuildRun r;
    // Cancels from inside the step report. The third step has been completed by then and stays in
    // the count, while the remaining fields of the five channels are left alone.
    b.OnStep = [&] {
        if (++r.steps == 3)
            b.Cancel();
    };
    runToEnd(b, r);
    EXPECT_EQ(r.ends, 1);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.steps, 3);
    EXPECT_EQ(b.Preparer().Count, 3);
}

TEST(ColumnBuilder, CancelBeforeTheFirstStepRunsNoStep)
{
    TQuorChannelInfoList chans;
    QStringList fields = headFields();
    fields << entryFields(*addChannel(chans, {1, 1, dtSensAnlg, "D", "T"}), false);
    TQuorGridColumnBuilder b(std::make_unique<TQuorColsPreparer>(fields, &chans, metrics(), "x"));
    BuildRun r;
    b.OnStep = [&] { ++r.steps; };
    // The end must come from the event loop and not from inside Cancel: a quit before exec has no
    // effect, and exec would then hang.
    QEventLoop loop;
    b.OnEnd = [&](bool c) { ++r.ends; r.cancelled = c; loop.quit(); };
    b.Start();
    b.Cancel();  // the first tick is already queued
    loop.exec();
    EXPECT_EQ(r.steps, 0);
    EXPECT_EQ(r.ends, 1);
    EXPECT_TRUE(r.cancelled);
}

// The bare preparer throws for an unknown channel, but the builder catches the error in its step,
// hands it to the SlotGuard handler and goes on with the next field.
TEST(ColumnBuilder, UnknownChannelIsReportedAndTheBuildGoesOn)
{
    QStringList reported;
    auto prev = SlotGuard::setHandler([&](const QString &m) { reported << m; });
    TQuorChannelInfoList chans;
    addChannel(chans, {1, 1, dtSensAnlg, "D", "T"});
    QStringList fields = headFields() << "77_anlg" << "1_anlg" << "1_flgs" << "1_note";
    TQuorGridColumnBuilder b(std::make_unique<TQuorColsPreparer>(fields, &chans, metrics(), "x"));
    BuildRun r;
    runToEnd(b, r);
    // The handler captures a local list, so the previous one is put back before any ASSERT can
    // leave the test early.
    SlotGuard::setHandler(prev);
    EXPECT_FALSE(r.cancelled);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains("[TfrQuorDataGrid.HandleSelectData]"));
    ASSERT_EQ(b.Preparer().Layout().Columns.size(), 2u);
    EXPECT_EQ(b.Preparer().Layout().Columns[1].FieldName, "1_anlg");
}
