// Which iframes of a page need their src fetched, and where to. An iframe with a srcdoc is never fetched; a src
// resolves against the page's URL (a nested iframe's against its own frame's URL) to an http(s) URL (or, for a
// local page, one of its own files), or is skipped (about:) or refused with a reason. Iframes nested in fetched
// frames are found down to three levels.
// The fetched document itself lives beside the iframe's attributes (`ViewNode::fetched_frame`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morva-web/dom/node_id.h"

namespace morva::web {
class ViewDocument;
struct ViewNode;
}  // namespace morva::web

namespace morva::scene {

// Deeper frames than this many levels below the page are not fetched.
inline constexpr std::uint32_t kMaxIframeFetchDepth = 3;

struct IframeSrcSkip {
  friend bool operator==(IframeSrcSkip, IframeSrcSkip) = default;
};
struct IframeSrcUrl {
  std::string url;
  friend bool operator==(const IframeSrcUrl&, const IframeSrcUrl&) = default;
};
struct IframeSrcError {
  std::string reason;
  friend bool operator==(const IframeSrcError&, const IframeSrcError&) = default;
};
using IframeSrcResolution = std::variant<IframeSrcSkip, IframeSrcUrl, IframeSrcError>;

// The trimmed src: "about:..." is skipped; an absolute http(s) URL is fetched, and so is a file: or app-asset URL
// when the page itself is local (an app's page: the read keeps it inside the app's folder); another scheme is
// refused ("only http(s) iframe documents are fetched"); a relative one is joined to the page URL ("relative src
// with no page URL to resolve against", "page URL is not a valid base for relative src", "src does not resolve
// to a valid URL").
[[nodiscard]] IframeSrcResolution resolve_iframe_src(const std::optional<std::string>& page_url, std::string_view src);

struct TopLevelIframeRequest {
  std::string src;  // as written, untrimmed
  friend bool operator==(const TopLevelIframeRequest&, const TopLevelIframeRequest&) = default;
};
struct NestedIframeRequest {
  std::string top_src;
  std::string src;
  // The innermost frame's URL first, then each enclosing frame's, then the page's when known.
  std::vector<std::string> base_chain;
  friend bool operator==(const NestedIframeRequest&, const NestedIframeRequest&) = default;
};
using IframeFetchRequest = std::variant<TopLevelIframeRequest, NestedIframeRequest>;

// The key of a request in the table of fetches in flight: the src, or the top src, NUL and the nested src.
[[nodiscard]] std::string iframe_request_key(const IframeFetchRequest& request);

// The attribute's value when present and not blank.
[[nodiscard]] std::optional<std::string_view> nonblank_attribute(const web::ViewNode& node, std::string_view name);

// Whether the fetched document still belongs to the iframe's src.
[[nodiscard]] bool resolved_src_is_current(const web::ViewNode& iframe);

// The requests a page's document needs, in document order, equal requests once.
[[nodiscard]] std::vector<IframeFetchRequest> collect_iframe_requests(const web::ViewDocument& document,
                                                                     const std::optional<std::string>& page_url);
// Appends the requests of the iframes in a fetched frame's document at `depth` (1 for a frame of the page).
void collect_nested_iframe_requests(const web::ViewDocument& frame, const std::string& top_src,
                                    const std::vector<std::string>& base_chain, std::uint32_t depth,
                                    std::vector<IframeFetchRequest>& requests);

// An iframe without srcdoc whose src is `src` and whose fetched document is not current.
[[nodiscard]] std::optional<web::NodeId> find_iframe_awaiting_src(const web::ViewDocument& document,
                                                                  std::string_view src);
// An iframe whose src is `src` and that holds a fetched document.
[[nodiscard]] std::optional<web::NodeId> find_resolved_iframe_by_src(const web::ViewDocument& document,
                                                                     std::string_view src);
// An iframe without srcdoc whose fetched document is no longer current, with its src.
[[nodiscard]] std::optional<std::pair<web::NodeId, std::string>> find_stale_resolved_iframe(
    const web::ViewDocument& document);

// The line the runner writes for a src that is not fetched.
[[nodiscard]] std::string iframe_refusal_line(std::string_view src, std::string_view reason);

}  // namespace morva::scene
