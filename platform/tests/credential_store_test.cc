// The credential store, in memory and in its file: the operations, the file's form and its permissions.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

#include "morva-base/testing/temp_dir.h"
#include "platform/credential_store.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using morva::base::testing::TempDir;

void exercise(CredentialStore& store) {
  EXPECT_EQ(store.list("svc").value(), std::vector<std::string>{});
  EXPECT_EQ(store.load("svc", "k").value(), std::optional<std::string>{});
  ASSERT_TRUE(store.store("svc", "b", "2"));
  ASSERT_TRUE(store.store("svc", "a", "1"));
  ASSERT_TRUE(store.store("svc", "a", "one"));
  ASSERT_TRUE(store.store("other", "a", "x"));
  EXPECT_EQ(store.list("svc").value(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(store.load("svc", "a").value(), std::optional<std::string>("one"));
  EXPECT_EQ(store.remove("svc", "b").value(), true);
  EXPECT_EQ(store.remove("svc", "b").value(), false);
  EXPECT_EQ(store.clear("svc").value(), std::size_t{1});
  EXPECT_EQ(store.clear("svc").value(), std::size_t{0});
  EXPECT_EQ(store.list("other").value(), std::vector<std::string>{"a"});
}

TEST(CredentialStoreTest, MemoryAndFileStoresBehaveAlike) {
  MemoryCredentialStore memory;
  exercise(memory);
  TempDir dir;
  FileCredentialStore file(credential_store_file(dir.path() / "home"));
  exercise(file);
}

TEST(CredentialStoreTest, FileIsTheUsersAloneAndSurvivesTheProcess) {
  TempDir dir;
  const fs::path path = credential_store_file(dir.path());
  EXPECT_EQ(path, dir.path() / ".morva" / "credentials.json");
  {
    FileCredentialStore store(path);
    ASSERT_TRUE(store.store("dev.morva.zuno.vault.app.1", "token", "s3cret"));
  }
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "{\n  \"dev.morva.zuno.vault.app.1\": {\n    \"token\": \"s3cret\"\n  }\n}");
  FileCredentialStore again(path);
  EXPECT_EQ(again.load("dev.morva.zuno.vault.app.1", "token").value(), std::optional<std::string>("s3cret"));
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST(CredentialStoreTest, DamagedFileIsAnErrorNotAnEmptyStore) {
  TempDir dir;
  for (const std::string text : {"{not json", "[]", R"({"svc": []})", R"({"svc": {"k": 1}})"}) {
    const fs::path path = dir.write("store.json", text);
    FileCredentialStore store(path);
    EXPECT_FALSE(store.list("svc")) << text;
    EXPECT_FALSE(store.clear("svc")) << text;
    std::ifstream in(path);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, text) << "a damaged file is never overwritten";
  }
}

}  // namespace
}  // namespace platform
