// Looking up 10,000 loaded URLs, the first loads of 1,000 URLs (the road from the request to the
// file, without a disk or a parser in the way), and loading 1,000 small resources on the loader
// worker while the main thread keeps running 90 frames per second (its worst frame time is
// reported).
#include "TempDir.h"
#include "app/UGClassTables.h"
#include "base/UGStrUtils.h"
#include "io/UGFileSystem.h"
#include "io/UGFileUtils.h"
#include "io/UGNativeFileSystem.h"
#include "object/UGClassBuilder.h"
#include "resources/UGConfig.h"
#include "resources/UGResource.h"
#include "resources/UResourceLoader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A resource that reads nothing: its first load costs only the lookups on the way to its file.
class TBenchBlank : public TGResource {
  G_CLASS(TBenchBlank, TGResource)
  explicit TBenchBlank(TGObject* AOwner = nullptr)
      : TGResource(AOwner) {}
  void LoadFromStream(TGStream& Stream, TGResourceLibrary* Context) override {
    (void)Stream;
    (void)Context;
  }
};
G_IMPLEMENT_CLASS(TBenchBlank)

// Files held as names only, found without regard to case; every file is empty.
class TBenchFiles : public TGFileSystem {
  G_CLASS(TBenchFiles, TGFileSystem)
  explicit TBenchFiles(TGObject* AOwner = nullptr)
      : TGFileSystem(AOwner) {}
  void AddFile(const std::string& Path) { FFiles.insert(Path); }

  std::string Location() const override { return "memory"; }
  int SetFileAttributes(const std::string&, int32_t) override { return 0; }
  int FindFirst(const std::string&, int32_t, TGSearchRec&) override { return 1; }
  int FindNext(TGSearchRec&) override { return 1; }
  void FindClose(TGSearchRec&) override {}
  int32_t FileAge(const std::string& Path) override { return FileExists(Path) ? 0 : -1; }
  bool FileExists(const std::string& Path) override { return FFiles.count(Path) > 0; }
  bool DirectoryExists(const std::string&) override { return false; }
  bool DeleteFile(const std::string&) override { return false; }
  bool RemoveDirectory(const std::string&) override { return false; }
  bool DeleteFolder(const std::string&) override { return false; }
  bool ForceDirectories(const std::string&) override { return false; }
  std::unique_ptr<TGStream> CreateStream(const std::string&, uint16_t) override {
    return std::make_unique<TGMemoryStream>();
  }

private:
  struct TIgnoreCase {
    bool operator()(const std::string& A, const std::string& B) const { return StrIComp(A, B) < 0; }
  };
  std::set<std::string, TIgnoreCase> FFiles;
};
G_IMPLEMENT_CLASS(TBenchFiles)

struct TContent {
  TTempDir Scratch{"hoe-bres"};
  const std::string Root = Scratch.Str();
  TContent(int Files) {
    for (int Folder = 0; Folder < 10; ++Folder) {
      ForceDirectories(Root + "/cfg/Set" + std::to_string(Folder));
    }
    for (int I = 0; I < Files; ++I) {
      WriteFile(Root + "/cfg/Set" + std::to_string(I % 10) + "/Item" + std::to_string(I) + ".cfg",
                "<Item N='" + std::to_string(I) + "' Text='a small configuration'/>");
    }
    RegisterEngineClasses();
  }
  static std::string URL(int I) {
    return "Set" + std::to_string(I % 10) + "\\Item" + std::to_string(I) + ".cfg";
  }
};

void LookUp10000(benchmark::State& State) {
  TContent Content(10000);
  TGObjectPtr<TResourceLibrary> Library(New<TResourceLibrary>(nullptr, true, true));
  Library->Load(new TGNativeFileSystem(nullptr, Content.Root), nullptr, rdtCommon, 0);
  std::vector<std::string> URLs;
  for (int I = 0; I < 10000; ++I) {
    URLs.push_back(TContent::URL(I));
    Library->GetResource(URLs.back());
  }
  // Other spellings of the same URLs, as content writes them.
  for (std::string& U : URLs) {
    std::replace(U.begin(), U.end(), '\\', '/');
  }
  for (auto _ : State) {
    for (const std::string& U : URLs) {
      benchmark::DoNotOptimize(Library->GetResource(U));
    }
  }
  State.SetItemsProcessed(State.iterations() * 10000);
}
BENCHMARK(LookUp10000)->Unit(benchmark::kMillisecond);

// Every first request walks the whole road: the library's list, the loading marks, the
// depositories (twice), the class table, the attribute table and the resource's URL.
void FirstLoad1000(benchmark::State& State) {
  RegisterEngineClasses();
  RegisterResource(TBenchBlank::StaticClass(), "blank", {".blank"});
  std::vector<std::string> URLs;
  for (int I = 0; I < 1000; ++I) {
    URLs.push_back("Set" + std::to_string(I % 10) + "/item" + std::to_string(I) + ".blank");
  }
  for (auto _ : State) {
    State.PauseTiming();
    auto* Files = new TBenchFiles();
    for (int I = 0; I < 1000; ++I) {
      Files->AddFile("blank\\Set" + std::to_string(I % 10) + "\\Item" + std::to_string(I) +
                     ".blank");
    }
    TGObjectPtr<TResourceLibrary> Library(New<TResourceLibrary>(nullptr, true, true));
    Library->Load(Files, nullptr, rdtCommon, 0);
    State.ResumeTiming();
    for (const std::string& U : URLs) {
      benchmark::DoNotOptimize(Library->GetResource(U));
    }
    State.PauseTiming();
    Library.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * 1000);
}
BENCHMARK(FirstLoad1000)->Unit(benchmark::kMicrosecond);

void BackgroundLoad1000(benchmark::State& State) {
  TContent Content(1000);
  for (auto _ : State) {
    TGObjectPtr<TResourceLibrary> Library(New<TResourceLibrary>(nullptr, true, true));
    Library->Load(new TGNativeFileSystem(nullptr, Content.Root), nullptr, rdtCommon, 0);
    TResourceLoader* Loader = Library->ResourceLoader();
    for (int I = 0; I < 1000; ++I) {
      Loader->Add(TContent::URL(I));
    }
    Loader->AddThread();
    double Worst = 0;
    int Frames = 0;
    auto Start = std::chrono::steady_clock::now();
    while (!Library->IsLoaded(TContent::URL(999)) || Loader->GetCount() > 0) {
      auto FrameStart = std::chrono::steady_clock::now();
      // A frame: the loader gets its share, the rest of 1/90 s is the game's.
      Loader->Execute(1.0f / 90.0f, 0.5f);
      auto Spent = std::chrono::steady_clock::now() - FrameStart;
      Worst = std::max(Worst, std::chrono::duration<double, std::milli>(Spent).count());
      std::this_thread::sleep_until(FrameStart + std::chrono::microseconds(11111));
      ++Frames;
    }
    State.counters["frames"] = Frames;
    State.counters["worst_frame_work_ms"] = Worst;
    State.counters["seconds"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  }
}
BENCHMARK(BackgroundLoad1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
