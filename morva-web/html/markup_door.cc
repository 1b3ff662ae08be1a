#include "morva-web/html/markup_door.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace morva::web {
namespace {

// How far down the stack an end tag or an implied close looks for its element. The tree builder looks further
// only for markup that is broken in ways this bound makes no difference to, and the bound keeps the scan linear.
constexpr std::size_t kSearchWindow = 256;

template <std::size_t N>
bool one_of(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Never opened: they take no end tag.
constexpr std::array<std::string_view, 20> kVoid = {"area",  "base",   "basefont", "bgsound", "br",    "col",  "embed",
                                                    "frame", "hr",     "image",    "img",     "input", "keygen", "link",
                                                    "meta",  "param",  "source",   "track",   "wbr",   "menuitem"};
// Kept by the tree builder at fixed places near the root, never nested.
constexpr std::array<std::string_view, 4> kRootElements = {"html", "head", "body", "frameset"};
// Their content is text up to their own end tag.
constexpr std::array<std::string_view, 9> kRawText = {"script",  "style",    "xmp",   "iframe",  "noembed",
                                                      "noframes", "noscript", "title", "textarea"};
// Start tags that close an open p first.
constexpr std::array<std::string_view, 38> kClosesP = {
    "address", "article", "aside",  "blockquote", "center", "details", "dialog", "dir",     "div", "dl",
    "fieldset", "figcaption", "figure", "footer", "header",  "hgroup",  "main",   "menu",    "nav", "ol",
    "p",       "section", "summary", "ul",        "h1",      "h2",      "h3",     "h4",      "h5",  "h6",
    "pre",     "listing", "form",   "table",      "xmp",     "li",      "dd",     "dt"};
// Where the searches for an element to close stop.
constexpr std::array<std::string_view, 12> kScopeBoundaries = {"applet",  "caption", "html",     "table",
                                                               "td",      "th",      "marquee",  "object",
                                                               "template", "button", "svg",      "math"};
constexpr std::array<std::string_view, 6> kHeadings = {"h1", "h2", "h3", "h4", "h5", "h6"};

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_tag_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

struct OpenElement {
  std::string name;
  bool closed_early = false;  // the tree builder was told to close it; its own end tag is dropped
};

class NestingBound {
 public:
  NestingBound(std::string_view html, std::size_t max_depth, std::vector<std::string_view>* long_texts)
      : html_(html), max_depth_(max_depth), long_texts_(long_texts) {}

  // The rewritten markup, or none when nothing needed to change.
  std::optional<std::string> run() {
    std::size_t i = 0;
    const std::size_t n = html_.size();
    while (i < n) {
      const std::size_t lt = html_.find('<', i);
      if (long_texts_ != nullptr && foreign_depth_ == 0) hand_over_long_texts(i, lt == std::string_view::npos ? n : lt);
      if (lt == std::string_view::npos || lt + 1 >= n) break;
      const char next = html_[lt + 1];
      if (html_.compare(lt, 4, "<!--") == 0) {
        const std::size_t end = html_.find("-->", lt + 4);
        i = end == std::string_view::npos ? n : end + 3;
      } else if (next == '!' || next == '?') {
        const std::size_t end = html_.find('>', lt + 2);
        i = end == std::string_view::npos ? n : end + 1;
      } else if (next == '/') {
        if (lt + 2 >= n || !is_ascii_alpha(html_[lt + 2])) {
          // "</" without a name is a bogus comment up to the next '>'.
          const std::size_t end = html_.find('>', lt + 2);
          i = end == std::string_view::npos ? n : end + 1;
          continue;
        }
        std::size_t name_end = lt + 2;
        const std::string name = read_name(name_end);
        const std::size_t tag_end = skip_attributes(name_end);
        if (tag_end == std::string_view::npos) break;  // a tag cut off by the end of the page is dropped
        end_tag(name, lt, tag_end);
        i = tag_end;
      } else if (is_ascii_alpha(next)) {
        std::size_t name_end = lt + 1;
        const std::string name = read_name(name_end);
        const std::size_t tag_end = skip_attributes(name_end);
        if (tag_end == std::string_view::npos) break;
        const bool self_closing = html_[tag_end - 2] == '/';
        start_tag(name, self_closing, lt);
        i = tag_end;
        if (name == "plaintext") break;  // everything after it is text
        if (one_of(name, kRawText) && !(self_closing && foreign_depth_ > 0)) {
          i = raw_text_end(name, tag_end);
          if (name == "noscript" && foreign_depth_ == 0) hand_over_raw_text(tag_end, i);
        }
      } else {
        i = lt + 1;
      }
    }
    if (!changed_) return std::nullopt;
    out_.append(html_.substr(emitted_until_));
    return std::move(out_);
  }

 private:
  std::string read_name(std::size_t& at) const {
    std::string name;
    while (at < html_.size() && !is_tag_space(html_[at]) && html_[at] != '/' && html_[at] != '>') {
      name.push_back(base::ascii_lower(html_[at]));
      ++at;
    }
    return name;
  }

  // The offset just past the tag's closing '>', or npos when the page ends inside the tag.
  std::size_t skip_attributes(std::size_t at) const {
    const std::size_t n = html_.size();
    while (at < n) {
      const char c = html_[at];
      if (c == '>') return at + 1;
      if (is_tag_space(c) || c == '/') {
        ++at;
        continue;
      }
      // An attribute name, then an optional value.
      ++at;
      while (at < n && !is_tag_space(html_[at]) && html_[at] != '/' && html_[at] != '>' && html_[at] != '=') ++at;
      while (at < n && is_tag_space(html_[at])) ++at;
      if (at < n && html_[at] == '=') {
        ++at;
        while (at < n && is_tag_space(html_[at])) ++at;
        if (at < n && (html_[at] == '"' || html_[at] == '\'')) {
          const std::size_t close = html_.find(html_[at], at + 1);
          if (close == std::string_view::npos) return std::string_view::npos;
          at = close + 1;
        } else {
          while (at < n && !is_tag_space(html_[at]) && html_[at] != '>') ++at;
        }
      }
    }
    return std::string_view::npos;
  }

  // Where the end tag of a raw-text element starts (the page's end when it has none).
  std::size_t raw_text_end(std::string_view name, std::size_t from) const {
    for (std::size_t at = html_.find("</", from); at != std::string_view::npos; at = html_.find("</", at + 2)) {
      const std::size_t after = at + 2 + name.size();
      if (after > html_.size()) break;
      bool same = true;
      for (std::size_t k = 0; k < name.size() && same; ++k) same = base::ascii_lower(html_[at + 2 + k]) == name[k];
      if (same && (after == html_.size() || is_tag_space(html_[after]) || html_[after] == '/' || html_[after] == '>')) {
        return at;
      }
    }
    return html_.size();
  }

  void start_tag(const std::string& name, bool self_closing, std::size_t at) {
    if (one_of(name, kRootElements) || one_of(name, kVoid)) return;
    if (self_closing && foreign_depth_ > 0) return;
    close_implied_by(name);
    if (open_.size() >= max_depth_) {
      // Too deep: close the innermost open element so the new one becomes its sibling.
      OpenElement& innermost = stack_[open_.back()];
      emit_before(at, "</" + innermost.name + ">");
      innermost.closed_early = true;
      if (innermost.name == "svg" || innermost.name == "math") --foreign_depth_;
      open_.pop_back();
    }
    if (name == "svg" || name == "math") ++foreign_depth_;
    open_.push_back(stack_.size());
    stack_.push_back({name, false});
  }

  void end_tag(const std::string& name, std::size_t at, std::size_t tag_end) {
    if (one_of(name, kRootElements)) return;
    const std::size_t found = find_from_top(name);
    if (found == std::string_view::npos) return;  // the tree builder ignores it too
    const bool drop = stack_[found].closed_early;
    pop_to(found);
    if (drop) skip(at, tag_end);
  }

  // The start tags that close an open element of their own kind (or an open p) before they open.
  void close_implied_by(const std::string& name) {
    static constexpr std::array<std::string_view, 10> kListBoundaries = {
        "ul", "ol", "table", "td", "th", "button", "html", "template", "svg", "math"};
    static constexpr std::array<std::string_view, 9> kDefinitionBoundaries = {
        "dl", "table", "td", "th", "button", "html", "template", "svg", "math"};
    static constexpr std::array<std::string_view, 4> kRowBoundaries = {"tr", "table", "html", "template"};
    static constexpr std::array<std::string_view, 3> kTableBoundaries = {"table", "html", "template"};
    static constexpr std::array<std::string_view, 1> kP = {"p"};
    static constexpr std::array<std::string_view, 1> kLi = {"li"};
    static constexpr std::array<std::string_view, 2> kDefinitions = {"dd", "dt"};
    static constexpr std::array<std::string_view, 2> kCells = {"td", "th"};
    static constexpr std::array<std::string_view, 1> kRow = {"tr"};
    static constexpr std::array<std::string_view, 3> kSections = {"tbody", "thead", "tfoot"};

    if (one_of(name, kClosesP)) close_through(kP, kScopeBoundaries);
    if (name == "li") {
      close_through(kLi, kListBoundaries);
    } else if (name == "dd" || name == "dt") {
      close_through(kDefinitions, kDefinitionBoundaries);
    } else if (name == "td" || name == "th") {
      close_through(kCells, kRowBoundaries);
    } else if (name == "tr") {
      close_through(kRow, kTableBoundaries);
    } else if (one_of(name, kSections)) {
      close_through(kSections, kTableBoundaries);
    } else if (name == "a" || name == "nobr" || name == "button") {
      const std::array<std::string_view, 1> same = {name};
      close_through(same, kScopeBoundaries);
    } else if (name == "option" || name == "optgroup") {
      if (!open_.empty() && stack_[open_.back()].name == "option") pop_to(open_.back());
      if (name == "optgroup" && !open_.empty() && stack_[open_.back()].name == "optgroup") pop_to(open_.back());
    } else if (one_of(name, kHeadings)) {
      if (!open_.empty() && one_of(stack_[open_.back()].name, kHeadings)) pop_to(open_.back());
    }
  }

  // Closes the innermost open element named in `targets`, unless a boundary is open inside it.
  void close_through(std::span<const std::string_view> targets, std::span<const std::string_view> boundaries) {
    const std::size_t limit = std::min(open_.size(), kSearchWindow);
    for (std::size_t k = 0; k < limit; ++k) {
      const std::size_t index = open_[open_.size() - 1 - k];
      const std::string& name = stack_[index].name;
      if (std::find(targets.begin(), targets.end(), name) != targets.end()) {
        pop_to(index);
        return;
      }
      if (std::find(boundaries.begin(), boundaries.end(), name) != boundaries.end()) return;
    }
  }

  // The innermost element of the stack named `name`, closed early or not, within the search window.
  std::size_t find_from_top(std::string_view name) const {
    const std::size_t limit = std::min(stack_.size(), kSearchWindow);
    for (std::size_t k = 0; k < limit; ++k) {
      const std::size_t index = stack_.size() - 1 - k;
      if (stack_[index].name == name) return index;
    }
    return std::string_view::npos;
  }

  // Removes the element at `index` and everything opened after it.
  void pop_to(std::size_t index) {
    while (stack_.size() > index) {
      const OpenElement& top = stack_.back();
      if (!top.closed_early) {
        open_.pop_back();
        if (top.name == "svg" || top.name == "math") --foreign_depth_;
      }
      stack_.pop_back();
    }
  }

  // The text between `from` and `to` goes to the tree builder as one marked comment (none when empty).
  void hand_over_raw_text(std::size_t from, std::size_t to) {
    if (from >= to) return;
    std::string comment = "<!--";
    comment += kRawTextMarker;
    for (const char c : html_.substr(from, to - from)) {
      switch (c) {
        case '%':
          comment += "%25";
          break;
        case '-':
          comment += "%2D";
          break;
        case '>':
          comment += "%3E";
          break;
        default:
          comment.push_back(c);
      }
    }
    comment += "-->";
    skip(from, to);
    emit_before(to, comment);
  }

  // The stretches of page text between `from` and `to` that are long and plain (see `kLongTextBytes`) go to the
  // tree builder as markers.
  void hand_over_long_texts(std::size_t from, std::size_t to) {
    if (to - from < kLongTextBytes) return;
    std::size_t start = from;
    for (std::size_t at = from; at <= to; ++at) {
      const bool ends = at == to || ends_plain_text(at);
      if (!ends) continue;
      if (at - start >= kLongTextBytes) {
        std::string marker(kLongTextOpen);
        marker += std::to_string(long_texts_->size());
        marker += kLongTextClose;
        long_texts_->emplace_back(html_.substr(start, at - start));
        skip(start, at);
        emit_before(at, marker);
      }
      start = at + 1;
      if (at < to && html_[at] == '&') {
        at = std::min(reference_end(at), to) - 1;
        start = at + 1;
      }
    }
  }

  // Where the characters a character reference at `at` may take end: the tree builder reads them as the
  // reference, so they stay in the markup. A named reference is at most 32 characters and a ';', a numeric one
  // all its digits and a ';'.
  std::size_t reference_end(std::size_t at) const {
    const std::size_t n = html_.size();
    std::size_t end = at + 1;
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto is_hex = [&](char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    if (end < n && html_[end] == '#') {
      ++end;
      const bool hex = end < n && (html_[end] == 'x' || html_[end] == 'X');
      if (hex) ++end;
      while (end < n && (hex ? is_hex(html_[end]) : is_digit(html_[end]))) ++end;
    } else {
      constexpr std::size_t kLongestName = 40;
      while (end < n && end - at <= kLongestName && (is_ascii_alpha(html_[end]) || is_digit(html_[end]))) ++end;
    }
    if (end < n && html_[end] == ';') ++end;
    return end;
  }

  // Whether the character at `at` may not be part of a plain stretch: it is white space, '&', '<' or NUL, or one
  // of a "--" or "]]" (which stay in the markup, so that a comment or a CDATA section that ends there still ends).
  bool ends_plain_text(std::size_t at) const {
    // The bytes that may end a stretch, looked up rather than compared: the scan reads every byte of the text.
    static constexpr std::array<bool, 256> kMayEnd = [] {
      std::array<bool, 256> table{};
      for (const char c : std::string_view(" \t\n\f\r&<-]\0", 10)) table[static_cast<unsigned char>(c)] = true;
      return table;
    }();
    const char c = html_[at];
    if (!kMayEnd[static_cast<unsigned char>(c)]) return false;
    if (c != '-' && c != ']') return true;
    return (at > 0 && html_[at - 1] == c) || (at + 1 < html_.size() && html_[at + 1] == c);
  }

  void emit_before(std::size_t at, const std::string& text) {
    out_.append(html_.substr(emitted_until_, at - emitted_until_));
    out_.append(text);
    emitted_until_ = at;
    changed_ = true;
  }

  void skip(std::size_t from, std::size_t to) {
    out_.append(html_.substr(emitted_until_, from - emitted_until_));
    emitted_until_ = to;
    changed_ = true;
  }

  std::string_view html_;
  std::size_t max_depth_;
  std::vector<std::string_view>* long_texts_;
  std::vector<OpenElement> stack_;
  std::vector<std::size_t> open_;  // indices into stack_ of the elements still open, innermost last
  int foreign_depth_ = 0;
  std::string out_;
  std::size_t emitted_until_ = 0;
  bool changed_ = false;
};

}  // namespace

std::optional<std::string> decode_raw_text(std::string_view comment_data) {
  if (!comment_data.starts_with(kRawTextMarker)) return std::nullopt;
  comment_data.remove_prefix(kRawTextMarker.size());
  std::string text;
  text.reserve(comment_data.size());
  for (std::size_t i = 0; i < comment_data.size(); ++i) {
    const std::string_view rest = comment_data.substr(i);
    if (rest.starts_with("%25")) {
      text.push_back('%');
    } else if (rest.starts_with("%2D")) {
      text.push_back('-');
    } else if (rest.starts_with("%3E")) {
      text.push_back('>');
    } else {
      text.push_back(comment_data[i]);
      continue;
    }
    i += 2;
  }
  return text;
}

std::optional<std::string> markup_for_tree_builder(std::string_view html, std::size_t max_open_elements,
                                                   std::vector<std::string_view>* long_texts,
                                                   std::optional<std::string>* decoded_markup) {
  std::optional<std::string> decoded;
  if (!base::is_valid_utf8(html)) {
    decoded = base::utf8_with_replacement(html);
    html = *decoded;
  }
  // A page of its own markers could not tell them from the door's.
  if (long_texts != nullptr && html.find(kLongTextOpen) != std::string_view::npos) long_texts = nullptr;
  // html and body are always open above the page's own elements.
  const std::size_t page_depth = max_open_elements > 2 ? max_open_elements - 2 : 1;
  if (std::optional<std::string> bounded = NestingBound(html, page_depth, long_texts).run()) {
    // The stretches are views into the decoded text: it goes to the caller (a moved string keeps its bytes where
    // they are), or the stretches could not be read.
    if (decoded && long_texts != nullptr && !long_texts->empty()) {
      if (decoded_markup == nullptr) base::invariant_failed("markup_for_tree_builder: no place for the decoded markup");
      *decoded_markup = std::move(decoded);
    }
    return bounded;
  }
  return decoded;
}

}  // namespace morva::web
