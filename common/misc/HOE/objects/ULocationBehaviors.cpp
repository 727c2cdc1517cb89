/*
 * Behaviours for clicks on location objects. The custom one runs an object's click script. The
 * pickable family runs an ordered chain of handlers that stops at the first one setting Stop. The
 * chain checks whether the object may be picked, swaps in its taken picture, flies it to the
 * inventory and then runs its pick scripts. Subclasses change the checks, the flight setup and the
 * work done when the flight ends. That work covers opening the tools drawer, counting Zephrin
 * birds towards an unlock, adding hints, and recording museum items with a spoken message.
 */
#include "objects/ULocationBehaviors.h"

#include "animation/UGAnimation.h"
#include "animation/UGLivePicture.h"
#include "base/UGStrUtils.h"
#include "media/UCollections.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "ports/UActivePlayer.h"
#include "ports/UPlayLocation.h"
#include "ports/UPlayScreen.h"
#include "resources/UGResourceLibrary.h"
#include "script/UScriptLines.h"
#include "script/UScriptProcessor.h"
#include "widgets/UFadeWindow.h"
#include "widgets/UGPicture.h"

#include <algorithm>

G_IMPLEMENT_CLASS(TBaseCustomLocationBehavior)
G_IMPLEMENT_CLASS(TCustomLocationBehavior)
G_IMPLEMENT_CLASS(TBasePickableLocationBehavior)
G_IMPLEMENT_CLASS(TPickableLocationBehavior)
G_IMPLEMENT_CLASS(TPickableZephrinLocationBehavior)
G_IMPLEMENT_CLASS(TPickableHintLocationBehavior)
G_IMPLEMENT_CLASS(TMuseumLocationBehavior)
G_IMPLEMENT_CLASS(TMuseumMidasLocationBehavior)

namespace {

// Birds needed to unlock the bird mode.
constexpr int32_t ZephrinsToUnlock = 60;

} // namespace

void TBaseCustomLocationBehavior::MouseDown(TGameObject* Obj, int Button) {
  (void)Button;
  // Sender is set even when the object has no click script.
  SetSender(Obj);
  if (HasAttr(Obj, "OnLocationMouseDown")) {
    RunAttr(Obj, "OnLocationMouseDown");
  }
}

// --- Pickable ----------------------------------------------------------------------------------

TBasePickableLocationBehavior::TBasePickableLocationBehavior(TGObject* AOwner)
    : TLocationGameObjectBehavior(AOwner) {
  using T = TBasePickableLocationBehavior;
  // The order matters. Refusals come before any side effect, and the pick scripts run only after a
  // flight has started. Subclasses append handlers after RunPickScripts.
  for (THandler H :
       {&T::BaseMouseDown, &T::RefuseWhileHolding, &T::RefuseUnlisted, &T::AskPickCondition,
        &T::NameSender, &T::ShowTakenPicture, &T::Fly, &T::RunPickScripts}) {
    AddHandler(H);
  }
}

void TBasePickableLocationBehavior::MouseDown(TGameObject* Obj, int Button) {
  bool Stop = false;
  // A copy: a handler's script may make the behaviour run again for another object.
  std::vector<THandler> Handlers = FMouseDownHandlers;
  for (THandler H : Handlers) {
    (this->*H)(Obj, Button, Stop);
    if (Stop) {
      return;
    }
  }
}

void TBasePickableLocationBehavior::BaseMouseDown(TGameObject* Obj, int Button, bool& Stop) {
  (void)Stop;
  TLocationGameObjectBehavior::MouseDown(Obj, Button);
}

void TBasePickableLocationBehavior::RefuseWhileHolding(TGameObject* Obj, int Button, bool& Stop) {
  (void)Obj;
  (void)Button;
  // Without an active player the chain goes on.
  Stop = ActivePlayer() && ActivePlayer()->HoldsObject();
}

bool TBasePickableLocationBehavior::CheckIsPickable(TGameObject* Obj) {
  IPlayLocation* L = PlayerPlayLocation();
  // Both conditions are required: the location must list the object's ID and the object must not
  // be hidden. The Zephrin subclass overrides this to always allow.
  return L && L->ListsObject(Obj->ID()) && !Obj->IsHidden();
}

void TBasePickableLocationBehavior::RefuseUnlisted(TGameObject* Obj, int Button, bool& Stop) {
  (void)Button;
  Stop = !CheckIsPickable(Obj);
}

void TBasePickableLocationBehavior::AskPickCondition(TGameObject* Obj, int Button, bool& Stop) {
  (void)Button;
  std::string Condition = Obj->GetStrAttr("PickCondition");
  TScriptSource Source(SourceOf(Obj, "PickCondition"));
  // An empty condition lets the pick go on.
  Stop = !Condition.empty() && !ScriptIsTrue(Condition);
}

void TBasePickableLocationBehavior::NameSender(TGameObject* Obj, int Button, bool& Stop) {
  (void)Button;
  (void)Stop;
  SetSender(Obj);
}

void TBasePickableLocationBehavior::ShowTakenPicture(TGameObject* Obj, int Button, bool& Stop) {
  (void)Button;
  (void)Stop;
  // FFirstTake is kept in a member because RunPickScripts reads it later in the same chain, after
  // the flight has changed the count.
  FFirstTake = Obj->TakingCount() == 0;
  // A blank taken picture keeps the current one.
  if (FFirstTake && !IsBlank(Obj->TakenURL())) {
    Obj->SetGfxURL(Obj->TakenURL());
  }
}

bool TBasePickableLocationBehavior::FlyToInventory(TGameObject* Obj) {
  IPlayScreen* Screen = PlayScreen();
  return Screen &&
         Screen->FlyToInventoryEx(
             Obj, TFlightFinishEvent(this, &TBasePickableLocationBehavior::OnFinishFlying));
}

void TBasePickableLocationBehavior::Fly(TGameObject* Obj, int Button, bool& Stop) {
  (void)Button;
  // If the flight cannot start, the chain stops before any pick script runs.
  Stop = !FlyToInventory(Obj);
}

void TBasePickableLocationBehavior::RunPickScripts(TGameObject* Obj, int Button, bool& Stop) {
  (void)Button;
  (void)Stop;
  // The flight has counted the taking already: the first pick is told by the count before it.
  if (FFirstTake) {
    // On the first pick OnFirstTimePick runs, always before OnPick.
    RunAttr(Obj, "OnFirstTimePick");
  }
  RunAttr(Obj, "OnPick");
}

void TBasePickableLocationBehavior::OnFinishFlying(TGameObject* Obj) {
  // The count is lowered by one before the object is handed to MoveToInventory.
  Obj->SetTakingCount(Obj->TakingCount() - 1);
  if (IPlayScreen* Screen = PlayScreen()) {
    Screen->MoveToInventory(Obj);
  }
}

bool TPickableLocationBehavior::FlyToInventory(TGameObject* Obj) {
  if (TBasePickableLocationBehavior::FlyToInventory(Obj)) {
    return true;
  }
  // On a failed flight the location's overflow script runs, if it has one, and false is still
  // returned so the chain stops.
  if (IPlayLocation* L = PlayerPlayLocation()) {
    std::string Handler = L->ToolsOverflowHandler();
    if (!Handler.empty()) {
      RunScript(Handler);
    }
  }
  return false;
}

void TPickableLocationBehavior::OnFinishFlying(TGameObject* Obj) {
  TBasePickableLocationBehavior::OnFinishFlying(Obj);
  IPlayScreen* Screen = PlayScreen();
  // Only tools open the drawer, and only when a screen window exists.
  if (!Obj->IsTool() || !Screen || !Screen->Window()) {
    return;
  }
  // The drawer opens half-way with the tool in it.
  auto* Drawer = TryObjectCast<TGPicture>(
      Screen->Window()->FindWidget("GameInterface\\BackPackToolsHalfOpened"));
  TGResourceLibrary* Library = MainResourceLibrary();
  auto* Ani = Library ? TryObjectCast<TGAnimation>(
                            Library->GetResourceEx("UI\\GameWindow\\ToolBarHalfOpened.ani", false))
                      : nullptr;
  if (!Drawer || !Ani) {
    return;
  }
  Drawer->SetGfx(nullptr);
  Drawer->SetGfx(Ani);
  auto* Instance = TryObjectCast<TGAnimation>(Drawer->Picture()->Instance());
  auto* Slot =
      Instance ? TryObjectCast<TGLivePicture>(ChannelByName(Instance, "GameObject")) : nullptr;
  if (Slot) {
    TGGraphic* ToolPicture = Obj->Gfx();
    // The channel's old keys are cleared. A tool without a picture hides the slot instead of
    // showing a stale one.
    Slot->Gfx()->Clear();
    if (ToolPicture) {
      Slot->Gfx()->SetResValue(0, ToolPicture);
    } else {
      Slot->SetVisible(false);
    }
    // Time 0 replays the drawer animation from its start.
    Instance->SetElapsedTime(0);
  }
}

// --- Birds -------------------------------------------------------------------------------------

bool TPickableZephrinLocationBehavior::CheckIsPickable(TGameObject* Obj) {
  (void)Obj;
  return true;
}

std::string TPickableZephrinLocationBehavior::FlyingConfigName(TGameObject* Obj) const {
  (void)Obj;
  IPlayLocation* L = PlayerPlayLocation();
  int32_t Taken = L ? L->ZephrinsTaken() : 0;
  // Zero birds taken in this location selects the first-bird flight, and any later count selects
  // the other.
  return Taken < 1 ? FlightNames::CFirstZephrin : FlightNames::CLaterZephrin;
}

void TPickableZephrinLocationBehavior::OnFinishFlying(TGameObject* Obj) {
  TPickableLocationBehavior::OnFinishFlying(Obj);
  IPlayLocation* L = PlayerPlayLocation();
  IActivePlayer* Player = ActivePlayer();
  if (!Player) {
    return;
  }
  // Registration depends on the location counting Zephrins, but the player's total below grows
  // either way.
  if (L && L->CountZephrinTaken()) {
    Player->CollectedZephrins()->RegisterZephrin(L->LocationURL(), Obj->ID());
  }
  Player->SetTakenZephrinCount(Player->TakenZephrinCount() + 1);
  // Example: a count going from 59 to 60 unlocks the mode and queues the animation once. The flag
  // check stops it repeating at 61.
  if (Player->TakenZephrinCount() >= ZephrinsToUnlock && !Player->ZephrinModeUnlocked()) {
    Player->SetZephrinModeUnlocked(true);
    if (IPlayScreen* Screen = PlayScreen()) {
      Screen->QueueAnimation("Game\\FX\\ZephrinUnlocked.ani");
    }
  }
}

// --- Hints -------------------------------------------------------------------------------------

void TPickableHintLocationBehavior::MouseDown(TGameObject* Obj, int Button) {
  // This behaviour skips the pickable chain: the flight is pushed directly, with no checks.
  TLocationGameObjectBehavior::MouseDown(Obj, Button);
  if (IPlayScreen* Screen = PlayScreen()) {
    Screen->PushFlight(Obj,
                       TFlightFinishEvent(this, &TPickableHintLocationBehavior::OnFinishFlying));
  }
}

void TPickableHintLocationBehavior::OnFinishFlying(TGameObject* Obj) {
  (void)Obj;
  if (IPlayScreen* Screen = PlayScreen()) {
    // The hint count is capped at 99.
    Screen->SetHintCount(std::min(Screen->HintCount() + 1, 99));
  }
}

// --- Museum ------------------------------------------------------------------------------------

TMuseumLocationBehavior::TMuseumLocationBehavior(TGObject* AOwner)
    : TPickableLocationBehavior(AOwner) {
  // Appended last, so it runs only after a successful flight and the pick scripts.
  AddHandler(static_cast<THandler>(&TMuseumLocationBehavior::TakeIntoMuseum));
}

std::string TMuseumLocationBehavior::FlyingConfigName(TGameObject* Obj) const {
  (void)Obj;
  return FlightNames::CMuseum;
}

std::string TMuseumLocationBehavior::PickMessage() const {
  return "$This is a perfect addition for the museum.$";
}

std::string TMuseumMidasLocationBehavior::PickMessage() const {
  return "$This will go to the museum's Midas exhibit.$";
}

void TMuseumLocationBehavior::TakeIntoMuseum(TGameObject* Obj, int Button, bool& Stop) {
  (void)Button;
  (void)Stop;
  if (ActivePlayer()) {
    // The item is recorded by ID even when there is no message to speak.
    ActivePlayer()->MuseumItems()->AddItem(Obj->ID());
  }
  std::string Message = Obj->GetStrAttr("PickMessage");
  IPlayLocation* L = PlayerPlayLocation();
  if (!Message.empty() && L) {
    // The object's PickMessage attribute is queued only when it is non-empty and a location
    // exists.
    L->QueueSpeech("Zari", Message);
  }
}
