/*
 * Handles input while a common game state runs. A mouse press on a game object goes to the
 * object's own handler, then the location's interaction script, then the held inventory object,
 * then the object's location behaviour. Keys go to the current location. LocationOf takes the
 * active player's location first and otherwise the owner of the flow control behind the state's
 * channel. The derived state also shows the game interface on start and, with cheats on, maps
 * developer keys to bulk clicks.
 */
#include "flow/UCommonGameState.h"

#include "flow/UFlowChannel.h"
#include "flow/UFlowControl.h"
#include "locations/ULocation.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectBehavior.h"
#include "objects/ULocationBehaviors.h"
#include "ports/UActivePlayer.h"
#include "ports/UPlayScreen.h"
#include "script/UScriptLines.h"

#include <vector>

G_IMPLEMENT_CLASS(TBaseCommonGameState)
G_IMPLEMENT_CLASS(TCommonGameState)

bool AffectGameInterface = true;

TBaseLocation* TBaseCommonGameState::LocationOf(const TBaseFlowState* State) {
  if (TBaseLocation* Location = PlayerLocation()) {
    return Location;
  }
  TBaseFlowChannel* C = State->FlowChannel();
  // Null when the state has no channel or the channel has no flow control.
  return C && C->FlowControl() ? C->FlowControl()->Owner() : nullptr;
}

void TBaseCommonGameState::Update(int32_t AInterval) {
  (void)AInterval;
  // A count above 1 means another state waits in the queue, so this state finishes and lets it
  // run.
  if (StateQueue() && StateQueue()->GetCount() > 1) {
    Status = ssFinished;
  }
}

void TBaseCommonGameState::ClickObject(TBaseLocation* L, TGameObject* Sender, bool AskInteraction) {
  if (AskInteraction && L && !L->OnInteractionScript.empty()) {
    // The clicked object is handed to the script as Target before the interaction script runs, so
    // that script can refer to it.
    RunScript(ObjectLine("Target", Sender->ID()));
    // Only a result read as false cancels the click; any other result lets it go on.
    if (ScriptValueIsFalse(RunScript(L->OnInteractionScript))) {
      return;
    }
  }
  if (IActivePlayer* Player = ActivePlayer(); Player && Player->HoldsObject()) {
    TGameObject* Held = Player->Cursor();
    if (TInventoryGameObjectBehavior* B = InventoryBehaviorOf(Held)) {
      // When the held item's Act returns false, the click stops here and the object's own
      // behaviour is not reached.
      if (!B->Act(Held, Sender)) {
        return;
      }
    }
  }
  // An object that refuses the mouse still receives the held item, but not its own left press.
  if (Sender->AllowMouse()) {
    if (TLocationGameObjectBehavior* B = LocationBehaviorOf(Sender)) {
      B->MouseDown(Sender, mbLeft);
    }
  }
}

void TBaseCommonGameState::GameObjectMouseDown(TGameObject* Sender, int Button) {
  if (!Sender) {
    return;
  }
  if (Sender->OnMouseDown) {
    Sender->OnMouseDown(Sender, Button);
  }
  // Only the left button runs ClickObject; other buttons reach only the object's own handler.
  if (Button == mbLeft) {
    ClickObject(Location(), Sender, true);
  }
}

void TBaseCommonGameState::GameObjectMouseUp(TGameObject* Sender, int Button) {
  if (Sender && Sender->OnMouseUp) {
    Sender->OnMouseUp(Sender, Button);
  }
}

void TBaseCommonGameState::GameObjectInventoryMouseDown(TGameObject* Sender, int Button) {
  if (TInventoryGameObjectBehavior* B = InventoryBehaviorOf(Sender)) {
    B->MouseDown(Sender, Button);
  }
}

void TBaseCommonGameState::WindowMouseDown(const TGMouseInput& Mouse) {
  if (Mouse.Button == mbRight) {
    if (IPlayScreen* Screen = PlayScreen()) {
      Screen->ResetCursor(true);
    }
  }
}

void TBaseCommonGameState::WindowKeyDown(int Key) {
  if (TBaseLocation* L = Location()) {
    L->KeyDown(Key);
  }
}

void TCommonGameState::Initialize() {
  TBaseCommonGameState::Initialize();
  if (AffectGameInterface) {
    if (IPlayScreen* Screen = PlayScreen()) {
      Screen->ShowGameInterface();
    }
  }
}

void TCommonGameState::WindowKeyDown(int Key) {
  TBaseCommonGameState::WindowKeyDown(Key);
  // The location gets every key first, and cheat keys are handled only afterwards.
  if (!ActivePlayer() || !ActivePlayer()->Cheats()) {
    return;
  }
  IPlayScreen* Screen = PlayScreen();
  // Only the low 8 bits choose the case, so higher bits set with the key do not change it.
  switch (Key & 0xFF) {
  case VK_F6:
    if (auto* L = TryObjectCast<TLocation>(Location())) {
      L->KeyDown_F6();
    }
    break;
  case VK_F7:
    if (Screen) {
      for (TGameObject* Obj : ActivePlayer()->InventoryItemObjects()) {
        Screen->GameObjectMouseDown(Obj, mbLeft);
      }
    }
    break;
  case VK_F8:
    // Caps the count at 99, since it is raised only while it is 98 or less.
    if (Screen && Screen->HintCount() <= 98) {
      Screen->SetHintCount(Screen->HintCount() + 1);
    }
    break;
  case VK_PRIOR:
    if (Screen && Location()) {
      // The matches are gathered first, so clicks that may change the object collection do not
      // happen during the walk over it.
      std::vector<TGameObject*> Birds;
      TGameObjectCollection* Objects = Location()->Objects();
      for (int I = 0; I < Objects->Count(); ++I) {
        TGameObject* Obj = Objects->ItemsReadOnly(I);
        // Only objects with that behaviour and a TakingCount of zero are clicked.
        if (TryObjectCast<TPickableZephrinLocationBehavior>(LocationBehaviorOf(Obj)) &&
            Obj->TakingCount() == 0) {
          Birds.push_back(Obj);
        }
      }
      for (TGameObject* Bird : Birds) {
        Screen->GameObjectMouseDown(Bird, mbLeft);
      }
    }
    break;
  default:
    break;
  }
}
