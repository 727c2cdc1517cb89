// A game controller played as a mouse. The left stick and the d-pad move the game's cursor,
// faster the further the stick is pushed and the longer it is held; A clicks (twice quickly: a
// double click), B right-clicks, Start is the Escape key (the journal on the play screen, the
// way back in the menus), and the shoulder buttons are the mouse wheel, which turns pages.
//
// Everything it does goes down the plug-in chain as mouse and key calls, so a recording keeps
// what a controller did as the mouse's moves and clicks and replays it without one.
#pragma once

#include "app/UGAppPlugin.h"
#include "base/UGTypes.h"

#include <array>
#include <cstdint>

class TGGamepadCursor {
public:
  // Below this deflection a stick counts as centred (worn sticks rest a little off centre).
  static constexpr float CDeadZone = 0.2f;
  // Logical pixels per second at full deflection: at first, and after CRampSeconds of moving.
  static constexpr float CStartSpeed = 220.0f;
  static constexpr float CTopSpeed = 1000.0f;
  static constexpr float CRampSeconds = 0.8f;
  // The d-pad moves as the stick pushed this far, for fine placing.
  static constexpr float CDPadDeflection = 0.6f;
  // A second press of A within this time and distance is a double click.
  static constexpr int64_t CDoubleClickMs = 500;
  static constexpr int32_t CDoubleClickDistance = 4;

  // A button of THostPadButton went down or up; TickCount is the game's clock in milliseconds.
  void Button(int Button, bool Down, int64_t TickCount, TGAppPlugin& Next);
  // An axis of THostPadAxis moved (the sticks -1..1).
  void Axis(int Axis, float Value);
  // Lets go of everything held (the window lost the focus, or input stopped).
  void Release(TGAppPlugin& Next);

  // The mouse's logical position now: the cursor goes on from there when the mouse moved it.
  void Follow(TGPoint Current);
  // Runs every frame: moves the cursor by one frame of Seconds from Current, the mouse's logical
  // position (where the next click of A counts), within a logical screen of Screen pixels; a
  // move goes to Next as a mouse move.
  void Update(float Seconds, TGPoint Current, TGPoint Screen, TGAppPlugin& Next);
  // Whether the stick or the d-pad asks for movement now.
  bool Moving() const;
  // Deflection of the cursor's movement, each axis -1..1 after the dead zone and the curve.
  TGFlatVector Deflection() const;

private:
  bool Held(int Button) const;

  std::array<float, 2> FStick{};       // left stick, x and y
  std::array<bool, 32> FButtonsDown{}; // as the controller reported them (the d-pad too)
  float FMovingSeconds = 0;            // how long the cursor has been moving without a stop
  TGFlatVector FPos;                   // where the cursor is, with the fractions of pixels
  TGPoint FLastSent{-1, -1};           // the cursor: the last position sent or seen
  int64_t FLastClickTick = -1000000;
  TGPoint FLastClickPos{-1000, -1000};
};
