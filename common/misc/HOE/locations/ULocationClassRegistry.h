// The location classes by name: a location file's "Class" attribute picks one.
#pragma once

#include "object/UGClassList.h"

#include <string>
#include <string_view>
#include <vector>

struct TLocationClassDesc {
  TGClass LocationClass;
  std::string ClassName;
};

inline TGClass ClassOfEntry(const TLocationClassDesc& Desc) {
  return Desc.LocationClass;
}

class TLocationClassRegistry {
public:
  // Appends the class under its class name; a class registered already stays where it is (the
  // game's classes may be registered more than once in a process).
  void Add(TGClass LocationClass);
  // The first class of exactly that name: "Wrong location class name: " + name otherwise.
  TGClass GetItem(std::string_view Name) const;
  const std::vector<TLocationClassDesc>& Items() const { return FItems.Items(); }
  void Clear() { FItems.Clear(); }

private:
  TGClassList<TLocationClassDesc> FItems;
};

// The process-wide registry, made on first use.
TLocationClassRegistry& LocationClassRegistry();
