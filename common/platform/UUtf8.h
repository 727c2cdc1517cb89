// UTF-8, read and written in one place for every layer: decoding never fails (a malformed
// sequence reads as U+FFFD and one byte), encoding takes any code point up to U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr char32_t CReplacementCharacter = 0xFFFD;

// Whether surrogate code points (U+D800 to U+DFFF) in their three-byte form are read as they
// stand, as CESU-8 text holds them, or as malformed.
enum class TSurrogates { Refused, Kept };

// Reads the code point at Text[Pos] into Code and moves Pos past it: true when the sequence is
// well formed (shortest form, complete, at most U+10FFFF). A malformed one gives U+FFFD, moves
// Pos one byte and answers false. Pos must be inside Text.
bool TryDecodeUTF8(std::string_view Text, std::size_t& Pos, char32_t& Code,
                   TSurrogates Surrogates = TSurrogates::Refused);

// The code point at Text[Pos], Pos moved past it; U+FFFD and one byte for a malformed sequence.
char32_t DecodeUTF8(std::string_view Text, std::size_t& Pos,
                    TSurrogates Surrogates = TSurrogates::Refused);

// Appends Code in UTF-8 form (a surrogate in its three-byte form).
void AppendUTF8(std::string& Out, char32_t Code);
// Takes the last character off Text (all its bytes, as a backspace does); nothing when empty.
void PopBackUTF8(std::string& Text);

// The bytes of the sequence a lead byte begins: 2 to 4 for the leads of multi-byte sequences,
// 1 for anything else (ASCII, continuation bytes, bytes no sequence begins with).
std::size_t UTF8SequenceLength(unsigned char Lead);
