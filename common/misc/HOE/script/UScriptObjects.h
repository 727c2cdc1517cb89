// The named-object table that scripts see as "O". A name that is not in it resolves to the
// blank "UndefinedObject", so scripts that mention a missing object get no error. The table
// lies below the game's objects: they tell it how to make the blank object and mark themselves
// changed when a script reads them.
#pragma once

#include "base/UGFastStringList.h"
#include "platform/UScriptHost.h"

#include <string>
#include <string_view>

class TObjectWrapper;
class TScriptProcessor;

// An object a script may change once it has read it through "O": the profile saves it then.
class IScriptChangeable {
public:
  virtual void MarkChangedByScript() = 0;

protected:
  ~IScriptChangeable() = default;
};

// Makes the blank object, named "UndefinedObject", owned by nobody.
using TUndefinedObjectMaker = TGObject* (*)();

class TScriptObjects : public IScriptDispatch {
public:
  explicit TScriptObjects(TScriptProcessor* AProcessor);
  virtual ~TScriptObjects();

  // Name to wrapper, sorted, case ignored; a duplicate name raises an error.
  const TGFastStringList& Wrappers() const { return FWrappers; }
  // How every table makes its blank object, from now on.
  static void SetUndefinedObjectMaker(TUndefinedObjectMaker Maker);
  // The blank object, made on first need; none while no maker is set.
  TGObject* UndefinedObject();
  TObjectWrapper* UndefinedObjectWrapper() const { return FUndefinedObjectWrapper; }

  // Adds a wrapper (owned by the table) under Name.
  TObjectWrapper* Add(std::string_view Name, TGObject* Obj);
  TObjectWrapper* Find(std::string_view Name) const;
  // Takes the entry of that name out (freeing its wrapper) when it stands for Obj; false when
  // there is no such entry.
  bool Remove(std::string_view Name, const TGObject* Obj);
  // Frees every wrapper and registers "UndefinedObject" again.
  void Clear();

  // Called for a name that is not in the table, so that a subclass can register it on demand.
  virtual bool TryRegisterObject(const std::string& Name) {
    (void)Name;
    return false;
  }

  int FindMember(const std::string& Name) override;
  TMemberKind MemberKind(int Id) override;
  TScriptValue GetProperty(int Id) override;
  void SetProperty(int Id, const TScriptValue& Value) override;
  TScriptValue CallMethod(int Id, const std::vector<TScriptValue>& Args) override;

private:
  TScriptProcessor* FScriptProcessor;
  TGFastStringList FWrappers;
  TGObject* FUndefinedObject = nullptr;
  TObjectWrapper* FUndefinedObjectWrapper = nullptr;
};
