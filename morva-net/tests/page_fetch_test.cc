// The network's pure parts: the HTML cache policy, redirect targets and sign-in return URIs, the time-outs and
// the test environment read from the environment.
#include "morva-net/page_fetch.h"

#include <gtest/gtest.h>

#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-net/http_client.h"

namespace morva::net {
namespace {

using base::testing::ScopedEnv;
using base::testing::TempDir;

// Each case must agree twice: html_cache_policy returns the lifetime or nothing, and
// html_cache_lookup then finds the page or not. A header list that gives no lifetime must
// therefore also leave nothing stored.
TEST(HtmlCache, CacheControlDecidesTheTimeToLive) {
  struct Case {
    std::vector<HttpHeader> headers;
    std::optional<double> ttl;
  };
  // Age is subtracted from max-age: 60 - 20 gives 40, and 60 - 60 leaves nothing, even with Age
  // listed first. Two Cache-Control headers are read together: the later 90 replaces 30, and a
  // later no-cache cancels max-age=30. Expires by itself gives no lifetime.
  const std::vector<Case> cases = {
      {{{"Cache-Control", "max-age=60"}}, 60},
      {{{"Cache-Control", "Max-Age=60"}}, 60},
      {{{"Cache-Control", "max-age=60, private"}}, std::nullopt},
      {{{"Cache-Control", "max-age=0"}}, std::nullopt},
      {{{"Cache-Control", "max-age=60"}, {"Age", "20"}}, 40},
      {{{"Age", "60"}, {"Cache-Control", "max-age=60"}}, std::nullopt},
      {{{"Cache-Control", "max-age=30"}, {"cache-control", "max-age=90"}}, 90},
      {{{"Cache-Control", "max-age=30"}, {"Cache-Control", "no-cache"}}, std::nullopt},
      {{{"Cache-Control", "public"}}, std::nullopt},
      {{{"Cache-Control", "max-age=abc"}}, std::nullopt},
      {{{"Expires", "Wed, 21 Oct 2099 07:28:00 GMT"}}, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Clearing first, and using a URL with the case's index, keeps a page stored by an earlier
    // case from satisfying this lookup.
    html_cache_clear();
    const std::string url = "https://cache.example/" + std::to_string(i);
    const auto ttl = html_cache_policy(url, cases[i].headers, "<p>x</p>");
    // This stops the test on a mismatch, so the expected value is known to be present when it is
    // dereferenced below.
    ASSERT_EQ(ttl.has_value(), cases[i].ttl.has_value()) << "case " << i;
    if (ttl) {
      EXPECT_DOUBLE_EQ(ttl->count(), *cases[i].ttl) << "case " << i;
    }
    EXPECT_EQ(html_cache_lookup(url).has_value(), cases[i].ttl.has_value()) << "case " << i;
  }
  // A huge max-age must not fail the load.
  const std::vector<HttpHeader> huge = {{"Cache-Control", "max-age=18446744073709551615"}};
  // The number is 2^64 - 1, beyond a signed 64-bit integer. Only the presence of a lifetime is
  // checked, not its size.
  EXPECT_TRUE(html_cache_policy("https://cache.example/huge", huge, "x"));
  EXPECT_EQ(html_cache_lookup("https://cache.example/huge"), "x");
}

// An absolute path replaces the base's path, while a Location with its own scheme is returned as
// it stands, even when that scheme is not HTTP. Telling such targets apart is left to is_http_url.
TEST(Redirects, LocationsResolveAgainstTheCurrentUrl) {
  EXPECT_EQ(resolve_redirect_location("https://a.example/x/y", "/z?q"), "https://a.example/z?q");
  EXPECT_EQ(resolve_redirect_location("https://a.example/x/y", "myapp://done"), "myapp://done");
  // rfind with position 0 can match only at the start, so a result of 0 means the message begins
  // with this text. What follows the colon is left open.
  EXPECT_EQ(resolve_redirect_location("not a url", "/z").error().message().rfind("invalid redirect base URL not a url: ", 0),
            0u);
  register_login_redirect_uri("https://login.example/callback");
  // The query and the fragment do not count in the comparison with the registered URI, but the
  // path does.
  EXPECT_TRUE(is_login_redirect_uri("https://login.example/callback?code=1&state=2#f"));
  EXPECT_FALSE(is_login_redirect_uri("https://login.example/other"));
  EXPECT_FALSE(base::is_http_url("myapp://done"));
}

TEST(Settings, TimeoutsFromTheEnvironment) {
  struct Case {
    std::optional<std::string> value;
    std::size_t fetch;
  };
  // 0 is raised to 1. 600 and "ten" both give 30, the same as an unset variable, so these rows do
  // not tell a cap from a fallback.
  for (const Case& c : {Case{std::nullopt, 30}, Case{"10", 10}, Case{"0", 1}, Case{"600", 30}, Case{"ten", 30}}) {
    const ScopedEnv env{{"MORVA_WEB_FETCH_TIMEOUT_SECS", c.value}};
    EXPECT_EQ(web_fetch_timeout(), c.fetch) << c.value.value_or("<unset>");
  }
  // The leading space makes " 7" unusable and the result is 5, while "+7" below is read as 7.
  const ScopedEnv resource{{"MORVA_WEB_RESOURCE_TIMEOUT_SECS", " 7"}};
  EXPECT_EQ(web_resource_timeout(), 5u);
  const ScopedEnv plus{{"MORVA_WEB_RESOURCE_TIMEOUT_SECS", "+7"}};
  EXPECT_EQ(web_resource_timeout(), 7u);
}

TEST(Settings, TestEnvironmentMustPinLoopbackAddresses) {
  const TempDir dir;
  // The file holds nothing but the opening line, and the "on" rows still use it, so they do not
  // depend on a complete certificate.
  const std::string cert = dir.write("root.pem", "-----BEGIN CERTIFICATE-----\n").string();
  std::string many = "{";
  // Builds 257 entries, h0 to h256, with a comma before every one but the first. The addresses are
  // all loopback, which leaves the number of entries as the reason for the refusal.
  for (int i = 0; i < 257; ++i) many += (i ? ",\"h" : "\"h") + std::to_string(i) + "\":\"127.0.0.1\"";
  many += "}";
  struct Case {
    std::optional<std::string> report, capture, hosts, cert_path;
    std::string outcome;  // "off", "on" or the message
  };
  // An empty report variable is enough to switch the environment on, but capture needs exactly
  // "1". The rows that expect a message spoil one input and keep the others usable, so the message
  // names that input.
  const std::vector<Case> cases = {
      {std::nullopt, " 1", R"({"a":"127.0.0.1"})", cert, "off"},
      {std::nullopt, "true", R"({"a":"127.0.0.1"})", cert, "off"},
      {std::nullopt, "1", R"({"a":"127.0.0.1","b":"::1"})", cert, "on"},
      {"", std::nullopt, R"({"a":"127.0.0.1"})", cert, "on"},
      {"", std::nullopt, std::nullopt, cert, "WPT hostname policy required"},
      {"", std::nullopt, "[1", cert, "valid WPT hostname policy"},
      {"", std::nullopt, "{}", cert, "bounded WPT hostname policy"},
      {"", std::nullopt, many, cert, "bounded WPT hostname policy"},
      {"", std::nullopt, R"({"a":"localhost"})", cert, "WPT IP address"},
      {"", std::nullopt, R"({"a":"10.0.0.1"})", cert, "WPT DNS must be loopback-only"},
      {"", std::nullopt, R"({"a":"127.0.0.1"})", std::nullopt, "WPT pinned root certificate required"},
      {"", std::nullopt, R"({"a":"127.0.0.1"})", (dir.path() / "missing.pem").string(), "WPT root certificate"},
  };
  for (const Case& c : cases) {
    const ScopedEnv env{{"MORVA_WPT_REPORT", c.report},
                        {"MORVA_WPT_CAPTURE", c.capture},
                        {"MORVA_WPT_HOST_RESOLUTION", c.hosts},
                        {"MORVA_EXTRA_ROOT_CERT", c.cert_path}};
    const auto environment = read_wpt_test_environment();
    // Folds the three possible results into one string, so an unexpected error shows its message
    // in the failed comparison.
    const std::string got = !environment ? environment.error() : (*environment ? "on" : "off");
    EXPECT_EQ(got, c.outcome) << c.hosts.value_or("<unset>");
  }
}

}  // namespace
}  // namespace morva::net
