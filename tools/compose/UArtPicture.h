// A picture of a composed scene: straight-alpha colours, read from an SVG file (rendered with
// librsvg at the size it is shown) or from a PNG or JPEG file (scaled), cut to what it shows,
// tinted into the scene's light and written as PNG.
#pragma once

#include "USceneDescription.h"
#include "math/UGColor.h"

#include <cstdint>
#include <string>
#include <vector>

class TArtPicture {
public:
  TArtPicture() = default;
  TArtPicture(int32_t AWidth, int32_t AHeight);

  // The picture of the file at Path with its longer side Size pixels (what the file shows: the
  // transparent margin around it left out). Raises naming the file when it cannot be read or
  // shows nothing.
  static TArtPicture Load(const std::string& Path, float Size);
  // The picture of a PNG or JPEG file as the game shows it at Width x Height (uncut).
  static TArtPicture LoadSized(const std::string& Path, int32_t AWidth, int32_t AHeight);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  const TGColor* Row(int32_t Y) const {
    return FPixels.data() + static_cast<size_t>(Y) * static_cast<size_t>(FWidth);
  }
  TGColor* Row(int32_t Y) {
    return FPixels.data() + static_cast<size_t>(Y) * static_cast<size_t>(FWidth);
  }
  TGColor Pixel(int32_t X, int32_t Y) const { return Row(Y)[X]; }
  TGColor& Pixel(int32_t X, int32_t Y) { return Row(Y)[X]; }

  // Colours moved toward the light's tint, then shaded; alpha kept.
  void ApplyLight(const TSceneLight& Light);
  void Mirror();
  // Cut to the smallest rectangle holding every pixel a click would find (alpha 10 or more).
  void Trim();
  // Another size, drawn from this one (each target pixel the area it covers, averaged).
  TArtPicture Scaled(int32_t AWidth, int32_t AHeight) const;
  // "over" at (X, Y) of this picture (no turning).
  void Draw(const TArtPicture& Other, int32_t X, int32_t Y);

  void SavePng(const std::string& FileName) const;
  // The PNG bytes as SavePng writes them; JPEG bytes (the colours alone).
  std::string PngBytes() const;
  std::string JpegBytes() const;

private:
  static TArtPicture LoadSvg(const std::string& Path, float Size);
  static TArtPicture LoadRaster(const std::string& Path, float Size);
  static TArtPicture ReadBitmap(const std::string& Path);

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  std::vector<TGColor> FPixels;
};
