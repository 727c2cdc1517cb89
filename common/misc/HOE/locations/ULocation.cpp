/*
 * Plays a hidden-object scene on top of the base location: it deals the location's objects into
 * the item pages, counts what is left to find, and keeps a stack of goal messages at three levels.
 * Loading reads the script hooks, briefing texts, goal, atmosphere, music tracks, preload list and
 * events; saving writes them back for the profile. FillItemsDistribution runs the dealer, marks
 * tool hot spots and returns birds already collected to the inventory. Activate prepares
 * preloading, music, the first-visit briefing and the looped sound, and after the base activation
 * fires the first-visit event. Each Update then refreshes the goals, the puzzle hint timer,
 * events, atmosphere animations and the scanner tip.
 */
#include "locations/ULocation.h"

#include "app/UGApp.h"
#include "audio/UGAudio.h"
#include "base/UGRandom.h"
#include "base/UGStrUtils.h"
#include "config/UConfigManager.h"
#include "flow/UBriefingStates.h"
#include "flow/UCommonGameState.h"
#include "flow/UFlowChannel.h"
#include "flow/UFlowControl.h"
#include "inventory/UInventory.h"
#include "media/UCollections.h"
#include "media/UMusicManager.h"
#include "media/UPlayList.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectBehavior.h"
#include "objects/UInventoryBehaviors.h"
#include "ports/UActivePlayer.h"
#include "ports/UPlayScreen.h"
#include "resources/UGResourceLibrary.h"
#include "resources/UResourceLoader.h"
#include "script/UScriptLines.h"
#include "widgets/UFadeWindow.h"
#include "widgets/UGPicture.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <cctype>
#include <map>

G_IMPLEMENT_CLASS(TLocation)
G_IMPLEMENT_CLASS(TPuzzleLocation)

const char* const CGoalSearch = "$#GOAL#Search the area. Find all the objects in the list.$";
// Besides being shown, the search text is compared with what the search level holds, so a puzzle
// hides the common line only when nothing else has replaced it.
const char* const CGoalSecret = "$#GOAL#Find the secret object.$";
const char* const CGoalBlue = "$#GOAL#Use tools to uncover blue objects$";
const char* const CGoalNeedTool = "$#GOAL#A tool is needed for this area.$";
const char* const CGoalOtherTool = "$#GOAL#Try another tool here.$";
const char* const CGoalMagnify = "$Click to magnify.$";

namespace {

// Used both as the constructor default and as the load default; save always writes GameAvatar, but
// omits PDABriefingAvatar when it equals the briefing default.
constexpr const char* DefaultAvatar = "UI\\GameWindow\\Avatars\\Zari\\Normal";
constexpr const char* DefaultBriefingAvatar = "Tobrel";
// Update receives milliseconds, so the puzzle hint comes after 10 seconds of updates and the
// scanner tip after more than a minute.
constexpr int32_t CPuzzleHintTime = 10000;
constexpr int32_t CScannerTipTime = 60000;
// The goal levels of the rules.
constexpr int32_t CLevelTool = 9;
// Levels of the one goal stack: the tool level is set by hot spots and cleared on each cursor
// change, the page level is rewritten on every Update, and the search level holds the common line.
constexpr int32_t CLevelPage = 40;
constexpr int32_t CLevelSearch = 60;

// Returns null when Node has no child of that name; Node itself must not be null.
const TGXMLNode* FirstChild(const TGXMLNode* Node, std::string_view Name) {
  TGXMLCollection* C = Node->GetChilds(Name);
  return C->GetCount() > 0 ? C->GetItem(0) : nullptr;
}

// Callers treat a null screen as absent and skip the screen work.
IPlayScreen* Screen() {
  return PlayScreen();
}

} // namespace

// The goal starts with the search line so a location whose file has no goal items still shows it.
TLocation::TLocation(TGObject* AOwner)
    : TBaseLocation(AOwner)
    , GameAvatar(DefaultAvatar)
    , PDABriefingAvatar(DefaultBriefingAvatar)
    , FGoal(new TGoalStack(this))
    , FArrangement(new TLocationArrangement(this))
    , FEvents(new TLocationEvents(this))
    , FActiveEvents(new TLocationEvents(this))
    , FPreloadResourceList(new TGStringList(this)) {
  FGoal->SetGoal(CLevelSearch, CGoalSearch);
  // Ignoring duplicates queues each preload resource once, however often the file lists it.
  FPreloadResourceList->StringList().SetDuplicates(dupIgnore);
}

// Exposes these to scripts; the brace lists give the parameter names a script call uses.
void TLocation::Publish(TGClassBuilder<TLocation>& B) {
  using T = TLocation;
  B.Property("MasterObjectName", &T::GetMasterObjectName, &T::SetMasterObjectName)
      .Property("Goal", &T::Goal)
      .Property("PuzzleHintShown", &T::PuzzleHintShown)
      .Property("ItemsLeft", &T::ItemsLeft)
      .Property("PageLeftItemsType", &T::PageLeftItemsType)
      .Property("PageLeftItemsCount", &T::PageLeftItemsCount)
      .Property("CurrentPageIndex", &T::CurrentPageIndex)
      .Property("PageCount", &T::PageCount)
      .Property("ActiveAnimationsCount", &T::ActiveAnimationsCount)
      .Property("CommonGoalMessage", &T::CommonGoalMessage)
      .Method("IsPuzzleLocation", &T::IsPuzzleLocation)
      .Method("GetZephrinsLeft", &T::GetZephrinsLeft)
      .Method("KeyDown_F6", &T::KeyDown_F6)
      .Method("BeforeObjectPick", &T::BeforeObjectPick, {"AObjID"})
      .Method("FillItemsDistribution", &T::FillItemsDistribution)
      .Method("IncrementUsedHintsCounter", &T::IncrementUsedHintsCounter)
      .Method("HotSpot", &T::HotSpot, {"AObjectName", "AWithTool"})
      .Method("ToolTaken", &T::ToolTaken, {"AToolID"})
      .Method("CustomHint", &T::CustomHint, {"AObject"})
      .Method("Solve", &T::Solve)
      .Method("StartPuzzleTimer", &T::StartPuzzleTimer, {"AHintObject"})
      .Method("ResetPuzzleTimer", &T::ResetPuzzleTimer)
      .Method("StopPuzzleTimer", &T::StopPuzzleTimer)
      .Method("RedistributeItems", &T::RedistributeItems)
      .Method("UpdateHotSpots", &T::UpdateHotSpots)
      .Method("StopLoopedSfx", &T::StopLoopedSfx)
      .Method("RestartLoopedSfx", &T::RestartLoopedSfx)
      .Method("StartLoopedSfx", &T::StartLoopedSfx)
      .Method("ClearTracks", &T::ClearTracks)
      .Method("AddTrack", &T::AddTrack, {"AURL"})
      .Method("FireEvent", &T::FireEvent, {"AEventName"})
      .Method("GetAnyToolTarget", &T::GetAnyToolTarget)
      .Method("Activate", &T::Activate)
      .Method("Deactivate", &T::Deactivate)
      .Method("Update", &T::Update, {"AInterval"});
}

// Stops listening for the looped sound's destruction before the base teardown; the sound itself is
// not stopped here.
void TLocation::Destroy() {
  if (FLoopedSfx) {
    UnSubscribe(FLoopedSfx);
    FLoopedSfx = nullptr;
  }
  inherited::Destroy();
}

// Used for the briefing texts so that what LoadFromXML decodes, SaveToXML encodes back.
std::string TLocation::EncodeText(std::string_view Text) {
  return ::EncodeText(Text);
}

std::string TLocation::DecodeText(std::string_view Text) {
  return ::DecodeText(Text);
}

TGameObject* TLocation::MasterObject() const {
  // An empty name gives null without a lookup.
  return MasterObjectName.empty() ? nullptr : Objects()->GetByIDReadOnly(MasterObjectName);
}

bool TLocation::IsMasterObject(std::string_view AID) const {
  // Case-insensitive, and an empty master name matches nothing.
  return !MasterObjectName.empty() && SameText(MasterObjectName, AID);
}

// --- Counting ----------------------------------------------------------------------------------

int32_t TLocation::ItemsLeft() const {
  // Counts over all pages: an object counts when the collector knows it, nobody is taking it and
  // the dealer did not drop it (PageMax above zero). Example: pages [A,B] and [C] with A being
  // taken give 2.
  if (!GameObjectCollector) {
    return 0;
  }
  int32_t Left = 0;
  TLocationItemsDistribution* D = ItemsDistribution();
  for (int P = 0; P < D->GetCount(); ++P) {
    TBaseLocationItemsPage* Page = D->Items(P);
    for (int I = 0; I < Page->Count(); ++I) {
      TGameObject* Obj = GameObjectCollector->GetByIDReadOnly(Page->GetItem(I));
      if (Obj && Obj->TakingCount() <= 0 && Obj->PageMax() > 0) {
        ++Left;
      }
    }
  }
  return Left;
}

// Only the current page, and unlike ItemsLeft it counts TakingCount exactly 0 and does not look at
// PageMax.
int32_t TLocation::PageLeftItemsCount() const {
  TLocationItemsPage* Page = ItemsDistribution()->CurrentPage();
  if (!Page || !GameObjectCollector) {
    return 0;
  }
  int32_t Left = 0;
  for (int I = 0; I < Page->Count(); ++I) {
    TGameObject* Obj = GameObjectCollector->GetByIDReadOnly(Page->GetItem(I));
    Left += Obj && Obj->TakingCount() == 0 ? 1 : 0;
  }
  return Left;
}

// Builds a bit set over the current page's remaining objects; one still being taken but flying on
// the screen counts too. Example: a page with a visible item and a hidden tool gives
// pifItem|pifVisible|pifTool|pifHidden; on a master page pifMaster replaces the item and tool
// bits.
int32_t TLocation::PageLeftItemsType() const {
  TLocationItemsPage* Page = ItemsDistribution()->CurrentPage();
  if (!Page || !GameObjectCollector) {
    return 0;
  }
  IPlayScreen* S = Screen();
  int32_t Type = 0;
  for (int I = 0; I < Page->Count(); ++I) {
    TGameObject* Obj = GameObjectCollector->GetByIDReadOnly(Page->GetItem(I));
    if (!Obj || !(Obj->TakingCount() == 0 || (S && S->IsFlying(Obj)))) {
      continue;
    }
    if (Page->MasterObjectPage) {
      Type |= pifMaster;
    } else {
      Type |= Obj->IsTool() ? pifTool : pifItem;
    }
    Type |= Obj->IsHidden() ? pifHidden : pifVisible;
  }
  return Type;
}

int32_t TLocation::CurrentPageIndex() const {
  return ItemsDistribution()->CurrentPageIndex();
}

int32_t TLocation::PageCount() const {
  return ItemsDistribution()->GetCount();
}

int32_t TLocation::GetZephrinsLeft() const {
  int32_t Left = 0;
  for (int I = 0; I < Objects()->Count(); ++I) {
    // The behavior name is compared exactly; birds already collected were removed in
    // FillItemsDistribution and no longer count.
    Left += Objects()->ItemsReadOnly(I)->LocationBehaviorName() == "Pickable Zephrin" ? 1 : 0;
  }
  return Left;
}

// A puzzle (a match-three board shown, say) has nothing to search: the common search line gives
// way to the puzzle's own goal, or to none, and comes back when the puzzle is gone.
void TLocation::ShowSearchGoalUnlessPuzzle() {
  // Runs on every Update. FSearchGoalHidden makes it restore only a line it hid itself, and a
  // script's own search-level text is never cleared.
  const bool Puzzle = IsPuzzleLocation();
  if (Puzzle && FGoal->GetGoal(CLevelSearch) == CGoalSearch) {
    FGoal->SetGoal(CLevelSearch, "");
    FSearchGoalHidden = true;
  } else if (!Puzzle && FSearchGoalHidden) {
    FGoal->SetGoal(CLevelSearch, CGoalSearch);
    FSearchGoalHidden = false;
  }
}

std::string TLocation::CommonGoalMessage() const {
  // Empty while a puzzle has hidden the search line.
  return FGoal->GetGoal(CLevelSearch);
}

// --- Dealing the objects to find ---------------------------------------------------------------

namespace {

// The deal of one location's objects into its pages.
class TDealer {
public:
  // P is the page count. Blue flags the pages that hold an object hidden by another, and simple
  // objects avoid them. Buckets has P+1 slots: slot k holds objects whose allowed span is k+1
  // pages wide, slot P those with no lower bound. Dealing the buckets in order places the most
  // constrained objects first and the unbounded ones last.
  TDealer(TLocation& ALocation, TLocationItemsDistribution& APages)
      : L(ALocation)
      , Pages(APages)
      , P(APages.GetCount())
      , Blue(static_cast<size_t>(P), false)
      , Buckets(static_cast<size_t>(P) + 1) {}

  void Deal();

private:
  TLocationItemsPage* Page(int Index) const {
    return static_cast<TLocationItemsPage*>(Pages.Items(Index));
  }
  void ReadPages();
  bool AddObjectToGroup(TGameObject* Obj);
  void AddHiddenObject(TGameObject* Obj);
  void AddSimpleObject(TGameObject* Obj);
  void RegisterSimpleObject(TGameObject* Obj);
  void PlaceOn(int Index, TGameObject* Obj);
  // Every placement failure for an object that must appear ends the whole deal with this error.
  [[noreturn]] void NoRoom(const TGameObject* Obj) const {
    throw Error("Failed to add game object %s - no spare page space found.", Obj->ID());
  }

  TLocation& L;
  TLocationItemsDistribution& Pages;
  const int P;
  std::vector<bool> Blue;
  std::vector<std::vector<TGameObject*>> Buckets;
  // IDs the file already put on pages, sorted for Find; those objects are skipped by the deal.
  TGFastStringList Fixed;
  // Group ID, case-insensitive, to the page where a member was last placed; fixed members are not
  // recorded, so they pull no other member along.
  std::map<std::string, int, bool (*)(const std::string&, const std::string&)> GroupPage{
      [](const std::string& A, const std::string& B) { return StrIComp(A, B) < 0; }};
};

// Every object leaves its place: a cyclic shuffle from the program's generator.
void Shuffle(std::vector<TGameObject*>& Objects) {
  // If Random(n) gives 0 to n-1, J runs from I+1 to N-1 and never equals I; with zero or one
  // object nothing moves.
  const int N = static_cast<int>(Objects.size());
  for (int I = 0; I + 1 < N; ++I) {
    int J = I + 1 + Random(N - I - 1);
    std::swap(Objects[static_cast<size_t>(I)], Objects[static_cast<size_t>(J)]);
  }
}

// Capacity takes the count as authored, before the "Random" entries are removed, so each "Random"
// entry becomes one free slot. Example: a page listing A, Random, Random keeps A and leaves two
// slots for the deal. Every fixed ID must exist in the collector, and a fixed hidden object marks
// its page blue.
void TDealer::ReadPages() {
  Fixed.SetDuplicates(dupAccept);
  for (int I = 0; I < P; ++I) {
    TLocationItemsPage* Pg = Page(I);
    Pg->Capacity = Pg->Count();
    for (int E = 0; E < Pg->Count();) {
      const std::string ID = Pg->GetItem(E);
      if (SameText(ID, "Random")) {
        // E stays put after a removal because the next entry has moved into its place.
        Pg->Remove(E);
        continue;
      }
      Fixed.Add(ID);
      TGameObject* Obj = GameObjectCollector ? GameObjectCollector->GetByID(ID) : nullptr;
      if (!Obj) {
        throw Error("%s not present.", ID);
      }
      if (!Obj->HiddenBy().empty()) {
        Blue[static_cast<size_t>(I)] = true;
      }
      ++E;
    }
  }
  Fixed.Sort();
}

void TDealer::PlaceOn(int Index, TGameObject* Obj) {
  // Recording the page lets later members of the same group join it through AddObjectToGroup.
  Page(Index)->Add(Obj->ID());
  if (!Obj->GroupID().empty()) {
    GroupPage[Obj->GroupID()] = Index;
  }
}

// A group member goes to its group's page whatever its own page range, and the capacity grows so
// it takes no free slot. Example: with group G already on page 2, a member allowed only on pages 3
// to 4 still goes to page 2.
bool TDealer::AddObjectToGroup(TGameObject* Obj) {
  auto It = Obj->GroupID().empty() ? GroupPage.end() : GroupPage.find(Obj->GroupID());
  if (It == GroupPage.end()) {
    return false;
  }
  TLocationItemsPage* Pg = Page(It->second);
  ++Pg->Capacity;
  Pg->Add(Obj->ID());
  return true;
}

// Hidden objects are placed during the main loop, before any simple object, and search from their
// last allowed page down, so they fill later pages first. A PageMin of 0 counts as page 1 and
// PageMax is clipped to P; the page chosen becomes blue.
void TDealer::AddHiddenObject(TGameObject* Obj) {
  if (AddObjectToGroup(Obj)) {
    return;
  }
  const int First = std::max(Obj->PageMin(), 1);
  const int Last = std::min(P, Obj->PageMax());
  for (int Number = Last; Number >= First; --Number) {
    if (Page(Number - 1)->SpaceLeft() > 0) {
      PlaceOn(Number - 1, Obj);
      Blue[static_cast<size_t>(Number - 1)] = true;
      return;
    }
  }
  NoRoom(Obj);
}

// Searches from the first allowed page, skipping blue pages. If none has room, an object with a
// lower bound is an error, with a message naming a blue page when one of those still has room.
void TDealer::AddSimpleObject(TGameObject* Obj) {
  if (AddObjectToGroup(Obj)) {
    return;
  }
  const int First = std::max(Obj->PageMin(), 1);
  const int Last = std::min(P, Obj->PageMax());
  for (int Number = First; Number <= Last; ++Number) {
    if (!Blue[static_cast<size_t>(Number - 1)] && Page(Number - 1)->SpaceLeft() > 0) {
      PlaceOn(Number - 1, Obj);
      return;
    }
  }
  if (Obj->PageMin() > 0) {
    // Room only on a page that lists a hidden object is the author's puzzle: say so.
    for (int Number = First; Number <= Last; ++Number) {
      if (Page(Number - 1)->SpaceLeft() > 0) {
        throw Error("Failed to add game object %s - no spare page space found: page %d lists a "
                    "hidden object, and such a page takes only hidden objects at random",
                    Obj->ID(), int64_t{Number});
      }
    }
    NoRoom(Obj);
  }
  // An object without a lower bound that finds no room is left out for good.
  Obj->SetPageMax(0);
}

// Example with P = 5: pages 2 to 3 go to bucket 1, and pages 2 to 9 to bucket min(5,9)-2 = 3. A
// PageMin past the last page or above PageMax gives a negative span and the range error.
void TDealer::RegisterSimpleObject(TGameObject* Obj) {
  if (Obj->PageMin() == 0) {
    Buckets[static_cast<size_t>(P)].push_back(Obj);
    return;
  }
  const int Bucket = std::min(P, Obj->PageMax()) - Obj->PageMin();
  if (Bucket < 0 || Bucket > P) {
    throw ERangeError(
        Format("Object %s of location %s may appear on pages %d to %d, but the "
               "location has %d pages",
               {Obj->ID(), L.ID, int64_t{Obj->PageMin()}, int64_t{Obj->PageMax()}, int64_t{P}}));
  }
  Buckets[static_cast<size_t>(Bucket)].push_back(Obj);
}

// The first pass must come before ReadPages and the deal: a PageMin of 1 makes clue objects (in
// CheckCluesMode) and museum objects appear for sure, so lack of room becomes an error instead of
// a silent drop.
void TDealer::Deal() {
  TGameObjectCollection* Objects = L.Objects();
  const bool CheckClues = ConfigurationFlag("CheckCluesMode");
  for (int I = 0; I < Objects->Count(); ++I) {
    TGameObject* Obj = Objects->ItemsReadOnly(I);
    if (CheckClues && !Obj->Clue().empty()) {
      Obj->SetPageMin(1);
    }
    if (Obj->LocationBehaviorName() == "Museum") {
      Obj->SetPageMin(1);
    }
  }
  ReadPages();
  for (int I = 0; I < Objects->Count(); ++I) {
    TGameObject* Obj = Objects->ItemsReadOnly(I);
    int Index = 0;
    if (Obj->PageMax() == 0 || Fixed.Find(Obj->ID(), Index)) {
      continue;
    }
    // An object without its own icon uses its graphic for the list.
    if (Obj->IconURL().empty()) {
      Obj->SetIconURL(Obj->GfxURL());
    }
    if (!Obj->HiddenBy().empty()) {
      AddHiddenObject(Obj);
    } else {
      RegisterSimpleObject(Obj);
    }
  }
  // Shuffling within a bucket varies which of equally constrained objects win the free slots.
  for (std::vector<TGameObject*>& Bucket : Buckets) {
    Shuffle(Bucket);
    for (TGameObject* Obj : Bucket) {
      AddSimpleObject(Obj);
    }
  }
}

} // namespace

// The deal throws on a bad page setup, and then neither hot spots nor birds are handled.
void TLocation::FillItemsDistribution() {
  TDealer(*this, *ItemsDistribution()).Deal();
  UpdateHotSpots();
  // Birds already collected here go straight back into the inventory.
  if (!ActivePlayer()) {
    return;
  }
  // Birds are gathered first because RemoveGameObject changes the collection being walked.
  std::vector<TGameObject*> Collected;
  for (int I = 0; I < Objects()->Count(); ++I) {
    TGameObject* Obj = Objects()->ItemsReadOnly(I);
    if (Obj->LocationBehaviorName() == "Pickable Zephrin" &&
        ActivePlayer()->CollectedZephrins()->IsCollected(URL(), Obj->ID())) {
      Collected.push_back(Obj);
    }
  }
  for (TGameObject* Bird : Collected) {
    if (IPlayScreen* S = Screen()) {
      S->MoveToInventory(Bird);
    }
    RemoveGameObject(Bird);
    ++TakenZephrinCount;
  }
}

// --- Clicks and hot spots ----------------------------------------------------------------------

TGameObject* TLocation::HitObject(const std::vector<std::string>& AllowObjects) {
  // Objects are stored back to front, so walking down from the top index finds the frontmost hit.
  // The first pass takes objects that accept the mouse; the second takes objects named in
  // AllowObjects (case-insensitive) even if they do not. With no screen the point lies far off the
  // scene.
  IPlayScreen* S = Screen();
  const TGFlatVector Mouse = S ? S->CursorPosition() : TGFlatVector{-1e9f, -1e9f};
  for (int I = Objects()->Count(); I-- > 0;) {
    TGameObject* Obj = Objects()->ItemsReadOnly(I);
    if (Obj->AllowMouse() && Obj->Hit(Mouse)) {
      return Obj;
    }
  }
  for (int I = Objects()->Count(); I-- > 0;) {
    TGameObject* Obj = Objects()->ItemsReadOnly(I);
    bool Allowed = std::any_of(AllowObjects.begin(), AllowObjects.end(),
                               [Obj](const std::string& ID) { return SameText(ID, Obj->ID()); });
    if (Allowed && Obj->Hit(Mouse)) {
      return Obj;
    }
  }
  return nullptr;
}

// Without a tool it runs the object's hot-spot line and shows "a tool is needed" unless OnHotSpot
// evaluates true. With a tool, an empty name does nothing, and a held object whose
// BackPackTargetObject list lacks the name shows "try another tool". Nothing here clears the
// message; CursorChange does.
void TLocation::HotSpot(const std::string& AObjectName, bool AWithTool) {
  if (!AWithTool) {
    RunScript(ObjectLine("HotSpotObject", AObjectName));
    if (HotSpotScript.empty() || !ScriptIsTrue(HotSpotScript)) {
      FGoal->SetGoal(CLevelTool, CGoalNeedTool);
    }
    return;
  }
  if (AObjectName.empty()) {
    return;
  }
  TGameObject* Held = ActivePlayer() ? ActivePlayer()->Cursor() : nullptr;
  std::string Targets = Held ? Held->GetStrAttr("BackPackTargetObject") : std::string();
  if (Targets.empty() || !IDListHas(Targets, AObjectName)) {
    FGoal->SetGoal(CLevelTool, CGoalOtherTool);
  }
}

// Marks every target of every tool lying in the location or carried in the inventory; flags are
// only ever set, never cleared. The master object's own targets are skipped, and target lists are
// comma-separated and trimmed.
void TLocation::UpdateHotSpots() {
  auto MarkTargets = [this](const TGameObject* Tool) {
    if (!Tool || (!MasterObjectName.empty() && SameText(Tool->ID(), MasterObjectName))) {
      return;
    }
    std::vector<std::string> Parts;
    SplitString(Tool->GetStrAttr("BackPackTargetObject"), ',', Parts);
    for (const std::string& P : Parts) {
      if (TGameObject* Target = Objects()->GetByIDReadOnly(Trim(P))) {
        Target->SetHotSpot(true);
      }
    }
  };
  for (int I = 0; I < Objects()->Count(); ++I) {
    if (Objects()->ItemsReadOnly(I)->IsTool()) {
      MarkTargets(Objects()->ItemsReadOnly(I));
    }
  }
  if (ActivePlayer()) {
    TToolsCollection* Tools = ActivePlayer()->Inventory()->Tools();
    for (int G = 0; G < Tools->Count(); ++G) {
      for (int I = 0; I < Tools->Group(G)->Count(); ++I) {
        MarkTargets(Tools->Group(G)->ItemByIndex(I));
      }
    }
  }
}

// Looks only at the inventory's first tool and its first target, and resolves it through the
// collector rather than this location's objects.
TGameObject* TLocation::GetAnyToolTarget() const {
  IActivePlayer* Player = ActivePlayer();
  if (!Player || Player->Inventory()->Tools()->Count() == 0 || !GameObjectCollector) {
    return nullptr;
  }
  TGameObject* Tool = Player->Inventory()->Tools()->Items(0);
  std::vector<std::string> Parts;
  SplitString(Tool->GetStrAttr("BackPackTargetObject"), ',', Parts);
  return Parts.empty() ? nullptr : GameObjectCollector->GetByIDReadOnly(Trim(Parts.front()));
}

void TLocation::CursorChange(int AOldState, int ANewState, TGameObject* AOldObject,
                             TGameObject* ANewObject) {
  (void)AOldState;
  (void)AOldObject;
  (void)ANewObject;
  // Any cursor change clears the tool message first, so a hot-spot message lasts until the cursor
  // changes.
  FGoal->SetGoal(CLevelTool, "");
  // The cursor state of a game object under the mouse that shows the object's own cursor, as the
  // play screen numbers its states (pointer 0 ... walk 10).
  constexpr int CGameObjectCursorState = 9;
  IPlayScreen* S = Screen();
  // The magnify hint shows only for that state with the zoom cursor, and a "ManualMagnifyHint"
  // dynamic property suppresses it.
  if (ANewState == CGameObjectCursorState && S &&
      SameText(S->CursorGraphicURL(), "Cursors\\Zoom.ani") &&
      !DynProps()->IsPropExists("ManualMagnifyHint")) {
    FGoal->SetGoal(CLevelTool, CGoalMagnify);
  }
}

// Always returns false; its only effect is to show or hide the solve button.
bool TLocation::CustomHint(TGameObject* AObject) {
  (void)AObject;
  // The solve button stands in for the hint only where something solves the puzzle.
  SolveVisible = IsPuzzleLocation() && !SolveScript().empty();
  return false;
}

// What solves the puzzle: the location's "OnSolve", else the completion its script gives the
// developers' key ("<ID>CheatSolve"), else nothing.
std::string TLocation::SolveScript() {
  return OnSolveScript.empty() ? CheatSolveScript() : OnSolveScript;
}

// The locations' scripts share one context: a puzzle's completion is the function named after
// its location, when the ID can name one and the script defines it.
std::string TLocation::CheatSolveScript() {
  // The ID must be a plain identifier so the built text stays one name. Example: "Lab_2" tests
  // typeof Lab_2CheatSolve and yields "Lab_2CheatSolve()", while "Lab 2" yields empty without
  // evaluating anything.
  const std::string& ID = GetID();
  const bool NameOnly = !ID.empty() && std::all_of(ID.begin(), ID.end(), [](char C) {
    return std::isalnum(static_cast<unsigned char>(C)) || C == '_';
  });
  if (NameOnly && ScriptIsTrue("typeof " + ID + "CheatSolve === \"function\"")) {
    return ID + "CheatSolve()";
  }
  return {};
}

void TLocation::Solve() {
  const std::string Script = SolveScript();
  if (!Script.empty()) {
    RunScript(Script);
  }
  // The button is hidden even when there was nothing to run.
  SolveVisible = false;
}

void TLocation::BeforeObjectPick(const std::string& AObjID) {
  // Only picking the master object cheers the avatar.
  if (!MasterObjectName.empty() && SameText(AObjID, MasterObjectName)) {
    if (IPlayScreen* S = Screen()) {
      S->SetAvatarHappy(3.0f);
    }
  }
}

// --- Timers, events and sounds -----------------------------------------------------------------

void TLocation::StartPuzzleTimer(const std::string& AHintObject) {
  // The hint fires from Update once the time runs out; ResetPuzzleTimer only refills the time and
  // does not restart a stopped timer.
  FPuzzleTimeLeft = CPuzzleHintTime;
  FPuzzleTimerStarted = true;
  FPuzzleHintShown = false;
  FPuzzleHintObjectId = AHintObject;
}

void TLocation::ResetPuzzleTimer() {
  FPuzzleTimeLeft = CPuzzleHintTime;
}

void TLocation::StopPuzzleTimer() {
  FPuzzleTimerStarted = false;
  // Marking the hint as shown here also saves it as shown.
  FPuzzleHintShown = true;
  FPuzzleHintObjectId.clear();
}

void TLocation::FireEvent(const std::string& AEventName) {
  // Unknown event names are ignored; the template is copied, so it can be fired again.
  if (TLocationEvent* E = FEvents->FindEvent(AEventName)) {
    FActiveEvents->AddCopy(E);
  }
}

void TLocation::OnLoopedSfxDestroyed(TGObject* Sender) {
  // Forgetting a state destroyed elsewhere keeps StopLoopedSfx from touching it.
  if (Sender == FLoopedSfx) {
    FLoopedSfx = nullptr;
  }
}

void TLocation::StartLoopedSfx() {
  // At most one looped sound at a time; no URL or no audio device means silence.
  if (FLoopedSfx || LoopedSfxURL.empty() || !AD) {
    return;
  }
  TGAudioState* State = AD->PlaySfx(LoopedSfxURL, true);
  if (!State) {
    return;
  }
  FLoopedSfx = State;
  Subscribe(TGNotification(State, &TGObject::NotifyDestroy),
            TGNotifyEvent(this, &TLocation::OnLoopedSfxDestroyed));
  State->SetVolume(AD->SoundVolume());
  State->SetLooped(true);
  State->SetPaused(false);
}

void TLocation::StopLoopedSfx() {
  if (FLoopedSfx) {
    // Unsubscribing and clearing before the fade keeps the state's later destruction from calling
    // back into this location.
    TGAudioState* State = FLoopedSfx;
    UnSubscribe(State);
    FLoopedSfx = nullptr;
    State->SlideVolumeAndStop(500);
  }
}

void TLocation::RestartLoopedSfx() {
  StopLoopedSfx();
  StartLoopedSfx();
}

// --- Running -----------------------------------------------------------------------------------

void TLocation::FillMainChannel() {
  // The new state is handed the main channel and is not stored here.
  new TCommonGameState(FC()->MainChannel());
}

void TLocation::Activate() {
  IPlayScreen* S = Screen();
  if (S) {
    S->ResetScanner();
    S->ClearAnimationsQueue();
  }
  // The loader is emptied and refilled with this location's preload list only.
  if (auto* Library = TryObjectCast<TResourceLibrary>(MainResourceLibrary())) {
    if (TResourceLoader* Loader = Library->ResourceLoader()) {
      Loader->Clear();
      for (const auto& Item : *FPreloadResourceList) {
        Loader->Add(Item.String);
      }
    }
  }
  // The music handler script runs before this location's tracks replace the manager's list.
  RunScript(MusicHandlerScript);
  if (TMusicManager* Music = S ? S->MusicManager() : nullptr) {
    Music->Clear();
    for (const std::string& Track : FArrangement->Tracks()) {
      Music->Add(Track);
    }
    Music->SetPauseBetweenTracks(FArrangement->PauseBetweenTracks());
  }
  // VisitCount is read before the base activation: 0 means the first visit, which alone queues the
  // black-screen briefing.
  if (VisitCount() == 0 && FC()->MainChannel()) {
    new TBlackScreenBriefingState(FC()->MainChannel());
  }
  if (S) {
    S->UpdateCurrentItemsPage(false, false);
  }
  TBaseLocation::Activate();
  // After the base activation, a count of 1 again marks the first visit; the event fires before
  // the hook runs.
  if (VisitCount() == 1) {
    FireEvent("FirstActivate");
    EvalHook("OnFirstActivateScript", OnFirstActivateScript);
  }
  StartLoopedSfx();
  // These counters cover one visit; Deactivate passes the play time on.
  FGamePlayTime = 0;
  FUsedHintsCounter = 0;
  FScannerTipTimer = 0;
}

void TLocation::Deactivate() {
  // Milliseconds gathered by Update during this visit go into the player's session time.
  if (ActivePlayer()) {
    ActivePlayer()->IncrementSessionPlaytime(FGamePlayTime);
  }
  StopLoopedSfx();
  TBaseLocation::Deactivate();
}

// A master object on the page asks for the secret object. A page with only hidden objects left (no
// visible bit) asks to uncover blue ones. Example: T = pifTool|pifHidden gives the blue goal, and
// T = 0 gives none.
std::string TLocation::ItemsPageGoal() const {
  const int32_t T = PageLeftItemsType();
  if (T > 0 && (T & pifMaster)) {
    return CGoalSecret;
  }
  if (T > 0 && !(T & pifMaster) && !(T & pifVisible)) {
    return CGoalBlue;
  }
  return {};
}

// A countdown that restarts one random atmosphere object's animation on expiry. An ID whose object
// is gone is dropped from the list for good. Example: 1000 with 16 ms updates picks after 63
// updates (1008 ms).
void TLocation::UpdateAtmosphere(int32_t AInterval) {
  if (FAtmosphereObjects.empty()) {
    return;
  }
  FCurrentTimeChangeAtmosphere -= AInterval;
  if (FCurrentTimeChangeAtmosphere >= 0) {
    return;
  }
  FCurrentTimeChangeAtmosphere = FTimeChangeAtmosphere;
  const int Pick = Random(static_cast<int32_t>(FAtmosphereObjects.size()));
  FCurrentAtmosphereObject = FAtmosphereObjects[static_cast<size_t>(Pick)];
  TGameObject* Obj = Objects()->GetByIDReadOnly(FCurrentAtmosphereObject);
  if (!Obj) {
    FAtmosphereObjects.erase(FAtmosphereObjects.begin() + Pick);
    return;
  }
  if (Obj->Symbol()->IsFinished()) {
    Obj->RestartAnimation();
  } else {
    FCurrentTimeChangeAtmosphere = 0; // busy: another pick on the next update
  }
}

// Shown once per player. The timer, reset on each activation, must pass a minute on a location
// whose ID starts with "Athens" (case-sensitive).
void TLocation::UpdateScannerTip(int32_t AInterval) {
  if (!ActivePlayer() || ActivePlayer()->ScannerTipWasShown()) {
    return;
  }
  FScannerTipTimer += AInterval;
  if (FScannerTipTimer <= CScannerTipTime || ID.compare(0, 6, "Athens") != 0) {
    return;
  }
  ActivePlayer()->MarkScannerTipShown();
  IPlayScreen* S = Screen();
  TFadeWindow* Window = S ? S->Window() : nullptr;
  if (auto* Blink =
          Window ? TryObjectCast<TGPicture>(Window->FindWidget("GameInterface\\ScannerBlink"))
                 : nullptr) {
    // The blink plays from its start on the picture, which then shows it by itself.
    if (auto* A = TryObjectCast<TGAnimation>(Blink->Picture()->Instance())) {
      A->SetElapsedTime(0);
    }
    Blink->SetVisible(true);
  }
}

// The base update runs even in the editor; the game logic below does not. TimeOnLocation counts
// seconds, while FGamePlayTime counts milliseconds.
void TLocation::Update(int32_t AInterval) {
  TBaseLocation::Update(AInterval);
  if (InGameEditor()) {
    return;
  }
  TimeOnLocation += static_cast<float>(AInterval) / 1000.0f;
  // Must run before the page goal is set so a puzzle has already hidden the search line this
  // frame.
  ShowSearchGoalUnlessPuzzle();
  FGoal->SetGoal(CLevelPage, ItemsPageGoal());
  FGoal->Update(AInterval);
  FGamePlayTime += static_cast<float>(AInterval);
  if (FPuzzleTimerStarted) {
    FPuzzleTimeLeft -= AInterval;
    // The hint needs an existing object and a screen, but once the time is up with a hint ID the
    // timer stops either way.
    if (FPuzzleTimeLeft <= 0 && !AppIsClosing && !FPuzzleHintObjectId.empty()) {
      TGameObject* Obj = Objects()->GetByIDReadOnly(FPuzzleHintObjectId);
      if (IPlayScreen* S = Screen(); S && Obj) {
        S->HintObject(Obj);
      }
      StopPuzzleTimer();
    }
  }
  FActiveEvents->Update(AInterval);
  UpdateAtmosphere(AInterval);
  UpdateScannerTip(AInterval);
}

// --- Files -------------------------------------------------------------------------------------

void TLocation::LoadFromXML(TGResourceLibrary* Context, const TGXMLNode* Node) {
  // Several attribute names differ from the fields they fill (OnHint, OnSolve, OnMusicHandler,
  // OnHotSpot, LoopedSfx, MasterObject), and the briefing texts are decoded.
  TBaseLocation::LoadFromXML(Context, Node);
  OnHintScript = Node->GetStrAttrDef("OnHint", "");
  OnSolveScript = Node->GetStrAttrDef("OnSolve", "");
  OnFirstActivateScript = Node->GetStrAttrDef("OnFirstActivateScript", "");
  MusicHandlerScript = Node->GetStrAttrDef("OnMusicHandler", "");
  HotSpotScript = Node->GetStrAttrDef("OnHotSpot", "");
  SolveVisible = Node->GetBoolAttrDef("SolveVisible", false);
  KeepToolsOpened = Node->GetBoolAttrDef("KeepToolsOpened", false);
  KeepToolsClosed = Node->GetBoolAttrDef("KeepToolsClosed", false);
  CannotCarryMsg = Node->GetStrAttrDef("CannotCarryMsg", "");
  LoopedSfxURL = Node->GetStrAttrDef("LoopedSfx", "");
  GameAvatar = Node->GetStrAttrDef("GameAvatar", DefaultAvatar);
  BlackScreenBriefingText = DecodeText(Node->GetStrAttrDef("BlackScreenBriefingText", ""));
  PDABriefingText = DecodeText(Node->GetStrAttrDef("PDABriefingText", ""));
  PDABriefingAvatar = Node->GetStrAttrDef("PDABriefingAvatar", DefaultBriefingAvatar);
  FPuzzleHintShown = Node->GetBoolAttrDef("PuzzleHintShown", false);
  ScannerUsed = Node->GetBoolAttrDef("ScannerUsed", false);
  HintUsed = Node->GetBoolAttrDef("HintUsed", false);
  TakenZephrinCount = Node->GetIntAttrDef("TakenZephrinCount", 0);
  TimeOnLocation = Node->GetFloatAttrDef("TimeOnLocation", 0);
  MasterObjectName = Node->GetStrAttrDef("MasterObject", "");

  FGoal->Clear();
  const TGXMLNode* Goal = FirstChild(Node, "Goal");
  // A goal element without items counts as none, and the default search line is set instead.
  if (Goal && Goal->GetChilds("Item")->GetCount() > 0) {
    FGoal->LoadFromXML(Goal);
  } else {
    FGoal->SetGoal(CLevelSearch, CGoalSearch);
  }
  FAtmosphereObjects.clear();
  if (const TGXMLNode* Atmosphere = FirstChild(Node, "AtmosphereObjects")) {
    // Without the element, the previous interval stays; the countdown below restarts in both
    // cases.
    FTimeChangeAtmosphere = Atmosphere->GetIntAttrDef("TimeChangeAtmosphere", 1000);
    for (const TGXMLNode* O : *Atmosphere->GetChilds("Object")) {
      FAtmosphereObjects.push_back(O->GetStrAttr("ID"));
    }
  }
  FCurrentTimeChangeAtmosphere = FTimeChangeAtmosphere;
  if (const TGXMLNode* Tracks = FirstChild(Node, "Tracks")) {
    FArrangement->LoadFromXML(Tracks);
  }
  FPreloadResourceList->LoadFromXML(Node, "PreloadResource");
  FEvents->Clear();
  FEvents->LoadFromXML(FirstChild(Node, "Events"));
  FActiveEvents->Clear();
  if (const TGXMLNode* Active = FirstChild(Node, "ActiveEvents")) {
    // Active events sit one level down, inside an Events child.
    FActiveEvents->LoadFromXML(FirstChild(Active, "Events"));
  }
}

TGXMLNode* TLocation::SaveToXML() const {
  // The pointer frees the node if building the rest throws; release hands it to the caller.
  TGObjectPtr<TGXMLNode> XML(TBaseLocation::SaveToXML());
  XML->SetStrAttrDef("OnHint", "", OnHintScript);
  XML->SetStrAttrDef("OnSolve", "", OnSolveScript);
  XML->SetStrAttrDef("OnFirstActivateScript", "", OnFirstActivateScript);
  XML->SetStrAttrDef("OnMusicHandler", "", MusicHandlerScript);
  XML->SetStrAttrDef("OnHotSpot", "", HotSpotScript);
  XML->SetBoolAttrDef("SolveVisible", false, SolveVisible);
  XML->SetBoolAttrDef("KeepToolsOpened", false, KeepToolsOpened);
  XML->SetBoolAttrDef("KeepToolsClosed", false, KeepToolsClosed);
  XML->SetStrAttrDef("CannotCarryMsg", "", CannotCarryMsg);
  XML->SetStrAttrDef("LoopedSfx", "", LoopedSfxURL);
  // GameAvatar, PuzzleHintShown, ScannerUsed, HintUsed and TimeOnLocation are always written; the
  // Def variants leave out a value equal to its default.
  XML->SetStrAttr("GameAvatar", GameAvatar);
  XML->SetStrAttrDef("BlackScreenBriefingText", "", EncodeText(BlackScreenBriefingText));
  XML->SetStrAttrDef("PDABriefingText", "", EncodeText(PDABriefingText));
  XML->SetStrAttrDef("PDABriefingAvatar", DefaultBriefingAvatar, PDABriefingAvatar);
  XML->SetBoolAttr("PuzzleHintShown", FPuzzleHintShown);
  XML->SetBoolAttr("ScannerUsed", ScannerUsed);
  XML->SetBoolAttr("HintUsed", HintUsed);
  XML->SetIntAttrDef("TakenZephrinCount", 0, TakenZephrinCount);
  XML->SetFloatAttr("TimeOnLocation", TimeOnLocation);
  XML->SetStrAttrDef("MasterObject", "", MasterObjectName);
  XML->AddNode(FGoal->SaveToXML());
  // The atmosphere element is written even when empty.
  TGXMLNode* Atmosphere = XML->AddChild("AtmosphereObjects");
  Atmosphere->SetIntAttrDef("TimeChangeAtmosphere", 1000, FTimeChangeAtmosphere);
  for (const std::string& ID : FAtmosphereObjects) {
    Atmosphere->AddChild("Object")->SetStrAttr("ID", ID);
  }
  XML->AddNode(FArrangement->SaveToXML());
  FPreloadResourceList->SaveToXML(XML.get(), "", "PreloadResource");
  if (FEvents->GetCount() > 0) {
    XML->AddNode(FEvents->SaveToXML());
  }
  if (FActiveEvents->GetCount() > 0) {
    XML->AddChild("ActiveEvents")->AddNode(FActiveEvents->SaveToXML());
  }
  return XML.release();
}

void TLocation::AssignTo(TGObject* Dest) const {
  // A target that is not a TLocation receives only the base part. Runtime state is not copied:
  // active events, the puzzle timer and hint flag, the looped sound and the play time.
  TBaseLocation::AssignTo(Dest);
  auto* Target = TryObjectCast<TLocation>(Dest);
  if (!Target) {
    return;
  }
  Target->OnHintScript = OnHintScript;
  Target->OnSolveScript = OnSolveScript;
  Target->OnFirstActivateScript = OnFirstActivateScript;
  Target->MusicHandlerScript = MusicHandlerScript;
  Target->HotSpotScript = HotSpotScript;
  Target->SolveVisible = SolveVisible;
  Target->KeepToolsOpened = KeepToolsOpened;
  Target->KeepToolsClosed = KeepToolsClosed;
  Target->CannotCarryMsg = CannotCarryMsg;
  Target->LoopedSfxURL = LoopedSfxURL;
  Target->GameAvatar = GameAvatar;
  Target->BlackScreenBriefingText = BlackScreenBriefingText;
  Target->PDABriefingText = PDABriefingText;
  Target->PDABriefingAvatar = PDABriefingAvatar;
  Target->ScannerUsed = ScannerUsed;
  Target->HintUsed = HintUsed;
  Target->TakenZephrinCount = TakenZephrinCount;
  Target->TimeOnLocation = TimeOnLocation;
  Target->MasterObjectName = MasterObjectName;
  Target->ItemDistributionPageCount = ItemDistributionPageCount;
  Target->FGoal->Assign(FGoal);
  Target->FEvents->Assign(FEvents);
  Target->FArrangement->Assign(FArrangement);
  Target->FAtmosphereObjects = FAtmosphereObjects;
  Target->FTimeChangeAtmosphere = FTimeChangeAtmosphere;
  Target->FPreloadResourceList->Assign(FPreloadResourceList);
}
