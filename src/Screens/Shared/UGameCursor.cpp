/*
 * Tracks which cursor state is shown and which game object it refers to, frame by frame. A caller
 * brackets each frame with BeginUpdate and EndUpdate and calls SetCursor between them. BeginUpdate
 * remembers the previous state and object. EndUpdate falls back to the pointer state when no
 * SetCursor came, updates the state, and calls OnChange when the state or object differs. The
 * cursor makes one state per class, keeps it by class name and owns it.
 */
#include "Screens/Shared/UGameCursor.h"

#include "Screens/Shared/UCursorStates.h"
#include "objects/UGameObject.h"
#include "widgets/UGWidget.h"

G_IMPLEMENT_CLASS(TGameCursor)

TGameCursor::TGameCursor(TGObject* AOwner, TGWidget* AWidget)
    : TGObject(AOwner)
    , FOwner(AWidget) {
  FStates.SetSorted(true);
  FStates.SetCaseSensitive(true);
  FChanged = false;
  FInUpdate = false;
  // The pointer state is ready from the start, with no object.
  FCurrState = EnsureState(TPointerCursorState::StaticClass());
  FCurrState->Initialize(FOwner, nullptr, nullptr);
  FGameObject = nullptr;
}

void TGameCursor::Destroy() {
  // In this order, an object held by both fields is unsubscribed once, when the second field lets
  // go of it.
  SetObjectField(FGameObject, nullptr);
  SetObjectField(FOldObject, nullptr);
  FCurrState = nullptr;
  FOldState = nullptr;
  inherited::Destroy();
  FStates.Clear();
}

void TGameCursor::OwnedObjectDestroying(TGObject* Obj) {
  const int I = FStates.IndexOfObject(Obj);
  if (I >= 0) {
    FStates.Delete(I);
  }
  if (Obj == FCurrState) {
    FCurrState = nullptr;
  }
  if (Obj == FOldState) {
    FOldState = nullptr;
  }
  inherited::OwnedObjectDestroying(Obj);
}

// The objects the cursor remembers may be freed (a location unloads) between two frames.
void TGameCursor::OnLinkedDestroy(TGObject* Sender) {
  if (Sender == FGameObject) {
    FGameObject = nullptr;
  }
  if (Sender == FOldObject) {
    FOldObject = nullptr;
  }
}

void TGameCursor::SetObjectField(TGameObject*& Field, TGameObject* Value) {
  if (Field == Value) {
    return;
  }
  // Both fields may hold the same object, and it is watched once. A field unsubscribes only when
  // the other field no longer holds the object, and subscribes only when the other does not
  // already. After BeginUpdate copies X into FOldObject, moving FGameObject from X to Y keeps X
  // watched and subscribes Y.
  TGameObject*& Other = &Field == &FGameObject ? FOldObject : FGameObject;
  if (Field && Field != Other) {
    UnSubscribe(Field);
  }
  Field = Value;
  if (Value && Value != Other) {
    Subscribe(TGNotification(Value, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TGameCursor::OnLinkedDestroy));
  }
}

TBaseCursorState* TGameCursor::EnsureState(TGClass StateClass) {
  if (!StateClass || !StateClass->InheritsFrom(TBaseCursorState::StaticClass()) ||
      !StateClass->CanCreate()) {
    throw Error("Not a cursor state class: %s", StateClass ? StateClass->Name : std::string());
  }
  int Index = 0;
  // The state for each class is made once and reused; the sorted list finds it by class name.
  if (FStates.Find(StateClass->Name, Index)) {
    return FStates.ObjectAs<TBaseCursorState>(Index);
  }
  auto* State = static_cast<TBaseCursorState*>(StateClass->CreateInstance(this));
  FStates.AddObject(StateClass->Name, State);
  return State;
}

void TGameCursor::BeginUpdate() {
  FInUpdate = true;
  FChanged = false;
  FOldState = FCurrState;
  SetObjectField(FOldObject, FGameObject);
}

void TGameCursor::SetCursor(TGClass StateClass, TGameObject* AObject, TGObject* AData) {
  FChanged = true;
  TBaseCursorState* S = EnsureState(StateClass);
  // A different state is always initialized. The same state is initialized again only when it
  // reports that the new object or data need it.
  if (S != FCurrState || !FCurrState || FCurrState->NeedsInitialize(S, AObject, AData)) {
    S->Initialize(FOwner, AObject, AData);
  }
  FCurrState = S;
  SetObjectField(FGameObject, AObject);
}

void TGameCursor::EndUpdate() {
  if (!FInUpdate) {
    return;
  }
  FInUpdate = false;
  // With no SetCursor this frame, the pointer state is shown.
  if (!FChanged) {
    FCurrState = EnsureState(TPointerCursorState::StaticClass());
  }
  FCurrState->Update();
  if ((FCurrState != FOldState || FGameObject != FOldObject) && OnChange) {
    OnChange(this, FOldState, FCurrState, FOldObject, FGameObject);
  }
}
