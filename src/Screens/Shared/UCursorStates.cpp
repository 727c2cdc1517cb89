/*
 * Implements the cursor states. A state is initialised with a widget, an object and data, and
 * subscribes to each one's destruction so that it can forget any that goes. It then sets a cursor
 * graphic on the widget and passes that graphic on to the application's cursor symbol. Graphics
 * come from the main resource library by URL. The actable states place the held object's picture
 * inside a cursor animation, centred on the hot spot by its opaque pixels, and the walk state
 * turns its animation towards the mouse. Per-frame work is in Update, and CursorStateIndex maps a
 * state class, or its nearest listed ancestor, to a fixed number.
 */
#include "Screens/Shared/UCursorStates.h"

#include "animation/UGAnimation.h"
#include "animation/UGLivePicture.h"
#include "app/UGApp.h"
#include "base/UGDebug.h"
#include "drawables/UGSprite.h"
#include "drawables/UGSymbol.h"
#include "graphics/UGGraphicsDevice.h"
#include "math/UGMathUtils.h"
#include "objects/UGameObject.h"
#include "particles/UGParticleEmitter.h"
#include "particles/UGSimpleParticleEmitter.h"
#include "resources/UGResourceLibrary.h"
#include "widgets/UGWidget.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

G_IMPLEMENT_CLASS(TBaseCursorState)
G_IMPLEMENT_CLASS(TPointerCursorState)
G_IMPLEMENT_CLASS(TActableCursorState)
G_IMPLEMENT_CLASS(THotSpotCursorState)
G_IMPLEMENT_CLASS(THotSpotWrongCursorState)
G_IMPLEMENT_CLASS(TGameObjectCursorState)
G_IMPLEMENT_CLASS(TGreenGameObjectCursorState)
G_IMPLEMENT_CLASS(TSimpleCursorState)
G_IMPLEMENT_CLASS(THintCursorState)
G_IMPLEMENT_CLASS(TActBlueCursorState)
G_IMPLEMENT_CLASS(TGameCursorState)
G_IMPLEMENT_CLASS(TWalkCursorState)

namespace {

// Converts ArcTan2's radians to degrees for the arrow's angle keys.
constexpr double CRadToDeg = 180.0 / std::numbers::pi;

// The graphic at URL from the program's library; none (reported) when it has none.
TGGraphic* CursorGraphic(const std::string& URL) {
  // An empty URL asks nothing of the library and is never reported.
  if (URL.empty()) {
    return nullptr;
  }
  TGResourceLibrary* Library = MainResourceLibrary();
  if (!Library) {
    return nullptr;
  }
  // A lookup that throws is logged every time it happens, unlike a URL that merely finds nothing
  // below.
  try {
    if (auto* G = TryObjectCast<TGGraphic>(Library->GetResourceEx(URL, false))) {
      return G;
    }
  } catch (const std::exception& E) {
    ODS("Cursor " + URL + ": " + E.what());
    return nullptr;
  }
  // The pointer asks every frame: a missing graphic is reported once.
  static std::set<std::string> Reported;
  // insert's second member is true only the first time a URL is seen, so each missing URL is
  // logged once in the program's run, whichever state asked.
  if (Reported.insert(URL).second) {
    ODS("Cursor graphic not found: " + URL);
  }
  return nullptr;
}

template <class T>
T* ChannelAs(const TGAnimation* A, int32_t Index) {
  // A null animation, an index outside 0..Count()-1 or a channel of another class all give null,
  // so callers test a single pointer.
  return A && Index >= 0 && Index < A->Count() ? TryObjectCast<T>(A->GetChannel(Index)) : nullptr;
}

} // namespace

// --- TBaseCursorState ----------------------------------------------------------------------------

TBaseCursorState::TBaseCursorState(TGObject* AOwner)
    : TGObject(AOwner) {}

// Drops the destroy subscriptions to all three linked objects before the base teardown; Unlink
// skips null fields.
void TBaseCursorState::Destroy() {
  for (TGObject* Obj :
       {static_cast<TGObject*>(FGameObject), FData, static_cast<TGObject*>(FWidget)}) {
    Unlink(Obj);
  }
  FGameObject = nullptr;
  FData = nullptr;
  FWidget = nullptr;
  inherited::Destroy();
}

// The destroy notification lets OnLinkedDestroy clear whichever field still points at the object.
void TBaseCursorState::Link(TGObject* Obj) {
  if (Obj) {
    Subscribe(TGNotification(Obj, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TBaseCursorState::OnLinkedDestroy));
  }
}

void TBaseCursorState::Unlink(TGObject* Obj) {
  if (Obj) {
    UnSubscribe(Obj);
  }
}

// The object or the data may go while the state is not current (a location unloads, a
// resource is freed with its library): the state forgets them.
void TBaseCursorState::OnLinkedDestroy(TGObject* Sender) {
  // Each field is tested on its own, since one object may be held in more than one of them.
  if (Sender == FGameObject) {
    FGameObject = nullptr;
  }
  if (Sender == FData) {
    FData = nullptr;
  }
  if (Sender == FWidget) {
    FWidget = nullptr;
  }
}

void TBaseCursorState::Initialize(TGWidget* AWidget, TGameObject* AObject, TGObject* AData) {
  // Simple states are initialised every frame: links change only when what they link does.
  TGObject* const Old[] = {FWidget, FGameObject, FData};
  TGObject* const New[] = {AWidget, AObject, AData};
  auto Among = [](TGObject* Obj, TGObject* const(&List)[3], int Count) {
    return std::find(List, List + Count, Obj) != List + Count;
  };
  // An old object is unlinked only at its first place in Old and only when no new argument keeps
  // it. For example, old {W, O, D} and new {W, O2, D} unlink only O.
  for (int I = 0; I < 3; ++I) {
    if (Old[I] && !Among(Old[I], Old, I) && !Among(Old[I], New, 3)) {
      Unlink(Old[I]);
    }
  }
  // A new object is linked once, and only when it was not already among the old ones, so W and D,
  // which stay, are not subscribed twice. In the example only O2 is linked.
  for (int I = 0; I < 3; ++I) {
    if (New[I] && !Among(New[I], New, I) && !Among(New[I], Old, 3)) {
      Link(New[I]);
    }
  }
  FWidget = AWidget;
  FGameObject = AObject;
  // The URL is recorded now so that a subclass's NeedsInitialize can tell when the same object's
  // picture has changed.
  FGameObjectGfxURL = AObject ? AObject->GfxURL() : std::string();
  FData = AData;
}

bool TBaseCursorState::NeedsInitialize(TBaseCursorState* AState, TGameObject* AObject,
                                       TGObject* AData) {
  (void)AState;
  (void)AObject;
  (void)AData;
  // The base always asks for a fresh Initialize; subclasses may narrow this.
  return true;
}

void TBaseCursorState::ShowOwnerCursorInApp() {
  if (App && FWidget) {
    // Setting the graphic tells the application that the cursor changed, so that this frame
    // draws it whatever lies under the mouse.
    App->Cursor()->SetGraphic(FWidget->Cursor());
  }
}

// --- The pointer ---------------------------------------------------------------------------------

void TPointerCursorState::Update() {
  // Runs every frame: the library lookup is repeated, but the widget's cursor is set only when the
  // graphic differs.
  if (TGWidget* W = Widget()) {
    TGGraphic* G = CursorGraphic(CGfxURL);
    if (W->Cursor() != G) {
      W->SetCursor(G);
    }
  }
}

// --- Cursors that carry the object's picture -----------------------------------------------------

void TActableCursorState::Initialize(TGWidget* AWidget, TGameObject* AObject, TGObject* AData) {
  inherited::Initialize(AWidget, AObject, AData);
  TGWidget* W = Widget();
  if (!W) {
    return;
  }
  // An object marked FullCursor is shown by its own graphic, and no cursor animation is built.
  if (AObject && AObject->FullCursor()) {
    W->SetCursor(AObject->Gfx());
  } else {
    UpdateOwnerCursor();
  }
  ShowOwnerCursorInApp();
}

bool TActableCursorState::NeedsInitialize(TBaseCursorState* AState, TGameObject* AObject,
                                          TGObject* AData) {
  (void)AData;
  // Initialisation is skipped only when the given state is of this very class, for the same
  // object, and that object's graphic URL is still the recorded one. For example, the same tool
  // with a swapped picture has a new URL and is initialised again.
  if (!AState || AState->ClassType() != ClassType() || AObject != GameObject()) {
    return true;
  }
  const std::string URL = AObject ? AObject->GfxURL() : std::string();
  return URL != GameObjectGfxURL();
}

void TActableCursorState::UpdateOwnerCursor() {
  TGWidget* W = Widget();
  if (!W) {
    return;
  }
  const std::string URL = CursorGfxURL();
  // A missing graphic leaves the widget with no cursor. SetCursor comes before the channel check,
  // so an animation without channel 1 is still shown.
  TGGraphic* G = CursorGraphic(URL);
  W->SetCursor(G);
  auto* A = TryObjectCast<TGAnimation>(G);
  auto* Picture = ChannelAs<TGLivePicture>(A, 1);
  // Logged only when a graphic exists but lacks a live picture in channel 1; CursorGraphic has
  // already reported a missing graphic.
  if (!Picture) {
    if (G) {
      ODS("Cursor " + URL + " has no picture channel 1 for the object");
    }
    return;
  }
  TGGraphic* ObjectGfx = GameObject() ? GameObject()->Gfx() : nullptr;
  if (!ObjectGfx && GameObject()) {
    ODS("Cursor " + URL + ": the object " + GameObject()->ID() + " has no picture");
  }
  // The previous object's picture is cleared first, so an object without a picture leaves the
  // channel empty instead of showing the last one.
  Picture->Gfx()->Clear();
  if (ObjectGfx) {
    Picture->Gfx()->SetResValue(0, ObjectGfx);
  }
  // Channel 1 holds the picture and channel 0 the hot spot; a non-null Picture here implies a
  // non-null A.
  UpdateGameObjectPos(A, 1, 0);
  // Told after the picture is placed: symbols showing the animation make their copies anew
  // and must see the picture where it belongs.
  A->NotifyChange();
}

void UpdateGameObjectPos(TGAnimation* Cursor, int32_t ObjectChannel, int32_t HotSpotChannel) {
  auto* Obj = ChannelAs<TGMovie>(Cursor, ObjectChannel);
  auto* Hot = ChannelAs<TGMovie>(Cursor, HotSpotChannel);
  auto* Picture = TryObjectCast<TGLivePicture>(Obj);
  if (!Obj || !Hot || !Picture) {
    return;
  }
  // Only pixels inside the floored content extent at time 0 are sampled, counted from the
  // graphic's origin. For example, an extent of 4.7 by 2.2 samples a 4 by 2 grid.
  const TGVector E = Obj->ContentExtent(0);
  const int32_t W = static_cast<int32_t>(std::floor(E.X));
  const int32_t H = static_cast<int32_t>(std::floor(E.Y));
  auto* G = TryObjectCast<TGGraphic>(Picture->Gfx()->GetResValue(0));
  if (!G) {
    return;
  }
  // The graphic is brought to time 0 and decompressed before Hit tests its pixels.
  G->Update(0);
  DecompressGfxRecursive(G);
  const TGVector O = G->Origin();
  int64_t Count = 0;
  double SumX = 0;
  double SumY = 0;
  for (int32_t Y = 0; Y < H; ++Y) {
    for (int32_t X = 0; X < W; ++X) {
      if (G->Hit(TGFlatVector{O.X + static_cast<float>(X), O.Y + static_cast<float>(Y)})) {
        ++Count;
        SumX += X;
        SumY += Y;
      }
    }
  }
  const float HX = Hot->X()->GetRealValue(0);
  const float HY = Hot->Y()->GetRealValue(0);
  // Example: a fully opaque 4 by 2 picture gives means of 1.5 and 0.5, so with the hot spot at
  // (10, 20) the object channel goes to (8.5, 19.5).
  if (Count > 0) {
    Obj->X()->SetRealValue(0, static_cast<float>(HX - SumX / static_cast<double>(Count)));
    Obj->Y()->SetRealValue(0, static_cast<float>(HY - SumY / static_cast<double>(Count)));
  } else {
    // With no opaque pixel there is no centre, so the object's origin sits on the hot spot.
    Obj->X()->SetRealValue(0, HX);
    Obj->Y()->SetRealValue(0, HY);
  }
}

void THotSpotCursorState::Update() {
  if (!App) {
    return;
  }
  // The sparks animation runs in the cursor the application draws, channel 2; its emitter is
  // its own channel 2.
  auto* Cursor = TryObjectCast<TGAnimation>(App->Cursor()->Instance());
  auto* Holder = ChannelAs<TGLivePicture>(Cursor, 2);
  auto* Sparks = Holder ? TryObjectCast<TGAnimation>(Holder->Instance()) : nullptr;
  if (!Sparks) {
    return;
  }
  Sparks->SetInternalLoop(TGAnimationInternalLoop::Make(true, 500, 1500));
  auto* Emitter = ChannelAs<TGCustomParticleEmitter>(Sparks, 2);
  if (!Emitter) {
    return;
  }
  // The width comes from the graphics device when there is one, else from the application's screen
  // size.
  const float Width =
      GD ? static_cast<float>(GD->Width()) : static_cast<float>(App->ScreenSize().X);
  // The gravity direction falls by 9 for every 80 pixels the mouse moves right. On an 800-pixel
  // width, mouse X 0 gives 135, 400 gives 90 and 800 gives 45.
  const float G = (Width - static_cast<float>(App->MousePos().X)) / 80.0f * 9.0f + 45.0f;
  if (auto* Simple = TryObjectCast<TGSimpleParticleEmitter>(Emitter)) {
    Simple->GravityDir()->SetRealValue(0, G);
  }
  // Only simple emitters get the gravity direction, but any emitter gets this angle, kept 90 ahead
  // of it: 180 at mouse X 400 of 800.
  Emitter->Angle()->SetRealValue(0, G + 90.0f);
}

// --- Cursors that are one graphic ----------------------------------------------------------------

void TSimpleCursorState::Initialize(TGWidget* AWidget, TGameObject* AObject, TGObject* AData) {
  inherited::Initialize(AWidget, AObject, AData);
  if (TGWidget* W = Widget()) {
    // An empty CursorGfxURL, as in this class itself or in a TGameCursorState without an object,
    // makes CursorGraphic give none, and the widget is left without a cursor.
    W->SetCursor(CursorGraphic(CursorGfxURL()));
    ShowOwnerCursorInApp();
  }
}

std::string TGameCursorState::CursorGfxURL() const {
  return GameObject() ? GameObject()->CursorURL() : std::string();
}

// --- The walk cursor -----------------------------------------------------------------------------

bool IsWalkCursor(const TGGraphic* Graphic) {
  return Graphic && Graphic->URL() == TWalkCursorState::CGfxURL;
}

void SetWalkCursorAngle(TGAnimation* Cursor, const TGFlatVector& D) {
  auto* Arrow = ChannelAs<TGMovie>(Cursor, 0);
  auto* Man = ChannelAs<TGMovie>(Cursor, 1);
  // Both captions are checked before anything changes, so a mismatched cursor is left untouched
  // when the error is raised.
  if (!Arrow || !Man || Arrow->Caption() != "Arrow" || Man->Caption() != "Man") {
    throw Error();
  }
  // Example: D = (0, 100) gives 90 and D = (-100, 0) gives 180. Every key of the arrow's angle
  // envelope gets the same value, so the arrow holds that angle throughout.
  const float Angle = static_cast<float>(ArcTan2(D.Y, D.X) * CRadToDeg);
  TGRealEnv* Env = Arrow->Angle();
  for (int I = 0; I < Env->Count(); ++I) {
    Env->SetRealValue(Env->Terms(I).Time, Angle);
  }
  // The transform uses the arrow's position at time 0, unit scale and the new angle.
  const TGMatrix M =
      MatAffineTransform2D(TGFlatVector{Arrow->X()->GetRealValue(0), Arrow->Y()->GetRealValue(0)},
                           TGFlatVector{1, 1}, TGFlatVector{0, 0}, Angle);
  // The man's places come from the stored cursor, never from the instance: turning the turned
  // places again would wind them further every frame.
  auto* Stored = TryObjectCast<TGAnimation>(CursorGraphic(TWalkCursorState::CGfxURL));
  // When the instance is the stored graphic itself, there is no separate source, and the man's
  // places are left as they are.
  auto* StoredMan = Stored != Cursor ? ChannelAs<TGMovie>(Stored, 1) : nullptr;
  if (StoredMan) {
    TGRealEnv* X = StoredMan->X();
    for (int I = 0; I < X->Count(); ++I) {
      // The X envelope's key times drive both coordinates: Y is read at each of those times, and
      // the man's X and Y are written there.
      const int32_t T = X->Terms(I).Time;
      const TGVector P =
          Vec3TransformAffine(TGVector{X->GetRealValue(T), StoredMan->Y()->GetRealValue(T), 0}, M);
      Man->X()->SetRealValue(T, P.X);
      Man->Y()->SetRealValue(T, P.Y);
    }
  }
  // The bounds change because the arrow and the man were moved.
  Cursor->RefreshBoundingBox();
}

void TWalkCursorState::Initialize(TGWidget* AWidget, TGameObject* AObject, TGObject* AData) {
  inherited::Initialize(AWidget, AObject, AData);
  if (!App) {
    return;
  }
  TGSymbol* Symbol = App->Cursor();
  // A symbol that already shows the walk cursor keeps its instance, so the turning below acts on
  // it each frame. Otherwise AData becomes the graphic, or none if AData is not a graphic.
  if (!IsWalkCursor(Symbol->Graphic())) {
    Symbol->SetGraphic(TryObjectCast<TGGraphic>(AData));
  }
  auto* Cursor = TryObjectCast<TGAnimation>(Symbol->Instance());
  if (!Cursor) {
    return;
  }
  const TGPoint& Mouse = App->MousePos();
  const TGPoint Screen = App->ScreenSize();
  // Example: an 800 by 600 screen has its centre at (400, 300), and mouse (600, 300) gives D =
  // (200, 0), angle 0. A screen size that is not positive in both axes falls back to (400, 300).
  const TGFlatVector Centre = Screen.X > 0 && Screen.Y > 0
                                  ? TGFlatVector{Screen.X / 2.0f, Screen.Y / 2.0f}
                                  : TGFlatVector{400, 300};
  try {
    SetWalkCursorAngle(Cursor, TGFlatVector{static_cast<float>(Mouse.X) - Centre.X,
                                            static_cast<float>(Mouse.Y) - Centre.Y});
  } catch (const EGException& E) {
    // A walk cursor drawn without its arrow and man stays as it is drawn; the frame goes on.
    if (!FReported) {
      // FReported belongs to each state object, so each walk state logs at most once.
      ODS(std::string("Walk cursor without \"Arrow\" and \"Man\" channels: ") + E.what());
      FReported = true;
    }
  }
}

// --- Numbers of the states -----------------------------------------------------------------------

int32_t CursorStateIndex(TGClass StateClass) {
  // A class's position in this table is the number scripts see, so reordering the table changes
  // those numbers.
  static const TGClass Table[] = {
      TPointerCursorState::StaticClass(),    TActableCursorState::StaticClass(),
      THotSpotCursorState::StaticClass(),    THotSpotWrongCursorState::StaticClass(),
      TGameObjectCursorState::StaticClass(), TGreenGameObjectCursorState::StaticClass(),
      TSimpleCursorState::StaticClass(),     THintCursorState::StaticClass(),
      TActBlueCursorState::StaticClass(),    TGameCursorState::StaticClass(),
      TWalkCursorState::StaticClass()};
  // Walks up from the class through its parents and returns the first listed one. THintCursorState
  // matches itself at 7 before reaching its parent at 6, and TBaseCursorState, which is not
  // listed, gives -1.
  for (TGClass C = StateClass; C; C = C->Parent) {
    for (int32_t I = 0; I < static_cast<int32_t>(std::size(Table)); ++I) {
      if (Table[I] == C) {
        return I;
      }
    }
  }
  return -1;
}

int32_t CursorStateIndex(const TBaseCursorState* State) {
  // A null state gives -1, as an unlisted class does.
  return State ? CursorStateIndex(State->ClassType()) : -1;
}
