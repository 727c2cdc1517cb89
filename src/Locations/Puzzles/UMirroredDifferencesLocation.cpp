/*
 * Implements the mirrored find-the-differences location. A script registers a game object as the
 * fake cursor. Each Update puts that cursor at the pointer's point shifted by half the screen
 * width, and hides it over the panel. A left press, made while the fake cursor shows, is sent to
 * the play screen's window twice: once after moving the real pointer to the mirrored point, then
 * again after moving it back. The pointer is moved through MovePointer or through the injected
 * mover. The play screen's click counter, opened before the presses and popped after them, decides
 * whether the press was a miss.
 */
#include "Locations/Puzzles/UMirroredDifferencesLocation.h"

#include "app/UGApp.h"
#include "app/UGAppFramework.h"
#include "app/UGAppInput.h"
#include "graphics/UGGraphicsDevice.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "platform/UHostWindow.h"
#include "player/UPlayer.h"
#include "ports/UPlayScreen.h"
#include "widgets/UFadeWindow.h"
#include "widgets/UGWindowHost.h"

#include <cmath>
#include <utility>

G_IMPLEMENT_CLASS(TAlaska_06c)

namespace {

const char* const CGoal = "$#GOAL#Someone's been here. Find the differences.$";
constexpr int32_t CGoalLevel = 60;
const char* const CFaultSfx = "UI\\GameScreen\\Fault.ogg";

// std::lround rounds halves away from zero: (12.5, 3.4) becomes (13, 3).
TGPoint Rounded(float X, float Y) {
  return {static_cast<int32_t>(std::lround(X)), static_cast<int32_t>(std::lround(Y))};
}

// A function-local static shared by every instance. It starts empty, so MouseDown falls back to
// MovePointer.
TAlaska_06c::TPointerMover& PointerMover() {
  static TAlaska_06c::TPointerMover Mover;
  return Mover;
}

} // namespace

void TAlaska_06c::SetPointerMover(TPointerMover Mover) {
  PointerMover() = std::move(Mover);
}

void TAlaska_06c::Publish(TGClassBuilder<TAlaska_06c>& B) {
  using T = TAlaska_06c;
  B.Method("RegisterFakeCursor", &T::RegisterFakeCursor, {"AObject"})
      .Method("UnregisterFakeCursor", &T::UnregisterFakeCursor);
}

void TAlaska_06c::AfterConstruction() {
  inherited::AfterConstruction();
  FCursor = nullptr;
  FInMouseDown = false;
}

void TAlaska_06c::Destroy() {
  UnregisterFakeCursor();
  inherited::Destroy();
}

void TAlaska_06c::Activate() {
  inherited::Activate();
  Goal()->SetGoal(CGoalLevel, CGoal);
}

void TAlaska_06c::RegisterFakeCursor(TBaseGameObject* AObject) {
  // Any earlier cursor is hidden and unsubscribed first. A null argument, or one that is not a
  // TGameObject, leaves no cursor.
  UnregisterFakeCursor();
  FCursor = TryObjectCast<TGameObject>(AObject);
  if (FCursor) {
    Subscribe(TGNotification(FCursor, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TAlaska_06c::OnCursorDestroyed));
  }
}

void TAlaska_06c::UnregisterFakeCursor() {
  if (TGameObject* Cursor = FCursor) {
    FCursor = nullptr;
    UnSubscribe(Cursor);
    // An unregistered cursor is hidden, so it does not stay frozen on screen.
    Cursor->SetVisible(false);
  }
}

void TAlaska_06c::OnCursorDestroyed(TGObject* Sender) {
  // A destroyed cursor is only forgotten. It is not hidden or unsubscribed, since it is going
  // away.
  if (Sender == FCursor) {
    FCursor = nullptr;
  }
}

void TAlaska_06c::MovePointer(const TGPoint& Logical) {
  // Without the input plug-in, the application is handed the logical point directly.
  auto* Input = AppFramework
                    ? TryObjectCast<TGAppInput>(AppFramework->FindPlugin(TGAppInput::StaticClass()))
                    : nullptr;
  if (!Input) {
    if (App) {
      App->SetMousePos(Logical);
    }
    return;
  }
  // A replay moves no real cursor: the recorded motion carries the pointer.
  THostWindow* Control = App ? App->Parameters().Control : nullptr;
  if (Control && AppFramework->Mode() != mPlayBack) {
    // Undoes the input plug-in's scaling before mapping to window pixels. With scaling 2, the
    // logical point (400, 300) becomes (200, 150). A scaling of zero or less counts as 1.
    const float Scaling = Input->MouseScaling() > 0 ? Input->MouseScaling() : 1.0f;
    const TGPoint Unscaled =
        Rounded(static_cast<float>(Logical.X) / Scaling, static_cast<float>(Logical.Y) / Scaling);
    const TGPoint Window = GD ? GD->LogicalToWindow(Unscaled) : Unscaled;
    Control->SetMousePos(Window.X, Window.Y);
  }
  // The logical point, not the window pixel, travels on to the next plug-in.
  if (TGAppPlugin* Next = Input->GetNextPlugin()) {
    Next->MouseMove(Logical);
  }
}

void TAlaska_06c::PlaceCursor() {
  if (!FCursor || !WindowHost) {
    return;
  }
  const TGPoint& M = WindowHost->MousePos();
  // W is half the screen width. On an 800-wide screen W is 400, so a pointer at X 100 puts the
  // cursor at 500, and a pointer at X 600 puts it at 200.
  const int32_t W = WindowHost->ScreenSize().X / 2;
  // The cursor shows only above CPanelTop, so a pointer at Y 460 or lower hides it.
  FCursor->SetVisible(M.Y < CPanelTop);
  FCursor->SetTop(static_cast<float>(M.Y));
  FCursor->SetLeft(static_cast<float>(M.X < W ? M.X + W : M.X - W));
}

void TAlaska_06c::Update(int32_t AInterval) {
  inherited::Update(AInterval);
  PlaceCursor();
}

void TAlaska_06c::MouseDown(const TGMouseInput& Mouse) {
  inherited::MouseDown(Mouse);
  IPlayScreen* Screen = PlayScreen();
  TFadeWindow* Window = Screen ? Screen->Window() : nullptr;
  // FInMouseDown keeps the presses sent to the window below from starting another round if they
  // reach this handler.
  if (!FCursor || !FCursor->Visible() || FInMouseDown || !Window) {
    return;
  }
  // The counter starts before the mirrored presses and is popped after them, so it covers both.
  Screen->StartCountClicks();
  FInMouseDown = true;
  if (Mouse.Button == mbLeft) {
    // First at the mirrored point, then back at the point pressed: each press puts the mirrored
    // cursor over the point the pointer left.
    for (int Pass = 0; Pass < 2; ++Pass) {
      // Each pass reads the cursor after the last PlaceCursor. With W 400 and the pointer at X
      // 100, the cursor stands at 500. Pass one moves the pointer to 500, and PlaceCursor puts the
      // cursor back at 100. Pass two then moves the pointer to 100.
      const TGPoint To = Rounded(FCursor->Left(), FCursor->Top());
      if (PointerMover()) {
        PointerMover()(To);
      } else {
        MovePointer(To);
      }
      Window->Update(0);
      PlaceCursor();
      // The press lands where the pointer went, not where it was pressed.
      Window->MouseDown(TGMouseInput{Mouse.Button, WindowHost->MousePos()});
    }
  }
  // A click that found something in either half is no miss; one that missed in both is one.
  if (Screen->PopClickCounter() > 1) {
    if (CurrentPlayer) {
      CurrentPlayer->PlaySfx(CFaultSfx);
    }
    Screen->IncorrectClick();
  }
  Screen->BlockMouseDownOnce();
  // Cleared only after a full round. The early return above never sets it.
  FInMouseDown = false;
}
