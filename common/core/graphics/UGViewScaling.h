// How the logical screen (the back buffer every window draws into, 800 × 600 for the game) is
// shown in a window of any size: scaled to fit with its proportions kept and bars around it, by
// whole multiples only, or stretched over the whole screen; and the way back from a window
// position to a logical one. Pure arithmetic, shared by the device's present, the mouse and the
// first window's size.
#pragma once

#include "base/UGTypes.h"

#include <string>
#include <string_view>

enum class TGScaleMode {
  Fit,     // as large as fits, proportions kept
  Integer, // the largest whole multiple that fits (scaled down to fit below 1×)
};

enum class TGScaleFilter {
  Linear,  // smooth
  Nearest, // square pixels
};

// "fit", "integer", "linear", "nearest"; false for anything else (Value unchanged).
bool ParseScaleMode(std::string_view Text, TGScaleMode& Value);
bool ParseScaleFilter(std::string_view Text, TGScaleFilter& Value);
std::string ScaleModeName(TGScaleMode Value);
std::string ScaleFilterName(TGScaleFilter Value);

struct TGViewScaling {
  TGScaleMode Mode = TGScaleMode::Fit;
  TGScaleFilter Filter = TGScaleFilter::Linear;
  // Fills the whole drawable, proportions lost, as a display switched to the logical size did
  // on a screen of another shape. Only in Fit mode: whole multiples stay whole.
  bool Stretch = false;

  friend bool operator==(const TGViewScaling&, const TGViewScaling&) = default;

  // Where a Logical-sized picture goes in a drawable of the given size (pixels); the rest is
  // bars. An empty drawable or picture gives an empty rectangle.
  TGRect PictureRect(TGPoint Drawable, TGPoint Logical) const;
  // Whether the picture is shown with square pixels: asked for, or exactly a whole multiple
  // (smoothing an exact multiple only blurs its edges).
  bool SharpAt(const TGRect& Picture, TGPoint Logical) const;
};

// A drawable pixel position (fractions allowed) to the logical pixel under it. With Clamp the
// result lies on the logical screen even over the bars.
TGPoint DrawableToLogical(float X, float Y, const TGRect& Picture, TGPoint Logical, bool Clamp);
// The centre of a logical pixel in drawable pixels.
TGFlatVector LogicalToDrawable(TGPoint Pos, const TGRect& Picture, TGPoint Logical);

// The largest whole multiple (at least 1) of Logical that fits into Room with a margin of a
// tenth on each axis, for the size of a first window.
int WholeMultipleThatFits(TGPoint Room, TGPoint Logical);
