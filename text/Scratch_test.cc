/*
 * Checks that a thread's storage is reused, lent to one user at a time, and released when too
 * large.
 */
#include "text/Scratch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace text {
namespace {

// The counter survives recycle, which shows that the object itself was kept.
struct Notes {
  std::vector<int> items;
  int recycled = 0;
  void recycle() {
    items.clear();
    ++recycled;
  }
};

TEST(Scratch, TheThreadsStorageComesBackEmptied) {
  const Notes* first;
  {
    Scratch<Notes> s;
    s->items.push_back(1);
    first = &*s;
  }
  Scratch<Notes> again;
  EXPECT_EQ(&*again, first);
  EXPECT_TRUE(again->items.empty());
  // At least 1, as other tests on this thread may have recycled the same object.
  EXPECT_GE(again->recycled, 1);
}

TEST(Scratch, AUserStartedWhileItIsLentGetsItsOwn) {
  Scratch<Notes> outer;
  outer->items.push_back(1);
  {
    Scratch<Notes> inner;
    EXPECT_NE(&*inner, &*outer);
    EXPECT_TRUE(inner->items.empty());
    inner->items.push_back(2);
  }
  EXPECT_EQ(outer->items, std::vector<int>{1});
}

TEST(Scratch, LargeStorageIsGivenBack) {
  std::string s(1000, 'x');
  releaseAbove(s, 2000);
  EXPECT_EQ(s.size(), 1000u);
  // Releasing swaps in an empty string, so the contents go too.
  releaseAbove(s, 10);
  EXPECT_TRUE(s.empty());
  EXPECT_LT(s.capacity(), 1000u);
}

}  // namespace
}  // namespace text
