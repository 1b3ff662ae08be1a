// Writing then reading gives back an equal value, for generated values of every type (finite
// floats), through JSON text; and an endless animation survives a write and a read.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json_test_support.h"
#include "morva-base/record.h"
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
// Records and tagged values, from their descriptions: a new field is generated as soon as it is
// described.
template <base::Described T>
void gen(Gen& g, T& out);
// The two value types with forms of their own.
void gen(Gen& g, Color& out);
void gen(Gen& g, FontWeight& out);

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

// A field by its codec: an iteration count is also, at times, endless.
template <class F, class T>
void gen_field(Gen& g, const F& field, T& member) {
  gen(g, member);
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field.codec)>, IterationCountCodec>) {
    if (g.below(4) == 0) member = AnimationSpec::kInfiniteIterations;
  }
}

template <class R, class P>
void gen_payload(Gen& g, R& out, const P& payload) {
  if constexpr (requires { payload.record; }) {
    payload.record.for_each([&](const auto& f) { gen_field(g, f, f.of(out)); });
  } else if constexpr (requires { payload.members; }) {
    std::apply([&](auto... m) { (gen(g, out.*m), ...); }, payload.members);
  } else if constexpr (requires { payload.member; }) {
    gen(g, out.*payload.member);
  }
}

// Every member of a tagged value is filled, whatever its kind: members that the kind does not use
// must not matter to equality or to the form written.
template <base::Described T>
void gen(Gen& g, T& out) {
  constexpr auto desc = base::description_of<T>();
  if constexpr (requires { desc.kind; }) {
    gen(g, out.*desc.kind);
    desc.for_each_payload([&](const auto& payload) { gen_payload(g, out, payload); });
  } else {
    desc.for_each([&](const auto& f) { gen_field(g, f, f.of(out)); });
  }
}

void gen(Gen& g, Color& out) {
  auto channel = [&] { return static_cast<std::uint8_t>(g.below(256)); };
  out = Color{channel(), channel(), channel(), g.coin() ? std::uint8_t{255} : channel()};
}
void gen(Gen& g, FontWeight& out) { gen(g, out.value); }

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
  EXPECT_EQ(values, 460u);  // every enumerator of the 111 tables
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
