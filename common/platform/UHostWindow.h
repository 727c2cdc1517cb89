// The host window: the program's one top-level window and its message loop, on SDL2, in place
// of the Windows main window. It turns SDL's events into the engine's input calls
// (virtual-key codes, characters, mouse buttons 0..2, double clicks, wheel notches), activation,
// minimise and close requests, and hands them to one listener. The graphics device creates its
// OpenGL context on Handle() later.
//
// The window can be resized and maximised (the graphics device scales its picture to it), full
// screen covers the desktop in its own display mode, and on high-density screens the drawable
// has more pixels than the window has units. Game controllers are opened as they are plugged in
// and their buttons and sticks reported like the rest of the input.
//
// Headless runs use SDL's "offscreen" video driver, which needs no display but still gives a real
// OpenGL context. A window is headless when asked to be, or when there is no display at all.
//
// Only one host window exists at a time, and it is used only on the thread that created it.
#pragma once

#include "platform/UHostServices.h" // EHostError

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;
struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;

struct THostPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const THostPoint&, const THostPoint&) = default;
};

struct THostSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const THostSize&, const THostSize&) = default;
};

// The buttons and axes of a game controller, in the layout of the common console pad: A is
// the bottom face button, B the right one.
enum THostPadButton {
  pbA,
  pbB,
  pbX,
  pbY,
  pbBack,
  pbGuide,
  pbStart,
  pbLeftStick,
  pbRightStick,
  pbLeftShoulder,
  pbRightShoulder,
  pbDPadUp,
  pbDPadDown,
  pbDPadLeft,
  pbDPadRight,
  pbCount
};

enum THostPadAxis { paLeftX, paLeftY, paRightX, paRightY, paLeftTrigger, paRightTrigger, paCount };

// What the host window reports, in the order it happens. Keys are virtual-key codes
// (UKeyCodes.h); buttons are mbLeft, mbRight, mbMiddle; positions are client pixels.
class IHostListener {
public:
  // Held keys repeat their key-downs; a key-down is followed by its key-presses. While left Alt
  // is held without Ctrl, keys are Windows "system keys": only Alt, Enter and F4 go down, nothing
  // is typed, and Alt+F4 also asks to close.
  virtual void HostKeyDown(std::uint16_t Key) = 0;
  virtual void HostKeyUp(std::uint16_t Key) = 0;
  // One call per typed character (a Unicode code point), and 13, 8, 27, 9 for Enter, Backspace,
  // Esc and Tab.
  virtual void HostKeyPress(char32_t Ch) = 0;
  virtual void HostMouseMove(int X, int Y) = 0;
  virtual void HostMouseDown(int Button) = 0;
  virtual void HostMouseUp(int Button) = 0;
  // The second left click within the double-click time, right after its HostMouseDown.
  virtual void HostDblClick() = 0;
  virtual void HostWheelUp() = 0; // once per notch
  virtual void HostWheelDown() = 0;
  virtual void HostActivate() = 0; // the window got the keyboard focus
  virtual void HostDeactivate() = 0;
  virtual void HostMinimized() = 0;
  virtual void HostRestored() = 0; // shown again after being minimised
  // The user asks to close the window (its close button, Alt+F4). Nothing closes by itself;
  // the listener decides.
  virtual void HostCloseRequest() = 0;
  // The system asks the program to end now (SIGINT or SIGTERM: a logout, a shutdown, a kill
  // from a shell): no question may hold it up. The default treats it as a close request.
  virtual void HostTerminateRequest() { HostCloseRequest(); }
  // Game controllers, all of them alike. A button goes down and up; an axis reports its new
  // position, -1..1 for the sticks (right and down positive), 0..1 for the triggers. A
  // controller that is unplugged first lets go of its held buttons and centres its axes.
  virtual void HostPadButton(int Button, bool Down) {
    (void)Button;
    (void)Down;
  }
  virtual void HostPadAxis(int Axis, float Value) {
    (void)Axis;
    (void)Value;
  }
  // A controller was plugged in (Connected) or out.
  virtual void HostPadConnected(const std::string& Name, bool Connected) {
    (void)Name;
    (void)Connected;
  }

protected:
  ~IHostListener() = default;
};

class THostWindow {
public:
  struct Options {
    std::string Title;
    int Width = 800; // client size
    int Height = 600;
    bool Maximized = false;
    // Full screen keeps the desktop's display mode (the graphics device scales) instead of
    // switching the display to the window's size, as Direct3D's exclusive mode did.
    bool FullScreen = false;
    bool Resizable = true;
    bool Visible = true; // otherwise the window stays hidden until Show or Raise
    bool Headless = false;
    int MultiSamples = 0; // samples per pixel of the OpenGL drawable; 0 for none
  };

  // Starts SDL video (not audio) and creates the window, centred on the screen, with an OpenGL
  // 2.1 compatibility-profile, double-buffered drawable of the full pixel density. Starts game
  // controllers too, when SDL can (the game goes on without them). Throws EHostError.
  explicit THostWindow(const Options& Opts);
  ~THostWindow();
  THostWindow(const THostWindow&) = delete;
  THostWindow& operator=(const THostWindow&) = delete;

  // True when $DISPLAY or $WAYLAND_DISPLAY is set and a video driver other than offscreen or
  // dummy starts. Call it before creating a window, or while one exists.
  static bool DisplayAvailable();
  // The usable area (without panels and docks) of the first display, in window units; before
  // a window exists too. 0 × 0 when it cannot be read.
  static THostSize UsableDesktopSize();

  // The listener receives every later event; nullptr drops them. Not owned.
  void SetListener(IHostListener* Listener) noexcept { FListener = Listener; }
  IHostListener* Listener() const noexcept { return FListener; }

  // Takes one event from the queue and hands it to the listener; false when the queue was empty.
  // Exceptions from the listener pass through; the rest of that event's calls are then dropped.
  bool PumpOne();
  // Blocks until an event arrives or TimeoutMs pass, without taking it; true when one is waiting.
  bool WaitEvent(int TimeoutMs);

  SDL_Window* Handle() const noexcept { return FWindow; }
  bool IsHeadless() const noexcept { return FHeadless; }
  // Minimised as far as the listener has been told.
  bool IsMinimized() const noexcept { return FMinimized; }
  bool IsFullScreen() const;

  const std::string& Title() const noexcept { return FTitle; }
  void SetTitle(const std::string& Title);
  // Full screen on the desktop's own mode; back in a window, the window has the size it had.
  void SetFullScreen(bool FullScreen);
  THostSize ClientSize() const;
  // Resizes the client area (leaving maximised and full screen first) and centres the window
  // on its display.
  void SetClientSize(int Width, int Height);
  // The client size of the window as the player last left it in a window, neither maximised
  // nor full screen.
  THostSize WindowedSize() const noexcept { return FWindowedSize; }
  bool IsMaximized() const;
  void Maximize();
  // Game controllers open now.
  int PadCount() const noexcept { return static_cast<int>(FPads.size()); }
  // The size of the desktop of the window's display.
  THostSize DesktopSize() const;

  // Moves the system cursor to a point of the client area.
  void SetMousePos(int X, int Y);
  // The system cursor's position in client coordinates (outside the client area it lies outside
  // 0..ClientSize). Headless, the last position reported to the listener or set.
  THostPoint SystemCursorPos() const;
  void ShowSystemCursor(bool Show);

  void Show();
  // Shows the window, restores it when minimised and brings it to the front.
  void Raise();
  void Minimize();

private:
  void Dispatch(const SDL_Event& Event);
  void DispatchKeyDown(const SDL_Event& Event);
  void DispatchWindowEvent(const SDL_Event& Event);
  void DispatchText(const char* Text);
  void DispatchPadEvent(const SDL_Event& Event);
  void OpenPad(int DeviceIndex);
  void ClosePad(std::int32_t InstanceID);
  void RememberWindowedSize();
  void MoveTo(int X, int Y);
  bool IsOurWindow(std::uint32_t WindowID) const noexcept;
  void PushWindowEvent(std::uint8_t WindowEvent);

  SDL_Window* FWindow = nullptr;
  std::uint32_t FWindowID = 0;
  IHostListener* FListener = nullptr;
  std::string FTitle;
  bool FHeadless = false;
  bool FMinimized = false;
  bool FPadsStarted = false; // SDL's game controller subsystem
  THostSize FWindowedSize;
  bool FFocused = false;   // as far as the listener has been told
  bool FSystemAlt = false; // Alt held without Ctrl: keys are Windows "system keys"
  bool FMouseKnown = false;
  THostPoint FMousePos; // the last position reported to the listener
  struct TPad {
    std::int32_t InstanceID = -1;
    SDL_GameController* Controller = nullptr;
  };
  std::vector<TPad> FPads;
};
