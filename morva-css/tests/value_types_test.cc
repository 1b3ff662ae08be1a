// The value types with data: their accepted forms, their refusals with the exact messages, and the
// one form each writer settles on.
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "json_test_support.h"
#include "morva-css/values/values.h"

namespace morva::css {
namespace {

using testing::expect_accepted;
using testing::expect_refusals;
using testing::read_error;
using testing::read_ok;
using testing::written;

// ---- Interaction, scrolling and generated content ----

TEST(InteractionValues, CaretColorTakesAutoOrAColorAlternative) {
  // The default-constructed value stands for "auto", so no separate constant is needed.
  EXPECT_EQ(read_ok<CaretColor>(R"("auto")"), CaretColor{});
  EXPECT_EQ(read_ok<CaretColor>(R"({"color": "#ff0000"})"), CaretColor::of(Color::rgba(255, 0, 0)));
  // A bare string is taken as a variant name, so a colour without its {"color": ...} wrapper is
  // reported as an unknown variant. The name "color" is known but lacks its payload, which gives
  // the other message.
  expect_refusals<CaretColor>({
      {R"("#ff0000")", "unknown variant `#ff0000`, expected `auto` or `color`"},
      {R"("color")", "invalid type: unit variant, expected newtype variant"},
  });
  // An opaque colour is written with six hex digits, each channel padded to two: 1, 2, 3 becomes
  // "#010203".
  EXPECT_EQ(written(CaretColor::of(Color::rgba(1, 2, 3))), R"({"color":"#010203"})");
}

TEST(InteractionValues, ContentItemsInOrder) {
  const auto content = read_ok<ContentValue>(R"({"items": ["open_quote", {"string": "»"}, {"attr": "title"}]})");
  ASSERT_EQ(content.items.size(), 3u);
  EXPECT_EQ(content.items[0].kind, ContentItem::Kind::OpenQuote);
  // String and attr items both keep their payload in text, so a reader of an item has to look at
  // kind first.
  EXPECT_EQ(content.items[1].text, "»");
  EXPECT_EQ(content.items[2].kind, ContentItem::Kind::Attr);
  EXPECT_EQ(content.items[2].text, "title");
  // An empty item list is not "none".
  EXPECT_NE(read_ok<ContentValue>(R"({"items": []})"), read_ok<ContentValue>(R"("none")"));

  // An unknown member such as "extra" is passed over on reading, and the written form checked
  // below no longer has it.
  const auto counter = read_ok<ContentItem>(R"({"counter": {"name": "section", "style": "lower_roman", "extra": 1}})");
  EXPECT_EQ(counter.name, "section");
  EXPECT_EQ(counter.style, ListStyleType::LowerRoman);
  // The first absent field in declaration order is the one named, whatever the order in the input:
  // "style" before "name" still reports `separator`. A counter also has to be an object; its array
  // form is refused.
  expect_refusals<ContentItem>({
      {R"({"counter": {"name": "section"}})", "missing field `style`"},
      {R"({"counters": {}})", "missing field `name`"},
      {R"({"counters": {"style": "decimal", "name": "c"}})", "missing field `separator`"},
      {R"({"counter": ["section", "decimal"]})", "invalid type: sequence, expected struct variant"},
      {R"({"string": 5})", "invalid type: integer `5`, expected a string"},
  });
  expect_refusals<ContentValue>({
      {R"("items")", "invalid type: unit variant, expected newtype variant"},
      {R"({"items": "x"})", R"(invalid type: string "x", expected a sequence)"},
  });
  EXPECT_EQ(written(counter), R"({"counter":{"name":"section","style":"lower_roman"}})");
}

TEST(InteractionValues, ScrollbarColorAndScrollMargin) {
  EXPECT_EQ(read_ok<std::optional<ScrollbarColor>>("null"), std::nullopt);
  // The array form needs both colours; one colour isn't reused for the other.
  EXPECT_EQ(read_error<ScrollbarColor>(R"(["#000000"])"),
            "invalid length 1, expected struct ScrollbarColor with 2 elements");
  EXPECT_EQ(read_ok<Sides<float>>("[1, 2, 3, 4]"), (Sides<float>{1, 2, 3, 4}));
  // Three values are refused. The CSS shorthand rule that copies the right side to the left isn't
  // applied here.
  EXPECT_EQ(read_error<Sides<float>>("[1, 2, 3]"), "invalid length 3, expected struct Sides with 4 elements");
  EXPECT_EQ(read_error<Sides<float>>("{}"), "missing field `top`");
}

TEST(TextValues, EmphasisMarkIsOneCharacter) {
  EXPECT_EQ(read_ok<TextEmphasisStyle>(R"({"filled": "•"})"), (TextEmphasisStyle{TextEmphasisFill::Filled, U'•'}));
  // One character means one code point, not one byte: U+1F642 takes four bytes in UTF-8 and is
  // still a single mark.
  EXPECT_EQ(read_ok<TextEmphasisStyle>(R"({"open": "🙂"})").mark, U'\U0001F642');
  // A variant without payload may also be written as an object with a null value.
  EXPECT_EQ(read_ok<TextEmphasisStyle>(R"({"none": null})"), TextEmphasisStyle{});
  // Text of the wrong length is an invalid value, while a JSON number is an invalid type, even one
  // that would name a code point.
  expect_refusals<TextEmphasisStyle>({
      {R"({"filled": ""})", R"(invalid value: string "", expected a character)"},
      {R"({"filled": "ab"})", R"(invalid value: string "ab", expected a character)"},
      {R"({"open": 9679})", "invalid type: integer `9679`, expected a character"},
      {R"("filled")", "invalid type: unit variant, expected newtype variant"},
      {R"("dot")", "unknown variant `dot`, expected one of `none`, `filled`, `open`"},
  });
}

// ---- Animations and transitions ----

TEST(AnimationValues, AnimationSpecNeedsEveryField) {
  const auto spec = read_ok<AnimationSpec>(
      R"({"name": "spin", "duration": 0.2, "timing": "linear", "delay": 0, "iteration_count": 3,
          "direction": "alternate_reverse", "fill_mode": "both", "play_state": "paused", "foo": {}})");
  EXPECT_EQ(spec.name, "spin");
  // The expected values are float literals because the field is a float: 0.2f and the double 0.2
  // aren't equal, and the comparison is exact.
  EXPECT_EQ(spec.duration, 0.2f);
  EXPECT_EQ(spec.iteration_count, 3.0f);
  EXPECT_EQ(spec.direction, AnimationDirection::AlternateReverse);
  EXPECT_EQ(spec.play_state, AnimationPlayState::Paused);
  // The array form lists the fields in declaration order and must give the same record. It has no
  // place for an unknown member like "foo".
  EXPECT_EQ(read_ok<AnimationSpec>(R"(["spin", 0.2, "linear", 0, 3, "alternate_reverse", "both", "paused"])"), spec);
  // No field of an animation has a default. A null iteration count isn't read as "infinite"
  // either; it is refused as a non-number.
  expect_refusals<AnimationSpec>({
      {R"({"name": "spin", "duration": 0.2, "timing": "linear", "delay": 0, "iteration_count": 3,
          "direction": "normal", "fill_mode": "both"})",
       "missing field `play_state`"},
      {R"({})", "missing field `name`"},
      {R"(["spin", 1, "ease", 0, 1, "normal", "none"])", "invalid length 7, expected struct AnimationSpec with 8 elements"},
      {R"(["spin", 1, "ease", 0, null, "normal", "none", "running"])", "invalid type: unit value, expected f32"},
  });
  using Animations = std::vector<AnimationSpec>;
  // An empty list is a valid value, but an empty object isn't taken for one.
  EXPECT_TRUE(read_ok<Animations>("[]").empty());
  EXPECT_EQ(read_error<Animations>("{}"), "invalid type: map, expected a sequence");
}

TEST(AnimationValues, TransitionSpecAndTimingFunctions) {
  const auto transition = read_ok<TransitionSpec>(R"(["opacity", 0.3, "ease", 0])");
  EXPECT_EQ(transition.property, "opacity");
  EXPECT_EQ(transition.duration, 0.3f);
  EXPECT_EQ(transition.timing.kind, TimingFunction::Kind::Ease);
  EXPECT_EQ(read_error<TransitionSpec>(R"(["opacity", 0.3, "ease"])"),
            "invalid length 3, expected struct TransitionSpec with 4 elements");
  EXPECT_EQ(read_ok<TimingFunction>(R"({"ease_in": null})").kind, TimingFunction::Kind::EaseIn);
  // Variant names use underscores, so the CSS spelling with a hyphen is unknown. The message lists
  // the accepted names in a fixed order that this text pins down.
  EXPECT_EQ(read_error<TimingFunction>(R"("ease-in")"),
            "unknown variant `ease-in`, expected one of `ease`, `linear`, `ease_in`, `ease_out`, `ease_in_out`, "
            "`cubic_bezier`, `steps`");
  EXPECT_EQ(written(TimingFunction::steps(3, StepPosition::End)), R"({"steps":[3,"end"]})");
  // Floats are written with a decimal part even when whole, so 0 and 1 appear as 0.0 and 1.0.
  EXPECT_EQ(written(TimingFunction::cubic_bezier(0.5f, 0, 1, 0.25f)), R"({"cubic_bezier":[0.5,0.0,1.0,0.25]})");
  // The empty braces give a default timing function, which is written as "ease".
  EXPECT_EQ(written(TransitionSpec{"opacity", 0.5f, {}, 0}),
            R"({"property":"opacity","duration":0.5,"timing":"ease","delay":0.0})");
}

// ---- Transforms, filters, clips, shadows ----

TEST(TransformValues, TransformListsAndAngles) {
  using Transforms = std::vector<TransformFunction>;
  const auto list = read_ok<Transforms>(
      R"([{"translate": [{"length": {"px": 10}}, {"percentage": 50}]}, {"rotate": {"turn": 0.25}}])");
  EXPECT_EQ(list, (Transforms{TransformFunction::translate(LengthPercentage::px(10), LengthPercentage::percent(50)),
                              TransformFunction::rotate(AngleUnit::turn(0.25f))}));
  // Arrays that are too short and too long fail with different messages. An empty array for a
  // tuple variant is reported as a unit value, not as length 0.
  expect_refusals<TransformFunction>({
      {R"({"scale": [2]})", "invalid length 1, expected tuple variant TransformFunction::Scale with 2 elements"},
      {R"({"scale": [2, 2, 2]})", "invalid length 3, expected fewer elements in array"},
      {R"("scale")", "invalid type: unit variant, expected tuple variant"},
      {R"({"translate": []})", "invalid type: unit value, expected tuple variant TransformFunction::Translate"},
      {R"({"matrix": [1, 0, 0, 1, 0]})",
       "invalid length 5, expected tuple variant TransformFunction::Matrix with 6 elements"},
      {R"({"rotate": 45})", "invalid type: integer `45`, expected string or map"},
      {R"({"rotate": "deg"})", "invalid type: unit variant, expected newtype variant"},
  });
  EXPECT_EQ(read_ok<std::optional<AngleUnit>>(R"({"turn": 0.5})"), AngleUnit::turn(0.5f));
  EXPECT_EQ(read_ok<std::optional<AngleUnit>>("null"), std::nullopt);
  using Scale = std::optional<std::pair<float, float>>;
  // The optional accepts a pair or null; a lone number isn't spread over both axes, as the
  // refusals below show.
  EXPECT_EQ(read_ok<Scale>("[1.5, 1.5]"), std::make_pair(1.5f, 1.5f));
  EXPECT_EQ(read_error<Scale>("[1.5]"), "invalid length 1, expected a tuple of size 2");
  EXPECT_EQ(read_error<Scale>("1.5"), "invalid type: floating point `1.5`, expected a tuple of size 2");
  // A length with no payload, "zero", can stand beside a percentage in the same pair.
  EXPECT_EQ(read_ok<TransformOrigin>(R"([{"percentage": 0}, {"length": "zero"}])"),
            (TransformOrigin{LengthPercentage::percent(0), LengthPercentage::zero()}));
  EXPECT_EQ(read_error<TransformOrigin>(R"([{"percentage": 0}])"),
            "invalid length 1, expected struct TransformOrigin with 2 elements");
}

TEST(TransformValues, ShadowsAndFilters) {
  // The flag has to be present and a real boolean: 1 isn't converted to true.
  expect_refusals<BoxShadow>({
      {R"({"offset_x": 1, "offset_y": 1, "blur": 2, "spread": 0, "color": "#000000"})", "missing field `inset`"},
      {R"({"offset_x": 1, "offset_y": 1, "blur": 2, "spread": 0, "color": "#000000", "inset": 1})",
       "invalid type: integer `1`, expected a boolean"},
  });
  const BoxShadow shadow{2, 2, 4, 0, Color::black(), false};
  // The drop shadow takes the same six fields as a box shadow, here in array form, and they land
  // in the shadow member.
  EXPECT_EQ(read_ok<FilterFunction>(R"({"drop_shadow": [2, 2, 4, 0, "#000000", false]})").shadow, shadow);
  EXPECT_EQ(read_ok<FilterFunction>(R"({"hue_rotate": {"deg": 90}})").angle, AngleUnit::deg(90));
  EXPECT_EQ(read_ok<FilterFunction>(R"({"blur": 3})"), FilterFunction::of(FilterFunction::Kind::Blur, 3));
  expect_refusals<FilterFunction>({
      {R"("blur")", "invalid type: unit variant, expected newtype variant"},
      {R"({"blur": null})", "invalid type: unit value, expected f32"},
  });
  // JSON has no NaN, so the writer puts null in its place. The other members are written as usual.
  BoxShadow nan_blur = shadow;
  nan_blur.blur = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(written(nan_blur),
            R"({"offset_x":2.0,"offset_y":2.0,"blur":null,"spread":0.0,"color":"#000000","inset":false})");
}

TEST(TransformValues, ClipPathShapes) {
  using Clip = std::optional<ClipPath>;
  // Two levels of "nothing" are in play: null leaves the optional empty, while "none" fills it
  // with a clip path of kind None.
  const Clip absent = read_ok<Clip>("null");
  const Clip none = read_ok<Clip>(R"("none")");
  EXPECT_EQ(absent, std::nullopt);
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->kind, ClipPath::Kind::None);
  // Both ways of saying "no clip" stay apart through a write and a read.
  EXPECT_EQ(written(absent), "null");
  EXPECT_EQ(written(none), R"("none")");
  EXPECT_EQ(read_ok<Clip>(written(absent)), absent);
  EXPECT_EQ(read_ok<Clip>(written(none)), none);

  const auto circle = read_ok<ClipPath>(R"({"circle": [50, [0, 0]]})");
  EXPECT_EQ(circle.kind, ClipPath::Kind::Circle);
  // A circle keeps its single radius in rx. The pair after it is the centre, which the writer puts
  // back as a nested array.
  EXPECT_EQ(circle.rx, 50.0f);
  EXPECT_EQ(written(circle), R"({"circle":[50.0,[0.0,0.0]]})");
  EXPECT_EQ(written(read_ok<ClipPath>(R"({"ellipse": [3, 4, [1, 2]]})")), R"({"ellipse":[3.0,4.0,[1.0,2.0]]})");
  // A polygon holds one list, so an empty array is a polygon without points. A tuple variant such
  // as translate refuses the same input.
  EXPECT_TRUE(read_ok<ClipPath>(R"({"polygon": []})").points.empty());
  // Inset distances are given in the order top, right, bottom, left, so the fourth one has to end
  // up in left.
  EXPECT_EQ(read_ok<ClipPath>(R"({"inset": [{"percentage": 1}, {"percentage": 2}, {"percentage": 3},
                                            {"percentage": 4}]})")
                .inset.left,
            LengthPercentage::percent(4));
  // In the polygon case the outer list is fine and the second point is short, so the error is
  // about that point and not about the shape.
  expect_refusals<ClipPath>({
      {R"({"circle": [50]})", "invalid length 1, expected tuple variant ClipPath::Circle with 2 elements"},
      {R"({"ellipse": [1, 2]})", "invalid length 2, expected tuple variant ClipPath::Ellipse with 3 elements"},
      {R"({"polygon": [[0, 0], [10]]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"url": null})", "invalid type: unit value, expected a string"},
  });
  // With two alternatives the message joins them with "or"; longer lists are introduced by "one
  // of".
  EXPECT_EQ(read_error<Isolation>(R"("isolated")"), "unknown variant `isolated`, expected `auto` or `isolate`");
}

// ---- Box, outline, lists, grid placement ----

TEST(BoxValues, Overflow2DDefaultsEachAxisToVisible) {
  const Overflow2D visible{};
  // Each axis falls back to visible by itself. An object may name either axis, and a short array
  // fills from x onwards, so ["hidden"] leaves y visible.
  EXPECT_EQ(read_ok<Overflow2D>("{}"), visible);
  EXPECT_EQ(read_ok<Overflow2D>("[]"), visible);
  EXPECT_EQ(read_ok<Overflow2D>(R"({"y": "scroll"})"), (Overflow2D{OverflowKind::Visible, OverflowKind::Scroll}));
  EXPECT_EQ(read_ok<Overflow2D>(R"(["hidden"])"), (Overflow2D{OverflowKind::Hidden, OverflowKind::Visible}));
  EXPECT_EQ(read_ok<Overflow2D>(R"({"x": "clip", "z": "hidden"})"), (Overflow2D{OverflowKind::Clip, OverflowKind::Visible}));
  // Too many elements is still an error although too few isn't, and an explicit null doesn't count
  // as an absent axis.
  expect_refusals<Overflow2D>({
      {R"(["hidden", "auto", "clip"])", "invalid length 3, expected fewer elements in array"},
      {R"({"x": null})", "invalid type: unit value, expected string or map"},
      {R"("hidden")", R"(invalid type: string "hidden", expected struct Overflow2D)"},
  });
  // Gives the index of the field, 0 or 1. Any other name checked here gives 2, and names are
  // case-sensitive, so "X" isn't taken for "x".
  EXPECT_EQ(xy_field_from_name("x"), 0u);
  EXPECT_EQ(xy_field_from_name("y"), 1u);
  EXPECT_EQ(xy_field_from_name("X"), 2u);
}

TEST(BoxValues, ObjectPositionSidesAndWillChange) {
  // Unlike the overflow pair, a position has no default for either axis.
  EXPECT_EQ(read_error<ObjectPosition>(R"({"x": {"percentage": 50}})"), "missing field `y`");
  EXPECT_EQ(read_error<ObjectPosition>("5"), "invalid type: integer `5`, expected struct ObjectPosition");
  EXPECT_EQ(read_error<Sides<LengthPercentage>>(
                R"([{"length": {"px": 1}}, {"length": {"px": 2}}, {"length": {"px": 3}}])"),
            "invalid length 3, expected struct Sides with 4 elements");
  EXPECT_EQ(read_ok<WillChange>(R"("auto")"), WillChange{});
  const auto empty = read_ok<WillChange>(R"({"properties": []})");
  EXPECT_EQ(empty.kind, WillChange::Kind::Properties);
  // A list with no properties still differs from "auto", because the kind is part of the
  // comparison.
  EXPECT_NE(empty, WillChange{});
  expect_refusals<WillChange>({
      {R"("properties")", "invalid type: unit variant, expected newtype variant"},
      {R"({"properties": "transform"})", R"(invalid type: string "transform", expected a sequence)"},
      {R"({"properties": ["transform", 1]})", "invalid type: integer `1`, expected a string"},
  });
  EXPECT_EQ(written(read_ok<WillChange>(R"({"properties": ["transform", "opacity"]})")),
            R"({"properties":["transform","opacity"]})");
}

// ---- Fonts ----

TEST(FontValues, MissingFieldsComeFromTheDefaultRecord) {
  const FontProperties defaults = FontProperties::default_value();
  EXPECT_EQ(defaults.family, "serif");
  EXPECT_EQ(defaults.size, 16.0f);
  EXPECT_EQ(defaults.weight.value, 400.0f);
  EXPECT_EQ(defaults.stretch, 100.0f);
  EXPECT_EQ(defaults.kerning, FontKerning::Auto);
  // The three optional members start out empty, so a record that leaves them out compares equal to
  // one that gives them as null.
  EXPECT_FALSE(defaults.size_adjust || defaults.feature_settings || defaults.variation_settings);
  EXPECT_EQ(read_ok<FontProperties>("{}"), defaults);
  EXPECT_EQ(read_ok<FontProperties>("[]"), defaults);

  // The array form fills members from the front: family, then size. The eight that follow keep
  // their defaults.
  FontProperties mono = defaults;
  mono.family = "monospace";
  mono.size = 13;
  EXPECT_EQ(read_ok<FontProperties>(R"(["monospace", 13])"), mono);
  FontProperties small = defaults;
  small.variant = FontVariant::SmallCaps;
  small.kerning = FontKerning::None;
  small.size_adjust = 0.5f;
  EXPECT_EQ(read_ok<FontProperties>(R"({"variant": "small_caps", "kerning": "none", "size_adjust": 0.5})"), small);
  FontProperties bigger = defaults;
  bigger.size = 12;
  // The misspelt "colour" is ignored like any unknown member and causes no error, so the record
  // differs from the default in its size alone.
  EXPECT_EQ(read_ok<FontProperties>(R"({"size": 12, "colour": "red"})"), bigger);
  EXPECT_EQ(read_ok<FontProperties>(R"({"weight": 700})").weight.value, 700.0f);
  EXPECT_EQ(read_ok<FontProperties>(R"({"size_adjust": null})"), defaults);

  // A null family is an absent family, not the default "serif", and is written back as null.
  const auto no_family = read_ok<FontProperties>(R"({"family": null})");
  EXPECT_EQ(no_family.family, std::nullopt);
  // The member order in this text is the order of the array form as well. Empty optionals are
  // written as null and not left out.
  EXPECT_EQ(written(no_family),
            R"({"family":null,"size":16.0,"weight":400.0,"style":"normal","stretch":100.0,"variant":"normal",)"
            R"("kerning":"auto","size_adjust":null,"feature_settings":null,"variation_settings":null})");
}

TEST(FontValues, Refusals) {
  // There are ten members, so the eleventh element is what fails; the leading null is valid for
  // the family. A null size is refused, since size isn't optional.
  expect_refusals<FontProperties>({
      {R"([null, 16, 400, "normal", 100, "normal", "auto", null, null, null, "extra"])",
       "invalid length 11, expected fewer elements in array"},
      {R"({"weight": [700]})", "invalid type: sequence, expected f32"},
      {R"({"weight": "bold"})", R"(invalid type: string "bold", expected f32)"},
      {R"({"style": "Italic"})", "unknown variant `Italic`, expected one of `normal`, `italic`, `oblique`"},
      {R"({"size": null})", "invalid type: unit value, expected f32"},
      {R"("serif")", R"(invalid type: string "serif", expected struct FontProperties)"},
  });
}

// ---- Text ----

TEST(TextValues, TextPropertiesDefaultsAndForms) {
  const TextProperties defaults{};
  EXPECT_EQ(defaults.hyphens, Hyphens::Auto);
  EXPECT_EQ(defaults.tab_size, 32.0f);
  EXPECT_EQ(defaults.text_size_adjust, 100.0f);
  EXPECT_EQ(defaults.decoration_color, Color::rgba(0, 0, 0, 255));
  EXPECT_EQ(read_ok<TextProperties>("{}"), defaults);
  EXPECT_EQ(read_ok<TextProperties>("[]"), defaults);
  TextProperties centred = defaults;
  centred.align = TextAlign::Center;
  centred.decoration = TextDecorationLine::Underline;
  // The first three members are given in order, and "auto" in second place equals the default, so
  // two members differ from the default record.
  EXPECT_EQ(read_ok<TextProperties>(R"(["center", "auto", "underline"])"), centred);
  EXPECT_EQ(read_ok<TextProperties>(R"({"hyphens": "manual"})").hyphens, Hyphens::Manual);
  EXPECT_EQ(read_ok<TextProperties>(R"({"decoration_color": "#ff0000"})").decoration_color, Color::rgba(255, 0, 0));
  EXPECT_EQ(read_ok<TextProperties>(R"({"text_underline_offset": null})"), defaults);
  // Twenty-one zeros have the right length, so the first element fails by its type. The length
  // error needs 21 valid elements before the extra one, which is why that row spells out real
  // values.
  expect_refusals<TextProperties>({
      {R"({"decoration_color": null})", "invalid type: unit value, expected a string"},
      {R"({"white_space": "pre-wrap"})",
       "unknown variant `pre-wrap`, expected one of `normal`, `nowrap`, `pre`, `pre_wrap`, `pre_line`, "
       "`break_spaces`"},
      {"[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]", "invalid type: integer `0`, expected string or map"},
      {R"(["start","auto","none","#000000","solid","auto","none","normal",0,0,0,0,"clip","normal","normal",)"
       R"("auto",32,"auto",null,"auto",100,1])",
       "invalid length 22, expected fewer elements in array"},
      {"5", "invalid type: integer `5`, expected struct TextProperties"},
  });
  // The writer keeps declaration order: "align" comes first and the last value is the text size
  // adjustment of 100.0. An empty optional still takes up a key, so the count is 21.
  const auto keys = serialize(defaults);
  ASSERT_EQ(keys.size(), 21u);
  EXPECT_EQ(keys.begin().key(), "align");
  EXPECT_EQ(keys["text_underline_offset"], Json(nullptr));
  EXPECT_EQ(keys.back(), Json(100.0));
}

TEST(TextValues, LineHeightVerticalAlignAndShadows) {
  EXPECT_EQ(read_ok<LineHeight>(R"("normal")"), LineHeight{});
  // A factor and a length are separate variants, so 1.2 and 18 can't be mixed up when read.
  EXPECT_EQ(read_ok<LineHeight>(R"({"number": 1.2})"), LineHeight::number(1.2f));
  EXPECT_EQ(read_ok<LineHeight>(R"({"length": 18})"), LineHeight::length(18));
  expect_refusals<LineHeight>({
      {R"({"number": "1.2"})", R"(invalid type: string "1.2", expected f32)"},
      {R"("length")", "invalid type: unit variant, expected newtype variant"},
  });

  // Lengths here are whole thousandths of a pixel: 2500 is 2.5 px.
  EXPECT_EQ(read_ok<VerticalAlign>(R"({"length": 2500})").px(), 2.5f);
  expect_accepted<VerticalAlign>({R"("text_top")", R"({"text_top": null})"});
  // A fraction is the wrong type for this integer field. 2147483648 is one past the largest 32-bit
  // integer, so it has the right type but an invalid value.
  expect_refusals<VerticalAlign>({
      {R"({"length": 2.5})", "invalid type: floating point `2.5`, expected i32"},
      {R"({"length": 2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"("text-top")",
       "unknown variant `text-top`, expected one of `baseline`, `sub`, `super`, `top`, `middle`, `bottom`, "
       "`text_top`, `text_bottom`, `length`, `percentage`"},
  });
  // The stored integer is written unchanged, so -4 means -0.004 px.
  EXPECT_EQ(written(VerticalAlign{VerticalAlign::Kind::Length, -4}), R"({"length":-4})");
  EXPECT_EQ(read_ok<VerticalAlign>(R"({"percentage": -12.5})"), VerticalAlign::percent(-12.5f));
  // Guards the equality operator: two percentages share a kind and differ in the value alone, so
  // the percentage has to be compared as well.
  EXPECT_NE(VerticalAlign::percent(10.0f), VerticalAlign::percent(20.0f));
  // Building the fixed-point shift: truncation toward zero, saturation, NaN as 0.
  EXPECT_EQ(VerticalAlign::length_px(2.5f).length, 2500);
  // -0.0017 px is -1.7 thousandths; truncation gives -1, where rounding or flooring would give -2.
  EXPECT_EQ(VerticalAlign::length_px(-0.0017f).length, -1);
  // 1e9 px would be 1e12 thousandths, far beyond 32 bits, so it stops at the limit instead of
  // wrapping to some unrelated value.
  EXPECT_EQ(VerticalAlign::length_px(1e9f).length, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(VerticalAlign::length_px(-1e9f).length, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(VerticalAlign::length_px(std::nanf("")).length, 0);

  using Shadows = std::vector<TextShadow>;
  const Shadows one{TextShadow{1, 2, 3, Color::black()}};
  EXPECT_EQ(read_ok<Shadows>(R"([{"offset_x": 1, "offset_y": 2, "blur": 3, "color": "#000000"}])"), one);
  EXPECT_EQ(read_ok<Shadows>(R"([[1, 2, 3, "#000000"]])"), one);
  // Neither form of a shadow has defaults: leaving out the colour is refused in the object and in
  // the array, each with its own message.
  expect_refusals<Shadows>({
      {"null", "invalid type: unit value, expected a sequence"},
      {R"([{"offset_x": 1, "offset_y": 2, "blur": 3}])", "missing field `color`"},
      {"[[1, 2, 3]]", "invalid length 3, expected struct TextShadow with 4 elements"},
  });
}

// ---- Flex, grid and alignment ----

TEST(GridValues, TrackSizes) {
  EXPECT_EQ(read_ok<GridTrackSize>(R"({"minmax_px_fr": [100, 1]})"), GridTrackSize::minmax_px_fr(100, 1));
  // The second element is a boolean here and not a size. Both settings are read, so that a reader
  // that drops the flag is noticed.
  EXPECT_EQ(read_ok<GridTrackSize>(R"({"minmax_auto_max": [2, true]})"), GridTrackSize::minmax_auto_max(2, true));
  EXPECT_EQ(read_ok<GridTrackSize>(R"({"minmax_auto_max": [200, false]})"),
            GridTrackSize::minmax_auto_max(200, false));
  EXPECT_EQ(read_ok<GridTrackSize>(R"({"auto": null})"), GridTrackSize{});
  // A tuple variant reports an empty array as a unit value and a short one by its length, and the
  // message names the variant, so the mixed and the pixel-only form can be told apart.
  expect_refusals<GridTrackSize>({
      {R"({"minmax_px_fr": []})", "invalid type: unit value, expected tuple variant GridTrackSize::MinmaxPxFr"},
      {R"({"minmax_px_fr": [100]})", "invalid length 1, expected tuple variant GridTrackSize::MinmaxPxFr with 2 elements"},
      {R"({"minmax_px_px": [100]})", "invalid length 1, expected tuple variant GridTrackSize::MinmaxPxPx with 2 elements"},
      {R"({"minmax_px_fr": 100})", "invalid type: integer `100`, expected tuple variant"},
      {R"({"minmax_px_fr": [100, 1, 2]})", "invalid length 3, expected fewer elements in array"},
      {R"("minmax_px_fr")", "invalid type: unit variant, expected tuple variant"},
      {R"({"minmax_auto_max": [2, 1]})", "invalid type: integer `1`, expected a boolean"},
      {R"("fr")", "invalid type: unit variant, expected newtype variant"},
  });
  EXPECT_EQ(written(GridTrackSize::minmax_auto_max(2, true)), R"({"minmax_auto_max":[2.0,true]})");
  EXPECT_EQ(written(GridTrackSize::fr(1)), R"({"fr":1.0})");
  // A track kind without payload is written as a bare name, not as an object holding null.
  EXPECT_EQ(written(GridTrackSize{GridTrackSize::Kind::MinContent}), R"("min_content")");
}

// ---- Borders and corners ----

TEST(BorderValues, SidesTakeTheirDefaults) {
  const Border defaults{};
  EXPECT_EQ(defaults.color, Color::rgba(0, 0, 0, 255));
  EXPECT_EQ(read_ok<Border>("{}"), defaults);
  EXPECT_EQ(read_ok<Border>("[]"), defaults);
  // A missing style stays None even when a width is given; the reader doesn't infer a solid line.
  EXPECT_EQ(read_ok<Border>(R"({"width": 2})"), (Border{2, BorderStyle::None, Color::black()}));
  EXPECT_EQ(read_ok<Border>(R"([2, "solid"])"), (Border{2, BorderStyle::Solid, Color::black()}));
  // The "radius" member isn't part of a border side and is ignored, though a fourth array element
  // in its place is refused below.
  EXPECT_EQ(read_ok<Border>(R"({"width": 1, "style": "solid", "color": "#ff0000", "radius": 4})"),
            (Border{1, BorderStyle::Solid, Color::rgba(255, 0, 0)}));
  // A colour without "#" fails with the colour reader's own message, which passes through
  // unchanged.
  expect_refusals<Border>({
      {R"([2, "solid", "#ff0000", 1])", "invalid length 4, expected fewer elements in array"},
      {R"([null])", "invalid type: unit value, expected f32"},
      {R"({"color": "ff0000"})", R"(color must start with '#' (e.g. "#rrggbb" or "#rrggbbaa"))"},
      {R"("solid")", R"(invalid type: string "solid", expected struct Border)"},
  });
  EXPECT_EQ(written(defaults), R"({"width":0.0,"style":"none","color":"#000000"})");
  // The four sides themselves are all required, even though a side needs no member.
  EXPECT_EQ(read_error<Sides<Border>>(R"({"top": {}, "right": [], "bottom": {}})"), "missing field `left`");
  // A side can be an empty object, an empty array or a partial array. The [3] sets the width of
  // the fourth side, which is left.
  EXPECT_EQ(read_ok<Sides<Border>>(R"([{}, [], {}, [3]])").left.width, 3.0f);
}

TEST(BorderValues, CornersNeedAllFourRadii) {
  using Radii = Corners<LengthPercentage>;
  const auto radii = read_ok<Radii>(
      R"([{"percentage": 1}, {"percentage": 2}, {"percentage": 3}, {"percentage": 4}])");
  // Corners run clockwise from the top left, so the third element is the bottom right and the
  // fourth the bottom left.
  EXPECT_EQ(radii.bottom_right, LengthPercentage::percent(3));
  EXPECT_EQ(radii.bottom_left, LengthPercentage::percent(4));
  // The object gives bottom_left and lacks bottom_right, which shows that the missing corner is
  // found by name and not by position.
  expect_refusals<Radii>({
      {R"([{"percentage": 1}, {"percentage": 2}, {"percentage": 3}])",
       "invalid length 3, expected struct Corners with 4 elements"},
      {R"({"top_left": {"percentage": 1}, "top_right": {"percentage": 1}, "bottom_left": {"percentage": 1}})",
       "missing field `bottom_right`"},
      {"null", "invalid type: unit value, expected struct Corners"},
  });
  // The written order matches the array order, clockwise and not alphabetical; index 2 is the
  // place where a row-by-row order would have bottom_left.
  EXPECT_EQ(serialize(radii).begin().key(), "top_left");
  EXPECT_EQ(std::next(serialize(radii).begin(), 2).key(), "bottom_right");
  EXPECT_EQ(read_ok<BorderCollapse>(R"("collapse")"), BorderCollapse::Collapse);
  EXPECT_NE(read_error<BorderCollapse>(R"("Collapse")"), "<accepted>");
}

// ---- Backgrounds and gradients ----

TEST(BackgroundValues, GradientObjectAndArrayFormsReadTheSame) {
  // The object form names angle and stops; the array form gives them by position, down to the
  // stops themselves. Both must build the same value.
  const auto object_form = read_ok<BackgroundImage>(
      R"({"linear_gradient": {"angle": 90, "stops": [{"color": "#ff0000", "position": 0},
                                                     {"color": "#0000ff", "position": 1}]}})");
  const auto array_form = read_ok<BackgroundImage>(R"({"linear_gradient": [90, [["#ff0000", 0], ["#0000ff", 1]]]})");
  EXPECT_EQ(object_form, array_form);
  // The kind is checked with a fatal assertion before the members of linear are looked at.
  ASSERT_EQ(object_form.kind, BackgroundImage::Kind::LinearGradient);
  EXPECT_EQ(object_form.linear.angle, 90.0f);
  ASSERT_EQ(object_form.linear.stops.size(), 2u);
  EXPECT_EQ(object_form.linear.stops[1], (GradientStop{Color::rgba(0, 0, 255), 1.0f}));

  // A gradient's position is a plain pair of numbers, so an object with x and y is refused, unlike
  // the background positions further down. The angle and the position have no defaults.
  expect_refusals<BackgroundImage>({
      {R"({"linear_gradient": {"angle": 90}})", "missing field `stops`"},
      {R"({"linear_gradient": {"stops": []}})", "missing field `angle`"},
      {R"({"linear_gradient": [90]})", "invalid length 1, expected struct LinearGradient with 2 elements"},
      {R"({"radial_gradient": {"shape": "ellipse", "position": {"x": 0.5, "y": 0.5}, "stops": []}})",
       "invalid type: map, expected a tuple of size 2"},
      {R"({"radial_gradient": {"shape": "ellipse", "position": [0.5], "stops": []}})",
       "invalid length 1, expected a tuple of size 2"},
      {R"({"conic_gradient": {"angle": 0, "stops": []}})", "missing field `position`"},
      {R"({"conic_gradient": [0, [0.5, 0.5]]})", "invalid length 2, expected struct ConicGradient with 3 elements"},
      {R"("url")", "invalid type: unit variant, expected newtype variant"},
      {R"({"url": 5})", "invalid type: integer `5`, expected a string"},
      {R"("image")",
       "unknown variant `image`, expected one of `none`, `url`, `linear_gradient`, `radial_gradient`, "
       "`conic_gradient`"},
  });
  // An empty stop list is accepted by the reader; the stops member has to be present but needs no
  // entries.
  expect_accepted<BackgroundImage>({
      R"({"radial_gradient": {"shape": "ellipse", "position": [0.5, 0.5], "stops": []}})",
      R"({"conic_gradient": {"angle": 0, "position": [0.5, 0.5], "stops": []}})",
  });
}

TEST(BackgroundValues, GradientStops) {
  const GradientStop black{Color::black(), std::nullopt};
  // A stop without a position, one with a null position and the array with null read as the same
  // value. The object form may leave the key out; the array has to spell out the null.
  EXPECT_EQ(read_ok<GradientStop>(R"({"color": "#000000"})"), black);
  EXPECT_EQ(read_ok<GradientStop>(R"({"color": "#000000", "position": null})"), black);
  EXPECT_EQ(read_ok<GradientStop>(R"(["#000000", null])"), black);
  expect_refusals<GradientStop>({
      {R"(["#000000"])", "invalid length 1, expected struct GradientStop with 3 elements"},
      {R"({"position": 0.5})", "missing field `color`"},
  });
  EXPECT_EQ(written(black), R"({"color":"#000000","position":null})");
  // The reader keeps a stop list exactly as given, out of order and out of range included.
  const auto stops = read_ok<std::vector<GradientStop>>(R"([["#000000", 2], ["#000000", -1], ["#000000", null]])");
  // Position 2 stays ahead of -1, so code that uses the stops can't take them to be sorted or
  // within 0 to 1.
  EXPECT_EQ(stops[0].position, 2.0f);
  EXPECT_EQ(stops[1].position, -1.0f);
}

TEST(BackgroundValues, LayerLists) {
  using Images = std::vector<BackgroundImage>;
  EXPECT_TRUE(read_ok<Images>("[]").empty());
  // A list holding "none" has one layer, whereas the empty list above has no layer at all.
  EXPECT_EQ(read_ok<Images>(R"(["none"])"), Images{BackgroundImage{}});
  EXPECT_EQ(read_ok<Images>(R"([{"url": "icon.png"}])"), Images{BackgroundImage::of_url("icon.png")});
  EXPECT_EQ(read_error<Images>("null"), "invalid type: unit value, expected a sequence");

  using Sizes = std::vector<BackgroundSize>;
  // Width and height can each be absent, so an empty object is still an explicit size, with both
  // sides unset, and differs from a keyword such as "cover".
  const auto sizes = read_ok<Sizes>(R"([{"explicit": {"width": {"percentage": 50}}}, {"explicit": {}}, "cover"])");
  EXPECT_EQ(sizes[0], BackgroundSize::explicit_size(LengthPercentage::percent(50), std::nullopt));
  EXPECT_EQ(sizes[1], BackgroundSize::explicit_size(std::nullopt, std::nullopt));
  EXPECT_EQ(sizes[2].kind, BackgroundSize::Kind::Cover);
  // The explicit size is read from an object alone. Even an array of two nulls, which would fit
  // the two members, is refused.
  expect_refusals<Sizes>({
      {R"([{"explicit": [null, null]}])", "invalid type: sequence, expected struct variant"},
      {R"(["explicit"])", "invalid type: unit variant, expected struct variant"},
  });
  // The unset height is written as null, so both keys appear whatever was given.
  EXPECT_EQ(written(sizes[0]), R"({"explicit":{"width":{"percentage":50.0},"height":null}})");

  using Positions = std::vector<BackgroundPosition>;
  EXPECT_EQ(read_error<Positions>(R"([{"x": {"percentage": 0}}])"), "missing field `y`");
  // The outer array is the list of layers and the inner one a single position. A position needs
  // both axes in either form.
  EXPECT_EQ(read_ok<Positions>(R"([[{"percentage": 0}, {"percentage": 100}]])"),
            Positions{(BackgroundPosition{LengthPercentage::percent(0), LengthPercentage::percent(100)})});
  EXPECT_EQ(read_error<Positions>(R"([[{"percentage": 0}]])"),
            "invalid length 1, expected struct BackgroundPosition with 2 elements");

  using Repeats = std::vector<BackgroundRepeat>;
  EXPECT_EQ(read_ok<Repeats>(R"(["no_repeat", "repeat_x"])"), (Repeats{BackgroundRepeat::NoRepeat, BackgroundRepeat::RepeatX}));
  EXPECT_NE(read_error<Repeats>(R"(["no-repeat"])"), "<accepted>");
  // A single keyword isn't promoted to a list of one layer; the caller has to write the array.
  EXPECT_EQ(read_error<Repeats>(R"("no_repeat")"), R"(invalid type: string "no_repeat", expected a sequence)");
}

}  // namespace
}  // namespace morva::css
