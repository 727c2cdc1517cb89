/*
 * Connects the host window to the plug-in chain. While enabled, it passes the window's keys, mouse
 * and close requests to the next plug-in, turning mouse positions into logical-screen ones, and it
 * runs frames from the message loop's idle turns as its timer allows. The application's activation
 * and minimize events switch the chain between active and inactive, releasing what the controller
 * holds. Initialize disables live input when a player plug-in is in the chain, ResumeLiveInput
 * turns it on again after playback, and Finalize detaches every callback.
 */
#include "app/UGAppInput.h"

#include "app/UGApp.h"
#include "app/UGAppFramework.h"
#include "app/UGApplication.h"
#include "app/replay/UGAppPlayer.h"
#include "base/UGDebug.h"
#include "graphics/UGGraphicsDevice.h"
#include "object/UGClassBuilder.h"

#include <cmath>

G_IMPLEMENT_CLASS(TGAppInput)

TGAppInput::TGAppInput(THostWindow* AControl, TGClock& AClock)
    : TGAppPlugin(nullptr)
    , FControl(AControl)
    , FTimer(AClock) {}

bool TGAppInput::Minimized() const {
  // Without an application object the program never counts as minimized.
  return Application && Application->IsMinimized();
}

void TGAppInput::Initialize() {
  inherited::Initialize();
  if (Application) {
    Application->SetInput(&FWindowInput);
  }
  // Playback replaces the live input: the player plug-in takes over then.
  SetEnabled(!AppFramework || !AppFramework->FindPlugin(TGAppPlayer::StaticClass()));
}

void TGAppInput::ResumeLiveInput(int64_t TickCount) {
  FTimer.ContinueFrom(TickCount);
  if (Application) {
    Application->SetInput(&FWindowInput);
  }
  SetEnabled(true);
}

void TGAppInput::Finalize() {
  inherited::Finalize();
  // SetEnabled(false) only clears the flag, so the callbacks, whose lambdas capture this, are
  // cleared one by one below.
  SetEnabled(false);
  if (Application) {
    Application->SetInput(nullptr);
    Application->OnActivate = nullptr;
    Application->OnRestore = nullptr;
    Application->OnDeactivate = nullptr;
    Application->OnMinimize = nullptr;
    Application->OnIdle = nullptr;
  }
}

void TGAppInput::SetEnabled(bool Value) {
  // Only switching on installs the callbacks; switching off leaves them in place, and each handler
  // returns early on FEnabled instead.
  if (Value && Application) {
    Application->OnActivate = [this] { OnActivate(); };
    Application->OnRestore = [this] { OnActivate(); };
    Application->OnDeactivate = [this] { OnDeactivate(); };
    Application->OnMinimize = [this] { OnDeactivate(); };
    Application->OnIdle = [this](bool& Done) { OnIdle(Done); };
  }
  FEnabled = Value;
}

void TGAppInput::OnIdle(bool& Done) {
  TGAppPlugin* Next = GetNextPlugin();
  // Done is left as the loop set it, so the loop waits.
  if (!FEnabled || !Next) {
    return;
  }
  Done = false; // idle turns follow each other while the chain runs
  bool IsMinimized = Minimized();
  if (!FTimer.Wait(IsMinimized)) {
    return;
  }
  // Minimized: audio is paused and the chain is updated without drawing.
  if (IsMinimized) {
    if (App) {
      App->PauseAudio(true);
    }
    Next->Idle(FTimer.TickCount());
    return;
  }
  if (App && App->AppActive()) {
    App->PauseAudio(false);
  }
  MovePadCursor(*Next);
  bool Drawn = false;
  // Drawn starts false, so if no plug-in reports a drawn frame, the frame still runs as an idle
  // update and the game goes on.
  Next->Draw(FTimer.TickCount(), Drawn);
  if (!Drawn) {
    Next->Idle(FTimer.TickCount());
  }
}

void TGAppInput::MovePadCursor(TGAppPlugin& Next) {
  const int64_t Ticks = FTimer.TickCount();
  // The game seconds since the pad last moved: ticks of 1000 and 1016 give 0.016 s.
  const float Seconds = static_cast<float>(Ticks - FPadTickCount) / 1000.0f;
  FPadTickCount = Ticks;
  // Every frame, moving or not: the pad's clicks happen where the mouse is now.
  if (App) {
    FPad.Update(Seconds, App->MousePos(), App->ScreenSize(), Next);
  }
}

void TGAppInput::OnActivate() {
  // Activation is ignored while minimized. The flag also turns the second of OnActivate and
  // OnRestore, which both call here, into a no-op.
  if (!FEnabled || Minimized() || FAppActive) {
    return;
  }
  FAppActive = true;
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->AppActivate();
  }
  // Reset after the chain has been told, so the next frame's interval does not include the time
  // spent inactive.
  FTimer.Reset(); // the inactive time is not a frame interval
}

void TGAppInput::OnDeactivate() {
  // Both OnDeactivate and OnMinimize come here, and the flag makes the second call a no-op.
  if (!FEnabled || !FAppActive) {
    return;
  }
  FAppActive = false;
  if (TGAppPlugin* Next = GetNextPlugin()) {
    // Controllers report nothing while the window is in the background: what they hold now
    // would stay held.
    FPad.Release(*Next);
    Next->AppDeactivate();
  }
}

void TGAppInput::TWindowInput::KeyDown(uint16_t Key) {
  if (FOwner.FEnabled) {
    FOwner.inherited::KeyDown(Key);
  }
}

void TGAppInput::TWindowInput::KeyUp(uint16_t Key) {
  if (FOwner.FEnabled) {
    FOwner.inherited::KeyUp(Key);
  }
}

void TGAppInput::TWindowInput::KeyPress(char32_t Ch) {
  if (FOwner.FEnabled) {
    FOwner.inherited::KeyPress(Ch);
  }
}

void TGAppInput::TWindowInput::MouseMove(const TGPoint& Pos) {
  if (!FOwner.FEnabled) {
    return;
  }
  // Stored so that AtLogicalPos can tell whether a later press lands where the chain last heard
  // the mouse.
  FOwner.FLogicalMousePos = FOwner.LogicalMousePos(Pos);
  FOwner.inherited::MouseMove(FOwner.FLogicalMousePos);
}

TGPoint TGAppInput::LogicalMousePos(const TGPoint& WindowPos) const {
  // The window shows the logical screen scaled and maybe between bars: the device knows where.
  const TGPoint Logical =
      GD && GD->Initialized() ? GD->WindowToLogical(WindowPos.X, WindowPos.Y) : WindowPos;
  // Rounded after scaling: logical (100, 51) with a scaling of 0.5 gives (50, 26), since lround
  // rounds halves away from zero.
  return TGPoint{static_cast<int32_t>(std::lround(Logical.X * FMouseScaling)),
                 static_cast<int32_t>(std::lround(Logical.Y * FMouseScaling))};
}

TGMouseInput TGAppInput::AtLogicalPos(const TGMouseInput& Mouse) {
  const TGPoint Pos = LogicalMousePos(Mouse.Pos);
  // A press at the last position handed on adds no extra move.
  if (Pos != FLogicalMousePos) {
    FLogicalMousePos = Pos;
    inherited::MouseMove(Pos);
  }
  return TGMouseInput{Mouse.Button, Pos};
}

void TGAppInput::TWindowInput::MouseDown(const TGMouseInput& Mouse) {
  if (FOwner.FEnabled) {
    // AtLogicalPos may send a MouseMove first, so the chain hears the move before the button.
    FOwner.inherited::MouseDown(FOwner.AtLogicalPos(Mouse));
  }
}

void TGAppInput::TWindowInput::MouseUp(const TGMouseInput& Mouse) {
  if (FOwner.FEnabled) {
    FOwner.inherited::MouseUp(FOwner.AtLogicalPos(Mouse));
  }
}

void TGAppInput::TWindowInput::DblClick() {
  if (FOwner.FEnabled) {
    FOwner.inherited::DblClick();
  }
}

void TGAppInput::TWindowInput::MouseWheelUp() {
  if (FOwner.FEnabled) {
    FOwner.inherited::MouseWheelUp();
  }
}

void TGAppInput::TWindowInput::MouseWheelDown() {
  if (FOwner.FEnabled) {
    FOwner.inherited::MouseWheelDown();
  }
}

void TGAppInput::TWindowInput::PadButton(int Button, bool Down) {
  TGAppPlugin* Next = FOwner.GetNextPlugin();
  // The pad hands its clicks straight to the next plug-in, so there must be one.
  if (FOwner.FEnabled && Next) {
    // The pad clicks where the mouse is now, which may have moved since the last frame.
    if (App) {
      FOwner.FPad.Follow(App->MousePos());
    }
    FOwner.FPad.Button(Button, Down, FOwner.FTimer.TickCount(), *Next);
  }
}

void TGAppInput::TWindowInput::PadAxis(int Axis, float Value) {
  if (FOwner.FEnabled) {
    FOwner.FPad.Axis(Axis, Value);
  }
}

void TGAppInput::TWindowInput::PadConnected(const std::string& Name, bool Connected) {
  // Logged whether or not input is enabled.
  ODS(Connected ? "Game controller connected: %s" : "Game controller disconnected: %s", Name);
}

void TGAppInput::TWindowInput::CloseRequest() {
  if (FOwner.FEnabled) {
    FOwner.inherited::CloseRequest();
  }
}
