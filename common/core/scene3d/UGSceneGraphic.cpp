/*
 * Scene nodes that show a graphic resource. The base class holds a counted reference on the source
 * graphic and subscribes to its change and destroy notifications. It keeps a private clone, the
 * instance, which is rebuilt whenever the source changes. Each update advances the instance by
 * scaled time: a model goes through its current named animation in whole milliseconds, with
 * optional looping, and any other graphic through Update. The 3D kind draws the instance and
 * measures the model's box. The 2D kind draws it as a picture that can be turned toward the
 * camera, then flushes the sprite batch.
 */
#include "scene3d/UGSceneGraphic.h"

#include "drawables/UGSprite.h"
#include "object/UGClassBuilder.h"
#include "scene3d/UGModel.h"
#include "scene3d/UGModelAnimation.h"
#include "scene3d/UGSceneIO.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <cmath>
#include <limits>

G_IMPLEMENT_CLASS(TGSceneBaseGraphic)
G_IMPLEMENT_CLASS(TGSceneGraphic3D)
G_IMPLEMENT_CLASS(TGSceneGraphic2D)

namespace {

// Seconds as whole milliseconds, rounded half to even and kept inside 64 bits.
int64_t Milliseconds(double Seconds) {
  // For example, 0.0125 seconds is 12.5 ms and rounds to 12. NaN fails both comparisons and comes
  // back as the negative limit.
  const double Ms = std::nearbyint(Seconds * 1000);
  if (!(Ms > -9e18 && Ms < 9e18))
    return Ms > 0 ? INT64_C(9000000000000000000) : INT64_C(-9000000000000000000);
  return static_cast<int64_t>(Ms);
}

// Whether the object is an animation or built on one. Animations lie in the layer above the
// scene graph, so their class is recognised through the class facility by its name.
bool IsAnimation(const TGObject* Obj) {
  // The walk follows the class parents upward from the object's own class; a null object gives
  // false.
  for (TGClass C = Obj ? Obj->ClassType() : nullptr; C; C = C->Parent) {
    if (C->Name == "TGAnimation") {
      return true;
    }
  }
  return false;
}

} // namespace

// --- Base ----------------------------------------------------------------------------------------

void TGSceneBaseGraphic::Destroy() {
  // The reference on the source graphic is dropped before the private instance is freed.
  ReleaseGraphic();
  FreeAndNil(FInstance);
  inherited::Destroy();
}

void TGSceneBaseGraphic::AssignTo(TGObject* Dest) const {
  inherited::AssignTo(Dest);
  auto* D = dynamic_cast<TGSceneBaseGraphic*>(Dest);
  if (!D || D == this)
    return;
  D->FTimeScale = FTimeScale;
  D->FTimeOffset = FTimeOffset;
  D->FAnimation = FAnimation;
  D->FLooped = FLooped;
  // SetGraphic returns early when the same graphic already has an instance; clearing first makes D
  // build a fresh instance with the fields just copied.
  D->SetGraphic(nullptr); // the copy makes an instance of its own
  D->SetGraphic(FGraphic);
}

void TGSceneBaseGraphic::LoadAttributes(TGResourceLibrary* Context, const TGXMLNode* Node) {
  inherited::LoadAttributes(Context, Node);
  // The animation and time fields are read before the graphic is set, because building the
  // instance sets it up with them.
  FAnimation = Node->GetStrAttrDef("Animation", "");
  FLooped = ReadSceneBool(Node, "Looped", false);
  FTimeScale = ReadSceneFloat(Node, "TimeScale", 1);
  FTimeOffset = ReadSceneFloat(Node, "TimeOffset", 0);
  SetGraphic(nullptr); // a new instance with the values just read, also of the same graphic
  SetGraphic(dynamic_cast<TGGraphic*>(XMLResource(Context, Node, "Graphic")));
}

void TGSceneBaseGraphic::SaveAttributes(TGXMLNode* Node) const {
  inherited::SaveAttributes(Node);
  if (FGraphic && !FGraphic->URL().empty())
    Node->SetStrAttr("Graphic", FGraphic->URL());
  Node->SetStrAttrDef("Animation", "", FAnimation);
  Node->SetBoolAttrDef("Looped", false, FLooped);
  WriteSceneFloat(Node, "TimeScale", 1, FTimeScale);
  WriteSceneFloat(Node, "TimeOffset", 0, FTimeOffset);
}

void TGSceneBaseGraphic::SetGraphic(TGGraphic* Value) {
  // The only early returns are the same graphic with an instance already built, or null on both
  // sides; the same graphic without an instance gets one.
  if (Value == FGraphic && (FInstance || !Value))
    return;
  ReleaseGraphic();
  FGraphic = Value;
  if (Value) {
    Value->AddRef();
    Subscribe(TGNotification(Value, &TGResource::NotifyChange),
              TGNotifyEvent(this, &TGSceneBaseGraphic::OnGraphicChange));
    Subscribe(TGNotification(Value, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TGSceneBaseGraphic::OnGraphicDestroy));
  }
  // Runs on every change of graphic, including to null, which frees the old instance.
  MakeInstance();
}

void TGSceneBaseGraphic::ReleaseGraphic() {
  if (!FGraphic)
    return;
  TGGraphic* Old = FGraphic;
  // The field is cleared first, so nothing called during the unsubscribe or release sees the old
  // graphic as current.
  FGraphic = nullptr;
  UnSubscribe(Old);
  Old->Release();
}

void TGSceneBaseGraphic::OnGraphicChange(TGObject* Sender) {
  if (Sender == FGraphic)
    MakeInstance();
}

void TGSceneBaseGraphic::OnGraphicDestroy(TGObject* Sender) {
  if (Sender != FGraphic)
    return;
  // The graphic is going away, so it is forgotten without Release; the rebuild then frees the
  // instance and leaves none.
  FGraphic = nullptr;
  MakeInstance();
}

void TGSceneBaseGraphic::MakeInstance() {
  FreeAndNil(FInstance);
  // The generation count goes up on every rebuild, even one that leaves no instance. The kind
  // flags are cached here for ModelInstance.
  ++FInstanceGeneration;
  FIsTGModel = dynamic_cast<TGModel*>(FGraphic) != nullptr;
  FIsTGAnimation = IsAnimation(FGraphic);
  if (!FGraphic)
    return;
  FInstance = static_cast<TGGraphic*>(CloneObject(*FGraphic, nullptr));
  SetupInstance();
}

TGModel* TGSceneBaseGraphic::ModelInstance() const {
  return FIsTGModel ? static_cast<TGModel*>(FInstance) : nullptr;
}

void TGSceneBaseGraphic::SetAnimation(std::string_view Value) {
  FAnimation = Value;
  if (FInstance)
    SetupInstance();
}

void TGSceneBaseGraphic::SetupInstance() {
  // The current animation is chosen by name, and an unknown name leaves the model without one. A
  // positive FTimeOffset, in seconds, then moves the new instance ahead; zero or negative offsets
  // do nothing.
  if (TGModel* Model = ModelInstance()) {
    TGModelAnimation* A = Model->Animations()->Find(FAnimation, false);
    Model->SetCurrentAnimation(A);
    if (A)
      A->SetElapsedTime(0);
    if (FTimeOffset > 0)
      AdvanceModel(Model, Milliseconds(FTimeOffset));
  } else if (FTimeOffset > 0) {
    FInstance->Update(FTimeOffset);
  }
}

void TGSceneBaseGraphic::AdvanceModel(TGModel* Model, int64_t Ms) {
  TGCustomModelAnimation* A = Model->CurrentAnimation();
  if (!A)
    return;
  // Worked example: a looped animation with Total 1000 and elapsed 900, advanced by 250, gives
  // 1150 and then 150. Without looping the time keeps growing up to the int32 limit.
  int64_t T = std::clamp<int64_t>(A->ElapsedTime() + Ms, std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max());
  const int32_t Total = A->GetTotalTime();
  if (FLooped && Total > 0 && T >= Total)
    T -= Total;
  A->SetElapsedTime(static_cast<int32_t>(T));
  // Updating with zero time applies the animation at the elapsed time just set.
  Model->Update(0); // applies the animation at its time and skins
}

void TGSceneBaseGraphic::PreUpdate(float DeltaTime) {
  if (!FInstance)
    return;
  // Time is scaled by FTimeScale. Models advance in whole milliseconds through their animation;
  // other graphics take the scaled seconds directly.
  if (TGModel* Model = ModelInstance())
    AdvanceModel(Model, Milliseconds(double{DeltaTime} * FTimeScale));
  else
    FInstance->Update(DeltaTime * FTimeScale);
}

// --- 3D ------------------------------------------------------------------------------------------

void TGSceneGraphic3D::AssignTo(TGObject* Dest) const {
  inherited::AssignTo(Dest); // the copy measures its own instance
}

void TGSceneGraphic3D::SetupInstance() {
  // The model is updated before measuring, so the box fits its pose at setup time. With no model,
  // or when CalcBBox fails, the box stays zero.
  inherited::SetupInstance();
  FModelMins = FModelMaxs = VecZero;
  if (TGModel* Model = ModelInstance()) {
    Model->Update(0);
    if (!Model->CalcBBox(FModelMins, FModelMaxs))
      FModelMins = FModelMaxs = VecZero;
  }
}

void TGSceneGraphic3D::Draw(TGSceneContext& Context) {
  (void)Context;
  if (FInstance)
    FInstance->Draw();
}

void TGSceneGraphic3D::GetAvgBBox(TGVector& Min, TGVector& Max) {
  // Without an instance the box is zero, and TraceBox treats that as nothing to hit.
  Min = FInstance ? FModelMins : VecZero;
  Max = FInstance ? FModelMaxs : VecZero;
}

bool TGSceneGraphic3D::SelfTrace(const TGVector& RayOrig, const TGVector& RayDir, TGVector& Contact,
                                 TGVector& Normal) {
  TGModel* Model = ModelInstance();
  if (!Model)
    return inherited::SelfTrace(RayOrig, RayDir, Contact, Normal);
  // A hidden model is never hit.
  if (!FVisible)
    return false;
  const TGMatrix& W = GetWorldMatrix();
  TGVector O;
  TGVector D;
  std::string Mesh;
  float Distance = 0;
  // The ray is brought into the node's space. The hit distance is measured along the normalized
  // local direction and then mapped back to world space. The normal given is the reversed ray
  // direction, not the surface normal.
  if (!PointAndNormalToSpace(W, RayOrig, RayDir, O, D) || !Model->Intersects(O, D, Mesh, Distance))
    return false;
  PointAndNormalFromSpace(W, O + D * Distance, -D, Contact, Normal);
  return true;
}

// --- 2D ------------------------------------------------------------------------------------------

void TGSceneGraphic2D::AssignTo(TGObject* Dest) const {
  inherited::AssignTo(Dest);
  auto* D = dynamic_cast<TGSceneGraphic2D*>(Dest);
  if (!D || D == this)
    return;
  D->FPivotX = FPivotX;
  D->FPivotY = FPivotY;
  D->FAlignment = FAlignment;
}

void TGSceneGraphic2D::LoadAttributes(TGResourceLibrary* Context, const TGXMLNode* Node) {
  inherited::LoadAttributes(Context, Node);
  FPivotX = ReadSceneFloat(Node, "PivotX", 0);
  FPivotY = ReadSceneFloat(Node, "PivotY", 0);
  // A missing Alignment attribute means alNone.
  FAlignment =
      Node->HasAttr("Alignment") ? AlignmentFromString(Node->GetStrAttr("Alignment")) : alNone;
}

void TGSceneGraphic2D::SaveAttributes(TGXMLNode* Node) const {
  inherited::SaveAttributes(Node);
  WriteSceneFloat(Node, "PivotX", 0, FPivotX);
  WriteSceneFloat(Node, "PivotY", 0, FPivotY);
  if (FAlignment != alNone)
    Node->SetStrAttr("Alignment", AlignmentToString(FAlignment));
}

TGMatrix TGSceneGraphic2D::BillboardMatrix(const TGSceneContext& Context) const {
  const TGMatrix& W = *FState.PMatrix;
  // Without alignment the node's own world matrix is used as it is.
  if (FAlignment == alNone)
    return CMat2DTo3D * W;
  TGMatrix Turn = W; // the node's turning and scaling, without its place
  // Clearing the translation row keeps only the node's turning and scaling; the position goes into
  // the Facing row below instead.
  Turn.M[3][0] = Turn.M[3][1] = Turn.M[3][2] = 0;
  const TGVector Back = -Context.CameraDirection;
  const TGVector Right = Context.CameraRight;
  // Oriented pictures take the camera's up; other alignments keep world Z as up.
  const TGVector Up = FAlignment == alOriented ? Context.CameraUp : TGVector{0, 0, 1};
  const TGVector T = W.GetOrigin();
  const TGMatrix Facing{{{Back.X, Back.Y, Back.Z, 0},
                         {Right.X, Right.Y, Right.Z, 0},
                         {Up.X, Up.Y, Up.Z, 0},
                         {T.X, T.Y, T.Z, 1}}};
  return CMat2DTo3D * Turn * Facing;
}

void TGSceneGraphic2D::Draw(TGSceneContext& Context) {
  if (!FInstance)
    return;
  // The guard restores the matrix state when Draw returns, so the flush below still runs with this
  // world matrix.
  TGDeviceStateGuard Guard(TGDeviceStateMask{bMatrix});
  GD->SetMatrixByType(mWorld, BillboardMatrix(Context));
  FInstance->Draw(0, 0, FPivotX, FPivotY, 0, 1, 1);
  // Pictures wait in the sprite batch; they must be drawn in the scene's states.
  if (TGSprite::Batch)
    TGSprite::Batch->Flush();
}

void TGSceneGraphic2D::GetAvgBBox(TGVector& Min, TGVector& Max) {
  if (!FInstance) {
    Min = Max = VecZero;
    return;
  }
  const float W = FInstance->Width();
  const float H = FInstance->Height();
  if (FAlignment == alNone) {
    // The flat box lies in the X = 0 plane, with Y across the width and Z across the height,
    // shifted by the pivot. For example, width 100 with PivotX 0.25 spans Y from -25 to 75.
    Min = TGVector{0, -W * FPivotX, -(1 - FPivotY) * H};
    Max = TGVector{0, (1 - FPivotX) * W, FPivotY * H};
    return;
  }
  // An aligned picture turns with the camera, so its box is a cube of the largest half-extent. For
  // example, W 100, H 40 and pivots 0.25 and 0.5 give E 75.
  const float E = std::max({W * FPivotX, W * (1 - FPivotX), H * FPivotY, H * (1 - FPivotY)});
  Max = TGVector{E, E, E};
  Min = -Max;
}
