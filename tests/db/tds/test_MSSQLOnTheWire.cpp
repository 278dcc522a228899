// The SQL Server module itself through unixODBC and FreeTDS against the TDS test server: what
// its parameters carry, how its statements travel, a cancel, a lost connection, the log-in
// checks and how many log-ins a start costs.
#include "MssqlModuleFixture.h"

#include "db/mssql/uQuorDMMSSQL.h"
#include "db/mssql/uQuorDMMSSQLProcs.h"
#include "db/load/TQuorSelectDataThread.h"
#include "db/sqlite/QuorSqliteWriter.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfoList.h"
#include "model/TQuorViewerSettings.h"
#include "platform/TDateTime.h"

#include <QCoreApplication>
#include <QThread>

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <chrono>
#include <iostream>
#include <cstdlib>
#include <ctime>
#include <thread>

using namespace quortest;

namespace {

class MssqlWire : public MssqlModuleFixture {
protected:
    std::unique_ptr<TQuorMssqlOdbcSession> session() { return std::make_unique<TQuorMssqlOdbcSession>(connString(), 5); }
    // Samples of the record channel at the given times, written into the database behind the server.
    void addSamples(const std::vector<TDateTime> &times)
    {
        std::unique_ptr<TQuorDMBase> sq = sqliteModule(dbFile);
        for (TDateTime t : times)
            ASSERT_TRUE(sq->InsertRqDataAnalog(chRec, 1, t, 1, 0, 7.5, false, false, false)) << dt::toMSecs(t);
    }
    int requests(const QString &kind) const { return int(received(kind).size()); }

};

// Sets TZ for the scope, so that the local zone has a spring-forward gap.
struct ZoneScope {
    explicit ZoneScope(const char *tz)
    {
        const char *old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool m_had = false;
    std::string m_old;
};

} // namespace

// A note reaches the sample it belongs to: the time keeps its milliseconds and a wall-clock
// time in the local spring-forward hour is a time like any other.
TEST_F(MssqlWire, TimesKeepTheirFractionAndTheSpringForwardHour)
{
    ZoneScope berlin("Europe/Berlin");
    const TDateTime t0 = fixtureT0();
    const struct {
        const char *what;
        TDateTime at;
    } cases[] = {
        {"7 ms", dt::incMilliSecond(t0, 10 * 60000 + 7)},
        {"8 ms, same second", dt::incMilliSecond(t0, 10 * 60000 + 8)},
        {"999 ms", dt::incMilliSecond(t0, 11 * 60000 + 999)},
        {"spring-forward hour", dt::encodeDateTime(2024, 3, 31, 2, 30, 0, 250)},
    };
    std::vector<TDateTime> times;
    for (const auto &c : cases)
        times.push_back(c.at);
    addSamples(times);
    for (const auto &c : cases) {
        const QString text = QStringLiteral("note at ") + QLatin1String(c.what);
        EXPECT_TRUE(module->InsUpdNote(chRec, text, c.at)) << c.what << " " << errors.join("|").toStdString();
        bool found = false;
        QString note, user;
        TDateTime inserted = 0;
        int id = -1;
        ASSERT_TRUE(module->ReadNote(chRec, found, c.at, note, inserted, user, id)) << c.what;
        EXPECT_TRUE(found) << c.what;
        EXPECT_EQ(note, text) << c.what;
    }
    // The neighbour in the same second kept its own note.
    bool found = false;
    QString note, user;
    TDateTime inserted = 0;
    int id = -1;
    ASSERT_TRUE(module->ReadNote(chRec, found, cases[0].at, note, inserted, user, id));
    EXPECT_EQ(note, "note at 7 ms");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

// Text goes out as Unicode: what the server's code page cannot hold survives too.
TEST_F(MssqlWire, TextParametersTravelAsUnicode)
{
    const TDateTime at = dt::incMilliSecond(fixtureT0(), 20 * 60000);
    addSamples({at});
    const QString texts[] = {QStringLiteral("Δ 中"), QStringLiteral("ř"), QStringLiteral("plain"),
                             QString(4000, QChar(0x4E2D))};
    for (const QString &text : texts) {
        EXPECT_TRUE(module->InsUpdNote(chRec, text, at)) << errors.join("|").toStdString();
        bool found = false;
        QString note, user;
        TDateTime inserted = 0;
        int id = -1;
        ASSERT_TRUE(module->ReadNote(chRec, found, at, note, inserted, user, id));
        EXPECT_EQ(note, text) << text.left(20).toStdString();
    }
    const std::vector<tds::Received> calls = received("rpc");
    ASSERT_FALSE(calls.empty());
}

// A statement the server refuses leaves the session as usable as before.
TEST_F(MssqlWire, AFailedStatementLeavesTheSessionUsable)
{
    auto s = session();
    const QString failing[] = {
        QStringLiteral("SELECT * FROM tabNoSuchTable"),
        QStringLiteral("EXEC dbo.procNoSuchProcedure"),
    };
    for (const QString &sql : failing) {
        EXPECT_THROW(s->Select(sql), EQuorOdbc) << sql.toStdString();
        for (int i = 0; i < 2; ++i) {
            const TQuorRowSet r = s->Call("procSelectDbGuid").Rows;
            ASSERT_EQ(r.RecordCount(), 1) << sql.toStdString();
            EXPECT_TRUE(r.Value(0, 0).toString().startsWith('{'));
        }
    }
    // The module's own session likewise: a failed call, then the viewer goes on.
    EXPECT_FALSE(module->InsUpdNote(chRec, QStringLiteral("x"), dt::encodeDateTime(1999, 1, 1)));
    QString guid;
    module->GetDbGuid(guid);
    EXPECT_TRUE(guid.startsWith('{')) << errors.join("|").toStdString();
}

// Every call is one request (a direct call, never prepare, execute and unprepare); texts
// without parameters go as plain batches, never through a server cursor.
TEST_F(MssqlWire, ACallIsOneRequestAndStatementsArePlainBatches)
{
    QString guid;
    module->GetDbGuid(guid); // logs in
    const struct {
        const char *what;
        std::function<void()> run;
    } calls[] = {
        {"GetDbGuid", [&] { module->GetDbGuid(guid); }},
        {"IsAnyData", [&] { module->IsAnyData(QStringLiteral("10, 12")); }},
        {"GetFirstLastDataDate", [&] { TDateTime a, b; module->GetFirstLastDataDate(QStringLiteral("10"), a, b); }},
        {"IsRestrictedWriteAvail", [&] { module->IsRestrictedWriteAvail(); }},
        {"ReadLastSQLServerUTCTime", [&] { module->ReadLastSQLServerUTCTime(); }},
    };
    for (const auto &c : calls) {
        server->clearReceived();
        c.run();
        const std::vector<tds::Received> all = server->received();
        ASSERT_EQ(all.size(), 1u) << c.what;
        EXPECT_FALSE(all[0].name.startsWith("sp_prep") || all[0].name.startsWith("sp_cursor")) << c.what;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();

    server->clearReceived();
    EXPECT_EQ(module->TestDbAccess(params()), 4);
    bool usedDb = false;
    for (const tds::Received &r : server->received()) {
        EXPECT_FALSE(r.name.startsWith("sp_cursor") || r.name.startsWith("sp_prep")) << r.name.toStdString();
        if (r.kind == "batch" && r.name.trimmed() == "USE [QuorTest]")
            usedDb = true;
    }
    EXPECT_TRUE(usedDb);

    // The creation script's batches arrive whole, in order, each as one plain batch.
    TConnParams created = params("NewQuor");
    ASSERT_EQ(module->DbExists(created), 2);
    server->clearReceived();
    module->CreateDb(created);
    std::vector<tds::Received> create;
    for (const tds::Received &r : server->received())
        if (r.kind != "login")
            create.push_back(r);
    // The server's version is asked first: the script needs 11.0 or later.
    ASSERT_EQ(create.size(), 2u);
    EXPECT_EQ(create[0].name.trimmed(), "execute xp_msver ProductVersion");
    EXPECT_EQ(create[1].kind, "batch");
    EXPECT_EQ(create[1].name.trimmed(), "CREATE DATABASE [NewQuor]");
}

// A cancel reaches the server: the running statement stops at once, not when the server
// would have answered.
TEST_F(MssqlWire, ACancelStopsTheRunningSelectAtOnce)
{
    tds::Behaviour b = server->behaviour();
    b.delayPattern = QStringLiteral("procSelectFlatData");
    b.delayMs = 60000;  // an answer no cancel can outwait: ending before it is the cancel's doing
    server->setBehaviour(b);
    module->PrepareSelectFlatData(QStringLiteral("10"), fixtureT0(), dt::incMinute(fixtureT0(), 10));
    TQuorSelectProc *proc = module->GetSelectFlatDataProc();
    QString failure;
    QElapsedTimer timer;
    timer.start();
    std::thread worker([&] {
        try {
            proc->Open();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    });
    // Cancel once the select is on the server, not before it was sent.
    const auto sent = [&] {
        for (const auto &r : received("rpc"))
            if (r.statement.contains("procSelectFlatData") || r.name.contains("procSelectFlatData"))
                return true;
        return false;
    };
    QElapsedTimer waited;
    waited.start();
    while (!sent() && waited.elapsed() < b.delayMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(sent()) << "the select never reached the server";
    proc->Cancel();
    worker.join();
    EXPECT_LT(timer.elapsed(), b.delayMs) << "the statement ran until the server answered";
    EXPECT_EQ(failure, "interrupted");
    EXPECT_GE(requests("attention"), 1);
}

// A lost connection is opened again once; a read is sent again on it, a write is not (its
// failure is reported) and the next call goes through.
TEST_F(MssqlWire, ALostConnectionIsReopenedOnce)
{
    QString guid;
    module->GetDbGuid(guid);
    ASSERT_TRUE(guid.startsWith('{'));
    const TDateTime at = dt::incMilliSecond(fixtureT0(), 30 * 60000);
    addSamples({at});
    for (const char *how : {"restart", "drop"}) {
        if (QByteArray(how) == "restart")
            ASSERT_TRUE(server->restart());
        else
            server->dropConnections();
        const int logins = server->logins();
        QString again;
        module->GetDbGuid(again);
        EXPECT_EQ(again, guid) << how << errors.join("|").toStdString();
        EXPECT_EQ(server->logins(), logins + 1) << how;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();

    server->dropConnections();
    EXPECT_FALSE(module->InsUpdNote(chRec, QStringLiteral("after the drop"), at));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(module->InsUpdNote(chRec, QStringLiteral("after the drop"), at)) << errors.join("|").toStdString();
}

// The log-in checks on the wire: versions, refusals (also of the default database) and a
// server that is gone.
TEST_F(MssqlWire, TestServerReadsVersionsAndRefusals)
{
    server->state().setDefaultDatabase(QString::fromLatin1(TdsDbName));
    const struct {
        const char *version;
        bool refuse;
        const char *refusedDb;
        int want;
    } cases[] = {
        {"16.0.1000.6", false, "", 0},
        {"11.0.2100.60", false, "", 0},
        {"10.50.1600.1", false, "", 0},
        {"9.0.5000.0", false, "", 1},
        {"16.0.1000.6", true, "", 2},
        {"16.0.1000.6", false, TdsDbName, 2},
    };
    for (const auto &c : cases) {
        tds::Behaviour b = server->behaviour();
        b.version = QString::fromLatin1(c.version);
        b.refuseLogins = c.refuse;
        b.refusedDatabase = QString::fromLatin1(c.refusedDb);
        server->setBehaviour(b);
        EXPECT_EQ(module->TestServer(params()), c.want) << c.version << " " << c.refuse << " " << c.refusedDb;
    }
    server->stop();
    EXPECT_EQ(module->TestServer(params()), 3);
}

// A start costs two log-ins: one for the checks, one for the main connection.
TEST_F(MssqlWire, AStartCostsTwoLogIns)
{
    const int before = server->logins();
    EXPECT_EQ(module->ConnectAndVerify(), 2) << module->ConnectRefusal.toStdString();
    QString guid;
    module->GetDbGuid(guid);
    module->IsRestrictedWriteAvail();
    bool a = false, b = false, c = false;
    module->GetGlobalConf(a, b, c);
    EXPECT_TRUE(guid.startsWith('{'));
    EXPECT_LE(server->logins() - before, 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

// A check that fails on the way shows its box and gives 4.
TEST_F(MssqlWire, AFailingObjectsCheckShowsItsBoxAndGivesFour)
{
    QStringList boxes;
    TQuorDMBase::ErrorBoxHook = [&](const QString &t) { boxes << t; };
    tds::Behaviour b = server->behaviour();
    b.dropPattern = QStringLiteral("procVerifyAllObjects");
    server->setBehaviour(b);
    EXPECT_EQ(module->VerifyAllObjects(params()), 4);
    TQuorDMBase::ErrorBoxHook = nullptr;
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Error occured when verifying if it is possible to use the database\r\rError message:\r"));
}

// ---- history loads through the select-data thread ----

namespace {

bool pumpUntil(const std::function<bool()> &cond, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

struct Load {
    TQuorViewerSettings settings;
    TQuorChannelInfoList channels{true};
    TSelectCancelProc cancel;
    int done = 0;
    TSelectDataResult result = sdrRunning;

    // The fixture's record, two-state and alarm channels over its first ten minutes, shown an
    // hour ahead of the server's times whatever the machine's zone.
    void start(TQuorDMBase &m)
    {
        settings.FlgTimeShiftFromOS = false;
        settings.TimeShift = 60;
        m.SetViewerSettings(&settings);
        m.LoadChannels(&channels, false, 0);
        for (int i = 0; i < channels.Count(); ++i) {
            TQuorChannelInfo *c = channels.GetItem(i);
            const int id = c->GetDbIdChannel();
            c->Selected = id == chRec || id == chBin || id == chAlarm;
        }
        TQuorChannelInfoList selected(false);
        for (int i = 0; i < channels.Count(); ++i)
            if (channels.GetItem(i)->Selected)
                selected.Add(channels.GetItem(i));
        m.SelectDataStart(&selected, cancel, [this](TSelectDataThreadResult *s) { ++done; result = s->GetResult(); }, {},
                          {}, dt::incMinute(fixtureT0(), 60), dt::incMinute(fixtureT0(), 70));
    }
};

} // namespace

// A history load over the wire brings the rows, start states and margins the same database
// gives the embedded module.
TEST_F(MssqlWire, AHistoryLoadEqualsTheEmbeddedOne)
{
    std::unique_ptr<TQuorDMBase> embedded = sqliteModule(dbFile);
    Load wire, local;
    wire.start(*module);
    local.start(*embedded);
    ASSERT_TRUE(pumpUntil([&] { return wire.done && local.done; }));
    ASSERT_EQ(wire.result, sdrDone) << errors.join("|").toStdString();
    ASSERT_EQ(local.result, sdrDone);
    TFlatDataLists &a = *module->HistFlatDataLists, &b = *embedded->HistFlatDataLists;
    ASSERT_EQ(a.Count(), b.Count());
    int items = 0;
    for (int i = 0; i < a.Count(); ++i) {
        const TFlatData &x = *a.GetItem(i), &y = *b.GetItem(i);
        ASSERT_EQ(x.Items.Count(), y.Items.Count()) << i;
        EXPECT_EQ(x.StartStates, y.StartStates) << i;
        EXPECT_EQ(x.PreMarginKnown, y.PreMarginKnown) << i;
        EXPECT_EQ(x.PreMarginState, y.PreMarginState) << i;
        for (int k = 0; k < x.Items.Count(); ++k, ++items) {
            EXPECT_EQ(dt::toMSecs(x.Items[k].DateTime()), dt::toMSecs(y.Items[k].DateTime())) << i << "/" << k;
            EXPECT_EQ(dt::toMSecs(x.Items[k].DateTime2()), dt::toMSecs(y.Items[k].DateTime2())) << i << "/" << k;
            EXPECT_EQ(x.Items[k].Interrupt, y.Items[k].Interrupt);
        }
    }
    EXPECT_GT(items, 5);
}

// A cancelled slow load ends at once, with an attention on the wire.
TEST_F(MssqlWire, ACancelledSlowLoadEndsAtOnce)
{
    tds::Behaviour b = server->behaviour();
    b.delayPattern = QStringLiteral("procSelectFlatData");
    b.delayMs = 60000;  // an answer no cancel can outwait: ending before it is the cancel's doing
    server->setBehaviour(b);
    Load load;
    load.start(*module);
    ASSERT_TRUE(pumpUntil([&] { return !received("rpc").empty() && received("rpc").back().statement.contains("procSelectFlatData"); }, 20000));
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(load.cancel);
    load.cancel();
    ASSERT_TRUE(pumpUntil([&] { return load.done > 0 && TQuorSelectDataThreadBase::LiveCount() == 0; }, 20000));
    EXPECT_LT(t.elapsed(), b.delayMs) << "the load ran until the server answered";
    EXPECT_EQ(load.result, sdrCancelled);
    EXPECT_GE(requests("attention"), 1);
}

namespace {

// Samples of the record channel every 10 ms over the loads' ten minutes: a reply of several
// megabytes, far more than the link holds in flight.
void addManySamples(const QString &AFile)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("many_samples"));
    db.setDatabaseName(AFile);
    ASSERT_TRUE(db.open());
    db.transaction();
    {
        TQuorSqliteWriter w(db);
        for (int i = 0; i < 60000; ++i) {
            TQuorDbSample s;
            s.UtcTime = dt::incMilliSecond(fixtureT0(), 10 * i + 5);
            s.Value = i % 1000;
            w.InsertSample(chRec, 1, s);
        }
    }
    db.commit();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("many_samples"));
}

} // namespace

// A cancel while the rows of the select stream in ends the load within moments, whether the
// server stops and acknowledges the attention, as SQL Server does, or goes on sending and
// never answers (the link is then shut down, and the next load logs in anew).
TEST_F(MssqlWire, ACancelWhileRowsStreamEndsTheLoad)
{
    addManySamples(dbFile);
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the server answers the attention" : "the server ignores the attention");
        tds::Behaviour b = server->behaviour();
        b.streamPauseMs = 5;   // one packet every 5 ms: the reply takes many seconds
        b.ignoreAttention = !answers;
        server->setBehaviour(b);
        server->clearReceived();
        const int cutBefore = server->state().cutStreams();
        Load load;
        load.start(*module);
        const auto selectSent = [&] {
            for (const tds::Received &r : received("rpc"))
                if (r.statement.contains("procSelectFlatData") || r.name.contains("procSelectFlatData"))
                    return true;
            return false;
        };
        ASSERT_TRUE(pumpUntil([&] { return selectSent() && server->state().streaming() > 0; }, 30000));
        QElapsedTimer streaming;
        streaming.start();
        ASSERT_TRUE(pumpUntil([&] { return streaming.elapsed() >= 1500; }));
        ASSERT_GT(server->state().streaming(), 0) << "the reply went out before the cancel";
        ASSERT_EQ(load.done, 0);
        QElapsedTimer t;
        t.start();
        load.cancel();
        ASSERT_TRUE(pumpUntil([&] { return load.done > 0 && TQuorSelectDataThreadBase::LiveCount() == 0; }, 30000));
        std::cout << "[ figure ] cancel to end of load, " << (answers ? "answered" : "ignored") << " attention: "
                  << t.elapsed() << " ms" << std::endl;
        EXPECT_EQ(load.done, 1);
        EXPECT_EQ(load.result, sdrCancelled);
        EXPECT_GE(requests("attention"), 1);
        EXPECT_EQ(server->state().cutStreams(), cutBefore + (answers ? 1 : 0));
        EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();

        // The next load, on the same server, runs to its end.
        b.streamPauseMs = 0;
        server->setBehaviour(b);
        Load again;
        again.start(*module);
        ASSERT_TRUE(pumpUntil([&] { return again.done > 0 && TQuorSelectDataThreadBase::LiveCount() == 0; }, 60000));
        EXPECT_EQ(again.result, sdrDone) << errors.join("|").toStdString();
        ASSERT_TRUE(module->HistFlatDataLists);
        int items = 0;
        for (int i = 0; i < module->HistFlatDataLists->Count(); ++i)
            items += module->HistFlatDataLists->GetItem(i)->Items.Count();
        EXPECT_GE(items, 60000);
    }
}
