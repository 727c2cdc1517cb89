/*
 * The tutorial start scene: it hands the player the PDA and the scanner, each flown into the
 * inventory, and shows the tutorial pages in a tips window. Activation finds the play screen's
 * menu and shows the scanner and the menu only for objects already taken. It also makes an untaken
 * PDA clickable. A click scores the PDA and starts a flight; the flight's end moves it to the
 * inventory, shows the menu and reports the station done once nothing else is left. The published
 * methods let the scene's script bring the scanner, set or preview the difficulty and open the
 * tutorial pages, and the tips window lives in FTips until a destroy notification clears it.
 */
#include "Locations/Puzzles/UTutorialStartLocation.h"

#include "Screens/Shared/UFlyingControl.h"
#include "Screens/Shared/UTipsWindowEx.h"
#include "animation/UGAnimation.h"
#include "app/UGApp.h"
#include "base/UGDebug.h"
#include "drawables/UGSymbol.h"
#include "flow/UFlowChannel.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectBehavior.h"
#include "objects/UGameObjectCollection.h"
#include "player/UPlayer.h"
#include "player/USpeech.h"
#include "ports/UPlayScreen.h"
#include "widgets/UFadeWindow.h"
#include "widgets/UGPicture.h"

G_IMPLEMENT_CLASS(TAlaska_01)

namespace {

constexpr const char* CMenuPath = "GameInterface\\Menu";
constexpr const char* CToolsBlinkPath = "GameInterface\\ToolsBlink";
constexpr const char* CSpeaker = "Zari";

constexpr const char* CPDASpeech =
    "$There's my PDA! I need it to get special information about my contacts, travel log and the "
    "museum. I can customize my settings.$";
constexpr const char* CPDAForgottenSpeech =
    "$My PDA is still lying on the pier. I can't go on without it.$";
constexpr const char* CScannerSpeechApprentice =
    "$My scanner from Tobrel arrived! I can click any object in my list to see its shape.$";
constexpr const char* CScannerSpeechAdventurer =
    "$My scanner from Tobrel arrived! Click any object in the list to see its shape in the "
    "scanner.$";
constexpr const char* CScannerSpeechOncePerScene = "$The scanner can be used once per scene.$";
constexpr const char* CScannerSpeechSuperSleuth =
    "$My scanner from Tobrel arrived! Scanner is turned off.$";
// Indexed by the hovered type, 0 to 2, in DifficultyHover.
constexpr const char* CDifficultySpeech[] = {
    "$I can click any object in my list to see its shape in the scanner with unlimited use. "
    "Relaxed Mode.$",
    "$I can click any object in my list to see its shape in the scanner only once per scene, but "
    "I will score more points per scene. Timed Mode.$",
    "$Scanner is turned off.$",
};

// The folder constant with the name appended as it is; no separator is added here.
std::string TutorialPage(const char* Name) {
  return std::string(TAlaska_01::CTutorialFolder) + Name;
}

// The play screen's window, whose widgets the scene shows and hides; none without a screen.
TGWidget* ScreenWindow() {
  IPlayScreen* Screen = PlayScreen();
  return Screen ? Screen->Window() : nullptr;
}

} // namespace

// The methods the scene's script can call by name; SetDifficulty and DifficultyHover each take one
// named argument.
void TAlaska_01::Publish(TGClassBuilder<TAlaska_01>& B) {
  using T = TAlaska_01;
  B.Method("AfterFadeIn", &T::AfterFadeIn)
      .Method("ShowStartTutorial", &T::ShowStartTutorial)
      .Method("ShowTutorialZephrin", &T::ShowTutorialZephrin)
      .Method("TakeScanner", &T::TakeScanner)
      .Method("SetDifficulty", &T::SetDifficulty, {"Value"})
      .Method("DifficultyHover", &T::DifficultyHover, {"type"});
}

// The subscription goes before the pointer, so the window's later destruction no longer reaches
// OnTipsDestroy.
void TAlaska_01::Destroy() {
  if (FTips) {
    UnSubscribe(FTips);
    FTips = nullptr; // owned: it goes with the location
  }
  inherited::Destroy();
}

// --- The scene's objects and the screen's widgets --------------------------------------------

TGameObject* TAlaska_01::GameObject(const char* ID) const {
  // The location's own objects are searched first, then the shared collector when there is one;
  // null when neither has the ID.
  TGameObject* Obj = Objects()->GetByIDReadOnly(ID);
  if (!Obj && GameObjectCollector) {
    Obj = GameObjectCollector->GetByIDReadOnly(ID);
  }
  return Obj;
}

bool TAlaska_01::Taken(const char* ID) const {
  TGameObject* Obj = GameObject(ID);
  return Obj && Obj->IsTaken();
}

void TAlaska_01::ShowMenu(bool Value) {
  if (FMenu) {
    FMenu->SetEnabled(Value);
    FMenu->SetVisible(Value);
  }
}

void TAlaska_01::ShowScanner(bool Value) {
  if (IPlayScreen* Screen = PlayScreen()) {
    Screen->SetScannerShown(Value);
  }
}

// --- Activation -----------------------------------------------------------------------------

void TAlaska_01::Activate() {
  TGWidget* Window = ScreenWindow();
  // A missing menu is logged only when there is a window to look in; without a play screen both
  // stay null silently.
  FMenu = Window ? Window->FindWidget(CMenuPath) : nullptr;
  if (Window && !FMenu) {
    ODS("%s: the play screen has no widget \"%s\"", ID, CMenuPath);
  }
  // The scanner and the menu show only for objects already taken, so coming back to the scene
  // restores what the player has got.
  ShowScanner(Taken(CScannerID));
  const bool HasPDA = Taken(CPDAID);
  ShowMenu(HasPDA);
  // Only an untaken PDA gets the flight configuration and the click handler; a taken one is left
  // as it is.
  if (TGameObject* PDA = GameObject(CPDAID); PDA && !HasPDA) {
    PDA->SetFlyingConfigName(FlightNames::CPDA);
    PDA->OnMouseDown = TGameObjectMouseEvent(this, &TAlaska_01::PDAMouseDown);
  }
  inherited::Activate();
}

void TAlaska_01::AfterFadeIn() {
  inherited::AfterFadeIn();
}

void TAlaska_01::Update(int32_t AInterval) {
  inherited::Update(AInterval);
  // The pointer is copied first because freeing sends the destroy notification, and OnTipsDestroy
  // clears FTips while Free runs.
  if (FTips && FTips->GetIsDead()) {
    TTipsWindowEx* Done = FTips;
    Done->Free();
  }
}

// --- The PDA ------------------------------------------------------------------------------------

void TAlaska_01::PDAMouseDown(TBaseGameObject* Sender, int Button) {
  auto* PDA = TryObjectCast<TGameObject>(Sender);
  IPlayScreen* Screen = PlayScreen();
  // Only a left click counts, with a play screen, a player and nothing held.
  if (!PDA || !Screen || Button != mbLeft || !CurrentPlayer || CurrentPlayer->HoldsObject()) {
    return;
  }
  // A second click while it flies would score it twice.
  if (PDA->IsTaken()) {
    return;
  }
  // Score, event, taking count and speech come only after the screen accepts the flight; a refused
  // flight leaves the PDA untouched for another click.
  if (!Screen->PushFlight(PDA, TFlightFinishEvent(this, &TAlaska_01::PDAFinishFlying))) {
    return;
  }
  CurrentPlayer->AddScore(CPDAPoints);
  FireEvent("TakingPDA");
  PDA->SetTakingCount(PDA->TakingCount() + 1);
  if (MC()) {
    MC()->AddPause(CPDASpeechPause);
    MC()->AddSpeechCue(CSpeaker, CPDASpeech);
  }
}

void TAlaska_01::PDAFinishFlying(TGameObject* Sender) {
  (void)Sender;
  IPlayScreen* Screen = PlayScreen();
  TGameObject* PDA = GameObject(CPDAID);
  if (Screen && PDA) {
    // The landing counts the taking that the click counted already.
    PDA->SetTakingCount(PDA->TakingCount() - 1);
    Screen->MoveToInventory(PDA);
  }
  // The menu is shown even when the screen or the PDA is missing.
  ShowMenu(true);
  // Everything else was found while it flew or before: now the station is done.
  if (ItemsLeft() == 0 && !FinishReported()) {
    FinishReport();
  }
}

void TAlaska_01::AfterObjectPick(const std::string& AObjID, int32_t AItemsLeft) {
  // The station is done only with the PDA taken: the journal and the menu come with it, and
  // the rest of the game has no other way to them.
  if (ItemsLeft() == 0 && !Taken(CPDAID)) {
    // TSimpleLocation's version is called directly, past the direct parent's, so the pick is
    // handled but the parent's own step for it is skipped.
    TSimpleLocation::AfterObjectPick(AObjID, AItemsLeft);
    if (MC()) {
      MC()->AddSpeechCue(CSpeaker, CPDAForgottenSpeech);
    }
    return;
  }
  inherited::AfterObjectPick(AObjID, AItemsLeft);
}

// --- The scanner --------------------------------------------------------------------------------

void TAlaska_01::TakeScanner() {
  IPlayScreen* Screen = PlayScreen();
  TGameObject* Scanner = GameObject(CScannerID);
  // Without a screen or the scanner object nothing is flown, fired or spoken.
  if (!Screen || !Scanner) {
    ODS("%s: the scanner \"%s\" cannot arrive", ID, CScannerID);
    return;
  }
  if (Scanner->IsTaken()) {
    return; // it has arrived already
  }
  // The speech follows the flight start: Adventurer hears the once-per-scene cue after the arrival
  // cue, and a difficulty outside the three cases hears nothing.
  Screen->FlyToInventoryEx(Scanner, TFlightFinishEvent(this, &TAlaska_01::ScannerFinishFlying));
  FireEvent("TakingScanner");
  if (!MC() || !CurrentPlayer) {
    return;
  }
  switch (CurrentPlayer->GameDifficulty()) {
  case gdApprentice:
    MC()->AddSpeechCue(CSpeaker, CScannerSpeechApprentice);
    break;
  case gdAdventurer:
    MC()->AddSpeechCue(CSpeaker, CScannerSpeechAdventurer);
    MC()->AddSpeechCue(CSpeaker, CScannerSpeechOncePerScene);
    break;
  case gdSuperSleuth:
    MC()->AddSpeechCue(CSpeaker, CScannerSpeechSuperSleuth);
    break;
  }
}

void TAlaska_01::ScannerFinishFlying(TGameObject* Sender) {
  (void)Sender;
  IPlayScreen* Screen = PlayScreen();
  if (TGameObject* Scanner = GameObject(CScannerID); Screen && Scanner) {
    // The flight counted the taking already.
    Scanner->SetTakingCount(Scanner->TakingCount() - 1);
    Screen->MoveToInventory(Scanner);
  }
  // The scanner is shown even when the screen or the object was missing.
  ShowScanner(true);
}

// --- The difficulty -------------------------------------------------------------------------

void TAlaska_01::SetDifficulty(int32_t Value) {
  if (!CurrentPlayer) {
    return;
  }
  // The value is range-checked before the cast, so an out-of-range number never becomes a
  // difficulty; it is logged and ignored.
  if (Value < gdApprentice || Value > gdSuperSleuth) {
    ODS("%s: no difficulty %d", ID, Value);
    return;
  }
  CurrentPlayer->SetGameDifficulty(static_cast<TGameDifficulty>(Value));
}

void TAlaska_01::DifficultyHover(int32_t Type) {
  if (IPlayScreen* Screen = PlayScreen()) {
    // The speech on screen and the queued cues are dropped first, so hovering from one choice to
    // another speaks only the latest.
    Screen->QuickHideSpeech();
  }
  if (CurrentPlayer && CurrentPlayer->SpeechQueue()) {
    CurrentPlayer->SpeechQueue()->Clear();
  }
  // Any type outside 0 to 2 only clears the speech.
  if (Type >= 0 && Type <= 2 && MC()) {
    MC()->AddSpeechCue(CSpeaker, CDifficultySpeech[Type]);
  }
}

// --- Tutorial pages -------------------------------------------------------------------------

TTipsWindowEx* TAlaska_01::NewTips() {
  // The location owns the window; the destroy subscription lets FTips be cleared wherever the
  // window is freed.
  FTips = New<TTipsWindowEx>(this);
  Subscribe(TGNotification(FTips, &TGObject::NotifyDestroy),
            TGNotifyEvent(this, &TAlaska_01::OnTipsDestroy));
  return FTips;
}

void TAlaska_01::OnTipsDestroy(TGObject* Sender) {
  if (Sender == FTips) {
    FTips = nullptr;
  }
}

void TAlaska_01::ShowTips() {
  // FTips must be set: both callers create it with NewTips just before.
  FTips->ShowModal();
  // A modal loop ends when the window hides; one hidden without going is freed here. A host
  // without a modal loop returns at once, and the window frees itself when it is closed.
  if (FTips && !FTips->Visible()) {
    TTipsWindowEx* Done = FTips;
    Done->Free();
  }
}

void TAlaska_01::ShowStartTutorial() {
  // The attribute makes the start tutorial show once; it is also skipped while another tips window
  // is open.
  if (GetAttr("IsTutorialShown").ToBoolean() || FTips) {
    return;
  }
  SetAttr("IsTutorialShown", true);
  TTipsWindowEx* W = NewTips();
  // Replace sets the first page and each Push appends the next in order; the blue-items page
  // carries the handlers that show and hide the tools blink.
  W->Replace(TutorialPage("Ani_Find_Everything.ani"), 0);
  W->Push(TutorialPage("Ani_Blue_Items.ani"), 0,
          TGNotifyEvent(this, &TAlaska_01::DoOnToolsBlinkActivate),
          TGNotifyEvent(this, &TAlaska_01::DoOnToolsBlinkDectivate));
  W->Push(TutorialPage("Ani_Blue_Cursor.ani"), 0);
  W->Push(TutorialPage("Ani_Hint.ani"), 0);
  W->Push(TutorialPage("Ani_Clues.ani"), 0);
  ShowTips();
}

void TAlaska_01::ShowTutorialZephrin() {
  // Not shown while the app is closing for good, nor while another tips window is open.
  if ((AppIsClosing && !AppCanUnclose) || FTips) {
    return;
  }
  NewTips()->Replace(TutorialPage("Ani_Zephrin_Bird.ani"), 0);
  ShowTips();
}

void TAlaska_01::DoOnToolsBlinkActivate(TGObject* Sender) {
  (void)Sender;
  TGWidget* Window = ScreenWindow();
  auto* Blink = Window ? TryObjectCast<TGPicture>(Window->FindWidget(CToolsBlinkPath)) : nullptr;
  if (!Blink) {
    ODS("%s: the play screen has no picture \"%s\"", ID, CToolsBlinkPath);
    return;
  }
  // When the picture is an animation it is rewound, so each showing blinks from the start.
  if (auto* A = TryObjectCast<TGAnimation>(Blink->Picture()->Instance())) {
    A->SetElapsedTime(0);
  }
  Blink->SetVisible(true);
  Blink->SetEnabled(true);
}

void TAlaska_01::DoOnToolsBlinkDectivate(TGObject* Sender) {
  (void)Sender;
  TGWidget* Window = ScreenWindow();
  // Hiding needs no log: a missing picture is already reported when showing.
  if (TGWidget* Blink = Window ? Window->FindWidget(CToolsBlinkPath) : nullptr) {
    Blink->SetVisible(false);
    Blink->SetEnabled(false);
  }
}
