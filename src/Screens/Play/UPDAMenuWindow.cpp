/*
 * Runs the in-game device window, one template holding several pages: menu, briefing, log, help,
 * options, character biographies, cut-scene dialogues and a quit confirmation. Each static Show
 * function creates a window, prepares one use of it and shows it. Handlers switch pages with
 * waiting effects, and Back climbs from a subpage to the menu and from the menu out. Update,
 * polled each frame, starts hiding when FDoHide is set, and also runs the briefing timer, keeps
 * the options in step, steps the movie playlist and answers quit requests. After the hide effect
 * the window may leave for the main menu or the museum, while UpdateTree and DrawTree fade a grey
 * overlay under it.
 */
#include "Screens/Play/UPDAMenuWindow.h"

#include "Screens/Play/UGameScreen.h"
#include "Screens/Play/UMuseumScreen.h"
#include "animation/UGAnimation.h"
#include "animation/UGChannel.h"
#include "animation/UGSceneChannel.h"
#include "app/UGApp.h"
#include "audio/UGAudio.h"
#include "base/UGDebug.h"
#include "base/UGError.h"
#include "base/UGStrUtils.h"
#include "drawables/UGSprite.h"
#include "drawables/UGSymbol.h"
#include "graphics/UGGraphicsDevice.h"
#include "platform/UKeyCodes.h"
#include "player/UPlayer.h"
#include "player/USpeechLog.h"
#include "resources/UGConfig.h"
#include "resources/UGResourceLibrary.h"
#include "scene3d/UGMesh.h"
#include "scene3d/UGMeshMaterial.h"
#include "scene3d/UGModel.h"
#include "scene3d/UGSceneGraphic.h"
#include "scene3d/UGSceneRoot.h"
#include "sequences/UGVarSeq.h"
#include "text/UGFont.h"
#include "text/UGText.h"
#include "widgets/UGButton.h"
#include "widgets/UGCheckBox.h"
#include "widgets/UGLabel.h"
#include "widgets/UGPicture.h"
#include "widgets/UGProgressBar.h"
#include "widgets/UGWidgetEffect.h"
#include "widgets/UGWindowHost.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <cmath>
#include <utility>

G_IMPLEMENT_CLASS(TPDAMenuWindow)

bool TPDAMenuWindow::CloseConfirmationMode = false;

namespace {

constexpr const char* CUnit = "src/Screens/Play/UPDAMenuWindow";
constexpr const char* CButtonSfxURL = "UI\\Button.ogg";
constexpr const char* CSoundCheckSfxURL = "UI\\GameScreen\\PickupObj.ogg";
constexpr const char* CCursorURL = "Cursors\\Pointer.ani";
constexpr const char* CLocShotsFolder = "UI\\MapScreen\\LocShots\\";
constexpr const char* CSkinsFolder = "UI\\GameMenuWindow\\PDAskins\\";
constexpr float CSendingPictureSeconds = 2;
// FFadeValue rises by CFadeInRate per second up to CFadeMax: from zero, 150 / 350 ≈ 0.43 s. It
// falls at CFadeOutRate, or at CFadeOutToMenuRate (150 / 275 ≈ 0.55 s) when leaving for the main
// menu.
constexpr float CFadeMax = 150;
constexpr float CFadeInRate = 350;
constexpr float CFadeOutRate = 350;
constexpr float CFadeOutToMenuRate = 275;
// Each volume button moves the 0–100 volume by 5.
constexpr int32_t CVolumeStep = 5;
// Each help click scrolls the text area by 64 in the area's own units.
constexpr int32_t CHelpStep = 64;
// A movie picture's end when only Next may end it, and the stop time when no key follows.
constexpr int32_t CMovieEnd = 66660000;
constexpr int32_t CNoStop = 1000000;
// Colour and skin numbers wrap within 1..CColors and 1..CSkins.
constexpr int32_t CColors = 5;
constexpr int32_t CSkins = 9;

// Both option sets carry only the wait-effect flag, used for every page switch and for the
// window's own hide.
const TGShowOptions CShowWait{1u << soWaitEffect};
const TGHideOptions CHideWait{1u << hoWaitEffect};

// The cut-scene dialogue pictures. When the last one finishes, Update hides the window.
const char* const CDialogues[] = {"CliffHanger\\Dialogue01", "CliffHanger\\Dialogue02",
                                  "CliffHanger\\Dialogue03", "CliffHanger\\Dialogue04",
                                  "CliffHanger\\Dialogue05"};

struct TFace {
  const char* Key;
  const char* URL;
};
// StartBriefing matches these keys exactly against its Avatar; an unknown key leaves the picture's
// current graphic.
const TFace CFaces[] = {
    {"Tobrel", "UI\\GameMenuWindow\\Avatars\\TobrelFace.jp2"},
    {"Quillan", "UI\\GameMenuWindow\\Avatars\\QuillanFace.jp2"},
    {"Oskelin", "UI\\GameMenuWindow\\Avatars\\OskelinFace.jp2"},
    {"Tovan", "UI\\GameMenuWindow\\Avatars\\TovanFace.jp2"},
    {"Zari", "UI\\GameMenuWindow\\Avatars\\ZarnikaFace.jp2"},
    {"EskimoElder", "UI\\GameMenuWindow\\Avatars\\EskimoElderFace.jp2"},
};

// The texture each device colour puts on the device model.
const char* const CColorTextures[CColors] = {
    "Game\\01_Alexandria\\Location_01\\Objs\\pda_color.png",
    "Game\\01_Alexandria\\Location_01\\Objs\\pda_color_red.jp2",
    "Game\\01_Alexandria\\Location_01\\Objs\\pda_color_green.jp2",
    "Game\\01_Alexandria\\Location_01\\Objs\\pda_color_violet.jp2",
    "Game\\01_Alexandria\\Location_01\\Objs\\pda_color_blue.jp2",
};

// The order matches the availability array in OnCharacterBiosClick.
const char* const CBioButtons[] = {"CharacterBios\\List\\BtnEdrinRorvik",
                                   "CharacterBios\\List\\BtnSaelaVelgrath",
                                   "CharacterBios\\List\\BtnOskelinHarrow"};

// Gives nothing when there is no library or the resource is not a graphic.
TGGraphic* GraphicOf(const std::string& URL) {
  TGResourceLibrary* Library = MainResourceLibrary();
  return Library ? TryObjectCast<TGGraphic>(Library->GetResourceEx(URL, false)) : nullptr;
}

TGPoint MousePos() {
  return WindowHost ? WindowHost->MousePos() : TGPoint{};
}

// Uses the application's full-screen state when there is an application, else the device's, else
// false.
bool DeviceFullScreen() {
  if (App) {
    return App->FullScreen();
  }
  return GD && GD->FullScreen();
}

// A sound failure is only logged, so a click handler never throws because of it.
void PlaySfx(const char* URL) {
  if (!AD) {
    return;
  }
  try {
    AD->PlaySfx(URL);
  } catch (const std::exception& E) {
    ODS("%s: %s", CUnit, E.what());
  }
}

void SetLabel(TGWidget* W, std::string_view Text) {
  if (auto* L = TryObjectCast<TGLabel>(W)) {
    L->SetData(Text);
  }
}

void SetVisibleIf(TGWidget* W, bool Value) {
  if (W) {
    W->SetVisible(Value);
  }
}

void SetEnabledIf(TGWidget* W, bool Value) {
  if (W) {
    W->SetEnabled(Value);
  }
}

// Value moved by Delta, wrapping within 1 to Count.
int32_t Wrapped(int32_t Value, int32_t Delta, int32_t Count) {
  // For example, with Count 5: 1 moved by -1 gives 0, below 1, so 5; and 5 moved by +1 gives 6,
  // above 5, so 1.
  const int32_t V = Value + Delta;
  if (V < 1) {
    return Count;
  }
  return V > Count ? 1 : V;
}

std::string Trimmed(std::string_view S) {
  // Spaces, tabs, carriage returns and line feeds are removed from both ends.
  const auto Blank = [](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; };
  while (!S.empty() && Blank(S.front())) {
    S.remove_prefix(1);
  }
  while (!S.empty() && Blank(S.back())) {
    S.remove_suffix(1);
  }
  return std::string(S);
}

TGAnimation* AnimationOf(TGPicture* Picture) {
  return Picture ? dynamic_cast<TGAnimation*>(Picture->Picture()->Instance()) : nullptr;
}

// The first key time of the channel's X keys after Time; CNoStop when none follows.
int32_t KeyAfter(const TGMovie* Key, int32_t Time) {
  // The result is the first term, in the sequence's order, whose time is strictly later. A time
  // equal to a key therefore moves on to the following key.
  const TGVarSeq* Seq = Key->X();
  for (int I = 0; I < Seq->Count(); ++I) {
    if (Seq->Terms(I).Time > Time) {
      return Seq->Terms(I).Time;
    }
  }
  return CNoStop;
}

TGMovie* KeyChannelOf(const TGAnimation* A) {
  return A ? TryObjectCast<TGMovie>(ChannelByName(A, "Key")) : nullptr;
}

// The device model's first material in a scene: node "PDA", mesh "mesh_Plane02".
TGMeshMaterial* DeviceMaterial(TGSceneRoot* Root) {
  // The material is looked up along the path: node "PDA", then its model, then mesh
  // "mesh_Plane02", then material 0. Any missing link gives nothing.
  auto* Node = Root ? TryObjectCast<TGSceneBaseGraphic>(Root->FindNode("PDA")) : nullptr;
  if (!Node) {
    return nullptr;
  }
  // The node's model instance is preferred; otherwise the node's graphic is used when it is a
  // model.
  TGModel* Model = Node->ModelInstance();
  if (!Model) {
    Model = TryObjectCast<TGModel>(Node->Graphic());
  }
  TGMesh* Mesh = Model ? Model->GetMesh("mesh_Plane02") : nullptr;
  if (!Mesh || Mesh->Materials()->GetCount() == 0) {
    return nullptr;
  }
  return Mesh->Materials()->GetItem(0);
}

// Puts the texture on the device model in every scene the animation's scene channels show:
// the scene resource (for instances made later) and the running instance.
void TextureDevice(const TGAnimation* A, const std::string& URL) {
  TGResourceLibrary* Library = MainResourceLibrary();
  for (int32_t I = 0; A && Library && I < A->Count(); ++I) {
    auto* Scene = TryObjectCast<TGSceneChannel>(A->GetChannel(I));
    if (!Scene) {
      continue;
    }
    // Both the scene resource and the running instance get the texture, so scenes made later and
    // the one on screen match.
    TGSceneRoot* Roots[] = {TryObjectCast<TGSceneRoot>(Scene->SceneURL()->GetResValue(0)),
                            Scene->Instance()};
    for (TGSceneRoot* Root : Roots) {
      if (TGMeshMaterial* M = DeviceMaterial(Root)) {
        M->SetTexture(Library, URL);
      }
    }
  }
}

} // namespace

// --- Construction --------------------------------------------------------------------------------

void TPDAMenuWindow::AfterConstruction() {
  inherited::AfterConstruction();
  // FBioText holds the laid-out biography, which OnBioAfterDraw draws by hand with scrolling.
  FBioText = new TGText(this);
  if (CurrentPlayer) {
    // Destroy pops this state only when FStatePushed shows it was pushed here.
    CurrentPlayer->PushState(gsInGameMenu);
    FStatePushed = true;
  }
  LoadTemplate();
  for (const char* Path : CDialogues) {
    if (TGWidget* W = FindWidget(Path)) {
      // Dialogue pictures do not update while hidden, so their animations do not run before
      // StartMovie shows them.
      W->SetUpdateWhenInvisible(false);
    }
  }
  // The help text scrolls inside its view and shows nothing outside it.
  if (TGWidget* View = FindWidget("Help\\ScrollArea")) {
    View->SetClipChildren(true);
  }
  if (TGGraphic* Cursor = GraphicOf(CCursorURL)) {
    SetCursor(Cursor);
  }
  // The settings and the skin read the profile, so they follow the template load and the handler
  // wiring.
  AttachHandlers();
  ReadSettings();
  UpdateSkin();
}

void TPDAMenuWindow::Destroy() {
  if (FStatePushed && CurrentPlayer) {
    CurrentPlayer->PopState(gsInGameMenu);
  }
  // Leaving for the main menu: the play screen under the window shows nothing more on its way.
  if (FWaitAndGoToMainMenu) {
    if (TGameScreen* Screen = CurrentGameScreen()) {
      Screen->SetDrawingDisabled(true);
    }
  }
  // The playlist only points at the window's own pictures and is emptied before the window is
  // destroyed.
  FPlayList.clear();
  inherited::Destroy();
}

void TPDAMenuWindow::LoadTemplate() {
  LoadFromRequiredTemplateFile(CTemplateURL);
}

// A missing widget is logged with its path instead of failing the construction.
void TPDAMenuWindow::OnClick(const char* Path, void (TPDAMenuWindow::*Handler)(TGObject*)) {
  if (TGWidget* W = FindWidget(Path)) {
    W->OnClick = TGNotifyEvent(this, Handler);
  } else {
    ODS("%s: the widget \"%s\" is missing from %s", CUnit, Path, CTemplateURL);
  }
}

void TPDAMenuWindow::AttachHandlers() {
  using T = TPDAMenuWindow;
  // These five buttons share OnBackClick, so each climbs one level through Back.
  for (const char* Path : {"BtnBack", "Menu\\BtnBack", "Briefing\\Back",
                           "CharacterBios\\Char\\BtnBackToList", "Confirmation\\BtnNo"}) {
    OnClick(Path, &T::OnBackClick);
  }
  OnClick("Menu\\BtnMuseum", &T::OnMuseumClick);
  OnClick("Menu\\BtnCustomize", &T::OnCustomizeClick);
  OnClick("Menu\\BtnCharacterBios", &T::OnCharacterBiosClick);
  for (const char* Path : CBioButtons) {
    OnClick(Path, &T::OnBioListClick);
  }
  OnClick("Menu\\BtnMenu", &T::OnMainMenuClick);
  OnClick("Menu\\BtnLog", &T::OnLogClick);
  OnClick("Log\\BtnPrev", &T::OnLogPrevClick);
  OnClick("Log\\BtnNext", &T::OnLogNextClick);
  OnClick("Help\\BtnUp", &T::OnHelpUpClick);
  OnClick("Help\\BtnDown", &T::OnHelpDownClick);
  OnClick("CharacterBios\\Char\\BtnUp", &T::OnBioUpClick);
  OnClick("CharacterBios\\Char\\BtnDown", &T::OnBioDownClick);
  OnClick("Options\\Music\\Left", &T::OnMusicStepClick);
  OnClick("Options\\Music\\Right", &T::OnMusicStepClick);
  OnClick("Options\\Sound\\Left", &T::OnSoundStepClick);
  OnClick("Options\\Sound\\Right", &T::OnSoundStepClick);
  OnClick("Options\\FullScreen\\CheckBox", &T::OnFullScreenClick);
  OnClick("Options\\WideScreen\\CheckBox", &T::OnWideScreenClick);
  OnClick("Options\\ChangeColor\\Left", &T::OnColorClick);
  OnClick("Options\\ChangeColor\\Right", &T::OnColorClick);
  OnClick("Options\\ChangeSkin\\Left", &T::OnSkinClick);
  OnClick("Options\\ChangeSkin\\Right", &T::OnSkinClick);
  OnClick("Confirmation\\BtnYes", &T::OnYesClick);
  // The help page has no opener of its own in the menu's table; the menu's help button opens it.
  if (TGWidget* W = FindWidget("Menu\\BtnHelp")) {
    W->OnClick = TGNotifyEvent(this, &T::OnHelpOpenClick);
  }
  if (TGWidget* Bar = FindWidget("Options\\Music\\ProgressBar")) {
    // Press and release on a volume bar start and end a drag that UpdateOptions follows each
    // frame.
    Bar->OnMouseDown = TGMouseEvent(this, &T::OnMusicBarMouseDown);
    Bar->OnMouseUp = TGMouseEvent(this, &T::OnMusicBarMouseUp);
  }
  if (TGWidget* Bar = FindWidget("Options\\Sound\\ProgressBar")) {
    Bar->OnMouseDown = TGMouseEvent(this, &T::OnSoundBarMouseDown);
    Bar->OnMouseUp = TGMouseEvent(this, &T::OnSoundBarMouseUp);
  }
  if (TGWidget* Bio = FindWidget("CharacterBios\\Char\\Bio")) {
    // The biography is drawn after the box widget draws itself, on top of it.
    Bio->OnAfterDraw = TGNotifyEvent(this, &T::OnBioAfterDraw);
  }
}

void TPDAMenuWindow::ReadSettings() {
  // Without a profile the option widgets keep the template's values.
  if (!CurrentPlayer) {
    return;
  }
  if (auto* Bar = TryObjectCast<TGProgressBar>(FindWidget("Options\\Music\\ProgressBar"))) {
    Bar->SetPosition(static_cast<float>(CurrentPlayer->MusicVolume()));
  }
  if (auto* Bar = TryObjectCast<TGProgressBar>(FindWidget("Options\\Sound\\ProgressBar"))) {
    Bar->SetPosition(static_cast<float>(CurrentPlayer->SoundVolume()));
  }
  if (auto* Box = TryObjectCast<TGCheckBox>(FindWidget("Options\\FullScreen\\CheckBox"))) {
    Box->SetChecked(CurrentPlayer->FullScreen());
  }
  if (auto* Box = TryObjectCast<TGCheckBox>(FindWidget("Options\\WideScreen\\CheckBox"))) {
    Box->SetChecked(CurrentPlayer->WideScreen());
  }
}

const std::vector<std::string>& TPDAMenuWindow::PageNames() {
  // The order matters: UpdateQuitRequest hides and remembers the first visible page in this list.
  static const std::vector<std::string> Names = {"Briefing",
                                                 "CharacterBios\\List",
                                                 "CharacterBios\\Char",
                                                 "CliffHanger",
                                                 "Menu",
                                                 "Options",
                                                 "Help",
                                                 "Log"};
  return Names;
}

// --- The uses ------------------------------------------------------------------------------------

void TPDAMenuWindow::ShowBriefing(const std::string& BriefingText, const std::string& Avatar,
                                  bool ASendingPicture) {
  try {
    // The smart pointer frees the window if preparing it throws; release hands it over to
    // ShowAndFree.
    TGObjectPtr<TPDAMenuWindow> Window(New<TPDAMenuWindow>(nullptr));
    Window->StartBriefing(BriefingText, Avatar, ASendingPicture);
    ShowAndFree(Window.release());
  } catch (const std::exception& E) {
    ODS("%s: the briefing cannot be shown: %s", CUnit, E.what());
  }
}

void TPDAMenuWindow::ShowMovie(const std::string& WidgetSequence, bool CantClose) {
  try {
    TGObjectPtr<TPDAMenuWindow> Window(New<TPDAMenuWindow>(nullptr));
    // When no movie picture is found, StartMovie returns false and the pointer frees the window
    // without showing it.
    if (Window->StartMovie(WidgetSequence, CantClose)) {
      ShowAndFree(Window.release());
    }
  } catch (const std::exception& E) {
    ODS("%s: the movie cannot be shown: %s", CUnit, E.what());
  }
}

void TPDAMenuWindow::ShowMenu(bool OpenLog) {
  try {
    TGObjectPtr<TPDAMenuWindow> Window(New<TPDAMenuWindow>(nullptr));
    if (OpenLog) {
      Window->StartLog();
    }
    ShowAndFree(Window.release());
  } catch (const std::exception& E) {
    ODS("%s: the in-game menu cannot be shown: %s", CUnit, E.what());
  }
}

void TPDAMenuWindow::ShowCloseConfirmation(bool& DoClose) {
  if (CloseConfirmationMode) {
    return;
  }
  // The static flag blocks nested requests: a second call while a confirmation is up returns with
  // DoClose unchanged. The guard clears the flag however the function leaves.
  CloseConfirmationMode = true;
  struct TModeEnd {
    ~TModeEnd() { CloseConfirmationMode = false; }
  } ModeEnd;
  try {
    TGObjectPtr<TPDAMenuWindow> Window(New<TPDAMenuWindow>(nullptr));
    Window->StartConfirmation();
    Window->ShowModal();
    // Read after the modal window returns: OnYesClick sets it to true, and Back on the
    // confirmation page sets it to false.
    DoClose = Window->CloseConfirmed();
  } catch (const std::exception& E) {
    // Without the window the request stands as it was asked.
    ODS("%s: the quit confirmation cannot be shown: %s", CUnit, E.what());
  }
}

bool TPDAMenuWindow::AnswerQuitRequest() {
  // Acts only on a pending close that can still be cancelled.
  if (!AppIsClosing || !AppCanUnclose) {
    return false;
  }
  bool DoClose = AppIsClosing;
  ShowCloseConfirmation(DoClose);
  // When confirmed, closing stays on and can no longer be cancelled. When declined, the close
  // request is withdrawn and a later one can be cancelled again.
  AppIsClosing = DoClose;
  AppCanUnclose = !DoClose;
  return true;
}

void TPDAMenuWindow::StartBriefing(const std::string& BriefingText, const std::string& Avatar,
                                   bool ASendingPicture) {
  SetVisibleIf(Page("Menu"), false);
  SetVisibleIf(Page("Briefing"), true);
  TGWidget* Face = FindWidget("Briefing\\Avatar");
  // While sending, the label shows the sending text and the avatar is hidden. After
  // CSendingPictureSeconds (2), UpdateBriefing swaps in FAfterSendPicText and shows the avatar.
  FSendingPicture = ASendingPicture;
  FSendingPictureTime = 0;
  FAfterSendPicText = BriefingText;
  SetLabel(FindWidget("Briefing\\Label"),
           ASendingPicture ? std::string("$Sending picture...$") : BriefingText);
  SetVisibleIf(Face, !ASendingPicture);
  auto* Picture = TryObjectCast<TGPicture>(Face);
  for (const TFace& F : CFaces) {
    if (Picture && Avatar == F.Key) {
      if (TGGraphic* G = GraphicOf(F.URL)) {
        Picture->SetGfx(G);
      }
    }
  }
}

bool TPDAMenuWindow::StartMovie(const std::string& WidgetSequence, bool CantClose) {
  std::vector<TGPicture*> Pictures;
  std::vector<std::string> Names;
  // WidgetSequence is a comma-separated list of picture paths: "A, B" gives "A" and "B" after
  // trimming. Empty names are skipped and missing ones logged.
  SplitString(WidgetSequence, ',', Names);
  for (const std::string& Name : Names) {
    const std::string Path = Trimmed(Name);
    if (Path.empty()) {
      continue;
    }
    if (auto* P = TryObjectCast<TGPicture>(FindWidget(Path))) {
      Pictures.push_back(P);
    } else {
      ODS("%s: the movie picture \"%s\" is missing from %s", CUnit, Path, CTemplateURL);
    }
  }
  if (Pictures.empty()) {
    return false;
  }
  // A zero FNextStopTime means the next stop is still to be found. FNextOnly makes only Next's
  // jump end a picture.
  FNextStopTime = 0;
  FNextOnly = CantClose;
  // The list is reversed, so back() is the first picture to play; UpdateMovie pops it when done to
  // reach the next one.
  FPlayList.assign(Pictures.rbegin(), Pictures.rend());
  for (TGPicture* P : FPlayList) {
    P->SetUpdateWhenInvisible(false);
    // Every ancestor up to the window is made visible so each picture can show on its turn, but
    // only the first picture is visible now.
    for (TGWidget* W = P->Parent(); W && W != this; W = W->Parent()) {
      W->SetVisible(true);
    }
  }
  FPlayList.back()->SetVisible(true);
  if (TGWidget* NextButton = FindWidget("CliffHanger\\Next")) {
    NextButton->SetVisible(true);
    NextButton->SetEnabled(true);
    NextButton->OnClick = TGNotifyEvent(this, &TPDAMenuWindow::OnNextClick);
  }
  SetVisibleIf(Page("Menu"), false);
  // With CantClose, the back button advances the movie instead of going back.
  if (CantClose) {
    if (TGWidget* B = FindWidget("BtnBack")) {
      B->OnClick = TGNotifyEvent(this, &TPDAMenuWindow::OnNextClick);
    }
  }
  return true;
}

void TPDAMenuWindow::StartLog() {
  SetVisibleIf(Page("Menu"), false);
  SetVisibleIf(Page("Log"), true);
  // Starts at the newest message; with no profile the position is -1, which ShowSpeechLogItem
  // shows as "No messages".
  FSpeechLogPosition = CurrentPlayer ? CurrentPlayer->SpeechLog()->Count() - 1 : -1;
  ShowSpeechLogItem();
}

void TPDAMenuWindow::StartConfirmation() {
  SetVisibleIf(Page("Menu"), false);
  SetVisibleIf(Page("Confirmation"), true);
}

// --- Pages ---------------------------------------------------------------------------------------

bool TPDAMenuWindow::PageVisible(const std::string& Name) const {
  const TGWidget* W = Page(Name);
  return W && W->Visible();
}

void TPDAMenuWindow::HidePage(const std::string& Name) {
  if (TGWidget* W = Page(Name)) {
    W->Hide(CHideWait);
  }
}

void TPDAMenuWindow::ShowPage(const std::string& Name) {
  if (TGWidget* W = Page(Name)) {
    W->Show(CShowWait);
  }
}

void TPDAMenuWindow::SwitchPage(const std::string& From, const std::string& To) {
  // While the waiting effects run, FInWaitingEffect makes Back and Update do nothing. The guard
  // clears the flag even when an effect throws.
  FInWaitingEffect = true;
  struct TGuardEnd {
    bool& Flag;
    ~TGuardEnd() { Flag = false; }
  } GuardEnd{FInWaitingEffect};
  if (!From.empty()) {
    HidePage(From);
  }
  ShowPage(To);
}

void TPDAMenuWindow::Back() {
  if (FInWaitingEffect) {
    return;
  }
  if (PageVisible("Confirmation")) {
    // On the confirmation page, Back answers "no": mode 2 waits for UpdateQuitRequest or is read
    // by ShowCloseConfirmation, and in the static confirmation window the window also hides.
    FConfirmationMode = 2;
    FCloseConfirmed = false;
    if (CloseConfirmationMode) {
      FDoHide = true;
    }
    return;
  }
  // These pages return to the menu; the first visible one in this order wins.
  for (const char* Name : {"Help", "Options", "Log", "CharacterBios\\List"}) {
    if (PageVisible(Name)) {
      SwitchPage(Name, "Menu");
      return;
    }
  }
  if (PageVisible("CharacterBios\\Char")) {
    SwitchPage("CharacterBios\\Char", "CharacterBios\\List");
    return;
  }
  // From the menu or any page not listed here, Back hides the whole window.
  FDoHide = true;
}

// --- Handlers ------------------------------------------------------------------------------------

void TPDAMenuWindow::OnButtonSound() {
  PlaySfx(CButtonSfxURL);
}

void TPDAMenuWindow::OnBackClick(TGObject*) {
  OnButtonSound();
  Back();
}

void TPDAMenuWindow::OnNextClick(TGObject*) {
  OnButtonSound();
  Next();
}

void TPDAMenuWindow::OnMuseumClick(TGObject*) {
  OnButtonSound();
  // The museum opens in StartHiding, after the hide effect.
  FWaitAndGoToMuseum = true;
  FDoHide = true;
}

void TPDAMenuWindow::OnCustomizeClick(TGObject*) {
  OnButtonSound();
  // The options are read again from the profile before the page shows.
  ReadSettings();
  SwitchPage("Menu", "Options");
}

void TPDAMenuWindow::OnHelpOpenClick(TGObject*) {
  OnButtonSound();
  // FScrollPosition is shared: help counts it in area units, the biography in lines. Each opener
  // resets it to 0, and ScrollHelp(0) moves the area back to the top.
  FScrollPosition = 0;
  ScrollHelp(0);
  SwitchPage("Menu", "Help");
}

void TPDAMenuWindow::OnCharacterBiosClick(TGObject*) {
  OnButtonSound();
  // A biography button is enabled only when its character is available; the order matches
  // CBioButtons.
  const bool Avail[] = {CurrentPlayer && CurrentPlayer->RorvikAvail,
                        CurrentPlayer && CurrentPlayer->TovanAvail,
                        CurrentPlayer && CurrentPlayer->OskelinAvail};
  for (size_t I = 0; I < std::size(CBioButtons); ++I) {
    SetEnabledIf(FindWidget(CBioButtons[I]), Avail[I]);
  }
  SwitchPage("Menu", "CharacterBios\\List");
}

void TPDAMenuWindow::OnBioListClick(TGObject* Sender) {
  OnButtonSound();
  if (auto* W = TryObjectCast<TGWidget>(Sender)) {
    // The button's name is the key that OpenBiography looks up in the biographies file.
    OpenBiography(W->Name());
  }
}

void TPDAMenuWindow::OnMainMenuClick(TGObject*) {
  OnButtonSound();
  FDoHide = true;
  // Set together with FDoHide: StartHiding then leaves the game, UpdateTree fades at the menu
  // rate, and DrawTree adds the black.
  FWaitAndGoToMainMenu = true;
}

void TPDAMenuWindow::OnLogClick(TGObject*) {
  OnButtonSound();
  // The log opens at the newest message, as in StartLog.
  FSpeechLogPosition = CurrentPlayer ? CurrentPlayer->SpeechLog()->Count() - 1 : -1;
  SwitchPage("Menu", "Log");
  ShowSpeechLogItem();
}

void TPDAMenuWindow::OnLogPrevClick(TGObject*) {
  OnButtonSound();
  // The position stops at 0 here and at Count - 1 in OnLogNextClick. The item is shown again in
  // either case.
  if (FSpeechLogPosition - 1 >= 0) {
    --FSpeechLogPosition;
  }
  ShowSpeechLogItem();
}

void TPDAMenuWindow::OnLogNextClick(TGObject*) {
  OnButtonSound();
  const int32_t Count = CurrentPlayer ? CurrentPlayer->SpeechLog()->Count() : 0;
  if (FSpeechLogPosition + 1 < Count) {
    ++FSpeechLogPosition;
  }
  ShowSpeechLogItem();
}

void TPDAMenuWindow::OnHelpUpClick(TGObject*) {
  OnButtonSound();
  ScrollHelp(-CHelpStep);
}

void TPDAMenuWindow::OnHelpDownClick(TGObject*) {
  OnButtonSound();
  ScrollHelp(CHelpStep);
}

void TPDAMenuWindow::OnBioUpClick(TGObject*) {
  OnButtonSound();
  // Biography scrolling is in whole lines and never goes above the first.
  FScrollPosition = std::max(FScrollPosition - 1, 0);
}

void TPDAMenuWindow::OnBioDownClick(TGObject*) {
  OnButtonSound();
  // A text shorter than its box has nothing below it: the bound never goes under the top.
  const int32_t Bound = std::max(BioLineCount() - BioLinesInBox() + 1, 0);
  FScrollPosition = std::min(FScrollPosition + 1, Bound);
}

void TPDAMenuWindow::OnMusicStepClick(TGObject* Sender) {
  OnButtonSound();
  StepVolume(Sender, "Options\\Music", true);
}

void TPDAMenuWindow::OnSoundStepClick(TGObject* Sender) {
  OnButtonSound();
  StepVolume(Sender, "Options\\Sound", false);
}

void TPDAMenuWindow::StepVolume(TGObject* Sender, const char* Group, bool Music) {
  const std::string Path(Group);
  auto* Bar = TryObjectCast<TGProgressBar>(FindWidget(Path + "\\ProgressBar"));
  if (!Bar) {
    return;
  }
  // The sender gives the direction: the Left button steps -5, any other sender +5.
  const double Step = Sender == FindWidget(Path + "\\Left") ? -CVolumeStep : CVolumeStep;
  // For example, 97 + 5 = 102 is clamped to 100, and 3 - 5 to 0. The profile and the bar get the
  // same whole value.
  const auto V =
      static_cast<int32_t>(std::clamp(std::nearbyint(Bar->Position() + Step), 0.0, 100.0));
  if (CurrentPlayer) {
    Music ? CurrentPlayer->SetMusicVolume(V) : CurrentPlayer->SetSoundVolume(V);
  }
  Bar->SetPosition(static_cast<float>(V));
}

bool TPDAMenuWindow::VolumeAtMouse(TGProgressBar* Bar, bool Music) {
  // The mouse must be over the bar and the bar must have a positive width, which also keeps the
  // division below defined.
  if (!Bar || !Bar->ScreenRectContains(MousePos()) || !(Bar->Width() > 0)) {
    return false;
  }
  const TGRectFloat R = Bar->ScreenRect();
  const double X = MousePos().X;
  // For example, a mouse 50 units right of the bar's left edge on a bar 200 wide gives 50 × 100 /
  // 200 = 25.
  const auto V = static_cast<int32_t>(
      std::clamp(std::nearbyint((X - R.Left) * 100 / Bar->Width()), 0.0, 100.0));
  if (CurrentPlayer) {
    Music ? CurrentPlayer->SetMusicVolume(V) : CurrentPlayer->SetSoundVolume(V);
  }
  Bar->SetPosition(static_cast<float>(V));
  return true;
}

void TPDAMenuWindow::OnMusicBarMouseDown(int) {
  // A press on the bar turns on following in UpdateOptions; a press outside the bar leaves it off.
  FMusicBarActive =
      VolumeAtMouse(TryObjectCast<TGProgressBar>(FindWidget("Options\\Music\\ProgressBar")), true);
}

void TPDAMenuWindow::OnSoundBarMouseDown(int) {
  FSoundBarActive =
      VolumeAtMouse(TryObjectCast<TGProgressBar>(FindWidget("Options\\Sound\\ProgressBar")), false);
}

// Releasing either bar ends both drags.
void TPDAMenuWindow::OnMusicBarMouseUp(int) {
  FMusicBarActive = false;
  FSoundBarActive = false;
}

void TPDAMenuWindow::OnSoundBarMouseUp(int) {
  FMusicBarActive = false;
  FSoundBarActive = false;
  // The new volume, heard.
  PlaySfx(CSoundCheckSfxURL);
}

void TPDAMenuWindow::OnFullScreenClick(TGObject* Sender) {
  OnButtonSound();
  if (auto* Box = TryObjectCast<TGCheckBox>(Sender); Box && CurrentPlayer) {
    CurrentPlayer->SetFullScreen(Box->Checked());
  }
}

void TPDAMenuWindow::OnWideScreenClick(TGObject* Sender) {
  OnButtonSound();
  if (auto* Box = TryObjectCast<TGCheckBox>(Sender); Box && CurrentPlayer) {
    CurrentPlayer->SetWideScreen(Box->Checked());
  }
}

void TPDAMenuWindow::OnColorClick(TGObject* Sender) {
  OnButtonSound();
  if (!CurrentPlayer) {
    return;
  }
  // The Left button steps back; any other sender steps forward.
  const int32_t Delta = Sender == FindWidget("Options\\ChangeColor\\Left") ? -1 : 1;
  // With 5 colours, colour 1 stepped back wraps to 5 and colour 5 stepped forward wraps to 1;
  // UpdateSkin then shows the result.
  CurrentPlayer->PDAColor = Wrapped(CurrentPlayer->PDAColor, Delta, CColors);
  UpdateSkin();
}

void TPDAMenuWindow::OnSkinClick(TGObject* Sender) {
  OnButtonSound();
  if (!CurrentPlayer) {
    return;
  }
  const int32_t Delta = Sender == FindWidget("Options\\ChangeSkin\\Left") ? -1 : 1;
  CurrentPlayer->PDASkin = Wrapped(CurrentPlayer->PDASkin, Delta, CSkins);
  UpdateSkin();
}

void TPDAMenuWindow::OnYesClick(TGObject*) {
  OnButtonSound();
  // Answers "yes". In the static confirmation window, the window also hides and then leaves for
  // the main menu.
  FConfirmationMode = 2;
  FCloseConfirmed = true;
  if (CloseConfirmationMode) {
    FWaitAndGoToMainMenu = true;
    FDoHide = true;
  }
}

// --- Biographies ---------------------------------------------------------------------------------

void TPDAMenuWindow::OpenBiography(const std::string& ButtonName) {
  TGResourceLibrary* Library = MainResourceLibrary();
  auto* Cfg = Library ? TryObjectCast<TGConfig>(Library->GetResourceEx(CBiosURL, false)) : nullptr;
  if (!Cfg || !Cfg->XML()) {
    ODS("%s: the biographies \"%s\" cannot be found", CUnit, CBiosURL);
    return;
  }
  const TGXMLNode* Found = nullptr;
  // The first Character whose Btn attribute equals the button's name exactly, case included.
  for (const TGXMLNode* Node : *Cfg->XML()->GetChilds("Character")) {
    if (Node->GetStrAttrDef("Btn", "") == ButtonName) {
      Found = Node;
      break;
    }
  }
  if (!Found) {
    ODS("%s: %s has no character for the button \"%s\"", CUnit, CBiosURL, ButtonName);
    return;
  }
  auto* Font =
      TryObjectCast<TGFont>(Library->GetResourceEx(Found->GetStrAttrDef("Font", ""), false));
  // A missing font falls back to the application's font. With neither, BioLineCount gives 0 and
  // nothing is drawn.
  FBioText->SetFont(Font ? Font : (App ? App->Font() : nullptr));
  FBioText->SetData(Trimmed(Found->Text()));
  if (const TGWidget* Box = FindWidget("CharacterBios\\Char\\Bio")) {
    // The text is laid out to the box's size, which BioLinesInBox and the drawing rely on.
    FBioText->SetExtent(TGVector{Box->Width(), Box->Height(), 0});
  }
  SetLabel(FindWidget("CharacterBios\\Char\\Label"), Found->GetStrAttrDef("Name", ""));
  if (auto* Char = TryObjectCast<TGPicture>(FindWidget("CharacterBios\\Char"))) {
    if (TGGraphic* G = GraphicOf(Found->GetStrAttrDef("Avatar", ""))) {
      Char->SetGfx(G);
    }
  }
  FScrollPosition = 0;
  SwitchPage("CharacterBios\\List", "CharacterBios\\Char");
}

int32_t TPDAMenuWindow::BioLineCount() {
  // Without a font there is no layout, so no lines are counted.
  return FBioText->Font() ? static_cast<int32_t>(FBioText->GetFormattedText().size()) : 0;
}

int32_t TPDAMenuWindow::BioLinesInBox() const {
  const TGWidget* Box = FindWidget("CharacterBios\\Char\\Bio");
  const TGFont* F = FBioText->Font();
  if (!Box || !F || !(F->Height() > 0)) {
    return 0;
  }
  // For example, a box 200 high with a font 24 high holds round(8.33) = 8 lines.
  return static_cast<int32_t>(std::nearbyint(Box->Height() / F->Height()));
}

void TPDAMenuWindow::OnBioAfterDraw(TGObject* Sender) {
  auto* Box = TryObjectCast<TGWidget>(Sender);
  TGFont* F = FBioText->Font();
  if (!Box || !F || FBioText->Data().empty()) {
    return;
  }
  const float LineHeight = F->Height();
  // For example, scrolling 3 lines with a line height of 24 moves every line up by 72.
  const float Shift = static_cast<float>(FScrollPosition) * LineHeight;
  const TGFormattedText& Lines = FBioText->GetFormattedText();
  // The guard ends the batch however the drawing leaves.
  TGSprite::BeginBatch();
  struct TEnd {
    ~TEnd() { TGSprite::EndBatch(); }
  } End;
  for (const TGLineOfWords& Line : Lines) {
    if (Line.empty()) {
      continue;
    }
    const float Top = std::trunc(Line.front().Y) - Shift;
    // Only whole lines inside the box are drawn; a line partly above or below it is skipped.
    if (Top < 0 || Top + LineHeight > Box->Height()) {
      continue;
    }
    for (const TGWord& W : Line) {
      F->DrawString(W.Chars, FBioText->Color(), std::trunc(W.X), std::trunc(W.Y) - Shift, 0, 0);
    }
  }
}

// --- Help and the log ----------------------------------------------------------------------------

void TPDAMenuWindow::ScrollHelp(int32_t Delta) {
  TGWidget* Area = FindWidget("Help\\ScrollArea\\Area");
  const TGWidget* View = FindWidget("Help\\ScrollArea");
  if (!Area || !View) {
    return;
  }
  // Scrolling down stops where the area's bottom meets the view: an area 900 high in a view 400
  // high stops at 500. Scrolling up stops at 0.
  if (Delta > 0) {
    // A text shorter than its view has nothing below it: the bound never goes under the top.
    const auto Bound =
        std::max(static_cast<int32_t>(std::nearbyint(Area->Height() - View->Height())), 0);
    FScrollPosition = std::min(FScrollPosition + Delta, Bound);
  } else {
    FScrollPosition = std::max(FScrollPosition + Delta, 0);
  }
  // The area moves up by the scroll position inside the clipping view.
  Area->SetTop(static_cast<float>(-FScrollPosition));
}

void TPDAMenuWindow::ShowSpeechLogItem() {
  TSpeechLog* Log = CurrentPlayer ? CurrentPlayer->SpeechLog() : nullptr;
  const int32_t Count = Log ? Log->Count() : 0;
  auto* Pic = TryObjectCast<TGPicture>(FindWidget("Log\\Pic"));
  // The position must lie within the log. Otherwise both buttons are disabled, the text is cleared
  // and "No messages" shows.
  const bool Any = Count > 0 && FSpeechLogPosition >= 0 && FSpeechLogPosition < Count;
  SetEnabledIf(FindWidget("Log\\BtnPrev"), Any);
  SetEnabledIf(FindWidget("Log\\BtnNext"), Any);
  if (!Any) {
    SetLabel(FindWidget("Log\\Text"), "");
    SetLabel(FindWidget("Log\\Info"), "No messages");
    if (Pic) {
      Pic->SetGfx(nullptr);
    }
    return;
  }
  const TSpeechLogItem* Item = Log->GetItem(FSpeechLogPosition);
  SetLabel(FindWidget("Log\\Text"), Item->Text);
  // For example, position 2 of 5 messages gives the numbers 3 and 5.
  SetLabel(FindWidget("Log\\Info"), "$Message $" + std::to_string(FSpeechLogPosition + 1) +
                                        "$ of $" + std::to_string(Count));
  if (Pic) {
    // The thumbnail's extension becomes ".png" under CLocShotsFolder; an empty thumbnail shows no
    // picture.
    Pic->SetGfx(Item->ThumbnailURL.empty()
                    ? nullptr
                    : GraphicOf(CLocShotsFolder + ChangeFileExt(Item->ThumbnailURL, ".png")));
  }
}

// --- Looks ---------------------------------------------------------------------------------------

void TPDAMenuWindow::UpdateSkin() {
  // Skin is at least 1 and colour is kept within 1..5: skin 0 becomes 1, colour 7 becomes 5.
  // Without a profile both are 1.
  const int32_t Skin = CurrentPlayer ? std::max(CurrentPlayer->PDASkin, 1) : 1;
  const int32_t Color = CurrentPlayer ? std::clamp(CurrentPlayer->PDAColor, 1, CColors) : 1;
  if (auto* Screen = TryObjectCast<TGPicture>(FindWidget("Screen"))) {
    if (TGGraphic* G = GraphicOf(std::string(CSkinsFolder) + "Screen" + IdxToStr(Skin) + ".jp2")) {
      Screen->SetGfx(G);
    }
  }
  if (TGGraphic* G = GraphicOf(std::string(CSkinsFolder) + "Back" + IdxToStr(Color) + ".ani")) {
    SetGfx(G);
  }
  // Colour numbers start at 1, so colour 1 takes the first texture.
  const std::string Texture = CColorTextures[Color - 1];
  // The show and hide effects, and the effect running now, all get the texture, so the model
  // matches whichever effect is drawn.
  for (TGWidgetEffectKind Kind : {weShow, weHide}) {
    TextureDevice(GetEffect(Kind), Texture);
  }
  if (CurEffect()) {
    TextureDevice(dynamic_cast<TGAnimation*>(CurEffect()->Instance()), Texture);
  }
}

// --- Frames --------------------------------------------------------------------------------------

void TPDAMenuWindow::UpdateTree(float DeltaTime) {
  if (!FHiding) {
    // The overlay fades in up to CFadeMax while the window shows, and fades out toward 0 once
    // hiding starts.
    FFadeValue = std::min(FFadeValue + CFadeInRate * DeltaTime, CFadeMax);
  } else {
    const float Rate = FWaitAndGoToMainMenu ? CFadeOutToMenuRate : CFadeOutRate;
    FFadeValue = std::max(FFadeValue - Rate * DeltaTime, 0.0f);
  }
  inherited::UpdateTree(DeltaTime);
}

void TPDAMenuWindow::DrawTree() {
  // The overlay is drawn before the window itself, over the whole device.
  if (FFadeValue > 0 && GD) {
    TGDeviceStateGuard State(TGDeviceStateMask{bMatrix});
    GD->SetMatrixByType(mWorld, MatIdentity);
    const auto W = static_cast<float>(GD->Width());
    const auto H = static_cast<float>(GD->Height());
    // The fade value, at most 150, becomes the alpha in the top byte of the grey colour 0x505050.
    const auto Alpha = static_cast<uint32_t>(std::nearbyint(FFadeValue));
    GD->DrawRect(TGColor((Alpha << 24) | 0x505050u), 0, 0, W, H);
    if (FWaitAndGoToMainMenu) {
      // For example, a fade of 150 gives 275 - 275 = 0 (no black), 75 gives 275 - 138 = 137, and 0
      // gives 275, clamped to 255.
      const float Black = 275 - std::nearbyint(FFadeValue * 275 / CFadeMax);
      const auto B = static_cast<uint32_t>(std::clamp(Black, 0.0f, 255.0f));
      GD->DrawRect(TGColor(B << 24), 0, 0, W, H);
    }
  }
  inherited::DrawTree();
}

void TPDAMenuWindow::KeyDown(uint16_t Key) {
  // Esc acts as Back without the click sound.
  if (Key == VK_ESCAPE) {
    Back();
    return;
  }
  inherited::KeyDown(Key);
}

void TPDAMenuWindow::MouseWheelUp() {
  // The wheel steps the log, scrolls the help or the biography, depending on the visible page, and
  // otherwise goes to the base window.
  if (PageVisible("Log")) {
    OnLogPrevClick(this);
  } else if (PageVisible("Help")) {
    OnHelpUpClick(this);
  } else if (PageVisible("CharacterBios\\Char")) {
    OnBioUpClick(this);
  } else {
    inherited::MouseWheelUp();
  }
}

void TPDAMenuWindow::MouseWheelDown() {
  if (PageVisible("Log")) {
    OnLogNextClick(this);
  } else if (PageVisible("Help")) {
    OnHelpDownClick(this);
  } else if (PageVisible("CharacterBios\\Char")) {
    OnBioDownClick(this);
  } else {
    inherited::MouseWheelDown();
  }
}

void TPDAMenuWindow::Update(float DeltaTime) {
  inherited::Update(DeltaTime);
  // While a waiting effect runs, nothing else happens. A pending hide starts before any page
  // logic, and once hiding, the pages are left alone.
  if (FInWaitingEffect) {
    return;
  }
  if (FDoHide) {
    StartHiding();
    return;
  }
  if (FHiding) {
    return;
  }
  UpdateBriefing(DeltaTime);
  if (PageVisible("Options")) {
    UpdateOptions();
  }
  UpdateMovie();
  if (UpdateQuitRequest()) {
    return;
  }
  // When the last dialogue is visible and its animation has finished, the window hides.
  auto* Last = TryObjectCast<TGPicture>(FindWidget(CDialogues[4]));
  if (Last && Last->Visible()) {
    TGAnimation* A = AnimationOf(Last);
    if (A && A->IsFinished()) {
      FDoHide = true;
    }
  }
}

void TPDAMenuWindow::StartHiding() {
  // FDoHide is cleared so hiding starts only once, and FHiding keeps Update idle and makes
  // UpdateTree fade out.
  FHiding = true;
  FDoHide = false;
  {
    FInWaitingEffect = true;
    struct TGuardEnd {
      bool& Flag;
      ~TGuardEnd() { Flag = false; }
    } GuardEnd{FInWaitingEffect};
    // The window's hide uses the wait option under the same guard as SwitchPage.
    Hide(CHideWait);
  }
  // After the hide effect, the window either leaves the game for the main menu or opens the museum
  // from the game.
  if (FWaitAndGoToMainMenu) {
    if (CurrentPlayer) {
      CurrentPlayer->ExitGame();
    }
  } else if (FWaitAndGoToMuseum) {
    TMuseumScreen::CameFromGame = true;
    TMuseumScreen::ShowMuseum();
  }
}

void TPDAMenuWindow::UpdateBriefing(float DeltaTime) {
  if (!FSendingPicture) {
    return;
  }
  FSendingPictureTime += DeltaTime;
  // With CSendingPictureSeconds at 2, updates of 0.5 s switch to the briefing text on the fourth
  // update.
  if (FSendingPictureTime >= CSendingPictureSeconds) {
    FSendingPicture = false;
    SetLabel(FindWidget("Briefing\\Label"), FAfterSendPicText);
    SetVisibleIf(FindWidget("Briefing\\Avatar"), true);
  }
}

void TPDAMenuWindow::UpdateOptions() {
  if (FMusicBarActive) {
    // While a bar is held, the volume follows the mouse every frame.
    VolumeAtMouse(TryObjectCast<TGProgressBar>(FindWidget("Options\\Music\\ProgressBar")), true);
  }
  if (FSoundBarActive) {
    VolumeAtMouse(TryObjectCast<TGProgressBar>(FindWidget("Options\\Sound\\ProgressBar")), false);
  }
  // A mode switched elsewhere (Alt+Enter) shows here.
  const bool Full = DeviceFullScreen();
  // The checkbox and the profile are set to the device's actual mode every frame.
  if (auto* Box = TryObjectCast<TGCheckBox>(FindWidget("Options\\FullScreen\\CheckBox"))) {
    Box->SetChecked(Full);
  }
  if (CurrentPlayer) {
    CurrentPlayer->SetFullScreen(Full);
  }
}

TGAnimation* TPDAMenuWindow::CurrentMovieAnimation() const {
  return FPlayList.empty() ? nullptr : AnimationOf(FPlayList.back());
}

void TPDAMenuWindow::UpdateMovie() {
  if (FPlayList.empty()) {
    return;
  }
  TGAnimation* A = CurrentMovieAnimation();
  // With FNextOnly, the end is CMovieEnd, which only Next's jump reaches; otherwise it is the
  // animation's total time.
  const int32_t End = FNextOnly ? CMovieEnd : (A ? A->TotalTime() : 0);
  // A picture without an animation has nothing to play: it counts as ended.
  if (!A || A->ElapsedTime() >= End) {
    // When the last picture ends, the window hides.
    if (FPlayList.size() == 1) {
      FDoHide = true;
      return;
    }
    FPlayList.back()->SetVisible(false);
    FPlayList.pop_back();
    // The following picture shows, and its first stop is searched for afresh.
    FPlayList.back()->SetVisible(true);
    FNextStopTime = 0;
    A = CurrentMovieAnimation();
  }
  const TGMovie* Key = KeyChannelOf(A);
  if (!Key) {
    return;
  }
  // The first stop is found from the current time on the first update of a picture.
  if (FNextStopTime == 0) {
    FNextStopTime = KeyAfter(Key, A->ElapsedTime());
  }
  // At a stop, the time is clamped exactly to the key and the following stop is found. The
  // animation pauses unless Next has just jumped there.
  if (A->ElapsedTime() >= FNextStopTime) {
    A->SetElapsedTime(FNextStopTime);
    FNextStopTime = KeyAfter(Key, FNextStopTime);
    if (!FSkipNextStop) {
      A->SetSpeed(0);
    }
    FSkipNextStop = false;
  }
}

void TPDAMenuWindow::Next() {
  if (FHiding || FPlayList.empty()) {
    return;
  }
  TGAnimation* A = CurrentMovieAnimation();
  if (!A) {
    return;
  }
  // A paused movie only resumes.
  if (A->Speed() == 0) {
    A->SetSpeed(1);
    return;
  }
  const TGMovie* Key = KeyChannelOf(A);
  // A running movie jumps to the following key, and that stop does not pause it. With no key
  // ahead, it jumps to CMovieEnd, so the next update ends the picture.
  const int32_t Following = Key ? KeyAfter(Key, A->ElapsedTime()) : CNoStop;
  if (Key && Following != CNoStop) {
    A->SetElapsedTime(Following);
    FSkipNextStop = true;
  } else {
    A->SetElapsedTime(CMovieEnd);
  }
}

bool TPDAMenuWindow::DialogueVisible() const {
  for (const char* Path : CDialogues) {
    const TGWidget* W = FindWidget(Path);
    if (W && W->Visible()) {
      return true;
    }
  }
  return false;
}

bool TPDAMenuWindow::UpdateQuitRequest() {
  // A request comes either from a delayed confirmation once the window is steady, or from a new
  // cancellable close while no static confirmation and no delay are pending.
  const bool Asked =
      (FDelayedConfirmation && State() == wsDefault) ||
      (AppIsClosing && AppCanUnclose && !CloseConfirmationMode && !FDelayedConfirmation);
  // While a dialogue shows, the request is left pending and nothing changes.
  if (!Asked || DialogueVisible()) {
    return false;
  }
  // While an effect runs, the confirmation is delayed until the window is steady. Returning true
  // makes Update skip the dialogue check for this frame.
  if (State() != wsDefault) {
    FDelayedConfirmation = true;
    return true;
  }
  // Mode 0 shows the confirmation in place of the first visible page, which is remembered for
  // later.
  if (FConfirmationMode == 0) {
    FConfirmationMode = 1;
    FCurrentActivePage.clear();
    for (const std::string& Name : PageNames()) {
      if (PageVisible(Name)) {
        FCurrentActivePage = Name;
        SetVisibleIf(Page(Name), false);
        break;
      }
    }
    SetVisibleIf(Page("Confirmation"), true);
  } else if (FConfirmationMode == 2) {
    // Mode 2 applies the answer: a "yes" keeps closing on and leaves for the main menu, a "no"
    // withdraws the close and brings back the remembered page.
    AppIsClosing = FCloseConfirmed;
    AppCanUnclose = !FCloseConfirmed;
    FConfirmationMode = 0;
    if (FCloseConfirmed) {
      FWaitAndGoToMainMenu = true;
      FDoHide = true;
    } else {
      SetVisibleIf(Page("Confirmation"), false);
      if (!FCurrentActivePage.empty()) {
        SetVisibleIf(Page(FCurrentActivePage), true);
      }
    }
  }
  // The delayed request has been served, so the flag is cleared.
  FDelayedConfirmation = false;
  return false;
}
