/*
 * Runs a location that hosts a match-three screen and counts collected pieces toward a win.
 * Scripts start the screen and report picks through the published methods, and the screen's logic
 * reports collected blocks through a callback into the same counting. Update polls each frame: it
 * starts a screen deferred from loading, waits out a fade, retries a failed game and declares the
 * puzzle solved once the board is still and the picked count reaches the ball count. Winning calls
 * script functions and either restarts or detaches the screen. Initialized, completed and
 * ball-count state is saved to the location's XML.
 */
#include "Locations/MatchGame/UMatchGame.h"

#include "Locations/MatchGame/UBoard.h"
#include "Locations/MatchGame/UGameLogic.h"
#include "Locations/MatchGame/UMatchScreen.h"
#include "object/UGClassBuilder.h"
#include "player/UPlayer.h"
#include "ports/UPlayScreen.h"
#include "widgets/UFadeWindow.h"
#include "xml/UGXMLNode.h"

G_IMPLEMENT_CLASS(TMatchGame)

namespace {

// Pieces needed to win, whatever the location file says.
constexpr int32_t CBallsPerGame = 3;
constexpr int CKeyF8 = 119;

TGWidget* PlayScreenWindow() {
  IPlayScreen* Screen = PlayScreen();
  // Gives null when there is no play screen.
  return Screen ? Screen->Window() : nullptr;
}

} // namespace

void TMatchGame::Publish(TGClassBuilder<TMatchGame>& B) {
  using T = TMatchGame;
  // These names are what scripts use to reach the properties and methods.
  B.Property("LevelIndex", &T::LevelIndex, &T::SetLevelIndex)
      .Property("BallsCount", &T::BallsCount, &T::SetBallsCount)
      .Method("StartMatch3", &T::StartMatch3)
      .Method("OnBallPick", &T::OnBallPick);
}

void TMatchGame::AfterConstruction() {
  inherited::AfterConstruction();
  FInitialized = false;
  FCompleted = false;
  FInTutorial = false;
  FStartMatch3OnNextUpdate = false;
}

void TMatchGame::Destroy() {
  FreeScreen();
  inherited::Destroy();
}

// --- The screen --------------------------------------------------------------------------------

void TMatchGame::StartMatch3() {
  if (FMatchScreen) {
    return;
  }
  // The early return keeps a single screen; the new screen's collected blocks are routed to
  // OnBallPick, and it is shown only when a play window exists.
  FMatchScreen = New<TMatchScreen>(this, this);
  FMatchScreen->GameLogic()->OnBlockCollected = TGNotifyEvent(this, &TMatchGame::OnBlockCollected);
  if (TGWidget* Window = PlayScreenWindow()) {
    Window->Add(FMatchScreen);
  }
}

void TMatchGame::DetachScreen() {
  if (!FMatchScreen) {
    return;
  }
  if (TGWidget* Parent = FMatchScreen->Parent()) {
    Parent->Extract(FMatchScreen);
  }
  // The global is cleared so it does not keep pointing at a screen taken off the display.
  if (CurrentMatchScreen == FMatchScreen) {
    CurrentMatchScreen = nullptr;
  }
}

void TMatchGame::FreeScreen() {
  DetachScreen();
  if (TMatchScreen* S = FMatchScreen) {
    // The field is cleared before Free, so a call reaching FreeScreen or DetachScreen during the
    // free finds nothing to do.
    FMatchScreen = nullptr;
    S->Free();
  }
}

void TMatchGame::ReTry() {
  // Only an existing screen is rebuilt; with none, nothing starts.
  if (!FMatchScreen) {
    return;
  }
  FreeScreen();
  StartMatch3();
}

// --- The game's course -------------------------------------------------------------------------

void TMatchGame::OnBallPick() {
  ++FBallIdx;
  Eval("Australia_05_OnHeadPicked()");
  // The equality fires once: with FBallsCount 3, the third pick marks the logic completed and
  // later picks do not.
  if (FMatchScreen && FBallIdx == FBallsCount) {
    FMatchScreen->GameLogic()->SetIsCompleted(true);
  }
}

void TMatchGame::OnBlockCollected(TGObject* Sender) {
  (void)Sender;
  OnBallPick();
}

int32_t TMatchGame::HeadsPickedCount() const {
  // The picked count comes from the location attribute, not from FBallIdx.
  return GetAttr("HeadsPickedCount").ToInteger();
}

bool TMatchGame::IsPlayScreenFading() const {
  auto* Window = dynamic_cast<TFadeWindow*>(PlayScreenWindow());
  return Window && Window->FadeState() != fwsNone;
}

void TMatchGame::Update(int32_t AInterval) {
  inherited::Update(AInterval);
  if (FStartMatch3OnNextUpdate) {
    FStartMatch3OnNextUpdate = false;
    StartMatch3();
    // A screen rebuilt after loading is told how many blocks were already collected.
    FMatchScreen->GameLogic()->SetBlockSpawned(HeadsPickedCount());
  }
  if (FFadingOut) {
    // While the play screen fades, nothing else in this method runs; the flag clears once the fade
    // ends.
    FFadingOut = IsPlayScreenFading();
    return;
  }
  if (!FInTutorial && FMatchScreen && FMatchScreen->GameLogic()->IsFailed()) {
    ReTry();
  }
  // FCompleted keeps the win from being declared again on later frames.
  if (FMatchScreen && FMatchScreen->GameLogic()->Board()->IsStill() && !FCompleted &&
      ActiveAnimationsCount() == 0 && HeadsPickedCount() == FBallsCount) {
    FCompleted = true;
    PuzzleSolved();
  }
}

// A negative level index makes a win start a new game instead of ending the puzzle.
void TMatchGame::PuzzleSolved() {
  Eval("Australia_05_OnWin()");
  FBallIdx = 0;
  FCompleted = false;
  if (FLevelIndex < 0) {
    ReTry();
    return;
  }
  FCompleted = true;
  DetachScreen();
  // The screen stays the location's until the location goes, but is forgotten here.
  FMatchScreen = nullptr;
  Eval("Australia_05_OnShowSnake()");
}

bool TMatchGame::DoHint() {
  if (FMatchScreen) {
    FMatchScreen->GameLogic()->DoHint();
  }
  return true;
}

bool TMatchGame::CustomHint(TGameObject* AObject) {
  (void)AObject;
  // Solving is offered only while a screen is up and the game is not won; returning false leaves
  // the hint to the caller.
  SolveVisible = FMatchScreen && !FCompleted;
  return false;
}

// Every head still on the board comes down at once, as if each reached its ring: the game is
// won as the heads win it.
void TMatchGame::Solve() {
  // Both counters bound the loop, since each OnBallPick raises FBallIdx.
  while (FMatchScreen && HeadsPickedCount() < FBallsCount && FBallIdx < FBallsCount) {
    OnBallPick();
  }
  SolveVisible = false;
}

void TMatchGame::KeyDown(int Key) {
  inherited::KeyDown(Key);
  // The developers' F8 solves the game (for scripted plays of the whole game).
  if (Key == CKeyF8 && FMatchScreen && CurrentPlayer && CurrentPlayer->Cheats()) {
    // A solving key is not passed on to the screen.
    Solve();
    return;
  }
  if (FMatchScreen) {
    FMatchScreen->KeyDown(static_cast<uint16_t>(Key));
  }
}

void TMatchGame::Activate() {
  FFadingOut = false;
  FBallIdx = 0;
  // A level index of 0 makes a win end the puzzle unless the LevelIndex property is later set
  // negative.
  FLevelIndex = 0;
  FBallsCount = CBallsPerGame;
  inherited::Activate();
  if (!FInitialized) {
    FInitialized = true;
  }
}

void TMatchGame::Deactivate() {
  inherited::Deactivate();
  FreeScreen();
}

// --- Saving ------------------------------------------------------------------------------------

void TMatchGame::LoadFromXML(TGResourceLibrary* Context, const TGXMLNode* Node) {
  inherited::LoadFromXML(Context, Node);
  // The defaults match those given to SaveToXML, so the two methods agree on absent attributes.
  FInitialized = Node->GetBoolAttrDef("M3Initialized", false);
  FBallsCount = Node->GetIntAttrDef("M3BallsCount", 4);
  FCompleted = Node->GetBoolAttrDef("M3Completed", false);
  // A match that was started but not finished is rebuilt on the next Update rather than here.
  if (GetAttr("Match3Started").ToBoolean() && !GetAttr("Match3Finished").ToBoolean()) {
    FStartMatch3OnNextUpdate = true;
  }
}

TGXMLNode* TMatchGame::SaveToXML() const {
  TGXMLNode* XML = inherited::SaveToXML();
  XML->SetBoolAttrDef("M3Initialized", false, FInitialized);
  XML->SetIntAttrDef("M3BallsCount", 4, FBallsCount);
  XML->SetBoolAttrDef("M3Completed", false, FCompleted);
  return XML;
}
