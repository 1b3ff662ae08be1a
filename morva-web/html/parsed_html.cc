#include "morva-web/html/parsed_html.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <deque>
#include <limits>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "morva-web/html/markup_door.h"
#include "morva-web/util/spare_cores.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

const GumboVector* children_of(const GumboNode* node) {
  switch (node->type) {
    case GUMBO_NODE_DOCUMENT:
      return &node->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
      return &node->v.element.children;
    default:
      return nullptr;
  }
}

bool is_element(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

// The HTML standard's void elements, plus the legacy ones its serialiser also writes without an end tag.
bool serializes_as_void(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_WBR:
      return true;
    default:
      return false;
  }
}

// Text children of these HTML elements are written as they are (HTML standard, serialising HTML fragments;
// scripting is taken as enabled, so noscript counts).
bool keeps_raw_text(const GumboNode* parent) {
  if (parent == nullptr || !is_element(parent) || parent->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) {
    return false;
  }
  switch (parent->v.element.tag) {
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_NOSCRIPT:
      return true;
    default:
      return false;
  }
}

void append_escaped(std::string& out, std::string_view text, bool attribute_mode) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
      out += "&amp;";
    } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
      out += "&nbsp;";
      ++i;
    } else if (attribute_mode && c == '"') {
      out += "&quot;";
    } else if (!attribute_mode && c == '<') {
      out += "&lt;";
    } else if (!attribute_mode && c == '>') {
      out += "&gt;";
    } else {
      out.push_back(c);
    }
  }
}

std::string element_name(const GumboNode* node) {
  const GumboElement& element = node->v.element;
  std::string name;
  if (element.tag != GUMBO_TAG_UNKNOWN) {
    name = gumbo_normalized_tagname(element.tag);
  } else {
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    name = ascii_lowercase(std::string_view(original.data, original.length));
  }
  if (element.tag_namespace == GUMBO_NAMESPACE_SVG) {
    const GumboStringPiece piece{name.data(), name.size()};
    if (const char* svg_name = gumbo_normalize_svg_tagname(&piece)) name = svg_name;
  }
  return name;
}

void append_attribute_name(std::string& out, const GumboAttribute* attribute) {
  switch (attribute->attr_namespace) {
    case GUMBO_ATTR_NAMESPACE_XLINK:
      out += "xlink:";
      break;
    case GUMBO_ATTR_NAMESPACE_XML:
      out += "xml:";
      break;
    case GUMBO_ATTR_NAMESPACE_XMLNS:
      if (std::string_view(attribute->name) != "xmlns") out += "xmlns:";
      break;
    default:
      break;
  }
  out += attribute->name;
}

// A text, comment or CDATA node's text. The tree builder's own texts end at a NUL; a long text put back from the
// markup is a view into the markup, told by its original text starting where its text does and giving its length.
std::string_view node_text(const GumboNode* node) {
  const GumboText& text = node->v.text;
  if (text.original_text.data == text.text) return {text.text, text.original_text.length};
  return text.text;
}

// Writes `root` and its subtree. Iterative, so that very deep documents cannot exhaust the stack.
void serialize_subtree(std::string& out, const GumboNode* root) {
  struct Frame {
    const GumboNode* node;
    std::size_t next_child;
    std::string end_tag;
  };
  std::vector<Frame> stack;
  auto open = [&](const GumboNode* node) {
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        if (keeps_raw_text(node->parent)) {
          out += node_text(node);
        } else {
          append_escaped(out, node_text(node), false);
        }
        return;
      case GUMBO_NODE_COMMENT:
        out += "<!--";
        out += node_text(node);
        out += "-->";
        return;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const std::string name = element_name(node);
        out.push_back('<');
        out += name;
        const GumboVector& attributes = node->v.element.attributes;
        for (unsigned i = 0; i < attributes.length; ++i) {
          const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
          out.push_back(' ');
          append_attribute_name(out, attribute);
          out += "=\"";
          append_escaped(out, attribute->value, true);
          out.push_back('"');
        }
        out.push_back('>');
        if (node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML && serializes_as_void(node->v.element.tag)) return;
        stack.push_back({node, 0, "</" + name + ">"});
        return;
      }
      default:
        return;
    }
  };
  open(root);
  while (!stack.empty()) {
    Frame& top = stack.back();
    const GumboVector& children = top.node->v.element.children;
    if (top.next_child < children.length) {
      const auto* child = static_cast<const GumboNode*>(children.data[top.next_child++]);
      open(child);  // may grow the stack; `top` is not used after this
      continue;
    }
    out += top.end_tag;
    stack.pop_back();
  }
}

// Turns the door's marked comments back into the raw text they stand for (see `kRawTextMarker`). The text is
// written over the comment's own, which is longer, in the parse's memory.
void restore_raw_text(GumboNode* root) {
  std::vector<GumboNode*> work{root};
  while (!work.empty()) {
    GumboNode* node = work.back();
    work.pop_back();
    if (node->type == GUMBO_NODE_COMMENT) {
      const GumboNode* parent = node->parent;
      const bool in_noscript = parent != nullptr && is_element(parent) &&
                               parent->v.element.tag == GUMBO_TAG_NOSCRIPT &&
                               parent->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
      if (const std::optional<std::string> text = in_noscript ? decode_raw_text(node->v.text.text) : std::nullopt) {
        char* data = const_cast<char*>(node->v.text.text);
        std::copy(text->begin(), text->end(), data);
        data[text->size()] = '\0';
        node->type = GUMBO_NODE_TEXT;
      }
      continue;
    }
    if (const GumboVector* children = children_of(node)) {
      for (unsigned i = 0; i < children->length; ++i) work.push_back(static_cast<GumboNode*>(children->data[i]));
    }
  }
}

std::optional<std::size_t> parse_index(std::string_view digits) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  return value;
}

// Puts the door's long texts back where their markers landed (see `kLongTextBytes`). A text node that is one
// marker points at its stretch where it lies; one that holds markers among other text gets a text of its own,
// kept in `joined`.
void restore_long_texts(GumboNode* root, std::span<const std::string_view> stretches, std::deque<std::string>& joined) {
  std::vector<GumboNode*> work{root};
  while (!work.empty()) {
    GumboNode* node = work.back();
    work.pop_back();
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA) {
      const std::string_view text = node->v.text.text;
      if (text.find(kLongTextOpen) == std::string_view::npos) continue;
      std::string restored;
      std::optional<std::size_t> only;
      std::size_t markers = 0;
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t open = text.find(kLongTextOpen, at);
        const std::size_t close = open == std::string_view::npos ? open : text.find(kLongTextClose, open);
        if (close == std::string_view::npos) {
          restored.append(text.substr(at));
          break;
        }
        restored.append(text.substr(at, open - at));
        const std::string_view digits = text.substr(open + kLongTextOpen.size(), close - open - kLongTextOpen.size());
        const std::optional<std::size_t> index = parse_index(digits);
        if (index && *index < stretches.size()) {
          restored.append(stretches[*index]);
          only = open == 0 && close + kLongTextClose.size() == text.size() ? index : std::nullopt;
          ++markers;
        } else {
          restored.append(text.substr(open, close + kLongTextClose.size() - open));
        }
        at = close + kLongTextClose.size();
      }
      const std::string_view put_back = markers == 1 && only ? stretches[*only]
                                                              : std::string_view(joined.emplace_back(std::move(restored)));
      node->v.text.text = put_back.data();
      node->v.text.original_text = GumboStringPiece{put_back.data(), put_back.size()};
      continue;
    }
    if (const GumboVector* children = children_of(node)) {
      for (unsigned i = 0; i < children->length; ++i) work.push_back(static_cast<GumboNode*>(children->data[i]));
    }
  }
}

}  // namespace

// Memory for one parse tree. The tree builder makes many small pieces (nodes, attribute records, token texts,
// buffers it grows by copying), all of which live until the tree is dropped: they are cut from large blocks,
// a piece the builder frees stays where it is, and the blocks go with the tree. This spares the heap the
// builder's stream of small allocations and frees, and dropping the tree a walk over all of its pieces.
class ParseArena {
 public:
  static void* allocate(void* arena, std::size_t size) { return static_cast<ParseArena*>(arena)->take(size); }
  static void release(void* /*arena*/, void* /*piece*/) {}

  void* take(std::size_t size) {
    size = size == 0 ? kAlignment : (size + kAlignment - 1) & ~(kAlignment - 1);
    if (size >= kOwnBlock) return blocks_.emplace_back(fresh_block(size)).get();
    if (size > left_) {
      next_ = blocks_.emplace_back(fresh_block(kBlock)).get();
      left_ = kBlock;
    }
    std::byte* piece = next_;
    next_ += size;
    left_ -= size;
    return piece;
  }

  // Takes about `bytes` from the heap ahead, in blocks, on the calling thread. A worker thread that builds a
  // piece of a tree takes its blocks from these: the tree's memory then comes back to the heap the document's
  // later stages draw on, as a whole parse's does, and the worker needs no heap of its own.
  void stock(std::size_t bytes) {
    const std::size_t count = bytes / kBlock + 1;
    spare_.reserve(count);
    blocks_.reserve(count + 64);
    for (std::size_t i = 0; i < count; ++i) spare_.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlock));
  }

  // Markup the tree's texts and tags point into, kept as long as the tree (a deque never moves what it holds).
  std::string& keep_text(std::string text) { return texts_.emplace_back(std::move(text)); }

  // Takes over everything `other` holds; what it hands out afterwards comes from a block of its own.
  void adopt(ParseArena&& other) {
    for (auto& block : other.blocks_) blocks_.push_back(std::move(block));
    for (std::string& text : other.texts_) texts_.push_back(std::move(text));
    other.blocks_.clear();
    other.texts_.clear();
    other.spare_.clear();
    other.left_ = 0;
  }

 private:
  // As malloc aligns: any of the builder's records may be placed at the start of a piece.
  static constexpr std::size_t kAlignment = alignof(std::max_align_t);
  // Blocks stay below the size the heap serves from mapped pages of their own: freed with the tree, they
  // leave room in the heap that the document's later stages take up, as the builder's own pieces would.
  static constexpr std::size_t kBlock = std::size_t{64} << 10;
  // Pieces at least this large get a block of their own, so the current block's rest is not given up.
  static constexpr std::size_t kOwnBlock = kBlock / 4;

  std::unique_ptr<std::byte[]> fresh_block(std::size_t size) {
    if (size > kBlock || spare_.empty()) return std::make_unique_for_overwrite<std::byte[]>(size);
    std::unique_ptr<std::byte[]> block = std::move(spare_.back());
    spare_.pop_back();
    return block;
  }

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::vector<std::unique_ptr<std::byte[]>> spare_;
  std::deque<std::string> texts_;
  std::byte* next_ = nullptr;
  std::size_t left_ = 0;
};

namespace {

// A long document is parsed in pieces at once, on worker threads. The markup is cut at line starts; every
// piece after the first is parsed behind a made-up head that opens the plain containers the markup before it
// leaves open, as a guess from a quick look over the tags. Every piece but the last ends in a mark: a comment,
// a <wbr> and an empty <form>. Found as the last three children of an element among plain containers, as
// written from the mark's own bytes, the mark shows the tree builder's state at the cut: reading text, in body,
// with just those containers open, no formatting element to reopen and no form open, which is the state the
// next piece's head sets up. The pieces' trees are then joined into the first one. Should any guess or mark be
// off, the markup is parsed whole, so the tree is the same either way.
constexpr std::size_t kMostPieces = 12;
// About what the tree builder takes per byte of markup (nodes, attributes, texts, the buffers it outgrows).
constexpr std::size_t kTreeBytesPerMarkupByte = 16;
constexpr std::string_view kCutComment = "<!--morva-cut-->";
constexpr std::string_view kCutWbr = "<wbr>";
constexpr std::string_view kCutMark = "<!--morva-cut--><wbr><form></form>";
constexpr std::string_view kMadeUpHead = "<!DOCTYPE html><html><head></head><body";
// Room kept ahead for the containers a piece's head opens; a deeper head outgrows it.
constexpr std::size_t kMostPieceHead = 256;

// Elements that may stay open over a cut: start and end tags that close nothing but a <p>, no special
// scope, no formatting to reopen.
constexpr std::array<GumboTag, 8> kPlainContainers = {GUMBO_TAG_DIV,   GUMBO_TAG_MAIN, GUMBO_TAG_SECTION,
                                                      GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE, GUMBO_TAG_NAV,
                                                      GUMBO_TAG_HEADER, GUMBO_TAG_FOOTER};

bool is_plain_container(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
         std::ranges::find(kPlainContainers, node->v.element.tag) != kPlainContainers.end();
}

struct Piece {
  std::size_t begin = 0;
  std::size_t end = 0;
  // The containers guessed open at `begin`, outermost first.
  std::vector<GumboTag> open;
  // The markup's line at `begin` (its column is 1).
  unsigned line = 1;
  // Where the piece's own markup starts in what the tree builder reads, and where its mark starts.
  std::size_t head = 0;
  std::size_t mark = std::numeric_limits<std::size_t>::max();
  std::unique_ptr<ParseArena> arena = std::make_unique<ParseArena>();
  // What the tree builder reads, taken from the heap by the thread that cuts the markup.
  std::string buffer;
  const std::string* text = nullptr;
  GumboOutput* output = nullptr;
};

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool starts_with_nocase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::size_t find_nocase(std::string_view text, std::size_t from, std::string_view needle) {
  for (std::size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (starts_with_nocase(text, at, needle)) return at;
  }
  return std::string_view::npos;
}

// The tag among those the quick look follows (the plain containers and the elements whose text is not
// markup), else GUMBO_TAG_UNKNOWN; cheaper than the tree builder's own lookup for the many other names.
GumboTag watched_tag(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, GumboTag>, 17> kWatched = {{
      {"div", GUMBO_TAG_DIV},         {"main", GUMBO_TAG_MAIN},         {"section", GUMBO_TAG_SECTION},
      {"article", GUMBO_TAG_ARTICLE}, {"aside", GUMBO_TAG_ASIDE},       {"nav", GUMBO_TAG_NAV},
      {"header", GUMBO_TAG_HEADER},   {"footer", GUMBO_TAG_FOOTER},     {"script", GUMBO_TAG_SCRIPT},
      {"style", GUMBO_TAG_STYLE},     {"textarea", GUMBO_TAG_TEXTAREA}, {"title", GUMBO_TAG_TITLE},
      {"xmp", GUMBO_TAG_XMP},         {"iframe", GUMBO_TAG_IFRAME},     {"noembed", GUMBO_TAG_NOEMBED},
      {"noframes", GUMBO_TAG_NOFRAMES}, {"plaintext", GUMBO_TAG_PLAINTEXT},
  }};
  if (name.size() < 3 || name.size() > 9) return GUMBO_TAG_UNKNOWN;
  for (const auto& [watched, tag] : kWatched) {
    if (watched.size() == name.size() && starts_with_nocase(name, 0, watched)) return tag;
  }
  return GUMBO_TAG_UNKNOWN;
}

// Past the tag whose name ends at `at`: its '>' outside quoted values.
std::size_t skip_tag(std::string_view markup, std::size_t at) {
  char last = ' ';
  while (at < markup.size()) {
    const char c = markup[at];
    if (c == '>') return at + 1;
    if ((c == '"' || c == '\'') && last == '=') {
      const std::size_t close = markup.find(c, at + 1);
      if (close == std::string_view::npos) return markup.size();
      at = close + 1;
      last = c;
      continue;
    }
    if (c != ' ' && c != '\t' && c != '\n') last = c;
    ++at;
  }
  return at;
}

// The cut points: line starts just before a start tag, none with a tab on its line. None when the markup is too
// short for two pieces or holds carriage returns, which move lines.
std::vector<Piece> cut_pieces(std::string_view markup, std::size_t piece_bytes, std::size_t most_pieces) {
  const std::size_t count = piece_bytes == 0 ? 1 : std::min(most_pieces, markup.size() / piece_bytes);
  if (count < 2 || markup.find('\r') != std::string_view::npos) return {};
  std::vector<std::size_t> cuts;
  for (std::size_t k = 1; k < count; ++k) {
    std::size_t at = std::max(markup.size() * k / count, cuts.empty() ? 0 : cuts.back() + 1);
    for (;;) {
      at = markup.find("\n<", at);
      if (at == std::string_view::npos || at + 2 >= markup.size()) break;
      const char c = markup[at + 2];
      const std::size_t line_end = markup.find('\n', at + 1);
      const std::string_view first_line = markup.substr(at + 1, line_end - (at + 1));
      // Tabs would count columns from the made-up head's line; the first line of a piece holds none.
      if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && first_line.find('\t') == std::string_view::npos) {
        break;
      }
      at += 1;
    }
    if (at == std::string_view::npos || at + 2 >= markup.size()) break;
    cuts.push_back(at + 1);
  }
  if (cuts.empty()) return {};
  std::vector<Piece> pieces(cuts.size() + 1);
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    pieces[k].begin = k == 0 ? 0 : cuts[k - 1];
    pieces[k].end = k < cuts.size() ? cuts[k] : markup.size();
  }
  return pieces;
}

// What a quick look over one piece's tags finds, without the tree builder.
struct PieceLook {
  // False when the piece ends inside a comment, a tag or raw text, or holds what a piece's made-up head could
  // not stand for: a <body>, <html> or <frameset> tag after the first cut, the end of body or html before the last.
  bool fits = true;
  // The plain containers' start (false) and end (true) tags, in order.
  std::vector<std::pair<bool, GumboTag>> containers;
  unsigned line_feeds = 0;
};

PieceLook look_at_piece(std::string_view markup, const Piece& piece, bool first, bool last) {
  PieceLook look;
  look.line_feeds = static_cast<unsigned>(std::count(markup.begin() + static_cast<std::ptrdiff_t>(piece.begin),
                                                     markup.begin() + static_cast<std::ptrdiff_t>(piece.end), '\n'));
  const std::string_view text = markup.substr(0, piece.end);
  std::size_t skip_to = piece.begin;
  for (std::size_t at = text.find('<', piece.begin); at != std::string_view::npos; at = text.find('<', at + 1)) {
    // Every '<' is looked at for these, whatever the quick look below makes of it.
    if (!first && (starts_with_nocase(markup, at, "<body") || starts_with_nocase(markup, at, "<html") ||
                   starts_with_nocase(markup, at, "<frameset"))) {
      look.fits = false;
      return look;
    }
    if (!last && (starts_with_nocase(markup, at, "</body") || starts_with_nocase(markup, at, "</html"))) {
      look.fits = false;
      return look;
    }
    if (at < skip_to) continue;
    if (markup.compare(at, 4, "<!--") == 0) {
      const std::size_t close = markup.find("-->", at + 4);
      skip_to = close == std::string_view::npos ? markup.size() : close + 3;
      continue;
    }
    const bool closing = at + 1 < markup.size() && markup[at + 1] == '/';
    const std::size_t name_start = at + (closing ? 2 : 1);
    std::size_t name_end = name_start;
    while (name_end < markup.size() && is_name_char(markup[name_end])) ++name_end;
    if (name_end == name_start) continue;
    const GumboTag tag = watched_tag(markup.substr(name_start, name_end - name_start));
    skip_to = skip_tag(markup, name_end);
    if (std::ranges::find(kPlainContainers, tag) != kPlainContainers.end()) {
      look.containers.emplace_back(closing, tag);
      continue;
    }
    if (closing) continue;
    std::string_view raw_end;
    switch (tag) {
      case GUMBO_TAG_SCRIPT: raw_end = "</script"; break;
      case GUMBO_TAG_STYLE: raw_end = "</style"; break;
      case GUMBO_TAG_TEXTAREA: raw_end = "</textarea"; break;
      case GUMBO_TAG_TITLE: raw_end = "</title"; break;
      case GUMBO_TAG_XMP: raw_end = "</xmp"; break;
      case GUMBO_TAG_IFRAME: raw_end = "</iframe"; break;
      case GUMBO_TAG_NOEMBED: raw_end = "</noembed"; break;
      case GUMBO_TAG_NOFRAMES: raw_end = "</noframes"; break;
      case GUMBO_TAG_PLAINTEXT: raw_end = "</never"; break;
      default: break;
    }
    if (!raw_end.empty()) {
      const std::size_t close = find_nocase(markup, skip_to, raw_end);
      skip_to = close == std::string_view::npos ? markup.size() : close;
    }
  }
  // No piece can start inside a comment, a tag or raw text.
  if (skip_to > piece.end) look.fits = false;
  return look;
}

// The containers open after `look`'s piece, from those open before it.
void follow_containers(const PieceLook& look, std::vector<GumboTag>& open) {
  for (const auto& [closing, tag] : look.containers) {
    if (!closing) {
      open.push_back(tag);
      continue;
    }
    const auto found = std::find(open.rbegin(), open.rend(), tag);
    if (found != open.rend()) open.erase(std::next(found).base(), open.end());
  }
}

// Writes the piece's own positions as the markup's: lines from the made-up head's second line, the first
// line's columns one less (the head's '>' stands before them), offsets from the cut.
void move_positions(GumboNode* root, const Piece& piece) {
  const auto move = [&piece](GumboSourcePosition& position) {
    if (position.line == 0 || position.offset < piece.head || position.offset >= piece.mark) return;
    if (position.line == 2) position.column -= 1;
    position.line = position.line - 2 + piece.line;
    position.offset = static_cast<unsigned>(position.offset - piece.head + piece.begin);
  };
  // In tree order by the parent links, so that the walk takes no memory.
  GumboNode* node = root;
  while (node != nullptr) {
    switch (node->type) {
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
        move(node->v.element.start_pos);
        move(node->v.element.end_pos);
        break;
      case GUMBO_NODE_DOCUMENT:
        break;
      default:
        move(node->v.text.start_pos);
        break;
    }
    const GumboVector* children = children_of(node);
    if (children != nullptr && children->length > 0) {
      node = static_cast<GumboNode*>(children->data[0]);
      continue;
    }
    while (node != root) {
      const GumboVector* siblings = children_of(node->parent);
      if (node->index_within_parent + 1 < siblings->length) {
        node = static_cast<GumboNode*>(siblings->data[node->index_within_parent + 1]);
        break;
      }
      node = node->parent;
    }
    if (node == root) break;
  }
}

// What the tree builder reads for the piece: the made-up head, the piece's markup, the mark.
void write_piece_text(std::string_view markup, std::size_t index, std::size_t last, Piece& piece) {
  std::string& text = piece.buffer;
  if (index > 0) {
    text += kMadeUpHead;
    for (const GumboTag tag : piece.open) {
      text += "><";
      text += gumbo_normalized_tagname(tag);
    }
    text += "\n>";
  }
  piece.head = text.size();
  text.append(markup.substr(piece.begin, piece.end - piece.begin));
  if (index < last) {
    piece.mark = text.size();
    text += kCutMark;
  }
  piece.text = &piece.arena->keep_text(std::move(text));
}

// On a worker thread: the piece's tree, with positions as the markup's. Takes no memory but the arena's.
void parse_piece(Piece& piece) {
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  options.allocator = &ParseArena::allocate;
  options.deallocator = &ParseArena::release;
  options.userdata = piece.arena.get();
  piece.output = gumbo_parse_with_options(&options, piece.text->data(), piece.text->size());
  if (piece.head > 0) move_positions(piece.output->document, piece);
}

GumboNode* child_at(const GumboNode* node, std::size_t index) {
  const GumboVector* children = children_of(node);
  return children != nullptr && index < children->length ? static_cast<GumboNode*>(children->data[index]) : nullptr;
}

GumboNode* element_child(const GumboNode* node, GumboTag tag) {
  const GumboVector* children = children_of(node);
  if (children == nullptr) return nullptr;
  for (unsigned i = 0; i < children->length; ++i) {
    auto* child = static_cast<GumboNode*>(children->data[i]);
    if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == tag) return child;
  }
  return nullptr;
}

// The nodes a later piece's head made: document, html, body and the open containers, outermost first; none
// when the tree is not as the head writes it.
std::optional<std::vector<GumboNode*>> made_up_nodes(const Piece& piece) {
  GumboNode* document = piece.output->document;
  GumboNode* html = piece.output->root;
  if (child_at(document, 0) != html || html->v.element.attributes.length != 0) return std::nullopt;
  GumboNode* head = child_at(html, 0);
  GumboNode* body = child_at(html, 1);
  if (head == nullptr || head->type != GUMBO_NODE_ELEMENT || head->v.element.tag != GUMBO_TAG_HEAD ||
      head->v.element.children.length != 0 || body == nullptr || body->type != GUMBO_NODE_ELEMENT ||
      body->v.element.tag != GUMBO_TAG_BODY || body->v.element.attributes.length != 0) {
    return std::nullopt;
  }
  std::vector<GumboNode*> nodes{document, html, body};
  for (const GumboTag tag : piece.open) {
    GumboNode* container = child_at(nodes.back(), 0);
    if (container == nullptr || !is_plain_container(container) || container->v.element.tag != tag ||
        container->v.element.start_pos.offset >= piece.head) {
      return std::nullopt;
    }
    nodes.push_back(container);
  }
  return nodes;
}

bool is_mark_node(const GumboNode* node, GumboNodeType type, std::size_t offset) {
  if (node->type != type) return false;
  const GumboSourcePosition& position =
      type == GUMBO_NODE_ELEMENT ? node->v.element.start_pos : node->v.text.start_pos;
  return position.offset == offset;
}

// Finds the piece's mark and takes it out. Gives the containers open at the piece's end, outermost first, as
// nodes of the joined tree: the made-up ones stand for `open` (the containers open at the piece's start).
std::optional<std::vector<GumboNode*>> take_out_mark(const Piece& piece, GumboNode* body,
                                                     std::span<GumboNode* const> made_up,
                                                     std::span<GumboNode* const> open) {
  std::vector<GumboNode*> path;
  GumboNode* node = body;
  for (;;) {
    GumboVector& children = node->v.element.children;
    const std::size_t n = children.length;
    if (n >= 3 && is_mark_node(static_cast<GumboNode*>(children.data[n - 3]), GUMBO_NODE_COMMENT, piece.mark) &&
        is_mark_node(static_cast<GumboNode*>(children.data[n - 2]), GUMBO_NODE_ELEMENT,
                     piece.mark + kCutComment.size()) &&
        is_mark_node(static_cast<GumboNode*>(children.data[n - 1]), GUMBO_NODE_ELEMENT,
                     piece.mark + kCutComment.size() + kCutWbr.size())) {
      const auto* form = static_cast<GumboNode*>(children.data[n - 1]);
      const auto* wbr = static_cast<GumboNode*>(children.data[n - 2]);
      if (form->v.element.tag != GUMBO_TAG_FORM || form->v.element.children.length != 0 ||
          wbr->v.element.tag != GUMBO_TAG_WBR) {
        return std::nullopt;
      }
      children.length -= 3;
      break;
    }
    if (n == 0) return std::nullopt;
    GumboNode* last = static_cast<GumboNode*>(children.data[n - 1]);
    if (!is_plain_container(last)) return std::nullopt;
    path.push_back(last);
    node = last;
  }
  for (std::size_t depth = 0; depth < path.size(); ++depth) {
    // The made-up containers come first on the way down; each stands for the joined tree's container there.
    const auto made = std::find(made_up.begin(), made_up.end(), path[depth]);
    if (made == made_up.end()) continue;
    const auto index = static_cast<std::size_t>(made - made_up.begin());
    if (index < 3 || index - 3 != depth || depth >= open.size()) return std::nullopt;
    path[depth] = open[depth];
  }
  return path;
}

bool holds_text(const GumboNode* node) {
  return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE;
}

// Appends `from`'s children from `first` on to `to`'s, in the arena's memory; false, with nothing moved, when a
// text would then follow a text. A whole parse joins those into one (text on both sides of a cut whose tag the
// tree builder ignores there, such as a stray <td>): the pieces cannot stand for it.
bool move_children(GumboNode* from, unsigned first, GumboNode* to, ParseArena& arena) {
  GumboVector& source = *const_cast<GumboVector*>(children_of(from));
  if (first >= source.length) return true;
  GumboVector& target = *const_cast<GumboVector*>(children_of(to));
  if (target.length > 0 && holds_text(static_cast<const GumboNode*>(target.data[target.length - 1])) &&
      holds_text(static_cast<const GumboNode*>(source.data[first]))) {
    return false;
  }
  const unsigned total = target.length + (source.length - first);
  auto** data = static_cast<void**>(arena.take(total * sizeof(void*)));
  std::copy(target.data, target.data + target.length, data);
  for (unsigned i = first; i < source.length; ++i) {
    auto* child = static_cast<GumboNode*>(source.data[i]);
    child->parent = to;
    child->index_within_parent = target.length;
    data[target.length++] = child;
  }
  target.data = data;
  target.capacity = total;
  source.length = first;
  return true;
}

// A markup's pieces being looked at and parsed on worker threads. Each worker looks at its own piece's tags,
// waits for the looks at the pieces before it to know which containers are open at its cut, and parses its
// piece behind the head that opens them. The workers are joined before the pieces go.
struct PiecesInFlight {
  std::string_view markup;
  std::vector<Piece> pieces;
  std::vector<PieceLook> looks;
  std::vector<std::atomic<bool>> looked;
  std::atomic<bool> stop{false};  // the pieces are not wanted: what is not parsed yet is not parsed
  std::atomic<std::size_t> next{0};   // the first piece no thread has taken
  std::vector<std::jthread> workers;  // last: joined before the rest goes

  // Takes the pieces no thread has taken, one at a time, each looked at and then parsed. Workers and the calling
  // thread take them alike, so a worker that a busy machine starts late leaves its pieces to the threads that run.
  void take_pieces() {
    for (std::size_t k = next.fetch_add(1, std::memory_order_relaxed); k < pieces.size();
         k = next.fetch_add(1, std::memory_order_relaxed)) {
      look(k);
      parse(k);
    }
  }

  void look(std::size_t k) {
    looks[k] = look_at_piece(markup, pieces[k], k == 0, k + 1 == pieces.size());
    looked[k].store(true, std::memory_order_release);
    looked[k].notify_all();
  }

  // Parses piece `k` once the pieces before it were looked at; leaves it unparsed when a look shows the cuts
  // up to its end cannot be parsed apart.
  void parse(std::size_t k) {
    Piece& piece = pieces[k];
    for (std::size_t j = 0; j < k; ++j) {
      looked[j].wait(false, std::memory_order_acquire);
      if (!looks[j].fits) return;
      follow_containers(looks[j], piece.open);
      piece.line += looks[j].line_feeds;
    }
    if (!looks[k].fits || stop.load(std::memory_order_relaxed)) return;
    write_piece_text(markup, k, pieces.size() - 1, piece);
    parse_piece(piece);
  }
};

// Cuts the markup and hands its pieces to worker threads, as many as the machine can spare; false when the
// markup is not cut. The memory of each piece's text and tree is taken here, so that it goes back to this
// thread's heap, which the document's later stages draw on, as a whole parse's would.
bool start_pieces(std::string_view markup, std::size_t piece_bytes, std::size_t most_pieces, PiecesInFlight& flight) {
  flight.markup = markup;
  flight.pieces = cut_pieces(markup, piece_bytes, most_pieces);
  if (flight.pieces.empty()) return false;
  const std::size_t count = flight.pieces.size();
  flight.looks.resize(count);
  flight.looked = std::vector<std::atomic<bool>>(count);
  for (Piece& piece : flight.pieces) {
    piece.buffer.reserve(kMadeUpHead.size() + kMostPieceHead + (piece.end - piece.begin) + kCutMark.size() + 2);
    piece.arena->stock((piece.end - piece.begin) * kTreeBytesPerMarkupByte);
  }
  const std::size_t worker_count = worker_threads_for(count);
  flight.workers.reserve(worker_count);
  try {
    while (flight.workers.size() < worker_count) flight.workers.emplace_back([&flight] { flight.take_pieces(); });
  } catch (const std::system_error&) {
    // No thread to be had on a crowded machine: the calling thread takes the rest.
  }
  return true;
}

// The pieces' trees joined into one, the calling thread taking the pieces no worker took; none when a piece
// did not end as its next one began.
GumboOutput* join_pieces(PiecesInFlight& flight, ParseArena& arena, std::size_t& count) {
  std::vector<Piece>& pieces = flight.pieces;
  const std::size_t last = pieces.size() - 1;
  flight.take_pieces();
  flight.workers.clear();
  for (const Piece& piece : pieces) {
    if (piece.output == nullptr) return nullptr;
  }
  GumboOutput* output = pieces[0].output;
  GumboNode* body = element_child(output->root, GUMBO_TAG_BODY);
  if (body == nullptr || output->document->v.document.doc_type_quirks_mode != GUMBO_DOCTYPE_NO_QUIRKS) {
    return nullptr;
  }
  std::optional<std::vector<GumboNode*>> open = take_out_mark(pieces[0], body, {}, {});
  if (!open) return nullptr;
  for (std::size_t k = 1; k <= last; ++k) {
    Piece& piece = pieces[k];
    if (open->size() != piece.open.size() ||
        !std::equal(open->begin(), open->end(), piece.open.begin(),
                    [](const GumboNode* node, GumboTag tag) { return node->v.element.tag == tag; })) {
      return nullptr;
    }
    const std::optional<std::vector<GumboNode*>> made_up = made_up_nodes(piece);
    if (!made_up) return nullptr;
    std::optional<std::vector<GumboNode*>> next;
    if (k < last) {
      next = take_out_mark(piece, (*made_up)[2], *made_up, *open);
      if (!next) return nullptr;
    }
    // Into the joined tree: what the piece put into each made-up node after the one it holds.
    const std::vector<GumboNode*> joined_parents = [&] {
      std::vector<GumboNode*> parents{output->document, output->root, body};
      parents.insert(parents.end(), open->begin(), open->end());
      return parents;
    }();
    for (std::size_t i = 0; i < made_up->size(); ++i) {
      const bool holds_next = i + 1 < made_up->size();
      // The html element holds the head first, then the body.
      const unsigned first = i == 1 ? 2 : (holds_next ? 1 : 0);
      if (!move_children((*made_up)[i], first, joined_parents[i], arena)) return nullptr;
    }
    if (k < last) open = std::move(next);
  }
  for (Piece& piece : pieces) arena.adopt(std::move(*piece.arena));
  count = pieces.size();
  return output;
}

// The document parsed in pieces on worker threads and joined, or none when the markup is not cut or a piece
// did not end as its next one began.
GumboOutput* parse_in_pieces(std::string_view markup, std::size_t piece_bytes, std::size_t most_pieces,
                             ParseArena& arena, std::size_t& count) {
  PiecesInFlight flight;
  if (!start_pieces(markup, piece_bytes, most_pieces, flight)) return nullptr;
  return join_pieces(flight, arena, count);
}

}  // namespace

ParsedNodeKind ParsedNode::kind() const {
  switch (node_->type) {
    case GUMBO_NODE_DOCUMENT:
      return ParsedNodeKind::Document;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
      return ParsedNodeKind::Element;
    case GUMBO_NODE_COMMENT:
      return ParsedNodeKind::Comment;
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
    default:
      return ParsedNodeKind::Text;
  }
}

std::size_t ParsedNode::child_count() const {
  const GumboVector* children = children_of(node_);
  return children == nullptr ? 0 : children->length;
}

ParsedNode ParsedNode::child(std::size_t index) const {
  return ParsedNode(static_cast<const GumboNode*>(children_of(node_)->data[index]));
}

std::optional<ParsedNode> ParsedNode::parent() const {
  if (node_->parent == nullptr) return std::nullopt;
  return ParsedNode(node_->parent);
}

std::size_t ParsedNode::index_in_parent() const {
  return node_->parent == nullptr ? 0 : node_->index_within_parent;
}

std::string_view ParsedNode::text() const {
  switch (node_->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_COMMENT:
      return node_text(node_);
    default:
      return {};
  }
}

std::optional<ParsedNode::SourcePosition> ParsedNode::source_position() const {
  const GumboSourcePosition* position = nullptr;
  switch (node_->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_COMMENT:
      position = &node_->v.text.start_pos;
      break;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
      position = &node_->v.element.start_pos;
      break;
    default:
      return std::nullopt;
  }
  if (position->line == 0) return std::nullopt;
  return SourcePosition{position->line, position->column};
}

std::string ParsedNode::local_name() const {
  if (!is_element(node_)) return {};
  return element_name(node_);
}

ParsedNamespace ParsedNode::element_namespace() const {
  if (!is_element(node_)) return ParsedNamespace::Html;
  switch (node_->v.element.tag_namespace) {
    case GUMBO_NAMESPACE_SVG:
      return ParsedNamespace::Svg;
    case GUMBO_NAMESPACE_MATHML:
      return ParsedNamespace::MathMl;
    default:
      return ParsedNamespace::Html;
  }
}

std::size_t ParsedNode::attribute_count() const {
  return is_element(node_) ? node_->v.element.attributes.length : 0;
}

ParsedAttribute ParsedNode::attribute(std::size_t index) const {
  const auto* attribute = static_cast<const GumboAttribute*>(node_->v.element.attributes.data[index]);
  AttributeNamespace ns = AttributeNamespace::None;
  switch (attribute->attr_namespace) {
    case GUMBO_ATTR_NAMESPACE_XLINK:
      ns = AttributeNamespace::XLink;
      break;
    case GUMBO_ATTR_NAMESPACE_XML:
      ns = AttributeNamespace::Xml;
      break;
    case GUMBO_ATTR_NAMESPACE_XMLNS:
      ns = AttributeNamespace::XmlNs;
      break;
    default:
      break;
  }
  return {ns, attribute->name, attribute->value};
}

std::optional<std::string_view> ParsedNode::find_attribute(std::string_view name) const {
  for (std::size_t i = 0; i < attribute_count(); ++i) {
    const ParsedAttribute a = attribute(i);
    if (a.name == name) return a.value;
  }
  return std::nullopt;
}

std::string ParsedNode::serialize_html() const {
  std::string out;
  serialize_subtree(out, node_);
  return out;
}

namespace {

// A piece for this thread and one for each core the machine can spare.
std::size_t pieces_for_this_machine() { return std::min(kMostPieces, worker_threads_for(kMostPieces - 1) + 1); }

}  // namespace

ParsedHtml ParsedHtml::parse(std::string_view html) {
  return parse_markup(html, false, kPieceBytes, pieces_for_this_machine());
}

ParsedHtml ParsedHtml::parse(std::string_view html, std::size_t piece_bytes) {
  return parse_markup(html, false, piece_bytes, kMostPieces);
}

ParsedHtml ParsedHtml::parse(std::shared_ptr<const std::string> html) {
  const std::string_view markup = html ? std::string_view(*html) : std::string_view();
  ParsedHtml parsed = parse_markup(markup, true, kPieceBytes, pieces_for_this_machine());
  parsed.held_ = std::move(html);
  return parsed;
}

ParsedHtml ParsedHtml::parse_markup(std::string_view html, bool held, std::size_t piece_bytes,
                                    std::size_t most_pieces) {
  GumboOptions options = kGumboDefaultOptions;
  // Parse errors are never read, and gumbo copies the whole stack of open elements into every error it
  // records: a page that leaves n elements open at its end would cost n² time and memory.
  options.max_errors = 0;
  auto arena = std::make_unique<ParseArena>();
  options.allocator = &ParseArena::allocate;
  options.deallocator = &ParseArena::release;
  options.userdata = arena.get();
  // The door passes most pages as they are: a long one is already being parsed in pieces while this thread
  // takes the door. Should the door rewrite the markup, those pieces are thrown away.
  PiecesInFlight early;
  const bool early_pieces = start_pieces(html, piece_bytes, most_pieces, early);
  std::unique_ptr<const std::string> source;
  std::vector<std::string_view> stretches;
  std::optional<std::string> decoded;
  if (std::optional<std::string> prepared = markup_for_tree_builder(html, kMaxOpenElements, &stretches, &decoded)) {
    source = std::make_unique<const std::string>(std::move(*prepared));
  }
  // The stretches stay where the door found them when that text lives as long as the tree (the markup the tree
  // holds, or its decoded text); a caller's passing markup is copied from.
  std::unique_ptr<const std::string> decoded_markup;
  if (decoded) decoded_markup = std::make_unique<const std::string>(std::move(*decoded));
  std::deque<std::string> long_texts;
  if (!held && !decoded_markup) {
    for (std::string_view& stretch : stretches) stretch = long_texts.emplace_back(stretch);
  }
  const std::string_view parsed = source ? std::string_view(*source) : html;
  std::size_t pieces = 1;
  GumboOutput* output = nullptr;
  if (early_pieces && !source) {
    output = join_pieces(early, *arena, pieces);
  } else {
    early.stop.store(true, std::memory_order_relaxed);
    early.workers.clear();
    output = parse_in_pieces(parsed, piece_bytes, most_pieces, *arena, pieces);
  }
  if (output == nullptr) output = gumbo_parse_with_options(&options, parsed.data(), parsed.size());
  if (source && source->find(kRawTextMarker) != std::string::npos) restore_raw_text(output->document);
  if (!stretches.empty()) restore_long_texts(output->document, stretches, long_texts);
  ParsedHtml tree(output, std::move(arena), std::move(source), std::move(long_texts));
  tree.decoded_ = std::move(decoded_markup);
  tree.pieces_ = pieces;
  return tree;
}

ParsedHtml::ParsedHtml(GumboInternalOutput* output, std::unique_ptr<ParseArena> arena,
                       std::unique_ptr<const std::string> source, std::deque<std::string> long_texts)
    : output_(output), arena_(std::move(arena)), source_(std::move(source)), long_texts_(std::move(long_texts)) {}

// Everything the tree builder made lives in the arena, which goes with the tree: no walk frees it piece by piece.
ParsedHtml::ParsedHtml(ParsedHtml&& other) noexcept = default;
ParsedHtml& ParsedHtml::operator=(ParsedHtml&& other) noexcept = default;
ParsedHtml::~ParsedHtml() = default;

ParsedNode ParsedHtml::document() const { return ParsedNode(output_->document); }

std::optional<ParsedDoctype> ParsedHtml::doctype() const {
  const GumboDocument& document = output_->document->v.document;
  if (!document.has_doctype) return std::nullopt;
  const auto text = [](const char* value) { return value == nullptr ? std::string() : std::string(value); };
  return ParsedDoctype{.name = text(document.name),
                       .public_id = text(document.public_identifier),
                       .system_id = text(document.system_identifier)};
}

std::string parsed_text_content(ParsedNode node) {
  std::string text;
  for (std::size_t i = 0; i < node.child_count(); ++i) {
    const ParsedNode child = node.child(i);
    if (child.kind() == ParsedNodeKind::Text) text += child.text();
  }
  return text;
}

}  // namespace morva::web
