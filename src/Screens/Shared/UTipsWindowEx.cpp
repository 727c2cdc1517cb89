/*
 * Tips window that a location opens for itself: its widgets live under "Background", construction
 * pushes the current player's tip state, and closing or destroying the window pops it exactly once
 * through LeaveTipState. The close button shows only with the last tip, and the first close click
 * hides and then destroys the window.
 */
#include "Screens/Shared/UTipsWindowEx.h"

#include "Screens/Shared/UCursorStates.h"
#include "app/UGApp.h"
#include "drawables/UGGraphic.h"
#include "object/UGClassBuilder.h"
#include "player/UPlayer.h"
#include "ports/UPlayScreen.h"
#include "resources/UGResourceLibrary.h"

G_IMPLEMENT_CLASS(TTipsWindowEx)

void TTipsWindowEx::AfterConstruction() {
  inherited::AfterConstruction();
  // Remembered so that the pop goes to the same player whose state was pushed.
  FPlayer = CurrentPlayer;
  if (FPlayer) {
    FPlayer->PushState(gsTip);
  }
  // With no tips yet the next button is hidden, so Close starts visible.
  UpdateNextState();
}

void TTipsWindowEx::Publish(TGClassBuilder<TTipsWindowEx>& B) {
  B.Method("OnClose", &TTipsWindowEx::OnCloseClick, {"Sender"});
}

void TTipsWindowEx::LoadWindow() {
  LoadFromTemplateFile("TipsWindowEx.win");
}

void TTipsWindowEx::UpdateNextState() {
  inherited::UpdateNextState();
  TGWidget* Next = FindWidget(NextURL());
  if (TGWidget* CloseButton = FindWidget(CloseURL())) {
    // A layout without a next button counts as always on the last tip.
    const bool Last = !Next || !Next->Visible();
    CloseButton->SetVisible(Last);
    CloseButton->SetEnabled(Last);
  }
}

void TTipsWindowEx::OnCloseClick(TGObject* Sender) {
  (void)Sender;
  if (FClosing) {
    return; // a second click while the window fades out
  }
  if (State() == wsShowing) {
    return; // the window cannot hide while it still appears: the click would close nothing
  }
  FClosing = true;
  DeactivateItem();
  LeaveTipState();
  Hide(TGHideOptions{1u << hoDestroyAfterHide});
}

void TTipsWindowEx::LeaveTipState() {
  // The state is popped only if that player is still current; clearing FPlayer stops Destroy from
  // popping it a second time after a close.
  if (FPlayer && FPlayer == CurrentPlayer) {
    FPlayer->PopState(gsTip);
  }
  FPlayer = nullptr;
}

void TTipsWindowEx::Update(float DeltaTime) {
  inherited::Update(DeltaTime);
  // The window is the player's only business while it is open: the pointer everywhere.
  if (IPlayScreen* Screen = PlayScreen()) {
    Screen->ShowPointerCursor();
  }
  TGResourceLibrary* Library = MainResourceLibrary();
  auto* Pointer =
      Library
          ? TryObjectCast<TGGraphic>(Library->GetResourceEx(TPointerCursorState::CGfxURL, false))
          : nullptr;
  // The cursor is set only when it differs from the one already in use.
  if (Pointer && Cursor() != Pointer) {
    SetCursor(Pointer);
  }
}

void TTipsWindowEx::Destroy() {
  LeaveTipState();
  inherited::Destroy();
}
