/*
 * Restyles the subtrees below a set of roots and records the old and new style of the nodes whose
 * style changed. The entry point fetches the rules, widens the roots to what those rules can
 * affect, and walks each root with the text decoration its ancestors hand down. One context
 * carries the styler, the visited set and the output lists through all walks, so a node reached
 * twice is styled once. Old styles and generated children must be captured before the styler runs,
 * because the comparison reads the new state from the document itself.
 */
#include "morva-web/runtime/commit/restyle_pass.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "morva-base/error.h"
#include "morva-web/paint/render_payloads.h"
#include "morva-web/runtime/style_damage.h"
#include "morva-web/style/cascade/animation_export.h"
#include "morva-web/style/cascade/generated_content.h"
#include "morva-web/style/cascade/restyle.h"

namespace morva::web {
namespace {

constexpr std::string_view kPseudoNames[] = {"before", "after"};

// A generated child of an element as it was before the element's restyle.
struct GeneratedChild {
  NodeId id = 0;
  // Style and text are held by the entry itself, as the restyle may drop the node they came from.
  css::SharedStyle style;
  std::string text;
};

std::vector<GeneratedChild> generated_before(const ViewDocument& document, NodeId element) {
  std::vector<GeneratedChild> out;
  for (const std::string_view name : kPseudoNames) {
    for (const NodeId id : generated_children(document, element, name)) {
      const ViewNode& node = *document.node(id);
      out.push_back({id, node.computed_style, node.kind.text});
    }
  }
  return out;
}

// Changes of the generated children: a reused node whose style moved, every node made by this restyle
// (against the default record) and every node it dropped (the default record against its last style). The
// child-list changes tell layout: a node made or dropped, and new text in a reused node.
void record_generated_changes(ViewDocument& document, NodeId element, const std::vector<GeneratedChild>& before,
                              RestyleContext& context) {
  std::vector<NodeId> now;
  for (const std::string_view name : kPseudoNames) {
    for (const NodeId id : generated_children(document, element, name)) {
      now.push_back(id);
      // Comes before the comparison, so that the recorded new style already includes the gradient.
      refresh_text_gradient(document, context.paint, id);
      const auto old = std::ranges::find(before, id, &GeneratedChild::id);
      if (old == before.end()) {
        record_style_change(document, id, css::SharedStyle(), context.changes, context.rules.differences.get());
        // Added even when the new node's style equals the default record and no style change was
        // recorded, because layout must still learn of the node.
        add_structural_change(context.generated, element, {.kind = child_list::kAdded, .a = id});
        continue;
      }
      record_style_change(document, id, old->style, context.changes, context.rules.differences.get());
      // Checked apart from the style: the same style with new text records no style change, yet
      // the content differs.
      if (document.node(id)->kind.text != old->text) {
        add_structural_change(context.generated, element, {.kind = child_list::kChildrenChanged, .a = id});
      }
    }
  }
  for (const GeneratedChild& old : before) {
    if (std::ranges::find(now, old.id) != now.end()) continue;
    // Pushed directly because record_style_change fails on an id that is no longer in the
    // document.
    context.changes.push_back(StyleChange{old.style, css::SharedStyle(), old.id});
    add_structural_change(context.generated, element, {.kind = child_list::kRemoved, .a = old.id});
  }
}

// Counts the ancestors: 0 for a node without a parent, 1 for its children.
std::size_t depth_of(const ViewDocument& document, NodeId id) {
  std::size_t depth = 0;
  for (std::optional<NodeId> up = document.parent(id); up; up = document.parent(*up)) ++depth;
  return depth;
}

}  // namespace

// Collects the ancestors from the inside out, then replays them from the outermost, since the
// carry at each level builds on the one above. For a span in a p in a body the replay runs body,
// then p; the span's own style is left out, as the walk starting there applies it.
DecorationCarry propagated_decoration(const ViewDocument& document, NodeId id) {
  std::vector<const ViewNode*> chain;
  for (std::optional<NodeId> up = document.parent(id); up; up = document.parent(*up)) {
    const ViewNode* node = document.node(*up);
    if (node == nullptr) break;
    chain.push_back(node);
  }
  DecorationCarry carry = kNoDecorationCarry;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const css::ComputedStyle& style = *(*it)->computed_style;
    // An ancestor that is not an element passes the carry on unchanged.
    if (!(*it)->kind.is_element()) continue;
    carry = carry_for_children(style, carry);
  }
  return carry;
}

void record_style_change(const ViewDocument& document, NodeId id, const css::SharedStyle& old_style,
                         std::vector<StyleChange>& changes, StylePairMemo* differences) {
  const ViewNode* node = document.node(id);
  // Callers must pass only nodes still present; a missing one is treated as a broken invariant,
  // not skipped.
  if (node == nullptr) base::invariant_failed("node present after restyle");
  // Two handles on one record cannot differ, which spares both the memo lookup and the field
  // comparison.
  if (old_style.shares_record_with(node->computed_style)) return;
  // The damage bits are 0 exactly when the records are equal, so one comparison both tells and keeps them.
  std::uint32_t bits = 0;
  if (const std::optional<std::uint32_t> known =
          differences != nullptr ? differences->find(old_style, node->computed_style) : std::nullopt) {
    bits = *known;
  } else {
    bits = diff_styles(*old_style, *node->computed_style);
    // A result of 0 is stored too, so equal pairs are also found in the memo next time.
    if (differences != nullptr) differences->add(old_style, node->computed_style, bits);
  }
  if (bits == 0) return;
  changes.push_back(StyleChange{.old_style = old_style, .new_style = node->computed_style, .node = id, .bits = bits});
}

void restyle_pass(NodeId id, RestyleContext& context, DecorationCarry decoration) {
  ViewDocument& document = context.document;
  struct Visit {
    NodeId id;
    DecorationCarry carry;
  };
  // An explicit stack: documents can nest deeper than the call stack.
  std::vector<Visit> work{{id, decoration}};
  while (!work.empty()) {
    const Visit visit = work.back();
    work.pop_back();
    // The insert answers true when the id was already there. Skipping the node skips its subtree
    // as well, and the set outlives a single root's walk.
    if (context.visited.insert(visit.id)) continue;
    const ViewNode* node = document.node(visit.id);
    if (node == nullptr) continue;
    // A copy of the handle, taken before the styler gives the node a new style.
    const css::SharedStyle old_style = node->computed_style;
    DecorationCarry children_carry = visit.carry;
    if (node->kind.is_text()) {
      if (context.styler.style_text(visit.id, visit.carry)) {
        // The style is computed afresh: the gradient layout painted the text with comes back from its ancestor.
        refresh_text_gradient(document, context.paint, visit.id);
        record_style_change(document, visit.id, old_style, context.changes, context.rules.differences.get());
      }
      continue;
    }
    if (node->kind.is_element()) {
      // Holds on to the former style for as long as the context lives, even if no change gets
      // recorded.
      context.kept.push_back(old_style);
      const std::vector<GeneratedChild> generated = generated_before(document, visit.id);
      // Returns the carry for the children, which replaces the one this node received; nodes that
      // are neither text nor element hand theirs down as it is.
      children_carry = context.styler.style_element(visit.id, visit.carry);
      record_style_change(document, visit.id, old_style, context.changes, context.rules.differences.get());
      record_generated_changes(document, visit.id, generated, context);
    }
    // Generated children come back here as text of the element: `style_text` leaves them to their element.
    const std::vector<NodeId>& children = document.node(visit.id)->children;
    // Pushed last to first because the stack pops from the end: children 1, 2, 3 are then visited
    // in that order, each with its subtree before the next.
    for (auto it = children.rbegin(); it != children.rend(); ++it) work.push_back({*it, children_carry});
  }
}

std::vector<NodeId> widen_restyle_roots(const ViewDocument& document, std::span<const NodeId> roots,
                                        const RestyleRuleSet& rules) {
  if (roots.empty()) return {};
  // With relational rules a change can affect elements outside its own subtree, so the given roots
  // give way to the document root.
  if (rules.relational) {
    if (!document.contains(document.root)) return {};
    return {document.root};
  }
  NodeIdSet chosen;
  std::vector<std::pair<std::size_t, NodeId>> ordered;
  for (NodeId root : roots) {
    if (!document.contains(root)) continue;
    if (rules.sibling_dependent) {
      // Restyling from the parent takes in the siblings. Roots 8 and 9 under parent 4 both become
      // 4, and the set below keeps it once; a root without a parent stands for itself.
      if (const auto parent = document.parent(root)) root = *parent;
    }
    if (!chosen.insert(root)) ordered.emplace_back(depth_of(document, root), root);
  }
  // Pairs compare by depth first and then by id, so outer roots come first and the order is
  // repeatable.
  std::ranges::sort(ordered);
  std::vector<NodeId> out;
  for (const auto& [depth, root] : ordered) {
    bool covered = false;
    // Looks for another chosen root above this one; if 4 and its descendant 12 are both chosen,
    // only 4 is returned.
    for (std::optional<NodeId> up = document.parent(root); up && !covered; up = document.parent(*up)) {
      covered = chosen.contains(*up);
    }
    if (!covered) out.push_back(root);
  }
  return out;
}

std::vector<StyleChange> restyle_document(ViewDocument& document, PaintTable& paint,
                                          std::span<const NodeId> style_roots, bool full_restyle,
                                          bool sheets_changed, Viewport viewport, RestyleRecord& record) {
  // Leaves before the rules are fetched, so the record is untouched when there is nothing to
  // restyle.
  if (style_roots.empty() && !full_restyle) return {};
  const std::shared_ptr<const RestyleRuleSet> rules = document_restyle_rules(document, viewport, sheets_changed);
  // Shares ownership with the record, so the rule set stays alive after this call.
  record.rules = rules;
  std::vector<NodeId> roots;
  if (full_restyle) {
    // The keyframes are exported only on a full restyle; a partial one keeps the document's
    // present animations.
    document.animations = export_ir_animations(rules->sheet.keyframes);
    if (document.contains(document.root)) roots.push_back(document.root);
  } else {
    roots = widen_restyle_roots(document, style_roots, *rules);
  }
  std::vector<StyleChange> changes;
  CascadeStats stats;
  LiveTreeStyler styler(document, rules->sheet, rules->viewport, stats, rules->memo.get());
  RestyleContext context{document, paint, *rules, styler, record.visited, changes, record.generated, {}};
  // The returned partial roots do not lie inside one another, so the ancestors read for the
  // decoration are not restyled by another walk of this loop.
  for (const NodeId root : roots) restyle_pass(root, context, propagated_decoration(document, root));
  return changes;
}

}  // namespace morva::web
