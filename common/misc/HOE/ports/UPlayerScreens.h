// What the player's operations ask of the screens above the framework: the comics, the map,
// the museum, credits, briefings and the stage completion screen, which the program provides
// and registers while they exist.
#pragma once

#include <cstdint>
#include <string>

// What the stage completion screen shows.
struct TSCSStats {
  std::string Title;
  std::string StageTitle;
  std::string AnimalGfxURL;
  int32_t EpisodeScore = 0;
  int32_t ZephrinsCollected = 0;
  int32_t ZephrinsTotal = 0;
  bool IsNoHintsUsed = false;
  int32_t TimeLeft = 0;
};

// The screens the player's operations open (comics, the map, the museum, credits, briefings,
// stage completion); the program provides them as they exist.
class IPlayerScreens {
public:
  virtual ~IPlayerScreens() = default;
  // Fading: 0 none, negative in only, 1 out only, 2 or more both. False when skipped.
  virtual bool PlayComix(const std::string& URL, int Fading, bool AnyTimeClicks, bool ShowSkip) = 0;
  virtual void PlayMapScreen() = 0;
  virtual void ShowMuseum() = 0;
  virtual void ShowCredits() = 0;
  // The high-score table, shown modally (the game's end shows it).
  virtual void ShowHighScores() = 0;
  virtual void PlayBriefing(const std::string& Text, const std::string& Avatar) = 0;
  virtual bool ShowStageCompletion(const std::string& ShowWidget, bool SkipAnim,
                                   const TSCSStats& Stats) = 0;
  virtual void ExitGame() = 0;
};
IPlayerScreens* PlayerScreens();
void SetPlayerScreens(IPlayerScreens* Screens);
