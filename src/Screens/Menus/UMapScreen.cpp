/*
 * Builds and runs the story map window. Construction pushes the player's gsMapScreen state, loads
 * the window file, sets each chapter's look from the player's chapter states and starts the
 * fade-in from black. Each frame, UpdateTree moves FFadeValue in the direction of FFadingState,
 * and Update closes the window once a fade-out ends. A mouse resting over the device or a vial
 * drives the hint machine in FToolHint. DrawTree lays a black rectangle over everything while a
 * fade runs, and Destroy pops the state only if construction pushed it.
 */
#include "Screens/Menus/UMapScreen.h"

#include "Screens/Play/UGameInterface.h"
#include "Screens/Play/UPDAMenuWindow.h"
#include "animation/UGAnimation.h"
#include "animation/UGChannel.h"
#include "app/UGApp.h"
#include "audio/UGAudio.h"
#include "base/UGDebug.h"
#include "drawables/UGGraphic.h"
#include "drawables/UGSymbol.h"
#include "graphics/UGGraphicsDevice.h"
#include "media/UPlayList.h"
#include "object/UGClassBuilder.h"
#include "player/UPlayer.h"
#include "resources/UGResourceLibrary.h"
#include "sequences/UGVarSeq.h"
#include "widgets/UGPicture.h"

#include <algorithm>
#include <cmath>

G_IMPLEMENT_CLASS(TMapScreen)

namespace {

constexpr const char* CUnit = "UMapScreen";

// Joins the two pieces with no separator, so callers carry the backslash themselves:
// Path("Heart\\Vial", "Congo") gives "Heart\\VialCongo".
std::string Path(std::string_view A, std::string_view B) {
  return std::string(A) + std::string(B);
}

} // namespace

// --- Construction -------------------------------------------------------------------------------

void TMapScreen::AfterConstruction() {
  inherited::AfterConstruction();
  // FStatePushed records the push so that Destroy pops only a state this window pushed.
  if (CurrentPlayer) {
    CurrentPlayer->PushState(gsMapScreen);
    FStatePushed = true;
  }
  LoadTemplate();
  // Must exist before the first Update, since UpdateMouseWait calls it without checking for null.
  FToolHint = new TGameInterface(this, this, nullptr);
  for (int32_t I = 0; I < static_cast<int32_t>(CChapterNames.size()); ++I) {
    ShowChapter(I);
  }
  // Starts the fade-in from 0: at 700 units a second, the fade passes 255 after about 0.37 s, and
  // the widgets first get time once it reaches 64, after about 0.09 s.
  FFadingState = 1;
  FFadeValue = 0;
  for (const char* Name : CToolsName) {
    if (TGWidget* W = FindWidget(Name)) {
      W->SetAllowMouse(true);
    }
  }
  FMouseOverWidget = nullptr;
  FWaitTime = 0;
  // Starting at the current mouse position keeps the first frame from counting as a move.
  FWaitPos = WindowHost ? WindowHost->MousePos() : TGPoint{};
  // Must follow the chapter loop, because it overrides New York's look and copies Alexandria's
  // parts as they now stand.
  ApplyFixedOverrides();
  if (AD) {
    AD->StopMusic();
  }
}

void TMapScreen::LoadTemplate() {
  LoadFromRequiredTemplateFile(CTemplateURL);
  TGResourceLibrary* Library = MainResourceLibrary();
  if (TGWidget* W = FindWidget("BtnContinue")) {
    W->OnClick = TGNotifyEvent(this, &TMapScreen::OnContinueClick);
  } else {
    ODS("%s: \"%s\" has no \"BtnContinue\"", CUnit, CTemplateURL);
  }
  if (TGWidget* W = FindWidget("BtnMenu")) {
    W->OnClick = TGNotifyEvent(this, &TMapScreen::OnMenuClick);
  } else {
    ODS("%s: \"%s\" has no \"BtnMenu\"", CUnit, CTemplateURL);
  }
  if (auto* Pointer = TryObjectCast<TGGraphic>(Library->GetResourceEx(CCursorURL, false))) {
    SetCursor(Pointer);
  }
}

void TMapScreen::ShowChapter(int32_t Index) {
  // Without a player, the chapters keep the looks the window file gives them.
  if (!CurrentPlayer) {
    return;
  }
  const std::string N = CChapterNames[static_cast<size_t>(Index)];
  TChapterState& State = CurrentPlayer->ChapterStates[Index];
  // State is a reference into the player, so the switch to csFinished is stored and the flight
  // plays only once; the Issue and label parts below already see it as finished.
  if (State == csMovingTo) {
    StartFlight(Index);
    State = csFinished;
  } else {
    if (TGWidget* Fly = FindWidget(Path(N, "Fly"))) {
      Fly->SetVisible(false);
      Fly->SetUpdateWhenInvisible(false);
    }
    if (TGWidget* Vial = FindWidget(Path("Heart\\Vial", N))) {
      Vial->SetVisible(State == csFinished);
    }
    if (TGWidget* Vial2 = FindWidget(Path("Heart\\Vial", N + "2"))) {
      Vial2->SetVisible(CurrentPlayer->MirelAvail || State == csFinished);
    }
  }
  // Issue shows only for csNone; the label, icon and point show for any other state.
  SetShown(N + "\\Issue", State == csNone);
  for (const char* Part : {"\\LabelBack", "\\Icon", "\\Point"}) {
    SetShown(N + Part, State != csNone);
  }
}

void TMapScreen::StartFlight(int32_t Index) {
  const std::string N = CChapterNames[static_cast<size_t>(Index)];
  // The animation restarts from zero and is remembered so that Destroy can clear its particles.
  if (auto* Fly = TryObjectCast<TGPicture>(FindWidget(Path(N, "Fly")))) {
    Fly->SetVisible(true);
    auto* Animation =
        Fly->Picture() ? TryObjectCast<TGAnimation>(Fly->Picture()->Instance()) : nullptr;
    if (Animation) {
      Animation->SetElapsedTime(0);
      FCurrentAnimation = Animation;
    } else {
      ODS("%s: the flight picture \"%sFly\" shows no animation", CUnit, N);
    }
  } else {
    ODS("%s: \"%s\" has no picture \"%sFly\"", CUnit, CTemplateURL, N);
  }
  // The tooth is turned even when the flight picture is missing.
  TurnTooth(CChapterAngles[static_cast<size_t>(Index)]);
}

void TMapScreen::TurnTooth(float Angle) {
  auto* Tooth = TryObjectCast<TGPicture>(FindWidget("Heart\\tooth"));
  auto* Source = TryObjectCast<TGAnimation>(MainResourceLibrary()->GetResourceEx(CToothURL, false));
  if (!Tooth || !Source) {
    ODS("%s: the tooth cannot turn: %s is missing", CUnit,
        Tooth ? std::string(CToothURL) : std::string("\"Heart\\tooth\""));
    return;
  }
  auto* Clone = ObjectCast<TGAnimation>(Source->Clone(Tooth));
  for (int32_t C = 0; C < Clone->Count(); ++C) {
    auto* Movie = TryObjectCast<TGMovie>(Clone->GetChannel(C));
    if (!Movie) {
      continue;
    }
    TGRealEnv* Env = Movie->Angle();
    for (int K = 0; K < Env->Count(); ++K) {
      const TGVarTerm& Term = Env->Terms(K);
      // Shifts every key of each movie's angle envelope by Angle - 90: Australia (120) adds 30
      // degrees, while Alaska (0) takes away 90.
      Env->SetRealValue(Term.Time, Term.Value.ToSingle() + Angle - 90);
    }
  }
  Tooth->SetGfx(Clone);
  // A tooth turned before (two chapters finished at once) gives way to the later one.
  if (FToothClone) {
    FToothClone->Free();
  }
  FToothClone = Clone;
}

void TMapScreen::ApplyFixedOverrides() {
  // New York always shows as reached; Morocco's boat, second issue and second point follow
  // Alexandria's icon, issue and point.
  SetShown("NewYork\\Issue", false);
  SetShown("NewYork\\LabelBack", true);
  SetShown("NewYork\\Icon", true);
  SetShown("NewYork\\Point", true);
  SetShown("Morocco\\Boat", IsShown("Alexandria\\Icon"));
  SetShown("Morocco\\Issue2", IsShown("Alexandria\\Issue"));
  SetShown("Morocco\\Point2", IsShown("Alexandria\\Point"));
}

// A missing widget is passed over without a log entry.
void TMapScreen::SetShown(std::string_view WidgetPath, bool Value) {
  if (TGWidget* W = FindWidget(WidgetPath)) {
    W->SetVisible(Value);
  }
}

bool TMapScreen::IsShown(std::string_view WidgetPath) const {
  const TGWidget* W = FindWidget(WidgetPath);
  return W && W->Visible();
}

void TMapScreen::Destroy() {
  if (FCurrentAnimation) {
    FCurrentAnimation->ClearParticles();
    FCurrentAnimation = nullptr;
  }
  FMouseOverWidget = nullptr;
  FToothClone = nullptr; // its widget frees it
  // Checks the player as well, because no state was pushed without one.
  if (FStatePushed && CurrentPlayer) {
    CurrentPlayer->PopState(gsMapScreen);
  }
  FStatePushed = false;
  inherited::Destroy();
}

// --- Buttons and activation ---------------------------------------------------------------------

void TMapScreen::OnContinueClick(TGObject* Sender) {
  (void)Sender;
  // Only starts the fade-out; UpdateFadeEnds closes the window once the fade value drops below
  // -20, about 0.4 s after a finished fade-in.
  FFadingState = -1;
}

void TMapScreen::OnMenuClick(TGObject* Sender) {
  (void)Sender;
  FFadingState = -1;
  // Leaves the game as well as the map.
  if (CurrentPlayer) {
    CurrentPlayer->ExitGame();
  }
}

void TMapScreen::ApplicationActivate() {
  inherited::ApplicationActivate();
  // While FPaused is set, the playlist, the fade and the check for the fade's ends all stand
  // still.
  FPaused = false;
  if (AD) {
    AD->SetPaused(false);
  }
}

void TMapScreen::ApplicationDeactivate() {
  inherited::ApplicationDeactivate();
  FPaused = true;
  if (AD) {
    AD->SetPaused(true);
  }
}

void TMapScreen::Close() {
  // While the window is already hiding, this does nothing, so calling it on every frame of a
  // finished fade-out is harmless.
  if (State() == wsDefault) {
    Hide();
  } else if (State() == wsShowing) {
    SetVisible(false); // still showing: a hide would be ignored
  }
}

// --- Frames -------------------------------------------------------------------------------------

void TMapScreen::UpdateTree(float DeltaTime) {
  if (!FPaused) {
    if (CurrentPlayer && CurrentPlayer->PlayList()) {
      CurrentPlayer->PlayList()->Update(DeltaTime);
    }
    if (FFadingState != 0) {
      // The sign of FFadingState sets the direction: a 16 ms frame moves the fade by 11.2 units.
      FFadeValue += DeltaTime * CFadeSpeed * static_cast<float>(FFadingState);
    }
  }
  // The widgets get no time while paused or below a fade value of 64, so animations hold while the
  // screen is nearly black.
  inherited::UpdateTree(FPaused || FFadeValue < CFadeUpdateLimit ? 0 : DeltaTime);
}

void TMapScreen::Update(float DeltaTime) {
  inherited::Update(DeltaTime);
  TPDAMenuWindow::AnswerQuitRequest();
  if (AppIsClosing) {
    Close();
  }
  if (!FPaused) {
    UpdateFadeEnds();
  }
  UpdateMouseWait(DeltaTime);
  // Truncated to whole milliseconds: 0.016 s gives 16.
  UpdateToolHint(static_cast<int32_t>(DeltaTime * 1000));
}

void TMapScreen::UpdateFadeEnds() {
  if (FFadingState > 0 && FFadeValue > 255) {
    FFadingState = 0;
  } else if (FFadingState < 0 && FFadeValue < CFadeOutEnd) {
    Close();
  }
}

void TMapScreen::UpdateMouseWait(float DeltaTime) {
  const TGPoint P = WindowHost ? WindowHost->MousePos() : TGPoint{};
  // Any move restarts the rest timer and hides a hint that is showing or fading in.
  if (P.X != FWaitPos.X || P.Y != FWaitPos.Y) {
    FWaitTime = 0;
    FWaitPos = P;
    const int32_t HintState = FToolHint->ToolHintState();
    if (HintState != TGameInterface::thsHidden && HintState != TGameInterface::thsFadingOut) {
      HideToolHint();
    }
    // The part is looked for afresh once the mouse rests again, so that a hint hidden by a
    // small move inside the same part comes back.
    FMouseOverWidget = nullptr;
    return;
  }
  const int32_t HintState = FToolHint->ToolHintState();
  // While a hint is up, no new part is looked for.
  if (HintState != TGameInterface::thsHidden && HintState != TGameInterface::thsFadingOut) {
    return;
  }
  FWaitTime += DeltaTime;
  if (FWaitTime < CToolWaitTime) {
    return;
  }
  // Resetting the timer means a resting mouse looks again every 0.5 s.
  FWaitTime = 0;
  TGWidget* Part = ToolAt(P);
  // The same part as before starts no new hint.
  if (Part == FMouseOverWidget) {
    return;
  }
  if (FMouseOverWidget) {
    ToolMouseLeave();
  }
  FMouseOverWidget = Part;
  if (Part) {
    ToolMouseEnter(Part);
  }
}

TGWidget* TMapScreen::ToolAt(const TGPoint& P) const {
  // Walks the list from its end, so a vial wins over the Heart it lies on.
  for (size_t I = CToolsName.size(); I-- > 0;) {
    auto* W = TryObjectCast<TGPicture>(FindWidget(CToolsName[I]));
    if (!W || !W->GlobalVisible()) {
      continue;
    }
    const TGRectFloat R = W->ScreenRect();
    // The hit test takes the point relative to the picture's top-left screen corner.
    if (W->InternalHit(
            TGFlatVector{static_cast<float>(P.X) - R.Left, static_cast<float>(P.Y) - R.Top})) {
      return W;
    }
  }
  return nullptr;
}

// --- The tool hint ------------------------------------------------------------------------------

std::string TMapScreen::GetToolCaption(std::string_view WidgetName) {
  // VialVelgrathLair has no entry, so its hint reads "$Unknown$".
  static constexpr std::pair<std::string_view, const char*> CCaptions[] = {
      {"Heart", "$Harmonic Senses Device$"},
      {"VialAlaska", "$Desire for Loyalty$"},
      {"VialAustralia", "$Snake$\r\n$Sense of Taste$"},
      {"VialGreenland", "$Bear$\r\n$Sense of Smell$"},
      {"VialNewYork", "$Bat$\r\n$Sense of Hearing$"},
      {"VialMorocco", "$Dolphin$\r\n$Sense of Thought$"},
      {"VialAlexandria", "$Owl$\r\n$Sense of Sight$"},
      {"VialCongo", "$Monkey$\r\n$Sense of Touch$"},
  };
  for (const auto& [Name, Caption] : CCaptions) {
    if (Name == WidgetName) {
      return Caption;
    }
  }
  return "$Unknown$";
}

void TMapScreen::ToolMouseEnter(TGWidget* Widget) {
  StartToolHint(GetToolCaption(Widget->Name()), FWaitPos);
}

void TMapScreen::ToolMouseLeave() {
  HideToolHint();
}

void TMapScreen::StartToolHint(const std::string& Text, const TGPoint& Pos) {
  FToolHint->StartToolHint(Text, Pos);
}

void TMapScreen::HideToolHint() {
  FToolHint->HideToolHint();
}

void TMapScreen::UpdateToolHint(int32_t Milliseconds) {
  FToolHint->Update(Milliseconds);
}

// --- Drawing ------------------------------------------------------------------------------------

uint8_t TMapScreen::BlackAlpha() const {
  // With no fade running there is no black; otherwise the alpha is 255 minus the fade, clamped:
  // 100 gives 155, anything above 255 gives 0, and -20 gives 255.
  if (FFadingState == 0) {
    return 0;
  }
  return static_cast<uint8_t>(std::clamp(std::nearbyint(255 - FFadeValue), 0.0f, 255.0f));
}

void TMapScreen::DrawTree() {
  inherited::DrawTree();
  const uint8_t Alpha = BlackAlpha();
  if (Alpha == 0 || !GD) {
    return;
  }
  // The guard restores the matrix afterwards; an identity world matrix makes the rectangle cover
  // the device's full size, and alpha in the top byte with zero colour bytes gives black.
  TGDeviceStateGuard State(TGDeviceStateMask{bMatrix});
  GD->SetMatrixByType(mWorld, MatIdentity);
  GD->DrawRect(TGColor(static_cast<uint32_t>(Alpha) << 24), 0, 0, static_cast<float>(GD->Width()),
               static_cast<float>(GD->Height()));
}
