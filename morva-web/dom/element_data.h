// What the engine derives once from an element's attributes (`ElementData`), and the payloads of script,
// style, linked style-sheet and inline svg elements. Text and comment nodes carry none of these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "morva-web/dom/optional_string.h"
#include "morva-web/dom/stylesheet_rules.h"
#include "morva-web/util/named_enum.h"

namespace morva::web {

#define MORVA_WEB_LIST_KIND(X) X(Unordered) X(Ordered)
MORVA_WEB_NAMED_ENUM(ListKind, MORVA_WEB_LIST_KIND)

// Natural size of embedded content in CSS pixels; any of the three may be absent.
struct IntrinsicSize {
  std::optional<float> width;
  std::optional<float> height;
  std::optional<float> aspect_ratio;  // width / height

  friend bool operator==(const IntrinsicSize&, const IntrinsicSize&) = default;
};

struct Interaction {
  OptionalString href;     // an `a` element's "href", as written
  OptionalString onclick;  // the "onclick" attribute text
  bool focusable = false;
  std::optional<std::int32_t> tab_index;

  friend bool operator==(const Interaction&, const Interaction&) = default;
};

// Attribute-derived values of one element. Value-initialisation gives the defaults: everything absent or
// false, `list_start`, `colspan` and `rowspan` 1. Numbers hold the attribute's plain number (a unit or a
// percent sign leaves them absent); the `*_str`, align and svg paint fields keep the attribute text unparsed
// for the presentational hints and table layout to interpret.
struct ElementData {
  OptionalString id;
  OptionalString class_;
  OptionalString inline_style;
  OptionalString morva_view_id;
  OptionalString morva_node_id;
  OptionalString text;
  OptionalString url;
  OptionalString alt;
  OptionalString align;
  OptionalString bgcolor;
  OptionalString svg_fill;
  OptionalString svg_stroke;
  OptionalString svg_stroke_width;
  std::optional<float> cellpadding;
  std::optional<float> cellspacing;
  std::optional<float> attr_border;
  OptionalString valign;
  OptionalString attr_width_str;
  OptionalString attr_height_str;
  std::optional<float> attr_width;
  std::optional<float> attr_height;
  Interaction interaction;
  std::optional<ListKind> list_type;
  std::uint32_t list_start = 1;
  std::uint32_t colspan = 1;  // a cell's "colspan", a col or colgroup's "span"
  std::uint32_t rowspan = 1;
  OptionalString scope;
  OptionalString input_type;
  OptionalString value;
  OptionalString placeholder;
  OptionalString name;
  // A control's live value once a user or a script changed it (the value attribute is only its default), for
  // the selectors that read it (:placeholder-shown, :valid); kept by `ViewDocument::reflect_live_value`.
  OptionalString live_value;
  bool disabled = false;
  bool checked = false;
  bool readonly = false;
  std::optional<std::uint32_t> size;
  std::optional<std::uint32_t> rows;
  std::optional<std::uint32_t> cols;
  std::optional<float> min;
  std::optional<float> max;
  std::optional<float> low;
  std::optional<float> high;
  std::optional<float> optimum;
  bool autoplay = false;
  bool loop_ = false;
  bool muted = false;
  bool controls = false;
  OptionalString poster;
  std::optional<IntrinsicSize> poster_intrinsic;
  std::optional<IntrinsicSize> intrinsic;

  friend bool operator==(const ElementData&, const ElementData&) = default;
};

// The payload of a `script` element.
struct ScriptBody {
  std::optional<std::string> src;   // "src" as written
  std::optional<std::string> body;  // fetched text for `src`, else the inline text; none when empty or missing
  std::optional<std::string> type_attr;
  std::optional<std::string> nonce;
  std::optional<std::string> integrity;
  std::optional<std::string> crossorigin;
  bool async_attr = false;
  bool defer_attr = false;

  friend bool operator==(const ScriptBody&, const ScriptBody&) = default;
};

// The sheet of a `style` element, of a `link` element that names a style sheet, or of a constructed sheet.
struct StyleSheetBody {
  std::optional<std::string> href;  // a link's "href"; none for style elements
  std::optional<std::string> media;
  std::optional<std::string> title;
  std::optional<std::string> type_attr;
  bool disabled = false;
  bool constructed = false;  // made by script; false for every sheet built from markup
  std::optional<std::string> body;
  std::vector<StyleSheetRule> rules;  // parsed from `body`; empty when there is none

  friend bool operator==(const StyleSheetBody&, const StyleSheetBody&) = default;
};

// The serialised markup of an inline `svg` element and its subtree, with the SVG namespace declared.
struct InlineSvgBody {
  std::string markup;

  friend bool operator==(const InlineSvgBody&, const InlineSvgBody&) = default;
};

}  // namespace morva::web
