/*
 * Turns a laid-out document into two kinds of text: a JSON document of the nodes reachable from
 * the root, and one JSON line per element with its path and box. The first goes in two steps:
 * `build_export_document` copies the tree into plain records whose CSS values are already strings,
 * then `export_document_json` writes them through the `describe` overloads and `write_json`.
 * `write_box_lines` goes straight from the document to a stream. Both walks keep their own stack
 * instead of recursing, so deep nesting cannot exhaust the call stack, and both yield parents
 * before children, siblings in document order.
 */
#include "morva-web/layout/layout_snapshot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "morva-base/json/codec.h"
#include "morva-base/record.h"
#include "morva-css/values/keyword.h"
#include "morva-css/values/math_length_text.h"
#include "morva-css/values/values.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/layout/node_geometry.h"

namespace morva::web {

// ---- How the records are written ----

constexpr auto describe(std::type_identity<ExportMetadata>) {
  // The quoted names are the JSON keys: renaming a C++ member leaves the output alone, while
  // changing a string changes the format. The `type_identity` parameter carries only the type, so
  // no object is needed, and argument-dependent lookup finds the overload through the record's
  // namespace.
  return base::record<ExportMetadata>("ExportMetadata", base::field("viewport_width", &ExportMetadata::viewport_width),
                                      base::field("viewport_height", &ExportMetadata::viewport_height),
                                      base::field("measurement_scale", &ExportMetadata::measurement_scale));
}

constexpr auto describe(std::type_identity<ExportLayoutBox>) {
  return base::record<ExportLayoutBox>("ExportLayoutBox", base::field("x", &ExportLayoutBox::x),
                                       base::field("y", &ExportLayoutBox::y),
                                       base::field("width", &ExportLayoutBox::width),
                                       base::field("height", &ExportLayoutBox::height));
}

constexpr auto describe(std::type_identity<ExportSides>) {
  return base::record<ExportSides>("ExportSides", base::field("top", &ExportSides::top),
                                   base::field("right", &ExportSides::right),
                                   base::field("bottom", &ExportSides::bottom),
                                   base::field("left", &ExportSides::left));
}

constexpr auto describe(std::type_identity<ExportCorners>) {
  return base::record<ExportCorners>("ExportCorners", base::field("top_left", &ExportCorners::top_left),
                                     base::field("top_right", &ExportCorners::top_right),
                                     base::field("bottom_right", &ExportCorners::bottom_right),
                                     base::field("bottom_left", &ExportCorners::bottom_left));
}

constexpr auto describe(std::type_identity<ExportComputedStyle>) {
  using S = ExportComputedStyle;
  using base::field;
  // The member is `float_` because `float` is reserved in C++; the key stays "float".
  return base::record<S>(
      "ExportComputedStyle", field("display", &S::display), field("position", &S::position),
      field("float", &S::float_), field("visibility", &S::visibility), field("overflow_x", &S::overflow_x),
      field("overflow_y", &S::overflow_y), field("box_sizing", &S::box_sizing), field("margin", &S::margin),
      field("padding", &S::padding), field("border_width", &S::border_width),
      field("border_style", &S::border_style), field("border_color", &S::border_color),
      field("border_radius", &S::border_radius), field("min_width", &S::min_width),
      field("max_width", &S::max_width), field("min_height", &S::min_height), field("max_height", &S::max_height),
      field("color", &S::color), field("background_color", &S::background_color), field("opacity", &S::opacity),
      field("font_size", &S::font_size), field("font_family", &S::font_family),
      field("font_weight", &S::font_weight), field("line_height", &S::line_height),
      field("text_align", &S::text_align), field("white_space", &S::white_space), field("z_index", &S::z_index),
      field("flex_direction", &S::flex_direction), field("flex_grow", &S::flex_grow),
      field("flex_shrink", &S::flex_shrink), field("flex_basis", &S::flex_basis),
      field("align_items", &S::align_items), field("justify_content", &S::justify_content),
      field("transform", &S::transform));
}

// The kind is adjacently tagged ("type" beside "data"), a form the record descriptions do not offer.
[[nodiscard]] base::json::Json write_json(const ExportNodeKind& kind) {
  using base::json::Json;
  // A text node holding "Hi" becomes {"type": "text", "data": {"text": "Hi"}}. An element's `data`
  // holds its tag and attributes instead, so a reader must look at `type` before it reads `data`.
  Json data = Json::object();
  std::string_view type = "element";
  switch (kind.type) {
    case NodeKind::Type::Element: {
      data["tag"] = kind.tag;
      Json attributes = Json::object();
      for (const auto& [name, value] : kind.attributes) attributes[name] = value;
      data["attributes"] = std::move(attributes);
      break;
    }
    case NodeKind::Type::Text:
      type = "text";
      data["text"] = kind.text;
      break;
    case NodeKind::Type::Comment:
      type = "comment";
      data["text"] = kind.text;
      break;
  }
  Json out = Json::object();
  out["type"] = type;
  out["data"] = std::move(data);
  return out;
}

constexpr auto describe(std::type_identity<ExportNode>) {
  return base::record<ExportNode>("ExportNode", base::field("id", &ExportNode::id),
                                  base::field("parent", &ExportNode::parent),
                                  base::field("children", &ExportNode::children),
                                  base::field("kind", &ExportNode::kind), base::field("layout", &ExportNode::layout),
                                  base::field("style", &ExportNode::style));
}

constexpr auto describe(std::type_identity<ExportDocument>) {
  return base::record<ExportDocument>("ExportDocument", base::field("schema_version", &ExportDocument::schema_version),
                                      base::field("metadata", &ExportDocument::metadata),
                                      base::field("root_id", &ExportDocument::root_id),
                                      base::field("nodes", &ExportDocument::nodes));
}

std::string export_document_json(const ExportDocument& snapshot) {
  return base::json::to_text(base::json::serialize(snapshot), 2);
}

// ---- Texts ----

std::string export_number_text(float value) {
  // Two decimals are kept, with halves rounded away from zero: 3.14159 becomes 314.159, then 314,
  // then 3.14.
  const float rounded = std::round(value * 100.0f) / 100.0f;
  // The exact text "0" matters to `with_unit` and `export_px_text`, which compare with it to
  // decide whether to drop the unit. -0.004 rounds to -0, which compares equal to 0 and so loses
  // its sign here.
  if (rounded == 0.0f) return "0";  // also folds -0
  // Large enough for fixed notation: the largest float has 39 digits before the point, plus a
  // sign.
  char text[64];
  // The finite test and the bound guard the cast to `long long`, which is undefined for NaN,
  // infinity and values out of range. Whole numbers from 1e15 up take the branch below.
  if (std::isfinite(rounded) && rounded == std::trunc(rounded) && std::fabs(rounded) < 1e15f) {
    const auto end = std::to_chars(text, text + sizeof text, static_cast<long long>(rounded)).ptr;
    return std::string(text, end);
  }
  // Fixed notation, the shortest digits that read back as the same float: no exponent, no trailing zeros.
  const auto end = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed).ptr;
  return std::string(text, end);
}

std::string export_px_text(float value) {
  // The test is on the rounded text, not on the value: 0.001 gives "0" and not "0px", while 12.5
  // gives "12.5px".
  const std::string number = export_number_text(value);
  return number == "0" ? number : number + "px";
}

namespace {

std::string with_unit(float value, std::string_view unit) {
  // Zero loses its unit whatever the unit is, so 0% is written "0" as well.
  const std::string number = export_number_text(value);
  return number == "0" ? number : number + std::string(unit);
}

// The length's sign becomes the operator and its magnitude the operand: 50 and -10 give "calc(50%
// - 10px)". CSS requires the spaces around the operator.
std::string calc_form(float percentage, float length_px) {
  return "calc(" + export_number_text(percentage) + "% " + (length_px < 0.0f ? "-" : "+") + " " +
         export_number_text(std::fabs(length_px)) + "px)";
}

// An operand of min() or max() in its shortest form.
std::string linear_text(float percentage, float length_px) {
  // These tests look at the exact values, before rounding. 0 and 10 give "10px", 50 and 0 give
  // "50%", and only a true mixture needs calc(); two zeros end as "0".
  if (percentage == 0.0f) return with_unit(length_px, "px");
  if (length_px == 0.0f) return with_unit(percentage, "%");
  return calc_form(percentage, length_px);
}

template <typename Value>
std::string calc_text(const Value& value) {
  // A nonzero `math` refers to an expression that `math_length_text` writes, with `linear_text`
  // passed in to format the operands. Otherwise the value is a plain sum, and both parts are
  // written even when one is 0: "calc(50% + 0px)".
  if (value.math != 0) return css::math_length_text(value.math, linear_text);
  return calc_form(value.percentage, value.length_px);
}

}  // namespace

std::string export_length_text(const css::Length& value) {
  // The Zero unit is answered first, so its stored number is not read and its keyword name never
  // reaches the text.
  if (value.unit == css::LengthUnit::Zero) return "0";
  // The length keeps its own unit; nothing is resolved to pixels here.
  return with_unit(value.value, css::keyword_name(value.unit));
}

std::string export_length_text(const css::LengthPercentage& value) {
  switch (value.kind) {
    case css::LengthPercentage::Kind::Length: return export_length_text(value.length);
    case css::LengthPercentage::Kind::Percentage: return with_unit(value.percentage, "%");
    case css::LengthPercentage::Kind::Calc: return calc_text(value);
  }
  // Reached only by a kind that the switch does not name.
  return "0";
}

std::string export_length_text(const css::LengthPercentageAuto& value) {
  using Kind = css::LengthPercentageAuto::Kind;
  switch (value.kind) {
    case Kind::Length: return export_length_text(value.length);
    case Kind::Percentage: return with_unit(value.percentage, "%");
    case Kind::Calc: return calc_text(value);
    case Kind::FitContent: return "fit-content";
    case Kind::MaxContent: return "max-content";
    case Kind::MinContent: return "min-content";
    case Kind::Auto: return "auto";
  }
  return "auto";
}

std::string export_color_text(const css::Color& color) {
  // `std::to_string` prints even a byte-sized channel as a number, where a stream would print a
  // character.
  const std::string channels =
      std::to_string(color.r) + ", " + std::to_string(color.g) + ", " + std::to_string(color.b);
  // Full opacity takes the short form. Other alphas are scaled from 0..255 to 0..1 and rounded to
  // two decimals: 128 / 255 is 0.50196, written "0.5".
  if (color.a == 255) return "rgb(" + channels + ")";
  return "rgba(" + channels + ", " + export_number_text(static_cast<float>(color.a) / 255.0f) + ")";
}

namespace {

// The CSS spelling of a keyword: its JSON name with "_" made "-" ("inline_block" is "inline-block").
template <css::Keyword E>
std::string keyword_text(E value) {
  std::string text(css::keyword_name(value));
  std::ranges::replace(text, '_', '-');
  return text;
}

std::string optional_length_text(const std::optional<css::LengthPercentageAuto>& value) {
  // An unset limit and an explicit auto give the same text, so the export does not tell them
  // apart.
  return value ? export_length_text(*value) : "auto";
}

float degrees(const css::AngleUnit& angle) {
  switch (angle.kind) {
    case css::AngleUnit::Kind::Deg: return angle.value;
    // The factor is 180 / π. The product is computed in double and narrowed once at the end, so π
    // radians give 180 degrees.
    case css::AngleUnit::Kind::Rad: return static_cast<float>(angle.value * 57.29577951308232);
    // A quarter turn, 0.25, gives 90.
    case css::AngleUnit::Kind::Turn: return angle.value * 360.0f;
  }
  return angle.value;
}

// Angles are brought to degrees whatever unit they were given in, while translations keep their
// units: a percentage there refers to the element's own box and stays unresolved.
std::string transform_function_text(const css::TransformFunction& f) {
  using Kind = css::TransformFunction::Kind;
  switch (f.kind) {
    case Kind::Translate:
      return "translate(" + export_length_text(f.translate_x) + ", " + export_length_text(f.translate_y) + ")";
    case Kind::Scale: return "scale(" + export_number_text(f.scale_x) + ", " + export_number_text(f.scale_y) + ")";
    case Kind::Rotate: return "rotate(" + export_number_text(degrees(f.angle)) + "deg)";
    case Kind::SkewX: return "skewX(" + export_number_text(degrees(f.angle)) + "deg)";
    case Kind::SkewY: return "skewY(" + export_number_text(degrees(f.angle)) + "deg)";
    case Kind::Matrix: {
      std::string text = "matrix(";
      for (std::size_t i = 0; i < f.matrix.size(); ++i) {
        if (i > 0) text += ", ";
        // The entries are written in stored order, each rounded to two decimals: 0.7071 appears as
        // "0.71".
        text += export_number_text(f.matrix[i]);
      }
      return text + ")";
    }
  }
  return {};
}

// Applies one formatter to the four sides. Callers wrap `export_length_text` in a lambda because
// an overloaded name cannot be deduced as a template argument. The initializer is positional, so
// it relies on `ExportSides` declaring top, right, bottom, left in that order.
template <class T, class Text>
ExportSides sides_text(const css::Sides<T>& sides, Text&& text) {
  return ExportSides{text(sides.top), text(sides.right), text(sides.bottom), text(sides.left)};
}

std::string line_height_text(const css::LineHeight& value) {
  switch (value.kind) {
    case css::LineHeight::Kind::Normal: return "normal";
    // A bare number is a multiple of the font size and must stay without a unit: "1.5" and "1.5px"
    // mean different things in CSS.
    case css::LineHeight::Kind::Number: return export_number_text(value.value);
    case css::LineHeight::Kind::Length: return export_px_text(value.value);
  }
  return "normal";
}

// Collects a chosen part of the computed style as CSS text. Percentages, auto and the sizing
// keywords stay as the style holds them; the sizes layout made of them are in the node's box
// instead. A new property needs a line here and a field in the `describe` overload above, or it
// will not reach the JSON.
ExportComputedStyle style_digest(const css::ComputedStyle& s) {
  ExportComputedStyle out;
  out.display = keyword_text(s.display);
  out.position = keyword_text(s.position);
  out.float_ = keyword_text(s.float_);
  out.visibility = keyword_text(s.visibility);
  out.overflow_x = keyword_text(s.overflow.x);
  out.overflow_y = keyword_text(s.overflow.y);
  out.box_sizing = keyword_text(s.box_sizing);
  out.margin = sides_text(s.margin, [](const css::LengthPercentageAuto& v) { return export_length_text(v); });
  out.padding = sides_text(s.padding, [](const css::LengthPercentage& v) { return export_length_text(v); });
  out.border_width = sides_text(s.border, [](const css::Border& b) { return export_px_text(b.width); });
  out.border_style = sides_text(s.border, [](const css::Border& b) { return keyword_text(b.style); });
  out.border_color = sides_text(s.border, [](const css::Border& b) { return export_color_text(b.color); });
  out.border_radius = ExportCorners{export_length_text(s.border_radius.top_left),
                                    export_length_text(s.border_radius.top_right),
                                    export_length_text(s.border_radius.bottom_right),
                                    export_length_text(s.border_radius.bottom_left)};
  out.min_width = optional_length_text(s.min_width);
  out.max_width = optional_length_text(s.max_width);
  out.min_height = optional_length_text(s.min_height);
  out.max_height = optional_length_text(s.max_height);
  out.color = export_color_text(s.color);
  out.background_color = export_color_text(s.background_color);
  out.opacity = export_number_text(s.opacity);
  out.font_size = export_px_text(s.font.size);
  // A style that names no family is reported as "serif".
  out.font_family = s.font.family.value_or("serif");
  out.font_weight = export_number_text(s.font.weight.value);
  out.line_height = line_height_text(s.line_height);
  out.text_align = keyword_text(s.text.align);
  out.white_space = keyword_text(s.text.white_space);
  // Zero and auto are different z-indexes in CSS, so only a missing value becomes "auto"; a stored
  // 0 is written "0".
  out.z_index = s.z_index ? std::to_string(*s.z_index) : "auto";
  out.flex_direction = keyword_text(s.flex_direction);
  out.flex_grow = export_number_text(s.flex_grow);
  out.flex_shrink = export_number_text(s.flex_shrink);
  out.flex_basis = optional_length_text(s.flex_basis);
  out.align_items = keyword_text(s.align_items);
  out.justify_content = keyword_text(s.justify_content);
  // With no functions the field is left unset. Otherwise they are joined by spaces in list order,
  // which must be kept because transforms do not commute: "translate(10px, 0) rotate(45deg)"
  // differs from the reverse.
  if (!s.transform.empty()) {
    std::string text;
    for (const css::TransformFunction& f : s.transform) {
      if (!text.empty()) text += ' ';
      text += transform_function_text(f);
    }
    out.transform = std::move(text);
  }
  return out;
}

ExportNodeKind node_kind(const ViewNode& node) {
  ExportNodeKind kind{.type = node.kind.type};
  if (node.kind.is_element()) {
    kind.tag = std::string(node.tag.as_str());
    kind.attributes.assign(node.attributes.begin(), node.attributes.end());
    // Sorting by name frees the list from the order in which the node's attributes happen to be
    // iterated, so equal attributes give equal lists.
    std::ranges::sort(kind.attributes, {}, &std::pair<std::string, std::string>::first);
  } else {
    kind.text = node.kind.text;
  }
  return kind;
}

ExportNode export_node(const ViewNode& node, const NodeGeometry& placed, std::optional<NodeId> parent) {
  ExportNode out{.id = node.node_id, .parent = parent, .children = node.children, .kind = node_kind(node)};
  // Only elements carry a style of their own; text and comments have neither style nor box here.
  if (node.kind.is_element()) {
    const css::ComputedStyle& style = node.computed_style;
    out.style = style_digest(style);
    // An element with display none keeps its style but gets no box, which sets it apart from an
    // element that was laid out at zero size.
    if (style.display != css::Display::None) {
      out.layout = ExportLayoutBox{placed.x, placed.y, placed.width, placed.height};
    }
  }
  return out;
}

}  // namespace

ExportDocument build_export_document(const ViewDocument& document) {
  ExportDocument out;
  out.root_id = document.root;
  // Room for every node in the document; nodes that the walk cannot reach from the root are not
  // exported.
  out.nodes.reserve(document.nodes.size());
  struct Entry {
    NodeId id;
    std::optional<NodeId> parent;
  };
  std::vector<Entry> stack{{document.root, std::nullopt}};
  while (!stack.empty()) {
    // Copied, not referenced: the next line removes the element it came from.
    const Entry entry = stack.back();
    stack.pop_back();
    const ViewNode* node = document.node(entry.id);
    // An id without a node adds no record, though it still stands in its parent's `children`.
    if (node == nullptr) continue;
    out.nodes.push_back(export_node(*node, geometry(document, entry.id), entry.parent));
    // The stack gives back the last entry first, so children go on in reverse. For children 2 and
    // 3, 3 is pushed before 2; 2 comes off next, and its whole subtree is written before 3.
    for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
      stack.push_back({*child, entry.id});
    }
  }
  return out;
}

namespace {

// How many of a path's tag names are printed in full: a deeper element's path keeps the first
// kPathHead and the last kPathTail of them, with "…N…" (N the number left out) in between, so each line stays
// short and the output grows with the page, not with the square of its depth.
constexpr std::size_t kPathHead = 8;
constexpr std::size_t kPathTail = 8;

std::string path_text(const std::vector<std::string>& segments) {
  std::string path;
  // Appends the names from `from` up to but not including `to`. The separator goes before a name
  // whenever the path already has text, so the tail joins on after the "…N…" mark without special
  // handling.
  const auto append = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      if (!path.empty()) path += '>';
      path += segments[k];
    }
  };
  if (segments.size() <= kPathHead + kPathTail) {
    append(0, segments.size());
  } else {
    append(0, kPathHead);
    // With 20 names, the first 8 are followed by ">…4…" and then the last 8. The count is at least
    // 1 here, since 16 names or fewer are printed in full.
    path += ">\u2026" + std::to_string(segments.size() - kPathHead - kPathTail) + "\u2026";
    append(segments.size() - kPathTail, segments.size());
  }
  return path;
}

}  // namespace

std::string export_box_lines(const ViewDocument& document) {
  std::ostringstream out;
  write_box_lines(document, out);
  // Calling `str()` on an rvalue stream moves the text out instead of copying it.
  return std::move(out).str();
}

// The empty braces make an empty function, so each box comes from the document's own geometry.
void write_box_lines(const ViewDocument& document, std::ostream& out) { write_box_lines(document, out, {}); }

// Writes one JSON object per line for the root and each element below it. `box_of` may replace an
// element's box; where it is empty or answers none, the placed geometry stands. The four numbers
// always come from the same source.
void write_box_lines(const ViewDocument& document, std::ostream& out,
                     const std::function<std::optional<base::Rect>(NodeId)>& box_of) {
  struct Item {
    NodeId id;
    std::size_t depth;  // the number of tag names in its path
    std::string segment;
  };
  // The root must be in the document's map, because `at` throws for a missing id. Children are
  // looked up with `find` before they are pushed, so the later `at` calls find them.
  std::vector<Item> work{{document.root, 1, std::string(document.nodes.at(document.root).tag.as_str())}};
  std::vector<std::string> segments;
  std::size_t index = 0;
  while (!work.empty()) {
    Item item = std::move(work.back());
    work.pop_back();
    // `segments` is shared by the whole walk. Parents come before children, so its first depth - 1
    // names are this item's ancestors; what an earlier, deeper branch left is cut off. After html,
    // body, div:0, p, the item div:1 at depth 3 cuts back to html, body and adds itself.
    segments.resize(item.depth - 1);
    segments.push_back(std::move(item.segment));
    const ViewNode& node = document.nodes.at(item.id);
    base::json::Json line = base::json::Json::object();
    // Numbers the lines from 0 in output order; it is not the node id.
    line["i"] = index++;
    line["tag"] = std::string(node.tag.as_str());
    line["path"] = path_text(segments);
    const NodeGeometry& placed = geometry(document, item.id);
    // An empty `std::function` throws when called, hence the test first.
    const std::optional<base::Rect> given = box_of ? box_of(item.id) : std::nullopt;
    line["x"] = given ? given->x : placed.x;
    line["y"] = given ? given->y : placed.y;
    line["w"] = given ? given->width : placed.width;
    line["h"] = given ? given->height : placed.height;
    out << base::json::to_text(line) << '\n';

    // Counting needs a pass of its own: whether the first div gets a suffix depends on whether
    // another div follows it.
    std::unordered_map<std::string_view, std::size_t> totals;
    std::vector<NodeId> elements;
    for (NodeId child : node.children) {
      const auto found = document.nodes.find(child);
      // Text, comments and ids without a node get no line and do not count towards the numbering.
      if (found == document.nodes.end() || !found->second.kind.is_element()) continue;
      elements.push_back(child);
      ++totals[found->second.tag.as_str()];
    }
    std::unordered_map<std::string_view, std::size_t> seen;
    std::vector<Item> children;
    for (NodeId child : elements) {
      const std::string_view tag = document.nodes.at(child).tag.as_str();
      std::string segment(tag);
      // `operator[]` starts a new tag at 0, and the post-increment hands out the old count, so
      // same-tag siblings are numbered from 0.
      const std::size_t k = seen[tag]++;
      // Children div, p, div become "div:0", "p" and "div:1": a tag that is alone among its
      // siblings stays bare.
      if (totals[tag] > 1) segment += ":" + std::to_string(k);
      children.push_back({child, item.depth + 1, std::move(segment)});
    }
    // Reversed so that the first child is taken next. The cutting back of `segments` depends on
    // this depth-first order as well: a child must be handled while its parent's path is still in
    // place.
    for (auto it = children.rbegin(); it != children.rend(); ++it) work.push_back(std::move(*it));
  }
}


}  // namespace morva::web
