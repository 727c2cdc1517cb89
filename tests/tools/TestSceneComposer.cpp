// The scene composer: descriptions read with their mistakes named by file and line, the screen
// as the pixel hit test sees it (turned pieces, the one drawn last owning a pixel), and scenes
// composed into a location of a small content folder: fair to the player, the location's own
// objects and scripts kept, the same files for the same seed, and clear errors for scenes that
// cannot be composed.
#include "ProgramRunner.h"
#include "TempDir.h"
#include "UArtPicture.h"
#include "USceneComposer.h"
#include "USceneDescription.h"
#include "USceneLayout.h"
#include "YardScene.h"
#include "graphics/UGBitmap.h"
#include "io/UGFileUtils.h"
#include "xml/UGXMLNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

using YardScene::Solid;

namespace {

std::string ReplacedText(std::string Text, const std::string& From, const std::string& To) {
  const size_t At = Text.find(From);
  EXPECT_NE(At, std::string::npos) << From;
  return At == std::string::npos ? Text : Text.replace(At, From.size(), To);
}

} // namespace

namespace {

std::string Failure(const std::string& Text) {
  try {
    ParseSceneDescription(Text, "Test.scene");
  } catch (const std::exception& E) {
    return E.what();
  }
  return "(read)";
}

class SceneComposer : public ::testing::Test, protected YardScene::TYard {};

} // namespace

TEST(SceneDescription, MistakesAreNamedWithTheFileAndTheLine) {
  const std::string Head =
      "<Scene Location=\"loc\\A.loc\" Pictures=\"A\">\n"
      "  <Region Name=\"R\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\"/>\n";
  const std::string Thing = "  <Thing ID=\"X\" Art=\"x.svg\" Region=\"R\"";
  EXPECT_EQ(Failure(Head + Thing + " Size=\"big\"/>\n</Scene>"),
            "Test.scene, line 3: Size=\"big\" is neither a number nor a range LOW..HIGH");
  EXPECT_EQ(Failure(Head + Thing + " Size=\"30..20\"/>\n</Scene>"),
            "Test.scene, line 3: Size=\"30..20\" is neither a number nor a range LOW..HIGH");
  EXPECT_EQ(Failure(Head + "  <Thing ID=\"X\" Region=\"R\"/>\n</Scene>"),
            "Test.scene, line 3: <Thing> needs Art");
  EXPECT_EQ(Failure(Head + "  <Thing ID=\"X\" Art=\"x.svg\" Region=\"Sea\"/>\n</Scene>"),
            "Test.scene, line 3: no region is named Sea");
  EXPECT_EQ(Failure(Head + Thing + " PageMin=\"1\" PageMax=\"2\"/>\n</Scene>"),
            "Test.scene, line 3: listed thing X needs a Caption (the item list's text)");
  EXPECT_EQ(Failure(Head + Thing + "/>\n" + Thing + "/>\n</Scene>"),
            "Test.scene, line 4: thing X is described twice (line 3)");
  EXPECT_EQ(Failure(Head + "  <Decoy Art=\"x.svg\" Region=\"R\" PageMax=\"1\"/>\n</Scene>"),
            "Test.scene, line 3: a decoy is never listed: a thing to find is a <Thing> with an ID");
  EXPECT_EQ(Failure(Head + "  <Thng/>\n</Scene>"),
            "Test.scene, line 3: <Thng> is not known here (Region, Cover, Thing, Decoy)");
  EXPECT_EQ(Failure(Head + Thing + " Tint=\"orange\"/>\n</Scene>"),
            "Test.scene, line 3: Tint=\"orange\" is not a colour #RRGGBB");
  EXPECT_NE(Failure(Head + Thing + ">\n</Scene>")
                .find("the element \"Thing\" opened on line 3 is not closed"),
            std::string::npos);
  EXPECT_EQ(Failure(Head + "</Scene>"), "Test.scene: the scene describes no things");
  const TSceneDescription D = ParseSceneDescription(
      Head + Thing + " Size=\"20..30\" Angle=\"-5\" Count=\"3\"/>\n</Scene>", "/scenes/Test.scene");
  ASSERT_EQ(D.Things.size(), 1u);
  EXPECT_EQ(D.Things[0].Size.Low, 20);
  EXPECT_EQ(D.Things[0].Size.High, 30);
  EXPECT_EQ(D.Things[0].Angle.Low, -5);
  EXPECT_EQ(D.ArtPath(D.Things[0]), "/scenes/x.svg");
}

// A piece turns about its top-left corner, clockwise, as the game turns objects; each pixel
// belongs to the piece drawn last over it.
TEST(SceneLayout, PiecesTurnAboutTheirCornerAndTheLastDrawnOwnsAPixel) {
  TSceneLayout Layout(100, 100);
  TScenePiece Back{"Back", Solid(20, 10), 40, 40, 0, 1, 0, true};
  const int32_t B = Layout.Add(Back);
  // The game's hit test takes a picture's pixel at the point rounded up: a click finds the
  // 20 x 10 piece at (40, 40) on 19 x 9 pixels, up to column 58 and row 48.
  EXPECT_EQ(Layout.Area(B), 19 * 9);
  EXPECT_EQ(Layout.Shown(B), 19 * 9);
  EXPECT_EQ(Layout.Owner(40, 40), B);
  EXPECT_EQ(Layout.Owner(58, 48), B);
  EXPECT_EQ(Layout.Owner(59, 48), -1);
  EXPECT_EQ(Layout.Owner(58, 49), -1);
  // Turned a quarter: the 20 x 10 piece stands 10 wide to the left of its corner, 20 down.
  TScenePiece Turned{"Turned", Solid(20, 10), 50, 40, 90, 1, 1, false};
  const TPieceMask Mask = Layout.Mask(Turned);
  EXPECT_EQ(Mask.size(), 19u * 9u);
  for (const int32_t Pixel : Mask) {
    EXPECT_GE(Pixel % 100, 40);
    EXPECT_LT(Pixel % 100, 50);
    EXPECT_GE(Pixel / 100, 40);
    EXPECT_LT(Pixel / 100, 60);
  }
  // It stands on columns 41 to 49 and rows 40 to 58: over the first piece on 9 x 9 pixels.
  EXPECT_EQ(Layout.Takes(Turned, Mask)[static_cast<size_t>(B)], 9 * 9);
  const int32_t T = Layout.Add(Turned);
  EXPECT_EQ(Layout.Shown(B), 19 * 9 - 9 * 9);
  EXPECT_EQ(Layout.Owner(45, 45), T);
  // A piece drawn before another takes nothing from it, whenever it is added; off the screen
  // nothing shows.
  TScenePiece Under{"Under", Solid(10, 10), 40, 40, 0, 0, 0, false};
  EXPECT_EQ(Layout.Takes(Under, Layout.Mask(Under))[static_cast<size_t>(T)], 0);
  const int32_t Edge = Layout.Add({"Edge", Solid(10, 10), 95, 0, 0, 2, 0, false});
  EXPECT_EQ(Layout.Shown(Edge), 5 * 9);
  EXPECT_EQ(Layout.Area(Edge), 9 * 9);
}

TEST_F(SceneComposer, ListedThingsShowFairlyInTheirRegionsAndTheLocationKeepsItsOwn) {
  TSceneComposer Composer(Description(CScene), Dir.File("content"));
  ASSERT_NO_THROW(Composer.Compose());
  // Shell, two rings, the rope (listed by the location) and ten decoys; the location's
  // background, crate and post.
  ASSERT_EQ(Composer.Composed().size(), 14u);
  EXPECT_EQ(Composer.Layout().Pieces().size(), 17u);
  for (const double Shown : Composer.ListedShown()) {
    EXPECT_GE(Shown, 50);
  }
  // A listed thing's middle, when it is of the thing, shows: a click there finds it. Every decoy
  // keeps a quarter of itself in sight.
  const TSceneLayout& Layout = Composer.Layout();
  for (const TSceneComposer::TComposed& C : Composer.Composed()) {
    if (C.Thing->Decoy) {
      EXPECT_GE(Layout.ShownShare(C.Piece), 0.25) << C.ID;
    }
    const TScenePiece& P = Layout.Pieces()[static_cast<size_t>(C.Piece)];
    const TPieceMask Mask = Layout.Mask(P);
    const int32_t Middle = Layout.Centre(P);
    if (C.Listed && std::binary_search(Mask.begin(), Mask.end(), Middle)) {
      EXPECT_EQ(Layout.Owner(Middle % 200, Middle / 200), C.Piece) << C.ID;
    }
  }
  EXPECT_EQ(Composer.ListedShown().size(), 4u);
  // The crate takes clicks: nothing composed stands over it.
  for (int32_t I = 0; I < static_cast<int32_t>(Composer.Layout().Pieces().size()); ++I) {
    if (Composer.Layout().Pieces()[static_cast<size_t>(I)].ID == "Crate") {
      EXPECT_EQ(Composer.Layout().Shown(I), Composer.Layout().Area(I));
    }
  }
  for (const TSceneComposer::TComposed& C : Composer.Composed()) {
    const TScenePiece& P = Composer.Layout().Pieces()[static_cast<size_t>(C.Piece)];
    const TTurnedBox Box = TurnedBox(static_cast<float>(P.Picture->Width()),
                                     static_cast<float>(P.Picture->Height()), P.Angle);
    EXPECT_GE(P.Left + Box.MinX, -0.5f) << C.ID;
    EXPECT_GE(P.Top + Box.MinY, 59.5f) << C.ID;
    EXPECT_LE(P.Left + Box.MaxX, 200.5f) << C.ID;
    EXPECT_LE(P.Top + Box.MaxY, 130.5f) << C.ID;
  }
  Composer.Write();
  const std::string Text = ReadFile(Dir.File("content/loc/Yard.loc"));
  // The location's own objects and script stay; the rope moved with its script; the block
  // holds the new things and decoys; the earlier composition's decoy and picture are gone.
  EXPECT_NE(Text.find("function Found()"), std::string::npos);
  EXPECT_NE(Text.find("<!-- the rope's script stays -->"), std::string::npos);
  EXPECT_NE(Text.find("Value=\"Found()\""), std::string::npos);
  EXPECT_EQ(Text.find("Old.png"), std::string::npos);
  EXPECT_NE(Text.find("GfxURL=\"Yard\\Rope.png\""), std::string::npos);
  EXPECT_NE(Text.find("<Object ID=\"Ring2\" GroupID=\"Ring\" PageMin=\"1\" PageMax=\"1\" "
                      "Caption=\"$Ring$\" LocationBehaviorName=\"Pickable\""),
            std::string::npos);
  EXPECT_EQ(Text.find("YardClutter99"), std::string::npos);
  EXPECT_NE(Text.find("YardClutter10"), std::string::npos);
  EXPECT_LT(Text.find("hoe-compose: begin"), Text.find("ID=\"Post\""));
  // The rope, moved in among the composed things to be hidden among them, its element whole.
  EXPECT_LT(Text.find("hoe-compose: begin"), Text.find("<Object ID=\"Rope\""));
  EXPECT_GT(Text.find("hoe-compose: end"), Text.find("</DynProperties>"));
  // Composing again from what was written gives the same location: the rope is found in the
  // block and kept.
  TSceneComposer Again(Description(CScene), Dir.File("content"));
  Again.Compose();
  EXPECT_EQ(Again.LocationText(), Text);
  for (const char* Picture : {"Shell", "Ring1", "Ring2", "Rope", "YardClutter01"}) {
    EXPECT_TRUE(fs::exists(Dir.File("content/gfx/Yard/" + std::string(Picture) + ".png")))
        << Picture;
  }
  TGObjectPtr<TGXMLNode> Root(new TGXMLNode("Location"));
  ASSERT_NO_THROW(Root->LoadFromString(Text));
  EXPECT_EQ(Root->GetChilds("Object")->GetCount(), 17);
}

TEST_F(SceneComposer, TheSameSeedGivesTheSameFilesAndAnotherSeedAnotherScene) {
  const auto Compose = [this](uint32_t Seed) {
    TSceneDescription D = Description(CScene);
    D.Seed = Seed;
    TSceneComposer Composer(std::move(D), Dir.File("content"));
    Composer.Compose();
    std::string All = Composer.LocationText();
    for (const auto& [Path, Bytes] : Composer.Pictures()) {
      All += Path + Bytes;
    }
    return All + Composer.Preview().PngBytes();
  };
  const std::string First = Compose(5);
  EXPECT_EQ(Compose(5), First);
  EXPECT_NE(Compose(6), First);
}

TEST_F(SceneComposer, ScenesThatCannotBeComposedAreNamed) {
  const auto Failure = [this](const std::string& Extra,
                              const std::string& Scene = "MinSize=\"8\"") {
    try {
      TSceneComposer Composer(Description(Extra, Scene), Dir.File("content"));
      Composer.Compose();
    } catch (const std::exception& E) {
      return std::string(E.what());
    }
    return std::string("(composed)");
  };
  const std::string Where = Dir.File("Yard.scene") + ", line 3: ";
  EXPECT_EQ(Failure("  <Thing ID=\"Oar\" Art=\"shell.svg\" Region=\"Ground\" Size=\"300\"/>\n"),
            Where + "Oar (300 x 188 pixels, turned 0 degrees) does not fit in region Ground");
  EXPECT_EQ(Failure("  <Thing ID=\"Pin\" Art=\"shell.svg\" Region=\"Ground\" Size=\"10\" "
                    "PageMin=\"1\" PageMax=\"1\" Caption=\"$Pin$\"/>\n",
                    "MinSize=\"12\""),
            Where + "Pin would be 10 x 7 pixels, under "
                    "MinSize 12 on its shorter side: make its Size "
                    "larger");
  // Listed on a page the location does not have (the yard has one).
  EXPECT_EQ(Failure("  <Thing ID=\"Late\" Art=\"shell.svg\" Region=\"Ground\" Size=\"20\" "
                    "PageMin=\"2\" PageMax=\"3\" Caption=\"$Late$\"/>\n"),
            Where + "Late is to be listed on pages 2 to 3, but loc\\Yard.loc has 1 item page: it "
                    "could never be dealt");
  EXPECT_EQ(Failure("  <Thing ID=\"Gone\" Art=\"missing.svg\" Region=\"Ground\"/>\n"),
            Dir.File("art") + "/missing.svg: no such file");
  // A thing an animation of the location moves.
  std::string Animated = CLocation;
  Animated.insert(Animated.find("  <Object ID=\"Background\""),
                  "  <Animations><Animation ID=\"Swell\"><Channel ClassId=\"LiveGameObject\" "
                  "GameObjectId=\"Rope\"/></Animation></Animations>\n");
  Write("content/loc/Yard.loc", Animated);
  EXPECT_EQ(Failure("  <Thing ID=\"Rope\" Art=\"ring.svg\" Region=\"Ground\" Size=\"20\"/>\n"),
            Where + "Rope is moved by an animation of loc\\Yard.loc: the composer cannot place "
                    "it (leave it to the location)");
  Write("content/loc/Yard.loc", CLocation);
  // A listed thing the panel covers all of.
  EXPECT_EQ(Failure("  <Cover Name=\"Panel\" Left=\"0\" Top=\"50\" Width=\"200\" Height=\"100\"/>\n"
                    "  <Thing ID=\"Hid\" Art=\"shell.svg\" Region=\"Ground\" Size=\"20\" "
                    "PageMin=\"1\" PageMax=\"1\" Caption=\"$Hid$\"/>\n"),
            Dir.File("Yard.scene") + ", line 4: Hid finds no place in region Ground where "
                                     "MinShown 50 % of it and of the listed things around it "
                                     "show");
  // Decoys kept off listed things, in a region a listed thing fills.
  Write("art/big.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                       "<rect width=\"10\" height=\"10\" fill=\"#fff\"/></svg>");
  EXPECT_EQ(Failure("  <Region Name=\"Box\" Left=\"0\" Top=\"60\" Width=\"40\" Height=\"40\"/>\n"
                    "  <Thing ID=\"Big\" Art=\"big.svg\" Region=\"Box\" Size=\"40\" PageMin=\"1\" "
                    "PageMax=\"1\" Caption=\"$Big$\"/>\n"
                    "  <Decoy Art=\"stone.svg\" Region=\"Box\" Size=\"20\" MayCover=\"False\"/>\n"),
            Dir.File("Yard.scene") + ", line 5: a decoy of stone.svg finds no place in region "
                                     "Box where a quarter of it shows and every listed thing "
                                     "keeps MinShown 50 % of its pixels");
}

// A thing that lies under another: drawn just before it, mostly under it, in sight once it
// goes, written with its hider; a hider the composer cannot draw over it is named.
TEST_F(SceneComposer, AThingHiddenUnderAnotherLiesUnderItUntilItGoes) {
  const std::string Coin = "  <Thing ID=\"Coin\" Art=\"stone.svg\" Region=\"Ground\" Size=\"16\" "
                           "PageMin=\"1\" PageMax=\"1\" Caption=\"$Coin$\" HiddenBy=\"";
  TSceneComposer Composer(Description(std::string(CScene) + Coin + "Shell\"/>\n"),
                          Dir.File("content"));
  Composer.Compose();
  const TSceneLayout& Layout = Composer.Layout();
  int32_t CoinPiece = -1, ShellPiece = -1;
  for (const TSceneComposer::TComposed& C : Composer.Composed()) {
    if (C.ID == "Coin") {
      CoinPiece = C.Piece;
    } else if (C.ID == "Shell") {
      ShellPiece = C.Piece;
    }
  }
  ASSERT_GE(CoinPiece, 0);
  ASSERT_GE(ShellPiece, 0);
  const TScenePiece& CoinP = Layout.Pieces()[static_cast<size_t>(CoinPiece)];
  EXPECT_TRUE(CoinP.DrawnBefore(Layout.Pieces()[static_cast<size_t>(ShellPiece)]));
  const TPieceMask Mask = Layout.Mask(CoinP);
  int32_t UnderShell = 0, Visible = 0;
  for (const int32_t Pixel : Mask) {
    const int32_t Owner = Layout.Owner(Pixel % 200, Pixel / 200);
    UnderShell += Owner == ShellPiece;
    Visible += Owner == CoinPiece || Owner == ShellPiece;
  }
  EXPECT_GE(UnderShell * 2, Layout.Area(CoinPiece));
  EXPECT_GE(Visible * 2, Layout.Area(CoinPiece)); // once the shell goes
  EXPECT_NE(Composer.LocationText().find("<Object ID=\"Coin\" PageMin=\"1\" PageMax=\"1\" "
                                         "Caption=\"$Coin$\" LocationBehaviorName=\"Pickable\" "
                                         "HiddenBy=\"Shell\""),
            std::string::npos);
  // The hidden thing counts in no share: the others' median is what it was.
  EXPECT_EQ(Composer.ListedShown().size(), 4u);

  const auto Failure = [this, &Coin](const std::string& Hider) {
    try {
      TSceneComposer Other(Description(std::string(CScene) + Coin + Hider + "\"/>\n"),
                           Dir.File("content"));
      Other.Compose();
    } catch (const std::exception& E) {
      return std::string(E.what());
    }
    return std::string("(composed)");
  };
  const std::string Where = Dir.File("Yard.scene") + ", line 7: ";
  EXPECT_EQ(Failure("Crate"), Where + "Coin cannot lie under Crate, which is drawn before the "
                                      "composed objects: put the location's hoe-compose markers "
                                      "before it");
  EXPECT_EQ(Failure("Kraken"), Where + "Coin lies under Kraken, which is neither a thing "
                                       "described before it nor an object of the location");
}

// A painted screen: the art over a darkened background, one picture of the screen's size; what
// stands in a region with a floor stands on its bottom edge; nothing is listed on a screen.
TEST_F(SceneComposer, APaintedScreenIsOnePictureOverItsBackground) {
  Write("Screen.scene",
        "<Scene Picture=\"gfx\\Yard\\Screen.png\" Background=\"gfx\\Yard\\Back.png\" "
        "BackgroundShade=\"0.5\" Art=\"" +
            Dir.File("art") +
            "\" Width=\"200\" Height=\"150\">\n"
            "  <Region Name=\"Shelf\" Left=\"10\" Top=\"20\" Width=\"180\" Height=\"60\" "
            "Floor=\"True\"/>\n"
            "  <Decoy Art=\"stone.svg\" Count=\"4\" Region=\"Shelf\" Size=\"20..30\"/>\n"
            "</Scene>\n");
  TSceneComposer Composer(ReadSceneDescription(Dir.File("Screen.scene")), Dir.File("content"));
  Composer.Compose();
  ASSERT_EQ(Composer.Pictures().size(), 1u);
  for (const TSceneComposer::TComposed& C : Composer.Composed()) {
    const TScenePiece& P = Composer.Layout().Pieces()[static_cast<size_t>(C.Piece)];
    const float Bottom = P.Top + static_cast<float>(P.Picture->Height());
    EXPECT_GE(Bottom, 77.0f) << C.ID;
    EXPECT_LE(Bottom, 80.0f) << C.ID;
  }
  Composer.Write();
  TGObjectPtr<TGBitmap> Screen(new TGBitmap());
  Screen->LoadFromFile(Dir.File("content/gfx/Yard/Screen.png"));
  EXPECT_EQ(Screen->Width(), 200);
  EXPECT_EQ(Screen->Height(), 150);
  // The background (0xFF204060) at half its brightness where nothing stands.
  EXPECT_EQ(uint32_t{Screen->GetPixel(5, 140)} & 0xFFFFFF, 0x102030u);

  Write("Screen.scene",
        ReplacedText(FileText(Dir.File("Screen.scene")), "<Decoy Art=\"stone.svg\" Count=\"4\"",
                     "<Thing ID=\"Pin\" PageMin=\"1\" PageMax=\"1\" "
                     "Caption=\"$Pin$\" Art=\"stone.svg\""));
  TSceneComposer Listing(ReadSceneDescription(Dir.File("Screen.scene")), Dir.File("content"));
  EXPECT_THROW(Listing.Compose(), std::runtime_error);
}

// The program: its help, and a scene composed into a folder that the checker then passes.
TEST_F(SceneComposer, TheProgramComposesAndReports) {
  Description(CScene);
  std::string Out;
  ASSERT_EQ(RunCommand(std::string(HOE_COMPOSE) + " --help", Out), 0);
  EXPECT_NE(Out.find("Usage: hoe-compose"), std::string::npos);
  ASSERT_EQ(RunCommand(std::string(HOE_COMPOSE) + " --content '" + Dir.File("content") + "' '" +
                           Dir.File("Yard.scene") + "'",
                       Out),
            0)
      << Out;
  EXPECT_NE(Out.find("14 objects composed (4 listed, 10 decoys), 17 in the scene"),
            std::string::npos)
      << Out;
  EXPECT_TRUE(fs::exists(Dir.File("Yard.preview.png")));
  EXPECT_EQ(
      RunCommand(std::string(HOE_COMPOSE) + " --content /nowhere '" + Dir.File("Yard.scene") + "'",
                 Out),
      1);
  EXPECT_NE(Out.find("the location loc\\Yard.loc is not in /nowhere"), std::string::npos) << Out;
  EXPECT_EQ(RunCommand(std::string(HOE_COMPOSE) + " --bogus", Out), 2);
}

// The demo's composed locations and pictures are what their descriptions compose, byte for byte:
// a description changed without composing again, or content edited by hand inside a composed
// block, shows here.
TEST(DemoScenes, AreWhatTheirDescriptionsCompose) {
  if (!fs::exists("/usr/share/openclipart/svg")) {
    GTEST_SKIP() << "Debian's openclipart-svg is not installed (tools/setup/install-deps.sh)";
  }
  for (const char* Scene : {"Harbour.scene", "Cove.scene", "Lighthouse.scene", "TackleBox.scene",
                            "Menu.scene", "Sheets.scene", "TackleBoxBack.scene"}) {
    SCOPED_TRACE(Scene);
    const TSceneDescription D =
        ReadSceneDescription(std::string(HOE_SOURCE_DIR) + "/tools/content/scenes/" + Scene);
    TSceneComposer Composer(D, HOE_CONTENT);
    Composer.Compose();
    if (!D.Location.empty()) {
      std::string Location = D.Location;
      std::replace(Location.begin(), Location.end(), '\\', '/');
      EXPECT_EQ(Composer.LocationText(), ReadFile(std::string(HOE_CONTENT) + "/" + Location));
    }
    EXPECT_FALSE(Composer.Pictures().empty());
    for (const auto& [Path, Bytes] : Composer.Pictures()) {
      std::string File = Path;
      std::replace(File.begin(), File.end(), '\\', '/');
      EXPECT_EQ(Bytes, ReadFile(std::string(HOE_CONTENT) + "/" + File)) << Path;
    }
  }
}
