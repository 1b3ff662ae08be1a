#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "host-functions/app_profile.h"
#include "host-functions/dev_manifest.h"
#include "morva-base/testing/temp_dir.h"

namespace morva::host {
namespace {

namespace fs = std::filesystem;

TEST(HostAppProfileTest, TakesIdAndNameOnlyWhenTheyAreStrings) {
  struct Case {
    const char* manifest;
    std::optional<std::string> app_id;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {R"({"appId":"dev.example.notes","name":"Notes"})", "dev.example.notes", "Notes"},
      {R"({"appId":7,"name":["Notes"]})", std::nullopt, std::nullopt},
      {R"({"productName":"Notes"})", std::nullopt, std::nullopt},
      {R"(["appId","name"])", std::nullopt, std::nullopt},
      {R"({"name":" spaced "})", std::nullopt, " spaced "},
  };
  for (const auto& c : cases) {
    auto profile = host_app_from_manifest(nlohmann::json::parse(c.manifest));
    EXPECT_EQ(profile.app_id, c.app_id) << c.manifest;
    EXPECT_EQ(profile.name, c.name) << c.manifest;
  }
}

TEST(DevManifestTest, ReadsJsonAndNamesThePathInEachFailure) {
  const morva::base::testing::TempDir scratch;
  const fs::path& dir = scratch.path();
  std::ofstream(dir / "good.json") << R"({"appUniversalName":"notes"})";
  std::ofstream(dir / "bad.json") << "{not json";

  auto good = read_dev_manifest(dir / "good.json");
  ASSERT_TRUE(good.has_value()) << good.error().render();
  EXPECT_EQ((*good)["appUniversalName"], "notes");

  auto missing = read_dev_manifest(dir / "missing.json");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "could not read ZUNO dev manifest " + (dir / "missing.json").string());
  EXPECT_EQ(missing.error().causes(), std::vector<std::string>{"No such file or directory"});

  auto folder = read_dev_manifest(dir);
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().message(), "could not read ZUNO dev manifest " + dir.string());

  auto bad = read_dev_manifest(dir / "bad.json");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(), "ZUNO dev manifest is not valid JSON: " + (dir / "bad.json").string());
  EXPECT_EQ(bad.error().causes().size(), 1u);

}

}  // namespace
}  // namespace morva::host
