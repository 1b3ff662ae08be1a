/*
 * Turns a view document into one painted frame. paint_styled_tree drives it: animations are
 * registered and started, then lay_out_view builds a ViewLayoutTree, hands it to the size pass
 * through a ViewLayoutHost and publishes boxes and styles in ViewSceneState, and last the root
 * element is painted. Layout ids are positions in view.nodes, with generated text nodes numbered
 * after them. The scene outlives the frame, so a key of root id, node count and view revision
 * tells when its animation and parent tables may need rebuilding. view_scrollbar_geometry stands
 * apart and depends on its arguments alone.
 */
#include "morva-scene/views/view_walk.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-css/ua_defaults.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-scene/views/element_paint.h"
#include "morva-scene/views/state_store.h"
#include "morva-scene/views/widget_support.h"
#include "morva-web/dom/element_tag.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/style/cascade/animation_export.h"
#include "zog-draw/painter/painter.h"

namespace morva::scene {

using ir::ViewNodeKind;
using web::NodeId;

namespace {

bool is_overlay(ViewNodeKind kind) {
  return kind == ViewNodeKind::Alert || kind == ViewNodeKind::Modal || kind == ViewNodeKind::Confirm;
}

bool is_on_off_control(ViewNodeKind kind) {
  return kind == ViewNodeKind::Checkbox || kind == ViewNodeKind::Radio || kind == ViewNodeKind::ToggleSwitch;
}

// Decides whether a Text child stays a block: items of these containers are laid out one by one,
// whereas text in other parents flows inline.
bool is_flex_or_grid(css::Display display) {
  return display == css::Display::Flex || display == css::Display::InlineFlex || display == css::Display::Grid ||
         display == css::Display::InlineGrid;
}

// The user-agent style of a tag on its own: the default record with the tag's display, margins and paddings,
// then the typographic and control rules of the tags that view kinds use.
css::ComputedStyle ua_style(std::string_view tag) {
  css::ComputedStyle style = css::ComputedStyle::default_value();
  style.display = css::ua_default_display(tag);
  style.margin = css::ua_default_margin(tag);
  style.padding = css::ua_default_padding(tag);
  const auto all_borders = [&](float width, css::Color color) {
    for (css::Border* side : {&style.border.top, &style.border.right, &style.border.bottom, &style.border.left}) {
      *side = css::Border{width, css::BorderStyle::Solid, color};
    }
  };
  if (tag == "table") {
    style.font.size = 16;
    style.box_sizing = css::BoxSizing::BorderBox;
  } else if (tag == "a") {
    style.color = css::Color::rgba(0, 0, 0xee);
    style.text.decoration = css::TextDecorationLine::Underline;
  } else if (tag == "input" || tag == "textarea" || tag == "select") {
    all_borders(2, css::Color::rgba(0x76, 0x76, 0x76));
    style.box_sizing = css::BoxSizing::BorderBox;
  } else if (tag == "button") {
    all_borders(1, css::Color::rgba(0x76, 0x76, 0x76));
    style.box_sizing = css::BoxSizing::BorderBox;
    style.background_color = css::Color::rgba(0xef, 0xef, 0xef);
  }
  return style;
}

// The user-agent styles of the tags view kinds use, built once.
const css::ComputedStyle& ua_styles(std::string_view tag) {
  // Built on the first call and never freed, so the returned references stay valid until the
  // process ends.
  static const auto* styles = [] {
    auto* built = new std::unordered_map<std::string_view, css::ComputedStyle>;
    // Must hold every tag view_node_tag can return, because at() below throws for a missing one.
    // The string_view keys point at literals, so nothing else has to keep them alive.
    for (const std::string_view name : {"div", "form", "span", "button", "img", "video", "a", "input", "textarea",
                                        "select", "table", "audio", "canvas"}) {
      built->emplace(name, ua_style(name));
    }
    return built;
  }();
  return styles->at(tag);
}

// Each field group the node leaves at its default takes the user-agent value.
void merge_ua_defaults(css::ComputedStyle& node, const css::ComputedStyle& ua) {
  const css::ComputedStyle& d = web::default_computed_style();
  // Groups are compared and replaced whole: a node that sets just its left margin keeps its entire
  // margin group and takes none of the tag's margins. A value written out but equal to the default
  // counts as left at the default.
  const auto take = [](auto& field, const auto& default_field, const auto& ua_field) {
    if (field == default_field) field = ua_field;
  };
  take(node.display, d.display, ua.display);
  take(node.margin, d.margin, ua.margin);
  take(node.padding, d.padding, ua.padding);
  take(node.border, d.border, ua.border);
  take(node.box_sizing, d.box_sizing, ua.box_sizing);
  take(node.font, d.font, ua.font);
  take(node.text, d.text, ua.text);
  take(node.color, d.color, ua.color);
  take(node.background_color, d.background_color, ua.background_color);
  take(node.height, d.height, ua.height);
  take(node.list_style_type, d.list_style_type, ua.list_style_type);
}

// A length that is already known before layout. Percentages, auto and lengths in units other than
// px or zero depend on context and give nothing.
std::optional<float> px_length(const std::optional<css::LengthPercentageAuto>& value) {
  if (!value || value->kind != css::LengthPercentageAuto::Kind::Length) return std::nullopt;
  if (value->length.unit == css::LengthUnit::Px) return value->length.value;
  if (value->length.unit == css::LengthUnit::Zero) return 0.0f;
  return std::nullopt;
}

// The kinds' own rules on top of the user-agent defaults.
void apply_kind_rules(css::ComputedStyle& style, ViewNodeKind kind, std::string_view tag,
                      const std::optional<std::string>& text) {
  // A display still equal to the tag's own counts as not chosen by the node, so the kind may pick
  // one. This relies on merge_ua_defaults having run before.
  if (style.display == css::ua_default_display(tag)) {
    if (kind == ViewNodeKind::FlexContainer || kind == ViewNodeKind::FormContainer) style.display = css::Display::Flex;
    if (kind == ViewNodeKind::GridContainer) style.display = css::Display::Grid;
    // Text stands as a block of its own; inside block parents it goes back to inline once parents are known.
    if (kind == ViewNodeKind::Text) style.display = css::Display::Block;
  }
  if (kind == ViewNodeKind::Text && style.display == css::Display::Inline) style.display = css::Display::Block;
  if (is_overlay(kind)) {
    // Dialogs take no room in the flow: widget painting draws them over everything.
    style.height = css::LengthPercentageAuto::px(0);
    style.overflow.y = css::OverflowKind::Hidden;
    // Leaves before the control sizes and label room, which would give the box an extent again.
    return;
  }
  // Fills in a height just where neither the node nor the tag's defaults gave one.
  if (!style.height) {
    switch (kind) {
      case ViewNodeKind::Checkbox:
      case ViewNodeKind::Radio: style.height = css::LengthPercentageAuto::px(16); break;
      case ViewNodeKind::ToggleSwitch: style.height = css::LengthPercentageAuto::px(20); break;
      case ViewNodeKind::Select: style.height = css::LengthPercentageAuto::px(32); break;
      case ViewNodeKind::TextArea: style.height = css::LengthPercentageAuto::px(60); break;
      default: break;
    }
  }
  if (!style.width) {
    if (kind == ViewNodeKind::Checkbox || kind == ViewNodeKind::Radio) style.width = css::LengthPercentageAuto::px(16);
    if (kind == ViewNodeKind::ToggleSwitch) style.width = css::LengthPercentageAuto::px(40);
  }
  if (is_on_off_control(kind) && text) {
    // Room for the label beside the control, estimated before any text is measured.
    const float label = static_cast<float>(text->size()) * style.font.size * 0.55f;
    const auto width = px_length(style.width);
    // With 10 bytes of text at font size 16 the label is 88 px: a checkbox 16 px wide becomes 88 +
    // 16 + 8 = 112, a toggle 40 px wide 136. A width that isn't a plain px length is replaced by
    // label + 24, here 112 too.
    style.width = css::LengthPercentageAuto::px(width ? label + *width + 8.0f : label + 24.0f);
  }
}

// Kinds whose text is their content, laid out as a text child; form controls show theirs themselves.
bool text_is_content(std::string_view tag) { return tag != "input" && tag != "select" && tag != "textarea"; }

}  // namespace

// Kinds without a case of their own, such as flex and grid containers and dialogs, share "div". A
// new tag name here also needs an entry in the ua_styles list.
std::string_view view_node_tag(ViewNodeKind kind) {
  switch (kind) {
    case ViewNodeKind::FormContainer: return "form";
    case ViewNodeKind::Text: return "span";
    case ViewNodeKind::Button: return "button";
    case ViewNodeKind::Image: return "img";
    case ViewNodeKind::Video:
    case ViewNodeKind::Camera: return "video";
    case ViewNodeKind::Link: return "a";
    case ViewNodeKind::InputBox:
    case ViewNodeKind::Checkbox:
    case ViewNodeKind::Radio:
    case ViewNodeKind::FileInput:
    case ViewNodeKind::DatePicker:
    case ViewNodeKind::ToggleSwitch: return "input";
    case ViewNodeKind::TextArea: return "textarea";
    case ViewNodeKind::Audio: return "audio";
    case ViewNodeKind::Select: return "select";
    case ViewNodeKind::Table: return "table";
    case ViewNodeKind::Canvas3D: return "canvas";
    default: return "div";
  }
}

// Works in three passes: style, tag and text of each node, then the child and parent links, then
// the display of Text nodes. Links need the complete id table, since a child may stand before or
// after its parent in view.nodes, and the last pass needs the links. styles, tags, texts and
// children keep equal lengths, so one NodeId indexes all four.
ViewLayoutTree build_view_layout_tree(const ir::IrViewDocument& view, const ir::DataDocument& data) {
  ViewLayoutTree tree;
  const std::size_t count = view.nodes.size();
  tree.styles.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const ir::IrViewNode& node = view.nodes[i];
    // With ids a, b, a the table maps a to 2. Slot 0 still exists in the vectors, which keeps
    // positions aligned with view.nodes, but no id leads to it.
    tree.index_of.insert_or_assign(node.id, static_cast<NodeId>(i));
    css::ComputedStyle style = node.computed_style;
    const std::string_view tag = view_node_tag(node.kind);
    // The order counts: the kind rules test the merged display, height and font size, and the
    // state attributes are applied to the finished result.
    merge_ua_defaults(style, ua_styles(tag));
    std::optional<std::string> text = resolve_text(data.nodes, node);
    if (const std::string* label = hydrated_button_label(node)) text = *label;
    apply_kind_rules(style, node.kind, tag, text);
    apply_state_attrs(style, node);
    tree.styles.push_back(std::move(style));
    tree.tags.push_back(tag);
    tree.texts.push_back(std::move(text));
    tree.children.emplace_back();
  }
  for (std::size_t i = 0; i < count; ++i) {
    for (const std::string& child : view_children(view.nodes[i])) {
      const auto found = tree.index_of.find(child);
      // A child id that names no node of the view is skipped.
      if (found == tree.index_of.end()) continue;
      tree.children[i].push_back(found->second);
      // A node listed by two parents stays in both child lists, while parent_of keeps the parent
      // that comes later in the view.
      tree.parent_of.insert_or_assign(found->second, static_cast<NodeId>(i));
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (view.nodes[i].kind != ViewNodeKind::Text) continue;
    const auto parent = tree.parent_of.find(static_cast<NodeId>(i));
    // A Text node without a parent, such as the root, keeps the block display from the kind rules.
    if (parent == tree.parent_of.end() || parent->second >= count) continue;
    // Tests the node's original display, because apply_kind_rules has already turned the merged
    // one into Block. An inline Text inside a block parent goes back to Inline; inside a flex or
    // grid parent it stays Block.
    if (!is_flex_or_grid(tree.styles[parent->second].display) &&
        view.nodes[i].computed_style.display == css::Display::Inline) {
      tree.styles[i].display = css::Display::Inline;
    }
  }
  const auto root = tree.index_of.find(view.root);
  // An unknown root id falls back to node 0. In an empty view that index has no style, and
  // ViewLayoutHost answers it with the default style.
  tree.root = root == tree.index_of.end() ? 0 : root->second;
  return tree;
}

// Keeps a pointer to the tree, which must outlive the host and stay unchanged while it is used.
// The child lists are copied because the text nodes are inserted into them.
ViewLayoutHost::ViewLayoutHost(const ViewLayoutTree& tree) : tree_(&tree), children_(tree.children) {
  const auto count = static_cast<NodeId>(tree.styles.size());
  for (NodeId i = 0; i < count; ++i) {
    if (!tree.texts[i] || tree.texts[i]->empty() || !text_is_content(tree.tags[i])) continue;
    // The id must be formed before text_owner_ grows. In a view of 5 nodes where nodes 1 and 3
    // show text, the text nodes get ids 5 and 6 and text_owner_ becomes {1, 3}. Going in at the
    // front, the text comes before the node's other children.
    children_[i].insert(children_[i].begin(), count + static_cast<NodeId>(text_owner_.size()));
    text_owner_.push_back(i);
    // A text node takes what text needs from its owner.
    const css::ComputedStyle& owner = tree.styles[i];
    // Starting from the default record keeps the owner's margins, paddings, borders and sizes from
    // applying a second time to its text.
    css::ComputedStyle style = css::ComputedStyle::default_value();
    style.font = owner.font;
    style.text = owner.text;
    style.line_height = owner.line_height;
    style.color = owner.color;
    style.direction = owner.direction;
    text_styles_.push_back(std::move(style));
  }
}

// Ids fall into three ranges: view nodes, then text nodes, then unknown ids, which get the default
// style. With 5 view nodes, id 6 reads text_styles_[1].
const css::ComputedStyle& ViewLayoutHost::computed_style(NodeId id) const {
  if (id < tree_->styles.size()) return tree_->styles[id];
  const std::size_t text = id - tree_->styles.size();
  if (text < text_styles_.size()) return text_styles_[text];
  return web::default_computed_style();
}

std::span<const NodeId> ViewLayoutHost::layout_children(NodeId id) const {
  // Text nodes lie past the end of children_, so they come out as leaves.
  if (id < children_.size()) return children_[id];
  return {};
}

web::ElementKind ViewLayoutHost::element_kind(NodeId id) const {
  if (id >= tree_->tags.size()) {
    // Ids past both ranges are reported as a plain div, in step with the default style
    // computed_style gives them.
    return id - tree_->tags.size() < text_owner_.size() ? web::ElementKind::text()
                                                        : web::ElementKind::element(web::TagKind::Div);
  }
  const web::ElementTag tag = web::ElementTag::from_name(tree_->tags[id]);
  return web::ElementKind::element(tag.kind());
}

std::optional<std::string_view> ViewLayoutHost::node_text(NodeId id) const {
  if (id < tree_->texts.size()) {
    const auto& text = tree_->texts[id];
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
  }
  const std::size_t text = id - tree_->texts.size();
  // The owner's optional certainly holds a value here, since the constructor makes text nodes just
  // for nodes with non-empty text. The view returned points into the tree's string.
  if (text < text_owner_.size()) return std::string_view(*tree_->texts[text_owner_[text]]);
  return std::nullopt;
}

bool ViewLayoutHost::uses_native_scrollbars(NodeId id) const {
  return computed_style(id).scrollbar_width != css::ScrollbarWidth::None;
}

std::optional<NodeId> ViewLayoutHost::parent_of(NodeId id) const {
  if (id >= tree_->styles.size()) {
    const std::size_t text = id - tree_->styles.size();
    // Generated text nodes are absent from the tree's parent_of, so their parent comes from
    // text_owner_ and matches the list the constructor put them in.
    if (text < text_owner_.size()) return text_owner_[text];
    return std::nullopt;
  }
  const auto found = tree_->parent_of.find(id);
  return found == tree_->parent_of.end() ? std::nullopt : std::optional<NodeId>(found->second);
}

bool anim_debug_enabled() {
  const auto value = base::env_raw("MORVA_ANIM_DEBUG");
  return value && (*value == "1" || base::equals_ignoring_ascii_case(*value, "true"));
}

void register_view_animations(ViewSceneState& scene, const ir::IrViewDocument& view) {
  ViewStructureKey key{view.root, view.nodes.size(), scene.view_revision};
  if (scene.animation_view_key == key) return;
  // Nodes changed in place (client state, repeats) keep the animations that run; another view starts afresh.
  if (scene.animation_view_key && scene.animation_view_key->root == key.root) {
    // Storing the new key lets the next frame leave at the first test above.
    scene.animation_view_key = std::move(key);
    return;
  }
  // The engine, the registry and the started set are emptied together: a leftover started id would
  // keep start_view_autoplay from starting a node with the same id in the new view.
  scene.scene_engine.clear();
  scene.view_animation_registry.clear();
  scene.view_animations_started.clear();
  for (const auto& [name, animation] : view.animations) {
    scene.view_animation_registry.insert_or_assign(name, convert_keyframe_animation(animation));
    if (anim_debug_enabled()) std::fprintf(stderr, "Registered animation '%s' from ViewDocument\n", name.c_str());
  }
  scene.animation_view_key = std::move(key);
}

// Meant to run each frame: the started set limits a node to one engine entry until
// register_view_animations clears it.
void start_view_autoplay(ViewSceneState& scene, const ir::IrViewDocument& view) {
  for (const ir::IrViewNode& node : view.nodes) {
    if (scene.view_animations_started.contains(node.id)) continue;
    // A paused animation leaves the node unstarted; it is looked at again next frame.
    const std::optional<ir::AnimationRefSpec> ref = web::animation_ref_from_style(node.computed_style.animation);
    if (!ref || !ref->playing) continue;
    const auto registered = scene.view_animation_registry.find(ref->name);
    if (registered == scene.view_animation_registry.end()) {
      if (anim_debug_enabled()) {
        std::fprintf(stderr, "Warning: Animation '%s' referenced by node '%s' not found in registry\n",
                     ref->name.c_str(), node.id.c_str());
      }
      // The node isn't marked as started, so its name is looked up again on the next call.
      continue;
    }
    const AnimationId id =
        scene.scene_engine.register_animation(node.id, apply_animation_ref(registered->second, *ref));
    scene.view_animations_started.insert(node.id);
    if (anim_debug_enabled()) {
      std::fprintf(stderr, "Started autoplay animation '%s' on node '%s' (id=%llu)\n", ref->name.c_str(),
                   node.id.c_str(), static_cast<unsigned long long>(id.value));
    }
  }
}

void lay_out_view(ViewSceneState& scene, const ir::IrViewDocument& view, const ir::DataDocument& data,
                  float viewport_width, float viewport_height, const zog::draw::TextProvider& text) {
  ViewStructureKey key{view.root, view.nodes.size(), scene.view_revision};
  // The parent table and the pruning of scroll states depend on the view's structure alone, so
  // they are skipped while the key stays the same. A change of structure has to raise
  // view_revision if root and node count stay equal.
  if (scene.structure_view_key != key) {
    scene.view_parent_ids.clear();
    std::unordered_set<std::string> ids;
    for (const ir::IrViewNode& node : view.nodes) {
      ids.insert(node.id);
      for (const std::string& child : node.children) scene.view_parent_ids.insert_or_assign(child, node.id);
    }
    // Drops the scroll state of nodes that are gone; nodes that remain keep their offsets.
    std::erase_if(scene.view_scroll_states, [&](const auto& entry) { return !ids.contains(entry.first); });
    scene.structure_view_key = std::move(key);
  }

  ViewLayoutTree tree = build_view_layout_tree(view, data);
  web::SizePassOutput sizes;
  {
    // The host points into the tree, so it lives in a scope that ends before the styles are moved
    // out below.
    const ViewLayoutHost host(tree);
    const ProviderTextMeasurer measurer(text, 1.0f);
    sizes = web::compute_sizes(host, viewport_width, viewport_height, measurer);
  }

  // The tree is done with: its styles move into the scene (every index is some id's at most once).
  scene.view_resolved_styles.clear();
  for (const auto& [id, index] : tree.index_of) {
    scene.view_resolved_styles.insert_or_assign(id, std::move(tree.styles[index]));
  }
  scene.view_layout_boxes.clear();
  // The layout's rectangles are already in view coordinates; the root spans at least the viewport.
  scene.view_layout_boxes.insert_or_assign(
      view.root, ViewLayoutBox{.width = sizes.viewport_width,
                               .height = std::max(sizes.root_outer_height, sizes.viewport_height)});
  // Numbers the boxes from 1 in the order of view.nodes. A node without a rectangle from the size
  // pass gets no box and uses up no number.
  std::uint32_t order = 1;
  for (const ir::IrViewNode& node : view.nodes) {
    const auto index = tree.index_of.find(node.id);
    if (index == tree.index_of.end()) continue;
    const auto rect = sizes.box_rects.find(index->second);
    if (rect == sizes.box_rects.end()) continue;
    // The root's own laid-out box replaces the viewport-sized entry above.
    scene.view_layout_boxes.insert_or_assign(node.id, ViewLayoutBox{.x = rect->second.x, .y = rect->second.y,
                                                                    .width = rect->second.width,
                                                                    .height = rect->second.height, .order = order++});
  }
  scene.view_content_width = sizes.viewport_width;
  // The height of the content itself, not raised to the viewport: a root 300 px high in an 800 px
  // viewport gives 300 here, though the fallback box above is 800 high.
  scene.view_content_height = sizes.root_outer_height;
  // One counter for all scenes of the process, so a generation number stands for one layout of one
  // scene. The first layout gets 1.
  static std::atomic<std::uint64_t> last_generation{0};
  scene.view_layout_generation = ++last_generation;
}

base::Result<std::pair<float, float>> paint_styled_tree(ViewSceneState& scene, zog::draw::Painter& painter,
                                                        const ir::DataDocument& data, const ir::IrViewDocument& view,
                                                        float viewport_width, float viewport_height, float scroll_x,
                                                        float scroll_y, const zog::draw::TextProvider& text) {
  scene.painted_extent = {0, 0};
  scene.view_viewport = {viewport_width, viewport_height, scroll_x, scroll_y};
  // Sorted once and then kept in the scene; the active name is chosen from the viewport width of
  // that moment.
  if (!scene.view_breakpoints && !view.breakpoints.empty()) {
    scene.view_breakpoints = ir::sorted_breakpoints(view.breakpoints);
    scene.active_breakpoint_name = ir::active_breakpoint(scene.view_breakpoints->entries, viewport_width);
  }
  // Registration comes first because autoplay looks names up in the registry, and layout comes
  // before painting so that the scene holds this frame's boxes.
  register_view_animations(scene, view);
  start_view_autoplay(scene, view);
  lay_out_view(scene, view, data, viewport_width, viewport_height, text);

  // At least 200 px on each side, since a negative overscan counts as 0. With no overscan, an 800
  // x 600 viewport and scroll_y 1000, the cull rectangle starts at (-200, 800) and measures 1200 x
  // 1000.
  const float margin = std::max(std::max(scene.paint_overscan, 0.0f) + 200.0f, 0.0f);
  const zog::draw::PaintRect cull{scroll_x - margin, scroll_y - margin, viewport_width + 2 * margin,
                                  viewport_height + 2 * margin};
  ElementPaintContext context{scene, painter, data, view, text, cull};
  MORVA_TRY(paint_element(context, view.root, 0));
  return std::pair{scene.view_content_width.value_or(0.0f), scene.view_content_height.value_or(0.0f)};
}

std::optional<std::pair<zog::draw::PaintRect, zog::draw::PaintRect>> view_scrollbar_geometry(
    float scroll_y, float content_height, float viewport_width, float viewport_height) {
  const float max_scroll = std::max(content_height - viewport_height, 0.0f);
  // Written as !(max_scroll > 0) so that a NaN height also ends here, before the division by
  // max_scroll.
  if (viewport_width <= 6 || !(max_scroll > 0)) return std::nullopt;
  // The track leaves 4 px free at the top and bottom, but is at least 24 px long, which is also
  // the shortest thumb.
  const float g = std::max(viewport_height - 8.0f, 24.0f);
  const float ratio = std::clamp(viewport_height / std::max(content_height, viewport_height), 0.0f, 1.0f);
  const float l = std::min(std::max(ratio * g, 24.0f), g);
  // With content 2000, viewport height 800 and scroll_y 600, the track is 792 and the thumb 0.4 x
  // 792 = 316.8. Half of the 1200 px scroll range puts it at 0.5 x 475.2 + 4 = 241.6. The clamp
  // keeps the thumb on the track when scroll_y lies outside the range.
  const float top = std::clamp(scroll_y / max_scroll, 0.0f, 1.0f) * std::max(g - l, 0.0f) + 4.0f;
  return std::pair{zog::draw::PaintRect{viewport_width - 6, 4, 6, g},
                   zog::draw::PaintRect{viewport_width - 6, top, 6, l}};
}

}  // namespace morva::scene
