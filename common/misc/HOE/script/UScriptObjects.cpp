/*
 * Keeps the objects scripts can name as wrappers in a sorted list that owns and frees them.
 * FindMember resolves a name to a list index: it asks TryRegisterObject about unknown names and
 * otherwise falls back to the "UndefinedObject" entry. GetProperty turns that index into the
 * wrapper's dispatch and marks objects that can be changed. The construction and Clear both
 * register "UndefinedObject"; the blank object it points at is made on first need by the shared
 * maker and freed by the destructor.
 */
#include "script/UScriptObjects.h"

#include "base/UGError.h"
#include "script/UObjectWrapper.h"
#include "script/UScriptProcessor.h"

namespace {

TUndefinedObjectMaker GUndefinedObjectMaker = nullptr;

} // namespace

void TScriptObjects::SetUndefinedObjectMaker(TUndefinedObjectMaker Maker) {
  GUndefinedObjectMaker = Maker;
}

TScriptObjects::TScriptObjects(TScriptProcessor* AProcessor)
    : FScriptProcessor(AProcessor) {
  FWrappers.SetSorted(true);
  FWrappers.SetDuplicates(dupError);
  FWrappers.SetOwnsObjects([](TGObject* Obj) { Obj->Free(); });
  // It is registered with no object; UndefinedObject() fills in the object once a maker exists.
  FUndefinedObjectWrapper = Add("UndefinedObject", nullptr);
}

TScriptObjects::~TScriptObjects() {
  // The wrappers are freed before the blank object they may refer to.
  FWrappers.Clear();
  if (FUndefinedObject) {
    FUndefinedObject->Free();
  }
}

// Made when a script or the profile first asks for it: a program without the game's objects
// has no maker and no blank object.
TGObject* TScriptObjects::UndefinedObject() {
  if (!FUndefinedObject && GUndefinedObjectMaker) {
    FUndefinedObject = GUndefinedObjectMaker();
    FUndefinedObjectWrapper->SetRefObject(FUndefinedObject);
  }
  return FUndefinedObject;
}

TObjectWrapper* TScriptObjects::Add(std::string_view Name, TGObject* Obj) {
  // The check comes first so that no wrapper is created for a duplicate name.
  if (FWrappers.IndexOf(Name) >= 0) {
    throw Error("An object named \"%s\" is already registered", Name);
  }
  TObjectWrapper* W = new TObjectWrapper(nullptr, FScriptProcessor, Name);
  W->SetRefObject(Obj);
  FWrappers.AddObject(Name, W);
  return W;
}

TObjectWrapper* TScriptObjects::Find(std::string_view Name) const {
  int Index = FWrappers.IndexOf(Name);
  return Index < 0 ? nullptr : FWrappers.ObjectAs<TObjectWrapper>(Index);
}

bool TScriptObjects::Remove(std::string_view Name, const TGObject* Obj) {
  int Index = FWrappers.IndexOf(Name);
  // When the name's wrapper points at another object, the entry stays, so a caller with an
  // outdated object cannot remove a newer registration.
  if (Index < 0 || FWrappers.ObjectAs<TObjectWrapper>(Index)->RefObject() != Obj) {
    return false;
  }
  FWrappers.Delete(Index);
  return true;
}

void TScriptObjects::Clear() {
  FWrappers.Clear();
  // A blank object that was already made is wrapped again, not freed.
  FUndefinedObjectWrapper = Add("UndefinedObject", FUndefinedObject);
}

int TScriptObjects::FindMember(const std::string& Name) {
  int Index = FWrappers.IndexOf(Name);
  // After an on-demand registration the index is looked up again, because the sorted insert may
  // have moved the entries.
  if (Index < 0 && TryRegisterObject(Name)) {
    Index = FWrappers.IndexOf(Name);
  }
  if (Index >= 0) {
    return Index;
  }
  // The blank object is made, when a maker allows it, before the fallback entry's index is handed
  // out.
  UndefinedObject();
  return FWrappers.IndexOf("UndefinedObject");
}

IScriptDispatch::TMemberKind TScriptObjects::MemberKind(int Id) {
  // Ids are list positions, so an id can point at a different entry after Add or Remove.
  return Id >= 0 && Id < FWrappers.Count() ? TMemberKind::Property : TMemberKind::None;
}

TScriptValue TScriptObjects::GetProperty(int Id) {
  if (Id < 0 || Id >= FWrappers.Count()) {
    throw Error("Member not found");
  }
  TObjectWrapper* W = FWrappers.ObjectAs<TObjectWrapper>(Id);
  // Whatever a script reads through "O" may be changed by it: the profile saves it.
  if (auto* Changeable = dynamic_cast<IScriptChangeable*>(W->RefObject())) {
    Changeable->MarkChangedByScript();
  }
  return TScriptValue::Object(W->Dispatch());
}

void TScriptObjects::SetProperty(int Id, const TScriptValue& Value) {
  (void)Id;
  (void)Value;
}

TScriptValue TScriptObjects::CallMethod(int Id, const std::vector<TScriptValue>& Args) {
  (void)Id;
  (void)Args;
  return TScriptValue();
}
