// morva-runpage PAGE [--eval EXPR] [--ticks N] [--budget-ms MS] [--memory]: runs a page's scripts without a window and
// prints what an expression gives afterwards. PAGE is a path or an http(s) URL; the page loads through the page loader
// as the window loads it, its document is built at 800 x 600, the page's script runtime is constructed over it as the
// window constructs it, and its scripts run as the window runs them: the parser-blocking ones at once, the deferred,
// asynchronous and module ones in the runtime's first tick (the one a window runs after its first paint); a script's
// layout read commits its writes and lays the document out again, as the window does. Then N ticks of the runtime
// follow (a tick whose next timer or poll is due within a second first waits for it, and one with fetches in flight
// waits up to a second for their first answer), the document's lifecycle advancing as in the window:
// DOMContentLoaded in the first, load in the second. The page's fetches go out as the window sends them. The script
// run and each tick run under MS milliseconds (10 s by default). Finally JSON.stringify(EXPR) is written to standard
// output.
//
// With --memory, after the ticks the script heap is collected in full and a line
// "memory: peak P settled S own-peak A own-settled B" goes to standard error, in bytes: the process's peak resident
// size and its resident size then, and the same two of its own memory: resident pages less those mapped from files
// (the libraries' code, which every process of the machine shares and which grows with the code that runs, not with
// the page), sampled every millisecond for the peak.
//
// The script run reports itself with its "[web-js]" lines; errors of later ticks and an expression that throws are
// "JsError: " lines on standard error. Exit 0, or 1 when the page cannot be loaded or EXPR throws, 2 on bad
// arguments.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "morva-scene/text/layout_tool_measurer.h"
#include "host-functions/install.h"
#include "morva-base/log.h"
#include "morva-base/url.h"
#include "morva-gpu-service/device_service.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-scene/loader/page_loader.h"
#include "morva-scene/page/agent/headless_page.h"
#include "morva-scene/page/runtime/initial_scripts.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/runtime/page_script_run.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/page/services/layout_read_flush.h"
#include "morva-scene/page/tick/http_callbacks.h"
#include "morva-web/layout/text_measurer.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-webgpu/page_device.h"


namespace {

using namespace morva;
using namespace std::chrono_literals;

constexpr web::ViewportSize kViewport{800.0f, 600.0f};
// A turn waits for a wake-up only this far ahead; a later one is the next run's business.
constexpr auto kLongestWait = 1s;

int failed(const std::string& line) {
  base::write_stderr_line("morva-runpage: " + line);
  return 1;
}

// An http(s) or file URL as given; anything else is a path.
base::Result<std::string> page_url_of(const std::string& page) {
  if (page.starts_with("http://") || page.starts_with("https://") || page.starts_with("file://")) {
    MORVA_TRY_ASSIGN(base::Url url, base::Url::parse(page));
    return url.href();
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(page, error);
  if (error) return base::fail(error.message());
  MORVA_TRY_ASSIGN(base::Url url, base::Url::from_file_path(absolute.lexically_normal().string()));
  return url.href();
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in bytes, or 0 where the system has none.
std::size_t status_bytes(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ':') {
      return static_cast<std::size_t>(std::stoull(line.substr(key.size() + 1))) * 1024;  // given in kB
    }
  }
  return 0;
}

// The process's own resident memory: resident pages less the file-backed and shared ones (/proc/self/statm's
// second and third fields), or 0 where the system has no such file.
std::size_t own_resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0, shared = 0;
  if (!(statm >> size >> resident >> shared) || shared > resident) return 0;
  return (resident - shared) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The highest own resident memory of the run, sampled every millisecond on a thread of its own: the kernel keeps a
// high-water mark of the whole resident size only.
class OwnMemoryPeak {
 public:
  OwnMemoryPeak()
      : sampler_([this](std::stop_token stop) {
          while (!stop.stop_requested()) {
            sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}

  // The peak so far, with a sample taken now.
  std::size_t peak() {
    sample();
    return peak_.load();
  }

 private:
  void sample() {
    const std::size_t now = own_resident_bytes();
    std::size_t seen = peak_.load();
    while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
    }
  }

  std::atomic<std::size_t> peak_{0};
  std::jthread sampler_;  // last: stopped and joined before the peak it writes goes
};

// What the page keeps once its script garbage is gone, beside the run's peak.
// The peaks are read first: the collection's own work may raise them.
void report_memory(js::ScriptEngine& engine, OwnMemoryPeak& own) {
  const std::size_t peak = status_bytes("VmHWM");
  const std::size_t own_peak = own.peak();
  js::collect_all_garbage(engine.realm());
  base::write_stderr_line("memory: peak " + std::to_string(peak) + " settled " + std::to_string(status_bytes("VmRSS")) +
                          " own-peak " + std::to_string(own_peak) + " own-settled " +
                          std::to_string(own_resident_bytes()));
}

// An error the page recorded without a handler to take it (a timer callback that threw, say).
void report_recorded_error(js::ScriptEngine& engine) {
  base::Result<js::ScriptValue> error =
      js::eval_script(engine.realm(),
                      "(() => { const e = globalThis.__morva_lastError; globalThis.__morva_lastError = undefined; "
                      "return e; })()");
  if (error && error->kind() == js::ScriptValueKind::String) morva::scene::report_script_error(error->string_value());
}

void report_unhandled_rejections(js::ScriptEngine& engine) {
  for (const js::UnhandledRejection& rejection : js::take_unhandled_rejections(engine.realm())) {
    base::Result<std::string> reason = js::value_to_string(engine.realm(), rejection.reason);
    morva::scene::report_script_error("Uncaught (in promise) " + reason.value_or("<unprintable>"));
  }
}

// The tick takes the page's recorded error and its unhandled rejections itself, and writes the rejections no
// page handler took as the window does; its first error is repeated here unless it is one of them.
void report_tick_errors(const scene::WebPageRuntime& runtime) {
  const std::optional<std::string>& first = runtime.last_tick_stats().first_error;
  const std::vector<std::string>& rejections = runtime.last_tick_stats().unhandled_rejections;
  if (first && std::ranges::find(rejections, *first) == rejections.end()) {
    morva::scene::report_script_error(*first);
  }
}

// One tick of the page's event loop, as the window runs it when the page's next timer or poll is due: the
// document's lifecycle steps first, one a tick, as in the window. The page's fetches (its fetch() calls, the
// scripts and sheets its scripts insert) start on workers of their own as the window starts them.
using scene::PageFetches;

void run_tick(scene::WebPageRuntime& runtime, scene::DocumentReadiness& readiness, std::chrono::milliseconds budget,
              PageFetches& fetches) {
  js::ScriptEngine& engine = runtime.engine;
  const auto wakeup = js::next_wakeup_deadline(engine);
  const auto now = engine.now();
  if (fetches.channel.in_flight > 0) {
    // An answer may come before the next timer: wait for whichever is first, a second at most.
    std::chrono::steady_clock::duration wait = kLongestWait;
    if (wakeup) wait = *wakeup > now ? std::min<std::chrono::steady_clock::duration>(*wakeup - now, kLongestWait)
                                     : std::chrono::steady_clock::duration::zero();
    js::ScriptBudget scope(engine.realm(), std::chrono::steady_clock::now() + budget);
    fetches.deliver(runtime, wait);
  } else if (runtime.wait_for_delayed_load(readiness, kLongestWait)) {
    // The document's images hold its load event: one of them coming in (or a second) was the turn's wake-up.
  } else if (wakeup && *wakeup > now && *wakeup - now <= kLongestWait) {
    std::this_thread::sleep_until(*wakeup);
  }
  runtime.promote_deferred_tasks();
  scene::advance_document_readiness(runtime, readiness);
  js::ScriptBudget scope(engine.realm(), std::chrono::steady_clock::now() + budget);
  fetches.start(runtime.tick());
  report_tick_errors(runtime);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Runs a page's scripts without a window and prints the JSON of an expression."};
  std::string page;
  std::string expression;
  int ticks = 0;
  int budget_ms = 10'000;
  bool memory = false;
  app.add_option("PAGE", page, "the page: a path or an http(s) URL")->required();
  app.add_option("--eval", expression, "the expression whose JSON.stringify is printed after the turns");
  app.add_option("--ticks", ticks, "turns of the page's event loop after its scripts")
      ->check(CLI::Range(0, 1'000'000'000));
  app.add_option("--budget-ms", budget_ms, "the script budget of the script run and of each turn, in ms")
      ->check(CLI::Range(1, 3'600'000));
  app.add_flag("--memory", memory,
               "report the peak and the settled resident size, whole and the process's own, on standard error");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, std::cout, std::cerr);
    return code == 0 ? 0 : 2;
  }
  base::init_logging();
  // Pages get the host API as the shell's windows give it.
  morva::host::install_host_api_step();
  // WebGPU draws on a device made only when a page first asks for the adapter: runs without it pay nothing.
  gpu::select_gpu_policy(gpu::gpu_policy_from_env());
  gpu::defer_gpu_device_service([] {
    gpu::use_software_vulkan_when_unset();
    return webgpu::bring_up_page_gpu();
  });
  const std::chrono::milliseconds budget{budget_ms};
  std::optional<OwnMemoryPeak> own_memory;
  if (memory) own_memory.emplace();

  base::Result<std::string> url = page_url_of(page);
  if (!url) {
    base::write_stderr_line("morva-runpage: not a page: " + page + ": " + url.error().one_line());
    return 2;
  }
  base::Result<std::unique_ptr<web::TextMeasurer>> made_measurer = make_text_measurer();
  if (!made_measurer) return failed("no usable font found: " + made_measurer.error().one_line());
  base::Result<scene::HeadlessPage> built = scene::build_headless_page(
      *url, {.viewport = kViewport,
             .measurer = std::move(*made_measurer),
             .engine_options = js::EngineOptions{.script_budget = budget}});
  if (!built) return failed(built.error().one_line());
  scene::WebPageRuntime& page_runtime = *built->runtime;
  js::ScriptEngine& engine = page_runtime.engine;
  page_runtime.script_run_budget = budget;

  // The parser-blocking scripts run at once; the others in the first tick, which a window runs after its first
  // paint.
  page_runtime.script_report = scene::stage_initial_scripts(page_runtime, built->scripts);
  // The rejections of the scripts wait for the tick, which gives them to the page's handlers first.
  PageFetches fetches;
  if (page_runtime.staged_script_count() > 0) {
    fetches.start(page_runtime.tick());
    report_tick_errors(page_runtime);
    report_recorded_error(engine);
  }
  scene::DocumentReadiness readiness = scene::DocumentReadiness::Loading;
  for (int turn = 0; turn < ticks; ++turn) {
    run_tick(page_runtime, readiness, budget, fetches);
    report_recorded_error(engine);
  }
  report_unhandled_rejections(engine);
  if (own_memory) report_memory(engine, *own_memory);
  if (expression.empty()) return 0;

  js::ScriptBudget scope(engine.realm(), std::chrono::steady_clock::now() + budget);
  base::Result<js::ScriptValue> value =
      js::eval_script(engine.realm(), "JSON.stringify(\n" + expression + "\n)", "<eval>");
  if (!value) {
    scene::report_script_error(value.error().message());
    return 1;
  }
  const std::string text = value->kind() == js::ScriptValueKind::String ? value->string_value() : "undefined";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
