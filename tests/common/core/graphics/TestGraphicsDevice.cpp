// Drawing tests: a real OpenGL context on a headless window (SDL's offscreen driver), pixels read
// back from the back buffer and from textures.
#include "HeadlessDevice.h"
#include "TempDir.h"
#include "graphics/UGGraphicsDevice.h"
#include "graphics/UGTexture.h"
#include "graphics/UGVertexBuffer.h"
#include "platform/UGLContext.h"
#include "platform/UHostWindow.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Counts what the device asks of the packed pages.
struct TFakeStorage : TGManagedTexturesStorageBase {
  // Each byte count the device passes to Clean, in call order.
  std::vector<int64_t> Cleans;
  // The device's MemoryUsage at the moment of each Clean, so a test can tell whether eviction was
  // asked for before or after the new texture was charged.
  std::vector<int32_t> UsageAtClean;
  // Counts InvalidateDeviceObjects calls; ResetRenewsDeviceObjects expects exactly one more after
  // a Reset.
  int Invalidations = 0;
  void Clean(int64_t Bytes) override {
    Cleans.push_back(Bytes);
    UsageAtClean.push_back(GD->MemoryUsage());
  }
  void DecreaseAccessTimes(int32_t) override {}
  void InvalidateDeviceObjects() override { ++Invalidations; }
};

// Three floats, a 32-bit colour and two floats make 24 bytes, which is the stride DrawQuad passes
// to CommonVertexBuffer; the field order must match the format the buffer is asked for.
struct TVertex {
  float X, Y, Z;
  uint32_t Color;
  float U, V;
};

class GraphicsDevice : public THeadlessDeviceTest {
protected:
  // The base SetUp runs first so Device exists; the fake storage is then handed to the device,
  // which owns it from here on.
  void SetUp() override {
    THeadlessDeviceTest::SetUp();
    auto S = std::make_unique<TFakeStorage>();
    // Kept before the move, because after std::move the unique_ptr is empty; the pointer stays
    // valid as long as Device does.
    Storage = S.get();
    Device->SetManagedTexturesStorage(std::move(S));
  }

  // Reads the whole back buffer on every call and picks one pixel from the row-major result, row Y
  // times CWidth plus X; tests treat row 0 as the top of the screen.
  TGColor Pixel(int X, int Y) {
    std::vector<TGColor> P;
    EXPECT_TRUE(GD->CreateScreenshotPixels(P));
    return P[static_cast<size_t>(Y) * CWidth + X];
  }

  // A textured quad with white vertices over (X0, Y0)-(X1, Y1), texture coordinates 0..1.
  void DrawQuad(float X0, float Y0, float X1, float Y1) {
    // The device's shared buffer for this format with room for 4 vertices of 24 bytes;
    // SharedBuffersGrowInPlace shows the same buffer comes back while it is large enough.
    TGVertexBuffer* VB = GD->CommonVertexBuffer(322, 4, 24);
    auto* V = static_cast<TVertex*>(VB->Lock(4, lmWriteOnly));
    // Strip order top-left, top-right, bottom-left, bottom-right, so the two triangles (0,1,2) and
    // (1,2,3) cover the rectangle; U runs 0 to 1 left to right and V 0 to 1 top to bottom.
    V[0] = {X0, Y0, 0, 0xFFFFFFFFu, 0, 0};
    V[1] = {X1, Y0, 0, 0xFFFFFFFFu, 1, 0};
    V[2] = {X0, Y1, 0, 0xFFFFFFFFu, 0, 1};
    V[3] = {X1, Y1, 0, 0xFFFFFFFFu, 1, 1};
    VB->Unlock();
    GD->SetVertexBuffer(VB);
    // Two triangles from the four strip vertices.
    GD->DrawTriangleStrip(2);
  }

  // Set by SetUp and owned by the device; the tests read its counters after device calls.
  TFakeStorage* Storage = nullptr;
};

// A texture with no owner, held by a TGObjectPtr so it is released when the test's pointer goes
// out of scope.
TGObjectPtr<TGSimpleTexture> NewTexture() {
  return TGObjectPtr<TGSimpleTexture>(new TGSimpleTexture(nullptr));
}

// Compares red, green and blue only, so alpha in the back buffer never fails a test; the default
// tolerance of 2 absorbs rounding in blending and colour arithmetic.
void ExpectNear(TGColor Actual, TGColor Expected, int Tolerance = 2) {
  EXPECT_NEAR(Actual.R, Expected.R, Tolerance) << std::hex << uint32_t(Actual);
  EXPECT_NEAR(Actual.G, Expected.G, Tolerance) << std::hex << uint32_t(Actual);
  EXPECT_NEAR(Actual.B, Expected.B, Tolerance) << std::hex << uint32_t(Actual);
}

} // namespace

// Building a second device while the fixture's one exists raises an error. The default memory
// limit is 32 × 1024 × 1024 bytes and the default clear colour is opaque mid grey.
TEST_F(GraphicsDevice, OneDeviceAtATime) {
  EXPECT_EQ(GD, Device.get());
  EXPECT_ERROR_TEXT(new TGGraphicsDevice(nullptr), "An error occured");
  EXPECT_EQ(GD->Width(), CWidth);
  EXPECT_EQ(GD->MemoryLimit(), 33554432);
  EXPECT_EQ(uint32_t(GD->DefaultClearColor()), 0xFF808080u);
  EXPECT_GE(GD->MaxTextureSize().X, 2048);
}

// The state stack holds exactly 50 entries: popping an empty stack and pushing a 51st both raise
// errors, and the 50 pops bring the depth back to 0.
TEST_F(GraphicsDevice, StateStackDepthAndErrors) {
  EXPECT_ERROR_TEXT(GD->PopState(), "Stack empty");
  for (int I = 0; I < 50; ++I)
    GD->PushState(bBlending);
  EXPECT_ERROR_TEXT(GD->PushState(bBlending), "Stack overflow");
  for (int I = 0; I < 50; ++I)
    GD->PopState();
  EXPECT_EQ(GD->StateStackSize(), 0);
}

TEST_F(GraphicsDevice, PopReappliesOnlyWhatChanged) {
  // StateCalls counts state changes actually applied to OpenGL; the checks below compare against
  // this baseline.
  int64_t Calls = GD->StateCalls();
  // Pushing and popping the full mask with nothing changed in between applies nothing, so Pop
  // compares saved against current values instead of reapplying blindly.
  GD->PushState(CFullDeviceStateMask);
  GD->PopState();
  EXPECT_EQ(GD->StateCalls(), Calls) << "nothing changed, nothing applied";

  GD->PushState(bBlending);
  // One applied change; setting the same value again is skipped, and the pop that restores
  // bDefault counts as a second.
  GD->SetBlending(bAdd);
  EXPECT_EQ(GD->StateCalls(), Calls + 1);
  GD->SetBlending(bAdd); // the same value again
  EXPECT_EQ(GD->StateCalls(), Calls + 1);
  GD->PopState();
  EXPECT_EQ(GD->StateCalls(), Calls + 2);
  EXPECT_EQ(GD->Blending(), bDefault);

  // Floats closer than 0.001 count as equal.
  Calls = GD->StateCalls();
  // No call is counted, so the current point size is within 0.001 of 1.0005 and the setter treats
  // them as equal.
  GD->SetPointSize(1.0005f);
  EXPECT_EQ(GD->StateCalls(), Calls);

  // RenewState applies everything regardless.
  GD->RenewState();
  // RenewState pushes every state to OpenGL, more than 40 calls, and leaves the Force flag cleared
  // afterwards.
  EXPECT_GT(GD->StateCalls(), Calls + 40);
  EXPECT_FALSE(GD->Force());
}

TEST_F(GraphicsDevice, PushedGroupsAloneAreRestored) {
  auto T0 = NewTexture();
  auto T1 = NewTexture();
  // Only stage 0's texture is saved; the stage 1 texture, its texture state and the blending set
  // after this push all outlive the pop.
  GD->PushState(bTexture0);
  GD->SetTexture(0, T0.get());
  GD->SetTexture(1, T1.get());
  GD->SetTextureState(1, tsModulate);
  GD->SetBlending(bMul);
  GD->PopState();
  EXPECT_EQ(GD->GetTexture(0), nullptr);
  EXPECT_EQ(GD->GetTexture(1), T1.get()); // stage 1 belongs to bTextures
  EXPECT_EQ(GD->TextureState(1), tsModulate);
  EXPECT_EQ(GD->Blending(), bMul);

  // Matrices: bMatrices restores all three, bMatrix the current one.
  TGMatrix M = MatIdentity;
  // One entry changed so M differs from the identity and from the projection.
  M.M[3][0] = 5;
  const TGMatrix Projection = GD->GetMatrixByType(mProjection);
  // bMatrix saves only the current matrix, which is the world matrix by default (see
  // DefaultsOfAState), so MultiplyLeft is undone while the view change survives.
  GD->PushState(bMatrix);
  GD->MultiplyLeft(M);
  GD->SetMatrixByType(mView, M);
  GD->PopState();
  EXPECT_EQ(GD->GetMatrixByType(mWorld), MatIdentity);
  EXPECT_EQ(GD->GetMatrixByType(mView), M);
  // bMatrices saves world, view and projection together, so both the view and the projection come
  // back.
  GD->PushState(bMatrices);
  GD->SetMatrixByType(mView, MatIdentity);
  GD->SetMatrixByType(mProjection, MatIdentity);
  GD->PopState();
  EXPECT_EQ(GD->GetMatrixByType(mView), M);
  EXPECT_EQ(GD->GetMatrixByType(mProjection), Projection);

  // Texture stage 6 and light index -1 are out of range and throw ERangeError; DefaultsOfAState
  // reads stage 5 as the highest stage.
  EXPECT_THROW(GD->SetTexture(6, nullptr), ERangeError);
  EXPECT_THROW(GD->SetLight(-1, TGLight{}), ERangeError);
  // bParent is refused as a blending value on the device, and the earlier bMul stays in force.
  EXPECT_ERROR_TEXT(GD->SetBlending(bParent), "An error occured");
  EXPECT_EQ(GD->Blending(), bMul);
}

TEST_F(GraphicsDevice, DefaultsOfAState) {
  // A standalone state object with no owner, checked for its built-in defaults without touching
  // the device.
  TGObjectPtr<TGDeviceState> S(new TGDeviceState(nullptr));
  EXPECT_EQ(S->TextureState(0), tsTexture);
  EXPECT_EQ(S->TextureFilter(0), tfLinear);
  EXPECT_EQ(S->TextureState(5), tsDisable);
  EXPECT_EQ(S->TextureFilter(5), tfParent);
  EXPECT_TRUE(S->AlphaTestEnable());
  EXPECT_EQ(S->AlphaRef(), 1);
  EXPECT_EQ(S->AlphaFunc(), cmGreater);
  EXPECT_EQ(uint32_t(S->MaterialDiffuse()), 0xFFFFFFFFu);
  EXPECT_TRUE(S->LightEnable(0));
  EXPECT_FALSE(S->LightEnable(1));
  EXPECT_EQ(uint32_t(S->Light(7).Diffuse), 0x00FFFFFFu);
  EXPECT_EQ(S->Light(7).Direction, (TGVector{0, 0, 1}));
  EXPECT_EQ(S->MatrixType(), mWorld);
  EXPECT_EQ(S->CullMode(), cmNone);
  EXPECT_EQ(S->ShadeMode(), smFlat);
  // The initialised device looks at the screen in pixels, y downwards.
  const TGMatrix& P = GD->GetMatrixByType(mProjection);
  // Scale 2/CWidth and -2/CHeight with offsets -1 and 1 map pixel x 0 to -1 and x CWidth to 2 - 1
  // = 1, and pixel y 0 to 1 and y CHeight to -1, so the top-left pixel lands at the top-left of
  // clip space.
  EXPECT_FLOAT_EQ(P.M[0][0], 2.0f / CWidth);
  EXPECT_FLOAT_EQ(P.M[1][1], -2.0f / CHeight);
  EXPECT_FLOAT_EQ(P.M[3][0], -1);
  EXPECT_FLOAT_EQ(P.M[3][1], 1);
}

TEST_F(GraphicsDevice, SharedBuffersGrowInPlace) {
  // Shared index buffers are sized in steps here: 1 and 256 indices give the same 256-long buffer,
  // while 257 gets a new one of 512.
  TGIndexBuffer* I1 = GD->CommonIndexBuffer(1);
  EXPECT_EQ(I1->Length(), 256);
  EXPECT_EQ(GD->CommonIndexBuffer(256), I1);
  TGIndexBuffer* I2 = GD->CommonIndexBuffer(257);
  EXPECT_EQ(I2->Length(), 512);

  // Vertex buffers are shared per format; asking again for the same format with the same or fewer
  // vertices returns the same buffer, and another format has its own.
  TGVertexBuffer* A = GD->CommonVertexBuffer(2, 10, 12);
  TGVertexBuffer* B = GD->CommonVertexBuffer(322, 10, 24);
  EXPECT_EQ(GD->CommonVertexBuffer(2, 10, 12), A);
  EXPECT_EQ(GD->CommonVertexBuffer(2, 4, 12), A);
  GD->SetVertexBuffer(A);
  GD->PushState(bVertexBuffer);
  // A larger request for a format replaces that format's buffer with one of exactly the requested
  // length, 20, leaving other formats' buffers alone.
  TGVertexBuffer* A2 = GD->CommonVertexBuffer(2, 20, 12);
  EXPECT_EQ(A2->Length(), 20);
  EXPECT_EQ(GD->CommonVertexBuffer(322, 10, 24), B);
  EXPECT_EQ(GD->CommonVertexBuffer(2, 20, 12), A2);
  // The replaced buffer is gone from the device and from the saved state.
  EXPECT_EQ(GD->VertexBuffer(), nullptr);
  // The replaced buffer was also recorded in the pushed state; it was cleared there too, so the
  // pop restores nothing rather than a freed buffer.
  GD->PopState();
  EXPECT_EQ(GD->VertexBuffer(), nullptr);
  // The same format with a different stride, 16 against 12, is refused.
  EXPECT_ERROR_TEXT(GD->CommonVertexBuffer(2, 20, 16), "An error occured");
}

TEST_F(GraphicsDevice, BufferLocking) {
  // Eight vertices of 20 bytes. A buffer not in system memory accepts only write-only locks, and
  // Lock(0) locks it all: 8 × 20 = 160 bytes.
  TGObjectPtr<TGVertexBuffer> VB(new TGVertexBuffer(nullptr, 258, 8, 20));
  EXPECT_ERROR_TEXT(VB->Lock(0, lmReadOnly), "Vertex buffer invalid access mode");
  EXPECT_ERROR_TEXT(VB->Lock(0, lmReadWrite), "Vertex buffer invalid access mode");
  EXPECT_NE(VB->Lock(0, lmWriteOnly), nullptr);
  EXPECT_EQ(VB->LockDesc().Size, 160);
  // While locked, a second lock and SetLength both fail, and an Unlock without a lock fails as
  // well.
  EXPECT_ERROR_TEXT(VB->Lock(0, lmWriteOnly), "Vertex buffer is already locked");
  EXPECT_ERROR_TEXT(VB->SetLength(4), "An error occured");
  VB->Unlock();
  EXPECT_ERROR_TEXT(VB->Unlock(), "An error occured");
  // In system memory a read-only lock is allowed; locking 2 vertices gives 2 × 20 = 40 bytes.
  VB->SetIsSysMem(true);
  VB->Lock(2, lmReadOnly);
  EXPECT_EQ(VB->LockDesc().Size, 40);
  VB->Unlock();
  // Setting the format recomputes the stride from it, here 36 bytes.
  VB->SetFormat(338);
  EXPECT_EQ(VB->Stride(), 36);

  // Index buffers follow the same rules: read locks are refused, and double locks and unlocks
  // fail.
  TGObjectPtr<TGIndexBuffer> IB(TGIndexBuffer::CreateEx(nullptr, 6));
  EXPECT_ERROR_TEXT(IB->Lock(0, lmReadOnly), "Index buffer invalid access mode");
  IB->Lock(3, lmWriteOnly);
  EXPECT_ERROR_TEXT(IB->Lock(0, lmWriteOnly), "Index buffer is already locked");
  IB->Unlock();
  EXPECT_ERROR_TEXT(IB->Unlock(), "An error occured");

  // VertexSize derives a byte size from a format value; 3 gives 0.
  EXPECT_EQ(VertexSize(1602), 64);
  EXPECT_EQ(VertexSize(3), 0);
}

// A buffer that keeps what earlier locks wrote, and one that keeps only the last lock: both
// draw what was written last; only the first still has the second triangle of the earlier lock.
TEST_F(GraphicsDevice, PartialLocksKeepOrDiscardEarlierVertices) {
  // Three floats and a colour: 16 bytes, matching the stride of the buffers below.
  struct TColored {
    float X, Y, Z;
    uint32_t Color;
  };
  auto Fill = [](TGVertexBuffer* VB, int Triangles, uint32_t Color) {
    // Every lock starts at vertex 0, so a one-triangle fill rewrites only the first three
    // vertices.
    auto* V = static_cast<TColored*>(VB->Lock(3 * Triangles, lmWriteOnly));
    // Triangle 0 over (0, 0)-(8, 8), triangle 1 over (16, 0)-(24, 8).
    for (int T = 0; T < Triangles; ++T) {
      // Triangle T starts at x = 16T, so triangle 1 covers pixel (17, 1) and triangle 0 covers (1,
      // 1).
      const auto X = static_cast<float>(16 * T);
      V[3 * T] = {X, 0, 0, Color};
      V[3 * T + 1] = {X + 8, 0, 0, Color};
      V[3 * T + 2] = {X, 8, 0, Color};
    }
    VB->Unlock();
  };
  // Reads the size of the OpenGL buffer object directly, to see whether a lock reallocated its
  // storage.
  auto StorageSize = [](TGVertexBuffer* VB) {
    GLint Size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, VB->GetD3DVertexBuffer());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &Size);
    return Size;
  };
  // Draw with vertex colours alone, with no texture sampling.
  GD->SetTextureState(0, tsDiffuse);
  for (bool Discard : {false, true}) {
    SCOPED_TRACE(Discard ? "discarding" : "keeping");
    // Six vertices of 16 bytes make 96 bytes of storage.
    TGObjectPtr<TGVertexBuffer> VB(new TGVertexBuffer(nullptr, 66, 6, 16));
    VB->SetDiscardOnLock(Discard);
    EXPECT_EQ(VB->DiscardOnLock(), Discard);
    GD->SetVertexBuffer(VB.get());
    Fill(VB.get(), 2, 0xFFFF0000u);
    Fill(VB.get(), 2, 0xFFFF0000u); // the second lock of the whole buffer
    // Two full locks leave the storage at the full 96 bytes in both modes.
    EXPECT_EQ(StorageSize(VB.get()), 96);
    Fill(VB.get(), 1, 0xFF00FF00u);
    // A discarding buffer reallocates to just the locked range, 3 × 16 = 48 bytes; a keeping one
    // stays at 96.
    EXPECT_EQ(StorageSize(VB.get()), Discard ? 48 : 96);
    GD->Erase(0xFF000000u);
    GD->DrawTriangleList(1);
    // Exact match: the first triangle shows the green of the last lock in both modes.
    ExpectNear(Pixel(1, 1), 0xFF00FF00u, 0);
    if (!Discard) {
      GD->Erase(0xFF000000u);
      // Only the keeping buffer still holds the red second triangle from the earlier full lock.
      GD->DrawTriangleList(2);
      ExpectNear(Pixel(1, 1), 0xFF00FF00u, 0);
      ExpectNear(Pixel(17, 1), 0xFFFF0000u, 0);
    }
    // The device lets go of the buffer before VB releases it at the end of the iteration.
    GD->SetVertexBuffer(nullptr);
  }
  // Restores the default stage 0 state so later draws in this test sample textures again.
  GD->SetTextureState(0, tsTexture);
}

TEST_F(GraphicsDevice, TextureSizesAndCharges) {
  // Setting a size does not create the OpenGL texture; it is created, and charged, by the first
  // GetD3DTexture.
  auto T = NewTexture();
  T->SetWidth(300);
  T->SetHeight(200);
  EXPECT_EQ(GD->MemoryUsage(), 0);
  EXPECT_NE(T->GetD3DTexture(), 0u);
  // 300 × 200 is rounded up to 512 × 256, and the charge is 512 × 256 × 4 = 524288 bytes.
  EXPECT_EQ(T->Platform()->Width, 512);
  EXPECT_EQ(T->Platform()->Height, 256);
  EXPECT_EQ(T->TextureSize(), 524288);
  EXPECT_EQ(GD->MemoryUsage(), 524288);
  {
    // A copy shares the OpenGL texture and its charge.
    auto Copy = NewTexture();
    // The copy shares the OpenGL texture, so destroying T's handle keeps the charge until the copy
    // is released at the end of the block.
    Copy->Assign(T.get());
    EXPECT_TRUE(Copy->SameTexture(T.get()));
    T->DestroyD3DTexture();
    EXPECT_EQ(GD->MemoryUsage(), 524288);
  }
  EXPECT_EQ(GD->MemoryUsage(), 0);
  // A zero width drops the OpenGL texture and leaves the texture empty.
  T->SetWidth(0);
  EXPECT_EQ(T->GetD3DTexture(), 0u);
  EXPECT_TRUE(T->GetIsEmpty());
}

TEST_F(GraphicsDevice, BudgetEvictsBeforeCreation) {
  // The limit is below the 524288 bytes the texture needs, so creating it asks the storage to
  // clean.
  GD->SetMemoryLimit(100000);
  auto T = NewTexture();
  T->SetWidth(300);
  T->SetHeight(200);
  T->GetD3DTexture();
  // One Clean of exactly the needed bytes, made while usage was still 0, before the new texture
  // was charged.
  ASSERT_EQ(Storage->Cleans.size(), 1u);
  EXPECT_EQ(Storage->Cleans[0], 524288);
  EXPECT_EQ(Storage->UsageAtClean[0], 0);

  auto Wide = NewTexture();
  // One pixel wider than the maximum is refused before any cleaning is asked for.
  Wide->SetWidth(GD->MaxTextureSize().X + 1);
  Wide->SetHeight(1);
  EXPECT_ERROR_TEXT(Wide->GetD3DTexture(), "Texture size too large");
  EXPECT_EQ(Storage->Cleans.size(), 1u);
}

TEST_F(GraphicsDevice, TextureLockingRules) {
  auto T = NewTexture();
  TGLockedRect L;
  // An empty texture cannot be locked.
  EXPECT_ERROR_TEXT(T->Lock(L), "Can't lock empty texture");
  T->SetWidth(8);
  T->SetHeight(8);
  // A region lock; while it is held, a second lock and a resize both fail, and an extra Unlock
  // fails too.
  T->Lock(TGRect{2, 2, 6, 6}, L);
  EXPECT_ERROR_TEXT(T->Lock(L), "Texture is already locked");
  EXPECT_ERROR_TEXT(T->SetWidth(4), "An error occured");
  T->Unlock();
  EXPECT_ERROR_TEXT(T->Unlock(), "An error occured");
  // Right edge 9 is past the width of 8; the lock throws and the texture stays unlocked.
  EXPECT_THROW(T->Lock(TGRect{4, 4, 9, 8}, L), EGException); // outside the texture
  EXPECT_FALSE(T->Locked());

  auto Other = NewTexture();
  Other->SetWidth(4);
  Other->SetHeight(4);
  T->Lock(L);
  // Locks of all ordinary textures share one staging surface, so a second texture cannot be locked
  // while the first is.
  EXPECT_ERROR_TEXT(Other->Lock(L), "An error occured"); // the staging surface is in use
  T->Unlock();

  auto RT = NewTexture();
  RT->SetRenderTarget(true);
  RT->SetWidth(16);
  RT->SetHeight(16);
  // Render targets refuse locks.
  EXPECT_ERROR_TEXT(RT->Lock(L), "Can't lock render target");
}

TEST_F(GraphicsDevice, TexturePixelsRoundTrip) {
  const TGColor Src[6] = {0xFF102030u, 0x80405060u, 0x00708090u,
                          0xFFA0B0C0u, 0x01D0E0F0u, 0xFF000000u};
  auto T = NewTexture();
  // Three pixels per row with a pitch of 3 × 4 = 12 bytes; pixels with alpha 0 and 1 must come
  // back unchanged.
  T->LoadPixels(3, 2, Src, 12);
  std::vector<TGColor> Back;
  T->SavePixels(Back);
  ASSERT_EQ(Back.size(), 6u);
  for (int I = 0; I < 6; ++I)
    EXPECT_EQ(uint32_t(Back[I]), uint32_t(Src[I])) << I;

  // A region write leaves the rest alone; a new texture starts at zero.
  TGLockedRect L;
  // The one-pixel region at (1, 1) is index 1 × 3 + 1 = 4 in the saved rows; index 3, at (0, 1),
  // is untouched.
  T->Lock(TGRect{1, 1, 2, 2}, L);
  L.Pixels(0, 0) = 0xFFFFFFFFu;
  T->Unlock();
  T->SavePixels(Back);
  EXPECT_EQ(uint32_t(Back[4]), 0xFFFFFFFFu);
  EXPECT_EQ(uint32_t(Back[3]), 0xFFA0B0C0u);
  // Erase sets every pixel, alpha included, to zero.
  T->Erase();
  T->SavePixels(Back);
  for (TGColor C : Back)
    EXPECT_EQ(uint32_t(C), 0u);
}

// The staging surface holds the largest region locked so far, each lock's rows as wide as its
// region: a wide write after a narrow one, and a narrow one after it, land pixel for pixel.
TEST_F(GraphicsDevice, TheStagingSurfaceGrowsToTheLargestRegionLocked) {
  TGDefaultPoolTextureLocker* Staging = GD->DefaultPoolTextureLocker();
  // Starts from no staging surface, so the sizes below come from these loads alone.
  Staging->InvalidateDeviceObjects();
  const TGColor Narrow[6] = {1u, 2u, 3u, 4u, 5u, 6u};
  auto Small = NewTexture();
  Small->LoadPixels(2, 3, Narrow, 8);
  // A 2 × 3 load leaves a staging surface of 6 pixels; the 40 × 3 load grows it to 120.
  EXPECT_EQ(Staging->IntermedSurfacePixels(), 6u);

  std::vector<TGColor> Wide(40 * 3);
  for (size_t I = 0; I < Wide.size(); ++I)
    Wide[I] = TGColor(0xFF000000u | static_cast<uint32_t>(I));
  auto Large = NewTexture();
  Large->LoadPixels(40, 3, Wide.data(), 160);
  EXPECT_EQ(Staging->IntermedSurfacePixels(), 120u);
  TGLockedRect L;
  Small->Lock(TGRect{0, 1, 2, 2}, L);
  // The pitch is the region's width, 2 × 4 = 8 bytes, not the surface's 40-pixel width.
  EXPECT_EQ(L.Pitch, 8);
  // Region row 0 is texture row 1, so the writes land at indices 2 and 3 of Small.
  L.Pixels(0, 0) = 0xFFFFFFFFu;
  L.Pixels(1, 0) = 0xFFFFFFFEu;
  Small->Unlock();
  EXPECT_EQ(Staging->IntermedSurfacePixels(), 120u) << "a smaller lock reuses the surface";

  std::vector<TGColor> Back;
  // Large must be unchanged by Small's write through the shared surface.
  Large->SavePixels(Back);
  ASSERT_EQ(Back.size(), Wide.size());
  for (size_t I = 0; I < Wide.size(); ++I)
    ASSERT_EQ(uint32_t(Back[I]), uint32_t(Wide[I])) << I;
  Small->SavePixels(Back);
  const uint32_t Expected[6] = {1u, 2u, 0xFFFFFFFFu, 0xFFFFFFFEu, 5u, 6u};
  ASSERT_EQ(Back.size(), 6u);
  for (int I = 0; I < 6; ++I)
    EXPECT_EQ(uint32_t(Back[I]), Expected[I]) << I;
}

TEST_F(GraphicsDevice, RectanglesAndLinesHitExactPixels) {
  // Every pixel is checked with alpha masked off, so only the colour of the back buffer counts.
  GD->Erase(0xFF000000u);
  GD->DrawRect(0xFFFFFFFFu, 2, 2, 6, 5);
  GD->DrawLine(0xFFFF0000u, 0, 8, 10, 8);
  GD->DrawFrame(0xFF00FF00u, 20, 20, 30, 25);
  std::vector<TGColor> P;
  ASSERT_TRUE(GD->CreateScreenshotPixels(P));
  auto At = [&](int X, int Y) {
    return uint32_t(P[static_cast<size_t>(Y) * CWidth + X]) & 0xFFFFFF;
  };
  // DrawRect from (2, 2) to (6, 5) fills x 2 to 5 and y 2 to 4: the right and bottom edges are
  // exclusive.
  for (int Y = 0; Y < 7; ++Y)
    for (int X = 0; X < 8; ++X)
      EXPECT_EQ(At(X, Y), X >= 2 && X < 6 && Y >= 2 && Y < 5 ? 0xFFFFFFu : 0u) << X << "," << Y;
  // The line from x 0 to 10 covers x 0 to 9 on row 8 and nothing on the rows beside it.
  for (int X = 0; X < 12; ++X)
    EXPECT_EQ(At(X, 8), X < 10 ? 0xFF0000u : 0u) << X;
  EXPECT_EQ(At(8, 7), 0u);
  EXPECT_EQ(At(8, 9), 0u);
  // The frame's edges include both given coordinates, x 30 and y 25, unlike DrawRect, and its
  // inside stays empty.
  EXPECT_EQ(At(20, 20), 0x00FF00u);
  EXPECT_EQ(At(25, 20), 0x00FF00u);
  EXPECT_EQ(At(25, 25), 0x00FF00u);
  EXPECT_EQ(At(20, 23), 0x00FF00u);
  EXPECT_EQ(At(30, 23), 0x00FF00u);
  EXPECT_EQ(At(25, 23), 0u);
  // The draw helpers leave the state stack empty and stage 0 back at tsTexture.
  EXPECT_EQ(GD->StateStackSize(), 0);
  EXPECT_EQ(GD->TextureState(0), tsTexture);
  // The constant colour keeps the value of the last line.
  EXPECT_EQ(uint32_t(GD->ConstantColor()), 0xFF00FF00u);
}

TEST_F(GraphicsDevice, ClearCoversTheViewportOnly) {
  GD->Erase(0xFF000000u);
  GD->PushState(bViewport);
  // A 10 × 10 viewport; the clear inside it covers x and y 10 to 19, and the pop restores the full
  // viewport.
  GD->SetViewport(TGViewport::FromRect(TGRect{10, 10, 20, 20}));
  GD->Erase(0xFF0000FFu);
  GD->PopState();
  ExpectNear(Pixel(10, 10), 0xFF0000FFu, 0);
  ExpectNear(Pixel(19, 19), 0xFF0000FFu, 0);
  ExpectNear(Pixel(20, 20), 0xFF000000u, 0);
  ExpectNear(Pixel(9, 15), 0xFF000000u, 0);
}

TEST_F(GraphicsDevice, BlendingModesOnAKnownBackground) {
  struct TCase {
    TGBlending Blending;
    TGColor Expected;
  };
  // Source (R, G, B, A) = (0x20, 0x40, 0x60, 0x80) over 0x40 grey cleared with alpha 0: the
  // back buffer's alpha reads 1 all the same, which bAdd depends on.
  const TCase Cases[] = {{bNone, 0xFF204060u},
                         {bDefault, 0xFF304050u},
                         {bAdd, 0xFF6080A0u},
                         {bMul, 0xFF081018u},
                         {bIntense, 0xFF506070u}};
  for (const TCase& C : Cases) {
    GD->Erase(0x00404040u);
    GD->PushState(bBlending);
    // Pushed and popped per case so each case starts from default blending.
    GD->SetBlending(C.Blending);
    GD->DrawRect(0x80204060u, 0, 0, 8, 8);
    GD->PopState();
    SCOPED_TRACE(C.Blending);
    ExpectNear(Pixel(4, 4), C.Expected);
  }
}

TEST_F(GraphicsDevice, MaterialDiffuseTintsConstantColour) {
  GD->Erase(0xFF000000u);
  GD->PushState(bMaterial);
  // The material multiplies the draw colour: white × 0x80FF8000 gives alpha 0x80, so over black
  // half of FF and 80 gives 0x80 and 0x40.
  GD->SetMaterialDiffuse(0x80FF8000u);
  GD->DrawRect(0xFFFFFFFFu, 0, 0, 8, 8);  // constant = 0x80FF8000: half of orange over black
  // Vertex alpha 0x80 times material alpha 0x80 gives about 0x40, a quarter: 0x40 and 0x20 over
  // black.
  GD->DrawRect(0x80FFFFFFu, 8, 0, 16, 8); // constant = 0x40FF8000
  GD->PopState();
  ExpectNear(Pixel(4, 4), 0xFF804000u);
  ExpectNear(Pixel(12, 4), 0xFF402000u);
  // The pop restores the default white material.
  EXPECT_EQ(uint32_t(GD->MaterialDiffuse()), 0xFFFFFFFFu);
}

TEST_F(GraphicsDevice, TextureCoordinatesCoverTheImageOnly) {
  // A 3 × 2 picture lives in a 4 × 2 texture; coordinates 0..1 must not reach the margin.
  const TGColor Src[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                          0xFFFFFFFFu, 0xFF000000u, 0xFFFFFF00u};
  auto T = NewTexture();
  T->LoadPixels(3, 2, Src, 12);
  GD->Erase(0xFF808080u);
  GD->SetTexture(0, T.get());
  // Point filtering, so each texel fills a 10 × 10 block of the 30 × 20 quad exactly.
  GD->SetTextureFilter(0, tfPoint);
  DrawQuad(0, 0, 30, 20);
  GD->SetTexture(0, nullptr);
  ExpectNear(Pixel(5, 5), Src[0], 0);
  ExpectNear(Pixel(15, 5), Src[1], 0);
  ExpectNear(Pixel(25, 5), Src[2], 0);
  ExpectNear(Pixel(5, 15), Src[3], 0);
  ExpectNear(Pixel(25, 15), Src[5], 0);
  // The quad's last pixel, (29, 19), still shows the last image texel, and x 30 is outside the
  // quad.
  ExpectNear(Pixel(29, 19), Src[5], 0);
  ExpectNear(Pixel(30, 5), 0xFF808080u, 0);
  // One strip draw counts one call and two polygons.
  EXPECT_EQ(GD->DIPCalls(), 1);
  EXPECT_EQ(GD->PolyCount(), 2);
}

TEST_F(GraphicsDevice, TextureStagesCombine) {
  const TGColor Src[1] = {0xFF808080u};
  auto T = NewTexture();
  // One grey pixel with a pitch of 4 bytes.
  T->LoadPixels(1, 1, Src, 4);
  GD->SetTexture(0, T.get());
  GD->Erase(0xFF000000u);
  GD->SetConstantColor(0xFF00FF00u);
  GD->SetTextureState(0, tsModulateConstant); // grey × green
  DrawQuad(0, 0, 8, 8);
  GD->SetTextureState(0, tsColorize); // white vertices × a + grey × (1 − a), a = 0x40 / 255
  GD->SetConstantColor(0x4000FF00u);
  DrawQuad(8, 0, 16, 8);
  GD->SetConstantColor(0xFF00FF00u);
  GD->SetTextureState(0, tsDiffuse);
  GD->SetTextureState(1, tsConstant); // a second stage replaces the first
  DrawQuad(16, 0, 24, 8);
  GD->SetTextureState(0, tsDisable); // ... unless a lower stage is disabled: diffuse (white)
  DrawQuad(24, 0, 32, 8);
  GD->SetTextureState(0, tsTexture);
  GD->SetTextureState(1, tsDisable);
  GD->SetTexture(0, nullptr);
  // Grey 0x80 times green 0xFF gives 0x80 green and zero red and blue.
  ExpectNear(Pixel(4, 4), 0xFF008000u);
  ExpectNear(Pixel(12, 4), 0xFF9F9F9Fu); // 255 × 0.25 + 128 × 0.75
  // The stage 1 constant replaces stage 0's result: pure green.
  ExpectNear(Pixel(20, 4), 0xFF00FF00u);
  // With stage 0 disabled, stage 1 is not used and the white vertex colour shows.
  ExpectNear(Pixel(28, 4), 0xFFFFFFFFu);
}

TEST_F(GraphicsDevice, RenderTargetRowsRunFromTheTop) {
  // The same shared render target comes back on every call.
  TGSimpleTexture* RT = GD->GetCommonRenderTarget();
  EXPECT_EQ(GD->GetCommonRenderTarget(), RT);
  EXPECT_TRUE(RT->RenderTarget());
  GD->Erase(0xFF000000u);
  // Saves target, viewport and matrices so the 256 × 256 ortho projection does not outlive the
  // pop.
  GD->PushState(TGDeviceStateMask{bRenderTarget, bViewport, bMatrices});
  GD->SetRenderTarget(RT);
  GD->SetViewport(TGViewport::FromRect(TGRect{0, 0, 256, 256}));
  GD->SetMatrixType(mProjection);
  GD->LoadIdentity();
  GD->Ortho(0, 0, 256, 256, 0, 1);
  GD->SetMatrixType(mWorld);
  GD->Erase(0xFF0000FFu);
  GD->DrawRect(0xFFFF0000u, 0, 0, 10, 10);
  GD->PopState();
  // Exact: the back buffer still shows its black clear.
  ExpectNear(Pixel(4, 4), 0xFF000000u, 0); // the back buffer was not drawn on

  std::vector<TGColor> P;
  RT->SavePixels(P);
  ASSERT_EQ(P.size(), 256u * 256u);
  // Row 5 of the saved pixels is red, so saved rows start at the top of the drawing.
  ExpectNear(P[5 * 256 + 5], 0xFFFF0000u, 0);
  ExpectNear(P[20 * 256 + 20], 0xFF0000FFu, 0);

  // Drawn as a texture, the target shows the right way up.
  GD->SetTexture(0, RT);
  GD->SetTextureFilter(0, tfPoint);
  // The 256-pixel target drawn 64 wide is shrunk 4 times: the 10-pixel red square covers about 2.5
  // pixels at the top left, with blue elsewhere.
  DrawQuad(0, 0, 64, 64);
  GD->SetTexture(0, nullptr);
  ExpectNear(Pixel(1, 1), 0xFFFF0000u, 0);
  ExpectNear(Pixel(10, 10), 0xFF0000FFu, 0);
  // Blue at (1, 40) rules out an upside-down copy, which would put red near the bottom.
  ExpectNear(Pixel(1, 40), 0xFF0000FFu, 0);
}

TEST_F(GraphicsDevice, RenderTargetSurfaceTakesThePicture) {
  TGObjectPtr<TGRenderTargetSurface> S(new TGRenderTargetSurface(nullptr));
  S->SetWidth(100); // wider than the back buffer: it gets a depth buffer of its own
  S->SetHeight(20);
  GD->Erase(0xFF000000u);
  GD->PushState(TGDeviceStateMask{bRenderTarget, bViewport});
  GD->SetRenderTargetSurface(S.get());
  GD->Erase(0xFF00FF00u);
  GD->DrawRect(0xFFFF0000u, 90, 0, 100, 20); // the projection still maps the back buffer
  GD->PopState();
  // The surface is charged at 100 × 20 × 4 = 8000 bytes.
  EXPECT_EQ(GD->MemoryUsage(), 100 * 20 * 4);
  std::vector<TGColor> P;
  S->ReadPixels(P);
  ASSERT_EQ(P.size(), 2000u);
  // The last pixel of row 0 stays green, so the red rectangle at x 90 to 100 did not reach that
  // column.
  ExpectNear(P[99], 0xFF00FF00u, 0);
  ExpectNear(Pixel(4, 4), 0xFF000000u, 0);
  // Releasing the surface removes its charge and the device's reference to it.
  S.reset();
  EXPECT_EQ(GD->MemoryUsage(), 0);
  EXPECT_EQ(GD->RenderTargetSurface(), nullptr);
}

TEST_F(GraphicsDevice, FullScreenSwitchKeepsDrawing) {
  // Blending is set before the switch to see it survive the mode change.
  GD->SetBlending(bAdd);
  GD->SetFullScreen(true);
  // The device reports whatever the window reports, whether or not the headless window went full
  // screen.
  EXPECT_EQ(GD->FullScreen(), Window->IsFullScreen());
  GD->SetFullScreen(false);
  EXPECT_FALSE(GD->FullScreen());
  EXPECT_FALSE(Window->IsFullScreen());
  EXPECT_EQ(GD->StateStackSize(), 0);
  GD->Erase(0x00404040u);
  GD->DrawRect(0x80204060u, 0, 0, 8, 8);
  // The additive result from BlendingModesOnAKnownBackground, so bAdd still applies after the
  // switch.
  ExpectNear(Pixel(4, 4), 0xFF6080A0u);
}

TEST_F(GraphicsDevice, CullingFollowsScreenWinding) {
  // (0, 0), (16, 0), (0, 16) turn clockwise on the screen.
  auto Triangle = [&] {
    // Positions only: three floats per vertex, 12 bytes.
    TGVertexBuffer* VB = GD->CommonVertexBuffer(2, 3, 12);
    auto* V = static_cast<float*>(VB->Lock(3, lmWriteOnly));
    const float P[9] = {0, 0, 0, 16, 0, 0, 0, 16, 0};
    std::copy(P, P + 9, V);
    VB->Unlock();
    GD->SetVertexBuffer(VB);
    // Vertex colour only; the pixel reads white below whenever the triangle is drawn.
    GD->SetTextureState(0, tsDiffuse);
    GD->Erase(0xFF000000u);
    GD->DrawTriangleList(1);
    GD->SetTextureState(0, tsTexture);
    return uint32_t(Pixel(2, 2)) & 0xFFFFFF;
  };
  EXPECT_EQ(Triangle(), 0xFFFFFFu);
  // cmCW culls this clockwise triangle and cmCCW lets it through.
  GD->SetCullMode(cmCW);
  EXPECT_EQ(Triangle(), 0u);
  GD->SetCullMode(cmCCW);
  EXPECT_EQ(Triangle(), 0xFFFFFFu);
  // Puts back the default cull mode.
  GD->SetCullMode(cmNone);
}

TEST_F(GraphicsDevice, IndexedDrawing) {
  // Four vertices of 16 bytes: position and colour, as TColored lays them out.
  TGVertexBuffer* VB = GD->CommonVertexBuffer(66, 4, 16);
  struct TColored {
    float X, Y, Z;
    uint32_t Color;
  };
  auto* V = static_cast<TColored*>(VB->Lock(4, lmWriteOnly));
  V[0] = {0, 0, 0, 0xFF00FFFFu};
  V[1] = {8, 0, 0, 0xFF00FFFFu};
  V[2] = {0, 8, 0, 0xFF00FFFFu};
  V[3] = {8, 8, 0, 0xFF00FFFFu};
  VB->Unlock();
  TGIndexBuffer* IB = GD->CommonIndexBuffer(6);
  // Indices 2, 1, 3 make the second triangle, covering (7, 7) but not (1, 1).
  uint16_t* I = IB->Lock(6, lmWriteOnly);
  const uint16_t Idx[6] = {0, 1, 2, 2, 1, 3};
  std::copy(Idx, Idx + 6, I);
  IB->Unlock();
  GD->SetVertexBuffer(VB);
  GD->SetIndexBuffer(IB);
  GD->SetTextureState(0, tsDiffuse);
  GD->Erase(0xFF000000u);
  GD->DrawIndexedTriangleList(1, 1, 0, 0); // the second triangle only
  GD->SetTextureState(0, tsTexture);
  ExpectNear(Pixel(7, 7), 0xFF00FFFFu, 0);
  ExpectNear(Pixel(1, 1), 0xFF000000u, 0);
  // The shared index buffer holds 256 indices; starting at triangle 85 needs indices 255 to 257.
  EXPECT_THROW(GD->DrawIndexedTriangleList(85, 1, 0, 0), EGException); // beyond the indices
  // Two triangles need 6 vertices, and the buffer has 4.
  EXPECT_THROW(GD->DrawTriangleList(2), EGException);                  // beyond the vertices
}

// A device that does not rasterise takes the frame's work as usual (states set, textures
// uploaded, draws checked and counted) but leaves the back buffer with the last picture it
// drew; a frame drawn later is complete with what was set and uploaded meanwhile.
TEST_F(GraphicsDevice, WithoutRasterisingDrawsAreTakenButNotDrawn) {
  GD->Erase(0xFF000000u);
  GD->DrawRect(0xFFFF0000u, 0, 0, 8, 8);
  // The red rectangle is the last picture drawn while rasterising.
  GD->Present();
  GD->SetRasterising(false);
  EXPECT_FALSE(GD->Rasterising());
  ASSERT_TRUE(GD->BeginScene());
  GD->Erase(0xFF0000FFu);
  GD->DrawRect(0xFF00FF00u, 0, 0, 8, 8);
  GD->DrawLine(0xFF00FF00u, 0, 20, 30, 20);
  const TGColor Src[2] = {0xFF00FF00u, 0xFFFFFFFFu};
  auto T = NewTexture();
  T->LoadPixels(2, 1, Src, 8);
  GD->SetTexture(0, T.get());
  GD->SetTextureFilter(0, tfPoint);
  DrawQuad(20, 0, 40, 10);
  // Rectangle, line and quad make 3 calls; the rectangle's and the quad's two triangles each plus
  // one for the line make 5 polygons.
  EXPECT_EQ(GD->DIPCalls(), 3);
  EXPECT_EQ(GD->PolyCount(), 5);
  EXPECT_THROW(GD->DrawTriangleList(1000), EGException); // still checked
  GD->EndScene();
  GD->Present();
  // Still the red of the earlier frame, and nothing where the quad was taken.
  ExpectNear(Pixel(4, 4), 0xFFFF0000u, 0);
  ExpectNear(Pixel(25, 4), 0xFF000000u, 0);
  EXPECT_EQ(Row(20, 0, 4), "....");

  GD->SetRasterising(true);
  GD->Erase(0xFF000000u);
  // The texture uploaded and the filter set while not rasterising are in place, so the quad shows
  // its left and right texels.
  DrawQuad(20, 0, 40, 10);
  GD->SetTexture(0, nullptr);
  ExpectNear(Pixel(25, 4), Src[0], 0);
  ExpectNear(Pixel(35, 4), Src[1], 0);
  ExpectNear(Pixel(4, 4), 0xFF000000u, 0);
}

TEST_F(GraphicsDevice, ResetRenewsDeviceObjects) {
  auto T = NewTexture();
  T->SetWidth(16);
  T->SetHeight(16);
  T->GetD3DTexture();
  GD->SetBlending(bAdd);
  // 16 × 16 × 4 = 1024 bytes.
  EXPECT_EQ(GD->MemoryUsage(), 1024);
  const int Invalidations = Storage->Invalidations;
  // Reset has the storage invalidate its objects once, drops the texture's charge to 0 and keeps
  // the device's state values.
  GD->Reset();
  EXPECT_EQ(Storage->Invalidations, Invalidations + 1);
  EXPECT_EQ(T->TextureSize(), 0);
  EXPECT_EQ(GD->MemoryUsage(), 0);
  EXPECT_EQ(GD->Blending(), bAdd);
  GD->Erase(0x00404040u);
  GD->DrawRect(0x80204060u, 0, 0, 8, 8);
  ExpectNear(Pixel(4, 4), 0xFF6080A0u); // additive blending survived the reset
}

TEST_F(GraphicsDevice, DestroyedObjectsAreForgotten) {
  // A raw pointer, so Free alone destroys it.
  auto* T = new TGSimpleTexture(nullptr);
  GD->SetTexture(2, T);
  GD->PushState(TGDeviceStateMask{bTextures});
  GD->SetRenderTarget(nullptr);
  // Freeing the texture clears it from stage 2 and from the pushed state, so the pop cannot bring
  // it back.
  T->Free();
  EXPECT_EQ(GD->GetTexture(2), nullptr);
  GD->PopState();
  EXPECT_EQ(GD->GetTexture(2), nullptr);
}

TEST_F(GraphicsDevice, FrameRateAndScene) {
  // Nested BeginScene calls both succeed and need matching EndScene calls.
  EXPECT_TRUE(GD->BeginScene());
  EXPECT_TRUE(GD->BeginScene());
  GD->EndScene();
  GD->EndScene();
  // 11 frames 40 apart span 400 units; 10 intervals over 400 give 25 per 1000 units.
  GD->CountFrame(100000);
  for (uint32_t T = 100040; T <= 100360; T += 40)
    GD->CountFrame(T);
  GD->CountFrame(100400);
  EXPECT_FLOAT_EQ(GD->FPS(), 25);
  GD->Present();
}

TEST_F(GraphicsDevice, ScreenshotsTakeTheNextFreeNumber) {
  const fs::path Old = fs::current_path();
  TTempDir Dir("gd-shots");
  // Works in a temporary directory so existing files decide the number; the old directory is
  // restored at the end.
  fs::current_path(Dir.Path());
  // Takes the names screenshot0000.jpg to screenshot0004.jpg, so the next free one is 0005.
  for (int I = 0; I < 5; ++I)
    std::ofstream("screenshot000" + std::to_string(I) + ".jpg") << "x";
  GD->Erase(0xFF00FF00u);
  const std::string Name = GD->MakeScreenshot();
  EXPECT_EQ(Name, "screenshot0005.jpg");
  std::ifstream In(Name, std::ios::binary);
  char Magic[3] = {};
  In.read(Magic, 3);
  // The first two bytes are the JPEG start-of-image marker, FF D8.
  EXPECT_EQ(static_cast<uint8_t>(Magic[0]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(Magic[1]), 0xD8);
  fs::current_path(Old);
}

TEST_F(GraphicsDevice, MultisampledBackBufferDrawsButTakesNoScreenshot) {
  // The fixture's device goes first, because only one device may exist at a time.
  Device.reset();
  Device.reset(new TGGraphicsDevice(nullptr));
  Device->Initialize(CWidth, CHeight, Window, true, false, false, false);
  // The fourth Initialize argument being true gives a multisampled back buffer.
  EXPECT_TRUE(GD->MultiSampling());
  GD->Erase(0xFF000000u);
  GD->DrawRect(0xFFFF0000u, 0, 0, 8, 8);
  GD->PushState(TGDeviceStateMask{bRenderTarget, bViewport});
  GD->SetRenderTarget(GD->GetCommonRenderTarget());
  GD->Erase(0xFF0000FFu);
  GD->PopState();
  GD->Present();
  std::vector<TGColor> P;
  // Screenshots fail, and MakeScreenshot returns an empty name, while the render target can still
  // be read.
  EXPECT_FALSE(GD->CreateScreenshotPixels(P));
  EXPECT_EQ(GD->MakeScreenshot(), "");
  GD->GetCommonRenderTarget()->SavePixels(P);
  ExpectNear(P[0], 0xFF0000FFu, 0);
}

TEST(GraphicsDeviceErrors, NamesOfPlatformResults) {
  // Known codes give their names, and an unknown one gives its eight hex digits in upper case.
  EXPECT_EQ(D3DErrorString(0), "D3DERR_OK");
  EXPECT_EQ(D3DErrorString(D3DERR_OUTOFVIDEOMEMORY), "D3DERR_OUTOFVIDEOMEMORY");
  EXPECT_EQ(D3DErrorString(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
  EXPECT_EQ(D3DErrorString(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
  EXPECT_EQ(D3DErrorString(static_cast<int32_t>(0x8007000Eu)), "8007000E");
  EXPECT_TRUE(D3DOK(0));
  // D3DOK records a failing code in LastD3DError.
  EXPECT_FALSE(D3DOK(D3DERR_NOTAVAILABLE));
  EXPECT_EQ(LastD3DError, D3DERR_NOTAVAILABLE);
  try {
    // D3DAssert throws an EGException whose text is the code's name.
    D3DAssert(D3DERR_INVALIDCALL);
    ADD_FAILURE();
  } catch (const EGException& E) {
    EXPECT_EQ(E.Text(), "D3DERR_INVALIDCALL");
  }
}

TEST(GraphicsDeviceErrors, NoWindowNoDevice) {
  TGObjectPtr<TGGraphicsDevice> D(new TGGraphicsDevice(nullptr));
  try {
    // Initializing with no window throws EGraphicsDevice with tag 1.
    D->Initialize(64, 48, nullptr, false, false, false, false);
    ADD_FAILURE();
  } catch (const EGraphicsDevice& E) {
    EXPECT_EQ(E.Tag(), 1);
    EXPECT_EQ(E.Text(), "No compatible display devices found.");
  }
  // A device whose Initialize failed refuses to begin a scene.
  EXPECT_FALSE(D->BeginScene());
}
