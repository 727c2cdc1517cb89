// The museum over the demo content: the pieces placed there appear, the buttons lead from hall
// to hall, a piece clicked tells about itself in the guide's bubble (kept up when clicked again,
// replaced after hiding by another piece's), and the museum's music and game state.
#include "CompletionScreensTest.h"
#include "Screens/Play/UInfoBubble.h"
#include "Screens/Play/UMuseumScreen.h"
#include "animation/UGLivePicture.h"
#include "animation/UGLiveText.h"
#include "base/UGStrUtils.h"
#include "media/UCollections.h"
#include "player/UPlayer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fixture keeps the museum screen in Museum; its helpers look widgets up by
// backslash-separated path from the screen's root and read what the guide's bubble shows.
class MuseumTest : public CompletionScreensTest {
protected:
  // The screen is freed before the base teardown runs. The static CameFromGame is cleared here as
  // well, so a test that sets it cannot carry it into the next test.
  void TearDown() override {
    Museum.reset();
    TMuseumScreen::CameFromGame = false;
    CompletionScreensTest::TearDown();
  }
  // Each call replaces any earlier screen and makes the new one the host's top window. Its fade
  // value is set straight to 255 rather than played up, so tests can act at once.
  TMuseumScreen* Open() {
    Museum.reset(New<TMuseumScreen>());
    Host.Top = Museum.get();
    Museum->SetFadeValue(255);
    return Museum.get();
  }
  TGWidget* W(const std::string& Path) const { return Museum->FindWidget(Path); }
  TGWidget* Bubble() const { return W(TMuseumScreen::CBubbleURL); }
  // The text is the first wide-string value of the bubble animation's text channel. When there is
  // no animation, or that channel is not a live text, the result is "(no text)", so a failed
  // expectation prints something readable.
  std::string BubbleText() const {
    TGAnimation* A = PictureAnimation(Bubble());
    auto* Text = A ? TryObjectCast<TGLiveText>(A->Channels(TInfoBubble::CTextChannel)) : nullptr;
    return Text ? Text->Data()->GetWideStringValue(0) : "(no text)";
  }
  // Works like BubbleText, but on the picture channel: the URL of its first resource, or "(no
  // shot)" when any link in that chain is missing.
  std::string BubbleShot() const {
    TGAnimation* A = PictureAnimation(Bubble());
    auto* Shot =
        A ? TryObjectCast<TGLivePicture>(A->Channels(TInfoBubble::CPictureChannel)) : nullptr;
    TGResource* R = Shot ? Shot->Gfx()->GetResValue(0) : nullptr;
    return R ? R->URL() : "(no shot)";
  }
  // Adds the piece to the player's museum collection. Every test here places its pieces before
  // Open builds the screen.
  void Place(const char* ID) { World.Player->MuseumItems()->AddItem(ID); }

  TGObjectPtr<TMuseumScreen> Museum;
};

TEST_F(MuseumTest, OnlyThePiecesPlacedThereShow) {
  Place("Pearl");
  Place("Spyglass");
  Open();
  // Of the four pieces checked, only Pearl and Spyglass were placed, so only those two show.
  EXPECT_TRUE(W("MainHall\\ItemsMainHall\\Pearl")->Visible());
  EXPECT_FALSE(W("MainHall\\ItemsMainHall\\Compass")->Visible());
  EXPECT_FALSE(W("EastWing\\ItemsEastWing\\Map")->Visible());
  EXPECT_TRUE(W("WestWing\\ItemsWestWing\\Spyglass")->Visible());
  // Every piece of the window is one of Museum.cfg and takes clicks on its pixels.
  for (const char* Path : {"MainHall\\ItemsMainHall\\Pearl", "EastWing\\ItemsEastWing\\Lantern",
                           "WestWing\\ItemsWestWing\\Logbook"}) {
    auto* Piece = TryObjectCast<TGPicture>(W(Path));
    ASSERT_TRUE(Piece) << Path;
    EXPECT_TRUE(Museum->FindItem(Piece->Name())) << Path;
    EXPECT_TRUE(Piece->HitTest() && Piece->AllowMouse()) << Path;
  }
  // FindItem finds only the names of the item list; this name is not among them, so it finds
  // nothing.
  EXPECT_FALSE(Museum->FindItem("Pedestal1"));
}

TEST_F(MuseumTest, TheButtonsLeadFromHallToHall) {
  Open();
  // A few frames pass before the first click, as in each test here that clicks.
  Play(Museum.get(), 40);
  Click(Museum.get(), W("MainHall\\BtnEastWing"));
  // 400 ms lets the switch from hall to hall play out before visibility is checked.
  Play(Museum.get(), 400);
  EXPECT_FALSE(W("MainHall")->Visible());
  EXPECT_TRUE(W("EastWing")->Visible());
  Click(Museum.get(), W("EastWing\\BtnMainHall2"));
  Play(Museum.get(), 400);
  EXPECT_TRUE(W("MainHall")->Visible());
  EXPECT_FALSE(W("EastWing")->Visible());
  Click(Museum.get(), W("MainHall\\BtnWestWing2"));
  Play(Museum.get(), 400);
  EXPECT_TRUE(W("WestWing")->Visible());
  Click(Museum.get(), W("WestWing\\BtnMainHall"));
  Play(Museum.get(), 400);
  EXPECT_TRUE(W("MainHall")->Visible());
  EXPECT_FALSE(W("WestWing")->Visible());

  Click(Museum.get(), W("MainHall\\BtnExit"));
  // The exit button starts the fade-out at once, with no frame in between; 1000 ms later the
  // screen is gone.
  EXPECT_EQ(Museum->FadeState(), fwsFadeOut);
  Play(Museum.get(), 1000);
  EXPECT_FALSE(Museum->Visible());
}

TEST_F(MuseumTest, APieceTellsAboutItselfForTwoSeconds) {
  Place("Pearl");
  Open();
  Play(Museum.get(), 40);
  Click(Museum.get(), W("MainHall\\ItemsMainHall\\Pearl"));
  Play(Museum.get(), 40);
  EXPECT_TRUE(Bubble()->Visible());
  // The text is the piece's name key, a CR LF, then its description key.
  EXPECT_EQ(BubbleText(), "$MuseumPearlName$\r\n$MuseumPearl$");
  EXPECT_TRUE(SameText(BubbleShot(), "UI\\MapScreen\\LocShots\\MuseumPearl.png")) << BubbleShot();
  // 2600 ms is past the two seconds the bubble stays up and also past its hiding.
  Play(Museum.get(), 2600);
  EXPECT_FALSE(Bubble()->Visible());
}

TEST_F(MuseumTest, TheSamePieceAgainKeepsTheBubbleUp) {
  Place("Pearl");
  Open();
  Play(Museum.get(), 40);
  Click(Museum.get(), W("MainHall\\ItemsMainHall\\Pearl"));
  Play(Museum.get(), 1500);
  Click(Museum.get(), W("MainHall\\ItemsMainHall\\Pearl"));
  bool Hid = false;
  // 90 updates of 20 ms. Every frame checks that the bubble never starts hiding, so the second
  // click restarted its two seconds instead of letting the first run out.
  for (int T = 0; T < 1800; T += 20) {
    Museum->UpdateTree(0.02f);
    Hid = Hid || Bubble()->State() == wsHiding || !Bubble()->Visible();
  }
  EXPECT_FALSE(Hid); // 3.3 s after the first click, still up
  // 1.8 s plus 0.8 s after the second click is past two seconds, so the bubble is gone.
  Play(Museum.get(), 800);
  EXPECT_FALSE(Bubble()->Visible());
}

TEST_F(MuseumTest, AnotherPieceHidesTheBubbleFirst) {
  Place("Pearl");
  Place("Compass");
  Open();
  Play(Museum.get(), 40);
  Click(Museum.get(), W("MainHall\\ItemsMainHall\\Pearl"));
  Play(Museum.get(), 400);
  Click(Museum.get(), W("MainHall\\ItemsMainHall\\Compass"));
  // One frame after the second click, the old bubble is hiding and still carries the Pearl text.
  Play(Museum.get(), 20);
  EXPECT_EQ(Bubble()->State(), wsHiding);
  EXPECT_EQ(BubbleText(), "$MuseumPearlName$\r\n$MuseumPearl$"); // not yet
  // After 400 ms more, the hiding has finished and the bubble is back up with the Compass text.
  Play(Museum.get(), 400);
  EXPECT_TRUE(Bubble()->Visible());
  EXPECT_EQ(BubbleText(), "$MuseumCompassName$\r\n$MuseumCompass$");
  // A click on the bubble puts it away.
  Play(Museum.get(), 300);
  Click(Museum.get(), Bubble());
  Play(Museum.get(), 300);
  EXPECT_FALSE(Bubble()->Visible());
}

TEST_F(MuseumTest, BubbleWithoutAnimationOrPictureStaysQuiet) {
  TGObjectPtr<TGPicture> Plain(New<TGPicture>());
  Plain->SetVisible(false);
  // A bubble with no animation, over a plain hidden picture. Show must still make the widget
  // visible even though the shot does not exist.
  TGObjectPtr<TInfoBubble> B(new TInfoBubble(nullptr, Plain.get()));
  B->Show("NoSuchShot.png", "A$ENTER$B");
  B->Update(0.02f);
  EXPECT_TRUE(Plain->Visible());
  Plain.reset(); // the bubble forgets a widget freed before it
  B->Update(0.02f);
  // After the picture is freed, the next Update clears the bubble's widget to null.
  EXPECT_EQ(B->Widget(), nullptr);
  // Each $ENTER$ becomes CR LF, the trailing one too.
  EXPECT_EQ(TInfoBubble::ExpandLineBreaks("A$ENTER$B$ENTER$"), "A\r\nB\r\n");
}

TEST_F(MuseumTest, FromTheGameItPlaysItsMusicAndHoldsTheMuseumState) {
  Open();
  // Opening the screen puts the player into gsMuseumScreen, and freeing it leaves that state.
  EXPECT_EQ(World.Player->GameState(), gsMuseumScreen);
  EXPECT_TRUE(MusicURL().empty()) << MusicURL(); // from the menus: no music of its own
  Museum.reset();
  EXPECT_NE(World.Player->GameState(), gsMuseumScreen);

  TMuseumScreen::CameFromGame = true;
  Open();
  ASSERT_TRUE(SameText(MusicURL(), TMuseumScreen::CMusicURL)) << MusicURL();
  // The music state is taken while the screen lives, so its slide can be checked after the screen
  // is freed.
  TGAudioState* Music = AD->CurrentMusicState();
  EXPECT_TRUE(Music->Looped());
  Museum.reset();
  // Freeing the screen starts a volume slide on the looped music and clears CameFromGame.
  EXPECT_TRUE(Music->GetSlideType().Contains(stVolume));
  EXPECT_FALSE(TMuseumScreen::CameFromGame);
}

TEST_F(MuseumTest, AConfirmedQuitClosesTheMuseum) {
  // At frame 40 the host raises the application's closing flag, standing for a quit request while
  // the museum runs.
  Host.OnFrame = [](TGWindow*, int Frame) {
    if (Frame == 40) {
      AppIsClosing = true;
    }
  };
  ConfirmQuitting();
  // ShowMuseum runs the screen until the host ends. It must end within 300 frames, and afterwards
  // the application can no longer call the close off.
  TMuseumScreen::ShowMuseum();
  EXPECT_TRUE(Host.Ended);
  EXPECT_LT(Host.Frames, 300);
  EXPECT_FALSE(AppCanUnclose);
}

} // namespace
