/*
 * Implements the widget tree: each widget keeps its children in FItems and a back pointer in
 * FParent, and Add, Extract, Remove and Clear keep both sides in agreement so a list never holds a
 * freed widget. Show and Hide move a widget out of wsDefault and start the show or hide effect
 * down the tree. UpdateTree then runs the effects while Update gets zero time, until every
 * cascaded effect finishes; a hidden widget then turns invisible and may be marked dead for its
 * parent to remove. Drawing, hit testing and cursor lookup walk the same tree: children are drawn
 * after their widget, and hit tests try the topmost child first. Widgets load and save as nested
 * XML elements, with a nesting depth guard and a process-wide registry of the classes a file may
 * name.
 */
#include "widgets/UGWidget.h"

#include "audio/UGAudio.h"
#include "base/UGMessageLoop.h"
#include "base/UGStrUtils.h"
#include "drawables/UGGraphic.h"
#include "drawables/UGParticle.h"
#include "drawables/UGSymbol.h"
#include "graphics/UGGraphicsDevice.h"
#include "object/UGClassBuilder.h"
#include "object/UGClassList.h"
#include "widgets/UGLiveWidget.h"
#include "widgets/UGWidgetEffect.h"
#include "widgets/UGWindow.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <cmath>
#include <limits>

G_IMPLEMENT_CLASS(TGWidget)

G_ENUM_INFO(TGWidgetState, "wsShowing", "wsDefault", "wsHiding")
G_ENUM_INFO(TGWidgetEffectKind, "weShow", "weHide")
G_ENUM_INFO(TGShowOption, "soWaitEffect")
G_ENUM_INFO(TGHideOption, "hoWaitEffect", "hoDestroyAfterHide")

namespace {

// The process-wide list of widget classes that window files may name.
TGClassList<>& ClassList() {
  // A function-local static is built on its first call, so it exists whenever RegisterClass or
  // GetClass first runs.
  static TGClassList<> List;
  return List;
}

// Widgets waiting in Show or Hide for their effects. A widget freed while it waits (a hide that
// destroys it, a window closed meanwhile) marks its record, so the waiting loop stops without
// touching the freed object.
struct TWaitRecord {
  const TGWidget* Widget = nullptr;
  bool Destroyed = false;
  TWaitRecord* Next = nullptr;
};
// The head of a singly linked list of stack records, one for each WaitWhileInState call still
// running; nested waits push to the front.
TWaitRecord* WaitRecords = nullptr;

// Float to pixel, half to even, saturated (a wild coordinate must not overflow).
int32_t RoundToPixel(float V) {
  // std::nearbyint under the default rounding mode turns 2.5 into 2 and 3.5 into 4; the double
  // keeps large floats exact for the range checks.
  const double R = std::nearbyint(static_cast<double>(V));
  if (!(R > std::numeric_limits<int32_t>::min())) // also NaN
    return std::isnan(R) ? 0 : std::numeric_limits<int32_t>::min();
  // Values at or above INT32_MAX saturate, so 3e9 gives 2147483647.
  if (R >= std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(R);
}

int32_t TruncToPixel(float V) {
  // The same saturation as RoundToPixel but toward zero: -1.7 gives -1 and 1.7 gives 1.
  const double R = std::trunc(static_cast<double>(V));
  if (!(R > std::numeric_limits<int32_t>::min()))
    return std::isnan(R) ? 0 : std::numeric_limits<int32_t>::min();
  if (R >= std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(R);
}

// Moves every key of a position sequence by -D. A sequence without keys gets one at time 0,
// so that its default value is moved as well.
void ShiftKeys(TGRealEnv* Seq, float D) {
  // A zero shift leaves the sequence untouched, so an empty sequence gets no key.
  if (D == 0)
    return;
  if (Seq->Count() == 0) {
    // The value at time 0 is read before the key is written: a default of 30 shifted by 10 becomes
    // a key of 20 at time 0.
    Seq->SetRealValue(0, Seq->GetRealValue(0) - D);
    return;
  }
  for (int I = 0; I < Seq->Count(); ++I) {
    const TGVarTerm& Term = Seq->Terms(I);
    // Each key is rewritten at its own time with its value less D, so values 50 and 80 with a D of
    // 10 become 40 and 70.
    Seq->SetRealValue(Term.Time, Term.Value.ToSingle() - D);
  }
}

// The resource named by the attribute, of the class the field needs; none for a missing or
// empty attribute (saved files write empty URLs for none).
template <class T>
T* ResourceOfClass(TGResourceLibrary* Context, const TGXMLNode* Node, std::string_view Attr) {
  // HasAttr is tested first, so a missing attribute never reaches XMLResource.
  if (!Node->HasAttr(Attr) || Node->GetStrAttr(Attr).empty())
    return nullptr;
  return ObjectCast<T>(TGResource::XMLResource(Context, Node, Attr));
}

// Indexed by TGWidgetEffectKind, weShow then weHide, by both LoadFromXML and SaveToXML.
const char* const CEffectTags[2] = {"ShowEffect", "HideEffect"};

// Window files nest widgets; a file nesting them without end must fail, not exhaust the stack.
constexpr int CMaxLoadDepth = 256;
// thread_local, so loads on different threads count their nesting separately.
thread_local int LoadDepth = 0;

struct TLoadDepthGuard {
  TLoadDepthGuard() {
    // The test comes before the increment, and a constructor that throws runs no destructor, so
    // the count stays balanced.
    if (LoadDepth >= CMaxLoadDepth)
      throw Error("Widgets nested deeper than %d levels", CMaxLoadDepth);
    ++LoadDepth;
  }
  ~TLoadDepthGuard() { --LoadDepth; }
  TLoadDepthGuard(const TLoadDepthGuard&) = delete;
  TLoadDepthGuard& operator=(const TLoadDepthGuard&) = delete;
};

} // namespace

// --- Creation and destruction ------------------------------------------------------------------

TGWidget::TGWidget(TGObject* AOwner)
    : TGResource(AOwner) {
  // The particle system, the effect symbol and the graphics collection belong to this widget and
  // are freed in Destroy.
  FParticleSystem = new TGParticleSystem(this);
  FCurEffect = new TGSymbol(this);
  // The effect symbol does not inherit particles; they pass to FParticleSystem only inside a
  // TGParticleHeirScope, when the symbol's graphic is cleared.
  FCurEffect->SetInheritParticles(false);
  FGraphics = new TGGraphicCollection(this);
}

void TGWidget::AfterConstruction() {
  inherited::AfterConstruction();
  // These are virtual calls, so a subclass's SetEnabled and GetDefaultExtent run here, and
  // GetDefaultExtent fills FWidth and FHeight.
  SetEnabled(true);
  GetDefaultExtent(FWidth, FHeight);
}

void TGWidget::Destroy() {
  // Every wait record for this widget is marked first, so WaitWhileInState stops before it reads
  // FState again.
  for (TWaitRecord* R = WaitRecords; R; R = R->Next) {
    if (R->Widget == this)
      R->Destroyed = true;
  }
  // The parent's list must never hold a freed widget, however the widget is freed.
  if (FParent)
    FParent->Extract(this);
  // Children are freed before the widget's own parts; Clear detaches each child first, so its
  // Destroy does not call back into this list.
  Clear();
  FreeAndNil(FCurEffect);
  for (TGWidgetEffect*& E : FEffects)
    FreeAndNil(E);
  FreeAndNil(FGraphics);
  FreeAndNil(FParticleSystem);
  // The three resource references are cleared through their setters, the same path that set them.
  SetCursor(nullptr);
  SetClickSfx(nullptr);
  SetOverSfx(nullptr);
  inherited::Destroy();
}

// --- The tree ----------------------------------------------------------------------------------

int32_t TGWidget::Add(TGWidget* Child) {
  if (!Child)
    throw Error("Widget is nil");
  // ChildOf walks up from this widget, so it is true when this is Child itself or lies below
  // Child, either of which would make a cycle.
  if (ChildOf(Child))
    throw Error("Widget \"%s\" cannot become a child of itself", Child->Name());
  const int32_t I = IndexOf(Child);
  // A widget already in the list keeps its place and returns its index.
  if (I >= 0)
    return I;
  // A widget lives in one list only: a child left in a former parent's list would stay there
  // after it is freed.
  if (Child->FParent && Child->FParent != this)
    Child->FParent->Extract(Child);
  Child->FParent = this;
  FItems.push_back(Child);
  return GetCount() - 1;
}

int32_t TGWidget::Remove(TGWidget* Child) {
  // The child is freed only when this widget is its parent; a listed widget parented elsewhere is
  // just unlisted. Either way the index, or -1, is returned.
  const int32_t I = IndexOf(Child);
  if (I >= 0)
    FItems.erase(FItems.begin() + I);
  if (Child && Child->FParent == this) {
    Child->FParent = nullptr;
    Child->Free();
  }
  return I;
}

// Unlike Remove, Extract leaves the child alive and parentless for the caller to keep or free.
void TGWidget::Extract(TGWidget* Child) {
  const int32_t I = IndexOf(Child);
  if (I >= 0)
    FItems.erase(FItems.begin() + I);
  if (Child && Child->FParent == this)
    Child->FParent = nullptr;
}

void TGWidget::Clear() {
  // One at a time from the front: freeing a child may free others (or remove them) meanwhile.
  while (!FItems.empty()) {
    TGWidget* C = FItems.front();
    FItems.erase(FItems.begin());
    C->FParent = nullptr;
    C->Free();
  }
}

void TGWidget::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex)
    return;
  if (CurIndex < 0 || CurIndex >= GetCount())
    throw EListError(Format("List index out of bounds (%d)", {CurIndex}));
  if (NewIndex < 0 || NewIndex >= GetCount())
    throw EListError(Format("List index out of bounds (%d)", {NewIndex}));
  // Erasing and then inserting puts the widget at exactly NewIndex: moving index 0 to 2 in A B C D
  // gives B C A D.
  TGWidget* C = FItems[static_cast<size_t>(CurIndex)];
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, C);
}

int32_t TGWidget::IndexOf(const TGWidget* Child) const {
  const auto It = std::find(FItems.begin(), FItems.end(), Child);
  return It == FItems.end() ? -1 : static_cast<int32_t>(It - FItems.begin());
}

TGWidget* TGWidget::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= GetCount())
    throw EListError(Format("List index out of bounds (%d)", {Index}));
  return FItems[static_cast<size_t>(Index)];
}

void TGWidget::SetParent(TGWidget* P) {
  if (P == FParent)
    return;
  // This is tested before the old parent lets go, so a refused move leaves the tree as it was.
  if (P && P->ChildOf(this))
    throw Error("Widget \"%s\" cannot become a child of itself", FName);
  if (FParent)
    FParent->Extract(this);
  // Add sets FParent as well; the assignment below also covers a null P.
  if (P)
    P->Add(this);
  FParent = P;
}

bool TGWidget::ChildOf(const TGWidget* W) const {
  // The walk starts at this widget itself, so ChildOf(this) is true.
  for (const TGWidget* P = this; P; P = P->FParent) {
    if (P == W)
      return true;
  }
  return false;
}

TGWidget* TGWidget::GetTopWidget() {
  TGWidget* W = this;
  while (W->FParent)
    W = W->FParent;
  return W;
}

TGWidget* TGWidget::FindWidget(std::string_view Path) const {
  if (Path.empty())
    return nullptr;
  // Paths separate names with backslashes, and each step searches direct children only: "Panel\OK"
  // finds OK inside Panel. Names compare with SameText, and the first match wins.
  const size_t Sep = Path.find('\\');
  const std::string_view Head = Path.substr(0, Sep);
  TGWidget* Found = nullptr;
  for (TGWidget* C : FItems) {
    if (SameText(C->FName, Head)) {
      Found = C;
      break;
    }
  }
  if (!Found || Sep == std::string_view::npos)
    return Found;
  return Found->FindWidget(Path.substr(Sep + 1));
}

TGWidget* TGWidget::GetWidget(std::string_view Path) const {
  TGWidget* W = FindWidget(Path);
  if (!W)
    throw Error("Widget \"%s\" not found in \"%s\"", std::string(Path), FName);
  return W;
}

// --- Geometry and state ------------------------------------------------------------------------

TGRectFloat TGWidget::GetScreenRect() const {
  float L = 0;
  float T = 0;
  // Sums the Left and Top of this widget and every ancestor, while the size is this widget's own:
  // a widget at 10 inside a parent at 100 starts at 110.
  for (const TGWidget* W = this; W; W = W->FParent) {
    L += W->FLeft;
    T += W->FTop;
  }
  return TGRectFloat{L, T, L + FWidth, T + FHeight};
}

bool TGWidget::GlobalVisible() const {
  for (const TGWidget* W = this; W; W = W->FParent) {
    if (!W->FVisible)
      return false;
  }
  return true;
}

bool TGWidget::GlobalEnabled() const {
  for (const TGWidget* W = this; W; W = W->FParent) {
    // A widget that is showing or hiding, or that sits inside one, takes no input, because every
    // input method tests this.
    if (!W->FEnabled || W->FState != wsDefault)
      return false;
  }
  return true;
}

bool TGWidget::GetIsDead() const {
  // A dead widget only counts as gone once its particles finish, so UpdateTree keeps it while they
  // still play.
  return FIsDead && (!FParticleSystem || FParticleSystem->IsFinished());
}

// --- Resources and effects ---------------------------------------------------------------------

void TGWidget::SetCursor(TGGraphic* Value) {
  SetResource(FCursor, Value);
}

void TGWidget::SetClickSfx(TGAudio* Value) {
  SetResource(FClickSfx, Value);
}

void TGWidget::SetOverSfx(TGAudio* Value) {
  SetResource(FOverSfx, Value);
}

void TGWidget::SetEffect(TGWidgetEffectKind Kind, TGWidgetEffect* Effect) {
  TGWidgetEffect*& Slot = FEffects[Kind];
  if (Slot == Effect)
    return;
  // One effect serves one kind: a widget owns each of its effects once.
  TGWidgetEffect*& Other = FEffects[Kind == weShow ? weHide : weShow];
  // Moving an effect out of the other slot clears that slot without freeing the effect.
  if (Effect && Other == Effect)
    Other = nullptr;
  TGWidgetEffect* Old = Slot;
  Slot = Effect;
  // The replaced effect belongs to this widget and is freed.
  if (Old)
    Old->Free();
  if (Effect) {
    if (Effect->Owner() != this)
      Effect->SetOwner(this);
    Effect->SetKind(Kind);
    Effect->SetWidget(this);
  }
}

bool TGWidget::HasReferenceTo(const TGResource* Resource) const {
  if (!Resource)
    return false;
  // Only the cursor and the two sounds are compared, here and in every descendant.
  if (FCursor == Resource || FClickSfx == Resource || FOverSfx == Resource)
    return true;
  return std::any_of(FItems.begin(), FItems.end(),
                     [Resource](const TGWidget* C) { return C->HasReferenceTo(Resource); });
}

// --- Input -------------------------------------------------------------------------------------

void TGWidget::MouseMove() {
  if (GlobalEnabled() && OnMouseMove)
    OnMouseMove(this);
}

void TGWidget::MouseEnter() {
  if (!GlobalEnabled())
    return;
  if (FOverSfx && AD)
    AD->PlaySfx(FOverSfx);
  if (GlobalEnabled() && OnMouseEnter)
    OnMouseEnter(this);
}

void TGWidget::MouseLeave() {
  if (GlobalEnabled() && OnMouseLeave)
    OnMouseLeave(this);
}

void TGWidget::MouseDrag() {
  if (GlobalEnabled() && OnMouseDrag)
    OnMouseDrag(this);
}

void TGWidget::MouseWheelUp() {
  if (GlobalEnabled() && OnMouseWheelUp)
    OnMouseWheelUp(this);
}

void TGWidget::MouseWheelDown() {
  if (GlobalEnabled() && OnMouseWheelDown)
    OnMouseWheelDown(this);
}

void TGWidget::MouseDown(const TGMouseInput& Mouse) {
  // Both handlers get the button, and the second also gets the widget. Each tests enabled just
  // before it runs, so the first handler can disable the widget and stop the second.
  if (GlobalEnabled() && OnMouseDown)
    OnMouseDown(Mouse.Button);
  if (GlobalEnabled() && OnMouseDownSigned)
    OnMouseDownSigned(this, Mouse.Button);
}

void TGWidget::MouseUp(const TGMouseInput& Mouse) {
  if (GlobalEnabled() && OnMouseUp)
    OnMouseUp(Mouse.Button);
}

void TGWidget::Click() {
  if (!GlobalEnabled())
    return;
  // The click sound needs the audio device AD; enabled is tested again just before the handler
  // runs.
  if (FClickSfx && AD)
    AD->PlaySfx(FClickSfx);
  if (GlobalEnabled() && OnClick)
    OnClick(this);
}

void TGWidget::DblClick() {
  if (GlobalEnabled() && OnDblClick)
    OnDblClick(this);
}

void TGWidget::KeyDown(uint16_t Key) {
  if (GlobalEnabled() && OnKeyDown)
    OnKeyDown(Key);
}

void TGWidget::KeyPress(char32_t Key) {
  // The character is passed on as a plain 32-bit code.
  if (GlobalEnabled() && OnKeyPress)
    OnKeyPress(static_cast<uint32_t>(Key));
}

void TGWidget::KeyUp(uint16_t Key) {
  if (GlobalEnabled() && OnKeyUp)
    OnKeyUp(Key);
}

bool TGWidget::InternalHit(const TGFlatVector& Point) {
  (void)Point;
  // The base widget has no shape of its own; subclasses answer for points given in local
  // coordinates.
  return false;
}

void TGWidget::ApplicationActivateHelper() {
  // The widget runs before its children.
  ApplicationActivate();
  // By index: a handler may change the tree.
  for (size_t I = 0; I < FItems.size(); ++I)
    FItems[I]->ApplicationActivateHelper();
}

void TGWidget::ApplicationDeactivateHelper() {
  ApplicationDeactivate();
  for (size_t I = 0; I < FItems.size(); ++I)
    FItems[I]->ApplicationDeactivateHelper();
}

// --- Showing and hiding ------------------------------------------------------------------------

void TGWidget::Show(TGShowOptions Options) {
  // Show works only from the resting state, so a second Show during a show or hide does nothing.
  if (FState != wsDefault)
    return;
  FState = wsShowing;
  // BeforeShow runs once the state is already wsShowing, before the widget turns visible.
  BeforeShow();
  FVisible = true;
  SetCurEffectCascade(this, weShow);
  // Waiting runs the message loop until UpdateTree sets the state back to wsDefault.
  if (Options.Contains(soWaitEffect))
    WaitWhileInState(wsShowing);
}

void TGWidget::Hide(TGHideOptions Options) {
  if (FState != wsDefault)
    return;
  FState = wsHiding;
  // UpdateTree reads this once the hide effect finishes.
  FDestroyAfterHide = Options.Contains(hoDestroyAfterHide);
  // Each enclosing window deactivates this widget before the effect starts.
  Deactivate();
  SetCurEffectCascade(this, weHide);
  if (Options.Contains(hoWaitEffect))
    WaitWhileInState(wsHiding);
}

void TGWidget::WaitWhileInState(TGWidgetState Waiting) {
  // The record lives on this stack frame, and TUnlink takes it out of the list however the loop
  // ends, an exception included.
  TWaitRecord Record;
  Record.Widget = this;
  Record.Next = WaitRecords;
  WaitRecords = &Record;
  struct TUnlink {
    TWaitRecord* R;
    ~TUnlink() {
      for (TWaitRecord** P = &WaitRecords; *P; P = &(*P)->Next) {
        if (*P == R) {
          *P = R->Next;
          break;
        }
      }
    }
  } Unlink{&Record};
  // The loop stops when the widget is freed, when its state changes, or when no message loop is
  // running. With no loop it returns at once and the state is unchanged.
  while (!Record.Destroyed && FState == Waiting && MessageLoop && !MessageLoop->Terminated())
    MessageLoop->HandleMessage();
}

void TGWidget::Deactivate() {
  for (TGWidget* W = this; W; W = W->FParent) {
    // Every window up the chain is told, not only the nearest one.
    if (W->InheritsFrom(TGWindow::StaticClass()))
      static_cast<TGWindow*>(W)->DeactivateWidget(this);
  }
}

void TGWidget::ShowAndFree(TGWindow* Window) {
  if (!Window)
    return;
  // The window is freed when ShowModal returns or throws.
  TGObjectPtr<TGWindow> Own(Window);
  Window->ShowModal();
}

void TGWidget::CreateShowAndFree(TGClass WindowClass) {
  if (!WindowClass)
    throw Error("Window class is nil");
  // An instance that is not a window is freed without being shown.
  TGObjectPtr<TGObject> Obj(WindowClass->CreateInstance(nullptr));
  TGWindow* Window = ObjectCast<TGWindow>(Obj.get());
  if (Window)
    Window->ShowModal();
}

void TGWidget::SetCurEffectCascade(TGWidget* W, TGWidgetEffectKind Kind) {
  TGWidgetEffect* Effect = W->FEffects[Kind];
  {
    // Particles of an effect cut short live on in the widget.
    TGParticleHeirScope Heir(W->FParticleSystem);
    W->FCurEffect->SetGraphic(nullptr);
  }
  // With no effect of this kind the symbol's graphic stays null.
  W->FCurEffect->SetGraphic(Effect);
  // Shifts the movie channel positions in the new instance by this widget's own offset.
  FixPositionsInEffect(W, W->FCurEffect);
  if (Effect) {
    // The symbol plays an instance of the effect, and that instance, not the shared effect, is
    // tied to the widget, the kind and a single run.
    if (auto* Clone = dynamic_cast<TGWidgetEffect*>(W->FCurEffect->Instance())) {
      Clone->SetWidget(W);
      Clone->SetKind(Kind);
      Clone->SetLooped(false);
    }
  }
  for (size_t I = 0; I < W->FItems.size(); ++I) {
    TGWidget* C = W->FItems[I];
    // Only visible children that opt in with CascadeEffect join. GlobalVisible includes this
    // widget's FVisible, which Show has already set to true.
    if (C->GlobalVisible() && C->FCascadeEffect)
      SetCurEffectCascade(C, Kind);
  }
}

bool TGWidget::CascadeUpdateEffects(TGWidget* W, float DeltaTime) {
  W->FCurEffect->Update(DeltaTime);
  bool Done = W->FCurEffect->IsFinished();
  if (Done && W->FCurEffect->Graphic()) {
    TGParticleHeirScope Heir(W->FParticleSystem);
    W->FCurEffect->SetGraphic(nullptr);
  }
  for (size_t I = 0; I < W->FItems.size(); ++I) {
    // The child is updated before Done is combined, so every child still advances after an
    // unfinished effect.
    const bool ChildDone = CascadeUpdateEffects(W->FItems[I], DeltaTime);
    Done = ChildDone && Done;
  }
  // True only when this widget's effect and the effect of every descendant report finished.
  return Done;
}

void TGWidget::FixPositionsInEffect(TGWidget* W, TGSymbol* Symbol) {
  auto* A = dynamic_cast<TGAnimation*>(Symbol->Instance());
  if (!A)
    return;
  float DX = 0;
  float DY = 0;
  for (int32_t I = 0; I < A->Count(); ++I) {
    if (auto* LW = dynamic_cast<TGLiveWidget*>(A->GetChannel(I))) {
      // The offset is the first live widget channel's start position less its scaled pivot: X 120,
      // pivot 0.5, scale 1 and width 40 give a DX of 100.
      DX = LW->X()->GetRealValue(0) -
           LW->PivotX()->GetRealValue(0) * LW->ScaleX()->GetRealValue(0) * W->Width();
      DY = LW->Y()->GetRealValue(0) -
           LW->PivotY()->GetRealValue(0) * LW->ScaleY()->GetRealValue(0) * W->Height();
      break;
    }
  }
  // Nothing is shifted when no live channel exists or the first one already starts at its pivot.
  if (DX == 0 && DY == 0)
    return;
  for (int32_t I = 0; I < A->Count(); ++I) {
    if (auto* M = dynamic_cast<TGMovie*>(A->GetChannel(I))) {
      // The keys of every movie channel move by -DX and -DY, so the DX of 100 above takes an X of
      // 150 to 50.
      ShiftKeys(M->X(), DX);
      ShiftKeys(M->Y(), DY);
    }
  }
}

// --- Time and drawing --------------------------------------------------------------------------

void TGWidget::DrawTree() {
  // The guard restores the matrix and the material after the subtree, so each child's translation
  // and color build only on its parent's.
  TGDeviceStateGuard State(TGDeviceStateMask{bMatrix, bMaterial});
  // The widget's Left, Top and Near come before the parent's world matrix, so children are placed
  // relative to this widget.
  GD->SetMatrixByType(mWorld, MatTranslation(FLeft, FTop, FNear) * GD->GetMatrixByType(mWorld));
  // While an unfinished effect plays on a visible widget, the effect symbol is drawn in place of
  // the widget and its children.
  if (GlobalVisible() && !FCurEffect->IsFinished())
    FCurEffect->Draw();
  else
    DrawHelper();
  // Particles are drawn in every case, whether an effect plays or not.
  FParticleSystem->Draw();
}

void TGWidget::DrawChildrenClipped() {
  TGViewport VP = GD->Viewport();
  const TGRectFloat R = GetScreenRect();
  TGDeviceStateGuard State(TGDeviceStateMask{bMatrices, bViewport});
  // The viewport takes the rounded screen rectangle, with right and bottom never below left and
  // top. The projection maps that same rectangle, so children keep screen coordinates and anything
  // outside is cut.
  VP.Left = RoundToPixel(R.Left);
  VP.Top = RoundToPixel(R.Top);
  VP.Right = std::max(VP.Left, RoundToPixel(R.Right));
  VP.Bottom = std::max(VP.Top, RoundToPixel(R.Bottom));
  GD->SetViewport(VP);
  GD->SetMatrixByType(mProjection, MatOrtho(R.Left, R.Top, R.Right, R.Bottom, 0, 1));
  GD->SetMatrixByType(mView, MatIdentity);
  for (size_t I = 0; I < FItems.size(); ++I)
    FItems[I]->DrawTree();
}

void TGWidget::DrawHelper() {
  TGDeviceStateGuard State(TGDeviceStateMask{bMaterial});
  // Multiplying into the current diffuse makes colors compound down the tree, so a parent's color
  // tints its children too.
  GD->SetMaterialDiffuse(GD->MaterialDiffuse() * FColor);
  const bool Shown = GlobalVisible();
  if (Shown) {
    if (OnBeforeDraw)
      OnBeforeDraw(this);
    Draw();
  }
  if (FClipChildren) {
    // An empty rectangle shows nothing of the children.
    const TGRectFloat R = GetScreenRect();
    if (R.Right > R.Left && R.Bottom > R.Top)
      DrawChildrenClipped();
  } else {
    // Children are drawn even when this widget is hidden; each tests its own GlobalVisible, which
    // is then false, and so skips its Draw.
    for (size_t I = 0; I < FItems.size(); ++I)
      FItems[I]->DrawTree();
  }
  if (Shown) {
    if (OnAfterDraw)
      OnAfterDraw(this);
    // The widget's extra graphics are drawn last, over its children.
    FGraphics->Draw();
  }
}

void TGWidget::UpdateTree(float DeltaTime) {
  // A hidden widget and its subtree get no time unless it asks for updates while invisible.
  if (!FVisible && !FUpdateWhenInvisible)
    return;
  for (size_t I = 0; I < FItems.size(); ++I)
    FItems[I]->UpdateTree(DeltaTime);
  // The loop runs backwards and re-checks the size, because Remove frees a child and that may
  // change the list.
  for (size_t I = FItems.size(); I-- > 0;) {
    if (I < FItems.size() && FItems[I]->GetIsDead())
      Remove(FItems[I]);
  }
  float D = DeltaTime;
  // During a show or hide the widget's own Update gets zero time, while effects and particles get
  // the real time.
  if (FState != wsDefault) {
    D = 0;
    // Only the widget that started the show or hide runs the cascade; cascaded children stay in
    // wsDefault.
    if (CascadeUpdateEffects(this, DeltaTime)) {
      if (FState == wsHiding) {
        // Once every effect finishes, a hidden widget turns invisible and runs AfterHide. With
        // hoDestroyAfterHide it is marked dead, and its parent removes it on a later update.
        FVisible = false;
        AfterHide();
        if (FDestroyAfterHide)
          FIsDead = true;
      }
      FState = wsDefault;
    }
  }
  UpdateHelper(D);
  FParticleSystem->Update(DeltaTime);
}

void TGWidget::UpdateHelper(float DeltaTime) {
  Update(DeltaTime);
  FGraphics->Update(DeltaTime);
}

bool TGWidget::Hit(const TGPoint& P, bool Recurse, bool Force) {
  if (!Force && !GlobalVisible())
    return false;
  // The widget's own test uses float local coordinates. The point passed to children is offset by
  // the rounded position, so a widget at 10.6 moves it by 11.
  const TGFlatVector Local{static_cast<float>(P.X) - FLeft, static_cast<float>(P.Y) - FTop};
  if (InternalHit(Local))
    return true;
  if (!Recurse)
    return false;
  const TGPoint Inner{P.X - RoundToPixel(FLeft), P.Y - RoundToPixel(FTop)};
  // Last child first: the child drawn on top is tested first.
  for (size_t I = FItems.size(); I-- > 0;) {
    if (I < FItems.size() && FItems[I]->Hit(Inner, true, Force))
      return true;
  }
  return false;
}

TGWidget* TGWidget::GetChildWidgetAt(const TGPoint& P) const {
  for (size_t I = FItems.size(); I-- > 0;) {
    // The topmost child is tried first, and a hit on any child wins over this widget.
    if (TGWidget* W = FItems[I]->GetWidgetAt(P))
      return W;
  }
  return nullptr;
}

TGWidget* TGWidget::GetWidgetAt(const TGPoint& P) {
  if (!GlobalVisible())
    return nullptr;
  if (TGWidget* W = GetChildWidgetAt(P))
    return W;
  // This widget answers only when it takes the mouse; otherwise the point falls through to
  // whatever lies below.
  if (FAllowMouse && ScreenRectContains(P))
    return this;
  return nullptr;
}

TGGraphic* TGWidget::GetCursorAt(const TGPoint& P) {
  if (!GlobalVisible())
    return nullptr;
  for (size_t I = FItems.size(); I-- > 0;) {
    if (TGGraphic* G = FItems[I]->GetCursorAt(P))
      return G;
  }
  // Without hit testing the screen rectangle decides. With it, the point goes to Hit in parent
  // coordinates, children included.
  if (!FHitTestForCursor)
    return ScreenRectContains(P) ? FCursor : nullptr;
  return Hit(ScreenToParent(P), true, false) ? FCursor : nullptr;
}

bool TGWidget::ScreenRectContains(const TGPoint& P) const {
  const TGRectFloat R = GetScreenRect();
  const float X = static_cast<float>(P.X);
  const float Y = static_cast<float>(P.Y);
  // The test is half open: a widget from 0 to 100 holds 0 but not 100.
  return R.Left <= X && X < R.Right && R.Top <= Y && Y < R.Bottom;
}

TGPoint TGWidget::ScreenToParent(const TGPoint& P) const {
  const TGRectFloat R = GetScreenRect();
  // Removes the screen origin and adds back this widget's own position: screen Left 150 with Left
  // 50 takes X 160 to 60, which Hit then turns into 10.
  return TGPoint{P.X - TruncToPixel(R.Left) + TruncToPixel(FLeft),
                 P.Y - TruncToPixel(R.Top) + TruncToPixel(FTop)};
}

void TGWidget::GetDefaultExtent(float& AWidth, float& AHeight) {
  GraphicExtent(nullptr, AWidth, AHeight);
}

void TGWidget::GraphicExtent(const TGGraphic* G, float& AWidth, float& AHeight) {
  // Without a graphic the extent is 100 x 100.
  AWidth = G ? G->Width() : 100;
  AHeight = G ? G->Height() : 100;
}

// --- Files -------------------------------------------------------------------------------------

void TGWidget::AssignTo(TGObject* Dest) const {
  auto* D = dynamic_cast<TGWidget*>(Dest);
  if (!D) {
    inherited::AssignTo(Dest);
    return;
  }
  // Copying into itself does nothing at all, not even the inherited part.
  if (D == this)
    return;
  inherited::AssignTo(Dest);
  D->SetName(FName);
  D->SetLeft(FLeft);
  D->SetTop(FTop);
  D->FNear = FNear;
  // Width, Height and Enabled go through their setters, so a subclass's reaction, such as the edit
  // box dropping its wrapped lines, runs on the copy.
  D->SetWidth(FWidth);
  D->SetHeight(FHeight);
  D->SetDepth(FDepth);
  D->SetEnabled(FEnabled);
  D->FVisible = FVisible;
  D->FUpdateWhenInvisible = FUpdateWhenInvisible;
  D->FColor = FColor;
  D->FAllowFocus = FAllowFocus;
  D->FAllowMouse = FAllowMouse;
  D->FAllowDrag = FAllowDrag;
  D->FExpanded = FExpanded;
  D->FCascadeEffect = FCascadeEffect;
  for (int K = weShow; K <= weHide; ++K) {
    const auto Kind = static_cast<TGWidgetEffectKind>(K);
    TGWidgetEffect* Copy = nullptr;
    if (FEffects[Kind])
      Copy = static_cast<TGWidgetEffect*>(CloneObject(*FEffects[Kind], D));
    D->SetEffect(Kind, Copy);
  }
  D->SetCursor(FCursor);
  D->SetClickSfx(FClickSfx);
  D->SetOverSfx(FOverSfx);
  // The copy's former children are freed before the clones are added.
  D->Clear();
  // A copy into one of this widget's own descendants must not copy itself again.
  const std::vector<TGWidget*> Source = FItems;
  for (const TGWidget* C : Source)
    D->Add(static_cast<TGWidget*>(CloneObject(*C, D)));
}

void TGWidget::LoadFromXML(TGResourceLibrary* Context, const TGXMLNode* Node) {
  // The guard is held for the whole call, child loads included, so the depth counts nested
  // elements.
  const TLoadDepthGuard Depth;
  // An unknown class name throws in GetClass; a known class that this object does not derive from
  // throws below.
  const TGClass Class = GetClass(Node->GetStrAttr("ClassName"));
  if (!InheritsFrom(Class))
    throw Error();
  SetName(Node->GetStrAttr("Name"));
  SetLeft(Node->GetFloatAttr("Left"));
  SetTop(Node->GetFloatAttr("Top"));
  SetWidth(Node->GetFloatAttr("Width"));
  SetHeight(Node->GetFloatAttr("Height"));
  // When attributes are missing, Visible, Enabled and CascadeEffect default to true and Color to
  // 0xFFFFFFFF, while the Allow flags and Expanded keep their current values.
  FVisible = Node->GetBoolAttrDef("Visible", true);
  SetEnabled(Node->GetBoolAttrDef("Enabled", true));
  FColor = Node->GetLongwordAttrDef("Color", 0xFFFFFFFF);
  FAllowFocus = Node->GetBoolAttrDef("AllowFocus", FAllowFocus);
  FAllowMouse = Node->GetBoolAttrDef("AllowMouse", FAllowMouse);
  FAllowDrag = Node->GetBoolAttrDef("AllowDrag", FAllowDrag);
  FCascadeEffect = Node->GetBoolAttrDef("CascadeEffect", true);
  FExpanded = Node->GetBoolAttrDef("Expanded", FExpanded);

  for (int K = weShow; K <= weHide; ++K) {
    TGXMLCollection* Elements = Node->GetChilds(CEffectTags[K]);
    if (Elements->GetCount() == 0)
      continue;
    // TGObjectPtr frees the effect if its load throws. Only the first element of each tag and its
    // first Animation child are read, and an element without one still gives an empty effect.
    TGObjectPtr<TGWidgetEffect> Effect(New<TGWidgetEffect>(nullptr));
    TGXMLCollection* Animations = Elements->GetItem(0)->GetChilds("Animation");
    if (Animations->GetCount() > 0)
      Effect->LoadFromXML(Context, Animations->GetItem(0));
    SetEffect(static_cast<TGWidgetEffectKind>(K), Effect.release());
  }

  SetCursor(ResourceOfClass<TGGraphic>(Context, Node, "CursorURL"));
  SetClickSfx(ResourceOfClass<TGAudio>(Context, Node, "ClickSfxURL"));
  SetOverSfx(ResourceOfClass<TGAudio>(Context, Node, "OverSfxURL"));

  TGXMLCollection* Children = Node->GetChilds("Widget");
  for (int I = 0; I < Children->GetCount(); ++I) {
    const TGXMLNode* ChildNode = Children->GetItem(I);
    const TGClass ChildClass = GetClass(ChildNode->GetStrAttr("ClassName"));
    if (!ChildClass->InheritsFrom(TGWidget::StaticClass()))
      throw Error();
    // The child is owned by this widget from creation, and the pointer frees it if its load
    // throws, before it is ever listed.
    TGObjectPtr<TGWidget> Child(static_cast<TGWidget*>(ChildClass->CreateInstance(this)));
    Child->LoadFromXML(Context, ChildNode);
    Add(Child.release());
  }
}

TGXMLNode* TGWidget::SaveToXML() const {
  TGObjectPtr<TGXMLNode> Node(new TGXMLNode("Widget"));
  Node->SetStrAttr("Name", FName);
  Node->SetStrAttr("ClassName", ClassName());
  Node->SetFloatAttr("Left", FLeft);
  Node->SetFloatAttr("Top", FTop);
  Node->SetFloatAttr("Width", FWidth);
  Node->SetFloatAttr("Height", FHeight);
  Node->SetBoolAttr("Visible", FVisible);
  Node->SetBoolAttr("Enabled", FEnabled);
  Node->SetLongwordAttr("Color", FColor);
  Node->SetBoolAttr("AllowFocus", FAllowFocus);
  Node->SetBoolAttr("AllowMouse", FAllowMouse);
  Node->SetBoolAttr("AllowDrag", FAllowDrag);
  Node->SetStrAttr("CursorURL", SafeGetURL(FCursor));
  Node->SetStrAttr("ClickSfxURL", SafeGetURL(FClickSfx));
  Node->SetStrAttr("OverSfxURL", SafeGetURL(FOverSfx));
  Node->SetBoolAttr("CascadeEffect", FCascadeEffect);
  Node->SetBoolAttr("Expanded", FExpanded);
  for (int K = weShow; K <= weHide; ++K) {
    // Each effect is written inside an element named by CEffectTags, which is where LoadFromXML
    // looks for it.
    if (FEffects[K])
      Node->AddChild(CEffectTags[K])->AddNode(FEffects[K]->SaveToXML());
  }
  // Children follow as nested Widget elements in list order, which is also their drawing order.
  for (const TGWidget* C : FItems)
    Node->AddNode(C->SaveToXML());
  return Node.release();
}

// --- The class registry ------------------------------------------------------------------------

void TGWidget::RegisterClass(TGClass AClass) {
  if (!AClass)
    throw Error("Widget class is nil");
  ClassList().Add(AClass, true);
}

TGClass TGWidget::GetClass(std::string_view Name) {
  return ClassList().GetClass(Name, "Unknown widget class: %s");
}

const std::vector<TGClass>& TGWidget::WidgetClasses() {
  return ClassList().Items();
}

// Empties the registry, so GetClass fails for every name until classes are registered again.
void TGWidget::UnregisterClasses() {
  ClassList().Clear();
}

// --- Published members -------------------------------------------------------------------------

void TGWidget::Publish(TGClassBuilder<TGWidget>& B) {
  // Exposes these members to the class builder under the names given.
  B.Property("Count", &TGWidget::Count)
      .Property("Graphics", &TGWidget::Graphics)
      .Property("Name", &TGWidget::Name, &TGWidget::SetName)
      .Property("Parent", &TGWidget::Parent)
      .Property("Cursor", &TGWidget::Cursor, &TGWidget::SetCursor)
      .Property("ClickSfx", &TGWidget::ClickSfx, &TGWidget::SetClickSfx)
      .Property("OverSfx", &TGWidget::OverSfx, &TGWidget::SetOverSfx)
      .Property("ClipChildren", &TGWidget::ClipChildren, &TGWidget::SetClipChildren)
      .Property("Left", &TGWidget::Left, &TGWidget::SetLeft)
      .Property("Top", &TGWidget::Top, &TGWidget::SetTop)
      .Property("Near", &TGWidget::Near, &TGWidget::SetNear)
      .Property("Width", &TGWidget::Width, &TGWidget::SetWidth)
      .Property("Height", &TGWidget::Height, &TGWidget::SetHeight)
      .Property("Depth", &TGWidget::Depth, &TGWidget::SetDepth)
      .Property("Visible", &TGWidget::Visible, &TGWidget::SetVisible)
      .Property("Enabled", &TGWidget::Enabled, &TGWidget::SetEnabled)
      .Property("UpdateWhenInvisible", &TGWidget::UpdateWhenInvisible,
                &TGWidget::SetUpdateWhenInvisible)
      .Property("AllowFocus", &TGWidget::AllowFocus, &TGWidget::SetAllowFocus)
      .Property("AllowMouse", &TGWidget::AllowMouse, &TGWidget::SetAllowMouse)
      .Property("AllowDrag", &TGWidget::AllowDrag, &TGWidget::SetAllowDrag)
      .Property("IsDead", &TGWidget::GetIsDead)
      .Property("CurEffect", &TGWidget::CurEffect)
      .Property("CascadeEffect", &TGWidget::CascadeEffect, &TGWidget::SetCascadeEffect)
      .Property("ShowEffect", &TGWidget::ShowEffect)
      .Property("HideEffect", &TGWidget::HideEffect)
      .Property("State", &TGWidget::State)
      .Property("Expanded", &TGWidget::Expanded, &TGWidget::SetExpanded)
      .Property("HitTestForCursor", &TGWidget::HitTestForCursor, &TGWidget::SetHitTestForCursor)
      .Method("GetItem", &TGWidget::GetItem, {"Index"})
      .Method("Items", &TGWidget::Items, {"Index"})
      .Method("GetWidget", &TGWidget::GetWidget, {"Path"})
      .Method("Widgets", &TGWidget::Widgets, {"Path"})
      .Method("FindWidget", &TGWidget::FindWidget, {"Path"})
      .Method("GetEffect", &TGWidget::GetEffect, {"Kind"})
      .Method("Effects", &TGWidget::Effects, {"Kind"})
      .Method("Show", &TGWidget::Show, {"Options"})
      .Method("Hide", &TGWidget::Hide, {"Options"})
      .Method("GetTopWidget", &TGWidget::GetTopWidget)
      .Method("GlobalVisible", &TGWidget::GlobalVisible)
      .Method("GlobalEnabled", &TGWidget::GlobalEnabled);
}
