/*
 * Implements flow channels, which are queues of flow states. Each Add method only constructs a
 * state with the channel passed as its owner, and Publish exposes those methods by name through
 * the class builder. Speech cues are checked for duplicates both when added and when a saved
 * channel loads, using HoldsSpeech over the states ahead of a given index. Saving writes one child
 * node per queued state in queue order. Loading recreates the states from the FlowState children,
 * and any state that fails is logged and dropped.
 */
#include "flow/UFlowChannel.h"

#include "base/UGDebug.h"
#include "flow/UBasicFlowStates.h"
#include "flow/UFlowControl.h"
#include "flow/ULocAnimationState.h"
#include "flow/UShakeLocationState.h"
#include "flow/USpeechCueState.h"
#include "locations/UBaseLocation.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "xml/UGXMLNode.h"

#include <algorithm>

G_IMPLEMENT_CLASS(TBaseFlowChannel)
G_IMPLEMENT_CLASS(TFlowChannel)

TBaseFlowChannel::TBaseFlowChannel(TBaseFlowControl* AFlowControl)
    : TStateQueue(nullptr)
    , FFlowControl(AFlowControl) {}

void TBaseFlowChannel::Publish(TGClassBuilder<TBaseFlowChannel>& B) {
  using T = TBaseFlowChannel;
  // Each name list gives the published parameter names in argument order.
  B.Method("AddGameObject", &T::AddGameObject, {"GameObject", "MakeVisible", "ResetAnimation"})
      .Method("AddScript", &T::AddScript, {"Script"})
      .Method("AddPause", &T::AddPause, {"Interval"})
      .Method("AddLocAnimation", &T::AddLocAnimation, {"AniName"})
      .Method("Peek", &T::Peek);
}

void TFlowChannel::Publish(TGClassBuilder<TFlowChannel>& B) {
  B.Method("AddSpeechCue", &TFlowChannel::AddSpeechCue, {"Position", "Cue"})
      .Method("AddShake", &TFlowChannel::AddShake, {"ShakeURL", "ExceptObjs"});
}

TBaseFlowState* TBaseFlowChannel::Peek() const {
  return static_cast<TBaseFlowState*>(TStateQueue::Peek());
}

void TBaseFlowChannel::AddGameObject(TGameObject* GameObject, bool MakeVisible,
                                     bool ResetAnimation) {
  new TGameObjectState(this, GameObject, MakeVisible, ResetAnimation);
}

void TBaseFlowChannel::AddScript(const std::string& Script) {
  new TScriptState(this, Script);
}

void TBaseFlowChannel::AddPause(int32_t Interval) {
  new TPauseState(this, Interval);
}

void TBaseFlowChannel::AddLocAnimation(const std::string& AniName) {
  new TLocAnimationState(this, AniName);
}

void TFlowChannel::AddSpeechCue(const std::string& Position, const std::string& Cue) {
  // A script run on every frame (a hover, an update) would queue its line once a frame: a line
  // already waiting or being said is not queued again.
  if (HoldsSpeech(Position, Cue, GetCount())) {
    return;
  }
  new TSpeechCueState(this, Position, Cue, "");
}

bool TBaseFlowChannel::HoldsSpeech(const std::string& Position, const std::string& Cue,
                                   int Before) const {
  // Before limits the search to states ahead of that index and is clamped to GetCount, so passing
  // the count searches the whole queue. Finished states are skipped, so a line may be queued again
  // once its earlier copy has finished.
  for (int I = 0; I < std::min(Before, GetCount()); ++I) {
    const auto* S = TryObjectCast<TSpeechCueState>(GetItem(I));
    if (S && S->Status != ssFinished && S->Position() == Position && S->Cue() == Cue) {
      return true;
    }
  }
  return false;
}

void TFlowChannel::AddShake(const std::string& ShakeURL, const std::string& ExceptObjs) {
  new TShakeLocationState(this, ShakeURL, ExceptObjs);
}

void TBaseFlowChannel::LoadFromXML(const TGXMLNode* Node) {
  // A node without FlowState children gets the shared empty collection and loads nothing.
  for (const TGXMLNode* S : *Node->GetChilds("FlowState")) {
    try {
      TBaseFlowState::CreateFromXML(this, S);
      // Saves of older versions may hold one line queued hundreds of times: it is said once.
      const int Last = GetCount() - 1;
      // Only the state just created is checked against those before it. Three identical cues load
      // as one: the second and third each find the first and are freed.
      const auto* Speech = Last >= 0 ? TryObjectCast<TSpeechCueState>(GetItem(Last)) : nullptr;
      if (Speech && HoldsSpeech(Speech->Position(), Speech->Cue(), Last)) {
        GetItem(Last)->Free();
      }
    } catch (const std::exception& E) {
      // The rest of the save still loads; the author learns which state was dropped.
      TBaseLocation* Location = FFlowControl ? FFlowControl->Owner() : nullptr;
      // Logs the class name, or "?", and the location's URL; the loop goes on with the next state.
      ODS("Flow state %s of %s dropped: %s", S->GetStrAttrDef("ClassName", "?"),
          Location ? Location->URL() : std::string("a location"), std::string(E.what()));
    }
  }
}

TGXMLNode* TBaseFlowChannel::SaveToXML() const {
  // The node is held by TGObjectPtr while states are added, and release hands ownership to the
  // caller.
  TGObjectPtr<TGXMLNode> Node(new TGXMLNode("FlowChannel"));
  for (int I = 0; I < GetCount(); ++I) {
    // Each state's node is added under this one, so the caller gets the whole tree in queue order.
    Node->AddNode(static_cast<TBaseFlowState*>(GetItem(I))->SaveToXML());
  }
  return Node.release();
}
