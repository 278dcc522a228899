// The SQL Server creation script: it parses as T-SQL, and it creates every procedure the module
// calls with the module's parameter names, types and directions, every object the verification
// counts, and the grants the roles need.
#include "db/sqlite/QuorSqliteProcs.h"
#include "db/mssql/uQuorDMMSSQL.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

QString scriptPath() { return QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_mssql_script.sql"); }

QStringList scriptLines()
{
    QFile f(scriptPath());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList lines;
    QTextStream in(&f);
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

// The batch without its leading comments and blank lines.
QString body(const QString &batch)
{
    QStringList out;
    bool started = false;
    for (const QString &line : batch.split('\n')) {
        const QString t = line.trimmed();
        if (!started && (t.isEmpty() || t.startsWith("--")))
            continue;
        started = true;
        out << line;
    }
    return out.join('\n');
}

struct ScriptParam {
    QString name, type;
    bool output = false;
};
struct ScriptProc {
    QList<ScriptParam> params;
};

QMap<QString, ScriptProc> scriptProcedures(const QStringList &batches)
{
    QMap<QString, ScriptProc> procs;
    static const QRegularExpression head(QStringLiteral("^CREATE PROCEDURE ([\\w]+\\.[\\w]+)\\s*$"));
    static const QRegularExpression param(QStringLiteral("^\\s*@(\\w+)\\s+(.+?)(\\s+OUTPUT)?,?\\s*$"));
    for (const QString &b : batches) {
        const QStringList lines = body(b).split('\n');
        const auto m = head.match(lines.value(0));
        if (!m.hasMatch())
            continue;
        ScriptProc p;
        for (int i = 1; i < lines.size() && lines[i].trimmed() != "AS"; ++i) {
            const auto pm = param.match(lines[i]);
            EXPECT_TRUE(pm.hasMatch()) << lines[i].toStdString();
            p.params.append({pm.captured(1), pm.captured(2).trimmed(), !pm.captured(3).isEmpty()});
        }
        EXPECT_FALSE(procs.contains(m.captured(1))) << "created twice: " << m.captured(1).toStdString();
        procs[m.captured(1)] = p;
    }
    return procs;
}

} // namespace

// The parser is slow on large files (its time grows faster than the text): every batch goes to
// a file of its own, and the batches are parsed in groups, one test and one parser process per
// group, so that ctest spreads them over the machine's cores. The groups together cover the
// whole script.
constexpr int kParseGroups = 12;

class MSSQLScriptParse : public ::testing::TestWithParam<int> {};

TEST_P(MSSQLScriptParse, GroupParsesAsTSqlWithoutUnparsableSections)
{
    const int group = GetParam();
    const QString sqlfluff = QStandardPaths::findExecutable("sqlfluff");
    ASSERT_FALSE(sqlfluff.isEmpty()) << "sqlfluff is installed by scripts/install-deps";
    quortest::ScratchDir dir;
    const QString cfg = dir.file("sqlfluff.cfg");
    {
        QFile f(cfg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[sqlfluff]\ndialect = tsql\nlarge_file_skip_byte_limit = 0\n");
    }
    const QStringList batches = quordb::splitScriptBatches(scriptLines());
    ASSERT_GT(batches.size(), 80);
    const QString folder = dir.file(QStringLiteral("batches"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("batches")));
    int files = 0;
    for (int i = group; i < batches.size(); i += kParseGroups) {
        QFile f(QStringLiteral("%1/b%2.sql").arg(folder).arg(i, 3, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(batches[i].toUtf8());
        ++files;
    }
    ASSERT_GT(files, 0);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(sqlfluff, {"parse", "--config", cfg, "--dialect", "tsql", folder});
    // No clock of its own: on a busy machine a group can take minutes, and ctest's time limit
    // is what catches a parser that hangs.
    ASSERT_TRUE(p.waitForFinished(-1)) << p.errorString().toStdString();
    const QString out = QString::fromUtf8(p.readAll());
    const qsizetype at = out.indexOf("parsing violations");
    EXPECT_LT(at, 0) << out.mid(at).left(3000).toStdString();
    EXPECT_FALSE(out.contains("unparsable", Qt::CaseInsensitive)) << out.left(3000).toStdString();
    EXPECT_FALSE(out.contains("Skipping", Qt::CaseInsensitive)) << "every batch is parsed";
    EXPECT_EQ(p.exitCode(), 0) << out.right(2000).toStdString();
    EXPECT_EQ(int(out.count("|file:")), files) << "the parser read every batch";
}

INSTANTIATE_TEST_SUITE_P(Groups, MSSQLScriptParse, ::testing::Range(0, kParseGroups));

TEST(MSSQLScript, CreatesEveryProcedureTheModuleCallsAsItCallsIt)
{
    const QStringList batches = quordb::splitScriptBatches(scriptLines());
    const QMap<QString, ScriptProc> procs = scriptProcedures(batches);
    for (const TMssqlProc &want : quormssql::procedures()) {
        const QString name = want.FullName();
        ASSERT_TRUE(procs.contains(name)) << name.toStdString();
        const ScriptProc &have = procs[name];
        // The procedures give no defaults: the call must name every parameter, and no other.
        ASSERT_EQ(have.params.size(), int(want.Params.size())) << name.toStdString();
        for (int i = 0; i < have.params.size(); ++i) {
            const TMssqlParam &w = want.Params[std::size_t(i)];
            EXPECT_EQ(have.params[i].name.toStdString(), w.Name) << name.toStdString();
            EXPECT_EQ(have.params[i].type.toLower().toStdString(), QString::fromLatin1(w.Type).toLower().toStdString()) << name.toStdString() << " @" << w.Name;
            EXPECT_EQ(have.params[i].output, w.Output) << name.toStdString() << " @" << w.Name;
        }
        // Whoever reads may run the reading procedures; the writing ones go to their role.
        const QString schema = QString::fromLatin1(want.Schema);
        const QString grant = schema == "dbo" ? QStringLiteral("GRANT EXECUTE ON %1 TO quor_reader").arg(name)
                                              : QStringLiteral("GRANT EXECUTE ON SCHEMA::%1 TO %1").arg(schema);
        EXPECT_TRUE(batches.filter(grant).size() == 1) << grant.toStdString();
    }
}

TEST(MSSQLScript, CreatesWhatTheVerificationCounts)
{
    const QStringList lines = scriptLines();
    const QString text = lines.join('\n');
    const int from = text.indexOf("-- required objects begin"), to = text.indexOf("-- required objects end");
    ASSERT_GT(from, 0);
    ASSERT_GT(to, from);
    static const QRegularExpression item(QStringLiteral("'([\\w]+\\.[\\w]+)', '(U|V|P)'"));
    int count = 0;
    for (auto it = item.globalMatch(text.mid(from, to - from)); it.hasNext();) {
        const auto m = it.next();
        ++count;
        const QString kind = m.captured(2) == "U" ? "TABLE" : m.captured(2) == "V" ? "VIEW" : "PROCEDURE";
        EXPECT_TRUE(text.contains(QStringLiteral("\nCREATE %1 %2").arg(kind, m.captured(1))))
            << m.captured(1).toStdString();
    }
    // The tables the embedded database requires, every procedure of the module and the view.
    EXPECT_EQ(count, int(quorsqlite::requiredTables().size() + quormssql::procedures().size()) + 1);
    for (const QString &t : quorsqlite::requiredTables())
        EXPECT_TRUE(text.contains(QStringLiteral("'dbo.%1', 'U'").arg(t))) << t.toStdString();
    for (const TMssqlProc &p : quormssql::procedures())
        EXPECT_TRUE(text.contains(QStringLiteral("'%1', 'P'").arg(p.FullName()))) << p.Name;
    // The key tables carry version 20.2 as the newest row.
    EXPECT_TRUE(text.contains("  (20, 2, 3)\ngo"));
}

TEST(MSSQLScript, BatchesKeepToWhatSqlServer2008Runs)
{
    const QStringList batches = quordb::splitScriptBatches(scriptLines());
    EXPECT_GT(batches.size(), 80);
    static const QRegularExpression module(QStringLiteral("\\bCREATE\\s+(PROCEDURE|FUNCTION|VIEW|SCHEMA)\\b"));
    static const QRegularExpression newer(
        QStringLiteral("\\b(STRING_SPLIT|THROW|IIF|CONCAT|TRY_CONVERT|TRY_CAST|FORMAT|OFFSET|CREATE\\s+OR\\s+ALTER)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &b : batches) {
        const QString code = body(b);
        // A module must be the first statement of its batch.
        if (module.match(code).hasMatch()) {
            EXPECT_TRUE(module.match(code).capturedStart() == 0) << code.left(200).toStdString();
        }
        QString noComments;
        for (const QString &l : code.split('\n'))
            noComments += l.left(l.indexOf("--") < 0 ? l.size() : l.indexOf("--")) + '\n';
        const auto n = newer.match(noComments);
        EXPECT_FALSE(n.hasMatch()) << n.captured(0).toStdString() << " in " << code.left(200).toStdString();
        // Nothing is built from text at run time.
        EXPECT_FALSE(noComments.contains("sp_executesql", Qt::CaseInsensitive));
        EXPECT_FALSE(noComments.contains(QRegularExpression("\\bEXEC(UTE)?\\s*\\(", QRegularExpression::CaseInsensitiveOption)));
    }
}
