/*
 * Keeps, for each screen pixel, which placed piece a click would find there, so the composer can
 * measure how much of each piece shows. Pixels come from ForEachHitPixel, which follows the game's
 * hit test. Add gives each pixel of a new piece to whichever of it and the current owner is drawn
 * later and updates the shown counts, while Takes, HiddenBehind and CoversCentre ask what a
 * candidate piece would change without adding it. Area counts every hit pixel, on the screen or
 * not, so pixels off the screen never count as shown.
 */
#include "USceneLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

constexpr int32_t CHitAlpha = 10;
constexpr double CPi = 3.14159265358979323846;

// Visits every pixel (X, Y) of the rectangle Left..Right, Top..Bottom where a click finds the
// piece as the game's sprite hit test finds it: the pixel's middle, turned back into the
// picture, inside the rectangle's open interior, the picture's pixel at the coordinates rounded
// up, of alpha 10 or more. (So the picture's first column and row are never found.)
template <typename TVisit>
void ForEachHitPixel(const TScenePiece& Piece, int32_t Left, int32_t Top, int32_t Right,
                     int32_t Bottom, TVisit Visit) {
  const TArtPicture& P = *Piece.Picture;
  const TTurnedBox Box =
      TurnedBox(static_cast<float>(P.Width()), static_cast<float>(P.Height()), Piece.Angle);
  const double A = Piece.Angle * CPi / 180.0;
  const double C = std::cos(A), S = std::sin(A);
  // The scan is limited to the turned box, offset by the piece's place and clipped to the caller's
  // rectangle; floor and ceil widen it to whole pixels.
  const int32_t X0 = std::max(Left, static_cast<int32_t>(std::floor(Piece.Left + Box.MinX)));
  const int32_t Y0 = std::max(Top, static_cast<int32_t>(std::floor(Piece.Top + Box.MinY)));
  const int32_t X1 = std::min(Right, static_cast<int32_t>(std::ceil(Piece.Left + Box.MaxX)));
  const int32_t Y1 = std::min(Bottom, static_cast<int32_t>(std::ceil(Piece.Top + Box.MaxY)));
  for (int32_t Y = Y0; Y <= Y1; ++Y) {
    for (int32_t X = X0; X <= X1; ++X) {
      const double DX = X + 0.5 - Piece.Left, DY = Y + 0.5 - Piece.Top;
      // This turns the pixel's middle back by the piece's angle about its unturned top-left
      // corner, the inverse of the turn TurnedBox applies.
      const double U = DX * C + DY * S, V = -DX * S + DY * C;
      if (U <= 0 || V <= 0 || U >= P.Width() || V >= P.Height()) {
        continue;
      }
      // Column PX covers U in (PX-1, PX]: for a picture 3 wide, U in (0,1] reads column 1, (1,2]
      // reads column 2, and (2,3) gives 3, which the width check drops, so the last strip one
      // pixel wide is never found either.
      const auto PX = static_cast<int32_t>(std::ceil(U));
      const auto PY = static_cast<int32_t>(std::ceil(V));
      if (PX < P.Width() && PY < P.Height() && P.Pixel(PX, PY).A >= CHitAlpha) {
        Visit(X, Y);
      }
    }
  }
}

} // namespace

// Turns the four corners about (0,0), the unturned top-left, and keeps their extremes; at 90
// degrees a W by H picture spans X from -H to 0 and Y from 0 to W relative to its Left and Top.
TTurnedBox TurnedBox(float Width, float Height, float Angle) {
  const double A = Angle * CPi / 180.0;
  const double C = std::cos(A), S = std::sin(A);
  TTurnedBox Box;
  for (const auto& [X, Y] :
       {std::pair<double, double>{0, 0}, {Width, 0}, {0, Height}, {Width, Height}}) {
    const auto TX = static_cast<float>(X * C - Y * S);
    const auto TY = static_cast<float>(X * S + Y * C);
    Box.MinX = std::min(Box.MinX, TX);
    Box.MaxX = std::max(Box.MaxX, TX);
    Box.MinY = std::min(Box.MinY, TY);
    Box.MaxY = std::max(Box.MaxY, TY);
  }
  return Box;
}

// FOwner holds, for each screen pixel in row-major order, the index of the piece a click finds
// there, or -1 for none.
TSceneLayout::TSceneLayout(int32_t AWidth, int32_t AHeight)
    : FWidth(AWidth)
    , FHeight(AHeight)
    , FOwner(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight), -1) {}

// Screen pixels are stored as Y*width+X, visited row by row and left to right, so the mask comes
// out in ascending order, which CoversCentre's binary search relies on.
TPieceMask TSceneLayout::Mask(const TScenePiece& Piece) const {
  TPieceMask Mask;
  ForEachHitPixel(Piece, 0, 0, FWidth - 1, FHeight - 1,
                  [&Mask, this](int32_t X, int32_t Y) { Mask.push_back(Y * FWidth + X); });
  return Mask;
}

// The rectangle is wide enough never to clip, so this counts hit pixels off the screen too.
int32_t TSceneLayout::Reach(const TScenePiece& Piece) {
  int32_t N = 0;
  ForEachHitPixel(Piece, INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2,
                  [&N](int32_t, int32_t) { ++N; });
  return N;
}

// The area is taken before the piece is stored; a pixel goes to the new piece only when it is free
// or its owner is drawn before the new one, and the displaced owner loses one shown pixel.
int32_t TSceneLayout::Add(TScenePiece Piece) {
  const auto Index = static_cast<int32_t>(FPieces.size());
  const TPieceMask M = Mask(Piece);
  FArea.push_back(Reach(Piece));
  FShown.push_back(0);
  FPieces.push_back(std::move(Piece));
  const TScenePiece& New = FPieces.back();
  for (const int32_t Pixel : M) {
    int32_t& Owner = FOwner[static_cast<size_t>(Pixel)];
    if (Owner < 0 || FPieces[static_cast<size_t>(Owner)].DrawnBefore(New)) {
      if (Owner >= 0) {
        --FShown[static_cast<size_t>(Owner)];
      }
      Owner = Index;
      ++FShown.back();
    }
  }
  return Index;
}

double TSceneLayout::ShownShare(int32_t Index) const {
  // A piece with no hit pixels reports 0 rather than dividing by zero.
  const int32_t A = Area(Index);
  return A > 0 ? double(Shown(Index)) / A : 0;
}

// Counts, per existing piece and indexed like the pieces, how many pixels adding Piece with Mask
// would take from it, without changing the layout.
std::vector<int32_t> TSceneLayout::Takes(const TScenePiece& Piece, const TPieceMask& Mask) const {
  std::vector<int32_t> Taken(FPieces.size(), 0);
  for (const int32_t Pixel : Mask) {
    const int32_t Owner = FOwner[static_cast<size_t>(Pixel)];
    if (Owner >= 0 && FPieces[static_cast<size_t>(Owner)].DrawnBefore(Piece)) {
      ++Taken[static_cast<size_t>(Owner)];
    }
  }
  return Taken;
}

// Counts Mask's pixels owned by pieces drawn after Piece, which would not show if it were added.
int32_t TSceneLayout::HiddenBehind(const TScenePiece& Piece, const TPieceMask& Mask) const {
  int32_t Hidden = 0;
  for (const int32_t Pixel : Mask) {
    const int32_t Owner = FOwner[static_cast<size_t>(Pixel)];
    Hidden += Owner >= 0 && Piece.DrawnBefore(FPieces[static_cast<size_t>(Owner)]);
  }
  return Hidden;
}

// The middle of the unturned picture, turned about its top-left as in TurnedBox; a 40 by 20
// picture at angle 0 placed at 100, 50 gives pixel 120, 60, and a middle off the screen gives -1.
int32_t TSceneLayout::Centre(const TScenePiece& Piece) const {
  const double A = Piece.Angle * CPi / 180.0;
  const double HalfW = Piece.Picture->Width() / 2.0, HalfH = Piece.Picture->Height() / 2.0;
  const auto X =
      static_cast<int32_t>(std::floor(Piece.Left + HalfW * std::cos(A) - HalfH * std::sin(A)));
  const auto Y =
      static_cast<int32_t>(std::floor(Piece.Top + HalfW * std::sin(A) + HalfH * std::cos(A)));
  return X < 0 || Y < 0 || X >= FWidth || Y >= FHeight ? -1 : Y * FWidth + X;
}

TPieceMask TSceneLayout::Middle(const TScenePiece& Piece) const {
  TPieceMask Pixels;
  const int32_t C = Centre(Piece);
  if (C < 0) {
    return Pixels;
  }
  // The pixel of the middle and those around it: a click there, at whole pixels or between
  // them, lands on one of them.
  for (int32_t DY = -1; DY <= 1; ++DY) {
    for (int32_t DX = -1; DX <= 1; ++DX) {
      const int32_t X = C % FWidth + DX, Y = C / FWidth + DY;
      if (X >= 0 && Y >= 0 && X < FWidth && Y < FHeight) {
        Pixels.push_back(Y * FWidth + X);
      }
    }
  }
  return Pixels;
}

bool TSceneLayout::CoversCentre(const TScenePiece& Piece, const TPieceMask& Mask,
                                int32_t Index) const {
  const TScenePiece& Other = FPieces[static_cast<size_t>(Index)];
  if (!Other.DrawnBefore(Piece)) {
    return false;
  }
  for (const int32_t Pixel : Middle(Other)) {
    if (FOwner[static_cast<size_t>(Pixel)] == Index &&
        std::binary_search(Mask.begin(), Mask.end(), Pixel)) {
      return true;
    }
  }
  return false;
}
