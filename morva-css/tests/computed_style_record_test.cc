// The computed-style record itself: its field list and key lookup, its defaults, its equality and
// default test, and copying.
#include "morva-css/computed_style.h"

// Most of the engine includes the record; it must not bring the JSON library with it.
#if defined(INCLUDE_NLOHMANN_JSON_FWD_HPP_) || defined(INCLUDE_NLOHMANN_JSON_HPP_)
#error "computed_style.h pulls in the JSON library"
#endif

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace morva::css {
namespace {

// Pins down how the ComputedStyle record behaves through its own interface, without the JSON code.
// The tests share one numbering: the name list, `field_from_name`, `for_each_field` and
// `visit_field` must agree on the index of a field, with 309 standing for an unknown key. Equality
// and `is_default` are checked by changing fields of a fresh default record, so those cases rest
// on the defaults that the spot checks fix. The inheritance test at the end passes a filled parent
// to a child through `inherit_from`. Each test builds its own records, so the order of the tests
// does not matter.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The size is asserted first because the lines below index up to 305 and would read past the end
// of a shorter list. Inserting or moving a field shifts the indexes after it, and the numbers here
// must change with it.
TEST(ComputedStyleFields, ListHas309NamesInDeclarationOrder) {
  ASSERT_EQ(kComputedStyleFieldNames.size(), 309u);
  EXPECT_EQ(kComputedStyleFieldNames[0], "display");
  EXPECT_EQ(kComputedStyleFieldNames[1], "box_orient");
  EXPECT_EQ(kComputedStyleFieldNames[2], "line_clamp");
  EXPECT_EQ(kComputedStyleFieldNames[15], "float");  // the member is float_, the key is not
  EXPECT_EQ(kComputedStyleFieldNames[43], "font");
  EXPECT_EQ(kComputedStyleFieldNames[81], "overflow");
  EXPECT_EQ(kComputedStyleFieldNames[147], "text_emphasis_position");
  EXPECT_EQ(kComputedStyleFieldNames[148], "block_size");
  EXPECT_EQ(kComputedStyleFieldNames[303], "timeline_scope");
  EXPECT_EQ(kComputedStyleFieldNames[304], "transition_behavior");
  EXPECT_EQ(kComputedStyleFieldNames[305], "zoom");
}

// A name listed twice would fail here, since a lookup can give only one index for it.
TEST(ComputedStyleFields, FieldFromNameMapsEveryKeyToItsIndex) {
  for (std::size_t i = 0; i < kComputedStyleFieldNames.size(); ++i) {
    EXPECT_EQ(ComputedStyle::field_from_name(kComputedStyleFieldNames[i]), i) << kComputedStyleFieldNames[i];
  }
}

// The result for a miss equals the number of fields, one past the last index 308, so a caller must
// compare against it before using the result as an index. The keys include near misses: other
// letter case, added spaces, a prefix, a longer word, and the member name `float_`. The explicit
// length 5 keeps the NUL inside the string; without it the key would end after four characters and
// be the valid `zoom`.
TEST(ComputedStyleFields, FieldFromNameGives309ForEveryOtherKey) {
  for (const std::string& key : std::initializer_list<std::string>{"z-index", "Opacity", "zoom ", "", " zoom", "ZOOM", "float_", "font-size", "font.size", "size",
                                                                    std::string("zoom\0", 5), "zoo", "zooms", "aaaa",
                                                                    "~"}) {
    EXPECT_EQ(ComputedStyle::field_from_name(key), 309u) << '"' << key << '"';
  }
}

// Zeroed memory would not give this record: `fill` is opaque black while `stroke` is transparent,
// and `zoom`, `orphans` and `tab_size` start at 1, 2 and 32.
TEST(ComputedStyleDefault, SpotChecks) {
  const ComputedStyle s = ComputedStyle::default_value();
  EXPECT_EQ(s.display, Display::Inline);
  EXPECT_EQ(s.box_orient, BoxOrient::Vertical);
  EXPECT_EQ(s.stroke, Color::rgba(0, 0, 0, 0));
  EXPECT_EQ(s.color, Color::rgba(0, 0, 0, 255));
  EXPECT_EQ(s.fill, Color::rgba(0, 0, 0, 255));
  EXPECT_EQ(s.background_color, Color::rgba(0, 0, 0, 0));
  EXPECT_EQ(s.text.tab_size, 32.0f);
  EXPECT_EQ(s.text.hyphens, Hyphens::Auto);
  EXPECT_EQ(s.text.text_size_adjust, 100.0f);
  EXPECT_EQ(s.scroll_padding, Sides<LengthPercentageAuto>::all(LengthPercentageAuto::automatic()));
  EXPECT_EQ(s.scroll_padding.left.kind, LengthPercentageAuto::Kind::Auto);
  EXPECT_EQ(s.scroll_margin, Sides<float>::all(0.0f));
  EXPECT_EQ(s.zoom, 1.0f);
  EXPECT_EQ(s.border_image_slice, 100.0f);
  EXPECT_EQ(s.border_image_width, 1.0f);
  EXPECT_EQ(s.border_image_outset, 0.0f);
  EXPECT_EQ(s.font.family, std::optional<std::string>("serif"));
  EXPECT_EQ(s.font.size, 16.0f);
  EXPECT_EQ(s.font.weight.value, 400.0f);
  EXPECT_EQ(s.font.stretch, 100.0f);
  EXPECT_EQ(s.align_items, AlignItems::Stretch);
  EXPECT_EQ(s.align_items_specified, AlignItemsSpecified::Normal);
  // The zero length, not a number 0.
  EXPECT_EQ(s.margin.top.kind, LengthPercentageAuto::Kind::Length);
  // A length of unit Zero is unequal to `px(0.0f)`; the case "one side of a record" below depends
  // on that.
  EXPECT_EQ(s.margin.top.length.unit, LengthUnit::Zero);
  EXPECT_EQ(s.padding.bottom.length.unit, LengthUnit::Zero);
  EXPECT_EQ(s.transform_origin.x, LengthPercentage::percent(50));
  EXPECT_EQ(s.overscroll_behavior.x, OverflowKind::Visible);
  EXPECT_EQ(s.overscroll_behavior_block, OverflowKind::Auto);
  EXPECT_EQ(s.text_autospace, TextAutospace::NoAutospace);
  EXPECT_EQ(s.orphans, 2u);
  EXPECT_EQ(s.widows, 2u);
  EXPECT_EQ(s.print_color_adjust, PrintColorAdjust::Economy);
  EXPECT_EQ(s.ruby_align, RubyAlign::SpaceAround);
  EXPECT_EQ(s.interpolate_size, InterpolateSize::NumericOnly);
  EXPECT_EQ(s.field_sizing, FieldSizing::Fixed);
  EXPECT_EQ(s.mask_origin, BackgroundOrigin::PaddingBox);
  EXPECT_EQ(s.mask_clip, BackgroundClip::BorderBox);
  EXPECT_FALSE(s.z_index.has_value());
  EXPECT_FALSE(s.grid_template_areas.has_value());
  EXPECT_TRUE(s.background_image.empty());
}

TEST(ComputedStyleEquality, DefaultIsDefault) {
  EXPECT_TRUE(ComputedStyle::default_value().is_default());
  EXPECT_TRUE(ComputedStyle{}.is_default());
}

// Each case changes one field of the default; `is_default` must see the change.
TEST(ComputedStyleEquality, AnyChangedFieldMakesTheRecordNotDefault) {
  // `change` is a plain function pointer, so the lambdas in the table can capture nothing. They
  // can still use `kNaN`, which is a constant at namespace scope.
  struct Case {
    const char* what;
    void (*change)(ComputedStyle&);
  };
  // Some cases look like no change but are one: an optional holding 0 or an empty list differs
  // from an absent one, a list with one empty string differs from an empty list, and a margin of 0
  // px differs from the default zero length.
  const Case cases[] = {
      {"first field", [](ComputedStyle& s) { s.display = Display::Block; }},
      {"last field", [](ComputedStyle& s) { s.zoom = 2.0f; }},
      {"float field to NaN", [](ComputedStyle& s) { s.opacity = kNaN; }},
      {"optional present with the value 0", [](ComputedStyle& s) { s.z_index = 0; }},
      {"optional list present but empty", [](ComputedStyle& s) { s.grid_template_areas.emplace(); }},
      {"font member", [](ComputedStyle& s) { s.font.family.reset(); }},
      {"text member", [](ComputedStyle& s) { s.text.tab_size = 8.0f; }},
      {"one side of a record", [](ComputedStyle& s) { s.margin.left = LengthPercentageAuto::px(0.0f); }},
      {"list gains an element", [](ComputedStyle& s) { s.mask_image.push_back(""); }},
      {"bool", [](ComputedStyle& s) { s.outline_style_specified = true; }},
      {"float inside a pair", [](ComputedStyle& s) { s.border_spacing[1] = 1.0f; }},
      {"colour channel", [](ComputedStyle& s) { s.stroke.a = 1; }},
      {"keyword with payload", [](ComputedStyle& s) { s.caret_color = CaretColor::of(Color::black()); }},
  };
  for (const Case& c : cases) {
    // A fresh record for each case, so that an earlier change cannot hide a field which the
    // comparison misses.
    ComputedStyle s;
    c.change(s);
    EXPECT_FALSE(s.is_default()) << c.what;
    EXPECT_NE(s, ComputedStyle{}) << c.what;
  }
}

TEST(ComputedStyleEquality, FloatsCompareByIeeeRules) {
  ComputedStyle nan;
  nan.opacity = kNaN;
  // EXPECT_NE uses `!=` and the next line uses `==`, so both operators are covered. A shortcut
  // that calls a record equal to itself by address would fail here.
  EXPECT_NE(nan, nan);  // a NaN equals nothing, itself included
  EXPECT_FALSE(nan == nan);

  ComputedStyle nested_nan;
  // The rule has to hold inside a list element too, where a comparison of raw bytes would find
  // both sides identical.
  nested_nan.box_shadow.push_back(BoxShadow{.blur = kNaN});
  EXPECT_NE(nested_nan, nested_nan);

  ComputedStyle negative_zero;
  // -0.0 and 0.0 differ in their sign bit but compare equal, so the record still counts as
  // default. Comparing bytes would give the opposite answer.
  negative_zero.row_gap = -0.0f;
  negative_zero.text.letter_spacing = -0.0f;
  negative_zero.border_spacing = {-0.0f, -0.0f};
  // Shows that the minus sign reached the field; without it the next check would pass on an
  // ordinary zero.
  ASSERT_TRUE(std::signbit(negative_zero.row_gap));
  EXPECT_TRUE(negative_zero.is_default());
}

// Order, length and letter case all count. `ab` is a full prefix of `abc`, so a comparison that
// stops at the end of the shorter list would miss the difference.
TEST(ComputedStyleEquality, ListsAndTextsCompareExactly) {
  ComputedStyle ab;
  ab.mask_image = {"a.png", "b.png"};
  ComputedStyle ba;
  ba.mask_image = {"b.png", "a.png"};
  ComputedStyle abc;
  abc.mask_image = {"a.png", "b.png", "c.png"};
  EXPECT_NE(ab, ba);
  EXPECT_NE(ab, abc);
  EXPECT_EQ(ab, ComputedStyle(ab));

  ComputedStyle lower;
  lower.grid_area = "main";
  ComputedStyle upper;
  upper.grid_area = "Main";
  EXPECT_NE(lower, upper);
}

TEST(ComputedStyleEquality, ChangedAndRestoredIsDefaultAgain) {
  ComputedStyle s;
  s.order = 5;
  s.background_image.push_back(BackgroundImage::of_url("a.png"));
  ASSERT_FALSE(s.is_default());
  s.order = 0;
  // `clear` may keep the vector's storage, but equality looks only at the elements, so the record
  // is default again.
  s.background_image.clear();
  EXPECT_TRUE(s.is_default());
}

TEST(ComputedStyleCopy, CopiesAreIndependent) {
  ComputedStyle original;
  original.background_image.push_back(BackgroundImage::of_url("a.png"));
  original.font.family = "Inter";

  ComputedStyle copy = original;
  ASSERT_EQ(copy, original);
  // Grows the list, changes an element in place and appends to the string inside the optional.
  // Storage shared between the two records would let such a change show up in `original`.
  copy.background_image.push_back(BackgroundImage::of_url("b.png"));
  copy.background_image[0].url = "changed.png";
  copy.font.family->append(" Bold");

  ASSERT_EQ(original.background_image.size(), 1u);
  EXPECT_EQ(original.background_image[0].url, "a.png");
  EXPECT_EQ(original.font.family, std::optional<std::string>("Inter"));
  EXPECT_NE(copy, original);
}

TEST(ComputedStyleVisit, VisitsEachFieldOnceInOrder) {
  ComputedStyle s;
  std::size_t expected = 0;
  // `expected` is compared with the index on each call, which catches skipped, repeated and
  // reordered fields. The total after the walk catches one that ends early.
  for_each_field(s, [&](std::size_t index, std::string_view key, const auto&) {
    EXPECT_EQ(index, expected);
    EXPECT_EQ(key, kComputedStyleFieldNames[index]);
    ++expected;
  });
  EXPECT_EQ(expected, 309u);

  // visit_field reaches the member named by the index.
  const bool is_zoom = visit_field(s, ComputedStyle::field_from_name("zoom"), [&](auto& field) {
    return static_cast<const void*>(&field) == static_cast<const void*>(&s.zoom);
  });
  EXPECT_TRUE(is_zoom);
}

}  // namespace
}  // namespace morva::css

namespace morva::css {
namespace {

// A child takes the inherited fields of its parent, the text record but its decorations and text-overflow,
// and nothing else.
TEST(ComputedStyleInheritance, InheritedFieldsAndTheTextRecordReachTheChild) {
  // Opacity 0.5 and display Flex differ from the defaults 1 and Inline, so the checks below can
  // tell a field left alone from one copied by mistake.
  ComputedStyle parent;
  parent.font.family = "Georgia";
  parent.font.size = 20.0f;
  parent.visibility = Visibility::Hidden;
  parent.list_style_type = ListStyleType::Square;
  parent.border_spacing = {4.0f, 6.0f};
  parent.text.align = TextAlign::Center;
  parent.text.decoration = TextDecorationLine::Underline;
  parent.text.text_overflow = TextOverflow::Ellipsis;
  parent.opacity = 0.5f;
  parent.display = Display::Flex;
  parent.color = Color{10, 20, 30, 255};

  ComputedStyle child;
  // Set before the call, because the child's own decoration style has to survive `inherit_from`
  // while `align` in the same text record is overwritten.
  child.text.decoration_style = TextDecorationStyle::Wavy;
  child.inherit_from(parent);
  EXPECT_EQ(child.font, parent.font);
  EXPECT_EQ(child.visibility, Visibility::Hidden);
  EXPECT_EQ(child.list_style_type, ListStyleType::Square);
  EXPECT_EQ(child.border_spacing, parent.border_spacing);
  EXPECT_EQ(child.color, parent.color);
  EXPECT_EQ(child.text.align, TextAlign::Center);
  EXPECT_EQ(child.text.decoration, TextDecorationLine::None);
  EXPECT_EQ(child.text.decoration_style, TextDecorationStyle::Wavy);
  EXPECT_EQ(child.text.text_overflow, TextOverflow::Clip);
  EXPECT_EQ(child.opacity, 1.0f);
  EXPECT_EQ(child.display, Display::Inline);

  // Inheriting from a default parent gives back the default record.
  ComputedStyle fresh;
  fresh.inherit_from(ComputedStyle{});
  EXPECT_TRUE(fresh.is_default());
}

}  // namespace
}  // namespace morva::css
