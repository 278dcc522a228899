// The history CSV export: the formatters, a golden file of a fixture table, quoting, the
// separator rule, never overwriting, and the run under the progress dialog with cancel.
#include "test_HistoryGridFixture.h"

#include "FileSizeCap.h"
#include "TestEnv.h"
#include "UsLocale.h"
#include "kernel/QuorDisplayFormats.h"
#include "model/QuorAppFolders.h"
#include "model/QuorExceptions.h"
#include "platform/UiSeam.h"
#include "ui/grid/QuorHistoryCsvExport.h"
#include "ui/grid/QuorHistoryTableModel.h"
#include "ui/grid/TQuorGridColumnBuilder.h"
#include "ui/TfQuorProgress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>

using namespace gridfix;
using E = TQuorHistoryCsvExport;

namespace {

// Numbers with "." whatever the machine's locale.
using quortest::UsLocale;

// Entries: 0 1_ analog with text, 1 keyboard alarm, 2 averaging, 3 multi-alarm unit,
// 4 transmitter alarm, then the pair 20/21 (join, master, slave): 20 ticked itself and as a
// pair, its record twin 21 not ticked (a companion).
struct CsvFixture {
    // Holds the channels and the flat samples from which finish makes the table.
    TableFixture f;
    TFinalDataSetPtr table;
    // Two sample times, at(0) and at(1), make two rows. Each entry has a sample in just one of
    // them, except the first, so the export also meets empty cells.
    CsvFixture()
    {
        addChannel(f.chans, {1, 100, dtRqAnlg, "Dev A", "Temp", 1});
        addChannel(f.chans, {2, 100, dtRqAlrm, "Dev A", "Keys"});
        addChannel(f.chans, {3, 200, dtMulAnlg, "Dev B", "Flow", 2, true});
        addChannel(f.chans, {4, 200, dtMulAlrm, "Dev B", "Unit"});
        addChannel(f.chans, {5, 300, dtSensAlrm, "Dev C", "Sensor", 0, false, false, -1, 1});
        TQuorChannelInfo *on = addChannel(f.chans, {20, 400, dtRqBin, "Dev D", "Pump", 0, false, true, 21, 0, "stopped", "running"});
        TQuorChannelInfo *rec = addChannel(f.chans, {21, 400, dtRqBin, "Dev D", "Pump", 0, false, false, -1, 0, "stopped", "running"}, false);
        on->SetJoinSlave(rec);
        on->SetJoinSelected(true);
        // The entry numbers used by every add below are settled here, so all channels and the
        // pair's link must be in place before this call.
        f.prepare();  // 0..4 plain, 5 join 20, 6 plain 20, 7 plain 21
        f.entry(0)->HasText = true;

        auto &a = f.add<TFlatItemRqAnlg>(0, at(0));
        a.Value = 21.25;
        // The text holds both a quote and the separator, so the golden file covers the quoting.
        a.SetText(QString("say \"hi\"; ok"));
        f.add<TFlatItemRqAnlg>(0, at(1)).Value = 22;
        auto &k = f.add<TFlatItemRqAlrm>(1, at(0));
        k.SetText(QString("KEYB"));
        // Byte 2 holds inputs 0 to 7 of level 0 and byte 4 those of level 1; bytes 1 and 3 hold
        // inputs 8 to 15. Here inputs 0, 5 and 15 are set in level 0, and 0 and 1 in level 1.
        k.States = QByteArray("\x80\x21\x00\x03", 4);
        auto &m = f.add<TFlatItemMulAnlg>(2, at(1));
        m.Value = 1.5;
        m.MinValue = 1;
        m.MaxValue = 2;
        auto &u = f.add<TFlatItemMulAlrm>(3, at(0));
        u.Flags[0] = true;
        u.Flags[6] = true;
        u.SetText(QString("door open"));
        u.States = QByteArray("\x00\x01\x00\x00", 4);
        f.add<TFlatItemSensAlrm>(4, at(1)).States = QByteArray("\x03\x01", 2);
        // The pair and the plain channel 20 are separate entries, so the same state has to be
        // added to each.
        f.add<TFlatItemRqBin>(5, at(0)).State = true;
        f.add<TFlatItemRqBin>(6, at(0)).State = true;
        f.add<TFlatItemRqBin>(7, at(1)).State = false;
        table = f.finish();
    }
    // The separator is fixed here, so the expected bytes do not hang on the locale rule, which has
    // its own test.
    TQuorCsvOptions options(bool ATwoCols = false) const
    {
        TQuorCsvOptions o;
        o.Separator = QLatin1Char(';');
        o.TwoColsForDateTime = ATwoCols;
        return o;
    }
};

// Gives empty bytes for a file that cannot be opened.
QByteArray readAll(const QString &APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Presses Cancel as soon as the progress dialog is shown, before its first report.
class CancelOnShow : public QObject {
public:
    // The dialog is created inside the export call, out of the test's reach, so the filter sits on
    // the application and sees the events of every object while it lives.
    CancelOnShow() { qApp->installEventFilter(this); }
    ~CancelOnShow() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *AObj, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Show)
            if (auto *d = qobject_cast<TfGuiProgress *>(AObj))
                d->bCancel->click();
        // The event is passed on, so the dialog is still shown as usual.
        return false;
    }
};

} // namespace

TEST(CsvExport, Formatters)
{
    struct Case { const char *what; QString got; const char *expect; };
    // A digit is the level 0 bit plus twice the level 1 bit. Input 0 has both and gives 3, input 1
    // has level 1 and gives 2, inputs 5 and 15 have level 0 and give 1.
    const QByteArray s16("\x80\x21\x00\x03", 4);  // level 0: bytes 2,1; level 1: bytes 4,3
    // The counted formats write 0 or 1 for each output, lowest bit first: 0x29 has bits 0, 3 and 5
    // and gives 100101. In the Tarn rows several bits share the fourth digit: bit 7 sets it, and
    // bit 11 sets the sixth.
    const std::vector<Case> cases = {
        {"16 inputs, none", E::FormatStates16(QByteArray(4, '\0')), " 0000 0000 0000 0000"},
        {"16 inputs", E::FormatStates16(s16), " 3200 0100 0000 0001"},
        {"16 inputs, short bytes padded", E::FormatStates16(QByteArray("\x01", 1)), " 0000 0000 1000 0000"},
        {"8 channels", E::FormatStates8(QByteArray("\x05\x03", 2)), " 3120 0000"},
        {"transmitter type 1: 4 digits", E::FormatSensStates(QByteArray("\x03\x01", 2), 1), "3100"},
        {"transmitter type 3: 7 digits", E::FormatSensStates(QByteArray("\x50\x20", 2), 3), "0000 121"},
        {"transmitter type 6: 4 digits", E::FormatSensStates(QByteArray("\x00\x08", 2), 6), "0002"},
        {"multi outputs", E::FormatMulCounted(QByteArray("\x29", 1)), " 100101"},
        {"Tarn outputs: any of 3,4,5,7,8", E::FormatTarnCounted(QByteArray("\x80\x08", 2)), " 000101"},
        {"Tarn outputs: the first three", E::FormatTarnCounted(QByteArray("\x07\x00", 2)), " 111000"},
        {"Tarn outputs: 6 and 11", E::FormatTarnCounted(QByteArray("\x40\x08", 2)), " 000011"},
        {"Wi-Fi flags: 8 and 9", E::FormatWifiCounted(QByteArray("\x00\x03", 2)), " 110"},
        {"Wi-Fi flags: any of 11,12,13", E::FormatWifiCounted(QByteArray("\x00\x20", 2)), " 001"},
        {"Wi-Fi flags: 10 alone is not shown", E::FormatWifiCounted(QByteArray("\x00\x04", 2)), " 000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, QString::fromLatin1(c.expect)) << c.what;
}

// A quote inside a text is doubled and the whole text is enclosed, so a separator within it does
// not split the cell. An empty text still gives a pair of quotes.
TEST(CsvExport, QuotingAndSeparator)
{
    EXPECT_EQ(E::Quoted(""), "\"\"");
    EXPECT_EQ(E::Quoted("a \"b\";c"), "\"a \"\"b\"\";c\"");
    EXPECT_EQ(TQuorCsvOptions::LocaleSeparator(QLocale(QLocale::Czech, QLocale::CzechRepublic)), QChar(';'));
    EXPECT_EQ(TQuorCsvOptions::LocaleSeparator(QLocale(QLocale::German, QLocale::Germany)), QChar(';'));
    EXPECT_EQ(TQuorCsvOptions::LocaleSeparator(QLocale(QLocale::English, QLocale::UnitedStates)), QChar(','));

    // A default-built QLocale is a copy of the current default. It is put back right after the
    // options are made, so the Czech locale does not reach other tests.
    const QLocale prev;
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    const TQuorCsvOptions o = TQuorCsvOptions::FromDisplayFormats(true);
    QLocale::setDefault(prev);
    EXPECT_EQ(o.Separator, QChar(';'));
    EXPECT_TRUE(o.TwoColsForDateTime);
    EXPECT_EQ(o.DateTimeFormat, DateTimeDisplayFormat);
    EXPECT_EQ(o.DateFormat, DateDisplayFormat);
    EXPECT_EQ(o.TimeFormat, TimeDisplayFormat);
}

TEST(CsvExport, GoldenFileOfTheFixtureTable)
{
    UsLocale us;
    CsvFixture fx;
    E job(fx.table, fx.f.chans, fx.options());
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Without a progress callback nothing can cancel, so the result must be false.
    EXPECT_FALSE(job.ExportCsvRows(buf, nullptr));
    const QByteArray golden = readAll(quortest::dataDir() + "/csv-history-golden.csv");
    // An unreadable golden file comes back empty; this tells it apart from wrong output.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(bytes, golden) << "got:\n" << bytes.toStdString();
    // The output begins with the UTF-8 byte-order mark. ExportCsvRows writes the mark and the
    // three header lines before the rows.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
}

TEST(CsvExport, TwoDateTimeColumns)
{
    UsLocale us;
    CsvFixture fx;
    E job(fx.table, fx.f.chans, fx.options(true));
    // The header text holds the device, channel and value lines, each ended by CR LF, so splitting
    // leaves an empty fourth part. The byte-order mark is not in it.
    const QStringList lines = job.ExportCsvHeader().split("\r\n");
    ASSERT_EQ(lines.size(), 4);  // three lines and the empty rest
    EXPECT_TRUE(lines[0].startsWith("\"\";\"\";\"Dev A\""));
    EXPECT_TRUE(lines[1].startsWith("date;time;\"Temp\""));
    EXPECT_TRUE(lines[2].startsWith("\"\";\"\";\"Value\""));
    // Twelve and ten characters for the quoted date and time, two separators and the opening quote
    // of the next cell make 25.
    EXPECT_EQ(job.ExportCsvRow(0).left(25), "\"16.12.2026\";\"08:00:00\";\"");
}

TEST(CsvExport, CancelKeepsTheRowsWrittenSoFar)
{
    UsLocale us;
    CsvFixture fx;
    E job(fx.table, fx.f.chans, fx.options());
    ASSERT_EQ(fx.table->RowCount(), 2);
    // One job serves both passes, so a run must leave nothing behind that changes the next one.
    for (int stopAfter : {1, 2}) {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        std::vector<int> percents;
        const bool cancelled = job.ExportCsvRows(buf, [&](int p, const QString &) {
            percents.push_back(p);
            return int(percents.size()) >= stopAfter;
        });
        // A cancel answered on the last row comes too late to stop anything.
        EXPECT_EQ(cancelled, stopAfter == 1);
        // The report comes after its row is written: a cancel at the first report leaves three
        // header lines and one row, so four line ends.
        EXPECT_EQ(QString::fromUtf8(bytes).count("\r\n"), 3 + stopAfter);
        const std::vector<int> expected = stopAfter == 1 ? std::vector<int>{50} : std::vector<int>{50, 100};
        EXPECT_EQ(percents, expected);
    }
}

TEST(CsvExport, WholeRunOutcomes)
{
    UsLocale us;
    CsvFixture fx;
    quortest::ScratchDir dir;
    // A global folder that each export reads for its file dialog and changes after a name is
    // chosen, so the blocks below depend on their order.
    QuorAppFolders::FilesFolder = dir.path() + "/";

    {   // an empty table
        // The seam records message boxes and file dialogs in place of showing them. Each block
        // makes a new one, so its counts start at zero.
        ScriptedUiSeam seam;
        RunHistoryCsvExport(nullptr, std::make_shared<TFinalDataSet>(), &fx.f.chans, fx.options());
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Warning);
        EXPECT_EQ(seam.boxes[0].caption, "Warning");
        EXPECT_EQ(seam.boxes[0].text, "No data.");
        // The empty table is noticed before a file name is asked for.
        EXPECT_TRUE(seam.fileDialogs.empty());
    }
    {   // the dialog cancelled
        ScriptedUiSeam seam;
        // With no file name queued, the seam answers the file dialog as cancelled, and the export
        // then ends without a message.
        RunHistoryCsvExport(nullptr, fx.table, &fx.f.chans, fx.options());
        ASSERT_EQ(seam.fileDialogs.size(), 1u);
        EXPECT_EQ(seam.fileDialogs[0].directory, dir.path() + "/");
        EXPECT_EQ(seam.fileDialogs[0].defaultSuffix, "csv");
        EXPECT_EQ(seam.fileDialogs[0].filter, "CSV files (*.csv)");
        // The dialog does not ask about overwriting, because the export itself refuses a file that
        // exists.
        EXPECT_FALSE(seam.fileDialogs[0].confirmOverwrite);
        EXPECT_TRUE(seam.boxes.empty());
    }
    quortest::ScratchDir other;
    {   // an existing file stays untouched
        const QString existing = other.file("old.csv");
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        ScriptedUiSeam seam;
        seam.queueFileName(existing);
        RunHistoryCsvExport(nullptr, fx.table, &fx.f.chans, fx.options());
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].text, "File already exists.");
        EXPECT_EQ(readAll(existing), "keep me");
        // The folder is remembered although this export was refused.
        EXPECT_EQ(QuorAppFolders::FilesFolder, other.path() + "/");  // the next export starts there
    }
    {   // finished
        ScriptedUiSeam seam;
        const QString out = other.file("new.csv");
        seam.queueFileName(out);
        RunHistoryCsvExport(nullptr, fx.table, &fx.f.chans, fx.options());
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].caption, "Information");
        EXPECT_EQ(seam.boxes[0].text, "Process finished completely.");
        EXPECT_EQ(readAll(out), readAll(quortest::dataDir() + "/csv-history-golden.csv"));
    }
    {   // cancelled in the progress dialog
        ScriptedUiSeam seam;
        CancelOnShow cancel;
        const QString out = other.file("cancelled.csv");
        seam.queueFileName(out);
        RunHistoryCsvExport(nullptr, fx.table, &fx.f.chans, fx.options());
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].text, "Interrupted by user");
        // Cancel was pressed before the first report, but it takes effect after the first row.
        // Unlike a failed export, a cancelled one keeps its file.
        EXPECT_EQ(QString::fromUtf8(readAll(out)).count("\r\n"), 4);  // header and one row
    }
    {   // a file that cannot be created: the error in an information box
        ScriptedUiSeam seam;
        // The path runs through "new.csv", which the finished export above left as a plain file,
        // so nothing can be created beneath it.
        seam.queueFileName(other.file("new.csv") + "/under-a-file.csv");
        RunHistoryCsvExport(nullptr, fx.table, &fx.f.chans, fx.options());
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_EQ(seam.boxes[0].caption, "Information");
        EXPECT_TRUE(seam.boxes[0].text.startsWith("Error: ")) << seam.boxes[0].text.toStdString();
    }
}

// A disk that fills up during the export: the half-written file is removed, so that the same
// name can be used again once there is room.
TEST(CsvExport, AnExportCutShortByAFullDiskLeavesNoFileBehind)
{
    UsLocale us;
    CsvFixture fx;
    quortest::ScratchDir dir;
    const QString out = dir.file("history.csv");
    {
        ScriptedUiSeam seam;
        seam.queueFileName(out);
        // Files may grow to 100 bytes while the cap lives, so the write fails part way. The end of
        // the block lifts the cap before the second export.
        quortest::FileSizeCap cap(100);
        ASSERT_TRUE(cap.Ok());
        RunHistoryCsvExport(nullptr, fx.table, &fx.f.chans, fx.options());
        ASSERT_EQ(seam.boxes.size(), 1u);
        EXPECT_TRUE(seam.boxes[0].text.startsWith("Error: ")) << seam.boxes[0].text.toStdString();
        // A leftover file would make the second export stop with "File already exists."
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    ScriptedUiSeam seam;
    seam.queueFileName(out);
    RunHistoryCsvExport(nullptr, fx.table, &fx.f.chans, fx.options());
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].text, "Process finished completely.");
    EXPECT_EQ(readAll(out), readAll(quortest::dataDir() + "/csv-history-golden.csv"));
}

// The job must hold its own share of the table and copy what it needs of the channels: the second
// run happens after the fixture is destroyed and must give the same bytes.
TEST(CsvExport, TheExportOutlivesTheChannelsAndTheLoad)
{
    UsLocale us;
    std::unique_ptr<E> job;
    QByteArray expected;
    {
        CsvFixture fx;
        job = std::make_unique<E>(fx.table, fx.f.chans, fx.options());
        QBuffer b(&expected);
        b.open(QIODevice::WriteOnly);
        job->ExportCsvRows(b, nullptr);
    }   // channels, flat data and the caller's table handle are gone
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    EXPECT_FALSE(job->ExportCsvRows(buf, nullptr));
    EXPECT_EQ(bytes, expected);
}

TEST(CsvExport, AfterUntickingALoadedChannelTheGridsColumnsAreExported)
{
    UsLocale us;
    CsvFixture fx;
    QStringList fields;
    for (int f = 0; f < fx.table->FieldCount(); ++f)
        fields << fx.table->FieldName(f);
    TQuorColsPreparer grid(fields, &fx.f.chans, QFontMetrics(QApplication::font()), "16.12.2026  10:11:12");
    while (grid.HasNextStep())
        grid.PrepareNextColumn();
    // The layout is taken before the channel is unticked, as a grid that was built earlier would
    // hold it.
    const TQuorGridLayout layout = grid.Layout();

    // The user unticks the first channel: the kernel's shown list loses it, the grid keeps it.
    TQuorChannelInfo *first = fx.f.chans[0];
    first->Selected = false;
    TQuorChannelInfoList shownNow{false};
    for (int i = 1; i < fx.f.chans.Count(); ++i)
        shownNow.Add(fx.f.chans[i]);
    // Built from a channel list, the export checks that list against the table's fields and throws
    // if they differ, rather than writing values under the wrong titles.
    EXPECT_THROW(E(fx.table, shownNow, fx.options()), EQuorAppView) << "the shown list no longer fits the table";

    // Built from the grid's layout, the export takes the columns as they are and does not look at
    // which channels are ticked now.
    E job(fx.table, layout, fx.options());
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    EXPECT_FALSE(job.ExportCsvRows(buf, nullptr));
    EXPECT_EQ(bytes, readAll(quortest::dataDir() + "/csv-history-golden.csv")) << "got:\n" << bytes.toStdString();

    // The whole run from the grid's model writes the same file.
    QuorHistoryTableModel model;
    model.SetTable(fx.table);
    model.SetLayout(layout);
    quortest::ScratchDir dir;
    const QString out = dir.file("grid.csv");
    ScriptedUiSeam seam;
    seam.queueFileName(out);
    // This overload takes table and layout from the model, so the shown channels do not enter into
    // it.
    RunHistoryCsvExport(nullptr, model, fx.options());
    EXPECT_EQ(readAll(out), bytes);
}
