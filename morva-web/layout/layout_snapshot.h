// A plain JSON picture of a laid-out live document: every node in document order with its parent, children,
// kind, box and a digest of its computed style written as CSS text. The window runner writes it after a page's
// first load as "initial-load.json"; `morva-layout` prints it for a page. Diagnostics and layout comparison
// read it, nothing reads it back.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/geometry.h"
#include "morva-css/values/color.h"
#include "morva-css/values/length.h"
#include "morva-web/dom/view_node.h"

namespace morva::web {

class ViewDocument;

// Filled by the caller: the viewport the document was laid out for and its scale factor.
struct ExportMetadata {
  float viewport_width = 0.0f;
  float viewport_height = 0.0f;
  float measurement_scale = 1.0f;

  friend bool operator==(const ExportMetadata&, const ExportMetadata&) = default;
};

// The node's x, y, width and height as layout left them.
struct ExportLayoutBox {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  friend bool operator==(const ExportLayoutBox&, const ExportLayoutBox&) = default;
};

struct ExportSides {
  std::string top;
  std::string right;
  std::string bottom;
  std::string left;

  friend bool operator==(const ExportSides&, const ExportSides&) = default;
};

struct ExportCorners {
  std::string top_left;
  std::string top_right;
  std::string bottom_right;
  std::string bottom_left;

  friend bool operator==(const ExportCorners&, const ExportCorners&) = default;
};

// The computed style as CSS texts, written in this field order.
struct ExportComputedStyle {
  std::string display;
  std::string position;
  std::string float_;
  std::string visibility;
  std::string overflow_x;
  std::string overflow_y;
  std::string box_sizing;
  ExportSides margin;
  ExportSides padding;
  ExportSides border_width;
  ExportSides border_style;
  ExportSides border_color;
  ExportCorners border_radius;
  std::string min_width;
  std::string max_width;
  std::string min_height;
  std::string max_height;
  std::string color;
  std::string background_color;
  std::string opacity;
  std::string font_size;
  std::string font_family;
  std::string font_weight;
  std::string line_height;
  std::string text_align;
  std::string white_space;
  std::string z_index;
  std::string flex_direction;
  std::string flex_grow;
  std::string flex_shrink;
  std::string flex_basis;
  std::string align_items;
  std::string justify_content;
  std::optional<std::string> transform;  // the functions joined by one space; none without any

  friend bool operator==(const ExportComputedStyle&, const ExportComputedStyle&) = default;
};

// Written as {"type": "element" | "text" | "comment", "data": {...}}.
struct ExportNodeKind {
  NodeKind::Type type = NodeKind::Type::Element;
  std::string tag;                                              // elements
  std::vector<std::pair<std::string, std::string>> attributes;  // elements, ascending by name bytes
  std::string text;                                             // text and comments

  friend bool operator==(const ExportNodeKind&, const ExportNodeKind&) = default;
};

struct ExportNode {
  NodeId id = 0;
  std::optional<NodeId> parent;
  std::vector<NodeId> children;
  ExportNodeKind kind;
  std::optional<ExportLayoutBox> layout;
  std::optional<ExportComputedStyle> style;

  friend bool operator==(const ExportNode&, const ExportNode&) = default;
};

struct ExportDocument {
  std::uint32_t schema_version = 1;
  ExportMetadata metadata;
  NodeId root_id = 0;
  std::vector<ExportNode> nodes;  // document order, the root first

  friend bool operator==(const ExportDocument&, const ExportDocument&) = default;
};

// The snapshot of `document` with the metadata left at its defaults for the caller to set. Nodes the node map
// does not hold are left out with their subtrees.
[[nodiscard]] ExportDocument build_export_document(const ViewDocument& document);

// The snapshot as pretty-printed JSON (two-space indent).
[[nodiscard]] std::string export_document_json(const ExportDocument& snapshot);

// The border box of every element in document order, one JSON line each: {"i", "tag", "path", "x", "y", "w",
// "h"}, the form a reference browser's getBoundingClientRect dump takes. The path joins the tag names from the
// root with ">", each with ":k" (its index among its parent's element children of that tag) unless it is the
// only one; a path deeper than 16 tag names keeps its first and last 8, with "…N…" for the N left out, so the
// text grows with the page, not with the square of its depth. Elements that are not rendered give zeros.
[[nodiscard]] std::string export_box_lines(const ViewDocument& document);
// The same lines written to `out` as they are made, so that the whole text is never held at once.
void write_box_lines(const ViewDocument& document, std::ostream& out);
// The same with the box of each element given by `box_of` where it answers one (a box after transforms, as a
// page's getBoundingClientRect reads it); where it answers nothing the laid-out border box is written.
void write_box_lines(const ViewDocument& document, std::ostream& out,
                     const std::function<std::optional<base::Rect>(NodeId)>& box_of);

// A number rounded to two decimals (halves away from zero): an integral result without a decimal point ("3"),
// otherwise the shortest decimal that reads back as the same float ("1.5", "33.33").
[[nodiscard]] std::string export_number_text(float value);
// "0" when the rounded value is 0, else the number text and "px".
[[nodiscard]] std::string export_px_text(float value);
// Lengths with their unit ("8px", "1.5em", "0"), percentages ("50%"), calc sums ("calc(50% - 10px)") and, for
// the auto form, "auto", "fit-content", "max-content", "min-content".
[[nodiscard]] std::string export_length_text(const css::Length& value);
[[nodiscard]] std::string export_length_text(const css::LengthPercentage& value);
[[nodiscard]] std::string export_length_text(const css::LengthPercentageAuto& value);
// "rgb(r, g, b)" when opaque, else "rgba(r, g, b, A)" with A = alpha / 255 as a number text.
[[nodiscard]] std::string export_color_text(const css::Color& color);

}  // namespace morva::web
