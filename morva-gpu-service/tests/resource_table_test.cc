// The resource table over fakes: what resolves inside and outside captures, typed lookups, removal with a mapped
// lease, clearing and rollback.
#include "morva-gpu-service/resource_table.h"

#include <gtest/gtest.h>

#include "morva-gpu-service/tests/fakes.h"

namespace morva::gpu {
namespace {

using testing::FakePage;

// Objects are made outside any capture, under token 8 and under token 7, then looked up while 7 is
// capturing and again after it ends. The limit on lookups lasts only as long as the capture.
TEST(ResourceTableTest, ACaptureSeesOnlyWhatItsOwnDeviceTokenMade) {
  FakePage page;
  const ResourceHandle outside = page.insert(Sampler{});
  (void)begin_capture(*page.device, 8);
  const ResourceHandle for_eight = page.insert(Sampler{});
  (void)end_capture(*page.device, {});

  (void)begin_capture(*page.device, 7);
  EXPECT_EQ(page.table().get<Sampler>(outside), nullptr) << "made outside any capture";
  EXPECT_EQ(page.table().get<Sampler>(for_eight), nullptr) << "made for another device token";
  // The removal is ignored because the object belongs to token 8. That can be checked only after
  // the capture, as lookups of it give null until then.
  page.table().remove(for_eight);
  const ResourceHandle for_seven = page.insert(Sampler{});
  EXPECT_NE(page.table().get<Sampler>(for_seven), nullptr);
  // Neither the failed lookups nor the refused removal leave anything in what the capture returns.
  EXPECT_TRUE(end_capture(*page.device, {}).empty());

  EXPECT_NE(page.table().get<Sampler>(outside), nullptr);
  EXPECT_NE(page.table().get<Sampler>(for_eight), nullptr) << "a capture for 7 could not remove it";
  EXPECT_EQ(page.table().owner_slots(8), std::vector<ResourceHandle>{for_eight});
}

TEST(ResourceTableTest, ALookupOfAnotherKindOrAnotherTableGivesNothing) {
  FakePage page;
  FakePage other;
  const ResourceHandle buffer = page.insert(Buffer{nullptr, std::make_shared<base::Locked<GpuBudgetLease>>(), 64},
                                            BudgetCounter::Buffers, 64);
  EXPECT_NE(page.table().get<Buffer>(buffer), nullptr);
  EXPECT_EQ(page.table().get<Texture>(buffer), nullptr);
  const ResourceHandle theirs = other.insert(Buffer{});
  // Both tables are new, so their first handles agree in index and generation. These asserts make
  // sure that the lookup below is refused for the table it came from and not for a differing slot.
  ASSERT_EQ(theirs.index, buffer.index);
  ASSERT_EQ(theirs.generation, buffer.generation);
  EXPECT_EQ(page.table().get<Buffer>(theirs), nullptr) << "same slot, other page";
  page.table().remove(theirs);
  EXPECT_NE(page.table().get<Buffer>(buffer), nullptr) << "removing a foreign handle does nothing";
}

TEST(ResourceTableTest, RemovingABufferFreesItsMappedMemoryAndItsChargeAtOnce) {
  FakePage page;
  const ResourceHandle handle = page.insert(Buffer{nullptr, std::make_shared<base::Locked<GpuBudgetLease>>(), 1024},
                                            BudgetCounter::Buffers, 1024);
  // Mapping 1024 bytes is charged threefold, which is where the 3072 below comes from.
  auto mapped = charge_mapped_memory(*page.device, 1024);
  ASSERT_TRUE(mapped);
  (void)page.table().get<Buffer>(handle)->mapping->replace(*std::move(mapped));
  // A holder of the native buffer elsewhere (a pending submission) must not keep the mapped memory.
  const BufferMapping still_held = page.table().get<Buffer>(handle)->mapping;
  EXPECT_EQ(page.in_use()[BudgetCounter::MappedMemory], 3072u);

  // Removal empties the shared lease itself instead of just dropping the table's reference to it.
  // Otherwise still_held would keep the 3072 bytes charged.
  page.table().remove(handle);
  EXPECT_EQ(page.in_use()[BudgetCounter::MappedMemory], 0u);
  EXPECT_EQ(page.in_use()[BudgetCounter::Buffers], 0u);
  EXPECT_EQ(page.table().live_count(), 0u);
  EXPECT_EQ(page.table().live_bytes(), 0u);

  page.table().remove(handle);  // already vacant
  EXPECT_EQ(page.table().live_count(), 0u);
}

TEST(ResourceTableTest, ClearStalesEverythingReturnsTheBudgetAndReusesTheLastIndexFirst) {
  FakePage page;
  const ResourceHandle a = page.insert(Texture{}, BudgetCounter::Textures, 100);
  const ResourceHandle b = page.insert(Sampler{});
  ASSERT_TRUE(charge_object(*page.device, std::nullopt, 0));  // a pending lease, never inserted
  // The conversion pipelines live on the device and not in a table slot, yet clearing the table
  // must drop them as well.
  page.device->conversion_pipelines()[{true, false}] = nullptr;
  page.table().clear();
  EXPECT_EQ(page.table().get<Texture>(a), nullptr);
  EXPECT_EQ(page.table().get<Sampler>(b), nullptr);
  EXPECT_EQ(page.table().live_count(), 0u);
  EXPECT_EQ(page.table().live_bytes(), 0u);
  EXPECT_TRUE(page.in_use().all_zero());
  EXPECT_TRUE(page.device->conversion_pipelines().empty());
  // The two objects had indices 0 and 1. The slot freed from the end of the table is handed out
  // first, so the next insert gets 1.
  EXPECT_EQ(page.insert(Sampler{}).index, 1u);
}

TEST(ResourceTableTest, RollbackRemovesWhatTheFailedCommandMadeAfterTheCaptureEnded) {
  FakePage page;
  const ResourceHandle kept = page.insert(Sampler{});
  (void)begin_capture(*page.device, 3);
  const ResourceHandle made = page.insert(Sampler{});
  const ResourceHandle also_made = page.insert(Texture{}, BudgetCounter::Textures, 10);
  (void)end_capture(*page.device, {});
  // The capture has already ended here, so the rollback works from a record of what it made. The
  // sampler inserted before the capture is not in that record and survives, leaving one live
  // object.
  rollback_capture(*page.device);
  EXPECT_EQ(page.table().get<Sampler>(made), nullptr);
  EXPECT_EQ(page.table().get<Texture>(also_made), nullptr);
  EXPECT_NE(page.table().get<Sampler>(kept), nullptr);
  EXPECT_EQ(page.in_use()[BudgetCounter::Textures], 0u);
  EXPECT_EQ(page.table().live_count(), 1u);
}

// The encoder is inserted second on purpose: it must sort first by its kind and not by its age.
TEST(ResourceTableTest, CommandEncodersComeFirstInTheDestroyOrder) {
  FakePage page;
  const ResourceHandle sampler = page.insert(Sampler{});
  const ResourceHandle encoder = page.insert(CommandEncoder{});
  EXPECT_TRUE(page.table().destroy_order(encoder, sampler));
  EXPECT_FALSE(page.table().destroy_order(sampler, encoder));
  // An element never comes before itself, as the strict ordering of a standard sort requires.
  EXPECT_FALSE(page.table().destroy_order(encoder, encoder));
}

}  // namespace
}  // namespace morva::gpu
