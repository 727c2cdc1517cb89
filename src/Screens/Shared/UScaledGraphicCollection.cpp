/*
 * Keeps a list of graphics, each wrapped in a TScaledGraphic item that owns it and holds its place
 * and scale. Push adds items, Update advances every graphic and frees the items whose graphic is
 * gone or finished, and Draw paints them in list order. Items live in the owner tree, so
 * OwnedObjectDestroying drops from FItems any item destroyed elsewhere.
 */
#include "Screens/Shared/UScaledGraphicCollection.h"

#include "object/UGClassBuilder.h"

#include <algorithm>

G_IMPLEMENT_CLASS(TScaledGraphic)
G_IMPLEMENT_CLASS(TScaledGraphicCollection)

void TScaledGraphic::Destroy() {
  if (Gfx) {
    // The field is cleared before the graphic is freed, so the item never points at a graphic
    // being destroyed.
    TGGraphic* G = Gfx;
    Gfx = nullptr;
    G->Free();
  }
  inherited::Destroy();
}

void TScaledGraphic::OwnedObjectDestroying(TGObject* Obj) {
  if (Obj == Gfx) {
    Gfx = nullptr;
  }
  inherited::OwnedObjectDestroying(Obj);
}

TScaledGraphic* TScaledGraphicCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count()) {
    throw EListError(Format("List index out of bounds (%d)", {Index}));
  }
  return FItems[static_cast<size_t>(Index)];
}

int TScaledGraphicCollection::Push(TGGraphic* Gfx, float PosX, float PosY, float ScaleX,
                                   float ScaleY) {
  auto* Item = new TScaledGraphic(this);
  if (Gfx) {
    Gfx->SetOwner(Item);
  }
  Item->Gfx = Gfx;
  Item->PosX = PosX;
  Item->PosY = PosY;
  Item->ScaleX = ScaleX;
  Item->ScaleY = ScaleY;
  FItems.push_back(Item);
  return Count() - 1;
}

void TScaledGraphicCollection::Update(float DeltaSeconds) {
  // Graphics are updated from a copy because an update may change FItems; the find skips items
  // removed meanwhile.
  std::vector<TScaledGraphic*> Round = FItems;
  for (TScaledGraphic* Item : Round) {
    if (std::find(FItems.begin(), FItems.end(), Item) != FItems.end() && Item->Gfx) {
      Item->Gfx->Update(DeltaSeconds);
    }
  }
  // Walking backwards means each erase shifts only entries already visited.
  for (int I = Count(); I-- > 0;) {
    TScaledGraphic* Item = FItems[static_cast<size_t>(I)];
    if (!Item->Gfx || Item->Gfx->IsFinished()) {
      FItems.erase(FItems.begin() + I);
      Item->Free();
    }
  }
}

void TScaledGraphicCollection::Draw() {
  for (TScaledGraphic* Item : std::vector<TScaledGraphic*>(FItems)) {
    if (Item->Gfx) {
      Item->Gfx->Draw(Item->PosX, Item->PosY, 0, 0.5f, 0, Item->ScaleX, Item->ScaleY);
    }
  }
}

void TScaledGraphicCollection::Destroy() {
  std::vector<TScaledGraphic*> Old;
  // FItems is emptied before freeing, so OwnedObjectDestroying finds nothing left to erase.
  Old.swap(FItems);
  for (TScaledGraphic* Item : Old) {
    Item->Free();
  }
  inherited::Destroy();
}

void TScaledGraphicCollection::OwnedObjectDestroying(TGObject* Obj) {
  std::erase(FItems, static_cast<TScaledGraphic*>(TryObjectCast<TScaledGraphic>(Obj)));
  inherited::OwnedObjectDestroying(Obj);
}
