/*
 * Implements the player's screen interface by handing each request to the matching screen class.
 * It also registers the screen classes by name. Comics are built with the fading converted from
 * the script's integer and run modally. The map, credits and high scores are created by class,
 * shown and freed. The museum, briefing and stage completion go to static methods of their
 * screens, and MyShow's result is returned unchanged.
 */
#include "Screens/Menus/UProgramScreens.h"

#include "Screens/Menus/UComixScreen.h"
#include "Screens/Menus/UCreditsScreen.h"
#include "Screens/Menus/UHelpScreen.h"
#include "Screens/Menus/UHighScoresScreen.h"
#include "Screens/Menus/UMainMenuScreen.h"
#include "Screens/Menus/UMapScreen.h"
#include "Screens/Menus/UMapUnlimHOScreen.h"
#include "Screens/Menus/USplashScreen.h"
#include "Screens/Menus/UStageCompletionScreen.h"
#include "Screens/Play/UMuseumScreen.h"
#include "Screens/Play/UPDAMenuWindow.h"
#include "Screens/Play/UStartWindow.h"
#include "base/UGDebug.h"
#include "object/UGClass.h"
#include "widgets/UGWidget.h"

bool TProgramScreens::PlayComix(const std::string& URL, int Fading, bool AnyTimeClicks,
                                bool ShowSkip) {
  TGObjectPtr<TComixScreen> Comix(
      New<TComixScreen>(nullptr, TComixFading::FromScriptValue(Fading), URL));
  // Set before ShowModal, because both options change how the modal run behaves.
  if (!AnyTimeClicks) {
    Comix->DisableAnyTimeClicks();
  }
  if (!ShowSkip) {
    Comix->HideSkip();
  }
  Comix->ShowModal();
  // Read after the modal run ends.
  return !Comix->Skipped();
}

void TProgramScreens::PlayMapScreen() {
  TGWidget::CreateShowAndFree(TMapScreen::StaticClass());
}

void TProgramScreens::ShowMuseum() {
  TMuseumScreen::ShowMuseum();
}

void TProgramScreens::ShowCredits() {
  TGWidget::CreateShowAndFree(TCreditsScreen::StaticClass());
}

void TProgramScreens::ShowHighScores() {
  TGWidget::CreateShowAndFree(THighScoresScreen::StaticClass());
}

void TProgramScreens::PlayBriefing(const std::string& Text, const std::string& Avatar) {
  TPDAMenuWindow::ShowBriefing(Text, Avatar, false);
}

bool TProgramScreens::ShowStageCompletion(const std::string& ShowWidget, bool SkipAnim,
                                          const TSCSStats& Stats) {
  return TStageCompletionScreen::MyShow(ShowWidget, SkipAnim, Stats);
}

void RegisterScreenClasses() {
  // Every class the program opens by name, TMapUnlimHOScreen among them, is registered in one
  // call.
  RegisterClasses(
      {TMainMenuScreen::StaticClass(), TSplashScreen::StaticClass(), TComixScreen::StaticClass(),
       TCreditsScreen::StaticClass(), THelpScreen::StaticClass(), THighScoresScreen::StaticClass(),
       TStartWindow::StaticClass(), TMapScreen::StaticClass(), TMapUnlimHOScreen::StaticClass(),
       TMuseumScreen::StaticClass(), TPDAMenuWindow::StaticClass()});
}
