// The logical screen shown in windows of every shape: where the picture goes, where the bars
// are, when it is sharp, and the way back from a window position to the logical pixel.
#include "graphics/UGViewScaling.h"

#include <gtest/gtest.h>

namespace {

constexpr TGPoint CLogical{800, 600};

TGRect Picture(TGScaleMode Mode, TGPoint Drawable, bool Stretch = false) {
  return TGViewScaling{Mode, TGScaleFilter::Linear, Stretch}.PictureRect(Drawable, CLogical);
}

} // namespace

TEST(ViewScaling, FitKeepsTheProportionsWithBarsOnEitherSide) {
  // Wider than 4:3: bars left and right (12.5 % each on 16:9).
  EXPECT_EQ(Picture(TGScaleMode::Fit, {1600, 900}), (TGRect{200, 0, 1400, 900}));
  // Taller: bars above and below.
  EXPECT_EQ(Picture(TGScaleMode::Fit, {800, 900}), (TGRect{0, 150, 800, 750}));
  EXPECT_EQ(Picture(TGScaleMode::Fit, {1024, 768}), (TGRect{0, 0, 1024, 768}));
  EXPECT_EQ(Picture(TGScaleMode::Fit, {400, 300}), (TGRect{0, 0, 400, 300}));
  // Stretched only when asked, in fit mode: whole multiples stay whole.
  EXPECT_EQ(Picture(TGScaleMode::Fit, {1600, 900}, true), (TGRect{0, 0, 1600, 900}));
  EXPECT_EQ(Picture(TGScaleMode::Integer, {1600, 900}, true), (TGRect{400, 150, 1200, 750}));
  // Nothing to show in: nothing shown.
  EXPECT_EQ(Picture(TGScaleMode::Fit, {0, 900}), TGRect{});
  EXPECT_EQ(Picture(TGScaleMode::Integer, {1600, -1}), TGRect{});
}

TEST(ViewScaling, IntegerModeTakesTheLargestWholeMultiple) {
  EXPECT_EQ(Picture(TGScaleMode::Integer, {1700, 1300}), (TGRect{50, 50, 1650, 1250}));
  EXPECT_EQ(Picture(TGScaleMode::Integer, {3840, 2160}), (TGRect{720, 180, 3120, 1980}));
  EXPECT_EQ(Picture(TGScaleMode::Integer, {1599, 1199}), (TGRect{399, 299, 1199, 899}));
  // Smaller than one logical screen: fitted, not cut.
  EXPECT_EQ(Picture(TGScaleMode::Integer, {640, 400}), (TGRect{53, 0, 586, 400}));
}

TEST(ViewScaling, SharpWhenAskedOrAtExactWholeMultiples) {
  const TGViewScaling Linear{TGScaleMode::Fit, TGScaleFilter::Linear, false};
  const TGViewScaling Nearest{TGScaleMode::Fit, TGScaleFilter::Nearest, false};
  EXPECT_TRUE(Linear.SharpAt(TGRect{0, 0, 800, 600}, CLogical));
  EXPECT_TRUE(Linear.SharpAt(TGRect{720, 180, 3120, 1980}, CLogical)); // 3x
  EXPECT_FALSE(Linear.SharpAt(TGRect{200, 0, 1400, 900}, CLogical));   // 1.5x
  EXPECT_FALSE(Linear.SharpAt(TGRect{0, 0, 1600, 600}, CLogical));     // 2x by 1x
  EXPECT_FALSE(Linear.SharpAt(TGRect{0, 0, 400, 300}, CLogical));      // halved
  EXPECT_TRUE(Nearest.SharpAt(TGRect{200, 0, 1400, 900}, CLogical));
}

TEST(ViewScaling, EveryLogicalPixelMapsBackToItself) {
  const TGRect Rects[] = {{0, 0, 800, 600},       {200, 0, 1400, 900}, {0, 150, 800, 750},
                          {720, 180, 3120, 1980}, {0, 0, 400, 300},    {0, 0, 1600, 900}};
  for (const TGRect& R : Rects) {
    for (int32_t Y = 0; Y < CLogical.Y; Y += 7) {
      for (int32_t X = 0; X < CLogical.X; X += 5) {
        const TGFlatVector P = LogicalToDrawable(TGPoint{X, Y}, R, CLogical);
        ASSERT_EQ(DrawableToLogical(P.X, P.Y, R, CLogical, false), (TGPoint{X, Y}))
            << R.Left << "," << R.Top << " " << R.Right << "," << R.Bottom;
      }
    }
  }
}

TEST(ViewScaling, PositionsOverTheBarsKeepToTheScreenWhenClamped) {
  const TGRect R{200, 0, 1400, 900};
  EXPECT_EQ(DrawableToLogical(100.5f, 450.5f, R, CLogical, true), (TGPoint{0, 300}));
  EXPECT_EQ(DrawableToLogical(1500.5f, 899.5f, R, CLogical, true), (TGPoint{799, 599}));
  EXPECT_EQ(DrawableToLogical(100.5f, 450.5f, R, CLogical, false), (TGPoint{-67, 300}));
  EXPECT_EQ(DrawableToLogical(200.0f, 0.0f, R, CLogical, false), (TGPoint{0, 0}));
  EXPECT_EQ(DrawableToLogical(1399.9f, 899.9f, R, CLogical, false), (TGPoint{799, 599}));
  // Without a picture positions pass unchanged.
  EXPECT_EQ(DrawableToLogical(12.7f, 3.2f, TGRect{}, CLogical, true), (TGPoint{12, 3}));
}

TEST(ViewScaling, FirstWindowIsTheLargestWholeMultipleThatFitsComfortably) {
  EXPECT_EQ(WholeMultipleThatFits({1920, 1050}, CLogical), 1);
  EXPECT_EQ(WholeMultipleThatFits({2560, 1400}, CLogical), 2);
  EXPECT_EQ(WholeMultipleThatFits({3840, 2100}, CLogical), 3);
  EXPECT_EQ(WholeMultipleThatFits({7680, 4300}, CLogical), 6);
  EXPECT_EQ(WholeMultipleThatFits({1600, 1200}, CLogical), 1); // no room left around 2x
  EXPECT_EQ(WholeMultipleThatFits({640, 480}, CLogical), 1);   // never below one
  EXPECT_EQ(WholeMultipleThatFits({0, 0}, CLogical), 1);
}

TEST(ViewScaling, NamesOfModesAndFilters) {
  TGScaleMode Mode = TGScaleMode::Fit;
  EXPECT_TRUE(ParseScaleMode("integer", Mode));
  EXPECT_EQ(Mode, TGScaleMode::Integer);
  EXPECT_FALSE(ParseScaleMode("Integer", Mode));
  EXPECT_FALSE(ParseScaleMode("", Mode));
  EXPECT_EQ(ScaleModeName(Mode), "integer");
  TGScaleFilter Filter = TGScaleFilter::Linear;
  EXPECT_TRUE(ParseScaleFilter("nearest", Filter));
  EXPECT_EQ(Filter, TGScaleFilter::Nearest);
  EXPECT_FALSE(ParseScaleFilter("cubic", Filter));
  EXPECT_EQ(ScaleFilterName(Filter), "nearest");
}
