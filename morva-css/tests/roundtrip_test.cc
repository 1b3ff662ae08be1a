// Writing then reading gives back an equal value, for generated values of every type (finite
// floats), through JSON text; and an endless animation survives a write and a read.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "json_test_support.h"
#include "morva-css/values/values.h"

namespace morva::css {
namespace {

// ---- Generators: one `gen` overload per type, mirroring the readers ----

struct Gen {
  std::mt19937 rng;

  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }
  bool coin() { return below(2) == 1; }
};

void gen(Gen& g, float& out) {
  switch (g.below(5)) {
    case 0: out = static_cast<float>(static_cast<int>(g.below(2001)) - 1000); break;
    case 1: out = std::uniform_real_distribution<float>(-1.0f, 1.0f)(g.rng); break;
    case 2: out = g.coin() ? 0.0f : -0.0f; break;
    default: {
      // Any finite bit pattern: huge, tiny and subnormal values included.
      do {
        out = std::bit_cast<float>(static_cast<std::uint32_t>(g.rng()));
      } while (!std::isfinite(out));
    }
  }
}

template <class I>
void gen_integer(Gen& g, I& out) {
  using L = std::numeric_limits<I>;
  switch (g.below(3)) {
    case 0: out = g.coin() ? L::min() : L::max(); break;
    case 1: out = static_cast<I>(static_cast<int>(g.below(21)) - (L::is_signed ? 10 : 0)); break;
    default: out = std::uniform_int_distribution<std::int64_t>(L::min(), L::max())(g.rng);
  }
}
void gen(Gen& g, std::int32_t& out) { gen_integer(g, out); }
void gen(Gen& g, std::uint32_t& out) { gen_integer(g, out); }
void gen(Gen& g, std::int16_t& out) { gen_integer(g, out); }
void gen(Gen& g, std::uint16_t& out) { gen_integer(g, out); }
void gen(Gen& g, bool& out) { out = g.coin(); }

void gen(Gen& g, char32_t& out) {
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x00, 0x7F}, {0x80, 0x7FF}, {0x800, 0xD7FF}, {0xE000, 0xFFFF}, {0x10000, 0x10FFFF}};
  const auto& [low, high] = kRanges[g.below(std::size(kRanges))];
  out = static_cast<char32_t>(low + g.below(high - low + 1));
}

void gen(Gen& g, std::string& out) {
  out.clear();
  const std::size_t length = g.below(8);
  for (std::size_t i = 0; i < length; ++i) {
    char32_t c = 0;
    gen(g, c);
    out += serialize(c).get<std::string>();  // the UTF-8 bytes of the character
  }
}

template <Keyword E>
void gen(Gen& g, E& out) {
  out = static_cast<E>(g.below(keyword_count<E>()));
}

template <class T>
void gen(Gen& g, std::optional<T>& out);
template <class T>
void gen(Gen& g, std::vector<T>& out);
template <class A, class B>
void gen(Gen& g, std::pair<A, B>& out);
template <class T, std::size_t N>
void gen(Gen& g, std::array<T, N>& out);
template <class T>
void gen(Gen& g, Sides<T>& out);
template <class T>
void gen(Gen& g, Corners<T>& out);

// Composite types, declared first so that they can nest in any order.
#define DECLARE_GEN(Type) void gen(Gen& g, Type& out);
MORVA_CSS_JSON_VALUE_TYPES(DECLARE_GEN)
#undef DECLARE_GEN

template <class T>
T make(Gen& g) {
  T value{};
  gen(g, value);
  return value;
}

template <class T>
void gen(Gen& g, std::optional<T>& out) {
  if (g.below(4) == 0) {
    out.reset();
  } else {
    out = make<T>(g);
  }
}

template <class T>
void gen(Gen& g, std::vector<T>& out) {
  out.clear();
  const std::size_t length = g.below(4);
  for (std::size_t i = 0; i < length; ++i) out.push_back(make<T>(g));
}

template <class A, class B>
void gen(Gen& g, std::pair<A, B>& out) {
  gen(g, out.first);
  gen(g, out.second);
}

template <class T, std::size_t N>
void gen(Gen& g, std::array<T, N>& out) {
  for (T& item : out) gen(g, item);
}

template <class T>
void gen(Gen& g, Sides<T>& out) {
  gen(g, out.top);
  gen(g, out.right);
  gen(g, out.bottom);
  gen(g, out.left);
}

template <class T>
void gen(Gen& g, Corners<T>& out) {
  gen(g, out.top_left);
  gen(g, out.top_right);
  gen(g, out.bottom_right);
  gen(g, out.bottom_left);
}

// Every member of a tagged value is filled, whatever its kind: members that the kind does not use
// must not matter to equality or to the form written.
void gen(Gen& g, Color& out) {
  auto channel = [&] { return static_cast<std::uint8_t>(g.below(256)); };
  out = Color{channel(), channel(), channel(), g.coin() ? std::uint8_t{255} : channel()};
}
void gen(Gen& g, Length& out) { out = Length{make<LengthUnit>(g), make<float>(g)}; }

template <class LP>
void gen_length_percentage(Gen& g, LP& out) {
  gen(g, out.kind);
  gen(g, out.length);
  gen(g, out.percentage);
  gen(g, out.length_px);
}
void gen(Gen& g, LengthPercentage& out) { gen_length_percentage(g, out); }
void gen(Gen& g, LengthPercentageAuto& out) { gen_length_percentage(g, out); }

void gen(Gen& g, CaretColor& out) {
  gen(g, out.kind);
  gen(g, out.color);
}
void gen(Gen& g, ScrollbarColor& out) {
  gen(g, out.thumb);
  gen(g, out.track);
}
void gen(Gen& g, ContentItem& out) {
  gen(g, out.kind);
  gen(g, out.text);
  gen(g, out.name);
  gen(g, out.separator);
  gen(g, out.style);
}
void gen(Gen& g, ContentValue& out) {
  gen(g, out.kind);
  gen(g, out.items);
}
void gen(Gen& g, TextEmphasisStyle& out) {
  gen(g, out.fill);
  gen(g, out.mark);
}
void gen(Gen& g, TimingFunction& out) {
  gen(g, out.kind);
  gen(g, out.x1);
  gen(g, out.y1);
  gen(g, out.x2);
  gen(g, out.y2);
  gen(g, out.step_count);
  gen(g, out.step_position);
}
void gen(Gen& g, AnimationSpec& out) {
  gen(g, out.name);
  gen(g, out.duration);
  gen(g, out.timing);
  gen(g, out.delay);
  gen(g, out.iteration_count);
  if (g.below(4) == 0) out.iteration_count = AnimationSpec::kInfiniteIterations;
  gen(g, out.direction);
  gen(g, out.fill_mode);
  gen(g, out.play_state);
}
void gen(Gen& g, TransitionSpec& out) {
  gen(g, out.property);
  gen(g, out.duration);
  gen(g, out.timing);
  gen(g, out.delay);
}
void gen(Gen& g, AngleUnit& out) {
  gen(g, out.kind);
  gen(g, out.value);
}
void gen(Gen& g, TransformFunction& out) {
  gen(g, out.kind);
  gen(g, out.translate_x);
  gen(g, out.translate_y);
  gen(g, out.scale_x);
  gen(g, out.scale_y);
  gen(g, out.angle);
  gen(g, out.matrix);
}
void gen(Gen& g, TransformOrigin& out) {
  gen(g, out.x);
  gen(g, out.y);
}
void gen(Gen& g, BoxShadow& out) {
  gen(g, out.offset_x);
  gen(g, out.offset_y);
  gen(g, out.blur);
  gen(g, out.spread);
  gen(g, out.color);
  gen(g, out.inset);
}
void gen(Gen& g, FilterFunction& out) {
  gen(g, out.kind);
  gen(g, out.amount);
  gen(g, out.angle);
  gen(g, out.shadow);
}
void gen(Gen& g, ClipPath& out) {
  gen(g, out.kind);
  gen(g, out.inset);
  gen(g, out.rx);
  gen(g, out.ry);
  gen(g, out.center);
  gen(g, out.points);
  gen(g, out.url);
}
void gen(Gen& g, Overflow2D& out) {
  gen(g, out.x);
  gen(g, out.y);
}
void gen(Gen& g, ObjectPosition& out) {
  gen(g, out.x);
  gen(g, out.y);
}
void gen(Gen& g, WillChange& out) {
  gen(g, out.kind);
  gen(g, out.properties);
}
void gen(Gen& g, FontWeight& out) { gen(g, out.value); }
void gen(Gen& g, FontProperties& out) {
  gen(g, out.family);
  gen(g, out.size);
  gen(g, out.weight);
  gen(g, out.style);
  gen(g, out.stretch);
  gen(g, out.variant);
  gen(g, out.kerning);
  gen(g, out.size_adjust);
  gen(g, out.feature_settings);
  gen(g, out.variation_settings);
}
void gen(Gen& g, TextProperties& out) {
  gen(g, out.align);
  gen(g, out.align_last);
  gen(g, out.decoration);
  gen(g, out.decoration_color);
  gen(g, out.decoration_style);
  gen(g, out.decoration_skip_ink);
  gen(g, out.transform);
  gen(g, out.white_space);
  gen(g, out.letter_spacing);
  gen(g, out.word_spacing);
  gen(g, out.text_indent);
  gen(g, out.text_overflow);
  gen(g, out.word_break);
  gen(g, out.overflow_wrap);
  gen(g, out.hyphens);
  gen(g, out.tab_size);
  gen(g, out.text_underline_position);
  gen(g, out.text_underline_offset);
  gen(g, out.text_rendering);
  gen(g, out.text_size_adjust);
}
void gen(Gen& g, LineHeight& out) {
  gen(g, out.kind);
  gen(g, out.value);
}
void gen(Gen& g, VerticalAlign& out) {
  gen(g, out.kind);
  gen(g, out.length);
}
void gen(Gen& g, TextShadow& out) {
  gen(g, out.offset_x);
  gen(g, out.offset_y);
  gen(g, out.blur);
  gen(g, out.color);
}
void gen(Gen& g, GridTrackSize& out) {
  gen(g, out.kind);
  gen(g, out.value);
  gen(g, out.min);
  gen(g, out.max);
  gen(g, out.max_is_fr);
}
void gen(Gen& g, Border& out) {
  gen(g, out.width);
  gen(g, out.style);
  gen(g, out.color);
}
void gen(Gen& g, GradientStop& out) {
  gen(g, out.color);
  gen(g, out.position);
}
void gen(Gen& g, LinearGradient& out) {
  gen(g, out.angle);
  gen(g, out.stops);
}
void gen(Gen& g, RadialGradient& out) {
  gen(g, out.shape);
  gen(g, out.position);
  gen(g, out.stops);
}
void gen(Gen& g, ConicGradient& out) {
  gen(g, out.angle);
  gen(g, out.position);
  gen(g, out.stops);
}
void gen(Gen& g, BackgroundImage& out) {
  gen(g, out.kind);
  gen(g, out.url);
  gen(g, out.linear);
  gen(g, out.radial);
  gen(g, out.conic);
}
void gen(Gen& g, BackgroundSize& out) {
  gen(g, out.kind);
  gen(g, out.width);
  gen(g, out.height);
}
void gen(Gen& g, BackgroundPosition& out) {
  gen(g, out.x);
  gen(g, out.y);
}

// ---- The property ----

template <class T>
void expect_round_trip(const T& value) {
  const Json written = serialize(value);
  const std::string text = written.dump();
  auto read = deserialize<T>(Json::parse(text));
  ASSERT_TRUE(read.has_value()) << text << " refused: " << read.error().message();
  EXPECT_TRUE(*read == value) << "changed by a write and a read: " << text;
  // The writer settles on one form: what was read back is written the same way.
  EXPECT_EQ(serialize(*read).dump(), text);
}

template <class T>
class RoundTrip : public ::testing::Test {};

#define ROUND_TRIP_TYPE(Type) Type,
using RoundTripTypes = ::testing::Types<MORVA_CSS_JSON_VALUE_TYPES(ROUND_TRIP_TYPE)
    // The generic forms, as the record's fields use them.
    Sides<LengthPercentage>, Sides<LengthPercentageAuto>, Sides<Border>, Sides<float>, Corners<LengthPercentage>,
    std::optional<LengthPercentageAuto>, std::optional<ClipPath>, std::optional<Color>, std::optional<AlignItems>,
    std::optional<AngleUnit>, std::optional<ScrollbarColor>, std::optional<std::int32_t>,
    std::optional<std::uint32_t>, std::optional<std::int16_t>, std::optional<std::uint16_t>,
    std::optional<std::string>, std::optional<std::vector<std::string>>, std::optional<float>,
    std::optional<std::pair<float, float>>, std::optional<std::array<LengthPercentage, 2>>,
    std::vector<AnimationSpec>, std::vector<BackgroundRepeat>, std::vector<GridTrackSize>, char32_t, bool>;
#undef ROUND_TRIP_TYPE
TYPED_TEST_SUITE(RoundTrip, RoundTripTypes);

TYPED_TEST(RoundTrip, WriteThenReadGivesAnEqualValue) {
  Gen g{std::mt19937(20241216u)};
  for (int i = 0; i < 300; ++i) {
    const auto value = make<TypeParam>(g);
    expect_round_trip(value);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(RoundTrip, EveryKeywordOfEveryEnumeration) {
  std::size_t values = 0;
#define ROUND_TRIP_KEYWORDS(Type, LIST)                                  \
  for (std::size_t i = 0; i < keyword_count<Type>(); ++i, ++values) {   \
    expect_round_trip(static_cast<Type>(i));                             \
  }
  MORVA_CSS_KEYWORD_TYPES(ROUND_TRIP_KEYWORDS)
#undef ROUND_TRIP_KEYWORDS
  EXPECT_EQ(values, 458u);  // every enumerator of the 111 tables
}

TEST(RoundTrip, AnEndlessAnimationReadsBack) {
  AnimationSpec spin;
  spin.name = "spin";
  spin.duration = 1.5f;
  spin.iteration_count = std::numeric_limits<float>::infinity();
  const Json written = serialize(spin);
  EXPECT_EQ(written["iteration_count"], Json("infinite"));
  auto read = deserialize<AnimationSpec>(Json::parse(written.dump()));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_TRUE(std::isinf(read->iteration_count) && read->iteration_count > 0);
  EXPECT_EQ(*read, spin);

  // Finite counts keep their number form; the array form accepts the same text.
  spin.iteration_count = 3;
  EXPECT_EQ(serialize(spin)["iteration_count"], Json(3.0));
  EXPECT_EQ(testing::read_ok<AnimationSpec>(R"(["spin", 1.5, "ease", 0, "infinite", "normal", "none", "running"])")
                .iteration_count,
            AnimationSpec::kInfiniteIterations);
  // Nothing else changes: other texts, other fields and counts that are not numbers stay refused.
  EXPECT_EQ(testing::read_error<AnimationSpec>(
                R"(["spin", 1.5, "ease", 0, "forever", "normal", "none", "running"])"),
            R"(invalid type: string "forever", expected f32)");
  EXPECT_EQ(testing::read_error<AnimationSpec>(R"(["spin", "infinite", "ease", 0, 1, "normal", "none", "running"])"),
            R"(invalid type: string "infinite", expected f32)");
  spin.iteration_count = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(serialize(spin)["iteration_count"], Json(nullptr));
}

}  // namespace
}  // namespace morva::css
