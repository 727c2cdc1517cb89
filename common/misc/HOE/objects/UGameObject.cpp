/*
 * Describes the objects placed on a play location: a rectangle with angle, pivot and color, a set
 * of alternative positions, graphics made on demand through a symbol, and named string attributes.
 * Every change of rectangle, angle, pivot or picture runs UpdateTransform, which fits the
 * picture's matrix to the rectangle and keeps an axis-aligned bounding rectangle used for hits and
 * centers. Objects are saved to and loaded from XML nodes and copied with AssignTo. TGameObject
 * adds inventory and scoring data, and Points reads the score of an object from the scoring table
 * by its category.
 */
#include "objects/UGameObject.h"

#include "animation/UGAnimation.h"
#include "base/UGDebug.h"
#include "base/UGRandom.h"
#include "base/UGStrUtils.h"
#include "drawables/UGSprite.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObjectCollection.h"
#include "ports/UActivePlayer.h"
#include "ports/UPlayLocation.h"
#include "ports/UPlayScreen.h"
#include "resources/UGConfig.h"
#include "resources/UGResourceLibrary.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <cmath>

G_IMPLEMENT_CLASS(TGameObjectPositionList)
G_IMPLEMENT_CLASS(TBaseGameObject)
G_IMPLEMENT_CLASS(TGameObject)

// --- Positions ---------------------------------------------------------------------------------

void TGameObjectPositionList::CheckIndex(int AIndex) const {
  // Valid indexes run from 0 to Count() - 1; any other index throws before the list is touched.
  if (AIndex < 0 || AIndex >= Count()) {
    throw Error("Wrong position index");
  }
}

const TGameObjectPosition& TGameObjectPositionList::Position(int AIndex) const {
  CheckIndex(AIndex);
  return FList[static_cast<size_t>(AIndex)];
}

void TGameObjectPositionList::Change(int AIndex, const TGameObjectPosition& APosition) {
  CheckIndex(AIndex);
  FList[static_cast<size_t>(AIndex)] = APosition;
}

void TGameObjectPositionList::Delete(int AIndex) {
  CheckIndex(AIndex);
  FList.erase(FList.begin() + AIndex);
}

void TGameObjectPositionList::AssignTo(TGObject* Dest) const {
  // The copy is made only into another position list; any other destination goes to
  // NotImplementedError.
  TGameObjectPositionList* Target = TryObjectCast<TGameObjectPositionList>(Dest);
  if (!Target) {
    NotImplementedError();
  }
  Target->FList = FList;
}

// --- Objects -----------------------------------------------------------------------------------

namespace {

TGAnimation* AnimationOf(TGSymbol* Symbol) {
  return TryObjectCast<TGAnimation>(Symbol->Instance());
}

// The axis-aligned bounds of four points.
TGRectFloat Bounds(const TGFlatVector (&P)[4]) {
  // Starting from the first point means min and max need no sentinel values.
  TGRectFloat R{P[0].X, P[0].Y, P[0].X, P[0].Y};
  for (const TGFlatVector& V : P) {
    R.Left = std::min(R.Left, V.X);
    R.Top = std::min(R.Top, V.Y);
    R.Right = std::max(R.Right, V.X);
    R.Bottom = std::max(R.Bottom, V.Y);
  }
  return R;
}

TGFlatVector Transform(const TGFlatVector& P, const TGMatrix& M) {
  // The point is lifted to z = 0 for the 3D matrix, and GetXY drops z again.
  return GetXY(TGVector{P.X, P.Y, 0} * M);
}

// The IDs of a comma-separated list, trimmed, without empty entries.
std::vector<std::string> IDList(std::string_view List) {
  // Example: " Box, ,Curtain " gives {"Box", "Curtain"}.
  std::vector<std::string> Parts;
  SplitString(List, ',', Parts);
  std::vector<std::string> IDs;
  for (std::string& P : Parts) {
    std::string T = Trim(P);
    if (!T.empty()) {
      IDs.push_back(std::move(T));
    }
  }
  return IDs;
}

// What a script finds under a name nobody registered: a game object of its own, so that
// scripts may read and set its properties without an error. The script table lies below the
// objects and is told how to make it as soon as the objects are in the program.
TGObject* MakeUndefinedObject() {
  // Each call makes a new object with this ID and no owner.
  auto* Blank = new TGameObject(nullptr);
  Blank->SetID("UndefinedObject");
  return Blank;
}

// The registration runs while this unit's statics are initialised; the comma expression only lets
// a function call serve as the initializer.
const bool GUndefinedObjectMakerSet =
    (TScriptObjects::SetUndefinedObjectMaker(&MakeUndefinedObject), true);

} // namespace

TBaseGameObject::TBaseGameObject(TGObject* AOwner)
    : TGClonableObject(AOwner)
    , FAttrs(new TDynProperties(this))
    , FPositions(new TGameObjectPositionList(this))
    , FSymbol(new TGSymbol(this)) {
  // The symbol is created before the color is given to it, so it starts with the object's initial
  // color.
  FSymbol->SetColor(FColor);
}

TBaseGameObject::TBaseGameObject(TGObject* AOwner, std::string_view AName)
    : TBaseGameObject(AOwner) {
  // The ID is written directly, without going through SetID and the collector.
  FID = AName;
}

void TBaseGameObject::Publish(TGClassBuilder<TBaseGameObject>& B) {
  using T = TBaseGameObject;
  B.Property("ID", &T::ID, &T::SetID)
      .Property("GroupID", &T::GroupID, &T::SetGroupID)
      .Property("IsTool", &T::IsTool, &T::SetIsTool)
      .Property("LocationBehaviorName", &T::LocationBehaviorName, &T::SetLocationBehaviorName)
      .Property("InventoryBehaviorName", &T::InventoryBehaviorName, &T::SetInventoryBehaviorName)
      .Property("Left", &T::Left, &T::SetLeft)
      .Property("Top", &T::Top, &T::SetTop)
      .Property("Width", &T::Width, &T::SetWidth)
      .Property("Height", &T::Height, &T::SetHeight)
      .Property("Color", &T::Color, &T::SetColor)
      .Property("Angle", &T::Angle, &T::SetAngle)
      .Property("GfxURL", &T::GfxURL, &T::SetGfxURL)
      .Property("IconURL", &T::IconURL, &T::SetIconURL)
      .Property("TakenURL", &T::TakenURL, &T::SetTakenURL)
      .Property("CursorURL", &T::CursorURL, &T::SetCursorURL)
      .Property("ExtentHit", &T::ExtentHit, &T::SetExtentHit)
      .Property("TakingCount", &T::TakingCount, &T::SetTakingCount)
      .Property("HiddenBy", &T::HiddenBy, &T::SetHiddenBy)
      .Property("Visible", &T::Visible, &T::SetVisible)
      .Property("Caption", &T::Caption, &T::SetCaption)
      .Property("FullCursor", &T::FullCursor, &T::SetFullCursor)
      .Property("AllowMouse", &T::AllowMouse, &T::SetAllowMouse)
      .Property("FlyingConfigName", &T::FlyingConfigName, &T::SetFlyingConfigName)
      .Property("AppearedInItems", &T::AppearedInItems, &T::SetAppearedInItems)
      .Property("PivotX", &T::PivotX, &T::SetPivotX)
      .Property("PivotY", &T::PivotY, &T::SetPivotY)
      .Method("GetStrAttr", &T::GetStrAttr, {"Name"})
      .Method("SetStrAttr", &T::SetStrAttr, {"Name", "Value"})
      .Method("IsHidden", &T::IsHidden)
      .Method("RandomizePosition", &T::RandomizePosition)
      .Method("RestartAnimation", &T::RestartAnimation)
      .Method("AdjustExtent", &T::AdjustExtent)
      .Method("CreateGfxInstance", &T::CreateGfxInstance)
      .Method("ReleaseGfxInstance", &T::ReleaseGfxInstance)
      .Method("DoUpdate", &T::DoUpdate, {"Interval"})
      .Method("Draw", &T::Draw);
}

void TBaseGameObject::SetID(std::string_view Value) {
  if (Value == FID) {
    return;
  }
  // An object the collector holds has the change made by ChangeID, and FID is not written here.
  if (GameObjectCollector && GameObjectCollector->IndexOf(this) >= 0) {
    GameObjectCollector->ChangeID(this, Value);
    return;
  }
  FID = Value;
}

void TBaseGameObject::SetRectKeepingSize(float Left, float Top) {
  float W = Width();
  float H = Height();
  // Example: rect (10, 20, 110, 70) with SetLeft(50) becomes (50, 20, 150, 70); the width of 100
  // and the height of 50 are kept.
  FRect = TGRectFloat{Left, Top, Left + W, Top + H};
  UpdateTransform();
}

void TBaseGameObject::SetLeft(float Value) {
  SetRectKeepingSize(Value, FRect.Top);
}

void TBaseGameObject::SetTop(float Value) {
  SetRectKeepingSize(FRect.Left, Value);
}

void TBaseGameObject::SetWidth(float Value) {
  // Left stays put and Right moves, so the object grows or shrinks from its left edge.
  FRect.Right = FRect.Left + Value;
  UpdateTransform();
}

void TBaseGameObject::SetHeight(float Value) {
  FRect.Bottom = FRect.Top + Value;
  UpdateTransform();
}

void TBaseGameObject::SetAngle(float Value) {
  FAngle = Value;
  UpdateTransform();
}

void TBaseGameObject::SetPivotX(float Value) {
  FPivotX = Value;
  UpdateTransform();
}

void TBaseGameObject::SetPivotY(float Value) {
  FPivotY = Value;
  UpdateTransform();
}

void TBaseGameObject::SetColor(uint32_t Value) {
  FColor = Value;
  FSymbol->SetColor(Value);
}

void TBaseGameObject::SetGfxURL(std::string_view Value) {
  if (Value == FGfxURL) {
    return;
  }
  FGfxURL = Value;
  // The picture is made again on demand.
  FSymbol->SetGraphic(nullptr);
  UpdateTransform();
}

void TBaseGameObject::SetVisible(bool Value) {
  // This runs only on the change from visible to hidden, and only for an animation.
  if (!Value && FVisible) {
    if (TGAnimation* A = AnimationOf(FSymbol)) {
      // A hidden animation starts afresh (its particles and sounds stop) at the time it had.
      int32_t Time = A->ElapsedTime();
      TGGraphic* G = FSymbol->Graphic();
      // The extra reference keeps the graphic alive while it is detached; attaching it again gives
      // the symbol a fresh instance.
      G->AddRef();
      FSymbol->SetGraphic(nullptr);
      FSymbol->SetGraphic(G);
      G->Release();
      if (TGAnimation* Fresh = AnimationOf(FSymbol)) {
        Fresh->SetElapsedTime(Time);
      }
      UpdateTransform();
    }
  }
  FVisible = Value;
}

TGGraphic* TBaseGameObject::GetGfx(const std::string& URL, const TBaseGameObject* Who) {
  if (URL.empty()) {
    return nullptr;
  }
  TGResourceLibrary* Library = MainResourceLibrary();
  TGGraphic* G = nullptr;
  if (Library) {
    try {
      G = TryObjectCast<TGGraphic>(Library->GetResourceEx(URL, false));
    } catch (const std::exception&) {
      G = nullptr;
    }
  }
  // Who is dereferenced for the message, so it must not be null whenever a lookup can fail.
  if (!G) {
    ODS("Not found Gfx: " + URL + " >>>> in object " + Who->ID());
  }
  return G;
}

TGSymbol* TBaseGameObject::Symbol() {
  // The graphic is created on first use, so any caller of Symbol() may cause it to be loaded.
  if (!FSymbol->Graphic()) {
    CreateGfxInstance();
  }
  return FSymbol;
}

void TBaseGameObject::UpdateTransform() {
  TGGraphic* G = FSymbol->Graphic();
  // The size checks keep the scale factors from dividing by zero.
  if (G && G->Width() > 0 && G->Height() > 0) {
    // The picture scaled to the rectangle with its top-left corner at (Left, Top), turned about
    // the pivot.
    const TGVector& O = G->Origin();
    // Example: a 100 x 50 picture with origin (0, 0), a 200 x 100 rect at (10, 20) and pivot (0.5,
    // 0.5) give center (50, 25), pivot (110, 70), scale (2, 2) and offset (60, 45).
    TGFlatVector Center{O.X + G->Width() * FPivotX, O.Y + G->Height() * FPivotY};
    TGFlatVector Pivot{FRect.Left + Width() * FPivotX, FRect.Top + Height() * FPivotY};
    TGMatrix M =
        MatAffineTransform2D(Center, TGFlatVector{Width() / G->Width(), Height() / G->Height()},
                             TGFlatVector{Pivot.X - Center.X, Pivot.Y - Center.Y}, FAngle);
    FSymbol->SetMatrix(M);
    TGFlatVector Corners[4] = {Transform({O.X, O.Y}, M), Transform({O.X + G->Width(), O.Y}, M),
                               Transform({O.X + G->Width(), O.Y + G->Height()}, M),
                               Transform({O.X, O.Y + G->Height()}, M)};
    // The four corners are transformed and bounded, so a turned picture gets a larger axis-aligned
    // rectangle.
    FBoundingRect = Bounds(Corners);
    return;
  }
  // Without a picture, the rectangle is only turned about its top-left corner at scale 1.
  TGMatrix M = MatAffineTransform2D(TGFlatVector{FRect.Left, FRect.Top}, TGFlatVector{1, 1},
                                    TGFlatVector{0, 0}, FAngle);
  TGFlatVector Corners[4] = {
      Transform({FRect.Left, FRect.Top}, M), Transform({FRect.Right, FRect.Top}, M),
      Transform({FRect.Right, FRect.Bottom}, M), Transform({FRect.Left, FRect.Bottom}, M)};
  FBoundingRect = Bounds(Corners);
}

std::string TBaseGameObject::GetStrAttr(const std::string& Name) const {
  int Index = FAttrs->FindProp(Name);
  // An unknown name gives an empty string.
  return Index < 0 ? std::string() : FAttrs->GetPropByIndex(Index).ToString();
}

void TBaseGameObject::SetStrAttr(const std::string& Name, const std::string& Value) {
  int Index = FAttrs->FindProp(Name);
  if (Index < 0) {
    // A name not yet present is added; a known one has its value replaced.
    FAttrs->AddProperty(Name, TGVariant(Value));
  } else {
    FAttrs->SetPropByIndex(Index, TGVariant(Value));
  }
}

bool TBaseGameObject::IsHidden() const {
  // An empty list or no collector means the object is not hidden.
  if (FHiddenBy.empty() || !GameObjectCollector) {
    return false;
  }
  for (const std::string& ID : IDList(FHiddenBy)) {
    TGameObject* By = GameObjectCollector->GetByIDReadOnly(ID);
    // Example: with HiddenBy "Box, Curtain", the object is hidden while either of them exists, is
    // visible and has not been taken; the object itself is never counted.
    if (By && By != this && By->Visible() && By->TakingCount() == 0) {
      return true;
    }
  }
  return false;
}

void TBaseGameObject::RandomizePosition() {
  if (FPositions->Count() == 0) {
    return;
  }
  // A copy of one stored position picked at random; the rectangle, angle and color are all taken
  // from it.
  const TGameObjectPosition P = FPositions->Position(Random(FPositions->Count()));
  FRect = TGRectFloat{P.Left, P.Top, P.Left + P.Width, P.Top + P.Height};
  FAngle = P.Angle;
  // The color goes through SetColor so that the symbol gets it too.
  SetColor(P.Color);
  UpdateTransform();
}

void TBaseGameObject::RestartAnimation() {
  if (TGAnimation* A = AnimationOf(FSymbol)) {
    A->SetElapsedTime(0);
  }
  // Resetting the saved time keeps a later CreateGfxInstance from putting back an old time.
  FGfxElapsedTime = 0;
}

void TBaseGameObject::AdjustExtent() {
  // Symbol() loads the picture first if needed, so the extent comes from the picture's size.
  TGGraphic* G = Symbol()->Graphic();
  if (G) {
    FRect.Right = FRect.Left + G->Width();
    FRect.Bottom = FRect.Top + G->Height();
    UpdateTransform();
  }
}

void TBaseGameObject::CreateGfxInstance() {
  TGGraphic* G = Gfx();
  // If the graphic is missing or already attached, nothing changes and the saved time is kept.
  if (!G || FSymbol->Graphic() == G) {
    return;
  }
  FSymbol->SetGraphic(G);
  UpdateTransform();
  DecompressGfxRecursive(FSymbol->Instance());
  // A time saved by ReleaseGfxInstance or read from XML is given back to the new animation once
  // and then cleared.
  if (FGfxElapsedTime > 0) {
    if (TGAnimation* A = AnimationOf(FSymbol)) {
      A->SetElapsedTime(FGfxElapsedTime);
    }
  }
  FGfxElapsedTime = 0;
}

void TBaseGameObject::ReleaseGfxInstance() {
  if (TGAnimation* A = AnimationOf(FSymbol)) {
    // Saving the time lets a later CreateGfxInstance resume the animation where it stood.
    FGfxElapsedTime = A->ElapsedTime();
  }
  FSymbol->SetGraphic(nullptr);
}

bool TBaseGameObject::HasReferenceTo(const TGResource* Resource) const {
  if (!Resource) {
    return false;
  }
  const std::string& URL = Resource->URL();
  // The URLs are compared with SameText, so case does not matter; empty URLs never match.
  for (const std::string* U : {&FGfxURL, &FIconURL, &FTakenURL, &FCursorURL}) {
    if (!U->empty() && SameText(*U, URL)) {
      return true;
    }
  }
  return false;
}

bool TBaseGameObject::Hit(const TGFlatVector& Point) {
  if (FExtentHit) {
    TGFlatVector P = Point;
    // The point is turned back by -FAngle about the top-left corner, so the test runs against the
    // unturned rectangle.
    if (FAngle != 0) {
      TGMatrix Back = MatAffineTransform2D(TGFlatVector{FRect.Left, FRect.Top}, TGFlatVector{1, 1},
                                           TGFlatVector{0, 0}, -FAngle);
      P = Transform(Point, Back);
    }
    // The rectangle is normalized with min and max, so a negative width or height still gives a
    // valid hit area.
    TGRectFloat R{std::min(FRect.Left, FRect.Right), std::min(FRect.Top, FRect.Bottom),
                  std::max(FRect.Left, FRect.Right), std::max(FRect.Top, FRect.Bottom)};
    return RectHit(R, P);
  }
  return Symbol()->Hit(TGVector{Point.X, Point.Y, 0});
}

void TBaseGameObject::Draw() {
  // Drawn keeps an object to one draw per Update; Update clears it.
  if (Drawn || !FVisible) {
    return;
  }
  Symbol()->Draw();
  Drawn = true;
}

void TBaseGameObject::Update(int32_t Interval) {
  Drawn = false;
  if (FVisible) {
    // Interval is in milliseconds: 40 becomes 0.04 seconds.
    Symbol()->Update(static_cast<float>(Interval) / 1000.0f);
  } else if (FAllowMouse) {
    // A hidden object that still accepts the mouse is updated with zero time, so its animation
    // does not advance.
    Symbol()->Update(0);
  }
}

// --- Persistence -------------------------------------------------------------------------------

void TBaseGameObject::ReadPositions(const TGXMLNode* XML) {
  FPositions->Clear();
  for (const TGXMLNode* N : *XML->GetChilds("GameObjectPosition")) {
    TGameObjectPosition P;
    // Left, Top, Width and Height are read without defaults; Angle defaults to 0 and Color to the
    // same value the object's own Color uses.
    P.Left = N->GetFloatAttr("Left");
    P.Top = N->GetFloatAttr("Top");
    P.Width = N->GetFloatAttr("Width");
    P.Height = N->GetFloatAttr("Height");
    P.Angle = N->GetFloatAttrDef("Angle", 0);
    P.Color = N->GetLongwordAttrDef("Color", 0xFFFFFFFF);
    FPositions->Add(P);
  }
}

void TBaseGameObject::LoadFromXML(const TGXMLNode* XML) {
  // ID, Left, Top, Width and Height are read without defaults; every other attribute falls back to
  // a default.
  FID = XML->GetStrAttr("ID");
  FGroupID = XML->GetStrAttrDef("GroupID", "");
  FLocationBehaviorName = XML->GetStrAttrDef("LocationBehaviorName", "");
  FInventoryBehaviorName = XML->GetStrAttrDef("InventoryBehaviorName", "");
  FGfxURL = XML->GetStrAttrDef("GfxURL", "");
  FIconURL = XML->GetStrAttrDef("IconURL", "");
  FTakenURL = XML->GetStrAttrDef("TakenURL", "");
  FCursorURL = XML->GetStrAttrDef("CursorURL", "");
  FFullCursor = XML->GetBoolAttrDef("FullCursor", false);
  float L = XML->GetFloatAttr("Left");
  float T = XML->GetFloatAttr("Top");
  FRect = TGRectFloat{L, T, L + XML->GetFloatAttr("Width"), T + XML->GetFloatAttr("Height")};
  FAngle = XML->GetFloatAttrDef("Angle", 0);
  FColor = XML->GetLongwordAttrDef("Color", 0xFFFFFFFF);
  FSymbol->SetColor(FColor);
  // The virtual setter is used so that TGameObject sets FWasEverHidden here; its own LoadFromXML
  // then takes that value as the default.
  DoSetHiddenBy(XML->GetStrAttrDef("HiddenBy", ""));
  FCaption = XML->GetStrAttrDef("Caption", "");
  FTakingCount = XML->GetIntAttrDef("TakingCount", 0);
  FVisible = XML->GetBoolAttrDef("Visible", true);
  SetIsTool(XML->GetBoolAttrDef("IsTool", false));
  FExtentHit = XML->GetBoolAttrDef("ExtentHit", false);
  FAllowMouse = XML->GetBoolAttrDef("AllowMouse", false);
  FAppearedInItems = XML->GetBoolAttrDef("AppearedInItems", false);
  FPivotX = XML->GetFloatAttrDef("PivotX", 0);
  FPivotY = XML->GetFloatAttrDef("PivotY", 0);
  FGfxElapsedTime = XML->GetIntAttrDef("SavedElapsedTime", 0);
  LockedInEditor = XML->GetBoolAttrDef("LockedInEditor", false);
  ReadPositions(XML);
  // The properties are read into a separate object and then assigned, so FAttrs ends up exactly as
  // saved, or empty when there is no DynProperties element.
  TGObjectPtr<TDynProperties> Loaded(new TDynProperties(nullptr));
  TGXMLCollection* Props = XML->GetChilds("DynProperties");
  if (Props->GetCount() > 0) {
    Loaded->LoadFromXML(Props->GetItem(0));
  }
  FAttrs->Assign(Loaded.get());
  // The current graphic is dropped, so a GfxURL that has just been read takes effect the next time
  // Symbol() is asked for it.
  if (FSymbol->Graphic()) {
    FSymbol->SetGraphic(nullptr);
  }
  UpdateTransform();
  FChanged = false;
}

TGXMLNode* TBaseGameObject::SaveToXML() const {
  TGObjectPtr<TGXMLNode> XML(new TGXMLNode("Object"));
  XML->SetStrAttr("ID", FID);
  XML->SetStrAttrDef("GroupID", "", FGroupID);
  XML->SetStrAttrDef("LocationBehaviorName", "", FLocationBehaviorName);
  XML->SetStrAttrDef("InventoryBehaviorName", "", FInventoryBehaviorName);
  XML->SetStrAttrDef("GfxURL", "", FGfxURL);
  // A tool shows its picture in the inventory unless it has an icon of its own.
  XML->SetStrAttrDef("IconURL", "", GetIsTool() && FIconURL.empty() ? FGfxURL : FIconURL);
  XML->SetStrAttrDef("TakenURL", "", FTakenURL);
  XML->SetStrAttrDef("CursorURL", "", FCursorURL);
  XML->SetBoolAttrDef("FullCursor", false, FFullCursor);
  XML->SetFloatAttr("Left", FRect.Left);
  XML->SetFloatAttr("Top", FRect.Top);
  XML->SetFloatAttr("Width", Width());
  XML->SetFloatAttr("Height", Height());
  XML->SetFloatAttr("Angle", FAngle);
  XML->SetLongwordAttrDef("Color", 0xFFFFFFFF, FColor);
  XML->SetStrAttrDef("HiddenBy", "", FHiddenBy);
  XML->SetStrAttrDef("Caption", "", FCaption);
  XML->SetIntAttr("TakingCount", FTakingCount);
  XML->SetBoolAttr("Visible", FVisible);
  XML->SetBoolAttrDef("IsTool", false, GetIsTool());
  XML->SetBoolAttr("ExtentHit", FExtentHit);
  XML->SetBoolAttr("AllowMouse", FAllowMouse);
  XML->SetBoolAttr("AppearedInItems", FAppearedInItems);
  XML->SetFloatAttr("PivotX", FPivotX);
  XML->SetFloatAttr("PivotY", FPivotY);
  // A live animation's time is saved in place of the stored one.
  int32_t Elapsed = FGfxElapsedTime;
  if (TGAnimation* A = AnimationOf(FSymbol)) {
    Elapsed = A->ElapsedTime();
  }
  XML->SetIntAttrDef("SavedElapsedTime", 0, Elapsed);
  XML->SetBoolAttrDef("LockedInEditor", false, LockedInEditor);
  for (int I = 0; I < FPositions->Count(); ++I) {
    const TGameObjectPosition& P = FPositions->Position(I);
    TGXMLNode* N = XML->AddChild("GameObjectPosition");
    N->SetFloatAttr("Left", P.Left);
    N->SetFloatAttr("Top", P.Top);
    N->SetFloatAttr("Width", P.Width);
    N->SetFloatAttr("Height", P.Height);
    // The angle is written only when it is not zero; ReadPositions defaults it to 0, so loading
    // gives the same value back.
    if (P.Angle != 0) {
      N->SetFloatAttr("Angle", P.Angle);
    }
    N->SetLongwordAttrDef("Color", 0xFFFFFFFF, P.Color);
  }
  // Properties without a value are not written: an element left empty would not read back.
  if (FAttrs->GetPropCount() > 0) {
    TGObjectPtr<TGXMLNode> Props(FAttrs->SaveToXML(nullptr));
    if (Props->GetChildsCount() > 0) {
      XML->AddNode(Props.release());
    }
  }
  return XML.release();
}

void TBaseGameObject::AssignTo(TGObject* Dest) const {
  TBaseGameObject* Target = TryObjectCast<TBaseGameObject>(Dest);
  if (!Target) {
    // Only game objects can be assigned to.
    throw EInvalidCast("Invalid class typecast");
  }
  Target->FAttrs->Assign(FAttrs);
  Target->FID = FID;
  Target->FGroupID = FGroupID;
  // Setters are used for IsTool and Color so that their side effects reach the target, for example
  // the symbol's color.
  Target->SetIsTool(GetIsTool());
  Target->FLocationBehaviorName = FLocationBehaviorName;
  Target->FInventoryBehaviorName = FInventoryBehaviorName;
  Target->FRect = FRect;
  Target->SetColor(FColor);
  Target->FAngle = FAngle;
  Target->FPositions->Assign(FPositions);
  Target->FGfxURL = FGfxURL;
  Target->FIconURL = FIconURL;
  Target->FTakenURL = FTakenURL;
  Target->FCursorURL = FCursorURL;
  Target->FExtentHit = FExtentHit;
  Target->FGfxElapsedTime = FGfxElapsedTime;
  Target->FTakingCount = FTakingCount;
  // For a TGameObject target this sets FWasEverHidden; TGameObject::AssignTo then overwrites it
  // with the source's value.
  Target->DoSetHiddenBy(FHiddenBy);
  Target->FVisible = FVisible;
  Target->FCaption = FCaption;
  Target->FFullCursor = FFullCursor;
  Target->FAllowMouse = FAllowMouse;
  Target->FFlyingConfigName = FFlyingConfigName;
  Target->FChanged = FChanged;
  Target->FAppearedInItems = FAppearedInItems;
  Target->FPivotX = FPivotX;
  Target->FPivotY = FPivotY;
  Target->LockedInEditor = LockedInEditor;
  // The target's graphic is dropped and made again on demand from the copied GfxURL.
  Target->FSymbol->SetGraphic(nullptr);
  Target->UpdateTransform();
}

// --- TGameObject -------------------------------------------------------------------------------

void TGameObject::Publish(TGClassBuilder<TGameObject>& B) {
  using T = TGameObject;
  B.Property("HotSpot", &T::HotSpot, &T::SetHotSpot)
      .Property("BackPackCursorURL", &T::BackPackCursorURL, &T::SetBackPackCursorURL)
      .Property("PickingSfxURL", &T::PickingSfxURL, &T::SetPickingSfxURL)
      .Property("UsingSfxURL", &T::UsingSfxURL, &T::SetUsingSfxURL)
      .Property("PageMin", &T::PageMin, &T::SetPageMin)
      .Property("PageMax", &T::PageMax, &T::SetPageMax)
      .Property("Clue", &T::Clue, &T::SetClue)
      .Property("ScannerUsed", &T::ScannerUsed, &T::SetScannerUsed)
      .Property("HintUsed", &T::HintUsed, &T::SetHintUsed)
      .Property("WasEverHidden", &T::WasEverHidden)
      .Property("Points", &T::Points)
      .Method("IsTaken", &T::IsTaken)
      .Method("InCurrentList", &T::InCurrentList);
}

void TGameObject::DoSetHiddenBy(std::string_view Value) {
  // A new non-empty value marks the object, and so does clearing a value that was set; nothing
  // here ever resets the flag.
  if (!Value.empty() || !HiddenBy().empty()) {
    FWasEverHidden = true;
  }
  TBaseGameObject::DoSetHiddenBy(Value);
}

bool TGameObject::IsTaken() const {
  if (TakingCount() >= 1) {
    return true;
  }
  IPlayScreen* Screen = PlayScreen();
  // An object counts as taken once it has been taken at least once, or while the play screen shows
  // it flying.
  return Screen && Screen->IsFlying(this);
}

bool TGameObject::InCurrentList() const {
  IPlayLocation* Location = PlayerPlayLocation();
  return Location && Location->ListsObject(ID());
}

TGFlatVector TGameObject::GetCenter() {
  // Symbol() creates the graphic if it is missing; with a graphic, the center is the middle of the
  // bounding rectangle.
  if (Symbol()->Graphic()) {
    return RectCenter(BoundingRect());
  }
  if (std::fabs(Angle()) < 0.001f) {
    return RectCenter(Rect());
  }
  // The bottom-right corner is turned about the top-left corner, and the center is the midpoint
  // between those two points.
  TGMatrix M = MatAffineTransform2D(TGFlatVector{Left(), Top()}, TGFlatVector{1, 1},
                                    TGFlatVector{0, 0}, Angle());
  TGFlatVector Far = Transform(TGFlatVector{Rect().Right, Rect().Bottom}, M);
  return TGFlatVector{(Left() + Far.X) / 2, (Top() + Far.Y) / 2};
}

int32_t TGameObject::Points() const {
  // The category of the object decides the row of the scoring table.
  std::string Category;
  const std::string& Behavior = LocationBehaviorName();
  // Example: behavior "Museum" gives "Regular". A clue turns it into "Clue", and otherwise a
  // HiddenBy list or an earlier hiding turns it into "Blue". A master object gets "MasterBlue" and
  // so on. Any other behavior with no clue and no hiding leaves the category empty, and the object
  // scores 0 from the table.
  if (Behavior.empty() || Behavior == "Museum" || Behavior == "Pickable") {
    Category = "Regular";
  }
  if (!FClue.empty()) {
    Category = "Clue";
  } else if (!HiddenBy().empty() || FWasEverHidden) {
    Category = "Blue";
  }
  if (IPlayLocation* Location = PlayerPlayLocation(); Location && Location->IsMasterObject(ID())) {
    Category = "Master" + Category;
  }
  int32_t Result = 0;
  TGResourceLibrary* Library = MainResourceLibrary();
  TGConfig* Scoring =
      Library ? TryObjectCast<TGConfig>(Library->GetResourceEx("Scoring.cfg", false)) : nullptr;
  if (!Category.empty() && Scoring && Scoring->XML()) {
    // Only the first element named after the category is read; a missing attribute counts as 0.
    TGXMLCollection* Rows = Scoring->XML()->GetChilds(Category);
    if (Rows->GetCount() > 0) {
      const TGXMLNode* Row = Rows->GetItem(0);
      Result = FHintUsed ? Row->GetIntAttrDef("WithHint", 0) : Row->GetIntAttrDef("Nominal", 0);
    }
  }
  // The 500 points are added whatever the category, even when the table gave nothing.
  if (ActivePlayer() && ActivePlayer()->GameDifficulty() == gdAdventurer) {
    Result += 500;
  }
  return Result;
}

void TGameObject::LoadFromXML(const TGXMLNode* XML) {
  TBaseGameObject::LoadFromXML(XML);
  FBackPackCursorURL = XML->GetStrAttrDef("BackPackCursorURL", "");
  FClue = XML->GetStrAttrDef("Clue", "");
  // The sound URLs are stored under "PickingSfx" and "UsingSfx", names that differ from the
  // properties'.
  FPickingSfxURL = XML->GetStrAttrDef("PickingSfx", "");
  FUsingSfxURL = XML->GetStrAttrDef("UsingSfx", "");
  FPageMin = XML->GetIntAttrDef("PageMin", 0);
  FPageMax = XML->GetIntAttrDef("PageMax", 0);
  FHotSpot = XML->GetBoolAttrDef("HotSpot", false);
  FHintUsed = XML->GetBoolAttrDef("HintUsed", false);
  // A save without this attribute keeps the value the base load set from HiddenBy.
  FWasEverHidden = XML->GetBoolAttrDef("WasEverHidden", FWasEverHidden);
  // This comes after all reads, so the object counts as unchanged once loaded.
  SetChanged(false);
}

TGXMLNode* TGameObject::SaveToXML() const {
  TGXMLNode* XML = TBaseGameObject::SaveToXML();
  XML->SetStrAttrDef("BackPackCursorURL", "", FBackPackCursorURL);
  XML->SetStrAttrDef("Clue", "", FClue);
  XML->SetStrAttrDef("PickingSfx", "", FPickingSfxURL);
  XML->SetStrAttrDef("UsingSfx", "", FUsingSfxURL);
  XML->SetIntAttrDef("PageMin", 0, FPageMin);
  XML->SetIntAttrDef("PageMax", 0, FPageMax);
  XML->SetBoolAttrDef("HotSpot", false, FHotSpot);
  XML->SetBoolAttrDef("HintUsed", false, FHintUsed);
  XML->SetBoolAttrDef("WasEverHidden", false, FWasEverHidden);
  return XML;
}

void TGameObject::AssignTo(TGObject* Dest) const {
  TBaseGameObject::AssignTo(Dest);
  // A destination of the base class gets only the base fields; the rest is copied only between
  // TGameObjects.
  if (TGameObject* Target = TryObjectCast<TGameObject>(Dest)) {
    Target->FHotSpot = FHotSpot;
    Target->FBackPackCursorURL = FBackPackCursorURL;
    Target->FPickingSfxURL = FPickingSfxURL;
    Target->FUsingSfxURL = FUsingSfxURL;
    Target->FPageMin = FPageMin;
    Target->FPageMax = FPageMax;
    Target->FClue = FClue;
    Target->FScannerUsed = FScannerUsed;
    Target->FHintUsed = FHintUsed;
    Target->FWasEverHidden = FWasEverHidden;
    Target->ActScript = ActScript;
    Target->ActScriptAssigned = ActScriptAssigned;
  }
}
