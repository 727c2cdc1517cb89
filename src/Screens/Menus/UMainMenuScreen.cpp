/*
 * Runs the game's main menu screen: it loads the menu's window template, binds every required
 * widget and click handler, and then moves between panels (main, options, profile list, new or
 * renamed profile, delete confirmation, quit confirmation) as a small state machine held in the
 * FMenuState flag set. Each panel change checks its starting state with Expect, swaps the panels
 * with show and hide effects, and pops and pushes the current player's menu state around any
 * change of the current profile. Buttons that open another screen only set the global
 * AfterFadeAction; each Update then fades the menu out while an action is pending, and
 * AfterFadeOut clears the action, fades back in and runs it. Update also drives the self-enable
 * timer, the one-time first frame (splash, blank-profile start), name validation, the quit flow,
 * slider dragging and the lock note.
 */
#include "Screens/Menus/UMainMenuScreen.h"

#include "Screens/Menus/UCreditsScreen.h"
#include "Screens/Menus/UHelpScreen.h"
#include "Screens/Menus/UHighScoresScreen.h"
#include "Screens/Menus/UMapUnlimHOScreen.h"
#include "Screens/Menus/UPlayerNames.h"
#include "Screens/Menus/USplashScreen.h"
#include "Screens/Play/UGameScreen.h"
#include "Screens/Play/ULoadingScreen.h"
#include "Screens/Shared/URequiredWidgets.h"
#include "animation/UGAnimation.h"
#include "app/UGApp.h"
#include "app/UGApplication.h"
#include "audio/UGAudio.h"
#include "base/UGDebug.h"
#include "base/UGError.h"
#include "base/UGFormat.h"
#include "base/UGStrUtils.h"
#include "config/UConfigManager.h"
#include "graphics/UGGraphicsDevice.h"
#include "io/UGFileSystem.h"
#include "io/UGFileUtils.h"
#include "platform/UHostServices.h"
#include "player/UGameData.h"
#include "player/UPlayer.h"
#include "ports/UPlayScreen.h"
#include "resources/UGLangDictionary.h"
#include "resources/UGResourceLibrary.h"
#include "text/UGFont.h"
#include "widgets/UGButton.h"
#include "widgets/UGCheckBox.h"
#include "widgets/UGEditBox.h"
#include "widgets/UGLabel.h"
#include "widgets/UGProgressBar.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <utility>

G_IMPLEMENT_CLASS(TMainMenuScreen)

TAfterFadeAction AfterFadeAction = afaNone;

namespace {

constexpr const char* CUnit = "src/Screens/Menus/UMainMenuScreen";
// How long the whole screen stays disabled after a panel returns to the main menu, counted down by
// SelfEnable in the units of Update's interval.
constexpr float CSelfDisableTime = 0.18f;
// Bounds used to keep the lock note on screen in UpdateLockNote.
constexpr float CScreenWidth = 800;
constexpr float CScreenHeight = 600;
// The volume slider's track: the middle 70% of the bar, starting 15% in.
constexpr double CTrackStart = 0.15;
constexpr double CTrackLength = 0.7;
// Percent added or taken off by one click on a volume arrow.
constexpr int32_t CVolumeStep = 5;
// Passed to SlideVolumeAndStop for the title music when a game starts.
constexpr int32_t CPlayFadeOut = 4000;
// Passed as the fade time to PlayTitleMusic once RunGame has returned.
constexpr int32_t CTitleFadeAfterGame = 200;

// A widget of the menu's window that the table of required widgets declares.
template <class T>
consteval TRequiredWidgetOf<T> Declared(std::string_view Path) {
  return DeclaredWidget<T>(TMainMenuScreen::CTemplateURL, Path);
}

// Shared by every menu instance: the number of failed Expect checks, read through StateErrors.
int StateErrorCount = 0;
// Shared by every menu instance and set by SetOnFirstShown. DrawTree calls it once, on the first
// visible draw after FirstFrame.
std::function<void()> FirstShownHandler;

// Option sets that hold only the wait-effect flag, built as bit masks from the enum values.
const TGShowOptions CShowWait{1u << soWaitEffect};
const TGHideOptions CHideWait{1u << hoWaitEffect};

// Calls Hide only on a visible widget. PlayerNameEnter and QuitConfirmationEnter use it because
// they can start from several panels, and only some of those panels are shown.
void HideIfVisible(TGWidget* W, TGHideOptions Options) {
  if (W->Visible()) {
    W->Hide(Options);
  }
}

// Skips SetEnabled when nothing changes. Update calls this for FNameOk on every frame while a name
// is being entered.
void SetEnabledIfChanged(TGWidget* W, bool Enabled) {
  if (W->Enabled() != Enabled) {
    W->SetEnabled(Enabled);
  }
}

// Without a window host the mouse is taken to be at the origin.
TGPoint MousePos() {
  return WindowHost ? WindowHost->MousePos() : TGPoint{};
}

// Asks the application first and then the graphics device. With neither, the answer is windowed.
bool DeviceFullScreen() {
  if (App) {
    return App->FullScreen();
  }
  return GD && GD->FullScreen();
}

// With no GameData there is no collection, and PlayerCount gives 0, so the profile loops in this
// file do nothing.
TPlayerCollection* Players() {
  return GameData ? GameData->Players() : nullptr;
}

int32_t PlayerCount() {
  return Players() ? Players()->GetCount() : 0;
}

std::string CurrentName() {
  return CurrentPlayer ? CurrentPlayer->Name() : std::string();
}

// The program's title for message boxes.
std::string Title() {
  // When the product name is empty or there is no App, a fixed title is used.
  return App && !App->Info().ProductName().empty() ? App->Info().ProductName() : "Hidden Harbour";
}

// Removes spaces, tabs and carriage returns from both ends, so " URL=x\r" becomes "URL=x".
// Newlines need no handling because getline has already removed them.
std::string Trimmed(std::string S) {
  const auto Space = [](unsigned char C) { return C == ' ' || C == '\t' || C == '\r'; };
  while (!S.empty() && Space(static_cast<unsigned char>(S.back()))) {
    S.pop_back();
  }
  size_t First = 0;
  while (First < S.size() && Space(static_cast<unsigned char>(S[First]))) {
    ++First;
  }
  return S.substr(First);
}

} // namespace

// Builds a flag set from a list. Is and QuitConfirmationEnter compare whole sets made this way.
TMainMenuStates MenuStates(std::initializer_list<TMainMenuState> States) {
  TMainMenuStates Set;
  for (TMainMenuState S : States) {
    Set.Include(S);
  }
  return Set;
}

// The count of failed Expect checks since the program started, summed over all instances.
int TMainMenuScreen::StateErrors() {
  return StateErrorCount;
}

// --- Construction ------------------------------------------------------------------------------

void TMainMenuScreen::AfterConstruction() {
  // The player's menu state is pushed before the template loads. Destroy pops it again.
  inherited::AfterConstruction();
  SetCorrectChars(LangDictionary().GetString(CCorrectCharsKey));
  PushMenuState();
  LoadFromRequiredTemplateFile(CTemplateURL);
  TGResourceLibrary* Library = MainResourceLibrary();
  // FindWidgets must run before AttachHandlers, which uses fields such as FMusicLeft and
  // FSoundSlider that it fills in.
  FindWidgets();
  AttachHandlers();
  // The button shows only when the shortcut file exists at construction. MoreLumoClick checks for
  // the file again when clicked.
  FMoreButton->SetVisible(::FileExists(CMoreGamesFile));
  SetWelcomePlayer(CurrentName());
  SetMenuState({mmsMainMenu});
  FShowDefaultProfile = true;
  auto* Font = TryObjectCast<TGFont>(Library->GetResourceEx(CVersionFontURL, false));
  // Falls back to the application's font. If neither font exists, FVersionFont is null and
  // DrawTree draws no version text.
  SetResource(FVersionFont, Font ? Font : (App ? App->Font() : nullptr));
  PreloadLoadingScreen();
}

void TMainMenuScreen::Destroy() {
  // Undoes the push made in AfterConstruction and the correct-character set that was installed
  // there.
  PopMenuState();
  SetCorrectChars("");
  inherited::Destroy();
}

// Looks up a declared widget by its path and casts it to the declared type. It throws one message
// when the widget is missing and another when the widget has the wrong class, so a broken template
// stops construction instead of leaving a null field.
template <class T>
T* TMainMenuScreen::Find(TRequiredWidgetOf<T> Widget) const {
  const std::string_view Path = Widget.Entry->Path;
  TGWidget* W = FindWidget(Path);
  T* Typed = TryObjectCast<T>(W);
  if (!Typed) {
    throw W ? Error("The widget \"%s\" of %s is no %s", Path, CTemplateURL, T::StaticClass()->Name)
            : Error("The widget \"%s\" is missing from %s", Path, CTemplateURL);
  }
  return Typed;
}

// Fills every widget field from the template. Each lookup throws on failure, so after this call
// none of these fields is null, and later code uses them without checks.
void TMainMenuScreen::FindWidgets() {
  FWelcome = Find(Declared<TGWidget>("Menu\\Welcome"));
  FWelcomeName = Find(Declared<TGLabel>("Menu\\Welcome\\Name"));
  FChangeButton = Find(Declared<TGButton>("Menu\\Welcome\\BtnChange"));
  FMain = Find(Declared<TGWidget>("Menu\\Main"));
  FMoreButton = Find(Declared<TGButton>("Menu\\Main\\BtnMore"));
  FModeButton = Find(Declared<TGButton>("Menu\\Main\\BtnHiddenObjectsMode"));
  FGhostButton = Find(Declared<TGButton>("Menu\\Main\\BtnHiddenObjectsModeGhostBtn"));
  FLock = Find(Declared<TGWidget>("Menu\\Main\\Lock"));
  FSelect = Find(Declared<TGWidget>("Menu\\Profiles\\Select"));
  constexpr TRequiredWidgetOf<TGButton> Slots[] = {
      Declared<TGButton>("Menu\\Profiles\\Select\\Name1"),
      Declared<TGButton>("Menu\\Profiles\\Select\\Name2"),
      Declared<TGButton>("Menu\\Profiles\\Select\\Name3"),
      Declared<TGButton>("Menu\\Profiles\\Select\\Name4")};
  // Ties the number of listed slot paths to CProfileSlots, so FSlots and FSlotPlayers cannot get
  // out of step with the template table.
  static_assert(std::size(Slots) == CProfileSlots);
  for (int32_t N = 0; N < CProfileSlots; ++N) {
    FSlots[static_cast<size_t>(N)] = Find(Slots[N]);
  }
  FNewButton = Find(Declared<TGButton>("Menu\\Profiles\\Select\\BtnNew"));
  FDeleteButton = Find(Declared<TGButton>("Menu\\Profiles\\Select\\BtnDelete"));
  FNewPanel = Find(Declared<TGWidget>("Menu\\Profiles\\New"));
  FEditBox = Find(Declared<TGEditBox>("Menu\\Profiles\\New\\EditBox"));
  FNameOk = Find(Declared<TGButton>("Menu\\Profiles\\New\\BtnOk"));
  FNameCancel = Find(Declared<TGButton>("Menu\\Profiles\\New\\BtnCancel"));
  FConfirm = Find(Declared<TGWidget>("Menu\\Profiles\\Confirm"));
  FOptions = Find(Declared<TGWidget>("Menu\\Options"));
  FMusicBar = Find(Declared<TGProgressBar>("Menu\\Options\\Music\\ProgressBar"));
  FMusicSlider = Find(Declared<TGButton>("Menu\\Options\\Music\\Slider"));
  FMusicLeft = Find(Declared<TGButton>("Menu\\Options\\Music\\Left"));
  FMusicRight = Find(Declared<TGButton>("Menu\\Options\\Music\\Right"));
  FSoundBar = Find(Declared<TGProgressBar>("Menu\\Options\\Sound\\ProgressBar"));
  FSoundSlider = Find(Declared<TGButton>("Menu\\Options\\Sound\\Slider"));
  FSoundLeft = Find(Declared<TGButton>("Menu\\Options\\Sound\\Left"));
  FSoundRight = Find(Declared<TGButton>("Menu\\Options\\Sound\\Right"));
  FFullScreen = Find(Declared<TGCheckBox>("Menu\\Options\\FullScreen"));
  FWideScreen = Find(Declared<TGCheckBox>("Menu\\Options\\WideScreen"));
  FConfirmation = Find(Declared<TGWidget>("Menu\\Confirmation"));
  FNotePanel = Find(Declared<TGWidget>("AfterCursorPanel"));
  FNoteLabel = Find(Declared<TGLabel>("AfterCursorPanel\\Label"));
  // The window file has no length attribute for edit boxes: a box left unlimited gets the
  // menu's own limit.
  if (FEditBox->MaxLength() == std::numeric_limits<int32_t>::max()) {
    FEditBox->SetMaxLength(CNameLength);
  }
}

void TMainMenuScreen::AttachHandlers() {
  using T = TMainMenuScreen;
  // The lookup asks only for TGWidget because only OnClick is set. A button missing from the
  // template still throws through Find.
  const auto Click = [this](TRequiredWidgetOf<TGWidget> Widget, void (T::*Handler)(TGObject*)) {
    Find(Widget)->OnClick = TGNotifyEvent(this, Handler);
  };
  Click(Declared<TGWidget>("Menu\\Main\\BtnPlay"), &T::PlayButtonClick);
  Click(Declared<TGWidget>("Menu\\Main\\BtnScore"), &T::ScoreButtonClick);
  Click(Declared<TGWidget>("Menu\\Main\\BtnOptions"), &T::OptionsButtonClick);
  Click(Declared<TGWidget>("Menu\\Main\\BtnHelp"), &T::HelpButtonClick);
  Click(Declared<TGWidget>("Menu\\Main\\BtnExit"), &T::QuitButtonClick);
  Click(Declared<TGWidget>("Menu\\Main\\BtnMuseum"), &T::MuseumButtonClick);
  Click(Declared<TGWidget>("Menu\\Main\\BtnMore"), &T::MoreLumoClick);
  Click(Declared<TGWidget>("Menu\\Main\\BtnHiddenObjectsMode"), &T::HiddenObjectsModeButtonClick);
  Click(Declared<TGWidget>("Menu\\Welcome\\BtnChange"), &T::ChangeProfileButtonClick);
  Click(Declared<TGWidget>("Menu\\Profiles\\Select\\BtnNew"), &T::ProfilesNewButtonClick);
  Click(Declared<TGWidget>("Menu\\Profiles\\Select\\BtnDelete"), &T::ProfilesDeleteButtonClick);
  Click(Declared<TGWidget>("Menu\\Profiles\\Select\\BtnOk"), &T::ProfilesOkButtonClick);
  Click(Declared<TGWidget>("Menu\\Profiles\\New\\BtnOk"), &T::ProfilesNewPlayerOkButtonClick);
  Click(Declared<TGWidget>("Menu\\Profiles\\New\\BtnCancel"),
        &T::ProfilesNewPlayerCancelButtonClick);
  Click(Declared<TGWidget>("Menu\\Profiles\\Confirm\\BtnYes"),
        &T::ProfilesDeletePlayerYesButtonClick);
  Click(Declared<TGWidget>("Menu\\Profiles\\Confirm\\BtnNo"),
        &T::ProfilesDeletePlayerNoButtonClick);
  Click(Declared<TGWidget>("Menu\\Options\\BtnOk"), &T::OptionsOkButtonClick);
  Click(Declared<TGWidget>("Menu\\Options\\BtnCredits"), &T::CreditsButtonClick);
  Click(Declared<TGWidget>("Menu\\Options\\FullScreen"), &T::OnFullScreenCheckBoxClick);
  Click(Declared<TGWidget>("Menu\\Options\\WideScreen"), &T::OnWideScreenCheckBoxClick);
  Click(Declared<TGWidget>("Menu\\Confirmation\\BtnYes"), &T::QuitConfirmationYesButtonClick);
  Click(Declared<TGWidget>("Menu\\Confirmation\\BtnNo"), &T::QuitConfirmationNoButtonClick);
  // Both arrows share one handler, and StepVolume tells them apart by comparing Sender with each
  // button.
  for (TGButton* B : {FMusicLeft, FMusicRight}) {
    B->OnClick = TGNotifyEvent(this, &T::OnMusicBarButtonClick);
  }
  for (TGButton* B : {FSoundLeft, FSoundRight}) {
    B->OnClick = TGNotifyEvent(this, &T::OnSoundBarButtonClick);
  }
  // Dragging works in three steps: MouseDown sets the slider's active flag, UpdateOptions then
  // follows the mouse on each frame while Options is visible, and MouseUp clears both flags.
  FMusicSlider->OnMouseDown = TGMouseEvent(this, &T::OnMusicSliderMouseDown);
  FMusicSlider->OnMouseUp = TGMouseEvent(this, &T::OnMusicSliderMouseUp);
  FSoundSlider->OnMouseDown = TGMouseEvent(this, &T::OnSoundSliderMouseDown);
  FSoundSlider->OnMouseUp = TGMouseEvent(this, &T::OnSoundSliderMouseUp);
  FEditBox->OnKeyPress = TGEditBoxKeyDownEvent(this, &T::ProfilesEditBoxKeyDown);
}

// Lists the files under the loading-screen folder and asks the library for each one now. A file
// that fails is logged and skipped, so a bad image does not stop the menu from opening. Without a
// library or file system nothing is loaded.
void TMainMenuScreen::PreloadLoadingScreen() {
  TGResourceLibrary* Library = MainResourceLibrary();
  TGFileSystem* FS = Library ? Library->FileSystem() : nullptr;
  if (!FS) {
    return;
  }
  constexpr std::string_view Folder = "gfx\\ui\\loadingscreen\\";
  TGFastStringList Files;
  FS->MakeFileList(Files, "gfx\\UI\\LoadingScreen", false);
  for (int I = 0; I < Files.Count(); ++I) {
    const std::string& Name = Files[I];
    // The listed names are compared in lower case against a lower-case folder path, so a
    // difference in letter case does not drop a file. Names outside that folder are skipped.
    if (LowerCase(Name).find(Folder) == std::string::npos) {
      continue;
    }
    try {
      // The URL is the file's name without its category folder ("gfx\").
      Library->GetResourceEx(Name.substr(4), false);
    } catch (const std::exception& E) {
      ODS("%s: %s is not preloaded: %s", CUnit, Name, E.what());
    }
  }
}

// --- State -------------------------------------------------------------------------------------

bool TMainMenuScreen::Expect(bool Condition, const char* What) const {
  // On a failed check the counter rises and a log line records the state mask. Debug builds then
  // throw. Release builds return false, and every panel change returns early on false, leaving the
  // panels as they were.
  if (!Condition) {
    ++StateErrorCount;
    ODS("%s: assertion failed: %s (menu state %d)", CUnit, What, static_cast<int>(FMenuState.Mask));
#ifndef NDEBUG
    throw Error("%s: assertion failed: %s", CUnit, What);
#endif
  }
  return Condition;
}

void TMainMenuScreen::SetMenuState(std::initializer_list<TMainMenuState> States) {
  // Replaces the whole set, dropping any sub-state flags as well.
  FMenuState = MenuStates(States);
}

bool TMainMenuScreen::Is(std::initializer_list<TMainMenuState> States) const {
  // Exact equality, not containment: Is({mmsProfiles}) is false while mmsPlayerDeletion or
  // mmsNewPlayerCreation is also set.
  return FMenuState == MenuStates(States);
}

void TMainMenuScreen::PushMenuState() {
  // FStatePushed keeps pushes and pops paired, so pushing twice does not stack. When the current
  // profile changes, callers pop from the old player, select the new one and push onto it.
  if (CurrentPlayer && !FStatePushed) {
    CurrentPlayer->PushState(gsMainMenu);
    FStatePushed = true;
  }
}

void TMainMenuScreen::PopMenuState() {
  if (CurrentPlayer && FStatePushed) {
    CurrentPlayer->PopState(gsMainMenu);
  }
  // The flag is cleared even when there is no player, so the next PushMenuState can push again.
  FStatePushed = false;
}

int32_t TMainMenuScreen::CurrentPlayerIndex() const {
  // Gives -1 when there is no GameData.
  return GameData ? GameData->CurrentPlayerIndex() : -1;
}

void TMainMenuScreen::SelfDisable() {
  // With the interval at 0.05 per frame, the timer reads 0.13, 0.08, 0.03 and then -0.02, so the
  // screen is enabled again on the fourth Update.
  SetEnabled(false);
  FTimer = CSelfDisableTime;
}

void TMainMenuScreen::SelfEnable(float Interval) {
  FTimer -= Interval;
  if (FTimer < 0) {
    SetEnabled(true);
  }
}

// True while any panel is not in wsDefault, for example while it runs a show or hide effect. The
// quit flow and KeyDown both wait on this.
bool TMainMenuScreen::PanelsBusy() const {
  for (const TGWidget* W :
       {FWelcome, FMain, FSelect, FNewPanel, FConfirm, FOptions, FConfirmation}) {
    if (W->State() != wsDefault) {
      return true;
    }
  }
  return false;
}

// --- Panel changes -----------------------------------------------------------------------------

void TMainMenuScreen::OptionsEnter() {
  if (!Expect(Is({mmsMainMenu}), "OptionsEnter starts from the main menu")) {
    return;
  }
  SetMenuState({mmsOptions});
  FWelcome->Hide();
  FMain->Hide();
  FOptions->Show();
  // Without a current player the sliders keep their previous positions.
  if (CurrentPlayer) {
    SetSliderPosition(FMusicSlider, FMusicBar, CurrentPlayer->MusicVolume());
    SetSliderPosition(FSoundSlider, FSoundBar, CurrentPlayer->SoundVolume());
  }
  FFullScreen->SetChecked(DeviceFullScreen());
  FWideScreen->SetChecked(CurrentPlayer && CurrentPlayer->WideScreen());
}

void TMainMenuScreen::OptionsLeave() {
  if (!Expect(Is({mmsOptions}), "OptionsLeave starts from the options")) {
    return;
  }
  SelfDisable();
  SetMenuState({mmsMainMenu});
  FOptions->Hide(CHideWait);
  FWelcome->Show();
  FMain->Show(CShowWait);
}

void TMainMenuScreen::ProfilesEnter() {
  if (!Expect(Is({mmsMainMenu}), "ProfilesEnter starts from the main menu")) {
    return;
  }
  // The list is rebuilt before it shows, so names and the selection marker match the current
  // profiles.
  RebuildProfilesSubMenu();
  SetMenuState({mmsProfiles});
  FWelcome->Hide();
  FMain->Hide(CHideWait);
  FSelect->Show(CShowWait);
}

void TMainMenuScreen::ProfilesLeave() {
  if (!Expect(Is({mmsProfiles}), "ProfilesLeave starts from the profile list")) {
    return;
  }
  SelfDisable();
  SetMenuState({mmsMainMenu});
  FSelect->Hide(CHideWait);
  FWelcome->Show();
  FMain->Show(CShowWait);
}

void TMainMenuScreen::PlayerCreationEnter() {
  if (!Expect(Is({mmsProfiles}), "PlayerCreationEnter starts from the profile list")) {
    return;
  }
  // The state becomes {mmsProfiles, mmsNewPlayerCreation}, and PlayerNameEnter then adds
  // mmsPlayerNameEnter.
  FMenuState.Include(mmsNewPlayerCreation);
  PlayerNameEnter(false);
}

// Reached only from PlayerNameLeave, which has already removed mmsPlayerNameEnter, so the
// exact-state check here holds. The box is read again with an empty default, so a cancel, which
// clears the box, makes no profile.
void TMainMenuScreen::PlayerCreationLeave() {
  if (!Expect(Is({mmsProfiles, mmsNewPlayerCreation}),
              "PlayerCreationLeave starts from the new profile")) {
    return;
  }
  FMenuState.Exclude(mmsNewPlayerCreation);
  const std::string Name = UserCorrectName(FEditBox->Data(), "");
  if (Name.empty() || !GameData) {
    return;
  }
  // The pop, then the select, then the push move the menu state from the outgoing player to the
  // new one. The push and the rebuild still run after a caught failure.
  PopMenuState();
  try {
    if (CurrentPlayer) {
      CurrentPlayer->AddToHighScores();
    }
    TPlayer* Player = GameData->CreateNewPlayer(Name);
    Player->SetDefaultProfile(false);
    // Selects the last index, PlayerCount() - 1, right after the creation.
    GameData->SelectPlayer(PlayerCount() - 1);
    // A new profile replaces the hidden default one.
    for (int32_t I = 0; !FShowDefaultProfile && I < PlayerCount(); ++I) {
      if (Players()->Items(I)->DefaultProfile()) {
        GameData->DeletePlayer(I);
        break;
      }
    }
  } catch (const std::exception& E) {
    ODS("%s: the profile \"%s\" cannot be made: %s", CUnit, Name, E.what());
    ShowMessageBox(Title(), std::string("The profile cannot be made: ") + E.what(),
                   TMessageBoxKind::Error);
  }
  PushMenuState();
  RebuildProfilesSubMenu();
}

void TMainMenuScreen::PlayerDeletionEnter() {
  if (!Expect(Is({mmsProfiles}), "PlayerDeletionEnter starts from the profile list")) {
    return;
  }
  FMenuState.Include(mmsPlayerDeletion);
  // The confirmation replaces the list, and both the Yes and No buttons return through
  // PlayerDeletionLeave.
  FSelect->Hide(CHideWait);
  FConfirm->Show(CShowWait);
}

void TMainMenuScreen::PlayerDeletionLeave() {
  if (!Expect(Is({mmsProfiles, mmsPlayerDeletion}),
              "PlayerDeletionLeave starts from the delete confirmation")) {
    return;
  }
  // The list and the welcome line are refreshed because Yes may have deleted the current profile
  // and selected another one.
  RebuildProfilesSubMenu();
  SetWelcomePlayer(CurrentName());
  FMenuState.Exclude(mmsPlayerDeletion);
  FConfirm->Hide(CHideWait);
  FSelect->Show(CShowWait);
}

// There are two callers. Profile creation passes false and requires the exact state {mmsProfiles,
// mmsNewPlayerCreation}. UpdateQuit passes true from any state and renames the current profile
// before the program ends.
void TMainMenuScreen::PlayerNameEnter(bool BeforeExit) {
  if (!Expect(BeforeExit || Is({mmsProfiles, mmsNewPlayerCreation}),
              "PlayerNameEnter starts from the new profile or the quit")) {
    return;
  }
  FMenuState.Include(mmsPlayerNameEnter);
  if (BeforeExit) {
    FMenuState.Include(mmsDefaultPlayerNameEnterBeforeExit);
  }
  // Before exit the box holds the current name, and for a new profile it starts empty. The End key
  // is then sent to the box so typing continues after any prefilled text.
  FEditBox->SetData(BeforeExit ? CurrentName() : std::string());
  FEditBox->KeyDown(VK_END);
  // Before exit the profile must get its name: there is no way back.
  FNameCancel->SetEnabled(!BeforeExit);
  // The panels that are open differ with the caller, so each panel is hidden only if it is
  // visible.
  HideIfVisible(FWelcome, {});
  HideIfVisible(FConfirmation, {});
  HideIfVisible(FMain, CHideWait);
  HideIfVisible(FSelect, CHideWait);
  FNewPanel->Show(CShowWait);
  NextFocusedWidget();
  if (FocusedWidget() != FEditBox) {
    SetFocusedWidget(FEditBox); // the box may still be showing, so not yet focusable
  }
}

// mmsPlayerNameEnter is removed before PlayerCreationLeave runs because that method's check
// expects exactly {mmsProfiles, mmsNewPlayerCreation}. A cancel clears the box so that no profile
// is made. The name corrected with CDefaultName is used only for the rename before exit.
void TMainMenuScreen::PlayerNameLeave(bool Cancelled) {
  if (!Expect(Has(mmsPlayerNameEnter), "PlayerNameLeave starts from the name entry")) {
    return;
  }
  FMenuState.Exclude(mmsPlayerNameEnter);
  std::string Name;
  if (Cancelled) {
    FEditBox->SetData("");
  } else {
    Name = UserCorrectName(FEditBox->Data(), CDefaultName);
  }
  if (Has(mmsNewPlayerCreation)) {
    PlayerCreationLeave();
  }
  RebuildProfilesSubMenu();
  SetWelcomePlayer(CurrentName());
  FNewPanel->Hide(CHideWait);
  // Before exit the list stays hidden and only the rename happens. Otherwise the list returns if
  // the menu is still in the profiles state.
  if (Has(mmsDefaultPlayerNameEnterBeforeExit)) {
    if (CurrentPlayer && !Cancelled) {
      CurrentPlayer->SetPlayerName(Name);
    }
  } else if (Has(mmsProfiles)) {
    FSelect->Show(CShowWait);
  }
}

void TMainMenuScreen::QuitConfirmationEnter() {
  if (!Expect(!Has(mmsQuitConfirmation), "QuitConfirmationEnter starts outside the quit")) {
    return;
  }
  // The starting state chooses which panel to hide. The main, options and list states must match
  // exactly, and the sub-states only need to be present.
  const TMainMenuStates From = FMenuState;
  // The whole set is replaced, so leaving the confirmation always returns to the main menu,
  // wherever it started.
  SetMenuState({mmsQuitConfirmation});
  HideIfVisible(FWelcome, {});
  TGWidget* Panel = nullptr;
  if (From == MenuStates({mmsMainMenu})) {
    Panel = FMain;
  } else if (From == MenuStates({mmsOptions})) {
    Panel = FOptions;
  } else if (From == MenuStates({mmsProfiles})) {
    Panel = FSelect;
  } else if (From.Contains(mmsNewPlayerCreation)) {
    Panel = FNewPanel;
  } else if (From.Contains(mmsPlayerDeletion)) {
    Panel = FConfirm;
  }
  if (Panel) {
    Panel->Hide(CHideWait);
  }
  FConfirmation->Show(CShowWait);
}

void TMainMenuScreen::QuitConfirmationLeave() {
  if (!Expect(Is({mmsQuitConfirmation}), "QuitConfirmationLeave starts from the quit")) {
    return;
  }
  // Returns to the main menu, not to the panel the confirmation replaced.
  SelfDisable();
  SetMenuState({mmsMainMenu});
  FConfirmation->Hide(CHideWait);
  FWelcome->Show();
  FMain->Show(CShowWait);
}

// --- Profiles ----------------------------------------------------------------------------------

void TMainMenuScreen::SetWelcomePlayer(const std::string& Name) {
  // The name goes through the translated welcome format. With no current player it is empty.
  FWelcomeName->SetData(TranslateFormat(CWelcomeFormat, {Name}));
}

// Clearing a slot's graphics removes its marker. A slot that is already marked is left alone, so
// its animation is not restarted. Otherwise a copy of the marker animation, owned by the slot's
// graphic collection, starts at time 0 and stays after it finishes. A missing marker resource
// means no marker is shown.
void TMainMenuScreen::ShowSlotMarker(TGButton* Slot, bool Selected) {
  TGGraphicCollection* Graphics = Slot->Graphics();
  if (!Selected) {
    Graphics->Clear();
    return;
  }
  if (Graphics->Count() > 0) {
    return; // already marked: the marker keeps running
  }
  TGResourceLibrary* Library = MainResourceLibrary();
  auto* Marker =
      Library ? TryObjectCast<TGAnimation>(Library->GetResourceEx(CSelectedURL, false)) : nullptr;
  if (!Marker) {
    return;
  }
  Graphics->SetRemoveFinished(false);
  auto* Copy = static_cast<TGAnimation*>(CloneObject(*Marker, Graphics));
  Copy->SetElapsedTime(0);
  Graphics->Add(Copy);
}

void TMainMenuScreen::RebuildProfilesSubMenu() {
  const int32_t Count = PlayerCount();
  int32_t Shown = 0;
  int32_t I = 0;
  for (int32_t N = 0; N < CProfileSlots; ++N) {
    // One hidden default profile is skipped.
    if (!FShowDefaultProfile && I < Count && Players()->Items(I)->DefaultProfile()) {
      ++I;
    }
    TGButton* Slot = FSlots[static_cast<size_t>(N)];
    if (I < Count) {
      TPlayer* Player = Players()->Items(I);
      Slot->SetCaption(Player->Name());
      ShowSlotMarker(Slot, Player == CurrentPlayer);
      Slot->OnClick = TGNotifyEvent(this, &TMainMenuScreen::ProfilesPlayerButtonClick);
      Slot->OnDblClick = TGNotifyEvent(this, &TMainMenuScreen::ProfilesPlayerButtonDblClick);
      Slot->SetVisible(true);
      // Each shown slot is sent MouseLeave, as ChangeProfileButtonClick does for its own button.
      Slot->MouseLeave();
      // Records the profile index behind each slot. ProfilesPlayerButtonClick selects through this
      // instead of through the slot number.
      FSlotPlayers[static_cast<size_t>(N)] = I;
      ++Shown;
    } else {
      Slot->SetVisible(false);
      FSlotPlayers[static_cast<size_t>(N)] = -1;
    }
    ++I;
  }
  SetEnabledIfChanged(FNewButton, Shown < CProfileSlots);
  SetEnabledIfChanged(FDeleteButton, Shown >= 1);
}

// Update calls this on every frame to enable OK, and the OK click calls it again before accepting.
// The comparison uses the corrected name, so two inputs that correct to the same text count as the
// same name.
bool TMainMenuScreen::CheckPlayerName(const std::string& Name) const {
  const std::string S = UserCorrectName(Name, CDefaultName);
  if (S.empty()) {
    return false;
  }
  // No two profiles share a name in any letter case. The profile being named before exit has
  // its own name already, and a hidden default profile goes when the new one is made: neither
  // counts.
  const bool Renaming = Has(mmsDefaultPlayerNameEnterBeforeExit);
  for (int32_t I = 0; I < PlayerCount(); ++I) {
    TPlayer* Player = Players()->Items(I);
    if ((Renaming && Player == CurrentPlayer) ||
        (!FShowDefaultProfile && Player->DefaultProfile())) {
      continue;
    }
    if (SameNameIgnoringCase(Player->Name(), S)) {
      return false;
    }
  }
  return true;
}

// --- Locks and options -------------------------------------------------------------------------

bool TMainMenuScreen::IsUnlimitedModeLock() const {
  if (!CurrentPlayer) {
    return true;
  }
  if (CurrentPlayer->Cheats() && App && App->GetKey(VK_SHIFT)) {
    return false;
  }
  return CurrentPlayer->TakenZephrinCount() < CUnlockZephrins;
}

std::string TMainMenuScreen::LockNoteText() const {
  // If the translation has no %d, a plain "%d/%d" is used, so the two numbers always have places
  // to go.
  std::string Format = LangDictionary().GetString("$%d of %d$");
  if (Format.find("%d") == std::string::npos) {
    Format = "%d/%d";
  }
  const int32_t Taken = CurrentPlayer ? CurrentPlayer->TakenZephrinCount() : 0;
  return FormatChecked(Format + "\r\n$to unlock$", {Taken, CUnlockZephrins});
}

// Centres the slider on its track point, with a 2-pixel offset. For a bar at left 100 and width
// 200, a slider 20 wide and a value of 50: 100 + 2 - 10 + 30 + 70 gives a left edge of 192. The
// bar's position keeps the value, and StepVolume reads it back.
void TMainMenuScreen::SetSliderPosition(TGButton* Slider, TGProgressBar* Bar, int32_t Value) {
  const double W = Bar->Width();
  Slider->SetLeft(static_cast<float>(Bar->Left() + 2 - Slider->Width() / 2.0 + CTrackStart * W +
                                     CTrackLength * W * Value / 100.0));
  Bar->SetPosition(static_cast<float>(Value));
}

void TMainMenuScreen::StepVolume(TGObject* Sender, TGButton* Left, TGButton* Right,
                                 TGButton* Slider, TGProgressBar* Bar, bool Music) {
  // The bar's position is the source of the step, so the arrows work even without a player.
  const double P = Bar->Position();
  double Value = 0;
  if (Sender == Left) {
    Value = std::nearbyint(P - CVolumeStep);
  } else if (Sender == Right) {
    Value = std::nearbyint(P + CVolumeStep);
  }
  // Out-of-range steps are clamped: 97 + 5 = 102 becomes 100, and 3 - 5 = -2 becomes 0.
  const auto V = static_cast<int32_t>(std::clamp(Value, 0.0, 100.0));
  SetSliderPosition(Slider, Bar, V);
  if (CurrentPlayer) {
    Music ? CurrentPlayer->SetMusicVolume(V) : CurrentPlayer->SetSoundVolume(V);
  }
}

// The inverse of SetSliderPosition, applied on each frame of a drag. The mouse must lie strictly
// inside the bar's screen rectangle, or nothing changes. For a bar at screen left 100 and width
// 200, mouse x 200 gives (200 - 100 - 30) * 100 / 140 = 50, and mouse x 110 gives a negative value
// that is clamped to 0.
void TMainMenuScreen::DragSlider(TGButton* Slider, TGProgressBar* Bar, bool Music) {
  const TGRectFloat R = Bar->ScreenRect();
  const auto X = static_cast<float>(MousePos().X);
  if (!(R.Left < X && X < R.Right)) {
    return;
  }
  const double W = Bar->Width();
  const double Value = std::nearbyint((X - R.Left - CTrackStart * W) * 100 / (CTrackLength * W));
  const auto V = static_cast<int32_t>(std::clamp(Value, 0.0, 100.0));
  if (CurrentPlayer) {
    Music ? CurrentPlayer->SetMusicVolume(V) : CurrentPlayer->SetSoundVolume(V);
  }
  SetSliderPosition(Slider, Bar, V);
}

// Reads an INI-style shortcut file and returns the first URL= value found under the
// [InternetShortcut] heading. Headings and keys are matched without regard to case. Any other
// heading ends the section, a bare "URL=" is skipped, and a file that cannot be opened gives an
// empty string. The file is read in binary, so the carriage returns that Trimmed removes stay in
// each line until then.
std::string TMainMenuScreen::ReadShortcutURL(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  bool InShortcut = false;
  for (std::string Line; std::getline(In, Line);) {
    // A fixed three-byte prefix is removed from any line that starts with it, before trimming.
    if (Line.starts_with("\xEF\xBB\xBF")) {
      Line.erase(0, 3);
    }
    Line = Trimmed(Line);
    if (Line.starts_with('[')) {
      InShortcut = SameText(Line, "[InternetShortcut]");
    } else if (InShortcut && Line.size() > 4 && SameText(Line.substr(0, 4), "URL=")) {
      return Trimmed(Line.substr(4));
    }
  }
  return {};
}

// --- Frames ------------------------------------------------------------------------------------

void TMainMenuScreen::Update(float Interval) {
  inherited::Update(Interval);
  SelfEnable(Interval);
  if (!FSplashShown) {
    FirstFrame();
  }
  if (AfterFadeAction != afaNone) {
    FadeOut(false, false, nullptr);
  }
  if (Has(mmsPlayerNameEnter)) {
    SetEnabledIfChanged(FNameOk, CheckPlayerName(FEditBox->Data()));
  }
  // A quit waits until the panels stand still: a panel in its effect cannot be hidden.
  if (AppIsClosing && !PanelsBusy()) {
    UpdateQuit();
  }
  if (FOptions->Visible()) {
    UpdateOptions();
  }
  UpdateLockNote();
  UpdateLock();
}

// Runs on the first Update only. A failing splash screen is logged and skipped. A blank profile
// goes straight into a game. FFirstShowPending then lets DrawTree call the first-shown handler,
// unless the program is ending. The title music starts with no fade.
void TMainMenuScreen::FirstFrame() {
  FSplashShown = true;
  if (!ConfigurationFlag("NoSplash")) {
    try {
      TGWidget::CreateShowAndFree(TSplashScreen::StaticClass());
    } catch (const std::exception& E) {
      ODS("%s: the splash screen cannot be shown: %s", CUnit, E.what());
    }
  }
  // The program may have been told to end while the logos played (a quit request, the frame
  // limit): then no game starts behind them.
  if (Application && Application->Terminated()) {
    return;
  }
  // A profile made at this start plays at once, without the menu.
  if (CurrentPlayer && CurrentPlayer->IsBlank()) {
    CurrentPlayer->SetProfilePlayed(true);
    RunGame();
  }
  FFirstShowPending = !(Application && Application->Terminated());
  PlayTitleMusic(0);
}

// While closing can still be undone, the confirmation panel is opened once. Its Yes button clears
// AppCanUnclose, so a later frame continues below. The rename before exit starts only once,
// because its flag stays set.
void TMainMenuScreen::UpdateQuit() {
  if (AppCanUnclose) {
    if (!Has(mmsQuitConfirmation)) {
      QuitConfirmationEnter();
    }
    return;
  }
  // The quit is confirmed. A played default profile is named first.
  if (!CurrentPlayer || !CurrentPlayer->DefaultProfile() || !CurrentPlayer->ProfilePlayed()) {
    Terminate();
  } else if (!Has(mmsDefaultPlayerNameEnterBeforeExit)) {
    PlayerNameEnter(true);
  }
}

// Waits until the menu is visible and still; Update retries on later frames. A failed save is
// logged, and the menu is hidden anyway.
void TMainMenuScreen::Terminate() {
  if (!Visible() || State() != wsDefault) {
    return;
  }
  if (CurrentPlayer) {
    try {
      CurrentPlayer->SaveBriefInfo();
    } catch (const std::exception& E) {
      ODS("%s: the profile cannot be saved at the quit: %s", CUnit, E.what());
    }
  }
  Hide();
}

void TMainMenuScreen::UpdateOptions() {
  // Only one slider follows the mouse at a time, and music is checked first.
  if (FMusicBarActive) {
    DragSlider(FMusicSlider, FMusicBar, true);
  } else if (FSoundBarActive) {
    DragSlider(FSoundSlider, FSoundBar, false);
  }
  // The option follows a mode change made elsewhere (Alt+Enter).
  const bool Full = DeviceFullScreen();
  FFullScreen->SetChecked(Full);
  if (CurrentPlayer) {
    CurrentPlayer->SetFullScreen(Full);
  }
}

// The note shows only while the mouse is over the ghost button and the mode is locked. It is
// centred on the mouse, placed 20 below it and kept on the 800 by 600 screen: mouse x 790 with a
// panel 200 wide gives 690, clamped to 600. The result is made relative to this screen by
// subtracting Left and Top. The label is set only when the text changes.
void TMainMenuScreen::UpdateLockNote() {
  if (FGhostButton->State() != bsOver || !IsUnlimitedModeLock()) {
    FNotePanel->SetVisible(false);
    return;
  }
  FNotePanel->SetVisible(true);
  const TGPoint Mouse = MousePos();
  const float W = FNotePanel->Width();
  const float H = FNotePanel->Height();
  const float X =
      std::clamp(static_cast<float>(Mouse.X) - W / 2, 0.0f, std::max(0.0f, CScreenWidth - W));
  const float Y =
      std::clamp(static_cast<float>(Mouse.Y) + 20, 0.0f, std::max(0.0f, CScreenHeight - H));
  FNotePanel->SetLeft(X - Left());
  FNotePanel->SetTop(Y - Top());
  const std::string Text = LockNoteText();
  if (FNoteLabel->Data() != Text) {
    FNoteLabel->SetData(Text);
  }
}

// While locked, the lock image and the ghost button are shown and the real mode button is
// disabled. Unlocking hides both and enables the button.
void TMainMenuScreen::UpdateLock() {
  const bool Locked = IsUnlimitedModeLock();
  FLock->SetVisible(Locked);
  FGhostButton->SetVisible(Locked);
  SetEnabledIfChanged(FModeButton, !Locked);
}

void TMainMenuScreen::KeyDown(uint16_t Key) {
  inherited::KeyDown(Key);
  // Keys act on panels that stand still, as clicks do.
  if (PanelsBusy()) {
    return;
  }
  // Escape backs out of the current panel. Deletion is checked before name entry. Escape during
  // the rename before exit reaches the cancel handler, which ignores it.
  if (Key == VK_ESCAPE) {
    if (Is({mmsOptions})) {
      OptionsOkButtonClick(this);
    } else if (Is({mmsProfiles})) {
      ProfilesOkButtonClick(this);
    } else if (Has(mmsPlayerDeletion)) {
      ProfilesDeletePlayerNoButtonClick(this);
    } else if (Has(mmsPlayerNameEnter)) {
      ProfilesNewPlayerCancelButtonClick(this);
    } else if (Is({mmsQuitConfirmation})) {
      QuitConfirmationNoButtonClick(this);
    }
  } else if (Key == VK_RETURN) {
    // Return confirms the options, the list or the typed name. It does nothing in the deletion or
    // quit panels.
    if (Is({mmsOptions})) {
      OptionsOkButtonClick(this);
    } else if (Is({mmsProfiles})) {
      ProfilesOkButtonClick(this);
    } else if (Has(mmsPlayerNameEnter)) {
      ProfilesNewPlayerOkButtonClick(this);
    }
  }
}

void TMainMenuScreen::SetOnFirstShown(std::function<void()> Handler) {
  // Replaces any earlier handler for every menu instance, since the handler is file-static.
  FirstShownHandler = std::move(Handler);
}

void TMainMenuScreen::DrawTree() {
  inherited::DrawTree();
  // Fires once, on the first visible draw after FirstFrame has set the pending flag.
  if (FFirstShowPending && Visible()) {
    FFirstShowPending = false;
    if (FirstShownHandler) {
      FirstShownHandler();
    }
  }
  if (!GD || !FVersionFont || !App || !Visible()) {
    return;
  }
  // The guard restores only the matrix state when the scope ends, so setting the identity world
  // matrix for the version text does not affect later drawing.
  TGDeviceStateGuard Guard(TGDeviceStateMask{bMatrix});
  GD->SetMatrixByType(mWorld, MatIdentity);
  FVersionFont->DrawString("Ver: " + App->Info().ProductVersion(), 795, 600, 1, 1);
}

// --- After the fade-out ------------------------------------------------------------------------

void TMainMenuScreen::AfterFadeOut() {
  inherited::AfterFadeOut();
  // Nothing happens until an action is pending and the fade has fully finished.
  if (AfterFadeAction == afaNone || FadeState() != fwsNone) {
    return;
  }
  // The action is cleared before it runs, so Update does not start another fade-out while the
  // opened screen is running.
  const TAfterFadeAction Action = std::exchange(AfterFadeAction, afaNone);
  // The menu fades back in when the window it opens has closed.
  FadeIn(false, false, nullptr);
  RunAction(Action);
}

// Any action other than play opens its screen. Play requires that no play screen exists, slides
// the title music out, marks the profile as played and runs the game, and the title music restarts
// once RunGame returns. Any exception ends in a message box instead of leaving the menu.
void TMainMenuScreen::RunAction(TAfterFadeAction Action) {
  try {
    if (Action != afaPlay) {
      OpenScreen(Action);
      return;
    }
    if (!Expect(!PlayScreen(), "no play screen exists when a game starts")) {
      return;
    }
    if (AD && AD->CurrentMusicState()) {
      AD->CurrentMusicState()->SlideVolumeAndStop(CPlayFadeOut);
    }
    if (CurrentPlayer) {
      CurrentPlayer->SetProfilePlayed(true);
    }
    RunGame();
    PlayTitleMusic(CTitleFadeAfterGame);
  } catch (const std::exception& E) {
    ODS("%s: the menu's action %d failed: %s", CUnit, static_cast<int>(Action), E.what());
    ShowMessageBox(Title(), E.what(), TMessageBoxKind::Error);
  }
}

void TMainMenuScreen::RunGame() {
  // PlayGame reports failure as text, and an empty string means the game ran.
  const std::string Error = TLoadingScreen::PlayGame();
  if (!Error.empty()) {
    ODS("%s: the game cannot start: %s", CUnit, Error);
    ShowMessageBox(Title(), Error, TMessageBoxKind::Error);
  }
}

// Each screen is created, faded and freed by CreateFadeAndFree. afaPlay and afaNone open nothing
// here.
void TMainMenuScreen::OpenScreen(TAfterFadeAction Action) {
  switch (Action) {
  case afaHelp:
    TFadeWindow::CreateFadeAndFree(THelpScreen::StaticClass(), false);
    break;
  case afaCredits:
    TFadeWindow::CreateFadeAndFree(TCreditsScreen::StaticClass(), false);
    break;
  case afaScore:
    TFadeWindow::CreateFadeAndFree(THighScoresScreen::StaticClass(), false);
    break;
  case afaHiddenObjectsMode:
    TFadeWindow::CreateFadeAndFree(TMapUnlimHOScreen::StaticClass(), false);
    break;
  default:
    break;
  }
}

void TMainMenuScreen::PlayTitleMusic(int32_t FadeTime) {
  if (!AD) {
    return;
  }
  try {
    // A music failure is logged, and the menu goes on without music.
    AD->PlayMusicEx(CTitleMusicURL, true, FadeTime, 100, 0);
  } catch (const std::exception& E) {
    ODS("%s: the title music cannot play: %s", CUnit, E.what());
  }
}

// --- Handlers ----------------------------------------------------------------------------------

void TMainMenuScreen::PlayButtonClick(TGObject*) {
  // Like the other screen buttons, this only records the action, and the next Update starts the
  // fade-out.
  FShowDefaultProfile = true;
  AfterFadeAction = afaPlay;
}

void TMainMenuScreen::ScoreButtonClick(TGObject*) {
  AfterFadeAction = afaScore;
}

void TMainMenuScreen::OptionsButtonClick(TGObject*) {
  OptionsEnter();
}

void TMainMenuScreen::HelpButtonClick(TGObject*) {
  AfterFadeAction = afaHelp;
}

void TMainMenuScreen::QuitButtonClick(TGObject*) {
  // Only raises the flag. Update runs the quit flow once the panels are still.
  AppIsClosing = true;
}

void TMainMenuScreen::MuseumButtonClick(TGObject*) {
  FShowDefaultProfile = true;
  if (CurrentPlayer) {
    CurrentPlayer->ShowMuseum();
  }
}

void TMainMenuScreen::MoreLumoClick(TGObject*) {
  if (!::FileExists(CMoreGamesFile)) {
    return;
  }
  const std::string URL = ReadShortcutURL(CMoreGamesFile);
  // An unreadable shortcut or a failed open is logged only.
  if (URL.empty() || !OpenURL(URL)) {
    ODS("%s: the link of %s cannot be opened", CUnit, CMoreGamesFile);
  }
}

void TMainMenuScreen::HiddenObjectsModeButtonClick(TGObject*) {
  // A click while locked is ignored, on top of the button being disabled by UpdateLock.
  if (!IsUnlimitedModeLock()) {
    AfterFadeAction = afaHiddenObjectsMode;
  }
}

void TMainMenuScreen::ChangeProfileButtonClick(TGObject*) {
  ProfilesEnter();
  FChangeButton->MouseLeave();
}

void TMainMenuScreen::ProfilesNewButtonClick(TGObject*) {
  PlayerCreationEnter();
}

void TMainMenuScreen::ProfilesDeleteButtonClick(TGObject*) {
  PlayerDeletionEnter();
}

void TMainMenuScreen::ProfilesOkButtonClick(TGObject*) {
  ProfilesLeave();
}

// The slot number comes from the fifth character of the button's name: "Name3" gives '3' and slot
// 2. Names that are too short, digits outside 1 to CProfileSlots and empty slots select nothing.
void TMainMenuScreen::ProfilesPlayerButtonClick(TGObject* Sender) {
  const auto* Button = TryObjectCast<TGWidget>(Sender);
  if (!Button || !Button->Name().starts_with("Name") || Button->Name().size() < 5 || !GameData) {
    return;
  }
  const char Digit = Button->Name()[4];
  if (Digit < '1' || Digit > '0' + CProfileSlots) {
    return; // no slot number: nothing is selected
  }
  const auto Slot = static_cast<size_t>(Digit - '1');
  // The slot's own profile: with the hidden default profile skipped, slot n need not show
  // profile n - 1.
  if (FSlotPlayers[Slot] < 0) {
    return;
  }
  // The pop, select and push move the menu state to the newly chosen player, and the marker moves
  // to the clicked slot.
  PopMenuState();
  GameData->SelectPlayer(FSlotPlayers[Slot]);
  PushMenuState();
  for (size_t N = 0; N < FSlots.size(); ++N) {
    ShowSlotMarker(FSlots[N], N == Slot);
  }
  SetWelcomePlayer(CurrentName());
}

void TMainMenuScreen::ProfilesPlayerButtonDblClick(TGObject* Sender) {
  ProfilesPlayerButtonClick(Sender);
  // Selects the profile and then leaves the list. Leaving checks that the state is exactly
  // {mmsProfiles}.
  ProfilesOkButtonClick(Sender);
}

void TMainMenuScreen::ProfilesNewPlayerOkButtonClick(TGObject*) {
  if (CheckPlayerName(FEditBox->Data())) {
    PlayerNameLeave(false);
    // FShowDefaultProfile becomes true only after PlayerNameLeave, so profile creation still sees
    // it false and deletes the hidden default.
    FShowDefaultProfile = true;
  }
}

void TMainMenuScreen::ProfilesNewPlayerCancelButtonClick(TGObject*) {
  // Before exit the name cannot be cancelled, which matches the disabled Cancel button.
  if (!Has(mmsDefaultPlayerNameEnterBeforeExit)) {
    PlayerNameLeave(true);
  }
}

void TMainMenuScreen::ProfilesEditBoxKeyDown(char32_t& Key, bool& Allow) {
  // Reserved keys and characters outside the correct-character set are refused. The label exists
  // only if the template has it, and it changes only for keys of code 32 or more.
  Allow = !TGLangDictionary::IsReservedKey(Key) && IsCorrectChar(Key);
  // A character typed in vain says why; the next one taken clears it. Editing keys (Backspace,
  // Enter) are no characters of the name.
  if (auto* Refused = TryObjectCast<TGLabel>(FindWidget(CNameRefusedPath)); Refused && Key >= 32) {
    Refused->SetData(Allow ? std::string() : std::string(CNameRefusedText));
  }
}

// Deletes the current profile. Deleting a default profile hides default profiles from then on. If
// the list becomes empty, a blank, hidden default profile is made. The selection stays at the same
// index when a profile moved into it, and otherwise steps back one. With 3 profiles, deleting
// index 2 leaves 2 and selects index 1. Deleting the only profile creates the blank one and
// selects index 0.
void TMainMenuScreen::ProfilesDeletePlayerYesButtonClick(TGObject*) {
  const int32_t A = CurrentPlayerIndex();
  if (!Expect(PlayerCount() > 0 && A >= 0, "a current profile to delete")) {
    return;
  }
  if (Players()->Items(A)->DefaultProfile()) {
    FShowDefaultProfile = false;
  }
  PopMenuState();
  try {
    GameData->DeletePlayer(A);
    if (PlayerCount() == 0) {
      // The program always has a profile: a blank default one, which the list hides.
      GameData->CreateNewPlayer(CBlankProfileName);
      FShowDefaultProfile = false;
    }
  } catch (const std::exception& E) {
    ODS("%s: the profile cannot be deleted: %s", CUnit, E.what());
    ShowMessageBox(Title(), std::string("The profile cannot be deleted: ") + E.what(),
                   TMessageBoxKind::Error);
  }
  const int32_t Count = PlayerCount();
  if (A < Count) {
    GameData->SelectPlayer(A);
  } else if (A == Count && A > 0) {
    GameData->SelectPlayer(A - 1);
  }
  PushMenuState();
  PlayerDeletionLeave();
}

void TMainMenuScreen::ProfilesDeletePlayerNoButtonClick(TGObject*) {
  PlayerDeletionLeave();
}

void TMainMenuScreen::OptionsOkButtonClick(TGObject*) {
  // A failed save is logged, and the options close anyway.
  if (CurrentPlayer) {
    try {
      CurrentPlayer->SaveBriefInfo();
    } catch (const std::exception& E) {
      ODS("%s: the options cannot be saved: %s", CUnit, E.what());
    }
  }
  OptionsLeave();
}

void TMainMenuScreen::OnMusicBarButtonClick(TGObject* Sender) {
  StepVolume(Sender, FMusicLeft, FMusicRight, FMusicSlider, FMusicBar, true);
}

void TMainMenuScreen::OnMusicSliderMouseDown(int) {
  // The drag starts only when the press lies inside the slider itself.
  FMusicBarActive = FMusicSlider->ScreenRectContains(MousePos());
}

void TMainMenuScreen::OnMusicSliderMouseUp(int) {
  // Either slider's release ends both drags.
  FMusicBarActive = false;
  FSoundBarActive = false;
}

void TMainMenuScreen::OnSoundBarButtonClick(TGObject* Sender) {
  StepVolume(Sender, FSoundLeft, FSoundRight, FSoundSlider, FSoundBar, false);
}

void TMainMenuScreen::OnSoundSliderMouseDown(int) {
  FSoundBarActive = FSoundSlider->ScreenRectContains(MousePos());
}

void TMainMenuScreen::OnSoundSliderMouseUp(int) {
  FMusicBarActive = false;
  FSoundBarActive = false;
  // The new volume, heard.
  if (AD) {
    try {
      AD->PlaySfx(CSliderSfxURL);
    } catch (const std::exception& E) {
      ODS("%s: %s", CUnit, E.what());
    }
  }
}

void TMainMenuScreen::OnFullScreenCheckBoxClick(TGObject*) {
  if (CurrentPlayer) {
    // UpdateOptions sets the box and this setting again from the device on later frames.
    CurrentPlayer->SetFullScreen(FFullScreen->Checked());
  }
}

void TMainMenuScreen::OnWideScreenCheckBoxClick(TGObject*) {
  if (CurrentPlayer) {
    CurrentPlayer->SetWideScreen(FWideScreen->Checked());
  }
}

void TMainMenuScreen::CreditsButtonClick(TGObject*) {
  AfterFadeAction = afaCredits;
}

void TMainMenuScreen::QuitConfirmationYesButtonClick(TGObject*) {
  // With AppIsClosing still set, the next still frame's UpdateQuit goes on to the rename or to
  // Terminate.
  AppCanUnclose = false;
}

void TMainMenuScreen::QuitConfirmationNoButtonClick(TGObject*) {
  // Ends the close request, so UpdateQuit stops running, and returns to the main menu.
  AppIsClosing = false;
  QuitConfirmationLeave();
}
