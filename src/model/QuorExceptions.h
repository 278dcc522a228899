#pragma once
// The program's own exceptions. Each constructor puts its layer's bracketed prefix in front of
// the message and hands the result to its base, so a message always reads with the whole
// chain: EQuorAppView("x").message() == "[Quor][Application][Viewing data]x".
#include <QByteArray>
#include <QString>
#include <exception>

class EQuorBase : public std::exception {
public:
    explicit EQuorBase(const QString &msg) : m_msg(msg), m_utf8(msg.toUtf8()) {}
    const QString &message() const noexcept { return m_msg; }
    const char *what() const noexcept override { return m_utf8.constData(); }
private:
    QString m_msg;
    QByteArray m_utf8;
};

class EQuor : public EQuorBase {
public:
    explicit EQuor(const QString &msg) : EQuorBase(QStringLiteral("[Quor]") + msg) {}
};
class EQuorApp : public EQuor {
public:
    explicit EQuorApp(const QString &msg) : EQuor(QStringLiteral("[Application]") + msg) {}
};
class EQuorAppView : public EQuorApp {
public:
    explicit EQuorAppView(const QString &msg) : EQuorApp(QStringLiteral("[Viewing data]") + msg) {}
};
class EQuorSrv : public EQuor {
public:
    explicit EQuorSrv(const QString &msg) : EQuor(QStringLiteral("[Database]") + msg) {}
};
class EQuorSrvFeed : public EQuorSrv {
public:
    explicit EQuorSrvFeed(const QString &msg) : EQuorSrv(QStringLiteral("[Inserting data]") + msg) {}
};
class EQuorSrvView : public EQuorSrv {
public:
    explicit EQuorSrvView(const QString &msg) : EQuorSrv(QStringLiteral("[Selecting data]") + msg) {}
};

// The silent abort: cancelling a data selection. Never shown as an error.
class EAbort : public EQuorBase {
public:
    explicit EAbort(const QString &msg = QStringLiteral("Operation aborted")) : EQuorBase(msg) {}
};
class EQuorSelectDataAbort : public EAbort {
public:
    using EAbort::EAbort;
};

// A plain error with a message that carries no layer prefix,
// e.g. conversion errors of Assign.
class EConvertError : public EQuorBase {
public:
    using EQuorBase::EQuorBase;
};
