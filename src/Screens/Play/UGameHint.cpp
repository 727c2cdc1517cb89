/*
 * Drives the play screen's hint effects: lightning bolts stretched from the hint button to a
 * target, sparks on objects, a highlight that circles a puzzle's box, and the recharge timer that
 * hides the hint button. Sparks and highlights are cloned animations held in FSparkList, while
 * bolts go into the scaled graphics collection. Update advances both and frees finished sparks,
 * and Draw paints them, so the owning screen calls both each frame. HintObjectScript lets the
 * location's OnHintScript decide first, then hints at visible hiders, else at the object through
 * HintObjectManual. The recharge state works together with the screen's hint count, which
 * UpdateButtons turns into the choice of Hint, Solve or the progress bar.
 */
#include "Screens/Play/UGameHint.h"

#include "Screens/Play/UGameScreen.h"
#include "Screens/Play/UGameScreenStates.h"
#include "Screens/Play/UScanner.h"
#include "Screens/Shared/UScaledGraphicCollection.h"
#include "animation/UGAnimation.h"
#include "animation/UGChannel.h"
#include "audio/UGAudio.h"
#include "base/UGStrUtils.h"
#include "flow/UFlowChannel.h"
#include "inventory/UInventory.h"
#include "locations/ULocation.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectCollection.h"
#include "player/UPlayer.h"
#include "resources/UGResourceLibrary.h"
#include "script/UScriptLines.h"
#include "script/UScriptProcessor.h"
#include "sequences/UGVarSeq.h"
#include "widgets/UGButton.h"
#include "widgets/UGProgressBar.h"

#include <cmath>
#include <numbers>

G_IMPLEMENT_CLASS(TGameHint)

namespace {

constexpr const char* CUseHintSound = "UI\\GameScreen\\UseHint.ogg";
constexpr const char* CLightningURL = "UI\\GameWindow\\Lightning.ani";
constexpr const char* CSparkURL = "Game\\HintObject.ani";
constexpr const char* CHighlightURL = "Game\\GameObjHighlight.ani";
constexpr const char* CClueEffectURL = "Game\\SumerMegaAmazingFX.ani";
// Only this many list entries exist to shine in HintObjectManual, so an object in an items group
// at index 8 or above gets no entry effect.
constexpr int CListEntries = 8;

// The index of the items' group that holds the object, or -1.
int ItemsGroupIndexOf(const TGameObject* AObject) {
  // Without a player Items stays null, and the loop condition then fails at once, so the result is
  // -1. An object in the third group returns 2.
  TItemsCollection* Items = CurrentPlayer ? CurrentPlayer->Inventory()->Items() : nullptr;
  for (int G = 0; Items && G < Items->Count(); ++G) {
    TBaseItemArray* Group = Items->Group(G);
    for (int I = 0; I < Group->Count(); ++I) {
      if (Group->ItemByIndex(I) == AObject) {
        return G;
      }
    }
  }
  return -1;
}

TLocation* CurrentHintLocation() {
  // Null when there is no player or the player's current location is not a TLocation.
  return CurrentPlayer ? TryObjectCast<TLocation>(CurrentPlayer->CurrentLocation()) : nullptr;
}

TGFlatVector ObjectMiddle(TGameObject* Obj, bool Rotated) {
  // Objects with graphics use the centre of their bounding rectangle. A rectangle spanning 10..30
  // by 20..60 gives (20, 40).
  if (Obj->Gfx()) {
    const TGRectFloat& R = Obj->BoundingRect();
    return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
  }
  // Without graphics, the half size is added to the top-left corner. When Rotated, that half-size
  // vector is first turned by the object's angle (degrees to radians). A 100 by 40 object at 90
  // degrees turns (50, 20) into (-20, 50).
  float HX = Obj->Width() / 2;
  float HY = Obj->Height() / 2;
  if (Rotated) {
    const float A = Obj->Angle() * std::numbers::pi_v<float> / 180;
    const float X = std::cos(A) * HX - std::sin(A) * HY;
    const float Y = std::cos(A) * HY + std::sin(A) * HX;
    HX = X;
    HY = Y;
  }
  return {Obj->Left() + HX, Obj->Top() + HY};
}

void KeyMovie(TGAnimation* A, int32_t Channel, int32_t Time, float X, float Y) {
  // Keys X and Y of the given channel at Time. A channel index past the end, or a channel that is
  // not a movie, is skipped without notice.
  if (auto* M = Channel < A->Count() ? TryObjectCast<TGMovie>(A->Channels(Channel)) : nullptr) {
    M->X()->SetValue(Time, TGVariant(X));
    M->Y()->SetValue(Time, TGVariant(Y));
  }
}

} // namespace

TGameHint::TGameHint(TGObject* AOwner, TGameScreen* AGameScreen)
    : TGObject(AOwner)
    , FGameScreen(AGameScreen)
    , FScaledGraphics(new TScaledGraphicCollection(this)) {
  // With no game screen (the header's one-argument constructor) the buttons stay unwired, and the
  // widget-touching methods below check FGameScreen before use.
  if (!FGameScreen) {
    return;
  }
  // Clicks on Hint and Solve land here; UpdateButtons shows at most one of the two at a time.
  if (auto* Hint = TryObjectCast<TGButton>(FGameScreen->FindWidget("GameInterface\\Hint"))) {
    Hint->OnClick = TGNotifyEvent(this, &TGameHint::OnHintClick);
  }
  if (auto* Solve = TryObjectCast<TGButton>(FGameScreen->FindWidget("GameInterface\\Solve"))) {
    Solve->OnClick = TGNotifyEvent(this, &TGameHint::OnSolveClick);
  }
}

void TGameHint::Publish(TGClassBuilder<TGameHint>& B) {
  // Scripts reach the effects only through object arguments: the published ShowSpark and
  // ShowLightningBolt map to ShowSparkAt and ShowLightningBoltAt.
  B.Property("Recharging", &TGameHint::Recharging)
      .Method("Recharge", &TGameHint::Recharge, {"AffectCount"})
      .Method("HideSparks", &TGameHint::HideSparks)
      .Method("KillSparks", &TGameHint::KillSparks)
      .Method("ShowSpark", &TGameHint::ShowSparkAt, {"AObject"})
      .Method("ShowLightningBolt", &TGameHint::ShowLightningBoltAt, {"AObject"})
      .Method("Spark", &TGameHint::Spark, {"AObj"})
      .Method("LightningBolt", &TGameHint::LightningBolt, {"AObj"})
      .Method("HintObjectManual", &TGameHint::HintObjectManual, {"AObject"})
      .Method("HintObjectScript", &TGameHint::HintObjectScript, {"AObject"})
      .Method("HighlightPuzzle", &TGameHint::HighlightPuzzle, {"AObj"})
      .Method("Sound", &TGameHint::Sound);
}

void TGameHint::Destroy() {
  // FSparkList holds raw pointers, so the sparks are freed by hand before the base teardown.
  KillSparks();
  inherited::Destroy();
}

int TGameHint::BoltCount() const {
  // Only ShowLightningBolt pushes into this collection, so its count is the number of bolts.
  return FScaledGraphics->Count();
}

TGGraphic* TGameHint::CloneAnimation(const char* URL) {
  TGResourceLibrary* Library = MainResourceLibrary();
  // The library's animation is shared, so each effect works on a clone reset to its start. A
  // missing library, or a resource that is not an animation, gives null.
  auto* A = Library ? TryObjectCast<TGAnimation>(Library->GetResourceEx(URL, false)) : nullptr;
  if (!A) {
    return nullptr;
  }
  // Callers free the clone themselves: sparks in Update and KillSparks, a rejected bolt at once in
  // ShowLightningBolt.
  auto* Copy = static_cast<TGAnimation*>(CloneObject(*A, nullptr));
  Copy->SetElapsedTime(0);
  return Copy;
}

// --- Time ----------------------------------------------------------------------------------------

void TGameHint::Update(float AInterval) {
  // All sparks advance first. The list is then walked backwards, so erasing one entry does not
  // shift the entries still to be visited.
  for (TGGraphic* Spark : FSparkList) {
    Spark->Update(AInterval);
  }
  for (size_t I = FSparkList.size(); I-- > 0;) {
    if (FSparkList[I]->IsFinished()) {
      FSparkList[I]->Free();
      FSparkList.erase(FSparkList.begin() + static_cast<std::ptrdiff_t>(I));
    }
  }
  FScaledGraphics->Update(AInterval);
  // The hint count above one only matters for a recharge started at zero: the placeholder 1 from
  // Recharge plus a newly earned hint makes 2. Otherwise elapsed milliseconds grow until they pass
  // CRechargeTime; at 0.016 s a frame that takes 3751 frames.
  if (FRecharging && FGameScreen) {
    if (FGameScreen->HintsCount() > 1 && FRechargingBecauseOfZero) {
      // A hint was earned meanwhile: the placeholder goes back.
      FGameScreen->SetHintsCount(FGameScreen->HintsCount() - 1);
      FRecharging = false;
    } else {
      // Truncated to whole milliseconds, so an interval under 1 ms adds nothing.
      FRechargeElapsedTime += static_cast<int32_t>(AInterval * 1000);
      if (FRechargeElapsedTime > CRechargeTime) {
        FRecharging = false;
      }
    }
  }
  // Runs every frame, so the buttons follow the recharge flag and the location's SolveVisible
  // without further calls.
  UpdateButtons();
}

void TGameHint::UpdateButtons() {
  if (!FGameScreen) {
    return;
  }
  TLocation* L = FGameScreen->ActiveLocation();
  // A location with SolveVisible swaps the Hint button for Solve; both hide while recharging, and
  // the bar shows instead.
  const bool SolveVisible = L && L->SolveVisible;
  if (auto* Bar =
          TryObjectCast<TGProgressBar>(FGameScreen->FindWidget("GameInterface\\HintRecharging"))) {
    Bar->SetVisible(FRecharging);
    // The bar's position is elapsed time over recharge time, times the bar's maximum. 30000 ms of
    // 60000 on a bar with maximum 100 sets 50.
    Bar->SetPosition(static_cast<float>(FRechargeElapsedTime) / CRechargeTime * Bar->Max());
    Bar->SetAllowMouse(true);
    // The bar takes clicks and answers them with a spoken reminder. The handler is reassigned on
    // every frame.
    Bar->OnClick = TGNotifyEvent(this, &TGameHint::DisabledHintClick);
  }
  if (TGWidget* Hint = FGameScreen->FindWidget("GameInterface\\Hint")) {
    Hint->SetVisible(!FRecharging && !SolveVisible);
  }
  if (TGWidget* Solve = FGameScreen->FindWidget("GameInterface\\Solve")) {
    Solve->SetVisible(!FRecharging && SolveVisible);
  }
}

void TGameHint::Draw() {
  // Sparks are drawn before the bolts, so bolts lie over them.
  for (TGGraphic* Spark : FSparkList) {
    Spark->Draw();
  }
  FScaledGraphics->Draw();
}

void TGameHint::Recharge(bool AffectCount) {
  // A running recharge is neither restarted nor extended.
  if (FRecharging) {
    return;
  }
  FRechargeElapsedTime = 0;
  FRecharging = true;
  // Kept so that Update can end the recharge early once a hint is earned meanwhile.
  FRechargingBecauseOfZero = AffectCount;
  if (AffectCount && FGameScreen && CurrentPlayer) {
    // Written to the profile directly rather than through the screen's SetHintsCount, which calls
    // Recharge itself on zero; that caller then labels the button with this 1.
    CurrentPlayer->BriefInfo()->HintsCount = 1;
  }
}

// --- Sparks and bolts ----------------------------------------------------------------------------

void TGameHint::HideSparks() {
  // Only animations can stop looping. Each one ends after its current pass, and Update then frees
  // it.
  for (TGGraphic* Spark : FSparkList) {
    if (auto* A = TryObjectCast<TGAnimation>(Spark)) {
      A->SetLooped(false);
    }
  }
}

void TGameHint::KillSparks() {
  // Swapping first leaves FSparkList empty before any spark is freed.
  std::vector<TGGraphic*> Old;
  Old.swap(FSparkList);
  for (TGGraphic* Spark : Old) {
    Spark->Free();
  }
}

void TGameHint::ShowSpark(const TGFlatVector& Point) {
  auto* A = TryObjectCast<TGAnimation>(CloneAnimation(CSparkURL));
  if (!A) {
    return;
  }
  // Channel 0 is keyed at time 0 with the point, which places the spark there.
  KeyMovie(A, 0, 0, Point.X, Point.Y);
  A->SetElapsedTime(0);
  FSparkList.push_back(A);
}

void TGameHint::ShowSparkAt(TGameObject* AObject) {
  if (AObject) {
    ShowSpark(AObject->GetCenter());
  }
}

void TGameHint::ShowLightningBolt(const TGFlatVector& Source, const TGFlatVector& Destination) {
  // The sound plays even when the bolt cannot be built.
  Sound();
  auto* A = TryObjectCast<TGAnimation>(CloneAnimation(CLightningURL));
  if (!A) {
    return;
  }
  const float DX = Destination.X - Source.X;
  const float DY = Destination.Y - Source.Y;
  const float L = std::sqrt(DX * DX + DY * DY);
  // A zero distance, or an animation without width, cannot be scaled (the division below), so the
  // clone is freed and nothing shows.
  if (L <= 0 || A->Width() <= 0) {
    A->Free();
    return;
  }
  // Turned up towards the target (the button sits below everything it points at), stretched to
  // reach it.
  const float Angle = -std::acos(DX / L) * 180 / std::numbers::pi_v<float>;
  // At most the first two channels are turned, each by adding the angle to its own key at time 0.
  for (int32_t C = 0; C < std::min(2, A->Count()); ++C) {
    if (auto* M = TryObjectCast<TGMovie>(A->Channels(C))) {
      M->Angle()->SetValue(0, TGVariant(M->Angle()->GetRealValue(0) + Angle));
    }
  }
  // A uniform scale makes the animation's width span the distance: a bolt 200 wide reaching 500
  // away scales by 2.5 and is pushed with its origin at the source.
  const float Scale = L / A->Width();
  FScaledGraphics->Push(A, Source.X, Source.Y, Scale, Scale);
}

void TGameHint::ShowLightningBoltTo(const TGFlatVector& Destination) {
  // Without a screen or button, the bolt starts from the default rectangle's corner.
  TGWidget* Button = FGameScreen ? FGameScreen->FindWidget("GameInterface\\Hint") : nullptr;
  const TGRectFloat R = Button ? Button->ScreenRect() : TGRectFloat{};
  // The bolt starts at the button's top-left corner, not its centre.
  ShowLightningBolt({R.Left, R.Top}, Destination);
}

void TGameHint::ShowLightningBoltAt(TGameObject* AObject) {
  if (AObject) {
    ShowLightningBoltTo(AObject->GetCenter());
  }
}

void TGameHint::Spark(TGameObject* AObj) {
  if (AObj) {
    // Spark takes the unrotated middle from ObjectMiddle, while LightningBolt takes the rotated
    // one. ShowSparkAt and ShowLightningBoltAt use GetCenter instead.
    ShowSpark(ObjectMiddle(AObj, false));
  }
}

void TGameHint::LightningBolt(TGameObject* AObj) {
  if (AObj) {
    // The rotated middle follows a turned object's box around its top-left corner.
    ShowLightningBoltTo(ObjectMiddle(AObj, true));
  }
}

void TGameHint::HighlightPuzzle(TGameObject* AObj) {
  if (!AObj) {
    return;
  }
  auto* A = TryObjectCast<TGAnimation>(CloneAnimation(CHighlightURL));
  if (!A) {
    return;
  }
  const float L = AObj->Left();
  const float T = AObj->Top();
  const float R = L + AObj->Width();
  const float B = T + AObj->Height();
  // The lap ends on its starting corner, and keys lie 500 ms apart, so one lap takes 2 s on the
  // object's unrotated box.
  const TGFlatVector Lap[5] = {{L, T}, {R, T}, {R, B}, {L, B}, {L, T}};
  for (int32_t I = 0; I < 5; ++I) {
    KeyMovie(A, 0, I * 500, Lap[I].X, Lap[I].Y);
    // Channel 1 runs two corners ahead, opposite channel 0: at I = 0 it is at (R, B), at I = 1 at
    // (L, B), and at I = 4 the index wraps to (R, B) again.
    const TGFlatVector& Other = Lap[(I + 2) % 4];
    KeyMovie(A, 1, I * 500, Other.X, Other.Y);
  }
  A->SetElapsedTime(0);
  // Stored with the sparks, so HideSparks, KillSparks and Update treat the highlight like a spark.
  FSparkList.push_back(A);
}

void TGameHint::Sound() {
  // Nothing plays while AD is null.
  if (AD) {
    AD->PlaySfx(CUseHintSound, false);
  }
}

// --- The hint itself -----------------------------------------------------------------------------

void TGameHint::HintObjectManual(TGameObject* AObject) {
  if (!AObject) {
    return;
  }
  // Earlier sparks and highlights go first, so only this hint's spark remains.
  KillSparks();
  // Only an object that has a clue gets the sound, a cleared clue, the entry effect and the
  // scanner refresh. An object without one gets only bolt and spark.
  if (!AObject->Clue().empty()) {
    Sound();
    AObject->SetClue("");
    // The list entry of a clue made plain shines once. Entry i shows the items' group i, so the
    // entry is found by the object's group (every entry, the first one too), and only the eight
    // entries there are can shine.
    const int Slot = ItemsGroupIndexOf(AObject);
    if (Slot >= 0 && Slot < CListEntries && FGameScreen) {
      const std::string Path = "GameInterface\\BackPackItems\\Item" + IdxToStr(Slot + 1);
      if (TGWidget* Entry = FGameScreen->FindWidget(Path)) {
        if (TGGraphic* Effect = CloneAnimation(CClueEffectURL)) {
          // The entry removes the effect by itself once it has finished.
          Entry->Graphics()->SetRemoveFinished(true);
          Entry->Graphics()->Add(Effect);
        }
      }
    }
    // The scanner showing this object is reset and given it again, so its display reflects the
    // cleared clue.
    if (FGameScreen && FGameScreen->Scanner()->SelectedObject() == AObject) {
      FGameScreen->Scanner()->ResetSelectedObject();
      FGameScreen->Scanner()->SetObject(AObject);
    }
  }
  ShowLightningBoltAt(AObject);
  ShowSparkAt(AObject);
  // The object is marked as hinted whether or not it had a clue.
  AObject->SetHintUsed(true);
}

void TGameHint::HintObjectScript(TGameObject* AObject) {
  if (!AObject) {
    return;
  }
  TLocation* L = CurrentHintLocation();
  // The object reaches the script through a HintObject line evaluated first. A false result from
  // OnHintScript ends the hint here.
  if (L && !L->OnHintScript.empty() && ScriptProcessor) {
    TGVariant Ignored;
    ScriptProcessor->Eval(ObjectLine("HintObject", AObject->ID()), Ignored);
    TGVariant Result;
    ScriptProcessor->Eval(L->OnHintScript, Result);
    if (!Result.ToBoolean()) {
      return; // the script gave the hint itself
    }
  }
  bool Hinted = false;
  // HiddenBy holds comma-separated hider IDs, trimmed before lookup. Each hider still visible and
  // not being taken gets a full hint, and each call kills earlier sparks, so two hiders leave both
  // bolts but only the last spark.
  if (L && !AObject->HiddenBy().empty()) {
    std::vector<std::string> Hiders;
    SplitString(AObject->HiddenBy(), ',', Hiders);
    for (const std::string& ID : Hiders) {
      TGameObject* Hider = L->Objects()->GetByIDReadOnly(Trim(ID));
      if (Hider && Hider->Visible() && Hider->TakingCount() == 0) {
        HintObjectManual(Hider);
        Hinted = true;
      }
    }
  }
  // The object itself is hinted only when no hider qualified.
  if (!Hinted) {
    HintObjectManual(AObject);
  }
}

// --- The buttons ---------------------------------------------------------------------------------

void TGameHint::OnHintClick(TGObject* Sender) {
  (void)Sender;
  // The hint counts as used for the location even when no state takes the click.
  if (TLocation* L = CurrentHintLocation()) {
    L->HintUsed = true;
  }
  // Only the state at the front of the queue hears of the click. An empty queue, or a front that
  // is not a game screen state, ends here.
  if (FGameScreen && !FGameScreen->StateQueue()->Empty()) {
    if (auto* Front = TryObjectCast<TGameScreenState>(FGameScreen->StateQueue()->Peek())) {
      Front->ProcessHintClick();
    }
  }
}

void TGameHint::OnSolveClick(TGObject* Sender) {
  (void)Sender;
  // Solve also counts as a hint used, and the location then solves itself.
  if (TLocation* L = CurrentHintLocation()) {
    L->HintUsed = true;
    L->Solve();
  }
}

void TGameHint::DisabledHintClick(TGObject* Sender) {
  (void)Sender;
  // The reminder is spoken only when the location's MC() is non-null.
  if (TLocation* L = CurrentHintLocation(); L && L->MC()) {
    L->MC()->AddSpeechCue("Zari", "$#SPEECH#I need to find lightning bolt symbols to earn a hint$");
  }
}
