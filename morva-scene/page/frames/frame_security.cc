/*
 * Derives an inline frame's security context from its embedder's, mostly by narrowing it. The
 * frame starts from the page's context or from its own URL, then the sandbox tokens, the page's
 * secure context and the allowlist are applied in that order. The WebGPU answer comes last because
 * it reads the origin and flags settled before it.
 */
#include "morva-scene/page/frames/frame_security.h"

#include <algorithm>

#include "morva-base/text.h"
#include "morva-scene/page/frames/frame_permissions.h"

namespace morva::scene {
namespace {

bool is_ascii_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool has_token(const std::vector<std::string_view>& tokens, std::string_view wanted) {
  return std::any_of(tokens.begin(), tokens.end(),
                     [&](std::string_view token) { return base::equals_ignoring_ascii_case(token, wanted); });
}

}  // namespace

std::vector<std::string_view> ascii_whitespace_tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_ascii_whitespace(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !is_ascii_whitespace(text[at])) ++at;
    if (at > start) tokens.push_back(text.substr(start, at - start));
  }
  return tokens;
}

bool allow_attribute_admits_webgpu(const std::optional<std::string>& allow, const base::Origin& frame_origin,
                                   const base::Origin& page_origin, const std::optional<std::string>& src,
                                   const base::Url& page_url) {
  const bool same_as_page = frame_origin.same_origin(page_origin);
  std::optional<std::vector<std::string>> allowlist = allow ? webgpu_allowlist(*allow) : std::nullopt;
  // A bare "webgpu" counts as 'src', unlike a missing directive, which admits just frames of the
  // page's origin.
  if (allowlist && allowlist->empty()) allowlist->push_back("'src'");
  if (!allowlist) return same_as_page;
  // Looked for before the loop, so "* 'none'" refuses although "*" comes first.
  if (std::find(allowlist->begin(), allowlist->end(), "'none'") != allowlist->end()) return false;
  for (const std::string& token : *allowlist) {
    if (token == "*") return true;
    if (token == "'self'") {
      if (same_as_page) return true;
      continue;
    }
    if (token == "'src'") {
      // Without a `src` there is no URL to compare, so the page's origin stands in for it.
      if (!src) {
        if (same_as_page) return true;
        continue;
      }
      const auto src_url = base::Url::parse(*src, &page_url);
      if (src_url && src_url->origin().same_origin(frame_origin)) return true;
      continue;
    }
    const auto listed = base::Url::parse(token);
    if (listed && listed->origin().same_origin(frame_origin)) return true;
  }
  return false;
}

js::PageSecurityOrigin frame_security_origin(const FrameSecurityInputs& inputs) {
  // `page` is null by default and is read at once, so the caller has to set it.
  const js::PageSecurityOrigin& page = *inputs.page;
  js::PageSecurityOrigin frame =
      inputs.inherits_page ? page : js::page_security_origin(std::string_view(inputs.frame_url), false);

  const std::vector<std::string_view> sandbox_tokens =
      inputs.sandbox ? ascii_whitespace_tokens(*inputs.sandbox) : std::vector<std::string_view>{};
  // The page's own sandboxing carries over, and "allow-same-origin" on the iframe can't lift it.
  // An attribute that is present but empty has no tokens, so it both isolates the origin and stops
  // scripts.
  frame.sandboxed_origin =
      page.sandboxed_origin || (inputs.sandbox && !has_token(sandbox_tokens, "allow-same-origin"));
  frame.scripts_allowed = page.scripts_allowed && (!inputs.sandbox || has_token(sandbox_tokens, "allow-scripts"));
  if (frame.sandboxed_origin) {
    frame.origin = base::Origin::new_opaque();
    frame.origin_text = base::origin_key(frame.origin);
    frame.local_app_origin = false;
  }
  // An https frame inside an insecure page is not a secure context either.
  if (!page.secure_context) frame.secure_context = false;
  frame.webgpu_allowed =
      allow_attribute_admits_webgpu(inputs.allow, frame.origin, page.origin, inputs.src, page.url) &&
      frame.secure_context && page.webgpu_allowed && (!frame.origin.opaque || frame.local_app_origin) &&
      !frame.sandboxed_origin;
  return frame;
}

}  // namespace morva::scene
