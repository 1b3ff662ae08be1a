// Rule matching: candidates from the rule index, the declarations of matching rules in an interaction
// state, the style attribute, registered-property initial values, pseudo-element rules and media conditions.
#include "morva-web/style/cascade/rule_matching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-web/dom/build.h"
#include "morva-web/dom/parsed_tree_walk.h"

namespace morva::web {
namespace {

// A built page and one parsed sheet for an 800 by 600 viewport, the size its media conditions are
// checked against.
struct Fixture {
  BuiltDocument built;
  StyleSheet sheet;

  Fixture(std::string_view html, std::string css, bool with_environment = true)
      : built(build_view_document(html, FetchedTexts{})) {
    const SheetSource source{std::move(css), std::nullopt};
    sheet = StyleSheet::from_sources(std::span(&source, 1), 800, 600);
    // Without an environment no media condition can hold a rule back, as the last @media print
    // case shows.
    if (!with_environment) sheet.media_environment.reset();
  }

  // Scans the nodes up to the first one whose id attribute matches. A missing id fails the test
  // but returns the root, so the caller still gets an element to work with.
  [[nodiscard]] ViewDocElement element(std::string_view id) const {
    const ViewDocument& doc = built.document;
    for (const auto& [node_id, node] : doc.nodes) {
      if (node.attributes.get("id") == id) return ViewDocElement::at_rest(doc, node_id);
    }
    ADD_FAILURE() << "no element #" << id;
    return ViewDocElement::at_rest(doc, doc.root);
  }

  // "property: value" of each matched declaration, in order.
  [[nodiscard]] std::vector<std::string> collected(std::string_view id, const InteractionState& state = {}) const {
    // Two steps in a fixed order: the index proposes rule numbers, then the match decides which of
    // them apply in this state.
    const ViewDocElement e = element(id);
    std::vector<std::string> out;
    for (const MatchedDeclaration& d : collect_matched_declarations(sheet, e, state, candidate_rule_indices(sheet, e))) {
      out.push_back(d.property + ": " + d.value);
    }
    return out;
  }
};

using Texts = std::vector<std::string>;

TEST(RuleMatching, CandidatesFoldCaseAndTheMatchDecides) {
  const Fixture f(R"(<p id="Main" class="A b">x</p>)", "#Main{color:red} #main{color:blue} .a{top:1px} .b{left:2px} p{width:3px}");
  const std::vector<std::uint32_t> candidates = candidate_rule_indices(f.sheet, f.element("Main"));
  // The index folds case, so #main and .a are candidates for an element with id Main and class A
  // too.
  EXPECT_EQ(candidates, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
  // The match compares case exactly, so #main and .a drop out. The rest stay in sheet order, not
  // in order of specificity.
  EXPECT_EQ(f.collected("Main"), (Texts{"color: red", "left: 2px", "width: 3px"}));
}

TEST(RuleMatching, StyleAttributeComesLastAndRegisteredInitialValuesFirst) {
  const Fixture f(R"(<div id="d" style="color: red !important; width: 10px"></div>)",
                  "@property --gap { syntax: '<length>'; inherits: false; initial-value: 4px }"
                  "@property --inh { syntax: '<length>'; inherits: true; initial-value: 1px }"
                  "div { color: blue }");
  const ViewDocElement e = f.element("d");
  const auto list = collect_matched_declarations(f.sheet, e, {}, candidate_rule_indices(f.sheet, e));
  // --gap, the sheet's blue, then two from the style attribute. --inh adds nothing, because it
  // inherits.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], (MatchedDeclaration{"--gap", "4px", 0, 0, false, false}));
  EXPECT_EQ(list[1].property, "color");
  EXPECT_EQ(list[1].value, "blue");
  // The !important is cut from the value and kept as the fifth field, true here and false for
  // width. The sixth is true for both style attribute entries and false for --gap.
  EXPECT_EQ(list[2], (MatchedDeclaration{"color", "red", kStyleAttributeSpecificity, kRootLayerRank, true, true}));
  EXPECT_EQ(list[3], (MatchedDeclaration{"width", "10px", kStyleAttributeSpecificity, kRootLayerRank, false, true}));
}

// The state filter reads the parsed subject compound: a state named only inside :not() holds nothing back.
TEST(RuleMatching, InteractionRulesApplyOnlyInTheirState) {
  const Fixture f(R"(<a id="l" href="#">x</a>)",
                  "a:hover{color:red} a:focus{top:1px} a:active{left:1px} a:focus-within{right:1px}"
                  "a:focus-visible{bottom:1px} a:not(:hover){width:5px} a:is(:hover){height:6px}");
  // At rest only a:not(:hover) matches; the other six rules each need a state.
  EXPECT_EQ(f.collected("l"), (Texts{"width: 5px"}));
  InteractionState hovered;
  hovered.hovered = true;
  // Hovering drops the :not(:hover) rule and lets in both a:hover and a:is(:hover).
  EXPECT_EQ(f.collected("l", hovered), (Texts{"color: red", "height: 6px"}));
  InteractionState visible;
  visible.focus_visible = true;
  // Each state is a flag of its own: focus_visible alone does not make a:focus match.
  EXPECT_EQ(f.collected("l", visible), (Texts{"bottom: 1px", "width: 5px"}));
}

TEST(RuleMatching, PseudoElementRulesAndMediaConditions) {
  const Fixture f(R"(<p id="p">x</p>)",
                  "p::before{content:'a'} p::after{content:'b'} p:hover::before{content:'c'}"
                  "p::before:hover{content:'d'} @media (min-width: 600px){p{top:1px} p{left:1px}}"
                  "@media (min-width: 600.0px){p{right:1px}} @media (orientation: portrait){p{bottom:1px}}"
                  "@media print{p{width:1px}}");
  const ViewDocElement e = f.element("p");
  const auto before = declarations_for_pseudo(f.sheet, e, css::PseudoElement::Before);
  // Only the plain p::before rule counts at rest. The two with :hover, on either side of the
  // pseudo-element, do not.
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].value, "'a'");
  EXPECT_EQ(declarations_for_pseudo(f.sheet, e, css::PseudoElement::Marker).size(), 0u);
  // 600px and 600.0px are one condition; portrait and print add one each.
  EXPECT_EQ(candidate_media_conditions(f.sheet.rules, candidate_rule_indices(f.sheet, e)).size(), 3u);
  // A print rule never applies while the sheet has an environment; without one every rule applies.
  EXPECT_EQ(f.collected("p"), (Texts{"top: 1px", "left: 1px", "right: 1px"}));
  const Fixture anywhere(R"(<p id="p">x</p>)", "@media print{p{width:1px}}", false);
  EXPECT_EQ(anywhere.collected("p"), (Texts{"width: 1px"}));
}

}  // namespace
}  // namespace morva::web
