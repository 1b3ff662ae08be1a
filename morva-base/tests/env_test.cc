/*
 * Sets real process environment variables and reads them back through the env helpers: the trimmed
 * reader treats blank values as unset, the raw one returns them untouched. Each test uses its own
 * variable and leaves it unset.
 */
#include "morva-base/env.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace morva::base {
namespace {

TEST(EnvTest, TrimmedReaderTreatsBlankAsUnset) {
  struct Case {
    const char* value;  // nullptr: unset
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {nullptr, std::nullopt}, {"", std::nullopt},      {"  \t\n", std::nullopt},
      {"x", "x"},              {"  /a b/ \n", "/a b/"}, {"\tv\t", "v"},
  };
  for (const auto& c : cases) {
    // Overwriting is on, so each case replaces the value left by the one before.
    if (c.value) ::setenv("MORVA_TEST_ENV_VALUE", c.value, 1); else ::unsetenv("MORVA_TEST_ENV_VALUE");
    EXPECT_EQ(env_trimmed("MORVA_TEST_ENV_VALUE"), c.expected) << (c.value ? c.value : "(unset)");
  }
  ::unsetenv("MORVA_TEST_ENV_VALUE");
}

TEST(EnvTest, PresenceAndRawKeepEmptyValues) {
  ::unsetenv("MORVA_TEST_ENV_RAW");
  EXPECT_FALSE(env_present("MORVA_TEST_ENV_RAW"));
  EXPECT_EQ(env_raw("MORVA_TEST_ENV_RAW"), std::nullopt);
  env_set("MORVA_TEST_ENV_RAW", "");
  EXPECT_TRUE(env_present("MORVA_TEST_ENV_RAW"));
  // An empty value is an engaged optional here, where env_trimmed gives nullopt.
  EXPECT_EQ(env_raw("MORVA_TEST_ENV_RAW"), std::optional<std::string>(""));
  env_set("MORVA_TEST_ENV_RAW", " a ");
  EXPECT_EQ(env_raw("MORVA_TEST_ENV_RAW"), std::optional<std::string>(" a "));
  env_unset("MORVA_TEST_ENV_RAW");
  EXPECT_FALSE(env_present("MORVA_TEST_ENV_RAW"));
}

}  // namespace
}  // namespace morva::base
