#pragma once
// The SQL Server instances a user can pick for a connection: the servers named in FreeTDS's
// and unixODBC's configuration files, and the instances that answer the SQL Server Browser's
// request (SSRP, UDP port 1434) within a short time.
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

struct TQuorSqlServerEnumOptions {
    // Empty: $FREETDSCONF, ~/.freetds.conf and /etc/freetds/freetds.conf.
    QStringList FreeTdsConfFiles;
    // Empty: $ODBCINI, ~/.odbc.ini and /etc/odbc.ini.
    QStringList OdbcIniFiles;
    // Where the browser request goes: the local network's broadcast, or one host.
    QHostAddress BrowserAddress = QHostAddress(QHostAddress::Broadcast);
    quint16 BrowserPort = 1434;
    int BrowserTimeoutMs = 1500;   // 0: no request
};

namespace quorsqlenum {

// Server sections of a freetds.conf text ([global] and servers of TDS versions below 7, which
// are not SQL Server, left out).
QStringList freeTdsServers(const QString &confText);
// The servers of the FreeTDS data sources of an odbc.ini text ("Server" or "Servername").
QStringList odbcServers(const QString &iniText);
// The instances of one browser answer (0x05, length, "ServerName;A;InstanceName;B;…;;" per
// instance): "A" for the default instance, "A\B" for a named one. Malformed answers give none.
QStringList parseSsrpReply(const QByteArray &reply);
// Sends the browser request and collects the instances of every answer until the time-out.
QStringList browse(const QHostAddress &address, quint16 port, int timeoutMs);
// The names as delimited text with ";" between them; a name holding a blank, ";" or a double
// quote is put in double quotes with inner quotes doubled.
QString delimitedText(const QStringList &names);
// All of the above, each name once (letter case ignored), in the order found.
QStringList enumServers(const TQuorSqlServerEnumOptions &options = {});
// The freetds.conf files FreeTDS itself reads, in its order: $FREETDSCONF, ~/.freetds.conf,
// /etc/freetds/freetds.conf.
QStringList freeTdsConfFiles();
// True when the name is a server section of one of those files (letter case ignored): FreeTDS
// then finds its host and port itself, and the name must reach it as a server name, not as a
// host name.
bool isFreeTdsServerName(const QString &name, const QStringList &confFiles = freeTdsConfFiles());

} // namespace quorsqlenum
