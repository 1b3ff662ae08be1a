// The document operations behind setAttribute, removeAttribute, getAttribute, textContent,
// getElementsByTagName and the tree part of appendChild, insertBefore and removeChild.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-web/dom/attribute_ingestion.h"
#include "morva-web/dom/size_write_count.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// The records of `child` leaving live `old_parent`: the child list first, then the style-sheet bookkeeping.
void append_removal_records(ViewDocument& document, NodeId old_parent, NodeId child, bool held_style,
                            std::vector<MutationRecord>& records) {
  records.push_back(MutationRecord{.kind = {MutationKind::ChildList{child_list::kRemoved, child}},
                                   .target = old_parent,
                                   .flags = mutation_flags::kChildList});
  std::vector<MutationRecord> removal = note_style_text_change(document, old_parent, child, held_style);
  records.insert(records.end(), removal.begin(), removal.end());
}

// The records of `child` entering live `parent`: the child list first, then the style-sheet bookkeeping.
void append_insertion_records(ViewDocument& document, NodeId parent, NodeId child,
                              std::vector<MutationRecord>& records) {
  records.push_back(MutationRecord{.kind = {MutationKind::ChildList{child_list::kAdded, child}},
                                   .target = parent,
                                   .flags = mutation_flags::kChildList});
  std::vector<MutationRecord> insertion = note_style_attach(document, parent, child);
  records.insert(records.end(), insertion.begin(), insertion.end());
}

// The records of a move of `child` from its live parent before the move (if any) to `parent`: the removal
// first when the parent changed, then the insertion when the new parent is live; a detached style parent only
// re-reads its sheet.
std::vector<MutationRecord> move_records(ViewDocument& document, std::optional<NodeId> previous_parent,
                                         NodeId parent, bool parent_live, NodeId child, bool held_style) {
  std::vector<MutationRecord> records;
  if (previous_parent && *previous_parent != parent) {
    append_removal_records(document, *previous_parent, child, held_style, records);
  }
  if (parent_live) {
    append_insertion_records(document, parent, child, records);
  } else {
    document.refresh_style_element(parent);
  }
  return records;
}

bool lists(const std::vector<NodeId>& children, NodeId id) { return std::ranges::find(children, id) != children.end(); }

// The parts of a node, live or detached, that attribute writes touch.
struct AttributeTarget {
  const NodeKind* kind = nullptr;
  const ElementTag* tag = nullptr;
  AttributeMap* attributes = nullptr;
  css::SharedBox<ElementData>* element_data = nullptr;
  bool live = false;
};

std::optional<AttributeTarget> attribute_target(ViewDocument& document, NodeId id) {
  if (ViewNode* live = document.node(id)) {
    return AttributeTarget{&live->kind, &live->tag, &live->attributes, &live->element_data, true};
  }
  if (DetachedViewNode* held = document.detached_node(id)) {
    return AttributeTarget{&held->kind, &held->tag, &held->attributes, &held->element_data, false};
  }
  return std::nullopt;
}

void rebuild_element_data(const AttributeTarget& target) {
  if (!target.kind->is_element()) return;
  // A control's live value is not the attributes': it stays.
  OptionalString live = *target.element_data ? (*target.element_data)->live_value : OptionalString();
  *target.element_data = element_data_from_attributes(*target.tag, *target.attributes);
  if (live) target.element_data->make_mut().live_value = std::move(live);
}

// Names the element data reads for some kinds of element beyond the attributes every element carries over (and so
// compared with ASCII case ignored, as the element data reads them): a write of one of them rebuilds the data.
constexpr std::array<std::string_view, 37> kElementKindAttributes = {
    "href",     "start",    "cellpadding", "cellspacing", "border",  "width",  "height", "colspan",
    "rowspan",  "scope",    "valign",      "span",        "name",    "disabled", "value", "selected",
    "placeholder", "rows",  "cols",        "readonly",    "type",    "min",    "max",    "low",
    "high",     "optimum",  "checked",     "size",        "src",     "alt",    "srcset", "viewbox",
    "autoplay", "loop",     "muted",       "controls",    "poster"};

// The element data that comes from one attribute carried over whatever the element, and where it is kept.
struct CarriedAttribute {
  std::string_view name;
  OptionalString ElementData::*field;
};
const std::array<CarriedAttribute, 10> kCarriedAttributes = {{
    {"id", &ElementData::id},
    {"class", &ElementData::class_},
    {"style", &ElementData::inline_style},
    {"data-morva-view-id", &ElementData::morva_view_id},
    {"data-morva-node-id", &ElementData::morva_node_id},
    {"align", &ElementData::align},
    {"bgcolor", &ElementData::bgcolor},
    {"fill", &ElementData::svg_fill},
    {"stroke", &ElementData::svg_stroke},
    {"stroke-width", &ElementData::svg_stroke_width},
}};

// The value the element data reads for `name`: the first attribute whose name matches with ASCII case ignored.
OptionalString first_attribute_value(const AttributeMap& attributes, std::string_view name) {
  for (const auto& [key, value] : attributes) {
    if (equals_ignoring_ascii_case(key, name)) return OptionalString(value);
  }
  return OptionalString();
}

// After attribute `name` of the target was written or removed: only what the element data derives from that name
// changes. A name no element data reads leaves it as it is; a carried-over name updates its one field; a name
// that some kinds of element read rebuilds the data from all the attributes.
void update_element_data(const AttributeTarget& target, std::string_view name) {
  if (!target.kind->is_element()) return;
  if (!*target.element_data ||
      std::ranges::any_of(kElementKindAttributes,
                          [&](std::string_view kind_name) { return equals_ignoring_ascii_case(name, kind_name); })) {
    rebuild_element_data(target);
    return;
  }
  if (equals_ignoring_ascii_case(name, "onclick")) {
    OptionalString value = first_attribute_value(*target.attributes, "onclick");
    if ((*target.element_data)->interaction.onclick != value) {
      target.element_data->make_mut().interaction.onclick = std::move(value);
    }
    return;
  }
  for (const CarriedAttribute& carried : kCarriedAttributes) {
    if (!equals_ignoring_ascii_case(name, carried.name)) continue;
    OptionalString value = first_attribute_value(*target.attributes, carried.name);
    const ElementData& data = **target.element_data;
    if (data.*carried.field != value) target.element_data->make_mut().*carried.field = std::move(value);
    return;
  }
}

// Whether `name` with its ASCII letters lower-cased is byte-equal to `lower`.
bool lowers_to(std::string_view name, std::string_view lower) {
  if (name.size() != lower.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (ascii_lower(name[i]) != lower[i]) return false;
  }
  return true;
}

// Script reads them in place, as six 32-bit words.
WatchedWriteCounts watched_writes;
static_assert(std::atomic<std::uint64_t>::is_always_lock_free && sizeof(std::atomic<std::uint64_t>) == 8);
static_assert(sizeof(WatchedWriteCounts) == 24 && offsetof(WatchedWriteCounts, language) == 8 &&
              offsetof(WatchedWriteCounts, computed_style) == 16);

void note_watched_write(std::string_view name) {
  if (lowers_to(name, "width") || lowers_to(name, "height")) advance_size_write_count();
  if (lowers_to(name, "lang")) advance_language_write_count();
}

}  // namespace

void advance_size_write_count() { watched_writes.size.fetch_add(1, std::memory_order_relaxed); }

const std::atomic<std::uint64_t>& size_write_count() { return watched_writes.size; }

void advance_language_write_count() { watched_writes.language.fetch_add(1, std::memory_order_relaxed); }

void advance_computed_style_count() { watched_writes.computed_style.fetch_add(1, std::memory_order_relaxed); }

const WatchedWriteCounts& watched_write_counts() { return watched_writes; }

bool ViewDocument::set_attribute(NodeId id, std::string_view name, std::string_view value) {
  const std::optional<AttributeTarget> target = attribute_target(*this, id);
  if (!target) return false;
  const std::string* old = target->attributes->find(name);
  if (old != nullptr && *old == value) return false;
  if (target->live && target->kind->is_element() && name == "id") {
    // Unindexed as for any element that loses an id: another element carrying the old value keeps or
    // inherits its entry.
    if (old != nullptr) unindex_element_id(*old, id);
    if (!value.empty()) index_element_id(std::string(value), id);
  }
  target->attributes->insert_or_assign(std::string(name), std::string(value));
  update_element_data(*target, name);
  note_watched_write(name);
  return true;
}

bool ViewDocument::remove_attribute(NodeId id, std::string_view name) {
  const std::optional<AttributeTarget> target = attribute_target(*this, id);
  if (!target) return false;
  const std::string* old = target->attributes->find(name);
  if (old == nullptr) return false;
  if (target->live && target->kind->is_element() && name == "id") unindex_element_id(*old, id);
  target->attributes->erase(name);
  update_element_data(*target, name);
  note_watched_write(name);
  return true;
}

std::optional<std::string> ViewDocument::attribute(NodeId id, std::string_view name) const {
  const std::optional<NodeParts> parts = node_parts(id);
  if (!parts) return std::nullopt;
  return owned(parts->attributes.get(name));
}

TextContentWrite ViewDocument::set_text_content(NodeId id, std::string_view text) {
  TextContentWrite write;
  ViewNode* live = node(id);
  DetachedViewNode* held = live == nullptr ? detached_node(id) : nullptr;
  if (live == nullptr && held == nullptr) return write;
  NodeKind& kind = live != nullptr ? live->kind : held->kind;
  // A comment's data changes nothing that is laid out or painted.
  if (kind.is_comment()) {
    kind.text = std::string(text);
    return write;
  }

  if (kind.is_text()) {
    kind.text = std::string(text);
    write.text_node = id;
  } else {
    // The old children leave as removeChild takes them, so one a script holds stays usable.
    write.records = remove_all_children(id).records;

    const NodeId text_id = allocate_node_id();
    detached.insert_or_assign(text_id, DetachedViewNode{.node_id = text_id,
                                                        .kind = NodeKind::text_node(std::string(text)),
                                                        .tag = ElementTag::unknown("#text")});
    reparent_child(id, text_id);
    write.text_node = text_id;
  }

  if (is_style_element(id)) {
    refresh_style_element(id);
    write.records.push_back(style_sheet_record("stylesheet-text", id));
    return write;
  }
  const std::optional<NodeId> parent_id = contains(id) ? parent(id) : detached_parent(id);
  if (parent_id && refresh_style_element(*parent_id)) {
    write.records.push_back(style_sheet_record("stylesheet-text", *parent_id));
    return write;
  }
  write.records.push_back(MutationRecord{.kind = {MutationKind::TextChange{2}},
                                         .target = id,
                                         .flags = mutation_flags::kText | mutation_flags::kRelayout});
  return write;
}

std::vector<NodeId> ViewDocument::elements_by_tag_name(std::string_view name) const {
  std::vector<NodeId> found;
  collect_by_tag(root, ascii_lowercase(name), found);
  return found;
}

void ViewDocument::collect_by_tag(NodeId id, std::string_view lower_name, std::vector<NodeId>& out) const {
  visit_live_subtree(id, true, [&](NodeId current, const ViewNode& live) {
    if (live.kind.is_element() && lowers_to(live.tag.as_str(), lower_name)) out.push_back(current);
  });
}

std::pair<bool, std::vector<MutationRecord>> ViewDocument::insert_child_records(NodeId parent_id, NodeId child) {
  const bool parent_live = contains(parent_id);
  const std::optional<NodeId> previous_parent = parent(child);
  const bool held_style = previous_parent.has_value() && subtree_contains_style(child);
  if (!reparent_child(parent_id, child)) return {false, {}};

  return {true, move_records(*this, previous_parent, parent_id, parent_live, child, held_style)};
}

std::pair<bool, std::vector<MutationRecord>> ViewDocument::insert_before_records(NodeId parent_id, NodeId child,
                                                                                 NodeId reference) {
  const bool parent_live = contains(parent_id);
  const std::optional<NodeId> previous_parent = contains(child) ? parent(child) : std::nullopt;
  const bool held_style = previous_parent.has_value() && subtree_contains_style(child);
  if (parent_id == child) return {false, {}};
  const std::vector<NodeId>* siblings = nullptr;
  if (const ViewNode* live = node(parent_id)) {
    siblings = &live->children;
  } else if (const DetachedViewNode* held = detached_node(parent_id)) {
    siblings = &held->children;
  }
  if (siblings == nullptr || !lists(*siblings, reference)) return {false, {}};

  if (reference != child) {
    if (parent_live && is_detached(child)) {
      attach_child_before(parent_id, child, reference);
    } else if (parent_live && contains(child)) {
      if (child == root) return {false, {}};
      for (const NodeId ancestor : ancestors(parent_id)) {
        if (ancestor == child) return {false, {}};
      }
      detach_child(child);
      attach_child_before(parent_id, child, reference);
    } else if (!parent_live && contains(child)) {
      if (child == root) return {false, {}};
      detach_child(child);
      link_detached_child_before(parent_id, child, reference);
    } else if (!parent_live && is_detached(child)) {
      if (is_detached_ancestor_or_self(child, parent_id)) return {false, {}};
      link_detached_child_before(parent_id, child, reference);
    } else {
      return {false, {}};
    }
  }

  return {true, move_records(*this, previous_parent, parent_id, parent_live, child, held_style)};
}

std::pair<bool, std::vector<MutationRecord>> ViewDocument::remove_child_records(NodeId parent_id, NodeId child) {
  const bool parent_live = contains(parent_id);
  const bool held_style = parent_live && subtree_contains_style(child);
  if (!remove_node(*this, parent_id, child)) return {false, {}};
  std::vector<MutationRecord> records;
  if (parent_live) {
    append_removal_records(*this, parent_id, child, held_style, records);
  } else {
    refresh_style_element(parent_id);
  }
  return {true, std::move(records)};
}

}  // namespace morva::web
