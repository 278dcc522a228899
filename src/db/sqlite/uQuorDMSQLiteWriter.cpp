// The SQLite module's writer side: readings one at a time and in batches, devices, channels,
// processes and user PINs, as the acquisition service stores them. Every value is a bound
// parameter. A reading is stored only on a channel of its own data type; a reading whose
// channel already holds one at the same time is not stored again (a single insert answers
// False, a batch counts it as skipped).
#include "db/sqlite/uQuorDMSQLite.h"

#include "db/QuorBatchBlob.h"
#include "db/sqlite/QuorSqliteModuleUtil.h"
#include "model/QuorExceptions.h"

#include <QSqlError>
#include <QSqlQuery>
#include <map>

using namespace quorsqlite;

namespace {

// Where readings of one kind are stored: the table, its columns in the order of the values
// given, the database data type of the channels it accepts, and the kind's name in errors.
struct TReadingKind {
    // Table and column names go into the SQL text itself, because only values can be bound, so
    // they must stay compile-time constants.
    const char *Table;
    // The first column must be id_virtual_channel: TReadingInserter::Insert takes the channel to
    // check from the first value. The number of commas here decides how many placeholders the
    // statement gets.
    const char *Columns;
    // Compared with tabVirtualChannels.id_data_type before a row is written. rqChannelDataType and
    // InsertLoggerChannel give new channels these same numbers, so a change here must be made
    // there and in the stored channels too.
    int DbDataType;
    const char *Name;
};

// Here the record type stands between the time and the source, while in the other kinds the source
// follows the time directly. rqAnalogValues keeps the same order.
const TReadingKind kRqAnalog{"tabRqDataAnalog",
                             "id_virtual_channel, date_time, id_rq_analog_record_type, id_source, id_rq_process, value, "
                             "interrupt, alarm_1, alarm_2", 1, "RQ analog"};
const TReadingKind kRqBinary{"tabRqDataBinary",
                             "id_virtual_channel, date_time, id_source, state, interrupt, alarm_1, alarm_2", 2, "RQ binary"};
// Two columns have nearly the same name: state is a single flag, states is the four-byte value
// built by rqAlarmStates.
const TReadingKind kRqAlarm{"tabRqAlarms",
                            "id_virtual_channel, date_time, id_source, id_rq_user_pin, state, rec_end, pwr_dn, keyb, pc, "
                            "states, interrupt, alarm_1, alarm_2", 3, "RQ alarm"};
// The data types of the two Logger kinds are also what InsertLoggerChannel gives to a channel, so
// registering and storing cannot disagree.
const TReadingKind kLoggerAnalog{"tabLoggerDataAnalog", "id_virtual_channel, date_time, id_source, value, interrupt", 7,
                                 "Logger analog"};
const TReadingKind kLoggerBinary{"tabLoggerDataBinary", "id_virtual_channel, date_time, id_source, state, interrupt", 8,
                                 "Logger binary"};

// One prepared insert of a reading kind, reused for every row of a batch. A row whose channel
// and time are stored already is ignored; a channel of another data type is refused.
class TReadingInserter {
public:
    // The kind is kept by reference and must outlive the inserter; the constants above do. The
    // statement is prepared once here, so a wrong table or column name fails before any row is
    // handled.
    TReadingInserter(const QSqlDatabase &db, const TReadingKind &kind) : m_db(db), m_kind(kind), m_insert(db)
    {
        const QString cols = QString::fromLatin1(kind.Columns);
        // One placeholder more than there are commas. The Logger analog kind has five columns and
        // four commas: four times "?, " and a final "?" give five.
        const QString marks = QStringLiteral("?, ").repeated(int(cols.count(QLatin1Char(',')))) + QStringLiteral("?");
        // OR IGNORE turns a clash with a unique key into a row that is not written instead of an
        // error. Recognising a repeated reading therefore rests on the table having a unique key
        // over channel and time.
        if (!m_insert.prepare(QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                                  .arg(QString::fromLatin1(kind.Table), cols, marks)))
            throw EQuorSqlite(m_insert.lastError().text());
    }
    // True when stored, False when the channel already holds a reading at that time.
    bool Insert(const QVariantList &values)
    {
        // The check comes before binding and executing, so a reading for a channel of the wrong
        // type never reaches the table.
        CheckChannel(values.at(0).toInt());
        // Binding is by position, so the list must have as many values as the kind has columns, in
        // the same order. Each call overwrites every value of the row before, and nothing carries
        // over.
        for (int i = 0; i < values.size(); ++i)
            m_insert.bindValue(i, values[i]);
        if (!m_insert.exec())
            throw EQuorSqlite(m_insert.lastError().text());
        // A stored row affects one row and an ignored one affects none, so this count is the only
        // sign that tells the two apart.
        return m_insert.numRowsAffected() > 0;
    }

private:
    // The verdict on a channel is looked up once and kept as long as the inserter lives: a batch
    // of 1000 rows on three channels costs three queries. A change of the channel's type during
    // that time would not be noticed.
    void CheckChannel(int id)
    {
        auto it = m_checked.find(id);
        if (it == m_checked.end()) {
            const TQuorRowSet r = selectSql(m_db, QStringLiteral(
                "SELECT id_data_type FROM tabVirtualChannels WHERE id_virtual_channel = ?"), {id});
            // An unknown channel returns no record and is kept as false, so it raises the same
            // error as one of another type. The record count is tested first so that no value is
            // read from an empty result.
            it = m_checked.emplace(id, r.RecordCount() == 1 && r.Value(0, 0).toInt() == m_kind.DbDataType).first;
        }
        if (!it->second)
            throw EQuorSqlite(QStringLiteral("Channel %1 is not a %2 channel").arg(id).arg(QLatin1String(m_kind.Name)));
    }

    // A QSqlDatabase is a handle, so this copy works on the caller's connection and takes part in
    // the transaction opened on it.
    QSqlDatabase m_db;
    const TReadingKind &m_kind;
    QSqlQuery m_insert;
    std::map<int, bool> m_checked;
};

// The four state bytes of an RQ alarm from its two alarm words, each high byte first.
QByteArray rqAlarmStates(quint16 AAlarms1, quint16 AAlarms2)
{
    QByteArray b(4, '\0');
    // For example, the words 0x1234 and 0x00FF give the bytes 12 34 00 FF. The shifts fix the
    // order whatever the byte order of the machine.
    b[0] = char(AAlarms1 >> 8);
    b[1] = char(AAlarms1 & 0xFF);
    b[2] = char(AAlarms2 >> 8);
    b[3] = char(AAlarms2 & 0xFF);
    return b;
}

// This and the four functions below turn a row into the value list of one kind. Single inserts and
// batches both go through them, so a reading is stored alike either way. The order must be that of
// the kind's Columns, which the compiler cannot check.
QVariantList rqAnalogValues(int AIdSource, const QuorBatchBlob::TRqAnalogRow &r)
{
    return {r.IdVirtualChannel, toDbTime(r.DateTime), int(r.IdRqAnalogRecordType), AIdSource, nullIfZero(r.IdRqProcess),
            r.Value, flag(r.Interrupt), flag(r.Alarm1), flag(r.Alarm2)};
}
QVariantList rqBinaryValues(int AIdSource, const QuorBatchBlob::TRqBinaryRow &r)
{
    return {r.IdVirtualChannel, toDbTime(r.DateTime), AIdSource, flag(r.State), flag(r.Interrupt), flag(r.Alarm1),
            flag(r.Alarm2)};
}
// The row's first alarm flag follows the record's state (the device is in alarm), as the
// online values read it; the second is not used by alarm records.
QVariantList rqAlarmValues(int AIdSource, const QuorBatchBlob::TRqAlarmRow &r)
{
    // r.State is given twice, in fifth place for state and in twelfth for alarm_1, so a record
    // with State set has both columns set. alarm_2 is false in every row.
    return {r.IdVirtualChannel, toDbTime(r.DateTime), AIdSource, nullIfZero(r.IdRqUserPin), flag(r.State),
            flag(r.RecEnd), flag(r.PwrDn), flag(r.Keyb), flag(r.Pc), rqAlarmStates(r.Alarms1, r.Alarms2),
            flag(r.Interrupt), flag(r.State), flag(false)};
}
QVariantList loggerAnalogValues(int AIdSource, const QuorBatchBlob::TLoggerAnalogRow &r)
{
    return {r.IdVirtualChannel, toDbTime(r.DateTime), AIdSource, r.Value, flag(r.Interrupt)};
}
QVariantList loggerBinaryValues(int AIdSource, const QuorBatchBlob::TLoggerBinaryRow &r)
{
    return {r.IdVirtualChannel, toDbTime(r.DateTime), AIdSource, flag(r.State), flag(r.Interrupt)};
}

// A batch: the blob is decoded (its length checked) before anything is written, then every row
// is stored in one transaction, all or nothing. AOut1 rows inserted, AOut2 rows skipped.
template <class TRow, class TDecode, class TValues>
void runBatch(const QSqlDatabase &ADb, const TReadingKind &AKind, const char *AFailText, int AIdSource, int ARowsCnt,
              const QByteArray &AEncData, TDecode ADecode, TValues AValues, int &AOut1, int &AOut2)
{
    // Whatever fails inside, from decoding to the commit, leaves as one EQuorSrvFeed that starts
    // with the batch's own text.
    try {
        std::vector<TRow> rows;
        QString error;
        // A blob that cannot be decoded is refused while no transaction is open, so there is
        // nothing to roll back.
        if (!ADecode(ARowsCnt, AEncData, rows, error))
            throw EQuorSqlite(error);
        // transaction(), commit() and rollback() are not const, hence a copy of the handle; it
        // still means the same connection.
        QSqlDatabase db = ADb;
        if (!db.transaction())
            throw EQuorSqlite(db.lastError().text());
        int inserted = 0, skipped = 0;
        try {
            // Created inside the transaction, so the channel lookups and the inserts see the same
            // state of the database. When an error unwinds this block, the prepared statement is
            // gone before the rollback runs.
            TReadingInserter ins(db, AKind);
            // The conditional picks the counter to raise: ten rows of which two are stored already
            // give 8 and 2. A reading that occurs twice within the batch is inserted once and
            // skipped once. A row on a channel of the wrong type is not skipped; it throws and
            // undoes the whole batch.
            for (const TRow &r : rows)
                (ins.Insert(AValues(AIdSource, r)) ? inserted : skipped) += 1;
            // A failed commit throws into the handler below, so it is rolled back like a failed
            // row.
            if (!db.commit())
                throw EQuorSqlite(db.lastError().text());
        } catch (...) {
            db.rollback();
            // Rethrown unchanged, so that the outer handler can report the original cause.
            throw;
        }
        // Set only after the commit; on failure the caller's variables keep the values they had.
        AOut1 = inserted;
        AOut2 = skipped;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QString::fromLatin1(AFailText) + causeOf(e));
    }
}

// The device type of a serial number, 0 when the device is unknown.
int devTypeOf(const QSqlDatabase &db, int ASerialNumber)
{
    const TQuorRowSet r = selectSql(db, QStringLiteral("SELECT id_dev_type FROM tabDevices WHERE serial_number = ?"),
                                    {ASerialNumber});
    // Zero stands for "no such device", so it cannot serve as a real device type.
    return r.RecordCount() == 1 ? r.Value(0, 0).toInt() : 0;
}

// Device types of the two device families the writer operations register.
constexpr int kRqDevType = 1;
constexpr int kLoggerDevType = 5;

// Adds a device of the family, or renames an existing one of the same family; a device of
// another type under that serial number is refused.
void upsertDevice(const QSqlDatabase &db, int ADevType, int ASerialNumber, const QString &AName,
                  const QVariant &AProductionDate, const QVariant &AProductionSerie, int ACode, int AIdSource)
{
    // The stored type decides between refusing, inserting and updating, and it is read before
    // anything is written.
    const int existing = devTypeOf(db, ASerialNumber);
    // For example, a serial number stored with type 5 is refused when InsertRq passes type 1;
    // letting it through would put an RQ's data on a Logger's record.
    if (existing != 0 && existing != ADevType)
        throw EQuorSqlite(QStringLiteral("Device %1 exists with another device type").arg(ASerialNumber));
    // The two statements take their values in different orders: the serial number is first in the
    // insert and last in the update. The update leaves the device type out because it is already
    // known to be equal. It replaces all other fields, also with nulls.
    if (existing == 0)
        execSql(db, QStringLiteral(
            "INSERT INTO tabDevices (serial_number, id_dev_type, dev_name, production_date, production_serie, dev_code, "
            "id_source) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {ASerialNumber, ADevType, AName, AProductionDate, AProductionSerie, ACode, AIdSource});
    else
        execSql(db, QStringLiteral(
            "UPDATE tabDevices SET dev_name = ?, production_date = ?, production_serie = ?, dev_code = ?, id_source = ? "
            "WHERE serial_number = ?"),
            {AName, AProductionDate, AProductionSerie, ACode, AIdSource, ASerialNumber});
}

// The fields of a record channel as the writer operations give them.
struct TChannelFields {
    int SerialNumber = 0;
    int PhysChanNumber = 0;
    int DbDataType = 0;
    QString Description, DataUnit, BinDesc0, BinDesc1;
    int DecimalPlaces = 0;
    bool Computed = false;
    // Left unset, these are invalid variants and are stored as NULL. InsertLoggerChannel leaves
    // them so, and keeps the defaults of the two process fields below as well.
    QVariant ModClass, Nelinf, UnitCode;
    bool ProcessesEnabled = false;
    int ProcessNumEnabled = 0;
    int IdSource = 0;
};

// Get or create the record channel (serial, physical number) of a device of type ADevType: a
// known one has its descriptions brought up to date, unless its data type differs (refused, as
// its stored readings would no longer fit). Returns the channel id.
int upsertRecordChannel(const QSqlDatabase &db, int ADevType, const TChannelFields &c)
{
    // An unknown device has type 0, which is neither family's type, so a missing device and one of
    // the other family are refused alike.
    if (devTypeOf(db, c.SerialNumber) != ADevType)
        throw EQuorSqlite(QStringLiteral("Device %1 not found").arg(c.SerialNumber));
    // Only channels with is_online = 0 are considered, and the lowest id wins, so repeated calls
    // settle on the same channel. The insert below does not set is_online; the next call finds the
    // new channel only if that column defaults to 0.
    const TQuorRowSet r = selectSql(db, QStringLiteral(
        "SELECT id_virtual_channel, id_data_type FROM tabVirtualChannels "
        "WHERE serial_number = ? AND phys_chan_number = ? AND is_online = 0 ORDER BY id_virtual_channel LIMIT 1"),
        {c.SerialNumber, c.PhysChanNumber});
    // These twelve values serve both statements: the update appends the id, the insert puts serial
    // number, physical number and data type in front. A field added here must take the same place
    // in both SQL texts.
    const QVariantList fields{c.Description, c.DataUnit, c.DecimalPlaces, c.BinDesc0, c.BinDesc1, flag(c.Computed),
                              c.ModClass, c.Nelinf, c.UnitCode, flag(c.ProcessesEnabled), c.ProcessNumEnabled,
                              c.IdSource};
    if (r.RecordCount() == 1) {
        const int id = r.Value(0, 0).toInt();
        // Tested before the update, so a refused channel keeps its old descriptions.
        if (r.Value(0, 1).toInt() != c.DbDataType)
            throw EQuorSqlite(QStringLiteral("Channel %1 exists with another data type").arg(id));
        execSql(db, QStringLiteral(
            "UPDATE tabVirtualChannels SET chan_name = ?, data_unit = ?, decimal_places = ?, bin_desc_0 = ?, bin_desc_1 = ?, "
            "computed = ?, mod_class = ?, nelinf = ?, unit_code = ?, processes_enabled = ?, process_num_enabled = ?, "
            "id_source = ? WHERE id_virtual_channel = ?"), fields + QVariantList{id});
        return id;
    }
    execSql(db, QStringLiteral(
        "INSERT INTO tabVirtualChannels (serial_number, phys_chan_number, id_data_type, chan_name, data_unit, decimal_places, "
        "bin_desc_0, bin_desc_1, computed, mod_class, nelinf, unit_code, processes_enabled, process_num_enabled, id_source) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        QVariantList{c.SerialNumber, c.PhysChanNumber, c.DbDataType} + fields);
    // The row id is kept per connection, so this must run on the same connection directly after
    // the insert, with no other insert between.
    return selectSql(db, QStringLiteral("SELECT last_insert_rowid()")).Value(0, 0).toInt();
}

// The data type of an RQ channel: physical channel 17 carries the device's alarms; a channel
// with two-state texts and no unit is two-state; anything else analog.
int rqChannelDataType(const TQuorRqChannelRec &c)
{
    // This test comes first, so channel 17 gets type 3 even if it has two-state texts.
    if (c.PhysChanNumber == 17)
        return 3;
    // No unit and the text "Off" gives 2; the same text with a unit gives 1, and so does a channel
    // with neither. A known channel that gains a unit thus moves from 2 to 1, and
    // upsertRecordChannel then refuses it.
    if (c.DataUnit.isEmpty() && (!c.BinDesc0.isEmpty() || !c.BinDesc1.isEmpty()))
        return 2;
    return 1;
}

} // namespace

// ---- single readings ----

bool TQuorDMSQLite::InsertRqDataAnalog(int AIdVirtualChannel, quint8 AIdRqAnalogRecordType, TDateTime ADateTime,
                                       int AIdSource, int AIdRqProcess, double AValue, bool AInterrupt, bool AAlarm1,
                                       bool AAlarm2)
{
    try {
        // The inserter lives for this one call, so the statement is prepared and the channel
        // looked up each time; many readings are better sent as a batch. The braced list fills the
        // row by position and must follow the order of the row's members, which is not that of the
        // columns.
        return TReadingInserter(MainConn().Db(), kRqAnalog)
            .Insert(rqAnalogValues(AIdSource, {AIdVirtualChannel, AIdRqAnalogRecordType, ADateTime, AIdRqProcess, AValue,
                                               AInterrupt, AAlarm1, AAlarm2}));
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert RQ analog data]") + causeOf(e));
    }
}

bool TQuorDMSQLite::InsertRqDataBinary(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, bool AState,
                                       bool AInterrupt, bool AAlarm1, bool AAlarm2)
{
    try {
        // False here means only that the reading was stored already; a wrong channel or a database
        // error is thrown.
        return TReadingInserter(MainConn().Db(), kRqBinary)
            .Insert(rqBinaryValues(AIdSource, {AIdVirtualChannel, ADateTime, AState, AInterrupt, AAlarm1, AAlarm2}));
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert RQ binary data]") + causeOf(e));
    }
}

bool TQuorDMSQLite::InsertRqAlarm(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, int AIdRqUserPin,
                                  bool AState, bool ARecEnd, bool APwrDn, bool AKeyb, bool APc, quint16 AAlarms1,
                                  quint16 AAlarms2, bool AInterrupt)
{
    try {
        // The two alarm words are passed on as numbers; rqAlarmValues turns them into the stored
        // bytes.
        return TReadingInserter(MainConn().Db(), kRqAlarm)
            .Insert(rqAlarmValues(AIdSource, {AIdVirtualChannel, ADateTime, AIdRqUserPin, AState, ARecEnd, APwrDn, AKeyb,
                                              APc, AAlarms1, AAlarms2, AInterrupt}));
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert RQ alarm]") + causeOf(e));
    }
}

bool TQuorDMSQLite::InsertLoggerDataAnalog(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, double AValue,
                                           bool AInterrupt)
{
    try {
        return TReadingInserter(MainConn().Db(), kLoggerAnalog)
            .Insert(loggerAnalogValues(AIdSource, {AIdVirtualChannel, ADateTime, AValue, AInterrupt}));
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert analog data of Logger]") + causeOf(e));
    }
}

bool TQuorDMSQLite::InsertLoggerDataBinary(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, bool AState,
                                           bool AInterrupt)
{
    try {
        return TReadingInserter(MainConn().Db(), kLoggerBinary)
            .Insert(loggerBinaryValues(AIdSource, {AIdVirtualChannel, ADateTime, AState, AInterrupt}));
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert binary data of Logger]") + causeOf(e));
    }
}

// ---- batches ----

void TQuorDMSQLite::InsertLoggerDataAnalogBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                                int &AOut2)
{
    // Kind, decoder and value function must belong together. The compiler matches the last two
    // through the row type but does not tie the kind to them; a wrong kind would show only at run
    // time.
    runBatch<QuorBatchBlob::TLoggerAnalogRow>(MainConn().Db(), kLoggerAnalog, "[Cannot insert batch of analog Logger data]",
                                              AIdSource, ARowsCnt, AEncData, QuorBatchBlob::DecodeLoggerAnalog,
                                              loggerAnalogValues, AOut1, AOut2);
}

void TQuorDMSQLite::InsertLoggerDataBinaryBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                                int &AOut2)
{
    runBatch<QuorBatchBlob::TLoggerBinaryRow>(MainConn().Db(), kLoggerBinary, "[Cannot insert batch of binary Logger data]",
                                              AIdSource, ARowsCnt, AEncData, QuorBatchBlob::DecodeLoggerBinary,
                                              loggerBinaryValues, AOut1, AOut2);
}

void TQuorDMSQLite::InsertRqDataAnalogBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                            int &AOut2)
{
    runBatch<QuorBatchBlob::TRqAnalogRow>(MainConn().Db(), kRqAnalog, "[Cannot insert batch of analog RQ data]", AIdSource,
                                          ARowsCnt, AEncData, QuorBatchBlob::DecodeRqAnalog, rqAnalogValues, AOut1, AOut2);
}

void TQuorDMSQLite::InsertRqDataBinaryBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                            int &AOut2)
{
    runBatch<QuorBatchBlob::TRqBinaryRow>(MainConn().Db(), kRqBinary, "[Cannot insert batch of binary RQ data]", AIdSource,
                                          ARowsCnt, AEncData, QuorBatchBlob::DecodeRqBinary, rqBinaryValues, AOut1, AOut2);
}

void TQuorDMSQLite::InsertRqAlarmBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1, int &AOut2)
{
    // Alarm rows pass through rqAlarmValues too, so alarm_1 follows the state exactly as with
    // InsertRqAlarm.
    runBatch<QuorBatchBlob::TRqAlarmRow>(MainConn().Db(), kRqAlarm, "[Cannot insert batch of RQ alarms]", AIdSource,
                                         ARowsCnt, AEncData, QuorBatchBlob::DecodeRqAlarm, rqAlarmValues, AOut1, AOut2);
}

// ---- devices, channels, processes, PINs ----

bool TQuorDMSQLite::InsertLogger(int ASerialNumber, const QString &AName, int ACode, int AIdSource)
{
    try {
        // The name is cut to 32 characters. Production date and serie are passed as nulls, so
        // registering a known Logger again also sets these two columns to null.
        upsertDevice(MainConn().Db(), kLoggerDevType, ASerialNumber, AName.left(32), QVariant(QMetaType(QMetaType::Double)),
                     QVariant(QMetaType(QMetaType::QString)), ACode, AIdSource);
        // The result is true whether the device was added or updated; failures are thrown, never
        // returned as false.
        return true;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert Logger]") + causeOf(e));
    }
}

bool TQuorDMSQLite::InsertRq(const TQuorRqDeviceRec &ADevice)
{
    try {
        upsertDevice(MainConn().Db(), kRqDevType, ADevice.SerialNumber, ADevice.Name, ADevice.ProductionDate,
                     ADevice.ProductionSerie, ADevice.Code, ADevice.IdSource);
        return true;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert RQ]") + causeOf(e));
    }
}

bool TQuorDMSQLite::InsertLoggerChannel(int ASerialNumber, int APhysChanNumber, const QString &ADescription,
                                        const QString &ADataUnit, int ADecimalPlaces, bool AComputed,
                                        const QString &ABinDesc0, const QString &ABinDesc1, int AChannelKind,
                                        int AIdSource, int &AIdVirtualChannel, int &AIdDataType)
{
    try {
        TChannelFields c;
        c.SerialNumber = ASerialNumber;
        c.PhysChanNumber = APhysChanNumber;
        // Kind 1 gives data type 8; every other value, not just 0, gives 7.
        c.DbDataType = AChannelKind == 1 ? kLoggerBinary.DbDataType : kLoggerAnalog.DbDataType;
        // Texts are cut to 20, 10 and 16 characters; shorter ones stay as they are.
        c.Description = ADescription.left(20);
        c.DataUnit = ADataUnit.left(10);
        c.DecimalPlaces = ADecimalPlaces;
        c.Computed = AComputed;
        c.BinDesc0 = ABinDesc0.left(16);
        c.BinDesc1 = ABinDesc1.left(16);
        c.IdSource = AIdSource;
        // The device must have been registered as a Logger before. If this throws, neither output
        // is changed.
        AIdVirtualChannel = upsertRecordChannel(MainConn().Db(), kLoggerDevType, c);
        AIdDataType = c.DbDataType;
        return true;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert channel of Logger]") + causeOf(e));
    }
}

bool TQuorDMSQLite::InsertRqChannel(const TQuorRqChannelRec &AChannel, int &AIdVirtualChannel, int &AIdDataType)
{
    try {
        TChannelFields c;
        c.SerialNumber = AChannel.SerialNumber;
        c.PhysChanNumber = AChannel.PhysChanNumber;
        // The type is derived from the channel's own fields, not given by the caller, who learns
        // it from AIdDataType.
        c.DbDataType = rqChannelDataType(AChannel);
        c.Description = AChannel.Description;
        c.DataUnit = AChannel.DataUnit;
        c.DecimalPlaces = AChannel.DecimalPlaces;
        c.BinDesc0 = AChannel.BinDesc0;
        c.BinDesc1 = AChannel.BinDesc1;
        c.ModClass = AChannel.ModClass;
        c.Nelinf = AChannel.Nelinf;
        c.UnitCode = AChannel.UnitCode;
        c.ProcessesEnabled = AChannel.ProcessesEnabled;
        c.ProcessNumEnabled = AChannel.ProcessNumEnabled;
        c.IdSource = AChannel.IdSource;
        // InsertRq has to come first for this serial number, otherwise the channel is refused.
        AIdVirtualChannel = upsertRecordChannel(MainConn().Db(), kRqDevType, c);
        AIdDataType = c.DbDataType;
        return true;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot RQ insert channel]") + causeOf(e));
    }
}

bool TQuorDMSQLite::InsertRqProcess(int ASerialNumber, const QString &AProcName, int &AIdRqProcess)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        // Any known device will do here, whatever its type; only an unknown serial number is
        // refused.
        if (devTypeOf(db, ASerialNumber) == 0)
            throw EQuorSqlite(QStringLiteral("Device %1 not found").arg(ASerialNumber));
        // Adding a process that exists already is meant to do nothing, so callers can use this to
        // ask for its id.
        execSql(db, QStringLiteral("INSERT OR IGNORE INTO tabRqProcesses (serial_number, proc_name) VALUES (?, ?)"),
                {ASerialNumber, AProcName});
        // The id is read back by its key, not with last_insert_rowid(), because an ignored insert
        // would leave that at the id of some earlier row.
        AIdRqProcess = selectSql(db, QStringLiteral(
            "SELECT id_rq_process FROM tabRqProcesses WHERE serial_number = ? AND proc_name = ?"),
            {ASerialNumber, AProcName}).Value(0, 0).toInt();
        return true;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert RQ process]") + causeOf(e));
    }
}

// 0 the user was added, 1 the user was stored already with this PIN, 2 the user's PIN changed.
int TQuorDMSQLite::InsertRqUserPIN(const QString &AUserName, quint16 APIN, int ASerialNumber, int &AIdRqUserPin)
{
    try {
        const QSqlDatabase &db = MainConn().Db();
        // Cut before the lookup, so that the name searched for is the name stored. Without this a
        // longer name would never be found again. Names that share their first 15 characters count
        // as one user.
        const QString name = AUserName.left(15);
        if (devTypeOf(db, ASerialNumber) == 0)
            throw EQuorSqlite(QStringLiteral("Device %1 not found").arg(ASerialNumber));
        const TQuorRowSet r = selectSql(db, QStringLiteral(
            "SELECT id_rq_user_pin, pin FROM tabRqUserPins WHERE serial_number = ? AND user_name = ?"), {ASerialNumber, name});
        int code = 0;
        if (r.RecordCount() == 1) {
            AIdRqUserPin = r.Value(0, 0).toInt();
            // With 1000 stored, a given 1000 returns 1 and writes nothing, while 2000 returns 2
            // and is stored.
            code = r.Value(0, 1).toInt() == int(APIN) ? 1 : 2;
            // The PIN is changed in place and the id stays, so alarm records that carry this id
            // still point to the same user.
            if (code == 2)
                execSql(db, QStringLiteral("UPDATE tabRqUserPins SET pin = ? WHERE id_rq_user_pin = ?"),
                        {int(APIN), AIdRqUserPin});
        } else {
            execSql(db, QStringLiteral("INSERT INTO tabRqUserPins (serial_number, user_name, pin) VALUES (?, ?, ?)"),
                    {ASerialNumber, name, int(APIN)});
            // Read directly after the insert on the same connection, before another insert can
            // replace the value.
            AIdRqUserPin = selectSql(db, QStringLiteral("SELECT last_insert_rowid()")).Value(0, 0).toInt();
        }
        return code;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert RQ user and PIN]") + causeOf(e));
    }
}
