// The authors' guide (docs/authoring.md) as a new author follows it: every shell command of it
// run in order in a home folder of its own, the XML it shows put where it says, and its example
// play-through run as the test it shows.
#include "GameDataReader.h"
#include "PlayScript.h"
#include "ProgramRunner.h"
#include "TempDir.h"
#include "platform/UKeyCodes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fenced block of the guide: its language ("sh", "xml", "cpp") and its lines.
struct TGuideBlock {
  std::string Language;
  std::string Text;
};

std::vector<TGuideBlock> GuideBlocks() {
  std::istringstream In(FileText(std::string(HOE_SOURCE_DIR) + "/docs/authoring.md"));
  std::vector<TGuideBlock> Blocks;
  std::string Line;
  bool Inside = false;
  while (std::getline(In, Line)) {
    if (Line.rfind("```", 0) == 0) {
      Inside = !Inside;
      if (Inside) {
        Blocks.push_back(TGuideBlock{Line.substr(3), ""});
      }
    } else if (Inside) {
      Blocks.back().Text += Line + "\n";
    }
  }
  return Blocks;
}

// A command as the test runs it: the build folder's programs, and the game and the viewer
// headless for a few hundred frames where the guide opens a window.
std::string AsRun(std::string Command) {
  const std::string Build = "build/default/";
  if (Command.rfind(Build, 0) == 0) {
    Command = std::string(HOE_BUILD_DIR) + "/" + Command.substr(Build.size());
  }
  for (const char* Windowed : {"/src/hoe ", "/src/hoe-view ", "/src/hoe-edit "}) {
    const size_t At = Command.find(Windowed);
    if (At != std::string::npos && Command.find("--headless") == std::string::npos) {
      Command.insert(At + std::string(Windowed).size(), "--headless --no-draw --frames 200 ");
    }
  }
  return Command;
}

} // namespace

TEST(AuthoringGuide, EveryCommandRunsAsWritten) {
  TTempDir Home("hoe-guide");
  const std::string Environment = "HOME=" + Home.Str() + " XDG_DATA_HOME=" + Home.Str() +
                                  "/.local/share XDG_CONFIG_HOME=" + Home.Str() + "/.config";
  const std::vector<TGuideBlock> Blocks = GuideBlocks();
  int Commands = 0;
  bool HarbourLinked = false;
  for (const TGuideBlock& Block : Blocks) {
    if (Block.Language == "xml") {
      // "Add this object to ~/mygame/loc/Harbour.loc, just before its last line".
      const std::string Harbour = Home.File("mygame/loc/Harbour.loc");
      std::string Text = FileText(Harbour);
      const size_t End = Text.rfind("</Location>");
      ASSERT_NE(End, std::string::npos);
      Text.insert(End, Block.Text);
      std::ofstream(Harbour, std::ios::binary) << Text;
      HarbourLinked = true;
      continue;
    }
    if (Block.Language != "sh") {
      continue;
    }
    std::istringstream Lines(Block.Text);
    std::string Line;
    while (std::getline(Lines, Line)) {
      SCOPED_TRACE(Line);
      const std::string Step = Home.File("step.sh");
      std::ofstream(Step) << "cd '" << HOE_SOURCE_DIR << "' && " << AsRun(Line) << "\n";
      std::string Out;
      const int Code = RunCommand("/bin/sh " + Step, Out, Environment);
      ASSERT_EQ(Code, 0) << Out;
      ++Commands;
      // What each kind of command must have done.
      if (Line.find("hoe-check") != std::string::npos) {
        const size_t Summary = Out.find("0 errors,");
        EXPECT_TRUE(Summary != std::string::npos &&
                    (Summary == 0 || !std::isdigit(static_cast<unsigned char>(Out[Summary - 1]))))
            << Out;
      }
      if (Line.find("--start-location") != std::string::npos) {
        EXPECT_EQ(Out.find("the game has no such location"), std::string::npos) << Out;
      }
      if (Line.find("hoe-profile dump") != std::string::npos) {
        EXPECT_NE(Out.find("LocationURL=\"Boathouse.loc\""), std::string::npos) << Out;
      }
    }
  }
  EXPECT_TRUE(HarbourLinked);
  EXPECT_GE(Commands, 15);
  // The guide's steps left what they say: a picture of the location, a packed game, a recording.
  EXPECT_GT(fs::file_size(Home.File("boathouse.png")), 10000u);
  EXPECT_TRUE(fs::exists(Home.File("mygame.sfs")));
  EXPECT_TRUE(fs::exists(Home.File("mygame-data/Recordings/boathouse.rec")));
}

// The guide shows the play-through test below as it stands here.
TEST(AuthoringGuide, ItsPlayThroughIsThisFilesTest) {
  const std::string Source =
      FileText(std::string(HOE_SOURCE_DIR) + "/tests/e2e/TestAuthoringGuide.cpp");
  int Shown = 0;
  for (const TGuideBlock& Block : GuideBlocks()) {
    if (Block.Language == "cpp") {
      EXPECT_NE(Source.find(Block.Text), std::string::npos) << Block.Text;
      ++Shown;
    }
  }
  EXPECT_EQ(Shown, 1);
}

namespace {

// The game the guide's first step makes: the game's content with the template's location and
// its texts.
std::string AuthorsGame() {
  static TTempDir Folder("hoe-authors-game");
  const fs::path Game = Folder.Path() / "mygame";
  if (!fs::exists(Game)) {
    fs::copy(HOE_CONTENT, Game, fs::copy_options::recursive);
    const fs::path Template = fs::path(HOE_SOURCE_DIR) / "templates/minimal";
    fs::copy_file(Template / "loc/Boathouse.loc", Game / "loc/Boathouse.loc");
    std::string Lines = FileText((Template / "Dictionary.csv").string());
    Lines.erase(0, Lines.find('\n') + 1);
    std::ofstream((Game / "Dictionary.csv").string(), std::ios::binary | std::ios::app) << Lines;
  }
  return Game.string();
}

// An attribute of the object of that ID in a location's XML ("" when there is none).
std::string ObjectAttribute(const TGXMLNode& Location, const std::string& ID,
                            const std::string& Name) {
  for (const TGXMLNode* O : *Location.GetChilds("Object")) {
    if (O->GetStrAttrDef("ID", "") == ID) {
      return O->GetStrAttrDef(Name, "");
    }
  }
  return {};
}

} // namespace

TEST(AuthorsPlayThrough, TheBoathouseIsClearedAndTheProfileSaysSo) {
  const std::string Game = AuthorsGame(); // the content folder with the boathouse in it
  TPlayScript Script(Game);               // object positions come from its location files
  Script.Wait(6.0);                       // the location fades in, its arrival line is said
  Script.Click({400, 300}).Wait(1.0);     // a click closes the line's bubble
  // The first page (dealt in a random order: all four are clicked), the sack, the oar.
  for (const char* Thing : {"BoathouseLamp", "BoathouseBucket", "BoathouseRope", "BoathouseKettle",
                            "BoathouseSack", "BoathouseOar"}) {
    Script.ClickObject("Boathouse.loc", Thing).Wait(1.5).Click({400, 300}).Wait(0.5);
  }
  Script.Wait(4.0);
  TPlayground Play(HOE_PROGRAM); // a scratch data folder and program folder
  Play.SetFlag("NoSplash");      // no logos
  TPlayOptions Options;
  Options.Resources = Game;
  Options.Arguments = "--start-location Boathouse.loc";
  const TPlayResult Run = Play.Play(Script, "boathouse.rec", Options);
  ASSERT_EQ(Run.ExitCode, 0) << Run.Output;
  const TProfileReader Profile = TGameDataReader(Run.DataFolder).Profile("Profile01.plr");
  EXPECT_EQ(Profile.Brief()->LocationURL, "Harbour.loc"); // all found: back at the harbour
  // What the player found has left the location: it is the player's now.
  EXPECT_EQ(ObjectAttribute(*Profile.XML("loc\\Boathouse.loc"), "BoathouseOar", "ID"), "");
  EXPECT_EQ(ObjectAttribute(*Profile.XML("Player.cfg"), "BoathouseOar", "ID"), "BoathouseOar");
}

// The switches an author starts the game with: the player's data where --data says, a new
// profile starting where --start-location says, and a name the game has no location for
// refused with the names it has.
TEST(AuthorsSwitches, DataFolderAndStartLocation) {
  TTempDir Data("hoe-switches");
  std::string Out;
  const std::string Program = std::string(HOE_PROGRAM) + " --no-draw --frames 30 --data " +
                              Data.Str() + " --start-location ";
  ASSERT_EQ(RunProgram(Program, "bakery.LOC", Out), 1) << Out;
  EXPECT_NE(Out.find("--start-location bakery.LOC: the game has no such location (it has "
                     "Arrival.loc, Cove.loc,"),
            std::string::npos)
      << Out;
  EXPECT_FALSE(fs::exists(Data.File("Data/Profiles")));

  ASSERT_EQ(RunProgram(Program, " cove.loc ", Out), 0) << Out;
  const std::string Profile = Data.File("Data/Profiles/Profile01.plr");
  ASSERT_TRUE(fs::exists(Profile)) << Out;
  EXPECT_EQ(TProfileReader(Profile).Brief()->LocationURL, "Cove.loc");
  // The profile goes on where it was, and the log says why the switch did nothing.
  ASSERT_EQ(RunProgram(Program, "Harbour.loc", Out), 0) << Out;
  EXPECT_NE(Out.find("\"Zarnika\" plays on at Cove.loc"), std::string::npos) << Out;
}

// The developer's console in the running game: a script line evaluated against it, a script
// error shown, and the game's keys its own again once the line is closed.
TEST(AuthorsSwitches, TheDeveloperConsoleEvaluatesAScriptLineInTheRunningGame) {
  TPlayScript Script(HOE_CONTENT);
  Script.Wait(4.0).Key(VK_OEM_3).Type("O.Key.Caption").Key(VK_RETURN);
  Script.Type("O.Key.Nothing()").Key(VK_RETURN).Key(VK_ESCAPE).Wait(0.5);
  TPlayground Play(HOE_PROGRAM);
  Play.SetFlag("NoSplash");
  TPlayOptions Options;
  Options.Arguments = "--developer --start-location Harbour.loc";
  Options.Screenshot = Play.ProgramFolder() + "/console.png";
  const TPlayResult Run = Play.Play(Script, "console.rec", Options);
  ASSERT_EQ(Run.ExitCode, 0) << Run.Output;
  EXPECT_TRUE(Run.Contains("console: > O.Key.Caption\nconsole: = $HarbourKey$")) << Run.Output;
  EXPECT_TRUE(Run.Contains("console: > O.Key.Nothing()\nconsole: error: ")) << Run.Output;
}

// A location file an author changes under the running game is read again: the game is saved
// and built again where it was, the location as its file now says, the profile's own copy of it
// dropped. ":reload" asks for it as a changed file does (whose moment a replay cannot fix).
TEST(AuthorsSwitches, ALocationIsReadAgainUnderTheRunningGame) {
  TTempDir Content("hoe-reload");
  fs::copy(HOE_CONTENT, Content.Str(), fs::copy_options::recursive);
  TPlayground Play(HOE_PROGRAM);
  Play.SetFlag("NoSplash");
  TPlayOptions Options;
  Options.Resources = Content.Str();
  Options.Arguments = "--developer --start-location Harbour.loc";
  // The first visit moves the key: the profile keeps the harbour as it was played.
  TPlayScript First(Content.Str());
  First.Wait(4.0).Key(VK_OEM_3).Type("O.Key.Left = 600").Key(VK_RETURN).Key(VK_ESCAPE).Wait(0.5);
  const TPlayResult Played = Play.Play(First, "first.rec", Options);
  ASSERT_EQ(Played.ExitCode, 0) << Played.Output;
  ASSERT_EQ(
      ObjectAttribute(
          *TGameDataReader(Played.DataFolder).Profile("Profile01.plr").XML("loc\\Harbour.loc"),
          "Key", "Left"),
      "600")
      << Played.Output;

  // The author moves the key in the file; the game reads the harbour again when told.
  const std::string Harbour = Content.File("loc/Harbour.loc");
  std::string Text = FileText(Harbour);
  const size_t Left = Text.find(" Left=\"", Text.find("<Object ID=\"Key\"")) + 7;
  ASSERT_GT(Left, 7u);
  Text.replace(Left, Text.find('"', Left) - Left, "333");
  std::ofstream(Harbour, std::ios::binary) << Text;
  const std::string Saved = Play.AppDataFolder() + "/Saved";
  fs::copy(Played.DataFolder, Saved, fs::copy_options::recursive);
  TPlayScript Again(Content.Str());
  Again.StartFrom(Saved).Wait(1.0).ClickWidget("MainMenuScreen.win", "Menu\\Main\\BtnPlay");
  Again.Wait(4.0).Key(VK_OEM_3);
  Again.Type("O.Key.Left").Key(VK_RETURN).Type(":reload").Key(VK_RETURN).Key(VK_ESCAPE).Wait(6.0);
  Again.Key(VK_OEM_3).Type("O.Key.Left").Key(VK_RETURN).Key(VK_ESCAPE).Wait(0.5);
  const TPlayResult Run = Play.Play(Again, "again.rec", Options);
  ASSERT_EQ(Run.ExitCode, 0) << Run.Output;
  EXPECT_TRUE(Run.Contains("console: > O.Key.Left\nconsole: = 600")) << Run.Output;
  EXPECT_TRUE(Run.Contains("console: loc\\Harbour.loc is read again")) << Run.Output;
  EXPECT_TRUE(Run.Contains("loc\\Harbour.loc is read again from the game's files")) << Run.Output;
  EXPECT_TRUE(Run.Contains("console: > O.Key.Left\nconsole: = 333")) << Run.Output;
}
