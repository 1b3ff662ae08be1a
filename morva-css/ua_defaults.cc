/*
 * Looks up browser default styles for an HTML tag in one constant table and can write them into a
 * ComputedStyle. Each row holds a display value and three small codes, which switch functions
 * expand into margins, paddings and the remaining changes for that tag. Callers can ask for
 * display, margin or padding alone, or have everything applied at once with font sizes worked out
 * from a base size they pass in. A tag without a row is treated as a block with zero margins and
 * paddings. The index over the table is built on the first lookup and only read after that.
 */
#include "morva-css/ua_defaults.h"

#include <cstdint>
#include <unordered_map>

namespace morva::css {

namespace {

// Codes stand in for the lengths so that rows stay short and tags can share a set. A new code also
// needs a case in margins_of; without one it ends up with zero margins.
enum class MarginSet : std::uint8_t { Zero, Body, H1, H2, H3, H4, H5, H6, Paragraph, Indented, Dd, Fieldset, Hr };
// Expanded by paddings_of under the same rule: a code without a case gives zero padding.
enum class PaddingSet : std::uint8_t { Zero, List, Fieldset, Legend, Control, Button };
// A row carries just one of these, so a tag that needs several changes gets a code of its own: Th
// covers bold, centring and vertical alignment together. A code without a case in
// apply_tag_defaults changes nothing.
enum class TagDefaults : std::uint8_t {
  None, H1, H2, H3, H4, H5, H6, Bold, Italic, Underline, LineThrough, Code, Pre, Small, Sub, Sup, Link, Th, Td,
  Caption, Disc, Decimal, Hr, Table, Fieldset, Button, Input, Select, Textarea, Replaced
};

// The table fills these members by position, so reordering them would break the rows. Trailing
// members may be left out: {"tr", D::TableRow} gets zero margins and paddings and no further
// defaults.
struct UaRow {
  std::string_view name;
  Display display = Display::Block;
  MarginSet margin = MarginSet::Zero;
  PaddingSet padding = PaddingSet::Zero;
  TagDefaults defaults = TagDefaults::None;
};

using D = Display;
using M = MarginSet;
using P = PaddingSet;
using T = TagDefaults;

// Every tag that differs from the fallback (block, zero margins and paddings, nothing more) in any table.
constexpr UaRow kRows[] = {
    {"div"}, {"header"}, {"footer"}, {"nav"}, {"main"}, {"article"}, {"section"}, {"aside"}, {"details"},
    {"summary"}, {"figcaption"}, {"dialog"}, {"hgroup"}, {"search"}, {"dt"}, {"form"}, {"html"},
    {"p", D::Block, M::Paragraph},
    {"h1", D::Block, M::H1, P::Zero, T::H1},
    {"h2", D::Block, M::H2, P::Zero, T::H2},
    {"h3", D::Block, M::H3, P::Zero, T::H3},
    {"h4", D::Block, M::H4, P::Zero, T::H4},
    {"h5", D::Block, M::H5, P::Zero, T::H5},
    {"h6", D::Block, M::H6, P::Zero, T::H6},
    {"body", D::Block, M::Body},
    {"blockquote", D::Block, M::Indented},
    {"figure", D::Block, M::Indented},
    {"pre", D::Block, M::Zero, P::Zero, T::Pre},
    {"address", D::Block, M::Zero, P::Zero, T::Italic},
    {"ul", D::Block, M::Paragraph, P::List, T::Disc},
    {"menu", D::Block, M::Paragraph, P::List, T::Disc},
    {"ol", D::Block, M::Paragraph, P::List, T::Decimal},
    {"dl", D::Block, M::Paragraph},
    {"dd", D::Block, M::Dd},
    {"fieldset", D::Block, M::Fieldset, P::Fieldset, T::Fieldset},
    {"legend", D::Block, M::Zero, P::Legend},
    {"hr", D::Block, M::Hr, P::Zero, T::Hr},
    {"ins", D::Block, M::Zero, P::Zero, T::Underline},
    {"del", D::Block, M::Zero, P::Zero, T::LineThrough},
    {"span", D::Inline}, {"mark", D::Inline}, {"abbr", D::Inline}, {"q", D::Inline}, {"kbd", D::Inline},
    {"samp", D::Inline}, {"var", D::Inline}, {"wbr", D::Inline}, {"label", D::Inline}, {"output", D::Inline},
    {"br", D::Inline},
    {"em", D::Inline, M::Zero, P::Zero, T::Italic},
    {"i", D::Inline, M::Zero, P::Zero, T::Italic},
    {"cite", D::Inline, M::Zero, P::Zero, T::Italic},
    {"dfn", D::Inline, M::Zero, P::Zero, T::Italic},
    {"strong", D::Inline, M::Zero, P::Zero, T::Bold},
    {"b", D::Inline, M::Zero, P::Zero, T::Bold},
    {"u", D::Inline, M::Zero, P::Zero, T::Underline},
    {"s", D::Inline, M::Zero, P::Zero, T::LineThrough},
    {"code", D::Inline, M::Zero, P::Zero, T::Code},
    {"small", D::Inline, M::Zero, P::Zero, T::Small},
    {"sub", D::Inline, M::Zero, P::Zero, T::Sub},
    {"sup", D::Inline, M::Zero, P::Zero, T::Sup},
    {"a", D::Inline, M::Zero, P::Zero, T::Link},
    {"img", D::Inline, M::Zero, P::Zero, T::Replaced},
    {"svg", D::Inline, M::Zero, P::Zero, T::Replaced},
    {"input", D::InlineBlock, M::Zero, P::Control, T::Input},
    {"select", D::InlineBlock, M::Zero, P::Control, T::Select},
    {"textarea", D::InlineBlock, M::Zero, P::Control, T::Textarea},
    {"canvas", D::InlineBlock, M::Zero, P::Zero, T::Replaced},
    {"video", D::InlineBlock, M::Zero, P::Zero, T::Replaced},
    {"audio", D::InlineBlock, M::Zero, P::Zero, T::Replaced},
    {"iframe", D::InlineBlock, M::Zero, P::Zero, T::Replaced},
    {"object", D::InlineBlock, M::Zero, P::Zero, T::Replaced},
    {"embed", D::InlineBlock, M::Zero, P::Zero, T::Replaced},
    {"button", D::InlineFlex, M::Zero, P::Button, T::Button},
    {"table", D::Table, M::Zero, P::Zero, T::Table},
    {"tr", D::TableRow},
    {"td", D::TableCell, M::Zero, P::Zero, T::Td},
    {"th", D::TableCell, M::Zero, P::Zero, T::Th},
    {"thead", D::TableHeaderGroup},
    {"tbody", D::TableRowGroup},
    {"tfoot", D::TableFooterGroup},
    {"caption", D::TableCaption, M::Zero, P::Zero, T::Caption},
    {"col", D::TableColumn},
    {"colgroup", D::TableColumnGroup},
    {"li", D::ListItem},
    {"head", D::None}, {"title", D::None}, {"meta", D::None}, {"link", D::None}, {"style", D::None},
    {"script", D::None}, {"template", D::None}, {"source", D::None}, {"noscript", D::None},
};

// Stands for any unknown tag. It lives in static storage because row_for hands out a reference to
// it.
constexpr UaRow kFallback{};

// The match is exact and case-sensitive, so "DIV" or an empty name gets the fallback. The
// reference returned points to static data and stays valid for the rest of the program.
const UaRow& row_for(std::string_view tag_name) {
  // A function-local static is initialised once, even when several threads make the first call
  // together. The keys are views of string literals, so no names are copied.
  static const std::unordered_map<std::string_view, const UaRow*> rows = [] {
    std::unordered_map<std::string_view, const UaRow*> map;
    // The row must be bound by reference, since the map keeps its address; the address of a loop
    // copy would dangle. If a name appeared twice, emplace would keep the first row.
    for (const UaRow& row : kRows) map.emplace(row.name, &row);
    return map;
  }();
  const auto found = rows.find(tag_name);
  return found == rows.end() ? kFallback : *found->second;
}

// Gives the sides in the order top, right, bottom, left.
Sides<LengthPercentageAuto> margins_of(MarginSet set) {
  using L = LengthPercentageAuto;
  const L zero = L::zero();
  // Vertical em margins over zero horizontal ones, as headings and paragraphs have.
  auto vertical_em = [&](float em) {
    // The em is not resolved here, so it follows the element's own font size. With a base of 16 an
    // h1 has a 32px font, and its 0.67em comes to 21.44px.
    const L v = L::from_length(Length::of(LengthUnit::Em, em));
    return Sides<L>{v, zero, v, zero};
  };
  switch (set) {
    case MarginSet::Zero: return Sides<L>::all(zero);
    case MarginSet::Body: return Sides<L>::all(L::px(8));
    // The factors grow from h1 to h6 while the heading fonts shrink, which evens out the gaps: h1
    // gets 0.67 × 2.0 = 1.34 times the base size and h6 gets 2.33 × 0.67, about 1.56.
    case MarginSet::H1: return vertical_em(0.67f);
    case MarginSet::H2: return vertical_em(0.83f);
    case MarginSet::H3: return vertical_em(1.0f);
    case MarginSet::H4: return vertical_em(1.33f);
    case MarginSet::H5: return vertical_em(1.67f);
    case MarginSet::H6: return vertical_em(2.33f);
    case MarginSet::Paragraph: return vertical_em(1.0f);
    case MarginSet::Indented: {
      const L v = L::from_length(Length::of(LengthUnit::Em, 1.0f));
      return Sides<L>{v, L::px(40), v, L::px(40)};
    }
    // The indent is always on the physical left; text direction plays no part here.
    case MarginSet::Dd: return Sides<L>{zero, zero, zero, L::px(40)};
    case MarginSet::Fieldset: return Sides<L>{zero, L::px(2), zero, L::px(2)};
    case MarginSet::Hr: return Sides<L>{L::px(8), zero, L::px(8), zero};
  }
  // Reached only by a value that has no case above.
  return Sides<L>::all(zero);
}

// Works like margins_of, with the same side order, but its type has no auto.
Sides<LengthPercentage> paddings_of(PaddingSet set) {
  using L = LengthPercentage;
  const L zero = L::px(0);
  auto em = [](float v) { return L::from_length(Length::of(LengthUnit::Em, v)); };
  switch (set) {
    case PaddingSet::Zero: return Sides<L>::all(zero);
    // The 40px on the left leave room for the list markers.
    case PaddingSet::List: return Sides<L>{zero, zero, zero, L::px(40)};
    // Top and bottom differ on purpose of layout: 0.35em above and 0.625em below, in ems of the
    // fieldset's own font.
    case PaddingSet::Fieldset: return Sides<L>{em(0.35f), em(0.75f), em(0.625f), em(0.75f)};
    case PaddingSet::Legend: return Sides<L>{zero, L::px(2), zero, L::px(2)};
    case PaddingSet::Control: return Sides<L>{L::px(2), L::px(6), L::px(2), L::px(6)};
    case PaddingSet::Button: return Sides<L>{L::px(4), L::px(12), L::px(4), L::px(12)};
  }
  return Sides<L>::all(zero);
}

constexpr float kBold = 700.0f;
// Turns a 16px base into exactly 13px.
constexpr float kSmallTextScale = 0.8125f;
// A single comma-separated list in order of preference, with the generic family last.
constexpr std::string_view kMonospaceFamily = "Consolas, Menlo, DejaVu Sans Mono, monospace";
constexpr Color kControlBorderGrey = Color::rgba(118, 118, 118);
constexpr Color kRuleGrey = Color::rgba(128, 128, 128);
constexpr Color kButtonFace = Color::rgba(239, 239, 239);

// Leaves the colours alone, so it can run before or after set_all_border_colors.
void set_all_borders(ComputedStyle& style, float width, BorderStyle border_style) {
  // Pointers let the loop change the style's own borders; a list of Border values would hold
  // copies.
  for (Border* side : {&style.border.top, &style.border.right, &style.border.bottom, &style.border.left}) {
    side->width = width;
    side->style = border_style;
  }
}

// Changes neither width nor style, so on its own it makes no border appear.
void set_all_border_colors(ComputedStyle& style, Color color) {
  for (Border* side : {&style.border.top, &style.border.right, &style.border.bottom, &style.border.left}) {
    side->color = color;
  }
}

// The size comes from the base passed in and not from the size already in the style, so applying
// it twice does not scale twice. A base of 16 gives 32 for h1 and 18.72 for h3.
void heading(ComputedStyle& style, float base_font_size, float scale) {
  style.font.size = base_font_size * scale;
  style.font.weight.value = kBold;
}

void monospace(ComputedStyle& style, float base_font_size) {
  style.font.size = base_font_size * kSmallTextScale;
  style.font.family = std::string(kMonospaceFamily);
}

// Sets just the fields its case names and leaves the others as they were in the style. Sizes are
// absolute results of base times a factor.
void apply_tag_defaults(ComputedStyle& style, TagDefaults defaults, float base, bool link_has_href) {
  switch (defaults) {
    case T::None: return;
    case T::H1: return heading(style, base, 2.0f);
    case T::H2: return heading(style, base, 1.5f);
    case T::H3: return heading(style, base, 1.17f);
    // The factor of 1.0 still matters: it resets the font size to the base and sets the bold
    // weight.
    case T::H4: return heading(style, base, 1.0f);
    case T::H5: return heading(style, base, 0.83f);
    case T::H6: return heading(style, base, 0.67f);
    case T::Bold: style.font.weight.value = kBold; return;
    case T::Italic: style.font.style = FontStyle::Italic; return;
    // Assigns the decoration, replacing any line already set instead of adding to it.
    case T::Underline: style.text.decoration = TextDecorationLine::Underline; return;
    case T::LineThrough: style.text.decoration = TextDecorationLine::LineThrough; return;
    case T::Code: return monospace(style, base);
    case T::Pre:
      monospace(style, base);
      style.text.white_space = WhiteSpace::Pre;
      return;
    case T::Small: style.font.size = base * kSmallTextScale; return;
    case T::Sub:
      style.font.size = base * kSmallTextScale;
      style.vertical_align = VerticalAlign{VerticalAlign::Kind::Sub};
      return;
    case T::Sup:
      style.font.size = base * kSmallTextScale;
      style.vertical_align = VerticalAlign{VerticalAlign::Kind::Super};
      return;
    case T::Link:
      // An anchor without an href keeps its colour and decoration, so it looks like the text
      // around it.
      if (!link_has_href) return;
      style.color = Color::rgba(0, 0, 238);
      style.text.decoration = TextDecorationLine::Underline;
      return;
    case T::Th:
      style.font.weight.value = kBold;
      style.text.align = TextAlign::Center;
      style.vertical_align = VerticalAlign{VerticalAlign::Kind::Middle};
      return;
    case T::Td: style.vertical_align = VerticalAlign{VerticalAlign::Kind::Middle}; return;
    case T::Caption: style.text.align = TextAlign::Center; return;
    case T::Disc: style.list_style_type = ListStyleType::Disc; return;
    case T::Decimal: style.list_style_type = ListStyleType::Decimal; return;
    case T::Hr:
      // The visible rule is this top border alone, and the other three sides are not touched. With
      // the zero height and the 8px margins of the hr row it takes up 8 + 1 + 8 = 17px vertically.
      style.border.top = Border{.width = 1.0f, .style = BorderStyle::Solid, .color = kRuleGrey};
      style.height = LengthPercentageAuto::px(0);
      return;
    // Sets colours only; a table's border widths and styles stay as they are.
    case T::Table: return set_all_border_colors(style, kRuleGrey);
    case T::Fieldset: return set_all_borders(style, 2.0f, BorderStyle::Groove);
    case T::Button:
      // Overwrites the display taken from the row. ua_default_display reads the row itself, so a
      // new display for buttons has to be entered in both places to stay consistent.
      style.display = Display::InlineFlex;
      style.box_sizing = BoxSizing::BorderBox;
      style.background_color = kButtonFace;
      style.text.align = TextAlign::Center;
      // Centres the label in the flex box, on the cross axis here and on the main axis in the next
      // statement.
      style.align_items = AlignItems::Center;
      style.justify_content = JustifyContent::Center;
      set_all_borders(style, 1.0f, BorderStyle::Solid);
      set_all_border_colors(style, kControlBorderGrey);
      return;
    case T::Select:
      // A select's width and height size its border box, as browsers have it; a text input's its content.
      style.box_sizing = BoxSizing::BorderBox;
      [[fallthrough]];
    case T::Input:
      set_all_borders(style, 2.0f, BorderStyle::Solid);
      set_all_border_colors(style, kControlBorderGrey);
      // Clip cuts off content that does not fit and offers no scrolling, whereas a textarea uses
      // auto and can scroll.
      style.overflow = Overflow2D{OverflowKind::Clip, OverflowKind::Clip};
      return;
    case T::Textarea:
      set_all_borders(style, 2.0f, BorderStyle::Solid);
      set_all_border_colors(style, kControlBorderGrey);
      style.overflow = Overflow2D{OverflowKind::Auto, OverflowKind::Auto};
      // Keeps typed spaces and line breaks but still wraps long lines.
      style.text.white_space = WhiteSpace::PreWrap;
      return;
    case T::Replaced: style.overflow = Overflow2D{OverflowKind::Clip, OverflowKind::Clip}; return;
  }
}

}  // namespace

// Reads the same row as apply_ua_element_defaults, so the two agree for a tag as long as its
// defaults case does not set display differently.
Display ua_default_display(std::string_view tag_name) { return row_for(tag_name).display; }

Sides<LengthPercentageAuto> ua_default_margin(std::string_view tag_name) {
  return margins_of(row_for(tag_name).margin);
}

Sides<LengthPercentage> ua_default_padding(std::string_view tag_name) {
  return paddings_of(row_for(tag_name).padding);
}

// The base size is used for font sizes only; em margins and paddings stay relative. The href flag
// matters just for rows with the Link code.
void apply_ua_element_defaults(ComputedStyle& style, std::string_view tag_name, float base_font_size,
                               bool link_has_href) {
  const UaRow& row = row_for(tag_name);
  // Display, margin and padding are overwritten for every tag, unknown ones included, so the
  // caller's own values for them must be set after this call.
  style.display = row.display;
  style.margin = margins_of(row.margin);
  style.padding = paddings_of(row.padding);
  // Has to come last, because a case may replace what the row has just set, as the button case
  // does with display.
  apply_tag_defaults(style, row.defaults, base_font_size, link_has_href);
}

}  // namespace morva::css
