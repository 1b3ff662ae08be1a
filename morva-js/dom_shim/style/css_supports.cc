#include "morva-js/dom_shim/style/css_supports.h"

#include <optional>
#include <string>

#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-css/selectors/parser.h"
#include "morva-web/style/sheet/value_case.h"
#include "morva-web/style/values/expansion.h"
#include "morva-web/style/values/registry.h"

namespace morva::js {

namespace {

bool is_wide_keyword(std::string_view value) {
  for (const std::string_view keyword : {"inherit", "initial", "unset", "revert", "revert-layer"}) {
    if (base::equals_ignoring_ascii_case(value, keyword)) return true;
  }
  return false;
}

// A declaration value without a trailing "!important" ("! important" and any case included).
std::string_view without_important(std::string_view value) {
  std::string_view rest = base::trim_white_space(value);
  constexpr std::string_view kImportant = "important";
  if (rest.size() < kImportant.size() ||
      !base::equals_ignoring_ascii_case(rest.substr(rest.size() - kImportant.size()), kImportant)) {
    return value;
  }
  rest = base::trim_white_space(rest.substr(0, rest.size() - kImportant.size()));
  if (rest.empty() || rest.back() != '!') return value;
  return rest.substr(0, rest.size() - 1);
}

// A recursive-descent reading of a <supports-condition>; nothing when the text does not parse.
class ConditionReader {
 public:
  ConditionReader(const web::PropertyRegistry& registry, std::string_view text) : registry_(registry), text_(text) {}

  // The whole text as one condition.
  std::optional<bool> read_all() {
    const auto value = condition();
    skip_space();
    if (!value || pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\f')) {
      ++pos_;
    }
  }

  // A keyword followed by white space (a keyword followed by "(" would be a function).
  bool take_keyword(std::string_view keyword) {
    const std::string_view rest = text_.substr(pos_);
    if (rest.size() <= keyword.size() || !base::starts_with_ignoring_ascii_case(rest, keyword)) return false;
    const char after = rest[keyword.size()];
    if (after != ' ' && after != '\t' && after != '\n' && after != '\r' && after != '\f') return false;
    pos_ += keyword.size();
    return true;
  }

  std::optional<bool> condition() {
    skip_space();
    if (take_keyword("not")) {
      const auto inner = in_parens();
      if (!inner) return std::nullopt;
      return !*inner;
    }
    auto value = in_parens();
    if (!value) return std::nullopt;
    std::optional<bool> conjunction;  // true: "and", false: "or"
    while (true) {
      const std::size_t before = pos_;
      skip_space();
      bool is_and = false;
      if (take_keyword("and")) {
        is_and = true;
      } else if (!take_keyword("or")) {
        pos_ = before;
        return value;
      }
      // "and" and "or" never mix without parentheses.
      if (conjunction && *conjunction != is_and) return std::nullopt;
      conjunction = is_and;
      const auto next = in_parens();
      if (!next) return std::nullopt;
      value = is_and ? (*value && *next) : (*value || *next);
    }
  }

  // The offset of the ")" that closes the "(" at `open`, quoted strings skipped; npos when it never closes.
  std::size_t closing_paren(std::size_t open) const {
    int depth = 0;
    for (std::size_t i = open; i < text_.size(); ++i) {
      const char c = text_[i];
      if (c == '"' || c == '\'') {
        for (++i; i < text_.size() && text_[i] != c; ++i) {
          if (text_[i] == '\\') ++i;
        }
        continue;
      }
      if (c == '\\') {
        ++i;
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) return i;
    }
    return std::string_view::npos;
  }

  std::optional<bool> in_parens() {
    skip_space();
    if (pos_ >= text_.size()) return std::nullopt;
    if (text_[pos_] != '(') return function_or_nothing();
    const std::size_t close = closing_paren(pos_);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view inner = text_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    const std::string_view trimmed = base::trim_white_space(inner);
    if (const auto nested = ConditionReader(registry_, trimmed).read_all()) return nested;
    const std::size_t colon = trimmed.find(':');
    if (colon == std::string_view::npos) return false;  // something else in parentheses
    // A declaration in a condition may carry "!important", which changes nothing about whether it holds.
    return css_supports_declaration(registry_, trimmed.substr(0, colon),
                                    without_important(trimmed.substr(colon + 1)));
  }

  // selector(S) holds when S is one complex selector the engine parses; any other function parses as something
  // this reader does not support.
  std::optional<bool> function_or_nothing() {
    std::size_t end = pos_;
    while (end < text_.size() && (base::is_ascii_alphanumeric(text_[end]) || text_[end] == '-' || text_[end] == '_')) {
      ++end;
    }
    if (end == pos_ || end >= text_.size() || text_[end] != '(') return std::nullopt;
    const std::size_t close = closing_paren(end);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view name = text_.substr(pos_, end - pos_);
    const std::string_view inner = text_.substr(end + 1, close - end - 1);
    pos_ = close + 1;
    if (!base::equals_ignoring_ascii_case(name, "selector")) return false;
    // A browser-specific part ("::-webkit-...") parses, so that a sheet keeps the rest of its list, but the
    // engine has none of them to support.
    if (base::ascii_lowercase(inner).find("::-webkit-") != std::string::npos) return false;
    const base::Result<css::SelectorList> parsed = css::parse_selector_list(inner);
    return parsed.has_value() && parsed->selectors.size() == 1;
  }

  const web::PropertyRegistry& registry_;
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

bool css_supports_declaration(const web::PropertyRegistry& registry, std::string_view property,
                              std::string_view value) {
  const std::string_view name = base::trim_white_space(property);
  const std::string_view trimmed = base::trim_white_space(value);
  if (name.starts_with("--")) return name.size() > 2;
  if (trimmed.empty() || trimmed.find("!important") != std::string_view::npos) return false;
  const std::string lower = base::ascii_lowercase(name);
  if (registry.find(lower) == nullptr) return false;
  // Wide keywords and var() references are valid for every property when the sheet is parsed.
  if (is_wide_keyword(trimmed) || base::ascii_lowercase(trimmed).find("var(") != std::string::npos) return true;
  if (registry.find_shorthand(lower) == nullptr && registry.find_longhand(lower) == nullptr) {
    // Applied from its text: the registry has no parser to refuse a value.
    return true;
  }
  // Keywords, units and function names count in any letter case, as when a sheet is read.
  std::string lowered_value(trimmed);
  web::lower_keyword_case(lower, lowered_value);
  return !web::expand_css_wide_keyword(registry, lower, lowered_value).empty();
}

bool css_supports_condition(const web::PropertyRegistry& registry, std::string_view condition) {
  if (const auto value = ConditionReader(registry, condition).read_all()) return *value;
  const std::string wrapped = "(" + std::string(condition) + ")";
  return ConditionReader(registry, wrapped).read_all().value_or(false);
}

}  // namespace morva::js
