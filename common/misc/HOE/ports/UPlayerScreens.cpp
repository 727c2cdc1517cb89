/*
 * Keeps the registered player screens in a file-level pointer, initially none.
 */
#include "ports/UPlayerScreens.h"

namespace {

IPlayerScreens* Screens = nullptr;

} // namespace

IPlayerScreens* PlayerScreens() {
  return Screens;
}

void SetPlayerScreens(IPlayerScreens* Value) {
  Screens = Value;
}
