/*
 * Keeps a queue of tip picture URLs, each paired with an owned TTipItem that holds its user data
 * and its activate and deactivate procedures, and shows the first tip in the layout's text
 * picture. Push and Replace add tips. The next button runs the head's deactivate procedure and
 * drops it. Update runs the head's activate procedure once and sets its picture each frame while
 * the game is in the game or tip state. UpdateNextState shows the next button only while two or
 * more tips wait, and the URL methods and LoadWindow are virtual so a subclass can use another
 * layout.
 */
#include "Screens/Shared/UTipsWindow.h"

#include "app/UGApp.h"
#include "drawables/UGGraphic.h"
#include "object/UGClassBuilder.h"
#include "player/UPlayer.h"
#include "ports/UPlayScreen.h"
#include "resources/UGResourceLibrary.h"
#include "widgets/UGButton.h"
#include "widgets/UGPicture.h"

G_IMPLEMENT_CLASS(TTipItem)
G_IMPLEMENT_CLASS(TTipsWindow)

namespace {

// Handed to the list in AfterConstruction as the way it frees the TTipItem objects it owns.
void FreeTip(TGObject* Obj) {
  Obj->Free();
}

// With no current player the state counts as gsGame, so tips run before a profile is loaded; gsTip
// is accepted so a window that pushed the tip state still advances its own tips.
bool TipsRun() {
  const TGameState S = CurrentPlayer ? CurrentPlayer->GameState() : gsGame;
  return S == gsGame || S == gsTip;
}

} // namespace

void TTipsWindow::AfterConstruction() {
  inherited::AfterConstruction();
  // Set before any tip is pushed, so every item added later is owned by its line.
  FLines.SetOwnsObjects(&FreeTip);
  LoadWindow();
  // The buttons are looked up after LoadWindow because FindWidget searches the loaded layout; a
  // layout without them leaves the tips to scripts.
  if (auto* Next = TryObjectCast<TGButton>(FindWidget(NextURL()))) {
    Next->OnClick = TGNotifyEvent(this, &TTipsWindow::OnNextClick);
  }
  // A layout may give the player a button of its own to put the tips away.
  if (auto* CloseButton = TryObjectCast<TGButton>(FindWidget(CloseURL()))) {
    CloseButton->OnClick = TGNotifyEvent(this, &TTipsWindow::OnCloseClick);
  }
}

void TTipsWindow::OnCloseClick(TGObject* Sender) {
  (void)Sender;
  Close();
}

void TTipsWindow::Publish(TGClassBuilder<TTipsWindow>& B) {
  // Scripts reach Push through PushTip, which passes no procedures, so tips pushed by script never
  // activate or deactivate anything.
  B.Method("Push", &TTipsWindow::PushTip, {"AText", "AUserData"})
      .Method("Replace", &TTipsWindow::Replace, {"AText", "AUserData"})
      .Method("Clear", &TTipsWindow::Clear)
      .Method("Close", &TTipsWindow::Close)
      .Method("DeactivateItem", &TTipsWindow::DeactivateItem)
      .Property("Count", &TTipsWindow::Count);
}

void TTipsWindow::Destroy() {
  // The owned items are freed while the window is still whole.
  FLines.Clear();
  inherited::Destroy();
}

void TTipsWindow::LoadWindow() {
  LoadFromTemplateFile("TipsWindow.win");
}

void TTipsWindow::Push(const std::string& AText, int32_t AUserData,
                       const TGNotifyEvent& AActivateProc, const TGNotifyEvent& ADeactivateProc) {
  auto* Item = new TTipItem();
  Item->Data = AUserData;
  Item->ActivateProc = AActivateProc;
  Item->DeactivateProc = ADeactivateProc;
  FLines.AddObject(AText, Item);
  UpdateNextState();
}

// Clear hides the next button first, and Push then recomputes it, so the new tip is shown alone as
// the head.
void TTipsWindow::Replace(const std::string& AText, int32_t AUserData) {
  Clear();
  Push(AText, AUserData);
}

void TTipsWindow::Clear() {
  FLines.Clear();
  if (TGWidget* Next = FindWidget(NextURL())) {
    Next->SetVisible(false);
  }
}

void TTipsWindow::DeactivateItem() {
  // Only the head is told; it stays in the queue and its Activated flag is unchanged.
  if (FLines.Count() > 0 && Item(0)->DeactivateProc) {
    Item(0)->DeactivateProc(this);
  }
}

// The procedure runs before the delete, so it still sees its own item as Item(0); for example,
// three tips become two with the next button still shown, and then one with it hidden.
void TTipsWindow::OnNextClick(TGObject* Sender) {
  (void)Sender;
  DeactivateItem();
  if (FLines.Count() > 0) {
    FLines.Delete(0);
  }
  UpdateNextState();
}

void TTipsWindow::UpdateNextState() {
  if (TGWidget* Next = FindWidget(NextURL())) {
    // Example: Count 2 shows and enables the button, Count 1 or 0 hides it, so the last tip has no
    // next.
    Next->SetVisible(FLines.Count() > 1);
    Next->SetEnabled(FLines.Count() > 1);
  }
}

void TTipsWindow::Close() {
  // OnClose hears of the close before the hide begins.
  if (OnClose) {
    OnClose(this);
  }
  Hide(TGHideOptions{1u << hoWaitEffect});
}

void TTipsWindow::Update(float DeltaTime) {
  inherited::Update(DeltaTime);
  // Nothing activates or changes picture in other game states or with an empty queue.
  if (!TipsRun() || FLines.Count() == 0) {
    return;
  }
  TTipItem* First = Item(0);
  // Activated makes the procedure run only on the first frame the item is the head.
  if (!First->Activated && First->ActivateProc) {
    First->Activated = true;
    First->ActivateProc(this);
  }
  TGResourceLibrary* Library = MainResourceLibrary();
  auto* Picture = TryObjectCast<TGPicture>(FindWidget(TextURL()));
  // Count is tested again because ActivateProc may have emptied the queue; a picture URL that
  // names no graphic leaves the previous picture shown.
  if (Picture && Library && FLines.Count() > 0) {
    if (auto* G = TryObjectCast<TGGraphic>(Library->GetResourceEx(FLines[0], false))) {
      Picture->SetGfx(G);
    }
  }
  // A quit request is confirmed here as on the play screen.
  if (IPlayScreen* Screen = PlayScreen()) {
    Screen->AnswerQuitRequest();
  }
}
