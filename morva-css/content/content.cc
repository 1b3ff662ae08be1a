/*
 * Turns the text of a `content` value into a list of items and maps counter-style names to list
 * styles. parse_content_value trims the text, settles the bare keywords itself and hands the rest
 * to ContentReader, which walks it once from left to right. Its read functions share one position:
 * the first character of an item picks the reader, and that reader leaves the position just past
 * what it consumed. Failure travels up as an empty optional, so one bad item discards those
 * already read and the whole value becomes the default ContentValue. The items own copies of their
 * text, so they don't depend on the input staying alive.
 */
#include "morva-css/content/content.h"

#include <string>
#include <vector>

#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-css/values/hex_digit.h"

namespace morva::css {

namespace {

constexpr bool is_css_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
constexpr bool is_ident_char(char c) { return base::is_ascii_alphanumeric(c) || c == '_' || c == '-'; }

// One pair of matching quotes around the text, when it is longer than one character, removed.
std::string_view unquote(std::string_view text) {
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  // `"a.png"` has 7 characters, so substr(1, 5) gives a.png; backslashes inside are left as they
  // are.
  if (text.size() > 1 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// Holds a view, not a copy: the text must outlive the reader.
class ContentReader {
 public:
  explicit ContentReader(std::string_view text) : text_(text) {}

  // The items, or nothing when the value is malformed.
  std::optional<std::vector<ContentItem>> read_items() {
    std::vector<ContentItem> items;
    while (true) {
      while (pos_ < text_.size() && is_css_white_space(text_[pos_])) ++pos_;
      if (pos_ >= text_.size()) return items;
      const char c = text_[pos_];
      std::optional<ContentItem> item;
      if (c == '"' || c == '\'') {
        item = read_string(c);
      } else if (base::is_ascii_alpha(c) || c == '_' || c == '-') {
        item = read_identifier_item();
      }
      // Empty both when a reader failed and when no reader takes the character, such as `/` or a
      // digit. Otherwise at least one character was consumed, so the loop ends.
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
    }
  }

 private:
  std::optional<ContentItem> read_string(char quote) {
    ++pos_;
    std::string out;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == quote) return ContentItem{.kind = ContentItem::Kind::String, .text = std::move(out)};
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return std::nullopt;  // ends right after a backslash
      if (hex_digit_value(text_[pos_])) {
        char32_t value = 0;
        // At most six digits belong to one escape, so the value can't exceed 0xFFFFFF. In
        // `\000041b` the six digits give A and the b stays ordinary text.
        for (int n = 0; n < 6 && pos_ < text_.size(); ++n) {
          const auto digit = hex_digit_value(text_[pos_]);
          if (!digit) break;
          value = value * 16 + *digit;
          ++pos_;
        }
        // One space after the digits ends the escape and isn't part of the text: `\41 b` reads as
        // Ab.
        if (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
        // Only Unicode scalar values are kept: a surrogate or a value beyond U+10FFFF is dropped.
        if (value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) base::append_utf8(out, value);
        continue;
      }
      // Any other character stands for itself, the whole of a multi-byte one.
      out += text_[pos_++];
      while (pos_ < text_.size() && (static_cast<unsigned char>(text_[pos_]) & 0xC0) == 0x80) out += text_[pos_++];
    }
    return std::nullopt;  // ends inside the string
  }

  // The text up to the ")" matching a "(" that follows, white space allowed before it.
  std::optional<std::string_view> read_argument() {
    while (pos_ < text_.size() && is_css_white_space(text_[pos_])) ++pos_;
    if (pos_ >= text_.size() || text_[pos_] != '(') return std::nullopt;
    const std::size_t start = ++pos_;
    std::size_t depth = 1;
    for (; pos_ < text_.size(); ++pos_) {
      if (text_[pos_] == '(') {
        ++depth;
      } else if (text_[pos_] == ')' && --depth == 0) {
        // The length uses the position of the ")", and the increment then steps past it. For
        // `counter(a)` start is 8 and pos_ is 9, giving the one character a and leaving pos_ at
        // 10.
        return text_.substr(start, pos_++ - start);
      }
    }
    return std::nullopt;
  }

  std::optional<ContentItem> read_identifier_item() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && is_ident_char(text_[pos_])) ++pos_;
    const std::string name = base::ascii_lowercase(text_.substr(start, pos_ - start));
    using Kind = ContentItem::Kind;
    if (name == "open-quote") return ContentItem{.kind = Kind::OpenQuote};
    if (name == "close-quote") return ContentItem{.kind = Kind::CloseQuote};
    if (name == "no-open-quote") return ContentItem{.kind = Kind::NoOpenQuote};
    if (name == "no-close-quote") return ContentItem{.kind = Kind::NoCloseQuote};
    // Other names fail before an argument is looked for, so `foo` and `foo(x)` both make the whole
    // value malformed.
    if (name != "attr" && name != "url" && name != "counter" && name != "counters") return std::nullopt;
    const auto argument = read_argument();
    if (!argument) return std::nullopt;
    if (name == "attr") {
      const std::string_view attribute = base::trim_white_space(*argument);
      if (attribute.empty()) return std::nullopt;
      return ContentItem{.kind = Kind::Attr, .text = std::string(attribute)};
    }
    if (name == "url") {
      return ContentItem{.kind = Kind::Url, .text = std::string(unquote(base::trim_white_space(*argument)))};
    }
    const std::vector<std::string_view> parts = base::split_at(*argument, ',');
    const std::string_view counter = base::trim_white_space(parts[0]);
    if (counter.empty()) return std::nullopt;
    const bool nested = name == "counters";
    if (nested && parts.size() < 2) return std::nullopt;
    // counters() has its separator at index 1, which moves the optional style to index 2.
    // `counter(a, upper-roman)` takes its style from index 1; `counter(a)` keeps Decimal.
    const std::size_t style_part = nested ? 2 : 1;
    ListStyleType style = ListStyleType::Decimal;
    if (parts.size() > style_part) {
      const auto named = list_style_type_from_name(parts[style_part]);
      if (!named) return std::nullopt;
      style = *named;
    }
    ContentItem item{.kind = nested ? Kind::Counters : Kind::Counter, .name = std::string(counter), .style = style};
    if (nested) item.separator = std::string(unquote(base::trim_white_space(parts[1])));
    return item;
  }

  std::string_view text_;
  // Never beyond text_.size(). It isn't put back after a failure, since read_items then stops.
  std::size_t pos_ = 0;
};

}  // namespace

ContentValue parse_content_value(std::string_view text) {
  text = base::trim_white_space(text);
  // `NONE` matches neither keyword here, goes to the reader as an unknown identifier and so ends
  // as the default value too.
  if (text.empty() || text == "normal") return ContentValue{};
  if (text == "none") return ContentValue{.kind = ContentValue::Kind::None};
  auto items = ContentReader(text).read_items();
  if (!items || items->empty()) return ContentValue{};
  return ContentValue{.kind = ContentValue::Kind::Items, .items = std::move(*items)};
}

// The name "none" gives ListStyleType::None, while an unknown name gives an empty optional.
// Callers must keep the two apart: read_identifier_item accepts the first and rejects the item on
// the second.
std::optional<ListStyleType> list_style_type_from_name(std::string_view name) {
  const std::string lower = base::ascii_lowercase(base::trim_white_space(name));
  if (lower == "disc") return ListStyleType::Disc;
  if (lower == "circle") return ListStyleType::Circle;
  if (lower == "square") return ListStyleType::Square;
  if (lower == "decimal") return ListStyleType::Decimal;
  if (lower == "decimal-leading-zero") return ListStyleType::DecimalLeadingZero;
  if (lower == "lower-alpha" || lower == "lower-latin") return ListStyleType::LowerAlpha;
  if (lower == "upper-alpha" || lower == "upper-latin") return ListStyleType::UpperAlpha;
  if (lower == "lower-roman") return ListStyleType::LowerRoman;
  if (lower == "upper-roman") return ListStyleType::UpperRoman;
  if (lower == "none") return ListStyleType::None;
  return std::nullopt;
}

}  // namespace morva::css
