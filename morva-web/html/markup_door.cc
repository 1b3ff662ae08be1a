#include "morva-web/html/markup_door.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace morva::web {
namespace {

// How far down the stack an end tag or an implied close looks for its element. The tree builder looks further
// only for markup that is broken in ways this bound makes no difference to, and the bound keeps the scan linear.
constexpr std::size_t kSearchWindow = 256;

// What the door needs to know of an element by its name, one bit a role.
enum TagRole : std::uint32_t {
  kVoid = 1u << 0,                 // never opened: takes no end tag
  kRootElement = 1u << 1,          // kept by the tree builder at fixed places near the root, never nested
  kRawText = 1u << 2,              // its content is text up to its own end tag
  kClosesP = 1u << 3,              // its start tag closes an open p first
  kScopeBoundary = 1u << 4,        // where the searches for an element to close stop
  kListBoundary = 1u << 5,         // where the search for an li to close stops
  kDefinitionBoundary = 1u << 6,   // where the search for a dd or dt to close stops
  kRowBoundary = 1u << 7,          // where the search for a cell to close stops
  kTableBoundary = 1u << 8,        // where the search for a row or a row group to close stops
  kHeading = 1u << 9,
  kForeign = 1u << 10,             // svg and math: self-closing tags inside them open nothing
  kParagraph = 1u << 11,
  kListItem = 1u << 12,
  kDefinition = 1u << 13,          // dd, dt
  kCell = 1u << 14,                // td, th
  kRow = 1u << 15,
  kRowGroup = 1u << 16,            // tbody, thead, tfoot
  kClosesItsOwnKind = 1u << 17,    // a, nobr, button: close an open one of the same name first
  kOption = 1u << 18,
  kOptgroup = 1u << 19,
};

// The named elements sorted into buckets by first letter and length, so that a tag's lookup compares its name
// with the few of the same letter and length, without hashing the name: the door asks once for every tag of the
// page.
class RoleTable {
 public:
  void add(std::uint32_t role, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
      if (name.empty() || name.size() > kLongestName || name[0] < 'a' || name[0] > 'z') {
        base::invariant_failed("markup door: a named element outside the role table's buckets");
      }
      std::vector<std::pair<std::string_view, std::uint32_t>>& bucket = buckets_[bucket_of(name)];
      const auto found = std::ranges::find(bucket, name, &std::pair<std::string_view, std::uint32_t>::first);
      if (found != bucket.end()) {
        found->second |= role;
      } else {
        bucket.emplace_back(name, role);
      }
    }
  }

  [[nodiscard]] std::uint32_t find(std::string_view name) const {
    if (name.empty() || name.size() > kLongestName || name[0] < 'a' || name[0] > 'z') return 0;
    for (const auto& [known, roles] : buckets_[bucket_of(name)]) {
      if (known == name) return roles;
    }
    return 0;
  }

 private:
  static constexpr std::size_t kLongestName = 10;  // "figcaption"; no longer name has a role
  static std::size_t bucket_of(std::string_view name) {
    return static_cast<std::size_t>(name[0] - 'a') * (kLongestName + 1) + name.size();
  }

  std::array<std::vector<std::pair<std::string_view, std::uint32_t>>, 26 * (kLongestName + 1)> buckets_;
};

// The roles of the element `name` (lower case): one lookup per tag, where the door's questions would each compare
// the name with a list of names.
std::uint32_t roles_of(std::string_view name) {
  static const RoleTable kRoles = [] {
    RoleTable roles;
    roles.add(kVoid, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img",
                      "input", "keygen", "link", "meta", "param", "source", "track", "wbr", "menuitem"});
    roles.add(kRootElement, {"html", "head", "body", "frameset"});
    roles.add(kRawText, {"script", "style", "xmp", "iframe", "noembed", "noframes", "noscript", "title", "textarea"});
    roles.add(kClosesP, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div",
                         "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav",
                         "ol", "p", "section", "summary", "ul", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "listing",
                         "form", "table", "xmp", "li", "dd", "dt"});
    roles.add(kScopeBoundary, {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template",
                               "button", "svg", "math"});
    roles.add(kListBoundary, {"ul", "ol", "table", "td", "th", "button", "html", "template", "svg", "math"});
    roles.add(kDefinitionBoundary, {"dl", "table", "td", "th", "button", "html", "template", "svg", "math"});
    roles.add(kRowBoundary, {"tr", "table", "html", "template"});
    roles.add(kTableBoundary, {"table", "html", "template"});
    roles.add(kHeading, {"h1", "h2", "h3", "h4", "h5", "h6"});
    roles.add(kForeign, {"svg", "math"});
    roles.add(kParagraph, {"p"});
    roles.add(kListItem, {"li"});
    roles.add(kDefinition, {"dd", "dt"});
    roles.add(kCell, {"td", "th"});
    roles.add(kRow, {"tr"});
    roles.add(kRowGroup, {"tbody", "thead", "tfoot"});
    roles.add(kClosesItsOwnKind, {"a", "nobr", "button"});
    roles.add(kOption, {"option"});
    roles.add(kOptgroup, {"optgroup"});
    return roles;
  }();
  return kRoles.find(name);
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_tag_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

struct OpenElement {
  std::string name;
  std::uint32_t roles = 0;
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
        end_tag(name, roles_of(name), lt, tag_end);
        i = tag_end;
      } else if (is_ascii_alpha(next)) {
        std::size_t name_end = lt + 1;
        const std::string name = read_name(name_end);
        const std::size_t tag_end = skip_attributes(name_end);
        if (tag_end == std::string_view::npos) break;
        const bool self_closing = html_[tag_end - 2] == '/';
        const std::uint32_t roles = roles_of(name);
        start_tag(name, roles, self_closing, lt);
        i = tag_end;
        if (name == "plaintext") break;  // everything after it is text
        if ((roles & kRawText) != 0 && !(self_closing && foreign_depth_ > 0)) {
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

  void start_tag(const std::string& name, std::uint32_t roles, bool self_closing, std::size_t at) {
    if ((roles & (kRootElement | kVoid)) != 0) return;
    if (self_closing && foreign_depth_ > 0) return;
    close_implied_by(name, roles);
    if (open_.size() >= max_depth_) {
      // Too deep: close the innermost open element so the new one becomes its sibling.
      OpenElement& innermost = stack_[open_.back()];
      emit_before(at, "</" + innermost.name + ">");
      innermost.closed_early = true;
      if ((innermost.roles & kForeign) != 0) --foreign_depth_;
      open_.pop_back();
    }
    if ((roles & kForeign) != 0) ++foreign_depth_;
    open_.push_back(stack_.size());
    stack_.push_back({name, roles, false});
  }

  void end_tag(const std::string& name, std::uint32_t roles, std::size_t at, std::size_t tag_end) {
    if ((roles & kRootElement) != 0) return;
    const std::size_t found = find_from_top(name);
    if (found == std::string_view::npos) return;  // the tree builder ignores it too
    const bool drop = stack_[found].closed_early;
    pop_to(found);
    if (drop) skip(at, tag_end);
  }

  // The start tags that close an open element of their own kind (or an open p) before they open.
  void close_implied_by(const std::string& name, std::uint32_t roles) {
    if ((roles & kClosesP) != 0) close_through(kParagraph, kScopeBoundary);
    if ((roles & kListItem) != 0) {
      close_through(kListItem, kListBoundary);
    } else if ((roles & kDefinition) != 0) {
      close_through(kDefinition, kDefinitionBoundary);
    } else if ((roles & kCell) != 0) {
      close_through(kCell, kRowBoundary);
    } else if ((roles & kRow) != 0) {
      close_through(kRow, kTableBoundary);
    } else if ((roles & kRowGroup) != 0) {
      close_through(kRowGroup, kTableBoundary);
    } else if ((roles & kClosesItsOwnKind) != 0) {
      close_through_same(name, kScopeBoundary);
    } else if ((roles & (kOption | kOptgroup)) != 0) {
      if (!open_.empty() && (stack_[open_.back()].roles & kOption) != 0) pop_to(open_.back());
      if ((roles & kOptgroup) != 0 && !open_.empty() && (stack_[open_.back()].roles & kOptgroup) != 0) {
        pop_to(open_.back());
      }
    } else if ((roles & kHeading) != 0) {
      if (!open_.empty() && (stack_[open_.back()].roles & kHeading) != 0) pop_to(open_.back());
    }
  }

  // Closes the innermost open element with a role of `targets`, unless one with a role of `boundaries` is open
  // inside it.
  void close_through(std::uint32_t targets, std::uint32_t boundaries) {
    const std::size_t limit = std::min(open_.size(), kSearchWindow);
    for (std::size_t k = 0; k < limit; ++k) {
      const std::size_t index = open_[open_.size() - 1 - k];
      const std::uint32_t roles = stack_[index].roles;
      if ((roles & targets) != 0) {
        pop_to(index);
        return;
      }
      if ((roles & boundaries) != 0) return;
    }
  }

  // The same for the innermost open element named `name`.
  void close_through_same(std::string_view name, std::uint32_t boundaries) {
    const std::size_t limit = std::min(open_.size(), kSearchWindow);
    for (std::size_t k = 0; k < limit; ++k) {
      const std::size_t index = open_[open_.size() - 1 - k];
      if (stack_[index].name == name) {
        pop_to(index);
        return;
      }
      if ((stack_[index].roles & boundaries) != 0) return;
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
        if ((top.roles & kForeign) != 0) --foreign_depth_;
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
