/*
 * Implements the shared helpers that behaviours use to run an object's scripts, plus the lookup of
 * an object's behaviours by name. Scripts come from the object's dynamic properties. SetSender is
 * called before RunAttr so the script can see which object triggered it.
 */
#include "objects/UGameObjectBehavior.h"

#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "ports/UActivePlayer.h"
#include "ports/UPlayLocation.h"
#include "script/UScriptLines.h"
#include "script/UScriptProcessor.h"

G_IMPLEMENT_CLASS(TGameObjectBehavior)
G_IMPLEMENT_CLASS(TLocationGameObjectBehavior)
G_IMPLEMENT_CLASS(TInventoryGameObjectBehavior)
G_IMPLEMENT_CLASS(TGameObjectBehaviorCollection)

TGameObjectBehaviorCollection* LocationBehaviors = nullptr;
TGameObjectBehaviorCollection* InventoryBehaviors = nullptr;

void TGameObjectBehavior::RunAttr(const TGameObject* Obj, const std::string& Attr) {
  const std::string Code = Obj->GetStrAttr(Attr);
  if (Code.empty()) {
    return;
  }
  // Source is a local object, so it stays alive across RunScript and is destroyed when the
  // function returns.
  TScriptSource Source(SourceOf(Obj, Attr));
  RunScript(Code);
}

// For example, "OnAppearInItems of Key" becomes "OnAppearInItems of Key in Park.loc" when a
// location is being played.
std::string TGameObjectBehavior::SourceOf(const TGameObject* Obj, const std::string& Attr) {
  std::string What = Attr + " of " + Obj->ID();
  if (const IPlayLocation* L = PlayerPlayLocation()) {
    What += " in " + L->LocationURL();
  }
  return What;
}

bool TGameObjectBehavior::HasAttr(const TGameObject* Obj, const std::string& Attr) {
  return !Obj->GetStrAttr(Attr).empty();
}

void TGameObjectBehavior::SetSender(const TGameObject* Obj) {
  RunScript(ObjectLine("Sender", Obj->ID()));
}

std::string TLocationGameObjectBehavior::FlyingConfigName(TGameObject* Obj) const {
  return Obj->IsTool() ? FlightNames::CTool : FlightNames::CDefault;
}

void TLocationGameObjectBehavior::AppearInItems(TGameObject* Obj) {
  // The flag is set only after the check, so the script runs the first time and never again;
  // setting it again is harmless.
  if (!Obj->AppearedInItems()) {
    SetSender(Obj);
    RunAttr(Obj, "OnAppearInItems");
  }
  Obj->SetAppearedInItems(true);
}

void TLocationGameObjectBehavior::MouseDown(TGameObject* Obj, int Button) {
  (void)Obj;
  (void)Button;
}

void TLocationGameObjectBehavior::MouseEnter(TGameObject* Obj) {
  // Sender is set even when the object has no OnLocationMouseEnter script; MouseLeave sets it only
  // when its script exists.
  SetSender(Obj);
  RunAttr(Obj, "OnLocationMouseEnter");
}

void TLocationGameObjectBehavior::MouseLeave(TGameObject* Obj) {
  if (HasAttr(Obj, "OnLocationMouseLeave")) {
    SetSender(Obj);
    RunAttr(Obj, "OnLocationMouseLeave");
  }
}

TGameObjectBehavior* TGameObjectBehaviorCollection::ByName(std::string_view AName) const {
  // Linear scan in insertion order; an empty name matches a behaviour whose Name is empty.
  for (int I = 0; I < GetCount(); ++I) {
    auto* B = static_cast<TGameObjectBehavior*>(GetItem(I));
    if (B->Name() == AName) {
      return B;
    }
  }
  return nullptr;
}

TLocationGameObjectBehavior* LocationBehaviorOf(const TGameObject* Obj) {
  // A null object, or a collection not yet filled at start-up, gives none.
  if (!Obj || !LocationBehaviors) {
    return nullptr;
  }
  return TryObjectCast<TLocationGameObjectBehavior>(
      LocationBehaviors->ByName(Obj->LocationBehaviorName()));
}

TInventoryGameObjectBehavior* InventoryBehaviorOf(const TGameObject* Obj) {
  if (!Obj || !InventoryBehaviors) {
    return nullptr;
  }
  return TryObjectCast<TInventoryGameObjectBehavior>(
      InventoryBehaviors->ByName(Obj->InventoryBehaviorName()));
}
