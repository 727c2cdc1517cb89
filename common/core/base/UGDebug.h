// Diagnostic output (standard error here). A message that comes again and again (a missing
// picture asked for every frame) is printed the first time and then only with its count, at
// its 10th, 100th, 1000th... time.
#pragma once

#include "base/UGFormat.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

void ODS(std::string_view Msg);
// Hears every line ODS prints, after it is printed, on the thread that printed it (a developer's
// console); none to stop. The listener must not call ODS itself.
void SetODSListener(std::function<void(const std::string& Line)> Listener);
template <class... A>
void ODS(std::string_view Fmt, const A&... Args) {
  ODS(Format(Fmt, {TGFormatArg(Args)...}));
}

// Which lines of a stream of messages to print, and how.
class TGRepeatFilter {
public:
  // Different messages counted at most; messages beyond them are printed every time.
  static constexpr size_t CMaxCounted = 4096;

  // The line to print for Msg now, or none.
  std::optional<std::string> Pass(std::string_view Msg);

private:
  std::unordered_map<std::string, uint64_t> FCounts;
};
