// The demo's own sounds and music load and play through the engine.
#include "AudioTestUtils.h"
#include "app/UGClassTables.h"
#include "audio/UGAudio.h"
#include "audio/UGAudioSound.h"
#include "io/UGNativeFileSystem.h"
#include "media/UPlayList.h"
#include "resources/UGResource.h"
#include "resources/UGResourceLibrary.h"

#include <gtest/gtest.h>

using namespace AudioTest;

// Each listed file is fetched from the content library, started as music and mixed for a moment;
// the loop fails on the first file that is missing, fails to start, is too short or renders
// silent.
TEST(DemoSounds, EveryFileLoadsAndSounds) {
  RegisterEngineClasses();
  // The device mixes into a buffer rather than to hardware, which is what lets Render below read
  // the output level; the calls after it go through AD.
  TGObjectPtr<TGAudioDevice> Device(new TGAudioDevice(nullptr, TMixOutput::Buffer));
  AD->SetMusicVolume(100);
  TGObjectPtr<TGResourceLibrary> Library(new TGResourceLibrary(nullptr));
  // Load problems reported by the library become test failures naming the URL, instead of passing
  // unseen.
  Library->SetErrorCallback(
      [](const std::string& URL, const std::string& Msg) { ADD_FAILURE() << URL << ": " << Msg; });
  Library->Load(new TGNativeFileSystem(nullptr, HOE_CONTENT), nullptr, rdtCommon, 0);
  for (const char* URL : {"Click.wav", "PickUp.ogg", "Chime.mp3", "Sea.ogg", "Tavern.xm",
                          "Music\\Harbour.ogg", "Music\\Lighthouse.ogg", "Music\\Arrival.ogg",
                          "Music\\Lumo2Title.ogg", "UI\\GameScreen\\PickupObj.ogg"}) {
    SCOPED_TRACE(URL);
    auto* Sound = dynamic_cast<TGAudio*>(Library->GetResourceEx(URL, false));
    ASSERT_NE(Sound, nullptr);
    // The music state is read only when PlayMusicEx reports success, so a failed start yields null
    // and ends this file's check at the assertion.
    TGAudioState* S = AD->PlayMusicEx(Sound, false, 0, 100, 0) ? AD->CurrentMusicState() : nullptr;
    ASSERT_NE(S, nullptr);
    EXPECT_GT(S->GetLength(), 0.02f);
    TRendered R = Render(AD->Mixer(), 0.03);
    EXPECT_GT(R.Level(0, R.Frames()), 0.005);
    // Stopping before the next URL keeps one file's output out of the next render.
    AD->StopMusic();
  }
  // The playlist finds the music tracks, the menu's title tune among them.
  TGObjectPtr<TPlayList> List(New<TPlayList>(nullptr, Library.get()));
  // Exactly the four files under Music count as tracks; the other sounds in the library do not.
  EXPECT_EQ(List->List().Count(), 4);
  EXPECT_GE(List->List().IndexOf("Music\\Harbour.ogg"), 0);
  EXPECT_GE(List->List().IndexOf("Music\\Lumo2Title.ogg"), 0);
}
