#include "graph/chart/ChartSampleSource.h"

#include "graph/chart/ChartSeriesSummary.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"

#include <bit>
#include <cstring>
#include <limits>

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
                             double AStep, int AAlarm, const std::shared_ptr<TFlatBulkBlock> &ASteps)
    : m_keep(std::move(AKeep)), m_items(&AItems), m_base(AItems.ContiguousItems()), m_stride(AItems.ItemSize()),
      m_value(AValue), m_step(AStep), m_zero(std::nearbyint(0.0 / AStep) * AStep),
      m_one(std::nearbyint(1.0 / AStep) * AStep), m_alarm(AAlarm), m_alarmY(AAlarm - 1),
      m_q(TChartBulkAllocator<std::int16_t>(ASteps)), m_times(TChartBulkAllocator<TTimeWord>(ASteps)),
      m_summary(std::make_unique<TSeriesSummary>())
{
    if (m_alarm)
        m_minY = m_maxY = m_alarmY;
}

TSampleSource::~TSampleSource() = default;

std::size_t TSampleSource::BulkBytes(int ASamples)
{
    const std::size_t n = std::size_t(std::max(0, ASamples));
    return TFlatBulkBlock::SliceBytes(n * sizeof(std::int16_t)) +
           TFlatBulkBlock::SliceBytes(TTimeWord::WordsFor(n) * sizeof(TTimeWord));
}

std::size_t TSampleSource::OwnBytes() const
{
    return sizeof(*this) + m_runs.capacity() * sizeof(Run) + m_q.capacity() * sizeof(std::int16_t) +
           m_times.capacity() * sizeof(TTimeWord) +
           sizeof(TSeriesSummary) + m_summary->Bytes();
}

// One line being made while the samples are read: its points go into its summary.
class TSampleSource::TMaker {
public:
    TMaker(const std::shared_ptr<const void> &AKeep, const TFlatItemList &AItems, TValue AValue, double AStep,
           int AAlarm, const std::shared_ptr<TFlatBulkBlock> &ASteps = nullptr)
        : m_source(new TSampleSource(AKeep, AItems, AValue, AStep, AAlarm, ASteps)),
          m_summary(*m_source->m_summary, AAlarm ? 0 : AItems.Count())
    {}
    TSampleSource &Source() { return *m_source; }
    // Up to 64 points of the channel's line (bit k of AStarts: point k begins a line).
    void Points(const double *AY, int ACount, std::uint64_t AStarts)
    {
        m_summary.AddWord(AY, ACount, AStarts);
        m_source->m_count += ACount;
    }
    // Samples AFirst.. (up to 64) for an alarm line: a point while the alarm is on and at the
    // first sample after it (unless the measurement was interrupted there), as the history
    // graph draws alarms. Bit k of AFlags: the alarm is on at sample AFirst + k; of AInterrupts:
    // the measurement was interrupted before it.
    void Alarms(int AFirst, int ACount, std::uint64_t AFlags, std::uint64_t AInterrupts)
    {
        const std::uint64_t all = ACount == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << ACount) - 1;
        const std::uint64_t before = (AFlags << 1) | std::uint64_t(m_flag); // on at the sample before
        const std::uint64_t stored = (AFlags | (~AInterrupts & before)) & all;
        const std::uint64_t runs = stored & ~((stored << 1) | std::uint64_t(m_stored));
        const std::uint64_t starts = AFlags & (AInterrupts | ~before) & all;
        // Points that begin a run of stored samples or a line, in order; their index in the
        // line is the number of points stored before them.
        for (std::uint64_t events = runs | starts; events != 0; events &= events - 1) {
            const int k = std::countr_zero(events);
            const int offset = std::popcount(stored & ((std::uint64_t(1) << k) - 1));
            if ((runs >> k) & 1)
                m_source->m_runs.push_back({m_source->m_count + offset, AFirst + k});
            if ((starts >> k) & 1)
                m_summary.BreakAt(offset);
        }
        const int count = std::popcount(stored);
        m_summary.AddLevels(count);
        m_source->m_count += count;
        m_stored = (stored >> (ACount - 1)) & 1;
        m_flag = (AFlags >> (ACount - 1)) & 1;
    }
    std::shared_ptr<const TSampleSource> Finish()
    {
        m_summary.Finish(m_source.get(), 0);
        m_source->m_runs.shrink_to_fit();
        return std::shared_ptr<const TSampleSource>(std::move(m_source));
    }

    struct TLines;
    struct TPass;
    template <TValue V, bool Checked, bool Alarms> static bool Read(TLines &ALines, const TFlatData &AData);
    template <TValue V> static TPass BeginPass(TSampleSource &ALine, int ACount, double AStep);
    template <TValue V, bool Checked, bool Alarms> static void ReadWord(TLines &ALines, TPass &APass, int w0, int w1);
    static void DropSteps(TSampleSource &ALine, TPass &APass);
    template <TValue V> static bool ReadAs(TLines &ALines, const TFlatData &AData, bool AChecked, bool AAlarms);

private:
    std::unique_ptr<TSampleSource> m_source;
    TSeriesSummary::TBuilder m_summary;
    bool m_stored = false, m_flag = false;
};

namespace {

// Whether a channel's raw values are valid, asked for a block of samples at once. The values a
// channel counts valid form one interval (a lower bound, an upper bound, both, or no value at
// all), so every value of a block is valid when its lowest and its highest are; a value that is
// not a number lies in no interval and is asked on its own.
struct TBlockValidity {
    static constexpr int BlockSize = 4096;
    double Low = std::numeric_limits<double>::infinity(), High = -std::numeric_limits<double>::infinity();
    bool NaN = false;
    [[gnu::always_inline]] void Add(double v)
    {
        Low = v < Low ? v : Low;
        High = v > High ? v : High;
        NaN = NaN | (v != v);
    }
    // Whether every value added since the last call was valid (none added: true); starts anew.
    bool BlockValid(const TQuorChannelInfo &AChannel)
    {
        const bool valid = (Low > High || (AChannel.IsValueValid(Low) && AChannel.IsValueValid(High))) &&
                           (!NaN || AChannel.IsValueValid(std::numeric_limits<double>::quiet_NaN()));
        *this = TBlockValidity();
        return valid;
    }
};

// std::nearbyint in the default rounding mode (to nearest, halves to even), without the call:
// below 2^52 adding and taking away 2^52 leaves the whole number the hardware rounded to, and
// the sign is put back (-0.3 rounds to -0); larger numbers, infinities and NaN are their own.
[[gnu::always_inline]] inline double RoundHalfEven(double x)
{
    constexpr double big = 4503599627370496.0; // 2^52
    const double a = std::fabs(x);
    if (!(a < big))
        return x;
    return std::copysign((a + big) - big, x);
}

// std::nearbyint(x / step) to the last bit, mostly without the division: the product with the
// step's inverse is within a few units of its last bit of the quotient, so both round to the same
// whole number unless they lie that close to a half; there, and for numbers too large for the
// check (or not finite), the quotient is taken.
[[gnu::always_inline]] inline double StepsIn(double x, double step, double inverse)
{
    constexpr double big = 4503599627370496.0; // 2^52, as in RoundHalfEven
    const double t = x * inverse, a = std::fabs(t);
    if (a < big) {
        const double r = (a + big) - big; // |t| rounded
        if (std::fabs(std::fabs(a - r) - 0.5) > 1e-9 * (1 + a))
            return std::copysign(r, t);
    }
    return RoundHalfEven(x / step);
}

// The number a sample's Y is rounded from: the raw value of an analog channel, 1 or 0 for a
// state (the Y of a state rounds to the Y of 1 or of 0).
template <TSampleSource::TValue V> [[gnu::always_inline]] inline double RawOf(const TFlatItem &AItem)
{
    using TValue = TSampleSource::TValue;
    if constexpr (V == TValue::Analog)
        return static_cast<const TFlatItemAnlg &>(AItem).Value;
    else if constexpr (V == TValue::LoggerAnalog)
        return static_cast<const TFlatItemLoggerAnlg &>(AItem).Value;
    else if constexpr (V == TValue::BinState)
        return static_cast<const TFlatItemBin &>(AItem).State ? 1 : 0;
    else if constexpr (V == TValue::LoggerState)
        return static_cast<const TFlatItemLoggerBin &>(AItem).State ? 1 : 0;
    else if constexpr (V == TValue::RqAlrmState)
        return static_cast<const TFlatItemRqAlrm &>(AItem).State ? 1 : 0;
    else if constexpr (V == TValue::MulAlrmFlag)
        return static_cast<const TFlatItemMulAlrm &>(AItem).Flags[1] ? 1 : 0;
    else if constexpr (V == TValue::TarnAlrmFlag)
        return static_cast<const TFlatItemTarnAlrm &>(AItem).Flags[11] ? 1 : 0;
    else
        return static_cast<const TFlatItemWifiSensAlrm &>(AItem).BinFlag ? 1 : 0;
}

} // namespace

// The lines of one channel being made.
struct TSampleSource::TMaker::TLines {
    TMaker &Line;
    TMaker *Alarm[2];
    std::vector<int> &Noted;
    double Step;
};

// What the pass over a channel's samples carries from word to word.
struct TSampleSource::TMaker::TPass {
    // The samples, read here, not through Item(): the summary's growth is a call the compiler
    // cannot see through, after which it would read the layout anew for every sample.
    const std::byte *Base;
    std::size_t Stride;
    const TFlatItemList *Items;
    // A state's key is 1 where its Y is the Y of 1 (as KeyOf reads it later): always for the
    // state 1, for the state 0 only where both round to the same Y.
    double StateZero;
    double Step, Inverse;
    // The values as whole steps from QBase, the first sample's, while they fit 16 bits.
    std::int16_t *Steps;
    double QBase = 0;
    bool Compact = true;
    bool Timed; // the times are kept in words, for the walk's step view
    TTimeStepsBuilder Times;
    // From the first sample on, as a walk that starts at it and takes only a lower or a higher
    // Y (a first Y that is not a number stays: see the end of Read).
    double MinY = std::numeric_limits<double>::infinity(), MaxY = -std::numeric_limits<double>::infinity();
    TBlockValidity Validity;

    [[gnu::always_inline]] const TFlatItem &ItemAt(int s) const
    {
        return Base ? *std::launder(reinterpret_cast<const TFlatItem *>(Base + std::size_t(s) * Stride)) : (*Items)[s];
    }
    template <TValue V> [[gnu::always_inline]] double KeyOf(const TFlatItem &AItem) const
    {
        const double raw = RawOf<V>(AItem);
        if constexpr (V == TValue::Analog || V == TValue::LoggerAnalog)
            return raw;
        else
            return raw != 0 ? 1 : StateZero;
    }
};

template <TSampleSource::TValue V>
TSampleSource::TMaker::TPass TSampleSource::TMaker::BeginPass(TSampleSource &ALine, int ACount, double AStep)
{
    // Every step is written by the pass (the allocator leaves them unset until then).
    ALine.m_q.resize(std::size_t(ACount));
    const bool timed = ALine.m_base != nullptr;
    if (timed)
        ALine.m_times.resize(TTimeWord::WordsFor(std::size_t(ACount)));
    TPass pass{.Base = ALine.m_base,
               .Stride = ALine.m_stride,
               .Items = ALine.m_items,
               .StateZero = ALine.m_zero == ALine.m_one ? 1.0 : 0.0,
               .Step = AStep,
               .Inverse = 1 / AStep,
               .Steps = ALine.m_q.data(),
               .Timed = timed,
               .Times = TTimeStepsBuilder(ALine.m_times.data()),
               .Validity = TBlockValidity()};
    if (ACount > 0)
        pass.QBase = StepsIn(pass.KeyOf<V>(pass.ItemAt(0)), pass.Step, pass.Inverse);
    ALine.m_qBase = pass.QBase;
    return pass;
}

// Samples w0..w1-1 (one time word): their steps, times, Y range and validity into the pass,
// their points into the lines (the summary and the alarm lines take the word at once).
template <TSampleSource::TValue V, bool Checked, bool Alarms>
[[gnu::always_inline]] inline void TSampleSource::TMaker::ReadWord(TLines &ALines, TPass &APass, int w0, int w1)
{
    if (APass.Timed)
        APass.Times.Begin(w0, APass.ItemAt(w0).DateTime(), APass.ItemAt(w1 - 1).DateTime(), w1 - 1 - w0);
    double ys[TTimeWord::Size]; // the word's Y, handed to the summary at once
    // Bit k: sample w0 + k comes after an interruption; its alarms are on.
    std::uint64_t interrupts = 0, alarmFlags[2] = {0, 0};
    const double step = APass.Step, inverse = APass.Inverse, qBase = APass.QBase;
    for (int s = w0; s < w1; ++s) {
        const TFlatItem &item = APass.ItemAt(s);
        const int k = s - w0;
        if (APass.Timed)
            APass.Times.Add(s, item.DateTime());
        const double key = APass.KeyOf<V>(item);
        if constexpr (Checked)
            APass.Validity.Add(key);
        // The rounded value is q * step, q a whole number: q is what the 16 bits keep.
        const double q = StepsIn(key, step, inverse);
        const double y = q * step;
        if (APass.Compact) {
            const double d = q - qBase;
            if (std::fabs(d) <= 32767) // not when d is not a number
                APass.Steps[s] = std::int16_t(d);
            else
                APass.Compact = false;
        }
        APass.MinY = y < APass.MinY ? y : APass.MinY;
        APass.MaxY = y > APass.MaxY ? y : APass.MaxY;
        ys[k] = y;
        interrupts |= std::uint64_t(item.Interrupt) << k;
        if (item.HasNote())
            ALines.Noted.push_back(s);
        if constexpr (Alarms) {
            const auto &w = static_cast<const TFlatItemWith2Alarms &>(item);
            alarmFlags[0] |= std::uint64_t(w.Alarm1) << k;
            alarmFlags[1] |= std::uint64_t(w.Alarm2) << k;
        }
    }
    ALines.Line.Points(ys, w1 - w0, interrupts | (w0 == 0 ? 1 : 0));
    if constexpr (Alarms) {
        ALines.Alarm[0]->Alarms(w0, w1 - w0, alarmFlags[0], interrupts);
        ALines.Alarm[1]->Alarms(w0, w1 - w0, alarmFlags[1], interrupts);
    }
}

// The values no longer fit the steps: they and the times (read only through a step view) go.
void TSampleSource::TMaker::DropSteps(TSampleSource &ALine, TPass &APass)
{
    ALine.m_q.clear();
    ALine.m_q.shrink_to_fit();
    ALine.m_times.clear();
    ALine.m_times.shrink_to_fit();
    APass.Timed = false;
}

// The one pass over a channel's samples, word by word, for one kind of value (and whether its
// values are checked, whether it has alarm lines): false as soon as a block holds a value that
// is not valid.
template <TSampleSource::TValue V, bool Checked, bool Alarms>
bool TSampleSource::TMaker::Read(TLines &ALines, const TFlatData &AData)
{
    TSampleSource &line = ALines.Line.Source();
    const TQuorChannelInfo *ch = AData.ChannelInfo;
    const int n = AData.Items.Count();
    TPass pass = BeginPass<V>(line, n, ALines.Step);
    // The validity's blocks are whole numbers of words.
    static_assert(TBlockValidity::BlockSize % TTimeWord::Size == 0);
    for (int w0 = 0; w0 < n; w0 += TTimeWord::Size) {
        const int w1 = std::min(w0 + TTimeWord::Size, n);
        ReadWord<V, Checked, Alarms>(ALines, pass, w0, w1);
        if (!pass.Compact && !line.m_q.empty())
            DropSteps(line, pass);
        if (pass.Timed)
            pass.Times.End();
        if constexpr (Checked)
            if (w1 % TBlockValidity::BlockSize == 0 && !pass.Validity.BlockValid(*ch))
                return false;
    }
    if constexpr (Checked)
        if (!pass.Validity.BlockValid(*ch))
            return false;
    if (n == 0)
        pass.MinY = pass.MaxY = 0;
    else if (std::isnan(pass.QBase))
        pass.MinY = pass.MaxY = pass.QBase * pass.Step;
    line.m_minY = pass.MinY;
    line.m_maxY = pass.MaxY;
    return true;
}

// The pass for the value kind, with or without the check of the values and the alarm lines.
template <TSampleSource::TValue V>
bool TSampleSource::TMaker::ReadAs(TLines &ALines, const TFlatData &AData, bool AChecked, bool AAlarms)
{
    if constexpr (V == TValue::Analog || V == TValue::LoggerAnalog)
        if (AChecked)
            return AAlarms ? Read<V, true, true>(ALines, AData) : Read<V, true, false>(ALines, AData);
    return AAlarms ? Read<V, false, true>(ALines, AData) : Read<V, false, false>(ALines, AData);
}

namespace {

// Whether the times kept in the words are finite and never decrease: every word kept (its
// times in order within it), each word's first time not before the last one of the word
// before, the last time finite.
bool TimesInOrder(const TTimeWord *AWords, int ACount)
{
    const std::size_t words = TTimeWord::WordsFor(std::size_t(ACount));
    for (std::size_t w = 0; w < words; ++w) {
        if (!AWords[w].Kept())
            return false;
        if (w > 0 && AWords[w].First < AWords[w - 1].BitsAt(TTimeWord::Size - 1))
            return false;
    }
    const int last = (ACount - 1) & (TTimeWord::Size - 1);
    return words > 0 && std::isfinite(AWords[words - 1].At(last));
}

} // namespace

void TSampleSource::TTimesShare::Join(TSampleSource &ALine)
{
    const std::size_t words = TTimeWord::WordsFor(std::size_t(ALine.m_count));
    if (ALine.m_alarm || ALine.m_times.size() != words || words == 0 || !TimesInOrder(ALine.m_times.data(), ALine.m_count))
        return;
    for (const TSampleSource *other : m_lines)
        if (other->m_count == ALine.m_count &&
            std::memcmp(other->m_times.data(), ALine.m_times.data(), words * sizeof(TTimeWord)) == 0) {
            ALine.m_timesKey = other->m_timesKey;
            return;
        }
    ALine.m_timesKey = std::make_shared<const char>();
    m_lines.push_back(&ALine);
}

bool TSampleSource::Make(std::shared_ptr<const void> AKeep, const TFlatData &AData, double AStep, bool AAlarms,
                         TChannel &AOut, const std::shared_ptr<TFlatBulkBlock> &ASteps, TTimesShare *AShare)
{
    const TFlatItemList &items = AData.Items;
    TValue value;
    if (!ValueOfType(items.ItemType(), value))
        return false;
    const bool analog = value == TValue::Analog || value == TValue::LoggerAnalog;
    const bool checked = AData.ChannelInfo && analog;
    const bool alarms = AAlarms && TFlatItemWith2Alarms::ClassContains(items.ItemType());
    TMaker line(AKeep, items, value, AStep, 0, ASteps);
    std::unique_ptr<TMaker> alarm[2];
    if (alarms)
        for (int k = 0; k < 2; ++k)
            alarm[k] = std::make_unique<TMaker>(AKeep, items, value, AStep, k + 1);
    std::vector<int> noted;
    TMaker::TLines lines{line, {alarm[0].get(), alarm[1].get()}, noted, AStep};
    bool read = false;
    switch (value) {
    case TValue::Analog: read = TMaker::ReadAs<TValue::Analog>(lines, AData, checked, alarms); break;
    case TValue::LoggerAnalog: read = TMaker::ReadAs<TValue::LoggerAnalog>(lines, AData, checked, alarms); break;
    case TValue::BinState: read = TMaker::ReadAs<TValue::BinState>(lines, AData, checked, alarms); break;
    case TValue::LoggerState: read = TMaker::ReadAs<TValue::LoggerState>(lines, AData, checked, alarms); break;
    case TValue::RqAlrmState: read = TMaker::ReadAs<TValue::RqAlrmState>(lines, AData, checked, alarms); break;
    case TValue::MulAlrmFlag: read = TMaker::ReadAs<TValue::MulAlrmFlag>(lines, AData, checked, alarms); break;
    case TValue::TarnAlrmFlag: read = TMaker::ReadAs<TValue::TarnAlrmFlag>(lines, AData, checked, alarms); break;
    case TValue::WifiFlag: read = TMaker::ReadAs<TValue::WifiFlag>(lines, AData, checked, alarms); break;
    }
    if (!read)
        return false;
    if (AShare)
        AShare->Join(line.Source());
    AOut.Line = line.Finish();
    for (int k = 0; k < 2; ++k)
        AOut.Alarm[k] = alarms ? alarm[k]->Finish() : nullptr;
    AOut.Noted = std::move(noted);
    return true;
}
