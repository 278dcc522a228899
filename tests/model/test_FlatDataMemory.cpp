// Memory of a large load: 1.5 million samples must stay compact (no per-sample allocation for
// empty notes and texts, no vector doubling slack). Measured by held capacity and by the heap.
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"

#include "TestEnv.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

constexpr int kSamples = 1500000;

std::size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

struct Load {
    std::vector<std::unique_ptr<TQuorChannelInfo>> channels;
    TFlatDataLists lists;
};

// Spreads kSamples over AChannels entries of one data type, as a loader would fill them;
// with AReserve the loader knew the counts beforehand.
void fill(Load &l, TDataType type, int AChannels, bool AReserve)
{
    for (int c = 0; c < AChannels; ++c) {
        TDeviceChannel d;
        d.IdVirtualChannel = c + 1;
        d.DataType = type;
        d.DevType = 7;  // its dtSensAnlg values are valid above -1e9
        l.channels.push_back(std::make_unique<TQuorChannelInfo>(d));
        l.lists.Add(new TFlatData(l.channels.back().get()));
        if (AReserve)
            l.lists.GetItem(c)->Items.Reserve(kSamples / AChannels + (c < kSamples % AChannels ? 1 : 0));
    }
    const TFlatStatSettings s;
    for (int i = 0; i < kSamples; ++i) {
        TFlatData *e = l.lists.GetItem(i % AChannels);
        TFlatItem &it = e->Items.Add();
        it.SetTimes(45000.0 + i / 86400.0, 45000.0 + i / 86400.0);
        it.ChannelInfo = e->ChannelInfo;
        if (auto *a = it.As<TFlatItemAnlg>())
            a->Value = 20.0 + (i % 100) * 0.01;
        e->AddToStatistics(it, s, 45000.0, 45100.0);
    }
}

} // namespace

TEST(FlatDataMemory, OneAndAHalfMillionAnalogSamples)
{
    // The sanitizer's allocator is not seen by mallinfo2: there only the held capacity counts.
    const bool heapSeen = !quortest::UnderSanitizers;
    struct Case { TDataType type; int channels; bool reserve; };
    const Case cases[] = {
        {dtSensAnlg, 1, false},
        {dtRqAnlg, 10, false},    // with the (empty) text of the request channels
        {dtMulAnlg, 100, false},  // averaging channels carry minimum and maximum
        {dtMulAnlg, 100, true},
    };
    for (const Case &c : cases) {
        const std::size_t before = heapInUse();
        auto load = std::make_unique<Load>();
        fill(*load, c.type, c.channels, c.reserve);
        const std::size_t held = load->lists.CapacityBytes();
        const std::size_t heap = heapInUse() - before;
        const double perHeld = double(held) / kSamples;
        const double perHeap = double(heap) / kSamples;
        RecordProperty(std::string("bytes_per_sample_") + TFlatItem::ClassNameOf(c.type), std::to_string(perHeap));
        const double item = double(load->lists.GetItem(0)->Items.ItemSize());
        const std::string what = std::string(TFlatItem::ClassNameOf(c.type)) + (c.reserve ? " reserved" : "");
        // Unreserved growth wastes at most part of one chunk per entry; reserved nothing.
        EXPECT_LE(perHeld, c.reserve ? item + 0.1 : item * 1.1) << what;
        EXPECT_LE(perHeld, 70.0) << what;
        // The heap agrees with the held capacity: nothing else is allocated per sample.
        if (heapSeen) {
            EXPECT_LE(perHeap, perHeld + 1.0) << what;
            EXPECT_LT(heap, std::size_t(150) * 1024 * 1024);
        }
        int total = 0;
        for (const auto &e : load->lists)
            total += e->StatCount;
        EXPECT_EQ(total, kSamples);
        load.reset();
        if (heapSeen) {
            EXPECT_LE(heapInUse(), before + 1024 * 1024) << "samples not released";
        }
    }
}

TEST(FlatDataMemory, NotesCostOnlyWhereSet)
{
    if (quortest::UnderSanitizers)
        GTEST_SKIP() << "the sanitizer's allocator is not seen by mallinfo2";
    TDeviceChannel d;
    d.DataType = dtSensAnlg;
    TQuorChannelInfo ch(d);
    TFlatData e(&ch);
    for (int i = 0; i < 100000; ++i)
        e.Items.Add();
    const std::size_t before = heapInUse();
    for (int i = 0; i < 100000; i += 1000)
        e.Items[i].SetNote(QStringLiteral("checked by operator"));
    const std::size_t grown = heapInUse() - before;
    EXPECT_GT(grown, 0u);
    EXPECT_LT(grown, 100u * 200u);  // a hundred small texts, nothing for the other samples
}
