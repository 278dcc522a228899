// The demo database tool: what it creates is accepted by the viewer's checks, holds every
// device and data type, and while following it keeps the online values fresh.
#include "DbFixture.h"
#include "TestEnv.h"
#include "db/uQuorDBKernel.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <set>

using namespace quortest;

namespace {
QString demoExe() { return QStringLiteral(QUOR_BINARY_DIR "/tools/quor-demo/quor-demo"); }

// One day of history at 15-minute steps, made by the demo tool in the folder AOut.
void makeDemo(const QString &AOut)
{
    // A fatal assertion in a helper only returns from the helper, so callers wrap makeDemo in
    // ASSERT_NO_FATAL_FAILURE; without that a test would go on with no database.
    ASSERT_TRUE(QFileInfo::exists(demoExe())) << demoExe().toStdString();
    QProcess make;
    make.start(demoExe(), {"--out", AOut, "--days", "1", "--step-seconds", "900"});
    ASSERT_TRUE(make.waitForFinished(120000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
}

// Opens the online values and walks every row for the latest sample time, counting in freshRows
// those whose is_fresh is exactly 1. With no rows both come out as 0. The connection is left to
// the caller, who closes it after each reading.
TDateTime newestOnline(TQuorDMBase &dm, int &freshRows)
{
    TQuorProcDataset *ds = dm.GetOnlineValuesProc();
    ds->Open();
    TDateTime newest = 0;
    freshRows = 0;
    for (int i = 0; i < ds->Rows.RecordCount(); ++i) {
        newest = std::max(newest, ds->Rows.Value(i, "sample_date_time").toDouble());
        freshRows += ds->Rows.Value(i, "is_fresh").toInt() == 1;
    }
    return newest;
}
} // namespace

TEST(QuorDemo, CreatesAUsableDatabaseAndFollowsWithFreshSamples)
{
    ScratchDir dir;
    const QString out = dir.file("demo");
    ASSERT_NO_FATAL_FAILURE(makeDemo(out));

    TQuorDBKernel k(true, true);
    // The list is shaped like a command line: program name, switch, then the ini file the tool
    // wrote next to its database.
    k.ReadDbConnPars({"quorviewer", "read_db_conn_pars_from_file", out + "/quor-demo.ini"}, nullptr);
    ASSERT_TRUE(k.Connected);
    EXPECT_TRUE(k.WriteAccess);
    TQuorDMBase &dm = *k.GetActiveDM();
    // Attached before the channels are loaded, so the two checks of Messages cover everything the
    // module reports from here on.
    ErrorSink errors;
    errors.attach(dm);

    TQuorChannelInfoList list;
    dm.LoadChannels(&list, false, 0);
    // Sets drop repeats, so their sizes below are the numbers of distinct device and data types,
    // however many channels share one.
    std::set<int> devTypes, dataTypes;
    int joins = 0, averages = 0, online = 0;
    for (int i = 0; i < list.Count(); ++i) {
        devTypes.insert(list[i]->GetDeviceType());
        dataTypes.insert(list[i]->GetDataType());
        joins += list[i]->IsJoinMaster();
        averages += list[i]->IsAverageValue();
        online += list[i]->IsOnline();
    }
    EXPECT_EQ(devTypes.size(), 13u);
    EXPECT_EQ(dataTypes.size(), 16u);
    EXPECT_GE(joins, 9);
    EXPECT_GE(averages, 1);
    EXPECT_GT(online, joins);
    TDateTime first = 0, last = 0;
    EXPECT_TRUE(dm.GetFirstLastDataDate(list.GetIdsText(), first, last));
    // Times are in days. One step of 900 s is about 0.0104 day, just over the tolerance, so a
    // history even one step short of the full day fails.
    EXPECT_NEAR(last - first, 1.0, 0.01);
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();

    int fresh = 0;
    // The baseline has to be read before the follow starts; otherwise a sample just appended could
    // pass for history and the loop would wait for a still newer one.
    const TDateTime created = newestOnline(dm, fresh);
    // The module lets go of the database while the tool writes to it, here and after each poll.
    // The next newestOnline must therefore connect again by itself.
    dm.CloseConn();

    QProcess follow;
    follow.start(demoExe(), {"--out", out, "--follow", "--interval-seconds", "1"});
    ASSERT_TRUE(follow.waitForStarted());
    // Wait (without a time limit of the assertion itself) for a sample newer than the history.
    QDeadlineTimer give_up(90000);
    TDateTime newest = created;
    // A sample counts as new only when it is more than half a second past the baseline, so a small
    // rounding difference in a stored time does not end the wait.
    while (!give_up.hasExpired() && newest <= dt::incMilliSecond(created, 500)) {
        QThread::msleep(200);
        newest = newestOnline(dm, fresh);
        dm.CloseConn();
    }
    // The tool is stopped by force, then waited for, so it is gone before the last checks and
    // before the scratch folder is cleaned up.
    follow.kill();
    follow.waitForFinished();
    // The loop also ends when the 90 s run out, so its condition is checked once more.
    EXPECT_GT(newest, dt::incMilliSecond(created, 500));
    // fresh comes from the last poll alone: the poll that first saw a newer sample must already
    // find every online channel fresh, not just the one that moved.
    EXPECT_EQ(fresh, online);
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}

TEST(QuorDemo, RqAndLoggerHistoryComesThroughTheWriterOperations)
{
    ScratchDir dir;
    const QString out = dir.file("demo");
    ASSERT_NO_FATAL_FAILURE(makeDemo(out));

    TQuorSqliteConn c;
    ASSERT_TRUE(c.Open(out + "/quor-demo.db", true));
    // Only the writer operations record the source of a reading.
    for (const char *table : {"tabRqDataAnalog", "tabRqDataBinary", "tabRqAlarms", "tabLoggerDataAnalog", "tabLoggerDataBinary"}) {
        // In SQLite the comparison yields 1 or 0, and NULL where the source is NULL, which SUM
        // skips. Such a row is in the count but not in the sum, so the two differ and the test
        // fails.
        const TQuorRowSet r = quorsqlite::selectSql(c.Db(), QStringLiteral(
            "SELECT COUNT(*), SUM(id_source = 1) FROM %1").arg(QLatin1String(table)));
        // Needed beside the next check: on an empty table the sum is NULL, which reads as 0 and
        // would equal the count.
        EXPECT_GT(r.Value(0, 0).toInt(), 0) << table;
        EXPECT_EQ(r.Value(0, 1).toInt(), r.Value(0, 0).toInt()) << table;
    }
    // A day at 15 minutes: 97 readings on every record channel, the online twins the last two hours.
    const TQuorRowSet r = quorsqlite::selectSql(c.Db(), QStringLiteral(
        "SELECT c.is_online, COUNT(*) FROM tabVirtualChannels c JOIN tabRqDataAnalog d ON d.id_virtual_channel = c.id_virtual_channel "
        "JOIN tabDevices v ON v.serial_number = c.serial_number WHERE v.id_dev_type = 1 GROUP BY c.is_online ORDER BY c.is_online"));
    // Grouping gives one row for each is_online value, and the ordering puts the record side in
    // row 0 and the online side in row 1.
    ASSERT_EQ(r.RecordCount(), 2);
    // 24 hours of 4 steps make 96 intervals, so 97 readings with both ends; two hours make 8
    // intervals and 9 readings. The counts cover a whole group, so a second analog channel of this
    // device type on either side would raise them.
    EXPECT_EQ(r.Value(0, 1).toInt(), 97);
    EXPECT_EQ(r.Value(1, 1).toInt(), 9);
}

// The online twin of a record channel reads the same sensor: in the history and in what the
// acquisition appends while following, the two carry the same reading at every time stamp they
// share, in every table that holds pairs.
TEST(QuorDemo, TwinsCarryTheSameReadingsAtTheSameTimeStamps)
{
    ScratchDir dir;
    const QString out = dir.file("demo");
    ASSERT_NO_FATAL_FAILURE(makeDemo(out));
    const QString db = out + "/quor-demo.db";
    // Counts the pairs in one table: o is the online row, bind_online_to_rec leads to its record
    // channel, and r is that channel's row at exactly the same time. Unpaired rows drop out of the
    // inner joins. Each call opens its own connection, so a poll sees what the tool has written by
    // then.
    auto sharedCount = [&db](const QString &table) {
        TQuorSqliteConn c;
        EXPECT_TRUE(c.Open(db, true));
        return quorsqlite::selectSql(c.Db(), QStringLiteral(
            "SELECT COUNT(*) FROM %1 o JOIN tabVirtualChannels v ON v.id_virtual_channel = o.id_virtual_channel "
            "JOIN %1 r ON r.id_virtual_channel = v.bind_online_to_rec AND r.date_time = o.date_time").arg(table))
            .Value(0, 0).toInt();
    };
    const QStringList valueTables = {"tabRqDataAnalog", "tabMulDataAnalog", "tabTarnDataAnalog"};
    const QStringList stateTables = {"tabRqDataBinary", "tabMulDataBinary", "tabTarnDataBinary"};
    const QStringList alarmTables = {"tabRqAlarms", "tabMulAlarms", "tabTarnAlarms"};
    // The history already holds pairs, so only growth beyond this number shows that the follow
    // writes both twins.
    const int before = sharedCount("tabRqDataAnalog");

    QProcess follow;
    follow.start(demoExe(), {"--out", out, "--follow", "--interval-seconds", "1"});
    ASSERT_TRUE(follow.waitForStarted());
    QDeadlineTimer give_up(90000);
    while (!give_up.hasExpired() && sharedCount("tabRqDataAnalog") < before + 3)
        QThread::msleep(200);
    follow.kill();
    follow.waitForFinished();
    // Counted again after the tool has stopped, because the loop may have ended on its time limit.
    // Without new pairs the comparison below would cover only the history.
    ASSERT_GE(sharedCount("tabRqDataAnalog"), before + 3) << "the follow added pairs";

    TQuorSqliteConn c;
    ASSERT_TRUE(c.Open(db, true));
    // Adds up the differing cells over all pairs of a table. For the columns "state,interrupt" the
    // sum is over (o.state IS NOT r.state)+(o.interrupt IS NOT r.interrupt). IS NOT treats NULL as
    // a value: NULL against 1 counts as a difference and NULL against NULL does not, whereas <>
    // would give NULL and SUM would pass over it.
    auto check = [&](const QString &table, const QString &columns) {
        QStringList differ;
        for (const QString &col : columns.split(','))
            differ << QStringLiteral("(o.%1 IS NOT r.%1)").arg(col);
        const TQuorRowSet r = quorsqlite::selectSql(c.Db(), QStringLiteral(
            "SELECT COUNT(*), SUM(%2) FROM %1 o JOIN tabVirtualChannels v ON v.id_virtual_channel = o.id_virtual_channel "
            "JOIN %1 r ON r.id_virtual_channel = v.bind_online_to_rec AND r.date_time = o.date_time")
                                                                .arg(table, differ.join('+')));
        // With no pairs the sum is NULL and reads as 0, so a table without twins would otherwise
        // pass.
        EXPECT_GT(r.Value(0, 0).toInt(), 0) << table.toStdString();
        EXPECT_EQ(r.Value(0, 1).toInt(), 0) << table.toStdString() << " of " << r.Value(0, 0).toInt();
    };
    for (const QString &t : valueTables)
        check(t, "value,value_min,value_max,alarm_1,alarm_2,interrupt");
    for (const QString &t : stateTables)
        check(t, "state,alarm_1,alarm_2,interrupt");
    for (const QString &t : alarmTables)
        check(t, "state,states,counted_states,interrupt");
}
