/*
 * Repeats one sound until it is stopped, keeping the audio library off the caller's thread. The
 * player gives each accepted request a new generation number and queues it to a worker on a thread
 * of its own, which opens the backend at the first start and plays the sound again after each
 * normal end. Results come back through shared atomics, so asking whether a sound is playing does
 * not wait for the audio library. The player's own fields have no lock, so its methods belong on
 * one thread.
 */
#include "ui/online/QuorSoundPlayer.h"

#include "model/QuorAppFolders.h"
#include "model/VireoLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// A sound shorter than this is not replayed faster: an empty or broken file must not spin.
constexpr qint64 MinLoopMsecs = 300;
// How long the end of the program waits for the audio library to let go.
constexpr unsigned long CloseWaitMsecs = 3000;

} // namespace

// Both sides hold this through a shared_ptr, so a worker left behind by a timed-out close still
// has valid counters after the player is gone.
struct TQuorSoundPlayer::TShared {
    // The generation of the request that turned out not to play (0: none).
    std::atomic<std::uint64_t> FailedGeneration{0};
    // Raised before a request is queued, while Handled follows once the worker has carried it out;
    // equal values mean an empty queue, not silence.
    std::atomic<std::uint64_t> Posted{0};
    std::atomic<std::uint64_t> Handled{0};
};

// Lives on the player's thread; owns the backend.
class TQuorSoundWorker : public QObject {
public:
    TQuorSoundWorker(TQuorSoundPlayer::BackendFactory AFactory, TQuorSoundPlayer::LogFn ALog,
                     std::shared_ptr<TQuorSoundPlayer::TShared> AShared)
        : m_factory(std::move(AFactory)), m_log(std::move(ALog)), m_shared(std::move(AShared)) {}

    void Start(std::uint64_t AGeneration, const TSoundSource &ASource);
    void Stop(std::uint64_t AGeneration);
    void Close();
    void Finished(std::uint32_t AId, ISoundBackend::EEnd AEnd, const QString &AError);

private:
    bool EnsureBackend();
    void PlayOnce();
    void Fail(const QString &AError);
    void Log(const QString &ALine);

    TQuorSoundPlayer::BackendFactory m_factory;
    TQuorSoundPlayer::LogFn m_log;
    std::shared_ptr<TQuorSoundPlayer::TShared> m_shared;
    std::unique_ptr<ISoundBackend> m_backend;
    std::unique_ptr<TVireoLog> m_fileLog;
    QString m_openError;          // set once when the backend cannot be opened
    bool m_opened = false;
    bool m_logged = false;
    bool m_active = false;
    std::uint64_t m_generation = 0;
    std::uint32_t m_nextId = 0;
    std::uint32_t m_currentId = 0;
    TSoundSource m_source;
    // Sources that failed once; Start refuses them for the rest of the worker's life.
    QSet<QString> m_unplayable;
    QElapsedTimer m_started;
};

bool TQuorSoundWorker::EnsureBackend()
{
    // Opening is tried once: after a failure the error text stays set and later calls return false
    // at once.
    if (m_opened)
        return m_openError.isEmpty();
    m_opened = true;
    m_backend = m_factory ? m_factory() : makeCanberraSoundBackend();
    if (!m_backend) {
        m_openError = QStringLiteral("no audio backend");
        return false;
    }
    // The backend calls back from its own threads, never after it is destroyed (Close, before
    // the worker goes); the worker handles the end on its own thread.
    m_openError = m_backend->Open([this](std::uint32_t id, ISoundBackend::EEnd end, const QString &err) {
        QMetaObject::invokeMethod(this, [this, id, end, err] { Finished(id, end, err); }, Qt::QueuedConnection);
    });
    if (!m_openError.isEmpty())
        m_backend.reset();
    return m_openError.isEmpty();
}

void TQuorSoundWorker::Start(std::uint64_t AGeneration, const TSoundSource &ASource)
{
    m_generation = AGeneration;
    m_source = ASource;
    m_active = true;
    if (m_unplayable.contains(ASource.Key())) {
        m_active = false;
        // Without this the player would go on reporting the refused sound as playing.
        m_shared->FailedGeneration = m_generation;
    } else if (!EnsureBackend()) {
        Fail(m_openError);
    } else {
        PlayOnce();
    }
    // Counted last, so a caller released by WaitIdle already sees a failure found during the
    // start.
    ++m_shared->Handled;
}

void TQuorSoundWorker::PlayOnce()
{
    if (!m_active || !m_backend)
        return;
    // Each repeat gets a fresh id, so a late report about an earlier round cannot match the
    // current one.
    m_currentId = ++m_nextId;
    m_started.start();
    const QString err = m_backend->Play(m_currentId, m_source);
    if (!err.isEmpty())
        Fail(err);
}

void TQuorSoundWorker::Stop(std::uint64_t AGeneration)
{
    m_generation = AGeneration;
    m_active = false;
    const std::uint32_t id = m_currentId;
    m_currentId = 0;
    if (id && m_backend)
        m_backend->Cancel(id);
    ++m_shared->Handled;
}

void TQuorSoundWorker::Finished(std::uint32_t AId, ISoundBackend::EEnd AEnd, const QString &AError)
{
    // Reports arrive through the event queue and may concern a sound that was stopped or replaced
    // meanwhile; those are dropped.
    if (!m_active || AId != m_currentId)
        return;
    switch (AEnd) {
    case ISoundBackend::EEnd::Cancelled:
        break;
    case ISoundBackend::EEnd::Failed:
        Fail(AError);
        break;
    case ISoundBackend::EEnd::Done: {
        // A sound that ended after 80 ms waits another 220 ms, while one that ran 2000 ms restarts
        // without delay.
        const qint64 wait = qMax<qint64>(0, MinLoopMsecs - m_started.elapsed());
        const std::uint64_t gen = m_generation;
        QTimer::singleShot(int(wait), this, [this, gen] {
            // A stop or new start during the wait changes the generation; without this test the
            // old timer would start a second round beside the new one.
            if (gen == m_generation)
                PlayOnce();
        });
        break;
    }
    }
}

void TQuorSoundWorker::Fail(const QString &AError)
{
    m_active = false;
    m_currentId = 0;
    m_unplayable.insert(m_source.Key());
    m_shared->FailedGeneration = m_generation;
    // Only the first failure is logged; later ones still mark their source and generation.
    if (m_logged)
        return;
    m_logged = true;
    const QString what = m_source.File.isEmpty() ? m_source.EventId : m_source.File;
    Log(QStringLiteral("Sound cannot be played (%1): %2; alerts stay visual").arg(what, AError));
}

void TQuorSoundWorker::Log(const QString &ALine)
{
    if (m_log) {
        m_log(ALine);
        return;
    }
    qWarning("%s", qPrintable(ALine));
    if (!m_fileLog) {
        QString folder = QuorAppFolders::AppDataFolder;
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/');
        // The name is appended without a separator, so the folder has to end in a slash.
        m_fileLog = std::make_unique<TVireoLog>(folder + QStringLiteral("sound.log"));
    }
    m_fileLog->WriteLog(ALine);
}

void TQuorSoundWorker::Close()
{
    m_active = false;
    m_currentId = 0;
    // Destroying the backend ends its sounds and its threads; no end is reported after it.
    m_backend.reset();
    m_fileLog.reset();
    QThread::currentThread()->quit();
}

TQuorSoundPlayer::TQuorSoundPlayer(BackendFactory AFactory, LogFn ALog)
    : m_factory(std::move(AFactory)), m_log(std::move(ALog)), m_shared(std::make_shared<TShared>())
{
}

TQuorSoundPlayer::~TQuorSoundPlayer()
{
    if (!m_thread)
        return;
    TQuorSoundWorker *w = m_worker;
    // Close queues behind requests already posted, so their handling counts towards the wait limit
    // too.
    QMetaObject::invokeMethod(w, [w] { w->Close(); }, Qt::QueuedConnection);
    if (m_thread->wait(CloseWaitMsecs)) {
        delete m_worker;
        delete m_thread;
        return;
    }
    // An audio library that hangs must not hang the end of the program: the thread and its
    // worker are left to the process's exit.
    qWarning("Sound output did not close in time");
}

void TQuorSoundPlayer::EnsureWorker()
{
    if (m_thread)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("QuorSound"));
    m_worker = new TQuorSoundWorker(m_factory, m_log, m_shared);
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

void TQuorSoundPlayer::Play(const TSoundSource &ASource)
{
    // A request during playback is ignored even for another source; switching sounds takes a Stop
    // first.
    if (Playing())
        return;
    EnsureWorker();
    m_requested = true;
    const std::uint64_t gen = ++m_generation;
    ++m_shared->Posted;
    TQuorSoundWorker *w = m_worker;
    QMetaObject::invokeMethod(w, [w, gen, ASource] { w->Start(gen, ASource); }, Qt::QueuedConnection);
}

void TQuorSoundPlayer::Stop()
{
    m_requested = false;
    if (!m_worker)
        return;
    const std::uint64_t gen = ++m_generation;
    ++m_shared->Posted;
    TQuorSoundWorker *w = m_worker;
    QMetaObject::invokeMethod(w, [w, gen] { w->Stop(gen); }, Qt::QueuedConnection);
}

bool TQuorSoundPlayer::CannotPlay() const
{
    // Both numbers start at 0, hence the first test. If request 1 fails after Stop took 2 and a
    // new Play took 3, the stored 1 does not match and the new sound still counts as playing.
    return m_generation != 0 && m_shared->FailedGeneration.load() == m_generation;
}

bool TQuorSoundPlayer::Playing() const
{
    return m_requested && !CannotPlay();
}

bool TQuorSoundPlayer::WaitIdle(int AMsecs) const
{
    QElapsedTimer t;
    t.start();
    // Blocks the caller in 5 ms polls; with nothing posted it returns true immediately.
    while (m_shared->Handled.load() < m_shared->Posted.load()) {
        if (t.elapsed() > AMsecs)
            return false;
        QThread::msleep(5);
    }
    return true;
}
