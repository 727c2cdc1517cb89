/*
 * Gives drag puzzles their shared lifecycle: Activate builds the puzzle once, Deactivate ends a
 * drag in progress, LoadFromXML keeps a copy of the saved ProfileData element, and SaveToXML
 * writes a fresh one once the puzzle is built. The drag sound is held with a destruction
 * subscription, so its pointer is dropped when the audio device frees it. Also supplies the
 * checked attribute readers and the vector helpers the puzzles use.
 */
#include "Locations/Puzzles/UDragPuzzleLocation.h"

#include "audio/UGAudio.h"
#include "object/UGClassBuilder.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <cmath>
#include <numbers>

G_IMPLEMENT_CLASS(TDragPuzzleLocation)

void TDragPuzzleLocation::Destroy() {
  // The sound is stopped and the saved copy freed before the base class is destroyed.
  ForgetDragSound();
  if (TGXMLNode* Node = FSavedPuzzle) {
    FSavedPuzzle = nullptr;
    Node->Free();
  }
  inherited::Destroy();
}

void TDragPuzzleLocation::Activate() {
  inherited::Activate();
  // Initialize runs on the first activation only; later visits keep the built puzzle.
  if (!FInitialized) {
    Initialize();
    FInitialized = true;
  }
}

void TDragPuzzleLocation::Deactivate() {
  if (Dragging()) {
    LetGo();
  }
  inherited::Deactivate();
}

void TDragPuzzleLocation::LoadFromXML(TGResourceLibrary* Context, const TGXMLNode* Node) {
  inherited::LoadFromXML(Context, Node);
  if (TGXMLNode* Old = FSavedPuzzle) {
    FSavedPuzzle = nullptr;
    Old->Free();
  }
  TGXMLCollection* Data = Node->GetChilds("ProfileData");
  // Only a single ProfileData element is kept; none, or several, leave nothing to restore.
  if (Data->GetCount() == 1) {
    FSavedPuzzle = static_cast<TGXMLNode*>(Data->GetItem(0)->Clone(nullptr));
  }
}

TGXMLNode* TDragPuzzleLocation::SaveToXML() const {
  TGXMLNode* XML = inherited::SaveToXML();
  if (FInitialized && Savable()) {
    // Saving ends a drag in progress, which changes the puzzle: the save is the one caller that
    // reaches it through a const path.
    const_cast<TDragPuzzleLocation*>(this)->SavePuzzleToXML(XML->AddChild("ProfileData"));
  }
  return XML;
}

void TDragPuzzleLocation::HoldDragSound(TGAudioState* Sfx) {
  ForgetDragSound();
  FDragSound = Sfx;
  if (Sfx) {
    // When the device destroys the sound, OnDragSoundDestroyed clears the pointer, so the sound is
    // never stopped after it has been freed.
    Subscribe(TGNotification(Sfx, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TDragPuzzleLocation::OnDragSoundDestroyed));
  }
}

void TDragPuzzleLocation::ForgetDragSound() {
  if (TGAudioState* Sfx = FDragSound) {
    // Unsubscribed and cleared before Stop, so a destruction caused by stopping finds nothing left
    // to clear.
    UnSubscribe(Sfx);
    FDragSound = nullptr;
    Sfx->Stop();
  }
}

void TDragPuzzleLocation::OnDragSoundDestroyed(TGObject* Sender) {
  if (Sender == FDragSound) {
    FDragSound = nullptr;
  }
}

bool ReadSavedInt(const TGXMLNode* Node, const char* Name, int32_t& Value) {
  if (!Node->HasAttr(Name)) {
    return false;
  }
  try {
    Value = Node->GetIntAttr(Name);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool ReadSavedFloat(const TGXMLNode* Node, const char* Name, float& Value) {
  float Read = 0;
  if (!Node->HasAttr(Name)) {
    return false;
  }
  try {
    Read = Node->GetFloatAttr(Name);
  } catch (const std::exception&) {
    return false;
  }
  if (!std::isfinite(Read)) {
    return false;
  }
  Value = Read;
  return true;
}

float VectorLength(const TGFlatVector& V) {
  return std::sqrt(V.X * V.X + V.Y * V.Y);
}

float DegreesBetween(const TGFlatVector& A, const TGFlatVector& B, float Degenerate) {
  const float Lengths = VectorLength(A) * VectorLength(B);
  // A vector of zero length on either side gives Degenerate, which avoids dividing by zero.
  if (Lengths <= 0) {
    return Degenerate;
  }
  // Rounding may carry the cosine a hair past 1.
  const float Cos = std::clamp((A.X * B.X + A.Y * B.Y) / Lengths, -1.0f, 1.0f);
  return static_cast<float>(std::acos(Cos) * 180 / std::numbers::pi);
}
