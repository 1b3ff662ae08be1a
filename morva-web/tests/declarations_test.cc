// Declaration blocks, !important, shorthand expansion and the value writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "morva-web/style/sheet/declaration.h"
#include "morva-web/style/values/calc.h"
#include "morva-web/util/declaration_split.h"

namespace morva::web {
namespace {

using Pieces = std::vector<std::string_view>;

// Joins each declaration as name=value so that a whole block can be compared at once. It runs both
// stages: parse_declaration_block cuts the block into pieces, and next_declaration turns pieces
// into pairs. The pieces are views, so the text is copied into strings before it is returned.
std::vector<std::string> pairs_of(std::string_view block) {
  const Pieces pieces = parse_declaration_block(block);
  std::vector<std::string> pairs;
  std::size_t cursor = 0;
  // The cursor carries the position between calls. Pieces that hold no declaration are skipped
  // inside next_declaration, so one call may move past several pieces, and an empty result ends
  // the loop.
  while (const auto pair = next_declaration(pieces, &cursor)) {
    pairs.push_back(std::string(pair->name) + "=" + std::string(pair->value));
  }
  return pairs;
}

TEST(DeclarationBlock, CutsOnlyAtTopLevelSemicolons) {
  EXPECT_EQ(parse_declaration_block("color: red; background: url(a;b.png); content: 'x;y'"),
            (Pieces{"color: red", " background: url(a;b.png)", " content: 'x;y'"}));
  // The two stages differ here: the cut keeps an empty piece after the last semicolon, and reading
  // pairs drops it.
  EXPECT_EQ(parse_declaration_block("a: b;"), (Pieces{"a: b", ""}));
  EXPECT_EQ(pairs_of("a: b;"), (std::vector<std::string>{"a=b"}));
  // The escaped quote must not close the string. If it did, the final quote would open a new
  // string and swallow the semicolon before b.
  EXPECT_EQ(parse_declaration_block(R"(a: 'it\'s'; b: c)"), (Pieces{R"(a: 'it\'s')", " b: c"}));
  EXPECT_EQ(parse_declaration_block(""), (Pieces{""}));

  // Data URLs keep their ";base64," whether quoted or not, and an apostrophe inside an unquoted url()
  // does not open a string that would swallow the rest of the block.
  EXPECT_EQ(pairs_of("background: url(data:image/png;base64,iVBORw0KGgo=); color: red"),
            (std::vector<std::string>{"background=url(data:image/png;base64,iVBORw0KGgo=)", "color=red"}));
  // Inside the double quotes, the semicolon, the single quotes and the angle brackets are all
  // plain text.
  EXPECT_EQ(pairs_of("mask: url(\"data:image/svg+xml;utf8,<svg xmlns='x'/>\"); color: red"),
            (std::vector<std::string>{"mask=url(\"data:image/svg+xml;utf8,<svg xmlns='x'/>\")", "color=red"}));
  EXPECT_EQ(pairs_of("background: url(data:text/plain;base64,it's); color: red"),
            (std::vector<std::string>{"background=url(data:text/plain;base64,it's)", "color=red"}));
  // Functions and every kind of block are opaque; comments hide their semicolons and colons.
  EXPECT_EQ(pairs_of("--x: {a; b}; grid-area: [a;b]; y: f(1;2)"),
            (std::vector<std::string>{"--x={a; b}", "grid-area=[a;b]", "y=f(1;2)"}));
  EXPECT_EQ(pairs_of("/* a; b: c */ color /* x */ : /* y */ red /* z */; top: 0"),
            (std::vector<std::string>{"color=red", "top=0"}));
}

TEST(DeclarationBlock, SplitsEachDeclarationAtItsFirstColon) {
  // Piece by piece: an empty name is dropped, as is a piece with no colon. An empty value is kept.
  // In a:b:c the later colon belongs to the value, and a custom property keeps its letter case
  // while the spaces around it go. The empty pieces at the end yield nothing.
  EXPECT_EQ(pairs_of(": red; color red; color:; a:b:c; --MyVar : 1px ;;"),
            (std::vector<std::string>{"color=", "a=b:c", "--MyVar=1px"}));
  EXPECT_EQ(pairs_of("content: \"a:b\"; x: y"), (std::vector<std::string>{"content=\"a:b\"", "x=y"}));
}

TEST(SplitImportant, ReadsNamesValuesAndTheImportantMarker) {
  struct Case {
    std::string_view block;
    std::vector<Declaration> expected;
  };
  // Each row gives name, value and the important flag. Ordinary names come back in lower case,
  // while --MyVar keeps its case. A repeated marker is stripped completely, and a marker with
  // nothing before it still gives a declaration, with an empty value. Pieces without a colon give
  // none.
  const Case cases[] = {
      {"COLOR: Red !important", {{"color", "red", true}}},
      {"--MyVar: 1px", {{"--MyVar", "1px", false}}},
      {"color: red ! important", {{"color", "red ! important", false}}},
      {"color: red !IMPORTANT", {{"color", "red", true}}},
      {"color: red!important!important", {{"color", "red", true}}},
      {"color: !important", {{"color", "", true}}},
      {"a:b:c", {{"a", "b:c", false}}},
      {";;", {}},
      {"justtext", {}},
      {"Margin-Top: 0; -WebKit-Box: x", {{"margin-top", "0", false}, {"-webkit-box", "x", false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_important(c.block), c.expected) << c.block;
}

// Puts the pairs in name order so a comparison doesn't depend on the order in which expansion
// emits them. The expected lists must therefore be written alphabetically, for example bottom,
// left, right, top for margin. The parameter is taken by value, so the caller's list isn't
// reordered.
std::vector<LonghandPair> sorted(std::vector<LonghandPair> pairs) {
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// Values are read with their keywords, units and function names in lower case; strings, url() contents, "--"
// names and author-chosen names keep their letter case.
TEST(SplitImportant, LowersKeywordCaseButKeepsNamesAndStrings) {
  struct Case {
    const char* block;
    const char* value;
  };
  // What is lowered depends on the property, not just on the word. SERIF stays as typed in
  // font-family, where it could be part of a name, while BOLD in font is a keyword and is lowered.
  // A single value can mix both: in animation-name, Fade is kept and NONE becomes none. Bracketed
  // grid line names, the name inside var() and the path inside url() keep their case, although the
  // function names around them are lowered.
  const std::vector<Case> cases = {
      {"Display: BLOCK", "block"},
      {"width: CALC(10PX + 2EM)", "calc(10px + 2em)"},
      {"color: #ABCDEF", "#abcdef"},
      {"margin: -1.5PX AUTO", "-1.5px auto"},
      {"background: URL(Images/A.PNG) NO-REPEAT", "url(Images/A.PNG) no-repeat"},
      {"background-image: url( \"X/Y.png\" ), LINEAR-GRADIENT(RED, Blue)",
       "url( \"X/Y.png\" ), linear-gradient(red, blue)"},
      {"color: VAR(--Main-Color, RED)", "var(--Main-Color, red)"},
      {"--Theme: BIG Value", "BIG Value"},
      {"quotes: \"A\" \"B\"", "\"A\" \"B\""},
      {"font-family: Open Sans, SERIF", "Open Sans, SERIF"},
      {"counter-reset: Chapter 2", "Chapter 2"},
      {"font: BOLD 700 12PX/NORMAL \"My Font\", Helvetica", "bold 700 12px/normal \"My Font\", Helvetica"},
      {"font: CAPTION", "caption"},
      {"animation: Fade-Out 2S EASE-IN-OUT INFINITE", "Fade-Out 2s ease-in-out infinite"},
      {"animation-name: Fade, NONE", "Fade, none"},
      {"animation-direction: ALTERNATE", "alternate"},
      {"grid-template-columns: [Left] MINMAX(10PX, 1FR) [Right]", "[Left] minmax(10px, 1fr) [Right]"},
      {"grid-row: Header-Start / SPAN 2", "Header-Start / span 2"},
      {"grid-auto-flow: ROW DENSE", "row dense"},
      {"container: Sidebar / INLINE-SIZE", "Sidebar / inline-size"},
      {"content: COUNTER(Item) \" A\"", "COUNTER(Item) \" A\""},
  };
  for (const Case& c : cases) {
    const std::vector<Declaration> declarations = split_important(c.block);
    // Stops before the element access below if a block yields no declaration or more than one.
    ASSERT_EQ(declarations.size(), 1U) << c.block;
    EXPECT_EQ(declarations[0].value, c.value) << c.block;
  }
}

TEST(ExpandShorthand, UsesTheFixedTablesThenTheRegistry) {
  const PropertyRegistry& registry = shared_property_registry();
  struct Case {
    std::string_view name;
    std::string_view value;
    std::vector<LonghandPair> expected;
  };
  // A pair shorthand gives its first value to the start side and its second to the end side; a
  // single value serves both. calc(1px + 2px) counts as one value despite its spaces. A value
  // holding var() stays under the shorthand's own name, because it can't be divided until the
  // variable is known. The four margin values go to top, right, bottom and left, and a fifth
  // leaves the declaration unexpanded. Longhands from the registry come back rewritten, such as 0
  // as 0px and red as #ff0000ff, while the border-block-color row keeps red as typed.
  const Case cases[] = {
      {"--MyVar", "a b", {{"--MyVar", "a b"}}},
      {"color", "red", {{"color", "red"}}},
      {"scroll-margin-block", "4px", {{"scroll-margin-block-end", "4px"}, {"scroll-margin-block-start", "4px"}}},
      {"scroll-margin-block", "4px 8px", {{"scroll-margin-block-end", "8px"}, {"scroll-margin-block-start", "4px"}}},
      {"scroll-margin-block",
       "calc(1px + 2px)",
       {{"scroll-margin-block-end", "calc(1px + 2px)"}, {"scroll-margin-block-start", "calc(1px + 2px)"}}},
      {"scroll-margin-block", "", {{"scroll-margin-block", ""}}},
      {"border-block-color", "red blue", {{"border-bottom-color", "blue"}, {"border-top-color", "red"}}},
      {"border-inline", "1px solid red", {{"border-left", "1px solid red"}, {"border-right", "1px solid red"}}},
      // A border side is a shorthand of its own: both sides take the whole value.
      {"border-inline", "2px dashed", {{"border-left", "2px dashed"}, {"border-right", "2px dashed"}}},
      {"border-block", "thin", {{"border-bottom", "thin"}, {"border-top", "thin"}}},
      {"border-start-end-radius", "4px", {{"border-top-right-radius", "4px"}}},
      {"border-inline-end-style", "dotted", {{"border-right-style", "dotted"}}},
      {"transition", "var(--t)", {{"transition", "var(--t)"}}},
      {"background", "var(--bg) no-repeat", {{"background", "var(--bg) no-repeat"}}},
      {"border-top",
       "10vw solid red",
       {{"border-top-color", "#ff0000ff"}, {"border-top-style", "solid"}, {"border-top-width", "10vw"}}},
      {"margin", "0 auto 5% 1.5em", {{"margin-bottom", "5%"}, {"margin-left", "1.5em"}, {"margin-right", "auto"},
                                     {"margin-top", "0px"}}},
      {"margin", "inherit", {{"margin-bottom", "inherit"}, {"margin-left", "inherit"}, {"margin-right", "inherit"},
                             {"margin-top", "inherit"}}},
      {"margin", "1px 2px 3px 4px 5px", {{"margin", "1px 2px 3px 4px 5px"}}},
      {"border-block-start", "1px", {{"border-block-start", "1px"}}},
      {"nope", "x", {{"nope", "x"}}},
  };
  // Only the actual result is sorted, so a row whose expected list is out of order fails even when
  // the expansion is right.
  for (const Case& c : cases) {
    EXPECT_EQ(sorted(expand_shorthand(registry, c.name, c.value)), c.expected) << c.name << ": " << c.value;
  }
  // "transition: opacity 1s" goes on to the registry.
  EXPECT_GT(expand_shorthand(registry, "transition", "opacity 1s").size(), 1u);
}

// What the sheet keeps is what the cascade can apply: each property with values its applier reads and values it
// would have turned into its initial value or left alone.
TEST(AcceptsDeclaration, KeepsWhatThePropertyAppliesAndRefusesTheRest) {
  const PropertyRegistry& registry = shared_property_registry();
  struct Case {
    std::string_view name;
    std::vector<std::string_view> kept;
    std::vector<std::string_view> refused;
  };
  // Refusals depend on the property: min-content suits width but not top. A bare 50 has no unit,
  // min(10px,) lacks an argument after its comma, and adding 1 to a length inside calc() mixes
  // types. A font needs a family, so 12px alone is refused. For color, inherit, REVERT, var() and
  // env() are kept although none of them names a colour yet, since they resolve later.
  const Case cases[] = {
      {"width",
       {"50px", "auto", "10%", "calc(50% - 1em)", "min-content", "MAX-CONTENT", "fit-content", "min(10px, 5%)",
        "clamp(1px, 50%, 3px)", "calc(min(10px, 5%) + 1px)", "1in"},
       {"foo", "", "50", "min(10px,)", "calc(min(10px, 5%) + 1)"}},
      {"max-height", {"none", "min-content", "max(10px, 2em)"}, {"nothing"}},
      {"top", {"auto", "7px", "-5%", "min(10%, 300px)", "max(1em, 5px)", "clamp(1px, 2%, 3px)"}, {"foo", "min-content"}},
      {"inset", {"min(10%, 3px) 2px"}, {"1px foo"}},
      {"flex-basis", {"content", "auto", "max-content", "10px"}, {"bar"}},
      {"position", {"absolute", "sticky"}, {"middle", "absolute fixed"}},
      {"display", {"flex", "-webkit-box"}, {"sideways"}},
      {"margin", {"0 auto", "1px 2px 3px 4px"}, {"1px 2px 3px 4px 5px", "wide"}},
      {"border-top-color", {"red", "currentcolor", "currentColor"}, {"redish"}},
      {"border-block-start-width", {"2px"}, {"wide"}},
      {"border-inline-style", {"solid dashed"}, {"solid wavy"}},
      {"font", {"12px serif", "italic small-caps bold 16px/2 cursive", "condensed 12px serif", "caption"}, {"12px"}},
      {"color", {"red", "inherit", "REVERT", "var(--c)", "env(safe-area-inset-top)"}, {"reddish"}},
      // Custom properties, text-applied and unknown names keep any value.
      {"--x", {"anything at all", ""}, {}},
      {"grid-template-columns", {"repeat(2, 1fr)", "junk"}, {}},
      {"zoom", {"2", "junk"}, {}},
  };
  for (const Case& c : cases) {
    for (const std::string_view value : c.kept) {
      EXPECT_TRUE(accepts_declaration(registry, c.name, value)) << c.name << ": " << value;
    }
    // An empty refused list makes this loop do nothing, which is how the rows for names that keep
    // any value are written.
    for (const std::string_view value : c.refused) {
      EXPECT_FALSE(accepts_declaration(registry, c.name, value)) << c.name << ": " << value;
    }
  }
}

TEST(SerializePropertyValue, WritesTextThatReadsBack) {
  using Kind = CalcNode::Kind;
  // The two trees differ in where the product sits. Here it is on top of a sum, so the text needs
  // parentheses; in the next tree it is an operand of the sum, and precedence alone keeps 1px +
  // 2em * 3 correct.
  const CalcNode sum_then_product = CalcNode::mul(CalcNode::add(CalcNode::px(1), CalcNode::px(2)), 3);
  const CalcNode mixed = CalcNode::add(CalcNode::px(1), CalcNode::mul(CalcNode::leaf(Kind::Em, 2), 3));
  struct Case {
    PropertyValue value;
    std::string_view text;
  };
  // Infinity has no plain CSS number, so it is written as the largest finite float, in full digits
  // without an exponent. The float nearest 0.1 is written in short form instead of showing its
  // binary rounding error. Colours have two hex digits per channel with alpha included even when
  // opaque: 0, 10, 171, 128 gives 00, 0a, ab, 80.
  const Case cases[] = {
      {css::Length::px(12.5f), "12.5px"},
      {css::Length::zero(), "0px"},
      {css::Length::of(css::LengthUnit::Vmax, 3), "3vmax"},
      {css::Length::px(std::numeric_limits<float>::infinity()), "340282346638528859811704183484516925440px"},
      {PropertyValue::Percentage{50}, "50%"},
      {PropertyValue::Number{1.0f}, "1"},
      {PropertyValue::Number{0.1f}, "0.1"},
      {PropertyValue::Auto{}, "auto"},
      {PropertyValue::Keyword{"solid"}, "solid"},
      {css::Color::rgba(255, 0, 0), "#ff0000ff"},
      {css::Color::rgba(0, 10, 171, 128), "#000aab80"},
      {PropertyValue::Calc{mixed}, "calc(1px + 2em * 3)"},
      {PropertyValue::Calc{sum_then_product}, "calc((1px + 2px) * 3)"},
      {PropertyValue::Clamp(CalcNode::leaf(Kind::Rem, 1), CalcNode::leaf(Kind::Vw, 2), CalcNode::leaf(Kind::Rem, 3)),
       "clamp(1rem, 2vw, 3rem)"},
      // An operation inside clamp() is written in calc(), which is how clamp() reads it.
      {PropertyValue::Clamp(CalcNode::leaf(Kind::Rem, 1), mixed, CalcNode::px(3)),
       "clamp(1rem, calc(1px + 2em * 3), 3px)"},
      {PropertyValue::Inherit{}, "inherit"},
      {PropertyValue::Initial{}, "initial"},
      {PropertyValue::Unset{}, "unset"},
  };
  for (const Case& c : cases) EXPECT_EQ(serialize_property_value(c.value), c.text);
  const PropertyValue clamp(PropertyValue::Clamp(CalcNode::leaf(Kind::Rem, 1), mixed, CalcNode::px(3)));
  // Comparing parsed values, not only text, shows that the calc() placed around the middle
  // argument disappears again on reading and the same tree comes back.
  EXPECT_EQ(parse_clamp(serialize_property_value(clamp)), clamp);
}

// Parentheses appear where the tree has a sum or difference right of another or inside a product, so each
// text reads back as the same tree.
TEST(SerializeCalcExpression, ParenthesisesWhereTheTreeNeedsIt) {
  using Kind = CalcNode::Kind;
  // The three leaves have different units and numbers, so each operand can be recognised in the
  // output and a swapped or regrouped one shows.
  const CalcNode em = CalcNode::leaf(Kind::Em, 1);
  const CalcNode vw = CalcNode::leaf(Kind::Vw, 2);
  const CalcNode rem = CalcNode::leaf(Kind::Rem, 3);
  struct Case {
    CalcNode tree;
    std::string_view text;
  };
  // Operators of equal rank group to the left when read. Without parentheses, 1em - (2vw + 3rem)
  // would become (1em - 2vw) + 3rem, a different value. 1em + (2vw - 3rem) would keep its value
  // but not its tree, so it is parenthesised as well. Sums nested on the left and the chain 1em /
  // 2 * 4 already read back in the right grouping and need none.
  const Case cases[] = {
      {CalcNode::sub(em, CalcNode::add(vw, rem)), "1em - (2vw + 3rem)"},
      {CalcNode::sub(em, CalcNode::sub(vw, rem)), "1em - (2vw - 3rem)"},
      {CalcNode::add(em, CalcNode::sub(vw, rem)), "1em + (2vw - 3rem)"},
      {CalcNode::sub(CalcNode::sub(em, vw), rem), "1em - 2vw - 3rem"},
      {CalcNode::div(CalcNode::sub(CalcNode::percent(100), rem), 3), "(100% - 3rem) / 3"},
      {CalcNode::mul(CalcNode::div(em, 2), 4), "1em / 2 * 4"},
      {CalcNode::sub(em, CalcNode::mul(CalcNode::add(vw, rem), 2)), "1em - (2vw + 3rem) * 2"},
  };
  for (const Case& c : cases) {
    const std::string text = serialize_calc_expression(c.tree);
    EXPECT_EQ(text, c.text);
    // The serializer returns the bare expression, so the calc() wrapper has to be added before the
    // text can be parsed as a value.
    const auto back = parse_length_percentage("calc(" + text + ")");
    ASSERT_TRUE(back.has_value()) << text;
    // get_if gives null when the value holds another alternative, so this also checks that the
    // parser kept an expression and didn't reduce it to a plain length.
    const auto* calc = back->get_if<PropertyValue::Calc>();
    ASSERT_NE(calc, nullptr) << text;
    // The debug text stands in for the tree, so a changed grouping is caught as well as a changed
    // number.
    EXPECT_EQ(calc_debug_text(calc->tree), calc_debug_text(c.tree)) << text;
  }
}

// A long sum whose second half is in parentheses is within the reader's depth only as it was grouped; written
// flattened it would not read again.
TEST(SerializeCalcExpression, ALongGroupedSumReadsBackAsWritten) {
  // Builds a sum of 100 terms: 1px followed by 99 times 1%.
  std::string half = "1px";
  for (int i = 0; i < 99; ++i) half += " + 1%";
  // Grouped to the left, the first 100 terms and the addition that joins the second half nest 100
  // additions deep, and the parenthesised half adds its 99 on a separate branch. Flattened, the
  // same 200 terms would nest 199 deep.
  const auto value = parse_length_percentage("calc(" + half + " + (" + half + "))");
  ASSERT_TRUE(value.has_value());
  const std::string written = serialize_property_value(*value);
  const auto again = parse_length_percentage(written);
  ASSERT_TRUE(again.has_value()) << written;
  // Writing the reread value must give the same text again, so repeated round trips neither add
  // nor lose parentheses.
  EXPECT_EQ(serialize_property_value(*again), written);
}

TEST(ExpandDeclaration, SubstitutesThenParsesEachLonghand) {
  const PropertyRegistry& registry = shared_property_registry();
  // Custom properties are stored as unparsed text. It takes on a type once it has been substituted
  // into a property and parsed there.
  const CustomPropertyMap custom{{"--c", "red"}, {"--w", "2px"}};

  const LonghandValues margin = expand_declaration(registry, "scroll-margin-block", "10px", custom);
  // Checks the count first, because the lookups below dereference what find returns.
  ASSERT_EQ(margin.size(), 2u);
  EXPECT_EQ(*margin.find("scroll-margin-block-start"), PropertyValue(css::Length::px(10)));
  EXPECT_EQ(*margin.find("scroll-margin-block-end"), PropertyValue(css::Length::px(10)));

  // Twelve is four sides times width, style and colour.
  EXPECT_EQ(expand_declaration(registry, "border", "1px solid red", custom).size(), 12u);

  // Substitution comes before parsing: var(--c) becomes the text red, and that is then read as a
  // colour.
  const LonghandValues color = expand_declaration(registry, "color", "var(--c)", custom);
  ASSERT_EQ(color.size(), 1u);
  EXPECT_EQ(*color.find("color"), PropertyValue(css::Color::rgba(255, 0, 0)));

  // Both inline sides take the whole substituted value.
  const LonghandValues inline_sides = expand_declaration(registry, "border-inline", "var(--w) dashed", custom);
  // Two levels of expansion are at work: border-inline gives border-left and border-right, and
  // each of those splits into its own longhands. The variable therefore has to be replaced before
  // the split, since 2px can't be told apart as a width while it is still var(--w).
  EXPECT_EQ(*inline_sides.find("border-left-width"), PropertyValue(css::Length::px(2)));
  EXPECT_EQ(*inline_sides.find("border-right-width"), PropertyValue(css::Length::px(2)));
  EXPECT_EQ(*inline_sides.find("border-right-style"), *inline_sides.find("border-left-style"));
  // The inline shorthand must leave the block sides absent from the result, not filled with
  // initial values.
  EXPECT_FALSE(inline_sides.contains("border-top-width"));

  // An undefined variable without a fallback makes the whole declaration yield nothing, so callers
  // must be ready for an empty result.
  EXPECT_TRUE(expand_declaration(registry, "color", "var(--missing)", custom).empty());
}

}  // namespace
}  // namespace morva::web
