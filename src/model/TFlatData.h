#pragma once
// The loaded samples of one channel with running statistics (TFlatData), a joined pair of an
// online channel and its record twin (TFlatDataJoin) and the owning list of one load
// (TFlatDataLists). Entries are built by a loading thread and read by the GUI thread only
// after the load has ended; no locking here.
//
// Filling an entry: Items.Reserve(n) when the count is known, then per row
//   TFlatItem &it = entry.Items.Add();   // a new sample of the entry's class, appended
//   ...fill it (it.As<TFlatItemAnlg>()->Value = ...)...
//   entry.AddToStatistics(it, settings, from, to);
// and CloseBinDuration(to) after the last row. A join sample is Items.Add() followed by
// Assign from the chosen part's sample.
#include "model/TFlatItemList.h"
#include "platform/TDateTime.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <concepts>
#include <memory>
#include <vector>

class TQuorChannelInfo;

// What the statistics need of the viewer settings.
struct TFlatStatSettings {
    double MktActivationEnergy = 83.0;  // kJ/mol
    bool MktMeasInFahrenheit = false;   // the values are degrees Fahrenheit

    // Takes the two values from any settings object that has them (the viewer settings).
    template <class S>
        requires requires(const S &s) {
            { s.MktActivationEnergy } -> std::convertible_to<double>;
            { s.MktMeasInFahrenheit } -> std::convertible_to<bool>;
        }
    static TFlatStatSettings From(const S &ASettings)
    {
        return {double(ASettings.MktActivationEnergy), bool(ASettings.MktMeasInFahrenheit)};
    }
};

// The mean kinetic temperature term of recently counted values, for one thread that fills
// entries. Readings repeat, and the term's exponential is the dearest part of counting a sample;
// a remembered term is exactly the one computed for that value and those settings.
class TMktTermCache {
public:
    double Term(double AValue, const TFlatStatSettings &ASettings);
    // exp(-dH / (R T)) of a value, T its absolute temperature; 0 for T <= 0.
    static double Compute(double AValue, const TFlatStatSettings &ASettings);

private:
    static constexpr std::size_t Size = 512;
    struct Slot {
        std::uint64_t Bits = 0;
        double Term = 0;
        bool Used = false;
    };
    std::array<Slot, Size> m_slots{};
    TFlatStatSettings m_settings;
};

class TFlatData {
public:
    // Gas constant in kJ/(mol K) of the mean kinetic temperature.
    static constexpr double MktGasConstant = 0.0083144;

    // A nil channel raises EQuorAppView "[internal] TFlatData.Create - ChannelInfo je nil".
    explicit TFlatData(TQuorChannelInfo *AChannelInfo);
    virtual ~TFlatData();
    TFlatData(const TFlatData &) = delete;
    TFlatData &operator=(const TFlatData &) = delete;

    virtual bool IsJoin() const { return false; }

    TQuorChannelInfo *ChannelInfo;      // for a join: the online (master) channel
    int Index = 0;                      // position in the owning list, set by the loader
    bool HasText = false;               // some dtRqAnlg sample carries a text
    int FirstFieldIndex = -1;           // first column of this entry in the history table
    int ItemCount = 0;                  // item count noted by the loader for its merge passes
    TFlatItemList Items;                // the samples in time order, of the channel's class
    QByteArray StartStates;             // alarm state bytes in force at the interval start
    QByteArray LastStates;              // state bytes of the last sample written to the table
    bool StatFirst = true;              // no sample counted yet
    int StatCount = 0;
    bool HasError = false;              // an error-coded analog sample was met
    bool HasInterrupt = false;          // an interrupted sample after the first one
    double StatMin = 0;
    double StatMax = 0;
    double StatMean = 0;
    double StatMktTerm = 0;             // running mean of exp(-dH/(R T))
    double StatSumSq = 0;               // sum of the squared values
    // Running second moment about the mean (Welford): the standard deviation taken from it
    // cannot go negative under the square root as SumSq/n - mean^2 can by cancellation.
    double StatM2 = 0;
    double State0Duration = 0;          // days in two-state value 0
    double State1Duration = 0;          // days in two-state value 1
    int State0Count = 0;
    int State1Count = 0;
    bool LastBinState = false;
    TDateTime LastBinTime = 0;          // DateTime2 of the last counted sample
    // DateTime - DateTime2 of the counted samples (the time shift the select applied): the
    // interval bounds are shown times, the durations are counted in DateTime2.
    TDateTime BinTimeOffset = 0;
    bool PreMarginKnown = false;
    bool PostMarginKnown = false;
    bool PreMarginState = false;
    bool PostMarginState = false;
    bool PreMarginInterrupt = false;
    bool PostMarginInterrupt = false;
    TDateTime PreMarginDate = 0;
    TDateTime PostMarginDate = 0;
    int MergeCursor = -1;               // next item to merge into the history table

    // Counts one sample. AFrom is the interval start; ATo is not used here.
    // ACache, when given, remembers the mean kinetic temperature terms (one per filling thread).
    void AddToStatistics(const TFlatItem &AItem, const TFlatStatSettings &ASettings, TDateTime AFrom,
                         TDateTime ATo, TMktTermCache *ACache = nullptr);
    template <class S>
    void AddToStatistics(const TFlatItem &AItem, const S &ASettings, TDateTime AFrom, TDateTime ATo)
    {
        AddToStatistics(AItem, TFlatStatSettings::From(ASettings), AFrom, ATo);
    }
    // Closes the last two-state period at the interval end.
    void CloseBinDuration(TDateTime ATo);
    void SetMarginState(bool APre, bool AKnown, bool AState, TDateTime ADate, bool AInterrupt);
    void SetStartStates(const QByteArray &AStates);
    void SetLastStates(const QByteArray &AStates);

    // Population standard deviation of the counted values; 0 when none was counted. Never NaN.
    double StatStdDev() const;
    // Mean kinetic temperature in the unit of the values (Fahrenheit when the settings say so);
    // false when no term was counted (StatMktTerm not above 0).
    bool StatMkt(const TFlatStatSettings &ASettings, double &AOut) const;

    // Bytes held by this entry: the object, its items and their out-of-line texts are not
    // counted (shared texts belong to nobody in particular).
    std::size_t CapacityBytes() const { return sizeof(*this) + Items.CapacityBytes(); }
};

class TFlatDataJoin : public TFlatData {
public:
    using TFlatData::TFlatData;
    bool IsJoin() const override { return true; }
    // The plain entries of the online channel and of its record channel (not owned); they
    // stand right after the join in the same list.
    TFlatData *Master = nullptr;
    TFlatData *Slave = nullptr;
    void SetJoinParts(TFlatData *AMaster, TFlatData *ASlave)
    {
        Master = AMaster;
        Slave = ASlave;
    }
};

// The entries of one load, in the order the loader made them; owns them.
class TFlatDataLists {
public:
    TFlatDataLists() = default;
    TFlatDataLists(const TFlatDataLists &) = delete;
    TFlatDataLists &operator=(const TFlatDataLists &) = delete;

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // Takes the entry over; returns its index.
    int Add(std::unique_ptr<TFlatData> AEntry);
    int Add(TFlatData *AEntry) { return Add(std::unique_ptr<TFlatData>(AEntry)); }
    TFlatData *GetItem(int AIndex) const { return m_items.at(std::size_t(AIndex)).get(); }
    TFlatData *operator[](int AIndex) const { return GetItem(AIndex); }
    int IndexOf(const TFlatData *AEntry) const;
    // Frees one entry (and its samples).
    void Delete(int AIndex);
    void Clear() { m_items.clear(); }
    // Index := position, for every entry.
    void Renumber();

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    std::size_t CapacityBytes() const;

private:
    std::vector<std::unique_ptr<TFlatData>> m_items;
};
