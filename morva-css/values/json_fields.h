// The JSON form of every style value type that has fields, described once: records by their fields
// (key, member, required or default), tagged values by what each alternative carries. The readers
// and writers of the value types and the round-trip tests' generators all walk these descriptions
// (see morva-base/record.h); only Color (a hex string) and FontWeight (a bare number) have forms of
// their own.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "morva-base/record.h"
#include "morva-css/values/json.h"
#include "morva-css/values/values.h"

namespace morva::css {

// A tagged style value: its `Kind` (or other keyword member) names the alternative.
template <class R, Keyword K, class... A>
[[nodiscard]] constexpr auto tagged(K R::*kind, A... alternatives) {
  return base::tagged(kind, keyword_names<K>(), alternatives...);
}
template <class R, Keyword K, class Otherwise, class... A>
[[nodiscard]] constexpr auto tagged_otherwise(K R::*kind, Otherwise otherwise, A... alternatives) {
  return base::tagged_otherwise(kind, keyword_names<K>(), otherwise, alternatives...);
}

// JSON has no number for infinity, and a non-finite float is otherwise written as null, which no
// reader accepts. An endless animation ("infinite" in a style sheet) is therefore written as the
// string "infinite", and that one string reads back as positive infinity. Every finite count keeps
// its number form, and every other value is read and refused exactly as a 32-bit float.
struct IterationCountCodec {
  [[nodiscard]] base::Result<void> read(const Json& value, float& out) const;
  [[nodiscard]] Json write(float value) const;
};

// ---- Records ----

constexpr auto describe(std::type_identity<ScrollbarColor>) {
  using S = ScrollbarColor;
  return base::record<S>("ScrollbarColor", base::field("thumb", &S::thumb), base::field("track", &S::track));
}

constexpr auto describe(std::type_identity<AnimationSpec>) {
  using A = AnimationSpec;
  using base::field;
  return base::record<A>("AnimationSpec", field("name", &A::name), field("duration", &A::duration),
                         field("timing", &A::timing), field("delay", &A::delay),
                         field("iteration_count", &A::iteration_count, base::Presence::Required, IterationCountCodec{}),
                         field("direction", &A::direction), field("fill_mode", &A::fill_mode),
                         field("play_state", &A::play_state));
}

constexpr auto describe(std::type_identity<TransitionSpec>) {
  using T = TransitionSpec;
  using base::field;
  return base::record<T>("TransitionSpec", field("property", &T::property), field("duration", &T::duration),
                         field("timing", &T::timing), field("delay", &T::delay));
}

constexpr auto describe(std::type_identity<TransformOrigin>) {
  using T = TransformOrigin;
  return base::record<T>("TransformOrigin", base::field("x", &T::x), base::field("y", &T::y));
}

constexpr auto describe(std::type_identity<BoxShadow>) {
  using S = BoxShadow;
  using base::field;
  return base::record<S>("BoxShadow", field("offset_x", &S::offset_x), field("offset_y", &S::offset_y),
                         field("blur", &S::blur), field("spread", &S::spread), field("color", &S::color),
                         field("inset", &S::inset));
}

// Both axes default to visible, in the object form and in a short array alike.
constexpr auto describe(std::type_identity<Overflow2D>) {
  using O = Overflow2D;
  constexpr auto D = base::Presence::Default;
  return base::record<O>("Overflow2D", base::field("x", &O::x, D), base::field("y", &O::y, D));
}

constexpr auto describe(std::type_identity<ObjectPosition>) {
  using O = ObjectPosition;
  return base::record<O>("ObjectPosition", base::field("x", &O::x), base::field("y", &O::y));
}

// No key is required: every field left out takes its value from FontProperties::default_value().
constexpr auto describe(std::type_identity<FontProperties>) {
  using F = FontProperties;
  using base::field;
  constexpr auto D = base::Presence::Default;
  return base::record<F>("FontProperties", field("family", &F::family, D), field("size", &F::size, D),
                         field("weight", &F::weight, D), field("style", &F::style, D),
                         field("stretch", &F::stretch, D), field("variant", &F::variant, D),
                         field("kerning", &F::kerning, D), field("size_adjust", &F::size_adjust, D),
                         field("feature_settings", &F::feature_settings, D),
                         field("variation_settings", &F::variation_settings, D));
}

// No key is required: every field left out takes the text group's default.
constexpr auto describe(std::type_identity<TextProperties>) {
  using T = TextProperties;
  using base::field;
  constexpr auto D = base::Presence::Default;
  return base::record<T>(
      "TextProperties", field("align", &T::align, D), field("align_last", &T::align_last, D),
      field("decoration", &T::decoration, D), field("decoration_color", &T::decoration_color, D),
      field("decoration_style", &T::decoration_style, D), field("decoration_skip_ink", &T::decoration_skip_ink, D),
      field("transform", &T::transform, D), field("white_space", &T::white_space, D),
      field("letter_spacing", &T::letter_spacing, D), field("word_spacing", &T::word_spacing, D),
      field("text_indent", &T::text_indent, D),
      field("text_indent_percent", &T::text_indent_percent, D), field("text_overflow", &T::text_overflow, D),
      field("word_break", &T::word_break, D), field("overflow_wrap", &T::overflow_wrap, D),
      field("hyphens", &T::hyphens, D), field("tab_size", &T::tab_size, D),
      field("text_underline_position", &T::text_underline_position, D),
      field("text_underline_offset", &T::text_underline_offset, D), field("text_rendering", &T::text_rendering, D),
      field("text_size_adjust", &T::text_size_adjust, D));
}

constexpr auto describe(std::type_identity<TextShadow>) {
  using S = TextShadow;
  using base::field;
  return base::record<S>("TextShadow", field("offset_x", &S::offset_x), field("offset_y", &S::offset_y),
                         field("blur", &S::blur), field("color", &S::color));
}

// Every field a document leaves out takes its default, in both forms: {} and [] are the default side.
constexpr auto describe(std::type_identity<Border>) {
  using B = Border;
  constexpr auto D = base::Presence::Default;
  return base::record<B>("Border", base::field("width", &B::width, D), base::field("style", &B::style, D),
                         base::field("color", &B::color, D));
}

// "position" may be left out of the object form (absent), but the array form must still give it.
constexpr auto describe(std::type_identity<GradientStop>) {
  using G = GradientStop;
  return base::record<G>("GradientStop", base::field("color", &G::color),
                         base::field("position", &G::position, base::Presence::Optional),
                         base::field("position_in_px", &G::position_in_px, base::Presence::DefaultOmitted));
}

constexpr auto describe(std::type_identity<LinearGradient>) {
  using G = LinearGradient;
  return base::record<G>("LinearGradient", base::field("angle", &G::angle), base::field("stops", &G::stops));
}

constexpr auto describe(std::type_identity<RadialGradient>) {
  using G = RadialGradient;
  return base::record<G>("RadialGradient", base::field("shape", &G::shape), base::field("position", &G::position),
                         base::field("stops", &G::stops));
}

constexpr auto describe(std::type_identity<ConicGradient>) {
  using G = ConicGradient;
  return base::record<G>("ConicGradient", base::field("angle", &G::angle), base::field("position", &G::position),
                         base::field("stops", &G::stops));
}

constexpr auto describe(std::type_identity<BackgroundPosition>) {
  using P = BackgroundPosition;
  return base::record<P>("BackgroundPosition", base::field("x", &P::x), base::field("y", &P::y));
}

template <class T>
constexpr auto describe(std::type_identity<Sides<T>>) {
  using S = Sides<T>;
  using base::field;
  return base::record<S>("Sides", field("top", &S::top), field("right", &S::right), field("bottom", &S::bottom),
                         field("left", &S::left));
}

template <class T>
constexpr auto describe(std::type_identity<Corners<T>>) {
  using C = Corners<T>;
  using base::field;
  return base::record<C>("Corners", field("top_left", &C::top_left), field("top_right", &C::top_right),
                         field("bottom_right", &C::bottom_right), field("bottom_left", &C::bottom_left));
}

// ---- Tagged values ----

constexpr auto describe(std::type_identity<Length>) {
  return tagged_otherwise(&Length::unit, base::newtype(&Length::value), base::when(LengthUnit::Zero, base::Unit{}));
}

// LengthPercentage and LengthPercentageAuto share their three alternatives with data; the rest of
// LengthPercentageAuto's are keywords.
template <class LP>
constexpr auto describe_length_percentage() {
  using K = typename LP::Kind;
  constexpr auto calc = base::record<LP>("Calc", base::field("percentage", &LP::percentage),
                                         base::field("length_px", &LP::length_px));
  return tagged(&LP::kind, base::when(K::Length, base::newtype(&LP::length)),
                base::when(K::Percentage, base::newtype(&LP::percentage)), base::when(K::Calc, base::fields(calc)));
}
constexpr auto describe(std::type_identity<LengthPercentage>) { return describe_length_percentage<LengthPercentage>(); }
constexpr auto describe(std::type_identity<LengthPercentageAuto>) {
  return describe_length_percentage<LengthPercentageAuto>();
}

constexpr auto describe(std::type_identity<CaretColor>) {
  using C = CaretColor;
  return tagged(&C::kind, base::when(C::Kind::Color, base::newtype(&C::color)));
}

constexpr auto describe(std::type_identity<ContentItem>) {
  using C = ContentItem;
  using K = C::Kind;
  using base::field;
  constexpr auto counter = base::record<C>("Counter", field("name", &C::name), field("style", &C::style));
  constexpr auto counters =
      base::record<C>("Counters", field("name", &C::name), field("separator", &C::separator), field("style", &C::style));
  return tagged(&C::kind, base::when({K::String, K::Attr, K::Url}, base::newtype(&C::text)),
                base::when(K::Counter, base::fields(counter)), base::when(K::Counters, base::fields(counters)));
}

constexpr auto describe(std::type_identity<ContentValue>) {
  using C = ContentValue;
  return tagged(&C::kind, base::when(C::Kind::Items, base::newtype(&C::items)));
}

constexpr auto describe(std::type_identity<TextEmphasisStyle>) {
  using T = TextEmphasisStyle;
  return tagged_otherwise(&T::fill, base::newtype(&T::mark), base::when(TextEmphasisFill::None, base::Unit{}));
}

constexpr auto describe(std::type_identity<TimingFunction>) {
  using T = TimingFunction;
  return tagged(&T::kind,
                base::when(T::Kind::CubicBezier, base::tuple("TimingFunction::CubicBezier", &T::x1, &T::y1, &T::x2, &T::y2)),
                base::when(T::Kind::Steps, base::tuple("TimingFunction::Steps", &T::step_count, &T::step_position)));
}

// Every alternative carries its amount in the unit it names.
constexpr auto describe(std::type_identity<AngleUnit>) { return tagged_otherwise(&AngleUnit::kind, base::newtype(&AngleUnit::value)); }

constexpr auto describe(std::type_identity<TransformFunction>) {
  using T = TransformFunction;
  using K = T::Kind;
  return tagged(&T::kind,
                base::when(K::Translate, base::tuple("TransformFunction::Translate", &T::translate_x, &T::translate_y)),
                base::when(K::Scale, base::tuple("TransformFunction::Scale", &T::scale_x, &T::scale_y)),
                base::when({K::Rotate, K::SkewX, K::SkewY}, base::newtype(&T::angle)),
                base::when(K::Matrix, base::spread("TransformFunction::Matrix", &T::matrix)));
}

// Every filter but the two below carries its amount.
constexpr auto describe(std::type_identity<FilterFunction>) {
  using F = FilterFunction;
  return tagged_otherwise(&F::kind, base::newtype(&F::amount), base::when(F::Kind::HueRotate, base::newtype(&F::angle)),
                          base::when(F::Kind::DropShadow, base::newtype(&F::shadow)));
}

constexpr auto describe(std::type_identity<ClipPath>) {
  using C = ClipPath;
  using K = C::Kind;
  return tagged(&C::kind, base::when(K::Inset, base::newtype(&C::inset)),
                base::when(K::Circle, base::tuple("ClipPath::Circle", &C::rx, &C::center)),
                base::when(K::Ellipse, base::tuple("ClipPath::Ellipse", &C::rx, &C::ry, &C::center)),
                base::when(K::Polygon, base::newtype(&C::points)), base::when(K::Url, base::newtype(&C::url)));
}

constexpr auto describe(std::type_identity<WillChange>) {
  using W = WillChange;
  return tagged(&W::kind, base::when(W::Kind::Properties, base::newtype(&W::properties)));
}

constexpr auto describe(std::type_identity<LineHeight>) {
  using L = LineHeight;
  return tagged(&L::kind, base::when({L::Kind::Number, L::Kind::Length}, base::newtype(&L::value)));
}

constexpr auto describe(std::type_identity<VerticalAlign>) {
  using V = VerticalAlign;
  return tagged(&V::kind, base::when(V::Kind::Length, base::newtype(&V::length)),
                base::when(V::Kind::Percentage, base::newtype(&V::percentage)));
}

constexpr auto describe(std::type_identity<GridTrackSize>) {
  using G = GridTrackSize;
  using K = G::Kind;
  return tagged(&G::kind, base::when({K::Fr, K::Px}, base::newtype(&G::value)),
                base::when(K::MinmaxPxFr, base::tuple("GridTrackSize::MinmaxPxFr", &G::min, &G::max)),
                base::when(K::MinmaxPxPx, base::tuple("GridTrackSize::MinmaxPxPx", &G::min, &G::max)),
                base::when(K::MinmaxAutoMax, base::tuple("GridTrackSize::MinmaxAutoMax", &G::max, &G::max_is_fr)),
                base::when(K::MinmaxPxAuto, base::newtype(&G::min)));
}

constexpr auto describe(std::type_identity<BackgroundImage>) {
  using B = BackgroundImage;
  using K = B::Kind;
  return tagged(&B::kind, base::when(K::Url, base::newtype(&B::url)),
                base::when(K::LinearGradient, base::newtype(&B::linear)),
                base::when(K::RadialGradient, base::newtype(&B::radial)),
                base::when(K::ConicGradient, base::newtype(&B::conic)));
}

// Both sizes may be left out of the object form (auto in that direction); the array form gives both.
constexpr auto describe(std::type_identity<BackgroundSize>) {
  using B = BackgroundSize;
  constexpr auto O = base::Presence::Optional;
  constexpr auto explicit_size =
      base::record<B>("Explicit", base::field("width", &B::width, O), base::field("height", &B::height, O));
  return tagged(&B::kind, base::when(B::Kind::Explicit, base::fields(explicit_size)));
}

}  // namespace morva::css
