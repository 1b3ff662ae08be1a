// Generated computed styles for the round-trip tests and the benchmarks: every field, member and
// payload drawn at random, floats always finite. Only the payload of the alternative a value holds is
// set, so a value reads back exactly as it was generated.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "morva-css/computed_style.h"

namespace morva::css::testing {

// Fills a ComputedStyle by recursion over types: `for_each_field` hands each member to an
// overloaded `fill`, which draws a scalar or calls `fill` on the parts. All draws come from one
// generator, so a record depends on the seed and on the draws made before it; adding or reordering
// a `fill` call changes the records that follow. Types with alternative payloads are reset, given
// a kind, then given that kind's payload. `max_list_` and `exact_lists_` steer list lengths, and
// `record_with_lists` changes them only while it runs.
template <class T>
inline constexpr bool is_vector = false;
template <class T>
inline constexpr bool is_vector<std::vector<T>> = true;
template <class T>
inline constexpr bool is_optional_vector = false;
// An optional list is a type of its own which `is_vector` does not match, hence this second test.
// An optional holding a single number matches neither.
template <class T>
inline constexpr bool is_optional_vector<std::optional<std::vector<T>>> = true;

// Successive calls continue the same random sequence and so give different records. To get a
// record again, start a new sampler with the same seed and repeat the same calls.
class StyleSampler {
 public:
  explicit StyleSampler(std::uint32_t seed) : rng_(seed) {}

  // A record with every field drawn at random.
  [[nodiscard]] ComputedStyle record() {
    ComputedStyle style;
    for_each_field(style, [&](std::size_t, std::string_view, auto& field) { fill(field); });
    return style;
  }

  // The default record with every list field (and the optional list) holding `count` elements.
  [[nodiscard]] ComputedStyle record_with_lists(std::size_t count) {
    ComputedStyle style;
    const std::size_t saved = max_list_;
    // Until the reset below, `max_list_` is an exact length instead of an upper limit. It also
    // applies to lists inside the elements, so a `count` of 4 can give 16 inner entries in one
    // field.
    max_list_ = count;
    exact_lists_ = true;
    for_each_field(style, [&](std::size_t, std::string_view, auto& field) {
      using T = std::remove_cvref_t<decltype(field)>;
      // Tests the type of the field itself, so a list held inside a record such as `text` would
      // keep its default. With a `count` of 0 the optional list is present but empty, which is not
      // the default.
      if constexpr (is_vector<T> || is_optional_vector<T>) fill(field);
    });
    exact_lists_ = false;
    max_list_ = saved;
    return style;
  }

 private:
  // The distribution includes both ends, hence `n - 1`: `below(6)` gives 0 to 5. `n` must be at
  // least 1, because 0 would wrap to the largest 32-bit value.
  std::uint32_t below(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng_); }
  // True about once in `one_in` draws: `chance(3)` holds for a third of them.
  bool chance(std::uint32_t one_in) { return below(one_in) == 0; }

  template <Keyword E>
  E keyword() {
    // Right only while the enumerators run from 0 to the count less one without gaps.
    return static_cast<E>(below(static_cast<std::uint32_t>(keyword_count<E>())));
  }

  // ---- Scalars ----
  void fill(float& v) {
    // Results 3, 4 and 5 all reach `default`, so half of the floats are raw bit patterns and the
    // other forms get a sixth each.
    switch (below(6)) {
      // The cast to int comes before the subtraction, since 0 - 1000 would wrap in unsigned
      // arithmetic. The result is a whole number from -1000 to 1000.
      case 0: v = static_cast<float>(static_cast<int>(below(2001)) - 1000); break;
      case 1: v = std::uniform_real_distribution<float>(-1e4f, 1e4f)(rng_); break;
      case 2: v = chance(2) ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::denorm_min(); break;
      default: {
        // Any finite bit pattern: extremes, subnormals and negative zero included.
        float f;
        // Draws again for infinities and NaNs, 1 in 256 of the bit patterns. A NaN would make the
        // record unequal to itself, and JSON has no number for either.
        do {
          f = std::bit_cast<float>(static_cast<std::uint32_t>(rng_()));
        } while (!std::isfinite(f));
        v = f;
      }
    }
  }
  void fill(std::int32_t& v) { v = static_cast<std::int32_t>(rng_()); }
  void fill(std::uint32_t& v) { v = static_cast<std::uint32_t>(rng_()); }
  // The cast keeps the low 16 bits: a draw of 0x0001FFFF becomes -1.
  void fill(std::int16_t& v) { v = static_cast<std::int16_t>(rng_()); }
  void fill(std::uint16_t& v) { v = static_cast<std::uint16_t>(rng_()); }
  void fill(bool& v) { v = chance(2); }
  void fill(char32_t& v) {
    // The marks take one to four bytes in UTF-8, and the quote and the backslash need escapes in
    // JSON.
    static constexpr char32_t kMarks[] = {U'x', U'\u25cf', U'\u00e9', U'\U0001F600', U'"', U'\\'};
    v = kMarks[below(std::size(kMarks))];
  }
  void fill(std::string& v) {
    // The pieces are whole characters, so any joining of them stays valid UTF-8. Between zero and
    // four are joined, so the empty string occurs too.
    static constexpr const char* kPieces[] = {"a", "Z", "0", " ", "-", "é", "😀", "\"", "\\", "\n", "url(x.png)"};
    v.clear();
    const std::uint32_t n = below(5);
    for (std::uint32_t i = 0; i < n; ++i) v += kPieces[below(std::size(kPieces))];
  }
  template <Keyword E>
  void fill(E& v) {
    v = keyword<E>();
  }

  // ---- Generic forms ----
  template <class T>
  void fill(std::optional<T>& v) {
    // Absent one time in three, but always present while exact lists are wanted.
    if (!exact_lists_ && chance(3)) {
      v.reset();
      return;
    }
    v.emplace();
    fill(*v);
  }
  template <class T>
  void fill(std::vector<T>& v) {
    const std::size_t n = exact_lists_ ? max_list_ : below(static_cast<std::uint32_t>(max_list_ + 1));
    v.assign(n, T{});
    for (T& item : v) fill(item);
  }
  template <class T, std::size_t N>
  void fill(std::array<T, N>& v) {
    for (T& item : v) fill(item);
  }
  template <class A, class B>
  void fill(std::pair<A, B>& v) {
    fill(v.first);
    fill(v.second);
  }
  template <class T>
  void fill(Sides<T>& v) {
    // The comma operator runs its operands from left to right, which fixes the order of the draws;
    // function arguments would not.
    fill(v.top), fill(v.right), fill(v.bottom), fill(v.left);
  }
  template <class T>
  void fill(Corners<T>& v) {
    fill(v.top_left), fill(v.top_right), fill(v.bottom_right), fill(v.bottom_left);
  }

  // ---- Value types ----
  void fill(Color& v) {
    // One draw supplies all four channels, lowest byte first: 0x80402010 gives red 0x10, green
    // 0x20, blue 0x40 and alpha 0x80, unless the coin toss makes it opaque.
    const std::uint32_t bits = static_cast<std::uint32_t>(rng_());
    v = Color::rgba(bits & 0xff, (bits >> 8) & 0xff, (bits >> 16) & 0xff, chance(2) ? 255 : (bits >> 24) & 0xff);
  }
  void fill(Length& v) {
    // Unit Zero keeps the value 0, as a random number beside it would be a payload that the unit
    // does not use.
    v = Length{keyword<LengthUnit>(), 0.0f};
    if (v.unit != LengthUnit::Zero) fill(v.value);
  }
  template <class LP>
  void fill_length_percentage(LP& v) {
    v = LP{};
    v.kind = keyword<typename LP::Kind>();
    // Switches on the number because the two length types have separate `Kind` enums. Both must
    // keep Length, Percentage and Calc at 0, 1 and 2, or the wrong payload is filled.
    switch (static_cast<int>(v.kind)) {
      case 0: fill(v.length); break;                              // Length
      case 1: fill(v.percentage); break;                          // Percentage
      case 2: fill(v.percentage), fill(v.length_px); break;       // Calc
      default: break;                                             // the keywords of the auto form
    }
  }
  void fill(LengthPercentage& v) { fill_length_percentage(v); }
  void fill(LengthPercentageAuto& v) { fill_length_percentage(v); }
  void fill(AngleUnit& v) {
    v.kind = keyword<AngleUnit::Kind>();
    fill(v.value);
  }
  void fill(CaretColor& v) {
    v = CaretColor{};
    v.kind = keyword<CaretColor::Kind>();
    if (v.kind == CaretColor::Kind::Color) fill(v.color);
  }
  void fill(ScrollbarColor& v) { fill(v.thumb), fill(v.track); }
  void fill(ContentItem& v) {
    v = ContentItem{};
    v.kind = keyword<ContentItem::Kind>();
    switch (v.kind) {
      case ContentItem::Kind::String:
      case ContentItem::Kind::Attr:
      case ContentItem::Kind::Url: fill(v.text); break;
      // Counters takes a separator and then falls through for the name and style it shares with
      // Counter.
      case ContentItem::Kind::Counters: fill(v.separator); [[fallthrough]];
      case ContentItem::Kind::Counter: fill(v.name), fill(v.style); break;
      default: break;
    }
  }
  void fill(ContentValue& v) {
    v = ContentValue{};
    v.kind = keyword<ContentValue::Kind>();
    if (v.kind == ContentValue::Kind::Items) fill(v.items);
  }
  void fill(TextEmphasisStyle& v) {
    v = TextEmphasisStyle{};
    v.fill = keyword<TextEmphasisFill>();
    if (v.fill != TextEmphasisFill::None) fill(v.mark);
  }
  void fill(TimingFunction& v) {
    v = TimingFunction{};
    v.kind = keyword<TimingFunction::Kind>();
    if (v.kind == TimingFunction::Kind::CubicBezier) fill(v.x1), fill(v.y1), fill(v.x2), fill(v.y2);
    if (v.kind == TimingFunction::Kind::Steps) fill(v.step_count), fill(v.step_position);
  }
  void fill(AnimationSpec& v) {
    fill(v.name), fill(v.duration), fill(v.timing), fill(v.delay), fill(v.iteration_count);
    fill(v.direction), fill(v.fill_mode), fill(v.play_state);
  }
  void fill(TransitionSpec& v) { fill(v.property), fill(v.duration), fill(v.timing), fill(v.delay); }
  void fill(TransformFunction& v) {
    v = TransformFunction{};
    v.kind = keyword<TransformFunction::Kind>();
    switch (v.kind) {
      case TransformFunction::Kind::Translate: fill(v.translate_x), fill(v.translate_y); break;
      case TransformFunction::Kind::Scale: fill(v.scale_x), fill(v.scale_y); break;
      case TransformFunction::Kind::Matrix: fill(v.matrix); break;
      // Every kind not named above takes an angle, so a new kind with another payload needs its
      // own case.
      default: fill(v.angle);
    }
  }
  void fill(TransformOrigin& v) { fill(v.x), fill(v.y); }
  void fill(ObjectPosition& v) { fill(v.x), fill(v.y); }
  void fill(BackgroundPosition& v) { fill(v.x), fill(v.y); }
  void fill(Overflow2D& v) { fill(v.x), fill(v.y); }
  void fill(BoxShadow& v) {
    fill(v.offset_x), fill(v.offset_y), fill(v.blur), fill(v.spread), fill(v.color), fill(v.inset);
  }
  void fill(TextShadow& v) { fill(v.offset_x), fill(v.offset_y), fill(v.blur), fill(v.color); }
  void fill(Border& v) { fill(v.width), fill(v.style), fill(v.color); }
  void fill(FilterFunction& v) {
    v = FilterFunction{};
    v.kind = keyword<FilterFunction::Kind>();
    if (v.kind == FilterFunction::Kind::HueRotate) {
      fill(v.angle);
    } else if (v.kind == FilterFunction::Kind::DropShadow) {
      fill(v.shadow);
    } else {
      fill(v.amount);
    }
  }
  void fill(ClipPath& v) {
    v = ClipPath{};
    v.kind = keyword<ClipPath::Kind>();
    switch (v.kind) {
      case ClipPath::Kind::Inset: fill(v.inset); break;
      // A circle has one radius, so `ry` stays at its reset value.
      case ClipPath::Kind::Circle: fill(v.rx), fill(v.center); break;
      case ClipPath::Kind::Ellipse: fill(v.rx), fill(v.ry), fill(v.center); break;
      case ClipPath::Kind::Polygon: fill(v.points); break;
      case ClipPath::Kind::Url: fill(v.url); break;
      case ClipPath::Kind::None: break;
    }
  }
  void fill(WillChange& v) {
    v = WillChange{};
    v.kind = keyword<WillChange::Kind>();
    if (v.kind == WillChange::Kind::Properties) fill(v.properties);
  }
  void fill(FontWeight& v) { fill(v.value); }
  // The members are listed by hand here and in the text record below. One added to the type but
  // not here would keep its default and go untested by the random records.
  void fill(FontProperties& v) {
    fill(v.family), fill(v.size), fill(v.weight), fill(v.style), fill(v.stretch), fill(v.variant);
    fill(v.kerning), fill(v.size_adjust), fill(v.feature_settings), fill(v.variation_settings);
  }
  void fill(TextProperties& v) {
    fill(v.align), fill(v.align_last), fill(v.decoration), fill(v.decoration_color), fill(v.decoration_style);
    fill(v.decoration_skip_ink), fill(v.transform), fill(v.white_space), fill(v.letter_spacing);
    fill(v.word_spacing), fill(v.text_indent), fill(v.text_indent_percent), fill(v.text_overflow), fill(v.word_break), fill(v.overflow_wrap);
    fill(v.hyphens), fill(v.tab_size), fill(v.text_underline_position), fill(v.text_underline_offset);
    fill(v.text_rendering), fill(v.text_size_adjust);
  }
  void fill(LineHeight& v) {
    v = LineHeight{};
    v.kind = keyword<LineHeight::Kind>();
    if (v.kind != LineHeight::Kind::Normal) fill(v.value);
  }
  void fill(VerticalAlign& v) {
    v = VerticalAlign{};
    v.kind = keyword<VerticalAlign::Kind>();
    if (v.kind == VerticalAlign::Kind::Length) fill(v.length);
    if (v.kind == VerticalAlign::Kind::Percentage) fill(v.percentage);
  }
  void fill(GridTrackSize& v) {
    v = GridTrackSize{};
    v.kind = keyword<GridTrackSize::Kind>();
    switch (v.kind) {
      case GridTrackSize::Kind::Fr:
      case GridTrackSize::Kind::Px: fill(v.value); break;
      case GridTrackSize::Kind::MinmaxPxFr:
      case GridTrackSize::Kind::MinmaxPxPx: fill(v.min), fill(v.max); break;
      // `max_is_fr` is drawn only here; for the other kinds it stays as the reset left it.
      case GridTrackSize::Kind::MinmaxAutoMax: fill(v.max), fill(v.max_is_fr); break;
      case GridTrackSize::Kind::MinmaxPxAuto: fill(v.min); break;
      default: break;
    }
  }
  void fill(GradientStop& v) { fill(v.color), fill(v.position); }
  void fill(LinearGradient& v) { fill(v.angle), fill(v.stops); }
  void fill(RadialGradient& v) { fill(v.shape), fill(v.position), fill(v.stops); }
  void fill(ConicGradient& v) { fill(v.angle), fill(v.position), fill(v.stops); }
  void fill(BackgroundImage& v) {
    v = BackgroundImage{};
    v.kind = keyword<BackgroundImage::Kind>();
    switch (v.kind) {
      case BackgroundImage::Kind::Url: fill(v.url); break;
      case BackgroundImage::Kind::LinearGradient: fill(v.linear); break;
      case BackgroundImage::Kind::RadialGradient: fill(v.radial); break;
      case BackgroundImage::Kind::ConicGradient: fill(v.conic); break;
      case BackgroundImage::Kind::None: break;
    }
  }
  void fill(BackgroundSize& v) {
    v = BackgroundSize{};
    v.kind = keyword<BackgroundSize::Kind>();
    if (v.kind == BackgroundSize::Kind::Explicit) fill(v.width), fill(v.height);
  }

  std::mt19937 rng_;
  // Upper limit of a list's length, giving 0 to 3 elements by default; the exact length while
  // `exact_lists_` is set.
  std::size_t max_list_ = 3;
  bool exact_lists_ = false;
};

}  // namespace morva::css::testing
