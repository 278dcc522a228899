// The alert-log writer: records queued on the caller's thread, written in order by a thread of
// their own, kept and tried again while the log cannot be written, and reported in full when
// the program ends before they could be written.
#include "kernel/TPanicLogWriter.h"
#include "FileSizeCap.h"
#include "SmallDisk.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTest>

#include <csignal>
#include <functional>

namespace {

constexpr int Generous = 30000;

QByteArray readLog(const QString &APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The record texts of a log, in order, after checking its signature from the file layout.
QByteArrayList texts(const QByteArray &AFile)
{
    if (AFile.size() <= 75)
        return {};
    const QByteArray content = AFile.left(AFile.size() - 75);
    QByteArray s = TPanicLog::StartValue();
    for (qsizetype off = 0; off < content.size(); off += 1024) {
        QCryptographicHash h(QCryptographicHash::Md5);
        h.addData(content.mid(off, 1024));
        h.addData(s);
        s = h.result();
    }
    EXPECT_EQ(AFile.right(32), s.toHex().toUpper()) << "the log does not verify";
    QByteArrayList out;
    const QByteArray sep = "\r\n\r\n" + QByteArray(50, '#') + ";\r\n";
    for (qsizetype pos = content.indexOf(sep); pos >= 0;) {
        const qsizetype next = content.indexOf(sep, pos + sep.size());
        const QByteArray rec = content.mid(pos + sep.size(), next < 0 ? -1 : next - pos - sep.size());
        out << rec.mid(rec.indexOf("\r\n\r\n") + 4);
        pos = next;
    }
    return out;
}

// Lets the writer's news arrive until ACondition holds; false when it did not within the time.
bool waitFor(const std::function<bool()> &ACondition, int AMs = Generous)
{
    QDeadlineTimer deadline(AMs);
    while (!ACondition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

const QString KeptText = "The record could not be written to the log yet; it is kept and written as soon as the log "
                         "can be written again.";
const QString NotKeptText = "The record could not be written to the log, nor kept on disk elsewhere: it is not kept";

class PanicLogWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TPanicLog::StartValue().size() != 16)
            GTEST_SKIP() << "build folder configured without QUOR_PANIC_LOG_SEED";
        folder = dir.path() + "/logs/";
        QDir().mkpath(folder);
        log = std::make_unique<TPanicLog>(folder);
        keepFolders = QStringList{dir.path() + "/keep"};
    }
    std::unique_ptr<TPanicLogWriter> makeWriter()
    {
        auto w = std::make_unique<TPanicLogWriter>(*log, keepFolders);
        w->RetryFirstMs = 20;
        w->RetryMaxMs = 100;
        w->DiagLog = [this](const QString &ALine) { diag << ALine; };
        return w;
    }
    bool post(TPanicLogWriter &AWriter, const QString &AText)
    {
        QString error;
        return AWriter.Post([AText](void *, QIODevice &s) { s.write(AText.toUtf8()); }, nullptr, error,
                            [this](const QString &ATrouble) { troubles << ATrouble; });
    }
    QString current() const { return folder + TPanicLog::CurrentFileName; }
    // The records kept on disk, oldest first.
    QByteArrayList kept() const
    {
        QByteArrayList out;
        const QDir d(keepFolders[0] + "/" + TPanicLogKeep::SubFolder);
        for (const QString &f : d.entryList({"*.rec"}, QDir::Files, QDir::Name))
            out << readLog(d.filePath(f));
        return out;
    }

    quortest::ScratchDir dir;
    QStringList keepFolders;
    QString folder;
    std::unique_ptr<TPanicLog> log;
    QStringList troubles;
    QStringList diag;
};

} // namespace

// Whatever keeps the log from being written for a while, the records wait in order and are
// written once it is over; the caller never waits.
TEST_F(PanicLogWriter, RecordsHeldUpAreKeptInOrderAndWrittenWhenTheLogCanBeWrittenAgain)
{
    struct Obstacle {
        const char *name;
        std::function<std::function<void()>()> raise;  // raises it, returns how to clear it
        bool told;                                      // the caller hears that the record waits
    };
    const Obstacle obstacles[] = {
        {"another writer holds the lock",
         [&]() -> std::function<void()> {
             auto lock = std::make_shared<QLockFile>(current() + ".lock");
             EXPECT_TRUE(lock->tryLock(0));
             return [lock] { lock->unlock(); };
         },
         false},
        {"the disk is full",
         [&]() -> std::function<void()> {
             auto cap = std::make_shared<quortest::FileSizeCap>(readLog(current()).size() + 200);
             EXPECT_TRUE(cap->Ok());
             return [cap] { cap->Lift(); };
         },
         true},
        {"the folder is gone",
         [&]() -> std::function<void()> {
             EXPECT_TRUE(QDir().rename(dir.path() + "/logs", dir.path() + "/moved"));
             return [&] { EXPECT_TRUE(QDir().rename(dir.path() + "/moved", dir.path() + "/logs")); };
         },
         true},
    };
    for (const Obstacle &o : obstacles) {
        SCOPED_TRACE(o.name);
        QFile::remove(current());
        troubles.clear();
        auto writer = makeWriter();
        ASSERT_TRUE(post(*writer, "before"));
        ASSERT_TRUE(writer->Flush(Generous));

        const std::function<void()> clear = o.raise();
        const QString big = QString(600, 'x');
        for (const QString &t : {QString("one ") + big, QString("two ") + big, QString("three ") + big})
            ASSERT_TRUE(post(*writer, t));
        EXPECT_FALSE(writer->Flush(1200));  // more than a writer ever waits for the lock
        EXPECT_EQ(writer->Pending(), 3);
        QCoreApplication::processEvents();
        EXPECT_EQ(!troubles.isEmpty(), o.told);
        if (o.told) {
            EXPECT_EQ(troubles.size(), 3);  // once per record, not at every retry
            for (const QString &t : troubles)
                EXPECT_TRUE(t.startsWith("The record could not be written to the log")) << t.toStdString();
        }
        clear();
        ASSERT_TRUE(writer->Flush(Generous));
        EXPECT_EQ(texts(readLog(current())),
                  (QByteArrayList{"before", "one " + big.toUtf8(), "two " + big.toUtf8(), "three " + big.toUtf8()}));
        EXPECT_EQ(QDir(folder).entryList({"*.csv"}), QStringList{TPanicLog::CurrentFileName});
        EXPECT_TRUE(kept().isEmpty());  // a copy kept meanwhile goes once the record is in the log
        writer.reset();
        EXPECT_TRUE(diag.isEmpty());
    }
}

// Where neither the log nor any place to keep it can be written, the message says that the record
// is not kept, and at the end its whole text goes to the diagnostic log.
TEST_F(PanicLogWriter, RecordsThatCannotBeKeptAnywhereSaySoAndGoToTheDiagnosticLogInFull)
{
    QFile blocker(dir.file("plainfile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    keepFolders = QStringList{dir.file("plainfile") + "/keep", dir.file("plainfile") + "/other"};
    auto writer = makeWriter();
    writer->ShutdownWaitMs = 300;
    log->Folder = dir.file("plainfile") + "/logs/";
    ASSERT_TRUE(post(*writer, "Accoustic/visual alarming was confirmed.\r\nlast words"));
    ASSERT_TRUE(waitFor([&] { return !troubles.isEmpty(); }));
    EXPECT_TRUE(troubles[0].startsWith(NotKeptText)) << troubles[0].toStdString();
    EXPECT_FALSE(troubles[0].contains("it is kept and")) << troubles[0].toStdString();
    writer.reset();  // the end of the program
    ASSERT_EQ(diag.size(), 2);
    EXPECT_TRUE(diag[0].startsWith("Alert log: a record could not be written (Unable to create/open log file."))
        << diag[0].toStdString();
    EXPECT_TRUE(diag[1].contains("Program PID: "));
    EXPECT_TRUE(diag[1].endsWith("Accoustic/visual alarming was confirmed.\r\nlast words"));
}

// A record is composed when it is posted: its time and text are those of that moment, and the
// folder it goes to is the one in force then.
TEST_F(PanicLogWriter, ARecordIsComposedWhenPosted)
{
    auto writer = makeWriter();
    log->Now = [] { return QDateTime(QDate(2024, 3, 1), QTime(8, 15, 0)); };
    QString state = "alarm on";
    QString error;
    const QString lockPath = current() + ".lock";
    QLockFile lock(lockPath);
    ASSERT_TRUE(lock.tryLock(0));
    ASSERT_TRUE(writer->Post([&state](void *, QIODevice &s) { s.write(state.toUtf8()); }, nullptr, error));
    state = "changed afterwards";
    log->Now = [] { return QDateTime(QDate(2030, 1, 1), QTime(0, 0, 0)); };
    const QString first = folder;
    log->Folder = dir.path() + "/elsewhere/";
    lock.unlock();
    ASSERT_TRUE(writer->Flush(Generous));
    const QByteArray file = readLog(first + TPanicLog::CurrentFileName);
    EXPECT_EQ(texts(file), QByteArrayList{"alarm on"});
    EXPECT_TRUE(file.contains("Logged at: 2024-03-01 08:15:00"));

    // A writer that fails queues nothing.
    EXPECT_FALSE(writer->Post(nullptr, nullptr, error));
    EXPECT_EQ(error, "[internal] TPanicLog.WriteRec - AWriteRecProc not assigned");
    EXPECT_EQ(writer->Pending(), 0);
}

// A record that a message calls kept is on disk, on another file system than the full log's,
// before the message comes; it survives a quit with the disk still full, and the next run writes
// it into the log, in order and before its own records, and then removes it.
TEST_F(PanicLogWriter, KeptRecordsAreOnDiskBeforeTheyAreCalledKeptAndTheNextRunWritesThemFirst)
{
    quortest::SmallDisk disk(256 * 1024);
    if (!disk.Ok())
        GTEST_SKIP() << "no right to mount a small file system here";
    folder = disk.path() + "/logs/";
    QDir().mkpath(folder);
    log->Folder = folder;
    auto writer = makeWriter();
    ASSERT_TRUE(post(*writer, "before"));
    ASSERT_TRUE(writer->Flush(Generous));

    ASSERT_TRUE(disk.Fill());
    const QByteArray big(5000, 'x');
    QByteArrayList posted;
    QStringList keptWhenTold;
    for (const char *t : {"one ", "two "}) {
        QString error;
        const QByteArray text = t + big;
        ASSERT_TRUE(writer->Post([text](void *, QIODevice &s) { s.write(text); }, nullptr, error,
                                 [&](const QString &ATrouble) {
                                     troubles << ATrouble;
                                     keptWhenTold << QString::number(kept().size());
                                 }));
        posted << text;
    }
    ASSERT_TRUE(waitFor([&] { return troubles.size() == 2; }));
    for (const QString &t : troubles)
        EXPECT_TRUE(t.startsWith(KeptText)) << t.toStdString();
    ASSERT_EQ(keptWhenTold.size(), 2);
    for (int i = 0; i < 2; ++i)  // on disk when its message came
        EXPECT_GE(keptWhenTold[i].toInt(), i + 1);
    ASSERT_EQ(kept().size(), 2);
    EXPECT_TRUE(kept()[0].endsWith(posted[0]));
    EXPECT_TRUE(kept()[1].endsWith(posted[1]));
    const QByteArrayList records = kept();

    writer->ShutdownWaitMs = 200;
    writer.reset();  // the program quits while the disk is still full
    ASSERT_EQ(diag.size(), 2);
    for (const QString &d : diag)
        EXPECT_TRUE(d.contains("is kept in") && d.contains("next start")) << d.toStdString();
    EXPECT_EQ(kept(), records);

    disk.Free();
    auto next = makeWriter();
    EXPECT_EQ(next->PostKeptRecords(), 2);
    ASSERT_TRUE(post(*next, "Quorscope started..."));
    ASSERT_TRUE(next->Flush(Generous));
    EXPECT_EQ(texts(readLog(current())), (QByteArrayList{"before", posted[0], posted[1], "Quorscope started..."}));
    // Each record as it was composed: its own time and head lines.
    EXPECT_TRUE(readLog(current()).contains(records[0]));
    EXPECT_TRUE(kept().isEmpty());
    next.reset();
    EXPECT_EQ(makeWriter()->PostKeptRecords(), 0);
    EXPECT_EQ(QDir(keepFolders[0] + "/" + TPanicLogKeep::SubFolder).entryList(QDir::Files), QStringList{});
}

// The kept records of a run that is still going are its own: another writer does not take them.
TEST_F(PanicLogWriter, ARunningWritersKeptRecordsAreNotTakenOver)
{
    QFile blocker(dir.file("plainfile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto writer = makeWriter();
    log->Folder = dir.file("plainfile") + "/logs/";
    ASSERT_TRUE(post(*writer, "waiting"));
    ASSERT_TRUE(waitFor([&] { return !troubles.isEmpty(); }));
    ASSERT_EQ(kept().size(), 1);
    EXPECT_EQ(makeWriter()->PostKeptRecords(), 0);
    EXPECT_EQ(kept().size(), 1);
    writer->ShutdownWaitMs = 100;
}

TEST(PanicLogWriterChild, KeepsARecordAndWaitsToBeKilled)
{
    const QString keep = qEnvironmentVariable("QUOR_PANIC_KEEP_CHILD_FOLDER");
    if (keep.isEmpty())
        GTEST_SKIP() << "only run as a child process";
    TPanicLog log(qEnvironmentVariable("QUOR_PANIC_KEEP_CHILD_LOG"));
    TPanicLogWriter writer(log, {keep});
    bool told = false;
    QString error;
    ASSERT_TRUE(writer.Post([](void *, QIODevice &s) { s.write("confirmed before the kill"); }, nullptr, error,
                            [&](const QString &) { told = true; }));
    ASSERT_TRUE(waitFor([&] { return told; }));
    std::fputs("told\n", stdout);
    std::fflush(stdout);
    waitFor([] { return false; }, 120000);  // killed meanwhile
}

// A run killed after it was told that a record is kept leaves the record on disk; the next run
// takes it over (the dead run's lock is no hindrance) and writes it into the log.
TEST_F(PanicLogWriter, ARecordKeptByAKilledRunIsWrittenByTheNextRun)
{
    QFile blocker(dir.file("plainfile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUOR_PANIC_KEEP_CHILD_FOLDER", keepFolders[0]);
    env.insert("QUOR_PANIC_KEEP_CHILD_LOG", dir.file("plainfile") + "/logs/");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=PanicLogWriterChild.*"});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    while (!out.contains("told\n") && child.waitForReadyRead(Generous))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("told\n")) << out.toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(Generous));
    ASSERT_EQ(kept().size(), 1);

    auto next = makeWriter();
    EXPECT_EQ(next->PostKeptRecords(), 1);
    ASSERT_TRUE(next->Flush(Generous));
    EXPECT_EQ(texts(readLog(current())), QByteArrayList{"confirmed before the kill"});
    EXPECT_TRUE(kept().isEmpty());
}
