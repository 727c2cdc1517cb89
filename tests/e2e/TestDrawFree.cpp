// A headless replay without drawing (--no-draw) plays exactly as a drawn one: one recording of
// the harbour, replayed both ways, saves the same bytes (the profile and the profile list), and
// the frames pictures are taken of are drawn in full and equal the drawn run's, pixel for pixel.
#include "DemoRoute.h"
#include "PlayScript.h"
#include "graphics/UGBitmap.h"
#include "io/UGFileUtils.h"
#include "io/UGStream.h"
#include "platform/UKeyCodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A picture's pixels, rows from the top.
std::vector<uint32_t> PixelsOf(const std::string& Picture) {
  TGObjectPtr<TGBitmap> Bitmap(new TGBitmap());
  TGFileStream In(Picture, fmOpenRead);
  Bitmap->LoadFromStream(In);
  std::vector<uint32_t> Pixels;
  for (int Y = 0; Y < Bitmap->Height(); ++Y) {
    const auto* Row = reinterpret_cast<const uint32_t*>(Bitmap->ScanLine(Y));
    Pixels.insert(Pixels.end(), Row, Row + Bitmap->Width());
  }
  return Pixels;
}

size_t Differences(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
  if (A.size() != B.size()) {
    return std::max(A.size(), B.size());
  }
  size_t Count = 0;
  for (size_t I = 0; I < A.size(); ++I) {
    Count += A[I] != B[I];
  }
  return Count;
}

// The harbour met (its tip, the fisherman's lines, the bolt and a hint), a few of its things
// found, the journal opened and the game left through it, and the program ended from the
// menu; pictures of the fisherman's bubble, of things in flight and of the journal.
TPlayScript HarbourVisit(TDemoShots& Shots) {
  TPlayScript Script(HOE_CONTENT);
  Script.Wait(10.6);
  Script.ClickWidget("TipsWindow.win", "Close").Wait(0.5);
  Script.ClickObject("Harbour.loc", "Fisherman").Wait(1.0);
  Shots.Take(Script, "bubble");
  Script.Click(TScreenPoint{585, 332}).Wait(1.0).Click(TScreenPoint{585, 332}).Wait(0.5);
  for (const char* ID : CHarbourFirstPage) {
    Script.ClickObject("Harbour.loc", ID).Wait(0.3);
  }
  Shots.Take(Script, "flights");
  Script.Wait(2.0).Key(VK_ESCAPE).Wait(1.5);
  Shots.Take(Script, "journal");
  Script.ClickWidget("PDAScreen.win", "Menu\\BtnMenu").Wait(3.0);
  QuitNamingAs(Script, "");
  return Script;
}

} // namespace

TEST(DrawFree, AReplayWithoutDrawingSavesTheSameBytesAndTakesTheSamePictures) {
  TPlayground Play(HOE_PROGRAM);
  Play.SetFlag("StartLoc", "Harbour.loc");
  Play.SetFlag("NoSplash");
  TDemoShots Shots;
  const TPlayScript Script = HarbourVisit(Shots);
  const std::string Pictures = Play.AppDataFolder() + "/Pictures";
  struct TRun {
    int Frames = 0;
    std::map<std::string, std::string> Files; // what the run saved, by path
  };
  auto Replay = [&](bool Draw) {
    TPlayOptions Options;
    Options.Draw = Draw;
    Options.Arguments = "--hide-overlays" + Shots.Arguments(Pictures + (Draw ? "/drawn" : "/free"));
    // The game ends itself before the recording does: which frame is its last is not known
    // in advance, so a run without drawing has no picture of it, and says so.
    Options.Screenshot = Pictures + (Draw ? "/drawn" : "/free") + "/last.png";
    std::filesystem::create_directories(Pictures + (Draw ? "/drawn" : "/free"));
    const TPlayResult Run = Play.Play(Script, "visit.rec", Options);
    EXPECT_FALSE(Run.Hung) << Run.Output;
    EXPECT_EQ(Run.ExitCode, 0) << Run.Output;
    EXPECT_EQ(std::filesystem::exists(Options.Screenshot), Draw) << Run.Output;
    EXPECT_EQ(Run.Contains("was not drawn"), !Draw) << Run.Output;
    // Without drawing, the frames of the pictures alone were drawn.
    EXPECT_EQ(Run.Contains("; " + std::to_string(Shots.All().size()) + " drawn)"), !Draw)
        << Run.Output;
    TRun Saved{Run.FramesRun(), {}};
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Run.DataFolder)) {
      if (Entry.is_regular_file()) {
        Saved.Files[std::filesystem::relative(Entry.path(), Run.DataFolder).string()] =
            ReadFile(Entry.path().string());
      }
    }
    return Saved;
  };
  const TRun Free = Replay(false);
  const TRun Drawn = Replay(true);
  ASSERT_TRUE(Free.Files.count("Profiles/Profile01.plr"));
  EXPECT_GT(Free.Frames, Shots.All().back().Frame);
  EXPECT_EQ(Free.Frames, Drawn.Frames);
  ASSERT_EQ(Free.Files.size(), Drawn.Files.size());
  for (const auto& [Path, Bytes] : Free.Files) {
    EXPECT_TRUE(Drawn.Files.at(Path) == Bytes) << "the draw-free run saved other bytes in " << Path;
  }

  std::set<std::vector<uint32_t>> Distinct;
  for (const TDemoShots::TShot& Shot : Shots.All()) {
    const std::vector<uint32_t> A = PixelsOf(Pictures + "/free/" + Shot.Name + ".png");
    const std::vector<uint32_t> B = PixelsOf(Pictures + "/drawn/" + Shot.Name + ".png");
    ASSERT_EQ(A.size(), 800u * 600u) << Shot.Name;
    EXPECT_EQ(Differences(A, B), 0u) << Shot.Name << " (frame " << Shot.Frame << ")";
    Distinct.insert(A);
  }
  EXPECT_EQ(Distinct.size(), Shots.All().size()) << "every picture shows its own moment";
}
