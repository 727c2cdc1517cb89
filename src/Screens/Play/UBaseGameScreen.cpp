/*
 * Links the play screen to the active location and routes input through it. Each update refills an
 * empty state queue with FillStateQueue, advances the front state, works out again what lies under
 * the mouse and moves flying objects. Presses go to the location, then the widgets, then the front
 * state, and object presses reach the location's main flow state. Relink and OnLinkedDestroyed
 * watch the capture object, the pressed object and the location for destruction, so the fields are
 * cleared when those objects go. Picked objects reach the player's inventory by flight, directly,
 * or onto the cursor.
 */
#include "Screens/Play/UBaseGameScreen.h"

#include "Screens/Play/UGameScreenStates.h"
#include "Screens/Shared/UFlyingControl.h"
#include "flow/UFlowChannel.h"
#include "flow/UFlowControl.h"
#include "flow/UFlowState.h"
#include "inventory/UInventory.h"
#include "locations/ULocation.h"
#include "locations/ULocationItemsDistribution.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectBehavior.h"
#include "objects/UGameObjectCollection.h"
#include "player/UPlayer.h"
#include "widgets/UGWindowHost.h"

#include <utility>

G_IMPLEMENT_CLASS(TBaseGameScreen)

namespace {

// Only the items part of the inventory. UpdateCurrentItemsPage clears just this part before it
// lists the page again.
constexpr TInventoryFlags CItemsList{1u << ifItems};

} // namespace

// Null when there is no location, no main channel, or an empty channel; otherwise the channel's
// top state.
TBaseFlowState* MainFlowState(const TBaseLocation* Location) {
  TFlowChannel* Main = Location ? Location->MC() : nullptr;
  return Main && !Main->Empty() ? Main->Peek() : nullptr;
}

// The state queue and the flying control are created here with the screen as owner. Update, the
// input handlers and DrawTree use both without a null check.
void TBaseGameScreen::AfterConstruction() {
  inherited::AfterConstruction();
  FIsUnloading = false;
  FStateQueue = new TGameScreenStateQueue(this);
  FFlyingControl = new TFlyingControl(this);
}

void TBaseGameScreen::Publish(TGClassBuilder<TBaseGameScreen>& B) {
  B.Property("CursorX", &TBaseGameScreen::CursorX)
      .Property("CursorY", &TBaseGameScreen::CursorY)
      .Property("FlyingControl", &TBaseGameScreen::FlyingControl)
      .Property("ActiveLocation", &TBaseGameScreen::ActiveLocation)
      .Method("GameObjectMouseDown", &TBaseGameScreen::GameObjectMouseDown, {"Obj", "Button"})
      .Method("GameObjectMouseUp", &TBaseGameScreen::GameObjectMouseUp, {"Button"})
      .Method("FlyToInventory", &TBaseGameScreen::FlyToInventory, {"AObject"})
      .Method("MoveToInventory", &TBaseGameScreen::MoveToInventory, {"AObject"})
      .Method("AssignToCursor", &TBaseGameScreen::AssignToCursor, {"AObject"});
}

// Clearing both object fields through Relink drops their subscriptions, the second call catching
// an object that filled both fields. The location's subscription was made directly in
// SetActiveLocation, so it is dropped by hand here.
void TBaseGameScreen::Destroy() {
  Relink(FMouseCaptureObject, nullptr);
  Relink(FMouseDownObject, nullptr);
  if (FActiveLocation) {
    UnSubscribe(FActiveLocation);
    FActiveLocation = nullptr;
  }
  inherited::Destroy();
}

TGFlatVector TBaseGameScreen::MousePosition() const {
  // With no window host the mouse counts as being at the origin.
  if (!WindowHost) {
    return {0, 0};
  }
  const TGPoint& P = WindowHost->MousePos();
  return {static_cast<float>(P.X), static_cast<float>(P.Y)};
}

// The objects the screen points at may go (a location freed with its objects): the screen hears
// of it while either field names the object.
void TBaseGameScreen::Relink(TGameObject*& Field, TGameObject* Value) {
  TGameObject* Old = Field;
  if (Old == Value) {
    return;
  }
  // This is computed before the field changes. An object already named by either field already has
  // a subscription and must not get a second one. For example, when the object under the mouse is
  // pressed, FMouseCaptureObject already names it, so Relink(FMouseDownObject, it) only sets the
  // field.
  const bool WasWatched = Value && (Value == FMouseCaptureObject || Value == FMouseDownObject);
  Field = Value;
  // The old object keeps its subscription while the other field still names it. It is dropped only
  // when neither field does.
  if (Old && Old != FMouseCaptureObject && Old != FMouseDownObject) {
    UnSubscribe(Old);
  }
  if (Value && !WasWatched) {
    Subscribe(TGNotification(Value, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TBaseGameScreen::OnLinkedDestroyed));
  }
}

void TBaseGameScreen::OnLinkedDestroyed(TGObject* Sender) {
  // One object may fill several fields, so each field is checked. The disposition is reset with
  // the capture object, so the next RefreshMouseCapture sees a change for whatever lies under the
  // mouse.
  if (Sender == FMouseCaptureObject) {
    FMouseCaptureObject = nullptr;
    FMouseCaptureObjectDisposition = godtNone;
  }
  if (Sender == FMouseDownObject) {
    FMouseDownObject = nullptr;
  }
  if (Sender == FActiveLocation) {
    FActiveLocation = nullptr;
  }
}

// --- The location --------------------------------------------------------------------------------

void TBaseGameScreen::SetActiveLocation(TLocation* Value) {
  // Setting the current location again does nothing, so it is not activated a second time.
  if (Value == FActiveLocation) {
    return;
  }
  if (TLocation* Old = FActiveLocation) {
    UnSubscribe(Old);
    // The field is cleared before Deactivate runs, so anything the old location does while
    // deactivating finds no active location.
    FActiveLocation = nullptr;
    Old->Deactivate();
  }
  FActiveLocation = Value;
  if (Value) {
    Subscribe(TGNotification(Value, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TBaseGameScreen::OnLinkedDestroyed));
    Value->Activate();
  }
}

void TBaseGameScreen::UpdateCurrentItemsPage(bool AutoIncPageIndex, bool AWaitEffect) {
  (void)AWaitEffect;
  TLocation* L = FActiveLocation;
  if (!L || !CurrentPlayer) {
    return;
  }
  TLocationItemsDistribution* Pages = L->ItemsDistribution();
  if (AutoIncPageIndex) {
    Pages->SetCurrentPageIndex(Pages->CurrentPageIndex() + 1);
  }
  TInventory* Inventory = CurrentPlayer->Inventory();
  // The list is cleared before the empty checks, so a location with no pages or no current page
  // leaves the items list empty.
  Inventory->Clear(CItemsList);
  if (Pages->GetCount() == 0) {
    return;
  }
  TLocationItemsPage* Page = Pages->CurrentPage();
  if (!Page) {
    return;
  }
  for (int I = 0; I < Page->Count(); ++I) {
    // IDs with no object in the location are skipped. Hidden objects are still listed, but their
    // mouse setting is left as it is.
    TGameObject* Obj = L->Objects()->GetByIDReadOnly(Page->GetItem(I));
    if (!Obj) {
      continue;
    }
    if (!Obj->IsHidden()) {
      Obj->SetAllowMouse(true);
    }
    Inventory->Add(Obj, false);
  }
}

TPointDispositionType TBaseGameScreen::GetDispositionAt(const TGFlatVector& Point) {
  (void)Point;
  // The base puts every point on the location.
  return pdtLocation;
}

void TBaseGameScreen::GetObjectAt(const TGFlatVector& Point, TGameObject*& Obj,
                                  TGameObjectDispositionType& Disposition) {
  // Both outputs are reset first, so a screen without a location reports nothing under the mouse.
  Obj = nullptr;
  Disposition = godtNone;
  if (FActiveLocation) {
    FActiveLocation->GetObjectAt(Point, Obj, Disposition);
  }
}

// --- Objects and the mouse -----------------------------------------------------------------------

void TBaseGameScreen::GameObjectMouseDown(TGameObject* Obj, int Button) {
  // The pressed object is remembered and watched, so GameObjectMouseUp hands the same object to
  // the flow state even if the mouse has moved off it.
  Relink(FMouseDownObject, Obj);
  if (TBaseFlowState* Flow = MainFlowState(FActiveLocation)) {
    Flow->GameObjectMouseDown(Obj, Button);
  }
}

void TBaseGameScreen::GameObjectMouseUp(int Button) {
  // A release with no remembered press, or after the pressed object was destroyed, reaches no flow
  // state. The field is cleared in every case.
  TGameObject* Obj = FMouseDownObject;
  if (Obj) {
    if (TBaseFlowState* Flow = MainFlowState(FActiveLocation)) {
      Flow->GameObjectMouseUp(Obj, Button);
    }
  }
  Relink(FMouseDownObject, nullptr);
}

bool TBaseGameScreen::FlyToInventoryEx(TGameObject* AObject, const TFlightFinishEvent& AOnFinish) {
  TLocation* L = FActiveLocation;
  if (!AObject) {
    return false;
  }
  // BeforeObjectPick runs even when the flight is then refused.
  if (L) {
    L->BeforeObjectPick(AObject->ID());
  }
  // The flight takes the object out of the location once its animation is ready; a refused
  // or failed flight leaves it where it is.
  if (!FFlyingControl->Push(AObject, AOnFinish)) {
    return false;
  }
  // Only an accepted flight counts as a taking and takes the object out of the location. The
  // removal is skipped when the object is no longer among the location's objects.
  AObject->SetTakingCount(AObject->TakingCount() + 1);
  if (L && L->Objects()->IndexOf(AObject) >= 0) {
    L->RemoveGameObject(AObject);
  }
  return true;
}

void TBaseGameScreen::MoveToInventory(TGameObject* AObject) {
  if (!AObject || !CurrentPlayer) {
    return;
  }
  TLocation* L = FActiveLocation;
  AObject->SetTakingCount(AObject->TakingCount() + 1);
  if (L) {
    L->BeforeObjectPick(AObject->ID());
    if (L->Objects()->IndexOf(AObject) >= 0) {
      L->RemoveGameObject(AObject);
    }
  }
  TInventory* Inventory = CurrentPlayer->Inventory();
  // Removing the object first keeps it from being listed twice if it was already in the inventory.
  Inventory->Remove(AObject);
  Inventory->Add(AObject, true);
  if (L) {
    // AfterObjectPick gets the count of page items left, read after the removal.
    L->AfterObjectPick(AObject->ID(), L->PageItemsLeft());
  }
}

void TBaseGameScreen::AssignToCursor(TGameObject* AObject) {
  if (!AObject || !CurrentPlayer) {
    return;
  }
  // An object already held flies back to the inventory before the new one takes the cursor.
  ResetCursor(true);
  if (FActiveLocation && FActiveLocation->Objects()->IndexOf(AObject) >= 0) {
    FActiveLocation->RemoveGameObject(AObject);
  }
  // While on the cursor, the object is in neither the location nor the inventory.
  CurrentPlayer->Inventory()->Remove(AObject);
  CurrentPlayer->SetCursor(AObject);
}

void TBaseGameScreen::ResetCursor(bool ReturnToInventory) {
  if (!CurrentPlayer) {
    return;
  }
  if (CurrentPlayer->HoldsObject() && ReturnToInventory) {
    FFlyingControl->PushCursor();
  }
  CurrentPlayer->SetCursor(nullptr);
}

void TBaseGameScreen::RefreshMouseCapture() {
  const TGFlatVector Mouse = MousePosition();
  FMouseDisposition = GetDispositionAt(Mouse);
  TGameObject* Obj = nullptr;
  TGameObjectDispositionType Disposition = godtNone;
  GetObjectAt(Mouse, Obj, Disposition);
  // While the object and its disposition stay the same, nothing changes and no behaviour is told
  // anything.
  if (Obj == FMouseCaptureObject && Disposition == FMouseCaptureObjectDisposition) {
    return;
  }
  TGameObject* Old = FMouseCaptureObject;
  const TGameObjectDispositionType OldDisposition = FMouseCaptureObjectDisposition;
  Relink(FMouseCaptureObject, Obj);
  FMouseCaptureObjectDisposition = Disposition;
  // The leave is sent before the enter, and each only for objects in the location part. For
  // example, moving from a location object onto an object with another disposition sends only the
  // leave.
  if (Old && OldDisposition == godtLocation) {
    if (TLocationGameObjectBehavior* B = LocationBehaviorOf(Old)) {
      B->MouseLeave(Old);
    }
  }
  if (Obj && Disposition == godtLocation) {
    if (TLocationGameObjectBehavior* B = LocationBehaviorOf(Obj)) {
      B->MouseEnter(Obj);
    }
  }
}

// --- The window ----------------------------------------------------------------------------------

void TBaseGameScreen::Update(float DeltaTime) {
  inherited::Update(DeltaTime);
  // The queue takes truncated milliseconds: a frame of 0.0166 s gives 16.
  const auto Interval = static_cast<int32_t>(DeltaTime * 1000);
  if (FStateQueue->Empty()) {
    FillStateQueue();
  }
  FStateQueue->Update(Interval);
  // The queue is filled again after the update, so a state that finishes during this frame is
  // replaced at once and the next input still finds a front state.
  if (FStateQueue->Empty()) {
    FillStateQueue();
  }
  // This runs after the states, so it sees this frame's changes to the location.
  RefreshMouseCapture();
  FFlyingControl->Update(DeltaTime);
}

// A press goes, in this order:
// 1. to the location (a puzzle's own handling of the mouse), always;
// 2. no further when the location blocked it (it carried the press out itself);
// 3. to the screen's widgets (the panel's buttons, the inventory, windows over the location);
// 4. to the front screen state. In play that is the common state: it checks the click (a
//    bubble read on, a held tool put down, a miss counted), tells the location's main flow
//    state of the press on the window, then presses the object under the mouse, which the
//    screen remembers for the release and hands to the flow state.
void TBaseGameScreen::MouseDown(const TGMouseInput& Mouse) {
  if (FActiveLocation) {
    FActiveLocation->MouseDown(Mouse);
  }
  // std::exchange reads and clears the flag in one step, so a block set during the location's
  // handling stops only this press.
  if (std::exchange(FPressBlockedOnce, false)) {
    return;
  }
  inherited::MouseDown(Mouse);
  if (!FStateQueue->Empty()) {
    FStateQueue->Peek()->MouseDown(Mouse);
  }
}

void TBaseGameScreen::MouseUp(const TGMouseInput& Mouse) {
  if (FActiveLocation) {
    FActiveLocation->MouseUp(Mouse);
  }
  inherited::MouseUp(Mouse);
  if (!FStateQueue->Empty()) {
    FStateQueue->Peek()->MouseUp(Mouse);
  }
}

void TBaseGameScreen::KeyDown(uint16_t Key) {
  inherited::KeyDown(Key);
  if (!FStateQueue->Empty()) {
    FStateQueue->Peek()->KeyDown(Key);
  }
}

void TBaseGameScreen::DrawTree() {
  // The front state draws under the window's widgets, and AfterDraw draws over them. Flying
  // objects are drawn last, over everything.
  TBaseGameScreenState* Front = FStateQueue->Empty() ? nullptr : FStateQueue->Peek();
  if (Front) {
    Front->Draw();
  }
  inherited::DrawTree();
  if (Front) {
    Front->AfterDraw();
  }
  FFlyingControl->Draw();
}
