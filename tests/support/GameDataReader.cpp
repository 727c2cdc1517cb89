/*
 * Reads the game's saved data in the tests without running the game. TProfileReader wraps one
 * profile file: its raw bytes, its checksum companion, its archive entries, an entry parsed as
 * XML, and the brief player info built from "Brief.cfg". TGameDataReader lists the profile files
 * below the data folder's profiles folder and builds a reader for each. It can find a profile by
 * player name, read the high-score table, and read the alerts file in the program folder.
 */
#include "GameDataReader.h"

#include "TempDir.h"
#include "base/UGStrUtils.h"
#include "io/UGStream.h"
#include "player/UProfileFiles.h"
#include "sfs/UGSingleFileSystem.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

// --- One profile ---------------------------------------------------------------------------------

TProfileReader::TProfileReader(std::string APlrFileName)
    : FFileName(std::move(APlrFileName)) {}

std::string TProfileReader::Bytes() const {
  return FileText(FFileName);
}

std::string TProfileReader::ChecksumBytes() const {
  return FileText(TProfileFiles::ChecksumFileNameOf(FFileName));
}

// True only when the profile files exist and TProfileFiles does not judge them corrupted.
bool TProfileReader::Sound() const {
  const TProfileFiles Files(FFileName);
  return Files.Exists() && !Files.Corrupted();
}

std::vector<std::string> TProfileReader::Entries() const {
  return TProfileFiles(FFileName).EntryPaths();
}

// Throws when the archive cannot be opened or lacks the entry; otherwise returns the entry's whole
// contents.
std::string TProfileReader::Entry(const std::string& Path) const {
  TProfileArchive Archive = TProfileFiles(FFileName).OpenForReading();
  if (!Archive) {
    throw std::runtime_error("No profile " + FFileName);
  }
  if (!Archive->FileExists(Path)) {
    throw std::runtime_error("No entry \"" + Path + "\" in " + FFileName);
  }
  return Archive->CreateStream(Path, fmOpenRead)->ReadAll();
}

// A parse failure is rethrown as a runtime_error naming both the entry and the profile file.
TGObjectPtr<TGXMLNode> TProfileReader::XML(const std::string& Path) const {
  const std::string Text = TProfileFiles(FFileName).EntryText(Path);
  TGObjectPtr<TGXMLNode> Node(new TGXMLNode("Entry"));
  try {
    Node->LoadFromString(Text);
  } catch (const std::exception& E) {
    throw std::runtime_error("Entry \"" + Path + "\" of " + FFileName + ": " + E.what());
  }
  return Node;
}

// Built from XML("Brief.cfg"), so it throws whenever that entry is missing or unparsable.
TGObjectPtr<TBriefPlayerInfo> TProfileReader::Brief() const {
  TGObjectPtr<TGXMLNode> Node = XML("Brief.cfg");
  TGObjectPtr<TBriefPlayerInfo> Info(new TBriefPlayerInfo(nullptr));
  Info->LoadFromXML(Node.get());
  return Info;
}

// --- The data folder -----------------------------------------------------------------------------

TGameDataReader::TGameDataReader(std::string ADataFolder, std::string AProgramFolder)
    : FDataFolder(std::move(ADataFolder))
    , FProgramFolder(std::move(AProgramFolder)) {}

bool TGameDataReader::HasProfileList() const {
  return fs::is_directory(ProfilesFolder());
}

std::vector<std::string> TGameDataReader::ProfileFiles() const {
  // As the game finds them: every "profile*.plr" below the folder, whatever the case.
  std::vector<std::string> Files;
  std::error_code Ec;
  // The error_code overloads end the walk quietly on any error, so a missing folder yields an
  // empty list rather than an exception.
  for (fs::recursive_directory_iterator It(ProfilesFolder(), Ec), End; !Ec && It != End;
       It.increment(Ec)) {
    if (!It->is_regular_file(Ec) || It->path().filename().string().starts_with('.')) {
      continue;
    }
    // The test runs on the relative path in lower case. "Profile1.PLR" is kept with its own case,
    // but "old/profile1.plr" fails because it starts with "old/".
    const std::string Relative = fs::relative(It->path(), ProfilesFolder(), Ec).generic_string();
    const std::string Lower = LowerCase(Relative);
    if (!Ec && Lower.starts_with("profile") && Lower.ends_with(".plr")) {
      Files.push_back(Relative);
    }
  }
  // Sorting makes the order independent of the directory walk, so ProfileOf picks the same profile
  // on every run.
  std::sort(Files.begin(), Files.end());
  return Files;
}

std::vector<TProfileReader> TGameDataReader::Profiles() const {
  std::vector<TProfileReader> List;
  for (const std::string& Name : ProfileFiles()) {
    List.push_back(Profile(Name));
  }
  return List;
}

TProfileReader TGameDataReader::Profile(const std::string& RelativeName) const {
  return TProfileReader(ProfilesFolder() + "/" + RelativeName);
}

// Returns the first match in sorted file order; profiles whose brief cannot be read are passed
// over.
std::optional<TProfileReader> TGameDataReader::ProfileOf(const std::string& PlayerName) const {
  for (const TProfileReader& P : Profiles()) {
    try {
      if (P.Brief()->PlayerName == PlayerName) {
        return P;
      }
    } catch (const std::exception&) {
      // An unreadable profile names nobody.
    }
  }
  return std::nullopt;
}

bool TGameDataReader::HasHighScores() const {
  return fs::is_regular_file(FDataFolder + "/HighScores.xml");
}

// Returns an empty list when the file is absent. A missing attribute becomes "" or 0.
std::vector<THighScoreLine> TGameDataReader::HighScores() const {
  std::vector<THighScoreLine> Lines;
  if (!HasHighScores()) {
    return Lines;
  }
  TGObjectPtr<TGXMLNode> Root(new TGXMLNode("HighScores"));
  Root->LoadFromFile(FDataFolder + "/HighScores.xml");
  for (const TGXMLNode* N : *Root->GetChilds("Node")) {
    THighScoreLine L;
    L.GUID = N->GetStrAttrDef("GUID", "");
    L.Player = N->GetStrAttrDef("Player", "");
    L.Scores = N->GetIntAttrDef("Scores", 0);
    L.Time = N->GetIntAttrDef("Time", 0);
    L.Ankhs = N->GetIntAttrDef("Ankhs", 0);
    Lines.push_back(L);
  }
  return Lines;
}

std::optional<std::string> TGameDataReader::Alerts() const {
  // An empty program folder means the current directory.
  const std::string Name = (FProgramFolder.empty() ? "." : FProgramFolder) + "/Alerts.txt";
  if (!fs::is_regular_file(Name)) {
    return std::nullopt;
  }
  return FileText(Name);
}
