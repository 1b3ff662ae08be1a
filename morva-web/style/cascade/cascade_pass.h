// The cascade pass: every node of a document gets its computed style and the per-node style products that
// later stages read (custom properties, interaction rules, responsive overrides, list-marker style and text,
// and the generated nodes of ::before and ::after).
//
// The style stage walks the live tree (`cascade_live_document`), so a document whose nodes scripts moved is
// styled node for node as it stands. `cascade_document` walks a parse of the page instead, numbering its
// nodes in pre-order as the document builder did; on a freshly built document both walks agree.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-css/selectors/ancestor_filter.h"
#include "morva-css/shared_style.h"
#include "morva-web/style/cascade/element_adapters.h"
#include "morva-web/style/cascade/interaction_rules.h"
#include "morva-web/style/cascade/rule_matching.h"
#include "morva-web/style/sheet/style_sheet.h"
#include "morva-web/style/values/lengths.h"
#include "morva-web/style/values/var_resolve.h"

namespace morva::web {

// The figures of one cascade run.
struct CascadeStats {
  std::uint64_t elements = 0;
  std::uint64_t interaction_nodes = 0;
  std::uint64_t responsive_nodes = 0;
  std::uint64_t interaction_attempt_nodes = 0;
  std::uint64_t hover_attempts = 0;
  std::uint64_t focus_attempts = 0;
  std::uint64_t active_attempts = 0;
  // The times below are taken only when `timed`: two clock readings for every element cost more than the
  // cascade of many of them, and the times are read only for the detail line.
  bool timed = false;
  std::chrono::nanoseconds base{0};
  std::chrono::nanoseconds interaction{0};
  std::chrono::nanoseconds responsive{0};
};

// The cascade detail line the style stage prints for large documents.
[[nodiscard]] std::string cascade_detail_line(const CascadeStats& stats);

// The text decoration an element hands down to the text below it, packed in one word: bits 0-7 the line
// (255: nothing carried), 8-15 the style, 16-47 the colour's bytes.
using DecorationCarry = std::uint64_t;
inline constexpr DecorationCarry kNoDecorationCarry = 255;

// What an element hands its children: its own decoration, nothing across an atomic inline box, else what it
// received.
[[nodiscard]] DecorationCarry carry_for_children(const css::ComputedStyle& style, DecorationCarry received);

// Styles the parsed node, and its subtree, with ids taken from `next_id` in pre-order (elements, text and
// comments take one; other kinds are skipped with their subtree). `tree` numbers the parse for the element
// handles.
void cascade_document(ParsedNode node, const NumberedParsedTree& tree, const css::ComputedStyle* parent_style,
                      const CustomPropertyMap* parent_custom_properties, DecorationCarry carry, NodeId& next_id,
                      CascadeStats& stats, ViewDocument& document, const StyleSheet& sheet, Viewport viewport);

// Styles the live tree under the document's root (generated nodes are restyled through their element).
void cascade_live_document(ViewDocument& document, const StyleSheet& sheet, Viewport viewport, CascadeStats& stats);

// The ancestor filter of a depth-first walk: the elements on the path from the root, each with the keys it
// put in the filter.
class AncestorPath {
 public:
  // Leaves exactly the ancestors of a node whose parent is `parent` on the path.
  void unwind_to(const std::optional<NodeId>& parent);
  // `unwind_to`, and when that empties the path of a node that has a parent element (a walk that starts or
  // resumes below the root), puts that node's ancestor elements on it.
  void enter(const ViewDocument& document, std::optional<NodeId> parent);
  void push(NodeId id, const ViewNode& node);
  [[nodiscard]] const css::AncestorFilter& filter() const { return filter_; }

 private:
  // Each ancestor's keys lie in `keys_` from `first` to the next entry's: one buffer for the whole path, so
  // that putting an element on it allocates nothing once the walk has gone as deep before.
  struct Entry {
    NodeId id;
    std::size_t first;
  };
  std::vector<Entry> path_;
  std::vector<std::uint32_t> keys_;
  css::AncestorFilter filter_;
};

class ElementStyler;

// What the styling of a live tree keeps from one walk to the next over one sheet and viewport (a commit's
// restyles): the resolutions by their inputs, so that an element styled again to a style it had before gets
// the very record it had, and its text the text style it had. Kept with the compiled rules.
class StyleMemo;
[[nodiscard]] std::shared_ptr<StyleMemo> new_style_memo();

// The cascade's per-node work on the live tree, for walks over all of it or over parts of it (a commit's
// restyle). Each call reads the node's live parent, so a walk styles parents before their children; one
// styler serves one walk over an unchanging sheet.
class LiveTreeStyler {
 public:
  LiveTreeStyler(ViewDocument& document, const StyleSheet& sheet, Viewport viewport, CascadeStats& stats,
                 StyleMemo* kept = nullptr);
  ~LiveTreeStyler();
  LiveTreeStyler(const LiveTreeStyler&) = delete;
  LiveTreeStyler& operator=(const LiveTreeStyler&) = delete;

  // Styles the element `id` under its parent element and stores its products on the node: computed style,
  // custom properties, interaction rules, responsive overrides, list marker and the generated children of
  // ::before and ::after. Returns the decoration its children receive; a node that is no element is left
  // alone and passes `carry` on.
  DecorationCarry style_element(NodeId id, DecorationCarry carry);
  // Gives a text node the style its parent element and `carry` make; false, changing nothing, for generated
  // text, a node without a parent element, or a node that is not text.
  bool style_text(NodeId id, DecorationCarry carry);

 private:
  ViewDocument& document_;
  std::unique_ptr<ElementStyler> styler_;
  AncestorPath ancestors_;
};

// The interaction styles of an element whose candidate rules carry `flags` (1 hover, 2 focus, 4 active): the
// difference from its base style in each state the flags ask for.
[[nodiscard]] InteractionRules compute_interaction_rules(const ViewDocElement& element,
                                                         const std::vector<std::uint32_t>& candidates,
                                                         std::uint8_t flags, const css::ComputedStyle& base_style,
                                                         const css::ComputedStyle* parent_style,
                                                         const CustomPropertyMap* parent_custom_properties,
                                                         const StyleSheet& sheet, Viewport viewport,
                                                         const ElementTag& tag);

// The element's style under each media condition among its candidates that changes it.
template <class Element>
[[nodiscard]] std::vector<std::pair<MediaCondition, css::ComputedStyle>> compute_responsive_overrides(
    const Element& element, const std::vector<std::uint32_t>& candidates,
    const std::vector<MatchedDeclaration>& matched, const css::ComputedStyle& base_style,
    const css::ComputedStyle* parent_style, const CustomPropertyMap* parent_custom_properties,
    const StyleSheet& sheet, const std::vector<MediaCondition>& conditions, Viewport viewport,
    const ElementTag& tag);

}  // namespace morva::web
