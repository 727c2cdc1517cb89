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
  size_t Start = std::string::npos;
  size_t End = std::string::npos;
};

bool IsNameChar(char C) {
  return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '-' || C == ':' ||
         C == '.';
}

TValueSpan FindValue(const std::string& Text, size_t TagStart, size_t TagEnd,
                     const std::string& Name) {
  size_t I = TagStart + 1;
  while (I < TagEnd && IsNameChar(Text[I])) {
    ++I; // the element's name
  }
  while (I < TagEnd) {
    while (I < TagEnd && !IsNameChar(Text[I])) {
      ++I;
    }
    const size_t NameStart = I;
    while (I < TagEnd && IsNameChar(Text[I])) {
      ++I;
    }
    const std::string Found = Text.substr(NameStart, I - NameStart);
    while (I < TagEnd && std::isspace(static_cast<unsigned char>(Text[I]))) {
      ++I;
    }
    if (I >= TagEnd || Text[I] != '=') {
      continue;
    }
    ++I;
    while (I < TagEnd && std::isspace(static_cast<unsigned char>(Text[I]))) {
      ++I;
    }
    if (I >= TagEnd || (Text[I] != '"' && Text[I] != '\'')) {
      continue;
    }
    const char Quote = Text[I];
    const size_t ValueEnd = Text.find(Quote, I + 1);
    if (ValueEnd == std::string::npos || ValueEnd >= TagEnd) {
      return {};
    }
    if (Found == Name) {
      return {I + 1, ValueEnd};
    }
    I = ValueEnd + 1;
  }
  return {};
}

std::string Unescaped(const std::string& Value) {
  std::string Out;
  for (size_t I = 0; I < Value.size(); ++I) {
    if (Value[I] != '&') {
      Out += Value[I];
      continue;
    }
    const size_t Semi = Value.find(';', I);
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

std::string Escaped(const std::string& Value) {
  std::string Out;
  for (const char C : Value) {
    switch (C) {
    case '&':
      Out += "&amp;";
      break;
    case '<':
      Out += "&lt;";
      break;
    case '"':
      Out += "&quot;";
      break;
    default:
      Out += C;
    }
  }
  return Out;
}

} // namespace

TLocationDocument::TLocationDocument(std::string Text) {
  FHistory.push_back(std::move(Text));
  Scan();
}

void TLocationDocument::Scan() {
  const std::string& T = Text();
  std::vector<TObjectTag> Objects;
  int Depth = 0;
  int32_t Line = 1;
  size_t Counted = 0; // the lines are counted up to here
  const auto LineAt = [&](size_t At) {
    Line += static_cast<int32_t>(std::count(T.begin() + static_cast<std::ptrdiff_t>(Counted),
                                            T.begin() + static_cast<std::ptrdiff_t>(At), '\n'));
    Counted = At;
    return Line;
  };
  const auto SkipTo = [&](size_t From, const char* Closing, const char* What) {
    const size_t End = T.find(Closing, From);
    if (End == std::string::npos) {
      throw Error("Line %d: %s is never closed", int64_t{LineAt(From)}, What);
    }
    return End + std::string(Closing).size();
  };
  for (size_t At = T.find('<'); At != std::string::npos; At = T.find('<', At)) {
    if (T.compare(At, 4, "<!--") == 0) {
      At = SkipTo(At, "-->", "a comment");
    } else if (T.compare(At, 9, "<![CDATA[") == 0) {
      At = SkipTo(At, "]]>", "a CDATA section");
    } else if (T.compare(At, 2, "<?") == 0 || T.compare(At, 2, "<!") == 0) {
      At = SkipTo(At, ">", "a declaration");
    } else if (T.compare(At, 2, "</") == 0) {
      --Depth;
      At = SkipTo(At, ">", "an end tag");
    } else {
      // A start tag: its end is the first '>' outside the attributes' quotes.
      size_t End = At + 1;
      char Quote = 0;
      while (End < T.size() && (Quote || T[End] != '>')) {
        if (Quote ? T[End] == Quote : (T[End] == '"' || T[End] == '\'')) {
          Quote = Quote ? 0 : T[End];
        }
        ++End;
      }
      if (End >= T.size()) {
        throw Error("Line %d: a tag is never closed", int64_t{LineAt(At)});
      }
      size_t NameEnd = At + 1;
      while (NameEnd < End && IsNameChar(T[NameEnd])) {
        ++NameEnd;
      }
      const bool Empty = T[End - 1] == '/';
      if (Depth == 1 && T.compare(At + 1, NameEnd - At - 1, "Object") == 0 &&
          NameEnd - At - 1 == 6) {
        TObjectTag Tag;
        Tag.Start = At;
        Tag.End = End + 1;
        Tag.Line = LineAt(At);
        const TValueSpan ID = FindValue(T, At, End, "ID");
        if (ID.Start != std::string::npos) {
          Tag.ID = Unescaped(T.substr(ID.Start, ID.End - ID.Start));
        }
        Objects.push_back(std::move(Tag));
      }
      Depth += Empty ? 0 : 1;
      At = End + 1;
    }
  }
  FObjects = std::move(Objects);
}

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
  const TValueSpan V = FindValue(Text(), Tag->Start, Tag->End - 1, Name);
  return V.Start == std::string::npos ? std::string()
                                      : Unescaped(Text().substr(V.Start, V.End - V.Start));
}

std::string TLocationDocument::Patched(const std::string& Text, const TObjectTag& Tag,
                                       const std::string& Name, const std::string& Value) const {
  std::string Out = Text;
  const TValueSpan V = FindValue(Out, Tag.Start, Tag.End - 1, Name);
  if (V.Start != std::string::npos) {
    Out.replace(V.Start, V.End - V.Start, Escaped(Value));
    return Out;
  }
  // A new attribute goes at the end of the tag, before "/>" or ">".
  size_t Close = Tag.End - 1;
  if (Close > 0 && Out[Close - 1] == '/') {
    --Close;
  }
  while (Close > Tag.Start && std::isspace(static_cast<unsigned char>(Out[Close - 1]))) {
    --Close;
  }
  Out.insert(Close, " " + Name + "=\"" + Escaped(Value) + "\"");
  return Out;
}

bool TLocationDocument::SetAttribute(const std::string& ID, const std::string& Name,
                                     const std::string& Value) {
  return SetAttributes(ID, {{Name, Value}});
}

bool TLocationDocument::SetAttributes(
    const std::string& ID, const std::vector<std::pair<std::string, std::string>>& Values) {
  std::string Text = this->Text();
  bool Changed = false;
  for (const auto& [Name, Value] : Values) {
    if (!Find(ID) || Attribute(ID, Name) == Value) {
      continue;
    }
    // Each patch moves the tags after it: the tag is found anew in the patched text.
    TLocationDocument Current(Text);
    Text = Patched(Text, *Current.Find(ID), Name, Value);
    Changed = true;
  }
  if (Changed) {
    Push(std::move(Text));
  }
  return Changed;
}

void TLocationDocument::Push(std::string Text) {
  FHistory.resize(FAt + 1);
  if (FSavedAt > FAt) {
    FSavedAt = static_cast<size_t>(-1); // the saved text can no longer be reached
  }
  FHistory.push_back(std::move(Text));
  ++FAt;
  Scan();
}

void TLocationDocument::Undo() {
  if (CanUndo()) {
    --FAt;
    Scan();
  }
}

void TLocationDocument::Discard() {
  if (CanUndo()) {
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
  WriteFileDurably(FileName, Text());
  FSavedAt = FAt;
}

std::string TLocationDocument::FormatNumber(double Value) {
  const double Rounded = std::round(Value * 100.0) / 100.0;
  if (Rounded == std::floor(Rounded)) {
    return std::to_string(static_cast<long long>(Rounded));
  }
  char Buf[32];
  std::snprintf(Buf, sizeof(Buf), "%.2f", Rounded);
  std::string S = Buf;
  while (S.back() == '0') {
    S.pop_back();
  }
  return S;
}
