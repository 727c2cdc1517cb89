/*
 * Converts text between UTF-8 and CESU-8, the form that writes each character above U+FFFF as two
 * three-byte surrogate sequences. Utf8ToCesu8 splits such characters into a pair, and Cesu8ToUtf8
 * joins a pair back into one. In both directions a surrogate without its partner becomes U+FFFD,
 * and text that is all ASCII is returned as it is.
 */
#include "platform/UScriptText.h"

#include "platform/UUtf8.h"

#include <algorithm>
#include <cstdint>

namespace {

bool IsAscii(std::string_view Text) {
  return std::all_of(Text.begin(), Text.end(),
                     [](char C) { return static_cast<unsigned char>(C) < 0x80; });
}

bool IsHighSurrogate(char32_t C) {
  return C >= 0xD800 && C <= 0xDBFF;
}
bool IsLowSurrogate(char32_t C) {
  return C >= 0xDC00 && C <= 0xDFFF;
}

} // namespace

std::string Utf8ToCesu8(std::string_view Text) {
  if (IsAscii(Text))
    return std::string(Text);
  std::string Out;
  Out.reserve(Text.size() + Text.size() / 2);
  for (std::size_t Pos = 0; Pos < Text.size();) {
    const char32_t Code = DecodeUTF8(Text, Pos, TSurrogates::Kept);
    if (IsHighSurrogate(Code) || IsLowSurrogate(Code)) {
      AppendUTF8(Out, CReplacementCharacter);
    } else if (Code >= 0x10000) {
      // U+1F600 gives 0xF600 after subtracting 0x10000, so the high half is 0xD800 + 0x3D = 0xD83D
      // and the low half is 0xDC00 + 0x200 = 0xDE00.
      AppendUTF8(Out, 0xD800 + ((Code - 0x10000) >> 10));
      AppendUTF8(Out, 0xDC00 + ((Code - 0x10000) & 0x3FF));
    } else {
      AppendUTF8(Out, Code);
    }
  }
  return Out;
}

std::string Cesu8ToUtf8(std::string_view Text) {
  if (IsAscii(Text))
    return std::string(Text);
  std::string Out;
  Out.reserve(Text.size());
  for (std::size_t Pos = 0; Pos < Text.size();) {
    char32_t Code = DecodeUTF8(Text, Pos, TSurrogates::Kept);
    if (IsHighSurrogate(Code)) {
      std::size_t Next = Pos;
      // The low half is decoded through a copy of Pos, so a high surrogate without its partner
      // uses up only itself, and the character after it is read on the next pass.
      const char32_t Low = Next < Text.size() ? DecodeUTF8(Text, Next, TSurrogates::Kept) : 0;
      if (IsLowSurrogate(Low)) {
        Code = 0x10000 + ((Code - 0xD800) << 10) + (Low - 0xDC00);
        Pos = Next;
      } else {
        Code = CReplacementCharacter;
      }
    } else if (IsLowSurrogate(Code)) {
      Code = CReplacementCharacter;
    }
    AppendUTF8(Out, Code);
  }
  return Out;
}
