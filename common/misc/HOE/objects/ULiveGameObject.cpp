/*
 * Animation channel that takes a game object from the location its animation plays in and, on each
 * update, sets that object's place, size, angle, colour, visibility, mouse use and picture from
 * keyed sequences at the channel's elapsed time. The object is found lazily by ID and cached. The
 * channel subscribes to the object's destruction so the cache is cleared when the object goes.
 * Positions and pivots follow the SmoothMove switch, the angle follows SmoothRotation, and sizes
 * follow SmoothSizing. Defaults for every sequence load from and save to the channel's XML node.
 */
#include "objects/ULiveGameObject.h"

#include "animation/UGAnimation.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectCollection.h"
#include "ports/UActivePlayer.h"
#include "ports/UPlayLocation.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <cmath>

G_IMPLEMENT_CLASS(TLiveGameObject)

TLiveGameObject::TLiveGameObject(TGObject* AOwner)
    : TGChannel(AOwner) {
  // Each switch is created before the envelopes that take it, since those envelopes receive it at
  // construction.
  SetVar(FSmoothMove, new TGBoolSeq("SmoothMove", TGVariant(false)));
  SetVar(FX, new TGRealEnv("X", 0, FSmoothMove, false));
  SetVar(FY, new TGRealEnv("Y", 0, FSmoothMove, false));
  SetVar(FPivotX, new TGRealEnv("PivotX", 0, FSmoothMove, false));
  SetVar(FPivotY, new TGRealEnv("PivotY", 0, FSmoothMove, false));
  SetVar(FSmoothRotation, new TGBoolSeq("SmoothRotation", TGVariant(false)));
  SetVar(FAngle, new TGRealEnv("Angle", 0, FSmoothRotation, false));
  SetVar(FSmoothSizing, new TGBoolSeq("SmoothSizing", TGVariant(false)));
  SetVar(FWidth, new TGRealEnv("Width", 0, FSmoothSizing, false));
  SetVar(FHeight, new TGRealEnv("Height", 0, FSmoothSizing, false));
  SetVar(FVisibleSeq, new TGBoolSeq("Visible", TGVariant(true)));
  SetVar(FAllowMouse, new TGBoolSeq("AllowMouse", TGVariant(true)));
  SetVar(FGfxURL, new TGStringSeq("GfxURL", TGVariant(std::string())));
  SetVar(FAlpha, new TGRealEnv("Alpha", 0, nullptr, true));
  SetVar(FColor, new TGColorEnv("Color"));
}

void TLiveGameObject::Publish(TGClassBuilder<TLiveGameObject>& B) {
  B.Property("GameObjectId", &TLiveGameObject::GameObjectId, &TLiveGameObject::SetGameObjectId)
      .Property("GameObject", &TLiveGameObject::GameObject);
}

void TLiveGameObject::LinkCurves() {
  // Alpha and Color have no switch and are not relinked.
  FX->SetCurved(FSmoothMove);
  FY->SetCurved(FSmoothMove);
  FPivotX->SetCurved(FSmoothMove);
  FPivotY->SetCurved(FSmoothMove);
  FAngle->SetCurved(FSmoothRotation);
  FWidth->SetCurved(FSmoothSizing);
  FHeight->SetCurved(FSmoothSizing);
}

void TLiveGameObject::AssignTo(TGObject* Dest) const {
  inherited::AssignTo(Dest);
  if (auto* D = TryObjectCast<TLiveGameObject>(Dest)) {
    // The curves are relinked after the inherited copy, so the destination's envelopes follow its
    // own switches.
    D->LinkCurves();
    // A different ID drops the destination's cached object.
    D->SetGameObjectId(FGameObjectId);
  }
}

IPlayLocation* TLiveGameObject::Location() const {
  // In the game editor the player's current location takes precedence over the animation's own.
  if (IPlayLocation* Edited = InGameEditor() ? PlayerPlayLocation() : nullptr) {
    return Edited;
  }
  // An animation that is not an ILocationAnimation gives no location, and so no object.
  auto* A = dynamic_cast<const ILocationAnimation*>(Animation());
  return A ? A->PlayLocation() : nullptr;
}

void TLiveGameObject::SetGameObjectId(std::string_view Value) {
  if (Value != FGameObjectId) {
    // Only a real change drops the cache. The new object is looked up on the next GameObject call.
    Forget();
    FGameObjectId = Value;
  }
}

void TLiveGameObject::Forget() {
  if (FGameObject) {
    // The destroy subscription is dropped with the cache, so a freed object cannot call back into
    // a stale link.
    UnSubscribe(FGameObject);
    FGameObject = nullptr;
  }
}

void TLiveGameObject::OnGameObjectDestroyed(TGObject* Sender) {
  if (Sender == FGameObject) {
    // The next GameObject call will look the object up again by ID.
    FGameObject = nullptr;
  }
}

TGameObject* TLiveGameObject::GameObject() const {
  // A failed lookup caches nothing and is retried on every call.
  if (!FGameObject && !FGameObjectId.empty()) {
    IPlayLocation* L = Location();
    if (TGameObject* Found = L ? L->ObjectByID(FGameObjectId) : nullptr) {
      FGameObject = Found;
      // The method is const for callers, so const_cast is needed to register the callback on this
      // channel.
      auto* Self = const_cast<TLiveGameObject*>(this);
      Subscribe(TGNotification(Found, &TGObject::NotifyDestroy),
                TGNotifyEvent(Self, &TLiveGameObject::OnGameObjectDestroyed));
    }
  }
  return FGameObject;
}

bool TLiveGameObject::Active() const {
  // These ten sequences are checked for keys. Keys on Visible or AllowMouse alone do not make the
  // channel update.
  for (const TGVarSeq* S :
       {static_cast<const TGVarSeq*>(FX), static_cast<const TGVarSeq*>(FY),
        static_cast<const TGVarSeq*>(FAngle), static_cast<const TGVarSeq*>(FGfxURL),
        static_cast<const TGVarSeq*>(FWidth), static_cast<const TGVarSeq*>(FHeight),
        static_cast<const TGVarSeq*>(FPivotX), static_cast<const TGVarSeq*>(FPivotY),
        static_cast<const TGVarSeq*>(FAlpha), static_cast<const TGVarSeq*>(FColor)}) {
    if (S->GetCount() > 0) {
      return true;
    }
  }
  return false;
}

void TLiveGameObject::Update() {
  if (!Active()) {
    return;
  }
  TGameObject* Obj = GameObject();
  if (!Obj) {
    return;
  }
  const int32_t T = FElapsedTime;
  float W0 = FWidth->GetRealValue(0);
  float H0 = FHeight->GetRealValue(0);
  float W = FWidth->GetRealValue(T);
  float H = FHeight->GetRealValue(T);
  // The pivot in the object's unscaled extent lands on (X, Y); the object is scaled by its
  // size against the size at time 0 and turned about the pivot.
  TGFlatVector Pivot{FPivotX->GetRealValue(T) * W0, FPivotY->GetRealValue(T) * H0};
  // A size of zero at time 0 leaves that axis unscaled. Example: W0=100 and W=200 give a scale of
  // 2.
  TGFlatVector Scaling{W0 != 0 ? W / W0 : 1, H0 != 0 ? H / H0 : 1};
  // Example: pivot 0.5 on a 100x50 object gives (50, 25). With X=300 and Y=200 that gives a
  // translation of (250, 175).
  TGFlatVector Translation{FX->GetRealValue(T) - Pivot.X, FY->GetRealValue(T) - Pivot.Y};
  TGMatrix M = MatAffineTransform2D(Pivot, Scaling, Translation, FAngle->GetRealValue(T));
  TGVector Origin = M.GetOrigin();
  Obj->SetLeft(Origin.X);
  Obj->SetTop(Origin.Y);
  Obj->SetWidth(W);
  Obj->SetHeight(H);
  Obj->SetAngle(FAngle->GetRealValue(T));
  Obj->SetAllowMouse(FAllowMouse->GetBoolValue(T));
  Obj->SetVisible(FVisibleSeq->GetBoolValue(T));
  uint32_t RGB = static_cast<uint32_t>(FColor->GetColorValue(T));
  float AlphaByte = std::clamp(FAlpha->GetRealValue(T), 0.0f, 1.0f) * 255.0f;
  // The alpha byte is added to the colour's own top byte and capped at 255. Alpha 0.5 gives 127
  // (127.5 truncated), so 0x00FF0000 becomes 0x7FFF0000. A top byte of 0xC0 gives 192+127, which
  // is capped to 0xFF.
  uint32_t A = std::min<uint32_t>(255, (RGB >> 24) + static_cast<uint32_t>(AlphaByte));
  Obj->SetColor((RGB & 0x00FFFFFF) | (A << 24));
  std::string URL = FGfxURL->GetStringValue(T);
  // A channel without picture keys and without a default picture leaves the picture alone.
  if ((FGfxURL->GetCount() > 0 || !URL.empty()) && URL != Obj->GfxURL()) {
    Obj->SetGfxURL(URL);
    // Update(0) refreshes the object once after its picture changes.
    Obj->Update(0);
  }
}

void TLiveGameObject::Draw() {
  TGameObject* Obj = GameObject();
  if (!Obj) {
    return;
  }
  IPlayLocation* L = Location();
  if (L) {
    // The location's hooks are run only when a location is found, but the object is drawn either
    // way.
    L->BeforeObjectDraw(Obj);
  }
  Obj->Draw();
  if (L) {
    L->AfterObjectDraw(Obj);
  }
}

void TLiveGameObject::GetExtent(int32_t Time, TGVector& Extent) {
  (void)Time;
  if (!GameObject()) {
    throw Error("GameObject not assigned");
  }
  // The time is ignored, and the extent is always the size at time 0.
  Extent = TGVector{FWidth->GetRealValue(0), FHeight->GetRealValue(0), 0};
}

void TLiveGameObject::Move(int32_t Time, float DX, float DY) {
  // Only the values at Time are shifted. Other keys keep their positions.
  FX->SetRealValue(Time, FX->GetRealValue(Time) + DX);
  FY->SetRealValue(Time, FY->GetRealValue(Time) + DY);
}

void TLiveGameObject::LoadFromXML(TGResourceLibrary* Context, const TGXMLNode* Node) {
  inherited::LoadFromXML(Context, Node);
  SetGameObjectId(Node->GetStrAttr("GameObjectId"));
  FX->SetDefValue(TGVariant(Node->GetFloatAttr("XDefValue")));
  FY->SetDefValue(TGVariant(Node->GetFloatAttr("YDefValue")));
  FWidth->SetDefValue(TGVariant(Node->GetFloatAttr("WidthDefValue")));
  FHeight->SetDefValue(TGVariant(Node->GetFloatAttr("HeightDefValue")));
  FAngle->SetDefValue(TGVariant(Node->GetFloatAttr("AngleDefValue")));
  // Pivots default to 0.5, which is the middle of the object, and are stored as Currency variants.
  FPivotX->SetDefValue(TGVariant::Currency(Node->GetFloatAttrDef("PivotXDefValue", 0.5f)));
  FPivotY->SetDefValue(TGVariant::Currency(Node->GetFloatAttrDef("PivotYDefValue", 0.5f)));
  FAlpha->SetDefValue(TGVariant(Node->GetFloatAttrDef("AlphaDefValue", 1)));
  FGfxURL->SetDefValue(TGVariant(Node->GetStrAttrDef("GFXDefValue", "")));
  // Defaults missing from the node fall back to the same values that SaveToXML leaves out, so a
  // save followed by a load keeps them.
  FColor->SetDefValue(TGVariant(Node->GetLongwordAttrDef("ColorDefValue", 0xFFFFFF)));
  FAllowMouse->SetDefValue(TGVariant(Node->GetBoolAttrDef("AllowMouseDefValue", true)));
  FVisibleSeq->SetDefValue(TGVariant(Node->GetBoolAttrDef("VisibleDefValue", true)));
}

TGXMLNode* TLiveGameObject::SaveToXML() const {
  TGXMLNode* Node = inherited::SaveToXML();
  Node->SetStrAttr("GameObjectId", FGameObjectId);
  // Position, size and angle defaults are always written, even when they are zero.
  Node->SetFloatAttr("XDefValue", FX->DefValue().ToSingle());
  Node->SetFloatAttr("YDefValue", FY->DefValue().ToSingle());
  Node->SetFloatAttr("WidthDefValue", FWidth->DefValue().ToSingle());
  Node->SetFloatAttr("HeightDefValue", FHeight->DefValue().ToSingle());
  Node->SetFloatAttr("AngleDefValue", FAngle->DefValue().ToSingle());
  // The remaining defaults are written only when they differ from the usual ones.
  auto SetFloatDef = [Node](const char* Name, float Default, float Value) {
    if (Value != Default) {
      Node->SetFloatAttr(Name, Value);
    }
  };
  SetFloatDef("PivotXDefValue", 0.5f, FPivotX->DefValue().ToSingle());
  SetFloatDef("PivotYDefValue", 0.5f, FPivotY->DefValue().ToSingle());
  SetFloatDef("AlphaDefValue", 1, FAlpha->DefValue().ToSingle());
  Node->SetStrAttrDef("GFXDefValue", "", FGfxURL->DefValue().ToString());
  Node->SetLongwordAttrDef("ColorDefValue", 0xFFFFFF,
                           static_cast<uint32_t>(FColor->DefValue().ToInt64()));
  Node->SetBoolAttrDef("AllowMouseDefValue", true, FAllowMouse->DefValue().ToBoolean());
  Node->SetBoolAttrDef("VisibleDefValue", true, FVisibleSeq->DefValue().ToBoolean());
  return Node;
}
