// The live document of one web page: its live nodes keyed by node id, the detached arena of nodes that
// scripts created or removed, the index of element ids and a few document-wide records. It lives on the UI
// thread and is shared there through a `base::SharedCell`.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/url.h"
#include "morva-ir/keyframes.h"
#include "morva-web/dom/id_index_generation.h"
#include "morva-web/dom/size_write_count.h"
#include "morva-web/dom/mutation_record.h"
#include "morva-web/dom/node_store.h"
#include "morva-web/dom/paint_order_index.h"
#include "morva-web/dom/stage_table.h"
#include "morva-web/dom/view_node.h"
#include "morva-web/html/parsed_html.h"

namespace morva::ir {
struct IrDiffOp;
struct IrViewNode;
}  // namespace morva::ir

namespace morva::web {

class FormControlStates;
struct RestyleRuleSet;
struct DynamicExportContext;
class FetchedTexts;
class ParsedNode;

// The attribute that marks a ::before or ::after text node; its value names the pseudo-element.
inline constexpr std::string_view kGeneratedContentAttribute = "data-morva-synthetic-pseudo";

// The live nodes by id (dense ids, so a paged table rather than a hash map; records never move).
using NodeMap = NodeStore<ViewNode>;

// The last viewport given to the document, in CSS pixels.
struct ViewportWindow {
  float scroll_x = 0.0f;
  float scroll_y = 0.0f;
  float width = 0.0f;
  std::optional<float> height;

  friend bool operator==(const ViewportWindow&, const ViewportWindow&) = default;
};

// The scroll offsets (x, y) of inner scroll containers, by node id.
using ScrollOffsets = std::unordered_map<NodeId, std::pair<float, float>>;

// What a text write did: the records to note, and the text node that now holds the text (none when the write
// was not done).
struct TextContentWrite {
  std::vector<MutationRecord> records;
  std::optional<NodeId> text_node;
};

// A subtree of the live tree for incremental relayout: its root, the document's nodes, and each reached
// descendant's parent.
struct SubtreeView {
  NodeId root;
  const NodeMap& nodes;
  std::unordered_map<NodeId, NodeId> parents;
};

// Takes the next node id from a document's counter. The largest 32-bit value is never handed out: reaching it
// stops the program.
[[nodiscard]] NodeId take_node_id(NodeId& next_node_id);

class ViewDocument {
 public:
  // The parent chain of a live node, nearest first.
  class Ancestors {
   public:
    class iterator {
     public:
      using value_type = NodeId;
      using difference_type = std::ptrdiff_t;
      iterator() = default;
      iterator(const ViewDocument* document, std::optional<NodeId> current) : document_(document), current_(current) {}
      NodeId operator*() const { return *current_; }
      iterator& operator++() {
        current_ = document_->parent(*current_);
        return *this;
      }
      void operator++(int) { ++*this; }
      friend bool operator==(const iterator& a, const iterator& b) { return a.current_ == b.current_; }

     private:
      const ViewDocument* document_ = nullptr;
      std::optional<NodeId> current_;
    };
    [[nodiscard]] iterator begin() const { return iterator(document_, start_); }
    [[nodiscard]] iterator end() const { return iterator(document_, std::nullopt); }

   private:
    friend class ViewDocument;
    Ancestors(const ViewDocument* document, std::optional<NodeId> start) : document_(document), start_(start) {}
    const ViewDocument* document_;
    std::optional<NodeId> start_;
  };

  ViewDocument() = default;

  // The live nodes: the tree under `root`, and live nodes made outside it.
  NodeMap nodes;
  NodeId root = 0;
  NodeStore<DetachedViewNode> detached;
  NodeId next_node_id = 0;
  // An element id value to the element that most recently received it while becoming live or through an
  // attribute write. Change it through `index_element_id` and `unindex_element_id`.
  std::unordered_map<std::string, NodeId> id_index;
  // How many live elements carry the id value (duplicates included); with one, `id_index` names it.
  [[nodiscard]] std::uint32_t id_holder_count(const std::string& value) const {
    const auto found = id_holders_.find(value);
    return found == id_holders_.end() ? 0 : found->second;
  }
  // Takes a new value (see IdIndexGeneration) whenever the id index or the holder counts change: a cache of id
  // lookups made at one value still holds while the value is unchanged.
  [[nodiscard]] std::uint64_t id_index_generation() const { return id_index_generation_.value(); }
  std::vector<NodeId> adopted_stylesheets;
  ir::KeyframeAnimationMap animations;
  // The rules the commit's restyle compiled from the sheets, kept across commits until a full restyle or a
  // viewport change asks for them anew; null until the first restyle.
  std::shared_ptr<const RestyleRuleSet> restyle_rules;
  // The last paint-order ranking, kept by layout beside the nodes' paint order in its geometry table.
  PaintOrderIndex paint_order_index;
  // The used top, right, bottom and left offsets of each positioned, laid-out live node.
  std::unordered_map<NodeId, std::array<float, 4>> resolved_offsets;
  std::optional<NodeId> synthetic_head;
  // The markup's doctype, which the tree keeps no node for; none when the markup had no declaration.
  std::optional<ParsedDoctype> doctype;
  std::optional<ViewportWindow> viewport_window;
  // The document's target element (HTML's indicated part of the URL's fragment), which :target matches.
  std::optional<NodeId> target_element;
  // What the cascade leaves beside each node's computed style (its `StyleTable`, reached through
  // `style_table`): a node's rows are emptied whenever it enters or leaves the node map.
  StageTable style_records;
  // What layout leaves for each node (its `GeometryTable`, reached through `geometry_table`), emptied the
  // same way.
  StageTable layout_records;

  // The id for a new node.
  [[nodiscard]] NodeId allocate_node_id() { return take_node_id(next_node_id); }

  // Inline: layout and restyle ask for nodes by id in their innermost loops.
  [[nodiscard]] ViewNode* node(NodeId id) { return nodes.get(id); }
  [[nodiscard]] const ViewNode* node(NodeId id) const { return nodes.get(id); }
  [[nodiscard]] bool contains(NodeId id) const { return nodes.contains(id); }
  [[nodiscard]] bool is_detached(NodeId id) const { return detached.contains(id); }
  [[nodiscard]] const DetachedViewNode* detached_node(NodeId id) const;
  [[nodiscard]] DetachedViewNode* detached_node(NodeId id);

  // What live and detached nodes have in common, borrowed from either.
  struct NodeParts {
    const NodeKind& kind;
    const ElementTag& tag;
    const AttributeMap& attributes;
    const std::vector<NodeId>& children;
  };
  // The parts of the live node with this id, else of the detached one; nothing for an unknown id.
  [[nodiscard]] std::optional<NodeParts> node_parts(NodeId id) const;

  // Calls `visit(id, node)` for each live node of the subtree at `id`, the node first, on an explicit stack
  // (scripts can nest deeper than the call stack). In tree order each node's children follow it in order;
  // otherwise the last child is visited first. Ids that are not live are passed over with what they list.
  template <class Visit>
  void visit_live_subtree(NodeId id, bool tree_order, Visit&& visit) const {
    std::vector<NodeId> work{id};
    while (!work.empty()) {
      const NodeId current = work.back();
      work.pop_back();
      const ViewNode* live = node(current);
      if (live == nullptr) continue;
      visit(current, *live);
      if (tree_order) {
        work.insert(work.end(), live->children.rbegin(), live->children.rend());
      } else {
        work.insert(work.end(), live->children.begin(), live->children.end());
      }
    }
  }

  // The parent of a live node; nothing for the root, for nodes not placed, for detached and unknown ids.
  [[nodiscard]] std::optional<NodeId> parent(NodeId id) const;
  [[nodiscard]] Ancestors ancestors(NodeId id) const { return Ancestors(this, parent(id)); }

  // The concatenated text of the text nodes under `id`, reached through live and detached children alike;
  // comments and their children contribute nothing. Nothing for an id that is neither live nor detached.
  [[nodiscard]] std::optional<std::string> text_content(NodeId id) const;

  [[nodiscard]] SubtreeView subtree_view(NodeId root_id) const;

  // Stores a node under its id; a node already stored there is dropped.
  void insert_node(ViewNode node);
  // The same for a new node (`ViewNode(id, kind, tag)`), made in place; returns it for filling in.
  ViewNode& emplace_node(NodeId id, NodeKind kind, ElementTag tag);
  // Drops a live node from the node map (its children and its parent's list are left alone); false when it was
  // not live.
  bool erase_live_node(NodeId id);

  // The live `picture`, `select`, `iframe`, `audio` and `video` elements, in ascending id order: the elements
  // that the layout sequence visits after the passes and that each frame asks about, found without walking the
  // node map; and the live `style` and `link` elements, which hold the document's sheets. Kept by every
  // operation above that adds a node to the node map or takes one out of it. Empty for any other kind.
  [[nodiscard]] std::span<const NodeId> live_elements(TagKind kind) const;

  // Records that element `node` now carries the id `value`: lookups of the value find it.
  void index_element_id(const std::string& value, NodeId node);
  // Records that element `node` no longer carries the id `value`. The entry is touched only when it names
  // `node`: another element that carries the same value keeps its entry, and when the entry did name `node`
  // and another live element still carries the value, the entry passes to the first of them in tree order.
  void unindex_element_id(const std::string& value, NodeId node);

  // ---- The detached arena and tree moves ----
  //
  // The structural operations below that take ids the caller has checked (link, attach, detach) stop the
  // program with a fixed message when a precondition fails; `reparent_child` and `remove_node`, which scripts
  // reach for any pair of nodes, report false and change nothing. Every node is listed by at most one
  // children list: a detached node leaves its detached parent before it enters the live tree.

  // A new detached element (tag from `tag_name` as `ElementTag::from_name` reads it), with no attributes and
  // no children. Returns its id.
  NodeId create_element(std::string_view tag_name);
  // Stores a record in the arena under its `node_id`, replacing a record stored there before. The ids it
  // lists become its detached children, each taken out of any other detached parent; an id listed twice is
  // kept once. Listing the node itself or one of its detached ancestors stops the program.
  void insert_detached(DetachedViewNode record);
  // Appends detached `child` to detached `parent`'s children, taking it out of its old detached parent.
  void link_detached_child(NodeId parent, NodeId child);
  // The same, inserting `child` before the first occurrence of `before_id`.
  void link_detached_child_before(NodeId parent, NodeId child, NodeId before_id);
  // Moves the detached subtree of `child` into the live tree as the last child of live `parent`.
  void attach_child(NodeId parent, NodeId child);
  // The same, before the first occurrence of `before_id` in `parent`'s children.
  void attach_child_before(NodeId parent, NodeId child, NodeId before_id);
  // Moves the live subtree of `child` into the arena; `child` becomes the root of a detached tree.
  void detach_child(NodeId child);
  // An appendChild-style move of `child` (live or detached) to the end of `new_parent`'s children. False,
  // with nothing changed, when the move would put a node under itself or its own descendant, when it would
  // detach the document root, or when either id is unknown.
  bool reparent_child(NodeId new_parent, NodeId child);
  // Makes the detached subtree of `child` live under `parent`: each record leaves the arena and becomes a
  // `ViewNode` with the carried fields. `parent`'s children list is not touched. Child ids that are not in
  // the arena are dropped from the new nodes' children lists.
  void move_detached_subtree_live(NodeId child, NodeId parent);
  // Drops `id` and its detached descendants from the arena; live ids met on the way are left alone.
  void remove_detached_subtree(NodeId id);
  // A detached copy of a node (live or detached): kind, tag, attributes and the element data they give, and a
  // style element's sheet read from its copied text; no other bodies. With `deep`, copies of its children
  // linked under it in order. Nothing (and no id used) for an unknown id.
  std::optional<NodeId> clone_node(NodeId id, bool deep);
  // Generated content: puts `ids` before (prepend) or after (append) a live parent's children and makes the
  // live ones its children. Nothing happens when the parent is not live.
  void prepend_children(NodeId parent, std::span<const NodeId> ids);
  void append_children(NodeId parent, std::span<const NodeId> ids);
  // A new live, parentless text node for a pseudo-element's generated text, carrying the attribute
  // "data-morva-synthetic-pseudo" = `pseudo_element` and a copy of `style`. Returns its id.
  NodeId create_synthetic_text_node(std::string text, const css::ComputedStyle& style,
                                    std::string_view pseudo_element);

  // The detached node whose children list `id`; nothing for detached roots, live and unknown ids.
  [[nodiscard]] std::optional<NodeId> detached_parent(NodeId id) const;
  // Whether `ancestor` is `id` itself or one of its detached ancestors.
  [[nodiscard]] bool is_detached_ancestor_or_self(NodeId ancestor, NodeId id) const;

  // ---- Natural sizes ----
  //
  // (The viewport and the sticky translations that follow from it: layout/sticky_position.h.)

  // A decoded image's natural size reaches every live `img` showing `url`; the number of nodes updated. A
  // size that is not positive in both directions changes nothing.
  std::size_t set_image_natural_size(std::string_view url, float width, float height);
  // The same for the live elements of `tag` (an `img`, or a `video` whose frame size became known).
  std::size_t set_natural_size_for_tag(std::string_view url, float width, float height, TagKind tag);
  // A decoded poster's natural size reaches every live `video` with that poster.
  std::size_t set_poster_natural_size(std::string_view url, float width, float height);

  // ---- Style-element bodies ----

  // The sheet of a style or link element, live or detached; null when the node has none.
  [[nodiscard]] const StyleSheetBody* style_sheet_body(NodeId id) const;
  [[nodiscard]] bool is_constructed_sheet(NodeId id) const;
  // The live `style` and `link` elements whose sheets take part in the cascade, in tree order.
  [[nodiscard]] std::vector<NodeId> enabled_style_sheet_nodes() const;
  // Whether the node (live, else detached) is a `style` element.
  [[nodiscard]] bool is_style_element(NodeId id) const;
  // Whether the node or a node below it (through live and detached children) is a `style` element.
  [[nodiscard]] bool subtree_contains_style(NodeId id) const;
  // Re-reads a style element's sheet from its text and its "media" attribute. False, with nothing changed,
  // for any other node.
  bool refresh_style_element(NodeId id);
  // Writes a script's edited rule list back as the sheet's text: the records' texts rebuilt and joined, and a
  // new body holding that text (none when it is empty) and its records, keeping href and the disabled and
  // constructed flags, and media, title and type (from the element's attributes when the body had none).
  // Fails with "No stylesheet node NodeId(n)" or "Node NodeId(n) is not a stylesheet carrier", changing
  // nothing.
  [[nodiscard]] base::Result<void> replace_style_sheet_rules(NodeId id, const std::vector<StyleSheetRule>& rules);

  // ---- Script writes to attributes and text (script_writes.cc) ----
  //
  // Attribute names are compared exactly. Element data is rebuilt from the whole attribute map after every
  // change, and `id_index` follows the "id" attribute of live nodes only.

  // False when the node is unknown or already has the value.
  bool set_attribute(NodeId id, std::string_view name, std::string_view value);
  // False when the node is unknown or has no such attribute.
  bool remove_attribute(NodeId id, std::string_view name);
  [[nodiscard]] std::optional<std::string> attribute(NodeId id, std::string_view name) const;
  // textContent: a text node's text is replaced; an element's children leave it as `remove_all_children`
  // takes them, and one new text node holds the text. Nothing for unknown ids and comments.
  TextContentWrite set_text_content(NodeId id, std::string_view text);
  // getElementsByTagName over the live tree from the root, in tree order; the name matches ignoring ASCII case.
  [[nodiscard]] std::vector<NodeId> elements_by_tag_name(std::string_view name) const;
  // The same from `id` into `out`, for a name already lower-cased.
  void collect_by_tag(NodeId id, std::string_view lower_name, std::vector<NodeId>& out) const;
  // The tree part of a script's appendChild: moves `child` under `parent` and returns the records of the
  // move; false (and no records) when the move is refused.
  std::pair<bool, std::vector<MutationRecord>> insert_child_records(NodeId parent, NodeId child);
  // The tree part of a script's insertBefore: places `child` (live or detached, with its subtree) before
  // `reference` among `parent`'s children and returns the records of the move, the removal from a live old
  // parent first. A reference equal to the child moves nothing and records the insertion alone. False (and
  // no records) when the move is refused: parent and child are one node, `parent` (live, else detached) does
  // not list `reference`, the child is an ancestor of the parent, the root would go under a detached parent,
  // or the child is unknown.
  std::pair<bool, std::vector<MutationRecord>> insert_before_records(NodeId parent, NodeId child, NodeId reference);
  // The tree part of a script's removeChild: `child` leaves `parent` (live or detached) for the arena. Records
  // the removal when `parent` is live; a detached style parent only re-reads its sheet. False (and no records)
  // when `parent` does not list `child`.
  std::pair<bool, std::vector<MutationRecord>> remove_child_records(NodeId parent, NodeId child);

  // The lower-case tag name of the element with this id (live, else detached; a custom tag's own name);
  // nothing for text and comment nodes and unknown ids.
  [[nodiscard]] std::optional<std::string_view> tag_name(NodeId id) const;

  // ---- Ids page script holds (children_release.cc) ----
  //
  // A node whose id was handed to page script (an element object was made for it) must stay usable after a
  // write replaced it: such a subtree stays in the arena, any other is freed, so that replacing content in a
  // loop keeps the node count flat. The mark is a fact about an id, not about the tree, so reads may set it.

  void note_handed_to_script(NodeId id) const;
  [[nodiscard]] bool handed_to_script(NodeId id) const;
  // Whether a node of the subtree (through live and detached children) was handed to script.
  [[nodiscard]] bool subtree_handed_to_script(NodeId id) const;
  // Script let go of `id` (its element object was collected): the mark goes, and when `id` lies in the arena its
  // detached tree is freed unless script still holds a node of it. The number of nodes freed.
  std::size_t release_from_script(NodeId id);

  // What replacing a node's children took away.
  struct ChildrenRemoval {
    std::vector<NodeId> children;  // the old children, in order
    // For a live node: "stylesheet-detach" for each old child whose subtree held a style element.
    std::vector<MutationRecord> records;
  };
  // Empties the children list of `id` as removeChild would one child at a time: a live child moves to the
  // arena, a detached one becomes the root of its own tree; then each subtree that holds no node handed to
  // script is freed. Nothing for an unknown id.
  ChildrenRemoval remove_all_children(NodeId id);

  // ---- Reads for scripts (script_reads.cc) ----
  //
  // Each sees live nodes first, then the detached arena, unless it says otherwise; none changes the document,
  // and an id that names no node gives the empty answer.

  // The node's child ids in order, generated content left out.
  [[nodiscard]] std::vector<NodeId> children(NodeId id) const;
  // Whether the node is the text of a ::before or ::after: part of the rendering, never a node for scripts.
  [[nodiscard]] bool is_generated_content(NodeId id) const;
  // The live parent, else the detached node whose children list the id.
  [[nodiscard]] std::optional<NodeId> parent_of_any(NodeId id) const;
  [[nodiscard]] bool is_element(NodeId id) const;
  // Whether `id` is `ancestor` or lies below it, through live and detached children.
  [[nodiscard]] bool contains_descendant(NodeId ancestor, NodeId id) const;
  // Appends the node's markup as HTML's fragment serialisation writes it: attributes in the element's order, a
  // few editor-only attributes left out and the style attribute normalised.
  void serialize_html(NodeId id, std::string& out) const;
  // The markup of the node's children, as innerHTML gives it: a raw-text element's text written as it is.
  void serialize_inner_html(NodeId id, std::string& out) const;
  // A style or link element's sheet as scripts see it; also a detached sheet that a script constructed.
  [[nodiscard]] std::optional<StyleSheetMetadata> style_sheet_metadata(NodeId id) const;
  // The sheet's CSS text.
  [[nodiscard]] std::optional<std::string> style_sheet_text(NodeId id) const;
  // A copy of the rule list of a sheet that takes part in the cascade (a live enabled sheet, or a detached one
  // neither flagged nor marked disabled): its stored records, else the records parsed from its text. Nothing
  // for a disabled sheet or a node without one.
  [[nodiscard]] std::optional<std::vector<StyleSheetRule>> style_sheet_rules(NodeId id) const;

  // ---- Form queries (form_queries.cc) ----
  //
  // Attribute names match exactly; a boolean attribute counts when present, whatever its value. Unknown ids
  // give false, none or the empty text. What a click or a control's state does is form-control behaviour
  // (runtime/form_controls/activation.h).

  // Inputs whose type is not "hidden", textareas, selects and buttons.
  [[nodiscard]] bool is_labelable(NodeId id) const;
  // The control a click on the node activates: itself or its nearest labelable ancestor, else the target of
  // the label it is or lies in.
  [[nodiscard]] std::optional<NodeId> labeled_control(NodeId id) const;
  // The labelable element a label's "for" names, else its first labelable descendant.
  [[nodiscard]] std::optional<NodeId> label_target(NodeId label) const;
  // The nearest form ancestor (the "form" attribute is not consulted).
  [[nodiscard]] std::optional<NodeId> form_owner(NodeId id) const;
  // The "type" attribute with ASCII letters lower-cased, not trimmed.
  [[nodiscard]] std::optional<std::string> input_type(NodeId id) const;
  // Appends the option elements at or below the node in tree order; an option's own subtree is not searched.
  void collect_options(NodeId id, std::vector<NodeId>& out) const;
  // The option's element-data value, else its "value" attribute, else its text.
  [[nodiscard]] std::string option_value(NodeId option) const;
  // A text node's text; an element's children's texts joined and trimmed of Unicode white space, at every
  // element level.
  [[nodiscard]] std::string option_text(NodeId id) const;
  // Writes live checkedness into the element data (which :checked and the layout's paint read), with no
  // mutation record; the "checked" attribute, the default checkedness, stays. True when it changed.
  bool reflect_checked(NodeId id, bool checked);
  // The same for an option's selectedness and its "selected" attribute.
  bool set_option_selected(NodeId option, bool selected);
  // Writes a control's live value into the element data for the selectors that read it, with no mutation
  // record; none when the value follows its default. True when it changed.
  bool reflect_live_value(NodeId id, std::optional<std::string_view> value);

  // ---- Dynamic subtree export (dynamic_export.h) ----

  // Appends the view-document operations of a live subtree: one AddNodes per node in pre-order, and after an
  // element's descendants its parent-children operation. Nothing for a node that is not live.
  void export_dynamic_subtree(NodeId id, const DynamicExportContext& context, std::vector<ir::IrDiffOp>& out) const;
  // The view-format record of one live node.
  [[nodiscard]] ir::IrViewNode export_view_node(const ViewNode& node, NodeId id,
                                                const DynamicExportContext& context) const;

  // Creates the live nodes for a parsed node and its whole subtree, with new ids in document order, and
  // returns the id made for `parsed` itself; nothing for node kinds the document does not represent. The
  // nodes are parentless at the top; the caller links the returned id. Form controls are seeded into
  // `form_controls`, and script and sheet bodies come from `fetched` (script srcs also resolved against each
  // of `script_bases`).
  std::optional<NodeId> insert_parsed_node(ParsedNode parsed, FormControlStates& form_controls,
                                           const FetchedTexts& fetched, std::span<const base::Url> script_bases = {});

 private:
  friend bool remove_node(ViewDocument& document, NodeId parent, NodeId child);

  // The markup of `ids` in order; `raw_text` when they are the children of a raw-text element.
  void serialize_nodes(std::span<const NodeId> ids, bool raw_text, std::string& out) const;

  // Lists `child` under detached `parent` in the index, after taking it out of the children of any other
  // detached parent it had.
  void adopt_detached_child(NodeId parent, NodeId child);
  // Takes `child` out of its detached parent's children (every occurrence) and out of the index.
  void unlink_from_detached_parent(NodeId child);
  // The index entries of a record's children, dropped when the record leaves the arena.
  void forget_detached_children(const DetachedViewNode& record);
  void check_detached_link(std::string_view operation, NodeId parent, NodeId child) const;

  // A node entered or left the live node map.
  void note_live(NodeId id, const NodeKind& kind, const ElementTag& tag);
  void note_not_live(NodeId id, const NodeKind& kind, const ElementTag& tag);
  // The lists behind `live_elements`: pictures, selects, iframes, audio, video, style and link elements.
  std::array<std::vector<NodeId>, 7> tracked_elements_;

  // How many live elements carry each id value (duplicates included).
  std::unordered_map<std::string, std::uint32_t> id_holders_;
  IdIndexGeneration id_index_generation_;
  SizeWriteWatch size_write_watch_;
  // Each node listed in a detached node's children, to that detached node. Kept by every operation that
  // changes a detached children list, so finding a detached parent never scans the arena.
  std::unordered_map<NodeId, NodeId> detached_parents_;
  // One bit per node id: whether the id was handed to page script.
  mutable std::vector<bool> handed_to_script_;
};

// Whether a node's sheet takes part in the cascade: a `link` or `style` element with a sheet that is not
// flagged disabled and no "disabled" attribute.
[[nodiscard]] bool is_enabled_style_sheet_node(const ViewNode& node);

// The records of a child that left `old_parent`: "stylesheet-text" for the parent when it is a style element,
// "stylesheet-detach" for the child when its subtree held one (asked before the move).
[[nodiscard]] std::vector<MutationRecord> note_style_text_change(ViewDocument& document, NodeId old_parent,
                                                                 NodeId child, bool held_style);
// The records of a child inserted under `parent`: "stylesheet-text" for the parent when it is a style element,
// "stylesheet-attach" for the child when its subtree holds one.
[[nodiscard]] std::vector<MutationRecord> note_style_attach(ViewDocument& document, NodeId parent, NodeId child);
// The rule a CSSOM declaration edit hands back: a style rule rebuilt from its selector and the new
// declarations; any other rule copied unchanged.
[[nodiscard]] StyleSheetRule style_sheet_rule_record(const StyleSheetRule& rule, std::string_view declarations);

// A removeChild-style removal of `child` from `parent` (live or detached). False, with nothing changed, when
// `parent` is unknown or does not list `child`. A live child moves to the arena; a child of a detached parent
// stays in the arena as the root of its own tree.
bool remove_node(ViewDocument& document, NodeId parent, NodeId child);

}  // namespace morva::web
