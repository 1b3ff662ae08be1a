/*
 * Pins the default values of LumoConfig and the rules by which TOML text changes them. read_lumo
 * puts a text through load_config_file by way of a scratch file and hands back the assistant
 * section or the error. ReadingRules is a table: a row either edits a default LumoConfig into the
 * expected result or gives the end of the failure message, and one loop runs the rows and compares
 * whole values.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine-config/config.h"
#include "morva-base/testing/temp_dir.h"

namespace morva::config {
namespace {

namespace fs = std::filesystem;

// Reads a file text through the loader; the result is the assistant section or the parse failure text.
base::Result<LumoConfig> read_lumo(const std::string& text) {
  // A local destroyed on return, after the section has been taken out, so each case writes into a
  // folder object of its own.
  const base::testing::TempDir scratch;
  auto config = load_config_file(scratch.write("morva.toml", text));
  if (!config) return std::unexpected(config.error());
  return config->lumo;
}

// ReadingRules builds its expected values from these same defaults, so a changed default would
// pass there unnoticed; the literals here are what catch it.
TEST(LumoConfigTest, DefaultsMatchTheTables) {
  const LumoConfig d;
  EXPECT_EQ(d.llm.model, "claude-3-5-sonnet-20241022");
  EXPECT_EQ(d.llm.api_key_env, "ANTHROPIC_API_KEY");
  EXPECT_EQ(d.llm.max_tokens, 2048u);
  // The f suffix matters: 0.7 as a double is not equal to 0.7f, and the comparison is exact.
  EXPECT_EQ(d.llm.temperature, 0.7f);
  EXPECT_FALSE(d.llm.context_size.has_value());
  EXPECT_TRUE(d.llm.vision_enabled);
  EXPECT_EQ(d.automation.max_wait_timeout_ms, 30000u);
  EXPECT_EQ(d.permissions.require_approval_for,
            (std::vector<std::string>{"form_submit", "purchase", "delete", "navigate_external"}));
  EXPECT_EQ(d.permissions.auto_approve, (std::vector<std::string>{"click", "scroll", "read"}));
  EXPECT_EQ(d.memory.max_history_messages, 100u);
  EXPECT_TRUE(d.privacy.anonymize_urls);
  EXPECT_EQ(d.extraction.max_results, 1000u);
  EXPECT_EQ(d.extraction.default_format, "json");
}

TEST(LumoConfigTest, ReadingRules) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(LumoConfig&)> expect;  // applied to the defaults; nullptr when the file fails
    const char* error_suffix = nullptr;       // how the failure text ends
  };
  // An empty lambda means the text must leave the defaults as they are, as with unknown keys or a
  // date where a subsection belongs. TOML integers are signed 64-bit, so 9223372036854775807 is
  // the largest a u64 field can be given from a file.
  const Case cases[] = {
      {"no lumo key", "[demo]\n", [](LumoConfig&) {}},
      {"empty lumo", "[lumo]\n", [](LumoConfig&) {}},
      {"provider only", "[lumo.llm]\nprovider = \"local\"\n", [](LumoConfig& c) { c.llm.provider = "local"; }},
      {"unknown keys and subsections", "[lumo.memory]\nextra = [1]\n[lumo.seventh]\nx = 1\n", [](LumoConfig&) {}},
      {"key differing in case", "[lumo.llm]\nProvider = \"x\"\n", [](LumoConfig&) {}},
      {"empty list", "[lumo.permissions]\nrequire_approval_for = []\nauto_approve = [\"fly\"]\n",
       [](LumoConfig& c) {
         // A list in the file replaces the default list and is not merged with it: the four
         // default entries go, and "fly" stands alone below.
         c.permissions.require_approval_for.clear();
         c.permissions.auto_approve = {"fly"};
       }},
      {"u32 bounds", "[lumo.llm]\nmax_tokens = 4294967295\ncontext_size = 0\n",
       [](LumoConfig& c) {
         c.llm.max_tokens = 4294967295u;
         // Zero is a value that was set, different from the unset default.
         c.llm.context_size = 0u;
       }},
      {"integer temperature", "[lumo.llm]\ntemperature = 1\n", [](LumoConfig& c) { c.llm.temperature = 1.0f; }},
      {"negative temperature", "[lumo.llm]\ntemperature = -1.5\n", [](LumoConfig& c) { c.llm.temperature = -1.5f; }},
      {"infinite temperature", "[lumo.llm]\ntemperature = -inf\n",
       [](LumoConfig& c) { c.llm.temperature = -std::numeric_limits<float>::infinity(); }},
      {"largest u64", "[lumo.automation]\ntyping_delay_ms = 9223372036854775807\n",
       [](LumoConfig& c) { c.automation.typing_delay_ms = 9223372036854775807ull; }},
      {"array of one inline table", "lumo = [{ provider = \"p\" }]\n", [](LumoConfig& c) { c.llm.provider = "p"; }},
      {"array by position", "[lumo]\nautomation = [1, 2]\n",
       [](LumoConfig& c) {
         // An array fills the fields in order, 1 into the first and 2 into the second, so the
         // field order is part of what this row checks.
         c.automation.typing_delay_ms = 1;
         c.automation.action_delay_ms = 2;
       }},
      {"date-time subsection", "[lumo]\nllm = 1979-05-27\n", [](LumoConfig&) {}},
      {"u32 overflow", "[lumo.llm]\nmax_tokens = 4294967296\n", nullptr, ", expected u32"},
      {"negative u32", "[lumo.llm]\nmax_tokens = -1\n", nullptr, "invalid value: integer `-1`, expected u32"},
      {"float for u64", "[lumo.automation]\ntyping_delay_ms = 1.5\n", nullptr, "expected u64"},
      {"string for u64", "[lumo.automation]\ntyping_delay_ms = \"5\"\n", nullptr, "expected u64"},
      {"integer for boolean", "[lumo.llm]\nvision_enabled = 1\n", nullptr, "expected a boolean"},
      {"string for boolean", "[lumo.llm]\nvision_enabled = \"true\"\n", nullptr, "expected a boolean"},
      {"string for list", "[lumo.permissions]\nauto_approve = \"click\"\n", nullptr, "expected a sequence"},
      {"number in list", "[lumo.permissions]\nauto_approve = [1]\n", nullptr, "expected a string"},
      {"whole lumo an integer", "lumo = 5\n", nullptr, "invalid type: integer `5`, expected struct LumoConfig"},
      {"subsection a string", "[lumo]\nmemory = \"x\"\n", nullptr, "expected struct LumoMemoryConfig"},
      {"negative usize", "[lumo.extraction]\nmax_results = -3\n", nullptr, "expected usize"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_lumo(c.text);
    // A row built with nullptr holds an empty function; calling it would throw, so this test comes
    // before the call.
    if (!c.expect) {
      ASSERT_FALSE(read.has_value());
      // Just the ending is compared, so the text before it may vary. A failing row must therefore
      // give a suffix, as a null one cannot be compared.
      EXPECT_TRUE(read.error().message().ends_with(c.error_suffix)) << read.error().message();
      continue;
    }
    ASSERT_TRUE(read.has_value()) << read.error().message();
    // Made anew for each row, so one row's edits do not reach the next.
    LumoConfig expected;
    c.expect(expected);
    EXPECT_EQ(*read, expected);
  }
}

}  // namespace
}  // namespace morva::config
