// The game program: start-up, the message loop and shutdown.
//
// Besides the game's own switches ("-nosound", "-p", "-r", "-t", "-file", "-url"), the program
// takes --headless (no window on screen), --no-draw (headless without rasterising the frames no
// picture is taken of), --frames N (quit after N frames), --screenshot FILE (the last frame as
// PNG at exit), --resources PATH (where the content is), --quit-at-menu (end once the main menu
// is first shown, for start-up measures) and --report-memory (the peak resident memory at exit);
// a headless replay ends with its recording. With no display it runs headless by itself. A crash
// writes a report into the data folder's "CrashReports"; the developer's switch --crash provokes
// one.
#include "Screens/Menus/UMainMenuScreen.h"
#include "UApp.h"
#include "UGameStart.h"
#include "UHostMain.h"
#include "app/UGApp.h"
#include "audio/UGAudio.h"
#include "base/UGError.h"
#include "config/UConfigManager.h"
#include "graphics/UGGraphicsDevice.h"
#include "resources/UGConfig.h"
#include "resources/UGLangDictionary.h"
#include "resources/UGResourceLibrary.h"
#include "xml/UGXMLNode.h"

namespace {

constexpr const char* CHelp =
    "Usage: hoe [options]\n"
    "  --headless          run without a window on screen (automatic without a display)\n"
    "  --no-draw           with --headless: run every frame but rasterise only the frames a\n"
    "                      screenshot asks for (the last one when --frames N or the end of a\n"
    "                      replay marks it); the game plays exactly as when it draws\n"
    "  --frames N          quit after N frames\n"
    "  --screenshot FILE   write the last frame to FILE at exit\n"
    "  --screenshot-window FILE\n"
    "                      write the last frame as the window shows it (scaled, with bars)\n"
    "  --screenshot-at FRAME:FILE\n"
    "                      also write frame FRAME (from 1) to FILE; may be repeated\n"
    "  --hide-overlays     no debug figures over the frames, no console over a headless replay\n"
    "  --replay-speed X    a headless replay (-p) runs X times as fast as recorded (1 to 1000,\n"
    "                      or max: as fast as the frames run)\n"
    "  --after-replay N    a headless replay ends N frames after its recording's last frame\n"
    "                      (default 0), with exit status 0\n"
    "  --resources PATH    the content: an archive (.sfs) or a folder\n"
    "  --data DIR          the player's data (profiles, recordings, crash reports) in DIR\n"
    "                      instead of ~/.local/share/<company>/<product>/<version>\n"
    "  --start-location URL\n"
    "                      a new profile's first location (\"Harbour.loc\"); the flag file\n"
    "                      configs/StartLoc.cnf beside the program does the same\n"
    "  --cache             convert the pictures once into the cache folder\n"
    "  --quit-at-menu      end when the main menu is first shown\n"
    "  --report-memory     print the peak resident memory at exit\n"
    "  --window WxH        the window's size for this run (else the one kept in the display\n"
    "                      settings, else the largest whole multiple of 800x600 that fits)\n"
    "  --scale fit|integer the picture in the window: as large as fits with its proportions\n"
    "                      kept, or whole multiples only (sharpest)\n"
    "  --filter linear|nearest\n"
    "                      smooth or square pixels when the picture is scaled\n"
    "                      The display settings are kept in $XDG_CONFIG_HOME (~/.config)\n"
    "                      /<company>/<product>/display.conf; the switches count for one run.\n"
    "  Alt+Enter           full screen on the desktop and back (also in the options)\n"
    "  A game controller   the left stick or d-pad moves the cursor, A clicks, B right-clicks,\n"
    "                      Start is Esc (the journal), the shoulder buttons turn pages\n"
    "  -nosound            no sound\n"
    "  -t [-url SCRIPT]    playtest mode\n"
    "  --help              this text\n"
    "Developer switches:\n"
    "  --developer         the developer's console over the game: errors as they happen, and\n"
    "                      ` opens a line that evaluates a script against the running game\n"
    "                      (Enter runs it, Up and Down recall lines, Esc closes); pictures,\n"
    "                      sounds and windows of a content folder are read again when their\n"
    "                      files change; a location whose file changes (or :reload NAME.loc\n"
    "                      typed on the line) is read again, its progress in the profile\n"
    "                      dropped, and the game goes on there\n"
    "  --show-overlays     the debug figures (frames per second, processor, heap) over every\n"
    "                      frame; also with the configuration flag Cheats; Ctrl+/ turns them\n"
    "                      on and off\n"
    "  --crash segv|abort|throw|hang|term\n"
    "                      crash (or hang) at the end of the first frame (of frame N with\n"
    "                      --frames N), to check the crash report in the data folder's\n"
    "                      CrashReports; term sends the program SIGTERM instead, as a\n"
    "                      shutdown does: the game is saved and the program ends\n";

TGWindow* CreateFirstWindow(TGAbstractStartupLog& Log, const THostOptions& Options) {
  if (TGConfig* Welcome =
          ObjectCast<TGConfig>(App->ResourceLib()->GetResourceEx("Welcome.cfg", false))) {
    Log.Info(LangDictionary().GetString(Welcome->XML()->GetStrAttrDef("Text", "")));
  }
  App->OnBeforeDeactivate = TGNotifyEvent();
  // The figures are the developers': a player sees a clean screen.
  App->SetShowDebugInfo(!Options.HideOverlays &&
                        (Options.ShowOverlays || ConfigurationFlag("Cheats")));
  App->InitWideScreen(false, false);
  if (GD) {
    GD->SetDefaultClearColor(TGColor::Create(255, 0, 0, 0));
    GD->SetMemoryLimit(0x3000000);
  }
  if (AD) {
    // Configuration flags silence music or sounds.
    if (ConfigurationFlag("NoMusic")) {
      AD->SetMusicVolume(0);
    }
    if (ConfigurationFlag("NoSound")) {
      AD->SetSoundVolume(0);
    }
  }
  CheckStartLocationSwitch();
  // The menu lists the profiles and plays the current one: without them there is no game.
  try {
    StartGame(Log);
  } catch (const std::exception& E) {
    throw Error("The profiles cannot be read: %s", std::string(E.what()));
  }
  App->SetFrameLimit(Options.Frames);
  // The bottom window: the splash plays over it first, and the program ends when it hides.
  return New<TMainMenuScreen>();
}

} // namespace

int main(int Argc, char** Argv) {
  THostOptions Options;
  int ExitCode = 0;
  if (!ParseHostOptions("hoe", CHelp, Argc, Argv, Options, ExitCode)) {
    return ExitCode;
  }
  Options.CrashReports = true;
  TGAppParams Params;
  Params.Width = 800;
  Params.Height = 600;
  Params.NoPreload = true;
  Params.AppClass = &TApp::Make;
  return RunHost("hoe", Options, Params, &CreateFirstWindow, &StopGame);
}
