/*
 * Keeps the engine's animations in step with what computed styles ask for. sync_css_animations
 * gathers the keys of the nodes that play an animation, cancels and forgets signatures outside
 * that set, then walks the document and its static frames to start whatever is new or changed. A
 * key joins a frame prefix and a node id, which keeps equal ids in different documents apart. The
 * collecting and the wiring walk have to build keys alike, or the sync would cancel animations
 * that are still wanted.
 */
#include "morva-scene/animation/css_animations.h"

#include <vector>

#include "morva-scene/animation/style_values.h"
#include "morva-web/style/cascade/animation_export.h"

namespace morva::scene {
namespace {

// The node's reference when it plays an animation the document defines.
std::optional<ir::AnimationRefSpec> runnable_ref(const web::ViewDocument& document, const web::ViewNode& node,
                                                const ir::KeyframeAnimationSpec*& spec) {
  const css::ComputedStyle& style = node.computed_style;
  if (style.animation.empty() || document.animations.empty()) return std::nullopt;
  std::optional<ir::AnimationRefSpec> ref = web::animation_ref_from_style(style.animation);
  if (!ref || !ref->playing) return std::nullopt;
  const auto found = document.animations.find(ref->name);
  if (found == document.animations.end()) return std::nullopt;
  // Set only on the path that returns a reference. It points into document.animations, so it is
  // good only while that entry stays in place.
  spec = &found->second;
  return ref;
}

std::string key_of(std::string_view prefix, web::NodeId id) {
  std::string key(prefix);
  key += std::to_string(id);
  return key;
}

// The node's value of a property the keyframes leave open: its opacity whatever it is, else its base value,
// else the identity of a transform part; none for anything else.
AnimatedValue open_keyframe_value(const css::ComputedStyle& style, AnimatableProperty property) {
  using P = AnimatableProperty;
  if (property == P::Opacity) return AnimatedValue::number(style.opacity);
  if (AnimatedValue base = base_animation_value(style, property); base.has_value()) return base;
  switch (property) {
    case P::TranslateX:
    case P::TranslateY:
    case P::Rotate: return AnimatedValue::number(0);
    case P::ScaleX:
    case P::ScaleY: return AnimatedValue::number(1);
    case P::Transform: return AnimatedValue::identity_transform();
    // The empty value makes wire_css_animations skip the property and add nothing to its end
    // keyframes.
    default: return {};
  }
}

}  // namespace

const web::ViewDocument* static_frame_document(const web::ViewNode& node) {
  const web::IframeDocument* held = node.iframe_document.get();
  if (held == nullptr) return nullptr;
  const auto* fixed = std::get_if<web::IframeDocument::Static>(&held->value);
  // The result is a borrowed pointer; the caller does not own the frame's document.
  return fixed != nullptr ? fixed->document.get() : nullptr;
}

// Prefix "frame-3/" and host 8 give "frame-3/frame-8/". The closing slash keeps node 23 of host 1
// ("frame-1/23") apart from node 3 of host 12 ("frame-12/3").
std::string frame_prefix(std::string_view prefix, web::NodeId host) {
  std::string extended(prefix);
  extended += "frame-";
  extended += std::to_string(host);
  extended += '/';
  return extended;
}

void collect_animated_nodes(const web::ViewDocument& document, std::string_view prefix,
                            std::unordered_set<std::string>& out) {
  // Nested documents hang from inline frames alone, which the document lists: a page without keyframes is not
  // walked node by node every frame.
  for (const web::NodeId id : document.live_elements(web::TagKind::Iframe)) {
    const web::ViewNode* node = document.node(id);
    if (const web::ViewDocument* frame = node != nullptr ? static_frame_document(*node) : nullptr) {
      collect_animated_nodes(*frame, frame_prefix(prefix, id), out);
    }
  }
  // This exit comes after the frames, because a document without keyframes of its own can still
  // hold a frame that has some.
  if (document.animations.empty()) return;
  for (const auto& [id, node] : document.nodes) {
    const ir::KeyframeAnimationSpec* spec = nullptr;
    if (runnable_ref(document, node, spec)) out.insert(key_of(prefix, id));
  }
}

void wire_css_animations(AnimationSignatures& signatures, TransitionEngine& engine, const web::ViewDocument& document,
                         std::string_view prefix) {
  if (document.animations.empty()) return;
  for (const auto& [id, node] : document.nodes) {
    const ir::KeyframeAnimationSpec* spec = nullptr;
    std::optional<ir::AnimationRefSpec> ref = runnable_ref(document, node, spec);
    if (!ref) continue;
    std::string key = key_of(prefix, id);
    // Both parts have to match, so edited keyframes restart the animation even under an unchanged
    // reference. On a match the engine is left alone and a running animation keeps its progress.
    if (const auto kept = signatures.find(key);
        kept != signatures.end() && kept->second.ref == *ref && kept->second.spec == *spec) {
      continue;
    }
    // The spec is copied, so later syncs can compare against it after the document's entry has
    // changed. ref is moved from here on; the code below reads signature.ref.
    AnimationSignature signature{std::move(*ref), *spec};
    // Has to precede register_animation, since both work on the same key and a later cancel would
    // hit the new animation.
    engine.cancel_node_animations(key);
    KeyframeAnimation animation = apply_animation_ref(convert_keyframe_animation(*spec), signature.ref);
    // The property list is a separate vector, so the loop may add keyframes to the animation while
    // it runs.
    for (const AnimatableProperty property : animated_properties(animation)) {
      const AnimatedValue base = open_keyframe_value(unanimated_style(document, node), property);
      if (!base.has_value()) continue;
      ensure_keyframe_value(animation, 0.0f, property, base);
      ensure_keyframe_value(animation, 1.0f, property, base);
    }
    // Added end keyframes sit at the back, and sampling needs ascending offsets: 0.5, 0, 1 becomes
    // 0, 0.5, 1.
    sort_keyframes(animation);
    engine.register_animation(key, std::move(animation));
    signatures.insert_or_assign(std::move(key), std::move(signature));
  }
}

void wire_css_animations_tree(AnimationSignatures& signatures, TransitionEngine& engine,
                              const web::ViewDocument& document, std::string_view prefix) {
  // wire_css_animations may return early for a document without keyframes; the frames below are
  // still visited.
  wire_css_animations(signatures, engine, document, prefix);
  for (const web::NodeId id : document.live_elements(web::TagKind::Iframe)) {
    const web::ViewNode* node = document.node(id);
    if (const web::ViewDocument* frame = node != nullptr ? static_frame_document(*node) : nullptr) {
      wire_css_animations_tree(signatures, engine, *frame, frame_prefix(prefix, id));
    }
  }
}

void sync_css_animations(AnimationSignatures& signatures, TransitionEngine& engine,
                         const web::ViewDocument& document) {
  std::unordered_set<std::string> animated;
  collect_animated_nodes(document, "", animated);
  for (auto it = signatures.begin(); it != signatures.end();) {
    if (animated.contains(it->first)) {
      ++it;
      continue;
    }
    // The key lives in the entry that erase destroys, so the cancel comes first. With the
    // signature gone, a node that asks for the same animation again later starts it afresh.
    engine.cancel_node_animations(it->first);
    it = signatures.erase(it);
  }
  engine.sweep_finished_animations();
  wire_css_animations_tree(signatures, engine, document, "");
  engine.sweep_finished_animations();
}

}  // namespace morva::scene
