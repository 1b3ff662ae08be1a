/*
 * Works out which iframe documents still need fetching and matches iframes to what was fetched.
 * The collector walks the page's iframes, requests those whose record does not fit their src, and
 * descends into frames already built to find nested ones. A chain of base URLs, nearest first,
 * travels down with it so that relative srcs resolve against the document that holds them. The
 * find functions use the same walk and checks to pick a single iframe, so a change to what counts
 * as current affects them all.
 */
#include "morva-scene/page/sources/iframe_sources.h"

#include <algorithm>
#include <functional>

#include "morva-base/url.h"
#include "morva-scene/loader/subresources.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/util/text.h"

namespace morva::scene {
namespace {

constexpr std::string_view kOnlyHttp = "only http(s) iframe documents are fetched";

bool is_http(const base::Url& url) { return url.scheme() == "http" || url.scheme() == "https"; }

// An app's own page frames its own files as it loads its pages: file: and app-asset URLs are read from the app's
// folder (the read keeps them inside it). A page from the network frames http(s) documents only.
bool is_fetchable(const base::Url& url, const std::optional<base::Url>& page) {
  if (is_http(url)) return true;
  const bool local = url.scheme() == "file" || url.scheme() == "zuno-asset";
  return local && page && is_local_page(*page);
}

bool is_iframe(const web::ViewNode& node) {
  return node.kind.is_element() && node.tag.kind() == web::TagKind::Iframe;
}

bool has_srcdoc(const web::ViewNode& node) { return node.attributes.find("srcdoc") != nullptr; }

// Blank HTML counts as not fetched. The returned view points into the node's record, so it must
// not outlive it.
std::optional<std::string_view> fetched_html(const web::ViewNode& node) {
  if (!node.fetched_frame || !node.fetched_frame->html || web::is_blank(*node.fetched_frame->html)) {
    return std::nullopt;
  }
  return *node.fetched_frame->html;
}

// The iframe's own document, when the engine built one from what was fetched.
const web::ViewDocument* frame_document(const web::ViewNode& node) {
  // Only the Static form carries a document to descend into; the others give null.
  if (!node.iframe_document) return nullptr;
  const auto* built = std::get_if<web::IframeDocument::Static>(&node.iframe_document->value);
  return built != nullptr ? built->document.get() : nullptr;
}

// Every live iframe of the document, until `visit` answers true.
void each_iframe(const web::ViewDocument& document,
                 const std::function<bool(web::NodeId, const web::ViewNode&)>& visit) {
  for (const web::NodeId id : document.live_elements(web::TagKind::Iframe)) {
    const web::ViewNode* node = document.node(id);
    if (node != nullptr && is_iframe(*node) && visit(id, *node)) return;
  }
}

// The whole request is compared, so two iframes with the same src in one document lead to one
// request.
void add_once(std::vector<IframeFetchRequest>& requests, IframeFetchRequest request) {
  if (std::ranges::find(requests, request) == requests.end()) requests.push_back(std::move(request));
}

}  // namespace

// An absolute src stands alone, while a relative one is joined to the page URL: on a page at
// /docs/index.html, "a/b.html" becomes /docs/a/b.html. The result is a URL to fetch, a skip for
// about: documents, or an error with its reason.
IframeSrcResolution resolve_iframe_src(const std::optional<std::string>& page_url, std::string_view src) {
  const std::string_view trimmed = web::trim_white_space(src);
  if (trimmed.starts_with("about:")) return IframeSrcSkip{};
  std::optional<base::Url> page;
  if (page_url) {
    // A page URL that does not parse is no error yet, because an absolute http(s) src does not
    // need it; only the relative case below reports it.
    if (base::Result<base::Url> parsed = base::Url::parse(*page_url)) page = std::move(*parsed);
  }
  if (base::Result<base::Url> absolute = base::Url::parse(trimmed)) {
    if (is_fetchable(*absolute, page)) return IframeSrcUrl{absolute->href()};
    return IframeSrcError{std::string(kOnlyHttp)};
  }
  if (!page_url) return IframeSrcError{"relative src with no page URL to resolve against"};
  if (!page) return IframeSrcError{"page URL is not a valid base for relative src"};
  const base::Result<base::Url> joined = base::Url::parse(trimmed, &*page);
  if (!joined) return IframeSrcError{"src does not resolve to a valid URL"};
  // A relative src takes its scheme from the page, so the joined URL needs the same check as an
  // absolute one.
  if (is_fetchable(*joined, page)) return IframeSrcUrl{joined->href()};
  return IframeSrcError{std::string(kOnlyHttp)};
}

std::string iframe_request_key(const IframeFetchRequest& request) {
  if (const auto* top = std::get_if<TopLevelIframeRequest>(&request)) return top->src;
  const auto& nested = std::get<NestedIframeRequest>(request);
  std::string key = nested.top_src;
  // The NUL separator keeps pairs apart that would otherwise join to the same text, such as "ab"
  // with "c" and "a" with "bc". A top-level key is the bare src.
  key.push_back('\0');
  key += nested.src;
  return key;
}

// Missing and blank values both give nothing. Other values come back untrimmed, as a view into the
// node's attribute.
std::optional<std::string_view> nonblank_attribute(const web::ViewNode& node, std::string_view name) {
  const std::string* value = node.attributes.find(name);
  if (value == nullptr || web::is_blank(*value)) return std::nullopt;
  return *value;
}

// Without fetched HTML the answer is false. A record that does not say what it was fetched for is
// accepted for any src; otherwise the texts must match exactly, so HTML fetched for "a.html" stops
// being current once src is "b.html".
bool resolved_src_is_current(const web::ViewNode& iframe) {
  if (!fetched_html(iframe)) return false;
  const std::optional<std::string>& fetched_for = iframe.fetched_frame->fetched_for;
  if (!fetched_for || web::is_blank(*fetched_for)) return true;
  const std::optional<std::string_view> src = nonblank_attribute(iframe, "src");
  return src && *src == *fetched_for;
}

std::vector<IframeFetchRequest> collect_iframe_requests(const web::ViewDocument& document,
                                                        const std::optional<std::string>& page_url) {
  std::vector<IframeFetchRequest> requests;
  each_iframe(document, [&](web::NodeId, const web::ViewNode& node) {
    const std::optional<std::string_view> src = nonblank_attribute(node, "src");
    // The visitor returns false on every path so that the walk reaches all iframes; srcdoc frames
    // need no fetch.
    if (has_srcdoc(node) || !src) return false;
    if (!resolved_src_is_current(node)) {
      add_once(requests, TopLevelIframeRequest{std::string(*src)});
      return false;
    }
    const web::ViewDocument* frame = frame_document(node);
    if (frame == nullptr) return false;
    const IframeSrcResolution resolved = resolve_iframe_src(page_url, *src);
    if (const auto* url = std::get_if<IframeSrcUrl>(&resolved)) {
      // The frame's own URL goes first and the page's last, because the nested walk resolves
      // against the front of the chain.
      std::vector<std::string> chain{url->url};
      if (page_url) chain.push_back(*page_url);
      collect_nested_iframe_requests(*frame, std::string(*src), chain, 1, requests);
    }
    return false;
  });
  return requests;
}

// Looks through one built frame and calls itself for each nested frame that is built too. The
// chain's front must be the URL of the document passed in, and top_src stays that of the outermost
// iframe at every level.
void collect_nested_iframe_requests(const web::ViewDocument& frame, const std::string& top_src,
                                    const std::vector<std::string>& base_chain, std::uint32_t depth,
                                    std::vector<IframeFetchRequest>& requests) {
  // Ends the recursion for documents that frame themselves: the page's direct frames are scanned
  // at depth 1, and a frame at the limit is not scanned.
  if (depth >= kMaxIframeFetchDepth) return;
  each_iframe(frame, [&](web::NodeId, const web::ViewNode& node) {
    const std::optional<std::string_view> src = nonblank_attribute(node, "src");
    if (has_srcdoc(node) || !src) return false;
    const web::ViewDocument* inner = frame_document(node);
    // Descending needs both the HTML and a built document; if either is missing, the iframe is
    // requested below.
    if (fetched_html(node) && inner != nullptr) {
      const std::optional<std::string> base =
          base_chain.empty() ? std::nullopt : std::optional<std::string>(base_chain.front());
      const IframeSrcResolution resolved = resolve_iframe_src(base, *src);
      if (const auto* url = std::get_if<IframeSrcUrl>(&resolved)) {
        std::vector<std::string> chain{url->url};
        // If frame B sits in frame A on the page, B's iframes get the chain B, A, page.
        chain.insert(chain.end(), base_chain.begin(), base_chain.end());
        collect_nested_iframe_requests(*inner, top_src, chain, depth + 1, requests);
      }
      return false;
    }
    // The src is sent unresolved, together with the chain it has to be resolved against.
    add_once(requests, NestedIframeRequest{top_src, std::string(*src), base_chain});
    return false;
  });
}

// Gives the first iframe with exactly this src that still lacks a current document, so one already
// filled is passed over and a second with the same src can be found next.
std::optional<web::NodeId> find_iframe_awaiting_src(const web::ViewDocument& document, std::string_view src) {
  std::optional<web::NodeId> found;
  each_iframe(document, [&](web::NodeId id, const web::ViewNode& node) {
    if (has_srcdoc(node) || nonblank_attribute(node, "src") != src || resolved_src_is_current(node)) return false;
    found = id;
    return true;
  });
  return found;
}

// Asks only for fetched HTML, not whether it was fetched for this src, so an iframe with an
// outdated document can match as well.
std::optional<web::NodeId> find_resolved_iframe_by_src(const web::ViewDocument& document, std::string_view src) {
  std::optional<web::NodeId> found;
  each_iframe(document, [&](web::NodeId id, const web::ViewNode& node) {
    if (nonblank_attribute(node, "src") != src || !fetched_html(node)) return false;
    found = id;
    return true;
  });
  return found;
}

// Finds an iframe whose src changed after its document was fetched, and returns the new src. With
// HTML fetched for "a.html" and src now "b.html", the result holds "b.html"; an iframe whose src
// was removed or blanked is passed over.
std::optional<std::pair<web::NodeId, std::string>> find_stale_resolved_iframe(const web::ViewDocument& document) {
  std::optional<std::pair<web::NodeId, std::string>> found;
  each_iframe(document, [&](web::NodeId id, const web::ViewNode& node) {
    const std::optional<std::string_view> src = nonblank_attribute(node, "src");
    if (has_srcdoc(node) || !fetched_html(node) || resolved_src_is_current(node) || !src) return false;
    found = std::pair{id, std::string(*src)};
    return true;
  });
  return found;
}

std::string iframe_refusal_line(std::string_view src, std::string_view reason) {
  std::string line = "[web-iframe] not fetching <iframe src=\"";
  line.append(src).append("\">: ").append(reason);
  return line;
}

}  // namespace morva::scene
