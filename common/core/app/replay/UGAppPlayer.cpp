/*
 * Replays a recorded session as a plug-in. The recording is read whole, scanned once for its end
 * time and its number of Draw lines, then read again one line per idle turn of the handler it
 * installs on Application. Each line becomes the matching call on the next plug-in, and Draw and
 * Idle first wait on TGPlayerTimer so game time runs at the chosen speed. The playback console
 * draws over the game and takes the window's keys through TConsoleInput to pause, step or stop.
 * Terminate hands the game back to live input at the recording's last time; without a display the
 * replay starts at once and may end the program.
 */
#include "app/replay/UGAppPlayer.h"

#include "app/UGApp.h"
#include "app/UGAppFramework.h"
#include "app/UGAppInput.h"
#include "app/UGApplication.h"
#include "app/replay/UGAppRecorder.h"
#include "app/replay/UGPlaybackConsole.h"
#include "app/replay/UGReplayClock.h"
#include "base/UGError.h"
#include "base/UGRandom.h"
#include "base/UGStrUtils.h"
#include "graphics/UGGraphicsDevice.h"
#include "io/UGFileUtils.h"
#include "io/UGStream.h"
#include "object/UGClassBuilder.h"
#include "platform/UKeyCodes.h"

#include <algorithm>
#include <cmath>

G_IMPLEMENT_CLASS(TGAppPlayer)

bool ReadPlaybackCommand(TGPlaybackFile& File, TPlaybackCommand& Command) {
  const std::string& T = File.FText;
  size_t& Pos = File.FPos;
  std::string Tokens[4];
  int Count = 0;
  // Blank lines yield no token and are skipped; reaching the end before a token returns false.
  while (Count == 0) {
    if (Pos >= T.size()) {
      return false;
    }
    size_t End = T.find_first_of("\r\n", Pos);
    if (End == std::string::npos) {
      End = T.size();
    }
    // A token is a run of bytes above space; only the first four are kept and the rest of the line
    // is dropped.
    for (size_t I = Pos; I < End && Count < 4;) {
      while (I < End && static_cast<unsigned char>(T[I]) <= 32) {
        ++I;
      }
      const size_t From = I;
      while (I<End&& static_cast<unsigned char>(T[I])> 32) {
        ++I;
      }
      if (I > From) {
        Tokens[Count++].assign(T, From, I - From);
      }
    }
    // Pos moves past the line and any run of \r and \n, so CRLF endings and blank lines go
    // together.
    Pos = End;
    while (Pos < T.size() && (T[Pos] == '\r' || T[Pos] == '\n')) {
      ++Pos;
    }
  }
  Command = TPlaybackCommand{};
  Command.Cmd = Tokens[0];
  // Data and StartTime keep their argument as text, not as a number.
  if (Command.Cmd == "Data" || Command.Cmd == "StartTime") {
    Command.StrPar = Tokens[1];
    return true;
  }
  // Parameters a line does not give keep the default-constructed command's values.
  if (Count > 1) {
    Command.P1 = StrToInt(Tokens[1]);
  }
  if (Count > 2) {
    Command.P2 = StrToInt(Tokens[2]);
  }
  return true;
}

namespace {

// Function-local statics hold the unattended options, so they can be set before any player exists.
float& UnattendedSpeed() {
  static float Speed = 1.0f;
  return Speed;
}

bool& UnattendedConsoleHidden() {
  static bool Hidden = false;
  return Hidden;
}

int64_t& UnattendedFramesAfterEnd() {
  static int64_t Frames = 0;
  return Frames;
}

} // namespace

void TGAppPlayer::SetUnattendedFramesAfterEnd(int64_t Value) {
  UnattendedFramesAfterEnd() = std::max<int64_t>(0, Value);
}

void TGAppPlayer::SetUnattendedSpeed(float Value) {
  // Zero, negative and NaN speeds all fall back to 1.
  UnattendedSpeed() = Value > 0 ? Value : 1.0f;
}

void TGAppPlayer::SetUnattendedConsoleHidden(bool Value) {
  UnattendedConsoleHidden() = Value;
}

void TGPlayerTimer::Wait(int64_t TickCount, float Speed) {
  // Already at or past the tick: there is nothing to wait for.
  if (FTickCount >= TickCount) {
    return;
  }
  if (std::isinf(Speed)) {
    FTickCount = TickCount; // as fast as the frames run
    return;
  }
  uint64_t Frequency = 1000;
  uint64_t Counter = 0;
  if (FUsePC) {
    Frequency = FClock.Frequency();
    // A zero frequency or a failing counter turns the performance counter off for good;
    // milliseconds are used from then on.
    if (Frequency == 0 || !FClock.Counter(Counter)) {
      FUsePC = false;
    }
  }
  auto Now = [&]() -> double {
    uint64_t C = 0;
    if (FUsePC && FClock.Counter(C)) {
      return double(C) / double(Frequency);
    }
    return double(FClock.Milliseconds()) / 1000.0;
  };
  if (!FUsePC) {
    Frequency = 1000;
  }
  const double Factor = Speed > 0 ? double(Speed) : 1.0;
  // Target is the clock time, in seconds, when TickCount is due: at speed 2, 100 ticks ahead is
  // 0.05 s from now.
  const double Target = Now() + double(TickCount - FTickCount) * 0.001 / Factor;
  // Sleeps in short steps while more than SleepGain seconds remain, then spins on the counter for
  // the rest.
  while (Target - Now() > SleepGain) {
    FClock.Sleep(1);
  }
  if (FUsePC) {
    const uint64_t Goal = uint64_t(std::llround(Target * double(Frequency)));
    for (uint64_t C = 0; FClock.Counter(C) && C < Goal;) {
      for (int I = 0; I < 96; ++I) {
        FClock.Pause();
      }
    }
  }
  // The tick is taken even when the wait came late, so the next wait counts from it.
  FTickCount = TickCount;
}

TGAppPlayer::TGAppPlayer(const std::string& ADemoFile, TGClock& AClock)
    : TGAppPlugin(nullptr)
    , FDemoFile(ADemoFile)
    , FTimer(AClock) {}

void TGAppPlayer::Initialize() {
  inherited::Initialize();
  if (!FileExists(FDemoFile)) {
    throw Error("File \"%s\" doesn't exists", FDemoFile);
  }
  if (!FConsole) {
    FConsole = std::make_unique<TGPlaybackConsole>();
  }
  {
    TGFileStream In(FDemoFile, fmOpenRead);
    FFile = TGPlaybackFile(In.ReadAll());
  }
  FFileOpened = true;
  // The game time of the last frame is the length of the recording.
  FEndTime = 0;
  FDrawsLeft = 0;
  // First pass: FEndTime ends as the last Draw or Idle time and FDrawsLeft as the number of Draw
  // lines.
  for (TPlaybackCommand C; ReadPlaybackCommand(FFile, C);) {
    if (C.Cmd == "Draw" || C.Cmd == "Idle") {
      FEndTime = C.P1;
    }
    FDrawsLeft += C.Cmd == "Draw";
  }
  // A recording without a frame time cannot be replayed.
  if (FEndTime == 0) {
    throw Error();
  }
  FFile.Rewind();
  TPlaybackCommand C;
  // The file must open with RandSeed and then a non-empty Data line; the seed is set before any
  // game code runs so random draws repeat.
  if (!ReadPlaybackCommand(FFile, C) || C.Cmd != "RandSeed") {
    throw Error();
  }
  GlobalRandom().SetSeed(uint32_t(C.P1));
  if (!ReadPlaybackCommand(FFile, C) || C.Cmd != "Data" || C.StrPar.empty()) {
    throw Error();
  }
  DecompressDataFolder(C.StrPar);
  // The dates of the recorded run; a recording without its start replays with the clock's.
  const size_t AfterData = FFile.Position();
  int64_t Start = 0;
  // StartTime is optional; when it is absent or unreadable the position goes back so that line is
  // replayed as a command.
  if (ReadPlaybackCommand(FFile, C) && C.Cmd == "StartTime" && TryStrToInt64(C.StrPar, Start)) {
    StartReplayClock(Int64AsDateTime(Start));
  } else {
    FFile.Seek(AfterData);
  }
  FConsole->Initialize(this, FDemoFile);
  FConsole->SetVisible(true);
  TakeOverLoop();
  // With nobody to press Play (no display), the replay starts at once.
  FUnattended = Application && Application->MainWindow() && Application->MainWindow()->IsHeadless();
  FEndArranged = false;
  FSpeed = FUnattended ? UnattendedSpeed() : 1.0f;
  if (FUnattended && UnattendedConsoleHidden()) {
    FConsole->SetHideWhenPlaying(true);
  }
  // Attended playback starts paused until Play is pressed.
  SetPaused(!FUnattended);
}

void TGAppPlayer::ArrangeUnattendedEnd(bool FrameToCome) {
  if (FEndArranged || !App) {
    return;
  }
  FEndArranged = true;
  const int64_t After = UnattendedFramesAfterEnd();
  // Counts the frames run, the Draw about to run and the extra frames: with 120 run, one to come
  // and 30 after, Last is 151.
  const int64_t Last = App->FramesRun() + (FrameToCome ? 1 : 0) + After;
  // Known before the frame runs, so that the frame knows it is the last (a picture of the last
  // frame is drawn even when the others are not).
  App->SetLastFrame(Last);
  // Frames are limited only when extra frames are asked for; with none, EndUnattended terminates
  // the program instead.
  if (After > 0) {
    App->LimitFrames(Last);
  }
}

void TGAppPlayer::EndUnattended() {
  ArrangeUnattendedEnd(false);
  // Without frames to follow, the program ends once the recording's last line is replayed.
  if (UnattendedFramesAfterEnd() == 0 && Application) {
    Application->Terminate();
  }
}

void TGAppPlayer::TakeOverLoop() {
  if (!Application) {
    return;
  }
  FCaption = Application->Title();
  // Live input goes to the console, so the window's keys steer the replay and do not reach the
  // game.
  Application->SetInput(&FConsoleInput);
  // One recorded line per idle turn; while playing, Done is false and the loop does not wait.
  Application->OnIdle = [this](bool& Done) {
    ProcessCommand();
    // While paused or after the end, the loop waits for the console's keys.
    Done = FPaused || FTerminated;
  };
  // Activation comes from the recording, not from the live window.
  Application->OnActivate = nullptr;
  Application->OnDeactivate = nullptr;
  Application->OnMinimize = nullptr;
  Application->OnRestore = nullptr;
  if (App) {
    App->OnDrawOverlay = [this](TGFont* Font) {
      if (FConsole && !FTerminated) {
        FConsole->Draw(Font);
      }
    };
  }
}

void TGAppPlayer::Finalize() {
  if (App) {
    App->OnDrawOverlay = nullptr;
  }
  StopReplayClock();
  inherited::Finalize();
}

void TGAppPlayer::DecompressDataFolder(const std::string& Text) {
  TGAppInfo& Info = AppFramework->AppInfo();
  const bool Playback = Info.PlaybackMode();
  // Playback mode is switched on only to ask for the playback data folder, then restored.
  Info.SetPlaybackMode(true);
  const std::string Folder = Info.DataFolder();
  Info.SetPlaybackMode(Playback);
  DecompressFolder(Text, Folder, Info.TempFolder());
}

void TGAppPlayer::UpdateMainFormCaption() {
  if (!Application || FTerminated) {
    return;
  }
  Application->SetTitle(FCaption + " - playback " + TicksToHHMMSSm(FCurTime) + " / " +
                        TicksToHHMMSSm(FEndTime) + (FPaused ? " (paused)" : ""));
}

void TGAppPlayer::SetPaused(bool Value) {
  FPaused = Value;
  if (FConsole && !FTerminated) {
    const bool FullScreen =
        Application && Application->MainWindow() && Application->MainWindow()->IsFullScreen();
    // The console hides in full screen, and while playing when its hide option is on and step mode
    // is off.
    FConsole->SetVisible(!FullScreen && !(!FStepByStep && FConsole->HideWhenPlaying() && !FPaused));
    FConsole->Refresh();
  }
  UpdateMainFormCaption();
}

void TGAppPlayer::ProcessCommand() {
  UpdateMainFormCaption();
  if (FConsole) {
    FConsole->Refresh();
  }
  if (FTerminated || FPaused) {
    return;
  }
  bool FrameCommand = false;
  // Running out of lines ends the replay.
  if (!EatCommand(FrameCommand)) {
    Terminate();
    return;
  }
  // In step mode a frame line pauses after it runs, so each Play advances one frame.
  if (FStepByStep && FrameCommand) {
    SetPaused(true);
  }
  // The break time is used once: reaching it clears it and pauses.
  if (FBreakTime > 0 && FCurTime >= FBreakTime) {
    FBreakTime = 0;
    if (FConsole) {
      FConsole->PlayUntilEnd();
    }
    SetPaused(true);
  }
}

bool TGAppPlayer::EatCommand(bool& FrameCommand) {
  FrameCommand = false;
  FIsInIdle = false;
  TPlaybackCommand C;
  if (!ReadPlaybackCommand(FFile, C)) {
    return false;
  }
  // Without a next plug-in the line is consumed and nothing else happens.
  TGAppPlugin* Next = GetNextPlugin();
  if (!Next) {
    return true;
  }
  const std::string& Cmd = C.Cmd;
  if (Cmd == "MouseMove") {
    FMousePos = TGPoint{C.P1, C.P2};
    Next->MouseMove(FMousePos);
  } else if (Cmd == "StartTime") {
    // Read when the playback began.
  } else if (Cmd == "Draw") {
    FrameCommand = true;
    // The last Draw arranges the unattended end before it runs, so that frame is known as the
    // last.
    if (--FDrawsLeft == 0 && FUnattended) {
      ArrangeUnattendedEnd(true);
    }
    FCurTime = C.P1;
    SetReplayClockTime(FCurTime);
    FTimer.Wait(FCurTime, FSpeed);
    // Repeats the draw, pumping events and sleeping 50 between tries, until a frame is drawn or
    // the program terminates.
    for (bool Drawn = false;;) {
      Next->Draw(FCurTime, Drawn);
      // Not drawn (minimised): try again after a while, unless the program is ending.
      if (Drawn || !Application || Application->Terminated()) {
        break;
      }
      Application->ProcessMessages();
      if (Application->Terminated()) {
        break;
      }
      SystemClock().Sleep(50);
    }
  } else if (Cmd == "Idle") {
    FrameCommand = true;
    FCurTime = C.P1;
    SetReplayClockTime(FCurTime);
    FTimer.Wait(FCurTime, FSpeed);
    Next->Idle(FCurTime);
    FIsInIdle = true;
  } else if (Cmd == "AppActivate") {
    Next->AppActivate();
  } else if (Cmd == "AppDeactivate") {
    Next->AppDeactivate();
  } else if (Cmd == "MouseUp") {
    // Button lines carry no position; they use the last MouseMove's.
    Next->MouseUp(TGMouseInput{C.P1, FMousePos});
  } else if (Cmd == "MouseDown") {
    Next->MouseDown(TGMouseInput{C.P1, FMousePos});
  } else if (Cmd == "MouseWheelDown") {
    Next->MouseWheelDown();
  } else if (Cmd == "MouseWheelUp") {
    Next->MouseWheelUp();
  } else if (Cmd == "DblClick") {
    Next->DblClick();
  } else if (Cmd == "KeyUp") {
    Next->KeyUp(uint16_t(C.P1));
  } else if (Cmd == "KeyDown") {
    Next->KeyDown(uint16_t(C.P1));
  } else if (Cmd == "KeyPress") {
    Next->KeyPress(char32_t(uint32_t(C.P1)));
  } else {
    // The throw leaves the idle turn; HandleMessage reports it and the next turn reads the
    // following line.
    throw Error("Unknown command: " + Cmd);
  }
  return true;
}

void TGAppPlayer::Terminate() {
  // Runs only once; later calls do nothing.
  if (FTerminated) {
    return;
  }
  FTerminated = true;
  if (FUnattended) {
    EndUnattended();
  }
  if (FConsole) {
    FConsole->SetVisible(false);
  }
  if (Application) {
    Application->SetTitle(FCaption);
  }
  // The game goes on live from where the recording ended.
  if (AppFramework) {
    // Live input resumes at FCurTime, the last frame time replayed.
    if (auto* Input =
            dynamic_cast<TGAppInput*>(AppFramework->FindPlugin(TGAppInput::StaticClass()))) {
      Input->ResumeLiveInput(FCurTime);
    }
  }
}

void TGAppPlayer::TConsoleInput::KeyDown(std::uint16_t Key) {
  TGPlaybackConsole* Console = FOwner.FConsole.get();
  // Once the replay has ended, the console keys do nothing.
  if (!Console || FOwner.FTerminated) {
    return;
  }
  switch (Key) {
  case VK_SPACE:
    Console->PlayClick();
    break;
  case VK_F1 + 7: // F8
    FOwner.Terminate();
    break;
  case VK_ADD:
    Console->SpeedUp();
    break;
  case VK_SUBTRACT:
    Console->SpeedDown();
    break;
  case 'S':
    Console->ToggleStepByStep();
    break;
  case 'M':
    Console->ToggleSounds();
    break;
  case 'H':
    Console->SetHideWhenPlaying(!Console->HideWhenPlaying());
    // Re-applies the pause state so the console's visibility follows the new hide option.
    FOwner.SetPaused(FOwner.FPaused);
    break;
  default:
    break;
  }
}

void TGAppPlayer::TConsoleInput::CloseRequest() {
  // Closing the window during playback ends the whole program, not only the replay.
  if (Application) {
    Application->Terminate();
  }
}
