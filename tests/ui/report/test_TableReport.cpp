// The table report: which columns it prints, the header texts per page, the kind words, the
// cell texts and lamps, the page layout (header on every page, "n/N", wide selections
// continued on extra pages of the same rows), low ink, and a PDF read back with poppler.
#include "grid/test_HistoryGridFixture.h"

#include "TestEnv.h"
#include "UsLocale.h"
#include "kernel/QuorDisplayFormats.h"
#include "model/QuorExceptions.h"
#include "platform/UiSeam.h"
#include "ui/report/QuorTableReportModel.h"
#include "ui/report/QuorReportOutput.h"
#include "ui/report/uQuorViewerPrint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>

#include <array>
#include <map>

using namespace gridfix;

namespace {

using quortest::UsLocale;

QString run(const QString &AProgram, const QStringList &AArgs)
{
    QProcess p;
    p.start(AProgram, AArgs);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &AFile)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(QStringLiteral("pdfinfo"), {AFile}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfPageText(const QString &AFile, int APage)
{
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(APage), QStringLiteral("-l"),
                QString::number(APage), AFile, QStringLiteral("-")});
}

// The CSV export's fixture kind: a keyboard unit (analog with text, alarms), an averaging
// unit, a multi-alarm unit, a transmitter alarm and an online/record pair chosen itself and as
// a pair with its record twin not chosen (a companion).
struct ReportFixture {
    TableFixture f;
    TFinalDataSetPtr table;
    ReportFixture(int ARows = 3)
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
        f.prepare();  // 0..4 plain, 5 join 20, 6 plain 20, 7 plain 21
        f.entry(0)->HasText = true;
        for (int r = 0; r < ARows; ++r) {
            auto &a = f.add<TFlatItemRqAnlg>(0, at(r));
            a.Value = 20 + r * 0.25;
            a.SetText(QStringLiteral("T%1").arg(r));
            a.Alarm2 = r == 1;
            a.Interrupt = r == 2;
            auto &k = f.add<TFlatItemRqAlrm>(1, at(r));
            k.SetText(QStringLiteral("KEYB"));
            k.States = QByteArray("\x80\x21\x00\x03", 4);
            auto &m = f.add<TFlatItemMulAnlg>(2, at(r));
            m.Value = 1.5;
            m.MinValue = 1;
            m.MaxValue = 2;
            auto &u = f.add<TFlatItemMulAlrm>(3, at(r));
            u.States = QByteArray("\x01\x00\x00\x00", 4);
            u.SetText(QStringLiteral("unit"));
            f.add<TFlatItemSensAlrm>(4, at(r)).States = QByteArray("\x03\x01", 2);
            f.add<TFlatItemRqBin>(6, at(r)).State = r % 2 == 1;
            f.add<TFlatItemRqBin>(7, at(r)).State = true;
        }
        table = f.finish();
    }
};

TEST(TableReportModel, ColumnsAreTheChosenValueFieldsAndDevicesThosePrinted)
{
    ReportFixture fx;
    TQuorTableReportModel m(fx.table, fx.f.chans, QStringLiteral("dd.MM.yyyy  hh:mm:ss"));
    const QStringList expected = {"date_time", "interrupt", "1_anlg", "1_text", "2_text", "2_states",
                                  "3_anlg", "3_analog_min", "3_analog_max", "4_stts_mul_alrm", "4_text", "4_states",
                                  "5_states", "20_j_bin", "20_bin"};
    EXPECT_EQ(m.HeaderFields, expected);
    ASSERT_EQ(int(m.Columns.size()), expected.size() - 1);  // "interrupt" is the check box
    EXPECT_EQ(m.DeviceCaptions, (QStringList{"Dev A", "Dev B", "Dev C", "Dev D"}));
    // Kind words only where a channel has more than one column.
    QStringList kinds;
    for (std::size_t i = 1; i < m.Columns.size(); ++i)
        kinds << m.Columns[i].Kind;
    EXPECT_EQ(kinds, (QStringList{"Value", "Profile", "Alarm text", "Alarms", "Avg", "Min", "Max", "States", "Details",
                                  "Alarms", "", "", ""}));
    // A join part is captioned plainly, the plain field of a pair with its online word.
    EXPECT_EQ(m.Columns[12].ChannelLabel, "Pump");
    EXPECT_EQ(m.Columns[13].ChannelLabel, "Pump [online]");
}

TEST(TableReportModel, AFieldOfAnUnknownChannelIsAnError)
{
    ReportFixture fx;
    TQuorChannelInfoList other;
    addChannel(other, {1, 100, dtRqAnlg, "Dev A", "Temp", 1});
    try {
        TQuorTableReportModel m(fx.table, other, QStringLiteral("hh:mm"));
        FAIL() << "no error";
    } catch (const EQuorAppView &e) {
        EXPECT_TRUE(e.message().contains("[TDMViewerPrint.PrepareReport]")) << e.message().toStdString();
    }
}

TEST(TableReportModel, KindWordsByDataTypeAndField)
{
    struct Case { TDataType t; const char *field; const char *kind; };
    const Case cases[] = {
        {dtRqAnlg, "1_anlg", "Value"},         {dtRqAnlg, "1_text", "Profile"},
        {dtRqBin, "1_bin", "State"},           {dtSensBin, "1_bin", "State"},
        {dtLoggerBin, "1_bin", "State"},       {dtMulBin, "1_bin", "State"},
        {dtTarnBin, "1_bin", "State"},         {dtRqAlrm, "1_text", "Alarm text"},
        {dtRqAlrm, "1_states", "Alarms"},      {dtSensAnlg, "1_anlg", "Value"},
        {dtLoggerAnlg, "1_anlg", "Value"},     {dtWifiSensAnlg, "1_anlg", "Value"},
        {dtSensAlrm, "1_states", "Alarms"},    {dtMulAnlg, "1_anlg", "Avg"},
        {dtMulAnlg, "1_analog_min", "Min"},    {dtTarnAnlg, "1_analog_max", "Max"},
        {dtTarnAnlg, "1_other", "(Unknown)"},  {dtMulAlrm, "1_stts_mul_alrm", "States"},
        {dtTarnAlrm, "1_text", "Details"},     {dtWifiSensAlrm, "1_states", "Alarms"},
        {dtWifiSensAlrm, "1_flgs", "(Unknown)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportColumnKind(c.t, c.field), QString::fromLatin1(c.kind)) << c.field << " " << int(c.t);
}

TEST(TableReportModel, CellTextsInterruptsAndValueLamps)
{
    UsLocale us;
    ReportFixture fx;
    TQuorTableReportModel m(fx.table, fx.f.chans, QStringLiteral("dd.MM.yyyy  hh:mm:ss"));
    EXPECT_EQ(m.CellText(0, 0), "16.12.2026  08:00:00");
    EXPECT_EQ(m.CellText(1, 1), "20.3");      // value text with the channel's one decimal
    EXPECT_EQ(m.CellText(1, 2), "T1");        // a profile text
    EXPECT_EQ(m.CellText(0, 3), "KEYB");      // an alarm text
    EXPECT_EQ(m.CellText(0, 4), "");          // states: lamps only
    EXPECT_EQ(m.CellText(0, 6), "1.00");      // minimum of the averaging channel
    EXPECT_EQ(m.CellText(0, 8), "");          // counted states: lamps only
    EXPECT_EQ(m.CellText(0, 9), "unit");
    EXPECT_EQ(m.CellText(0, 13), "stopped");
    EXPECT_EQ(m.CellText(1, 13), "running");
    EXPECT_FALSE(m.ColInterrupt(0, 1));
    EXPECT_TRUE(m.ColInterrupt(2, 1));
    EXPECT_TRUE(m.RowInterrupt(2));
    EXPECT_TRUE(m.ValLeds(0, 1).empty());     // no alarm: no picture
    const std::vector<TQuorLamp> leds = m.ValLeds(1, 1);
    ASSERT_EQ(leds.size(), 2u);
    EXPECT_EQ(leds[0], (TQuorLamp{QRect(2, 2, 4, 4), true}));   // alarm 2: upper
    EXPECT_EQ(leds[1], (TQuorLamp{QRect(2, 9, 4, 4), false}));
    // Pictures only for the alarm channels' state columns.
    EXPECT_EQ(m.StatePicture(0, 4), TQuorStatePicture::RqLeds);
    EXPECT_EQ(m.StatePicture(0, 8), TQuorStatePicture::MulStates);
    EXPECT_EQ(m.StatePicture(0, 10), TQuorStatePicture::RqLeds);
    EXPECT_EQ(m.StatePicture(0, 11), TQuorStatePicture::LumoLeds);
    EXPECT_EQ(m.StateLamps(0, 10).size(), 32u);
    for (int c : {0, 1, 2, 3, 5, 6, 7, 9, 12, 13})
        EXPECT_EQ(m.StatePicture(0, c), TQuorStatePicture::None) << c;
}

TEST(TableReportLamps, PicturesByChannelAndField)
{
    using P = TQuorStatePicture;
    struct Case { const char *field; TDataType t; TDevType dev; P pic; };
    const Case cases[] = {
        {"1_states", dtRqAlrm, 0, P::RqLeds},        {"1_states", dtMulAlrm, 0, P::RqLeds},
        {"1_states", dtSensAlrm, 1, P::LumoLeds},    {"1_states", dtSensAlrm, 2, P::VarpoLeds},
        {"1_states", dtSensAlrm, 5, P::LumoairLeds}, {"1_states", dtSensAlrm, 6, P::LumoairLeds},
        {"1_states", dtSensAlrm, 3, P::DunmoLeds},   {"1_states", dtSensAlrm, 4, P::None},
        {"1_stts_mul_alrm", dtMulAlrm, 0, P::MulStates}, {"1_stts_mul_alrm", dtTarnAlrm, 0, P::TarnStates},
        {"1_states", dtTarnAlrm, 0, P::TarnLeds},    {"1_stts_mul_alrm", dtWifiSensAlrm, 0, P::WifiSensStates},
        {"1_states", dtWifiSensAlrm, 0, P::WifiSensLeds}, {"1_anlg", dtRqAnlg, 0, P::None},
        {"1_bin", dtRqBin, 0, P::None},              {"1_text", dtRqAlrm, 0, P::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quorlamps::StatePictureFor(c.field, c.t, c.dev), c.pic) << c.field << " " << int(c.t);
    for (int code : {17, 22, 27, 37, 55, 63, 100, 109, 118})
        EXPECT_FALSE(quorlamps::ValLedsAllowed(code)) << code;
    for (int code : {0, 1, 18, 119})
        EXPECT_TRUE(quorlamps::ValLedsAllowed(code)) << code;
}

TEST(TableReportLamps, LampRectanglesOfEveryLayout)
{
    using P = TQuorStatePicture;
    // x of lamp i, lamps per row, rows (2 = upper and lower lamps of 4 px; 1 = one row).
    struct Layout { P pic; int count; std::vector<int> x; };
    const Layout layouts[] = {
        {P::RqLeds, 16, {8, 15, 22, 29, 38, 45, 52, 59, 68, 75, 82, 89, 98, 105, 112, 119}},
        {P::LumoLeds, 4, {25, 56, 87, 118}},
        {P::VarpoLeds, 4, {25, 56, 87, 118}},
        {P::LumoairLeds, 4, {25, 56, 87, 118}},
        {P::DunmoLeds, 7, {20, 42, 64, 86, 105, 112, 119}},
        {P::TarnLeds, 8, {34, 42, 50, 58, 70, 78, 86, 94}},
        {P::WifiSensLeds, 8, {34, 42, 50, 58, 70, 78, 86, 94}},
    };
    for (const Layout &l : layouts) {
        const std::vector<TQuorLamp> lamps = quorlamps::StateLamps(l.pic, QByteArray(4, '\0'));
        ASSERT_EQ(int(lamps.size()), 2 * l.count) << int(l.pic);
        for (int i = 0; i < l.count; ++i) {
            EXPECT_EQ(lamps[std::size_t(2 * i)].Rect, QRect(l.x[std::size_t(i)], 2, 4, 4)) << int(l.pic) << " " << i;
            EXPECT_EQ(lamps[std::size_t(2 * i + 1)].Rect, QRect(l.x[std::size_t(i)], 9, 4, 4)) << int(l.pic) << " " << i;
            EXPECT_FALSE(lamps[std::size_t(2 * i)].Lit);
            EXPECT_LE(l.x[std::size_t(i)] + 4, quorlamps::StatePictureSize.width());
        }
    }
    const std::vector<TQuorLamp> mul = quorlamps::StateLamps(P::MulStates, QByteArray(2, '\0'));
    ASSERT_EQ(mul.size(), 6u);
    EXPECT_EQ(mul[5].Rect, QRect(110, 9, 5, 5));
    const std::vector<TQuorLamp> wifi = quorlamps::StateLamps(P::WifiSensStates, QByteArray(2, '\0'));
    ASSERT_EQ(wifi.size(), 3u);
    EXPECT_EQ(wifi[2].Rect, QRect(110, 5, 5, 5));
}

TEST(TableReportLamps, LitLampsFollowTheStateBytes)
{
    using P = TQuorStatePicture;
    // Level 1 of the keyboard unit's 16 flags lights the upper row, level 0 the lower row.
    const QByteArray rq("\x00\x00\x00\x01", 4);
    std::array<bool, 16> up{};
    TQuorChannelInfo::UnpackAlarmStates16(rq, 1, up);
    const std::vector<TQuorLamp> lamps = quorlamps::StateLamps(P::RqLeds, rq);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(lamps[std::size_t(2 * i)].Lit, up[std::size_t(i)]) << i;
        EXPECT_FALSE(lamps[std::size_t(2 * i + 1)].Lit) << i;
    }
    EXPECT_TRUE(std::count_if(lamps.begin(), lamps.end(), [](const TQuorLamp &l) { return l.Lit; }) == 1);

    // The transmitter unit's fourth lamp is any of outputs 3, 4, 5, 7, 8; the last output 11.
    for (int out : {3, 4, 5, 7, 8, 6, 11, 9}) {
        QByteArray s(2, '\0');
        s[out / 8] = char(1 << (out % 8));
        std::array<bool, 16> o{};
        TQuorChannelInfo::UnpackAlarmOutputs(s, o);
        ASSERT_TRUE(o[std::size_t(out)]) << out;
        const std::vector<TQuorLamp> t = quorlamps::StateLamps(P::TarnStates, s);
        std::vector<bool> lit;
        for (const TQuorLamp &l : t)
            lit.push_back(l.Lit);
        const std::vector<bool> expected = {false, false, false, out != 6 && out != 11 && out != 9, out == 6, out == 11};
        EXPECT_EQ(lit, expected) << out;
        const std::vector<TQuorLamp> w = quorlamps::StateLamps(P::WifiSensStates, s);
        EXPECT_EQ(w[0].Lit, out == 8);
        EXPECT_EQ(w[1].Lit, out == 9);
        EXPECT_EQ(w[2].Lit, out == 11);
    }
    EXPECT_TRUE(quorlamps::ValLeds(0).empty());
    EXPECT_TRUE(quorlamps::ValLeds(1).empty());  // the interrupt bit alone
    EXPECT_EQ(quorlamps::ValLeds(2)[1].Lit, true);
}

TEST(TableReportModel, WideSelectionsSliceByChannelAndCaptionEveryPage)
{
    ReportFixture fx;
    TQuorTableReportModel m(fx.table, fx.f.chans, QStringLiteral("hh:mm"));
    const std::vector<std::vector<int>> s = m.Slices(4);
    // Keyboard (4 columns), averaging (3), multi-alarm (3) + sensor, the pair: no channel split.
    const std::vector<std::vector<int>> expected = {{1, 2, 3, 4}, {5, 6, 7}, {8, 9, 10, 11}, {12, 13}};
    EXPECT_EQ(s, expected);
    // Every page's header names the device over its first column and a channel once.
    for (const std::vector<int> &slice : s) {
        EXPECT_FALSE(m.HeaderDevice(slice, 0).isEmpty());
        EXPECT_FALSE(m.HeaderChannel(slice, 0).isEmpty());
    }
    EXPECT_EQ(m.HeaderDevice(s[0], 1), "");
    EXPECT_EQ(m.HeaderChannel(s[0], 1), "");
    EXPECT_EQ(m.HeaderChannel(s[0], 2), "Keys");
    EXPECT_EQ(m.HeaderDevice(s[2], 3), "Dev C");
    // A channel wider than a page is split, and its caption repeats on the next page.
    const std::vector<std::vector<int>> narrow = m.Slices(2);
    EXPECT_EQ(narrow[0], (std::vector<int>{1, 2}));
    EXPECT_EQ(narrow[1], (std::vector<int>{3, 4}));
    EXPECT_EQ(m.HeaderChannel(narrow[1], 0), "Keys");
}

struct TableReport : ::testing::Test {
    UsLocale us;
    quortest::ScratchDir dir;
    void SetUp() override { BuildDateTimeFormats(false, QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST_F(TableReport, PagesRepeatTheHeaderCountPagesAndContinueWideSelections)
{
    ReportFixture fx(2000);
    TDMViewerPrint p;
    p.SetSource(fx.table, &fx.f.chans, at(0), at(2000));
    p.PrepareReport(false);
    TQuorReport &r = p.Report();
    ASSERT_EQ(r.SliceCount, 4);
    const int vertical = r.PageCount() / r.SliceCount;
    // The first page holds the title; every page then rows under its own column header.
    const int perPage = r.PageRows(r.SliceCount, 0).second - r.PageRows(r.SliceCount, 0).first;
    const int first = r.PageRows(0, 0).second;
    EXPECT_GT(perPage, 40);
    EXPECT_LT(first, perPage);
    EXPECT_EQ(vertical, 1 + (2000 - first + perPage - 1) / perPage);
    // The slices of one vertical page show the same rows.
    for (int s = 1; s < r.SliceCount; ++s)
        EXPECT_EQ(r.PageRows(s, 0), r.PageRows(0, 0));
    EXPECT_EQ(r.PageRows(r.PageCount() - 1, 0).second, 2000);

    const QString pdf = dir.file("table.pdf");
    ASSERT_FALSE(WriteReportPdf(r, pdf));
    ASSERT_EQ(pdfPages(pdf), r.PageCount());
    const QString info = run("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595\\.\\d* x 841\\.\\d*|Page size:\\s+595 x 842"))) << info.toStdString();
    for (int page : {1, 2, 5, r.PageCount()}) {
        const QString text = pdfPageText(pdf, page);
        EXPECT_TRUE(text.contains("Date and time")) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1/%2").arg(page).arg(r.PageCount()))) << page;
        EXPECT_TRUE(text.contains("Printed on")) << page;
    }
    const QString p1 = pdfPageText(pdf, 1);
    EXPECT_TRUE(p1.contains("MEASUREMENT PROTOCOL"));
    const QString interval = QStringLiteral("from %1 to %2")
                                 .arg(dt::toQDateTime(at(0)).toString(DateTimeDisplayFormat),
                                      dt::toQDateTime(at(2000)).toString(DateTimeDisplayFormat));
    EXPECT_TRUE(p1.simplified().contains(interval.simplified())) << interval.toStdString() << "\n" << p1.toStdString();
    EXPECT_TRUE(p1.contains("Devices:"));
    for (const char *dev : {"Dev A", "Dev B", "Dev C", "Dev D"})
        EXPECT_TRUE(p1.contains(dev)) << dev;
    // Page 2 continues the rows of page 1 with the averaging unit, under its own captions.
    const QString p2 = pdfPageText(pdf, 2);
    EXPECT_TRUE(p2.contains("Dev B"));
    EXPECT_TRUE(p2.contains("Flow"));
    EXPECT_FALSE(p2.contains("Keys"));
    // The fifth page is the first of the second block of rows: header with its device again.
    const QString p5 = pdfPageText(pdf, 5);
    EXPECT_TRUE(p5.contains("Dev A"));
    EXPECT_TRUE(p5.contains("Temp"));
}

TEST_F(TableReport, LowInkDropsGreyHeadersAndShading)
{
    ReportFixture fx(10);
    auto colours = [&](bool ALowInk) {
        TDMViewerPrint p;
        p.SetSource(fx.table, &fx.f.chans, at(0), at(10));
        p.PrepareReport(ALowInk);
        const QImage img = RenderReportPage(p.Report(), 0, 150);
        std::map<QRgb, int> seen;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ++seen[img.pixel(x, y) & 0xFFFFFF];
        if (!ALowInk) {
            EXPECT_TRUE(img.save(QStringLiteral(QUOR_BINARY_DIR "/artifacts/table_report_fixture_page.png")));
        }
        return seen;
    };
    QDir().mkpath(QStringLiteral(QUOR_BINARY_DIR "/artifacts"));
    std::map<QRgb, int> normal = colours(false), low = colours(true);
    // Whole areas of header grey and row shade, against a few edge pixels of smoothed text.
    EXPECT_GT(normal[0x808080], 20000);
    EXPECT_GT(normal[0xE7E7E7], 20000);
    EXPECT_LT(low[0x808080], normal[0x808080] / 50);
    EXPECT_LT(low[0xE7E7E7], normal[0xE7E7E7] / 50);
}

} // namespace

namespace {

TEST_F(TableReport, PrintReportToPdfReportsProgressAndLeavesNoFileOnCancelOrFailure)
{
    ScriptedUiSeam seam;
    ReportFixture fx(300);
    TDMViewerPrint p;
    p.SetSource(fx.table, &fx.f.chans, at(0), at(300));
    p.OutputKind = 2;
    const QString file = dir.file("out.pdf");
    seam.queueFileName(file);
    std::vector<int> progress;
    p.PrintReport([&progress](int APercent) { progress.push_back(APercent); });
    EXPECT_EQ(progress, (std::vector<int>{25, 50, 100}));
    EXPECT_EQ(p.PdfFile, file);
    EXPECT_EQ(pdfPages(file), p.Report().PageCount());
    // Told, as every PDF the program writes; the dialog leaves the replace question to that.
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Information);
    EXPECT_EQ(seam.boxes[0].caption, "PDF export");
    EXPECT_EQ(seam.boxes[0].text, "PDF export successfully finished.\n\nFile:\n" + file);
    ASSERT_EQ(seam.fileDialogs.size(), 1u);
    EXPECT_FALSE(seam.fileDialogs[0].confirmOverwrite);
    seam.boxes.clear();

    // A cancel after the first page: nothing is left, an earlier file is kept as it was.
    int calls = 0;
    EXPECT_TRUE(WriteReportPdf(p.Report(), file, [&calls](int) { return ++calls == 1; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pdfPages(file), p.Report().PageCount());
    const QString cancelled = dir.file("cancelled.pdf");
    EXPECT_TRUE(WriteReportPdf(p.Report(), cancelled, [](int) { return true; }));
    EXPECT_FALSE(QFileInfo::exists(cancelled));
    // A folder under a regular file: an error, no file.
    EXPECT_THROW(WriteReportPdf(p.Report(), file + "/sub/x.pdf"), EQuorAppView);
    // Through the command: the failure told with its reason, and the file name stays empty.
    seam.queueFileName(file + "/sub/y.pdf");
    p.PrintReport();
    EXPECT_TRUE(p.PdfFile.isEmpty());
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Warning);
    EXPECT_EQ(seam.boxes[0].caption, "PDF export");
    EXPECT_TRUE(seam.boxes[0].text.startsWith("PDF export failed.\n\n[")) << seam.boxes[0].text.toStdString();
    EXPECT_TRUE(seam.boxes[0].text.contains("y.pdf")) << seam.boxes[0].text.toStdString();
}

TEST_F(TableReport, PdfOverAnExistingFileIsWrittenOnlyWhenTheUserAgrees)
{
    ScriptedUiSeam seam;
    ReportFixture fx(30);
    TDMViewerPrint p;
    p.SetSource(fx.table, &fx.f.chans, at(0), at(30));
    p.OutputKind = 2;
    const QString file = dir.file("kept.pdf");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older protocol");
    }
    const struct {
        UiAnswer answer;
        bool written;
    } cases[] = {{UiAnswer::No, false}, {UiAnswer::None, false}, {UiAnswer::Yes, true}};
    for (const auto &c : cases) {
        seam.boxes.clear();
        seam.queueFileName(file);
        if (c.answer != UiAnswer::None)
            seam.queueAnswer(c.answer);  // None: the box's default answer
        p.PrintReport();
        ASSERT_FALSE(seam.boxes.empty());
        EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Question);
        EXPECT_EQ(seam.boxes[0].caption, "PDF export");
        EXPECT_EQ(seam.boxes[0].text, "The file \"" + file + "\" already exists. Replace it?");
        EXPECT_EQ(seam.boxes[0].defaultAnswer, UiAnswer::No);
        EXPECT_EQ(p.PdfFile, c.written ? file : QString());
        if (c.written) {
            EXPECT_EQ(pdfPages(file), p.Report().PageCount());
            ASSERT_EQ(seam.boxes.size(), 2u);
            EXPECT_EQ(seam.boxes[1].kind, UiBoxKind::Information);
        } else {
            EXPECT_EQ(seam.boxes.size(), 1u);
            QFile kept(file);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("older protocol"));
        }
    }
}

TEST(TableReportLayout, SectionsBreakBeforeAHeaderWithoutRoomForARow)
{
    TQuorReport r;
    r.PageLayout = TQuorReport::A4(QPageLayout::Portrait, 10);  // 277 mm high
    r.PageFooter.Height = 7;                                      // 270 mm for bands
    r.Title.Height = 20;
    TQuorReportSection a;
    a.Header.Height = 10;
    a.RowCount = 48;  // 20 + 10 + 48 * 5 = 270: exactly one page
    a.RowHeight = 5;
    a.Footer.Height = 1;  // does not fit any more: the footer opens page 2
    TQuorReportSection b = a;
    b.RowCount = 0;
    r.Sections = {a, b};
    ASSERT_EQ(r.Prepare(), 2);
    EXPECT_EQ(r.PageRows(0, 0), (std::pair<int, int>{0, 48}));
    EXPECT_EQ(r.PageRows(1, 0), (std::pair<int, int>{0, 0}));
    r.Sections[1].RowCount = 60;  // header + 1 row must fit after a's footer on page 2
    ASSERT_EQ(r.Prepare(), 3);
    EXPECT_EQ(r.PageRows(1, 1), (std::pair<int, int>{0, 51}));  // 270 - 1 footer - 10 header = 259 -> 51 rows
    EXPECT_EQ(r.PageRows(2, 1), (std::pair<int, int>{51, 60}));
    r.SliceCount = 3;
    EXPECT_EQ(r.Prepare(), 9);
    EXPECT_EQ(r.PageRows(7, 1), (std::pair<int, int>{51, 60}));
}

} // namespace
