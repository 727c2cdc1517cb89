/*
 * Keeps the program's single game data object: the constructor makes it the global GameData, and
 * Destroy clears that global along with the current player. At start, Initialize loads the portal
 * logo and reads every profile file below the profiles folder, recovering interrupted saves,
 * deleting corrupted files and skipping unreadable ones. It then sorts the profiles by creation
 * time, adds a default profile when none is left and selects the one saved last. Selecting goes
 * through SetCurrentPlayerIndex, which the game version refuses while a play screen exists, and
 * then applies the profile's settings.
 */
#include "player/UGameData.h"

#include "app/UGApp.h"
#include "app/UGAppFramework.h"
#include "base/UGDebug.h"
#include "base/UGStrUtils.h"
#include "config/UConfigManager.h"
#include "drawables/UGSprite.h"
#include "graphics/UGBitmap.h"
#include "io/UGFileUtils.h"
#include "object/UGClassBuilder.h"
#include "platform/UHostServices.h"
#include "player/UHighScores.h"
#include "player/UPlayer.h"
#include "player/UProfileFiles.h"
#include "ports/UPlayScreen.h"
#include "resources/UGResourceLibrary.h"

#include <chrono>
#include <filesystem>

G_IMPLEMENT_CLASS(TBasePlayerCollection)
G_IMPLEMENT_CLASS(TPlayerCollection)
G_IMPLEMENT_CLASS(TBaseGameData)
G_IMPLEMENT_CLASS(TGameData)

TBaseGameData* GameData = nullptr;

namespace {

// Throws for any index outside 0 to Count - 1, so an empty list rejects every index, -1 included.
void CheckIndex(int Index, int Count) {
  if (Index < 0 || Index >= Count) {
    throw Error("Index out of bounds");
  }
}

// The profile files below the folder, by their real names: a name is compared in lower case
// ("PROFILE07.PLR" is a profile) but opened as it is on the disk.
std::vector<std::string> ProfileFiles(const std::string& Folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> Files;
  std::error_code Ec;
  // The error code ends the walk at the first failure instead of throwing, so an unreadable folder
  // yields only the files found up to that point.
  for (fs::recursive_directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec)) {
    if (!It->is_regular_file(Ec)) {
      continue;
    }
    // The path relative to the folder, with forward slashes; this is what is returned and later
    // appended to the folder.
    const std::string Relative = fs::relative(It->path(), Folder, Ec).generic_string();
    const std::string Name = It->path().filename().string();
    // Hidden files (a leading dot) and paths that could not be made relative are left out.
    if (Ec || Name.starts_with('.')) {
      continue;
    }
    const std::string Lower = LowerCase(Relative);
    // The test is on the whole relative path in lower case, so a file inside a subfolder counts
    // only when the path itself starts with "profile".
    if (Lower.starts_with("profile") && Lower.ends_with(".plr")) {
      Files.push_back(Relative);
    }
  }
  // Sorting by name makes the read order independent of the directory listing.
  std::sort(Files.begin(), Files.end());
  return Files;
}

} // namespace

// --- The profile list --------------------------------------------------------------------------

TBasePlayer* TBasePlayerCollection::GetItem(int Index) const {
  return static_cast<TBasePlayer*>(TGCollection::GetItem(Index));
}

void TBasePlayerCollection::SortByCreationTime() {
  Sort([](TGObject* A, TGObject* B) {
    // The three-way comparator takes the sign of the difference of creation times: a negative
    // difference puts A first.
    const auto D = static_cast<float>(static_cast<TBasePlayer*>(A)->GetBriefInfo()->CreationTime -
                                      static_cast<TBasePlayer*>(B)->GetBriefInfo()->CreationTime);
    return D < 0 ? -1 : (D > 0 ? 1 : 0);
  });
}

int TBasePlayerCollection::LatestProfileIndex() const {
  int Latest = -1;
  for (int I = 0; I < GetCount(); ++I) {
    // Strictly greater, so of two profiles saved at the same time the earlier one in the list
    // wins; an empty list leaves -1.
    if (Latest < 0 ||
        GetItem(I)->GetBriefInfo()->SavingTime > GetItem(Latest)->GetBriefInfo()->SavingTime) {
      Latest = I;
    }
  }
  return Latest;
}

TPlayer* TPlayerCollection::Items(int Index) const {
  return static_cast<TPlayer*>(GetItem(Index));
}

// --- The game data -----------------------------------------------------------------------------

TBaseGameData::TBaseGameData(TGObject* AOwner, std::string ADataFolder)
    : TGObject(AOwner)
    , FPlayers(new TPlayerCollection(this))
    , FDataFolder(std::move(ADataFolder)) {
  // An empty folder falls back to the application's data folder when a framework exists; otherwise
  // it stays empty and the folders built from it use ".".
  if (FDataFolder.empty() && AppFramework) {
    FDataFolder = AppFramework->AppInfo().DataFolder();
  }
  // The newest game data object replaces the global; Destroy clears the global only while it still
  // points here.
  GameData = this;
}

void TBaseGameData::Destroy() {
  // Reset first, so GetCurrentPlayer returns none while the object is torn down.
  FCurrentPlayerIndex = -1;
  if (GameData == this) {
    GameData = nullptr;
    SetCurrentPlayer(nullptr);
    SetInGameEditor(false);
  }
  inherited::Destroy();
}

std::string TBaseGameData::GetProfilesFolder() const {
  // An empty data folder gives "./Profiles"; the folder is created on each call.
  const std::string Folder =
      IncludeTrailingSlash(FDataFolder.empty() ? "." : FDataFolder) + "Profiles";
  ForceDirectories(Folder);
  return Folder;
}

TPlayer* TBaseGameData::GetCurrentPlayer() const {
  // Any index outside the list, -1 included, means no current player.
  if (FCurrentPlayerIndex < 0 || FCurrentPlayerIndex >= FPlayers->GetCount()) {
    return nullptr;
  }
  return FPlayers->Items(FCurrentPlayerIndex);
}

void TBaseGameData::SetCurrentPlayerIndex(int Index) {
  FCurrentPlayerIndex = Index;
  // The global current player follows the index; an index out of range sets it to none.
  SetCurrentPlayer(GetCurrentPlayer());
}

void TBaseGameData::SelectPlayer(int Index) {
  CheckIndex(Index, FPlayers->GetCount());
  SetCurrentPlayerIndex(Index);
}

TPlayer* TBaseGameData::CreateNewPlayer(const std::string& Name) {
  if (Name.empty()) {
    throw Error("Player must have a name");
  }
  // CreateBlank picks a free file name and writes the brief info before the profile joins the
  // list.
  TPlayer* Player = TPlayer::CreateBlank(FPlayers, Name, GetProfilesFolder());
  FPlayers->Add(Player);
  return Player;
}

void TBaseGameData::DeletePlayer(int Index) {
  CheckIndex(Index, FPlayers->GetCount());
  TPlayer* Player = FPlayers->Items(Index);
  Player->DeleteProfileFile();
  // The index is taken before removal, because removing shifts the later profiles down by one.
  const int Current = FCurrentPlayerIndex;
  FPlayers->Remove(Player);
  // Deleting a profile above the current one keeps the current one selected.
  if (Index == Current) {
    SetCurrentPlayerIndex(-1);
  } else if (Index < Current) {
    // For example, with current 3, deleting 1 leaves the current profile at 2.
    SetCurrentPlayerIndex(Current - 1);
  } else {
    // The index is set again even when unchanged, which refreshes the global current player.
    SetCurrentPlayerIndex(Current);
  }
}

TGameData::TGameData(TGObject* AOwner, std::string ADataFolder)
    : TBaseGameData(AOwner, std::move(ADataFolder)) {
  // Milliseconds of the steady clock, truncated to 32 bits; only differences between such values
  // carry meaning.
  FStartTime = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
}

THighScores* TGameData::HighScores() {
  if (!FHighScores) {
    // As with the profiles folder, an empty data folder means the working directory.
    const std::string Folder = DataFolder().empty() ? "." : DataFolder();
    ForceDirectories(Folder);
    FHighScores = new THighScores(this, IncludeTrailingSlash(Folder) + "HighScores.xml");
  }
  return FHighScores;
}

void TGameData::SetCurrentPlayerIndex(int Index) {
  // Any change of the current profile, deselection included, is refused while a play screen
  // exists.
  if (PlayScreen()) {
    throw Error("GameScreen object must be freed");
  }
  TBaseGameData::SetCurrentPlayerIndex(Index);
}

void TGameData::SelectPlayer(int Index) {
  TBaseGameData::SelectPlayer(Index);
  // Activate applies the selected profile's volumes and screen modes to the audio device and the
  // application.
  if (TPlayer* Player = GetCurrentPlayer()) {
    Player->Activate();
  }
}

void TGameData::LoadPortalLogo() {
  const std::string FileName = "logos/portallarge.png";
  // The flag is set whether or not a resource library exists, so PortalLogoMissing reflects only
  // the file.
  FPortalLogoMissing = !::FileExists(FileName);
  TGResourceLibrary* Library = App ? App->ResourceLib() : nullptr;
  if (FPortalLogoMissing || !Library) {
    return;
  }
  TGObjectPtr<TGBitmap> Bitmap(new TGBitmap());
  Bitmap->LoadFromFile(FileName);
  // The picture is decoded from the file into a bitmap, copied into a new sprite resource and
  // handed to the library.
  auto* Sprite = ObjectCast<TGSprite>(Library->CreateResource("Logos\\portallarge.png", false));
  Sprite->LoadFromBitmap(*Bitmap);
  Library->Add(Sprite);
}

void TGameData::ReadProfiles() {
  const std::string Folder = GetProfilesFolder();
  // An interrupted save left a complete new version or the old one: find which first.
  TProfileFiles::RecoverFolder(Folder);
  // Restarted on every read, so the message in Initialize counts only this start.
  FDeletedProfiles = 0;
  for (const std::string& Relative : ProfileFiles(Folder)) {
    const std::string FileName = IncludeTrailingSlash(Folder) + Relative;
    try {
      // Made without an owner; the pointer holds it until the list accepts it.
      TGObjectPtr<TPlayer> Player(TPlayer::CreateFromProfile(nullptr, FileName));
      // Only a failed checksum makes a file deletable; CreateFromProfile sets Corrupted alone when
      // the brief info cannot be read, and such files are kept.
      if (Player->Corrupted() && Player->ChecksumFailed()) {
        Player->DeleteProfileFile();
        ++FDeletedProfiles;
        ODS("Profile %s was corrupted and is deleted", FileName);
        continue;
      }
      if (Player->Corrupted()) {
        // The file is what the game wrote, yet cannot be read: kept for a later version.
        ODS("Profile %s cannot be read and is left on the disk", FileName);
        continue;
      }
      // The owner is set before the release, so the list owns the profile from then on.
      Player->SetOwner(Players());
      Players()->Add(Player.release());
    } catch (const std::exception& E) {
      // Any other error leaves the file alone and the profile out of the list.
      ODS("Profile %s is skipped: %s", FileName, E.what());
    }
  }
}

void TGameData::Initialize() {
  LoadPortalLogo();
  const bool NoLoadProfile = ConfigurationFlag("NoLoadProfile");
  if (!NoLoadProfile) {
    ReadProfiles();
  }
  // Sorting happens even when nothing was read.
  Players()->SortByCreationTime();
  if (FDeletedProfiles > 0) {
    ShowMessageBox("Profile data was deleted",
                   "Profile data has been corrupted and was deleted. Press Ok to continue.",
                   TMessageBoxKind::Warning);
  }
  if (Players()->GetCount() == 0) {
    // The first start opens in a window of the size the display settings choose; full screen
    // is the player's choice in the options.
    CreateNewPlayer("Zarnika")->BriefInfo()->FullScreenMode = false;
  }
  // The list is never empty at this point, so the index passed is never -1.
  SelectPlayer(Players()->LatestProfileIndex());
}
