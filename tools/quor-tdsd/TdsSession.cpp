/*
 * Plays the server's side of one TDS connection, from pre-login and log-in to batches, procedure
 * calls, transactions and cancels. Messages from the Link pass through onMessage, which holds them
 * back during a stall, to handleMessage, which picks a handler by packet type and log-in state. A
 * handler records the request, lets the Engine carry it out, writes the Reply as tokens and hands
 * them to answer, which may delay them, and then to send. One reply streams at a time through
 * pump, later ones wait in m_queued, and the cut offsets gathered with the tokens let an attention
 * end a reply between rows.
 */
#include "TdsSession.h"

#include "TdsEncryption.h"
#include "TdsTls.h"

#include <QtEndian>
#include <QRegularExpression>

namespace tds {

namespace {

// Numbers a client may send in place of a procedure name. The ones named here are those that
// rpcSpecial handles.
enum RpcProcId { SpCursorOpen = 2, SpCursorClose = 9, SpExecuteSql = 10, SpPrepare = 11, SpExecute = 12, SpPrepExec = 13, SpUnprepare = 15 };

QString procIdName(int id)
{
    switch (id) {
    case 1: return QStringLiteral("sp_cursor");
    case SpCursorOpen: return QStringLiteral("sp_cursoropen");
    case 3: return QStringLiteral("sp_cursorprepare");
    case 4: return QStringLiteral("sp_cursorexecute");
    case 5: return QStringLiteral("sp_cursorprepexec");
    case 6: return QStringLiteral("sp_cursorunprepare");
    case 7: return QStringLiteral("sp_cursorfetch");
    case 8: return QStringLiteral("sp_cursoroption");
    case SpCursorClose: return QStringLiteral("sp_cursorclose");
    case SpExecuteSql: return QStringLiteral("sp_executesql");
    case SpPrepare: return QStringLiteral("sp_prepare");
    case SpExecute: return QStringLiteral("sp_execute");
    case SpPrepExec: return QStringLiteral("sp_prepexec");
    case 14: return QStringLiteral("sp_prepexecrpc");
    case SpUnprepare: return QStringLiteral("sp_unprepare");
    default: return QStringLiteral("sp_%1").arg(id);
    }
}

// The reverse of procIdName, ignoring case, so "SP_ExecuteSql" gives 10. 0 means an ordinary
// procedure, which onRpc passes to the engine.
int procIdOf(const QString &name)
{
    const QString n = name.toLower();
    for (int id = 1; id <= 15; ++id)
        if (procIdName(id) == n)
            return id;
    return 0;
}

// "@P1 int,@P2 nvarchar(4000) OUTPUT": the parameter names in order, without "@".
QStringList declaredNames(const QString &decl)
{
    QStringList out;
    // Commas inside parentheses belong to a type: "@P1 decimal(10,2),@P2 int" splits into two
    // pieces and gives P1 and P2.
    int depth = 0;
    QString part;
    auto flush = [&] {
        const QString p = part.trimmed();
        if (p.startsWith(QLatin1Char('@')))
            out << p.mid(1).section(QRegularExpression(QStringLiteral("\\s")), 0, 0);
        part.clear();
    };
    for (QChar c : decl) {
        if (c == QLatin1Char('(')) ++depth;
        if (c == QLatin1Char(')')) --depth;
        if (c == QLatin1Char(',') && depth == 0) { flush(); continue; }
        part += c;
    }
    // The last declaration has no comma after it.
    flush();
    return out;
}

// The encryption the client offers in its pre-login (option 0x01); none given: it cannot.
quint8 clientEncryption(const QByteArray &payload)
{
    Reader r(payload);
    // The option table is a run of five-byte entries (token, offset, length) ended by 0xFF. The
    // offset counts from the start of the payload, so the value is read from there and not from
    // the reader's position.
    while (r.left() >= 5 && r.ok()) {
        const quint8 token = r.u8();
        if (token == 0xFF)
            break;
        const quint16 at = r.u16be();
        const quint16 len = r.u16be();
        if (token == 0x01 && len >= 1 && at < payload.size())
            return quint8(payload[at]);
    }
    return EncryptNotSup;
}

// How a log-in travelled, as the record of requests names it.
QString protectionName(Protection p)
{
    switch (p) {
    case Protection::LoginOnly: return QStringLiteral("login");
    case Protection::All: return QStringLiteral("all");
    case Protection::Refused: return QStringLiteral("refused");
    case Protection::None: break;
    }
    return QStringLiteral("none");
}

// Leaves the reader at the request proper. The total includes its own four bytes, so a total of 22
// read at position 0 moves the reader to 22.
void skipAllHeaders(Reader &r)
{
    const int start = r.pos();
    const quint32 total = r.u32();
    // Before TDS 7.2 there are no headers; a total that does not fit means none here.
    if (total < 4 || int(total) > r.left() + 4)
        r.seek(start);
    else
        r.seek(start + int(total));
}

void envChange(Writer &w, quint8 type, const QString &now, const QString &before)
{
    // The token's length stands before its body, so the body is built apart and measured first.
    Writer b;
    b.u8(type);
    b.bVarChar(now);
    b.bVarChar(before);
    w.u8(TokEnvChange);
    w.u16(quint16(b.data.size()));
    w.raw(b.data);
}

// The variant for binary values such as the collation and the transaction descriptor. Each has a
// one-byte length, so it can hold at most 255 bytes.
void envChangeBytes(Writer &w, quint8 type, const QByteArray &now, const QByteArray &before)
{
    Writer b;
    b.u8(type);
    b.u8(quint8(now.size()));
    b.raw(now);
    b.u8(quint8(before.size()));
    b.raw(before);
    w.u8(TokEnvChange);
    w.u16(quint16(b.data.size()));
    w.raw(b.data);
}

void message(Writer &w, const Message &m)
{
    Writer b;
    b.u32(quint32(m.number));
    b.u8(quint8(m.state));
    b.u8(quint8(m.severity));
    // The cut at 4000 characters keeps the body within the token's 16-bit length.
    b.usVarChar(m.text.left(4000));
    b.bVarChar(QStringLiteral("quor-tdsd"));
    b.bVarChar(m.proc);
    b.u32(1);
    w.u8(m.error ? TokError : TokInfo);
    w.u16(quint16(b.data.size()));
    w.raw(b.data);
}

void done(Writer &w, quint8 token, quint16 status, quint64 rows = 0)
{
    w.u8(token);
    w.u16(status);
    w.u16(token == TokDoneProc || token == TokDoneInProc ? 0xE0 : 0xC1);
    w.u64(rows);
}

// Writes the column descriptions, the rows and a closing done token. With cuts given, it notes the
// offset before each row and the one after the done token, so two rows give three offsets, in
// ascending order; cutStream relies on them being token boundaries.
void resultSet(Writer &w, const ResultSet &s, quint8 doneToken, std::vector<int> *cuts)
{
    w.u8(TokColMetadata);
    w.u16(quint16(s.columns.size()));
    for (const Column &c : s.columns) {
        w.u32(0);
        w.u16(0x0001);
        writeTypeInfo(w, c.type);
        w.bVarChar(c.name);
    }
    for (const QVariantList &row : s.rows) {
        if (cuts)
            cuts->push_back(int(w.data.size()));
        w.u8(TokRow);
        // A row shorter than the column list is filled up with invalid variants, so each column
        // still gets a value written.
        for (size_t i = 0; i < s.columns.size(); ++i)
            writeValue(w, s.columns[i].type, row.value(int(i)));
    }
    // Flagged as having more to follow, because tokensOf puts a final done token after the last
    // set.
    done(w, doneToken, DoneMore | DoneCount, s.rows.size());
    if (cuts)
        cuts->push_back(int(w.data.size()));
}

void returnValue(Writer &w, int ordinal, const OutParam &o)
{
    w.u8(TokReturnValue);
    w.u16(quint16(ordinal));
    w.bVarChar(QLatin1Char('@') + o.name);
    w.u8(0x01);
    w.u32(0);
    w.u16(0x0001);
    writeTypeInfo(w, o.type);
    writeValue(w, o.type, o.value);
}

} // namespace

Session::Session(QTcpSocket *socket, ServerState &state, int spid, QObject *parent)
    : QObject(parent), m_socket(socket), m_state(state), m_engine(std::make_unique<Engine>(state, spid)),
      m_link(std::make_unique<Link>(socket, state))
{
    // The socket came as a child of the QTcpServer. Listener::close deletes that server before it
    // drops the sessions, so without the new parent the socket would be gone when drop() uses it.
    m_socket->setParent(this);
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        send(m_delayed, std::move(m_delayedCuts));
        m_delayed.clear();
        m_delayedCuts.clear();
    });
    m_pace.setSingleShot(true);
    connect(&m_pace, &QTimer::timeout, this, [this] { pump(); });
    // While the pace timer runs, written bytes must not trigger the next piece, or the pause would
    // be cut short.
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (!m_pace.isActive())
            pump();
    });
    m_resume.setSingleShot(true);
    connect(&m_resume, &QTimer::timeout, this, [this] { resumeHeld(); });
    m_link->onMessage = [this](quint8 type, const QByteArray &payload) { onMessage(type, payload); };
    m_link->onFailure = [this](const QString &reason) {
        // An answer still waiting out its delay is given up once the link has failed.
        m_delay.stop();
        m_state.record(Received{m_engine->spid(), QStringLiteral("failure"), reason, {}, {}, {}, {}});
    };
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { m_link->readAvailable(); });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { emit finished(this); });
}

Session::~Session()
{
    // Balances streamStarted for a session destroyed in the middle of a reply, so the shared count
    // of running replies does not stay too high.
    if (m_streaming)
        m_state.streamEnded(false);
}

// Ends the connection at once and discards unsent bytes. Emptying m_held also ends the loop in
// resumeHeld when a held message caused the drop.
void Session::drop()
{
    m_delay.stop();
    m_resume.stop();
    m_held.clear();
    m_socket->abort();
}

void Session::onMessage(quint8 type, const QByteArray &payload)
{
    // A message that arrives after the stall has ended but before the timer fires must still queue
    // behind the held ones, hence the test of m_held as well as of the time left.
    if (!m_held.empty() || m_state.stallLeftMs() > 0) {
        m_held.emplace_back(type, payload);
        // The stall may have run out since the test above, so the timer gets at least one
        // millisecond.
        if (!m_resume.isActive())
            m_resume.start(qMax(1, m_state.stallLeftMs()));
        return;
    }
    handleMessage(type, payload);
}

void Session::resumeHeld()
{
    while (!m_held.empty()) {
        if (const int left = m_state.stallLeftMs(); left > 0) {
            m_resume.start(left);  // stalled again meanwhile
            return;
        }
        // Copied out and removed before it is handled, as the handler may clear m_held through
        // drop().
        const auto [type, payload] = m_held.front();
        m_held.erase(m_held.begin());
        handleMessage(type, payload);
    }
}

void Session::handleMessage(quint8 type, const QByteArray &payload)
{
    if (type == PktAttention) {
        onAttention();
        return;
    }
    // m_protection is empty until a pre-login has been answered, so a second one falls through to
    // the drop below, as does any other request ahead of the log-in.
    if (type == PktPrelogin && !m_loggedIn && m_protection.isEmpty()) {
        onPrelogin(payload);
        return;
    }
    if (type == PktLogin7 && !m_loggedIn) {
        onLogin(payload);
        return;
    }
    if (!m_loggedIn) {
        drop();
        return;
    }
    if (type == PktSqlBatch)
        onBatch(payload);
    else if (type == PktRpc)
        onRpc(payload);
    else if (type == PktTransMgr)
        onTransaction(payload);
    else
        send(tokensOf(Reply::error(50000, QStringLiteral("Unsupported request type %1.").arg(type)), false));
}

void Session::onPrelogin(const QByteArray &payload)
{
    const Agreement a = negotiate(clientEncryption(payload), m_state.tls != nullptr, m_state.behaviour().forceEncryption);
    const QStringList v = m_state.behaviour().version.split(QLatin1Char('.'));
    Writer data;
    Writer head;
    struct Opt { quint8 token; QByteArray bytes; };
    Writer ver;
    // The version "16.0.1000.6" goes out as 16, 0 and 1000. Its fourth part is not sent, and parts
    // that are absent or no numbers become 0.
    ver.u8(quint8(v.value(0).toInt()));
    ver.u8(quint8(v.value(1).toInt()));
    ver.u16be(quint16(v.value(2).toInt()));
    ver.u16(0);
    const Opt opts[] = {{0x00, ver.data}, {0x01, QByteArray(1, char(a.answer))}, {0x02, QByteArray(1, 0)}, {0x04, QByteArray(1, 0)}};
    // Offsets count from the start of the payload, so the table's size comes first: four entries
    // of five bytes and the end mark make 21. The six version bytes then lie at 21, and the next
    // option's value at 27.
    const int headLen = int(std::size(opts)) * 5 + 1;
    for (const Opt &o : opts) {
        head.u8(o.token);
        head.u16be(quint16(headLen + data.data.size()));
        head.u16be(quint16(o.bytes.size()));
        data.raw(o.bytes);
    }
    head.u8(0xFF);
    // Sent before startTls, so that the client can read this answer in plain form and learn from
    // it what to do next.
    send(head.data + data.data);
    m_protection = protectionName(a.protection);
    if (a.protection == Protection::LoginOnly || a.protection == Protection::All)
        m_link->startTls(*m_state.tls, a.protection == Protection::LoginOnly);
    if (a.protection == Protection::Refused) {
        m_state.record(Received{m_engine->spid(), QStringLiteral("failure"),
                                QStringLiteral("the client cannot cipher and the server forces encryption"), {}, {}, {}, {}});
        // Unlike drop(), this lets the answer already written go out before the connection closes.
        m_socket->disconnectFromHost();
    }
}

void Session::onLogin(const QByteArray &p)
{
    Reader r(p);
    // Variable fields are found through an offset and length pair at a fixed place in the message.
    // The offset counts from the start of the message and the length is in characters, which is
    // why the password reads twice as many bytes.
    auto field = [&](int at) {
        Reader f(p, at);
        const quint16 off = f.u16();
        const quint16 len = f.u16();
        Reader s(p, off);
        return std::make_pair(s, int(len));
    };
    Reader fixed(p, 8);
    const quint32 packetSize = fixed.u32();
    auto text = [&](int at) {
        auto [s, n] = field(at);
        return s.ucs2(n);
    };
    const QString user = text(40);
    auto [pw, pwLen] = field(44);
    QByteArray pass = pw.bytes(pwLen * 2);
    // Undoes the log-in packet's password scrambling, byte by byte: first the XOR, then the swap
    // of the two halves. 0xB3 becomes 0x16 and then 0x61, the letter "a".
    for (char &c : pass) {
        quint8 b = quint8(c) ^ 0xA5;
        c = char(quint8((b << 4) | (b >> 4)));
    }
    const QString password = QString(reinterpret_cast<const QChar *>(pass.constData()), pwLen);
    const QString database = text(68);
    m_login = user;
    // Counted and recorded before the checks, so refused log-ins show up too.
    m_state.countLogin();
    m_state.record(Received{m_engine->spid(), QStringLiteral("login"), user, {}, {}, database,
                            m_protection.isEmpty() ? protectionName(Protection::None) : m_protection});
    const Behaviour b = m_state.behaviour();
    const QString loginFailed = QStringLiteral("Login failed for user '%1'.").arg(user);
    Reply refusal;
    // With no log-in name configured, neither name nor password is compared. Otherwise both must
    // match exactly, case included.
    if (b.refuseLogins || (!b.login.isEmpty() && (b.login != user || b.password != password))) {
        refusal = Reply::error(18456, loginFailed, 14);
    } else {
        const QString db = database.isEmpty() ? m_state.defaultDatabase() : database;
        // An unknown database and the one set to be refused get the same pair of messages, 4060
        // and then 18456.
        if (!m_state.hasDatabase(db) || b.refusedDatabase.compare(db, Qt::CaseInsensitive) == 0) {
            refusal = Reply::error(4060, QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(db), 11);
            refusal.messages.push_back(Message{true, 18456, 1, 14, loginFailed, {}});
        } else {
            m_engine->use(db);
        }
    }
    if (refusal.failed()) {
        Writer w;
        for (const Message &m : refusal.messages)
            message(w, m);
        done(w, TokDone, DoneError);
        send(w.data);
        m_socket->disconnectFromHost();
        return;
    }
    // A requested size outside this range leaves the present one in force. This comes before the
    // answer is built, since the answer announces the size in use.
    if (packetSize >= 512 && packetSize <= 32767)
        m_packetSize = int(packetSize);
    Writer w;
    envChange(w, 1, m_engine->database(), QStringLiteral("master"));
    message(w, Message{false, 5701, 2, 0, QStringLiteral("Changed database context to '%1'.").arg(m_engine->database()), {}});
    envChangeBytes(w, 7, serverCollation(), {});
    envChange(w, 2, QStringLiteral("us_english"), {});
    message(w, Message{false, 5703, 1, 0, QStringLiteral("Changed language setting to us_english."), {}});
    const QStringList v = b.version.split(QLatin1Char('.'));
    Writer ack;
    ack.u8(1);
    ack.u8(0x74); ack.u8(0x00); ack.u8(0x00); ack.u8(0x04);
    ack.bVarChar(QStringLiteral("Microsoft SQL Server"));
    ack.u8(quint8(v.value(0).toInt()));
    ack.u8(quint8(v.value(1).toInt()));
    // The build number takes two bytes, high one first: 1000 is sent as 3 and 232.
    ack.u8(quint8(v.value(2).toInt() >> 8));
    ack.u8(quint8(v.value(2).toInt() & 0xFF));
    w.u8(TokLoginAck);
    w.u16(quint16(ack.data.size()));
    w.raw(ack.data);
    envChange(w, 4, QString::number(m_packetSize), QString::number(m_packetSize));
    done(w, TokDone, DoneFinal);
    // Set before send(), so that pump already applies the stream pause to this answer.
    m_loggedIn = true;
    send(w.data);
}

void Session::onBatch(const QByteArray &payload)
{
    Reader r(payload);
    skipAllHeaders(r);
    const QString sql = r.ucs2(r.left() / 2);
    Received rec{m_engine->spid(), QStringLiteral("batch"), sql, {}, {}, m_engine->database(), {}};
    // Recorded before the drop test and before anything runs, so a batch that costs the connection
    // is still on record but not carried out.
    m_state.record(rec);
    if (dropsOn(rec))
        return;
    static const QRegularExpression implicitRe(QStringLiteral("set implicit_transactions (on|off)"));
    const auto im = implicitRe.match(Engine::normalized(sql));
    if (im.hasMatch()) {
        // Turning the mode on opens a transaction right away. Turning it off only clears the flag
        // here; the batch itself still goes to the engine below.
        m_implicit = im.captured(1) == QLatin1String("on");
        if (m_implicit)
            m_engine->beginTransaction();
    }
    Reply reply = m_engine->batch(sql, {});
    // In implicit mode a batch that ended its transaction, such as a commit, is followed at once
    // by a new one.
    if (m_implicit && !m_engine->inTransaction())
        m_engine->beginTransaction();
    std::vector<int> cuts;
    const QByteArray tokens = tokensOf(reply, false, &cuts);
    answer(rec, tokens, std::move(cuts));
}

void Session::onTransaction(const QByteArray &payload)
{
    Reader r(payload);
    skipAllHeaders(r);
    const quint16 request = r.u16();
    Received rec{m_engine->spid(), QStringLiteral("transaction"), QString::number(request), {}, {}, m_engine->database(), {}};
    m_state.record(rec);
    Writer w;
    // The client knows a transaction by eight bytes holding its little-endian number. A begin
    // reports them as the new value, a commit or rollback as the old one. Other request numbers
    // get just the final done token.
    QByteArray descriptor(8, 0);
    if (request == 5) {          // begin
        m_engine->beginTransaction();
        qToLittleEndian(++m_transaction, descriptor.data());
        envChangeBytes(w, 8, descriptor, {});
    } else if (request == 7 || request == 8) {   // commit, rollback
        qToLittleEndian(m_transaction, descriptor.data());
        m_engine->endTransaction(request == 7);
        envChangeBytes(w, request == 7 ? 9 : 10, {}, descriptor);
        if (m_implicit)
            m_engine->beginTransaction();
    }
    done(w, TokDone, DoneFinal);
    answer(rec, w.data);
}

// Gives positional values the declared name at the same index, so for "@P1 int,@P2 int" a nameless
// second value becomes P2. Values with a name keep it, and surplus nameless ones stay nameless.
Reply Session::runPrepared(const Prepared &p, const std::vector<Value> &values)
{
    std::vector<Value> named = values;
    for (size_t i = 0; i < named.size(); ++i)
        if (named[i].name.isEmpty() && int(i) < p.names.size())
            named[i].name = p.names[int(i)];
    return m_engine->batch(p.statement, named);
}

Reply Session::rpcSpecial(int procId, std::vector<Value> params, Received &rec, std::vector<OutParam> &extraOuts)
{
    // Takes the control parameters off the front, leaving the statement's own values in params. A
    // missing one yields an empty Value, which reads as an empty text or 0.
    auto take = [&]() {
        Value v = params.empty() ? Value() : params.front();
        if (!params.empty())
            params.erase(params.begin());
        return v;
    };
    switch (procId) {
    case SpExecuteSql: {
        const Value stmt = take();
        const Value decl = take();
        rec.statement = stmt.value.toString();
        return runPrepared(Prepared{stmt.value.toString(), declaredNames(decl.value.toString())}, params);
    }
    case SpPrepare: case SpPrepExec: {
        const Value handle = take();
        const Value decl = take();
        const Value stmt = take();
        rec.statement = stmt.value.toString();
        // Handles count upwards and are not reused within the session, so one that was unprepared
        // cannot come to mean another statement.
        const int h = m_nextHandle++;
        m_prepared.insert(h, Prepared{stmt.value.toString(), declaredNames(decl.value.toString())});
        TypeInfo it;
        it.kind = Kind::Int;
        // The client learns the new handle from this output parameter, under the name it used or
        // "handle" when it gave none.
        extraOuts.push_back(OutParam{handle.name.isEmpty() ? QStringLiteral("handle") : handle.name, it, h});
        if (procId == SpPrepare)
            return Reply();
        return runPrepared(m_prepared.value(h), params);
    }
    case SpExecute: {
        const int h = take().value.toInt();
        const auto it = m_prepared.constFind(h);
        // Reached for a handle that was not prepared in this session or has been unprepared since.
        if (it == m_prepared.constEnd())
            return Reply::error(8179, QStringLiteral("Could not find prepared statement with handle %1.").arg(h));
        rec.statement = it->statement;
        return runPrepared(*it, params);
    }
    case SpUnprepare:
        m_prepared.remove(take().value.toInt());
        return Reply();
    case SpCursorOpen: {
        take();
        const Value stmt = take();
        rec.statement = stmt.value.toString();
        // The statement is run first, and whether it gives a result set decides the outcome: rows
        // are withheld in favour of error 16937. A statement that failed keeps its own errors.
        Reply r = m_engine->batch(stmt.value.toString(), {});
        if (!r.sets.empty() && !r.failed())
            return Reply::error(16937, QStringLiteral("A server cursor cannot be opened on the given statement or statements. "
                                                      "Use a default result set or client cursor."));
        TypeInfo it;
        it.kind = Kind::Int;
        // A cursor handle of 0 and zeroes for the rest go back when no cursor was opened.
        for (const char *n : {"cursor", "scrollopt", "ccopt", "rowcount"})
            extraOuts.push_back(OutParam{QLatin1String(n), it, 0});
        return r;
    }
    case SpCursorClose:
        return Reply();
    default:
        return Reply::error(50000, QStringLiteral("%1 is not served by this test server.").arg(procIdName(procId)));
    }
}

void Session::onRpc(const QByteArray &payload)
{
    Reader r(payload);
    skipAllHeaders(r);
    QByteArray tokens;
    std::vector<int> cuts;
    Received last;
    // One message may carry several calls. Each is run in turn, and their tokens are joined into a
    // single answer.
    while (r.left() > 0 && r.ok()) {
        const quint16 nameLen = r.u16();
        int procId = 0;
        QString name;
        // This length marks a call by number instead of by name. A special procedure called by its
        // name gets its number too, so both ways lead to rpcSpecial.
        if (nameLen == 0xFFFF) {
            procId = r.u16();
            name = procIdName(procId);
        } else {
            name = r.ucs2(nameLen);
            procId = procIdOf(name);
        }
        r.u16();   // option flags
        std::vector<Value> params;
        QString conversionError;
        while (r.left() > 0 && r.ok()) {
            // Looked at without being consumed: it is either a separator between calls or the
            // length byte of the next parameter's name.
            const quint8 next = quint8(payload[r.pos()]);
            if (next == 0x80 || next == 0xFF) {
                r.u8();
                break;
            }
            Value v;
            v.name = r.bVarChar();
            if (v.name.startsWith(QLatin1Char('@')))
                v.name = v.name.mid(1);
            v.output = (r.u8() & 0x01) != 0;
            QString error;
            if (!readTypeInfo(r, v.type) || !readValue(r, v.type, v.value, &error)) {
                // A reader no longer ok means a broken message. Otherwise the value merely failed
                // to convert, and reading goes on so that the following parameters and calls stay
                // in step; the first such error is the one reported.
                if (!r.ok())
                    break;
                if (conversionError.isEmpty())
                    conversionError = error;
            }
            params.push_back(v);
        }
        if (!r.ok()) {
            drop();
            return;
        }
        Received rec{m_engine->spid(), QStringLiteral("rpc"), name, {}, {}, m_engine->database(), {}};
        for (const Value &v : params)
            rec.params << v.value;
        std::vector<OutParam> extra;
        Reply reply;
        if (!conversionError.isEmpty()) {
            reply = Reply::error(2402, conversionError);
            // rpcSpecial does not run in this case, so the statement is picked here for the
            // record: first parameter of sp_executesql, third for the others, as in sp_prepare.
            if (procId)
                rec.statement = params.size() > 2 ? params[procId == SpExecuteSql ? 0 : 2].value.toString() : QString();
        } else if (procId) {
            reply = rpcSpecial(procId, params, rec, extra);
        } else {
            reply = m_engine->call(name, params);
        }
        // rpcSpecial fills in rec.statement, so recording and the drop test come after the call.
        // Unlike a batch, a call that matches the drop pattern has therefore already been carried
        // out.
        m_state.record(rec);
        if (dropsOn(rec))
            return;
        // Put ahead of the engine's own outputs, so the handle from sp_prepexec is output number
        // 0.
        for (OutParam &o : extra)
            reply.outs.insert(reply.outs.begin(), o);
        std::vector<int> own;
        const QByteArray more = tokensOf(reply, true, &own);
        // The offsets are relative to this call's tokens and have to be shifted by what earlier
        // calls wrote: offset 30 after 100 bytes becomes 130.
        for (int c : own)
            cuts.push_back(int(tokens.size()) + c);
        tokens += more;
        last = rec;
    }
    // The delay pattern is compared with the last call of the message alone, though the delay
    // holds back the whole answer.
    answer(last, tokens, std::move(cuts));
}

void Session::onAttention()
{
    m_state.record(Received{m_engine->spid(), QStringLiteral("attention"), {}, {}, {}, m_engine->database(), {}});
    // The attention is recorded by now, so a test can see it arrive although the reply goes on.
    if (m_state.behaviour().ignoreAttention)
        return;
    if (m_delay.isActive()) {
        // The waiting statement never answers: only its acknowledged cancel goes out.
        m_delay.stop();
        m_delayed.clear();
        m_delayedCuts.clear();
    }
    // What was still to come of the cancelled request (and anything behind it) is dropped.
    m_queued.clear();
    if (m_streaming) {
        cutStream();
        return;
    }
    // With nothing under way the cancel is still acknowledged, since the client waits for that.
    Writer w;
    done(w, TokDone, DoneAttn);
    send(w.data);
}

void Session::cutStream()
{
    // The reply ends at the first row not yet gone out whole; the rows before it arrived.
    int end = int(m_out.tokens.size());
    // The offsets ascend, so the first one at or past m_outAt is the nearest boundary. With 500
    // bytes sent and cuts at 480 and 620, bytes 500 to 619 still go out; a cut at exactly 500
    // sends none. Without a later cut the rest goes out whole.
    for (int c : m_out.cuts)
        if (c >= m_outAt) {
            end = c;
            break;
        }
    const quint16 spid = quint16(m_engine->spid());
    // Not marked as the last part, because the acknowledgement belongs to the same message and
    // closes it.
    if (end > m_outAt)
        m_link->sendPart(PktReply, m_out.tokens.mid(m_outAt, end - m_outAt), false, m_packetSize, spid);
    Writer w;
    done(w, TokDone, DoneAttn);
    m_link->sendPart(PktReply, w.data, true, m_packetSize, spid);
    m_pace.stop();
    endStream(true);
}

bool Session::dropsOn(const Received &rec) const
{
    const QString pattern = m_state.behaviour().dropPattern;
    // An empty pattern is contained in any text, so it has to be ruled out first. After true the
    // caller must return without answering, as the socket is already aborted.
    if (pattern.isEmpty() || !(rec.name.contains(pattern, Qt::CaseInsensitive) || rec.statement.contains(pattern, Qt::CaseInsensitive)))
        return false;
    const_cast<Session *>(this)->drop();
    return true;
}

void Session::answer(const Received &rec, const QByteArray &tokens, std::vector<int> cuts)
{
    const Behaviour b = m_state.behaviour();
    if (b.delayMs > 0 && !b.delayPattern.isEmpty()
        && (rec.name.contains(b.delayPattern, Qt::CaseInsensitive) || rec.statement.contains(b.delayPattern, Qt::CaseInsensitive))) {
        // Kept apart from the running stream until m_delay fires, so that an attention can still
        // withdraw it whole.
        m_delayed = tokens;
        m_delayedCuts = std::move(cuts);
        m_delay.start(b.delayMs);
        return;
    }
    send(tokens, std::move(cuts));
}

// A change of database goes out ahead of the messages, in the order the log-in answer uses too.
QByteArray Session::messageTokens(const Reply &r) const
{
    Writer w;
    if (!r.newDatabase.isEmpty())
        envChange(w, 1, r.newDatabase, QStringLiteral("master"));
    for (const Message &m : r.messages)
        message(w, m);
    return w.data;
}

// Writes a whole reply: messages, result sets, for a procedure its return status and outputs, and
// one final done token. That token carries the error flag if any message is an error. Offsets put
// into cuts count from the start of the returned bytes.
QByteArray Session::tokensOf(const Reply &r, bool rpc, std::vector<int> *cuts) const
{
    Writer w;
    w.raw(messageTokens(r));
    for (const ResultSet &s : r.sets)
        resultSet(w, s, rpc ? TokDoneInProc : TokDone, cuts);
    const quint16 status = r.failed() ? DoneError : DoneFinal;
    if (rpc) {
        if (r.returnStatus) {
            w.u8(TokReturnStatus);
            w.u32(quint32(*r.returnStatus));
        }
        int ordinal = 0;
        for (const OutParam &o : r.outs)
            returnValue(w, ordinal++, o);
        done(w, TokDoneProc, status);
    } else {
        // The count flag tells "0 rows touched" from "no count": rowCount 0 sets it, while -1
        // leaves it off and writes 0.
        done(w, TokDone, quint16(status | (r.rowCount >= 0 ? DoneCount : 0)), quint64(qMax(0, r.rowCount)));
    }
    return w.data;
}

void Session::send(const QByteArray &tokens, std::vector<int> cuts)
{
    // Tokens of two replies must not mix on the wire, so a reply waits here until endStream takes
    // it up.
    if (m_streaming) {
        m_queued.push_back(Outgoing{tokens, std::move(cuts)});
        return;
    }
    m_out = Outgoing{tokens, std::move(cuts)};
    m_outAt = 0;
    m_streaming = true;
    m_state.streamStarted();
    pump();
}

void Session::pump()
{
    // Bytes the socket may hold unsent before the reply waits for the client to read.
    constexpr qint64 Window = 64 * 1024;
    // Eight bytes of each packet are its header, so a packet size of 4096 leaves 4088 for tokens.
    const int room = m_packetSize - 8;
    // The pause does not apply before the log-in is complete.
    const int pause = m_loggedIn ? m_state.behaviour().streamPauseMs : 0;
    bool first = m_outAt == 0;
    while (m_streaming) {
        // endStream goes on to the next queued reply, which finds the socket closed as well, so
        // the queue empties and the count of streams stays balanced.
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            endStream(false);
            return;
        }
        // The first piece goes at once, so that a reply is under way before anything after it.
        if (!first && m_socket->bytesToWrite() > Window)
            return;
        first = false;
        const int left = int(m_out.tokens.size()) - m_outAt;
        // With a pause set, a piece is one packet. Otherwise it is up to sixteen, 65408 bytes at a
        // packet size of 4096, after which the unsent bytes are checked against Window again.
        const int n = pause > 0 ? std::min(left, room) : std::min(left, 16 * room);
        // Also true for a reply without tokens, which goes out as one empty closing part.
        const bool last = n == left;
        m_link->sendPart(PktReply, m_out.tokens.mid(m_outAt, n), last, m_packetSize, quint16(m_engine->spid()));
        m_outAt += n;
        if (last) {
            // This may start the next queued reply through send() and a nested pump(), so
            // m_streaming, m_out and m_outAt have to be read afresh on each turn of the loop.
            endStream(false);
        } else if (pause > 0) {
            m_pace.start(pause);
            return;
        }
    }
}

void Session::endStream(bool cut)
{
    if (!m_streaming)
        return;
    // Cleared before send() is called below, which would otherwise put the next reply back into
    // the queue.
    m_streaming = false;
    m_out = Outgoing{};
    m_outAt = 0;
    m_state.streamEnded(cut);
    if (m_queued.empty())
        return;
    // Moved out before the pop, as send() may come back here and change the queue.
    Outgoing next = std::move(m_queued.front());
    m_queued.pop_front();
    send(next.tokens, std::move(next.cuts));
}

} // namespace tds
