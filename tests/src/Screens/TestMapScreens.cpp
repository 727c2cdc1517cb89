// The story map and the unlimited mode's map over the demo content, in the test process: a blank
// profile in a scratch folder, frames of 20 ms and the mouse of a host of the test's own. The
// unlimited map's replay and its result screen are recorded instead of run.
#include "HeadlessDevice.h"
#include "LocationWorld.h"
#include "Screens/Menus/UMapScreen.h"
#include "Screens/Menus/UMapUnlimHOScreen.h"
#include "Screens/Play/UGameInterface.h"
#include "TempDir.h"
#include "TestWindowHost.h"
#include "animation/UGAnimation.h"
#include "animation/UGChannel.h"
#include "animation/UGLivePicture.h"
#include "animation/UGLiveText.h"
#include "app/UGApp.h"
#include "drawables/UGSymbol.h"
#include "io/UGNativeFileSystem.h"
#include "io/UGStream.h"
#include "media/UCollections.h"
#include "player/UPlayer.h"
#include "resources/UGLangDictionary.h"
#include "sequences/UGVarSeq.h"
#include "widgets/UGButton.h"
#include "widgets/UGLabel.h"
#include "widgets/UGPicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// A play screen that remembers being asked to leave the game.
class TExitRecordingScreen : public TRecordingPlayScreen {
public:
  // Overrides the play screen's exit so that a test can check the call happened without leaving
  // the game.
  void ExitGame() override { Exited = true; }
  // Starts false for each new screen, so a true value means ExitGame ran at least once since
  // construction.
  bool Exited = false;
};

// The unlimited map with its replay and result screen recorded: OnPlay stands for the run.
class TRecordingUnlimMap : public TMapUnlimHOScreen {
  G_CLASS(TRecordingUnlimMap, TMapUnlimHOScreen)
  explicit TRecordingUnlimMap(TGObject* AOwner = nullptr)
      : TMapUnlimHOScreen(AOwner) {}

  // One call to ShowResult, kept in the order of the calls.
  struct TResult {
    int32_t Time;
    int32_t Score;
    std::string Title;
    bool IsRecord;
  };
  // Runs in place of the replay and gets the current player's brief information to change as a
  // finished or abandoned run would; while it is empty, PlayLocation does nothing.
  std::function<void(TBriefPlayerInfo&)> OnPlay;
  // Holds the arguments of each ShowResult call; it stays empty when the map shows no result
  // screen.
  std::vector<TResult> Results;

protected:
  // Hands the current player's brief information to OnPlay by reference, so the screen then reads
  // whatever the callback wrote into it.
  void PlayLocation() override {
    if (OnPlay) {
      OnPlay(*CurrentPlayer->BriefInfo());
    }
  }
  // Records the result instead of opening a result screen, so the test keeps control.
  void ShowResult(int32_t Time, int32_t Score, const std::string& Title, bool IsRecord) override {
    Results.push_back({Time, Score, Title, IsRecord});
  }
};
G_IMPLEMENT_CLASS(TRecordingUnlimMap)

class MapScreenTest : public THeadlessSceneTest {
protected:
  // Starts the demo world and makes a blank profile named "Ada" in the scratch folder; the
  // assertion checks that creating it also made it the current player the screens read.
  void SetUp() override {
    THeadlessSceneTest::SetUp();
    World.Start(HOE_CONTENT, false);
    Player.reset(TPlayer::CreateBlank(nullptr, "Ada", Profiles.Str()));
    ASSERT_EQ(CurrentPlayer, Player.get());
    // Clears the quit flags, since the quit test sets them.
    AppIsClosing = false;
    AppCanUnclose = true;
  }
  // Releases the screens first, then the player, then stops the world, and resets the quit flags
  // for the next test.
  void TearDown() override {
    Map.reset();
    Unlim.reset();
    Player.reset();
    World.Stop();
    AppIsClosing = false;
    AppCanUnclose = true;
    THeadlessSceneTest::TearDown();
  }
  // Scratch files written by the test, read before the demo's.
  void UseScratchContent() {
    World.Library->Load(new TGNativeFileSystem(nullptr, World.Folder().Str()), nullptr, rdtCurrent,
                        0);
  }

  // Builds a new story map and makes it the host's top window, so the host's mouse is read against
  // it.
  void Open() {
    Map.reset(New<TMapScreen>());
    Host.Top = Map.get();
  }
  // Runs ceil(Milliseconds / 20) frames of 20 ms each; for example, Play(30) runs two frames (40
  // ms), and Play(0) runs none.
  void Play(int Milliseconds) {
    for (int T = 0; T < Milliseconds; T += 20) {
      Map->UpdateTree(0.02f);
    }
  }
  // Looks up a widget of the story map by its backslash path; a missing widget fails the test but
  // still returns null.
  TGWidget* W(const std::string& Path) {
    TGWidget* Widget = Map->FindWidget(Path);
    EXPECT_TRUE(Widget) << Path;
    return Widget;
  }
  // Counts a missing widget as not shown instead of dereferencing null.
  bool Shown(const std::string& Path) {
    TGWidget* Widget = W(Path);
    return Widget && Widget->Visible();
  }
  // Gives the animation playing in a picture widget, or null when its instance is not an
  // animation.
  TGAnimation* Shows(const std::string& Path) {
    auto* P = ObjectCast<TGPicture>(W(Path));
    return TryObjectCast<TGAnimation>(P->Picture()->Instance());
  }
  // The mouse on a point of the widget (fractions of its size), resting there.
  void PointAt(const std::string& Path, float FX = 0.5f, float FY = 0.5f) {
    // Converts the widget's screen rectangle to an integer point; for example, with Left 100,
    // Right 200 and FX 0.5, X is 150, and the cast truncates fractions.
    const TGRectFloat R = W(Path)->ScreenRect();
    Host.Mouse = {static_cast<int>(R.Left + (R.Right - R.Left) * FX),
                  static_cast<int>(R.Top + (R.Bottom - R.Top) * FY)};
    // Tells the map that the mouse moved, which is what restarts its hover timing.
    Map->MouseMove();
  }
  std::string HintText() {
    // The hint's text is the first value of channel 1 of the hint picture's animation.
    auto* Hint = ObjectCast<TGPicture>(W("ToolHint"));
    auto* A = ObjectCast<TGAnimation>(Hint->Picture()->Instance());
    return ObjectCast<TGLiveText>(A->Channels(1))->Data()->Value(0).ToString();
  }
  // Reads the state of the map's tool hint machine, one of the ths values checked below.
  int32_t HintState() { return Map->ToolHintMachine()->ToolHintState(); }
  // Fades in fully.
  void OpenAndFadeIn() {
    Open();
    // At 14 fade units per 20 ms frame, 500 ms (25 frames) is more than the fade-in needs, as
    // traced in FadesInFromBlackWithTheWidgetsStillUntilHalfWay.
    Play(500);
    ASSERT_EQ(Map->FadingState(), 0);
  }

  // Declared first so that the profile folder exists before the player and is removed after all
  // the members below it.
  TTempDir Profiles{"hoe-map-screens"};
  TLocationWorld World;
  TGObjectPtr<TPlayer> Player;
  TTestWindowHost Host;
  TGObjectPtr<TMapScreen> Map;
  TGObjectPtr<TRecordingUnlimMap> Unlim;
};

// --- The story map: chapters -------------------------------------------------------------------

TEST_F(MapScreenTest, AChapterMovingToItsEndPlaysItsFlightOnceAndIsFinished) {
  // Index 2 is the Greenland chapter, judging by the widgets checked below.
  Player->ChapterStates[2] = csMovingTo;
  Open();
  EXPECT_EQ(Player->GameState(), gsMapScreen);
  // Opening the map alone moves the chapter on to finished, so the flight is played only this
  // once.
  EXPECT_EQ(Player->ChapterStates[2], csFinished);
  EXPECT_TRUE(Shown("GreenlandFly"));
  ASSERT_TRUE(Map->CurrentAnimation());
  EXPECT_EQ(Map->CurrentAnimation(), Shows("GreenlandFly"));
  // The flight starts at its beginning, with no time elapsed during opening.
  EXPECT_EQ(Map->CurrentAnimation()->ElapsedTime(), 0);
  EXPECT_FALSE(Shown("AlaskaFly"));
  EXPECT_FALSE(Shown("Greenland\\Issue"));
  EXPECT_TRUE(Shown("Greenland\\Point"));

  // Destroying the map sends the player back to the main menu; reopening it finds the chapter
  // already finished, so no flight plays and the chapter's vial is shown.
  Map.reset();
  EXPECT_EQ(Player->GameState(), gsMainMenu);
  Open();
  EXPECT_FALSE(Shown("GreenlandFly"));
  EXPECT_FALSE(Map->CurrentAnimation());
  EXPECT_TRUE(Shown("Heart\\VialGreenland"));
}

// Both flights are shown, but only the later chapter's becomes the current animation.
TEST_F(MapScreenTest, OfTwoChaptersFinishedAtOnceTheLaterTurnsTheToothAndPlays) {
  Player->ChapterStates[4] = csMovingTo; // 180 degrees
  Player->ChapterStates[5] = csMovingTo; // -90 degrees
  Open();
  EXPECT_TRUE(Shown("MoroccoFly"));
  EXPECT_TRUE(Shown("AlexandriaFly"));
  EXPECT_EQ(Map->CurrentAnimation(), Shows("AlexandriaFly"));

  auto* Tooth = ObjectCast<TGPicture>(W("Heart\\tooth"));
  // The tooth as stored in the library, to compare with the turned copy.
  auto* Source = ObjectCast<TGAnimation>(World.Library->GetResource(TMapScreen::CToothURL));
  auto* Turned = ObjectCast<TGAnimation>(Tooth->Gfx());
  // The tooth's graphic is a clone owned by the tooth widget, not the library's animation.
  ASSERT_NE(Turned, Source);
  EXPECT_EQ(Turned->Owner(), Tooth);
  // Only the later clone is left.
  int Clones = 0;
  // Counts the animations the tooth owns, to check that the earlier chapter's clone was not left
  // behind.
  for (TGObject* Obj : Tooth->GetObjects()) {
    Clones += TryObjectCast<TGAnimation>(Obj) ? 1 : 0;
  }
  EXPECT_EQ(Clones, 1);
  ASSERT_EQ(Turned->Count(), Source->Count());
  for (int32_t C = 0; C < Source->Count(); ++C) {
    TGRealEnv* From = ObjectCast<TGMovie>(Source->Channels(C))->Angle();
    TGRealEnv* To = ObjectCast<TGMovie>(Turned->Channels(C))->Angle();
    ASSERT_EQ(To->Count(), From->Count());
    ASSERT_GT(From->Count(), 1);
    // Each key keeps its time, and its angle is offset by 180 from the library's value; the check
    // on more than one key makes sure the loop compares something.
    for (int K = 0; K < From->Count(); ++K) {
      EXPECT_EQ(To->Terms(K).Time, From->Terms(K).Time);
      EXPECT_FLOAT_EQ(To->Terms(K).Value.ToSingle(), From->Terms(K).Value.ToSingle() - 180) << K;
    }
  }
  // The library's tooth is left as it was.
  EXPECT_FLOAT_EQ(ObjectCast<TGMovie>(Source->Channels(0))->Angle()->Terms(0).Value.ToSingle(), 40);
}

TEST_F(MapScreenTest, VialsMarksAndPlatesFollowTheChapterStates) {
  // With the second story line unavailable, Alaska has neither vial; Australia and Alexandria are
  // finished, and every other chapter keeps its starting state.
  Player->MirelAvail = false;
  Player->ChapterStates[1] = csFinished; // Australia
  Player->ChapterStates[5] = csFinished; // Alexandria
  Open();
  EXPECT_FALSE(Shown("Heart\\VialAlaska"));
  EXPECT_FALSE(Shown("Heart\\VialAlaska2"));
  EXPECT_TRUE(Shown("Alaska\\Issue"));
  for (const char* Part : {"\\LabelBack", "\\Icon", "\\Point"}) {
    EXPECT_FALSE(Shown(std::string("Alaska") + Part)) << Part;
    EXPECT_TRUE(Shown(std::string("Australia") + Part)) << Part;
  }
  EXPECT_TRUE(Shown("Heart\\VialAustralia"));
  EXPECT_FALSE(Shown("Australia\\Issue"));
  EXPECT_FALSE(Shown("AustraliaFly"));
  // A finished chapter's hidden flight is also not updated while invisible.
  EXPECT_FALSE(W("AustraliaFly")->UpdateWhenInvisible());
  // New York's place is always known; Morocco's boat and second mark follow Alexandria.
  EXPECT_FALSE(Shown("NewYork\\Issue"));
  EXPECT_TRUE(Shown("NewYork\\Icon"));
  EXPECT_TRUE(Shown("Morocco\\Boat"));
  EXPECT_TRUE(Shown("Morocco\\Point2"));
  EXPECT_FALSE(Shown("Morocco\\Issue2"));
  EXPECT_TRUE(Shown("Morocco\\Issue"));

  // Reopening with the second story line available and Alexandria reset: Alaska's second vial
  // replaces the first, and Morocco's boat is hidden again.
  Map.reset();
  Player->MirelAvail = true;
  Player->ChapterStates[5] = csNone;
  Open();
  EXPECT_TRUE(Shown("Heart\\VialAlaska2"));
  EXPECT_FALSE(Shown("Heart\\VialAlaska"));
  EXPECT_FALSE(Shown("Morocco\\Boat"));
  EXPECT_TRUE(Shown("Morocco\\Issue2"));
}

TEST_F(MapScreenTest, AWindowFileWithoutTheDeviceStillShowsAndFinishesTheChapter) {
  // A window with none of the map's widgets, written to the scratch folder and loaded ahead of the
  // demo's.
  World.File("win/MapScreen.win", "<Widget ClassName=\"TGWindow\" Name=\"MapScreen\" Left=\"0\" "
                                  "Top=\"0\" Width=\"800\" Height=\"600\"/>");
  UseScratchContent();
  Player->ChapterStates[0] = csMovingTo;
  Open();
  // The chapter still finishes even with no flight widget, so no animation is current, and the
  // fade still completes.
  EXPECT_EQ(Player->ChapterStates[0], csFinished);
  EXPECT_FALSE(Map->CurrentAnimation());
  Play(600);
  EXPECT_EQ(Map->FadingState(), 0);
}

// --- The story map: the tool hint --------------------------------------------------------------

TEST_F(MapScreenTest, AVialNamesItsSenseAfterTheMouseRestsAndAMoveHidesIt) {
  // Index 6 is finished, so the Congo vial is visible and can be pointed at.
  Player->ChapterStates[6] = csFinished;
  OpenAndFadeIn();
  // The lower part of the vial (75% of its height) is aimed at, so that the point falls on the
  // vial rather than on anything over its top.
  PointAt("Heart\\VialCongo", 0.5f, 0.75f);
  // After 400 ms of rest the map does not yet report the widget under the mouse; by 600 ms it
  // does, and the hint text is already set.
  Play(400);
  EXPECT_FALSE(Map->MouseOverWidget());
  Play(200);
  EXPECT_EQ(Map->MouseOverWidget(), W("Heart\\VialCongo"));
  EXPECT_EQ(HintText(), "$Monkey$\r\n$Sense of Touch$");
  EXPECT_EQ(HintState(), TGameInterface::thsWaiting);
  // Still waiting at 1000 ms of rest; by 1500 ms the hint is fully shown, at alpha 255.
  Play(400);
  EXPECT_EQ(HintState(), TGameInterface::thsWaiting);
  Play(500);
  EXPECT_EQ(HintState(), TGameInterface::thsShown);
  EXPECT_EQ(W("ToolHint")->Color().A, 255);
  EXPECT_TRUE(Shown("ToolHint"));

  // A small move inside the vial hides the hint; resting again brings it back.
  Host.Mouse.X += 1;
  Play(20);
  EXPECT_EQ(HintState(), TGameInterface::thsFadingOut);
  Play(400);
  EXPECT_EQ(HintState(), TGameInterface::thsHidden);
  Play(1500);
  EXPECT_EQ(HintState(), TGameInterface::thsShown);
  EXPECT_EQ(HintText(), "$Monkey$\r\n$Sense of Touch$");
}

TEST_F(MapScreenTest, TheLairsVialAndTheDeviceHaveTheirCaptions) {
  // Index 7 is finished, so the lair's vial is visible.
  Player->ChapterStates[7] = csFinished;
  OpenAndFadeIn();
  PointAt("Heart\\VialVelgrathLair", 0.5f, 0.75f);
  Play(2000);
  EXPECT_EQ(HintState(), TGameInterface::thsShown);
  // The lair's vial has its own caption, unlike the animal and sense captions of the other vials.
  EXPECT_EQ(HintText(), "$Unknown$");
  // On to the device's face: the hint cross-fades to its name.
  PointAt("Heart", 0.5f, 0.3f);
  Play(2000);
  EXPECT_EQ(Map->MouseOverWidget(), W("Heart"));
  EXPECT_EQ(HintText(), "$Harmonic Senses Device$");
  EXPECT_EQ(HintState(), TGameInterface::thsShown);
  // A hidden vial is not named: the device behind it is.
  EXPECT_EQ(Map->ToolAt(Host.Mouse), W("Heart"));
  EXPECT_EQ(TMapScreen::GetToolCaption("VialAlexandria"), "$Owl$\r\n$Sense of Sight$");
}

TEST_F(MapScreenTest, AHiddenVialIsNotNamed) {
  OpenAndFadeIn();
  // Without finished chapters the Congo vial is hidden, so the point below is taken from its
  // rectangle without moving the mouse.
  ASSERT_FALSE(Shown("Heart\\VialCongo"));
  const TGRectFloat R = W("Heart\\VialCongo")->ScreenRect();
  const TGPoint P{static_cast<int>((R.Left + R.Right) / 2),
                  static_cast<int>(R.Top + (R.Bottom - R.Top) * 0.75f)};
  EXPECT_NE(Map->ToolAt(P), W("Heart\\VialCongo"));
}

// --- The story map: fading, buttons, activation, quitting --------------------------------------

TEST_F(MapScreenTest, FadesInFromBlackWithTheWidgetsStillUntilHalfWay) {
  // A chapter moving to its end gives the map an animation whose elapsed time can show when
  // widgets start to update.
  Player->ChapterStates[3] = csMovingTo;
  Open();
  // The fade starts at state 1 with the black cover fully opaque.
  EXPECT_EQ(Map->FadingState(), 1);
  EXPECT_EQ(Map->BlackAlpha(), 255);
  // Four frames add 14 each, so the fade value is 56 and the black alpha is 255 - 56 = 199.
  Play(80); // 56: the widgets get no time yet
  EXPECT_NEAR(Map->FadeValue(), 56, 0.01);
  EXPECT_EQ(Map->CurrentAnimation()->ElapsedTime(), 0);
  EXPECT_EQ(Map->BlackAlpha(), 199);
  // Two more frames (fade value 84) are enough for the animation to receive time.
  Play(40);
  EXPECT_GT(Map->CurrentAnimation()->ElapsedTime(), 0);
  // Thirteen more frames reach 19 × 14 = 266, past 255, so the fade ends with no black left.
  Play(260); // 266: clear
  EXPECT_EQ(Map->FadingState(), 0);
  EXPECT_EQ(Map->BlackAlpha(), 0);
}

TEST_F(MapScreenTest, ContinueFadesOutAndHidesBelowMinusTwenty) {
  OpenAndFadeIn();
  // Continue starts a fade-out at state -1 from the current fade value.
  W("BtnContinue")->Click();
  EXPECT_EQ(Map->FadingState(), -1);
  const float Start = Map->FadeValue();
  // Down to just above -20: still shown.
  const int Frames = static_cast<int>(std::floor((Start + 20) / 14));
  Play(Frames * 20);
  EXPECT_GT(Map->FadeValue(), -20);
  EXPECT_TRUE(Map->Visible());
  // While the fade value is below zero the cover is fully black, and the map stays visible until
  // the value passes -20.
  EXPECT_EQ(Map->BlackAlpha(), 255);
  Play(20);
  EXPECT_LT(Map->FadeValue(), -20);
  EXPECT_TRUE(!Map->Visible() || Map->State() == wsHiding);
}

TEST_F(MapScreenTest, MenuFadesOutAndLeavesTheGame) {
  // Records the exit request instead of leaving the game; the shared play screen is restored at
  // the end of the test.
  TExitRecordingScreen Screen;
  SetPlayScreen(&Screen);
  OpenAndFadeIn();
  W("BtnMenu")->Click();
  // The exit request is made at once on the click, while the map only begins fading out.
  EXPECT_TRUE(Screen.Exited);
  EXPECT_EQ(Map->FadingState(), -1);
  Play(600);
  EXPECT_TRUE(!Map->Visible() || Map->State() == wsHiding);
  SetPlayScreen(&World.Screen);
}

TEST_F(MapScreenTest, NothingMovesWhileTheProgramIsInTheBackground) {
  Open();
  Play(100);
  const float Fade = Map->FadeValue();
  // While the program is deactivated, frames do not advance the fade; one frame after reactivation
  // it moves again.
  Map->ApplicationDeactivate();
  EXPECT_TRUE(Map->Paused());
  Play(200);
  EXPECT_FLOAT_EQ(Map->FadeValue(), Fade);
  Map->ApplicationActivate();
  EXPECT_FALSE(Map->Paused());
  Play(20);
  EXPECT_GT(Map->FadeValue(), Fade);
}

TEST_F(MapScreenTest, AConfirmedQuitHidesTheMap) {
  OpenAndFadeIn();
  // A quit that cannot be taken back hides the map within one frame.
  AppIsClosing = true;
  AppCanUnclose = false; // answered already
  Play(20);
  EXPECT_TRUE(!Map->Visible() || Map->State() == wsHiding);
}

// --- The unlimited mode's map -------------------------------------------------------------------

class UnlimMapTest : public MapScreenTest {
protected:
  // Builds the recording unlimited map and makes it the host's top window.
  void OpenUnlim() {
    Unlim.reset(New<TRecordingUnlimMap>());
    Host.Top = Unlim.get();
  }
  TGWidget* U(const std::string& Path) {
    TGWidget* Widget = Unlim->FindWidget(Path);
    EXPECT_TRUE(Widget) << Path;
    return Widget;
  }
  std::string Text(const std::string& Path) { return ObjectCast<TGLabel>(U(Path))->Data(); }
  // The URL of the picture keyed first in the "Loc" channel of the button's state graphic.
  static std::string LocPicture(TGButton* B, TGButtonState S) {
    auto* A = ObjectCast<TGAnimation>(B->Gfx(S));
    for (int32_t I = 0; I < A->Count(); ++I) {
      auto* P = TryObjectCast<TGLivePicture>(A->Channels(I));
      if (P && P->Caption() == "Loc") {
        TGResource* R = P->Gfx()->GetResValue(P->Gfx()->Terms(0).Time);
        return R ? R->URL() : "";
      }
    }
    return "";
  }
  // The statistics of the current player's brief information, where unlimited records are kept.
  TPlayerStatistics* Stats() { return Player->BriefInfo()->PlayerStatistics(); }
  // A brief information a story in progress would have.
  void SetStory() {
    TBriefPlayerInfo* B = Player->BriefInfo();
    B->HintsCount = 3;
    B->LocationURL = "Lighthouse.loc";
    B->ChapterTime = 1500;
    B->ChapterScore = 40;
    B->Score = 900;
  }
  void ExpectStory() {
    TBriefPlayerInfo* B = Player->BriefInfo();
    EXPECT_EQ(B->HintsCount, 3);
    EXPECT_EQ(B->LocationURL, "Lighthouse.loc");
    EXPECT_FLOAT_EQ(B->ChapterTime, 1500);
    EXPECT_EQ(B->ChapterScore, 40);
    EXPECT_EQ(B->Score, 900);
    EXPECT_FALSE(B->UnlimLocationComplete);
  }
  // Counts the map as closing once it is hidden or fading out.
  bool Closing() { return !Unlim->Visible() || Unlim->FadeState() == fwsFadeOut; }
};

TEST_F(UnlimMapTest, TheDemoPageShowsEachLocationsShotNameAndRecords) {
  // A Harbour record of 125 seconds, which shows as 2:05; the Lighthouse, with no record, shows a
  // dash.
  Stats()->AddUnlimited("Harbour.loc", 125, 1500);
  OpenUnlim();
  // The demo's locations fit on one page, so both arrows are hidden.
  EXPECT_EQ(Unlim->PageCount(), 1);
  EXPECT_FALSE(U("BtnLeft")->Visible());
  EXPECT_FALSE(U("BtnRight")->Visible());
  EXPECT_EQ(Text("PageNum"), "Page 1");

  auto* Harbour = ObjectCast<TGButton>(U("Locations\\Page1\\Btn01"));
  auto* Lighthouse = ObjectCast<TGButton>(U("Locations\\Page1\\Btn02"));
  EXPECT_EQ(TMapUnlimHOScreen::WidgetToLocURL(Harbour), "Harbour.loc");
  for (TGButtonState S : {bsUp, bsOver, bsDown}) {
    EXPECT_EQ(Harbour->Gfx(S)->Owner(), Harbour) << S;
    // The shot URL replaces the first letter of the location's file name with 0 and uses .png
    // instead of .loc.
    EXPECT_EQ(LocPicture(Harbour, S), "UI\\MapScreen\\LocShots\\0arbour.png") << S;
    EXPECT_EQ(LocPicture(Lighthouse, S), "UI\\MapScreen\\LocShots\\0ighthouse.png") << S;
  }
  // The disabled look is not a location picture and stays the library's.
  EXPECT_NE(Harbour->Gfx(bsDisabled)->Owner(), Harbour);
  EXPECT_EQ(Text("Locations\\Page1\\Btn01\\LocName"), "$HarbourCaption$");
  EXPECT_EQ(Text("Locations\\Page1\\Btn02\\LocName"), "$LighthouseCaption$");
  const std::string Records = Text("Locations\\Page1\\Btn01\\Records");
  EXPECT_NE(Records.find("2:05"), std::string::npos) << Records;
  EXPECT_NE(Records.find("\r\n"), std::string::npos) << Records;
  EXPECT_NE(Text("Locations\\Page1\\Btn02\\Records").find("-"), std::string::npos);

  // Labelled a second time, a button keeps its own clones.
  TGGraphic* Clone = Harbour->Gfx(bsUp);
  Unlim->UpdateLabels();
  EXPECT_EQ(Harbour->Gfx(bsUp), Clone);
}

TEST_F(UnlimMapTest, ThreePagesTurnWithTheArrows) {
  // A widget element of the class and name at 0, 0 (the size given), holding Inner.
  auto Widget = [](const std::string& Class, const std::string& Name, const std::string& Inner,
                   const std::string& More = "") {
    return "<Widget ClassName=\"" + Class + "\" Name=\"" + Name +
           "\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"100\" " + More + ">" + Inner +
           "</Widget>";
  };
  std::string Pages;
  for (int P = 1; P <= 3; ++P) {
    // The middle page has only its third button.
    Pages += Widget("TGWidget", "P" + std::to_string(P),
                    Widget("TGButton", P == 2 ? "Btn03" : "Btn01",
                           Widget("TGLabel", "LocURL", "Harbour"),
                           "UpGfxURL=\"UI\\MapScreen\\LocButtonUp.ani\""));
  }
  World.File("win/MapUnlimHO.win",
             Widget("TGWindow", "M",
                    Widget("TGWidget", "Locations", Pages) + Widget("TGButton", "BtnLeft", "") +
                        Widget("TGButton", "BtnRight", "") + Widget("TGLabel", "PageNum", "")));
  UseScratchContent();
  OpenUnlim();
  ASSERT_EQ(Unlim->PageCount(), 3);
  // One button per page, each with a click handler set.
  EXPECT_EQ(Unlim->LocationButtons().size(), 3u);
  EXPECT_TRUE(U("Locations\\P2\\Btn03")->OnClick);
  auto Expect = [this](int Page, bool Left, bool Right) {
    EXPECT_EQ(Unlim->PageIdx(), Page);
    // The label shows the zero-based page index plus one.
    EXPECT_EQ(Text("PageNum"), "Page " + std::to_string(Page + 1));
    EXPECT_EQ(U("BtnLeft")->Visible(), Left) << Page;
    EXPECT_EQ(U("BtnRight")->Visible(), Right) << Page;
    for (int P = 0; P < 3; ++P) {
      EXPECT_EQ(U("Locations\\P" + std::to_string(P + 1))->Visible(), P == Page) << P;
    }
  };
  Expect(0, false, true);
  U("BtnRight")->Click();
  Expect(1, true, true);
  U("BtnRight")->Click();
  Expect(2, true, false);
  // Valid page indices are 0 to 2, so 3 leaves the third page showing.
  Unlim->ShowPage(3); // past the last page: nothing changes
  Expect(2, true, false);
  U("BtnLeft")->Click();
  Expect(1, true, true);
}

TEST_F(UnlimMapTest, AReplayFasterThanTheRecordIsARecordAndLeavesTheStoryAsItWas) {
  Stats()->AddUnlimited("Harbour.loc", 200, 300);
  SetStory();
  OpenUnlim();
  // Before the run, the brief information has been reset for a replay: one hint, the chosen
  // location, and zero time and score.
  Unlim->OnPlay = [](TBriefPlayerInfo& B) {
    EXPECT_EQ(B.HintsCount, 1);
    EXPECT_EQ(B.LocationURL, "Harbour.loc");
    EXPECT_FLOAT_EQ(B.ChapterTime, 0);
    EXPECT_EQ(B.ChapterScore, 0);
    EXPECT_EQ(B.Score, 0);
    EXPECT_FALSE(B.UnlimLocationComplete);
    B.ChapterTime = 95.6f;
    B.ChapterScore = 700;
    B.Score = 700;
    B.HintsCount = 0;
    B.UnlimLocationComplete = true;
  };
  U("Locations\\Page1\\Btn01")->Click();
  ASSERT_EQ(Unlim->Results.size(), 1u);
  // A time of 95.6 seconds is reported as 96, so the value is rounded rather than truncated.
  EXPECT_EQ(Unlim->Results[0].Time, 96);
  EXPECT_EQ(Unlim->Results[0].Score, 700);
  EXPECT_EQ(Unlim->Results[0].Title, "$HarbourCaption$");
  EXPECT_TRUE(Unlim->Results[0].IsRecord);
  // 95.6 beats the stored 200 seconds and becomes the best time, and the record line shows the
  // score of 700.
  EXPECT_FLOAT_EQ(Stats()->GetUnlimBestTimeInSec("Harbour.loc"), 95.6f);
  EXPECT_NE(Text("Locations\\Page1\\Btn01\\Records").find("700"), std::string::npos);
  ExpectStory();
  EXPECT_FALSE(Closing());

  // The profile's file holds the story and the new record.
  TGObjectPtr<TPlayer> OnDisk(TPlayer::CreateFromProfile(nullptr, Player->ProfileFileName()));
  EXPECT_EQ(OnDisk->BriefInfo()->LocationURL, "Lighthouse.loc");
  EXPECT_EQ(OnDisk->BriefInfo()->Score, 900);
  EXPECT_FLOAT_EQ(OnDisk->BriefInfo()->PlayerStatistics()->GetUnlimBestTimeInSec("Harbour.loc"),
                  95.6f);
}

TEST_F(UnlimMapTest, ASlowerReplayIsNoRecordButKeepsTheBetterScore) {
  // A stored best of 60 seconds; the replay takes 80, so the time record stays at 60.
  Stats()->AddUnlimited("Lighthouse.loc", 60, 300);
  SetStory();
  OpenUnlim();
  Unlim->OnPlay = [](TBriefPlayerInfo& B) {
    B.ChapterTime = 80;
    B.ChapterScore = 500;
    B.UnlimLocationComplete = true;
  };
  U("Locations\\Page1\\Btn02")->Click();
  ASSERT_EQ(Unlim->Results.size(), 1u);
  EXPECT_FALSE(Unlim->Results[0].IsRecord);
  EXPECT_EQ(Unlim->Results[0].Title, "$LighthouseCaption$");
  EXPECT_FLOAT_EQ(Stats()->GetUnlimBestTimeInSec("Lighthouse.loc"), 60);
  ExpectStory();
}

TEST_F(UnlimMapTest, LeavingAReplayUnfinishedClosesTheMapAndChangesNoRecord) {
  SetStory();
  OpenUnlim();
  // UnlimLocationComplete stays false, so no result is shown, no record is added, and the map
  // closes.
  Unlim->OnPlay = [](TBriefPlayerInfo& B) { B.ChapterTime = 30; };
  U("Locations\\Page1\\Btn01")->Click();
  EXPECT_TRUE(Unlim->Results.empty());
  EXPECT_TRUE(Stats()->Records().empty());
  ExpectStory();
  EXPECT_TRUE(Closing());
}

TEST_F(UnlimMapTest, BackClosesTheMap) {
  OpenUnlim();
  U("BtnBack")->Click();
  EXPECT_TRUE(Closing());
}

TEST_F(UnlimMapTest, TheShotOfALocationReplacesItsFirstLetterAndDropsTheExtension) {
  EXPECT_EQ(TMapUnlimHOScreen::LocShotURL("Harbour.loc"), "UI\\MapScreen\\LocShots\\0arbour.png");
  EXPECT_EQ(TMapUnlimHOScreen::GetLocCaption("Missing.loc"), "");
  EXPECT_EQ(TMapUnlimHOScreen::WidgetToLocURL(nullptr), "");
}

// --- The demo's texts ---------------------------------------------------------------------------

// The dictionary keys a text names ("$Key$").
void CollectKeys(const std::string& Text, std::set<std::string>& Keys) {
  // Takes the text between each pair of dollar signs and resumes after the closing one, so
  // "$a$$b$" gives a and b, and a last unpaired $ is ignored.
  for (size_t Open = Text.find('$'); Open != std::string::npos;) {
    const size_t Close = Text.find('$', Open + 1);
    if (Close == std::string::npos) {
      break;
    }
    Keys.insert(Text.substr(Open + 1, Close - Open - 1));
    Open = Text.find('$', Close + 1);
  }
}

// Reads labels' data and buttons' captions, then goes through the children of every widget.
void CollectWidgetKeys(const TGWidget* W, std::set<std::string>& Keys) {
  if (auto* L = TryObjectCast<TGLabel>(W)) {
    CollectKeys(L->Data(), Keys);
  } else if (auto* B = TryObjectCast<TGButton>(W)) {
    CollectKeys(B->Caption(), Keys);
  }
  for (const TGWidget* Child : W->Children()) {
    CollectWidgetKeys(Child, Keys);
  }
}

TEST_F(UnlimMapTest, EveryTextOfTheMapsIsInTheDictionary) {
  TGObjectPtr<TGLangDictionary> Dictionary(new TGLangDictionary(nullptr));
  // The demo's dictionary file, read directly, gives the set of known keys.
  TGFileStream Csv(std::string(HOE_CONTENT) + "/Dictionary.csv", fmOpenRead);
  Dictionary->Load(Csv);
  std::set<std::string> Known;
  for (int I = 0; I < Dictionary->GetCount(); ++I) {
    Known.insert(Dictionary->GetKey(I));
  }
  std::set<std::string> Keys;
  Open();
  OpenUnlim();
  CollectWidgetKeys(Map.get(), Keys);
  CollectWidgetKeys(Unlim.get(), Keys);
  for (const char* Tool : TMapScreen::CToolsName) {
    const std::string Path = Tool;
    // Takes the name after the last backslash; with no backslash, rfind returns npos, and npos + 1
    // wraps to 0, so the whole path is used.
    CollectKeys(TMapScreen::GetToolCaption(Path.substr(Path.rfind('\\') + 1)), Keys);
  }
  CollectKeys(TMapScreen::GetToolCaption("Other"), Keys);
  // Format strings are added as written, since the screens fill them in before showing them, as
  // "Page 1" shows.
  CollectKeys("$Page %d$$Record Score: %s$$Record Time: %s$", Keys);
  // A lower bound on the keys found, so a collection that found almost nothing fails instead of
  // passing trivially.
  EXPECT_GE(Keys.size(), 25u);
  for (const std::string& Key : Keys) {
    EXPECT_TRUE(Known.count(Key)) << Key;
  }
}

} // namespace
