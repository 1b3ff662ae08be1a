/*
 * Writes a line to standard error for every document node that the environment variable names, so
 * that two layouts can be compared. check_layout_divergence drives the rest: it turns the variable
 * into a selection, walks document.nodes, asks divergence_match which item names a node and has
 * divergence_line format the result. The document is only read, and no state is kept between
 * calls.
 */
#include "morva-web/runtime/divergence_trace.h"

#include <cstdio>

#include "morva-base/debug_form.h"
#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-css/debug_forms.h"
#include "morva-web/runtime/debug_forms.h"
#include "morva-web/style/cascade/element_adapters.h"

namespace morva::web {

namespace {

// The value's diagnostic form (variant names in upper camel case, `Some(Length(Px(4.0)))`).
template <class T>
std::string debug_text(const T& value) {
  base::StringDebugSink sink;
  base::DebugWriter writer(sink);
  write_debug(writer, value);
  // sink.text is a member, which a return statement does not move from by itself; the explicit
  // move saves a copy.
  return std::move(sink.text);
}

}  // namespace

std::vector<std::string> divergence_selection(std::string_view value) {
  std::vector<std::string> items;
  for (const std::string_view piece : base::split_at(value, ',')) {
    const std::string_view item = base::trim_white_space(piece);
    // The pieces are views into `value`; emplace_back copies them, so the list outlives the
    // caller's text. " hero, ,nav" gives "hero" and "nav".
    if (!item.empty()) items.emplace_back(item);
  }
  return items;
}

std::optional<std::string_view> divergence_match(const ViewNode& node, const std::vector<std::string>& selection) {
  const std::string* id = node.attributes.find("id");
  const std::string* name = node.attributes.find("name");
  const std::string* class_list = node.attributes.find("class");
  for (const std::string& item : selection) {
    // The outer loop runs over the selection, so its order decides: for id="a" class="b" and the
    // selection {"b", "a"} the answer is "b".
    if ((id != nullptr && *id == item) || (name != nullptr && *name == item) ||
        (class_list != nullptr && class_list_contains(*class_list, item))) {
      // The view points into the caller's `selection`, which must outlive the result.
      return item;
    }
  }
  return std::nullopt;
}

// A length or size with exactly one digit after the decimal point.
static std::string one_decimal(float value) {
  char text[64];
  // The largest finite float has 39 digits before the point, so 64 bytes hold any value with its
  // sign, one decimal and the terminator. 12.34 prints as "12.3".
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
  return text;
}

std::string divergence_line(std::string_view stage_label, NodeId id, std::string_view match, const ViewNode& node,
                            const NodeGeometry& placed) {
  const css::ComputedStyle& style = node.computed_style;
  std::string line = "[diverge ";
  line.append(stage_label).append("] node=").append(std::to_string(id)).append(" match=").append(match);
  line.append(" tag=").append(debug_text(node.tag));
  line.append(" x=").append(one_decimal(placed.x)).append(" y=").append(one_decimal(placed.y));
  line.append(" w=").append(one_decimal(placed.width)).append(" h=").append(one_decimal(placed.height));
  line.append(" position=").append(debug_text(style.position)).append(" display=").append(debug_text(style.display));
  line.append(" top=").append(debug_text(style.top)).append(" right=").append(debug_text(style.right));
  line.append(" bottom=").append(debug_text(style.bottom)).append(" left=").append(debug_text(style.left));
  line.append(" font_size=").append(one_decimal(style.font.size));
  line.append(" text_align=").append(debug_text(style.text.align));
  line.append(" visibility=").append(debug_text(style.visibility));
  return line;
}

void check_layout_divergence(const ViewDocument& document, std::string_view stage_label) {
  const std::optional<std::string> value = base::env_raw("MORVA_DEBUG_DIVERGE");
  if (!value || !base::is_valid_utf8(*value)) return;
  const std::vector<std::string> selection = divergence_selection(*value);
  if (selection.empty()) return;
  for (const auto& [id, node] : document.nodes) {
    // Matching looks only at attributes, so a node without any can be skipped early.
    if (node.attributes.empty()) continue;
    if (const std::optional<std::string_view> match = divergence_match(node, selection)) {
      base::write_stderr_line(divergence_line(stage_label, id, *match, node, geometry(document, id)));
    }
  }
}

}  // namespace morva::web
