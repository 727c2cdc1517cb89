/*
 * Keeps the avatar picture on the panel in step with a mood and a blink countdown.
 * SetAvatarTypeTimed sets a mood with a lifetime, and Update, fed milliseconds, counts it down and
 * falls back to the normal face. While the face is normal, a second countdown triggers a short
 * blink, which is itself a timed mood. Every change ends in ShowPicture, which loads the mood's
 * picture from the folder set by SetAvatarURL into the avatar widget.
 */
#include "Screens/Play/UGameScreenAvatarHelper.h"

#include "base/UGDebug.h"
#include "base/UGRandom.h"
#include "drawables/UGGraphic.h"
#include "object/UGClassBuilder.h"
#include "resources/UGResourceLibrary.h"
#include "widgets/UGPicture.h"
#include "widgets/UGWindow.h"

G_IMPLEMENT_CLASS(TGameScreenAvatarHelper)

namespace {

constexpr float CBlinkSeconds = 0.5f;
constexpr const char* CAvatarWidget = "GameInterface\\AvatarVessa";

} // namespace

// The first blink also waits a random delay, so it does not come the moment the screen opens.
TGameScreenAvatarHelper::TGameScreenAvatarHelper(TGObject* AOwner, TGWindow* AGameScreen)
    : TGObject(AOwner)
    , FGameScreen(AGameScreen)
    , FBlinkTimer(NextBlink()) {}

void TGameScreenAvatarHelper::Publish(TGClassBuilder<TGameScreenAvatarHelper>& B) {
  B.Property("AvatarURL", &TGameScreenAvatarHelper::AvatarURL,
             &TGameScreenAvatarHelper::SetAvatarURL);
}

// Between 5 and 20 seconds, from the program's generator.
float TGameScreenAvatarHelper::NextBlink() {
  // For example, Random returning 7500 gives 5 + 7.5 = 12.5 seconds to the next blink.
  return 5.0f + static_cast<float>(Random(15000)) / 1000.0f;
}

// atNormal and any value not listed fall to the still picture.
std::string TGameScreenAvatarHelper::PictureURL(const std::string& Folder, TAvatarTypes Type) {
  switch (Type) {
  case atAngry:
    return Folder + "\\Angry\\Angry.ani";
  case atHappy:
    return Folder + "\\Happy\\Happy.ani";
  case atBlink:
    return Folder + "\\Blink\\Blink.ani";
  case atBreath:
    return Folder + "\\Breath\\Breath.ani";
  default:
    return Folder + "\\Avatar.png";
  }
}

void TGameScreenAvatarHelper::SetAvatarURL(const std::string& Value) {
  FAvatarURL = Value;
  ShowPicture();
}

void TGameScreenAvatarHelper::SetAvatarTypeTimed(TAvatarTypes Type, float Seconds) {
  FAvatarType = Type;
  FTimer = Seconds;
  ShowPicture();
}

// A 16 ms frame takes 0.016 s off, so a 0.5 s blink ends after about 32 such frames.
void TGameScreenAvatarHelper::Update(int32_t IntInterval) {
  const float Seconds = static_cast<float>(IntInterval) / 1000.0f;
  if (FTimer > 0) {
    FTimer -= Seconds;
    if (FTimer <= 0) {
      FTimer = 0;
      FAvatarType = atNormal;
      ShowPicture();
    }
  }
  // The blink countdown runs only on the normal face, so it pauses during a blink and during angry
  // or happy moods.
  if (FAvatarType == atNormal) {
    FBlinkTimer -= Seconds;
    if (FBlinkTimer <= 0) {
      FBlinkTimer = NextBlink();
      SetAvatarTypeTimed(atBlink, CBlinkSeconds);
    }
  }
}

void TGameScreenAvatarHelper::ShowPicture() {
  auto* Picture =
      FGameScreen ? TryObjectCast<TGPicture>(FGameScreen->FindWidget(CAvatarWidget)) : nullptr;
  TGResourceLibrary* Library = MainResourceLibrary();
  // Nothing is drawn until a folder has been set.
  if (!Picture || !Library || FAvatarURL.empty()) {
    return;
  }
  // A mood without its picture keeps the face shown.
  if (auto* G = TryObjectCast<TGGraphic>(
          Library->GetResourceEx(PictureURL(FAvatarURL, FAvatarType), false))) {
    Picture->SetGfx(G);
  }
}
