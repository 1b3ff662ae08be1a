/*
 * Writes the view document, its nodes, and the cascade, layout, paint and element-handle records
 * as diagnostic text into a DebugWriter. There is one write_debug overload per type: records
 * become a DebugRecord with named fields, wrapped alternatives a DebugTuple, and bare alternatives
 * a raw name, so a nested value comes out through the overload for its own type. Node ids take a
 * separate path, through field_with and the small adapters at the top, which end in write_node_id.
 * Links between nodes are written as ids and not followed, which keeps a document's dump flat; a
 * static iframe's document is the exception and is written in full inside its node. The records
 * are read through const references, and a builder chain is closed by finish().
 */
#include "morva-web/runtime/debug_forms.h"

#include <array>

namespace morva::web {
namespace {

using base::DebugRecord;
using base::DebugTuple;
using base::DebugWriter;

// Indexed by the numeric value of a tag's kind, so the tag list must stay in the order of the kind
// enumerators: an entry moved in one place only would print another tag's name. The list is
// expanded with a macro that stringizes the first argument and ignores the second. More entries
// than kKnownTagCount fail to compile, while fewer would leave empty names at the end of the
// array.
constexpr std::array<std::string_view, kKnownTagCount> kTagVariantNames = {
#define MORVA_WEB_TAG_VARIANT_NAME(kind, name) std::string_view{#kind},
    MORVA_WEB_ELEMENT_TAGS(MORVA_WEB_TAG_VARIANT_NAME)
#undef MORVA_WEB_TAG_VARIANT_NAME
};

// Adapts an id to the callable that field_with expects. The id is captured by value, so the
// callable stays valid after the argument is gone, unlike the adapters below, which hold
// references.
auto node_id(NodeId id) {
  return [id](DebugWriter& out) { write_node_id(out, id); };
}

// The optional is captured by reference and must outlive the callable, which holds here because
// callers use it within the same expression. The inner writer is built even when the optional is
// empty, hence value_or(0) instead of a dereference; the 0 is only a filler then, and the
// has_value flag is what says that there is no id.
auto optional_node_id(const std::optional<NodeId>& id) {
  return [&id](DebugWriter& out) { base::write_debug_optional(out, id.has_value(), node_id(id.value_or(0))); };
}

// Holds a reference to the vector, so it must be used while the vector is alive. Passing
// write_node_id as the element writer gives list entries the same form as single ids.
auto node_ids(const std::vector<NodeId>& ids) {
  return [&ids](DebugWriter& out) { base::write_debug_list(out, ids, write_node_id); };
}

// A map keyed by node id.
template <class Map>
auto by_node_id(const Map& map) {
  // Works for maps of different value types because the inner lambda is generic: the write_debug
  // overload is chosen from the map's value type, as with ViewNode for nodes and DetachedViewNode
  // for detached. A map of a new type needs only an overload of its own. The map is held by
  // reference, so a callable kept longer than the map would dangle.
  return [&map](DebugWriter& out) {
    base::write_debug_map(out, map, write_node_id, [](DebugWriter& o, const auto& value) { write_debug(o, value); });
  };
}

}  // namespace

// The single place that decides how an id looks: id 7 becomes a NodeId tuple holding 7, which
// tells it apart from plain counts and indexes. Its parameters, writer then value, are what the
// list and map helpers call, so it can be passed to them directly.
void write_node_id(DebugWriter& out, NodeId id) { DebugTuple(out, "NodeId").value(id).finish(); }

// ---- The document ----

void write_debug(DebugWriter& out, const ViewDocument& value) {
  // Nodes are written as a flat map by id, with the tree recoverable from their children and
  // parent ids. Can be re-entered through a node whose iframe holds a static document.
  DebugRecord(out, "ViewDocument")
      .field_with("nodes", by_node_id(value.nodes))
      .field_with("geometry",
                  [&](DebugWriter& o) {
                    // Geometry is not read from a map of its own here: the nodes are walked a
                    // second time and geometry() is asked for each, so this section has one entry
                    // per node. The key printed is the map's, while the lookup uses the node's own
                    // node_id; the two match as long as a node is stored under its own id.
                    base::write_debug_map(o, value.nodes, write_node_id, [&](DebugWriter& w, const ViewNode& node) {
                      write_debug(w, geometry(value, node.node_id));
                    });
                  })
      .field_with("root", node_id(value.root))
      .field_with("detached", by_node_id(value.detached))
      .field("next_node_id", value.next_node_id)
      .field_with("id_index",
                  [&](DebugWriter& o) {
                    // The keys are strings here, so by_node_id does not fit: the key is written as
                    // text and the value as a node id.
                    base::write_debug_map(
                        o, value.id_index, [](DebugWriter& w, const std::string& key) { w.text(key); },
                        write_node_id);
                  })
      .field_with("adopted_stylesheets", node_ids(value.adopted_stylesheets))
      .field("animations", value.animations)
      .field_with("resolved_offsets", by_node_id(value.resolved_offsets))
      .field_with("synthetic_head", optional_node_id(value.synthetic_head))
      .field("viewport_window", value.viewport_window)
      .finish();
}

// Children and parent are written as ids only. Writing the nodes themselves would never end, since
// a child leads back to its parent and the parent to the child.
void write_debug(DebugWriter& out, const ViewNode& value) {
  DebugRecord(out, "ViewNode")
      .field_with("node_id", node_id(value.node_id))
      .field("kind", value.kind)
      .field("tag", value.tag)
      .field("attributes", value.attributes)
      .field_with("children", node_ids(value.children))
      .field_with("parent", optional_node_id(value.parent))
      .field("data_node_id", value.data_node_id)
      .field("computed_style", value.computed_style)
      .field("iframe_document", value.iframe_document)
      .field("script", value.script)
      .field("style", value.style)
      .field("svg", value.svg)
      .field("element_data", value.element_data)
      .finish();
}

void write_debug(DebugWriter& out, const NodeGeometry& value) {
  DebugRecord(out, "NodeGeometry")
      .field("x", value.x)
      .field("y", value.y)
      .field("width", value.width)
      .field("height", value.height)
      .field("paint_order", value.paint_order)
      .field("overflow_x", value.overflow_x)
      .field("overflow_y", value.overflow_y)
      .field("layout_fragment", value.layout_fragment)
      .field("sticky", value.sticky)
      .field("sticky_translate_x", value.sticky_translate_x)
      .field("sticky_translate_y", value.sticky_translate_y)
      .field("text_fragments", value.text_fragments)
      .finish();
}

// The scroll container is a plain id, not an optional one, so this form has no way to show a
// record without a container.
void write_debug(DebugWriter& out, const StickyRecord& value) {
  DebugRecord(out, "StickyRecord")
      .field_with("scroll_container", node_id(value.scroll_container))
      .field("top", value.top)
      .field("right", value.right)
      .field("bottom", value.bottom)
      .field("left", value.left)
      .finish();
}

// Differs from the ViewNode form: there is no parent, computed style or iframe document, and a
// text_content field is added.
void write_debug(DebugWriter& out, const DetachedViewNode& value) {
  DebugRecord(out, "DetachedViewNode")
      .field_with("node_id", node_id(value.node_id))
      .field("kind", value.kind)
      .field("tag", value.tag)
      .field("attributes", value.attributes)
      .field("text_content", value.text_content)
      .field_with("children", node_ids(value.children))
      .field("data_node_id", value.data_node_id)
      .field("script", value.script)
      .field("style", value.style)
      .field("svg", value.svg)
      .field("element_data", value.element_data)
      .finish();
}

void write_debug(DebugWriter& out, const ViewportWindow& value) {
  DebugRecord(out, "ViewportWindow")
      .field("scroll_x", value.scroll_x)
      .field("scroll_y", value.scroll_y)
      .field("width", value.width)
      .field("height", value.height)
      .finish();
}

// An element prints as a bare name because its tag and attributes are fields of the node itself;
// text and comments carry their string. The switch has no default, so a type added to the
// enumeration without a case here would write nothing at all after the field's name.
void write_debug(DebugWriter& out, const NodeKind& value) {
  switch (value.type) {
    case NodeKind::Type::Element: out.raw("Element"); return;
    case NodeKind::Type::Text: DebugTuple(out, "Text").value(value.text).finish(); return;
    case NodeKind::Type::Comment: DebugTuple(out, "Comment").value(value.text).finish(); return;
  }
}

// An unknown tag is told apart from a known one by its wrapper: the first prints as an Unknown
// tuple around its own name, the second as the bare variant name from the table.
void write_debug(DebugWriter& out, const ElementTag& value) {
  // This test has to come before the table lookup, since the table holds names for the known tags
  // only.
  if (value.is_unknown()) {
    DebugTuple(out, "Unknown").value(value.as_str()).finish();
    return;
  }
  // The array access is unchecked and relies on the kind's value being below kKnownTagCount.
  out.raw(kTagVariantNames[static_cast<std::size_t>(value.kind())]);
}

// No key or value writer is passed, so the map helper falls back on its own forms for both.
void write_debug(DebugWriter& out, const AttributeMap& value) { base::write_debug_map(out, value); }

// A static frame's document is written whole, including static frames inside it, so the depth of
// the output and of the recursion follows the nesting of frames. A live frame prints its name
// alone, without any of its content.
void write_debug(DebugWriter& out, const IframeDocument& value) {
  if (const auto* frame = std::get_if<IframeDocument::Static>(&value.value)) {
    DebugTuple tuple(out, "Static");
    tuple.value_with([&](DebugWriter& o) {
      if (frame->document) {
        // Re-enters the ViewDocument overload for the nested document.
        write_debug(o, *frame->document);
      } else {
        // A static frame without a document is written as a default-constructed one, so the tuple
        // has a value in both cases. The dump therefore does not tell a null document from an
        // empty one.
        write_debug(o, ViewDocument());
      }
    });
    tuple.finish();
    return;
  }
  // Reached for whatever alternative is not Static; a further alternative would also print as Live
  // until it gets a branch of its own.
  out.raw("Live");
}

// ---- Element data and bodies ----

void write_debug(DebugWriter& out, const ElementData& value) {
  // Labels equal the member names with one exception: class_ is printed as class, while loop_
  // keeps its underscore. Anything that searches the output by label has to follow this
  // difference.
  DebugRecord(out, "ElementData")
      .field("id", value.id)
      .field("class", value.class_)
      .field("inline_style", value.inline_style)
      .field("morva_view_id", value.morva_view_id)
      .field("morva_node_id", value.morva_node_id)
      .field("text", value.text)
      .field("url", value.url)
      .field("alt", value.alt)
      .field("align", value.align)
      .field("bgcolor", value.bgcolor)
      .field("svg_fill", value.svg_fill)
      .field("svg_stroke", value.svg_stroke)
      .field("svg_stroke_width", value.svg_stroke_width)
      .field("cellpadding", value.cellpadding)
      .field("cellspacing", value.cellspacing)
      .field("attr_border", value.attr_border)
      .field("valign", value.valign)
      .field("attr_width_str", value.attr_width_str)
      .field("attr_height_str", value.attr_height_str)
      .field("attr_width", value.attr_width)
      .field("attr_height", value.attr_height)
      .field("interaction", value.interaction)
      .field("list_type", value.list_type)
      .field("list_start", value.list_start)
      .field("colspan", value.colspan)
      .field("rowspan", value.rowspan)
      .field("scope", value.scope)
      .field("input_type", value.input_type)
      .field("value", value.value)
      .field("placeholder", value.placeholder)
      .field("name", value.name)
      .field("disabled", value.disabled)
      .field("checked", value.checked)
      .field("readonly", value.readonly)
      .field("size", value.size)
      .field("rows", value.rows)
      .field("cols", value.cols)
      .field("min", value.min)
      .field("max", value.max)
      .field("low", value.low)
      .field("high", value.high)
      .field("optimum", value.optimum)
      .field("autoplay", value.autoplay)
      .field("loop_", value.loop_)
      .field("muted", value.muted)
      .field("controls", value.controls)
      .field("poster", value.poster)
      .field("poster_intrinsic", value.poster_intrinsic)
      .field("intrinsic", value.intrinsic)
      .finish();
}

void write_debug(DebugWriter& out, const Interaction& value) {
  DebugRecord(out, "Interaction")
      .field("href", value.href)
      .field("onclick", value.onclick)
      .field("focusable", value.focusable)
      .field("tab_index", value.tab_index)
      .finish();
}

void write_debug(DebugWriter& out, const IntrinsicSize& value) {
  DebugRecord(out, "IntrinsicSize")
      .field("width", value.width)
      .field("height", value.height)
      .field("aspect_ratio", value.aspect_ratio)
      .finish();
}

void write_debug(DebugWriter& out, const ScriptBody& value) {
  DebugRecord(out, "ScriptBody")
      .field("src", value.src)
      .field("body", value.body)
      .field("type_attr", value.type_attr)
      .field("nonce", value.nonce)
      .field("integrity", value.integrity)
      .field("crossorigin", value.crossorigin)
      .field("async_attr", value.async_attr)
      .field("defer_attr", value.defer_attr)
      .finish();
}

// Both the sheet's source body and its rules are written, as two independent fields; neither is
// worked out from the other here.
void write_debug(DebugWriter& out, const StyleSheetBody& value) {
  DebugRecord(out, "StyleSheetBody")
      .field("href", value.href)
      .field("media", value.media)
      .field("title", value.title)
      .field("type_attr", value.type_attr)
      .field("disabled", value.disabled)
      .field("constructed", value.constructed)
      .field("body", value.body)
      .field("rules", value.rules)
      .finish();
}

void write_debug(DebugWriter& out, const InlineSvgBody& value) {
  DebugRecord(out, "InlineSvgBody").field("markup", value.markup).finish();
}

// ---- Cascade records ----

void write_debug(DebugWriter& out, const StyleSheetRule& value) {
  DebugRecord(out, "StyleSheetRule")
      .field("css_text", value.css_text)
      .field("selector_text", value.selector_text)
      .field("style_text", value.style_text)
      .field("type_name", value.type_name)
      .field("condition_text", value.condition_text)
      .field("rules", value.rules)
      .field("hidden", value.hidden)
      .finish();
}

void write_debug(DebugWriter& out, const MediaCondition& value) {
  DebugRecord(out, "MediaCondition")
      .field("media_type", value.media_type)
      .field("min_width", value.min_width)
      .field("max_width", value.max_width)
      .field("min_height", value.min_height)
      .field("max_height", value.max_height)
      .field("orientation", value.orientation)
      .field("color_scheme", value.color_scheme)
      .field("reduced_motion", value.reduced_motion)
      .field("hover", value.hover)
      .field("pointer", value.pointer)
      .field("any_hover", value.any_hover)
      .field("any_pointer", value.any_pointer)
      .field("expression", value.expression)
      .finish();
}

// Prints the expression as nested tuples. For "a and not b", the And tuple holds a Condition for a
// and a Not tuple, which in turn holds the Condition for b. And and Or read operands 0 and 1, Not
// reads operand 0, and Condition reads none; the operand count is not checked, so whoever builds
// an expression must supply at least that many. Operands past those are not shown, and a kind
// without a case writes nothing.
void write_debug(DebugWriter& out, const MediaExpression& value) {
  switch (value.kind) {
    case MediaExpression::Kind::Condition: DebugTuple(out, "Condition").value(value.condition).finish(); return;
    case MediaExpression::Kind::And:
      DebugTuple(out, "And").value(value.operands[0]).value(value.operands[1]).finish();
      return;
    case MediaExpression::Kind::Or:
      DebugTuple(out, "Or").value(value.operands[0]).value(value.operands[1]).finish();
      return;
    case MediaExpression::Kind::Not: DebugTuple(out, "Not").value(value.operands[0]).finish(); return;
  }
}

void write_debug(DebugWriter& out, const InteractionRules& value) {
  DebugRecord(out, "InteractionRules")
      .field("hover", value.hover)
      .field("focus", value.focus)
      .field("focus_within", value.focus_within)
      .field("focus_visible", value.focus_visible)
      .field("active", value.active)
      .field("ancestor_hover", value.ancestor_hover)
      .finish();
}

void write_debug(DebugWriter& out, const StyleDiff& value) {
  DebugRecord(out, "StyleDiff")
      .field("background_color", value.background_color)
      .field("color", value.color)
      .field("opacity", value.opacity)
      .field("border_radius", value.border_radius)
      .field("text_decoration", value.text_decoration)
      .field("font_weight", value.font_weight)
      .field("outline_color", value.outline_color)
      .field("outline_width", value.outline_width)
      .field("outline_style", value.outline_style)
      .field("outline_style_specified", value.outline_style_specified)
      .field("outline_offset", value.outline_offset)
      .field("box_shadow", value.box_shadow)
      .field("border_top_color", value.border_top_color)
      .field("border_right_color", value.border_right_color)
      .field("border_bottom_color", value.border_bottom_color)
      .field("border_left_color", value.border_left_color)
      .field("transform", value.transform)
      .field("translate", value.translate)
      .field("rotate", value.rotate)
      .field("scale", value.scale)
      .field("width", value.width)
      .field("height", value.height)
      .finish();
}

// ---- Layout and paint records ----

void write_debug(DebugWriter& out, const Fragment& value) {
  DebugRecord(out, "Fragment")
      .field("border_rect", value.border_rect)
      .field("content_rect", value.content_rect)
      .field("padding_rect", value.padding_rect)
      .field("margin_rect", value.margin_rect)
      .field("scrollable_overflow", value.scrollable_overflow)
      .field("z_index", value.z_index)
      .finish();
}

void write_debug(DebugWriter& out, const PositionedTextFragment& value) {
  DebugRecord(out, "PositionedTextFragment")
      .field("x", value.x)
      .field("y", value.y)
      .field("width", value.width)
      .field("space_before", value.space_before)
      .field("text", value.text)
      .finish();
}

// The run names its node by id, so it can be matched with the document's node map; the fragment,
// with its position and text, is written in place.
void write_debug(DebugWriter& out, const ParagraphTextRunPaint& value) {
  DebugRecord(out, "ParagraphTextRunPaint")
      .field_with("node_id", node_id(value.node_id))
      .field("line_index", value.line_index)
      .field("fragment", value.fragment)
      .finish();
}

void write_debug(DebugWriter& out, const ParagraphAtomicPaint& value) {
  DebugRecord(out, "ParagraphAtomicPaint")
      .field_with("node_id", node_id(value.node_id))
      .field("line_index", value.line_index)
      .field("rect", value.rect)
      .field("kind", value.kind)
      .finish();
}

// Text runs and atomic items are two separate lists, so their order within a line cannot be read
// from the output order; the line_index and the positions in the entries serve for that. The
// line_count is the stored number, not one counted from the lists.
void write_debug(DebugWriter& out, const ParagraphFlowPaint& value) {
  DebugRecord(out, "ParagraphFlowPaint")
      .field("content_rect", value.content_rect)
      .field("line_count", value.line_count)
      .field("text_runs", value.text_runs)
      .field("atomic_items", value.atomic_items)
      .finish();
}

// The default style is a function-local static, built on the first call and shared by later ones,
// so a marker without a style does not cost a new record each time. The output looks the same for
// a missing style and for a record equal to the default.
void write_debug(DebugWriter& out, const ListItemMarkerPaint& value) {
  // A marker without a style record paints with the default style.
  static const css::ComputedStyle kDefault = css::ComputedStyle::default_value();
  DebugRecord(out, "ListItemMarkerPaint")
      .field("text", value.text)
      .field("rect", value.rect)
      .field("style", value.style ? *value.style : kDefault)
      .finish();
}

void write_debug(DebugWriter& out, const ReplacedPaintGeometry& value) {
  DebugRecord(out, "ReplacedPaintGeometry")
      .field("rect", value.rect)
      .field("clip_rect", value.clip_rect)
      .field("fit_mode", value.fit_mode)
      .finish();
}

// The owner is written as an id, to be looked up in the document's node map.
void write_debug(DebugWriter& out, const TextGradientArea& value) {
  DebugRecord(out, "TextGradientArea").field_with("owner", node_id(value.owner)).field("rect", value.rect).finish();
}

void write_debug(DebugWriter& out, const FormControlCaretPaint& value) {
  DebugRecord(out, "FormControlCaretPaint").field("offset", value.offset).finish();
}

void write_debug(DebugWriter& out, const FormControlSelectionPaint& value) {
  DebugRecord(out, "FormControlSelectionPaint").field("start", value.start).field("end", value.end).finish();
}

void write_debug(DebugWriter& out, const FormControlFocusRingPaint& value) {
  DebugRecord(out, "FormControlFocusRingPaint").field("width", value.width).field("offset", value.offset).finish();
}

void write_debug(DebugWriter& out, const ElementTextPaint& value) {
  DebugRecord(out, "ElementTextPaint")
      .field("text", value.text)
      .field("is_placeholder", value.is_placeholder)
      .field("is_password_mask", value.is_password_mask)
      .field("single_line", value.single_line)
      .field("selection_focus", value.selection_focus)
      .field("caret", value.caret)
      .field("selection", value.selection)
      .field("focus_ring", value.focus_ring)
      .finish();
}

// The alternatives print under the short names Check and Dot, not their type names. A value that
// is not a check is taken to be a dot: std::get throws std::bad_variant_access for anything else,
// so a third alternative needs its own branch before the last line.
void write_debug(DebugWriter& out, const CheckMark& value) {
  if (const auto* check = std::get_if<CheckMarkCheck>(&value)) {
    DebugRecord(out, "Check").field("points", check->points).field("width", check->width).finish();
    return;
  }
  DebugRecord(out, "Dot").field("rect", std::get<CheckMarkDot>(value).rect).finish();
}

// The checked flag and the mark are written independently, so a disagreement between the two stays
// visible in the output.
void write_debug(DebugWriter& out, const CheckableControlPaint& value) {
  DebugRecord(out, "CheckableControlPaint")
      .field("rect", value.rect)
      .field("checked", value.checked)
      .field("mark", value.mark)
      .finish();
}

void write_debug(DebugWriter& out, const SelectOptionPaint& value) {
  DebugRecord(out, "SelectOptionPaint")
      .field("index", value.index)
      .field("label", value.label)
      .field("rect", value.rect)
      .field("selected", value.selected)
      .field("highlighted", value.highlighted)
      .finish();
}

void write_debug(DebugWriter& out, const SelectPopupPaint& value) {
  DebugRecord(out, "SelectPopupPaint").field("rect", value.rect).field("options", value.options).finish();
}

void write_debug(DebugWriter& out, const SelectControlPaint& value) {
  DebugRecord(out, "SelectControlPaint")
      .field("label", value.label)
      .field("chevron_rect", value.chevron_rect)
      .field("popup", value.popup)
      .field("widest_option_label_width", value.widest_option_label_width)
      .finish();
}

void write_debug(DebugWriter& out, const RangeControlPaint& value) {
  DebugRecord(out, "RangeControlPaint")
      .field("min", value.min)
      .field("max", value.max)
      .field("value", value.value)
      .field("track_rect", value.track_rect)
      .field("filled_rect", value.filled_rect)
      .field("thumb_rect", value.thumb_rect)
      .finish();
}

// The value comes before min and max here, whereas RangeControlPaint writes min, max and then
// value; read these fields by label, not by position.
void write_debug(DebugWriter& out, const BarControlPaint& value) {
  DebugRecord(out, "BarControlPaint")
      .field("value", value.value)
      .field("min", value.min)
      .field("max", value.max)
      .field("track_rect", value.track_rect)
      .field("fill_rect", value.fill_rect)
      .finish();
}

void write_debug(DebugWriter& out, const FileControlPaint& value) {
  DebugRecord(out, "FileControlPaint")
      .field("button_label", value.button_label)
      .field("filename_label", value.filename_label)
      .field("button_rect", value.button_rect)
      .field("filename_rect", value.filename_rect)
      .finish();
}

void write_debug(DebugWriter& out, const ColorControlPaint& value) {
  DebugRecord(out, "ColorControlPaint")
      .field("color", value.color)
      .field("swatch_rect", value.swatch_rect)
      .field("chevron_rect", value.chevron_rect)
      .finish();
}

void write_debug(DebugWriter& out, const DateTimePickerDayPaint& value) {
  DebugRecord(out, "DateTimePickerDayPaint")
      .field("value", value.value)
      .field("label", value.label)
      .field("rect", value.rect)
      .field("selected", value.selected)
      .field("outside_month", value.outside_month)
      .finish();
}

void write_debug(DebugWriter& out, const DateTimePickerMonthPaint& value) {
  DebugRecord(out, "DateTimePickerMonthPaint")
      .field("value", value.value)
      .field("label", value.label)
      .field("rect", value.rect)
      .field("selected", value.selected)
      .finish();
}

void write_debug(DebugWriter& out, const DateTimePickerYearPaint& value) {
  DebugRecord(out, "DateTimePickerYearPaint")
      .field("value", value.value)
      .field("label", value.label)
      .field("rect", value.rect)
      .field("selected", value.selected)
      .finish();
}

// Days, months and years are written whatever the mode is, so lists that do not belong to the
// current mode show up too, with whatever they hold.
void write_debug(DebugWriter& out, const DateTimePickerPopupPaint& value) {
  DebugRecord(out, "DateTimePickerPopupPaint")
      .field("rect", value.rect)
      .field("mode", value.mode)
      .field("view_year", value.view_year)
      .field("view_month", value.view_month)
      .field("title_label", value.title_label)
      .field("previous_rect", value.previous_rect)
      .field("next_rect", value.next_rect)
      .field("title_rect", value.title_rect)
      .field("today_rect", value.today_rect)
      .field("clear_rect", value.clear_rect)
      .field("weekday_labels", value.weekday_labels)
      .field("days", value.days)
      .field("months", value.months)
      .field("years", value.years)
      .finish();
}

void write_debug(DebugWriter& out, const ClosedTextControlPaint& value) {
  DebugRecord(out, "ClosedTextControlPaint")
      .field("value_label", value.value_label)
      .field("picker_indicator_rect", value.picker_indicator_rect)
      .field("popup", value.popup)
      .finish();
}

// Prints the name of the control family around its paint record. The names are matched to the
// variant by position alone: index 0 gives Checkbox, index 7 DateTime and index 8 Color. An
// alternative added to or moved in the variant needs the same change in this array, whose length
// is not tied to the variant's size.
void write_debug(DebugWriter& out, const FormControlPaintKind& value) {
  static constexpr std::string_view kFamilies[] = {"Checkbox", "Radio", "Select",   "Range", "Progress",
                                                   "Meter",    "File",  "DateTime", "Color"};
  // The name is taken from the index, not from the paint's type, so families stay distinct even
  // where their paint records look alike. The access is unchecked.
  DebugTuple tuple(out, kFamilies[value.value.index()]);
  // Compiles only if every alternative has a paint member that can be written; a missing name in
  // the array above, by contrast, is not caught by the compiler.
  std::visit([&tuple](const auto& family) { tuple.value(family.paint); }, value.value);
  tuple.finish();
}

void write_debug(DebugWriter& out, const FormControlPaint& value) {
  DebugRecord(out, "FormControlPaint").field("focus_ring", value.focus_ring).field("kind", value.kind).finish();
}

// ---- Element handles ----

void write_debug(DebugWriter& out, const InteractionState& value) {
  DebugRecord(out, "InteractionState")
      .field("hovered", value.hovered)
      .field("focused", value.focused)
      .field("focus_within", value.focus_within)
      .field("focus_visible", value.focus_visible)
      .field("active", value.active)
      .field("disabled", value.disabled)
      .field_with("hover_anchor", optional_node_id(value.hover_anchor))
      .finish();
}

// The document is handed over as the raw pointer from doc.get() and is not dereferenced in this
// function. The node and the optional state node appear as ids.
void write_debug(DebugWriter& out, const ViewDocElement& value) {
  DebugRecord(out, "ViewDocElement")
      .field("doc", value.doc.get())
      .field_with("node_id", node_id(value.node_id))
      .field_with("state_node_id", optional_node_id(value.state_node_id))
      .field("state", value.state)
      .finish();
}

// The parsed element is reduced to its id and local name under the label ParsedElementRef, and its
// subtree is not walked.
void write_debug(DebugWriter& out, const DomElement& value) {
  DebugRecord(out, "DomElement")
      .field_with("inner",
                  [&](DebugWriter& o) {
                    // The tree library has no diagnostic form of its own: the node's id and its local name.
                    DebugRecord(o, "ParsedElementRef")
                        .field_with("id", node_id(value.inner.id))
                        .field("name", value.inner.node.local_name())
                        .finish();
                  })
      .field("state", value.state)
      .field_with("ancestor_states",
                  [&](DebugWriter& o) {
                    // The pointer is dereferenced inside the lambda, not in the argument list, so
                    // that nothing touches the map before the null flag has been looked at.
                    // Passing by_node_id(*value.ancestor_states) directly would dereference a null
                    // pointer for an element without ancestor states.
                    base::write_debug_optional(o, value.ancestor_states != nullptr,
                                               [&](DebugWriter& inner) { by_node_id(*value.ancestor_states)(inner); });
                  })
      .finish();
}

}  // namespace morva::web
