// Plays the game with input no one planned: seeded random mouse moves, clicks, drags, right
// clicks, the wheel, double clicks, keys (Esc, Enter, Space, Backspace, the F-keys, the arrows;
// the developers' keys are off) and typed names, starting in every location of the demo in turn
// (through the start-location flag) and once from a first start with its logos, without drawing.
// After each run it checks that nothing crashed or hung, the replay ended with status 0, every
// profile left on disk matches its checksum and reads, the output holds no error line that
// random input cannot explain, and a second replay of the same input saved the same bytes.
//
//   hoe-random-soak [--frames N] [--per-run N] [--seed S] [FOLDER]
//
// --frames is the frames of all runs together (default 20000), --per-run the frames of one run
// (default 1500); FOLDER (default "random-soak") keeps the recording and output of every run that
// failed ("<start>-<seed>/"). Every run is reported on a line; exits 0 when all runs passed.
#include "GameDataReader.h"
#include "PlayScript.h"
#include "ProgramRunner.h"
#include "platform/UKeyCodes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int CScreenWidth = 800;
constexpr int CScreenHeight = 600;

// Where a run starts: a location file below "loc", or a first start ("") with its logos.
std::vector<std::string> StartingPoints() {
  std::vector<std::string> Points{""};
  for (const fs::directory_entry& E : fs::directory_iterator(fs::path(HOE_CONTENT) / "loc")) {
    if (E.path().extension() == ".loc") {
      Points.push_back(E.path().filename().string());
    }
  }
  std::sort(Points.begin() + 1, Points.end());
  return Points;
}

// A player who does not know the game: mostly looks and clicks about, sometimes drags, turns
// the wheel, presses keys and types.
class TRandomPlayer {
public:
  explicit TRandomPlayer(uint32_t Seed)
      : FRandom(Seed) {}

  TPlayScript Play(int Frames) {
    TPlayScript Script(HOE_CONTENT);
    Script.Wait(1.0);
    while (Script.FrameCount() < Frames) {
      Step(Script);
    }
    return Script;
  }

private:
  int Uniform(int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(FRandom); }
  TScreenPoint Point() { return {Uniform(0, CScreenWidth - 1), Uniform(0, CScreenHeight - 1)}; }

  void Step(TPlayScript& Script) {
    const int Roll = Uniform(0, 99);
    if (Roll < 30) {
      Script.MoveTo(Point()).Frames(Uniform(1, 60)); // the pointer rests a moment
    } else if (Roll < 62) {
      Script.Click(Point()).Frames(Uniform(1, 40));
    } else if (Roll < 67) {
      Script.Click(Point(), 1).Frames(Uniform(1, 20));
    } else if (Roll < 72) {
      Drag(Script);
    } else if (Roll < 76) {
      Script.MoveTo(Point()).Command(Uniform(0, 1) ? "MouseWheelUp" : "MouseWheelDown").Frames(1);
    } else if (Roll < 79) {
      Script.MoveTo(Point()).Command("DblClick").Frames(2);
    } else if (Roll < 92) {
      Script.Key(AKey()).Frames(Uniform(1, 30));
    } else if (Roll < 97) {
      Script.Type(Name()).Frames(2);
    } else {
      Script.Frames(Uniform(30, 270)); // reads, or waits for an animation
    }
  }

  void Drag(TPlayScript& Script) {
    Script.MoveTo(Point()).Command("MouseDown 0").Frames(1);
    for (int I = Uniform(1, 8); I > 0; --I) {
      Script.MoveTo(Point());
    }
    Script.Command("MouseUp 0").Frames(1);
  }

  // Esc, Enter, Space, Backspace, Tab, the arrows, a letter, or one of the twelve F-keys.
  uint16_t AKey() {
    static const uint16_t Keys[] = {VK_ESCAPE, VK_ESCAPE, VK_RETURN, VK_SPACE, VK_BACK, VK_TAB,
                                    VK_LEFT,   VK_RIGHT,  VK_UP,     VK_DOWN,  'A',     'Z'};
    const int Pick = Uniform(0, static_cast<int>(std::size(Keys)) + 11);
    return Pick < static_cast<int>(std::size(Keys))
               ? Keys[Pick]
               : static_cast<uint16_t>(VK_F1 + Pick - static_cast<int>(std::size(Keys)));
  }

  std::string Name() {
    static const char* const Names[] = {"Ada",      "Zo\xC3\xAB", "O'Neil",
                                        "Mary Ann", "<b>",        "\xE6\x97\xA5\xE6\x9C\xAC",
                                        "%s%d",     "$Key$",      "a#b#"};
    return Names[Uniform(0, static_cast<int>(std::size(Names)) - 1)];
  }

  std::mt19937 FRandom;
};

// The profiles' files and the high scores, byte for byte, by path below the data folder.
std::map<std::string, std::string> SavedBytes(const std::string& DataFolder) {
  std::map<std::string, std::string> Files;
  if (!fs::is_directory(DataFolder)) {
    return Files;
  }
  for (const fs::directory_entry& E : fs::recursive_directory_iterator(DataFolder)) {
    const std::string Relative = fs::relative(E.path(), DataFolder).string();
    if (!E.is_regular_file() || Relative.starts_with("CrashReports") ||
        E.path().filename() == "instance.lock") {
      continue;
    }
    std::ifstream In(E.path(), std::ios::binary);
    std::ostringstream Bytes;
    Bytes << In.rdbuf();
    Files[Relative] = Bytes.str();
  }
  return Files;
}

// The lines of the output that tell of a fault: an error or exception that no input explains.
// Random input may find things the game refuses on purpose (a name it will not take, a key the
// play screen ignores); those say so without such words.
std::vector<std::string> ErrorLines(const std::string& Output) {
  std::vector<std::string> Found;
  std::istringstream In(Output);
  for (std::string Line; std::getline(In, Line);) {
    if (Line.starts_with("ALSA lib") || Line.starts_with("Audio output unavailable")) {
      continue; // a machine without a sound card: the game runs without sound
    }
    for (const char* Word : {"rror", "xception", "ssert", "not found", "Not found", "failed",
                             "runtime error", "Sanitizer"}) {
      if (Line.find(Word) != std::string::npos) {
        Found.push_back(Line);
        break;
      }
    }
  }
  return Found;
}

struct TRunResult {
  bool Passed = true;
  std::string Why;
  int Frames = 0;
};

TRunResult CheckRun(const TPlayground& Play, const TPlayResult& Run,
                    const std::map<std::string, std::string>& Saved,
                    const std::map<std::string, std::string>& Again) {
  TRunResult R;
  R.Frames = Run.FramesRun();
  const auto Fail = [&R](const std::string& Why) {
    if (R.Passed) {
      R.Why = Why;
    }
    R.Passed = false;
  };
  if (Run.Hung) {
    Fail("hung at frame " + std::to_string(Run.HungAtFrame));
  } else if (!AnnouncedCrashReport(Run.Output).empty()) {
    Fail("crashed");
  } else if (Run.ExitCode != 0) {
    Fail("exit status " + std::to_string(Run.ExitCode));
  }
  const fs::path Reports = fs::path(Play.AppDataFolder()) / "CrashReports";
  if (fs::is_directory(Reports) && !fs::is_empty(Reports)) {
    Fail("a crash report was written");
  }
  const TGameDataReader Data(Run.DataFolder);
  for (const TProfileReader& P : Data.Profiles()) {
    if (!P.Sound()) {
      Fail(P.FileName() + " does not match its checksum");
      continue;
    }
    try {
      (void)P.Brief();
      for (const std::string& Entry : P.Entries()) {
        (void)P.XML(Entry);
      }
    } catch (const std::exception& E) {
      Fail(P.FileName() + " does not read: " + E.what());
    }
  }
  if (const std::vector<std::string> Errors = ErrorLines(Run.Output); !Errors.empty()) {
    Fail("error in the output: " + Errors.front());
  }
  if (Saved != Again) {
    Fail("a second replay saved other bytes");
  }
  return R;
}

void KeepEvidence(const TPlayground& Play, const TPlayResult& Run, const TPlayScript& Script,
                  const fs::path& Folder) {
  fs::create_directories(Folder);
  std::ofstream(Folder / "output.txt", std::ios::binary) << Run.Output;
  std::ofstream(Folder / "input.rec", std::ios::binary) << Script.Text();
  const fs::path Reports = fs::path(Play.AppDataFolder()) / "CrashReports";
  if (fs::is_directory(Reports)) {
    fs::copy(Reports, Folder / "CrashReports", fs::copy_options::recursive);
  }
}

struct TOptions {
  int64_t Frames = 20000;
  int PerRun = 1500;
  uint32_t Seed = 1;
  fs::path Folder = "random-soak";
};

} // namespace

int main(int Argc, char** Argv) {
  TOptions O;
  for (int I = 1; I < Argc; ++I) {
    const std::string A = Argv[I];
    const bool Valued = A == "--frames" || A == "--per-run" || A == "--seed";
    const long long V = Valued && I + 1 < Argc ? std::atoll(Argv[++I]) : 0;
    if (Valued && V < 1) {
      std::fprintf(stderr, "Usage: %s [--frames N] [--per-run N] [--seed S] [FOLDER]\n", Argv[0]);
      return 2;
    }
    if (A == "--frames") {
      O.Frames = V;
    } else if (A == "--per-run") {
      O.PerRun = static_cast<int>(V);
    } else if (A == "--seed") {
      O.Seed = static_cast<uint32_t>(V);
    } else {
      O.Folder = A;
    }
  }
  O.Folder = fs::absolute(O.Folder);
  const std::vector<std::string> Points = StartingPoints();
  int Runs = 0, Failed = 0;
  int64_t Frames = 0;
  double Seconds = 0;
  try {
    for (uint32_t Seed = O.Seed; Frames < O.Frames; ++Seed) {
      const std::string& Start = Points[(Seed - O.Seed) % Points.size()];
      TPlayground Play(HOE_PROGRAM);
      if (!Start.empty()) {
        Play.SetFlag("NoSplash");
        Play.SetFlag("StartLoc", Start);
      }
      TPlayScript Script = TRandomPlayer(Seed).Play(O.PerRun);
      Script.Seed(Seed);
      const auto Began = std::chrono::steady_clock::now();
      const TPlayResult Run = Play.Play(Script, "random.rec");
      const auto Saved = SavedBytes(Run.DataFolder);
      const TPlayResult Second = Play.Play(Script, "random.rec");
      const auto Again = SavedBytes(Second.DataFolder);
      const double Took =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - Began).count();
      const TRunResult R = CheckRun(Play, Run, Saved, Again);
      ++Runs;
      Frames += R.Frames > 0 ? R.Frames : Script.FrameCount();
      Seconds += Took;
      std::printf("run %3d %-16s seed %u: %s, %d frames, %zu files saved, %.1f s for both "
                  "replays\n",
                  Runs, Start.empty() ? "(first start)" : Start.c_str(), Seed,
                  R.Passed ? "passed" : R.Why.c_str(), R.Frames, Saved.size(), Took);
      std::fflush(stdout);
      if (!R.Passed) {
        ++Failed;
        KeepEvidence(Play, Run, Script,
                     O.Folder /
                         ((Start.empty() ? "first-start" : Start) + "-" + std::to_string(Seed)));
      }
    }
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return 1;
  }
  std::printf("%d of %d runs passed, %lld frames in all, %.1f s\n", Runs - Failed, Runs,
              static_cast<long long>(Frames), Seconds);
  return Failed == 0 ? 0 : 1;
}
