/*
 * Finds the program's folder, reads the product's company, name and version from the XML file
 * beside it, and builds a per-user data folder from those three parts. Base and data folders are
 * stripped of trailing slashes, and each named subfolder is created the first time it is asked
 * for, so callers get a path that exists without checking it themselves.
 */
#include "app/UGAppInfo.h"

#include "base/UGError.h"
#include "base/UGStrUtils.h"
#include "io/UGFileUtils.h"
#include "xml/UGXMLNode.h"

#include <climits>
#include <unistd.h>
#include <vector>

std::string ExecutableFolder() {
  char Buf[PATH_MAX];
  // readlink does not add a terminator, so one byte stays spare and N alone gives the length; a
  // failure or an empty answer falls back to the current folder.
  ssize_t N = ::readlink("/proc/self/exe", Buf, sizeof(Buf) - 1);
  if (N <= 0) {
    return ".";
  }
  std::string Path(Buf, static_cast<size_t>(N));
  size_t Slash = Path.rfind('/');
  // "/opt/g/game" gives "/opt/g"; a program at the root ("/game") has its slash at 0 and gets "/",
  // and a path with no slash also gets "/".
  return Slash == std::string::npos || Slash == 0 ? std::string("/") : Path.substr(0, Slash);
}

std::string MajorVersionOf(const std::string& Version) {
  std::vector<std::string> Parts;
  SplitString(Version, '.', Parts);
  // Missing or non-numeric parts count as 0: "2" gives "2.00" and "" gives "0.00".
  int Major = Parts.size() > 0 ? StrToIntDef(Parts[0], 0) : 0;
  int Minor = Parts.size() > 1 ? StrToIntDef(Parts[1], 0) : 0;
  return Format("%d.%.2d", {Major, Minor});
}

TGAppInfo::TGAppInfo(const std::string& ABaseFolder)
    : FAppBaseFolder(ABaseFolder) {
  // A lone "/" is kept so the root stays a path; "/a//" becomes "/a".
  while (FAppBaseFolder.size() > 1 && FAppBaseFolder.back() == '/') {
    FAppBaseFolder.pop_back();
  }
  std::string FileName = FAppBaseFolder + "/VersionInfo.xml";
  if (!FileExists(FileName)) {
    throw Error("File %s not found", FileName);
  }
  TGObjectPtr<TGXMLNode> Info(new TGXMLNode("VersionInfo"));
  Info->LoadFromFile(FileName);
  FCompanyName = Info->GetStrAttr("CompanyName");
  FProductName = Info->GetStrAttr("ProductName");
  FProductVersion = Info->GetStrAttr("ProductVersion");
  // Only major.minor goes into the path, so "1.5.3" and "1.5.9" share a data folder while "1.6"
  // gets a new one.
  FAppDataFolder =
      GetCommonAppDataFolder() + "/" + FCompanyName + "/" + FProductName + "/" + MajorVersion();
  ForceDirectories(FAppDataFolder);
}

void TGAppInfo::SetAppDataFolder(const std::string& Folder) {
  FAppDataFolder = Folder;
  while (FAppDataFolder.size() > 1 && FAppDataFolder.back() == '/') {
    FAppDataFolder.pop_back();
  }
  ForceDirectories(FAppDataFolder);
}

std::string TGAppInfo::MajorVersion() const {
  return MajorVersionOf(FProductVersion);
}

std::string TGAppInfo::Folder(const char* Name) const {
  std::string Path = FAppDataFolder + "/" + Name;
  if (!DirectoryExists(Path)) {
    ForceDirectories(Path);
  }
  return Path;
}

std::string TGAppInfo::CacheFolder() const {
  return Folder("Cache");
}
std::string TGAppInfo::DataFolder() const {
  return Folder(FPlaybackMode ? "PlaybackData" : "Data");
}
std::string TGAppInfo::RecordingsFolder() const {
  return Folder("Recordings");
}
std::string TGAppInfo::TempFolder() const {
  return Folder("Temp");
}
