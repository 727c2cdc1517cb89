#include "app/UGGamepadCursor.h"

#include "platform/UHostWindow.h"
#include "platform/UKeyCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void TGGamepadCursor::Button(int Button, bool Down, int64_t TickCount, TGAppPlugin& Next) {
  if (Button < 0 || Button >= static_cast<int>(FButtonsDown.size())) {
    return;
  }
  // A release without its press (held while the program started) does nothing.
  const bool WasDown = FButtonsDown[static_cast<size_t>(Button)];
  FButtonsDown[static_cast<size_t>(Button)] = Down;
  if (Down == WasDown) {
    return;
  }
  switch (Button) {
  case pbA:
    if (!Down) {
      Next.MouseUp(TGMouseInput{mbLeft, FLastSent});
      break;
    }
    Next.MouseDown(TGMouseInput{mbLeft, FLastSent});
    // As the desktop counts clicks: the second of a pair is a double click, a third starts anew.
    if (TickCount - FLastClickTick <= CDoubleClickMs &&
        std::abs(FLastSent.X - FLastClickPos.X) <= CDoubleClickDistance &&
        std::abs(FLastSent.Y - FLastClickPos.Y) <= CDoubleClickDistance) {
      Next.DblClick();
      FLastClickTick = -1000000;
    } else {
      FLastClickTick = TickCount;
      FLastClickPos = FLastSent;
    }
    break;
  case pbB:
    Down ? Next.MouseDown(TGMouseInput{mbRight, FLastSent})
         : Next.MouseUp(TGMouseInput{mbRight, FLastSent});
    break;
  case pbStart:
    if (Down) {
      Next.KeyDown(VK_ESCAPE);
      Next.KeyPress(27);
    } else {
      Next.KeyUp(VK_ESCAPE);
    }
    break;
  case pbLeftShoulder:
    if (Down) {
      Next.MouseWheelUp();
    }
    break;
  case pbRightShoulder:
    if (Down) {
      Next.MouseWheelDown();
    }
    break;
  default:
    break;
  }
}

void TGGamepadCursor::Axis(int Axis, float Value) {
  if (Axis == paLeftX || Axis == paLeftY) {
    FStick[static_cast<size_t>(Axis == paLeftY)] = std::clamp(Value, -1.0f, 1.0f);
  }
}

void TGGamepadCursor::Release(TGAppPlugin& Next) {
  for (int B = 0; B < static_cast<int>(FButtonsDown.size()); ++B) {
    if (FButtonsDown[static_cast<size_t>(B)]) {
      Button(B, false, 0, Next);
    }
  }
  FStick = {};
  FMovingSeconds = 0;
}

bool TGGamepadCursor::Held(int Button) const {
  return FButtonsDown[static_cast<size_t>(Button)];
}

TGFlatVector TGGamepadCursor::Deflection() const {
  const float DX = static_cast<float>(Held(pbDPadRight)) - static_cast<float>(Held(pbDPadLeft));
  const float DY = static_cast<float>(Held(pbDPadDown)) - static_cast<float>(Held(pbDPadUp));
  if (DX != 0 || DY != 0) {
    // Diagonals are as fast as straight moves.
    const float Length = std::hypot(DX, DY);
    return TGFlatVector{DX / Length * CDPadDeflection * CDPadDeflection,
                        DY / Length * CDPadDeflection * CDPadDeflection};
  }
  const float Length = std::hypot(FStick[0], FStick[1]);
  if (Length <= CDeadZone) {
    return {};
  }
  // The dead zone cut away radially, then squared: small pushes place finely.
  const float M = std::min(1.0f, (Length - CDeadZone) / (1.0f - CDeadZone));
  const float Scale = M * M / Length;
  return TGFlatVector{FStick[0] * Scale, FStick[1] * Scale};
}

bool TGGamepadCursor::Moving() const {
  const TGFlatVector D = Deflection();
  return D.X != 0 || D.Y != 0;
}

void TGGamepadCursor::Follow(TGPoint Current) {
  if (Current != FLastSent) {
    FPos = TGFlatVector{static_cast<float>(Current.X), static_cast<float>(Current.Y)};
    FLastSent = Current;
  }
}

void TGGamepadCursor::Update(float Seconds, TGPoint Current, TGPoint Screen, TGAppPlugin& Next) {
  // The mouse may have moved the cursor since: the pad goes on from where it is.
  Follow(Current);
  const TGFlatVector D = Deflection();
  if ((D.X == 0 && D.Y == 0) || !(Seconds > 0)) {
    FMovingSeconds = 0;
    return;
  }
  // Accelerates from the start speed to the top speed while the cursor keeps moving.
  FMovingSeconds += Seconds;
  const float Ramp = std::min(1.0f, FMovingSeconds / CRampSeconds);
  const float Speed = CStartSpeed + (CTopSpeed - CStartSpeed) * Ramp;
  FPos.X = std::clamp(FPos.X + D.X * Speed * Seconds, 0.0f, static_cast<float>(Screen.X - 1));
  FPos.Y = std::clamp(FPos.Y + D.Y * Speed * Seconds, 0.0f, static_cast<float>(Screen.Y - 1));
  const TGPoint Pos{static_cast<int32_t>(std::lround(FPos.X)),
                    static_cast<int32_t>(std::lround(FPos.Y))};
  if (Pos != FLastSent) {
    FLastSent = Pos;
    Next.MouseMove(Pos);
  }
}
