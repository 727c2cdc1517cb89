/*
 * Drives the panel's list of objects to find and its tools drawer, each through its own state
 * queue that Update runs once a frame with milliseconds. TurnPage queues a hide, a one-shot
 * refresh and a show of either the eight-slot list or the single secret-item line, with a static
 * state at the end that refreshes every frame. UpdateTools decides each frame whether the drawer
 * should be open and queues opening or closing states only when the front state is not already
 * heading there. Clicks on labels and icons go first to the game screen's front state.
 * ItemMouseDown and ToolMouseDown pass them on to the front of the matching queue here.
 */
#include "Screens/Play/UGameScreenInventoryHelper.h"

#include "Screens/Play/UBaseGameScreen.h"
#include "Screens/Play/UGameInterface.h"
#include "Screens/Play/UGameScreen.h"
#include "Screens/Play/UGameScreenStates.h"
#include "Screens/Play/UScanner.h"
#include "base/UGError.h"
#include "base/UGFormat.h"
#include "drawables/UGGraphic.h"
#include "flow/UFlowState.h"
#include "inventory/UInventory.h"
#include "locations/ULocation.h"
#include "locations/ULocationItemsDistribution.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectCollection.h"
#include "platform/UKeyCodes.h"
#include "player/UPlayer.h"
#include "resources/UGResourceLibrary.h"
#include "widgets/UGLabel.h"
#include "widgets/UGPicture.h"

G_IMPLEMENT_CLASS(TItemsState)
G_IMPLEMENT_CLASS(TStaticItemsState)
G_IMPLEMENT_CLASS(TRegularStaticItemsState)
G_IMPLEMENT_CLASS(TMasterStaticItemsState)
G_IMPLEMENT_CLASS(TRegularUpdateUIItemsState)
G_IMPLEMENT_CLASS(TMasterUpdateUIItemsState)
G_IMPLEMENT_CLASS(THideWidgetItemsState)
G_IMPLEMENT_CLASS(TShowWidgetItemsState)
G_IMPLEMENT_CLASS(TToolsState)
G_IMPLEMENT_CLASS(TWaitForWidgetToolsState)
G_IMPLEMENT_CLASS(TOpeningToolsState)
G_IMPLEMENT_CLASS(TClosingToolsState)
G_IMPLEMENT_CLASS(TOpenedToolsState)
G_IMPLEMENT_CLASS(TClosedToolsState)
G_IMPLEMENT_CLASS(TGameScreenInventoryHelper)

namespace {

// Both lists have this many slots. SlotPath and ToolPath build their tables with this count, so a
// slot passed to them must stay below it.
constexpr int32_t CSlots = 8;
constexpr const char* CItemsPanel = "GameInterface\\BackPackItems";
constexpr const char* CSecretItem = "GameInterface\\SecretItem";
constexpr const char* CToolsOpen = "GameInterface\\BackPackTools";
constexpr const char* CToolsClosed = "GameInterface\\BackPackToolsClosed";
// Fewer objects left than this and the drawer also opens for objects hidden behind others.
constexpr int32_t CFewItemsLeft = 16;

// The screen keeps what it found: these are looked up every frame.
TGWidget* ScreenWidget(std::string_view Path) {
  TGameScreen* S = CurrentGameScreen();
  return S ? S->CachedWidget(Path) : nullptr;
}

// The paths of a slot of the objects list (its child Label or Check, or the slot itself) and of
// the drawer, made once.
const std::string& SlotPath(int32_t Slot, const char* Child) {
  // The table holds three entries per slot: the slot, its Label, then its Check. For example, slot
  // 2 with "Label" reads entry 2*3+1 = 7, "...Item03\Label", since Format prints I+1 as two
  // digits.
  static const std::vector<std::string> Paths = [] {
    std::vector<std::string> P;
    for (int32_t I = 0; I < CSlots; ++I) {
      const std::string Item = Format("GameInterface\\BackPackItems\\Item%.2d", {int64_t{I + 1}});
      P.push_back(Item);
      P.push_back(Item + "\\Label");
      P.push_back(Item + "\\Check");
    }
    return P;
  }();
  // Any Child other than null or "Label" selects the Check entry.
  const size_t Kind = !Child ? 0 : std::string_view(Child) == "Label" ? 1 : 2;
  return Paths[static_cast<size_t>(Slot) * 3 + Kind];
}

const std::string& ToolPath(int32_t Slot) {
  // Slot 0 maps to "Item01", as in SlotPath.
  static const std::vector<std::string> Paths = [] {
    std::vector<std::string> P;
    for (int32_t I = 0; I < CSlots; ++I) {
      P.push_back(Format("GameInterface\\BackPackTools\\Item%.2d", {int64_t{I + 1}}));
    }
    return P;
  }();
  return Paths[static_cast<size_t>(Slot)];
}

constexpr const char* CSecretItemLabel = "GameInterface\\SecretItem\\Label";

// Without a player this gives null, and the callers treat that as an empty list.
TItemsCollection* ItemsList() {
  return CurrentPlayer ? CurrentPlayer->Inventory()->Items() : nullptr;
}

TLocation* ActiveLocation() {
  TGameScreen* S = CurrentGameScreen();
  return S ? S->ActiveLocation() : nullptr;
}

void SetVisible(std::string_view Path, bool Value) {
  if (TGWidget* W = ScreenWidget(Path)) {
    W->SetVisible(Value);
  }
}

uint32_t KindColor(int32_t Kind) {
  switch (Kind) {
  case TGameScreenInventoryHelper::ikClue:
    return 0xFFFFFF00;
  case TGameScreenInventoryHelper::ikHidden:
    return 0xFF34DBFF;
  case TGameScreenInventoryHelper::ikFound:
    return 0xFF808080;
  default:
    return 0xFFFFFFFF;
  }
}

void TweakItemLabel(TGWidget* Label, int32_t Kind, const std::string& Text) {
  if (!Label) {
    return;
  }
  // A label of kind ikNone is hidden, but its text and colour are still set.
  Label->SetVisible(Kind != TGameScreenInventoryHelper::ikNone);
  if (auto* L = TryObjectCast<TGLabel>(Label)) {
    L->SetData(Text);
  }
  Label->SetColor(TGColor(KindColor(Kind)));
}

// The slot shows for every kind but ikNone. The check mark shows only once the whole group has
// been found.
void TweakRegularItem(int32_t Slot, int32_t Kind, const std::string& Text) {
  const bool Shown = Kind != TGameScreenInventoryHelper::ikNone;
  SetVisible(SlotPath(Slot, nullptr), Shown);
  TweakItemLabel(ScreenWidget(SlotPath(Slot, "Label")), Kind, Text);
  SetVisible(SlotPath(Slot, "Check"), Kind == TGameScreenInventoryHelper::ikFound);
}

// Order matters: a fully taken group is found even if it contains hidden objects, and hidden wins
// over a clue. Whether a group counts as a clue is judged only on its first object.
int32_t KindOf(const TBaseItemArray* Group) {
  if (!Group) {
    return TGameScreenInventoryHelper::ikNone;
  }
  if (Group->NotTakenCount() == 0) {
    return TGameScreenInventoryHelper::ikFound;
  }
  if (Group->ContainsHidden()) {
    return TGameScreenInventoryHelper::ikHidden;
  }
  TGameObject* First = Group->ItemByIndex(0);
  if (First && !First->Clue().empty()) {
    return TGameScreenInventoryHelper::ikClue;
  }
  return TGameScreenInventoryHelper::ikOrdinary;
}

} // namespace

// Any showing or hiding still running is stepped a second at a time until the widget rests, so
// Show starts from a settled state. EnsuredHide below does the same before Hide.
void EnsuredShow(TGWidget* W) {
  if (!W) {
    return;
  }
  while (W->State() != wsDefault) {
    W->UpdateTree(1.0f);
  }
  W->Show();
}

void EnsuredHide(TGWidget* W) {
  if (!W) {
    return;
  }
  while (W->State() != wsDefault) {
    W->UpdateTree(1.0f);
  }
  W->Hide();
}

// --- The objects list ----------------------------------------------------------------------------

TGameObject* TGameScreenInventoryHelper::GetNotTakenItemByIndex(int32_t Index) {
  // Null for an index outside the groups or without a player. Otherwise it takes the group's
  // FirstFiltered(false) object.
  TItemsCollection* Items = ItemsList();
  if (!Items || Index < 0 || Index >= Items->Count()) {
    return nullptr;
  }
  return Items->Group(Index)->FirstFiltered(false);
}

std::string TGameScreenInventoryHelper::GetNotTakenItemsText(const TBaseItemArray* Group) {
  TGameObject* First = Group && Group->Count() > 0 ? Group->ItemByIndex(0) : nullptr;
  if (!First) {
    return {};
  }
  // The clue is preferred. The caption is used only when the first object has none.
  std::string Text = First->Clue().empty() ? First->Caption() : First->Clue();
  TLocation* L = ActiveLocation();
  const int32_t NotTaken = Group->NotTakenCount();
  // For example, a group of 3 with 2 left reads "Caption (2)", and with 1 left just "Caption". The
  // count is added only if there is no active location or the location allows it.
  if ((!L || L->IsShowObjectCountInGroupAllowed()) && Group->Count() > 1 && NotTaken > 1) {
    Text = Format("%s (%d)", {Text, int64_t{NotTaken}});
  }
  return Text;
}

bool TGameScreenInventoryHelper::GetIsMasterObjectPage() {
  TLocation* L = ActiveLocation();
  // False without an active location or current page.
  TLocationItemsPage* Page = L ? L->ItemsDistribution()->CurrentPage() : nullptr;
  return Page && Page->MasterObjectPage;
}

void TGameScreenInventoryHelper::RegularUpdateUI() {
  TItemsCollection* Items = ItemsList();
  for (int32_t Slot = 0; Slot < CSlots; ++Slot) {
    // Groups beyond the eighth are not shown. Slots past the last group get ikNone and are hidden.
    const TBaseItemArray* Group = Items && Slot < Items->Count() ? Items->Group(Slot) : nullptr;
    TweakRegularItem(Slot, KindOf(Group), Group ? GetNotTakenItemsText(Group) : std::string());
  }
}

void TGameScreenInventoryHelper::MasterUpdateUI() {
  TItemsCollection* Items = ItemsList();
  // A master page must hold exactly one group; anything else throws.
  if (!Items || Items->Count() != 1) {
    throw Error();
  }
  const TBaseItemArray* Group = Items->Group(0);
  int32_t Kind = KindOf(Group);
  if (Kind == ikClue) {
    // The secret line never takes the clue colour; a clue group is shown as ordinary.
    Kind = ikOrdinary;
  }
  TweakItemLabel(ScreenWidget(CSecretItemLabel), Kind, GetNotTakenItemsText(Group));
}

void TStaticItemsState::ItemMouseDown(int32_t Index) {
  TGameScreen* S = CurrentGameScreen();
  // An empty or out-of-range entry does nothing. Otherwise the group's object is handed to the
  // scanner with its click sound.
  if (TGameObject* Obj = TGameScreenInventoryHelper::GetNotTakenItemByIndex(Index); Obj && S) {
    S->Scanner()->PerformItemClickSound();
    S->Scanner()->SetObject(Obj);
  }
}

void TRegularStaticItemsState::Update(int32_t AInterval) {
  (void)AInterval;
  // The static states never set a finished status themselves. They refresh the list every frame
  // until TurnPage clears the queue.
  TGameScreenInventoryHelper::RegularUpdateUI();
}

void TMasterStaticItemsState::Update(int32_t AInterval) {
  (void)AInterval;
  TGameScreenInventoryHelper::MasterUpdateUI();
}

void TRegularUpdateUIItemsState::Initialize() {
  inherited::Initialize();
  // One-shot refresh: it finishes in Initialize, so the show that follows reveals updated labels.
  TGameScreenInventoryHelper::RegularUpdateUI();
  Status = ssFinished;
}

void TMasterUpdateUIItemsState::Initialize() {
  inherited::Initialize();
  TGameScreenInventoryHelper::MasterUpdateUI();
  Status = ssFinished;
}

void THideWidgetItemsState::Initialize() {
  inherited::Initialize();
  if (FWidget) {
    FWidget->Hide();
  }
}

void THideWidgetItemsState::Update(int32_t AInterval) {
  (void)AInterval;
  // Finishes once the hide animation is over, or at once when the widget is missing.
  if (!FWidget || FWidget->State() != wsHiding) {
    Status = ssFinished;
  }
}

void TShowWidgetItemsState::Initialize() {
  inherited::Initialize();
  if (FWidget) {
    FWidget->Show();
  }
}

void TShowWidgetItemsState::Update(int32_t AInterval) {
  (void)AInterval;
  // Finishes once the show animation is over, or at once when the widget is missing.
  if (!FWidget || FWidget->State() != wsShowing) {
    Status = ssFinished;
  }
}

// --- The tools drawer ----------------------------------------------------------------------------

void TWaitForWidgetToolsState::Initialize() {
  inherited::Initialize();
  // Checks at once, so a missing or resting drawer finishes without waiting for a frame.
  Update(0);
}

void TWaitForWidgetToolsState::Update(int32_t AInterval) {
  (void)AInterval;
  TGWidget* Drawer = ScreenWidget(CToolsOpen);
  if (!Drawer || Drawer->State() == wsDefault) {
    Status = ssFinished;
  }
}

void TOpeningToolsState::Initialize() {
  // The icons are filled before the drawer appears, and the closed picture is hidden first so the
  // two never show together.
  TOpenedToolsState::UpdateUI();
  SetVisible(CToolsClosed, false);
  EnsuredShow(ScreenWidget(CToolsOpen));
  inherited::Initialize();
}

// The tool hint is hidden before the drawer goes. The closed picture only returns in Finalize,
// once this state leaves the queue.
void TClosingToolsState::Initialize() {
  if (TGameScreen* S = CurrentGameScreen()) {
    S->GameInterface()->HideToolHint();
  }
  EnsuredHide(ScreenWidget(CToolsOpen));
  inherited::Initialize();
}

void TClosingToolsState::Finalize() {
  SetVisible(CToolsClosed, true);
}

// Sets both pictures outright, with no animation, for a drawer already open or just opened.
void TOpenedToolsState::Initialize() {
  inherited::Initialize();
  SetVisible(CToolsClosed, false);
  SetVisible(CToolsOpen, true);
}

void TOpenedToolsState::Update(int32_t AInterval) {
  (void)AInterval;
  // Refreshes the icons every frame so that tools gained or lost show up while the drawer is open.
  UpdateUI();
}

void TOpenedToolsState::ToolMouseDown(int32_t Index) {
  // Ignored without a main flow state, a player, or a non-empty group at Index.
  TBaseFlowState* Flow = MainFlowState(ActiveLocation());
  if (!Flow || !CurrentPlayer) {
    return;
  }
  TToolsCollection* Tools = CurrentPlayer->Inventory()->Tools();
  if (Index >= 0 && Index < Tools->Count() && Tools->Group(Index)->Count() > 0) {
    // The group's first tool stands for the group.
    Flow->GameObjectInventoryMouseDown(Tools->Group(Index)->ItemByIndex(0), mbLeft);
  }
}

// All eight icons are hidden, then only the first min(count, 8) are shown. A group with no icon
// URL, or a graphic that fails to load, keeps the icon's previous graphic but is still shown.
void TOpenedToolsState::UpdateUI() {
  TGWidget* Drawer = ScreenWidget(CToolsOpen);
  if (Drawer && !Drawer->Visible()) {
    Drawer->SetVisible(true);
  }
  for (int32_t Slot = 0; Slot < CSlots; ++Slot) {
    SetVisible(ToolPath(Slot), false);
  }
  if (!CurrentPlayer) {
    return;
  }
  TToolsCollection* Tools = CurrentPlayer->Inventory()->Tools();
  TGResourceLibrary* Library = MainResourceLibrary();
  for (int32_t Slot = 0; Slot < std::min(Tools->Count(), CSlots); ++Slot) {
    auto* Icon = TryObjectCast<TGPicture>(ScreenWidget(ToolPath(Slot)));
    if (!Icon) {
      continue;
    }
    const std::string URL = Tools->Group(Slot)->IconURL();
    if (auto* G = Library && !URL.empty()
                      ? TryObjectCast<TGGraphic>(Library->GetResourceEx(URL, false))
                      : nullptr) {
      Icon->SetGfx(G);
    }
    Icon->SetVisible(true);
  }
}

void TClosedToolsState::Initialize() {
  inherited::Initialize();
  // Hides the tool hint and puts both pictures straight into the closed look.
  if (TGameScreen* S = CurrentGameScreen()) {
    S->GameInterface()->HideToolHint();
  }
  SetVisible(CToolsClosed, true);
  SetVisible(CToolsOpen, false);
}

// --- The helper ----------------------------------------------------------------------------------

TGameScreenInventoryHelper::TGameScreenInventoryHelper(TGObject* AOwner, TGameScreen* AScreen)
    : TGObject(AOwner)
    , FScreen(AScreen) {}

void TGameScreenInventoryHelper::AfterConstruction() {
  inherited::AfterConstruction();
  // Both queues must exist before Setup, Update, TurnPage or the mouse handlers run.
  FItemsStateQueue = new TStateQueue(this);
  FToolsStateQueue = new TStateQueue(this);
  Setup();
}

// Without a screen nothing is wired and both vectors stay empty. Widgets are looked up directly
// here, not through the screen's cache.
void TGameScreenInventoryHelper::Setup() {
  if (!FScreen) {
    return;
  }
  for (int32_t Slot = 0; Slot < CSlots; ++Slot) {
    TGWidget* Label = FScreen->FindWidget(SlotPath(Slot, "Label"));
    // A null is stored too, so a vector index always equals its slot.
    FItemLabels.push_back(Label);
    if (Label) {
      Label->SetAllowMouse(true);
      Label->OnMouseDownSigned =
          TGSignedMouseEvent(this, &TGameScreenInventoryHelper::OnItemMouseDownSigned);
    }
    auto* Icon = TryObjectCast<TGPicture>(FScreen->FindWidget(ToolPath(Slot)));
    FToolIcons.push_back(Icon);
    if (Icon) {
      Icon->SetAllowMouse(true);
      Icon->SetProportionalScaling(true);
      Icon->SetHitTest(false);
      Icon->SetHitTestForCursor(false);
      Icon->OnMouseDownSigned =
          TGSignedMouseEvent(this, &TGameScreenInventoryHelper::OnToolMouseDownSigned);
    }
  }
  // The secret line shares the item handler. Since it is not in FItemLabels, its clicks arrive as
  // entry 0.
  if (TGWidget* Secret = FScreen->FindWidget(std::string(CSecretItem) + "\\Label")) {
    Secret->SetAllowMouse(true);
    Secret->OnMouseDownSigned =
        TGSignedMouseEvent(this, &TGameScreenInventoryHelper::OnItemMouseDownSigned);
  }
  FScreen->GameInterface()->HideToolHint();
  SetVisible(CToolsOpen, false);
  SetVisible(CToolsClosed, true);
}

void TGameScreenInventoryHelper::OnItemMouseDownSigned(TGObject* Sender, int Button) {
  // Only the left button acts on a list entry.
  if (Button != mbLeft) {
    return;
  }
  int32_t Index = 0; // the secret-item line is entry 0
  for (int32_t I = 0; I < static_cast<int32_t>(FItemLabels.size()); ++I) {
    if (FItemLabels[static_cast<size_t>(I)] == Sender) {
      Index = I;
    }
  }
  // The game screen's front state decides what the click means. Nothing happens when its queue is
  // empty or the front is not a TGameScreenState.
  if (FScreen && !FScreen->StateQueue()->Empty()) {
    if (auto* Front = TryObjectCast<TGameScreenState>(FScreen->StateQueue()->Peek())) {
      Front->ItemWidgetMouseDown(Index);
    }
  }
}

void TGameScreenInventoryHelper::OnToolMouseDownSigned(TGObject* Sender, int Button) {
  (void)Button;
  int32_t Index = -1;
  for (int32_t I = 0; I < static_cast<int32_t>(FToolIcons.size()); ++I) {
    if (FToolIcons[static_cast<size_t>(I)] == Sender) {
      Index = I;
    }
  }
  // A sender that is not one of the recorded tool icons throws.
  if (Index < 0) {
    throw Error();
  }
  if (FScreen && !FScreen->StateQueue()->Empty()) {
    if (auto* Front = TryObjectCast<TGameScreenState>(FScreen->StateQueue()->Peek())) {
      Front->ToolWidgetMouseDown(Index);
    }
  }
}

void TGameScreenInventoryHelper::ItemMouseDown(int32_t Index) {
  // The front of the items queue handles the click. Normally this is a static state, which sends
  // the object to the scanner.
  if (!FItemsStateQueue->Empty()) {
    if (auto* Front = TryObjectCast<TItemsState>(FItemsStateQueue->Peek())) {
      Front->ItemMouseDown(Index);
    }
  }
}

void TGameScreenInventoryHelper::ToolMouseDown(int32_t Index) {
  if (!CurrentPlayer) {
    return;
  }
  TToolsCollection* Tools = CurrentPlayer->Inventory()->Tools();
  // The index and group are checked before the drawer's front state gets the click.
  if (Index < 0 || Index >= Tools->Count() || Tools->Group(Index)->Count() == 0 ||
      FToolsStateQueue->Empty()) {
    return;
  }
  if (auto* Front = TryObjectCast<TToolsState>(FToolsStateQueue->Peek())) {
    Front->ToolMouseDown(Index);
  }
}

void TGameScreenInventoryHelper::TurnPage() {
  // Pending hides and shows are dropped so a second page turn restarts the sequence. Whether the
  // page is a master page is read once, before any state runs.
  FItemsStateQueue->Clear();
  const bool Master = GetIsMasterObjectPage();
  new THideWidgetItemsState(FItemsStateQueue, ScreenWidget(CSecretItem));
  new THideWidgetItemsState(FItemsStateQueue, ScreenWidget(CItemsPanel));
  if (Master) {
    new TMasterUpdateUIItemsState(FItemsStateQueue);
  } else {
    new TRegularUpdateUIItemsState(FItemsStateQueue);
  }
  new TShowWidgetItemsState(FItemsStateQueue, ScreenWidget(Master ? CSecretItem : CItemsPanel));
  // Forced, because the queue is not empty at this point.
  PushStaticItemsState(true);
}

void TGameScreenInventoryHelper::PushStaticItemsState(bool Force) {
  // Adds a static state only to an empty queue unless forced, so one always sits at the end.
  if (!FItemsStateQueue->Empty() && !Force) {
    return;
  }
  if (GetIsMasterObjectPage()) {
    new TMasterStaticItemsState(FItemsStateQueue);
  } else {
    new TRegularStaticItemsState(FItemsStateQueue);
  }
}

void TGameScreenInventoryHelper::Update(int32_t IntInterval) {
  // Called before and after running the queue, so the queue is never left empty after a state
  // finishes during this update. That way a click always finds a front state.
  PushStaticItemsState(false);
  FItemsStateQueue->Update(IntInterval);
  PushStaticItemsState(false);
  FToolsStateQueue->Update(IntInterval);
  UpdateTools();
}

void TGameScreenInventoryHelper::UpdateTools() {
  TLocation* L = ActiveLocation();
  if (!L || !CurrentPlayer) {
    return;
  }
  bool Need = false;
  TItemsCollection* Items = CurrentPlayer->Inventory()->Items();
  // The drawer is needed when an object to find is hidden behind another and is not being taken
  // yet, or when any location object is a hot spot that accepts the mouse.
  for (int G = 0; G < Items->Count(); ++G) {
    for (int I = 0; I < Items->Group(G)->Count(); ++I) {
      TGameObject* Obj = Items->Group(G)->ItemByIndex(I);
      Need = Need || (!Obj->HiddenBy().empty() && Obj->TakingCount() == 0);
    }
  }
  TGameObjectCollection* Objects = L->Objects();
  for (int I = 0; I < Objects->Count(); ++I) {
    TGameObject* Obj = Objects->ItemsReadOnly(I);
    Need = Need || (Obj->HotSpot() && Obj->AllowMouse());
  }
  TGWidget* Drawer = ScreenWidget(CToolsOpen);
  // With the drawer already open, objects hidden on a page (PageMax above 0) keep it open too. For
  // example, 15 items left passes this check and 16 does not.
  if (Drawer && Drawer->Visible() && L->ItemsLeft() < CFewItemsLeft) {
    for (int I = 0; I < Objects->Count(); ++I) {
      TGameObject* Obj = Objects->ItemsReadOnly(I);
      Need = Need || (!Obj->HiddenBy().empty() && Obj->PageMax() > 0);
    }
  }
  // KeepToolsClosed wins over KeepToolsOpened and over any need.
  if (L->KeepToolsClosed) {
    CloseTools();
  } else if (L->KeepToolsOpened || Need) {
    OpenTools();
  } else {
    CloseTools();
  }
}

bool TGameScreenInventoryHelper::FrontIs(const TStateQueue* Queue,
                                         std::initializer_list<TGClass> Classes) const {
  // False for an empty queue; otherwise true only when the front inherits from one of Classes.
  if (Queue->Empty()) {
    return false;
  }
  for (TGClass C : Classes) {
    if (Queue->Peek()->InheritsFrom(C)) {
      return true;
    }
  }
  return false;
}

void TGameScreenInventoryHelper::OpenTools() {
  // Called every frame, so an opening or open drawer is left alone rather than restarted.
  if (FrontIs(FToolsStateQueue,
              {TOpenedToolsState::StaticClass(), TOpeningToolsState::StaticClass()})) {
    return;
  }
  FToolsStateQueue->Clear();
  TGWidget* Drawer = ScreenWidget(CToolsOpen);
  // A drawer already visible skips the opening animation.
  if (Drawer && Drawer->Visible()) {
    new TOpenedToolsState(FToolsStateQueue);
  } else {
    new TOpeningToolsState(FToolsStateQueue);
    new TOpenedToolsState(FToolsStateQueue);
  }
}

void TGameScreenInventoryHelper::CloseTools() {
  // Same as OpenTools in reverse: a drawer already closing or closed is left alone, and a visible
  // closed picture skips the closing animation.
  if (FrontIs(FToolsStateQueue,
              {TClosedToolsState::StaticClass(), TClosingToolsState::StaticClass()})) {
    return;
  }
  FToolsStateQueue->Clear();
  TGWidget* Closed = ScreenWidget(CToolsClosed);
  if (Closed && Closed->Visible()) {
    new TClosedToolsState(FToolsStateQueue);
  } else {
    new TClosingToolsState(FToolsStateQueue);
    new TClosedToolsState(FToolsStateQueue);
  }
}
