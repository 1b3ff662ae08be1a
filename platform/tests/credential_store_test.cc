// The credential store, in memory and in its file: the operations, the file's form and its permissions.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fstream>
#include <memory>
#include <string>

#include "morva-base/env.h"
#include "morva-base/testing/child_process.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "platform/credential_store.h"
#include "platform/profile_lock/profile_lock.h"
#include "platform/secret_service_store.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using morva::base::testing::TempDir;

// The contract every store must meet. It expects the services "svc" and "other" to be empty at the
// start, and it leaves other/a behind, so a store can go through it once.
void exercise(CredentialStore& store) {
  EXPECT_EQ(store.list("svc").value(), std::vector<std::string>{});
  EXPECT_EQ(store.load("svc", "k").value(), std::optional<std::string>{});
  ASSERT_TRUE(store.store("svc", "b", "2"));
  ASSERT_TRUE(store.store("svc", "a", "1"));
  // A second store under one key replaces the value: "a" is listed once below and loads as "one".
  // Since "b" was stored first, the listing also shows that names come back sorted.
  ASSERT_TRUE(store.store("svc", "a", "one"));
  ASSERT_TRUE(store.store("other", "a", "x"));
  EXPECT_EQ(store.list("svc").value(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(store.load("svc", "a").value(), std::optional<std::string>("one"));
  EXPECT_EQ(store.remove("svc", "b").value(), true);
  EXPECT_EQ(store.remove("svc", "b").value(), false);
  // Only "a" is left after "b" was removed, so one entry is counted; the repeat counts zero and is
  // no error.
  EXPECT_EQ(store.clear("svc").value(), std::size_t{1});
  EXPECT_EQ(store.clear("svc").value(), std::size_t{0});
  // Clearing "svc" must not reach the same key under another service.
  EXPECT_EQ(store.list("other").value(), std::vector<std::string>{"a"});
}

TEST(CredentialStoreTest, MemoryAndFileStoresBehaveAlike) {
  MemoryCredentialStore memory;
  exercise(memory);
  TempDir dir;
  // The test does not create the "home" folder, so the store has to make the missing folders
  // itself.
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
  // This mask looks at the group and other bits alone; the folder's owner bits are left open,
  // unlike the file's exact 0600 above.
  EXPECT_EQ(info.st_mode & 0077, 0u);
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Pins the exact text: two-space indents and no newline at the end.
  EXPECT_EQ(text, "{\n  \"dev.morva.zuno.vault.app.1\": {\n    \"token\": \"s3cret\"\n  }\n}");
  FileCredentialStore again(path);
  EXPECT_EQ(again.load("dev.morva.zuno.vault.app.1", "token").value(), std::optional<std::string>("s3cret"));
  // No temporary file is left beside it; only the lock folder is.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path.parent_path())) names.push_back(entry.path().filename());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"credentials.json", "locks"}));
}

TEST(CredentialStoreTest, DamagedFileIsAnErrorNotAnEmptyStore) {
  TempDir dir;
  // One case for each level of the form: broken syntax, a top level that is no object, a service
  // that is no object, and a value that is no string.
  for (const std::string text : {"{not json", "[]", R"({"svc": []})", R"({"svc": {"k": 1}})"}) {
    const fs::path path = dir.write("store.json", text);
    FileCredentialStore store(path);
    // Every operation names the file and why it cannot be read.
    const std::string prefix = path.string() + " is malformed: ";
    // Writing operations are in the list too, since they have to read the old content before
    // changing it. A result of 0 from rfind(prefix, 0) means that the line starts with the prefix.
    for (const auto& failure : {store.list("svc").error(), store.load("svc", "k").error(),
                                store.store("svc", "k", "v").error(), store.remove("svc", "k").error(),
                                store.clear("svc").error()}) {
      EXPECT_EQ(failure.one_line().rfind(prefix, 0), 0u) << failure.one_line();
    }
    std::ifstream in(path);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, text) << "a damaged file is never overwritten";
  }
}

TEST(CredentialStoreTest, PlantedLinkAtTheTemporaryNameIsNotFollowed) {
  TempDir dir;
  const fs::path path = credential_store_file(dir.path());
  const fs::path victim = dir.write("victim.txt", "untouched");
  fs::create_directories(path.parent_path());
  // The link's name is the credential path, a dot and this process's id, for instance
  // credentials.json.1234, so it stands in the way of this process alone.
  fs::create_symlink(victim, path.string() + "." + std::to_string(::getpid()));
  FileCredentialStore store(path);
  ASSERT_TRUE(store.store("svc", "k", "secret"));
  std::ifstream in(victim);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "untouched");
  EXPECT_EQ(store.load("svc", "k").value(), std::optional<std::string>("secret"));
  // The store's file must be a regular one: renaming the planted link into place would pass the
  // load above but fail here.
  EXPECT_FALSE(fs::is_symlink(path));
}

// Without the profile lock the two writers read the same file, each adds its key and the later rename drops the
// other's.
TEST(CredentialStoreTest, TwoProcessesWritingOneScopeLoseNothing) {
  TempDir dir;
  const fs::path path = credential_store_file(dir.path());
  std::vector<pid_t> children;
  for (int writer = 0; writer < 2; ++writer) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child makes its own store after the fork and leaves through _exit, so it does not run
    // the destructor of the parent's TempDir, which would remove the folder under the other
    // writer.
    if (pid == 0) {
      FileCredentialStore store(path);
      for (int i = 0; i < 200; ++i) {
        // Keys run from w0.0 to w0.199 and from w1.0 to w1.199. None is written twice, so a lost
        // update shows as a count below 400.
        if (!store.store("dev.morva.zuno.vault.app.1", "w" + std::to_string(writer) + "." + std::to_string(i), "v")) {
          ::_exit(1);
        }
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    // Both writers must have ended before the count below is taken.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  FileCredentialStore store(path);
  EXPECT_EQ(store.list("dev.morva.zuno.vault.app.1").value().size(), 400u);
}

TEST(ProfileLockTest, HoldsOutOtherHoldersUntilReleased) {
  TempDir dir;
  const fs::path morva = dir.path() / ".morva";
  // Held in an optional so that reset() can release the lock in the middle of the test.
  std::optional<ProfileLock> first(ProfileLock::acquire(morva, "scope.a").value());
  std::atomic<bool> second_held = false;
  std::thread other([&] {
    auto second = ProfileLock::acquire(morva, "scope.a");
    // A failed assertion here returns from the lambda, not from the test; the flag then stays
    // false and the last check catches it.
    ASSERT_TRUE(second);
    second_held = true;
  });
  // Another name is another lock.
  EXPECT_TRUE(ProfileLock::acquire(morva, "scope.b"));
  // The pause gives the other thread time to get in wrongly. A slow machine cannot make the check
  // below fail, because a working lock keeps the flag false however long this takes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(second_held);
  // Must come before the join, or the join would wait for a thread that waits for this lock.
  first.reset();
  other.join();
  EXPECT_TRUE(second_held);

  struct stat info {};
  // lstat looks at the entry itself, so a link to a folder with the right mode would not pass.
  ASSERT_EQ(::lstat((morva / "locks").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A name with a slash would lead out of the lock folder, and an empty one names no lock; both
  // are refused.
  EXPECT_FALSE(ProfileLock::acquire(morva, "a/b"));
  EXPECT_FALSE(ProfileLock::acquire(morva, ""));
  // A link planted as the lock file is refused, not followed.
  const fs::path target = dir.write("elsewhere", "");
  // The link can be made because the earlier acquisitions already created the locks folder.
  fs::create_symlink(target, profile_lock_file(morva, "planted"));
  EXPECT_FALSE(ProfileLock::acquire(morva, "planted"));
}

// ---- Which store a user has ----

class CredentialChoiceTest : public ::testing::Test {
 protected:
  // Stands in for the desktop: a probe with a fixed answer, and an opener that counts its calls
  // and hands out the same store, so a test can recognise it by its address.
  CredentialStoreBackends backends(bool answers) {
    return {[answers] { return answers; },
            [this]() -> morva::base::Result<std::shared_ptr<CredentialStore>> {
              ++secret_service_opened_;
              return std::shared_ptr<CredentialStore>(secret_service_);
            }};
  }
  // A missing record reads as an empty string, which differs from both valid records.
  std::string recorded() const {
    std::ifstream in(credential_store_choice_file(home_.path()));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  morva::base::Result<std::shared_ptr<CredentialStore>> select(const std::optional<std::string>& forced, bool answers) {
    return select_credential_store(home_.path(), forced, backends(answers));
  }

  TempDir home_;
  std::shared_ptr<MemoryCredentialStore> secret_service_ = std::make_shared<MemoryCredentialStore>();
  int secret_service_opened_ = 0;
};

TEST_F(CredentialChoiceTest, ForcedChoiceWinsAndIsNotRecorded) {
  auto file = select("file", true);
  ASSERT_TRUE(file);
  EXPECT_NE(dynamic_cast<FileCredentialStore*>(file->get()), nullptr);
  auto service = select("secret-service", true);
  ASSERT_TRUE(service);
  EXPECT_EQ(service->get(), secret_service_.get());
  // Neither forced choice may leave a record, or one run with the variable set would decide for
  // later runs without it.
  EXPECT_FALSE(fs::exists(credential_store_choice_file(home_.path())));
  EXPECT_EQ(select("keyring", true).error().one_line(),
            "MORVA_CREDENTIAL_STORE must be \"file\" or \"secret-service\", not \"keyring\"");
  // A forced Secret Service that does not answer is an error and not a reason to fall back to the
  // file.
  EXPECT_EQ(select("secret-service", false).error().one_line(),
            "the Secret Service that holds this user's secrets is not reachable");
}

TEST_F(CredentialChoiceTest, AnEarlierCredentialFileKeepsTheUserOnTheFile) {
  // The home has credentials but no recorded choice.
  home_.write(".morva/credentials.json", R"({"dev.morva.zuno.installation.a":{"signing-key":"k"}})");
  auto store = select(std::nullopt, true);
  ASSERT_TRUE(store);
  EXPECT_EQ(store.value()->load("dev.morva.zuno.installation.a", "signing-key").value(), std::optional<std::string>("k"));
  // The service would have answered, yet it must not even be opened: the existing file decides
  // first.
  EXPECT_EQ(secret_service_opened_, 0);
  EXPECT_EQ(recorded(), "file\n");
  struct stat info {};
  ASSERT_EQ(::stat(credential_store_choice_file(home_.path()).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(CredentialChoiceTest, FirstUseTakesTheSecretServiceWhenOneAnswersElseTheFileWithANote) {
  ::testing::internal::CaptureStderr();
  auto file = select(std::nullopt, false);
  // Capturing ends before the first assertion, so a failing one cannot leave stderr redirected.
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(file);
  EXPECT_NE(dynamic_cast<FileCredentialStore*>(file->get()), nullptr);
  EXPECT_EQ(err,
            "[credentials] no Secret Service on the session bus; secrets are kept in ~/.morva/credentials.json "
            "(readable by this user only)\n");
  EXPECT_EQ(recorded(), "file\n");
  // The record holds from now on, even once a Secret Service answers.
  EXPECT_NE(dynamic_cast<FileCredentialStore*>(select(std::nullopt, true)->get()), nullptr);

  // A second home has no record, so this is a first use again, now with a service that answers.
  TempDir other;
  auto service = select_credential_store(other.path(), std::nullopt, backends(true));
  ASSERT_TRUE(service);
  EXPECT_EQ(service->get(), secret_service_.get());
  std::ifstream in(credential_store_choice_file(other.path()));
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "secret-service\n");
}

// Switching to the file would lose the sign-in and the device's identity that the Secret Service holds.
TEST_F(CredentialChoiceTest, ARecordedSecretServiceThatDoesNotAnswerIsAnError) {
  home_.write(".morva/credential-store", "secret-service\n");
  EXPECT_EQ(select(std::nullopt, false).error().one_line(),
            "the Secret Service that holds this user's secrets is not reachable");
  // No file store may be started as a silent replacement.
  EXPECT_FALSE(fs::exists(credential_store_file(home_.path())));
  // An unknown word in the record is an error as well, even though the service answers.
  home_.write(".morva/credential-store", "vault\n");
  EXPECT_FALSE(select(std::nullopt, true));
}

// The desktop's own probe, with no session bus at all.
TEST(SecretServiceProbeTest, NoSessionBusMeansNoSecretService) {
  // The empty folder has no "bus" entry and the address is unset, so the probe returns at its
  // first check, before it makes any D-Bus call, and the two seconds are not used.
  TempDir runtime;
  morva::base::testing::ScopedEnv env({{"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                                       {"XDG_RUNTIME_DIR", runtime.path().string()}});
  EXPECT_FALSE(secret_service_answers(std::chrono::seconds(2)));
}

// ---- The Secret Service, under a keyring daemon of the test's own ----
//
// The test runs this binary again inside `dbus-run-session` with a gnome-keyring daemon unlocked for a temporary
// HOME; the case below exists only in that run.

constexpr const char* kInsideKeyringVar = "MORVA_TEST_INSIDE_KEYRING";
// The inner run prints this phrase and the outer test searches the output for it, so both must use
// this constant.
constexpr std::string_view kNoDaemon = "keyring daemon did not answer on the session bus";

void round_trip_through_the_secret_service() {
  if (!secret_service_answers(std::chrono::seconds(5))) {
    // Printed besides the skip, because the outer test sees only the inner run's output and exit
    // code.
    std::printf("%s\n", std::string(kNoDaemon).c_str());
    GTEST_SKIP() << kNoDaemon;
  }
  const fs::path home = morva::base::env_raw("HOME").value();
  // Uses the real probe and opener with no forced choice, so the choice itself is tested along
  // with the store.
  auto chosen = select_credential_store(home, std::nullopt, desktop_credential_backends());
  ASSERT_TRUE(chosen) << chosen.error().one_line();
  CredentialStore& store = **chosen;
  EXPECT_EQ(dynamic_cast<FileCredentialStore*>(&store), nullptr);
  exercise(store);

  // The piece is 16 bytes in UTF-8, where é takes two, so the loop ends after 4480 pieces at
  // exactly 71680 bytes. The value mixes size, quotes and a non-ASCII letter.
  std::string value;
  while (value.size() < 70 * 1024) value += "é and \"quotes\" ";
  ASSERT_TRUE(store.store("dev.morva.zuno.vault.app.1", "big", value));
  ASSERT_TRUE(store.store("dev.morva.zuno.vault.app.1", "small", "s"));
  EXPECT_EQ(store.load("dev.morva.zuno.vault.app.1", "big").value(), std::optional<std::string>(value));
  EXPECT_EQ(store.list("dev.morva.zuno.vault.app.1").value(), (std::vector<std::string>{"big", "small"}));
  EXPECT_EQ(store.remove("dev.morva.zuno.vault.app.1", "small").value(), true);
  EXPECT_EQ(store.remove("dev.morva.zuno.vault.app.1", "small").value(), false);
  EXPECT_EQ(store.clear("dev.morva.zuno.vault.app.1").value(), 1u);
  EXPECT_EQ(store.load("dev.morva.zuno.vault.app.1", "big").value(), std::nullopt);

  EXPECT_FALSE(fs::exists(credential_store_file(home)));
  std::ifstream in(credential_store_choice_file(home));
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "secret-service\n");
}

// Runs before main, so the case is registered before the tests start. Without the variable it is
// not registered at all, and an ordinary run does not list it.
[[maybe_unused]] const bool kInsideKeyringRegistered = [] {
  if (std::getenv(kInsideKeyringVar) == nullptr) return false;
  ::testing::RegisterTest("SecretServiceInsideKeyring", "RoundTrips", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> ::testing::Test* {
                            struct Body : ::testing::Test {
                              void TestBody() override { round_trip_through_the_secret_service(); }
                            };
                            // GoogleTest takes ownership of the object and deletes it after the
                            // run.
                            return new Body;
                          });
  return true;
}();

// Returns the first executable match in PATH order. With "/usr/bin:/bin" the first piece ends at 8
// and the next starts at 9; the last search finds no colon, so the end becomes the length 13, the
// start 14, and the loop stops. An empty piece means the current folder.
std::optional<fs::path> program_on_path(const std::string& name) {
  const std::string path = morva::base::env_raw("PATH").value_or("/usr/bin:/bin");
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const fs::path candidate = fs::path(path.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

TEST(SecretServiceStoreTest, ValuesRoundTripThroughAKeyringDaemonAndNoFileAppears) {
  for (const char* program : {"dbus-run-session", "gnome-keyring-daemon"}) {
    if (!program_on_path(program)) GTEST_SKIP() << program << " is not installed: no keyring daemon can start";
  }
  TempDir home;
  TempDir runtime;
  // The path of the running binary, which the script starts again.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  // The shell receives the binary's path as $0, and exec makes its exit code the script's own. A
  // daemon that fails to start exits with 0, so it is known by its message and not by the code.
  const std::string script =
      "echo test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null || "
      "{ echo 'keyring daemon did not start'; exit 0; }; exec \"$0\" --gtest_filter=SecretServiceInsideKeyring.*";
  auto result = morva::base::testing::run_child(
      "dbus-run-session", {"--", "sh", "-c", script, self.string()},
      {{"HOME", home.path().string()},
       {"XDG_RUNTIME_DIR", runtime.path().string()},
       {"XDG_DATA_HOME", (home.path() / ".local" / "share").string()},
       {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
       {"MORVA_CREDENTIAL_STORE", std::nullopt},
       {kInsideKeyringVar, "1"}});
  // Either phrase means that this machine cannot offer a keyring, which is no fault of the store,
  // so the test is skipped.
  if (result.out.find("keyring daemon did not start") != std::string::npos ||
      result.out.find(kNoDaemon) != std::string::npos) {
    GTEST_SKIP() << "the keyring daemon could not start here: " << result.out << result.err;
  }
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  // A filter that matches nothing also exits with 0, so the output must show that one test really
  // ran.
  EXPECT_NE(result.out.find("[  PASSED  ] 1 test."), std::string::npos) << result.out << result.err;
}

}  // namespace
}  // namespace platform
