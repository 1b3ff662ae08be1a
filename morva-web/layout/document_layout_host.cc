/*
 * Answers the layout's questions about nodes from a node map, with a table of links beside it that
 * holds each node's pointer, parent and depth. One builder covers a whole document and the other a
 * single subtree; both size the table first, then fill in the links, and last call assign_depths,
 * which needs them. The queries look a node up and fall back to a neutral answer for an unknown
 * id, so layout can go on over a broken tree. The map is not copied and must outlive the host.
 */
#include "morva-web/layout/document_layout_host.h"

#include <algorithm>
#include <array>
#include <utility>

#include "morva-web/layout/replaced/replaced.h"
#include "morva-web/util/text.h"

namespace morva::web {

namespace {

const ElementData* element_data_of(const ViewNode* node) {
  return node != nullptr ? node->element_data.get() : nullptr;
}

ControlKind control_kind_of(const ViewNode& node) {
  const ElementData* data = node.element_data.get();
  // An input without a type counts as a text field, as in HTML.
  if (data == nullptr || !data->input_type) return ControlKind::Text;
  return control_kind(*data->input_type);
}

// The tags whose inline svg record stands for their whole content.
bool svg_record_replaces_children(TagKind kind) {
  switch (kind) {
    case TagKind::Textarea:
    case TagKind::Select:
    case TagKind::Img:
    case TagKind::Svg:
    case TagKind::Canvas:
    case TagKind::Video:
    case TagKind::Audio:
    case TagKind::Iframe:
    case TagKind::Object:
    case TagKind::Embed:
    case TagKind::Input:
      return true;
    default:
      return false;
  }
}

// A span of 0 becomes 1, so a cell takes up at least one column and row; larger values stop at the
// limit.
std::uint32_t clamp_span(std::uint32_t span, std::uint32_t limit) { return std::clamp<std::uint32_t>(span, 1, limit); }

}  // namespace

ViewDocumentLayoutHost::ViewDocumentLayoutHost(const NodeMap& nodes, NodeId root, std::optional<NodeId> subtree_root)
    : subtree_root_(subtree_root), nodes_(&nodes), root_(root) {}

ViewDocumentLayoutHost build_whole_document_host(const NodeMap& nodes, NodeId root) {
  ViewDocumentLayoutHost host(nodes, root, std::nullopt);
  NodeId largest = root;
  for (const auto& [id, node] : nodes) {
    largest = std::max(largest, id);
    // Child ids count too, even those without a node of their own: the loop below writes a parent
    // link for each, and a child 9 needs slot 9 although the map may end at 3.
    for (NodeId child : node.children) largest = std::max(largest, child);
  }
  // Slots start at id 0, so a slot number equals its id and `links_` can be indexed by id directly
  // below.
  host.slots_ = NodeSlots::range(0, largest);
  host.links_.resize(host.slots_.size());
  for (const auto& [id, node] : nodes) {
    host.links_[id].set_node(node);
    // A child listed under several parents keeps the one written last.
    for (NodeId child : node.children) host.links_[child].parent = id;
  }
  host.assign_depths(root, 0);
  return host;
}

ViewDocumentLayoutHost build_subtree_host(const NodeMap& nodes, NodeId subtree_root) {
  ViewDocumentLayoutHost host(nodes, subtree_root, subtree_root);
  // The subtree root's own depth in the document, by its parent links.
  std::uint32_t root_depth = 0;
  // Counts the steps up to the top: a subtree root that is a grandchild of the document root gets
  // depth 2.
  for (auto it = nodes.find(subtree_root); it != nodes.end() && it->second.parent;) {
    ++root_depth;
    it = nodes.find(*it->second.parent);
    if (root_depth > nodes.size()) break;  // a parent cycle; the cap applies anyway
  }
  // One walk collects each reached child with its parent; the links have a slot for each reached node, so a
  // small subtree of a large page sets up a small table.
  std::vector<std::pair<NodeId, NodeId>> reached;
  // The subtree root is put in at the start, so it has a slot even when it has no node or
  // children.
  std::vector<NodeId> ids{subtree_root};
  std::vector<NodeId> pending{subtree_root};
  while (!pending.empty()) {
    const NodeId current = pending.back();
    pending.pop_back();
    const auto it = nodes.find(current);
    if (it == nodes.end()) continue;
    for (NodeId child : it->second.children) {
      // Recorded before the child itself is looked up: a child without a node still gets a slot
      // and a parent, only no node pointer.
      reached.emplace_back(child, current);
      ids.push_back(child);
      pending.push_back(child);
    }
  }
  host.slots_ = NodeSlots::covering(std::move(ids));
  host.links_.resize(host.slots_.size());
  for (const auto& [child, parent] : reached) {
    // The dereference relies on `ids` holding each child in `reached`, which the walk above
    // ensures by adding to both together.
    ViewDocumentLayoutHost::NodeLink& entry = *host.mutable_link(child);
    entry.parent = parent;
    if (const auto it = nodes.find(child); it != nodes.end()) entry.set_node(it->second);
  }
  // The root is in `reached` only as a parent, so its node is set here. Its own parent link is
  // left alone.
  if (const auto it = nodes.find(subtree_root); it != nodes.end()) host.mutable_link(subtree_root)->set_node(it->second);
  // Starting from the document depth makes the cut at kMaxLayoutDepth fall on the same nodes as in
  // a layout of the whole document.
  host.assign_depths(subtree_root, root_depth);
  return host;
}

// Walks with its own stack instead of recursion, so a very deep tree cannot exhaust the call
// stack. Nodes it does not reach keep the depth they had.
void ViewDocumentLayoutHost::assign_depths(NodeId start, std::uint32_t start_depth) {
  const std::optional<std::size_t> start_slot = slots_.slot(start);
  if (!start_slot) return;
  std::vector<bool> seen(links_.size());
  seen[*start_slot] = true;
  links_[*start_slot].depth = start_depth;
  std::vector<NodeId> pending{start};
  while (!pending.empty()) {
    const NodeId current = pending.back();
    pending.pop_back();
    const ViewNode* node = find(current);
    if (node == nullptr) continue;
    // The link cannot be null: an id is pushed only after a slot was found for it.
    const std::uint32_t depth = link(current)->depth + 1;
    for (NodeId child : node->children) {
      const std::optional<std::size_t> child_slot = slots_.slot(child);
      // Each node is walked once, even where a broken tree lists it twice.
      if (!child_slot || seen[*child_slot]) continue;
      seen[*child_slot] = true;
      links_[*child_slot].depth = depth;
      pending.push_back(child);
    }
  }
}

const ViewNode* ViewDocumentLayoutHost::find_in_map(NodeId id) const {
  const auto it = nodes_->find(id);
  return it != nodes_->end() ? &it->second : nullptr;
}

// The pointer leads into `links_`, so it holds only until that vector is resized; the builders
// resize it before asking.
ViewDocumentLayoutHost::NodeLink* ViewDocumentLayoutHost::mutable_link(NodeId id) {
  const std::optional<std::size_t> slot = slots_.slot(id);
  return slot ? &links_[*slot] : nullptr;
}

const css::ComputedStyle& ViewDocumentLayoutHost::computed_style(NodeId id) const {
  // The link's style pointer answers first, then the node's own style. An unknown id gets the
  // default style, so there is always a reference to return.
  if (const NodeLink* own = link(id); own != nullptr && own->style != nullptr) return *own->style;
  const ViewNode* node = find(id);
  return node != nullptr ? *node->computed_style : default_computed_style();
}

// Returns a view into the node's own child list, without a copy, so it is valid only while that
// list is unchanged.
std::span<const NodeId> ViewDocumentLayoutHost::layout_children(NodeId id) const {
  const NodeLink* own = link(id);
  const ViewNode* node = own != nullptr && own->node != nullptr ? own->node : find_in_map(id);
  if (node == nullptr) return {};
  // Children end at this depth, which bounds any layout recursion that descends through this
  // method. A node outside the link table has no known depth and is not cut.
  if (own != nullptr && own->depth >= kMaxLayoutDepth) return {};
  const TagKind tag = node->tag.kind();
  if (node->svg.has_value() && svg_record_replaces_children(tag)) return {};
  const std::span<const NodeId> children(node->children);
  // A closed details element shows only its first summary child: of a text, a summary and a div,
  // just the summary is returned. Without a summary it has no layout children at all.
  if (tag == TagKind::Details && !node->attributes.contains("open")) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      const ViewNode* child = find(children[i]);
      if (child != nullptr && child->kind.is_element() && child->tag == TagKind::Summary) {
        return children.subspan(i, 1);
      }
    }
    return {};
  }
  return children;
}

ElementKind ViewDocumentLayoutHost::element_kind(NodeId id) const {
  const ViewNode* node = find(id);
  if (node == nullptr) return ElementKind{};
  if (node->kind.is_text()) return ElementKind::text();
  if (node->kind.is_comment()) return ElementKind::comment();
  // Inputs are told apart by their control kind, so they must be caught before the general case,
  // which passes on the tag alone.
  if (node->tag == TagKind::Input) return ElementKind::input(control_kind_of(*node));
  return ElementKind::element(node->tag.kind());
}

std::optional<std::string_view> ViewDocumentLayoutHost::node_text(NodeId id) const {
  const ViewNode* node = find(id);
  if (node == nullptr) return std::nullopt;
  if (node->kind.is_text()) return std::string_view(node->kind.text);
  // Of the inputs, only the button kind shows its value as text here. One without a value has no
  // text, and no default label is made up.
  if (node->kind.is_element() && node->tag == TagKind::Input && control_kind_of(*node) == ControlKind::Button) {
    if (const ElementData* data = node->element_data.get(); data != nullptr && data->value) {
      return std::string_view(*data->value);
    }
  }
  return std::nullopt;
}

bool ViewDocumentLayoutHost::uses_native_scrollbars(NodeId id) const {
  const ViewNode* node = find(id);
  if (node == nullptr) return true;
  if (node->computed_style->scrollbar_width == css::ScrollbarWidth::None) return false;
  // An element with this attribute is reported as having no native scroll bars, whatever its
  // scrollbar-width says.
  return !(node->kind.is_element() && node->attributes.contains("data-radix-scroll-area-viewport"));
}

std::optional<std::string_view> ViewDocumentLayoutHost::displayed_text(NodeId id) const {
  const ViewNode* node = find(id);
  if (node == nullptr) return std::nullopt;
  // The `shown_` callback goes first when one is set, and its text wins even if empty. Only when
  // it returns nothing is the node's own text used.
  if (shown_) {
    if (const std::optional<std::string_view> shown = shown_(id)) return shown;
  }
  return node_text(id);
}

std::uint32_t ViewDocumentLayoutHost::colspan(NodeId id) const {
  const ElementData* data = element_data_of(find(id));
  return data != nullptr ? clamp_span(data->colspan, kMaxColspan) : 1;
}

std::uint32_t ViewDocumentLayoutHost::rowspan(NodeId id) const {
  const ElementData* data = element_data_of(find(id));
  return data != nullptr ? clamp_span(data->rowspan, kMaxRowspan) : 1;
}

std::optional<NodeId> ViewDocumentLayoutHost::parent_of(NodeId id) const {
  // The subtree root counts as the top, even where the document has a parent for it, so walks
  // upwards stop there.
  if (subtree_root_ == id) return std::nullopt;
  const NodeLink* own = link(id);
  if (own == nullptr || own->parent == kNoNode) return std::nullopt;
  return own->parent;
}

std::optional<std::uint32_t> ViewDocumentLayoutHost::size(NodeId id) const {
  const ElementData* data = element_data_of(find(id));
  return data != nullptr ? data->size : std::nullopt;
}

std::optional<std::uint32_t> ViewDocumentLayoutHost::rows(NodeId id) const {
  const ElementData* data = element_data_of(find(id));
  return data != nullptr ? data->rows : std::nullopt;
}

std::optional<std::uint32_t> ViewDocumentLayoutHost::cols(NodeId id) const {
  const ElementData* data = element_data_of(find(id));
  return data != nullptr ? data->cols : std::nullopt;
}

// Collects the labels in document order from any depth, such as options inside groups. Blank
// labels are dropped, so an index into the result need not match the option's position among its
// siblings.
std::vector<std::string> ViewDocumentLayoutHost::option_labels(NodeId id) const {
  std::vector<std::string> labels;
  const ViewNode* start = find(id);
  if (start == nullptr) return labels;
  // Depth first in child order: the stack holds children in reverse.
  std::vector<const ViewNode*> pending{start};
  while (!pending.empty()) {
    const ViewNode* node = pending.back();
    pending.pop_back();
    if (!node->kind.is_element()) continue;
    if (node->tag != TagKind::Option) {
      // Pushed in reverse, so the first child is on top of the stack and is taken next.
      for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
        if (const ViewNode* child = find(*it)) pending.push_back(child);
      }
      continue;
    }
    std::string label;
    if (const std::string* attribute = node->attributes.find("label")) {
      // A label attribute decides even when blank: the option's text is not used instead.
      label = trim_white_space(*attribute);
    } else {
      std::string text;
      // Only text directly inside the option is joined; text within nested elements is left out.
      for (NodeId child_id : node->children) {
        const ViewNode* child = find(child_id);
        if (child != nullptr && child->kind.is_text()) text += child->kind.text;
      }
      label = trim_white_space(text);
    }
    if (!label.empty()) labels.push_back(std::move(label));
  }
  return labels;
}

std::optional<IntrinsicSize> ViewDocumentLayoutHost::intrinsic_size(NodeId id) const {
  const ViewNode* node = find(id);
  if (node == nullptr) return std::nullopt;
  std::optional<IntrinsicSize> own;
  if (const ElementData* data = node->element_data.get()) own = data->intrinsic;
  std::optional<IntrinsicSize> from_svg;
  if (node->svg) from_svg = svg_markup_intrinsic_size(node->svg->markup);
  if (!own) return from_svg;
  if (!from_svg) return own;
  // Merged field by field, the element's own values first: an own width of 100 with svg markup of
  // 24 by 24 gives 100 by 24, and the markup's ratio is taken if the element has none.
  return IntrinsicSize{own->width ? own->width : from_svg->width, own->height ? own->height : from_svg->height,
                       own->aspect_ratio ? own->aspect_ratio : from_svg->aspect_ratio};
}

}  // namespace morva::web
