// The scene composer on the demo's descriptions: reading the description, the location and the
// art (the clip art rendered through librsvg), placing everything and writing the location's
// text and the pictures' PNG bytes, in memory (nothing is written). Needs Debian's
// openclipart-svg, which the project's set-up installs.
#include "USceneComposer.h"
#include "USceneDescription.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void Compose(benchmark::State& State, const char* Scene) {
  const std::string Path = std::string(HOE_SOURCE_DIR) + "/tools/content/scenes/" + Scene;
  for (auto _ : State) {
    TSceneComposer Composer(ReadSceneDescription(Path), HOE_CONTENT);
    Composer.Compose();
    benchmark::DoNotOptimize(Composer.LocationText().size());
    benchmark::DoNotOptimize(Composer.Pictures().size());
  }
}

} // namespace

BENCHMARK_CAPTURE(Compose, Harbour, "Harbour.scene")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compose, Cove, "Cove.scene")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compose, Lighthouse, "Lighthouse.scene")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
