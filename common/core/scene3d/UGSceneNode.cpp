/*
 * Core of the scene tree. Nodes own their children through a collection and may carry a transform
 * helper. Updates run depth-first, passing down the parent's matrix and a changed flag. Display
 * lists are singly linked, and ray traces keep the nearest hit. Trees load from and save to nested
 * "Node" elements whose Class attribute names a registered class. Links are per-node objects that
 * point at other nodes, keyed by GUID. They watch their target's destruction, are resolved by GUID
 * through RestoreLinks, and are moved from source nodes to their copies when the outermost
 * AssignTo finishes.
 */
#include "scene3d/UGSceneNode.h"

#include "base/UGRandom.h"
#include "base/UGStrUtils.h"
#include "object/UGClassBuilder.h"
#include "object/UGClassList.h"
#include "scene3d/UGSceneDisplayable.h"
#include "scene3d/UGSceneIO.h"
#include "scene3d/UGSceneTransformHelper.h"
#include "xml/UGXMLNode.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

G_IMPLEMENT_CLASS(TGSceneLink)
G_IMPLEMENT_CLASS(TGSceneNodes)
G_IMPLEMENT_CLASS(TGSceneNode)

namespace {

TGClassList<TGSceneNodeRegistryItem>& Registry() {
  // Built on first use, so registration can run before any other static setup.
  static TGClassList<TGSceneNodeRegistryItem> Items;
  return Items;
}

// Identities of nodes that code links to. They come from a generator of their own, so that
// giving a node an identity never disturbs the program's replayable generator.
TGGUID NewGUID() {
  static TGRandom Generator;
  static std::once_flag Seeded;
  static std::mutex Lock;
  // The generator is seeded once; the lock serializes callers on different threads.
  std::call_once(Seeded, [] { Generator.Randomize(); });
  std::lock_guard Guard(Lock);
  return TGGUID::Create(Generator);
}

// How deep AssignTo calls are nested on this thread: links are turned to the copies once the
// outermost copy is complete.
thread_local int AssignDepth = 0;

} // namespace

// --- Context and display list --------------------------------------------------------------------

TGSceneContext TGSceneContext::FromView(const TGMatrix& View) {
  TGSceneContext C;
  C.View = View;
  TGMatrix Inverse;
  // The camera vectors are filled in only for an invertible view; otherwise they keep
  // TGSceneContext's defaults.
  if (MatInverse(View, Inverse))
    ExtractVectorsFromViewMatrix(View, C.CameraPosition, C.CameraDirection, C.CameraRight,
                                 C.CameraUp);
  return C;
}

void TGSceneDisplayList::Append(TGSceneDisplayable* D) {
  // D's next pointer is cleared, so an item taken from an older list still ends this one;
  // appending takes constant time.
  D->FNext = nullptr;
  if (Last)
    Last->FNext = D;
  else
    First = D;
  Last = D;
}

void TGSceneDisplayList::Splice(TGSceneDisplayList& Other) {
  // Moves every item of Other to the end in constant time and leaves Other empty; an empty Other
  // changes nothing.
  if (!Other.First)
    return;
  if (Last)
    Last->FNext = Other.First;
  else
    First = Other.First;
  Last = Other.Last;
  Other.First = Other.Last = nullptr;
}

int TGSceneDisplayList::Count() const {
  // Counts by walking the list, so the cost grows with its length.
  int N = 0;
  for (const TGSceneDisplayable* D = First; D; D = D->Next())
    ++N;
  return N;
}

// --- Links ---------------------------------------------------------------------------------------

TGSceneLink::TGSceneLink(TGObject* AOwner)
    : TGObject(AOwner) {
  // The link goes to the end of its owner node's list, so links stay in construction order, which
  // AssignTo uses to pair them. An owner that is not a node keeps no list.
  if (auto* Node = dynamic_cast<TGSceneNode*>(AOwner)) {
    TGSceneLink** Slot = &Node->FLinks;
    while (*Slot)
      Slot = &(*Slot)->FNext;
    *Slot = this;
  }
}

void TGSceneLink::Destroy() {
  if (TGSceneNode* Node = OwnerNode()) {
    // The link takes itself off its owner's list before it stops watching its target.
    for (TGSceneLink** Slot = &Node->FLinks; *Slot; Slot = &(*Slot)->FNext)
      if (*Slot == this) {
        *Slot = FNext;
        break;
      }
  }
  Watch(nullptr);
  inherited::Destroy();
}

TGSceneNode* TGSceneLink::OwnerNode() const {
  return dynamic_cast<TGSceneNode*>(Owner());
}

void TGSceneLink::Watch(TGSceneNode* Node) {
  // Switching targets first drops the destroy subscription on the previous target.
  if (FPtr == Node)
    return;
  if (FPtr)
    UnSubscribe(FPtr);
  FPtr = Node;
  if (Node)
    Subscribe(TGNotification(Node, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TGSceneLink::OnTargetDestroy));
}

void TGSceneLink::OnTargetDestroy(TGObject* Sender) {
  if (Sender != FPtr)
    return;
  // A destroyed target leaves the link unassigned with an empty GUID, so Resolve then succeeds
  // with nothing to find.
  FPtr = nullptr;
  FAssigned = false;
  FGUID = TGGUID{};
}

void TGSceneLink::SetPtr(TGSceneNode* Node) {
  // The target gets a GUID if it lacks one, so the link can later be saved and resolved by it; a
  // null node clears the link.
  if (Node)
    Node->EnsureGUID();
  Watch(Node);
  FAssigned = Node != nullptr;
  FGUID = Node ? Node->GUID() : TGGUID{};
}

void TGSceneLink::SetGUID(const TGGUID& Value) {
  // Only the GUID is known now; the pointer stays null until Resolve finds the node.
  Watch(nullptr);
  FGUID = Value;
  FAssigned = true;
}

bool TGSceneLink::Resolve(TGSceneNode* Root) {
  // An unassigned link always resolves. An assigned one fails when no node in Root's subtree
  // carries its GUID, or when Root is null, and its pointer is then null.
  if (!FAssigned)
    return true;
  TGSceneNode* Target = Root ? Root->FindNodeByGUID(FGUID) : nullptr;
  Watch(Target);
  return Target != nullptr;
}

void TGSceneLink::CopyFrom(const TGSceneLink& Source) {
  // The copy first points at the source's target; RetargetLinks later moves it to the matching
  // copied node when there is one.
  Watch(Source.FPtr);
  FGUID = Source.FGUID;
  FAssigned = Source.FAssigned;
}

TGSceneNode* TGSceneNodes::GetItem(int Index) const {
  return static_cast<TGSceneNode*>(TGCollection::GetItem(Index));
}

// --- Nodes ---------------------------------------------------------------------------------------

TGSceneNode::TGSceneNode(TGObject* AOwner)
    : TGResource(AOwner)
    , FChilds(new TGSceneNodes(this)) {}

void TGSceneNode::Destroy() {
  // The callbacks are cleared before the base destruction runs.
  FOnBeforeUpdate = nullptr;
  FOnAfterUpdate = nullptr;
  inherited::Destroy();
}

void TGSceneNode::OwnedObjectDestroying(TGObject* Obj) {
  // Forgets owned parts as they are destroyed, so the members never point at freed objects.
  if (Obj == FChilds)
    FChilds = nullptr;
  if (Obj == FTransform)
    FTransform = nullptr;
  inherited::OwnedObjectDestroying(Obj);
}

void TGSceneNode::AssignTo(TGObject* Dest) const {
  auto* D = dynamic_cast<TGSceneNode*>(Dest);
  // Copying onto itself does nothing; a destination that is not a scene node goes only to the base
  // class.
  if (!D || D == this) {
    if (!D)
      inherited::AssignTo(Dest);
    return;
  }
  inherited::AssignTo(Dest);
  ++AssignDepth;
  try {
    D->FName = FName;
    D->FColor = FColor;
    D->FPolygonCullMode = FPolygonCullMode;
    D->FRenderMode = FRenderMode;
    D->FEnabled = FEnabled;
    D->FHasGUID = FHasGUID;
    // GUIDs are copied as well, so a copy and its source carry the same identities.
    D->FGUID = FGUID;
    D->FTransformLockable = FTransformLockable;
    D->FCustomRenderMode = FCustomRenderMode;
    // The copy is marked to recompute its matrices on the next UpdateTree.
    D->FForceUpdate = true;
    FreeAndNil(D->FTransform);
    if (FTransform)
      D->GetTransform()->Assign(FTransform);
    // A kind makes its links in its constructor, in the same order for every node of it.
    for (auto [S, T] = std::pair{FLinks, D->FLinks}; S && T; S = S->FNext, T = T->FNext)
      T->CopyFrom(*S);
    D->ClearChildren();
    for (int I = 0; I < ChildCount(); ++I) {
      // Each child clone runs this same method one level deeper, so links are retargeted only once
      // the whole tree has been copied.
      TGObjectPtr<TGSceneNode> C(static_cast<TGSceneNode*>(CloneObject(*Child(I), nullptr)));
      D->AddChild(C.release());
    }
  } catch (...) {
    // The depth is restored before rethrowing, so a failed copy does not hold back retargeting for
    // later copies on this thread.
    --AssignDepth;
    throw;
  }
  if (--AssignDepth == 0) {
    std::vector<const TGSceneNode*> From;
    std::vector<TGSceneNode*> To;
    D->CollectLinkTargets(this, From, To);
    D->RetargetLinks(From, To);
  }
}

void TGSceneNode::CollectLinkTargets(const TGSceneNode* Source,
                                     std::vector<const TGSceneNode*>& From,
                                     std::vector<TGSceneNode*>& To) {
  // Source nodes are paired with their copies by child index, down to the shorter child list at
  // each level.
  From.push_back(Source);
  To.push_back(this);
  const int N = std::min(ChildCount(), Source->ChildCount());
  for (int I = 0; I < N; ++I)
    Child(I)->CollectLinkTargets(Source->Child(I), From, To);
}

void TGSceneNode::RetargetLinks(const std::vector<const TGSceneNode*>& From,
                                const std::vector<TGSceneNode*>& To) {
  std::unordered_map<const TGSceneNode*, TGSceneNode*> Map;
  Map.reserve(From.size());
  for (size_t I = 0; I < From.size(); ++I)
    Map.emplace(From[I], To[I]);
  // Only links that point at a node inside the copied source tree are moved to its copy; null
  // links and targets outside it are left as they are.
  for (TGSceneNode* Node : To)
    for (TGSceneLink* L = Node->FLinks; L; L = L->FNext)
      if (auto It = Map.find(L->FPtr); L->FPtr && It != Map.end())
        L->Watch(It->second);
}

void TGSceneNode::SetEnabled(bool Value) {
  // A disabled node skips UpdateTree, so turning it back on forces its matrices to be recomputed.
  if (Value && !FEnabled)
    FForceUpdate = true;
  FEnabled = Value;
}

void TGSceneNode::SetGUID(const TGGUID& Value) {
  FGUID = Value;
  FHasGUID = true;
}

void TGSceneNode::EnsureGUID() {
  if (FHasGUID)
    return;
  TGSceneNode* Top = TopNode();
  TGGUID G;
  // Draws again until no node in the whole tree, from its top, already has that GUID.
  do {
    G = NewGUID();
  } while (Top->FindNodeByGUID(G));
  SetGUID(G);
}

// --- The tree ------------------------------------------------------------------------------------

void TGSceneNode::AddChild(TGSceneNode* Node) {
  if (!Node)
    return;
  // A node that is already a child is moved to the end of the list instead of being added twice; a
  // null node is ignored.
  if (Node->FParent == this) {
    // Already a child: it becomes the last one.
    FChilds->Extract(Node);
    FChilds->Add(Node);
    return;
  }
  Node->SetParent(this);
}

void TGSceneNode::SetParent(TGSceneNode* Parent) {
  if (Parent == FParent)
    return;
  // Placing a node under itself or under one of its descendants would make a cycle.
  if (Parent && (Parent == this || IsAncestorOf(Parent)))
    throw Error("A scene node cannot be placed below itself");
  // Leaving the old collection (as its owner) takes it off the old list.
  SetOwner(Parent ? Parent->FChilds : nullptr);
  FParent = Parent;
  if (Parent)
    Parent->FChilds->Add(this);
  FForceUpdate = true;
}

bool TGSceneNode::IsAncestorOf(const TGSceneNode* Node) const {
  // The walk starts at Node's parent, so a node is never its own ancestor.
  for (const TGSceneNode* N = Node ? Node->FParent : nullptr; N; N = N->FParent)
    if (N == this)
      return true;
  return false;
}

TGSceneNode* TGSceneNode::TopNode() {
  TGSceneNode* N = this;
  while (N->FParent)
    N = N->FParent;
  return N;
}

TGSceneNode* TGSceneNode::FindNode(std::string_view AName) {
  // Searches depth-first, in pre-order, and returns the first match.
  if (FName == AName)
    return this;
  for (int I = 0; I < ChildCount(); ++I)
    if (TGSceneNode* Found = Child(I)->FindNode(AName))
      return Found;
  return nullptr;
}

TGSceneNode* TGSceneNode::FindNodeByGUID(const TGGUID& Value) {
  if (FHasGUID && FGUID == Value)
    return this;
  for (int I = 0; I < ChildCount(); ++I)
    if (TGSceneNode* Found = Child(I)->FindNodeByGUID(Value))
      return Found;
  return nullptr;
}

void TGSceneNode::ClearChildren() {
  // Frees the children from the last one back to the first.
  while (ChildCount() > 0)
    Child(ChildCount() - 1)->Free();
}

// --- Placement -----------------------------------------------------------------------------------

TGSceneTransformHelper* TGSceneNode::GetTransform() {
  if (!FTransform) {
    // The helper is made on first use, and the node is marked so its new matrix gets computed.
    FTransform = new TGSceneTransformHelper(this);
    FForceUpdate = true;
  }
  return FTransform;
}

const TGMatrix* TGSceneNode::OwnMatrix() const {
  return FTransform ? FTransform->PMatrix() : nullptr;
}

const TGMatrix& TGSceneNode::GetWorldMatrix() const {
  // Returns the matrix of the nearest node, from this one upward, that has a transform; with none,
  // it returns the identity.
  for (const TGSceneNode* N = this; N; N = N->FParent)
    if (const TGMatrix* M = N->OwnMatrix())
      return *M;
  return MatIdentity;
}

// --- Update and display list ---------------------------------------------------------------------

void TGSceneNode::UpdateTree(const TGMatrix& ParentMatrix, bool ParentChanged, float DeltaTime) {
  if (!FEnabled)
    return;
  // A forced update counts as a parent change, so it reaches all of the node's descendants.
  ParentChanged = ParentChanged || FForceUpdate;
  FForceUpdate = false;
  if (FOnBeforeUpdate)
    FOnBeforeUpdate(this, DeltaTime);
  PreUpdate(DeltaTime);
  if (FTransform) {
    // Children take this node's matrix when it has a transform, and the parent's matrix otherwise.
    const bool Changed = FTransform->Update(ParentMatrix, ParentChanged);
    UpdateChildren(FTransform->Matrix(), Changed, DeltaTime);
  } else {
    UpdateChildren(ParentMatrix, ParentChanged, DeltaTime);
  }
  PostUpdate(DeltaTime);
  if (FOnAfterUpdate)
    FOnAfterUpdate(this, DeltaTime);
}

void TGSceneNode::UpdateChildren(const TGMatrix& Matrix, bool Changed, float DeltaTime) {
  for (int I = 0; I < ChildCount(); ++I)
    Child(I)->UpdateTree(Matrix, Changed, DeltaTime);
}

void TGSceneNode::BuildDisplayList(TGSceneDisplayList& List, TGSceneState State,
                                   TGSceneContext& Context) {
  // State is passed by value, so one child's settings never reach its siblings.
  if (!FEnabled)
    return;
  ApplyParams(State, Context);
  AddToDisplayList(List, State, Context);
  BuildChildren(List, State, Context);
}

void TGSceneNode::ApplyParams(TGSceneState& State, TGSceneContext& Context) {
  (void)Context;
  // Render mode, culling and colour are inherited unless the node sets its own; a white colour
  // leaves State's colour unchanged.
  if (const TGMatrix* M = OwnMatrix())
    State.PMatrix = M;
  if (FRenderMode != rmParent) {
    State.RenderMode = FRenderMode;
    if (FRenderMode == rmCustom)
      State.PCustomRenderMode = &FCustomRenderMode;
  }
  if (FPolygonCullMode != cmParent)
    State.PolygonCullMode = FPolygonCullMode;
  if (uint32_t(FColor) != 0xFFFFFFFFu)
    State.Color = State.Color * FColor;
}

void TGSceneNode::AddToDisplayList(TGSceneDisplayList& List, const TGSceneState& State,
                                   TGSceneContext& Context) {
  (void)List;
  (void)State;
  (void)Context;
}

void TGSceneNode::BuildChildren(TGSceneDisplayList& List, const TGSceneState& State,
                                TGSceneContext& Context) {
  for (int I = 0; I < ChildCount(); ++I)
    Child(I)->BuildDisplayList(List, State, Context);
}

// --- Ray tracing ---------------------------------------------------------------------------------

bool PointAndNormalToSpace(const TGMatrix& W, const TGVector& Point, const TGVector& Dir,
                           TGVector& LocalPoint, TGVector& LocalDir) {
  // Each axis row is projected and divided by its squared length, which inverts the matrix when
  // the rows are orthogonal. For example, the row (2,0,0) with a point 6 along X gives 6*2/4 = 3.
  // A degenerate or NaN axis, or a local direction that comes out zero, gives false.
  const TGVector P = Point - W.GetOrigin();
  float Local[2][3];
  for (int Row = 0; Row < 3; ++Row) {
    const TGVector Axis{W.M[Row][0], W.M[Row][1], W.M[Row][2]};
    const float Square = VecDotProduct(Axis, Axis);
    if (!(Square > 1e-12f))
      return false;
    Local[0][Row] = VecDotProduct(P, Axis) / Square;
    Local[1][Row] = VecDotProduct(Dir, Axis) / Square;
  }
  LocalPoint = TGVector{Local[0][0], Local[0][1], Local[0][2]};
  LocalDir = VecNormalizeSafe(TGVector{Local[1][0], Local[1][1], Local[1][2]});
  return !(LocalDir == VecZero);
}

void PointAndNormalFromSpace(const TGMatrix& W, const TGVector& LocalPoint,
                             const TGVector& LocalNormal, TGVector& Point, TGVector& Normal) {
  // The point goes through the full transform; the normal is transformed and then normalized.
  Point = Vec3TransformCoord(LocalPoint, W);
  Normal = VecNormalizeSafe(Vec3TransformNormal(LocalNormal, W));
}

TGSceneNode* TGSceneNode::TraceTree(const TGVector& RayOrig, const TGVector& RayDir,
                                    TGVector& Contact, TGVector& Normal) {
  // A disabled or untraceable node hides its whole subtree from the trace.
  if (!FEnabled || !Traceable())
    return nullptr;
  TGSceneNode* Best = nullptr;
  float BestKey = 0;
  TGVector P;
  TGVector N;
  if (SelfTrace(RayOrig, RayDir, P, N)) {
    Best = this;
    // Hits are ranked by the contact's projection onto RayDir; the origin adds the same constant
    // to every key, so it is left out. A tie keeps the earlier hit, checking the node before its
    // children and children in list order.
    BestKey = VecDotProduct(P, RayDir);
    Contact = P;
    Normal = N;
  }
  for (int I = 0; I < ChildCount(); ++I) {
    TGSceneNode* Hit = Child(I)->TraceTree(RayOrig, RayDir, P, N);
    if (!Hit)
      continue;
    const float Key = VecDotProduct(P, RayDir);
    if (!Best || Key < BestKey) {
      Best = Hit;
      BestKey = Key;
      Contact = P;
      Normal = N;
    }
  }
  return Best;
}

bool TGSceneNode::SelfTrace(const TGVector& RayOrig, const TGVector& RayDir, TGVector& Contact,
                            TGVector& Normal) {
  TGVector Min;
  TGVector Max;
  GetAvgBBox(Min, Max);
  // By default the node is traced as the box from GetAvgBBox.
  return TraceBox(Min, Max, RayOrig, RayDir, Contact, Normal);
}

bool TGSceneNode::TraceBox(const TGVector& Min, const TGVector& Max, const TGVector& RayOrig,
                           const TGVector& RayDir, TGVector& Contact, TGVector& Normal) {
  const TGVector Size = Max - Min;
  // A box smaller than 0.001 on every axis is never hit; for the base node's zero box this means
  // no hit at all.
  if (std::fabs(Size.X) < 0.001f && std::fabs(Size.Y) < 0.001f && std::fabs(Size.Z) < 0.001f)
    return false;
  const TGMatrix& W = GetWorldMatrix();
  TGVector O;
  TGVector D;
  if (!PointAndNormalToSpace(W, RayOrig, RayDir, O, D))
    return false;
  TGVector P;
  TGVector N;
  if (!BoxTrace(Box(Min, Max), O, D, P, N))
    return false;
  PointAndNormalFromSpace(W, P, N, Contact, Normal);
  return true;
}

void TGSceneNode::GetAvgBBox(TGVector& Min, TGVector& Max) {
  Min = VecZero;
  Max = VecZero;
}

// --- Files ---------------------------------------------------------------------------------------

void TGSceneNode::LoadAttributes(TGResourceLibrary* Context, const TGXMLNode* Node) {
  (void)Context;
  // Attributes that are missing fall back to defaults. The transform is dropped and rebuilt only
  // from the first Transform element, when there is one.
  FName = Node->GetStrAttrDef("Name", "");
  FColor = ReadSceneColor(Node, "Color", 0xFFFFFFFFu);
  FPolygonCullMode = Node->HasAttr("PolygonCullMode")
                         ? CullModeFromString(Node->GetStrAttr("PolygonCullMode"))
                         : cmParent;
  FRenderMode =
      Node->HasAttr("RenderMode") ? RenderModeFromString(Node->GetStrAttr("RenderMode")) : rmParent;
  FHasGUID = Node->HasAttr("GUID");
  FGUID = FHasGUID ? ReadSceneGUID(Node, "GUID") : TGGUID{};
  FEnabled = ReadSceneBool(Node, "Enabled", true);
  TGXMLCollection* Transforms = Node->GetChilds("Transform");
  FreeAndNil(FTransform);
  if (Transforms->GetCount() > 0)
    GetTransform()->LoadFromXML(Transforms->GetItem(0));
  FForceUpdate = true;
}

void TGSceneNode::SaveAttributes(TGXMLNode* Node) const {
  // Only values that differ from the defaults are written out.
  Node->SetStrAttrDef("Name", "", FName);
  WriteSceneColor(Node, "Color", 0xFFFFFFFFu, FColor);
  if (FPolygonCullMode != cmParent)
    Node->SetStrAttr("PolygonCullMode", CullModeToString(FPolygonCullMode));
  if (FRenderMode != rmParent)
    Node->SetStrAttr("RenderMode", RenderModeToString(FRenderMode));
  if (FHasGUID)
    Node->SetStrAttr("GUID", FGUID.ToString());
  Node->SetBoolAttrDef("Enabled", true, FEnabled);
  if (FTransform)
    Node->AddNode(FTransform->SaveToXML());
}

void TGSceneNode::LoadFromXML(TGResourceLibrary* Context, const TGXMLNode* Node) {
  // The old children go first; this node takes its attributes from Node, and each "Node" element
  // becomes a child at depth 1.
  ClearChildren();
  LoadAttributes(Context, Node);
  LoadChildren(Context, Node, 0);
}

void TGSceneNode::LoadChildren(TGResourceLibrary* Context, const TGXMLNode* Node, int Depth) {
  for (const TGXMLNode* Element : *Node->GetChilds("Node"))
    AddChild(LoadTreeFromXML(Context, Element, Depth + 1));
}

TGSceneNode* TGSceneNode::LoadTreeFromXML(TGResourceLibrary* Context, const TGXMLNode* Element,
                                          int Depth) {
  // Recursion stops with an error once the nesting goes past CMaxDepth.
  if (Depth > CMaxDepth)
    throw Error("Scene nodes are nested deeper than %d levels", CMaxDepth);
  const std::string ClassName = Element->GetStrAttrDef("Class", "");
  const TGClass Class = FindRegisteredClass(ClassName);
  // The class is looked up by name, ignoring case; an unknown class, or one that cannot be
  // created, is an error.
  if (!Class || !Class->CanCreate())
    throw Error("Unknown scene node class: %s", ClassName);
  // The new node stays in TGObjectPtr until it and its subtree have loaded.
  TGObjectPtr<TGSceneNode> Node(static_cast<TGSceneNode*>(Class->CreateInstance(nullptr)));
  Node->LoadAttributes(Context, Element);
  Node->LoadChildren(Context, Element, Depth);
  return Node.release();
}

TGXMLNode* TGSceneNode::SaveToXML() const {
  return SaveTreeToXML();
}

TGXMLNode* TGSceneNode::SaveTreeToXML() const {
  TGObjectPtr<TGXMLNode> Node(new TGXMLNode("Node"));
  // The class name written here is what LoadTreeFromXML looks up in the registry.
  Node->SetStrAttr("Class", ClassName());
  SaveAttributes(Node.get());
  for (int I = 0; I < ChildCount(); ++I)
    Node->AddNode(Child(I)->SaveTreeToXML());
  return Node.release();
}

void TGSceneNode::RestoreLinks(TGSceneNode* Root) {
  // Every link in the subtree is resolved against Root, and the first one that fails throws an
  // error naming its node's class.
  for (TGSceneLink* L = FLinks; L; L = L->FNext)
    if (!L->Resolve(Root))
      throw Error("Broken link in " + ClassName());
  for (int I = 0; I < ChildCount(); ++I)
    Child(I)->RestoreLinks(Root);
}

// --- Registry ------------------------------------------------------------------------------------

void TGSceneNode::RegisterClass(TGClass AClass, std::string_view EditorName, int EditorIconIndex) {
  // A null class, or a name already registered (ignoring case), is ignored, so the first
  // registration stays.
  if (!AClass || FindRegisteredClass(AClass->Name))
    return;
  Registry().Add(TGSceneNodeRegistryItem{AClass, std::string(EditorName), EditorIconIndex});
}

const std::vector<TGSceneNodeRegistryItem>& TGSceneNode::ClassRegistry() {
  return Registry().Items();
}

TGClass TGSceneNode::FindRegisteredClass(std::string_view AName) {
  return Registry().FindClass(AName, TGNameMatch::IgnoringCase);
}

void TGSceneNode::UnregisterClasses() {
  Registry().Clear();
}
