/*
 * Plays a list of track URLs one after another through a TPlayList whose automatic switching it
 * turns off, so the playlist stops at each track's end and Update, called every frame, decides
 * what follows. A state machine drives this: a stopped manager starts the first track, a finished
 * track leads to a pause counted in milliseconds, and the end of the pause starts the next track.
 * Event music interrupts the list and is followed by the next track. The playlist pointer is
 * dropped when the playlist's destroy notification arrives.
 */
#include "media/UMusicManager.h"

#include "media/UPlayList.h"

#include <algorithm>

G_IMPLEMENT_CLASS(TMusicManager)

TMusicManager::TMusicManager(TGObject* AOwner)
    : TMusicManager(AOwner, nullptr) {}

TMusicManager::TMusicManager(TGObject* AOwner, TPlayList* APlayList)
    : TGObject(AOwner) {
  // Goes through SetPlayList so that a playlist given here also gets the destroy subscription and
  // has its switching turned off.
  SetPlayList(APlayList);
}

void TMusicManager::Publish(TGClassBuilder<TMusicManager>& B) {
  B.Property("Count", &TMusicManager::Count)
      .Method("Update", &TMusicManager::Update, {"DeltaSeconds"})
      .Method("PlayTrack", &TMusicManager::PlayTrack, {"URL", "Fade"})
      .Method("BeginUpdate", &TMusicManager::BeginUpdate)
      .Method("EndUpdate", &TMusicManager::EndUpdate)
      .Method("PlayEventMusic", &TMusicManager::PlayEventMusic, {"URL", "Fade"})
      .Method("Play", &TMusicManager::Play)
      .Method("Stop", &TMusicManager::Stop)
      .Method("StopEx", &TMusicManager::StopEx, {"Fade"})
      .Method("Add", &TMusicManager::Add, {"URL"})
      .Method("Clear", &TMusicManager::Clear)
      .Method("KillMusic", &TMusicManager::KillMusic)
      .Method("KillMusicEx", &TMusicManager::KillMusicEx, {"Fade"});
}

void TMusicManager::SetPlayList(TPlayList* Value) {
  if (FPlayList) {
    UnSubscribe(FPlayList);
  }
  FPlayList = Value;
  if (FPlayList) {
    Subscribe(TGNotification(FPlayList, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TMusicManager::OnDestroyPlayList));
    // With switching off, TPlayList::Update only marks the playlist stopped at a track's end
    // instead of calling Next; Update here waits for that stopped flag.
    FPlayList->SetAutoSwitching(false);
  }
}

void TMusicManager::OnDestroyPlayList(TGObject* Sender) {
  // A notice from a playlist that was replaced earlier leaves the current one in place.
  if (Sender == FPlayList) {
    FPlayList = nullptr;
  }
}

void TMusicManager::AfterConstruction() {
  FTracks.clear();
  FState = mmsStopped;
  if (FPlayList) {
    FPlayList->SetAutoSwitching(false);
  }
}

void TMusicManager::Add(const std::string& URL) {
  FTracks.push_back(URL);
}

void TMusicManager::Clear() {
  FTracks.clear();
}

void TMusicManager::PlayTrack(const std::string& URL, int32_t Fade) {
  if (!FPlayList) {
    return;
  }
  // AddTrack returns at once for a URL already listed, and DisallowAllTracks then leaves this URL
  // as the only allowed entry, so the playlist cannot move on to another track by itself.
  FPlayList->AddTrack(URL);
  FPlayList->DisallowAllTracks(URL);
  FPlayList->PlayEvent(URL, Fade);
}

void TMusicManager::PlayEventMusic(const std::string& URL, int32_t Fade) {
  FState = mmsPlayingEvent;
  PlayTrack(URL, Fade);
}

void TMusicManager::Play() {
  if (FTracks.empty()) {
    return;
  }
  // Called while a track plays, Play keeps that track if it is still in the list and only takes
  // its new index; otherwise it starts again from the first track.
  if (FState == mmsPlayingTrack) {
    auto It = std::find(FTracks.begin(), FTracks.end(), FCurrTrackURL);
    if (It == FTracks.end()) {
      FCurrTrack = 0;
      FCurrTrackURL = FTracks[0];
      PlayTrack(FCurrTrackURL, 1500);
    } else {
      FCurrTrack = static_cast<int32_t>(It - FTracks.begin());
    }
  } else {
    FCurrTrack = 0;
    FCurrTrackURL = FTracks[0];
    PlayTrack(FCurrTrackURL, 1500);
  }
  FState = mmsPlayingTrack;
}

void TMusicManager::StopEx(int32_t Fade) {
  FState = mmsStopped;
  if (!FPlayList) {
    return;
  }
  FPlayList->ClearDisallowedList();
  // An empty URL allows nothing back, so every entry stays disallowed until the next PlayTrack.
  FPlayList->DisallowAllTracks("");
  FPlayList->Stop(Fade);
}

void TMusicManager::Stop() {
  StopEx(1500);
}

// Clearing first keeps the next Update from starting music again: in the stopped state Update
// calls Play, which returns on an empty list.
void TMusicManager::KillMusic() {
  Clear();
  Stop();
}

void TMusicManager::KillMusicEx(int32_t Fade) {
  Clear();
  StopEx(Fade);
}

void TMusicManager::Advance() {
  // Callers check that the list is not empty, because Count() is the divisor; with 3 tracks, index
  // 2 wraps to 0.
  FCurrTrack = (FCurrTrack + 1) % Count();
  FCurrTrackURL = FTracks[static_cast<size_t>(FCurrTrack)];
}

void TMusicManager::Update(float DeltaSeconds) {
  if (!FPlayList || !FPlayList->Stopped()) {
    return;
  }
  switch (FState) {
  case mmsStopped:
    Play();
    break;
  case mmsPlayingTrack:
    // The next track is chosen now but is started only after the pause has run out.
    FCurrPause = FPauseBetweenTracks;
    if (FTracks.empty()) {
      FState = mmsStopped;
    } else {
      Advance();
      FState = mmsPauseBetweenTracks;
    }
    break;
  case mmsPlayingEvent:
    if (FTracks.empty()) {
      FState = mmsStopped;
    } else {
      Advance();
      PlayTrack(FCurrTrackURL, 1500);
      FState = mmsPlayingTrack;
    }
    break;
  case mmsPauseBetweenTracks:
    // With a 3000 ms pause and 0.016 s frames, 16 ms comes off per call and the track starts on
    // the 188th call.
    FCurrPause -= static_cast<int32_t>(DeltaSeconds * 1000);
    if (FCurrPause <= 0) {
      if (!FTracks.empty()) {
        PlayTrack(FCurrTrackURL, 1500);
      }
      FState = mmsPlayingTrack;
    }
    break;
  }
}
