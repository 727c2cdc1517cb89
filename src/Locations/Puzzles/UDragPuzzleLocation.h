// What the puzzles played by dragging share: the puzzle is built on the first visit, a drag
// does not outlive a visit (leaving lets go), the sound of a drag is held while it plays, and
// the puzzle's own state travels in the profile as the location's "ProfileData" element: kept
// from the load until the puzzle is built and restores it, written once it is built.
#pragma once

#include "locations/USimpleLocation.h"
#include "math/UGMathTypes.h"

#include <cstdint>

class TGAudioState;
class TGXMLNode;

class TDragPuzzleLocation : public TLocationWithGoalAllItemsCollected {
  G_CLASS(TDragPuzzleLocation, TLocationWithGoalAllItemsCollected)
  explicit TDragPuzzleLocation(TGObject* AOwner = nullptr)
      : TLocationWithGoalAllItemsCollected(AOwner) {}

  void Activate() override;
  void Deactivate() override;
  bool IsPuzzleLocation() const override { return true; }
  void LoadFromXML(TGResourceLibrary* Context, const TGXMLNode* Node) override;
  TGXMLNode* SaveToXML() const override;

  // Builds the puzzle (from the saved state when there is one); the first visit calls it.
  virtual void Initialize() {}
  bool Initialized() const { return FInitialized; }
  // Writes the puzzle's state as it will be restored: a drag in progress counts as ended.
  virtual void SavePuzzleToXML(TGXMLNode* Node) { (void)Node; }

protected:
  void Destroy() override;
  // Whether a drag is in progress, and ending it as leaving the location ends it.
  virtual bool Dragging() const { return false; }
  virtual void LetGo() {}
  // Whether the built puzzle can be saved (its objects were all found).
  virtual bool Savable() const { return true; }
  // The "ProfileData" element the profile brought, until the puzzle is built.
  const TGXMLNode* SavedPuzzle() const { return FSavedPuzzle; }

  // The sound of the drag, held until it is forgotten or the device lets it go.
  TGAudioState* DragSound() const { return FDragSound; }
  void HoldDragSound(TGAudioState* Sfx);
  // Stops the held sound.
  void ForgetDragSound();

private:
  void OnDragSoundDestroyed(TGObject* Sender);

  bool FInitialized = false;
  TGXMLNode* FSavedPuzzle = nullptr;  // owned
  TGAudioState* FDragSound = nullptr; // the device owns it
};

// A saved attribute that must be there and be a (finite) number; false leaves Value as it was.
bool ReadSavedInt(const TGXMLNode* Node, const char* Name, int32_t& Value);
bool ReadSavedFloat(const TGXMLNode* Node, const char* Name, float& Value);

// The unsigned angle between the directions A and B, 0 to 180 degrees; Degenerate when either
// has no length.
float DegreesBetween(const TGFlatVector& A, const TGFlatVector& B, float Degenerate);
float VectorLength(const TGFlatVector& V);
