// The whole viewer over the wire: the SQL Server module, Qt's ODBC driver, unixODBC and
// FreeTDS against the TDS test server, which answers from a demo database. What the viewer
// shows must be what the same database gives through the SQLite module.
#include "db/load/TQuorSelectDataThread.h"
#include "db/sqlite/QuorSqliteProcs.h"
#include "db/QuorOnlineValuesRow.h"
#include "db/QuorScriptBatches.h"
#include "graph/chart/ChartView.h"
#include "graph/window/QuorViewerChartLink.h"
#include "graph/window/uLightGraph.h"
#include "model/TFlatData.h"
#include "ui/grid/QuorHistoryTableModel.h"
#include "ui/grid/TQuorGridColumnBuilder.h"
#include "ui/grid/TfQuorNote.h"
#include "ui/grid/TfrQuorHistoryGrid.h"
#include "ui/online/TfrQuorOnlineModel.h"
#include "ui/online/TfrQuorOnlineValues.h"
#include "ui/viewer/TfrQuorInterval.h"

#include "DemoViewerFixture.h"
#include "TdsServer.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>
#include <iostream>
#include <set>

using namespace quortest;

namespace {

// What the SQL Server module does not do yet; the tests that need it are skipped with the
// fault they wait for.
constexpr bool kTextGoesOutAsUnicode = true;
// While this is true the interval's ends reach the server unrounded and the row count at the end
// of the first test is compared. Set to false, that test still checks tree, boxes and screenshot,
// and skips only the count.
constexpr bool kDateTimesKeepTheirFraction = true;
constexpr bool kCancelReachesTheServer = true;
constexpr bool kReconnectsAfterALostConnection = true;
constexpr bool kScriptGoesOutAsPlainBatches = true;

// The server registers the demo file under this name and the connection file asks for it, so both
// take it from here.
constexpr const char *kDbName = "QuorDemo";

// One viewer with its own scratch folder, demo database and wire server. Start builds them in
// dependency order and stops at the first step that fails; the destructor also copes with a
// fixture that got only part of the way. Tests reach the same data by two roads: through the frame
// and its kernel, or through direct() on the file behind the server.
class MssqlViewer {
public:
    // Declared first, so it is destroyed last: the demo database, the server's data, the
    // connection file and the application folders all lie in it.
    ScratchDir dir;
    QString demoDir;
    // Records each box in boxes instead of leaving one open for a user. It has to outlive the
    // frame, whose log-out may still raise a box.
    ScriptedUiSeam seam;
    std::unique_ptr<tds::TdsServer> server;
    std::unique_ptr<TQuorDBKernel> db;
    std::unique_ptr<TfrQuorViewer> f;

    // The file the server answers from and direct() opens, which is what makes the two results
    // comparable.
    QString sqliteFile() const { return demoDir + "/quor-demo.db"; }

    ::testing::AssertionResult Start(const QStringList &ADemoArgs = {"--days", "1"})
    {
        demoDir = dir.file("demo");
        QProcess make;
        // The demo tool is a separate process. Its exit code is checked as well as its end, so a
        // half-made database does not surface later as a puzzling viewer failure.
        make.start(demoExe(), QStringList{"--out", demoDir} + ADemoArgs);
        if (!make.waitForFinished(DemoWait) || make.exitCode() != 0)
            return ::testing::AssertionFailure() << "demo tool failed: " << make.readAllStandardError().toStdString();
        tds::ServerOptions o;
        o.mssqlScript = QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_mssql_script.sql");
        o.sqliteScript = QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_sqlite_script.sql");
        o.dataDir = dir.file("server-data");
        server = std::make_unique<tds::TdsServer>(o);
        server->addDatabase(kDbName, sqliteFile());
        QString error;
        if (!server->start(&error))
            return ::testing::AssertionFailure() << error.toStdString();
        const QString conn = dir.file("mssql.ini");
        QFile c(conn);
        if (!c.open(QIODevice::WriteOnly))
            return ::testing::AssertionFailure() << "no connection file";
        // The server has to be running by now, because its port is known only after the start. The
        // port goes behind the comma in Server, the SQL Server way of writing it, and Port stays
        // empty.
        c.write(QStringLiteral("[Quor]\nDriverID=MSSQL\nServer=127.0.0.1,%1\nPort=\nOSAuthent=No\nUser_Name=quor\n"
                               "Password=pw\nDatabase=%2\n").arg(server->port()).arg(kDbName).toUtf8());
        c.close();
        c.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QDir(dir.path()).mkpath("bin");
        QDir(dir.path()).mkpath("common");
        // The folders are redirected before the database kernel and the frame exist, so what these
        // keep there lands in the scratch folder and not in the user's own.
        QuorAppFolders::TAppFolderSources sources;
        sources.ExeFolder = dir.path() + "/bin";
        sources.CommonAppDataRoot = dir.path() + "/common";
        QuorAppFolders::SetAppFolders(sources);
        m_foldersSet = true;
        // Answering Yes lets a load go on past a confirmation question. Error boxes get the same
        // answer, so a test that cares must look into seam.boxes afterwards.
        seam.onBox = [](const UiBoxRequest &) { return UiAnswer::Yes; };
        db = std::make_unique<TQuorDBKernel>(true, true);
        db->ReadDbConnPars({"quorviewer", "-read_db_conn_pars_from_file", conn}, nullptr);
        if (!db->Connected)
            return ::testing::AssertionFailure() << "not connected over the wire";
        f = std::make_unique<TfrQuorViewer>();
        InstallViewerCharts(*f);
        f->resize(1400, 850);
        f->show();
        // The data module must be attached before the log-in, since the viewing steps are built on
        // it. LogInAndStart returns nothing; whether it worked shows only in IsInService.
        f->AttachDBKernel(db.get());
        if (!f->DM())
            return ::testing::AssertionFailure() << "no data module";
        f->LogInAndStart();
        if (!f->IsInService())
            return ::testing::AssertionFailure() << "viewer not in service";
        return ::testing::AssertionSuccess();
    }

    TQuorViewerKernel &k() const { return *f->Kernel(); }
    TQuorDMBase &dm() const { return *f->DM(); }

    // The SQLite module's procedures on the same file, for what the viewer must show.
    TQuorProcResult direct(const std::function<TQuorProcResult(const TQuorSqliteProcs &)> &AProc)
    {
        // The connection has a name of its own, apart from those of the viewer. Qt wants no handle
        // left when a connection is removed, so the procedures object is a temporary that ends
        // with its statement and s is emptied before removeDatabase.
        QSqlDatabase s = QSqlDatabase::addDatabase("QSQLITE", "e2e_direct");
        s.setDatabaseName(sqliteFile());
        s.open();
        TQuorProcResult r = AProc(TQuorSqliteProcs(s));
        s.close();
        s = QSqlDatabase();
        QSqlDatabase::removeDatabase("e2e_direct");
        return r;
    }

    std::vector<tds::Received> received(const QString &kind) const
    {
        // Filters a snapshot of the server's record by kind, keeping the order of arrival. The
        // tests use "attention" for cancels and "batch" for plain SQL batches.
        std::vector<tds::Received> out;
        for (const tds::Received &r : server->received())
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }

    // Two stored analog channels chosen and the last hours up to AHours loaded; their ids.
    QList<int> LoadHistory(double AHours, bool AWait = true)
    {
        // Channels that are selected already are passed over, so a further call on the same viewer
        // can add up to two others. The list holds just those chosen by this call.
        QList<int> ids;
        DemoViewerChoose(2, ids);
        k().RefreshFirstLastDates();
        // The interval is counted back from the last stored sample, not from the clock, so it
        // meets data however old the demo is. With AHours 6, from lies a quarter of a day before
        // to.
        const TDateTime to = k().LastDataDate, from = to - AHours * dt::OneHour;
        f->frInterval->RestoreInterval(nullptr, from, to);
        f->bShow->click();
        // Both flags must clear: the kernel's load has to be over and the frame must have taken in
        // its end. The wait's result is dropped, so the caller checks HistoryShown or the boxes.
        // With AWait false the load is still under way on return.
        if (AWait)
            (void)QTest::qWaitFor([&] { return !k().Busy && !f->HistoryLoading; }, DemoWait);
        return ids;
    }

    ~MssqlViewer()
    {
        // The order matters: the log-out still needs the server, the frame holds a pointer to the
        // kernel's data module and so lets go of it before the kernel is freed, and the server
        // goes last. After an early failure in Start, f is null and this part is skipped.
        if (f) {
            if (f->IsInService())
                f->LogOut();
            f->AttachDBKernel(nullptr);
            f.reset();
        }
        db.reset();
        server.reset();
        if (m_foldersSet)
            QuorAppFolders::FreeAppFolders();
    }

private:
    void DemoViewerChoose(int AMax, QList<int> &AIds)
    {
        QTreeWidget *tree = f->frChannelTree->tvChannels;
        // Both loops test the size, so the search stops in the middle of a device once AMax
        // channels are found. Fewer are returned if the tree does not hold enough.
        for (int d = 0; d < tree->topLevelItemCount() && AIds.size() < AMax; ++d) {
            QTreeWidgetItem *dev = tree->topLevelItem(d);
            for (int i = 0; i < dev->childCount() && AIds.size() < AMax; ++i) {
                TQuorChannelInfo *c = TfrQuorChannelTree::NodeChannel(dev->child(i));
                if (c && !c->Selected && !c->IsOnline() && c->IsAnalog()) {
                    // The change goes through the tree's own method, as a user's choice would.
                    // Selected is read again afterwards, so a channel whose selection did not take
                    // is not counted.
                    f->frChannelTree->ChangeChannelState(dev->child(i));
                    if (c->Selected)
                        AIds << c->GetDbIdChannel();
                }
            }
        }
    }

    // Set once Start has installed the application folders, so the destructor frees them only in
    // that case.
    bool m_foldersSet = false;
};

TEST(MssqlEndToEnd, TheDemoThroughTheWireShowsWhatTheDatabaseHolds)
{
    MssqlViewer v;
    ASSERT_TRUE(v.Start());
    // The channel tree: every device and channel the procedure gives, in its order.
    const TQuorProcResult chans = v.direct([](const TQuorSqliteProcs &p) { return p.procSelectDevicesVirtChans(std::nullopt, false, 1, 0, false); });
    // The procedure gives one row per channel with the device in column 0, so the distinct values
    // count devices. Three channels on one device and two on another make five rows but two tree
    // nodes.
    std::set<int> serials;
    for (const QVariantList &row : chans.Rows.Rows)
        serials.insert(row.value(0).toInt());
    EXPECT_EQ(v.f->frChannelTree->tvChannels->topLevelItemCount(), int(serials.size()));
    EXPECT_EQ(v.k().AllChannels.Count(), chans.Rows.RecordCount());
    // Log-ins per start: the settings connection's tests and the main connection.
    EXPECT_LE(v.server->logins(), 12);

    // A history load: the grid holds one row per distinct time of the channels' samples.
    const QList<int> ids = v.LoadHistory(6);
    ASSERT_EQ(ids.size(), 2);
    ASSERT_TRUE(v.f->HistoryShown);
    const QString idsText = QString::number(ids[0]) + "," + QString::number(ids[1]);
    // The comparison uses the interval and time shift the kernel really loaded with, not the hours
    // asked for, so rounding in the interval controls cannot make the two sides differ.
    const TQuorProcResult rows = v.direct([&](const TQuorSqliteProcs &p) {
        return p.procSelectFlatData(idsText, v.k().IntervalFrom, v.k().IntervalTo, v.dm().TimeShift);
    });
    // Two channels sampled at the same moment share a grid row. Ten common times give twenty rows
    // here but ten entries in the set. Whole milliseconds as the key keep tiny differences between
    // doubles from splitting a time.
    std::set<qint64> times;
    for (const QVariantList &row : rows.Rows.Rows)
        times.insert(dt::toMSecs(row.value(1).toDouble()));
    // Guards the count below: with hardly any samples, an equal number of rows would prove little.
    ASSERT_GT(times.size(), 10u);
    for (const UiBoxRequest &b : v.seam.boxes)
        EXPECT_NE(b.kind, UiBoxKind::Error) << b.text.toStdString();
    QDir().mkpath(QStringLiteral(QUOR_BINARY_DIR "/artifacts"));
    EXPECT_TRUE(v.f->grab().save(QStringLiteral(QUOR_BINARY_DIR "/artifacts/viewer_mssql_demo.png")));
    if (!kDateTimesKeepTheirFraction)
        GTEST_SKIP() << "date-time parameters lose their milliseconds: the interval's ends go out cut to the second";
    EXPECT_EQ(v.f->frDataGrid->Model()->rowCount(), int(times.size()));
}

TEST(MssqlEndToEnd, UserViewLogInIsCheckedByTheServer)
{
    MssqlViewer v;
    ASSERT_TRUE(v.Start({"--days", "1", "--demo-password", "Δ-pass"}));
    // The refusal is checked first, since a check that accepted anything would also pass the
    // correct password below.
    EXPECT_FALSE(v.dm().UVCanLogIn("demo", "wrong"));
    if (!kTextGoesOutAsUnicode)
        GTEST_SKIP() << "text parameters go out as VARCHAR in the server's code page: a non-Latin password cannot be sent";
    EXPECT_TRUE(v.dm().UVCanLogIn("demo", "Δ-pass"));
}

TEST(MssqlEndToEnd, ANoteWithNonLatinTextIsWrittenAndReadBack)
{
    MssqlViewer v;
    ASSERT_TRUE(v.Start());
    if (!kTextGoesOutAsUnicode)
        GTEST_SKIP() << "text parameters go out as VARCHAR in the server's code page (\"Error converting characters into server's character set\")";
    // The range is deliberately far wider than the demo's data, so any stored sample of channel 1
    // will do.
    const TQuorProcResult rows = v.direct([](const TQuorSqliteProcs &p) { return p.procSelectFlatData("1", 0, 100000, 0); });
    ASSERT_GT(rows.Rows.RecordCount(), 0);
    // Notes are keyed by channel and sample date. The date comes from column 2 here, whereas the
    // grid's row times are compared with column 1.
    const TDateTime sample = rows.Rows.Value(0, 2).toDouble();
    const int channel = rows.Rows.Value(0, 0).toInt();
    // Greek, Chinese, Czech and a long dash together fit no single-byte code page, so the text
    // comes back intact only if it travels as Unicode both ways.
    const QString text = "Δ 中 ř — note";
    ASSERT_TRUE(v.dm().InsUpdNote(channel, text, sample));
    bool found = false;
    QString back;
    TDateTime inserted = 0;
    QString user;
    int idNote = 0;
    ASSERT_TRUE(v.dm().ReadNote(channel, found, sample, back, inserted, user, idNote));
    EXPECT_TRUE(found);
    EXPECT_EQ(back, text);
}

TEST(MssqlEndToEnd, TheEventLogHoldsWhatTheViewerWrote)
{
    MssqlViewer v;
    ASSERT_TRUE(v.Start());
    const QString text = kTextGoesOutAsUnicode ? "Δ event over the wire" : "event over the wire";
    v.dm().InsertEvent(text, 1, 1);
    const TQuorRowSet log = v.dm().GetEventLogQuery();
    ASSERT_GT(log.RecordCount(), 0);
    bool seen = false;
    // The log also holds entries the viewer writes itself, so the text is searched for in all rows
    // and not expected at a fixed place.
    for (int r = 0; r < log.RecordCount(); ++r)
        seen = seen || log.Value(r, "description").toString() == text;
    EXPECT_TRUE(seen);
}

TEST(MssqlEndToEnd, OnlineRefreshReadsTheNewestValues)
{
    MssqlViewer v;
    ASSERT_TRUE(v.Start());
    ASSERT_TRUE(v.k().Monitoring());
    // The monitor's ticks reach the server's online values procedure again and again.
    auto onlineCalls = [&] {
        // A procedure call may show up in the statement text or as the request's name. A request
        // that matches in both still adds only one.
        int n = 0;
        for (const tds::Received &r : v.server->received())
            n += r.statement.contains("procSelectOnlineValues") || r.name.contains("procSelectOnlineValues");
        return n;
    };
    // Viewing has already started, so calls may have been made before. Two more than this baseline
    // show that the monitor keeps asking and did not just read once.
    const int before = onlineCalls();
    EXPECT_TRUE(QTest::qWaitFor([&] { return onlineCalls() >= before + 2; }, 30000));
    for (const UiBoxRequest &b : v.seam.boxes)
        EXPECT_NE(b.kind, UiBoxKind::Error) << b.text.toStdString();
}

TEST(MssqlEndToEnd, ACancelledSlowLoadEndsAtOnce)
{
    MssqlViewer v;
    ASSERT_TRUE(v.Start());
    if (!kCancelReachesTheServer)
        GTEST_SKIP() << "Cancel never reaches the server (the statement handle is never recorded, no SQLCancel)";
    tds::Behaviour b;
    b.delayPattern = "procSelectFlatData";
    b.delayMs = 60000;  // an answer no cancel can outwait: ending before it is the cancel's doing
    // The delay is set after the start, so it can hold up only what is sent from here on and, by
    // its pattern, only the history select.
    v.server->setBehaviour(b);
    QElapsedTimer t;
    t.start();
    v.LoadHistory(6, false);
    // Cancel only once the slow select itself is on its way, not an earlier request.
    const auto selectSent = [&] {
        for (const tds::Received &r : v.server->received())
            if (r.statement.contains("procSelectFlatData") || r.name.contains("procSelectFlatData"))
                return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return selectSent() && v.k().Busy; }, 5000));
    // The cancel goes straight to the kernel here; the streaming test below takes the button's
    // way.
    v.k().CancelSelectData(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.k().Busy; }, b.delayMs));
    // The clock started before the select was sent and the server holds its answer for 60000 ms
    // after that. A smaller figure therefore cannot come from a load that simply ran to its end.
    EXPECT_LT(t.elapsed(), b.delayMs) << "the load ran until the server answered";
    EXPECT_FALSE(v.received("attention").empty());
}

// While the rows of a whole day stream in over a slow link: the user's Cancel ends the load and
// takes the progress panel away; then a log-out (what closing the window does) in the middle
// of a load returns, even from a server that never answers the attention, and viewing starts
// again on the same server.
TEST(MssqlEndToEnd, ACancelWhileRowsStreamEndsTheLoad)
{
    MssqlViewer v;
    ASSERT_TRUE(v.Start());
    tds::Behaviour b;
    b.streamPauseMs = 100;   // one packet every 100 ms: the day's rows take many seconds
    v.server->setBehaviour(b);
    // A request on record is not enough, as it may not have been answered yet. Only with packets
    // also going out is the load in the state the test wants.
    const auto streamingSelect = [&] {
        bool sent = false;
        for (const tds::Received &r : v.server->received())
            sent = sent || r.statement.contains("procSelectFlatData") || r.name.contains("procSelectFlatData");
        return sent && v.server->state().streaming() > 0;
    };
    const auto intoStreaming = [&] {
        // The record is emptied before the load starts, so neither the select nor the attention of
        // an earlier round can satisfy this round's checks.
        v.server->clearReceived();
        v.LoadHistory(24, false);
        if (!QTest::qWaitFor(streamingSelect, DemoWait))
            return ::testing::AssertionFailure() << "the select never streamed";
        // At one packet per 100 ms, 1500 ms puts the load about fifteen packets in. The check
        // after it makes sure rows are still coming, otherwise the cancel would meet a finished
        // load.
        QTest::qWait(1500);
        if (v.server->state().streaming() == 0 || !v.k().Busy)
            return ::testing::AssertionFailure() << "the load ended before the cancel";
        return ::testing::AssertionSuccess();
    };

    ASSERT_TRUE(intoStreaming());
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(v.f->frDataGrid->bCancelSelectData->isVisible());
    v.f->frDataGrid->bCancelSelectData->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.k().Busy && !v.f->HistoryLoading; }, DemoWait));
    std::cout << "[ figure ] Cancel to the end of the load: " << t.elapsed() << " ms" << std::endl;
    EXPECT_FALSE(v.f->frDataGrid->pProgress->isVisible());
    EXPECT_FALSE(v.f->HistoryShown);
    EXPECT_FALSE(v.received("attention").empty());

    // Only this switch is added: b still carries the 100 ms pause, so the second load streams as
    // slowly as the first.
    b.ignoreAttention = true;
    v.server->setBehaviour(b);
    ASSERT_TRUE(intoStreaming());
    t.restart();
    // The state is checked right after the call, without a wait: LogOut itself must leave the
    // kernel idle. The load's thread may end later, so its count is waited for.
    v.f->LogOut();
    std::cout << "[ figure ] log-out during a load, attention ignored: " << t.elapsed() << " ms" << std::endl;
    EXPECT_FALSE(v.k().Busy);
    EXPECT_FALSE(v.f->IsInService());
    EXPECT_TRUE(QTest::qWaitFor([] { return TQuorSelectDataThreadBase::LiveCount() == 0; }, DemoWait));
    EXPECT_FALSE(v.received("attention").empty());

    // Attentions stay ignored, which does not matter to the last load because nothing cancels it.
    b.streamPauseMs = 0;
    v.server->setBehaviour(b);
    v.f->LogInAndStart();
    ASSERT_TRUE(v.f->IsInService());
    v.LoadHistory(24);
    EXPECT_TRUE(v.f->HistoryShown);
    for (const UiBoxRequest &box : v.seam.boxes)
        EXPECT_NE(box.kind, UiBoxKind::Error) << box.text.toStdString();
}

TEST(MssqlEndToEnd, AServerRestartIsSurvived)
{
    MssqlViewer v;
    ASSERT_TRUE(v.Start());
    if (!kReconnectsAfterALostConnection)
        GTEST_SKIP() << "a lost connection is never re-established (\"Communication link failure\" after a restart)";
    // Channels are chosen first: without them the kernel has no data to find either way.
    ASSERT_FALSE(v.LoadHistory(6).isEmpty());
    ASSERT_TRUE(v.k().DataExist);
    ASSERT_TRUE(v.server->restart());
    // The first call after the restart meets the connection the server has dropped. A non-empty
    // answer means the module connected again within the call.
    QString guid;
    v.dm().GetDbGuid(guid);
    EXPECT_FALSE(guid.isEmpty());
    // DataExist was true before the restart, so only a fresh read gives the check after it any
    // meaning.
    v.k().RefreshFirstLastDates();
    EXPECT_TRUE(v.k().DataExist);
}

namespace {

// Counts error boxes alone; questions and notices are left out. Where no box of any kind is
// allowed, the tests compare boxes.size() instead.
int errorBoxes(const ScriptedUiSeam &ASeam)
{
    int n = 0;
    for (const UiBoxRequest &b : ASeam.boxes)
        n += b.kind == UiBoxKind::Error;
    return n;
}

QString boxTexts(const ScriptedUiSeam &ASeam)
{
    QStringList t;
    for (const UiBoxRequest &b : ASeam.boxes)
        t << b.text;
    return t.join("\n---\n");
}

} // namespace

// The server goes away while the viewer is in online mode: a confirmation keeps its event-log
// entry until the server is back; an error that ends viewing is said once; the viewer connects
// again by itself, without a box at each try, and goes on in online mode.
TEST(MssqlEndToEnd, ALostServerIsSaidOnceAndTheViewerComesBackToOnlineMode)
{
    MssqlViewer v;
    ASSERT_TRUE(v.Start());
    // Set before the link is lost, because the reconnect timer takes the period when viewing ends.
    v.f->ReconnectPeriodMs = 300;
    // LinkLost notes which page is shown at the moment of the loss, and that page is what the
    // reconnect returns to.
    v.f->pgViewerData->setCurrentWidget(v.f->tsOnlineData);
    v.server->stop();

    // With the server gone the confirmation still takes effect in memory. Its log entry waits in
    // the kernel, and this alone neither raises a box nor ends viewing.
    v.k().ConfirmAlarms();
    EXPECT_TRUE(v.k().PanicEvaluator->AllConfirmed);
    EXPECT_EQ(v.k().PendingEventCount(), 1);
    EXPECT_EQ(errorBoxes(v.seam), 0) << boxTexts(v.seam).toStdString();
    EXPECT_TRUE(v.f->IsInService());

    // A viewing operation that fails on the lost link ends viewing, with one box.
    QString guid;
    v.dm().GetDbGuid(guid);
    // The box comes within the failing call, but viewing ends from a queued timer event after the
    // handler has returned, so the state has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.f->IsInService(); }, DemoWait));
    ASSERT_EQ(errorBoxes(v.seam), 1) << boxTexts(v.seam).toStdString();
    EXPECT_TRUE(v.seam.boxes.back().text.startsWith("The connection to the database was lost"))
        << v.seam.boxes.back().text.toStdString();
    EXPECT_TRUE(v.f->Reconnecting());
    // Tries while the server is away say so on the panel, not in boxes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.f->lNotInService->text().contains("last try"); }, DemoWait));
    // Three periods of 300 ms leave room for further failed tries. Each may only rewrite the
    // panel's text, so the number of boxes must stand still.
    QTest::qWait(3 * v.f->ReconnectPeriodMs);
    EXPECT_EQ(errorBoxes(v.seam), 1) << boxTexts(v.seam).toStdString();
    EXPECT_EQ(v.seam.boxes.size(), 1u) << boxTexts(v.seam).toStdString();

    ASSERT_TRUE(v.server->restart());
    // Being in service is not enough: the wait also covers the monitor, which must run again
    // before the page counts as resumed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.f->IsInService() && v.k().Monitoring(); }, DemoWait));
    EXPECT_FALSE(v.f->Reconnecting());
    EXPECT_EQ(v.f->pgViewerData->currentWidget(), v.f->tsOnlineData);
    EXPECT_EQ(v.k().PendingEventCount(), 0);
    EXPECT_EQ(v.seam.boxes.size(), 1u) << boxTexts(v.seam).toStdString();
    // An empty queue could also mean the entry was thrown away. Finding it in the server's log
    // shows it was really delivered.
    const TQuorRowSet log = v.dm().GetEventLogQuery();
    bool confirmed = false;
    for (int r = 0; r < log.RecordCount(); ++r)
        confirmed = confirmed || log.Value(r, "description").toString() == "Alarm(s) confirmed.";
    EXPECT_TRUE(confirmed);
}

// A history load whose connection is dropped ends in one box that says the load failed and
// why; viewing and online monitoring go on.
TEST(MssqlEndToEnd, AFailedLoadIsOneMessageAndViewingGoesOn)
{
    MssqlViewer v;
    ASSERT_TRUE(v.Start());
    tds::Behaviour b;
    // The connection is dropped when the select arrives. That must end in HandleLoadFailed and not
    // in LinkLost, which is why the box's opening words are checked too.
    b.dropPattern = "procSelectFlatData";
    v.server->setBehaviour(b);
    v.LoadHistory(6);
    ASSERT_EQ(errorBoxes(v.seam), 1) << boxTexts(v.seam).toStdString();
    EXPECT_TRUE(v.seam.boxes.back().text.startsWith("Loading the history data failed.")) << v.seam.boxes.back().text.toStdString();
    EXPECT_TRUE(v.f->IsInService());
    EXPECT_TRUE(v.k().Monitoring());
    EXPECT_FALSE(v.f->HistoryShown);
    // The next load works.
    v.server->setBehaviour(tds::Behaviour{});
    // The button is clicked directly, as LoadHistory would choose further channels. This way the
    // very selection that failed is loaded again.
    v.f->bShow->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.k().Busy && !v.f->HistoryLoading; }, DemoWait));
    EXPECT_TRUE(v.f->HistoryShown);
    EXPECT_EQ(errorBoxes(v.seam), 1) << boxTexts(v.seam).toStdString();
}

TEST(MssqlEndToEnd, ANewDatabaseIsCreatedByTheScriptsBatchesInOrder)
{
    MssqlViewer v;
    ASSERT_TRUE(v.Start());
    TConnParams p;
    p.Server = QStringLiteral("127.0.0.1,%1").arg(v.server->port());
    p.User_Name = "quor";
    p.Password = "pw";
    p.Database = "QuorNew";
    // Leaves only the traffic of the creation and the check after it to be compared with the
    // script.
    v.server->clearReceived();
    v.dm().CreateDb(p);
    ASSERT_TRUE(v.server->state().hasDatabase("QuorNew"));
    const bool cancelled = v.dm().CreateDbObjects(p, nullptr, nullptr);
    EXPECT_FALSE(cancelled);
    // The database is then usable: its version and objects check out.
    EXPECT_EQ(v.dm().VerifyAllObjects(p), 0);
    if (!kScriptGoesOutAsPlainBatches)
        GTEST_SKIP() << "the script's batches go out through a server cursor (sp_cursoropen), not as plain batches";
    QFile script(QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_mssql_script.sql"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    QStringList expected;
    // Split with the splitter from the database code, so both sides agree on where a batch ends.
    // Empty batches are left out and the outer white space is cut, as on the received side.
    for (const QString &b : quordb::splitScriptBatches(QString::fromUtf8(script.readAll()).split('\n')))
        if (!quordb::isEmptyBatch(b))
            expected << b.trimmed();
    QStringList got;
    // Other batches, such as those of the check, are passed over. Repeats are kept, so a batch
    // sent twice makes the sizes differ; the joined texts then prove the order.
    for (const tds::Received &r : v.received("batch"))
        if (expected.contains(r.name.trimmed()))
            got << r.name.trimmed();
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_EQ(got.join("\ngo\n").toStdString(), expected.join("\ngo\n").toStdString());
}

// The online page over the wire shows the sample dates the embedded road shows for the same
// database, and a live chart opened there gains points at every refresh that brings a newer
// sample while the acquisition goes on.
TEST(MssqlEndToEnd, TheOnlinePageShowsSampleDatesAndTheLiveChartMoves)
{
    MssqlViewer v;
    ASSERT_TRUE(v.Start());
    ASSERT_TRUE(v.k().Monitoring());
    TfrQuorOnlineValues *online = v.f->frOnlineValues;
    v.f->pgViewerData->setCurrentWidget(v.f->tsOnlineData);
    ASSERT_TRUE(QTest::qWaitFor([&] { return online->Model()->rowCount() > 0; }, DemoWait));
    {
        const TQuorProcResult direct = v.direct([&](const TQuorSqliteProcs &p) {
            return p.procSelectOnlineValues(v.dm().TimeShift, v.dm().CurrentUserId, true);
        });
        const TQuorRowSet &shown = online->Model()->Rows();
        ASSERT_GT(direct.Rows.RecordCount(), 0);
        ASSERT_EQ(shown.RecordCount(), direct.Rows.RecordCount());
        for (int r = 0; r < direct.Rows.RecordCount(); ++r) {
            const TQuorOnlineValuesRow embedded(direct.Rows, r);
            // Rows are matched by channel id, since the page may list them in another order than
            // the procedure. A negative index means the page does not show the channel.
            const int w = TQuorOnlineValuesRow::RowOf(shown, embedded.Id());
            ASSERT_GE(w, 0) << embedded.Id();
            const TDateTime got = TQuorOnlineValuesRow(shown, w).SampleDate();
            // Catches a date that came through as zero or nearly so, which a comparison of two
            // equally empty values would let pass.
            EXPECT_GT(got, dt::encodeDate(2000, 1, 1)) << "channel " << embedded.Id();
            EXPECT_EQ(dt::toMSecs(got), dt::toMSecs(embedded.SampleDate())) << "channel " << embedded.Id();
        }
    }

    // The tool goes on writing samples into the very file the server answers from, one interval a
    // second, so the page's refreshes find newer values.
    QProcess follow;
    follow.start(demoExe(), {"--out", v.demoDir, "--follow", "--interval-seconds", "1"});
    ASSERT_TRUE(follow.waitForStarted());
    // An ASSERT leaves the test at once, so the process is ended by a destructor. It runs before
    // that of v, while the database's folder still exists.
    struct Stop {
        QProcess &p;
        ~Stop()
        {
            p.kill();
            p.waitForFinished();
        }
    } stop{follow};

    // The newest sample date of the page's analog rows (each of them is a series of the chart).
    std::set<int> analog;
    for (const TQuorChannelInfo *c : v.k().AllChannels)
        if (c->IsAnalog())
            analog.insert(c->GetDbIdChannel());
    const auto newest = [&] {
        TDateTime n = 0;
        const TQuorRowSet &rows = online->Model()->Rows();
        for (int r = 0; r < rows.RecordCount(); ++r)
            if (const TQuorOnlineValuesRow row(rows, r); analog.count(row.Id()) > 0)
                n = std::max(n, row.SampleDate());
        return n;
    };
    int opened = 0, withNewSamples = 0, grown = 0;
    // The hook stands in for the window's modal loop: the form is open while the hook runs and
    // closes with its return. It refers to locals of this test, so it is cleared below before the
    // next ASSERT can leave.
    TfGraphForm::ExecHook = [&](TfGraphForm *g) {
        ++opened;
        TChartModel &c = g->Chart();
        EXPECT_GT(c.SeriesCount(), 0);
        TDateTime seen = newest();
        // The handler that feeds the chart is kept and called from within the wrapper, so the
        // chart is fed as usual and the points can be counted before and after.
        auto feed = online->OnRefreshChart;
        online->OnRefreshChart = [&, feed](QObject *s) {
            std::vector<int> before;
            for (int i = 0; i < c.SeriesCount(); ++i)
                before.push_back(c.Series(i).Data.Count());
            feed(s);
            const TDateTime now = newest();
            // A refresh without a newer sample need not add a point and is not counted. If the
            // newest date stays at 10:00:05 nothing happens; at 10:00:06 some series must have
            // grown.
            if (now <= seen)
                return;
            seen = now;
            ++withNewSamples;
            bool grew = false;
            for (int i = 0; i < c.SeriesCount(); ++i)
                grew = grew || c.Series(i).Data.Count() > before[std::size_t(i)];
            grown += grew;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return withNewSamples >= 3; }, DemoWait))
            << withNewSamples << " refreshes with newer samples";
        return 0;
    };
    online->sbChartAll->click();
    // The time allowed is doubled because the hook may itself use up a whole DemoWait before it
    // returns.
    const bool done = QTest::qWaitFor([&] { return opened == 1 && !v.k().Busy; }, DemoWait * 2);
    TfGraphForm::ExecHook = nullptr;
    ASSERT_TRUE(done);
    EXPECT_GE(withNewSamples, 3);
    EXPECT_EQ(grown, withNewSamples) << "a refresh that brought newer samples left the chart as it was";
    for (const UiBoxRequest &b : v.seam.boxes)
        EXPECT_NE(b.kind, UiBoxKind::Error) << b.text.toStdString();
}

// A note that already has a history is shown with it, and edited, over the wire.
TEST(MssqlEndToEnd, ANoteWithAHistoryIsShownAndEdited)
{
    MssqlViewer v;
    ASSERT_TRUE(v.Start());
    const QList<int> ids = v.LoadHistory(6);
    ASSERT_FALSE(ids.isEmpty());
    const TQuorProcResult rows = v.direct([&](const TQuorSqliteProcs &p) {
        return p.procSelectFlatData(QString::number(ids[0]), v.k().IntervalFrom, v.k().IntervalTo, v.dm().TimeShift);
    });
    ASSERT_GT(rows.Rows.RecordCount(), 0);
    const TDateTime sample = rows.Rows.Value(0, 2).toDouble();
    ASSERT_TRUE(v.dm().InsUpdNote(ids[0], "first text", sample));
    // Writing again for the same channel and sample replaces the note's text and moves the former
    // one into its history.
    ASSERT_TRUE(v.dm().InsUpdNote(ids[0], "second text", sample));
    // Loaded again, the grid knows the note.
    v.f->bShow->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.k().Busy && !v.f->HistoryLoading; }, DemoWait));
    TfrQuorDataGrid *grid = v.f->frDataGrid;
    // The first cell with a note is searched for, as row and column depend on the data. Column 0
    // is left out, and both loops end once the index is valid.
    QModelIndex cell;
    for (int r = 0; r < grid->Model()->rowCount() && !cell.isValid(); ++r)
        for (int c = 1; c < grid->Model()->columnCount() && !cell.isValid(); ++c)
            if (const TQuorGridColumn *col = grid->Model()->Column(c))
                if (const TFlatItem *it = grid->Model()->NoteItem(r, *col); it && it->NoteExists)
                    cell = grid->Model()->index(r, c);
    ASSERT_TRUE(cell.isValid());
    // The cell must be in view before its rectangle is taken, since the clicks below are aimed by
    // it.
    grid->dbgData->scrollTo(cell);
    const QRect rect = grid->dbgData->visualRect(cell);

    struct Shown {
        QString text;
        std::vector<QString> history;
        bool readOnly = true;
    };
    std::vector<Shown> dialogs;
    QString edit;
    // Plays the user: while edit is empty the dialog is only read and dismissed; once it holds
    // text, that text is entered and confirmed through the OK button.
    grid->ExecNoteDialog = [&](TfInsertNote &d) {
        Shown s;
        s.text = d.eNote->toPlainText();
        s.readOnly = d.eNote->isReadOnly();
        for (const TNote &n : d.History ? *d.History : std::vector<TNote>{})
            s.history.push_back(n.NoteText);
        dialogs.push_back(s);
        if (edit.isEmpty())
            return int(QDialog::Rejected);
        d.eNote->setPlainText(edit);
        d.bOk->click();
        return d.result();
    };
    // The left button opens the note for reading only. The point lies just inside the cell's left
    // edge.
    grid->HandleCellMouseUp(Qt::LeftButton, QPoint(rect.left() + 5, rect.center().y()));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].readOnly);
    EXPECT_EQ(dialogs[0].text, "second text");
    EXPECT_EQ(dialogs[0].history, std::vector<QString>{"first text"});

    edit = QStringLiteral("third text");
    // The right click makes this the cell the menu acts on. The menu is hidden and its action
    // called directly.
    grid->HandleCellMouseUp(Qt::RightButton, QPoint(rect.left() + 5, rect.center().y()));
    grid->pmMenu->hide();
    grid->InsertNote();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_FALSE(dialogs[1].readOnly);
    EXPECT_EQ(dialogs[1].history, std::vector<QString>{"first text"});
    bool found = false;
    QString back, user;
    TDateTime inserted = 0;
    // ReadNote fills this in, and the history below is asked for by it, so the two calls must keep
    // this order.
    int idNote = -1;
    ASSERT_TRUE(v.dm().ReadNote(ids[0], found, sample, back, inserted, user, idNote));
    EXPECT_TRUE(found);
    EXPECT_EQ(back, "third text");
    std::vector<TNote> hist;
    v.dm().SelectNotesHistory(idNote, &hist);
    // The edit moved "second text" into the history, in front of "first text": the newest former
    // text comes first.
    ASSERT_EQ(hist.size(), 2u);
    EXPECT_EQ(hist[0].NoteText, "second text");
    EXPECT_EQ(hist[1].NoteText, "first text");
    for (const UiBoxRequest &b : v.seam.boxes)
        EXPECT_NE(b.kind, UiBoxKind::Error) << b.text.toStdString();
}

} // namespace
