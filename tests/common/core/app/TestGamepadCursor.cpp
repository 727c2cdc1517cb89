// A game controller played as the mouse: what its sticks, d-pad and buttons send down the chain.
#include "app/UGGamepadCursor.h"
#include "platform/UHostWindow.h"
#include "platform/UKeyCodes.h"

#include "object/UGObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

namespace {

// The end of the chain: writes down every call it gets.
class TCallLog : public TGAppPlugin {
public:
  void KeyDown(uint16_t Key) override { Calls.push_back("KeyDown " + std::to_string(Key)); }
  void KeyPress(char32_t Key) override {
    Calls.push_back("KeyPress " + std::to_string(uint32_t(Key)));
  }
  void KeyUp(uint16_t Key) override { Calls.push_back("KeyUp " + std::to_string(Key)); }
  void MouseWheelUp() override { Calls.push_back("WheelUp"); }
  void MouseWheelDown() override { Calls.push_back("WheelDown"); }
  void MouseMove(const TGPoint& P) override {
    Calls.push_back("Move " + std::to_string(P.X) + " " + std::to_string(P.Y));
    Last = P;
  }
  void MouseDown(const TGMouseInput& M) override {
    Calls.push_back("Down " + std::to_string(M.Button));
    Pressed = M.Pos;
  }
  void MouseUp(const TGMouseInput& M) override {
    Calls.push_back("Up " + std::to_string(M.Button));
  }
  void DblClick() override { Calls.push_back("DblClick"); }
  std::vector<std::string> Calls;
  TGPoint Last;
  TGPoint Pressed{-1, -1}; // where the last button went down
};

constexpr TGPoint CScreen{800, 600};
constexpr float CFrame = 1.0f / 90;

class GamepadCursor : public ::testing::Test {
protected:
  // Runs frames, the mouse following the pad's moves; returns how far the cursor went across.
  int Frames(int Count) {
    const int StartX = Pos.X;
    for (int I = 0; I < Count; ++I) {
      const size_t Before = Sink.Calls.size();
      Pad.Update(CFrame, Pos, CScreen, Sink);
      if (Sink.Calls.size() != Before) {
        Pos = Sink.Last;
      }
    }
    return Pos.X - StartX;
  }

  TGGamepadCursor Pad;
  TGObjectPtr<TCallLog> SinkObject{new TCallLog};
  TCallLog& Sink = *SinkObject;
  TGPoint Pos{100, 300};
};

} // namespace

TEST_F(GamepadCursor, TheStickMovesFasterTheLongerItIsHeld) {
  Pad.Axis(paLeftX, 0.1f); // inside the dead zone
  EXPECT_FALSE(Pad.Moving());
  EXPECT_EQ(Frames(30), 0);
  Pad.Axis(paLeftX, 1.0f);
  EXPECT_TRUE(Pad.Moving());
  const int First = Frames(30);  // the first third of a second
  const int Second = Frames(30); // the second: faster
  const int Third = Frames(30);  // at the top speed
  EXPECT_GT(First, 0);
  EXPECT_GT(Second, First * 3 / 2);
  EXPECT_GE(Third, Second);
  EXPECT_EQ(Pos.Y, 300);
  // At full speed: half the top speed in half a second, give or take the rounding.
  Pos = {0, 300};
  EXPECT_NEAR(Frames(45), TGGamepadCursor::CTopSpeed / 2, 2);
  // A stop starts the ramp anew.
  Pad.Axis(paLeftX, 0);
  Frames(1);
  Pos = {100, 300};
  Pad.Axis(paLeftX, 1.0f);
  EXPECT_EQ(Frames(30), First);
}

TEST_F(GamepadCursor, SmallPushesPlaceFinelyAndDirectionsFollowTheStick) {
  Pad.Axis(paLeftX, 0.4f);
  const int Slow = Frames(30);
  Pad.Axis(paLeftX, 0);
  Frames(1);
  Pad.Axis(paLeftX, 0.9f);
  const int Fast = Frames(30);
  EXPECT_GT(Slow, 0);
  EXPECT_GT(Fast, Slow * 4); // squared: much finer than in proportion
  // Up and to the left.
  Pad.Axis(paLeftX, -0.7f);
  Pad.Axis(paLeftY, -0.7f);
  const TGPoint Before = Pos;
  Frames(20);
  EXPECT_LT(Pos.X, Before.X);
  EXPECT_LT(Pos.Y, Before.Y);
  EXPECT_NEAR(Before.X - Pos.X, Before.Y - Pos.Y, 1);
}

TEST_F(GamepadCursor, TheCursorStaysOnTheScreenAndFollowsTheMouse) {
  Pad.Axis(paLeftX, -1.0f);
  Pad.Axis(paLeftY, 1.0f);
  Frames(200);
  EXPECT_EQ(Pos, (TGPoint{0, 599}));
  // The mouse moved the cursor elsewhere: the pad goes on from there.
  Pad.Axis(paLeftY, 0);
  Pad.Axis(paLeftX, 1.0f);
  Pos = {400, 100};
  Frames(1);
  EXPECT_EQ(Pos.Y, 100);
  EXPECT_GT(Pos.X, 400);
  EXPECT_LT(Pos.X, 420);
}

TEST_F(GamepadCursor, TheDPadMovesLikeAHalfPushedStick) {
  Pad.Button(pbDPadRight, true, 0, Sink);
  Pad.Button(pbDPadDown, true, 0, Sink);
  EXPECT_TRUE(Pad.Moving());
  const TGFlatVector D = Pad.Deflection();
  EXPECT_NEAR(D.X, D.Y, 1e-6);
  EXPECT_NEAR(std::hypot(D.X, D.Y), 0.36f, 1e-5); // diagonals as fast as straight moves
  Frames(30);
  EXPECT_GT(Pos.X, 100);
  EXPECT_GT(Pos.Y, 300);
  Pad.Button(pbDPadRight, false, 0, Sink);
  Pad.Button(pbDPadDown, false, 0, Sink);
  EXPECT_FALSE(Pad.Moving());
}

TEST_F(GamepadCursor, ButtonsAreClicksKeysAndTheWheel) {
  Frames(1); // the cursor is at the mouse
  Pad.Button(pbA, true, 1000, Sink);
  Pad.Button(pbA, true, 1010, Sink); // reported twice: pressed once
  Pad.Button(pbA, false, 1100, Sink);
  Pad.Button(pbA, true, 1300, Sink); // again within half a second: a double click
  Pad.Button(pbA, false, 1350, Sink);
  Pad.Button(pbA, true, 1400, Sink); // a third press starts a new pair
  Pad.Button(pbA, false, 1450, Sink);
  Pad.Button(pbB, true, 2000, Sink);
  Pad.Button(pbB, false, 2050, Sink);
  Pad.Button(pbStart, true, 2100, Sink);
  Pad.Button(pbStart, false, 2150, Sink);
  Pad.Button(pbLeftShoulder, true, 2200, Sink);
  Pad.Button(pbLeftShoulder, false, 2250, Sink);
  Pad.Button(pbRightShoulder, true, 2300, Sink);
  Pad.Button(pbY, true, 2400, Sink);  // nothing
  Pad.Button(pbX, false, 2500, Sink); // released without a press: nothing
  EXPECT_EQ(Sink.Calls,
            (std::vector<std::string>{"Down 0", "Up 0", "Down 0", "DblClick", "Up 0", "Down 0",
                                      "Up 0", "Down 1", "Up 1", "KeyDown 27", "KeyPress 27",
                                      "KeyUp 27", "WheelUp", "WheelDown"}));
}

TEST_F(GamepadCursor, AClickCarriesWhereTheMouseIsNow) {
  Frames(1);
  Pad.Button(pbA, true, 0, Sink);
  EXPECT_EQ(Sink.Pressed, Pos);
  Pad.Button(pbA, false, 100, Sink);
  // The mouse moved between two frames: the next click lands where it went.
  Pad.Follow(TGPoint{250, 40});
  Pad.Button(pbB, true, 2000, Sink);
  EXPECT_EQ(Sink.Pressed, (TGPoint{250, 40}));
}

TEST_F(GamepadCursor, ClicksFarApartOrSlowAreSingle) {
  Frames(1);
  Pad.Button(pbA, true, 0, Sink);
  Pad.Button(pbA, false, 50, Sink);
  Pad.Button(pbA, true, 600, Sink); // too late
  Pad.Button(pbA, false, 650, Sink);
  Pad.Axis(paLeftX, 1.0f);
  Frames(10); // moved away
  Pad.Axis(paLeftX, 0);
  Frames(1);
  Pad.Button(pbA, true, 700, Sink);
  const auto Doubles = std::count(Sink.Calls.begin(), Sink.Calls.end(), "DblClick");
  EXPECT_EQ(Doubles, 0);
}

TEST_F(GamepadCursor, ReleaseLetsGoOfEverythingHeld) {
  Pad.Button(pbA, true, 0, Sink);
  Pad.Button(pbB, true, 0, Sink);
  Pad.Button(pbDPadLeft, true, 0, Sink);
  Pad.Axis(paLeftY, 1.0f);
  Sink.Calls.clear();
  Pad.Release(Sink);
  EXPECT_EQ(Sink.Calls, (std::vector<std::string>{"Up 0", "Up 1"}));
  EXPECT_FALSE(Pad.Moving());
  Pad.Button(pbA, false, 0, Sink); // the controller's own release comes late: nothing more
  EXPECT_EQ(Sink.Calls.size(), 2u);
}
