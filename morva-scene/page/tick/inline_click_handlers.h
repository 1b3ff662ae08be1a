// Click behaviour declared in markup, turned into click listeners of the page's script runtime: the `onclick`
// attributes of a live document's elements and the "html_onclick" attributes of a view's nodes are compiled as
// `new Function('event', source)` and registered with the element's listeners (a false result prevents the
// click's default), and a view node's `data-onclick` of the form "js:<name>" calls the page function it names.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morva-ir/view_node.h"

namespace morva::scene {

class WebPageRuntime;

// The expression of a "js:" `data-onclick`: a dotted identifier path ("go", "app.actions.go"); nothing for any
// other text, which could run arbitrary script.
[[nodiscard]] std::optional<std::string_view> data_onclick_function(std::string_view data_onclick);

// For each view node in order: its `data-onclick` function as a click listener of the element its "html_id" (else
// its `node_id`) names, or else of the view node's own element (its `id`), and its "html_onclick" source compiled
// for the node's `id`. Failures are logged and passed over.
void install_inline_onclick_handlers(WebPageRuntime& runtime, std::span<const ir::IrViewNode> nodes);

}  // namespace morva::scene
