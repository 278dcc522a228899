/*
 * Runs the server side of a TLS session without touching a socket: OpenSSL reads from one memory
 * BIO and writes to another, and the caller carries the bytes. A TlsContext holds the loaded
 * certificate and key, and each TlsChannel makes its session from one. handshake() is fed until it
 * says Done, then decrypt() and encrypt() take over. Each of these first clears the thread's
 * OpenSSL error queue, so that a failure reports its own reasons and not older ones.
 */
#include "TdsTls.h"

#include <QFile>
#include <QStringList>
#include <openssl/err.h>
#include <openssl/ssl.h>

namespace tds {

QString queuedErrors()
{
    QStringList out;
    while (const unsigned long e = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(e, text, sizeof text);
        out << QString::fromLatin1(text);
    }
    return out.join(QStringLiteral("; "));
}

std::shared_ptr<const TlsContext> TlsContext::load(const QString &certificateFile, const QString &keyFile, QString *error)
{
    ERR_clear_error();
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    // Reads the queue before freeing, and also serves a failed SSL_CTX_new, as SSL_CTX_free
    // ignores null.
    auto fail = [&](const QString &what) {
        if (error)
            *error = what + QStringLiteral(": ") + queuedErrors();
        SSL_CTX_free(ctx);
        return std::shared_ptr<const TlsContext>();
    };
    if (!ctx)
        return fail(QStringLiteral("Cannot set up TLS"));
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    // Tickets and the session cache are the two ways a TLS 1.2 client could resume; with both off,
    // the handshake stays a full one.
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    const QByteArray cert = QFile::encodeName(certificateFile);
    const QByteArray key = QFile::encodeName(keyFile);
    if (SSL_CTX_use_certificate_chain_file(ctx, cert.constData()) != 1)
        return fail(QStringLiteral("Cannot read the certificate %1").arg(certificateFile));
    if (SSL_CTX_use_PrivateKey_file(ctx, key.constData(), SSL_FILETYPE_PEM) != 1)
        return fail(QStringLiteral("Cannot read the key %1").arg(keyFile));
    if (SSL_CTX_check_private_key(ctx) != 1)
        return fail(QStringLiteral("The key %1 does not belong to the certificate %2").arg(keyFile, certificateFile));
    // From here the destructor owns ctx; until this line each failure path frees it through
    // fail().
    return std::shared_ptr<const TlsContext>(new TlsContext(ctx));
}

TlsContext::~TlsContext() { SSL_CTX_free(m_ctx); }

// SSL_set_bio hands both BIOs to the session, so SSL_free releases them and nothing else may.
TlsChannel::TlsChannel(const TlsContext &context)
{
    m_ssl = SSL_new(context.handle());
    m_in = BIO_new(BIO_s_mem());
    m_out = BIO_new(BIO_s_mem());
    SSL_set_bio(m_ssl, m_in, m_out);
    SSL_set_accept_state(m_ssl);
}

TlsChannel::~TlsChannel() { SSL_free(m_ssl); }

QByteArray TlsChannel::drain()
{
    QByteArray out;
    char buf[4096];
    int n = 0;
    while ((n = BIO_read(m_out, buf, int(sizeof buf))) > 0)
        out.append(buf, n);
    return out;
}

// sslError must be fetched before this call, since SSL_get_error looks at the queue that
// queuedErrors() empties.
void TlsChannel::failWith(int sslError)
{
    const QString queued = queuedErrors();
    if (!queued.isEmpty())
        m_error = queued;
    else if (sslError == SSL_ERROR_ZERO_RETURN)
        m_error = QStringLiteral("the client closed the TLS session");
    else
        m_error = QStringLiteral("TLS error %1").arg(sslError);
}

TlsChannel::Step TlsChannel::handshake(const QByteArray &in, QByteArray *out)
{
    ERR_clear_error();
    BIO_write(m_in, in.constData(), int(in.size()));
    const int r = SSL_do_handshake(m_ssl);
    const int e = r == 1 ? SSL_ERROR_NONE : SSL_get_error(m_ssl, r);
    *out = drain();
    if (r == 1)
        return Step::Done;
    if (e == SSL_ERROR_WANT_READ)
        return Step::More;
    failWith(e);
    return Step::Failed;
}

// Bytes of an incomplete record stay in m_in for the next call, so WANT_READ is the normal end and
// not a failure. *plain is appended to, not cleared.
bool TlsChannel::decrypt(const QByteArray &records, QByteArray *plain)
{
    ERR_clear_error();
    BIO_write(m_in, records.constData(), int(records.size()));
    char buf[16384];
    for (;;) {
        const int n = SSL_read(m_ssl, buf, int(sizeof buf));
        if (n > 0) {
            plain->append(buf, n);
            continue;
        }
        const int e = SSL_get_error(m_ssl, n);
        if (e == SSL_ERROR_WANT_READ)
            return true;
        failWith(e);
        return false;
    }
}

QByteArray TlsChannel::encrypt(const QByteArray &plain)
{
    ERR_clear_error();
    // A memory sink takes every byte: the write never stops half-way.
    if (!plain.isEmpty())
        SSL_write(m_ssl, plain.constData(), int(plain.size()));
    return drain();
}

int tlsRecordLength(const QByteArray &data, int from)
{
    const int have = int(data.size()) - from;
    if (have < 5)
        return 0;
    const quint8 type = quint8(data[from]);
    const quint8 major = quint8(data[from + 1]);
    // The length is big-endian: 17 03 03 00 20 gives 32, so the answer is 37 once 37 bytes are
    // there and 0 before.
    const int len = (quint8(data[from + 3]) << 8) | quint8(data[from + 4]);
    // change cipher spec, alert, handshake, application data; version 3.x; at most 2^14 bytes
    // of text plus what ciphering adds.
    if (type < 20 || type > 23 || major != 3 || len > 16384 + 2048)
        return -1;
    return have >= 5 + len ? 5 + len : 0;
}

} // namespace tds
