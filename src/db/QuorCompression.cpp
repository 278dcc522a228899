/*
 * A linear search over a constant table resolves a data kind, and a loop carries the state of a
 * compression run between parts. The time one part hands back in last becomes the start of the
 * next, and its counts go into running totals. Without a callback the loop's condition waits for
 * completed alone, so CompressDataPart must set it eventually.
 */
#include "db/QuorCompression.h"

namespace {

constexpr TCompressKind kCompressKinds[] = {
    {dtRqAnlg, "tabRqDataAnalog", true, "procCompressRqDataAnalogPart"},
    {dtRqBin, "tabRqDataBinary", false, "procCompressRqDataBinaryPart"},
    {dtSensAnlg, "tabSensDataAnalog", true, "procCompressSensDataAnalogPart"},
    {dtSensBin, "tabSensDataBinary", false, "procCompressSensDataBinaryPart"},
    {dtMulAnlg, "tabMulDataAnalog", true, "procCompressMulDataAnalogPart"},
    {dtMulBin, "tabMulDataBinary", false, "procCompressMulDataBinaryPart"},
    {dtTarnAnlg, "tabTarnDataAnalog", true, "procCompressTarnDataAnalogPart"},
    {dtTarnBin, "tabTarnDataBinary", false, "procCompressTarnDataBinaryPart"},
    {dtWifiSensAnlg, "tabWifiSensDataAnalog", true, "procCompressWifiSensDataAnalogPart"},
};

} // namespace

const TCompressKind *compressKindOf(TDataType AKind)
{
    for (const TCompressKind &k : kCompressKinds)
        if (k.Kind == AKind)
            return &k;
    return nullptr;
}

bool RunCompressParts(TQuorDMBase &ADm, TDataType ADataKind, int AIdVirtualChannel, bool AUseLimit,
                      TDateTime ALimitTime, const TCompressProgressFunc &AProgress, void *AProgressData, int ATotal,
                      int &AProcessed, int &AErased)
{
    AProcessed = 0;
    AErased = 0;
    if (ATotal == 0)
        return false;
    bool cancelled = false, completed = false;
    // Empty for the first part only, which therefore gets no start time.
    std::optional<TDateTime> from;
    const std::optional<TDateTime> maxTo = AUseLimit ? std::optional<TDateTime>(ALimitTime) : std::nullopt;
    while (!completed && !cancelled) {
        TDateTime last = 0;
        int processed = 0, erased = 0;
        ADm.CompressDataPart(ADataKind, AIdVirtualChannel, from, maxTo, last, completed, processed, erased);
        from = last;
        AProcessed += processed;
        AErased += erased;
        // The callback gets the totals so far: parts of 500 and 300 readings report 500, then 800.
        // If it returns true after the final part, the run still counts as cancelled.
        if (AProgress)
            cancelled = AProgress(AProgressData, ATotal, AProcessed, AErased);
    }
    return cancelled;
}
