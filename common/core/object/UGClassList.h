// The classes a subsystem creates by the names its files give, in the order they were
// registered: the one list and lookup behind every class registry (the engine's class table,
// widgets, channels, scene nodes, flow states, locations, location events, match-three items).
// An entry is a class, or a record that names its class and keeps what else the subsystem
// wants of it (ClassOfEntry finds the class in it).
#pragma once

#include "base/UGError.h"
#include "base/UGStrUtils.h"
#include "object/UGClass.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline TGClass ClassOfEntry(TGClass Class) {
  return Class;
}
template <class TEntry>
TGClass ClassOfEntry(const TEntry& Entry) {
  return Entry.ClassRef;
}

// How a name matches a class's: exactly, or without regard to case.
enum class TGNameMatch { Exact, IgnoringCase };

template <class TEntry = TGClass>
class TGClassList {
public:
  // Appends Entry. A class listed already stays where it is (false), unless the subsystem lists
  // a class as often as it is registered (Repeats).
  bool Add(const TEntry& Entry, bool Repeats = false) {
    if (!Repeats && Contains(ClassOfEntry(Entry))) {
      return false;
    }
    FItems.push_back(Entry);
    return true;
  }
  bool Contains(TGClass Class) const {
    return std::any_of(FItems.begin(), FItems.end(),
                       [Class](const TEntry& E) { return ClassOfEntry(E) == Class; });
  }
  // The first entry that Pred accepts; none when no entry does.
  template <class TPred>
  const TEntry* FindIf(TPred Pred) const {
    auto It = std::find_if(FItems.begin(), FItems.end(), Pred);
    return It == FItems.end() ? nullptr : &*It;
  }
  // The first class of that name; none when no class has it.
  TGClass FindClass(std::string_view Name, TGNameMatch Match = TGNameMatch::Exact) const {
    const TEntry* Found = FindIf([&](const TEntry& E) {
      const std::string& Own = ClassOfEntry(E)->Name;
      return Match == TGNameMatch::Exact ? Own == Name : SameText(Own, Name);
    });
    return Found ? ClassOfEntry(*Found) : nullptr;
  }
  // As FindClass; a name no class has raises Message, formatted with the name.
  TGClass GetClass(std::string_view Name, TGErrorFormat Message,
                   TGNameMatch Match = TGNameMatch::Exact) const {
    if (TGClass Class = FindClass(Name, Match)) {
      return Class;
    }
    throw Error(Message, std::string(Name));
  }
  const std::vector<TEntry>& Items() const { return FItems; }
  std::size_t Count() const { return FItems.size(); }
  void Clear() { FItems.clear(); }

private:
  std::vector<TEntry> FItems;
};
