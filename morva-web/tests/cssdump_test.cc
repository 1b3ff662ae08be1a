// morva-cssdump: the rule listing, the parse budget through the environment, media queries and the CSSOM list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-base/testing/child_process.h"
#include "morva-base/testing/temp_dir.h"

namespace {

using morva::base::testing::ChildResult;
using morva::base::testing::EnvChanges;
using morva::base::testing::run_child;
using morva::base::testing::TempDir;

// Runs the tool with both environment variables overridden by an entry without a value, so a test
// does not pass a setting of its own by accident. The caller's entries are applied last and
// replace these by name.
ChildResult cssdump(const std::vector<std::string>& args, const EnvChanges& env = {}) {
  EnvChanges quiet = {{"MORVA_CSS_PARSE_TIMEOUT", std::nullopt}, {"MORVA_LOG", std::nullopt}};
  for (const auto& [name, value] : env) quiet[name] = value;
  return run_child(MORVA_CSSDUMP, args, quiet);
}

// The rule lines of `--rules` over a sheet text (the summary line dropped).
std::vector<std::string> rule_lines(const std::string& sheet, const EnvChanges& env = {}) {
  // The directory holds the sheet the tool reads, so it has to live until the run is over.
  TempDir dir;
  const ChildResult run = cssdump({"--rules", dir.write("sheet.css", sheet).string()}, env);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each newline ends one line, and text after the last newline is ignored. For "x\ny\n" the
  // result is "x" and "y".
  for (std::size_t end = run.out.find('\n'); end != std::string::npos; end = run.out.find('\n', start)) {
    lines.push_back(run.out.substr(start, end - start));
    start = end + 1;
  }
  // The last line is the summary. The guard is needed because pop_back on an empty vector is
  // undefined, which could happen if the run failed and printed nothing.
  if (!lines.empty()) lines.pop_back();
  return lines;
}

// Two spaces separate the selector from the columns after it, so a selector with single spaces
// such as "#a.b c" stays whole. With no such gap find returns npos and the full line comes back.
std::string selector_of(const std::string& line) { return line.substr(0, line.find("  ")); }

std::vector<std::string> selectors_of(const std::string& sheet) {
  std::vector<std::string> selectors;
  for (const std::string& line : rule_lines(sheet)) selectors.push_back(selector_of(line));
  return selectors;
}

using Texts = std::vector<std::string>;

// Covers what must not turn into a rule: commented text and an import. It also checks that a
// comment opener inside a quoted string does not swallow the rule after it.
TEST(CssDumpRules, ListsWhatTheSheetCompilesTo) {
  EXPECT_EQ(selectors_of("a{color:red} /* b{color:blue} */ c{x:y}"), (Texts{"a", "c"}));
  EXPECT_EQ(selectors_of("@import url(x.css); a{color:red}"), (Texts{"a"}));
  EXPECT_EQ(selectors_of(R"(a{content:"/*"} b{color:red})"), (Texts{"a", "b"}));
  EXPECT_EQ(rule_lines("@theme{--c:red}"),
            (Texts{":root  specificity=1024 (0,1,0)  layer=0 rank=4294967295  media=all  { --c: red; }"}));
  // The specificity number packs ids, classes and types in steps of 1024. One of each gives
  // 1048576 + 1024 + 1 = 1049601. The 40em of the query is printed as 640px, at 16px per em.
  EXPECT_EQ(rule_lines("@layer base { @media screen and (min-width: 40em) { #a.b c { margin: 0 !important } } }"),
            (Texts{"#a.b c  specificity=1049601 (1,1,1)  layer=1 rank=0  media=screen and (min-width: 640px)  "
                   "{ margin: 0 !important; }"}));
}

// A budget of zero is a valid setting that drops the sheet, yet the tool still exits with 0 and
// prints an empty summary.
TEST(CssDumpRules, AZeroParseBudgetDropsTheSheetWithOneWarning) {
  TempDir dir;
  const std::string sheet = dir.write("sheet.css", "a{x:y} b{x:y}").string();
  const ChildResult run = cssdump({"--rules", sheet}, {{"MORVA_CSS_PARSE_TIMEOUT", "0"}, {"MORVA_LOG", "warn"}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "0 rules, 0 font faces, 0 keyframes, 0 property rules, 1 layers\n");
  const std::string warning = "[morva-web] CSS parse timeout \xE2\x80\x94 stylesheets dropped skipped=1 total=1 rules=0";
  const std::size_t at = run.err.find(warning);
  EXPECT_NE(at, std::string::npos) << run.err;
  // Searching again from one character past the first hit proves that the warning is printed once.
  EXPECT_EQ(run.err.find(warning, at + 1), std::string::npos) << run.err;

  // Signs, spaces, unit suffixes and a number too large for 64 bits are not taken as a zero
  // budget, and neither is the largest 64-bit value: the sheet is parsed and no timeout is logged.
  for (const std::string budget : {"+5", "-5", " 5", "5s", "", "99999999999999999999", "18446744073709551615"}) {
    const ChildResult parsed = cssdump({"--rules", sheet}, {{"MORVA_CSS_PARSE_TIMEOUT", budget}, {"MORVA_LOG", "warn"}});
    // The sheet has two rules and so two rule lines. Skipping past the second newline leaves
    // exactly the summary to compare.
    EXPECT_EQ(parsed.out.substr(parsed.out.find('\n', parsed.out.find('\n') + 1) + 1), "2 rules, 0 font faces, 0 keyframes, 0 property rules, 1 layers\n")
        << budget;
    EXPECT_EQ(parsed.err.find("timeout"), std::string::npos) << budget << ": " << parsed.err;
  }
}

// The same 640px condition is tried on both sides of its limit: 800 matches and 600 does not. A
// malformed viewport, an unreadable sheet and an empty argument list each have to give a nonzero
// exit code.
TEST(CssDumpMedia, PrintsTheConditionAndItsResult) {
  const ChildResult wide = cssdump({"--media", "(min-width: 40em)", "--viewport", "800x600"});
  EXPECT_EQ(wide.out, "condition: (min-width: 640px)\nviewport: 800x600\nmatches: yes\n");
  const ChildResult narrow = cssdump({"--media", "(min-width: 40em)", "--viewport", "600x600"});
  EXPECT_EQ(narrow.out, "condition: (min-width: 640px)\nviewport: 600x600\nmatches: no\n");
  EXPECT_NE(cssdump({"--media", "screen", "--viewport", "wide"}).exit_code, 0);
  EXPECT_NE(cssdump({"--rules", "/nonexistent/sheet.css"}).exit_code, 0);
  EXPECT_NE(cssdump({}).exit_code, 0);
}

// Hidden rules are listed with a dash and take no number, so the property rule after @page is
// number 0. Nested rules are shown by path, such as 2/0 for the first rule in the container.
TEST(CssDumpCssom, NumbersVisibleRulesAndMarksHiddenOnes) {
  TempDir dir;
  const ChildResult run = cssdump({"--cssom", dir.write("sheet.css",
                                                        "@page{margin:0} @property --x{syntax:'*';inherits:false} "
                                                        "a{x:y} @container (x) { b{x:y} } @supports (y) { d{x:y} } "
                                                        "@font-face{font-family:f} @media print { c{x:y} }")
                                                  .string()});
  EXPECT_EQ(run.out,
            "- hidden other \"@page{margin:0}\"\n"
            "0 property \"@property --x { syntax: \\\"*\\\"; inherits: false; }\"\n"
            "1 style \"a { x: y; }\"\n"
            "2 container \"(x)\"\n"
            "  2/0 style \"b { x: y; }\"\n"
            "3 supports \"(y)\"\n"
            "  3/0 style \"d { x: y; }\"\n"
            "4 font-face \"@font-face { font-family: f; }\"\n"
            "5 media \"print\"\n"
            "  5/0 style \"c { x: y; }\"\n");
}

}  // namespace

namespace {

// The media rule starts at 900px, so the same paragraph is a block at width 800 and flex at 1000.
TEST(CssDumpPage, PrintsTheChosenFieldsOfEveryNode) {
  TempDir dir;
  const std::string page = dir.write("page.html", R"(<style>@media (min-width: 900px){p{display:flex}}</style>
      <p id="a" style="opacity:0.5">x</p>)").string();
  const ChildResult narrow = cssdump({page, "--viewport", "800x600", "--fields", "display,opacity"});
  EXPECT_EQ(narrow.exit_code, 0) << narrow.err;
  EXPECT_NE(narrow.out.find(" p  display=\"block\"  opacity=0.5\n"), std::string::npos) << narrow.out;
  // The text node reports opacity 1 although its parent has 0.5, since opacity is not inherited.
  EXPECT_NE(narrow.out.find("#text \"x\"  display=\"inline\"  opacity=1"), std::string::npos) << narrow.out;
  const ChildResult wide = cssdump({page, "--viewport", "1000x600", "--fields", "display"});
  EXPECT_NE(wide.out.find(" p  display=\"flex\"\n"), std::string::npos) << wide.out;

  // An unknown field name ends with exit code 2 and is quoted in the error output.
  const ChildResult unknown = cssdump({page, "--fields", "colour"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.err.find("no computed-style field \"colour\""), std::string::npos) << unknown.err;
}

}  // namespace
