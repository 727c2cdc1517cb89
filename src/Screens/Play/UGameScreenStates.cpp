/*
 * The play screen's states at work. Each state reaches its screen through the owner of the queue
 * that holds it. It draws the active location and then what the main flow state adds. In normal
 * play it passes time, clicks and keys on to the location's main flow state. The common state adds
 * the hidden-object rules on top: clicks on the screen's own windows are swallowed, a scene click
 * closes a shown speech bubble, hits reset the scanner and the click checker, misses are counted,
 * and the hint button either hints the selected object or starts a selecting mode that a list
 * click ends. The switching states finish in Initialize, or once the flights or the fade they wait
 * on are over.
 */
#include "Screens/Play/UGameScreenStates.h"

#include "Screens/Play/UBaseGameScreen.h"
#include "Screens/Play/UClickSequenceChecker.h"
#include "Screens/Play/UGameHint.h"
#include "Screens/Play/UGameScreen.h"
#include "Screens/Play/UGameScreenInventoryHelper.h"
#include "Screens/Play/UScanner.h"
#include "Screens/Shared/UFlyingControl.h"
#include "Screens/Shared/USpeechBubbleDialog.h"
#include "audio/UGAudio.h"
#include "flow/UFlowState.h"
#include "inventory/UInventory.h"
#include "locations/ULocation.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "player/UPlayer.h"
#include "player/USpeech.h"
#include "script/UScriptProcessor.h"

G_IMPLEMENT_CLASS(TBaseGameScreenState)
G_IMPLEMENT_CLASS(TBaseGameScreenStateQueue)
G_IMPLEMENT_CLASS(TGameScreenStateQueue)
G_IMPLEMENT_CLASS(TGameScreenState)
G_IMPLEMENT_CLASS(TBaseCommonGameScreenState)
G_IMPLEMENT_CLASS(TCommonGameScreenState)
G_IMPLEMENT_CLASS(TWaitFlyingObjectsState)
G_IMPLEMENT_CLASS(THideGameInterfaceState)
G_IMPLEMENT_CLASS(TShowGameInterfaceState)
G_IMPLEMENT_CLASS(TFadeGameScreenState)
G_IMPLEMENT_CLASS(TFadeInGameScreenState)
G_IMPLEMENT_CLASS(TFadeOutGameScreenState)
G_IMPLEMENT_CLASS(TSwitchToLocationGameScreenState)

namespace {

bool ContainsPoint(const TGRectFloat& R, const TGFlatVector& P) {
  // Edges count as inside, so a point exactly on Right or Bottom still hits the rectangle.
  return P.X >= R.Left && P.X <= R.Right && P.Y >= R.Top && P.Y <= R.Bottom;
}

constexpr int32_t CHintSelectingLevel = 20;
// SetHintSelecting compares the goal line against this exact text before clearing it, so another
// goal set at level 20 outlives the end of selecting.
constexpr const char* CHintSelectingGoal = "$#GOAL#Click an item in the list.$";

TLocation* ActiveLocationOf(const TBaseGameScreen* S) {
  return S ? S->ActiveLocation() : nullptr;
}

// A window the screen shows over the location (the tips) under the point; the speech bubble has
// rules of its own.
bool OnOwnWindow(const TGameScreen* S, const TGFlatVector& P) {
  // Only visible windows count, so a hidden tip window never swallows a click; the speech dialog
  // is skipped here because MouseDown handles it separately.
  for (int32_t I = 0; I < S->Count(); ++I) {
    auto* W = TryObjectCast<TGWindow>(S->GetItem(I));
    if (W && W != S->SpeechDialog() && W->Visible() && ContainsPoint(W->ScreenRect(), P)) {
      return true;
    }
  }
  return false;
}

} // namespace

// --- The base ------------------------------------------------------------------------------------

TBaseGameScreen* TBaseGameScreenState::Screen() const {
  // Null when the state sits in no queue, or when the queue's owner is not a base game screen.
  return StateQueue() ? TryObjectCast<TBaseGameScreen>(StateQueue()->Owner()) : nullptr;
}

TGameScreen* TBaseGameScreenState::GameScreen() const {
  return TryObjectCast<TGameScreen>(Screen());
}

void TBaseGameScreenState::Draw() {
  // Nothing is drawn without an active location; the flow state's overlay comes after the location
  // so it lands on top.
  if (TLocation* L = ActiveLocationOf(Screen())) {
    L->Draw();
    if (TBaseFlowState* Flow = MainFlowState(L)) {
      Flow->AfterDrawLocation();
    }
  }
}

void TBaseGameScreenState::AfterDraw() {
  if (TLocation* L = ActiveLocationOf(Screen())) {
    L->AfterDraw();
  }
}

TBaseGameScreenState* TBaseGameScreenStateQueue::Peek() const {
  return ObjectCast<TBaseGameScreenState>(TStateQueue::Peek());
}

// --- Normal play ---------------------------------------------------------------------------------

void TBaseCommonGameScreenState::Update(int32_t AInterval) {
  // The location's clock advances here with the real interval; states that don't call this (the
  // flight wait) leave it standing.
  if (TLocation* L = ActiveLocationOf(Screen())) {
    L->Update(AInterval);
  }
}

void TBaseCommonGameScreenState::MouseDown(const TGMouseInput& Mouse) {
  TBaseGameScreen* S = Screen();
  // The flow state sees every click first; a captured object hears it only when its disposition is
  // godtLocation.
  if (TBaseFlowState* Flow = MainFlowState(ActiveLocationOf(S))) {
    Flow->WindowMouseDown(Mouse);
  }
  if (S && S->MouseCaptureObject() && S->MouseCaptureObjectDisposition() == godtLocation) {
    S->GameObjectMouseDown(S->MouseCaptureObject(), Mouse.Button);
  }
}

void TBaseCommonGameScreenState::MouseUp(const TGMouseInput& Mouse) {
  TBaseGameScreen* S = Screen();
  if (TBaseFlowState* Flow = MainFlowState(ActiveLocationOf(S))) {
    Flow->WindowMouseUp(Mouse);
  }
  if (S) {
    // Unlike MouseDown, the release goes to the screen's object handler whether or not anything is
    // captured.
    S->GameObjectMouseUp(Mouse.Button);
  }
}

void TBaseCommonGameScreenState::KeyDown(int Key) {
  if (TBaseFlowState* Flow = MainFlowState(ActiveLocationOf(Screen()))) {
    Flow->WindowKeyDown(Key);
  }
}

void TCommonGameScreenState::SetHintSelecting(bool Value) {
  // The state's flag changes even when there is no game screen; only the screen flag and the goal
  // line depend on one.
  FHintSelecting = Value;
  TGameScreen* S = GameScreen();
  if (!S) {
    return;
  }
  S->SetHintSelecting(Value);
  if (TLocation* L = S->ActiveLocation()) {
    if (Value) {
      L->Goal()->SetGoal(CHintSelectingLevel, CHintSelectingGoal);
    } else if (L->Goal()->GetGoal(CHintSelectingLevel) == CHintSelectingGoal) {
      L->Goal()->SetGoal(CHintSelectingLevel, "");
    }
  }
}

void TCommonGameScreenState::Update(int32_t AInterval) {
  inherited::Update(AInterval);
  // Rapid or random clicking: the checker decides once per missed click whether to punish.
  TGameScreen* S = GameScreen();
  // Only the queue's current state judges the clicks. A failed check breaks the scanner, and
  // RegisterCheck follows every evaluated check, failed or not, under this state's class type.
  if (!S || Status != ssCurrent) {
    return;
  }
  TClickSequenceChecker* Checker = S->ClickSequenceChecker();
  if (Checker->Changed(ClassType())) {
    if (!Checker->Check()) {
      S->BreakScanner();
    }
    Checker->RegisterCheck(ClassType());
  }
}

void TCommonGameScreenState::MouseDown(const TGMouseInput& Mouse) {
  TGameScreen* S = GameScreen();
  TLocation* L = ActiveLocationOf(S);
  // Without a game screen the click still reaches the flow state through the base handling.
  if (!S) {
    inherited::MouseDown(Mouse);
    return;
  }
  // Its own buttons have taken the click: it reaches neither the objects below nor the checks.
  if (OnOwnWindow(S, FlatVec(Mouse.Pos))) {
    return;
  }
  const TPointDispositionType Where = S->MouseDisposition();
  // A click that closes a bubble is the player reading on, never a miss.
  bool ClosedABubble = false;
  if (Where == pdtLocation) {
    // Any scene click ends hint selecting, and level 20 is cleared first and unconditionally, so
    // even a goal text other than the selecting prompt is removed.
    if (FHintSelecting) {
      if (L) {
        L->Goal()->SetGoal(CHintSelectingLevel, "");
      }
      SetHintSelecting(false);
    }
    // A click while a line is shown closes the bubble; a click on the bubble does nothing else.
    TSpeechBubbleDialog* Bubble = S->SpeechDialog();
    const bool WasShown = Bubble && Bubble->Visible();
    ClosedABubble = WasShown;
    const bool OnBubble = WasShown && ContainsPoint(Bubble->ScreenRect(), FlatVec(Mouse.Pos));
    if (WasShown) {
      Bubble->QuickHide(); // the line counts as read: its script runs
    }
    if (OnBubble) {
      return;
    }
  }
  // Only the left button is judged as a hit or a miss; every button still reaches the base
  // handling at the end.
  if (Mouse.Button == mbLeft) {
    TGameObject* Capture = S->MouseCaptureObject();
    // A panel click, or a tools click with nothing captured, only resets the cursor; a tools click
    // with a captured object is neither a hit nor a miss.
    if ((Where == pdtInterface) || (Where == pdtTools && !Capture)) {
      S->ResetCursor(true);
    } else if (Where == pdtLocation) {
      // A hit: the scanner's selection is dropped only if it was this object, and the scanner's
      // object, the click sequence and the hint sparks are cleared.
      if (Capture && S->AcceptsClicks(Capture)) {
        TScanner* Scanner = S->Scanner();
        if (Scanner->SelectedObject() == Capture) {
          Scanner->ResetSelectedObject();
        }
        Scanner->SetObject(nullptr);
        S->ClickSequenceChecker()->Reset();
        S->Hint()->KillSparks();
      } else if (L && !L->IsPuzzleLocation() && !ClosedABubble) {
        if (!S->ClickSequenceChecker()->IsCounting()) {
          S->SndMissObject(false);
        }
        S->ClickSequenceChecker()->IncorrectClick();
        S->SetMissCount(S->MissCount() + 1);
      }
    }
  }
  inherited::MouseDown(Mouse);
}

void TCommonGameScreenState::HintObject(TGameObject* Obj) {
  TGameScreen* S = GameScreen();
  TLocation* L = ActiveLocationOf(S);
  // The location's custom hint gets the first chance, yet the count drops either way: with 3 hints
  // left, a custom hint still leaves 2.
  if (!L || !L->CustomHint(Obj)) {
    S->Hint()->HintObjectScript(Obj);
  }
  S->SetHintsCount(S->HintsCount() - 1);
}

void TCommonGameScreenState::ProcessHintClick() {
  TGameScreen* S = GameScreen();
  if (!S) {
    return;
  }
  TLocation* L = S->ActiveLocation();
  // A scanner selection is hinted at once; otherwise a custom hint with no object may take the
  // click; otherwise selecting mode begins.
  if (TGameObject* Selected = S->Scanner()->SelectedObject()) {
    SetHintSelecting(false);
    HintObject(Selected);
    return;
  }
  if (L && L->CustomHint(nullptr)) {
    return;
  }
  SetHintSelecting(true);
  // With a hint script, HintObject is reset first, then the script's boolean result replaces the
  // selecting flag set just above.
  if (L && !L->OnHintScript.empty() && ScriptProcessor) {
    TGVariant Ignored;
    ScriptProcessor->Eval("HintObject = O.UndefinedObject", Ignored);
    TGVariant Result;
    ScriptProcessor->Eval(L->OnHintScript, Result);
    SetHintSelecting(Result.ToBoolean());
  }
  // Without a location, or with nothing left to find, selecting ends at once.
  if (FHintSelecting && (!L || L->ItemsLeft() <= 0)) {
    SetHintSelecting(false);
  }
  if (!FHintSelecting) {
    return;
  }
  // With one entry left to find there is nothing to choose.
  int Open = -1;
  // Counts groups that still have an object to find, and Open keeps the last one: if only group 5
  // is open, ItemWidgetMouseDown(5) hints it directly; with groups 0 and 3 open, the player
  // chooses.
  int OpenCount = 0;
  TItemsCollection* Items = CurrentPlayer->Inventory()->Items();
  for (int G = 0; G < Items->Count(); ++G) {
    if (Items->Group(G)->FirstFiltered(false)) {
      Open = G;
      ++OpenCount;
    }
  }
  if (OpenCount == 1) {
    ItemWidgetMouseDown(Open);
  }
}

void TCommonGameScreenState::ItemWidgetMouseDown(int32_t ItemIndex) {
  TGameScreen* S = GameScreen();
  if (!S || !CurrentPlayer) {
    return;
  }
  // Outside selecting, a list click first drops the front line of the player's speech queue, then
  // goes to the inventory helper.
  if (!FHintSelecting) {
    TSpeechQueue* Queue = CurrentPlayer->SpeechQueue();
    if (Queue && !Queue->Empty()) {
      Queue->Pop();
    }
    S->InventoryHelper()->ItemMouseDown(ItemIndex);
    return;
  }
  TItemsCollection* Items = CurrentPlayer->Inventory()->Items();
  // An index past the groups, or a group with nothing left to find, leaves selecting on and costs
  // no hint.
  if (ItemIndex < 0 || ItemIndex >= Items->Count()) {
    return;
  }
  if (TGameObject* Obj = Items->Group(ItemIndex)->FirstFiltered(false)) {
    SetHintSelecting(false);
    HintObject(Obj);
  }
}

void TCommonGameScreenState::ToolWidgetMouseDown(int32_t ToolIndex) {
  TGameScreen* S = GameScreen();
  if (!S) {
    return;
  }
  // A tool click always ends selecting, without a hint and without a cost.
  if (FHintSelecting) {
    SetHintSelecting(false);
  }
  S->InventoryHelper()->ToolMouseDown(ToolIndex);
}

// --- Switching -----------------------------------------------------------------------------------

void TWaitFlyingObjectsState::Update(int32_t AInterval) {
  (void)AInterval;
  TBaseGameScreen* S = Screen();
  // The state also finishes with no screen or no flying control, so the queue cannot stall here.
  if (!S || !S->FlyingControl() || S->FlyingControl()->Count() == 0) {
    Status = ssFinished;
  }
}

void THideGameInterfaceState::Initialize() {
  inherited::Initialize();
  if (TGameScreen* S = GameScreen()) {
    S->SetInterfaceVisible(false);
  }
  // The work happens once and the state is finished before its first Update.
  Status = ssFinished;
}

void TShowGameInterfaceState::Initialize() {
  inherited::Initialize();
  if (TGameScreen* S = GameScreen()) {
    S->SetInterfaceVisible(true);
  }
  Status = ssFinished;
}

void TFadeGameScreenState::Update(int32_t AInterval) {
  (void)AInterval;
  TBaseGameScreen* S = Screen();
  if (TLocation* L = ActiveLocationOf(S)) {
    L->Update(0);
  }
  // Finishes as soon as the fade is neither in nor out, which also covers a fade that never
  // started.
  if (!S || (S->FadeState() != fwsFadeIn && S->FadeState() != fwsFadeOut)) {
    Status = ssFinished;
  }
}

void TFadeInGameScreenState::Initialize() {
  inherited::Initialize();
  if (TBaseGameScreen* S = Screen()) {
    S->FadeIn(false, true, nullptr);
  }
}

void TFadeOutGameScreenState::Initialize() {
  inherited::Initialize();
  if (TBaseGameScreen* S = Screen()) {
    S->FadeOut(false, false, nullptr);
  }
}

void TSwitchToLocationGameScreenState::Initialize() {
  inherited::Initialize();
  // The high scores are added before the switch; without a player neither runs, but the screen
  // still follows its active location.
  if (CurrentPlayer) {
    CurrentPlayer->AddToHighScores();
    CurrentPlayer->SwitchToLocation(FLocationURL);
  }
  if (TGameScreen* S = GameScreen()) {
    S->MaintainActiveLocation();
  }
  Status = ssFinished;
}
