// The whole demo game replayed headless by the real program, as fast as its frames run: without
// drawing (--no-draw, as the play tests replay) and drawn by the software rasteriser, one after
// the other in one run. The time is the process's wall time from start to exit; the counters
// give the frames and the frames per second of the program's own loop (its "N frames in S s"
// line, without start-up and shutdown).
//
//   build/default/bench/bench_replay
#include "DemoRoute.h"
#include "PlayScript.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

// The number that follows Label in Text, or -1 when Label is missing.
double NumberAfter(const std::string& Text, const std::string& Label) {
  const size_t At = Text.find(Label);
  return At == std::string::npos ? -1 : std::strtod(Text.c_str() + At + Label.size(), nullptr);
}

void ReplayWholeGame(benchmark::State& State, bool Draw) {
  TPlayground Play(HOE_PROGRAM);
  PrepareForTheWholeGame(Play);
  const TPlayScript Script = WholeGameToItsEnd(HOE_CONTENT);
  TPlayOptions Options;
  Options.Draw = Draw;
  double Frames = 0, LoopSeconds = 0;
  for (auto _ : State) {
    const auto Start = std::chrono::steady_clock::now();
    const TPlayResult Run = Play.Play(Script, "whole.rec", Options);
    State.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
    Frames = Run.FramesRun();
    LoopSeconds = NumberAfter(Run.Output, " frames in ");
    if (Run.ExitCode != 0 || Frames <= 0 || LoopSeconds <= 0) {
      State.SkipWithError(("the replay did not end as it should:\n" + Run.Output).c_str());
      return;
    }
  }
  State.counters["frames"] = Frames;
  State.counters["fps"] = Frames / LoopSeconds;
}

void BM_WholeGameReplayDrawFree(benchmark::State& State) {
  ReplayWholeGame(State, false);
}
BENCHMARK(BM_WholeGameReplayDrawFree)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

void BM_WholeGameReplayDrawn(benchmark::State& State) {
  ReplayWholeGame(State, true);
}
BENCHMARK(BM_WholeGameReplayDrawn)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
