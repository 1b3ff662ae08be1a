// Whether a page may run a script, from the Content-Security-Policy of its `meta` elements (script sources
// only), and subresource integrity checks.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/url.h"
#include "morva-web/html/parsed_html.h"

namespace morva::scene {

// The script sources of one policy (one `meta` element).
struct ScriptSrcSources {
  std::vector<std::string> host_sources;    // tokens that are no keyword, nonce or scheme, as written
  std::vector<std::string> scheme_sources;  // "https:" -> "https"
  std::set<std::string> nonces;
  bool unsafe_inline = false;
  bool allow_self = false;
  bool allow_all = false;
  bool none = false;

  [[nodiscard]] bool allows_everything() const;
  // A nonce or hash source is present: 'unsafe-inline' then counts for nothing (CSP Level 3).
  [[nodiscard]] bool has_nonce_or_hash() const;
};

// The script policy of a document: every policy it declares must allow a script, so a second, laxer policy
// never widens the first.
struct ScriptSrcPolicy {
  std::vector<ScriptSrcSources> policies;

  // No policy: every script is allowed.
  [[nodiscard]] bool allows_everything() const;
};

[[nodiscard]] ScriptSrcPolicy meta_csp_script_policy(std::string_view html);
// The same over a page already parsed (its document node).
[[nodiscard]] ScriptSrcPolicy meta_csp_script_policy(const web::ParsedNode& document);

// Nothing when the script may run; otherwise the message that blocks it.
[[nodiscard]] std::optional<std::string> csp_script_verdict(const ScriptSrcPolicy& policy, std::string_view page_url,
                                                            std::string_view script_url,
                                                            const std::optional<std::string>& nonce);
[[nodiscard]] std::optional<std::string> csp_inline_script_verdict(const ScriptSrcPolicy& policy,
                                                                   const std::optional<std::string>& nonce);

// Succeeds when any one sha256, sha384 or sha512 token of the attribute matches the bytes; fails with
// "integrity attribute was empty" or "integrity hash mismatch".
[[nodiscard]] base::Result<void> verify_subresource_integrity(std::string_view integrity, std::string_view bytes);

// The first URL's origin is a tuple origin equal to the second's.
[[nodiscard]] bool same_origin(const base::Url& first, const base::Url& second);

using base::decode_base64_strict;

}  // namespace morva::scene
