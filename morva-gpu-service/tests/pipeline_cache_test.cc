// The pipeline cache's files: values come back through the library's two-step load across a reopening, a folder
// written for another identity is emptied with one line, and damaged entries are misses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "morva-base/testing/temp_dir.h"
#include "morva-gpu-service/pipeline_cache.h"

namespace morva::gpu {
namespace {

namespace fs = std::filesystem;

// The value of `key` read as the library reads it: its size first, then a buffer of that size.
std::string load_value(PipelineCache& cache, const std::string& key) {
  const std::size_t size = cache.load(key, nullptr, 0);
  if (size == 0) return "<miss>";
  std::string value(size, '\0');
  if (cache.load(key, value.data(), value.size()) != size) return "<short>";
  return value;
}

std::size_t entry_count(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().filename() != kPipelineCacheIdentityFile;
  return count;
}

TEST(PipelineCacheTest, ValuesSurviveReopeningUnderTheSameIdentity) {
  const base::testing::TempDir dir;
  const fs::path folder = dir.path() / "gpu-cache";
  {
    auto cache = PipelineCache::open(folder, "library 1\nadapter a\n");
    ASSERT_TRUE(cache) << cache.error().render();
    (*cache)->store(std::string("key\0one", 7), std::string("value\0\xff", 7));
    (*cache)->store("key two", "first");
    (*cache)->store("key two", "second, longer");  // replaced whole
    EXPECT_EQ((*cache)->stores(), 3u);
  }
  testing::internal::CaptureStderr();
  auto cache = PipelineCache::open(folder, "library 1\nadapter a\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(cache);
  EXPECT_EQ(load_value(**cache, std::string("key\0one", 7)), std::string("value\0\xff", 7));
  EXPECT_EQ(load_value(**cache, "key two"), "second, longer");
  EXPECT_EQ(load_value(**cache, "key three"), "<miss>");
  // A key that differs only after a NUL is another key.
  EXPECT_EQ(load_value(**cache, std::string("key\0two", 7)), "<miss>");
  EXPECT_EQ((*cache)->hits(), 2u);
  // A buffer of the wrong size gets nothing.
  std::string small(3, '\0');
  EXPECT_EQ((*cache)->load("key two", small.data(), small.size()), 0u);
}

TEST(PipelineCacheTest, AnotherIdentityEmptiesTheFolderWithOneLine) {
  const base::testing::TempDir dir;
  const fs::path folder = dir.path() / "gpu-cache";
  {
    auto cache = PipelineCache::open(folder, "library 1\n");
    ASSERT_TRUE(cache);
    (*cache)->store("pipeline", "compiled by version 1");
  }
  ASSERT_EQ(entry_count(folder), 1u);
  testing::internal::CaptureStderr();
  auto cache = PipelineCache::open(folder, "library 2\n");
  const std::string printed = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(cache);
  EXPECT_EQ(printed, "[gpu-cache] ignoring the pipeline cache in " + folder.string() +
                         ": it was written for another GPU library or adapter\n");
  EXPECT_EQ(load_value(**cache, "pipeline"), "<miss>");
  EXPECT_EQ(entry_count(folder), 0u);
  // The folder now belongs to the new identity: opened again under it, nothing is said.
  (*cache)->store("pipeline", "compiled by version 2");
  testing::internal::CaptureStderr();
  auto again = PipelineCache::open(folder, "library 2\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(again);
  EXPECT_EQ(load_value(**again, "pipeline"), "compiled by version 2");
}

TEST(PipelineCacheTest, DamagedEntriesAreMisses) {
  const base::testing::TempDir dir;
  const fs::path folder = dir.path() / "gpu-cache";
  auto cache = PipelineCache::open(folder, "library 1\n");
  ASSERT_TRUE(cache);
  (*cache)->store("pipeline", "compiled");
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() == kPipelineCacheIdentityFile) continue;
    fs::resize_file(entry.path(), 5);  // cut inside the key's length
  }
  EXPECT_EQ(load_value(**cache, "pipeline"), "<miss>");
}

TEST(PipelineCacheTest, AFolderThatCannotBeMadeFails) {
  const base::testing::TempDir dir;
  const fs::path file = dir.write("taken", "not a folder");
  EXPECT_FALSE(PipelineCache::open(file / "gpu-cache", "library 1\n"));
  EXPECT_FALSE(PipelineCache::open(file, "library 1\n"));
}

}  // namespace
}  // namespace morva::gpu
