/*
 * Implements the panel scanner. SetObject picks the object whose picture is shown and subscribes
 * to its destruction, so OnLinkedDestroyed can clear pointers that would dangle. ComputeCentre
 * fixes the point the mouse is measured against and the squared distance to the farthest screen
 * corner. Update and ComputeTint turn the mouse's distance into a time on the behaviour
 * animation's first channel and read a colour from it. Draw paints the cloned picture in that tint
 * over the scanner widget. BreakScanner and Noise swap the widget for the broken one, and Update
 * counts their time down until TurnOn.
 */
#include "Screens/Play/UScanner.h"

#include "animation/UGAnimation.h"
#include "animation/UGChannel.h"
#include "audio/UGAudio.h"
#include "base/UGStrUtils.h"
#include "graphics/UGGraphicsDevice.h"
#include "locations/ULocation.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectCollection.h"
#include "player/UPlayer.h"
#include "ports/UPlayScreen.h"
#include "resources/UGResourceLibrary.h"
#include "sequences/UGVarSeq.h"
#include "widgets/UGPicture.h"
#include "widgets/UGWindow.h"

#include <algorithm>
#include <cmath>

G_IMPLEMENT_CLASS(TScanner)

namespace {

constexpr const char* CBehaviorURL = "UI\\GameWindow\\ScannerBehavior.ani";
constexpr const char* CClueURL = "UI\\MapScreen\\What.png";
constexpr const char* CScannerWidget = "GameInterface\\Scanner";
constexpr const char* CBrokenWidget = "GameInterface\\ScannerBroken";
constexpr const char* CClosedWidget = "GameInterface\\ScannerClosed";
// Milliseconds of a breakdown, then milliseconds of the turning-on animation before the scanner
// works again.
constexpr int32_t CBreakTime = 30000;
constexpr int32_t CTurningOnTime = 500;
// The longer side of a drawn picture is scaled down to this; smaller pictures keep their size.
constexpr float CMaxSide = 45;

TGResource* Resource(const std::string& URL) {
  TGResourceLibrary* Library = MainResourceLibrary();
  // Null when there is no main library, so every caller must accept a missing resource.
  return Library ? Library->GetResourceEx(URL, false) : nullptr;
}

TGameDifficulty Difficulty() {
  // Without a player the easiest rules apply, so no lock or closing happens.
  return CurrentPlayer ? CurrentPlayer->GameDifficulty() : gdApprentice;
}

void PlaySound(const char* URL) {
  if (AD) {
    AD->PlaySfx(URL, false);
  }
}

// The middle of an object: of its bounding rectangle with a picture, else of its own box.
TGFlatVector Middle(TGameObject* Obj) {
  if (Obj->Gfx()) {
    const TGRectFloat& R = Obj->BoundingRect();
    return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
  }
  return {Obj->Left() + Obj->Width() / 2, Obj->Top() + Obj->Height() / 2};
}

} // namespace

// Tinting is enabled only when the behaviour animation loads; the scanner owns the clone.
// SetClosed(false) does nothing unless the scanner widget is already visible.
TScanner::TScanner(TGObject* AOwner, TGWindow* AGameScreen)
    : TGObject(AOwner)
    , FGameScreen(AGameScreen) {
  if (auto* Behavior = TryObjectCast<TGAnimation>(Resource(CBehaviorURL))) {
    FScannerColorEnabled = true;
    FScannerBehavior = static_cast<TGAnimation*>(CloneObject(*Behavior, this));
  }
  SetClosed(false);
}

void TScanner::Publish(TGClassBuilder<TScanner>& B) {
  B.Property("SelectedObject", &TScanner::SelectedObject)
      .Property("LastGameObject", &TScanner::LastGameObject)
      .Property("Broken", &TScanner::Broken)
      .Property("Closed", &TScanner::Closed, &TScanner::SetClosed)
      .Property("Visible", &TScanner::GetVisible, &TScanner::SetVisible)
      .Property("Enabled", &TScanner::Enabled, &TScanner::SetEnabled)
      .Method("SetObject", &TScanner::SetObject, {"Obj"})
      .Method("ResetSelectedObject", &TScanner::ResetSelectedObject)
      .Method("TurnOn", &TScanner::TurnOn)
      .Method("BreakScanner", &TScanner::BreakScanner)
      .Method("Noise", &TScanner::Noise, {"Milliseconds"});
}

void TScanner::Destroy() {
  // Drops the destruction subscriptions of both tracked objects before the pointers are cleared.
  for (TGameObject* Obj : {FObject, FLastGameObject}) {
    if (Obj) {
      UnSubscribe(Obj);
    }
  }
  FObject = FLastGameObject = nullptr;
  inherited::Destroy();
}

// A destroyed object is checked against both pointers because the selection and the last object
// can be the same. A destroyed selection also loses its cloned picture.
void TScanner::OnLinkedDestroyed(TGObject* Sender) {
  if (Sender == FObject) {
    FObject = nullptr;
    FreeGfx();
  }
  if (Sender == FLastGameObject) {
    FLastGameObject = nullptr;
  }
}

void TScanner::SetWidgetVisible(const char* Path, bool Value) {
  if (TGWidget* W = FGameScreen ? FGameScreen->FindWidget(Path) : nullptr) {
    W->SetVisible(Value);
  }
}

bool TScanner::GetVisible() const {
  TGWidget* W = FGameScreen ? FGameScreen->FindWidget(CScannerWidget) : nullptr;
  return FVisible || (W && W->Visible());
}

void TScanner::SetVisible(bool Value) {
  FVisible = Value;
  SetWidgetVisible(CScannerWidget, Value);
}

void TScanner::FreeGfx() {
  if (FGfx) {
    FGfx->Free();
    FGfx = nullptr;
  }
}

void TScanner::SetObject(TGameObject* Obj) {
  // The flag from ResetSelectedObject is used once and bypasses the middle-difficulty lock. The
  // lock applies only while the selection is a non-clue object.
  if (FIsResetingSelectingObject) {
    FIsResetingSelectingObject = false;
  } else if (Difficulty() == gdAdventurer && FObject && FObject->Clue().empty()) {
    return; // at the middle difficulty a selection stands until it is reset
  }
  // The reset flag is already used up here, even when nothing changes.
  if (Obj == FObject || FClosed) {
    return;
  }
  // The last non-null choice is remembered even when the scanner is broken or disabled. The old
  // last object loses its subscription unless it is still the selection.
  if (Obj && Obj != FLastGameObject) {
    if (FLastGameObject && FLastGameObject != FObject) {
      UnSubscribe(FLastGameObject);
    }
    FLastGameObject = Obj;
    Subscribe(TGNotification(Obj, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TScanner::OnLinkedDestroyed));
  }
  // A broken scanner keeps its old selection and only reports the attempt through OnEvent.
  if (FBroken) {
    if (OnEvent) {
      OnEvent(this, setSelectionWhileBroken);
    }
    return;
  }
  if (!FEnabled) {
    return;
  }
  // At the middle difficulty, any choice after one counted use closes the scanner. The selection
  // still changes, but Draw shows nothing while it is closed.
  if (Difficulty() == gdAdventurer && FUseCounter > 0) {
    SetClosed(true);
  }
  // Only non-clue objects count as a use and mark the current location as scanned.
  if (Obj && Obj->Clue().empty()) {
    ++FUseCounter;
    if (auto* L =
            TryObjectCast<TLocation>(CurrentPlayer ? CurrentPlayer->CurrentLocation() : nullptr)) {
      L->ScannerUsed = true;
    }
  }
  if (FObject && FObject != FLastGameObject) {
    UnSubscribe(FObject);
  }
  FObject = Obj;
  if (Obj && Obj != FLastGameObject) {
    Subscribe(TGNotification(Obj, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TScanner::OnLinkedDestroyed));
  }
  FreeGfx();
  if (Obj) {
    // A clue object shows the picture from CClueURL instead of its own graphic.
    TGGraphic* Shown =
        Obj->Clue().empty() ? Obj->Gfx() : TryObjectCast<TGGraphic>(Resource(CClueURL));
    if (Shown) {
      FGfx = static_cast<TGGraphic*>(CloneObject(*Shown, this));
      FGfx->Update(0); // an animation's channels take their first values
    }
    ComputeCentre();
  }
  // The picture is drawn as a silhouette in the tint: tinted from its first frame, it never
  // flashes in white before the next update (white without a selection).
  ComputeTint();
  if (TGWidget* Scanner = FGameScreen ? FGameScreen->FindWidget(CScannerWidget) : nullptr) {
    if (TGWidget* Active = Scanner->FindWidget("Active")) {
      // The "Active" child shows only while nothing is selected.
      Active->SetVisible(!Obj);
    }
  }
}

// FMaxDistance is the squared distance to the farthest corner. For example, on 800×600 with centre
// (100,100), the corner (800,600) gives 700²+500²=740000. The floor of 1 keeps ComputeTint from
// dividing by zero.
void TScanner::ComputeCentre() {
  FObjCenter = Middle(FObject);
  // An object behind others: the scanner measures against the first hider still in the way.
  const TGameObjectCollection* Objects = CurrentPlayer && CurrentPlayer->CurrentLocation()
                                             ? CurrentPlayer->CurrentLocation()->Objects()
                                             : nullptr;
  if (Objects) {
    std::vector<std::string> Hiders;
    // HiddenBy lists IDs separated by commas. The first listed hider that is visible and has a
    // TakingCount of zero replaces the object's own middle.
    SplitString(FObject->HiddenBy(), ',', Hiders);
    for (const std::string& ID : Hiders) {
      TGameObject* Hider = Objects->GetByIDReadOnly(Trim(ID));
      if (Hider && Hider->Visible() && Hider->TakingCount() == 0) {
        FObjCenter = Middle(Hider);
        break;
      }
    }
  }
  // Without a graphics device an 800×600 screen is assumed.
  const float W = GD ? static_cast<float>(GD->Width()) : 800;
  const float H = GD ? static_cast<float>(GD->Height()) : 600;
  FMaxDistance = 0;
  for (const TGFlatVector Corner :
       {TGFlatVector{0, 0}, TGFlatVector{0, H}, TGFlatVector{W, 0}, TGFlatVector{W, H}}) {
    const float DX = Corner.X - FObjCenter.X;
    const float DY = Corner.Y - FObjCenter.Y;
    FMaxDistance = std::max(FMaxDistance, DX * DX + DY * DY);
  }
  FMaxDistance = std::max(FMaxDistance, 1.0f);
}

void TScanner::ResetSelectedObject() {
  FIsResetingSelectingObject = true;
  SetObject(nullptr);
}

void TScanner::PerformItemClickSound() {
  // Clearing goes through SetObject, so the middle-difficulty lock can keep the selection.
  SetObject(nullptr);
  PlaySound(FBroken ? "UI\\GameScreen\\ScannerOut.ogg" : "UI\\GameScreen\\BPItemClick.ogg");
}

void TScanner::ResetUseCounter() {
  FUseCounter = 0;
  SetClosed(false);
}

void TScanner::SetClosed(bool Value) {
  // While neither FVisible nor the widget is visible, not even FClosed changes.
  if (!GetVisible()) {
    return;
  }
  FClosed = Value;
  auto* Closed =
      FGameScreen ? TryObjectCast<TGPicture>(FGameScreen->FindWidget(CClosedWidget)) : nullptr;
  if (!Closed) {
    return;
  }
  // The closing or opening animation plays on the closed widget, which is left visible in both
  // cases. If the animation is missing, the widget keeps its previous graphic.
  if (auto* A = TryObjectCast<TGAnimation>(Resource(Value ? "UI\\GameWindow\\ScannerClose.ani"
                                                          : "UI\\GameWindow\\ScannerOpen.ani"))) {
    Closed->SetGfx(A);
  }
  Closed->SetVisible(true);
}

void TScanner::ShowOnBroken(const char* AnimationURL) {
  SetWidgetVisible(CScannerWidget, false);
  auto* Broken =
      FGameScreen ? TryObjectCast<TGPicture>(FGameScreen->FindWidget(CBrokenWidget)) : nullptr;
  if (!Broken) {
    return;
  }
  if (auto* A = TryObjectCast<TGAnimation>(Resource(AnimationURL))) {
    Broken->SetGfx(A);
  }
  Broken->SetVisible(true);
}

void TScanner::BreakScanner() {
  // A repeated break restarts the timer at 30 s without replaying the animation.
  FBrokenTime = CBreakTime;
  if (FBroken) {
    return;
  }
  FBroken = true;
  FBrokenType = sbtBreak;
  ResetSelectedObject();
  ShowOnBroken("UI\\GameWindow\\RadarOff.ani");
}

// Unlike a break, noise always restarts with the given time and replays its animation. When the
// time runs out, Update turns the scanner on without a turning-on phase.
void TScanner::Noise(int32_t Milliseconds) {
  FBroken = true;
  FBrokenTime = Milliseconds;
  FBrokenType = sbtNoise;
  ShowOnBroken("UI\\GameWindow\\RadarDefect.ani");
}

void TScanner::TurnOn() {
  FBroken = false;
  FBrokenType = sbtNone;
  FBrokenTime = 0;
  SetWidgetVisible(CScannerWidget, true);
  SetWidgetVisible(CBrokenWidget, false);
}

// Interval is in seconds and is truncated to milliseconds: 0.0167 gives 16. A break runs 30000 ms,
// then 500 ms of RadarOn, then TurnOn. FRecovered is true only for the update that ends the
// breakdown.
void TScanner::Update(float Interval) {
  FRecovered = false;
  // At the hardest difficulty the scanner is forced closed on every update.
  if (Difficulty() == gdSuperSleuth && !FClosed) {
    SetClosed(true);
  }
  if (FBrokenType != sbtNone) {
    FBrokenTime -= static_cast<int32_t>(Interval * 1000);
    if (FBrokenTime < 1) {
      if (FBrokenType == sbtBreak) {
        FBrokenType = sbtTurningOn;
        FBrokenTime = CTurningOnTime;
        ShowOnBroken("UI\\GameWindow\\RadarOn.ani");
      } else {
        TurnOn();
        FRecovered = true;
      }
    }
    // While broken, the picture's animation and the tint stay frozen.
    return;
  }
  if (FGfx) {
    FGfx->Update(Interval);
  }
  ComputeTint();
}

void TScanner::ComputeTint() {
  if (!FObject || !FScannerColorEnabled || FScannerBehavior->Count() == 0) {
    FCurrColor = TGColor(0xFFFFFFFF);
    return;
  }
  IPlayScreen* Screen = PlayScreen();
  // Without a play screen the mouse counts as lying on the centre, which gives time 0.
  const TGFlatVector Mouse = Screen ? Screen->CursorPosition() : FObjCenter;
  const float DX = Mouse.X - FObjCenter.X;
  const float DY = Mouse.Y - FObjCenter.Y;
  // T is the distance relative to the farthest corner, clamped to 1. The mouse on the centre gives
  // time 0, and a quarter of the squared maximum (half the distance) gives T=0.5, which is half of
  // TotalTime.
  const float T = std::sqrt(std::min(1.0f, (DX * DX + DY * DY) / FMaxDistance));
  const auto Time = static_cast<int32_t>(T * static_cast<float>(FScannerBehavior->TotalTime()));
  auto* Channel = TryObjectCast<TGMovie>(FScannerBehavior->Channels(0));
  if (!Channel) {
    FCurrColor = TGColor(0xFFFFFFFF);
    return;
  }
  TGColor C = Channel->Color()->GetColorValue(Time);
  // The channel's alpha, expected in 0..1, is scaled to 0..255 and clamped.
  C.A =
      static_cast<uint8_t>(std::clamp(Channel->Alpha()->GetRealValue(Time) * 255.0f, 0.0f, 255.0f));
  FCurrColor = C;
}

void TScanner::Draw() {
  if (FClosed || !FGfx || !FGameScreen) {
    return;
  }
  // Drawn over its frame on the panel only: not while the panel is hidden (a scripted scene) or
  // the frame shows a breakdown.
  TGWidget* Scanner = FGameScreen->FindWidget(CScannerWidget);
  if (!Scanner || !Scanner->GlobalVisible()) {
    return;
  }
  const TGRectFloat R = Scanner->ScreenRect();
  // For example, a 90×60 picture gives Side 90 and Scale 0.5. It is drawn centred on the widget's
  // screen rectangle with a 0.5, 0.5 pivot.
  const float Side = std::max(FGfx->Width(), FGfx->Height());
  const float Scale = Side > CMaxSide ? CMaxSide / Side : 1.0f;
  FGfx->Draw(FCurrColor, bDefault, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2, 0.5f, 0.5f, 0,
             Scale, Scale, tfLinear);
}
