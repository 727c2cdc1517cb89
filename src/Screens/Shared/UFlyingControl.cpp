/*
 * Keeps the flights under way as an owned list. Push and PushCursor check the object, make a
 * flight through Start and append it. Update advances each flight once per frame, and Pop takes
 * each flight that ended off the list, frees it and then runs its finish procedure with the
 * object. FinishAll lands every flight at once, while Destroy frees them without landing. Finish
 * procedures may start or land other flights, so the loops over the list work on a copy and skip
 * flights that have left it.
 */
#include "Screens/Shared/UFlyingControl.h"

#include "Screens/Shared/UFlyingConfigurations.h"
#include "Screens/Shared/UFlyingObject.h"
#include "base/UGDebug.h"
#include "base/UGError.h"
#include "inventory/UInventory.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectBehavior.h"
#include "player/UPlayer.h"

#include <algorithm>

G_IMPLEMENT_CLASS(TBaseFlyingControl)
G_IMPLEMENT_CLASS(TFlyingControl)

namespace {

// The failure as said to the log: an engine error's own text, without where it was raised.
std::string ReasonOf(const std::exception& E) {
  const auto* Engine = dynamic_cast<const EGException*>(&E);
  return Engine ? Engine->Text() : std::string(E.what());
}

// Whether the player carries a tool of the object's group already. Tools without a group each
// make a group of their own, as the inventory lists them.
bool CarriesGroupOf(const TInventory* Inventory, const TGameObject* Obj) {
  TToolsCollection* Tools = Inventory->Tools();
  for (int G = 0; G < Tools->Count(); ++G) {
    TToolItemArray* Group = Tools->Group(G);
    for (int I = 0; I < Group->Count(); ++I) {
      const TGameObject* Tool = Group->ItemByIndex(I);
      // A tool matches when it is the object itself or shares the object's non-empty group. An
      // empty group matches only the same object, so each tool without a group counts as a group
      // of its own.
      if (Tool == Obj || (!Obj->GroupID().empty() && Tool && Tool->GroupID() == Obj->GroupID())) {
        return true;
      }
    }
  }
  return false;
}

bool IsNewToolGroup(const TInventory* Inventory, const TGameObject* Obj) {
  return Obj && Obj->IsTool() && !CarriesGroupOf(Inventory, Obj);
}

std::string IDOf(const TGameObject* Obj) {
  return Obj ? Obj->ID() : std::string("(none)");
}

} // namespace

TBaseFlyingControl::TBaseFlyingControl(TGObject* AOwner, IPlayScreen* AScreen)
    : TGObject(AOwner)
    , FScreen(AScreen) {
  // The control owns the catalogue, and OwnedObjectDestroying clears this pointer if the catalogue
  // is freed before the control.
  FConfigs = new TFlyingConfigurations(this);
  FConfigs->Load();
}

void TBaseFlyingControl::Destroy() {
  // The flights go without landing: whoever ends the screen lands them first when it needs to.
  while (!FItems.empty()) {
    // Each flight is taken off the list before Free, so OwnedObjectDestroying then finds nothing
    // left to erase.
    TBaseFlyingObject* Last = FItems.back();
    FItems.pop_back();
    Last->Free();
  }
  inherited::Destroy();
}

void TBaseFlyingControl::OwnedObjectDestroying(TGObject* Obj) {
  // A flight freed without going through Pop leaves the list here, so Update and Draw no longer
  // reach it.
  std::erase(FItems, static_cast<TBaseFlyingObject*>(TryObjectCast<TBaseFlyingObject>(Obj)));
  if (Obj == FConfigs) {
    FConfigs = nullptr;
  }
  inherited::OwnedObjectDestroying(Obj);
}

IPlayScreen* TBaseFlyingControl::Screen() const {
  if (FScreen) {
    return FScreen;
  }
  if (auto* Owner = dynamic_cast<IPlayScreen*>(this->Owner())) {
    return Owner;
  }
  // The last fallback is the screen registered with the framework, which may be none, so callers
  // check the result.
  return PlayScreen();
}

TBaseFlyingObject* TBaseFlyingControl::GetByIndex(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)] : nullptr;
}

bool TBaseFlyingControl::IsFlying(const TGameObject* AObj) const {
  return AObj && std::any_of(FItems.begin(), FItems.end(), [AObj](const TBaseFlyingObject* F) {
           return F->GameObject() == AObj;
         });
}

// --- Starting ------------------------------------------------------------------------------------

bool TBaseFlyingControl::CanStart(const TGameObject* AObj) const {
  // Without a current player there is no tools drawer to fill, so nothing is refused.
  if (!CurrentPlayer) {
    return true;
  }
  const TInventory* Inventory = CurrentPlayer->Inventory();
  if (!IsNewToolGroup(Inventory, AObj)) {
    return true;
  }
  // Example: with 3 groups carried and a capacity of 5, one new-group flight under way gives 1 + 3
  // = 4 < 5 and the flight is allowed, while two give 5 < 5 and it is refused. Each such flight
  // counts, even two flights of the same new group.
  const auto NewGroupsInFlight =
      std::count_if(FItems.begin(), FItems.end(), [Inventory](const TBaseFlyingObject* F) {
        return IsNewToolGroup(Inventory, F->GameObject());
      });
  return NewGroupsInFlight + Inventory->Tools()->Count() < Inventory->ToolsCapacity();
}

template <class F>
bool TBaseFlyingControl::Start(TGClass AClass, TGameObject* AObj, F&& Make) {
  if (!AClass || !AClass->InheritsFrom(TBaseFlyingObject::StaticClass()) || !AClass->CanCreate()) {
    ODS("The flight of %s cannot start: %s is no flight", IDOf(AObj),
        AClass ? AClass->Name : std::string("nil"));
    return false;
  }
  // The flight has no owner yet and only the pointer holds it, so a throw from Make frees it and
  // leaves the list unchanged.
  TGObjectPtr<TBaseFlyingObject> Flight(
      static_cast<TBaseFlyingObject*>(AClass->CreateInstance(nullptr)));
  try {
    Make(Flight.get());
  } catch (const std::exception& E) {
    ODS("The flight of %s cannot start: %s", IDOf(AObj), ReasonOf(E));
    return false;
  }
  TBaseFlyingObject* Started = Flight.release();
  // From here the control owns the flight.
  Started->SetOwner(this);
  FItems.push_back(Started);
  return true;
}

bool TBaseFlyingControl::Push(TGameObject* AObj, const TFlightFinishEvent& AFinishProc) {
  return Push(AObj, TFlyingObject::StaticClass(), AFinishProc);
}

bool TBaseFlyingControl::Push(TGameObject* AObj, TGClass AObjClass,
                              const TFlightFinishEvent& AFinishProc) {
  // Capacity is checked before the duplicate test, so a tool refused for room is not logged.
  if (!AObj || !CanStart(AObj)) {
    return false;
  }
  // One object makes one flight: a second would land it twice.
  if (IsFlying(AObj)) {
    ODS("%s is in flight already", AObj->ID());
    return false;
  }
  return Start(AObjClass, AObj, [&](TBaseFlyingObject* Flight) {
    // An empty configuration name lets the flight choose its own through GetFlyingConfigName.
    Flight->Create(this, AObj, AFinishProc, std::string());
  });
}

bool TBaseFlyingControl::PushCursor() {
  if (!CurrentPlayer || !CurrentPlayer->HoldsObject() || !CurrentPlayer->Cursor()) {
    return false;
  }
  TGameObject* Obj = CurrentPlayer->Cursor();
  IPlayScreen* S = Screen();
  // Without a screen the flight starts from the origin.
  const TGFlatVector Mouse = S ? S->CursorPosition() : TGFlatVector{0, 0};
  const TFlightFinishEvent Landing(this, &TBaseFlyingControl::OnCursorFinishFlying);
  // The tool is in no list while it flies: the flight alone may carry it back.
  if (Start(TBaseFlyingObject::StaticClass(), Obj, [&](TBaseFlyingObject* Flight) {
        Flight->Create(this, Obj, Mouse, Landing, FlightNames::CResetCursor);
      })) {
    return true;
  }
  // OnCursorFinishFlying runs directly, so the tool gets the same count change and move to the
  // inventory that a landed flight gets.
  OnCursorFinishFlying(Obj);
  return false;
}

void TBaseFlyingControl::OnCursorFinishFlying(TGameObject* Sender) {
  // The count drops even without a screen; only the move to the inventory needs one.
  Sender->SetTakingCount(Sender->TakingCount() - 1);
  if (IPlayScreen* S = Screen()) {
    S->MoveToInventory(Sender);
  }
}

// --- Flying and landing --------------------------------------------------------------------------

void TBaseFlyingControl::Update(float Interval) {
  if (FItems.empty()) {
    return;
  }
  // The flights of this frame: a finish procedure may start new flights or land others.
  const std::vector<TBaseFlyingObject*> Flying = FItems;
  for (TBaseFlyingObject* Flight : Flying) {
    // A flight already popped by an earlier finish procedure in this frame is skipped. Flights
    // started during the loop are not in the copy, so they first advance next frame.
    if (std::find(FItems.begin(), FItems.end(), Flight) == FItems.end()) {
      continue;
    }
    // Ended starts true, so a flight whose update throws lands instead of staying in the list.
    bool Ended = true;
    try {
      Ended = Flight->Update(Interval);
    } catch (const std::exception& E) {
      ODS("The flight of %s lands early: %s", IDOf(Flight->GameObject()), ReasonOf(E));
    }
    if (Ended) {
      Pop(Flight);
    }
  }
}

void TBaseFlyingControl::Draw() {
  for (TBaseFlyingObject* Flight : FItems) {
    Flight->Draw();
  }
}

void TBaseFlyingControl::FinishAll() {
  const std::vector<TBaseFlyingObject*> Flying = FItems;
  // The most recently started flight lands first. Any flight already landed by an earlier finish
  // procedure is skipped.
  for (auto It = Flying.rbegin(); It != Flying.rend(); ++It) {
    if (std::find(FItems.begin(), FItems.end(), *It) != FItems.end()) {
      Pop(*It);
    }
  }
}

void TBaseFlyingControl::Pop(TBaseFlyingObject* AFlight) {
  auto It = std::find(FItems.begin(), FItems.end(), AFlight);
  if (It == FItems.end()) {
    return;
  }
  // The object and finish procedure are read before Free, because the flight is gone afterwards.
  // It leaves the list first, so its finish procedure may start or land flights without meeting
  // it.
  TGameObject* Obj = AFlight->GameObject();
  const TFlightFinishEvent Finish = AFlight->FinishProc();
  FItems.erase(It);
  AFlight->Free();
  if (!Finish) {
    return;
  }
  // The object is none when it was destroyed in flight, because the flight's subscription cleared
  // it.
  if (!Obj) {
    ODS("A flight landed without its object: it went while flying");
    return;
  }
  try {
    // A failure is only logged, so one bad landing does not stop the loops in Update and
    // FinishAll.
    Finish(Obj);
  } catch (const std::exception& E) {
    ODS("The landing of %s failed: %s", IDOf(Obj), ReasonOf(E));
  }
}
