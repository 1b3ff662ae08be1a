// The document's form queries: labelable elements and the controls labels name, form owners, input types, the
// options of a select and their values and texts, and the checked and selected flags written into attributes.
#include <string>
#include <string_view>
#include <vector>

#include "morva-web/dom/view_document.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

bool is_element_of_kind(const ViewNode* node, TagKind kind) {
  return node != nullptr && node->kind.is_element() && node->tag == kind;
}

// A missing attribute gives nothing, while an empty one gives an empty string. Lowercasing lets
// callers compare with "hidden" however the page wrote it.
std::optional<std::string> lowercase_type(const ViewNode& node) {
  const std::optional<std::string_view> type = node.attributes.get("type");
  if (!type) return std::nullopt;
  return ascii_lowercase(*type);
}

// Writes a boolean attribute as its own name ("selected" = "selected") or removes it, and the element data's
// `checked` flag (an option's selectedness) alike; true when either changed.
bool reflect_flag(ViewNode* live, const std::string& name, bool on) {
  if (live == nullptr) return false;
  bool changed = false;
  if (on) {
    const std::string* was = live->attributes.find(name);
    // An attribute present with another value, such as an empty one, is rewritten and counts as a
    // change.
    changed = was == nullptr || *was != name;
    live->attributes.insert_or_assign(name, name);
  } else {
    changed = live->attributes.erase(name);
  }
  // The flag is compared apart from the attribute, since the two can disagree. The test comes
  // before make_mut, so an unchanged flag asks for no mutable access.
  if (live->element_data && live->element_data->checked != on) {
    changed = true;
    live->element_data.make_mut().checked = on;
  }
  return changed;
}

}  // namespace

bool ViewDocument::is_labelable(NodeId id) const {
  const ViewNode* live = node(id);
  if (live == nullptr || !live->kind.is_element()) return false;
  // An input without a type compares unequal to "hidden" and is therefore labelable.
  if (live->tag == TagKind::Input) return lowercase_type(*live) != "hidden";
  return live->tag == TagKind::Textarea || live->tag == TagKind::Select || live->tag == TagKind::Button;
}

// Controls are tried before labels: for a span in a button in a label, the result is the button,
// not whatever the label names.
std::optional<NodeId> ViewDocument::labeled_control(NodeId id) const {
  const ViewNode* live = node(id);
  if (live == nullptr) return std::nullopt;
  if (is_labelable(id)) return id;
  for (NodeId ancestor : ancestors(id)) {
    if (is_labelable(ancestor)) return ancestor;
  }
  if (is_element_of_kind(live, TagKind::Label)) return label_target(id);
  for (NodeId ancestor : ancestors(id)) {
    // The first label met decides, even when it has no target; labels further out are not tried.
    if (is_element_of_kind(node(ancestor), TagKind::Label)) return label_target(ancestor);
  }
  return std::nullopt;
}

std::optional<NodeId> ViewDocument::label_target(NodeId label) const {
  const ViewNode* live = node(label);
  if (!is_element_of_kind(live, TagKind::Label)) return std::nullopt;
  const std::optional<std::string_view> for_id = live->attributes.get("for");
  // A for attribute naming a labelable element wins over a control inside the label. An empty one
  // is treated as absent.
  if (for_id && !for_id->empty() && !id_index.empty()) {
    auto named = id_index.find(std::string(*for_id));
    if (named != id_index.end() && is_labelable(named->second)) return named->second;
  }
  std::optional<NodeId> found;
  visit_live_subtree(label, true, [&](NodeId current, const ViewNode&) {
    // The visit is not stopped at a match, so the test on found keeps the first control from being
    // overwritten by later ones. The label itself is skipped.
    if (!found && current != label && is_labelable(current)) found = current;
  });
  return found;
}

std::optional<NodeId> ViewDocument::form_owner(NodeId id) const {
  for (NodeId ancestor : ancestors(id)) {
    if (is_element_of_kind(node(ancestor), TagKind::Form)) return ancestor;
  }
  return std::nullopt;
}

// Reports the attribute as written, apart from case: no default type is filled in, and a node that
// is not live gives the same empty result as a missing type.
std::optional<std::string> ViewDocument::input_type(NodeId id) const {
  const ViewNode* live = node(id);
  return live == nullptr ? std::nullopt : lowercase_type(*live);
}

// Appends to out without clearing it, in tree order, looking through groups and other wrappers. If
// id is itself an option, it is the one result.
void ViewDocument::collect_options(NodeId id, std::vector<NodeId>& out) const {
  std::vector<NodeId> work{id};
  while (!work.empty()) {
    const NodeId current = work.back();
    work.pop_back();
    const ViewNode* live = node(current);
    if (live == nullptr) continue;
    if (is_element_of_kind(live, TagKind::Option)) {
      out.push_back(current);
      // An option's own children are not searched, so an option nested in another is not listed.
      continue;
    }
    // Pushed in reverse because the stack pops from the back: children a, b go on as b, a, and a
    // is handled first.
    work.insert(work.end(), live->children.rbegin(), live->children.rend());
  }
}

// The value in the element data comes before the attribute, and the attribute before the text. An
// empty value attribute still counts and gives an empty string.
std::string ViewDocument::option_value(NodeId option) const {
  const ViewNode* live = node(option);
  if (live == nullptr) return {};
  if (live->element_data && live->element_data->value) return *live->element_data->value;
  if (auto value = live->attributes.get("value")) return std::string(*value);
  return option_text(option);
}

// An option holding " a ", an element with " b " and then "c" gives "a bc": the inner text is
// trimmed to "b" before joining, so no space is left before "c". A text node passed directly is
// returned untrimmed.
std::string ViewDocument::option_text(NodeId id) const {
  const ViewNode* start = node(id);
  if (start == nullptr) return {};
  if (start->kind.is_text()) return start->kind.text;
  if (!start->kind.is_element()) return {};
  // Each element's children are joined and then trimmed, at every level; an explicit stack, since a page's
  // tree may be deeper than the call stack.
  struct Frame {
    const ViewNode* node;
    std::size_t next_child = 0;
    std::string text;
  };
  std::vector<Frame> stack{{start}};
  while (true) {
    Frame& top = stack.back();
    if (top.next_child < top.node->children.size()) {
      // The index advances before the child is pushed, so the parent resumes at the next sibling.
      // Pushing may move the frames, so top is not used afterwards and is fetched again on the
      // next round.
      const ViewNode* child = node(top.node->children[top.next_child++]);
      if (child == nullptr) continue;
      if (child->kind.is_text()) {
        top.text += child->kind.text;
      } else if (child->kind.is_element()) {
        stack.push_back({child});
      }
      continue;
    }
    // Copied into its own string first, because pop_back destroys the frame holding the text.
    std::string trimmed(trim_white_space(top.text));
    stack.pop_back();
    if (stack.empty()) return trimmed;
    stack.back().text += trimmed;
  }
}

namespace {

// The element data of a node in the tree or held detached, or null.
css::SharedBox<ElementData>* element_data_of(ViewDocument& document, NodeId id) {
  if (ViewNode* live = document.node(id)) return &live->element_data;
  if (DetachedViewNode* held = document.detached_node(id)) return &held->element_data;
  return nullptr;
}

}  // namespace

// Changes the element data alone and leaves the attributes as they are, for live and detached
// nodes alike. False means nothing changed, including when the node has no element data.
bool ViewDocument::reflect_checked(NodeId id, bool checked) {
  css::SharedBox<ElementData>* data = element_data_of(*this, id);
  if (data == nullptr || !*data || (*data)->checked == checked) return false;
  data->make_mut().checked = checked;
  return true;
}

bool ViewDocument::reflect_live_value(NodeId id, std::optional<std::string_view> value) {
  css::SharedBox<ElementData>* data = element_data_of(*this, id);
  if (data == nullptr || !*data || (*data)->live_value.view() == value) return false;
  // An absent value clears the stored one.
  data->make_mut().live_value = value ? OptionalString(std::string(*value)) : OptionalString();
  return true;
}

// Writes both the attribute and the flag, for a live option. Other options of the same select are
// left alone, so a caller wanting a single choice must deselect them itself.
bool ViewDocument::set_option_selected(NodeId option, bool selected) {
  return reflect_flag(node(option), "selected", selected);
}

}  // namespace morva::web
