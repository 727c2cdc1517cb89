/*
 * Types a dictionary text onto a black window. Each update adds game time, and every 0.1 s one
 * more whole letter of the UTF-8 text shows with a beep. Once the letter count passes the text's
 * length, the window hides itself. UpdateTree scales the time fed to Update.
 */
#include "Screens/Play/UBlackScreen.h"

#include "app/UGApp.h"
#include "audio/UGAudio.h"
#include "base/UGStrUtils.h"
#include "config/UConfigManager.h"
#include "object/UGClassBuilder.h"
#include "player/UPlayer.h"
#include "resources/UGLangDictionary.h"
#include "resources/UGResourceLibrary.h"
#include "widgets/UGLabel.h"

G_IMPLEMENT_CLASS(TBlackScreen)

namespace {

constexpr float CLetterTime = 0.1f;

// The bytes of the first Letters characters of UTF-8 Text (a letter is a whole code point, so
// an accented letter never shows half typed).
size_t BytesOfLetters(const std::string& Text, int32_t Letters) {
  size_t I = 0;
  // Counts lead bytes (those not of the form 10xxxxxx) and stops at the lead byte of letter number
  // Letters. For example, "aéb" with Letters 2 gives 3, the bytes of "aé". Asking for more letters
  // than the text has gives its full size.
  for (int32_t N = 0; I < Text.size(); ++I) {
    if ((static_cast<unsigned char>(Text[I]) & 0xC0) != 0x80 && N++ == Letters) {
      break;
    }
  }
  return I;
}

} // namespace

void TBlackScreen::AfterConstruction() {
  inherited::AfterConstruction();
  if (MainResourceLibrary()) {
    LoadFromRequiredTemplateFile("BlackScreen.win");
  }
  GetLabel("Label")->SetData("");
  FTimer = 0;
  FOldL = 0;
}

void TBlackScreen::Update(float DeltaTime) {
  inherited::Update(DeltaTime);
  FTimer += DeltaTime;
  const auto L = static_cast<int32_t>(FTimer / CLetterTime);
  // This acts only when a new step begins: an FTimer of 0.35 gives 3, so the third letter shows
  // once. The window hides one step after the last letter, and at once, after 0.1 s, for an empty
  // text.
  if (L > FOldL) {
    if (static_cast<int32_t>(UTF8Length(FText)) < L) {
      Hide();
    } else {
      GetLabel("Label")->SetData(FText.substr(0, BytesOfLetters(FText, L)));
      if (AD) {
        AD->PlaySfx("UI\\Beep.ogg", false);
      }
    }
  }
  FOldL = L;
}

void TBlackScreen::UpdateTree(float DeltaTime) {
  if (ConfigurationFlag("FastUpdate")) {
    DeltaTime *= 3;
  }
  // The factors multiply, so with both conditions met the time runs 15 times faster.
  if (CurrentPlayer && CurrentPlayer->Cheats() && App && App->GetKey(17) && App->GetKey(16)) {
    DeltaTime *= 5;
  }
  inherited::UpdateTree(DeltaTime);
}

void ShowBlackScreen(const std::string& Key) {
  TGObjectPtr<TBlackScreen> W(New<TBlackScreen>());
  W->SetText(LangDictionary().GetString(Key));
  W->ShowModal();
}
