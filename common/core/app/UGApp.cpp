/*
 * The application object, one per process, published as App and WindowHost: it creates the audio
 * and graphics devices, loads the common and language resource depositories, keeps a stack of
 * windows and feeds them frames and input. Initialize must run before frames are drawn; Finalize
 * frees the windows top first, the resource library, the particles and the devices it owns. Each
 * Draw times the frame, lets audio go on, draws the windows from the lowest one covering the
 * screen upward, updates them, counts the frame and presents it. Show pushes a window and, above
 * the bottom one, pumps messages until it leaves the stack or is hidden. Input goes to the top
 * window through Guarded, which leaves full screen before any exception goes on.
 */
#include "app/UGApp.h"

#include "animation/UGAnimation.h"
#include "app/UGAppFramework.h"
#include "app/UGApplication.h"
#include "audio/UGAudio.h"
#include "base/UGDebug.h"
#include "base/UGStrUtils.h"
#include "drawables/UGSprite.h"
#include "drawables/UGSymbol.h"
#include "graphics/UGGraphicsDevice.h"
#include "io/UGFileSystem.h"
#include "io/UGFileUtils.h"
#include "io/UGNativeFileSystem.h"
#include "object/UGClassBuilder.h"
#include "particles/UGAnimatedParticle.h"
#include "platform/UAudioMixer.h"
#include "platform/UCrashReporter.h"
#include "platform/UFileHelpers.h"
#include "platform/UHostServices.h"
#include "platform/UHostWindow.h"
#include "platform/UKeyCodes.h"
#include "resources/UGConfig.h"
#include "resources/UGLangDictionary.h"
#include "resources/UGResourceDepository.h"
#include "resources/UGResourceLibrary.h"
#include "text/UGFont.h"
#include "widgets/UGWindow.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

// Set by the constructor and cleared by Destroy of that same instance.
TGApp* App = nullptr;
bool AppIsClosing = false;
bool AppCanUnclose = true;

// Speed multipliers for speed indexes -6 to 10: index 0 sits at position 6, the 1.0 entry.
const float CSpeedAdjustment[17] = {0.05f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.1f, 1.25f,
                                    1.5f,  2.0f, 2.5f,  3.0f, 4.0f,  5.0f, 7.5f, 10.0f};

float SpeedAdjustment(int Index) {
  // Out-of-range indexes are clamped first: index 2 gives position 8, x1.25; index -9 gives
  // position 0, x0.05.
  return CSpeedAdjustment[std::clamp(Index, -6, 10) + 6];
}

// Kilobytes with a space between thousands, then a comma and the leftover bytes: 5000000 gives "4
// 882,832" (4882 KB and 832 bytes); 500000 gives "488,288".
std::string HeapText(uint64_t Bytes) {
  std::string Head = Bytes >= 1024000 ? Format("%d %.3d,", {Bytes / 1024000, (Bytes / 1024) % 1000})
                                      : Format("%d,", {(Bytes / 1024) % 1000});
  return Head + Format("%.3d", {Bytes % 1024});
}

G_IMPLEMENT_CLASS(TGApp)

namespace {
// None until SetArchiveFileSystemFactory is called; CreateArchiveFileSystem fails while it is
// none.
TGArchiveFileSystemFactory ArchiveFactory = nullptr;
}

void SetArchiveFileSystemFactory(TGArchiveFileSystemFactory Factory) {
  ArchiveFactory = Factory;
}

namespace {

// The letter V of the version-line key (letters are their upper-case codes).
constexpr uint16_t VK_V = 'V';

// The framework's base folder when a framework exists, else the executable's folder.
std::string BaseFolder() {
  return AppFramework ? AppFramework->AppInfo().AppBaseFolder() : ExecutableFolder();
}

} // namespace

TGApp::TGApp(const TGAppParams& AParameters)
    : TGAppPlugin(nullptr)
    , FParameters(AParameters) {
  // A second application while one exists fails before any global is touched.
  if (App) {
    throw Error();
  }
  FInfo = std::make_unique<TGAppInfo>(BaseFolder());
  App = this;
  WindowHost = this;
  // The depository asks for the cache folder on demand; Destroy takes this lambda away again
  // before FInfo goes.
  TGResourceDepository::SetAppCacheFolder([this] { return FInfo->CacheFolder(); });
  FCursor = new TGSymbol(this);
  // Any change of the cursor's graphic from outside sets FCursorChanged, which DrawCursor reads.
  Subscribe(TGNotification(FCursor, &TGSymbol::NotifyChangeGraphic),
            TGNotifyEvent(this, &TGApp::OnCursorChangeGraphic));
}

void TGApp::OnCursorChangeGraphic(TGObject* Sender) {
  (void)Sender;
  FCursorChanged = true;
}

// Unless the graphic was changed since the last draw, the cursor takes the one offered by the
// topmost visible window under the mouse, or none when no window is under it.
void TGApp::DrawCursor() {
  if (!FCursorChanged) {
    TGGraphic* Graphic = nullptr;
    for (size_t I = FWindowStack.size(); I-- > 0;) {
      TGWindow* W = FWindowStack[I];
      if (W->Visible() && W->ScreenRectContains(FMousePos)) {
        Graphic = W->GetCursorAt(FMousePos);
        break;
      }
    }
    FCursor->SetGraphic(Graphic);
  }
  FCursor->Update(FInterval);
  // While inactive with the mouse locked, the drawn cursor follows the real mouse while FMousePos,
  // which the game sees, stays put.
  const TGPoint& Pos =
      !FAppActive && FParameters.LockMouseIfIncative ? FInactiveMousePos : FMousePos;
  // The cursor is drawn only inside the device's screen; its Update above runs anyway.
  if (FCursor->Graphic() && GD && Pos.X >= 0 && Pos.Y >= 0 && Pos.X < GD->Width() &&
      Pos.Y < GD->Height()) {
    FCursor->SetMatrix(MatTranslation(static_cast<float>(Pos.X), static_cast<float>(Pos.Y), 0));
    TGSprite::BeginBatch();
    FCursor->Draw();
    TGSprite::EndBatch();
  }
  // Cleared after each draw, so a graphic set from outside wins only the next draw's choice.
  FCursorChanged = false;
}

// Windows are unsubscribed but not freed here; Finalize frees them.
void TGApp::Destroy() {
  for (TGWindow* W : FWindowStack) {
    UnSubscribe(W);
  }
  FWindowStack.clear();
  if (App == this) {
    App = nullptr;
    WindowHost = nullptr;
    TGResourceDepository::SetAppCacheFolder(nullptr);
  }
  inherited::Destroy();
}

// Runs Action; on any exception it leaves full screen and rethrows the same exception unchanged.
template <class F>
void TGApp::Guarded(F&& Action) {
  try {
    Action();
  } catch (...) {
    RestoreWindowedMode();
    throw;
  }
}

// --- Start and end -------------------------------------------------------------------------------

void TGApp::Initialize() {
  // The control defaults to the application's main window; without either, initialisation fails.
  if (!FParameters.Control && Application) {
    FParameters.Control = Application->MainWindow();
  }
  THostWindow* Control = FParameters.Control;
  if (!Control) {
    throw Error("AppParams.Control not defined");
  }
  // A zero width or height takes the control's client size.
  if (FParameters.Width == 0 || FParameters.Height == 0) {
    THostSize Size = Control->ClientSize();
    FParameters.Width = Size.Width;
    FParameters.Height = Size.Height;
  }
  // The window keeps the size its host gave it: the device scales the logical screen to it.
  if (!AD) {
    // "-nosound" runs without output; a missing device also leaves the game silent.
    new TGAudioDevice(this, FParameters.NoSound ? TMixOutput::None : TMixOutput::Device);
  }
  // Owned by the application; Finalize frees it only while it still owns it, as for the audio
  // device.
  new TGGraphicsDevice(this);
  SetSystemCursorVisible(FSystemCursorVisible);
  GD->Initialize(FParameters.Width, FParameters.Height, Control, FParameters.MultiSampling,
                 FParameters.VSync, FParameters.MultiThreaded, false);
  ApplyViewScaling();
  // Statistics force NoPreload and NoCache here, before the library is created with those options.
  if (FParameters.ResourceStatistics && (!FParameters.NoPreload || !FParameters.NoCache)) {
    ODS("Resource preloading and caching is ignored when resources usage statistics is enabled");
    FParameters.NoPreload = true;
    FParameters.NoCache = true;
  }
  // The animated-particle pool (empty in the game: particles are made as needed).
  InitializeParticles(FParameters.AnimatedParticlesPoolSize);
  FResourceLib = CreateResourceLibrary();
  SetMainResourceLibrary(FResourceLib);
  if (FParameters.TestAnimationsComplication) {
    GetAnimationComplicationTester().SetEnabled(true);
  }
  // Common resources come first, then the language depository, whose folder needs FLanguage from
  // ReadLanguage.
  if (!FParameters.ResourcesLocation.empty()) {
    LoadDepository(FParameters.ResourcesLocation, 1 /* common */);
  }
  ReadLanguage();
  // The language's folder or archive, its name in any letter case ("fra", "FRA").
  const std::string Languages = FInfo->AppBaseFolder() + "/localization/";
  const std::string Folder = ResolvePathNoCase(Languages + FLanguage);
  const std::string Archive = ResolvePathNoCase(Languages + FLanguage + ".sfs");
  // An archive wins over a folder of the same language.
  if (::FileExists(Archive)) {
    LoadDepository(Archive, 2 /* current language */);
  } else if (::DirectoryExists(Folder)) {
    LoadDepository(Folder, 2 /* current language */);
  }
  // "System.fnt" if present, else the first font in the library by index; it may stay none, and
  // the font-drawn overlays are then skipped.
  FFont = dynamic_cast<TGFont*>(FResourceLib->GetResourceEx("System.fnt", false));
  for (int I = 0; !FFont && I < FResourceLib->GetCount(); ++I) {
    FFont = dynamic_cast<TGFont*>(FResourceLib->GetItem(I));
  }
  // The executable's version: the third, second and fourth numbers of the product version.
  std::vector<std::string> Parts;
  SplitString(FInfo->ProductVersion(), '.', Parts);
  auto Number = [&](size_t I) { return I < Parts.size() ? StrToIntDef(Parts[I], 0) : 0; };
  FExeVersion = Format("%d.%d (build %d)", {Number(2), Number(1), Number(3)});
  // The inherited part runs last, once devices and resources exist.
  inherited::Initialize();
}

void TGApp::Finalize() {
  inherited::Finalize();
  // The report is written while the library, and so its file system, still exists.
  if (FParameters.ResourceStatistics && FResourceLib && FResourceLib->FileSystem()) {
    FResourceLib->FileSystem()->GenerateUsageReport(FInfo->AppBaseFolder() + "/ResourcesUsage.txt");
  }
  // The windows still shown belong to the application now: the top one goes first.
  while (!FWindowStack.empty()) {
    TGWindow* W = FWindowStack.back();
    FWindowStack.pop_back();
    UnSubscribe(W);
    W->Free();
  }
  // The font belongs to the library, so it is dropped before the library is freed.
  FFont = nullptr;
  FreeAndNil(FResourceLib);
  FinalizeParticles();
  if (GD && GD->Owner() == this) {
    GD->Free();
  }
  if (AD && AD->Owner() == this) {
    AD->Free();
  }
}

TGResourceLibrary* TGApp::CreateResourceLibrary() {
  return new TGResourceLibrary(this, FParameters.NoPreload, FParameters.NoCache);
}

TGFileSystem* TGApp::CreateArchiveFileSystem(const std::string& FileName) {
  if (!ArchiveFactory) {
    throw Error("Archives cannot be opened: no archive support in this program");
  }
  return ArchiveFactory(FileName, fmOpenRead);
}

// Drops the extension, makes slashes '/', and puts relative paths under the base folder:
// "data\common.sfs" becomes "<base>/data/common", which is tried as "common.sfs" first, then as a
// folder; neither fails.
void TGApp::LoadDepository(std::string Location, int DepositoryType) {
  Location = ChangeFileExt(FixURLSlashes(Location), "");
  std::replace(Location.begin(), Location.end(), '\\', '/');
  // Absolute means a leading '/' or a drive letter such as "C:/x".
  bool Absolute = (!Location.empty() && Location.front() == '/') ||
                  (Location.size() >= 3 && Location[1] == ':');
  if (!Absolute) {
    Location = FInfo->AppBaseFolder() + "/" + Location;
  }
  TGFileSystem* FS = nullptr;
  if (const std::string Archive = ResolvePathNoCase(Location + ".sfs"); ::FileExists(Archive)) {
    FS = CreateArchiveFileSystem(Archive);
  } else if (::DirectoryExists(Location)) {
    FS = new TGNativeFileSystem(nullptr, Location);
  } else {
    throw Error("Invalid ResourcesLocation: " + Location);
  }
  // Statistics are switched on before loading so that the load itself is counted.
  if (FParameters.ResourceStatistics) {
    FS->EnableUsageStatistics();
  }
  if (FParameters.StartupLog) {
    FParameters.StartupLog->Info("Resources: " + FS->Location());
  }
  FResourceLib->Load(FS, FParameters.StartupLog,
                     static_cast<TGResourceDepositoryType>(DepositoryType),
                     FParameters.NeedsDiskSpace);
}

// The first "Loc" element with Current true gives the language, "ENG" when it has no Lang; no file
// or no current entry leaves FLanguage unchanged.
void TGApp::ReadLanguage() {
  const std::string FileName = ResolvePathNoCase(FInfo->AppBaseFolder() + "/localization/loc.cfg");
  if (!::FileExists(FileName)) {
    return;
  }
  TGObjectPtr<TGXMLNode> Config(new TGXMLNode("Loc"));
  Config->LoadFromFile(FileName);
  for (const TGXMLNode* Loc : *Config->GetChilds("Loc")) {
    if (Loc->GetBoolAttrDef("Current", false)) {
      FLanguage = Loc->GetStrAttrDef("Lang", "ENG");
      LangDictionary().SetCurrentLanguage(FLanguage);
      return;
    }
  }
}

// Fails with the URL before Initialize has made the library and after Finalize has freed it.
TGResource* TGApp::GetResource(const std::string& URL) {
  if (!FResourceLib) {
    throw Error("Resource \"%s\" not found", URL);
  }
  return FResourceLib->GetResource(URL);
}

TGConfig* TGApp::GetCfg(const std::string& URL) {
  TGConfig* C = ObjectCast<TGConfig>(GetResource(URL));
  return C;
}

TGAudio* TGApp::GetAud(const std::string& URL) {
  return ObjectCast<TGAudio>(GetResource(URL));
}

TGWindow* TGApp::GetWin(const std::string& URL) {
  return ObjectCast<TGWindow>(GetResource(URL));
}

// --- Frames --------------------------------------------------------------------------------------

void TGApp::SetSpeedIndex(int Value) {
  FSpeedAdjustment = std::clamp(Value, -6, 10);
}

namespace {

// The audio device lets go of finished sounds on the frame's time, as everything else runs, so
// that a replay does so at the same frames whatever its pace.
void UpdateAudio(int64_t TickCount) {
  if (AD) {
    // Negative tick counts reach the device as 0.
    AD->Update(static_cast<uint64_t>(std::max<int64_t>(TickCount, 0)));
  }
}

} // namespace

// The frame time in milliseconds is clamped to 1..50, so a long pause counts as 50 ms and a clock
// going back as 1 ms.
void TGApp::UpdateInterval(int64_t TickCount) {
  int64_t Delta = TickCount - FTickCount;
  Delta = std::clamp<int64_t>(Delta < 0 ? 0 : Delta, 1, 50);
  // A running average that settles at 1000 / Delta: 60 / 16 = 3.75 added each frame settles at
  // 3.75 / 0.06 = 62.5 FPS for 16 ms frames.
  FAverageFPS = FAverageFPS * 0.94f + 60.0f / static_cast<float>(Delta);
  // SoftUpdate takes the smoothed frame time instead of the measured one; then the speed
  // multiplier applies, so 16 ms at index 2 becomes 0.02 s.
  FInterval = FParameters.SoftUpdate ? 1.0f / FAverageFPS : static_cast<float>(Delta) * 0.001f;
  if (FSpeedAdjustment != 0) {
    FInterval *= SpeedAdjustment(FSpeedAdjustment);
  }
  FTickCount = TickCount;
}

bool TGApp::WindowVisible(const TGWindow* W) const {
  return W->Visible();
}

// The topmost window above the bottom one that covers the whole screen hides all below it; with
// four windows and window 2 covering, windows 2 and 3 are drawn. The bottom window is never tested
// because it is drawn anyway.
size_t TGApp::LowestWindowToDraw() const {
  for (size_t I = FWindowStack.size(); I-- > 1;) {
    if (FWindowStack[I]->CoversEntireScreen()) {
      return I;
    }
  }
  return 0;
}

void TGApp::Draw(int64_t TickCount, bool& Success) {
  Guarded([&] {
    Success = false;
    if (FWindowStack.size() == 1 && !WindowVisible(FWindowStack.front())) {
      // Hiding the only window ends the program.
      if (Application) {
        Application->Terminate();
      }
      Success = true;
      return;
    }
    // Time and audio go on even with no windows.
    UpdateInterval(TickCount);
    UpdateAudio(TickCount);
    if (FWindowStack.empty()) {
      return;
    }
    // Windows are drawn with the state of the previous update, then updated; the present comes
    // last. A window shown modally from an update leaves the stack before this loop sees it
    // again, so it walks a copy and skips windows that have gone.
    std::vector<TGWindow*> Windows(FWindowStack.begin() +
                                       static_cast<std::ptrdiff_t>(LowestWindowToDraw()),
                                   FWindowStack.end());
    // A window that fails to draw is reported, but the frame still updates, so that time
    // goes on and the program can end.
    std::exception_ptr DrawFailure;
    // Asked for the number this frame gets when it is counted below.
    const bool Rasterise = RasteriseFrame(FFramesRun + 1);
    try {
      DrawWindows(Windows);
    } catch (...) {
      DrawFailure = std::current_exception();
    }
    // Success reports only whether the device is ready, not whether the windows drew.
    Success = GD && GD->Initialized();
    for (TGWindow* W : Windows) {
      if (std::find(FWindowStack.begin(), FWindowStack.end(), W) != FWindowStack.end()) {
        W->UpdateTree(FInterval);
      }
    }
    // A frame that opened a modal window ends after the frames of that window; once the limit
    // has ended the program it is not counted again.
    if (!(Application && Application->Terminated())) {
      ++FFramesRun;
      FGameSecondsRun += FInterval;
      if (FFrameHook && !DrawFailure) {
        FFrameHook(FFramesRun);
      }
    }
    // With a limit of 100, the 100th counted frame ends the program.
    if (FFrameLimit > 0 && FFramesRun >= FFrameLimit && Application) {
      Application->Terminate();
    }
    PresentLastFrame();
    if (Rasterise && FRasterFilter && GD) {
      GD->SetRasterising(false);
    }
    // Rethrown after the present, inside Guarded, so full screen is left before the error goes on.
    if (DrawFailure) {
      std::rethrow_exception(DrawFailure);
    }
  });
}

// Without a filter the device rasterises every frame; with one it is switched off here and on
// again by RasteriseFrame only for frames the filter accepts.
void TGApp::SetRasterFilter(std::function<bool(int64_t Frame)> Filter) {
  FRasterFilter = std::move(Filter);
  if (GD) {
    GD->SetRasterising(!FRasterFilter);
  }
}

// The crash reporter learns the frame and the filter is asked even when the device is not ready;
// that case still returns false.
bool TGApp::RasteriseFrame(int64_t Frame) {
  TCrashReporter::SetFrame(Frame);
  const bool Rasterise = !FRasterFilter || FRasterFilter(Frame);
  if (!GD || !GD->Initialized()) {
    return false;
  }
  if (FRasterFilter) {
    GD->SetRasterising(Rasterise);
  }
  if (Rasterise) {
    FLastRasterisedFrame = Frame;
    ++FRasterisedFrames;
  }
  return Rasterise;
}

// Keeps time and audio going without drawing or updating windows.
void TGApp::Idle(int64_t TickCount) {
  UpdateInterval(TickCount);
  UpdateAudio(TickCount);
}

void TGApp::DrawWindows(const std::vector<TGWindow*>& Windows) {
  // Nothing can be drawn; FInDrawing stays false and the frame still updates.
  if (!GD || !GD->Initialized() || !GD->BeginScene()) {
    return; // nothing can be drawn: the frame still updates
  }
  FFrameIsDrawn = false;
  FInDrawing = true;
  // Ends the scene and clears FInDrawing even when a window throws, so Show and RedrawWindows work
  // again afterwards.
  struct TSceneEnd {
    TGApp* App;
    ~TSceneEnd() {
      GD->EndScene();
      App->FInDrawing = false;
    }
  } End{this};
  GD->Erase();
  for (TGWindow* W : Windows) {
    // Windows not ready or hidden are skipped; if none draws, no cursor, overlays or present
    // follow.
    if (W->ReadyToDraw() && W->Visible()) {
      W->DrawTree();
      FFrameIsDrawn = true;
    }
  }
  if (FFrameIsDrawn) {
    try {
      DrawCursor();
    } catch (...) {
      // A broken cursor picture must not cost the frame.
    }
    // The figures and the console over the frame belong to no window and decide nothing: a
    // frame that is not rasterised leaves them out (measuring the heap and the processor for
    // them costs as much as the rest of such a frame).
    if (!GD->Rasterising()) {
      return;
    }
    if (FShowDebugInfo && FFont) {
      DrawDebugInfo(FFont);
    }
    if (FShowExeVersion && FFont) {
      DrawExeVersion(FFont);
    }
    if (OnDrawOverlay && FFont) {
      OnDrawOverlay(FFont);
    }
  }
}

namespace {

// The process's processor use in percent: sampled at most every 200 ms as CPU time over wall
// time and processors (at most 8), averaged over the last 10 samples.
int CpuUsage() {
  static int64_t LastWall = 0;
  static int64_t LastCpu = 0;
  static std::vector<double> Samples;
  static int Result = 0;
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  int64_t Wall = int64_t{Now.tv_sec} * 1000 + Now.tv_nsec / 1000000;
  // Within 200 ms of the last sample the cached result is returned.
  if (LastWall != 0 && Wall - LastWall < 200) {
    return Result;
  }
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  // User plus system CPU time of the process, in milliseconds.
  int64_t Cpu = (int64_t{Usage.ru_utime.tv_sec} + Usage.ru_stime.tv_sec) * 1000 +
                (Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1000;
  // The first call only sets the baseline and returns 0.
  if (LastWall != 0) {
    cpu_set_t Set;
    // Processors this process may run on, 1 when they cannot be read.
    int Processors = sched_getaffinity(0, sizeof Set, &Set) == 0 ? CPU_COUNT(&Set) : 1;
    Processors = std::clamp(Processors, 1, 8);
    // 150 ms of CPU over 200 ms of wall time on 4 processors is 100 * 150 / 800 = 18.75 percent.
    Samples.push_back(100.0 * static_cast<double>(Cpu - LastCpu) /
                      (static_cast<double>(Wall - LastWall) * Processors));
    if (Samples.size() > 10) {
      Samples.erase(Samples.begin());
    }
    double Sum = 0;
    for (double S : Samples) {
      Sum += S;
    }
    Result = std::min(100, static_cast<int>(Sum / static_cast<double>(Samples.size())));
  }
  LastWall = Wall;
  LastCpu = Cpu;
  return Result;
}

} // namespace

void TGApp::DrawDebugInfo(TGFont* AFont) {
  // In-use heap bytes: ordinary allocations plus mmapped blocks.
  struct mallinfo2 Heap = mallinfo2();
  std::vector<std::string> Lines{
      Format("FPS: %d", {static_cast<int>(std::nearbyint(GD->FPS()))}),
      Format("CPU: %d%%", {CpuUsage()}),
      Format("Video: %.2f Mb", {GD->MemoryUsage() / 1048576.0}),
      Format("Heap: %s Kb", {HeapText(Heap.uordblks + Heap.hblkhd)}),
      Format("Mouse: %d,%d", {FMousePos.X, FMousePos.Y}),
      Format("Poly: %d", {GD->PolyCount()}),
      Format("DIP calls: %d", {GD->DIPCalls()}),
      Format("Particles: %d", {ParticleCount.load()}),
  };
  // The speed line appears only away from normal speed.
  if (FSpeedAdjustment != 0) {
    Lines.push_back(Format("Speed: x%.2f", {SpeedAdjustment(FSpeedAdjustment)}));
  }
  Lines.push_back(Format("Version: %s", {FInfo->ProductVersion()}));
  GD->SetMatrixByType(mWorld, MatIdentity);
  // One line per font height, from the top left of the screen.
  for (size_t N = 0; N < Lines.size(); ++N) {
    AFont->DrawString(Lines[N], 3, 2 + static_cast<float>(N) * AFont->Height(), 0, 0);
  }
}

void TGApp::DrawExeVersion(TGFont* AFont) {
  GD->SetMatrixByType(mWorld, MatIdentity);
  std::string Line = Format("Exe Version: %s", {FExeVersion});
  AFont->DrawString(Line, static_cast<float>(GD->Width()), 5, 1, 0);
}

// Presents only a frame some window drew; a pending screenshot waits until the device is ready and
// is taken after the present.
void TGApp::PresentLastFrame() {
  if (FFrameIsDrawn && GD) {
    GD->Present();
  }
  if (FScreenShotPending && GD && GD->Initialized()) {
    FScreenShotPending = false;
    std::string Name = GD->MakeScreenshot();
    if (!Name.empty()) {
      ODS("Screenshot saved to %s", Name);
    }
  }
  // Cleared so that a second call presents nothing again.
  FFrameIsDrawn = false;
}

// Draws and presents without updating windows or advancing time; nothing happens while a draw is
// under way or with no windows.
void TGApp::RedrawWindows() {
  if (FInDrawing || FWindowStack.empty()) {
    return;
  }
  std::vector<TGWindow*> Windows(
      FWindowStack.begin() + static_cast<std::ptrdiff_t>(LowestWindowToDraw()), FWindowStack.end());
  DrawWindows(Windows);
  PresentLastFrame();
}

// Failures while leaving full screen are swallowed.
void TGApp::RestoreWindowedMode() {
  try {
    if (FullScreen()) {
      SetFullScreen(false);
    }
  } catch (...) {
    // Only a courtesy before an error is shown.
  }
}

void TGApp::PauseAudio(bool Paused) {
  if (AD) {
    AD->SetPaused(Paused);
  }
}

// The device's state once it is initialised, else the control's; false with no control.
bool TGApp::FullScreen() const {
  if (GD && GD->Initialized()) {
    return GD->FullScreen();
  }
  return FParameters.Control && FParameters.Control->IsFullScreen();
}

void TGApp::SetFullScreen(bool Value) {
  if (GD && GD->Initialized()) {
    GD->SetFullScreen(Value);
  } else if (FParameters.Control) {
    FParameters.Control->SetFullScreen(Value);
  }
}

void TGApp::SetViewScaling(TGScaleMode Mode, TGScaleFilter Filter) {
  FScaleMode = Mode;
  FScaleFilter = Filter;
  ApplyViewScaling();
}

TGViewScaling TGApp::ViewScaling() const {
  return TGViewScaling{FScaleMode, FScaleFilter, !FIsWideScreen};
}

void TGApp::ApplyViewScaling() {
  if (GD) {
    GD->SetViewScaling(ViewScaling());
  }
}

// The desktop size is read once. Ratio is 4*height/width, 3 for 4:3: 1920x1080 gives 2.25, bands
// on the sides with KX = 0.5 - 2.25/6 = 0.125; 1280x1024 gives 3.2, KY = 0.5 - 1.5/3.2 = 0.03125.
// Unknown size counts as 4:3.
void TGApp::InitWideScreen(bool Override, bool Wide) {
  if (FSrcScreenWidth == 0 && FParameters.Control) {
    THostSize Desktop = FParameters.Control->DesktopSize();
    FSrcScreenWidth = Desktop.Width;
    FSrcScreenHeight = Desktop.Height;
  }
  float Ratio = FSrcScreenWidth > 0 ? 4.0f * static_cast<float>(FSrcScreenHeight) /
                                          static_cast<float>(FSrcScreenWidth)
                                    : 3.0f;
  bool FourToThree = std::fabs(Ratio - 3.0f) < 0.001f;
  // Override forces the wide flag; forced wide at exactly 4:3 leaves both factors zero.
  FIsWideScreen = Override ? Wide : !FourToThree;
  FWideScreenFieldKX = 0;
  FWideScreenFieldKY = 0;
  if (FIsWideScreen && !FourToThree) {
    if (Ratio >= 3.0f) {
      // Taller than 4:3: bands at the top and bottom.
      FWideScreenFieldKY = 0.5f - 1.5f / Ratio;
    } else {
      FWideScreenFieldKX = 0.5f - Ratio / 6.0f;
    }
  }
  ApplyViewScaling();
}

// --- The window stack ----------------------------------------------------------------------------

namespace {

// A crash report names the screen on top.
void ReportTopWindow(const TGWindow* Top) {
  TCrashReporter::SetScreen(Top ? Top->ClassName() : std::string());
}

} // namespace

TGWindow* TGApp::GetTopWindow() const {
  return FWindowStack.empty() ? nullptr : FWindowStack.back();
}

// Fails during drawing. The previous top is deactivated before the window is pushed.
void TGApp::Show(TGWindow* Window) {
  if (FInDrawing) {
    throw Error("Showing modal windows is not allowed in \"Draw\"");
  }
  if (TGWindow* Top = GetTopWindow()) {
    Top->Deactivate();
  }
  FWindowStack.push_back(Window);
  ReportTopWindow(Window);
  // A window freed while shown leaves the stack at once.
  Subscribe(TGNotification(Window, &TGObject::NotifyDestroy),
            TGNotifyEvent(this, &TGApp::OnWindowDestroyed));
  if (FWindowStack.size() == 1) {
    return; // the bottom window is not modal
  }
  // A Show from a window's update in Draw comes before that frame's present; presenting here shows
  // it before the modal loop draws its own frames.
  Window->UpdateTree(FInterval);
  PresentLastFrame();
  auto Shown = [&] {
    return std::find(FWindowStack.begin(), FWindowStack.end(), Window) != FWindowStack.end();
  };
  // Pumps messages until the window leaves the stack, is hidden or the program is terminated;
  // without an Application it returns at once.
  while (Shown() && Window->Visible() && !(Application && Application->Terminated())) {
    if (!Application) {
      break;
    }
    Application->HandleMessage();
  }
  if (Shown()) {
    FWindowStack.erase(std::find(FWindowStack.begin(), FWindowStack.end(), Window));
    // A window shown twice stays subscribed while one entry of it remains.
    if (std::find(FWindowStack.begin(), FWindowStack.end(), Window) == FWindowStack.end()) {
      UnSubscribe(Window);
    }
  }
  ReportTopWindow(GetTopWindow());
  if (TGWindow* Top = GetTopWindow()) {
    Top->Activate();
  }
}

void TGApp::OnWindowDestroyed(TGObject* Sender) {
  // Every entry of the window goes, which also ends a modal loop waiting on it.
  std::erase_if(FWindowStack, [Sender](TGWindow* W) { return W == Sender; });
  ReportTopWindow(GetTopWindow());
}

// Hides windows from the top down to DownTo, which stays; a DownTo not in the stack hides them
// all. Hidden windows end their modal loops.
void TGApp::CloseWindows(TGWindow* DownTo) {
  for (size_t I = FWindowStack.size(); I-- > 0;) {
    if (FWindowStack[I] == DownTo) {
      break;
    }
    FWindowStack[I]->SetVisible(false);
  }
}

// --- Input ---------------------------------------------------------------------------------------

void TGApp::KeyDown(uint16_t Key) {
  Guarded([&] {
    // Masked to 0..255 so that it indexes FKeys.
    Key &= 0xFF;
    // A filtered key is marked held but goes nowhere else.
    if (OnKeyDownFilter && OnKeyDownFilter(Key)) {
      FKeys[Key] = true;
      return;
    }
    // Read before this key is marked, so a held Enter does not toggle full screen again.
    bool EnterWasHeld = FKeys[VK_RETURN];
    bool AlreadyHeld = FKeys[Key];
    if (FKeys[VK_CONTROL] && Key == VK_F5) {
      MakeScreenshot();
    }
    if (FCheckExeVersionKey && Key == VK_V) {
      FShowExeVersion = !FShowExeVersion;
    }
    // Ctrl combinations act only on a fresh press, not on repeats.
    if (FKeys[VK_CONTROL] && !AlreadyHeld) {
      switch (Key) {
      case VK_MULTIPLY:
        FSpeedAdjustment = 0;
        break;
      case VK_ADD:
        FSpeedAdjustment = std::min(FSpeedAdjustment + 1, 10);
        break;
      case VK_SUBTRACT:
        FSpeedAdjustment = std::max(FSpeedAdjustment - 1, -6);
        break;
      case VK_DIVIDE:
        FShowDebugInfo = !FShowDebugInfo;
        break;
      default:
        break;
      }
    }
    FKeys[Key] = true;
    // Alt+Enter toggles full screen instead of reaching the top window.
    if (FKeys[VK_MENU] && Key == VK_RETURN && !EnterWasHeld && FAllowAltEnter) {
      SetFullScreen(!FullScreen());
    } else if (TGWindow* Top = GetTopWindow()) {
      Top->KeyDown(Key);
    }
  });
}

void TGApp::KeyUp(uint16_t Key) {
  Guarded([&] {
    // The window gets the key unmasked.
    FKeys[Key & 0xFF] = false;
    if (TGWindow* Top = GetTopWindow()) {
      Top->KeyUp(Key);
    }
  });
}

void TGApp::KeyPress(char32_t Key) {
  Guarded([&] {
    if (OnKeyPressFilter && OnKeyPressFilter(Key)) {
      return;
    }
    if (TGWindow* Top = GetTopWindow()) {
      Top->KeyPress(Key);
    }
  });
}

void TGApp::DblClick() {
  Guarded([&] {
    if (TGWindow* Top = GetTopWindow()) {
      Top->DblClick();
    }
  });
}

void TGApp::MouseWheelUp() {
  Guarded([&] {
    if (TGWindow* Top = GetTopWindow()) {
      Top->MouseWheelUp();
    }
  });
}

void TGApp::MouseWheelDown() {
  Guarded([&] {
    if (TGWindow* Top = GetTopWindow()) {
      Top->MouseWheelDown();
    }
  });
}

// A button counts where the game last saw the mouse (its last move, or where the game itself
// put the cursor since): the same live and in a replay, which knows only the button.
void TGApp::MouseDown(const TGMouseInput& Mouse) {
  Guarded([&] {
    if (!FAppActive && FParameters.LockMouseIfIncative) {
      return;
    }
    // Only buttons 0..2 are recorded; any button still reaches the window.
    if (Mouse.Button >= 0 && Mouse.Button < 3) {
      FButtons[static_cast<size_t>(Mouse.Button)] = true;
    }
    if (TGWindow* Top = GetTopWindow()) {
      Top->MouseDown(TGMouseInput{Mouse.Button, FMousePos});
    }
  });
}

void TGApp::MouseUp(const TGMouseInput& Mouse) {
  Guarded([&] {
    if (!FAppActive && FParameters.LockMouseIfIncative) {
      return;
    }
    if (Mouse.Button >= 0 && Mouse.Button < 3) {
      FButtons[static_cast<size_t>(Mouse.Button)] = false;
    }
    if (TGWindow* Top = GetTopWindow()) {
      Top->MouseUp(TGMouseInput{Mouse.Button, FMousePos});
    }
  });
}

// The player asked to close the window: the game decides, at its next frame, what that means.
void TGApp::CloseRequest() {
  SetIsAppClosingFlag();
}

void TGApp::MouseMove(const TGPoint& Pos) {
  Guarded([&] {
    // While inactive with the mouse locked only the inactive position moves; the window is still
    // told of the move.
    if (!FAppActive && FParameters.LockMouseIfIncative) {
      FInactiveMousePos = Pos;
    } else {
      FMousePos = Pos;
    }
    if (TGWindow* Top = GetTopWindow()) {
      Top->MouseMove();
    }
  });
}

void TGApp::SetMousePos(const TGPoint& Pos) {
  if (FParameters.Control) {
    // FMousePos stays in logical coordinates; the control gets window coordinates from the device
    // when one exists.
    const TGPoint At = GD ? GD->LogicalToWindow(Pos) : Pos;
    FParameters.Control->SetMousePos(At.X, At.Y);
  }
  FMousePos = Pos;
}

void TGApp::SetSystemCursorVisible(bool Value) {
  FSystemCursorVisible = Value;
  if (FParameters.Control) {
    FParameters.Control->ShowSystemCursor(Value);
  }
}

// --- Activation ----------------------------------------------------------------------------------

void TGApp::AppActivate() {
  // Repeated activations do nothing; audio resumes, windows hear of it bottom to top, then
  // OnActivate.
  Guarded([&] {
    if (FAppActive) {
      return;
    }
    FAppActive = true;
    PauseAudio(false);
    for (size_t I = 0; I < FWindowStack.size(); ++I) {
      FWindowStack[I]->ApplicationActivateHelper();
    }
    if (OnActivate) {
      OnActivate(this);
    }
  });
}

void TGApp::AppDeactivate() {
  Guarded([&] {
    if (!FAppActive) {
      return;
    }
    // OnBeforeDeactivate runs while the application still counts as active.
    if (OnBeforeDeactivate) {
      OnBeforeDeactivate(this);
    }
    FAppActive = false;
    PauseAudio(true);
    for (size_t I = 0; I < FWindowStack.size(); ++I) {
      FWindowStack[I]->ApplicationDeactivateHelper();
    }
    if (OnDeactivate) {
      OnDeactivate(this);
    }
  });
}
