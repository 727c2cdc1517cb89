/*
 * Builds runtime class records and keeps one process-wide, mutex-guarded list of registered
 * classes that can be found by exact name. Each class record gathers its inherited and own
 * properties and methods when it is constructed, answers ancestry checks by walking Parent links,
 * and creates instances through its constructor pointer. The GClassDetail helpers turn variant
 * arguments into objects, enum ordinals and bounded integers, and throw on a wrong class or an
 * out-of-range value.
 */
#include "base/UGStrUtils.h"
#include "object/UGClassBuilder.h"
#include "object/UGClassList.h"

#include <mutex>

int TGEnumInfo::IndexOf(std::string_view Identifier) const {
  for (size_t I = 0; I < Identifiers.size(); ++I) {
    if (SameText(Identifiers[I], Identifier)) {
      return static_cast<int>(I);
    }
  }
  return -1;
}

TGClassInfo::TGClassInfo(const char* AName, TGClass AParent, const std::type_info& AType,
                         TGConstructor AConstructor, void (*Publish)(TGClassInfo&))
    : Name(AName)
    , Parent(AParent)
    , TypeId(&AType)
    , Constructor(AConstructor) {
  // Publish fills OwnProperties and OwnMethods, so it must run before the loops below copy them.
  Publish(*this);
  if (Parent) {
    // Inherited properties come first and the class's own follow, so FindProperty, which returns
    // the first match, resolves a name present in both to the ancestor's entry.
    FProperties = Parent->Properties();
  }
  for (const TGPropInfo& P : OwnProperties) {
    FProperties.push_back(&P);
  }
  for (const TGMethodInfo& M : OwnMethods) {
    FMethods.push_back(&M);
  }
  // Methods use the opposite order: own entries come before inherited ones, so FindMethod returns
  // the class's own method for a shared name.
  if (Parent) {
    FMethods.insert(FMethods.end(), Parent->Methods().begin(), Parent->Methods().end());
  }
}

bool TGClassInfo::InheritsFrom(TGClass Ancestor) const {
  for (TGClass C = this; C; C = C->Parent) {
    if (C == Ancestor) {
      return true;
    }
  }
  return false;
}

TGObject* TGClassInfo::CreateInstance(TGObject* AOwner) const {
  if (!Constructor) {
    throw Error("Cannot create an instance of class %s", Name);
  }
  TGObject* Obj = Constructor(AOwner);
  try {
    // If AfterConstruction throws, the half-built object is freed and the exception rethrown, so a
    // caller never receives an instance whose setup failed.
    Obj->AfterConstruction();
  } catch (...) {
    Obj->Free();
    throw;
  }
  return Obj;
}

const TGPropInfo* TGClassInfo::FindProperty(std::string_view AName) const {
  for (const TGPropInfo* P : FProperties) {
    if (P->Name == AName) {
      return P;
    }
  }
  return nullptr;
}

const TGMethodInfo* TGClassInfo::FindMethod(std::string_view AName) const {
  for (const TGMethodInfo* M : FMethods) {
    if (M->Name == AName) {
      return M;
    }
  }
  return nullptr;
}

namespace {

struct TRegistry {
  std::mutex Lock;
  TGClassList<> Classes;
};

TRegistry& Registry() {
  static TRegistry R;
  return R;
}

} // namespace

void RegisterClass(TGClass AClass) {
  TRegistry& R = Registry();
  std::lock_guard<std::mutex> Guard(R.Lock);
  // Add skips a class that is already listed, so registering a class twice keeps its first
  // position.
  R.Classes.Add(AClass);
}

void RegisterClasses(std::initializer_list<TGClass> Classes) {
  for (TGClass C : Classes) {
    RegisterClass(C);
  }
}

TGClass FindClass(std::string_view Name) {
  TRegistry& R = Registry();
  std::lock_guard<std::mutex> Guard(R.Lock);
  return R.Classes.FindClass(Name);
}

TGClass GetClass(std::string_view Name) {
  TGClass C = FindClass(Name);
  if (!C) {
    throw Error("Class %s not found", Name);
  }
  return C;
}

const std::vector<TGClass>& RegisteredClasses() {
  return Registry().Classes.Items();
}

namespace GClassDetail {

TGObject* CheckedObject(const TGVariant& Value, TGClass Class) {
  TGObject* Obj = Value.ToObject();
  // A null object skips the class check and is returned as null.
  if (Obj && !Obj->InheritsFrom(Class)) {
    throw EInvalidCast("Invalid class typecast");
  }
  return Obj;
}

int EnumOrdinal(const TGVariant& Value, const TGEnumInfo& Info) {
  if (Value.IsString()) {
    // A string naming an identifier (case ignored) gives its index. Any other value, including a
    // string that matches no identifier, is read as an integer in 0..count-1, so three identifiers
    // allow 0, 1 or 2.
    int Index = Info.IndexOf(Value.ToString());
    if (Index >= 0) {
      return Index;
    }
  }
  return static_cast<int>(
      RangedInteger(Value, 0, static_cast<int64_t>(Info.Identifiers.size()) - 1));
}

int64_t RangedInteger(const TGVariant& Value, int64_t Min, int64_t Max) {
  int64_t V = Value.ToInt64();
  if (V < Min || V > Max) {
    throw EConvertError("Range check error");
  }
  return V;
}

void TypeMismatch(size_t Index, const std::string& Method) {
  // Index is zero-based and reported one-based: Index 0 is shown as "parameter 1".
  throw Error("Type mismatch in parameter %d for method %s", static_cast<int>(Index + 1), Method);
}

void CheckSelf(const TGObject& Self, TGClass Class) {
  if (!Self.InheritsFrom(Class)) {
    throw EInvalidCast("Invalid class typecast");
  }
}

} // namespace GClassDetail
