#pragma once
// What the encryption option of a pre-login agrees on, as a server with its defaults answers.
#include <QtGlobal>

namespace tds {

enum EncryptOption : quint8 { EncryptOff = 0x00, EncryptOn = 0x01, EncryptNotSup = 0x02, EncryptReq = 0x03 };

enum class Protection {
    None,       // all plain
    LoginOnly,  // a TLS handshake, the LOGIN7 packet ciphered, then plain again
    All,        // a TLS handshake, then every packet ciphered
    Refused,    // the answer goes out and the connection is closed
};

struct Agreement {
    quint8 answer;
    Protection protection;
};

// The answer to the client's offer. With a certificate, a client's "off" gets the log-in
// ciphered and its "on" everything; one that cannot cipher talks plain, unless the server
// forces encryption: then "off" gets everything ciphered and the one that cannot is turned
// away. Without a certificate nothing is ciphered (a client that insists hangs up itself).
inline Agreement negotiate(quint8 offer, bool haveCertificate, bool forced)
{
    if (!haveCertificate)
        return {EncryptNotSup, Protection::None};
    if (offer == EncryptOn || offer == EncryptReq)
        return {EncryptOn, Protection::All};
    if (offer == EncryptOff)
        return forced ? Agreement{EncryptReq, Protection::All} : Agreement{EncryptOff, Protection::LoginOnly};
    return forced ? Agreement{EncryptReq, Protection::Refused} : Agreement{EncryptNotSup, Protection::None};
}

} // namespace tds
