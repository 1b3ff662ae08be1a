// var() substitution on declaration text, before a value is parsed, and the one entry point that runs it
// with env() substitution. The substitution never fails: undefined references without a fallback vanish,
// unclosed ones stay as written, cycles and "initial" values take the fallback, and nesting beyond the
// limit deletes references. Whether the result is a valid value is for the property's parser to say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morva::web {

struct CustomPropertyNameHash {
  using is_transparent = void;
  [[nodiscard]] std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// Custom-property name, with its two leading dashes, to its declared value text (untrimmed). Names compare
// byte for byte: '--Gap' and '--gap' are different properties.
using CustomPropertyMap = std::unordered_map<std::string, std::string, CustomPropertyNameHash, std::equal_to<>>;

// The names whose values are being substituted on the current path; the views point into the map's keys.
using VarNamesInProgress = std::vector<std::string_view>;

// Texts nested more than this many substitutions deep have their var() references deleted.
inline constexpr std::uint32_t kMaxVarDepth = 16;

// One substitution stops after this many references, or once its text outgrows kMaxSubstitutedBytes, and
// gives empty text: properties that each name the next several times would otherwise cost k^16.
inline constexpr std::size_t kMaxSubstitutedReferences = 1'000'000;
inline constexpr std::size_t kMaxSubstitutedBytes = std::size_t{1} << 20;

// var() substitution, then env() substitution; always a new text.
[[nodiscard]] std::string substitute_var_and_env(std::string_view text, const CustomPropertyMap& properties);

// var() substitution alone, of a text `level` substitutions deep.
[[nodiscard]] std::string resolve_var(std::string_view text, const CustomPropertyMap& properties,
                                      VarNamesInProgress& in_progress, std::uint32_t level);

// The reference syntax var() and env() share. `open` is the index of the "(" of a reference; the result is the
// index of the ")" that closes it (parentheses counted, nothing else), or npos.
[[nodiscard]] std::size_t find_reference_close(std::string_view text, std::size_t open);

// The inner text of a reference split at its first comma outside parentheses: the name (trimmed of Unicode
// white space) and, when there is such a comma, the fallback text after it (untrimmed, possibly empty).
struct ReferenceParts {
  std::string_view name;
  bool has_fallback = false;
  std::string_view fallback;
};
[[nodiscard]] ReferenceParts split_reference(std::string_view inner);

}  // namespace morva::web
