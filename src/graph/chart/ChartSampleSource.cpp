#include "graph/chart/ChartSampleSource.h"

#include "graph/chart/ChartSeriesSummary.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"

bool TSampleSource::ValueOfType(std::uint8_t AItemType, TValue &AValue)
{
    if (TFlatItemAnlg::ClassContains(AItemType))
        AValue = TValue::Analog;
    else if (TFlatItemBin::ClassContains(AItemType))
        AValue = TValue::BinState;
    else if (AItemType == dtLoggerAnlg)
        AValue = TValue::LoggerAnalog;
    else if (AItemType == dtLoggerBin)
        AValue = TValue::LoggerState;
    else if (AItemType == dtRqAlrm)
        AValue = TValue::RqAlrmState;
    else if (AItemType == dtMulAlrm)
        AValue = TValue::MulAlrmFlag;
    else if (AItemType == dtTarnAlrm)
        AValue = TValue::TarnAlrmFlag;
    else if (AItemType == dtWifiSensAlrm)
        AValue = TValue::WifiFlag;
    else
        return false;
    return true;
}

TSampleSource::TSampleSource(std::shared_ptr<const void> AKeep, const TFlatItemList &AItems, TValue AValue,
                             double AStep, int AAlarm)
    : m_keep(std::move(AKeep)), m_items(&AItems), m_base(AItems.ContiguousItems()), m_stride(AItems.ItemSize()),
      m_value(AValue), m_step(AStep), m_zero(std::nearbyint(0.0 / AStep) * AStep),
      m_one(std::nearbyint(1.0 / AStep) * AStep), m_alarm(AAlarm), m_alarmY(AAlarm - 1),
      m_summary(std::make_unique<TSeriesSummary>())
{
    if (m_alarm)
        m_minY = m_maxY = m_alarmY;
}

TSampleSource::~TSampleSource() = default;

std::size_t TSampleSource::OwnBytes() const
{
    return sizeof(*this) + m_runs.capacity() * sizeof(Run) + m_q.capacity() * sizeof(std::int16_t) +
           sizeof(TSeriesSummary) + m_summary->Bytes();
}

// One line being made while the samples are read: its points go into its summary.
class TSampleSource::TMaker {
public:
    TMaker(const std::shared_ptr<const void> &AKeep, const TFlatItemList &AItems, TValue AValue, double AStep,
           int AAlarm)
        : m_source(new TSampleSource(AKeep, AItems, AValue, AStep, AAlarm)),
          m_summary(*m_source->m_summary, AAlarm ? 0 : AItems.Count())
    {}
    TSampleSource &Source() { return *m_source; }
    // A point of the channel's line.
    void Point(double y, TPointKind kind)
    {
        m_summary.Add(y, kind);
        ++m_source->m_count;
    }
    // A sample for an alarm line: a point while the alarm is on and at the first sample after
    // it (unless the measurement was interrupted there), as the history graph draws alarms.
    void Alarm(int s, bool flag, bool interrupt)
    {
        const bool stored = flag || (!interrupt && m_flag);
        if (stored) {
            if (!m_stored)
                m_source->m_runs.push_back({m_source->m_count, s});
            const bool start = flag && (s == 0 || interrupt || !m_flag);
            Point(m_source->m_alarmY, start ? TPointKind::Start : TPointKind::Line);
        }
        m_stored = stored;
        m_flag = flag;
    }
    std::shared_ptr<const TSampleSource> Finish()
    {
        m_summary.Finish(m_source.get(), 0);
        m_source->m_runs.shrink_to_fit();
        return std::shared_ptr<const TSampleSource>(std::move(m_source));
    }

private:
    std::unique_ptr<TSampleSource> m_source;
    TSeriesSummary::TBuilder m_summary;
    bool m_stored = false, m_flag = false;
};

bool TSampleSource::Make(std::shared_ptr<const void> AKeep, const TFlatData &AData, double AStep, bool AAlarms,
                         TChannel &AOut)
{
    const TFlatItemList &items = AData.Items;
    TValue value;
    if (!ValueOfType(items.ItemType(), value))
        return false;
    const TQuorChannelInfo *ch = AData.ChannelInfo;
    const bool checked = ch && (value == TValue::Analog || value == TValue::LoggerAnalog);
    const bool alarms = AAlarms && TFlatItemWith2Alarms::ClassContains(items.ItemType());
    TMaker line(AKeep, items, value, AStep, 0);
    std::unique_ptr<TMaker> alarm[2];
    if (alarms)
        for (int k = 0; k < 2; ++k)
            alarm[k] = std::make_unique<TMaker>(AKeep, items, value, AStep, k + 1);
    std::vector<int> noted;
    const TSampleSource &src = line.Source();
    bool compact = true;
    line.Source().m_q.reserve(std::size_t(items.Count()));
    const int n = items.Count();
    double minY = 0, maxY = 0;
    for (int s = 0; s < n; ++s) {
        const TFlatItem &item = src.Item(s);
        if (checked) {
            const double raw = value == TValue::Analog ? static_cast<const TFlatItemAnlg &>(item).Value
                                                       : static_cast<const TFlatItemLoggerAnlg &>(item).Value;
            if (!ch->IsValueValid(raw))
                return false;
        }
        // The rounded value is q * step, q a whole number: q is what the 16 bits keep.
        const double q = std::nearbyint(src.KeyOf(item) / AStep);
        const double y = q * AStep;
        if (compact) {
            if (s == 0)
                line.Source().m_qBase = q;
            const double d = q - line.Source().m_qBase;
            if (d >= -32767 && d <= 32767) {
                line.Source().m_q.push_back(std::int16_t(d));
            } else {
                compact = false;
                std::vector<std::int16_t>().swap(line.Source().m_q);
            }
        }
        minY = s == 0 || y < minY ? y : minY;
        maxY = s == 0 || y > maxY ? y : maxY;
        line.Point(y, s == 0 || item.Interrupt ? TPointKind::Start : TPointKind::Line);
        if (item.HasNote())
            noted.push_back(s);
        if (alarms) {
            const auto &w = static_cast<const TFlatItemWith2Alarms &>(item);
            alarm[0]->Alarm(s, w.Alarm1, item.Interrupt);
            alarm[1]->Alarm(s, w.Alarm2, item.Interrupt);
        }
    }
    line.Source().m_minY = minY;
    line.Source().m_maxY = maxY;
    AOut.Line = line.Finish();
    for (int k = 0; k < 2; ++k)
        AOut.Alarm[k] = alarms ? alarm[k]->Finish() : nullptr;
    AOut.Noted = std::move(noted);
    return true;
}
