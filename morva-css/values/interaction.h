// Interaction and generated-content values: caret and accent colours, scrollbar colours and the
// `content` property's items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "morva-css/values/color.h"
#include "morva-css/values/keywords.h"

namespace morva::css {

#define MORVA_CSS_CARET_COLOR_KIND(KW) KW(Auto, "auto") KW(Color, "color")

struct CaretColor {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_CARET_COLOR_KIND)

  Kind kind = Kind::Auto;
  css::Color color;  // Color

  [[nodiscard]] static constexpr CaretColor of(css::Color c) { return CaretColor{Kind::Color, c}; }

  friend constexpr bool operator==(const CaretColor& a, const CaretColor& b) {
    return a.kind == b.kind && (a.kind == Kind::Auto || a.color == b.color);
  }
};

// `accent_color` has the same two forms as `caret_color`.
using AccentColor = CaretColor;

struct ScrollbarColor {
  Color thumb;
  Color track;

  friend constexpr bool operator==(const ScrollbarColor&, const ScrollbarColor&) = default;
};

#define MORVA_CSS_CONTENT_ITEM_KIND(KW)                                                         \
  KW(String, "string") KW(Attr, "attr") KW(Url, "url") KW(Counter, "counter") KW(Counters, "counters") \
  KW(OpenQuote, "open_quote") KW(CloseQuote, "close_quote") KW(NoOpenQuote, "no_open_quote")          \
  KW(NoCloseQuote, "no_close_quote")

// One piece of generated content.
struct ContentItem {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_CONTENT_ITEM_KIND)

  Kind kind = Kind::OpenQuote;
  std::string text;       // String: the literal text; Attr: the attribute name; Url: the image address
  std::string name;       // Counter, Counters: the counter's name
  std::string separator;  // Counters
  ListStyleType style = ListStyleType::Decimal;  // Counter, Counters

  friend bool operator==(const ContentItem& a, const ContentItem& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::String:
      case Kind::Attr:
      case Kind::Url: return a.text == b.text;
      case Kind::Counter: return a.name == b.name && a.style == b.style;
      case Kind::Counters: return a.name == b.name && a.separator == b.separator && a.style == b.style;
      default: return true;
    }
  }
};

#define MORVA_CSS_CONTENT_VALUE_KIND(KW) KW(Normal, "normal") KW(None, "none") KW(Items, "items")

struct ContentValue {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_CONTENT_VALUE_KIND)

  Kind kind = Kind::Normal;
  std::vector<ContentItem> items;  // Items; an empty list is allowed and differs from None

  friend bool operator==(const ContentValue& a, const ContentValue& b) {
    return a.kind == b.kind && (a.kind != Kind::Items || a.items == b.items);
  }
};

MORVA_CSS_VARIANT_KIND_TRAITS(CaretColor, MORVA_CSS_CARET_COLOR_KIND)
MORVA_CSS_VARIANT_KIND_TRAITS(ContentItem, MORVA_CSS_CONTENT_ITEM_KIND)
MORVA_CSS_VARIANT_KIND_TRAITS(ContentValue, MORVA_CSS_CONTENT_VALUE_KIND)

}  // namespace morva::css
