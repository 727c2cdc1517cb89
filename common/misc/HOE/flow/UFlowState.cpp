/*
 * Flow states are made, saved and restored here. The constructor insists that its owner is a state
 * queue. The default event handlers do nothing, so unhandled input is swallowed. The XML pair
 * writes and reads the class name and status. CreateFromXML looks the class up in the process-wide
 * registry, builds the state on the channel, then loads it, freeing it if any step fails.
 */
#include "flow/UFlowState.h"

#include "flow/UFlowChannel.h"
#include "object/UGClassBuilder.h"
#include "xml/UGXMLNode.h"

#include <algorithm>

G_IMPLEMENT_CLASS(TBaseFlowState)
G_IMPLEMENT_CLASS(TFlowState)

TBaseFlowState::TBaseFlowState(TGObject* AOwnerChannel)
    : TState(TryObjectCast<TStateQueue>(AOwnerChannel)) {
  // An owner that is given but is not a state queue makes the cast yield null, so the state is
  // refused rather than left unqueued.
  if (AOwnerChannel && !Owner()) {
    throw Error("A flow state belongs to a flow channel");
  }
}

TBaseFlowChannel* TBaseFlowState::FlowChannel() const {
  return TryObjectCast<TBaseFlowChannel>(Owner());
}

void TBaseFlowState::GameObjectMouseDown(TGameObject* Sender, int Button) {
  (void)Sender;
  (void)Button;
}

void TBaseFlowState::GameObjectMouseUp(TGameObject* Sender, int Button) {
  (void)Sender;
  (void)Button;
}

void TBaseFlowState::GameObjectInventoryMouseDown(TGameObject* Sender, int Button) {
  (void)Sender;
  (void)Button;
}

void TBaseFlowState::LoadFromXML(const TGXMLNode* Node) {
  int32_t Value = Node->GetIntAttr("Status");
  // The status is range-checked before the cast, so a damaged file cannot produce a value outside
  // the enumeration.
  if (Value < ssUninitialized || Value > ssFinished) {
    throw Error("Invalid state status %d", Value);
  }
  Status = static_cast<TStateStatus>(Value);
}

TGXMLNode* TBaseFlowState::SaveToXML() const {
  TGXMLNode* Node = new TGXMLNode("FlowState");
  Node->SetStrAttr("ClassName", ClassName());
  Node->SetIntAttr("Status", static_cast<int32_t>(Status));
  return Node;
}

void TFlowStateClassRegistry::Add(TGClass AClass) {
  FItems.Add(AClass);
}

void TBaseFlowState::RegisterClass(TGClass AClass) {
  FlowStateClassRegistry().Add(AClass);
}

TBaseFlowState* TBaseFlowState::CreateFromXML(TBaseFlowChannel* Channel, const TGXMLNode* Node) {
  TGClass Class = FlowStateClassRegistry().GetItem(Node->GetStrAttr("ClassName"));
  // A class without a constructor cannot be built by name.
  if (!Class->Constructor) {
    throw Error("Flow state class %s cannot be made from a file", Class->Name);
  }
  TGObject* Made = Class->CreateInstance(Channel);
  auto* State = TryObjectCast<TBaseFlowState>(Made);
  if (!State) {
    // The object was made on the channel, so it is freed before the error is thrown.
    Made->Free();
    throw Error("%s is no flow state", Class->Name);
  }
  try {
    State->LoadFromXML(Node);
  } catch (...) {
    // A state that cannot be restored leaves the channel.
    State->Free();
    throw;
  }
  return State;
}

TGClass TFlowStateClassRegistry::GetItem(std::string_view Name) const {
  return FItems.GetClass(Name, "Wrong FlowState class name: %s");
}

TFlowStateClassRegistry& FlowStateClassRegistry() {
  // A function-local static is built on first use, so classes registered during static
  // initialisation of other files find it ready.
  static TFlowStateClassRegistry Registry;
  return Registry;
}
