// The language dictionary as the game fills it: the common depository's "Dictionary.csv", then
// the current language's depository's, merged into it, with the language chosen, and texts
// with keys translated. A depository whose dictionary cannot be read fails to load with an
// engine error and leaves the dictionary as it was; translating never fails.
//
// The input: parts split by a line "--": the current language's name, the common dictionary,
// the language depository's dictionary, then a text to translate.
#include "FuzzParts.h"
#include "base/UGError.h"
#include "io/UGFileUtils.h"
#include "io/UGNativeFileSystem.h"
#include "resources/UGLangDictionary.h"
#include "resources/UGResourceLibrary.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Loads a depository holding only the dictionary Text (none when Text is empty).
void LoadDepository(TGResourceLibrary& Library, const fs::path& Folder, const std::string& Text,
                    TGResourceDepositoryType Type) {
  fs::remove_all(Folder);
  fs::create_directories(Folder);
  if (!Text.empty()) {
    WriteFile((Folder / "Dictionary.csv").string(), Text);
  }
  const int Before = LangDictionary().GetCount();
  try {
    Library.Load(new TGNativeFileSystem(nullptr, Folder.string()), nullptr, Type, 0);
  } catch (const EGException&) {
    if (LangDictionary().GetCount() != Before) {
      std::abort(); // a dictionary that failed changed the one in use
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const fs::path Root =
      fs::temp_directory_path() / ("hoe-fuzz-dictionary-" + std::to_string(getpid()));
  const std::vector<std::string> P =
      SplitParts(std::string(reinterpret_cast<const char*>(Data), Size), 4, true);
  LangDictionary().Clear();
  LangDictionary().SetCurrentLanguage(P[0].substr(0, 16));
  {
    TGObjectPtr<TGResourceLibrary> Library(new TGResourceLibrary(nullptr, true, true));
    LoadDepository(*Library, Root / "common", P[1], rdtCommon);
    LoadDepository(*Library, Root / "language", P[2], rdtCurrent);
  }
  TGLangDictionary& Dic = LangDictionary();
  (void)Dic.GetString(P[3]);
  for (int I = 0; I < Dic.GetCount() && I < 64; ++I) {
    const std::string Key = Dic.GetKey(I);
    (void)Dic.GetString(P[3] + "$" + Key + "$ and $" + Key);
    (void)TGLangDictionary::ClearRules(Key);
  }
  return 0;
}
