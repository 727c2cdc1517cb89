/*
 * Opens and loads the files of one depository, the file system that resources are read from, and
 * reloads changed files while hot loading is on. Reads go through OpenResourceFile, which takes a
 * picture's converted copy from the cache when the cache is attached and has one, and otherwise
 * uses the depository's file system; LoadResource builds a resource from that stream with the
 * attribute table's attributes for the URL. Hot loading chains SetAllowHotLoad, a message-loop
 * hook, CheckTimer and UpdateChangedFiles. FileChangedEvent queues the URLs of loaded resources
 * into the shared FChangedFilesList, and UpdateChangedFiles drains that list.
 */
#include "resources/UGResourceDepository.h"

#include "base/UGDebug.h"
#include "base/UGMessageLoop.h"
#include "base/UGStrUtils.h"
#include "io/UGFileSystem.h"
#include "io/UGNativeFileSystem.h"
#include "object/UGClassBuilder.h"
#include "platform/UDirectoryWatcher.h"
#include "resources/UGAttributeTable.h"
#include "resources/UGLangDictionary.h"
#include "resources/UGResource.h"
#include "resources/UGResourceLibrary.h"

G_IMPLEMENT_CLASS(TGResourceDepository)

TGResourceDepository::TGResourceDepository(TGResourceLibrary* ALibrary, TGFileSystem* AFileSystem,
                                           TGAbstractStartupLog* ALog, bool ANoCache,
                                           int64_t ANeedsDiskSpace)
    : TGObject(ALibrary)
    , FFileSystem(AFileSystem)
    , FLog(ALog)
    , FNoCache(ANoCache)
    , FNeedsDiskSpace(ANeedsDiskSpace) {
  FChangedFilesList.SetSorted(true);
  if (FFileSystem) {
    // From here the depository owns the file system it was given.
    FFileSystem->SetOwner(this);
    // A depository that says it is "Cached" holds no pictures to convert.
    if (FFileSystem->FileExists("Cached")) {
      FNoCache = true;
    }
    // Runs after the "Cached" check, so a depository marked that way starts with caching already
    // off.
    StartCache();
    // The depository's translations join the language dictionary.
    if (FFileSystem->FileExists("Dictionary.csv")) {
      std::unique_ptr<TGStream> Dictionary =
          FFileSystem->CreateStream("Dictionary.csv", fmOpenRead);
      LangDictionary().Load(*Dictionary);
    }
  }
  // Made even without a file system, because LoadResource always asks the attribute table for the
  // URL's attributes.
  FAttributeTable = new TGAttributeTable(this, FFileSystem, "Attributes.xml");
}

TGResourceDepository::TGResourceDepository(TGObject* AOwner)
    : TGObject(AOwner) {
  FChangedFilesList.SetSorted(true);
  // With no file system, IsFinded answers false for every URL, so the library never loads from
  // this depository.
  FAttributeTable = new TGAttributeTable(this, nullptr, "");
}

void TGResourceDepository::Destroy() {
  // Hot loading is stopped first, so the loop hook that captures this object is removed before the
  // object is torn down.
  SetAllowHotLoad(false);
  inherited::Destroy();
}

std::unique_ptr<TGStream> TGResourceDepository::OpenResourceFile(const TGResourceURL& URL,
                                                                 uint16_t Mode) {
  std::string FileName = URLToFileName(URL);
  // A write goes to the depository's file system and never to the cache; ForceDirectories makes
  // the file's folder if it is missing.
  if ((Mode & 1) != 0) { // every writing mode, creation included
    FFileSystem->ForceDirectories(ResourceFolder(FileName));
  } else if (TGFileSystem* Cache = CacheFileSystem();
             Cache && CacheConverter(URL) && Cache->FileExists(FileName)) {
    // Pictures come converted from the cache; everything else from the depository itself.
    return Cache->CreateStream(FileName, Mode);
  }
  // Reached for writes, for files with no cached copy, and while UpdateChangedFiles has the cache
  // detached.
  return FFileSystem->CreateStream(FileName, Mode);
}

void TGResourceDepository::SetAllowHotLoad(bool Value) {
  // Turning off works from any state: each step checks what is set, and pending changes are
  // forgotten.
  if (!Value) {
    if (FTimerHook && MessageLoop) {
      MessageLoop->RemoveLoopHook(FTimerHook);
    }
    FTimerHook = 0;
    FWatcher.reset();
    FChangedFilesList.Clear();
    return;
  }
  // Only a native folder is watched; an archive, a missing file system or a watcher that is
  // already running leaves everything unchanged.
  if (FWatcher || !FFileSystem || !FFileSystem->InheritsFrom(TGNativeFileSystem::StaticClass())) {
    return;
  }
  FChangedFilesList.Clear();
  try {
    FWatcher = std::make_unique<TDirectoryWatcher>(FFileSystem->Location());
  } catch (const EWatchError& E) {
    // The watcher's failure is raised again as this object's error, with the same text.
    throw Error("%s", E.what());
  }
  FLastCheck = std::chrono::steady_clock::now();
  if (MessageLoop) {
    // The hook fires on every loop pass; CheckTimer reduces that to one check per 500 ms.
    FTimerHook = MessageLoop->AddLoopHook([this] { CheckTimer(); });
  }
}

void TGResourceDepository::CheckTimer() {
  auto Now = std::chrono::steady_clock::now();
  // Example: passes at 0, 300 and 520 ms after FLastCheck run UpdateChangedFiles only at 520, and
  // the next run comes no sooner than 1020.
  if (Now - FLastCheck >= std::chrono::milliseconds(500)) {
    FLastCheck = Now;
    UpdateChangedFiles();
  }
}

void TGResourceDepository::FileChangedEvent(const std::string& FileName) {
  // Only resources that are already loaded are queued; an unloaded file is read fresh when it is
  // first requested.
  const TGResourceURL URL(FileNameToURL(FixURLSlashes(FileName)));
  TGResourceLibrary* Lib = Library();
  if (Lib && Lib->IsLoaded(URL)) {
    FChangedFilesList.Add(URL.Text());
  }
}

void TGResourceDepository::UpdateChangedFiles() {
  if (FWatcher) {
    for (const TWatchEvent& E : FWatcher->TakeChanges()) {
      // Events other than modifications are ignored.
      if (E.Kind == TWatchEvent::wkModified) {
        FileChangedEvent(E.Name);
      }
    }
  }
  TGResourceLibrary* Lib = Library();
  if (FChangedFilesList.Count() == 0 || !Lib) {
    return;
  }
  TGFastStringList Next;
  Next.SetSorted(true);
  // Changed files are read from the depository itself, not from the (older) cache.
  FCacheDetached = true;
  struct TReattach {
    bool& Flag;
    ~TReattach() { Flag = false; }
  } Reattach{FCacheDetached};
  for (const auto& Item : FChangedFilesList) {
    const std::string& Name = Item.String;
    const TGResourceURL URL(Name);
    // A resource that left the library after being queued is dropped from the queue.
    if (!Lib->IsLoaded(URL)) {
      continue;
    }
    // A file that is missing now stays queued and is tried again on the next pass.
    if (!FFileSystem->FileExists(URLToFileName(URL))) {
      Next.Add(Name);
      continue;
    }
    TGResource* R = Lib->GetResource(URL);
    // The flag swallows exactly one change and is then reset.
    if (R->IgnoreNextChangeNotify) {
      R->IgnoreNextChangeNotify = false;
      ODS(Name + " skipped");
      continue;
    }
    std::unique_ptr<TGStream> Stream;
    try {
      Stream = OpenResourceFile(URL, fmOpenRead);
    } catch (const EFOpenError&) {
      Next.Add(Name);
      ODS(Name + " skipped for next time");
      continue;
    }
    try {
      // The resource is reloaded into the same object, and NotifyChange tells its users. A failed
      // load is logged, and that URL is not retried.
      R->LoadFromStream(*Stream, Lib);
      R->NotifyChange();
      ODS(Name + " reloaded");
    } catch (const EGException& E) {
      ODS("Reloading %s failed: %s", Name, E.Text());
    }
  }
  // Only the names carried over in Next stay queued.
  FChangedFilesList.Clear();
  for (const auto& Item : Next) {
    FChangedFilesList.Add(Item.String);
  }
}

TGResourceLibrary* TGResourceDepository::Library() const {
  return ObjectCast<TGResourceLibrary>(Owner());
}

bool TGResourceDepository::IsFinded(const TGResourceURL& URL) const {
  // An invalid URL or a missing file system is rejected without touching the disk.
  if (!FFileSystem || !ValidateURL(URL)) {
    return false;
  }
  return FFileSystem->FileExists(URLToFileName(URL));
}

TGResource* TGResourceDepository::LoadResource(const TGResourceURL& URL) {
  try {
    TGClass Class = ResourceClass(URL);
    if (!Class) {
      throw TGResourceException("Cannot determine resource class by its URL");
    }
    std::unique_ptr<TGStream> Stream = OpenResourceFile(URL, fmOpenRead);
    return TGResource::CreateFromStream(Class, Library(), URL, FAttributeTable->Retrieve(URL),
                                        *Stream);
  } catch (const TGResourceException&) {
    throw;
  } catch (const EGException& E) {
    throw TGResourceException(E.Message(), E.Text());
  } catch (const std::exception& E) {
    throw TGResourceException(E.what());
  }
}
