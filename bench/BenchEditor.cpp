// The location editor with the demo content. BM_EditorOpensTheHarbour starts hoe-edit headless
// on a copy of the harbour's file for one frame and reports the time it took to open the
// location (read, built, dealt, activated: the editor's own "opened in N ms"), and the wall clock
// of the whole run. BM_EditorDragFrames replays a recorded drag of the bucket across the quay,
// one mouse move a frame for 900 frames, drawn, and reports the frames per second the editor
// ran them at: the game's own rate is 90.
#include "PlayScript.h"
#include "ProgramRunner.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

double NumberAfter(const std::string& Text, const std::string& Label) {
  const size_t At = Text.find(Label);
  return At == std::string::npos ? -1 : std::strtod(Text.c_str() + At + Label.size(), nullptr);
}

// A copy of the demo content: the editor saves into it.
const TTempDir& Content() {
  static const TTempDir Folder("hoe-bench-editor");
  static const bool Copied = [] {
    fs::copy(HOE_CONTENT, Folder.Path(), fs::copy_options::recursive);
    return true;
  }();
  (void)Copied;
  return Folder;
}

void BM_EditorOpensTheHarbour(benchmark::State& State) {
  const std::string File = Content().File("loc/Harbour.loc");
  double OpenMs = -1;
  for (auto _ : State) {
    std::string Output;
    const auto Started = std::chrono::steady_clock::now();
    const int Code = RunCommand(std::string(HOE_EDITOR) + " --headless --frames 1 --no-draw '" +
                                    File + "' --data " + Content().File("data"),
                                Output);
    State.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count());
    OpenMs = NumberAfter(Output, "opened in ");
    if (Code != 0 || OpenMs < 0) {
      State.SkipWithError(("the editor did not open the harbour:\n" + Output).c_str());
      return;
    }
  }
  State.counters["open_ms"] = OpenMs;
}
BENCHMARK(BM_EditorOpensTheHarbour)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

void BM_EditorDragFrames(benchmark::State& State) {
  constexpr int Frames = 900;
  TPlayScript Script(Content().Str());
  Script.Wait(0.3).MoveTo({635, 451}).Command("MouseDown 0").Frames(1);
  for (int F = 0; F < Frames; ++F) {
    Script.MoveTo({635 - F % 400, 451 - F % 300});
  }
  Script.Command("MouseUp 0").Frames(1);
  TPlayground Play(HOE_EDITOR);
  TPlayOptions Options;
  Options.Draw = true;
  Options.Arguments =
      "--data '" + Play.AppDataFolder() + "' '" + Content().File("loc/Harbour.loc") + "'";
  for (auto _ : State) {
    const auto Started = std::chrono::steady_clock::now();
    const TPlayResult Run = Play.Play(Script, "drag.rec", Options);
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
    State.SetIterationTime(Seconds);
    if (Run.ExitCode != 0) {
      State.SkipWithError(("the drag did not replay:\n" + Run.Output).c_str());
      return;
    }
    State.counters["frames_per_s"] = Script.FrameCount() / Seconds;
  }
}
BENCHMARK(BM_EditorDragFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
