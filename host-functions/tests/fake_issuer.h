// Test support: the loopback OIDC issuer of fake_issuer.py, started with two RSA keys made here, and the browser's
// part of a sign-in: following the issuer's redirects from the authorization URL to the app's redirect URI.
#pragma once

#include <string>
#include <string_view>

#include "morva-base/json/json.h"
#include "morva-base/testing/child_process.h"
#include "morva-base/testing/temp_dir.h"

namespace morva::host::testing {

class FakeIssuer {
 public:
  FakeIssuer();
  [[nodiscard]] bool ok() const { return port_ != 0; }
  [[nodiscard]] std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Merges the members into the issuer's behaviour (see fake_issuer.py).
  void control(const base::json::Json& changes) const;
  // Every request the issuer saw: {method, path, query, form}.
  [[nodiscard]] base::json::Json log() const;
  // The requests to one path.
  [[nodiscard]] base::json::Json requests_to(std::string_view path) const;

 private:
  base::testing::TempDir folder_;
  std::unique_ptr<base::testing::ChildProcess> process_;
  int port_ = 0;
};

// GETs `authorize_url` and follows the issuer's redirects until one reaches a URL beginning with `redirect_uri`,
// which is returned (empty when none does).
[[nodiscard]] std::string follow_to_redirect(const std::string& authorize_url, std::string_view redirect_uri);

}  // namespace morva::host::testing
