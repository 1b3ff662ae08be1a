/*
 * Answers a script's questions about an element's box and scroll position as comma-joined numbers,
 * and queues its scroll requests. A read looks at its node first, borrows the layout-read state,
 * flushes the layout where its answer needs that, and only then fetches the record, since a record
 * found earlier may be out of date. The document is borrowed in short stretches around the flush
 * and never across it. Scroll writes update the stored record at once, so later reads see them,
 * while the scrolling itself is left to the queued request.
 */
#include "morva-js/dom_shim/elements/element_layout_natives.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <source_location>
#include <string>

#include "morva-base/env.h"
#include "morva-base/float.h"
#include "morva-base/log.h"
#include "morva-js/dom_shim/core/dom_helpers.h"
#include "morva-js/dom_shim/core/layout_rect_source.h"
#include "morva-js/dom_shim/core/native_borrows.h"
#include "morva-js/dom_shim/core/native_frame.h"
#include "morva-js/dom_shim/core/trace_switches.h"
#include "morva-web/layout/node_geometry.h"

namespace morva::js {

namespace {

using H = ElementHandles;

// The site is taken inside each native's body, so the trace names the native that read, not this
// helper.
std::string site_text(const std::source_location& site) { return fmt::format("{}:{}", site.file_name(), site.line()); }

// The read and provisional lines are written whenever the variable is set at all.
bool read_lines_wanted() { return base::env_present("MORVA_LAYOUT_READ_TRACE"); }

float finite_or_zero(float value) { return std::isfinite(value) ? value : 0.0f; }

// The comma test works because append_layout_number writes at least one digit: 1.5, 0 and 100 give
// "1.5,0,100".
std::string numbers_text(std::span<const float> values) {
  std::string text;
  text.reserve(values.size() * 8);
  for (const float value : values) {
    if (!text.empty()) text.push_back(',');
    append_layout_number(text, value);
  }
  return text;
}

// What a read knows of its node before it borrows the layout-read state: whether it is the html or body
// element (or "0"), whether it is a canvas, and its id.
struct ReadTarget {
  std::string text;
  std::optional<NodeId> node;
  bool shell = false;
  bool canvas = false;
};

ReadTarget read_target(const H& h, std::string text) {
  ReadTarget target{.text = std::move(text)};
  // Parsed from the target's own text, as the parameter has been moved from.
  target.node = parse_node_id(target.text);
  const std::optional<DocumentRef> doc = borrow_document(h.document);
  target.shell = is_root_or_body(document_of(doc), target.text);
  // True only with a node id present, so code that has tested `canvas` may dereference `node`.
  target.canvas = doc && target.node && (*doc)->tag_name(*target.node) == "canvas";
  return target;
}

// Borrows the document for the length of the call only, leaving it free for the flush that may
// follow.
bool has_record(const H& h, const LayoutReadState& state, const ReadTarget& target) {
  if (!target.node) return false;
  const std::optional<DocumentRef> doc = borrow_document(h.document);
  return has_layout_record(state, document_of(doc), *target.node);
}

// The record after any flush; the document is borrowed only once the flush is over.
std::optional<LayoutRect> record_after_flush(const H& h, LayoutReadState& state, const ReadTarget& target) {
  if (!target.node) return std::nullopt;
  const std::optional<DocumentRef> doc = borrow_document(h.document);
  const LayoutRect* record = layout_record(state, document_of(doc), *target.node);
  // Copies the record, so the caller's answer does not hang on a pointer once the document's
  // borrow has ended.
  return record ? std::optional<LayoutRect>(*record) : std::nullopt;
}

base::Result<ScriptValue> get_bounding_client_rect(const H& h, const NativeArgs& args) {
  const std::source_location site = std::source_location::current();
  const ReadTarget target = read_target(h, native_arg_string(args, 0));
  if (!h.layout_read) return ScriptValue::string("0,0,0,0");
  auto state = h.layout_read->borrow_mut();
  // This is the state before the flush, wanted for the trace line; the answer below looks the
  // record up again.
  const bool with_record = has_record(h, *state, target);
  const bool lines = read_lines_wanted();
  if (lines) {
    base::write_stderr_line(fmt::format(
        "[layout-read] caller={} bounding-client-rect read node={} shell={} rects_dirty={} has_rect={} epoch={} "
        "flush_count={}",
        site_text(site), target.text, target.shell, state->force_flush, with_record, state->layout_epoch,
        state->flush_count));
  }
  // The html and body elements are laid out like any other: after a write their boxes are the old layout's
  // until a flush (the document's height read after appending to it would be the height before).
  flush_layout_for_read(*state, site);
  const std::optional<LayoutRect> record = record_after_flush(h, *state, target);
  if (!record) return ScriptValue::string("0,0,0,0");
  const std::array<float, 4> box{record->x, record->y, record->width, record->height};
  for (const float value : box) {
    // One number that is not finite empties the whole box, whereas the metrics below replace only
    // the number concerned.
    if (!std::isfinite(value)) return ScriptValue::string("0,0,0,0");
  }
  return ScriptValue::string(numbers_text(box));
}

base::Result<ScriptValue> get_layout_metrics(const H& h, const NativeArgs& args) {
  const std::source_location site = std::source_location::current();
  const ReadTarget target = read_target(h, native_arg_string(args, 0));
  std::array<float, 12> metrics{};
  if (!h.layout_read) return ScriptValue::string(numbers_text(metrics));
  auto state = h.layout_read->borrow_mut();
  const bool with_record = has_record(h, *state, target);
  const bool metrics_dirty = state->rect_cache_stale;
  // Three ways from here. A node other than a canvas, with no record while the cache is stale, is
  // answered without a flush. A stale cache or a missing record otherwise flushes, so a canvas
  // without a record is laid out first. A fresh cache with a record is used as it stands.
  if (!target.canvas && !with_record && metrics_dirty) {
    if (read_lines_wanted()) {
      base::write_stderr_line(fmt::format(
          "[layout-read] caller={} layout-metrics provisional node={} shell={} metrics_dirty=true has_rect={} "
          "epoch={} flush_count={}",
          site_text(site), target.text, target.shell, with_record, state->layout_epoch, state->flush_count));
    }
  } else if (metrics_dirty || !with_record) {
    // The flush and cached lines follow this switch, the provisional line the environment variable
    // alone.
    if (layout_read_trace_enabled()) {
      base::write_stderr_line(fmt::format(
          "[layout-read] caller={} layout-metrics flush node={} metrics_dirty={} has_rect={} epoch={} flush_count={}",
          site_text(site), target.text, metrics_dirty, with_record, state->layout_epoch, state->flush_count));
    }
    flush_layout_for_read(*state, site);
  } else if (layout_read_trace_enabled()) {
    base::write_stderr_line(fmt::format("[layout-read] caller={} layout-metrics cached node={} epoch={} flush_count={}",
                                        site_text(site), target.text, state->layout_epoch, state->flush_count));
  }

  LayoutRect rect;
  float client_left = 0;
  float client_top = 0;
  {
    const std::optional<DocumentRef> doc = borrow_document(h.document);
    // Looked up only now, as the flush above may have changed the records.
    LayoutRect* record = target.node ? layout_record(*state, document_of(doc), *target.node) : nullptr;
    if (record != nullptr) {
      // The range may have shrunk since the offsets were stored, so they are clamped again and
      // written back before they are reported.
      const auto [left, top] = clamp_scroll_position(*record, record->scroll_left, record->scroll_top);
      record->scroll_left = left;
      record->scroll_top = top;
      rect = *record;
    }
    // Only a canvas reports these two; for other elements they stay 0.
    if (target.canvas && doc && (*doc)->contains(*target.node)) {
      const web::NodeGeometry& geometry = web::geometry(**doc, *target.node);
      if (geometry.layout_fragment) {
        // The distance from the border box to the content box: a border box at x 10 with its
        // content at x 13 gives 3.
        client_left = geometry.layout_fragment->content_rect.x - geometry.layout_fragment->border_rect.x;
        client_top = geometry.layout_fragment->content_rect.y - geometry.layout_fragment->border_rect.y;
      }
    }
  }
  const float width = finite_or_zero(rect.width);
  const float height = finite_or_zero(rect.height);
  float client_width = finite_or_zero(rect.client_width);
  float client_height = finite_or_zero(rect.client_height);
  if (target.canvas) {
    // A canvas keeps a client size of 0.
    client_width = std::max(client_width, 0.0f);
    client_height = std::max(client_height, 0.0f);
  } else {
    // Without a client size of its own an element answers its full one: client width 0 and width
    // 120 give 120.
    client_width = client_width > 0 ? client_width : width;
    client_height = client_height > 0 ? client_height : height;
  }
  const float scroll_width = finite_or_zero(rect.scroll_width);
  const float scroll_height = finite_or_zero(rect.scroll_height);
  const bool canvas = target.canvas;
  // The order is the contract with the script side, which gets bare numbers; scroll top stands
  // before scroll left. A scroll size is never below the client size: 300 over a client size of
  // 200 stays 300, and 150 becomes 200.
  metrics = {
      finite_or_zero(rect.x),
      finite_or_zero(rect.y),
      width,
      height,
      finite_or_zero(rect.scroll_top),
      finite_or_zero(rect.scroll_left),
      canvas || scroll_width > 0 ? std::max(scroll_width, client_width) : client_width,
      canvas || scroll_height > 0 ? std::max(scroll_height, client_height) : client_height,
      client_width,
      client_height,
      client_left,
      client_top,
  };
  return ScriptValue::string(numbers_text(metrics));
}

base::Result<ScriptValue> set_scroll(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  float left = base::narrow_to_float(native_arg_f64(args, 1, 0));
  float top = base::narrow_to_float(native_arg_f64(args, 2, 0));
  if (!h.layout_read || !node) return ScriptValue::undefined();
  auto state = h.layout_read->borrow_mut();
  const std::optional<DocumentRef> doc = borrow_document(h.document);
  if (LayoutRect* record = layout_record(*state, document_of(doc), *node)) {
    // The clamped offsets go both into the record and into the request, so a read before the
    // request is carried out already agrees with it.
    std::tie(left, top) = clamp_scroll_position(*record, left, top);
    record->scroll_left = left;
    record->scroll_top = top;
  } else {
    // No range to clamp to: only what cannot be an offset is mended.
    left = std::isnan(left) || left < 0 ? 0.0f : left;
    // A negative offset such as -5 becomes 0, and so does NaN.
    top = std::isnan(top) || top < 0 ? 0.0f : top;
  }
  state->scroll_requests.emplace_back(ElementScrollRequest{.node = *node, .left = left, .top = top});
  return ScriptValue::undefined();
}

base::Result<ScriptValue> scroll_into_view(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string block = native_arg_string(args, 1);
  if (!h.layout_read || !node) return ScriptValue::undefined();
  // Stays when the text is none of the three below, the empty text included.
  ScrollAlignment alignment = ScrollAlignment::Start;
  if (block == "center") alignment = ScrollAlignment::Center;
  if (block == "end") alignment = ScrollAlignment::End;
  if (block == "nearest") alignment = ScrollAlignment::Nearest;
  // Only the wish is queued; no position is worked out and the record's offsets stay as they are.
  h.layout_read->borrow_mut()->scroll_requests.emplace_back(ScrollIntoViewRequest{.node = *node, .block = alignment});
  return ScriptValue::undefined();
}

}  // namespace

void append_layout_number(std::string& out, float value) {
  // Negative zero equals zero here, so it loses its sign and is written "0".
  if (value == 0.0f || !std::isfinite(value)) value = 0.0f;
  // The shortest digits that read back to the float, then written out without an exponent.
  char buffer[32];
  // A float's shortest form has at most nine digits, so with sign, point and exponent it fits the
  // buffer.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, written.ptr);
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  // std::from_chars takes a minus but no plus, so "e+03" is read from the 0 and "e-02" from the
  // minus.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  if (mantissa.front() == '-') {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  // The decimal point goes after digit `exponent + 1`.
  const int point = exponent + 1;
  if (point <= 0) {
    // 0.05 is written "5e-02": the point comes to -1, so one zero goes between "0." and the 5.
    out.append("0.").append(static_cast<std::size_t>(-point), '0').append(digits);
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // 1500 is written "1.5e+03": digits "15" and point 4, so two zeros are added and no decimal
    // point.
    out.append(digits).append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    // 12.5 is written "1.25e+01": digits "125" and point 2, which splits them into "12" and "5".
    out.append(digits, 0, static_cast<std::size_t>(point)).append(".").append(digits, static_cast<std::size_t>(point));
  }
}

// The names must match those the script side calls, as an entry is found by its text.
void install_layout_read_bodies(BridgeTable<ElementHandles>& table) {
  table_entry(table, "__morva_el_getBoundingClientRect").body = get_bounding_client_rect;
  table_entry(table, "__morva_el_getLayoutMetrics").body = get_layout_metrics;
  table_entry(table, "__morva_el_setScroll").body = set_scroll;
  table_entry(table, "__morva_el_scrollIntoView").body = scroll_into_view;
}

}  // namespace morva::js
