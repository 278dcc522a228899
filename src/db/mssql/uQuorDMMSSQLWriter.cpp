// TQuorDMMSSQL: the writing side of the acquisition service and the administration tools:
// readings, devices, channels, sources, batches, deleting and compression. Every value goes to
// the server as a bound parameter of a procedure of db/uQuorDMMSSQLProcs.h.
#include "db/mssql/uQuorDMMSSQL.h"
#include "db/mssql/QuorMssqlStatements.h"

#include "db/QuorCompression.h"
#include "model/QuorExceptions.h"

namespace {

using quormssql::causeOf;

// Null but typed, so the type is visible where the value is built; callBinds would give a plain
// null the declared type as well.
QVariant nullInt() { return QVariant(QMetaType::fromType<int>()); }
// Zero means "none" for the optional ids passed through here: 0 goes out as NULL, 7 as 7. An id
// that may really be 0 must not use it.
QVariant nullOrInt(int AValue) { return AValue == 0 ? nullInt() : QVariant(AValue); }
QVariant nullTime() { return QVariant(QMetaType::fromType<QDateTime>()); }

// A 16-bit word as the two bytes the procedures take, high byte first.
QByteArray wordBytes(quint16 AWord)
{
    // Two bytes to match the binary(2) parameters. 0x1234 gives 12 34 on every platform, because
    // the bytes come from shifting and masking and not from the word's layout in memory.
    QByteArray b(2, '\0');
    b[0] = char(AWord >> 8);
    b[1] = char(AWord & 0xFFu);
    return b;
}

} // namespace

// ---- single readings, devices and channels: a failure raises ----

bool TQuorDMMSSQL::InsertRqDataAnalog(int AIdVirtualChannel, quint8 AIdRqAnalogRecordType, TDateTime ADateTime,
                                      int AIdSource, int AIdRqProcess, double AValue, bool AInterrupt, bool AAlarm1,
                                      bool AAlarm2)
{
    // The single inserts below report in two ways: an exception means that the call failed, false
    // means that the procedure ran but returned something other than 0. Callers have to handle
    // both.
    try {
        // The session is fetched inside the try, so a failure to get one is reported with the same
        // prefix as a failed insert. A process id of 0 is stored as no process.
        return MainSession()
                   .Call("procInsertRQDataAnalog",
                         {{"id_virtual_channel", AIdVirtualChannel}, {"id_rq_analog_record_type", int(AIdRqAnalogRecordType)},
                          {"date_time", SqlTime(ADateTime)}, {"id_source", AIdSource},
                          {"id_rq_process", nullOrInt(AIdRqProcess)}, {"value", AValue}, {"interrupt", AInterrupt},
                          {"alarm_1", AAlarm1}, {"alarm_2", AAlarm2}})
                   .ReturnValue == 0;
    } catch (const std::exception &e) {
        // Whatever was thrown below reaches the caller as one type; only its text survives, after
        // the prefix that names the operation.
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert RQ analog data]") + causeOf(e));
    }
}

bool TQuorDMMSSQL::InsertRqDataBinary(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, bool AState,
                                      bool AInterrupt, bool AAlarm1, bool AAlarm2)
{
    try {
        // The names in the braces have to be exactly the procedure's inputs in the table; one more
        // or one fewer raises before anything is sent. Their order here does not matter.
        return MainSession()
                   .Call("procInsertRQDataBinary",
                         {{"id_virtual_channel", AIdVirtualChannel}, {"date_time", SqlTime(ADateTime)},
                          {"id_source", AIdSource}, {"state", AState}, {"interrupt", AInterrupt}, {"alarm_1", AAlarm1},
                          {"alarm_2", AAlarm2}})
                   .ReturnValue == 0;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert RQ binary data]") + causeOf(e));
    }
}

bool TQuorDMMSSQL::InsertRqAlarm(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, int AIdRqUserPin,
                                 bool AState, bool ARecEnd, bool APwrDn, bool AKeyb, bool APc, quint16 AAlarms1,
                                 quint16 AAlarms2, bool AInterrupt)
{
    try {
        // Both alarm words travel as two bytes, high byte first, so 0x0102 is sent as 01 02. A
        // user PIN id of 0 becomes NULL, for an alarm that belongs to no user.
        return MainSession()
                   .Call("procInsertRQAlarm",
                         {{"id_virtual_channel", AIdVirtualChannel}, {"date_time", SqlTime(ADateTime)},
                          {"id_source", AIdSource}, {"id_rq_user_pin", nullOrInt(AIdRqUserPin)}, {"state", AState},
                          {"rec_end", ARecEnd}, {"pwr_dn", APwrDn}, {"keyb", AKeyb}, {"pc", APc},
                          {"alarms_1", wordBytes(AAlarms1)}, {"alarms_2", wordBytes(AAlarms2)},
                          {"interrupt", AInterrupt}})
                   .ReturnValue == 0;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert RQ alarm]") + causeOf(e));
    }
}

bool TQuorDMMSSQL::InsertLogger(int ASerialNumber, const QString &AName, int ACode, int AIdSource)
{
    try {
        // The name is cut to the 32 characters the parameter declares, so a name of 40 loses its
        // last 8 and a shorter one is unchanged. If the declared length grows, this number has to
        // follow.
        return MainSession()
                   .Call("procInsertLogger", {{"serial_number", ASerialNumber}, {"name", AName.left(32)},
                                              {"code", ACode}, {"id_source", AIdSource}})
                   .ReturnValue == 0;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert Logger]") + causeOf(e));
    }
}

bool TQuorDMMSSQL::InsertLoggerChannel(int ASerialNumber, int APhysChanNumber, const QString &ADescription,
                                       const QString &ADataUnit, int ADecimalPlaces, bool AComputed,
                                       const QString &ABinDesc0, const QString &ABinDesc1, int AChannelKind,
                                       int AIdSource, int &AIdVirtualChannel, int &AIdDataType)
{
    // The two ids are written only after the call came back, so the caller's variables keep their
    // values when an exception leaves the method.
    try {
        // Each text is cut to its declared length: 20 for the description, 10 for the unit, 16 for
        // the two state texts. Only a channel kind of 1 is sent as binary; every other value
        // counts as not binary.
        const TQuorProcResult r = MainSession().Call(
            "procInsertLoggerChannel",
            {{"serial_number", ASerialNumber}, {"phys_chan_number", APhysChanNumber},
             {"description", ADescription.left(20)}, {"data_unit", ADataUnit.left(10)},
             {"decimal_places", ADecimalPlaces}, {"computed", AComputed}, {"bin_desc_0", ABinDesc0.left(16)},
             {"bin_desc_1", ABinDesc1.left(16)}, {"binary", AChannelKind == 1}, {"id_source", AIdSource}});
        // Read before the return value is judged, so they are overwritten even when the method
        // returns false; an output that came back NULL gives 0. The ids are to be used only after
        // true.
        AIdVirtualChannel = r.Out.value("id_virtual_channel").toInt();
        AIdDataType = r.Out.value("id_data_type").toInt();
        return r.ReturnValue == 0;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert channel of Logger]") + causeOf(e));
    }
}

bool TQuorDMMSSQL::InsertLoggerDataAnalog(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, double AValue,
                                          bool AInterrupt)
{
    try {
        // The measuring unit and the decimal places are not sent with a reading; they belong to
        // the channel, which InsertLoggerChannel describes.
        return MainSession()
                   .Call("procInsertLoggerDataAnalog",
                         {{"id_virtual_channel", AIdVirtualChannel}, {"date_time", SqlTime(ADateTime)},
                          {"id_source", AIdSource}, {"value", AValue}, {"interrupt", AInterrupt}})
                   .ReturnValue == 0;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert analog data of Logger]") + causeOf(e));
    }
}

bool TQuorDMMSSQL::InsertLoggerDataBinary(int AIdVirtualChannel, TDateTime ADateTime, int AIdSource, bool AState,
                                          bool AInterrupt)
{
    try {
        // Differs from the analog form in sending a bit named state in place of the float named
        // value, so the two calls cannot share one input map.
        return MainSession()
                   .Call("procInsertLoggerDataBinary",
                         {{"id_virtual_channel", AIdVirtualChannel}, {"date_time", SqlTime(ADateTime)},
                          {"id_source", AIdSource}, {"state", AState}, {"interrupt", AInterrupt}})
                   .ReturnValue == 0;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert binary data of Logger]") + causeOf(e));
    }
}

bool TQuorDMMSSQL::InsertSourceFile(int ASourceKind, const QString &AName, TDateTime AStart, TDateTime AEnd,
                                    int &AIdSource)
{
    // Checked before the try, so this message arrives without the "[Cannot insert source]" prefix
    // and no session is asked for. Kind 2, for example, is refused here although the procedure's
    // parameter is a plain int.
    if (ASourceKind != 1 && ASourceKind != 3)
        throw EQuorSrvFeed(QStringLiteral("[Internal] Only *.rqx and *.rqs source type supported. (TQuorDMMSSQL.InsertSourceFile)"));
    try {
        // id_source is an output of the procedure and must stay out of the inputs; callBinds would
        // reject it as unknown.
        const TQuorProcResult r = MainSession().Call(
            "procInsertSource", {{"id_source_type", ASourceKind}, {"name", AName}, {"description", QStringLiteral("")},
                                 {"start_time", SqlTime(AStart)}, {"end_time", SqlTime(AEnd)}});
        AIdSource = r.Out.value("id_source").toInt();
        return r.ReturnValue == 0;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert source]") + causeOf(e));
    }
}

bool TQuorDMMSSQL::InsertRq(const TQuorRqDeviceRec &ADevice)
{
    try {
        // online, sample_rate_in_sec and last_sample_from_ip are not taken from the record, but
        // leaving them out would raise for a missing input, so each is sent as a NULL of its own
        // type.
        return MainSession()
                   .Call("procInsertRQ",
                         {{"serial_number", ADevice.SerialNumber}, {"name", ADevice.Name},
                          {"production_date", SqlTime(ADevice.ProductionDate)},
                          {"production_serie", ADevice.ProductionSerie}, {"code", int(ADevice.Code)},
                          {"id_source", ADevice.IdSource}, {"online", QVariant(QMetaType::fromType<bool>())},
                          {"sample_rate_in_sec", nullInt()},
                          {"last_sample_from_ip", QVariant(QMetaType::fromType<QString>())}})
                   .ReturnValue == 0;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert RQ]") + causeOf(e));
    }
}

int TQuorDMMSSQL::InsertRqUserPIN(const QString &AUserName, quint16 APIN, int ASerialNumber, int &AIdRqUserPin)
{
    try {
        // The PIN is widened to int, so all values from 0 to 65535 arrive as positive numbers. The
        // user name is cut to the 15 characters declared.
        const TQuorProcResult r = MainSession().Call(
            "procInsertRQUserPIN",
            {{"user_name", AUserName.left(15)}, {"PIN", int(APIN)}, {"serial_number", ASerialNumber}});
        AIdRqUserPin = r.Out.value("id_rq_user_pin").toInt();
        // Callers can rely on a result from 0 to 3: the procedure's 0, 1 and 2 pass through,
        // anything else becomes 3. So 2 stays 2, while 5 and -1 both give 3.
        return r.ReturnValue >= 0 && r.ReturnValue <= 2 ? r.ReturnValue : 3;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert RQ user and PIN]") + causeOf(e));
    }
}

bool TQuorDMMSSQL::InsertRqChannel(const TQuorRqChannelRec &AChannel, int &AIdVirtualChannel, int &AIdDataType)
{
    try {
        // id_data_origin has no counterpart taken from the record and is sent as NULL, since the
        // table demands the input. The enabled processes go as a two-byte word like the alarm
        // words.
        const TQuorProcResult r = MainSession().Call(
            "procInsertRQChannel",
            {{"serial_number", AChannel.SerialNumber}, {"phys_chan_number", AChannel.PhysChanNumber},
             {"description", AChannel.Description}, {"data_unit", AChannel.DataUnit},
             {"decimal_places", AChannel.DecimalPlaces}, {"bin_desc_0", AChannel.BinDesc0},
             {"bin_desc_1", AChannel.BinDesc1}, {"mod_class", AChannel.ModClass}, {"id_data_origin", nullInt()},
             {"nelinf", AChannel.Nelinf}, {"unit_code", AChannel.UnitCode},
             {"processes_enabled", AChannel.ProcessesEnabled},
             {"process_num_enabled", wordBytes(AChannel.ProcessNumEnabled)}, {"id_source", AChannel.IdSource}});
        AIdVirtualChannel = r.Out.value("id_virtual_channel").toInt();
        AIdDataType = r.Out.value("id_data_type").toInt();
        // As with a logger channel, the ids have already been overwritten when this turns out
        // false.
        return r.ReturnValue == 0;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot RQ insert channel]") + causeOf(e));
    }
}

bool TQuorDMMSSQL::InsertRqProcess(int ASerialNumber, const QString &AProcName, int &AIdRqProcess)
{
    try {
        // The id given back here is what InsertRqDataAnalog takes as its process id, where 0
        // stands for none.
        const TQuorProcResult r =
            MainSession().Call("procInsertRQProcess", {{"serial_number", ASerialNumber}, {"proc_name", AProcName}});
        AIdRqProcess = r.Out.value("id_rq_process").toInt();
        return r.ReturnValue == 0;
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QStringLiteral("[Cannot insert RQ process]") + causeOf(e));
    }
}

// ---- batches ----

void TQuorDMMSSQL::runBatch(const char *AProc, const char *AFailure, int AIdSource, int ARowsCnt,
                            const QByteArray &AEncData, int &AOut1, int &AOut2)
{
    // The checks inside throw into the handler at the end, so a bad return value and a lost link
    // reach the caller in the same form: the failure text followed by the cause.
    try {
        const TQuorProcResult r =
            MainSession().Call(AProc, {{"id_source", AIdSource}, {"rows_cnt", ARowsCnt}, {"enc_data", AEncData}});
        // Stricter than the single inserts, since the method has no result to return: a code other
        // than 0 raises. With code 2 an alarm batch reports "[Cannot insert batch of RQ
        // alarms]procInsertRQAlarmBatch returned (2)". It is thrown after the session's call has
        // ended, so it does not trigger a reconnect.
        if (r.ReturnValue != 0)
            throw EQuorOdbc(QStringLiteral("%1 returned (%2)").arg(QString::fromLatin1(AProc)).arg(r.ReturnValue));
        // Both counts are read by position below, so a row with at least two columns has to be
        // there. It also fails if the table entry is not marked as returning rows, because Rows is
        // then left empty.
        if (r.Rows.IsEmpty() || r.Rows.Columns.size() < 2)
            throw EQuorOdbc(QStringLiteral("%1 returned no counts.").arg(QString::fromLatin1(AProc)));
        // The outputs are assigned last, so after any failure the caller's counts are unchanged.
        AOut1 = r.Rows.Value(0, 0).toInt();
        AOut2 = r.Rows.Value(0, 1).toInt();
    } catch (const std::exception &e) {
        throw EQuorSrvFeed(QString::fromLatin1(AFailure) + causeOf(e));
    }
}

void TQuorDMMSSQL::InsertLoggerDataAnalogBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                               int &AOut2)
{
    // The five batch methods differ only in procedure and failure text. The row count is sent as
    // the caller gives it and is not derived from the data, so the caller has to keep the two in
    // step.
    runBatch("procInsertLoggerDataAnalogBatch", "[Cannot insert batch of analog Logger data]", AIdSource, ARowsCnt,
             AEncData, AOut1, AOut2);
}

void TQuorDMMSSQL::InsertLoggerDataBinaryBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                               int &AOut2)
{
    runBatch("procInsertLoggerDataBinaryBatch", "[Cannot insert batch of binary Logger data]", AIdSource, ARowsCnt,
             AEncData, AOut1, AOut2);
}

void TQuorDMMSSQL::InsertRqDataAnalogBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                           int &AOut2)
{
    runBatch("procInsertRQDataAnalogBatch", "[Cannot insert batch of analog RQ data]", AIdSource, ARowsCnt, AEncData,
             AOut1, AOut2);
}

void TQuorDMMSSQL::InsertRqDataBinaryBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1,
                                           int &AOut2)
{
    runBatch("procInsertRQDataBinaryBatch", "[Cannot insert batch of binary RQ data]", AIdSource, ARowsCnt, AEncData,
             AOut1, AOut2);
}

void TQuorDMMSSQL::InsertRqAlarmBatch(int AIdSource, int ARowsCnt, const QByteArray &AEncData, int &AOut1, int &AOut2)
{
    // The procedure name has to match the table letter for letter, here with a capital RQ although
    // the method is spelled Rq.
    runBatch("procInsertRQAlarmBatch", "[Cannot insert batch of RQ alarms]", AIdSource, ARowsCnt, AEncData, AOut1,
             AOut2);
}

// ---- sources and deleting ----

bool TQuorDMMSSQL::GetExistsSource(int ASourceKind, const QString &AName)
{
    try {
        // Here 1 means that the source exists, unlike the inserts, where 0 is the good result.
        // Being in schema "dbo", the call is repeated once after a lost link.
        return MainSession().Call("procGetExistsSource", {{"id_source_type", ASourceKind}, {"name", AName}}).ReturnValue == 1;
    } catch (const std::exception &e) {
        // A failure goes to DoError and is not thrown from here, so false can mean "does not
        // exist" as well as "could not be found out".
        DoError(QStringLiteral("[Cannot detect if source exists]") + causeOf(e));
        return false;
    }
}

void TQuorDMMSSQL::DeleteByChannel(int AIdVirtualChannel, TDateTime AFrom, bool ADeleteAll)
{
    try {
        // The start time is sent even when everything is to be deleted, since the table requires
        // each input on every call.
        MainSession().Call("procDeleteByChannel",
                           {{"id_virtual_channel", AIdVirtualChannel}, {"from", SqlTime(AFrom)}, {"delete_all", ADeleteAll}});
    } catch (const std::exception &e) {
        // From here on failures are raised as EQuorBase and no longer as EQuorSrvFeed, so a
        // handler for the inserts' exception type does not cover deleting and compression.
        throw EQuorBase(QStringLiteral("[Cannot delete data by channel %1]").arg(AIdVirtualChannel) + causeOf(e));
    }
}

void TQuorDMMSSQL::GetDevIdVirtChans(int ASerialNumber, std::vector<int> &AIds)
{
    try {
        const TQuorRowSet r = MainSession().Select(
            quormssql::statement("DevIdVirtChans"),
            {ASerialNumber});
        // Cleared only after the query succeeded: on failure the caller keeps the old list, while
        // a device without channels gives an empty one.
        AIds.clear();
        for (int i = 0; i < r.RecordCount(); ++i)
            AIds.push_back(r.Value(i, 0).toInt());
    } catch (const std::exception &e) {
        throw EQuorBase(QStringLiteral("TQuorDMMSSQL.GetDevIdVirtChans: ") + causeOf(e));
    }
}

// ---- compression ----

bool TQuorDMMSSQL::CompressDataChannel(TDataType ADataKind, int AIdVirtualChannel, bool AUseLimit,
                                       TDateTime ALimitTime, const TCompressProgressFunc &AProgress,
                                       void *AProgressData, int &ATotal, int &AProcessed, int &AErased)
{
    // The kind supplies the table to count in here and the procedure in CompressDataPart; a data
    // type without an entry is refused before any query.
    const TCompressKind *kind = compressKindOf(ADataKind);
    if (!kind)
        throw EQuor(QStringLiteral("TQuorDMMSSQL.CompressDataChannel - DataType not supported."));
    // The table name comes from the fixed list above; the channel and the limit are bound.
    const QString sql = quormssql::statement(AUseLimit ? "CompressCountTo" : "CompressCount").arg(QString::fromLatin1(kind->Table));
    // The channel is bound first and the limit second. The number of binds has to fit the chosen
    // statement, so both are selected by the same flag.
    QVariantList binds{AIdVirtualChannel};
    if (AUseLimit)
        binds << SqlTime(ALimitTime);
    // Stands outside any try, so a failed count reaches the caller as the session raised it,
    // without a prefix.
    const TQuorRowSet count = MainSession().Select(sql, binds);
    if (count.RecordCount() != 1)
        throw EQuorBase(QStringLiteral("Internal: TQuorDMMSSQL.CompressDataChannel: - Get record count failed (IdVirtCh: %1)")
                            .arg(AIdVirtualChannel));
    // Set before the first part runs, because the total is passed on to RunCompressParts.
    ATotal = count.Value(0, 0).toInt();
    return RunCompressParts(*this, ADataKind, AIdVirtualChannel, AUseLimit, ALimitTime, AProgress, AProgressData, ATotal,
                            AProcessed, AErased);
}

void TQuorDMMSSQL::CompressDataPart(TDataType ADataKind, int AIdVirtualChannel, std::optional<TDateTime> AFrom,
                                    std::optional<TDateTime> AMaxTo, TDateTime &ALast, bool &ACompleted,
                                    int &AProcessed, int &AErased)
{
    // Checked ahead of the try, so an unsupported type is reported as plain EQuor and not as a
    // failed part.
    const TCompressKind *kind = compressKindOf(ADataKind);
    if (!kind)
        throw EQuor(QStringLiteral("TQuorDMMSSQL.CompressDataPart - DataType not supported."));
    try {
        // A missing bound is sent as a time NULL and not left out. The optional keeps "no bound"
        // apart from a TDateTime of 0, which is a real time and is sent as one.
        const TQuorProcResult r = MainSession().Call(
            kind->Proc, {{"id_virtual_channel", AIdVirtualChannel}, {"max_rec_cnt", 5000},
                         {"from", AFrom ? SqlTime(*AFrom) : nullTime()}, {"max_to", AMaxTo ? SqlTime(*AMaxTo) : nullTime()}});
        // All four results are taken from the outputs of one call and are assigned only if it
        // succeeded. A NULL in completed reads as false, and a NULL count as 0.
        ALast = FromSqlTime(r.Out.value("last"));
        ACompleted = r.Out.value("completed").toBool();
        AProcessed = r.Out.value("processed").toInt();
        AErased = r.Out.value("erased").toInt();
    } catch (const std::exception &e) {
        throw EQuorBase(QStringLiteral("[Compress data part failed (IdVirtCh: %1)]").arg(AIdVirtualChannel) + causeOf(e));
    }
}
