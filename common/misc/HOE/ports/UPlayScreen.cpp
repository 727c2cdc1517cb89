/*
 * Keeps the registered play screen in a file-level pointer, initially none.
 */
#include "ports/UPlayScreen.h"

namespace {

IPlayScreen* Current = nullptr;

} // namespace

IPlayScreen* PlayScreen() {
  return Current;
}

void SetPlayScreen(IPlayScreen* Screen) {
  Current = Screen;
}
