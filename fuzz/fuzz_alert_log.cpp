// The alert-confirmation log: a fuzzed current file is checked (and set aside or continued) by
// the next append, as at every confirmation.
#include "FuzzSupport.h"
#include "kernel/TPanicLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

void fixedHead(TPanicLog &ALog)
{
    ALog.UserName = QStringLiteral("fuzz");
    ALog.ProcessId = 1;
    ALog.Now = [] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)); };
}

// A consistent log of three records: scripts/run-fuzz asks for it as the seed, so that the
// fuzzer starts from a file whose signature holds.
void makeSeed(const QString &AFile)
{
    const QString folder = quorfuzz::Scratch() + QStringLiteral("seed/");
    QDir().mkpath(folder);
    TPanicLog log(folder);
    fixedHead(log);
    QString error;
    for (const char *m : {"start", "alarm confirmed", "quit"})
        log.WriteMessage(QString::fromLatin1(m), error);
    QFile::remove(AFile);
    QFile::copy(log.CurrentFilePath(), AFile);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quorfuzz::Init(argc, argv);
    const QByteArray seed = qgetenv("QUOR_FUZZ_MAKE_SEED");
    if (!seed.isEmpty())
        makeSeed(QString::fromLocal8Bit(seed));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    quorfuzz::ClearScratch();
    const QString folder = quorfuzz::Scratch() + QStringLiteral("log/");
    quorfuzz::WriteInput(QStringLiteral("log/") + TPanicLog::CurrentFileName, data, size);
    TPanicLog log(folder);
    fixedHead(log);
    QString error;
    log.WriteMessage(QStringLiteral("confirmed"), error);
    return 0;
}
