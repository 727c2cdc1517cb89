/*
 * Shows the end-of-stage screen modally. MyShow builds the screen, and Prepare shows the stage
 * widget, stops the playlist, starts the jingle or finishes the stage picture, then fills the
 * score sheet. Score rows are cloned from three template rows and stacked downward using FRowTop.
 * The first Continue reveals the hidden sheet and hides the stage pictures; the next one fades the
 * jingle out and hides the screen. Update advances FTimer to start the looped statistics track
 * once.
 */
#include "Screens/Menus/UStageCompletionScreen.h"

#include "Screens/Play/UPDAMenuWindow.h"
#include "app/UGApp.h"
#include "audio/UGAudio.h"
#include "base/UGDebug.h"
#include "base/UGError.h"
#include "base/UGFormat.h"
#include "base/UGStrUtils.h"
#include "drawables/UGGraphic.h"
#include "media/UPlayList.h"
#include "object/UGClassBuilder.h"
#include "resources/UGResourceLibrary.h"
#include "widgets/UGLabel.h"
#include "widgets/UGPicture.h"

#include <algorithm>
#include <cstdint>
#include <exception>

G_IMPLEMENT_CLASS(TStageCompletionScreen)

namespace {

constexpr const char* CScoresURL = "Scores";
constexpr const char* CTemplates[] = {"ChapterScore", "Score", "Total"};
constexpr int32_t CPlayListFade = 200;
constexpr int32_t CJingleFade = 500;
constexpr int32_t CJingleFadeOut = 350;
constexpr int32_t CStatsTrackFade = 50;
// Bonuses added in FillRows: one per Zephrin, one for using no hints, one per second left
// (Adventurer only), and a fixed artifact bonus on every sheet.
constexpr int32_t CZephrinBonus = 1000;
constexpr int32_t CNoHintsBonus = 25000;
constexpr int32_t CTimeBonusPerSecond = 50;
constexpr int32_t CArtifactBonus = 25000;

std::string Number(int64_t N) {
  // The separator is a dictionary key, so it is translated like the other texts.
  return IntToStrSeparatedEx(N, "$,$");
}

void SetLabel(TGWidget* W, const std::string& Text) {
  if (auto* Label = TryObjectCast<TGLabel>(W)) {
    Label->SetData(Text);
  }
}

// The jingle is found again by its tag instead of by a kept pointer. Tag 0 stands for no jingle.
TGAudioState* LiveState(int32_t Tag) {
  if (!AD || Tag == 0) {
    return nullptr;
  }
  TGAudioStateCollection* States = AD->AudioStates();
  for (int I = 0; I < States->GetCount(); ++I) {
    if (States->GetItem(I)->Tag() == Tag) {
      return States->GetItem(I);
    }
  }
  return nullptr;
}

void PlayMusic(const char* URL, bool Looped, int32_t Fade) {
  if (!AD) {
    return;
  }
  try {
    // A failure is only logged, so the screen carries on silently.
    AD->PlayMusicEx(URL, Looped, Fade, 100, 0);
  } catch (const std::exception& E) {
    ODS("The stage completion screen cannot play \"%s\": %s", std::string(URL),
        std::string(E.what()));
  }
}

} // namespace

void TStageCompletionScreen::AfterConstruction() {
  inherited::AfterConstruction();
  LoadFromRequiredTemplateFile(CTemplateURL);
  // Both the screen's button and the sheet's "Done" button continue.
  for (const char* Path : {"BtnContinue", "Scores\\Done"}) {
    if (TGWidget* W = FindWidget(Path)) {
      W->OnClick = TGNotifyEvent(this, &TStageCompletionScreen::ContinueClick);
    }
  }
  if (TGWidget* W = FindWidget("BtnMuseum")) {
    W->OnClick = TGNotifyEvent(this, &TStageCompletionScreen::OnMuseumClick);
  }
}

bool TStageCompletionScreen::MyShow(const std::string& ShowWidget, bool SkipAnim,
                                    const TSCSStats& Stats) {
  // While the program closes, nothing is shown and the result is false.
  if (AppIsClosing) {
    return false;
  }
  try {
    TGObjectPtr<TStageCompletionScreen> Screen(New<TStageCompletionScreen>());
    Screen->Prepare(ShowWidget, SkipAnim, Stats);
    // A failure to build or show the screen is logged, and the playlist is still restored below.
    Screen->ShowModal();
  } catch (const std::exception& E) {
    ODS("The stage completion screen cannot be shown: %s", std::string(E.what()));
  }
  if (CurrentPlayer && CurrentPlayer->PlayList()) {
    // Restores the playlist that Prepare stopped, whether or not the screen showed.
    CurrentPlayer->PlayList()->SetVolume(100, CPlayListFade);
  }
  // The result is always false.
  return false;
}

void TStageCompletionScreen::Prepare(const std::string& ShowWidget, bool SkipAnim,
                                     const TSCSStats& Stats) {
  TGWidget* Stage = FindWidget(ShowWidget);
  if (Stage) {
    Stage->SetVisible(true);
  } else {
    ODS("The stage completion screen has no stage \"%s\"", ShowWidget);
  }
  if (CurrentPlayer && CurrentPlayer->PlayList()) {
    CurrentPlayer->PlayList()->Stop(CPlayListFade);
  }
  if (SkipAnim) {
    // The chapter was seen before: its artefact stands finished, and the track starts at once.
    if (auto* Picture = TryObjectCast<TGPicture>(Stage)) {
      PicAniFinish(Picture);
    }
    FTimer = 1000;
  } else {
    StartJingle();
  }
  FillHeader(Stats);
  FillRows(Stats);
}

void TStageCompletionScreen::StartJingle() {
  PlayMusic(CJingleURL, false, CJingleFade);
  TGAudioState* State = AD ? AD->CurrentMusicState() : nullptr;
  // Tag 0 when nothing is playing, so LiveState later finds no jingle to fade.
  FJingleTag = State ? State->Tag() : 0;
}

void TStageCompletionScreen::FillHeader(const TSCSStats& Stats) {
  TGWidget* Scores = FindWidget(CScoresURL);
  if (!Scores) {
    ODS("The stage completion screen has no score sheet \"%s\"", std::string(CScoresURL));
    return;
  }
  // Hidden until the first Continue.
  Scores->SetVisible(false);
  SetLabel(Scores->FindWidget("StageTitle"), Format("$Stage complete:$ %s", {Stats.StageTitle}));
  SetLabel(Scores->FindWidget("Title"), Stats.Title);
  if (auto* Vial = TryObjectCast<TGPicture>(Scores->FindWidget("Vial"))) {
    TGResourceLibrary* Library = MainResourceLibrary();
    auto* Gfx = !Stats.AnimalGfxURL.empty() && Library
                    ? TryObjectCast<TGGraphic>(Library->GetResourceEx(Stats.AnimalGfxURL, false))
                    : nullptr;
    if (!Stats.AnimalGfxURL.empty() && !Gfx) {
      ODS("The stage's picture \"%s\" is missing", Stats.AnimalGfxURL);
    }
    // A missing or empty picture URL hides the vial instead of showing a stale graphic.
    Vial->SetVisible(Gfx != nullptr);
    if (Gfx) {
      Vial->SetGfx(Gfx);
      float W = 0;
      float H = 0;
      // The vial takes the graphic's own size.
      TGWidget::GraphicExtent(Gfx, W, H);
      Vial->SetWidth(W);
      Vial->SetHeight(H);
    }
  }
}

void TStageCompletionScreen::FillRows(const TSCSStats& Stats) {
  TGWidget* Scores = FindWidget(CScoresURL);
  if (!Scores) {
    return;
  }
  if (const TGWidget* First = Scores->FindWidget("Score")) {
    // Rows start at the first "Score" template's top; without that template, FRowTop keeps its
    // current value.
    FRowTop = First->Top();
  }
  int64_t Total = Stats.EpisodeScore;
  AddRow("ChapterScore", "$Score:$", "", Total);
  FRowTop += CRowGap;
  // Worked out in 64 bits; for example, 12 Zephrins give 12,000.
  const int64_t Zephrins = int64_t{Stats.ZephrinsCollected} * CZephrinBonus;
  AddRow("Score", "$Zephrin Bonus:$", Format("%d x 1000", {Stats.ZephrinsCollected}), Zephrins);
  Total += Zephrins;
  const int64_t Hints = Stats.IsNoHintsUsed ? CNoHintsBonus : 0;
  AddRow("Score", "$Hint Bonus:$", Stats.IsNoHintsUsed ? "$PERFECT$" : "$none$", Hints);
  Total += Hints;
  if (CurrentPlayer && CurrentPlayer->GameDifficulty() == gdAdventurer) {
    // For example, 90 seconds left gives 4,500 and shows "1:…" from MinutesText times 50.
    const int64_t Time = int64_t{Stats.TimeLeft} * CTimeBonusPerSecond;
    AddRow("Score", "$Time Bonus:$",
           Format("%s x %d", {MinutesText(Stats.TimeLeft), CTimeBonusPerSecond}), Time);
    Total += Time;
  }
  AddRow("Score", "$Artifact Bonus:$", "", CArtifactBonus);
  Total += CArtifactBonus;
  FRowTop += CRowGap;
  // The score before this episode. For example, a player score of 180,000 with an episode score of
  // 30,000 gives 150,000.
  const int64_t Previous = CurrentPlayer ? int64_t{CurrentPlayer->Score()} - Stats.EpisodeScore : 0;
  AddRow("Total", "$EPISODE SCORE:$", "", Total);
  AddRow("Total", "$PREVIOUS SCORE:$", "", Previous);
  int64_t NewScore = Previous + Total;
  if (CurrentPlayer) {
    // Through SetScore, so that the chapter's score grows by the same rise.
    CurrentPlayer->SetScore(
        static_cast<int32_t>(std::clamp<int64_t>(NewScore, INT32_MIN, INT32_MAX)));
    NewScore = CurrentPlayer->Score();
  }
  AddRow("Total", "$TOTAL SCORE:$", "", NewScore);
  // The templates are hidden after all clones are made, so only the real rows show.
  for (const char* Name : CTemplates) {
    if (TGWidget* Template = Scores->FindWidget(Name)) {
      Template->SetVisible(false);
    }
  }
}

void TStageCompletionScreen::AddRow(const char* Template, const std::string& Caption,
                                    const std::string& Data, int64_t Score) {
  TGWidget* Scores = FindWidget(CScoresURL);
  const TGWidget* Source = Scores ? Scores->FindWidget(Template) : nullptr;
  // FRowCount rises even when a template is missing, so row names stay unique: the first row is
  // "ChapterScore0" and the Zephrin row is "Score1".
  const int32_t Index = FRowCount++;
  if (!Source) {
    ODS("The score sheet has no row template \"%s\"", std::string(Template));
    return;
  }
  // The clone is owned by the sheet and added to it, so it draws with the sheet.
  auto* Row = static_cast<TGWidget*>(CloneObject(*Source, Scores));
  Scores->Add(Row);
  Row->SetName(Template + std::to_string(Index));
  Row->SetTop(FRowTop);
  Row->SetVisible(true);
  // The next row is placed directly below this one.
  FRowTop += Row->Height();
  // The caption goes to the row itself when it is a label; otherwise nothing is set.
  SetLabel(Row, Caption);
  SetLabel(Row->FindWidget("Score"), Number(Score));
  SetLabel(Row->FindWidget("Data"), Data);
}

std::string TStageCompletionScreen::MinutesText(int32_t Seconds) {
  const int32_t T = std::max(Seconds, 0);
  // Negative values count as 0. For example, 125 seconds gives "2:" followed by IdxToStr(5).
  return Format("%d:%s", {T / 60, IdxToStr(T % 60)});
}

void TStageCompletionScreen::ContinueClick(TGObject*) {
  TGWidget* Scores = FindWidget(CScoresURL);
  // Ignored while the sheet is still fading, so a quick double press does not skip the sheet.
  if (Scores && Scores->State() != wsDefault) {
    return;
  }
  if (!Scores || Scores->Visible()) {
    if (TGAudioState* Jingle = LiveState(FJingleTag)) {
      Jingle->SlideVolume(0, CJingleFadeOut);
    }
    FJingleTag = 0;
    Hide();
    return;
  }
  Scores->Show();
  // Only stage widgets that are visible and not already fading are hidden.
  for (int32_t I = 1; I <= CStageCount; ++I) {
    if (TGWidget* Stage = FindWidget(Format("Stage%s", {IdxToStr(I)}))) {
      if (Stage->Visible() && Stage->State() == wsDefault) {
        Stage->Hide();
      }
    }
  }
}

void TStageCompletionScreen::Update(float DeltaTime) {
  inherited::Update(DeltaTime);
  FTimer += DeltaTime;
  if (FTimer > CStatsTrackDelay) {
    PlayMusic(CStatsTrackURL, true, CStatsTrackFade);
    // A huge negative value, so the track is started only once.
    FTimer = -10000000000.0f;
  }
  TPDAMenuWindow::AnswerQuitRequest();
  if (AppIsClosing) {
    // While quitting, each update presses Continue: the sheet opens first, then the screen hides
    // once its fade settles.
    ContinueClick(this);
  }
}

void TStageCompletionScreen::OnMuseumClick(TGObject*) {
  if (CurrentPlayer) {
    // The museum opens from here without closing the completion screen.
    CurrentPlayer->ShowMuseum();
  }
}
