// A thousand requests of one kind to the page's MCP server, each answered in full: an echo action, a snapshot of
// a page of a thousand elements, a click. Reported per request: the median and the 99th percentile time, and the
// growth of the process's malloc heap over the thousand (after one request to warm up).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/agent_page.h"
#include "morva-base/error.h"
#include "morva-mcp/dispatcher.h"

namespace {

using namespace morva;

// Both the fixed iteration count of every benchmark below and the number of samples reserved for,
// so the sample vector doesn't grow while requests are timed.
constexpr int kRequests = 1000;

// The body holds exactly a thousand elements: the button, the script and 998 rows. Every fourth
// row, from i = 0 to i = 996, is an input, which makes 250 inputs and 748 paragraphs.
std::string thousand_element_page() {
  std::string html = R"(<!doctype html><body>
<button id="go" onclick="window.clicks = (window.clicks || 0) + 1">go</button>
<script>__ZUNO_AGENT_HOST__.registerActions({appId: "demo", actions: [{name: "echo", state: "callable",
  inputSchema: {type: "object", required: ["m"]}}], invoke: function (r) {
  return {ok: true, requestId: r.requestId, actionName: r.actionName, output: r.input}; }});</script>)";
  for (int i = 0; i < 998; ++i) {
    html += i % 4 == 0 ? "<input name=\"f" + std::to_string(i) + "\">" : "<p>row " + std::to_string(i) + "</p>";
  }
  return html + "</body>";
}

// Owns the page and the temporary folder it is loaded from. The process id in the folder's name
// keeps two benchmark processes running at once out of each other's files.
struct BenchPage {
  BenchPage() {
    folder = std::filesystem::temp_directory_path() / ("morva-mcp-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "index.html") << thousand_element_page();
    base::Result<scene::HeadlessPage> built = mcp::testing::build_agent_page(folder / "index.html", {});
    if (!built) base::invariant_failed(built.error().one_line());
    page.emplace(std::move(*built));
    // The click tool takes a node id, not an HTML id, so the button's is looked up once here and
    // kept as text for the request line.
    const auto document = page->documents.document.borrow();
    button = std::to_string(document->id_index.at("go"));
  }
  // The page goes first, so its file is still there for as long as the page lives.
  ~BenchPage() {
    page.reset();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  std::optional<scene::HeadlessPage> page;
  std::string button;
};

// Built on the first call and shared by the three benchmarks, so what one of them leaves in the
// page is there for the next.
BenchPage& bench_page() {
  static BenchPage page;
  return page;
}

void run_requests(benchmark::State& state, const std::string& line) {
  scene::WebPageRuntime& runtime = *bench_page().page->runtime;
  if (!mcp::handle_mcp_request_text(runtime, line)) base::invariant_failed("the request got no answer");
  std::vector<double> micros;
  micros.reserve(kRequests);
  // Read after the warm-up request and after the reservation, so neither one-time setup nor the
  // sample storage counts as growth.
  const std::size_t heap_before = mallinfo2().uordblks;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::string> answer = mcp::handle_mcp_request_text(runtime, line);
    // The clock stops before the answer is destroyed at the end of the pass, so freeing it is not
    // part of the time.
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(answer);
  }
  const std::size_t heap_after = mallinfo2().uordblks;
  std::ranges::sort(micros);
  // With 1000 sorted samples these are the elements at index 500 and at 1000 * 99 / 100 = 990.
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  // Converted before subtracting, because the unsigned difference would wrap if the heap had
  // shrunk.
  state.counters["heap_growth_B"] = static_cast<double>(heap_after) - static_cast<double>(heap_before);
  // Nothing in the loop drains these outputs, so the count helps to explain heap growth that comes
  // from them.
  state.counters["held_outputs"] = static_cast<double>(runtime.pending_tick_outputs.size());
}

void BM_EchoAction(benchmark::State& state) {
  run_requests(state, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"demo:echo",)"
                      R"("arguments":{"m":"hello"}}})");
}
void BM_SnapshotOfThousandElements(benchmark::State& state) {
  run_requests(state, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"ui:snapshot"}})");
}
void BM_Click(benchmark::State& state) {
  run_requests(state, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"ui:click",)"
                      R"("arguments":{"nodeId":")" + bench_page().button + R"("}}})");
}

BENCHMARK(BM_EchoAction)->Iterations(kRequests)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapshotOfThousandElements)->Iterations(kRequests)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Click)->Iterations(kRequests)->Unit(benchmark::kMicrosecond);

}  // namespace
