// The host window: the program's one top-level window and its message loop, on SDL2, in place
// of the Windows main window. It turns SDL's events into the engine's input calls
// (virtual-key codes, characters, mouse buttons 0..2, double clicks, wheel notches), activation,
// minimise and close requests, and hands the input to one input and the window's own events to
// one listener. The graphics device creates its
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

#include "platform/UHostInput.h"
#include "platform/UHostServices.h" // EHostError

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;
struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;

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

// What happens to the window itself, in the order it happens. The player's input goes to the
// window's input (UHostInput.h).
class IHostListener {
public:
  virtual void HostActivate() = 0; // the window got the keyboard focus
  virtual void HostDeactivate() = 0;
  virtual void HostMinimized() = 0;
  virtual void HostRestored() = 0; // shown again after being minimised
  // The user asks to close the window (its close button, Alt+F4), told after the input heard
  // it. Nothing closes by itself; the listener decides.
  virtual void HostCloseRequest() = 0;
  // The system asks the program to end now (SIGINT or SIGTERM: a logout, a shutdown, a kill
  // from a shell): no question may hold it up. The default treats it as a close request.
  virtual void HostTerminateRequest() { HostCloseRequest(); }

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

  // The listener receives every later window event, the input every later input event; nullptr
  // drops them. Not owned.
  void SetListener(IHostListener* Listener) noexcept { FListener = Listener; }
  IHostListener* Listener() const noexcept { return FListener; }
  void SetInput(IHostInput* Input) noexcept { FInput = Input; }
  IHostInput* Input() const noexcept { return FInput; }

  // Takes one event from the queue and hands it on; false when the queue was empty. Exceptions
  // from the listener or the input pass through; the rest of that event's calls are dropped.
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
  // 0..ClientSize). Headless, the last position reported to the input or set.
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
  void RequestClose();
  // The input and the listener, or ones that drop everything.
  IHostInput& ToInput();
  IHostListener& ToListener();
  bool IsOurWindow(std::uint32_t WindowID) const noexcept;
  void PushWindowEvent(std::uint8_t WindowEvent);

  SDL_Window* FWindow = nullptr;
  std::uint32_t FWindowID = 0;
  IHostListener* FListener = nullptr;
  IHostInput* FInput = nullptr;
  std::string FTitle;
  bool FHeadless = false;
  bool FMinimized = false;
  bool FPadsStarted = false; // SDL's game controller subsystem
  THostSize FWindowedSize;
  bool FFocused = false;   // as far as the listener has been told
  bool FSystemAlt = false; // Alt held without Ctrl: keys are Windows "system keys"
  bool FMouseKnown = false;
  THostPoint FMousePos; // the last position reported to the input
  struct TPad {
    std::int32_t InstanceID = -1;
    SDL_GameController* Controller = nullptr;
  };
  std::vector<TPad> FPads;
};
