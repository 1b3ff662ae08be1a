// What a page runtime built over a precompiled view (no live web document) gives its DOM natives of the view: a
// registry record per scene node, and the nodes' computed styles.
#pragma once

#include "morva-js/dom_shim/core/node_registry.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-scene/views/scene_document.h"

namespace morva::scene {

// The tag name a scene node kind stands for ("div" for the containers, "#text", "input" for the input kinds ...).
[[nodiscard]] std::string_view scene_kind_tag(ir::ViewNodeKind kind);

// One record per scene node in stored order, under its id text, linked to its children: its kind's tag, its
// "html_id" attribute as HTML id, its text (a container without one takes its first child's that has one), its text
// attributes with the click action as "data-onclick", "html_class" as "class" and the "text" prop as
// `__morva_text_content`.
[[nodiscard]] js::NodeRegistry registry_from_scene_document(const SceneDocument& scene);

// The scene nodes' computed styles under their numeric ids (shared, not copied); a node whose id is not a number
// is skipped with a trace event.
void seed_scene_computed_styles(js::PageDomState& page, const SceneDocument& scene);

}  // namespace morva::scene
