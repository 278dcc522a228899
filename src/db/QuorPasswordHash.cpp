#include "db/QuorPasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace quordb {

namespace {
// The stretched form: "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>". The count is stored
// with each value, so a later count does not make older values unreadable.
const QString kPbkdf2Tag = QStringLiteral("pbkdf2-sha256");
constexpr int kPbkdf2Iterations = 100000;
constexpr int kPbkdf2MaxIterations = 10000000;  // a stored count above this is not worked through
constexpr int kPbkdf2KeyLength = 32;

QByteArray pbkdf2Hex(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kPbkdf2KeyLength).toHex();
}

// The older single salted hash "<salt hex>$<sha256 hex>", still accepted for stored values.
QByteArray sha256Hex(const QByteArray &salt, const QString &password)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(salt);
    h.addData(password.toUtf8());
    return h.result().toHex();
}

// Compares every byte so the time taken does not tell how much matched.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

QString hashPassword(const QString &password)
{
    QByteArray salt(16, '\0');
    for (char &c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    return kPbkdf2Tag + QStringLiteral("$%1$").arg(kPbkdf2Iterations) + QString::fromLatin1(salt.toHex()) +
           QLatin1Char('$') + QString::fromLatin1(pbkdf2Hex(password, salt, kPbkdf2Iterations));
}

bool verifyPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() == 4 && parts[0] == kPbkdf2Tag) {
        bool ok = false;
        const int iterations = parts[1].toInt(&ok);
        if (!ok || iterations < 1 || iterations > kPbkdf2MaxIterations || parts[2].isEmpty())
            return false;
        return sameBytes(pbkdf2Hex(password, QByteArray::fromHex(parts[2].toLatin1()), iterations), parts[3].toLatin1());
    }
    if (parts.size() == 2 && !parts[0].isEmpty())
        return sameBytes(sha256Hex(QByteArray::fromHex(parts[0].toLatin1()), password), parts[1].toLatin1());
    return false;
}

} // namespace quordb
