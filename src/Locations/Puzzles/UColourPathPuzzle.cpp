/*
 * Runs the colour-path puzzle's rules and drawing. Init hooks each grid cell's left click to
 * CellMouseDown and loads the first marble row through GenerateSequence. CellMouseDown grows the
 * chain with cells that Accepts allows, or takes back the last cell when it is clicked again. A
 * full chain freezes input and queues the totem's disappearing animation and the SequenceComplete
 * script on the main channel, and SequenceComplete moves on to the next row. The call that moves
 * past the sixth row runs the completion script instead, and Draw layers the chain, the marbles
 * and the well's picture over the scene.
 */
#include "Locations/Puzzles/UColourPathPuzzle.h"

#include "Locations/Puzzles/UMirroredDifferencesLocation.h"
#include "Locations/Puzzles/UPuzzleClasses.h"
#include "base/UGDebug.h"
#include "base/UGError.h"
#include "base/UGStrUtils.h"
#include "drawables/UGGraphic.h"
#include "flow/UFlowChannel.h"
#include "locations/ULocationClassRegistry.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectCollection.h"
#include "player/UPlayer.h"
#include "resources/UGResourceLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

G_IMPLEMENT_CLASS(TCongo_05_Puzzle)

namespace {

const char* const CActiveCellID = "ActiveCell_07_05";
const char* const CArrowID = "Arrow_07_05";
const char* const CTotemID = "Totem_07_05";
const char* const CWellID = "Kolodec_07_05";
const char* const CPuffID = "Puhh_07_05";
const char* const CMarblePrefix = "Game\\07_Congo\\Location_05\\Marbles\\";
const char* const CClickSfx = "Game\\07_Congo\\puzzleClick.ogg";
const char* const CAppearing = "Totem_Appearing";
const char* const CDisappearing = "Totem_Disappearing";
const char* const CSequenceScript = "Congo_05.SequenceComplete()";
const char* const CCompleteScript = "Congo_05_PuzzleComplete()";
constexpr float CMarbleTop = 100; // below the totem's top, where the first marble sits

// Marble rows by FSequenceId minus one: each number is a colour that GetCellColor reads from a
// cell's picture, in the order the chain must follow.
const std::vector<int32_t> CSequences[TCongo_05_Puzzle::CSequenceCount] = {
    {2, 3, 6}, {3, 4, 6}, {2, 6, 3, 5}, {4, 5, 6, 3, 2}, {3, 3, 5, 2, 6, 2}, {4, 4, 6, 5, 4, 1}};

// The arrow's turn (degrees) for a step to a neighbour, by the step's (dx + 1, dy + 1).
constexpr float CArrowAngles[3][3] = {{-135, 180, 135}, {-90, 0, 90}, {-45, 0, 45}};

} // namespace

// Registers both puzzle location classes with the location class registry.
void RegisterSmallPuzzleClasses() {
  LocationClassRegistry().Add(TCongo_05_Puzzle::StaticClass());
  LocationClassRegistry().Add(TAlaska_06c::StaticClass());
}

void TCongo_05_Puzzle::Publish(TGClassBuilder<TCongo_05_Puzzle>& B) {
  using T = TCongo_05_Puzzle;
  B.Property("Inited", &T::Inited)
      .Property("SequenceId", &T::SequenceId)
      .Method("Init", &T::Init)
      .Method("SequenceComplete", &T::SequenceComplete)
      .Method("ForceCompletion", &T::ForceCompletion)
      .Method("IsPuzzleLocation", &T::IsPuzzleLocation);
}

std::string TCongo_05_Puzzle::CellID(int32_t Row, int32_t Column) {
  return "cell_" + IdxToStr(Row) + "_" + IdxToStr(Column) + "_07_05";
}

// Logs a missing object and returns null, so callers skip it.
TGameObject* TCongo_05_Puzzle::Obj(const char* AID) const {
  TGameObject* O = Objects()->GetByIDReadOnly(AID);
  if (!O) {
    ODS("Colour path %s: the object \"%s\" is missing", ID, AID);
  }
  return O;
}

// Resetting FSequenceId to 0 makes GenerateSequence load row 1, so a second Init restarts the
// puzzle from the start. Init plays the first appearance itself, because GenerateSequence queues
// it only from row 2 on.
void TCongo_05_Puzzle::Init() {
  FInited = true;
  FSequence.clear();
  FCellSequence.clear();
  FCompletionQueued = false;
  FSequenceId = 0;
  GenerateSequence();
  for (int32_t Row = 1; Row <= CRows; ++Row) {
    for (int32_t Column = 1; Column <= CColumns; ++Column) {
      if (TGameObject* Cell = Obj(CellID(Row, Column).c_str())) {
        Cell->SetAllowMouse(true);
        Cell->OnMouseDown = TGameObjectMouseEvent(this, &TCongo_05_Puzzle::CellMouseDown);
      }
    }
  }
  PlayAnimation(CAppearing);
}

void TCongo_05_Puzzle::GenerateSequence() {
  ++FSequenceId;
  if (FSequenceId >= 1 && FSequenceId <= CSequenceCount) {
    FSequence = CSequences[FSequenceId - 1];
  } else {
    FSequence.clear();
  }
  // Reached once the sixth row is done: the sequence is now empty, so CellMouseDown ignores every
  // click.
  if (FSequenceId == CSequenceCount + 1) {
    Eval(CCompleteScript);
  }
  // The first appearance is played by Init itself.
  if (FSequenceId >= 2 && FSequenceId <= CSequenceCount && MC()) {
    MC()->AddLocAnimation(CAppearing);
  }
}

// Clearing FCompletionQueued unfreezes the chain for the new row.
void TCongo_05_Puzzle::SequenceComplete() {
  FCellSequence.clear();
  FCompletionQueued = false;
  GenerateSequence();
  if (TGameObject* Puff = Obj(CPuffID)) {
    Puff->SetVisible(true);
    Puff->RestartAnimation();
  }
}

void TCongo_05_Puzzle::ForceCompletion() {
  // One below the end, so GenerateSequence steps to 7, empties the marbles and runs the completion
  // script without queuing another appearance.
  FSequenceId = CSequenceCount;
  FCellSequence.clear();
  FCompletionQueued = false;
  GenerateSequence();
}

// Scans the picture URL for "N.png" with N from 1 to 6, and the last match wins; for example, a
// URL ending "4.png" gives 4.
int32_t TCongo_05_Puzzle::GetCellColor(const TGameObject* Cell) const {
  int32_t Color = 0;
  for (int32_t N = 1; N <= CSequenceCount; ++N) {
    if (Cell->GfxURL().find(IdxToStr(N) + ".png") != std::string::npos) {
      Color = N;
    }
  }
  if (Color == 0) {
    throw Error("Cell %s have no color.", Cell->ID());
  }
  return Color;
}

TGPoint TCongo_05_Puzzle::GetCellXY(const TGameObject* Cell) {
  const std::string& S = Cell->ID();
  // IDs shorter than 11 characters give (0, 0). The column comes from the two characters at offset
  // 9 and the row from those at offset 6; atoi stops at the first character that is not a digit.
  if (S.size() < 11) {
    return {0, 0};
  }
  return {std::atoi(S.substr(9, 2).c_str()), std::atoi(S.substr(6, 2).c_str())};
}

// A cell is refused when the chain is already full, when it is already in the chain, or when its
// colour is not the next marble's. Any later cell must also touch the last one, diagonals
// included: after (2, 3), columns 1–3 of rows 2–4 qualify.
bool TCongo_05_Puzzle::Accepts(TGameObject* Cell) const {
  const size_t N = FCellSequence.size();
  if (N >= FSequence.size() ||
      std::find(FCellSequence.begin(), FCellSequence.end(), Cell) != FCellSequence.end()) {
    return false;
  }
  if (GetCellColor(Cell) != FSequence[N]) {
    return false;
  }
  if (N == 0) {
    return true;
  }
  const TGPoint P = GetCellXY(FCellSequence.back());
  const TGPoint Q = GetCellXY(Cell);
  return std::abs(P.X - Q.X) <= 1 && std::abs(P.Y - Q.Y) <= 1;
}

void TCongo_05_Puzzle::CellMouseDown(TBaseGameObject* Sender, int Button) {
  // The right button clears the chain (MouseDown); a queued completion freezes it, or the chain
  // could be completed, and its completion queued, a second time.
  auto* Cell = TryObjectCast<TGameObject>(Sender);
  // An empty sequence means the puzzle is not yet started or already finished.
  if (Button != mbLeft || !Cell || FSequence.empty() || FCompletionQueued) {
    return;
  }
  bool Accepted = false;
  try {
    Accepted = Accepts(Cell);
  } catch (const std::exception& E) {
    ODS("Colour path %s: %s", ID, E.what());
    return;
  }
  if (Accepted) {
    if (CurrentPlayer) {
      CurrentPlayer->PlaySfx(CClickSfx);
    }
    FCellSequence.push_back(Cell);
  } else if (!FCellSequence.empty() && FCellSequence.back() == Cell) {
    FCellSequence.pop_back();
  }
  // Without a main channel nothing is queued, and a full chain then refuses any further cell.
  if (FCellSequence.size() == FSequence.size() && MC()) {
    FCompletionQueued = true;
    MC()->AddLocAnimation(CDisappearing);
    MC()->AddScript(CSequenceScript);
  }
}

void TCongo_05_Puzzle::MouseDown(const TGMouseInput& Mouse) {
  inherited::MouseDown(Mouse);
  // A queued completion keeps the full chain as it is.
  if (Mouse.Button == mbRight && !FCompletionQueued) {
    FCellSequence.clear();
  }
}

TGGraphic* TCongo_05_Puzzle::CellSelectionGfx() const {
  TGameObject* O = Objects()->GetByIDReadOnly(CActiveCellID);
  return O ? O->Gfx() : nullptr;
}

TGGraphic* TCongo_05_Puzzle::ArrowGfx() const {
  TGameObject* O = Objects()->GetByIDReadOnly(CArrowID);
  return O ? O->Gfx() : nullptr;
}

void TCongo_05_Puzzle::Update(int32_t AInterval) {
  inherited::Update(AInterval);
  // Milliseconds to seconds: 16 ms gives 0.016.
  const float Seconds = static_cast<float>(AInterval) / 1000;
  if (TGGraphic* G = CellSelectionGfx()) {
    G->Update(Seconds);
  }
  if (TGGraphic* G = ArrowGfx()) {
    G->Update(Seconds);
  }
}

void TCongo_05_Puzzle::DrawChain(TGGraphic* Selection, TGGraphic* Arrow) const {
  if (Selection) {
    for (const TGameObject* Cell : FCellSequence) {
      // Each chained cell's selection sits 2 pixels up and left of the cell.
      Selection->Draw(Cell->Left() - 2, Cell->Top() - 2, 0, 0, 0, 1, 1);
    }
  }
  if (!Arrow) {
    return;
  }
  for (size_t I = 1; I < FCellSequence.size(); ++I) {
    const TGameObject* P = FCellSequence[I - 1];
    const TGPoint From = GetCellXY(P);
    const TGPoint To = GetCellXY(FCellSequence[I]);
    // Each step maps to 0..2 per axis. A step right (dx 1, dy 0) gives DX 2 and DY 1: the arrow
    // sits at the cell's right edge, half-way down, turned 0°. A step down gives DX 1 and DY 2, so
    // it sits at the bottom middle, turned 90°.
    const int DX = std::clamp(To.X - From.X, -1, 1) + 1;
    const int DY = std::clamp(To.Y - From.Y, -1, 1) + 1;
    const float OX = P->Width() * static_cast<float>(DX) / 2;
    const float OY = P->Height() * static_cast<float>(DY) / 2;
    Arrow->Draw(P->Left() + OX, P->Top() + OY, 0.5f, 0.5f, CArrowAngles[DX][DY], 1, 1);
  }
}

void TCongo_05_Puzzle::DrawMarbles() const {
  const TGameObject* Totem = Objects()->GetByIDReadOnly(CTotemID);
  TGResourceLibrary* Library = MainResourceLibrary();
  if (!Totem || !Library) {
    return;
  }
  // Marbles are centred on the totem, and each one is placed its picture's height below the
  // previous one. The third marble, 40 pixels high, lands at Top + 100 + 80.
  const float X = Totem->Left() + Totem->Width() / 2;
  for (size_t K = 0; K < FSequence.size(); ++K) {
    const std::string URL = CMarblePrefix + IdxToStr(FSequence[K]) + ".png";
    // A marble picture that does not load is skipped, and its slot is left empty.
    if (auto* G = TryObjectCast<TGGraphic>(Library->GetResourceEx(URL, false))) {
      const float Y = Totem->Top() + CMarbleTop + static_cast<float>(K) * G->Height();
      G->Draw(X, Y, 0.5f, 0.5f, 0, 1, 1);
    }
  }
}

void TCongo_05_Puzzle::Draw() {
  inherited::Draw();
  DrawChain(CellSelectionGfx(), ArrowGfx());
  DrawMarbles();
  // The well's rim in front of the marbles.
  if (TGameObject* Well = Objects()->GetByIDReadOnly(CWellID)) {
    if (TGGraphic* G = Well->Gfx()) {
      G->Draw(Well->Left(), Well->Top(), 0, 0, 0, 1, 1);
    }
  }
}
