// The iframes of the shown page get their src documents: each about-to-wait pass asks for the ones that need a
// fetch (a src not fetched yet, a changed src, a nested frame's src inside a fetched frame), each on its own
// worker, and stores what comes back on the iframes it belongs to, after which the page is laid out again.
#include <fmt/format.h>

#include <map>
#include <thread>

#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-net/http_client.h"
#include "morva-scene/page/sources/iframe_sources.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-web/runtime/commit/iframe_documents.h"

namespace morva::scene {
namespace {

// The document's iframes that a result for `request` belongs to.
std::vector<web::NodeId> iframes_for(const web::ViewDocument& document, const IframeFetchRequest& request) {
  std::vector<web::NodeId> found;
  for (const web::NodeId id : document.live_elements(web::TagKind::Iframe)) {
    const web::ViewNode* node = document.node(id);
    if (node == nullptr) continue;
    if (const auto* top = std::get_if<TopLevelIframeRequest>(&request)) {
      if (node->attributes.find("srcdoc") == nullptr && nonblank_attribute(*node, "src") == top->src &&
          !resolved_src_is_current(*node)) {
        found.push_back(id);
      }
    } else {
      const auto& nested = std::get<NestedIframeRequest>(request);
      if (nonblank_attribute(*node, "src") == nested.top_src && resolved_src_is_current(*node)) found.push_back(id);
    }
  }
  return found;
}

}  // namespace

void RunnerState::request_iframe_documents() {
  if (!page) return;
  const std::optional<std::string> page_url = page->url().empty() ? std::nullopt : std::optional(page->url());
  std::vector<IframeFetchRequest> requests;
  {
    const auto document = page->document().borrow();
    requests = collect_iframe_requests(*document, page_url);
    // An iframe seen with another src than before navigated: its new src is fetched afresh.
    std::map<uint32_t, std::string> seen;
    for (const web::NodeId id : document->live_elements(web::TagKind::Iframe)) {
      const web::ViewNode* node = document->node(id);
      if (node == nullptr) continue;
      const std::optional<std::string_view> src = nonblank_attribute(*node, "src");
      if (!src) continue;
      const auto before = iframe_fetches.sources.find(id);
      if (before != iframe_fetches.sources.end() && before->second != *src) {
        base::progress("web-iframe", fmt::format("iframe node {} navigated to {}; scheduling fetch", id, *src));
        iframe_fetches.handled.erase(std::string(*src));
        iframe_fetches.in_flight.erase(std::string(*src));
      }
      seen.emplace(id, std::string(*src));
    }
    iframe_fetches.sources = std::move(seen);
  }
  for (IframeFetchRequest& request : requests) {
    std::string key = iframe_request_key(request);
    if (iframe_fetches.in_flight.contains(key) || iframe_fetches.handled.contains(key)) continue;
    const auto* nested = std::get_if<NestedIframeRequest>(&request);
    const std::string& src = nested ? nested->src : std::get<TopLevelIframeRequest>(request).src;
    const std::optional<std::string> base = nested ? std::optional(nested->base_chain.front()) : page_url;
    const IframeSrcResolution resolved = resolve_iframe_src(base, src);
    if (std::holds_alternative<IframeSrcSkip>(resolved)) {
      iframe_fetches.handled.insert(std::move(key));
      continue;
    }
    if (const auto* error = std::get_if<IframeSrcError>(&resolved)) {
      base::write_stderr_line(iframe_refusal_line(src, error->reason));
      iframe_fetches.handled.insert(std::move(key));
      continue;
    }
    const std::string& url = std::get<IframeSrcUrl>(resolved).url;
    base::progress("web-iframe", "fetching <iframe src> document: " + url);
    IframeLoadRequest load;
    load.frame_url = url;
    if (nested) {
      load.ancestor_urls = nested->base_chain;
    } else if (page_url) {
      load.ancestor_urls = {*page_url};
    }
    load.frame_key = key;
    load.frame_record = std::move(request);
    load.client = net::page_loader_client();
    load.load_scripts = true;
    iframe_fetches.in_flight.insert_or_assign(std::move(key), Clock::now());
    std::thread([load = std::move(load), sender = iframe_fetches.results.first]() mutable {
      load_iframe_document(std::move(load), sender);
    }).detach();
  }
}

bool RunnerState::apply_iframe_results() {
  bool applied = false;
  while (std::optional<IframeResult> result = iframe_fetches.results.second.try_recv()) {
    if (result->frame_key) iframe_fetches.in_flight.erase(*result->frame_key);
    const auto* request = std::any_cast<IframeFetchRequest>(&result->frame_record);
    if (!page || request == nullptr) continue;
    const auto* loaded = std::get_if<LoadedIframe>(&result->outcome);
    // A failed fetch is not asked for again while the page shows the same src.
    if (loaded == nullptr && result->frame_key) iframe_fetches.handled.insert(*result->frame_key);
    auto document = page->document().borrow_mut();
    const std::vector<web::NodeId> targets = iframes_for(*document, *request);
    if (targets.empty()) {
      base::progress("web-iframe", "dropping stale iframe document for " + result->frame_url);
      continue;
    }
    for (const web::NodeId id : targets) {
      web::ViewNode& node = *document->node(id);
      if (const auto* top = std::get_if<TopLevelIframeRequest>(request)) {
        // A frame still running the iframe's earlier document goes; the new one gets a runtime of its own.
        for (FrameRuntime& frame : frame_runtimes) {
          if (!frame.gone && frame.frame_id == id) retire_frame(frame, "iframe navigated away");
        }
        if (loaded != nullptr) loaded_frame_documents[top->src] = {loaded->final_url, loaded->scripts};
        (void)apply_iframe_result(*document, id, *result);
        if (node.fetched_frame) {
          node.fetched_frame->fetched_for = top->src;
          node.fetched_frame->frames.reset();
        }
      } else if (loaded != nullptr && node.fetched_frame) {
        const auto& nested = std::get<NestedIframeRequest>(*request);
        web::FrameMap frames = web::read_resolved_frames(node);
        frames[nested.src] = web::FrameRecord{
            loaded->html, std::unordered_map<std::string, std::string>(loaded->stylesheets.begin(),
                                                                       loaded->stylesheets.end())};
        node.fetched_frame->frames = web::write_frame_map(frames);
      }
      applied = true;
    }
  }
  if (applied) iframe_fetches.awaiting_runtimes = true;
  serve_retired_frames_from_page();
  if (applied && page && text_provider_) {
    relayout_page();
    ++view_epoch;
    request_frame();
  }
  return applied;
}

}  // namespace morva::scene
