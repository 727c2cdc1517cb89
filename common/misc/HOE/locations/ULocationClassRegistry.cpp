/*
 * Registers location classes under their own names in one process-wide registry; looking up an
 * unknown name fails with the class list's error.
 */
#include "locations/ULocationClassRegistry.h"

#include "base/UGError.h"

void TLocationClassRegistry::Add(TGClass LocationClass) {
  FItems.Add(TLocationClassDesc{LocationClass, LocationClass->Name});
}

TGClass TLocationClassRegistry::GetItem(std::string_view Name) const {
  return FItems.GetClass(Name, "Wrong location class name: %s");
}

TLocationClassRegistry& LocationClassRegistry() {
  static TLocationClassRegistry Registry;
  return Registry;
}
