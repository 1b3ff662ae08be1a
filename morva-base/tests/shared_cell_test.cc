/*
 * Checks that copies of a SharedCell handle reach one value and that borrows follow the reader and
 * writer rule: several shared borrows together, or one mutable borrow alone. A borrow lasts as
 * long as the object that represents it, and a conflicting request ends the program with a
 * message.
 */
#include "morva-base/shared_cell.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace morva::base {
namespace {

TEST(SharedCellTest, CopiesOfTheHandleShareOneValue) {
  SharedCell<std::vector<int>> a(std::vector<int>{1});
  SharedCell<std::vector<int>> b = a;
  b.borrow_mut()->push_back(2);
  EXPECT_EQ(a.borrow()->size(), 2u);
  EXPECT_TRUE(a.same_cell(b));
  EXPECT_EQ(a.handle_count(), 2);
  // Being the same cell is about identity, so a separately made one differs whatever it holds.
  EXPECT_FALSE(a.same_cell(SharedCell<std::vector<int>>::make(2, 7)));
}

TEST(SharedCellTest, ManyReadersAtOnceAndBorrowsEndWithTheirScope) {
  auto cell = SharedCell<std::string>::make("text");
  {
    auto first = cell.borrow();
    auto second = cell.borrow();
    EXPECT_EQ(*first, *second);
    EXPECT_TRUE(cell.is_borrowed());
    EXPECT_FALSE(cell.is_mutably_borrowed());
  }
  EXPECT_FALSE(cell.is_borrowed());
  {
    auto writer = cell.borrow_mut();
    *writer += "!";
    EXPECT_TRUE(cell.is_mutably_borrowed());
  }
  // A moved-from borrow releases nothing twice.
  {
    auto reader = cell.borrow();
    auto moved = std::move(reader);
    EXPECT_EQ(*moved, "text!");
  }
  EXPECT_FALSE(cell.is_borrowed());
}

TEST(SharedCellDeathTest, ConflictingBorrowsStopTheProgram) {
  auto cell = SharedCell<int>::make(1);
  // The block runs in a child process, so the borrows taken there leave this cell free for the
  // next case.
  EXPECT_DEATH(
      {
        auto reader = cell.borrow();
        auto writer = cell.borrow_mut();
      },
      "SharedCell: already borrowed");
  EXPECT_DEATH(
      {
        auto writer = cell.borrow_mut();
        auto second = cell.borrow_mut();
      },
      "SharedCell: already borrowed");
  EXPECT_DEATH(
      {
        auto writer = cell.borrow_mut();
        auto reader = cell.borrow();
      },
      "SharedCell: already mutably borrowed");
}

}  // namespace
}  // namespace morva::base
