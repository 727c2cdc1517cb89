/*
 * Implements the find-pairs clicks. The mouse handlers first ask whether the press hit a pickable
 * object listed on the current items page. The first such press selects an object that has a group
 * ID. The next press flies both objects to the inventory when it hits another object of the same
 * group. Otherwise it only drops the selection. While an object is selected, its symbol draws a
 * clone of the selection animation, and the animation's first two channels carry a clone of the
 * object's own picture. UnSelect gives the symbol back the object's Gfx and frees both clones. The
 * state listens for the selected object's destruction, and saving or destroying the state also
 * drops the selection.
 */
#include "Locations/Puzzles/UFindPairsState.h"

#include "animation/UGAnimation.h"
#include "animation/UGLivePicture.h"
#include "audio/UGAudio.h"
#include "base/UGDebug.h"
#include "drawables/UGSymbol.h"
#include "locations/ULocation.h"
#include "locations/ULocationItemsDistribution.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "ports/UPlayScreen.h"
#include "resources/UGResourceLibrary.h"

G_IMPLEMENT_CLASS(TFindPairsState)

namespace {

// Returns null, and logs the URL, when there is no main library or when the resource is not a
// TGGraphic.
TGGraphic* FindGraphic(const std::string& URL) {
  TGResourceLibrary* Library = MainResourceLibrary();
  TGGraphic* G = Library ? TryObjectCast<TGGraphic>(Library->GetResourceEx(URL, false)) : nullptr;
  if (!G) {
    ODS("Find pairs: the picture \"%s\" is missing", URL);
  }
  return G;
}

} // namespace

bool ReplaceGraphicInChannel(TGAnimation* Animation, int32_t ChannelIndex, TGGraphic* G) {
  if (!Animation || ChannelIndex < 0 || ChannelIndex >= Animation->Count()) {
    return false;
  }
  auto* Picture = TryObjectCast<TGLivePicture>(Animation->GetChannel(ChannelIndex));
  if (!Picture) {
    return false;
  }
  TGResourceSeq* Keys = Picture->Gfx();
  // A channel with no keys gets one at time 0, so the loop below has a key to set.
  if (Keys->Count() == 0) {
    Keys->SetResValue(0, G);
  }
  for (int K = 0; K < Keys->Count(); ++K) {
    // Each key keeps its own time, so the channel keeps its timing and only the picture changes.
    Keys->SetResValue(Keys->Terms(K).Time, G);
  }
  return true;
}

// --- The pairing rule -----------------------------------------------------------------------

bool TFindPairsState::ObjectIsPair(const TGameObject* AObject) {
  return AObject && !AObject->GroupID().empty();
}

bool TFindPairsState::SameObjects(const TGameObject* A, const TGameObject* B) {
  // Two objects that both have empty group IDs also compare equal. This is why the click handler
  // checks ObjectIsPair as well.
  return A && B && A->GroupID() == B->GroupID();
}

bool TFindPairsState::IsPuzzleObject(const TGameObject* AObject) const {
  if (!AObject || AObject->LocationBehaviorName() != "Pickable") {
    return false;
  }
  // When the location is not a TLocation, or has no current page, the press counts as no puzzle
  // click.
  auto* L = TryObjectCast<TLocation>(Location());
  TBaseLocationItemsPage* Page = L ? L->ItemsDistribution()->CurrentPage() : nullptr;
  return Page && Page->IndexOf(AObject->ID()) >= 0;
}

void TFindPairsState::GameObjectMouseDown(TGameObject* Sender, int Button) {
  // Presses on anything else drop the selection before the base handler sees them.
  if (!IsPuzzleObject(Sender)) {
    UnSelect();
    inherited::GameObjectMouseDown(Sender, Button);
    return;
  }
  if (FSelectedObject) {
    TGameObject* First = FSelectedObject;
    // Pressing the selected object again is not a twin, so that press only unselects it.
    const bool Twin = ObjectIsPair(Sender) && Sender != First && SameObjects(First, Sender);
    // The selected object shows its own picture again before it flies.
    UnSelect();
    if (Twin) {
      if (IPlayScreen* Screen = PlayScreen()) {
        // Both objects fly only when a play screen exists. Without one, the selection is dropped
        // and nothing moves.
        Screen->FlyAndMoveToInventory(First);
        Screen->FlyAndMoveToInventory(Sender);
      }
    }
    // A second press always ends the selection. A wrong second press does not select the object it
    // hit, and the base handler is not called for it.
    return;
  }
  // An object without a group ID is never selected, so a press on it does nothing.
  if (ObjectIsPair(Sender)) {
    Select(Sender);
  }
}

void TFindPairsState::GameObjectInventoryMouseDown(TGameObject* Sender, int Button) {
  inherited::GameObjectInventoryMouseDown(Sender, Button);
  UnSelect();
}

void TFindPairsState::WindowMouseDown(const TGMouseInput& Mouse) {
  inherited::WindowMouseDown(Mouse);
  IPlayScreen* Screen = PlayScreen();
  if (Screen && Screen->MouseOnEmptyLocation()) {
    UnSelect();
  }
}

// --- Selection ------------------------------------------------------------------------------

void TFindPairsState::Select(TGameObject* AObject) {
  if (!AObject) {
    return;
  }
  // Any earlier selection gets its picture back and frees its clones before the new clones are
  // made.
  UnSelect();
  IPlayScreen* Screen = PlayScreen();
  // The speech plays only on the first selection in this state's life.
  if (!FFirstSelected) {
    if (Screen) {
      Screen->Say("Zari", CFirstSelectionSpeech, "");
    }
    FFirstSelected = true;
  }
  if (AD) {
    AD->PlaySfx(CPairSfxURL, false);
  }
  FSelectedObject = AObject;
  // OnSelectedDestroy clears the pointer if the object is destroyed while it is selected.
  Subscribe(TGNotification(AObject, &TGObject::NotifyDestroy),
            TGNotifyEvent(this, &TFindPairsState::OnSelectedDestroy));
  TGGraphic* Effect = FindGraphic(CSelectedGfxURL);
  if (!FSelectedGfx) {
    // The symbol is made once, with this state as its owner, and reused for every later selection.
    FSelectedGfx = new TGSymbol(this);
  }
  if (Effect && FSelectedGfx->Graphic() != Effect) {
    FSelectedGfx->SetGraphic(Effect);
  }
  // Each selection restarts the running effect from its start, with no particles left over.
  if (auto* Running = TryObjectCast<TGAnimation>(FSelectedGfx->Instance())) {
    Running->SetElapsedTime(0);
    Running->ClearParticles();
  }
  TGSymbol* Symbol = AObject->Symbol();
  TGGraphic* Own = Symbol->Graphic();
  if (!Effect || !Own) {
    return; // the object stays selected, drawn as it is
  }
  // Both clones are made with this state as their owner. FreeClones releases them on unselect.
  FEffectClone = TryObjectCast<TGAnimation>(Effect->Clone(this));
  if (!FEffectClone) {
    ODS("Find pairs: \"%s\" is no animation", CSelectedGfxURL);
    return;
  }
  FPictureClone = TryObjectCast<TGGraphic>(Own->Clone(this));
  // Channels 0 and 1 both show the picture copy. A channel that is no picture channel stays as it
  // is.
  ReplaceGraphicInChannel(FEffectClone, 0, FPictureClone);
  ReplaceGraphicInChannel(FEffectClone, 1, FPictureClone);
  // The effect's box is the picture's, so the selected object is hit where it was.
  FEffectClone->RefreshBoundingBox();
  Symbol->SetGraphic(FEffectClone);
  // Update(0) refreshes the symbol without advancing time.
  Symbol->Update(0);
}

void TFindPairsState::UnSelect() {
  if (!FSelectedObject) {
    return;
  }
  TGameObject* Obj = FSelectedObject;
  FSelectedObject = nullptr;
  UnSubscribe(Obj);
  // The picture is put back only if the symbol still shows this state's clone. A graphic set by
  // other code in the meantime is left alone.
  if (FEffectClone && Obj->Symbol()->Graphic() == FEffectClone) {
    Obj->Symbol()->SetGraphic(Obj->Gfx());
  }
  FreeClones();
}

void TFindPairsState::FreeClones() {
  FreeAndNil(FEffectClone);
  FreeAndNil(FPictureClone);
}

void TFindPairsState::OnSelectedDestroy(TGObject* Sender) {
  // The object is already going, so its symbol is not touched and only the clones are freed.
  if (Sender == FSelectedObject) {
    FSelectedObject = nullptr;
    FreeClones();
  }
}

// --- Frames and saving ----------------------------------------------------------------------

void TFindPairsState::Update(int32_t AInterval) {
  inherited::Update(AInterval);
  if (FSelectedGfx) {
    // Milliseconds become seconds: an interval of 16 advances the effect by 0.016.
    FSelectedGfx->Update(static_cast<float>(AInterval) / 1000.0f);
  }
}

TGXMLNode* TFindPairsState::SaveToXML() const {
  TGXMLNode* XML = inherited::SaveToXML();
  // Saving is the one moment a selection is dropped from outside the rule.
  const_cast<TFindPairsState*>(this)->UnSelect();
  return XML;
}

void TFindPairsState::Destroy() {
  // A state leaving with its location gives the selected object its picture back.
  UnSelect();
  inherited::Destroy();
}
