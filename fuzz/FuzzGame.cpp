// The game itself under fuzzed input, in the fuzzer's process: the demo's content, the game's
// location classes and the play screen over a headless screen, with every frame updated and
// none drawn. Two targets come from this file:
//
// HOE_FUZZ_FORMAT=1, a whole profile loaded into the running game: the input is the profile's
// entries, split by a line "--", each its path in the archive on the first line and its text
// after it ("Brief.cfg", "Player.cfg", "loc\Harbour.loc"...), stored as the game stores them
// (the brief information as it is, the rest compressed) under a matching checksum. The play
// screen opens on it (its locations, inventory, speech log and flow states load), plays three
// seconds and closes, which saves. A profile the game saved must match its checksum and load
// again.
//
// HOE_FUZZ_FORMAT=2, a recording replayed into the application: the input is the recording's
// lines after its header (mouse, keys, frames with their game times); the target heads it with
// a seed and the data folder of a new profile that starts in the harbour, and the application's
// replay plug-in plays it into the play screen as the program's input chain does. Afterwards
// every profile on disk matches its checksum.
#include "FuzzParts.h"
#include "HeadlessScreen.h"
#include "Locations/UGameClasses.h"
#include "Screens/Menus/UProgramScreens.h"
#include "Screens/Play/UGameScreen.h"
#include "TestProgram.h"
#include "TestWindowHost.h"
#include "app/UGAppPlugin.h"
#include "app/UGClassTables.h"
#include "app/replay/UGAppPlayer.h"
#include "app/replay/UGAppRecorder.h"
#include "base/UGError.h"
#include "inventory/UInventory.h"
#include "io/UGFileUtils.h"
#include "io/UGNativeFileSystem.h"
#include "io/UGZlib.h"
#include "locations/UGameFramework.h"
#include "objects/UGameObjectCollection.h"
#include "player/UGameData.h"
#include "player/UPlayer.h"
#include "player/UProfileFiles.h"
#include "resources/UGResourceLibrary.h"
#include "script/UScriptProcessor.h"
#include "sfs/USFSFolderArchive.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr float CFrameSeconds = 0.02f;

// What lives for the whole run: the screen and device, the engine's and the game's classes,
// the script engine and the demo content.
struct TGameWorld {
  TGameWorld() {
    ::setenv("HOE_NO_MESSAGE_BOXES", "1", 1);
    RegisterEngineClasses();
    TScriptProcessor::SetErrorReporter([](const std::string&, const std::string&) {});
    Scripts.reset(New<TScriptProcessor>(nullptr));
    Library.reset(new TGResourceLibrary(nullptr, true, true));
    Library->Load(new TGNativeFileSystem(nullptr, HOE_CONTENT), nullptr, rdtCommon, 0);
    SetMainResourceLibrary(Library.get());
    StartGameFramework();
    RegisterGameClasses();
    RegisterScreenClasses();
    Host.Mouse = {400, 300};
  }
  THeadlessScreen Display{CScreenWidth, CScreenHeight}; // first: the device outlives the rest
  TTestWindowHost Host;
  TGObjectPtr<TScriptProcessor> Scripts;
  TGObjectPtr<TGResourceLibrary> Library;
};

TGameWorld& World() {
  static TGameWorld W;
  return W;
}

// The play screen over the current player's game, as the loading screen makes it; none when
// the profile cannot be played (the game then shows the error and stays at the menu).
TGObjectPtr<TGameScreen> OpenPlayScreen() {
  TGObjectPtr<TGameScreen> Screen;
  try {
    Screen.reset(New<TGameScreen>(nullptr));
    Screen->InitGameScripts();
    CurrentPlayer->InitGameScripts();
    if (TInventory* Inventory = CurrentPlayer->Inventory()) {
      Inventory->InitGameScripts();
    }
  } catch (const EGException&) {
    Screen.reset();
  }
  World().Host.Top = Screen.get();
  return Screen;
}

// Closes the play screen, which saves the game, and leaves the world as it found it.
void ClosePlayScreen(TGObjectPtr<TGameScreen>& Screen) {
  World().Host.Top = nullptr;
  Screen.reset();
}

void RequireSavedProfilesMatch(const fs::path& Profiles) {
  std::error_code Ignored;
  for (const fs::directory_entry& E : fs::directory_iterator(Profiles, Ignored)) {
    if (E.path().extension() == ".plr" && TProfileFiles(E.path().string()).Corrupted()) {
      std::abort(); // a save left a profile that does not match its checksum
    }
  }
}

void RequireNothingLeft() {
  World().Scripts->Clear();
  if (GameObjectCollector->Count() != 0) {
    std::abort(); // a closed game left objects behind
  }
}

#if HOE_FUZZ_FORMAT == 1

// The entries of the input as the game stores them.
TProfileFiles::TEntries EntriesOf(const std::string& Input) {
  TProfileFiles::TEntries Entries;
  for (const std::string& Part : SplitParts(Input, 12)) {
    const size_t Eol = Part.find('\n');
    const std::string Path = Part.substr(0, Eol);
    const std::string Text = Eol == std::string::npos ? std::string() : Part.substr(Eol + 1);
    if (Path.empty()) {
      continue;
    }
    Entries.emplace_back(Path, Path == "Brief.cfg" ? Text : ZCompress(Text, 1));
  }
  return Entries;
}

// Opens the game of the data folder's current profile: true when its play screen opened.
bool PlayProfile(const fs::path& Folder, const std::string& Plr, bool& Played) {
  TGObjectPtr<TGameData> Game(new TGameData(nullptr, Folder.string()));
  Game->Initialize();
  TPlayer* P = Game->GetCurrentPlayer();
  if (!P || P->ProfileFileName() != Plr) {
    return false;
  }
  TGObjectPtr<TGameScreen> Screen = OpenPlayScreen();
  Played = Screen != nullptr;
  for (int Frame = 0; Screen && Frame < 150; ++Frame) {
    Screen->UpdateTree(CFrameSeconds);
  }
  ClosePlayScreen(Screen);
  if (!Played && P->Loaded()) {
    std::abort(); // a load that failed left its world behind
  }
  return true;
}

#endif

#if HOE_FUZZ_FORMAT == 2

// A clock that never waits: the replay runs as fast as its frames.
class TInstantClock : public TGClock {
public:
  bool Counter(uint64_t& Value) override {
    Value = ++Ticks;
    return true;
  }
  uint64_t Frequency() override { return 1000; }
  uint64_t Milliseconds() override { return Ticks; }
  void Sleep(uint32_t Ms) override { Ticks += Ms; }
  void SleepMicroseconds(uint32_t) override {}
  void Pause() override {}
  uint64_t Ticks = 0;
};

// The end of the chain: what the application does with input, for the play screen on top.
class TPlayScreenPlugin : public TGAppPlugin {
  G_CLASS(TPlayScreenPlugin, TGAppPlugin)
  explicit TPlayScreenPlugin(TGObject* AOwner = nullptr)
      : TGAppPlugin(AOwner) {}
  TGameScreen* Screen = nullptr;
  int64_t LastTick = 0;
  int Frames = 0;

  void MouseMove(const TGPoint& P) override {
    World().Host.Mouse = {std::clamp(P.X, -100, CScreenWidth + 100),
                          std::clamp(P.Y, -100, CScreenHeight + 100)};
    if (Screen) {
      Screen->MouseMove();
    }
  }
  void MouseDown(int Button) override {
    if (Screen) {
      Screen->MouseDown(Button);
    }
  }
  void MouseUp(int Button) override {
    if (Screen) {
      Screen->MouseUp(Button);
    }
  }
  void MouseWheelUp() override {
    if (Screen) {
      Screen->MouseWheelUp();
    }
  }
  void MouseWheelDown() override {
    if (Screen) {
      Screen->MouseWheelDown();
    }
  }
  void DblClick() override {
    if (Screen) {
      Screen->DblClick();
    }
  }
  void KeyDown(uint16_t Key) override {
    if (Screen) {
      Screen->KeyDown(Key);
    }
  }
  void KeyPress(char32_t Key) override {
    if (Screen) {
      Screen->KeyPress(Key);
    }
  }
  void KeyUp(uint16_t Key) override {
    if (Screen) {
      Screen->KeyUp(Key);
    }
  }
  void Draw(int64_t Tick, bool& Success) override {
    Success = true;
    Frame(Tick);
  }
  void Idle(int64_t Tick) override { Frame(Tick); }

private:
  // A frame of the recorded game time since the last one, within what a frame may take.
  void Frame(int64_t Tick) {
    const int64_t Step = std::clamp<int64_t>(Tick - LastTick, 0, 100);
    LastTick = Tick;
    ++Frames;
    if (Screen) {
      Screen->UpdateTree(static_cast<float>(Step) / 1000.0f);
    }
  }
};
G_IMPLEMENT_CLASS(TPlayScreenPlugin)

// The program's folders, and the data folder every recording starts from: a new profile whose
// game starts in the harbour.
struct TReplayWorld {
  TReplayWorld() {
    RegisterFolderArchiver();
    const fs::path Start = fs::path(Program.Folder()) / "start";
    fs::create_directories(Start / "Profiles");
    {
      TGObjectPtr<TPlayer> P(TPlayer::CreateBlank(nullptr, "Ada", (Start / "Profiles").string()));
      P->BriefInfo()->LocationURL = "Harbour.loc";
      P->SaveBriefInfo();
    }
    DataText = CompressFolder(Start.string(), Program.Folder());
  }
  TTestProgram Program{"Fuzz Replay"};
  std::string DataText;
};

TReplayWorld& Replay() {
  static TReplayWorld W;
  return W;
}

#endif

} // namespace

#if HOE_FUZZ_FORMAT == 1

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  World(); // the screen, the classes and the content, made once
  const fs::path Folder = fs::temp_directory_path() / ("hoe-fuzz-game-" + std::to_string(getpid()));
  fs::remove_all(Folder);
  fs::create_directories(Folder / "Profiles");
  const std::string Plr = (Folder / "Profiles" / "Profile01.plr").string();
  try {
    TProfileFiles(Plr).Write(EntriesOf(std::string(reinterpret_cast<const char*>(Data), Size)),
                             nullptr);
  } catch (const EGException&) {
    return 0; // the entries make no archive
  }
  bool Played = false;
  const bool Opened = PlayProfile(Folder, Plr, Played);
  RequireSavedProfilesMatch(Folder / "Profiles");
  if (Opened && Played) {
    // What the game saved loads again.
    bool Again = false;
    PlayProfile(Folder, Plr, Again);
    if (!Again) {
      std::abort(); // the game saved a profile it cannot play
    }
  }
  RequireNothingLeft();
  return 0;
}

#endif

#if HOE_FUZZ_FORMAT == 2

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  World(); // the screen, the classes and the content, made once
  TReplayWorld& R = Replay();
  const std::string File = R.Program.File("Fuzz.rec");
  WriteFile(File, "RandSeed 7\r\nData " + R.DataText + "\r\n" +
                      std::string(reinterpret_cast<const char*>(Data), Size));
  static TInstantClock Clock;
  TGAppFramework& Frame = R.Program.NewFrame();
  Frame.AppInfo().SetPlaybackMode(true);
  auto* Player = new TGAppPlayer(File, Clock);
  auto* Sink = New<TPlayScreenPlugin>();
  Frame.AddPlugin(Player);
  Frame.AddPlugin(Sink);
  try {
    Frame.InitializePlugins();
  } catch (const EGException&) {
    return 0; // not a recording: no frame, or no header
  }
  const fs::path Profiles = fs::path(Frame.AppInfo().DataFolder()) / "Profiles";
  {
    TGObjectPtr<TGameData> Game(new TGameData(nullptr, Frame.AppInfo().DataFolder()));
    Game->Initialize();
    if (!Game->GetCurrentPlayer()) {
      std::abort(); // the recording's data folder holds the profile
    }
    TGObjectPtr<TGameScreen> Screen = OpenPlayScreen();
    Sink->Screen = Screen.get();
    Player->SetPaused(false);
    // Every line is a command; a damaged one ends the replay as it ends the program's.
    try {
      for (int Commands = 0; !Player->Terminated() && Commands < 20000; ++Commands) {
        Player->ProcessCommand();
      }
    } catch (const EGException&) {
    }
    Sink->Screen = nullptr;
    ClosePlayScreen(Screen);
  }
  Frame.FinalizePlugins();
  RequireSavedProfilesMatch(Profiles);
  RequireNothingLeft();
  return 0;
}

#endif
