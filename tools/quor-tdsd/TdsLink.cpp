/*
 * Turns the socket's bytes into whole client messages and replies into packets, ciphered when
 * agreed. readAvailable() collects bytes in m_in and takes one unit at a time, by the mode: a
 * packet, a handshake packet or a TLS record. startTls() begins the handshake mode, its success
 * leads to records, and a log-in-only link falls back to plain after one packet. Deciphered bytes
 * gather in m_plain, and dispatch() joins packet bodies in m_message until the last one arrives. A
 * failure sets m_failed, which stops all further reading.
 */
#include "TdsLink.h"

#include "TdsTls.h"
#include "TdsWire.h"

#include <QtEndian>

namespace tds {

namespace {

// The packets of the server's handshake flights: the size a client takes before the log-in.
constexpr int HandshakePacketSize = 4096;

// The length of the whole packet at the start of data: 0 while it has not all arrived, -1 for
// a length shorter than the header.
int wholePacket(const QByteArray &data)
{
    if (data.size() < 8)
        return 0;
    // The length counts the 8 header bytes. With 00 14 here the packet has 20 bytes: 15 arrived
    // bytes give 0, 20 or more give 20.
    const quint16 len = qFromBigEndian<quint16>(data.constData() + 2);
    if (len < 8)
        return -1;
    return data.size() >= len ? int(len) : 0;
}

} // namespace

Link::Link(QTcpSocket *socket, ServerState &state) : m_socket(socket), m_state(state) {}

Link::~Link() = default;

void Link::startTls(const TlsContext &context, bool loginOnly)
{
    // A fresh channel for this connection. When this is called from onMessage, the loop in
    // readAvailable() sees the new mode on its next turn, so handshake bytes already in m_in are
    // read correctly.
    m_tls = std::make_unique<TlsChannel>(context);
    m_loginOnly = loginOnly;
    m_mode = Mode::Handshake;
}

void Link::readAvailable()
{
    const QByteArray bytes = m_socket->readAll();
    m_state.recordWire(true, bytes);
    m_in.append(bytes);
    // Mode and socket are looked at again on each turn, since the unit just taken may have changed
    // the mode or closed the connection. One read can hold the end of one phase and the start of
    // the next.
    for (;;) {
        if (m_failed || m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        bool took = false;
        switch (m_mode) {
        case Mode::Plain: took = takePacket(m_in); break;
        case Mode::Handshake: took = takeHandshakePacket(); break;
        case Mode::Records: took = takeRecord(); break;
        }
        if (!took)
            return;
    }
}

bool Link::cutPacket(QByteArray &from, Packet &p)
{
    const int len = wholePacket(from);
    if (len < 0)
        fail(QStringLiteral("a packet shorter than its header"));
    if (len <= 0)
        return false;
    p.type = quint8(from[0]);
    p.status = quint8(from[1]);
    // The body is copied out and the packet removed before anyone handles it, so the buffer
    // already starts at the next packet when onMessage runs.
    p.body = from.mid(8, len - 8);
    from.remove(0, len);
    return true;
}

bool Link::takePacket(QByteArray &from)
{
    Packet p;
    if (!cutPacket(from, p))
        return false;
    dispatch(p.type, p.status, p.body);
    return true;
}

void Link::dispatch(quint8 type, quint8 status, const QByteArray &body)
{
    // Status bit 0x01 marks the last packet of a message; until then the bodies only add up.
    // m_message is emptied before the callback, so the next message starts clean whatever the
    // handler does, and a message taken back is dropped the same way.
    m_message.append(body);
    if (!(status & 0x01))
        return;
    const QByteArray payload = m_message;
    m_message.clear();
    // Status 0x02: the client takes this message back.
    if (!(status & 0x02) && onMessage)
        onMessage(type, payload);
}

bool Link::takeHandshakePacket()
{
    Packet p;
    if (!cutPacket(m_in, p))
        return false;
    if (p.type != PktPrelogin) {
        fail(QStringLiteral("TLS handshake: a packet of type %1 instead of a pre-login packet").arg(p.type));
        return false;
    }
    // A behaviour set for tests: the client gets bytes that are no TLS and the connection closes,
    // without a call of onFailure.
    if (m_state.behaviour().breakHandshake) {
        write(packets(PktPrelogin, QByteArrayLiteral("no TLS record at all"), HandshakePacketSize, 0));
        m_failed = true;
        m_socket->disconnectFromHost();
        return false;
    }
    QByteArray out;
    const TlsChannel::Step step = m_tls->handshake(p.body, &out);
    // Sent before the step is judged: a failed handshake may have left an alert for the client,
    // and a finished one its last flight, which still travels inside pre-login packets.
    if (!out.isEmpty())
        write(packets(PktPrelogin, out, HandshakePacketSize, 0));
    if (step == TlsChannel::Step::Failed) {
        fail(QStringLiteral("TLS handshake: ") + m_tls->error());
        return false;
    }
    if (step == TlsChannel::Step::Done)
        m_mode = Mode::Records;
    return true;
}

bool Link::takeRecord()
{
    // Records are deciphered one by one, because with loginOnly the bytes after the log-in packet
    // are plain and must not reach TLS.
    const int n = tlsRecordLength(m_in);
    if (n < 0)
        fail(QStringLiteral("TLS: bytes that are no TLS record after the handshake"));
    if (n <= 0)
        return false;
    const QByteArray record = m_in.left(n);
    m_in.remove(0, n);
    if (!m_tls->decrypt(record, &m_plain)) {
        fail(QStringLiteral("TLS: ") + m_tls->error());
        return false;
    }
    if (m_loginOnly) {
        // The packet may span several records, so 0 means wait for the next. A broken length (-1)
        // goes on too, and takePacket() then reports it in plain mode.
        if (wholePacket(m_plain) == 0)
            return true;
        // The ciphered packet is whole: everything after it comes plain.
        m_mode = Mode::Plain;
        m_tls.reset();
        // The deciphered packet goes in front of the plain bytes that followed it, which keeps the
        // client's order.
        m_in.prepend(m_plain);
        m_plain.clear();
        return true;
    }
    // A record may hold several packets or just a piece of one; a piece stays in m_plain until the
    // next record completes it.
    while (!m_failed && m_socket->state() == QAbstractSocket::ConnectedState && takePacket(m_plain)) {
    }
    return true;
}

void Link::fail(const QString &reason)
{
    m_failed = true;
    if (onFailure)
        onFailure(reason);
    // Closed after what is queued (a TLS alert) has gone out.
    m_socket->disconnectFromHost();
}

void Link::send(quint8 type, const QByteArray &payload, int packetSize, quint16 spid)
{
    QByteArray bytes = packets(type, payload, packetSize, spid);
    // With loginOnly the server's replies are plain, even while the client's ciphered packet is
    // still being read.
    if (m_tls && m_mode == Mode::Records && !m_loginOnly)
        bytes = m_tls->encrypt(bytes);
    write(bytes);
}

void Link::sendPart(quint8 type, const QByteArray &payload, bool last, int packetSize, quint16 spid)
{
    // m_partId carries the packet number over: if a part used 1 to 3, the next starts at 4. Only
    // the last part sets the end-of-message bit, and then the count returns to 1.
    QByteArray bytes = packets(type, payload, packetSize, spid, last, &m_partId);
    if (last)
        m_partId = 1;
    if (m_tls && m_mode == Mode::Records && !m_loginOnly)
        bytes = m_tls->encrypt(bytes);
    write(bytes);
}

void Link::write(const QByteArray &bytes)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Records what really goes over the wire, so ciphered bytes where TLS is on.
    m_state.recordWire(false, bytes);
    m_socket->write(bytes);
}

QByteArray Link::packets(quint8 type, const QByteArray &payload, int packetSize, quint16 spid, bool lastPart,
                         quint8 *nextId)
{
    QByteArray out;
    // packetSize must be above 8 to leave room for data. At 4096 a payload of 10000 bytes is cut
    // into 4088, 4088 and 1824.
    const int room = packetSize - 8;
    int at = 0;
    quint8 id = nextId ? *nextId : 1;
    // The body runs at least once, so an empty payload still gives one packet of just a header,
    // which ends the message. The packet number is one byte and goes from 255 back to 0.
    do {
        const int n = qMin(room, int(payload.size()) - at);
        const bool last = lastPart && at + n >= payload.size();
        QByteArray head(8, 0);
        head[0] = char(type);
        head[1] = char(last ? 0x01 : 0x00);
        qToBigEndian(quint16(n + 8), head.data() + 2);
        qToBigEndian(spid, head.data() + 4);
        head[6] = char(id++);
        out += head;
        out.append(payload.constData() + at, n);
        at += n;
    } while (at < payload.size());
    if (nextId)
        *nextId = id;
    return out;
}

} // namespace tds
