#include "base/UGDebug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the filter lets through of Count copies of Msg, interleaved with another message.
std::vector<std::string> Printed(TGRepeatFilter& Filter, const std::string& Msg, int Count) {
  std::vector<std::string> Lines;
  for (int I = 0; I < Count; ++I) {
    for (const std::string& M : {Msg, std::string("other")}) {
      if (auto Line = Filter.Pass(M)) {
        Lines.push_back(*Line);
      }
    }
  }
  return Lines;
}

} // namespace

// A line asked for every frame is printed once, then with its count at each power of ten,
// even when other lines come between its copies.
TEST(RepeatFilter, ARepeatedMessageIsPrintedOnceAndThenWithItsCount) {
  TGRepeatFilter Filter;
  EXPECT_EQ(Printed(Filter, "Not found Gfx: a.png", 1000),
            (std::vector<std::string>{
                "Not found Gfx: a.png", "other", "Not found Gfx: a.png (10 times so far)",
                "other (10 times so far)", "Not found Gfx: a.png (100 times so far)",
                "other (100 times so far)", "Not found Gfx: a.png (1000 times so far)",
                "other (1000 times so far)"}));
  EXPECT_EQ(Filter.Pass("Not found Gfx: b.png"), "Not found Gfx: b.png");
}

TEST(RepeatFilter, BeyondTheCountedMessagesEveryLineIsPrinted) {
  TGRepeatFilter Filter;
  for (size_t I = 0; I < TGRepeatFilter::CMaxCounted; ++I) {
    ASSERT_TRUE(Filter.Pass("message " + std::to_string(I)));
  }
  EXPECT_EQ(Filter.Pass("one more"), "one more");
  EXPECT_EQ(Filter.Pass("one more"), "one more");
  EXPECT_FALSE(Filter.Pass("message 0")); // still counted
}
