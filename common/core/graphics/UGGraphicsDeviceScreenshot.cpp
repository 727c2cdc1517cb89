// Screenshots as JPEG files.
#include "base/UGError.h"
#include "base/UGStrUtils.h"
#include "graphics/UGGraphicsDevice.h"
#include "math/UGColor.h"
#include "platform/UGLContext.h"

#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <png.h>
#include <string>
#include <vector>

namespace {

// Error manager given to libjpeg. Manager is the first member, so the err pointer libjpeg passes
// back can be cast to the whole struct in OnJpegError.
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's error_exit. It formats the library's message into Message, then longjmps to
// the setjmp in SaveScreenshotJpeg and never returns into the library.
void OnJpegError(j_common_ptr Info) {
  auto* E = reinterpret_cast<TJpegError*>(Info->err);
  Info->err->format_message(Info, E->Message);
  std::longjmp(E->Jump, 1);
}

} // namespace

// Pixels is read in row-major order, Width colours per row, starting at the top row; each colour's
// R, G and B are written and the rest of it is dropped.
void SaveScreenshotJpeg(const std::string& FileName, int32_t Width, int32_t Height,
                        const std::vector<TGColor>& Pixels) {
  std::FILE* File = std::fopen(FileName.c_str(), "wb");
  if (!File)
    throw EFCreateError(Format("Cannot create file \"%s\"", {TGFormatArg(FileName)}));
  jpeg_compress_struct Info{};
  TJpegError Err{};
  Info.err = jpeg_std_error(&Err.Manager);
  Err.Manager.error_exit = OnJpegError;
  // One scanline buffer is reused for every row, at 3 bytes per pixel; for example, Width 640
  // gives 1920 bytes.
  std::vector<uint8_t> Row(static_cast<size_t>(Width) * 3);
  // setjmp returns nonzero only when OnJpegError jumps back here. The compressor is then destroyed
  // and the file closed before the message is thrown as an exception.
  if (setjmp(Err.Jump)) {
    jpeg_destroy_compress(&Info);
    std::fclose(File);
    throw Error("JPEG: %s", std::string(Err.Message));
  }
  jpeg_create_compress(&Info);
  jpeg_stdio_dest(&Info, File);
  Info.image_width = static_cast<JDIMENSION>(Width);
  Info.image_height = static_cast<JDIMENSION>(Height);
  Info.input_components = 3;
  Info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&Info);
  // TRUE limits the quantization tables to baseline-compatible values.
  jpeg_set_quality(&Info, 100, TRUE);
  jpeg_start_compress(&Info, TRUE);
  // Each jpeg_write_scanlines call advances next_scanline by one. With Width 640, scanline 2
  // starts at Pixels[1280].
  while (Info.next_scanline < Info.image_height) {
    const TGColor* Src = &Pixels[static_cast<size_t>(Info.next_scanline) * Width];
    for (int32_t X = 0; X < Width; ++X) {
      Row[X * 3] = Src[X].R;
      Row[X * 3 + 1] = Src[X].G;
      Row[X * 3 + 2] = Src[X].B;
    }
    JSAMPROW Line = Row.data();
    jpeg_write_scanlines(&Info, &Line, 1);
  }
  jpeg_finish_compress(&Info);
  jpeg_destroy_compress(&Info);
  // fclose writes out any buffered bytes, so a failed close means the file may be incomplete.
  if (std::fclose(File) != 0)
    throw EWriteError(Format("Cannot write file \"%s\"", {TGFormatArg(FileName)}));
}

void SaveScreenshotPng(const std::string& FileName, int32_t Width, int32_t Height,
                       const std::vector<TGColor>& Pixels) {
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  Image.width = static_cast<png_uint_32>(Width);
  Image.height = static_cast<png_uint_32>(Height);
  Image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> Rgb(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 3);
  // The loop stops when either buffer ends. Missing pixels stay zero (black) and extra pixels are
  // ignored.
  for (size_t I = 0; I < Pixels.size() && I * 3 + 2 < Rgb.size(); ++I) {
    Rgb[I * 3] = Pixels[I].R;
    Rgb[I * 3 + 1] = Pixels[I].G;
    Rgb[I * 3 + 2] = Pixels[I].B;
  }
  // A row stride of 0 lets libpng derive it from the width and PNG_FORMAT_RGB.
  if (!png_image_write_to_file(&Image, FileName.c_str(), 0, Rgb.data(), 0, nullptr)) {
    throw Error("Cannot write the picture %s: %s", FileName, Image.message);
  }
}

namespace {

void SavePicture(const std::string& FileName, int32_t Width, int32_t Height,
                 const std::vector<TGColor>& Pixels) {
  // The extension is compared case-insensitively: ".PNG" selects PNG, and any other extension, or
  // none, selects JPEG.
  if (LowerCase(ExtractFileExt(FileName)) == ".png") {
    SaveScreenshotPng(FileName, Width, Height, Pixels);
  } else {
    SaveScreenshotJpeg(FileName, Width, Height, Pixels);
  }
}

} // namespace

void SaveScreenshot(const std::string& FileName) {
  if (!GD) {
    throw Error("Cannot write the picture %s: there is no graphics device", FileName);
  }
  std::vector<TGColor> Pixels;
  if (!GD->CreateScreenshotPixels(Pixels)) {
    throw Error("Cannot write the picture %s: the back buffer cannot be read", FileName);
  }
  SavePicture(FileName, GD->Width(), GD->Height(), Pixels);
}

void SaveWindowScreenshot(const std::string& FileName) {
  if (!GD || !GD->Context()) {
    throw Error("Cannot write the picture %s: there is no graphics device", FileName);
  }
  // The picture is sized by the context's drawable size, not by GD's Width and Height.
  const THostSize Size = GD->Context()->DrawableSize();
  std::vector<TGColor> Pixels;
  if (!GD->CreatePresentedPixels(Size.Width, Size.Height, Pixels)) {
    throw Error("Cannot write the picture %s: the window's picture cannot be made", FileName);
  }
  SavePicture(FileName, Size.Width, Size.Height, Pixels);
}
