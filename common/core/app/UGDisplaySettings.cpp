/*
 * Reads and writes the display settings file as "key = value" lines. FromText cuts the text into
 * trimmed lines, skips blank and # lines, and hands each pair to TakeLine, which parses into the
 * one field the key names and returns a reason, empty on success. A reason is stored with the
 * source name and line number and the line is skipped, so a bad value leaves the default or an
 * earlier line's value. ToText writes the same keys back, Load falls back to the defaults, and
 * Save writes through WriteFileDurably.
 */
#include "app/UGDisplaySettings.h"

#include "io/UGFileUtils.h"

#include <charconv>
#include <exception>

namespace {

// The largest width or height ParseWindowSize accepts, the 16384 that TakeLine's message names.
constexpr int CLargestWindow = 16384;

std::string_view Trimmed(std::string_view Text) {
  // Only spaces, tabs and carriage returns are trimmed, so a CRLF line leaves no \r in the value;
  // an all-blank text gives an empty view.
  const size_t First = Text.find_first_not_of(" \t\r");
  if (First == std::string_view::npos) {
    return {};
  }
  const size_t Last = Text.find_last_not_of(" \t\r");
  return Text.substr(First, Last - First + 1);
}

bool ParseNumber(std::string_view Text, int& Value) {
  const char* End = Text.data() + Text.size();
  const auto [Ptr, Error] = std::from_chars(Text.data(), End, Value);
  // The number must fill the whole text: "12px" stops at 'p' and fails, an empty text fails, and a
  // value beyond int fails as out of range.
  return Error == std::errc() && Ptr == End;
}

bool ParseYesNo(std::string_view Text, bool& Value) {
  // Matching is exact and case-sensitive: "Yes" is refused.
  if (Text == "yes" || Text == "true" || Text == "1") {
    Value = true;
  } else if (Text == "no" || Text == "false" || Text == "0") {
    Value = false;
  } else {
    return false;
  }
  return true;
}

// One "key = value" line into Settings; the reason when it cannot be taken.
std::string TakeLine(std::string_view Key, std::string_view Value, TGDisplaySettings& Settings) {
  const std::string Shown(Value);
  if (Key == "scale") {
    return ParseScaleMode(Value, Settings.Scale) ? ""
                                                 : "scale is fit or integer, not \"" + Shown + "\"";
  }
  if (Key == "filter") {
    return ParseScaleFilter(Value, Settings.Filter)
               ? ""
               : "filter is linear or nearest, not \"" + Shown + "\"";
  }
  if (Key == "window") {
    return ParseWindowSize(Value, Settings.WindowWidth, Settings.WindowHeight)
               ? ""
               : "window is WIDTHxHEIGHT (1 to 16384 each), not \"" + Shown + "\"";
  }
  if (Key == "maximized") {
    return ParseYesNo(Value, Settings.Maximized) ? ""
                                                 : "maximized is yes or no, not \"" + Shown + "\"";
  }
  // An unknown key is reported and changes no field.
  return "unknown setting \"" + std::string(Key) + "\"";
}

} // namespace

bool ParseWindowSize(std::string_view Text, int& Width, int& Height) {
  // The first 'x' splits: "1600x1200" gives 1600 and 1200, "1600X1200" has no 'x', and "1600 x
  // 1200" fails because "1600 " does not parse whole; "-5x10" parses but fails the W < 1 test.
  const size_t X = Text.find('x');
  int W = 0;
  int H = 0;
  if (X == std::string_view::npos || !ParseNumber(Text.substr(0, X), W) ||
      !ParseNumber(Text.substr(X + 1), H) || W < 1 || H < 1 || W > CLargestWindow ||
      H > CLargestWindow) {
    return false;
  }
  // The outputs are written only on success, so a rejected line keeps the earlier size.
  Width = W;
  Height = H;
  return true;
}

std::string TGDisplaySettings::FileName(const std::string& Company, const std::string& Product) {
  return GetUserConfigFolder() + "/" + Company + "/" + Product + "/display.conf";
}

TGDisplaySettings TGDisplaySettings::FromText(std::string_view Text, const std::string& Source,
                                              std::vector<std::string>& Problems) {
  TGDisplaySettings Settings;
  int LineNumber = 0;
  while (!Text.empty()) {
    const size_t End = Text.find('\n');
    const std::string_view Line =
        Trimmed(Text.substr(0, End == std::string_view::npos ? Text.size() : End));
    // Consumes the line and its '\n'; a last line without '\n' takes the rest and the loop ends.
    Text.remove_prefix(End == std::string_view::npos ? Text.size() : End + 1);
    // Blank and comment lines are counted too, so reported numbers match the file's lines.
    ++LineNumber;
    if (Line.empty() || Line.front() == '#') {
      continue;
    }
    // Only the first '=' splits, so a value may itself contain '='.
    const size_t Equals = Line.find('=');
    const std::string Problem =
        Equals == std::string_view::npos
            ? std::string("a setting is \"name = value\"")
            : TakeLine(Trimmed(Line.substr(0, Equals)), Trimmed(Line.substr(Equals + 1)), Settings);
    if (!Problem.empty()) {
      Problems.push_back(Source + ":" + std::to_string(LineNumber) + ": " + Problem);
    }
  }
  return Settings;
}

std::string TGDisplaySettings::ToText() const {
  std::string Text =
      "# How the game is shown. Written by the game when its window changes; the switches\n"
      "# --scale, --filter and --window override it for one run.\n"
      "# scale: fit (as large as fits, proportions kept) or integer (whole multiples only)\n"
      "scale = " +
      ScaleModeName(Scale) +
      "\n"
      "# filter: linear (smooth) or nearest (square pixels)\n"
      "filter = " +
      ScaleFilterName(Filter) + "\n";
  // An unset size (0 × 0) is left out, so reading the text back keeps it unset.
  if (WindowWidth > 0 && WindowHeight > 0) {
    Text += "# window: the window's size, WIDTHxHEIGHT\n";
    Text += "window = " + std::to_string(WindowWidth) + "x" + std::to_string(WindowHeight) + "\n";
  }
  Text += "maximized = " + std::string(Maximized ? "yes" : "no") + "\n";
  return Text;
}

TGDisplaySettings TGDisplaySettings::Load(const std::string& FileName,
                                          std::vector<std::string>& Problems) {
  // A missing file is not a problem: nothing goes into Problems.
  if (!FileExists(FileName)) {
    return {};
  }
  std::string Text;
  try {
    Text = ReadFile(FileName);
  } catch (const std::exception& E) {
    Problems.push_back(FileName + ": " + E.what());
    return {};
  }
  return FromText(Text, FileName, Problems);
}

bool TGDisplaySettings::Save(const std::string& FileName, std::string& Failure) const {
  try {
    // The folder is made first; a failure of either step comes back as text instead of an
    // exception.
    if (!ForceDirectories(FolderOf(FileName))) {
      Failure = "Cannot create the folder " + FolderOf(FileName);
      return false;
    }
    WriteFileDurably(FileName, ToText());
  } catch (const std::exception& E) {
    Failure = E.what();
    return false;
  }
  return true;
}
