// The alert-log writer: records queued on the caller's thread, written in order by a thread of
// their own, kept and tried again while the log cannot be written, and reported in full when
// the program ends before they could be written.
#include "kernel/TPanicLogWriter.h"
#include "FileSizeCap.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTest>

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

class PanicLogWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TPanicLog::StartValue().size() != 16)
            GTEST_SKIP() << "build folder configured without QUOR_PANIC_LOG_SEED";
        folder = dir.path() + "/logs/";
        QDir().mkpath(folder);
        log = std::make_unique<TPanicLog>(folder);
    }
    std::unique_ptr<TPanicLogWriter> makeWriter()
    {
        auto w = std::make_unique<TPanicLogWriter>(*log);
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

    quortest::ScratchDir dir;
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
            EXPECT_EQ(troubles.size(), 1);  // once, not at every retry
            EXPECT_TRUE(troubles[0].startsWith("The record could not be written to the log yet")) << troubles[0].toStdString();
        }
        clear();
        ASSERT_TRUE(writer->Flush(Generous));
        EXPECT_EQ(texts(readLog(current())),
                  (QByteArrayList{"before", "one " + big.toUtf8(), "two " + big.toUtf8(), "three " + big.toUtf8()}));
        EXPECT_EQ(QDir(folder).entryList({"*.csv"}), QStringList{TPanicLog::CurrentFileName});
        writer.reset();
        EXPECT_TRUE(diag.isEmpty());
    }
}

TEST_F(PanicLogWriter, RecordsStillUnwrittenAtTheEndGoToTheDiagnosticLogInFull)
{
    auto writer = makeWriter();
    writer->ShutdownWaitMs = 300;
    QFile blocker(dir.file("plainfile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    log->Folder = dir.file("plainfile") + "/logs/";
    ASSERT_TRUE(post(*writer, "Accoustic/visual alarming was confirmed.\r\nlast words"));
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
