// The asset completion stage: completions per step, the two retention budgets and their shared tokens, cancelled
// jobs, and the asset-job script over the natives.
#include <gtest/gtest.h>

#include "morva-js/assets/asset_state.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-js/tests/engine_test_support.h"

namespace morva::js {
namespace {

using testing::make_engine;
using testing::run;

// Gives each test an engine of its own whose completion hook appends [id, result] to the script
// array `settled`, so tests can check order and payload as JSON.
class AssetCompletionsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running against an engine without the hook. The
  // closing 0 gives `run` a known result to compare.
  void SetUp() override {
    ASSERT_EQ(run(engine, "globalThis.settled = []; __morva_asset_complete = (id, r) => settled.push([id, r]); 0"),
              "0");
  }

  // Admits a job and finishes it on a worker's sink.
  std::uint64_t finish(AssetOutcome outcome) {
    const std::uint64_t id = engine.assets.borrow_mut()->admit_job();
    const CompletionSink sink = engine.assets.borrow()->completion_sink();
    // Sending only queues the outcome; the hook sees it in a later pump step, so a test can line
    // up several jobs first.
    EXPECT_TRUE(sink.send(AssetCompletion{id, std::move(outcome)}));
    return id;
  }

  std::string last_result() { return run(engine, "JSON.stringify(settled[settled.length - 1][1])"); }

  ScriptEngine engine = make_engine();
};

TEST_F(AssetCompletionsTest, AStepSettlesAtMostThirtyTwoJobs) {
  // Ids run from 1 to 33 and values from 0 to 32, which is why entry 31 below holds id 32 with
  // value 31.
  for (int i = 0; i < 33; ++i) finish(AssetValue{std::to_string(i)});
  EXPECT_TRUE(engine.assets.borrow()->completion_signalled());
  EXPECT_TRUE(has_pending_work(engine));
  // A signalled completion asks to be woken at once.
  const MonotonicInstant deadline = next_wakeup_deadline(engine).value();
  EXPECT_LE(deadline, engine.now());
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "settled.length"), "32");
  EXPECT_EQ(run(engine, "JSON.stringify(settled[31])"), R"([32,{"value":31}])");
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "settled.length"), "33");
  // The job table empties only once the second step has settled the job left over from the first.
  EXPECT_TRUE(engine.assets.borrow()->jobs.empty());
}

TEST_F(AssetCompletionsTest, AnImageAtTheBudgetIsKeptAndOneByteMoreIsRefused) {
  // The first image takes 600 + 100 = 700 bytes. Another 301 would make 1001 and is refused; 300
  // makes exactly 1000 and is kept. The refused image uses up no token, so the next one is number
  // 2.
  engine.assets.borrow_mut()->decoded_image_budget = 1000;
  finish(DecodedImage{.pixels = std::vector<std::uint8_t>(600), .extra_bytes = std::vector<std::uint8_t>(100),
                      .width = 10, .height = 15, .color_space = "srgb", .premultiplied = true});
  finish(DecodedImage{.pixels = std::vector<std::uint8_t>(301), .width = 1, .height = 1});
  finish(DecodedImage{.pixels = std::vector<std::uint8_t>(300), .width = 1, .height = 1});
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "JSON.stringify(settled.map(s => s[1]))"),
            R"([{"value":{"image":1,"width":10,"height":15,"colorSpace":"srgb","premultiplied":true}},)"
            R"({"error":"QuotaExceededError: decoded image budget exceeded"},)"
            R"({"value":{"image":2,"width":1,"height":1,"colorSpace":"","premultiplied":false}}])");
  // Closing an image frees its share, extra bytes included.
  ASSERT_EQ(run(engine, "__morva_image_close(1); 0"), "0");
  EXPECT_EQ(engine.assets.borrow()->images.size(), 1u);
  EXPECT_TRUE(engine.assets.borrow()->image_extra_bytes.empty());
  // With image 1 closed, 300 bytes are held, so 700 more reach the budget exactly. Had the extra
  // bytes stayed counted, this would be refused.
  finish(DecodedImage{.pixels = std::vector<std::uint8_t>(700)});
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(last_result(), R"({"value":{"image":3,"width":0,"height":0,"colorSpace":"","premultiplied":false}})");
}

TEST_F(AssetCompletionsTest, MediaSourcesShareTheTokensAndHaveTheirOwnBudget) {
  // Five sources take tokens 1 to 5 and 50 bytes; the image then draws 6 from the same sequence.
  for (int i = 0; i < 5; ++i) finish(MediaSourceData{.file_path = "/m", .byte_length = 10});
  finish(DecodedImage{.pixels = std::vector<std::uint8_t>(4)});
  // A streaming source gets no token and is not retained, so its size of 1 GiB, far past the
  // budget, does not matter.
  finish(MediaSourceData{.byte_length = 1u << 30, .streaming = true});
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "JSON.stringify(settled.map(s => s[1].value))"),
            R"([{"mediaToken":1},{"mediaToken":2},{"mediaToken":3},{"mediaToken":4},{"mediaToken":5},)"
            R"({"image":6,"width":0,"height":0,"colorSpace":"","premultiplied":false},{"streaming":true}])");
  // 128 sources counting the page's registered ones: the 129th is refused; so is one past 128 MiB.
  engine.assets.borrow_mut()->registered_media_sources["video-1"] = MediaSourceData{.byte_length = 10};
  // 5 + 122 retained and one registered make 128, the last count allowed.
  for (int i = 0; i < 122; ++i) finish(MediaSourceData{.byte_length = 1});
  // At 32 jobs a step, 122 jobs need four steps: three full ones and one of 26.
  for (int step = 0; step < 4; ++step) (void)pump_step_with_frame(engine);
  EXPECT_EQ(engine.assets.borrow()->retained_media_sources.size(), 127u);
  finish(MediaSourceData{.byte_length = 1});
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(last_result(), R"({"error":"QuotaExceededError: retained media source budget"})");
  // Clearing the registered source brings the count to 127, so the next refusal can only come from
  // the bytes: 50 + 122 are held, and the new source is one byte larger than what is left.
  engine.assets.borrow_mut()->registered_media_sources.clear();
  finish(MediaSourceData{.byte_length = kMediaSourceBudgetBytes - 50 - 122 + 1});
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(last_result(), R"({"error":"QuotaExceededError: retained media source budget"})");
}

TEST_F(AssetCompletionsTest, ACancelledJobNeverSettles) {
  // The outcome is already queued when the job is cancelled, so this covers a result that arrives
  // before the cancellation.
  const std::uint64_t cancelled = finish(AssetValue{"1"});
  finish(AssetValue{"2"});
  ASSERT_EQ(run(engine, "__morva_asset_cancel(" + std::to_string(cancelled) + "); 0"), "0");
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "JSON.stringify(settled)"), R"([[2,{"value":2}]])");
}

TEST(AssetJobScriptTest, RequestsAreRefusedUntilAssetJobsExistAndResultsBecomeExceptions) {
  ScriptEngine engine = make_engine();
  ASSERT_EQ(run(engine, "__morva_asset_job({kind: 'image'}).catch(e => globalThis.refused = e.name + '|' + e.message); "
                        "0"),
            "0");
  // The catch handler runs as a microtask, so `refused` is not set until the queue is pumped.
  pump_queued_microtasks(engine);
  EXPECT_EQ(run(engine, "refused"), "NotSupportedError|asset jobs are not available");
  // A page's fetch fails as a network error.
  ASSERT_EQ(run(engine, "__morva_asset_job({kind: 'fetch', url: 'https://a.test/'}).catch(e => "
                        "globalThis.offline = [e instanceof TypeError, e.message].join('|')); 0"),
            "0");
  pump_queued_microtasks(engine);
  EXPECT_EQ(run(engine, "offline"), "true|Failed to fetch: the network is not available");
  // A job the natives admitted settles through the completion stage with its named exception.
  ASSERT_EQ(run(engine, "__morva_asset_request = () => JSON.stringify({id: 1}); "
                        "__morva_asset_job({}).catch(e => "
                        "globalThis.failed = [e instanceof TypeError, e.message].join('|')); 0"),
            "0");
  // The stubbed request answers with id 1, so the job admitted here must get that id too, or its
  // outcome would not reach the waiting promise.
  const std::uint64_t id = engine.assets.borrow_mut()->admit_job();
  ASSERT_EQ(id, 1u);
  // The text before the first colon names the exception and the rest is the message, further
  // colons included: "TypeError: bad: input" becomes a TypeError with "bad: input".
  ASSERT_TRUE(engine.assets.borrow()->completion_sink().send({id, AssetError{"TypeError: bad: input"}}));
  (void)pump_step_with_frame(engine);
  EXPECT_EQ(run(engine, "failed"), "true|bad: input");
  EXPECT_EQ(
      run(engine, "__morva_asset_job({}, null, {aborted: true, reason: 'why'}).catch(e => globalThis.why = e); 0"),
      "0");
  // Microtasks alone are enough here: a signal that is already aborted rejects with its reason,
  // passed on unwrapped, without a completion step.
  pump_queued_microtasks(engine);
  EXPECT_EQ(run(engine, "why"), "why");
}

}  // namespace
}  // namespace morva::js
