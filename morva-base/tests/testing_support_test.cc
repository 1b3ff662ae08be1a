/*
 * Checks two helpers for tests that touch the file system or start programs: a directory that
 * lasts as long as its object, and a child process whose exit code, output and error output are
 * collected separately. The child tests need a POSIX sh.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "morva-base/testing/child_process.h"
#include "morva-base/testing/temp_dir.h"

namespace morva::base::testing {
namespace {

namespace fs = std::filesystem;

TEST(TestingSupportTest, TempDirIsFreshCanonicalAndRemovedAfterwards) {
  fs::path kept;
  {
    const TempDir a;
    const TempDir b;
    EXPECT_NE(a.path(), b.path());
    // A canonical path has no symbolic links left, so the child test below can compare it with
    // what pwd prints.
    EXPECT_EQ(a.path(), fs::canonical(a.path()));
    const fs::path file = a.write("x/y/z.txt", "hello");
    EXPECT_EQ(file, a.path() / "x/y/z.txt");
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_TRUE(fs::is_directory(a.mkdir("m/n")));
    kept = a.path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(TestingSupportTest, ChildSeesOnlyTheEnvironmentItIsGiven) {
  ::setenv("MORVA_TESTING_REMOVED", "present", 1);
  const TempDir cwd;
  // An entry without a value removes the variable: the parent has set it, yet the shell prints the
  // fallback word unset.
  const auto result = run_child("sh", {"-c", "echo \"$MORVA_TESTING_SET:${MORVA_TESTING_REMOVED-unset}:$(pwd)\"; "
                                             "echo oops >&2; exit 3"},
                                {{"MORVA_TESTING_SET", "a b"}, {"MORVA_TESTING_REMOVED", std::nullopt}}, cwd.path());
  ::unsetenv("MORVA_TESTING_REMOVED");
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.out, "a b:unset:" + cwd.path().string() + "\n");
  EXPECT_EQ(result.err, "oops\n");
}

TEST(TestingSupportTest, ASignalEndsTheChildWith128PlusItsNumber) {
  // $$ is the shell's own process id, so sh itself dies from SIGTERM, number 15, and the result is
  // 143.
  EXPECT_EQ(run_child("sh", {"-c", "kill -TERM $$"}).exit_code, 128 + 15);
}

}  // namespace
}  // namespace morva::base::testing
