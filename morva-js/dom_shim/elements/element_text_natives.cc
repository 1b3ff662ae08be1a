#include "morva-js/dom_shim/elements/element_text_natives.h"

#include <algorithm>
#include <source_location>
#include <string>
#include <string_view>

#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/dom_shim/core/native_borrows.h"
#include "morva-js/dom_shim/core/native_frame.h"
#include "morva-web/style/cascade/generated_content.h"

namespace morva::js {

namespace {

using css::Display;
using css::WhiteSpaceCollapse;
using web::TagKind;

bool collapsible_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The text as it is built: asked-for line breaks wait until text follows them (so those at the end are
// dropped, and those at the start too), and a collapsible space waits until something follows it on its line.
class RenderedText {
 public:
  void breaks(int count) {
    pending_space_ = false;
    line_start_ = true;
    pending_breaks_ = std::max(pending_breaks_, count);
  }
  // The edge of a box that lays its own lines out (an inline-block, a table cell): white space at the edge
  // starts or ends a line, but no break is asked for.
  void line_edge() {
    pending_space_ = false;
    line_start_ = true;
  }
  void literal(std::string_view text) {
    pending_space_ = false;
    put(text);
    line_start_ = text.ends_with('\n');
  }
  void text(std::string_view text, WhiteSpaceCollapse mode) {
    for (const char c : text) {
      const bool space = collapsible_space(c);
      const bool kept_break = c == '\n' && mode == WhiteSpaceCollapse::PreserveBreaks;
      const bool collapses =
          space && !kept_break && (mode == WhiteSpaceCollapse::Collapse || mode == WhiteSpaceCollapse::PreserveBreaks);
      if (collapses) {
        if (!line_start_) pending_space_ = true;
        continue;
      }
      if (pending_space_ && !kept_break) put(" ");
      pending_space_ = false;
      put(std::string_view(&c, 1));
      line_start_ = c == '\n';
    }
  }
  [[nodiscard]] std::string take() { return std::move(out_); }

 private:
  void put(std::string_view text) {
    if (pending_breaks_ > 0 && !out_.empty()) out_.append(static_cast<std::size_t>(pending_breaks_), '\n');
    pending_breaks_ = 0;
    out_.append(text);
  }

  std::string out_;
  int pending_breaks_ = 0;
  bool pending_space_ = false;
  bool line_start_ = true;
};

// How the text's white space is handled: the white-space-collapse longhand when set, else the white-space
// keyword layout lays the text out by.
WhiteSpaceCollapse collapse_mode(const css::ComputedStyle& style) {
  if (style.white_space_collapse != WhiteSpaceCollapse::Collapse) return style.white_space_collapse;
  switch (style.text.white_space) {
    case css::WhiteSpace::Pre:
    case css::WhiteSpace::PreWrap:
    case css::WhiteSpace::BreakSpaces:
      return WhiteSpaceCollapse::Preserve;
    case css::WhiteSpace::PreLine:
      return WhiteSpaceCollapse::PreserveBreaks;
    default:
      return WhiteSpaceCollapse::Collapse;
  }
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text as text-transform shows it. Letters outside ASCII are left as they are.
std::string transformed(std::string_view text, css::TextTransform transform) {
  std::string out(text);
  bool word_start = true;
  for (char& c : out) {
    if (transform == css::TextTransform::Uppercase) c = ascii_upper(c);
    if (transform == css::TextTransform::Lowercase) c = ascii_lower(c);
    if (transform == css::TextTransform::Capitalize) {
      if (word_start) c = ascii_upper(c);
      word_start = !ascii_letter(c) && !(c >= '0' && c <= '9') && static_cast<unsigned char>(c) < 0x80 && c != '\'';
    }
  }
  return out;
}

bool is_row_group(Display display) {
  return display == Display::TableRowGroup || display == Display::TableHeaderGroup ||
         display == Display::TableFooterGroup;
}

bool lays_out_children_as_blocks(Display display) {
  return display == Display::Flex || display == Display::InlineFlex || display == Display::Grid ||
         display == Display::InlineGrid;
}

// Elements whose children are no boxes of the page: a control's or a replaced element's content.
bool content_not_rendered(const web::ElementTag& tag) {
  switch (tag.kind()) {
    case TagKind::Textarea:
    case TagKind::Input:
    case TagKind::Img:
    case TagKind::Canvas:
    case TagKind::Iframe:
    case TagKind::Video:
    case TagKind::Audio:
    case TagKind::Object:
    case TagKind::Embed:
      return true;
    default:
      return false;
  }
}

class Collector {
 public:
  explicit Collector(const web::ViewDocument& document) : document_(document) {}

  void children_of(const web::ViewNode& node) {
    for (std::size_t i = 0; i < node.children.size(); ++i) collect(node.children[i], &node, i);
  }
  [[nodiscard]] std::string take() { return out_.take(); }

 private:
  const css::ComputedStyle& style_of(const web::ViewNode& node) const { return *node.computed_style; }
  Display display_of(web::NodeId id) const {
    const web::ViewNode* node = document_.node(id);
    return node != nullptr && node->kind.is_element() ? style_of(*node).display : Display::None;
  }

  // `index` is the node's place among its parent's children.
  void collect(web::NodeId id, const web::ViewNode* parent, std::size_t index) {
    const web::ViewNode* node = document_.node(id);
    // A pseudo-element's text is kept as a node of the tree, but it is no node of the page's DOM.
    if (node == nullptr || web::is_generated_node(*node)) return;
    if (node->kind.is_text()) {
      // A text node has no style of its own to speak of: its parent's is the one its text is laid out in.
      const css::ComputedStyle& style = parent != nullptr ? style_of(*parent) : style_of(*node);
      if (style.visibility != css::Visibility::Visible) return;
      if (style.text.transform == css::TextTransform::None) {
        out_.text(node->kind.text, collapse_mode(style));
      } else {
        out_.text(transformed(node->kind.text, style.text.transform), collapse_mode(style));
      }
      return;
    }
    if (!node->kind.is_element()) return;
    const css::ComputedStyle& style = style_of(*node);
    if (style.display == Display::None) return;
    if (style.visibility != css::Visibility::Visible) {
      if (!content_not_rendered(node->tag)) children_of(*node);
      return;
    }
    if (node->tag == TagKind::Br) {
      out_.literal("\n");
      return;
    }
    const Display display = style.display;
    const bool blockified = parent != nullptr && lays_out_children_as_blocks(style_of(*parent).display) &&
                            display != Display::Contents;
    const bool out_of_flow = style.float_ != css::Float::None || style.position == css::PositionKind::Absolute ||
                             style.position == css::PositionKind::Fixed;
    const bool block_level = display == Display::Block || display == Display::Flex || display == Display::Grid ||
                             display == Display::Table || display == Display::ListItem ||
                             display == Display::FlowRoot || display == Display::TableCaption || blockified ||
                             (out_of_flow && display != Display::Contents);
    const bool own_lines = display == Display::InlineBlock || display == Display::InlineFlex ||
                           display == Display::InlineGrid || display == Display::TableCell;
    const int breaks = node->tag == TagKind::P ? 2 : block_level ? 1 : 0;
    if (breaks > 0) out_.breaks(breaks);
    if (own_lines) out_.line_edge();
    if (!content_not_rendered(node->tag)) children_of(*node);
    if (own_lines) out_.line_edge();
    if (display == Display::TableCell && parent != nullptr &&
        !last_of(*parent, index, [](Display d) { return d == Display::TableCell; })) {
      out_.literal("\t");
    }
    if (display == Display::TableRow && !last_row(parent, index)) out_.literal("\n");
    if (breaks > 0) out_.breaks(breaks);
  }

  // Whether no child of `parent` after the one at `index` has a display that `wanted` accepts. The scan stops
  // at the first such sibling, so walking a row's cells or a group's rows stays linear.
  template <class Wanted>
  bool last_of(const web::ViewNode& parent, std::size_t index, Wanted wanted) const {
    return std::none_of(parent.children.begin() + static_cast<std::ptrdiff_t>(index) + 1, parent.children.end(),
                        [&](web::NodeId sibling) { return wanted(display_of(sibling)); });
  }

  // A row is the table's last when no row follows it in its group, and no later group of the table holds one.
  bool last_row(const web::ViewNode* group, std::size_t index) const {
    if (group == nullptr) return true;
    if (!last_of(*group, index, [](Display d) { return d == Display::TableRow; })) return false;
    if (!is_row_group(style_of(*group).display)) return true;
    return !later_group_has_row(*group);
  }

  bool later_group_has_row(const web::ViewNode& group) const {
    const web::ViewNode* table = group.parent ? document_.node(*group.parent) : nullptr;
    if (table == nullptr) return false;
    const auto at = std::find(table->children.begin(), table->children.end(), group.node_id);
    for (auto it = at == table->children.end() ? at : at + 1; it != table->children.end(); ++it) {
      const web::ViewNode* sibling = document_.node(*it);
      if (sibling == nullptr || !sibling->kind.is_element() || !is_row_group(style_of(*sibling).display)) continue;
      for (const web::NodeId child : sibling->children) {
        if (display_of(child) == Display::TableRow) return true;
      }
    }
    return false;
  }

  const web::ViewDocument& document_;
  RenderedText out_;
};

base::Result<ScriptValue> get_inner_text(const ElementHandles& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!node) return ScriptValue::undefined();
  // A node out of the document has no rendering to bring up to date: no flush for it.
  if (const std::optional<DocumentRef> doc = borrow_document(h.document); !doc || !(*doc)->contains(*node)) {
    return ScriptValue::undefined();
  }
  // One flush, so the styles walked are those of the document as it now stands.
  if (h.layout_read) flush_layout_for_read(*h.layout_read->borrow_mut(), std::source_location::current());
  const std::optional<DocumentRef> doc = borrow_document(h.document);
  if (!doc) return ScriptValue::undefined();
  std::optional<std::string> text = rendered_text(**doc, *node);
  return text ? ScriptValue::string(std::move(*text)) : ScriptValue::undefined();
}

}  // namespace

std::optional<std::string> rendered_text(const web::ViewDocument& document, web::NodeId element) {
  const web::ViewNode* node = document.node(element);
  if (node == nullptr || !node->kind.is_element()) return std::nullopt;
  for (const web::ViewNode* at = node; at != nullptr; at = at->parent ? document.node(*at->parent) : nullptr) {
    if (at->kind.is_element() && at->computed_style->display == Display::None) return std::nullopt;
  }
  Collector collector(document);
  collector.children_of(*node);
  return collector.take();
}

void install_text_read_bodies(BridgeTable<ElementHandles>& table) {
  table_entry(table, "__morva_el_getInnerText").body = get_inner_text;
}

}  // namespace morva::js
