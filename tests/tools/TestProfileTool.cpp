// hoe-profile: a saved profile's entries as text, and a clear word on a profile that cannot be
// read.
#include "ProgramRunner.h"
#include "TempDir.h"
#include "io/UGZlib.h"
#include "player/UProfileFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// The entries' plain texts: a dump must print these exactly, the compressed entries as their
// decompressed text.
const char* const CBrief = "<Brief PlayerName=\"Ada\"/>";
const char* const CPlayer = "<Player Score=\"120\"><Inventory/></Player>";

// A profile as the game writes it: the brief as XML, the rest zlib-compressed.
std::string WriteProfile(const TTempDir& Dir) {
  const std::string File = Dir.File("Profile01.plr");
  // Three entries, one named with a backslashed folder path, so the dump and list checks also
  // cover names that are not flat.
  TProfileFiles(File).Write({{"Brief.cfg", CBrief},
                             {"Player.cfg", ZCompress(CPlayer, 1)},
                             {"loc\\Harbour.loc", ZCompress("<Location ID=\"Harbour\"/>", 1)}},
                            [](const std::string&) { return true; });
  return File;
}

} // namespace

TEST(ProfileTool, DumpsEveryEntryAsTextAndSaysWhetherTheChecksumMatches) {
  TTempDir Dir("hoe-profile");
  const std::string File = WriteProfile(Dir);
  std::string Out;
  // RunCommand returns the tool's exit status and puts its output in Out; a dump of a sound
  // profile exits 0.
  ASSERT_EQ(RunCommand(std::string(HOE_PROFILE_TOOL) + " dump " + File, Out), 0) << Out;
  EXPECT_NE(Out.find("the checksum matches"), std::string::npos) << Out;
  // Each entry is printed as a "== name" line, then its text and a newline.
  EXPECT_NE(Out.find(std::string("== Brief.cfg\n") + CBrief + "\n"), std::string::npos) << Out;
  EXPECT_NE(Out.find(std::string("== Player.cfg\n") + CPlayer + "\n"), std::string::npos) << Out;
  EXPECT_NE(Out.find("== loc\\Harbour.loc\n<Location ID=\"Harbour\"/>"), std::string::npos) << Out;

  // An entry named after the file limits the dump to that entry, so the other entries' headers are
  // absent.
  ASSERT_EQ(RunCommand(std::string(HOE_PROFILE_TOOL) + " dump " + File + " Player.cfg", Out), 0)
      << Out;
  EXPECT_EQ(Out.find("Brief.cfg"), std::string::npos) << Out;
  ASSERT_EQ(RunCommand(std::string(HOE_PROFILE_TOOL) + " list " + File, Out), 0) << Out;
  // The list is the bare names, one per line, in the order they were written.
  EXPECT_EQ(Out, "Brief.cfg\nPlayer.cfg\nloc\\Harbour.loc\n");

  // A checksum that does not match: said, and the entries still shown.
  std::ofstream(TProfileFiles::ChecksumFileNameOf(File), std::ios::binary) << "XXXX";
  // A checksum file overwritten with four other bytes still dumps with exit 0; only the message
  // changes.
  ASSERT_EQ(RunCommand(std::string(HOE_PROFILE_TOOL) + " dump " + File, Out), 0) << Out;
  EXPECT_NE(Out.find("the checksum does not match"), std::string::npos) << Out;
}

TEST(ProfileTool, AProfileOrEntryThatCannotBeReadIsNamed) {
  TTempDir Dir("hoe-profile");
  std::string Out;
  // Every failure to read a profile or entry exits 1, with the missing name in the message.
  EXPECT_EQ(RunCommand(std::string(HOE_PROFILE_TOOL) + " dump " + Dir.File("Gone.plr"), Out), 1);
  EXPECT_NE(Out.find("Gone.plr not found"), std::string::npos) << Out;
  const std::string File = WriteProfile(Dir);
  EXPECT_EQ(RunCommand(std::string(HOE_PROFILE_TOOL) + " dump " + File + " Missing.cfg", Out), 1);
  EXPECT_NE(Out.find("No entry \"Missing.cfg\""), std::string::npos) << Out;
  // Bytes that are not an archive: only the tool's own message prefix is checked.
  std::ofstream(Dir.File("Broken.plr"), std::ios::binary) << "not an archive";
  EXPECT_EQ(RunCommand(std::string(HOE_PROFILE_TOOL) + " dump " + Dir.File("Broken.plr"), Out), 1);
  EXPECT_NE(Out.find("hoe-profile: "), std::string::npos) << Out;
  // A dump with no profile named is a usage error and exits 2.
  EXPECT_EQ(RunCommand(std::string(HOE_PROFILE_TOOL) + " show", Out), 2);
}
