// SHA-256 in pieces against the standard's test vectors, and the process-wide shell slots.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "morva-base/sha256.h"
#include "morva-base/shell_slots.h"

namespace morva::base {
namespace {

TEST(Sha256Test, PiecesHashLikeTheWhole) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  // The text is 56 bytes long, and padding adds at least 9 more, which passes the 64-byte block
  // and forces a second one. Feeding single bytes also tests that a partly filled block is carried
  // between updates.
  Sha256 pieces;
  for (char c : text) pieces.update(std::string_view(&c, 1));
  EXPECT_EQ(pieces.finish_hex(), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(ShellSlotsTest, SlotsHoldTheLastValueAcrossThreads) {
  // Holds only while nothing earlier in this process has set the URL, as the slot outlives a test.
  EXPECT_EQ(shell_current_url(), std::nullopt);
  // Written on another thread and joined before the read, so a slot kept per thread would fail
  // here.
  std::thread([] { lock_shell_state()->current_url = "morva://home"; }).join();
  EXPECT_EQ(shell_current_url(), "morva://home");

  set_active_package_root("/tmp/first");
  std::thread([] { set_active_package_root("/tmp/second"); }).join();
  EXPECT_EQ(current_package_root(), std::filesystem::path("/tmp/second"));
  // Nothing and an empty path both clear the root.
  set_active_package_root(std::nullopt);
  EXPECT_EQ(current_package_root(), std::nullopt);
  // A root is set again first, so that clearing it with the empty path can be seen.
  set_active_package_root("/tmp/third");
  set_active_package_root(std::filesystem::path());
  EXPECT_EQ(current_package_root(), std::nullopt);
}

}  // namespace
}  // namespace morva::base
