// The player's input, as one interface from the host window down the application's chain of
// plug-ins: the host window reports it in client pixels, the input plug-in turns positions into
// the logical screen's and every plug-in after it hears the same calls. Keys are virtual-key
// codes (UKeyCodes.h); buttons are mbLeft, mbRight, mbMiddle.
#pragma once

#include <cstdint>
#include <string>

struct THostPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const THostPoint&, const THostPoint&) = default;
};

// A mouse button going down or up, and where: the position travels with the button, so no
// handler reads it back from elsewhere. It is always the position of the last mouse move.
struct THostMouseEvent {
  int Button = 0;
  THostPoint Pos;
};

// Every call does nothing unless overridden: an input takes what it wants.
class IHostInput {
public:
  // Held keys repeat their key-downs; a key-down is followed by its key-presses. While left Alt
  // is held without Ctrl, keys are Windows "system keys": only Alt, Enter and F4 go down, nothing
  // is typed, and Alt+F4 also asks to close.
  virtual void KeyDown(std::uint16_t Key) { (void)Key; }
  virtual void KeyUp(std::uint16_t Key) { (void)Key; }
  // One call per typed character (a Unicode code point), and 13, 8, 27, 9 for Enter, Backspace,
  // Esc and Tab.
  virtual void KeyPress(char32_t Ch) { (void)Ch; }
  // Only when the position changed; a button never goes down elsewhere than the last move said.
  virtual void MouseMove(const THostPoint& Pos) { (void)Pos; }
  virtual void MouseDown(const THostMouseEvent& Mouse) { (void)Mouse; }
  virtual void MouseUp(const THostMouseEvent& Mouse) { (void)Mouse; }
  // The second left click within the double-click time, right after its MouseDown.
  virtual void DblClick() {}
  virtual void MouseWheelUp() {} // once per notch
  virtual void MouseWheelDown() {}
  // The player asks to close the window (its close button, Alt+F4). Nothing closes by itself.
  virtual void CloseRequest() {}
  // Game controllers, all of them alike. A button goes down and up; an axis reports its new
  // position, -1..1 for the sticks (right and down positive), 0..1 for the triggers. A
  // controller that is unplugged first lets go of its held buttons and centres its axes.
  virtual void PadButton(int Button, bool Down) {
    (void)Button;
    (void)Down;
  }
  virtual void PadAxis(int Axis, float Value) {
    (void)Axis;
    (void)Value;
  }
  // A controller was plugged in (Connected) or out.
  virtual void PadConnected(const std::string& Name, bool Connected) {
    (void)Name;
    (void)Connected;
  }

protected:
  ~IHostInput() = default;
};
