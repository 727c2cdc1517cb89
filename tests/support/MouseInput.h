// A mouse button as the application hands it to a window: where the program's mouse is now.
#pragma once

#include "base/UGTypes.h"
#include "widgets/UGWindowHost.h"

inline TGMouseInput AtMouse(int Button) {
  return TGMouseInput{Button, WindowHost ? WindowHost->MousePos() : TGPoint{}};
}
