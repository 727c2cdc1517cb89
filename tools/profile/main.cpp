// hoe-profile: shows what a saved profile holds, without the archive tool or zlib at hand.
//
//   hoe-profile dump FILE [ENTRY...]   whether the checksum matches, then every entry (or the
//                                      ones named) as text, each under a "== PATH" line
//   hoe-profile list FILE              the entries' paths
#include "base/UGError.h"
#include "player/UProfileFiles.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr const char* CHelp =
    "Usage: hoe-profile dump FILE [ENTRY...]\n"
    "       hoe-profile list FILE\n"
    "Shows a saved profile (\"ProfileNN.plr\" in the data folder's Profiles): dump says whether\n"
    "the archive matches its checksum (\".csm\" beside it) and writes every entry, or the ones\n"
    "named, as text under a line \"== PATH\"; the compressed entries (\"Player.cfg\", the\n"
    "locations below \"loc\\\") are unpacked. list writes the entries' paths.\n"
    "Exit status: 0 done, 1 the profile or an entry cannot be read, 2 a wrong command line.\n";

// Paths is taken by value so it can be replaced by every entry when none are named.
void Dump(const TProfileFiles& Profile, std::vector<std::string> Paths) {
  std::printf("%s: %s\n", Profile.FileName().c_str(),
              Profile.Corrupted() ? "the checksum does not match (the game deletes it)"
                                  : "the checksum matches");
  if (Paths.empty()) {
    Paths = Profile.EntryPaths();
  }
  for (const std::string& Path : Paths) {
    std::string Text = Profile.EntryText(Path);
    // Adds a newline where the text lacks one, so the next "== PATH" header starts on its own
    // line. Empty text gets nothing.
    if (!Text.empty() && Text.back() != '\n') {
      Text += '\n';
    }
    std::printf("== %s\n%s", Path.c_str(), Text.c_str());
  }
}

} // namespace

int main(int Argc, char** Argv) {
  const std::vector<std::string> Args(Argv + 1, Argv + Argc);
  if (!Args.empty() && (Args[0] == "--help" || Args[0] == "-h")) {
    std::fputs(CHelp, stdout);
    return 0;
  }
  // dump needs FILE and may name entries after it; list takes exactly FILE. Anything else prints
  // the usage and exits with 2.
  const bool IsDump = Args.size() >= 2 && Args[0] == "dump";
  const bool IsList = Args.size() == 2 && Args[0] == "list";
  if (!IsDump && !IsList) {
    std::fputs(CHelp, stderr);
    return 2;
  }
  try {
    const TProfileFiles Profile(Args[1]);
    if (!Profile.Exists()) {
      // A missing profile is reported through the same handler as an unreadable entry, so it exits
      // with status 1.
      throw Error("File %s not found", Args[1]);
    }
    if (IsList) {
      for (const std::string& Path : Profile.EntryPaths()) {
        std::printf("%s\n", Path.c_str());
      }
    } else {
      Dump(Profile, std::vector<std::string>(Args.begin() + 2, Args.end()));
    }
  } catch (const std::exception& E) {
    // Flushes what was already dumped to stdout before the error goes to stderr, so the output
    // appears in order when both streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "hoe-profile: %s\n", ErrorText(E).c_str());
    return 1;
  }
  return 0;
}
