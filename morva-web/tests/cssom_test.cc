// The script-visible rule list: records, rebuilt texts, rule paths, hidden at-rules and the write-back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "morva-web/dom/build.h"
#include "morva-web/dom/stylesheet_rules.h"
#include "morva-web/style/sheet/style_sheet.h"

namespace morva::web {
namespace {

using Texts = std::vector<std::string>;
using Path = std::vector<std::uint64_t>;

// Goes by visible index, so hidden rules do not appear in the result. Indexes below the count give
// a rule, which is why the pointer is used unchecked.
Texts visible_texts(const std::vector<StyleSheetRule>& rules) {
  Texts texts;
  for (std::size_t i = 0; i < visible_rule_count(rules); ++i) texts.push_back(visible_rule(rules, i)->css_text);
  return texts;
}

// A success becomes a fixed text instead of a call to error() on a result that has none, so an
// unexpected success shows as a readable mismatch.
std::string error_of(const base::Result<std::vector<StyleSheetRule>*>& result) {
  return result ? std::string("(no error)") : result.error().message();
}

// Texts are rebuilt from the parsed rule rather than copied: spacing is normalized, an empty style
// rule becomes "a { }" and @theme appears as a :root rule.
TEST(CssomRecords, StyleAndMediaTexts) {
  std::vector<StyleSheetRule> rules =
      parse_stylesheet_rules("a {} @media (min-width: 1px) { b { color: red } c { margin:0 } } @theme { --c: red }");
  EXPECT_EQ(visible_texts(rules),
            (Texts{"a { }", "@media (min-width: 1px) {\n  b { color: red; }\n  c { margin: 0; }\n}", ":root { --c: red; }"}));
  StyleSheetRule& media = rules[1];
  EXPECT_EQ(media.type_name, "media");
  EXPECT_EQ(media.condition_text, "(min-width: 1px)");
  EXPECT_EQ(media.selector_text, "");
  // The text of a rule is stored, not computed on reading. After the nested list is changed
  // directly, rebuild_css_text has to be called before css_text can reflect it.
  media.rules.clear();
  media.rebuild_css_text();
  EXPECT_EQ(media.css_text, "@media (min-width: 1px) {\n}");

  // A data URL's ";base64," does not cut the declaration.
  EXPECT_EQ(declaration_pairs("background: url(data:image/png;base64,AAA=) ; ; x ; color:red !important"),
            (std::vector<DeclarationTextPair>{{"background", "url(data:image/png;base64,AAA=)"},
                                              {"color", "red !important"}}));
}

// Parses each kind of at-rule in one sheet and checks the texts, the type names and conditions,
// and the nested lists reached by path.
TEST(CssomRecords, AtRulesAreSeenAndHiddenWrappersCountAtTheirLevel) {
  std::vector<StyleSheetRule> rules = parse_stylesheet_rules(
      "@font-face { font-family: x } a{x:y} @supports (display:grid) { b{x:y} @media print { c{x:y} } }"
      "@keyframes k { from { x: y } 50%, TO { x: z } } @layer l { d{x:y} } @layer m, n; @layer { g{x:y} }"
      "@container (min-width: 1px) { e{x:y} } f{x:y} @property --p { syntax: '*' }");
  EXPECT_EQ(visible_texts(rules),
            (Texts{"@font-face { font-family: x; }", "a { x: y; }",
                   "@supports (display:grid) {\n  b { x: y; }\n  @media print {\n    c { x: y; }\n  }\n}",
                   "@keyframes k {\n  0% { x: y; }\n  50%, 100% { x: z; }\n}", "@layer l {\n  d { x: y; }\n}",
                   "@layer m, n;", "@layer {\n  g { x: y; }\n}", "@container (min-width: 1px) {\n  e { x: y; }\n}",
                   "f { x: y; }", "@property --p { syntax: \"*\"; }"}));
  // The sheet has ten visible rules, numbered 0 to 9, so index 10 is one past the end and gives
  // null.
  EXPECT_EQ(visible_rule(rules, 10), nullptr);
  // Indexes 1 and 8 are left out because they are the plain style rules a and f. For the at-rules
  // the condition field also carries names, such as "k" for the keyframes and "m, n" for the layer
  // statement.
  const struct {
    std::size_t index;
    std::string_view type, condition;
  } kinds[] = {{0, "font-face", ""},     {2, "supports", "(display:grid)"}, {3, "keyframes", "k"},
               {4, "layer", "l"},         {5, "layer-statement", "m, n"},    {6, "layer", ""},
               {7, "container", "(min-width: 1px)"}, {9, "property", "--p"}};
  for (const auto& kind : kinds) {
    const StyleSheetRule* rule = visible_rule(rules, kind.index);
    ASSERT_NE(rule, nullptr) << kind.index;
    EXPECT_EQ(rule->type_name, kind.type) << kind.index;
    EXPECT_EQ(rule->condition_text.value_or(""), kind.condition) << kind.index;
  }
  // A font face has no selector, and its style text is the declarations without the surrounding
  // braces.
  EXPECT_EQ(visible_rule(rules, 0)->style_text, "font-family: x;");

  // Rule 2 is the @supports block and entry 1 in it is the @media rule, so the path leads to the
  // list that holds c.
  const auto media = rule_at_path(rules, Path{2, 1});
  ASSERT_TRUE(media) << media.error().message();
  EXPECT_EQ(visible_texts(**media), (Texts{"c { x: y; }"}));
  const auto frames = rule_at_path(rules, Path{3});
  ASSERT_TRUE(frames) << frames.error().message();
  // Keyframes count as a grouping rule, so a path to them yields their two frames. The second one
  // was written "50%, TO" and its selector is normalized to "50%, 100%".
  ASSERT_EQ((*frames)->size(), 2u);
  EXPECT_EQ((**frames)[1].type_name, "keyframe");
  EXPECT_EQ((**frames)[1].selector_text, "50%, 100%");
  EXPECT_EQ(error_of(rule_at_path(rules, Path{0})), "Stylesheet rule at path 0 is not a grouping rule");
}

// Keywords are accepted in any case and with spaces around them. A plain number without a percent
// sign, a value outside 0 to 100 or a trailing comma makes the whole key invalid, even if another
// part of it is fine.
TEST(CssomRecords, KeyframeKeysAreCheckedAndWrittenAsPercentages) {
  const struct {
    std::string_view keys;
    std::optional<std::string> written;
  } cases[] = {
      {"from", "0%"},         {" To ", "100%"},    {"0%,12.5%", "0%, 12.5%"}, {"100%", "100%"},
      {"101%", std::nullopt}, {"50", std::nullopt}, {"-1%", std::nullopt},    {"a%", std::nullopt},
      {"10%,", std::nullopt}, {"%", std::nullopt},  {"1.2.3%", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(keyframe_key_text(c.keys), c.written) << c.keys;
  // A keyframes rule keeps only its valid keyframes.
  const std::vector<StyleSheetRule> rules = parse_stylesheet_rules("@keyframes k { bad { x: y } 20% { x: z } }");
  EXPECT_EQ(rules.front().css_text, "@keyframes k {\n  20% { x: z; }\n}");
}

// The charset rule and the unknown @importx are not visible to scripts, so the import is rule 0
// and the namespace rule 1.
TEST(CssomRecords, ImportAndNamespaceStatementsAreSeenWithTheirText) {
  std::vector<StyleSheetRule> rules = parse_stylesheet_rules(
      "@charset \"utf-8\"; @import url(a.css); @namespace svg url(http://x); @importx y; a{x:y}");
  EXPECT_EQ(visible_texts(rules), (Texts{"@import url(a.css);", "@namespace svg url(http://x);", "a { x: y; }"}));
  ASSERT_EQ(visible_rule_count(rules), 3u);
  EXPECT_EQ(visible_rule(rules, 0)->type_name, "import");
  EXPECT_EQ(visible_rule(rules, 1)->type_name, "namespace");
  // Statement rules have no block to rebuild from, so a rebuild has to leave their text as it was.
  visible_rule(rules, 1)->rebuild_css_text();
  EXPECT_EQ(visible_rule(rules, 1)->css_text, "@namespace svg url(http://x);");
}

// Separates the two failures: an index past the end means no such rule, while an existing rule
// that cannot hold others is not a grouping rule. For 0/2 the walk already stops at rule 0, but
// the message names the full path.
TEST(CssomPaths, ErrorsNameTheWholePath) {
  std::vector<StyleSheetRule> rules = parse_stylesheet_rules("a{x:y} @media print { b{x:y} c{x:y} }");
  EXPECT_EQ(error_of(rule_at_path(rules, Path{0, 2})), "Stylesheet rule at path 0/2 is not a grouping rule");
  EXPECT_EQ(error_of(rule_at_path(rules, Path{1, 5})), "No stylesheet rule at path 1/5");
  EXPECT_EQ(error_of(rule_at_path(rules, Path{7})), "No stylesheet rule at path 7");
  EXPECT_EQ(error_of(rule_at_path(rules, Path{1, 1})), "Stylesheet rule at path 1/1 is not a grouping rule");
  // An empty path gives the top list itself, and a longer one the nested list inside its rule.
  // Both are compared by address, so a caller edits the rules in place and not a copy.
  EXPECT_EQ(*rule_at_path(rules, Path{}), &rules);
  EXPECT_EQ(*rule_at_path(rules, Path{1}), &rules[1].rules);
  EXPECT_EQ(format_rule_path(Path{}), "");
}

// Scripts see the rules a and b of a hidden wrapper as if they stood at its level. An insertion
// lands in the wrapper when it falls between two of its rules, and outside when it falls at either
// edge.
TEST(CssomEdits, InsertionsStayOutsideWrappersAtTheirEdges) {
  // A wrapper scripts do not see, holding rules they see at its level.
  StyleSheetRule wrapper{.type_name = "other",
                         .condition_text = "@container (min-width: 1px)",
                         .rules = parse_stylesheet_rules("a{x:y} b{x:y}"),
                         .hidden = true};
  // The wrapper is put together by hand, so its text has to be built here.
  wrapper.rebuild_css_text();
  std::vector<StyleSheetRule> rules = parse_stylesheet_rules("c{x:y}");
  rules.insert(rules.begin(), std::move(wrapper));
  const StyleSheetRule z = build_style_rule_record("z", "x: y");
  // The visible list starts as a, b, c. Position 1 lies between a and b, which gives a, z, b, c.
  ASSERT_TRUE(insert_visible_rule(rules, 1, z));  // between a and b: inside the layer
  ASSERT_TRUE(insert_visible_rule(rules, 0, z));  // before the layer's first rule: outside it
  ASSERT_TRUE(insert_visible_rule(rules, 4, z));  // after the layer's last rule: outside it
  ASSERT_TRUE(insert_visible_rule(rules, 6, z));  // the end
  // After four insertions there are seven visible rules. Position 7 would still append, but 8 is
  // past the end and is refused.
  EXPECT_FALSE(insert_visible_rule(rules, 8, z));
  EXPECT_EQ(rule_list_sheet_text(rules),
            "z { x: y; }\n@container (min-width: 1px) {\na { x: y; }\nz { x: y; }\nb { x: y; }\n}\nz { x: y; }\nc { x: y; }"
            "\nz { x: y; }");
  // The visible order is now z, a, z, b, z, c, z, so index 3 is b. Six rules remain, which makes
  // index 6 out of range for the next removal.
  ASSERT_TRUE(remove_visible_rule(rules, 3));  // b, inside the layer
  EXPECT_FALSE(remove_visible_rule(rules, 6));
  EXPECT_EQ(visible_rule_count(rules), 6u);
  // The wrapper itself is still there, at position 1 of the real list, after the z placed in front
  // of it.
  EXPECT_EQ(rules[1].css_text.substr(0, 10), "@container");
}

// A page whose first style element holds `sheet`.
struct SheetPage {
  // Parses a full page around the given head content, without any fetched texts, and then finds
  // the style element in it.
  explicit SheetPage(std::string_view head)
      : document(build_view_document("<html><head>" + std::string(head) + "</head><body></body></html>", FetchedTexts{})
                     .document) {
    // Picks the smallest id, so the result does not depend on the order in which the node map is
    // walked. An id of 0 stands for none found yet.
    for (const auto& [id, node] : document.nodes) {
      if (node.tag == TagKind::Style && (style == 0 || id < style)) style = id;
    }
  }
  // Dereferences the lookup without a check, so the head passed in has to contain a style element.
  const StyleSheetBody& body() const { return *document.style_sheet_body(style); }
  ViewDocument document;
  NodeId style = 0;
};

// Takes the rules of a sheet, edits them and writes them back, then checks that the untouched
// at-rules are still in the text and that the text compiles again.
TEST(CssomWriteBack, AtRulesAndDataUrlsSurviveAnEdit) {
  SheetPage page(
      "<style media=\"screen\">@font-face { font-family: F; src: url(f.woff2) } @layer b, a; "
      "@keyframes spin { from { opacity: 0 } to { opacity: 1 } } a { background: url(data:image/png;base64,AAA=) } "
      "@layer a { @supports (display: grid) { p { color: red } } } @property --p { syntax: '*' } "
      "q { color: blue }</style>");
  // This is a copy, so the edits below reach the document when replace_style_sheet_rules is called
  // and not before.
  std::vector<StyleSheetRule> rules = page.body().rules;
  ASSERT_EQ(visible_rule_count(rules), 7u);  // font face, layer statement, keyframes, a, layer a, property, q
  // Removes q, the last of the seven. The insertion at 4 then puts i after a and before layer a,
  // so the count is seven again.
  ASSERT_TRUE(remove_visible_rule(rules, 6));
  ASSERT_TRUE(insert_visible_rule(rules, 4, build_style_rule_record("i", "color: green")));
  ASSERT_TRUE(page.document.replace_style_sheet_rules(page.style, rules));

  // Fetched after the replacement, so the checks run against the new body.
  const StyleSheetBody& body = page.body();
  ASSERT_TRUE(body.body);
  const std::string& text = *body.body;
  for (const std::string_view kept :
       {"@font-face { font-family: F; src: url(f.woff2); }", "@layer b, a;",
        "@keyframes spin {\n  0% { opacity: 0; }\n  100% { opacity: 1; }\n}", "url(data:image/png;base64,AAA=)",
        "@layer a {\n  @supports (display: grid) {\n    p { color: red; }\n  }\n}", "@property --p { syntax: \"*\"; }"}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept << "\nin:\n" << text;
  }
  EXPECT_EQ(text.find("q {"), std::string::npos);
  EXPECT_EQ(body.media, "screen");
  ASSERT_EQ(visible_rule_count(body.rules), 7u);
  EXPECT_EQ(visible_rule(body.rules, 3)->css_text, "a { background: url(data:image/png;base64,AAA=); }");
  EXPECT_EQ(visible_rule(body.rules, 4)->css_text, "i { color: green; }");

  // The written-back text compiles to the same at-rules and layers as before.
  const std::vector<SheetSource> sources{{text, std::nullopt}};
  const StyleSheet sheet = StyleSheet::from_sources(sources, 800, 600);
  EXPECT_EQ(sheet.font_faces.size(), 1u);
  EXPECT_EQ(sheet.keyframes.size(), 1u);
  // The three rules are a, i and p. The rule p sits inside @supports within layer a, and it is
  // still compiled as the last one.
  ASSERT_EQ(sheet.rules.size(), 3u);
  EXPECT_EQ(sheet.rules[2].selector_text, "p");
  EXPECT_EQ(sheet.layer_order[sheet.rules[2].layer], 1u);  // layer a, after b
}

// Writing back an empty list leaves the body without a text, while the media, title, type and
// disabled state of the element are kept.
TEST(CssomWriteBack, EmptyListsAndErrors) {
  SheetPage page("<style media=\"print\" title=\"t\" type=\"text/css\" disabled>a{x:y}</style>");
  ASSERT_TRUE(page.document.replace_style_sheet_rules(page.style, {}));
  EXPECT_EQ(page.body().body, std::nullopt);
  EXPECT_TRUE(page.body().rules.empty());
  EXPECT_EQ(page.body().media, "print");
  EXPECT_EQ(page.body().title, "t");
  EXPECT_EQ(page.body().type_attr, "text/css");
  EXPECT_TRUE(page.body().disabled);

  // The next check depends on id 12 being unused, so this makes sure that it is neither in the
  // tree nor among the detached nodes.
  ASSERT_FALSE(page.document.node(12) || page.document.detached_node(12));
  const auto missing = page.document.replace_style_sheet_rules(12, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "No stylesheet node NodeId(12)");
  // The root exists but is not a style element, so the error differs from the one for a missing
  // node.
  const NodeId body = page.document.root;
  const auto not_a_sheet = page.document.replace_style_sheet_rules(body, {});
  ASSERT_FALSE(not_a_sheet);
  EXPECT_EQ(not_a_sheet.error().message(), "Node NodeId(" + std::to_string(body) + ") is not a stylesheet carrier");
}

}  // namespace
}  // namespace morva::web
