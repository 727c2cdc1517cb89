/*
 * Finds the Object start tags directly under a location's root with a small markup scanner, and
 * changes one attribute value or DynProperty element at a time by splicing the text, so all other
 * bytes stay as they are. ReadMarkup tells what each '<' starts and where it ends, and
 * ForEachAttribute walks a start tag's attributes as spans into the text. Scan rebuilds the list
 * of objects, with their lines and offsets, after every change. Each edit copies the current text,
 * patches the copy and pushes it onto FHistory. Undo, Redo and Discard move FAt and rescan, so a
 * TObjectTag's offsets hold only for the current step.
 */
#include "ULocationDocument.h"

#include "base/UGError.h"
#include "base/UGStrUtils.h"
#include "io/UGFileUtils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

// Where an attribute's value lies in a start tag (after its opening quote, before its closing
// one), or npos.
struct TValueSpan {
  // A Start of npos means the attribute was not found; End is the index of the closing quote, so
  // the value is Text[Start, End).
  size_t Start = std::string::npos;
  size_t End = std::string::npos;
};

// The characters allowed in element and attribute names here, with the namespace colon and the dot
// included.
bool IsNameChar(char C) {
  return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '-' || C == ':' ||
         C == '.';
}

// Each attribute of the start tag between TagStart ('<') and TagEnd ('>'): its name and where
// its value lies. Visit answers true to stop.
template <class F>
void ForEachAttribute(const std::string& Text, size_t TagStart, size_t TagEnd, F&& Visit) {
  // TagEnd is the '>' itself: callers pass a token's End - 1.
  size_t I = TagStart + 1;
  while (I < TagEnd && IsNameChar(Text[I])) {
    ++I; // the element's name
  }
  const auto SkipSpace = [&] {
    while (I < TagEnd && std::isspace(static_cast<unsigned char>(Text[I]))) {
      ++I;
    }
  };
  while (I < TagEnd) {
    // Steps over whitespace, '/' and stray characters between attributes.
    while (I < TagEnd && !IsNameChar(Text[I])) {
      ++I;
    }
    const size_t NameStart = I;
    while (I < TagEnd && IsNameChar(Text[I])) {
      ++I;
    }
    const std::string Name = Text.substr(NameStart, I - NameStart);
    SkipSpace();
    // A name with no '=' after it (a bare word) is skipped, and the scan goes on after it.
    if (I >= TagEnd || Text[I] != '=') {
      continue;
    }
    ++I;
    SkipSpace();
    if (I >= TagEnd || (Text[I] != '"' && Text[I] != '\'')) {
      continue;
    }
    // The value ends at the next quote of the same kind, so a single-quoted value may hold '"' and
    // the other way round.
    const size_t ValueEnd = Text.find(Text[I], I + 1);
    // A value with no closing quote inside the tag ends the walk.
    if (ValueEnd == std::string::npos || ValueEnd >= TagEnd) {
      return;
    }
    if (Visit(Name, TValueSpan{I + 1, ValueEnd})) {
      return;
    }
    // Goes on after the closing quote, so a '>' or '=' inside a value is never read as markup.
    I = ValueEnd + 1;
  }
}

TValueSpan FindValue(const std::string& Text, size_t TagStart, size_t TagEnd,
                     const std::string& Name) {
  TValueSpan Found;
  // The first attribute of that name wins; names are compared exactly, so case matters here.
  ForEachAttribute(Text, TagStart, TagEnd, [&](const std::string& Attr, TValueSpan Span) {
    if (Attr == Name) {
      Found = Span;
      return true;
    }
    return false;
  });
  return Found;
}

// A piece of markup starting at a '<': what it is, and where it ends (after its '>'; npos when
// the text ends first).
enum class TMarkup { Comment, CData, Declaration, EndTag, StartTag, EmptyTag };
struct TToken {
  TMarkup Kind;
  size_t End;
};

TToken ReadMarkup(const std::string& T, size_t At) {
  const auto Past = [&T](size_t From, const char* Closing) {
    const size_t End = T.find(Closing, From);
    // Past gives the index just after the closing text, for example 10 for "<!-- a -->" at 0; npos
    // when it never closes.
    return End == std::string::npos ? End : End + std::string(Closing).size();
  };
  if (T.compare(At, 4, "<!--") == 0) {
    return {TMarkup::Comment, Past(At, "-->")};
  }
  if (T.compare(At, 9, "<![CDATA[") == 0) {
    return {TMarkup::CData, Past(At, "]]>")};
  }
  // "<?...?>" and "<!DOCTYPE ...>" end at their first '>' without quote handling; this test comes
  // after the comment and CDATA tests because those also start with "<!".
  if (T.compare(At, 2, "<?") == 0 || T.compare(At, 2, "<!") == 0) {
    return {TMarkup::Declaration, Past(At, ">")};
  }
  if (T.compare(At, 2, "</") == 0) {
    return {TMarkup::EndTag, Past(At, ">")};
  }
  // A start tag ends at the first '>' outside its attributes' quotes.
  size_t End = At + 1;
  char Quote = 0;
  // Quote holds the open quote character: in <a t="x>y"> the first '>' lies inside quotes and is
  // skipped.
  while (End < T.size() && (Quote || T[End] != '>')) {
    if (Quote ? T[End] == Quote : (T[End] == '"' || T[End] == '\'')) {
      Quote = Quote ? 0 : T[End];
    }
    ++End;
  }
  if (End >= T.size()) {
    return {TMarkup::StartTag, std::string::npos};
  }
  // A start tag closed by "/>" is an empty element and opens no depth.
  return {T[End - 1] == '/' ? TMarkup::EmptyTag : TMarkup::StartTag, End + 1};
}

// The element's name at a start tag's '<'.
std::string TagName(const std::string& T, size_t At) {
  size_t End = At + 1;
  while (End < T.size() && IsNameChar(T[End])) {
    ++End;
  }
  return T.substr(At + 1, End - At - 1);
}

std::string Unescaped(const std::string& Value) {
  std::string Out;
  for (size_t I = 0; I < Value.size(); ++I) {
    if (Value[I] != '&') {
      Out += Value[I];
      continue;
    }
    const size_t Semi = Value.find(';', I);
    // An '&' with no ';' after it, or with an unknown name, stays a literal '&', and the
    // characters after it are copied as they are: "a&amp;b" gives "a&b", and "&nbsp;" stays
    // "&nbsp;".
    const std::string Entity = Semi == std::string::npos ? "" : Value.substr(I + 1, Semi - I - 1);
    const char* Named[][2] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
    bool Done = false;
    for (const auto& [Key, Char] : Named) {
      if (Entity == Key) {
        Out += Char;
        I = Semi;
        Done = true;
        break;
      }
    }
    if (!Done) {
      Out += '&';
    }
  }
  return Out;
}

// The value a span holds, its entities read; "" for none.
std::string ValueOf(const std::string& Text, TValueSpan V) {
  return V.Start == std::string::npos ? std::string()
                                      : Unescaped(Text.substr(V.Start, V.End - V.Start));
}

} // namespace

TLocationDocument::TLocationDocument(std::string Text) {
  // The file's text becomes step 0; FAt and FSavedAt both start at 0, so a freshly read document
  // is not modified.
  FHistory.push_back(std::move(Text));
  Scan();
}

void TLocationDocument::Scan() {
  const std::string& T = Text();
  std::vector<TObjectTag> Objects;
  // Depth counts open elements: 0 outside the root and 1 inside it, so start tags seen at depth 1
  // are the root's children.
  int Depth = 0;
  int32_t Line = 1;
  size_t Counted = 0; // the lines are counted up to here
  // LineAt counts newlines only from the last counted position, so the whole count stays linear.
  // It must be called with positions that never go back, which the forward scan ensures.
  const auto LineAt = [&](size_t At) {
    Line += static_cast<int32_t>(std::count(T.begin() + static_cast<std::ptrdiff_t>(Counted),
                                            T.begin() + static_cast<std::ptrdiff_t>(At), '\n'));
    Counted = At;
    return Line;
  };
  for (size_t At = T.find('<'); At != std::string::npos; At = T.find('<', At)) {
    const TToken Token = ReadMarkup(T, At);
    if (Token.End == std::string::npos) {
      const char* What = Token.Kind == TMarkup::Comment       ? "a comment"
                         : Token.Kind == TMarkup::CData       ? "a CDATA section"
                         : Token.Kind == TMarkup::Declaration ? "a declaration"
                                                              : "a tag";
      // An unclosed token ends the scan with an error naming its line, because no later tag can be
      // placed.
      throw Error("Line %d: %s is never closed", int64_t{LineAt(At)}, What);
    }
    if (Token.Kind == TMarkup::EndTag) {
      // End tags are not matched to names; only the depth counts.
      --Depth;
    } else if (Token.Kind == TMarkup::StartTag || Token.Kind == TMarkup::EmptyTag) {
      if (Depth == 1 && TagName(T, At) == "Object") {
        TObjectTag Tag;
        Tag.Start = At;
        Tag.End = Token.End;
        Tag.Line = LineAt(At);
        // Token.End - 1 is the '>' at which the attribute walk stops; an object without an ID gets
        // "".
        Tag.ID = ValueOf(T, FindValue(T, At, Token.End - 1, "ID"));
        Objects.push_back(std::move(Tag));
      }
      Depth += Token.Kind == TMarkup::StartTag ? 1 : 0;
    }
    // Goes on after the whole token, so a '<' inside a comment, a CDATA section or an attribute
    // value is never taken for a tag.
    At = Token.End;
  }
  // FObjects is replaced only after the whole text is scanned, so a throw leaves the previous list
  // in place.
  FObjects = std::move(Objects);
}

size_t TLocationDocument::ElementEnd(const TObjectTag& Tag) const {
  const std::string& T = Text();
  // A start tag ending in "/>" is the whole element.
  if (Tag.End >= 2 && T[Tag.End - 2] == '/') {
    return Tag.End;
  }
  int Depth = 1;
  for (size_t At = T.find('<', Tag.End); At != std::string::npos; At = T.find('<', At)) {
    const TToken Token = ReadMarkup(T, At);
    if (Token.End == std::string::npos) {
      break;
    }
    // Comments, CDATA sections, declarations and empty tags leave the depth as it is; the end tag
    // that brings it back to 0 closes the object.
    Depth += Token.Kind == TMarkup::StartTag ? 1 : Token.Kind == TMarkup::EndTag ? -1 : 0;
    if (Depth == 0) {
      return Token.End;
    }
    At = Token.End;
  }
  // When the text ends before the object closes, the start tag's end is returned, the same as for
  // an empty element.
  return Tag.End;
}

std::vector<std::pair<size_t, size_t>>
TLocationDocument::PropertyTags(const TObjectTag& Tag) const {
  const std::string& T = Text();
  const size_t End = ElementEnd(Tag);
  std::vector<std::pair<size_t, size_t>> Tags;
  // Takes every DynProperty tag anywhere inside the element, nested or not, in text order,
  // starting after the object's own start tag.
  for (size_t At = T.find('<', Tag.End); At != std::string::npos && At < End;
       At = T.find('<', At)) {
    const TToken Token = ReadMarkup(T, At);
    if (Token.End == std::string::npos) {
      break;
    }
    if ((Token.Kind == TMarkup::EmptyTag || Token.Kind == TMarkup::StartTag) &&
        TagName(T, At) == "DynProperty") {
      Tags.emplace_back(At, Token.End);
    }
    At = Token.End;
  }
  return Tags;
}

std::vector<std::pair<std::string, std::string>>
TLocationDocument::Attributes(const std::string& ID) const {
  std::vector<std::pair<std::string, std::string>> Found;
  if (const TObjectTag* Tag = Find(ID)) {
    // Tag->End - 1 is the '>' of the object's start tag.
    ForEachAttribute(Text(), Tag->Start, Tag->End - 1, [&](const std::string& Name, TValueSpan V) {
      Found.emplace_back(Name, ValueOf(Text(), V));
      return false;
    });
  }
  return Found;
}

std::vector<std::pair<std::string, std::string>>
TLocationDocument::Properties(const std::string& ID) const {
  std::vector<std::pair<std::string, std::string>> Found;
  const TObjectTag* Tag = Find(ID);
  if (!Tag) {
    return Found;
  }
  const std::string& T = Text();
  for (const auto& [Start, End] : PropertyTags(*Tag)) {
    const TValueSpan Name = FindValue(T, Start, End - 1, "Name");
    // A DynProperty without a Name is left out; one without a Value gives "".
    if (Name.Start != std::string::npos) {
      Found.emplace_back(ValueOf(T, Name), ValueOf(T, FindValue(T, Start, End - 1, "Value")));
    }
  }
  return Found;
}

bool TLocationDocument::SetProperty(const std::string& ID, const std::string& Name,
                                    const std::string& Value) {
  const TObjectTag* Tag = Find(ID);
  if (!Tag) {
    return false;
  }
  // Works on a copy: the document changes only through Push, so a value that is already set leaves
  // the history as it is.
  std::string T = Text();
  for (const auto& [Start, End] : PropertyTags(*Tag)) {
    const TValueSpan N = FindValue(T, Start, End - 1, "Name");
    if (N.Start == std::string::npos || ValueOf(T, N) != Name) {
      continue;
    }
    const TValueSpan V = FindValue(T, Start, End - 1, "Value");
    if (V.Start != std::string::npos) {
      // The same value makes no step; the file's value is compared after its entities are read.
      if (ValueOf(T, V) == Value) {
        return false;
      }
      // The span holds raw file text, so the new value is escaped for XML before it is spliced in.
      T.replace(V.Start, V.End - V.Start, TransformForXML(Value));
    } else {
      // A property with a Name but no Value gets one before its "/>" or ">".
      size_t Close = End - 1;
      if (T[Close - 1] == '/') {
        --Close;
      }
      T.insert(Close, " Value=\"" + TransformForXML(Value) + "\"");
    }
    Push(std::move(T));
    return true;
  }
  // A new property: indented one step more than the object, in its "DynProperties".
  const size_t LineStart = T.rfind('\n', Tag->Start);
  const std::string Indent =
      T.substr(LineStart == std::string::npos ? 0 : LineStart + 1,
               Tag->Start - (LineStart == std::string::npos ? 0 : LineStart + 1));
  const std::string Property = "<DynProperty Name=\"" + TransformForXML(Name) +
                               "\" Type=\"8\" Value=\"" + TransformForXML(Value) + "\"/>";
  const size_t ElementStop = ElementEnd(*Tag);
  // The first "</DynProperties>" after the start tag counts only when it lies before this
  // element's end, so a later object's holder is never used.
  const size_t Holder = T.find("</DynProperties>", Tag->End);
  if (ElementStop != Tag->End && Holder != std::string::npos && Holder < ElementStop) {
    const size_t HolderLine = T.rfind('\n', Holder);
    // Inserted before the newline that comes before the closing holder, so the property gets its
    // own line just above "</DynProperties>".
    T.insert(HolderLine == std::string::npos ? Holder : HolderLine,
             "\n" + Indent + "    " + Property);
  } else if (ElementStop == Tag->End) {
    // An empty element opens: "<Object .../>" becomes "<Object ...>" with its properties.
    size_t Slash = Tag->End - 2;
    T.replace(Slash, 2,
              ">\n" + Indent + "  <DynProperties>\n" + Indent + "    " + Property + "\n" + Indent +
                  "  </DynProperties>\n" + Indent + "</Object>");
  } else {
    // An element with content but no holder gets a new DynProperties block right after its start
    // tag, before its existing children.
    T.insert(Tag->End, "\n" + Indent + "  <DynProperties>\n" + Indent + "    " + Property + "\n" +
                           Indent + "  </DynProperties>");
  }
  Push(std::move(T));
  return true;
}

// A linear search in document order; the first match wins when IDs repeat up to case.
const TLocationDocument::TObjectTag* TLocationDocument::Find(const std::string& ID) const {
  for (const TObjectTag& Tag : FObjects) {
    if (SameText(Tag.ID, ID)) {
      return &Tag;
    }
  }
  return nullptr;
}

std::string TLocationDocument::Attribute(const std::string& ID, const std::string& Name) const {
  const TObjectTag* Tag = Find(ID);
  if (!Tag) {
    return {};
  }
  return ValueOf(Text(), FindValue(Text(), Tag->Start, Tag->End - 1, Name));
}

void TLocationDocument::Patch(std::string& Text, size_t TagStart, const std::string& Name,
                              const std::string& Value) {
  // A patch inside the tag moves its end: it is read again from its start.
  const size_t TagEnd = ReadMarkup(Text, TagStart).End;
  const TValueSpan V = FindValue(Text, TagStart, TagEnd - 1, Name);
  if (V.Start != std::string::npos) {
    Text.replace(V.Start, V.End - V.Start, TransformForXML(Value));
    return;
  }
  // A new attribute goes at the end of the tag, before "/>" or ">".
  size_t Close = TagEnd - 1;
  // Close > 0 keeps the index inside the text.
  if (Close > 0 && Text[Close - 1] == '/') {
    --Close;
  }
  // Whitespace before the close is stepped over so the new attribute follows the last one:
  // `<Object ID="a" />` becomes `<Object ID="a" Left="3" />`.
  while (Close > TagStart && std::isspace(static_cast<unsigned char>(Text[Close - 1]))) {
    --Close;
  }
  Text.insert(Close, " " + Name + "=\"" + TransformForXML(Value) + "\"");
}

bool TLocationDocument::SetAttribute(const std::string& ID, const std::string& Name,
                                     const std::string& Value) {
  // A single name goes in as a one-entry list, so single edits and moves share the same one-step
  // path.
  return SetAttributes(ID, {{Name, Value}});
}

bool TLocationDocument::SetAttributes(
    const std::string& ID, const std::vector<std::pair<std::string, std::string>>& Values) {
  const TObjectTag* Tag = Find(ID);
  if (!Tag) {
    return false;
  }
  std::string Text = this->Text();
  bool Changed = false;
  for (const auto& [Name, Value] : Values) {
    // Attribute reads the current step's text, not the working copy. Tag->Start stays valid
    // through several patches because each patch changes only text after the '<'.
    if (Attribute(ID, Name) != Value) {
      Patch(Text, Tag->Start, Name, Value);
      Changed = true;
    }
  }
  // All the attributes that changed make one step; when none changed there is no step, and the
  // result is false.
  if (Changed) {
    Push(std::move(Text));
  }
  return Changed;
}

void TLocationDocument::Push(std::string Text) {
  // Drops every step after the current one, so a new edit made after Undo forgets what Redo could
  // have brought back.
  FHistory.resize(FAt + 1);
  if (FSavedAt > FAt) {
    FSavedAt = static_cast<size_t>(-1); // the saved text can no longer be reached
  }
  FHistory.push_back(std::move(Text));
  ++FAt;
  // Rescans because every offset and line after the edit may have moved.
  Scan();
}

void TLocationDocument::Undo() {
  if (CanUndo()) {
    // Undo keeps the later steps, so Redo can bring them back.
    --FAt;
    Scan();
  }
}

void TLocationDocument::Discard() {
  if (CanUndo()) {
    // resize(FAt) removes the current step and any after it, so a discarded step cannot be redone.
    FHistory.resize(FAt);
    --FAt;
    Scan();
  }
}

void TLocationDocument::Redo() {
  if (CanRedo()) {
    ++FAt;
    Scan();
  }
}

void TLocationDocument::Save(const std::string& FileName) {
  // FSavedAt is set only after the write returns; a write that throws leaves the document marked
  // modified.
  WriteFileDurably(FileName, Text());
  FSavedAt = FAt;
}

std::string TLocationDocument::FormatNumber(double Value) {
  // Rounds to two decimal places: 7.999 gives "8", 2.5 prints "2.50" and leaves as "2.5", and
  // -0.001 gives "0".
  const double Rounded = std::round(Value * 100.0) / 100.0;
  if (Rounded == std::floor(Rounded)) {
    return std::to_string(static_cast<long long>(Rounded));
  }
  char Buf[32];
  std::snprintf(Buf, sizeof(Buf), "%.2f", Rounded);
  std::string S = Buf;
  // Only values that are not whole reach this point, so a nonzero digit always stops the loop
  // before the decimal point.
  while (S.back() == '0') {
    S.pop_back();
  }
  return S;
}
