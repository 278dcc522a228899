// Lists whose first chunk lies in a block shared by the entries of one load: the slices do not
// overlap, growth beyond the reserved count continues in the list's own chunks, and the block
// lives until the last list that uses it lets go.
#include "model/TFlatBulkBlock.h"
#include "model/TFlatItemList.h"

#include <gtest/gtest.h>
#include <cstdint>

namespace {

bool inBlock(const TFlatBulkBlock &b, const void *p)
{
    const auto *c = static_cast<const std::byte *>(p);
    return c >= b.Data() && c < b.Data() + b.Size();
}

} // namespace

TEST(FlatBulkBlock, SmallRequestsAreLeftToTheOrdinaryAllocation)
{
    EXPECT_EQ(TFlatBulkBlock::Allocate(0), nullptr);
    EXPECT_EQ(TFlatBulkBlock::Allocate(TFlatBulkBlock::MinBytes - 1), nullptr);
    const auto b = TFlatBulkBlock::Allocate(TFlatBulkBlock::MinBytes);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b->Data()) % TFlatBulkBlock::MinBytes, 0u) << "starts on a huge page";
    EXPECT_GE(b->Size(), TFlatBulkBlock::MinBytes);
}

TEST(FlatBulkBlock, ListsShareTheBlockWithoutOverlapAndGrowBeyondIt)
{
    constexpr int kCount = 30000;  // two lists of them fill more than the smallest block
    auto block = TFlatBulkBlock::Allocate(2 * TFlatBulkBlock::SliceBytes(kCount * sizeof(TFlatItemRqAnlg)));
    ASSERT_NE(block, nullptr);
    TFlatItemList a(dtRqAnlg), b(dtRqAnlg);
    ASSERT_TRUE(a.ReserveIn(block, kCount));
    ASSERT_TRUE(b.ReserveIn(block, kCount));
    {
        TFlatItemList late(dtRqAnlg);
        EXPECT_FALSE(late.ReserveIn(block, kCount)) << "the block has no room left for that many";
        EXPECT_FALSE(late.HeadShared());
        late.Add();  // and the list works as an ordinary one
        EXPECT_FALSE(inBlock(*block, &late[0]));
    }
    EXPECT_EQ(block.use_count(), 3);
    for (int i = 0; i <= kCount; ++i) {
        for (TFlatItemList *l : {&a, &b}) {
            auto &it = l->AddAs<TFlatItemRqAnlg>();
            it.SetDateTime(46000.0 + i);
            it.Value = l == &a ? i : -i;
            if (i % 1000 == 0)
                it.SetNote(QStringLiteral("note %1").arg(i));
        }
    }
    EXPECT_TRUE(a.HeadShared());
    EXPECT_TRUE(inBlock(*block, &a[0]) && inBlock(*block, &a[kCount - 1]) && inBlock(*block, &b[kCount - 1]));
    EXPECT_LT(reinterpret_cast<const std::byte *>(&a[kCount - 1]) + sizeof(TFlatItemRqAnlg),
              reinterpret_cast<const std::byte *>(&b[0]) + 1);
    EXPECT_FALSE(inBlock(*block, &a[kCount])) << "the sample past the reserved count has a chunk of its own";
    for (int i = 0; i <= kCount; i += 997) {
        EXPECT_EQ(a[i].As<TFlatItemAnlg>()->Value, i);
        EXPECT_EQ(b[i].As<TFlatItemAnlg>()->Value, -i);
        EXPECT_EQ(a.IndexOf(&a[i]), i);
    }
    EXPECT_EQ(b[kCount].Note(), QStringLiteral("note %1").arg(kCount));
    EXPECT_FALSE(a.ReserveIn(block, 1)) << "only before the first sample";
    a.Clear();
    EXPECT_FALSE(a.HeadShared());
    EXPECT_EQ(block.use_count(), 2);
    // The block outlives its maker as long as a list reads from it.
    block.reset();
    EXPECT_EQ(b[kCount - 1].As<TFlatItemAnlg>()->Value, -(kCount - 1));
    EXPECT_EQ(b[0].Note(), QStringLiteral("note 0"));
}
