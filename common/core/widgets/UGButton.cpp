/*
 * Runs the push button: mouse events move its look through TGButtonLook only while the button is
 * GlobalEnabled, and Update then shows that state's face graphic and caption font and fits the
 * caption to the button's size. Draw stretches the face over the button and puts the caption on
 * top. Hit tests use the rectangle, or the hit mask's opaque pixels scaled to the button when a
 * mask is set. Loading and saving walk one table of per-state attribute names, so both sides use
 * the same names.
 */
#include "widgets/UGButton.h"

#include "drawables/UGSymbol.h"
#include "resources/UGLangDictionary.h"
#include "resources/UGResourceLibrary.h"
#include "text/UGFont.h"
#include "text/UGText.h"
#include "widgets/UGWindowHost.h"
#include "xml/UGXMLNode.h"

#include <cmath>

G_ENUM_INFO(TGButtonState, "bsUp", "bsOver", "bsDown", "bsDisabled")

G_IMPLEMENT_CLASS(TGButton)

namespace {

// The file attributes of the per-state graphics and fonts, in the order they are read and written.
struct TStateAttrs {
  TGButtonState State;
  const char* Gfx;
  const char* Font;
};
// Rows follow the file's attribute order (down before over), not the enum order, so each loop
// takes the state from the State field, never from the row's index.
constexpr TStateAttrs CStateAttrs[] = {
    {bsUp, "UpGfxURL", "UpFontURL"},
    {bsDown, "DownGfxURL", "DownFontURL"},
    {bsOver, "OverGfxURL", "OverFontURL"},
    {bsDisabled, "DisabledGfxURL", "DisabledFontURL"},
};

} // namespace

// The face and caption must exist before any setter runs, because SetCaption and Update use FText
// without checking it.
void TGButton::AfterConstruction() {
  inherited::AfterConstruction();
  FFace = New<TGSymbol>(this);
  FText = New<TGText>(this);
  FText->SetAlign(aCenter);
  FText->SetVAlign(vaMiddle);
  FAllowMouse = true;
}

void TGButton::Publish(TGClassBuilder<TGButton>& B) {
  B.Property("Caption", &TGButton::GetCaption, &TGButton::SetCaption)
      .Property("HitMask", &TGButton::HitMask, &TGButton::SetHitMask)
      .Property("Face", &TGButton::Face)
      .Property("Text", &TGButton::Text);
}

std::string TGButton::GetCaption() const {
  return FText ? FText->Data() : std::string();
}

void TGButton::SetCaption(std::string_view Value) {
  FText->SetData(Value);
}

void TGButton::SetGfx(TGButtonState AState, TGGraphic* Value) {
  SetResource(FGfx[AState], Value);
}

void TGButton::SetFont(TGButtonState AState, TGFont* Value) {
  SetResource(FFont[AState], Value);
}

// The raw URL is kept even when lookup fails; the state's font then stays as it was, for example
// when the translation is empty or the library has no such URL.
void TGButton::SetFontURL(TGButtonState AState, std::string_view Value) {
  FFontURL[AState] = Value;
  // The dictionary may name another font for the current language.
  const std::string URL = LangDictionary().GetString(Value);
  TGResourceLibrary* Lib = FText ? FText->Library() : nullptr;
  if (URL.empty() || !Lib || !ValidateURL(URL) || Lib->IndexOf(URL) < 0) {
    return;
  }
  if (auto* F = dynamic_cast<TGFont*>(Lib->GetResourceEx(URL, false))) {
    SetFont(AState, F);
  }
}

void TGButton::SetHitMask(TGGraphic* Value) {
  SetResource(FHitMask, Value);
}

// Enabling resets the look to up even under the mouse; disabling also clears MouseOver.
void TGButton::SetEnabled(bool Value) {
  inherited::SetEnabled(Value);
  FLook.SetEnabled(Value);
}

void TGButton::MouseEnter() {
  inherited::MouseEnter();
  if (GlobalEnabled()) {
    FLook.Enter();
  }
}

void TGButton::MouseLeave() {
  inherited::MouseLeave();
  if (GlobalEnabled()) {
    FLook.Leave();
  }
}

void TGButton::MouseDown(const TGMouseInput& Mouse) {
  inherited::MouseDown(Mouse);
  if (Mouse.Button == mbLeft && GlobalEnabled()) {
    FLook.Press();
  }
}

void TGButton::MouseUp(const TGMouseInput& Mouse) {
  inherited::MouseUp(Mouse);
  if (Mouse.Button == mbLeft && GlobalEnabled()) {
    FLook.Release();
  }
}

// Stale mouse state is cleared first, so the graphic and font below belong to the corrected state.
// The font is set only when it changed, and sizes only past a 0.001 tolerance, so float noise does
// not reset them every frame.
void TGButton::Update(float DeltaTime) {
  ForgetUnseenMouse();
  // Each state shows exactly its own look: no graphic, no face; no font, no caption.
  FFace->SetGraphic(FGfx[FLook.State]);
  FFace->Update(DeltaTime);
  if (FFont[FLook.State] != FText->Font()) {
    FText->SetFont(FFont[FLook.State]);
  }
  if (std::fabs(FText->Width() - FWidth) > 0.001f) {
    FText->SetWidth(FWidth);
  }
  if (std::fabs(FText->Height() - FHeight) > 0.001f) {
    FText->SetHeight(FHeight);
  }
  FText->Update(DeltaTime);
}

// A press or a hover whose end the button did not see (its panel went away under the mouse: a
// button that opens another panel) ends when the button is shown again.
void TGButton::ForgetUnseenMouse() {
  if (!WindowHost || FLook.State == bsDisabled) {
    return;
  }
  // Example: the button was pressed, then its panel was hidden; once the left button is no longer
  // held, Release shows over or up depending on MouseOver.
  if (FLook.State == bsDown && !WindowHost->ButtonHeld(mbLeft)) {
    FLook.Release();
  }
  // After that release the state may be over, so the pointer is still checked. Unlike InternalHit,
  // the right and bottom edges count as outside here.
  if (!FLook.MouseOver || FLook.State == bsDown) {
    return; // nothing to forget (the usual case: no rectangle is worked out)
  }
  const TGRectFloat R = ScreenRect();
  const TGPoint& M = WindowHost->MousePos();
  if (M.X < R.Left || M.X >= R.Right || M.Y < R.Top || M.Y >= R.Bottom) {
    FLook.Leave();
  }
}

// Example: a 200 x 50 button with a 100 x 25 graphic draws it at scale 2 x 2.
void TGButton::Draw() {
  // A graphic without area cannot be stretched to the button.
  if (TGGraphic* G = FFace->Graphic(); G && G->Width() > 0 && G->Height() > 0) {
    FFace->Draw(0, 0, 0, 0, 0, FWidth / G->Width(), FHeight / G->Height());
  }
  FText->Draw(TGColor(0xFFFFFFFF), bParent, 0, 0, 0, 0, 0, 1, 1, tfLinear);
}

// Maps button coordinates to mask pixels: X = 50 on a 200-wide button with a 100-wide mask tests
// mask pixel 25. Callers call it only when FHitMask is set.
bool TGButton::MaskHit(float X, float Y) const {
  // A button or a mask without area has no pixel to hit.
  if (!(FWidth > 0) || !(FHeight > 0) || !(FHitMask->Width() > 0) || !(FHitMask->Height() > 0)) {
    return false;
  }
  return FHitMask->Hit(
      TGFlatVector{X * FHitMask->Width() / FWidth, Y * FHitMask->Height() / FHeight});
}

bool TGButton::InternalHit(const TGFlatVector& Point) {
  if (FHitMask) {
    return MaskHit(Point.X, Point.Y);
  }
  return Point.X >= 0 && Point.X <= FWidth && Point.Y >= 0 && Point.Y <= FHeight;
}

// Children are tested first, so a child can be hit even when the button itself refuses the mouse.
// The mask then gets the point relative to the screen rectangle's top-left corner.
TGWidget* TGButton::GetWidgetAt(const TGPoint& P) {
  if (!GlobalVisible()) {
    return nullptr;
  }
  if (TGWidget* W = GetChildWidgetAt(P)) {
    return W;
  }
  if (!FAllowMouse) {
    return nullptr;
  }
  if (!ScreenRectContains(P)) {
    return nullptr;
  }
  const TGRectFloat R = GetScreenRect();
  if (FHitMask && !MaskHit(static_cast<float>(P.X) - R.Left, static_cast<float>(P.Y) - R.Top)) {
    return nullptr;
  }
  return this;
}

void TGButton::GetDefaultExtent(float& AWidth, float& AHeight) {
  GraphicExtent(FGfx[bsUp], AWidth, AHeight);
}

// Fonts are copied before the URLs, so SetFontURL can still replace a copied font when the
// translated URL is in the destination caption's library.
void TGButton::AssignTo(TGObject* Dest) const {
  inherited::AssignTo(Dest);
  auto* D = dynamic_cast<TGButton*>(Dest);
  if (!D) {
    return;
  }
  D->FText->Assign(FText);
  for (int S = bsUp; S <= bsDisabled; ++S) {
    D->SetGfx(static_cast<TGButtonState>(S), FGfx[S]);
  }
  for (int S = bsUp; S <= bsDisabled; ++S) {
    D->SetFont(static_cast<TGButtonState>(S), FFont[S]);
  }
  for (int S = bsUp; S <= bsDisabled; ++S) {
    D->SetFontURL(static_cast<TGButtonState>(S), FFontURL[S]);
  }
  D->SetHitMask(FHitMask);
}

// Without a Text element the caption comes from the Caption attribute with centred defaults. The
// font URLs are read after the caption is set up, because SetFontURL resolves them through the
// caption's library.
void TGButton::LoadFromXML(TGResourceLibrary* Context, const TGXMLNode* Node) {
  inherited::LoadFromXML(Context, Node);
  TGXMLCollection* Texts = Node->GetChilds("Text");
  if (Texts->GetCount() == 0) {
    if (Context) {
      FText->SetLibrary(Context);
    }
    FText->SetAlign(aCenter);
    FText->SetVAlign(vaMiddle);
    FText->SetX(0);
    FText->SetY(0);
    FText->SetData(Node->GetStrAttrDef("Caption", ""));
  } else {
    FText->LoadFromXML(Context, Texts->GetItem(0));
  }
  for (const TStateAttrs& A : CStateAttrs) {
    SetGfx(A.State, dynamic_cast<TGGraphic*>(TGResource::XMLResource(Context, Node, A.Gfx)));
  }
  for (const TStateAttrs& A : CStateAttrs) {
    SetFontURL(A.State, Node->GetStrAttrDef(A.Font, ""));
  }
  SetHitMask(dynamic_cast<TGGraphic*>(TGResource::XMLResource(Context, Node, "HitMaskGfxURL")));
}

// Caption is always written, but the Text element only when load defaults could not rebuild it. An
// offset of 0.4 rounds to 0, so it is dropped. Fonts are saved only as their URLs.
TGXMLNode* TGButton::SaveToXML() const {
  TGObjectPtr<TGXMLNode> Root(inherited::SaveToXML());
  Root->SetStrAttr("Caption", GetCaption());
  // The caption alone describes a centred text at the origin; anything else needs the element.
  if (FText->Align() != aCenter || FText->VAlign() != vaMiddle || std::nearbyint(FText->X()) != 0 ||
      std::nearbyint(FText->Y()) != 0) {
    Root->AddNode(FText->SaveToXML());
  }
  for (const TStateAttrs& A : CStateAttrs) {
    Root->SetStrAttr(A.Gfx, SafeGetURL(FGfx[A.State]));
  }
  for (const TStateAttrs& A : CStateAttrs) {
    Root->SetStrAttr(A.Font, FFontURL[A.State]);
  }
  Root->SetStrAttr("HitMaskGfxURL", SafeGetURL(FHitMask));
  return Root.release();
}
