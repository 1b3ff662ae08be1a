// The JSON readers of the computed style and of each style value. Input: one byte that picks the record (0 the
// computed style, then the value types in the order of MORVA_CSS_JSON_VALUE_TYPES), then the JSON text. What
// must hold: a record read, written and read again is equal to the first read; a record that fails to read
// fails again with the same message. By the format's rules a number beyond a float's range reads as an infinity
// and an infinity is written as null, which no float field accepts: such a record is the one allowed not to
// read back, and only with that failure.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-css/computed_style.h"
#include "morva-css/computed_style_json.h"
#include "morva-css/values/json.h"
#include "morva-css/values/values.h"

namespace {

using morva::css::Json;

template <typename T>
void round_trip(const Json& value) {
  T first{};
  const auto read = morva::css::read_json(value, first);
  if (!read) {
    T again{};
    const auto repeated = morva::css::read_json(value, again);
    morva::fuzz::check(!repeated && repeated.error().one_line() == read.error().one_line(),
                       "a failed read fails again the same way");
    return;
  }
  const Json written = morva::css::write_json(first);
  T second{};
  const auto reread = morva::css::read_json(written, second);
  if (!reread) {
    const std::string why = reread.error().one_line();
    const bool infinity_written = why.find("invalid type: unit value, expected f32") != std::string::npos ||
                                  why.find("invalid type: unit value, expected f64") != std::string::npos;
    morva::fuzz::check(infinity_written, "a written record reads again", written.dump(), why);
    return;
  }
  morva::fuzz::check(second == first, "a written record reads back equal", written.dump(),
                     morva::css::write_json(second).dump());
}

using RoundTrip = void (*)(const Json&);

#define MORVA_FUZZ_ROUND_TRIP(Type) &round_trip<morva::css::Type>,
constexpr RoundTrip kRoundTrips[] = {&round_trip<morva::css::ComputedStyle>,
                                     MORVA_CSS_JSON_VALUE_TYPES(MORVA_FUZZ_ROUND_TRIP)};
#undef MORVA_FUZZ_ROUND_TRIP

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text = morva::fuzz::as_text(data + 1, size - 1);
  const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  kRoundTrips[data[0] % std::size(kRoundTrips)](value);
  return 0;
}
