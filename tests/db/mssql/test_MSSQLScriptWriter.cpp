// The writing side of the SQL Server creation script: the batch procedures read records of the
// blob layout's sizes and refuse a wrong length before they write; passwords reach the users'
// table only in their hash form.
#include "db/sqlite/QuorSqliteProcs.h" // splitScriptBatches
#include "TestEnv.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

QStringList scriptBatches()
{
    QFile f(QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_mssql_script.sql"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList lines;
    QTextStream in(&f);
    while (!in.atEnd())
        lines << in.readLine();
    return quorsqlite::splitScriptBatches(lines);
}

QString procedureBatch(const QStringList &batches, const QString &name)
{
    for (const QString &b : batches)
        if (b.contains(QStringLiteral("\nCREATE PROCEDURE %1\n").arg(name)) ||
            b.startsWith(QStringLiteral("CREATE PROCEDURE %1\n").arg(name)))
            return b;
    return {};
}

} // namespace

TEST(MSSQLScriptWriter, BatchesReadRecordsOfTheBlobLayoutAndRefuseOtherLengthsFirst)
{
    const QStringList batches = scriptBatches();
    const struct {
        const char *proc;
        int size;
        int dataType;
    } cases[] = {
        {"quor_writer.procInsertLoggerDataAnalogBatch", 21, 7}, {"quor_writer.procInsertLoggerDataBinaryBatch", 14, 8},
        {"quor_writer.procInsertRQDataAnalogBatch", 28, 1},     {"quor_writer.procInsertRQDataBinaryBatch", 16, 2},
        {"quor_writer.procInsertRQAlarmBatch", 26, 3},
    };
    for (const auto &c : cases) {
        const QString b = procedureBatch(batches, c.proc);
        ASSERT_FALSE(b.isEmpty()) << c.proc;
        EXPECT_TRUE(b.contains(QStringLiteral("SET @size = %1\n").arg(c.size))) << c.proc;
        EXPECT_TRUE(b.contains(QStringLiteral("c.id_data_type = %1\n").arg(c.dataType))) << c.proc;
        // Every check comes before the one transaction that writes; nothing is written outside it.
        const qsizetype length = b.indexOf("<> CAST(@rows_cnt AS bigint) * @size");
        const qsizetype begin = b.indexOf("BEGIN TRANSACTION");
        const qsizetype insert = b.indexOf(QRegularExpression("INSERT INTO dbo\\.tab"));
        ASSERT_GT(length, 0) << c.proc;
        EXPECT_LT(length, begin) << c.proc;
        EXPECT_LT(b.indexOf("RAISERROR ('A reading of the batch is for no channel"), begin) << c.proc;
        EXPECT_LT(begin, insert) << c.proc;
        EXPECT_EQ(b.count("BEGIN TRANSACTION"), 1) << c.proc;
        // The two counts are the one row the module reads.
        EXPECT_TRUE(b.contains("SELECT @inserted AS rows_inserted, @rows_cnt - @inserted AS rows_skipped")) << c.proc;
    }
}

TEST(MSSQLScriptWriter, PasswordsAreStoredOnlyInTheirHashForm)
{
    const QStringList batches = scriptBatches();
    for (const char *proc : {"quor_writer.procInsertUser", "quor_writer.procUpdateUser"}) {
        const QString b = procedureBatch(batches, proc);
        ASSERT_FALSE(b.isEmpty()) << proc;
        const qsizetype check = b.indexOf("dbo.fnQuorIsPasswordHash(@password) = 0");
        const qsizetype write = b.indexOf(QRegularExpression("(INSERT INTO|UPDATE) dbo\\.tabUsers"));
        ASSERT_GT(check, 0) << proc;
        EXPECT_LT(check, write) << proc;
    }
    // Nothing else writes the hash column.
    int writers = 0;
    for (const QString &b : batches)
        if (b.contains(QRegularExpression("(INSERT INTO|UPDATE) dbo\\.tabUsers")))
            ++writers;
    EXPECT_EQ(writers, 2);
    // The log-in compares through the stretched hash, never the text itself.
    const QString login = procedureBatch(batches, "dbo.procUVCanLogIn");
    EXPECT_TRUE(login.contains("dbo.fnQuorPasswordMatches(ISNULL(@password, N''), @hash) = 0"));
    EXPECT_FALSE(login.contains("password_hash = @password"));
}
