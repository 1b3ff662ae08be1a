// The at-rules read into records of their own rather than into style rules: "@font-face", "@keyframes"
// (and "@-webkit-keyframes") and "@property". Each reader parses its block as a declaration block and picks
// out the descriptors it knows by exact, case-sensitive name; unknown descriptors are ignored and a
// descriptor given twice takes its later value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-web/style/sheet/declaration.h"

namespace morva::web {

struct FontFaceSource {
  enum class Kind : std::uint8_t { Local, Url };
  Kind kind = Kind::Url;
  std::string text;                   // Local: the font's name; Url: the URL
  std::optional<std::string> format;  // Url only: format("...")
  friend bool operator==(const FontFaceSource&, const FontFaceSource&) = default;
};

struct FontFaceSpec {
  std::string family;  // quotes around it removed; empty without "font-family"
  std::vector<FontFaceSource> sources;
  std::string style = "normal";
  std::uint16_t weight_min = 400;
  std::uint16_t weight_max = 400;
  std::string display = "auto";
  std::optional<std::string> unicode_range;
  friend bool operator==(const FontFaceSpec&, const FontFaceSpec&) = default;
};

struct Keyframe {
  float offset = 0.0f;  // 0 for "from", 1 for "to", N/100 for "N%" (not clamped)
  std::vector<Declaration> declarations;
  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

struct KeyframesRule {
  std::string name;                // as written, quotes kept
  std::vector<Keyframe> keyframes;  // ascending by offset, written order among equals; never empty
  friend bool operator==(const KeyframesRule&, const KeyframesRule&) = default;
};

struct PropertyRule {
  std::string name;  // "--gap"
  std::string syntax = "*";
  bool inherits = false;
  std::optional<std::string> initial_value;
  friend bool operator==(const PropertyRule&, const PropertyRule&) = default;
};

// "@font-face": always a record, even without a family or a source. "src" lists local() and url() sources
// (with format()); pieces that are neither are skipped. "font-weight" holds one weight or a range of two; an
// unreadable weight is 400, an unreadable second one the first.
[[nodiscard]] FontFaceSpec read_font_face(std::string_view block);

// "@keyframes name": the style rules of the block whose selectors are "from", "to" or "N%" (names are
// case-sensitive; other selectors are ignored), one keyframe per offset, sorted. Nothing when no keyframe is
// usable.
[[nodiscard]] std::optional<KeyframesRule> read_keyframes(std::string_view name, std::string_view block);

// "@property name": syntax (quotes removed, "*" by default), inherits (true only for exactly "true"),
// initial-value. Always a record.
[[nodiscard]] PropertyRule read_property_rule(std::string_view name, std::string_view block);

// The text between the first "`function_name`(" in `text` and the next ")", trimmed; nothing when either is
// missing.
[[nodiscard]] std::optional<std::string_view> function_argument(std::string_view text, std::string_view function_name);

// A font-weight keyword ("bold", "semi-bold", ...; lower case) or an unsigned decimal number up to 65,535
// (no range check: "0" and "1000" are kept as they are). Nothing for anything else.
[[nodiscard]] std::optional<std::uint16_t> parse_font_weight_token(std::string_view token);

}  // namespace morva::web
