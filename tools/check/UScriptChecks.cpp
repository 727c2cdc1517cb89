/*
 * Finds the scripts in content files and checks them. ScriptSitesOf turns the common script file,
 * or a location's script attributes, dynamic properties and Script children, into TScriptSite
 * records that map code lines back to file lines. ReadScriptText blanks comments and string
 * contents while keeping line breaks and literal offsets, and the name scanners all work on that
 * blanked text, so words inside strings or comments are never taken for code. TScriptChecks
 * compiles each site with one TScriptHost and checks undeclared calls, unknown object names,
 * functions declared in two files, and speech queued from hot-spot hooks.
 */
#include "UScriptChecks.h"

#include "base/UGStrUtils.h"
#include "platform/UScriptHost.h"
#include "script/UDynProperties.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>

namespace {

std::string Describe(const std::string& Name, const std::string& Owner) {
  return Owner.empty() ? Name : Name + " of " + Owner;
}

// The scripts of Node and its descendants; Owner is the ID of the nearest element with one
// around them (the object a dynamic property belongs to).
void AddScripts(const std::string& File, const TXMLFile& XML, const TGXMLNode* Node,
                const std::string& Owner, std::vector<TScriptSite>& Sites) {
  const int32_t Line = XML.LineOf(Node);
  // An element without an ID passes on its owner's ID, so nested elements are described by the
  // nearest ID above them.
  const std::string Self = Node->GetStrAttrDef("ID", Owner);
  for (int I = 0; I < Node->AttributeCount(); ++I) {
    const TGXMLAttribute A = Node->GetAttribute(I);
    if (IsScriptProperty(A.Name()) && !IsBlank(A.AsString())) {
      Sites.push_back(TScriptSite{File, Line, A.AsString(), false, Describe(A.Name(), Self), {}});
    }
  }
  if (Node->Name() == "DynProperty") {
    const std::string Name = Node->GetStrAttrDef("Name", "");
    const std::string Value = Node->GetStrAttrDef("Value", "");
    if (IsScriptProperty(Name) && !IsBlank(Value)) {
      // Described with Owner, the enclosing element's ID, because the property belongs to that
      // object.
      Sites.push_back(TScriptSite{File, Line, Value, false, Describe(Name, Owner), {}});
    }
  }
  // The game runs an element's "Script" children as one script, their texts joined as they
  // stand: a function may begin in one and end in the next.
  TScriptSite Joined{File, Line, "", true, Describe("Script", Self), {}};
  // Script children go into Joined; every other child is searched in turn, with this element's ID
  // as its owner.
  for (int C = 0; C < Node->GetChildsCount(); ++C) {
    for (const TGXMLNode* Child : *Node->GetIndexedChilds(C)) {
      if (Child->Name() == "Script") {
        Joined.Append(XML.LineOf(Child), Child->Text());
      } else {
        AddScripts(File, XML, Child, Self, Sites);
      }
    }
  }
  // An element whose Script children are all blank adds no site.
  if (!IsBlank(Joined.Code)) {
    Sites.push_back(std::move(Joined));
  }
}

// The engine's message without the line it names within the script ("parse error (line 4)"):
// the finding names the file's line.
std::string WithoutScriptLine(const std::string& Message) {
  const size_t At = Message.rfind(" (line ");
  if (At == std::string::npos || Message.back() != ')') {
    return Message;
  }
  const bool AtEnd = Message.find("end of input", At) != std::string::npos;
  return Message.substr(0, At) + (AtEnd ? " at the end of the script" : "");
}

} // namespace

bool IsScriptProperty(std::string_view Name) {
  return IsScriptPropertyName(Name);
}

// The common script file yields its root's text as one program. A ".loc" file yields every script
// in its tree, and any other file yields none.
std::vector<TScriptSite> ScriptSitesOf(const std::string& File, const TXMLFile& XML) {
  std::vector<TScriptSite> Sites;
  if (!XML.Parsed()) {
    return Sites;
  }
  if (SameText(File, CCommonScriptFile)) {
    if (!IsBlank(XML.Root->Text())) {
      Sites.push_back(TScriptSite{
          File, XML.LineOf(XML.Root.get()), XML.Root->Text(), true, "the common script", {}});
    }
    return Sites;
  }
  if (SameText(ExtractFileExt(File), ".loc")) {
    AddScripts(File, XML, XML.Root.get(), "", Sites);
  }
  return Sites;
}

// Blanked keeps Code's length and every newline, so offsets and line numbers match Code. Comments
// turn wholly to spaces. Literals keep their quotes but lose their contents, which go into
// Literals with escapes decoded, the line, and the offset of the opening quote.
TScriptText ReadScriptText(std::string_view Code) {
  TScriptText Text;
  Text.Blanked.assign(Code);
  const auto Blank = [&Text](size_t From, size_t To) {
    for (size_t K = From; K < To && K < Text.Blanked.size(); ++K) {
      if (Text.Blanked[K] != '\n') {
        Text.Blanked[K] = ' ';
      }
    }
  };
  int32_t Line = 1;
  size_t I = 0;
  while (I < Code.size()) {
    const char C = Code[I];
    if (C == '\n') {
      ++Line;
      ++I;
    } else if (Code.substr(I, 2) == "//") {
      // A line comment ends before its newline, so the line count stays right.
      const size_t End = std::min(Code.find('\n', I), Code.size());
      Blank(I, End);
      I = End;
    } else if (Code.substr(I, 2) == "/*") {
      const size_t Start = I;
      const size_t End = std::min(Code.find("*/", I + 2), Code.size());
      Line +=
          static_cast<int32_t>(std::count(Code.begin() + static_cast<std::ptrdiff_t>(I),
                                          Code.begin() + static_cast<std::ptrdiff_t>(End), '\n'));
      I = std::min(End + 2, Code.size());
      Blank(Start, I);
    } else if (C == '"' || C == '\'') {
      TScriptLiteral Literal{"", Line, I};
      size_t J = I + 1;
      // A literal ends at its matching quote, at a newline, or at the end of the code, so an
      // unclosed string spans one line at most.
      while (J < Code.size() && Code[J] != C && Code[J] != '\n') {
        if (Code[J] == '\\' && J + 1 < Code.size()) {
          const char E = Code[J + 1];
          // \n, \r and \t are decoded, and any other escaped character stands for itself: "a\\b"
          // gives a\b and "\q" gives q.
          Literal.Text += E == 'n' ? '\n' : E == 'r' ? '\r' : E == 't' ? '\t' : E;
          J += 2;
        } else {
          Literal.Text += Code[J++];
        }
      }
      Text.Literals.push_back(std::move(Literal));
      Blank(Text.Literals.back().Start + 1, J); // the quotes stay
      // The closing quote, when present, is stepped over so it cannot open a new literal.
      I = J < Code.size() && Code[J] == C ? J + 1 : J;
    } else {
      ++I;
    }
  }
  return Text;
}

std::vector<TScriptLiteral> ScriptStringLiterals(std::string_view Code) {
  return ReadScriptText(Code).Literals;
}

namespace {

bool IsIdentifierChar(char C) {
  return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '$';
}

size_t SkipBlanks(const std::string& Code, size_t I) {
  while (I < Code.size() && std::isspace(static_cast<unsigned char>(Code[I]))) {
    ++I;
  }
  return I;
}

} // namespace

// Finds uses of the object table O as O.Name or O["Name"]. "O.Crate" and "O [ 'Key' ]" give Crate
// and Key, while "OX", "Foo.O.X" and O[Var] give nothing. Line numbers are counted in the blanked
// text, which has the same line breaks as the code.
std::vector<TScriptName> ScriptObjectNames(std::string_view Code) {
  const TScriptText Text = ReadScriptText(Code);
  const std::string& B = Text.Blanked;
  std::vector<TScriptName> Names;
  for (size_t I = 0; I < B.size(); ++I) {
    // "O" on its own: not part of a longer name, not a member of something else.
    if (B[I] != 'O' || (I + 1 < B.size() && IsIdentifierChar(B[I + 1]))) {
      continue;
    }
    const size_t Before = B.find_last_not_of(" \t\r\n", I == 0 ? std::string::npos : I - 1);
    if (I > 0 &&
        (IsIdentifierChar(B[I - 1]) || (Before != std::string::npos && B[Before] == '.'))) {
      continue;
    }
    const int32_t Line = 1 + static_cast<int32_t>(std::count(
                                 B.begin(), B.begin() + static_cast<std::ptrdiff_t>(I), '\n'));
    size_t J = SkipBlanks(B, I + 1);
    if (J < B.size() && B[J] == '.') {
      J = SkipBlanks(B, J + 1);
      size_t End = J;
      while (End < B.size() && IsIdentifierChar(B[End])) {
        ++End;
      }
      if (End > J) {
        Names.push_back(TScriptName{B.substr(J, End - J), Line});
      }
    } else if (J < B.size() && B[J] == '[') {
      const size_t Quote = SkipBlanks(B, J + 1);
      for (const TScriptLiteral& L : Text.Literals) {
        // The bracket counts only when a literal's opening quote stands right after it, blanks
        // aside; the name is the literal's decoded text.
        if (L.Start == Quote) {
          Names.push_back(TScriptName{L.Text, L.Line});
          break;
        }
      }
    }
  }
  return Names;
}

namespace {

// The line of an offset of the code.
int32_t LineAt(const std::string& Code, size_t Offset) {
  return 1 + static_cast<int32_t>(std::count(
                 Code.begin(), Code.begin() + static_cast<std::ptrdiff_t>(Offset), '\n'));
}

// Each bare name of the blanked code (not a member, not part of a longer name), with where it
// starts and where the first character after it and its blanks stands.
template <class F>
void ForEachBareName(const std::string& B, F&& Visit) {
  // A name starts at an identifier character that is not a digit. It counts as a member, and is
  // skipped, when the last character before it other than a blank is "."; "a . b" makes b a
  // member.
  size_t I = 0;
  while (I < B.size()) {
    if (!IsIdentifierChar(B[I]) || std::isdigit(static_cast<unsigned char>(B[I]))) {
      ++I;
      continue;
    }
    size_t End = I;
    while (End < B.size() && IsIdentifierChar(B[End])) {
      ++End;
    }
    const size_t Before = I == 0 ? std::string::npos : B.find_last_not_of(" \t\r\n", I - 1);
    const bool Member = Before != std::string::npos && B[Before] == '.';
    if (!Member) {
      Visit(B.substr(I, End - I), I, SkipBlanks(B, End));
    }
    I = End;
  }
}

// Whether the word right before At (blanks between) is "function".
bool FollowsFunctionKeyword(const std::string& B, size_t At) {
  // Last is the offset of the last non-blank before At; "function" must end there and not be the
  // tail of a longer word, so "myfunction Foo" does not count.
  const size_t Last = At == 0 ? std::string::npos : B.find_last_not_of(" \t\r\n", At - 1);
  if (Last == std::string::npos || Last < 7 || B.compare(Last - 7, 8, "function") != 0) {
    return false;
  }
  return Last == 7 || !IsIdentifierChar(B[Last - 8]);
}

// Names followed by "(" that are no calls of the game's functions.
bool IsLanguageName(const std::string& Name) {
  // Keywords and built-in functions that may stand before "(" without being a call the scripts
  // must declare.
  static const std::set<std::string> Names = {"if",
                                              "for",
                                              "while",
                                              "switch",
                                              "catch",
                                              "function",
                                              "return",
                                              "typeof",
                                              "new",
                                              "with",
                                              "do",
                                              "else",
                                              "in",
                                              "of",
                                              "void",
                                              "delete",
                                              "instanceof",
                                              "yield",
                                              "await",
                                              "super",
                                              "this",
                                              "case",
                                              "throw",
                                              "parseInt",
                                              "parseFloat",
                                              "isNaN",
                                              "isFinite",
                                              "String",
                                              "Number",
                                              "Boolean",
                                              "Array",
                                              "Object",
                                              "Date",
                                              "RegExp",
                                              "Error",
                                              "Function",
                                              "encodeURIComponent",
                                              "decodeURIComponent",
                                              "encodeURI",
                                              "decodeURI",
                                              "escape",
                                              "unescape",
                                              "eval",
                                              "print"};
  return Names.count(Name) > 0;
}

} // namespace

// Finds "function Name" and "Name = function". The "==" test keeps comparisons out, and members
// such as "a.b = function" are never bare names.
std::vector<TScriptName> ScriptFunctionsDeclared(std::string_view Code) {
  const std::string B = ReadScriptText(Code).Blanked;
  std::vector<TScriptName> Names;
  ForEachBareName(B, [&](const std::string& Name, size_t At, size_t After) {
    if (FollowsFunctionKeyword(B, At)) {
      Names.push_back(TScriptName{Name, LineAt(B, At)});
    } else if (After < B.size() && B[After] == '=' &&
               (After + 1 >= B.size() || B[After + 1] != '=')) {
      // "Name = function"
      size_t Value = SkipBlanks(B, After + 1);
      if (B.compare(Value, 8, "function") == 0) {
        Names.push_back(TScriptName{Name, LineAt(B, At)});
      }
    }
  });
  return Names;
}

// Names are compared case-sensitively later, and method calls do not show up here because members
// are skipped.
std::vector<TScriptName> ScriptFunctionsCalled(std::string_view Code) {
  const std::string B = ReadScriptText(Code).Blanked;
  std::vector<TScriptName> Names;
  ForEachBareName(B, [&](const std::string& Name, size_t At, size_t After) {
    if (After < B.size() && B[After] == '(' && !FollowsFunctionKeyword(B, At) &&
        !IsLanguageName(Name)) {
      Names.push_back(TScriptName{Name, LineAt(B, At)});
    }
  });
  return Names;
}

// Brace matching works on the blanked text, so braces in strings or comments do not count. The
// body starts after the first "{" following the name. Without a matching "}", the body runs to the
// end of the code. BodyLine is the line of the "{", where the body's first line begins.
std::vector<TScriptFunction> ScriptFunctionBodies(std::string_view Code) {
  const std::string B = ReadScriptText(Code).Blanked;
  std::vector<TScriptFunction> Functions;
  ForEachBareName(B, [&](const std::string& Name, size_t At, size_t After) {
    if (!FollowsFunctionKeyword(B, At) || After >= B.size() || B[After] != '(') {
      return;
    }
    const size_t Open = B.find('{', After);
    if (Open == std::string::npos) {
      return;
    }
    int Depth = 0;
    size_t Close = Open;
    for (; Close < B.size(); ++Close) {
      Depth += B[Close] == '{' ? 1 : B[Close] == '}' ? -1 : 0;
      if (Depth == 0) {
        break;
      }
    }
    Functions.push_back(TScriptFunction{Name, LineAt(B, At), B.substr(Open + 1, Close - Open - 1),
                                        LineAt(B, Open)});
  });
  return Functions;
}

std::vector<TScriptName> ScriptSpeechCalls(std::string_view Code) {
  const std::string B = ReadScriptText(Code).Blanked;
  std::vector<TScriptName> Calls;
  for (const char* Method : {"AddSpeechCue", "Say"}) {
    const std::string M = Method;
    // Only member calls such as ".Say (" count: "xSay(" fails the "." test and "Sayings(" fails
    // the "(" test.
    for (size_t At = B.find(M); At != std::string::npos; At = B.find(M, At + 1)) {
      const size_t Before = At == 0 ? std::string::npos : B.find_last_not_of(" \t\r\n", At - 1);
      const size_t After = SkipBlanks(B, At + M.size());
      if (Before != std::string::npos && B[Before] == '.' && After < B.size() && B[After] == '(') {
        Calls.push_back(TScriptName{M, LineAt(B, At)});
      }
    }
  }
  return Calls;
}

// Pieces are joined with nothing between them. Each piece records the code line it starts on, and
// the first piece also sets the site's Line.
void TScriptSite::Append(int32_t FileLine, const std::string& Text) {
  const int32_t CodeLine = 1 + static_cast<int32_t>(std::count(Code.begin(), Code.end(), '\n'));
  if (Pieces.empty()) {
    Line = FileLine;
  }
  Pieces.push_back(TPiece{CodeLine, FileLine});
  Code += Text;
}

int32_t TScriptSite::FileLineOf(int32_t CodeLine) const {
  if (Pieces.empty()) {
    return Line + CodeLine - 1;
  }
  auto Piece = Pieces.begin();
  for (auto It = Pieces.begin(); It != Pieces.end() && It->CodeLine <= CodeLine; ++It) {
    Piece = It;
  }
  return Piece->FileLine + CodeLine - Piece->CodeLine;
}

// One host compiles every site this object checks.
TScriptChecks::TScriptChecks(TFindings& Findings)
    : FFindings(Findings)
    , FHost(std::make_unique<TScriptHost>()) {}

TScriptChecks::~TScriptChecks() = default;

// Declared comes from CheckFunctionsDeclaredOnce; the names must match exactly, case included.
void TScriptChecks::CheckFunctionsCalled(const TScriptSite& Site,
                                         const std::set<std::string>& Declared) {
  for (const TScriptName& Call : ScriptFunctionsCalled(Site.Code)) {
    if (Declared.count(Call.Name) == 0) {
      FFindings.Error(Site.File, Site.FileLineOf(Call.Line),
                      Site.What + " calls " + Call.Name + "(), which no script declares");
    }
  }
}

// Exists decides which IDs are known; each unknown name is reported at its line in the file.
void TScriptChecks::CheckObjectNames(const TScriptSite& Site,
                                     const std::function<bool(const std::string& ID)>& Exists) {
  for (const TScriptName& Name : ScriptObjectNames(Site.Code)) {
    if (!Exists(Name.Name)) {
      FFindings.Error(Site.File, Site.FileLineOf(Name.Line),
                      Site.What + " names the object \"" + Name.Name +
                          "\", which no location has (O." + Name.Name + " is a blank object)");
    }
  }
}

// Only program sites declare functions, and every declared name goes into the returned set. The
// first declaration of a name is kept, and a repeat is reported only when it lies in another file,
// so repeats within one file pass.
std::set<std::string>
TScriptChecks::CheckFunctionsDeclaredOnce(const std::vector<TScriptSite>& Sites) {
  std::map<std::string, std::pair<const TScriptSite*, int32_t>> First;
  std::set<std::string> Declared;
  for (const TScriptSite& Site : Sites) {
    if (!Site.IsProgram) {
      continue;
    }
    for (const TScriptName& F : ScriptFunctionsDeclared(Site.Code)) {
      Declared.insert(F.Name);
      const int32_t Line = Site.FileLineOf(F.Line);
      const auto [It, New] = First.emplace(F.Name, std::make_pair(&Site, Line));
      if (!New && It->second.first->File != Site.File) {
        FFindings.Warning(Site.File, Line,
                          "the function " + F.Name + "() is also declared in " +
                              FindingPath(It->second.first->File) + " (line " +
                              std::to_string(It->second.second) +
                              "): the game joins every script, and one of them replaces the "
                              "other for all locations");
      }
    }
  }
  return Declared;
}

void TScriptChecks::CheckHotSpotSpeech(const std::vector<TScriptSite>& Sites) {
  struct TDeclared {
    const TScriptSite* Site;
    TScriptFunction Function;
  };
  std::map<std::string, TDeclared> Functions;
  for (const TScriptSite& Site : Sites) {
    if (Site.IsProgram) {
      for (TScriptFunction& F : ScriptFunctionBodies(Site.Code)) {
        std::string Name = F.Name;
        Functions.emplace(std::move(Name), TDeclared{&Site, std::move(F)});
      }
    }
  }
  for (const TScriptSite& Site : Sites) {
    if (Site.IsProgram || Site.What.rfind("OnHotSpot", 0) != 0) {
      continue;
    }
    // The hook's own code, then each function it reaches, once.
    std::set<std::string> Seen;
    std::vector<std::pair<std::string, std::string>> Todo; // function, the path to it
    const auto Visit = [&](const std::string& Code, const TScriptSite& Where, int32_t FirstLine,
                           const std::string& Path) {
      // Call lines within a body count from BodyLine, the line of its "{", so FirstLine +
      // Call.Line − 1 gives the code line for FileLineOf.
      for (const TScriptName& Call : ScriptSpeechCalls(Code)) {
        FFindings.Warning(Where.File, Where.FileLineOf(FirstLine + Call.Line - 1),
                          Call.Name + " queues speech from " + Site.What + Path +
                              ", which runs every frame the pointer rests on a hot spot: the "
                              "line comes back as soon as the player closes it (say it from "
                              "the hot spot's click, or once)");
      }
      for (const TScriptName& Called : ScriptFunctionsCalled(Code)) {
        if (Seen.insert(Called.Name).second) {
          // Path grows by one step per call, for example " through Hint() through Speak()".
          Todo.emplace_back(Called.Name, Path + " through " + Called.Name + "()");
        }
      }
    };
    Visit(Site.Code, Site, 1, "");
    while (!Todo.empty()) {
      // Copied before pop_back removes the entry.
      const auto [Name, Path] = Todo.back();
      Todo.pop_back();
      const auto Found = Functions.find(Name);
      if (Found != Functions.end()) {
        Visit(Found->second.Function.Body, *Found->second.Site, Found->second.Function.BodyLine,
              Path);
      }
    }
  }
}

void TScriptChecks::Check(const TScriptSite& Site) {
  try {
    FHost->Compile(Site.Code, !Site.IsProgram);
  } catch (const EScriptError& E) {
    // The engine counts lines from the script's start and may name the line after its end.
    const int32_t Lines =
        1 + static_cast<int32_t>(std::count(Site.Code.begin(), Site.Code.end(), '\n'));
    const int32_t Line = Site.FileLineOf(std::clamp(E.Line(), 1, Lines));
    FFindings.Error(Site.File, Line,
                    Site.What + " does not compile: " + WithoutScriptLine(E.what()) +
                        (E.SourceLine().empty() ? "" : ": " + Trim(E.SourceLine())));
  }
}
