/*
 * Runs one location as it plays inside a framed window, with a small play screen of its own
 * standing in for the real one. OpenFrom loads the location, installs TLocationViewScreen as the
 * play screen, registers the scripting objects and activates the location. Close undoes this: it
 * returns every object taken out to the location before freeing it, then restores the previous
 * play screen. Each frame UpdateTree lands queued flights, runs scripts of said lines, advances
 * the location by whole milliseconds and re-outlines the object under the mouse, then opens a
 * requested location and reacts to watched file changes. Mouse and key input reach the front state
 * of the main flow channel through PointAt, ClickAt and ReleaseAt.
 */
#include "Screens/Shared/ULocationView.h"

#include "base/UGDebug.h"
#include "base/UGError.h"
#include "base/UGStrUtils.h"
#include "drawables/UGSprite.h"
#include "drawables/UGSymbol.h"
#include "flow/UFlowChannel.h"
#include "flow/UFlowState.h"
#include "graphics/UGGraphicsDevice.h"
#include "inventory/UInventory.h"
#include "io/UGNativeFileSystem.h"
#include "locations/UBaseLocation.h"
#include "locations/ULocation.h"
#include "locations/ULocationLoader.h"
#include "media/UMusicManager.h"
#include "media/UPlayList.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectBehavior.h"
#include "objects/UGameObjectCollection.h"
#include "platform/UDirectoryWatcher.h"
#include "player/UPlayer.h"
#include "ports/UPlayScreen.h"
#include "resources/UGLangDictionary.h"
#include "resources/UGResourceLibrary.h"
#include "script/UScriptLines.h"
#include "script/UScriptProcessor.h"
#include "text/UGFont.h"
#include "text/UGText.h"
#include "widgets/UGPicture.h"
#include "widgets/UGWindow.h"
#include "widgets/UGWindowHost.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <cmath>
#include <utility>

G_IMPLEMENT_CLASS(TLocationView)

namespace {

// When the library has no font under this name, FStatus stays null and no status line is drawn.
constexpr const char* CStatusFontURL = "Text.fnt";
// Pixel height of the band at the bottom of the window; DrawStatus places the text 4 pixels below
// its top.
constexpr float CStatusHeight = 26;
// The held object is drawn at most this large beside the mouse.
constexpr float CHeldSize = 64;
// KeyDown compares this directly with the key value and consumes it, so the front state never
// hears this key.
constexpr uint16_t CKeyNextTool = 'T';

// The front state of the location's main channel, or none while the channel is empty.
TBaseFlowState* FrontState(const TBaseLocation* L) {
  TFlowChannel* Main = L ? L->MC() : nullptr;
  // Peek is reached only on a non-empty channel; a null location or a location without a main
  // channel also gives null.
  return Main && !Main->Empty() ? Main->Peek() : nullptr;
}

TGameObject* HeldObject() {
  // The cursor counts as held only while the player says it holds an object; with no current
  // player nothing is held.
  return CurrentPlayer && CurrentPlayer->HoldsObject() ? CurrentPlayer->Cursor() : nullptr;
}

// Bit mask with both the items and the tools bits set, so Close empties both inventory lists at
// once.
constexpr TInventoryFlags CAllLists{(1u << ifItems) | (1u << ifTools)};

// A line of the list of things to find, as the panel words it: the clue of the group's first
// object, else its caption, with the count of those still to find when more than one is left.
std::string GroupText(const TBaseItemArray* Group, bool ShowCount) {
  // StatusText passes only groups with objects not yet taken, so the group has a first item.
  const TGameObject* First = Group->ItemByIndex(0);
  const std::string& Key = !First->Clue().empty() ? First->Clue() : First->Caption();
  // Falls back from clue to caption, and looks the chosen key up in the language dictionary; when
  // both are empty the raw ID is shown untranslated.
  std::string Text = Key.empty() ? First->ID() : LangDictionary().GetString(Key);
  // A group of 3 with 2 still to find gives "text (2)"; with 1 left, or with ShowCount false, no
  // count is added.
  if (ShowCount && Group->Count() > 1 && Group->NotTakenCount() > 1) {
    Text = Format("%s (%d)", {Text, int64_t{Group->NotTakenCount()}});
  }
  return Text;
}

} // namespace

// What scripts reach as "GameScreen" while the view is open.
class TLocationViewScripting : public TGObject {
  G_CLASS(TLocationViewScripting, TGObject)
  explicit TLocationViewScripting(TGObject* AOwner = nullptr)
      : TGObject(AOwner) {}

  // Set by the view's constructor; while null every forwarded call does nothing.
  IPlayScreen* Screen = nullptr;

  void FadeToLocation(const std::string& URL) {
    if (Screen) {
      Screen->FadeToLocation(URL);
    }
  }
  void ResetCursor(bool ReturnToInventory) {
    if (Screen) {
      Screen->ResetCursor(ReturnToInventory);
    }
  }
  // Only logged: the view stays open and the location keeps playing.
  void GameOver() { ODS("The game is over"); }
  // The view shows no speech bubbles: an anchor is only noted.
  void RegisterSpeechPosition(const std::string& ID, float X, float Y, int32_t Orientation) {
    ODS("Speech position %s at (%g, %g), orientation %d", ID, X, Y, Orientation);
  }

  // The names and parameter names scripts use to call these methods.
  static void Publish(TGClassBuilder<TLocationViewScripting>& B) {
    B.Method("FadeToLocation", &TLocationViewScripting::FadeToLocation, {"URL"})
        .Method("ResetCursor", &TLocationViewScripting::ResetCursor, {"ReturnToInventory"})
        .Method("GameOver", &TLocationViewScripting::GameOver)
        .Method("RegisterSpeechPosition", &TLocationViewScripting::RegisterSpeechPosition,
                {"ID", "X", "Y", "Orientation"});
  }
};

G_IMPLEMENT_CLASS(TLocationViewScripting)

// What scripts reach as "Tips" while the view is open: the tips queued are counted and noted,
// none is shown.
class TLocationViewTips : public TGObject {
  G_CLASS(TLocationViewTips, TGObject)
  explicit TLocationViewTips(TGObject* AOwner = nullptr)
      : TGObject(AOwner) {}

  // Counts pushes since the last Clear; Replace therefore leaves it at 1.
  int32_t Queued = 0;
  bool Shown = false;

  void Push(const std::string& AText, int32_t AUserData) {
    ODS("Tip %s (%d)", AText, AUserData);
    ++Queued;
  }
  void Replace(const std::string& AText, int32_t AUserData) {
    Clear();
    Push(AText, AUserData);
  }
  void Clear() { Queued = 0; }
  // Only hides: the queued count is kept.
  void Close() { Shown = false; }
  int32_t Count() const { return Queued; }
  bool Visible() const { return Shown; }
  void SetVisible(bool Value) { Shown = Value; }

  static void Publish(TGClassBuilder<TLocationViewTips>& B) {
    B.Method("Push", &TLocationViewTips::Push, {"AText", "AUserData"})
        .Method("Replace", &TLocationViewTips::Replace, {"AText", "AUserData"})
        .Method("Clear", &TLocationViewTips::Clear)
        .Method("Close", &TLocationViewTips::Close)
        .Property("Count", &TLocationViewTips::Count)
        .Property("Visible", &TLocationViewTips::Visible, &TLocationViewTips::SetVisible);
  }
};

G_IMPLEMENT_CLASS(TLocationViewTips)

// The play screen's part for the view alone: no panel, no flights, no score. Flights land in
// the next frame, as a flight of no length would.
class TLocationViewScreen : public IPlayScreen {
public:
  // The view owns this object through a unique_ptr, so the reference stays valid for the object's
  // whole life.
  explicit TLocationViewScreen(TLocationView& AView)
      : FView(AView) {}

  // True only while Close runs; it stops MoveToInventory from putting a picked tool into the hand
  // during unloading.
  bool Unloading = false;
  // Picked objects in the order they landed; they stay in the game-object collector.
  std::vector<TGameObject*> Taken;

  void LandFlights() {
    // Moving the list out first lets an OnFinish or MoveToInventory queue new flights without
    // invalidating this loop; those land in the next frame.
    std::vector<TFlight> Landing = std::move(FFlights);
    FFlights.clear();
    for (TFlight& F : Landing) {
      // A flight with a finish handler leaves the object's fate to the handler; without one it
      // goes to the inventory.
      if (F.OnFinish) {
        F.OnFinish(F.Object);
      } else {
        MoveToInventory(F.Object);
      }
    }
  }
  // The scripts of lines said since the last frame: every line is over as soon as it is said.
  void RunSaidScripts() {
    // As with flights, a script that says new lines queues them for the next frame instead of
    // extending this loop.
    std::vector<std::string> Scripts = std::move(FSaidScripts);
    FSaidScripts.clear();
    for (const std::string& S : Scripts) {
      RunScript(S);
    }
  }
  // Every object taken out goes back into the location, so that freeing it frees them too.
  void ReturnTakenObjects() {
    TBaseLocation* L = Location();
    for (TGameObject* Obj : FOut) {
      // The IndexOf check keeps an object that is already back from being added twice.
      if (L && L->Objects()->IndexOf(Obj) < 0) {
        L->AddGameObject(Obj);
      }
    }
    // All per-location state is dropped, so the next location starts with no flights, picks or
    // hints.
    FOut.clear();
    FFlights.clear();
    FSaidScripts.clear();
    Taken.clear();
    FHints = 0;
  }
  // A click on the next picked tool, as on the tools drawer: its inventory behaviour takes it.
  void HoldNextTool() {
    // Tools are gathered in the order they were picked.
    std::vector<TGameObject*> Tools;
    for (TGameObject* Obj : Taken) {
      if (Obj->IsTool()) {
        Tools.push_back(Obj);
      }
    }
    TBaseFlowState* Front = FrontState(Location());
    if (Tools.empty() || !Front) {
      return;
    }
    auto Held = std::find(Tools.begin(), Tools.end(), HeldObject());
    // With Tools [A, B, C]: holding B gives C, holding C wraps to A, and holding nothing or an
    // object not among them gives A.
    TGameObject* Next = Held == Tools.end() || Held + 1 == Tools.end() ? Tools.front() : Held[1];
    // When the only picked tool is already held, nothing is clicked.
    if (Next != HeldObject()) {
      Front->GameObjectInventoryMouseDown(Next, mbLeft);
    }
  }

  void ShowGameInterface() override {}
  // The tool in hand goes back to the tools (it stays among the picked ones either way).
  void ResetCursor(bool ReturnToInventory) override {
    // Read before clearing the cursor, because HeldObject reads the cursor.
    TGameObject* Held = HeldObject();
    if (CurrentPlayer) {
      CurrentPlayer->SetCursor(nullptr);
      if (Held && ReturnToInventory) {
        CurrentPlayer->Inventory()->Add(Held, true);
      }
    }
  }
  void AssignToCursor(TGameObject* AObject) override {
    // Whatever was held goes back to the inventory first; then the object leaves the location and
    // the inventory and becomes the cursor.
    ResetCursor(true);
    TakeOut(AObject);
    if (CurrentPlayer) {
      CurrentPlayer->Inventory()->Remove(AObject);
      CurrentPlayer->SetCursor(AObject);
    }
  }
  bool FlyToInventoryEx(TGameObject* AObject, const TFlightFinishEvent& AOnFinish) override {
    TBaseLocation* L = Location();
    // Without an object or a location nothing is queued and false is returned.
    if (!AObject || !L) {
      return false;
    }
    // The location hears of the pick now; the object lands when LandFlights runs at the next
    // frame.
    L->BeforeObjectPick(AObject->ID());
    FFlights.push_back({AObject, AOnFinish});
    AObject->SetTakingCount(AObject->TakingCount() + 1);
    TakeOut(AObject);
    return true;
  }
  // The steps run in order: taking count, BeforeObjectPick, removal from the location, the Taken
  // record, the inventory, then AfterObjectPick.
  void MoveToInventory(TGameObject* AObject) override {
    TBaseLocation* L = Location();
    AObject->SetTakingCount(AObject->TakingCount() + 1);
    if (L) {
      L->BeforeObjectPick(AObject->ID());
    }
    TakeOut(AObject);
    // An object picked twice is recorded once, so the found count does not grow.
    if (std::find(Taken.begin(), Taken.end(), AObject) == Taken.end()) {
      Taken.push_back(AObject);
    }
    if (CurrentPlayer) {
      CurrentPlayer->Inventory()->Add(AObject, true);
    }
    ODS("Found %s (%d found)", AObject->ID(), static_cast<int>(Taken.size()));
    if (L) {
      // Called after the removal, so the count of items left on the page no longer includes this
      // object.
      L->AfterObjectPick(AObject->ID(), L->PageItemsLeft());
    }
    // No tools drawer to click: a picked tool goes straight into the hand.
    TBaseFlowState* Front = FrontState(Location());
    // A tool goes into the hand only when the hand is empty and the location is not being
    // unloaded.
    if (AObject->IsTool() && !HeldObject() && Front && !Unloading) {
      Front->GameObjectInventoryMouseDown(AObject, mbLeft);
    }
  }
  // Unlike FlyToInventoryEx, this queues the flight without telling the location of a pick or
  // raising the taking count.
  bool PushFlight(TGameObject* AObject, const TFlightFinishEvent& AOnFinish) override {
    if (!AObject) {
      return false;
    }
    TakeOut(AObject);
    FFlights.push_back({AObject, AOnFinish});
    return true;
  }
  bool IsFlying(const TGameObject* AObject) const override {
    return std::any_of(FFlights.begin(), FFlights.end(),
                       [AObject](const TFlight& F) { return F.Object == AObject; });
  }
  void GameObjectMouseDown(TGameObject* AObject, int Button) override {
    if (TBaseFlowState* Front = FrontState(Location()); Front && AObject) {
      Front->GameObjectMouseDown(AObject, Button);
    }
  }
  int HintCount() const override { return FHints; }
  // Kept between 0 and 99: 150 becomes 99 and -3 becomes 0.
  void SetHintCount(int Value) override { FHints = std::clamp(Value, 0, 99); }
  void Say(const std::string& Position, const std::string& Text,
           const std::string& Script) override {
    ODS("%s: %s", Position, LangDictionary().GetString(Text));
    // An empty script queues nothing; otherwise RunSaidScripts runs it at the next frame.
    if (!Script.empty()) {
      FSaidScripts.push_back(Script);
    }
  }
  // Always false, since every line is over as soon as it is said.
  bool SpeechPending() const override { return false; }
  void UpdateCurrentItemsPage(bool AutoIncPageIndex, bool AWaitEffect) override {
    (void)AWaitEffect;
    TBaseLocation* L = Location();
    if (!L) {
      return;
    }
    TLocationItemsDistribution* Pages = L->ItemsDistribution();
    TLocationItemsPage* Page = Pages->CurrentPage();
    // A null current page counts as not frozen, so the index still advances; from index 0 it moves
    // to 1.
    if (AutoIncPageIndex && !(Page && Page->Frozen)) {
      Pages->SetCurrentPageIndex(Pages->CurrentPageIndex() + 1);
    }
    Page = Pages->CurrentPage();
    if (!Page) {
      return;
    }
    // The objects listed now take the mouse, unless something hides them, and make the
    // inventory's list of things to find.
    TInventory* Inventory = CurrentPlayer ? CurrentPlayer->Inventory() : nullptr;
    if (Inventory) {
      // Only the items list is emptied; the tools list keeps the picked tools.
      Inventory->Clear(TInventoryFlags{1u << ifItems});
    }
    for (int I = 0; I < Page->Count(); ++I) {
      TGameObject* Obj = L->Objects()->GetByIDReadOnly(Page->GetItem(I));
      // A hidden object is not enabled for the mouse but is still listed in the inventory below.
      if (Obj && !Obj->IsHidden()) {
        Obj->SetAllowMouse(true);
      }
      if (Obj && Inventory) {
        Inventory->Add(Obj, false);
      }
    }
    // Printed one-based: index 0 of 3 pages reads "1 of 3".
    ODS("Items page %d of %d", Pages->CurrentPageIndex() + 1, Pages->GetCount());
  }
  bool IsUnloading() const override { return Unloading; }
  void QueueAnimation(const std::string& URL) override {
    ODS("The location view plays no screen effects: %s", URL);
  }
  TFadeWindow* Window() override { return nullptr; }
  TMusicManager* MusicManager() override { return FView.FMusic; }
  void ResetScanner() override {}
  void ClearAnimationsQueue() override {}
  void HintObject(TGameObject* AObject) override { (void)AObject; }
  void SetAvatarHappy(float Seconds) override { (void)Seconds; }
  // Empty when nothing is held.
  std::string CursorGraphicURL() const override {
    TGameObject* Held = HeldObject();
    return Held ? Held->GfxURL() : std::string();
  }
  TGFlatVector CursorPosition() const override { return FView.MousePoint(); }
  void LandFlyingObjects() override { LandFlights(); }
  void FadeToLocation(const std::string& URL) override {
    // An empty URL is only logged.
    if (URL.empty()) {
      ODS("%s leads nowhere further", Location() ? Location()->ID : std::string("The location"));
      return;
    }
    // Only stored: OpenNext opens it after the location's update returns, so the location is not
    // replaced while its own script or update runs.
    FView.FNextURL = URL;
    FView.FNextPending = true;
  }

private:
  struct TFlight {
    TGameObject* Object;
    TFlightFinishEvent OnFinish;
  };

  TBaseLocation* Location() const { return FView.FLocation; }
  // Removes the object only if it is still in the location, and records it in FOut once, however
  // often it is taken out.
  void TakeOut(TGameObject* Obj) {
    TBaseLocation* L = Location();
    if (L && L->Objects()->IndexOf(Obj) >= 0) {
      L->RemoveGameObject(Obj);
    }
    if (std::find(FOut.begin(), FOut.end(), Obj) == FOut.end()) {
      FOut.push_back(Obj);
    }
  }

  TLocationView& FView;
  std::vector<TFlight> FFlights;
  std::vector<std::string> FSaidScripts;
  // Every object taken out of the location, picked or held.
  std::vector<TGameObject*> FOut;
  int FHints = 0;
};

// --- The view ------------------------------------------------------------------------------------

TLocationView::TLocationView(TGObject* AOwner)
    : TFramedWindow(AOwner)
    , FScreen(std::make_unique<TLocationViewScreen>(*this))
    , FHeldSymbol(new TGSymbol()) {
  auto* Scripting = new TLocationViewScripting();
  Scripting->Screen = FScreen.get();
  FScripting = Scripting;
  FTipsScripting = new TLocationViewTips();
}

TLocationView::~TLocationView() = default;

void TLocationView::Destroy() {
  // Close first, so the location is freed while the screen and the scripting objects still exist.
  Close();
  FreeAndNil(FHeldSymbol);
  FreeAndNil(FPanel);
  FWatcher.reset();
  FreeAndNil(FStatus);
  FreeAndNil(FMusic);
  FreeAndNil(FPlayList);
  FreeAndNil(FScripting);
  FreeAndNil(FTipsScripting);
  inherited::Destroy();
}

void TLocationView::Open(const std::string& URL) {
  OpenFrom(URL, nullptr);
}

void TLocationView::OpenText(const std::string& URL, const std::string& Text) {
  OpenFrom(URL, &Text);
}

void TLocationView::OpenFrom(const std::string& URL, const std::string* Text) {
  // Checked before Close, so a missing framework leaves the shown location untouched.
  if (!GameObjectCollector || !LocationBehaviors) {
    throw Error("The location view needs the game framework to be started");
  }
  TGResourceLibrary* Library = MainResourceLibrary();
  if (!Library) {
    throw Error("The location view needs the program's resource library");
  }
  // The previous location is freed before loading; if the load fails, the view stays empty.
  Close();
  // A pending script request is dropped, since it belonged to the location shown before.
  FNextPending = false;
  FURL = URL;
  auto Failed = [&URL](const std::string& Reason) {
    return Error("Cannot load the location %s: %s", URL, Reason);
  };
  try {
    if (Text) {
      // The text is parsed into a root node named "Location" and loaded as the file would be.
      TGObjectPtr<TGXMLNode> Root(new TGXMLNode("Location"));
      Root->LoadFromString(*Text);
      FLocation = LoadLocationFromXML(Library, Root.get(), URL, nullptr, true);
    } else {
      FLocation = LoadLocationFile(Library, URL, nullptr, true);
    }
  } catch (const EGException& E) {
    throw Failed(E.Text());
  } catch (const std::exception& E) {
    throw Failed(E.what());
  }
  if (!CurrentPlayer) {
    // Made only when there is no current player; freed again in Close.
    FOwnPlayer = new TPlayer(this);
  }
  FPreviousScreen = PlayScreen();
  SetPlayScreen(FScreen.get());
  // Playlist and music manager are made once and kept across locations.
  if (!FPlayList) {
    FPlayList = New<TPlayList>(nullptr, Library);
    FMusic = New<TMusicManager>(nullptr, FPlayList);
  }
  // The location's own script is added to the engine as a profile adds it when it loads.
  if (ScriptProcessor) {
    // A blank location script adds nothing; both objects are registered whether or not a script
    // exists.
    if (!IsBlank(FLocation->Script)) {
      ScriptProcessor->AddCode(FLocation->Script);
    }
    ScriptProcessor->AddObject("GameScreen", FScripting, true, nullptr);
    ScriptProcessor->AddObject("Tips", FTipsScripting, true, nullptr);
  }
  CurrentPlayer->SetCurrentLocation(FLocation);
  // As a switch to it does: the objects to find are dealt into the pages.
  if (auto* Hidden = TryObjectCast<TLocation>(FLocation)) {
    try {
      // Only a TLocation has pages to fill; on failure Close undoes the opening before the error
      // goes out.
      Hidden->FillItemsDistribution();
    } catch (const EGException& E) {
      Close();
      throw Failed(E.Text());
    }
  }
  // Activated last, after the player, the screen, the scripts and the pages are set up.
  FLocation->Activate();
  // Drops the fraction left over from the previous location.
  FPendingMilliseconds = 0;
  if (!FStatus) {
    if (auto* Font = TryObjectCast<TGFont>(Library->GetResourceEx(CStatusFontURL, false))) {
      FStatus = new TGText();
      FStatus->SetFont(Font);
      FStatus->SetColor(TGColor(0xFFF2E6C8));
    }
  }
}

void TLocationView::OpenNext() {
  if (!FNextPending) {
    return;
  }
  // Cleared first, so a failing open is not tried again every frame.
  FNextPending = false;
  try {
    Open(FNextURL);
  } catch (const EGException& E) {
    // The error is only logged and the view stays empty.
    ODS("%s", E.Text());
  }
}

void TLocationView::Close() {
  // Nothing to undo when no location is shown.
  if (!FLocation) {
    return;
  }
  // Dropped without MouseLeave, since the objects go with the location.
  FHighlighted = nullptr;
  FScreen->Unloading = true;
  if (CurrentPlayer) {
    CurrentPlayer->SetCursor(nullptr);
    // The lists name the location's objects, which go with it.
    CurrentPlayer->Inventory()->Clear(CAllLists);
    if (CurrentPlayer->CurrentLocation() == FLocation) {
      CurrentPlayer->SetCurrentLocation(nullptr);
    }
  }
  // Deactivated before the taken objects return, so they come back into an inactive location.
  FLocation->Deactivate();
  FScreen->ReturnTakenObjects();
  // FLocation is nulled before the free, so nothing reached during the free finds a half-freed
  // location.
  FreeLoadedLocation(std::exchange(FLocation, nullptr));
  FScreen->Unloading = false;
  // If another screen was installed meanwhile, it is left in place.
  if (PlayScreen() == FScreen.get()) {
    SetPlayScreen(FPreviousScreen);
  }
  FPreviousScreen = nullptr;
  FreeAndNil(FOwnPlayer);
}

std::vector<std::string> TLocationView::TakenIDs() const {
  std::vector<std::string> IDs;
  // Taken keeps landing order and holds each object once.
  for (const TGameObject* Obj : FScreen->Taken) {
    IDs.push_back(Obj->ID());
  }
  return IDs;
}

// --- Input ---------------------------------------------------------------------------------------

namespace {

TGPoint PixelOf(const TGFlatVector& V) {
  // lround rounds halves away from zero: (10.5, 3.4) becomes (11, 3).
  return TGPoint{static_cast<int32_t>(std::lround(V.X)), static_cast<int32_t>(std::lround(V.Y))};
}

} // namespace

TGFlatVector TLocationView::MousePoint() const {
  // Without a window host the last point given to PointAt is used; before any, it is (-1, -1).
  if (!WindowHost) {
    return FMouse;
  }
  return FlatVec(WindowHost->MousePos());
}

std::string TLocationView::MousePlace() const {
  const TGFlatVector M = MousePoint();
  // Floored, not rounded: (12.7, -0.2) reads "(12, -1)".
  return Format("(%d, %d)", {static_cast<int>(std::floor(M.X)), static_cast<int>(std::floor(M.Y))});
}

void TLocationView::SetHighlighted(TGameObject* Obj) {
  // Unchanged highlight: no leave or enter events are sent.
  if (Obj == FHighlighted) {
    return;
  }
  TGameObject* Left = std::exchange(FHighlighted, Obj);
  // MouseLeave is sent only while the object is still in the location; a picked object gets none.
  if (Left && FLocation && FLocation->Objects()->IndexOf(Left) >= 0) {
    if (TLocationGameObjectBehavior* B = LocationBehaviorOf(Left)) {
      B->MouseLeave(Left);
    }
  }
  if (Obj) {
    if (TLocationGameObjectBehavior* B = LocationBehaviorOf(Obj)) {
      B->MouseEnter(Obj);
    }
  }
}

void TLocationView::PointAt(const TGFlatVector& Point) {
  FMouse = Point;
  // With no location nothing is highlighted.
  SetHighlighted(FLocation ? FLocation->ObjectAt(Point) : nullptr);
}

// As the play screen does: the front state hears of the click first, then of the object under
// the mouse.
void TLocationView::ClickAt(const TGFlatVector& Point, int Button) {
  // The object is captured before the front state handles the click, since that handler may pick
  // it.
  PointAt(Point);
  TGameObject* Obj = FHighlighted;
  if (TBaseFlowState* Front = FrontState(FLocation)) {
    // The window click goes to the front state even when no object is under the mouse.
    Front->WindowMouseDown(TGMouseInput{Button, PixelOf(Point)});
  }
  // The front state is fetched again because the window click may have changed the channel.
  if (TBaseFlowState* Front = FrontState(FLocation); Front && Obj) {
    Front->GameObjectMouseDown(Obj, Button);
  }
  // A picked object has left: the outline goes to what lies beneath.
  PointAt(Point);
}

void TLocationView::ReleaseAt(const TGFlatVector& Point, int Button) {
  PointAt(Point);
  TGameObject* Obj = FHighlighted;
  // As in ClickAt, the window release is sent first, then the object release to a fresh front
  // state.
  if (TBaseFlowState* Front = FrontState(FLocation)) {
    Front->WindowMouseUp(TGMouseInput{Button, PixelOf(Point)});
  }
  if (TBaseFlowState* Front = FrontState(FLocation); Front && Obj) {
    Front->GameObjectMouseUp(Obj, Button);
  }
}

void TLocationView::MouseMove() {
  // The point comes from MousePoint, so without a window host it stays at the last point given.
  PointAt(MousePoint());
  inherited::MouseMove();
}

void TLocationView::MouseDown(const TGMouseInput& Mouse) {
  ClickAt(FlatVec(Mouse.Pos), Mouse.Button);
  inherited::MouseDown(Mouse);
}

void TLocationView::MouseUp(const TGMouseInput& Mouse) {
  ReleaseAt(FlatVec(Mouse.Pos), Mouse.Button);
  inherited::MouseUp(Mouse);
}

void TLocationView::KeyDown(uint16_t Key) {
  // Esc with a held tool returns it to the inventory and does not reach the window; only with
  // empty hands does the window get the key.
  if (Key == VK_ESCAPE) {
    // A held tool is put down first; with empty hands Esc closes the view.
    if (HeldObject()) {
      FScreen->ResetCursor(true);
    } else {
      inherited::KeyDown(Key);
    }
    return;
  }
  if (Key == CKeyNextTool) {
    FScreen->HoldNextTool();
    return;
  }
  // Other keys reach the front state first, then the window.
  if (TBaseFlowState* Front = FrontState(FLocation)) {
    Front->WindowKeyDown(Key);
  }
  inherited::KeyDown(Key);
}

// --- Aids for authors ----------------------------------------------------------------------------

namespace {

// The play screen's window and its panel.
constexpr const char* CPlayScreenURL = "GameScreen.win";
constexpr const char* CPanelName = "GameInterface";

} // namespace

void TLocationView::SetAuthorAids(bool Value) {
  FAuthorAids = Value;
  // Watcher and panel are always torn down first, so calling again rebuilds them.
  FWatcher.reset();
  FreeAndNil(FPanel);
  TGResourceLibrary* Library = MainResourceLibrary();
  if (!Value || !Library) {
    return;
  }
  LoadPanel();
  TGFileSystem* FS = Library->FileSystem();
  // Only a native folder gets a watcher.
  if (!FS || !FS->InheritsFrom(TGNativeFileSystem::StaticClass())) {
    return; // an archive does not change under the view
  }
  try {
    Library->SetAllowHotLoad(true);
    // If the watcher cannot be made, the error is logged and the panel stays on without file
    // following.
    FWatcher = std::make_unique<TDirectoryWatcher>(FS->Location());
  } catch (const std::exception& E) {
    ODS("Changes of %s are not followed: %s", FS->Location(), ErrorText(E));
  }
}

void TLocationView::LoadPanel() {
  auto* Screen =
      TryObjectCast<TGWindow>(MainResourceLibrary()->GetResourceEx(CPlayScreenURL, false));
  auto* Panel = Screen ? TryObjectCast<TGPicture>(Screen->FindWidget(CPanelName)) : nullptr;
  if (!Panel || !Panel->Gfx()) {
    return; // a content without the play screen's panel: nothing covers the location
  }
  FPanel = new TGSymbol();
  FPanel->SetGraphic(Panel->Gfx());
  // The panel is drawn at its widget's position on the play screen.
  FPanel->SetMatrix(MatTranslation(Panel->Left(), Panel->Top(), 0));
}

void TLocationView::DrawOverLocation() {
  if (FPanel) {
    FPanel->Draw();
  }
}

void TLocationView::TakeFileChanges() {
  if (!FWatcher || FURL.empty()) {
    return;
  }
  bool Changed = false;
  // A change counts only when its name, after FixURLSlashes, matches this path by SameText, so the
  // case of the letters does not matter.
  const std::string File = "loc\\" + FixURLSlashes(FURL);
  for (const TWatchEvent& E : FWatcher->TakeChanges()) {
    // Removals are ignored; several matching events in one frame still give one reopening.
    Changed |= E.Kind != TWatchEvent::wkRemoved && SameText(FixURLSlashes(E.Name), File);
  }
  if (Changed) {
    LocationFileChanged();
  }
}

void TLocationView::LocationFileChanged() {
  ODS("%s changed: opened again", FURL);
  try {
    // Open closes the location before reloading it.
    Open(FURL);
  } catch (const EGException& E) {
    ODS("%s", E.Text()); // the author sees why; the view is empty until the file loads
  }
}

// --- Frames --------------------------------------------------------------------------------------

void TLocationView::UpdateTree(float Interval) {
  if (FLocation && !FStill) {
    // Fractions carry over: 16.6 ms gives 16 now and keeps 0.6; the next 16.6 makes 17.2, so 17 is
    // passed and 0.2 kept.
    FPendingMilliseconds += static_cast<double>(Interval) * 1000.0;
    const auto Milliseconds = static_cast<int32_t>(FPendingMilliseconds);
    FPendingMilliseconds -= Milliseconds;
    // Flights land and said scripts run before the location updates, one frame after they were
    // queued.
    FScreen->LandFlights();
    FScreen->RunSaidScripts();
    FLocation->Update(Milliseconds);
    // Objects move under a resting mouse too.
    PointAt(FMouse);
  }
  // A still view keeps its music paused along with the location.
  if (FMusic && !FStill) {
    FPlayList->Update(Interval);
    FMusic->Update(Interval);
  }
  // Runs after the location's update, so a requested location replaces it only between updates.
  OpenNext();
  TakeFileChanges();
  if (FStatus) {
    const std::string Text = StatusText();
    // The text is set only when it changes.
    if (Text != FStatus->Data()) {
      FStatus->SetData(Text);
    }
    FStatus->Update(Interval);
  }
  inherited::UpdateTree(Interval);
}

void TLocationView::DrawTree() {
  // Without a graphics device nothing is drawn.
  if (!GD) {
    return;
  }
  GD->Erase(TGColor(0xFF000000));
  if (!FLocation) {
    return;
  }
  // The location and its after-draw go in one sprite batch.
  TGSprite::BeginBatch();
  FLocation->Draw();
  FLocation->AfterDraw();
  TGSprite::EndBatch();
  if (TBaseFlowState* Front = FrontState(FLocation)) {
    Front->AfterDrawLocation();
  }
  // The world matrix is reset before the panel and again after it, so the outlines and status use
  // screen coordinates.
  GD->SetMatrixByType(mWorld, MatIdentity);
  DrawOverLocation();
  GD->SetMatrixByType(mWorld, MatIdentity);
  if (FHighlighted && FHighlighted->Visible()) {
    const TGRectFloat& R = FHighlighted->BoundingRect();
    // An outer frame one pixel larger around an inner frame on the object's bounds.
    GD->DrawFrame(TGColor(0xC0201008), R.Left - 1, R.Top - 1, R.Right + 1, R.Bottom + 1);
    GD->DrawFrame(TGColor(0xFFFFD27A), R.Left, R.Top, R.Right, R.Bottom);
  }
  DrawHeldObject();
  DrawStatus();
}

void TLocationView::DrawHeldObject() {
  TGameObject* Held = HeldObject();
  // The icon is preferred over the full graphic; a picture with no width or height is skipped.
  TGGraphic* Picture = Held ? (Held->Icon() ? Held->Icon() : Held->Gfx()) : nullptr;
  if (!Picture || Picture->Width() <= 0 || Picture->Height() <= 0) {
    return;
  }
  if (FHeldSymbol->Graphic() != Picture) {
    FHeldSymbol->SetGraphic(Picture);
  }
  const float Scale =
      std::min(1.0f, CHeldSize / static_cast<float>(std::max(Picture->Width(), Picture->Height())));
  FHeldSymbol->SetTransform(FMouse.X, FMouse.Y, 0.15f, 0.15f, 0, Scale, Scale);
  TGSprite::BeginBatch();
  FHeldSymbol->Draw();
  TGSprite::EndBatch();
}

void TLocationView::DrawStatus() {
  if (!FStatus || FStatus->Data().empty()) {
    return;
  }
  // The band spans the full width with 10 pixels of margin on each side of the text.
  const float W = Width(), H = Height();
  GD->DrawRect(TGColor(0xB0100C14), 0, H - CStatusHeight, W, H);
  FStatus->SetX(10);
  FStatus->SetY(H - CStatusHeight + 4);
  FStatus->SetExtent(TGVector{W - 20, CStatusHeight, 0});
  FStatus->Draw();
}

// The objects still to find on the page and how many were found: the view has no panel. The
// stand-in lists the page's objects in the player's inventory, which groups them as the panel does.
std::string TLocationView::StatusText() const {
  // With the aids the line starts with the mouse's place on the screen, as a location file
  // gives places.
  const std::string Place = FAuthorAids ? MousePlace() + "  " : std::string();
  TLocationItemsDistribution* Pages = FLocation ? FLocation->ItemsDistribution() : nullptr;
  TLocationItemsPage* Page = Pages ? Pages->CurrentPage() : nullptr;
  // Without a page or a player only the mouse place is shown, empty without the aids.
  if (!Page || !CurrentPlayer) {
    return Place;
  }
  auto* Hidden = TryObjectCast<TLocation>(FLocation);
  // A location that is not a TLocation always shows counts.
  const bool ShowCount = !Hidden || Hidden->IsShowObjectCountInGroupAllowed();
  std::string Names;
  TItemsCollection* Items = CurrentPlayer->Inventory()->Items();
  for (int G = 0; G < Items->Count(); ++G) {
    // Groups with nothing left are skipped; the rest are joined with ", ".
    if (Items->Group(G)->NotTakenCount() > 0) {
      Names += Names.empty() ? "" : ", ";
      Names += GroupText(Items->Group(G), ShowCount);
    }
  }
  // Reads for example "Page 2 of 5: Lamp, Key (2)    Found: 3", with "-" when nothing is left to
  // find.
  return Place + Format("Page %d of %d: %s    Found: %d",
                        {Pages->CurrentPageIndex() + 1, Pages->GetCount(),
                         Names.empty() ? "-" : Names, static_cast<int>(FScreen->Taken.size())});
}
