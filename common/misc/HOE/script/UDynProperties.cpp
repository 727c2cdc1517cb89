/*
 * Keeps the properties in a vector in the order they were added. Lookups by name scan it and stop
 * at the first match that ignores case, and appending never shifts the earlier indexes. Reading
 * out of range gives null or empty text, while writing out of range raises. The XML form stores
 * each value as text with its variant type code, and ValueFromText turns the two back into a
 * value.
 */
#include "script/UDynProperties.h"

#include "base/UGStrUtils.h"
#include "object/UGClassBuilder.h"
#include "script/UScriptProcessor.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <iterator>

G_IMPLEMENT_CLASS(TDynProperties)

int TDynProperties::AddProperty(std::string_view AName, const TGVariant& AValue) {
  // The name is not checked: with a duplicate, lookups by name still reach the earlier entry, and
  // the new one is reached only by the returned index.
  FPropList.push_back(TMetaProperty{std::string(AName), AValue});
  return GetPropCount() - 1;
}

int TDynProperties::FindProp(std::string_view AStr) const {
  for (size_t I = 0; I < FPropList.size(); ++I) {
    // The first match wins, so with "onclick" at 0 and "OnClick" at 3, looking up "ONCLICK" gives
    // 0.
    if (SameText(FPropList[I].Name, AStr)) {
      return static_cast<int>(I);
    }
  }
  return -1;
}

TGVariant TDynProperties::GetProp(std::string_view AStr) const {
  // A missing name gives -1, which GetPropByIndex turns into Null rather than raising.
  return GetPropByIndex(FindProp(AStr));
}

TGVariant TDynProperties::GetPropByIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= GetPropCount()) {
    return TGVariant::Null();
  }
  return FPropList[static_cast<size_t>(AIndex)].Value;
}

std::string TDynProperties::GetPropName(int AIndex) const {
  if (AIndex < 0 || AIndex >= GetPropCount()) {
    return {};
  }
  return FPropList[static_cast<size_t>(AIndex)].Name;
}

void TDynProperties::SetProp(std::string_view AStr, const TGVariant& Value) {
  int Index = FindProp(AStr);
  if (Index < 0) {
    // A missing name raises instead of creating the entry; only AddProperty adds entries.
    throw Error("Dynamic property \"%s\" not found", AStr);
  }
  FPropList[static_cast<size_t>(Index)].Value = Value;
}

void TDynProperties::SetPropByIndex(int AIndex, const TGVariant& Value) {
  if (AIndex < 0 || AIndex >= GetPropCount()) {
    throw EListError(Format("List index out of bounds (%d)", {AIndex}));
  }
  FPropList[static_cast<size_t>(AIndex)].Value = Value;
}

void TDynProperties::AssignTo(TGObject* Dest) const {
  // Any Dest the cast cannot take as a TDynProperties raises.
  TDynProperties* Target = ObjectCast<TDynProperties>(Dest);
  if (!Target) {
    throw EInvalidCast("Invalid class typecast");
  }
  if (Target != this) {
    // The target's old entries are replaced as a whole, not merged.
    Target->FPropList = FPropList;
  }
}

bool IsScriptPropertyName(std::string_view Name) {
  // The conditions and actions the behaviours run besides the "On..." hooks.
  static constexpr std::string_view COthers[] = {"PickCondition",         "BackPackCondition",
                                                 "BackPackAction",        "BackPackClick",
                                                 "BackPackManualHandler", "ManualRefuseHandler"};
  // "OnPick" matches because its third character is a capital; "Once" and "On" do not, and the
  // size check keeps Name[2] in range.
  if (Name.size() > 2 && Name.substr(0, 2) == "On" && Name[2] >= 'A' && Name[2] <= 'Z') {
    return true;
  }
  // This comparison is exact and case-sensitive, unlike FindProp.
  return std::find(std::begin(COthers), std::end(COthers), Name) != std::end(COthers);
}

namespace {

// All integer-like codes, varError included, go through ToInteger, and both float codes go through
// SafeStrToFloat.
TGVariant ValueFromText(int Type, const std::string& Text) {
  switch (Type) {
  case varSmallint:
  case varInteger:
  case varError:
  case varShortInt:
  case varByte:
  case varWord:
  case varLongWord:
    return TGVariant(TGVariant(Text).ToInteger());
  case varSingle:
  case varDouble:
    return TGVariant(SafeStrToFloat(Text));
  case varCurrency:
    return TGVariant::Currency(SafeStrToFloat(Text));
  case varDate:
    return TGVariant::Date(SafeStrToFloat(Text));
  case varOleStr:
  case varString:
    return TGVariant(Text);
  case varDispatch: {
    // The elements as script literals: evaluated into a script array.
    TGVariant Result;
    // Without a script processor, the result stays default-constructed.
    if (ScriptProcessor) {
      ScriptProcessor->Eval("[" + Text + "]", Result);
    }
    return Result;
  }
  case varBoolean:
    return TGVariant(TGVariant(Text).ToBoolean());
  case varInt64:
    return TGVariant(TGVariant(Text).ToInt64());
  default:
    // Negative codes are reported by their number, and other unknown codes by their type name.
    if (Type < 0) {
      throw Error("Invalid dynamic property type %d", Type);
    }
    throw Error("Unsupported type: %s", VarTypeAsText(static_cast<TGVarType>(Type)));
  }
}

} // namespace

void TDynProperties::LoadFromXML(const TGXMLNode* XML) {
  // Every property is read before any is added: a saved form that fails adds none.
  std::vector<std::pair<std::string, TGVariant>> Loaded;
  for (const TGXMLNode* Node : *XML->GetChilds("DynProperty")) {
    int Type = Node->GetIntAttr("Type");
    Loaded.emplace_back(Node->GetStrAttr("Name"), ValueFromText(Type, Node->GetStrAttr("Value")));
  }
  // Entries already in the list stay in front, so loading the same XML twice duplicates every name
  // and lookups keep finding the first copies.
  for (auto& [Name, Value] : Loaded) {
    AddProperty(Name, Value);
  }
}

TGXMLNode* TDynProperties::SaveToXML(TGXMLNode* XML) const {
  // When no XML is given, the new element has no parent here, so the returned pointer is its only
  // reference.
  TGXMLNode* Target = XML ? XML : new TGXMLNode("DynProperties");
  for (const TMetaProperty& P : FPropList) {
    std::string Text = P.Value.ToString();
    // A value whose text is empty is not written, so after a reload it is absent instead of
    // present with no value.
    if (Text.empty()) {
      continue;
    }
    TGXMLNode* Node = Target->AddChild("DynProperty");
    Node->SetStrAttr("Name", P.Name);
    // The type code is saved so that LoadFromXML can convert the text back through ValueFromText.
    Node->SetIntAttr("Type", static_cast<int32_t>(P.Value.VType()));
    Node->SetStrAttr("Value", Text);
  }
  return Target;
}
