#pragma once
// A looping sound player that never blocks the caller and never takes the program down.
//
// Every call into the audio backend happens on one worker thread of the player: opening the
// backend, decoding a file and opening the audio device can take long or fail on a machine
// without sound, and none of that may stall the user interface. A sound loops by being played
// again when it finishes. A sound that cannot play is remembered as unplayable: it is not
// tried again, the player reports it as not playing (the alert stays visual) and the first
// such failure is logged once.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QThread;

// What to play: a file, or a sound theme event name that the backend looks up itself.
struct TSoundSource {
    QString File;
    QString EventId;
    QString Key() const { return File.isEmpty() ? QStringLiteral("event:") + EventId : File; }
};

// The audio library behind the player. Made, used and destroyed on the player's worker thread.
class ISoundBackend {
public:
    enum class EEnd { Done, Cancelled, Failed };
    // Reports that a sound ended; may be called from any thread, also from within Cancel.
    using FinishFn = std::function<void(std::uint32_t AId, EEnd AEnd, const QString &AError)>;

    virtual ~ISoundBackend() = default;
    // Empty when the backend is ready, else why it is not.
    virtual QString Open(FinishFn AOnFinish) = 0;
    // Starts one play of a sound; empty on success, else why it cannot play.
    virtual QString Play(std::uint32_t AId, const TSoundSource &ASource) = 0;
    virtual void Cancel(std::uint32_t AId) = 0;
};

// The freedesktop event-sound library (libcanberra).
std::unique_ptr<ISoundBackend> makeCanberraSoundBackend();

class TQuorSoundWorker;

class TQuorSoundPlayer {
public:
    using BackendFactory = std::function<std::unique_ptr<ISoundBackend>()>;
    // Receives the player's diagnostic lines, on the worker thread.
    using LogFn = std::function<void(const QString &)>;

    // Without a factory the canberra backend is used; without a log the lines go to the
    // diagnostic log "sound.log" in the program's data folder.
    explicit TQuorSoundPlayer(BackendFactory AFactory = {}, LogFn ALog = {});
    ~TQuorSoundPlayer();
    TQuorSoundPlayer(const TQuorSoundPlayer &) = delete;
    TQuorSoundPlayer &operator=(const TQuorSoundPlayer &) = delete;

    // Starts a sound looping; does nothing while a sound plays. Returns at once.
    void Play(const TSoundSource &ASource);
    // Stops the sound. Returns at once.
    void Stop();
    // True from Play until Stop, unless the sound turned out not to play.
    bool Playing() const;
    // True when the player found that the last requested sound cannot play.
    bool CannotPlay() const;
    // Waits (processing nothing) until the worker has handled every request so far; for tests.
    bool WaitIdle(int AMsecs = 10000) const;

    struct TShared;

private:
    void EnsureWorker();

    BackendFactory m_factory;
    LogFn m_log;
    QThread *m_thread = nullptr;
    TQuorSoundWorker *m_worker = nullptr;
    std::shared_ptr<TShared> m_shared;
    std::uint64_t m_generation = 0;
    bool m_requested = false;
};
