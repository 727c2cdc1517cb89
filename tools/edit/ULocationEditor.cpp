/*
 * Edits a location on screen by mouse and keyboard, while a TLocationDocument holds the file's
 * text as the one record of every change. A gesture (a drag, the scale or turn handle, the arrow
 * keys) first changes the live game object and then writes its attributes into the document as one
 * undo step. A typed Name=Value is checked, written as an attribute or as a dynamic property, and
 * the location is rebuilt from the document's text; the step is dropped when the game cannot load
 * it. The selection is kept as an ID, so it survives every rebuild, and DrawTree lays outlines,
 * handles, the page view, the property box and the object list over the drawn location.
 */
#include "ULocationEditor.h"

#include "app/UGApp.h"
#include "app/UGAppFramework.h"
#include "app/UGAppInfo.h"
#include "app/UGApplication.h"
#include "base/UGDebug.h"
#include "base/UGError.h"
#include "base/UGStrUtils.h"
#include "graphics/UGGraphicsDevice.h"
#include "io/UGFileSystem.h"
#include "io/UGFileUtils.h"
#include "io/UGStream.h"
#include "locations/UBaseLocation.h"
#include "locations/ULocation.h"
#include "locations/ULocationItemsDistribution.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectCollection.h"
#include "platform/UHostWindow.h"
#include "platform/UKeyCodes.h"
#include "platform/UScriptHost.h"
#include "platform/UUtf8.h"
#include "resources/UGResourceLibrary.h"
#include "script/UDynProperties.h"
#include "text/UGFont.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// With Shift held, an arrow key moves 10 pixels and a bracket turns 15 degrees, instead of 1.
constexpr float CNudgeFar = 10;
constexpr float CTurnFar = 15;
// One + or - press multiplies the size by 1.1 or divides it by 1.1: 100 becomes 110 and goes back
// to 100.
constexpr float CScaleStep = 1.1f;

// The names that live in an object's dynamic properties rather than in its tag: its scripts
// and the tools' settings.
bool IsPropertyName(const std::string& Name) {
  // Any name starting with "BackPack" counts as well as the script names.
  return IsScriptPropertyName(Name) || Name.rfind("BackPack", 0) == 0;
}

// Why a script does not compile, or "" (compiled as the game runs an event: an expression).
std::string ScriptProblem(const std::string& Code) {
  // One host, made on first use, serves every check; a compile error comes back as its message.
  static TScriptHost Host;
  try {
    Host.Compile(Code, true);
  } catch (const std::exception& E) {
    return E.what();
  }
  return {};
}

constexpr float CHandleReach = 7; // pixels around a handle that grab it
constexpr float CKnobHeight = 24; // the turning knob above the object's top edge
constexpr float CListWidth = 180;
constexpr float CPanelWidth = 300; // the properties' box on the right
constexpr float CPi = 3.14159265f;

// A point of the object's own rectangle (from its top-left corner) where the turned object
// shows it: the game turns objects about their top-left corner, clockwise.
TGFlatVector Turned(const TGameObject* Obj, float X, float Y) {
  // Degrees are turned into radians. At Angle 90 the point (10, 0) lands at (Left, Top + 10),
  // below the corner, which is clockwise on a screen whose y grows downward.
  const float A = Obj->Angle() * CPi / 180.0f;
  return {Obj->Left() + X * std::cos(A) - Y * std::sin(A),
          Obj->Top() + X * std::sin(A) + Y * std::cos(A)};
}

float Distance(const TGFlatVector& A, const TGFlatVector& B) {
  return std::hypot(A.X - B.X, A.Y - B.Y);
}

// A value cut to fit a line of the box.
std::string Shortened(const std::string& Text, size_t Most) {
  std::string One = Text;
  std::replace(One.begin(), One.end(), '\n', ' ');
  // Line breaks become spaces, and Most must be at least 3: a 40-character value with Most 34
  // keeps 31 characters plus "...".
  return One.size() <= Most ? One : One.substr(0, Most - 3) + "...";
}

std::string Number(float Value) {
  return TLocationDocument::FormatNumber(static_cast<double>(Value));
}

} // namespace

G_IMPLEMENT_CLASS(TLocationEditor)

TLocationEditor::TLocationEditor(TGObject* AOwner)
    : TLocationView(AOwner) {}

TLocationEditor::~TLocationEditor() = default;

void TLocationEditor::OpenFile(const std::string& URL, const std::string& FileName) {
  // Without a file name the text comes from the resource file system under "loc\"; with neither,
  // the document starts empty.
  TGFileSystem* FS = App && App->ResourceLib() ? App->ResourceLib()->FileSystem() : nullptr;
  // The document is read before the location opens, so a read or scan that throws leaves the
  // previous document in place.
  FDocument = std::make_unique<TLocationDocument>(
      !FileName.empty() ? ReadFile(FileName)
      : FS              ? FS->CreateStream("loc\\" + FixURLSlashes(URL), fmOpenRead)->ReadAll()
                        : std::string());
  FFileName = FileName;
  SetStill(true);
  SetAuthorAids(true);
  Open(URL);
  // Cleared after Open, so no ID from the previous location stays selected.
  FSelectedID.clear();
}

void TLocationEditor::LocationFileChanged() {
  if (FFileName.empty()) {
    return; // an archive does not change under the editor
  }
  std::string OnDisk;
  try {
    OnDisk = ReadFile(FFileName);
  } catch (const std::exception&) {
    return; // removed or being written: the next change tells
  }
  // The editor's own Save writes exactly the document's text, so an equal file is that save.
  if (OnDisk == FDocument->Text()) {
    return; // the editor's own save
  }
  // Unsaved edits are never replaced by the version on the disk; only the message warns.
  if (FDocument->Modified()) {
    FMessage = "Changed on the disk: save to keep yours, or close without saving";
    return;
  }
  // Changed by another program while nothing was edited here: read again.
  try {
    // The file is parsed first, so one whose tags cannot be read leaves both the document and the
    // shown location as they were.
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
  // Looked up by ID on every call, so after a rebuild replaces the objects the selection follows
  // the ID, and an ID that is gone gives nullptr.
  return Location()->Objects()->GetByIDReadOnly(FSelectedID);
}

void TLocationEditor::Select(TGameObject* Obj) {
  FSelectedID = Obj ? Obj->ID() : std::string();
}

TGameObject* TLocationEditor::ObjectAt(const TGFlatVector& Point) const {
  TGameObjectCollection* Objects = Location() ? Location()->Objects() : nullptr;
  // Walks the collection from last to first; the bounding rectangle filters each object before the
  // pixel test Hit.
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

void TLocationEditor::CommitPlace(TGameObject* Obj) {
  // Left and Top make one step together; a place equal to the file's makes no step and no message.
  if (FDocument->SetAttributes(Obj->ID(),
                               {{"Left", Number(Obj->Left())}, {"Top", Number(Obj->Top())}})) {
    FMessage = "Moved " + Obj->ID();
  }
}

void TLocationEditor::Nudge(float DX, float DY) {
  if (TGameObject* Obj = Selected()) {
    // The live object moves first, so the screen shows the move without a rebuild.
    Obj->SetLeft(Obj->Left() + DX);
    Obj->SetTop(Obj->Top() + DY);
    CommitPlace(Obj);
  }
}

void TLocationEditor::Turn(float Degrees) {
  if (TGameObject* Obj = Selected()) {
    // fmod keeps the angle within one turn and keeps its sign: 350 + 15 gives 5, and 0 - 1 gives
    // -1.
    const float Angle = std::fmod(Obj->Angle() + Degrees, 360.0f);
    Obj->SetAngle(Angle);
    if (FDocument->SetAttribute(Obj->ID(), "Angle", Number(Angle))) {
      FMessage = "Turned " + Obj->ID();
    }
  }
}

void TLocationEditor::Scale(float Factor) {
  if (TGameObject* Obj = Selected()) {
    // Each side is scaled on its own, rounded to whole pixels, and kept at least 1.
    const float W = std::max(1.0f, std::round(Obj->Width() * Factor));
    const float H = std::max(1.0f, std::round(Obj->Height() * Factor));
    Obj->SetWidth(W);
    Obj->SetHeight(H);
    if (FDocument->SetAttributes(Obj->ID(), {{"Width", Number(W)}, {"Height", Number(H)}})) {
      FMessage = "Scaled " + Obj->ID();
    }
  }
}

void TLocationEditor::Rebuild() {
  try {
    // Loads the location anew from the current step's text. A failure sets the message and passes
    // the error on, so each caller decides what follows.
    OpenText(URL(), FDocument->Text());
  } catch (const std::exception& E) {
    FMessage = ErrorText(E);
    throw;
  }
}

void TLocationEditor::RebuildShown() {
  try {
    Rebuild();
  } catch (const std::exception&) {
    // Every step was loaded once; the message says what failed.
  }
}

bool TLocationEditor::Assign(const std::string& Assignment) {
  const TGameObject* Obj = Selected();
  const size_t Equals = Assignment.find('=');
  // Name is the trimmed text before the first '=' and must be letters and digits only.
  const std::string Name = Trim(Assignment.substr(0, Equals));
  if (!Obj || Equals == std::string::npos || Name.empty() ||
      !std::all_of(Name.begin(), Name.end(),
                   [](char C) { return std::isalnum(static_cast<unsigned char>(C)) != 0; })) {
    FMessage = "Not set: select an object and type Name=Value";
    return false;
  }
  // Value is kept as typed, spaces included; only the first '=' splits, so any later '=' belongs
  // to the value.
  const std::string Value = Assignment.substr(Equals + 1);
  // Scripts are compiled before anything is written.
  if (IsScriptPropertyName(Name)) {
    if (const std::string Problem = ScriptProblem(Value); !Problem.empty()) {
      FMessage = "Not set: " + Name + " does not compile: " + Problem;
      return false;
    }
  }
  const std::string ID = Obj->ID();
  // A value of another kind than the one there (a word for a number, anything but True or
  // False for a switch) would load as a default without a word: it is refused.
  const std::string Current = FDocument->Attribute(ID, Name);
  float Number = 0;
  // Checked only when the current value reads as a number: with Current "12", a Value of "abc" is
  // refused, while an attribute that is missing ("") takes any value.
  if (SafeTryStrToFloat(Current, Number) && !SafeTryStrToFloat(Value, Number)) {
    FMessage = "Not set: " + Name + " takes a number";
    return false;
  }
  const auto IsSwitch = [](const std::string& V) {
    return SameText(V, "True") || SameText(V, "False");
  };
  if (IsSwitch(Current) && !IsSwitch(Value)) {
    FMessage = "Not set: " + Name + " takes True or False";
    return false;
  }
  // A name the tag has is an attribute; a dynamic property the object has, or a script's or a
  // tool's name, is a dynamic property; anything else becomes an attribute.
  bool InTag = false;
  // Names are compared exactly here, although Find ignores case.
  for (const auto& [Attr, Current] : FDocument->Attributes(ID)) {
    InTag |= Attr == Name;
  }
  bool InProperties = false;
  for (const auto& [Property, Current] : FDocument->Properties(ID)) {
    InProperties |= Property == Name;
  }
  // A name the tag already has always stays an attribute, even when it is also a property or a
  // script name.
  const bool Changed = !InTag && (InProperties || IsPropertyName(Name))
                           ? FDocument->SetProperty(ID, Name, Value)
                           : FDocument->SetAttribute(ID, Name, Value);
  if (!Changed) {
    FMessage = Name + " unchanged";
    // An unchanged value still counts as set: there is no step and no rebuild.
    return true;
  }
  try {
    Rebuild();
  } catch (const std::exception& E) {
    // The game could not load it: the edit is taken back, the location as it was.
    FDocument->Discard();
    FMessage = "Not set: " + ErrorText(E);
    try {
      Rebuild();
    } catch (const std::exception&) {
    }
    return false;
  }
  // Setting ID renames the object, so the selection follows the new ID and stays after the
  // rebuild.
  FSelectedID = Name == "ID" ? Value : ID;
  FMessage = "Set " + Name + " of " + FSelectedID;
  return true;
}

void TLocationEditor::EntryChanged() {
  // Compiled once a key, not once a frame.
  const size_t Equals = FEntry.find('=');
  FEntryCheck.clear();
  if (Equals != std::string::npos && IsScriptPropertyName(Trim(FEntry.substr(0, Equals)))) {
    const std::string Problem = ScriptProblem(FEntry.substr(Equals + 1));
    FEntryCheck = Problem.empty() ? "compiles" : Problem;
  }
}

std::vector<std::string> TLocationEditor::PlayFromHereCommand() const {
  TGResourceLibrary* Library = App ? App->ResourceLib() : nullptr;
  // The content folder of the running resource library, or "" when there is none.
  const std::string Content =
      Library && Library->FileSystem() ? Library->FileSystem()->Location() : "";
  const std::string Data =
      (AppFramework ? AppFramework->AppInfo().AppDataFolder() : std::string(".")) + "/PlayFromHere";
  // The order matters: PlayFromHere deletes Command[4], the data folder, before each run.
  return {ExecutableFolder() + "/hoe", "--resources", Content, "--data", Data,
          "--start-location",          URL()};
}

void TLocationEditor::PlayFromHere() {
  // The game reads the file on the disk, so unsaved edits would be missing from what plays.
  if (FDocument->Modified()) {
    FMessage = "Save first (Ctrl+S): the game plays the file on the disk";
    return;
  }
  const std::vector<std::string> Command = PlayFromHereCommand();
  DeleteTree(Command[4]); // a new profile, starting here
  std::string Line;
  for (const std::string& A : Command) {
    Line += (Line.empty() ? "" : " ") + A;
  }
  ODS("Play from here: %s", Line);
  FMessage = "Playing from here";
  // With no window to play in, only the logged command line remains.
  if (!Application || !Application->MainWindow() || Application->MainWindow()->IsHeadless()) {
    return; // no screen to play on: the line says what would run
  }
  // The game runs on its own: a child that starts it and ends at once, so that nothing waits.
  const pid_t Child = ::fork();
  if (Child == 0) {
    // The grandchild runs the game, and the child exits at once. The editor waits only for the
    // child, so the game is not left as the editor's zombie. An execv that fails falls through to
    // the same _exit.
    if (::fork() == 0) {
      std::vector<char*> Args;
      for (const std::string& A : Command) {
        // execv takes non-const char*; the strings stay alive in Command until the process image
        // is replaced.
        Args.push_back(const_cast<char*>(A.c_str()));
      }
      Args.push_back(nullptr);
      ::execv(Args[0], Args.data());
    }
    ::_exit(0);
  }
  // A fork that fails (-1) starts nothing and waits for nothing.
  if (Child > 0) {
    ::waitpid(Child, nullptr, 0);
  }
}

void TLocationEditor::Undo() {
  if (FDocument->CanUndo()) {
    FDocument->Undo();
    FMessage = "Undone";
    // Rebuilds from the step's text; a failed load leaves its error in the message.
    RebuildShown();
  }
}

void TLocationEditor::Redo() {
  if (FDocument->CanRedo()) {
    FDocument->Redo();
    FMessage = "Redone";
    RebuildShown();
  }
}

void TLocationEditor::Save() {
  // An empty file name means the location was opened from the resource file system, so there is no
  // file to write.
  if (FFileName.empty()) {
    FMessage = "Not saved: an archive is read only (sfs extract it into a folder to edit)";
    ODS("%s", FMessage);
    return;
  }
  try {
    // A failed write leaves the document marked modified.
    FDocument->Save(FFileName);
    FMessage = "Saved " + FFileName;
  } catch (const std::exception& E) {
    FMessage = "Not saved: " + ErrorText(E);
  }
  ODS("%s", FMessage);
}

std::string TLocationEditor::StatusText() const {
  if (FEntering) {
    // The "_" stands for the cursor, and the compile check follows in parentheses.
    return "Set " + FSelectedID + ": " + FEntry + "_" +
           (FEntryCheck.empty() ? "" : "   (" + FEntryCheck + ")");
  }
  std::string Text = MousePlace();
  if (const TGameObject* Obj = Selected()) {
    Text += "  " + Obj->ID() + " at (" + Number(Obj->Left()) + ", " + Number(Obj->Top()) + ") " +
            Number(Obj->Width()) + " x " + Number(Obj->Height());
    if (Obj->Angle() != 0) {
      Text += ", " + Number(Obj->Angle()) + " deg";
    }
  }
  if (FShownPage > 0) {
    Text += "  page " + std::to_string(FShownPage) + ": green may be listed, gold is dealt";
  }
  if (FDocument && FDocument->Modified()) {
    // The "*" marks unsaved edits.
    Text += "  *";
  }
  if (!FMessage.empty()) {
    Text += "  " + FMessage;
  }
  return Text;
}

// --- Input ---------------------------------------------------------------------------------------

TGFlatVector TLocationEditor::ScaleHandle(const TGameObject* Obj) const {
  // The scale handle sits on the turned bottom-right corner, and the turn knob sits CKnobHeight
  // above the middle of the top edge; both turn with the object.
  return Turned(Obj, Obj->Width(), Obj->Height());
}

TGFlatVector TLocationEditor::TurnHandle(const TGameObject* Obj) const {
  return Turned(Obj, Obj->Width() / 2, -CKnobHeight);
}

TLocationEditor::THandle TLocationEditor::HandleAt(const TGFlatVector& P) const {
  const TGameObject* Obj = Selected();
  if (!Obj) {
    return THandle::None;
  }
  // Scale is tried first, so it wins where the two handles overlap on a small object.
  if (Distance(P, ScaleHandle(Obj)) <= CHandleReach) {
    return THandle::Scale;
  }
  return Distance(P, TurnHandle(Obj)) <= CHandleReach ? THandle::Turn : THandle::None;
}

int TLocationEditor::ListEntryAt(const TGFlatVector& P) const {
  TGFont* Font = App ? App->Font() : nullptr;
  if (!FShowList || !Font || P.X < 0 || P.X >= CListWidth) {
    return -1;
  }
  // Rows start 4 pixels down, one font height each, as DrawList draws them; a click below the last
  // row gives -1.
  const int Row = static_cast<int>((P.Y - 4) / std::max(1.0f, Font->Height()));
  return Row >= 0 && Row < static_cast<int>(FDocument->Objects().size()) ? Row : -1;
}

void TLocationEditor::MouseMove() {
  TGameObject* Obj = Selected();
  const TGFlatVector M = MousePoint();
  if (Obj && FHeld == THandle::Scale) {
    // The corner follows the mouse along the object's own axes; the proportions stay.
    const float A = Obj->Angle() * CPi / 180.0f;
    // The mouse's offset from the top-left corner is projected onto the object's turned x axis: at
    // angle 0 the width is M.X - Left, and at 90 it is M.Y - Top.
    const float DX = M.X - Obj->Left(), DY = M.Y - Obj->Top();
    const float W = std::max(1.0f, std::round(DX * std::cos(A) + DY * std::sin(A)));
    Obj->SetWidth(W);
    // Height follows the FGrabRatio taken at the grab, so the proportions stay. Only the live
    // object changes until MouseUp writes it.
    Obj->SetHeight(std::max(1.0f, std::round(W * FGrabRatio)));
  } else if (Obj && FHeld == THandle::Turn) {
    const float Toward = std::atan2(M.Y - Obj->Top(), M.X - Obj->Left()) * 180.0f / CPi;
    // FGrabAngle keeps the offset between the angle and the mouse's direction from the grab, so
    // the object does not jump: angle 0 grabbed at direction -80 gives 80, and a mouse at -70 then
    // turns it to 10.
    Obj->SetAngle(std::round(Toward + FGrabAngle));
  } else if (FDragging && Obj) {
    // The FGrab offset keeps the grabbed point under the mouse, in whole pixels.
    Obj->SetLeft(std::round(M.X - FGrab.X));
    Obj->SetTop(std::round(M.Y - FGrab.Y));
  }
  PointAt(M);
}

void TLocationEditor::MouseDown(const TGMouseInput& Input) {
  if (Input.Button != mbLeft) {
    return;
  }
  const TGFlatVector P = FlatVec(Input.Pos);
  // Rows follow document order, as DrawList draws them, so a row is an index into Objects().
  if (const int Entry = ListEntryAt(P); Entry >= 0) {
    FSelectedID = FDocument->Objects()[static_cast<size_t>(Entry)].ID;
    return;
  }
  // FHeld is set inside the condition. Handles are tried before objects, so a handle lying over
  // another object grabs the handle.
  if (TGameObject* Obj = Selected(); Obj && (FHeld = HandleAt(P)) != THandle::None) {
    // The width counts as at least 1 here, so a zero-width object does not divide by zero.
    FGrabRatio = Obj->Height() / std::max(1.0f, Obj->Width());
    FGrabAngle = Obj->Angle() - std::atan2(P.Y - Obj->Top(), P.X - Obj->Left()) * 180.0f / CPi;
    FMessage.clear();
    return;
  }
  // A click on an empty place selects nothing and starts no drag.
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
  TGameObject* Obj = Selected();
  // The end of a gesture writes one step, however many moves came before it.
  if (Obj && FHeld == THandle::Scale) {
    if (FDocument->SetAttributes(
            Obj->ID(), {{"Width", Number(Obj->Width())}, {"Height", Number(Obj->Height())}})) {
      FMessage = "Scaled " + Obj->ID();
    }
  } else if (Obj && FHeld == THandle::Turn) {
    if (FDocument->SetAttribute(Obj->ID(), "Angle", Number(Obj->Angle()))) {
      FMessage = "Turned " + Obj->ID();
    }
  } else if (FDragging && Obj) {
    CommitPlace(Obj);
  }
  // Reset on every release, whatever was held.
  FHeld = THandle::None;
  FDragging = false;
}

void TLocationEditor::KeyDown(uint16_t Key) {
  if (FEntering) {
    // Typing an attribute: the characters come as key presses.
    if (Key == VK_RETURN) {
      FEntering = false;
      Assign(FEntry);
    } else if (Key == VK_ESCAPE) {
      FEntering = false;
      FMessage.clear();
    } else if (Key == VK_BACK && !FEntry.empty()) {
      PopBackUTF8(FEntry);
      EntryChanged();
    }
    return;
  }
  const bool Control = App && App->GetKey(VK_CONTROL);
  const bool Shift = App && App->GetKey(VK_SHIFT);
  // Ctrl with Z, Y or S undoes, redoes or saves and goes no further, so it never reaches the
  // single-key actions below.
  if (Control && (Key == 'Z' || Key == 'Y' || Key == 'S')) {
    Key == 'Z' ? Undo() : Key == 'Y' ? Redo() : Save();
    return;
  }
  const float Step = Shift ? CNudgeFar : 1;
  const float Degrees = Shift ? CTurnFar : 1;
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
  case VK_OEM_4:
    Turn(-Degrees);
    return;
  case VK_OEM_6:
    Turn(Degrees);
    return;
  case VK_OEM_PLUS:
  case VK_ADD:
    Scale(CScaleStep);
    return;
  case VK_OEM_MINUS:
  case VK_SUBTRACT:
    Scale(1 / CScaleStep);
    return;
  case 'H':
    FShowBoxes = !FShowBoxes;
    return;
  case 'L':
    FShowList = !FShowList;
    return;
  case 'I':
    FShowProperties = !FShowProperties;
    return;
  case 'P': {
    TLocationItemsDistribution* Pages = Location() ? Location()->ItemsDistribution() : nullptr;
    const int Count = Pages ? Pages->GetCount() : 0;
    // With 3 pages the key cycles 0, 1, 2, 3, 0, where 0 shows no page; a location without pages
    // stays at 0.
    FShownPage = Count > 0 ? (FShownPage + 1) % (Count + 1) : 0;
    return;
  }
  case VK_F5:
    PlayFromHere();
    return;
  case VK_RETURN:
    if (Selected()) {
      FEntering = true;
      FEntry.clear();
      EntryChanged();
    }
    return;
  case VK_TAB: {
    const auto& Tags = FDocument->Objects();
    size_t Next = 0;
    for (size_t I = 0; I < Tags.size(); ++I) {
      if (SameText(Tags[I].ID, FSelectedID)) {
        // Next starts at 0, so with no selection, or an ID not in the list, Tab picks the first
        // object; from the last one it wraps round to the first.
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
    // Escape reaches the base window only outside entry mode, since entry mode took Escape above.
    TFramedWindow::KeyDown(Key); // closes the editor
  }
}

void TLocationEditor::KeyPress(char32_t Key) {
  // Control characters and DEL are not typed; printable ones are added as UTF-8.
  if (!FEntering || Key < 32 || Key == 127) {
    return;
  }
  AppendUTF8(FEntry, Key); // the files are UTF-8
  EntryChanged();
}

// --- Frames --------------------------------------------------------------------------------------

void TLocationEditor::DrawPageView() {
  auto* Hidden = TryObjectCast<TLocation>(Location());
  TLocationItemsDistribution* Pages = Hidden ? Hidden->ItemsDistribution() : nullptr;
  // Only TLocation has pages; page 0 or a page past the count draws nothing.
  if (FShownPage <= 0 || !Pages || FShownPage > Pages->GetCount()) {
    return;
  }
  const TBaseLocationItemsPage* Page = Pages->Items(FShownPage - 1);
  TGameObjectCollection* Objects = Location()->Objects();
  for (int I = 0; I < Objects->Count(); ++I) {
    const TGameObject* Obj = Objects->ItemsReadOnly(I);
    bool Dealt = false;
    for (int E = 0; E < Page->Count(); ++E) {
      // An object counts as dealt when the page's items name its ID, case ignored.
      Dealt |= SameText(Page->GetItem(E), Obj->ID());
    }
    const bool MayBe =
        Obj->PageMax() > 0 && Obj->PageMin() <= FShownPage && FShownPage <= Obj->PageMax();
    if (Dealt || MayBe) {
      const TGRectFloat& R = Obj->BoundingRect();
      // Dealt decides the colour when both hold.
      GD->DrawFrame(Dealt ? TGColor(0xFFFFC840) : TGColor(0xFF60E060), R.Left, R.Top, R.Right,
                    R.Bottom);
    }
  }
}

// The object's rectangle as the game turns it: what a click with ExtentHit hits, and the frame
// its picture is drawn in.
void TLocationEditor::DrawOutline(const TGameObject* Obj, TGColor Color) const {
  // The corners go in order round the rectangle, so each pair of neighbours draws one side.
  const TGFlatVector Corners[4] = {Turned(Obj, 0, 0), Turned(Obj, Obj->Width(), 0),
                                   Turned(Obj, Obj->Width(), Obj->Height()),
                                   Turned(Obj, 0, Obj->Height())};
  for (int I = 0; I < 4; ++I) {
    const TGFlatVector& A = Corners[I];
    const TGFlatVector& B = Corners[(I + 1) % 4];
    GD->DrawLine(Color, A.X, A.Y, B.X, B.Y);
  }
}

void TLocationEditor::DrawHandles(const TGameObject* Obj) const {
  const TGFlatVector Corner = ScaleHandle(Obj);
  const TGFlatVector Knob = TurnHandle(Obj);
  const TGFlatVector Top = Turned(Obj, Obj->Width() / 2, 0);
  GD->DrawLine(TGColor(0xFF40E0FF), Top.X, Top.Y, Knob.X, Knob.Y);
  for (const TGFlatVector& H : {Corner, Knob}) {
    // A black square one pixel larger behind the coloured one gives each handle a dark rim.
    GD->DrawRect(TGColor(0xFF000000), H.X - 5, H.Y - 5, H.X + 5, H.Y + 5);
    GD->DrawRect(TGColor(0xFF40E0FF), H.X - 4, H.Y - 4, H.X + 4, H.Y + 4);
  }
}

void TLocationEditor::DrawProperties(const TGameObject* Obj) const {
  TGFont* Font = App ? App->Font() : nullptr;
  if (!Font) {
    return;
  }
  std::vector<std::string> Lines;
  for (const auto& [Name, Value] : FDocument->Attributes(Obj->ID())) {
    Lines.push_back(Name + " = " + Shortened(Value, 34));
  }
  for (const auto& [Name, Value] : FDocument->Properties(Obj->ID())) {
    Lines.push_back("* " + Name + " = " + Shortened(Value, 32));
  }
  Lines.push_back("Enter: set Name=Value   I: hide");
  const float LineHeight = std::max(1.0f, Font->Height());
  const float X = 800 - CPanelWidth - 4, Y = 4;
  // The box is as tall as all its lines plus a 4-pixel margin above and below.
  const float H = LineHeight * static_cast<float>(Lines.size()) + 8;
  GD->DrawRect(TGColor(0xD0101418), X, Y, X + CPanelWidth, Y + H);
  float LineY = Y + 4;
  for (const std::string& Line : Lines) {
    Font->DrawString(Line, X + 6, LineY, 0, 0);
    LineY += LineHeight;
  }
}

void TLocationEditor::DrawList() const {
  TGFont* Font = App ? App->Font() : nullptr;
  if (!Font) {
    return;
  }
  const float LineHeight = std::max(1.0f, Font->Height());
  const auto& Tags = FDocument->Objects();
  // The box is as tall as all the rows plus 4-pixel margins, matching the rows ListEntryAt reads.
  GD->DrawRect(TGColor(0xD0101418), 0, 0, CListWidth,
               LineHeight * static_cast<float>(Tags.size()) + 8);
  float Y = 4;
  for (const TLocationDocument::TObjectTag& Tag : Tags) {
    if (SameText(Tag.ID, FSelectedID)) {
      GD->DrawRect(TGColor(0xFF205060), 0, Y, CListWidth, Y + LineHeight);
    }
    Font->DrawString(Shortened(Tag.ID, 24), 6, Y, 0, 0);
    Y += LineHeight;
  }
}

void TLocationEditor::DrawTree() {
  inherited::DrawTree();
  if (!GD) {
    return;
  }
  // The world matrix is reset after the base draw, so the overlays use the location's own
  // coordinates, the ones Turned and BoundingRect give.
  GD->SetMatrixByType(mWorld, MatIdentity);
  if (FShowBoxes && Location()) {
    TGameObjectCollection* Objects = Location()->Objects();
    for (int I = 0; I < Objects->Count(); ++I) {
      const TGameObject* Obj = Objects->ItemsReadOnly(I);
      if (Obj->Visible()) {
        DrawOutline(Obj, TGColor(0x90FFFFFF));
      }
    }
  }
  DrawPageView();
  if (const TGameObject* Obj = Selected()) {
    DrawHandles(Obj);
    if (FShowProperties) {
      DrawProperties(Obj);
    }
  }
  if (FShowList) {
    DrawList();
  }
  // The selected outline is drawn last, over the boxes, the panels and the list.
  if (const TGameObject* Obj = Selected()) {
    DrawOutline(Obj, TGColor(0xFF40E0FF));
  }
}
