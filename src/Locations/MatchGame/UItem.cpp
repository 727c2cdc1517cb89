/*
 * Defines the items that stand on a match-game board and a name-keyed list of item classes. A
 * TItem knows its cell, derives its screen position from that cell, and can be highlighted by
 * swapping in a gem's effect graphic. Board items reach their board and its logic through their
 * owner. Selectable items act through the board's actions: exploding, and the effects for a
 * completed or failed level. Gems carry a kind from 1 to 9 that is saved to XML, names their
 * graphics folder and decides matches, while blocks only change the delay of the completion
 * effect.
 */
#include "Locations/MatchGame/UItem.h"

#include "Locations/MatchGame/UBoard.h"
#include "Locations/MatchGame/UBoardActions.h"
#include "Locations/MatchGame/UBoardLogic.h"
#include "Locations/MatchGame/UCell.h"
#include "Locations/MatchGame/ULevel.h"
#include "object/UGClassBuilder.h"
#include "object/UGClassList.h"
#include "xml/UGXMLNode.h"

#include <string>

G_IMPLEMENT_CLASS(TItem)
G_IMPLEMENT_CLASS(TBoardItem)
G_IMPLEMENT_CLASS(TSelectableItem)
G_IMPLEMENT_CLASS(TBonusItem)
G_IMPLEMENT_CLASS(TGem)
G_IMPLEMENT_CLASS(TBlock)

namespace {

// A function-local static is built on its first call, so the list exists whenever RegisterClass
// first runs, whatever the order of static initialization.
TGClassList<>& ClassList() {
  static TGClassList<> List;
  return List;
}

// The delays of the level-completion effect, in milliseconds.
constexpr int32_t CSelectableCompletionDelay = 1000;
// Blocks start the completion effect at once, while selectable items wait one second.
constexpr int32_t CBlockCompletionDelay = 0;

} // namespace

// --- TItem -------------------------------------------------------------------------------------

TRowCol TItem::RowCol() const {
  // Position goes through this method as well, so an item with no cell throws there too.
  if (!FCell) {
    throw Error("The item stands on no cell");
  }
  return FCell->RowCol();
}

TGPoint TItem::Position() const {
  return GetCellXY(RowCol());
}

void TItem::SetGraphic(std::string_view Value) {
  // Any new graphic clears the highlight flag, so Highlight must set the flag after its own
  // SetGraphic call.
  FIsHighlighted = false;
  FGraphic = Value;
}

void TItem::Highlight() {
  auto* Gem = ItemAs<TGem>(this);
  // Only a gem that already has a graphic is highlighted; any other item is left as it is.
  if (!Gem || FGraphic.empty()) {
    return;
  }
  SetGraphic(Gem->GetFXGfx());
  FIsHighlighted = true;
  FHighlightTime = 0;
}

TGXMLNode* TItem::SaveToXML() const {
  auto* Node = new TGXMLNode("Item");
  // The class name is this node's only attribute; subclasses add their own attributes to the same
  // node.
  Node->SetStrAttr("ClassName", ClassName());
  return Node;
}

bool TItem::IsMatching(const TItem* Other) const {
  (void)Other;
  // By default no item matches another; TGem overrides this.
  return false;
}

void TItem::RegisterClass(TGClass AClass) {
  // A null class or one not derived from TItem is rejected before it reaches the list.
  if (!AClass || !AClass->InheritsFrom(TItem::StaticClass())) {
    throw Error("Not an item class");
  }
  ClassList().Add(AClass, true);
}

TGClass TItem::GetClassByName(std::string_view Name) {
  return ClassList().GetClass(Name, "Unknown item class: %s");
}

const std::vector<TGClass>& TItem::ItemClasses() {
  return ClassList().Items();
}

void TItem::UnregisterClasses() {
  ClassList().Clear();
}

void TItem::Destroy() {
  // The cell is cleared only while it still holds this item, so a cell that already took another
  // item keeps it.
  if (FCell && FCell->Item() == this) {
    FCell->SetItem(nullptr);
  }
  FCell = nullptr;
  inherited::Destroy();
}

// --- TBoardItem --------------------------------------------------------------------------------

TBoard* TBoardItem::Board() const {
  // An owner that is missing or is not a TBoard throws.
  auto* B = dynamic_cast<TBoard*>(Owner());
  if (!B) {
    throw Error("Assertion failure");
  }
  return B;
}

TBoardLogic* TBoardItem::Logic() const {
  return Board()->Logic();
}

// --- TSelectableItem ---------------------------------------------------------------------------

void TSelectableItem::Explode(TItem* Replacement) {
  TCell* C = Cell();
  // An item with no cell does nothing; otherwise the logic hears of the explosion before the
  // board's actions carry it out.
  if (!C) {
    return;
  }
  Logic()->OnExplodeItem(this);
  Board()->Actions()->ExplodeItem(C, Replacement);
}

void TSelectableItem::DoEffectOnLevelCompletion() {
  if (Cell()) {
    Board()->Actions()->EffectOnLevelCompletion(Cell(), CSelectableCompletionDelay);
  }
}

void TSelectableItem::DoEffectOnLevelFailed() {
  if (Cell()) {
    Board()->Actions()->EffectOnLevelFailed(Cell());
  }
}

// --- TBonusItem --------------------------------------------------------------------------------

void TBonusItem::Explode(TItem* Replacement) {
  // Bonus activation follows the explosion and happens only for an item on a cell.
  if (!Cell()) {
    return;
  }
  TSelectableItem::Explode(Replacement);
  Logic()->OnActivateBonus(this);
}

// --- TGem --------------------------------------------------------------------------------------

void TGem::SetKind(int32_t Value) {
  // The check keeps the cast to uint8_t lossless; for example, 0 or 10 throws and nothing is
  // stored.
  if (Value < 1 || Value > 9) {
    throw BoardRangeError("Gem kind %d is outside 1..9", Value);
  }
  FKind = static_cast<uint8_t>(Value);
}

void TGem::ChangeKind(int32_t AKind) {
  if (AKind < 1 || AKind > 9) {
    throw BoardRangeError("Gem kind %d is outside 1..9", AKind);
  }
  // The range is checked before the board's actions see the kind; an item off the board sets it
  // directly.
  if (Cell()) {
    Board()->Actions()->ChangeGemKind(Cell(), AKind);
  } else {
    SetKind(AKind);
  }
}

void TGem::LoadFromXML(const TGXMLNode& Node) {
  // Kind goes through SetKind, so a kind outside 1..9 fails the load.
  SetKind(LevelIntAttr(Node, "Kind"));
  MakeStatic();
}

TGXMLNode* TGem::SaveToXML() const {
  TGXMLNode* Node = TSelectableItem::SaveToXML();
  Node->SetIntAttr("Kind", FKind);
  return Node;
}

std::string TGem::GetGfxPrefix() const {
  // For kind 3 this gives "Game\\Match\\GameItems\\Gem3\\".
  return "Game\\Match\\GameItems\\Gem" + std::to_string(FKind) + "\\";
}

// Only gems report a match kind, the kind itself.
bool TGem::IsMatching(const TItem* Other) const {
  // A null Other never matches.
  return Other && Other->MatchKind() == FKind;
}

// --- TBlock ------------------------------------------------------------------------------------

void TBlock::DoEffectOnLevelCompletion() {
  if (Cell()) {
    Board()->Actions()->EffectOnLevelCompletion(Cell(), CBlockCompletionDelay);
  }
}

void TBlock::DoEffectOnLevelFailed() {
  if (Cell()) {
    Board()->Actions()->EffectOnLevelFailed(Cell());
  }
}
