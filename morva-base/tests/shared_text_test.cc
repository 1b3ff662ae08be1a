/*
 * Checks a text value that keeps up to kInlineBytes bytes inside itself and lets the copies of a
 * longer text point at the same bytes. Comparing data() pointers tells which of the two happened,
 * while equality and size checks show that the value reads the same either way. The last test
 * carries copies to other threads after the original is gone.
 */
#include "morva-base/shared_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace morva::base {
namespace {

TEST(SharedTextTest, ShortTextsAreHeldInPlaceAndLongOnesShared) {
  // One byte past the limit, so the list below covers empty, one byte, exactly the limit and the
  // first length that is shared.
  const std::string long_text(SharedText::kInlineBytes + 1, 'x');
  for (const std::string& text :
       {std::string(), std::string("a"), std::string(SharedText::kInlineBytes, 'y'), long_text}) {
    const SharedText original(text);
    const SharedText copy = original;  // NOLINT(performance-unnecessary-copy-initialization): the copy is the test
    EXPECT_EQ(original, text);
    EXPECT_EQ(copy, text);
    EXPECT_EQ(copy.size(), text.size());
    EXPECT_EQ(copy.empty(), text.empty());
    // Only a text too long to hold in place is shared by its copies.
    EXPECT_EQ(copy.data() == original.data(), text.size() > SharedText::kInlineBytes) << text.size();
  }
}

TEST(SharedTextTest, MovesAndAssignmentsKeepEachValue) {
  const std::string long_text = "a text longer than the room held in place";
  SharedText a(long_text);
  SharedText b("short");
  SharedText moved = std::move(a);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
  EXPECT_EQ(moved, long_text);
  b = moved;
  EXPECT_EQ(b.data(), moved.data());
  // Replacing moved must leave b alone, although both pointed at the same bytes until here.
  moved = SharedText("other");
  EXPECT_EQ(b, long_text);
  EXPECT_EQ(moved, "other");
  b = b;  // NOLINT(clang-diagnostic-self-assign-overloaded): assigning a text to itself keeps it
  EXPECT_EQ(b, long_text);
  b = std::move(moved);
  EXPECT_EQ(b, "other");
  EXPECT_NE(SharedText(long_text), SharedText("other"));
}

TEST(SharedTextTest, CopiesOutliveTheOriginalOnOtherThreads) {
  std::vector<SharedText> copies;
  {
    const SharedText original(std::string(1000, 'z'));
    copies.assign(8, original);
  }
  std::vector<std::thread> threads;
  for (SharedText& copy : copies) {
    threads.emplace_back([text = std::move(copy)]() mutable {
      // Each round takes and drops a hold on bytes that the other threads use too, so a count of
      // holders that is not atomic could free them early.
      for (int i = 0; i < 1000; ++i) {
        SharedText again = text;
        text = again;
      }
      EXPECT_EQ(text, std::string(1000, 'z'));
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace morva::base
