// The SQL Server module's upgrade on a scripted session: the version is read on the settings
// connection, each section runs in its own transaction and a failing part rolls it back.
#include "MssqlFake.h"
#include "db/QuorAlterScript.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Builds one section of an alter script: the FROM, TO and PARTS_CNT lines, the line that ends the
// header, then the parts with a separator line between them. The count is taken from the list, so
// header and body always agree.
QByteArray section(const char *from, const char *to, const QStringList &parts)
{
    QByteArray s = QByteArray("FROM: ") + from + "\nTO: " + to + "\nPARTS_CNT: " + QByteArray::number(parts.size()) + "\n" +
                   kAlterHeaderEnd + "\n";
    s += parts.join(QLatin1Char('\n') + QLatin1String(kAlterNextPart) + QLatin1Char('\n')).toUtf8();
    return s;
}

} // namespace

TEST(MSSQLUpgrade, SectionsRunInTransactionsOnTheSettingsConnection)
{
    MssqlFakeModule m;
    quint32 version = 0;  // 0.0: the first section runs
    // Answers the version query from the packed number, low word as major and high word as minor:
    // 4 gives major 4, minor 0. Other queries get an empty row set.
    m.script->onSelect = [&](const QString &sql, const QVariantList &) {
        if (sql.contains(QLatin1String("keyVersion")))
            return mssqlRows({"major", "minor"}, {{int(version & 0xFFFF), int(version >> 16)}});
        return TQuorRowSet{};
    };
    // The version moves only when the statement of the last part has run. Without that step the
    // next read would still give 0.0, and the section from 4.0 would not match.
    m.script->onExec = [&](const QString &sql) {
        if (sql.contains(QLatin1String("boom")))
            throw EQuorOdbc(QStringLiteral("[SQL Server]Incorrect syntax near 'boom'"));
        if (sql.contains(QLatin1String("to 4.0")))
            version = 4;
    };
    // The first part holds two statements parted by a go line, and they must reach the server as
    // two separate executions. The second section fails on its only part.
    const QByteArray text = section("0.0", "4.0", {"ALTER TABLE a ADD b int\ngo\nSELECT 1", "UPDATE v to 4.0"}) + "\n" +
                            kAlterSplitter + "\n" + section("4.0", "4.1", {"boom"});
    QBuffer buf;
    buf.setData(text);
    buf.open(QIODevice::ReadOnly);
    TConnParams p;
    p.Server = QStringLiteral("127.0.0.1");
    p.Database = QStringLiteral("Quor");
    try {
        m.UpgradeDbToCurrent(p, &buf, {});
        FAIL() << "no error";
    } catch (const EQuorSrvFeed &e) {
        // Parts are counted from 1 in the message, so the only part of the failing section is Part
        // 1.
        EXPECT_TRUE(e.message().contains(QStringLiteral("(From: 4.0 To: 4.1 Part: 1.)\r\n")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("Incorrect syntax near 'boom'")));
    }
    // The version reads are left out, so the list shows only transaction steps and script
    // statements. The first section stays committed; the rollback covers the second one alone.
    QStringList steps;
    for (const QString &l : m.script->log)
        if (!l.startsWith(QLatin1String("SELECT")))
            steps << l.simplified();
    EXPECT_EQ(steps, (QStringList{"BEGIN", "EXEC ALTER TABLE a ADD b int", "EXEC SELECT 1", "EXEC UPDATE v to 4.0", "COMMIT",
                                  "BEGIN", "EXEC boom", "ROLLBACK"}));
    ASSERT_FALSE(m.script->opened.empty());
    EXPECT_EQ(m.script->opened.back().Database, QStringLiteral("Quor"));
}
