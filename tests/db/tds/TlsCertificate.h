#pragma once
// A self-signed certificate for 127.0.0.1, made at test time (OpenSSL), for the TDS test
// server's TLS.
#include <QString>

namespace quortest {

// Writes the certificate and its private key as PEM files; false with the reason in *error.
bool makeSelfSignedCertificate(const QString &certificateFile, const QString &keyFile, QString *error);

} // namespace quortest
