// The input plug-in: the first link of the chain in a normal run. It is the host window's input
// and takes the message loop's idle turns, paces frames with its timer and hands input, frames
// and activation changes to the next plug-in. Mouse positions are turned from the window's into
// the logical screen's, and game controllers are played as the mouse (UGGamepadCursor.h).
#pragma once

#include "app/UGAppPlugin.h"
#include "app/UGGamepadCursor.h"
#include "app/UGInputTimer.h"
#include "platform/UHostWindow.h"

class TGAppInput : public TGAppPlugin {
  G_CLASS(TGAppInput, TGAppPlugin)
  explicit TGAppInput(THostWindow* AControl, TGClock& AClock = SystemClock());
  explicit TGAppInput(TGObject* AOwner = nullptr)
      : TGAppInput(static_cast<THostWindow*>(nullptr)) {
    SetOwner(AOwner);
  }

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  float MouseScaling() const { return FMouseScaling; }
  void SetMouseScaling(float Value) { FMouseScaling = Value; }
  // A window position to the logical screen's, through the device's scaling, then multiplied
  // by MouseScaling.
  TGPoint LogicalMousePos(const TGPoint& WindowPos) const;
  TGInputTimer& Timer() { return FTimer; }
  bool AppActive() const { return FAppActive; }

  void Initialize() override;
  void Finalize() override;
  // Takes the host window's input and the loop's idle turns again after playback, the game time
  // going on from TickCount.
  void ResumeLiveInput(int64_t TickCount);

  // The message loop's idle turn: one frame when it is due. Done tells the loop to wait.
  void OnIdle(bool& Done);
  void OnActivate();
  void OnDeactivate();

private:
  // The host window's input (window pixels), handed on along the chain while enabled. The
  // plug-in's own input calls come from a plug-in before it (the player) and go on unchanged.
  class TWindowInput : public IHostInput {
  public:
    explicit TWindowInput(TGAppInput& AOwner)
        : FOwner(AOwner) {}
    void KeyDown(uint16_t Key) override;
    void KeyUp(uint16_t Key) override;
    void KeyPress(char32_t Ch) override;
    void MouseMove(const TGPoint& Pos) override;
    void MouseDown(const TGMouseInput& Mouse) override;
    void MouseUp(const TGMouseInput& Mouse) override;
    void DblClick() override;
    void MouseWheelUp() override;
    void MouseWheelDown() override;
    void CloseRequest() override;
    void PadButton(int Button, bool Down) override;
    void PadAxis(int Axis, float Value) override;
    void PadConnected(const std::string& Name, bool Connected) override;

  private:
    TGAppInput& FOwner;
  };

  bool Minimized() const;
  // A button goes down or up where the chain last heard the mouse move: when the window's
  // position of the press reads differently now (the scaling changed since), the move is told
  // first, so a recording holds it.
  TGMouseInput AtLogicalPos(const TGMouseInput& Mouse);
  // The controller's cursor moves by the frame about to be drawn.
  void MovePadCursor(TGAppPlugin& Next);

  bool FAppActive = false;
  THostWindow* FControl;
  bool FEnabled = false;
  TGPoint FLogicalMousePos; // the last position handed on
  float FMouseScaling = 1.0f;
  TGInputTimer FTimer;
  TGGamepadCursor FPad;
  int64_t FPadTickCount = 0; // the game time of the pad's last move
  TWindowInput FWindowInput{*this};
};
