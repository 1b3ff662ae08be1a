/*
 * Replaces an element's children with nodes built from markup, then records one batch of
 * mutations. The target is checked first under its own short borrow of the document. The main
 * block then removes the old children, inserts the parsed ones and refreshes the dependent style,
 * form control and svg state, in that order, because the refreshes read the finished subtree. Each
 * document borrow ends with its block, before the layer is asked to record.
 */
#include "morva-web/runtime/dom_api/markup_write.h"

#include <optional>
#include <utility>

#include "morva-web/dom/build.h"
#include "morva-web/html/parsed_html.h"
#include "morva-web/paint/form_control_paint.h"
#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/style/cascade/inline_svg.h"

namespace morva::web {
namespace {

// Looks at direct children only and returns the first element whose name is exactly equal.
std::optional<ParsedNode> child_element_named(ParsedNode parent, std::string_view name) {
  for (std::size_t i = 0; i < parent.child_count(); ++i) {
    const ParsedNode child = parent.child(i);
    if (child.kind() == ParsedNodeKind::Element && child.local_name() == name) return child;
  }
  return std::nullopt;
}

// The parsed nodes that become the target's children, in order.
std::vector<ParsedNode> new_top_level_nodes(ParsedNode document) {
  std::vector<ParsedNode> nodes;
  const auto take_children = [&](ParsedNode parent) {
    for (std::size_t i = 0; i < parent.child_count(); ++i) nodes.push_back(parent.child(i));
  };
  const std::optional<ParsedNode> html = child_element_named(document, "html");
  if (!html) {
    take_children(document);
    return nodes;
  }
  if (const std::optional<ParsedNode> head = child_element_named(*html, "head")) take_children(*head);
  if (const std::optional<ParsedNode> body = child_element_named(*html, "body")) take_children(*body);
  return nodes;
}

}  // namespace

MarkupReplacement replace_children_with_markup(RuntimeMutationLayer& layer, NodeId target, std::string_view markup) {
  MarkupReplacement replacement;
  std::vector<MutationRecord> records;
  {
    auto doc = layer.document.borrow_mut();
    const std::optional<ViewDocument::NodeParts> parts = doc->node_parts(target);
    replacement.done = parts && parts->kind.is_element();
  }
  if (!replacement.done) {
    layer.record_mutations({});
    return replacement;
  }
  {
    auto doc = layer.document.borrow_mut();
    // Decides both how the new nodes are linked and whether form controls are refreshed.
    const bool live = doc->contains(target);
    // Runs for empty markup too, so an empty text simply clears the element.
    ViewDocument::ChildrenRemoval removal = doc->remove_all_children(target);
    replacement.removed = std::move(removal.children);
    records = std::move(removal.records);

    if (!markup.empty()) {
      const ParsedHtml parsed = ParsedHtml::parse(markup);
      // This borrow ends with the enclosing block, before the form controls are borrowed again for
      // the refresh below.
      auto forms = layer.form_controls.borrow_mut();
      for (const ParsedNode node : new_top_level_nodes(parsed.document())) {
        // Made live and parentless, then placed under the target.
        const std::optional<NodeId> made = doc->insert_parsed_node(node, *forms, FetchedTexts{});
        // A node for which no id comes back is neither linked nor reported in `added`.
        if (!made) continue;
        if (live) {
          doc->append_children(target, std::span<const NodeId>(&*made, 1));
        } else {
          // A detached target cannot keep live children, so the node leaves the live tree before
          // it is linked.
          doc->detach_child(*made);
          doc->link_detached_child(target, *made);
        }
        replacement.added.push_back(*made);
      }
    }

    if (doc->is_style_element(target)) {
      // Must follow the insertion, since the sheet's text is the new children.
      doc->refresh_style_element(target);
      records.push_back(style_sheet_record("stylesheet-inner-html", target));
    } else {
      records.push_back(MutationRecord{.kind = {MutationKind::ChildList{child_list::kChildrenChanged, 0}},
                                       .target = target,
                                       .flags = mutation_flags::kInnerMarkup});
    }
    if (live) {
      refresh_form_controls_in_subtree(*doc, *layer.paint.borrow_mut(), *layer.form_controls.borrow_mut(), target);
    }
    refresh_inline_svgs_in_subtree(*doc, target);
    refresh_enclosing_inline_svg(*doc, target);
  }
  layer.record_mutations(std::move(records));
  return replacement;
}

}  // namespace morva::web
