/*
 * Picks the element a new document asks to have focused and focuses it through the page. The
 * search reads the document and the control states without changing them; only the last step acts
 * on the page.
 */
#include "morva-scene/page/input/autofocus.h"

#include <string>

#include "morva-scene/page/input/page_input.h"
#include "morva-web/runtime/form_controls/activation.h"

namespace morva::scene {

bool is_autofocus_candidate(const web::ViewDocument& document, const web::FormControlStates& states,
                            web::NodeId node) {
  const web::ViewNode* live = document.node(node);
  return live != nullptr && live->attributes.find("autofocus") != nullptr &&
         web::is_control_interactive(document, states, node);
}

std::optional<web::NodeId> autofocus_target(const web::ViewDocument& document, const web::FormControlStates& states) {
  std::optional<web::NodeId> chosen;
  for (const auto& [id, node] : document.nodes) {
    // Skips the costlier candidate test for ids that can't win, and gives the smallest id whatever
    // order the nodes come in.
    if (chosen && id >= *chosen) continue;
    if (is_autofocus_candidate(document, states, id)) chosen = id;
  }
  return chosen;
}

std::optional<web::NodeId> focus_autofocus_element(PageInput& page) {
  if (!page.documents) return std::nullopt;
  std::optional<web::NodeId> target;
  {
    // Both borrows end with this block, so the focus call runs with neither held.
    const auto document = page.documents->document.borrow();
    const auto states = page.documents->form_controls.borrow();
    target = autofocus_target(*document, *states);
  }
  if (target) page.focus_node_from_host(std::to_string(*target));
  return target;
}

}  // namespace morva::scene
