// Replays the whole demo game again and again, without drawing and as fast as the frames run,
// and keeps what every crash or hang left: the game's scripted route (the same as the WholeGame
// test), first with its own seed and then with others, so that the places dealt, the pieces
// falling and the lines chosen differ from run to run (the route may then miss a thing and leave
// the game earlier: that is play too).
//
//   hoe-replay-soak [--draw] [RUNS] [FOLDER]
//
// RUNS defaults to 100; FOLDER (default "replay-soak") receives the recording and, for a run that
// crashed or hung, its crash reports and output ("run-<N>/"). --draw rasterises every frame (the
// runs take twenty times as long). Every run is reported on a line; exits 0 when no run crashed,
// hung or ended with another status, 1 otherwise.
#include "DemoRoute.h"
#include "PlayScript.h"
#include "ProgramRunner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Copies the crash reports of a run and its output into Folder.
void KeepEvidence(const TPlayground& Play, const TPlayResult& Run, const fs::path& Folder) {
  fs::create_directories(Folder);
  std::ofstream(Folder / "output.txt", std::ios::binary) << Run.Output;
  const fs::path Reports = fs::path(Play.AppDataFolder()) / "CrashReports";
  if (fs::is_directory(Reports)) {
    fs::copy(Reports, Folder / "CrashReports", fs::copy_options::recursive);
  }
}

} // namespace

int main(int Argc, char** Argv) {
  const bool Draw = Argc > 1 && std::string(Argv[1]) == "--draw";
  const int First = Draw ? 2 : 1;
  const int Runs = Argc > First ? std::atoi(Argv[First]) : 100;
  const fs::path Folder = fs::absolute(Argc > First + 1 ? Argv[First + 1] : "replay-soak");
  if (Runs < 1) {
    std::fprintf(stderr, "Usage: %s [--draw] [RUNS] [FOLDER]\n", Argv[0]);
    return 2;
  }
  TPlayOptions Options;
  Options.Draw = Draw;
  try {
    fs::create_directories(Folder);
    TPlayScript Script = WholeGameToItsEnd(HOE_CONTENT);
    std::ofstream(Folder / "whole.rec", std::ios::binary) << Script.Text();
    int Failed = 0;
    double Seconds = 0;
    for (int Run = 0; Run < Runs; ++Run) {
      TPlayground Play(HOE_PROGRAM);
      PrepareForTheWholeGame(Play);
      const uint32_t Seed = TPlayScript::CDefaultSeed + static_cast<uint32_t>(Run);
      Script.Seed(Seed);
      const auto Start = std::chrono::steady_clock::now();
      const TPlayResult Result = Play.Play(Script, "whole.rec", Options);
      const double Took =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
      Seconds += Took;
      const bool Crashed = !AnnouncedCrashReport(Result.Output).empty();
      const bool Good = Result.ExitCode == 0 && !Result.Hung && !Crashed;
      std::printf("run %3d seed %u: %s, %d frames in %.1f s\n", Run + 1, Seed,
                  Result.Hung ? "HUNG"
                  : Crashed   ? "CRASHED"
                  : Good      ? "ended"
                              : ("exit status " + std::to_string(Result.ExitCode)).c_str(),
                  Result.FramesRun(), Took);
      std::fflush(stdout);
      if (!Good) {
        ++Failed;
        KeepEvidence(Play, Result, Folder / ("run-" + std::to_string(Run + 1)));
      }
    }
    std::printf("%d of %d runs ended cleanly, %.1f s on average\n", Runs - Failed, Runs,
                Seconds / Runs);
    return Failed == 0 ? 0 : 1;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return 1;
  }
}
