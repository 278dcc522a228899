#pragma once
// Channels for the grid, builder and export tests: named by their user names so that the
// expected titles read plainly.
#include "db/load/QuorFinalDataSet.h"
#include "db/load/QuorFlatDataFill.h"
#include "model/TFlatData.h"
#include "model/TFlatItem.h"
#include "model/TQuorChannelInfo.h"
#include "model/TQuorChannelInfoList.h"

#include <memory>

#include <QString>
#include <QStringList>

namespace gridfix {

struct ChanSpec {
    int id;
    int serial;
    TDataType type;
    QString dev;
    QString chan;
    int decimals = 1;
    bool averaging = false;
    bool online = false;
    int bindTo = -1;
    TDevType devType = 0;
    QString bin0 = QStringLiteral("OFF");
    QString bin1 = QStringLiteral("ON");
};

inline TQuorChannelInfo *addChannel(TQuorChannelInfoList &AList, const ChanSpec &s, bool ASelected = true)
{
    TDeviceChannel d;
    d.IdVirtualChannel = s.id;
    d.SerialNumber = s.serial;
    d.DataType = s.type;
    d.DevType = s.devType;
    d.UserDevName = s.dev;
    d.UserChanName = s.chan;
    d.DecimalPlaces = std::uint8_t(s.decimals);
    d.IsAverageValue = s.averaging;
    d.IsOnline = s.online;
    d.BindOnlineToRec = s.bindTo;
    d.BinDesc0 = s.bin0;
    d.BinDesc1 = s.bin1;
    auto *c = new TQuorChannelInfo(d);
    c->SetSelected(ASelected);
    AList.Add(c);
    return c;
}

// The table's field names of one entry, in the final table's order.
inline QStringList entryFields(const TQuorChannelInfo &c, bool AJoin, bool AHasText = false)
{
    QStringList s;
    auto f = [&](const char *suffix) { s << c.GetDSFieldName(AJoin, QString::fromLatin1(suffix)); };
    switch (c.GetDataType()) {
    case dtRqAnlg:
        f("anlg");
        if (AHasText && !AJoin && !c.IsOnline())
            f("text");
        break;
    case dtRqBin: case dtSensBin: case dtLoggerBin: case dtMulBin: case dtTarnBin:
        f("bin");
        break;
    case dtRqAlrm:
        f("text"); f("states"); f("stts_counted");
        break;
    case dtSensAnlg: case dtLoggerAnlg: case dtWifiSensAnlg:
        f("anlg");
        break;
    case dtSensAlrm:
        f("states"); f("stts_counted");
        break;
    case dtMulAnlg: case dtTarnAnlg:
        f("anlg");
        if (c.IsAverageValue()) { f("analog_min"); f("analog_max"); }
        break;
    case dtMulAlrm: case dtTarnAlrm: case dtWifiSensAlrm:
        f("stts_mul_alrm"); f("text"); f("states"); f("stts_counted");
        break;
    }
    f("flgs");
    f("note");
    return s;
}

// A final history table made the way the select thread makes it: entries per chosen channel,
// samples added by hand, then the layout and the merge.
struct TableFixture {
    TQuorChannelInfoList chans;
    std::shared_ptr<TFlatDataLists> lists = std::make_shared<TFlatDataLists>();

    void prepare() { quorflat::PrepareHistoryFlatDataLists(lists.get(), chans); }
    TFlatData *entry(int AIndex) { return lists->GetItem(AIndex); }
    // A sample of entry AIndex at ATime (its second time one hour earlier).
    template <class T>
    T &add(int AIndex, TDateTime ATime)
    {
        TFlatData *e = entry(AIndex);
        T &it = e->Items.AddAs<T>();
        it.SetDateTime(ATime);
        it.SetDateTime2(ATime - dt::OneHour);
        it.ChannelInfo = e->ChannelInfo;
        return it;
    }
    TFinalDataSetPtr finish()
    {
        auto t = std::make_shared<TFinalDataSet>();
        quorflat::DefineFinalFields(*lists, *t, [](int) {});
        quorflat::MergeToFinalDataSet(lists, *t, [](int) {});
        return t;
    }
};

inline TDateTime at(int AMinute) { return dt::encodeDateTime(2026, 12, 16, 8, 0, 0) + AMinute * dt::OneMinute; }

inline QStringList headFields() { return {QStringLiteral("date_time"), QStringLiteral("interrupt")}; }

} // namespace gridfix
