// The keyword tables: their sizes and orders, name lookups, reading and writing.
#include <string>

#include "json_test_support.h"
#include "morva-css/values/values.h"

namespace morva::css {
namespace {

using testing::expect_accepted;
using testing::read_error;
using testing::read_ok;
using testing::written;

// The numeric value of an enumerator is its place in the table, counted from 0. With 21 names the
// last is number 20.
TEST(Keywords, DisplayNamesAndNumbers) {
  EXPECT_EQ(keyword_count<Display>(), 21u);
  // Here none is followed by contents, flow_root and inline_table, so a name inserted ahead of it
  // would shift these numbers.
  EXPECT_EQ(static_cast<int>(Display::None), 17);
  EXPECT_EQ(static_cast<int>(Display::Contents), 18);
  EXPECT_EQ(written(Display::None), R"("none")");
  EXPECT_EQ(written(Display::Contents), R"("contents")");
  EXPECT_EQ(written(Display::FlowRoot), R"("flow_root")");
  EXPECT_EQ(read_error<Display>(R"("inline-block")"),
            "unknown variant `inline-block`, expected one of `block`, `inline`, `inline_block`, `flex`, "
            "`inline_flex`, `grid`, `inline_grid`, `table`, `table_row`, `table_cell`, `table_header_group`, "
            "`table_row_group`, `table_footer_group`, `table_caption`, `table_column`, `table_column_group`, "
            "`list_item`, `none`, `contents`, `flow_root`, `inline_table`");
  // The names use underscores and lower case, so the hyphenated CSS spelling is refused, and so is
  // a capital letter.
  for (const char* refused : {R"("list-item")", R"("table-row-group")", R"("Block")"}) {
    EXPECT_NE(read_error<Display>(refused), "<accepted>") << refused;
  }
}

// The rows are matched to the enumerations by type name through the macro list, so a new row needs
// only the name, the count and the two end names.
TEST(Keywords, TablesHoldTheirNamesInDeclarationOrder) {
  struct Expected {
    std::string_view type;
    std::size_t count;
    std::string_view first;
    std::string_view last;
  };
  // One row per enumeration whose order carries meaning elsewhere (numbers, "none" last, defaults).
  const Expected expected[] = {
      {"CursorKind", 24, "auto", "none"},
      {"ListStyleType", 10, "disc", "none"},
      {"BlendMode", 16, "normal", "luminosity"},
      {"TouchAction", 10, "auto", "manipulation"},
      {"Hyphens", 3, "none", "auto"},
      {"PositionTryOrder", 1, "normal", "normal"},
      {"MaskMode", 3, "match_source", "alpha"},
      {"Clear", 4, "none", "both"},
      {"AlignItemsSpecified", 2, "Normal", "Explicit"},
      {"TimelineAxis", 4, "block", "y"},
  };
  // Counts the rows that found their enumeration. Without it, a misspelt type name in the table
  // would match nothing and the test would still pass.
  std::size_t checked = 0;
  std::size_t types = 0;
// Expands once per enumeration and turns the type into text with #Type to find its row. Types
// without a row are still counted but not checked further. The LIST argument is required by the
// macro list and is not used here.
#define CHECK_TABLE(Type, LIST)                                  \
  ++types;                                                       \
  for (const Expected& e : expected) {                           \
    if (e.type != #Type) continue;                               \
    ++checked;                                                   \
    const auto names = keyword_names<Type>();                    \
    EXPECT_EQ(names.size(), e.count) << #Type;                   \
    EXPECT_EQ(names.front(), e.first) << #Type;                  \
    EXPECT_EQ(names.back(), e.last) << #Type;                    \
  }
  MORVA_CSS_KEYWORD_TYPES(CHECK_TABLE)
#undef CHECK_TABLE
  EXPECT_EQ(checked, std::size(expected));
  // The total number of enumerations in the macro list, which changes when one is added or
  // removed.
  EXPECT_EQ(types, 111u);
  // The two enumerations are separate types, but their Right members must share one number.
  EXPECT_EQ(static_cast<int>(Float::Right), static_cast<int>(Clear::Right));
}

// Lookups by name work without any JSON around them and return either the enumerator or the
// failure.
TEST(Keywords, NameLookupsMatchExactly) {
  EXPECT_EQ(match_variant<Display>("inline_block").value(), Display::InlineBlock);
  EXPECT_EQ(match_variant<TouchAction>("pan_x_pan_y").value(), TouchAction::PanXPanY);
  // A combined name has one accepted order: pan_x_pan_y is known, while pan_y_pan_x is not treated
  // as the same pair.
  EXPECT_EQ(match_variant<TouchAction>("pan_y_pan_x").error().message(),
            "unknown variant `pan_y_pan_x`, expected one of `auto`, `none`, `pan_x`, `pan_y`, `pinch_zoom`, "
            "`pan_x_pan_y`, `pan_x_pinch_zoom`, `pan_y_pinch_zoom`, `pan_x_pan_y_pinch_zoom`, `manipulation`");
  // The JSON reader and the direct lookup must give the same message for the same unknown name.
  EXPECT_EQ(read_error<TouchAction>(R"("pan_y_pan_x")"), match_variant<TouchAction>("pan_y_pan_x").error().message());
  EXPECT_EQ(read_ok<TouchAction>(R"({"pan_x_pan_y_pinch_zoom": null})"), TouchAction::PanXPanYPinchZoom);
  EXPECT_EQ(auto_none_from_name("none").value(), AutoNone::None);
  EXPECT_EQ(auto_none_from_name("isolate").error().message(), "unknown variant `isolate`, expected `auto` or `none`");
  // For types whose alternatives carry values, the lookup yields just the kind, so skew_x is found
  // here without its angle.
  EXPECT_EQ(TransformFunction::match_variant("skew_x").value(), TransformFunction::Kind::SkewX);
  EXPECT_EQ(GridTrackSize::match_variant("minmax").error().message(),
            "unknown variant `minmax`, expected one of `auto`, `min_content`, `max_content`, `fr`, `px`, "
            "`minmax_px_fr`, `minmax_px_px`, `minmax_auto_max`, `minmax_px_auto`");
  EXPECT_EQ(TextEmphasisStyle::match_variant("open").value(), TextEmphasisFill::Open);
}

// These names are compared exactly too, so the lower-case spelling that other tables use is
// refused here.
TEST(Keywords, OnlyAlignItemsSpecifiedUsesUpperCamelNames) {
  EXPECT_EQ(read_ok<AlignItemsSpecified>(R"("Explicit")"), AlignItemsSpecified::Explicit);
  EXPECT_EQ(read_ok<AlignItemsSpecified>(R"("Normal")"), AlignItemsSpecified::Normal);
  EXPECT_EQ(read_error<AlignItemsSpecified>(R"("explicit")"),
            "unknown variant `explicit`, expected `Normal` or `Explicit`");
  EXPECT_EQ(read_error<AlignItemsSpecified>(R"("normal")"), "unknown variant `normal`, expected `Normal` or `Explicit`");
  EXPECT_EQ(written(AlignItemsSpecified::Explicit), R"("Explicit")");
}

// Similar properties may have separate tables, and a name accepted by one must not leak into
// another. For example, text is valid for BackgroundClip but not for BackgroundOrigin, and stretch
// is valid for AlignContent but not for JustifyContent.
TEST(Keywords, FieldsThatShareOrSplitTypes) {
  expect_accepted<BreakBetween>({R"("column")"});
  EXPECT_EQ(read_error<OverflowKind>(R"("contain")"),
            "unknown variant `contain`, expected one of `visible`, `hidden`, `clip`, `scroll`, `auto`");
  EXPECT_EQ(read_error<BackgroundOrigin>(R"("text")"),
            "unknown variant `text`, expected one of `border_box`, `padding_box`, `content_box`");
  expect_accepted<BackgroundClip>({R"("text")"});
  // The blend mode is spelt color_blend in JSON, and the shorter color is refused.
  EXPECT_EQ(read_ok<BlendMode>(R"("color_blend")"), BlendMode::ColorBlend);
  EXPECT_NE(read_error<BlendMode>(R"("color")"), "<accepted>");
  // This type reads one keyword, so a list holding a valid name is still refused.
  EXPECT_EQ(read_error<BackgroundAttachment>(R"(["scroll"])"), "invalid type: sequence, expected string or map");
  EXPECT_EQ(read_error<Direction>(R"("RTL")"), "unknown variant `RTL`, expected `ltr` or `rtl`");
  EXPECT_EQ(read_error<JustifyContent>(R"("stretch")"),
            "unknown variant `stretch`, expected one of `flex_start`, `flex_end`, `center`, `space_between`, "
            "`space_around`, `space_evenly`");
  expect_accepted<AlignContent>({R"("stretch")"});
  expect_accepted<FontVariantEastAsian>({R"("jis04")"});
  EXPECT_NE(read_error<FontVariantEastAsian>(R"("jis2004")"), "<accepted>");
  expect_accepted<TextBoxEdge>({R"("ideographic_ink")"});
  EXPECT_NE(read_error<FontVariantCaps>(R"("small-caps")"), "<accepted>");
  EXPECT_NE(read_error<AutoNone>(R"("isolate")"), "<accepted>");
  EXPECT_EQ(read_ok<FontSmoothing>(R"("none")"), FontSmoothing::None);
  // Both names are accepted but stay distinct values, so none must not be folded into auto.
  EXPECT_NE(read_ok<FontSmoothing>(R"("none")"), read_ok<FontSmoothing>(R"("auto")"));
}

}  // namespace
}  // namespace morva::css
