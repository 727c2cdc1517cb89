/*
 * Keeps an ordered list of game objects, each entry under its object's ID, and tells subscribers
 * of every change. It runs in one of two modes, set when it is built. Sorted by ID, IDs must be
 * unique, lookups use a search of the sorted keys, and the order cannot be changed by hand.
 * Unsorted, an ID or an object may appear more than once. Objects the list owns are freed when
 * their entries go, and other objects are watched so their entries are dropped when they are
 * destroyed. TGameObjectCollection adds typed accessors on top.
 */
#include "objects/UGameObjectCollection.h"

#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "ports/UActivePlayer.h"

G_IMPLEMENT_CLASS(TBaseGameObjectCollection)
G_IMPLEMENT_CLASS(TGameObjectCollection)

TGameObjectCollection* GameObjectCollector = nullptr;

TBaseGameObjectCollection::TBaseGameObjectCollection(TGObject* AOwner, bool ASortByID)
    : TGObject(AOwner)
    , FSortByID(ASortByID) {
  // Sorted mode sets dupError so that a second entry under an existing ID is not accepted, which
  // keeps lookup by ID unambiguous.
  if (FSortByID) {
    FItems.SetSorted(true);
    FItems.SetDuplicates(dupError);
  } else {
    FItems.SetDuplicates(dupAccept);
  }
}

void TBaseGameObjectCollection::Publish(TGClassBuilder<TBaseGameObjectCollection>& B) {
  using T = TBaseGameObjectCollection;
  // Remove and IndexOf are overloaded, so the casts pick the object and ID forms that scripts see.
  B.Property("Count", &T::Count)
      .Method("Add", &T::Add, {"AObj"})
      .Method("Insert", &T::Insert, {"AIndex", "AObj"})
      .Method("Remove", static_cast<void (T::*)(TBaseGameObject*)>(&T::Remove), {"AObj"})
      .Method("Move", &T::Move, {"CurIndex", "NewIndex"})
      .Method("Clear", &T::Clear)
      .Method("IndexOf", static_cast<int (T::*)(std::string_view) const>(&T::IndexOf), {"AID"})
      .Method("NotifyChanged", &T::NotifyChanged);
}

void TBaseGameObjectCollection::Destroy() {
  // Owned objects go with the list; the others are only forgotten.
  while (FItems.Count() > 0) {
    // Entries are removed from the end, one at a time, so the indexes still to be visited never
    // shift.
    DeleteEntry(FItems.Count() - 1, true);
  }
  inherited::Destroy();
}

// Items and ByID mark what they return as changed, on the assumption that the caller will edit it.
// The ReadOnly variants skip this.
TBaseGameObject* TBaseGameObjectCollection::Marked(TBaseGameObject* AObj) const {
  if (AObj) {
    AObj->SetChanged(true);
  }
  return AObj;
}

TBaseGameObject* TBaseGameObjectCollection::ItemsReadOnly(int Index) const {
  return static_cast<TBaseGameObject*>(FItems.GetObject(Index));
}

TBaseGameObject* TBaseGameObjectCollection::Items(int Index) const {
  return Marked(ItemsReadOnly(Index));
}

TBaseGameObject* TBaseGameObjectCollection::ByIDReadOnly(std::string_view AID) const {
  int Index = IndexOf(AID);
  return Index < 0 ? nullptr : ItemsReadOnly(Index);
}

TBaseGameObject* TBaseGameObjectCollection::ByID(std::string_view AID) const {
  return Marked(ByIDReadOnly(AID));
}

void TBaseGameObjectCollection::Watch(TBaseGameObject* AObj) {
  // Objects this list does not own may be freed by their owner: the list lets them go then.
  if (AObj->Owner() != this) {
    Subscribe(TGNotification(AObj, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TBaseGameObjectCollection::OnItemDestroyed));
  }
}

int TBaseGameObjectCollection::Add(TBaseGameObject* AObj) {
  if (!AObj) {
    throw Error("A game object list cannot hold none");
  }
  // In a sorted list the returned index is the object's place in ID order, not the end. The
  // subscription and the notice come only after the entry is in.
  int Index = FItems.AddObject(AObj->ID(), AObj);
  Watch(AObj);
  NotifyChanged();
  return Index;
}

void TBaseGameObjectCollection::Insert(int AIndex, TBaseGameObject* AObj) {
  if (!AObj) {
    throw Error("A game object list cannot hold none");
  }
  FItems.Insert(AIndex, AObj->ID(), AObj);
  Watch(AObj);
  NotifyChanged();
}

void TBaseGameObjectCollection::DeleteEntry(int Index, bool FreeOwned) {
  // The object is read before its entry is deleted, because the index is no longer valid
  // afterwards.
  TBaseGameObject* Obj = ItemsReadOnly(Index);
  FItems.Delete(Index);
  if (!Obj) {
    return;
  }
  if (Obj->Owner() == this) {
    if (FreeOwned) {
      Obj->Free();
    }
  } else if (IndexOf(Obj) < 0) {
    UnSubscribe(Obj);
  }
}

void TBaseGameObjectCollection::Remove(int AIndex) {
  // With three items, Remove(3) throws "List index out of bounds (3)".
  if (AIndex < 0 || AIndex >= Count()) {
    throw EListError(Format("List index out of bounds (%d)", {AIndex}));
  }
  DeleteEntry(AIndex, true);
  NotifyChanged();
}

void TBaseGameObjectCollection::Remove(TBaseGameObject* AObj) {
  // Only the first entry of the object is removed. A missing object does nothing and raises no
  // notice.
  int Index = IndexOf(AObj);
  if (Index >= 0) {
    Remove(Index);
  }
}

void TBaseGameObjectCollection::Remove(std::string_view AID) {
  int Index = IndexOf(AID);
  if (Index >= 0) {
    Remove(Index);
  }
}

void TBaseGameObjectCollection::ChangeID(int AIndex, std::string_view NewID) {
  TBaseGameObject* Obj = ItemsReadOnly(AIndex);
  // A null entry, or a rename to the same ID, returns without a check or a notice.
  if (!Obj || Obj->ID() == NewID) {
    return;
  }
  bool Editor = InGameEditor();
  if (!Editor) {
    throw Error("Game object \"%s\" cannot be renamed to \"%s\"", Obj->ID(), NewID);
  }
  // The current holder of NewID may be this same entry, which is allowed.
  int Taken = IndexOf(NewID);
  if (Taken >= 0 && Taken != AIndex) {
    throw Error("Game object ID \"%s\" is taken", NewID);
  }
  if (FSortByID) {
    // A new key has its own place in the order.
    FItems.Delete(AIndex);
    Obj->FID = NewID;
    FItems.AddObject(Obj->ID(), Obj);
  } else {
    Obj->FID = NewID;
    // Unsorted, only the entry's key is replaced and its position stays.
    FItems.Put(AIndex, NewID);
  }
  NotifyChanged();
}

void TBaseGameObjectCollection::ChangeID(TBaseGameObject* AObj, std::string_view NewID) {
  int Index = IndexOf(AObj);
  if (Index >= 0) {
    ChangeID(Index, NewID);
  }
}

void TBaseGameObjectCollection::Move(int CurIndex, int NewIndex) {
  if (FSortByID) {
    throw Error("A sorted game object list keeps its order");
  }
  FItems.Move(CurIndex, NewIndex);
  NotifyChanged();
}

void TBaseGameObjectCollection::Clear() {
  // Clears like Destroy, freeing owned objects, but sends a single change notice at the end.
  while (FItems.Count() > 0) {
    DeleteEntry(FItems.Count() - 1, true);
  }
  NotifyChanged();
}

int TBaseGameObjectCollection::IndexOf(std::string_view AID) const {
  if (FSortByID) {
    int Index = 0;
    // Find reports a miss through its result, and the miss is turned into -1 here.
    return FItems.Find(AID, Index) ? Index : -1;
  }
  return FItems.IndexOf(AID);
}

int TBaseGameObjectCollection::IndexOf(const TBaseGameObject* AObj) const {
  if (!AObj) {
    return -1;
  }
  if (FSortByID) {
    // The object's entry is under its ID, unless the ID changed behind the list's back.
    int Index = IndexOf(AObj->ID());
    // The pointer is compared because the entry found under the ID may belong to another object.
    // On a mismatch the code falls back to a linear scan.
    if (Index >= 0 && FItems.GetObject(Index) == AObj) {
      return Index;
    }
  }
  return FItems.IndexOfObject(AObj);
}

void TBaseGameObjectCollection::NotifyChanged() {
  // Subscribers are keyed on this list together with this method, so NotifyChanged is both the
  // trigger and the name of the notice.
  Notify(TGNotification(this, &TBaseGameObjectCollection::NotifyChanged));
}

void TBaseGameObjectCollection::OwnedObjectDestroying(TGObject* Obj) {
  // Only the first entry of the owned object is removed. No notice is sent while the list itself
  // is being destroyed.
  int Index = FItems.IndexOfObject(Obj);
  if (Index >= 0) {
    FItems.Delete(Index);
    if (!Destroying()) {
      NotifyChanged();
    }
  }
  inherited::OwnedObjectDestroying(Obj);
}

void TBaseGameObjectCollection::OnItemDestroyed(TGObject* Sender) {
  bool Removed = false;
  // The search is repeated after each deletion, because in unsorted mode the object may appear
  // several times. The result is a single notice however many entries went.
  for (int Index = FItems.IndexOfObject(Sender); Index >= 0; Index = FItems.IndexOfObject(Sender)) {
    FItems.Delete(Index);
    Removed = true;
  }
  if (Removed && !Destroying()) {
    NotifyChanged();
  }
}

// --- Typed -------------------------------------------------------------------------------------

void TGameObjectCollection::Publish(TGClassBuilder<TGameObjectCollection>& B) {
  using T = TGameObjectCollection;
  B.Method("Items", &T::Items, {"Index"})
      .Method("ItemsReadOnly", &T::ItemsReadOnly, {"Index"})
      .Method("ByID", &T::GetByID, {"AID"})
      .Method("ByIDReadOnly", &T::GetByIDReadOnly, {"AID"});
}

TGameObject* TGameObjectCollection::Items(int Index) const {
  // static_cast narrows without a runtime check, so the result is a TGameObject only if the stored
  // object was one.
  return static_cast<TGameObject*>(TBaseGameObjectCollection::Items(Index));
}

TGameObject* TGameObjectCollection::ItemsReadOnly(int Index) const {
  return static_cast<TGameObject*>(TBaseGameObjectCollection::ItemsReadOnly(Index));
}

TGameObject* TGameObjectCollection::GetByID(std::string_view AID) const {
  return static_cast<TGameObject*>(ByID(AID));
}

TGameObject* TGameObjectCollection::GetByIDReadOnly(std::string_view AID) const {
  return static_cast<TGameObject*>(ByIDReadOnly(AID));
}
