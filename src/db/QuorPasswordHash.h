#pragma once
// The password hashes user views keep: "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>", made
// here for both database modules (the SQL Server module sends only the hash, the embedded
// database stores it). Older values "<salt hex>$<sha256 hex>" are still verified.
#include <QString>

namespace quordb {

QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &stored);

} // namespace quordb
