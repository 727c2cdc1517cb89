/*
 * Reads the match game's tuning from three optional config resources: game timing, scores and
 * miscellaneous settings. Each file that exists and is a config is read by its own loader, and a
 * missing file leaves its section untouched. Every attribute falls back to the field's current
 * value, so the values already in the fields are the defaults and a partial file changes only what
 * it names. Points for a match come from a table indexed by gem count.
 */
#include "Locations/MatchGame/UMatchConfig.h"

#include "base/UGFormat.h"
#include "platform/UUtf8.h"
#include "resources/UGConfig.h"
#include "resources/UGResourceLibrary.h"
#include "xml/UGXMLNode.h"

#include <algorithm>

int32_t TMatchConfig::PointsForMatch(int32_t Count) const {
  // The count is clamped to 3..9 before indexing, so 2 reads entry 3 and 12 reads entry 9; the
  // table must have at least ten entries.
  return CombinationGems[static_cast<size_t>(std::clamp(Count, 3, 9))];
}

void TMatchConfig::LoadGame(const TGXMLNode& Root) {
  PercentOfSpawnBlock = Root.GetFloatAttrDef("PercentOfSpawnBlock", PercentOfSpawnBlock);
  GemAppearanceType = Root.GetIntAttrDef("GemAppearanceType", GemAppearanceType);
  GemSwapTime = Root.GetIntAttrDef("GemSwapTime", GemSwapTime);
  GemFallSpeed = Root.GetIntAttrDef("GemFallSpeed", GemFallSpeed);
  GemTailSpeed = Root.GetIntAttrDef("GemTailSpeed", GemTailSpeed);
  ShowFadeBoardSpeed = Root.GetFloatAttrDef("ShowFadeBoardSpeed", ShowFadeBoardSpeed);
  BoardBlinkDelay = Root.GetFloatAttrDef("BoardBlinkDelay", BoardBlinkDelay);
}

void TMatchConfig::LoadScores(const TGXMLNode& Root) {
  // Reads the attributes CombinationGems3 to CombinationGems9 into the entries of the same index.
  for (int32_t N = 3; N <= 9; ++N) {
    int32_t& Points = CombinationGems[static_cast<size_t>(N)];
    Points = Root.GetIntAttrDef("CombinationGems" + IntToStr(N), Points);
  }
  CombinationLine = Root.GetIntAttrDef("CombinationLine", CombinationLine);
  CombinationCross = Root.GetIntAttrDef("CombinationCross", CombinationCross);
  CombinationDice = Root.GetIntAttrDef("CombinationDice", CombinationDice);
}

void TMatchConfig::LoadMiscTuning(const TGXMLNode& Root) {
  // The first character, which may take up to four bytes of UTF-8.
  std::string Separator = Root.GetStrAttrDef("ThousandsSeparator", ThousandsSeparator);
  // An empty attribute keeps length 0 and gives an empty separator; otherwise only the bytes of
  // the first UTF-8 character are kept, for example 2 for a two-byte lead, and substr stops early
  // if the string is shorter.
  size_t Length = 0;
  if (!Separator.empty()) {
    Length = UTF8SequenceLength(static_cast<unsigned char>(Separator[0]));
  }
  ThousandsSeparator = Separator.substr(0, Length);

  BlinkAnimationStepSpeed =
      Root.GetFloatAttrDef("BlinkAnimationStepSpeed", BlinkAnimationStepSpeed);
  BlinkAnimationSpeed = Root.GetFloatAttrDef("BlinkAnimationSpeed", BlinkAnimationSpeed);
  BlockArrivalSpeedKft = Root.GetFloatAttrDef("BlockArrivalSpeedKft", BlockArrivalSpeedKft);
}

void TMatchConfig::Load(TGResourceLibrary& Library) {
  auto Root = [&Library](const char* URL) -> const TGXMLNode* {
    // A resource that is missing or is not a TGConfig gives null, and that file's section is
    // skipped.
    auto* Config = ObjectCast<TGConfig>(Library.GetResourceEx(URL, false));
    return Config ? Config->XML() : nullptr;
  };
  if (const TGXMLNode* Game = Root("MatchGame\\Game.cfg")) {
    LoadGame(*Game);
  }
  if (const TGXMLNode* Scores = Root("MatchGame\\Scores.cfg")) {
    LoadScores(*Scores);
  }
  if (const TGXMLNode* Misc = Root("MatchGame\\MiscTuning.cfg")) {
    LoadMiscTuning(*Misc);
  }
}
