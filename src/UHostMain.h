// The host side shared by the game and the content tools: the command line common to them,
// the main window, the message loop, and the screenshot of the last frame at exit.
#pragma once

#include "graphics/UGViewScaling.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class THostWindow;
class TGAbstractStartupLog;
class TGWindow;
struct TGAppParams;

struct THostOptions {
  bool Headless = false;
  int64_t Frames = 0; // 0 runs until closed
  std::string Screenshot;
  // --screenshot-window FILE: the last frame as the window shows it (scaled, with its bars).
  std::string WindowScreenshot;
  // --screenshot-at FRAME:FILE: pictures of chosen frames (frames count from 1).
  std::vector<std::pair<int64_t, std::string>> ScreenshotsAt;
  // --replay-speed X|max: a headless replay runs X times as fast as it was recorded (max: as
  // fast as its frames run).
  float ReplaySpeed = 1.0f;
  // --after-replay N: a headless replay ends N frames after its recording's last one.
  int64_t FramesAfterReplay = 0;
  // --no-draw: a headless run rasterises only the frames its pictures need; everything else
  // runs as in a drawn run.
  bool NoDraw = false;
  // --hide-overlays: no debug figures over the frame, no playback console while a headless
  // replay plays (pictures of the game alone).
  bool HideOverlays = false;
  // --show-overlays: the debug figures (frames per second, processor, heap) over every frame,
  // which a player never sees unless the developers' "Cheats" flag is set.
  bool ShowOverlays = false;
  // --window WxH, --scale fit|integer, --filter linear|nearest: the player's display settings
  // (UGDisplaySettings.h) overridden for this run.
  int WindowWidth = 0;
  int WindowHeight = 0;
  std::optional<TGScaleMode> Scale;
  std::optional<TGScaleFilter> Filter;
  std::string Resources = "Resources.sfs";
  // --data DIR: the folder everything of the player's lands in (profiles, recordings, crash
  // reports, caches), instead of the per-user one named after the product.
  std::string DataRoot;
  // The run keeps its data in a folder of its own below the product's ("Viewer"), so that it
  // never meets a game playing the player's data (a viewer of one resource).
  bool OwnDataFolder = false;
  // --developer: the developer's console over the frames (errors as they happen, a script line
  // evaluated against the running game) and changed files of a content folder read again.
  bool Developer = false;
  bool Cache = false;
  bool QuitAtMenu = false;       // end the run when the main menu is first shown
  bool ReportMemory = false;     // print the peak resident memory at exit
  std::vector<std::string> Args; // everything the host does not take
  // Crash reports into the data folder (the game's choice); Crash is the developer's switch
  // "--crash segv|abort|throw", which crashes at the end of the first frame (or of frame N with
  // --frames N).
  bool CrashReports = false;
  std::string Crash;
  // The command line as given, the program first.
  std::vector<std::string> CommandLine;
};

// Takes the host's switches (--headless, --no-draw, --frames N, --screenshot FILE,
// --screenshot-window FILE, --screenshot-at FRAME:FILE, --hide-overlays, --show-overlays,
// --replay-speed X,
// --after-replay N, --resources PATH, --cache, --quit-at-menu, --report-memory, --crash KIND,
// --window WxH, --scale MODE, --filter FILTER); the rest is left in Options.Args.
// Returns false when the program should stop (ExitCode then says how): a bad value, or --help,
// which prints Help.
bool ParseHostOptions(const char* Program, const char* Help, int Argc, char** Argv,
                      THostOptions& Options, int& ExitCode);

// Makes the first window once the application exists (App, GD and the resources are up).
using TFirstWindowFactory =
    std::function<TGWindow*(TGAbstractStartupLog& Log, const THostOptions& Options)>;

// Resolves the paths of the command line, reads the player's display settings, opens the main
// window (headless without a display; its size from the switches, the settings, or the largest
// whole multiple of the logical screen that fits the desktop),
// starts the application with Params (Control, resources and log are filled in here), shows
// the first window and runs the loop until the last window hides; AfterLoop runs then, while
// the windows still exist. A window the player resized is remembered in the settings. The first
// frame that shows a main menu logs the time since the program started and the resident memory.
// Returns the exit code.
// With Options.CrashReports the crash reports are installed once the data folder is known.
int RunHost(const char* Program, THostOptions& Options, TGAppParams Params,
            const TFirstWindowFactory& MakeFirst, const std::function<void()>& AfterLoop = {});
