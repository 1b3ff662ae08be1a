/*
 * Runs a scripted sign-in issuer as a child process and talks to it over loopback HTTP. The
 * constructor hands the script a file of RSA keys and waits until the child prints its port; until
 * then the origin is of no use, so a test checks `ok()` first. After that the issuer's behaviour
 * is changed and its request log read through two control paths, while `follow_to_redirect` plays
 * the browser. Failures of these helpers come back as empty values, not as errors.
 */
#include "host-functions/tests/fake_issuer.h"

#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "morva-base/json/text.h"
#include "morva-base/url.h"
#include "morva-net/http_client.h"

namespace morva::host::testing {

namespace {

using base::json::Json;

// `value` must start as null: OpenSSL then allocates the number and the caller owns it. The hex
// text is a second allocation with its own free function. A key without the parameter gives an
// empty string.
std::string bn_hex(const EVP_PKEY* key, const char* name) {
  BIGNUM* value = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &value) != 1) return "";
  char* hex = BN_bn2hex(value);
  std::string text(hex);
  OPENSSL_free(hex);
  BN_free(value);
  return text;
}

// Key generation is slow; every issuer of the test program shares one pair.
const Json& test_keys() {
  static const Json keys = [] {
    Json all = Json::object();
    for (const char* name : {"main", "other"}) {
      // The numbers are copied out as hex text, the private exponent included, so the key object
      // can be freed at once.
      EVP_PKEY* key = EVP_RSA_gen(2048);
      all[name] = {{"n", bn_hex(key, OSSL_PKEY_PARAM_RSA_N)},
                   {"e", bn_hex(key, OSSL_PKEY_PARAM_RSA_E)},
                   {"d", bn_hex(key, OSSL_PKEY_PARAM_RSA_D)}};
      EVP_PKEY_free(key);
    }
    return all;
  }();
  return keys;
}

net::HttpClient plain_client() {
  net::HttpClientOptions options;
  options.browser_identity = false;
  options.request_timeout_secs = 10;
  return net::HttpClient(std::move(options));
}

}  // namespace

FakeIssuer::FakeIssuer() {
  const auto keys_file = folder_.path() / "keys.json";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the child is started with its path.
  std::ofstream(keys_file) << base::json::to_text(test_keys());
  process_ = std::make_unique<base::testing::ChildProcess>(
      "python3", std::vector<std::string>{MORVA_FAKE_ISSUER_SCRIPT, keys_file.string()});
  // The wait ends after ten seconds, or sooner when the child exits. Either way `port_` stays 0
  // and `ok()` is false.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until && process_->running()) {
    const std::string err = process_->err_so_far();
    // The line end must have arrived too. Output comes in pieces, and "port 54" read too early
    // would pass for a whole number.
    if (const std::size_t at = err.find("port "); at != std::string::npos && err.find('\n', at) != std::string::npos) {
      port_ = std::stoi(err.substr(at + 5));
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void FakeIssuer::control(const Json& changes) const {
  net::HttpRequest request;
  request.url = origin() + "/__control";
  request.method = "POST";
  request.body = base::json::to_text(changes);
  (void)plain_client().send(request);
}

Json FakeIssuer::log() const {
  net::HttpRequest request;
  request.url = origin() + "/__log";
  auto response = plain_client().send(request);
  // An issuer that does not answer looks the same as one that saw no requests.
  if (!response) return Json::array();
  base::Result<Json> entries = base::json::parse_json_text(response->body);
  if (!entries) return Json::array();
  // The log's own reading is no request of the code under test.
  Json kept = Json::array();
  for (const Json& entry : *entries) {
    if (entry["path"] != "/__log") kept.push_back(entry);
  }
  return kept;
}

Json FakeIssuer::requests_to(std::string_view path) const {
  Json kept = Json::array();
  for (const Json& entry : log()) {
    if (entry["path"] == std::string(path)) kept.push_back(entry);
  }
  return kept;
}

std::string follow_to_redirect(const std::string& authorize_url, std::string_view redirect_uri) {
  std::string url = authorize_url;
  for (int hop = 0; hop < 10; ++hop) {
    // Checked before the request is sent, so the redirect URI itself is never fetched and nothing
    // has to listen there.
    if (url.starts_with(redirect_uri)) return url;
    net::HttpRequest request;
    request.url = url;
    auto response = plain_client().send(request);
    if (!response) return "";
    const std::optional<std::string_view> location = response->header("Location");
    if (!location) return "";
    // A Location may be relative, so it is resolved against the URL that gave it.
    base::Result<base::Url> next = base::Url::parse(*location, url);
    if (!next) return "";
    url = next->href();
  }
  // Ten requests without reaching the redirect URI, as in a redirect loop, count as a failure.
  return "";
}

}  // namespace morva::host::testing
