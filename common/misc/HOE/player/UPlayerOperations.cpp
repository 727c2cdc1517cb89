// The operations game scripts and screens call on the profile being played ("Player").
#include "audio/UGAudio.h"
#include "base/UGDebug.h"
#include "base/UGStrUtils.h"
#include "inventory/UInventory.h"
#include "io/UGFileUtils.h"
#include "locations/ULocation.h"
#include "media/UPlayList.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectCollection.h"
#include "platform/UHostServices.h"
#include "player/UGameData.h"
#include "player/UHighScores.h"
#include "player/UPlayer.h"
#include "ports/UPlayScreen.h"
#include "xml/UGXMLNode.h"

#include <cmath>

namespace {

// One row per stage. StageCompletionStats matches Name against the widget it is asked about,
// copies Title, StageTitle and AnimalGfxURL unchanged into the stats, and uses Prefix to pick the
// locations whose ID starts with it.
struct TStageRow {
  const char* Name;
  const char* Title;
  const char* StageTitle;
  const char* Prefix;
  const char* AnimalGfxURL;
};

// The stages of the game, by the widget that shows their completion.
constexpr TStageRow CStages[] = {
    {"Stage01", "$Totem of Lights$", "$Alaska$", "Alaska",
     "Game\\01_Alaska\\Location_07b\\HeadGold_Blink.ani"},
    {"Stage02", "$Rainbow Serpent$\r\n$Sense of Taste$", "$Australia$", "Australia",
     "Game\\01_Alaska\\Location_03P\\animals\\snake.ani"},
    {"Stage03", "$Bear$\r\n$Sense of Smell$", "$Greenland$", "Greenland",
     "Game\\01_Alaska\\Location_03P\\animals\\bear.ani"},
    {"Stage04", "$Bat$\r\n$Sense of Hearing$", "$New York$", "NewYork",
     "Game\\01_Alaska\\Location_03P\\animals\\bat.ani"},
    {"Stage05", "$Dolphin$\r\n$Sense of Thought$", "$Atlantic Ocean$", "Morocco",
     "Game\\01_Alaska\\Location_03P\\animals\\dolphin.ani"},
    {"Stage06", "$Owl$\r\n$Sense of Sight$", "$Egypt$", "Alexandria",
     "Game\\01_Alaska\\Location_03P\\animals\\eagle.ani"},
    {"Stage07", "$Monkey$\r\n$Sense of Touch$", "$Congo$", "Congo",
     "Game\\01_Alaska\\Location_03P\\animals\\monkey.ani"},
};

// Seconds rounded to the nearest whole one, a half to the even neighbour.
int32_t RoundedSeconds(double Seconds) {
  // std::nearbyint uses the current rounding mode, which by default sends halves to the even
  // neighbour: 2.5 gives 2 and 3.5 gives 4. The negated comparison is also true for NaN, so NaN
  // and anything at or below INT32_MIN come back as INT32_MIN. Values at or above INT32_MAX are
  // clamped to it, so the cast never sees a value out of range.
  const double R = std::nearbyint(Seconds);
  if (!(R > INT32_MIN)) {
    return INT32_MIN;
  }
  return R >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(R);
}

} // namespace

// Registers the members that scripts may reach, under the quoted names. "PlayerName" and "Name"
// share one getter and setter. GameState, SpeechQueue, PlayList, MuseumItems and SpeechLog get no
// setter. Some entries pass the same overloaded member as both reader and writer. The brace lists
// give the argument names of each method.
void TPlayer::Publish(TGClassBuilder<TPlayer>& B) {
  B.Property("PlayerName", &TPlayer::Name, &TPlayer::SetPlayerName)
      .Property("Name", &TPlayer::Name, &TPlayer::SetPlayerName)
      .Property("DefaultProfile", &TPlayer::DefaultProfile, &TPlayer::SetDefaultProfile)
      .Property("ProfilePlayed", &TPlayer::ProfilePlayed, &TPlayer::SetProfilePlayed)
      .Property("GameState", &TPlayer::GameState)
      .Property("MusicVolume", &TPlayer::MusicVolume, &TPlayer::SetMusicVolume)
      .Property("SoundVolume", &TPlayer::SoundVolume, &TPlayer::SetSoundVolume)
      .Property("FullScreen", &TPlayer::FullScreen, &TPlayer::SetFullScreen)
      .Property("WideScreen", &TPlayer::WideScreen, &TPlayer::SetWideScreen)
      .Property("GameDifficulty", &TPlayer::GameDifficulty, &TPlayer::SetGameDifficulty)
      .Property("Score", &TPlayer::Score, &TPlayer::SetScore)
      .Property("CliffhangerTime", &TPlayer::CliffhangerTime, &TPlayer::CliffhangerTime)
      .Property("CliffhangerPlayed", &TPlayer::CliffhangerPlayed, &TPlayer::CliffhangerPlayed)
      .Property("PDAColor", &TPlayer::PDAColor, &TPlayer::PDAColor)
      .Property("PDASkin", &TPlayer::PDASkin, &TPlayer::PDASkin)
      .Property("RorvikAvail", &TPlayer::RorvikAvail, &TPlayer::RorvikAvail)
      .Property("TovanAvail", &TPlayer::TovanAvail, &TPlayer::TovanAvail)
      .Property("OskelinAvail", &TPlayer::OskelinAvail, &TPlayer::OskelinAvail)
      .Property("MirelAvail", &TPlayer::MirelAvail, &TPlayer::MirelAvail)
      .Property("ScannerTipShown", &TPlayer::ScannerTipShown, &TPlayer::ScannerTipShown)
      .Property("SpeechQueue", &TPlayer::SpeechQueue)
      .Property("PlayList", &TPlayer::PlayList)
      .Property("MuseumItems", &TPlayer::MuseumItems)
      .Property("SpeechLog", &TPlayer::SpeechLog)
      .Property("TakenZephrinCount", &TPlayer::TakenZephrinCount, &TPlayer::SetTakenZephrinCount)
      .Property("ZephrinModeUnlocked", &TPlayer::ZephrinModeUnlocked,
                &TPlayer::SetZephrinModeUnlocked)
      .Method("AddScore", &TPlayer::AddScore, {"Points"})
      .Method("Activate", &TPlayer::Activate)
      .Method("PushState", &TPlayer::PushState, {"AState"})
      .Method("PopState", &TPlayer::PopState, {"AState"})
      .Method("IncrementSessionPlaytime", &TPlayer::IncrementSessionPlaytime, {"Time"})
      .Method("SaveProfileStatistics", &TPlayer::SaveProfileStatistics)
      .Method("ResetCursorToMuseum", &TPlayer::ResetCursorToMuseum)
      .Method("AddToHighScores", &TPlayer::AddToHighScores)
      .Method("Alert", &TPlayer::Alert, {"V"})
      .Method("FileAlert", &TPlayer::FileAlert, {"V"})
      .Method("ExitGame", &TPlayer::ExitGame)
      .Method("FinishGame", &TPlayer::FinishGame)
      .Method("IsEverythingCollected", &TPlayer::IsEverythingCollected)
      .Method("InBackPack", &TPlayer::InBackPack, {"GameObject"})
      .Method("InLocation", &TPlayer::InLocation, {"GameObject"})
      .Method("InDisposal", &TPlayer::InDisposal, {"GameObject"})
      .Method("RemoveFromBackPack", &TPlayer::RemoveFromBackPack, {"GameObject"})
      .Method("OnlyHiddenObjectsLeft", &TPlayer::OnlyHiddenObjectsLeft)
      .Method("GoToLocation", &TPlayer::GoToLocation, {"LocationURL"})
      .Method("GoToLocationEx", &TPlayer::GoToLocationEx, {"LocationURL", "ClearBackPack"})
      .Method("Say", &TPlayer::Say, {"PositionID", "Text"})
      .Method("PlayComix", &TPlayer::PlayComix, {"URL", "Fading"})
      .Method("PlayComix2", &TPlayer::PlayComix2, {"URL", "Fading"})
      .Method("PlayComixEx", &TPlayer::PlayComixEx, {"URL", "Fading", "Skipping"})
      .Method("PlayComixEx2", &TPlayer::PlayComixEx2, {"URL", "Fading", "Skipping"})
      .Method("PlayComixExEx", &TPlayer::PlayComixExEx, {"URL", "Fading", "Skipping"})
      .Method("MoveToLevel", &TPlayer::MoveToLevel, {"AIndex"})
      .Method("PlayMapScreen", &TPlayer::PlayMapScreen)
      .Method("ClearSpeechLog", &TPlayer::ClearSpeechLog)
      .Method("PlaySfx", &TPlayer::PlaySfx, {"URL"})
      .Method("StartLoopedSfx", &TPlayer::StartLoopedSfx, {"URL"})
      .Method("StopLoopedSfx", &TPlayer::StopLoopedSfx)
      .Method("PlayBriefing", &TPlayer::PlayBriefing, {"ABriefText", "AAvatar"})
      .Method("TakeIntoMuseum", &TPlayer::TakeIntoMuseum, {"ID"})
      .Method("ShowStageCompletionScreen", &TPlayer::ShowStageCompletionScreen, {"ShowWidget"})
      .Method("ShowMuseum", &TPlayer::ShowMuseum)
      .Method("ShowCredits", &TPlayer::ShowCredits)
      .Method("ShowHighScores", &TPlayer::ShowHighScores)
      .Method("ResetChapterTime", &TPlayer::ResetChapterTime)
      .Method("ResetChapterStates", &TPlayer::ResetChapterStates)
      .Method("GenerateObjectList", &TPlayer::GenerateObjectList);
}

// --- The game-state stack ----------------------------------------------------------------------

void TPlayer::PushState(TGameState AState) {
  // The stack only grows here. PopState expects calls to come back in reverse order.
  FGameState.push_back(AState);
}

void TPlayer::PopState(TGameState AState) {
  if (FGameState.empty()) {
    ODS("Game state stack is empty");
    return;
  }
  // A mismatch is only logged. The top entry is removed anyway, so each pop still takes off
  // exactly one entry and the depth stays in step with the calls.
  if (FGameState.back() != AState) {
    ODS("Poped state is not equal to the last pushed state");
  }
  FGameState.pop_back();
}

// --- Results and messages ----------------------------------------------------------------------

void TPlayer::AddToHighScores() {
  // Does nothing unless GameData is a TGameData. Play time is whole seconds rounded by
  // RoundedSeconds, so 1234.5 is stored as 1234.
  auto* Data = TryObjectCast<TGameData>(GameData);
  if (!Data) {
    return;
  }
  Data->HighScores()->Add(FBriefInfo->GUID, Name(), Score(), RoundedSeconds(FBriefInfo->PlayTime),
                          TakenZephrinCount());
}

void TPlayer::Alert(const TGVariant& V) {
  const std::string Text = V.ToString();
  // The title comes from Title(), which is always "Alert".
  ODS("Alert: %s", Text);
  // A headless run writes the message to standard error and goes on.
  ShowMessageBox(Title(), Text, TMessageBoxKind::Information);
}

void TPlayer::FileAlert(const TGVariant& V) {
  // Writes the text to Alerts.txt and shows nothing on screen.
  WriteFile("Alerts.txt", V.ToString());
}

std::string TPlayer::Title() {
  return "Alert";
}

void TPlayer::ExitGame() {
  // With no play screen, nothing happens.
  if (PlayScreen()) {
    PlayScreen()->ExitGame();
  }
}

// --- The inventory and the location ------------------------------------------------------------

bool TPlayer::IsEverythingCollected() const {
  return Inventory()->AreAllItemsCollected();
}

bool TPlayer::InBackPack(TGameObject* GameObject) const {
  // A null object returns false without touching the inventory. Only the tools flag is passed, so
  // the check covers that part of the inventory.
  return GameObject && Inventory()->Contains(GameObject, TInventoryFlags{1u << ifTools});
}

bool TPlayer::InLocation(TGameObject* GameObject) const {
  TBaseLocation* Location = CurrentLocation();
  // False for a null object or when there is no current location. IndexOf gives a negative index
  // for an object the location does not hold.
  return GameObject && Location && Location->Objects()->IndexOf(GameObject) >= 0;
}

bool TPlayer::InDisposal(TGameObject* GameObject) const {
  // An object counts as at the player's disposal when it is in the tools part of the backpack or
  // is the one on the cursor.
  return GameObject && (InBackPack(GameObject) || GameObject == Cursor());
}

void TPlayer::RemoveFromBackPack(TGameObject* GameObject) {
  // Null is ignored.
  if (GameObject) {
    Inventory()->Remove(GameObject);
  }
}

bool TPlayer::OnlyHiddenObjectsLeft() const {
  // Stops at the first item object that has never been taken and is not hidden. An empty list
  // gives true.
  for (TGameObject* Obj : InventoryItemObjects()) {
    if (Obj->TakingCount() == 0 && !Obj->IsHidden()) {
      return false;
    }
  }
  return true;
}

void TPlayer::GoToLocation(const std::string& LocationURL) {
  auto* Location = TryObjectCast<TLocation>(CurrentLocation());
  TGameObject* Master = Location ? Location->MasterObject() : nullptr;
  // Leaving is refused while the location's master object is still untaken, or while the inventory
  // is incomplete. A current location that is not a TLocation, or one with no master object, skips
  // only the first test.
  if ((Master && !Master->IsTaken()) || !Inventory()->AreAllItemsCollected()) {
    Say("Zari", "We can't leave this location until we find all the items");
    return;
  }
  GoToLocationEx(LocationURL, true);
}

void TPlayer::GoToLocationEx(const std::string& LocationURL, bool ClearBackPack) {
  (void)ClearBackPack;
  // The fade to the new location happens only when a play screen exists.
  if (PlayScreen()) {
    PlayScreen()->FadeToLocation(LocationURL);
  }
}

void TPlayer::Say(const std::string& PositionID, const std::string& Text) {
  if (PlayScreen()) {
    // The third argument is always passed empty.
    PlayScreen()->Say(PositionID, Text, "");
  }
}

// --- Screens -----------------------------------------------------------------------------------

bool TPlayer::PlayComixWith(const std::string& URL, int32_t Fading, bool AnyTimeClicks,
                            bool ShowSkip) {
  // Shared by every PlayComix variant. With no screens the comic is only logged and true is
  // returned, as though it had played. PlayComix passes (true, true), PlayComix2 (false, true),
  // PlayComixEx (true, Skipping), PlayComixEx2 (false, Skipping), and PlayComixExEx goes through
  // PlayComixEx.
  IPlayerScreens* Screens = PlayerScreens();
  if (!Screens) {
    ODS("No screen plays the comic %s", URL);
    return true;
  }
  return Screens->PlayComix(URL, Fading, AnyTimeClicks, ShowSkip);
}

bool TPlayer::PlayComix(const std::string& URL, int32_t Fading) {
  return PlayComixWith(URL, Fading, true, true);
}

bool TPlayer::PlayComix2(const std::string& URL, int32_t Fading) {
  return PlayComixWith(URL, Fading, false, true);
}

bool TPlayer::PlayComixEx(const std::string& URL, int32_t Fading, bool Skipping) {
  return PlayComixWith(URL, Fading, true, Skipping);
}

bool TPlayer::PlayComixEx2(const std::string& URL, int32_t Fading, bool Skipping) {
  return PlayComixWith(URL, Fading, false, Skipping);
}

bool TPlayer::PlayComixExEx(const std::string& URL, int32_t Fading, bool Skipping) {
  return PlayComixEx(URL, Fading, Skipping);
}

void TPlayer::MoveToLevel(int32_t AIndex) {
  // Throws ERangeError for a negative index or one at or past CChapterCount, before any chapter
  // state changes.
  if (AIndex < 0 || AIndex >= CChapterCount) {
    throw ERangeError(Format("Chapter %d is outside 0 to 7", {int64_t{AIndex}}));
  }
  // For AIndex 3, chapters 0, 1 and 2 become finished and chapter 3 is marked as being moved to.
  // Later chapters keep their states. The map screen is shown afterwards.
  for (int I = 0; I < AIndex; ++I) {
    ChapterStates[I] = csFinished;
  }
  ChapterStates[AIndex] = csMovingTo;
  PlayMapScreen();
}

void TPlayer::PlayMapScreen() {
  // This and the screen calls below do nothing when there are no player screens.
  if (IPlayerScreens* Screens = PlayerScreens()) {
    Screens->PlayMapScreen();
  }
}

void TPlayer::ShowMuseum() {
  if (IPlayerScreens* Screens = PlayerScreens()) {
    Screens->ShowMuseum();
  }
}

void TPlayer::ShowCredits() {
  if (IPlayerScreens* Screens = PlayerScreens()) {
    Screens->ShowCredits();
  }
}

void TPlayer::ShowHighScores() {
  if (IPlayerScreens* Screens = PlayerScreens()) {
    Screens->ShowHighScores();
  }
}

void TPlayer::PlayBriefing(const std::string& ABriefText, const std::string& AAvatar) {
  if (IPlayerScreens* Screens = PlayerScreens()) {
    Screens->PlayBriefing(ABriefText, AAvatar);
  }
}

TSCSStats TPlayer::StageCompletionStats(const std::string& ShowWidget) {
  // A widget name that matches no row keeps the "<not defined>" title and the prefix "00_". In
  // that case only locations whose ID starts with "00_" are counted.
  TSCSStats Stats;
  Stats.Title = "<not defined>";
  std::string Prefix = "00_";
  for (const TStageRow& Row : CStages) {
    if (ShowWidget == Row.Name) {
      Stats.Title = Row.Title;
      Stats.StageTitle = Row.StageTitle;
      Prefix = Row.Prefix;
      Stats.AnimalGfxURL = Row.AnimalGfxURL;
    }
  }
  // Rounded, then clamped at zero: a ChapterTime of 125.5 gives 126, and -3.2 gives 0.
  Stats.TimeLeft = std::max(0, RoundedSeconds(FBriefInfo->ChapterTime));
  if (PlayScreen()) {
    // This also writes the play screen's hint count back into FBriefInfo, so asking for the stats
    // has that side effect.
    FBriefInfo->HintsCount = PlayScreen()->HintCount();
  }
  Stats.IsNoHintsUsed = true;
  // Covers every location of the stage, not just the current one. IsNoHintsUsed stays true only if
  // no matching location used a hint. The two zephrin figures are sums over those locations of
  // TakenZephrinCount and of what GetZephrinsLeft returns.
  for (int I = 0; I < LocationsList().Count(); ++I) {
    auto* Location = TryObjectCast<TLocation>(LocationsList().GetObject(I));
    if (Location && Location->ID.starts_with(Prefix)) {
      Stats.IsNoHintsUsed = Stats.IsNoHintsUsed && !Location->HintUsed;
      Stats.ZephrinsCollected += Location->TakenZephrinCount;
      Stats.ZephrinsTotal += Location->GetZephrinsLeft();
    }
  }
  // ChapterScore is zeroed by ResetChapterTime.
  Stats.EpisodeScore = FBriefInfo->ChapterScore;
  return Stats;
}

bool TPlayer::ShowStageCompletionScreen(const std::string& ShowWidget) {
  const TSCSStats Stats = StageCompletionStats(ShowWidget);
  TBaseLocation* Location = CurrentLocation();
  // The animation is skipped when the current location has been visited more than once. With no
  // current location it is not skipped.
  const bool SkipAnim = Location && Location->VisitCount() > 1;
  IPlayerScreens* Screens = PlayerScreens();
  // Returns false when there are no screens. The stats are still computed first, so the hint count
  // is updated either way.
  return Screens && Screens->ShowStageCompletion(ShowWidget, SkipAnim, Stats);
}

// --- Speech, sounds and collections ------------------------------------------------------------

void TPlayer::ClearSpeechLog() {
  // Nothing happens when there is no speech log.
  if (FSpeechLog) {
    FSpeechLog->Clear();
  }
}

void TPlayer::PlaySfx(const std::string& URL) {
  // Without AD the sound is silently skipped.
  if (AD) {
    AD->PlaySfx(URL, false);
  }
}

void TPlayer::StartLoopedSfx(const std::string& URL) {
  // Stops any earlier looped sound first, so at most one is held. If there is no AD, or PlaySfx
  // returns null, nothing is stored. The destroy subscription clears the field if the state is
  // destroyed elsewhere, so the field never points at a freed object.
  StopLoopedSfx();
  TGAudioState* State = AD ? AD->PlaySfx(URL, false) : nullptr;
  if (!State) {
    return;
  }
  FLoopedSfxState = State;
  Subscribe(TGNotification(State, &TGObject::NotifyDestroy),
            TGNotifyEvent(this, &TPlayer::OnLoopedSfxDestroyed));
  State->SetLooped(true);
}

void TPlayer::StopLoopedSfx() {
  // The field is unsubscribed and cleared before Stop and Free. That way the destroy notification
  // from Free cannot reach OnLoopedSfxDestroyed for a state that is already being released.
  if (TGAudioState* State = FLoopedSfxState) {
    UnSubscribe(State);
    FLoopedSfxState = nullptr;
    State->Stop();
    State->Free();
  }
}

void TPlayer::OnLoopedSfxDestroyed(TGObject* Sender) {
  // Only the state currently held is forgotten. A notification from any other sender leaves the
  // field as it is.
  if (Sender == FLoopedSfxState) {
    FLoopedSfxState = nullptr;
  }
}

void TPlayer::TakeIntoMuseum(const std::string& ID) {
  MuseumItems()->AddItem(ID);
}

void TPlayer::ResetChapterTime() {
  // ChapterTime is read as seconds by StageCompletionStats, so 2400 is forty minutes of TimeLeft.
  // The chapter score starts again from zero.
  FBriefInfo->ChapterTime = 2400;
  FBriefInfo->ChapterScore = 0;
}

void TPlayer::ResetChapterStates() {
  // Sets every chapter back to csNone, including ones that MoveToLevel marked as finished.
  std::fill(std::begin(ChapterStates), std::end(ChapterStates), csNone);
}

TPlayer* TPlayer::CreateCloneForNewGame() {
  // Builds the new profile through CreateBlank from only the owner, the name and the folder of the
  // profile file. Nothing else from this profile is passed on.
  return CreateBlank(Owner(), Name(), FolderOf(ProfileFileName()));
}
