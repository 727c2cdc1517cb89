#include "ULocationEditor.h"

#include "app/UGApp.h"
#include "base/UGDebug.h"
#include "base/UGError.h"
#include "base/UGStrUtils.h"
#include "drawables/UGSymbol.h"
#include "graphics/UGGraphicsDevice.h"
#include "io/UGFileUtils.h"
#include "locations/UBaseLocation.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectCollection.h"
#include "platform/UKeyCodes.h"
#include "resources/UGResourceLibrary.h"
#include "widgets/UGPicture.h"
#include "widgets/UGWindow.h"

#include <cmath>

namespace {

// The play screen's window and its panel, drawn over the location as the player sees it.
constexpr const char* CPlayScreenURL = "GameScreen.win";
constexpr const char* CPanelName = "GameInterface";
constexpr float CNudgeFar = 10;

// A number attribute of the document's object (0 when missing or not a number).
float NumberOf(const TLocationDocument& Document, const std::string& ID, const char* Name) {
  float Value = 0;
  return SafeTryStrToFloat(Document.Attribute(ID, Name), Value) ? Value : 0;
}

std::string Number(float Value) {
  return TLocationDocument::FormatNumber(static_cast<double>(Value));
}

} // namespace

G_IMPLEMENT_CLASS(TLocationEditor)

TLocationEditor::TLocationEditor(TGObject* AOwner)
    : TLocationView(AOwner) {}

TLocationEditor::~TLocationEditor() = default;

void TLocationEditor::Destroy() {
  inherited::Destroy();
}

void TLocationEditor::OpenFile(const std::string& URL, const std::string& FileName) {
  FDocument = std::make_unique<TLocationDocument>(ReadFile(FileName));
  FFileName = FileName;
  SetStill(true);
  SetAuthorAids(true);
  Open(URL);
  FSelectedID.clear();
}

void TLocationEditor::LocationFileChanged() {
  std::string OnDisk;
  try {
    OnDisk = ReadFile(FFileName);
  } catch (const std::exception&) {
    return; // removed or being written: the next change tells
  }
  if (OnDisk == FDocument->Text()) {
    return; // the editor's own save
  }
  if (FDocument->Modified()) {
    FMessage = "Changed on the disk: save to keep yours, or close without saving";
    return;
  }
  // Changed by another program while nothing was edited here: read again.
  try {
    auto Document = std::make_unique<TLocationDocument>(OnDisk);
    inherited::LocationFileChanged();
    FDocument = std::move(Document);
    FMessage = "Read again";
  } catch (const std::exception& E) {
    FMessage = "Not read again: " + ErrorText(E);
  }
}

TGameObject* TLocationEditor::Selected() const {
  if (FSelectedID.empty() || !Location()) {
    return nullptr;
  }
  return Location()->Objects()->GetByIDReadOnly(FSelectedID);
}

void TLocationEditor::Select(TGameObject* Obj) {
  FSelectedID = Obj ? Obj->ID() : std::string();
}

TGameObject* TLocationEditor::ObjectAt(const TGFlatVector& Point) const {
  TGameObjectCollection* Objects = Location() ? Location()->Objects() : nullptr;
  for (int I = Objects ? Objects->Count() - 1 : -1; I >= 0; --I) {
    TGameObject* Obj = Objects->ItemsReadOnly(I);
    const TGRectFloat& R = Obj->BoundingRect();
    if (Obj->Visible() && Point.X >= R.Left && Point.X < R.Right && Point.Y >= R.Top &&
        Point.Y < R.Bottom && Obj->Hit(Point)) {
      return Obj;
    }
  }
  return nullptr;
}

TGFlatVector TLocationEditor::Mouse() const {
  return MousePoint();
}

void TLocationEditor::CommitPlace(TGameObject* Obj) {
  if (FDocument->SetAttributes(Obj->ID(),
                               {{"Left", Number(Obj->Left())}, {"Top", Number(Obj->Top())}})) {
    FMessage = "Moved " + Obj->ID();
  }
}

void TLocationEditor::Nudge(float DX, float DY) {
  if (TGameObject* Obj = Selected()) {
    Obj->SetLeft(Obj->Left() + DX);
    Obj->SetTop(Obj->Top() + DY);
    CommitPlace(Obj);
  }
}

void TLocationEditor::ApplyDocument() {
  TGameObjectCollection* Objects = Location() ? Location()->Objects() : nullptr;
  if (!Objects) {
    return;
  }
  for (const TLocationDocument::TObjectTag& Tag : FDocument->Objects()) {
    TGameObject* Obj = Objects->GetByIDReadOnly(Tag.ID);
    if (!Obj) {
      continue;
    }
    Obj->SetLeft(NumberOf(*FDocument, Tag.ID, "Left"));
    Obj->SetTop(NumberOf(*FDocument, Tag.ID, "Top"));
    Obj->SetAngle(NumberOf(*FDocument, Tag.ID, "Angle"));
  }
}

void TLocationEditor::Undo() {
  if (FDocument->CanUndo()) {
    FDocument->Undo();
    ApplyDocument();
    FMessage = "Undone";
  }
}

void TLocationEditor::Redo() {
  if (FDocument->CanRedo()) {
    FDocument->Redo();
    ApplyDocument();
    FMessage = "Redone";
  }
}

void TLocationEditor::Save() {
  try {
    FDocument->Save(FFileName);
    FMessage = "Saved " + FFileName;
  } catch (const std::exception& E) {
    FMessage = "Not saved: " + ErrorText(E);
  }
  ODS("%s", FMessage);
}

std::string TLocationEditor::StatusText() const {
  const TGFlatVector M = Mouse();
  std::string Text = "(" + Number(std::floor(M.X)) + ", " + Number(std::floor(M.Y)) + ")";
  if (const TGameObject* Obj = Selected()) {
    Text += "  " + Obj->ID() + " at (" + Number(Obj->Left()) + ", " + Number(Obj->Top()) + ") " +
            Number(Obj->Width()) + " x " + Number(Obj->Height());
    if (Obj->Angle() != 0) {
      Text += ", " + Number(Obj->Angle()) + " deg";
    }
  }
  if (FDocument && FDocument->Modified()) {
    Text += "  *";
  }
  if (!FMessage.empty()) {
    Text += "  " + FMessage;
  }
  return Text;
}

// --- Input ---------------------------------------------------------------------------------------

void TLocationEditor::MouseMove() {
  TGameObject* Obj = Selected();
  if (FDragging && Obj) {
    const TGFlatVector M = Mouse();
    Obj->SetLeft(std::round(M.X - FGrab.X));
    Obj->SetTop(std::round(M.Y - FGrab.Y));
  }
  PointAt(Mouse());
}

void TLocationEditor::MouseDown(const TGMouseInput& Input) {
  if (Input.Button != mbLeft) {
    return;
  }
  const TGFlatVector P = FlatVec(Input.Pos);
  TGameObject* Obj = ObjectAt(P);
  Select(Obj);
  FDragging = Obj != nullptr;
  if (Obj) {
    FGrab = TGFlatVector{P.X - Obj->Left(), P.Y - Obj->Top()};
    FMessage.clear();
  }
}

void TLocationEditor::MouseUp(const TGMouseInput& Input) {
  (void)Input;
  if (FDragging) {
    FDragging = false;
    if (TGameObject* Obj = Selected()) {
      CommitPlace(Obj);
    }
  }
}

void TLocationEditor::KeyDown(uint16_t Key) {
  const bool Control = App && App->GetKey(VK_CONTROL);
  const float Step = App && App->GetKey(VK_SHIFT) ? CNudgeFar : 1;
  if (Control && (Key == 'Z' || Key == 'Y' || Key == 'S')) {
    Key == 'Z' ? Undo() : Key == 'Y' ? Redo() : Save();
    return;
  }
  switch (Key) {
  case VK_LEFT:
    Nudge(-Step, 0);
    return;
  case VK_RIGHT:
    Nudge(Step, 0);
    return;
  case VK_UP:
    Nudge(0, -Step);
    return;
  case VK_DOWN:
    Nudge(0, Step);
    return;
  case VK_TAB: {
    const auto& Tags = FDocument->Objects();
    size_t Next = 0;
    for (size_t I = 0; I < Tags.size(); ++I) {
      if (SameText(Tags[I].ID, FSelectedID)) {
        Next = (I + 1) % Tags.size();
      }
    }
    if (!Tags.empty()) {
      FSelectedID = Tags[Next].ID;
    }
    return;
  }
  default:
    break;
  }
  if (Key == VK_ESCAPE) {
    TFramedWindow::KeyDown(Key); // closes the editor
  }
}

// --- Frames --------------------------------------------------------------------------------------

void TLocationEditor::DrawTree() {
  inherited::DrawTree();
  if (!GD) {
    return;
  }
  GD->SetMatrixByType(mWorld, MatIdentity);
  if (const TGameObject* Obj = Selected()) {
    const TGRectFloat& R = Obj->BoundingRect();
    GD->DrawFrame(TGColor(0xFF000000), R.Left - 1, R.Top - 1, R.Right + 1, R.Bottom + 1);
    GD->DrawFrame(TGColor(0xFF40E0FF), R.Left, R.Top, R.Right, R.Bottom);
  }
}
