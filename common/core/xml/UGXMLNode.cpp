/*
 * Implements an in-memory XML tree. Each node keeps a name, a text, an ordered attribute list, and
 * its children grouped into one collection per tag name. Each collection is created with its
 * parent node as owner, and each added node is owned by its collection. The attribute setters
 * store both the text that gets written and a typed native value. Nodes and collections get their
 * memory from XMLAllocate, optionally from an arena, and release it through XMLFree. Loading
 * passes the whole input to LoadXMLDocument, and saving walks the tree recursively through
 * WriteTo.
 */
#include "xml/UGXMLNode.h"

#include "base/UGFormat.h"
#include "base/UGStrUtils.h"
#include "object/UGClassBuilder.h"
#include "xml/UGXMLArena.h"
#include "xml/UGXMLDoc.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

G_IMPLEMENT_CLASS(TGXMLNode)
G_IMPLEMENT_CLASS(TGXMLCollection)

int32_t XMLRightMargin = 120;

// Returns one collection shared by every node that lacks a child tag, so GetChilds never returns
// null; Add and Insert refuse to fill it.
TGXMLCollection* EmptyXMLCollection() {
  // Lives for the whole run; callers may iterate it but never add to it.
  static TGXMLCollection* Empty = new TGXMLCollection(nullptr, "");
  return Empty;
}

// --- Memory ------------------------------------------------------------------------------------

void* TGXMLNode::operator new(size_t Size) {
  // Each new form goes through XMLAllocate, and each delete form calls XMLFree whichever new form
  // allocated the block.
  return XMLAllocate(Size, nullptr);
}
void* TGXMLNode::operator new(size_t Size, TGXMLArena* Arena) {
  return XMLAllocate(Size, Arena);
}
void TGXMLNode::operator delete(void* Memory) noexcept {
  XMLFree(Memory);
}
// The language calls this placement delete only when a constructor throws inside new (Arena).
void TGXMLNode::operator delete(void* Memory, TGXMLArena*) noexcept {
  XMLFree(Memory);
}

void* TGXMLCollection::operator new(size_t Size) {
  return XMLAllocate(Size, nullptr);
}
void* TGXMLCollection::operator new(size_t Size, TGXMLArena* Arena) {
  return XMLAllocate(Size, Arena);
}
void TGXMLCollection::operator delete(void* Memory) noexcept {
  XMLFree(Memory);
}
void TGXMLCollection::operator delete(void* Memory, TGXMLArena*) noexcept {
  XMLFree(Memory);
}

// --- Collections -------------------------------------------------------------------------------

int TGXMLCollection::FindIndexByStrAttr(std::string_view AttrName, std::string_view Value) const {
  // Scans in collection order and skips nodes that lack the attribute. It returns the first node
  // whose stored text equals Value exactly, or -1. Because the text is compared, an integer 7 set
  // through a typed setter matches "7".
  for (int I = 0; I < GetCount(); ++I) {
    TGXMLNode* Node = GetItem(I);
    int A = Node->FindAttr(AttrName);
    if (A >= 0 && Node->FAttributes.Text(A) == Value) {
      return I;
    }
  }
  return -1;
}

int TGXMLCollection::Add(TGObject* Item) {
  // Keeps the shared empty collection empty, since a node added to it would show up as a child of
  // every node lacking that tag.
  if (this == EmptyXMLCollection()) {
    throw Error("Nodes cannot be added to the shared empty collection");
  }
  return inherited::Add(Item);
}

void TGXMLCollection::Insert(int Index, TGObject* Item) {
  if (this == EmptyXMLCollection()) {
    throw Error("Nodes cannot be added to the shared empty collection");
  }
  inherited::Insert(Index, Item);
}

void TGXMLCollection::AssignTo(TGObject* Dest) const {
  // The tag is copied after the items, so FindChilds finds the destination under the same name.
  inherited::AssignTo(Dest);
  static_cast<TGXMLCollection*>(Dest)->FTag = FTag;
}

// --- Attribute forms ---------------------------------------------------------------------------

namespace {

// A typed value as the setters store it: the text written to the file and the value itself.
struct TTypedValue {
  // The form written to the file and compared by the string lookups.
  std::string Text;
  TGXMLAttributeType Type;
  // Value-initialised; each helper below fills only the member that matches Type.
  TGXMLNativeValue Native{};
};

TTypedValue FloatValue(float Value) {
  // The text is produced by FloatToStrG with 6 as its precision argument, while Native keeps the
  // exact float, so the two can differ.
  TTypedValue T{FloatToStrG(Value, 6), atFloat};
  T.Native.Float = Value;
  return T;
}

TTypedValue IntegerValue(int32_t Value) {
  TTypedValue T{IntToStr(Value), atInteger};
  T.Native.Integer = Value;
  return T;
}

TTypedValue BooleanValue(bool Value) {
  TTypedValue T{BoolToStr(Value), atBoolean};
  T.Native.Boolean = Value;
  return T;
}

TTypedValue LongwordValue(uint32_t Value) {
  // Uses std::to_string because the value is unsigned and may exceed the int32 range, e.g.
  // 4000000000.
  TTypedValue T{std::to_string(Value), atLongword};
  T.Native.Longword = Value;
  return T;
}

TTypedValue VectorValue(const TGVector& Value) {
  // Native holds the three components separately, so reading the value back needs no parsing of
  // VecToStr's text.
  TTypedValue T{VecToStr(Value), atVector};
  T.Native.Vector[0] = Value.X;
  T.Native.Vector[1] = Value.Y;
  T.Native.Vector[2] = Value.Z;
  return T;
}

} // namespace

// Every typed setter ends here. Text, type and native value are replaced together, so they never
// describe different values.
void TGXMLAttribute::SetValue(std::string_view Text, TGXMLAttributeType Type,
                              const TGXMLNativeValue& Native) {
  FAsString = Text;
  FNativeType = Type;
  FNative = Native;
}

void TGXMLAttribute::SetText(std::string_view Value) {
  // Plain text carries an empty native value; atString marks Text as its only source.
  SetValue(Value, atString, TGXMLNativeValue{});
}

void TGXMLAttribute::SetFloat(float Value) {
  TTypedValue T = FloatValue(Value);
  SetValue(T.Text, T.Type, T.Native);
}

void TGXMLAttribute::SetInteger(int32_t Value) {
  TTypedValue T = IntegerValue(Value);
  SetValue(T.Text, T.Type, T.Native);
}

void TGXMLAttribute::SetBoolean(bool Value) {
  TTypedValue T = BooleanValue(Value);
  SetValue(T.Text, T.Type, T.Native);
}

void TGXMLAttribute::SetLongword(uint32_t Value) {
  TTypedValue T = LongwordValue(Value);
  SetValue(T.Text, T.Type, T.Native);
}

void TGXMLAttribute::SetVector(const TGVector& Value) {
  TTypedValue T = VectorValue(Value);
  SetValue(T.Text, T.Type, T.Native);
}

// --- Nodes -------------------------------------------------------------------------------------

TGXMLNode::TGXMLNode(std::string_view AName)
    : TGClonableObject(nullptr)
    , FName(AName) {}

TGXMLNode::TGXMLNode(TGObject* AOwner)
    : TGClonableObject(AOwner) {}

TGXMLNode::TGXMLNode(TGObject* AOwner, std::string_view AName)
    : TGClonableObject(AOwner)
    , FName(AName) {}

// Clear frees every child collection and empties the attributes before the base teardown runs.
void TGXMLNode::Destroy() {
  Clear();
  inherited::Destroy();
}

void TGXMLNode::OwnedObjectDestroying(TGObject* Obj) {
  // Runs when an owned collection is destroyed on its own. Dropping it from FChilds leaves no
  // dangling pointer, and an Obj that is not listed changes nothing.
  FChilds.erase(std::remove(FChilds.begin(), FChilds.end(), Obj), FChilds.end());
  inherited::OwnedObjectDestroying(Obj);
}

void TGXMLNode::Clear() {
  FAttributes.Clear();
  // FChilds is moved out first because each Free ends in OwnedObjectDestroying, which erases from
  // FChilds and would disturb a loop over it.
  TGSmallVector<TGXMLCollection*, 1> Old = std::move(FChilds);
  for (TGXMLCollection* C : Old) {
    C->Free();
  }
}

TGXMLNode* TGXMLNode::AddNode(TGXMLNode* Node) {
  // A node inside its own subtree would own itself: the tree could neither be saved nor freed.
  for (const TGObject* A = this; A; A = A->Owner()) {
    // The walk follows Owner() links through collections as well as nodes up to the root, so Node
    // == this is caught too.
    if (A == Node) {
      throw Error("Node \"%s\" cannot be added below itself", Node->Name());
    }
  }
  // A node taken from another collection (of this tree or another) leaves it on SetOwner.
  TGXMLCollection* Collection = ChildsForLoading(Node->Name());
  // The owner is set before Add, so the node already belongs to the collection for its own name
  // when it appears in the list; the collection is created if missing.
  Node->SetOwner(Collection);
  Collection->Add(Node);
  return Node;
}

// A linear scan by tag; there is at most one collection per tag because ChildsForLoading reuses a
// found one.
TGXMLCollection* TGXMLNode::FindChilds(std::string_view AName) const {
  for (TGXMLCollection* C : FChilds) {
    if (C->Tag() == AName) {
      return C;
    }
  }
  return nullptr;
}

// Arena matters only when a new collection is made; an existing one is returned whatever memory it
// came from.
TGXMLCollection* TGXMLNode::ChildsForLoading(std::string_view AName, TGXMLArena* Arena) {
  if (TGXMLCollection* Found = FindChilds(AName)) {
    return Found;
  }
  TGXMLCollection* C = new (Arena) TGXMLCollection(this, AName);
  FChilds.push_back(C);
  return C;
}

TGXMLCollection* TGXMLNode::GetChilds(std::string_view AName) const {
  TGXMLCollection* Found = FindChilds(AName);
  // Returns the shared empty collection instead of null, so callers can iterate without a check
  // but must not add to it.
  return Found ? Found : EmptyXMLCollection();
}

TGXMLCollection* TGXMLNode::GetIndexedChilds(int Index) const {
  // Index counts tag collections, not child nodes.
  if (Index < 0 || Index >= GetChildsCount()) {
    throw EListError(Format("List index out of bounds (%d)", {Index}));
  }
  return FChilds[static_cast<size_t>(Index)];
}

void TGXMLNode::AssignTo(TGObject* Dest) const {
  TGXMLNode* Target = ObjectCast<TGXMLNode>(Dest);
  if (!Target) {
    NotImplementedError();
  }
  // Self-assignment returns early, since Clear would otherwise free the children before they could
  // be copied.
  if (Target == this) {
    return;
  }
  Target->Clear();
  Target->FName = FName;
  Target->FText = FText;
  Target->FQuoteText = FQuoteText;
  Target->FAttributes = FAttributes;
  for (TGXMLCollection* C : FChilds) {
    // Each collection is cloned with Target passed as owner, keeping the order of the tags.
    Target->FChilds.push_back(static_cast<TGXMLCollection*>(C->Clone(Target)));
  }
}

// --- Attributes --------------------------------------------------------------------------------

TGXMLAttribute TGXMLNode::GetAttribute(int Index) const {
  if (Index < 0 || Index >= AttributeCount()) {
    throw EListError(Format("List index out of bounds (%d)", {Index}));
  }
  return TGXMLAttribute(FAttributes.Name(Index), FAttributes.Value(Index));
}

int TGXMLNode::FindAttr(std::string_view AName) const {
  return FAttributes.Find(AName);
}

// The getters without a default go through here, so a missing attribute throws with its name
// instead of yielding a value.
int TGXMLNode::EnsureFindAttr(std::string_view AName) const {
  int Index = FindAttr(AName);
  if (Index < 0) {
    throw Error("Attribute \"%s\" not found", AName);
  }
  return Index;
}

int TGXMLNode::AddAttribute(std::string_view AName) {
  int Index = FindAttr(AName);
  // An existing name returns its index, so the same name is never appended twice.
  return Index >= 0 ? Index : FAttributes.Append(AName);
}

void TGXMLNode::RemoveAttr(std::string_view AName) {
  int Index = FindAttr(AName);
  // Removing an absent attribute does nothing.
  if (Index >= 0) {
    FAttributes.Remove(Index);
  }
}

void TGXMLNode::SetLoadedAttribute(std::string_view AName, std::string_view Value) {
  // Values read from a file arrive as text, so they are stored as atString with an empty native
  // value.
  SetStrAttr(AName, Value);
}

TGXMLAttributeValue TGXMLNode::Attr(std::string_view AName) const {
  return FAttributes.Value(EnsureFindAttr(AName));
}

void TGXMLNode::SetAttr(std::string_view AName, std::string_view Text, TGXMLAttributeType Type,
                        const TGXMLNativeValue& Native) {
  FAttributes.Put(AName, Text, Type, Native);
}

std::string TGXMLNode::GetStrAttr(std::string_view AName) const {
  // Returns the stored text, so a float set through SetFloatAttr reads back as FloatToStrG wrote
  // it.
  return std::string(Attr(AName).Text);
}
int32_t TGXMLNode::GetIntAttr(std::string_view AName) const {
  return Attr(AName).AsInteger();
}
float TGXMLNode::GetFloatAttr(std::string_view AName) const {
  return Attr(AName).AsFloat();
}
bool TGXMLNode::GetBoolAttr(std::string_view AName) const {
  return Attr(AName).AsBoolean();
}
uint32_t TGXMLNode::GetLongwordAttr(std::string_view AName) const {
  return Attr(AName).AsLongword();
}
TGVector TGXMLNode::GetVecAttr(std::string_view AName) const {
  return Attr(AName).AsVector();
}

std::string TGXMLNode::GetStrAttrDef(std::string_view AName, std::string_view Default) const {
  // Default is used only when the attribute is absent; a present empty value comes back empty.
  int I = FindAttr(AName);
  return std::string(I < 0 ? Default : FAttributes.Text(I));
}

int32_t TGXMLNode::GetIntAttrDef(std::string_view AName, int32_t Default) const {
  int I = FindAttr(AName);
  return I < 0 ? Default : FAttributes.Value(I).AsInteger();
}

float TGXMLNode::GetFloatAttrDef(std::string_view AName, float Default) const {
  int I = FindAttr(AName);
  return I < 0 ? Default : FAttributes.Value(I).AsFloat();
}

bool TGXMLNode::GetBoolAttrDef(std::string_view AName, bool Default) const {
  int I = FindAttr(AName);
  if (I < 0) {
    return Default;
  }
  // Attributes set while loading are atString, so file values take the StrToBoolDef path.
  TGXMLAttributeValue A = FAttributes.Value(I);
  // Text that is neither a boolean word nor an integer gives the default.
  return A.Type == atString ? StrToBoolDef(A.Text, Default) : A.AsBoolean();
}

uint32_t TGXMLNode::GetLongwordAttrDef(std::string_view AName, uint32_t Default) const {
  int I = FindAttr(AName);
  return I < 0 ? Default : FAttributes.Value(I).AsLongword();
}

void TGXMLNode::SetStrAttr(std::string_view AName, std::string_view Value) {
  SetAttr(AName, Value, atString, TGXMLNativeValue{});
}

void TGXMLNode::SetIntAttr(std::string_view AName, int32_t Value) {
  TTypedValue T = IntegerValue(Value);
  SetAttr(AName, T.Text, T.Type, T.Native);
}

void TGXMLNode::SetFloatAttr(std::string_view AName, float Value) {
  TTypedValue T = FloatValue(Value);
  SetAttr(AName, T.Text, T.Type, T.Native);
}

void TGXMLNode::SetBoolAttr(std::string_view AName, bool Value) {
  TTypedValue T = BooleanValue(Value);
  SetAttr(AName, T.Text, T.Type, T.Native);
}

void TGXMLNode::SetLongwordAttr(std::string_view AName, uint32_t Value) {
  TTypedValue T = LongwordValue(Value);
  SetAttr(AName, T.Text, T.Type, T.Native);
}

void TGXMLNode::SetVecAttr(std::string_view AName, const TGVector& Value) {
  TTypedValue T = VectorValue(Value);
  SetAttr(AName, T.Text, T.Type, T.Native);
}

void TGXMLNode::SetStrAttrDef(std::string_view AName, std::string_view Default,
                              std::string_view Value) {
  // Storing the default removes the attribute, so saved files leave it out. For example,
  // SetIntAttrDef("Count", 0, 0) removes Count, and GetIntAttrDef("Count", 0) then reads 0 back.
  if (Value != Default) {
    SetStrAttr(AName, Value);
  } else {
    RemoveAttr(AName);
  }
}

void TGXMLNode::SetIntAttrDef(std::string_view AName, int32_t Default, int32_t Value) {
  if (Value != Default) {
    SetIntAttr(AName, Value);
  } else {
    RemoveAttr(AName);
  }
}

void TGXMLNode::SetBoolAttrDef(std::string_view AName, bool Default, bool Value) {
  if (Value != Default) {
    SetBoolAttr(AName, Value);
  } else {
    RemoveAttr(AName);
  }
}

void TGXMLNode::SetLongwordAttrDef(std::string_view AName, uint32_t Default, uint32_t Value) {
  if (Value != Default) {
    SetLongwordAttr(AName, Value);
  } else {
    RemoveAttr(AName);
  }
}

// --- Reading -----------------------------------------------------------------------------------

void TGXMLNode::LoadFromFile(const std::string& FileName) {
  // fmShareDenyWrite lets others read the file during loading but not write it.
  TGFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(File);
}

void TGXMLNode::LoadFromString(std::string_view Data) {
  LoadXMLDocument(*this, Data);
}

void TGXMLNode::LoadFromStream(TGStream& Stream) {
  // The whole stream is read into memory before parsing starts.
  std::string Data = Stream.ReadAll();
  LoadXMLDocument(*this, Data);
}

// --- Writing -----------------------------------------------------------------------------------

namespace {

// Text is escaped for the markup; an attribute value also keeps its tabs and line breaks as
// character references, since a reader must turn raw ones into spaces.
void AppendEscaped(std::string& Out, std::string_view S, bool Attribute) {
  // Run marks the start of the unescaped stretch still to be copied, so plain characters are
  // copied in blocks between escapes.
  size_t Run = 0;
  for (size_t I = 0; I < S.size(); ++I) {
    unsigned char C = static_cast<unsigned char>(S[I]);
    const char* Entity = nullptr;
    switch (C) {
    case '"':
      Entity = "&quot;";
      break;
    case '&':
      Entity = "&amp;";
      break;
    case '<':
      Entity = "&lt;";
      break;
    case '>':
      Entity = "&gt;";
      break;
    case '\t':
      if (!Attribute) {
        // In element text, tab, line feed and carriage return stay raw: continue leaves them
        // inside the run.
        continue;
      }
      Entity = "&#9;";
      break;
    case '\n':
      if (!Attribute) {
        continue;
      }
      Entity = "&#10;";
      break;
    case '\r':
      if (!Attribute) {
        continue;
      }
      Entity = "&#13;";
      break;
    default:
      // Bytes 0x20 and above, including UTF-8 multibyte sequences, pass through unchanged.
      if (C >= 0x20) {
        continue;
      }
      Entity = ""; // control characters XML cannot carry are left out
    }
    // Copies the run before this character, then its replacement. For "a<b", "a" is copied, then
    // "&lt;", and Run moves to the 'b'.
    Out.append(S.substr(Run, I - Run));
    Out.append(Entity);
    Run = I + 1;
  }
  // Copies the tail after the last escape.
  Out.append(S.substr(Run));
}

} // namespace

void TGXMLNode::WriteTo(std::string& Out, int Indent) const {
  // A nameless node cannot be written as an element.
  if (FName.empty()) {
    throw Error();
  }
  // Estimates the width of a one-line start tag. It adds the indent, the name and 3 for '<' and
  // '/>', then for each attribute its name, its value length in UTF-16 units, and 4 for the space,
  // '=' and two quotes. Growth from escaping is not counted.
  size_t Estimate = static_cast<size_t>(Indent) + FName.size() + 3;
  const int Count = FAttributes.Count();
  for (int I = 0; I < Count; ++I) {
    Estimate += FAttributes.Name(I).size() + UTF16Length(FAttributes.Text(I)) + 4;
  }
  bool HasContent = !FText.empty() || !FChilds.empty();
  Out.append(static_cast<size_t>(Indent), ' ');
  Out += '<';
  Out += FName;
  // For example, indent 2, name "Item" and one 4-letter attribute with a 100-unit value give
  // 2+4+3+4+100+4 = 117, which stays on one line. A longer value puts each attribute on its own
  // line, indented two more.
  if (Estimate > static_cast<size_t>(XMLRightMargin)) {
    Out += "\r\n";
    for (int I = 0; I < Count; ++I) {
      Out.append(static_cast<size_t>(Indent) + 2, ' ');
      Out += FAttributes.Name(I);
      Out += "=\"";
      AppendEscaped(Out, FAttributes.Text(I), true);
      Out += "\"\r\n";
    }
    // In the wrapped form, the closing '>' or '/>' sits on its own line at the node's indent.
    Out.append(static_cast<size_t>(Indent), ' ');
  } else {
    for (int I = 0; I < Count; ++I) {
      Out += ' ';
      Out += FAttributes.Name(I);
      Out += "=\"";
      AppendEscaped(Out, FAttributes.Text(I), true);
      Out += '"';
    }
  }
  // With text or children the tag stays open; otherwise it closes itself.
  Out += HasContent ? ">" : "/>";
  if (!FText.empty()) {
    // With FQuoteText off the text is written raw, so it can carry markup; with it on, the text is
    // escaped as element text.
    if (FQuoteText) {
      AppendEscaped(Out, FText, false);
    } else {
      Out += FText;
    }
  } else {
    // Without text, the content starts on the next line; with text, the first child follows the
    // text on the same line.
    Out += "\r\n";
  }
  bool First = true;
  for (const TGXMLCollection* C : FChilds) {
    for (const TGXMLNode* Child : *C) {
      // The first child after text gets indent 0 because it continues the text's line, and later
      // ones get Indent + 2. Children are written grouped by tag in collection order.
      Child->WriteTo(Out, (First && !FText.empty()) ? 0 : Indent + 2);
      First = false;
    }
  }
  if (HasContent) {
    // The closing tag is indented only when no text precedes it on its line.
    if (FText.empty()) {
      Out.append(static_cast<size_t>(Indent), ' ');
    }
    Out += "</";
    Out += FName;
    Out += ">\r\n";
  }
}

std::string TGXMLNode::SaveToString(int Indent) const {
  std::string Out;
  WriteTo(Out, Indent);
  return Out;
}

std::string TGXMLNode::SaveToString() const {
  // The declaration names UTF-8, and the text is written as stored.
  std::string Out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  WriteTo(Out, 0);
  return Out;
}

void TGXMLNode::SaveToStream(TGStream& Stream) const {
  Stream.WriteString(SaveToString());
}

void TGXMLNode::SaveToFile(const std::string& FileName) const {
  // fmCreate creates the file or truncates an existing one.
  TGFileStream File(FileName, fmCreate);
  SaveToStream(File);
}
