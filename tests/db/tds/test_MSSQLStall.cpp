// The SQL Server module's window statements against a server that stops answering or goes
// away: the statement runs on a worker while the calling (GUI) thread keeps turning, a stall
// ends in the time-out with a text a user understands, and the module says that the server was
// out of reach until a statement works again.
#include "TdsFixture.h"

#include "db/QuorDbWait.h"
#include "db/mssql/uQuorDMMSSQL.h"

#include <QCoreApplication>
#include <QTimer>

using namespace quortest;

namespace {

class MssqlStall : public TdsFixture {
protected:
    void SetUp() override
    {
        TdsFixture::SetUp();
        std::unique_ptr<TQuorDMBase> b = TQuorDMMSSQL::Create(true);
        module.reset(static_cast<TQuorDMMSSQL *>(b.release()));
        module->Options.LoginTimeoutSec = 30;
        module->ApplyConnParams(params());
        module->OnError = [this](QObject *, const QString &t) { errors << t; };
    }
    void TearDown() override
    {
        server->stall(0);
        module.reset();
        TdsFixture::TearDown();
    }
    // What a posted event saw when the GUI thread handled it during a call.
    struct Seen {
        bool ran = false;
        bool waiting = false;
        bool callReturned = false;
    };
    // Posts an event that records what it sees and ends the server's stall: the call can only
    // return after the GUI thread has handled it.
    void postStallEnd(Seen &ASeen, const bool &ACallReturned)
    {
        QMetaObject::invokeMethod(
            qApp,
            [this, &ASeen, &ACallReturned] {
                ASeen.ran = true;
                ASeen.waiting = quordbwait::Waiting();
                ASeen.callReturned = ACallReturned;
                server->stall(0);
            },
            Qt::QueuedConnection);
    }

    std::unique_ptr<TQuorDMMSSQL> module;
    QStringList errors;
};

// The GUI thread handles its events while the log-in and, later, a statement wait for a server
// that does not answer; nothing else of the database starts meanwhile (Waiting).
TEST_F(MssqlStall, TheGuiThreadTurnsWhileTheLogInAndAStatementWait)
{
    for (const char *phase : {"log-in", "statement"}) {
        SCOPED_TRACE(phase);
        // Long enough that a call which held the GUI thread would return with the event unseen.
        server->stall(20000);
        Seen seen;
        bool returned = false;
        postStallEnd(seen, returned);
        QString guid;
        module->GetDbGuid(guid);
        returned = true;
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_FALSE(guid.isEmpty());
        EXPECT_TRUE(seen.ran);
        EXPECT_TRUE(seen.waiting) << "the wait is known while it lasts";
        EXPECT_FALSE(seen.callReturned);
        EXPECT_FALSE(quordbwait::Waiting());
        EXPECT_FALSE(module->TransientFailure());
    }
}

// Work asked for during a wait runs when it has ended, in its order; outside a wait at once.
TEST_F(MssqlStall, WorkAskedForDuringAWaitRunsAfterIt)
{
    QStringList order;
    quordbwait::WhenIdle(qApp, [&] { order << "now"; });
    EXPECT_EQ(order, QStringList{"now"});
    server->stall(20000);
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            quordbwait::WhenIdle(qApp, [&] { order << "first"; });
            quordbwait::WhenIdle(qApp, [&] { order << "second"; });
            order << "asked";
            server->stall(0);
        },
        Qt::QueuedConnection);
    QString guid;
    module->GetDbGuid(guid);
    order << "returned";
    QCoreApplication::processEvents();
    EXPECT_EQ(order, QStringList({"now", "asked", "returned", "first", "second"}));
}

// A server that stops answering ends the statement with the time-out in plain words; the
// module says the server is out of reach, and the next statement after the stall works.
TEST_F(MssqlStall, AStallEndsInTheTimeOutAndTheNextStatementWorks)
{
    module->Options.QueryTimeoutSec = 1;
    // The link must be up and answering before the stall: on a loaded machine the first
    // statement can itself miss the short time-out, so it is asked until it is answered.
    QString guid;
    for (int attempt = 0; attempt < 20 && guid.isEmpty(); ++attempt)
        module->GetDbGuid(guid);
    ASSERT_FALSE(guid.isEmpty()) << errors.join('\n').toStdString();
    errors.clear();
    server->stall(30000);
    QString again;
    module->GetDbGuid(again);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("[Cannot select database GUID]The database server did not answer within 1 seconds."))
        << errors[0].toStdString();
    EXPECT_TRUE(module->TransientFailure());
    server->stall(0);
    errors.clear();
    // The stall cost the link: the next statement logs in again, with room to answer however
    // loaded the machine is.
    module->Options.QueryTimeoutSec = 30;
    module->GetDbGuid(again);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(again, guid);
    EXPECT_FALSE(module->TransientFailure());
}

// A server that is gone is out of reach for the module, not a refusal; back on its port, the
// next statement logs in again.
TEST_F(MssqlStall, AServerThatIsGoneIsOutOfReachUntilItIsBack)
{
    QString guid;
    module->GetDbGuid(guid);
    ASSERT_FALSE(guid.isEmpty());
    server->stop();
    QString again;
    module->GetDbGuid(again);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("[Cannot select database GUID]")) << errors[0].toStdString();
    EXPECT_TRUE(module->TransientFailure());
    ASSERT_TRUE(server->restart());
    errors.clear();
    module->GetDbGuid(again);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(again, guid);
    EXPECT_FALSE(module->TransientFailure());
}

} // namespace
