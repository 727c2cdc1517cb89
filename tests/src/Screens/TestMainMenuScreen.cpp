// The main menu over the demo's window file, in the test process: profiles in a scratch data
// folder, the working folder a scratch folder of its own (configuration flags, the link file),
// frames of 20 ms and the mouse of a host of the test's own. The game and the screens the menu
// opens are recorded instead of run.
#include "HeadlessDevice.h"
#include "LocationWorld.h"
#include "MouseInput.h"
#include "Screens/Menus/UMainMenuScreen.h"
#include "Screens/Menus/UPlayerNames.h"
#include "TempDir.h"
#include "TestWindowHost.h"
#include "animation/UGAnimation.h"
#include "app/UGApp.h"
#include "audio/UGAudio.h"
#include "base/UGDateTime.h"
#include "io/UGStream.h"
#include "platform/UAudioMixer.h"
#include "player/UGameData.h"
#include "player/UPlayer.h"
#include "ports/UPlayScreen.h"
#include "resources/UGLangDictionary.h"
#include "widgets/UGButton.h"
#include "widgets/UGCheckBox.h"
#include "widgets/UGEditBox.h"
#include "widgets/UGLabel.h"
#include "widgets/UGProgressBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The menu with its game and screens recorded.
class TRecordingMenu : public TMainMenuScreen {
  G_CLASS(TRecordingMenu, TMainMenuScreen)
  explicit TRecordingMenu(TGObject* AOwner = nullptr)
      : TMainMenuScreen(AOwner) {}
  // Each RunGame or OpenScreen call appends one entry, in order: "Game", or "Screen " followed by
  // the action's integer value. Tests compare the whole sequence, for example {"Game", "Game",
  // "Screen 2"}.
  std::vector<std::string> Calls;
  // The title music's URL when the game ran ("" for none).
  std::string MusicDuringGame = "-";

protected:
  // Records the game instead of running it, so control comes straight back to the menu. It also
  // notes which music is playing at that moment, which lets a test show that the game starts
  // before the title music.
  void RunGame() override {
    Calls.push_back("Game");
    // AD is checked first because a test may run with no audio device. With no device or no
    // current music the value becomes "", replacing the "-" that marks a game that never ran.
    MusicDuringGame = AD && AD->CurrentMusic() ? AD->CurrentMusic()->URL() : "";
  }
  // Records the screen reached after a fade instead of opening it. The action is cast to int, so
  // the record reads like "Screen 5" for the treasure-hunt button.
  void OpenScreen(TAfterFadeAction Action) override {
    Calls.push_back("Screen " + std::to_string(static_cast<int>(Action)));
  }
};
// Pairs with the G_CLASS line inside the class body. The fixture creates the menu through
// New<TRecordingMenu>().
G_IMPLEMENT_CLASS(TRecordingMenu)

// Replaces one translation of the current language while it lives.
class TTranslation {
public:
  // Reads the current text through the "$Key$" form and keeps it in FWas before loading the
  // replacement, so the destructor can put back exactly what was there. FWas is computed from Key,
  // not FKey, and the members are initialized in declaration order anyway.
  TTranslation(const std::string& Key, const std::string& Text)
      : FKey(Key)
      , FWas(LangDictionary().GetString("$" + Key + "$")) {
    Set(Text);
  }
  // Scoped restore: a test wraps a TTranslation in a block so the change ends at the closing
  // brace. The lock-note test does this twice in a row.
  ~TTranslation() { Set(FWas); }

private:
  // Loads a one-row CSV whose header names the ENG column, so the replacement lands in that column
  // for this key. Keys and texts here contain no ';' or line breaks, which keeps the row well
  // formed.
  void Set(const std::string& Text) {
    TGMemoryStream Csv{"Caption;ENG\n" + FKey + ";" + Text + "\n"};
    LangDictionary().Load(Csv);
  }
  // The bare key, without the $ marks that GetString is asked with.
  std::string FKey;
  // The text in place before the replacement; the destructor restores it.
  std::string FWas;
};

// Each test runs in a scratch working folder, with a clock that gains an hour per read and the
// demo content started. The global app flags are reset on both sides, so one test's quit request
// cannot leak into the next.
class MainMenuTest : public THeadlessSceneTest {
protected:
  // The working folder is switched before the configs folder and flag file are created, so they
  // land in the scratch folder and not the real current directory.
  void SetUp() override {
    THeadlessSceneTest::SetUp();
    Was = fs::current_path();
    fs::current_path(Work.Path());
    fs::create_directories("configs");
    // An empty file is enough here: the temporary ofstream creates it and closes it at the end of
    // the statement.
    std::ofstream("configs/NoSplash.cnf");
    // Each date read adds 1/24 of a day to Now and returns the new value, so the first read gives
    // Now plus one hour and later reads never repeat.
    SetDateTimeSource([this] { return Now += 1.0 / 24; });
    World.Start(HOE_CONTENT, false);
    SetPlayScreen(nullptr); // the menu runs with no play screen
    // These three globals are reset again in TearDown. The quit tests set AppIsClosing and
    // AppCanUnclose directly.
    AfterFadeAction = afaNone;
    AppIsClosing = false;
    AppCanUnclose = true;
  }
  // Undoes SetUp in reverse order. The menu goes before the game data it reads, both go before the
  // world stops, and the working folder is restored just before the base teardown.
  void TearDown() override {
    Menu.reset();
    Data.reset();
    World.Stop();
    // Dropping the source returns date reads to the default clock for later tests.
    SetDateTimeSource(nullptr);
    AfterFadeAction = afaNone;
    AppIsClosing = false;
    AppCanUnclose = true;
    fs::current_path(Was);
    THeadlessSceneTest::TearDown();
  }

  // Profiles of these names on the disk, read back as a start-up reads them (none: the start
  // makes the blank default profile "Zarnika").
  void Start(const std::vector<std::string>& Names) {
    // Creates the game data over the scratch data folder and writes a blank profile file for each
    // name. Initialize then reads them back from disk as a start-up would.
    Data.reset(new TGameData(nullptr, Folder.Str()));
    for (const std::string& Name : Names) {
      // The TGObjectPtr temporary takes the created player and frees it at the end of the
      // statement; only the profile file it wrote is needed.
      TGObjectPtr<TPlayer>(TPlayer::CreateBlank(nullptr, Name, Data->GetProfilesFolder()));
    }
    // With an empty name list, this is where the blank default profile appears, which the
    // default-profile quit tests rely on.
    Data->Initialize();
    // Makes the first listed profile current; a test may pick another right after Start.
    Data->SelectPlayer(0);
  }
  // The menu after its first frame.
  void Open() {
    // Calling Open again replaces the menu and releases the old one. The link-file test uses this
    // to make the menu read the folder afresh.
    Menu.reset(New<TRecordingMenu>());
    // The host reports the mouse to this menu; MoveTo and DragTo write Host.Mouse before each
    // MouseMove.
    Host.Top = Menu.get();
    // One frame runs the menu's first-frame work, such as starting a blank profile's game at once.
    Play(20);
  }
  void Play(int Milliseconds) {
    // Steps in whole 20 ms frames, rounding up: Play(30) runs two frames (T=0 and T=20), and
    // Play(0) runs none.
    for (int T = 0; T < Milliseconds; T += 20) {
      Menu->UpdateTree(0.02f);
    }
  }
  TGWidget* W(const std::string& Path) {
    TGWidget* Widget = Menu->FindWidget(Path);
    // Uses EXPECT rather than ASSERT, so a missing path is reported by name and null is returned
    // to the caller.
    EXPECT_TRUE(Widget) << Path;
    return Widget;
  }
  template <class T>
  T* As(const std::string& Path) {
    // The cast states the test's belief about the widget's class; the window-file test checks each
    // path's class on its own.
    return ObjectCast<T>(W(Path));
  }
  void MoveTo(const TGWidget* Widget) {
    const TGRectFloat R = Widget->ScreenRect();
    // Puts the mouse at the rounded-down middle of the widget's screen rectangle. For example,
    // Left 100 and Right 151 give X 125.
    Host.Mouse = {static_cast<int>(std::floor((R.Left + R.Right) / 2)),
                  static_cast<int>(std::floor((R.Top + R.Bottom) / 2))};
    // MouseMove takes no position, so the host's mouse is set first. A frame then follows for
    // hover effects.
    Menu->MouseMove();
    Play(20);
  }
  // A click in the middle of the widget, then the panels' effects.
  void Click(const std::string& Path) {
    TGWidget* Widget = W(Path);
    // ASSERT in a void helper only returns from Click, so the test goes on, but it keeps MoveTo
    // from using a null widget.
    ASSERT_TRUE(Widget);
    MoveTo(Widget);
    Menu->MouseDown(AtMouse(mbLeft));
    Menu->MouseUp(AtMouse(mbLeft));
    // The 400 ms let the panel transitions finish before the next step. The menu ignores input
    // during them, as the Escape test shows.
    Play(400);
  }
  void Key(uint16_t Code) {
    Menu->KeyDown(Code);
    // Waits the same 400 ms as Click, so a panel change started by the key is complete.
    Play(400);
  }
  void Type(const std::u32string& Text) {
    // Each code point goes through KeyPress, where the name filter acts; one frame afterwards lets
    // the refusal label update.
    for (char32_t C : Text) {
      Menu->KeyPress(C);
    }
    Play(20);
  }
  // Lists names in the game data's order, including a hidden default profile, so slot captions can
  // be matched against list positions.
  std::vector<std::string> Names() const {
    std::vector<std::string> Out;
    for (int I = 0; I < Data->Players()->GetCount(); ++I) {
      Out.push_back(Data->Players()->Items(I)->Name());
    }
    return Out;
  }
  // The profile as its file now holds it.
  TGObjectPtr<TPlayer> OnDisk(const TPlayer* P) {
    // Builds a fresh player from the profile file, so tests see what was saved rather than the
    // in-memory CurrentPlayer.
    return TGObjectPtr<TPlayer>(TPlayer::CreateFromProfile(nullptr, P->ProfileFileName()));
  }
  // Checks the widget's own flag, not whether its parents show; the options-button test uses
  // GlobalVisible for that.
  bool Shown(const std::string& Path) { return W(Path)->Visible(); }
  TMainMenuStates State() const { return Menu->MenuState(); }

  // The working folder before SetUp, restored in TearDown.
  fs::path Was;
  // Scratch working folder; the configs folder and the link file are written relative to it.
  TTempDir Work{"hoe-menu-work"};
  TTempDir Folder{"hoe-menu-data"};
  // Start value for the fake clock; each read moves it on by an hour.
  TGDateTime Now = EncodeDateTime(2026, 12, 10, 9, 0, 0);
  TLocationWorld World;
  TGObjectPtr<TGameData> Data;
  TTestWindowHost Host;
  // Declared last, so it is destroyed first even without TearDown's reset, before the host that
  // points at it and the data it reads.
  TGObjectPtr<TRecordingMenu> Menu;
};

// --- Profiles ----------------------------------------------------------------------------------

TEST_F(MainMenuTest, DeletingTheOnlyProfileLeavesAHiddenBlankDefaultThatANewProfileReplaces) {
  Start({"Ada"});
  Open();
  // The welcome panel's change button opens the profile list. The state is a set of flags and is
  // compared whole.
  Click("Menu\\Welcome\\BtnChange");
  EXPECT_EQ(State(), MenuStates({mmsProfiles}));
  Click("Menu\\Profiles\\Select\\BtnDelete");
  EXPECT_EQ(State(), MenuStates({mmsProfiles, mmsPlayerDeletion}));
  // Confirming removes the only named profile. The data falls back to the blank default, which no
  // slot shows.
  Click("Menu\\Profiles\\Confirm\\BtnYes");
  EXPECT_EQ(State(), MenuStates({mmsProfiles}));
  ASSERT_EQ(Names(), std::vector<std::string>{"Zarnika"});
  EXPECT_TRUE(CurrentPlayer->DefaultProfile());
  EXPECT_FALSE(Menu->ShowDefaultProfile());
  // All four slots stay hidden because the only profile left is the default one.
  for (int N = 1; N <= 4; ++N) {
    EXPECT_FALSE(Shown("Menu\\Profiles\\Select\\Name" + std::to_string(N))) << N;
  }
  EXPECT_TRUE(W("Menu\\Profiles\\Select\\BtnNew")->Enabled());
  // Delete is off because no listed profile remains to delete.
  EXPECT_FALSE(W("Menu\\Profiles\\Select\\BtnDelete")->Enabled());
  EXPECT_EQ(As<TGLabel>("Menu\\Welcome\\Name")->Data(), "Welcome, Zarnika!");

  // The hidden profile's own name is free for the new one, which takes its place.
  const std::string HiddenFile = CurrentPlayer->ProfileFileName();
  // A new profile that takes the hidden default's name replaces it. The list still has one entry,
  // but with a new file, and the old file is gone.
  Click("Menu\\Profiles\\Select\\BtnNew");
  EXPECT_TRUE(Menu->MenuState().Contains(mmsPlayerNameEnter));
  Type(U"Zarnika");
  EXPECT_EQ(As<TGEditBox>("Menu\\Profiles\\New\\EditBox")->Data(), "Zarnika");
  EXPECT_TRUE(W("Menu\\Profiles\\New\\BtnOk")->Enabled());
  Click("Menu\\Profiles\\New\\BtnOk");
  EXPECT_EQ(State(), MenuStates({mmsProfiles}));
  ASSERT_EQ(Names(), std::vector<std::string>{"Zarnika"});
  EXPECT_FALSE(CurrentPlayer->DefaultProfile());
  EXPECT_NE(CurrentPlayer->ProfileFileName(), HiddenFile);
  EXPECT_FALSE(fs::exists(HiddenFile));
  EXPECT_TRUE(Shown("Menu\\Profiles\\Select\\Name1"));
  EXPECT_EQ(As<TGButton>("Menu\\Profiles\\Select\\Name1")->Caption(), "Zarnika");
  // One graphic on a slot marks it as the current profile; the next test shows the other slots
  // have none.
  EXPECT_EQ(W("Menu\\Profiles\\Select\\Name1")->Graphics()->Count(), 1);
}

TEST_F(MainMenuTest, FourListedProfilesDisableNewAndTheCurrentOneIsMarked) {
  // Four named profiles fill every slot, so New turns off.
  Start({"Ada", "Bo", "Cy", "Di"});
  Data->SelectPlayer(2);
  Open();
  Click("Menu\\Welcome\\BtnChange");
  for (int N = 1; N <= 4; ++N) {
    const std::string Slot = "Menu\\Profiles\\Select\\Name" + std::to_string(N);
    EXPECT_TRUE(Shown(Slot));
    EXPECT_EQ(As<TGButton>(Slot)->Caption(), Names()[static_cast<size_t>(N - 1)]);
    // The marker is on N == 3 because SelectPlayer(2) picked list index 2.
    EXPECT_EQ(W(Slot)->Graphics()->Count(), N == 3 ? 1 : 0) << N;
  }
  EXPECT_FALSE(W("Menu\\Profiles\\Select\\BtnNew")->Enabled());
  EXPECT_TRUE(W("Menu\\Profiles\\Select\\BtnDelete")->Enabled());

  // A click selects the slot's profile; a double click also closes the list.
  Click("Menu\\Profiles\\Select\\Name4");
  EXPECT_EQ(CurrentPlayer->Name(), "Di");
  EXPECT_EQ(W("Menu\\Profiles\\Select\\Name4")->Graphics()->Count(), 1);
  EXPECT_EQ(W("Menu\\Profiles\\Select\\Name3")->Graphics()->Count(), 0);
  EXPECT_EQ(As<TGLabel>("Menu\\Welcome\\Name")->Data(), "Welcome, Di!");
  // The double click comes with no MouseDown and lands where the host's mouse was moved. It
  // selects the profile and also closes the list.
  MoveTo(W("Menu\\Profiles\\Select\\Name1"));
  Menu->DblClick();
  Play(400);
  EXPECT_EQ(CurrentPlayer->Name(), "Ada");
  EXPECT_EQ(State(), MenuStates({mmsMainMenu}));
}

TEST_F(MainMenuTest, ASlotSelectsTheProfileItShowsWhenTheHiddenDefaultIsSkipped) {
  Start({"Zarnika", "Spare", "Ada"});
  Data->Players()->Items(0)->SetDefaultProfile(true);
  // Two profiles are flagged as defaults. Zarnika is current as index 0.
  Data->Players()->Items(1)->SetDefaultProfile(true);
  Open();
  // Deleting the current default profile hides the other default one.
  Click("Menu\\Welcome\\BtnChange");
  Click("Menu\\Profiles\\Select\\BtnDelete");
  // Deleting Zarnika leaves Spare as the remaining default. The list holds Spare and Ada, but only
  // Ada gets a slot.
  Click("Menu\\Profiles\\Confirm\\BtnYes");
  ASSERT_EQ(Names(), (std::vector<std::string>{"Spare", "Ada"}));
  EXPECT_EQ(As<TGButton>("Menu\\Profiles\\Select\\Name1")->Caption(), "Ada");
  EXPECT_FALSE(Shown("Menu\\Profiles\\Select\\Name2"));
  // Slot 1 must map to list index 1, skipping the hidden entry, to reach Ada.
  Click("Menu\\Profiles\\Select\\Name1");
  EXPECT_EQ(CurrentPlayer->Name(), "Ada");
}

TEST_F(MainMenuTest, ANamesakeInAnotherLetterCaseIsRefused) {
  // The stored name starts with a non-ASCII letter, so the comparison has to fold case beyond
  // ASCII.
  Start({"Ärger"});
  Open();
  Click("Menu\\Welcome\\BtnChange");
  Click("Menu\\Profiles\\Select\\BtnNew");
  Type(U"ärger");
  // The name differs only in letter case, so OK stays off.
  EXPECT_FALSE(W("Menu\\Profiles\\New\\BtnOk")->Enabled());
  EXPECT_FALSE(Menu->CheckPlayerName("ÄRGER"));
  // Return applies the same name check as the OK button.
  Key(VK_RETURN); // refused like the button
  EXPECT_TRUE(Menu->MenuState().Contains(mmsPlayerNameEnter));
  // Appending a letter makes "ärgern", a distinct name, so OK turns on and Return creates it.
  Type(U"n");
  EXPECT_TRUE(W("Menu\\Profiles\\New\\BtnOk")->Enabled());
  Key(VK_RETURN);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ärger", "ärgern"}));
  EXPECT_EQ(CurrentPlayer->Name(), "ärgern");
}

TEST_F(MainMenuTest, ANameOfNothingAllowedCreatesNoProfileAndCancelNeither) {
  Start({"Ada"});
  Open();
  Click("Menu\\Welcome\\BtnChange");
  Click("Menu\\Profiles\\Select\\BtnNew");
  // Neither character is allowed, so the box stays empty.
  Type(U"!?");
  EXPECT_EQ(As<TGEditBox>("Menu\\Profiles\\New\\EditBox")->Data(), "");
  // OK with an empty box returns to the list without creating a profile.
  Click("Menu\\Profiles\\New\\BtnOk");
  EXPECT_EQ(State(), MenuStates({mmsProfiles}));
  EXPECT_TRUE(Shown("Menu\\Profiles\\Select"));
  Click("Menu\\Profiles\\Select\\BtnNew");
  Type(U"Bo");
  // Escape in the name panel cancels like Cancel: nothing is created and the current profile
  // stays.
  Key(VK_ESCAPE);
  EXPECT_EQ(State(), MenuStates({mmsProfiles}));
  EXPECT_EQ(Names(), std::vector<std::string>{"Ada"});
  EXPECT_EQ(CurrentPlayer->Name(), "Ada");
}

TEST_F(MainMenuTest, DollarAndHashAreNeverAcceptedEvenWhenTheLanguageAllowsThem) {
  // The allowed characters are the translation of the alphabet key. Here the language allows only
  // a, b, $ and #.
  TTranslation Allowed("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890_", "ab$#");
  Start({"Ada"});
  Open();
  Click("Menu\\Welcome\\BtnChange");
  Click("Menu\\Profiles\\Select\\BtnNew");
  // c is not allowed, and $ and # are dropped despite the translation, leaving "ab".
  Type(U"a$b#c");
  EXPECT_EQ(As<TGEditBox>("Menu\\Profiles\\New\\EditBox")->Data(), "ab");
  // The same filter applies to a whole string: "$a#b$" loses its marks. The default "x" is not
  // used because something is left.
  EXPECT_EQ(UserCorrectName("$a#b$", "x"), "ab");
  char32_t C = U'$';
  bool Allow = true;
  // Allow goes in as true, and the key handler clears it for $ before the box would insert the
  // character.
  Menu->ProfilesEditBoxKeyDown(C, Allow);
  EXPECT_FALSE(Allow);
}

// A character that is not taken says why under the field, until the next one that is.
TEST_F(MainMenuTest, ARefusedCharacterSaysWhy) {
  Start({"Ada"});
  Open();
  Click("Menu\\Welcome\\BtnChange");
  Click("Menu\\Profiles\\Select\\BtnNew");
  // The label path and its text are constants of the menu class, so the test does not depend on
  // the window's wording.
  auto* Refused = As<TGLabel>(TMainMenuScreen::CNameRefusedPath);
  EXPECT_EQ(Refused->Data(), "");
  Type(U"Jo!");
  // The '!' is refused and the label gives the reason, while "Jo" stays in the box.
  EXPECT_EQ(Refused->Data(), TMainMenuScreen::CNameRefusedText);
  EXPECT_EQ(As<TGEditBox>("Menu\\Profiles\\New\\EditBox")->Data(), "Jo");
  Type(U"e");
  // The next accepted character clears the message.
  EXPECT_EQ(Refused->Data(), "");
}

// --- Names ---------------------------------------------------------------------------------------

TEST(PlayerNames, CorrectNameKeepsAllowedCharactersInOrderOrGivesTheDefault) {
  // Disallowed characters are removed and the order is kept: "a-b c!d" becomes "abcd".
  EXPECT_EQ(CorrectName("a-b c!d", U"abcd", "X"), "abcd");
  // Only É, i and s are allowed, so "Élise" keeps those three in order.
  EXPECT_EQ(CorrectName("Élise", U"Éis", "X"), "Éis");
  // When nothing is left, the default comes back unchanged, dollar marks included.
  EXPECT_EQ(CorrectName("!!", U"abc", "$Zarnika$"), "$Zarnika$");
  // The literal is split so that b is not read as part of the \xFF escape. A lone 0xFF byte is not
  // valid UTF-8 and is dropped.
  EXPECT_EQ(CorrectName("a\xFF"
                        "b",
                        U"ab", "X"),
            "ab"); // a broken byte is dropped
  // Spaces stand between words only.
  EXPECT_EQ(CorrectName("  Jo  Ann ", U"JoAn ", "X"), "Jo  Ann");
  // A name of spaces only trims to nothing, so the default is returned.
  EXPECT_EQ(CorrectName("   ", U" ", "X"), "X");
}

// The demo's languages take names such as "Anne-Marie O'Neil": spaces, apostrophes and hyphens
// are letters of a name.
TEST(PlayerNames, TheDemoTakesSpacesApostrophesAndHyphens) {
  TGMemoryStream Csv;
  // Loads the demo's real dictionary, so each language's own allowed set is tested.
  Csv.LoadFromFile(std::string(HOE_CONTENT) + "/Dictionary.csv");
  LangDictionary().Load(Csv);
  for (const char* Language : {"ENG", "FRA"}) {
    LangDictionary().SetCurrentLanguage(Language);
    // Each language's allowed set is looked up by the alphabet key with $ marks.
    SetCorrectChars(LangDictionary().GetString(
        "$ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890_$"));
    EXPECT_EQ(UserCorrectName("Anne-Marie O'Neil", "X"), "Anne-Marie O'Neil") << Language;
  }
  // Restores the global state: no allowed-set override, an empty dictionary and English, so later
  // tests start as before.
  SetCorrectChars("");
  LangDictionary().Clear();
  LangDictionary().SetCurrentLanguage("ENG");
}

TEST(PlayerNames, CaseFoldingComparesWholeUnicodeNames) {
  EXPECT_TRUE(SameNameIgnoringCase("Ärger", "äRGER"));
  // Full Unicode case folding turns ß into ss, so these names match even though their lengths
  // differ.
  EXPECT_TRUE(SameNameIgnoringCase("Straße", "STRASSE"));
  EXPECT_FALSE(SameNameIgnoringCase("Ada", "Adam"));
  // Accents are not stripped: Ä and A are different letters.
  EXPECT_FALSE(SameNameIgnoringCase("Ärger", "Arger"));
}

// --- Options -------------------------------------------------------------------------------------

TEST_F(MainMenuTest, ArrowsStepTheVolumeByFiveAndStopAtTheEnds) {
  Start({"Ada"});
  Open();
  Click("Menu\\Main\\BtnOptions");
  EXPECT_EQ(State(), MenuStates({mmsOptions}));
  auto* Bar = As<TGProgressBar>("Menu\\Options\\Music\\ProgressBar");
  // A new profile's music volume starts at 80.
  EXPECT_EQ(Bar->Position(), 80);
  // Four steps of 5 reach 100; the fifth click is held at the top.
  for (int I = 0; I < 5; ++I) {
    Click("Menu\\Options\\Music\\Right");
  }
  EXPECT_EQ(CurrentPlayer->MusicVolume(), 100);
  EXPECT_EQ(Bar->Position(), 100);
  // 7.4 rounds to 7, so one Left step gives 2. The next step would give -3 and stops at 0.
  Bar->SetPosition(7.4f); // a position between steps goes to the nearest whole value
  Click("Menu\\Options\\Music\\Left");
  EXPECT_EQ(CurrentPlayer->MusicVolume(), 2);
  Click("Menu\\Options\\Music\\Left");
  EXPECT_EQ(CurrentPlayer->MusicVolume(), 0);
  EXPECT_EQ(Bar->Position(), 0);
  // Sound moves on its own, from 80 to 75, while music stays at 0.
  Click("Menu\\Options\\Sound\\Left");
  EXPECT_EQ(CurrentPlayer->SoundVolume(), 75);
  EXPECT_EQ(CurrentPlayer->MusicVolume(), 0);
}

TEST_F(MainMenuTest, TheSliderRunsOnTheMiddleOfTheBarAndDraggingMapsBack) {
  Start({"Ada"});
  Open();
  Click("Menu\\Main\\BtnOptions");
  auto* Bar = As<TGProgressBar>("Menu\\Options\\Music\\ProgressBar");
  auto* Slider = As<TGButton>("Menu\\Options\\Music\\Slider");
  const float BarWidth = Bar->Width();
  TMainMenuScreen::SetSliderPosition(Slider, Bar, 50);
  // The track runs from 15% to 85% of the bar's width with a 2-pixel shift. Value 50 centres the
  // slider at Left plus half the width plus 2.
  EXPECT_FLOAT_EQ(Slider->Left() + Slider->Width() / 2, Bar->Left() + BarWidth / 2 + 2);
  TMainMenuScreen::SetSliderPosition(Slider, Bar, 0);
  EXPECT_FLOAT_EQ(Slider->Left() + Slider->Width() / 2, Bar->Left() + 0.15f * BarWidth + 2);
  TMainMenuScreen::SetSliderPosition(Slider, Bar, 100);
  EXPECT_FLOAT_EQ(Slider->Left() + Slider->Width() / 2, Bar->Left() + 0.85f * BarWidth + 2);

  MoveTo(Slider);
  // Pressing on the slider starts the drag, which MusicBarActive reports.
  Menu->MouseDown(AtMouse(mbLeft));
  EXPECT_TRUE(Menu->MusicBarActive());
  const TGRectFloat R = Bar->ScreenRect();
  const auto DragTo = [&](double X) {
    Host.Mouse = {static_cast<int>(std::lround(X)), static_cast<int>(R.Top + 5)};
    Menu->MouseMove();
    Play(20);
  };
  for (int V : {30, 0, 65, 100}) {
    // Inverts the mapping above in screen coordinates, rounded to the pixel. For V 30, the mouse
    // goes to 0.15 + 0.7 × 0.3 = 0.36 of the width.
    DragTo(R.Left + 0.15 * BarWidth + 0.7 * BarWidth * V / 100.0);
    EXPECT_EQ(CurrentPlayer->MusicVolume(), V);
    EXPECT_EQ(Bar->Position(), V);
  }
  DragTo(R.Left + 1); // before the track: the lowest value
  EXPECT_EQ(CurrentPlayer->MusicVolume(), 0);
  DragTo(R.Right + 10); // beyond the bar: nothing changes
  EXPECT_EQ(CurrentPlayer->MusicVolume(), 0);
  Menu->MouseUp(AtMouse(mbLeft));
  // Releasing ends the drag. A later move to mid-bar, which would mean 50, leaves the volume at 0.
  EXPECT_FALSE(Menu->MusicBarActive());
  DragTo(R.Left + 0.5 * BarWidth);
  EXPECT_EQ(CurrentPlayer->MusicVolume(), 0);
}

TEST_F(MainMenuTest, EscapeSavesTheOptionsLikeOkAndDoesNothingInTheMainPanel) {
  Start({"Ada"});
  Open();
  // Escape on the main panel changes nothing and does not start quitting.
  Key(VK_ESCAPE);
  EXPECT_EQ(State(), MenuStates({mmsMainMenu}));
  EXPECT_TRUE(Shown("Menu\\Main"));
  EXPECT_FALSE(AppIsClosing);
  Click("Menu\\Main\\BtnOptions");
  Click("Menu\\Options\\Sound\\Right");
  Click("Menu\\Options\\Sound\\Right");
  // Calls KeyDown directly, not Key, so the disabled state during the transition can be seen
  // before Play.
  Menu->KeyDown(VK_ESCAPE);
  // The window ignores input while the panels change, then takes it again.
  EXPECT_FALSE(Menu->Enabled());
  Play(400);
  EXPECT_TRUE(Menu->Enabled());
  EXPECT_EQ(State(), MenuStates({mmsMainMenu}));
  EXPECT_FALSE(Shown("Menu\\Options"));
  EXPECT_TRUE(Shown("Menu\\Main"));
  // Two steps from 80 make 90, and Escape wrote that value to the profile file.
  EXPECT_EQ(OnDisk(CurrentPlayer)->SoundVolume(), 90);
}

// Back from the options, their button looks as a button under no mouse does, not pressed.
TEST_F(MainMenuTest, BackFromTheOptionsTheirButtonIsNotDrawnPressed) {
  Start({"Ada"});
  Open();
  Click("Menu\\Main\\BtnOptions");
  Click("Menu\\Options\\BtnOk");
  Play(400);
  auto* Options = As<TGButton>("Menu\\Main\\BtnOptions");
  ASSERT_TRUE(Options->GlobalVisible());
  // LookState is read once the main panel shows again; it must be bsUp, not the pressed look from
  // the click.
  EXPECT_EQ(Options->LookState(), bsUp);
}

TEST_F(MainMenuTest, TheFullScreenBoxFollowsTheDisplay) {
  Start({"Ada"});
  Open();
  Click("Menu\\Main\\BtnOptions");
  auto* Box = As<TGCheckBox>("Menu\\Options\\FullScreen");
  EXPECT_FALSE(Box->Checked());
  MoveTo(Box);
  Menu->MouseDown(AtMouse(mbLeft));
  // Press and release without Play: the profile flag changes at once.
  Menu->MouseUp(AtMouse(mbLeft));
  EXPECT_TRUE(CurrentPlayer->FullScreen());
  // No display switched: the box and the profile come back to the windowed mode.
  Play(20);
  // The headless device switches no display, so one frame later both the box and the profile are
  // back to windowed.
  EXPECT_FALSE(Box->Checked());
  EXPECT_FALSE(CurrentPlayer->FullScreen());
  // A new profile keeps the picture's proportions on a wide display; the box turns it off.
  EXPECT_TRUE(CurrentPlayer->WideScreen());
  Click("Menu\\Options\\WideScreen");
  EXPECT_FALSE(CurrentPlayer->WideScreen());
}

// --- The treasure hunt's lock ------------------------------------------------------------------

TEST_F(MainMenuTest, TheTreasureHuntIsLockedBelowSixtyWithANoteUnderTheMouse) {
  Start({"Ada"});
  // One short of the sixty needed to unlock.
  CurrentPlayer->SetTakenZephrinCount(59);
  Open();
  EXPECT_TRUE(Menu->IsUnlimitedModeLock());
  EXPECT_TRUE(Shown("Menu\\Main\\Lock"));
  // A ghost button covers the disabled one and receives the mouse for the note.
  EXPECT_TRUE(Shown("Menu\\Main\\BtnHiddenObjectsModeGhostBtn"));
  EXPECT_FALSE(W("Menu\\Main\\BtnHiddenObjectsMode")->Enabled());
  EXPECT_FALSE(Shown("AfterCursorPanel"));
  MoveTo(W("Menu\\Main\\BtnHiddenObjectsModeGhostBtn"));
  Play(20);
  ASSERT_TRUE(Shown("AfterCursorPanel"));
  // The note shows the count, then the unlock text in its key form.
  EXPECT_EQ(As<TGLabel>("AfterCursorPanel\\Label")->Data(), "59 of 60 zephrins\r\n$to unlock$");
  const TGWidget* Note = W("AfterCursorPanel");
  // The note is centred on the mouse horizontally and sits 20 pixels below it.
  EXPECT_EQ(Note->Left(), Host.Mouse.X - Note->Width() / 2);
  EXPECT_EQ(Note->Top(), Host.Mouse.Y + 20);
  Click("Menu\\Main\\BtnHiddenObjectsModeGhostBtn");
  // A click on the ghost button starts no action.
  EXPECT_EQ(AfterFadeAction, afaNone);

  // At sixty the lock lifts on the next frame, without reopening the menu.
  CurrentPlayer->SetTakenZephrinCount(60);
  Play(20);
  EXPECT_FALSE(Menu->IsUnlimitedModeLock());
  EXPECT_FALSE(Shown("Menu\\Main\\Lock"));
  EXPECT_FALSE(Shown("AfterCursorPanel"));
  EXPECT_TRUE(W("Menu\\Main\\BtnHiddenObjectsMode")->Enabled());
  Click("Menu\\Main\\BtnHiddenObjectsMode");
  Play(600);
  // 5 is the treasure-hunt action's value, recorded once the fade has run.
  EXPECT_EQ(Menu->Calls, std::vector<std::string>{"Screen 5"});
}

TEST_F(MainMenuTest, TheLockNoteFallsBackToDigitsAndShowsABadTranslationAsItStands) {
  Start({"Ada"});
  CurrentPlayer->SetTakenZephrinCount(59);
  Open();
  const auto Note = [&] {
    MoveTo(W("Menu\\Main\\BtnHiddenObjectsModeGhostBtn"));
    Play(20);
    return As<TGLabel>("AfterCursorPanel\\Label")->Data();
  };
  {
    TTranslation Words("%d of %d", "zephrins");
    // A translation without the two %d falls back to "count/needed", here 59/60.
    EXPECT_EQ(Note(), "59/60\r\n$to unlock$");
  }
  {
    TTranslation Bad("%d of %d", "%s of %d");
    // A translation whose specifiers do not match the two integers is shown as it stands, not
    // formatted.
    EXPECT_EQ(Note(), "%s of %d\r\n$to unlock$");
  }
}

// --- Quitting ----------------------------------------------------------------------------------

TEST_F(MainMenuTest, QuittingUnderANamedProfileEndsAtOnceAndNoKeepsTheMenu) {
  Start({"Ada"});
  Open();
  // Exit raises the app's closing flag at once and asks for confirmation.
  Click("Menu\\Main\\BtnExit");
  EXPECT_TRUE(AppIsClosing);
  EXPECT_EQ(State(), MenuStates({mmsQuitConfirmation}));
  EXPECT_TRUE(Shown("Menu\\Confirmation"));
  EXPECT_FALSE(Shown("Menu\\Main"));
  // No clears the flag and brings back the main panel.
  Click("Menu\\Confirmation\\BtnNo");
  EXPECT_FALSE(AppIsClosing);
  EXPECT_EQ(State(), MenuStates({mmsMainMenu}));
  EXPECT_TRUE(Shown("Menu\\Main"));

  // A close request of the main window while the options are up asks the same.
  Click("Menu\\Main\\BtnOptions");
  // Setting the global flag acts as the window's close request; the menu notices it during the
  // following frames.
  AppIsClosing = true;
  Play(400);
  EXPECT_EQ(State(), MenuStates({mmsQuitConfirmation}));
  EXPECT_FALSE(Shown("Menu\\Options"));
  Click("Menu\\Confirmation\\BtnYes");
  // Yes makes the close final: AppCanUnclose goes off and the menu hides.
  EXPECT_FALSE(AppCanUnclose);
  EXPECT_FALSE(Menu->Visible());
}

TEST_F(MainMenuTest, QuittingAfterPlayingTheDefaultProfileAsksItsNameFirst) {
  // With no names, only the blank default profile exists.
  Start({});
  ASSERT_TRUE(CurrentPlayer->DefaultProfile());
  Open(); // a blank profile's game starts at once
  EXPECT_EQ(Menu->Calls, std::vector<std::string>{"Game"});
  ASSERT_TRUE(CurrentPlayer->ProfilePlayed());
  Click("Menu\\Main\\BtnExit");
  // Yes does not close here: a played default profile first asks for a name, adding the name-entry
  // states to the quit confirmation.
  Click("Menu\\Confirmation\\BtnYes");
  EXPECT_TRUE(Menu->Visible());
  EXPECT_EQ(State(), MenuStates({mmsQuitConfirmation, mmsPlayerNameEnter,
                                 mmsDefaultPlayerNameEnterBeforeExit}));
  auto* Box = As<TGEditBox>("Menu\\Profiles\\New\\EditBox");
  EXPECT_EQ(Box->Data(), "Zarnika");
  // The cursor sits after all 7 letters of the prefilled name.
  EXPECT_EQ(Box->CursorCol(), 7);
  EXPECT_FALSE(W("Menu\\Profiles\\New\\BtnCancel")->Enabled());
  EXPECT_TRUE(W("Menu\\Profiles\\New\\BtnOk")->Enabled()); // its own name is no namesake
  Key(VK_ESCAPE);
  // Cancel is off, and neither Escape nor a click on it closes the name panel.
  Click("Menu\\Profiles\\New\\BtnCancel");
  EXPECT_TRUE(Menu->MenuState().Contains(mmsPlayerNameEnter));
  EXPECT_TRUE(Shown("Menu\\Profiles\\New"));

  // The box is cleared, then "Mira" is typed. OK renames the profile, saves it as a named one and
  // hides the menu to finish quitting.
  Box->SetData("");
  Type(U"Mira");
  Click("Menu\\Profiles\\New\\BtnOk");
  EXPECT_EQ(CurrentPlayer->Name(), "Mira");
  EXPECT_FALSE(CurrentPlayer->DefaultProfile());
  EXPECT_EQ(OnDisk(CurrentPlayer)->Name(), "Mira");
  EXPECT_FALSE(Menu->Visible());
}

TEST_F(MainMenuTest, ADefaultProfileNeverPlayedQuitsWithoutAName) {
  Start({});
  Open();
  // Marks the profile as never played, so quitting skips the name entry.
  CurrentPlayer->SetProfilePlayed(false);
  AppIsClosing = true;
  // A close request that cannot be withdrawn.
  AppCanUnclose = false;
  Play(400);
  EXPECT_FALSE(Menu->MenuState().Contains(mmsPlayerNameEnter));
  EXPECT_FALSE(Menu->Visible());
}

// --- Start, actions and the window file ----------------------------------------------------------

TEST_F(MainMenuTest, ABlankProfilesGameRunsBeforeTheTitleMusicAndPlayFadesOutToIt) {
  // A buffered audio device of the test's own, so the current music can be checked. It is released
  // after the menu at the end.
  TGObjectPtr<TGAudioDevice> Audio(new TGAudioDevice(nullptr, TMixOutput::Buffer));
  Start({});
  Open();
  EXPECT_EQ(Menu->Calls, std::vector<std::string>{"Game"});
  // No music was playing when the game ran, so the game came before the title music.
  EXPECT_EQ(Menu->MusicDuringGame, "");
  ASSERT_TRUE(Audio->CurrentMusic());
  EXPECT_EQ(Audio->CurrentMusic()->URL(), TMainMenuScreen::CTitleMusicURL);

  Click("Menu\\Main\\BtnPlay");
  Play(600);
  // Play records the game again. Afterwards the fade is back to none at full value, with the title
  // music still playing.
  EXPECT_EQ(Menu->Calls, (std::vector<std::string>{"Game", "Game"}));
  EXPECT_EQ(AfterFadeAction, afaNone);
  EXPECT_EQ(Audio->CurrentMusic()->URL(), TMainMenuScreen::CTitleMusicURL);
  // Back in once the game has closed.
  EXPECT_EQ(Menu->FadeState(), fwsNone);
  EXPECT_EQ(Menu->FadeValue(), 255);

  Click("Menu\\Main\\BtnHelp");
  Play(600);
  Click("Menu\\Main\\BtnScore");
  Play(600);
  Click("Menu\\Main\\BtnOptions");
  Click("Menu\\Options\\BtnCredits");
  Play(600);
  // 2, 4 and 3 are the help, score and credits actions' values.
  EXPECT_EQ(Menu->Calls,
            (std::vector<std::string>{"Game", "Game", "Screen 2", "Screen 4", "Screen 3"}));
  // The menu goes before the audio device it plays on.
  Menu.reset();
  Audio.reset();
}

TEST_F(MainMenuTest, TheMoreGamesButtonNeedsTheLinkFile) {
  Start({"Ada"});
  Open();
  // No link file exists in the scratch folder, so the button is hidden.
  EXPECT_FALSE(Shown("Menu\\Main\\BtnMore"));
  // The file holds a UTF-8 mark, another section with its own URL entry, and the shortcut section
  // with a lower-case key and a trailing space. The expected result shows that only the shortcut
  // section counts, the key matches regardless of letter case, and the value is trimmed.
  std::ofstream("MoreLumo.url", std::ios::binary)
      << "\xEF\xBB\xBF[Other]\r\nURL=https://wrong.example/\r\n[InternetShortcut]\r\n"
         "IconIndex=0\r\nurl=https://games.example/more \r\n";
  EXPECT_EQ(TMainMenuScreen::ReadShortcutURL("MoreLumo.url"), "https://games.example/more");
  // A missing file gives an empty string, not an error.
  EXPECT_EQ(TMainMenuScreen::ReadShortcutURL("Missing.url"), "");
  // Opening again makes the new menu find the link file.
  Open();
  EXPECT_TRUE(Shown("Menu\\Main\\BtnMore"));
}

TEST_F(MainMenuTest, AnOperationFromTheWrongStateIsAProgrammingError) {
  Start({"Ada"});
  Open();
  // The counter is static, so the test compares its value before and after.
  const int Before = TMainMenuScreen::StateErrors();
#ifdef NDEBUG
  // Release builds count the errors and carry on; debug builds also throw.
  Menu->OptionsLeave();
  Menu->PlayerDeletionLeave();
#else
  EXPECT_ANY_THROW(Menu->OptionsLeave());
  EXPECT_ANY_THROW(Menu->PlayerDeletionLeave());
#endif
  EXPECT_EQ(TMainMenuScreen::StateErrors(), Before + 2);
  // Either way the menu stays on the main panel.
  EXPECT_EQ(State(), MenuStates({mmsMainMenu}));
  EXPECT_TRUE(Shown("Menu\\Main"));
}

TEST_F(MainMenuTest, TheDemoWindowHasEveryWidgetOfTheMenuWithItsClass) {
  // Loads the window straight from the library, without a menu, so only the window file is
  // checked.
  auto* Win = TryObjectCast<TGWindow>(World.Library->GetResourceEx("MainMenuScreen.win", false));
  ASSERT_TRUE(Win);
  const std::vector<std::pair<std::string, TGClass>> Expected = {
      {"Menu\\Welcome", TGWidget::StaticClass()},
      {"Menu\\Welcome\\Name", TGLabel::StaticClass()},
      {"Menu\\Welcome\\BtnChange", TGButton::StaticClass()},
      {"Menu\\Main", TGWidget::StaticClass()},
      {"Menu\\Main\\BtnPlay", TGButton::StaticClass()},
      {"Menu\\Main\\BtnScore", TGButton::StaticClass()},
      {"Menu\\Main\\BtnOptions", TGButton::StaticClass()},
      {"Menu\\Main\\BtnHelp", TGButton::StaticClass()},
      {"Menu\\Main\\BtnExit", TGButton::StaticClass()},
      {"Menu\\Main\\BtnMuseum", TGButton::StaticClass()},
      {"Menu\\Main\\BtnMore", TGButton::StaticClass()},
      {"Menu\\Main\\BtnHiddenObjectsMode", TGButton::StaticClass()},
      {"Menu\\Main\\BtnHiddenObjectsModeGhostBtn", TGButton::StaticClass()},
      {"Menu\\Main\\Lock", TGWidget::StaticClass()},
      {"Menu\\Profiles\\Select", TGWidget::StaticClass()},
      {"Menu\\Profiles\\Select\\Name1", TGButton::StaticClass()},
      {"Menu\\Profiles\\Select\\Name2", TGButton::StaticClass()},
      {"Menu\\Profiles\\Select\\Name3", TGButton::StaticClass()},
      {"Menu\\Profiles\\Select\\Name4", TGButton::StaticClass()},
      {"Menu\\Profiles\\Select\\BtnNew", TGButton::StaticClass()},
      {"Menu\\Profiles\\Select\\BtnDelete", TGButton::StaticClass()},
      {"Menu\\Profiles\\Select\\BtnOk", TGButton::StaticClass()},
      {"Menu\\Profiles\\New", TGWidget::StaticClass()},
      {"Menu\\Profiles\\New\\EditBox", TGEditBox::StaticClass()},
      {"Menu\\Profiles\\New\\BtnOk", TGButton::StaticClass()},
      {"Menu\\Profiles\\New\\BtnCancel", TGButton::StaticClass()},
      {"Menu\\Profiles\\Confirm", TGWidget::StaticClass()},
      {"Menu\\Profiles\\Confirm\\BtnYes", TGButton::StaticClass()},
      {"Menu\\Profiles\\Confirm\\BtnNo", TGButton::StaticClass()},
      {"Menu\\Options", TGWidget::StaticClass()},
      {"Menu\\Options\\Music\\ProgressBar", TGProgressBar::StaticClass()},
      {"Menu\\Options\\Sound\\ProgressBar", TGProgressBar::StaticClass()},
      {"Menu\\Options\\Music\\Slider", TGButton::StaticClass()},
      {"Menu\\Options\\Sound\\Slider", TGButton::StaticClass()},
      {"Menu\\Options\\Music\\Left", TGButton::StaticClass()},
      {"Menu\\Options\\Music\\Right", TGButton::StaticClass()},
      {"Menu\\Options\\Sound\\Left", TGButton::StaticClass()},
      {"Menu\\Options\\Sound\\Right", TGButton::StaticClass()},
      {"Menu\\Options\\FullScreen", TGCheckBox::StaticClass()},
      {"Menu\\Options\\WideScreen", TGCheckBox::StaticClass()},
      {"Menu\\Options\\BtnOk", TGButton::StaticClass()},
      {"Menu\\Options\\BtnCredits", TGButton::StaticClass()},
      {"Menu\\Confirmation", TGWidget::StaticClass()},
      {"Menu\\Confirmation\\BtnYes", TGButton::StaticClass()},
      {"Menu\\Confirmation\\BtnNo", TGButton::StaticClass()},
      {"AfterCursorPanel", TGWidget::StaticClass()},
      {"AfterCursorPanel\\Label", TGLabel::StaticClass()},
  };
  for (const auto& [Path, Class] : Expected) {
    const TGWidget* Widget = Win->FindWidget(Path);
    ASSERT_TRUE(Widget) << Path;
    // Uses InheritsFrom, so a subclass of the expected class also passes.
    EXPECT_TRUE(Widget->InheritsFrom(Class)) << Path;
  }
  // The pictures, the marker, the title tune and the slider's sound are there.
  EXPECT_TRUE(TryObjectCast<TGAnimation>(
      World.Library->GetResourceEx(TMainMenuScreen::CSelectedURL, false)));
  EXPECT_TRUE(
      TryObjectCast<TGAudio>(World.Library->GetResourceEx(TMainMenuScreen::CTitleMusicURL, false)));
  EXPECT_TRUE(
      TryObjectCast<TGAudio>(World.Library->GetResourceEx(TMainMenuScreen::CSliderSfxURL, false)));
  // The menu loads the loading screen's pictures before the first game.
  EXPECT_FALSE(World.Library->IsLoaded("UI\\LoadingScreen\\Loading.png"));
  // The loading screen's picture was not loaded before this menu opened.
  Start({"Ada"});
  Open();
  EXPECT_TRUE(World.Library->IsLoaded("UI\\LoadingScreen\\Loading.png"));
  // The edit box's length limit comes from the menu's constant.
  EXPECT_EQ(As<TGEditBox>("Menu\\Profiles\\New\\EditBox")->MaxLength(),
            TMainMenuScreen::CNameLength);
}

} // namespace
