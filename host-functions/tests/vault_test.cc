// The host vault through the bridge on a credential store that records its calls, its store on the credential
// file shared by two processes, and the developer secrets file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "host-functions/custody/dev_secret_file.h"
#include "host-functions/dispatch.h"
#include "host-functions/tests/custody_fake_store.h"
#include "host-functions/vault/vault.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"

namespace morva::host {
namespace {

namespace fs = std::filesystem;
using base::testing::ScopedEnv;
using base::testing::TempDir;
using testing::RecordingStore;

constexpr std::string_view kScope = "dev.morva.zuno.vault.notes.0123456789abcdef";

// The value is pasted in as raw JSON, so a string has to arrive with its quotes: ok("null") is a
// null, ok(R"("3")") the text 3.
std::string ok(std::string_view value) { return R"({"ok":true,"value":)" + std::string(value) + "}"; }
std::string invalid(std::string_view message) {
  return R"({"ok":false,"error":{"code":"invalid_argument","message":")" + std::string(message) + R"("}})";
}
std::string failed(std::string_view message) {
  return R"({"ok":false,"error":{"code":"operation_failed","message":")" + std::string(message) + R"("}})";
}
// A file that can't be opened reads as an empty string, so a comparison with real content fails
// instead of passing by chance.
std::string text_of(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs vault calls through the bridge's envelope, as an app would, while the test keeps its own
// hold on the store below to look at or change what is really there.
class VaultBridgeTest : public ::testing::Test {
 protected:
  VaultBridgeTest() {
    context_.granted = std::make_shared<const GrantedCapabilities>(GrantedCapabilities{"host.vault"});
    // The store gets no folder here, so it takes no profile lock; the lock is covered by the
    // two-process test.
    context_.vault.state = validate_vault_scope(kScope, std::make_shared<KeyringVaultStore>(store_)).value();
  }
  std::string call(std::string_view method, const std::string& args) {
    return host_call_envelope(context_, "vault", method, args);
  }
  // Key and value are pasted into the JSON unescaped, so a test must not pass quotes or
  // backslashes through here.
  std::string put(const std::string& key, const std::string& value) {
    return call("put", R"({"key":")" + key + R"(","value":")" + value + R"("})");
  }
  // Reads below the vault, past its key check, which is how a test can see the reserved index
  // entry.
  std::optional<std::string> held(const std::string& entry) { return store_->held.load(kScope, entry).value(); }

  std::shared_ptr<RecordingStore> store_ = std::make_shared<RecordingStore>();
  HostCallContext context_;
};

TEST_F(VaultBridgeTest, KeysAreCheckedTrimmedAndUsedAsGiven) {
  // Exactly 128 bytes is still allowed; the table below holds the same key with one byte more.
  const std::string longest(128, 'k');
  EXPECT_EQ(put(longest, "v"), ok(R"({"key":")" + longest + R"("})"));
  // Only the check ignores the outer spaces. The entry is stored and reported under the name as
  // given, spaces included.
  EXPECT_EQ(put(" token ", "v"), ok(R"({"key":" token "})"));
  EXPECT_EQ(held(" token "), std::optional<std::string>("v"));
  EXPECT_EQ(put("a.B_c-d:9", "v"), ok(R"({"key":"a.B_c-d:9"})"));
  // The accepted puts above left calls behind; without this the check that refused keys reach no
  // store would fail.
  store_->calls.clear();

  const std::string letters = "host vault keys may contain only letters, numbers, '.', '_', '-', and ':'";
  const struct {
    std::string key;
    std::string message;
  } refused[] = {
      {std::string(129, 'k'), "host vault keys must be at most 128 bytes"},
      {"   ", "host vault keys must not be empty"},
      {"__host.vault.index", "host vault keys starting with '__host.' are reserved"},
      {"__host.other", "host vault keys starting with '__host.' are reserved"},
      {"a/b", letters},
      {"ä", letters},
  };
  // Each method is tried because the check does not sit in one place: get and put make it inside
  // the vault, delete makes it in the method runner. The index entry's own name is in the table,
  // so an app can neither read nor overwrite the index.
  for (const auto& c : refused) {
    EXPECT_EQ(put(c.key, "v"), invalid(c.message)) << c.key;
    EXPECT_EQ(call("get", R"({"key":")" + c.key + R"("})"), invalid(c.message)) << c.key;
    EXPECT_EQ(call("delete", R"({"key":")" + c.key + R"("})"), invalid(c.message)) << c.key;
  }
  EXPECT_TRUE(store_->calls.empty());
  EXPECT_EQ(call("get", "{}"), invalid("missing string field: key"));
  // A value of the wrong type is reported like one that is absent; the number is not turned into
  // text.
  EXPECT_EQ(call("put", R"({"key":"k","value":1})"), invalid("missing string field: value"));
  // The store can clear a scope, but the bridge offers no such method to apps.
  EXPECT_EQ(call("clear", "{}"), invalid("unknown host.vault method: clear"));
}

TEST_F(VaultBridgeTest, ValuesUpToSixtyFourKibAreStoredAndTheLimitTouchesNothing) {
  // 64 KiB is 65536 bytes, and a value of just that size is accepted. One byte more is refused
  // before the store is called even once.
  const std::string largest(65536, 'v');
  EXPECT_EQ(put("k", largest), ok(R"({"key":"k"})"));
  EXPECT_EQ(held("k"), largest);
  store_->calls.clear();
  EXPECT_EQ(put("k", largest + "v"), invalid("host vault values must be at most 64 KiB"));
  EXPECT_TRUE(store_->calls.empty());
  EXPECT_EQ(call("get", R"({"key":"k"})"), ok("\"" + largest + "\""));
  // A key that was never stored is a success with null, so a caller can tell it from a failed
  // read.
  EXPECT_EQ(call("get", R"({"key":"never"})"), ok("null"));
}

TEST_F(VaultBridgeTest, TheIndexListsEachKeyOnceInByteOrder) {
  EXPECT_EQ(put("a", "1"), ok(R"({"key":"a"})"));
  EXPECT_EQ(put("B", "2"), ok(R"({"key":"B"})"));
  // The second put of the same key replaces the value, while the index, being a set, still names
  // the key once.
  EXPECT_EQ(put("a", "3"), ok(R"({"key":"a"})"));
  // Byte order puts capitals first: "B" is 0x42 and "a" is 0x61, although "a" was stored earlier.
  EXPECT_EQ(call("listKeys", "{}"), ok(R"(["B","a"])"));
  EXPECT_EQ(held("__host.vault.index"), std::optional<std::string>(R"({"keys":["B","a"]})"));
  EXPECT_EQ(call("get", R"({"key":"a"})"), ok(R"("3")"));

  // Deleting a key never stored answers false and writes nothing.
  store_->calls.clear();
  EXPECT_EQ(call("delete", R"({"key":"k"})"), ok(R"({"key":"k","deleted":false})"));
  EXPECT_TRUE(store_->calls_starting("store ").empty());
  // This key was in the index, so unlike the delete before it, this one rewrites the index, which
  // then names "B" alone.
  EXPECT_EQ(call("delete", R"({"key":"a"})"), ok(R"({"key":"a","deleted":true})"));
  EXPECT_EQ(call("listKeys", "{}"), ok(R"(["B"])"));
}

TEST_F(VaultBridgeTest, ClearCountsTheKeysThatExistedAndRemovesTheIndex) {
  KeyringVaultStore vault(store_);
  ASSERT_TRUE(vault.put(kScope, "a", "1"));
  ASSERT_TRUE(vault.put(kScope, "b", "2"));
  // The entry is taken away behind the vault's back, so the index still names both keys while only
  // "a" exists. Clear then visits two names and counts one.
  ASSERT_TRUE(store_->held.remove(kScope, "b"));
  EXPECT_EQ(vault.clear(kScope).value(), 1u);
  // The store lists every entry of the scope, so an empty list shows that the index entry went as
  // well.
  EXPECT_EQ(store_->held.list(kScope).value(), std::vector<std::string>{});
}

TEST_F(VaultBridgeTest, AMalformedIndexFailsListingButNotReading) {
  // The entry is written straight to the store, so no index exists until the loop plants one.
  ASSERT_TRUE(store_->held.store(kScope, "k", "v"));
  // The three indexes fail at different steps: the first is not JSON, the second lacks the field,
  // and the third parses but names a key the rule refuses.
  for (const char* index : {"{", R"({"names":[]})", R"({"keys":["a/b"]})"}) {
    ASSERT_TRUE(store_->held.store(kScope, "__host.vault.index", index));
    EXPECT_NE(call("listKeys", "{}").find("\"ok\":false"), std::string::npos) << index;
    // Put has to read the index to extend it, so it fails as well, though by then the value of "x"
    // has been written. Get goes straight to its entry and never looks at the index.
    EXPECT_NE(put("x", "v").find("\"ok\":false"), std::string::npos) << index;
    EXPECT_EQ(call("get", R"({"key":"k"})"), ok(R"("v")")) << index;
  }
  // The loop ended on another index, so the one without the field is planted again for the exact
  // message.
  ASSERT_TRUE(store_->held.store(kScope, "__host.vault.index", R"({"names":[]})"));
  EXPECT_EQ(call("listKeys", "{}"), failed("host.vault.listKeys failed: vault key index is malformed: missing field `keys`"));
}

TEST(VaultScopeTest, ScopesFollowTheNameRule) {
  const auto store = std::make_shared<KeyringVaultStore>(std::make_shared<RecordingStore>());
  // 192 bytes is the longest scope allowed; the table starts with 193.
  EXPECT_TRUE(validate_vault_scope(std::string(192, 's'), store));
  const struct {
    std::string scope;
    std::string message;
  } refused[] = {
      {std::string(193, 's'), "host vault scope must be at most 192 bytes"},
      {" ", "host vault scope must not be empty"},
      {"a b", "host vault scope may contain only letters, numbers, '.', '_', '-', and ':'"},
  };
  for (const auto& c : refused) {
    const auto vault = validate_vault_scope(c.scope, store);
    ASSERT_FALSE(vault) << c.scope;
    EXPECT_EQ(vault.error().to_string(), c.message);
  }
}

// Each put rewrites the scope's index; without the scope's profile lock two processes read the same index and the
// later write drops the other's keys.
TEST(VaultStoreTest, TwoProcessesPuttingIntoOneScopeKeepEveryKeyListed) {
  TempDir home;
  const fs::path morva = home.path() / ".morva";
  std::vector<pid_t> children;
  // Each child writes 100 keys under its own prefix, "w0.0" to "w0.99" and "w1.0" to "w1.99", so
  // no name is written twice and a missing one can only be lost from the index.
  for (int writer = 0; writer < 2; ++writer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must leave through _exit on every path: returning would run the rest of the tests
    // in it, and the TempDir destructor on the folder the processes share.
    if (pid == 0) {
      // Passing the folder is what turns the profile lock on. Each child opens its own store after
      // the fork, so the two have only the files in common.
      KeyringVaultStore vault(std::make_shared<platform::FileCredentialStore>(platform::credential_store_file(home.path())),
                              morva);
      for (int i = 0; i < 100; ++i) {
        if (!vault.put(kScope, "w" + std::to_string(writer) + "." + std::to_string(i), "v")) ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  // Both children are waited for before the index is read, so the reader below needs no lock and
  // gets no folder.
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  KeyringVaultStore vault(std::make_shared<platform::FileCredentialStore>(platform::credential_store_file(home.path())));
  EXPECT_EQ(vault.list_keys(kScope).value().size(), 200u);
}

// ---- The developer secrets file ----

TEST(DevSecretFileTest, EntriesLiveInAPrivateSortedFileAndAnEmptyServiceGoes) {
  TempDir home;
  const fs::path path = home.path() / ".morva" / "dev-secrets.json";
  const auto file = std::make_shared<DevSecretFile>(path);
  DevSecretVaultStore vault(file);
  // Reading from a file that does not exist finds nothing and succeeds, and it does not create the
  // file; the first put does.
  EXPECT_EQ(vault.get(kScope, "k").value(), std::nullopt);
  EXPECT_EQ(vault.list_keys(kScope).value(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(path));

  // Stored as "b" and then "a", so the expected text below, with "a" first, shows that the file
  // sorts its names.
  ASSERT_TRUE(vault.put(kScope, "b", "2"));
  ASSERT_TRUE(vault.put(kScope, "a", "1"));
  TokenSet set;
  set.access_token = std::string(1500, 't');  // kept whole: the file has no entry limit
  set.id_claims = base::json::Json::object();
  // Token sets and vault entries share the one file, each under its own service name.
  ASSERT_TRUE(file->store("dev.morva.zuno.auth.notes.1", set));
  struct stat info {};
  ASSERT_EQ(::stat(path.parent_path().c_str(), &info), 0);
  // The mask keeps the permission bits alone: the folder is open to its owner only, and so is the
  // file.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The token set is kept as a string that itself holds JSON, so its text is wrapped in a Json
  // value and written once more to get the escaped form.
  EXPECT_EQ(text_of(path), "{\n  \"dev.morva.zuno.auth.notes.1\": {\n    \"__host.auth.tokens\": " +
                               base::json::to_text(base::json::Json(token_set_text(set))) + "\n  },\n  \"" +
                               std::string(kScope) + "\": {\n    \"a\": \"1\",\n    \"b\": \"2\"\n  }\n}");
  EXPECT_EQ(file->load("dev.morva.zuno.auth.notes.1").value(), set);
  EXPECT_EQ(vault.list_keys(kScope).value(), (std::vector<std::string>{"a", "b"}));

  EXPECT_EQ(vault.clear(kScope).value(), 2u);
  // The first clear finds the service and answers true, the second finds nothing and answers
  // false. With both services gone the file stays, as an empty object.
  EXPECT_EQ(file->clear("dev.morva.zuno.auth.notes.1").value(), true);
  EXPECT_EQ(file->clear("dev.morva.zuno.auth.notes.1").value(), false);
  EXPECT_EQ(text_of(path), "{}");
}

TEST(DevSecretFileTest, AMalformedFileFailsEveryOperationAndIsKept) {
  TempDir home;
  // The file is valid JSON, but the entry's value is a number where a string is expected, and that
  // is enough to make the whole file malformed.
  const fs::path path = home.write(".morva/dev-secrets.json", R"({"s": {"k": 1}})");
  const auto file = std::make_shared<DevSecretFile>(path);
  DevSecretVaultStore vault(file);
  TokenSet set;
  set.id_claims = base::json::Json::object();
  const std::string prefix = "host.devSecrets failed: " + path.string() + " is malformed: ";
  // The list runs all eight operations before the loop looks at the first error. Each has to fail,
  // since its error is read without a check.
  for (const HostError& error : {vault.get("s", "k").error(), vault.put("s", "k", "v").error(),
                                 vault.remove("s", "k").error(), vault.list_keys("s").error(),
                                 vault.clear("s").error(), file->load("s").error(), file->store("s", set).error(),
                                 file->clear("s").error()}) {
    EXPECT_EQ(error.to_string().rfind(prefix, 0), 0u) << error.to_string();
  }
  // The put, store, remove and clear calls above all failed without writing, so a damaged file
  // keeps its content for its owner to repair.
  EXPECT_EQ(text_of(path), R"({"s": {"k": 1}})");

  // This file has the right shape and only the token text inside it is bad, so the message names
  // the token set and not the file.
  home.write(".morva/dev-secrets.json", R"({"s": {"__host.auth.tokens": "nope"}})");
  EXPECT_EQ(file->load("s").error().to_string().rfind("host.devSecrets failed: custodied token set is malformed: ", 0),
            0u);
}

// The switch is read at every call; the file's place is fixed by the first call that finds it on.
TEST(DevSecretFileTest, OnlyOneSwitchesItOnAndTheFileIsAnnouncedOnce) {
  TempDir home;
  ScopedEnv env({{"HOME", home.path().string()}, {"MORVA_ZUNO_DEV_SECRETS_FILE", std::nullopt}});
  EXPECT_EQ(dev_secrets_file().value(), nullptr);
  // The value is compared exactly: "true" does not count, nor does "1 " with its trailing space.
  for (const char* off : {"true", "yes", "", "1 "}) {
    ScopedEnv value({{"MORVA_ZUNO_DEV_SECRETS_FILE", off}});
    EXPECT_EQ(dev_secrets_file().value(), nullptr) << off;
  }
  // The place is fixed for the whole process, so a test that runs earlier in it must not switch
  // the file on; the path and the notice expected below would then be wrong.
  ScopedEnv on({{"MORVA_ZUNO_DEV_SECRETS_FILE", "1"}});
  ::testing::internal::CaptureStderr();
  const auto file = dev_secrets_file().value();
  // The second call falls inside the capture as well, so a repeated notice would show up in the
  // text compared below.
  const auto again = dev_secrets_file().value();
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file, again);
  EXPECT_EQ(file->path(), home.path() / ".morva" / "dev-secrets.json");
  EXPECT_EQ(err,
            "[zuno-dev] MORVA_ZUNO_DEV_SECRETS_FILE=1: tokens and vault secrets are kept unencrypted in "
            "~/.morva/dev-secrets.json\n");
  // The vault and custody of the process both use it.
  const auto vault = open_vault_store(kScope);
  ASSERT_TRUE(vault);
  ASSERT_TRUE(vault.value()->put("k", "v"));
  // The value put through the vault is read back from the file object, which proves that both work
  // on the same store.
  EXPECT_EQ(file->get(kScope, "k").value(), std::optional<std::string>("v"));
  // The file is chosen whichever value is passed.
  EXPECT_EQ(choose_token_store(false).value(), file);
  EXPECT_EQ(choose_token_store(true).value(), file);
}

}  // namespace
}  // namespace morva::host
