// Render bundles, command costs and command resource resolution over fakes: the finish's checks and replay
// resolution, the cost of draws and executed bundles, buffer ranges, copy endpoints and timestamp writes.
#include "morva-gpu-service/logical_device/render_resources.h"

#include <gtest/gtest.h>

#include "morva-gpu-service/logical_device/commands.h"
#include "morva-gpu-service/tests/fakes.h"

namespace morva::gpu {
namespace {

namespace rc = render_command;
using testing::FakePage;

// Gives each test its own page with one pipeline and one 64-byte buffer. The page is declared
// first because members are initialised in declaration order and the two handles are made through
// it.
struct BundleFixture : ::testing::Test {
  FakePage page;
  ResourceHandle pipeline = page.insert(RenderPipeline{}, BudgetCounter::Pipelines);
  // The native buffer is null, as these tests need only the recorded size. The 64 is also the
  // limit that the range cases below run up against.
  ResourceHandle buffer = page.insert(Buffer{nullptr, std::make_shared<base::Locked<GpuBudgetLease>>(), 64},
                                      BudgetCounter::Buffers, 64);

  // Takes the commands by value, so a shared case table is left intact while they are moved into
  // the bundle. EXPECT is used because gtest's ASSERT macros cannot return from a function that
  // gives back a value.
  ResourceHandle bundle_of(std::vector<RenderCommand> commands) {
    auto bundle = insert_render_bundle(*page.device, {});
    EXPECT_TRUE(bundle);
    for (RenderCommand& command : commands) {
      EXPECT_TRUE(record_bundle_command(*page.device, *bundle, std::move(command)));
    }
    return *bundle;
  }
  // Turns success into the word "finished", so that a case table can hold good and bad outcomes as
  // the same kind of text.
  std::string finish_error(const ResourceHandle& bundle) {
    auto finished = finish_render_bundle(*page.device, bundle, "b");
    return finished ? std::string("finished") : finished.error();
  }
};

TEST_F(BundleFixture, AFinishedBundleCannotBeFinishedAgain) {
  const ResourceHandle bundle = bundle_of({rc::SetPipeline{pipeline}, rc::Draw{.count = 3}});
  EXPECT_EQ(finish_error(bundle), "finished");
  EXPECT_EQ(finish_error(bundle), "bundle encoder is finished or invalid");
  // Recording is refused after the finish as well, so the commands that were checked are the
  // commands that get replayed.
  EXPECT_FALSE(record_bundle_command(*page.device, bundle, rc::Draw{.count = 3}));
}

TEST_F(BundleFixture, AFailedFinishLeavesTheBundleUnusableAndGivesItsCommandsBack) {
  const ResourceHandle bundle = bundle_of({rc::SetPipeline{pipeline}, rc::Draw{.count = 3}});
  // Commands are charged as they are recorded, one unit each, before any finish.
  EXPECT_EQ(page.in_use()[BudgetCounter::Commands], 2u);
  // The bundle recorded only a handle. Removing the pipeline now shows that the finish looks it up
  // again instead of relying on the check at recording time.
  page.table().remove(pipeline);
  EXPECT_EQ(finish_error(bundle), "invalid render pipeline");
  EXPECT_EQ(page.in_use()[BudgetCounter::Commands], 0u);
  auto executed = render_command_cost(*page.device, rc::ExecuteBundles{{bundle}});
  ASSERT_FALSE(executed);
  EXPECT_EQ(executed.error(), "bundle is not finished or invalid");
  // A failed finish uses up the encoder just as a successful one does, so it cannot be retried.
  EXPECT_EQ(finish_error(bundle), "bundle encoder is finished or invalid");
}

TEST_F(BundleFixture, FinishChecksTheDebugStackAndEveryRange) {
  struct Case {
    std::vector<RenderCommand> commands;
    const char* outcome;
  };
  // Ranges are 32-bit for draws: first 4294967295 with count 1 ends at 2^32 and overflows, while
  // count 0 ends within range. For the 64-byte buffer, offset 64 leaves an empty but valid range
  // and 65 is past the end. Offset 8 plus UINT64_MAX wraps in 64 bits and is told apart from a
  // plain out-of-bounds range. The last cases pass live handles of the wrong kind.
  const std::vector<Case> cases{
      {{rc::PushDebugGroup{"open"}}, "bundle finish requires an empty debug stack"},
      {{rc::PushDebugGroup{"closed"}, rc::PopDebugGroup{}}, "finished"},
      {{rc::Draw{.count = 1, .first = 4294967295u}}, "draw range overflow"},
      {{rc::Draw{.count = 0, .first = 4294967295u}}, "finished"},
      {{rc::Draw{.count = 1, .instance_count = 2, .first_instance = 4294967295u}}, "instance range overflow"},
      {{rc::SetVertexBuffer{.slot = 0, .buffer = std::nullopt, .offset = 0}}, "finished"},
      {{rc::SetVertexBuffer{.slot = 0, .buffer = std::nullopt, .offset = 4}},
       "unbinding a vertex buffer requires zero offset and size"},
      {{rc::SetVertexBuffer{.slot = 0, .buffer = buffer, .offset = 64}}, "finished"},
      {{rc::SetVertexBuffer{.slot = 0, .buffer = buffer, .offset = 65}}, "render buffer range is out of bounds"},
      {{rc::SetIndexBuffer{.buffer = buffer, .offset = 8, .size = UINT64_MAX}}, "buffer range overflow"},
      {{rc::SetIndexBuffer{.buffer = pipeline}}, "invalid render buffer"},
      {{rc::DrawIndirect{.buffer = pipeline}}, "invalid indirect buffer"},
      {{rc::SetBindGroup{.index = 0, .group = buffer}}, "invalid bind group"},
  };
  // Every case gets a new bundle, since a finish can be tried only once on each.
  for (const Case& c : cases) EXPECT_EQ(finish_error(bundle_of(c.commands)), c.outcome) << c.outcome;
}

TEST_F(BundleFixture, CommandCostsAndExecutedBundlesCarryTheirShaderWork) {
  struct Case {
    RenderCommand command;
    uint64_t bytes;
    uint64_t work;
  };
  // Each command costs 256 bytes plus its variable part: three dynamic offsets of 4 bytes make
  // 268, and the five letters of "group" make 261. A draw's work is count times instances, 6 * 4 =
  // 24. An indirect draw keeps its counts in a buffer, so it is charged a fixed 2^28 instead.
  const std::vector<Case> cases{
      {rc::Draw{.count = 6, .instance_count = 4}, 256, 24},
      {rc::DrawIndirect{.buffer = buffer}, 256, uint64_t{1} << 28},
      {rc::SetBindGroup{.index = 1, .dynamic_offsets = {0, 256, 512}}, 268, 0},
      {rc::PushDebugGroup{"group"}, 261, 0},
      {rc::SetViewport{}, 256, 0},
  };
  for (const Case& c : cases) {
    const auto cost = render_command_cost(*page.device, c.command);
    ASSERT_TRUE(cost);
    EXPECT_EQ(*cost, std::pair(c.bytes, c.work)) << c.command.index();
  }

  const ResourceHandle bundle = bundle_of({rc::DrawIndirect{.buffer = buffer}, rc::DrawIndirect{.buffer = buffer}});
  ASSERT_EQ(finish_error(bundle), "finished");
  const auto executed = render_command_cost(*page.device, rc::ExecuteBundles{{bundle}});
  ASSERT_TRUE(executed);
  // The work of both indirect draws is carried over, 2 * 2^28 = 2^29. Their 256 bytes each are not
  // counted again: the bytes cover only the execute command and its single bundle.
  EXPECT_EQ(*executed, std::pair(uint64_t{256 + 16}, uint64_t{1} << 29));
  const auto resolved = resolve_finished_bundles(*page.device, {bundle});
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->front().second, 2u) << "draw count";

  // An executing encoder keeps the bundle's command budget after the bundle object goes.
  auto held = finished_bundle_cost(*page.device, bundle);
  ASSERT_TRUE(held);
  page.table().remove(bundle);
  EXPECT_EQ(page.in_use()[BudgetCounter::Commands], 2u);
  // These were the last holders of the bundle's command charge, so dropping them gives both units
  // back.
  held->first.clear();
  EXPECT_EQ(page.in_use()[BudgetCounter::Commands], 0u);
}

TEST(CommandResolutionTest, CopyEndpointsResolveOnlyLiveObjectsOfTheirKind) {
  FakePage page;
  const ResourceHandle buffer = page.insert(Buffer{}, BudgetCounter::Buffers);
  const ResourceHandle texture = page.insert(Texture{}, BudgetCounter::Textures);
  EXPECT_TRUE(resolve_copy_buffer(*page.device, {.buffer = buffer, .offset = 16}));
  EXPECT_EQ(resolve_copy_buffer(*page.device, {.buffer = texture}).error(), "invalid copy buffer");
  EXPECT_EQ(resolve_copy_texture(*page.device, {.texture = buffer}).error(), "invalid copy texture");
  EXPECT_EQ(resolve_attachment_view(*page.device, texture).error(), "invalid attachment view");
  // A stale handle gets the same error as one of the wrong kind, so the caller sees no difference
  // between the two.
  page.table().remove(buffer);
  EXPECT_EQ(resolve_copy_buffer(*page.device, {.buffer = buffer}).error(), "invalid copy buffer");
}

TEST(CommandResolutionTest, TimestampWritesNeedTheFeatureATimestampSetAndAnIndex) {
  // The feature has to be in the page's set from the start; the last part of this test repeats the
  // call on a page made without it.
  GpuFeatureSet timestamps;
  timestamps.insert(GpuFeature::TimestampQuery);
  FakePage page(GpuPolicy::standard(), timestamps);
  const ResourceHandle occlusion = page.insert(QuerySet{nullptr, 4, false});
  const ResourceHandle empty = page.insert(QuerySet{nullptr, 0, true});
  const ResourceHandle sampler = page.insert(Sampler{});
  struct Case {
    TimestampWrites writes;
    const char* error;
  };
  // The first case has an index but an occlusion set, the second a timestamp set but no index, and
  // both share one message. The second set is also empty, which shows that the index check comes
  // before the size check. Only the third case gets as far as the size.
  const std::vector<Case> cases{
      {{occlusion, 0, std::nullopt}, "timestamp writes require a timestamp query and at least one index"},
      {{empty, std::nullopt, std::nullopt}, "timestamp writes require a timestamp query and at least one index"},
      {{empty, 0, 1}, "timestamp writes require a nonempty query set"},
      {{sampler, 0, 1}, "invalid timestamp query set"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_timestamp_writes(*page.device, c.writes).error(), c.error);

  // This set has two timestamp queries and both indices are in range, so the lacking feature is
  // the only reason left to refuse it.
  FakePage without;
  const ResourceHandle set = without.insert(QuerySet{nullptr, 2, true});
  EXPECT_EQ(resolve_timestamp_writes(*without.device, {set, 0, 1}).error(),
            "timestamp-query was not enabled on the native device");
}

}  // namespace
}  // namespace morva::gpu
