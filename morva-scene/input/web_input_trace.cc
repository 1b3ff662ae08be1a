/*
 * Turns the state behind menu painting, hovering and wheel scrolling into single lines of trace
 * text. The menu probe finds a menu in the document, collects its ancestors and subtree, and uses
 * those two sets to pick the paint commands and hit rectangles worth printing. The hover line is
 * put together from a part describing the hit element and the name of the topmost one. The wheel
 * line first needs trace_scroll_containers, which gives each container its nesting depth and the
 * scrolling around it; wheel_trace_line then tests the point against them. The functions read
 * their input and keep nothing between calls.
 */
#include "morva-scene/input/web_input_trace.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "morva-base/debug_form.h"
#include "morva-web/util/numbers.h"
#include "morva-scene/paint/scroll_containers.h"
#include "morva-web/layout/node_geometry.h"

namespace morva::scene {
namespace {

// These limits keep one trace line readable. The line limits count lines produced, not entries
// examined, so skipped entries do not use them up.
constexpr std::size_t kMaxAncestors = 5;
constexpr std::size_t kMaxCommandLines = 18;
constexpr std::size_t kMaxHitLines = 8;
constexpr std::size_t kMaxRunBytes = 48;

// One digit after the point, as the trace's placeholders of precision one.
std::string fixed1(float value) {
  // Large enough for any finite float: the biggest has 39 digits, which with sign, point, one
  // decimal and terminator makes 43 characters.
  char text[48];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
  return text;
}

// Writes position, then size: 10, 20, 300 and 40.5 give "(10.0,20.0 300.0x40.5)".
std::string rect1(float x, float y, float w, float h) {
  return "(" + fixed1(x) + "," + fixed1(y) + " " + fixed1(w) + "x" + fixed1(h) + ")";
}

// The shortest decimal that reads back as the float, without a fractional part when it is whole.
std::string shortest(float value) {
  char text[48];
  // to_chars writes no terminating zero, so the string must be cut at `end`. The result is 40 for
  // 40.0 and 0.1 for 0.1f.
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error != std::errc{}) return "NaN";
  return std::string(text, end);
}

// Tests single bytes, so only these ASCII characters count; a no-break space in UTF-8 is kept as
// text.
bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A field of a transform step or calc value: the shortest form with at least one digit after the point.
auto number_field(float value) {
  // The value is captured by copy, because the writer calls the returned function after
  // number_field has returned.
  return [value](base::DebugWriter& w) { w.number(value); };
}

// Paint commands and hits can name a node the document does not resolve. Such a node is printed by
// its id alone, as in "node=7".
std::string node_label(const web::ViewDocument& document, web::NodeId id) {
  const web::ViewNode* node = document.node(id);
  const std::string id_text = std::to_string(id);
  return node == nullptr ? "node=" + id_text : describe_trace_node(id_text, *node);
}

// An empty list gives the `empty` text instead of nothing, so the reader can tell "none found"
// from a missing field.
std::string join(const std::vector<std::string>& parts, std::string_view separator, std::string_view empty) {
  if (parts.empty()) return std::string(empty);
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// White-space runs collapsed to one space and trimmed; longer than 48 bytes: the first 48 (not cutting a UTF-8
// sequence) and "...".
std::string run_excerpt(std::string_view text) {
  std::string collapsed;
  bool space = false;
  for (const char c : text) {
    if (is_white_space(c)) {
      // A space is only remembered here and written when the next visible character arrives.
      // Leading white space is dropped because nothing has been collected yet, and trailing white
      // space because nothing follows: "  a \n b " becomes "a b".
      space = true;
      continue;
    }
    if (space && !collapsed.empty()) collapsed += ' ';
    space = false;
    collapsed += c;
  }
  if (collapsed.size() <= kMaxRunBytes) return collapsed;
  // `cut` is the index of the first byte to be dropped. While that byte is a UTF-8 continuation
  // byte, the cut would split a character, so it moves back. A three-byte character at bytes 47 to
  // 49 gives a cut at 47, and the character is left out whole.
  std::size_t cut = kMaxRunBytes;
  while (cut > 0 && (static_cast<unsigned char>(collapsed[cut]) & 0xC0) == 0x80) --cut;
  return collapsed.substr(0, cut) + "...";
}

std::string length_percentage_form(const css::LengthPercentage& value) {
  switch (value.kind) {
    case css::LengthPercentage::Kind::Length: return "Length(" + shortest(value.length.value) + ")";
    case css::LengthPercentage::Kind::Percentage: return "Percentage(" + shortest(value.percentage) + ")";
    // A calc value carries a percentage and a pixel part together, so both are printed, even when
    // one is zero. They go through number_field and keep a decimal, so 12 reads 12.0 here but 12
    // in the plain Length form.
    case css::LengthPercentage::Kind::Calc: {
      base::StringDebugSink sink;
      base::DebugWriter out(sink);
      base::DebugRecord(out, "Calc")
          .field_with("percentage", number_field(value.percentage))
          .field_with("length_px", number_field(value.length_px))
          .finish();
      return sink.text;
    }
  }
  // Reached only for a kind outside the three above.
  return "Length(0)";
}

// Horizontal part first, then vertical. A length of 4 and a percentage of 50 give
// "Some([Length(4), Percentage(50)])".
std::string translate_form(const std::optional<css::TwoLengthPercentages>& translate) {
  if (!translate) return "None";
  return "Some([" + length_percentage_form((*translate)[0]) + ", " + length_percentage_form((*translate)[1]) + "])";
}

// The node must exist in the document, as it is dereferenced unchecked; trace_menu_ancestors skips
// missing ones before calling. `transform` prints how many steps there are, not the steps
// themselves.
std::string ancestor_line(const web::ViewDocument& document, web::NodeId id) {
  const web::ViewNode& node = *document.node(id);
  const css::ComputedStyle& style = node.computed_style.get();
  const web::NodeGeometry& box = web::geometry(document, id);
  const std::string z = style.z_index ? "Some(" + std::to_string(*style.z_index) + ")" : std::string("None");
  return describe_trace_node(std::to_string(id), node) + " pos=" + std::string(position_name(style.position)) +
         " z=" + z + " box=" + rect1(box.x, box.y, box.width, box.height) +
         " transform=" + std::to_string(style.transform.size()) + " translate=" + translate_form(style.translate);
}

// Returns one line for a command that matters to the menu, or none for the caller to skip. Layers,
// transforms and clips are reported for the menu's ancestors too, since an ancestor can move, cut
// off or order what is inside it.
std::optional<std::string> command_line(const web::WebPaintCommand& command, const TraceNodeSet& subtree,
                                        const TraceNodeSet& ancestors, const web::ViewDocument& document) {
  const bool in_subtree = subtree.contains(command.node_id);
  const bool scoped = in_subtree || ancestors.contains(command.node_id);
  namespace pc = web::paint_command;
  if (const auto* layer = web::command_as<pc::BeginNode>(command); layer != nullptr && scoped) {
    const web::NodeItem& item = layer->get();
    return "layer " + node_label(document, command.node_id) + " order=" + std::to_string(item.paint_order) +
           " fixed=" + (item.fixed_root ? "true" : "false");
  }
  if (const auto* transform = web::command_as<pc::PushTransform>(command); transform != nullptr && scoped) {
    const web::TransformItem& item = transform->get();
    return "transform " + node_label(document, command.node_id) + " origin=(" + fixed1(item.origin_x) + "," +
           fixed1(item.origin_y) + ") steps=" + format_transform_steps(item.operations);
  }
  if (const auto* clip = web::command_as<pc::PushOverflowClip>(command); clip != nullptr && scoped) {
    const web::OverflowClipItem& item = clip->get();
    return "clip " + node_label(document, command.node_id) + " at=" +
           rect1(item.rect.x, item.rect.y, item.rect.width, item.rect.height) + " overflow=" +
           std::string(overflow_name(item.overflow_x)) + "/" + std::string(overflow_name(item.overflow_y));
  }
  // From here on only the menu's own nodes count: backgrounds and text painted by ancestors would
  // fill the trace without explaining the menu.
  if (!in_subtree) return std::nullopt;
  if (const auto* fill = web::command_as<pc::BackgroundColor>(command)) {
    const web::BackgroundColorItem& item = fill->get();
    return "rect " + node_label(document, command.node_id) + " at=" +
           rect1(item.rect.x, item.rect.y, item.rect.width, item.rect.height) +
           " a=" + std::to_string(static_cast<unsigned>(item.color.a));
  }
  if (const auto* text = web::command_as<pc::TextRun>(command)) {
    const web::TextRunItem& item = text->get();
    std::string joined;
    // These origins stand only if the item has no runs; otherwise the first run's position
    // replaces them.
    float x = item.origin_x;
    float y = item.origin_y;
    float width = 0;
    for (const web::PositionedTextFragment& run : item.runs.view()) {
      // Each pass appends at least a space, so `joined` is empty for the first run only, even if
      // that run has no text.
      if (joined.empty()) {
        x = run.x;
        y = run.y;
      }
      joined += std::string(run.text.view()) + " ";
      // The width printed is that of the widest run, not the sum: runs of 120 and 80 give w=120.0.
      // The space added after the last run is dropped again by run_excerpt.
      width = std::max(width, run.width);
    }
    return "text " + node_label(document, command.node_id) + " '" + run_excerpt(joined) + "' at=(" + fixed1(x) +
           "," + fixed1(y) + ") w=" + fixed1(width);
  }
  return std::nullopt;
}

}  // namespace

// The attributes come out in the order of the list below, whatever their order on the node, and
// absent ones are skipped. A div with id "a" and role "menu" under id 7 reads "node=7 tag=div
// attrs=[id=a role=menu]". Anything that is not an element is shown as "#text".
std::string describe_trace_node(std::string_view id_text, const web::ViewNode& node) {
  static constexpr std::array<std::string_view, 7> kNamed = {
      "id", "data-slot", "role", "data-state", "aria-expanded", "data-probe-context-menu-content",
      "data-probe-context-menu-trigger"};
  std::string attrs;
  for (const std::string_view name : kNamed) {
    const std::optional<std::string_view> value = node.attributes.get(name);
    if (!value) continue;
    if (!attrs.empty()) attrs += ' ';
    attrs += std::string(name) + "=" + std::string(*value);
  }
  const std::string_view tag = node.kind.is_element() ? node.tag.as_str() : std::string_view("#text");
  return "node=" + std::string(id_text) + " tag=" + std::string(tag) + " attrs=[" + attrs + "]";
}

// Returns the first match in the order the document's node map yields, so with several menus
// present only one is traced.
std::optional<web::NodeId> find_context_menu_node(const web::ViewDocument& document) {
  for (const auto& [id, node] : document.nodes) {
    if (node.attributes.get("role") == "menu" || node.attributes.get("data-probe-context-menu-content") == "true") {
      return id;
    }
  }
  return std::nullopt;
}

std::string_view position_name(css::PositionKind position) {
  switch (position) {
    case css::PositionKind::Static: return "Static";
    case css::PositionKind::Relative: return "Relative";
    case css::PositionKind::Absolute: return "Absolute";
    case css::PositionKind::Fixed: return "Fixed";
    case css::PositionKind::Sticky: return "Sticky";
  }
  // Falls back to the initial value of the CSS property if the value is none of the listed kinds.
  return "Static";
}

std::string_view overflow_name(css::OverflowKind overflow) {
  switch (overflow) {
    case css::OverflowKind::Visible: return "Visible";
    case css::OverflowKind::Hidden: return "Hidden";
    case css::OverflowKind::Clip: return "Clip";
    case css::OverflowKind::Scroll: return "Scroll";
    case css::OverflowKind::Auto: return "Auto";
  }
  return "Visible";
}

// Steps are printed in the order given, and an empty span gives "[]". How many entries of `values`
// are read depends on the kind: two for Translate and Scale, one for Rotate, six for Matrix.
std::string format_transform_steps(std::span<const web::TransformOp> steps) {
  base::StringDebugSink sink;
  base::DebugWriter out(sink);
  out.raw("[");
  bool first = true;
  for (const web::TransformOp& step : steps) {
    // The separator goes before each step but the first, so no comma is left at the end.
    if (!first) out.raw(", ");
    first = false;
    switch (step.kind) {
      case web::TransformOpKind::Translate:
        base::DebugRecord(out, "Translate")
            .field_with("x", number_field(step.values[0]))
            .field_with("y", number_field(step.values[1]))
            .finish();
        break;
      case web::TransformOpKind::Scale:
        base::DebugRecord(out, "Scale")
            .field_with("x", number_field(step.values[0]))
            .field_with("y", number_field(step.values[1]))
            .finish();
        break;
      case web::TransformOpKind::Rotate:
        base::DebugRecord(out, "Rotate").field_with("radians", number_field(step.values[0])).finish();
        break;
      case web::TransformOpKind::Matrix:
        base::DebugRecord(out, "Matrix")
            .field_with("m",
                        [&](base::DebugWriter& w) {
                          // The matrix is written as a nested list by hand, so the brackets and
                          // commas come from raw() and only the numbers from the writer's number
                          // form.
                          w.raw("[");
                          for (std::size_t i = 0; i < 6; ++i) {
                            if (i > 0) w.raw(", ");
                            w.number(step.values[i]);
                          }
                          w.raw("]");
                        })
            .finish();
        break;
    }
  }
  out.raw("]");
  return sink.text;
}

// Reads the span from its end and stops after five lines. With eight ancestors, the last five are
// printed, the very last one first. Ids the document cannot resolve are skipped and do not count
// towards the five.
std::vector<std::string> trace_menu_ancestors(std::span<const web::NodeId> ancestors,
                                              const web::ViewDocument& document) {
  std::vector<std::string> lines;
  for (auto it = ancestors.rbegin(); it != ancestors.rend() && lines.size() < kMaxAncestors; ++it) {
    if (document.node(*it) == nullptr) continue;
    lines.push_back(ancestor_line(document, *it));
  }
  return lines;
}

std::vector<std::string> trace_menu_paint_commands(std::span<const web::WebPaintCommand> commands,
                                                   const TraceNodeSet& subtree, const TraceNodeSet& ancestors,
                                                   const web::ViewDocument& document) {
  std::vector<std::string> lines;
  // Lines keep the order of the command list. Scanning stops at the eighteenth line, so later
  // commands of a large menu do not appear.
  for (const web::WebPaintCommand& command : commands) {
    if (lines.size() == kMaxCommandLines) break;
    if (std::optional<std::string> line = command_line(command, subtree, ancestors, document)) {
      lines.push_back(std::move(*line));
    }
  }
  return lines;
}

std::vector<std::string> trace_menu_hits(std::span<const web::HitTestRect> hits, const TraceNodeSet& subtree,
                                         const web::ViewDocument& document) {
  std::vector<std::string> lines;
  for (const web::HitTestRect& hit : hits) {
    if (lines.size() == kMaxHitLines) break;
    // Hits outside the menu are skipped before they can take up one of the eight lines.
    if (!subtree.contains(hit.node_id)) continue;
    lines.push_back("hit " + node_label(document, hit.node_id) + " rect=" +
                    rect1(hit.rect.x, hit.rect.y, hit.rect.width, hit.rect.height) +
                    " z=" + std::to_string(hit.z_index) + " depth=" + std::to_string(hit.depth) +
                    " accepts=" + (hit.hit_testable ? "true" : "false") +
                    " top_layer=" + (hit.is_popup ? "true" : "false"));
  }
  return lines;
}

// Joins the menu, its ancestors, its paint commands and its hits into one line. A missing document
// or menu gives a fixed word instead, so the trace tells which of the two was absent.
std::string menu_paint_probe(const web::ViewDocument* document, std::span<const web::WebPaintCommand> commands,
                             std::span<const web::HitTestRect> hits) {
  if (document == nullptr) return "no-web-view-doc";
  const std::optional<web::NodeId> menu = find_context_menu_node(*document);
  if (!menu) return "no-menu-nodes";
  std::vector<web::NodeId> chain;
  for (const web::NodeId ancestor : document->ancestors(*menu)) chain.push_back(ancestor);
  // The chain is kept as a vector for its order and copied into a set for the membership test made
  // on each paint command.
  const TraceNodeSet ancestor_set(chain.begin(), chain.end());
  TraceNodeSet subtree;
  document->visit_live_subtree(*menu, true, [&](web::NodeId id, const web::ViewNode&) { subtree.insert(id); });
  return "menu=" + node_label(*document, *menu) + " ancestors=[" +
         join(trace_menu_ancestors(chain, *document), " <- ", "") + "] commands=[" +
         join(trace_menu_paint_commands(commands, subtree, ancestor_set, *document), " | ", "none") + "] hits=[" +
         join(trace_menu_hits(hits, subtree, *document), " | ", "none") + "]";
}

// The checks run from the outside in: no element hit, no runtime to ask, no rectangle for the
// element. Each has its own word, so the trace shows how far the lookup got.
std::string hover_hit_part(std::optional<web::NodeId> entry, const TraceElementGeometry& geometry,
                           zog::draw::Vec2 viewport_point) {
  if (!entry) return "no-hit";
  if (!geometry.runtime) return "no-runtime";
  const std::string node = "node=" + std::to_string(*entry);
  if (!geometry.rect) return node + " gbcr=missing";
  const js::LayoutRect& r = *geometry.rect;
  // The last pair is the pointer relative to the element's top left corner: a point at (130, 90)
  // over a rectangle at (100, 50) gives (30.0,40.0). Both must be in viewport coordinates.
  return node + " gbcr=" + rect1(r.x, r.y, r.width, r.height) + " scroll=(" + fixed1(r.scroll_left) + "," +
         fixed1(r.scroll_top) + ") client=(" + fixed1(viewport_point.x) + "," + fixed1(viewport_point.y) +
         ") recharts_rel=(" + fixed1(viewport_point.x - r.x) + "," + fixed1(viewport_point.y - r.y) + ")";
}

std::string hover_trace_line(zog::draw::Vec2 document_point, std::string_view hit_part, std::string_view topmost) {
  return "hover scene=(" + fixed1(document_point.x) + "," + fixed1(document_point.y) + ") " + std::string(hit_part) +
         " topmost=" + std::string(topmost);
}

// For each container, sums the offsets of the scroll containers around it and counts them as its
// depth. The result holds the same state pointers as the map, so those states must outlive it.
std::vector<TraceScrollContainer> trace_scroll_containers(const std::map<std::string, const ScrollState*>& containers,
                                                          const web::ViewDocument* document) {
  std::vector<TraceScrollContainer> out;
  for (const auto& [key, state] : containers) {
    TraceScrollContainer entry{key, state, {}};
    const std::optional<web::NodeId> node = web::parse_u32(key);
    // A key that is not a node id, or names a node not in the document, is still listed, with
    // depth 0 and no ancestor scrolling.
    if (node && document != nullptr && document->contains(*node)) {
      for (const web::NodeId ancestor : document->ancestors(*node)) {
        const auto found = containers.find(std::to_string(ancestor));
        // Ancestors that do not scroll, or have no state, add neither offset nor depth. The
        // container's own offset is not part of the sum, because it moves the content and not the
        // container's box.
        if (found == containers.end() || found->second == nullptr) continue;
        entry.ancestor_scroll.x += found->second->offset_x;
        entry.ancestor_scroll.y += found->second->offset_y;
        ++entry.depth;
      }
    }
    out.push_back(std::move(entry));
  }
  return out;
}

namespace {

// Content exactly as large as the client area does not scroll. Hidden and clipped axes count as
// not scrolling, however much content they have.
bool axis_scrolls(css::OverflowKind overflow, float content, float client) {
  return (overflow == css::OverflowKind::Auto || overflow == css::OverflowKind::Scroll) && content > client;
}

struct ContainerTest {
  zog::draw::Vec2 test;
  bool inside = false;
  bool can_x = false;
  bool can_y = false;
};

// The container's state must not be null; wheel_trace_line checks that before calling.
ContainerTest test_container(const TraceScrollContainer& container, zog::draw::Vec2 point) {
  const ScrollState& s = *container.state;
  ContainerTest t;
  // The viewport rectangle does not include the scrolling of outer containers, so the point is
  // moved by it instead. With 100 scrolled above, a point at y 120 is tested at 220, and a
  // container from 200 with height 50 holds it.
  t.test = {point.x + container.ancestor_scroll.x, point.y + container.ancestor_scroll.y};
  // Left and top edges belong to the container, right and bottom do not, so a point on the border
  // between two adjacent containers falls in only one of them.
  t.inside = s.viewport.x <= t.test.x && t.test.x < s.viewport.x + s.viewport.width && s.viewport.y <= t.test.y &&
             t.test.y < s.viewport.y + s.viewport.height;
  t.can_x = axis_scrolls(s.overflow_x, s.content_width, s.viewport_width);
  t.can_y = axis_scrolls(s.overflow_y, s.content_height, s.viewport_height);
  return t;
}

std::string bool_text(bool value) { return value ? "true" : "false"; }

}  // namespace

// Lists each container that has a state, with its test result, and names one of them as the
// target. The target is chosen by position and depth alone; whether it can scroll is printed but
// does not affect the choice.
std::string wheel_trace_line(zog::draw::Vec2 document_point, zog::draw::Vec2 delta,
                             std::span<const TraceScrollContainer> containers) {
  // The container under the point: of those holding it, the innermost (the most containers around it).
  const TraceScrollContainer* hovered = nullptr;
  std::vector<std::string> candidates;
  for (const TraceScrollContainer& container : containers) {
    if (container.state == nullptr) continue;
    const ScrollState& s = *container.state;
    const ContainerTest t = test_container(container, document_point);
    // The comparison is strict, so of two containers at the same depth the earlier one in the span
    // stays.
    if (t.inside && (hovered == nullptr || container.depth > hovered->depth)) hovered = &container;
    candidates.push_back("node=" + container.key + " rect=(" + shortest(s.viewport.x) + "," + shortest(s.viewport.y) +
                         " " + shortest(s.viewport.width) + "x" + shortest(s.viewport.height) + ") anc=(" +
                         shortest(container.ancestor_scroll.x) + "," + shortest(container.ancestor_scroll.y) +
                         ") test=(" + shortest(t.test.x) + "," + shortest(t.test.y) + ") in=" + bool_text(t.inside) +
                         " can=(" + bool_text(t.can_x) + "," + bool_text(t.can_y) + ") content=(" +
                         shortest(s.content_width) + "x" + shortest(s.content_height) + ") client=(" +
                         shortest(s.viewport_width) + "x" + shortest(s.viewport_height) + ")");
  }
  // Stays "none" when no container holds the point, while the candidates still show why each was
  // ruled out.
  std::string target = "none";
  if (hovered != nullptr) {
    const ScrollState& s = *hovered->state;
    const ContainerTest t = test_container(*hovered, document_point);
    target = "node=" + hovered->key + " client=(" + shortest(s.viewport_width) + "x" + shortest(s.viewport_height) +
             ") content=(" + shortest(s.content_width) + "x" + shortest(s.content_height) + ") offset=(" +
             shortest(s.offset_x) + "," + shortest(s.offset_y) + ") can_scroll=(" + bool_text(t.can_x) + "," +
             bool_text(t.can_y) + ") scene_rect=(" + shortest(s.viewport.x) + "," + shortest(s.viewport.y) + " " +
             shortest(s.viewport.width) + "x" + shortest(s.viewport.height) + ")";
  }
  return "wheel scene=(" + fixed1(document_point.x) + "," + fixed1(document_point.y) + ") delta=(" +
         fixed1(delta.x) + "," + fixed1(delta.y) + ") target=" + target + " candidates=[" +
         join(candidates, " || ", "no-scroll-containers") + "]";
}

}  // namespace morva::scene
