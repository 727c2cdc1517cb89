// The playlist and the music manager over a folder of short tracks, with the mixer rendered as
// the frames go by.
#include "AudioTestUtils.h"
#include "TempDir.h"
#include "app/UGClassTables.h"
#include "audio/UGAudio.h"
#include "base/UGRandom.h"
#include "config/UConfigManager.h"
#include "io/UGNativeFileSystem.h"
#include "media/UMusicManager.h"
#include "media/UPlayList.h"
#include "resources/UGResource.h"
#include "resources/UGResourceLibrary.h"
#include "xml/UGXMLNode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace AudioTest;
namespace fs = std::filesystem;

namespace {

// Each test starts with four half-second tracks A to D in sfx/Music and one text file. An audio
// device renders into a buffer, a resource library is loaded from the temporary root, and a
// playlist is built over that library. The creation test shows four entries, so the text file is
// not listed.
class PlayListTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    fs::create_directories(Root / "sfx" / "Music");
    // Half-second tracks (WAV data: the decoder goes by the content, not the name).
    for (const char* Name : {"A", "B", "C", "D"}) {
      // Each track gets the same MakeDC data; the .ogg names do not matter to the decoder.
      std::ofstream(Root / "sfx" / "Music" / (std::string(Name) + ".ogg"), std::ios::binary)
          << MakeDC(0.5f, 0.5);
    }
    std::ofstream(Root / "sfx" / "Music" / "notes.txt") << "not music";
    Device.reset(new TGAudioDevice(nullptr, TMixOutput::Buffer));
    AD->SetMusicVolume(100);
    Library.reset(new TGResourceLibrary(nullptr));
    // The library is loaded before the playlist is made, so the playlist finds the tracks when it
    // is created.
    Library->Load(new TGNativeFileSystem(nullptr, Root.string()), nullptr, rdtCommon, 0);
    List.reset(New<TPlayList>(nullptr, Library.get()));
  }
  void TearDown() override {
    // Objects are released in reverse order of creation: the manager before its playlist, and the
    // playlist before the library and the device it plays through.
    Manager.reset();
    List.reset();
    Library.reset();
    Device.reset();
  }

  // Frames of 10 ms: the mixer plays, the playlist and the manager update, the device collects.
  void Run(double Seconds) {
    // The frame count is Seconds × 100, rounded: Run(0.7) gives 70 frames, and the + 0.5 makes
    // Run(0.15) give 15 even if 0.15 × 100 lands just below 15.
    for (int I = 0; I < static_cast<int>(Seconds * 100 + 0.5); ++I) {
      Render(AD->Mixer(), 0.01);
      List->Update(0.01f);
      if (Manager) {
        Manager->Update(0.01f);
      }
      AD->OnTimer();
    }
  }
  std::string Current() const {
    // This gives the empty string whenever there is no music, no state, or a stopped state; the
    // tests use it to mean silence.
    return AD->CurrentMusic() && AD->CurrentMusicState() && !AD->CurrentMusicState()->IsStopped()
               ? AD->CurrentMusic()->URL()
               : std::string();
  }
  // The list in order 1, 2, 3, 4.
  void Unshuffle() { List->SetShuffled(false); }

  TTempDir Scratch{"hoe-playlist"};
  const fs::path Root = Scratch.Path();
  TGObjectPtr<TGAudioDevice> Device;
  TGObjectPtr<TGResourceLibrary> Library;
  TGObjectPtr<TPlayList> List;
  TGObjectPtr<TMusicManager> Manager;
};

} // namespace

TEST_F(PlayListTest, CreationListsShufflesAndLeavesTheProgramGeneratorAlone) {
  ASSERT_EQ(List->List().Count(), 4);
  EXPECT_TRUE(List->Stopped());
  EXPECT_TRUE(List->Shuffled());
  EXPECT_TRUE(List->Enabled());
  // A new list is stopped, so no track is current and the index is 0; orders start at 1.
  EXPECT_EQ(List->CurrentIdx(), 0);
  std::vector<int> Orders;
  for (int I = 0; I < 4; ++I) {
    EXPECT_EQ(List->List()[I].rfind("Music\\", 0), 0u);
    // The data of each entry is its order, and the four orders together are 1 to 4.
    Orders.push_back(static_cast<int>(List->List().GetData(I)));
  }
  std::sort(Orders.begin(), Orders.end());
  EXPECT_EQ(Orders, (std::vector<int>{1, 2, 3, 4}));
  // Shuffling draws from the playlist's own generator.
  GlobalRandom().SetSeed(1234);
  List->SetShuffled(true);
  List->ShuffleList();
  // The global generator keeps its seed, so a shuffle does not draw from it.
  EXPECT_EQ(GlobalRandom().Seed(), 1234u);
  // With a fixed seed two shuffles agree.
  List->SetFixedSeed(true);
  List->Random().SetSeed(7);
  List->ShuffleList();
  // With a fixed seed, reseeding the playlist's own generator with 7 repeats the same order.
  std::string First = List->TrackAtOrder(1);
  List->Random().SetSeed(7);
  List->ShuffleList();
  EXPECT_EQ(List->TrackAtOrder(1), First);
}

TEST_F(PlayListTest, NextAndPrevWalkTheOrderSkippingDisallowedTracks) {
  Unshuffle();
  std::string T1 = List->TrackAtOrder(1), T2 = List->TrackAtOrder(2), T3 = List->TrackAtOrder(3),
              T4 = List->TrackAtOrder(4);
  List->Play();
  EXPECT_FALSE(List->Stopped());
  // Unshuffled, Play starts at order 1.
  EXPECT_EQ(List->CurrentIdx(), 1);
  EXPECT_EQ(Current(), T1);
  List->DisallowTrack(T2);
  List->Next();
  // Order 2 is disallowed, so Next goes from 1 to 3.
  EXPECT_EQ(List->CurrentIdx(), 3);
  EXPECT_EQ(AD->CurrentMusic()->URL(), T3);
  List->Next();
  List->Next();
  // Order 3, then 4, then past the end back to 1.
  EXPECT_EQ(List->CurrentIdx(), 1); // wraps
  List->Prev();
  // Prev from 1 wraps to 4.
  EXPECT_EQ(List->CurrentIdx(), 4);
  EXPECT_EQ(AD->CurrentMusic()->URL(), T4);
  // Disallowing the current track moves on.
  List->DisallowTrack(T4);
  EXPECT_EQ(List->CurrentIdx(), 1);
  // With every track disallowed nothing plays and the search stops where it ended.
  List->DisallowAllTracks("");
  EXPECT_EQ(List->IgnoreList().Count(), 4);
  List->Next();
  // Every track is disallowed, so Next starts nothing and the music stays T1, but the index has
  // moved to 2.
  EXPECT_EQ(AD->CurrentMusic()->URL(), T1);
  EXPECT_EQ(List->CurrentIdx(), 2);
  List->ClearDisallowedList();
  List->SetEnabled(false);
  List->Next();
  // While the list is disabled, Next leaves the index at 2.
  EXPECT_EQ(List->CurrentIdx(), 2);
  List->SetEnabled(true);
  List->Stop(100);
  EXPECT_TRUE(List->Stopped());
  // Stop(100) fades out; after 20 frames nothing plays.
  Run(0.2);
  EXPECT_EQ(Current(), "");
}

TEST_F(PlayListTest, AddTrackTakesTheCurrentPlace) {
  Unshuffle();
  List->Play();
  List->Next();
  List->Next();
  // Two Next calls from order 1 make order 3 current.
  ASSERT_EQ(List->CurrentIdx(), 3);
  std::string Old3 = List->TrackAtOrder(3), Old4 = List->TrackAtOrder(4);
  int Index = List->AddTrack("Music\\New.ogg");
  // The new track takes order 3, and the old tracks 3 and 4 move to 4 and 5.
  EXPECT_EQ(List->List().GetData(Index), 3);
  EXPECT_EQ(List->TrackAtOrder(4), Old3);
  EXPECT_EQ(List->TrackAtOrder(5), Old4);
  // The same URL in another letter case returns the index already given, with no new entry.
  EXPECT_EQ(List->AddTrack("music\\NEW.ogg"), Index);
  // An empty playlist gives its first track order 1, where Play finds it.
  TGObjectPtr<TPlayList> Empty(New<TPlayList>(nullptr, Library.get()));
  Empty->LoadFromXML(TGObjectPtr<TGXMLNode>(new TGXMLNode("PlayList")).get());
  ASSERT_EQ(Empty->List().Count(), 0);
  Empty->AddTrack(List->TrackAtOrder(1));
  // The first track added to an empty list gets order 1 and becomes current.
  EXPECT_EQ(Empty->CurrentIdx(), 1);
  EXPECT_EQ(Empty->TrackAtOrder(1), List->TrackAtOrder(1));
}

TEST_F(PlayListTest, TheSavedFormRoundTripsAndBadValuesFail) {
  Unshuffle();
  List->DisallowTrack(List->TrackAtOrder(4));
  List->DisallowTrack(List->TrackAtOrder(2));
  List->SetVolume(70, 0);
  TGObjectPtr<TGXMLNode> Saved(List->SaveToXML());
  EXPECT_EQ(Saved->Name(), "PlayList");
  EXPECT_EQ(Saved->GetIntAttr("CurrentItem"), 0);
  EXPECT_FALSE(Saved->GetBoolAttr("Shuffled"));
  EXPECT_TRUE(Saved->GetBoolAttr("Stopped"));
  EXPECT_TRUE(Saved->GetBoolAttr("Enabled"));
  EXPECT_EQ(Saved->GetIntAttr("Volume"), 70);
  EXPECT_EQ(Saved->GetChilds("Track")->GetCount(), 4);
  ASSERT_EQ(Saved->GetChilds("DisallowedTrack")->GetCount(), 2);
  // Disallowed tracks are saved in ascending URL order.
  EXPECT_LT(Saved->GetChilds("DisallowedTrack")->GetItem(0)->GetStrAttr("URL"),
            Saved->GetChilds("DisallowedTrack")->GetItem(1)->GetStrAttr("URL"));

  TGObjectPtr<TPlayList> Copy(New<TPlayList>(nullptr, Library.get()));
  ASSERT_TRUE(Copy->Shuffled());
  // The saved node is changed so that loading it must start order 3.
  Saved->SetIntAttr("CurrentItem", 3);
  Saved->SetBoolAttr("Stopped", false);
  Copy->LoadFromXML(Saved.get());
  // Loading takes the saved Shuffled=false over the new list's default of true.
  EXPECT_FALSE(Copy->Shuffled());
  EXPECT_EQ(Copy->Volume(), 70);
  EXPECT_EQ(Copy->TrackAtOrder(3), List->TrackAtOrder(3));
  EXPECT_EQ(Copy->IgnoreList().Count(), 2);
  // Not stopped: the current track starts after loading.
  EXPECT_EQ(Current(), List->TrackAtOrder(3));
  TGObjectPtr<TGXMLNode> Again(Copy->SaveToXML());
  // Saved already has CurrentItem 3 and Stopped false, so the resaved copy must match it byte for
  // byte.
  EXPECT_EQ(Again->SaveToString(), [&] {
    Saved->SetIntAttr("CurrentItem", 3);
    return Saved->SaveToString();
  }());

  // A missing "Shuffled" keeps the setting; bad values fail the load and leave the playlist
  // as it was, tracks, current item and settings alike.
  Copy->LoadFromXML(Again.get());
  Copy->SetShuffled(true);
  TGObjectPtr<TGXMLNode> Partial(new TGXMLNode("PlayList"));
  Partial->SetBoolAttr("Stopped", true);
  Copy->LoadFromXML(Partial.get());
  // Partial has no Shuffled attribute, so the setting made just before stays.
  EXPECT_TRUE(Copy->Shuffled());
  Copy->LoadFromXML(Again.get());
  TGObjectPtr<TGXMLNode> Before(Copy->SaveToXML());
  TGObjectPtr<TGXMLNode> BadVolume(new TGXMLNode("PlayList"));
  BadVolume->SetIntAttr("CurrentItem", 1);
  BadVolume->SetBoolAttr("Shuffled", true);
  BadVolume->SetIntAttr("Volume", 101);
  // A volume of 101 throws ERangeError, and the playlist saves exactly as before.
  EXPECT_THROW(Copy->LoadFromXML(BadVolume.get()), ERangeError);
  EXPECT_EQ(TGObjectPtr<TGXMLNode>(Copy->SaveToXML())->SaveToString(), Before->SaveToString());
  TGObjectPtr<TGXMLNode> NoOrder(new TGXMLNode("PlayList"));
  NoOrder->SetIntAttr("CurrentItem", 2);
  NoOrder->SetIntAttr("Volume", 10);
  NoOrder->AddChild("Track")->SetStrAttr("URL", "Music\\A.ogg");
  NoOrder->AddChild("DisallowedTrack")->SetStrAttr("URL", "Music\\B.ogg");
  try {
    Copy->LoadFromXML(NoOrder.get());
    FAIL() << "a track without an order loaded";
  } catch (const EGException& E) {
    // A track without Order fails with this text, and tracks, settings and the playing track are
    // left as they were.
    EXPECT_NE(E.Text().find("Attribute \"Order\" not found"), std::string::npos) << E.Text();
  }
  EXPECT_EQ(TGObjectPtr<TGXMLNode>(Copy->SaveToXML())->SaveToString(), Before->SaveToString());
  EXPECT_EQ(Current(), List->TrackAtOrder(3));
}

TEST_F(PlayListTest, EndedTracksSwitchOrStop) {
  Unshuffle();
  List->Play();
  // Each track ends at 0.5 s, so by 0.7 s auto-switching has moved to order 2.
  Run(0.7);
  EXPECT_EQ(List->CurrentIdx(), 2);
  EXPECT_EQ(Current(), List->TrackAtOrder(2));
  List->SetAutoSwitching(false);
  // With auto-switching off, the track ends and the list stops.
  Run(0.7);
  EXPECT_TRUE(List->Stopped());
  EXPECT_EQ(Current(), "");
}

TEST_F(PlayListTest, PlayTrackIgnoresTheCurrentTrackAndPlayExclusivelyRestartsIt) {
  Unshuffle();
  List->Play();
  std::string T1 = List->TrackAtOrder(1);
  Run(0.3);
  float Pos = AD->CurrentMusicState()->GetPlayingPosition();
  List->PlayTrack(T1);
  // PlayTrack on the track already playing leaves its position within 1 ms of where it was.
  EXPECT_NEAR(AD->CurrentMusicState()->GetPlayingPosition(), Pos, 0.001);
  List->PlayExclusively(T1, 50);
  // PlayExclusively disallows the other three tracks.
  EXPECT_EQ(List->IgnoreList().Count(), 3);
  Run(0.1);
  // During the fade the old playback continues: 0.3 s plus 0.1 s puts it past 0.35.
  EXPECT_GT(AD->CurrentMusicState()->GetPlayingPosition(), 0.35);
  Run(0.15); // the 200 ms fade-out has ended: back to 50 ms and up again
  EXPECT_LT(AD->CurrentMusicState()->GetPlayingPosition(), 0.15);
  EXPECT_EQ(Current(), T1);
}

TEST_F(PlayListTest, SequencesContinueWithTheirNextTrack) {
  Unshuffle();
  std::string T1 = List->TrackAtOrder(1), T2 = List->TrackAtOrder(2);
  // After 0.25 s the second track is playing at between 0.1 and 0.2 s.
  List->PlaySequence(T1, 0, 200, 0, T2, 100, 0);
  EXPECT_EQ(Current(), T1);
  Run(0.25);
  EXPECT_EQ(Current(), T2);
  EXPECT_GT(AD->CurrentMusicState()->GetPlayingPosition(), 0.1);
  EXPECT_LT(AD->CurrentMusicState()->GetPlayingPosition(), 0.2);
  // The same file as next track: faded out, then started afresh at the next start position.
  std::string T3 = List->TrackAtOrder(3);
  List->PlaySequence(T3, 0, 100, 0, T3, 300, 100);
  Run(0.15);
  ASSERT_NE(AD->CurrentMusicState(), nullptr);
  // Partway through, the same file is fading in volume before it restarts.
  EXPECT_TRUE(AD->CurrentMusicState()->GetSlideType().Contains(stVolume));
  Run(0.15);
  EXPECT_EQ(Current(), T3);
  // After the restart the position is at least 0.3 s.
  EXPECT_GE(AD->CurrentMusicState()->GetPlayingPosition(), 0.3);
}

TEST_F(PlayListTest, TheNoMusicFlagStopsNavigationButNotEvents) {
  Unshuffle();
  std::string T2 = List->TrackAtOrder(2);
  List->SetDisabledByFCM(true);
  List->Play();
  // With the flag set, Play leaves the list stopped and Next leaves the index at 0.
  EXPECT_TRUE(List->Stopped());
  List->Next();
  EXPECT_EQ(List->CurrentIdx(), 0);
  List->PlayEvent(T2, 0);
  // PlayEvent still starts its track.
  EXPECT_EQ(Current(), T2);
  // Events of tracks that cannot be loaded are skipped.
  List->AddTrack("Music\\Missing.ogg");
  List->PlayEvent("Music\\Missing.ogg", 0);
  // The missing file cannot load, so T2 keeps playing.
  EXPECT_EQ(Current(), T2);
}

TEST_F(PlayListTest, TheManagerPausesBetweenTracksButNotAfterEvents) {
  Unshuffle();
  Manager.reset(New<TMusicManager>(nullptr, List.get()));
  // Creating the manager turns off the list's auto-switching.
  EXPECT_FALSE(List->AutoSwitching());
  std::string T1 = List->TrackAtOrder(1), T2 = List->TrackAtOrder(2), T3 = List->TrackAtOrder(3);
  Manager->Add(T1);
  Manager->Add(T2);
  Manager->SetPauseBetweenTracks(1000);
  EXPECT_EQ(Manager->Count(), 2);
  Run(0.05);
  EXPECT_EQ(Manager->State(), mmsPlayingTrack);
  EXPECT_EQ(Current(), T1);
  // The manager disallows the other three tracks, so only its current track may play.
  EXPECT_EQ(List->IgnoreList().Count(), 3); // only the location track may play
  Run(0.7);                                 // the track ended at about 0.51 s
  EXPECT_EQ(Manager->State(), mmsPauseBetweenTracks);
  EXPECT_EQ(Current(), "");
  // At 1.35 s about 0.84 s of the 1000 ms pause have passed, so it is still silent.
  Run(0.6);
  EXPECT_EQ(Current(), "");
  Run(0.3);
  EXPECT_EQ(Manager->State(), mmsPlayingTrack);
  // By 1.65 s the pause, which began at about 0.51 s, is over and the second track plays.
  EXPECT_EQ(Current(), T2);
  // Event music interrupts; the next location track follows it at once.
  Manager->PlayEventMusic(T3, 0);
  EXPECT_EQ(Manager->State(), mmsPlayingEvent);
  Run(0.1);
  EXPECT_EQ(Current(), T3);
  Run(0.6);
  EXPECT_EQ(Manager->State(), mmsPlayingTrack);
  // After the event ends, the track after T2 wraps round to T1, with no pause.
  EXPECT_EQ(Current(), T1);
  // Stop alone fades out and starts the first track again; KillMusic leaves silence.
  Manager->Stop();
  Run(0.1);
  // Stop alone fades out and starts the first track again within 0.1 s.
  EXPECT_EQ(Manager->State(), mmsPlayingTrack);
  EXPECT_EQ(Current(), T1);
  Manager->KillMusic();
  Run(2.0);
  EXPECT_EQ(Manager->State(), mmsStopped);
  EXPECT_EQ(Current(), "");
  // KillMusic leaves silence, the stopped state and an empty track list.
  EXPECT_EQ(Manager->Count(), 0);
  // The manager forgets a playlist that is destroyed.
  List.reset();
  // Once the playlist is destroyed the manager reports none, and Update must still run without it.
  EXPECT_EQ(Manager->PlayList(), nullptr);
  Manager->Update(0.01f);
}
