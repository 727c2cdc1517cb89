/*
 * A location owns its game objects, its animation templates and the clones currently playing,
 * dynamic attributes, pages of items to find, and a flow control with a main channel and a
 * "Parallel" channel. Loading reads the objects at once, but outside the editor it keeps the
 * animation XML as detached copies until Activate calls LoadAnimations. Each Update advances
 * playing animations, then objects, then the flow control, refilling the main channel when it is
 * empty. Draw and the per-object draw hooks go through the draw helper and the main channel's
 * front state. Changes to objects or animations rebuild the helper's slots through
 * RefreshAnimations.
 */
#include "locations/UBaseLocation.h"

#include "base/UGFormat.h"
#include "base/UGStrUtils.h"
#include "flow/UFlowChannel.h"
#include "flow/UFlowControl.h"
#include "flow/UFlowState.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/ULiveGameObject.h"
#include "ports/UActivePlayer.h"
#include "ports/UPlayScreen.h"
#include "script/UScriptLines.h"
#include "script/UScriptProcessor.h"
#include "xml/UGXMLNode.h"

#include <cmath>

G_IMPLEMENT_CLASS(TBaseLocation)

namespace {

// Nulling the pointer lets Destroy, LoadFromXML and LoadAnimations call this repeatedly, and lets
// SaveToXML test the pointer.
void FreeNode(TGXMLNode*& Node) {
  if (Node) {
    Node->Free();
    Node = nullptr;
  }
}

// A copy of the first child of that name, owned by nobody; none when there is no such child.
TGXMLNode* CopyOfChild(const TGXMLNode* Node, std::string_view Name) {
  TGXMLCollection* C = Node->GetChilds(Name);
  if (C->GetCount() == 0) {
    return nullptr;
  }
  // The clone has no owner; the location later frees it through FreeNode.
  return static_cast<TGXMLNode*>(C->GetItem(0)->Clone(nullptr));
}

// A CDATA section holding Text exactly: a "]]>" inside it ends one section and starts the next.
std::string CDataOf(std::string_view Text) {
  std::string Out = "<![CDATA[";
  size_t Run = 0;
  // Each "]]>" is split after its "]]". For "a]]>b" the loop appends "a]]", closes and reopens the
  // section, then appends the tail ">b". That gives "<![CDATA[a]]]]><![CDATA[>b]]>", which reads
  // back as "a]]>b". The next search starts past the marker just found.
  for (size_t At = Text.find("]]>"); At != std::string_view::npos; At = Text.find("]]>", At + 3)) {
    Out.append(Text.substr(Run, At + 2 - Run));
    Out += "]]><![CDATA[";
    Run = At + 2;
  }
  Out.append(Text.substr(Run));
  Out += "]]>";
  return Out;
}

} // namespace

TBaseLocation::TBaseLocation(TGObject* AOwner)
    : TGResource(AOwner)
    , FDrawHelper(new TDrawHelper(this))
    , FDynProps(new TDynProperties(this))
    , FObjects(new TGameObjectCollection(this, false))
    , FAnimations(new TLocationAnimationCollection(this))
    , FFlowControl(new TFlowControl(this))
    , FItemsDistribution(new TLocationItemsDistribution(this)) {
  // Duplicate keys are accepted, since BuildActiveAnimations adds entries without checking their
  // IDs.
  FActiveAnimations.SetDuplicates(dupAccept);
  FFlowControl->RegisterChannel("Parallel");
  // Changes to the object collection rebuild the draw slots through OnObjectsChanged.
  Subscribe(TGNotification(FObjects, &TBaseGameObjectCollection::NotifyChanged),
            TGNotifyEvent(this, &TBaseLocation::OnObjectsChanged));
}

void TBaseLocation::Publish(TGClassBuilder<TBaseLocation>& B) {
  using T = TBaseLocation;
  // These properties and methods are what scripts can reach on a location.
  B.Property("ID", &T::GetID, &T::SetID)
      .Property("Name", &T::GetName)
      .Property("FC", &T::FC)
      .Property("MC", &T::MC)
      .Property("VisitCount", &T::VisitCount)
      .Property("PageItemsLeft", &T::PageItemsLeft)
      .Property("Objects", &T::Objects)
      .Method("GetAttr", &T::GetAttr, {"AName"})
      .Method("SetAttr", &T::SetAttr, {"AName", "Value"})
      .Method("AddGameObject", &T::AddGameObject, {"GameObject"})
      .Method("InsertGameObject", &T::InsertGameObject, {"AIndex", "GameObject"})
      .Method("RemoveGameObject", &T::RemoveGameObject, {"GameObject"})
      .Method("BringToFront", &T::BringToFront, {"GameObject"})
      .Method("SendToBack", &T::SendToBack, {"GameObject"})
      .Method("IndexOf", &T::IndexOf, {"AID"})
      .Method("PlayAnimation", &T::PlayAnimation, {"AAniName"})
      .Method("StopAnimation", &T::StopAnimation, {"AAniName"})
      .Method("StopAllAnimations", &T::StopAllAnimations)
      .Method("LoadAnimations", &T::LoadAnimations)
      .Method("SetChanged", &T::SetChanged, {"Value"});
}

void TBaseLocation::Destroy() {
  FreeNode(FAnimationsNode);
  FreeNode(FActiveAnimationsNode);
  // Unsubscribing first keeps collection changes during teardown from calling back into the
  // location.
  UnSubscribe(FObjects);
  // Playing animations and templates go before the objects they refer to.
  while (FActiveAnimations.Count() > 0) {
    RemoveActive(FActiveAnimations.Count() - 1, true);
  }
  FAnimations->Clear();
  inherited::Destroy();
}

TFlowChannel* TBaseLocation::MC() const {
  return FFlowControl->MainChannel();
}

TGVariant TBaseLocation::GetAttr(const std::string& AName) const {
  return FDynProps->GetProp(AName);
}

void TBaseLocation::SetAttr(const std::string& AName, const TGVariant& Value) {
  // An unknown name creates the attribute instead of failing.
  if (FDynProps->IsPropExists(AName)) {
    FDynProps->SetProp(AName, Value);
  } else {
    FDynProps->AddProperty(AName, Value);
  }
}

TLocationAnimation* TBaseLocation::ActiveAnimation(std::string_view AName) const {
  int Index = FActiveAnimations.IndexOf(AName);
  // Null when nothing of that name is playing.
  return Index < 0 ? nullptr : FActiveAnimations.ObjectAs<TLocationAnimation>(Index);
}

// Counts the current page's IDs whose objects exist and are either untaken or still flying on the
// screen. For a page [A,B,C] where A was taken and landed, B was taken but is flying, and C is
// untaken, the result is 2. With no page or no collector the result is 0.
int32_t TBaseLocation::PageItemsLeft() const {
  TLocationItemsPage* Page = FItemsDistribution->CurrentPage();
  if (!Page || !GameObjectCollector) {
    return 0;
  }
  IPlayScreen* Screen = PlayScreen();
  int32_t Left = 0;
  for (int I = 0; I < Page->Count(); ++I) {
    TGameObject* Obj = GameObjectCollector->GetByIDReadOnly(Page->GetItem(I));
    if (Obj && (Obj->TakingCount() == 0 || (Screen && Screen->IsFlying(Obj)))) {
      ++Left;
    }
  }
  return Left;
}

void TBaseLocation::Eval(const std::string& Code) const {
  RunScript(Code);
}

void TBaseLocation::EvalHook(const char* Hook, const std::string& Code) const {
  if (Code.empty()) {
    return;
  }
  // The source object labels the script run with the hook and the location's URL for as long as it
  // lives.
  TScriptSource Source(std::string(Hook) + " of " + URL());
  RunScript(Code);
}

// --- Objects -----------------------------------------------------------------------------------

void TBaseLocation::OnObjectsChanged(TGObject* Sender) {
  (void)Sender;
  // Slots follow the objects: the draw order is made anew.
  if (!Destroying()) {
    // Skipped while destroying, when the helper and the animations are being torn down.
    RefreshAnimations();
  }
}

void TBaseLocation::AddGameObject(TGameObject* GameObject) {
  FObjects->Add(GameObject);
}

void TBaseLocation::InsertGameObject(int AIndex, TGameObject* GameObject) {
  FObjects->Insert(AIndex, GameObject);
}

void TBaseLocation::RemoveGameObject(TGameObject* GameObject) {
  int Index = FObjects->IndexOf(GameObject);
  if (Index < 0) {
    return;
  }
  // The draw slot is deleted at the object's index before the object leaves. Live channels bound
  // to its ID are removed from playing animations and templates. AniRefreshLocked is held
  // throughout, and the slots are rebuilt once at the end, also when a step throws.
  AniRefreshLocked = true;
  try {
    FDrawHelper->DeleteSlot(Index);
    auto RemoveChannelsOf = [GameObject](TGAnimation* A) {
      // Walking backwards means removing a channel never skips the next one.
      for (int32_t I = A->GetCount(); I-- > 0;) {
        auto* Live = TryObjectCast<TLiveGameObject>(A->GetChannel(I));
        // IDs compare with SameText, so case is ignored.
        if (Live && SameText(Live->GameObjectId(), GameObject->ID())) {
          A->Remove(Live);
        }
      }
    };
    for (int I = 0; I < FActiveAnimations.Count(); ++I) {
      RemoveChannelsOf(FActiveAnimations.ObjectAs<TLocationAnimation>(I));
    }
    for (int I = 0; I < FAnimations->Count(); ++I) {
      RemoveChannelsOf(FAnimations->Items(I));
    }
    FObjects->Remove(Index);
  } catch (...) {
    AniRefreshLocked = false;
    RefreshAnimations();
    throw;
  }
  AniRefreshLocked = false;
  RefreshAnimations();
}

void TBaseLocation::BringToFront(TGameObject* GameObject) {
  int Index = FObjects->IndexOf(GameObject);
  if (Index >= 0) {
    // The last object is the topmost: GetObjectAt searches from the end.
    FObjects->Move(Index, FObjects->Count() - 1);
  }
}

void TBaseLocation::SendToBack(TGameObject* GameObject) {
  int Index = FObjects->IndexOf(GameObject);
  if (Index >= 0) {
    FObjects->Move(Index, 0);
  }
}

// --- Animations --------------------------------------------------------------------------------

void TBaseLocation::InitLiveChannels(TLocationAnimation* Animation) {
  // Each live channel bound to an object of this location takes its starting values from that
  // object; channels whose object is absent keep their own.
  for (int32_t I = 0; I < Animation->GetCount(); ++I) {
    auto* Live = TryObjectCast<TLiveGameObject>(Animation->GetChannel(I));
    TGameObject* Obj = Live ? FObjects->GetByIDReadOnly(Live->GameObjectId()) : nullptr;
    if (!Obj) {
      continue;
    }
    // The channel's position is the object's centre, turned with it about its corner.
    const float Radians = Obj->Angle() * static_cast<float>(M_PI) / 180.0f;
    const float HalfW = Obj->Width() / 2;
    const float HalfH = Obj->Height() / 2;
    const float CX = HalfW * std::cos(Radians) - HalfH * std::sin(Radians);
    const float CY = HalfW * std::sin(Radians) + HalfH * std::cos(Radians);
    Live->PivotX()->SetDefValue(TGVariant::Currency(0.5));
    Live->PivotY()->SetDefValue(TGVariant::Currency(0.5));
    Live->Angle()->SetDefValue(TGVariant(Obj->Angle()));
    Live->X()->SetDefValue(TGVariant(Obj->Left() + CX));
    Live->Y()->SetDefValue(TGVariant(Obj->Top() + CY));
    Live->Width()->SetDefValue(TGVariant(Obj->Width()));
    Live->Height()->SetDefValue(TGVariant(Obj->Height()));
    Live->GfxURL()->SetDefValue(TGVariant(Obj->GfxURL()));
    Live->Visible()->SetDefValue(TGVariant(Obj->Visible()));
    // Alpha is the colour's top byte over 255; a top byte of 0x80 gives about 0.5.
    Live->Alpha()->SetDefValue(TGVariant(static_cast<float>(Obj->Color() >> 24) / 255.0f));
    Live->Color()->SetDefValue(TGVariant(Obj->Color()));
  }
}

void TBaseLocation::PlayAnimation(const std::string& AAniName) {
  // Repeated calls for a name already playing do not restart it.
  if (FActiveAnimations.IndexOf(AAniName) >= 0) {
    return;
  }
  TLocationAnimation* Template = FAnimations->ByName(AAniName);
  if (!Template) {
    throw Error("Animation doesn't found: %s", AAniName);
  }
  // The template is cloned with this location as owner and keyed by the animation name, so
  // StopAnimation and ActiveAnimation find it.
  auto* Clone = static_cast<TLocationAnimation*>(Template->Clone(this));
  Clone->SetLocation(this);
  Clone->SetID(AAniName);
  InitLiveChannels(Clone);
  FActiveAnimations.AddObject(AAniName, Clone);
  FDrawHelper->AddAnimation(Clone);
}

void TBaseLocation::PlayAnimationEx(TLocationAnimation* AAni) {
  // A null animation, or one whose ID is already playing, is ignored and the location does not
  // take ownership. Otherwise the location becomes its owner.
  if (!AAni || FActiveAnimations.IndexOf(AAni->ID()) >= 0) {
    return;
  }
  AAni->SetLocation(this);
  AAni->SetOwner(this);
  InitLiveChannels(AAni);
  FActiveAnimations.AddObject(AAni->ID(), AAni);
  FDrawHelper->AddAnimation(AAni);
}

void TBaseLocation::RemoveActive(int Index, bool FreeIt) {
  auto* A = FActiveAnimations.ObjectAs<TLocationAnimation>(Index);
  // The entry leaves the list before the animation is unhooked and freed, so the list never holds
  // a freed pointer.
  FActiveAnimations.Delete(Index);
  if (!A) {
    return;
  }
  FDrawHelper->RemoveAnimation(A);
  if (FreeIt) {
    A->Free();
  }
}

void TBaseLocation::StopAnimation(const std::string& AAniName) {
  int Index = FActiveAnimations.IndexOf(AAniName);
  if (Index < 0) {
    return;
  }
  // A name present without an object is an error, unlike a name that is missing.
  if (!FActiveAnimations.GetObject(Index)) {
    throw Error("Animation doesn't found");
  }
  RemoveActive(Index, true);
}

void TBaseLocation::StopAnimationEx(TLocationAnimation* AAni) {
  int Index = FActiveAnimations.IndexOfObject(AAni);
  if (Index >= 0) {
    // The animation is unhooked but not freed, unlike in StopAnimation.
    RemoveActive(Index, false);
  }
}

void TBaseLocation::StopAllAnimations() {
  while (FActiveAnimations.Count() > 0) {
    RemoveActive(FActiveAnimations.Count() - 1, true);
  }
}

void TBaseLocation::AnimationDestroying(TLocationAnimation* Animation) {
  // Called for an animation being destroyed elsewhere: it leaves the helper and the list without
  // being freed again.
  FDrawHelper->RemoveAnimation(Animation);
  int Index = FActiveAnimations.IndexOfObject(Animation);
  if (Index >= 0) {
    FActiveAnimations.Delete(Index);
  }
}

void TBaseLocation::RefreshAnimations() {
  // While loading, each added object would otherwise rebuild the slots; LoadFromXML rebuilds once
  // when it is done.
  if (FIsLoading) {
    return;
  }
  // The slots follow the object count, then the playing animations are re-added in list order.
  FDrawHelper->Reset(FObjects->Count());
  for (int I = 0; I < FActiveAnimations.Count(); ++I) {
    FDrawHelper->AddAnimation(FActiveAnimations.ObjectAs<TGAnimation>(I));
  }
}

void TBaseLocation::BuildTemplates(const TGXMLNode* Node) {
  if (!Node) {
    return;
  }
  for (const TGXMLNode* A : *Node->GetChilds("Animation")) {
    // Guarded, so a template that fails to load is freed; the library it reads from is
    // FLoadingResLib.
    TGObjectPtr<TLocationAnimation> Template(new TLocationAnimation(nullptr));
    Template->SetID(A->GetStrAttrDef("ID", ""));
    Template->SetLocation(this);
    Template->LoadFromXML(FLoadingResLib, A);
    FAnimations->Add(Template.release());
  }
}

void TBaseLocation::BuildActiveAnimations(const TGXMLNode* Node) {
  if (!Node) {
    return;
  }
  for (const TGXMLNode* A : *Node->GetChilds("Animation")) {
    TGObjectPtr<TLocationAnimation> Playing(new TLocationAnimation(nullptr));
    Playing->SetID(A->GetStrAttrDef("ID", ""));
    Playing->SetLocation(this);
    Playing->LoadFromXML(FLoadingResLib, A);
    // The elapsed time is restored so the animation resumes where it was saved. Live channels are
    // not initialised from objects here.
    Playing->SetElapsedTime(A->GetIntAttrDef("ElapsedTime", 0));
    TLocationAnimation* P = Playing.release();
    P->SetOwner(this);
    // Keyed by the saved ID, with no check for duplicates.
    FActiveAnimations.AddObject(P->ID(), P);
    FDrawHelper->AddAnimation(P);
  }
}

void TBaseLocation::LoadAnimations() {
  // Runs only once. Afterwards the detached XML copies are freed, and SaveToXML writes the built
  // animations instead.
  if (FAnimationsLoaded) {
    return;
  }
  BuildTemplates(FAnimationsNode);
  BuildActiveAnimations(FActiveAnimationsNode);
  FAnimationsLoaded = true;
  FreeNode(FAnimationsNode);
  FreeNode(FActiveAnimationsNode);
  RefreshAnimations();
}

// --- Running -----------------------------------------------------------------------------------

void TBaseLocation::Activate() {
  // Animations are built before any hook runs, so hooks find the templates.
  LoadAnimations();
  // CurrentLocation is set before any hook runs.
  Eval(GlobalLine("CurrentLocation", ID));
  if (!FLoaded) {
    // OnLoad runs on the first activation only, while VisitCount counts every activation.
    EvalHook("OnLoad", OnLoadScript);
    FLoaded = true;
  }
  ++FVisitCount;
  for (int I = 0; I < FObjects->Count(); ++I) {
    // Each object gets its graphics instance on activation; Deactivate releases them.
    FObjects->ItemsReadOnly(I)->CreateGfxInstance();
  }
  EvalHook("OnActivate", OnActivateScript);
}

void TBaseLocation::Deactivate() {
  for (int I = 0; I < FObjects->Count(); ++I) {
    FObjects->ItemsReadOnly(I)->ReleaseGfxInstance();
  }
}

void TBaseLocation::AfterFadeIn() {
  EvalHook("OnAfterFadeIn", OnAfterFadeInScript);
}

void TBaseLocation::Update(int32_t AInterval) {
  // Milliseconds become seconds: 40 ms becomes 0.04.
  const float Seconds = static_cast<float>(AInterval) / 1000.0f;
  // Every playing animation advances; the finished ones go, the others keep their order.
  std::vector<TLocationAnimation*> Playing;
  // The playing animations are copied first because an animation's update may remove others. The
  // IndexOfObject check skips any that are gone before their turn.
  for (int I = 0; I < FActiveAnimations.Count(); ++I) {
    Playing.push_back(FActiveAnimations.ObjectAs<TLocationAnimation>(I));
  }
  for (TLocationAnimation* A : Playing) {
    if (FActiveAnimations.IndexOfObject(A) >= 0) {
      A->Update(Seconds);
    }
  }
  // Finished animations are removed backwards, so a deletion does not shift entries not yet
  // visited.
  for (int I = FActiveAnimations.Count(); I-- > 0;) {
    auto* A = FActiveAnimations.ObjectAs<TLocationAnimation>(I);
    if (A && A->IsFinished()) {
      RemoveActive(I, true);
    }
  }
  for (int I = 0; I < FObjects->Count(); ++I) {
    FObjects->ItemsReadOnly(I)->Update(AInterval);
  }
  // In the editor only animations and objects advance; the flow and OnUpdate do not run.
  if (InGameEditor()) {
    return;
  }
  TFlowChannel* Main = FFlowControl->MainChannel();
  // The main channel is refilled when empty both before the flow update and after it, and it is
  // looked up again after the update.
  if (Main && Main->Empty()) {
    FillMainChannel();
  }
  FFlowControl->Update(AInterval);
  Main = FFlowControl->MainChannel();
  if (Main && Main->Empty()) {
    FillMainChannel();
  }
  if (!OnUpdateScript.empty()) {
    // UpdateInterval is set as a global before the hook runs.
    Eval(Format("UpdateInterval = %d", {AInterval}));
    EvalHook("OnUpdate", OnUpdateScript);
  }
}

void TBaseLocation::Draw() {
  for (int I = 0; I < FObjects->Count(); ++I) {
    // Drawn flags are cleared on every object before the helper draws.
    FObjects->ItemsReadOnly(I)->Drawn = false;
  }
  FDrawHelper->Draw();
  if (!InGameEditor()) {
    TFlowChannel* Main = FFlowControl->MainChannel();
    if (Main && !Main->Empty()) {
      // The main channel's front state draws over the location, outside the editor only.
      Main->Peek()->Draw();
    }
  }
}

void TBaseLocation::BeforeObjectDraw(TGameObject* AObject) {
  TFlowChannel* Main = FFlowControl->MainChannel();
  if (Main && !Main->Empty()) {
    // The per-object hooks go to the main channel's front state, in the editor too.
    Main->Peek()->GameObjectBeforeDraw(AObject);
  }
}

void TBaseLocation::AfterObjectDraw(TGameObject* AObject) {
  TFlowChannel* Main = FFlowControl->MainChannel();
  if (Main && !Main->Empty()) {
    Main->Peek()->GameObjectAfterDraw(AObject);
  }
}

TGameObject* TBaseLocation::ObjectByID(std::string_view AID) const {
  return FObjects->GetByIDReadOnly(AID);
}

bool TBaseLocation::ListsObject(std::string_view AID) const {
  TLocationItemsPage* Page = FItemsDistribution->CurrentPage();
  // Only the current page counts.
  return Page && Page->IndexOf(AID) >= 0;
}

bool TBaseLocation::IsMasterObject(std::string_view AID) const {
  (void)AID;
  // The base location has no master objects.
  return false;
}

std::string TBaseLocation::ToolsOverflowHandler() const {
  return GetAttr("ToolsOverflowHandler").ToString();
}

void TBaseLocation::QueueSpeech(const std::string& Avatar, const std::string& Text) {
  // Without a main channel the line is dropped.
  if (TFlowChannel* Main = MC()) {
    Main->AddSpeechCue(Avatar, Text);
  }
}

void TBaseLocation::AfterObjectPick(const std::string& AObjID, int32_t AItemsLeft) {
  IPlayScreen* Screen = PlayScreen();
  // When the pick left the page empty and another page follows, the screen moves on unless it is
  // unloading. With 3 pages, index 1 advances (2 < 3) and index 2 does not.
  if (AItemsLeft == 0 &&
      FItemsDistribution->CurrentPageIndex() + 1 < FItemsDistribution->GetCount() && Screen &&
      !Screen->IsUnloading()) {
    Screen->UpdateCurrentItemsPage(true, true);
  }
  // Sender is set as a script object before the hook runs.
  Eval(ObjectLine("Sender", AObjID));
  EvalHook("OnAfterObjectPick", OnAfterObjectPickScript);
}

void TBaseLocation::GetObjectAt(const TGFlatVector& Position, TGameObject*& Obj,
                                TGameObjectDispositionType& Disposition) {
  // Searches from the topmost object down, and the first object that allows the mouse and is hit
  // wins; otherwise both outputs are reset.
  for (int I = FObjects->Count(); I-- > 0;) {
    TGameObject* O = FObjects->ItemsReadOnly(I);
    if (O->AllowMouse() && O->Hit(Position)) {
      Obj = O;
      Disposition = godtLocation;
      return;
    }
  }
  Obj = nullptr;
  Disposition = godtNone;
}

TGameObject* TBaseLocation::ObjectAt(const TGFlatVector& Position) {
  TGameObject* Obj = nullptr;
  TGameObjectDispositionType Disposition = godtNone;
  GetObjectAt(Position, Obj, Disposition);
  return Obj;
}

// --- References and copies ---------------------------------------------------------------------

bool TBaseLocation::HasReferenceTo(const TGResource* Resource) const {
  // Checks the location itself, its objects and its templates; playing clones are not checked.
  if (!Resource) {
    return false;
  }
  if (Resource == this) {
    return true;
  }
  for (int I = 0; I < FObjects->Count(); ++I) {
    if (FObjects->ItemsReadOnly(I)->HasReferenceTo(Resource)) {
      return true;
    }
  }
  for (int I = 0; I < FAnimations->Count(); ++I) {
    if (FAnimations->Items(I)->HasReferenceTo(Resource)) {
      return true;
    }
  }
  return false;
}

void TBaseLocation::BeforeRenameGameObject(const std::string& AOldName,
                                           const std::string& ANewName) {
  // Live channels in both templates and playing animations are rebound, with names compared
  // ignoring case.
  auto Rename = [&](TGAnimation* A) {
    for (int32_t I = 0; I < A->GetCount(); ++I) {
      auto* Live = TryObjectCast<TLiveGameObject>(A->GetChannel(I));
      if (Live && SameText(Live->GameObjectId(), AOldName)) {
        Live->SetGameObjectId(ANewName);
      }
    }
  };
  for (int I = 0; I < FAnimations->Count(); ++I) {
    Rename(FAnimations->Items(I));
  }
  for (int I = 0; I < FActiveAnimations.Count(); ++I) {
    Rename(FActiveAnimations.ObjectAs<TGAnimation>(I));
  }
}

void TBaseLocation::AssignTo(TGObject* Dest) const {
  // Only another location can receive the copy.
  auto* Target = TryObjectCast<TBaseLocation>(Dest);
  if (!Target) {
    NotImplementedError();
  }
  inherited::AssignTo(Dest);
  Target->ID = ID;
  Target->Name = Name;
  Target->LocationClassName = LocationClassName;
  Target->Script = Script;
  Target->OnLoadScript = OnLoadScript;
  Target->OnActivateScript = OnActivateScript;
  Target->OnAfterFadeInScript = OnAfterFadeInScript;
  Target->OnUpdateScript = OnUpdateScript;
  Target->OnAfterObjectPickScript = OnAfterObjectPickScript;
  Target->OnInteractionScript = OnInteractionScript;
  Target->Caption = Caption;
  Target->FDynProps->Assign(FDynProps);
  Target->FItemsDistribution->Assign(FItemsDistribution);
  // Objects are cloned with the target as their owner, while templates are cloned unowned and
  // pointed at the target. Playing animations and flow states are not copied here.
  Target->FObjects->Clear();
  for (int I = 0; I < FObjects->Count(); ++I) {
    auto* Copy = static_cast<TGameObject*>(FObjects->ItemsReadOnly(I)->Clone(Target));
    Target->FObjects->Add(Copy);
  }
  Target->FAnimations->Clear();
  for (int I = 0; I < FAnimations->Count(); ++I) {
    auto* Copy = static_cast<TLocationAnimation*>(FAnimations->Items(I)->Clone(nullptr));
    Copy->SetLocation(Target);
    Target->FAnimations->Add(Copy);
  }
}

// --- Files -------------------------------------------------------------------------------------

void TBaseLocation::LoadFromXML(TGResourceLibrary* Context, const TGXMLNode* Node) {
  // FIsLoading keeps each added object from rebuilding the slots. It is reset on every exit, and
  // the slots are rebuilt once at the end.
  FIsLoading = true;
  try {
    ID = Node->GetStrAttrDef("ID", "");
    if (ID.empty()) {
      // With no ID attribute, the file name without its extension is used: a URL ending in
      // "locs/Hall.xml" gives "Hall".
      ID = ChangeFileExt(ExtractFileName(FixURLSlashes(URL())), "");
    }
    Name = Node->GetStrAttrDef("Name", "");
    LocationClassName = Node->GetStrAttrDef("Class", "TLocation");
    OnLoadScript = Node->GetStrAttrDef("OnLoad", "");
    OnActivateScript = Node->GetStrAttrDef("OnActivate", "");
    OnAfterFadeInScript = Node->GetStrAttrDef("OnAfterFadeIn", "");
    OnUpdateScript = Node->GetStrAttrDef("OnUpdate", "");
    OnAfterObjectPickScript = Node->GetStrAttrDef("OnAfterObjectPick", "");
    OnInteractionScript = Node->GetStrAttrDef("OnInteractionScript", "");
    FVisitCount = Node->GetIntAttrDef("VisitCount", 0);
    Script.clear();
    for (const TGXMLNode* S : *Node->GetChilds("Script")) {
      // All Script children are joined into one text.
      Script += S->Text();
    }
    FDynProps->LoadFromXML(Node);
    // Objects are owned by the global collector when it exists, otherwise by the location.
    TGObject* ObjectOwner = GameObjectCollector ? static_cast<TGObject*>(GameObjectCollector)
                                                : static_cast<TGObject*>(this);
    for (const TGXMLNode* O : *Node->GetChilds("Object")) {
      // Guarded, so an object that fails to load is freed.
      TGObjectPtr<TGameObject> Obj(new TGameObject(nullptr));
      Obj->LoadFromXML(O);
      TGameObject* Loaded = Obj.release();
      Loaded->SetOwner(ObjectOwner);
      AddGameObject(Loaded);
    }
    FDrawHelper->Reset(FObjects->Count());
    TGXMLCollection* Items = Node->GetChilds("ItemsDistribution");
    if (Items->GetCount() > 0) {
      FItemsDistribution->LoadFromXML(Items->GetItem(0));
    }
    Caption = Node->GetStrAttrDef("Caption", "");
    // Node copies kept from an earlier load are dropped before new ones are taken.
    FreeNode(FAnimationsNode);
    FreeNode(FActiveAnimationsNode);
    if (InGameEditor()) {
      // The editor builds everything at once, with the library it loads from.
      FLoadingResLib = Context;
      FAnimationsLoaded = true;
      BuildTemplates(Node->GetChilds("Animations")->GetCount() > 0
                         ? Node->GetChilds("Animations")->GetItem(0)
                         : nullptr);
      BuildActiveAnimations(Node->GetChilds("ActiveAnimations")->GetCount() > 0
                                ? Node->GetChilds("ActiveAnimations")->GetItem(0)
                                : nullptr);
      FLoadingResLib = nullptr;
    } else {
      // Outside the editor the animation elements are kept as detached copies until Activate, and
      // Context is kept for building them then.
      FLoadingResLib = Context;
      FAnimationsLoaded = false;
      FAnimationsNode = CopyOfChild(Node, "Animations");
      FActiveAnimationsNode = CopyOfChild(Node, "ActiveAnimations");
    }
  } catch (...) {
    FIsLoading = false;
    throw;
  }
  FIsLoading = false;
  RefreshAnimations();
}

TGXMLNode* TBaseLocation::SaveToXML() const {
  TGObjectPtr<TGXMLNode> XML(new TGXMLNode("Location"));
  XML->SetStrAttrDef("ID", "", ID);
  XML->SetStrAttrDef("Name", "", Name);
  // Written for every class, the default one too: a saved location says what it is.
  XML->SetStrAttr("Class", ClassName());
  XML->SetStrAttrDef("Caption", "", Caption);
  XML->SetStrAttrDef("OnLoad", "", OnLoadScript);
  XML->SetStrAttrDef("OnActivate", "", OnActivateScript);
  XML->SetStrAttrDef("OnAfterFadeIn", "", OnAfterFadeInScript);
  XML->SetStrAttrDef("OnUpdate", "", OnUpdateScript);
  XML->SetStrAttrDef("OnAfterObjectPick", "", OnAfterObjectPickScript);
  XML->SetStrAttrDef("OnInteractionScript", "", OnInteractionScript);
  XML->SetIntAttrDef("VisitCount", 0, FVisitCount);
  // A script that is only whitespace is not written. Otherwise it goes out as CDATA with quoting
  // turned off, so its text is stored raw.
  if (!Trim(Script).empty()) {
    TGXMLNode* S = XML->AddChild("Script");
    S->SetText(CDataOf(Script));
    S->SetQuoteText(false);
  }
  FDynProps->SaveToXML(XML.get());
  if (FAnimationsLoaded) {
    TGXMLNode* Templates = XML->AddChild("Animations");
    for (int I = 0; I < FAnimations->Count(); ++I) {
      TLocationAnimation* A = FAnimations->Items(I);
      TGXMLNode* N = A->SaveToXML();
      // Templates are written under their own IDs. Playing animations are written under their list
      // key with their elapsed time, outside the editor only.
      N->SetStrAttr("ID", A->ID());
      Templates->AddNode(N);
    }
    if (!InGameEditor()) {
      TGXMLNode* Playing = XML->AddChild("ActiveAnimations");
      for (int I = 0; I < FActiveAnimations.Count(); ++I) {
        auto* A = FActiveAnimations.ObjectAs<TLocationAnimation>(I);
        TGXMLNode* N = A->SaveToXML();
        N->SetStrAttr("ID", FActiveAnimations.Get(I));
        N->SetIntAttr("ElapsedTime", A->ElapsedTime());
        Playing->AddNode(N);
      }
    }
  } else {
    // Never activated: the animations are kept as they were read.
    if (FAnimationsNode) {
      XML->AddNode(static_cast<TGXMLNode*>(FAnimationsNode->Clone(nullptr)));
    }
    if (FActiveAnimationsNode) {
      XML->AddNode(static_cast<TGXMLNode*>(FActiveAnimationsNode->Clone(nullptr)));
    }
  }
  // The items distribution is written only when it has pages.
  if (FItemsDistribution->GetCount() > 0) {
    XML->AddNode(FItemsDistribution->SaveToXML());
  }
  // The flow control's state is saved outside the editor only.
  if (!InGameEditor()) {
    XML->AddNode(FFlowControl->SaveToXML());
  }
  // Objects are written last, in draw order.
  for (int I = 0; I < FObjects->Count(); ++I) {
    XML->AddNode(FObjects->ItemsReadOnly(I)->SaveToXML());
  }
  return XML.release();
}
