// Inputs made of several files: the parts of the text split by a line "--".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// At most Count parts (the last one takes the rest); fewer when the text has fewer, unless
// Padded, which adds empty ones up to Count.
inline std::vector<std::string> SplitParts(const std::string& Text, size_t Count,
                                           bool Padded = false) {
  std::vector<std::string> Out;
  size_t Start = 0;
  for (size_t At = Text.find("\n--\n"); At != std::string::npos && Out.size() + 1 < Count;
       At = Text.find("\n--\n", Start)) {
    Out.push_back(Text.substr(Start, At - Start));
    Start = At + 4;
  }
  Out.push_back(Text.substr(Start));
  if (Padded) {
    Out.resize(Count);
  }
  return Out;
}
