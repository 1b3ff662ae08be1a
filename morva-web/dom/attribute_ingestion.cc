/*
 * Turns an element's attribute list into the typed record that the rest of the program reads.
 * Attributes common to all tags are read first, then a switch on the tag adds those that only that
 * kind of element uses; form controls pass through a descriptor whose fields are moved into the
 * record. A cache in front of this builds one record for each distinct tag and attribute set and
 * shares it among equal elements.
 */
#include "morva-web/dom/attribute_ingestion.h"

#include <string>
#include <vector>

#include "morva-web/dom/embedded.h"
#include "morva-web/dom/form_controls/descriptors.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// Nothing means the attribute is absent or does not parse as a number, so callers can choose their
// own default.
std::optional<std::uint32_t> count_of(AttributeList attributes, std::string_view name) {
  const std::optional<float> number = attribute_number(attributes, name);
  if (!number) return std::nullopt;
  return float_to_count(*number);
}

// A count that is never 0: absent, unparsable and zero values give 1.
std::uint32_t count_at_least_1(AttributeList attributes, std::string_view name) {
  // For example, colspan "3" gives 3, while "0", "abc" and a missing attribute each give 1, so a
  // cell covers at least one column and row.
  const std::optional<std::uint32_t> count = count_of(attributes, name);
  return (count && *count != 0) ? *count : 1;
}

// Runs before the switch on the tag. It sets a member of the interaction record, so a later case
// must assign single members of that record, as the link case does with href, and not replace it
// whole.
void ingest_global_attributes(AttributeList attributes, ElementData& data) {
  data.id = owned(find_attribute(attributes, "id"));
  data.class_ = owned(find_attribute(attributes, "class"));
  data.inline_style = owned(find_attribute(attributes, "style"));
  data.morva_view_id = owned(find_attribute(attributes, "data-morva-view-id"));
  data.morva_node_id = owned(find_attribute(attributes, "data-morva-node-id"));
  data.align = owned(find_attribute(attributes, "align"));
  data.bgcolor = owned(find_attribute(attributes, "bgcolor"));
  data.svg_fill = owned(find_attribute(attributes, "fill"));
  data.svg_stroke = owned(find_attribute(attributes, "stroke"));
  data.svg_stroke_width = owned(find_attribute(attributes, "stroke-width"));
  data.interaction.onclick = owned(find_attribute(attributes, "onclick"));
}

// The width is kept twice: as a number, which is empty when the text does not parse, and as
// written, which is still there in that case.
void ingest_table_cell(AttributeList attributes, ElementData& data) {
  data.attr_width = attribute_number(attributes, "width");
  data.colspan = count_at_least_1(attributes, "colspan");
  data.rowspan = count_at_least_1(attributes, "rowspan");
  data.scope = owned(find_attribute(attributes, "scope"));
  data.valign = owned(find_attribute(attributes, "valign"));
  data.attr_width_str = owned(find_attribute(attributes, "width"));
}

void ingest_input(AttributeList attributes, ElementData& data) {
  const auto type = find_attribute(attributes, "type");
  const auto value = find_attribute(attributes, "value");
  const auto name = find_attribute(attributes, "name");
  const bool disabled = has_attribute(attributes, "disabled");
  const bool readonly = has_attribute(attributes, "readonly");
  const bool checked = has_attribute(attributes, "checked");
  // Only the choice of branch uses the trimmed, lowercased type, so " RADIO " picks the radio
  // descriptor. A missing type becomes the empty string and falls through to the text branch.
  const std::string normalized = type ? ascii_lowercase(trim_white_space(*type)) : std::string();
  InputDescriptor descriptor;
  if (normalized == "file") {
    descriptor = file_input_descriptor(value, name, disabled, readonly);
  } else if (normalized == "radio") {
    descriptor = radio_descriptor(value, name, disabled, readonly, checked);
  } else if (normalized == "checkbox") {
    descriptor = checkbox_descriptor(value, name, disabled, readonly, checked);
  } else {
    // Takes every type not matched above, including missing and unknown ones. It gets the type as
    // written, not the normalized one, and is the only branch that reads placeholder and size.
    descriptor = text_input_descriptor(type, value, find_attribute(attributes, "placeholder"), name,
                                       count_of(attributes, "size"), disabled, readonly, checked);
  }
  data.input_type = std::move(descriptor.type);
  data.value = std::move(descriptor.value);
  data.placeholder = std::move(descriptor.placeholder);
  data.name = std::move(descriptor.name);
  data.size = descriptor.size;
  data.disabled = descriptor.disabled;
  data.readonly = descriptor.readonly;
  data.checked = descriptor.checked;
}

void ingest_textarea(AttributeList attributes, ElementData& data) {
  // The value stays none: a textarea's content is its value, and the form-control state holds it.
  TextareaDescriptor descriptor =
      textarea_descriptor(std::nullopt, find_attribute(attributes, "placeholder"), find_attribute(attributes, "name"),
                          count_of(attributes, "rows"), count_of(attributes, "cols"),
                          has_attribute(attributes, "disabled"), has_attribute(attributes, "readonly"));
  data.placeholder = std::move(descriptor.placeholder);
  data.name = std::move(descriptor.name);
  data.rows = descriptor.rows;
  data.cols = descriptor.cols;
  data.disabled = descriptor.disabled;
  data.readonly = descriptor.readonly;
}

}  // namespace

// An absent attribute and one that does not parse give the same empty result; an explicit "0"
// gives 0 and stays distinct from both.
std::optional<float> attribute_number(AttributeList attributes, std::string_view name) {
  const auto value = find_attribute(attributes, name);
  return value ? parse_f32(*value) : std::nullopt;
}

// The attribute list is a local that is gone when the call returns, so the record must own the
// texts it keeps.
ElementData element_data_from_attributes(const ElementTag& tag, const AttributeMap& attributes) {
  const std::vector<AttributeRef> list = attributes.to_list();
  return parse_element(tag, list);
}

namespace {

// Appends `text` with its length in front, so that no two different sequences of texts give one key.
void append_sized(std::string& key, std::string_view text) {
  // The length keeps the boundaries apart: "ab", "c" and "a", "bc" join to the same letters but
  // differ in the sizes written before them. The size is stored as raw bytes in the machine's own
  // order, which suits a key that stays in memory.
  const auto size = static_cast<std::uint32_t>(text.size());
  key.append(reinterpret_cast<const char*>(&size), sizeof size);
  key.append(text);
}

}  // namespace

// The key is the tag followed by each attribute name and value in the map's iteration order, so
// two elements share a record only when all of these agree. The key buffer is a member that is
// cleared and refilled on each call, which lets it reuse its storage; calls on one cache must
// therefore not overlap.
css::SharedBox<ElementData> ElementDataCache::get(const ElementTag& tag, const AttributeMap& attributes) {
  key_.clear();
  append_sized(key_, tag.as_str());
  for (const auto& [name, value] : attributes) {
    append_sized(key_, name);
    append_sized(key_, value);
  }
  if (const auto found = records_.find(key_); found != records_.end()) return css::SharedBox<ElementData>(found->second);
  // Made non-const: SharedBox::make_mut writes through its own records.
  std::shared_ptr<const ElementData> record = std::make_shared<ElementData>(element_data_from_attributes(tag, attributes));
  // The map takes its own copies of the key and the pointer. This has to come before the return,
  // which moves the pointer out of the local.
  records_.emplace(key_, record);
  return css::SharedBox<ElementData>(std::move(record));
}

// Fields that neither the common step nor the tag's case sets keep the defaults of a new record.
ElementData parse_element(const ElementTag& tag, AttributeList attributes) {
  ElementData data;
  ingest_global_attributes(attributes, data);
  switch (tag.kind()) {
    case TagKind::A: {
      LinkDescriptor link = link_descriptor(find_attribute(attributes, "href"), std::nullopt);
      // Copied before the next line moves the same text away; in the other order the url would be
      // read from a moved-from value.
      data.url = link.href;
      data.interaction.href = std::move(link.href);
      break;
    }
    case TagKind::Ul:
      data.list_type = ListKind::Unordered;
      break;
    case TagKind::Ol:
      data.list_type = ListKind::Ordered;
      data.list_start = count_at_least_1(attributes, "start");
      break;
    case TagKind::Table:
      // These stay empty when the attribute is missing, so "not given" can be told from an
      // explicit 0.
      data.cellpadding = attribute_number(attributes, "cellpadding");
      data.cellspacing = attribute_number(attributes, "cellspacing");
      data.attr_border = attribute_number(attributes, "border");
      data.attr_width_str = owned(find_attribute(attributes, "width"));
      data.attr_width = attribute_number(attributes, "width");
      break;
    case TagKind::Th:
    case TagKind::Td:
      ingest_table_cell(attributes, data);
      break;
    case TagKind::Col:
    case TagKind::Colgroup:
      // The columns a column element styles: its span plays the part a cell's colspan plays.
      data.colspan = count_at_least_1(attributes, "span");
      break;
    case TagKind::Select:
      data.name = owned(find_attribute(attributes, "name"));
      data.disabled = has_attribute(attributes, "disabled");
      break;
    case TagKind::Option:
      data.value = owned(find_attribute(attributes, "value"));
      // An option's "selected" is kept in the same field as the "checked" of an input.
      data.checked = has_attribute(attributes, "selected");
      data.disabled = has_attribute(attributes, "disabled");
      break;
    case TagKind::Textarea:
      ingest_textarea(attributes, data);
      break;
    case TagKind::Button: {
      // A button's "value" is not read here.
      ButtonDescriptor button =
          button_descriptor(find_attribute(attributes, "type"), std::nullopt, has_attribute(attributes, "disabled"));
      // The button's type shares the field that holds an input's type, so a reader needs the tag
      // to tell which it is.
      data.input_type = std::move(button.type_name);
      data.disabled = button.disabled;
      break;
    }
    case TagKind::Meter:
    case TagKind::Progress:
      // Both tags share one reader; the last argument is true for a meter and false for a progress
      // element.
      meter_attributes(attributes, data, tag == TagKind::Meter);
      break;
    case TagKind::Input:
      ingest_input(attributes, data);
      break;
    default:
      // Reached only by tags without a case above, so giving an embedded tag its own case would
      // stop this call for it unless the case makes it too.
      if (is_embedded_content(tag.kind())) ingest_embedded_attributes(tag, attributes, data);
      break;
  }
  return data;
}

}  // namespace morva::web
