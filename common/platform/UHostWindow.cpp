#include "platform/UHostWindow.h"

#include "platform/UKeyCodes.h"
#include "platform/UUtf8.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

THostWindow* GHostWindow = nullptr; // the one window that exists

// A window is never made smaller than this by the player.
constexpr int CMinimumWidth = 320;
constexpr int CMinimumHeight = 240;

bool EnvironmentSet(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value && *Value;
}

bool DisplayEnvironmentSet() {
  return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY");
}

bool IsHeadlessDriver(const char* Driver) {
  if (!Driver)
    return true;
  std::string_view Name = Driver;
  return Name == "offscreen" || Name == "dummy";
}

std::string SDLFailure(const char* What) {
  return std::string(What) + ": " + SDL_GetError();
}

// The character a key types besides its text, as Windows posts it with the key-down.
char32_t ControlCharOfKey(std::uint16_t Key) {
  switch (Key) {
  case VK_RETURN:
  case VK_BACK:
  case VK_ESCAPE:
  case VK_TAB:
    return Key;
  default:
    return 0;
  }
}

// Where events go while nobody takes them.
class TIgnoredInput final : public IHostInput {};

class TIgnoredListener final : public IHostListener {
public:
  void HostActivate() override {}
  void HostDeactivate() override {}
  void HostMinimized() override {}
  void HostRestored() override {}
  void HostCloseRequest() override {}
};

TIgnoredInput GIgnoredInput;
TIgnoredListener GIgnoredListener;

} // namespace

THostWindow::THostWindow(const Options& Opts)
    : FTitle(Opts.Title)
    , FWindowedSize{Opts.Width, Opts.Height} {
  if (GHostWindow)
    throw EHostError("A host window exists already");

  // Closing the window is a request the program may turn down, never a quit of its own.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A full-screen game is minimised by the program when it loses the focus, not by SDL.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

  FHeadless = Opts.Headless || !DisplayEnvironmentSet();
  if (!FHeadless) {
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      FHeadless = true; // a display that does not answer: go on without one
    } else if (IsHeadlessDriver(SDL_GetCurrentVideoDriver())) {
      FHeadless = true; // SDL_VIDEODRIVER chose it
      if (std::string_view(SDL_GetCurrentVideoDriver()) != "offscreen") {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
          throw EHostError(SDLFailure("Cannot start the offscreen video driver"));
      }
    }
  }
  if (FHeadless && !SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      throw EHostError(SDLFailure("Cannot start the offscreen video driver"));
  }

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, Opts.MultiSamples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, Opts.MultiSamples > 0 ? Opts.MultiSamples : 0);

  Uint32 Flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI |
                 (Opts.Visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  if (Opts.Resizable)
    Flags |= SDL_WINDOW_RESIZABLE;
  if (Opts.Maximized)
    Flags |= SDL_WINDOW_MAXIMIZED;
  if (Opts.FullScreen)
    Flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  FWindow = SDL_CreateWindow(FTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             Opts.Width, Opts.Height, Flags);
  if (!FWindow) {
    std::string Message = SDLFailure("Cannot create the main window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (FHeadless)
      SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    throw EHostError(Message);
  }
  FWindowID = SDL_GetWindowID(FWindow);
  FMinimized = (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_MINIMIZED) != 0;
  if (Opts.Resizable)
    SDL_SetWindowMinimumSize(FWindow, CMinimumWidth, CMinimumHeight);
  // Controllers plugged in already are announced as added by the first events. SDL drops their
  // input while no window has the keyboard, which a headless window never gets.
  if (FHeadless)
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  FPadsStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  SDL_StartTextInput();
  GHostWindow = this;
  if (Opts.Visible)
    Show();
}

THostWindow::~THostWindow() {
  GHostWindow = nullptr;
  for (const TPad& Pad : FPads)
    SDL_GameControllerClose(Pad.Controller);
  FPads.clear();
  if (FPadsStarted)
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (FHeadless)
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
  SDL_StopTextInput();
  SDL_DestroyWindow(FWindow);
  // Nothing of this window may reach the next one.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (FHeadless)
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

bool THostWindow::DisplayAvailable() {
  if (!DisplayEnvironmentSet())
    return false;
  if (SDL_WasInit(SDL_INIT_VIDEO))
    return !IsHeadlessDriver(SDL_GetCurrentVideoDriver());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return false;
  const bool Available = !IsHeadlessDriver(SDL_GetCurrentVideoDriver());
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return Available;
}

THostSize THostWindow::UsableDesktopSize() {
  const bool Started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (!Started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return {};
  SDL_Rect Bounds{};
  const bool Known = SDL_GetDisplayUsableBounds(0, &Bounds) == 0;
  if (!Started)
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return Known ? THostSize{Bounds.w, Bounds.h} : THostSize{};
}

bool THostWindow::PumpOne() {
  SDL_Event Event;
  if (!SDL_PollEvent(&Event))
    return false;
  Dispatch(Event);
  return true;
}

bool THostWindow::WaitEvent(int TimeoutMs) {
  return SDL_WaitEventTimeout(nullptr, TimeoutMs < 0 ? 0 : TimeoutMs) == 1;
}

bool THostWindow::IsOurWindow(std::uint32_t WindowID) const noexcept {
  return WindowID == 0 || WindowID == FWindowID; // events pushed by hand carry no window
}

void THostWindow::Dispatch(const SDL_Event& Event) {
  switch (Event.type) {
  case SDL_KEYDOWN:
    if (IsOurWindow(Event.key.windowID))
      DispatchKeyDown(Event);
    break;
  case SDL_KEYUP:
    if (IsOurWindow(Event.key.windowID)) {
      const SDL_Keysym& Sym = Event.key.keysym;
      FSystemAlt = (Sym.mod & KMOD_LALT) && !(Sym.mod & KMOD_CTRL);
      if (std::uint16_t Key = VirtualKeyFromSDL(Sym.scancode, Sym.sym))
        ToInput().KeyUp(Key);
    }
    break;
  case SDL_TEXTINPUT:
    // With Alt held the keys are system keys: Windows posts no characters for them.
    if (IsOurWindow(Event.text.windowID) && !FSystemAlt)
      DispatchText(Event.text.text);
    break;
  case SDL_MOUSEMOTION:
    if (IsOurWindow(Event.motion.windowID))
      MoveTo(Event.motion.x, Event.motion.y);
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP: {
    const SDL_MouseButtonEvent& B = Event.button;
    const int Button = MouseButtonFromSDL(B.button);
    if (!IsOurWindow(B.windowID) || Button < 0)
      break;
    // A click always happens where the listener believes the mouse is.
    MoveTo(B.x, B.y);
    if (Event.type == SDL_MOUSEBUTTONUP) {
      ToInput().MouseUp(THostMouseEvent{Button, FMousePos});
      break;
    }
    ToInput().MouseDown(THostMouseEvent{Button, FMousePos});
    // Windows counts clicks in pairs: the second is a double click, the third starts anew.
    if (Button == mbLeft && B.clicks >= 2 && B.clicks % 2 == 0)
      ToInput().DblClick();
    break;
  }
  case SDL_MOUSEWHEEL: {
    if (!IsOurWindow(Event.wheel.windowID))
      break;
    int Notches = Event.wheel.y;
    if (Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
      Notches = -Notches;
    for (; Notches > 0; --Notches)
      ToInput().MouseWheelUp();
    for (; Notches < 0; ++Notches)
      ToInput().MouseWheelDown();
    break;
  }
  case SDL_WINDOWEVENT:
    if (IsOurWindow(Event.window.windowID))
      DispatchWindowEvent(Event);
    break;
  case SDL_QUIT: // SIGINT or SIGTERM: the last window's close is no quit here
    ToListener().HostTerminateRequest();
    break;
  case SDL_CONTROLLERDEVICEADDED:
  case SDL_CONTROLLERDEVICEREMOVED:
  case SDL_CONTROLLERBUTTONDOWN:
  case SDL_CONTROLLERBUTTONUP:
  case SDL_CONTROLLERAXISMOTION:
    DispatchPadEvent(Event);
    break;
  default:
    break;
  }
}

void THostWindow::DispatchKeyDown(const SDL_Event& Event) {
  const SDL_Keysym& Sym = Event.key.keysym;
  const std::uint16_t Key = VirtualKeyFromSDL(Sym.scancode, Sym.sym);
  // Left Alt without Ctrl makes every key a system key, as on Windows (Ctrl+Alt is AltGr there,
  // and right Alt is AltGr on most layouts here, so it types characters). Of the system keys the
  // game sees Alt itself, Enter and F4; Alt+F4 also asks to close; the others are dropped.
  FSystemAlt = (Sym.mod & KMOD_LALT) && !(Sym.mod & KMOD_CTRL);
  if (FSystemAlt) {
    if (Key == VK_MENU || Key == VK_RETURN || Key == VK_F4)
      ToInput().KeyDown(Key);
    if (Key == VK_F4 && !Event.key.repeat)
      RequestClose();
    return;
  }
  if (Key == 0)
    return;
  ToInput().KeyDown(Key);
  if (char32_t Ch = ControlCharOfKey(Key))
    ToInput().KeyPress(Ch);
}

void THostWindow::DispatchText(const char* Text) {
  const std::string_view View = Text;
  std::size_t Pos = 0;
  while (Pos < View.size()) {
    const char32_t Ch = DecodeUTF8(View, Pos);
    // Control characters come from the key-downs (Enter, Tab...), never twice.
    if (Ch >= 0x20 && Ch != 0x7F)
      ToInput().KeyPress(Ch);
  }
}

void THostWindow::DispatchWindowEvent(const SDL_Event& Event) {
  switch (Event.window.event) {
  case SDL_WINDOWEVENT_FOCUS_GAINED:
    FSystemAlt = false;
    if (!FFocused) {
      FFocused = true;
      ToListener().HostActivate();
    }
    break;
  case SDL_WINDOWEVENT_FOCUS_LOST:
    FSystemAlt = false;
    if (FFocused) {
      FFocused = false;
      ToListener().HostDeactivate();
    }
    break;
  case SDL_WINDOWEVENT_MINIMIZED:
    if (!FMinimized) {
      FMinimized = true;
      ToListener().HostMinimized();
    }
    break;
  case SDL_WINDOWEVENT_SIZE_CHANGED:
    RememberWindowedSize();
    break;
  case SDL_WINDOWEVENT_RESTORED:
  case SDL_WINDOWEVENT_MAXIMIZED:
    RememberWindowedSize();
    if (FMinimized) {
      FMinimized = false;
      ToListener().HostRestored();
    }
    break;
  case SDL_WINDOWEVENT_CLOSE:
    RequestClose();
    break;
  default:
    break;
  }
}

void THostWindow::RememberWindowedSize() {
  const Uint32 Flags = SDL_GetWindowFlags(FWindow);
  if (Flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))
    return;
  const THostSize Size = ClientSize();
  if (Size.Width > 0 && Size.Height > 0)
    FWindowedSize = Size;
}

// Game controllers -----------------------------------------------------------------------------

namespace {

constexpr bool SameOrder() {
  const auto B = [](SDL_GameControllerButton Button) { return static_cast<int>(Button); };
  const auto A = [](SDL_GameControllerAxis Axis) { return static_cast<int>(Axis); };
  return pbA == B(SDL_CONTROLLER_BUTTON_A) && pbStart == B(SDL_CONTROLLER_BUTTON_START) &&
         pbRightShoulder == B(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) &&
         pbDPadRight == B(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) &&
         pbCount == B(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) + 1 &&
         paLeftX == A(SDL_CONTROLLER_AXIS_LEFTX) && paRightY == A(SDL_CONTROLLER_AXIS_RIGHTY) &&
         paRightTrigger == A(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) &&
         paCount == A(SDL_CONTROLLER_AXIS_MAX);
}
static_assert(SameOrder(), "the pad's buttons and axes are SDL's, in SDL's order");

float AxisValue(Sint16 Raw) {
  return Raw < 0 ? static_cast<float>(Raw) / 32768.0f : static_cast<float>(Raw) / 32767.0f;
}

} // namespace

void THostWindow::DispatchPadEvent(const SDL_Event& Event) {
  switch (Event.type) {
  case SDL_CONTROLLERDEVICEADDED:
    OpenPad(Event.cdevice.which);
    return;
  case SDL_CONTROLLERDEVICEREMOVED:
    ClosePad(Event.cdevice.which);
    return;
  default:
    break;
  }
  // Only the events of controllers we opened (a closed one may still have some queued).
  const std::int32_t Which =
      Event.type == SDL_CONTROLLERAXISMOTION ? Event.caxis.which : Event.cbutton.which;
  if (std::none_of(FPads.begin(), FPads.end(),
                   [Which](const TPad& Pad) { return Pad.InstanceID == Which; }))
    return;
  if (Event.type == SDL_CONTROLLERAXISMOTION) {
    if (Event.caxis.axis < paCount)
      ToInput().PadAxis(Event.caxis.axis, AxisValue(Event.caxis.value));
  } else if (Event.cbutton.button < pbCount) {
    ToInput().PadButton(Event.cbutton.button, Event.type == SDL_CONTROLLERBUTTONDOWN);
  }
}

void THostWindow::OpenPad(int DeviceIndex) {
  const std::int32_t ID = SDL_JoystickGetDeviceInstanceID(DeviceIndex);
  if (std::any_of(FPads.begin(), FPads.end(),
                  [ID](const TPad& Pad) { return Pad.InstanceID == ID; }))
    return; // announced twice
  SDL_GameController* Controller = SDL_GameControllerOpen(DeviceIndex);
  if (!Controller)
    return;
  FPads.push_back(TPad{ID, Controller});
  const char* Name = SDL_GameControllerName(Controller);
  ToInput().PadConnected(Name ? Name : "game controller", true);
}

void THostWindow::ClosePad(std::int32_t InstanceID) {
  const auto It = std::find_if(FPads.begin(), FPads.end(), [InstanceID](const TPad& Pad) {
    return Pad.InstanceID == InstanceID;
  });
  if (It == FPads.end())
    return;
  const TPad Pad = *It;
  FPads.erase(It);
  const char* Name = SDL_GameControllerName(Pad.Controller);
  const std::string Shown = Name ? Name : "game controller";
  // What it held is let go: a cursor must not run on, nor a button stay down.
  for (int Button = 0; Button < pbCount; ++Button)
    if (SDL_GameControllerGetButton(Pad.Controller, static_cast<SDL_GameControllerButton>(Button)))
      ToInput().PadButton(Button, false);
  for (int Axis = 0; Axis < paCount; ++Axis)
    if (SDL_GameControllerGetAxis(Pad.Controller, static_cast<SDL_GameControllerAxis>(Axis)) != 0)
      ToInput().PadAxis(Axis, 0);
  SDL_GameControllerClose(Pad.Controller);
  ToInput().PadConnected(Shown, false);
}

IHostInput& THostWindow::ToInput() {
  return FInput ? *FInput : GIgnoredInput;
}

IHostListener& THostWindow::ToListener() {
  return FListener ? *FListener : GIgnoredListener;
}

// The input hears the request first (the player's act), then the listener decides.
void THostWindow::RequestClose() {
  ToInput().CloseRequest();
  ToListener().HostCloseRequest();
}

void THostWindow::MoveTo(int X, int Y) {
  const THostPoint Pos{X, Y};
  if (FMouseKnown && Pos == FMousePos)
    return;
  FMouseKnown = true;
  FMousePos = Pos;
  ToInput().MouseMove(Pos);
}

void THostWindow::PushWindowEvent(std::uint8_t WindowEvent) {
  SDL_Event Event{};
  Event.type = SDL_WINDOWEVENT;
  Event.window.windowID = FWindowID;
  Event.window.event = WindowEvent;
  SDL_PushEvent(&Event); // fails only when the queue is full; then there is more to do anyway
}

bool THostWindow::IsFullScreen() const {
  return (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

void THostWindow::SetTitle(const std::string& Title) {
  FTitle = Title;
  SDL_SetWindowTitle(FWindow, FTitle.c_str());
}

void THostWindow::SetFullScreen(bool FullScreen) {
  if (FullScreen == IsFullScreen())
    return;
  if (FullScreen)
    RememberWindowedSize();
  if (SDL_SetWindowFullscreen(FWindow, FullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    throw EHostError(
        SDLFailure(FullScreen ? "Cannot switch to full screen" : "Cannot leave full screen"));
  // The mouse stays on a full screen (a second monitor beside it is not the game's).
  SDL_SetWindowGrab(FWindow, FullScreen ? SDL_TRUE : SDL_FALSE);
  // Desktops give a window its size back; not every driver does.
  if (!FullScreen && !IsMaximized() && ClientSize() != FWindowedSize)
    SDL_SetWindowSize(FWindow, FWindowedSize.Width, FWindowedSize.Height);
}

THostSize THostWindow::ClientSize() const {
  THostSize Size;
  SDL_GetWindowSize(FWindow, &Size.Width, &Size.Height);
  return Size;
}

void THostWindow::SetClientSize(int Width, int Height) {
  if (IsFullScreen())
    SDL_SetWindowFullscreen(FWindow, 0);
  if (IsMaximized())
    SDL_RestoreWindow(FWindow);
  SDL_SetWindowSize(FWindow, Width, Height);
  SDL_SetWindowPosition(FWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  RememberWindowedSize();
}

bool THostWindow::IsMaximized() const {
  return (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_MAXIMIZED) != 0;
}

void THostWindow::Maximize() {
  RememberWindowedSize();
  SDL_MaximizeWindow(FWindow);
}

THostSize THostWindow::DesktopSize() const {
  SDL_DisplayMode Mode;
  int Display = SDL_GetWindowDisplayIndex(FWindow);
  if (Display < 0 || SDL_GetDesktopDisplayMode(Display, &Mode) != 0)
    throw EHostError(SDLFailure("Cannot read the desktop size"));
  return {Mode.w, Mode.h};
}

void THostWindow::SetMousePos(int X, int Y) {
  SDL_WarpMouseInWindow(FWindow, X, Y);
  // The motion this causes is not news to the caller.
  FMouseKnown = true;
  FMousePos = {X, Y};
}

THostPoint THostWindow::SystemCursorPos() const {
  if (FHeadless)
    return FMouseKnown ? FMousePos : THostPoint{-1, -1};
  THostPoint Pos;
  if (SDL_GetMouseFocus() == FWindow) {
    SDL_GetMouseState(&Pos.X, &Pos.Y);
    return Pos;
  }
  // Outside the window only X11 knows where the cursor is.
  if (std::string_view(SDL_GetCurrentVideoDriver()) != "x11")
    return {-1, -1};
  int WindowX = 0, WindowY = 0;
  SDL_GetGlobalMouseState(&Pos.X, &Pos.Y);
  SDL_GetWindowPosition(FWindow, &WindowX, &WindowY);
  return {Pos.X - WindowX, Pos.Y - WindowY};
}

void THostWindow::ShowSystemCursor(bool Show) {
  SDL_ShowCursor(Show ? SDL_ENABLE : SDL_DISABLE);
}

void THostWindow::Show() {
  SDL_ShowWindow(FWindow);
  // The offscreen driver has no focus to give: a shown window is the active one.
  if (FHeadless && !FFocused)
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
}

void THostWindow::Raise() {
  SDL_ShowWindow(FWindow);
  if (FHeadless) {
    if (FMinimized)
      PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    if (!FFocused)
      PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    return;
  }
  if (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_MINIMIZED)
    SDL_RestoreWindow(FWindow);
  SDL_RaiseWindow(FWindow);
}

void THostWindow::Minimize() {
  if (FHeadless) {
    // What a desktop reports when a window is minimised.
    if (FFocused)
      PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    if (!FMinimized)
      PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    return;
  }
  SDL_MinimizeWindow(FWindow);
}
