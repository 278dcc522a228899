/*
 * Folds each sample of a channel into running statistics as it arrives, so mean, deviation, mean
 * kinetic temperature and two-state durations need no second pass. The first countable sample
 * seeds the figures and later ones update them. Order therefore matters: the pre-margin state must
 * be set before the first sample, the post-margin state before the closing call. The owning list
 * holds the entries by position.
 */
#include "model/TFlatData.h"

#include "model/QuorExceptions.h"
#include "model/QuorUtils.h"
#include "model/TQuorChannelInfo.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Runs before Items asks the channel for its data type, so a null pointer raises the exception
// instead of being dereferenced.
TQuorChannelInfo *checkedChannel(TQuorChannelInfo *c)
{
    if (!c)
        throw EQuorAppView(QStringLiteral("[internal] TFlatData.Create - ChannelInfo je nil"));
    return c;
}

} // namespace

TFlatData::TFlatData(TQuorChannelInfo *AChannelInfo)
    : ChannelInfo(checkedChannel(AChannelInfo)), Items(AChannelInfo->GetDataType())
{
}

TFlatData::~TFlatData() = default;

double TMktTermCache::Compute(double v, const TFlatStatSettings &S)
{
    // Works in kelvin: 25 °C (or 77 °F) gives 298.15, and with an energy of 83 the term is about
    // 2.9e-15.
    const double T = (S.MktMeasInFahrenheit ? FahrenheitToCelsius(v) : v) + 273.15;
    return T > 0 ? std::exp(-S.MktActivationEnergy / (TFlatData::MktGasConstant * T)) : 0.0;
}

double TMktTermCache::Term(double v, const TFlatStatSettings &S)
{
    // Terms remembered under other settings would be wrong, so a change empties the cache.
    // Comparing bits lets even a NaN energy match itself.
    if (std::bit_cast<std::uint64_t>(S.MktActivationEnergy) != std::bit_cast<std::uint64_t>(m_settings.MktActivationEnergy)
        || S.MktMeasInFahrenheit != m_settings.MktMeasInFahrenheit) {
        m_slots.fill({});
        m_settings = S;
    }
    const auto bits = std::bit_cast<std::uint64_t>(v);
    // The shift leaves the top 9 bits, 0 to 511, one per slot.
    Slot &slot = m_slots[std::size_t((bits * 0x9E3779B97F4A7C15ull) >> 55) & (Size - 1)];
    // A colliding value overwrites the older one. Used tells an empty slot from a stored 0.0,
    // whose bits are also 0.
    if (!slot.Used || slot.Bits != bits)
        slot = {bits, Compute(v, S), true};
    return slot.Term;
}

void TFlatData::AddToStatistics(const TFlatItem &I, const TFlatStatSettings &S, TDateTime AFrom, TDateTime,
                                TMktTermCache *ACache)
{
    double v = 0;
    if (const auto *a = I.As<TFlatItemAnlg>())
        v = a->Value;
    else if (const auto *l = I.As<TFlatItemLoggerAnlg>())
        v = l->Value;
    bool b = false;
    if (const auto *bi = I.As<TFlatItemBin>())
        b = bi->State;
    else if (const auto *lb = I.As<TFlatItemLoggerBin>())
        b = lb->State;

    // The mean kinetic temperature term, needed for valid analog samples only.
    const auto mktTerm = [&]() { return ACache ? ACache->Term(v, S) : TMktTermCache::Compute(v, S); };

    const bool binary = ChannelInfo->IsBinary();
    const bool invalid = !binary && !ChannelInfo->IsValueValid(v);

    if (!StatFirst && I.Interrupt)
        HasInterrupt = true;

    if (StatFirst) {
        // An invalid analog sample leaves StatFirst set, so seeding is tried again with the next
        // sample.
        if (!invalid)
            StatFirst = false;
        State0Duration = 0;
        State1Duration = 0;
        LastBinTime = I.DateTime2();
        BinTimeOffset = I.DateTime() - I.DateTime2();
        if (binary) {
            // The value before the interval lasted until the first sample; the interval start
            // is a shown time, brought into the samples' DateTime2 base.
            if (PreMarginKnown && !I.Interrupt) {
                // For a sample shown at 10:00 with a DateTime2 of 09:00, a start of 08:00 becomes
                // 07:00, crediting two hours to the earlier state.
                const TDateTime from = AFrom - BinTimeOffset;
                if (PreMarginState)
                    State1Duration += I.DateTime2() - from;
                else
                    State0Duration += I.DateTime2() - from;
            }
            StatCount = 1;
            StatMin = StatMax = StatMean = StatMktTerm = StatSumSq = StatM2 = 0;
            LastBinState = b;
            if (b)
                State1Count = 1;
            else
                State0Count = 1;
        } else if (invalid) {
            HasError = true;
        } else {
            StatCount = 1;
            StatMin = StatMax = StatMean = v;
            StatMktTerm = mktTerm();
            StatSumSq = v * v;
            StatM2 = 0;
            LastBinState = false;
        }
        return;
    }

    if (binary) {
        ++StatCount;
        // An interrupted sample ends the previous period uncounted.
        if (!I.Interrupt) {
            if (LastBinState)
                State1Duration += I.DateTime2() - LastBinTime;
            else
                State0Duration += I.DateTime2() - LastBinTime;
        }
        // Moves on even after an interruption, so the gap is not charged to either state later.
        LastBinTime = I.DateTime2();
        LastBinState = b;
        // Counts samples, not transitions: three samples of 1 in a row add three.
        if (b)
            ++State1Count;
        else
            ++State0Count;
    } else if (invalid) {
        HasError = true;
    } else {
        ++StatCount;
        if (v < StatMin)
            StatMin = v;
        if (v > StatMax)
            StatMax = v;
        // The delta uses the old mean, the second factor below the new one. For 2 then 4, delta is
        // 2, the mean becomes 3 and StatM2 becomes 2, a deviation of 1.
        const double delta = v - StatMean;
        StatMean += delta / StatCount;
        StatM2 += delta * (v - StatMean);
        StatMktTerm += (mktTerm() - StatMktTerm) / StatCount;
        StatSumSq += v * v;
    }
}

// Leaves LastBinTime unchanged, so it must run once per fill; a second call would add the tail
// again.
void TFlatData::CloseBinDuration(TDateTime ATo)
{
    if (!ChannelInfo->IsBinary() || Items.IsEmpty() || !PostMarginKnown || PostMarginInterrupt)
        return;
    // ATo is a shown time; LastBinTime is in DateTime2.
    const TDateTime to = ATo - BinTimeOffset;
    if (LastBinState)
        State1Duration += to - LastBinTime;
    else
        State0Duration += to - LastBinTime;
}

// An unknown margin clears only its known flag; the other fields keep old values and mean nothing
// without it.
void TFlatData::SetMarginState(bool APre, bool AKnown, bool AState, TDateTime ADate, bool AInterrupt)
{
    if (APre) {
        PreMarginKnown = AKnown;
        if (AKnown) {
            PreMarginState = AState;
            PreMarginDate = ADate;
            PreMarginInterrupt = AInterrupt;
        }
    } else {
        PostMarginKnown = AKnown;
        if (AKnown) {
            PostMarginState = AState;
            PostMarginDate = ADate;
            PostMarginInterrupt = AInterrupt;
        }
    }
}

void TFlatData::SetStartStates(const QByteArray &AStates)
{
    StartStates = TQuorChannelInfo::PadStateString(AStates, ChannelInfo->GetDataType());
    // Both start equal, so LastStates holds the starting states until it is set again.
    SetLastStates(AStates);
}

void TFlatData::SetLastStates(const QByteArray &AStates)
{
    LastStates = TQuorChannelInfo::PadStateString(AStates, ChannelInfo->GetDataType());
}

double TFlatData::StatStdDev() const
{
    if (StatCount <= 0)
        return 0;
    return std::sqrt(std::max(0.0, StatM2 / StatCount));
}

bool TFlatData::StatMkt(const TFlatStatSettings &ASettings, double &AOut) const
{
    // The negated test also refuses NaN; AOut stays untouched on failure.
    if (!(StatMktTerm > 0))
        return false;
    const double lnTerm = std::log(StatMktTerm);
    if (!(lnTerm < 0))
        return false;  // a term of 1 (no activation energy) has no temperature
    // Inverts Compute: a logarithm of about -33.48 gives 298.15 K, so 25 °C again. The settings
    // must match those used while counting.
    double c = -ASettings.MktActivationEnergy / MktGasConstant / lnTerm - 273.15;
    if (ASettings.MktMeasInFahrenheit)
        c = c * 9.0 / 5.0 + 32.0;
    AOut = c;
    return true;
}

// ---- TFlatDataLists ---------------------------------------------------------------------------

int TFlatDataLists::Add(std::unique_ptr<TFlatData> AEntry)
{
    m_items.push_back(std::move(AEntry));
    return int(m_items.size()) - 1;
}

int TFlatDataLists::IndexOf(const TFlatData *AEntry) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == AEntry)
            return int(i);
    return -1;
}

void TFlatDataLists::Delete(int AIndex)
{
    // Later entries move down one place, so their Index fields are stale until Renumber runs.
    // AIndex must be in range.
    m_items.erase(m_items.begin() + AIndex);
}

void TFlatDataLists::Renumber()
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->Index = int(i);
}

std::size_t TFlatDataLists::CapacityBytes() const
{
    // Counts reserved pointer slots, not just the used ones.
    std::size_t n = sizeof(*this) + m_items.capacity() * sizeof(m_items[0]);
    for (const auto &e : m_items)
        n += e->CapacityBytes();
    return n;
}
