#pragma once
// Small builders shared by the select-data, flat-data and final-table tests: channels, result
// rows of the select procedure and row datasets.
#include "db/QuorRowSet.h"
#include "db/load/TQuorSelectDataThreadDataset.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"

#include <QVariant>
#include <memory>
#include <optional>

namespace seltest {

inline TQuorChannelInfo *makeChannel(int id, TDataType type, bool online = false, bool averages = false,
                                     int bindToRec = -1, TDevType devType = 0)
{
    TDeviceChannel d;
    d.SerialNumber = 1000 + id;
    d.IdVirtualChannel = id;
    d.DataType = type;
    d.DevType = devType;
    d.IsOnline = online;
    d.IsAverageValue = averages;
    d.BindOnlineToRec = bindToRec;
    d.ChanName = QStringLiteral("ch%1").arg(id);
    return new TQuorChannelInfo(d);
}

// One row of the select procedure: the fields not given stay null.
struct Row {
    int id = 0;
    double t = 0;
    QVariant interrupt = false, alarm1 = false, alarm2 = false;
    QVariant value, vmin, vmax, text, state, states, counted, note;
    QVariant noteExists = false;
    std::optional<double> t2;   // the second time when it differs (a time shift)

    QVariantList toList() const
    {
        return {id, t, t2.value_or(t), interrupt, alarm1, alarm2, value, vmin, vmax, text, state, states, counted, note, noteExists};
    }
};

inline TQuorRowSet rowSet(const std::vector<Row> &rows)
{
    TQuorRowSet r;
    r.Columns = QStringList{"id_virtual_channel", "date_time", "date_time_2", "interrupt", "alarm_1", "alarm_2",
                            "value", "value_min", "value_max", "text", "state", "states", "counted_states", "note",
                            "note_exists"};
    for (const Row &x : rows)
        r.Rows.push_back(x.toList());
    return r;
}

inline Row anlg(int id, double t, double v, bool interrupt = false)
{
    Row r;
    r.id = id;
    r.t = t;
    r.value = v;
    r.interrupt = interrupt;
    return r;
}

inline Row bin(int id, double t, int state, bool interrupt = false)
{
    Row r;
    r.id = id;
    r.t = t;
    r.state = state;
    r.interrupt = interrupt;
    return r;
}

inline Row alrm(int id, double t, QVariant states, QVariant counted = QVariant(), bool interrupt = false)
{
    Row r;
    r.id = id;
    r.t = t;
    r.states = states;
    r.counted = counted;
    r.interrupt = interrupt;
    return r;
}

// An opened dataset over the rows.
inline std::unique_ptr<TQuorRowSetDataset> openRows(const std::vector<Row> &rows)
{
    auto ds = std::make_unique<TQuorRowSetDataset>(rowSet(rows));
    ds->Open();
    return ds;
}

} // namespace seltest
