/*
 * Plays graphics strictly one after another. Add stores an owned clone at the back, Update
 * advances only the front and frees it once it is finished, and Draw paints only the front.
 */
#include "Screens/Shared/UAnimationsQueue.h"

#include "drawables/UGGraphic.h"
#include "object/UGClassBuilder.h"

#include <algorithm>

G_IMPLEMENT_CLASS(TAnimationsQueue)

TGGraphic* TAnimationsQueue::Add(TGGraphic* Graphic) {
  if (!Graphic) {
    return nullptr;
  }
  auto* Copy = static_cast<TGGraphic*>(Graphic->Clone(this));
  FQueue.push_back(Copy);
  return Copy;
}

void TAnimationsQueue::Update(float DeltaSeconds) {
  if (FQueue.empty()) {
    return;
  }
  TGGraphic* First = FQueue.front();
  First->Update(DeltaSeconds);
  // The front is checked again in case its update changed the queue.
  if (!FQueue.empty() && FQueue.front() == First && First->IsFinished()) {
    Pop();
  }
}

void TAnimationsQueue::Draw() {
  if (!FQueue.empty()) {
    FQueue.front()->Draw();
  }
}

void TAnimationsQueue::Pop() {
  if (FQueue.empty()) {
    return;
  }
  TGGraphic* First = FQueue.front();
  FQueue.erase(FQueue.begin());
  First->Free();
}

void TAnimationsQueue::Clear() {
  while (!FQueue.empty()) {
    Pop();
  }
}

void TAnimationsQueue::Destroy() {
  Clear();
  inherited::Destroy();
}

void TAnimationsQueue::OwnedObjectDestroying(TGObject* Obj) {
  // A clone destroyed elsewhere leaves the queue, so the queue holds no freed pointer.
  std::erase(FQueue, static_cast<TGGraphic*>(TryObjectCast<TGGraphic>(Obj)));
  inherited::OwnedObjectDestroying(Obj);
}
