// Enumerations that know the names of their enumerators: one list per enumeration, from which the enum and
// `variant_name` are generated, so the names written in diagnostics never drift from the declaration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#define MORVA_WEB_ENUMERATOR(id) id,
#define MORVA_WEB_ENUMERATOR_NAME(id) std::string_view{#id},

// `enum class Type : std::uint8_t` with the enumerators LIST(X) names (X(Enumerator) each, in order), and
// `variant_name(Type)`, the enumerator's name.
#define MORVA_WEB_NAMED_ENUM(Type, LIST)                                              \
  enum class Type : std::uint8_t { LIST(MORVA_WEB_ENUMERATOR) };                      \
  [[nodiscard]] constexpr std::string_view variant_name(Type value) {                 \
    constexpr std::string_view kNames[] = {LIST(MORVA_WEB_ENUMERATOR_NAME)};          \
    return kNames[static_cast<std::size_t>(value)];                                   \
  }
