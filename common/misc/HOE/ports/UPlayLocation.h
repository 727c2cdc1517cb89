// What the game objects, their behaviours and the inventory ask of the location they are played
// in. Locations hold their objects (and so lie above them); they implement this interface, and
// an animation that plays over a location names it through ILocationAnimation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TGameObject;

class IPlayLocation {
public:
  virtual ~IPlayLocation() = default;

  virtual const std::string& LocationURL() const = 0;
  // The location's object with this ID (compared as object IDs are), without marking it
  // changed; none when it has no such object.
  virtual TGameObject* ObjectByID(std::string_view ID) const = 0;
  // The current page of the items list names the object.
  virtual bool ListsObject(std::string_view ID) const = 0;
  // The object is the one whose taking lets the player leave.
  virtual bool IsMasterObject(std::string_view ID) const = 0;
  // The script run when a picked tool does not fit into the full tools drawer ("" for none).
  virtual std::string ToolsOverflowHandler() const = 0;

  // Drawn in the order of the location's channels, around each object's own drawing.
  virtual void BeforeObjectDraw(TGameObject* AObject) = 0;
  virtual void AfterObjectDraw(TGameObject* AObject) = 0;
  // Every object of the group has been found.
  virtual void GroupCollected(const std::string& AGroupID) = 0;
  // The speech bubble of the avatar, queued on the location's flow of play.
  virtual void QueueSpeech(const std::string& Avatar, const std::string& Text) = 0;

  // The hidden zephrins taken in this location; counting one is false where they are not
  // counted (and the player's collection then does not record it either).
  virtual int32_t ZephrinsTaken() const = 0;
  virtual bool CountZephrinTaken() = 0;
};

// An animation that plays over a location.
class ILocationAnimation {
public:
  virtual ~ILocationAnimation() = default;
  virtual IPlayLocation* PlayLocation() const = 0;
};
