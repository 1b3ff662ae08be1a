// Token custody reads: a load served by the process's read cache (every bearer lookup), and a five-chunk set read
// from the credential file and from the Secret Service (run under a session bus with a keyring daemon for the
// latter; without one it is skipped).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "host-functions/custody/custody.h"
#include "morva-base/testing/temp_dir.h"
#include "platform/credential_store.h"
#include "platform/secret_service_store.h"

namespace morva::host {
namespace {

constexpr std::string_view kService = "dev.morva.zuno.auth.bench.0123456789abcdef";

TokenSet five_chunk_set() {
  TokenSet set;
  set.access_token = std::string(4600, 'a');
  set.refresh_token.emplace(std::string(40, 'r'));
  set.id_claims = base::json::Json::object();
  set.id_claims["sub"] = std::string("user");
  set.audiences.emplace_back(std::string("api"));
  set.expires_at_unix = 1'900'000'000;
  return set;
}

void BM_CachedCustodyLoad(benchmark::State& state) {
  auto store = std::make_shared<platform::MemoryCredentialStore>();
  KeyringTokenStore custody(store, std::make_shared<TokenReadCache>());
  if (!custody.store(kService, five_chunk_set())) state.SkipWithError("store failed");
  for (auto _ : state) benchmark::DoNotOptimize(custody.load(kService));
}
BENCHMARK(BM_CachedCustodyLoad)->Unit(benchmark::kNanosecond);

void read_five_chunks(benchmark::State& state, platform::CredentialStore& store) {
  const auto written = write_custody(store, kService, token_set_text(five_chunk_set()));
  if (!written || !*written || (*written)->chunks != 5) {
    state.SkipWithError("the set did not take five chunks");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(read_custody(store, kService));
  (void)store.clear(kService);
}

void BM_FiveChunkReadFile(benchmark::State& state) {
  base::testing::TempDir home;
  platform::FileCredentialStore store(platform::credential_store_file(home.path()));
  read_five_chunks(state, store);
}
BENCHMARK(BM_FiveChunkReadFile)->Unit(benchmark::kMillisecond);

void BM_FiveChunkReadSecretService(benchmark::State& state) {
  if (!platform::secret_service_answers(std::chrono::seconds(2))) {
    state.SkipWithError("no Secret Service on the session bus");
    return;
  }
  auto store = platform::open_secret_service_store();
  if (!store) {
    state.SkipWithError("the Secret Service store did not open");
    return;
  }
  read_five_chunks(state, **store);
}
BENCHMARK(BM_FiveChunkReadSecretService)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva::host
