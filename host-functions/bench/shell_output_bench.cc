// A shell run whose program writes 50 MB while the caller keeps 10 bytes: the time of the run and how much the
// process's resident size grew over it ("rss_growth_bytes", the peak less the size before), which must stay far
// below the output's size because the rest of each stream is read and dropped.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>

#include "host-functions/modules/shell/shell.h"
#include "morva-base/testing/temp_dir.h"

namespace morva::host {
namespace {

long peak_rss_bytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

void BM_ShellExecFiftyMegabytesKeepingTen(benchmark::State& state) {
  base::testing::TempDir root;
  std::expected<FileAccessPolicy, HostError> policy = file_access_policy_for(root.path(), {});
  if (!policy) {
    state.SkipWithError("no policy");
    return;
  }
  ShellExecRequest request;
  request.command = "sh";
  request.args = {"-c", "head -c 50000000 /dev/zero"};
  request.max_output_bytes = 10;
  request.timeout_ms = 60'000;
  std::expected<ValidatedShellExec, HostError> exec = validate_shell_exec(*policy, request);
  if (!exec) {
    state.SkipWithError("not validated");
    return;
  }
  const long before = peak_rss_bytes();
  for (auto _ : state) {
    std::expected<ShellExecResult, HostError> result = run_shell_exec(*exec);
    if (!result || !result->stdout_truncated) state.SkipWithError("run failed");
    benchmark::DoNotOptimize(result);
  }
  state.counters["rss_growth_bytes"] = static_cast<double>(peak_rss_bytes() - before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 50'000'000);
}
BENCHMARK(BM_ShellExecFiftyMegabytesKeepingTen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva::host
