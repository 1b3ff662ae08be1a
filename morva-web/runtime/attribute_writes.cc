// setAttribute and removeAttribute through the mutation layer, and the canvas backing revisions.
#include "morva-web/runtime/attribute_writes.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/text.h"
#include "morva-web/paint/form_control_paint.h"
#include "morva-web/runtime/form_controls/activation.h"
#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/style/cascade/inline_svg.h"

namespace morva::web {
namespace {

using base::equals_ignoring_ascii_case;
using base::starts_with_ignoring_ascii_case;

constexpr MutationFlags kRestyle = mutation_flags::kInheritedStyle;
constexpr MutationFlags kRestyleAndMeasure = mutation_flags::kInheritedStyle | mutation_flags::kRelayout;
constexpr MutationFlags kTextAndMeasure = mutation_flags::kText | mutation_flags::kRelayout;

bool is_any_of_ignoring_case(std::string_view name, std::span<const std::string_view> names) {
  return std::ranges::any_of(names,
                             [&](std::string_view candidate) { return equals_ignoring_ascii_case(name, candidate); });
}

// Attributes that selectors and user-agent styles commonly read: a restyle, never a measure on their own.
constexpr std::array<std::string_view, 5> kStateAttributes = {"id", "disabled", "selected", "readonly", "required"};
// Further attributes that change styling; "data-" and "aria-" prefixes count too.
constexpr std::array<std::string_view, 11> kStyledAttributes = {"dir",   "open",   "type",   "href",
                                                                "role",  "class",  "style",  "width",
                                                                "hidden", "height", "checked"};
// Attributes (exact case) that change an element's intrinsic size.
constexpr std::array<std::string_view, 12> kSizingAttributes = {"src",  "type",  "size",    "href",
                                                                "rows", "cols",  "value",   "width",
                                                                "height", "colspan", "rowspan", "placeholder"};

struct AttributeClass {
  bool marked = false;
  MutationFlags flags = mutation_flags::kRepaint;
};

AttributeClass classify_attribute(std::string_view name) {
  if (name.empty()) return {};
  if (is_any_of_ignoring_case(name, kStateAttributes)) return {.marked = true, .flags = kRestyle};
  const bool marked = starts_with_ignoring_ascii_case(name, "data-") ||
                      starts_with_ignoring_ascii_case(name, "aria-") || is_any_of_ignoring_case(name, kStyledAttributes);
  if (std::ranges::find(kSizingAttributes, name) != kSizingAttributes.end()) {
    return {.marked = marked, .flags = marked ? kRestyleAndMeasure : kTextAndMeasure};
  }
  return {.marked = marked, .flags = marked ? kRestyle : mutation_flags::kRepaint};
}

bool is_canvas_size(const ViewDocument& document, NodeId id, std::string_view name) {
  return (name == "width" || name == "height") && document.tag_name(id) == "canvas";
}

// The control state an input's attribute write changes, with the controls to repaint and to restyle. The value
// attribute is the default value, which the live value follows until a user or a script edits it (HTML, the dirty
// value flag). The checked attribute is the default checkedness, which the checkedness follows until it is dirty
// in the same way; a write of an attribute an input's data reads rebuilds that data from the attributes, so the
// live checkedness goes back into it.
void follow_control_attribute(ViewDocument& document, PaintTable& paint, FormControlStates& forms, NodeId id,
                              std::string_view name, std::optional<std::string_view> value,
                              std::vector<MutationRecord>& records) {
  if (document.tag_name(id) != "input") return;
  std::vector<NodeId> repaint;
  if (equals_ignoring_ascii_case(name, "value")) {
    forms.get_mut(id).set_default_value(value.value_or(""));
    repaint.push_back(id);
  }
  if (equals_ignoring_ascii_case(name, "checked")) {
    const ControlActivation followed = follow_checked_attribute(document, forms, id);
    repaint = followed.repaint_targets;
    for (NodeId member : followed.restyle_targets) {
      if (member != id) records.push_back(attribute_mutation_record(member, "checked"));
    }
    repaint.push_back(id);
  } else if (forms.get(id) != nullptr && document.reflect_checked(id, live_checkedness(document, forms, id))) {
    records.push_back(attribute_mutation_record(id, "checked"));
    repaint.push_back(id);
  }
  for (NodeId control : repaint) build_form_control_paint(document, paint, forms, control);
}

}  // namespace

MutationRecord attribute_mutation_record(NodeId id, std::string_view name) {
  const AttributeClass kind = classify_attribute(name);
  if (equals_ignoring_ascii_case(name, "open")) {
    return MutationRecord{
        .kind = {MutationKind::StyleProperty{.property = 0, .layout = 1}}, .target = id, .flags = kind.flags};
  }
  return MutationRecord{.kind = {MutationKind::Labelled{std::string(name), static_cast<std::uint8_t>(kind.marked)}},
                        .target = id,
                        .flags = kind.flags};
}

MutationRecord control_state_mutation_record(NodeId id) {
  return MutationRecord{.kind = {MutationKind::Labelled{"value", 1}}, .target = id, .flags = kRestyle};
}

MutationRecord canvas_repaint_record(NodeId id) {
  return MutationRecord{.kind = {MutationKind::Repaint{}}, .target = id, .flags = mutation_flags::kRepaint};
}

bool RuntimeMutationLayer::set_attribute(NodeId id, std::string_view name, std::string_view value) {
  std::vector<MutationRecord> records;
  bool changed = false;
  {
    auto doc = document.borrow_mut();
    if (is_canvas_size(*doc, id, name)) {
      // Every size write counts, also one that repeats the value: the canvas context resets its backing.
      ++(*canvas_backings.borrow_mut())[id];
      changed = doc->set_attribute(id, name, value);
      if (changed) {
        records.push_back(attribute_mutation_record(id, name));
        refresh_enclosing_inline_svg(*doc, id);
      }
      records.push_back(canvas_repaint_record(id));
    } else {
      changed = doc->set_attribute(id, name, value);
      if (changed) {
        // A node outside the document has no style or layout to redo: its insertion restyles it whole.
        if (doc->contains(id)) records.push_back(attribute_mutation_record(id, name));
        if (equals_ignoring_ascii_case(name, "type")) {
          build_form_control_paint(*doc, *paint.borrow_mut(), *form_controls.borrow_mut(), id);
        }
        follow_control_attribute(*doc, *paint.borrow_mut(), *form_controls.borrow_mut(), id, name, value, records);
        refresh_enclosing_inline_svg(*doc, id);
      }
    }
  }
  record_mutations(std::move(records));
  return changed;
}

bool RuntimeMutationLayer::remove_attribute(NodeId id, std::string_view name) {
  std::vector<MutationRecord> records;
  bool removed = false;
  {
    auto doc = document.borrow_mut();
    removed = doc->remove_attribute(id, name);
    if (removed) {
      records.push_back(attribute_mutation_record(id, name));
      if (equals_ignoring_ascii_case(name, "type")) {
        build_form_control_paint(*doc, *paint.borrow_mut(), *form_controls.borrow_mut(), id);
      } else if (is_canvas_size(*doc, id, name)) {
        ++(*canvas_backings.borrow_mut())[id];
      }
      follow_control_attribute(*doc, *paint.borrow_mut(), *form_controls.borrow_mut(), id, name, std::nullopt,
                               records);
      refresh_enclosing_inline_svg(*doc, id);
    }
  }
  record_mutations(std::move(records));
  return removed;
}

std::uint64_t RuntimeMutationLayer::canvas_backing_revision(NodeId id) const {
  const auto revisions = canvas_backings.borrow();
  const auto found = revisions->find(id);
  return found == revisions->end() ? 0 : found->second;
}

}  // namespace morva::web
