// The selector parser, printer and specificity.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "morva-css/selectors/parser.h"
#include "morva-css/selectors/printer.h"
#include "morva-css/selectors/specificity.h"

namespace morva::css {
namespace {

// For selectors made of exactly one part. The reference leads into `list`, so callers keep the
// parsed list in a local; a temporary would leave it dangling.
const SimpleSelector& only_simple(const SelectorList& list) {
  EXPECT_EQ(list.selectors.size(), 1u);
  EXPECT_EQ(list.selectors[0].compounds.size(), 1u);
  EXPECT_EQ(list.selectors[0].compounds[0].parts.size(), 1u);
  return list.selectors[0].compounds[0].parts[0];
}

// Each selector prints as given, and the printed text parses to the same tree.
TEST(SelectorPrinter, PrintsTheSerialisedFormAndReadsBackTheSameTree) {
  // A `printed` of "error" is a marker, not expected output: the text must then be refused.
  struct Case {
    std::string_view text;
    std::string_view printed;
  };
  const Case cases[] = {
      {"h1", "h1"},
      {"  DIV  ", "DIV"},
      {"*", "*"},
      {"#a.b c", "#a.b c"},
      {"a>b+c~d e", "a > b + c ~ d e"},
      {"a\t\n>\n b", "a > b"},
      {"h1,h2 , h3", "h1, h2, h3"},
      {"[x=',']", "[x=\",\"]"},
      {"[data-x=ABC i]", "[data-x=\"ABC\" i]"},
      {"[lang|=en s]", "[lang|=\"en\" s]"},
      {"[ a ]", "[a]"},
      {"[a~=b][c^='d'][e$=f][g*=h]", "[a~=\"b\"][c^=\"d\"][e$=\"f\"][g*=\"h\"]"},
      {"[title=\"a\\\"b\"]", "[title=\"a\\\"b\"]"},
      {"svg|rect", "svg|rect"},
      {"*|*", "*|*"},
      {"|p", "|p"},
      {"[*|href]", "[*|href]"},
      {".\\31 0", ".\\31 0"},
      {".a\\.b", ".a\\.b"},
      {"#-\\31 x", "#-\\31 x"},
      {"a:hover:active", "a:hover:active"},
      {"A:HOVER", "A:hover"},
      {"input:focus-within", "input:focus-within"},
      {"a:visited, a:link, :checked, :disabled, :enabled, :focus-visible, :focus",
       "a:visited, a:link, :checked, :disabled, :enabled, :focus-visible, :focus"},
      {":root", ":root"},
      {"p:empty:first-child:last-child:only-child", "p:empty:first-child:last-child:only-child"},
      {"p:first-of-type:last-of-type:only-of-type", "p:first-of-type:last-of-type:only-of-type"},
      {":scope > p", ":scope > p"},
      {":host, :host(.dark)", ":host, :host(.dark)"},
      {"p::before", "p::before"},
      {"p:after", "p::after"},
      {"li::marker", "li::marker"},
      {"::selection", "::backdrop"},
      {"p::first-line, p:first-letter, input::placeholder", "p::backdrop, p::backdrop, input::backdrop"},
      {"p::before:hover", "p::before:hover"},
      {"::slotted(p.x)", "::slotted(p.x)"},
      {"::part(label  icon)", "::part(label icon)"},
      {":is(a, b) :where(.c)", ":is(a, b) :where(.c)"},
      {":not(.a,#b)", ":not(.a, #b)"},
      {"a:has(> img, + p, ~ q, span)", "a:has(> img, + p, ~ q, span)"},
      {":is(::before, a, :bogus)", ":is(a)"},
      {":where()", ":where()"},
      {"li:nth-child(odd)", "li:nth-child(2n+1)"},
      {"li:nth-child(even)", "li:nth-child(2n)"},
      {"li:nth-child( -n + 3 )", "li:nth-child(-n+3)"},
      {"li:nth-last-child(2n-1)", "li:nth-last-child(2n-1)"},
      {"li:nth-of-type(+n)", "li:nth-of-type(n)"},
      {"li:nth-last-of-type(5)", "li:nth-last-of-type(5)"},
      {"li:nth-child(2n+1 of .important, #x)", "li:nth-child(2n+1 of .important, #x)"},
      {"a/**/b", "error"},
      {"INPUT:Required:placeholder-shown, :read-write, :read-only, :optional",
       "INPUT:required:placeholder-shown, :read-write, :read-only, :optional"},
      {":valid:invalid:in-range:out-of-range", ":valid:invalid:in-range:out-of-range"},
      {":default:indeterminate:open", ":default:indeterminate:open"},
      {":any-link:target:defined:user-invalid:popover-open", ":any-link:target:defined:user-invalid:popover-open"},
      {":lang( en-US )", ":lang(en-US)"},
      {":lang(\\*-CH)", ":lang(\\*-CH)"},
      {":dir(RTL):dir(sideways)", ":dir(rtl):dir(sideways)"},
      {"p::-webkit-scrollbar", "p::backdrop"},
      {"input::file-selector-button", "input::backdrop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const auto first = parse_selector_list(c.text);
    if (c.printed == "error") {
      EXPECT_FALSE(first.has_value());
      // There is no tree to print or to read back.
      continue;
    }
    ASSERT_TRUE(first.has_value()) << first.error().message();
    const std::string printed = serialize_selector_list(*first);
    EXPECT_EQ(printed, c.printed);
    const auto second = parse_selector_list(printed);
    ASSERT_TRUE(second.has_value()) << second.error().message();
    // Compares the two trees, not the texts, so anything the printer loses shows up here. What the
    // first parse already dropped, such as ":bogus" inside `:is()`, is in neither tree.
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(serialize_selector_list(*second), printed);
  }
}

TEST(SelectorParser, RejectsMalformedSelectorsAndUnknownPseudoNames) {
  // Several rows mark the edge of something accepted elsewhere: "> a" may start only inside
  // `:has()`, "::before" is dropped by `:is()` but makes `:not()` fail, and "of" belongs to
  // `:nth-child()` and not to `:nth-of-type()`. A sign may not be parted from its n, as in "+ n",
  // though white space around the middle sign is fine.
  const std::string_view invalid[] = {
      "", " ", ",", "a,", ",a", "a,,b", "a >", "> a", "a > > b", "#1", ". a", ".1", "a..b",
      "::bogus", ":bogus", ":bogus()", "::bogus()", ":hover()", "a::before b", "a::before.c", "a::before::after",
      "::before:first-child", ":not(::before)", ":has(:has(a))", ":has()", ":not()", "[a=]", "[a b]", "[a=b c]",
      "[]", "[1]", "a||b", "a{", "a}", "a;", "&", "& .b", ":nth-child(2n+)", ":nth-child(2.5n)", ":nth-child(+ n)",
      ":nth-child(2n + +1)", ":nth-child(n of)", ":nth-of-type(n of p)", ":nth-child()", ":host(a b)",
      "::slotted(a > b)", "::part()", "ns|", "*|", "a|*|b",
      // The state pseudo-classes may not follow a pseudo-element; :lang() and :dir() need their arguments.
      "::before:checked", "p::after:valid", ":lang()", ":lang(en,)", ":lang(1)", ":lang(en fr)", ":lang(en, fr)",
      ":lang('en')", ":lang(*-CH)", ":playing", ":dir()",
      ":dir(ltr rtl)", ":dir('ltr')", ":required()", ":placeholder-shown()", "::-webkit-", ":-webkit-bogus",
      ":nth-child(n-+1)", ":nth-child(n+-1)", ":nth-child(-+n)"};
  for (const std::string_view text : invalid) {
    EXPECT_FALSE(parse_selector_list(text).has_value()) << "accepted " << text;
  }
}

TEST(SelectorParser, ReadsTheAnPlusBMicrosyntax) {
  struct Case {
    std::string_view argument;
    int a;
    int b;
  };
  // The spellings of 2n-1 reach the parser as different tokens: "2n-1" is a single dimension with
  // the unit "n-1", "2n -1" is a dimension and a signed number, and "2n- 1" has the unit "n-"
  // followed by a number without sign. All must give a = 2 and b = -1. A lone number has a = 0,
  // and a lone n has a = 1.
  const Case cases[] = {
      {"odd", 2, 1},   {"EVEN", 2, 0},     {"7", 0, 7},       {"-3", 0, -3},      {"+4", 0, 4},
      {"n", 1, 0},     {"-n", -1, 0},      {"+n", 1, 0},      {"N", 1, 0},        {"3n", 3, 0},
      {"2n+1", 2, 1},  {"2n + 1", 2, 1},   {"2n- 1", 2, -1},  {"2n -1", 2, -1},   {"2n-1", 2, -1},
      {"-n-1", -1, -1}, {"n- 12", 1, -12}, {"+n+5", 1, 5},    {"-2n+3", -2, 3},   {" 2N+1 ", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.argument));
    const auto list = parse_selector_list(":nth-child(" + std::string(c.argument) + ")");
    ASSERT_TRUE(list.has_value()) << list.error().message();
    // `get_if` gives null when the part is of another kind, and its pointer leads into `list`,
    // which stays alive to the end of the loop body.
    const auto* nth = std::get_if<NthSelector>(&only_simple(*list));
    ASSERT_NE(nth, nullptr);
    EXPECT_EQ(nth->a, c.a);
    EXPECT_EQ(nth->b, c.b);
  }
}

// The engine's own pseudo-classes keep their table order; ":root" is the generic tree pseudo-class except
// after a pseudo-element, where it is the engine's.
TEST(SelectorParser, KnowsTheEnginePseudoNames) {
  // The position in this array is the enumerator's value: "root" is 0 and "enabled" is 10. An
  // enumerator added among these, or a changed order, has to be mirrored here.
  const std::string_view classes[] = {"root",   "hover",   "focus", "focus-within", "focus-visible", "active",
                                      "visited", "link", "checked", "disabled", "enabled"};
  for (std::size_t i = 0; i < std::size(classes); ++i) {
    EXPECT_EQ(pseudo_class_from_name(classes[i]), static_cast<PseudoClass>(i));
    EXPECT_EQ(serialized_pseudo_class(static_cast<PseudoClass>(i)), ":" + std::string(classes[i]));
  }
  const auto root = parse_selector_list(":root");
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(only_simple(*root), SimpleSelector(TreePseudoClass::Root));
  const auto after = parse_selector_list("::before:root");
  ASSERT_TRUE(after.has_value());
  // Part 0 is the pseudo-element itself; what follows it stays in the same compound. The result
  // has another type than the lone ":root" above, so the two never compare equal.
  EXPECT_EQ(after->selectors[0].compounds[0].parts[1], SimpleSelector(PseudoClass::Root));

  // Names are matched without regard to case. Five of the eight rows end as Backdrop, so the tree
  // no longer tells those names apart.
  const std::pair<std::string_view, PseudoElement> elements[] = {
      {"before", PseudoElement::Before},      {"after", PseudoElement::After},
      {"marker", PseudoElement::Marker},      {"backdrop", PseudoElement::Backdrop},
      {"selection", PseudoElement::Backdrop}, {"first-line", PseudoElement::Backdrop},
      {"first-letter", PseudoElement::Backdrop}, {"PLACEHOLDER", PseudoElement::Backdrop}};
  for (const auto& [name, element] : elements) {
    const auto list = parse_selector_list("::" + std::string(name));
    ASSERT_TRUE(list.has_value()) << name;
    EXPECT_EQ(only_simple(*list), SimpleSelector(element)) << name;
  }
}

TEST(SelectorSpecificity, CountsAndPacksAsSelectorsLevel4) {
  struct Case {
    std::string_view text;
    Specificity expected;
  };
  // `:is()`, `:not()` and `:has()` add nothing themselves and count as their most specific
  // argument: ":not(.a, div#b)" takes {1, 0, 1} from "div#b". `:where()` counts as zero.
  // `:nth-child()` adds one class besides its list: li gives {0, 0, 1}, the pseudo-class {0, 1, 0}
  // and #y {1, 0, 0}, together {1, 1, 1}. `:host(.dark)` likewise counts both itself and its
  // argument.
  const Case cases[] = {
      {"*", {0, 0, 0}},
      {"#a.b c", {1, 1, 1}},
      {"a:hover:active", {0, 2, 1}},
      {"ul li::marker", {0, 0, 3}},
      {"[href]:link", {0, 2, 0}},
      {":is(#a, .b) span", {1, 0, 1}},
      {":not(.a, div#b)", {1, 0, 1}},
      {"a:has(> img.x)", {0, 1, 2}},
      {":where(#a .b) p", {0, 0, 1}},
      {"li:nth-child(2n of .x, #y)", {1, 1, 1}},
      {"li:nth-of-type(2)", {0, 1, 1}},
      {":host(.dark)", {0, 2, 0}},
      {"::slotted(p)", {0, 0, 2}},
      {"*|* > |p", {0, 0, 1}},
      {"p:lang(en):dir(rtl)", {0, 2, 1}},
      {"input:required:invalid", {0, 2, 1}},
  };
  for (const Case& c : cases) {
    const auto list = parse_selector_list(c.text);
    ASSERT_TRUE(list.has_value()) << c.text;
    EXPECT_EQ(max_specificity(*list), c.expected) << c.text;
  }
  const auto id_class_type = parse_selector_list("#a.b c");
  // Each count takes ten bits, ids highest: 1 << 20 is 1,048,576, 1 << 10 is 1,024, and the type
  // adds 1.
  EXPECT_EQ(max_specificity(*id_class_type).packed(), 1'049'601u);
  // The largest of a list, not the sum.
  EXPECT_EQ(max_specificity(*parse_selector_list("h1, #x, .y")), (Specificity{1, 0, 0}));
  // Each count saturates at 1023 in the packed form, so a huge count never spills into the next one.
  std::string many;
  // Without the limit, 1100 << 10 would pass 1 << 20 and read as one id and 76 classes, outranking
  // a real id.
  for (int i = 0; i < 1100; ++i) many += ".c";
  EXPECT_EQ(max_specificity(*parse_selector_list(many)).packed(), 1023u << 10);
}

// Nesting beyond the tokenizer's block limit never reaches the tree and never exhausts the stack: a
// forgiving :is() drops what lies too deep, anything else fails.
TEST(SelectorParser, DeepNestingIsBounded) {
  // The closing brackets are all present, so depth is the only thing wrong with either text.
  std::string is_text;
  std::string not_text;
  for (int i = 0; i < 100'000; ++i) {
    is_text += ":is(";
    not_text += ":not(";
  }
  is_text += "a";
  not_text += "a";
  for (int i = 0; i < 100'000; ++i) {
    is_text += ')';
    not_text += ')';
  }
  const auto is_list = parse_selector_list(is_text);
  ASSERT_TRUE(is_list.has_value());
  int depth = 0;
  // Steps down through the nested lists in place, without copying any. Each level must hold the
  // next `:is()` as its first part, and the walk ends at the first empty list.
  const SelectorList* level = &*is_list;
  while (!level->selectors.empty()) {
    const auto* logical = std::get_if<LogicalSelector>(&level->selectors[0].compounds[0].parts[0]);
    ASSERT_NE(logical, nullptr);
    level = &logical->list;
    ++depth;
  }
  // The 128th `:is()` is kept with an empty list, since its argument lay too deep and was dropped;
  // the innermost "a" is never reached.
  EXPECT_EQ(depth, 128);
  // `:not()` does not forgive a bad argument, so the failure at the limit passes up through every
  // level to the whole selector.
  EXPECT_FALSE(parse_selector_list(not_text).has_value());

  // At 100 levels the text stays below the limit, so nothing may be lost: the printed form must
  // read back as the same tree.
  std::string within_limit;
  for (int i = 0; i < 100; ++i) within_limit += ":not(";
  within_limit += ".x";
  for (int i = 0; i < 100; ++i) within_limit += ')';
  const auto list = parse_selector_list(within_limit);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(*parse_selector_list(serialize_selector_list(*list)), *list);
}

}  // namespace
}  // namespace morva::css
