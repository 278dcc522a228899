// The sound player's backend on the freedesktop event-sound library. The library decodes the
// theme's Ogg Vorbis sounds and wave files itself, looks event names up in the sound theme and
// answers a missing audio device with an error code.
#include "ui/online/QuorSoundPlayer.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <canberra.h>

namespace {

QString errorText(int ACode)
{
    return QString::fromUtf8(ca_strerror(ACode));
}

class TCanberraBackend : public ISoundBackend {
public:
    ~TCanberraBackend() override
    {
        // Ends every sound, reports it cancelled and waits for the library's threads.
        if (m_ctx)
            ca_context_destroy(m_ctx);
    }

    QString Open(FinishFn AOnFinish) override
    {
        m_onFinish = std::move(AOnFinish);
        int r = OpenWith(nullptr);
        // A sound server that is not running must not hide a sound card that is there.
        if (r != CA_SUCCESS)
            r = OpenWith("alsa");
        return r == CA_SUCCESS ? QString() : errorText(r);
    }

    QString Play(std::uint32_t AId, const TSoundSource &ASource) override
    {
        ca_proplist *p = nullptr;
        if (ca_proplist_create(&p) != CA_SUCCESS)
            return errorText(CA_ERROR_OOM);
        if (!ASource.File.isEmpty())
            ca_proplist_sets(p, CA_PROP_MEDIA_FILENAME, ASource.File.toLocal8Bit().constData());
        else
            ca_proplist_sets(p, CA_PROP_EVENT_ID, ASource.EventId.toUtf8().constData());
        ca_proplist_sets(p, CA_PROP_MEDIA_ROLE, "event");
        const int r = ca_context_play_full(m_ctx, AId, p, &TCanberraBackend::OnFinish, this);
        ca_proplist_destroy(p);
        if (r == CA_SUCCESS)
            return {};
        // The library says "not found" also for an audio device that is not there.
        if (r == CA_ERROR_NOTFOUND && QFileInfo(ASource.File).isFile())
            return QStringLiteral("no audio output (%1)").arg(errorText(r));
        return errorText(r);
    }

    void Cancel(std::uint32_t AId) override
    {
        if (m_ctx)
            ca_context_cancel(m_ctx, AId);
    }

private:
    int OpenWith(const char *ADriver)
    {
        if (m_ctx) {
            ca_context_destroy(m_ctx);
            m_ctx = nullptr;
        }
        int r = ca_context_create(&m_ctx);
        if (r != CA_SUCCESS) {
            m_ctx = nullptr;
            return r;
        }
        if (ADriver)
            ca_context_set_driver(m_ctx, ADriver);
        const QByteArray app = QCoreApplication::applicationName().toUtf8();
        if (!app.isEmpty())
            ca_context_change_props(m_ctx, CA_PROP_APPLICATION_NAME, app.constData(), nullptr);
        r = ca_context_open(m_ctx);
        if (r != CA_SUCCESS) {
            ca_context_destroy(m_ctx);
            m_ctx = nullptr;
        }
        return r;
    }

    static void OnFinish(ca_context *, std::uint32_t AId, int ACode, void *AUser)
    {
        auto *self = static_cast<TCanberraBackend *>(AUser);
        if (ACode == CA_SUCCESS)
            self->m_onFinish(AId, EEnd::Done, QString());
        else if (ACode == CA_ERROR_CANCELED || ACode == CA_ERROR_DESTROYED)
            self->m_onFinish(AId, EEnd::Cancelled, QString());
        else
            self->m_onFinish(AId, EEnd::Failed, errorText(ACode));
    }

    ca_context *m_ctx = nullptr;
    FinishFn m_onFinish;
};

} // namespace

std::unique_ptr<ISoundBackend> makeCanberraSoundBackend()
{
    return std::make_unique<TCanberraBackend>();
}
