/*
 * Drives one speech-bubble widget from requests. Show stores the wanted picture and text and flags
 * a change, and each Update moves the widget one step through a cycle. A steady, visible bubble
 * with nothing new counts its timer down and hides when the timer runs out. New content first
 * hides what is showing, is written into the widget's animation only once the widget is hidden and
 * steady, and is then shown with a fresh timer. The widget is watched for destruction, so the
 * bubble stops touching it once it is freed.
 */
#include "Screens/Play/UInfoBubble.h"

#include "animation/UGAnimation.h"
#include "animation/UGLivePicture.h"
#include "animation/UGLiveText.h"
#include "base/UGDebug.h"
#include "base/UGStrUtils.h"
#include "drawables/UGGraphic.h"
#include "drawables/UGSymbol.h"
#include "object/UGClassBuilder.h"
#include "resources/UGResourceLibrary.h"
#include "widgets/UGPicture.h"

G_IMPLEMENT_CLASS(TInfoBubble)

TInfoBubble::TInfoBubble(TGObject* AOwner, TGWidget* AWidget)
    : TGObject(AOwner)
    , FWidget(AWidget) {
  // The destroy notification lets OnWidgetDestroy clear FWidget, and from then on Update returns
  // at once.
  if (FWidget) {
    Subscribe(TGNotification(FWidget, &TGObject::NotifyDestroy),
              TGNotifyEvent(this, &TInfoBubble::OnWidgetDestroy));
  }
}

void TInfoBubble::Destroy() {
  if (FWidget) {
    // Dropping the subscription keeps the widget from calling back into this object after it is
    // gone.
    UnSubscribe(FWidget);
    FWidget = nullptr;
  }
  inherited::Destroy();
}

void TInfoBubble::OnWidgetDestroy(TGObject* Sender) {
  if (Sender == FWidget) {
    FWidget = nullptr;
  }
}

std::string TInfoBubble::ExpandLineBreaks(const std::string& Value) {
  return ReplaceAll(Value, "$ENTER$", "\r\n"); // a line break, not a dictionary key
}

void TInfoBubble::Show(const std::string& Gfx, const std::string& Value) {
  // The comparison is with the last requested content, not with what is shown. Asking twice for
  // the same piece is a review, which only keeps the bubble up longer.
  FIsReview = Gfx == FNextGfx && Value == FNextValue;
  FNextGfx = Gfx;
  FNextValue = Value;
  FIsChanged = true;
}

void TInfoBubble::Update(float DeltaTime) {
  if (!FWidget) {
    return;
  }
  const TGWidgetState State = FWidget->State();
  // The timer runs only while the bubble is visible and steady, so time spent in show or hide
  // effects does not count. Hide's zero timer makes the next steady update hide the bubble.
  if (!FIsChanged) {
    if (FWidget->Visible() && State == wsDefault) {
      FTimer -= DeltaTime;
      if (FTimer < 0) {
        FWidget->Hide();
      }
    }
    return;
  }
  if (FWidget->Visible() || State != wsDefault) {
    if (FIsReview) {
      // The same content stays up; a bubble on its way out comes back once it is gone (a
      // widget shows only from its steady state), through the branch below.
      if (State != wsHiding) {
        FIsChanged = false;
        FTimer = CShowTime;
      }
    } else if (State == wsDefault) {
      // New content waits until the old has left; a bubble still showing hides once steady.
      FWidget->Hide();
    }
    return;
  }
  // This is reached only when the bubble is hidden and steady: the content is swapped while
  // nothing shows, then shown for CShowTime (2 seconds).
  ApplyContent();
  FIsChanged = false;
  FTimer = CShowTime;
  FWidget->Show();
}

void TInfoBubble::ApplyContent() {
  auto* Picture = TryObjectCast<TGPicture>(FWidget);
  auto* Animation = Picture && Picture->Picture()
                        ? TryObjectCast<TGAnimation>(Picture->Picture()->Instance())
                        : nullptr;
  // The picture sits on channel 3, so the animation needs at least four channels. Otherwise
  // nothing is written, but Update still shows the bubble and consumes the change.
  if (!Animation || Animation->Count() <= CPictureChannel) {
    ODS("The museum's bubble \"%s\" has no animation with a text and a picture channel",
        FWidget->Name());
    return;
  }
  if (auto* Text = TryObjectCast<TGLiveText>(Animation->Channels(CTextChannel))) {
    Text->Data()->SetValue(0, TGVariant(ExpandLineBreaks(FNextValue)));
  }
  if (auto* Shot = TryObjectCast<TGLivePicture>(Animation->Channels(CPictureChannel))) {
    TGResourceLibrary* Library = MainResourceLibrary();
    // An empty name asks for no picture and is not logged. A name that gives no graphic is logged,
    // and in both cases the picture channel is set to no graphic.
    TGResource* Gfx = Library && !FNextGfx.empty()
                          ? Library->GetResourceEx(CGfxFolder + FNextGfx, false)
                          : nullptr;
    if (!FNextGfx.empty() && !TryObjectCast<TGGraphic>(Gfx)) {
      ODS("The museum's picture \"%s%s\" is missing", CGfxFolder, FNextGfx);
    }
    Shot->Gfx()->SetResValue(0, TryObjectCast<TGGraphic>(Gfx));
  }
  // Restarting the animation plays the new content from its beginning.
  Animation->SetElapsedTime(0);
}
