/*
 * Plays one comic animation in a centred window. After construction it copies the window file,
 * clones the comic and finds its panel and stop channels by caption. Each frame it advances the
 * play list and the animation, holding at a stop it crossed. Then it centres the window, moves the
 * fade value, and closes the window when the comic or its fade-out ends. Clicks and Escape go
 * through SwitchToNextKey, and DrawTree lays a black rectangle over everything at alpha 255 minus
 * the fade value.
 */
#include "Screens/Menus/UComixScreen.h"

#include "Screens/Shared/URequiredWidgets.h"
#include "animation/UGAnimation.h"
#include "animation/UGChannel.h"
#include "animation/UGLivePicture.h"
#include "app/UGApp.h"
#include "audio/UGAudio.h"
#include "config/UConfigManager.h"
#include "drawables/UGParticle.h"
#include "graphics/UGGraphicsDevice.h"
#include "media/UPlayList.h"
#include "object/UGClassBuilder.h"
#include "player/UPlayer.h"
#include "resources/UGResourceLibrary.h"

#include <algorithm>
#include <cmath>
#include <utility>

G_IMPLEMENT_CLASS(TComixScreen)

namespace {

// The fade-in eases towards 400 / 1.4 and ends above 265; the fade-out falls by 400 a second and
// ends below -20, where the comic closes.
constexpr float CFadeInStart = -10;
constexpr float CFadeInEnd = 265;
constexpr float CFadeInRate = 400;
constexpr float CFadeInEasing = 1.4f;
constexpr float CFadeOutRate = 400;
constexpr float CFadeOutEnd = -20;
// Below this value a comic that fades out at its end keeps its black rectangle drawn.
constexpr float CFadeOutDrawLimit = 100;

// The time of the first key of Seq later than Time; 0 when there is none.
int32_t FirstKeyAfter(const TGVarSeq* Seq, int32_t Time) {
  for (int I = 0; I < Seq->Count(); ++I) {
    if (Seq->Terms(I).Time > Time) {
      return Seq->Terms(I).Time;
    }
  }
  // Zero doubles as "none": callers only act on a result above 0.
  return 0;
}

} // namespace

TComixScreen::TComixScreen(TGObject* AOwner, TComixFading Fading, std::string URL)
    : TGWindow(AOwner)
    , FComixURL(std::move(URL)) {
  // A fade-in starts at -10, fully black; without one the value starts at 265, where no black is
  // drawn.
  SetFadingState(Fading);
}

void TComixScreen::AfterConstruction() {
  inherited::AfterConstruction();
  FAnyTimeClick = true;
  LoadTemplate();
  if (ConfigurationFlag("NoComixes")) {
    // With this configuration flag, the replacement comic is loaded instead of the one asked for.
    FComixURL = CNoComixesURL;
  }
  LoadComix();
  // LoadTemplate has set these widgets by now, so the handlers can be attached.
  FSkip->OnClick = TGNotifyEvent(this, &TComixScreen::SkipClick);
  FComixArea->OnAfterDraw = TGNotifyEvent(this, &TComixScreen::DrawComix);
}

void TComixScreen::LoadTemplate() {
  LoadFromRequiredTemplateFile(CTemplateURL);
  // A template without one of them fails here, naming the widget, not later in a frame.
  FComixArea = GetRequiredWidget(this, DeclaredWidget<TGPicture>(CTemplateURL, "ComixArea"));
  FSkip = GetRequiredWidget(this, DeclaredWidget<TGWidget>(CTemplateURL, "Skip"));
  FContinue = GetRequiredWidget(this, DeclaredWidget<TGWidget>(CTemplateURL, "Continue"));
  FContinueFlash = GetRequiredWidget(this, DeclaredWidget<TGWidget>(CTemplateURL, "ContinueFlash"));
  FContinueFlash->SetVisible(false);
}

void TComixScreen::LoadComix() {
  TGResource* Resource = MainResourceLibrary()->GetResource(FComixURL);
  auto* Source = TryObjectCast<TGAnimation>(Resource);
  if (!Source) {
    throw Error("The comic \"%s\" is not an animation", FComixURL);
  }
  // The screen plays and frees its own clone, which Destroy frees; the library's resource is not
  // played.
  FAnimation = ObjectCast<TGAnimation>(Source->Clone(this));
  for (int32_t I = 0; I < FAnimation->Count(); ++I) {
    auto* Movie = TryObjectCast<TGMovie>(FAnimation->GetChannel(I));
    if (!Movie) {
      continue;
    }
    // If captions repeat, the last such channel wins. A comic without a "Key" channel has no
    // panels, so a click ends it; without a "KeyStop" channel it never holds.
    if (Movie->Caption() == CKeyChannelName) {
      FKeyChannel = Movie;
    } else if (Movie->Caption() == CStopChannelName) {
      FStopChannel = Movie;
    }
  }
}

void TComixScreen::Destroy() {
  // Particles still flying in the comic go to a system of their own and die with it, instead of
  // landing in whatever system is the heir at the time.
  TGObjectPtr<TGParticleSystem> Heir(new TGParticleSystem(nullptr));
  {
    TGParticleHeirScope Scope(Heir.get());
    FreeAndNil(FAnimation);
    FKeyChannel = nullptr;
    FStopChannel = nullptr;
    inherited::Destroy();
  }
  // Clear runs after the scope has closed, once the animation and the base window are gone.
  Heir->Clear();
}

// --- Fading, clicks and panels
// --------------------------------------------------------------------

void TComixScreen::SetFadingState(TComixFading Fading) {
  FFadingState = {};
  if (Fading.Contains(cfLast)) {
    FFadingState.Include(cfLast);
  }
  if (Fading.Contains(cfFirst)) {
    FFadingState.Include(cfFirst);
    // cfPlayFirst comes with cfFirst, so the fade-in runs from the first update; cfPlayLast is
    // only set later, by a click, Skip or the comic's end.
    FFadingState.Include(cfPlayFirst);
    FFadeValue = CFadeInStart;
  } else {
    FFadeValue = CFadeInEnd;
  }
}

void TComixScreen::DisableAnyTimeClicks() {
  FAnyTimeClick = false;
  FContinue->SetVisible(false);
  FContinue->SetEnabled(false);
}

void TComixScreen::HideSkip() {
  for (TGWidget* W : {FSkip, FContinue}) {
    W->SetVisible(false);
    W->SetEnabled(false);
  }
}

void TComixScreen::SkipClick(TGObject* Sender) {
  (void)Sender;
  FSkipped = true;
  const bool First = FFadingState.Contains(cfFirst);
  // Skip forces a fade-out even in a comic made without cfLast, since cfLast makes UpdateEnd close
  // the comic once the value falls below -20. Dropping cfPlayFirst stops a running fade-in, so the
  // fade-out falls from the current value: from 100 it takes 0.3 s.
  FFadingState = {cfLast, cfPlayLast};
  if (First) {
    FFadingState.Include(cfFirst);
  }
}

int32_t TComixScreen::GetNextKeyTime() const {
  return FKeyChannel ? FirstKeyAfter(FKeyChannel->X(), FAnimation->ElapsedTime()) : 0;
}

int32_t TComixScreen::GetNextStopTime(bool& Full) const {
  Full = false;
  if (!FStopChannel) {
    return 0;
  }
  const int32_t Time = FirstKeyAfter(FStopChannel->X(), FAnimation->ElapsedTime());
  // A stop at 2000 with an Angle key also at 2000 is full; without one, the live pictures keep
  // playing while the comic waits.
  Full = Time > 0 && FStopChannel->Angle()->IndexOfTerm(Time) >= 0;
  return Time;
}

void TComixScreen::SwitchToNextKey() {
  // While held, a click only releases the stop; the animation goes on from the stop time on the
  // next update.
  if (FStop) {
    FStop = false;
    FFullStopped = false;
    // A prompt hidden and disabled with the skip button stays hidden.
    FContinue->SetVisible(FAnyTimeClick && FContinue->Enabled());
    FContinueFlash->SetVisible(false);
    return;
  }
  const int32_t Next = GetNextKeyTime();
  // Setting the time straight to the next panel passes over any stop before it, because the next
  // stop is then looked up from the new time.
  if (FKeyChannel && Next > 0) {
    FAnimation->SetElapsedTime(Next);
    return;
  }
  // After the last panel, a comic with cfLast starts its fade-out. One without closes at once, at
  // 255 so that a fade-in still running draws no black.
  if (FFadingState.Contains(cfLast)) {
    FFadingState.Include(cfPlayLast);
  } else {
    FFadeValue = 255;
    Close();
  }
}

void TComixScreen::Close() {
  // In any other state nothing happens, so UpdateEnd can call this on every frame after the end.
  if (State() == wsDefault) {
    Hide();
  } else if (State() == wsShowing) {
    SetVisible(false); // still showing: a hide would be ignored
  }
}

// --- Input and activation ---------------------------------------------------------------------

void TComixScreen::MouseDown(const TGMouseInput& Mouse) {
  inherited::MouseDown(Mouse);
  // With any-time clicks off, only a click while the flashing prompt shows, which is at a held
  // stop, advances the comic.
  if (!GlobalEnabled() || (!FAnyTimeClick && !FContinueFlash->Visible())) {
    return;
  }
  TGWidget* W = GetWidgetAt(WindowHost ? WindowHost->MousePos() : TGPoint{});
  // Only a click on the window itself or on no widget advances; a click on Skip or another child
  // is left to that widget.
  if (!W || W == this) {
    SwitchToNextKey();
  }
}

void TComixScreen::KeyDown(uint16_t Key) {
  inherited::KeyDown(Key);
  // Escape counts as a click only while Skip is shown, so HideSkip turns it off too.
  if (Key == VK_ESCAPE && FSkip->Visible()) {
    SwitchToNextKey();
  }
}

void TComixScreen::Resume() {
  FPaused = false;
  if (AD) {
    AD->SetPaused(false);
  }
}

void TComixScreen::Activate() {
  inherited::Activate();
  Resume();
}

void TComixScreen::ApplicationActivate() {
  inherited::ApplicationActivate();
  // Regaining the foreground resumes only when the comic is the top window; with another window
  // above, Activate resumes it later.
  if (WindowHost && WindowHost->GetTopWindow() == this) {
    Resume();
  }
}

void TComixScreen::ApplicationDeactivate() {
  inherited::ApplicationDeactivate();
  FPaused = true;
  if (AD) {
    AD->SetPaused(true);
  }
}

// --- Frames -------------------------------------------------------------------------------------

void TComixScreen::UpdateTree(float DeltaTime) {
  if (CurrentPlayer && CurrentPlayer->Cheats() && App && App->GetKey(VK_CONTROL) &&
      App->GetKey(VK_SHIFT)) {
    // A 20 ms frame then counts as 100 ms.
    DeltaTime *= 5;
  }
  inherited::UpdateTree(FPaused ? 0 : DeltaTime);
}

void TComixScreen::Update(float DeltaTime) {
  inherited::Update(DeltaTime);
  if (FPaused) {
    return;
  }
  if (CurrentPlayer && CurrentPlayer->PlayList()) {
    CurrentPlayer->PlayList()->Update(DeltaTime);
  }
  UpdateAnimation(DeltaTime);
  CentreOnScreen();
  UpdateFades(DeltaTime);
  UpdateEnd();
}

void TComixScreen::UpdateAnimation(float DeltaTime) {
  if (FStop) {
    // Update(0) keeps the frame at the stop time. Live pictures inside it keep moving unless the
    // stop is full.
    FAnimation->Update(0);
    if (!FFullStopped) {
      UpdateLivePictures(DeltaTime);
    }
    return;
  }
  bool Full = false;
  const int32_t Stop = GetNextStopTime(Full);
  FAnimation->Update(DeltaTime);
  bool Ignored = false;
  // The next stop is read before and after the step; if it changed, the step crossed it. A stop at
  // 2000, elapsed 1980, stepped to 2030, is then no longer next, so the comic is put back and held
  // at 2000.
  if (Stop > 0 && GetNextStopTime(Ignored) != Stop) {
    HoldAt(Stop, Full);
  }
}

void TComixScreen::UpdateLivePictures(float DeltaTime) {
  for (int32_t I = 0; I < FAnimation->Count(); ++I) {
    if (auto* Picture = TryObjectCast<TGLivePicture>(FAnimation->GetChannel(I))) {
      if (auto* Nested = TryObjectCast<TGAnimation>(Picture->Instance())) {
        Nested->Update(DeltaTime);
      }
    }
  }
}

void TComixScreen::HoldAt(int32_t StopTime, bool Full) {
  FAnimation->SetElapsedTime(StopTime);
  FStop = true;
  FFullStopped = Full;
  FContinue->SetVisible(false);
  FContinueFlash->SetVisible(true);
}

void TComixScreen::CentreOnScreen() {
  TGPoint Screen = WindowHost ? WindowHost->ScreenSize() : TGPoint{};
  if (GD) {
    // The device's size wins over the host's; with neither, the window is centred on a 0 by 0
    // screen.
    Screen = {GD->Width(), GD->Height()};
  }
  SetLeft((static_cast<float>(Screen.X) - Width()) / 2);
  SetTop((static_cast<float>(Screen.Y) - Height()) / 2);
}

void TComixScreen::UpdateFades(float DeltaTime) {
  if (FFadingState.Contains(cfPlayFirst)) {
    // The rise slows as the value nears 400 / 1.4, about 286. From -10 a 0.1 s frame adds 0.1 ×
    // (400 + 14) = 41.4, giving 31.4.
    FFadeValue += DeltaTime * (CFadeInRate - CFadeInEasing * FFadeValue);
    if (FFadeValue > CFadeInEnd) {
      FFadingState.Exclude(cfPlayFirst);
    }
  } else if (FFadingState.Contains(cfPlayLast)) {
    // From 255 the value falls below -20 after 275 / 400, about 0.69 s.
    FFadeValue -= DeltaTime * CFadeOutRate;
    if (FFadeValue < CFadeOutEnd) {
      FFadingState.Exclude(cfPlayLast);
    }
  }
}

void TComixScreen::UpdateEnd() {
  const bool Last = FFadingState.Contains(cfLast);
  // A comic held at a stop does not end. Without cfLast it closes; with cfLast and some of the
  // fade left, its fade-out starts.
  if (FAnimation->IsFinished() && !FStop) {
    if (!Last) {
      Close();
    } else if (FFadeValue > 0) {
      FFadingState.Include(cfPlayLast);
    }
  }
  // A skipped or finished comic closes once its fade-out has passed -20.
  if (Last && FFadeValue < CFadeOutEnd) {
    Close();
  }
}

// --- Drawing ------------------------------------------------------------------------------------

uint8_t TComixScreen::BlackAlpha() const {
  const bool Fading = FFadingState.Contains(cfPlayFirst) || FFadingState.Contains(cfPlayLast);
  // With cfLast, a value below 100 keeps the rectangle drawn after the fade has stopped, so a
  // finished fade-out stays fully black until the window is gone.
  if (!Fading && !(FFadingState.Contains(cfLast) && FFadeValue < CFadeOutDrawLimit)) {
    return 0;
  }
  // A value of 100 gives alpha 155; -20 gives 275, clamped to 255.
  return static_cast<uint8_t>(std::clamp(std::nearbyint(255 - FFadeValue), 0.0f, 255.0f));
}

void TComixScreen::DrawComix(TGObject* Sender) {
  (void)Sender;
  if (FAnimation) {
    FAnimation->Draw();
  }
}

void TComixScreen::DrawTree() {
  inherited::DrawTree();
  const uint8_t Alpha = BlackAlpha();
  if (Alpha == 0 || !GD) {
    return;
  }
  TGDeviceStateGuard State(TGDeviceStateMask{bMatrix});
  // With the world matrix reset, the rectangle covers the whole device wherever CentreOnScreen has
  // put the window.
  GD->SetMatrixByType(mWorld, MatIdentity);
  // Only the alpha byte is set, so the rectangle is black.
  GD->DrawRect(TGColor(static_cast<uint32_t>(Alpha) << 24), 0, 0, static_cast<float>(GD->Width()),
               static_cast<float>(GD->Height()));
}
