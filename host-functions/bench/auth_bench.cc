// Sign-in against the loopback issuer of the tests: one whole sign-in (discovery and keys cached after the first,
// then the authorization request, the redirect, the code exchange and the id token's signature check), and the
// bearer lookup that every authenticated request makes on custody the process has cached.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "host-functions/auth/auth_host.h"
#include "host-functions/auth/sign_in_slots.h"
#include "host-functions/tests/fake_issuer.h"
#include "morva-base/testing/temp_dir.h"
#include "platform/credential_store.h"

namespace morva::host {
namespace {

constexpr std::string_view kRedirect = "zuno-bench://auth/callback";

std::shared_ptr<AuthHost> bench_host(const testing::FakeIssuer& issuer) {
  auto store = std::make_shared<KeyringTokenStore>(std::make_shared<platform::MemoryCredentialStore>(),
                                                   std::make_shared<TokenReadCache>());
  return AuthHost::create("dev.morva.zuno.auth.bench.1",
                          AuthConfig{issuer.origin(), "vantrel-id", std::string(kRedirect), {"openid"}}, store)
      .value();
}

bool sign_in(AuthHost& host) {
  auto request = host.start_oidc_login();
  if (!request) return false;
  const std::string redirect = testing::follow_to_redirect(request->authorization_url, kRedirect);
  return host.handle_login_callback(redirect).has_value();
}

void BM_LoopbackSignIn(benchmark::State& state) {
  testing::FakeIssuer issuer;
  if (!issuer.ok()) return state.SkipWithError("the fake issuer did not start");
  auto host = bench_host(issuer);
  if (!sign_in(*host)) return state.SkipWithError("sign-in failed");
  for (auto _ : state) {
    if (!sign_in(*host)) return state.SkipWithError("sign-in failed");
  }
}
BENCHMARK(BM_LoopbackSignIn)->Unit(benchmark::kMillisecond);

void BM_BearerForAudienceOnCachedCustody(benchmark::State& state) {
  testing::FakeIssuer issuer;
  if (!issuer.ok()) return state.SkipWithError("the fake issuer did not start");
  auto host = bench_host(issuer);
  if (!sign_in(*host)) return state.SkipWithError("sign-in failed");
  for (auto _ : state) benchmark::DoNotOptimize(host->bearer_for_audience("lumo-api"));
}
BENCHMARK(BM_BearerForAudienceOnCachedCustody)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morva::host
