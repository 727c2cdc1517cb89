// The player's display settings, kept per user in a small text file of the settings folder
// ($XDG_CONFIG_HOME/<company>/<product>/display.conf): how the picture is scaled into the window,
// with which filter, and the window's size. Full screen and wide screen belong to the profile.
//
//   # comments and blank lines are kept out of the way
//   scale = fit          fit | integer
//   filter = linear      linear | nearest
//   window = 1600x1200   the window's size; left out: the largest whole multiple that fits
//   maximized = no       yes | no
#pragma once

#include "graphics/UGViewScaling.h"

#include <string>
#include <string_view>
#include <vector>

struct TGDisplaySettings {
  TGScaleMode Scale = TGScaleMode::Fit;
  TGScaleFilter Filter = TGScaleFilter::Linear;
  int WindowWidth = 0; // 0 × 0: chosen from the desktop
  int WindowHeight = 0;
  bool Maximized = false;

  friend bool operator==(const TGDisplaySettings&, const TGDisplaySettings&) = default;

  // Where the file of a product lives.
  static std::string FileName(const std::string& Company, const std::string& Product);

  // The settings of a text; what a line does not say keeps its default. A line that cannot be
  // understood is skipped and told in Problems as "Source:line: what is wrong".
  static TGDisplaySettings FromText(std::string_view Text, const std::string& Source,
                                    std::vector<std::string>& Problems);
  std::string ToText() const;

  // The file's settings: the defaults when it does not exist, and when it cannot be read (told
  // in Problems).
  static TGDisplaySettings Load(const std::string& FileName, std::vector<std::string>& Problems);
  // Writes the file (and its folders) so that a crash or a full disk leaves the old one or the
  // new one; false, with the reason in Failure, when it cannot.
  bool Save(const std::string& FileName, std::string& Failure) const;
};

// "WIDTHxHEIGHT", each from 1 to 16384 ("1600x1200"); false otherwise.
bool ParseWindowSize(std::string_view Text, int& Width, int& Height);
