/*
 * Decides whether an attribute's value satisfies a selector in two steps: first whether ASCII case
 * is folded, then the test for the operator. An explicit case flag settles the folding; without
 * one, the lowered attribute name is looked up in a sorted table. The chosen `fold` is passed down
 * through the string helpers, which all end in one comparison function. Nothing is kept between
 * calls.
 */
#include "morva-css/selectors/attribute_match.h"

#include <algorithm>
#include <array>

#include "morva-base/text.h"

namespace morva::css {
namespace {

// HTML standard, "Case-sensitivity of selectors": attribute values compared ASCII case-insensitively.
// Sorted, for the binary search.
constexpr std::array<std::string_view, 46> kCaseInsensitiveAttributes = {
    "accept",    "accept-charset", "align",     "alink",      "axis",     "bgcolor",  "charset",  "checked",
    "clear",     "codetype",       "color",     "compact",    "declare",  "defer",    "dir",      "direction",
    "disabled",  "enctype",        "face",      "frame",      "hreflang", "http-equiv", "lang",   "language",
    "link",      "media",          "method",    "multiple",   "nohref",   "noresize", "noshade",  "nowrap",
    "readonly",  "rel",            "rev",       "rules",      "scope",    "scrolling", "selected", "shape",
    "target",    "text",           "type",      "valign",     "valuetype", "vlink"};
// The binary search needs this order; an entry added out of place stops the build instead of being
// missed at run time.
static_assert(std::ranges::is_sorted(kCaseInsensitiveAttributes));

bool equal(std::string_view a, std::string_view b, bool fold) {
  return fold ? base::equals_ignoring_ascii_case(a, b) : a == b;
}

bool starts_with(std::string_view text, std::string_view prefix, bool fold) {
  return text.size() >= prefix.size() && equal(text.substr(0, prefix.size()), prefix, fold);
}

// The size test must come first: with a longer suffix the unsigned subtraction would wrap and
// substr would throw.
bool ends_with(std::string_view text, std::string_view suffix, bool fold) {
  return text.size() >= suffix.size() && equal(text.substr(text.size() - suffix.size()), suffix, fold);
}

// An empty needle is found at position 0, even in empty text, so the caller rules it out
// beforehand.
bool contains(std::string_view text, std::string_view needle, bool fold) {
  if (needle.size() > text.size()) return false;
  // Five bytes of text and a needle of two give the starts 0 to 3.
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (equal(text.substr(i, needle.size()), needle, fold)) return true;
  }
  return false;
}

// CSS Selectors: "~=" splits at ASCII white space.
constexpr bool is_selector_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool includes_word(std::string_view value, std::string_view word, bool fold) {
  // The pieces compared below are never empty and hold no white space, so such a word could not
  // equal one.
  if (word.empty() || std::ranges::any_of(word, is_selector_white_space)) return false;
  std::size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && is_selector_white_space(value[i])) ++i;
    std::size_t end = i;
    while (end < value.size() && !is_selector_white_space(value[end])) ++end;
    // Trailing white space leaves `end == i`, an empty piece that is skipped. For "a  bc" the
    // pieces compared are [0, 1) and [3, 5).
    if (end > i && equal(value.substr(i, end - i), word, fold)) return true;
    i = end;
  }
  return false;
}

}  // namespace

// The search compares bytes exactly: "type" is found, "TYPE" is not, so the name must be lowered
// first.
bool is_case_insensitive_html_attribute(std::string_view lowered_name) {
  return std::ranges::binary_search(kCaseInsensitiveAttributes, lowered_name);
}

// The result views either the selector's name or `scratch`, so both must outlive it unchanged.
std::string_view lowered_attribute_name(const AttributeSelector& selector, std::string& scratch) {
  if (std::ranges::none_of(selector.name, base::is_ascii_upper)) return selector.name;
  scratch = base::ascii_lowercase(selector.name);
  return scratch;
}

bool attribute_value_matches(const AttributeSelector& selector, std::string_view value) {
  // A presence test needs neither the value nor the table lookup.
  if (selector.op == AttributeOperator::Exists) return true;
  bool fold = false;
  switch (selector.case_flag) {
    case AttributeCase::Insensitive:
      fold = true;
      break;
    case AttributeCase::Sensitive:
      fold = false;
      break;
    case AttributeCase::Default: {
      std::string scratch;
      fold = is_case_insensitive_html_attribute(lowered_attribute_name(selector, scratch));
      break;
    }
  }
  const std::string_view wanted = selector.value;
  switch (selector.op) {
    case AttributeOperator::Exists:
      return true;
    case AttributeOperator::Equals:
      return equal(value, wanted, fold);
    case AttributeOperator::Includes:
      return includes_word(value, wanted, fold);
    case AttributeOperator::DashMatch:
      // For "en", the value "en-US" matches because byte 2 is '-', while "english" does not. The
      // size test keeps that index in range.
      return equal(value, wanted, fold) ||
             (value.size() > wanted.size() && value[wanted.size()] == '-' && starts_with(value, wanted, fold));
    // An empty value for ^=, $= and *= represents nothing: the selector matches no element.
    case AttributeOperator::Prefix:
      return !wanted.empty() && starts_with(value, wanted, fold);
    case AttributeOperator::Suffix:
      return !wanted.empty() && ends_with(value, wanted, fold);
    case AttributeOperator::Substring:
      return !wanted.empty() && contains(value, wanted, fold);
  }
  return false;
}

}  // namespace morva::css
