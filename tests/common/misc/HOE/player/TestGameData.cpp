// The profile list at start-up (finding, deleting the corrupted, choosing the latest), the
// menus' operations on it, the high-score table, the per-profile records, and the operations
// scripts call on the player.
#include "HeadlessDevice.h"
#include "LocationWorld.h"
#include "base/UGDateTime.h"
#include "base/UGStrUtils.h"
#include "config/UConfigManager.h"
#include "io/UGFileUtils.h"
#include "locations/ULocation.h"
#include "media/UCollections.h"
#include "player/UGameData.h"
#include "player/UHighScores.h"
#include "player/UPlayer.h"
#include "player/UProfileFiles.h"
#include "xml/UGXMLNode.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A clock that moves only when told: profiles saved "later" are later.
struct TFakeClock {
  // The lambda captures this, so the destructor clears the date source again before the clock goes
  // away.
  TFakeClock() {
    SetDateTimeSource([this] { return Now; });
  }
  ~TFakeClock() { SetDateTimeSource(nullptr); }
  TGDateTime Now = EncodeDateTime(2026, 12, 10, 9, 0, 0);
  // Each call moves every later save stamp forward; Written advances once per profile, so creation
  // order and time order agree.
  void Advance(double Days) { Now += Days; }
};

class GameDataTest : public ::testing::Test {
protected:
  void SetUp() override { MakeData(); }
  void TearDown() override { Data.reset(); }
  // The old game data is released first, so two objects never hold the same folder at once;
  // calling this again is how a test restarts the game over files it wrote.
  void MakeData() {
    Data.reset();
    Data.reset(new TGameData(nullptr, Dir.Str()));
  }
  std::string Profiles() { return Data->GetProfilesFolder(); }
  // A profile written as the game writes it, then forgotten.
  std::string Written(const std::string& Name) {
    TGObjectPtr<TPlayer> P(TPlayer::CreateBlank(nullptr, Name, Profiles()));
    // Advancing after each write makes the next profile strictly later than this one.
    Clock.Advance(1);
    return P->ProfileFileName();
  }

  // Members are built in this order and destroyed in reverse, so the clock and the folder exist
  // for as long as Data does.
  TFakeClock Clock;
  TTempDir Dir{"hoe-gamedata"};
  TGObjectPtr<TGameData> Data;
};

std::vector<std::string> Names(const TGameData& D) {
  std::vector<std::string> Out;
  for (int I = 0; I < D.Players()->GetCount(); ++I) {
    Out.push_back(D.Players()->Items(I)->Name());
  }
  return Out;
}

} // namespace

TEST_F(GameDataTest, TheFirstStartMakesTheDefaultProfileAndSelectsIt) {
  // Initialize on an empty profiles folder, as on a first start.
  Data->Initialize();
  ASSERT_EQ(Data->Players()->GetCount(), 1);
  TPlayer* P = Data->GetCurrentPlayer();
  ASSERT_TRUE(P);
  EXPECT_EQ(CurrentPlayer, P);
  EXPECT_TRUE(P->DefaultProfile());
  EXPECT_EQ(P->Name(), "Zarnika");
  // The first start plays in a window, and on a wide display the picture keeps its proportions.
  EXPECT_FALSE(P->FullScreen());
  EXPECT_TRUE(P->WideScreen());
  // A profile is a .plr archive with its checksum in a .csm file of the same name.
  EXPECT_TRUE(fs::exists(Profiles() + "/Profile01.plr"));
  EXPECT_EQ(fs::file_size(Profiles() + "/Profile01.csm"), 4u);
  EXPECT_EQ(Data->DeletedProfiles(), 0);
}

// Names are compared in lower case but opened as they are; foreign files and gaps in the
// numbering are no trouble; the corrupted go (checksum missing, archive cut short), the rest
// stay; the one saved last is current whatever the order of creation.
TEST_F(GameDataTest, TheScanFindsProfilesByNameAndDeletesOnlyTheCorrupted) {
  // Written one day apart, the four profiles take Profile01 to Profile04 in turn.
  const std::string First = Written("Ada");
  const std::string Second = Written("Bo");
  const std::string Third = Written("Cy");
  const std::string Fourth = Written("Di");
  // Both files are renamed together; renaming only the .plr would leave Cy without a checksum, and
  // Cy would then count as corrupted.
  RenameFile(Third, Profiles() + "/PROFILE07.PLR");
  RenameFile(ChangeFileExt(Third, ".csm"), Profiles() + "/PROFILE07.CSM");
  // A .plr whose name does not follow the numbering is neither loaded nor deleted.
  WriteFile(Profiles() + "/myprofile.plr", "not a profile");
  WriteFile(Profiles() + "/Profile09.txt", "notes");
  // Bo loses its checksum: the first kind of corruption.
  fs::remove(ChangeFileExt(Second, ".csm"));
  const std::string Cut = ReadFile(Fourth);
  // Di's archive is cut to half its length while its checksum stays: the second kind.
  WriteFile(Fourth, Cut.substr(0, Cut.size() / 2));
  {
    // Ada played last.
    TGObjectPtr<TPlayer> A(TPlayer::CreateFromProfile(nullptr, First));
    Clock.Advance(5);
    // Saved five days after the last profile was written, Ada is the latest although she was
    // created first.
    A->SaveBriefInfo();
  }
  // A restart over the files prepared above.
  MakeData();
  Data->Initialize();
  EXPECT_EQ(Names(*Data), (std::vector<std::string>{"Ada", "Cy"}));
  // Bo and Di are the two deleted; for Di the checksum file goes too.
  EXPECT_EQ(Data->DeletedProfiles(), 2);
  EXPECT_EQ(Data->GetCurrentPlayer()->Name(), "Ada");
  EXPECT_FALSE(fs::exists(Second));
  EXPECT_FALSE(fs::exists(Fourth));
  EXPECT_FALSE(fs::exists(ChangeFileExt(Fourth, ".csm")));
  EXPECT_TRUE(fs::exists(Profiles() + "/PROFILE07.PLR"));
  EXPECT_TRUE(fs::exists(Profiles() + "/myprofile.plr"));
  // A new profile takes the first free number.
  EXPECT_EQ(ExtractFileName(Data->CreateNewPlayer("Ed")->ProfileFileName()), "Profile02.plr");
  EXPECT_THROW(Data->CreateNewPlayer(""), EGException);
}

// A profile whose checksum matches is what the game wrote: even when it cannot be read it is
// never deleted.
TEST_F(GameDataTest, AnUnreadableProfileThatMatchesItsChecksumIsKept) {
  const std::string File = Written("Ada");
  // The archive is rewritten with only a brief-info entry and a fresh checksum, so the checksum
  // matches while no player can be read from it.
  TProfileFiles(File).Write({{"Brief.cfg", "<BriefPlayerInfo PlayerName=\"Ada\"/>"}}, nullptr);
  MakeData();
  Data->Initialize();
  EXPECT_TRUE(fs::exists(File));
  EXPECT_EQ(Data->DeletedProfiles(), 0);
  // With Ada unreadable, the list falls back to the default profile.
  EXPECT_EQ(Names(*Data), std::vector<std::string>{"Zarnika"});
}

// "NoLoadProfile" leaves the profiles on the disk unread: a new default profile, in a window.
TEST_F(GameDataTest, WithoutLoadingProfilesANewDefaultOneIsMade) {
  Written("Ada");
  TTempDir Work("hoe-flags");
  // The flag file is looked up from the current directory, so the test switches into Work for
  // Initialize and switches back right after.
  fs::create_directories(Work.Path() / "configs");
  WriteFile(Work.File("configs/NoLoadProfile.cnf"), "");
  const fs::path Was = fs::current_path();
  fs::current_path(Work.Path());
  MakeData();
  Data->Initialize();
  fs::current_path(Was);
  EXPECT_EQ(Names(*Data), std::vector<std::string>{"Zarnika"});
  // Ada's file is not read but still holds Profile01, so the new default takes the next number.
  EXPECT_EQ(ExtractFileName(Data->GetCurrentPlayer()->ProfileFileName()), "Profile02.plr");
  EXPECT_FALSE(Data->GetCurrentPlayer()->FullScreen());
}

// A value file written by an editor ends with a line break, which is no part of the value.
TEST(ConfigValues, AValueIsTheFilesTextWithoutTheBlanksAround) {
  TTempDir Work("hoe-flags");
  fs::create_directories(Work.Path() / "configs");
  // The trailing CRLF and the blanks around the title are dropped; the double space inside is
  // kept.
  WriteFile(Work.File("configs/StartLoc.cnf"), "Bakery.loc\r\n");
  WriteFile(Work.File("configs/Title.cnf"), "  The  Bakery \n\n");
  const fs::path Was = fs::current_path();
  fs::current_path(Work.Path());
  // All three reads happen while Work is the current directory.
  const std::string Start = FCM.GetStrPropDef("StartLoc", "Other.loc");
  const std::string Title = FCM.GetStrProp("Title");
  // An absent file gives the default.
  const std::string Missing = FCM.GetStrPropDef("Missing", "Other.loc");
  fs::current_path(Was);
  EXPECT_EQ(Start, "Bakery.loc");
  EXPECT_EQ(Title, "The  Bakery");
  EXPECT_EQ(Missing, "Other.loc");
}

TEST_F(GameDataTest, APlayersResultGoesIntoTheHighScores) {
  Data->Initialize();
  TPlayer* P = Data->GetCurrentPlayer();
  P->SetScore(4200);
  P->BriefInfo()->PlayTime = 90.5f; // half to even: 90
  P->SetTakenZephrinCount(5);
  // The entry takes its GUID, name, score, play time and bird count from the current player.
  P->AddToHighScores();
  // The seeded rows carry no score, so 4200 ranks first.
  THighScoresNode* Top = Data->HighScores()->Items(0);
  EXPECT_EQ(Top->GUID, P->BriefInfo()->GUID);
  EXPECT_EQ(Top->Player, "Zarnika");
  EXPECT_EQ(Top->Scores, 4200);
  EXPECT_EQ(Top->Time, 90);
  EXPECT_EQ(Top->Zephrins, 5);
}

TEST_F(GameDataTest, DeletingKeepsTheSelectionOnTheSameProfile) {
  // Without Initialize the list starts empty, so the four take indices 0 to 3.
  for (const char* N : {"Ada", "Bo", "Cy", "Di"}) {
    Data->CreateNewPlayer(N);
  }
  Data->SelectPlayer(2);
  // Trace: Cy at 2 stays at 2 when Di at 3 goes; when Ada at 0 goes, Cy shifts to 1 and the
  // current index follows it.
  Data->DeletePlayer(3); // above the current one
  EXPECT_EQ(Data->GetCurrentPlayer()->Name(), "Cy");
  Data->DeletePlayer(0); // below it
  EXPECT_EQ(Data->CurrentPlayerIndex(), 1);
  EXPECT_EQ(Data->GetCurrentPlayer()->Name(), "Cy");
  EXPECT_EQ(CurrentPlayer, Data->GetCurrentPlayer());
  // The framework below the player sees the same profile through its port.
  EXPECT_EQ(ActivePlayer(), static_cast<IActivePlayer*>(Data->GetCurrentPlayer()));
  // Deleting the current profile leaves none selected rather than moving the selection to a
  // neighbour.
  Data->DeletePlayer(1); // the current one
  EXPECT_EQ(Data->CurrentPlayerIndex(), -1);
  EXPECT_EQ(CurrentPlayer, nullptr);
  EXPECT_EQ(ActivePlayer(), nullptr);
  // Only Bo is left, so index 5 is out of range; -1 is refused as a selection.
  EXPECT_THROW(Data->DeletePlayer(5), EGException);
  EXPECT_THROW(Data->SelectPlayer(-1), EGException);
  EXPECT_EQ(Names(*Data), std::vector<std::string>{"Bo"});
}

TEST_F(GameDataTest, TheGameDataGoneLeavesNoProfileInPlayAndNoEditor) {
  Data->CreateNewPlayer("Ada");
  Data->SelectPlayer(0);
  SetInGameEditor(true);
  ASSERT_NE(ActivePlayer(), nullptr);
  // Destroying the game data clears the active player, the player's location and the editor flag.
  Data.reset();
  EXPECT_EQ(ActivePlayer(), nullptr);
  EXPECT_EQ(PlayerLocation(), nullptr);
  EXPECT_FALSE(InGameEditor());
}

TEST_F(GameDataTest, TheListSortsByCreationAndFindsTheLatestSaved) {
  TPlayer* A = Data->CreateNewPlayer("Ada");
  Clock.Advance(1);
  TPlayer* B = Data->CreateNewPlayer("Bo");
  Clock.Advance(1);
  A->SaveBriefInfo();
  // Swapping the two and sorting by creation puts Ada first again, created a day before Bo; she is
  // also the latest, having saved after Bo was created.
  Data->Players()->Move(0, 1);
  Data->Players()->SortByCreationTime();
  EXPECT_EQ(Names(*Data), (std::vector<std::string>{"Ada", "Bo"}));
  EXPECT_EQ(Data->Players()->LatestProfileIndex(), 0);
  (void)B;
  // An empty collection has no latest profile.
  EXPECT_EQ(TPlayerCollection().LatestProfileIndex(), -1);
}

TEST_F(GameDataTest, HighScoresAreSeededKeptPerProfileAndOrdered) {
  THighScores* H = Data->HighScores();
  // The seeded table holds 30 rows, of which only ten are shown and written to the file.
  EXPECT_EQ(H->NodeCount(), 30);
  EXPECT_EQ(H->Count(), 10);
  TGObjectPtr<TGXMLNode> File(new TGXMLNode("HighScores"));
  File->LoadFromFile(H->FileName());
  ASSERT_EQ(File->GetChilds("Node")->GetCount(), 10);
  const TGXMLNode* First = File->GetChilds("Node")->GetItem(0);
  EXPECT_EQ(First->GetStrAttr("Player"), "Player");
  EXPECT_EQ(First->GetStrAttr("GUID").size(), 38u);
  // Seeded rows are written without score, time or bird attributes.
  EXPECT_FALSE(First->HasAttr("Scores"));
  EXPECT_FALSE(First->HasAttr("Time"));
  EXPECT_FALSE(First->HasAttr("Ankhs"));

  H->Add("{A}", "Ada", 500, 100, 3);
  // Ada's second result replaces her first, so three GUIDs add three rows: 30 + 3 = 33.
  H->Add("{A}", "Ada", 300, 100, 3); // the latest result, worse or not
  H->Add("{B}", "Bo", 1000, 300, 0);
  H->Add("{C}", "Cy", 1000, 250, 7);
  // Bo and Cy tie on 1000 and Cy comes first; Ada's 300, not her earlier 500, ranks third.
  EXPECT_EQ(H->Items(0)->Player, "Cy");
  EXPECT_EQ(H->Items(1)->Player, "Bo");
  EXPECT_EQ(H->Items(2)->Scores, 300);
  EXPECT_EQ(H->NodeCount(), 33);
  // The file reads back in the same order, birds as "Ankhs".
  THighScores Again(nullptr, H->FileName());
  EXPECT_EQ(Again.Items(0)->Zephrins, 7);
  EXPECT_EQ(Again.Items(2)->Player, "Ada");
  // Read back, the table holds only the ten rows the file contains.
  EXPECT_EQ(Again.NodeCount(), 10);
  // Ten rows take indices 0 to 9.
  EXPECT_THROW(Again.Items(10), EGException);
}

TEST_F(GameDataTest, AnUnreadableHighScoreFileIsSeededAgain) {
  const std::string Name = Dir.File("HighScores.xml");
  // A cut-off file: the constructor seeds the table again, and the Add rewrites a file that loads
  // without error.
  WriteFile(Name, "<HighScores><Node Player=");
  THighScores H(nullptr, Name);
  EXPECT_EQ(H.NodeCount(), 30);
  H.Add("{A}", "Ada", 10, 1, 0);
  EXPECT_EQ(H.Items(0)->Player, "Ada");
  TGObjectPtr<TGXMLNode> File(new TGXMLNode("HighScores"));
  EXPECT_NO_THROW(File->LoadFromFile(Name));
}

TEST(PlayerRecords, UnlimitedStatisticsRoundHalfToEven) {
  TPlayerStatistics S;
  EXPECT_EQ(S.GetUnlimBestTime("Free.loc"), "-");
  EXPECT_EQ(S.GetUnlimBestScore("Free.loc"), "-");
  EXPECT_FLOAT_EQ(S.GetUnlimBestTimeInSec("Free.loc"), 100000);
  // The best time keeps the lower run (180) and the best score the higher (50), so the two can
  // come from different runs.
  S.AddUnlimited("Free.loc", 180, 40);
  S.AddUnlimited("Free.loc", 200, 50);
  EXPECT_FLOAT_EQ(S.GetUnlimBestTimeInSec("Free.loc"), 180);
  EXPECT_EQ(S.GetUnlimBestScore("Free.loc"), "50");
  // Trace: 125.4 rounds to 125 s, shown as 2:05; 2.5 rounds to 2 and 3.5 to 4, each to the even
  // neighbour; 59.5 rounds to 60, shown as 1:00.
  for (const auto& [Time, Text] : std::vector<std::pair<float, std::string>>{
           {125.4f, "2:05"}, {2.5f, "0:02"}, {3.5f, "0:04"}, {59.5f, "1:00"}, {0, "0:00"}}) {
    TPlayerStatistics T;
    T.AddUnlimited("A.loc", Time, 0);
    EXPECT_EQ(T.GetUnlimBestTime("A.loc"), Text) << Time;
  }
  // Only the last three digits are split off with the "$,$" mark: 1234567 shows as 1234$,$567, not
  // with two marks.
  for (const auto& [Score, Text] : std::vector<std::pair<int, std::string>>{
           {999, "999"}, {1000, "1$,$000"}, {12345, "12$,$345"}, {1234567, "1234$,$567"}}) {
    TPlayerStatistics T;
    T.AddUnlimited("A.loc", 1, Score);
    EXPECT_EQ(T.GetUnlimBestScore("A.loc"), Text) << Score;
  }
  // Saved and read back whole, in order; exact URLs only.
  S.AddUnlimited("Other.loc", 10, 1);
  TGObjectPtr<TGXMLNode> XML(S.SaveToXML());
  TPlayerStatistics Back;
  Back.LoadFromXML(XML.get());
  // Other.loc was added second, at index 1; the lookup matches the URL's case exactly.
  EXPECT_EQ(Back.GetIdx("Other.loc"), 1);
  EXPECT_EQ(Back.GetIdx("other.loc"), -1);
}

TEST(PlayerRecords, BirdsTakenTwiceAreRecordedTwice) {
  TCollectedZephrinsManager Birds;
  // The location names match without case, so one record holds both registrations, and the bird ID
  // is stored twice; IsCollected also ignores case.
  Birds.RegisterZephrin("Dock.loc", "Gull");
  Birds.RegisterZephrin("DOCK.LOC", "Gull");
  ASSERT_EQ(Birds.Records().size(), 1u);
  EXPECT_EQ(Birds.Records()[0].ZephrinIDsCollected.size(), 2u);
  EXPECT_TRUE(Birds.IsCollected("dock.loc", "GULL"));
  EXPECT_FALSE(Birds.IsCollected("Pier.loc", "Gull"));
}

namespace {

// What the player's operations ask of the screens.
struct TRecordingScreens : IPlayerScreens {
  std::vector<std::string> Calls;
  // When set, PlayComix reports false, as a skipped comic does.
  bool Skip = false;
  TSCSStats Stats;
  // Each call is logged as the URL, the fading value, then " clicks" and " skip" when those flags
  // are set.
  bool PlayComix(const std::string& URL, int Fading, bool AnyTimeClicks, bool ShowSkip) override {
    Calls.push_back(URL + " " + std::to_string(Fading) + (AnyTimeClicks ? " clicks" : "") +
                    (ShowSkip ? " skip" : ""));
    return !Skip;
  }
  void PlayMapScreen() override { Calls.push_back("map"); }
  void ShowMuseum() override { Calls.push_back("museum"); }
  void ShowCredits() override { Calls.push_back("credits"); }
  void ShowHighScores() override { Calls.push_back("high scores"); }
  void PlayBriefing(const std::string& Text, const std::string& Avatar) override {
    Calls.push_back("briefing " + Text + " " + Avatar);
  }
  bool ShowStageCompletion(const std::string& ShowWidget, bool SkipAnim,
                           const TSCSStats& AStats) override {
    Calls.push_back("stage " + ShowWidget + (SkipAnim ? " skip" : ""));
    Stats = AStats;
    // Always false; the stats are kept so the tests can read what was passed.
    return false;
  }
  void ExitGame() override {}
};

class PlayerOperations : public THeadlessSceneTest {
protected:
  // Player is made visible to scripts, and the player's screen requests go to the recorder.
  void SetUp() override {
    THeadlessSceneTest::SetUp();
    World.Start();
    World.Scripts->AddObject("Player", World.Player.get(), true, nullptr);
    SetPlayerScreens(&Screens);
  }
  void TearDown() override {
    // The screens are unset before the recorder member is destroyed.
    SetPlayerScreens(nullptr);
    World.Stop();
    THeadlessSceneTest::TearDown();
  }
  TLocationWorld World;
  TRecordingScreens Screens;
};

} // namespace

TEST_F(PlayerOperations, TheGameStateStackReportsMismatchesAndNeverFails) {
  TPlayer& P = *World.Player;
  EXPECT_EQ(P.GameState(), gsMainMenu);
  P.PushState(gsGame);
  EXPECT_EQ(P.GameState(), gsGame);
  P.PopState(gsTip); // reported, popped all the same
  EXPECT_EQ(P.GameState(), gsMainMenu);
  P.PopState(gsGame); // empty: nothing
  EXPECT_EQ(P.GameState(), gsMainMenu);
  // A script pushes a state by its number; 6 is gsMapScreen.
  World.Eval("Player.PushState(6)");
  EXPECT_EQ(P.GameState(), gsMapScreen);
}

TEST_F(PlayerOperations, ScoreRisesCountForTheChapterOnly) {
  TPlayer& P = *World.Player;
  // Trace: after the chapter reset, the rise from 100 to 150 adds 50, the drop to 120 takes
  // nothing away, and adding INT32_MAX stops at INT32_MAX instead of overflowing.
  P.SetScore(100);
  P.BriefInfo()->ChapterScore = 0;
  P.SetScore(150);
  EXPECT_EQ(P.BriefInfo()->ChapterScore, 50);
  P.SetScore(120);
  EXPECT_EQ(P.BriefInfo()->ChapterScore, 50);
  P.AddScore(INT32_MAX);
  EXPECT_EQ(P.Score(), INT32_MAX);
  // The reset clears the chapter score and sets the chapter time to 2400.
  P.ResetChapterTime();
  EXPECT_EQ(P.BriefInfo()->ChapterScore, 0);
  EXPECT_FLOAT_EQ(P.BriefInfo()->ChapterTime, 2400);
}

TEST_F(PlayerOperations, ChaptersComicsAndCheats) {
  TPlayer& P = *World.Player;
  P.ChapterStates[6] = csFinished;
  // Trace: chapters 0 to 2 become finished, 3 is moving to, 6 keeps its finished state; the move
  // also asks for the map screen, the first call logged below.
  P.MoveToLevel(3);
  EXPECT_EQ(std::vector<TChapterState>(P.ChapterStates, P.ChapterStates + 8),
            (std::vector<TChapterState>{csFinished, csFinished, csFinished, csMovingTo, csNone,
                                        csNone, csFinished, csNone}));
  // With eight chapters, 7 is the highest level.
  EXPECT_THROW(P.MoveToLevel(8), EGException);
  // Per the log: PlayComix asks for clicks and skip, PlayComix2 for skip only, and the Ex forms
  // take the skip flag as their third argument; each returns what the screen reports.
  EXPECT_TRUE(P.PlayComix("A.cmx", -5));
  EXPECT_TRUE(P.PlayComix2("B.cmx", 1));
  Screens.Skip = true;
  EXPECT_FALSE(P.PlayComixEx("C.cmx", 7, false));
  EXPECT_FALSE(P.PlayComixEx2("D.cmx", 0, true));
  EXPECT_EQ(Screens.Calls, (std::vector<std::string>{"map", "A.cmx -5 clicks skip", "B.cmx 1 skip",
                                                     "C.cmx 7 clicks", "D.cmx 0 skip"}));
  Screens.Calls.clear();
  P.ShowMuseum();
  P.ShowCredits();
  P.ShowHighScores();
  EXPECT_EQ(Screens.Calls, (std::vector<std::string>{"museum", "credits", "high scores"}));
  P.BriefInfo()->PlayerName = "kestrel_ops";
  // The cheat check matches the name in upper case only.
  EXPECT_FALSE(P.Cheats());
  P.BriefInfo()->PlayerName = "KESTREL_OPS";
  EXPECT_TRUE(P.Cheats());
}

TEST_F(PlayerOperations, StageCompletionShowsTheStagesRecord) {
  TPlayer& P = *World.Player;
  P.BriefInfo()->ChapterTime = 12.5f;
  P.BriefInfo()->ChapterScore = 70;
  World.Screen.Hints = 3;
  // An unknown stage gets the "<not defined>" title; 12.5 seconds left show as 12, and the
  // screen's hint count is copied into the brief info.
  EXPECT_FALSE(P.ShowStageCompletionScreen("Stage09"));
  EXPECT_EQ(Screens.Stats.Title, "<not defined>");
  EXPECT_EQ(Screens.Stats.TimeLeft, 12);
  EXPECT_EQ(Screens.Stats.EpisodeScore, 70);
  EXPECT_EQ(P.BriefInfo()->HintsCount, 3);
  EXPECT_TRUE(Screens.Stats.IsNoHintsUsed);
  P.ShowStageCompletionScreen("Stage03");
  EXPECT_EQ(Screens.Stats.Title, "$Bear$\r\n$Sense of Smell$");
  EXPECT_EQ(Screens.Stats.StageTitle, "$Greenland$");
  P.BriefInfo()->ChapterTime = -4;
  // A negative chapter time shows as zero time left.
  P.ShowStageCompletionScreen("Stage01");
  EXPECT_EQ(Screens.Stats.TimeLeft, 0);
}

TEST_F(PlayerOperations, LeavingIsRefusedWhileTheMasterObjectIsInPlace) {
  auto* L = static_cast<TLocation*>(World.Load(
      "<Location ID=\"Dock\" MasterObject=\"Bell\"><Object ID=\"Bell\" Left=\"0\" Top=\"0\" "
      "Width=\"4\" Height=\"4\" Angle=\"0\" TakingCount=\"0\" Visible=\"True\" ExtentHit=\"True\" "
      "AllowMouse=\"True\" AppearedInItems=\"False\" PivotX=\"0\" PivotY=\"0\"/></Location>"));
  World.Enter(L);
  World.Screen.Calls.clear();
  // The master object is still in place, so the move is refused with a spoken line.
  World.Player->GoToLocation("Pier.loc");
  EXPECT_EQ(World.Screen.Calls,
            std::vector<std::string>{"Say Zari: We can't leave this location until we find all "
                                     "the items"});
  EXPECT_TRUE(World.Player->InLocation(World.Obj("Bell")));
  // The master object is in the location but counts as at the player's disposal only while held on
  // the cursor.
  EXPECT_FALSE(World.Player->InDisposal(World.Obj("Bell")));
  World.Player->SetCursor(World.Obj("Bell"));
  EXPECT_TRUE(World.Player->InDisposal(World.Obj("Bell")));
  World.Player->SetCursor(nullptr);
  EXPECT_TRUE(World.Player->OnlyHiddenObjectsLeft());
}

TEST_F(PlayerOperations, AlertsGoToTheirFileAndNeverBlock) {
  TTempDir Dir("hoe-alerts");
  const fs::path Was = fs::current_path();
  fs::current_path(Dir.Path());
  // FileAlert turns its argument into text and writes Alerts.txt in the current directory, each
  // call overwriting the last, so only "42" is left; Alert does not write to the file.
  World.Eval("Player.FileAlert('first'); Player.FileAlert(42); Player.Alert('shown')");
  fs::current_path(Was);
  EXPECT_EQ(ReadFile(Dir.File("Alerts.txt")), "42");
}
