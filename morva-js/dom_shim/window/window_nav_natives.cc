/*
 * Turns script calls on location and history into changes of two shared cells, plus entries queued
 * in a third, the layout-read state. A navigating call copies the old location and history,
 * assigns the new URL, records it in the history, then queues a request holding those copies; that
 * order matters, since later copies would show the new page. State changes and traversals share
 * the same assignment step but queue no navigation. Handles are optional, so each body tests those
 * it uses and falls back to undefined, null, zero or an empty string. Borrows are kept short
 * because the helpers borrow the same cells again.
 */
#include "morva-js/dom_shim/window/window_nav_natives.h"

#include <spdlog/logger.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "morva-base/log.h"
#include "morva-base/url.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/dom_shim/core/page_location.h"

namespace morva::js {

namespace {

using H = WindowHandles;
using Body = BridgeBody<H>;

spdlog::logger& nav_log() {
  static spdlog::logger& logger = base::logger("morva_js::dom_shim::window_nav");
  return logger;
}

// Answers a pointer into `location`, so it is good only while the caller's borrow lasts. An
// unknown name gives nullptr, which `get_field` turns into an empty string.
const std::string* location_field(const PageLocation& location, std::string_view name) {
  if (name == "href") return &location.href;
  if (name == "protocol") return &location.protocol;
  if (name == "hostname") return &location.hostname;
  if (name == "host") return &location.host;
  if (name == "port") return &location.port;
  if (name == "pathname") return &location.pathname;
  if (name == "search") return &location.search;
  if (name == "hash") return &location.hash;
  if (name == "origin") return &location.origin;
  return nullptr;
}

// The location after `url` is set, and its href.
std::string assign_location(const H& h, std::string_view url) {
  // This borrow ends with the function and the href goes out as a copy, so callers may borrow the
  // location again straight away.
  auto location = h.location->borrow_mut();
  location_assign(*location, url);
  return location->href;
}

// The entry is given a URL and nothing else: title and state are set only through `change_state`.
void push_entry(const H& h, std::string url) {
  if (h.history) h.history->borrow_mut()->push(HistoryEntry{.url = std::move(url)});
}

// The location and history as they are now, kept with a request that is about to change them.
struct Before {
  // Full copies rather than borrows, so they keep the old values while the cells change. Each
  // stays empty when its handle is missing or the caller passes no `Before`.
  std::optional<PageLocation> location;
  std::optional<PageHistory> history;
};
Before before_navigation(const H& h) {
  Before before;
  if (h.location) before.location = *h.location->borrow();
  if (h.history) before.history = *h.history->borrow();
  return before;
}

// Without a layout-read handle the request is dropped, but location and history changes already
// made by the caller stand.
void request_navigation(const H& h, std::string url, NavigationKind kind, Before before = {}) {
  if (h.layout_read) {
    h.layout_read->borrow_mut()->navigation_requests.push_back(NavigationRequest{.url = std::move(url),
                                                                                 .kind = kind,
                                                                                 .location_before = std::move(before.location),
                                                                                 .history_before = std::move(before.history)});
  }
}

// protocol "//" host, then the three parts (a URL without a host gets "//" all the same).
std::string rebuilt_href(const H& h, std::string_view pathname, std::string_view search, std::string_view hash) {
  const auto location = h.location->borrow();
  std::string href = location->protocol;
  href += "//";
  href += location->host;
  href += pathname;
  href += search;
  href += hash;
  return href;
}

// Sets the href, pushes its entry and, unless `kind` is empty, requests the navigation.
base::Result<ScriptValue> navigate(const H& h, std::string_view url, std::optional<NavigationKind> kind) {
  if (!h.location) return ScriptValue::undefined();
  // Copying the whole history is skipped when no request will carry it.
  Before before = kind ? before_navigation(h) : Before{};
  std::string href = assign_location(h, url);
  push_entry(h, href);
  if (kind) request_navigation(h, std::move(href), *kind, std::move(before));
  return ScriptValue::undefined();
}

base::Result<ScriptValue> get_field(const H& h, const NativeArgs& args) {
  const std::string name = native_arg_string(args, 0);
  if (!h.location) return ScriptValue::string({});
  const auto location = h.location->borrow();
  const std::string* field = location_field(*location, name);
  return ScriptValue::string(field ? *field : std::string());
}

base::Result<ScriptValue> set_href(const H& h, const NativeArgs& args) {
  return navigate(h, native_arg_string(args, 0), NavigationKind::Push);
}

base::Result<ScriptValue> set_pathname(const H& h, const NativeArgs& args) {
  const std::string path = native_arg_string(args, 0);
  if (!h.location) return ScriptValue::undefined();
  std::string search;
  std::string hash;
  {
    // The inner block ends this borrow before `navigate` borrows the same cell mutably.
    const auto location = h.location->borrow();
    search = location->search;
    hash = location->hash;
  }
  // The rebuilt string is a temporary that lives until `navigate` returns, so the view taken of it
  // stays valid.
  return navigate(h, rebuilt_href(h, path, search, hash), NavigationKind::Push);
}

base::Result<ScriptValue> set_hash(const H& h, const NativeArgs& args) {
  std::string hash = native_arg_string(args, 0);
  if (!h.location) return ScriptValue::undefined();
  // "top" becomes "#top", "#top" stays as it is, and an empty string becomes "#".
  if (!hash.starts_with('#')) hash.insert(hash.begin(), '#');
  std::string pathname;
  std::string search;
  {
    const auto location = h.location->borrow();
    pathname = location->pathname;
    search = location->search;
  }
  return navigate(h, rebuilt_href(h, pathname, search, hash), std::nullopt);
}

base::Result<ScriptValue> replace(const H& h, const NativeArgs& args) {
  const std::string url = native_arg_string(args, 0);
  if (!h.location) return ScriptValue::undefined();
  Before before = before_navigation(h);
  std::string href = assign_location(h, url);
  // The href is copied here because the request below still needs it. The new entry carries no
  // title or state from the one it replaces.
  if (h.history) h.history->borrow_mut()->replace(HistoryEntry{.url = href});
  request_navigation(h, std::move(href), NavigationKind::Replace, std::move(before));
  return ScriptValue::undefined();
}

base::Result<ScriptValue> reload(const H& h, const NativeArgs&) {
  if (!h.location) return ScriptValue::undefined();
  std::string href = h.location->borrow()->href;
  // A reload changes neither location nor history, so there is no earlier state to send along.
  request_navigation(h, std::move(href), NavigationKind::Reload);
  return ScriptValue::undefined();
}

base::Result<ScriptValue> to_string(const H& h, const NativeArgs&) {
  if (!h.location) return ScriptValue::string({});
  return ScriptValue::string(h.location->borrow()->href);
}

// Undefined and null count alike: as a state they mean none, as a URL they mean keep the current
// address.
bool absent(const ScriptValue& value) { return value.is_undefined() || value.is_null(); }

// pushState and replaceState: the entry (URL, title, state) the history takes, once the URL passes.
base::Result<ScriptValue> change_state(const H& h, const NativeArgs& args, bool push) {
  const ScriptValue state_value = native_arg(args, 0);
  std::optional<std::string> state;
  if (!absent(state_value)) state = native_arg_string(args, 0);
  const std::string title = args.count() >= 2 ? native_arg_string(args, 1) : std::string();
  const ScriptValue url_value = native_arg(args, 2);
  const std::optional<std::string> url_text =
      absent(url_value) ? std::nullopt : std::optional<std::string>(native_arg_string(args, 2));
  if (!h.location || !h.history) return ScriptValue::undefined();

  std::string current;
  std::string target;
  {
    const auto location = h.location->borrow();
    current = location->href;
    if (url_text) {
      // Resolving on a copy yields the full target for the check while the page's own location is
      // still untouched, so a refused URL has nothing to undo.
      PageLocation copy = *location;
      location_assign(copy, *url_text);
      target = copy.href;
    } else {
      target = current;
    }
  }
  // A page may rewrite its own address, never show another site's.
  if (target != current && !can_rewrite_history_url(current, target)) {
    // Reached only when the target differs from the current href, so a call without a URL succeeds
    // even on an address that does not parse.
    return base::fail(std::string(kHistoryUrlSecurityError));
  }
  // Must come before `target` is moved into the entry below.
  assign_location(h, target);
  HistoryEntry entry{.url = std::move(target), .title = title, .state = std::move(state)};
  auto history = h.history->borrow_mut();
  if (push) {
    history->push(std::move(entry));
  } else {
    history->replace(std::move(entry));
  }
  return ScriptValue::undefined();
}

// Moves one entry back or forward: the location follows it and its state waits for popstate.
base::Result<ScriptValue> traverse(const H& h, bool back) {
  if (!h.history) return ScriptValue::undefined();
  std::optional<HistoryEntry> entry;
  {
    auto history = h.history->borrow_mut();
    // Empty when there is no entry in that direction; the call then ends without touching the
    // location or queuing a popstate.
    entry = back ? history->back() : history->forward();
  }
  if (!entry) return ScriptValue::undefined();
  if (h.location) assign_location(h, entry->url);
  // An entry without a state is queued too, as an empty value, so every completed move leaves one
  // item here.
  if (h.layout_read) h.layout_read->borrow_mut()->popstate_states.push_back(std::move(entry->state));
  return ScriptValue::undefined();
}

base::Result<ScriptValue> go(const H& h, const NativeArgs& args) {
  double delta = native_arg_f64(args, 0, 0);
  // NaN would pass through the clamp, and casting it to an integer is undefined, so it is replaced
  // first. The clamp then keeps large values castable, and truncation makes -1.9 a step back and
  // 0.5 no step.
  if (std::isnan(delta)) delta = 0;
  const auto steps = static_cast<std::int32_t>(
      std::trunc(std::clamp(delta, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX))));
  if (steps == -1) return traverse(h, true);
  if (steps == 1) return traverse(h, false);
  if (steps != 0) nav_log().warn("history.go({}) not supported, ignoring", steps);
  return ScriptValue::undefined();
}

base::Result<ScriptValue> history_length(const H& h, const NativeArgs&) {
  if (!h.history) return ScriptValue::number(0);
  return ScriptValue::number(static_cast<double>(h.history->borrow()->entries().size()));
}

base::Result<ScriptValue> history_state(const H& h, const NativeArgs&) {
  if (!h.history) return ScriptValue::null();
  const auto history = h.history->borrow();
  // A reference into the borrowed history, so the borrow above has to outlive the return
  // expression.
  const std::optional<std::string>& state = history->current().state;
  return state ? ScriptValue::string(*state) : ScriptValue::null();
}

}  // namespace

bool can_rewrite_history_url(std::string_view current, std::string_view target) {
  const base::Result<base::Url> from = base::Url::parse(current);
  const base::Result<base::Url> to = base::Url::parse(target);
  if (!from || !to) return false;
  if (from->scheme() != to->scheme() || from->username() != to->username() || from->password() != to->password() ||
      from->hostname() != to->hostname() || from->port_number() != to->port_number()) {
    return false;
  }
  if (to->scheme() == "http" || to->scheme() == "https") return true;
  return from->pathname() == to->pathname();
}

void install_location_history_bodies(BridgeTable<WindowHandles>& table) {
  // `assign` shares the body of `__setHref`, and the lambdas fix the flag that splits
  // `change_state` and `traverse` into their two directions. Names must match those in the window
  // table, where each entry is looked up by name.
  const std::pair<std::string_view, Body> bodies[] = {
      {"__get", get_field},
      {"__setHref", set_href},
      {"__setPathname", set_pathname},
      {"__setHash", set_hash},
      {"assign", set_href},
      {"replace", replace},
      {"toString", to_string},
      {"reload", reload},
      {"pushState", [](const H& h, const NativeArgs& args) { return change_state(h, args, true); }},
      {"replaceState", [](const H& h, const NativeArgs& args) { return change_state(h, args, false); }},
      {"back", [](const H& h, const NativeArgs&) { return traverse(h, true); }},
      {"forward", [](const H& h, const NativeArgs&) { return traverse(h, false); }},
      {"go", go},
      {"__getLength", history_length},
      {"__getState", history_state},
  };
  for (const auto& [name, body] : bodies) table_entry(table, name).body = body;
}

}  // namespace morva::js
