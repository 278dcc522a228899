/*
 * Gathers server names from configuration files and from the network into one list without
 * duplicates. File texts are split into sections, filtered down to SQL Server entries and followed
 * by the answers to a browser request; every name passes through addOnce, so the first source to
 * give a name decides its spelling and place. An unreadable file or a failed socket adds no names
 * and raises no error. Nothing is kept between calls, so files are read afresh each time. The
 * network step blocks its caller until the time-out.
 */
#include "db/mssql/uQuorDMMSSQLEnum.h"
#include "db/mssql/uQuorDMMSSQL.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUdpSocket>

namespace quorsqlenum {

namespace {
// An unset environment variable gives an empty path, and that or an unreadable file becomes empty
// text, which has no sections. At most 1 << 20 = 1,048,576 bytes are read, so a huge file cannot
// fill the memory.
QString readText(const QString &path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.read(1 << 20));
}

// Sections of an INI-like text with their keys (lower-cased, trimmed), in file order.
struct Section {
    QString name;
    QHash<QString, QString> keys;
};
// "TDS Version = 7.4" is stored as key "tds version" with value "7.4", so lookups must use lower
// case. Keys before the first section and lines with nothing before "=" are dropped; a key
// repeated within a section keeps its last value.
QList<Section> sectionsOf(const QString &text)
{
    QList<Section> out;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            out.append({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !out.isEmpty())
            out.last().keys.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return out;
}

// Keeps the first spelling: after "Alpha", a later "ALPHA" is ignored. Empty names are dropped
// here, so callers need not test for them.
void addOnce(QStringList &list, const QString &name)
{
    if (name.isEmpty())
        return;
    for (const QString &n : list)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return;
    list << name;
}
} // namespace

QStringList freeTdsServers(const QString &confText)
{
    QStringList out;
    for (const Section &s : sectionsOf(confText)) {
        if (s.name.compare(QLatin1String("global"), Qt::CaseInsensitive) == 0)
            continue;
        const QString ver = s.keys.value(QStringLiteral("tds version"));
        // Only the part before the dot counts: "4.2" gives 4 and is left out, "7.4" stays, and so
        // does a section without a version. "auto" would convert to 0 and be lost, so it is let
        // through by name.
        if (!ver.isEmpty() && ver.section(QLatin1Char('.'), 0, 0).toInt() < 7 && ver.toLower() != QLatin1String("auto"))
            continue;
        addOnce(out, s.name);
    }
    return out;
}

QStringList odbcServers(const QString &iniText)
{
    QStringList out;
    for (const Section &s : sectionsOf(iniText)) {
        // The driver may be a name or a library path, so a part of it is enough:
        // "/usr/lib/libtdsodbc.so" matches through "tdsodbc". Sections without a driver, such as
        // general settings, fall out as well.
        const QString driver = s.keys.value(QStringLiteral("driver")).toLower();
        if (!driver.contains(QLatin1String("freetds")) && !driver.contains(QLatin1String("tdsodbc")))
            continue;
        QString server = s.keys.value(QStringLiteral("server"));
        if (server.isEmpty())
            server = s.keys.value(QStringLiteral("servername"));
        addOnce(out, server);
    }
    return out;
}

QStringList parseSsrpReply(const QByteArray &reply)
{
    QStringList out;
    if (reply.size() < 3 || quint8(reply[0]) != 0x05)
        return out;
    // The length is stored low byte first: 0x10 0x01 gives 16 + 256 = 272, and the datagram must
    // then hold at least 275 bytes with the three of the header. Bytes beyond that are ignored.
    const int len = quint8(reply[1]) | (quint8(reply[2]) << 8);
    if (len <= 0 || reply.size() < 3 + len)
        return out;
    const QString data = QString::fromLatin1(reply.mid(3, len));
    // One instance per ";;"-terminated record of key;value pairs.
    for (const QString &record : data.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QStringList f = record.split(QLatin1Char(';'));
        QString server, instance;
        // Steps over key and value together and stops before a key that has no value, so a cut-off
        // record cannot read past the end.
        for (int i = 0; i + 1 < f.size(); i += 2) {
            if (f[i].compare(QLatin1String("ServerName"), Qt::CaseInsensitive) == 0)
                server = f[i + 1].trimmed();
            else if (f[i].compare(QLatin1String("InstanceName"), Qt::CaseInsensitive) == 0)
                instance = f[i + 1].trimmed();
        }
        if (server.isEmpty())
            continue;
        // MSSQLSERVER is the fixed name of a default instance, which is reached by the server name
        // alone.
        addOnce(out, instance.isEmpty() || instance.compare(QLatin1String("MSSQLSERVER"), Qt::CaseInsensitive) == 0
                         ? server
                         : server + QLatin1Char('\\') + instance);
    }
    return out;
}

QStringList browse(const QHostAddress &address, quint16 port, int timeoutMs)
{
    QStringList out;
    if (timeoutMs <= 0)
        return out;
    QUdpSocket socket;
    // The socket must be of the same address family as the target or the request could not be
    // sent; port 0 lets the system choose a free one.
    if (!socket.bind(QHostAddress(address.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6
                                                                                       : QHostAddress::AnyIPv4), 0))
        return out;
    // CLNT_BCAST_EX to every browser of the network, CLNT_UCAST_EX to one host.
    const char request = address == QHostAddress(QHostAddress::Broadcast) ? 0x02 : 0x03;
    if (socket.writeDatagram(&request, 1, address, port) != 1)
        return out;
    QDeadlineTimer deadline(timeoutMs);
    // The first answer does not end the wait, since a broadcast can bring one from every host.
    // Only the deadline or a failed wait does.
    while (!deadline.hasExpired()) {
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        // Several datagrams can be waiting after one wake-up, so all are taken.
        // pendingDatagramSize can be -1, which is raised to 0 to give a valid buffer size.
        while (socket.hasPendingDatagrams()) {
            QByteArray data(int(std::max<qint64>(socket.pendingDatagramSize(), 0)), '\0');
            socket.readDatagram(data.data(), data.size());
            for (const QString &n : parseSsrpReply(data))
                addOnce(out, n);
        }
    }
    return out;
}

QString delimitedText(const QStringList &names)
{
    QStringList parts;
    for (QString n : names) {
        if (n.contains(QLatin1Char(' ')) || n.contains(QLatin1Char(';')) || n.contains(QLatin1Char('"'))) {
            // Inner quotes are doubled before the outer ones are added, which would otherwise be
            // doubled too: a"b becomes "a""b".
            n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            n = QLatin1Char('"') + n + QLatin1Char('"');
        }
        parts << n;
    }
    return parts.join(QLatin1Char(';'));
}

QStringList freeTdsConfFiles()
{
    return {qEnvironmentVariable("FREETDSCONF"), QDir::homePath() + QStringLiteral("/.freetds.conf"),
            QStringLiteral("/etc/freetds/freetds.conf")};
}

bool isFreeTdsServerName(const QString &name, const QStringList &confFiles)
{
    const QString n = name.trimmed();
    // A host with a port or an instance is never a section name.
    if (n.isEmpty() || n.contains(QLatin1Char(',')) || n.contains(QLatin1Char('\\')) || n.contains(QLatin1Char(':')))
        return false;
    // Goes through freeTdsServers, so "global" and sections for old TDS versions do not count as
    // server names, just as they are missing from the list offered to the user.
    for (const QString &f : confFiles)
        for (const QString &s : freeTdsServers(readText(f)))
            if (s.compare(n, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QStringList enumServers(const TQuorSqlServerEnumOptions &options)
{
    QStringList conf = options.FreeTdsConfFiles, ini = options.OdbcIniFiles;
    if (conf.isEmpty())
        conf = freeTdsConfFiles();
    if (ini.isEmpty())
        ini = {qEnvironmentVariable("ODBCINI"), QDir::homePath() + QStringLiteral("/.odbc.ini"), QStringLiteral("/etc/odbc.ini")};
    QStringList out;
    for (const QString &f : conf)
        for (const QString &n : freeTdsServers(readText(f)))
            addOnce(out, n);
    for (const QString &f : ini)
        for (const QString &n : odbcServers(readText(f)))
            addOnce(out, n);
    // Comes last, so names from the files keep their spelling and place. With the default options
    // this step alone takes up to 1500 ms.
    for (const QString &n : browse(options.BrowserAddress, options.BrowserPort, options.BrowserTimeoutMs))
        addOnce(out, n);
    return out;
}

} // namespace quorsqlenum

void TQuorDMMSSQL::EnumSqlServers(QString &AText) { AText = quorsqlenum::delimitedText(quorsqlenum::enumServers()); }
