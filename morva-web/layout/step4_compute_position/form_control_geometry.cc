/*
 * Fills a RenderPayload with the render kind and paint data of one form control.
 * `form_control_geometry` chooses by tag and passes input elements to `input_geometry`, which
 * chooses by type. Widgets such as checkboxes, bars and selects put their result in
 * `form_control_paint`, text-like controls in `element_text_paint`. Values come from the parsed
 * element data, from attributes or from the text content, and each helper fixes which source wins.
 */
#include "morva-web/layout/step4_compute_position/form_control_geometry.h"

#include <array>
#include <cmath>

#include "morva-web/pipeline/support/numbers.h"
#include "morva-web/pipeline/support/text.h"

namespace morva::web {
namespace {

Rect box_of(const ViewNode& node) { return {node.x, node.y, node.width, node.height}; }

// The element data's value, else the "value" attribute.
std::optional<std::string_view> control_value(const ViewNode& node) {
  // Only presence is tested, so an empty value in the element data still hides the attribute.
  if (node.element_data && node.element_data->value) return *node.element_data->value;
  return node.attributes.get("value");
}

// Presence alone decides: disabled="false" is disabled too.
bool is_disabled(const ViewNode& node) { return node.attributes.contains("disabled"); }

// Unlike `control_value`, this does not fall back to the "value" attribute. Text inputs, textareas
// and buttons use it.
std::optional<std::string_view> element_value(const ViewNode& node) {
  if (node.element_data && node.element_data->value) return *node.element_data->value;
  return std::nullopt;
}

std::optional<std::string_view> element_placeholder(const ViewNode& node) {
  if (node.element_data && node.element_data->placeholder) return *node.element_data->placeholder;
  return std::nullopt;
}

// The text already stored on the node by its present paint, passed on to the text paint functions
// as one of their inputs.
std::optional<std::string_view> current_text(const ViewNode& node) {
  if (node.element_text_paint) return node.element_text_paint->text;
  return std::nullopt;
}

// Sets the kind and the widget paint together and leaves `element_text_paint` as it was;
// `take_text` does the reverse.
void take_widget(RenderPayload& payload, ControlPaintResult result) {
  payload.render_kind = result.render_kind;
  payload.form_control_paint = std::move(result.paint);
}

void take_text(RenderPayload& payload, ControlTextResult result) {
  payload.render_kind = result.render_kind;
  payload.element_text_paint = std::move(result.paint);
}

// Shared by checkbox and radio. An unchecked control keeps its rect but has no mark set.
CheckableControlPaint checkable(const ViewNode& node, bool radio) {
  const Rect box = box_of(node);
  CheckableControlPaint paint;
  paint.rect = box;
  paint.checked = attribute_checked(node);
  if (paint.checked) {
    const float x = box.x;
    const float y = box.y;
    const float w = box.width;
    const float h = box.height;
    // In a 20 by 20 box at (0, 0) the dot sits at (6, 6) and measures 8 by 8. In a 20 by 10 box
    // its height would be -2 and is held at 0.
    if (radio) {
      // The inset is a share of the width on both axes.
      paint.mark = CheckMarkDot{{x + 0.3f * w, y + 0.3f * w, std::fmax(w - 0.6f * w, 0.0f),
                                 std::fmax(h - 0.6f * w, 0.0f)}};
    } else {
      // The points scale with each axis: a 20 by 20 box at (0, 0) gives (5, 11), (8.6, 14.4) and
      // (15.6, 5.6).
      paint.mark = CheckMarkCheck{
          {PointF{x + 0.25f * w, y + 0.55f * h}, PointF{x + 0.43f * w, y + 0.72f * h},
           PointF{x + 0.78f * w, y + 0.28f * h}},
          2.0f};
    }
  }
  return paint;
}

// Computes value, bounds and filled part for meter and progress. Only a meter reads a min; for
// progress it stays 0. Each bound comes from the element data first, then the attribute, then the
// default of 0 or 1.
BarControlPaint bar(const ViewNode& node, bool meter) {
  const ElementData* data = node.element_data.get();
  float min = 0.0f;
  if (meter) {
    if (data != nullptr && data->min) {
      min = *data->min;
    } else {
      min = numeric_attribute(node, "min").value_or(0.0f);
    }
  }
  // A min that is not a number counts as absent, so the bounds stay ordered.
  if (std::isnan(min)) min = 0.0f;
  float max = 1.0f;
  if (data != nullptr && data->max) {
    max = *data->max;
  } else {
    max = numeric_attribute(node, "max").value_or(1.0f);
  }
  std::optional<float> parsed;
  if (const std::optional<std::string_view> value = control_value(node)) {
    parsed = parse_f32(trim_ascii_white_space(*value));
  }
  // A missing or unparsable value counts as 0 and is then clamped like any other, so a meter with
  // min 10 shows 10.
  const float value = parsed.value_or(0.0f);
  // A max below min collapses the range onto min, which keeps the clamp below well ordered.
  const float effective_max = max < min ? min : max;
  const float clamped = (value < min || std::isnan(value)) ? min : std::fmin(value, effective_max);
  // With min 10, max 50 and value 30 the fraction is 20 / 40 = 0.5, so a box 200 wide is filled
  // for 100. The test avoids dividing by zero on an empty range and gives 0 there, as it does for
  // a NaN max.
  const float fraction = min < effective_max ? (clamped - min) / (effective_max - min) : 0.0f;
  const Rect box = box_of(node);
  return {clamped, min, effective_max, box, {box.x, box.y, fraction * box.width, box.height}};
}

void input_geometry(const ViewNode& node, RenderPayload& payload) {
  // Without element data the type is unknown here, so the node becomes a text input with no paint
  // set.
  if (!node.element_data) {
    payload.render_kind = RenderKind::TextInput;
    return;
  }
  const ElementData& data = *node.element_data;
  // A missing type means text. The comparisons below are exact, so a type in another letter case
  // takes the text branch.
  const std::string_view type = data.input_type ? std::string_view(*data.input_type) : std::string_view("text");
  const Rect box = box_of(node);
  const bool disabled = is_disabled(node);
  if (type == "checkbox") {
    payload.render_kind = RenderKind::Checkbox;
    payload.form_control_paint = FormControlPaint{{FormControlPaintKind::Checkbox{checkable(node, false)}}, {}};
  } else if (type == "radio") {
    payload.render_kind = RenderKind::Radio;
    payload.form_control_paint = FormControlPaint{{FormControlPaintKind::Radio{checkable(node, true)}}, {}};
  } else if (type == "range") {
    // The bounds are passed as raw attribute text; unlike in `bar`, no number is parsed here.
    take_widget(payload, clamp_range_value(box, control_value(node), node.attributes.get("min"),
                                           node.attributes.get("max"), disabled, false));
  } else if (type == "color") {
    take_widget(payload, color_control_paint(box, control_value(node), disabled, false));
  } else if (type == "file") {
    take_widget(payload, file_control_labels(box, control_value(node), disabled, false));
  } else if (type == "date") {
    take_widget(payload, date_control_labels(DateTimeKind::Date, box, control_value(node), disabled, false));
  } else if (type == "reset" || type == "submit" || type == "button") {
    take_text(payload, button_input_text_paint(type, element_value(node)));
  } else {
    // Every type not named above ends here, including unknown ones. The type is passed along with
    // the three possible text sources.
    take_text(payload, text_input_text_paint(type, element_value(node), element_placeholder(node),
                                             current_text(node), node.computed_style));
  }
}

}  // namespace

// Either source is enough, so a "checked" attribute wins over element data that says unchecked.
bool attribute_checked(const ViewNode& node) {
  if (node.attributes.contains("checked")) return true;
  return node.element_data && node.element_data->checked;
}

// A missing attribute gives nullopt, which callers replace with their own default. The text is
// parsed without trimming.
std::optional<float> numeric_attribute(const ViewNode& node, std::string_view name) {
  const std::optional<std::string_view> text = node.attributes.get(name);
  if (!text) return std::nullopt;
  return parse_f32(*text);
}

// Gives nullopt instead of an empty string for blank content, so callers can fall back with
// `value_or` or pass it on as absent.
std::optional<std::string> trimmed_text_content(const ViewDocument& document, NodeId id) {
  const std::string text = text_content(document, id);
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  // Copies the characters, because `trimmed` points into the local `text`.
  return std::string(trimmed);
}

// Appends to `options` without clearing it. Elements that are not options are searched at any
// depth, so grouped options are found; the children of an option are not searched for further
// options.
void collect_select_options(const ViewDocument& document, NodeId select, std::vector<SelectOptionRecord>& options) {
  const ViewNode* root = document.node(select);
  if (root == nullptr) return;
  // Children are pushed last to first so that options come off the stack in tree order.
  std::vector<NodeId> stack(root->children.rbegin(), root->children.rend());
  while (!stack.empty()) {
    const NodeId id = stack.back();
    stack.pop_back();
    const ViewNode* node = document.node(id);
    // A child id with no live node is skipped and the walk continues.
    if (node == nullptr) continue;
    if (node->tag != TagKind::Option) {
      stack.insert(stack.end(), node->children.rbegin(), node->children.rend());
      continue;
    }
    const ElementData* data = node->element_data.get();
    SelectOptionRecord option;
    // The attribute wins even when empty; the text content is used only if there is no "label" at
    // all.
    if (const std::optional<std::string_view> label = node->attributes.get("label")) {
      option.label = std::string(*label);
    } else {
      option.label = trimmed_text_content(document, id).value_or("");
    }
    if (data != nullptr && data->value) {
      option.value = *data->value;
    } else if (const std::optional<std::string_view> value = node->attributes.get("value")) {
      option.value = std::string(*value);
    } else {
      // An option with neither value source reuses its label: one that holds just the text " Red "
      // gets "Red" for both.
      option.value = option.label;
    }
    option.selected = node->attributes.contains("selected") || (data != nullptr && data->checked);
    option.disabled = node->attributes.contains("disabled") || (data != nullptr && data->disabled);
    options.push_back(std::move(option));
  }
}

// Sets only the payload fields that belong to the control's tag; any other tag leaves the payload
// untouched.
void form_control_geometry(const ViewDocument& document, const ViewNode& node, RenderPayload& payload) {
  switch (node.tag.kind()) {
    case TagKind::Input: input_geometry(node, payload); break;
    case TagKind::Meter:
    case TagKind::Progress: {
      const bool meter = node.tag == TagKind::Meter;
      const BarControlPaint paint = bar(node, meter);
      payload.render_kind = meter ? RenderKind::Meter : RenderKind::Progress;
      payload.form_control_paint = meter ? FormControlPaint{{FormControlPaintKind::Meter{paint}}, {}}
                                         : FormControlPaint{{FormControlPaintKind::Progress{paint}}, {}};
      break;
    }
    case TagKind::Textarea: {
      const std::optional<std::string> default_text = trimmed_text_content(document, node.node_id);
      take_text(payload, textarea_text_paint(default_text, element_value(node), element_placeholder(node),
                                             current_text(node), node.computed_style));
      break;
    }
    case TagKind::Select: {
      std::vector<SelectOptionRecord> options;
      collect_select_options(document, node.node_id, options);
      SelectPaintInputs inputs;
      inputs.box = box_of(node);
      inputs.options = options;
      inputs.viewport = document.viewport_window;
      // The widest label width is not measured here. It is carried over from the select paint
      // already on the node; without one, `inputs` keeps its default.
      if (node.form_control_paint) {
        if (const auto* select = std::get_if<FormControlPaintKind::Select>(&node.form_control_paint->kind.value)) {
          inputs.widest_option_label_width = select->paint.widest_option_label_width;
        }
      }
      take_widget(payload, select_control_paint(inputs));
      break;
    }
    case TagKind::Button: {
      const std::optional<std::string> content = trimmed_text_content(document, node.node_id);
      // The value comes before the text content. The second candidate is a view into `content`,
      // which must therefore outlive the label search.
      const std::array<std::optional<std::string_view>, 2> candidates{
          element_value(node), content ? std::optional<std::string_view>(*content) : std::nullopt};
      payload.render_kind = RenderKind::Button;
      // With no usable label the node is still a button, but no text paint is set.
      if (std::optional<std::string> label = first_nonblank_text(candidates)) {
        ElementTextPaint paint;
        paint.text = std::move(*label);
        paint.single_line = true;
        payload.element_text_paint = std::move(paint);
      }
      break;
    }
    default: break;
  }
}

}  // namespace morva::web
