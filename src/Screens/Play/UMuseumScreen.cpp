/*
 * Builds the museum window, shows which pieces the player has placed in its three halls, and lets
 * a click on a piece put that piece's picture and text from the configuration into the shared
 * speech bubble. Buttons move between halls with waiting show and hide effects, and each move puts
 * the bubble away. When the museum is opened from the game, the location's looped sound gives way
 * to the museum's music, and Destroy restores it. The game state pushed at construction is popped
 * again in Destroy.
 */
#include "Screens/Play/UMuseumScreen.h"

#include "Screens/Play/UInfoBubble.h"
#include "Screens/Play/UPDAMenuWindow.h"
#include "app/UGApp.h"
#include "audio/UGAudio.h"
#include "base/UGDebug.h"
#include "base/UGStrUtils.h"
#include "locations/ULocation.h"
#include "media/UCollections.h"
#include "object/UGClassBuilder.h"
#include "player/UPlayer.h"
#include "resources/UGConfig.h"
#include "resources/UGResourceLibrary.h"
#include "widgets/UGPicture.h"
#include "xml/UGXMLNode.h"

#include <exception>

G_IMPLEMENT_CLASS(TMuseumScreen)

bool TMuseumScreen::CameFromGame = false;

namespace {

// The halls searched for placed pieces; GoToHall uses the same names to find the widgets to hide
// and show.
constexpr const char* CHalls[] = {"WestWing", "EastWing", "MainHall"};

TLocation* CurrentGameLocation() {
  return CurrentPlayer ? TryObjectCast<TLocation>(CurrentPlayer->CurrentLocation()) : nullptr;
}

} // namespace

void TMuseumScreen::ShowMuseum() {
  try {
    // An exception while creating or showing the museum is only logged and goes no further.
    CreateFadeAndFree(StaticClass(), false);
  } catch (const std::exception& E) {
    ODS("The museum cannot be shown: %s", std::string(E.what()));
  }
}

void TMuseumScreen::AfterConstruction() {
  inherited::AfterConstruction();
  if (CurrentPlayer) {
    CurrentPlayer->PushState(gsMuseumScreen);
    // The flag lets Destroy pop only a state that this screen pushed.
    FPushedState = true;
  }
  LoadTemplate();
  ShowCollectedItems();
  if (TGWidget* Bubble = FindWidget(CBubbleURL)) {
    Bubble->SetAllowMouse(true);
    Bubble->OnClick = TGNotifyEvent(this, &TMuseumScreen::OnBubbleClick);
  } else {
    ODS("The museum's window has no \"%s\": the pieces tell nothing", CBubbleURL);
  }
  AttachNavigation();
  if (CameFromGame) {
    StartMusic();
  }
  // The bubble is created even when its widget is missing; TInfoBubble then ignores every update.
  FInfoBubble = new TInfoBubble(this, FindWidget(CBubbleURL));
  TGResourceLibrary* Library = MainResourceLibrary();
  auto* Items =
      Library ? TryObjectCast<TGConfig>(Library->GetResourceEx(CItemsURL, false)) : nullptr;
  // The node belongs to the configuration resource and is held without ownership.
  FMuseumItemsXML = Items ? Items->XML() : nullptr;
  if (!FMuseumItemsXML) {
    ODS("The museum's pieces cannot be read: \"%s\" is missing", CItemsURL);
  }
  // This runs after FMuseumItemsXML is set because FindItem needs it to recognise pieces; without
  // the configuration no piece becomes clickable.
  AttachPieces(this, false);
}

void TMuseumScreen::LoadTemplate() {
  if (!LoadFromTemplateFile(CTemplateURL)) {
    ODS("The museum's window \"%s\" is missing or holds no window", CTemplateURL);
  }
}

void TMuseumScreen::ShowCollectedItems() {
  const TMuseumItems* Placed = CurrentPlayer ? CurrentPlayer->MuseumItems() : nullptr;
  for (const char* Hall : CHalls) {
    const TGWidget* W = FindWidget(Hall);
    if (!W) {
      continue;
    }
    for (TGWidget* Group : W->Children()) {
      // Only the children of groups whose names start with "Items" are pieces. Each piece is
      // visible only when the profile has placed it in the museum, and with no profile every piece
      // is hidden.
      if (!Group->Name().starts_with("Items")) {
        continue;
      }
      for (TGWidget* Piece : Group->Children()) {
        Piece->SetVisible(Placed && Placed->DoesInMuseum(Piece->Name()));
      }
    }
  }
}

void TMuseumScreen::AttachNavigation() {
  struct TLink {
    const char* Path;
    void (TMuseumScreen::*Handler)(TGObject*);
  };
  static constexpr TLink CLinks[] = {
      {"MainHall\\BtnExit", &TMuseumScreen::OnExitClick},
      {"MainHall\\BtnEastWing", &TMuseumScreen::OnEastWingClick},
      {"MainHall\\BtnEastWing2", &TMuseumScreen::OnEastWingClick},
      {"MainHall\\BtnWestWing", &TMuseumScreen::OnWestWingClick},
      {"MainHall\\BtnWestWing2", &TMuseumScreen::OnWestWingClick},
      {"EastWing\\BtnMainHall", &TMuseumScreen::OnMainHallClick},
      {"EastWing\\BtnMainHall2", &TMuseumScreen::OnMainHallClick},
      {"WestWing\\BtnMainHall", &TMuseumScreen::OnMainHallClick},
      {"WestWing\\BtnMainHall2", &TMuseumScreen::OnMainHallClick},
  };
  for (const TLink& Link : CLinks) {
    if (TGWidget* Button = FindWidget(Link.Path)) {
      Button->OnClick = TGNotifyEvent(this, Link.Handler);
    } else {
      ODS("The museum's window has no button \"%s\"", Link.Path);
    }
  }
}

void TMuseumScreen::AttachPieces(TGWidget* W, bool InPiece) {
  // Once a widget is a piece, every widget below it counts as inside one, so nested pictures are
  // clickable too and forward the click to their piece.
  InPiece = InPiece || FindItem(W->Name());
  if (InPiece) {
    if (auto* Picture = TryObjectCast<TGPicture>(W)) {
      Picture->SetHitTest(true);
      Picture->SetAllowMouse(true);
      Picture->OnClick = TGNotifyEvent(this, &TMuseumScreen::PieceClick);
    }
  }
  for (TGWidget* Child : W->Children()) {
    AttachPieces(Child, InPiece);
  }
}

const TGXMLNode* TMuseumScreen::FindItem(const std::string& ID) const {
  // With no configuration, or an empty name, nothing matches; IDs are compared without regard to
  // case.
  if (!FMuseumItemsXML || ID.empty()) {
    return nullptr;
  }
  TGXMLCollection* Items = FMuseumItemsXML->GetChilds("Item");
  for (int I = 0; I < Items->GetCount(); ++I) {
    const TGXMLNode* Item = Items->GetItem(I);
    if (SameText(Item->GetStrAttrDef("ID", ""), ID)) {
      return Item;
    }
  }
  return nullptr;
}

void TMuseumScreen::PieceClick(TGObject* Sender) {
  auto* W = TryObjectCast<TGWidget>(Sender);
  if (!W || !FInfoBubble) {
    return;
  }
  if (const TGXMLNode* Item = FindItem(W->Name())) {
    FInfoBubble->Show(Item->GetStrAttrDef("GfxURL", ""), Item->GetStrAttrDef("Value", ""));
    return;
  }
  // A picture inside a piece: the piece around it answers.
  if (TGWidget* Parent = W->Parent(); Parent && Parent->OnClick) {
    // For a picture inside a piece, the parent's handler is PieceClick again, so the call climbs
    // until a widget named after an item answers.
    Parent->OnClick(Parent);
  }
}

void TMuseumScreen::Update(float DeltaTime) {
  inherited::Update(DeltaTime);
  if (FInfoBubble) {
    FInfoBubble->Update(DeltaTime);
  }
  TPDAMenuWindow::AnswerQuitRequest();
  // AnswerQuitRequest may confirm a quit and clear AppCanUnclose; the museum then hides once it is
  // steady.
  if (!AppCanUnclose && Visible() && State() == wsDefault) {
    Hide();
  }
}

// --- Halls ------------------------------------------------------------------------------------

void TMuseumScreen::GoToHall(const char* From, const char* To) {
  // The bubble is put away before the halls change.
  OnBubbleClick(this);
  TGWidget* Leaving = FindWidget(From);
  TGWidget* Entering = FindWidget(To);
  if (!Leaving || !Entering) {
    // The message names the hall that was not found: From when the leaving hall is missing, else
    // To.
    ODS("The museum has no hall \"%s\"", std::string(Leaving ? To : From));
    return;
  }
  // Both halls use the wait-effect option, the leaving one hiding while the entering one shows.
  Leaving->Hide({hoWaitEffect});
  Entering->Show({soWaitEffect});
}

void TMuseumScreen::OnWestWingClick(TGObject*) {
  GoToHall("MainHall", "WestWing");
}

void TMuseumScreen::OnEastWingClick(TGObject*) {
  GoToHall("MainHall", "EastWing");
}

void TMuseumScreen::OnMainHallClick(TGObject* Sender) {
  auto* Button = TryObjectCast<TGWidget>(Sender);
  const TGWidget* Hall = Button ? Button->Parent() : nullptr;
  // The button's parent hall tells which wing is being left. Only a parent named "EastWing" counts
  // as the east wing; anything else, a missing parent included, is treated as "WestWing".
  GoToHall(Hall && SameText(Hall->Name(), "EastWing") ? "EastWing" : "WestWing", "MainHall");
}

void TMuseumScreen::OnExitClick(TGObject*) {
  FadeOut(false, true, nullptr);
}

void TMuseumScreen::OnBubbleClick(TGObject*) {
  if (FInfoBubble) {
    FInfoBubble->Hide();
  }
}

// --- Music ------------------------------------------------------------------------------------

void TMuseumScreen::StartMusic() {
  if (TLocation* L = CurrentGameLocation()) {
    // The location's looped effects stop so only the museum's music plays; StopMusic starts them
    // again.
    L->StopLoopedSfx();
  }
  if (!AD) {
    return;
  }
  try {
    // The music loops and fades in over CMusicFade, and a failure is only logged.
    AD->PlayMusicEx(CMusicURL, true, CMusicFade, 100, 0);
  } catch (const std::exception& E) {
    ODS("The museum's music cannot play: %s", std::string(E.what()));
  }
}

void TMuseumScreen::StopMusic() {
  // Only music that is still playing is faded out.
  if (AD && AD->CurrentMusicState() && !AD->CurrentMusicState()->IsStopped()) {
    AD->CurrentMusicState()->SlideVolumeAndStop(CMusicFade);
  }
  if (TLocation* L = CurrentGameLocation()) {
    L->StartLoopedSfx();
  }
}

void TMuseumScreen::Destroy() {
  if (CameFromGame) {
    StopMusic();
    // The next museum may be opened from the menus: it must not take the game's sound away.
    CameFromGame = false;
  }
  // The bubble is freed while the screen's widgets still exist, before the game state is popped
  // and the window is destroyed.
  FreeAndNil(FInfoBubble);
  if (FPushedState && CurrentPlayer) {
    CurrentPlayer->PopState(gsMuseumScreen);
  }
  inherited::Destroy();
}
