/*
 * The inventory keeps two lists of groups: items and tools. Each group is an array of game objects
 * that share a group ID, and each entry carries a "1" or "0" tag with two counters kept in step
 * with the tags. A list adds an object to the first group that accepts it, or else to a new group
 * of its array class. The inventory adds listed items and taken tools, reports completed groups to
 * the play location, and saves one entry per item group and one per tool.
 */
#include "inventory/UInventory.h"

#include "base/UGDebug.h"
#include "objects/UGameObject.h"
#include "objects/UGameObjectBehavior.h"
#include "objects/UGameObjectCollection.h"
#include "ports/UActivePlayer.h"
#include "ports/UPlayLocation.h"
#include "xml/UGXMLNode.h"

#include <vector>

G_IMPLEMENT_CLASS(TBaseItemArray)
G_IMPLEMENT_CLASS(TToolItemArray)
G_IMPLEMENT_CLASS(TBaseItemCollection)
G_IMPLEMENT_CLASS(TItemsCollection)
G_IMPLEMENT_CLASS(TToolsCollection)
G_IMPLEMENT_CLASS(TInventory)

namespace {

// These strings are stored as each entry's tag; RemoveAt compares against CListed, so any tag
// other than "0" counts as the CInInventory kind.
constexpr const char* CInInventory = "1";
constexpr const char* CListed = "0";

} // namespace

// --- Groups ------------------------------------------------------------------------------------

TBaseItemArray::TBaseItemArray(TGObject* AOwner)
    : TGObject(AOwner) {
  // The tags repeat across entries, so duplicate strings must be accepted.
  FItems.SetDuplicates(dupAccept);
}

TGameObject* TBaseItemArray::ItemByIndex(int AIndex) const {
  // An out-of-range index gives null rather than throwing; IconURL relies on this for an empty
  // group.
  if (AIndex < 0 || AIndex >= Count()) {
    return nullptr;
  }
  return FItems.ObjectAs<TGameObject>(AIndex);
}

void TBaseItemArray::Add(bool InList, TGameObject* AItem) {
  // The limit check comes first, so a full group throws without changing any count.
  if (Count() >= CMaxGroupSize) {
    throw Error("A group of the inventory holds at most %d objects", CMaxGroupSize);
  }
  // With InList true the entry is tagged CInInventory and counted in FTakenCount; otherwise it is
  // tagged CListed and counted in FInListCount. RemoveAt and CheckAndAdd read the tag to adjust
  // the matching counter.
  FItems.AddObject(InList ? CInInventory : CListed, AItem);
  ++(InList ? FTakenCount : FInListCount);
}

void TBaseItemArray::RemoveAt(int Index) {
  if (FItems.Get(Index) != CListed) {
    --FTakenCount;
  } else {
    --FInListCount;
  }
  FItems.Delete(Index);
}

bool TBaseItemArray::Remove(TGameObject* AItem) {
  // Only the first entry holding the object is removed.
  int Index = FItems.IndexOfObject(AItem);
  if (Index < 0) {
    return false;
  }
  RemoveAt(Index);
  return true;
}

bool TBaseItemArray::Remove(std::string_view AId) {
  // IDs compare exactly, and only the first match is removed.
  for (int I = 0; I < Count(); ++I) {
    if (ItemByIndex(I)->ID() == AId) {
      RemoveAt(I);
      return true;
    }
  }
  return false;
}

// An empty group accepts nothing, because it has no first member to take a group ID from. An
// object already present only has its tag changed, and one count moves across when the tag flips.
// For example, a listed entry re-added with InList true takes FInListCount from 2 to 1 and
// FTakenCount from 0 to 1. A new object joins only if its group ID is non-empty and equal to the
// first member's.
bool TBaseItemArray::CheckAndAdd(bool InList, TGameObject* AItem) {
  if (Count() == 0) {
    return false;
  }
  int Index = FItems.IndexOfObject(AItem);
  if (Index >= 0) {
    bool WasListed = FItems.Get(Index) == CListed;
    if (WasListed && InList) {
      --FInListCount;
      ++FTakenCount;
    } else if (!WasListed && !InList) {
      --FTakenCount;
      ++FInListCount;
    }
    FItems.Put(Index, InList ? CInInventory : CListed);
    return true;
  }
  const std::string& Group = ItemByIndex(0)->GroupID();
  if (!AItem->GroupID().empty() && AItem->GroupID() == Group) {
    Add(InList, AItem);
    return true;
  }
  return false;
}

bool TBaseItemArray::Contains(const TGameObject* Obj) const {
  return FItems.IndexOfObject(Obj) >= 0;
}

bool TBaseItemArray::ContainsHidden() const {
  for (int I = 0; I < Count(); ++I) {
    TGameObject* Obj = ItemByIndex(I);
    // Only untaken members can count as hidden.
    if (Obj->TakingCount() == 0 && Obj->IsHidden()) {
      return true;
    }
  }
  return false;
}

// Returns the first member whose taken state (TakingCount above zero) matches ATaken, or null.
TGameObject* TBaseItemArray::FirstFiltered(bool ATaken) const {
  for (int I = 0; I < Count(); ++I) {
    TGameObject* Obj = ItemByIndex(I);
    if ((Obj->TakingCount() > 0) == ATaken) {
      return Obj;
    }
  }
  return nullptr;
}

bool TBaseItemArray::AreAllTaken() const {
  // An empty group counts as all taken.
  return FirstFiltered(false) == nullptr;
}

int32_t TBaseItemArray::NotTakenCount() const {
  int32_t N = 0;
  for (int I = 0; I < Count(); ++I) {
    N += ItemByIndex(I)->TakingCount() == 0 ? 1 : 0;
  }
  return N;
}

std::string TToolItemArray::IconURL() const {
  TGameObject* First = ItemByIndex(0);
  if (!First) {
    return {};
  }
  // A tool without an icon of its own shows its picture, as a saved tool does.
  return First->IconURL().empty() ? First->GfxURL() : First->IconURL();
}

// --- Lists -------------------------------------------------------------------------------------

void TBaseItemCollection::Destroy() {
  Clear();
  inherited::Destroy();
}

TBaseItemArray* TBaseItemCollection::Group(int AIndex) const {
  return FItems.ObjectAs<TBaseItemArray>(AIndex);
}

TGameObject* TBaseItemCollection::Items(int AIndex) const {
  // The first member stands for the whole group.
  return Group(AIndex)->ItemByIndex(0);
}

// Each group is offered the item in order, and the first to accept ends the search. Otherwise a
// new group of ArrayClass is built unowned and guarded, so it is freed if Add throws. Only then is
// it handed to this list.
void TBaseItemCollection::Add(TGameObject* Item, bool InInventory) {
  for (int I = 0; I < Count(); ++I) {
    if (Group(I)->CheckAndAdd(InInventory, Item)) {
      return;
    }
  }
  TGObjectPtr<TBaseItemArray> New(
      ObjectCast<TBaseItemArray>(ArrayClass()->CreateInstance(nullptr)));
  New->Add(InInventory, Item);
  TBaseItemArray* G = New.release();
  G->SetOwner(this);
  FItems.AddObject("", G);
}

template <class F>
int TBaseItemCollection::RemoveWhere(F RemoveFrom) {
  for (int I = 0; I < Count();) {
    TBaseItemArray* G = Group(I);
    if (RemoveFrom(G) && G->Count() == 0) {
      FItems.Delete(I);
      G->Free();
    } else {
      ++I;
    }
  }
  return Count();
}

int TBaseItemCollection::Remove(std::string_view ID) {
  return RemoveWhere([ID](TBaseItemArray* G) { return G->Remove(ID); });
}

int TBaseItemCollection::Remove(TGameObject* Obj) {
  return RemoveWhere([Obj](TBaseItemArray* G) { return G->Remove(Obj); });
}

void TBaseItemCollection::Clear() {
  while (Count() > 0) {
    TBaseItemArray* G = Group(Count() - 1);
    // Each group is unlinked before it is freed, so OwnedObjectDestroying finds nothing to delete.
    FItems.Delete(Count() - 1);
    G->Free();
  }
}

bool TBaseItemCollection::Contains(const TGameObject* Obj) const {
  return FindGroupByObject(Obj) != nullptr;
}

TBaseItemArray* TBaseItemCollection::FindGroupByObject(const TGameObject* Obj) const {
  for (int I = 0; I < Count(); ++I) {
    if (Group(I)->Contains(Obj)) {
      return Group(I);
    }
  }
  return nullptr;
}

void TBaseItemCollection::OwnedObjectDestroying(TGObject* Obj) {
  // A group destroyed from elsewhere leaves the list, so Group never hands out a freed pointer.
  int Index = FItems.IndexOfObject(Obj);
  if (Index >= 0) {
    FItems.Delete(Index);
  }
  inherited::OwnedObjectDestroying(Obj);
}

// --- Inventory ---------------------------------------------------------------------------------

TInventory::TInventory(TGObject* AOwner)
    : TGObject(AOwner)
    , FItems(new TItemsCollection(this))
    , FTools(new TToolsCollection(this)) {}

void TInventory::Add(TGameObject* Item, bool IntoInventory) {
  if (!Item) {
    return;
  }
  // An item that is not going into the inventory is listed among the items. AppearInItems is
  // skipped while a profile loads; InitGameScripts makes the same call for each group's first
  // item. Going into the inventory, a tool joins the tools, while a non-tool is not added here and
  // is only looked up among the items.
  if (!IntoInventory) {
    FItems->Add(Item, false);
    bool Loading = ActivePlayer() && ActivePlayer()->IsLoading();
    if (!Loading) {
      if (TLocationGameObjectBehavior* B = LocationBehaviorOf(Item)) {
        B->AppearInItems(Item);
      }
    }
    return;
  }
  if (Item->IsTool()) {
    FTools->Add(Item, true);
  }
  TBaseItemCollection* List = Item->IsTool() ? static_cast<TBaseItemCollection*>(FTools)
                                             : static_cast<TBaseItemCollection*>(FItems);
  TBaseItemArray* Group = List->FindGroupByObject(Item);
  // A group counts as collected only if it has more than one member and all are taken; a
  // one-member group never triggers GroupCollected.
  if (Group && Group->Count() > 1 && Group->AreAllTaken()) {
    if (IPlayLocation* L = PlayerPlayLocation()) {
      L->GroupCollected(Item->GroupID());
    }
  }
}

void TInventory::Remove(TGameObject* GameObject) {
  // Only the tools list is touched; items stay listed.
  FTools->Remove(GameObject);
}

bool TInventory::Contains(const TGameObject* Obj, TInventoryFlags AFlags) const {
  return (AFlags.Contains(ifTools) && FTools->Contains(Obj)) ||
         (AFlags.Contains(ifItems) && FItems->Contains(Obj));
}

void TInventory::Clear(TInventoryFlags AFlags) {
  if (AFlags.Contains(ifTools)) {
    FTools->Clear();
  }
  if (AFlags.Contains(ifItems)) {
    FItems->Clear();
  }
}

bool TInventory::AreAllItemsCollected() const {
  for (int I = 0; I < FItems->Count(); ++I) {
    // Any untaken member in any item group means not all are collected; with no items the result
    // is true.
    if (FItems->Group(I)->FirstFiltered(false)) {
      return false;
    }
  }
  return true;
}

void TInventory::InitGameScripts() {
  for (int I = 0; I < FItems->Count(); ++I) {
    TGameObject* First = FItems->Items(I);
    if (TLocationGameObjectBehavior* B = LocationBehaviorOf(First)) {
      B->AppearInItems(First);
    }
  }
}

void TInventory::CheckItemGroups() const {
  // More item groups than CMaxItemGroups is treated as a broken invariant.
  if (FItems->Count() > CMaxItemGroups) {
    throw Error("Assertion failure");
  }
}

void TInventory::LoadFromXML(const TGXMLNode* Node) {
  struct TListed {
    TGameObject* Obj;
    bool Found;
  };
  auto Find = [](const TGXMLNode* Child) -> TGameObject* {
    std::string OID = Child->GetStrAttr("OID");
    TGameObject* Obj = GameObjectCollector ? GameObjectCollector->GetByID(OID) : nullptr;
    if (!Obj) {
      // The content changed since the save: the rest of the profile still loads.
      ODS("The inventory names no object %s: left out", OID);
    }
    return Obj;
  };
  // Objects are resolved before anything is cleared. Every listed item is first added as listed,
  // then added again with whether it was taken. This way each group holds all its members before
  // any completed group is reported.
  std::vector<TListed> Listed;
  for (const TGXMLNode* Item : *Node->GetChilds("Item")) {
    if (TGameObject* Obj = Find(Item)) {
      // The taken state is read from TakingCount at load time.
      Listed.push_back(TListed{Obj, Obj->TakingCount() > 0});
    }
  }
  std::vector<TGameObject*> Tools;
  for (const TGXMLNode* Tool : *Node->GetChilds("Tool")) {
    if (TGameObject* Obj = Find(Tool)) {
      Tools.push_back(Obj);
    }
  }
  Clear(TInventoryFlags{3});
  for (const TListed& L : Listed) {
    Add(L.Obj, false);
  }
  for (const TListed& L : Listed) {
    Add(L.Obj, L.Found);
  }
  // Clearing drops any tools the second pass added, so only the saved Tool entries are refilled,
  // in their order.
  FTools->Clear();
  for (TGameObject* Tool : Tools) {
    Add(Tool, true);
  }
  CheckItemGroups();
}

TGXMLNode* TInventory::SaveToXML() {
  // A held object is put back among the tools and the cursor emptied, so the object is saved as a
  // tool.
  if (IActivePlayer* Player = ActivePlayer(); Player && Player->HoldsObject()) {
    // A held tool is saved where it belongs.
    Add(Player->Cursor(), true);
    Player->SetCursor(nullptr);
  }
  CheckItemGroups();
  TGObjectPtr<TGXMLNode> Node(new TGXMLNode("Inventory"));
  for (int I = 0; I < FItems->Count(); ++I) {
    // Only each item group's first member is written.
    Node->AddChild("Item")->SetStrAttr("OID", FItems->Items(I)->ID());
  }
  for (int I = 0; I < FTools->Count(); ++I) {
    TBaseItemArray* G = FTools->Group(I);
    for (int J = 0; J < G->Count(); ++J) {
      // Every member of every tool group is written.
      Node->AddChild("Tool")->SetStrAttr("OID", G->ItemByIndex(J)->ID());
    }
  }
  return Node.release();
}
