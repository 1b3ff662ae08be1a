// The JSON forms the 3D canvas reads and writes on top of the project's codec: internally tagged records held as a
// std::variant (the tag in the member "type", the alternative's fields beside it, or an array whose first element
// is the tag), JSON text parsed with repeated members kept (so a record can refuse a field given twice), and 32-bit
// floats written in their own shortest form. Include only in source files (it brings in the JSON library).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "morva-base/error.h"
#include "morva-base/json/codec.h"

namespace engine3d {

using morva::base::json::Json;

// One JSON value from `text`, nested at most 127 levels, with only white space after it; a member repeated in an
// object stays repeated. The failure is the parser's message.
[[nodiscard]] morva::base::Result<Json> parse_json_keeping_repeats(std::string_view text);

// Reads an internally tagged value: `names` are the alternatives' tags in order; `type_name` names the value in a
// wrong-kind failure ("internally tagged enum SceneMessage"); `by_index` also takes the alternative's position as
// an unsigned integer tag. An alternative without fields passes over the members beside its tag, but its array
// form holds the tag alone.
template <class... A>
[[nodiscard]] morva::base::Result<void> read_internally_tagged(const Json& value,
                                                              std::span<const std::string_view> names,
                                                              std::string_view type_name, bool by_index,
                                                              std::variant<A...>& out) {
  MORVA_TRY_ASSIGN(auto tagged, morva::base::json::read_tagged(value, "type", names, type_name, by_index));
  morva::base::Result<void> result;
  std::size_t position = 0;
  (void)((position++ == tagged.tag ? (result = [&]() -> morva::base::Result<void> {
                                       A alternative{};
                                       if constexpr (morva::base::Described<A>) {
                                         MORVA_TRY(morva::base::json::read_variant_fields(
                                             tagged.rest, alternative, morva::base::description_of<A>()));
                                       } else if (tagged.rest.is_array() && !tagged.rest.empty()) {
                                         return std::unexpected(morva::base::json::invalid_length(
                                             tagged.rest.size(), morva::base::json::elements_in_sequence(0)));
                                       }
                                       out = std::move(alternative);
                                       return {};
                                     }(),
                                     true)
                                  : false) ||
         ...);
  return result;
}

// The shortest decimal that reads back to the same 32-bit float, as a JSON number; NaN and infinities as null.
[[nodiscard]] Json shortest_float_json(float value);

// A field codec for 32-bit floats, alone, in fixed arrays or optional: read as the codec reads any float field,
// written in the shortest form of the float's own width.
struct ShortestFloats {
  template <class T>
  [[nodiscard]] morva::base::Result<void> read(const Json& value, T& out) const {
    using morva::base::json::read_json;
    return read_json(value, out);
  }
  [[nodiscard]] Json write(float value) const { return shortest_float_json(value); }
  template <std::size_t N>
  [[nodiscard]] Json write(const std::array<float, N>& values) const {
    Json array = Json::array();
    for (const float v : values) array.push_back(shortest_float_json(v));
    return array;
  }
  template <class T>
  [[nodiscard]] Json write(const std::optional<T>& value) const {
    return value ? write(*value) : Json(nullptr);
  }
};

}  // namespace engine3d
