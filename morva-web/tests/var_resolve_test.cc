#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "morva-base/testing/log_capture.h"
#include "morva-web/style/values/env_resolve.h"
#include "morva-web/style/values/var_resolve.h"

namespace morva::web {
namespace {

struct Case {
  std::string_view text;
  std::string_view expected;
};

TEST(VarSubstitution, ReplacesReferencesAsText) {
  const CustomPropertyMap properties = {
      {"--a", " 3px"}, {"--init", "INITIAL"}, {"--self", "var(--self)"}, {"--self2", "var(--self2, 2px)"},
      {"--Gap", "1px"}, {"--three", "3px"}};
  const Case cases[] = {
      {"1px var(--a)2px", "1px  3px2px"},  // inserted untrimmed, nothing added around it
      {"var(--missing)", ""},
      {"solid var(--missing) red", "solid  red"},
      {"var(--missing, 4px)", "4px"},
      {"var(--missing,)", ""},
      {"var( --a )", " 3px"},
      {"var(--gap)", ""},  // names compare byte for byte
      {"var(--self, 1px)", ""},  // the inner self-reference has no fallback
      {"var(--self2)", "2px"},
      {"var(--init, 5px)", "5px"},
      {"var(--init)", ""},
      {"var(--missing, rgb(1, 2, 3))", "rgb(1, 2, 3)"},
      {"calc(var(--a", "calc(var(--a"},  // unclosed: left as written
      {"VAR(--a)", "VAR(--a)"},
      {"somevar(--three)", "some3px"},  // a substring match, not a token match
      {"var(--three) var(--three)", "3px 3px"},  // a name leaves the path once substituted
  };
  for (const Case& c : cases) {
    EXPECT_EQ(substitute_var_and_env(c.text, properties), c.expected) << c.text;
  }
}

TEST(VarSubstitution, NestingLimitDeletesReferencesAtLevelSeventeen) {
  CustomPropertyMap properties;
  for (int i = 1; i <= 16; ++i) properties["--p" + std::to_string(i)] = "var(--p" + std::to_string(i + 1) + ")";
  properties["--p17"] = "5px";
  EXPECT_EQ(substitute_var_and_env("var(--p1)", properties), "5px");
  properties["--p17"] = "var(--p18)";
  properties["--p18"] = "6px";
  EXPECT_EQ(substitute_var_and_env("var(--p1)", properties), "");
  properties["--p17"] = "a var(--p18 b";  // unclosed at the deleting level: the rest goes
  EXPECT_EQ(substitute_var_and_env("var(--p1)", properties), "a ");
}

CustomPropertyMap chain_naming_the_next(int times, std::string last) {
  CustomPropertyMap properties;
  for (int i = 1; i <= 16; ++i) {
    std::string value;
    for (int k = 0; k < times; ++k) value += (k ? " " : "") + ("var(--p" + std::to_string(i + 1) + ")");
    properties["--p" + std::to_string(i)] = value;
  }
  properties["--p17"] = std::move(last);
  return properties;
}

TEST(VarSubstitution, BreadthIsCappedAndGivesEmptyText) {
  const CustomPropertyMap four = chain_naming_the_next(4, "");
  base::testing::LogCapture log("morva_web::pipeline::support::properties");
  // Four billion references uncapped: the log line shows where the walk stopped, with no clock in the test.
  EXPECT_EQ(substitute_var_and_env("var(--p1)", four), "");
  EXPECT_NE(log.text().find("var() substitution stopped after 1000000 references"),
            std::string::npos)
      << log.text();

  const CustomPropertyMap two = chain_naming_the_next(2, "1px");
  const std::string out = substitute_var_and_env("var(--p1)", two);
  std::size_t words = 0;
  for (std::size_t pos = 0; (pos = out.find("1px", pos)) != std::string::npos; pos += 3) ++words;
  EXPECT_EQ(words, 65536u);
  EXPECT_EQ(out.size(), 65536u * 4 - 1);
}

TEST(VarSubstitution, OutputCapAppliesToOneCall) {
  CustomPropertyMap properties = {{"--big", std::string(600 * 1024, 'x')}};
  EXPECT_EQ(substitute_var_and_env("var(--big)", properties).size(), 600u * 1024);
  EXPECT_EQ(substitute_var_and_env("var(--big) var(--big)", properties), "");
}

TEST(EnvSubstitution, RecognisedNamesAndFallbacks) {
  const CustomPropertyMap properties = {{"--a", "3px"}};
  const Case cases[] = {
      {"env(safe-area-inset-top, 5px)", "0px"},
      {"env(safe-area-inset-left)", "0px"},
      {"env( safe-area-inset-left )", "0px"},
      {"env(keyboard-inset-height)", "0px"},
      {"env(SAFE-AREA-INSET-LEFT, 1px)", "1px"},
      {"env(titlebar-area-x)", ""},
      {"env(other-name, var(--a))", "3px"},  // var() runs first
      {"Env(x)", "Env(x)"},
      {"env(x, env(y, 2px))", "2px"},
      {"calc(env(x", "calc(env(x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(substitute_var_and_env(c.text, properties), c.expected) << c.text;
  }
}

TEST(EnvSubstitution, DeepNestingGivesEmptyTextWithoutCrashing) {
  std::string open;
  for (int i = 0; i < 100000; ++i) open += "env(x, ";
  // Unclosed: left as written.
  EXPECT_EQ(resolve_env(open), open);
  // Closed: the innermost references lie beyond the limit and are empty, so every fallback is.
  const std::string closed = open + "1px" + std::string(100000, ')');
  EXPECT_EQ(resolve_env(closed), "");
  // At the limit the value still comes through.
  std::string at_limit;
  for (std::size_t i = 0; i < kMaxEnvNesting; ++i) at_limit += "env(x, ";
  at_limit += "1px" + std::string(kMaxEnvNesting, ')');
  EXPECT_EQ(resolve_env(at_limit), "1px");
}

TEST(VarSubstitution, DeepFallbacksAreDeletedNotRecursed) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "var(--x, ";
  text += "1px" + std::string(100000, ')');
  EXPECT_EQ(substitute_var_and_env(text, {}), "");
}

}  // namespace
}  // namespace morva::web
