/*
 * A test location writes the button of each mouse press and release it gets into a log. The test
 * fills its main flow channel and checks that the state on top is the common puzzle game state.
 * Window clicks fed to that state must reach the location in order, and the state class must be
 * found again by name in the flow state registry.
 */
#include "HeadlessDevice.h"
#include "LocationWorld.h"
#include "Locations/UGameClasses.h"
#include "Locations/UPuzzleGameLocation.h"
#include "MouseInput.h"
#include "flow/UFlowChannel.h"
#include "flow/UFlowControl.h"
#include "flow/UFlowState.h"
#include "object/UGClassBuilder.h"

#include <gtest/gtest.h>

namespace {

class TClickCounter : public TPuzzleGameLocation {
  G_CLASS(TClickCounter, TPuzzleGameLocation)
  explicit TClickCounter(TGObject* AOwner = nullptr)
      : TPuzzleGameLocation(AOwner) {}
  void MouseDown(const TGMouseInput& Mouse) override {
    Log += "down" + std::to_string(Mouse.Button) + " ";
  }
  void MouseUp(const TGMouseInput& Mouse) override {
    Log += "up" + std::to_string(Mouse.Button) + " ";
  }
  std::string Log;
};

} // namespace

G_IMPLEMENT_CLASS(TClickCounter)

namespace {

using PuzzleGameLocation = THeadlessSceneTest;

TEST_F(PuzzleGameLocation, ItsStateHandsRawClicksToTheLocation) {
  TLocationWorld World;
  World.Start();
  RegisterGameClasses();
  TGObjectPtr<TClickCounter> L(new TClickCounter(nullptr));
  L->FillMainChannel();
  TBaseFlowState* State = L->MC()->Peek();
  EXPECT_EQ(State->ClassName(), "TCommonPuzzleGameState");
  EXPECT_TRUE(L->IsPuzzleLocation());
  State->WindowMouseDown(AtMouse(mbLeft));
  State->WindowMouseUp(AtMouse(mbLeft));
  State->WindowMouseDown(AtMouse(mbRight)); // the right button also puts a held object back
  // Each entry ends with a space, so the expected text keeps the trailing one; the left button
  // logs as 0 and the right as 1.
  EXPECT_EQ(L->Log, "down0 up0 down1 ");
  EXPECT_EQ(World.Screen.Calls.back(), "ResetCursor true");
  // Saved flows name the state, and it is made again from them.
  EXPECT_NO_THROW(FlowStateClassRegistry().GetItem("TCommonPuzzleGameState"));
}

} // namespace
