// The one UTF-8 codec: every well-formed sequence reads back what was written; each way a
// sequence can be malformed reads as U+FFFD and moves one byte, so that the rest still reads.
#include "platform/UUtf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The code points of Text and where each began.
std::vector<char32_t> Decoded(std::string_view Text,
                              TSurrogates Surrogates = TSurrogates::Refused) {
  std::vector<char32_t> Out;
  for (size_t Pos = 0; Pos < Text.size();) {
    Out.push_back(DecodeUTF8(Text, Pos, Surrogates));
  }
  return Out;
}

} // namespace

TEST(Utf8, EveryLengthWritesAndReadsBack) {
  for (char32_t Code : {U'\0', U'A', U'\x7F', U'\x80', U'é', U'\x7FF', U'\x800', U'€', U'\xFFFD',
                        U'\xFFFF', U'\x10000', U'🐚', U'\x10FFFF'}) {
    std::string Text;
    AppendUTF8(Text, Code);
    const size_t Expected = Code < 0x80 ? 1 : Code < 0x800 ? 2 : Code < 0x10000 ? 3 : 4;
    ASSERT_EQ(Text.size(), Expected) << uint32_t(Code);
    EXPECT_EQ(UTF8SequenceLength(static_cast<unsigned char>(Text[0])), Expected);
    size_t Pos = 0;
    char32_t Read = 0;
    EXPECT_TRUE(TryDecodeUTF8(Text, Pos, Read)) << uint32_t(Code);
    EXPECT_EQ(Read, Code);
    EXPECT_EQ(Pos, Text.size());
  }
}

TEST(Utf8, MalformedSequencesReadAsReplacementsOneByteEach) {
  const char32_t R = CReplacementCharacter;
  // A stray continuation byte, then a letter.
  EXPECT_EQ(Decoded("\x80"
                    "a"),
            (std::vector<char32_t>{R, U'a'}));
  // A lead whose sequence is cut short by the end, or by a letter.
  EXPECT_EQ(Decoded("\xE2\x82"), (std::vector<char32_t>{R, R}));
  EXPECT_EQ(Decoded("\xE2"
                    "ab"),
            (std::vector<char32_t>{R, U'a', U'b'}));
  // Overlong forms of '/' and of U+0000.
  EXPECT_EQ(Decoded("\xC0\xAF"), (std::vector<char32_t>{R, R}));
  EXPECT_EQ(Decoded("\xE0\x80\x80"), (std::vector<char32_t>{R, R, R}));
  // Past U+10FFFF, and bytes no sequence begins with.
  EXPECT_EQ(Decoded("\xF4\x90\x80\x80"), (std::vector<char32_t>{R, R, R, R}));
  EXPECT_EQ(Decoded("\xF5\xFF"), (std::vector<char32_t>{R, R}));
  size_t Pos = 0;
  char32_t Code = 0;
  EXPECT_FALSE(TryDecodeUTF8("\xFF", Pos, Code));
  EXPECT_EQ(Code, R);
  EXPECT_EQ(Pos, 1u);
  // A replacement character written in the text is well formed.
  Pos = 0;
  EXPECT_TRUE(TryDecodeUTF8("\xEF\xBF\xBD", Pos, Code));
  EXPECT_EQ(Code, R);
}

TEST(Utf8, SurrogatesAreMalformedUnlessKeptAsCesuTextHoldsThem) {
  std::string Text;
  AppendUTF8(Text, 0xD83D);
  EXPECT_EQ(Text, "\xED\xA0\xBD");
  EXPECT_EQ(Decoded(Text), (std::vector<char32_t>{0xFFFD, 0xFFFD, 0xFFFD}));
  EXPECT_EQ(Decoded(Text, TSurrogates::Kept), (std::vector<char32_t>{0xD83D}));
}

TEST(Utf8, ABackspaceTakesOffAWholeCharacter) {
  std::string Text = "a\u00E9\U0001F600";
  PopBackUTF8(Text);
  EXPECT_EQ(Text, "a\u00E9");
  PopBackUTF8(Text);
  EXPECT_EQ(Text, "a");
  PopBackUTF8(Text);
  PopBackUTF8(Text);
  EXPECT_EQ(Text, "");
}
