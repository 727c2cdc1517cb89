/*
 * Loads a piece of art into a picture with straight (not premultiplied) alpha, trimmed to the
 * pixels a click can hit and scaled so that its longer side is Size pixels. A drawing is rendered
 * with librsvg through cairo; any other file is read as a bitmap. The picture can be lit,
 * mirrored, rescaled, drawn over another picture and written out as PNG or JPEG. Every failure
 * throws a runtime_error whose message begins with the file's path.
 */
#include "UArtPicture.h"

#include "base/UGStrUtils.h"
#include "graphics/UGBitmap.h"
#include "io/UGFileUtils.h"
#include "io/UGStream.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// Trim keeps only the box of pixels at this alpha or more, so a loaded picture holds no fringe a
// click would never find.
constexpr int32_t CHitAlpha = 10;  // the engine's pixel hit test finds alpha from this up
constexpr double CProbeSide = 512; // the first rendering, which finds what the drawing covers

// The RAII deleters release the rsvg handle and the cairo surface on every path, including the
// throws from Fail.
struct TGObjectUnref {
  void operator()(void* Object) const { g_object_unref(Object); }
};
using THandle = std::unique_ptr<RsvgHandle, TGObjectUnref>;

struct TSurfaceFree {
  void operator()(cairo_surface_t* S) const { cairo_surface_destroy(S); }
};
using TSurface = std::unique_ptr<cairo_surface_t, TSurfaceFree>;

[[noreturn]] void Fail(const std::string& Path, const std::string& Why) {
  throw std::runtime_error(Path + ": " + Why);
}

// The document's own size in its units: its width and height, or its view box.
void DocumentSize(RsvgHandle* Handle, const std::string& Path, double& W, double& H) {
  // The size in pixels is used when librsvg can give one and it is positive; otherwise the view
  // box supplies the document's units.
  if (rsvg_handle_get_intrinsic_size_in_pixels(Handle, &W, &H) && W > 0 && H > 0) {
    return;
  }
  gboolean HasWidth = FALSE, HasHeight = FALSE, HasViewBox = FALSE;
  RsvgLength Width{}, Height{};
  RsvgRectangle ViewBox{};
  rsvg_handle_get_intrinsic_dimensions(Handle, &HasWidth, &Width, &HasHeight, &Height, &HasViewBox,
                                       &ViewBox);
  if (!HasViewBox || ViewBox.width <= 0 || ViewBox.height <= 0) {
    Fail(Path, "the drawing has neither a size nor a view box");
  }
  W = ViewBox.width;
  H = ViewBox.height;
}

// The drawing rendered into a picture of W x H pixels, the document's (0, 0) at (X, Y) and
// scaled by K.
TArtPicture Render(RsvgHandle* Handle, const std::string& Path, double DocW, double DocH, double K,
                   double X, double Y, int32_t W, int32_t H) {
  TSurface Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H));
  if (cairo_surface_status(Surface.get()) != CAIRO_STATUS_SUCCESS) {
    Fail(Path, "no room to draw it at " + std::to_string(W) + " x " + std::to_string(H));
  }
  cairo_t* Cr = cairo_create(Surface.get());
  // The viewport places the whole document scaled by K with its origin at (X, Y); for example, a
  // 100 x 50 document with K = 2 and X = 1 covers columns 1 to 200.
  const RsvgRectangle Viewport{X, Y, DocW * K, DocH * K};
  GError* Error = nullptr;
  const bool Drawn = rsvg_handle_render_document(Handle, Cr, &Viewport, &Error);
  // The context is destroyed before the result is checked, so a throw from Fail cannot leak it.
  cairo_destroy(Cr);
  if (!Drawn) {
    const std::string Why = Error ? Error->message : "it cannot be drawn";
    g_clear_error(&Error);
    Fail(Path, Why);
  }
  cairo_surface_flush(Surface.get());
  // Cairo holds premultiplied colour, a native-endian 32-bit word per pixel: the engine's colour
  // order once the colour is divided by the alpha again.
  TArtPicture P(W, H);
  const unsigned char* Data = cairo_image_surface_get_data(Surface.get());
  const int Stride = cairo_image_surface_get_stride(Surface.get());
  for (int32_t Row = 0; Row < H; ++Row) {
    const auto* Line =
        reinterpret_cast<const uint32_t*>(Data + static_cast<ptrdiff_t>(Row) * Stride);
    for (int32_t Col = 0; Col < W; ++Col) {
      const uint32_t V = Line[Col];
      // Each pixel is read as one native-endian word with alpha in the top byte, so the shifts
      // give the right channels whatever the byte order.
      const uint32_t A = V >> 24;
      TGColor C;
      C.A = static_cast<uint8_t>(A);
      if (A > 0) {
        const auto Straight = [A](uint32_t Channel) {
          // This undoes the premultiplication with rounding: channel 64 at alpha 128 gives (16320
          // + 64) / 128 = 128. The min caps any result above 255, and a pixel with alpha 0 keeps
          // TGColor's default colour.
          return static_cast<uint8_t>(std::min<uint32_t>(255, (Channel * 255 + A / 2) / A));
        };
        C.R = Straight((V >> 16) & 0xFF);
        C.G = Straight((V >> 8) & 0xFF);
        C.B = Straight(V & 0xFF);
      }
      P.Pixel(Col, Row) = C;
    }
  }
  return P;
}

// Where a picture's pixels of alpha Min or more lie: false when there are none.
bool InkBox(const TArtPicture& P, int32_t Min, int32_t& L, int32_t& T, int32_t& R, int32_t& B) {
  // The box starts inverted (L at the width, R at -1), so the first pixel that counts sets it; R
  // stays -1 when none counts.
  L = P.Width();
  T = P.Height();
  R = -1;
  B = -1;
  for (int32_t Y = 0; Y < P.Height(); ++Y) {
    for (int32_t X = 0; X < P.Width(); ++X) {
      if (P.Pixel(X, Y).A >= Min) {
        L = std::min(L, X);
        R = std::max(R, X);
        T = std::min(T, Y);
        B = std::max(B, Y);
      }
    }
  }
  return R >= 0;
}

} // namespace

TArtPicture::TArtPicture(int32_t AWidth, int32_t AHeight)
    : FWidth(AWidth)
    , FHeight(AHeight)
    , FPixels(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight)) {}

TArtPicture TArtPicture::Load(const std::string& Path, float Size) {
  if (!FileExists(Path)) {
    Fail(Path, "no such file");
  }
  TArtPicture P =
      SameText(ExtractFileExt(Path), ".svg") ? LoadSvg(Path, Size) : LoadRaster(Path, Size);
  // The picture is trimmed again after loading, which also removes the one-pixel margin of faint
  // pixels that LoadSvg leaves.
  P.Trim();
  if (P.Width() == 0) {
    Fail(Path, "the picture shows nothing a click could find");
  }
  return P;
}

TArtPicture TArtPicture::LoadSvg(const std::string& Path, float Size) {
  GError* Error = nullptr;
  THandle Handle(rsvg_handle_new_from_file(Path.c_str(), &Error));
  if (!Handle) {
    const std::string Why = Error ? Error->message : "not a drawing";
    g_clear_error(&Error);
    Fail(Path, Why);
  }
  double DocW = 0, DocH = 0;
  DocumentSize(Handle.get(), Path, DocW, DocH);
  // A first rendering finds what the drawing covers; the second draws just that, its longer
  // side Size pixels (a margin of a pixel keeps the edges' soft pixels).
  const double K0 = CProbeSide / std::max(DocW, DocH);
  const TArtPicture Probe =
      Render(Handle.get(), Path, DocW, DocH, K0, 0, 0, static_cast<int32_t>(std::ceil(DocW * K0)),
             static_cast<int32_t>(std::ceil(DocH * K0)));
  int32_t L = 0, T = 0, R = 0, B = 0;
  // The probe counts any alpha from 1, so faint edges are kept here, where Trim's threshold of 10
  // would drop them.
  if (!InkBox(Probe, 1, L, T, R, B)) {
    Fail(Path, "the drawing shows nothing");
  }
  // The ink's size is converted back to document units. Ink 256 probe pixels wide at K0 = 2.56 is
  // 100 units, and with Size 64 that gives K = 0.64 and W = 64 + 2.
  const double InkW = (R - L + 1) / K0, InkH = (B - T + 1) / K0;
  const double K = Size / std::max(InkW, InkH);
  const auto W = static_cast<int32_t>(std::ceil(InkW * K)) + 2;
  const auto H = static_cast<int32_t>(std::ceil(InkH * K)) + 2;
  // The offset puts the ink's left and top edges at pixel 1. With L = 100, K0 = 2.56 and K = 0.64,
  // X = 1 - 25 = -24.
  return Render(Handle.get(), Path, DocW, DocH, K, 1 - L / K0 * K, 1 - T / K0 * K, W, H);
}

TArtPicture TArtPicture::ReadBitmap(const std::string& Path) {
  TGObjectPtr<TGBitmap> Bitmap(new TGBitmap());
  try {
    Bitmap->LoadFromFile(Path);
  } catch (const std::exception& E) {
    // The bitmap's own exception is thrown again with the file's path in front.
    Fail(Path, E.what());
  }
  TArtPicture P(Bitmap->Width(), Bitmap->Height());
  for (int32_t Y = 0; Y < P.Height(); ++Y) {
    const TGColor* Line = Bitmap->ScanLine(Y);
    std::copy(Line, Line + P.Width(), P.Row(Y));
  }
  return P;
}

TArtPicture TArtPicture::LoadRaster(const std::string& Path, float Size) {
  TArtPicture P = ReadBitmap(Path);
  P.Trim();
  if (P.Width() == 0) {
    return P;
  }
  // The longer side becomes Size, and each side is at least 1: a 200 x 50 picture with Size 64
  // becomes 64 x 16.
  const double K = Size / std::max(P.Width(), P.Height());
  return P.Scaled(std::max(1, static_cast<int32_t>(std::lround(P.Width() * K))),
                  std::max(1, static_cast<int32_t>(std::lround(P.Height() * K))));
}

// Unlike Load, nothing is trimmed here; the result is exactly AWidth x AHeight, and the scaling
// pass is skipped when the bitmap already has that size.
TArtPicture TArtPicture::LoadSized(const std::string& Path, int32_t AWidth, int32_t AHeight) {
  TArtPicture P = ReadBitmap(Path);
  if (P.Width() == AWidth && P.Height() == AHeight) {
    return P;
  }
  return P.Scaled(std::max(1, AWidth), std::max(1, AHeight));
}

void TArtPicture::ApplyLight(const TSceneLight& Light) {
  // Tint is read as 0xRRGGBB.
  const double TR = (Light.Tint >> 16) & 0xFF, TG = (Light.Tint >> 8) & 0xFF,
               TB = Light.Tint & 0xFF;
  const auto Lit = [&Light](double Channel, double Tint) {
    // Each channel moves toward the tint by Amount and is then multiplied by Shade. Channel 100,
    // tint 200, Amount 0.5 and Shade 0.8 give 150 * 0.8 = 120. Alpha is not changed.
    const double V = (Channel + (Tint - Channel) * Light.Amount) * Light.Shade;
    return static_cast<uint8_t>(std::clamp(std::lround(V), 0L, 255L));
  };
  for (TGColor& C : FPixels) {
    C.R = Lit(C.R, TR);
    C.G = Lit(C.G, TG);
    C.B = Lit(C.B, TB);
  }
}

void TArtPicture::Mirror() {
  for (int32_t Y = 0; Y < FHeight; ++Y) {
    std::reverse(Row(Y), Row(Y) + FWidth);
  }
}

void TArtPicture::Trim() {
  int32_t L = 0, T = 0, R = 0, B = 0;
  if (!InkBox(*this, CHitAlpha, L, T, R, B)) {
    *this = TArtPicture();
    return;
  }
  TArtPicture Cut(R - L + 1, B - T + 1);
  for (int32_t Y = 0; Y < Cut.Height(); ++Y) {
    std::copy(Row(T + Y) + L, Row(T + Y) + L + Cut.Width(), Cut.Row(Y));
  }
  *this = std::move(Cut);
}

TArtPicture TArtPicture::Scaled(int32_t AWidth, int32_t AHeight) const {
  TArtPicture Out(AWidth, AHeight);
  // This is a box filter. Shrinking 10 pixels to 4 gives SX = 2.5, so target column 1 averages
  // source columns 2 to 4.
  const double SX = double(FWidth) / AWidth, SY = double(FHeight) / AHeight;
  for (int32_t Y = 0; Y < AHeight; ++Y) {
    for (int32_t X = 0; X < AWidth; ++X) {
      // The source pixels under the target pixel, weighted by alpha so that transparent ones
      // lend no colour.
      const auto X0 = static_cast<int32_t>(X * SX), Y0 = static_cast<int32_t>(Y * SY);
      const int32_t X1 = std::max(X0 + 1, static_cast<int32_t>(std::ceil((X + 1) * SX)));
      // When enlarging, SX is below 1, and the max makes each target pixel read at least one
      // source pixel.
      const int32_t Y1 = std::max(Y0 + 1, static_cast<int32_t>(std::ceil((Y + 1) * SY)));
      double R = 0, G = 0, B = 0, A = 0;
      int32_t N = 0;
      for (int32_t V = Y0; V < std::min(Y1, FHeight); ++V) {
        for (int32_t U = X0; U < std::min(X1, FWidth); ++U) {
          const TGColor C = Pixel(U, V);
          R += C.R * C.A;
          G += C.G * C.A;
          B += C.B * C.A;
          A += C.A;
          ++N;
        }
      }
      TGColor& C = Out.Pixel(X, Y);
      // Alpha is the mean over all N source pixels, transparent ones included, while colour is
      // divided by the total alpha. A box that is wholly transparent leaves the target pixel at
      // its default.
      if (A > 0) {
        C = TGColor::Create(
            static_cast<int32_t>(std::lround(A / N)), static_cast<int32_t>(std::lround(R / A)),
            static_cast<int32_t>(std::lround(G / A)), static_cast<int32_t>(std::lround(B / A)));
      }
    }
  }
  return Out;
}

// Other is drawn over this picture with its top-left at (X, Y), using straight-alpha source-over
// blending. Pixels that fall outside this picture are skipped.
void TArtPicture::Draw(const TArtPicture& Other, int32_t X, int32_t Y) {
  for (int32_t V = 0; V < Other.Height(); ++V) {
    for (int32_t U = 0; U < Other.Width(); ++U) {
      if (X + U < 0 || Y + V < 0 || X + U >= FWidth || Y + V >= FHeight) {
        continue;
      }
      const TGColor S = Other.Pixel(U, V);
      TGColor& D = Pixel(X + U, Y + V);
      const int32_t A = S.A, InvA = 255 - S.A;
      // The blended alpha is As + Ad(1 - As), in integers. An opaque source gives InvA = 0, so the
      // target pixel simply takes the source's colour.
      const int32_t OutA = A + D.A * InvA / 255;
      if (OutA == 0) {
        continue;
      }
      const auto Over = [&](int32_t Sc, int32_t Dc) {
        return (Sc * A + Dc * D.A * InvA / 255) / OutA;
      };
      D = TGColor::Create(OutA, Over(S.R, D.R), Over(S.G, D.G), Over(S.B, D.B));
    }
  }
}

namespace {

// The caller owns the new bitmap; both callers hand it straight to a TGObjectPtr.
TGBitmap* BitmapOf(const TArtPicture& P) {
  auto* Bitmap = new TGBitmap();
  Bitmap->SetSize(P.Width(), P.Height());
  for (int32_t Y = 0; Y < P.Height(); ++Y) {
    std::copy(P.Row(Y), P.Row(Y) + P.Width(), Bitmap->ScanLine(Y));
  }
  return Bitmap;
}

} // namespace

// The picture is copied into a TGBitmap and encoded into memory; the returned string holds the PNG
// bytes.
std::string TArtPicture::PngBytes() const {
  TGObjectPtr<TGBitmap> Bitmap(BitmapOf(*this));
  TGMemoryStream Stream;
  Bitmap->SavePng(Stream);
  return Stream.Data();
}

std::string TArtPicture::JpegBytes() const {
  TGObjectPtr<TGBitmap> Bitmap(BitmapOf(*this));
  TGMemoryStream Stream;
  Bitmap->SaveJpg(Stream);
  return Stream.Data();
}

void TArtPicture::SavePng(const std::string& FileName) const {
  // The whole PNG is encoded in memory before anything is written to the file.
  WriteFileDurably(FileName, PngBytes());
}
