/*
 * Turns the Content-Security-Policy `meta` elements of a page into script source lists and judges
 * scripts against them. meta_csp_script_policy walks the document, element_sources picks the
 * directive that counts, and add_token sorts its tokens into one ScriptSrcSources per element. The
 * verdict functions then ask each of these in turn and return the first refusal, or nothing when
 * none refuses. Integrity checking stands apart: it hashes bytes the caller already has and uses
 * no policy.
 */
#include "morva-scene/loader/script_policy.h"

#include <openssl/evp.h>

#include <array>

#include "morva-base/text.h"
#include "morva-scene/loader/html_walk.h"
#include "morva-web/html/parsed_html.h"

namespace morva::scene {

namespace {

// The source list of one policy element: script-src, else default-src.
std::optional<std::vector<std::string_view>> element_sources(std::string_view content) {
  // Holds the first default-src as a fallback while the scan goes on, because a script-src may
  // still follow: "default-src 'self'; script-src https:" yields only "https:". The views point
  // into `content`, which must outlive them.
  std::optional<std::vector<std::string_view>> sources;
  for (std::string_view directive : base::split_at(content, ';')) {
    const auto tokens = split_ascii_whitespace(directive);
    if (tokens.empty()) continue;
    if (base::equals_ignoring_ascii_case(tokens[0], "script-src")) {
      return std::vector<std::string_view>(tokens.begin() + 1, tokens.end());
    }
    if (base::equals_ignoring_ascii_case(tokens[0], "default-src") && !sources) {
      sources = std::vector<std::string_view>(tokens.begin() + 1, tokens.end());
    }
  }
  return sources;
}

// The branches run from exact keywords to shapes, and the last one takes whatever is left, so a
// new keyword needs its own branch before the end or it lands among the hosts.
void add_token(ScriptSrcSources& sources, std::string_view token) {
  if (token == "'unsafe-inline'") {
    sources.unsafe_inline = true;
  } else if (token == "'self'") {
    sources.allow_self = true;
  } else if (token == "*") {
    sources.allow_all = true;
  } else if (token == "'none'") {
    sources.none = true;
  } else if (token.starts_with("'nonce-") && token.ends_with("'")) {
    // "'nonce-abc'" loses its seven-character prefix and the closing quote, leaving "abc", the
    // form in which a script's nonce attribute is compared.
    std::string_view rest = token;
    while (rest.starts_with("'nonce-")) rest.remove_prefix(7);
    while (rest.ends_with('\'')) rest.remove_suffix(1);
    if (!rest.empty()) sources.nonces.emplace(rest);
  } else if (token.ends_with(':')) {
    std::string_view scheme = token;
    while (scheme.ends_with(':')) scheme.remove_suffix(1);
    sources.scheme_sources.push_back(base::ascii_lowercase(scheme));
  } else {
    // Hash tokens such as "'sha256-...'" end up here as well, quotes included; has_nonce_or_hash
    // looks for them in this list.
    sources.host_sources.emplace_back(token);
  }
}

std::optional<std::string> inline_verdict(const ScriptSrcSources& sources, const std::optional<std::string>& nonce) {
  if (sources.allows_everything()) return std::nullopt;
  if (sources.none) return "blocked by CSP script-src 'none'";
  const bool nonce_matches = nonce && sources.nonces.contains(*nonce);
  // 'unsafe-inline' counts only without nonces or hashes, so "'unsafe-inline' 'nonce-abc'" still
  // refuses an inline script that lacks the nonce "abc".
  const bool unsafe_inline = sources.unsafe_inline && !sources.has_nonce_or_hash();
  if (!nonce_matches && !unsafe_inline) return "blocked by CSP script-src inline policy";
  return std::nullopt;
}

// CSP Level 3: "*" matches network schemes and the page's own scheme, never data:, blob: or filesystem: URLs
// that a page could make up itself.
bool star_matches_scheme(std::string_view script_scheme, std::string_view page_scheme) {
  for (const std::string_view network : {"http", "https", "ws", "wss"}) {
    if (script_scheme == network) return true;
  }
  // Lets a file: script run on a file: page under "*", while a data: script on an https: page gets
  // false.
  return script_scheme == page_scheme;
}

std::optional<std::string> script_verdict(const ScriptSrcSources& sources, std::string_view page_url,
                                          std::string_view script_url, const std::optional<std::string>& nonce) {
  if (sources.allows_everything()) return std::nullopt;
  if (sources.none) return "blocked by CSP script-src 'none'";
  // A matching nonce settles the matter before either URL is parsed, so the script's origin plays
  // no part.
  if (nonce && sources.nonces.contains(*nonce)) return std::nullopt;
  const auto script = base::Url::parse(script_url);
  // A URL that does not parse cannot be matched against any source, so it is refused instead of
  // let through.
  if (!script) return "blocked by CSP: invalid script URL '" + std::string(script_url) + "'";
  const auto page = base::Url::parse(page_url);
  if (!page) return "blocked by CSP: invalid page URL '" + std::string(page_url) + "'";
  // From here on the sources are alternatives: one match is enough, and a miss falls through to
  // the next kind, down to the refusal at the end.
  if (sources.allow_all && star_matches_scheme(script->scheme(), page->scheme())) return std::nullopt;
  if (sources.allow_self && same_origin(*page, *script)) return std::nullopt;
  for (const std::string& scheme : sources.scheme_sources) {
    if (base::equals_ignoring_ascii_case(scheme, script->scheme())) return std::nullopt;
  }
  const std::string script_origin = script->origin().serialize();
  for (const std::string& host : sources.host_sources) {
    const auto source = base::Url::parse(host);
    if (source && same_origin(*source, *script)) return std::nullopt;
    if (host == script_origin) return std::nullopt;
  }
  return "blocked by CSP script-src for '" + script->href() + "'";
}

// The null result tells the caller to skip a token whose algorithm is not one of these three. The
// comparison is exact, so "SHA256" is not recognised.
const EVP_MD* digest_for(std::string_view algorithm) {
  if (algorithm == "sha256") return EVP_sha256();
  if (algorithm == "sha384") return EVP_sha384();
  if (algorithm == "sha512") return EVP_sha512();
  return nullptr;
}

}  // namespace

// True only while every flag and list still has its default value. A field added to the struct
// must be tested here too, or a policy that sets nothing else would count as no restriction.
bool ScriptSrcSources::allows_everything() const {
  return !unsafe_inline && !allow_self && !allow_all && !none && host_sources.empty() && scheme_sources.empty() &&
         nonces.empty();
}

bool ScriptSrcSources::has_nonce_or_hash() const {
  if (!nonces.empty()) return true;
  return std::any_of(host_sources.begin(), host_sources.end(), [](const std::string& token) {
    return token.starts_with("'sha256-") || token.starts_with("'sha384-") || token.starts_with("'sha512-");
  });
}

// Over an empty list all_of is true, which is how a page without policies comes to allow
// everything.
bool ScriptSrcPolicy::allows_everything() const {
  return std::all_of(policies.begin(), policies.end(), [](const ScriptSrcSources& p) { return p.allows_everything(); });
}

// The parsed page is a temporary that lives until the call returns; the result stays valid after
// it because ScriptSrcSources keeps its tokens as strings of its own.
ScriptSrcPolicy meta_csp_script_policy(std::string_view html) {
  return meta_csp_script_policy(web::ParsedHtml::parse(html).document());
}

ScriptSrcPolicy meta_csp_script_policy(const web::ParsedNode& document) {
  ScriptSrcPolicy policy;
  for_each_element(document, [&](const web::ParsedNode& element) {
    if (element.local_name() != "meta") return;
    const auto equiv = element.find_attribute("http-equiv");
    if (!equiv || !base::equals_ignoring_ascii_case(*equiv, "Content-Security-Policy")) return;
    const auto content = element.find_attribute("content");
    if (!content) return;
    const auto sources = element_sources(*content);
    if (!sources || sources->empty()) return;
    ScriptSrcSources one;
    for (std::string_view token : *sources) add_token(one, token);
    // Each element keeps its own entry. Merging them would let the sources of one element loosen
    // another.
    policy.policies.push_back(std::move(one));
  });
  return policy;
}

std::optional<std::string> csp_inline_script_verdict(const ScriptSrcPolicy& policy,
                                                     const std::optional<std::string>& nonce) {
  for (const ScriptSrcSources& sources : policy.policies) {
    if (auto verdict = inline_verdict(sources, nonce)) return verdict;
  }
  return std::nullopt;
}

std::optional<std::string> csp_script_verdict(const ScriptSrcPolicy& policy, std::string_view page_url,
                                              std::string_view script_url, const std::optional<std::string>& nonce) {
  for (const ScriptSrcSources& sources : policy.policies) {
    if (auto verdict = script_verdict(sources, page_url, script_url, nonce)) return verdict;
  }
  return std::nullopt;
}

// An opaque origin matches nothing here, not even itself, so 'self' admits no script on a page
// whose origin is opaque.
bool same_origin(const base::Url& first, const base::Url& second) {
  const base::Origin a = first.origin();
  return !a.opaque && a.same_origin(second.origin());
}

base::Result<void> verify_subresource_integrity(std::string_view integrity, std::string_view bytes) {
  const auto tokens = split_ascii_whitespace(integrity);
  if (tokens.empty()) return base::fail("integrity attribute was empty");
  // A token without a dash, with an unknown algorithm or with undecodable base64 is passed over,
  // so it does not spoil a good token after it.
  for (std::string_view token : tokens) {
    const auto dash = token.find('-');
    if (dash == std::string_view::npos) continue;
    const EVP_MD* md = digest_for(token.substr(0, dash));
    if (!md) continue;
    const auto expected = decode_base64_strict(token.substr(dash + 1));
    if (!expected) continue;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, md, nullptr) != 1) continue;
    // The size test comes first because std::equal takes its length from `expected` alone and
    // could otherwise read past the 64-byte digest buffer. The cast matters where char is signed:
    // byte 0xFF would be -1 on one side and 255 on the other.
    if (expected->size() == length && std::equal(expected->begin(), expected->end(), digest.begin(),
                                                 [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; })) {
      return {};
    }
  }
  return base::fail("integrity hash mismatch");
}

}  // namespace morva::scene
