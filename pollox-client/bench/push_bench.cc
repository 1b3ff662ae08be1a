// The push client's hot paths: reading and sorting one inbound 1 KiB frame, and the time from the server's
// write of a frame to the handler's call over a loopback WebSocket (median and 99th percentile).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "pollox-client/client.h"
#include "pollox-client/tests/fake_pollox_server.h"
#include "pollox-client/tests/test_support.h"

namespace pollox {
namespace {

// Adds word objects until the payload reaches 960 bytes, then closes and wraps it. 48 words bring
// it to 979 bytes, the closing brackets to 981 and the outer object to 1027.
std::string kilobyte_frame() {
  std::string payload = R"({"kind":"transcript","words":[)";
  for (int i = 0; payload.size() < 960; ++i) payload += (i ? "," : "") + std::string(R"({"w":"word","t":)") + std::to_string(i) + "}";
  payload += "]}";
  return R"({"channel":"speech","cursor":12345,"payload":)" + payload + "}";
}

void BM_DecodeAndClassifyFrame(benchmark::State& state) {
  const std::string text = kilobyte_frame();
  for (auto _ : state) {
    auto decoded = classify_inbound_text(text);
    // Counts the result as used, so the optimizer cannot drop the call being timed.
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeAndClassifyFrame);

// One frame is in flight at a time: an iteration waits for its own delivery before the next
// begins, so no sample includes queueing behind an earlier frame.
void BM_LoopbackFrameToHandler(benchmark::State& state) {
  testing::FakePolloxServer server;
  Runtime runtime("bench-push");
  std::mutex mutex;
  std::condition_variable arrived;
  std::uint64_t delivered = 0;
  PushClientConfig config;
  config.server_url = server.base_url();
  config.client_id = Uuid::new_v4();
  config.transport = TransportPreference::WebSocketOnly;
  auto client = std::make_unique<PushClient>(config);
  client->set_handler(PushChannel::Speech, [&](Frame) {
    {
      std::lock_guard lock(mutex);
      ++delivered;
    }
    arrived.notify_one();
  });
  if (!testing::run_on(runtime, [&]() -> Task<bool> { co_return (co_await client->connect()).has_value(); })) {
    state.SkipWithError("could not connect");
    return;
  }
  const std::string frame = kilobyte_frame();
  std::vector<double> micros;
  for (auto _ : state) {
    // Taken before the send, so a sample also covers the server's write and this thread's wake-up
    // after the handler has signalled.
    const auto sent = std::chrono::steady_clock::now();
    server.send_text(frame);
    std::unique_lock lock(mutex);
    // With 3 samples stored, this frame makes the count 4. The predicate also covers a frame
    // handled before the wait began.
    const std::uint64_t wanted = micros.size() + 1;
    arrived.wait(lock, [&] { return delivered >= wanted; });
    const auto took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent).count();
    micros.push_back(took);
    state.SetIterationTime(took / 1e6);
  }
  std::sort(micros.begin(), micros.end());
  // After sorting, 2000 samples put the median at index 1000 and the 99th percentile at index
  // 1980.
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  testing::run_on(runtime, [&]() -> Task<void> {
    co_await client->disconnect();
    client.reset();
  });
}
BENCHMARK(BM_LoopbackFrameToHandler)->UseManualTime()->Iterations(2000);

}  // namespace
}  // namespace pollox
