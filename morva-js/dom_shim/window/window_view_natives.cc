#include "morva-js/dom_shim/window/window_view_natives.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <source_location>
#include <string>
#include <utility>

#include "morva-base/float.h"
#include "morva-base/log.h"
#include "morva-js/dom_shim/core/bridge_helpers.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/dom_shim/core/native_frame.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/dom_shim/core/trace_switches.h"
#include "morva-js/dom_shim/nodes/selector_query.h"
#include "morva-js/dom_shim/window/media_query_registry.h"
#include "morva-web/dom/size_write_count.h"
#include "morva-web/dom/view_document.h"

namespace morva::js {

namespace {

using H = WindowHandles;
using Body = BridgeBody<H>;

// A scroll coordinate as stored: finite and above 0, else 0.
float scroll_coordinate(double value) {
  const float narrowed = base::narrow_to_float(value);
  return std::isfinite(narrowed) && narrowed > 0 ? narrowed : 0.0f;
}

base::Result<ScriptValue> scroll_to(const H& h, const NativeArgs& args) {
  const float x = scroll_coordinate(native_arg_f64(args, 0, 0));
  const float y = scroll_coordinate(native_arg_f64(args, 1, 0));
  if (!h.layout_read) return ScriptValue::undefined();
  auto state = h.layout_read->borrow_mut();
  state->scroll_x = x;
  state->scroll_y = y;
  state->scroll_requests.emplace_back(WindowScrollRequest{.x = x, .y = y});
  return ScriptValue::undefined();
}

base::Result<ScriptValue> scroll_x(const H& h, const NativeArgs&) {
  return ScriptValue::number(h.layout_read ? h.layout_read->borrow()->scroll_x : 0.0);
}

base::Result<ScriptValue> scroll_y(const H& h, const NativeArgs&) {
  return ScriptValue::number(h.layout_read ? h.layout_read->borrow()->scroll_y : 0.0);
}

// The page's focus as selector queries see it, so that a computed style and matches(':focus-visible') agree.
StyleFocus page_focus(const H& h) {
  if (!h.page_state) return {};
  const web::QueryState query = selector_query_state(&*h.page_state->borrow(), std::nullopt);
  return StyleFocus{.focused = query.focused, .visible = query.focus_visible};
}

// Drops the cached styles of `node` and its ancestors: the nodes whose focus rules a move to or from it changes.
void drop_focus_chain(LayoutReadState& state, const web::ViewDocument& document, std::optional<NodeId> node) {
  for (std::optional<NodeId> at = node; at;) {
    state.computed_styles.erase(*at);
    const web::ViewNode* found = document.node(*at);
    at = found != nullptr ? found->parent : std::nullopt;
  }
}

// Brings the cache to the page's current focus. A move costs the old and new focus chains, never the page; without
// the document to walk, the whole cache goes.
void follow_focus(const H& h, LayoutReadState& state) {
  const StyleFocus focus = page_focus(h);
  if (focus == state.styled_focus) return;
  web::advance_computed_style_count();
  if (!state.computed_styles.empty()) {
    if (h.document && !h.document->is_mutably_borrowed()) {
      const auto document = h.document->borrow();
      drop_focus_chain(state, *document, state.styled_focus.focused);
      drop_focus_chain(state, *document, focus.focused);
    } else {
      state.computed_styles.clear();
    }
  }
  state.styled_focus = focus;
}

bool cached(const LayoutReadState& state, std::optional<NodeId> node) {
  return node && state.computed_styles.contains(*node);
}

// Cached and still describing the document: no write since the last flush made layout stale.
bool fresh(const LayoutReadState& state, std::optional<NodeId> node) {
  return state.layout_epoch == state.flushed_epoch && !state.force_flush && cached(state, node);
}

// The flush, then the node's values when the flush left none for it.
// With a fill, the cache holds the nodes asked for since the last flush: a flush that ran makes it stale.
void refresh_node(LayoutReadState& state, std::optional<NodeId> node, std::source_location caller) {
  const std::uint64_t flushes_before = state.flush_count;
  flush_layout_for_read(state, caller);
  if (!state.computed_style_fill) return;
  if (state.flush_count != flushes_before) {
    state.computed_styles.clear();
    web::advance_computed_style_count();
  }
  if (!node || cached(state, node)) return;
  // Taken out for the call, as the flush is.
  std::optional<ComputedStyleFill> fill = std::exchange(state.computed_style_fill, std::nullopt);
  (*fill)(state, *node, state.styled_focus);
  if (!state.computed_style_fill) state.computed_style_fill = std::move(fill);
}

base::Result<ScriptValue> get_computed_style(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.layout_read) return ScriptValue::undefined();
  auto state = h.layout_read->borrow_mut();
  follow_focus(h, *state);
  const std::source_location here = std::source_location::current();
  if (fresh(*state, node)) {
    if (layout_read_trace_enabled()) {
      base::write_stderr_line(fmt::format("[layout-read] caller={}:{} computed-style cached node={} epoch={} "
                                          "flush_count={}",
                                          here.file_name(), here.line(), native_arg_string(args, 0), state->layout_epoch,
                                          state->flush_count));
    }
    return ScriptValue::undefined();
  }
  refresh_node(*state, node, here);
  return ScriptValue::undefined();
}

base::Result<ScriptValue> refresh_computed_style(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.layout_read) return ScriptValue::undefined();
  auto state = h.layout_read->borrow_mut();
  follow_focus(h, *state);
  // A forced read: what the node had cached is read again.
  if (node && state->computed_style_fill) {
    state->computed_styles.erase(*node);
    web::advance_computed_style_count();
  }
  refresh_node(*state, node, std::source_location::current());
  return ScriptValue::undefined();
}

base::Result<ScriptValue> has_computed_style(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.layout_read) return ScriptValue::boolean(false);
  auto state = h.layout_read->borrow_mut();
  follow_focus(h, *state);
  return ScriptValue::boolean(fresh(*state, node));
}

base::Result<ScriptValue> computed_style_property(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string name = native_arg_string(args, 1);
  if (!h.layout_read || !node) return ScriptValue::string({});
  const auto state = h.layout_read->borrow();
  const auto styles = state->computed_styles.find(*node);
  if (styles == state->computed_styles.end()) return ScriptValue::string({});
  const auto value = styles->second.find(name);
  return ScriptValue::string(value == styles->second.end() ? std::string() : value->second);
}

// The id text of the node styled as the element's pseudo-element, "" when it has none. Read after a
// computed-style read of the element, which brought layout up to date.
base::Result<ScriptValue> pseudo_element_node(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = parse_node_id(native_arg_string(args, 0));
  const std::string pseudo = native_arg_string(args, 1);
  if (!h.layout_read || !node) return ScriptValue::string({});
  const auto state = h.layout_read->borrow();
  if (!state->pseudo_element_node) return ScriptValue::string({});
  const std::optional<NodeId> styled = (*state->pseudo_element_node)(*node, pseudo);
  return ScriptValue::string(styled ? std::to_string(*styled) : std::string());
}

base::Result<ScriptValue> match_media_register(const H& h, const NativeArgs& args) {
  const std::string query = native_arg_string(args, 0);
  if (!h.media_queries) return ScriptValue::string("0:0");
  return ScriptValue::string(evaluate_media_query(*h.media_queries->borrow_mut(), query));
}

base::Result<ScriptValue> form_submit(const H& h, const NativeArgs& args) {
  std::string id = native_arg_string(args, 0);
  if (!id.empty() && h.layout_read) h.layout_read->borrow_mut()->form_submissions.push_back(std::move(id));
  return ScriptValue::undefined();
}

}  // namespace

void install_window_view_bodies(BridgeTable<WindowHandles>& table) {
  const std::pair<std::string_view, Body> bodies[] = {
      {"__morva_window_scrollTo", scroll_to},
      {"__morva_window_scrollX", scroll_x},
      {"__morva_window_scrollY", scroll_y},
      {"__morva_getComputedStyle_nodeId", get_computed_style},
      {"__morva_refreshComputedStyle_nodeId", refresh_computed_style},
      {"__morva_hasComputedStyle_nodeId", has_computed_style},
      {"__morva_getComputedStyleProp", computed_style_property},
      {"__morva_pseudoElementNode", pseudo_element_node},
      {"__morva_matchMedia_register", match_media_register},
      {"__morva_form_submit", form_submit},
  };
  for (const auto& [name, body] : bodies) table_entry(table, name).body = body;
}

}  // namespace morva::js
