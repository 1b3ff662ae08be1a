/*
 * Resolves a record's target, lays out its propagation path, calls the listeners through the
 * `ListenerSide`, then runs the click defaults unless a listener prevented them. The path holds
 * copied ids, so the walk follows a snapshot even if listeners change the tree. On the side the
 * order is begin_event, set_path, the walk, the reads of its answers, then end_event. The defaults
 * look at the document afresh and leave their results there and in `PageInput`.
 */
#include "morva-scene/page/input/dispatch.h"

#include <spdlog/logger.h>

#include <charconv>
#include <utility>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

namespace {

constexpr std::string_view kDispatchLog = "morva_scene::web_page_runtime::dispatch";
constexpr std::string_view kPathLog = "morva_js::dom_shim::element_dispatch";

std::optional<web::NodeId> node_id_of(std::string_view text) { return web::parse_u32(text); }

// Restores the user-input flag on every way out of a dispatch; nested dispatches restore what they found.
class UserInputScope {
 public:
  // A type that is not user input leaves the flag as it is, so a "focus" dispatched from inside a
  // "mousedown" still sees it set. Each borrow lasts for one step, and none is held while
  // listeners run.
  UserInputScope(const base::SharedCell<js::FocusState>& focus, bool user_input) : focus_(focus), active_(user_input) {
    if (!active_) return;
    auto state = focus_.borrow_mut();
    previous_ = state->user_input_dispatch_active;
    state->user_input_dispatch_active = true;
  }
  ~UserInputScope() {
    if (active_) focus_.borrow_mut()->user_input_dispatch_active = previous_;
  }
  UserInputScope(const UserInputScope&) = delete;
  UserInputScope& operator=(const UserInputScope&) = delete;

 private:
  const base::SharedCell<js::FocusState>& focus_;
  bool active_;
  bool previous_ = false;
};

// Calls one entry's listeners of one phase: both stores for a node or the document, the native registries only
// for the window (scripts keep no listener store on it).
void invoke_entry(ListenerSide& side, const PathEntry& entry, std::string_view name, bool capture) {
  side.invoke_listeners(entry, name, ListenerStore::Native, capture);
  // Stopping plain propagation does not skip the script store: both stores belong to the same
  // entry, and only stopping immediate propagation parts them.
  if (entry.kind == PathEntry::Kind::Window || side.immediate_propagation_stopped()) return;
  side.invoke_listeners(entry, name, ListenerStore::Script, capture);
}

// Needs a non-empty path with the target first, as build_event_path leaves it. For the path 7, 3,
// document, window the capture phase visits window, document, 3; then 7 is the target; a bubbling
// event goes on to 3, document, window.
void walk_path(ListenerSide& side, const std::vector<PathEntry>& path, std::string_view target, bool bubbles) {
  char buffer[12];
  // The target's name has its own buffer because it is still needed after `buffer` was overwritten
  // with other entries' names.
  char target_buffer[12];
  const std::string_view target_name = path_entry_name(path.front(), target, target_buffer);

  side.set_phase(EventPhase::Capturing);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const std::string_view name = path_entry_name(*it, target, buffer);
    // The target's capture listeners run in the at-target phase below; calling them here too would
    // run them twice.
    if (name == target_name) continue;
    // Tested between entries, so the entry whose listener stopped propagation still finishes its
    // own listeners.
    if (side.propagation_stopped()) break;
    side.set_current_target(*it, name);
    invoke_entry(side, *it, name, true);
  }

  if (side.propagation_stopped()) return;
  side.set_phase(EventPhase::AtTarget);
  const PathEntry& at = path.front();
  side.set_current_target(at, target_name);
  // At the target both kinds run: the native capture listeners, the native others, then the script store's
  // capture listeners and its others. Stopping propagation here ends only the walk; stopping immediate
  // propagation ends the entry's remaining listeners too.
  side.invoke_listeners(at, target_name, ListenerStore::Native, true);
  if (!side.immediate_propagation_stopped()) side.invoke_listeners(at, target_name, ListenerStore::Native, false);
  if (at.kind != PathEntry::Kind::Window) {
    if (!side.immediate_propagation_stopped()) side.invoke_listeners(at, target_name, ListenerStore::Script, true);
    if (!side.immediate_propagation_stopped()) side.invoke_listeners(at, target_name, ListenerStore::Script, false);
  }

  if (!bubbles) return;
  side.set_phase(EventPhase::Bubbling);
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (side.propagation_stopped()) break;
    const std::string_view name = path_entry_name(path[i], target, buffer);
    side.set_current_target(path[i], name);
    invoke_entry(side, path[i], name, false);
  }
}

}  // namespace

bool is_user_input_event_type(std::string_view type) {
  for (std::string_view prefix : {"pointer", "mouse", "key", "touch", "drag", "composition"}) {
    if (type.starts_with(prefix)) return true;
  }
  for (std::string_view exact : {"wheel", "click", "dblclick", "contextmenu", "drop", "input", "change"}) {
    if (type == exact) return true;
  }
  return false;
}

bool is_known_node_id(const web::ViewDocument* document, std::string_view id) {
  if (document == nullptr) return false;
  const std::optional<web::NodeId> node = node_id_of(id);
  return node && (document->contains(*node) || document->is_detached(*node));
}

// The two global names need no document and are tested first. Without a document a numeric target
// is Null here, although build_event_path still gives it a node entry.
ScriptTarget script_target_of(const web::ViewDocument* document, std::string_view target) {
  if (target == "document") return ScriptTarget::Document;
  if (target == "window") return ScriptTarget::Window;
  return is_known_node_id(document, target) ? ScriptTarget::Element : ScriptTarget::Null;
}

std::optional<ScriptTarget> related_script_target_of(const web::ViewDocument* document,
                                                     const js::DomEventRecord& record) {
  if (!record.related_target) return std::nullopt;
  const ScriptTarget resolved = script_target_of(document, *record.related_target);
  if (resolved == ScriptTarget::Null) return std::nullopt;
  return resolved;
}

// Replaces what `path` held and leaves at least one entry, which walk_path relies on when it takes
// the front. Node 7 under 3 under 1 gives 7, 3, 1, document, window.
void build_event_path(const web::ViewDocument* document, std::string_view target, std::vector<PathEntry>& path) {
  path.clear();
  if (target == "window") {
    path.push_back({PathEntry::Kind::Window});
    return;
  }
  if (target != "document") {
    if (const std::optional<web::NodeId> node = node_id_of(target)) {
      path.push_back({PathEntry::Kind::Node, *node});
      if (document != nullptr) {
        for (web::NodeId ancestor : document->ancestors(*node)) path.push_back({PathEntry::Kind::Node, ancestor});
      } else {
        base::logger(kPathLog).trace(
            "dispatch_event: no ViewDocument in DispatchContext; ancestor chain collapsed to target target={}",
            target);
      }
    } else {
      base::logger(kPathLog).trace(
          "dispatch_event: non-numeric element target; ancestor chain collapsed to target target={}", target);
      path.push_back({PathEntry::Kind::Text});
    }
  }
  path.push_back({PathEntry::Kind::Document});
  path.push_back({PathEntry::Kind::Window});
}

// The returned view may point into `buffer` or `target`, so it lives no longer than they do, and
// the next call with the same buffer can overwrite it. A 32-bit id has at most 10 digits and fits.
std::string_view path_entry_name(const PathEntry& entry, std::string_view target, char (&buffer)[12]) {
  switch (entry.kind) {
    case PathEntry::Kind::Document:
      return "document";
    case PathEntry::Kind::Window:
      return "window";
    case PathEntry::Kind::Text:
      return target;
    case PathEntry::Kind::Node:
      break;
  }
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, entry.node);
  return {buffer, static_cast<std::size_t>(written.ptr - buffer)};
}

base::Result<bool> dispatch_event(PageInput& page, ListenerSide& side, const js::DomEventRecord& record) {
  const bool user_input_event = is_user_input_event_type(record.event_type);
  const UserInputScope user_input(page.focus, user_input_event);
  if (user_input_event && record.is_trusted) page.last_user_input_dispatch = page.steady_clock();

  std::vector<PathEntry> path;
  ScriptTarget target = ScriptTarget::Null;
  std::optional<ScriptTarget> related;
  {
    // The borrow ends with this block, before any listener runs, since listeners may change the
    // document. The resolved targets and the path outlive it as copies.
    std::optional<base::SharedCell<web::ViewDocument>::Ref> borrowed;
    if (page.documents) borrowed.emplace(page.documents->document.borrow());
    const web::ViewDocument* document = borrowed ? &**borrowed : nullptr;
    target = script_target_of(document, record.target);
    related = related_script_target_of(document, record);
    build_event_path(document, record.target, path);
  }

  if (std::optional<std::string> error = side.begin_event(record, target, related)) {
    return base::fail("failed to build JS event: " + *error);
  }
  base::logger(kDispatchLog)
      .debug("dispatch event (engine-agnostic path) event_type={} target={}", record.event_type, record.target);
  side.set_path(path, record.target);
  walk_path(side, path, record.target, record.bubbles);
  // A build failure can also show up only after the walk. The event was begun by then, so it is
  // ended before the error is returned.
  if (std::optional<std::string> error = side.late_build_error()) {
    side.end_event();
    return base::fail("failed to build JS event: " + *error);
  }
  const bool allowed = !side.default_prevented();
  // Stored whether or not the default was prevented, because a canceled cut still writes what its
  // listeners set.
  if (record.event_type == "cut" || record.event_type == "copy") page.cut_clipboard_text = side.clipboard_text_set();
  side.end_event();

  // Each default searches from the clicked node on its own, and none changes the returned value. A
  // click whose target is the document or the window has no node id and gets none of them.
  if (allowed && record.event_type == "click") {
    if (const std::optional<web::NodeId> node = node_id_of(record.target)) {
      toggle_details_for_click(page, *node);
      activate_link_for_click(page, *node, record);
      (void)request_file_pick_for_click(page, *node);
    }
  }
  return allowed;
}

// Climbs to the nearest summary, checks that it is the one its details element answers to, then
// flips `open`. The id and the old state are copied out so that the change is made after the read
// borrow has ended.
bool toggle_details_for_click(PageInput& page, web::NodeId target) {
  if (!page.documents || !page.mutations) return false;
  std::optional<web::NodeId> details;
  bool open = false;
  {
    const auto document = page.documents->document.borrow();
    std::optional<web::NodeId> summary;
    for (std::optional<web::NodeId> at = target; at; at = document->parent(*at)) {
      const web::ViewNode* node = document->node(*at);
      if (node == nullptr || !node->kind.is_element()) {
        if (node == nullptr) return false;
        continue;
      }
      if (node->tag == web::TagKind::Summary) {
        summary = *at;
        break;
      }
      // Meeting a details element before a summary means the click was in its content; details
      // elements further out are not tried either.
      if (node->tag == web::TagKind::Details) return false;
    }
    if (!summary) return false;
    const std::optional<web::NodeId> parent = document->parent(*summary);
    const web::ViewNode* parent_node = parent ? document->node(*parent) : nullptr;
    if (parent_node == nullptr || parent_node->tag != web::TagKind::Details) return false;
    // Only the details element's first summary child toggles it.
    for (web::NodeId child : parent_node->children) {
      // Text and other elements ahead of the first summary are passed over. With children text 5,
      // summary 6 and summary 9, a click in 6 toggles and one in 9 does not.
      const web::ViewNode* node = document->node(child);
      if (node == nullptr || !node->kind.is_element() || node->tag != web::TagKind::Summary) continue;
      if (child != *summary) return false;
      break;
    }
    details = parent;
    // Presence decides, not the value: open="false" counts as open.
    open = parent_node->attributes.contains("open");
  }
  const bool changed = open ? page.mutations->borrow_mut()->remove_attribute(*details, "open")
                            : page.mutations->borrow_mut()->set_attribute(*details, "open", "");
  if (!changed) return false;
  js::DomEventRecord toggle = js::init_dom_event("toggle", std::to_string(*details));
  toggle.bubbles = false;
  toggle.cancelable = false;
  page.events.push(std::move(toggle));
  return true;
}

void activate_link_for_click(PageInput& page, web::NodeId target, const js::DomEventRecord& record) {
  if (!page.documents || record.button != 0 || record.ctrl_key || record.shift_key || record.alt_key ||
      record.meta_key) {
    return;
  }
  std::string href;
  {
    const auto document = page.documents->document.borrow();
    const web::ViewNode* link = nullptr;
    for (std::optional<web::NodeId> at = target; at; at = document->parent(*at)) {
      const web::ViewNode* node = document->node(*at);
      if (node == nullptr) return;
      // An a element without an href does not end the climb, so a link further up can still be
      // found.
      if (node->kind.is_element() && node->tag == web::TagKind::A && node->attributes.contains("href")) {
        link = node;
        break;
      }
    }
    if (link == nullptr) return;
    // An empty target or "_self" in any case stays in this page; "_blank" or a frame name ends the
    // default here.
    if (const std::optional<std::string_view> frame = link->attributes.get("target");
        frame && !frame->empty() && !base::equals_ignoring_ascii_case(*frame, "_self")) {
      return;
    }
    if (link->attributes.contains("download")) return;
    href = std::string(base::trim_ascii(*link->attributes.get("href")));
  }
  // A fragment updates the page's URL and history at once and queues no pending navigation.
  if (href.starts_with('#')) {
    const base::Result<base::Url> resolved = base::Url::parse(href, page.navigation.url);
    const std::string url = resolved ? resolved->href() : page.navigation.url + href;
    page.navigation.url = url;
    page.navigation.history.push_back(url);
    return;
  }
  if (base::starts_with_ignoring_ascii_case(href, "javascript:")) return;
  // Apart from trimming, the text is queued as written and not yet resolved against the page's
  // URL. An empty href ends up here too.
  page.navigation.pending.push_back({std::move(href), PageNavigationState::PendingNavigation::Kind::Assign});
}

// Looks at the clicked node alone, without climbing as the two defaults above do. A new request
// replaces one still pending, and a missing `accept` becomes an empty text.
bool request_file_pick_for_click(PageInput& page, web::NodeId target) {
  if (!page.documents) return false;
  const auto document = page.documents->document.borrow();
  const web::ViewNode* node = document->node(target);
  if (node == nullptr || !node->kind.is_element() || node->tag.kind() != web::TagKind::Input) return false;
  if (document->input_type(target) != "file" || node->attributes.contains("disabled")) return false;
  const std::string* accept = node->attributes.find("accept");
  page.pending_file_pick = PageInput::FileInputPick{
      std::to_string(target), accept ? *accept : std::string(), node->attributes.contains("multiple")};
  return true;
}

// A relative text is completed from `page_url`, while an absolute one stands by itself. The error
// quotes the text that failed.
base::Result<std::string> resolve_link_navigation(std::string_view page_url, std::string_view text) {
  base::Result<base::Url> resolved = base::Url::parse(text, page_url);
  if (!resolved) return base::fail(resolved.error().context("cannot resolve link " + base::debug_quoted(text)));
  // What the page may open is the navigation entry's decision, with its one refusal line.
  return resolved->href();
}

}  // namespace morva::scene
