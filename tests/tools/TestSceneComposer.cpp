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
#include "io/UGFileUtils.h"
#include "xml/UGXMLNode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

std::shared_ptr<const TArtPicture> Solid(int32_t W, int32_t H, uint32_t Colour = 0xFF808080) {
  auto P = std::make_shared<TArtPicture>(W, H);
  for (int32_t Y = 0; Y < H; ++Y) {
    std::fill(P->Row(Y), P->Row(Y) + W, TGColor(Colour));
  }
  return P;
}

std::string Failure(const std::string& Text) {
  try {
    ParseSceneDescription(Text, "Test.scene");
  } catch (const std::exception& E) {
    return E.what();
  }
  return "(read)";
}

// A drawing with a margin around it, as clip art comes: an ellipse, or a ring of Colour.
std::string Svg(const std::string& Colour, bool Ring = false) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"80\">"
         "<ellipse cx=\"50\" cy=\"40\" rx=\"40\" ry=\"25\" fill=\"" +
         (Ring ? "none\" stroke=\"" + Colour + "\" stroke-width=\"6" : Colour) + "\"/></svg>";
}

// A content folder of a location 200 x 150: a background, a crate on it and a rope (listed, with
// a script) that the description places; the composed block between the crate and a post drawn
// over it.
class SceneComposer : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(Dir.File("content/loc"));
    fs::create_directories(Dir.File("content/gfx/Yard"));
    fs::create_directories(Dir.File("art"));
    Solid(200, 150, 0xFF204060)->SavePng(Dir.File("content/gfx/Yard/Back.png"));
    Solid(40, 40, 0xFF806040)->SavePng(Dir.File("content/gfx/Yard/Crate.png"));
    Solid(10, 150, 0xFF403020)->SavePng(Dir.File("content/gfx/Yard/Post.png"));
    Write("art/shell.svg", Svg("#e0c090"));
    Write("art/ring.svg", Svg("#902020", true));
    Write("art/stone.svg", Svg("#707070"));
    Write("content/loc/Yard.loc", CLocation);
  }
  void Write(const std::string& Name, const std::string& Text) {
    std::ofstream(Dir.File(Name), std::ios::binary) << Text;
  }
  TSceneDescription Description(const std::string& Extra,
                                const std::string& Scene = "MinSize=\"8\"") {
    Write("Yard.scene", "<Scene Location=\"loc\\Yard.loc\" Pictures=\"Yard\" Art=\"" +
                            Dir.File("art") + "\" Width=\"200\" Height=\"150\" Seed=\"5\" " +
                            "MinShown=\"50\" MaxShown=\"85\" " + Scene + ">\n" +
                            "  <Region Name=\"Ground\" Left=\"0\" Top=\"60\" Width=\"200\" "
                            "Height=\"70\"/>\n" +
                            Extra + "</Scene>\n");
    return ReadSceneDescription(Dir.File("Yard.scene"));
  }
  static constexpr const char* CScene =
      "  <Thing ID=\"Shell\" Art=\"shell.svg\" Region=\"Ground\" Size=\"20..26\" "
      "Angle=\"-30..30\" PageMin=\"1\" PageMax=\"1\" Caption=\"$Shell$\"/>\n"
      "  <Thing ID=\"Ring\" Count=\"2\" Art=\"ring.svg\" Region=\"Ground\" Size=\"18..22\" "
      "PageMin=\"1\" PageMax=\"1\" Caption=\"$Ring$\"/>\n"
      "  <Thing ID=\"Rope\" Art=\"ring.svg\" Region=\"Ground\" Size=\"24\" Tint=\"#C0A060\" "
      "TintAmount=\"0.5\"/>\n"
      "  <Decoy Art=\"stone.svg\" Count=\"10\" Region=\"Ground\" Size=\"14..30\" "
      "Angle=\"-40..40\" Mirror=\"True\"/>\n";
  static constexpr const char* CLocation =
      "<Location ID=\"Yard\" Class=\"TLocation\">\n"
      "  <Script><![CDATA[ function Found() { return 1; } ]]></Script>\n"
      "  <Object ID=\"Background\" GfxURL=\"Yard\\Back.png\" Left=\"0\" Top=\"0\" Width=\"200\" "
      "Height=\"150\"/>\n"
      "  <Object ID=\"Crate\" GfxURL=\"Yard\\Crate.png\" Left=\"150\" Top=\"60\" Width=\"40\" "
      "Height=\"40\"/>\n"
      "  <!-- the rope's script stays -->\n"
      "  <Object ID=\"Rope\" PageMin=\"1\" PageMax=\"1\" Caption=\"$Rope$\" GfxURL=\"Old.png\" "
      "Left=\"1\" Top=\"1\" Width=\"5\" Height=\"5\" AllowMouse=\"True\">\n"
      "    <DynProperties><DynProperty Name=\"OnPick\" Type=\"8\" Value=\"Found()\"/>"
      "</DynProperties>\n"
      "  </Object>\n"
      "  <!-- hoe-compose: begin -->\n"
      "  <Object ID=\"YardClutter99\" GfxURL=\"Yard\\YardClutter99.png\"/>\n"
      "  <!-- hoe-compose: end -->\n"
      "  <Object ID=\"Post\" GfxURL=\"Yard\\Post.png\" Left=\"95\" Top=\"0\" Width=\"10\" "
      "Height=\"150\"/>\n"
      "</Location>\n";

  TTempDir Dir{"hoe-compose"};
};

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
  EXPECT_EQ(Layout.Area(B), 200);
  EXPECT_EQ(Layout.Shown(B), 200);
  // Turned a quarter: the 20 x 10 piece stands 10 wide to the left of its corner, 20 down.
  TScenePiece Turned{"Turned", Solid(20, 10), 50, 40, 90, 1, 1, false};
  const TPieceMask Mask = Layout.Mask(Turned);
  EXPECT_EQ(Mask.size(), 200u);
  for (const int32_t Pixel : Mask) {
    EXPECT_GE(Pixel % 100, 40);
    EXPECT_LT(Pixel % 100, 50);
    EXPECT_GE(Pixel / 100, 40);
    EXPECT_LT(Pixel / 100, 60);
  }
  EXPECT_EQ(Layout.Takes(Turned, Mask)[static_cast<size_t>(B)], 100);
  const int32_t T = Layout.Add(Turned);
  EXPECT_EQ(Layout.Shown(B), 100);
  EXPECT_DOUBLE_EQ(Layout.ShownShare(B), 0.5);
  EXPECT_EQ(Layout.Owner(45, 45), T);
  // A piece drawn before another takes nothing from it, whenever it is added; off the screen
  // nothing shows.
  TScenePiece Under{"Under", Solid(10, 10), 40, 40, 0, 0, 0, false};
  EXPECT_EQ(Layout.Takes(Under, Layout.Mask(Under))[static_cast<size_t>(T)], 0);
  const int32_t Edge = Layout.Add({"Edge", Solid(10, 10), 95, 0, 0, 2, 0, false});
  EXPECT_EQ(Layout.Shown(Edge), 50);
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
  EXPECT_EQ(Composer.ListedShown().size(), 4u);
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
  EXPECT_EQ(Failure("  <Thing ID=\"Gone\" Art=\"missing.svg\" Region=\"Ground\"/>\n"),
            Dir.File("art") + "/missing.svg: no such file");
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
