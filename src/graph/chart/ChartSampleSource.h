#pragma once
// The points of a history series read where the load keeps them, instead of a copy: a channel's
// line is its samples (X the sample time, Y the value rounded to the channel's decimals, a new
// segment at the first sample and at every interruption), an alarm line the runs of samples
// that carry the alarm flag, each closed by the first sample after it. A source is made in one
// pass over the samples, which also builds the summary the drawing reads crowded pixel columns
// from, and keeps the samples alive (a shared holder of the loaded lists) for as long as any
// series reads them. Only channels whose every sample is valid are read this way: a gap needs
// points of its own, and such a channel keeps a copy.
#include "graph/chart/ChartBulkMemory.h"
#include "graph/chart/ChartPoints.h"
#include "graph/chart/ChartTimeSteps.h"
#include "model/TFlatItemList.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

class TFlatData;
class TSeriesSummary;

class TSampleSource {
public:
    // What a sample's Y is made of.
    enum class TValue : std::uint8_t {
        Analog,       // TFlatItemAnlg::Value
        LoggerAnalog, // TFlatItemLoggerAnlg::Value
        BinState,     // TFlatItemBin::State
        LoggerState,  // TFlatItemLoggerBin::State
        RqAlrmState,  // TFlatItemRqAlrm::State
        MulAlrmFlag,  // TFlatItemMulAlrm::Flags[1]
        TarnAlrmFlag, // TFlatItemTarnAlrm::Flags[11]
        WifiFlag,     // TFlatItemWifiSensAlrm::BinFlag
    };
    // Which Y a data type draws; false for a type that draws none.
    static bool ValueOfType(std::uint8_t AItemType, TValue &AValue);

    // The sources of one channel: its line and, when asked for, its two alarm lines.
    struct TChannel {
        std::shared_ptr<const TSampleSource> Line, Alarm[2];
        // Samples that carry a note, in order (the graph shows them as database notes).
        std::vector<int> Noted;
    };
    // The channel lines of one graph made one after another, which tell each line whose times
    // are an earlier one's to the bit (the channels of one device, loggers that store on the
    // same clock): a drawing then works out where their points cross the pixel columns once for
    // all of them (ChartLineScan.h).
    class TTimesShare {
    public:
        void Join(TSampleSource &ALine);

    private:
        std::vector<const TSampleSource *> m_lines; // one of each kind of times, while they are made
    };
    // Reads the entry's samples once. False, and nothing made, when a sample is not valid for
    // its channel (or the entry draws no Y): the caller then copies the points. AStep is the
    // rounding step of the channel's decimals (10^-d), AKeep holds the samples.
    // ASteps, when given, holds the channel's 16-bit value steps and time words (one block for all
    // channels of a graph); AShare, when given, is told of the line.
    static bool Make(std::shared_ptr<const void> AKeep, const TFlatData &AData, double AStep, bool AAlarms,
                     TChannel &AOut, const std::shared_ptr<TFlatBulkBlock> &ASteps = nullptr,
                     TTimesShare *AShare = nullptr);
    // Room a channel of ASamples samples takes of the block handed to Make (its value steps and
    // time words).
    static std::size_t BulkBytes(int ASamples);

    ~TSampleSource();
    TSampleSource(const TSampleSource &) = delete;
    TSampleSource &operator=(const TSampleSource &) = delete;

    [[gnu::always_inline]] int Count() const { return m_count; }
    [[gnu::always_inline]] double X(int i) const { return Item(SampleOf(i)).DateTime(); }
    [[gnu::always_inline]] double Y(int i) const
    {
        if (m_alarm)
            return m_alarmY;
        return m_q.empty() ? ValueOf(Item(i)) : (m_qBase + m_q[std::size_t(i)]) * m_step;
    }
    // A value that orders the points as Y does (rounding keeps the order), and its Y.
    [[gnu::always_inline]] double Key(int i) const
    {
        if (m_alarm)
            return m_alarmY;
        return m_q.empty() ? KeyOf(Item(i)) : double(m_q[std::size_t(i)]);
    }
    double YOfKey(double k) const
    {
        if (m_alarm)
            return m_alarmY;
        if (!m_q.empty())
            return (m_qBase + k) * m_step;
        if (m_value == TValue::Analog || m_value == TValue::LoggerAnalog)
            return std::nearbyint(k / m_step) * m_step;
        return k != 0 ? m_one : m_zero;
    }
    // The whole point at once (the sample is found once).
    [[gnu::always_inline]] ChartPoint Point(int i) const
    {
        if (m_alarm)
            return {X(i), m_alarmY, Kind(i)};
        const TFlatItem &item = Item(i);
        return {item.DateTime(), m_q.empty() ? ValueOf(item) : (m_qBase + m_q[std::size_t(i)]) * m_step,
                i == 0 || item.Interrupt ? TPointKind::Start : TPointKind::Line};
    }
    [[gnu::always_inline]] TPointKind Kind(int i) const
    {
        if (!m_alarm)
            return i == 0 || Item(i).Interrupt ? TPointKind::Start : TPointKind::Line;
        // An alarm sample starts a line after a sample without the alarm and where the
        // measurement was interrupted; the sample that ends an alarm joins it.
        const int s = SampleOf(i);
        const TFlatItem &item = Item(s);
        return Flag(item) && (s == 0 || item.Interrupt || !Flag(Item(s - 1))) ? TPointKind::Start : TPointKind::Line;
    }
    // The rounded values as 16-bit steps (Key(i) == steps[i]), or null where they are not kept.
    const std::int16_t *Steps() const { return m_alarm || m_q.empty() ? nullptr : m_q.data(); }
    double MinY() const { return m_minY; }
    double MaxY() const { return m_maxY; }
    const TSeriesSummary &Summary() const { return *m_summary; }
    // The sample a point stands for.
    [[gnu::always_inline]] int SampleOf(int i) const
    {
        if (!m_alarm)
            return i;
        const Run &r = RunOf(i);
        return r.sample + (i - r.point);
    }
    // Asks for points i..i+n-1 (their samples and 16-bit values) to be brought near the
    // processor ahead of their reads: a crowded pixel column reads a few points far from the
    // column before, and reading them as they are needed waits on memory once per read.
    void Prefetch(int i, int n) const
    {
        if (i < 0 || n <= 0 || i >= m_count)
            return;
        n = std::min(n, m_count - i);
        const int s = SampleOf(i);
        const std::byte *from = reinterpret_cast<const std::byte *>(&Item(s));
        const std::byte *to = reinterpret_cast<const std::byte *>(&Item(std::min(s + n, m_items->Count()) - 1));
        for (const std::byte *p = from; p <= to + 63; p += 64)
            __builtin_prefetch(p);
        if (!m_q.empty())
            __builtin_prefetch(&m_q[std::size_t(i)]);
    }
    // The points of a line read straight from one block of samples with their 16-bit steps, in
    // a form a walk keeps in registers: point i's time is the one of the sample at
    // Base + i * Stride (read from its time word where that is kept), its Y is
    // (QBase + Steps[i]) * Step, as X(i) and Y(i) read them.
    struct TStepView {
        const std::byte *Base = nullptr;
        std::size_t Stride = 0;
        const std::int16_t *Steps = nullptr;
        double QBase = 0, Step = 0;
        int Count = 0;
        const TTimeWord *Times = nullptr; // the times at a steady pace, where they were kept so
        // The kept word that holds point i's time, or null.
        [[gnu::always_inline]] const TTimeWord *Word(int i) const
        {
            const TTimeWord *w = Times ? Times + (i >> TTimeWord::Shift) : nullptr;
            return w && w->Kept() ? w : nullptr;
        }
        [[gnu::always_inline]] double X(int i) const
        {
            if (const TTimeWord *w = Word(i))
                return w->At(i & (TTimeWord::Size - 1));
            return std::launder(reinterpret_cast<const TFlatItem *>(Base + std::size_t(i) * Stride))->DateTime();
        }
        // The times of points i - 1 and i (i > 0), from one reading of a kept word.
        [[gnu::always_inline]] void XPair(int i, double &ABefore, double &AAt) const
        {
            const int j = i & (TTimeWord::Size - 1);
            const TTimeWord *w = j > 0 ? Word(i) : nullptr;
            if (w) {
                w->Pair(j, ABefore, AAt);
                return;
            }
            ABefore = X(i - 1);
            AAt = X(i);
        }
        [[gnu::always_inline]] double YOfKey(int k) const { return (QBase + k) * Step; }
        [[gnu::always_inline]] double Y(int i) const { return YOfKey(Steps[i]); }
        // Asks for the time of point i and the one after it, and its step, ahead of their reads.
        [[gnu::always_inline]] void Prefetch(int i) const
        {
            if (i < 0 || i + 1 >= Count)
                return;
            __builtin_prefetch(Steps + i);
            if (const TTimeWord *w = Word(i)) {
                __builtin_prefetch(w);
                return;
            }
            const std::byte *at = Base + std::size_t(i) * Stride;
            for (const std::byte *p = at; p <= at + Stride + 63; p += 64)
                __builtin_prefetch(p);
        }
    };
    // False where the points are not kept so (an alarm line, samples in pieces, values beyond
    // 16 bits).
    bool StepView(TStepView &AView) const
    {
        if (m_alarm || m_q.empty() || !m_base)
            return false;
        AView = {m_base, m_stride, m_q.data(), m_qBase, m_step, m_count, m_times.empty() ? nullptr : m_times.data()};
        return true;
    }
    // Bytes the source holds beside the samples (its summary and runs).
    std::size_t OwnBytes() const;
    // What the lines whose times are this line's to the bit have in common (null where there is
    // no other, or the times are not kept in words, not in order or not all finite).
    const void *SharedTimes() const { return m_timesKey.use_count() > 1 ? m_timesKey.get() : nullptr; }

private:
    // A run of consecutive samples that are points of an alarm line: its first point's index
    // and sample.
    struct Run {
        int point, sample;
    };
    TSampleSource(std::shared_ptr<const void> AKeep, const TFlatItemList &AItems, TValue AValue, double AStep,
                  int AAlarm, const std::shared_ptr<TFlatBulkBlock> &ASteps);
    class TMaker;

    [[gnu::always_inline]] const TFlatItem &Item(int s) const
    {
        if (m_base)
            return *std::launder(reinterpret_cast<const TFlatItem *>(m_base + std::size_t(s) * m_stride));
        return (*m_items)[s];
    }
    [[gnu::always_inline]] double ValueOf(const TFlatItem &AItem) const;
    [[gnu::always_inline]] double KeyOf(const TFlatItem &AItem) const;
    bool Flag(const TFlatItem &AItem) const
    {
        const auto &w = static_cast<const TFlatItemWith2Alarms &>(AItem);
        return m_alarm == 1 ? w.Alarm1 : w.Alarm2;
    }
    const Run &RunOf(int i) const
    {
        const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), i, [](int v, const Run &r) { return v < r.point; });
        return *(it - 1);
    }

    std::shared_ptr<const void> m_keep;
    const TFlatItemList *m_items;
    const std::byte *m_base; // all items in one chunk: item s at m_base + s * m_stride
    std::size_t m_stride;
    TValue m_value;
    double m_step, m_zero, m_one; // rounding step; 0 and 1 rounded (the states)
    int m_alarm;                  // 0: the channel's line; 1, 2: its alarm line
    double m_alarmY = 0;
    std::vector<Run> m_runs;
    // The rounded values as whole steps from m_qBase, where they all lie within 16 bits of the
    // first one: a value is then read from 2 bytes instead of its sample (a crowded pixel
    // column's reads stay in a few cache lines). Y = (m_qBase + q) * step is the rounded value
    // to the last bit.
    std::vector<std::int16_t, TChartBulkAllocator<std::int16_t>> m_q;
    double m_qBase = 0;
    // The times of the points, word by word (ChartTimeSteps.h), where the samples lie in one
    // chunk and the values are kept as steps.
    std::vector<TTimeWord, TChartBulkAllocator<TTimeWord>> m_times;
    // Held by every line of the same times (TTimesShare).
    std::shared_ptr<const void> m_timesKey;
    int m_count = 0;
    double m_minY = 0, m_maxY = 0;
    std::unique_ptr<TSeriesSummary> m_summary;
};

[[gnu::always_inline]] inline double TSampleSource::KeyOf(const TFlatItem &AItem) const
{
    switch (m_value) {
    case TValue::Analog: return static_cast<const TFlatItemAnlg &>(AItem).Value;
    case TValue::LoggerAnalog: return static_cast<const TFlatItemLoggerAnlg &>(AItem).Value;
    default: return ValueOf(AItem) == m_one ? 1 : 0;
    }
}

[[gnu::always_inline]] inline double TSampleSource::ValueOf(const TFlatItem &AItem) const
{
    switch (m_value) {
    case TValue::Analog: return std::nearbyint(static_cast<const TFlatItemAnlg &>(AItem).Value / m_step) * m_step;
    case TValue::LoggerAnalog:
        return std::nearbyint(static_cast<const TFlatItemLoggerAnlg &>(AItem).Value / m_step) * m_step;
    case TValue::BinState: return static_cast<const TFlatItemBin &>(AItem).State ? m_one : m_zero;
    case TValue::LoggerState: return static_cast<const TFlatItemLoggerBin &>(AItem).State ? m_one : m_zero;
    case TValue::RqAlrmState: return static_cast<const TFlatItemRqAlrm &>(AItem).State ? m_one : m_zero;
    case TValue::MulAlrmFlag: return static_cast<const TFlatItemMulAlrm &>(AItem).Flags[1] ? m_one : m_zero;
    case TValue::TarnAlrmFlag: return static_cast<const TFlatItemTarnAlrm &>(AItem).Flags[11] ? m_one : m_zero;
    case TValue::WifiFlag: return static_cast<const TFlatItemWifiSensAlrm &>(AItem).BinFlag ? m_one : m_zero;
    }
    return m_zero;
}
