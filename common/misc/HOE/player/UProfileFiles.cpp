/*
 * Keeps a profile as an archive file (.plr) with a 4-byte little-endian CRC-32 of it in a sibling
 * .csm file; a profile is corrupted when the two disagree or either one cannot be read. Reading
 * opens the archive read-only and unpacks entries that start like a zlib stream. Write builds a
 * complete new archive and a checksum under names that carry the process id and end in ".new",
 * flushes them, renames the archive over the old one and then renames the checksum. RecoverFolder
 * finishes saves that were cut off between those two renames and deletes the leftover ".new"
 * files.
 */
#include "player/UProfileFiles.h"

#include "base/UGDebug.h"
#include "base/UGError.h"
#include "base/UGFastStringList.h"
#include "base/UGStrUtils.h"
#include "io/UGCRC32.h"
#include "io/UGFileUtils.h"
#include "io/UGStream.h"
#include "io/UGZlib.h"
#include "object/UGObject.h"
#include "sfs/UGSingleFileSystem.h"

#include <cstdio>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace {

// Deletes the file; a missing one is no error.
void RemoveFile(const std::string& Name) {
  std::remove(Name.c_str());
}

using TArchive = TProfileArchive;

std::string ReadEntry(TGSingleFileSystem& FS, const std::string& Path) {
  // Reads the whole entry into one string.
  std::unique_ptr<TGStream> S = FS.CreateStream(Path, fmOpenRead);
  return S->ReadAll();
}

void WriteEntry(TGSingleFileSystem& FS, const std::string& Path, const std::string& Bytes) {
  // Creates the parent folders of a backslash path first: "Data\\Game.xml" forces "Data". A slash
  // at position 0 names the root, so no folder is created for it.
  const size_t Slash = Path.rfind('\\');
  if (Slash != std::string::npos && Slash > 0) {
    FS.ForceDirectories(Path.substr(0, Slash));
  }
  std::unique_ptr<TGStream> S = FS.CreateStream(Path, fmCreate);
  S->WriteString(Bytes);
}

std::string FoldedPath(const std::string& Path) {
  // Gives a key that ignores case and a leading backslash, so "\\Saves\\a.xml" and "saves\\A.XML"
  // give the same key, "SAVES\\A.XML".
  std::string P = FixURLSlashes(Path);
  if (!P.empty() && P.front() == '\\') {
    P.erase(0, 1);
  }
  return UpperCase(P);
}

void WriteChecksumFile(const std::string& Name, uint32_t Crc) {
  // Least significant byte first, the order ReadStoredChecksum reads back: 0x12345678 is written
  // as 78 56 34 12.
  const char Bytes[4] = {static_cast<char>(Crc & 0xFF), static_cast<char>((Crc >> 8) & 0xFF),
                         static_cast<char>((Crc >> 16) & 0xFF),
                         static_cast<char>((Crc >> 24) & 0xFF)};
  WriteFile(Name, std::string_view(Bytes, 4));
  // The bytes must be on disk before the file is renamed into place. Otherwise a crash could leave
  // a correctly named checksum with no content.
  if (!SyncFile(Name)) {
    throw EWriteError(Format("Cannot flush %s to the disk", {Name}));
  }
  GrantAllPermissions(Name);
}

bool ChecksumMatches(const std::string& Plr, const std::string& Csm) {
  uint32_t Stored = 0;
  // False when the archive is missing, when the checksum file is absent or shorter than 4 bytes,
  // or when computing the CRC throws.
  if (!::FileExists(Plr) || !ReadStoredChecksum(Csm, Stored)) {
    return false;
  }
  try {
    return CRC32File(Plr) == Stored;
  } catch (const std::exception&) {
    return false;
  }
}

bool EndsWith(const std::string& S, std::string_view Tail) {
  // The comparison ignores case, so "A.PLR" ends with ".plr".
  return S.size() >= Tail.size() &&
         SameText(std::string_view(S).substr(S.size() - Tail.size()), Tail);
}

} // namespace

void TArchiveCloser::operator()(TGSingleFileSystem* FS) const {
  // This is the deleter of TProfileArchive, and a null archive is ignored.
  if (FS) {
    FS->Free();
  }
}

bool ReadStoredChecksum(const std::string& CsmFileName, uint32_t& Crc) {
  try {
    if (!::FileExists(CsmFileName)) {
      return false;
    }
    const std::string Bytes = ReadFile(CsmFileName);
    if (Bytes.size() < 4) {
      return false;
    }
    Crc = 0;
    // Rebuilds the value from byte 3 down to byte 0: bytes 78 56 34 12 give 0x12345678. Bytes past
    // the fourth are ignored.
    for (int I = 3; I >= 0; --I) {
      Crc = (Crc << 8) | static_cast<unsigned char>(Bytes[static_cast<size_t>(I)]);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TProfileFiles::TProfileFiles(std::string APlrFileName)
    : FPlrFileName(std::move(APlrFileName)) {}

std::string TProfileFiles::ChecksumFileNameOf(const std::string& PlrFileName) {
  // Beside its archive, found whatever the case of its name ("PROFILE07.CSM" too).
  std::string Name = ChangeFileExt(PlrFileName, ".csm");
  if (::FileExists(Name)) {
    return Name;
  }
  const std::string Folder = FolderOf(Name);
  const std::string Wanted = ExtractFileName(Name);
  if (DIR* D = ::opendir(Folder.c_str())) {
    while (dirent* E = ::readdir(D)) {
      if (SameText(E->d_name, Wanted)) {
        Name = IncludeTrailingSlash(Folder) + E->d_name;
        break;
      }
    }
    ::closedir(D);
  }
  return Name;
}

std::string TProfileFiles::TemporaryName(const std::string& FileName) {
  // Adds the process id so that two processes never share a temporary name: "P.plr" becomes
  // "P.plr.4711.new". RecoverFolder matches on the checksum prefix and the ".new" ending.
  return FileName + "." + std::to_string(::getpid()) + ".new";
}

bool TProfileFiles::Exists() const {
  return ::FileExists(FPlrFileName);
}

bool TProfileFiles::Corrupted() const {
  return !ChecksumMatches(FPlrFileName, ChecksumFileName());
}

TProfileArchive TProfileFiles::OpenForReading() const {
  // A missing archive gives null rather than an error. OpenExisting turns that into an error.
  if (!Exists()) {
    return nullptr;
  }
  return TProfileArchive(
      new TGSingleFileSystem(nullptr, FPlrFileName, fmOpenRead | fmShareDenyNone, true));
}

TProfileArchive TProfileFiles::OpenExisting() const {
  TProfileArchive Archive = OpenForReading();
  if (!Archive) {
    throw Error("File %s not found", FPlrFileName);
  }
  return Archive;
}

std::vector<std::string> TProfileFiles::EntryPaths() const {
  TProfileArchive Archive = OpenExisting();
  TGFastStringList List;
  Archive->MakeFileList(List, "", true);
  std::vector<std::string> Paths;
  for (int I = 0; I < List.Count(); ++I) {
    // Paths lose their leading backslash and are sorted, so the listing does not depend on the
    // archive's internal order.
    std::string P = List[I];
    if (!P.empty() && P.front() == '\\') {
      P.erase(0, 1);
    }
    Paths.push_back(P);
  }
  std::sort(Paths.begin(), Paths.end());
  return Paths;
}

std::string TProfileFiles::EntryText(const std::string& Path) const {
  TProfileArchive Archive = OpenExisting();
  if (!Archive->FileExists(Path)) {
    throw Error("No entry \"%s\" in %s", Path, FPlrFileName);
  }
  try {
    std::string Bytes = ReadEntry(*Archive, Path);
    // A zlib stream starts with 0x78; XML never does.
    if (!Bytes.empty() && static_cast<unsigned char>(Bytes[0]) == 0x78) {
      Bytes = ZDecompress(Bytes);
    }
    return Bytes;
  } catch (const std::exception& E) {
    // Read and unpack failures are rethrown with the entry and the archive file named.
    throw Error("Entry \"%s\" of %s cannot be read: %s", Path, FPlrFileName, ErrorText(E));
  }
}

void TProfileFiles::Write(const TEntries& Entries,
                          const std::function<bool(const std::string& Path)>& Keep) {
  const std::string Temporary = TemporaryName(FPlrFileName);
  const std::string TemporaryChecksum = TemporaryName(ChecksumFileName());
  // Clears any leftovers from an earlier failed save by this same process id.
  RemoveFile(Temporary);
  RemoveFile(TemporaryChecksum);
  try {
    {
      // The entries that stay, read from the current version before anything is written.
      std::map<std::string, std::pair<std::string, std::string>> Kept;
      // Entries to keep are read from the old archive before the new one is created. A null Keep
      // keeps nothing, so only the given entries end up in the new archive.
      if (Exists()) {
        TArchive Old(
            new TGSingleFileSystem(nullptr, FPlrFileName, fmOpenRead | fmShareDenyNone, true));
        TGFastStringList Paths;
        Old->MakeFileList(Paths, "", true);
        for (const auto& Item : Paths) {
          if (Keep && Keep(Item.String)) {
            Kept[FoldedPath(Item.String)] = {Item.String, ReadEntry(*Old, Item.String)};
          }
        }
      }
      // A given entry replaces a kept one with the same folded key. If "data\\a.xml" is kept and
      // "\\DATA\\A.XML" is given, only the given bytes are written.
      for (const auto& [Path, Bytes] : Entries) {
        Kept.erase(FoldedPath(Path));
      }
      TArchive New(new TGSingleFileSystem(nullptr, Temporary, fmCreate, true));
      for (const auto& [Key, Entry] : Kept) {
        WriteEntry(*New, Entry.first, Entry.second);
      }
      for (const auto& [Path, Bytes] : Entries) {
        WriteEntry(*New, Path, Bytes);
      }
    } // the new archive is closed here, with everything written
    // The archive is flushed before its CRC is taken and before it is renamed, so the checksum
    // describes bytes that are really on disk.
    if (!SyncFile(Temporary)) {
      throw EWriteError(Format("Cannot flush %s to the disk", {Temporary}));
    }
    WriteChecksumFile(TemporaryChecksum, CRC32File(Temporary));
    // The archive is renamed first. Any failure up to and including this step leaves the old
    // archive and checksum untouched.
    RenameFile(Temporary, FPlrFileName);
  } catch (...) {
    // The old version stays as it was.
    RemoveFile(Temporary);
    RemoveFile(TemporaryChecksum);
    throw;
  }
  // From here the new archive is in place; a kill before the next rename leaves a complete
  // temporary checksum that the next start adopts.
  RenameFile(TemporaryChecksum, ChecksumFileName());
  // Syncing the folder makes both renames last across a crash.
  SyncFolder(FolderOf(FPlrFileName));
  GrantAllPermissions(FPlrFileName);
}

void TProfileFiles::UpdateChecksum() {
  if (!Exists()) {
    return;
  }
  const std::string TemporaryChecksum = TemporaryName(ChecksumFileName());
  // Recomputes the checksum from the archive as it is now, using the same
  // write-to-temporary-then-rename path as Write.
  WriteChecksumFile(TemporaryChecksum, CRC32File(FPlrFileName));
  RenameFile(TemporaryChecksum, ChecksumFileName());
  SyncFolder(FolderOf(FPlrFileName));
}

void TProfileFiles::Delete() {
  // Removes the archive and its checksum, plus the temporary files of this process only.
  RemoveFile(FPlrFileName);
  RemoveFile(ChecksumFileName());
  RemoveFile(TemporaryName(FPlrFileName));
  RemoveFile(TemporaryName(ChecksumFileName()));
}

// The names are collected first so that renames and deletes below do not change the listing while
// it is being read.
void TProfileFiles::RecoverFolder(const std::string& Folder) {
  std::vector<std::string> Names;
  if (DIR* D = ::opendir(Folder.c_str())) {
    while (dirent* E = ::readdir(D)) {
      Names.emplace_back(E->d_name);
    }
    ::closedir(D);
  }
  const std::string Base = IncludeTrailingSlash(Folder);
  for (const std::string& Name : Names) {
    if (!EndsWith(Name, ".plr")) {
      continue;
    }
    const std::string Plr = Base + Name;
    const std::string Csm = ChecksumFileNameOf(Plr);
    // Only profiles whose checksum does not match are looked at.
    if (ChecksumMatches(Plr, Csm)) {
      continue;
    }
    // The checksum an interrupted save wrote (by whichever process) for the archive it put in
    // place.
    const std::string Prefix = ExtractFileName(Csm) + ".";
    for (const std::string& Other : Names) {
      const std::string Pending = Base + Other;
      if (Other.size() > Prefix.size() && SameText(Other.substr(0, Prefix.size()), Prefix) &&
          EndsWith(Other, ".new") && ChecksumMatches(Plr, Pending)) {
        ODS("Profile %s: the checksum of an interrupted save is adopted", Name);
        RenameFile(Pending, Csm);
        break;
      }
    }
  }
  // Every remaining ".new" file is deleted, including temporary archives. Files adopted above have
  // been renamed away, hence the existence check.
  for (const std::string& Name : Names) {
    if (EndsWith(Name, ".new") && ::FileExists(Base + Name)) {
      RemoveFile(Base + Name);
    }
  }
  SyncFolder(Folder);
}
