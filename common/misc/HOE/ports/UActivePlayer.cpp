/*
 * Holds the registered profile and the editor flag in file-level variables; the location lookups
 * give none while no profile is registered.
 */
#include "ports/UActivePlayer.h"

namespace {

IActivePlayer* Active = nullptr;
bool EditorRunning = false;

} // namespace

IActivePlayer* ActivePlayer() {
  return Active;
}

void SetActivePlayer(IActivePlayer* Player) {
  Active = Player;
}

TBaseLocation* PlayerLocation() {
  return Active ? Active->CurrentLocation() : nullptr;
}

IPlayLocation* PlayerPlayLocation() {
  return Active ? Active->PlayLocation() : nullptr;
}

bool InGameEditor() {
  return EditorRunning;
}

void SetInGameEditor(bool Value) {
  EditorRunning = Value;
}
