/*
 * Registers the find-pairs puzzle location, the TAlaska_01 location and the find-pairs flow state
 * with their class registries, and implements the puzzle location itself. When the main channel is
 * filled, the location puts a TFindPairsState there, and that state handles the clicks. The
 * location also publishes HintByGroupID to scripts, which shows a hint on every object that shares
 * the given object's group. Activate, Deactivate and AfterObjectPick only pass on to the base
 * class.
 */
#include "Locations/Puzzles/UFindPairsPuzzle.h"

#include "Locations/Puzzles/UFindPairsState.h"
#include "Locations/Puzzles/UPuzzleClasses.h"
#include "Locations/Puzzles/UTutorialStartLocation.h"
#include "flow/UFlowChannel.h"
#include "flow/UFlowControl.h"
#include "locations/ULocationClassRegistry.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectCollection.h"
#include "ports/UPlayScreen.h"

#include <algorithm>
#include <vector>

G_IMPLEMENT_CLASS(TFindPairsPuzzle)

void RegisterFindPairsClasses() {
  LocationClassRegistry().Add(TFindPairsPuzzle::StaticClass());
  LocationClassRegistry().Add(TAlaska_01::StaticClass());
  FlowStateClassRegistry().Add(TFindPairsState::StaticClass());
}

void TFindPairsPuzzle::Publish(TGClassBuilder<TFindPairsPuzzle>& B) {
  // Scripts call HintByGroupID with one argument, named AObject.
  B.Method("HintByGroupID", &TFindPairsPuzzle::HintByGroupID, {"AObject"});
}

void TFindPairsPuzzle::Activate() {
  inherited::Activate();
}

void TFindPairsPuzzle::Deactivate() {
  inherited::Deactivate();
}

void TFindPairsPuzzle::AfterObjectPick(const std::string& AObjID, int32_t AItemsLeft) {
  inherited::AfterObjectPick(AObjID, AItemsLeft);
}

void TFindPairsPuzzle::FillMainChannel() {
  // The main channel is passed to the new state as its owner, so this location keeps no pointer to
  // it.
  new TFindPairsState(FC()->MainChannel());
}

void TFindPairsPuzzle::HintByGroupID(TGameObject* AObject) {
  IPlayScreen* Screen = PlayScreen();
  if (!AObject || !Screen) {
    return;
  }
  std::vector<TGameObject*> Twins;
  // An object with no group ID has no twins, so the hint shows on that object alone.
  if (AObject->GroupID().empty()) {
    Twins.push_back(AObject);
  } else {
    // The scan also matches AObject itself. For a two-object group, both objects get a hint.
    for (int I = 0; I < Objects()->Count(); ++I) {
      TGameObject* Obj = Objects()->ItemsReadOnly(I);
      if (Obj->GroupID() == AObject->GroupID()) {
        Twins.push_back(Obj);
      }
    }
  }
  for (TGameObject* Obj : Twins) {
    Screen->ShowHintAt(Obj);
  }
}
