/*
 * Implements the help screen. It copies its window file with the shared fade speed and wires the
 * back button to fade the screen out. Each frame it closes the screen once the program is asked to
 * quit, and it pauses and resumes all audio as the program leaves and regains the foreground.
 */
#include "Screens/Menus/UHelpScreen.h"

#include "Screens/Menus/UInfoScreenSupport.h"
#include "Screens/Shared/URequiredWidgets.h"
#include "audio/UGAudio.h"
#include "object/UGClassBuilder.h"

G_IMPLEMENT_CLASS(THelpScreen)

void THelpScreen::AfterConstruction() {
  inherited::AfterConstruction();
  InfoScreen::LoadTemplate(*this, CTemplateURL);
  GetRequiredWidget(this, DeclaredWidget<TGWidget>(CTemplateURL, CBackURL))->OnMouseDown =
      TGMouseEvent(this, &THelpScreen::OnBackMouseDown);
}

void THelpScreen::Update(float DeltaTime) {
  inherited::Update(DeltaTime);
  InfoScreen::CloseWhenQuitting(*this);
}

void THelpScreen::ApplicationActivate() {
  inherited::ApplicationActivate();
  if (AD) {
    AD->SetPaused(false);
  }
}

void THelpScreen::ApplicationDeactivate() {
  inherited::ApplicationDeactivate();
  if (AD) {
    AD->SetPaused(true);
  }
}

void THelpScreen::OnBackMouseDown(int Button) {
  (void)Button;
  InfoScreen::Close(*this);
}
