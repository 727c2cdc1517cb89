// hoe-compose: composes hidden-object scenes into locations from descriptions (".scene" files):
// see the usage text below and the README's section on composing scenes.
#include "USceneComposer.h"
#include "USceneDescription.h"
#include "base/UGStrUtils.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr const char* CHelp =
    "Usage: hoe-compose [--content FOLDER] [--seed N] [--dry-run] [--preview FILE] SCENE...\n"
    "Composes each described scene into its location: the things to find and the decoys of\n"
    "SCENE (a \".scene\" file) are drawn from their art (SVG through librsvg, or PNG, JPEG) at\n"
    "sizes and angles drawn from the description's ranges, tinted into the scene's light, and\n"
    "placed in their regions with a seeded random layout under fair rules: every listed thing\n"
    "shows at least MinShown % of its pixels (on the composed picture, as the game's pixel hit\n"
    "test finds them), none is smaller than MinSize on its shorter side, decoys bring the listed\n"
    "things toward MinShown..MaxShown but never below, nothing stands outside its region. The\n"
    "location keeps its scripts and its own objects; the composed ones go between its\n"
    "\"hoe-compose\" marker comments, and a thing it has already is moved there. The same\n"
    "description and seed give the same files, byte for byte.\n"
    "  --content FOLDER  the content folder the scene's location and pictures are in (content)\n"
    "  --seed N          another seed than the description's\n"
    "  --dry-run         compose and report, write nothing\n"
    "  --preview FILE    the composed picture (default: SCENE with \".preview.png\")\n"
    "Exit status: 0 composed, 1 a description that cannot be composed (named with its file and\n"
    "line), 2 a wrong command line.\n";

// The options that ReadOptions fills. Content defaults to "content", as the usage text says, and
// an empty Preview means each scene's own ".preview.png".
struct TOptions {
  std::string Content = "content";
  std::string Preview;
  bool DryRun = false;
  bool HasSeed = false;
  uint32_t Seed = 0;
  std::vector<std::string> Scenes;
};

// Reads the arguments in order; false prints the usage text to standard error and ends with status
// 2. A value option given as the last argument has no value, so it falls to the '-' branch and
// fails.
bool ReadOptions(const std::vector<std::string>& Args, TOptions& O) {
  for (size_t I = 0; I < Args.size(); ++I) {
    const std::string& A = Args[I];
    const bool HasValue = I + 1 < Args.size();
    if (A == "--content" && HasValue) {
      O.Content = Args[++I];
    } else if (A == "--preview" && HasValue) {
      O.Preview = Args[++I];
    } else if (A == "--seed" && HasValue) {
      int32_t Seed = 0;
      // A seed that does not read as an int32 fails the command line; a negative one wraps round
      // as uint32, so -1 becomes 4294967295.
      if (!TryStrToInt(Args[++I], Seed)) {
        return false;
      }
      O.HasSeed = true;
      O.Seed = static_cast<uint32_t>(Seed);
    } else if (A == "--dry-run") {
      O.DryRun = true;
    } else if (!A.empty() && A[0] == '-') {
      return false;
    } else {
      O.Scenes.push_back(A);
    }
  }
  // At least one scene is needed, and --preview is allowed with one scene only, since several
  // scenes would all write to that one file.
  return !O.Scenes.empty() && (O.Preview.empty() || O.Scenes.size() == 1);
}

} // namespace

int main(int Argc, char** Argv) {
  const std::vector<std::string> Args(Argv + 1, Argv + Argc);
  // Help is recognised only as the first argument; anywhere else "--help" is an unknown option.
  if (!Args.empty() && (Args[0] == "--help" || Args[0] == "-h")) {
    std::fputs(CHelp, stdout);
    return 0;
  }
  TOptions Options;
  if (!ReadOptions(Args, Options)) {
    std::fputs(CHelp, stderr);
    return 2;
  }
  // Scenes are composed one after the other. The first failure stops the rest with status 1, and
  // the scenes already composed stay written.
  for (const std::string& Scene : Options.Scenes) {
    try {
      const auto Start = std::chrono::steady_clock::now();
      TSceneDescription D = ReadSceneDescription(Scene);
      // --seed replaces the description's seed, so the same description can be laid out again
      // differently.
      if (Options.HasSeed) {
        D.Seed = Options.Seed;
      }
      TSceneComposer Composer(std::move(D), Options.Content);
      Composer.Compose();
      const std::string Preview =
          Options.Preview.empty() ? ChangeFileExt(Scene, ".preview.png") : Options.Preview;
      // A dry run writes neither the location nor the preview, but its report is still printed
      // below.
      if (!Options.DryRun) {
        Composer.Write();
        Composer.Preview().SavePng(Preview);
      }
      const double Seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
      std::printf("%s:\n%s", Scene.c_str(), Composer.Report().c_str());
      std::printf("composed in %.2f s%s\n", Seconds,
                  Options.DryRun ? " (nothing written)" : (", preview in " + Preview).c_str());
    } catch (const std::exception& E) {
      std::fprintf(stderr, "hoe-compose: %s\n", E.what());
      return 1;
    }
  }
  return 0;
}
