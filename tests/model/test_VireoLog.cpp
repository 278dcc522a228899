/*
 * Runs TVireoLog against real files in a scratch folder. The tests put the switch file cil.cnf in
 * place, or leave it out, before they construct the log, since Enabled and Categories follow from
 * its presence and content. They then write lines and read the file back through logLines and
 * messageOf, which check line ends and time stamps before the texts are compared. The last tests
 * make the log file unwritable for a while and follow PendingCount and the order of the lines once
 * writing works again.
 */
#include "model/VireoLog.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// A failed open is recorded as a fatal failure but leaves just this helper, so the calling test
// runs on. The file is closed, and so flushed, when f goes out of scope.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A file that cannot be opened gives an empty list without a failure of its own; the caller's
// comparison has to catch it.
QStringList logLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString all = QString::fromUtf8(f.readAll());
    // "a\r\nb\r\n" splits into "a", "b" and "", so the last part is empty just when the text ends
    // with CR LF. Even an empty file yields one part, which keeps last() and removeLast() valid.
    QStringList lines = all.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.last().isEmpty()) << "every line ends with CR LF";
    lines.removeLast();
    return lines;
}

// The message part of a line, after checking the time stamp format.
QString messageOf(const QString &line)
{
    static const QRegularExpression re(
        QStringLiteral("^\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\d{3} (.*)$"));
    const auto m = re.match(line);
    // On a mismatch captured(1) is empty, so the caller's comparison usually fails as well.
    EXPECT_TRUE(m.hasMatch()) << line.toStdString();
    return m.captured(1);
}

} // namespace

TEST(VireoLog, WithoutSwitchFileNothingIsWritten)
{
    quortest::ScratchDir dir;
    const QString log = dir.file("graph.log");
    {
        TVireoLog l(log, dir.file("cil.cnf"));
        EXPECT_FALSE(l.Enabled());
        l.WriteLog("x");
        l.WriteLogIf(255, "y");
    }
    EXPECT_FALSE(QFileInfo::exists(log));
    // A folder named like the switch file is no switch file.
    QDir(dir.path()).mkdir("cil.cnf");
    TVireoLog l(log, dir.file("cil.cnf"));
    EXPECT_FALSE(l.Enabled());
}

TEST(VireoLog, SwitchFileChoosesTheCategories)
{
    struct Case { QByteArray content; int mask; };
    // Names add up their bits: woUser, woMouse and woCustom3 give 1 + 4 + 128 = 133, while the
    // commented woComm adds nothing. A file that enables no name at all gives 255.
    const Case cases[] = {
        {"", 255},
        {"; only comments\r\n;woData\r\n", 255},
        {"   woData   \r\n", 8},
        {"WODATA\r\n", 255},         // letter case counts: nothing enabled, so everything
        {"woUser\nwoMouse\n\n;woComm\nwoCustom3\n", 1 | 4 | 128},
        {" ;woData\n", 255},         // not a comment, but not a name either
    };
    for (const Case &c : cases) {
        quortest::ScratchDir dir;
        writeFile(dir.file("cil.cnf"), c.content);
        TVireoLog l(dir.file("graph.log"), dir.file("cil.cnf"));
        EXPECT_TRUE(l.Enabled());
        EXPECT_EQ(l.Categories(), c.mask) << c.content.toStdString();
    }
}

TEST(VireoLog, MaskedLinesAndLineFormat)
{
    quortest::ScratchDir dir;
    writeFile(dir.file("cil.cnf"), " woData \n");
    const QString log = dir.file("graph.log");
    writeFile(log, "older run\r\n"); // appended to, never truncated
    {
        TVireoLog l(log, dir.file("cil.cnf"));
        // The switch file sets the mask to 8. 4 & 8 is 0, so "mouse" is dropped; 12 & 8 is 8, so
        // one shared bit is enough for "both". WriteLog takes no category and passes.
        l.WriteLogIf(4, "mouse");
        l.WriteLogIf(8, "data");
        l.WriteLogIf(12, "both");
        l.WriteLog("plain");
    }
    const QStringList lines = logLines(log);
    // The old line, the three that passed and the end marker written when the log is destroyed.
    // The old line has no time stamp, so it is compared without messageOf.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "older run");
    EXPECT_EQ(messageOf(lines[1]), "data");
    EXPECT_EQ(messageOf(lines[2]), "both");
    EXPECT_EQ(messageOf(lines[3]), "plain");
    EXPECT_EQ(messageOf(lines[4]), TVireoLog::EndMarker);
}

TEST(VireoLog, LinesThatCannotBeWrittenAreKeptAndWrittenInOrder)
{
    quortest::ScratchDir dir;
    writeFile(dir.file("cil.cnf"), "");
    const QString log = dir.file("graph.log");
    QDir(dir.path()).mkdir("graph.log"); // the log file cannot be opened
    {
        TVireoLog l(log, dir.file("cil.cnf"));
        l.WriteLog("one");
        l.WriteLog("two");
        l.WriteLog("three");
        EXPECT_EQ(l.PendingCount(), 3);
        // rmdir succeeds on an empty folder alone. After it the path is free, and the next
        // WriteLog writes the three kept lines ahead of its own.
        ASSERT_TRUE(QDir(dir.path()).rmdir("graph.log"));
        l.WriteLog("four");
        EXPECT_EQ(l.PendingCount(), 0);
    }
    QStringList msgs;
    for (const QString &line : logLines(log))
        msgs << messageOf(line);
    EXPECT_EQ(msgs, (QStringList{"one", "two", "three", "four", TVireoLog::EndMarker}));
}

TEST(VireoLog, TheSwitchFileIsLookedForBesideTheProgram)
{
    quortest::ScratchDir dir;
    TVireoLog l(dir.file("graph.log"));
    EXPECT_EQ(l.SwitchFile(), QCoreApplication::applicationDirPath() + "/cil.cnf");
    // Holds as long as no cil.cnf lies beside the test program.
    EXPECT_FALSE(l.Enabled());
}

TEST(VireoLog, UnwrittenLinesAreBoundedAndTheDropIsNoted)
{
    quortest::ScratchDir dir;
    writeFile(dir.file("cil.cnf"), "");
    const QString log = dir.file("graph.log");
    QDir(dir.path()).mkdir("graph.log"); // stays unwritable for a while
    TVireoLog l(log, dir.file("cil.cnf"));
    constexpr int Extra = 7;
    // The first MaxPending lines are kept and the last 7 are dropped, so the oldest history
    // survives.
    for (int i = 0; i < TVireoLog::MaxPending + Extra; ++i)
        l.WriteLog(QString("line %1").arg(i));
    EXPECT_EQ(l.PendingCount(), TVireoLog::MaxPending + 1); // the kept lines and one note

    ASSERT_TRUE(QDir(dir.path()).rmdir("graph.log"));
    l.WriteLog("writable again");
    EXPECT_EQ(l.PendingCount(), 0);
    QStringList msgs;
    for (const QString &line : logLines(log))
        msgs << messageOf(line);
    // The kept lines, the note in the place of the dropped ones, and the new line. The log is
    // still alive here, so there is no end marker yet.
    ASSERT_EQ(msgs.size(), TVireoLog::MaxPending + 2);
    EXPECT_EQ(msgs.first(), "line 0");
    EXPECT_EQ(msgs[TVireoLog::MaxPending - 1], QString("line %1").arg(TVireoLog::MaxPending - 1));
    EXPECT_EQ(msgs[TVireoLog::MaxPending], QString("%1 log lines could not be written and were dropped").arg(Extra));
    EXPECT_EQ(msgs.last(), "writable again");
}

TEST(VireoLog, ALineCutShortIsNotWrittenTwice)
{
    quortest::ScratchDir dir;
    writeFile(dir.file("cil.cnf"), "");
    const QString log = dir.file("graph.log");
    TVireoLog l(log, dir.file("cil.cnf"));
    l.WriteLog("first");
    const qint64 size = QFileInfo(log).size();
    ASSERT_GT(size, 0);

    // A file size limit a few bytes past the end: the next line is written only in part.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it turns
    // into a failed write that the log can handle.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = old;
    // Ten bytes do not even hold the 21 characters of the time stamp. The hard limit stays as it
    // was, so the soft one can be raised again.
    tight.rlim_cur = rlim_t(size + 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    l.WriteLog("second, longer than the room that is left");
    l.WriteLog("third");
    // The limit holds for the whole process, test output to a file included, so the results are
    // stored first and checked after it is lifted.
    const int pendingWhileFull = l.PendingCount();
    const qint64 sizeWhileFull = QFileInfo(log).size();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(pendingWhileFull, 2);
    EXPECT_EQ(sizeWhileFull, size) << "the part written was taken back";

    l.WriteLog("fourth");
    QStringList msgs;
    for (const QString &line : logLines(log))
        msgs << messageOf(line);
    EXPECT_EQ(msgs, (QStringList{"first", "second, longer than the room that is left", "third", "fourth"}));
}
