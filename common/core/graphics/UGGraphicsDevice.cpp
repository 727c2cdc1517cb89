/*
 * Runs the engine's graphics device on OpenGL's fixed-function pipeline: Direct3D-style device
 * state (texture stages, matrices, lights, material, viewport, render target) is kept in the
 * inherited TGDeviceState, and ApplyState turns each changed item into OpenGL calls. Drawing goes
 * into an offscreen back buffer whose rows run from the top; Present blits it, scaled to the
 * window, and swaps, while a headless window only flushes and throttles. Every draw and most state
 * changes first flush any drawing held back in FPending, and PrepareDraw sets the vertex pointers
 * only when the buffer or its layout changed. Initialize must run before drawing; Reset rebuilds
 * the back buffer and re-applies the whole state, and Destroy releases every OpenGL object before
 * the context goes. Failures become Direct3D result codes that D3DAssert throws as errors.
 */
#include "graphics/UGGraphicsDevice.h"

#include "base/UGDebug.h"
#include "graphics/UGManagedTexture.h"
#include "graphics/UGTexture.h"
#include "graphics/UGVertexBuffer.h"
#include "object/UGClassBuilder.h"
#include "platform/UGLContext.h"
#include "platform/UHostServices.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

G_IMPLEMENT_CLASS(TGGraphicsDevice)

TGGraphicsDevice* GD = nullptr;
// The last failing result code seen by D3DOK; a success never clears it.
int32_t LastD3DError = 0;

// Writes the pixels (rows from the top) as a JPEG file at quality 100.
void SaveScreenshotJpeg(const std::string& FileName, int32_t Width, int32_t Height,
                        const std::vector<TGColor>& Pixels);

namespace {

// Counts Initialize calls in the process, so each new context gets a generation number that no
// earlier one had.
uint64_t ContextCounter = 0;

// Discards pending OpenGL error flags so the next glGetError reports only later calls; at most 16
// flags are read.
void DrainGLErrors() {
  for (int I = 0; I < 16 && glGetError() != GL_NO_ERROR; ++I) {
  }
}

// Maps an OpenGL error flag to the result code CheckGLError throws with; flags without a closer
// match, such as GL_INVALID_ENUM or GL_INVALID_VALUE, become D3DERR_INVALIDCALL.
int32_t GLErrorCode(GLenum E) {
  switch (E) {
  case GL_NO_ERROR:
    return D3D_OK;
  case GL_OUT_OF_MEMORY:
    return D3DERR_OUTOFVIDEOMEMORY;
  case GL_INVALID_FRAMEBUFFER_OPERATION:
    return D3DERR_NOTAVAILABLE;
  case GL_STACK_OVERFLOW:
  case GL_STACK_UNDERFLOW:
    return D3DERR_DRIVERINTERNALERROR;
  default:
    return D3DERR_INVALIDCALL;
  }
}

GLenum CmpFuncGL(TGCmpFunc F) {
  // Direct3D's comparisons 1..8 are in OpenGL's order GL_NEVER..GL_ALWAYS.
  const int V = std::clamp(static_cast<int>(F), 1, 8);
  // Values outside 1..8 are clamped first, so 0 gives GL_NEVER and 9 GL_ALWAYS; 3 gives GL_NEVER +
  // 2, which is GL_EQUAL.
  return static_cast<GLenum>(GL_NEVER + (V - 1));
}

void SetEnabled(GLenum Cap, bool Enabled) {
  Enabled ? glEnable(Cap) : glDisable(Cap);
}

// One texture-environment combiner: the colour and alpha operations with their sources.
void Combine(GLenum RgbOp, GLenum Rgb0, GLenum Rgb1, GLenum AlphaOp, GLenum Alpha0, GLenum Alpha1) {
  // Puts the active unit's environment into combiner mode; each RGB source is read as colour and
  // each alpha source as alpha. Source 2 is left as it was, so only a caller that interpolates
  // sets it.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<GLint>(RgbOp));
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, static_cast<GLint>(Rgb0));
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, static_cast<GLint>(Rgb1));
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, static_cast<GLint>(AlphaOp));
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, static_cast<GLint>(Alpha0));
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, static_cast<GLint>(Alpha1));
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
}

// Adds a byte offset to a base pointer through integer arithmetic; with a null Base the result is
// the bare offset, the form OpenGL takes for positions inside a bound buffer.
const void* Offset(const uint8_t* Base, size_t Bytes) {
  return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(Base) + Bytes);
}

} // namespace

// Platform results -------------------------------------------------------------------------------

bool D3DOK(int32_t Code) {
  // A success returns true and leaves LastD3DError alone; any other code is recorded there before
  // false is returned.
  if (Code == D3D_OK)
    return true;
  LastD3DError = Code;
  return false;
}

std::string D3DErrorString(int32_t Code) {
  struct TName {
    int32_t Code;
    const char* Name;
  };
  // Names of the known result codes; success is shown as D3DERR_OK.
  static const TName Names[] = {
      {D3D_OK, "D3DERR_OK"},
      {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
      {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
      {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
      {D3DERR_UNSUPPORTEDCOLORARG, "D3DERR_UNSUPPORTEDCOLORARG"},
      {D3DERR_UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
      {D3DERR_UNSUPPORTEDALPHAARG, "D3DERR_UNSUPPORTEDALPHAARG"},
      {D3DERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS"},
      {D3DERR_CONFLICTINGTEXTUREFILTER, "D3DERR_CONFLICTINGTEXTUREFILTER"},
      {D3DERR_UNSUPPORTEDFACTORVALUE, "D3DERR_UNSUPPORTEDFACTORVALUE"},
      {D3DERR_CONFLICTINGRENDERSTATE, "D3DERR_CONFLICTINGRENDERSTATE"},
      {D3DERR_UNSUPPORTEDTEXTUREFILTER, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
      {D3DERR_CONFLICTINGTEXTUREPALETTE, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
      {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
      {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
      {D3DERR_MOREDATA, "D3DERR_MOREDATA"},
      {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
      {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
      {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
      {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE"},
      {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
      {D3DERR_DRIVERINVALIDCALL, "D3DERR_DRIVERINVALIDCALL"},
  };
  // Linear search; a code not in the table comes back as its hexadecimal value, e.g. -1 as
  // FFFFFFFF.
  for (const TName& N : Names)
    if (N.Code == Code)
      return N.Name;
  return Format("%X", {TGFormatArg(static_cast<uint32_t>(Code))});
}

// Throws an error that carries the code's name and the caller's source location; D3DOK records the
// code first.
void D3DAssert(int32_t Code, TGSourceLocation Loc) {
  if (!D3DOK(Code))
    throw ErrorAt(D3DErrorString(Code), Loc);
}

// Bytes per vertex for each vertex format code listed; any other code gives 0.
int32_t VertexSize(uint32_t Format) {
  switch (Format) {
  case 2:
    return 12;
  case 18:
    return 24;
  case 66:
    return 16;
  case 258:
    return 20;
  case 274:
    return 32;
  case 322:
    return 24;
  case 338:
    return 36;
  case 1602:
    return 64;
  default:
    return 0;
  }
}

// OpenGL objects of the device and the OpenGL state that lives beside the cache.
struct TGGraphicsDevice::TGL {
  // Read once in Initialize; MaxTextureSize reports it for both width and height.
  GLint MaxTextureSize = 0;
  int Units = 0; // texture units used: at most CTextureStages
  // Samples per pixel of the back buffer; 0 means it is not multisampled and no resolve
  // framebuffer exists.
  int Samples = 0;
  // Whether glProvokingVertex can be called, so that flat shading takes a triangle's colour from
  // its first vertex.
  bool ProvokingFirst = false;

  GLuint BackFramebuffer = 0; // the back buffer: RGB and depth, rows from the top
  GLuint BackColor = 0;
  GLuint BackDepth = 0;
  GLuint ResolveFramebuffer = 0; // the multisampled back buffer resolves into this one
  GLuint ResolveColor = 0;
  // A 1×1 opaque white texture bound to every stage that has no picture of its own, so such a
  // stage reads white.
  GLuint WhiteTexture = 0;
  bool HasSync = false;        // fences (OpenGL 3.2 or ARB_sync)
  GLsync FrameFence = nullptr; // the end of the last headless frame handed to the renderer

  GLuint Framebuffer = 0; // the framebuffer drawn into
  // Size of the framebuffer drawn into, set by CreateBackBuffer and ApplyRenderTarget.
  int32_t TargetWidth = 0;
  int32_t TargetHeight = 0;
  // The viewport OpenGL has: the cached one, or the whole target after a target change.
  int32_t ViewportLeft = 0, ViewportTop = 0, ViewportWidth = 0, ViewportHeight = 0;

  // The texture bound on each unit, kept so RestoreTextureBinding can put unit 0 back after an
  // upload or a read.
  std::array<GLuint, CTextureStages> BoundTexture{};
  // The filter last applied to each unit; BindTexture copies it onto every texture object it
  // binds.
  std::array<TGTextureFilter, CTextureStages> UnitFilter{};
  // Whether each unit's texturing is on after the cascade of disabled stages; ApplyTextureEnables
  // compares against it.
  std::array<bool, CTextureStages> UnitEnabled{};

  // What the vertex pointers were set from.
  bool ArraysValid = false;
  // PrepareDraw's cache key: the buffer and the layout version the vertex pointers were last set
  // for.
  TGVertexBuffer* ArraysBuffer = nullptr;
  uint64_t ArraysVersion = 0;
  // Number of texture-coordinate arrays left enabled, so that a format with fewer pairs turns off
  // the surplus ones.
  int TexArrays = 0;
};

// Construction -----------------------------------------------------------------------------------

TGGraphicsDevice::TGGraphicsDevice(TGObject* AOwner)
    : TGDeviceState(AOwner) {
  // Only one device may exist at a time: GD points at it until Destroy.
  if (GD)
    throw Error();
  FForce16Bit = false;
  GD = this;
  FMemoryLimit = 33554432;
  FDefaultPoolTextureLocker = new TGDefaultPoolTextureLocker(this);
  // The device owns the pages images are packed into; Reset and Destroy drop them.
  FManagedTexturesStorage = std::make_unique<TGManagedTexturesStorage>();
  FAffect = true;
  // Every stack slot is allocated here, so PushState and PopState only copy state.
  for (TGDeviceState*& S : FStateStack)
    S = new TGDeviceState(this);
  FDefaultClearColor = 0xFF808080u;
}

TGGraphicsDevice::~TGGraphicsDevice() = default;

// The order matters: nothing held back may draw any more, and every holder of OpenGL names
// releases them before the context goes, so the context is reset last.
void TGGraphicsDevice::Destroy() {
  FPending = nullptr; // whatever was held back goes with the device
  FreeAndNil(FCommonRT);
  FManagedTexturesStorage.reset();
  // Everything that holds OpenGL objects lets them go while the context still lives.
  if (FContext)
    NotifyInvalidateDeviceObjects();
  FCommonBuffers.clear();
  FCommonIndexBuffer = nullptr;
  FStateStackSize = 0;
  inherited::Destroy(); // frees the stack states, the locker and the shared buffers
  if (FContext) {
    // Waits for any headless frame still in flight before its objects are deleted.
    ReleaseFrameFence();
    DestroyBackBuffer();
    if (FGL->WhiteTexture)
      glDeleteTextures(1, &FGL->WhiteTexture);
    FGL.reset();
    FContext.reset();
  }
  // The slots were freed by inherited::Destroy; nulling the pointers keeps ForgetObject from
  // touching them.
  FStateStack.fill(nullptr);
  if (GD == this)
    GD = nullptr;
}

// Replaces the storage that images are packed into; the move-assignment destroys the previous
// storage.
void TGGraphicsDevice::SetManagedTexturesStorage(
    std::unique_ptr<TGManagedTexturesStorageBase> Storage) {
  FManagedTexturesStorage = std::move(Storage);
}

// Stores the parameters, checks them and creates the context, then checks the OpenGL version and
// reads its limits. Next it sets the defaults and the back buffer, a full-window viewport and a
// projection over the back buffer's size. Reset comes last and applies every state item.
void TGGraphicsDevice::Initialize(int32_t AWidth, int32_t AHeight, THostWindow* AWindow,
                                  bool AMultiSampling, bool AVSync, bool MultiThreaded,
                                  bool Software) {
  (void)MultiThreaded; // OpenGL is used from the main thread only
  (void)Software;
  FVSync = AVSync;
  FWidth = AWidth;
  FHeight = AHeight;
  FWindow = AWindow;
  FMultiSampling = AMultiSampling;
  // A missing window, or a zero or negative size, is reported as no display device with code 1.
  if (!AWindow || AWidth <= 0 || AHeight <= 0)
    throw EGraphicsDevice("No compatible display devices found.", 1);
  try {
    // A context that cannot be created is logged and reported the same way.
    FContext = std::make_unique<TGLContext>(*AWindow);
  } catch (const EHostError& E) {
    ODS("OpenGL: %s", E.what());
    throw EGraphicsDevice("No compatible display devices found.", 1);
  }
  // epoxy gives the version times ten, so 21 is OpenGL 2.1. Below 3.0 framebuffer objects need
  // ARB_framebuffer_object, and below 3.2 the GL_BGRA colour pointers that PrepareDraw sets need
  // ARB_vertex_array_bgra.
  const int Version = epoxy_gl_version();
  if (Version < 21 || (Version < 30 && !epoxy_has_gl_extension("GL_ARB_framebuffer_object")) ||
      (Version < 32 && !epoxy_has_gl_extension("GL_ARB_vertex_array_bgra"))) {
    FContext.reset();
    ShowMessageBox("Unable to run the game",
                   "Sorry, your system configuration does not meet the minimum system "
                   "requirements.\nDescription of the problem: old version of OpenGL.\nTo be able "
                   "to play the game you need OpenGL 2.1 with framebuffer objects.\n\n"
                   "Troubleshooting: update the graphics driver of your system (on Debian, the "
                   "Mesa packages).\nDownload is free.",
                   TMessageBoxKind::Warning);
    // std::_Exit ends the process at once with status 1 and runs no destructors or exit handlers.
    std::_Exit(1);
  }
  FContextGeneration = ++ContextCounter;
  FGL = std::make_unique<TGL>();
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &FGL->MaxTextureSize);
  GLint Units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &Units);
  // At least one unit is used and never more than there are stages; a report of 0 still gives 1.
  FGL->Units = std::clamp(static_cast<int>(Units), 1, CTextureStages);
  FGL->ProvokingFirst = Version >= 32 || epoxy_has_gl_extension("GL_EXT_provoking_vertex") ||
                        epoxy_has_gl_extension("GL_ARB_provoking_vertex");
  // Without fences, ThrottleHeadlessFrames falls back to glFinish.
  FGL->HasSync = Version >= 32 || epoxy_has_gl_extension("GL_ARB_sync");
  InitPlatformDefaults();
  // Windowed mode never waits for the vertical blank; SwitchDisplayModes applies FVSync only in
  // full screen.
  FContext->SetSwapInterval(0);
  CreateBackBuffer();

  // The viewport covers the whole back buffer, and the projection spans its size in pixels; the
  // world matrix is left current afterwards.
  SetViewport(TGViewport::FromRect(TGRect{0, 0, FWidth, FHeight}));
  SetMatrixType(mProjection);
  Ortho(0, 0, static_cast<float>(FWidth), static_cast<float>(FHeight), 0, 1);
  SetMatrixType(mWorld);
  // Reset rebuilds the back buffer just made and applies every state item through RenewState.
  Reset();
}

// Runs once for each context, after FGL has been created.
void TGGraphicsDevice::InitPlatformDefaults() {
  // Direct3D's defaults for what the engine never sets.
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CCW);
  glDisable(GL_DITHER);
  const float Black[4] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, Black);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  if (FGL->ProvokingFirst)
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION); // flat shading takes the first vertex
  // Rows of uploaded and read pixels start on 4-byte boundaries, which rows of 4-byte BGRA pixels
  // always meet.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glMatrixMode(GL_MODELVIEW);
  // The position array stays enabled for good; PrepareDraw switches only the normal, colour and
  // texture-coordinate arrays.
  glEnableClientState(GL_VERTEX_ARRAY);
  FGL->UnitFilter.fill(tfPoint); // Direct3D's default filter of a stage

  // The picture of stages that run without one.
  const uint32_t White = 0xFFFFFFFFu;
  glGenTextures(1, &FGL->WhiteTexture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, FGL->WhiteTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // White is one BGRA pixel whose bytes are all 0xFF, so byte order does not matter here.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &White);
  // The cache starts as white in every slot, including slots beyond the units bound below.
  FGL->BoundTexture.fill(FGL->WhiteTexture);
  for (int I = 0; I < FGL->Units; ++I) {
    glActiveTexture(GL_TEXTURE0 + I);
    glBindTexture(GL_TEXTURE_2D, FGL->WhiteTexture);
  }
  // Unit 0 is left active, as the other texture functions here also leave it.
  glActiveTexture(GL_TEXTURE0);
  CheckGLError();
}

void TGGraphicsDevice::CreateBackBuffer() {
  // Old error flags are dropped, so the CheckGLError at the end reports only this method's calls.
  DrainGLErrors();
  GLint MaxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &MaxSamples);
  // At most 4 samples are used when multisampling was asked for; a driver that reports 0 gives a
  // single-sampled back buffer.
  FGL->Samples = FMultiSampling ? std::min(4, static_cast<int>(MaxSamples)) : 0;
  // Creates a renderbuffer of the back buffer's size, multisampled when Samples is above 0.
  auto Storage = [&](GLuint& Buffer, GLenum Format, int Samples) {
    glGenRenderbuffers(1, &Buffer);
    glBindRenderbuffer(GL_RENDERBUFFER, Buffer);
    if (Samples > 0)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, Samples, Format, FWidth, FHeight);
    else
      glRenderbufferStorage(GL_RENDERBUFFER, Format, FWidth, FHeight);
  };
  Storage(FGL->BackColor, GL_RGB8, FGL->Samples);
  Storage(FGL->BackDepth, GL_DEPTH_COMPONENT24, FGL->Samples);
  glGenFramebuffers(1, &FGL->BackFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, FGL->BackFramebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, FGL->BackColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, FGL->BackDepth);
  // An incomplete framebuffer throws D3DERR_NOTAVAILABLE; the names made so far stay in FGL, where
  // DestroyBackBuffer finds them.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    D3DAssert(D3DERR_NOTAVAILABLE);
  // A multisampled buffer cannot be scaled in a blit or read directly, so it is first resolved
  // into a single-sampled colour buffer of the same size.
  if (FGL->Samples > 0) {
    Storage(FGL->ResolveColor, GL_RGB8, 0);
    glGenFramebuffers(1, &FGL->ResolveFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, FGL->ResolveFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              FGL->ResolveColor);
  }
  // The back buffer becomes the target and is left bound.
  FGL->Framebuffer = FGL->BackFramebuffer;
  FGL->TargetWidth = FWidth;
  FGL->TargetHeight = FHeight;
  glBindFramebuffer(GL_FRAMEBUFFER, FGL->Framebuffer);
  CheckGLError();
}

// Unbinds first, deletes only names that exist and zeroes them, so a second call deletes nothing
// twice.
void TGGraphicsDevice::DestroyBackBuffer() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  for (GLuint* F : {&FGL->BackFramebuffer, &FGL->ResolveFramebuffer})
    if (*F)
      glDeleteFramebuffers(1, F);
  for (GLuint* R : {&FGL->BackColor, &FGL->BackDepth, &FGL->ResolveColor})
    if (*R)
      glDeleteRenderbuffers(1, R);
  FGL->BackFramebuffer = FGL->ResolveFramebuffer = 0;
  FGL->BackColor = FGL->BackDepth = FGL->ResolveColor = 0;
  FGL->Framebuffer = 0;
}

// Presentation -----------------------------------------------------------------------------------

void TGGraphicsDevice::SetFullScreen(bool Value) {
  // Nothing happens when the mode already matches, because SwitchDisplayModes only toggles it.
  if (Value != FFullScreen)
    SwitchDisplayModes();
}

// Keeps at most one headless frame queued beyond the one being submitted.
void TGGraphicsDevice::ThrottleHeadlessFrames() {
  if (!FGL->HasSync) {
    // Without fences, the whole frame is waited for now.
    glFinish();
    return;
  }
  GLsync Fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // The flush sends the fence to the GPU, so a later wait can see it signalled.
  glFlush();
  // The frame before this one is waited for: the renderer works on this one meanwhile.
  ReleaseFrameFence();
  FGL->FrameFence = Fence;
}

// Does nothing before Initialize, after Destroy, or when no frame is in flight.
void TGGraphicsDevice::ReleaseFrameFence() {
  if (!FGL || !FGL->FrameFence)
    return;
  // Waits up to one second (the timeout is in nanoseconds), then deletes the fence whether or not
  // it signalled.
  constexpr GLuint64 CSecond = 1000000000;
  glClientWaitSync(FGL->FrameFence, 0, CSecond);
  glDeleteSync(FGL->FrameFence);
  FGL->FrameFence = nullptr;
}

void TGGraphicsDevice::SwitchDisplayModes() {
  if (!FContext || !FWindow)
    return;
  if (FFullScreen) {
    FWindow->SetFullScreen(false); // the window takes back the size it had
    FFullScreen = false;
    FContext->SetSwapInterval(0);
  } else {
    FWindow->SetFullScreen(true);
    if (!FWindow->IsFullScreen())
      return; // the display refused: stay windowed as before
    FFullScreen = true;
    // Full screen honours the vertical-sync choice; windowed mode turns it off.
    FContext->SetSwapInterval(FVSync ? 1 : 0);
  }
  // Reset rebuilds the back buffer and all state; the viewport is then saved so that the
  // full-screen erase leaves the caller's viewport as it was.
  Reset();
  PushState(bViewport);
  try {
    SetViewport(TGViewport::FromRect(TGRect{0, 0, FWidth, FHeight}));
    // Clears the whole back buffer to colour 0; PopState on both paths restores the viewport.
    Erase(0);
  } catch (...) {
    PopState();
    throw;
  }
  PopState();
}

// Held-back drawing goes first, while its objects still exist. Then every holder drops its OpenGL
// objects, the back buffer is rebuilt, the holders restore their objects, and RenewState applies
// the whole state to the new objects.
void TGGraphicsDevice::Reset() {
  if (!FContext)
    return;
  DrawPending();
  if (FManagedTexturesStorage)
    FManagedTexturesStorage->InvalidateDeviceObjects();
  FDefaultPoolTextureLocker->InvalidateDeviceObjects();
  NotifyInvalidateDeviceObjects();
  DestroyBackBuffer();
  CreateBackBuffer();
  NotifyRestoreDeviceObjects();
  RenewState();
}

// FForce and the full mask make Assign(this) apply every item, changed or not; clearing
// ArraysValid makes the next draw set the vertex pointers again. The force flag and the mask
// return to their old values whether Assign returns or throws.
void TGGraphicsDevice::RenewState() {
  DrawPending();
  FForce = true;
  const TGDeviceStateMask Old = FMask;
  try {
    FMask = CFullDeviceStateMask;
    FGL->ArraysValid = false;
    Assign(this);
  } catch (...) {
    FForce = false;
    FMask = Old;
    throw;
  }
  FForce = false;
  FMask = Old;
}

// Tells every listener that the device's OpenGL objects are about to go; the notification carries
// this method's address.
void TGGraphicsDevice::NotifyInvalidateDeviceObjects() {
  Notify(TGNotification(this, &TGGraphicsDevice::NotifyInvalidateDeviceObjects));
}

void TGGraphicsDevice::NotifyRestoreDeviceObjects() {
  Notify(TGNotification(this, &TGGraphicsDevice::NotifyRestoreDeviceObjects));
}

// A second call inside a scene returns true and leaves the counters alone. Otherwise the counters
// are reset even without a context, in which case false is returned.
bool TGGraphicsDevice::BeginScene() {
  if (FBeginSceneCalled)
    return true;
  FPolyCount = 0;
  FDIPCalls = 0;
  if (!FContext)
    return false;
  FBeginSceneCalled = true;
  return true;
}

// Held-back drawing is flushed even outside a scene; only the end of a scene counts a frame.
void TGGraphicsDevice::EndScene() {
  DrawPending();
  if (!FBeginSceneCalled)
    return;
  FBeginSceneCalled = false;
  CountFrame(static_cast<uint32_t>(HostTickCount()));
}

// Recomputes the rate once more than 333 ms have passed: 20 frames over 400 ms give 50. The
// unsigned subtraction stays correct when the tick count wraps. The frame that closes a window is
// counted in the next one.
void TGGraphicsDevice::CountFrame(uint32_t Now) {
  const uint32_t Elapsed = Now - FLastTime;
  if (Elapsed > 333) {
    FFPS = static_cast<float>(FFrameCount) / static_cast<float>(Elapsed) * 1000;
    FLastTime = Now;
    FFrameCount = 0;
  }
  ++FFrameCount;
}

// While rasterising is off, draws are checked and counted but nothing reaches OpenGL, and Erase
// and Present do nothing.
void TGGraphicsDevice::SetRasterising(bool Value) {
  if (Value == FRasterising)
    return;
  DrawPending(); // what was held back belongs to the frame it was drawn in
  FRasterising = Value;
}

void TGGraphicsDevice::Present() {
  if (!FContext)
    return;
  DrawPending();
  if (!FRasterising)
    return; // the back buffer keeps the last frame that was drawn
  if (FWindow && FWindow->IsHeadless()) {
    // Nobody can see a headless window, and the back buffer, which screenshots read, already
    // holds the frame. Copying it to the window would cost the software renderer a full-screen
    // textured draw per frame, most of an idle frame's time. A frame that drew something is
    // flushed, so that it is rendered now as a shown one would be, and the one before it is
    // waited for, as a swap would; a frame that only cleared stays a pending clear, which costs
    // nothing until pixels are read.
    if (FDIPCalls > 0)
      ThrottleHeadlessFrames();
    return;
  }
  // Earlier error flags are dropped, so CheckGLError reports only the blit.
  DrainGLErrors();
  // Framebuffer 0 is the window. BlitPicture changes the read and draw bindings, so the current
  // target is bound again afterwards.
  BlitPicture(0, FContext->DrawableSize());
  glBindFramebuffer(GL_FRAMEBUFFER, FGL->Framebuffer);
  CheckGLError();
  FContext->Swap();
}

void TGGraphicsDevice::BlitPicture(uint32_t Target, THostSize Drawable) {
  GLuint Source = FGL->BackFramebuffer;
  // A multisampled back buffer is first resolved at its own size, since a blit cannot scale a
  // multisampled source.
  if (FGL->Samples > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FGL->BackFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FGL->ResolveFramebuffer);
    glBlitFramebuffer(0, 0, FWidth, FHeight, 0, 0, FWidth, FHeight, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    Source = FGL->ResolveFramebuffer;
  }
  const TGPoint Logical{FWidth, FHeight};
  const TGViewScaling Scaling = EffectiveViewScaling();
  // The rectangle the picture takes inside the drawable, in drawable pixels with rows from the
  // top.
  const TGRect R = Scaling.PictureRect(TGPoint{Drawable.Width, Drawable.Height}, Logical);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, Source);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Target);
  // Only when the picture leaves part of the drawable uncovered are the borders cleared to black.
  if (R != TGRect{0, 0, Drawable.Width, Drawable.Height}) {
    // The bars (every clear sets its own colour; the scissor is only on inside Erase).
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The back buffer's rows run from the top; the drawable's from the bottom.
  const int32_t Top = Drawable.Height - R.Top;
  const int32_t Bottom = Drawable.Height - R.Bottom;
  // Nearest filtering is used where SharpAt holds for this rectangle, and linear filtering
  // otherwise.
  glBlitFramebuffer(0, 0, FWidth, FHeight, R.Left, Top, R.Right, Bottom, GL_COLOR_BUFFER_BIT,
                    Scaling.SharpAt(R, Logical) ? GL_NEAREST : GL_LINEAR);
}

// Stretching applies only in full screen; every other scaling setting is used as given.
TGViewScaling TGGraphicsDevice::EffectiveViewScaling() const {
  TGViewScaling Scaling = FViewScaling;
  Scaling.Stretch = Scaling.Stretch && FFullScreen;
  return Scaling;
}

namespace {

// Where the window shows the picture: its client size, the drawable pixels per window unit
// (above 1 on high-density screens), and the picture's rectangle in drawable pixels.
struct TWindowView {
  THostSize Client;
  double RX = 1;
  double RY = 1;
  TGRect Picture;
};

// Example: a client 800 wide over a drawable 1600 wide gives RX 2. A ratio stays 1 when that
// client size is zero, which avoids dividing by zero.
TWindowView ViewOf(const THostWindow& Window, const TGLContext& Context,
                   const TGViewScaling& Scaling, TGPoint Logical) {
  TWindowView View;
  const THostSize D = Context.DrawableSize();
  View.Client = Window.ClientSize();
  if (View.Client.Width > 0)
    View.RX = static_cast<double>(D.Width) / View.Client.Width;
  if (View.Client.Height > 0)
    View.RY = static_cast<double>(D.Height) / View.Client.Height;
  View.Picture = Scaling.PictureRect(TGPoint{D.Width, D.Height}, Logical);
  return View;
}

} // namespace

// Without a context, the picture is taken to fill the logical size.
TGRect TGGraphicsDevice::PresentedRect() const {
  if (!FContext)
    return TGRect{0, 0, FWidth, FHeight};
  const THostSize D = FContext->DrawableSize();
  return EffectiveViewScaling().PictureRect(TGPoint{D.Width, D.Height}, TGPoint{FWidth, FHeight});
}

TGPoint TGGraphicsDevice::WindowToLogical(int32_t X, int32_t Y) const {
  if (!FContext || !FWindow)
    return TGPoint{X, Y};
  const TGPoint Logical{FWidth, FHeight};
  const TWindowView View = ViewOf(*FWindow, *FContext, EffectiveViewScaling(), Logical);
  // A position on the window keeps to the picture over the bars; one outside the window (the
  // mouse left it while a button was held) stays outside.
  const bool Inside = X >= 0 && Y >= 0 && X < View.Client.Width && Y < View.Client.Height;
  // Takes the centre of the window pixel: X 10 with RX 2 gives 21 drawable pixels.
  return DrawableToLogical(static_cast<float>((X + 0.5) * View.RX),
                           static_cast<float>((Y + 0.5) * View.RY), View.Picture, Logical, Inside);
}

// The inverse mapping; floor returns the window pixel that holds a drawable position, e.g. 21 with
// RX 2 gives 10.
TGPoint TGGraphicsDevice::LogicalToWindow(TGPoint Pos) const {
  if (!FContext || !FWindow)
    return Pos;
  const TGPoint Logical{FWidth, FHeight};
  const TWindowView View = ViewOf(*FWindow, *FContext, EffectiveViewScaling(), Logical);
  const TGFlatVector P = LogicalToDrawable(Pos, View.Picture, Logical);
  return TGPoint{static_cast<int32_t>(std::floor(P.X / View.RX)),
                 static_cast<int32_t>(std::floor(P.Y / View.RY))};
}

// Renders the picture as it would be presented, borders and scaling included, into a temporary
// AWidth×AHeight buffer and reads it back. Without a context, for a non-positive size, or when the
// buffer is incomplete, it returns false with Pixels empty.
bool TGGraphicsDevice::CreatePresentedPixels(int32_t AWidth, int32_t AHeight,
                                             std::vector<TGColor>& Pixels) {
  Pixels.clear();
  if (!FContext || AWidth <= 0 || AHeight <= 0)
    return false;
  DrawPending();
  DrainGLErrors();
  GLuint Color = 0;
  GLuint Target = 0;
  glGenRenderbuffers(1, &Color);
  glBindRenderbuffer(GL_RENDERBUFFER, Color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, AWidth, AHeight);
  glGenFramebuffers(1, &Target);
  glBindFramebuffer(GL_FRAMEBUFFER, Target);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Color);
  // An incomplete framebuffer skips the blit and the read, and the method returns false.
  const bool Complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (Complete) {
    BlitPicture(Target, THostSize{AWidth, AHeight});
    std::vector<TGColor> Rows(static_cast<size_t>(AWidth) * AHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Target);
    glReadPixels(0, 0, AWidth, AHeight, GL_BGRA, GL_UNSIGNED_BYTE, Rows.data());
    // Read from the bottom row up, as a window shows them; returned from the top.
    Pixels.resize(Rows.size());
    // Example: with AHeight 3, read row 0 (the bottom) lands in row 2.
    for (int32_t Y = 0; Y < AHeight; ++Y)
      std::copy_n(Rows.begin() + static_cast<std::ptrdiff_t>(Y) * AWidth, AWidth,
                  Pixels.begin() + static_cast<std::ptrdiff_t>(AHeight - 1 - Y) * AWidth);
  }
  // The current target is bound again before the temporaries are deleted; CheckGLError then
  // reports any failure in the whole sequence.
  glBindFramebuffer(GL_FRAMEBUFFER, FGL->Framebuffer);
  glDeleteFramebuffers(1, &Target);
  glDeleteRenderbuffers(1, &Color);
  CheckGLError();
  return Complete;
}

void TGGraphicsDevice::Erase(TGColor Color) {
  if (!FContext)
    throw Error("The graphics device is not initialized");
  DrawPending();
  if (!FRasterising)
    return;
  float C[4];
  Color.ToFloats(C);
  glEnable(GL_SCISSOR_TEST); // Direct3D clears the viewport only
  // The cached viewport is used, which after a change of target is the whole target.
  glScissor(FGL->ViewportLeft, FGL->ViewportTop, FGL->ViewportWidth, FGL->ViewportHeight);
  glClearColor(C[0], C[1], C[2], C[3]);
  glClearDepth(1);
  glClearStencil(0);
  // glClear honours the depth write mask, so the mask is opened for the clear and then set back
  // from FZWriteEnable.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glDepthMask(FZWriteEnable ? GL_TRUE : GL_FALSE);
  glDisable(GL_SCISSOR_TEST);
  CheckGLError();
}

// Gives a zero size before Initialize, and otherwise the driver's limit in both directions.
TGPoint TGGraphicsDevice::MaxTextureSize() const {
  if (!FGL)
    return TGPoint{};
  return TGPoint{FGL->MaxTextureSize, FGL->MaxTextureSize};
}

// Created on first use as a 256×256 render target owned by the device; ForgetObject clears the
// pointer if the target is freed elsewhere.
TGSimpleTexture* TGGraphicsDevice::GetCommonRenderTarget() {
  if (!FCommonRT) {
    FCommonRT = new TGSimpleTexture(this);
    FCommonRT->SetRenderTarget(true);
    FCommonRT->SetWidth(256);
    FCommonRT->SetHeight(256);
  }
  return FCommonRT;
}

// State stack ------------------------------------------------------------------------------------

void TGGraphicsDevice::PushState(TGDeviceStateMask AMask) {
  // The slots are allocated in advance, so at most CStateStackDepth pushes can be open at once;
  // one more throws.
  if (FStateStackSize >= CStateStackDepth)
    throw Error("Stack overflow");
  TGDeviceState* S = FStateStack[FStateStackSize];
  S->SetMask(AMask);
  CopyTo(S); // every push and pop of a frame's drawing: no cast on the way
  ++FStateStackSize;
}

void TGGraphicsDevice::PopState() {
  if (FStateStackSize < 1)
    throw Error("Stack empty");
  --FStateStackSize;
  TGDeviceState* S = FStateStack[FStateStackSize];
  // The mask saved with the slot becomes the device's mask before the slot's values are copied
  // back.
  FMask = S->Mask();
  S->CopyTo(this);
}

// During destruction this returns at once. Otherwise every cached reference to Obj is cleared: in
// the current state, in every stack slot, in PrepareDraw's cache and in the shared buffers.
void TGGraphicsDevice::ForgetObject(const TGObject* Obj) {
  if (Destroying())
    return;
  ForgetReferences(Obj);
  for (TGDeviceState* S : FStateStack)
    if (S)
      S->ForgetReferences(Obj);
  if (FGL && FGL->ArraysBuffer == Obj) {
    FGL->ArraysBuffer = nullptr;
    FGL->ArraysValid = false;
  }
  std::erase(FCommonBuffers, Obj);
  if (FCommonIndexBuffer == Obj)
    FCommonIndexBuffer = nullptr;
  if (FCommonRT == Obj)
    FCommonRT = nullptr;
}

// Buffers and primitives -------------------------------------------------------------------------

TGVertexBuffer* TGGraphicsDevice::CommonVertexBuffer(uint32_t Format, int32_t Length,
                                                     int32_t Stride) {
  // One shared buffer per format: the first with a matching format is reused when it is long
  // enough, or else replaced in the same place by a longer one. A matching format with a different
  // stride throws.
  for (size_t I = 0; I < FCommonBuffers.size(); ++I) {
    TGVertexBuffer* B = FCommonBuffers[I];
    if (B->Format() != Format)
      continue;
    if (B->Stride() != Stride)
      throw Error();
    if (B->Length() >= Length)
      return B;
    auto* New = new TGVertexBuffer(this, Format, Length, Stride);
    B->Free(); // forgets it in the states and drops it from the list
    FCommonBuffers.insert(FCommonBuffers.begin() + static_cast<ptrdiff_t>(I), New);
    return New;
  }
  // No buffer has this format yet, so a new one joins the end of the list.
  auto* New = new TGVertexBuffer(this, Format, Length, Stride);
  FCommonBuffers.push_back(New);
  return New;
}

TGIndexBuffer* TGGraphicsDevice::CommonIndexBuffer(int32_t Length) {
  // Lengths round up to a multiple of 256 with a minimum of 256: 0 or 1 gives 256, and 300 gives
  // 512. A shorter buffer is freed and a new one made, so the buffer only grows.
  Length = (std::max(Length, 1) + 255) / 256 * 256;
  if (FCommonIndexBuffer && FCommonIndexBuffer->Length() >= Length)
    return FCommonIndexBuffer;
  if (FCommonIndexBuffer)
    FCommonIndexBuffer->Free(); // clears FCommonIndexBuffer
  FCommonIndexBuffer = TGIndexBuffer::CreateEx(this, Length);
  return FCommonIndexBuffer;
}

bool TGGraphicsDevice::PrepareDraw(bool Indexed) {
  if (!FContext)
    throw Error("The graphics device is not initialized");
  DrawPending(); // what was held back lies under this draw
  TGVertexBuffer* VB = FVertexBuffer;
  // A draw needs an unlocked vertex buffer with a positive stride, and an indexed draw also needs
  // an unlocked index buffer; anything else throws D3DERR_INVALIDCALL.
  if (!VB || VB->Locked() || VB->Stride() <= 0)
    D3DAssert(D3DERR_INVALIDCALL);
  if (Indexed && (!FIndexBuffer || FIndexBuffer->Locked()))
    D3DAssert(D3DERR_INVALIDCALL);
  // When rasterising is off the checks still run, but nothing is sent to OpenGL and the callers
  // skip the draw.
  if (!FRasterising)
    return false;
  const GLuint Name = VB->GetD3DVertexBuffer();
  TGL& G = *FGL;
  // The pointers are set again only when the cache is invalid, the buffer differs, or the layout
  // version changed.
  if (!G.ArraysValid || G.ArraysBuffer != VB || G.ArraysVersion != BufferLayoutVersion) {
    const uint8_t* Base = VB->ClientData();
    const uint32_t Format = VB->Format();
    const GLsizei Stride = VB->Stride();
    // Offsets follow the vertex layout: a 12-byte position, then an optional 12-byte normal,
    // 4-byte diffuse and 4-byte specular colour, then 8 bytes per texture-coordinate pair.
    // Example: position, diffuse and two pairs put the pairs at 16 and 24.
    size_t Off = 0;
    glBindBuffer(GL_ARRAY_BUFFER, Name);
    glVertexPointer(3, GL_FLOAT, Stride, Offset(Base, Off));
    Off += 12;
    if (Format & CFVFNormal) {
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, Stride, Offset(Base, Off));
      Off += 12;
    } else {
      glDisableClientState(GL_NORMAL_ARRAY);
      // Vertices without normals all face +Z.
      glNormal3f(0, 0, 1);
    }
    if (Format & CFVFDiffuse) {
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, Stride, Offset(Base, Off));
      Off += 4;
    } else {
      // Without vertex colours the diffuse colour is white.
      glDisableClientState(GL_COLOR_ARRAY);
      glColor4f(1, 1, 1, 1);
    }
    if (Format & 0x080) // a specular colour: not drawn
      Off += 4;
    // The pair count comes from the format's texture-count field; pairs beyond the units in use
    // are ignored.
    const int Pairs = std::min(static_cast<int>(Format >> CFVFTexCountShift & 0xF), G.Units);
    // Runs over the larger of the new and the previous count: with 2 pairs before and 1 now, unit
    // 1's array is turned off.
    for (int I = 0; I < std::max(Pairs, G.TexArrays); ++I) {
      glClientActiveTexture(GL_TEXTURE0 + I);
      if (I < Pairs) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, Stride, Offset(Base, Off + 8 * static_cast<size_t>(I)));
      } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      }
    }
    // Client unit 0 is left active for later calls.
    glClientActiveTexture(GL_TEXTURE0);
    G.TexArrays = Pairs;
    G.ArraysBuffer = VB;
    G.ArraysVersion = BufferLayoutVersion;
    G.ArraysValid = true;
  }
  // The element buffer is bound at every indexed draw, since a change of index buffer applies
  // nothing.
  if (Indexed)
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, FIndexBuffer->GetD3DIndexBuffer());
  DrainGLErrors(); // results of state changes are not checked
  return true;
}

// Counts the draw even when nothing was rasterised; errors are checked only when OpenGL received
// the draw.
void TGGraphicsDevice::CountDraw(int32_t Primitives) {
  FPolyCount += Primitives;
  ++FDIPCalls;
  if (FRasterising)
    CheckGLError();
}

void TGGraphicsDevice::DrawTriangleList(int32_t Count) {
  const bool Rasterise = PrepareDraw(false);
  // Count triangles take 3×Count vertices from the start of the buffer, and the 64-bit product
  // cannot overflow. A negative count, or one that runs past the buffer, throws.
  if (Count < 0 || int64_t{Count} * 3 > FVertexBuffer->Length())
    D3DAssert(D3DERR_INVALIDCALL);
  if (Rasterise)
    glDrawArrays(GL_TRIANGLES, 0, Count * 3);
  CountDraw(Count);
}

void TGGraphicsDevice::DrawTriangleStrip(int32_t Count) {
  const bool Rasterise = PrepareDraw(false);
  // A strip of Count triangles takes Count + 2 vertices, e.g. 2 triangles take 4.
  if (Count < 0 || int64_t{Count} + 2 > FVertexBuffer->Length())
    D3DAssert(D3DERR_INVALIDCALL);
  if (Rasterise)
    glDrawArrays(GL_TRIANGLE_STRIP, 0, Count + 2);
  CountDraw(Count);
}

void TGGraphicsDevice::DrawLineList(int32_t Count) {
  const bool Rasterise = PrepareDraw(false);
  // Count lines take 2×Count vertices.
  if (Count < 0 || int64_t{Count} * 2 > FVertexBuffer->Length())
    D3DAssert(D3DERR_INVALIDCALL);
  if (Rasterise)
    glDrawArrays(GL_LINES, 0, Count * 2);
  CountDraw(Count);
}

void TGGraphicsDevice::DrawIndexedTriangleList(int32_t FaceStart, int32_t FaceCount,
                                               int32_t VertStart, int32_t VertCount) {
  const bool Rasterise = PrepareDraw(true);
  // A VertCount of 0 means the whole vertex buffer.
  if (VertCount == 0)
    VertCount = FVertexBuffer->Length();
  // The faces from FaceStart on, 3 indices each, must lie within the index buffer.
  if (FaceStart < 0 || FaceCount < 0 || VertStart < 0 || VertCount < 0 ||
      (int64_t{FaceStart} + FaceCount) * 3 > FIndexBuffer->Length())
    D3DAssert(D3DERR_INVALIDCALL);
  if (Rasterise) {
    const uint8_t* Base = FIndexBuffer->ClientData();
    // Indices are 16-bit, so a face takes 6 bytes: FaceStart 10 starts 60 bytes in. The range
    // VertStart to VertStart+VertCount−1 tells OpenGL which vertices are used, and the max keeps
    // it from running backwards.
    glDrawRangeElements(GL_TRIANGLES, static_cast<GLuint>(VertStart),
                        static_cast<GLuint>(VertStart + std::max(VertCount, 1) - 1), FaceCount * 3,
                        GL_UNSIGNED_SHORT, Offset(Base, static_cast<size_t>(FaceStart) * 6));
  }
  CountDraw(FaceCount);
}

// Draws a flat-coloured shape from 2D points. Stage 0's texture state and the vertex buffer are
// saved, stage 0 outputs the constant colour, and the points go into the shared position-only
// buffer with z 0. The saved state is restored even if a step throws.
void TGGraphicsDevice::DrawCommon(TGColor Color, const float* Points, int Count, bool Strip) {
  PushState(TGDeviceStateMask{bTexture0, bVertexBuffer});
  try {
    // The material's diffuse colour scales the given colour.
    SetConstantColor(MaterialDiffuse() * Color);
    SetTextureState(0, tsConstant);
    TGVertexBuffer* VB = CommonVertexBuffer(CFVFXYZ, Count, 12);
    auto* V = static_cast<float*>(VB->Lock(Count, lmWriteOnly));
    for (int I = 0; I < Count; ++I) {
      V[I * 3] = Points[I * 2];
      V[I * 3 + 1] = Points[I * 2 + 1];
      V[I * 3 + 2] = 0;
    }
    VB->Unlock();
    SetVertexBuffer(VB);
    // Four points make a strip of 2 triangles, and two points make 1 line.
    if (Strip)
      DrawTriangleStrip(2);
    else
      DrawLineList(1);
  } catch (...) {
    PopState();
    throw;
  }
  PopState();
}

void TGGraphicsDevice::DrawLine(TGColor Color, float X0, float Y0, float X1, float Y1) {
  const float P[] = {X0, Y0, X1, Y1};
  DrawCommon(Color, P, 2, false);
}

// Four separate line draws, one for each edge.
void TGGraphicsDevice::DrawFrame(TGColor Color, float X0, float Y0, float X1, float Y1) {
  DrawLine(Color, X0, Y0, X1, Y0);
  DrawLine(Color, X0, Y1, X1, Y1);
  DrawLine(Color, X0, Y0, X0, Y1);
  DrawLine(Color, X1, Y0, X1, Y1);
}

void TGGraphicsDevice::DrawRect(TGColor Color, float X0, float Y0, float X1, float Y1) {
  // Ordered for a strip: the two triangles share the edge from (X1,Y1) to (X0,Y0).
  const float P[] = {X0, Y1, X1, Y1, X0, Y0, X1, Y0};
  DrawCommon(Color, P, 4, true);
}

// Screenshots ------------------------------------------------------------------------------------

bool TGGraphicsDevice::CreateScreenshotPixels(std::vector<TGColor>& Pixels) {
  // Not available with multisampling or without a context, in which case Pixels is left empty. The
  // back buffer's rows run from the top, so row 0 of the read is the top row and no flip is
  // needed.
  Pixels.clear();
  if (FMultiSampling || !FContext)
    return false;
  DrawPending();
  // FWidth×FHeight BGRA pixels are read straight into the vector.
  Pixels.resize(static_cast<size_t>(FWidth) * FHeight);
  DrainGLErrors();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, FGL->BackFramebuffer);
  glReadPixels(0, 0, FWidth, FHeight, GL_BGRA, GL_UNSIGNED_BYTE, Pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, FGL->Framebuffer);
  CheckGLError();
  return true;
}

// Takes the first of screenshot0000.jpg to screenshot9999.jpg that does not exist in the working
// directory; if every one exists, the loop ends on the last name. A failed existence check counts
// as not existing. Returns an empty string when no pixels could be read.
std::string TGGraphicsDevice::MakeScreenshot() {
  std::vector<TGColor> Pixels;
  if (!CreateScreenshotPixels(Pixels))
    return {};
  std::string Name;
  for (int N = 0; N <= 9999; ++N) {
    Name = Format("screenshot%.4d.jpg", {TGFormatArg(N)});
    std::error_code Ignored;
    if (!std::filesystem::exists(Name, Ignored))
      break;
  }
  SaveScreenshotJpeg(Name, FWidth, FHeight, Pixels);
  ODS("Saved screenshot " + Name);
  return Name;
}

// OpenGL helpers for the texture and buffer units ------------------------------------------------

void TGGraphicsDevice::CheckGLError(TGSourceLocation Loc) {
  // Only the first flag decides the code; the rest are drained so the next check starts clean.
  const GLenum E = glGetError();
  if (E != GL_NO_ERROR) {
    DrainGLErrors();
    D3DAssert(GLErrorCode(E), Loc);
  }
}

void TGGraphicsDevice::BindTexture(int Stage, uint32_t Texture, float ScaleX, float ScaleY,
                                   float TranslateX, float TranslateY, bool Wrap) {
  // Ignored before Initialize and for stages beyond the units in use.
  if (!FGL || Stage < 0 || Stage >= FGL->Units)
    return;
  // Texture 0 means the white texture.
  const GLuint Name = Texture ? Texture : FGL->WhiteTexture;
  glActiveTexture(GL_TEXTURE0 + Stage);
  glBindTexture(GL_TEXTURE_2D, Name);
  FGL->BoundTexture[Stage] = Name;
  // Filters and address modes belong to the texture object in OpenGL, to the stage in Direct3D.
  const GLint Filter = FGL->UnitFilter[Stage] == tfLinear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Filter);
  const GLint Address = Wrap ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Address);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Address);
  // Direct3D keeps the translation of two-component coordinates in the third row; OpenGL takes
  // them as (s, t, 0, 1), so it goes to the fourth.
  const float M[16] = {ScaleX, 0, 0, 0, 0, ScaleY, 0, 0, 0, 0, 1, 0, TranslateX, TranslateY, 0, 1};
  // Column-major, so s' = ScaleX·s + TranslateX: ScaleX 0.5 with TranslateX 0.25 takes s 1 to
  // 0.75.
  glMatrixMode(GL_TEXTURE);
  glLoadMatrixf(M);
  glMatrixMode(GL_MODELVIEW);
}

void TGGraphicsDevice::BindTextureForUpdate(uint32_t Texture) {
  DrawPending(); // pixels about to change may be those of a sprite held back
  // Updates use unit 0; RestoreTextureBinding puts its cached texture back afterwards.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, Texture);
}

void TGGraphicsDevice::RestoreTextureBinding() {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, FGL->BoundTexture[0]);
}

void TGGraphicsDevice::UploadTexturePixels(uint32_t Texture, int32_t X, int32_t Y, int32_t AWidth,
                                           int32_t AHeight, const TGColor* Pixels, int32_t Pitch) {
  if (AWidth <= 0 || AHeight <= 0)
    return;
  DrainGLErrors();
  BindTextureForUpdate(Texture);
  // Pitch is in bytes and pixels take 4 bytes, so a pitch of 1024 puts rows 256 pixels apart. The
  // row length goes back to 0 afterwards, so other uploads read tightly packed rows.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, Pitch / 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, X, Y, AWidth, AHeight, GL_BGRA, GL_UNSIGNED_BYTE, Pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  RestoreTextureBinding();
  CheckGLError();
}

// Reads all of level 0 and keeps the top-left AWidth×AHeight part, copying AWidth×4 bytes from
// each row, with rows TexWidth pixels apart.
void TGGraphicsDevice::ReadTexturePixels(uint32_t Texture, int32_t TexWidth, int32_t TexHeight,
                                         int32_t AWidth, int32_t AHeight,
                                         std::vector<TGColor>& Pixels) {
  std::vector<TGColor> All(static_cast<size_t>(TexWidth) * TexHeight);
  DrainGLErrors();
  BindTextureForUpdate(Texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, All.data());
  RestoreTextureBinding();
  CheckGLError();
  Pixels.resize(static_cast<size_t>(AWidth) * AHeight);
  for (int32_t Y = 0; Y < AHeight; ++Y)
    std::memcpy(&Pixels[static_cast<size_t>(Y) * AWidth], &All[static_cast<size_t>(Y) * TexWidth],
                static_cast<size_t>(AWidth) * 4);
}

// Returns a framebuffer that draws into Texture, or into Renderbuffer when Texture is 0. Depth
// receives a depth renderbuffer made for this framebuffer, which the caller then owns, or 0 when
// the back buffer's depth is shared.
uint32_t TGGraphicsDevice::CreateFramebuffer(uint32_t Texture, uint32_t Renderbuffer,
                                             int32_t AWidth, int32_t AHeight, uint32_t& Depth) {
  DrainGLErrors();
  Depth = 0;
  GLuint F = 0;
  glGenFramebuffers(1, &F);
  glBindFramebuffer(GL_FRAMEBUFFER, F);
  if (Texture)
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Texture, 0);
  else
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Renderbuffer);
  // OpenGL draws only where all attachments are: a target larger than the back buffer, or one
  // beside a multisampled back buffer, needs a depth buffer of its own.
  if (FGL->Samples == 0 && AWidth <= FWidth && AHeight <= FHeight) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, FGL->BackDepth);
  } else {
    GLuint D = 0;
    glGenRenderbuffers(1, &D);
    glBindRenderbuffer(GL_RENDERBUFFER, D);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, AWidth, AHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, D);
    Depth = D;
  }
  const GLenum Status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // The current target is bound again before the status is acted on, so it stays bound even if
  // this throws.
  glBindFramebuffer(GL_FRAMEBUFFER, FGL->Framebuffer);
  if (Status != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &F);
    if (Depth) {
      GLuint D = Depth;
      glDeleteRenderbuffers(1, &D);
      Depth = 0;
    }
    // The objects made here are deleted before the throw.
    D3DAssert(D3DERR_NOTAVAILABLE);
  }
  CheckGLError();
  return F;
}

// Applying states --------------------------------------------------------------------------------

void TGGraphicsDevice::DrawPending() {
  // FPending is cleared before the call, so any DrawPending reached while P draws finds nothing
  // held back and returns.
  if (IGPendingDrawing* P = FPending) {
    FPending = nullptr;
    P->DrawPending();
  }
}

// Called before a state item changes: held-back drawing is flushed unless it does not depend on
// that item. Stage 0's texture, the world matrix, blending, material, lighting and the buffers
// travel with the pending drawing, and filter changes are decided in ApplyState.
void TGGraphicsDevice::StateChanging(TStateItem Item, int Index) {
  if (!FPending)
    return;
  switch (Item) {
  case siTexture:
    if (Index == 0)
      return;
    break;
  case siMatrix:
    if (Index == mWorld)
      return;
    break;
  case siBlending:
  case siMaterial:
  case siLighting:
  case siVertexBuffer:
  case siIndexBuffer:
    return; // carried by the pending drawing
  case siTextureFilter:
    return; // ApplyState knows whether OpenGL's filter changes
  default:
    break;
  }
  DrawPending();
}

// Turns one changed state item into OpenGL calls; Index is the stage, light or matrix the item
// belongs to.
void TGGraphicsDevice::ApplyState(TStateItem Item, int Index) {
  if (!FContext)
    return; // stored; Initialize applies everything
  // Counts every applied item, including the forced ones from RenewState.
  ++FStateCalls;
  switch (Item) {
  case siTexture:
    // A stage without a texture gets the white one, with identity scale and wrapping.
    if (FTextures[Index])
      FTextures[Index]->D3DApply(Index);
    else
      BindTexture(Index, 0, 1, 1, 0, 0, true);
    break;
  case siTextureFilter: {
    const TGTextureFilter F = FTextureFilters[Index];
    // tfParent leaves OpenGL's filter as it is.
    if (F == tfParent || Index >= FGL->Units)
      break;
    // A changed filter flushes held-back drawing, which StateChanging let through for this item.
    if (FGL->UnitFilter[Index] != F)
      DrawPending(); // drawn with the filter it was queued with
    FGL->UnitFilter[Index] = F;
    const GLint Filter = F == tfLinear ? GL_LINEAR : GL_NEAREST;
    glActiveTexture(GL_TEXTURE0 + Index);
    // Set on the texture currently bound on the unit; BindTexture applies UnitFilter to every
    // texture bound later.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Filter);
    break;
  }
  case siTextureState:
    ApplyTextureUnit(Index);
    ApplyTextureEnables();
    break;
  case siRenderTarget:
    ApplyRenderTarget();
    break;
  case siViewport: {
    const TGViewport& V = FViewport;
    FGL->ViewportLeft = V.Left;
    FGL->ViewportTop = V.Top;
    // A right or bottom edge before the left or top edge gives a size of zero rather than a
    // negative one.
    FGL->ViewportWidth = std::max(0, V.Right - V.Left);
    FGL->ViewportHeight = std::max(0, V.Bottom - V.Top);
    glViewport(V.Left, V.Top, FGL->ViewportWidth, FGL->ViewportHeight);
    glDepthRange(V.MinZ, V.MaxZ);
    // The projection carries the half-pixel offset, which depends on the viewport size.
    UploadProjection();
    break;
  }
  case siBlending:
    switch (FBlending) {
    case bNone:
      glDisable(GL_BLEND);
      break;
    case bDefault:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case bAdd:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_DST_ALPHA);
      break;
    case bMul:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ZERO, GL_SRC_COLOR);
      break;
    case bIntense:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    // Any other blending value throws.
    default:
      throw Error();
    }
    break;
  case siPointSize:
    // Sizes of 0 or below draw 1-pixel points.
    glPointSize(FPointSize > 0 ? FPointSize : 1);
    break;
  case siVertexBuffer:
    FGL->ArraysValid = false; // the pointers are set at the next draw
    break;
  case siIndexBuffer:
    break; // bound at every indexed draw
  case siMaterialSource:
  case siSpecularEnable:
    ApplyColorMaterial();
    ApplyMaterial();
    break;
  case siMaterial:
    ApplyMaterial();
    break;
  case siLight:
    ApplyLight(Index);
    break;
  case siLightEnable:
    SetEnabled(GL_LIGHT0 + Index, FLightEnable[Index]);
    break;
  case siAlphaTestEnable:
    SetEnabled(GL_ALPHA_TEST, FAlphaTestEnable);
    break;
  case siAlphaFunc:
    // The reference is clamped to 0..255 and scaled to 0..1: 128 gives about 0.502.
    glAlphaFunc(CmpFuncGL(FAlphaFunc), static_cast<float>(std::clamp(FAlphaRef, 0, 255)) / 255);
    break;
  case siZEnable:
    SetEnabled(GL_DEPTH_TEST, FZEnable);
    break;
  case siZWriteEnable:
    glDepthMask(FZWriteEnable ? GL_TRUE : GL_FALSE);
    break;
  case siNormalizeNormals:
    SetEnabled(GL_NORMALIZE, FNormalizeNormals);
    break;
  case siLighting:
    SetEnabled(GL_LIGHTING, FLighting);
    break;
  case siCullMode:
    // The rows of the picture run from the top, so OpenGL sees Direct3D's clockwise triangles
    // as counter-clockwise ones: front faces.
    if (FCullMode == cmCW || FCullMode == cmCCW) {
      glEnable(GL_CULL_FACE);
      glCullFace(FCullMode == cmCW ? GL_FRONT : GL_BACK);
    } else {
      glDisable(GL_CULL_FACE);
    }
    break;
  case siShadeMode:
    glShadeModel(FShadeMode == smFlat ? GL_FLAT : GL_SMOOTH);
    break;
  case siFillMode:
    glPolygonMode(GL_FRONT_AND_BACK, FFillMode == fmPoint       ? GL_POINT
                                     : FFillMode == fmWireFrame ? GL_LINE
                                                                : GL_FILL);
    break;
  case siMultiSampleAntialias:
    SetEnabled(GL_MULTISAMPLE, FMultiSampleAntialias);
    break;
  case siMatrix:
    // The projection goes to GL_PROJECTION; world and view are combined into the model-view.
    if (Index == mProjection) {
      UploadProjection();
    } else {
      UploadModelView();
      if (Index == mView) // lights are placed in the view's space
        for (int I = 0; I < CLights; ++I)
          ApplyLight(I);
    }
    break;
  case siConstantColor: {
    float C[4];
    FConstantColor.ToFloats(C);
    // Every unit in use gets the constant colour, because tsModulateConstant, tsConstant and
    // tsColorize read it on their own unit.
    for (int I = 0; I < FGL->Units; ++I) {
      glActiveTexture(GL_TEXTURE0 + I);
      glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, C);
    }
    break;
  }
  }
}

void TGGraphicsDevice::ApplyTextureUnit(int Stage) {
  // Stages beyond the units in use are ignored.
  if (Stage >= FGL->Units)
    return;
  bool Enabled = true;
  for (int I = 0; I <= Stage; ++I)
    Enabled = Enabled && FTextureStates[I] != tsDisable; // a disabled stage ends the cascade
  FGL->UnitEnabled[Stage] = Enabled;
  glActiveTexture(GL_TEXTURE0 + Stage);
  if (!Enabled) {
    glDisable(GL_TEXTURE_2D);
    return;
  }
  glEnable(GL_TEXTURE_2D);
  switch (FTextureStates[Stage]) {
  case tsTexture:
    Combine(GL_REPLACE, GL_TEXTURE, GL_TEXTURE, GL_REPLACE, GL_TEXTURE, GL_TEXTURE);
    break;
  case tsDiffuse:
    Combine(GL_REPLACE, GL_PRIMARY_COLOR, GL_PRIMARY_COLOR, GL_REPLACE, GL_PRIMARY_COLOR,
            GL_PRIMARY_COLOR);
    break;
  case tsModulate:
    Combine(GL_MODULATE, GL_TEXTURE, GL_PREVIOUS, GL_MODULATE, GL_TEXTURE, GL_PREVIOUS);
    break;
  case tsModulateConstant:
    Combine(GL_MODULATE, GL_TEXTURE, GL_CONSTANT, GL_MODULATE, GL_TEXTURE, GL_CONSTANT);
    break;
  case tsConstant:
    Combine(GL_REPLACE, GL_CONSTANT, GL_CONSTANT, GL_REPLACE, GL_CONSTANT, GL_CONSTANT);
    break;
  case tsColorize:
    // diffuse × a + texture × (1 − a), a the constant colour's alpha.
    Combine(GL_INTERPOLATE, GL_PRIMARY_COLOR, GL_TEXTURE, GL_MODULATE, GL_TEXTURE, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC2_RGB, GL_CONSTANT);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
    break;
  case tsDisable:
    break;
  }
}

// A change on one stage can turn the units after it on or off, so each unit whose cascade result
// differs from UnitEnabled is applied again. Example: disabling stage 1 turns off units 2 and up.
void TGGraphicsDevice::ApplyTextureEnables() {
  bool Enabled = true;
  for (int I = 0; I < FGL->Units; ++I) {
    Enabled = Enabled && FTextureStates[I] != tsDisable;
    if (Enabled != FGL->UnitEnabled[I])
      ApplyTextureUnit(I);
  }
}

// A surface target comes before a texture target; with neither, drawing goes into the back buffer.
void TGGraphicsDevice::ApplyRenderTarget() {
  GLuint Framebuffer = FGL->BackFramebuffer;
  int32_t W = FWidth;
  int32_t H = FHeight;
  if (FRenderTargetSurface) {
    Framebuffer = FRenderTargetSurface->D3DSurface();
    W = FRenderTargetSurface->Width();
    H = FRenderTargetSurface->Height();
  } else if (FRenderTarget) {
    auto* T = dynamic_cast<TGSimpleTexture*>(FRenderTarget);
    // A texture target must be a non-empty render-target texture, or D3DERR_INVALIDCALL is thrown.
    if (!T || !T->RenderTarget() || T->GetIsEmpty())
      D3DAssert(D3DERR_INVALIDCALL);
    // Its result is discarded; the name and size are read from the platform record afterwards.
    T->GetD3DTexture();
    TGLTexture& P = *T->Platform();
    // The framebuffer is made once and kept in the texture's platform record, together with any
    // depth buffer of its own.
    if (!P.Framebuffer)
      P.Framebuffer = CreateFramebuffer(P.Name, 0, P.Width, P.Height, P.Depth);
    Framebuffer = P.Framebuffer;
    W = P.Width;
    H = P.Height;
  }
  FGL->Framebuffer = Framebuffer;
  FGL->TargetWidth = W;
  FGL->TargetHeight = H;
  glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
  // As in Direct3D, a new target is drawn whole until the viewport is set again.
  FGL->ViewportLeft = FGL->ViewportTop = 0;
  FGL->ViewportWidth = W;
  FGL->ViewportHeight = H;
  glViewport(0, 0, W, H);
  UploadProjection();
}

void TGGraphicsDevice::UploadProjection() {
  // Direct3D's clip space to OpenGL's: y turned over (the rows of the target run from the top),
  // depth 0..1 to -1..1, and half a pixel right and down, because Direct3D samples pixels at
  // their top-left corner and OpenGL at their centre.
  const float W = static_cast<float>(std::max(1, FGL->ViewportWidth));
  // Sizes below 1 count as 1, so the offsets never divide by zero.
  const float H = static_cast<float>(std::max(1, FGL->ViewportHeight));
  // As a row-vector matrix: x' = x + w/W, y' = −y + w/H, z' = 2z − w. One pixel spans 2/W in clip
  // space, so 1/W is half a pixel, and depth 0 maps to −1 and depth 1 to 1. Example: W 800 shifts
  // x by 0.00125.
  TGMatrix C{};
  C.M[0][0] = 1;
  C.M[1][1] = -1;
  C.M[2][2] = 2;
  C.M[3][0] = 1 / W;
  C.M[3][1] = 1 / H;
  C.M[3][2] = -1;
  C.M[3][3] = 1;
  // The engine's projection is applied first, then this conversion.
  const TGMatrix P = MatrixMultiply(FMatrixes[mProjection], C);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(&P.M[0][0]);
  glMatrixMode(GL_MODELVIEW);
}

// With row vectors, world is applied before view.
void TGGraphicsDevice::UploadModelView() {
  const TGMatrix MV = MatrixMultiply(FMatrixes[mWorld], FMatrixes[mView]);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&MV.M[0][0]);
}

void TGGraphicsDevice::ApplyLight(int Index) {
  const TGLight& L = FLights[Index];
  const GLenum Light = GL_LIGHT0 + static_cast<GLenum>(Index);
  float C[4];
  L.Diffuse.ToFloats(C);
  glLightfv(Light, GL_DIFFUSE, C);
  L.Specular.ToFloats(C);
  glLightfv(Light, GL_SPECULAR, C);
  L.Ambient.ToFloats(C);
  glLightfv(Light, GL_AMBIENT, C);
  // Positions and directions are given in world space. They are carried into camera space here
  // with the view in force, as Direct3D does: a point through the view's rows without a
  // division by w, so that a view turned by the lighting inversion (every diagonal element
  // negated) puts the light on the opposite side. OpenGL then takes them under an identity
  // model-view.
  const TGMatrix& View = FMatrixes[mView];
  // The light record is packed: its vectors are copied out before they are referred to.
  const TGVector Direction = L.Direction;
  const TGVector Position = L.Position;
  glMatrixMode(GL_MODELVIEW);
  // The model-view is set to identity around the position so that OpenGL does not transform it a
  // second time, and is restored afterwards.
  glPushMatrix();
  glLoadIdentity();
  if (L.LightType == ltDirectional) {
    const TGVector D = Vec3TransformNormal(Direction, View);
    const float P[4] = {-D.X, -D.Y, -D.Z, 0}; // towards the light
    glLightfv(Light, GL_POSITION, P);
    // A cut-off of 180 means no spot cone.
    glLightf(Light, GL_SPOT_CUTOFF, 180);
    glLightf(Light, GL_CONSTANT_ATTENUATION, 1);
    glLightf(Light, GL_LINEAR_ATTENUATION, 0);
    glLightf(Light, GL_QUADRATIC_ATTENUATION, 0);
  } else {
    const TGVector Eye = Vec3TransformAffine(Position, View);
    const float P[4] = {Eye.X, Eye.Y, Eye.Z, 1};
    glLightfv(Light, GL_POSITION, P);
    // The attenuation applies at every distance: OpenGL lights have no range beyond which they
    // stop.
    const bool NoAttenuation = L.Attenuation0 == 0 && L.Attenuation1 == 0 && L.Attenuation2 == 0;
    // All-zero factors would make OpenGL divide by zero in 1/(c + l·d + q·d²), so the constant
    // term becomes 1.
    glLightf(Light, GL_CONSTANT_ATTENUATION, NoAttenuation ? 1 : L.Attenuation0);
    glLightf(Light, GL_LINEAR_ATTENUATION, L.Attenuation1);
    glLightf(Light, GL_QUADRATIC_ATTENUATION, L.Attenuation2);
    if (L.LightType == ltSpot) {
      const TGVector D = Vec3TransformNormal(Direction, View);
      const float Dir[3] = {D.X, D.Y, D.Z};
      glLightfv(Light, GL_SPOT_DIRECTION, Dir);
      // The cut-off is half the outer cone (Phi), at most 90 degrees, with the fall-off as
      // exponent; the inner cone has no counterpart.
      glLightf(Light, GL_SPOT_CUTOFF, std::clamp(L.Phi * 0.5f * 57.29578f, 0.0f, 90.0f));
      // With Phi of 1 radian the cut-off above is about 28.6 degrees. OpenGL accepts exponents
      // only in 0..128.
      glLightf(Light, GL_SPOT_EXPONENT, std::clamp(L.Falloff, 0.0f, 128.0f));
    } else {
      glLightf(Light, GL_SPOT_CUTOFF, 180);
    }
  }
  glPopMatrix();
}

void TGGraphicsDevice::ApplyMaterial() {
  float C[4];
  FMaterial.Diffuse.ToFloats(C);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, C);
  FMaterial.Ambient.ToFloats(C);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, C);
  FMaterial.Emissive.ToFloats(C);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, C);
  // OpenGL always adds the specular light; without SpecularEnable the material reflects none.
  const float None[4] = {0, 0, 0, 0};
  FMaterial.Specular.ToFloats(C);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, FSpecularEnable ? C : None);
  // OpenGL accepts shininess only in 0..128.
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(FMaterial.Power, 0.0f, 128.0f));
}

void TGGraphicsDevice::ApplyColorMaterial() {
  // The vertices carry one colour; it can stand for one material colour at a time.
  if (FDiffuseMaterialSource == csVertexColor1) {
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
  } else if (FSpecularMaterialSource == csVertexColor1 && FSpecularEnable) {
    // Reached only when the diffuse source is not the vertex colour; the specular source then
    // counts, but only while specular light is on.
    glColorMaterial(GL_FRONT_AND_BACK, GL_SPECULAR);
    glEnable(GL_COLOR_MATERIAL);
  } else {
    glDisable(GL_COLOR_MATERIAL);
  }
}

// Makes the stage's coordinates the vertex's camera-space position, transformed by TexMatrix;
// coordinates outside 0..1 clamp to the edge texels.
void TGGraphicsDevice::EnableCameraSpaceTexCoords(int Stage, const TGMatrix& TexMatrix) {
  // Ignored before Initialize and for stages beyond the units in use; held-back drawing is flushed
  // first because it used the old coordinates.
  if (!Initialized() || Stage < 0 || Stage >= FGL->Units)
    return;
  DrawPending();
  glActiveTexture(GL_TEXTURE0 + Stage);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Eye planes are taken through the inverse of the model-view matrix current when they are
  // given: with the identity loaded they yield the camera-space position itself.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  const GLfloat Planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  const GLenum Coords[4] = {GL_S, GL_T, GL_R, GL_Q};
  const GLenum Enables[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                             GL_TEXTURE_GEN_Q};
  for (int I = 0; I < 4; ++I) {
    glTexGeni(Coords[I], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGenfv(Coords[I], GL_EYE_PLANE, Planes[I]);
    glEnable(Enables[I]);
  }
  glPopMatrix();
  // A row-vector matrix has the memory layout OpenGL expects of its column-vector transpose.
  glMatrixMode(GL_TEXTURE);
  glLoadMatrixf(&TexMatrix.M[0][0]);
  glMatrixMode(GL_MODELVIEW);
  glActiveTexture(GL_TEXTURE0);
}

// Undoes EnableCameraSpaceTexCoords: generation is turned off and the texture matrix becomes
// identity. The clamped wrap mode stays until BindTexture sets the texture's mode again.
void TGGraphicsDevice::DisableCameraSpaceTexCoords(int Stage) {
  if (!Initialized() || Stage < 0 || Stage >= FGL->Units)
    return;
  DrawPending();
  glActiveTexture(GL_TEXTURE0 + Stage);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
  glDisable(GL_TEXTURE_GEN_Q);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glActiveTexture(GL_TEXTURE0);
}
