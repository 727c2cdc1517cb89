#include "USceneLayout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t CHitAlpha = 10;
constexpr double CPi = 3.14159265358979323846;

} // namespace

int32_t OpaquePixels(const TArtPicture& P) {
  int32_t N = 0;
  for (int32_t Y = 0; Y < P.Height(); ++Y) {
    const TGColor* Row = P.Row(Y);
    N += static_cast<int32_t>(
        std::count_if(Row, Row + P.Width(), [](TGColor C) { return C.A >= CHitAlpha; }));
  }
  return N;
}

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

TSceneLayout::TSceneLayout(int32_t AWidth, int32_t AHeight)
    : FWidth(AWidth)
    , FHeight(AHeight)
    , FOwner(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight), -1) {}

TPieceMask TSceneLayout::Mask(const TScenePiece& Piece) const {
  TPieceMask Mask;
  const TArtPicture& P = *Piece.Picture;
  const TTurnedBox Box =
      TurnedBox(static_cast<float>(P.Width()), static_cast<float>(P.Height()), Piece.Angle);
  const double A = Piece.Angle * CPi / 180.0;
  const double C = std::cos(A), S = std::sin(A);
  const int32_t X0 = std::max(0, static_cast<int32_t>(std::floor(Piece.Left + Box.MinX)));
  const int32_t Y0 = std::max(0, static_cast<int32_t>(std::floor(Piece.Top + Box.MinY)));
  const int32_t X1 = std::min(FWidth - 1, static_cast<int32_t>(std::ceil(Piece.Left + Box.MaxX)));
  const int32_t Y1 = std::min(FHeight - 1, static_cast<int32_t>(std::ceil(Piece.Top + Box.MaxY)));
  for (int32_t Y = Y0; Y <= Y1; ++Y) {
    for (int32_t X = X0; X <= X1; ++X) {
      // The pixel's middle, turned back into the picture.
      const double DX = X + 0.5 - Piece.Left, DY = Y + 0.5 - Piece.Top;
      const double U = DX * C + DY * S, V = -DX * S + DY * C;
      if (U < 0 || V < 0 || U >= P.Width() || V >= P.Height()) {
        continue;
      }
      if (P.Pixel(static_cast<int32_t>(U), static_cast<int32_t>(V)).A >= CHitAlpha) {
        Mask.push_back(Y * FWidth + X);
      }
    }
  }
  return Mask;
}

int32_t TSceneLayout::Add(TScenePiece Piece) {
  const auto Index = static_cast<int32_t>(FPieces.size());
  const TPieceMask M = Mask(Piece);
  FArea.push_back(OpaquePixels(*Piece.Picture));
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
  const int32_t A = Area(Index);
  return A > 0 ? double(Shown(Index)) / A : 0;
}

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
