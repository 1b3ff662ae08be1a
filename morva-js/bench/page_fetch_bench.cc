// A page's fetch() of 100 bodies of 1 MiB from a loopback server, each read whole with arrayBuffer(): wall time,
// CPU time of the page's thread (the pump, the completions and the base64 decoding of the bodies) and the
// process's peak RSS. The page keeps as many fetches pending as the asset jobs admit (16) and starts the next as
// one settles; between completions the thread sleeps until a worker's wake-up, as the window's loop does.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>

#include "morva-js/dom_shim/web_data/web_data.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-net/tests/loopback_server.h"

namespace morva::js {
namespace {

constexpr int kFetches = 100;
constexpr int kPending = 16;
constexpr std::size_t kBodyBytes = std::size_t{1} << 20;

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

struct Wakeups {
  std::mutex mutex;
  std::condition_variable cv;
  bool woken = false;

  void wake() {
    {
      std::lock_guard lock(mutex);
      woken = true;
    }
    cv.notify_one();
  }
  void wait() {
    std::unique_lock lock(mutex);
    cv.wait_for(lock, std::chrono::milliseconds(50), [&] { return woken; });
    woken = false;
  }
};

void BM_PageFetches1MiB(benchmark::State& state) {
  const std::string body(kBodyBytes, 'x');
  net::testing::LoopbackServer server(
      [&](const net::testing::SeenRequest&) { return net::testing::Reply{200, {{"Content-Type", "text/plain"}}, body}; });
  base::Result<ScriptEngine> made =
      create_script_engine(page_security_origin(server.url("/page.html"), false));
  if (!made) {
    state.SkipWithError(made.error().one_line().c_str());
    return;
  }
  ScriptEngine engine = std::move(*made);
  if (auto installed = install_web_data(engine.realm()); !installed) {
    state.SkipWithError(installed.error().one_line().c_str());
    return;
  }
  auto wakeups = std::make_shared<Wakeups>();
  *engine.assets.borrow_mut()->notifier = [wakeups] { wakeups->wake(); };

  const std::string start = "globalThis.done = null; (() => { let next = 0, bytes = 0, failed = ''; "
                            "const one = () => next < " + std::to_string(kFetches) +
                            " ? fetch('/body?' + next++).then(r => r.arrayBuffer()).then(b => { bytes += b.byteLength; "
                            "return one(); }) : null; "
                            "Promise.all(Array.from({length: " + std::to_string(kPending) +
                            "}, one)).then(() => done = String(bytes), e => done = 'error ' + e); })(); 0";
  double cpu = 0;
  for (auto _ : state) {
    const double cpu_before = thread_cpu_seconds();
    if (!eval_to_string(engine, start)) {
      state.SkipWithError("the page script did not start");
      return;
    }
    std::string done = "null";
    while (done == "null") {
      if (!engine.assets.borrow()->completion_signalled()) wakeups->wait();
      (void)pump_step_with_frame(engine);
      base::Result<std::string> read = eval_to_string(engine, "String(done)");
      done = read ? *read : "error " + read.error().one_line();
    }
    cpu += thread_cpu_seconds() - cpu_before;
    if (done != std::to_string(kFetches * kBodyBytes)) {
      state.SkipWithError(("the fetches ended with " + done).c_str());
      return;
    }
  }
  state.counters["ui_cpu_ms"] = benchmark::Counter(cpu * 1000.0 / static_cast<double>(state.iterations()));
  state.counters["peak_rss_mib"] = peak_rss_mib();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFetches * static_cast<std::int64_t>(kBodyBytes));
}
BENCHMARK(BM_PageFetches1MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace morva::js
