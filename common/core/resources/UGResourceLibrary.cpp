/*
 * Keeps every loaded resource in a sorted list keyed by URL and owns those resources. IndexOf
 * loads a missing URL on first request from the current-language depository or else the common
 * one. FLoading holds the keys being loaded, so a resource that asks for itself gets -1 instead of
 * recursing. A failed load gives a stub of the URL's class, which is added so that the failure is
 * reported only once. Load creates the two depositories and can preload every file that has a
 * class. Renames re-key the list through a subscription made in Add, and a module-level pointer
 * holds the main library.
 */
#include "resources/UGResourceLibrary.h"

#include "base/UGDebug.h"
#include "base/UGStrUtils.h"
#include "io/UGFileSystem.h"
#include "object/UGClassBuilder.h"
#include "resources/UGAbstractStartupLog.h"
#include "resources/UGResource.h"

#include <chrono>
#include <cmath>

G_IMPLEMENT_CLASS(TGResourceLibrary)

TGResourceLibrary::TGResourceLibrary(TGObject* AOwner, bool ANoPreload, bool ANoCache)
    : TGObject(AOwner)
    , FNoPreload(ANoPreload)
    , FNoCache(ANoCache) {
  // Duplicates raise; Add and OnRenameResource check first, so they give their own messages.
  FItems.SetSorted(true);
  FItems.SetDuplicates(dupError);
}

void TGResourceLibrary::SetAllowHotLoad(bool Value) {
  // Each depository that exists is switched; an absent one is skipped.
  for (TGResourceDepository* D : {FCommonDepository, FCurrentDepository}) {
    if (D) {
      D->SetAllowHotLoad(Value);
    }
  }
}

namespace {
TGResourceLibrary* MainLibrary = nullptr;
} // namespace

TGResourceLibrary* MainResourceLibrary() {
  return MainLibrary;
}

void SetMainResourceLibrary(TGResourceLibrary* Library) {
  MainLibrary = Library;
}

void TGResourceLibrary::Destroy() {
  // A freed library never stays the main library.
  if (MainLibrary == this) {
    MainLibrary = nullptr;
  }
  // Order: hot loading stops before resources are freed, so no reload can reach a freed resource.
  SetAllowHotLoad(false);
  Clear();
  inherited::Destroy();
}

void TGResourceLibrary::OwnedObjectDestroying(TGObject* Obj) {
  // A resource freed elsewhere leaves the list, so the list never points at freed memory.
  int Index = FItems.IndexOfObject(Obj);
  if (Index >= 0) {
    FItems.Delete(Index);
  }
  inherited::OwnedObjectDestroying(Obj);
}

TGFileSystem* TGResourceLibrary::FileSystem() const {
  return FCommonDepository ? FCommonDepository->FileSystem() : nullptr;
}

void TGResourceLibrary::Load(TGFileSystem* FileSystem, TGAbstractStartupLog* StartupLog,
                             TGResourceDepositoryType Depo, int64_t NeedsDiskSpace) {
  // The library takes the file system over, also when it refuses it.
  if ((Depo == rdtCommon && FCommonDepository) || (Depo == rdtCurrent && FCurrentDepository)) {
    if (FileSystem) {
      FileSystem->Free();
    }
    throw Error(Depo == rdtCommon ? "Common resources was loaded" : "Current resources was loaded");
  }
  auto* Depository =
      new TGResourceDepository(this, FileSystem, StartupLog, FNoCache, NeedsDiskSpace);
  (Depo == rdtCurrent ? FCurrentDepository : FCommonDepository) = Depository;
  if (!FNoPreload) {
    auto Start = std::chrono::steady_clock::now();
    LoadHelper(Depository, StartupLog);
    auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - Start)
                  .count();
    ODS("Preloading time: %d", static_cast<int64_t>(Ms));
  }
}

void TGResourceLibrary::LoadHelper(TGResourceDepository* Depository, TGAbstractStartupLog* Log) {
  TGResourceErrorCallback Saved = FErrorCallback;
  if (!FErrorCallback && Log) {
    FErrorCallback = [Log](const std::string&, const std::string&) {
      ++Log->ResourceErrorCount;
      Log->OnResourceError();
    };
  }
  if (!FNoCache && Log) {
    Log->Info("Preloading resources. Wait, please...");
  }
  TGFastStringList Files;
  Depository->FileSystem()->MakeFileList(Files, "", false);
  std::vector<std::string> Wanted;
  for (const auto& F : Files) {
    // Only files whose URL maps to a resource class are preloaded.
    if (ResourceClass(F.String)) {
      Wanted.push_back(F.String);
    }
  }
  for (size_t I = 0; I < Wanted.size(); ++I) {
    const std::string& Name = Wanted[I];
    std::string Base = ChangeFileExt(ExtractFileName(Name), "");
    int32_t Number = 0;
    // The base name being an integer other than 1 marks a numbered frame: "7.png" gives 7 and is
    // not logged, while "1.png" and "hero.png" are, so a numbered sequence is announced once.
    bool NumberedFrame = TryStrToInt(Base, Number) && Number != 1;
    if (FNoCache && Log && !NumberedFrame) {
      Log->Info("Preloading " + Name);
    }
    // IndexOf loads and adds the resource; its result is not needed, and failures go to the
    // callback as stubs.
    IndexOf(FileNameToURL(Name));
    if (Log) {
      // Example: 5 files give 0, 25, 50, 75 and 100 percent; a single file gives 100 directly,
      // which avoids dividing by zero.
      int Percent =
          Wanted.size() == 1
              ? 100
              : static_cast<int>(std::lround(static_cast<double>(I) /
                                             static_cast<double>(Wanted.size() - 1) * 100.0));
      Log->SetProgress(Percent);
    }
  }
  FErrorCallback = Saved;
  if (Log && Log->ResourceErrorCount > 0) {
    // ResourceErrorCount is not reset here, so the count includes errors from earlier loads into
    // the same log.
    Log->Info(Format("Done with %d error(s).", {Log->ResourceErrorCount}));
  }
}

TGResource* TGResourceLibrary::GetItem(int Index) const {
  return FItems.ObjectAs<TGResource>(Index);
}

bool TGResourceLibrary::IsLoaded(const TGResourceURL& URL) const {
  return FItems.IndexOf(URL.Text()) >= 0;
}

TGResourceDepository* TGResourceLibrary::FindDepository(const TGResourceURL& URL) const {
  // The current-language depository comes first, so its file overrides a common file with the same
  // URL.
  for (TGResourceDepository* D : {FCurrentDepository, FCommonDepository}) {
    if (D && D->IsFinded(URL)) {
      return D;
    }
  }
  return nullptr;
}

int TGResourceLibrary::FindIndex(const TGResourceURL& URL) const {
  return FItems.IndexOf(URL.Text());
}

TGResource* TGResourceLibrary::LoadFromDepositories(const TGResourceURL& URL) {
  if (TGResourceDepository* D = FindDepository(URL)) {
    try {
      return D->LoadResource(URL);
    } catch (const EGException& E) {
      ODS("Creating stub for \"%s\" due to error \"%s\"", URL.Text(), E.Text());
      // The stub is not added here; IndexOf adds it, so the URL resolves to an empty resource and
      // is not loaded again.
      TGResource* Stub = CreateResource(URL, false);
      if (FErrorCallback) {
        FErrorCallback(URL.Text(), E.Text());
      }
      return Stub;
    }
  }
  return nullptr;
}

int TGResourceLibrary::IndexOf(const TGResourceURL& URL) {
  int Index = FindIndex(URL);
  // A loaded URL returns its index; an invalid one returns -1 without any search.
  if (Index >= 0 || !ValidateURL(URL)) {
    return Index;
  }
  // The URL is already being loaded further up this call chain: it is reported, and -1 breaks the
  // cycle.
  for (const std::string& Key : FLoading) {
    if (Key == URL.Key()) {
      ODS("Resource \"%s\" refers to itself while loading", URL.Text());
      if (FErrorCallback) {
        FErrorCallback(URL.Text(), "The resource refers to itself while loading");
      }
      return -1;
    }
  }
  // The key is popped on both the normal path and the exception path, so FLoading stays balanced.
  FLoading.push_back(URL.Key());
  TGResource* R = nullptr;
  try {
    R = LoadFromDepositories(URL);
  } catch (...) {
    FLoading.pop_back();
    throw;
  }
  FLoading.pop_back();
  if (R) {
    Add(R);
  }
  // Looked up again, since the new item may sit anywhere in the sorted list; -1 when no depository
  // has the file.
  return FindIndex(URL);
}

TGResource* TGResourceLibrary::GetResourceEx(const TGResourceURL& URL, bool RaiseIfMissing) {
  int Index = IndexOf(URL);
  if (Index >= 0) {
    return GetItem(Index);
  }
  if (RaiseIfMissing) {
    throw Error("Resource \"%s\" not found", URL.Text());
  }
  return nullptr;
}

TGResource* TGResourceLibrary::CreateResource(const TGResourceURL& URL, bool AddIt) {
  TGClass Class = ResourceClass(URL);
  if (!Class) {
    throw Error("Cannot determine resource class by its URL");
  }
  // The duplicate check is only needed when the resource is to be added.
  if (AddIt && FindIndex(URL) >= 0) {
    throw Error("Resource \"%s\" is duplicated", URL.Text());
  }
  // Resources made on a loader thread join the library (and its ownership) only when added.
  TGResource* R = ObjectCast<TGResource>(Class->CreateInstance(nullptr));
  R->SetURL(URL);
  if (AddIt) {
    Add(R);
  }
  return R;
}

void TGResourceLibrary::Add(TGResource* Resource) {
  if (!Resource || Resource->URL().empty()) {
    throw Error("Invalid resource");
  }
  if (FItems.IndexOf(Resource->URL()) >= 0) {
    throw Error("Resource \"%s\" is duplicated", Resource->URL());
  }
  // Ownership is taken only when the library does not own the resource yet.
  if (Resource->Owner() != this) {
    Resource->SetOwner(this);
  }
  FItems.AddObject(Resource->URL(), Resource);
  // Renames call OnRenameResource, so the list's key follows the resource's URL.
  Subscribe(TGNotification(Resource, &TGResource::NotifyRename),
            TGNotifyEvent(this, &TGResourceLibrary::OnRenameResource));
}

void TGResourceLibrary::Extract(TGResource* Resource) {
  if (!Resource || Resource->URL().empty()) {
    throw Error("Invalid resource");
  }
  // The subscription goes before the entry; the resource itself is not freed.
  UnSubscribe(Resource);
  int Index = FItems.IndexOfObject(Resource);
  if (Index >= 0) {
    FItems.Delete(Index);
  }
}

void TGResourceLibrary::OnRenameResource(TGObject* Sender) {
  TGResource* R = static_cast<TGResource*>(Sender);
  int Existing = FItems.IndexOf(R->URL());
  // A new URL that already belongs to another resource is refused; the same resource found under
  // its own new name passes.
  if (Existing >= 0 && FItems.GetObject(Existing) != R) {
    throw Error("Renaming resource caused duplication. URL: \"%s\"", R->URL());
  }
  // The entry is found by object because its key is still the old URL; it is then re-added under
  // the new one.
  int Old = FItems.IndexOfObject(R);
  if (Old >= 0) {
    FItems.Delete(Old);
  }
  FItems.AddObject(R->URL(), R);
}

void TGResourceLibrary::Clear() {
  // Freed from the end. Unsubscribing first, and deleting the entry before Free, mean the owner's
  // destroy callback finds nothing left to remove.
  while (FItems.Count() > 0) {
    TGResource* R = FItems.ObjectAs<TGResource>(FItems.Count() - 1);
    FItems.Delete(FItems.Count() - 1);
    UnSubscribe(R);
    R->Free();
  }
}
