/*
 * Holds the run's game data and the program's screens in file-level objects: StartGame builds and
 * initialises the data, logs the current profile and then hands the screens to the player, and
 * StopGame forgets the screens before freeing the data. CheckStartLocationSwitch checks the
 * start-location switch against the game's location files.
 */
#include "UGameStart.h"

#include "Screens/Menus/UProgramScreens.h"
#include "app/UGApp.h"
#include "base/UGError.h"
#include "base/UGStrUtils.h"
#include "platform/UCrashReporter.h"
#include "player/UGameData.h"
#include "player/UPlayer.h"
#include "resources/UGAbstractStartupLog.h"

#include <string>
#include <vector>

namespace {

TGObjectPtr<TGameData> Game;
TProgramScreens Screens;

} // namespace

void CheckStartLocationSwitch() {
  const std::string URL = StartLocationSwitch();
  if (URL.empty()) {
    return;
  }
  const std::vector<std::string> Files = FindLocationFiles(App->ResourceLib());
  for (const std::string& File : Files) {
    // Compared without regard to letter case.
    if (SameText(File, URL)) {
      // The profile keeps the file's own spelling, as every other way into a location does.
      SetStartLocationSwitch(File);
      return;
    }
  }
  std::string Known;
  for (const std::string& File : Files) {
    // Example: files A.loc and B.loc give "A.loc, B.loc"; with none the error says "none".
    Known += (Known.empty() ? "" : ", ") + File;
  }
  throw Error("--start-location %s: the game has no such location (it has %s)", URL,
              Known.empty() ? std::string("none") : Known);
}

TGameData* StartGame(TGAbstractStartupLog& Log) {
  const std::string StartSwitch = StartLocationSwitch();
  // The data stays local until Initialize returns, so an exception leaves Game as it was.
  TGObjectPtr<TGameData> Data(new TGameData(nullptr));
  Data->SetStartupLog(&Log);
  Data->Initialize();
  if (TPlayer* P = Data->GetCurrentPlayer()) {
    Log.Info("Profile \"" + P->Name() + "\" in " + P->ProfileFileName() + " (" +
             std::to_string(Data->Players()->GetCount()) + " in all)");
    TCrashReporter::SetLocation(P->LocationURL()); // until the play screen shows one
    // The switch only chooses a new profile's first location, so an existing profile elsewhere is
    // logged and left alone.
    if (!StartSwitch.empty() && !SameText(P->LocationURL(), StartSwitch)) {
      Log.Info("--start-location names a new profile's first location; \"" + P->Name() +
               "\" plays on at " + P->LocationURL() + " (an empty --data folder starts anew)");
    }
  }
  Game = std::move(Data);
  SetPlayerScreens(&Screens);
  return Game.get();
}

void StopGame() {
  // The screens are released before the data they serve.
  SetPlayerScreens(nullptr);
  Game.reset();
}
