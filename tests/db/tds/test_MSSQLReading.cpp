// What the SQL Server module reads through unixODBC and FreeTDS against the TDS test server,
// compared with what the SQLite module reads from the same file: date-time columns of the
// online values, every plain statement the module can send, the history of a note, channel
// restrictions, the server versions it views and creates on, and servers named in freetds.conf.
#include "MssqlModuleFixture.h"

#include "db/QuorOnlineValuesRow.h"
#include "db/QuorProcDataset.h"
#include "db/mssql/QuorMssqlStatements.h"
#include "db/mssql/uQuorDMMSSQL.h"
#include "db/mssql/uQuorDMMSSQLEnum.h"
#include "db/mssql/uQuorDMMSSQLProcs.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"

#include <QDateTime>
#include <QFile>
#include <cstdlib>

using namespace quortest;

namespace {

class MssqlReading : public MssqlModuleFixture {
protected:
    void setVersion(const QString &AVersion)
    {
        tds::Behaviour b = server->behaviour();
        b.version = AVersion;
        server->setBehaviour(b);
    }

};

// A value of the statement's declared type for the walk.
QVariant sampleValue(const char *ATsqlType)
{
    const QString t = QString::fromLatin1(ATsqlType);
    if (t == QLatin1String("int"))
        return 1;
    if (t == QLatin1String("bit"))
        return true;
    if (t.startsWith(QLatin1String("datetime")))
        return QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    if (t.startsWith(QLatin1String("nvarchar(36)")))
        return QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    return QString::fromLatin1(TdsDbName);
}

// FREETDSCONF for the scope.
struct FreeTdsConfScope {
    explicit FreeTdsConfScope(const QString &AFile)
    {
        const char *old = std::getenv("FREETDSCONF");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("FREETDSCONF", AFile.toLocal8Bit().constData(), 1);
    }
    ~FreeTdsConfScope()
    {
        if (m_had)
            setenv("FREETDSCONF", m_old.c_str(), 1);
        else
            unsetenv("FREETDSCONF");
    }
    bool m_had = false;
    std::string m_old;
};

} // namespace

// The online values' sample dates arrive as date-times; every row reads the same date as the
// SQLite module reads from the same file, never day 0 (30 Dec 1899).
TEST_F(MssqlReading, OnlineValuesSampleDatesAreReadAsDateTimes)
{
    std::unique_ptr<TQuorDMBase> direct = sqliteModule(dbFile);
    TQuorProcDataset *wire = module->GetOnlineValuesProc();
    TQuorProcDataset *embedded = direct->GetOnlineValuesProc();
    ASSERT_TRUE(wire && embedded);
    wire->Open();
    embedded->Open();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_GT(embedded->Rows.RecordCount(), 0);
    ASSERT_EQ(wire->Rows.RecordCount(), embedded->Rows.RecordCount());
    const int col = wire->Rows.FieldIndex(QuorOnlineCol::SampleDateTime);
    ASSERT_GE(col, 0);
    EXPECT_EQ(wire->Rows.Value(0, col).metaType().id(), QMetaType::QDateTime) << "the server sends a date-time column";
    for (int r = 0; r < embedded->Rows.RecordCount(); ++r) {
        const TQuorOnlineValuesRow e(embedded->Rows, r);
        const int w = TQuorOnlineValuesRow::RowOf(wire->Rows, e.Id());
        ASSERT_GE(w, 0) << e.Id();
        const TDateTime got = TQuorOnlineValuesRow(wire->Rows, w).SampleDate();
        EXPECT_GT(got, dt::encodeDate(2000, 1, 1)) << "channel " << e.Id();
        EXPECT_EQ(dt::toMSecs(got), dt::toMSecs(e.SampleDate())) << "channel " << e.Id();
    }
}

// Every plain statement the module can send is answered by the test server: none comes back
// as a statement it does not know.
TEST_F(MssqlReading, EveryStatementOfTheModuleIsKnownToTheServer)
{
    std::unique_ptr<TQuorMssqlOdbcSession> s = std::make_unique<TQuorMssqlOdbcSession>(connString(), 5);
    int sent = 0;
    for (const TMssqlStatement &st : quormssql::statements()) {
        QVariantList binds;
        for (const char *t : st.ParamTypes)
            binds << sampleValue(t);
        const QStringList fills = st.Fills.isEmpty() ? QStringList{QString()} : st.Fills;
        for (const QString &fill : fills) {
            QString sql = QString::fromLatin1(st.Sql);
            if (!fill.isEmpty())
                sql = sql.arg(fill);
            try {
                s->Select(sql, binds);
                ++sent;
            } catch (const std::exception &e) {
                ADD_FAILURE() << st.Name << " (" << fill.toStdString() << "): " << e.what();
            }
        }
    }
    EXPECT_GT(sent, 40);
}

// A note that was changed has a history: it is read over the wire, newest first, with the
// insert dates the file holds.
TEST_F(MssqlReading, TheHistoryOfANoteIsReadOverTheWire)
{
    const TDateTime sample = dt::incMinute(fixtureT0(), 2);
    ASSERT_TRUE(module->InsUpdNote(chRec, "first", sample)) << errors.join('\n').toStdString();
    ASSERT_TRUE(module->InsUpdNote(chRec, "second", sample));
    ASSERT_TRUE(module->InsUpdNote(chRec, "third", sample));
    bool found = false;
    QString note, user;
    TDateTime inserted = 0;
    int idNote = -1;
    ASSERT_TRUE(module->ReadNote(chRec, found, sample, note, inserted, user, idNote));
    ASSERT_TRUE(found);
    EXPECT_EQ(note, "third");
    std::vector<TNote> wire, embedded;
    module->SelectNotesHistory(idNote, &wire);
    sqliteModule(dbFile)->SelectNotesHistory(idNote, &embedded);
    ASSERT_EQ(wire.size(), 2u);
    ASSERT_EQ(wire.size(), embedded.size());
    EXPECT_EQ(wire[0].NoteText, "second");
    EXPECT_EQ(wire[1].NoteText, "first");
    for (std::size_t i = 0; i < wire.size(); ++i) {
        EXPECT_EQ(wire[i].NoteText, embedded[i].NoteText);
        EXPECT_EQ(wire[i].UserStr, embedded[i].UserStr);
        EXPECT_GT(wire[i].InsertDate, dt::encodeDate(2000, 1, 1));
        EXPECT_EQ(dt::toMSecs(wire[i].InsertDate), dt::toMSecs(embedded[i].InsertDate));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A restriction naming a channel that the list lacks is passed over: the channels after it
// are still marked, the others stay as they were, and nothing is reported.
TEST_F(MssqlReading, ChannelRestrictionsSkipIdsTheListLacks)
{
    std::unique_ptr<TQuorDMBase> writer = sqliteModule(dbFile);
    TQuorDANConf conf;
    conf.Name = QStringLiteral("restricted");
    int idConf = 0;
    ASSERT_TRUE(writer->DANInsertConf(conf, idConf));
    for (int id : {int(chRec), int(chBin), int(chSens)})
        writer->DANInsDelChanRestrict(idConf, id, true, 0, false);
    writer->DANInsDelChanRestrict(idConf, chAlarm, false, 0, false);

    TQuorChannelInfoList list;
    module->LoadChannels(&list, true, 0);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The lowest restricted id comes back first and is not in the list.
    list.Delete(list.GetIndexByDbIdChannel(chRec));
    module->GetDANChanRestricts(idConf, true, &list);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    std::vector<int> selected;
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]->Selected)
            selected.push_back(list[i]->GetDbIdChannel());
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<int>{chBin, chSens}));
}

// SQL Server 2008 and 2008 R2 (10.x) are viewed; only a creation from the script, which needs
// 2012 (11.0), is refused, and says why. 9.x is refused as before.
TEST_F(MssqlReading, ServerVersionTenIsViewedButNotCreatedOn)
{
    const struct {
        const char *version;
        int testServer;
    } cases[] = {{"9.0.5000.0", 1}, {"10.0.1600.22", 0}, {"10.50.6000.34", 0}, {"11.0.2100.60", 0}, {"16.0.1000.6", 0}};
    for (const auto &c : cases) {
        setVersion(QString::fromLatin1(c.version));
        EXPECT_EQ(module->TestServer(params()), c.testServer) << c.version;
    }

    setVersion(QStringLiteral("10.50.6000.34"));
    EXPECT_EQ(module->ConnectAndVerify(), 2);
    QString guid;
    module->GetDbGuid(guid);
    EXPECT_FALSE(guid.isEmpty());
    TQuorProcDataset *online = module->GetOnlineValuesProc();
    online->Open();
    EXPECT_GT(online->Rows.RecordCount(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    TConnParams fresh = params(QStringLiteral("QuorOn2008"));
    try {
        module->CreateDb(fresh);
        ADD_FAILURE() << "a database was created on a 10.50 server";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Microsoft SQL Server 2012 (11.0)")) << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("10.50.6000.34")) << e.what();
    }
    EXPECT_FALSE(server->state().hasDatabase("QuorOn2008"));
    // A database made elsewhere but empty is refused the script too, before any batch is sent.
    server->clearReceived();
    setVersion(QStringLiteral("11.0.2100.60"));
    module->CreateDb(fresh);
    ASSERT_TRUE(server->state().hasDatabase("QuorOn2008"));
    setVersion(QStringLiteral("10.0.1600.22"));
    try {
        module->CreateDbObjects(fresh, nullptr, nullptr);
        ADD_FAILURE() << "the script ran on a 10.0 server";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("[Error occured when creating database objects]A database can be created")) << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Microsoft SQL Server 2012 (11.0)")) << e.what();
    }
    EXPECT_EQ(module->IsDbEmpty(fresh), true);
    setVersion(QStringLiteral("11.0.2100.60"));
    EXPECT_FALSE(module->CreateDbObjects(fresh, nullptr, nullptr));
    EXPECT_EQ(module->VerifyAllObjects(fresh), 0);
}

// A server the search finds in freetds.conf connects by that name: FreeTDS takes the host and
// the port from the file (here loopback and the test server's port).
TEST_F(MssqlReading, AServerNamedInFreeTdsConfConnectsByItsName)
{
    const QString conf = dir.file("freetds.conf");
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[global]\n\ttds version = auto\n[QuorLoopback]\n\thost = 127.0.0.1\n\tport = %1\n"
                           "[QuorOld]\n\thost = 127.0.0.1\n\tport = %1\n\ttds version = 5.0\n")
                .arg(server->port())
                .toUtf8());
    f.close();
    FreeTdsConfScope scope(conf);

    TQuorSqlServerEnumOptions o;
    o.OdbcIniFiles = {dir.file("no-odbc.ini")};
    o.BrowserTimeoutMs = 0;
    const QStringList offered = quorsqlenum::enumServers(o);
    ASSERT_TRUE(offered.contains("QuorLoopback")) << offered.join(';').toStdString();
    EXPECT_FALSE(offered.contains("QuorOld"));

    for (const QString &name : {QStringLiteral("QuorLoopback"), QStringLiteral(" quorloopback ")}) {
        TConnParams p = params();
        p.Server = name;
        EXPECT_TRUE(quorodbc::connectionString(p).contains(QStringLiteral("Servername={%1}").arg(name.trimmed())))
            << quorodbc::connectionString(p).toStdString();
        EXPECT_EQ(module->TestServer(p), 0) << name.toStdString();
        EXPECT_EQ(module->TestDbAccess(p), 4) << name.toStdString();
    }
    // Anything else is still a host, with its port.
    TConnParams host = params();
    EXPECT_TRUE(quorodbc::connectionString(host).contains(QStringLiteral("Server={127.0.0.1,%1}").arg(server->port())));
    EXPECT_FALSE(quorodbc::connectionString(host).contains(QStringLiteral("Servername")));
}
