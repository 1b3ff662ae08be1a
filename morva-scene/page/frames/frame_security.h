// The security context of an inline frame: its origin, whether it is sandboxed, whether its scripts run and
// whether it may use WebGPU, decided from the embedding page's context and the iframe's "sandbox" and "allow"
// attributes (HTML's sandboxing flags and the Permissions Policy allowlist of the "webgpu" feature).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-js/engine_runtime/script_engine.h"

namespace morva::scene {

// The non-empty runs between ASCII white space (space, tab, line feed, form feed, carriage return).
[[nodiscard]] std::vector<std::string_view> ascii_whitespace_tokens(std::string_view text);

struct FrameSecurityInputs {
  // The embedding page's context.
  const js::PageSecurityOrigin* page = nullptr;
  // The frame's document URL (not read when the frame inherits the page's context).
  std::string frame_url;
  // srcdoc and about:blank frames take the page's context as their base.
  bool inherits_page = false;
  // The iframe's attributes, when present.
  std::optional<std::string> sandbox;
  std::optional<std::string> allow;
  std::optional<std::string> src;
};

// The frame's context. A sandbox without "allow-same-origin" gives a fresh opaque origin; one without
// "allow-scripts" stops the frame's scripts (tokens in any ASCII case). WebGPU needs the "allow" attribute's
// admission, a secure context, the page's own permission, a tuple or local app origin, and no sandbox.
[[nodiscard]] js::PageSecurityOrigin frame_security_origin(const FrameSecurityInputs& inputs);

// Whether the "allow" attribute admits WebGPU for a frame of `frame_origin` (the `src` URL resolved against the
// page URL for the 'src' keyword). Allowlist keywords are compared exactly, case included.
[[nodiscard]] bool allow_attribute_admits_webgpu(const std::optional<std::string>& allow,
                                                 const base::Origin& frame_origin, const base::Origin& page_origin,
                                                 const std::optional<std::string>& src, const base::Url& page_url);

}  // namespace morva::scene
