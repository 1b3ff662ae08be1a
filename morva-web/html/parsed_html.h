// The parse tree of an HTML page, as the HTML5 tree builder makes it. The document builder, the DOM bridge's
// markup writes and the cascade's selector matching read it through these handles; nothing else of the tree
// builder is visible to the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct GumboInternalNode;
struct GumboInternalOutput;

namespace morva::web {

enum class ParsedNodeKind : std::uint8_t { Document, Fragment, Doctype, Comment, Text, Element, ProcessingInstruction };

enum class ParsedNamespace : std::uint8_t { Html, Svg, MathMl };

// An attribute's namespace: none for ordinary attributes, else the foreign namespace the tree builder gave it
// (xlink:href, xml:lang, xmlns:xlink).
enum class AttributeNamespace : std::uint8_t { None, XLink, Xml, XmlNs };

struct ParsedAttribute {
  AttributeNamespace ns = AttributeNamespace::None;
  std::string_view name;  // local name
  std::string_view value;
};

// A borrowed handle to one node of a parse tree; valid while the owning `ParsedHtml` lives.
class ParsedNode {
 public:
  explicit ParsedNode(const GumboInternalNode* node) : node_(node) {}

  [[nodiscard]] ParsedNodeKind kind() const;

  [[nodiscard]] std::size_t child_count() const;
  [[nodiscard]] ParsedNode child(std::size_t index) const;
  [[nodiscard]] std::optional<ParsedNode> parent() const;
  // The node's position in its parent's children; 0 for a node without a parent.
  [[nodiscard]] std::size_t index_in_parent() const;

  // The text of a text or comment node; empty for other kinds.
  [[nodiscard]] std::string_view text() const;
  // Where a text node or an element starts in the markup: the 1-based line and column the tree builder counted
  // (a tab moves the column to the next multiple of 8). None for a node the tree builder inserted itself.
  struct SourcePosition {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
  };
  [[nodiscard]] std::optional<SourcePosition> source_position() const;

  // An element's local name: lower case for HTML elements, the SVG spelling for SVG ones ("foreignObject").
  [[nodiscard]] std::string local_name() const;
  [[nodiscard]] ParsedNamespace element_namespace() const;

  [[nodiscard]] std::size_t attribute_count() const;
  [[nodiscard]] ParsedAttribute attribute(std::size_t index) const;
  // The value of the attribute whose local name is exactly `name`.
  [[nodiscard]] std::optional<std::string_view> find_attribute(std::string_view name) const;

  // The element with its whole subtree in the HTML serialisation (the HTML standard's fragment serialisation
  // algorithm, applied to the element itself rather than to its children).
  [[nodiscard]] std::string serialize_html() const;

  // A key that identifies the node within its tree.
  [[nodiscard]] const void* identity() const { return node_; }

  friend bool operator==(ParsedNode a, ParsedNode b) { return a.node_ == b.node_; }

 private:
  const GumboInternalNode* node_;
};

class ParseArena;

// The document type declaration the markup began with: its name and its public and system identifiers, empty
// when the declaration left them out.
struct ParsedDoctype {
  std::string name;
  std::string public_id;
  std::string system_id;
  friend bool operator==(const ParsedDoctype&, const ParsedDoctype&) = default;
};

// The parse tree of one complete HTML document. The tree builder recovers from any markup, so parsing cannot
// fail. The markup goes through `markup_for_tree_builder` first: bytes that are not UTF-8 read as U+FFFD, and
// elements nest at most `kMaxOpenElements` deep.
class ParsedHtml {
 public:
  [[nodiscard]] static ParsedHtml parse(std::string_view html);
  // The same over markup the tree holds on to, so the tree may outlive the caller's copy and travel on its own.
  [[nodiscard]] static ParsedHtml parse(std::shared_ptr<const std::string> html);
  // Markup of at least two pieces of `piece_bytes` is cut into pieces that worker threads parse at once, at most
  // twelve; the tree is the one a parse of the whole markup gives, positions included. With the default piece
  // size there are no more pieces than the machine has cores; a piece no worker takes is parsed by the caller.
  static constexpr std::size_t kPieceBytes = std::size_t{16} << 10;
  [[nodiscard]] static ParsedHtml parse(std::string_view html, std::size_t piece_bytes);

  ParsedHtml(ParsedHtml&& other) noexcept;
  ParsedHtml& operator=(ParsedHtml&& other) noexcept;
  ParsedHtml(const ParsedHtml&) = delete;
  ParsedHtml& operator=(const ParsedHtml&) = delete;
  ~ParsedHtml();

  [[nodiscard]] ParsedNode document() const;
  // The markup's doctype; none when the markup has no declaration.
  [[nodiscard]] std::optional<ParsedDoctype> doctype() const;
  // How many pieces the markup was parsed in: 1 when it was parsed whole.
  [[nodiscard]] std::size_t parsed_pieces() const { return pieces_; }

 private:
  ParsedHtml(GumboInternalOutput* output, std::unique_ptr<ParseArena> arena, std::unique_ptr<const std::string> source,
             std::deque<std::string> long_texts);
  // `held`: the markup lives as long as the tree, so its long texts are not copied.
  [[nodiscard]] static ParsedHtml parse_markup(std::string_view html, bool held, std::size_t piece_bytes,
                                               std::size_t most_pieces);
  GumboInternalOutput* output_;
  // Every piece of the tree, which is freed with it.
  std::unique_ptr<ParseArena> arena_;
  // The markup the tree was built from when it is not the caller's (decoded or bounded): the tree's texts
  // point into it, so it lives as long as the tree and never moves.
  std::unique_ptr<const std::string> source_;
  // The long texts the door handed over as markers when the markup was the caller's, and the texts that hold
  // them among other text: the tree's text nodes point into them (a deque never moves what it holds). The long
  // texts of held or decoded markup are not copied: their nodes point into that markup.
  std::deque<std::string> long_texts_;
  // The markup decoded as UTF-8 when the door had to, and its long texts point into it.
  std::unique_ptr<const std::string> decoded_;
  // The caller's markup when it was handed over shared.
  std::shared_ptr<const std::string> held_;
  std::size_t pieces_ = 1;
};

// The texts of the node's direct text children, concatenated in order; comments, elements and deeper
// descendants contribute nothing.
[[nodiscard]] std::string parsed_text_content(ParsedNode node);

}  // namespace morva::web
