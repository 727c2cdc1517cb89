/*
 * Implements the event states, their class registry and the events that queue them. Each state
 * writes its class name, status and its kind's attributes as an "EventState" element, and copies
 * its kind's settings through AssignTo. The base class checks a loaded status against the known
 * range. An event rebuilds its states from their saved class names through the registry and
 * MakeState, leaving out any it cannot make or read, and copies itself by making a fresh state of
 * each source state's class. The events collection updates every running event and removes the
 * ones whose queues have run empty.
 */
#include "locations/ULocationEvents.h"

#include "audio/UGAudio.h"
#include "base/UGDebug.h"
#include "base/UGStrUtils.h"
#include "media/UMusicManager.h"
#include "object/UGClassBuilder.h"
#include "ports/UPlayScreen.h"
#include "resources/UGResourceLibrary.h"
#include "xml/UGXMLNode.h"

G_IMPLEMENT_CLASS(TLocationEventState)
G_IMPLEMENT_CLASS(TLocationMusicEventState)
G_IMPLEMENT_CLASS(TLocationPauseEventState)
G_IMPLEMENT_CLASS(TLocationSoundEventState)
G_IMPLEMENT_CLASS(TLocationEvent)
G_IMPLEMENT_CLASS(TLocationEvents)

// --- States ------------------------------------------------------------------------------------

TLocationEventState::TLocationEventState(TGObject* AStateQueue)
    : TState(TryObjectCast<TStateQueue>(AStateQueue)) {
  // The cast yields null for an owner that is not a state queue, so such an owner is refused here;
  // a null owner gives an unqueued state.
  if (AStateQueue && !Owner()) {
    throw Error("An event state belongs to a location event");
  }
}

TLocationEventStatePropType TLocationEventState::PropType(std::string_view PropName) const {
  (void)PropName;
  // Every property of the base kind is plain text; the kinds override this for their numeric and
  // sound properties.
  return sptText;
}

void TLocationEventState::LoadFromXML(const TGXMLNode* Node) {
  int32_t Value = Node->GetIntAttr("Status");
  // A status outside ssUninitialized..ssFinished is refused, so a damaged file cannot give an
  // out-of-range enum value.
  if (Value < ssUninitialized || Value > ssFinished) {
    throw Error("Invalid state status %d", Value);
  }
  Status = static_cast<TStateStatus>(Value);
}

TGXMLNode* TLocationEventState::SaveToXML() const {
  TGXMLNode* Node = new TGXMLNode("EventState");
  // The class name lets loading find the class again in the event registry.
  Node->SetStrAttr("ClassName", ClassName());
  Node->SetIntAttr("Status", static_cast<int32_t>(Status));
  return Node;
}

void TLocationEventState::RegisterClass(TGClass AClass) {
  LocationEventRegistry().Add(AClass);
}

bool TLocationEventState::IsAudio(const std::string& URL) {
  TGResourceLibrary* Library = MainResourceLibrary();
  try {
    // No library gives false, and a lookup that throws counts as not audio, so a dropped file of
    // another kind is ignored instead of failing.
    return Library && TryObjectCast<TGAudio>(Library->GetResourceEx(URL, false));
  } catch (const std::exception&) {
    return false;
  }
}

TLocationEventStatePropType TLocationMusicEventState::PropType(std::string_view PropName) const {
  if (PropName == "MusicURL") {
    return sptSound;
  }
  // MusicURL is a sound, FadeTime a number, any other name text.
  return PropName == "FadeTime" ? sptInteger : sptText;
}

void TLocationMusicEventState::DropURL(const std::string& URL) {
  // Only an audio resource replaces the URL; any other drop leaves it as it was.
  if (IsAudio(URL)) {
    MusicURL = URL;
  }
}

void TLocationMusicEventState::Initialize() {
  TLocationEventState::Initialize();
  IPlayScreen* Screen = PlayScreen();
  // Without a play screen or a music manager no music starts, yet the state still finishes.
  if (TMusicManager* Music = Screen ? Screen->MusicManager() : nullptr) {
    Music->PlayEventMusic(MusicURL, FadeTime);
  }
  Status = ssFinished;
}

void TLocationMusicEventState::AssignTo(TGObject* Dest) const {
  if (auto* D = TryObjectCast<TLocationMusicEventState>(Dest)) {
    D->MusicURL = MusicURL;
    D->FadeTime = FadeTime;
  }
}

void TLocationMusicEventState::LoadFromXML(const TGXMLNode* Node) {
  // The base reads and checks Status first, so a bad status throws before the kind's attributes
  // are read.
  TLocationEventState::LoadFromXML(Node);
  MusicURL = Node->GetStrAttr("MusicURL");
  FadeTime = Node->GetIntAttr("FadeTime");
}

TGXMLNode* TLocationMusicEventState::SaveToXML() const {
  TGXMLNode* Node = TLocationEventState::SaveToXML();
  Node->SetStrAttr("MusicURL", MusicURL);
  Node->SetIntAttr("FadeTime", FadeTime);
  return Node;
}

TLocationEventStatePropType TLocationPauseEventState::PropType(std::string_view PropName) const {
  return PropName == "Interval" ? sptInteger : sptText;
}

void TLocationPauseEventState::Initialize() {
  TLocationEventState::Initialize();
  // Update(0) finishes at once a pause whose Interval is zero or below, without waiting for the
  // next tick.
  Update(0);
}

void TLocationPauseEventState::Update(int32_t AInterval) {
  // Interval is the time left: 300 with updates of 100 and 250 goes to 200, then -50, and finishes
  // on the second update.
  Interval -= AInterval;
  if (Interval <= 0) {
    Status = ssFinished;
  }
}

void TLocationPauseEventState::AssignTo(TGObject* Dest) const {
  if (auto* D = TryObjectCast<TLocationPauseEventState>(Dest)) {
    D->Interval = Interval;
  }
}

void TLocationPauseEventState::LoadFromXML(const TGXMLNode* Node) {
  TLocationEventState::LoadFromXML(Node);
  Interval = Node->GetIntAttr("Interval");
}

TGXMLNode* TLocationPauseEventState::SaveToXML() const {
  TGXMLNode* Node = TLocationEventState::SaveToXML();
  Node->SetIntAttr("Interval", Interval);
  return Node;
}

TLocationEventStatePropType TLocationSoundEventState::PropType(std::string_view PropName) const {
  return PropName == "SfxURL" ? sptSound : sptText;
}

void TLocationSoundEventState::DropURL(const std::string& URL) {
  if (IsAudio(URL)) {
    SfxURL = URL;
  }
}

void TLocationSoundEventState::Initialize() {
  TLocationEventState::Initialize();
  // With no AD or an empty URL nothing plays; the status is not changed here either way.
  if (AD && !SfxURL.empty()) {
    AD->PlaySfx(SfxURL, false);
  }
}

void TLocationSoundEventState::AssignTo(TGObject* Dest) const {
  if (auto* D = TryObjectCast<TLocationSoundEventState>(Dest)) {
    D->SfxURL = SfxURL;
  }
}

void TLocationSoundEventState::LoadFromXML(const TGXMLNode* Node) {
  TLocationEventState::LoadFromXML(Node);
  SfxURL = Node->GetStrAttr("SfxURL");
}

TGXMLNode* TLocationSoundEventState::SaveToXML() const {
  TGXMLNode* Node = TLocationEventState::SaveToXML();
  Node->SetStrAttr("SfxURL", SfxURL);
  return Node;
}

// --- Registry ----------------------------------------------------------------------------------

TGClass TLocationEventRegistry::Items(std::string_view Name) const {
  // Names are matched exactly through the class list, which fails with this message for an unknown
  // one.
  return FItems.GetClass(Name, "Wrong LocationEventState class name: %s");
}

TLocationEventRegistry& LocationEventRegistry() {
  // A function-local static: made on the first call and shared by every later caller.
  static TLocationEventRegistry Registry;
  return Registry;
}

// --- Events ------------------------------------------------------------------------------------

namespace {

// A new state of the class on the queue.
TLocationEventState* MakeState(TGClass Class, TLocationEvent* Event) {
  // The event is passed as owner, so the constructor queues the new state on it.
  TGObject* Made = Class->CreateInstance(Event);
  auto* State = TryObjectCast<TLocationEventState>(Made);
  // A class that is not an event state is freed again before the error, so nothing foreign stays
  // on the event.
  if (!State) {
    if (Made) {
      Made->Free();
    }
    throw Error("%s is no location event state", Class->Name);
  }
  return State;
}

} // namespace

void TLocationEvent::AssignTo(TGObject* Dest) const {
  auto* Target = TryObjectCast<TLocationEvent>(Dest);
  if (!Target) {
    NotImplementedError();
  }
  // The target is emptied first, so copying into an existing event replaces its states instead of
  // appending to them.
  Target->Clear();
  Target->FName = FName;
  for (int I = 0; I < GetCount(); ++I) {
    // The copy takes the source state's own class, then its settings through Assign.
    MakeState(GetItem(I)->ClassType(), Target)->Assign(GetItem(I));
  }
}

void TLocationEvent::LoadFromXML(const TGXMLNode* Node) {
  FName = Node->GetStrAttr("Name");
  for (const TGXMLNode* S : *Node->GetChilds("EventState")) {
    TLocationEventState* State = nullptr;
    try {
      // An unknown class in a saved profile must not make the profile unloadable: the state
      // is left out like one whose attributes cannot be read.
      State = MakeState(LocationEventRegistry().Items(S->GetStrAttr("ClassName")), this);
      State->LoadFromXML(S);
    } catch (const std::exception& E) {
      // A state that was made but could not read its attributes is freed, so it does not stay in
      // the queue.
      if (State) {
        State->Free();
      }
      ODS("Location event %s: a state was left out: %s", FName, std::string(E.what()));
    }
  }
}

TGXMLNode* TLocationEvent::SaveToXML() const {
  // The holder frees the node if a state's save throws; release hands it to the caller.
  TGObjectPtr<TGXMLNode> Node(new TGXMLNode("LocationEvent"));
  Node->SetStrAttr("Name", FName);
  for (int I = 0; I < GetCount(); ++I) {
    Node->AddNode(static_cast<TLocationEventState*>(GetItem(I))->SaveToXML());
  }
  return Node.release();
}

TLocationEvent* TLocationEvents::FindEvent(std::string_view AName) const {
  for (int I = 0; I < GetCount(); ++I) {
    // Names compare with case ignored, and the first match wins.
    if (SameText(Event(I)->Name(), AName)) {
      return Event(I);
    }
  }
  return nullptr;
}

TLocationEvent* TLocationEvents::AddCopy(const TLocationEvent* Source) {
  auto* Copy = new TLocationEvent(this);
  Add(Copy);
  // Assign goes through AssignTo, which clears the copy and makes a state of each source class on
  // it.
  Copy->Assign(Source);
  return Copy;
}

void TLocationEvents::Update(int32_t AInterval) {
  int I = 0;
  while (I < GetCount()) {
    TLocationEvent* E = Event(I);
    E->Update(AInterval);
    // The event's steps may have changed the list: look the event up again.
    I = IndexOf(E);
    if (I < 0) {
      // When the event is no longer in the list, the walk starts again from the first event.
      I = 0;
      continue;
    }
    if (E->Empty()) {
      Remove(E);
    } else {
      ++I;
    }
  }
}

void TLocationEvents::AssignTo(TGObject* Dest) const {
  auto* Target = TryObjectCast<TLocationEvents>(Dest);
  if (!Target) {
    NotImplementedError();
  }
  Target->Clear();
  for (int I = 0; I < GetCount(); ++I) {
    Target->AddCopy(Event(I));
  }
}

void TLocationEvents::LoadFromXML(const TGXMLNode* Node) {
  if (!Node) {
    return;
  }
  // All events are read into separate owner-less objects first, so a throw while reading leaves
  // the current events as they are and the holders free what was read.
  std::vector<TGObjectPtr<TLocationEvent>> Loaded;
  for (const TGXMLNode* E : *Node->GetChilds("LocationEvent")) {
    Loaded.emplace_back(new TLocationEvent(nullptr));
    Loaded.back()->LoadFromXML(E);
  }
  Clear();
  for (auto& E : Loaded) {
    TLocationEvent* Event = E.release();
    // Each event is handed to the collection only after the old ones are cleared.
    Event->SetOwner(this);
    Add(Event);
  }
}

TGXMLNode* TLocationEvents::SaveToXML() const {
  TGObjectPtr<TGXMLNode> Node(new TGXMLNode("Events"));
  for (int I = 0; I < GetCount(); ++I) {
    Node->AddNode(Event(I)->SaveToXML());
  }
  return Node.release();
}
