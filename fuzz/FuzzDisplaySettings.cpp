// Arbitrary bytes as the player's display settings file: the reader takes what it understands,
// names the rest as problems, and what it gives is written and read back unchanged.
#include "app/UGDisplaySettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::vector<std::string> Problems;
  const TGDisplaySettings Read = TGDisplaySettings::FromText(
      std::string_view(reinterpret_cast<const char*>(Data), Size), "display.conf", Problems);
  if (Read.WindowWidth < 0 || Read.WindowHeight < 0 || Read.WindowWidth > 16384 ||
      Read.WindowHeight > 16384) {
    std::abort();
  }
  std::vector<std::string> Again;
  if (!(TGDisplaySettings::FromText(Read.ToText(), "again", Again) == Read) || !Again.empty()) {
    std::abort(); // what the game writes, it reads back as it was
  }
  return 0;
}
