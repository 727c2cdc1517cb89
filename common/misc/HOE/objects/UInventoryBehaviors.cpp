/*
 * Reacts to clicks on inventory items and to using a held backpack item on a location object. The
 * reactions run scripts named by the item's attributes. The acting behaviour puts the item on the
 * cursor on a left click. Act then decides whether the held item applies to the clicked target, by
 * its condition script, its target ID list and whether the target takes the mouse. It runs the
 * item's action, a manual handler or a refusal message accordingly.
 */
#include "objects/UInventoryBehaviors.h"

#include "audio/UGAudio.h"
#include "base/UGStrUtils.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/ULocationBehaviors.h"
#include "ports/UPlayScreen.h"
#include "script/UScriptLines.h"
#include "script/UScriptProcessor.h"

#include <vector>

G_IMPLEMENT_CLASS(TCustomInventoryBehavior)
G_IMPLEMENT_CLASS(TActableBackPackBehavior)

bool IDListHas(std::string_view List, std::string_view AID) {
  // The list is comma-separated, and each part is trimmed and compared without regard to case. For
  // example "Door, chest" holds "CHEST".
  std::vector<std::string> Parts;
  SplitString(List, ',', Parts);
  for (const std::string& P : Parts) {
    if (SameText(Trim(P), AID)) {
      return true;
    }
  }
  return false;
}

void TCustomInventoryBehavior::MouseDown(TGameObject* Obj, int Button) {
  (void)Button;
  // Every button runs the same attribute script.
  RunAttr(Obj, "OnInventoryMouseDown");
}

void TActableBackPackBehavior::MouseDown(TGameObject* Obj, int Button) {
  if (Button != mbLeft) {
    return;
  }
  if (IPlayScreen* Screen = PlayScreen()) {
    // The item is put on the cursor before its script runs.
    Screen->AssignToCursor(Obj);
  }
  RunAttr(Obj, "OnBackPackMouseDown");
}

bool TActableBackPackBehavior::ConditionsMet(TGameObject* GameObject, TGameObject* Target) {
  if (!GameObject || !Target) {
    return false;
  }
  std::string Targets = GameObject->GetStrAttr("BackPackTargetObject");
  // Here an empty target list matches nothing, while Act treats an empty list as matching any
  // target.
  return !Targets.empty() && IDListHas(Targets, Target->ID());
}

bool TActableBackPackBehavior::Act(TGameObject* Held, TGameObject* Target) {
  if (!Held || !Target) {
    // A missing item or target counts as handled, so the click stops here.
    return true;
  }
  // Walking cursors lead elsewhere: no tool is used on them, and the click goes no further.
  for (const char* Walk : {"Cursors\\Walk.ani", "Cursors\\WalkDown.ani", "Cursors\\WalkUp.ani"}) {
    if (SameText(Target->CursorURL(), Walk)) {
      // Returning false is the only way Act lets the click go on to other handling.
      return false;
    }
  }
  // Sender and Target are set for the scripts that follow, including the manual handler.
  RunScript(ObjectLine("Sender", Held->ID()));
  RunScript(ObjectLine("Target", Target->ID()));
  if (HasAttr(Held, "BackPackManualHandler")) {
    // The manual handler replaces the rest: no click script, no sound and no refusal.
    RunAttr(Held, "BackPackManualHandler");
    return true;
  }
  RunAttr(Held, "BackPackClick");
  if (!Held->UsingSfxURL().empty() && AD) {
    AD->PlaySfx(Held->UsingSfxURL());
  }
  std::string Condition = Held->GetStrAttr("BackPackCondition");
  bool ConditionHolds = true;
  if (!Condition.empty()) {
    TScriptSource Source(SourceOf(Held, "BackPackCondition"));
    // The condition is run with its source named as the item's BackPackCondition attribute.
    ConditionHolds = ScriptIsTrue(Condition);
  }
  std::string Targets = Held->GetStrAttr("BackPackTargetObject");
  bool TargetMatches = Targets.empty() || IDListHas(Targets, Target->ID());
  // All three tests must pass. A target that refuses the mouse is refused even if it is listed.
  if (ConditionHolds && TargetMatches && Target->AllowMouse()) {
    RunAttr(Held, "BackPackAction");
    return true;
  }
  if (HasAttr(Target, "ManualRefuseHandler")) {
    RunAttr(Target, "ManualRefuseHandler");
    return true;
  }
  std::string Refusal;
  // Pickable and hint targets get a fixed message, and hotspots get the item's own message or a
  // default. Any other target is refused silently.
  TLocationGameObjectBehavior* TargetBehavior = LocationBehaviorOf(Target);
  if (TryObjectCast<TBasePickableLocationBehavior>(TargetBehavior) ||
      TryObjectCast<TPickableHintLocationBehavior>(TargetBehavior)) {
    Refusal = "$Tool cannot be used here.$";
  } else if (Target->HotSpot()) {
    Refusal = Held->GetStrAttr("BackPackRefuseMsg2");
    if (Refusal.empty()) {
      Refusal = "$Try another tool here.$";
    }
  }
  if (!Refusal.empty()) {
    std::string Position = Held->GetStrAttr("BackPackRefuseMsgPosition");
    if (IPlayScreen* Screen = PlayScreen()) {
      // An empty BackPackRefuseMsgPosition falls back to "Zari".
      Screen->Say(Position.empty() ? "Zari" : Position, Refusal, "");
    }
  }
  return true;
}
