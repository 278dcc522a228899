/*
 * Builds channels with predictable samples for the graph tests, and helps them with output files
 * and external tools. A channel is added first and its samples second, because the channel's data
 * type decides which kind of item is created and so which value gets filled in. The fixture owns
 * both, and the samples point back to their channel. The two fill functions build on these steps
 * and then overwrite single values, alarms, notes or breaks.
 */
#include "GraphFixture.h"

#include <QDir>
#include <QProcess>
#include <cmath>

namespace graphtest {

TDateTime BaseTime() { return dt::encodeDateTime(2026, 3, 14, 10, 0, 0); }

// The number comes from the count before adding, so the first channel gets id 1, serial number
// 1001 and the names Dev1 and Ch1. Each channel is allocated on its own, so the returned reference
// stays valid when the vector grows.
TQuorChannelInfo &Fixture::AddChannel(TDataType type, int decimals, bool online)
{
    TDeviceChannel d;
    const int n = int(Channels.size()) + 1;
    d.SerialNumber = 1000 + n;
    d.IdVirtualChannel = n;
    d.DevType = 1;
    d.DataType = type;
    d.UserDevName = QStringLiteral("Dev%1").arg(n);
    d.UserChanName = QStringLiteral("Ch%1").arg(n);
    d.DecimalPlaces = std::uint8_t(decimals);
    d.BinDesc0 = QStringLiteral("Off");
    d.BinDesc1 = QStringLiteral("On");
    d.IsOnline = online;
    Channels.push_back(std::make_unique<TQuorChannelInfo>(d));
    Channels.back()->Selected = true;
    return *Channels.back();
}

// Each cast below gives null unless the item is of that kind, so one loop serves every data type.
// An analog channel reads 20, 20.5, 21 and so on, a two-state one 0, 1, 0, 1.
TFlatData &Fixture::AddData(TQuorChannelInfo &ch, int count, TDateTime start, bool join)
{
    std::unique_ptr<TFlatData> fd = join ? std::make_unique<TFlatDataJoin>(&ch) : std::make_unique<TFlatData>(&ch);
    for (int i = 0; i < count; ++i) {
        TFlatItem &it = fd->Items.Add();
        it.SetDateTime(start + i * dt::OneMinute);
        it.ChannelInfo = &ch;
        if (auto *a = it.As<TFlatItemAnlg>())
            a->Value = 20 + 0.5 * i;
        if (auto *b = it.As<TFlatItemBin>())
            b->State = i % 2 == 1;
        if (auto *la = it.As<TFlatItemLoggerAnlg>())
            la->Value = 5 + i;
        if (auto *lb = it.As<TFlatItemLoggerBin>())
            lb->State = i % 3 == 0;
        if (auto *ra = it.As<TFlatItemRqAlrm>())
            ra->State = i % 2 == 0;
        if (auto *ma = it.As<TFlatItemMulAlrm>())
            ma->Flags[1] = i % 2 == 0;
        if (auto *ta = it.As<TFlatItemTarnAlrm>())
            ta->Flags[11] = i % 2 == 0;
        if (auto *wa = it.As<TFlatItemWifiSensAlrm>())
            wa->BinFlag = i % 2 == 0;
    }
    // Taken before the pointer is moved into the lists, which own the data from then on; the
    // object itself stays where it is.
    TFlatData &ref = *fd;
    Lists.Add(std::move(fd));
    return ref;
}

void FillEveryType(Fixture &f, int samples)
{
    for (int t = 0; t < 16; ++t) {
        TQuorChannelInfo &ch = f.AddChannel(TDataType(t), 1, true);
        TFlatData &fd = f.AddData(ch, samples, BaseTime());
        // An alarm over the third and fourth samples and a note on the third, where they exist.
        if (samples < 4)
            continue;
        // Types whose items carry no such alarm pair give null here and are left as they are.
        if (auto *w = fd.Items[2].As<TFlatItemWith2Alarms>())
            w->Alarm1 = true;
        if (auto *w = fd.Items[3].As<TFlatItemWith2Alarms>())
            w->Alarm1 = true;
        if (t == dtRqAnlg)
            fd.Items[2].SetNote(QStringLiteral("door opened"));
        if (t == dtRqBin)
            fd.Items[2].SetNote(QStringLiteral("never shown on a band"));
    }
}

// Replaces the values AddData wrote. c runs on across both kinds: after two analog channels the
// first two-state one has c = 2 and toggles every 90 + 26 = 116 samples. Analog channel c swings
// by 4 around 20 + 3c, each slower than the one before.
void FillTwoDays(Fixture &f, int analog, int binary, int interruptAt)
{
    const int n = 2 * 1440;
    for (int c = 0; c < analog + binary; ++c) {
        TQuorChannelInfo &ch = f.AddChannel(c < analog ? dtRqAnlg : dtRqBin, 1);
        TFlatData &fd = f.AddData(ch, n, BaseTime());
        for (int i = 0; i < n; ++i) {
            if (auto *a = fd.Items[i].As<TFlatItemAnlg>())
                a->Value = 20 + 3 * c + 4 * std::sin(i / (200.0 + 30 * c));
            if (auto *b = fd.Items[i].As<TFlatItemBin>())
                b->State = (i / (90 + 13 * c)) % 2;
            // Marks just one sample in each line; an index of 2880 or more marks none.
            if (interruptAt >= 0)
                fd.Items[i].Interrupt = i == interruptAt;
        }
    }
}

QString Artifact(const QString &name)
{
    const QString dir = QStringLiteral(QUOR_BINARY_DIR "/artifacts/");
    QDir().mkpath(dir);
    return dir + name;
}

QString RunTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    // Also false when the tool cannot be started, so that gives an empty string too. The exit code
    // is not looked at: a tool that ends with an error still returns what it printed.
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace graphtest
