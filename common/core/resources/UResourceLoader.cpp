/*
 * Makes the resource library usable from several threads and feeds it from background loader
 * threads. FItemsCS, a recursive mutex, guards every list access. FLoadingItems, under its own
 * mutex, records which thread is loading each URL key. InternalGet uses it to wait for another
 * thread's load, to stop a resource that asks for itself, and to load outside the list lock.
 * TResourceLoader queues URLs and runs worker threads that sleep on a condition variable. The main
 * thread's Execute hands out wake-ups within a time share, and each wake-up makes one worker load
 * one queued URL.
 */
#include "resources/UResourceLoader.h"

#include "base/UGDebug.h"
#include "base/UGThread.h"
#include "object/UGClassBuilder.h"
#include "resources/UGResource.h"
#include "xml/UGXMLDoc.h"

#include <chrono>

G_IMPLEMENT_CLASS(TResourceLibrary)
G_IMPLEMENT_CLASS(TResourceLoader)

TResourceLibrary::TResourceLibrary(TGObject* AOwner, bool ANoPreload, bool ANoCache)
    : TGResourceLibrary(AOwner, ANoPreload, ANoCache) {}

void TResourceLibrary::AfterConstruction() {
  inherited::AfterConstruction();
  // Created once the library is fully built; the library owns it, so ResourceLibrary() returns
  // this object.
  FResourceLoader = new TResourceLoader(this);
}

void TResourceLibrary::Destroy() {
  // The worker goes first: it must not load into a library that is being emptied.
  FreeAndNil(FResourceLoader);
  inherited::Destroy();
}

int TResourceLibrary::GetCount() const {
  // The mutex is recursive because InternalGet holds it while it calls FindIndex, GetItem and Add
  // on the base class.
  std::lock_guard<std::recursive_mutex> Lock(FItemsCS);
  return inherited::GetCount();
}

TGResource* TResourceLibrary::GetItem(int Index) const {
  std::lock_guard<std::recursive_mutex> Lock(FItemsCS);
  return inherited::GetItem(Index);
}

bool TResourceLibrary::IsLoaded(const TGResourceURL& URL) const {
  std::lock_guard<std::recursive_mutex> Lock(FItemsCS);
  return inherited::IsLoaded(URL);
}

void TResourceLibrary::Add(TGResource* Resource) {
  std::lock_guard<std::recursive_mutex> Lock(FItemsCS);
  inherited::Add(Resource);
}

void TResourceLibrary::Extract(TGResource* Resource) {
  std::lock_guard<std::recursive_mutex> Lock(FItemsCS);
  inherited::Extract(Resource);
}

void TResourceLibrary::Clear() {
  std::lock_guard<std::recursive_mutex> Lock(FItemsCS);
  inherited::Clear();
}

bool TResourceLibrary::StartLoadingResource(const TGResourceURL& URL) {
  std::lock_guard<std::mutex> Lock(FLoadingItemsCS);
  // Returns false when the key is already marked; otherwise it records the calling thread as the
  // loader.
  return FLoadingItems.emplace(URL.Key(), std::this_thread::get_id()).second;
}

void TResourceLibrary::StopLoadingResource(const TGResourceURL& URL) {
  std::lock_guard<std::mutex> Lock(FLoadingItemsCS);
  FLoadingItems.erase(URL.Key());
}

bool TResourceLibrary::IsLoadingResource(const TGResourceURL& URL) const {
  std::lock_guard<std::mutex> Lock(FLoadingItemsCS);
  return FLoadingItems.count(URL.Key()) > 0;
}

TGResource* TResourceLibrary::InternalGet(const TGResourceURL& URL) {
  // A unique_lock is used because the lock is released around waiting and loading.
  std::unique_lock<std::recursive_mutex> Lock(FItemsCS);
  while (true) {
    int Index = FindIndex(URL);
    if (Index >= 0) {
      return inherited::GetItem(Index);
    }
    if (!ValidateURL(URL)) {
      return nullptr;
    }
    std::thread::id Loader;
    bool Loading = false;
    {
      std::lock_guard<std::mutex> L(FLoadingItemsCS);
      auto It = FLoadingItems.find(URL.Key());
      if (It != FLoadingItems.end()) {
        Loading = true;
        Loader = It->second;
      }
    }
    // This thread is the one already loading the URL, so the resource asks for itself, directly or
    // through others.
    if (Loading && Loader == std::this_thread::get_id()) {
      // The resource asks for itself while it loads (directly or through others): waiting would
      // never end.
      Lock.unlock();
      ODS("Resource \"%s\" refers to itself while loading", URL.Text());
      if (ErrorCallback()) {
        ErrorCallback()(URL.Text(), "The resource refers to itself while loading");
      }
      return nullptr;
    }
    if (Loading) {
      // Another thread is loading the URL: wait 20 ms without the list lock, then look again,
      // usually finding the result in the list.
      Lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Lock.lock();
      continue;
    }
    // No depository has the file: nullptr, and the URL is never marked.
    if (!FindDepository(URL)) {
      return nullptr;
    }
    // The return value can be ignored: InternalGet marks URLs only while holding FItemsCS, which
    // has been held since the check above.
    StartLoadingResource(URL);
    // Unmarked however the load ends.
    struct TMark {
      TResourceLibrary* Library;
      const TGResourceURL& URL;
      ~TMark() { Library->StopLoadingResource(URL); }
    };
    TGResource* Loaded = nullptr;
    {
      TMark Mark{this, URL};
      // Loading runs without the list lock, so other threads can read the library and load other
      // URLs meanwhile. TMark removes the mark even when loading throws.
      Lock.unlock();
      Loaded = LoadFromDepositories(URL);
      Lock.lock();
    }
    // A copy that another path added meanwhile wins and the fresh one is freed; the loop then
    // returns the listed resource.
    if (Loaded && FindIndex(URL) < 0) {
      inherited::Add(Loaded);
    } else if (Loaded) {
      Loaded->Free();
    }
    // Only a URL with no depository ends here; a loaded result goes around once more and is
    // returned from the list.
    if (!Loaded) {
      return nullptr;
    }
  }
}

int TResourceLibrary::IndexOf(const TGResourceURL& URL) {
  std::lock_guard<std::recursive_mutex> Lock(FItemsCS);
  InternalGet(URL);
  return FindIndex(URL);
}

TGResource* TResourceLibrary::GetResourceEx(const TGResourceURL& URL, bool RaiseIfMissing) {
  TGResource* R = InternalGet(URL);
  if (!R && RaiseIfMissing) {
    throw Error("Resource \"%s\" not found", URL.Text());
  }
  return R;
}

// --- The loader ----------------------------------------------------------------------------------

TResourceLoader::TResourceLoader(TGObject* AOwner)
    : TGObject(AOwner) {}

TResourceLibrary* TResourceLoader::ResourceLibrary() const {
  return ObjectCast<TResourceLibrary>(Owner());
}

void TResourceLoader::Add(const std::string& URL) {
  std::lock_guard<std::mutex> Lock(FItemsCS);
  FItems.push_back(URL);
}

void TResourceLoader::Clear() {
  std::lock_guard<std::mutex> Lock(FItemsCS);
  FItems.clear();
}

int TResourceLoader::GetCount() const {
  std::lock_guard<std::mutex> Lock(FItemsCS);
  return static_cast<int>(FItems.size());
}

// The URL is taken off the queue under the lock, and the load runs without it.
void TResourceLoader::Next() {
  std::string URL;
  {
    std::lock_guard<std::mutex> Lock(FItemsCS);
    if (FItems.empty()) {
      return;
    }
    URL = FItems.front();
    FItems.pop_front();
  }
  TResourceLibrary* Library = ResourceLibrary();
  if (!Library) {
    return;
  }
  const TGResourceURL Wanted(URL);
  // Skipped while some thread is loading it; that resource ends up in the library anyway.
  if (Library->IsLoadingResource(Wanted)) {
    return;
  }
  try {
    // A missing URL gives no error, and any other exception is logged so the worker thread keeps
    // running.
    Library->GetResourceEx(Wanted, false);
  } catch (const std::exception& E) {
    ODS("Background loading of \"%s\" failed: %s", URL, E.what());
  }
}

void TResourceLoader::AddThread() {
  FThreads.emplace_back(&TResourceLoader::WorkerLoop, this);
}

void TResourceLoader::WorkerLoop() {
  uint32_t Id = GetCurrentThreadID();
  // Each worker registers its own XML document for its lifetime and removes it before it ends.
  AddThreadXMLDoc(Id);
  while (true) {
    {
      std::unique_lock<std::mutex> Lock(FWakeLock);
      // FResumes counts wake-ups. Each one lets one Next call run, and the stop flag wins over any
      // that are pending.
      FWake.wait(Lock, [this] { return FStopping || FResumes > 0; });
      if (FStopping) {
        break;
      }
      --FResumes;
    }
    Next();
  }
  RemoveThreadXMLDoc(Id);
}

void TResourceLoader::Resume() {
  {
    std::lock_guard<std::mutex> Lock(FWakeLock);
    // One wake-up per thread: with 3 threads, 3 Next calls run, spread over whichever workers
    // wake.
    FResumes += static_cast<int>(FThreads.size());
  }
  FWake.notify_all();
}

void TResourceLoader::Execute(float Interval, float AverageThreadsTime) {
  if (GetCount() == 0) {
    return;
  }
  // Interval is in seconds and the totals are in milliseconds. Example: main 900, auxiliary 100,
  // share 0.1 gives 100/1000 = 0.1, which is not below the share, so this call does nothing.
  FMainThreadTime += static_cast<uint32_t>(Interval * 1000.0f);
  uint32_t Sum = FMainThreadTime + FAuxiliaryThreadsTime;
  if (Sum > 0 &&
      static_cast<float>(FAuxiliaryThreadsTime) / static_cast<float>(Sum) >= AverageThreadsTime) {
    return;
  }
  auto Start = std::chrono::steady_clock::now();
  Resume();
  // The main thread gives the workers 2 ms. The measured time, sleep included, counts as auxiliary
  // time and is taken off the main total.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  uint32_t Elapsed = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - Start)
                                               .count());
  FAuxiliaryThreadsTime += Elapsed;
  // Subtracted only when larger, so the unsigned total cannot wrap below zero.
  if (FMainThreadTime > Elapsed) {
    FMainThreadTime -= Elapsed;
  }
}

void TResourceLoader::Destroy() {
  {
    std::lock_guard<std::mutex> Lock(FWakeLock);
    // Set under the wake lock, so no worker can miss it between testing the predicate and starting
    // to wait.
    FStopping = true;
  }
  FWake.notify_all();
  // Every worker is joined before the base teardown, so none can touch the library afterwards.
  for (std::thread& T : FThreads) {
    T.join();
  }
  FThreads.clear();
  inherited::Destroy();
}
