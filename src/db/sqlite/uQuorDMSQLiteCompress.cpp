// The SQLite module's compression of stored readings. A run goes through a channel's readings in
// time order, in parts of CompressPartRecCnt readings, each part in one transaction (all or
// nothing). A reading is kept when
//   - it is the first one the run sees with nothing kept before it;
//   - it carries an interruption or an alarm, or its interruption or alarm flags differ from those
//     of the last kept reading (so the end of an alarm stays too);
//   - it has a note, or it is the channel's newest reading;
//   - max_gap_in_sec (when above 0) has passed since the last kept reading;
//   - analog: its value differs from the last kept value by more than anlg_bias;
//     two-state: its state differs from the last kept state.
// Every other reading is deleted. The parameters are the channel's own compression settings when
// it has them, else the user's settings of its data type, else the data type's defaults.
#include "db/sqlite/uQuorDMSQLite.h"

#include "db/QuorCompression.h"
#include "db/sqlite/QuorSqliteModuleUtil.h"
#include "model/QuorExceptions.h"

#include <QSqlError>
#include <cmath>

using namespace quorsqlite;

namespace {

// The data table of a compressible data kind and whether it holds analog values; empty for
// the kinds that are not compressed.
struct TCompressTable {
    QString Table;
    bool Analog = false;
};

TCompressTable compressTableOf(TDataType AKind)
{
    const TCompressKind *k = compressKindOf(AKind);
    if (!k)
        return {};
    return {QString::fromLatin1(k->Table), k->Analog};
}

struct TCompressParams {
    double AnlgBias = 0;
    qint64 MaxGapMs = 0;   // 0: no gap rule
};

TCompressParams compressParamsOf(const QSqlDatabase &db, int AIdVirtualChannel)
{
    const TQuorRowSet r = selectSql(db, QStringLiteral(
        "SELECT CASE WHEN c.oac_conf_exists <> 0 THEN c.anlg_bias WHEN o.id_data_type IS NOT NULL THEN o.anlg_bias "
        "ELSE k.anlg_bias END, "
        "CASE WHEN c.oac_conf_exists <> 0 THEN c.max_gap_in_sec WHEN o.id_data_type IS NOT NULL THEN o.max_gap_in_sec "
        "ELSE k.max_gap_in_sec END "
        "FROM tabVirtualChannels c JOIN keyDataTypes k ON k.id_data_type = c.id_data_type "
        "LEFT JOIN tabOacConf o ON o.id_data_type = c.id_data_type AND o.id_sens_attribute = 0 "
        "WHERE c.id_virtual_channel = ?"), {AIdVirtualChannel});
    if (r.RecordCount() != 1)
        throw EQuorSqlite(QStringLiteral("Channel not found"));
    TCompressParams p;
    p.AnlgBias = std::max(0.0, r.Value(0, 0).toDouble());
    p.MaxGapMs = std::max<qint64>(0, r.Value(0, 1).toLongLong()) * 1000;
    return p;
}

// One reading as the rules see it.
struct TReading {
    qint64 Time = 0;
    double Value = 0;
    int Flags = 0;       // interrupt 1, alarm 1 2, alarm 2 4
    bool HasNote = false;
};

TReading readingOf(const TQuorRowSet &r, int i)
{
    TReading x;
    x.Time = r.Value(i, 0).toLongLong();
    x.Value = r.Value(i, 1).toDouble();
    x.Flags = (r.Value(i, 2).toInt() ? 1 : 0) | (r.Value(i, 3).toInt() ? 2 : 0) | (r.Value(i, 4).toInt() ? 4 : 0);
    x.HasNote = r.Value(i, 5).toInt() != 0;
    return x;
}

bool keepReading(const TReading &r, const std::optional<TReading> &kept, bool analog, const TCompressParams &p,
                 qint64 newest)
{
    if (!kept || r.Flags != 0 || r.Flags != kept->Flags || r.HasNote || r.Time >= newest)
        return true;
    if (p.MaxGapMs > 0 && r.Time - kept->Time >= p.MaxGapMs)
        return true;
    if (analog)
        return std::abs(r.Value - kept->Value) > p.AnlgBias;
    return r.Value != kept->Value;
}

} // namespace

void TQuorDMSQLite::CompressDataPart(TDataType ADataKind, int AIdVirtualChannel, std::optional<TDateTime> AFrom,
                                     std::optional<TDateTime> AMaxTo, TDateTime &ALast, bool &ACompleted,
                                     int &AProcessed, int &AErased)
{
    const TCompressTable t = compressTableOf(ADataKind);
    if (t.Table.isEmpty())
        throw EQuor(QStringLiteral("TQuorDMMSSQL.CompressDataPart - DataType not supported."));
    const QString valueCol = t.Analog ? QStringLiteral("value") : QStringLiteral("state");
    const QString select = QStringLiteral(
        "SELECT d.date_time, d.%1, d.interrupt, d.alarm_1, d.alarm_2, "
        "EXISTS (SELECT 1 FROM tabNotes n WHERE n.id_virtual_channel = d.id_virtual_channel AND n.date_time = d.date_time) "
        "FROM %2 d WHERE d.id_virtual_channel = ? ").arg(valueCol, t.Table);
    QSqlDatabase db;
    try {
        db = MainConn().Db();
        const TCompressParams params = compressParamsOf(db, AIdVirtualChannel);
        if (!db.transaction())
            throw EQuorSqlite(db.lastError().text());
        try {
            std::optional<TReading> kept;
            QVariantList binds{AIdVirtualChannel};
            QString where;
            if (AFrom) {
                const qint64 from = toDbTime(*AFrom);
                const TQuorRowSet k = selectSql(db, select + QStringLiteral("AND d.date_time <= ? ORDER BY d.date_time DESC LIMIT 1"),
                                                {AIdVirtualChannel, from});
                if (k.RecordCount() == 1)
                    kept = readingOf(k, 0);
                where += QStringLiteral("AND d.date_time > ? ");
                binds << from;
            }
            if (AMaxTo) {
                where += QStringLiteral("AND d.date_time <= ? ");
                binds << toDbTime(*AMaxTo);
            }
            const TQuorRowSet rows = selectSql(db, select + where + QStringLiteral("ORDER BY d.date_time LIMIT %1").arg(CompressPartRecCnt), binds);
            const qint64 newest = selectSql(db, QStringLiteral("SELECT MAX(date_time) FROM %1 WHERE id_virtual_channel = ?").arg(t.Table),
                                            {AIdVirtualChannel}).Value(0, 0).toLongLong();
            int erased = 0;
            for (int i = 0; i < rows.RecordCount(); ++i) {
                const TReading r = readingOf(rows, i);
                if (keepReading(r, kept, t.Analog, params, newest)) {
                    kept = r;
                    continue;
                }
                execSql(db, QStringLiteral("DELETE FROM %1 WHERE id_virtual_channel = ? AND date_time = ?").arg(t.Table),
                        {AIdVirtualChannel, r.Time});
                ++erased;
            }
            if (!db.commit())
                throw EQuorSqlite(db.lastError().text());
            ALast = rows.IsEmpty() ? (AFrom ? *AFrom : TDateTime(0)) : fromDbTime(rows.Value(rows.RecordCount() - 1, 0).toLongLong());
            ACompleted = rows.RecordCount() < CompressPartRecCnt;
            AProcessed = rows.RecordCount();
            AErased = erased;
        } catch (...) {
            db.rollback();
            throw;
        }
    } catch (const std::exception &e) {
        throw EQuorBase(QStringLiteral("[Compress data part failed (IdVirtCh: %1)]").arg(AIdVirtualChannel) + causeOf(e));
    }
}

bool TQuorDMSQLite::CompressDataChannel(TDataType ADataKind, int AIdVirtualChannel, bool AUseLimit, TDateTime ALimitTime,
                                        const TCompressProgressFunc &AProgress, void *AProgressData, int &ATotal,
                                        int &AProcessed, int &AErased)
{
    const TCompressTable t = compressTableOf(ADataKind);
    if (t.Table.isEmpty())
        throw EQuor(QStringLiteral("TQuorDMMSSQL.CompressDataChannel - DataType not supported."));
    const QString countFailed =
        QStringLiteral("Internal: TQuorDMMSSQL.CompressDataChannel: - Get record count failed (IdVirtCh: %1)").arg(AIdVirtualChannel);
    TQuorRowSet count;
    try {
        QVariantList binds{AIdVirtualChannel};
        QString cond;
        if (AUseLimit) {
            cond = QStringLiteral(" AND date_time <= ?");
            binds << toDbTime(ALimitTime);
        }
        count = selectSql(MainConn().Db(), QStringLiteral("SELECT COUNT(*) as cnt FROM %1 WHERE id_virtual_channel = ?%2")
                                               .arg(t.Table, cond), binds);
    } catch (const std::exception &e) {
        throw EQuorBase(countFailed + QStringLiteral(": ") + causeOf(e));
    }
    if (count.RecordCount() != 1)
        throw EQuorBase(countFailed);
    ATotal = count.Value(0, 0).toInt();
    return RunCompressParts(*this, ADataKind, AIdVirtualChannel, AUseLimit, ALimitTime, AProgress, AProgressData, ATotal,
                            AProcessed, AErased);
}
