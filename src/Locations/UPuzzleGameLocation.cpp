/*
 * Implements the interactive state of puzzle locations and the puzzle location itself. The state
 * finds its location at construction, through its flow channel's flow control, and hands mouse
 * presses and releases to it. It stops forwarding once the location is destroyed. The location
 * gives its main channel such a state and publishes DoHint and PuzzleSolved to scripts.
 */
#include "Locations/UPuzzleGameLocation.h"

#include "flow/UFlowChannel.h"
#include "flow/UFlowControl.h"
#include "object/UGClassBuilder.h"

G_IMPLEMENT_CLASS(TCommonPuzzleGameState)
G_IMPLEMENT_CLASS(TPuzzleGameLocation)

TCommonPuzzleGameState::TCommonPuzzleGameState(TGObject* AOwnerChannel)
    : TCommonGameState(AOwnerChannel) {
  TBaseFlowChannel* Channel = FlowChannel();
  // The location is the owner of the channel's flow control; with no channel or no flow control
  // the state has no location and forwards nothing.
  FLocation = Channel && Channel->FlowControl() ? Channel->FlowControl()->Owner() : nullptr;
  if (FLocation) {
    // OnLocationDestroyed then clears the pointer when the location is destroyed, so later mouse
    // events are not sent to a freed location.
    Subscribe(TGNotification(FLocation, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TCommonPuzzleGameState::OnLocationDestroyed));
  }
}

void TCommonPuzzleGameState::Destroy() {
  if (FLocation) {
    // Unsubscribing first means a location destroyed later does not notify this destroyed state.
    UnSubscribe(FLocation);
    FLocation = nullptr;
  }
  inherited::Destroy();
}

void TCommonPuzzleGameState::OnLocationDestroyed(TGObject* Sender) {
  if (Sender == FLocation) {
    FLocation = nullptr;
  }
}

void TCommonPuzzleGameState::WindowMouseDown(const TGMouseInput& Mouse) {
  // Presses get the common handling before the location's; WindowMouseUp hands releases only to
  // the location.
  TCommonGameState::WindowMouseDown(Mouse);
  if (FLocation) {
    FLocation->MouseDown(Mouse);
  }
}

void TCommonPuzzleGameState::WindowMouseUp(const TGMouseInput& Mouse) {
  if (FLocation) {
    FLocation->MouseUp(Mouse);
  }
}

void TPuzzleGameLocation::Publish(TGClassBuilder<TPuzzleGameLocation>& B) {
  B.Method("DoHint", &TPuzzleGameLocation::DoHint)
      .Method("PuzzleSolved", &TPuzzleGameLocation::PuzzleSolved);
}

void TPuzzleGameLocation::FillMainChannel() {
  new TCommonPuzzleGameState(MC());
}
