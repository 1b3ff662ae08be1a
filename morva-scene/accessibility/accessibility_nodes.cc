/*
 * Turns a document into a flat list of accessibility nodes and writes that list as JSON. Building
 * takes two passes: the first walks the tree, picks the elements to show, gives them ids and
 * gathers child ids under the nearest shown ancestor; the second fills in role, name, states and
 * bounds for each picked element. Control states and rectangles come in through the input and may
 * be absent, which leaves the defaults in place. The JSON writer runs the same build with page
 * geometry as its source of rectangles, then serialises the result.
 */
#include "morva-scene/accessibility/accessibility_nodes.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "morva-base/private_files.h"
#include "morva-base/utf8.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/runtime/form_controls/activation.h"

namespace morva::scene {
namespace {

using web::NodeId;
using web::ViewDocument;
using web::ViewNode;

// Changes only the bytes A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// An input's type as its markup gives it, in lower case (types match without regard to case); "text" without one.
std::string input_type(const ViewNode& node) {
  const std::optional<std::string_view> type = node.attributes.get("type");
  return type ? ascii_lower(*type) : std::string("text");
}

bool is_password_input(const ViewNode& node) { return node.tag.as_str() == "input" && input_type(node) == "password"; }

// Elements without a role of their own, such as form, option or a div with text, end as Label.
AccessibilityRole role_of(const ViewNode& node) {
  const std::string_view tag = node.tag.as_str();
  if (tag == "a") return AccessibilityRole::Link;
  if (tag == "button") return AccessibilityRole::Button;
  if (tag == "textarea") return AccessibilityRole::MultilineTextInput;
  if (tag == "select") return AccessibilityRole::DropDownList;
  if (tag == "label") return AccessibilityRole::Label;
  // The length test comes first so that both characters exist when read. "h1" to "h6" match; "hr"
  // and "h7" do not.
  if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') return AccessibilityRole::Heading;
  if (tag == "p") return AccessibilityRole::Paragraph;
  if (tag == "input") {
    const std::string type = input_type(node);
    if (type == "checkbox") return AccessibilityRole::CheckBox;
    if (type == "radio") return AccessibilityRole::RadioButton;
    if (type == "password") return AccessibilityRole::PasswordInput;
    if (type == "submit" || type == "button" || type == "image" || type == "reset") return AccessibilityRole::Button;
    // An empty or unknown type lands here too, as does an input without a type attribute.
    return AccessibilityRole::TextInput;
  }
  return AccessibilityRole::Label;
}

// Turns an empty string into "no value", which lets the name lookup below move on to its next
// source.
std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::string_view role_name(AccessibilityRole role) {
  switch (role) {
    case AccessibilityRole::Window: return "window";
    case AccessibilityRole::Link: return "link";
    case AccessibilityRole::Button: return "button";
    case AccessibilityRole::MultilineTextInput: return "multiline_text_input";
    case AccessibilityRole::DropDownList: return "drop_down_list";
    case AccessibilityRole::Label: return "label";
    case AccessibilityRole::Heading: return "heading";
    case AccessibilityRole::Paragraph: return "paragraph";
    case AccessibilityRole::CheckBox: return "check_box";
    case AccessibilityRole::RadioButton: return "radio_button";
    case AccessibilityRole::PasswordInput: return "password_input";
    case AccessibilityRole::TextInput: return "text_input";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "label";
}

// Geometry is asked for only once the node is known to exist. A node without a layout fragment
// yields none rather than a zero-sized box.
std::optional<base::Rect> node_layout_rect(const ViewDocument& document, NodeId id) {
  if (document.node(id) == nullptr) return std::nullopt;
  const web::NodeGeometry& placed = web::geometry(document, id);
  if (!placed.layout_fragment) return std::nullopt;
  return base::Rect{placed.x, placed.y, placed.width, placed.height};
}

// The four refused tags are tested first, so a script with a tabindex still stays hidden. The text
// test looks at direct children only: in a div that holds just white space and a p with "Hi", the
// p is shown and the div is skipped.
bool is_node_exposed(const ViewDocument& document, NodeId id) {
  const ViewNode* node = document.node(id);
  if (node == nullptr || !node->kind.is_element()) return false;
  const std::string_view tag = node->tag.as_str();
  if (tag == "style" || tag == "script" || tag == "head" || tag == "title") return false;
  static constexpr std::string_view kAlways[] = {"a",      "button", "input", "textarea",
                                                 "select", "option", "label", "form"};
  if (std::ranges::find(kAlways, tag) != std::end(kAlways)) return true;
  if (node->attributes.contains("role") || node->attributes.contains("tabindex")) return true;
  return !node_direct_text(document, id).empty();
}

// Text inside child elements is left out: "Read <b>the</b> manual" gives "Read manual". White
// space within a single text child is kept as it is, and a missing node gives an empty string.
std::string node_direct_text(const ViewDocument& document, NodeId id) {
  const ViewNode* node = document.node(id);
  if (node == nullptr) return {};
  std::string out;
  for (const NodeId child_id : node->children) {
    const ViewNode* child = document.node(child_id);
    if (child == nullptr || !child->kind.is_text()) continue;
    const std::string_view trimmed = base::trim_white_space(child->kind.text);
    if (trimmed.empty()) continue;
    if (!out.empty()) out += ' ';
    out += trimmed;
  }
  return out;
}

std::uint64_t build_accessibility_nodes(AccessibilityUpdate& out, float window_width, float window_height,
                                        const AccessibilityInput& input) {
  // The caller may pass the same update again, so old nodes are dropped first. Focus starts at the
  // window and stays there unless the walk meets the focused element and shows it.
  out.nodes.clear();
  out.focus = kWindowNodeId;
  AccessibilityNode window;
  window.role = AccessibilityRole::Window;
  window.bounds = AccessibilityBounds{0, 0, window_width, window_height};
  if (input.kind == AccessibilityInputKind::NoDocument || input.document == nullptr) {
    out.nodes.emplace_back(kWindowNodeId, std::move(window));
    return out.focus;
  }
  const ViewDocument& document = *input.document;

  // Walk in document order with an explicit stack: a node that is not shown hands its children to the nearest
  // shown ancestor.
  std::vector<std::pair<std::uint64_t, NodeId>> made;
  // Child ids by parent id. They are gathered apart from the nodes because a parent's list is
  // complete only when its whole subtree has been walked.
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> children;
  // The root is paired with the window, so the topmost shown elements become the window's
  // children.
  std::vector<std::pair<NodeId, std::uint64_t>> stack{{document.root, kWindowNodeId}};
  while (!stack.empty()) {
    // Copied, not bound by reference, because the next line destroys the stack entry.
    const auto [n, parent] = stack.back();
    stack.pop_back();
    const ViewNode* node = document.node(n);
    if (node == nullptr) continue;
    // Stays the parent's id when the node is not shown, and is what the children receive below;
    // this is how they lift past it.
    std::uint64_t id = parent;
    if (document.contains(n) && node->kind.is_element() && is_node_exposed(document, n)) {
      // The offset keeps document node 0, which becomes 2, clear of the window's id 1.
      id = static_cast<std::uint64_t>(n) + 2;
      made.emplace_back(id, n);
      children[parent].push_back(id);
      if (input.kind == AccessibilityInputKind::DocumentWithFocus && input.focus == n) out.focus = id;
    }
    // Pushed in reverse so that the first child is popped first: for children A and B, A and its
    // whole subtree are handled before B. Both the node list and the child lists rely on this for
    // document order.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.emplace_back(*it, id);
  }

  const web::FormControlStates* controls = input.controls;
  out.nodes.reserve(made.size() + 1);
  window.children = std::move(children[kWindowNodeId]);
  out.nodes.emplace_back(kWindowNodeId, std::move(window));
  for (const auto& [id, n] : made) {
    // Never null here: the first pass recorded only nodes it had found, and the document is not
    // changed in between.
    const ViewNode& node = *document.node(n);
    AccessibilityNode a;
    a.role = role_of(node);
    // A password control's value never reaches assistive tools, neither as its value nor as its name.
    const bool password = is_password_input(node);
    // Name sources in order: aria-label, the element's own text, then the control's current value.
    // A blank aria-label counts as absent, so the next source is tried.
    if (const std::optional<std::string_view> label = node.attributes.get("aria-label")) {
      a.name = non_empty(std::string(base::trim_white_space(*label)));
    }
    if (!a.name) a.name = non_empty(node_direct_text(document, n));
    if (!a.name && !password && controls != nullptr) {
      if (const web::FormControlState* state = controls->get(n)) a.name = non_empty(state->value);
    }
    if (const std::optional<std::string_view> placeholder = node.attributes.get("placeholder")) {
      a.placeholder = std::string(*placeholder);
    }
    if (controls != nullptr) {
      if (!password) {
        // Unlike the name, an empty value is kept, so an empty field is reported with the value
        // "".
        if (const std::optional<std::string_view> value = controls->value(n)) a.value = std::string(*value);
      }
      if (a.role == AccessibilityRole::CheckBox || a.role == AccessibilityRole::RadioButton) {
        const web::FormControlState* state = controls->get(n);
        // A control with no recorded state counts as unchecked. Nodes of other roles keep the
        // toggle unset, which the JSON then omits.
        a.toggle = state != nullptr && state->checked ? AccessibleToggle::On : AccessibleToggle::Off;
      }
      a.disabled = web::is_control_disabled(document, *controls, n);
      a.focusable = web::is_control_interactive(document, *controls, n);
      a.editable = web::is_text_editable(document, *controls, n);
    } else if (a.role == AccessibilityRole::CheckBox || a.role == AccessibilityRole::RadioButton) {
      a.toggle = AccessibleToggle::Off;
    }
    // Follows from the role alone, with or without control states.
    a.clickable = a.role == AccessibilityRole::Link || a.role == AccessibilityRole::CheckBox ||
                  a.role == AccessibilityRole::RadioButton || a.role == AccessibilityRole::Button;
    if (input.rects) {
      if (const std::optional<base::Rect> r = input.rects(n)) {
        // Converts position and size to two corners, shifted into the window. A box at 10, 20 of
        // size 30 by 40 with the origin at 5, 50 becomes 15, 70, 45, 110.
        a.bounds = AccessibilityBounds{r->x + input.origin_x, r->y + input.origin_y, r->x + r->width + input.origin_x,
                                       r->y + r->height + input.origin_y};
      }
    }
    // Elements without shown descendants have no entry and keep an empty list.
    if (auto found = children.find(id); found != children.end()) a.children = std::move(found->second);
    out.nodes.emplace_back(id, std::move(a));
  }
  return out.focus;
}

// The ordered JSON type keeps keys in insertion order, so the output is stable between runs.
// Optional fields appear only when set; the four flags and the children list are written for every
// node.
std::string accessibility_json(const AccessibilityUpdate& update) {
  nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
  for (const auto& [id, node] : update.nodes) {
    nlohmann::ordered_json entry;
    entry["id"] = id;
    entry["role"] = role_name(node.role);
    if (node.name) entry["name"] = *node.name;
    if (node.placeholder) entry["placeholder"] = *node.placeholder;
    if (node.value) entry["value"] = *node.value;
    if (node.toggle) entry["toggle"] = *node.toggle == AccessibleToggle::On ? "on" : "off";
    entry["disabled"] = node.disabled;
    entry["focusable"] = node.focusable;
    entry["clickable"] = node.clickable;
    entry["editable"] = node.editable;
    if (node.bounds) entry["bounds"] = {node.bounds->x0, node.bounds->y0, node.bounds->x1, node.bounds->y1};
    entry["children"] = node.children;
    nodes.push_back(std::move(entry));
  }
  nlohmann::ordered_json root;
  root["focus"] = update.focus;
  root["nodes"] = std::move(nodes);
  // Indents by two spaces and leaves non-ASCII text unescaped. Page text may hold invalid UTF-8,
  // for which dump would throw by default; the replace handler writes U+FFFD instead.
  return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// No focus is passed, so the written focus is the window's id, and the origin stays 0, 0. The
// lambda's reference to the document is used only during this call.
base::Result<void> write_accessibility_json(const std::filesystem::path& path, const ViewDocument& document,
                                            const web::FormControlStates& controls, float width, float height) {
  AccessibilityInput input;
  input.kind = AccessibilityInputKind::Document;
  input.document = &document;
  input.controls = &controls;
  input.rects = [&document](NodeId id) { return node_layout_rect(document, id); };
  AccessibilityUpdate update;
  build_accessibility_nodes(update, width, height, input);
  return base::write_file_atomically(path, accessibility_json(update) + "\n");
}

}  // namespace morva::scene
