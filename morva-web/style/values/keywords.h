// Keyword-valued longhands: parsers that accept one keyword out of a fixed list and keep the keyword as
// `Keyword` text (the cascade turns the text into computed values), and the few longhands whose value is kept
// as free text or is checked by a small rule of its own (touch-action, container-name, clip-path).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morva-web/style/values/property_value.h"

namespace morva::web {

// `Keyword` holding a copy of `text`.
[[nodiscard]] inline PropertyValue keyword_value(std::string_view text) {
  return PropertyValue{PropertyValue::Keyword{std::string(text)}};
}

// The keyword rows, each described once: the parser's name, then every keyword it accepts, exactly as it must
// be written. Matching is byte for byte on the trimmed value (letter case counts; a phrase matches only with
// one U+0020 between its words). No row holds a CSS-wide keyword: declaration expansion takes those first.
#define MORVA_KEYWORD_ROWS(ROW)                                                                                   \
  ROW(parse_visibility, "visible", "hidden", "collapse")                                                         \
  ROW(parse_font_smoothing, "auto", "none", "antialiased", "subpixel-antialiased")                               \
  ROW(parse_osx_font_smoothing, "auto", "grayscale")                                                             \
  ROW(parse_overflow, "visible", "hidden", "clip", "scroll", "auto")                                             \
  ROW(parse_object_fit, "fill", "contain", "cover", "none", "scale-down")                                        \
  ROW(parse_cursor, "auto", "default", "none", "context-menu", "help", "pointer", "progress", "wait", "cell",    \
      "crosshair", "text", "vertical-text", "alias", "copy", "move", "no-drop", "not-allowed", "grab",           \
      "grabbing", "all-scroll", "col-resize", "row-resize", "n-resize", "e-resize", "s-resize", "w-resize",      \
      "ne-resize", "nw-resize", "se-resize", "sw-resize", "ew-resize", "ns-resize", "nesw-resize",               \
      "nwse-resize", "zoom-in", "zoom-out")                                                                      \
  ROW(parse_pointer_events, "auto", "none", "all")                                                               \
  ROW(parse_user_select, "auto", "none", "text", "all")                                                          \
  ROW(parse_appearance, "auto", "none", "button", "textfield")                                                   \
  ROW(parse_resize, "none", "both", "horizontal", "vertical")                                                    \
  ROW(parse_isolation, "auto", "isolate")                                                                        \
  ROW(parse_field_sizing, "fixed", "content")                                                                    \
  ROW(parse_caption_side, "top", "bottom")                                                                       \
  ROW(parse_mask_repeat, "repeat", "repeat-x", "repeat-y", "no-repeat")                                          \
  ROW(parse_mask_clip, "border-box", "padding-box", "content-box", "text", "no-clip")                            \
  ROW(parse_border_style, "none", "hidden", "dotted", "dashed", "solid", "double", "groove", "ridge", "inset",   \
      "outset")                                                                                                  \
  ROW(parse_container_type, "normal", "size", "inline-size")                                                     \
  ROW(parse_position, "static", "relative", "absolute", "fixed", "sticky")                                       \
  ROW(parse_float, "none", "left", "right", "inline-start", "inline-end")                                        \
  ROW(parse_clear, "none", "left", "right", "both", "inline-start", "inline-end")                                \
  ROW(parse_flex_direction, "row", "row-reverse", "column", "column-reverse")                                    \
  ROW(parse_flex_wrap, "nowrap", "wrap", "wrap-reverse")                                                         \
  ROW(parse_justify_content, "start", "end", "center", "stretch", "flex-start", "flex-end", "space-between",     \
      "space-around", "space-evenly")                                                                            \
  ROW(parse_align_content, "start", "end", "center", "stretch", "flex-start", "flex-end", "space-between",       \
      "space-around", "space-evenly")                                                                            \
  ROW(parse_align_items, "normal", "start", "end", "center", "stretch", "flex-start", "flex-end", "baseline")    \
  ROW(parse_grid_auto_flow, "row", "column", "dense", "row dense", "column dense")                               \
  ROW(parse_text_align, "left", "right", "center", "justify", "start", "end")                                    \
  ROW(parse_text_decoration_line, "none", "underline", "overline", "line-through", "blink")                      \
  ROW(parse_text_decoration_style, "solid", "double", "dotted", "dashed", "wavy")                                \
  ROW(parse_text_transform, "none", "capitalize", "uppercase", "lowercase", "full-width")                        \
  ROW(parse_white_space, "normal", "nowrap", "pre", "pre-wrap", "pre-line", "break-spaces")                      \
  ROW(parse_text_overflow, "clip", "ellipsis")                                                                   \
  ROW(parse_word_break, "normal", "break-all", "keep-all", "break-word")                                         \
  ROW(parse_overflow_wrap, "normal", "anywhere", "break-word")                                                   \
  ROW(parse_text_wrap_mode, "wrap", "nowrap")                                                                    \
  ROW(parse_text_wrap_style, "auto", "balance", "stable", "pretty")                                              \
  ROW(parse_font_style, "normal", "italic", "oblique")                                                           \
  /* The box keywords. `display` keeps "-webkit-box", which the cascade maps onto block; no two-word forms. */    \
  ROW(parse_display, "block", "inline", "inline-block", "flex", "inline-flex", "grid", "inline-grid", "none",    \
      "contents", "flow-root", "list-item", "table", "inline-table", "table-row", "table-cell", "table-column",  \
      "table-caption", "table-row-group", "table-header-group", "table-footer-group", "table-column-group",      \
      "-webkit-box")                                                                                            \
  ROW(parse_box_orient, "vertical", "horizontal", "inline-axis", "block-axis")                                   \
  ROW(parse_table_layout, "auto", "fixed")                                                                       \
  ROW(parse_box_sizing, "content-box", "border-box")

#define MORVA_DECLARE_KEYWORD_PARSER(name, ...) [[nodiscard]] std::optional<PropertyValue> name(std::string_view value);
MORVA_KEYWORD_ROWS(MORVA_DECLARE_KEYWORD_PARSER)
#undef MORVA_DECLARE_KEYWORD_PARSER

// One row of the table above: its parser and its keywords, for checks that walk every row.
struct KeywordRow {
  LonghandParser parse;
  std::span<const std::string_view> keywords;
};
[[nodiscard]] std::span<const KeywordRow> keyword_rows();

// Whether `word` is one of `words`, byte for byte.
[[nodiscard]] constexpr bool is_one_of(std::string_view word, std::span<const std::string_view> words) {
  for (const std::string_view w : words) {
    if (w == word) return true;
  }
  return false;
}

// `Keyword` holding the trimmed value when it is one of `keywords`, byte for byte; nothing otherwise.
[[nodiscard]] std::optional<PropertyValue> parse_keyword_of(std::string_view value,
                                                            std::span<const std::string_view> keywords);

// `align-self`, `justify-self`: exactly "auto" is `Auto`; anything else is read as `align-items` reads it.
[[nodiscard]] std::optional<PropertyValue> parse_align_self(std::string_view value);

// `grid-auto-rows`, `grid-auto-columns`: exactly "auto" is `Auto`; any other text, the empty text included, is
// kept as `Keyword` for the grid code to read track sizes from.
[[nodiscard]] std::optional<PropertyValue> parse_grid_auto_track(std::string_view value);

// The longhands whose value is read later by the stage that applies it (font-family, shadows, filters,
// content, transform-origin, animation-name, transition-property, font feature and variant settings): any
// non-blank text, trimmed, as `Keyword`.
[[nodiscard]] std::optional<PropertyValue> parse_free_text(std::string_view value);

// "auto", "none", "manipulation"; or any mix of "pan-x", "pan-y" and "pinch-zoom", repeats allowed, rebuilt
// in that fixed order ('pinch-zoom pan-x' gives 'pan-x pinch-zoom').
[[nodiscard]] std::optional<PropertyValue> parse_touch_action(std::string_view value);

// One container name: non-empty, no white space and no "/". "none" is a name like any other.
[[nodiscard]] std::optional<PropertyValue> parse_container_name(std::string_view value);

// "none", or 'inset(' one to four lengths or percentages [' round ' radii] ')', kept whole as text; the radii
// are not checked. Other shapes and references are not supported.
[[nodiscard]] std::optional<PropertyValue> parse_clip_path(std::string_view value);

}  // namespace morva::web
