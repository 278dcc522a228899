// The looping sound player: looping by replay, stop, no restart while playing, and a sound that
// cannot play (a backend that fails, and the real library on a machine without audio) that
// neither crashes nor blocks, is not tried again and is logged once.
#include "ui/online/QuorAlertSound.h"
#include "ui/online/QuorSoundPlayer.h"

#include "SoundFixture.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

// What the scripted backend saw and how it answers; shared with the worker thread.
struct FakeAudio {
    std::mutex m;
    std::vector<std::uint32_t> plays;
    std::vector<QString> files;
    std::vector<std::uint32_t> cancels;
    QString openError;
    QString playError;
    ISoundBackend::FinishFn finish;

    int playCount() { std::lock_guard<std::mutex> l(m); return int(plays.size()); }
    std::uint32_t lastId() { std::lock_guard<std::mutex> l(m); return plays.empty() ? 0 : plays.back(); }
    void end(std::uint32_t id, ISoundBackend::EEnd e, const QString &err = {})
    {
        ISoundBackend::FinishFn f;
        { std::lock_guard<std::mutex> l(m); f = finish; }
        f(id, e, err);
    }
};

class FakeBackend : public ISoundBackend {
public:
    explicit FakeBackend(std::shared_ptr<FakeAudio> a) : m_a(std::move(a)) {}
    QString Open(FinishFn f) override
    {
        std::lock_guard<std::mutex> l(m_a->m);
        m_a->finish = std::move(f);
        return m_a->openError;
    }
    QString Play(std::uint32_t id, const TSoundSource &s) override
    {
        std::lock_guard<std::mutex> l(m_a->m);
        m_a->plays.push_back(id);
        m_a->files.push_back(s.File);
        return m_a->playError;
    }
    void Cancel(std::uint32_t id) override
    {
        FinishFn f;
        {
            std::lock_guard<std::mutex> l(m_a->m);
            m_a->cancels.push_back(id);
            f = m_a->finish;
        }
        f(id, EEnd::Cancelled, {});  // as the library does: the cancel is reported at once
    }

private:
    std::shared_ptr<FakeAudio> m_a;
};

struct LogLines {
    std::mutex m;
    QStringList lines;
    std::vector<QThread *> threads;
    TQuorSoundPlayer::LogFn sink()
    {
        return [this](const QString &s) {
            std::lock_guard<std::mutex> l(m);
            lines << s;
            threads.push_back(QThread::currentThread());
        };
    }
    int count() { std::lock_guard<std::mutex> l(m); return int(lines.size()); }
};

// Holds a backend's opening until the test opens the gate, and tells which thread opened it.
class LibraryGate {
public:
    void Enter()
    {
        std::unique_lock<std::mutex> l(m_m);
        if (!m_entered)
            m_thread = QThread::currentThread();
        m_entered = true;
        m_cv.notify_all();
        m_cv.wait(l, [this] { return m_open; });
    }
    bool WaitEntered(int AMsecs)
    {
        std::unique_lock<std::mutex> l(m_m);
        return m_cv.wait_for(l, std::chrono::milliseconds(AMsecs), [this] { return m_entered; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> l(m_m);
        m_open = true;
        m_cv.notify_all();
    }
    QThread *PlayThread()
    {
        std::lock_guard<std::mutex> l(m_m);
        return m_thread;
    }

private:
    std::mutex m_m;
    std::condition_variable m_cv;
    bool m_entered = false;
    bool m_open = false;
    QThread *m_thread = nullptr;
};

struct GateOpener {
    explicit GateOpener(LibraryGate &AGate) : gate(AGate) {}
    ~GateOpener() { gate.Open(); }
    LibraryGate &gate;
};

// A real backend that is opened only past the gate.
class GatedBackend : public ISoundBackend {
public:
    GatedBackend(std::unique_ptr<ISoundBackend> AReal, std::shared_ptr<LibraryGate> AGate)
        : m_real(std::move(AReal)), m_gate(std::move(AGate)) {}
    QString Open(FinishFn f) override
    {
        m_gate->Enter();
        return m_real->Open(std::move(f));
    }
    QString Play(std::uint32_t id, const TSoundSource &s) override { return m_real->Play(id, s); }
    void Cancel(std::uint32_t id) override { m_real->Cancel(id); }

private:
    std::unique_ptr<ISoundBackend> m_real;
    std::shared_ptr<LibraryGate> m_gate;
};

bool waitFor(const std::function<bool()> &cond, int msecs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > msecs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

TQuorSoundPlayer::BackendFactory fakeFactory(const std::shared_ptr<FakeAudio> &a)
{
    return [a] { return std::make_unique<FakeBackend>(a); };
}

} // namespace

TEST(SoundPlayer, LoopsByReplayingUntilStoppedAndIsNotRestartedWhilePlaying)
{
    auto audio = std::make_shared<FakeAudio>();
    LogLines log;
    TQuorSoundPlayer player(fakeFactory(audio), log.sink());
    EXPECT_FALSE(player.Playing());
    player.Play({QStringLiteral("/a.wav"), {}});
    player.Play({QStringLiteral("/b.wav"), {}});  // a sound already playing is not restarted
    ASSERT_TRUE(player.WaitIdle());
    EXPECT_TRUE(player.Playing());
    ASSERT_EQ(audio->playCount(), 1);

    // Each end of the sound plays it again.
    for (int n = 2; n <= 3; ++n) {
        audio->end(audio->lastId(), ISoundBackend::EEnd::Done);
        ASSERT_TRUE(waitFor([&] { return audio->playCount() == n; })) << "replay " << n;
    }
    EXPECT_EQ(audio->files, (std::vector<QString>{"/a.wav", "/a.wav", "/a.wav"}));

    const std::uint32_t last = audio->lastId();
    player.Stop();
    EXPECT_FALSE(player.Playing());
    ASSERT_TRUE(player.WaitIdle());
    EXPECT_EQ(audio->cancels, std::vector<std::uint32_t>{last});
    // A late end of the stopped sound does not bring it back.
    audio->end(last, ISoundBackend::EEnd::Done);
    QThread::msleep(500);
    QCoreApplication::processEvents();
    EXPECT_EQ(audio->playCount(), 3);

    player.Play({QStringLiteral("/b.wav"), {}});
    ASSERT_TRUE(player.WaitIdle());
    EXPECT_EQ(audio->playCount(), 4);
    EXPECT_EQ(audio->files.back(), QStringLiteral("/b.wav"));
    EXPECT_EQ(log.count(), 0);
}

TEST(SoundPlayer, ASoundThatCannotPlayIsReportedNotRetriedAndLoggedOnce)
{
    struct Case {
        const char *what;
        bool openFails;
        bool playFails;
        bool failsLater;
    };
    const Case cases[] = {
        {"no backend", true, false, false},
        {"no device", false, true, false},
        {"device lost while playing", false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto audio = std::make_shared<FakeAudio>();
        if (c.openFails)
            audio->openError = QStringLiteral("Not available");
        if (c.playFails)
            audio->playError = QStringLiteral("File or data not found");
        LogLines log;
        TQuorSoundPlayer player(fakeFactory(audio), log.sink());
        player.Play({QStringLiteral("/a.wav"), {}});
        ASSERT_TRUE(player.WaitIdle());
        if (c.failsLater) {
            EXPECT_TRUE(player.Playing());
            audio->end(audio->lastId(), ISoundBackend::EEnd::Failed, QStringLiteral("I/O error"));
        }
        ASSERT_TRUE(waitFor([&] { return player.CannotPlay(); }));
        EXPECT_FALSE(player.Playing());
        const int tried = audio->playCount();

        // Every later evaluation asks again: the sound is not tried again, nothing more is logged.
        for (int i = 0; i < 3; ++i) {
            player.Play({QStringLiteral("/a.wav"), {}});
            ASSERT_TRUE(player.WaitIdle());
            EXPECT_FALSE(player.Playing());
        }
        EXPECT_EQ(audio->playCount(), tried);
        // Another sound is tried once, and its failure is not logged again.
        player.Play({QStringLiteral("/b.wav"), {}});
        ASSERT_TRUE(player.WaitIdle());
        EXPECT_EQ(log.count(), 1);
        if (log.count() > 0) {
            EXPECT_TRUE(log.lines.first().contains(QLatin1String("/a.wav")));
        }
        player.Stop();
    }
}

TEST(SoundPlayer, RealLibraryWithoutAudioDeviceNeitherCrashesNorBlocks)
{
    if (soundfix::audioPresent())
        GTEST_SKIP() << "this machine has audio; the case needs a machine without";
    quortest::ScratchDir dir;
    const QString wave = dir.file("tone.wav");
    ASSERT_TRUE(soundfix::writeWave(wave));
    const QString theme = soundfix::themeWarningSound();

    // The real library, held at its opening: the request must come back to the GUI thread while
    // the library is still busy with it, however fast it gives up.
    auto gate = std::make_shared<LibraryGate>();
    auto factory = [gate] { return std::make_unique<GatedBackend>(makeCanberraSoundBackend(), gate); };
    LogLines log;
    {
        TQuorAlertSound out(nullptr, factory, log.sink());
        const GateOpener opener(*gate);  // never leaves the worker waiting, even on a failed check
        out.PlaySoundFile(wave);
        ASSERT_TRUE(gate->WaitEntered(20000)) << "the library was never opened";
        EXPECT_TRUE(out.SoundPlaying()) << "the request is taken at once";
        EXPECT_FALSE(out.Player().CannotPlay());
        EXPECT_NE(gate->PlayThread(), QThread::currentThread()) << "the library runs off the GUI thread";
        gate->Open();
        ASSERT_TRUE(waitFor([&] { return out.Player().CannotPlay(); }, 20000));
        EXPECT_FALSE(out.SoundPlaying());
        if (!theme.isEmpty()) {
            out.PlaySystemSound(QStringLiteral("SystemExclamation"));  // the compressed theme sound
            ASSERT_TRUE(waitFor([&] { return out.Player().CannotPlay(); }, 20000));
            EXPECT_FALSE(out.SoundPlaying());
        }
        out.PlaySoundFile(wave);
        ASSERT_TRUE(out.Player().WaitIdle());
        EXPECT_FALSE(out.SoundPlaying());
        out.StopSound();
    }
    EXPECT_EQ(log.count(), 1) << log.lines.join('\n').toStdString();
    if (log.count() > 0) {
        EXPECT_NE(log.threads.front(), QThread::currentThread()) << "the failure is found off the GUI thread";
    }
}

TEST(SoundPlayer, ClosingWhilePlayingEndsCleanly)
{
    auto audio = std::make_shared<FakeAudio>();
    {
        TQuorSoundPlayer player(fakeFactory(audio));
        player.Play({QStringLiteral("/a.wav"), {}});
        ASSERT_TRUE(player.WaitIdle());
    }
    EXPECT_EQ(audio->playCount(), 1);
    TQuorSoundPlayer never;  // a player that never played makes no thread
    EXPECT_FALSE(never.Playing());
    EXPECT_FALSE(never.CannotPlay());
}
