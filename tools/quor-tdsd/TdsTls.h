#pragma once
// The server's end of TLS, over memory (OpenSSL): the records go wherever the connection puts
// them (inside pre-login packets during the handshake, straight on the socket afterwards).
#include <QByteArray>
#include <QString>
#include <memory>

struct ssl_ctx_st;
struct ssl_st;
struct bio_st;

namespace tds {

// The certificate and key the server presents, shared by its connections. TLS 1.2 only and
// every handshake a full one: a TDS 7 client's handshake must end with the server's flight,
// as its last one has no pre-login packet left to travel in.
class TlsContext {
public:
    // Reads the PEM files; null with the reason in *error.
    static std::shared_ptr<const TlsContext> load(const QString &certificateFile, const QString &keyFile, QString *error);
    ~TlsContext();
    TlsContext(const TlsContext &) = delete;
    TlsContext &operator=(const TlsContext &) = delete;
    ssl_ctx_st *handle() const { return m_ctx; }

private:
    explicit TlsContext(ssl_ctx_st *ctx) : m_ctx(ctx) {}
    ssl_ctx_st *m_ctx;
};

// One connection's TLS, server side.
class TlsChannel {
public:
    explicit TlsChannel(const TlsContext &context);
    ~TlsChannel();
    TlsChannel(const TlsChannel &) = delete;
    TlsChannel &operator=(const TlsChannel &) = delete;

    enum class Step { More, Done, Failed };
    // Takes the client's handshake bytes; *out gets what goes back to it (on a failure, the
    // alert that tells it why).
    Step handshake(const QByteArray &in, QByteArray *out);
    // Deciphers records into *plain; false (error() says why) on a record that does not
    // decipher or on the client's close.
    bool decrypt(const QByteArray &records, QByteArray *plain);
    // The records that carry the bytes.
    QByteArray encrypt(const QByteArray &plain);
    QString error() const { return m_error; }

private:
    QByteArray drain();
    void failWith(int sslError);

    ssl_st *m_ssl = nullptr;
    bio_st *m_in = nullptr;    // owned by m_ssl
    bio_st *m_out = nullptr;   // owned by m_ssl
    QString m_error;
};

// OpenSSL's queued reasons of this thread, oldest first; the queue is left empty.
QString queuedErrors();

// The length (header included) of the whole TLS record at data[from]: 0 while it has not all
// arrived, -1 when no record starts there.
int tlsRecordLength(const QByteArray &data, int from = 0);

} // namespace tds
