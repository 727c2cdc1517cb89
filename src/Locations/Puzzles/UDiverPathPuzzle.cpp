/*
 * Runs the diver-path puzzle as a location. Initialize copies the fixed passage network and diver
 * ends, straightens and snaps them, binds the diver objects and restores saved lines. A press on a
 * diver starts a drag; each Update during a drag runs ProcessPath, which steps forward, pulls back
 * or detects a tangle against the segment from the current junction to the pointer, then checks
 * for completion. FUsedPoints is shared by every line, so a junction claimed by one line is never
 * offered to another. SetState ties the looping rope sound to the dragging state, and Draw renders
 * the dotted lines, the divers and the fade-out.
 */
#include "Locations/Puzzles/UDiverPathPuzzle.h"

#include "Locations/Puzzles/UPuzzleClasses.h"
#include "audio/UGAudio.h"
#include "base/UGDebug.h"
#include "base/UGFormat.h"
#include "drawables/UGSymbol.h"
#include "flow/UFlowChannel.h"
#include "locations/ULocationClassRegistry.h"
#include "math/UGMathUtils.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectCollection.h"
#include "player/UPlayer.h"
#include "resources/UGResourceLibrary.h"
#include "widgets/UGWindowHost.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <cmath>
#include <exception>

G_IMPLEMENT_CLASS(TMorocco_06_puzzle)

using namespace DiverPath;

namespace DiverPath {

const TDiverDef CDivers[CDiverCount] = {
    {{110, 336}, {674, 212}, 0xFFFF0000},
    {{348, 158}, {131, 207}, 0xFF00FF00},
    {{492, 299}, {246, 50}, 0xFFFFFF00},
    {{581, 56}, {692, 383}, 0xFFFF00FF},
};

// Passages as pairs of junctions. A junction is known only by equal coordinates, so two edges join
// only where an endpoint repeats exactly. AlignEdges edits a copy, never this table.
const TEdge CEdges[CEdgeCount] = {
    {{112, 336}, {136, 336}}, {{136, 336}, {136, 264}}, {{136, 264}, {72, 264}},
    {{72, 264}, {72, 208}},   {{72, 208}, {128, 208}},  {{72, 208}, {72, 152}},
    {{72, 152}, {168, 152}},  {{168, 152}, {224, 152}}, {{224, 152}, {224, 208}},
    {{224, 208}, {224, 264}}, {{224, 264}, {136, 264}}, {{136, 336}, {216, 336}},
    {{216, 336}, {216, 392}}, {{216, 392}, {296, 392}}, {{296, 392}, {296, 336}},
    {{296, 336}, {216, 336}}, {{168, 152}, {168, 120}}, {{168, 120}, {240, 120}},
    {{240, 120}, {240, 64}},  {{240, 120}, {296, 120}}, {{296, 120}, {296, 208}},
    {{296, 208}, {376, 208}}, {{376, 208}, {368, 160}}, {{368, 160}, {344, 160}},
    {{296, 120}, {376, 120}}, {{376, 120}, {368, 160}}, {{376, 120}, {376, 56}},
    {{376, 56}, {240, 64}},   {{376, 56}, {504, 56}},   {{504, 56}, {504, 24}},
    {{504, 24}, {728, 24}},   {{728, 24}, {744, 152}},  {{744, 152}, {672, 152}},
    {{672, 152}, {664, 120}}, {{664, 120}, {616, 120}}, {{616, 120}, {616, 64}},
    {{616, 64}, {592, 64}},   {{616, 120}, {504, 120}}, {{504, 120}, {504, 56}},
    {{504, 120}, {376, 120}}, {{504, 120}, {504, 152}}, {{504, 152}, {560, 152}},
    {{560, 152}, {672, 152}}, {{560, 152}, {560, 184}}, {{560, 184}, {504, 184}},
    {{504, 184}, {504, 152}}, {{376, 208}, {504, 208}}, {{504, 208}, {504, 184}},
    {{504, 208}, {504, 208}}, {{504, 208}, {560, 216}}, {{560, 216}, {560, 184}},
    {{560, 216}, {592, 216}}, {{592, 216}, {672, 216}}, {{592, 216}, {600, 264}},
    {{600, 264}, {424, 264}}, {{424, 264}, {376, 264}}, {{376, 264}, {376, 208}},
    {{296, 208}, {296, 264}}, {{296, 264}, {376, 264}}, {{296, 264}, {296, 296}},
    {{296, 296}, {376, 296}}, {{376, 296}, {376, 264}}, {{296, 296}, {296, 336}},
    {{376, 296}, {376, 336}}, {{376, 336}, {296, 336}}, {{376, 336}, {432, 344}},
    {{432, 344}, {432, 392}}, {{432, 392}, {376, 392}}, {{376, 392}, {376, 336}},
    {{376, 392}, {376, 448}}, {{376, 448}, {512, 448}}, {{512, 448}, {512, 392}},
    {{512, 392}, {432, 392}}, {{432, 344}, {504, 344}}, {{504, 344}, {512, 392}},
    {{504, 344}, {504, 304}}, {{504, 304}, {488, 304}}, {{488, 304}, {432, 304}},
    {{432, 304}, {424, 264}}, {{504, 344}, {608, 352}}, {{608, 352}, {600, 312}},
    {{600, 312}, {600, 264}}, {{608, 352}, {608, 376}}, {{608, 376}, {688, 376}},
    {{608, 376}, {608, 448}}, {{608, 448}, {512, 448}}, {{688, 376}, {680, 320}},
    {{680, 320}, {600, 312}}, {{680, 320}, {752, 320}}, {{752, 320}, {744, 152}},
};

// Euclidean distance in float, used for every nearness test against CNearJunction.
float Distance(const TGPoint& A, const TGPoint& B) {
  return std::hypot(static_cast<float>(A.X - B.X), static_cast<float>(A.Y - B.Y));
}

} // namespace DiverPath

namespace {

constexpr float CStepAngle = 15; // degrees off a passage that still follows it
// Pixels within which a point counts as at a junction: used to find the passages leaving the
// current point, to let a step complete short of its end, and to trigger a step back.
constexpr float CNearJunction = 10;
// Coordinate difference below which AlignEdges makes a passage exactly vertical or horizontal
// (strictly less than).
constexpr int32_t CAlignTolerance = 10;
// Largest offset on each axis at which AlignDivers moves a diver end onto a junction (inclusive).
constexpr int32_t CDiverSnap = 7;
// Pixels between dots along a drawn line.
constexpr int32_t CDotSpacing = 3;
const char* const CDotURL = "Game\\05_Morocco\\Location_06_puzzle\\Dot.png";
const char* const CRopeSfxURL = "Game\\07_Congo\\rope.ogg";
const char* const CReleaseSfxURL = "Game\\02_Australia\\torchTurn.ogg";
const char* const CCompleteScript = "Morocco_06_puzzle_PuzzleComplete()";
const char* const CTangleSpeaker = "Zari";
const char* const CTangleSpeech = "$#SPEECH#Their air lines got tangled.$";
// Objects drawn again over the lines each frame, and checked for at set-up.
const char* const CTopObjects[] = {"TankRed_05_le",    "TankYellow_05_le", "TankPurple_05_le",
                                   "TankGreen_05_le",  "Diver_00_05_06_p", "Diver_01_05_06_p",
                                   "Diver_02_05_06_p", "Diver_03_05_06_p", "Dolphin_05_le"};

std::string DiverID(int I) {
  return Format("Diver_0%d_05_06_p", {I});
}

TGFlatVector Flat(const TGPoint& P) {
  return {static_cast<float>(P.X), static_cast<float>(P.Y)};
}

// The location's own object first: a second object of the same location (a copy loaded from a
// save) must not take over the scene's divers; then the game's collector.
TGameObject* FindObject(const TBaseLocation* Location, const std::string& ID) {
  TGameObject* Obj = Location->Objects()->GetByIDReadOnly(ID);
  return Obj || !GameObjectCollector ? Obj : GameObjectCollector->GetByIDReadOnly(ID);
}

} // namespace

void RegisterDiverPathClasses() {
  LocationClassRegistry().Add(TMorocco_06_puzzle::StaticClass());
}

void TMorocco_06_puzzle::Publish(TGClassBuilder<TMorocco_06_puzzle>& B) {
  using T = TMorocco_06_puzzle;
  // Names the state (as an integer), the completion flag and the script-callable methods in the
  // class description.
  B.Property("State", &T::StateOrdinal)
      .Property("PuzzleComplete", &T::GetPuzzleComplete)
      .Method("ForcePuzzleCompletion", &T::ForcePuzzleCompletion)
      .Method("GetPuzzleComplete", &T::GetPuzzleComplete)
      .Method("MoveSomebodyToFinish", &T::MoveSomebodyToFinish)
      .Method("IsPuzzleLocation", &T::IsPuzzleLocation);
}

// --- Initialisation ----------------------------------------------------------------------------

void TMorocco_06_puzzle::Initialize() {
  // Set-up always starts idle, which also stops any rope sound; a saved or forced completion is
  // applied further down.
  SetState(psNone);
  // Edges are aligned before the divers are snapped, so the divers snap to the straightened
  // junctions.
  FEdges.assign(std::begin(CEdges), std::end(CEdges));
  AlignEdges();
  // Divers are rebuilt from the table with empty lines; FindObjects needs them in place to store
  // each object.
  FDivers.assign(CDiverCount, {});
  for (int I = 0; I < CDiverCount; ++I) {
    FDivers[I].P1 = CDivers[I].P1;
    FDivers[I].P2 = CDivers[I].P2;
    FDivers[I].Color = CDivers[I].Color;
  }
  FindObjects();
  AlignDivers();
  // Used junctions are emptied here; a restore below refills them from the saved lines.
  FUsedPoints.clear();
  FAvailablePoints.clear();
  FCurrentDiver = -1;
  FAfterCompleteTimer = 0;
  // The dot symbol is made once and kept across repeated set-ups; without its graphic Draw skips
  // every line but still draws the divers.
  if (!FDot) {
    FDot = New<TGSymbol>(this);
    FDot->SetInheritParticles(false);
    TGResourceLibrary* Library = MainResourceLibrary();
    auto* G = Library ? TryObjectCast<TGGraphic>(Library->GetResourceEx(CDotURL, false)) : nullptr;
    if (G) {
      FDot->SetGraphic(G);
    } else {
      ODS("Diver-path puzzle %s: the dot picture \"%s\" is missing; no lines are drawn", ID,
          CDotURL);
    }
  }
  // A failed restore changes nothing, so the fresh idle puzzle stays.
  if (SavedPuzzle() && !RestoreFromProfile(SavedPuzzle())) {
    ODS("Diver-path puzzle %s: the saved lines are damaged; the puzzle starts afresh", ID);
  }
  // Runs last because SetState(psNone) above would undo a completion made earlier.
  if (FForcedPuzzleCompletion) {
    CheckCompletion();
  }
}

void TMorocco_06_puzzle::FindObjects() {
  for (const char* ObjID : CTopObjects) {
    // Missing objects are only reported; drawing and pressing skip them.
    if (!FindObject(this, ObjID)) {
      ODS("Diver-path puzzle %s: the object \"%s\" is missing", ID, ObjID);
    }
  }
  for (int I = 0; I < CDiverCount; ++I) {
    TGameObject* Obj = FindObject(this, DiverID(I));
    FDivers[I].Obj = Obj;
    if (!Obj) {
      continue;
    }
    // The press on each diver object goes to OnDiverDown, which matches the sender against
    // FDivers[I].Obj.
    Obj->OnMouseDown = TGameObjectMouseEvent(this, &TMorocco_06_puzzle::OnDiverDown);
  }
}

bool TMorocco_06_puzzle::RestoreFromProfile(const TGXMLNode* Data) {
  // Everything is read and checked before any member changes, so a false return leaves the puzzle
  // as it was set up.
  int32_t State = 0;
  TGXMLCollection* DiverNodes = Data->GetChilds("Diver");
  // The state must lie from psNone to psComplete; a saved 3, for example, fails the restore.
  if (!ReadSavedInt(Data, "State", State) || State < psNone || State > psComplete) {
    ODS("Diver-path puzzle %s: the saved \"State\" is missing or out of range", ID);
    return false;
  }
  if (DiverNodes->GetCount() < CDiverCount) {
    ODS("Diver-path puzzle %s: %d saved \"Diver\" elements, %d expected", ID,
        DiverNodes->GetCount(), CDiverCount);
    return false;
  }
  std::vector<std::vector<TEdge>> Paths(CDiverCount);
  for (int I = 0; I < CDiverCount; ++I) {
    TGXMLCollection* PathNodes = DiverNodes->GetItem(I)->GetChilds("Path");
    // A Diver element with no Path children gives an empty line.
    for (int K = 0; K < PathNodes->GetCount(); ++K) {
      const TGXMLNode* Node = PathNodes->GetItem(K);
      TEdge E;
      if (!ReadSavedInt(Node, "P1_X", E.P1.X) || !ReadSavedInt(Node, "P1_Y", E.P1.Y) ||
          !ReadSavedInt(Node, "P2_X", E.P2.X) || !ReadSavedInt(Node, "P2_Y", E.P2.Y)) {
        ODS("Diver-path puzzle %s: edge %d of diver %d's saved line lacks a whole point", ID, K, I);
        return false;
      }
      Paths[I].push_back(E);
    }
  }
  // A drag is never saved; one found here is taken as ended.
  SetState(State == psComplete ? psComplete : psNone);
  // Used junctions are rebuilt from both ends of every edge, so a junction shared by two
  // consecutive edges is listed twice, once per end, and ClearDiverPath later removes one entry
  // per end.
  FUsedPoints.clear();
  for (int I = 0; I < CDiverCount; ++I) {
    FDivers[I].Path = std::move(Paths[I]);
    for (const TEdge& E : FDivers[I].Path) {
      FUsedPoints.push_back(E.P1);
      FUsedPoints.push_back(E.P2);
    }
  }
  return true;
}

// Nearly axis-parallel passages become straight; a moved junction moves in every passage that
// meets there, so the network stays joined.
void TMorocco_06_puzzle::AlignEdges() {
  // Only P2 of each edge is moved, and edges are visited in table order, so later edges are tested
  // against junctions already moved. Example: (376,208)-(368,160) has an X difference of 8, below
  // 10, so (368,160) becomes (376,160) in that edge and in (368,160)-(344,160) and
  // (376,120)-(368,160).
  for (TEdge& Edge : FEdges) {
    TGPoint A = Edge.P2;
    if (std::abs(Edge.P1.X - Edge.P2.X) < CAlignTolerance) {
      A.X = Edge.P1.X;
    }
    if (std::abs(Edge.P1.Y - Edge.P2.Y) < CAlignTolerance) {
      A.Y = Edge.P1.Y;
    }
    if (A == Edge.P2) {
      continue;
    }
    const TGPoint Old = Edge.P2;
    for (TEdge& Other : FEdges) {
      if (Other.P1 == Old) {
        Other.P1 = A;
      }
      if (Other.P2 == Old) {
        Other.P2 = A;
      }
    }
  }
}

// A diver's start and tank close to a junction sit exactly on it.
void TMorocco_06_puzzle::AlignDivers() {
  // Example: diver 0's start (110,336) is 2 px from junction (112,336) in X and 0 px in Y, so it
  // becomes (112,336). A point can snap again later in the loop, each time to a junction within 7
  // px of where it now is.
  auto Snap = [](TGPoint& P, const TGPoint& Junction) {
    if (std::abs(P.X - Junction.X) <= CDiverSnap && std::abs(P.Y - Junction.Y) <= CDiverSnap) {
      P = Junction;
    }
  };
  for (TDiver& Diver : FDivers) {
    for (const TEdge& Edge : FEdges) {
      Snap(Diver.P1, Edge.P1);
      Snap(Diver.P1, Edge.P2);
      Snap(Diver.P2, Edge.P1);
      Snap(Diver.P2, Edge.P2);
    }
  }
}

// --- Junctions ---------------------------------------------------------------------------------

int32_t TMorocco_06_puzzle::SetUsedPoint(const TGPoint& P) {
  // Duplicates are allowed; the index returned is that of this copy, the last.
  FUsedPoints.push_back(P);
  return static_cast<int32_t>(FUsedPoints.size()) - 1;
}

void TMorocco_06_puzzle::SetUnused(const TGPoint& P) {
  // Removes only the first equal entry; a point not in the list is ignored.
  auto It = std::find(FUsedPoints.begin(), FUsedPoints.end(), P);
  if (It != FUsedPoints.end()) {
    FUsedPoints.erase(It);
  }
}

bool TMorocco_06_puzzle::IsThisUsedPoint(const TGPoint& P) const {
  return std::find(FUsedPoints.begin(), FUsedPoints.end(), P) != FUsedPoints.end();
}

void TMorocco_06_puzzle::SetCurPoint(const TGPoint& P) {
  // The drag's current junction is claimed at once, so CalcAvailablePoints never offers it back.
  FCurPoint = P;
  SetUsedPoint(P);
}

void TMorocco_06_puzzle::ClearDiverPath(TDiver& Diver) {
  // A line dragged without an edge yet holds only its start junction, marked by the drag.
  if (Diver.Path.empty() && FState == psMoving && CurrentDiver() == &Diver) {
    SetUnused(FCurPoint);
  }
  for (const TEdge& Edge : Diver.Path) {
    SetUnused(Edge.P1);
    SetUnused(Edge.P2);
  }
  Diver.Path.clear();
}

void TMorocco_06_puzzle::CalcAvailablePoints() {
  // Offers the far end of every edge that has an end within CNearJunction of the current point,
  // skipping junctions any line uses; a junction reached by two edges is offered twice. An empty
  // result lets the drag make no step until StepBack or a release.
  FAvailablePoints.clear();
  for (const TEdge& Edge : FEdges) {
    TGPoint Offered;
    if (Distance(Edge.P1, FCurPoint) < CNearJunction) {
      Offered = Edge.P2;
    } else if (Distance(Edge.P2, FCurPoint) < CNearJunction) {
      Offered = Edge.P1;
    } else {
      continue;
    }
    if (!IsThisUsedPoint(Offered)) {
      FAvailablePoints.push_back(Offered);
    }
  }
}

TGPoint TMorocco_06_puzzle::NearestJunction(const TGPoint& P) const {
  // Linear search over all edge ends; with no edges P itself is returned. On a tie the first end
  // found is kept, since only a strictly smaller distance replaces it.
  float Best = 100000;
  TGPoint Nearest = P;
  for (const TEdge& Edge : FEdges) {
    for (const TGPoint& Q : {Edge.P1, Edge.P2}) {
      const float D = Distance(P, Q);
      if (D < Best) {
        Best = D;
        Nearest = Q;
      }
    }
  }
  return Nearest;
}

// --- Dragging ----------------------------------------------------------------------------------

TDiver* TMorocco_06_puzzle::CurrentDiver() {
  // Null when no drag has picked a diver (-1) or the index lies outside FDivers.
  return FCurrentDiver >= 0 && FCurrentDiver < static_cast<int32_t>(FDivers.size())
             ? &FDivers[FCurrentDiver]
             : nullptr;
}

TGPoint TMorocco_06_puzzle::MousePoint() const {
  // Without a window host the pointer reads as a value-initialised point.
  return WindowHost ? WindowHost->MousePos() : TGPoint{};
}

void TMorocco_06_puzzle::OnDiverDown(TBaseGameObject* Sender, int Button) {
  (void)Button;
  // Presses count only while idle: never during a drag, and never after completion, so a finished
  // line cannot be redone.
  if (FState != psNone) {
    return;
  }
  // The diver is known by its object (the object's serial number stays its own).
  auto It = std::find_if(FDivers.begin(), FDivers.end(),
                         [&](const TDiver& D) { return D.Obj && D.Obj == Sender; });
  if (It == FDivers.end()) {
    ODS("Diver-path puzzle %s: a press on an object that is not a diver", ID);
    return;
  }
  FCurrentDiver = static_cast<int32_t>(It - FDivers.begin());
  // Pressing a diver lays its line from scratch: its old line and that line's junctions are
  // released first.
  ClearDiverPath(*It);
  SetCurPoint(NearestJunction(It->P1));
  CalcAvailablePoints();
  SetState(psMoving);
}

// R runs from the current junction to the pointer. The first offered junction whose passage lies
// within 15 degrees of R, and that R reaches to within 10 px, is taken, so a frame adds at most
// one step. Example: at (136,336) with (216,336) offered, a pointer at (210,338) gives a reach of
// about 74.0, at least 80 - 10, and an angle near 1.5 degrees, so the edge is added.
void TMorocco_06_puzzle::StepForward(const TEdge& R) {
  TDiver* Diver = CurrentDiver();
  const float Reach = R.Length();
  for (const TGPoint& Q : FAvailablePoints) {
    const TEdge Step = TEdge::Create(FCurPoint, Q);
    // A pointer on the junction itself, or a passage of no length, shows no way to go.
    if (Reach <= 0 || Step.Length() <= 0) {
      continue;
    }
    if (R.CalcAngle(Step) < CStepAngle && Reach >= Step.Length() - CNearJunction) {
      Diver->Path.push_back(Step);
      SetCurPoint(Q);
      CalcAvailablePoints();
      return;
    }
  }
}

void TMorocco_06_puzzle::StepBack(const TGPoint& Mouse) {
  // A line of one edge is never pulled back this way, so its first edge stays. Backing up needs
  // the pointer within 10 px of the last edge's start; the last junction is released and the one
  // before it becomes current.
  std::vector<TEdge>& Path = CurrentDiver()->Path;
  if (Path.size() <= 1 || Distance(Mouse, Path.back().P1) >= CNearJunction) {
    return;
  }
  // Path[size-2].P2 is the junction the last edge starts from, since each step starts at the
  // previous end.
  FCurPoint = Path[Path.size() - 2].P2;
  SetUnused(Path.back().P2);
  Path.pop_back();
  CalcAvailablePoints();
}

// Tests the segment R from the current junction to the pointer against every edge of every other
// line. A crossing voices a cue, clears both lines and ends the drag, which stops the rope sound
// through SetState.
void TMorocco_06_puzzle::CheckTangles(const TEdge& R) {
  TDiver* Current = CurrentDiver();
  for (TDiver& Other : FDivers) {
    if (&Other == Current) {
      continue;
    }
    for (const TEdge& E : Other.Path) {
      if (FState != psMoving) {
        return;
      }
      TGFlatVector At;
      if (!Intersection(Flat(R.P1), Flat(R.P2), Flat(E.P1), Flat(E.P2), At)) {
        continue;
      }
      if (MC()) {
        MC()->AddSpeechCue(CTangleSpeaker, CTangleSpeech);
      }
      ClearDiverPath(*Current);
      ClearDiverPath(Other);
      SetState(psNone);
      return;
    }
  }
}

void TMorocco_06_puzzle::ProcessPath() {
  // A drag with no valid diver is ended rather than processed.
  if (!CurrentDiver()) {
    SetState(psNone);
    return;
  }
  const TGPoint Mouse = MousePoint();
  // R is built once, before stepping, so all three checks use the junction that was current at the
  // start of this frame.
  const TEdge R = TEdge::Create(FCurPoint, Mouse);
  StepForward(R);
  StepBack(Mouse);
  CheckTangles(R);
}

void TMorocco_06_puzzle::MouseUp(const TGMouseInput& Mouse) {
  inherited::MouseUp(Mouse);
  // Only a drag in progress is ended; a release while idle or complete changes nothing.
  if (FState == psMoving) {
    EndDrag();
  }
}

void TMorocco_06_puzzle::EndDrag() {
  // A line that reaches its tank stays and plays the release sound; any other line is cleared,
  // releasing its junctions. Either way the state goes idle, which stops the rope loop.
  if (TDiver* Diver = CurrentDiver(); Diver && IsDiverAtHome(*Diver)) {
    if (CurrentPlayer) {
      CurrentPlayer->PlaySfx(CReleaseSfxURL);
    }
  } else if (Diver) {
    ClearDiverPath(*Diver);
  }
  SetState(psNone);
}

// --- Completion --------------------------------------------------------------------------------

bool TMorocco_06_puzzle::IsDiverAtHome(const TDiver& Diver) const {
  // The tank counts when it is either end of the last edge; an empty line is never home.
  return !Diver.Path.empty() &&
         (Diver.Path.back().P1 == Diver.P2 || Diver.Path.back().P2 == Diver.P2);
}

bool TMorocco_06_puzzle::GetPuzzleComplete() const {
  if (FForcedPuzzleCompletion) {
    return true;
  }
  // Before its set-up the puzzle has no divers, and none of them is home.
  if (FDivers.empty()) {
    return false;
  }
  // True only when every diver's line ends at that diver's own tank.
  return std::all_of(FDivers.begin(), FDivers.end(),
                     [&](const TDiver& D) { return IsDiverAtHome(D); });
}

void TMorocco_06_puzzle::CheckCompletion() {
  // Complete once: its script is not queued again.
  if (FState == psComplete || !GetPuzzleComplete()) {
    return;
  }
  // The fade timer restarts at completion, so LineAlpha starts the fade from full.
  FAfterCompleteTimer = 0;
  SetState(psComplete);
  if (MC()) {
    MC()->AddScript(CCompleteScript);
  }
}

// Forced before the set-up, the completion waits for it: the set-up starts idle and would undo
// a completion made earlier.
void TMorocco_06_puzzle::ForcePuzzleCompletion() {
  FForcedPuzzleCompletion = true;
  if (!FDivers.empty()) {
    CheckCompletion();
  }
}

// --- Frames ------------------------------------------------------------------------------------

void TMorocco_06_puzzle::Update(int32_t AInterval) {
  inherited::Update(AInterval);
  // Completion is checked right after each step, so the last line completes the puzzle while it is
  // still dragged; the state then leaves psMoving and the later release does nothing.
  if (FState == psMoving) {
    ProcessPath();
    CheckCompletion();
  } else if (FState == psComplete) {
    // Milliseconds become seconds: a 16 ms frame adds 0.016.
    FAfterCompleteTimer += static_cast<float>(AInterval) / 1000;
  }
}

uint8_t TMorocco_06_puzzle::LineAlpha() const {
  if (FState != psComplete) {
    return 255;
  }
  // Fades linearly over one second and stays at 0 afterwards. Example: at 0.5 s, 0.5 * 255 = 127.5
  // rounds to 128 under the default round-to-nearest-even mode, giving 127.
  return static_cast<uint8_t>(255 - std::nearbyint(std::min(FAfterCompleteTimer, 1.0f) * 255));
}

void TMorocco_06_puzzle::DrawDottedLine(const TGPoint& P1, const TGPoint& P2, TGColor Color) const {
  Color.A = LineAlpha();
  // Dots every 3 px from P1, stopping short of P2, then a larger dot at P1. Example: (136,336) to
  // (216,336) gives N = 80 and dots at K = 0, 3, ..., 78, 27 in all; a line of no length draws
  // only the large dot.
  const int32_t N = static_cast<int32_t>(std::nearbyint(Distance(P1, P2)));
  const float DX = static_cast<float>(P2.X - P1.X);
  const float DY = static_cast<float>(P2.Y - P1.Y);
  for (int32_t K = 0; K < N; K += CDotSpacing) {
    const float T = static_cast<float>(K) / static_cast<float>(N);
    FDot->Draw(Color, bParent, std::nearbyint(static_cast<float>(P1.X) + T * DX),
               std::nearbyint(static_cast<float>(P1.Y) + T * DY), 0.5f, 0.5f, 0, 1, 1, tfParent);
  }
  FDot->Draw(Color, bParent, static_cast<float>(P1.X), static_cast<float>(P1.Y), 0.5f, 0.5f, 0,
             1.5f, 1.5f, tfParent);
}

void TMorocco_06_puzzle::DrawDiverAt(const TDiver& Diver, const TGPoint& P) const {
  // Nothing is drawn when the diver has no object or its object has no graphic.
  if (TGGraphic* G = Diver.Obj ? Diver.Obj->Gfx() : nullptr) {
    G->Draw(static_cast<float>(P.X), static_cast<float>(P.Y), 0.5f, 0.5f, 0, 1, 1);
  }
}

// The tanks, divers and dolphin stay in front of the lines that run to them.
void TMorocco_06_puzzle::RedrawObjectsOnTop() const {
  // Each object that is found is drawn again after the lines, and missing ones are skipped.
  for (const char* ObjID : CTopObjects) {
    if (TGameObject* Obj = FindObject(this, ObjID)) {
      Obj->Drawn = false;
      Obj->Draw();
    }
  }
}

void TMorocco_06_puzzle::Draw() {
  inherited::Draw();
  // Before the first set-up there are no divers or dots to draw.
  if (!Initialized()) {
    return;
  }
  const bool Dots = FDot && FDot->Graphic();
  // A diver stands at the end of its line, or at its start when the line is empty.
  for (const TDiver& Diver : FDivers) {
    for (const TEdge& Edge : Diver.Path) {
      if (Dots) {
        DrawDottedLine(Edge.P1, Edge.P2, Diver.Color);
      }
    }
    DrawDiverAt(Diver, Diver.Path.empty() ? Diver.P1 : Diver.Path.back().P2);
  }
  // The dragged diver is also drawn at the pointer, joined to its current junction by a dotted
  // segment.
  if (FState == psMoving) {
    if (const TDiver* Diver = CurrentDiver()) {
      const TGPoint Mouse = MousePoint();
      if (Dots) {
        DrawDottedLine(FCurPoint, Mouse, Diver->Color);
      }
      DrawDiverAt(*Diver, Mouse);
    }
  }
  // Once the puzzle is complete the objects are no longer drawn over the fading lines.
  if (FState != psComplete) {
    RedrawObjectsOnTop();
  }
}

// --- The rope sound ----------------------------------------------------------------------------

void TMorocco_06_puzzle::SetState(TPuzzleState Value) {
  // Every state change passes through here: entering psMoving starts the rope loop, and any other
  // state stops it, including a repeated idle setting.
  FState = Value;
  if (Value == psMoving) {
    StartRopeSfx();
  } else {
    ForgetDragSound();
  }
}

void TMorocco_06_puzzle::StartRopeSfx() {
  // Any held sound is stopped first, so a new drag never leaves a second loop playing.
  ForgetDragSound();
  if (!AD) {
    return;
  }
  TGAudioState* Sfx = AD->PlaySfx(CRopeSfxURL, true);
  if (!Sfx) {
    return;
  }
  // Held so that ForgetDragSound can stop it and a destroyed sound is not touched.
  HoldDragSound(Sfx);
  Sfx->SetVolume(AD->SoundVolume());
  Sfx->SetLooped(true);
  Sfx->SetPaused(false);
}

// --- Saving ------------------------------------------------------------------------------------

void TMorocco_06_puzzle::SavePuzzleToXML(TGXMLNode* Node) {
  // A drag in progress is ended here, so the state is written as idle and the rope sound stops.
  if (FState == psMoving) {
    SetState(psNone);
  }
  Node->SetIntAttr("State", FState);
  for (const TDiver& Diver : FDivers) {
    // A Diver element is written for every diver, in order, so a restore finds one per diver; only
    // a line that ends at its tank gets Path children.
    TGXMLNode* Child = Node->AddChild("Diver");
    if (!IsDiverAtHome(Diver)) {
      continue;
    }
    for (const TEdge& Edge : Diver.Path) {
      TGXMLNode* Path = Child->AddChild("Path");
      Path->SetIntAttr("P1_X", Edge.P1.X);
      Path->SetIntAttr("P1_Y", Edge.P1.Y);
      Path->SetIntAttr("P2_X", Edge.P2.X);
      Path->SetIntAttr("P2_Y", Edge.P2.Y);
    }
  }
}
