/*
 * TDeveloperConsole keeps at most CMaxLines screen lines, an input line and the lines typed
 * before; its key handlers edit the input and Evaluate hands it to the evaluator it was built
 * with. The running program has one console in a file-level pointer. InstallDeveloperConsole
 * routes script errors, diagnostics that name a mistake, keys and overlay drawing to it and, for a
 * folder file system, adds a message-loop hook that reads changed .loc files again.
 * UninstallDeveloperConsole removes the hook, watcher, listener and key filters, then frees the
 * console; the overlay and error callbacks test Console first, so they do nothing afterwards.
 */
#include "UDeveloperConsole.h"

#include "Screens/Play/ULoadingScreen.h"
#include "app/UGApp.h"
#include "base/UGDebug.h"
#include "base/UGMessageLoop.h"
#include "base/UGStrUtils.h"
#include "graphics/UGGraphicsDevice.h"
#include "io/UGFileSystem.h"
#include "io/UGNativeFileSystem.h"
#include "object/UGVariant.h"
#include "platform/UDirectoryWatcher.h"
#include "platform/UKeyCodes.h"
#include "platform/UUtf8.h"
#include "player/UPlayer.h"
#include "resources/UGResourceLibrary.h"
#include "script/UScriptProcessor.h"
#include "text/UGFont.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

TDeveloperConsole::TDeveloperConsole(TEvaluator Evaluate)
    : FEvaluate(std::move(Evaluate)) {}

void TDeveloperConsole::AddLine(std::string Line) {
  // One line on the screen: the first line of a message, the rest counted.
  const size_t Break = Line.find('\n');
  if (Break != std::string::npos) {
    Line = Line.substr(0, Break) + " ...";
  }
  FLines.push_back(std::move(Line));
  // Oldest lines go first, so the newest twelve stay.
  while (FLines.size() > CMaxLines) {
    FLines.pop_front();
  }
}

bool TDeveloperConsole::NamesAMistake(const std::string& Line) {
  // Matching ignores letter case and looks for the words anywhere, so "Cannot open x.png" counts.
  const std::string L = LowerCase(Line);
  for (const char* Word : {"error", "cannot", "not found", "failed", "left out", "not compile"}) {
    if (L.find(Word) != std::string::npos) {
      return true;
    }
  }
  return false;
}

bool TDeveloperConsole::KeyDown(uint16_t Key) {
  // The toggle is taken whether the line is open or closed, so the game never sees that key.
  if (Key == VK_OEM_3) {
    FOpen = !FOpen;
    return true;
  }
  if (!FOpen) {
    return false;
  }
  switch (Key) {
  case VK_ESCAPE:
    FOpen = false;
    break;
  case VK_RETURN:
    Evaluate();
    break;
  case VK_BACK:
    PopBackUTF8(FInput);
    break;
  // FRecalled walks back from FHistory.size(); with two lines typed, Up shows the second, then the
  // first, then stops at 0; Down steps forward, and past the newest it gives an empty input.
  case VK_UP:
    if (FRecalled > 0) {
      FInput = FHistory[--FRecalled];
    }
    break;
  case VK_DOWN:
    if (FRecalled < FHistory.size()) {
      ++FRecalled;
      FInput = FRecalled < FHistory.size() ? FHistory[FRecalled] : std::string();
    }
    break;
  default:
    break;
  }
  return true; // while the line is open the game gets no keys
}

bool TDeveloperConsole::KeyPress(char32_t Key) {
  // The character the toggle key types is swallowed as well, so it reaches neither the game nor
  // the input.
  if (Key == U'`') {
    return true; // the key that opens and closes the line
  }
  if (!FOpen) {
    return false;
  }
  // Control characters and DEL are dropped; Enter and Backspace act through KeyDown.
  if (Key >= 32 && Key != 127) {
    AppendUTF8(FInput, Key);
  }
  return true;
}

void TDeveloperConsole::Evaluate() {
  // The input is cleared even for a blank line, which is not kept in the history.
  const std::string Line = Trim(FInput);
  FInput.clear();
  if (Line.empty()) {
    return;
  }
  FHistory.push_back(Line);
  // Recall starts again past the end, so the next Up shows this line.
  FRecalled = FHistory.size();
  const std::string Answer = FEvaluate ? FEvaluate(Line) : std::string("(no script engine)");
  AddLine("> " + Line);
  AddLine(Answer);
  // The log keeps what was typed and what it gave, beside the game's own lines.
  std::fprintf(stderr, "console: > %s\nconsole: %s\n", Line.c_str(), Answer.c_str());
}

void TDeveloperConsole::Draw(TGFont* Font, float ScreenWidth) const {
  // Nothing is drawn when the line is closed and there is nothing to show.
  if (!Font || !GD || (FLines.empty() && !FOpen)) {
    return;
  }
  const float LineHeight = std::max(1.0f, Font->Height());
  const size_t Count = FLines.size() + (FOpen ? 1 : 0);
  // Example: three lines with the input line open and a 16-pixel font give 4 × 16 + 8 = 72 pixels
  // of backdrop.
  const float H = LineHeight * static_cast<float>(Count) + 8;
  // The world matrix is reset so the overlay is placed in screen coordinates whatever was drawn
  // before.
  GD->SetMatrixByType(mWorld, MatIdentity);
  GD->DrawRect(TGColor(0xC0101418), 0, 0, ScreenWidth, H);
  float Y = 4;
  for (const std::string& Line : FLines) {
    Font->DrawString(Line, 6, Y, 0, 0);
    Y += LineHeight;
  }
  if (FOpen) {
    Font->DrawString("` " + FInput + "_", 6, Y, 0, 0);
  }
}

// --- The running application's console ----------------------------------------------------------

namespace {

std::unique_ptr<TDeveloperConsole> Console;
std::unique_ptr<TDirectoryWatcher> ContentWatcher;
// -1 means no loop hook is installed.
int WatchHook = -1;

// A location file changed under the running game: it is read again, the profile's copy of it
// dropped (pictures, sounds and windows the resource library reads again itself).
void ReadChangedLocations() {
  if (!ContentWatcher || !Console) {
    return;
  }
  std::vector<std::string> Changed;
  // A file named twice in one batch is read once; removed files and any extension other than .loc,
  // in any letter case, are ignored.
  for (const TWatchEvent& E : ContentWatcher->TakeChanges()) {
    const std::string Name = FixURLSlashes(E.Name);
    if (E.Kind != TWatchEvent::wkRemoved && SameText(ExtractFileExt(Name), ".loc") &&
        std::find(Changed.begin(), Changed.end(), Name) == Changed.end()) {
      Changed.push_back(Name);
      const std::string Line =
          Name + " changed: read again (the profile's progress there starts afresh)";
      Console->AddLine(Line);
      std::fprintf(stderr, "console: %s\n", Line.c_str());
    }
  }
  if (!Changed.empty()) {
    TLoadingScreen::ReadLocationsAgain(Changed);
  }
}

// ":reload Harbour.loc" (or ":reload" for the location played): the location is read again from
// the game's files, as when its file changes.
std::string ReloadCommand(const std::string& Argument) {
  // The argument is what follows ":reload"; an empty one means the location the current player is
  // in.
  std::string URL = Trim(Argument);
  if (URL.empty()) {
    if (!CurrentPlayer || !CurrentPlayer->Loaded()) {
      return "error: no location is played; name one (:reload Harbour.loc)";
    }
    URL = CurrentPlayer->LocationURL();
  }
  if (!App) {
    return "error: no game data";
  }
  for (const std::string& Name : FindLocationFiles(App->ResourceLib())) {
    // Names are compared without regard to case, and the location is read again under "loc\\" with
    // the file's own spelling.
    if (SameText(Name, URL)) {
      TLoadingScreen::ReadLocationsAgain({"loc\\" + Name});
      return "loc\\" + Name + " is read again";
    }
  }
  return "error: the game has no location " + URL;
}

// A script line's value as text, or the error it raised.
std::string EvaluateInGame(const std::string& Line) {
  // ":reload" must stand alone or be followed by a space; anything else goes to the script engine.
  if (Line == ":reload" || Line.starts_with(":reload ")) {
    return ReloadCommand(Line.substr(7));
  }
  if (!ScriptProcessor) {
    return "(no script engine)";
  }
  // An error is this line's only when the engine's last error text differs from the one before the
  // call and is not empty.
  const std::string ErrorBefore = ScriptProcessor->LastScriptError();
  TGVariant Result;
  ScriptProcessor->Eval(Line, Result);
  if (ScriptProcessor->LastScriptError() != ErrorBefore &&
      !ScriptProcessor->LastScriptError().empty()) {
    return "error: " + ScriptProcessor->LastScriptError();
  }
  return "= " + (Result.IsEmpty() ? std::string("undefined") : Result.ToString());
}

} // namespace

void InstallDeveloperConsole() {
  // Without an application, or when a console is already installed, nothing happens.
  if (!App || Console) {
    return;
  }
  Console = std::make_unique<TDeveloperConsole>(&EvaluateInGame);
  TScriptProcessor::SetErrorReporter([](const std::string& Caption, const std::string& Text) {
    std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Text.c_str());
    if (Console) {
      Console->AddLine(Caption + ": " + Text);
    }
  });
  SetODSListener([](const std::string& Line) {
    if (Console && TDeveloperConsole::NamesAMistake(Line)) {
      Console->AddLine(Line);
    }
  });
  App->OnKeyDownFilter = [](uint16_t Key) { return Console && Console->KeyDown(Key); };
  App->OnKeyPressFilter = [](char32_t Key) { return Console && Console->KeyPress(Key); };
  // The overlay drawn before is kept and called first, so the console draws over it.
  auto Previous = App->OnDrawOverlay;
  App->OnDrawOverlay = [Previous](TGFont* Font) {
    if (Previous) {
      Previous(Font);
    }
    if (Console && App) {
      Console->Draw(Font, static_cast<float>(App->ScreenSize().X));
    }
  };
  // Pictures, sounds and windows read from a folder are read again when their files change.
  TGResourceLibrary* Library = App->ResourceLib();
  TGFileSystem* FS = Library ? Library->FileSystem() : nullptr;
  // Only a folder file system is watched, since only its files can change while the game runs.
  if (FS && FS->InheritsFrom(TGNativeFileSystem::StaticClass())) {
    try {
      Library->SetAllowHotLoad(true);
      ContentWatcher = std::make_unique<TDirectoryWatcher>(FS->Location());
      if (MessageLoop) {
        WatchHook = MessageLoop->AddLoopHook(&ReadChangedLocations);
      }
    } catch (const std::exception& E) {
      // A watcher that cannot start is reported on the console; the rest of the console stays
      // installed.
      Console->AddLine("Changed files are not read again: " + std::string(E.what()));
    }
  }
  Console->AddLine("Developer console: ` opens the script line (:reload reads a location again)");
}

void UninstallDeveloperConsole() {
  // The hook is removed before the watcher is freed.
  if (WatchHook >= 0 && MessageLoop) {
    MessageLoop->RemoveLoopHook(WatchHook);
  }
  WatchHook = -1;
  ContentWatcher.reset();
  SetODSListener(nullptr);
  if (App) {
    App->OnKeyDownFilter = nullptr;
    App->OnKeyPressFilter = nullptr;
  }
  Console.reset();
}
