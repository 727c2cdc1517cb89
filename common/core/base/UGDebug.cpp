/*
 * Prints diagnostic lines to standard error through one shared repeat filter, under one mutex that
 * also guards the listener. Each line that passes goes to the crash reporter's log, is written and
 * flushed, then reaches the listener if one is set. The filter counts each distinct message and
 * lets a repeat through only when its count is a power of ten.
 */
#include "base/UGDebug.h"

#include "platform/UCrashReporter.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

// Strips trailing zeros: 1000 ends at 1 (true), 20 ends at 2 (false).
bool IsPowerOfTen(uint64_t N) {
  while (N >= 10 && N % 10 == 0) {
    N /= 10;
  }
  return N == 1;
}

} // namespace

std::optional<std::string> TGRepeatFilter::Pass(std::string_view Msg) {
  auto It = FCounts.find(std::string(Msg));
  if (It == FCounts.end()) {
    if (FCounts.size() < CMaxCounted) {
      FCounts.emplace(std::string(Msg), 1);
    }
    return std::string(Msg);
  }
  const uint64_t Count = ++It->second;
  if (!IsPowerOfTen(Count)) {
    return std::nullopt;
  }
  return std::string(Msg) + " (" + std::to_string(Count) + " times so far)";
}

namespace {

std::mutex& ODSLock() {
  static std::mutex Lock;
  return Lock;
}

std::function<void(const std::string&)>& ODSListener() {
  static std::function<void(const std::string&)> Listener;
  return Listener;
}

} // namespace

void SetODSListener(std::function<void(const std::string& Line)> Listener) {
  std::lock_guard<std::mutex> Guard(ODSLock());
  ODSListener() = std::move(Listener);
}

void ODS(std::string_view Msg) {
  static TGRepeatFilter Repeats;
  std::lock_guard<std::mutex> Guard(ODSLock());
  const std::optional<std::string> Line = Repeats.Pass(Msg);
  if (!Line) {
    return;
  }
  TCrashReporter::AddLogLine(*Line); // a crash report shows the last lines
  std::fwrite(Line->data(), 1, Line->size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  if (ODSListener()) {
    ODSListener()(*Line);
  }
}
