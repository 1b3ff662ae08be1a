// host.fs over a temporary app root and home folder: path text rules, listings, writes, links that lead out of the
// roots (also when swapped in after the check), the files no app may touch, and the grants the user gives.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host-functions/tests/child_testing.h"
#include "host-functions/dispatch.h"
#include "host-functions/file_modules.h"
#include "host-functions/install.h"
#include "host-functions/modules/fs/fs.h"
#include "host-functions/modules/fs_grants/file_grants.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/text.h"
#include "platform/file_dialog/fake_file_dialog.h"

namespace morva::host {
namespace {

namespace fs = std::filesystem;
using base::json::Json;
using base::testing::ScopedEnv;
using base::testing::TempDir;
using testing::error_of;

// Answers each question with `answer`, which is no unless a test changes it, and keeps the pair of
// the path asked for and the path that would be granted. It claims no earlier grants, so what gets
// through without a question was allowed by the roots or by an earlier yes on the same policy.
class RecordingPrompter final : public FileGrantPrompter {
 public:
  std::vector<fs::path> granted_paths() override { return {}; }
  bool request_grant(const fs::path& asked, const fs::path& key) override {
    asks.emplace_back(asked, key);
    return answer;
  }
  bool answer = false;
  std::vector<std::pair<fs::path, fs::path>> asks;
};

// `env_` points HOME at a temporary folder. As a member it is in place before the constructor's
// body builds the first policy, and it has to stay declared after `home_`, whose path it uses.
class FsTest : public ::testing::Test {
 protected:
  FsTest() { use_roots({}); }

  // Replaces the whole policy. The app folder is a root each time and `extra` adds to it. The
  // prompter belongs to the policy, so it has to be attached again after each change.
  void use_roots(const std::vector<fs::path>& extra) {
    std::expected<FileAccessPolicy, HostError> policy = file_access_policy_for(app_.path(), extra);
    ASSERT_TRUE(policy) << policy.error().to_string();
    state_.policy = std::move(*policy);
    state_.policy->prompter = prompter_;
  }
  HostResult call(FsMethod method, const Json& args) { return run_fs_method(state_, method, args); }
  HostResult read(const std::string& path) { return call(FsMethod::ReadTextFile, {{"path", path}}); }
  HostResult write(const std::string& path, const std::string& contents) {
    return call(FsMethod::WriteTextFile, {{"path", path}, {"contents", contents}});
  }

  TempDir home_;
  TempDir app_;
  TempDir outside_;
  ScopedEnv env_{{"HOME", home_.path().string()}};
  std::shared_ptr<RecordingPrompter> prompter_ = std::make_shared<RecordingPrompter>();
  FileModuleState state_;
};

TEST_F(FsTest, WriteMakesTheMissingFoldersAndCountsUtf8Bytes) {
  const HostResult written = write("out/new/report.txt", "é");
  ASSERT_TRUE(written) << error_of(written);
  // The text is one character but two bytes in UTF-8, and the answer counts bytes.
  EXPECT_EQ(written->dump(), R"({"path":"out/new/report.txt","bytesWritten":2})");
  EXPECT_EQ(base::read_file_bytes((app_.path() / "out/new/report.txt").string()).value_or(""), "é");
  // Backslashes are read as separators and "." segments drop out, so this names the file just
  // written.
  EXPECT_EQ(read("out\\new\\.\\report.txt").value_or(Json("<error>")), "é");
  // A home path answers its expanded absolute form.
  use_roots({home_.path()});
  // The home folder had to be made a root first, or this write would have led to a question. Empty
  // contents are valid and still make the file.
  const HostResult home = write("~/x.txt", "");
  ASSERT_TRUE(home) << error_of(home);
  EXPECT_EQ((*home)["path"], (home_.path() / "x.txt").string());
}

TEST_F(FsTest, ListingSortsByBytesJoinsTheShownPathAndFollowsNoLink) {
  app_.write("docs/sub/b.txt", "");
  app_.write("docs/sub/A.txt", "");
  app_.write("docs/sub/a.txt", "");
  app_.mkdir("docs/sub/folder");
  // The link leads outside the roots. The listing only names it, as "other", so nothing about its
  // target comes through.
  fs::create_symlink(outside_.write("target.txt", "x"), app_.path() / "docs/sub/link");

  const HostResult listed = call(FsMethod::ListDir, {{"path", "docs\\sub\\"}});
  ASSERT_TRUE(listed) << error_of(listed);
  std::vector<std::string> rows;
  for (const Json& entry : *listed) {
    rows.push_back(entry["name"].get<std::string>() + " " + entry["path"].get<std::string>() + " " +
                   entry["kind"].get<std::string>());
  }
  // Byte order puts "A.txt" before "a.txt", since 'A' is 65 and 'a' is 97. Folders are not grouped
  // apart. The shown paths have forward slashes and no doubled one, although the request used
  // backslashes and ended in one.
  EXPECT_EQ(rows, (std::vector<std::string>{"A.txt docs/sub/A.txt file", "a.txt docs/sub/a.txt file",
                                            "b.txt docs/sub/b.txt file", "folder docs/sub/folder directory",
                                            "link docs/sub/link other"}));

  for (const char* top : {"", ".", "./"}) {
    const HostResult root = call(FsMethod::ListDir, {{"path", top}});
    ASSERT_TRUE(root) << top << ": " << error_of(root);
    ASSERT_EQ(root->size(), 1u);
    // At the top there is no folder to join, so the path is the bare name, without a leading "./"
    // or "/".
    EXPECT_EQ((*root)[0]["path"], (*root)[0]["name"]);
  }
}

// These refusals depend on the text alone. A ".." is refused even in an absolute or a home path,
// and a drive prefix or a leading backslash even on systems where it could be part of a file name.
// The empty path is the app folder itself, so reading it fails because it is not a file.
TEST_F(FsTest, PathTextThatClimbsOrNamesARootIsRefusedBeforeAnyQuestion) {
  const struct {
    const char* path;
    const char* message;
  } cases[] = {
      {"a/../b", "host.fs paths cannot contain parent traversal"},
      {"/home/ana/../bob", "host.fs paths cannot contain parent traversal"},
      {"~/../etc", "host.fs paths cannot contain parent traversal"},
      {"C:x", "host.fs paths must not contain a filesystem root or prefix"},
      {"\\x", "host.fs paths must not contain a filesystem root or prefix"},
      {"", "fs.readTextFile expected a file: "},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(read(c.path)), c.message) << c.path;
  EXPECT_EQ(error_of(call(FsMethod::ReadTextFile, Json::object())), "missing string field: path");
  EXPECT_EQ(error_of(call(FsMethod::WriteTextFile, {{"path", "a"}})), "missing string field: contents");
  // No question was asked for any of them: a user must not be asked about a path that would be
  // refused after a yes.
  EXPECT_TRUE(prompter_->asks.empty());
}

TEST_F(FsTest, ALinkInsideTheRootsThatLeadsOutIsNeverOfferedForAGrant) {
  fs::create_symlink(outside_.write("secret.txt", "SECRET"), app_.path() / "notes.txt");
  fs::create_symlink(outside_.path(), app_.path() / "away");
  // The prompter would say yes to anything, so the refusals below cannot be the user's. The text
  // of these paths lies inside the roots and only their targets do not; offering a grant here
  // would let a link planted in the app folder ask for files elsewhere.
  prompter_->answer = true;
  EXPECT_EQ(error_of(read("notes.txt")), "fs.readTextFile failed: resolved path is outside the allowed file roots");
  EXPECT_EQ(error_of(call(FsMethod::ListDir, {{"path", "away"}})),
            "fs.listDir failed: resolved path is outside the allowed file roots");
  // A write through a linked folder is refused before any folder is made outside.
  EXPECT_EQ(error_of(write("away/new/x.txt", "x")),
            "fs.writeTextFile failed: resolved path is outside the allowed file roots");
  EXPECT_FALSE(fs::exists(outside_.path() / "new"));
  EXPECT_TRUE(prompter_->asks.empty());
}

TEST_F(FsTest, WritingOverALinkReplacesTheLinkNotItsTarget) {
  // Both names lie inside the roots, so access is not in question here. What counts is that the
  // new text takes the place of the name "alias.txt" and is not written through it.
  app_.write("real.txt", "old");
  fs::create_symlink(app_.path() / "real.txt", app_.path() / "alias.txt");
  ASSERT_TRUE(write("alias.txt", "new"));
  EXPECT_FALSE(fs::is_symlink(app_.path() / "alias.txt"));
  EXPECT_EQ(base::read_file_bytes((app_.path() / "real.txt").string()).value_or(""), "old");
}

// One thread keeps changing the file between plain text and a link to the outside while the other
// reads it. A read that checked the path and then opened it again by name could be caught between
// the two steps and return the outside text.
TEST_F(FsTest, ALinkSwappedInAfterTheCheckNeverYieldsAByteFromOutside) {
  outside_.write("secret.txt", "SECRET");
  const fs::path file = app_.path() / "f.txt";
  const fs::path staged_file = app_.path() / ".staged-file";
  const fs::path staged_link = app_.path() / ".staged-link";
  std::atomic<bool> stop = false;
  std::thread swapper([&] {
    // Each version is made under a staging name and then renamed over the file. The rename is
    // atomic, so a reader meets either the whole plain file or the link, never a half-made one.
    // The plain file comes first.
    for (bool as_link = false; !stop; as_link = !as_link) {
      std::error_code ignored;
      if (as_link) {
        fs::create_symlink(outside_.path() / "secret.txt", staged_link, ignored);
        fs::rename(staged_link, file, ignored);
      } else {
        app_.write(".staged-file", "inside");
        fs::rename(staged_file, file, ignored);
      }
    }
  });
  int inside = 0;
  for (int round = 0; round < 1000; ++round) {
    const HostResult result = read("f.txt");
    if (result) {
      // Just two outcomes are allowed: the inside text in full, or an error that does not carry
      // the outside text.
      ASSERT_EQ(*result, "inside");
      ++inside;
    } else {
      ASSERT_EQ(result.error().to_string().find("SECRET"), std::string::npos);
    }
  }
  stop = true;
  // The thread has to be finished before the file is touched again, or it could still put the link
  // back.
  swapper.join();
  // Once the swapping stops, the plain file reads as before.
  fs::remove(file);
  // The last swap may have left the link, and a write through it would have changed the outside
  // file, which is why the name was removed first.
  app_.write("f.txt", "inside");
  EXPECT_EQ(read("f.txt").value_or(Json("<error>")), "inside") << inside << " reads got the file during the swaps";
}

TEST_F(FsTest, TheUsersOwnStoreAndTheAppsCapabilityFilesAreOutOfReach) {
  // The home folder is made a root and the prompter would say yes, so neither the roots nor the
  // user stand in the way. The refusals come from a rule that ranks above both.
  home_.write(".morva/credentials.json", "{}");
  use_roots({home_.path()});
  prompter_->answer = true;
  EXPECT_EQ(error_of(read("~/.morva/credentials.json")), "fs.readTextFile failed: access to this path was not granted");
  EXPECT_EQ(error_of(call(FsMethod::ListDir, {{"path", "~/.morva"}})), "fs.listDir failed: access to this path was not granted");
  EXPECT_EQ(error_of(write("~/.morva/fs-grants/x.json", "{}")), "fs.writeTextFile failed: access to this path was not granted");
  // The link stands in the app folder under a harmless name. It is refused all the same, so the
  // rule looks at the resolved path and not at the text.
  fs::create_symlink(home_.path() / ".morva", app_.path() / "store");
  EXPECT_EQ(error_of(read("store/credentials.json")), "fs.readTextFile failed: access to this path was not granted");
  // The names are kept back both in the app folder and in the folder above it. The files do not
  // exist yet, so creating one is refused as well as changing one.
  for (const char* name : {"zuno-package.json", "zuno.config.json", "registry.json"}) {
    EXPECT_EQ(error_of(write(name, "{}")), "fs.writeTextFile failed: access to this path was not granted") << name;
    EXPECT_EQ(error_of(write((app_.path().parent_path() / name).string(), "{}")),
              "fs.writeTextFile failed: access to this path was not granted")
        << name;
  }
  EXPECT_TRUE(prompter_->asks.empty());
  EXPECT_FALSE(fs::exists(app_.path() / "zuno-package.json"));
}

TEST_F(FsTest, OutsideTheRootsTheUserIsAskedForTheGrantedPath) {
  const fs::path target = outside_.write("plan.txt", "plan");
  EXPECT_EQ(error_of(read(target.string())), "fs.readTextFile failed: access to this path was not granted");
  ASSERT_EQ(prompter_->asks.size(), 1u);
  // A refusal is not remembered: the next call asks again.
  EXPECT_FALSE(read(target.string()));
  EXPECT_EQ(prompter_->asks.size(), 2u);

  // The first yes is the third question. The read after it asks nothing, so the policy remembers a
  // yes where it did not remember a no.
  prompter_->answer = true;
  EXPECT_EQ(read(target.string()).value_or(Json("<error>")), "plan");
  EXPECT_EQ(read(target.string()).value_or(Json("<error>")), "plan");
  EXPECT_EQ(prompter_->asks.size(), 3u);

  // A link between: the canonical target is what is granted and shown.
  fs::create_symlink(target, outside_.path() / "alias.txt");
  // A second file, because the yes for plan.txt covers that path alone.
  const fs::path other = outside_.write("other.txt", "other");
  fs::create_symlink(other, outside_.path() / "other-alias.txt");
  EXPECT_EQ(read((outside_.path() / "other-alias.txt").string()).value_or(Json("<error>")), "other");
  EXPECT_EQ(prompter_->asks.back().first, outside_.path() / "other-alias.txt");
  // The user has to decide about the real file. A grant kept under the link's name would follow
  // the link wherever it was pointed later.
  EXPECT_EQ(prompter_->asks.back().second, fs::canonical(other));
}

TEST_F(FsTest, WithoutAFileBackedRootOnlyThePickersWork) {
  // A default state has no policy, so there are no roots to judge a path against, and the call
  // fails before the path is looked at.
  FileModuleState bare;
  EXPECT_EQ(error_of(run_fs_method(bare, FsMethod::ListDir, {{"path", "."}})),
            "host.fs failed: host.fs requires a file-backed app root");

  const std::string manifest = app_.write("dev.json", R"({"schema":"morva.zuno.dev.package.v1","capabilities":["host.fs"]})");
  // The manifest grants `host.fs` but the app root is expressly unset. The page therefore gets
  // past the capability gate and has to fail on the missing root.
  ScopedEnv dev({{"MORVA_ZUNO_DEV_URL", "http://127.0.0.1:5173/"},
                 {"MORVA_ZUNO_DEV_MANIFEST", manifest},
                 {"MORVA_ZUNO_DEV_APP_ROOT", std::nullopt}});
  base::Result<PageHostState> page = build_host_call_context("http://127.0.0.1:5173/", {});
  ASSERT_TRUE(page) << page.error().one_line();
  EXPECT_EQ(error_of(dispatch_host_method(*page->context, "fs", "readTextFile", R"({"path":"a.txt"})")),
            "host.fs failed: host.fs requires a file-backed app root");
}

// ---- Grants: the question, the file, the next page ----

class FileGrantsTest : public ::testing::Test {
 protected:
  // Builds a new context on each call, as a new page would, so that only the grants file can carry
  // an answer from one call to the next. The call it makes is a write of "hello", and `answer` is
  // what the user would say if asked.
  HostResult read_as_page(const std::string& path, bool answer) {
    FileModuleSeams seams;
    seams.grant_question = [this, answer](const std::string& caption, const std::string& text) {
      questions.push_back(caption + "|" + text);
      return answer;
    };
    // A fake dialog, so that no real window can open during the test.
    seams.dialog = std::make_shared<platform::testing::FakeFileOpenDialog>();
    HostCallContext context;
    context.granted = std::make_shared<const GrantedCapabilities>(GrantedCapabilities{"host.fs"});
    build_file_modules(context, "file:///app/index.html", app_.path(), std::move(seams));
    return dispatch_host_method(context, "fs", "writeTextFile",
                                Json{{"path", path}, {"contents", "hello"}}.dump());
  }
  // Works out the path from the same home folder, page URL and canonical app folder that the page
  // uses, so the tests look at the very file the module writes.
  fs::path grants_file() const {
    return grants_file_path(home_.path(), vault_keychain_service("file:///app/index.html", HostAppProfile{}),
                            fs::canonical(app_.path()));
  }

  TempDir home_;
  TempDir app_;
  TempDir outside_;
  ScopedEnv env_{{"HOME", home_.path().string()}};
  std::vector<std::string> questions;
};

TEST_F(FileGrantsTest, AYesGrantsAMissingFileStoresItAndTheNextPageDoesNotAsk) {
  const fs::path wanted = outside_.path() / "new.txt";
  // A no leaves no file behind, so there is no stored refusal either.
  EXPECT_FALSE(read_as_page(wanted.string(), false));
  EXPECT_FALSE(fs::exists(grants_file()));

  const HostResult written = read_as_page(wanted.string(), true);
  ASSERT_TRUE(written) << error_of(written);
  EXPECT_EQ(base::read_file_bytes(wanted.string()).value_or(""), "hello");
  // The file does not exist before the write, so its key is the canonical folder with the name
  // added. This matters where the temporary folder is itself reached through a link.
  const std::string key = (fs::canonical(outside_.path()) / "new.txt").string();
  EXPECT_EQ(base::read_file_bytes(grants_file().string()).value_or(""),
            "{\n  \"version\": 1,\n  \"grants\": [\n    \"" + key + "\"\n  ]\n}");
  // One question for the no and one for the yes.
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions.back(), "File access request|This app wants to access:\n\n" + key +
                                  "\n\nAllow this app to read and write this path? Your choice is remembered for next "
                                  "time.");
  // The answer is set to no, so this write can only succeed through the stored grant.
  EXPECT_TRUE(read_as_page(wanted.string(), false));
  EXPECT_EQ(questions.size(), 2u);
}

TEST_F(FileGrantsTest, TheGrantsFileKeepsOnlyItsTextItemsAndIsNamedByTheAppRoot) {
  fs::create_directories(grants_file().parent_path());
  // An unexpected version number does not void the file. Of the three items only the string is
  // kept; the number and the object are dropped without an error.
  std::ofstream(grants_file()) << R"({"version": 9, "grants": [7, "/x", {"a": 1}]})";
  EXPECT_EQ(read_grants_file(grants_file()), std::vector<fs::path>{"/x"});
  // Opening the stream again empties the file first. A list at the top level in place of an object
  // gives no grants.
  std::ofstream(grants_file()) << "[]";
  EXPECT_TRUE(read_grants_file(grants_file()).empty());
  // Another app folder declaring the same profile gets a file of its own.
  TempDir other;
  // The service name is the same on both sides, so only the app folder can make the paths differ.
  // Without it, one app would inherit the grants of another.
  EXPECT_NE(grants_file_path(home_.path(), "dev.morva.zuno.vault.a.1", fs::canonical(other.path())),
            grants_file_path(home_.path(), "dev.morva.zuno.vault.a.1", fs::canonical(app_.path())));
}

TEST(FileGrantQuestion, ALinkBetweenShowsTheGrantedPathWithTheAskedOneBeside) {
  EXPECT_EQ(grant_question("Ledger", "/data/alias.txt", "/data/real.txt"),
            "Ledger wants to access:\n\n/data/real.txt\n\n(asked for as /data/alias.txt)\n\nAllow this app to read "
            "and write this path? Your choice is remembered for next time.");
  // The two paths differ as text but name the same place once "." is dropped, so the extra line
  // would tell the user nothing.
  EXPECT_EQ(grant_question("Ledger", "/data/./real.txt", "/data/real.txt").find("asked for"), std::string::npos);
}

TEST(FilePickers, FiltersAndTheSaveDialogsArguments) {
  // " .TXT " is trimmed and loses its dot but keeps its case, and "..md" loses both dots. The
  // empty string and the number are skipped.
  EXPECT_EQ(apply_text_file_filters(Json::parse(R"({"extensions":[" .TXT ","..md","",3]})")).extensions,
            (std::vector<std::string>{"TXT", "md"}));
  EXPECT_EQ(apply_text_file_filters(Json::parse(R"({"extensions":[" .TXT "]})")).name, "Selected files");
  // An empty list, no list and a value that is not a list all fall back to the standard text
  // filter.
  for (const char* options : {R"({"extensions":[]})", "{}", R"({"extensions":"txt"})"}) {
    const platform::FileDialogFilter filter = apply_text_file_filters(Json::parse(options));
    EXPECT_EQ(filter.name, "Text files") << options;
    EXPECT_EQ(filter.extensions, (std::vector<std::string>{"txt", "json", "md", "csv"})) << options;
  }

  platform::testing::FakeFileOpenDialog dialog;
  // The contents are checked before the dialog is shown, so the user is not asked to choose a file
  // for a call that cannot succeed.
  EXPECT_EQ(error_of(pick_save_text_file(dialog, Json::object())), "missing string field: contents");
  EXPECT_TRUE(dialog.save_requests.empty());
  // The fake has no answer set, which stands for a cancelled dialog. Cancelling is a successful
  // null, not an error, for saving and opening alike.
  EXPECT_EQ(pick_save_text_file(dialog, {{"contents", "x"}}).value_or(Json("<error>")), nullptr);
  EXPECT_EQ(pick_open_text_file(dialog, Json::object()).value_or(Json("<error>")), nullptr);

  TempDir folder;
  dialog.save_answer = folder.path() / "saved.txt";
  const HostResult saved =
      pick_save_text_file(dialog, {{"contents", ""}, {"title", "Save"}, {"suggestedName", "n.txt"}});
  ASSERT_TRUE(saved) << error_of(saved);
  // Saving empty contents still creates the file.
  EXPECT_EQ((*saved)["bytesWritten"], 0);
  EXPECT_TRUE(fs::exists(folder.path() / "saved.txt"));
  EXPECT_EQ(dialog.save_requests.back().suggested_name, "n.txt");

  dialog.answer = std::vector<fs::path>{folder.write("picked.md", "text")};
  const HostResult picked = pick_open_text_file(dialog, Json::object());
  ASSERT_TRUE(picked) << error_of(picked);
  EXPECT_EQ(picked->dump(), Json({{"path", (folder.path() / "picked.md").string()}, {"name", "picked.md"}, {"contents", "text"}}).dump());
}

}  // namespace
}  // namespace morva::host
