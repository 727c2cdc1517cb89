/*
 * Keeps one headless host window per test suite and gives each test a fresh device of the suite's
 * size, with pixel readers, error text and a block font for exact checks. The suite setup must run
 * before SetUp, which builds the device on Window. Scene tests open a scene cleared to black and
 * end it before the device is dropped.
 */
#include "HeadlessDevice.h"

#include "HeadlessScreen.h"
#include "graphics/UGBitmap.h"

THostWindow* THeadlessDeviceTest::Window = nullptr;
int THeadlessDeviceTest::DeviceWidth = THeadlessDeviceTest::CWidth;
int THeadlessDeviceTest::DeviceHeight = THeadlessDeviceTest::CHeight;

void THeadlessDeviceTest::SetUpTestSuite() {
  SetUpTestSuiteSized(CWidth, CHeight);
}

void THeadlessDeviceTest::SetUpTestSuiteSized(int Width, int Height) {
  // A new size drops the old window, so Window always matches DeviceWidth × DeviceHeight.
  if (Window && (Width != DeviceWidth || Height != DeviceHeight)) {
    TearDownTestSuite();
  }
  DeviceWidth = Width;
  DeviceHeight = Height;
  if (!Window) {
    Window = MakeHeadlessWindow(Width, Height, "drawing test").release();
  }
}

void THeadlessDeviceTest::TearDownTestSuite() {
  delete Window;
  Window = nullptr;
}

void THeadlessDeviceTest::SetUp() {
  Device = MakeDevice(*Window, DeviceWidth, DeviceHeight);
}

void THeadlessSceneTest::SetUp() {
  THeadlessDeviceTest::SetUp();
  GD->BeginScene();
  GD->Erase(TGColor(0xFF000000));
}

void THeadlessSceneTest::TearDown() {
  // The scene ends before the base TearDown resets Device.
  GD->EndScene();
  THeadlessDeviceTest::TearDown();
}

void THeadlessDeviceTest::TearDown() {
  Device.reset();
}

std::vector<TGColor> THeadlessDeviceTest::Screen() {
  std::vector<TGColor> P;
  EXPECT_TRUE(GD->CreateScreenshotPixels(P));
  return P;
}

TGColor THeadlessDeviceTest::PixelAt(int X, int Y) {
  if (X < 0 || Y < 0 || X >= DeviceWidth || Y >= DeviceHeight) {
    return TGColor(0xFF000000);
  }
  std::vector<TGColor> P = Screen();
  // Rows run from the top: on a 64-wide device, (3, 2) is index 2 × 64 + 3 = 131.
  return P.empty() ? TGColor() : P[static_cast<size_t>(Y) * DeviceWidth + X];
}

std::string THeadlessDeviceTest::Row(int Y, int X0, int Count) {
  std::vector<TGColor> P = Screen();
  std::string S;
  for (int X = X0; X < X0 + Count; ++X) {
    // Alpha is masked off, so only the red, green and blue bytes pick the letter.
    const uint32_t C = uint32_t(P[static_cast<size_t>(Y) * DeviceWidth + X]) & 0xFFFFFF;
    S += C == 0          ? '.'
         : C == 0xFFFFFF ? 'W'
         : C == 0xFF0000 ? 'R'
         : C == 0x00FF00 ? 'G'
         : C == 0x0000FF ? 'U'
                         : '?';
  }
  return S;
}

std::string ErrorTextOf(const std::exception& E) {
  if (auto* G = dynamic_cast<const EGException*>(&E)) {
    return G->Text();
  }
  return E.what();
}

TBlockFont::TBlockFont() {
  TGObjectPtr<TGBitmap> Bitmap(new TGBitmap());
  Bitmap->SetSize(8, 3);
  for (int Y = 0; Y < 3; ++Y) {
    for (int X = 0; X < 8; ++X) {
      // Columns 0–1 and 3–5 are opaque white; columns 2, 6 and 7 are transparent, so the ' '
      // rectangle covers only blank column 6.
      Bitmap->SetPixel(X, Y, X < 2 || (X >= 3 && X < 6) ? 0xFFFFFFFF : 0);
    }
  }
  Picture.reset(new TGSprite());
  Picture->LoadFromBitmap(*Bitmap);
  Font.reset(new TGFont());
  Font->SetHeight(4);
  Font->SetSprite(Picture.get());
  Font->AddCharacter(TGCharacter{U'a', TGRectFloat{0, 0, 2, 3}, {}});
  Font->AddCharacter(TGCharacter{U'b', TGRectFloat{3, 0, 6, 3}, {}});
  Font->AddCharacter(TGCharacter{U' ', TGRectFloat{6, 0, 7, 3}, {}});
}
