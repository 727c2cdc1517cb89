/*
 * Keeps every music file of the library's file system as a URL whose list data is its play order,
 * numbered 1 to Count by NormalizeList or ShuffleList, and a sorted ignore list of URLs that
 * navigation skips. FCurrentIdx holds such an order number, not a list index. All playing goes
 * through PlayMusic and the state MusicState returns. Update, called every frame, notices a
 * track's end and either moves on with Next or only marks the playlist stopped; it also runs a
 * delayed restart and switches a sequence to its next track at the stop position. Positions arrive
 * in milliseconds and are kept in seconds.
 */
#include "media/UPlayList.h"

#include "app/UGApp.h"
#include "audio/UGAudio.h"
#include "base/UGDebug.h"
#include "config/UConfigManager.h"
#include "io/UGFileSystem.h"
#include "io/UGFileUtils.h"
#include "resources/UGResourceLibrary.h"
#include "xml/UGXMLNode.h"

#include <chrono>
#include <utility>
#include <vector>

G_IMPLEMENT_CLASS(TPlayList)

TPlayList::TPlayList(TGObject* AOwner)
    : TPlayList(AOwner, nullptr) {}

TPlayList::TPlayList(TGObject* AOwner, TGResourceLibrary* ALibrary)
    : TGObject(AOwner)
    , FLibrary(ALibrary) {
  // A sorted list lets IsTrackInIgnoreList and AllowTrack look URLs up with Find, and dupIgnore
  // keeps one entry when the same URL is disallowed twice.
  FIgnoreList.SetSorted(true);
  FIgnoreList.SetDuplicates(dupIgnore);
}

void TPlayList::Publish(TGClassBuilder<TPlayList>& B) {
  B.Property("AutoSwitching", &TPlayList::AutoSwitching, &TPlayList::SetAutoSwitching)
      .Property("Volume", &TPlayList::Volume)
      .Property("Enabled", &TPlayList::Enabled, &TPlayList::SetEnabled)
      .Property("Stopped", &TPlayList::Stopped)
      .Property("Shuffled", &TPlayList::Shuffled)
      .Method("DisallowAllTracks", &TPlayList::DisallowAllTracks, {"URL"})
      .Method("Update", &TPlayList::Update, {"DeltaSeconds"})
      .Method("Next", &TPlayList::Next)
      .Method("Prev", &TPlayList::Prev)
      .Method("Play", &TPlayList::Play)
      .Method("Stop", &TPlayList::Stop, {"Fade"})
      .Method("AddTrack", &TPlayList::AddTrack, {"URL"})
      .Method("AllowTrack", &TPlayList::AllowTrack, {"URL"})
      .Method("DisallowTrack", &TPlayList::DisallowTrack, {"URL"})
      .Method("ClearDisallowedList", &TPlayList::ClearDisallowedList)
      .Method("PlayTrack", &TPlayList::PlayTrack, {"URL"})
      .Method("PlayTrackEx", &TPlayList::PlayTrackEx, {"URL", "Fade", "StartPos", "AllowRestart"})
      .Method("PlayEvent", &TPlayList::PlayEvent, {"URL", "Fade"})
      .Method("PlaySequence", &TPlayList::PlaySequence,
              {"URL", "StartPos", "StopPos", "Fade", "NextURL", "NextStartPos", "NextFade"})
      .Method("PlayExclusively", &TPlayList::PlayExclusively, {"URL", "StartPos"})
      .Method("ForceSequence", &TPlayList::ForceSequence, {"Fade"})
      .Method("SetVolume", &TPlayList::SetVolume, {"Volume", "Fade"})
      .Method("SetShuffled", &TPlayList::SetShuffled, {"Flag"});
}

// --- Life ----------------------------------------------------------------------------------------

void TPlayList::AfterConstruction() {
  // While this flag is set, Next, Prev, Play, Stop, PlaySequence, ForceSequence and Update return
  // at once.
  FDisabledByFCM = ConfigurationFlag("NoMusic");
  FEnabled = true;
  FStopped = true;
  FAutoSwitching = true;
  // The files must be listed before SetShuffled, which numbers the entries; an order of 0 at
  // FCurrentIdx means no position yet, and Play turns it into 1.
  GetFileList();
  SetShuffled(true);
  FCurrentIdx = 0;
  FVolume = 100;
  PreloadTracks(-1);
}

void TPlayList::BeforeDestruction() {
  // Stop returns at once when the playlist is already stopped.
  Stop(1500);
  FList.Clear();
  FIgnoreList.Clear();
}

void TPlayList::Destroy() {
  BeforeDestruction();
  inherited::Destroy();
}

TGResourceLibrary* TPlayList::Library() const {
  return FLibrary ? FLibrary : (App ? App->ResourceLib() : nullptr);
}

TGAudio* TPlayList::Track(const std::string& URL) const {
  TGResourceLibrary* Lib = Library();
  return Lib ? dynamic_cast<TGAudio*>(Lib->GetResourceEx(URL, false)) : nullptr;
}

TGAudioState* TPlayList::MusicState() const {
  return AD ? AD->CurrentMusicState() : nullptr;
}

bool TPlayList::PlayMusic(const std::string& URL, int32_t Fade, float Pos) {
  if (!AD) {
    return false;
  }
  return AD->PlayMusicEx(Track(URL), false, Fade, FVolume, Pos);
}

void TPlayList::Start(const std::string& URL, int32_t Fade, float Pos) {
  // A start from silence gets no fade; only a change of tracks is crossfaded.
  PlayMusic(URL, FStopped ? 0 : Fade, Pos);
  FStopped = false;
}

void TPlayList::StartFaded(const std::string& URL, float StartPos) {
  TGAudioState* S = MusicState();
  // A start from silence gets a 150 ms fade and a change of tracks 1000 ms; StartPos 2500 is
  // passed as 2.5.
  PlayMusic(URL, !S || S->IsStopped() ? 150 : 1000, StartPos / 1000);
  FStopped = false;
}

void TPlayList::RestartAfterFade(float Pos) {
  if (TGAudioState* S = MusicState()) {
    // The sound fades to silence over 200 ms while Update counts FAreToRestart down from 0.2 s.
    // With 0.05 s frames, the fourth call restarts the track at Pos and raises the volume again.
    S->SlideVolume(0, 200);
  }
  FRestartPos = Pos;
  FAreToRestart = 0.2f;
}

// --- The list ------------------------------------------------------------------------------------

void TPlayList::GetFileList() {
  FList.Clear();
  TGResourceLibrary* Lib = Library();
  TGFileSystem* FS = Lib ? Lib->FileSystem() : nullptr;
  if (!FS) {
    return;
  }
  TGSearchRec F;
  // Directories are skipped, and every entry gets order 0 until NormalizeList or ShuffleList
  // numbers it.
  if (FS->FindFirst("sfx\\Music\\*.ogg", faAnyFile & ~faDirectory, F) == 0) {
    do {
      FList.AddData("Music\\" + F.Name, 0);
    } while (FS->FindNext(F) == 0);
  }
  FS->FindClose(F);
}

void TPlayList::NormalizeList() {
  for (int I = 0; I < FList.Count(); ++I) {
    // Orders become 1 to Count in list order, so the first entry is order 1.
    FList.PutData(I, I + 1);
  }
}

void TPlayList::ShuffleList() {
  // With a fixed seed the generator is used as it stands, so a set seed gives the same shuffle
  // each time.
  if (!FFixedSeed) {
    FRandom.Randomize();
  }
  NormalizeList();
  int Count = FList.Count();
  // Count random swaps of order numbers; since values are only exchanged, the orders stay a
  // permutation of 1 to Count.
  for (int N = 0; N < Count; ++N) {
    int A = FRandom.Random(Count);
    int B = FRandom.Random(Count);
    intptr_t Order = FList.GetData(A);
    FList.PutData(A, FList.GetData(B));
    FList.PutData(B, Order);
  }
}

void TPlayList::SetShuffled(bool Flag) {
  FShuffled = Flag;
  if (Flag) {
    ShuffleList();
  } else {
    NormalizeList();
  }
}

void TPlayList::PreloadTracks(int Index) {
  TGResourceLibrary* Lib = Library();
  if (!Lib) {
    return;
  }
  auto Started = std::chrono::steady_clock::now();
  for (int I = 0; I < FList.Count(); ++I) {
    // Index -1 looks up every entry; any other value only the entry at that list index.
    if (Index < 0 || I == Index) {
      Lib->IndexOf(FList[I]);
    }
  }
  auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  Started)
                .count();
  ODS("Preloading music: done in %d ms", static_cast<int>(Ms));
}

int TPlayList::IndexOfOrder(int32_t Order) const {
  for (int I = 0; I < FList.Count(); ++I) {
    if (FList.GetData(I) == Order) {
      return I;
    }
  }
  return -1;
}

std::string TPlayList::TrackAtOrder(int32_t Order) const {
  int I = IndexOfOrder(Order);
  return I < 0 ? std::string() : FList[I];
}

int32_t TPlayList::OrderOf(const std::string& URL) const {
  int I = FList.IndexOf(URL);
  // An unknown URL gives 0, which no numbered entry has.
  return I < 0 ? 0 : static_cast<int32_t>(FList.GetData(I));
}

bool TPlayList::IsTrackInIgnoreList(const std::string& URL) const {
  int Index = 0;
  return FIgnoreList.Find(URL, Index);
}

int32_t TPlayList::AddTrack(const std::string& URL) {
  int I = FList.IndexOf(URL);
  if (I >= 0) {
    return I;
  }
  // The new track takes the current place of the play order (order 1 in an empty list).
  if (FCurrentIdx <= 0) {
    // Example: with FCurrentIdx 3 and five tracks, orders 3, 4 and 5 become 4, 5 and 6 and the new
    // track takes 3, so it becomes the current track.
    FCurrentIdx = std::max(FList.Count(), 1);
  }
  for (int J = 0; J < FList.Count(); ++J) {
    if (FList.GetData(J) >= FCurrentIdx) {
      FList.PutData(J, FList.GetData(J) + 1);
    }
  }
  return FList.AddData(URL, FCurrentIdx);
}

void TPlayList::AllowTrack(const std::string& URL) {
  int Index = 0;
  if (FIgnoreList.Find(URL, Index)) {
    FIgnoreList.Delete(Index);
  }
}

void TPlayList::DisallowTrack(const std::string& URL) {
  FIgnoreList.Add(URL);
  std::string Current = TrackAtOrder(FCurrentIdx);
  // If the current track has just been disallowed, playback moves on to the next allowed one.
  if (!Current.empty() && IsTrackInIgnoreList(Current)) {
    Next();
  }
}

void TPlayList::DisallowAllTracks(const std::string& URL) {
  FIgnoreList.Clear();
  // Every listed URL is disallowed before the given one is allowed back; an empty URL leaves all
  // of them disallowed.
  for (int I = 0; I < FList.Count(); ++I) {
    FIgnoreList.Add(FList[I]);
  }
  if (!URL.empty()) {
    AllowTrack(URL);
  }
}

void TPlayList::ClearDisallowedList() {
  FIgnoreList.Clear();
}

// --- Navigation ----------------------------------------------------------------------------------

void TPlayList::Next() {
  if (FDisabledByFCM) {
    return;
  }
  int A = -1;
  // FNextTrackURL is set by PlaySequence and is used only once; it is cleared before it is played,
  // and this path plays even while the playlist is disabled.
  if (!FNextTrackURL.empty()) {
    A = FList.IndexOf(FNextTrackURL);
    FNextTrackURL.clear();
  }
  if (!FEnabled && A < 0) {
    return;
  }
  if (A >= 0) {
    // The sequence goes on with its next track.
    std::string URL = FList[A];
    FCurrentIdx = static_cast<int32_t>(FList.GetData(A));
    if (FStopped) {
      // From silence the next track starts at once at its sequence start position.
      PlayMusic(URL, 0, FNTrackStartPos);
    } else if (!PlayMusic(URL, FNTrackFadeTime, FNTrackStartPos)) {
      // The same file: fade it out, and start it afresh once the fade has ended.
      if (TGAudioState* S = MusicState()) {
        S->SlideVolumeAndStop(FNTrackFadeTime);
      }
      // Put back so that when the fade has stopped the sound, Update calls Next again and starts
      // the file afresh.
      FNextTrackURL = URL;
    }
    FStopped = false;
    return;
  }
  int Count = FList.Count();
  // Walks forward through the orders, wrapping from Count to 1 and skipping disallowed tracks.
  // Example: with 4 tracks and FCurrentIdx 4, the next order is 1. After Count steps with every
  // track disallowed, nothing starts and the stopped flag stays as it was.
  ++FCurrentIdx;
  for (int N = 0; N < Count; ++N) {
    if (FCurrentIdx > Count) {
      FCurrentIdx = 1;
    }
    int I = IndexOfOrder(FCurrentIdx);
    // An order that no entry has ends the search, for example while every entry still has order 0.
    if (I < 0) {
      return;
    }
    if (!IsTrackInIgnoreList(FList[I])) {
      Start(FList[I], 2000, 0);
      return;
    }
    ++FCurrentIdx;
  }
}

void TPlayList::Prev() {
  if (FDisabledByFCM || !FEnabled) {
    return;
  }
  int Count = FList.Count();
  --FCurrentIdx;
  for (int N = 0; N < Count; ++N) {
    // Mirror of Next: from order 1 the walk wraps to Count.
    if (FCurrentIdx < 1) {
      FCurrentIdx = Count;
    }
    int I = IndexOfOrder(FCurrentIdx);
    if (I < 0) {
      return;
    }
    if (!IsTrackInIgnoreList(FList[I])) {
      Start(FList[I], 2000, 0);
      return;
    }
    --FCurrentIdx;
  }
}

void TPlayList::Play() {
  if (FDisabledByFCM || !FStopped) {
    return;
  }
  // A playlist without a position starts at order 1.
  if (FCurrentIdx < 1 && FList.Count() > 0) {
    FCurrentIdx = 1;
  }
  std::string URL = TrackAtOrder(FCurrentIdx);
  if (!URL.empty()) {
    StartFaded(URL, 0);
  }
}

void TPlayList::Stop(int32_t Fade) {
  if (FDisabledByFCM || FStopped) {
    return;
  }
  TGAudioState* S = MusicState();
  if (S && !S->IsStopped()) {
    S->SlideVolumeAndStop(Fade);
  }
  FStopped = true;
}

void TPlayList::PlayEvent(const std::string& URL, int32_t Fade) {
  int I = FList.IndexOf(URL);
  TGResourceLibrary* Lib = Library();
  // The URL has to be both in the list and known to the library; the ignore list and the enabled
  // flag are not checked here.
  if (I < 0 || !Lib || Lib->IndexOf(URL) < 0) {
    return;
  }
  // An event cancels any pending sequence track.
  FNextTrackURL.clear();
  FCurrentIdx = static_cast<int32_t>(FList.GetData(I));
  if (FStopped) {
    StartFaded(URL, 0);
  } else {
    PlayMusic(URL, Fade, 0);
  }
  FStopped = false;
}

void TPlayList::PlayTrackEx(const std::string& URL, int32_t Fade, float StartPos,
                            bool AllowRestart) {
  int I = FList.IndexOf(URL);
  if (I < 0 || IsTrackInIgnoreList(URL)) {
    return;
  }
  // Without AllowRestart, asking for the track that already plays changes nothing.
  if (!AllowRestart && FList.GetData(I) == FCurrentIdx && !FStopped) {
    return;
  }
  if (FShuffled) {
    // The shuffle comes first so that FCurrentIdx below takes the track's new order and Next goes
    // on from there.
    ShuffleList();
  }
  // Clearing the stop position and the next URL cancels any sequence switch still pending.
  FStopPos = 0;
  FNextTrackURL.clear();
  FCurrentIdx = static_cast<int32_t>(FList.GetData(I));
  if (FStopped) {
    StartFaded(URL, StartPos);
  } else if (!PlayMusic(URL, Fade, StartPos / 1000) && AllowRestart) {
    RestartAfterFade(StartPos / 1000);
  }
  FStopped = false;
}

void TPlayList::PlayTrack(const std::string& URL) {
  PlayTrackEx(URL, 1500, 0, false);
}

void TPlayList::PlayExclusively(const std::string& URL, float StartPos) {
  // With every other track disallowed, the end of this one can lead only back to it.
  DisallowAllTracks(URL);
  PlayTrackEx(URL, 1500, StartPos, true);
}

void TPlayList::PlaySequence(const std::string& URL, float StartPos, float StopPos, int32_t Fade,
                             const std::string& NextURL, float NextStartPos, int32_t NextFade) {
  int I = FList.IndexOf(URL);
  if (FDisabledByFCM || I < 0) {
    return;
  }
  if (FShuffled) {
    ShuffleList();
  }
  FCurrentIdx = static_cast<int32_t>(FList.GetData(I));
  if (FStopped) {
    PlayMusic(URL, 0, StartPos / 1000);
  } else if (!PlayMusic(URL, Fade, StartPos / 1000)) {
    RestartAfterFade(StartPos / 1000);
  }
  FStopped = false;
  // Update compares this with the playing position; StopPos 30000 switches to NextURL once
  // playback reaches 30 seconds.
  FStopPos = StopPos / 1000;
  FNextTrackURL = NextURL;
  FNTrackStartPos = NextStartPos / 1000;
  FNTrackFadeTime = NextFade;
}

void TPlayList::ForceSequence(int32_t Fade) {
  if (FDisabledByFCM || FNextTrackURL.empty()) {
    return;
  }
  // Clearing the stop position keeps Update from calling this again for the same sequence.
  FStopPos = 0;
  FNTrackFadeTime = Fade;
  Next();
}

void TPlayList::SetVolume(int32_t Volume, int32_t Fade) {
  FVolume = CheckVolume(Volume);
  if (TGAudioState* S = MusicState()) {
    // A negative fade is treated as 0.
    S->SlideVolume(FVolume, std::max(Fade, 0));
  }
}

void TPlayList::Update(float DeltaSeconds) {
  TGAudioState* S = MusicState();
  if (FDisabledByFCM || FStopped || !S) {
    return;
  }
  // The end of a track is handled first and the call ends there, so a pending restart or sequence
  // switch is not checked on that frame.
  if (S->IsStopped()) {
    AD->StopMusic();
    if (FAutoSwitching) {
      Next();
    } else {
      // With switching off, the playlist only marks itself stopped; TMusicManager::Update waits
      // for exactly this.
      FStopped = true;
    }
    return;
  }
  // The countdown is compared with 0.001 rather than 0 because it is a float decreased in steps.
  if (FAreToRestart > 0.001f) {
    FAreToRestart -= DeltaSeconds;
    if (FAreToRestart <= 0.001f) {
      S->Restart(FRestartPos);
      S->SlideVolume(FVolume, 50);
    }
  }
  if (FStopPos > 0 && S->GetPlayingPosition() >= FStopPos) {
    ForceSequence(FNTrackFadeTime);
  }
}

// --- Saved form ----------------------------------------------------------------------------------

void TPlayList::LoadFromXML(const TGXMLNode* Node) {
  // Everything is read and checked before the playlist changes: a saved form that fails to load
  // leaves it as it was.
  const int32_t CurrentIdx = Node->GetIntAttrDef("CurrentItem", FCurrentIdx);
  const bool Shuffled = Node->GetBoolAttrDef("Shuffled", FShuffled);
  const bool Stopped = Node->GetBoolAttrDef("Stopped", FStopped);
  const bool Enabled = Node->GetBoolAttrDef("Enabled", FEnabled);
  const int32_t Volume = Node->GetIntAttrDef("Volume", FVolume);
  if (Volume < 0 || Volume > 100) {
    throw ERangeError("Range check error");
  }
  std::vector<std::pair<std::string, int32_t>> Tracks;
  for (const TGXMLNode* T : *Node->GetChilds("Track")) {
    std::string URL = T->GetStrAttrDef("URL", "");
    const int32_t Order = T->GetIntAttr("Order");
    Tracks.emplace_back(std::move(URL), Order);
  }
  std::vector<std::string> Disallowed;
  for (const TGXMLNode* T : *Node->GetChilds("DisallowedTrack")) {
    Disallowed.push_back(T->GetStrAttrDef("URL", ""));
  }

  FCurrentIdx = CurrentIdx;
  FShuffled = Shuffled;
  FStopped = Stopped;
  FEnabled = Enabled;
  FVolume = Volume;
  FList.Clear();
  for (const auto& [URL, Order] : Tracks) {
    // Empty URLs are skipped, and of two entries with the same URL the first one is kept.
    if (!URL.empty() && FList.IndexOf(URL) < 0) {
      FList.AddData(URL, Order);
    }
  }
  FIgnoreList.Clear();
  for (const std::string& URL : Disallowed) {
    FIgnoreList.Add(URL);
  }
  PreloadTracks(-1);
  // A playlist saved while playing resumes its current track from the start.
  if (!FStopped) {
    std::string URL = TrackAtOrder(FCurrentIdx);
    if (!URL.empty()) {
      StartFaded(URL, 0);
    }
  }
}

TGXMLNode* TPlayList::SaveToXML() const {
  TGObjectPtr<TGXMLNode> Node(new TGXMLNode("PlayList"));
  Node->SetIntAttr("CurrentItem", FCurrentIdx);
  Node->SetBoolAttr("Shuffled", FShuffled);
  Node->SetBoolAttr("Stopped", FStopped);
  Node->SetBoolAttr("Enabled", FEnabled);
  Node->SetIntAttr("Volume", FVolume);
  for (int I = 0; I < FList.Count(); ++I) {
    TGXMLNode* T = Node->AddChild("Track");
    T->SetStrAttr("URL", FList[I]);
    // The order numbers are saved as they stand, so loading restores the same shuffle.
    T->SetIntAttr("Order", static_cast<int32_t>(FList.GetData(I)));
  }
  for (int I = 0; I < FIgnoreList.Count(); ++I) {
    Node->AddChild("DisallowedTrack")->SetStrAttr("URL", FIgnoreList[I]);
  }
  // The caller gets the node and owns it.
  return Node.release();
}
