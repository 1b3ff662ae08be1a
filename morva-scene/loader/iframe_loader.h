// Loading the document of an inline frame on a worker thread: the fetch, the embedding check of every
// ancestor against the response's CSP frame-ancestors directives (or, without any, its X-Frame-Options), the
// frame's style-sheet texts and, when wanted, its scripts. The outcome goes back to the runner on the iframe
// result channel.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morva-base/channel.h"
#include "morva-net/http_client.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/loader/page_stylesheets.h"
#include "morva-web/dom/node_id.h"

namespace morva::web {
class ViewDocument;
}  // namespace morva::web

namespace morva::scene {

struct LoadedIframe {
  std::string html;
  std::string final_url;
  std::map<std::string, std::string> stylesheets;  // sheet URL -> CSS text
  std::vector<PageScript> scripts;
};

struct IframeResult {
  std::string frame_url;
  // The runner's identity of the frame, carried back unchanged.
  std::optional<std::string> frame_key;
  std::any frame_record;
  std::variant<LoadedIframe, std::string> outcome;  // the document, or the failure text
};

struct IframeLoadRequest {
  std::string frame_url;
  // The embedding page's URL and those of the pages above it; empty when no ancestor is known.
  std::vector<std::string> ancestor_urls;
  std::optional<std::string> frame_key;
  std::any frame_record;
  bool load_scripts = false;
  std::shared_ptr<const net::HttpClient> client;
};

// The source list of every frame-ancestors directive in the Content-Security-Policy values, in order.
[[nodiscard]] std::vector<std::vector<std::string>> frame_ancestors_allows(const std::vector<std::string>& csp_values);

// Whether a page at `ancestor_url` (none: unknown) may embed the frame finally served from `frame_url` with
// these header values; the refusal reason otherwise ("X-Frame-Options: DENY", ...).
[[nodiscard]] std::optional<std::string> embedding_refusal(const std::vector<std::string>& csp_values,
                                                           const std::vector<std::string>& frame_options_values,
                                                           const std::optional<std::string>& ancestor_url,
                                                           std::string_view frame_url);

// Linked sheets by URL: each sheet's href (the first one kept) and its URL (the last one kept); inline sheets
// are left out.
[[nodiscard]] std::map<std::string, std::string> collect_stylesheet_urls(const std::vector<PageStyleSheet>& sheets);

// Hands a result to its iframe element: a loaded document becomes the element's fetched document (its HTML and
// sheets, which the engine builds the frame's document from); a failure takes away any fetched document, so that
// a refused frame shows nothing. False when `iframe` is not a live element.
bool apply_iframe_result(web::ViewDocument& document, web::NodeId iframe, const IframeResult& result);

// The iframe-load thread's body: one message on the channel (unless it is closed), then the event loop is woken.
void load_iframe_document(IframeLoadRequest request, const base::Sender<IframeResult>& sender);
// What the thread sends, without the channel.
[[nodiscard]] std::variant<LoadedIframe, std::string> fetch_iframe_document(const net::HttpClient& client,
                                                                            const IframeLoadRequest& request);

}  // namespace morva::scene
