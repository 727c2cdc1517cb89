// The match-three game's configuration files ("MatchGame\Game.cfg", "Scores.cfg",
// "MiscTuning.cfg") from arbitrary bytes: a file that does not parse fails with an engine error,
// one that parses is read with its missing or odd values kept at their defaults, and the points
// of every match size follow from what was read without undefined behaviour.
//
// The input: a first byte choosing the file (its value modulo 3), then the file's text.
#include "Locations/MatchGame/UMatchConfig.h"
#include "base/UGError.h"
#include "xml/UGXMLNode.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) {
    return 0;
  }
  TGObjectPtr<TGXMLNode> Root(new TGXMLNode("Config"));
  try {
    Root->LoadFromString(std::string_view(reinterpret_cast<const char*>(Data) + 1, Size - 1));
  } catch (const EGException&) {
    return 0;
  }
  TMatchConfig Config;
  try {
    switch (Data[0] % 3) {
    case 0:
      Config.LoadGame(*Root);
      break;
    case 1:
      Config.LoadScores(*Root);
      break;
    default:
      Config.LoadMiscTuning(*Root);
      break;
    }
  } catch (const EGException&) {
    return 0;
  }
  for (int32_t Count = -1; Count < 12; ++Count) {
    (void)Config.PointsForMatch(Count);
  }
  return 0;
}
