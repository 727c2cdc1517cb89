// The developer's console (--developer): the diagnostics that name a mistake (script errors,
// files that cannot be read or loaded) shown over the game as they happen, and a line that
// evaluates a script against the running game. ` opens and closes the line; Enter evaluates it
// and shows the result under it, Up and Down go through the lines typed before, Esc closes it.
// While the line is open the game gets no keys. The keys come through the application after the
// recorder, so a recorded run with the console replays with it. A location whose file changes,
// or that ":reload NAME.loc" names, is read again from the game's files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class TGFont;

class TDeveloperConsole {
public:
  // Evaluates a script line and gives the text to show for it (its value, or why it failed).
  using TEvaluator = std::function<std::string(const std::string& Line)>;
  static constexpr size_t CMaxLines = 12;

  explicit TDeveloperConsole(TEvaluator Evaluate);

  // A line to show (the oldest go once there are more than CMaxLines).
  void AddLine(std::string Line);
  // Whether a diagnostic line names a mistake and belongs on the screen.
  static bool NamesAMistake(const std::string& Line);
  // The keys, as the application hands them on: true when the console took the key.
  bool KeyDown(uint16_t Key);
  bool KeyPress(char32_t Key);

  bool IsOpen() const { return FOpen; }
  const std::deque<std::string>& Lines() const { return FLines; }
  const std::string& Input() const { return FInput; }
  // Draws the lines (and the input line when open) across the top of the screen.
  void Draw(TGFont* Font, float ScreenWidth) const;

private:
  void Evaluate();

  TEvaluator FEvaluate;
  std::deque<std::string> FLines;
  std::string FInput;
  bool FOpen = false;
  std::vector<std::string> FHistory;
  size_t FRecalled = 0; // FHistory.size(): a new line
};

// Starts the console over the running application: the script engine's errors and the
// diagnostics that name a mistake go to it (as well as to standard error), its keys and its
// drawing go through the application, and resources and locations read from a folder are read
// again when their files change. Nothing happens without an application.
void InstallDeveloperConsole();
void UninstallDeveloperConsole();
