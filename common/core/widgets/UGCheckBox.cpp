/*
 * Shows a check box whose face symbol takes one of eight graphics, picked in each Update from the
 * checked value and the button state kept in FLook. Mouse events move FLook between states only
 * while the widget is globally enabled, and Click flips the value before the inherited click runs.
 * The eight graphics are resource references set through SetResource. AssignTo and the XML methods
 * carry all eight and the value, and the files walk the attribute table in its fixed order.
 */
#include "widgets/UGCheckBox.h"

#include "drawables/UGSymbol.h"
#include "xml/UGXMLNode.h"

G_IMPLEMENT_CLASS(TGCheckBox)

namespace {

// The file attributes of the eight looks, in the order they are read and written.
struct TLookAttr {
  bool Checked;
  TGButtonState State;
  const char* Name;
};
constexpr TLookAttr CLookAttrs[] = {
    {true, bsUp, "CheckedUpGfxURL"},        {true, bsDown, "CheckedDownGfxURL"},
    {true, bsOver, "CheckedOverGfxURL"},    {true, bsDisabled, "CheckedDisabledGfxURL"},
    {false, bsUp, "UncheckedUpGfxURL"},     {false, bsDown, "UncheckedDownGfxURL"},
    {false, bsOver, "UncheckedOverGfxURL"}, {false, bsDisabled, "UncheckedDisabledGfxURL"},
};

} // namespace

void TGCheckBox::AfterConstruction() {
  inherited::AfterConstruction();
  // The inherited AfterConstruction has already set the extent through GetDefaultExtent, which
  // gives 100 x 100 here because no graphic is set yet.
  FFace = New<TGSymbol>(this);
  FAllowMouse = true;
}

void TGCheckBox::Publish(TGClassBuilder<TGCheckBox>& B) {
  B.Property("Checked", &TGCheckBox::Checked, &TGCheckBox::SetChecked)
      .Property("Face", &TGCheckBox::Face);
}

void TGCheckBox::SetCheckedGfx(TGButtonState AState, TGGraphic* Value) {
  SetResource(FCheckedGfx[AState], Value);
}

void TGCheckBox::SetUncheckedGfx(TGButtonState AState, TGGraphic* Value) {
  SetResource(FUncheckedGfx[AState], Value);
}

void TGCheckBox::SetEnabled(bool Value) {
  inherited::SetEnabled(Value);
  FLook.SetEnabled(Value);
}

void TGCheckBox::MouseEnter() {
  inherited::MouseEnter();
  // Each mouse event runs the inherited handler first either way; FLook moves only while the box
  // is enabled.
  if (GlobalEnabled()) {
    FLook.Enter();
  }
}

void TGCheckBox::MouseLeave() {
  inherited::MouseLeave();
  if (GlobalEnabled()) {
    FLook.Leave();
  }
}

void TGCheckBox::MouseDown(const TGMouseInput& Mouse) {
  inherited::MouseDown(Mouse);
  if (GlobalEnabled()) {
    FLook.Press();
  }
}

void TGCheckBox::MouseUp(const TGMouseInput& Mouse) {
  inherited::MouseUp(Mouse);
  if (GlobalEnabled()) {
    FLook.Release();
  }
}

void TGCheckBox::Click() {
  if (!GlobalEnabled()) {
    return;
  }
  // The handler sees the new value.
  FChecked = !FChecked;
  // The inherited Click checks enabled again, then plays the click sound and calls OnClick.
  inherited::Click();
}

void TGCheckBox::Update(float DeltaTime) {
  // The look's state indexes the graphics of the current value; a state without a graphic leaves
  // the face empty, and Draw then skips it.
  FFace->SetGraphic(FChecked ? FCheckedGfx[FLook.State] : FUncheckedGfx[FLook.State]);
  FFace->Update(DeltaTime);
}

void TGCheckBox::Draw() {
  if (TGGraphic* G = FFace->Graphic(); G && G->Width() > 0 && G->Height() > 0) {
    // The scale fits the graphic to the widget: a graphic 32 wide in a box 64 wide draws at a
    // scale of 2.
    FFace->Draw(0, 0, 0, 0, 0, FWidth / G->Width(), FHeight / G->Height());
  }
}

void TGCheckBox::GetDefaultExtent(float& AWidth, float& AHeight) {
  if (TGGraphic* G = FUncheckedGfx[bsUp]) {
    AWidth = G->Width();
    AHeight = G->Height();
  } else {
    AWidth = 100;
    AHeight = 100;
  }
}

void TGCheckBox::AssignTo(TGObject* Dest) const {
  inherited::AssignTo(Dest);
  auto* D = dynamic_cast<TGCheckBox*>(Dest);
  if (!D) {
    return;
  }
  // The graphics go through the setters, the same SetResource path as any other assignment.
  for (int S = bsUp; S <= bsDisabled; ++S) {
    D->SetCheckedGfx(static_cast<TGButtonState>(S), FCheckedGfx[S]);
    D->SetUncheckedGfx(static_cast<TGButtonState>(S), FUncheckedGfx[S]);
  }
  D->FChecked = FChecked;
}

void TGCheckBox::LoadFromXML(TGResourceLibrary* Context, const TGXMLNode* Node) {
  inherited::LoadFromXML(Context, Node);
  for (const TLookAttr& A : CLookAttrs) {
    auto* G = dynamic_cast<TGGraphic*>(TGResource::XMLResource(Context, Node, A.Name));
    if (A.Checked) {
      SetCheckedGfx(A.State, G);
    } else {
      SetUncheckedGfx(A.State, G);
    }
  }
  // A missing Checked attribute gives an unchecked box.
  FChecked = Node->GetBoolAttrDef("Checked", false);
}

TGXMLNode* TGCheckBox::SaveToXML() const {
  TGObjectPtr<TGXMLNode> Root(inherited::SaveToXML());
  for (const TLookAttr& A : CLookAttrs) {
    // The same table order as loading; SafeGetURL gives the text written for each graphic.
    Root->SetStrAttr(A.Name, SafeGetURL(A.Checked ? FCheckedGfx[A.State] : FUncheckedGfx[A.State]));
  }
  Root->SetBoolAttr("Checked", FChecked);
  return Root.release();
}
