/*
 * Implements location animations and a collection of them. An animation's channels can copy a game
 * object's position, size, angle and graphics. Each channel added, moved or removed goes through
 * ChannelsChanged, which asks the bound location to refresh its animations. Removed channels also
 * leave the location's draw order. The collection keys animations by ID, owns them, and frees them
 * on Delete or Clear; when an owned animation is freed elsewhere, only its entry is dropped.
 */
#include "locations/ULocationAnimation.h"

#include "base/UGStrUtils.h"
#include "locations/UBaseLocation.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "objects/ULiveGameObject.h"

G_IMPLEMENT_CLASS(TLocationAnimation)
G_IMPLEMENT_CLASS(TLocationAnimationCollection)

TLocationAnimation::TLocationAnimation(TGObject* AOwner)
    : TGAnimation(AOwner) {}

void TLocationAnimation::Publish(TGClassBuilder<TLocationAnimation>& B) {
  // Scripts see ID as a property and can call the two channel builders with the listed parameter
  // names.
  B.Property("ID", &TLocationAnimation::ID, &TLocationAnimation::SetID)
      .Method("AddGameObjectChannel", &TLocationAnimation::AddGameObjectChannel, {"AObject"})
      .Method("InsertGameObjectChannel", &TLocationAnimation::InsertGameObjectChannel,
              {"AIndex", "AObject"});
}

void TLocationAnimation::Destroy() {
  // The location forgets the animation's channels before they go, one refresh for all.
  TBaseLocation* L = FLocation;
  // The location is cleared first so that channel callbacks fired while this animation is being
  // destroyed find no location and trigger no refresh each.
  FLocation = nullptr;
  if (L && !L->Destroying()) {
    L->AnimationDestroying(this);
  }
  inherited::Destroy();
}

void TLocationAnimation::AssignTo(TGObject* Dest) const {
  inherited::AssignTo(Dest);
  if (auto* Target = TryObjectCast<TLocationAnimation>(Dest)) {
    Target->FID = FID;
    // The copy is bound to the same location, not to a new one.
    Target->FLocation = FLocation;
  }
}

void TLocationAnimation::ChannelsChanged(bool Removal) {
  if (!FLocation || Destroying() || FLocation->Destroying()) {
    return;
  }
  // While the location holds AniRefreshLocked, removals skip the refresh, but additions and moves
  // still refresh.
  if (Removal && FLocation->AniRefreshLocked) {
    return;
  }
  FLocation->RefreshAnimations();
}

void TLocationAnimation::ChannelAdded(TGChannel* Channel) {
  (void)Channel;
  ChannelsChanged(false);
}

void TLocationAnimation::ChannelMoved(TGChannel* Channel) {
  (void)Channel;
  ChannelsChanged(false);
}

void TLocationAnimation::ChannelRemoved(TGChannel* Channel) {
  if (FLocation && !Destroying()) {
    // Even with the refresh locked, the draw order must not keep a channel that is going.
    FLocation->DrawHelper()->RemoveChannel(Channel);
  }
  ChannelsChanged(true);
}

void TLocationAnimation::OwnedObjectDestroying(TGObject* Obj) {
  // A channel freed by someone else leaves the draw order too.
  if (FLocation && !Destroying() && TryObjectCast<TGChannel>(Obj)) {
    FLocation->DrawHelper()->RemoveChannel(static_cast<TGChannel*>(Obj));
  }
  inherited::OwnedObjectDestroying(Obj);
}

TLiveGameObject* TLocationAnimation::MakeChannel(TGameObject* AObject) {
  if (!AObject) {
    throw Error("A game object channel needs an object");
  }
  // The channel is made without an owner; Add or Insert puts it into this animation. Its starting
  // values copy the object, with the pivot at the centre (0.5, 0.5).
  auto* C = new TLiveGameObject(nullptr);
  C->SetGameObjectId(AObject->ID());
  C->PivotX()->SetDefValue(TGVariant::Currency(0.5));
  C->PivotY()->SetDefValue(TGVariant::Currency(0.5));
  C->X()->SetDefValue(TGVariant(AObject->Left()));
  C->Y()->SetDefValue(TGVariant(AObject->Top()));
  C->Width()->SetDefValue(TGVariant(AObject->Width()));
  C->Height()->SetDefValue(TGVariant(AObject->Height()));
  C->Angle()->SetDefValue(TGVariant(AObject->Angle()));
  C->GfxURL()->SetDefValue(TGVariant(AObject->GfxURL()));
  return C;
}

IPlayLocation* TLocationAnimation::PlayLocation() const {
  return FLocation;
}

TLiveGameObject* TLocationAnimation::AddGameObjectChannel(TGameObject* AObject) {
  TLiveGameObject* C = MakeChannel(AObject);
  C->Visible()->SetDefValue(TGVariant(AObject->Visible()));
  // Alpha comes from the top byte of Color: 0x80FFFFFF gives 128/255, about 0.502.
  C->Alpha()->SetDefValue(TGVariant(static_cast<float>(AObject->Color() >> 24) / 255.0f));
  C->Color()->SetDefValue(TGVariant(AObject->Color()));
  Add(C);
  return C;
}

TLiveGameObject* TLocationAnimation::InsertGameObjectChannel(int32_t AIndex, TGameObject* AObject) {
  // Unlike AddGameObjectChannel, this leaves visibility, alpha and colour at their defaults.
  TLiveGameObject* C = MakeChannel(AObject);
  Insert(AIndex, C);
  return C;
}

// Returns the position among live-object channels only and sets OverallIndex to the position among
// all channels. For channels [plain, A, B], B gives 1 and OverallIndex 2. IDs are compared with
// SameText, and a null object or no match gives -1 for both.
int32_t TLocationAnimation::IndexOf(const TGameObject* AObject, int32_t& OverallIndex) const {
  int32_t LiveIndex = 0;
  for (int32_t I = 0; I < GetCount(); ++I) {
    if (auto* Live = TryObjectCast<TLiveGameObject>(GetChannel(I))) {
      if (AObject && SameText(Live->GameObjectId(), AObject->ID())) {
        OverallIndex = I;
        return LiveIndex;
      }
      ++LiveIndex;
    }
  }
  OverallIndex = -1;
  return -1;
}

// --- Templates ---------------------------------------------------------------------------------

namespace {

void FreeAnimation(TGObject* Obj) {
  Obj->Free();
}

} // namespace

TLocationAnimationCollection::TLocationAnimationCollection(TGObject* AOwner)
    : TGObject(AOwner) {
  // Case-sensitive names with duplicates accepted, so ByName returns the first animation whose
  // stored ID matches exactly.
  FItems.SetCaseSensitive(true);
  FItems.SetDuplicates(dupAccept);
}

void TLocationAnimationCollection::Destroy() {
  Clear();
  inherited::Destroy();
}

TLocationAnimation* TLocationAnimationCollection::Items(int Index) const {
  return FItems.ObjectAs<TLocationAnimation>(Index);
}

TLocationAnimation* TLocationAnimationCollection::ByName(std::string_view AID) const {
  for (int I = 0; I < FItems.Count(); ++I) {
    if (FItems.Get(I) == AID) {
      return Items(I);
    }
  }
  return nullptr;
}

void TLocationAnimationCollection::Add(TLocationAnimation* Animation) {
  // The collection becomes the owner and stores the ID the animation has at this moment.
  Animation->SetOwner(this);
  FItems.AddObject(Animation->ID(), Animation);
}

void TLocationAnimationCollection::Delete(int Index) {
  if (Index < 0 || Index >= FItems.Count()) {
    throw Error("TLocationAnimationCollection.Delete: Index is out of bounds");
  }
  TGObject* A = FItems.GetObject(Index);
  // The entry goes before the free, so OwnedObjectDestroying finds nothing to delete again.
  FItems.Delete(Index);
  FreeAnimation(A);
}

void TLocationAnimationCollection::Clear() {
  while (FItems.Count() > 0) {
    Delete(FItems.Count() - 1);
  }
}

void TLocationAnimationCollection::OwnedObjectDestroying(TGObject* Obj) {
  // An animation freed elsewhere leaves its entry here, so no stale pointer remains.
  int Index = FItems.IndexOfObject(Obj);
  if (Index >= 0) {
    FItems.Delete(Index);
  }
  inherited::OwnedObjectDestroying(Obj);
}
