/*
 * A modal text window with an OK button. ShowTutorialWindow creates it, sets the text and runs
 * ShowModal; BtnOk hides it, which ends the loop, and the object pointer frees the window.
 */
#include "Screens/Play/UTutorialWindow.h"

#include "object/UGClassBuilder.h"
#include "resources/UGResourceLibrary.h"
#include "widgets/UGButton.h"
#include "widgets/UGLabel.h"

G_IMPLEMENT_CLASS(TTutorialWindow)

void TTutorialWindow::AfterConstruction() {
  inherited::AfterConstruction();
  // The template is loaded only when a resource library exists.
  if (MainResourceLibrary()) {
    LoadFromRequiredTemplateFile("TutorialWindow.win");
  }
  GetButton("BtnOk")->OnClick = TGNotifyEvent(this, &TTutorialWindow::OnOkClick);
}

void TTutorialWindow::SetText(const std::string& Text) {
  GetLabel("Text")->SetData(Text);
}

void TTutorialWindow::OnOkClick(TGObject* Sender) {
  (void)Sender;
  Hide();
}

void ShowTutorialWindow(const std::string& Text) {
  TGObjectPtr<TTutorialWindow> W(New<TTutorialWindow>());
  W->SetText(Text);
  W->ShowModal();
}
