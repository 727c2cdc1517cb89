// What the game objects, the inventory, the locations and the flow of play ask of the profile
// being played. The profile lives at the top of the framework (it loads and saves all of them),
// so the folders below reach it through this interface, which the profile implements and
// registers while it is the current one.
#pragma once

#include "object/UGClassBuilder.h"

#include <cstdint>
#include <vector>

class IPlayLocation;
class TBaseLocation;
class TCollectedZephrinsManager;
class TGameObject;
class TInventory;
class TMuseumItems;

enum TGameDifficulty { gdApprentice = 0, gdAdventurer = 1, gdSuperSleuth = 2 };
G_DECLARE_ENUM(TGameDifficulty);

class IActivePlayer {
public:
  virtual ~IActivePlayer() = default;

  // The location being played, or none; as the objects see it.
  virtual TBaseLocation* CurrentLocation() const = 0;
  virtual IPlayLocation* PlayLocation() const = 0;
  // True while the profile loads (listing objects then tells their behaviours nothing).
  virtual bool IsLoading() const = 0;
  // The developer keys are on.
  virtual bool Cheats() const = 0;
  virtual TGameDifficulty GameDifficulty() const = 0;

  // The object that serves as mouse cursor: the plain pointer or an object taken in hand.
  virtual TGameObject* Cursor() const = 0;
  // None gives the plain pointer.
  virtual void SetCursor(TGameObject* Value) = 0;
  virtual bool HoldsObject() const = 0;
  virtual TInventory* Inventory() const = 0;
  // The objects of every items group of the inventory, in its order.
  virtual std::vector<TGameObject*> InventoryItemObjects() const = 0;

  // A rise also counts for the chapter.
  virtual void AddScore(int32_t Points) = 0;
  virtual void IncrementSessionPlaytime(float Time) = 0;
  virtual void SetUnlimLocationComplete(bool Value) = 0;
  // The scanner's tip is shown once per profile.
  virtual bool ScannerTipWasShown() const = 0;
  virtual void MarkScannerTipShown() = 0;

  // The collections kept with the profile.
  virtual TMuseumItems* MuseumItems() const = 0;
  virtual TCollectedZephrinsManager* CollectedZephrins() const = 0;
  virtual int32_t TakenZephrinCount() const = 0;
  virtual void SetTakenZephrinCount(int32_t Value) = 0;
  virtual bool ZephrinModeUnlocked() const = 0;
  virtual void SetZephrinModeUnlocked(bool Value) = 0;
};

// The profile being played, or none.
IActivePlayer* ActivePlayer();
void SetActivePlayer(IActivePlayer* Player);

// The location of the profile being played, or none.
TBaseLocation* PlayerLocation();
IPlayLocation* PlayerPlayLocation();

// Whether the in-game editor is running (never in the game itself): saving is then skipped and
// the editor's location stands for every object's.
bool InGameEditor();
void SetInGameEditor(bool Value);
