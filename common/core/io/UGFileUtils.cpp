/*
 * Handles paths, whole files, folders and disk space with POSIX calls. Each operation that touches
 * the disk first turns '\' into '/' through SlashPath. WriteFileDurably chains WriteFile,
 * SyncFile, RenameFile and SyncFolder in that order: the new bytes reach the disk under a
 * temporary name before the rename replaces the target, and the folder is flushed last so the
 * rename itself persists. DeleteTree relies on DeleteFiles to empty each level before it removes
 * that folder.
 */
#include "io/UGFileUtils.h"

#include "base/UGDebug.h"
#include "base/UGError.h"
#include "base/UGFormat.h"
#include "io/UGStream.h"
#include "platform/UFileHelpers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

std::string SlashPath(std::string_view Path) {
  std::string P(Path);
  for (char& C : P) {
    if (C == '\\') {
      C = '/';
    }
  }
  return P;
}

} // namespace

// An empty path stays empty, so joining it with a name gives a bare relative name. A trailing '\'
// is not converted here, so such a path gets a '/' added after it.
std::string IncludeTrailingSlash(std::string_view Path) {
  std::string P(Path);
  if (!P.empty() && P.back() != '/') {
    P += '/';
  }
  return P;
}

// stat follows links, so a link to a file counts as a file, while a broken link counts as neither
// a file nor a folder.
bool FileExists(const std::string& Name) {
  struct stat Info;
  return ::stat(SlashPath(Name).c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

bool DirectoryExists(const std::string& Name) {
  struct stat Info;
  return ::stat(SlashPath(Name).c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

bool ForceDirectories(std::string_view Path) {
  std::string P = SlashPath(Path);
  while (!P.empty() && (P.back() == ' ' || P.back() == '/')) {
    P.pop_back();
  }
  while (!P.empty() && P.front() == ' ') {
    P.erase(0, 1);
  }
  if (P.empty()) {
    return false;
  }
  // Each prefix up to a '/' is created in turn: "a/b/c" makes "a", "a/b" and then "a/b/c".
  // Starting past a leading '/' avoids an empty first prefix. mkdir failures are ignored because
  // the final DirectoryExists decides the result.
  size_t Pos = P.front() == '/' ? 1 : 0;
  while (Pos <= P.size()) {
    size_t Next = P.find('/', Pos);
    if (Next == std::string::npos) {
      Next = P.size();
    }
    std::string Part = P.substr(0, Next);
    if (!Part.empty() && !DirectoryExists(Part)) {
      ::mkdir(Part.c_str(), 0755);
    }
    Pos = Next + 1;
  }
  return DirectoryExists(P);
}

void DeleteFiles(const std::string& Folder, const std::string& Mask) {
  // fnmatch would let "*.*" skip names without a dot, so it becomes "*". With no flags, names
  // starting with a dot also match.
  std::string Pattern = Mask == "*.*" ? "*" : Mask;
  std::string Dir = SlashPath(Folder);
  for (const THostDirEntry& E : ListDirectory(Dir)) {
    // Links are removed, even links to folders, but real subfolders are left for DeleteTree.
    if ((!E.IsDirectory || E.IsSymlink) && ::fnmatch(Pattern.c_str(), E.Name.c_str(), 0) == 0) {
      ::unlink((IncludeTrailingSlash(Dir) + E.Name).c_str());
    }
  }
}

void DeleteTree(const std::string& Folder) {
  std::string Dir = SlashPath(Folder);
  // rmdir only succeeds on an empty folder, so the files go first, then the subfolders, and its
  // failure is ignored.
  DeleteFiles(Dir, "*.*");
  for (const THostDirEntry& E : ListDirectory(Dir)) {
    // A link to a folder is removed as a link, never followed.
    if (E.IsDirectory && !E.IsSymlink && E.Name != "." && E.Name != "..") {
      DeleteTree(IncludeTrailingSlash(Dir) + E.Name);
    }
  }
  ::rmdir(Dir.c_str());
}

std::string ReadFile(const std::string& Name) {
  TGFileStream File(SlashPath(Name), fmOpenRead | fmShareDenyWrite);
  return File.ReadAll();
}

void WriteFile(const std::string& Name, std::string_view Data) {
  TGFileStream File(SlashPath(Name), fmCreate);
  File.WriteString(Data);
}

bool SyncFile(const std::string& Name) {
  const int Fd = ::open(SlashPath(Name).c_str(), O_RDONLY);
  if (Fd < 0) {
    return false;
  }
  // The descriptor is closed whether fsync succeeds or not. An open failure and a flush failure
  // both report false.
  const bool Done = ::fsync(Fd) == 0;
  ::close(Fd);
  return Done;
}

bool SyncFolder(const std::string& Folder) {
  const int Fd = ::open(SlashPath(Folder).c_str(), O_RDONLY | O_DIRECTORY);
  if (Fd < 0) {
    return false;
  }
  const bool Done = ::fsync(Fd) == 0;
  ::close(Fd);
  return Done;
}

std::string FolderOf(const std::string& Name) {
  const std::string P = SlashPath(Name);
  const size_t Slash = P.rfind('/');
  // "a/b.txt" gives "a", "/x" gives "/" and "x" gives ".".
  return Slash == std::string::npos ? std::string(".")
         : Slash == 0               ? std::string("/")
                                    : P.substr(0, Slash);
}

void RenameFile(const std::string& From, const std::string& To) {
  if (::rename(SlashPath(From).c_str(), SlashPath(To).c_str()) != 0) {
    throw EWriteError(
        Format("Cannot rename %s to %s: %s", {From, To, std::string(std::strerror(errno))}));
  }
}

void WriteFileDurably(const std::string& Name, std::string_view Data) {
  // The temporary sits beside Name, so the rename stays on one file system. If flushing fails, the
  // temporary is removed and Name is left untouched.
  const std::string Temporary = Name + ".new~";
  WriteFile(Temporary, Data);
  if (!SyncFile(Temporary)) {
    ::unlink(SlashPath(Temporary).c_str());
    throw EWriteError(Format("Cannot flush %s to the disk", {Temporary}));
  }
  RenameFile(Temporary, Name);
  // The result is ignored: the new contents are already in place under Name.
  SyncFolder(FolderOf(Name));
}

int64_t DiskFreeSpace(const std::string& Path) {
  struct statvfs Info;
  if (::statvfs(SlashPath(Path).c_str(), &Info) != 0) {
    return -1;
  }
  // The product uses the blocks free to unprivileged callers times the fragment size, computed in
  // 64 bits.
  return static_cast<int64_t>(Info.f_bavail) * static_cast<int64_t>(Info.f_frsize);
}

namespace {

// A per-user folder of the XDG base directories: $Variable, else $HOME/Fallback, else the
// current folder.
std::string UserFolder(const char* Variable, const char* Fallback) {
  const char* Value = std::getenv(Variable);
  // A set but empty variable counts as unset.
  if (Value && *Value) {
    return Value;
  }
  const char* Home = std::getenv("HOME");
  if (Home && *Home) {
    return std::string(Home) + "/" + Fallback;
  }
  char Buf[4096];
  return ::getcwd(Buf, sizeof(Buf)) ? std::string(Buf) : std::string(".");
}

} // namespace

std::string GetCommonAppDataFolder() {
  return UserFolder("XDG_DATA_HOME", ".local/share");
}

std::string GetUserConfigFolder() {
  return UserFolder("XDG_CONFIG_HOME", ".config");
}

void GrantAllPermissions(const std::string& FileName) {
  std::string Name = SlashPath(FileName);
  struct stat Info;
  if (::stat(Name.c_str(), &Info) != 0) {
    ODS("GrantAllPermissions: file %s does not exists.", FileName);
    return;
  }
  if (::access(Name.c_str(), W_OK) != 0) {
    ODS("GrantAllPermissions: file %s is not accessible for writing", FileName);
    return;
  }
  // This adds owner read and write and removes write for others: a mode of 0646 becomes 0644.
  // chmod runs only when the mode changes, and the mask drops the file-type bits.
  mode_t Wanted = (Info.st_mode | S_IRUSR | S_IWUSR) & ~static_cast<mode_t>(S_IWOTH);
  if (Wanted != Info.st_mode) {
    ::chmod(Name.c_str(), Wanted & 07777);
  }
}
