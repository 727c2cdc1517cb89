/*
 * Builds the play screen on the main thread behind a modal progress window, and runs the play loop
 * that may rebuild it. BuildGameScreen shows a loading screen modally, and its first visible
 * update calls Build. Build preloads two windows and creates the game screen; each progress report
 * moves the bar a step and redraws, and the screen hides at the end. PlayGame repeats
 * build-and-play while ReadLocationsAgain asks for a rebuild. The file-level list and flag carry
 * that request from one game to the next.
 */
#include "Screens/Play/ULoadingScreen.h"

#include "Screens/Play/UGameScreen.h"
#include "app/UGApp.h"
#include "base/UGDebug.h"
#include "base/UGError.h"
#include "inventory/UInventory.h"
#include "player/UPlayer.h"
#include "ports/UPlayScreen.h"
#include "resources/UGResourceLibrary.h"
#include "widgets/UGProgressBar.h"

#include <algorithm>
#include <utility>

G_IMPLEMENT_CLASS(TLoadingScreen)

namespace {

// Locations to read again from the game's files, and whether the game being played was left
// for it.
std::vector<std::string> LocationsToReadAgain;
// Set only by ReadLocationsAgain when it leaves a running game; PlayGame clears it as it reads it.
bool BuildAgain = false;

// The profile, not loaded now, drops its copies of the locations asked for.
void ForgetChangedLocations() {
  // Taking the list empties it, so each request is served once, even when it is dropped because
  // there is no profile or the profile is loaded.
  std::vector<std::string> Paths = std::exchange(LocationsToReadAgain, {});
  if (Paths.empty() || !CurrentPlayer || CurrentPlayer->Loaded()) {
    return;
  }
  try {
    for (const std::string& Path : CurrentPlayer->ForgetLocationCopies(Paths)) {
      ODS("%s is read again from the game's files: the profile's progress there starts afresh",
          Path);
    }
  } catch (const std::exception& E) {
    ODS("The changed locations cannot be read again: %s", E.what());
  }
}

} // namespace

void TLoadingScreen::AfterConstruction() {
  inherited::AfterConstruction();
  TGResourceLibrary* Library = MainResourceLibrary();
  LoadFromTemplateFile(CTemplateURL);
  // Without its window the screen still builds the game, only nothing moves meanwhile.
  FBar = TryObjectCast<TGProgressBar>(FindWidget("Bar"));
  if (FBar) {
    FBar->SetMin(0);
    // For example, 10 location files give a range of 0 to 12; the two extra steps are the two
    // windows Build preloads.
    FBar->SetMax(static_cast<float>(FindLocationFiles(Library).size() + 2));
    FBar->SetPosition(0);
  }
}

void TLoadingScreen::Destroy() {
  if (FScreen) {
    FScreen->Free();
    FScreen = nullptr;
  }
  inherited::Destroy();
}

void TLoadingScreen::UpdateTree(float DeltaTime) {
  inherited::UpdateTree(DeltaTime);
  // FStarted makes the build run only once. Waiting for Visible lets the window appear before the
  // long build holds the main thread.
  if (!FStarted && Visible()) {
    FStarted = true;
    Build();
  }
}

void TLoadingScreen::Step() {
  ++FSteps;
  if (FBar) {
    // The clamp keeps surplus progress reports from pushing the bar past its end.
    FBar->SetPosition(std::min(FBar->Max(), FBar->Position() + 1));
  }
  if (App) {
    // The build holds the main thread, so only this redraw makes the bar's movement visible.
    App->RedrawWindows();
  }
}

void TLoadingScreen::Build() {
  try {
    if (!CurrentPlayer) {
      throw ::Error("There is no profile to play");
    }
    TGResourceLibrary* Library = MainResourceLibrary();
    if (Library) {
      Library->GetResourceEx(TGameScreen::CTemplateURL, false);
    }
    Step();
    if (Library) {
      Library->GetResourceEx("PDAScreen.win", false);
    }
    Step();
    // Each sync report from the game screen counts as one step of the bar.
    auto* Screen = New<TGameScreen>(nullptr, TGameScreen::TSyncProc([this](int, int) { Step(); }));
    FScreen = Screen;
    Screen->InitGameScripts();
    CurrentPlayer->InitGameScripts();
    if (TInventory* Inventory = CurrentPlayer->Inventory()) {
      Inventory->InitGameScripts();
    }
  } catch (const std::exception& E) {
    FError = E.what();
    // A failed build frees any half-built screen, so TakeGameScreen gives nothing and FError
    // reaches the caller.
    if (FScreen) {
      FScreen->Free();
      FScreen = nullptr;
    }
  }
  // The screen hides after success and failure alike; BuildGameScreen then reads either the screen
  // or the error.
  SetVisible(false);
}

TGameScreen* TLoadingScreen::TakeGameScreen() {
  return std::exchange(FScreen, nullptr);
}

std::string TLoadingScreen::PlayGame() {
  for (;;) {
    ForgetChangedLocations();
    std::string Error;
    TGObjectPtr<TGameScreen> Screen(BuildGameScreen(Error));
    if (!Screen) {
      return Error;
    }
    Screen->FadeInModal(false, nullptr);
    // The old screen is freed before the rebuild flag is checked, so two game screens never exist
    // at once.
    Screen.reset(); // the profile is unloaded and saved
    // Exchanging clears the flag, so only a game that ReadLocationsAgain left is built again, once
    // per request.
    if (!std::exchange(BuildAgain, false)) {
      return {};
    }
  }
}

void TLoadingScreen::ReadLocationsAgain(const std::vector<std::string>& Paths) {
  for (const std::string& Path : Paths) {
    // A path asked for twice is kept once.
    if (std::find(LocationsToReadAgain.begin(), LocationsToReadAgain.end(), Path) ==
        LocationsToReadAgain.end()) {
      LocationsToReadAgain.push_back(Path);
    }
  }
  // Only a loaded game that is not already unloading is left and rebuilt. Otherwise the paths wait
  // for ForgetChangedLocations on the next pass of PlayGame.
  if (PlayScreen() && !PlayScreen()->IsUnloading() && CurrentPlayer && CurrentPlayer->Loaded()) {
    BuildAgain = true;
    PlayScreen()->ExitGame();
  }
}

TGameScreen* TLoadingScreen::BuildGameScreen(std::string& Error) {
  TGObjectPtr<TLoadingScreen> Loading(New<TLoadingScreen>());
  Loading->ShowModal();
  TGameScreen* Screen = Loading->TakeGameScreen();
  Error = Screen ? std::string() : Loading->Error();
  // No screen and no error means Build never finished, so the window was closed before the build
  // gave a result.
  if (!Screen && Error.empty()) {
    Error = "The game was closed while it was loading";
  }
  return Screen;
}
