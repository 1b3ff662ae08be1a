// One host.mcp toolsCall round trip on loopback, whole: the module switch, the bearer, one POST through the HTTP
// client and the answer read as JSON or as an event stream. Each run makes 1,000 calls and reports the median and
// the 99th percentile of one call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "host-functions/dispatch.h"
#include "host-functions/mcp/module.h"
#include "host-functions/tests/mcp_peer.h"

namespace morva::host {
namespace {

using testing::Json;
using testing::PeerCall;

constexpr int kCalls = 1000;

void BM_ToolsCallRoundTrip(benchmark::State& state, bool event_stream) {
  testing::McpPeer peer;
  peer.on_request = [event_stream](const PeerCall& call) {
    if (call.method == "tools/list") {
      return testing::json_reply(call.id, Json::object({{"tools", Json::array({Json::object({{"name", "echo"}})})}}));
    }
    Json message = Json::object({{"jsonrpc", "2.0"}, {"id", call.id}, {"result", {{"content", Json::array()}}}});
    return event_stream ? testing::sse_reply({message}) : testing::json_reply(call.id, message["result"]);
  };
  HostCallContext context;
  context.granted = std::make_shared<GrantedCapabilities>(GrantedCapabilities{"host.mcp"});
  auto profile = std::make_shared<HostAppProfile>();
  profile->mcp = std::make_shared<const Json>(Json::parse(
      R"({"sors":[{"id":"crm","endpoint":")" + peer.url() + R"(","audience":"aud","scopeFamily":"crm"}]})"));
  context.profile = profile;
  install_mcp_slot(context, "file:///apps/crm/index.html");
  auto session = std::make_shared<testing::ScriptedSession>();
  session->tokens = {{"aud", "tok"}};
  context.session = session;
  const std::string args = R"({"sorId":"crm","name":"echo","arguments":{"q":1}})";
  // The session and the tool list come first, outside the measure.
  if (host_call_envelope(context, "mcp", "toolsCall", args).rfind(R"({"ok":true)", 0) != 0) {
    state.SkipWithError("the first call failed");
    return;
  }
  std::vector<double> micros;
  micros.reserve(kCalls);
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    const std::string envelope = host_call_envelope(context, "mcp", "toolsCall", args);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
    benchmark::DoNotOptimize(envelope);
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

BENCHMARK_CAPTURE(BM_ToolsCallRoundTrip, json, false)->Iterations(kCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ToolsCallRoundTrip, event_stream, true)->Iterations(kCalls)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morva::host
