/*
 * Shows the replayable locations as buttons on pages and replays one when its button is clicked.
 * AfterConstruction loads the template, wires the buttons, shows page 0 and fills every button's
 * shot, caption and records through UpdateLabels. A location click saves the player's brief
 * information, resets it for a fresh run, runs PlayLocation, records the result or closes the map,
 * then puts the saved fields back, refreshes the labels, saves the profile and resumes the title
 * music. FPageIdx is shared by ShowPage and the arrow buttons.
 */
#include "Screens/Menus/UMapUnlimHOScreen.h"

#include "Screens/Menus/UInfoScreenSupport.h"
#include "Screens/Menus/UZephrinCompleteScreen.h"
#include "Screens/Play/UGameScreen.h"
#include "Screens/Play/ULoadingScreen.h"
#include "animation/UGAnimation.h"
#include "animation/UGLivePicture.h"
#include "app/UGApp.h"
#include "audio/UGAudio.h"
#include "base/UGDebug.h"
#include "base/UGFormat.h"
#include "base/UGStrUtils.h"
#include "drawables/UGGraphic.h"
#include "io/UGFileSystem.h"
#include "media/UCollections.h"
#include "object/UGClassBuilder.h"
#include "platform/UHostServices.h"
#include "player/UPlayer.h"
#include "resources/UGLangDictionary.h"
#include "resources/UGResourceLibrary.h"
#include "sequences/UGVarSeq.h"
#include "widgets/UGButton.h"
#include "widgets/UGLabel.h"
#include "xml/UGXMLNode.h"

#include <cmath>

G_IMPLEMENT_CLASS(TMapUnlimHOScreen)

namespace {

constexpr const char* CUnit = "UMapUnlimHOScreen";
constexpr int32_t CTitleMusicFade = 200;

// "Btn01" to "Btn06".
std::string ButtonName(int32_t Number) {
  return "Btn" + IdxToStr(Number);
}

// The program's title for message boxes.
std::string MessageTitle() {
  return App && !App->Info().ProductName().empty() ? App->Info().ProductName() : "Hidden Harbour";
}

// What a replay changes in the player's brief information, kept to be put back.
struct TSavedBrief {
  int32_t HintsCount = 0;
  std::string LocationURL;
  float ChapterTime = 0;
  int32_t ChapterScore = 0;
  int32_t Score = 0;

  // Copies the five fields that BtnLocationClick overwrites. UnlimLocationComplete is not kept,
  // because the click clears it itself after every run.
  explicit TSavedBrief(const TBriefPlayerInfo& B)
      : HintsCount(B.HintsCount)
      , LocationURL(B.LocationURL)
      , ChapterTime(B.ChapterTime)
      , ChapterScore(B.ChapterScore)
      , Score(B.Score) {}
  // Called after the run, so the replay's hints, URL, time and scores leave no trace in the brief.
  void Restore(TBriefPlayerInfo& B) const {
    B.HintsCount = HintsCount;
    B.LocationURL = LocationURL;
    B.ChapterTime = ChapterTime;
    B.ChapterScore = ChapterScore;
    B.Score = Score;
  }
};

} // namespace

// --- Construction -------------------------------------------------------------------------------

void TMapUnlimHOScreen::AfterConstruction() {
  inherited::AfterConstruction();
  // The template must be loaded before any lookup, since AttachButton and LocationButtons find
  // their widgets by name in it.
  InfoScreen::LoadTemplate(*this, CTemplateURL);
  // A missing or non-graphic cursor resource just leaves the cursor as it was.
  if (auto* Pointer =
          TryObjectCast<TGGraphic>(MainResourceLibrary()->GetResourceEx(CCursorURL, false))) {
    SetCursor(Pointer);
  }
  AttachButton("BtnBack", &TMapUnlimHOScreen::BtnBackClick);
  AttachButton("BtnLeft", &TMapUnlimHOScreen::BtnLeftClick);
  AttachButton("BtnRight", &TMapUnlimHOScreen::BtnRightClick);
  // Every location button on every page shares one handler, which finds the location from the
  // sender's own "LocURL" label.
  for (TGButton* Button : LocationButtons()) {
    Button->OnClick = TGNotifyEvent(this, &TMapUnlimHOScreen::BtnLocationClick);
  }
  ShowPage(0);
  UpdateLabels();
}

void TMapUnlimHOScreen::AttachButton(const std::string& Path,
                                     void (TMapUnlimHOScreen::*Handler)(TGObject*)) {
  // A missing widget is only logged, so a template may leave out any of these buttons.
  if (TGWidget* W = FindWidget(Path)) {
    W->OnClick = TGNotifyEvent(this, Handler);
  } else {
    ODS("%s: \"%s\" has no \"%s\"", CUnit, CTemplateURL, Path);
  }
}

TGWidget* TMapUnlimHOScreen::Pages() const {
  return FindWidget("Locations");
}

int32_t TMapUnlimHOScreen::PageCount() const {
  const TGWidget* P = Pages();
  // Zero when there is no "Locations" widget.
  return P ? P->Count() : 0;
}

std::vector<TGButton*> TMapUnlimHOScreen::LocationButtons() const {
  std::vector<TGButton*> Buttons;
  const TGWidget* P = Pages();
  // P is tested in the loop condition, so a template without "Locations" gives an empty list.
  for (int32_t I = 0; P && I < P->Count(); ++I) {
    // Names that are missing, or that are not buttons, are skipped, so a page may hold fewer than
    // CButtonsPerPage buttons.
    for (int32_t N = 1; N <= CButtonsPerPage; ++N) {
      if (auto* Button = TryObjectCast<TGButton>(P->Items(I)->FindWidget(ButtonName(N)))) {
        Buttons.push_back(Button);
      }
    }
  }
  return Buttons;
}

// --- Pages and labels ---------------------------------------------------------------------------

void TMapUnlimHOScreen::ShowPage(int32_t Index) {
  const int32_t Count = PageCount();
  // With 3 pages, an index of -1 or 3 changes nothing. With 0 pages, any index of 0 or more
  // passes, so ShowPage(0) still writes "Page 1" and hides both arrows.
  if (Index < 0 || (Count > 0 && Index >= Count)) {
    return;
  }
  if (auto* Num = TryObjectCast<TGLabel>(FindWidget("PageNum"))) {
    Num->SetData(TranslateFormat("$Page %d$", {Index + 1}));
  }
  FPageIdx = Index;
  for (int32_t I = 0; I < Count; ++I) {
    // Pages() cannot be null here, because Count is above zero only when it exists.
    Pages()->Items(I)->SetVisible(I == Index);
  }
  if (TGWidget* Left = FindWidget("BtnLeft")) {
    Left->SetVisible(Index > 0);
  }
  if (TGWidget* Right = FindWidget("BtnRight")) {
    // With 3 pages, index 0 hides Left and index 2 hides Right.
    Right->SetVisible(Index < Count - 1);
  }
}

void TMapUnlimHOScreen::UpdateLabels() {
  TPlayerStatistics* Stats =
      CurrentPlayer ? CurrentPlayer->BriefInfo()->PlayerStatistics() : nullptr;
  for (TGButton* Button : LocationButtons()) {
    const std::string URL = WidgetToLocURL(Button);
    if (URL.empty()) {
      continue;
    }
    // Three state values are replaced; a state without a graphic is left alone inside
    // ChangeButtonGraphic.
    for (int32_t State : {1, 0, 2}) {
      ChangeButtonGraphic(Button, State, URL);
    }
    if (auto* Name = TryObjectCast<TGLabel>(Button->FindWidget("LocName"))) {
      Name->SetData(GetLocCaption(URL));
    }
    auto* Records = TryObjectCast<TGLabel>(Button->FindWidget("Records"));
    if (Records && Stats) {
      Records->SetData(
          TranslateFormat("$Record Score: %s$\r\n$Record Time: %s$",
                          {Stats->GetUnlimBestScore(URL), Stats->GetUnlimBestTime(URL)}));
    }
  }
}

std::string TMapUnlimHOScreen::WidgetToLocURL(const TGWidget* Widget) {
  auto* Label = Widget ? TryObjectCast<TGLabel>(Widget->FindWidget("LocURL")) : nullptr;
  if (!Label) {
    ODS("%s: the button \"%s\" has no label \"LocURL\"", CUnit,
        Widget ? Widget->Name() : std::string());
    return {};
  }
  // A label reading "L05" gives "L05.loc".
  return Label->Data() + ".loc";
}

// Only the file's root element is needed: loading the location as a resource would also register
// its objects with the game.
std::string TMapUnlimHOScreen::GetLocCaption(const std::string& URL) {
  TGResourceLibrary* Library = MainResourceLibrary();
  TGFileSystem* FS = Library ? Library->FileSystem() : nullptr;
  try {
    // With no library or file system, the stream stays null and the caption is "".
    std::unique_ptr<TGStream> Stream =
        FS ? FS->CreateStream(URLToFileName(URL), fmOpenRead) : nullptr;
    if (!Stream) {
      ODS("%s: the location \"%s\" cannot be read", CUnit, URL);
      return {};
    }
    TGObjectPtr<TGXMLNode> Root(new TGXMLNode("Location"));
    Root->LoadFromStream(*Stream);
    return Root->GetStrAttrDef("Caption", "");
  } catch (const std::exception& E) {
    ODS("%s: the caption of \"%s\" cannot be read: %s", CUnit, URL, E.what());
    return {};
  }
}

std::string TMapUnlimHOScreen::LocShotURL(const std::string& URL) {
  std::string Name = URL;
  if (!Name.empty()) {
    // For example, "L05.loc" becomes "005.loc", then "005", giving
    // "UI\MapScreen\LocShots\005.png". The last four characters are cut whatever they are.
    Name[0] = '0';
  }
  if (Name.size() >= 4) {
    Name.resize(Name.size() - 4);
  }
  return "UI\\MapScreen\\LocShots\\" + Name + ".png";
}

void TMapUnlimHOScreen::ChangeButtonGraphic(TGButton* Button, int32_t State,
                                            const std::string& URL) {
  // The integer is cast straight to the enum, so callers must pass one of its values.
  const auto S = static_cast<TGButtonState>(State);
  TGGraphic* Gfx = Button->Gfx(S);
  if (!Gfx) {
    return;
  }
  TGResource* Shot = MainResourceLibrary()->GetResourceEx(LocShotURL(URL), false);
  if (!Shot) {
    ODS("%s: the location shot \"%s\" is missing", CUnit, LocShotURL(URL));
    return;
  }
  // A graphic owned elsewhere is cloned with the button as owner, so the key edits below change
  // only this button's copy.
  if (Gfx->Owner() != Button) {
    Gfx = ObjectCast<TGGraphic>(Gfx->Clone(Button));
  }
  // A graphic that is not an animation is set back unchanged.
  if (auto* Animation = TryObjectCast<TGAnimation>(Gfx)) {
    for (int32_t I = 0; I < Animation->Count(); ++I) {
      auto* Picture = TryObjectCast<TGLivePicture>(Animation->GetChannel(I));
      if (!Picture || Picture->Caption() != "Loc") {
        continue;
      }
      TGResourceSeq* Keys = Picture->Gfx();
      for (int K = 0; K < Keys->Count(); ++K) {
        // Each key keeps its time but gets the shot as its value, so the channel shows the shot on
        // every frame.
        Keys->SetResValue(Keys->Terms(K).Time, Shot);
      }
    }
  }
  // Needed because Gfx may be a new clone that the button does not hold yet.
  Button->SetGfx(S, Gfx);
}

// --- Buttons ------------------------------------------------------------------------------------

void TMapUnlimHOScreen::BtnBackClick(TGObject* Sender) {
  (void)Sender;
  Close();
}

void TMapUnlimHOScreen::BtnLeftClick(TGObject* Sender) {
  (void)Sender;
  // ShowPage ignores indexes outside the pages, so an arrow pressed at either end does nothing.
  ShowPage(FPageIdx - 1);
}

void TMapUnlimHOScreen::BtnRightClick(TGObject* Sender) {
  (void)Sender;
  ShowPage(FPageIdx + 1);
}

void TMapUnlimHOScreen::BtnLocationClick(TGObject* Sender) {
  // A sender that is not a widget gives a null pointer, then "", and the click is ignored.
  const std::string URL = WidgetToLocURL(TryObjectCast<TGWidget>(Sender));
  if (URL.empty() || !CurrentPlayer) {
    return;
  }
  TBriefPlayerInfo& Brief = *CurrentPlayer->BriefInfo();
  // Taken before any field is overwritten.
  const TSavedBrief Saved(Brief);
  // The replay starts as a fresh run: one hint, no time and no score.
  Brief.HintsCount = 1;
  Brief.LocationURL = URL;
  Brief.ChapterTime = 0;
  Brief.ChapterScore = 0;
  Brief.Score = 0;
  // Cleared so that only a run that really finishes can set it.
  Brief.UnlimLocationComplete = false;
  try {
    PlayLocation();
  } catch (const std::exception& E) {
    ODS("%s: the replay of \"%s\" failed: %s", CUnit, URL, E.what());
    // A failed run counts as unfinished, which closes the map below.
    Brief.UnlimLocationComplete = false;
  }
  if (Brief.UnlimLocationComplete) {
    TPlayerStatistics* Stats = Brief.PlayerStatistics();
    // Compared before AddUnlimited, so the run is measured against the previous best.
    const bool NewRecord = Stats->GetUnlimBestTimeInSec(URL) > Brief.ChapterTime;
    Stats->AddUnlimited(URL, Brief.ChapterTime, Brief.ChapterScore);
    // The time is rounded to whole seconds; for example, 83.6 shows as 84.
    ShowResult(static_cast<int32_t>(std::nearbyint(Brief.ChapterTime)), Brief.ChapterScore,
               GetLocCaption(URL), NewRecord);
  } else {
    // Left unfinished: back to the main menu.
    Close();
  }
  // Cleared by hand, since TSavedBrief does not hold this field.
  Brief.UnlimLocationComplete = false;
  Saved.Restore(Brief);
  // Needed because AddUnlimited may have changed the records shown on the buttons.
  UpdateLabels();
  try {
    // A failed save is only logged; the restored brief stays in memory.
    CurrentPlayer->SaveBriefInfo();
  } catch (const std::exception& E) {
    ODS("%s: the profile's brief information cannot be saved: %s", CUnit, E.what());
  }
  if (AD) {
    try {
      // The title music comes back looped, fading in over CTitleMusicFade.
      AD->PlayMusicEx(CTitleMusicURL, true, CTitleMusicFade, 100, 0);
    } catch (const std::exception& E) {
      ODS("%s: the title music cannot play: %s", CUnit, E.what());
    }
  }
}

void TMapUnlimHOScreen::PlayLocation() {
  // PlayGame reports failure as text; an empty string means the game ran.
  const std::string Error = TLoadingScreen::PlayGame();
  if (!Error.empty()) {
    ODS("%s: the location cannot be played: %s", CUnit, Error);
    // The completion flag stays false after an error, so BtnLocationClick closes the map.
    ShowMessageBox(MessageTitle(), Error, TMessageBoxKind::Error);
  }
}

void TMapUnlimHOScreen::ShowResult(int32_t Time, int32_t Score, const std::string& Title,
                                   bool IsRecord) {
  ShowZephrinCompleteScreen(Time, Score, Title, IsRecord);
}

// --- The window ---------------------------------------------------------------------------------

void TMapUnlimHOScreen::Close() {
  InfoScreen::Close(*this);
}

void TMapUnlimHOScreen::Update(float DeltaTime) {
  inherited::Update(DeltaTime);
  // Checked after the inherited update, on every frame.
  InfoScreen::CloseWhenQuitting(*this);
}

void TMapUnlimHOScreen::ApplicationActivate() {
  inherited::ApplicationActivate();
  if (AD) {
    // Audio is paused while the program is inactive and resumed when it becomes active again.
    AD->SetPaused(false);
  }
}

void TMapUnlimHOScreen::ApplicationDeactivate() {
  inherited::ApplicationDeactivate();
  if (AD) {
    AD->SetPaused(true);
  }
}
