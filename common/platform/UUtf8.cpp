/*
 * Reads and writes UTF-8 code points. TryDecodeUTF8 sizes a sequence from its lead byte with
 * UTF8SequenceLength, then checks its continuation bytes, its shortest form and its range.
 * DecodeUTF8 drops the well-formed flag and keeps the U+FFFD result. AppendUTF8 encodes, and
 * PopBackUTF8 removes the last whole character.
 */
#include "platform/UUtf8.h"

std::size_t UTF8SequenceLength(unsigned char Lead) {
  // 0xC0 and 0xC1 could only begin overlong two-byte forms, and leads above 0xF4 would exceed
  // U+10FFFF, so these get 1 and are read as malformed.
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    return 2;
  }
  if (Lead >= 0xE0 && Lead <= 0xEF) {
    return 3;
  }
  if (Lead >= 0xF0 && Lead <= 0xF4) {
    return 4;
  }
  return 1;
}

bool TryDecodeUTF8(std::string_view Text, std::size_t& Pos, char32_t& Code,
                   TSurrogates Surrogates) {
  const auto Lead = static_cast<unsigned char>(Text[Pos]);
  if (Lead < 0x80) {
    ++Pos;
    Code = Lead;
    return true;
  }
  const std::size_t Length = UTF8SequenceLength(Lead);
  Code = CReplacementCharacter;
  // Length 1 marks a stray continuation byte or an invalid lead; the size check catches a sequence
  // cut off by the end of Text.
  if (Length == 1 || Text.size() - Pos < Length) {
    ++Pos;
    return false;
  }
  // 0x7F >> Length keeps the payload bits of the lead: 0x0F, four bits, for a three-byte lead.
  char32_t Value = Lead & (0x7F >> Length);
  for (std::size_t K = 1; K < Length; ++K) {
    const auto Next = static_cast<unsigned char>(Text[Pos + K]);
    if ((Next & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so the byte that broke the sequence is read next as the
      // start of its own character.
      ++Pos;
      return false;
    }
    Value = (Value << 6) | (Next & 0x3F);
  }
  // The smallest value each length may carry; E0 80 80 decodes to 0, below 0x800, so it is
  // rejected as overlong.
  static constexpr char32_t CShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
  const bool Surrogate = Value >= 0xD800 && Value <= 0xDFFF;
  if (Value < CShortest[Length] || Value > 0x10FFFF ||
      (Surrogate && Surrogates == TSurrogates::Refused)) {
    ++Pos;
    return false;
  }
  Pos += Length;
  Code = Value;
  return true;
}

char32_t DecodeUTF8(std::string_view Text, std::size_t& Pos, TSurrogates Surrogates) {
  char32_t Code;
  TryDecodeUTF8(Text, Pos, Code, Surrogates);
  return Code;
}

void AppendUTF8(std::string& Out, char32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

void PopBackUTF8(std::string& Text) {
  while (!Text.empty()) {
    // Continuation bytes are popped until a lead or ASCII byte is popped: for "é" (C3 A9), A9 goes
    // first, then C3, and the loop stops.
    const bool Lead = (static_cast<unsigned char>(Text.back()) & 0xC0) != 0x80;
    Text.pop_back();
    if (Lead) {
      return;
    }
  }
}
