/*
 * Publishes SetAngryAvatar to the scripts; it makes the play screen's avatar angry for
 * CAngrySeconds, or only logs when there is no play screen.
 */
#include "Locations/Puzzles/UAngryAvatarLocation.h"

#include "base/UGDebug.h"
#include "object/UGClassBuilder.h"
#include "ports/UPlayScreen.h"

G_IMPLEMENT_CLASS(TAlaska_03a)

void TAlaska_03a::Publish(TGClassBuilder<TAlaska_03a>& B) {
  B.Method("SetAngryAvatar", &TAlaska_03a::SetAngryAvatar);
}

void TAlaska_03a::SetAngryAvatar() {
  IPlayScreen* Screen = PlayScreen();
  if (!Screen) {
    ODS("Location %s: no play screen to make the avatar angry on", ID);
    return;
  }
  Screen->SetAvatarAngry(CAngrySeconds);
}
