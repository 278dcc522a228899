#pragma once
// The bytes of one connection: TDS packets in and out, and the TLS that the pre-login agreed
// on. During the handshake the client's TLS records, and the server's, travel inside
// pre-login packets; afterwards the records come straight on the socket and carry whole TDS
// packets: only the client's first one (the LOGIN7) when the log-in alone is ciphered, else
// every packet of both sides to the end of the connection.
#include "TdsServerState.h"

#include <QByteArray>
#include <QTcpSocket>
#include <functional>
#include <memory>

namespace tds {

class TlsChannel;
class TlsContext;

class Link {
public:
    Link(QTcpSocket *socket, ServerState &state);
    ~Link();
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    // Each whole message of the client (the ones it took back are left out).
    std::function<void(quint8 type, const QByteArray &payload)> onMessage;
    // The client broke the framing or its TLS; the connection is being closed.
    std::function<void(const QString &reason)> onFailure;

    // Takes what the socket holds.
    void readAvailable();
    // Sends a message in packets of at most packetSize bytes.
    void send(quint8 type, const QByteArray &payload, int packetSize, quint16 spid);
    // Sends the next part of a message (its packets numbered on from the part before); the
    // last part ends the message.
    void sendPart(quint8 type, const QByteArray &payload, bool last, int packetSize, quint16 spid);
    // From the next byte on the client runs a TLS handshake; loginOnly: plain again after
    // the first packet it ciphers.
    void startTls(const TlsContext &context, bool loginOnly);

private:
    enum class Mode { Plain, Handshake, Records };
    struct Packet {
        quint8 type = 0;
        quint8 status = 0;
        QByteArray body;
    };
    // Cuts the whole packet at the start of from into p; false when none is whole yet (or the
    // framing broke: then the link has failed).
    bool cutPacket(QByteArray &from, Packet &p);
    // Each takes one unit from its buffer; false when none is whole yet.
    bool takePacket(QByteArray &from);
    bool takeHandshakePacket();
    bool takeRecord();
    void dispatch(quint8 type, quint8 status, const QByteArray &body);
    void fail(const QString &reason);
    void write(const QByteArray &bytes);
    static QByteArray packets(quint8 type, const QByteArray &payload, int packetSize, quint16 spid, bool last = true,
                              quint8 *nextId = nullptr);

    QTcpSocket *m_socket;
    ServerState &m_state;
    Mode m_mode = Mode::Plain;
    bool m_loginOnly = false;
    bool m_failed = false;
    std::unique_ptr<TlsChannel> m_tls;
    QByteArray m_in;       // bytes from the socket not taken yet
    QByteArray m_plain;    // deciphered bytes not taken yet
    QByteArray m_message;  // the packets of the message being received
    quint8 m_partId = 1;   // number of the next packet of the message being sent in parts
};

} // namespace tds
