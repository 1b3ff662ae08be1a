// The purge of an app's stored state: the report, what a dry run leaves, what a real run removes, what is kept
// for other apps, and manifests whose identity could name another app's state.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/testing/temp_dir.h"
#include "morva-scene/database/page_database.h"
#include "host-functions/vault/vault.h"
#include "platform/credential_store.h"
#include "zuno-shell/main/purge.h"
#include "zuno-shell/tests/test_support.h"

namespace zuno::shell {
namespace {

namespace fs = std::filesystem;
using morva::base::testing::TempDir;
using morva::scene::Connection;

constexpr const char* kAppId = "com.example.notes";
constexpr const char* kScheme = "com.example.notes";

// Built with the same function the purge's callers use for service names, so these tests do not
// repeat the hash; PurgeServiceNamesTest pins its literal form.
const std::string kVault = app_keychain_service("dev.morva.zuno.vault", kAppId);
const std::string kAuth = app_keychain_service("dev.morva.zuno.auth", kAppId);
// The installation service is the plain prefix followed by the app id, with no slug or hash.
const std::string kInstallation = std::string("dev.morva.zuno.installation.") + kAppId;

// Stored state of the app and of another app, in one database and one store.
void seed(Connection& db, platform::CredentialStore& store) {
  // Three rows belong to the app, two local and one session, and one to the other app. The origin
  // is the URL scheme with its colon, so it is the manifest's nativeUrlScheme, not its appId, that
  // selects these rows.
  for (const auto& [origin, type, key] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"com.example.notes:", "local", "a"}, {"com.example.notes:", "local", "b"},
           {"com.example.notes:", "session", "s"}, {"com.example.other:", "local", "a"}}) {
    ASSERT_TRUE(db.execute("INSERT INTO web_storage (origin, storage_type, key, value) VALUES (?, ?, ?, 'v')",
                           {origin, type, key}));
  }
  // Positions 0, 1 and 2 follow the list order, which later lets a test read the survivors back in
  // a known order. The third id differs from the app's only in case and must survive a purge.
  int position = 0;
  for (const std::string app : {kAppId, "com.example.other", "Com.Example.Notes"}) {
    ASSERT_TRUE(db.execute("INSERT INTO pinned_apps (app_id, name, url, pinned, position) VALUES (?, 'n', 'u', 1, ?)",
                           {app, std::int64_t{position++}}));
  }
  // Vault keys go in as the vault puts them, each listed in the scope's key index.
  morva::host::KeyringVaultStore vault(std::shared_ptr<platform::CredentialStore>(&store, [](auto*) {}));
  // Three keys make four store entries under kVault, because the vault also keeps its index there.
  // The vault borrows the store through a deleter that does nothing, so the store must outlive it.
  for (const std::string key : {"k1", "k2", "k3"}) ASSERT_TRUE(vault.put(kVault, key, "secret"));
  // The sign-in and installation entries go straight into the store, so they have no index entry
  // beside them.
  ASSERT_TRUE(store.store(kAuth, "__host.auth.tokens", "{}"));
  ASSERT_TRUE(store.store(kInstallation, "key", "installation"));
  ASSERT_TRUE(vault.put(app_keychain_service("dev.morva.zuno.vault", "com.example.other"), "k", "other"));
}

// Returns the first value of each row as a string, so a query passed here must select a text
// column first.
std::vector<std::string> column(Connection& db, const std::string& sql) {
  std::vector<std::string> values;
  auto rows = db.query(sql);
  EXPECT_TRUE(rows);
  for (const auto& row : *rows) values.push_back(std::get<std::string>(row[0]));
  return values;
}

// Gives each test its own in-memory database, in-memory credential store and temporary app folder.
// The vault is a view on the same store_ that also holds tokens and installation keys, so a test
// can check every kind of secret through store_.list.
class PurgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An in-memory database starts empty and vanishes with its connection, so no rows carry over
    // from one test to the next.
    auto opened = Connection::open(":memory:");
    ASSERT_TRUE(opened);
    // The connection comes out of a Result that can fail, so the member is an optional that is
    // filled only after the check.
    db_.emplace(std::move(*opened));
    ASSERT_TRUE(morva::scene::create_page_schema(*db_));
    // One store serves both roles; the service names alone keep sign-in and installation entries
    // apart.
    stores_.tokens = &store_;
    stores_.vault = &vault_;
    stores_.installation = &store_;
  }

  // Each call writes the same file, so a second call in one test replaces the manifest of the
  // first.
  fs::path app(const std::string& manifest) const {
    const fs::path folder = dir_.path() / "app";
    dir_.write("app/zuno-package.json", manifest);
    return folder;
  }

  // Calls the purge directly, without a child process; PurgeCommandTest covers the command line.
  morva::base::Result<PurgeReport> purge(const fs::path& folder, bool dry_run) {
    return purge_app_state(folder, dry_run, *db_, stores_);
  }

  TempDir dir_;
  std::optional<Connection> db_;
  platform::MemoryCredentialStore store_;
  // Must stay declared after store_: it is built from that member's address and, as members are
  // destroyed in reverse order, goes before it. The empty deleter keeps the shared_ptr from
  // deleting a member.
  morva::host::KeyringVaultStore vault_{std::shared_ptr<platform::CredentialStore>(&store_, [](auto*) {})};
  PurgeStores stores_;
};

// Runs the purge three times on the same state. The dry run must report the very counts the real
// run then removes, and the third run shows that purging an already purged app succeeds with
// zeros.
TEST_F(PurgeTest, DryRunCountsRealRunRemovesThirdRunFindsNothing) {
  seed(*db_, store_);
  const fs::path folder =
      app(R"({"appId": "com.example.notes", "nativeUrlScheme": "com.example.notes", "auth": {"clientId": "c"}})");
  // The last line of the tail appears because this manifest has an auth clientId; the manifests
  // without one in this file do not produce it.
  const std::string tail =
      " the installation key: yes\n{v} the sign-in session: yes\nleft: cookies: kept by website, shared by every app "
      "that uses it\nleft: the installation key of its OAuth client: shared by apps on that client\n";
  // Only the tail holds "{v}", and only once, so a single replace is enough. With "removed", 2, 1
  // and 3 the text begins "removed 2 localStorage entries", then "removed 1 pinned entries" and
  // "removed 3 keychain secrets".
  auto expected = [&](const std::string& verb, int local, int pinned, int secrets) {
    std::string text = verb + " " + std::to_string(local) + " localStorage entries\n" + verb + " " +
                       std::to_string(pinned) + " pinned entries\n" + verb + " " + std::to_string(secrets) +
                       " keychain secrets\n" + verb + tail;
    return text.replace(text.find("{v}"), 3, verb);
  };

  auto dry = purge(folder, true);
  ASSERT_TRUE(dry) << dry.error().one_line();
  // The counts are what a user would recognise: two local rows without the session row, and three
  // vault keys without the index entry.
  EXPECT_EQ(dry->text(), expected("would remove", 2, 1, 3));
  // All four seeded rows are still there, the other app's included.
  EXPECT_EQ(column(*db_, "SELECT key FROM web_storage ORDER BY origin, storage_type, key").size(), 4u);
  EXPECT_EQ(store_.list(kVault)->size(), 4u);  // three keys and the index

  // The session row "s" goes too, although the report counts only the two local entries: the query
  // below finds no origin but the other app's.
  auto real = purge(folder, false);
  ASSERT_TRUE(real) << real.error().one_line();
  EXPECT_EQ(real->text(), expected("removed", 2, 1, 3));
  // Other apps' rows and secrets survive; the pinned match is exact and case-sensitive.
  EXPECT_EQ(column(*db_, "SELECT origin FROM web_storage"), std::vector<std::string>{"com.example.other:"});
  EXPECT_EQ(column(*db_, "SELECT app_id FROM pinned_apps ORDER BY position"),
            (std::vector<std::string>{"com.example.other", "Com.Example.Notes"}));
  // Empty means that the vault's index entry went along with the three keys.
  EXPECT_TRUE(store_.list(kVault)->empty());
  EXPECT_TRUE(store_.list(kAuth)->empty());
  EXPECT_TRUE(store_.list(kInstallation)->empty());
  // The other app's vault scope keeps both its key and its own index.
  EXPECT_EQ(store_.list(app_keychain_service("dev.morva.zuno.vault", "com.example.other")).value(),
            (std::vector<std::string>{"__host.vault.index", "k"}));

  // Counts turn to 0 and the yes/no lines to "none", while the notes on what is left stay the
  // same.
  auto third = purge(folder, false);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->text(),
            "removed 0 localStorage entries\nremoved 0 pinned entries\nremoved 0 keychain secrets\n"
            "removed the installation key: none\nremoved the sign-in session: none\n"
            "left: cookies: kept by website, shared by every app that uses it\n"
            "left: the installation key of its OAuth client: shared by apps on that client\n");
}

// The manifest lacks a nativeUrlScheme and shares its sign-in, so two kinds of state must be left
// and each must be explained by a note. Pinned entries and secrets are still removed, as they hang
// on the appId alone.
TEST_F(PurgeTest, SharedSignInIsKeptAndNamed) {
  seed(*db_, store_);
  auto report = purge(app(R"({"appId": "com.example.notes", "sharedAuthCustody": true})"), false);
  ASSERT_TRUE(report) << report.error().one_line();
  EXPECT_EQ(report->text(),
            "removed 0 localStorage entries\nremoved 1 pinned entries\nremoved 3 keychain secrets\n"
            "removed the installation key: yes\nremoved the sign-in session: none\n"
            "left: localStorage: the manifest has no nativeUrlScheme\n"
            "left: the sign-in session: shared with other apps on its OAuth client\n"
            "left: cookies: kept by website, shared by every app that uses it\n");
  // "none" in the report means that nothing was removed, not that nothing exists: the seeded token
  // entry is still in the store.
  EXPECT_EQ(store_.list(kAuth)->size(), 1u);
}

// Without an appId the manifest's name takes its place in the service names, so "Notes App" leads
// to the vault scope filled here.
TEST_F(PurgeTest, NameAloneStillNamesTheSecretServices) {
  const std::string vault = app_keychain_service("dev.morva.zuno.vault", "Notes App");
  ASSERT_TRUE(vault_.put(vault, "k", "v"));
  auto report = purge(app(R"({"name": "Notes App"})"), false);
  ASSERT_TRUE(report) << report.error().one_line();
  EXPECT_EQ(report->keychain_secrets, 1u);
  EXPECT_EQ(report->notes, (std::vector<std::string>{"localStorage: the manifest has no nativeUrlScheme",
                                                     "cookies: kept by website, shared by every app that uses it"}));
  // A manifest that identifies nothing is not an error; the purge succeeds and its notes say what
  // was left and why. at() makes a shorter list of notes throw instead of reading past its end.
  auto nothing = purge(app(R"({"appId": "", "nativeUrlScheme": 7})"), true);
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->notes.at(1), "keychain secrets: the manifest has no appId or name");
}

// Each manifest pairs one refused value with one that matches the seeded state. If the purge
// deleted as it went, before checking both values, the matching half would already be gone and the
// counts after the loop would drop.
TEST_F(PurgeTest, IdentityThatTheLaunchWouldRefuseDeletesNothing) {
  seed(*db_, store_);
  // The refused values are an id with a path step, an id with a leading space, which shows that
  // ids are not trimmed into a match, and "https", a scheme that belongs to no single app.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"appId": "../com.example.other", "nativeUrlScheme": "com.example.notes"})",
       "ZUNO appId must be an app universal name or a reverse-DNS identifier such as com.vantrel.qvb; got "
       "\"../com.example.other\" in "},
      {R"({"appId": " com.example.notes", "nativeUrlScheme": "com.example.notes"})",
       "ZUNO appId must be an app universal name or a reverse-DNS identifier such as com.vantrel.qvb; got "
       "\" com.example.notes\" in "},
      {R"({"appId": "com.example.notes", "nativeUrlScheme": "https"})",
       "ZUNO nativeUrlScheme must be a reverse-DNS private-use URL scheme such as com.vantrel.qvb; got \"https\" in "},
  };
  for (const auto& [manifest, message] : cases) {
    const fs::path folder = app(manifest);
    auto refused = purge(folder, false);
    ASSERT_FALSE(refused) << manifest;
    // The message ends with the manifest's path, which differs from run to run, so it is added
    // here and not in the table.
    EXPECT_EQ(refused.error().message(), message + (folder / "zuno-package.json").string());
  }
  // The totals are those of seed(): 4 storage rows, 3 pinned apps, and below them 4 vault entries
  // and 1 installation key.
  EXPECT_EQ(column(*db_, "SELECT key FROM web_storage").size(), 4u);
  EXPECT_EQ(column(*db_, "SELECT app_id FROM pinned_apps").size(), 3u);
  EXPECT_EQ(store_.list(kVault)->size(), 4u);  // three keys and the index
  EXPECT_EQ(store_.list(kInstallation)->size(), 1u);
}

// A manifest that cannot be read and one that cannot be parsed both stop the purge, and both
// errors name the file, so a user who gave the wrong folder can see which one was tried.
TEST_F(PurgeTest, UnreadableOrInvalidManifestsFailWithTheirPath) {
  auto missing = purge(dir_.path() / "none", false);
  ASSERT_FALSE(missing);
  // one_line() also carries the system's reason at the end, here that the file does not exist.
  EXPECT_EQ(missing.error().one_line(),
            "cannot read " + (dir_.path() / "none/zuno-package.json").string() +
                " (purge-app reads the built app's manifest zuno-package.json: its appId and nativeUrlScheme name "
                "the app's stored state; zuno.config.json, which a launch also reads, has no appId): No such file "
                "or directory");
  auto invalid = purge(app("{not json"), false);
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().message(), (dir_.path() / "app/zuno-package.json").string() + " is not valid JSON");
}

// Pins the name as a literal: stored secrets are found by it, so a change to the slug or the hash
// would leave entries written under the old name out of reach.
TEST(PurgeServiceNamesTest, ServiceNameJoinsPrefixSlugAndHash) {
  EXPECT_EQ(app_keychain_service("dev.morva.zuno.vault", "a"), "dev.morva.zuno.vault.a.af63dc4c8601ec8c");
}

// An app folder holding the manifest of the app the seeded state belongs to.
fs::path write_notes_app(const TempDir& home) {
  // write() returns the path of the file, and the purge takes the folder, hence parent_path().
  return home
      .write("app/zuno-package.json", R"({"appId": "com.example.notes", "nativeUrlScheme": "com.example.notes"})")
      .parent_path();
}

// The shell's environment with `home` as the profile folder and the platform credential store.
std::map<std::string, std::optional<std::string>> profile_env(const TempDir& home) {
  auto env = testing::clean_launch_env();
  // Points the child at the temporary folder, so the test does not touch the profile of the person
  // who runs it.
  env["HOME"] = home.path().string();
  env["MORVA_ZUNO_DEV_SECRETS_FILE"] = std::nullopt;
  env["MORVA_CREDENTIAL_STORE"] = std::nullopt;
  env["DBUS_SESSION_BUS_ADDRESS"] = std::nullopt;
  return env;
}

// The subcommand as a user runs it, on the database and credential file in a profile folder.
TEST(PurgeCommandTest, DryRunThenRunThenNothingLeft) {
  TempDir home;
  {
    // The inner block closes the database and the credential store before any child process opens
    // the same files.
    auto db = morva::scene::open_page_database_at(home.path() / ".morva" / "morva.db");
    ASSERT_TRUE(db) << db.error().one_line();
    platform::FileCredentialStore store(platform::credential_store_file(home.path()));
    seed(*db, store);
  }
  const fs::path app = write_notes_app(home);
  const auto env = profile_env(home);
  // This manifest has no auth section, so the notes end with the cookies line. The first verb is
  // missing here because expected() puts it in front.
  const std::string counts =
      " 2 localStorage entries\n{v} 1 pinned entries\n{v} 3 keychain secrets\n{v} the installation key: yes\n"
      "{v} the sign-in session: yes\nleft: cookies: kept by website, shared by every app that uses it\n";
  auto expected = [&](const std::string& verb) {
    std::string text = verb + counts;
    // Replaces every "{v}"; the loop ends because neither verb contains the placeholder.
    for (std::size_t at; (at = text.find("{v}")) != std::string::npos;) text.replace(at, 3, verb);
    return text;
  };
  auto dry = testing::run_child(ZUNO_SHELL_EXE, {"purge-app", "--dry-run", app.string()}, env);
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_EQ(dry.out, expected("would remove"));
  auto real = testing::run_child(ZUNO_SHELL_EXE, {"purge-app", app.string()}, env);
  EXPECT_EQ(real.exit_code, 0) << real.err;
  EXPECT_EQ(real.out, expected("removed"));
  auto third = testing::run_child(ZUNO_SHELL_EXE, {"purge-app", app.string()}, env);
  // Compares only the part before the notes, that is, the five result lines.
  EXPECT_EQ(third.out.substr(0, third.out.find("left:")),
            "removed 0 localStorage entries\nremoved 0 pinned entries\nremoved 0 keychain secrets\n"
            "removed the installation key: none\nremoved the sign-in session: none\n");
  // Only the other app's secret is left, in a file the user alone may read.
  struct stat info {};
  ASSERT_EQ(::stat(platform::credential_store_file(home.path()).c_str(), &info), 0);
  // The mask drops the file type bits of st_mode and keeps the permissions; 0600 is read and write
  // for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The home folder holds nothing but the app, so the command has to report zeros without first
// creating a database or a credential file to look in.
TEST(PurgeCommandTest, ADryRunOnAFreshProfileCreatesNothing) {
  TempDir home;
  const fs::path app = write_notes_app(home);
  const auto env = profile_env(home);
  auto dry = testing::run_child(ZUNO_SHELL_EXE, {"purge-app", "--dry-run", app.string()}, env);
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_EQ(dry.out.substr(0, dry.out.find("left:")),
            "would remove 0 localStorage entries\nwould remove 0 pinned entries\nwould remove 0 keychain secrets\n"
            "would remove the installation key: none\nwould remove the sign-in session: none\n");
  EXPECT_FALSE(fs::exists(home.path() / ".morva")) << "a dry run leaves the profile folder as it was";
}

}  // namespace
}  // namespace zuno::shell
