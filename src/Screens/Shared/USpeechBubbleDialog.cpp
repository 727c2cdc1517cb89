/*
 * Lays out and draws the speech balloon. Free functions compute the window's place from the tail
 * point, the text area in 16-pixel tiles, and the ten textured quads of the frame and tail;
 * TSpeechBubbleDialog ties them together. Update runs the fade, measures the text, sizes the label
 * and the window from the tiles, and places the window. Draw fetches the pieces lazily and draws
 * the quads before the children. Setters and ShowSpeech call Update(0), so the layout follows each
 * change without advancing the fade.
 */
#include "Screens/Shared/USpeechBubbleDialog.h"

#include "Screens/Shared/URequiredWidgets.h"
#include "app/UGApp.h"
#include "base/UGDebug.h"
#include "base/UGError.h"
#include "drawables/UGGraphic.h"
#include "drawables/UGSprite.h"
#include "graphics/UGGraphicsDevice.h"
#include "graphics/UGManagedTexture.h"
#include "graphics/UGVertexBuffer.h"
#include "resources/UGResourceLibrary.h"
#include "text/UGText.h"
#include "widgets/UGButton.h"
#include "widgets/UGLabel.h"
#include "widgets/UGPicture.h"

#include <algorithm>
#include <cmath>

G_IMPLEMENT_CLASS(TSpeechBubbleDialog)

const std::array<std::array<TGFlatVector, 4>, 6> CRotation{{
    {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
    {{{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
    {{{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
    {{{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
    {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
    {{{1, 0}, {0, 0}, {0, 1}, {1, 1}}},
}};

namespace {

constexpr const char* CLayoutURL = "SpeechBubbleDialog.win";
constexpr float CTile = 16;
constexpr float CMaxTextWidth = 250;

// Indexed by TSpeechBubblePicture, so the order must match sbgMiddle through sbgCornerRoot and the
// slots of FPieces.
constexpr const char* CPieceURLs[] = {
    "UI\\SpeechBubbleDialog\\Middle.png", "UI\\SpeechBubbleDialog\\Side.png",
    "UI\\SpeechBubbleDialog\\Corner.png", "UI\\SpeechBubbleDialog\\SideRoot.png",
    "UI\\SpeechBubbleDialog\\CornerRoot.png"};

// Position and one pair of texture coordinates.
struct TTexVertex {
  float X, Y, Z;
  float U, V;
};
static_assert(sizeof(TTexVertex) == 20);
// Declares a position plus one texture-coordinate set, matching TTexVertex's three position floats
// followed by U and V.
constexpr uint32_t CTexVertexFormat = CFVFXYZ | (1u << CFVFTexCountShift);

// The application's resource library, or the program's outside an application (tools, tests).
TGResourceLibrary* Library() {
  if (App && App->ResourceLib()) {
    return App->ResourceLib();
  }
  return MainResourceLibrary();
}

} // namespace

// Returns the window's top-left. Example: dN with Root (400, 300), Width 80, Height 64 gives (360,
// 236), centred over the point with its bottom on it; dE gives (436, 268), CCornerSize.X to the
// right and centred vertically.
TGFlatVector SpeechBubblePlacement(TGDirection Orientation, const TGFlatVector& Root, float Width,
                                   float Height) {
  const auto CX = static_cast<float>(CCornerSize.X);
  const auto CY = static_cast<float>(CCornerSize.Y);
  switch (Orientation) {
  case dN:
    return {Root.X - Width / 2, Root.Y - Height};
  case dNE:
    return {Root.X + CX, Root.Y - Height};
  case dE:
    return {Root.X + CX, Root.Y - Height / 2};
  case dSE:
    return {Root.X + CX, Root.Y + CY};
  case dS:
    return {Root.X - Width / 2, Root.Y + CY};
  case dSW:
    return {Root.X - Width + 32, Root.Y + CY};
  case dW:
    return {Root.X - Width - CX, Root.Y - Height / 2};
  case dNW:
    return {Root.X - Width + 32, Root.Y - Height};
  }
  // An orientation read from a script that names no side: above the point.
  return {Root.X - Width / 2, Root.Y - Height};
}

TGPoint SpeechBubbleTiles(float Width, float Height) {
  // The extent rounded up to whole pixels, then to whole tiles.
  const auto Tiles = [](float Pixels) {
    // The negated test also sends NaN to zero tiles.
    if (!(Pixels > 0)) {
      return int32_t{0};
    }
    // Example: 100.2 x 17 pixels ceil to 101 x 17, then to 7 x 2 tiles (101 / 16 = 6.3, 17 / 16 =
    // 1.06).
    const double Whole = std::ceil(double{Pixels});
    return static_cast<int32_t>(std::ceil(Whole / CTile));
  };
  return {Tiles(Width), Tiles(Height)};
}

TSpeechBubblePicture SpeechBubbleRootPicture(TGDirection Orientation) {
  const bool Diagonal =
      Orientation == dNE || Orientation == dSE || Orientation == dSW || Orientation == dNW;
  return Diagonal ? sbgCornerRoot : sbgSideRoot;
}

std::array<TSpeechBubbleQuad, 10> SpeechBubbleQuads(int32_t XSegs, int32_t YSegs,
                                                    TGDirection Orientation, float RootWidth,
                                                    float RootHeight) {
  const auto X = static_cast<float>(XSegs);
  const auto Y = static_cast<float>(YSegs);
  const float R = CTile * X; // the text area's right and bottom
  const float B = CTile * Y;
  using TC = std::array<TGFlatVector, 4>;
  // Example for 3 x 2 tiles: R = 48 and B = 32. The middle quad spans 0.5..48.5 by 0.5..32.5 with
  // coordinates up to (3, 2), so its picture repeats three times across and twice down; the left
  // edge's V likewise runs to Y.
  std::array<TSpeechBubbleQuad, 10> Q{{
      {sbgMiddle, {0.5f, 0.5f, R + 0.5f, B + 0.5f}, TC{{{0, 0}, {X, 0}, {X, Y}, {0, Y}}}},
      {sbgSide, {-15.5f, 0.5f, 0.5f, B + 0.5f}, TC{{{0, 0}, {1, 0}, {1, Y}, {0, Y}}}},
      {sbgSide, {0.5f, -15.5f, R + 0.5f, 0.5f}, TC{{{0, 1}, {0, 0}, {1, X}, {1, X}}}},
      {sbgSide, {R + 0.5f, 0.5f, R + 16.5f, B + 0.5f}, TC{{{1, Y}, {0, Y}, {0, 0}, {1, 0}}}},
      {sbgSide, {0.5f, B + 0.5f, R + 0.5f, B + 16.5f}, TC{{{1, 0}, {1, X}, {0, X}, {0, 0}}}},
      {sbgCorner, {-15.5f, -15.5f, 0.5f, 0.5f}, TC{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}},
      {sbgCorner, {R + 0.5f, -15.5f, R + 16.5f, 0.5f}, TC{{{0, 1}, {0, 0}, {1, 0}, {1, 1}}}},
      {sbgCorner, {R + 0.5f, B + 0.5f, R + 16.5f, B + 16.5f}, TC{{{1, 1}, {0, 1}, {0, 0}, {1, 0}}}},
      {sbgCorner, {-15.5f, B + 0.5f, 0.5f, B + 16.5f}, TC{{{1, 0}, {1, 1}, {0, 1}, {0, 0}}}},
      {},
  }};

  // The tail: its corner (x, y) and the turn of its picture; east and west turn it a quarter.
  const float W = RootWidth;
  const float H = RootHeight;
  // Integer halving: 3 tiles give HalfX = 1, so the dN tail of a 3 x 2 balloon has its corner at
  // (16.5, 47.5).
  const auto HalfX = static_cast<float>(XSegs / 2);
  const auto HalfY = static_cast<float>(YSegs / 2);
  float TX = CTile * HalfX + 0.5f;
  float TY = CTile * (Y + 1) - 0.5f;
  int Row = 0;
  // An orientation outside these cases keeps dN's corner and row 0.
  switch (Orientation) {
  case dN:
    break;
  case dNE:
    TX = 32 - W + 0.5f;
    Row = 5;
    break;
  case dE:
    TX = -H - 16 + 0.5f;
    TY = CTile * HalfY + 0.5f;
    Row = 1;
    break;
  case dSE:
    TX = 32 - W + 0.5f;
    TY = -H - 16 + 1.5f;
    Row = 2;
    break;
  case dS:
    TY = -H - 16 + 0.5f;
    Row = 4;
    break;
  case dSW:
    TX = CTile * (X - 2) + 0.5f;
    TY = -H - 16 + 1.5f;
    Row = 4;
    break;
  case dW:
    TX = CTile * (X + 1) - 0.5f;
    TY = CTile * HalfY + 0.5f;
    Row = 3;
    break;
  case dNW:
    TX = CTile * (X - 2) + 0.5f;
    break;
  }
  // East and west pictures are turned a quarter, so the quad takes the picture's height as its
  // width and its width as its height.
  const bool Turned = Orientation == dE || Orientation == dW;
  const float A = Turned ? H : W;
  const float BH = Turned ? W : H;
  // The tail goes last, so it is drawn over the frame.
  Q[9] = {SpeechBubbleRootPicture(Orientation),
          {TX, TY, TX + A, TY + BH},
          CRotation[static_cast<size_t>(Row)]};
  return Q;
}

// --- Construction ------------------------------------------------------------------------------

void TSpeechBubbleDialog::AfterConstruction() {
  inherited::AfterConstruction();
  TGWindow* Layout = nullptr;
  // The layout comes from the application's windows, else from the main resource library; without
  // either, construction throws.
  if (App) {
    Layout = App->GetWin(CLayoutURL);
  } else if (TGResourceLibrary* Lib = MainResourceLibrary()) {
    Layout = ObjectCast<TGWindow>(Lib->GetResource(CLayoutURL));
  } else {
    throw Error("Resource \"%s\" not found", std::string(CLayoutURL));
  }
  // The layout must be loaded before the lookups below, because the three widgets are its
  // children. DeclaredWidget checks each name and class against the required-widget table at
  // compile time.
  LoadFromTemplate(Layout);
  // The layout's window would update while hidden: the bubble's fade must stand still then.
  SetUpdateWhenInvisible(false);
  SetAllowMouse(true);
  FTextLabel = GetRequiredWidget(this, DeclaredWidget<TGLabel>(CLayoutURL, "TextLabel"));
  FMouseBlink = GetRequiredWidget(this, DeclaredWidget<TGPicture>(CLayoutURL, "MouseBlink"));
  FCloseButton = GetRequiredWidget(this, DeclaredWidget<TGButton>(CLayoutURL, "CloseButton"));
  FCloseButton->OnClick = TGNotifyEvent(this, &TSpeechBubbleDialog::CloseClick);
  // Construction starts in the appearing state at alpha 0, so the first line shown fades in.
  FWinState = 1;
  FCurrentAlpha = 0;
  FCurrentAlphaSingle = 0;
}

void TSpeechBubbleDialog::Publish(TGClassBuilder<TSpeechBubbleDialog>& B) {
  // Publishes Text and the show and close methods by name through the class builder.
  B.Property("Text", &TSpeechBubbleDialog::Text, &TSpeechBubbleDialog::SetText)
      .Method("ShowSpeech", &TSpeechBubbleDialog::ShowSpeech)
      .Method("Close", &TSpeechBubbleDialog::Close)
      .Method("QuickHide", &TSpeechBubbleDialog::QuickHide);
}

// --- Properties --------------------------------------------------------------------------------

void TSpeechBubbleDialog::SetRootPosition(const TGFlatVector& Value) {
  FRootPosition = Value;
  // With a zero interval, the fade's alpha and timer do not advance; only the layout is redone.
  Update(0);
}

void TSpeechBubbleDialog::SetOrientation(TGDirection Value) {
  FOrientation = Value;
  Update(0);
}

void TSpeechBubbleDialog::SetText(const std::string& Value) {
  FText = Value;
  Update(0);
}

// --- Showing and closing -----------------------------------------------------------------------

void TSpeechBubbleDialog::ShowSpeech() {
  // Restarts the fade from transparent, even if a line is already showing.
  FCurrentAlphaSingle = 0;
  FCurrentAlpha = 0;
  FWinState = 1;
  // Close compares this count before and after OnClose.
  ++FShowCount;
  // A close still waiting for the next update must not hide the new line.
  if (FState == wsHiding) {
    FState = wsDefault;
  }
  SetVisible(true);
  Update(0);
}

void TSpeechBubbleDialog::Close() {
  // Closing a hidden balloon, or closing twice, does nothing, so OnClose runs at most once per
  // line shown.
  if (!FVisible || FState == wsHiding) {
    return;
  }
  const uint32_t Shown = FShowCount;
  if (OnClose) {
    OnClose(this);
  }
  // A handler that showed the next line at once keeps it on the screen.
  if (Shown == FShowCount) {
    // Example: OnClose calls ShowSpeech and FShowCount goes from 4 to 5 while Shown stays 4, so
    // Hide is skipped.
    Hide();
  }
}

void TSpeechBubbleDialog::CloseClick(TGObject* Sender) {
  (void)Sender;
  Close();
}

void TSpeechBubbleDialog::QuickHide() {
  // Behaves like Close: OnClose still runs.
  Close();
}

void TSpeechBubbleDialog::HideAtOnce() {
  // A pending hide is cancelled, because this one takes effect at once.
  if (FState == wsHiding) {
    FState = wsDefault;
  }
  TGWidget::Deactivate();
  SetVisible(false);
  // Resets the fade, so the next ShowSpeech starts from transparent.
  FCurrentAlphaSingle = 0;
  FCurrentAlpha = 0;
  FWinState = 1;
}

void TSpeechBubbleDialog::Click() {
  // The window's own click handling runs first, then the close.
  inherited::Click();
  Close();
}

bool TSpeechBubbleDialog::InternalHit(const TGFlatVector& Point) {
  // Bounds are inclusive: a point at (FWidth, FHeight) hits.
  return Point.X >= 0 && Point.X <= FWidth && Point.Y >= 0 && Point.Y <= FHeight;
}

// --- Time and layout ---------------------------------------------------------------------------

void TSpeechBubbleDialog::Update(float Interval) {
  inherited::Update(Interval);

  // Example with CAppearSpeed 1 and Interval 0.1: Step is 100. Alpha goes 0, 100, 200, 255 over
  // three updates, and the fourth switches to the shown state.
  const float Step = Interval * CAppearSpeed * 1000;
  switch (FWinState) {
  case 1:
    // Exact equality with 255 is reached because the float is clamped with min before the cast.
    if (FCurrentAlpha == 255) {
      FWinState = 0;
      FCurrentTime = 0;
    } else {
      FCurrentAlphaSingle = std::min(FCurrentAlphaSingle + Step, 255.0f);
      FCurrentAlpha = static_cast<uint8_t>(FCurrentAlphaSingle);
    }
    break;
  case 0:
    // Intervals accumulate until they reach FDisappearTime; the fade-out then starts from full
    // opacity.
    FCurrentTime += Interval;
    if (FCurrentTime >= static_cast<float>(FDisappearTime)) {
      FWinState = 2;
      FCurrentAlphaSingle = 255;
      FCurrentAlpha = 255;
    }
    break;
  default:
    // Fading out, the float drops by Step each update, clamped at 0. Once the byte is 0, the
    // window hides and the state returns to 0.
    if (FCurrentAlpha > 0) {
      FCurrentAlphaSingle = std::max(FCurrentAlphaSingle - Step, 0.0f);
      FCurrentAlpha = static_cast<uint8_t>(FCurrentAlphaSingle);
    } else {
      FWinState = 0;
      SetVisible(false);
    }
    break;
  }

  if (!FTextLabel || !FMouseBlink) {
    return; // still being built
  }
  // Label and blink share the balloon's alpha, so the text fades with the frame.
  TGColor LabelColor = FTextLabel->Color();
  LabelColor.A = FCurrentAlpha;
  FTextLabel->SetColor(LabelColor);
  if (FTextLabel->Data() != FText) {
    FTextLabel->SetData(FText);
  }
  // The text's natural size within 250 pixels; measured again only when the translated text
  // or the font changes. An empty text, or one without a font to draw it, takes no room.
  TGText* T = FTextLabel->Text();
  // FMeasured forces the first measurement, even when the text and font equal the empty defaults.
  if (!FMeasured || T->FormattedData() != FMeasuredText || T->Font() != FMeasuredFont) {
    FMeasured = true;
    FMeasuredText = T->FormattedData();
    FMeasuredFont = T->Font();
    FTextWidth = 0;
    FTextHeight = 0;
    if (T->Font() && !FMeasuredText.empty()) {
      T->GetDefaultExtent(FTextWidth, FTextHeight, CMaxTextWidth);
    }
  }
  // Reset on every update, so the limit the shown state compares against is always 10000.
  FDisappearTime = 10000;

  const TGPoint Tiles = SpeechBubbleTiles(FTextWidth, FTextHeight);
  FXSegs = Tiles.X;
  FYSegs = Tiles.Y;
  // The label covers the whole text area: for example, 7 x 2 tiles give 112 x 32 pixels.
  const float LabelWidth = static_cast<float>(FXSegs) * CTile;
  const float LabelHeight = static_cast<float>(FYSegs) * CTile;
  // Sizes are set only when they change.
  if (FTextLabel->Width() != LabelWidth) {
    FTextLabel->SetWidth(LabelWidth);
  }
  if (FTextLabel->Height() != LabelHeight) {
    FTextLabel->SetHeight(LabelHeight);
  }
  // One tile of frame on each side: 7 x 2 tiles give a 144 x 64 window.
  const float W = static_cast<float>(FXSegs + 2) * CTile;
  const float H = static_cast<float>(FYSegs + 2) * CTile;
  if (FWidth != W) {
    SetWidth(W);
  }
  if (FHeight != H) {
    SetHeight(H);
  }

  // Kept at fixed offsets from the bottom-right corner, so it follows the window's size.
  FMouseBlink->SetLeft(FWidth - 34);
  FMouseBlink->SetTop(FHeight - 35);
  TGColor BlinkColor = FMouseBlink->Color();
  BlinkColor.A = FCurrentAlpha;
  FMouseBlink->SetColor(BlinkColor);

  // Placement comes after the sizing because it uses the new FWidth and FHeight.
  const TGFlatVector P = SpeechBubblePlacement(FOrientation, FRootPosition, FWidth, FHeight);
  SetLeft(P.X);
  SetTop(P.Y);
}

// --- Drawing -----------------------------------------------------------------------------------

TGGraphic* TSpeechBubbleDialog::Piece(TSpeechBubblePicture Picture) {
  const auto Index = static_cast<size_t>(Picture);
  TGGraphic*& Field = FPieces[Index];
  // A cached piece, or one already found missing, returns at once, so the library is asked at most
  // once per picture.
  if (Field || FPieceMissing[Index]) {
    return Field;
  }
  TGResourceLibrary* Lib = Library();
  // TryObjectCast gives null for a resource that is not a graphic, which counts as missing.
  TGGraphic* G =
      Lib ? TryObjectCast<TGGraphic>(Lib->GetResourceEx(CPieceURLs[Index], false)) : nullptr;
  if (!G) {
    // Reported once; the balloon is drawn without the piece.
    FPieceMissing[Index] = true;
    ODS("The speech bubble's picture \"%s\" is missing", std::string(CPieceURLs[Index]));
    return nullptr;
  }
  // The found graphic is stored through SetResource into the cached slot.
  SetResource(Field, G);
  return Field;
}

void TSpeechBubbleDialog::DrawTiledRect(TGGraphic* Graphic, const TGRectFloat& Rect,
                                        const std::array<TGFlatVector, 4>& TexCoords,
                                        uint8_t Alpha) {
  // A missing piece is simply skipped.
  if (!Graphic) {
    return;
  }
  // ObjectCast requires the piece to be a sprite, because its texture is what gets drawn.
  TGSprite* Sprite = ObjectCast<TGSprite>(Graphic);
  TGVertexBuffer* VB = GD->CommonVertexBuffer(CTexVertexFormat, 6, sizeof(TTexVertex));
  auto* V = static_cast<TTexVertex*>(VB->Lock(6, lmWriteOnly));
  const auto Corner = [&](int I, float X, float Y) {
    return TTexVertex{X, Y, 0, TexCoords[static_cast<size_t>(I)].X,
                      TexCoords[static_cast<size_t>(I)].Y};
  };
  const TTexVertex TL = Corner(0, Rect.Left, Rect.Top);
  const TTexVertex TR = Corner(1, Rect.Right, Rect.Top);
  const TTexVertex BR = Corner(2, Rect.Right, Rect.Bottom);
  const TTexVertex BL = Corner(3, Rect.Left, Rect.Bottom);
  // Two triangles, TL-TR-BL and TR-BL-BR, cover the rectangle.
  V[0] = TL;
  V[1] = TR;
  V[2] = BL;
  V[3] = TR;
  V[4] = BL;
  V[5] = BR;
  VB->Unlock();
  TGDeviceStateGuard State(CFullDeviceStateMask);
  GD->SetTextureFilter(0, tfPoint);
  GD->SetTexture(0, Sprite->Texture());
  GD->SetTextureState(0, tsModulateConstant);
  // The constant colour is white, with the fade's alpha as its alpha.
  GD->SetConstantColor(TGColor::Create(int32_t{Alpha}, 255, 255, 255));
  GD->SetVertexBuffer(VB);
  GD->DrawTriangleList(2);
}

void TSpeechBubbleDialog::Draw() {
  // The tail picture's size is read first because SpeechBubbleQuads needs it. Without the picture,
  // the tail quad has zero size and its draw is skipped.
  TGGraphic* Root = Piece(SpeechBubbleRootPicture(FOrientation));
  const float RootWidth = Root ? Root->Width() : 0;
  const float RootHeight = Root ? Root->Height() : 0;
  for (const TSpeechBubbleQuad& Q :
       SpeechBubbleQuads(FXSegs, FYSegs, FOrientation, RootWidth, RootHeight)) {
    DrawTiledRect(Piece(Q.Picture), Q.Rect, Q.TexCoords, FCurrentAlpha);
  }
  // The children (text, blink and close button) are drawn afterwards, over the balloon.
  inherited::Draw();
}
