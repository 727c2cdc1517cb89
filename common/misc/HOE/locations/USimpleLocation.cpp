/*
 * Implements the simple location, which greets with a welcome speech and, on finishing, grants
 * bonuses for an unused scanner and unused hints before queuing the win animation, the win speech
 * and the fade to the next location on the main flow channel. Two kinds react when the last item
 * is picked: one reports the finish, the other, which fixes the taken zephrin count, queues a
 * speech followed by the game-over script.
 */
#include "locations/USimpleLocation.h"

#include "flow/UBasicFlowStates.h"
#include "flow/UFlowChannel.h"
#include "flow/UFlowControl.h"
#include "flow/ULocAnimationState.h"
#include "flow/USpeechCueState.h"
#include "object/UGClassBuilder.h"
#include "ports/UActivePlayer.h"
#include "ports/UPlayScreen.h"
#include "script/UScriptLines.h"

G_IMPLEMENT_CLASS(TSimpleLocation)
G_IMPLEMENT_CLASS(TLocationWithGoalAllItemsCollected)
G_IMPLEMENT_CLASS(TUnlimLocation)

namespace {

// The score of each bonus; both together give 10000.
constexpr int32_t CBonus = 5000;
constexpr int32_t CUnlimZephrins = 2;

} // namespace

void TSimpleLocation::Publish(TGClassBuilder<TSimpleLocation>& B) {
  using T = TSimpleLocation;
  // The location's scripts set these (they are not saved with it).
  B.Property("WinAni", &T::WinAni, &T::WinAni)
      .Property("WinSpeech", &T::WinSpeech, &T::WinSpeech)
      .Property("NextLoc", &T::NextLoc, &T::NextLoc)
      .Property("WelcomeSpeech", &T::WelcomeSpeech, &T::WelcomeSpeech)
      .Method("FinishReport", &T::FinishReport);
}

void TSimpleLocation::Activate() {
  TLocation::Activate();
  if (!WelcomeSpeech.empty() && MC()) {
    MC()->AddSpeechCue("Zari", WelcomeSpeech);
  }
}

void TSimpleLocation::FinishReport() {
  // The report runs once per location object; a later call does nothing.
  if (FFinishReported) {
    return;
  }
  IPlayScreen* Screen = PlayScreen();
  if (Screen) {
    Screen->SetAvatarHappy(20.0f);
  }
  // The bonuses judge the player's current location when there is an active player and that
  // location is a TLocation, otherwise this one.
  auto* Current = TryObjectCast<TLocation>(ActivePlayer() ? PlayerLocation() : this);
  if (!Current) {
    Current = this;
  }
  // Each bonus earned queues its effect and adds CBonus.
  auto Bonus = [Screen](const char* Effect) {
    if (Screen) {
      Screen->QueueAnimation(Effect);
    }
    if (ActivePlayer()) {
      ActivePlayer()->AddScore(CBonus);
    }
  };
  if (!Current->ScannerUsed) {
    Bonus("Game\\FX\\SuperSleuthBonus.ani");
  }
  if (!Current->HintUsed) {
    Bonus("Game\\FX\\NoHintsUsedBonus.ani");
  }
  // Set before the flow channel is checked, so a missing channel still counts as reported.
  FFinishReported = true;
  TFlowChannel* Main = MC();
  if (!Main) {
    return;
  }
  if (!WinAni.empty()) {
    Main->AddLocAnimation(WinAni);
  }
  if (!WinSpeech.empty()) {
    Main->AddSpeechCue("Zari", WinSpeech);
  }
  // A location without a next one stays where it is: its own scripts say what follows (a
  // chapter's last location shows the stage's end); fading to no location would fail.
  if (!NextLoc.empty()) {
    Main->AddScript("GameScreen.FadeToLocation(" + ScriptString(NextLoc) + ");");
  }
}

void TLocationWithGoalAllItemsCollected::AfterObjectPick(const std::string& AObjID,
                                                         int32_t AItemsLeft) {
  TSimpleLocation::AfterObjectPick(AObjID, AItemsLeft);
  // ItemsLeft() is read after the base has handled the pick, so picking the last item triggers the
  // report.
  if (ItemsLeft() == 0) {
    FinishReport();
  }
}

TUnlimLocation::TUnlimLocation(TGObject* AOwner)
    : TSimpleLocation(AOwner) {
  TakenZephrinCount = CUnlimZephrins;
}

void TUnlimLocation::Activate() {
  // Reset on each activation before the base runs, so every visit starts from CUnlimZephrins.
  TakenZephrinCount = CUnlimZephrins;
  TSimpleLocation::Activate();
}

void TUnlimLocation::AfterObjectPick(const std::string& AObjID, int32_t AItemsLeft) {
  TSimpleLocation::AfterObjectPick(AObjID, AItemsLeft);
  if (ItemsLeft() != 0) {
    return;
  }
  if (TFlowChannel* Main = MC()) {
    new TSpeechCueState(Main, "Zari", "$#SPEECH#Location complete.$", "GameScreen.GameOver()");
  }
  if (ActivePlayer()) {
    ActivePlayer()->SetUnlimLocationComplete(true);
  }
}
