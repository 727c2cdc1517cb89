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
#include <utility>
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
    if (LowerCase(File) == LowerCase(URL)) {
      // The profile keeps the file's own spelling, as every other way into a location does.
      std::vector<std::string> Args = ProgramArguments();
      for (size_t I = 0; I + 1 < Args.size(); ++I) {
        const std::string Name = LowerCase(Trim(Args[I]));
        if (Name == "--start-location" || Name == "-startloc") {
          Args[I + 1] = File;
        }
      }
      SetProgramArguments(std::move(Args));
      return;
    }
  }
  std::string Known;
  for (const std::string& File : Files) {
    Known += (Known.empty() ? "" : ", ") + File;
  }
  throw Error("--start-location %s: the game has no such location (it has %s)", URL,
              Known.empty() ? std::string("none") : Known);
}

TGameData* StartGame(TGAbstractStartupLog& Log) {
  const std::string StartSwitch = StartLocationSwitch();
  TGObjectPtr<TGameData> Data(new TGameData(nullptr));
  Data->SetStartupLog(&Log);
  Data->Initialize();
  if (TPlayer* P = Data->GetCurrentPlayer()) {
    Log.Info("Profile \"" + P->Name() + "\" in " + P->ProfileFileName() + " (" +
             std::to_string(Data->Players()->GetCount()) + " in all)");
    TCrashReporter::SetLocation(P->LocationURL()); // until the play screen shows one
    if (!StartSwitch.empty() && LowerCase(P->LocationURL()) != LowerCase(StartSwitch)) {
      Log.Info("--start-location names a new profile's first location; \"" + P->Name() +
               "\" plays on at " + P->LocationURL() + " (an empty --data folder starts anew)");
    }
  }
  Game = std::move(Data);
  SetPlayerScreens(&Screens);
  return Game.get();
}

void StopGame() {
  SetPlayerScreens(nullptr);
  Game.reset();
}
