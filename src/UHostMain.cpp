/*
 * Starts and runs the game's host. ParseHostOptions turns the command line into THostOptions, or
 * ends the run with an exit code. RunHost makes paths absolute, chooses headless or windowed mode,
 * keeps a second copy off the same data folder, chooses the display settings, builds the
 * framework, window, loop and script engine, then shows the first window and runs the loop. After
 * the loop it keeps the window size, reports the frame rate, takes the final screenshots and tears
 * down the console, framework, game framework and scripts in that order. Loop hooks carry the
 * single-instance raise and the developer's provoked crash.
 */
#include "UHostMain.h"

#include "player/UPlayer.h"
#include "ports/UPlayScreen.h"

#include "Locations/UGameClasses.h"
#include "Screens/Menus/UMainMenuScreen.h"
#include "Screens/Menus/UProgramScreens.h"
#include "UApp.h"
#include "UDeveloperConsole.h"
#include "UStartupLog.h"
#include "app/UGApp.h"
#include "app/UGAppFramework.h"
#include "app/UGApplication.h"
#include "app/UGClassTables.h"
#include "app/UGDisplaySettings.h"
#include "app/replay/UGAppPlayer.h"
#include "base/UGError.h"
#include "base/UGStrUtils.h"
#include "graphics/UGGraphicsDevice.h"
#include "io/UGFileUtils.h"
#include "locations/UGameFramework.h"
#include "platform/UCrashReporter.h"
#include "platform/UHostServices.h"
#include "platform/UHostWindow.h"
#include "resources/UGResource.h"
#include "script/UScriptProcessor.h"
#include "sfs/UGCacheFileSystem.h"
#include "sfs/USFSFolderArchive.h"
#include "widgets/UGWindow.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <unistd.h>

bool ParseHostOptions(const char* Program, const char* Help, int Argc, char** Argv,
                      THostOptions& Options, int& ExitCode) {
  // The full command line is kept for crash reports.
  Options.CommandLine.assign(Argv, Argv + Argc);
  for (int I = 1; I < Argc; ++I) {
    std::string A = Argv[I];
    auto Value = [&](const char* Name) -> std::string {
      if (I + 1 >= Argc || Argv[I + 1][0] == '\0') {
        std::fprintf(stderr, "%s: %s needs a value\n", Program, Name);
        ExitCode = 2;
        return {};
      }
      return Argv[++I];
    };
    // Help ends parsing at once with exit code 0; later arguments are not read.
    if (A == "--help" || A == "-h") {
      std::fputs(Help, stdout);
      ExitCode = 0;
      return false;
    }
    if (A == "--headless") {
      Options.Headless = true;
    } else if (A == "--no-draw") {
      Options.NoDraw = true;
    } else if (A == "--cache") {
      Options.Cache = true;
    } else if (A == "--quit-at-menu") {
      Options.QuitAtMenu = true;
    } else if (A == "--report-memory") {
      Options.ReportMemory = true;
    } else if (A == "--frames" || A == "--after-replay") {
      const std::string V = Value(A.c_str());
      int32_t N = 0;
      // Example: "--frames 600" sets 600; "-5" or "ten" stops with exit code 2.
      if (V.empty() || !TryStrToInt(V, N) || N < 0) {
        std::fprintf(stderr, "%s: %s needs a number of frames\n", Program, A.c_str());
        ExitCode = 2;
        return false;
      }
      (A == "--frames" ? Options.Frames : Options.FramesAfterReplay) = N;
    } else if (A == "--crash") {
      // The kind is the next argument, even one that starts with dashes.
      Options.Crash = I + 1 < Argc ? Argv[++I] : "";
      if (!TCrashReporter::IsCrashKind(Options.Crash) && Options.Crash != "term") {
        std::fprintf(stderr, "%s: --crash needs segv, abort, throw, hang or term\n", Program);
        ExitCode = 2;
        return false;
      }
    } else if (A == "--developer") {
      Options.Developer = true;
    } else if (A == "--hide-overlays") {
      Options.HideOverlays = true;
    } else if (A == "--show-overlays") {
      Options.ShowOverlays = true;
    } else if (A == "--replay-speed") {
      const std::string V = Value("--replay-speed");
      double Speed = 0;
      // "max" means no speed limit; any other value must be a factor above 0 and at most 1000, and
      // NaN fails the !(Speed > 0) test.
      if (V == "max") {
        Options.ReplaySpeed = std::numeric_limits<float>::infinity();
      } else if (!SafeTryStrToFloat(V, Speed) || !(Speed > 0) || Speed > 1000) {
        std::fprintf(stderr, "%s: --replay-speed needs a factor above 0, at most 1000, or max\n",
                     Program);
        ExitCode = 2;
        return false;
      } else {
        Options.ReplaySpeed = static_cast<float>(Speed);
      }
    } else if (A == "--screenshot-at") {
      const std::string V = Value("--screenshot-at");
      const size_t Colon = V.find(':');
      int32_t N = 0;
      // Example: "120:shot.png" asks for frame 120 into shot.png; "0:x.png", "12:" and "shot.png"
      // are refused. The switch may be given several times.
      if (Colon == std::string::npos || !TryStrToInt(V.substr(0, Colon), N) || N < 1 ||
          Colon + 1 == V.size()) {
        std::fprintf(stderr, "%s: --screenshot-at needs FRAME:FILE, the frame from 1\n", Program);
        ExitCode = 2;
        return false;
      }
      Options.ScreenshotsAt.emplace_back(N, V.substr(Colon + 1));
    } else if (A == "--window") {
      if (!ParseWindowSize(Value("--window"), Options.WindowWidth, Options.WindowHeight)) {
        std::fprintf(stderr, "%s: --window needs WIDTHxHEIGHT, 1 to 16384 each\n", Program);
        ExitCode = 2;
        return false;
      }
    } else if (A == "--scale") {
      TGScaleMode Mode{};
      if (!ParseScaleMode(Value("--scale"), Mode)) {
        std::fprintf(stderr, "%s: --scale needs fit or integer\n", Program);
        ExitCode = 2;
        return false;
      }
      Options.Scale = Mode;
    } else if (A == "--filter") {
      TGScaleFilter Filter{};
      if (!ParseScaleFilter(Value("--filter"), Filter)) {
        std::fprintf(stderr, "%s: --filter needs linear or nearest\n", Program);
        ExitCode = 2;
        return false;
      }
      Options.Filter = Filter;
    } else if (A == "--screenshot" || A == "--screenshot-window" || A == "--resources" ||
               A == "--data") {
      std::string V = Value(A.c_str());
      if (V.empty()) {
        // Value has already reported the problem and set exit code 2.
        return false;
      }
      (A == "--screenshot"          ? Options.Screenshot
       : A == "--screenshot-window" ? Options.WindowScreenshot
       : A == "--data"              ? Options.DataRoot
                                    : Options.Resources) = V;
    } else {
      // Anything else is handed to the game as an argument, as "-p" is.
      Options.Args.push_back(A);
    }
  }
  return true;
}

namespace {

// Taken while the program's statics are set up, before main: the start the menu's time counts
// from.
const auto ProgramStart = std::chrono::steady_clock::now();

constexpr double CMegabyte = 1024.0 * 1024.0;

// The start-up figures, once the player first sees the main menu; the run may end there.
void ReportMenuShown(const char* Program, bool Quit) {
  // Measured from static initialisation, so the time includes everything before main.
  const auto Elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - ProgramStart);
  const TResidentMemory Memory = ResidentMemory();
  std::fprintf(stderr,
               "%s: main menu shown after %lld ms, resident memory %.1f MB (peak %.1f MB)\n",
               Program, static_cast<long long>(Elapsed.count()),
               static_cast<double>(Memory.Current) / CMegabyte,
               static_cast<double>(Memory.Peak) / CMegabyte);
  // With --quit-at-menu the loop ends as soon as the menu is first shown.
  if (Quit && Application) {
    Application->Terminate();
  }
}

// The pictures asked for at this frame.
void TakeScreenshotsAt(const char* Program, const THostOptions& Options, int64_t Frame) {
  // Several pictures may share a frame; a failure is reported and the others are still taken.
  for (const auto& [At, Path] : Options.ScreenshotsAt) {
    if (At != Frame) {
      continue;
    }
    try {
      SaveScreenshot(Path);
    } catch (const std::exception& E) {
      std::fprintf(stderr, "%s: %s\n", Program, E.what());
    }
  }
}

// Whether a run without drawing rasterises frame Frame: a picture is taken of it, by number or
// as the last frame, which the frame limit or the end of a replay marks in advance.
bool PictureWanted(const THostOptions& Options, int64_t Frame) {
  for (const auto& At : Options.ScreenshotsAt) {
    if (At.first == Frame) {
      return true;
    }
  }
  const bool LastWanted = !Options.Screenshot.empty() || !Options.WindowScreenshot.empty();
  // The last frame can be recognised only when the frame limit or a replay's end sets it in
  // advance.
  return LastWanted && App && (App->FrameLimit() == Frame || App->LastFrame() == Frame);
}

// Paths given on the command line are relative to where the program was started.
void ResolvePaths(THostOptions& Options) {
  char StartFolder[4096];
  // If the start folder cannot be read, the paths stay as given.
  if (!::getcwd(StartFolder, sizeof(StartFolder))) {
    return;
  }
  for (std::string* Path :
       {&Options.Screenshot, &Options.WindowScreenshot, &Options.Resources, &Options.DataRoot}) {
    // This runs before RunHost enters the program's folder; a resources path that exists in
    // neither form under the start folder stays relative and is therefore looked up from the
    // program's folder.
    if (!Path->empty() && Path->front() != '/' &&
        (Path != &Options.Resources || FileExists(*Path) || DirectoryExists(*Path))) {
      *Path = std::string(StartFolder) + "/" + *Path;
    }
  }
  for (auto& [Frame, Path] : Options.ScreenshotsAt) {
    // The parser guarantees a non-empty path here.
    if (Path.front() != '/') {
      Path = std::string(StartFolder) + "/" + Path;
    }
  }
}

// Crash reports go into the data folder, which the application's identity names.
void InstallCrashReports(const char* Program, const TGAppInfo& Info,
                         const std::vector<std::string>& CommandLine) {
  if (!TCrashReporter::Install(Info.AppDataFolder(),
                               Info.ProductName() + " " + Info.ProductVersion(), CommandLine)) {
    std::fprintf(stderr, "%s: crash reports cannot be written into %s\n", Program,
                 Info.AppDataFolder().c_str());
  }
}

// The developer's crash comes once the frames asked for are drawn (instead of the frame limit).
void ArmProvokedCrash(TGApplication& Loop, THostOptions& Options) {
  // The crash comes no earlier than frame 1, and the frame limit is cleared so the run lasts until
  // it comes.
  const int64_t AtFrame = std::max<int64_t>(1, Options.Frames);
  Options.Frames = 0;
  // The hook runs on every loop pass; Sent keeps SIGTERM to a single signal.
  Loop.AddLoopHook([AtFrame, Kind = Options.Crash, Sent = false]() mutable {
    if (App && App->FramesRun() >= AtFrame) {
      if (Kind == "term") {
        // What a logout or a shutdown sends; the program goes on until the signal arrives.
        if (!Sent) {
          Sent = true;
          std::raise(SIGTERM);
        }
        return;
      }
      if (Kind == "hang") {
        TCrashReporter::Hang();
      }
      TCrashReporter::Provoke(Kind);
    }
  });
}

// The data folder the run plays in: a replay (-p) plays a folder of its own.
std::string PlayedDataFolder(TGAppInfo& Info, const std::vector<std::string>& Args) {
  // Playback mode is set before DataFolder is read because the folder depends on it.
  Info.SetPlaybackMode(std::find(Args.begin(), Args.end(), "-p") != Args.end());
  return Info.DataFolder();
}

// The system asks the program to end (SIGINT, SIGTERM): the game in play is saved as it stands,
// with the things in flight landed, and the program ends without a question.
void EndOnRequest(const char* Program, TGApplication& Loop) {
  // A request made while the loop is already ending is ignored.
  if (Loop.Terminated()) {
    return;
  }
  if (CurrentPlayer && CurrentPlayer->Loaded()) {
    try {
      if (IPlayScreen* Screen = PlayScreen()) {
        // Things in flight are landed first, so the save holds them at rest.
        Screen->LandFlyingObjects();
      }
      CurrentPlayer->Save();
      std::printf("%s: asked to end; the game was saved\n", Program);
    } catch (const std::exception& E) {
      std::fprintf(stderr, "%s: asked to end; the game could not be saved: %s\n", Program,
                   E.what());
    }
  } else {
    std::printf("%s: asked to end\n", Program);
  }
  std::fflush(stdout);
  Loop.Terminate();
}

// The player's display settings as this run uses them: the file's, then the switches'.
struct TDisplayChoice {
  std::string FileName;
  // Kept apart from Used so that the file is saved later without this run's switches.
  TGDisplaySettings Stored; // as the file says
  TGDisplaySettings Used;
};

TDisplayChoice ChooseDisplay(const char* Program, const TGAppInfo& Info,
                             const THostOptions& Options, TGPoint Logical) {
  TDisplayChoice Choice;
  Choice.FileName = TGDisplaySettings::FileName(Info.CompanyName(), Info.ProductName());
  std::vector<std::string> Problems;
  Choice.Stored = TGDisplaySettings::Load(Choice.FileName, Problems);
  for (const std::string& Problem : Problems) {
    std::fprintf(stderr, "%s: %s\n", Program, Problem.c_str());
  }
  // Used starts as the file's settings; a --window size wins over headless, which wins over the
  // desktop check.
  TGDisplaySettings& Used = Choice.Used = Choice.Stored;
  Used.Scale = Options.Scale.value_or(Used.Scale);
  Used.Filter = Options.Filter.value_or(Used.Filter);
  if (Options.WindowWidth > 0) {
    Used.WindowWidth = Options.WindowWidth;
    Used.WindowHeight = Options.WindowHeight;
    Used.Maximized = false;
  } else if (Options.Headless) {
    // A window nobody sees has the logical size, whatever the player's window is.
    Used.WindowWidth = Logical.X;
    Used.WindowHeight = Logical.Y;
    Used.Maximized = false;
  } else {
    // The first start, or a kept window larger than this desktop (another monitor): as large as
    // fits the desktop comfortably, by a whole multiple so that the picture stays sharp.
    const THostSize Desktop = THostWindow::UsableDesktopSize();
    const bool TooLarge = Desktop.Width > 0 && Desktop.Height > 0 &&
                          (Used.WindowWidth > Desktop.Width || Used.WindowHeight > Desktop.Height);
    if (Used.WindowWidth <= 0 || Used.WindowHeight <= 0 || TooLarge) {
      // The window is the logical size times K, so with an 800x600 logical size and K of 2 it is
      // 1600x1200.
      const int K = WholeMultipleThatFits(TGPoint{Desktop.Width, Desktop.Height}, Logical);
      Used.WindowWidth = Logical.X * K;
      Used.WindowHeight = Logical.Y * K;
    }
  }
  std::fprintf(stderr, "%s: window %dx%d%s, scale %s, filter %s\n", Program, Used.WindowWidth,
               Used.WindowHeight, Used.Maximized ? " (maximized)" : "",
               ScaleModeName(Used.Scale).c_str(), ScaleFilterName(Used.Filter).c_str());
  return Choice;
}

// A window the player resized or maximised is kept for the next start (the scale and filter of
// the file stay: switches count for one run).
void RememberWindow(const char* Program, const TDisplayChoice& Choice, const THostWindow& Window) {
  TGDisplaySettings Settings = Choice.Stored;
  const THostSize Size = Window.WindowedSize();
  Settings.WindowWidth = Size.Width;
  Settings.WindowHeight = Size.Height;
  Settings.Maximized = Window.IsMaximized();
  // An unchanged setting is not written again, but the file is written on the first run.
  if (Settings == Choice.Stored && FileExists(Choice.FileName)) {
    return;
  }
  std::string Failure;
  if (!Settings.Save(Choice.FileName, Failure)) {
    std::fprintf(stderr, "%s: the display settings cannot be kept: %s\n", Program, Failure.c_str());
  }
}

void ReportFailure(const char* Program, const std::string& Title, const std::exception& E) {
  const EGException* Engine = dynamic_cast<const EGException*>(&E);
  // Engine exceptions show their own message text; others show what().
  ShowMessageBox(Title.empty() ? Program : Title, Engine ? Engine->Message() : E.what(),
                 TMessageBoxKind::Error);
}

} // namespace

int RunHost(const char* Program, THostOptions& Options, TGAppParams Params,
            const TFirstWindowFactory& MakeFirst, const std::function<void()>& AfterLoop) {
  ResolvePaths(Options);
  // Without a display the run falls back to headless, and the --no-draw check that follows applies
  // to that case too.
  if (!Options.Headless && !THostWindow::DisplayAvailable()) {
    std::fprintf(stderr, "%s: no display found, running headless\n", Program);
    Options.Headless = true;
  }
  if (Options.NoDraw && !Options.Headless) {
    std::fprintf(stderr, "%s: --no-draw is for headless runs (--headless)\n", Program);
    return 2;
  }
  // Set for this process so that message boxes are suppressed in headless runs.
  if (Options.Headless) {
    ::setenv("HOE_NO_MESSAGE_BOXES", "1", 1);
  }
  // "configs\*.cnf" and "localization\loc.cfg" are found relative to the program's folder.
  std::string Folder = ExecutableFolder();
  // A failure is only reported; the run goes on from the current folder.
  if (::chdir(Folder.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot enter %s\n", Program, Folder.c_str());
  }
  TGCacheFileSystem::Register();
  RegisterFolderArchiver();

  // Declared before the try so that the failure path and the code after the loop can both reach
  // them.
  std::unique_ptr<TGAppFramework> Frame;
  std::unique_ptr<THostWindow> Window;
  std::unique_ptr<TSingleInstanceGuard> Guard;
  TGApplication Loop;
  TStartupLog Log(true, !Options.Cache);
  TGObjectPtr<TScriptProcessor> Scripts;
  TDisplayChoice Display;
  try {
    Frame = std::make_unique<TGAppFramework>(Folder);
    // --data wins over the own-folder choice, which adds "/Viewer" to the usual data folder.
    if (!Options.DataRoot.empty()) {
      Frame->AppInfo().SetAppDataFolder(Options.DataRoot);
    } else if (Options.OwnDataFolder) {
      Frame->AppInfo().SetAppDataFolder(Frame->AppInfo().AppDataFolder() + "/Viewer");
    }
    if (Options.CrashReports) {
      InstallCrashReports(Program, Frame->AppInfo(), Options.CommandLine);
    }
    if (!Options.Crash.empty()) {
      ArmProvokedCrash(Loop, Options);
    }
    std::string Title = Frame->AppInfo().ProductName();
    // One copy plays a data folder, in every mode: two would save the same profiles. A second
    // windowed copy raises the first; a headless one says why it does not start.
    const std::string Played = PlayedDataFolder(Frame->AppInfo(), Options.Args);
    Guard = std::make_unique<TSingleInstanceGuard>(Title, Played);
    // A windowed second copy asks the first to raise its window and exits with 0; the first copy's
    // loop hook below does the raising.
    if (!Guard->Acquire()) {
      if (Options.Headless) {
        std::fprintf(stderr, "%s: another copy of the game is playing the data folder %s\n",
                     Program, Played.c_str());
        return 1;
      }
      std::fprintf(stderr, "%s: another copy is playing the data folder %s: its window is raised\n",
                   Program, Played.c_str());
      Guard->NotifyFirst();
      return 0;
    }
    Display =
        ChooseDisplay(Program, Frame->AppInfo(), Options, TGPoint{Params.Width, Params.Height});
    THostWindow::Options WindowOptions;
    WindowOptions.Title = Title;
    WindowOptions.Headless = Options.Headless;
    WindowOptions.Width = Display.Used.WindowWidth;
    WindowOptions.Height = Display.Used.WindowHeight;
    WindowOptions.Maximized = Display.Used.Maximized;
    Window = std::make_unique<THostWindow>(WindowOptions);
    Loop.SetMainWindow(Window.get());
    Loop.SetTitle(Title);
    Loop.OnCloseQuery = [] { AppIsClosing = true; };
    Loop.OnTerminateRequest = [Program, &Loop] { EndOnRequest(Program, Loop); };
    // Guard and Window outlive the loop, so the hook's references stay valid while it runs.
    Loop.AddLoopHook([&] {
      if (Guard->RaiseRequested()) {
        Window->Raise();
      }
    });
    // One script engine for the whole run; its errors are shown and the game goes on.
    TScriptProcessor::SetErrorReporter([](const std::string& Caption, const std::string& Text) {
      ShowMessageBox(Caption, Text, TMessageBoxKind::Error);
    });
    Scripts.reset(New<TScriptProcessor>(nullptr));

    Params.Control = Window.get();
    Params.ResourcesLocation = Options.Resources;
    Params.StartupLog = &Log;
    Params.NoCache = !Options.Cache;
    RegisterEngineClasses();
    RegisterGameClasses();
    RegisterScreenClasses();
    SetProgramArguments(Options.Args);
    // The replay settings are given to the player before the framework reads the command line.
    TGAppPlayer::SetUnattendedSpeed(Options.ReplaySpeed);
    TGAppPlayer::SetUnattendedConsoleHidden(Options.HideOverlays);
    TGAppPlayer::SetUnattendedFramesAfterEnd(Options.FramesAfterReplay);
    AppFramework->InitFromCommandLine(Params, Options.Args);
    App->SetViewScaling(Display.Used.Scale, Display.Used.Filter);
    if (Options.NoDraw) {
      // The filter keeps a reference to Options, which outlives the loop.
      App->SetRasterFilter([&Options](int64_t Frame) { return PictureWanted(Options, Frame); });
    }
    if (Options.Developer) {
      InstallDeveloperConsole();
    }
    App->Show(MakeFirst(Log, Options));
  } catch (const std::exception& E) {
    // Any failure during setup shows a message box, tears down what exists and returns 1; Guard
    // and Window are freed when the function returns.
    ReportFailure(Program, Loop.Title(), E);
    try {
      UninstallDeveloperConsole();
      Frame.reset();
      StopGameFramework();
    } catch (...) {
    }
    return 1;
  }

  // A frame hook is installed only when pictures of particular frames are wanted.
  if (!Options.ScreenshotsAt.empty() && App) {
    App->SetFrameHook(
        [Program, &Options](int64_t Frame) { TakeScreenshotsAt(Program, Options, Frame); });
  }
  // The callback is set just for the loop's lifetime and cleared after it.
  TMainMenuScreen::SetOnFirstShown(
      [Program, Quit = Options.QuitAtMenu] { ReportMenuShown(Program, Quit); });
  const auto Started = std::chrono::steady_clock::now();
  Loop.Run();
  TMainMenuScreen::SetOnFirstShown({});
  if (App) {
    App->SetFrameHook({});
  }
  if (AfterLoop) {
    AfterLoop();
  }
  // A headless window is not remembered.
  if (!Options.Headless && Window) {
    RememberWindow(Program, Display, *Window);
  }
  const double Seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
  const double GameSeconds = App ? App->GameSecondsRun() : 0;
  const int64_t Frames = App ? App->FramesRun() : 0;
  std::string Drawn;
  if (Options.NoDraw) {
    Drawn = "; " + std::to_string(App ? App->RasterisedFrames() : 0) + " drawn";
  }
  std::fprintf(stderr, "%s: %lld frames in %.2f s (%.1f per second of game time%s)\n", Program,
               static_cast<long long>(Frames), Seconds,
               GameSeconds > 0 ? static_cast<double>(Frames) / GameSeconds : 0.0, Drawn.c_str());

  // When the last frame was never rasterised, the final screenshots are skipped instead of saving
  // a stale picture.
  if (Options.NoDraw && App && App->LastRasterisedFrame() != Frames &&
      (!Options.Screenshot.empty() || !Options.WindowScreenshot.empty())) {
    // Which frame would be the last was not known while it ran (the game ended itself).
    std::fprintf(stderr,
                 "%s: the last frame (%lld) was not drawn (--no-draw draws it when --frames or "
                 "the end of a replay marks it): no picture of it\n",
                 Program, static_cast<long long>(Frames));
    Options.Screenshot.clear();
    Options.WindowScreenshot.clear();
  }
  if (!Options.Screenshot.empty()) {
    try {
      SaveScreenshot(Options.Screenshot);
      std::fprintf(stderr, "%s: the last frame is in %s\n", Program, Options.Screenshot.c_str());
    } catch (const std::exception& E) {
      std::fprintf(stderr, "%s: %s\n", Program, E.what());
    }
  }
  if (!Options.WindowScreenshot.empty()) {
    try {
      SaveWindowScreenshot(Options.WindowScreenshot);
      std::fprintf(stderr, "%s: the window's last picture is in %s\n", Program,
                   Options.WindowScreenshot.c_str());
    } catch (const std::exception& E) {
      std::fprintf(stderr, "%s: %s\n", Program, E.what());
    }
  }
  if (Options.ReportMemory) {
    std::fprintf(stderr, "%s: peak resident memory %.1f MB\n", Program,
                 static_cast<double>(ResidentMemory().Peak) / CMegabyte);
  }
  try {
    // Teardown errors are swallowed so the run still ends with 0.
    UninstallDeveloperConsole();
    // The windows (and the locations they show) go with the frame, before the game objects.
    Frame.reset();
    StopGameFramework();
    Scripts.reset();
  } catch (...) {
  }
  return 0;
}
