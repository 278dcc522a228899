// The history grid: cell drawing probed pixel by pixel, the grouped titles, the load's step and
// status texts, the column build with cancel, and the note click.
#include "HistoryGridShow.h"
#include "test_HistoryGridFixture.h"

#include "platform/UiSeam.h"
#include "ui/grid/QuorGridHeaderView.h"
#include "ui/grid/QuorHistoryCellDelegate.h"
#include "ui/grid/QuorHistoryTableModel.h"
#include "ui/grid/TfrQuorHistoryGrid.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QScrollBar>
#include <QHeaderView>
#include "UiPictures.h"

using namespace gridfix;
using namespace gridcolors;

namespace {

// Entries (in order): 0 analog, 1 keyboard alarm, 2 transmitter alarm of device type 7,
// 3 transmitter alarm of device type 1, 4 multi-channel alarm unit.
struct PaintFixture {
    // Declared first and so destroyed last: the layout's columns refer to the channels held here.
    TableFixture f;
    TFinalDataSetPtr table;
    QuorHistoryTableModel model;
    TQuorGridLayout layout;

    // Builds three rows that between them hold the cases the probes need, then makes table, model
    // and layout in the order the grid needs them.
    PaintFixture()
    {
        addChannel(f.chans, {1, 100, dtRqAnlg, "D", "Temp", 1});
        addChannel(f.chans, {2, 100, dtRqAlrm, "D", "Keys"});
        // The last number is the device type. Type 7 here and type 1 below differ in whether the
        // painter draws lamps for them.
        addChannel(f.chans, {3, 200, dtSensAlrm, "S7", "A", 0, false, false, -1, 7});
        addChannel(f.chans, {4, 300, dtSensAlrm, "S1", "A", 0, false, false, -1, 1});
        addChannel(f.chans, {5, 400, dtMulAlrm, "M", "Unit"});
        f.prepare();
        // Row 0: every entry has a sample; the analog one with alarm 1 and 2 and a loaded note.
        auto &a0 = f.add<TFlatItemRqAnlg>(0, at(0));
        a0.Value = 12.5;
        a0.Alarm1 = true;
        a0.Alarm2 = true;
        a0.NoteExists = true;
        // A note with its text gets a blue mark. The keyboard sample below has just NoteExists set
        // and gets the sky blue one.
        a0.SetNote(QString("loaded"));
        auto &k0 = f.add<TFlatItemRqAlrm>(1, at(0));
        k0.States = QByteArray("\x00\x20\x00\x01", 4);  // input 5 level 0, input 0 level 1
        k0.SetText(QString("KEYB"));
        k0.NoteExists = true;  // a note whose text is not read yet
        f.add<TFlatItemSensAlrm>(2, at(0)).States = QByteArray("\x01\x01", 2);
        // The first byte is level 0 and the second level 1, so this sets flag 0 in level 1 alone.
        f.add<TFlatItemSensAlrm>(3, at(0)).States = QByteArray("\x00\x01", 2);  // flag 0 level 1
        auto &m0 = f.add<TFlatItemMulAlrm>(4, at(0));
        m0.Flags[0] = true;
        // Row 1: only the analog entry, interrupted.
        auto &a1 = f.add<TFlatItemRqAnlg>(0, at(1));
        a1.Value = 3;
        // The interrupt colours the row's other cells light red and this cell itself red.
        a1.Interrupt = true;
        // Row 2: only the keyboard alarm; the analog cell is null.
        f.add<TFlatItemRqAlrm>(1, at(2));
        table = f.finish();
        model.SetTable(table);
        QStringList fields;
        for (int i = 0; i < table->FieldCount(); ++i)
            fields << table->FieldName(i);
        // The sample text for the date width does not matter here, since render picks its own cell
        // size.
        TQuorColsPreparer p(fields, &f.chans, QFontMetrics(QApplication::font()), "x");
        while (p.HasNextStep())
            p.PrepareNextColumn();
        layout = p.Layout();
        model.SetLayout(layout);
    }

    // Column number of a field, or -1. It differs from the field number, because flags and notes
    // have fields but no columns.
    int col(const QString &AField) const
    {
        for (std::size_t i = 0; i < layout.Columns.size(); ++i)
            if (layout.Columns[i].FieldName == AField)
                return int(i);
        return -1;
    }

    // Paints one cell into an image, with no window involved. The size is fixed, so the probes can
    // name exact pixels.
    QImage render(int ARow, const QString &AField, bool ASelected = false, int AWidth = 200)
    {
        QImage img(AWidth, 19, QImage::Format_RGB32);
        // No probe expects magenta, so a pixel the painter left out fails its check.
        img.fill(Qt::magenta);
        QPainter p(&img);
        const int c = col(AField);
        // A function with a return value cannot use ASSERT, so an unknown field is reported here
        // and the painting is skipped.
        EXPECT_GE(c, 0) << AField.toStdString();
        if (c >= 0)
            QuorHistoryCellDelegate::PaintCell(p, QRect(0, 0, AWidth, 19), ASelected, model, ARow,
                                               model.Layout().Columns[std::size_t(c)]);
        return img;
    }
};

QColor px(const QImage &AImg, int x, int y) { return QColor(AImg.pixel(x, y)); }

} // namespace

// Each probe reads one pixel. Background probes lie at the bottom or near an edge, clear of the
// text, whose pixels change with the font.
TEST(HistoryGrid, BackgroundsFlagsAndNoteMarks)
{
    PaintFixture fx;
    // Flag squares are placed from the right edge and the note mark from the bottom left corner,
    // so the probes count back from these two.
    const int R = 200, B = 19;  // exclusive right and bottom of the cell
    struct Probe { const char *what; int row; const char *field; bool sel; int x; int y; QColor expect; };
    const std::vector<Probe> probes = {
        {"plain background", 0, "2_text", false, 100, 17, White},
        {"selected row", 0, "2_text", true, 100, 17, SkyBlue},
        {"date column selected", 0, "date_time", true, 199, 17, SkyBlue},
        {"interrupted row", 1, "date_time", false, 199, 17, LightRed},
        {"interrupt wins over selection", 1, "date_time", true, 199, 17, LightRed},
        {"flag bit 0 paints the cell red", 1, "1_anlg", true, 100, 1, Red},
        {"alarm 1: yellow square", 0, "1_anlg", false, R - 5, 13, Yellow},
        {"alarm 1 square outline", 0, "1_anlg", false, R - 8, 10, QColor(Qt::black)},
        {"alarm 2: red square", 0, "1_anlg", false, R - 5, 5, Red},
        {"loaded note: blue mark", 0, "1_anlg", false, 4, B - 2, Blue},
        {"the N of the mark", 0, "1_anlg", false, 2, B - 5, White},
        {"note not read yet: sky blue mark", 0, "2_text", false, 4, B - 2, SkyBlue},
        {"null value: background only", 2, "1_anlg", false, 4, B - 2, White},
        {"null value: no flag squares", 2, "1_anlg", false, R - 5, 13, White},
        {"unknown device type: background only", 0, "3_states", false, 30, 5, White},
    };
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.what);
        const QImage img = fx.render(p.row, p.field, p.sel);
        EXPECT_EQ(px(img, p.x, p.y), p.expect) << px(img, p.x, p.y).name().toStdString();
    }
}

TEST(HistoryGrid, LampPainters)
{
    PaintFixture fx;
    struct Probe { const char *what; const char *field; int x; int y; QColor expect; };
    const int T = 0;
    // Left edge of a lamp pair. Pairs are 8 pixels apart, with 4 more after every fourth: pair 3
    // starts at 27, pair 4 at 39 and pair 15 at 135. The probe at pairX(3) + 8 is 35, inside the
    // gap.
    auto pairX = [](int i) { return 3 + 8 * i + 4 * (i / 4); };
    // In a pair the upper lamp shows level 1 in red and the lower one level 0 in yellow; a clear
    // lamp is white. Flags of the type 1 transmitter are 34 pixels apart from 28, output squares
    // 32 apart from 24.
    const std::vector<Probe> probes = {
        {"16 inputs: box", "2_states", 141, T + 1, LightGrey},
        {"input 0 upper (level 1) red", "2_states", pairX(0) + 2, T + 5, Red},
        // (the lower lamps of the first pairs lie under the sample's note mark)
        {"input 2 lower white", "2_states", pairX(2) + 2, T + 13, White},
        {"input 2 lower outline grey", "2_states", pairX(2), T + 10, Grey},
        {"input 5 lower (level 0) yellow", "2_states", pairX(5) + 2, T + 13, Yellow},
        {"input 5 upper white", "2_states", pairX(5) + 2, T + 5, White},
        {"input 15 upper white", "2_states", pairX(15) + 2, T + 5, White},
        {"gap after the fourth pair", "2_states", pairX(3) + 8, T + 5, LightGrey},
        {"transmitter type 1: flag 0 upper red", "4_states", 28 + 2, T + 5, Red},
        {"transmitter type 1: flag 1 upper white", "4_states", 28 + 34 + 2, T + 5, White},
        {"outputs: box to left+196", "5_stts_mul_alrm", 195, T + 1, LightGrey},
        {"output 0 set: red", "5_stts_mul_alrm", 24 + 6, T + 9, Red},
        {"output 1 clear: white", "5_stts_mul_alrm", 24 + 32 + 6, T + 9, White},
        {"output square outline black", "5_stts_mul_alrm", 24 + 32, T + 3, QColor(Qt::black)},
    };
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.what);
        const QImage img = fx.render(0, p.field);
        EXPECT_EQ(px(img, p.x, p.y), p.expect) << px(img, p.x, p.y).name().toStdString();
    }
}

TEST(HistoryGrid, ValueTextsAndACellWithoutChannel)
{
    PaintFixture fx;
    EXPECT_EQ(fx.model.data(fx.model.index(0, fx.col("1_anlg"))).toString(), fx.f.chans[0]->GetValueText(12.5));
    EXPECT_EQ(fx.model.data(fx.model.index(0, fx.col("2_text"))).toString(), "KEYB");
    // Row 2 has no analog sample, and the model gives an empty text for it, not a zero.
    EXPECT_TRUE(fx.model.data(fx.model.index(2, fx.col("1_anlg"))).toString().isEmpty());
    EXPECT_EQ(fx.model.data(fx.model.index(0, 0)).toString(),
              dt::toQDateTime(at(0)).toString("dd.MM.yyyy  hh:mm:ss"));

    // The value text is drawn right-aligned: ink near the right edge, none at the left.
    const QImage img = fx.render(0, "1_anlg", false, 200);
    // The right area stops at 187, short of the flag squares that start at 192, and the left one
    // starts at 20, past the note mark. Any colour but white in between comes from the text.
    bool inkRight = false, inkLeft = false;
    for (int y = 3; y < 16; ++y) {
        for (int x = 150; x < 187; ++x)
            inkRight = inkRight || px(img, x, y) != White;
        for (int x = 20; x < 100; ++x)
            inkLeft = inkLeft || px(img, x, y) != White;
    }
    EXPECT_TRUE(inkRight);
    EXPECT_FALSE(inkLeft);

    // A column whose channel is gone is drawn as background, never raising.
    TQuorGridLayout L = fx.layout;
    // Takes the channel from every column of a copy, so the fixture's own layout stays whole.
    for (auto &c : L.Columns)
        c.Channel = nullptr;
    QuorHistoryTableModel m2;
    m2.SetTable(fx.table);
    m2.SetLayout(L);
    QImage e(200, 19, QImage::Format_RGB32);
    QPainter p(&e);
    QuorHistoryCellDelegate::PaintCell(p, QRect(0, 0, 200, 19), false, m2, 0, L.Columns[std::size_t(fx.col("1_anlg"))]);
    // The image was not filled beforehand, so the white has to come from PaintCell. Every seventh
    // column and third row are sampled.
    for (int x = 0; x < 200; x += 7)
        for (int y = 0; y < 19; y += 3)
            ASSERT_EQ(px(e, x, y), White) << x << "," << y;
}

// TitleText and TitleRect take a section and a band, with band 0 on top: device, channel and value
// titles.
TEST(HistoryGrid, HeaderBandsFollowTheGroups)
{
    TableFixture f;
    addChannel(f.chans, {12, 100, dtMulAnlg, "Dev A", "Flow", 1, true});
    addChannel(f.chans, {13, 100, dtSensAnlg, "Dev A", "T"});
    f.prepare();
    auto &s = f.add<TFlatItemMulAnlg>(0, at(0));
    s.Value = 1;
    TfrQuorDataGrid g;
    showLoaded(g, 900, 400, f.chans, f.finish());
    QuorGridHeaderView *h = g.Header();
    // The date, three columns of the averaging channel and one of the plain channel.
    ASSERT_EQ(h->count(), 5);
    // Date and time over all three bands.
    EXPECT_EQ(h->TitleText(0, 0), "Date and time");
    // A title that reaches over several bands belongs to the topmost one; the bands it covers give
    // an empty rectangle.
    EXPECT_EQ(h->TitleRect(0, 0).height(), h->height());
    EXPECT_TRUE(h->TitleRect(0, 1).isEmpty());
    // Device over the four value columns, channel over its three.
    for (int s2 = 1; s2 <= 4; ++s2) {
        EXPECT_EQ(h->TitleText(s2, 0), "Dev A");
        // Each section of a group answers with the rectangle of the whole group, not with its own
        // part.
        EXPECT_EQ(h->TitleRect(s2, 0), h->TitleRect(1, 0));
    }
    EXPECT_EQ(h->TitleRect(1, 0).width(), h->sectionSize(1) + h->sectionSize(2) + h->sectionSize(3) + h->sectionSize(4));
    EXPECT_EQ(h->TitleText(2, 1), "Flow");
    EXPECT_EQ(h->TitleRect(3, 1), h->TitleRect(1, 1));
    EXPECT_EQ(h->TitleText(1, 2), "Avg");
    EXPECT_EQ(h->TitleText(3, 2), "Max");
    // A channel with one column: its title over both lower bands.
    EXPECT_EQ(h->TitleText(4, 1), "T");
    EXPECT_EQ(h->TitleRect(4, 1).height(), 2 * h->BandHeight());
    EXPECT_TRUE(h->TitleRect(4, 2).isEmpty());
    // The width worked out by the column builder has reached the header section.
    EXPECT_EQ(h->sectionSize(1), g.Model()->Layout().Columns[1].Width);
    // Paints without trouble.
    EXPECT_FALSE(g.grab().isNull());
}

// The first six named steps and the end are reported from outside through DrawStepProgress. The
// seventh, building the columns, is the grid's own and starts in HandleSelectData.
TEST(HistoryGrid, StepAndStatusTexts)
{
    TfrQuorDataGrid g;
    g.resize(600, 400);
    g.show();
    g.BeginLoading();
    EXPECT_TRUE(g.pMiningData->isVisible());
    EXPECT_EQ(g.lStepInfo->text(), "Starting...");
    EXPECT_TRUE(g.lStepPos->text().isEmpty());
    EXPECT_EQ(g.pbStepProgress->value(), 0);
    struct Case { TSelectDataStep step; const char *info; const char *pos; };
    // The start and the end have no number, so their position text must be cleared rather than
    // left over from the step before.
    for (const Case &c : {Case{ssStarting, "Starting...", ""}, Case{ssCounting, "Counting records...", "Step 1 from 7."},
                          Case{ssLastAlarmStates, "Searching for last alarm states...", "Step 2 from 7."},
                          Case{ssMining, "Mining data...", "Step 3 from 7."},
                          Case{ssFeedingAuxLists, "Feeding auxiliary lists...", "Step 4 from 7."},
                          Case{ssPreparingDataset, "Preparing dataset...", "Step 5 from 7."},
                          Case{ssFeedingDataset, "Feeding dataset...", "Step 6 from 7."},
                          Case{ssDone, "Data obtained...", ""}}) {
        g.DrawStepProgress(c.step, 40);
        EXPECT_EQ(g.lStepInfo->text(), c.info);
        EXPECT_EQ(g.lStepPos->text(), c.pos);
    }
    EXPECT_EQ(g.pbStepProgress->value(), 40);

    TableFixture f;
    addChannel(f.chans, {1, 1, dtSensAnlg, "D", "T"});
    f.prepare();
    for (int i = 0; i < 4000; ++i)
        f.add<TFlatItemSensAnlg>(0, at(i)).Value = i;
    QEventLoop loop;
    std::vector<bool> built;
    // Set before the table is handed over, so the end of the build cannot be missed.
    g.OnColumnsBuilt = [&](bool c) { built.push_back(c); loop.quit(); };
    g.HandleSelectData(&f.chans, f.finish(), sdrDone, 125);
    // The last argument is the load time in seconds: 125 gives 2 minutes and 5 seconds. The row
    // count is known as soon as the table arrives, before any column is built.
    EXPECT_EQ(g.lStatus->text(), "loaded in:   2 min. 5 sec. (4000 rows)     ");
    EXPECT_FALSE(g.pNoDataInfo->isVisible());
    EXPECT_TRUE(built.empty());  // the end comes from the event loop
    loop.exec();
    // A single report, and not a cancelled one.
    EXPECT_EQ(built, std::vector<bool>{false});
    EXPECT_EQ(g.lStepInfo->text(), "Preparing grid columns...");
    EXPECT_EQ(g.lStepPos->text(), "Step 7 from 7.");
    EXPECT_FALSE(g.pMiningData->isVisible());
    EXPECT_EQ(g.Model()->rowCount(), 4000);
    EXPECT_EQ(g.Model()->columnCount(), 2);
    // The hook exists while a build runs and is emptied at its end, so its presence tells whether
    // there is anything to cancel.
    EXPECT_FALSE(g.CancelColumnsBuildProc);

    g.ResetGrid();
    EXPECT_TRUE(g.pNoDataInfo->isVisible());
    EXPECT_TRUE(g.lStatus->text().isEmpty());
    EXPECT_EQ(g.Model()->rowCount(), 0);
}

// Covers a load that was cancelled before it gave a table, then a cancel pressed while the columns
// of a finished load are being built.
TEST(HistoryGrid, CancelledLoadAndCancelDuringTheColumnBuild)
{
    TfrQuorDataGrid g;
    g.resize(600, 400);
    g.show();
    std::vector<bool> built;
    int cancelSelect = 0;
    g.OnColumnsBuilt = [&](bool c) { built.push_back(c); };
    g.OnCancelSelectData = [&] { ++cancelSelect; };

    g.BeginLoading();
    g.HandleSelectData(nullptr, nullptr, sdrCancelled, 3);
    // No columns are built for a cancelled load, so the report comes at once, without the event
    // loop. The null table and channel list must be accepted here.
    EXPECT_EQ(built, std::vector<bool>{true});
    EXPECT_FALSE(g.pMiningData->isVisible());

    TableFixture f;
    // Twenty channels make enough steps that the build is still running when the button is
    // clicked.
    for (int id = 1; id <= 20; ++id)
        addChannel(f.chans, {id, id, dtSensAnlg, "D", "T"});
    f.prepare();
    f.add<TFlatItemSensAnlg>(0, at(0));
    built.clear();
    g.BeginLoading();
    QEventLoop loop;
    g.OnColumnsBuilt = [&](bool c) { built.push_back(c); loop.quit(); };
    g.HandleSelectData(&f.chans, f.finish(), sdrDone, 3);
    ASSERT_TRUE(g.CancelColumnsBuildProc);
    QCoreApplication::processEvents();  // a step or two
    // One button serves both phases: it calls OnCancelSelectData and also stops the running column
    // build.
    QTest::mouseClick(g.bCancelSelectData, Qt::LeftButton);
    EXPECT_EQ(cancelSelect, 1);
    // The end may have come during the click; entering the loop after that would wait forever.
    if (built.empty())
        loop.exec();
    EXPECT_EQ(built, std::vector<bool>{true});
    EXPECT_TRUE(g.pNoDataInfo->isVisible());
    // A cancelled build drops the table too, so no rows are left behind without columns.
    EXPECT_EQ(g.Model()->rowCount(), 0);
    EXPECT_EQ(g.Model()->columnCount(), 0);
    EXPECT_FALSE(g.CancelColumnsBuildProc);
}

// A reset must cut the running build off from the channel list, which its owner frees straight
// afterwards.
TEST(HistoryGrid, AResetDuringTheColumnBuildEndsItCancelled)
{
    TfrQuorDataGrid g;
    g.resize(600, 400);
    g.show();
    // On the heap, so the test can free the channels while the grid still lives.
    auto f = std::make_unique<TableFixture>();
    for (int id = 1; id <= 20; ++id)
        addChannel(f->chans, {id, id, dtSensAnlg, "D", "T"});
    f->prepare();
    f->add<TFlatItemSensAnlg>(0, at(0));
    std::vector<bool> built;
    QEventLoop loop;
    g.OnColumnsBuilt = [&](bool c) { built.push_back(c); loop.quit(); };
    g.HandleSelectData(&f->chans, f->finish(), sdrDone, 3);
    QCoreApplication::processEvents();
    g.ResetGrid();
    f.reset();  // the kernel frees the channels after the reset
    if (built.empty())
        loop.exec();
    // Exactly one end is reported, as cancelled, even though the reset and not the user stopped
    // the build.
    EXPECT_EQ(built, std::vector<bool>{true});
    EXPECT_EQ(g.Model()->columnCount(), 0);
    EXPECT_TRUE(g.pNoDataInfo->isVisible());
}

namespace {

// A loaded grid whose database calls and note dialog are replaced by recorders. Row 0 has a note
// and row 1 has none.
struct NoteGrid {
    // Declared before the grid, so the channels and samples outlive it.
    TableFixture f;
    TfrQuorDataGrid g;
    ScriptedUiSeam seam;
    struct Read { int channel; TDateTime time; };
    std::vector<Read> reads;
    // The three switches are read at each call, so a test can change the outcome between two
    // clicks.
    bool readOk = true;
    bool found = true;
    bool writeRight = true;
    std::vector<QString> dialogs;  // caption + (ro) of each shown dialog
    // The sample in row 0, kept to see whether a click changed its cached note text.
    TFlatItem *noted = nullptr;

    NoteGrid()
    {
        addChannel(f.chans, {7, 1, dtSensAnlg, "D", "T"});
        f.prepare();
        auto &a = f.add<TFlatItemSensAnlg>(0, at(0));
        a.Value = 1;
        a.NoteExists = true;
        noted = &a;
        f.add<TFlatItemSensAnlg>(0, at(1)).Value = 2;
        g.NoteOps.ReadNote = [this](int c, TDateTime t, bool &fnd, QString &note, TDateTime &d, QString &u, int &id) {
            reads.push_back({c, t});
            // False means the read itself failed, and the output arguments stay as they were. A
            // read that works but finds no note returns true with fnd false.
            if (!readOk)
                return false;
            fnd = found;
            note = found ? "from db" : "";
            d = at(5);
            u = "carol";
            id = 9;
            return true;
        };
        g.NoteOps.SelectNotesHistory = [](int id, std::vector<TNote> &l) { l = {{at(1), "dave", "older"}}; };
        g.NoteOps.RestrictedWriteAvail = [this] { return writeRight; };
        g.NoteOps.InsUpdNote = [](int, const QString &, TDateTime, QString &) { return true; };
        // Takes the place of the modal dialog: it records the title and whether the text is
        // locked, then answers as if the dialog was closed without saving.
        g.ExecNoteDialog = [this](TfInsertNote &d) {
            dialogs.push_back(d.windowTitle() + (d.eNote->isReadOnly() ? " (ro)" : ""));
            return int(QDialog::Rejected);
        };
        showLoaded(g, 800, 400, f.chans, f.finish());
    }
    // Cell of the value column in viewport coordinates, which is why the clicks go to the viewport
    // and not to the table view.
    QRect cell(int row) const { return g.dbgData->visualRect(g.Model()->index(row, 1)); }
};

} // namespace

// The click counts by its distance from the cell's left edge, where the mark is drawn: 30 pixels
// is too far, 5 opens the note.
TEST(HistoryGrid, LeftClickNearTheNoteMarkShowsTheNote)
{
    NoteGrid n;
    const QRect r = n.cell(0);
    QTest::mouseClick(n.g.dbgData->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 30, r.center().y()));
    EXPECT_TRUE(n.reads.empty());  // too far from the mark
    QTest::mouseClick(n.g.dbgData->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 5, r.center().y()));
    ASSERT_EQ(n.reads.size(), 1u);
    EXPECT_EQ(n.reads[0].channel, 7);
    // The note is looked up by channel and by the sample's DateTime2, so that exact value has to
    // be passed on.
    EXPECT_EQ(n.reads[0].time, n.noted->DateTime2());
    EXPECT_EQ(n.dialogs, std::vector<QString>{"Note (ro)"});
    // The text just read replaces the sample's cached one, so the cell can show the loaded mark.
    EXPECT_EQ(n.noted->Note(), "from db");

    // A sample without a note opens nothing.
    const QRect r1 = n.cell(1);
    QTest::mouseClick(n.g.dbgData->viewport(), Qt::LeftButton, {}, QPoint(r1.left() + 5, r1.center().y()));
    // Still the one read from before: without a note on the sample the database is not asked.
    EXPECT_EQ(n.reads.size(), 1u);
}

TEST(HistoryGrid, RightClickMenuAndInsertNote)
{
    NoteGrid n;
    const QRect r = n.cell(1);  // a sample without a note
    // The right click also chooses the cell that the menu actions work on later, here the one in
    // row 1.
    QTest::mouseClick(n.g.dbgData->viewport(), Qt::RightButton, {}, r.center());
    EXPECT_TRUE(n.g.pmMenu->isVisible());
    EXPECT_FALSE(n.g.miShowNote->isEnabled());
    // An open popup takes the mouse, so it is closed before the test goes on.
    n.g.pmMenu->hide();

    n.writeRight = false;
    n.g.miInsertNote->trigger();
    ASSERT_EQ(n.seam.boxes.size(), 1u);
    EXPECT_EQ(n.seam.boxes[0].caption, "Information");
    EXPECT_EQ(n.seam.boxes[0].text,
              "To be able to add notes into database you have to use SQL Server Account with restricted write "
              "privileges in Quorscope database connection parameters.");
    // The write right is checked first, so without it neither the dialog opens nor the database is
    // read.
    EXPECT_TRUE(n.dialogs.empty());
    EXPECT_TRUE(n.reads.empty());

    n.writeRight = true;
    // With no stored note the dialog opens for a new one, editable, as its title lacks the
    // read-only mark.
    n.found = false;
    n.g.miInsertNote->trigger();
    EXPECT_EQ(n.dialogs, std::vector<QString>{"Insert note"});

    const QRect r0 = n.cell(0);
    QTest::mouseClick(n.g.dbgData->viewport(), Qt::RightButton, {}, r0.center());
    EXPECT_TRUE(n.g.miShowNote->isEnabled());
    n.g.pmMenu->hide();
}

// A failed read must not pass for an empty note: no dialog opens, and the text cached in the
// sample stays.
TEST(HistoryGrid, FailedNoteReadShowsNothingAndLeavesTheSample)
{
    NoteGrid n;
    n.noted->SetNote(QString("cached"));
    n.readOk = false;
    const QRect r = n.cell(0);
    QTest::mouseClick(n.g.dbgData->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 3, r.center().y()));
    EXPECT_EQ(n.reads.size(), 1u);
    EXPECT_TRUE(n.dialogs.empty());
    EXPECT_EQ(n.noted->Note(), "cached");
    // Inserting depends on the read as well, because a note that exists could otherwise be
    // overwritten unseen.
    n.g.miInsertNote->trigger();
    EXPECT_TRUE(n.dialogs.empty());
    EXPECT_EQ(n.noted->Note(), "cached");
}

TEST(HistoryGrid, TheDateAndTimeColumnStaysWhenTheGridScrollsRight)
{
    TableFixture f;
    // Twelve devices make the grid wider than its 600 pixels, and sixty rows below make it taller
    // than 400, so both scroll bars have a range.
    for (int i = 0; i < 12; ++i)
        addChannel(f.chans, {20 + i, 500 + i, dtSensAnlg, QString("Device %1").arg(i), "T"});
    f.prepare();
    for (int r = 0; r < 60; ++r)
        for (int i = 0; i < 12; ++i)
            f.add<TFlatItemSensAnlg>(i, at(r)).Value = r + i / 10.0;
    TfrQuorDataGrid g;
    showLoaded(g, 600, 400, f.chans, f.finish());
    QApplication::processEvents();
    QTableView &grid = *g.dbgData;
    ASSERT_GT(grid.horizontalScrollBar()->maximum(), 0) << "the columns must not fit";
    // The left strip of the grid as the user sees it: the date and time column's place.
    const int left = grid.frameWidth() + grid.verticalHeader()->width();
    // Starts right of the row header and leaves out the bottom 20 pixels, where the horizontal
    // scroll bar lies and would differ between pictures.
    const QRect strip(left, grid.frameWidth(), grid.columnWidth(0), grid.height() - 2 * grid.frameWidth() - 20);
    const auto stripImage = [&] {
        // Scrolling leaves repaints waiting in the event queue; they must be done before the
        // picture is taken.
        QApplication::processEvents();
        return grid.grab(strip).toImage();
    };
    const QImage unscrolled = stripImage();
    uipics::savePictureOf(g, "history_grid_unscrolled");

    // Table: horizontal positions; the strip must read the same at each.
    for (const int x : {grid.horizontalScrollBar()->maximum() / 2, grid.horizontalScrollBar()->maximum()}) {
        grid.horizontalScrollBar()->setValue(x);
        // The real first column has moved out to the left, so an equal picture can only come from
        // the fixed copy.
        ASSERT_LT(grid.columnViewportPosition(0), 0) << "the grid itself has scrolled";
        EXPECT_EQ(stripImage(), unscrolled) << "at " << x;
    }
    uipics::savePictureOf(g, "history_grid_scrolled_right");

    // Scrolled down as well, the fixed column shows the rows the grid shows.
    grid.verticalScrollBar()->setValue(10);
    const QImage down = stripImage();
    // Shows that the rows did move; without it the comparison after scrolling back would prove
    // nothing.
    EXPECT_NE(down, unscrolled);
    grid.horizontalScrollBar()->setValue(0);
    EXPECT_EQ(stripImage(), down) << "the fixed column follows the rows of the grid";
    // A wider date column: the fixed one follows.
    g.Header()->resizeSection(0, grid.columnWidth(0) + 40);
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    const QRect wider(left, grid.frameWidth(), grid.columnWidth(0), strip.height());
    QApplication::processEvents();
    const QImage w = grid.grab(wider).toImage();
    grid.horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(grid.grab(wider).toImage(), w);
}
