/*
 * Parses and names the two scale settings, and works out where the logical picture lands in a
 * drawable and how positions map between the two. PictureRect chooses the rectangle: a centred
 * whole multiple, the whole drawable when stretched, or the largest centred fit with proportions
 * kept. SharpAt, DrawableToLogical and LogicalToDrawable all take that same rectangle, so callers
 * pass them what PictureRect returned for the same sizes. WholeMultipleThatFits stands apart and
 * only sizes a first window.
 */
#include "graphics/UGViewScaling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

bool ParseScaleMode(std::string_view Text, TGScaleMode& Value) {
  if (Text == "fit") {
    Value = TGScaleMode::Fit;
  } else if (Text == "integer") {
    Value = TGScaleMode::Integer;
  } else {
    return false;
  }
  return true;
}

bool ParseScaleFilter(std::string_view Text, TGScaleFilter& Value) {
  if (Text == "linear") {
    Value = TGScaleFilter::Linear;
  } else if (Text == "nearest") {
    Value = TGScaleFilter::Nearest;
  } else {
    return false;
  }
  return true;
}

// Any value other than Integer is named "fit", so an unknown value reads back as the default mode.
std::string ScaleModeName(TGScaleMode Value) {
  return Value == TGScaleMode::Integer ? "integer" : "fit";
}

std::string ScaleFilterName(TGScaleFilter Value) {
  return Value == TGScaleFilter::Nearest ? "nearest" : "linear";
}

namespace {

// The surplus is halved with the remainder going right and below: a 1000 × 700 drawable and an 800
// × 600 picture give (100, 50, 900, 650). Callers only pass sizes that fit, so the surplus is
// never negative.
TGRect Centred(TGPoint Drawable, int64_t W, int64_t H) {
  const auto Left = static_cast<int32_t>((Drawable.X - W) / 2);
  const auto Top = static_cast<int32_t>((Drawable.Y - H) / 2);
  return TGRect{Left, Top, Left + static_cast<int32_t>(W), Top + static_cast<int32_t>(H)};
}

} // namespace

TGRect TGViewScaling::PictureRect(TGPoint Drawable, TGPoint Logical) const {
  if (Drawable.X <= 0 || Drawable.Y <= 0 || Logical.X <= 0 || Logical.Y <= 0) {
    return {};
  }
  if (Mode == TGScaleMode::Integer) {
    // A 1920 × 1080 drawable at 800 × 600 gives min(2, 1) = 1, so the picture stays 800 × 600 and
    // is centred. The smaller axis sets the multiple.
    const int32_t K = std::min(Drawable.X / Logical.X, Drawable.Y / Logical.Y);
    if (K >= 1) {
      return Centred(Drawable, int64_t{Logical.X} * K, int64_t{Logical.Y} * K);
    }
    // Smaller than the logical screen: no whole multiple fits, the picture is fitted.
  } else if (Stretch) {
    return TGRect{0, 0, Drawable.X, Drawable.Y};
  }
  int64_t W = Drawable.X;
  int64_t H = Drawable.Y;
  // The aspect ratios are compared by cross-multiplying in 64 bits, with no division: 1920 × 600 >
  // 1080 × 800, so the drawable is wider and W becomes 1080 × 800 / 600 = 1440, giving (240, 0,
  // 1680, 1080). The floor of 1 keeps extreme shapes from collapsing to nothing.
  if (W * Logical.Y > H * Logical.X) {
    W = std::max<int64_t>(1, H * Logical.X / Logical.Y);
  } else {
    H = std::max<int64_t>(1, W * Logical.Y / Logical.X);
  }
  return Centred(Drawable, W, H);
}

bool TGViewScaling::SharpAt(const TGRect& Picture, TGPoint Logical) const {
  if (Filter == TGScaleFilter::Nearest) {
    return true;
  }
  const int32_t W = Picture.Right - Picture.Left;
  const int32_t H = Picture.Bottom - Picture.Top;
  // Both sides must be exact multiples by the same factor. 1600 × 1200 at 800 × 600 is sharp, but
  // 1440 × 1080 is not, because 1440 % 800 ≠ 0. The check W >= Logical.X rules out a zero width,
  // which would pass the modulo test.
  if (Logical.X <= 0 || Logical.Y <= 0 || W % Logical.X != 0 || H % Logical.Y != 0) {
    return false;
  }
  return W / Logical.X == H / Logical.Y && W >= Logical.X;
}

TGPoint DrawableToLogical(float X, float Y, const TGRect& Picture, TGPoint Logical, bool Clamp) {
  const float W = static_cast<float>(Picture.Right - Picture.Left);
  const float H = static_cast<float>(Picture.Bottom - Picture.Top);
  if (W <= 0 || H <= 0) {
    return TGPoint{static_cast<int32_t>(std::floor(X)), static_cast<int32_t>(std::floor(Y))};
  }
  // In doubles: a 4K drawable times the logical width loses whole pixels in floats.
  const double LX =
      std::floor((static_cast<double>(X) - Picture.Left) * Logical.X / static_cast<double>(W));
  const double LY =
      std::floor((static_cast<double>(Y) - Picture.Top) * Logical.Y / static_cast<double>(H));
  // The ±1e9 clamp keeps the double-to-int conversion within int32 for positions far outside the
  // picture. With the picture (240, 0, 1680, 1080) at 800 wide, X = 960 maps to 720 × 800 / 1440 =
  // 400.
  TGPoint Result{static_cast<int32_t>(std::clamp(LX, -1e9, 1e9)),
                 static_cast<int32_t>(std::clamp(LY, -1e9, 1e9))};
  if (Clamp) {
    Result.X = std::clamp(Result.X, 0, Logical.X - 1);
    Result.Y = std::clamp(Result.Y, 0, Logical.Y - 1);
  }
  return Result;
}

TGFlatVector LogicalToDrawable(TGPoint Pos, const TGRect& Picture, TGPoint Logical) {
  if (Logical.X <= 0 || Logical.Y <= 0) {
    return TGFlatVector{static_cast<float>(Pos.X), static_cast<float>(Pos.Y)};
  }
  // This is the inverse of DrawableToLogical aimed at the pixel centre: pixel 400 with SX = 1.8
  // lands at 240 + 400.5 × 1.8 = 960.9, which floors back to 400.
  const double SX = static_cast<double>(Picture.Right - Picture.Left) / Logical.X;
  const double SY = static_cast<double>(Picture.Bottom - Picture.Top) / Logical.Y;
  return TGFlatVector{static_cast<float>(Picture.Left + (Pos.X + 0.5) * SX),
                      static_cast<float>(Picture.Top + (Pos.Y + 0.5) * SY)};
}

int WholeMultipleThatFits(TGPoint Room, TGPoint Logical) {
  if (Logical.X <= 0 || Logical.Y <= 0) {
    return 1;
  }
  // The room is cut to nine tenths before dividing. 1920 × 1080 at 800 × 600 gives min(17280 /
  // 8000, 9720 / 6000) = min(2, 1) = 1, and the result is kept within 1..64.
  const int64_t K = std::min(int64_t{Room.X} * 9 / (int64_t{Logical.X} * 10),
                             int64_t{Room.Y} * 9 / (int64_t{Logical.Y} * 10));
  return static_cast<int>(std::clamp<int64_t>(K, 1, 64));
}
