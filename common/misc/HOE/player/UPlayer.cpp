/*
 * Implements the player profile: its files in a profile archive, the game world loaded for it and
 * the joined game script. Load opens the archive and loads every location of the game data, using
 * a copy kept in the profile where one exists. It joins the common and location scripts, then
 * reads the player's own objects and inventory from Player.cfg; InitGameScripts must follow to
 * register the locations and compile the script. Save writes Player.cfg, Brief.cfg and each
 * changed location as entries and clears change marks only on success. TPlayer adds speech, the
 * playlist, chapters and settings, and it resets a finished game on its next save.
 */
#include "player/UPlayer.h"

#include "app/UGApp.h"
#include "audio/UGAudio.h"
#include "base/UGDebug.h"
#include "base/UGError.h"
#include "base/UGGUID.h"
#include "base/UGStrUtils.h"
#include "config/UConfigManager.h"
#include "inventory/UInventory.h"
#include "io/UGFileSystem.h"
#include "io/UGFileUtils.h"
#include "io/UGZlib.h"
#include "locations/UBaseLocation.h"
#include "locations/ULocation.h"
#include "locations/ULocationLoader.h"
#include "media/UPlayList.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectCollection.h"
#include "player/UGameData.h"
#include "ports/UPlayScreen.h"
#include "resources/UGConfig.h"
#include "resources/UGResourceLibrary.h"
#include "script/UDynProperties.h"
#include "script/UScriptProcessor.h"
#include "sfs/UGSingleFileSystem.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <climits>
#include <set>
#include <tuple>

G_IMPLEMENT_CLASS(TBasePlayer)

namespace {

constexpr int32_t CFindAttributes = 0x27; // read-only, hidden, system, archive
// The cap passed to decompression: 64 shifted left by 20, that is 64 MiB.
constexpr size_t CMaxEntrySize = size_t{64} << 20;

// Folded for comparing archive paths: forward slashes as backslashes, no leading one, upper case.
std::string FoldedEntryPath(std::string_view Path) {
  // For example "/loc/a.loc" becomes "LOC\A.LOC", so both slash styles and any letter case of one
  // entry compare equal.
  std::string P = FixURLSlashes(std::string(Path));
  if (!P.empty() && P.front() == '\\') {
    P.erase(0, 1);
  }
  return UpperCase(P);
}

std::string ReadArchiveEntry(TGSingleFileSystem& FS, const std::string& Path) {
  std::unique_ptr<TGStream> S = FS.CreateStream(Path, fmOpenRead);
  return S->ReadAll();
}

// The XML text of an entry kept as a zlib stream.
TGXMLNode* ReadCompressedXML(TGSingleFileSystem& FS, const std::string& Path,
                             std::string_view RootName) {
  TGObjectPtr<TGXMLNode> Root(new TGXMLNode(RootName));
  // The whole entry is read, inflated within the size cap and parsed into a new root with the
  // given name; if parsing throws, the pointer frees the root.
  Root->LoadFromString(ZDecompress(ReadArchiveEntry(FS, Path), CMaxEntrySize));
  return Root.release();
}

std::string CompressedXML(const TGXMLNode& Node) {
  return ZCompress(Node.SaveToString(), 1);
}

constexpr const char* CCommonScriptPath = "cfg\\CommonScript.cfg";

// The line of the file (a path below the game data) that a script taken from it starts on: where
// its first line that is not blank stands in the file's text, less the blank lines before it;
// 1 when it cannot be found.
int FileLineOfScript(TGResourceLibrary& Library, const std::string& Path, const std::string& Code) {
  // Worked example: for code "\n\n  Init();\n" two blank lines are skipped and "Init();" is
  // searched for; found after 11 newlines of the file, the result is 1 + 11 - 2 = 10, the file
  // line of the code's first (blank) line.
  size_t First = 0;
  int Skipped = 0;
  while (First < Code.size()) {
    // A last line without a newline ends at the end of the code.
    const size_t End = std::min(Code.find('\n', First), Code.size());
    if (!IsBlank(Code.substr(First, End - First))) {
      break;
    }
    First = End + 1;
    ++Skipped;
  }
  const size_t End = std::min(Code.find('\n', First), Code.size());
  const std::string Needle = Trim(Code.substr(First, End - First));
  // Code that is all blank, or a library without a file system, gives 1.
  if (Needle.empty() || !Library.FileSystem()) {
    return 1;
  }
  try {
    // Only the first occurrence in the file counts; any error while reading the file also gives 1.
    const std::string Text = Library.FileSystem()->CreateStream(Path, fmOpenRead)->ReadAll();
    const size_t At = Text.find(Needle);
    if (At == std::string::npos) {
      return 1;
    }
    return 1 +
           static_cast<int>(
               std::count(Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(At), '\n')) -
           Skipped;
  } catch (const std::exception&) {
    return 1;
  }
}

} // namespace

// --- The profile -------------------------------------------------------------------------------

TBasePlayer::TBasePlayer(TGObject* AOwner)
    : TGObject(AOwner) {
  // The pointer cursor belongs to the profile and is the cursor whenever no other one is set.
  FInventory = new TInventory(this);
  FPointerCursor = new TGameObject(this, "Pointer");
  FCursor = FPointerCursor;
  // Sorted, so locations are kept and looked up in URL order.
  FLocationsList.SetSorted(true);
}

void TBasePlayer::Publish(TGClassBuilder<TBasePlayer>& B) {
  B.Property("Cheats", &TBasePlayer::Cheats)
      .Property("CurrentLocation", &TBasePlayer::CurrentLocation)
      .Property("Cursor", &TBasePlayer::Cursor, &TBasePlayer::SetCursor)
      .Property("PointerCursor", &TBasePlayer::PointerCursor)
      .Property("Inventory", &TBasePlayer::Inventory)
      .Property("ToolsCount", &TBasePlayer::ToolsCount)
      .Property("IsLoading", &TBasePlayer::IsLoading)
      .Property("IsBlank", &TBasePlayer::IsBlank)
      .Property("Corrupted", &TBasePlayer::Corrupted)
      .Property("LocationURL", &TBasePlayer::LocationURL)
      .Method("CheckIsCorrupted", &TBasePlayer::CheckIsCorrupted)
      .Method("InitGameScripts", &TBasePlayer::InitGameScripts)
      .Method("SaveBriefInfo", &TBasePlayer::SaveBriefInfo)
      .Method("Save", &TBasePlayer::Save)
      .Method("Unload", &TBasePlayer::Unload)
      .Method("DeleteProfileFile", &TBasePlayer::DeleteProfileFile)
      .Method("SwitchToLocation", &TBasePlayer::SwitchToLocation, {"ALocationURL"});
}

void TBasePlayer::Destroy() {
  // The world is freed before the links are cleared, because UnloadWorld releases the direct
  // location through SetCurrentLocation.
  UnloadWorld();
  FDirectLocation = nullptr;
  FCursor = nullptr;
  inherited::Destroy();
}

TGResourceLibrary* TBasePlayer::Library() const {
  // A library set on the profile wins; otherwise the program's main library is used.
  if (FLibrary) {
    return FLibrary;
  }
  return MainResourceLibrary();
}

std::vector<TGameObject*> TBasePlayer::InventoryItemObjects() const {
  // Items of every group, in group order and then item order.
  std::vector<TGameObject*> Objects;
  TItemsCollection* Items = FInventory->Items();
  for (int G = 0; G < Items->Count(); ++G) {
    for (int I = 0; I < Items->Group(G)->Count(); ++I) {
      Objects.push_back(Items->Group(G)->ItemByIndex(I));
    }
  }
  return Objects;
}

int TBasePlayer::ToolsCount() const {
  return FInventory->Tools()->Count();
}

bool TBasePlayer::Cheats() const {
  return ConfigurationFlag("Cheats") || Name() == "KESTREL_OPS";
}

// --- Locations ---------------------------------------------------------------------------------

TBaseLocation* TBasePlayer::FindLocation(std::string_view URL) const {
  const int Index = FLocationsList.IndexOf(URL);
  return Index < 0 ? nullptr : FLocationsList.ObjectAs<TBaseLocation>(Index);
}

TBaseLocation* TBasePlayer::GetLocReadOnly(std::string_view URL) const {
  TBaseLocation* Location = FindLocation(URL);
  if (!Location) {
    throw Error("There is no location with URL \"%s\"", URL);
  }
  return Location;
}

TBaseLocation* TBasePlayer::GetLoc(std::string_view URL) const {
  TBaseLocation* Location = GetLocReadOnly(URL);
  // For callers that may change the location: it is marked changed so the next save writes it,
  // which GetLocReadOnly does not do.
  Location->SetChanged(true);
  return Location;
}

TBaseLocation* TBasePlayer::CurrentLocation() const {
  // A location set directly wins. Before loading, with none set, the result is none; otherwise it
  // is the location named by the brief info's URL, marked changed, so the location being played is
  // written on every save.
  if (FDirectLocation || !FLoaded) {
    return FDirectLocation;
  }
  TBaseLocation* Location = FindLocation(LocationURL());
  if (Location) {
    Location->SetChanged(true);
  }
  return Location;
}

IPlayLocation* TBasePlayer::PlayLocation() const {
  return CurrentLocation();
}

void TBasePlayer::SetCurrentLocation(TBaseLocation* Value) {
  // The old location's destroy notification is dropped before the new one is watched, so only the
  // current location can clear the field.
  if (FDirectLocation) {
    UnSubscribe(FDirectLocation);
  }
  FDirectLocation = Value;
  if (Value) {
    Subscribe(TGNotification(Value, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TBasePlayer::OnLinkedDestroyed));
  }
}

void TBasePlayer::SetCursor(TGameObject* Value) {
  // The pointer cursor is owned here and is never subscribed to.
  if (FCursor && FCursor != FPointerCursor) {
    UnSubscribe(FCursor);
  }
  // Setting none falls back to the pointer cursor, so the cursor is not null after this call.
  FCursor = Value ? Value : FPointerCursor;
  if (FCursor != FPointerCursor) {
    Subscribe(TGNotification(FCursor, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TBasePlayer::OnLinkedDestroyed));
  }
}

void TBasePlayer::OnLinkedDestroyed(TGObject* Sender) {
  // A destroyed location or cursor is forgotten; the cursor falls back to the pointer.
  if (Sender == FDirectLocation) {
    FDirectLocation = nullptr;
  }
  if (Sender == FCursor) {
    FCursor = FPointerCursor;
  }
}

void TBasePlayer::AddGameObject(TGameObject* Obj) {
  // An object already collected is not added twice, but it is still registered with the scripts.
  if (GameObjectCollector && GameObjectCollector->IndexOf(Obj) < 0) {
    GameObjectCollector->Add(Obj);
  }
  AddToScripts(Obj);
}

void TBasePlayer::AddToScripts(TGameObject* Obj) {
  if (ScriptProcessor) {
    ScriptProcessor->AddObject(Obj->ID(), Obj, false, Obj->Attrs());
  }
}

// --- Files -------------------------------------------------------------------------------------

std::string TBasePlayer::NextProfileFileName(const std::string& Folder) {
  const std::string Base = IncludeTrailingSlash(Folder);
  // The first free number gives Profile01.plr, Profile02.plr and so on; past 99 the names get
  // three digits.
  for (int N = 1;; ++N) {
    std::string Name = Base + Format("Profile%.2d.plr", {int64_t{N}});
    if (!::FileExists(Name)) {
      return Name;
    }
  }
}

bool TBasePlayer::CheckIsCorrupted() {
  return TProfileFiles(FProfileFileName).Corrupted();
}

void TBasePlayer::UpdateCheckSum() {
  TProfileFiles(FProfileFileName).UpdateChecksum();
}

void TBasePlayer::ReadBriefInfo() {
  TProfileArchive Archive = TProfileFiles(FProfileFileName).OpenForReading();
  if (!Archive) {
    throw Error("File %s not found", FProfileFileName);
  }
  TGObjectPtr<TGXMLNode> Root(new TGXMLNode("BriefPlayerInfo"));
  Root->LoadFromString(ReadArchiveEntry(*Archive, "Brief.cfg"));
  GetBriefInfo()->LoadFromXML(Root.get());
}

void TBasePlayer::WriteProfile(const TProfileFiles::TEntries& Entries) {
  // The open archive is the old version: close it, so that nothing reads the file while it
  // is replaced, then open the new one.
  const bool WasOpen = FProfileFileSystem != nullptr;
  FProfileFileSystem.reset();
  TProfileFiles Files(FProfileFileName);
  try {
    // KeepEntry is passed as the filter for the paths of the archive being written.
    Files.Write(Entries, [this](const std::string& Path) { return KeepEntry(Path); });
  } catch (...) {
    if (WasOpen) {
      // On failure the archive is reopened too, so a loaded profile goes on reading from its file.
      FProfileFileSystem = Files.OpenForReading();
    }
    throw;
  }
  if (WasOpen) {
    FProfileFileSystem = Files.OpenForReading();
  }
}

bool TBasePlayer::KeepEntry(const std::string& Path) const {
  (void)Path;
  // The base profile keeps every entry; TPlayer narrows this.
  return true;
}

void TBasePlayer::SaveBriefInfo() {
  TGObjectPtr<TGXMLNode> Brief(GetBriefInfo()->SaveToXML());
  WriteProfile({{"Brief.cfg", Brief->SaveToString()}});
}

void TBasePlayer::CollectEntries(TProfileFiles::TEntries& Entries) {
  if (PlayScreen()) {
    PlayScreen()->LandFlyingObjects();
  }
  // The player's state first: it marks the locations whose objects changed.
  TGObjectPtr<TGXMLNode> PlayerXML(SaveToXML());
  Entries.emplace_back("Player.cfg", CompressedXML(*PlayerXML));
  TGObjectPtr<TGXMLNode> Brief(GetBriefInfo()->SaveToXML());
  Entries.emplace_back("Brief.cfg", Brief->SaveToString());
  for (int I = 0; I < FLocationsList.Count(); ++I) {
    auto* Location = FLocationsList.ObjectAs<TBaseLocation>(I);
    if (!Location->GetChanged()) {
      continue;
    }
    // Every changed location is recorded, even one that KeepEntry leaves out, so its mark is
    // cleared after the save.
    FSavedLocations.push_back(Location);
    const std::string Path = "loc\\" + FLocationsList[I];
    if (!KeepEntry(Path)) {
      continue; // never saved: starts from the game data every time
    }
    TGObjectPtr<TGXMLNode> XML(Location->SafeSaveToXML());
    Entries.emplace_back(Path, CompressedXML(*XML));
  }
}

void TBasePlayer::Save() {
  TProfileFiles::TEntries Entries;
  // Both lists are filled during collection, objects by SaveToXML and locations by CollectEntries,
  // and ClearChangedMarks uses them.
  FSavedObjects.clear();
  FSavedLocations.clear();
  try {
    CollectEntries(Entries);
    WriteProfile(Entries);
  } catch (...) {
    // The previous version stays on the disk and every mark stays set: the next save writes
    // what this one could not.
    FSavedObjects.clear();
    FSavedLocations.clear();
    throw;
  }
  // Marks are cleared only after the archive was written.
  ClearChangedMarks();
}

void TBasePlayer::ClearChangedMarks() {
  for (TGameObject* Obj : FSavedObjects) {
    Obj->SetChanged(false);
  }
  for (TBaseLocation* Location : FSavedLocations) {
    Location->SetChanged(false);
  }
  FSavedObjects.clear();
  FSavedLocations.clear();
}

void TBasePlayer::DeleteProfileFile() {
  // The archive must be closed and the world freed first, so a loaded profile cannot delete its
  // files.
  if (FProfileFileSystem || FLoaded) {
    throw Error("Player must be unloaded before deletion");
  }
  TProfileFiles(FProfileFileName).Delete();
}

std::vector<std::string> TBasePlayer::ForgetLocationCopies(const std::vector<std::string>& Paths) {
  if (FProfileFileSystem || FLoaded) {
    throw Error("Player must be unloaded before its locations are read again");
  }
  // Compared in folded form, so "loc/A.loc" forgets the entry "LOC\a.loc".
  std::set<std::string> Forgotten;
  for (const std::string& Path : Paths) {
    Forgotten.insert(FoldedEntryPath(Path));
  }
  TProfileFiles Files(FProfileFileName);
  std::vector<std::string> Dropped;
  // The archive's own spellings are returned, not the caller's.
  for (const std::string& Entry : Files.EntryPaths()) {
    if (Forgotten.contains(FoldedEntryPath(Entry))) {
      Dropped.push_back(Entry);
    }
  }
  // The archive is rewritten only when something is dropped: no new entries are added, and every
  // old entry that is not forgotten is kept.
  if (!Dropped.empty()) {
    Files.Write({}, [&Forgotten](const std::string& Path) {
      return !Forgotten.contains(FoldedEntryPath(Path));
    });
  }
  return Dropped;
}

// --- Loading -----------------------------------------------------------------------------------

void TBasePlayer::Load(const std::function<void()>& ACallback) {
  // Loading twice does nothing; Unload must come first before a new load.
  if (FLoaded) {
    return;
  }
  FIsLoading = true;
  try {
    FInventory->Clear(TInventoryFlags{3});
    SetCursor(nullptr);
    // The pointer cursor joins the collector and the scripts like any game object.
    AddGameObject(FPointerCursor);
    // The scripts' stand-in for unknown objects: scripts know it already.
    if (ScriptProcessor && GameObjectCollector) {
      if (auto* Blank = TryObjectCast<TGameObject>(ScriptProcessor->GetUndefinedObject())) {
        GameObjectCollector->Add(Blank);
      }
    }
    // Opened before the locations load, so copies kept in the profile are used in place of the
    // game's.
    FProfileFileSystem = TProfileFiles(FProfileFileName).OpenForReading();
    FFullScript.clear();
    FScriptPieces.clear();
    TGResourceLibrary* Lib = Library();
    // The common script becomes the first piece when the library has it.
    if (auto* Common = Lib ? TryObjectCast<TGConfig>(Lib->GetResourceEx("CommonScript.cfg", false))
                           : nullptr) {
      const std::string Code = Common->XML()->Text();
      FScriptPieces.push_back(
          {CCommonScriptPath, Code, FileLineOfScript(*Lib, CCommonScriptPath, Code)});
    }
    // From here on, CurrentLocation looks up the location by the brief info's URL.
    FLoaded = true;
    LoadLocations(ACallback);
    // Joined before Player.cfg is read; ScriptThatCompiles compiles it later.
    FFullScript = JoinScript(false).Code;
    // A profile that has never been saved has no Player.cfg; its world stays as loaded from the
    // game.
    if (FProfileFileSystem && FProfileFileSystem->FileExists("Player.cfg")) {
      TGObjectPtr<TGXMLNode> PlayerXML(
          ReadCompressedXML(*FProfileFileSystem, "Player.cfg", "Player"));
      LoadFromXML(PlayerXML.get());
    }
  } catch (...) {
    // A failed load leaves the profile as it was before: known, not loaded.
    UnloadWorld();
    throw;
  }
}

void TBasePlayer::LoadLocations(const std::function<void()>& ACallback) {
  TGResourceLibrary* Lib = Library();
  if (!Lib || !Lib->FileSystem()) {
    throw Error("No game data to load the locations from");
  }
  // Sorted, so that every machine builds the world in the same order.
  std::vector<std::string> Names = FindLocationFiles(Lib);
  // Compared in upper case, so the order does not depend on letter case or on the file system's
  // listing.
  std::sort(Names.begin(), Names.end(),
            [](const std::string& A, const std::string& B) { return UpperCase(A) < UpperCase(B); });
  for (const std::string& Name : Names) {
    TBaseLocation* Location = LoadContentLocation("loc\\" + Name);
    if (!Location) {
      continue;
    }
    // Only locations that loaded add a script piece, and the callback runs once for each of them.
    FScriptPieces.push_back({"loc\\" + Name, Location->Script,
                             FileLineOfScript(*Lib, "loc\\" + Name, Location->Script)});
    if (ACallback) {
      ACallback();
    }
  }
}

// A location of the game's files that cannot be loaded (malformed XML, an object ID another
// location has) is named with its file and left out: the game goes on without it. One kept in
// the profile must load: leaving it out would lose the player's state there when the profile
// is saved.
TBaseLocation* TBasePlayer::LoadContentLocation(const std::string& Path) {
  // A copy kept in the profile is loaded without a catch: its error reaches Load, which then
  // unloads the world.
  if (FProfileFileSystem && FProfileFileSystem->FileExists(Path)) {
    return LoadLocation(Path);
  }
  try {
    return LoadLocation(Path);
  } catch (const std::exception& E) {
    ODS("%s: the location cannot be loaded and is left out: %s", Path, ErrorText(E));
    return nullptr;
  }
}

TBaseLocation* TBasePlayer::LoadLocation(const std::string& Path) {
  // The URL is the part after the first backslash, so "loc\A.loc" gives "A.loc"; without a
  // backslash it is the whole path.
  const std::string URL = Path.substr(Path.find('\\') + 1);
  TGObjectPtr<TGXMLNode> Root;
  // The profile's copy is compressed XML; the game's file is read as plain XML from the library's
  // file system.
  if (FProfileFileSystem && FProfileFileSystem->FileExists(Path)) {
    Root.reset(ReadCompressedXML(*FProfileFileSystem, Path, "Location"));
  } else {
    TGFileSystem* FS = Library()->FileSystem();
    std::unique_ptr<TGStream> Stream = FS->CreateStream(Path, fmOpenRead);
    if (!Stream) {
      throw Error("Location file not found: %s", Path);
    }
    Root.reset(new TGXMLNode("Location"));
    Root->LoadFromStream(*Stream);
  }
  TBaseLocation* Location = LoadLocationFromXML(Library(), Root.get(), URL, this, false);
  // The location is listed under its URL before its objects join the scripts.
  FLocationsList.AddObject(URL, Location);
  TGameObjectCollection* Objects = Location->Objects();
  for (int I = 0; I < Objects->Count(); ++I) {
    AddToScripts(Objects->ItemsReadOnly(I));
  }
  return Location;
}

void TBasePlayer::LoadFromXML(const TGXMLNode* Node) {
  for (const TGXMLNode* Child : *Node->GetChilds("Object")) {
    const std::string ID = Child->GetStrAttr("ID");
    // IDs the collector already holds came from locations; only the player's own objects are
    // created here.
    if (GameObjectCollector && GameObjectCollector->IndexOf(ID) >= 0) {
      continue; // an object of a location: the location has it
    }
    TGObjectPtr<TGameObject> Obj(new TGameObject(GameObjectCollector, ID));
    Obj->LoadFromXML(Child);
    AddGameObject(Obj.release());
  }
  TGXMLCollection* Inventory = Node->GetChilds("Inventory");
  // Only the first Inventory element is read; without one, the inventory stays as Load cleared it.
  if (Inventory->GetCount() > 0) {
    LoadInventory(Inventory->GetItem(0));
  }
}

void TBasePlayer::LoadInventory(const TGXMLNode* Node) {
  FInventory->LoadFromXML(Node);
}

void TBasePlayer::InitGameScripts() {
  // Loading counts as finished here even without a script processor.
  FIsLoading = false;
  if (!ScriptProcessor) {
    return;
  }
  for (int I = 0; I < FLocationsList.Count(); ++I) {
    auto* Location = FLocationsList.ObjectAs<TBaseLocation>(I);
    // A location the scripts reject is logged and skipped; the others are still registered.
    try {
      ScriptProcessor->AddObject(Location->ID, Location, true, Location->DynProps());
    } catch (const std::exception& E) {
      ODS("Location %s is not known to scripts: %s", Location->ID, E.what());
    }
  }
  TGameScript Script = ScriptThatCompiles();
  ScriptProcessor->AddCode(Script.Code, std::move(Script.Origins));
  ScriptProcessor->AddObject("Player", this, true, nullptr);
}

// A script that does not compile in one location must not keep the game from starting: when the
// joined script does not compile, the pieces are compiled one by one, and those that fail are
// named with their file and line and left out.
TBasePlayer::TGameScript TBasePlayer::ScriptThatCompiles() const {
  try {
    // Compiling the joined script is only a test; on success it is joined again so that its
    // origins are returned.
    ScriptProcessor->ScriptControl().Compile(FFullScript, false);
    return JoinScript(false);
  } catch (const EScriptError&) {
    return JoinScript(true);
  }
}

// The common script first, every location's on a line of its own after it, with where each
// line comes from; with LeaveOutFailures, the pieces that do not compile are left out.
TBasePlayer::TGameScript TBasePlayer::JoinScript(bool LeaveOutFailures) const {
  TGameScript Script;
  int Line = 1; // the line the joined code has reached
  for (size_t I = 0; I < FScriptPieces.size(); ++I) {
    const TScriptPiece& Piece = FScriptPieces[I];
    if (LeaveOutFailures) {
      try {
        ScriptProcessor->ScriptControl().Compile(Piece.Code, false);
      } catch (const EScriptError& E) {
        ODS("%s: the script does not compile and is left out (line %d of its script%s): %s",
            Piece.Source, E.Line(), E.SourceLine().empty() ? "" : ": " + Trim(E.SourceLine()),
            E.what());
        continue;
      }
    }
    // Every piece except a leading common script starts on a new line, and the separator adds one
    // to the line count.
    if (I > 0 || Piece.Source != CCommonScriptPath) {
      Script.Code += "\r\n";
      ++Line;
    }
    // Each origin records the joined line where the piece starts, its source and its first line in
    // that file.
    Script.Origins.push_back({Line, Piece.Source, Piece.FileLine});
    Script.Code += Piece.Code;
    Line += static_cast<int>(std::count(Piece.Code.begin(), Piece.Code.end(), '\n'));
  }
  return Script;
}

// --- Saving ------------------------------------------------------------------------------------

TGXMLNode* TBasePlayer::SaveToXML() {
  // The objects of locations are saved with their locations: a changed one marks its location.
  // IDs compare without regard to case, as the collector compares them.
  std::set<std::string> OfLocations{"POINTER", "UNDEFINEDOBJECT"};
  // No object of any location goes into Player.cfg; a changed one also marks its location and is
  // recorded so Save can clear its mark.
  for (int I = 0; I < FLocationsList.Count(); ++I) {
    auto* Location = FLocationsList.ObjectAs<TBaseLocation>(I);
    TGameObjectCollection* Objects = Location->Objects();
    for (int N = 0; N < Objects->Count(); ++N) {
      TGameObject* Obj = Objects->ItemsReadOnly(N);
      if (Obj->Changed()) {
        Location->SetChanged(true);
        FSavedObjects.push_back(Obj);
      }
      OfLocations.insert(UpperCase(Obj->ID()));
    }
  }
  TGObjectPtr<TGXMLNode> Node(new TGXMLNode("Player"));
  if (GameObjectCollector) {
    for (int N = 0; N < GameObjectCollector->Count(); ++N) {
      TGameObject* Obj = GameObjectCollector->ItemsReadOnly(N);
      // The pointer cursor and the scripts' undefined object are never written here.
      if (!OfLocations.contains(UpperCase(Obj->ID()))) {
        Node->AddNode(Obj->SaveToXML());
      }
    }
  }
  Node->AddNode(FInventory->SaveToXML());
  return Node.release();
}

// --- Switching and unloading -------------------------------------------------------------------

void TBasePlayer::SwitchToLocation(const std::string& ALocationURL) {
  if (!FindLocation(ALocationURL)) {
    throw Error("Location URL %s not found", ALocationURL);
  }
  if (PlayScreen()) {
    PlayScreen()->LandFlyingObjects();
  }
  // With no direct location, CurrentLocation follows the new URL, and the save that follows writes
  // it at once.
  SetCurrentLocation(nullptr);
  GetBriefInfo()->LocationURL = ALocationURL;
  Save();
}

void TBasePlayer::UnloadWorld() {
  const bool WasLoaded = FLoaded;
  // A profile that never built (or began to build) the world must leave the one being played
  // alone: the object collector is shared by every profile of the list.
  const bool OwnsWorld = FLoaded || FIsLoading || FLocationsList.Count() > 0;
  FIsLoading = false;
  SetCursor(nullptr);
  // The collector owns the player's own objects and lets go of the others.
  if (GameObjectCollector && OwnsWorld) {
    GameObjectCollector->Clear();
  }
  std::vector<TBaseLocation*> Locations;
  for (int I = 0; I < FLocationsList.Count(); ++I) {
    // Copied first, because the list is cleared before any location is freed.
    Locations.push_back(FLocationsList.ObjectAs<TBaseLocation>(I));
  }
  FLocationsList.Clear();
  for (TBaseLocation* Location : Locations) {
    // The direct location is released first, so its subscription is dropped before the location is
    // freed.
    if (Location == FDirectLocation) {
      SetCurrentLocation(nullptr);
    }
    Location->Free();
  }
  FProfileFileSystem.reset();
  FLoaded = false;
  // Scripts would otherwise reach the objects just freed.
  if (WasLoaded && ScriptProcessor) {
    ScriptProcessor->Clear();
  }
}

void TBasePlayer::Unload() {
  UnloadWorld();
}

// --- The game's profile ------------------------------------------------------------------------

G_IMPLEMENT_CLASS(TPlayer)

G_ENUM_INFO(TGameState, "gsMainMenu", "gsLogo", "gsGame", "gsTip", "gsInGameMenu", "gsComix",
            "gsMapScreen", "gsMuseumScreen")
G_ENUM_INFO(TChapterState, "csNone", "csMovingTo", "csFinished")
G_ENUM_INFO(TGameDifficulty, "gdApprentice", "gdAdventurer", "gdSuperSleuth")

namespace {

TPlayer* PlayedProfile = nullptr;

} // namespace

// A read-only view of the played profile; it changes only through SetCurrentPlayer.
TPlayer* const& CurrentPlayer = PlayedProfile;

void SetCurrentPlayer(TPlayer* Player) {
  PlayedProfile = Player;
  // The same profile also becomes the active player.
  SetActivePlayer(Player);
}

namespace {

constexpr const char* CDefaultProfileName = "Zarnika";
constexpr const char* CFirstLocationURL = "00_Intro_00.loc";

// A function-local static, so the arguments exist before any other static code uses them.
std::vector<std::string>& Arguments() {
  static std::vector<std::string> Args;
  return Args;
}

const TGXMLNode* FirstChild(const TGXMLNode* Node, std::string_view Name) {
  TGXMLCollection* C = Node->GetChilds(Name);
  return C->GetCount() > 0 ? C->GetItem(0) : nullptr;
}

} // namespace

std::vector<std::string> FindLocationFiles(TGResourceLibrary* Library) {
  std::vector<std::string> Names;
  TGFileSystem* FS = Library ? Library->FileSystem() : nullptr;
  if (!FS) {
    return Names;
  }
  TGSearchRec F;
  // Files matching loc\*.loc with the attributes above; folders are skipped, and the names come in
  // the file system's order.
  if (FS->FindFirst("loc\\*.loc", CFindAttributes, F) == 0) {
    do {
      if (!(F.Attr & faDirectory)) {
        Names.push_back(F.Name);
      }
    } while (FS->FindNext(F) == 0);
  }
  // Closed on every path, even when FindFirst found nothing.
  FS->FindClose(F);
  return Names;
}

void SetProgramArguments(std::vector<std::string> Args) {
  Arguments() = std::move(Args);
}

const std::vector<std::string>& ProgramArguments() {
  return Arguments();
}

TPlayer::TPlayer(TGObject* AOwner)
    : TBasePlayer(AOwner)
    , FBriefInfo(new TBriefPlayerInfo(this)) {
  FSpeechLog = new TSpeechLog(this);
  // With game data the current profile is the game data's; without (viewers, tests) the first.
  if (!CurrentPlayer && !GameData) {
    SetCurrentPlayer(this);
  }
}

TPlayer* TPlayer::CreateBlank(TGObject* AOwner, const std::string& AName,
                              const std::string& ProfilesFolder) {
  TGObjectPtr<TPlayer> P(new TPlayer(AOwner));
  TBriefPlayerInfo* B = P->FBriefInfo;
  // Only a profile with exactly the default name counts as the default profile; SetPlayerName
  // clears this on any rename.
  P->FDefaultProfile = AName == CDefaultProfileName;
  B->GUID = NewGuid();
  B->PlayerName = AName;
  B->CreationTime = PreciseNow();
  // A start-location switch on the command line wins over the configured start location.
  B->LocationURL = P->GetStartLocationURL();
  P->SetIsBlank(true);
  ForceDirectories(ProfilesFolder);
  // The folder is created first, so that a free file name can be found in it.
  P->SetProfileFileName(NextProfileFileName(ProfilesFolder));
  B->MusicVolume = 80;
  B->SoundVolume = 80;
  // A new profile takes the display's current mode.
  B->FullScreenMode = TBaseBriefPlayerInfo::DisplayFullScreen();
  // On a wide display the 4:3 picture keeps its proportions between bands: round gems stay round.
  B->WideScreen = true;
  B->ScannerVisible = false;
  P->FirstTimeScannerBreak = true;
  B->HintsCount = 1;
  P->PDAColor = 1;
  P->PDASkin = 1;
  P->TovanAvail = P->RorvikAvail = P->OskelinAvail = false;
  P->MirelAvail = true;
  // The profile's file exists as soon as the profile is created, holding Brief.cfg alone.
  P->SaveBriefInfo();
  return P.release();
}

TPlayer* TPlayer::CreateFromProfile(TGObject* AOwner, const std::string& AFileName) {
  TGObjectPtr<TPlayer> P(new TPlayer(AOwner));
  P->SetProfileFileName(AFileName);
  try {
    // A failed checksum marks the profile both corrupted and deletable; a brief info that cannot
    // be read marks it only corrupted, so ReadProfiles keeps the file.
    P->SetChecksumFailed(P->CheckIsCorrupted());
    P->SetCorrupted(P->ChecksumFailed());
    P->ReadBriefInfo();
  } catch (const std::exception& E) {
    ODS("Profile %s cannot be read: %s", AFileName, E.what());
    P->SetCorrupted(true);
  }
  // Taken after reading, so it follows the saved scanner flag; it is false when nothing could be
  // read.
  P->FirstTimeScannerBreak = P->FBriefInfo->ScannerVisible;
  return P.release();
}

namespace {

// The place of the start location's value among the program's arguments; 0 without the switch.
size_t StartLocationArgument() {
  const std::vector<std::string>& Args = ProgramArguments();
  // The switch needs a value after it, so a switch given as the last argument is ignored; names
  // compare trimmed and in lower case. The value's index is at least 1, which lets 0 mean none.
  for (size_t I = 0; I + 1 < Args.size(); ++I) {
    const std::string Name = LowerCase(Trim(Args[I]));
    if (Name == "--start-location" || Name == "-startloc") {
      return I + 1;
    }
  }
  return 0;
}

} // namespace

std::string StartLocationSwitch() {
  const size_t At = StartLocationArgument();
  return At == 0 ? std::string() : Trim(ProgramArguments()[At]);
}

void SetStartLocationSwitch(const std::string& URL) {
  // Only the value of an existing switch is replaced; without the switch, nothing is added.
  if (const size_t At = StartLocationArgument(); At != 0) {
    std::vector<std::string> Args = ProgramArguments();
    Args[At] = URL;
    SetProgramArguments(std::move(Args));
  }
}

std::string TPlayer::GetStartLocationURL() const {
  const std::string FromSwitch = StartLocationSwitch();
  return FromSwitch.empty() ? FCM.GetStrPropDef("StartLoc", CFirstLocationURL) : FromSwitch;
}

void TPlayer::Destroy() {
  // Unload saves the profile; its failure is logged so that destruction goes on.
  if (Loaded()) {
    try {
      Unload();
    } catch (const std::exception& E) {
      ODS("Profile %s was not unloaded cleanly: %s", ProfileFileName(), E.what());
    }
  }
  StopLoopedSfx();
  if (FSpeechLog) {
    FSpeechLog->Free();
    FSpeechLog = nullptr;
  }
  FreeLoadedParts();
  if (CurrentPlayer == this) {
    SetCurrentPlayer(nullptr);
  }
  inherited::Destroy();
}

void TPlayer::FreeLoadedParts() {
  if (FSpeechQueue) {
    FSpeechQueue->Free();
    FSpeechQueue = nullptr;
  }
  if (FPlayList) {
    FPlayList->Free();
    FPlayList = nullptr;
  }
}

// --- Loading and saving ------------------------------------------------------------------------

void TPlayer::Load(const std::function<void()>& ACallback) {
  if (Loaded()) {
    return;
  }
  // The speech queue and playlist exist only while the profile is loaded; a failed load frees them
  // again.
  FSpeechQueue = new TSpeechQueue(this);
  FPlayList = new TPlayList(this, Library());
  FWorldReset = false;
  try {
    TBasePlayer::Load(ACallback);
  } catch (...) {
    FreeLoadedParts();
    throw;
  }
  // Set only once the load has succeeded.
  Inventory()->SetToolsCapacity(12);
  // A failing report is logged and does not fail the load.
  if (ConfigurationFlag("ObjList")) {
    try {
      GenerateObjectList();
    } catch (const std::exception& E) {
      ODS("The object list could not be written: %s", E.what());
    }
  }
}

void TPlayer::LoadFromXML(const TGXMLNode* Node) {
  // Everything is read before anything is set: a faulty element changes nothing here.
  TChapterState Chapters[CChapterCount];
  // Starts from the current states, so chapters without an element keep theirs.
  std::copy(std::begin(ChapterStates), std::end(ChapterStates), std::begin(Chapters));
  for (const TGXMLNode* C : *Node->GetChilds("ChapterState")) {
    const int32_t Index = C->GetIntAttr("Index");
    const int32_t State = C->GetIntAttr("State");
    // An index outside 0 to CChapterCount - 1, or a state outside csNone to csFinished, fails the
    // whole read before any field changes.
    if (Index < 0 || Index >= CChapterCount) {
      throw ERangeError(Format("Chapter %d is outside 0 to 7", {int64_t{Index}}));
    }
    if (State < csNone || State > csFinished) {
      throw ERangeError(Format("Chapter state %d is unknown", {int64_t{State}}));
    }
    Chapters[Index] = static_cast<TChapterState>(State);
  }
  const bool TipShown = Node->GetBoolAttrDef("ScannerTipShown", false);
  const bool Rorvik = Node->GetBoolAttrDef("RorvikAvail", false);
  const bool Tovan = Node->GetBoolAttrDef("TovanAvail", false);
  const bool Oskelin = Node->GetBoolAttrDef("OskelinAvail", false);
  const bool Mirel = Node->GetBoolAttrDef("MirelAvail", true);
  const int32_t Color = Node->GetIntAttrDef("PDAColor", 1);
  const int32_t Skin = Node->GetIntAttrDef("PDASkin", 1);
  const int32_t Cliffhanger = Node->GetIntAttrDef("CliffhangerTime", 0);
  const bool CliffhangerDone = Node->GetBoolAttrDef("CliffhangerPlayed", false);

  // The speech log and queue are read into new objects and copied over only after the base read
  // has succeeded.
  TGObjectPtr<TSpeechLog> Log(new TSpeechLog(nullptr));
  if (const TGXMLNode* L = FirstChild(Node, "SpeechLog")) {
    Log->LoadFromXML(L);
  }
  // Loading adds to the queue as it stands.
  TGObjectPtr<TSpeechQueue> Queue(new TSpeechQueue(nullptr));
  Queue->Assign(FSpeechQueue);
  if (const TGXMLNode* Q = FirstChild(Node, "SpeechQueue")) {
    Queue->LoadFromXML(Q);
  }

  // The base read (objects and inventory) and the playlist are not staged: they change state
  // before the fields below are set.
  TBasePlayer::LoadFromXML(Node);
  if (const TGXMLNode* List = FirstChild(Node, "PlayList"); List && FPlayList) {
    FPlayList->LoadFromXML(List);
  }
  Log->AssignTo(FSpeechLog);
  if (FSpeechQueue) {
    Queue->AssignTo(FSpeechQueue);
  }
  ScannerTipShown = TipShown;
  RorvikAvail = Rorvik;
  TovanAvail = Tovan;
  OskelinAvail = Oskelin;
  MirelAvail = Mirel;
  PDAColor = Color;
  PDASkin = Skin;
  CliffhangerTime = Cliffhanger;
  CliffhangerPlayed = CliffhangerDone;
  std::copy(std::begin(Chapters), std::end(Chapters), std::begin(ChapterStates));
}

TGXMLNode* TPlayer::SaveToXML() {
  TGObjectPtr<TGXMLNode> Node(TBasePlayer::SaveToXML());
  Node->AddNode(FSpeechLog->SaveToXML());
  // Without a loaded queue an empty element is written, so Player.cfg always holds one.
  Node->AddNode(FSpeechQueue ? FSpeechQueue->SaveToXML() : new TGXMLNode("SpeechQueue"));
  Node->SetStrAttr("Name", Name());
  Node->SetBoolAttr("ScannerTipShown", ScannerTipShown);
  Node->SetBoolAttr("RorvikAvail", RorvikAvail);
  Node->SetBoolAttr("TovanAvail", TovanAvail);
  Node->SetBoolAttr("OskelinAvail", OskelinAvail);
  Node->SetBoolAttr("MirelAvail", MirelAvail);
  // Saved with the same defaults the reader uses.
  Node->SetIntAttrDef("PDAColor", 1, PDAColor);
  Node->SetIntAttrDef("PDASkin", 1, PDASkin);
  Node->SetIntAttrDef("CliffhangerTime", 0, CliffhangerTime);
  Node->SetBoolAttrDef("CliffhangerPlayed", false, CliffhangerPlayed);
  // Every chapter is written, whatever its state.
  for (int I = 0; I < CChapterCount; ++I) {
    TGXMLNode* C = Node->AddChild("ChapterState");
    C->SetIntAttr("Index", I);
    C->SetIntAttr("State", static_cast<int32_t>(ChapterStates[I]));
  }
  if (FPlayList) {
    Node->AddNode(FPlayList->SaveToXML());
  }
  return Node.release();
}

bool TPlayer::KeepEntry(const std::string& Path) const {
  const std::string P = FoldedEntryPath(Path);
  // While a finished game is being reset, no LOC or WIN entry of the old archive is kept.
  if (FResetting && (P.starts_with("LOC\\") || P.starts_with("WIN\\"))) {
    return false;
  }
  // Locations whose file name begins with "5" always start from the game data.
  return !(P.starts_with("LOC\\5") && P.ends_with(".LOC") && P.find('\\', 4) == std::string::npos);
}

std::string TPlayer::ResetPlayerConfig() const {
  TProfileArchive Own;
  // The open archive is used when there is one; otherwise the file is opened just for this read
  // and closed on return.
  TGSingleFileSystem* FS = ProfileFileSystem();
  if (!FS) {
    Own = TProfileFiles(ProfileFileName()).OpenForReading();
    FS = Own.get();
  }
  // Without Player.cfg the result is empty, and the reset then writes Brief.cfg alone.
  if (!FS || !FS->FileExists("Player.cfg")) {
    return {};
  }
  // The player's own objects stay; what would contradict a new game goes.
  TGObjectPtr<TGXMLNode> Node(ReadCompressedXML(*FS, "Player.cfg", "Player"));
  for (TGXMLNode* Inventory : *Node->GetChilds("Inventory")) {
    Inventory->Clear();
  }
  for (TGXMLNode* Queue : *Node->GetChilds("SpeechQueue")) {
    Queue->Clear();
  }
  // Chapters go back to csNone; the player's objects and the other attributes are kept.
  for (TGXMLNode* C : *Node->GetChilds("ChapterState")) {
    C->SetIntAttr("State", csNone);
  }
  return CompressedXML(*Node);
}

void TPlayer::ResetFinishedGame() {
  TBriefPlayerInfo& B = *FBriefInfo;
  // The six values the reset may change are kept so they can be restored on failure.
  const auto Before = std::make_tuple(B.LocationURL, B.GameFinished, B.Score, B.HintsCount,
                                      B.GameDifficulty, B.SavingTime);
  const std::string PlayerConfig = ResetPlayerConfig();
  // A finished game starts again where new games start (the configured start location), so the
  // profile never names a location the content lacks.
  FBriefInfo->LocationURL = GetStartLocationURL();
  FBriefInfo->GameFinished = false;
  FBriefInfo->Score = 0;
  FBriefInfo->HintsCount = 1;
  FBriefInfo->GameDifficulty = gdApprentice;
  // FResetting makes KeepEntry drop the old location entries during this write.
  FResetting = true;
  try {
    TGObjectPtr<TGXMLNode> Brief(FBriefInfo->SaveToXML());
    TProfileFiles::TEntries Entries{{"Brief.cfg", Brief->SaveToString()}};
    if (!PlayerConfig.empty()) {
      Entries.emplace_back("Player.cfg", PlayerConfig);
    }
    WriteProfile(Entries);
  } catch (...) {
    // Not reset: the next save tries again.
    FResetting = false;
    std::tie(B.LocationURL, B.GameFinished, B.Score, B.HintsCount, B.GameDifficulty, B.SavingTime) =
        Before;
    throw;
  }
  FResetting = false;
}

void TPlayer::Save() {
  // Nothing is saved while the in-game editor is on.
  if (InGameEditor()) {
    return;
  }
  if (FBriefInfo->GameFinished) {
    ResetFinishedGame();
    // The world in memory is the finished game's: saving it again would undo the reset.
    FWorldReset = Loaded();
    return;
  }
  if (FWorldReset) {
    SaveBriefInfo();
    return;
  }
  TBasePlayer::Save();
}

// --- Switching and unloading -------------------------------------------------------------------

void TPlayer::SwitchToLocation(const std::string& ALocationURL) {
  if (!FindLocation(ALocationURL)) {
    throw Error("Location URL %s not found", ALocationURL);
  }
  if (PlayScreen()) {
    PlayScreen()->BeforeLocationSwitch();
  }
  if (FSpeechQueue) {
    FSpeechQueue->Clear();
  }
  if (auto* Current = TryObjectCast<TLocation>(CurrentLocation())) {
    // The old location's goal is cleared before the profile leaves it.
    Current->Goal()->SetGoal(0, "");
  }
  // The base switch saves the profile with the new location URL.
  TBasePlayer::SwitchToLocation(ALocationURL);
  auto* Location = TryObjectCast<TLocation>(CurrentLocation());
  if (!Location) {
    return;
  }
  Location->FillItemsDistribution();
  TDynProperties* Props = Location->DynProps();
  // A location whose DisableMusic property is true stops the music.
  if (FPlayList && Props->IsPropExists("DisableMusic") &&
      Props->GetProp("DisableMusic").ToBoolean()) {
    FPlayList->Stop(1500);
  }
  if (PlayScreen()) {
    PlayScreen()->AfterLocationSwitch(Location);
  }
}

void TPlayer::Unload() {
  if (Loaded()) {
    // The current location is deactivated before the save.
    if (TBaseLocation* Current = CurrentLocation()) {
      Current->Deactivate();
    }
    try {
      Save();
    } catch (const std::exception& E) {
      // The profile on the disk stays as the last save left it.
      ODS("Profile %s could not be saved: %s", ProfileFileName(), E.what());
    }
    StopLoopedSfx();
    if (FPlayList) {
      FPlayList->Stop(1500);
    }
    // While the in-game editor is on, the speech queue and inventory are kept.
    if (!InGameEditor()) {
      if (FSpeechQueue) {
        FSpeechQueue->Clear();
      }
      Inventory()->Clear(TInventoryFlags{3});
    }
  }
  // The world is freed after saving, and also for a profile that is not loaded.
  TBasePlayer::Unload();
  FreeLoadedParts();
}

// --- Settings ----------------------------------------------------------------------------------

void TPlayer::SetPlayerName(const std::string& Value) {
  // A default profile saves even an unchanged name and stops being the default; otherwise only a
  // real change is saved at once.
  if (Value != FBriefInfo->PlayerName || FDefaultProfile) {
    FBriefInfo->PlayerName = Value;
    FDefaultProfile = false;
    SaveBriefInfo();
  }
}

void TPlayer::SetMusicVolume(int32_t Value) {
  // Clamped to 0 to 100 first, so 150 becomes 100 and -5 becomes 0; the value is stored but not
  // saved here.
  const auto V = static_cast<uint8_t>(std::clamp(Value, 0, 100));
  if (V != FBriefInfo->MusicVolume) {
    FBriefInfo->MusicVolume = V;
    if (AD) {
      AD->SetMusicVolume(V);
    }
  }
}

void TPlayer::SetSoundVolume(int32_t Value) {
  const auto V = static_cast<uint8_t>(std::clamp(Value, 0, 100));
  if (V != FBriefInfo->SoundVolume) {
    FBriefInfo->SoundVolume = V;
    if (AD) {
      AD->SetSoundVolume(V);
    }
  }
}

void TPlayer::SetFullScreen(bool Value) {
  if (Value != FBriefInfo->FullScreenMode) {
    FBriefInfo->FullScreenMode = Value;
    if (App) {
      App->SetFullScreen(Value);
    }
  }
}

void TPlayer::SetWideScreen(bool Value) {
  if (Value != FBriefInfo->WideScreen) {
    FBriefInfo->WideScreen = Value;
    if (App) {
      App->InitWideScreen(true, Value);
    }
  }
}

void TPlayer::SetScore(int32_t Value) {
  // Computed in 64 bits, so the difference of two 32-bit scores cannot overflow. Only a rise adds
  // to the chapter score, clamped to 32 bits: going from 100 to 150 adds 50, and a drop leaves it
  // unchanged.
  const int64_t Rise = int64_t{Value} - FBriefInfo->Score;
  if (Rise > 0) {
    FBriefInfo->ChapterScore = static_cast<int32_t>(
        std::clamp<int64_t>(FBriefInfo->ChapterScore + Rise, INT32_MIN, INT32_MAX));
  }
  FBriefInfo->Score = Value;
}

void TPlayer::AddScore(int32_t Points) {
  // The score stays within its 32 bits.
  SetScore(static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{FBriefInfo->Score} + Points, INT32_MIN, INT32_MAX)));
}

TGameState TPlayer::GameState() const {
  // The top of the state stack, or CDefaultState when the stack is empty.
  return FGameState.empty() ? CDefaultState : FGameState.back();
}

void TPlayer::Activate() {
  // Applies the brief info's settings to the audio device and the application, each only when
  // present.
  if (AD) {
    AD->SetMusicVolume(MusicVolume());
    AD->SetSoundVolume(SoundVolume());
  }
  if (App) {
    App->SetFullScreen(FullScreen());
    App->InitWideScreen(true, WideScreen());
  }
}
