// Keyword enumerations: every style keyword type is described once by an X-macro list of
// (enumerator, JSON name) pairs, and its enumeration, its name table and its name lookup are
// generated from that list, so a list of accepted names can never drift from the declaration.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-base/record.h"

namespace morva::css {

// Specialised for each keyword enumeration by MORVA_CSS_KEYWORD_TRAITS.
template <class E>
struct KeywordTraits;

template <class E>
concept Keyword = requires {
  { KeywordTraits<E>::kTypeName } -> std::convertible_to<std::string_view>;
  KeywordTraits<E>::kNames;
};

// The JSON names of a keyword enumeration, in declaration order (enumerator i has name i).
template <Keyword E>
[[nodiscard]] constexpr std::span<const std::string_view> keyword_names() {
  return KeywordTraits<E>::kNames;
}

template <Keyword E>
[[nodiscard]] constexpr std::size_t keyword_count() {
  return KeywordTraits<E>::kNames.size();
}

namespace detail {
[[noreturn]] void keyword_out_of_range(std::string_view type_name, unsigned value);
}  // namespace detail

// The JSON name of a keyword value. A value outside the enumeration is a broken invariant.
template <Keyword E>
[[nodiscard]] constexpr std::string_view keyword_name(E value) {
  const auto index = static_cast<std::size_t>(value);
  if (index >= KeywordTraits<E>::kNames.size()) {
    detail::keyword_out_of_range(KeywordTraits<E>::kTypeName, static_cast<unsigned>(index));
  }
  return KeywordTraits<E>::kNames[index];
}

// The enumerator's own name in upper camel case ("InlineBlock"), as diagnostic forms write it.
template <Keyword E>
[[nodiscard]] constexpr std::string_view keyword_variant_name(E value) {
  const auto index = static_cast<std::size_t>(value);
  if (index >= KeywordTraits<E>::kVariantNames.size()) {
    detail::keyword_out_of_range(KeywordTraits<E>::kTypeName, static_cast<unsigned>(index));
  }
  return KeywordTraits<E>::kVariantNames[index];
}

// Looks a JSON name up in the enumeration's table; the same exact comparison and the same failure
// as the JSON readers.
template <Keyword E>
[[nodiscard]] base::Result<E> match_variant(std::string_view name) {
  const auto names = keyword_names<E>();
  const std::size_t index = base::find_name(names, name);
  if (index == names.size()) return base::fail(base::unknown_variant_message(name, names));
  return static_cast<E>(index);
}

}  // namespace morva::css

// Generators. A list is a macro taking a macro X and expanding to X(Enumerator, "json_name") for
// each enumerator in declaration order.
#define MORVA_CSS_KEYWORD_ENUMERATOR(id, name) id,
#define MORVA_CSS_KEYWORD_NAME(id, name) std::string_view{name},
#define MORVA_CSS_KEYWORD_VARIANT_NAME(id, name) std::string_view{#id},

#define MORVA_CSS_KEYWORD_ENUM(Type, LIST) \
  enum class Type : std::uint8_t { LIST(MORVA_CSS_KEYWORD_ENUMERATOR) };

#define MORVA_CSS_KEYWORD_TRAITS(Type, Label, LIST)                  \
  template <>                                                        \
  struct KeywordTraits<Type> {                                       \
    static constexpr std::string_view kTypeName = Label;             \
    static constexpr std::array kNames{LIST(MORVA_CSS_KEYWORD_NAME)}; \
    static constexpr std::array kVariantNames{LIST(MORVA_CSS_KEYWORD_VARIANT_NAME)}; \
  };

// The tag of a value type with alternatives: declared inside the type as `Kind`, with the type's
// own `match_variant` lookup of a tag name.
#define MORVA_CSS_VARIANT_KIND(LIST)        \
  MORVA_CSS_KEYWORD_ENUM(Kind, LIST)        \
  [[nodiscard]] static base::Result<Kind> match_variant(std::string_view name);

// After the type: the traits of `Type::Kind` (named as the type in messages) and the definition of
// `Type::match_variant`.
#define MORVA_CSS_VARIANT_KIND_TRAITS(Type, LIST)                                  \
  MORVA_CSS_KEYWORD_TRAITS(Type::Kind, #Type, LIST)                                \
  inline base::Result<Type::Kind> Type::match_variant(std::string_view name) {     \
    return css::match_variant<Kind>(name);                                         \
  }

// Declares a namespace-scope keyword enumeration and its traits in one go.
#define MORVA_CSS_DECLARE_KEYWORD(Type, LIST) \
  MORVA_CSS_KEYWORD_ENUM(Type, LIST)          \
  MORVA_CSS_KEYWORD_TRAITS(Type, #Type, LIST)
