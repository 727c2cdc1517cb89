// The logical screen in a window of any size: the mouse is mapped back to logical positions
// whatever the window's size and bars, a recording made in a large window replays in a small
// one, and a game controller (SDL's virtual one) moves the cursor and clicks a widget.
#include "TestProgram.h"
#include "app/UGApp.h"
#include "app/UGAppFramework.h"
#include "app/UGApplication.h"
#include "app/UGClassTables.h"
#include "graphics/UGGraphicsDevice.h"
#include "io/UGFileUtils.h"
#include "platform/UHostWindow.h"
#include "sfs/USFSFolderArchive.h"
#include "widgets/UGWidget.h"
#include "widgets/UGWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace {

// Counts the clicks of a widget.
class TClickCounter : public TGObject {
public:
  void Clicked(TGObject*) { ++Clicks; }
  int Clicks = 0;
};

class WindowScaling : public ::testing::Test {
protected:
  void SetUp() override {
    ForceDirectories(Folder + "/Resources/win");
    // A button in the middle right of the screen: 500..600 across, 250..350 down.
    WriteFile(Folder + "/Resources/win/Pad.win",
              "<Widget ClassName='TGWindow' Name='Pad' Left='0' Top='0' Width='800' "
              "Height='600'><Widget ClassName='TGButton' Name='Ok' Left='500' Top='250' "
              "Width='100' Height='100'/></Widget>");
    RegisterEngineClasses();
    RegisterFolderArchiver(); // a recording carries the data folder
    Params.Control = &Program.Window();
    Params.Width = 800;
    Params.Height = 600;
    Params.ResourcesLocation = "Resources.sfs";
    Params.StartupLog = &Log;
  }

  // The frame of Args (a run, a recording, a replay) with the button's window on top.
  void Start(const std::vector<std::string>& Args = {}) {
    Program.NewFrame().InitFromCommandLine(Params, Args);
    TGWindow* Win = App->GetWin("Pad.win");
    Button = Win->FindWidget("Ok");
    ASSERT_NE(Button, nullptr);
    Button->OnClick = TGNotifyEvent(Counter.get(), &TClickCounter::Clicked);
    App->Show(Win);
    Loop().ProcessMessages();
  }

  TGApplication& Loop() { return Program.Loop(); }
  THostWindow& Window() { return Program.Window(); }

  void Push(Uint32 Type, const std::function<void(SDL_Event&)>& Fill) {
    SDL_Event E{};
    E.type = Type;
    Fill(E);
    ASSERT_EQ(SDL_PushEvent(&E), 1) << SDL_GetError();
  }
  void Motion(int X, int Y) {
    Push(SDL_MOUSEMOTION, [&](SDL_Event& E) {
      E.motion.windowID = SDL_GetWindowID(Window().Handle());
      E.motion.x = X;
      E.motion.y = Y;
    });
  }
  void Click(int X, int Y) {
    for (Uint32 Type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      Push(Type, [&](SDL_Event& E) {
        E.button.windowID = SDL_GetWindowID(Window().Handle());
        E.button.button = SDL_BUTTON_LEFT;
        E.button.clicks = 1;
        E.button.x = X;
        E.button.y = Y;
      });
    }
  }
  // Where the mouse lands on the logical screen when it moves to (X, Y) of the window.
  TGPoint MovedTo(int X, int Y) {
    Motion(X, Y);
    Loop().ProcessMessages();
    return App->MousePos();
  }
  // Runs the loop (frames at the real pace) until Done, for at most five seconds.
  bool RunUntil(const std::function<bool()>& Done) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Done()) {
      if (std::chrono::steady_clock::now() > Deadline || Loop().Terminated()) {
        return false;
      }
      Loop().HandleMessage();
    }
    return true;
  }
  void RunFrames(int Count) {
    const int64_t End = App->FramesRun() + Count;
    RunUntil([&] { return App->FramesRun() >= End; });
  }
  // Plugs in SDL's virtual controller; its device index is Device.
  SDL_Joystick* PlugController(int& Device) {
    Device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    EXPECT_GE(Device, 0) << SDL_GetError();
    Loop().ProcessMessages(); // the window opens it
    return Device < 0 ? nullptr
                      : SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(Device));
  }
  // From (400, 300) the stick pushed part of the way right until the cursor is on the button
  // (500 to 600), then let go. Frames run at the machine's pace, each at most 50 ms of game time:
  // at this push a frame moves the cursor 13 pixels at most, so a frame or two before the
  // release is seen cannot carry it past the button on a busy machine.
  void PushRightOntoTheButton(SDL_Joystick* Stick) {
    EXPECT_EQ(MovedTo(400, 300), (TGPoint{400, 300}));
    SDL_JoystickSetVirtualAxis(Stick, SDL_CONTROLLER_AXIS_LEFTX, 19660);
    EXPECT_TRUE(RunUntil([] { return App->MousePos().X >= 520; }));
    SDL_JoystickSetVirtualAxis(Stick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    RunFrames(2);
  }
  // A pressed and released; true when the button was clicked.
  bool PressA(SDL_Joystick* Stick) {
    SDL_JoystickSetVirtualButton(Stick, SDL_CONTROLLER_BUTTON_A, 1);
    RunFrames(2);
    SDL_JoystickSetVirtualButton(Stick, SDL_CONTROLLER_BUTTON_A, 0);
    return RunUntil([&] { return Counter->Clicks == 1; });
  }

  TTestProgram Program{"Scaling Test", "1.0.0"};
  const std::string Folder = Program.Folder();
  TGAbstractStartupLog Log;
  TGAppParams Params;
  TGWidget* Button = nullptr;
  TGObjectPtr<TClickCounter> Counter{new TClickCounter};
};

} // namespace

TEST_F(WindowScaling, TheMouseMapsToTheLogicalScreenAtEveryWindowSize) {
  Start();
  EXPECT_EQ(MovedTo(10, 20), (TGPoint{10, 20}));
  EXPECT_EQ(MovedTo(799, 599), (TGPoint{799, 599}));
  Window().SetClientSize(1600, 1200); // twice as large
  EXPECT_EQ(MovedTo(801, 601), (TGPoint{400, 300}));
  EXPECT_EQ(MovedTo(1599, 1199), (TGPoint{799, 599}));
  Window().SetClientSize(1600, 900); // bars left and right, 200 wide
  EXPECT_EQ(GD->PresentedRect(), (TGRect{200, 0, 1400, 900}));
  EXPECT_EQ(MovedTo(200, 0), (TGPoint{0, 0}));
  EXPECT_EQ(MovedTo(800, 450), (TGPoint{400, 300}));
  EXPECT_EQ(MovedTo(50, 450), (TGPoint{0, 300})); // over the bar: at the screen's edge
  EXPECT_EQ(MovedTo(1550, 10), (TGPoint{799, 7}));
  Window().SetClientSize(800, 900); // bars above and below, 150 high
  EXPECT_EQ(MovedTo(400, 450), (TGPoint{400, 300}));
  EXPECT_EQ(MovedTo(400, 100), (TGPoint{400, 0}));
  Window().SetClientSize(640, 480); // smaller than the logical screen
  EXPECT_EQ(MovedTo(320, 240), (TGPoint{400, 300}));
  // The program's own moves of the mouse land where the picture shows the logical point.
  App->SetMousePos(TGPoint{400, 300});
  EXPECT_EQ(Window().SystemCursorPos(), (THostPoint{320, 240}));
  Window().SetClientSize(1600, 900);
  App->SetMousePos(TGPoint{0, 599});
  EXPECT_EQ(Window().SystemCursorPos(), (THostPoint{200, 899}));
  // A click on the button in this window is a click on the button.
  Click(1000, 450);
  Loop().ProcessMessages();
  EXPECT_EQ(Counter->Clicks, 1);
}

// What the player did in a large window is recorded in logical positions; replayed in a small
// window it clicks the same button.
TEST_F(WindowScaling, ARecordingMadeInALargeWindowReplaysInASmallOne) {
  Window().SetClientSize(1600, 1200);
  Start({"-r", "-file", "large.rec"});
  const std::string File = Program.Frame().AppInfo().RecordingsFolder() + "/large.rec";
  RunFrames(3);
  Motion(1100, 600); // (550, 300): on the button
  RunFrames(3);
  Click(1100, 600);
  RunFrames(3);
  ASSERT_EQ(Counter->Clicks, 1);
  Program.NewFrame(); // ends the recording
  EXPECT_NE(ReadFile(File).find("MouseMove 550 300"), std::string::npos);

  Counter->Clicks = 0;
  Window().SetClientSize(640, 480);
  Start({"-p", "-file", "large.rec"});
  EXPECT_TRUE(RunUntil([&] { return Counter->Clicks == 1; }));
  EXPECT_EQ(App->MousePos(), (TGPoint{550, 300}));
}

// A controller's play reaches the recording as the mouse's moves and clicks, and replays without
// a controller.
TEST_F(WindowScaling, AControllersPlayIsRecordedAsTheMouseAndReplaysWithoutIt) {
  Start({"-r", "-file", "pad.rec"});
  const std::string File = Program.Frame().AppInfo().RecordingsFolder() + "/pad.rec";
  int Device = -1;
  SDL_Joystick* Stick = PlugController(Device);
  ASSERT_NE(Stick, nullptr);
  PushRightOntoTheButton(Stick);
  ASSERT_TRUE(PressA(Stick));
  const TGPoint Clicked = App->MousePos();
  SDL_JoystickDetachVirtual(Device);
  Loop().ProcessMessages();
  Program.NewFrame();
  const std::string Text = ReadFile(File);
  EXPECT_NE(Text.find("MouseMove " + std::to_string(Clicked.X) + " 300"), std::string::npos);
  EXPECT_NE(Text.find("MouseDown 0"), std::string::npos);

  Counter->Clicks = 0;
  Start({"-p", "-file", "pad.rec"});
  EXPECT_TRUE(RunUntil([&] { return Counter->Clicks == 1; }));
  EXPECT_EQ(App->MousePos(), Clicked);
}

TEST_F(WindowScaling, AGameControllerMovesTheCursorAndClicksAWidget) {
  Start();
  int Device = -1;
  SDL_Joystick* Stick = PlugController(Device);
  ASSERT_NE(Stick, nullptr);
  ASSERT_EQ(Window().PadCount(), 1);
  PushRightOntoTheButton(Stick);
  const TGPoint Stopped = App->MousePos();
  RunFrames(5);
  EXPECT_EQ(App->MousePos(), Stopped);
  EXPECT_EQ(Stopped.Y, 300);
  EXPECT_LT(Stopped.X, 600);
  ASSERT_TRUE(PressA(Stick));

  // Unplugged while pushed down: the cursor stops; plugged in again, it moves again.
  SDL_JoystickSetVirtualAxis(Stick, SDL_CONTROLLER_AXIS_LEFTY, 32767);
  RunFrames(3);
  SDL_JoystickDetachVirtual(Device);
  RunFrames(2);
  EXPECT_EQ(Window().PadCount(), 0);
  const TGPoint Unplugged = App->MousePos();
  EXPECT_GT(Unplugged.Y, 300);
  RunFrames(5);
  EXPECT_EQ(App->MousePos(), Unplugged);

  int Again = -1;
  SDL_Joystick* Second = PlugController(Again);
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(Window().PadCount(), 1);
  SDL_JoystickSetVirtualAxis(Second, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  EXPECT_TRUE(RunUntil([&] { return App->MousePos().Y < Unplugged.Y - 20; }));
  SDL_JoystickDetachVirtual(Again);
  Loop().ProcessMessages();
}
