// The player's display settings file: what it says, what it cannot say, and writing it back.
#include "TempDir.h"
#include "app/UGDisplaySettings.h"
#include "io/UGFileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

TEST(DisplaySettings, TextGivesTheSettingsAndSkipsWhatItCannotTake) {
  std::vector<std::string> Problems;
  // The six lines are a "#" comment, a line ending in "\r\n", a blank line, a name and value
  // padded with spaces, a window size and a yes flag; all are accepted, so nothing is reported.
  const TGDisplaySettings S = TGDisplaySettings::FromText("# made by hand\n"
                                                          "scale = integer\r\n"
                                                          "\n"
                                                          "  filter=nearest  \n"
                                                          "window = 1600x1200\n"
                                                          "maximized = yes\n",
                                                          "display.conf", Problems);
  EXPECT_TRUE(Problems.empty());
  EXPECT_EQ(S.Scale, TGScaleMode::Integer);
  EXPECT_EQ(S.Filter, TGScaleFilter::Nearest);
  EXPECT_EQ(S.WindowWidth, 1600);
  EXPECT_EQ(S.WindowHeight, 1200);
  EXPECT_TRUE(S.Maximized);

  // Every bad line is told with its number and leaves its default.
  const TGDisplaySettings Bad = TGDisplaySettings::FromText("scale = huge\n"
                                                            "filter = nearest\n"
                                                            "window = 0x600\n"
                                                            "window = 1600 x 1200\n"
                                                            "colour = blue\n"
                                                            "just words\n"
                                                            "maximized = perhaps",
                                                            "d.conf", Problems);
  // "huge" is refused, so Scale keeps its default Fit, while the good filter line still takes
  // effect.
  EXPECT_EQ(Bad.Scale, TGScaleMode::Fit);
  EXPECT_EQ(Bad.Filter, TGScaleFilter::Nearest);
  // Both window lines are refused, "0x600" and "1600 x 1200" with its spaces, so the width keeps
  // its default 0.
  EXPECT_EQ(Bad.WindowWidth, 0);
  EXPECT_FALSE(Bad.Maximized);
  // Six of the seven lines are bad, and each message starts with the file name and the line's
  // number, such as "d.conf:3:".
  ASSERT_EQ(Problems.size(), 6u);
  EXPECT_EQ(Problems[0], "d.conf:1: scale is fit or integer, not \"huge\"");
  EXPECT_EQ(Problems[1].substr(0, 9), "d.conf:3:");
  EXPECT_EQ(Problems[2].substr(0, 9), "d.conf:4:");
  EXPECT_EQ(Problems[3], "d.conf:5: unknown setting \"colour\"");
  EXPECT_EQ(Problems[4], "d.conf:6: a setting is \"name = value\"");
  EXPECT_EQ(Problems[5].substr(0, 9), "d.conf:7:");
}

TEST(DisplaySettings, WindowSizes) {
  int W = 0, H = 0;
  EXPECT_TRUE(ParseWindowSize("1x1", W, H));
  EXPECT_TRUE(ParseWindowSize("16384x9000", W, H));
  EXPECT_EQ(W, 16384);
  EXPECT_EQ(H, 9000);
  // Widths of 1 to 16384 pass; these fail: nothing, a missing side, 16385, a sign, a capital X, a
  // third part, an exponent, a leading space.
  for (const char* Bad : {"", "x", "800", "800x", "x600", "16385x600", "-800x600", "800X600",
                          "800x600x2", "8e2x600", " 800x600"}) {
    EXPECT_FALSE(ParseWindowSize(Bad, W, H)) << Bad;
  }
  // A failed parse leaves W and H as the last good parse set them.
  EXPECT_EQ(W, 16384); // a bad size changes nothing
}

TEST(DisplaySettings, SavedAndReadBack) {
  TTempDir Dir;
  std::vector<std::string> Problems;
  // The folders under Dir do not exist yet, so Save has to make them.
  const std::string Name = Dir.File("config/Company/Game/display.conf");
  // No file yet: the defaults, and no complaint.
  EXPECT_EQ(TGDisplaySettings::Load(Name, Problems), TGDisplaySettings{});
  EXPECT_TRUE(Problems.empty());

  TGDisplaySettings S;
  S.Scale = TGScaleMode::Integer;
  S.WindowWidth = 2400;
  S.WindowHeight = 1800;
  std::string Failure;
  ASSERT_TRUE(S.Save(Name, Failure)) << Failure;
  EXPECT_EQ(TGDisplaySettings::Load(Name, Problems), S);
  EXPECT_TRUE(Problems.empty());
  const std::string Text = ReadFile(Name);
  EXPECT_NE(Text.find("scale = integer\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("window = 2400x1800\n"), std::string::npos) << Text;
  // After a successful save, no "display.conf.new~" file is left beside the settings.
  EXPECT_FALSE(FileExists(Name + ".new~"));

  // A folder where the file should be: told, and the settings stay the defaults.
  ForceDirectories(Dir.File("taken/display.conf"));
  // With a directory at the file's path, Save returns false with a reason, and Load there still
  // gives the defaults.
  EXPECT_FALSE(S.Save(Dir.File("taken/display.conf"), Failure));
  EXPECT_FALSE(Failure.empty());
  EXPECT_EQ(TGDisplaySettings::Load(Dir.File("taken/display.conf"), Problems), TGDisplaySettings{});
}

TEST(DisplaySettings, TheFileLivesInTheUsersSettingsFolder) {
  const char* Old = std::getenv("XDG_CONFIG_HOME");
  // Copied, since a later setenv may invalidate the pointer that getenv returned.
  const std::string Saved = Old ? Old : "";
  ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  // With XDG_CONFIG_HOME set, the path is that folder, then the two names, then display.conf.
  EXPECT_EQ(TGDisplaySettings::FileName("Studio", "Game"), "/tmp/cfg/Studio/Game/display.conf");
  ::unsetenv("XDG_CONFIG_HOME");
  const char* Home = std::getenv("HOME");
  // Without it, the folder is HOME's .config, checked only where HOME is set and not empty.
  if (Home && *Home) {
    EXPECT_EQ(TGDisplaySettings::FileName("Studio", "Game"),
              std::string(Home) + "/.config/Studio/Game/display.conf");
  }
  // A variable that was unset at the start stays unset after the test.
  if (Old) {
    ::setenv("XDG_CONFIG_HOME", Saved.c_str(), 1);
  }
}
