// The DOM shim's own small reading of a page's style text, beside the engine's cascade: a flat list of rules with
// their declarations as texts, "@media" resolved against the viewport width when the text is read, "@layer"
// blocks flattened, "@import" and every other at-rule dropped. It never fails; what it cannot use is skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morva::js {

struct ShimDeclaration {
  std::string name;   // trimmed
  std::string value;  // trimmed, without "!important"
  friend bool operator==(const ShimDeclaration&, const ShimDeclaration&) = default;
};

struct ShimRule {
  std::string selector;
  std::vector<ShimDeclaration> declarations;
  friend bool operator==(const ShimRule&, const ShimRule&) = default;
};

// The rules in source order, those of matching "@media" blocks and of "@layer" blocks in place of the block; a
// style rule's own nested "@media" blocks that match follow it as rules of the same selector.
[[nodiscard]] std::vector<ShimRule> parse_shim_stylesheet(std::string_view text, double viewport_width);
[[nodiscard]] std::vector<ShimDeclaration> parse_shim_declarations(std::string_view block);
// Whether a media query applies at that width: only width features decide (min-width, max-width and the range
// forms); media types and other features never stop a rule from applying.
[[nodiscard]] bool shim_media_matches(std::string_view query, double viewport_width);
// CSS pixels: "px" as written, "em" and "rem" at 16px, a bare number as itself.
[[nodiscard]] std::optional<double> parse_shim_length(std::string_view text);

// A decimal floating-point literal, the whole text ("1.5", "-2", "+3e2", ".5", "inf"); nothing otherwise.
[[nodiscard]] std::optional<double> parse_decimal(std::string_view text);

}  // namespace morva::js
