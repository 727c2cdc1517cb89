// The screen of a composed scene as the engine's pixel hit test sees it: every piece (a picture
// turned about its top-left corner, as the game turns objects) covers the screen's pixels where
// its picture's alpha is 10 or more, and each pixel belongs to the piece drawn last over it.
// From that, how much of each piece shows, and what a candidate place for a new piece would
// take from the pieces it would stand over.
#pragma once

#include "UArtPicture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TScenePiece {
  std::string ID;
  std::shared_ptr<const TArtPicture> Picture;
  float Left = 0, Top = 0, Angle = 0;
  // The drawing order: by layer (0 before the composed block, 1 in it, 2 after it, 3 what the
  // game draws over the scene), then by
  // order (file position, or the bottom edge in the block).
  int32_t Layer = 0;
  double Order = 0;
  bool Listed = false;    // a thing to find: shown between MinShown and MaxShown
  bool Protected = false; // the location's own object that takes clicks: nothing may cover it
  bool Decoy = false;     // clutter: it keeps a quarter of itself in sight

  bool DrawnBefore(const TScenePiece& Other) const {
    return Layer != Other.Layer ? Layer < Other.Layer : Order < Other.Order;
  }
};

// The screen pixels a piece covers, as indices into the screen's rows.
using TPieceMask = std::vector<int32_t>;

// Where a piece's turned rectangle reaches, from its top-left corner.
struct TTurnedBox {
  float MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};
TTurnedBox TurnedBox(float Width, float Height, float Angle);

class TSceneLayout {
public:
  TSceneLayout(int32_t AWidth, int32_t AHeight);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // The pixels the piece would cover where it stands (on the screen only).
  TPieceMask Mask(const TScenePiece& Piece) const;
  // Adds the piece where it stands; gives its index.
  int32_t Add(TScenePiece Piece);
  const std::vector<TScenePiece>& Pieces() const { return FPieces; }
  // How many pixels a click finds the piece at wherever it stood, on a screen without edges.
  static int32_t Reach(const TScenePiece& Piece);
  // How many of the piece's pixels a click finds: on the screen and not under a piece drawn
  // after it; and how many it would find with nothing over it (Reach).
  int32_t Shown(int32_t Index) const { return FShown[static_cast<size_t>(Index)]; }
  int32_t Area(int32_t Index) const { return FArea[static_cast<size_t>(Index)]; }
  double ShownShare(int32_t Index) const;
  // Of the pixels of Mask, how many pieces drawn after Piece hide.
  int32_t HiddenBehind(const TScenePiece& Piece, const TPieceMask& Mask) const;
  // The screen pixel at the middle of the piece's turned rectangle (-1 off the screen).
  int32_t Centre(const TScenePiece& Piece) const;
  // The screen pixels at the middle of the piece's turned rectangle, that and the eight around
  // it (on the screen).
  TPieceMask Middle(const TScenePiece& Piece) const;
  // Whether Piece, with its mask, would stand over the middle of the piece at Index where it
  // shows now.
  bool CoversCentre(const TScenePiece& Piece, const TPieceMask& Mask, int32_t Index) const;
  // For each piece, the pixels that Piece, with that mask, would take from it.
  std::vector<int32_t> Takes(const TScenePiece& Piece, const TPieceMask& Mask) const;
  // The piece each screen pixel belongs to (-1: none).
  int32_t Owner(int32_t X, int32_t Y) const {
    return FOwner[static_cast<size_t>(Y) * static_cast<size_t>(FWidth) + static_cast<size_t>(X)];
  }

private:
  int32_t FWidth, FHeight;
  std::vector<int32_t> FOwner;
  std::vector<TScenePiece> FPieces;
  std::vector<int32_t> FShown;
  std::vector<int32_t> FArea;
};
