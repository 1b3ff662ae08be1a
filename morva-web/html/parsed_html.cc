#include "morva-web/html/parsed_html.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "morva-web/html/markup_door.h"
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

 private:
  // As malloc aligns: any of the builder's records may be placed at the start of a piece.
  static constexpr std::size_t kAlignment = alignof(std::max_align_t);
  // Blocks stay below the size the heap serves from mapped pages of their own: freed with the tree, they
  // leave room in the heap that the document's later stages take up, as the builder's own pieces would.
  static constexpr std::size_t kBlock = std::size_t{64} << 10;
  // Pieces at least this large get a block of their own, so the current block's rest is not given up.
  static constexpr std::size_t kOwnBlock = kBlock / 4;

  void* take(std::size_t size) {
    size = size == 0 ? kAlignment : (size + kAlignment - 1) & ~(kAlignment - 1);
    if (size >= kOwnBlock) return blocks_.emplace_back(std::make_unique_for_overwrite<std::byte[]>(size)).get();
    if (size > left_) {
      next_ = blocks_.emplace_back(std::make_unique_for_overwrite<std::byte[]>(kBlock)).get();
      left_ = kBlock;
    }
    std::byte* piece = next_;
    next_ += size;
    left_ -= size;
    return piece;
  }

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  std::size_t left_ = 0;
};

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

ParsedHtml ParsedHtml::parse(std::string_view html) { return parse_markup(html, false); }

ParsedHtml ParsedHtml::parse(std::shared_ptr<const std::string> html) {
  const std::string_view markup = html ? std::string_view(*html) : std::string_view();
  ParsedHtml parsed = parse_markup(markup, true);
  parsed.held_ = std::move(html);
  return parsed;
}

ParsedHtml ParsedHtml::parse_markup(std::string_view html, bool held) {
  GumboOptions options = kGumboDefaultOptions;
  // Parse errors are never read, and gumbo copies the whole stack of open elements into every error it
  // records: a page that leaves n elements open at its end would cost n² time and memory.
  options.max_errors = 0;
  auto arena = std::make_unique<ParseArena>();
  options.allocator = &ParseArena::allocate;
  options.deallocator = &ParseArena::release;
  options.userdata = arena.get();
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
  GumboOutput* output = gumbo_parse_with_options(&options, parsed.data(), parsed.size());
  if (source && source->find(kRawTextMarker) != std::string::npos) restore_raw_text(output->document);
  if (!stretches.empty()) restore_long_texts(output->document, stretches, long_texts);
  ParsedHtml tree(output, std::move(arena), std::move(source), std::move(long_texts));
  tree.decoded_ = std::move(decoded_markup);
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
