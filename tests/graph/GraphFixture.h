#pragma once
// Channels of every data type and their loaded samples, as the history load hands them over.
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"

#include <memory>
#include <vector>

namespace graphtest {

struct Fixture {
    std::vector<std::unique_ptr<TQuorChannelInfo>> Channels;
    TFlatDataLists Lists;

    // A selected channel of a type ("Dev<n>", "Ch<n>").
    TQuorChannelInfo &AddChannel(TDataType type, int decimals = 1, bool online = false);
    // Its entry in the lists, with count samples a minute apart from start.
    TFlatData &AddData(TQuorChannelInfo &ch, int count, TDateTime start, bool join = false);
};

// One of each data type with a few samples; a note on the analog channel's third sample,
// an alarm on the analog channel from sample 2 to 4, a two-state channel that toggles.
void FillEveryType(Fixture &f, int samples = 10);

TDateTime BaseTime();

} // namespace graphtest
