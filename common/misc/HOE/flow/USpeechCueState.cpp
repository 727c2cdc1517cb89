/*
 * A speech cue says its line through the play screen when it starts, or on its first update after
 * being restored as current. It finishes once the screen reports no speech pending, or when there
 * is no screen. Meanwhile, left clicks reach the object's own handlers and the common click logic,
 * inventory clicks go to the inventory behaviour, and a right click resets the cursor.
 */
#include "flow/USpeechCueState.h"

#include "flow/UCommonGameState.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectBehavior.h"
#include "ports/UPlayScreen.h"
#include "xml/UGXMLNode.h"

G_IMPLEMENT_CLASS(TSpeechCueState)

TSpeechCueState::TSpeechCueState(TGObject* AOwnerChannel, std::string APosition, std::string ACue,
                                 std::string AScript)
    : TFlowState(AOwnerChannel)
    , FPosition(std::move(APosition))
    , FCue(std::move(ACue))
    , FScript(std::move(AScript)) {}

void TSpeechCueState::Say() {
  if (IPlayScreen* Screen = PlayScreen()) {
    Screen->Say(FPosition, FCue, FScript);
  }
}

void TSpeechCueState::Initialize() {
  TFlowState::Initialize();
  Say();
}

void TSpeechCueState::Update(int32_t AInterval) {
  (void)AInterval;
  if (FSayOnUpdate) {
    FSayOnUpdate = false;
    Say();
    // Returning here leaves the finish check to the next update, after the line has been started.
    return;
  }
  IPlayScreen* Screen = PlayScreen();
  // Without a screen nothing can be pending, so the cue ends at once.
  if (!Screen || !Screen->SpeechPending()) {
    Status = ssFinished;
  }
}

void TSpeechCueState::GameObjectMouseDown(TGameObject* Sender, int Button) {
  if (!Sender || Button != mbLeft) {
    return;
  }
  if (Sender->OnMouseDown) {
    Sender->OnMouseDown(Sender, Button);
  }
  // The object's own handler runs first; then the click is handled as in the common game state,
  // for this state's location.
  TBaseCommonGameState::ClickObject(TBaseCommonGameState::LocationOf(this), Sender, false);
}

void TSpeechCueState::GameObjectMouseUp(TGameObject* Sender, int Button) {
  if (Sender && Button == mbLeft && Sender->OnMouseUp) {
    Sender->OnMouseUp(Sender, Button);
  }
}

void TSpeechCueState::GameObjectInventoryMouseDown(TGameObject* Sender, int Button) {
  if (TInventoryGameObjectBehavior* B = InventoryBehaviorOf(Sender)) {
    B->MouseDown(Sender, Button);
  }
}

void TSpeechCueState::WindowMouseDown(const TGMouseInput& Mouse) {
  if (Mouse.Button == mbRight) {
    if (IPlayScreen* Screen = PlayScreen()) {
      Screen->ResetCursor(true);
    }
  }
}

void TSpeechCueState::LoadFromXML(const TGXMLNode* Node) {
  TFlowState::LoadFromXML(Node);
  FPosition = Node->GetStrAttrDef("Position", "");
  FCue = Node->GetStrAttrDef("Cue", "");
  FScript = Node->GetStrAttrDef("Script", "");
  // Restored states get no Initialize, so without this flag a cue saved while current would never
  // be said again.
  FSayOnUpdate = Status == ssCurrent;
}

TGXMLNode* TSpeechCueState::SaveToXML() const {
  TGXMLNode* Node = TFlowState::SaveToXML();
  Node->SetStrAttr("Position", FPosition);
  Node->SetStrAttr("Cue", FCue);
  Node->SetStrAttr("Script", FScript);
  return Node;
}
