// The content's scripts: where they are (a location's "Script", the common script, the hooks of
// locations and the scripts objects carry in their dynamic properties), their string literals,
// and a compilation by the script engine that runs nothing, so that a syntax error is found
// with its line before a player meets it.
#pragma once

#include "UContentFiles.h"
#include "UFindings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TScriptHost;

// The configuration file whose root element's text is the script every location shares.
constexpr const char* CCommonScriptFile = "cfg\\CommonScript.cfg";

struct TScriptSite {
  std::string File;
  int32_t Line = 1; // the file's line of the script's first line
  std::string Code;
  bool IsProgram = false; // run as a program (functions, statements); else as an expression
  std::string What;       // "the script", "OnActivate", "OnPick of Bottle"...
  // A script joined from several elements, as the game joins an element's "Script" children:
  // the line of the code each piece starts on, and that line's line in the file.
  struct TPiece {
    int32_t CodeLine = 1;
    int32_t FileLine = 1;
  };
  std::vector<TPiece> Pieces;

  // Appends an element's text, found at FileLine of the file, to the code.
  void Append(int32_t FileLine, const std::string& Text);
  // The file's line of a line of the code (counted from 1).
  int32_t FileLineOf(int32_t CodeLine) const;
};

// Whether an attribute or dynamic property of that name holds a script the framework runs: the
// hooks ("On" and a capital letter: OnActivate, OnPick...) and the conditions and actions of
// pickable objects and tools.
bool IsScriptProperty(std::string_view Name);

// Every script the file holds: the common script's text, and in a location its "Script", the
// script attributes of every element and the script dynamic properties.
std::vector<TScriptSite> ScriptSitesOf(const std::string& File, const TXMLFile& XML);

// A string literal of a script, its escapes resolved, with the script's line it starts on.
struct TScriptLiteral {
  std::string Text;
  int32_t Line = 1;
  size_t Start = 0; // the offset of its opening quote in the code
};
// A script read once: its string literals outside its comments, and its code with comments and
// the literals' contents blanked out (quotes and line breaks kept, so offsets and lines stay
// those of the script).
struct TScriptText {
  std::vector<TScriptLiteral> Literals;
  std::string Blanked;
};
TScriptText ReadScriptText(std::string_view Code);
// The script's string literals, outside its comments.
std::vector<TScriptLiteral> ScriptStringLiterals(std::string_view Code);

// A name a script uses, with the script's line it stands on.
struct TScriptName {
  std::string Name;
  int32_t Line = 1;
};
// The objects a script names in the object table: O.Name, O["Name"] or O['Name'].
std::vector<TScriptName> ScriptObjectNames(std::string_view Code);
// The functions a script declares ("function Name(", "Name = function").
std::vector<TScriptName> ScriptFunctionsDeclared(std::string_view Code);
// The functions a script calls by their bare name ("Name(", not "Thing.Name("), but for the
// language's own (keywords, parseInt, String...).
std::vector<TScriptName> ScriptFunctionsCalled(std::string_view Code);

// A function a script declares as "function Name(...) { ... }": the script's line of its name,
// and its body (between the braces, comments and literals blanked) with the script's line the
// body starts on.
struct TScriptFunction {
  std::string Name;
  int32_t Line = 1;
  std::string Body;
  int32_t BodyLine = 1;
};
std::vector<TScriptFunction> ScriptFunctionBodies(std::string_view Code);
// The calls that queue a line of speech (".AddSpeechCue(", ".Say("), named by the method.
std::vector<TScriptName> ScriptSpeechCalls(std::string_view Code);

class TScriptChecks {
public:
  explicit TScriptChecks(TFindings& Findings);
  ~TScriptChecks();
  TScriptChecks(const TScriptChecks&) = delete;
  TScriptChecks& operator=(const TScriptChecks&) = delete;

  // Compiles the script as the framework runs it, without running it: a syntax error is an
  // error at the script's line in the file.
  void Check(const TScriptSite& Site);
  // Every object the script names in the object table that Exists does not know: an error at
  // its line (such a script acts on a blank object, and what it should do never happens).
  void CheckObjectNames(const TScriptSite& Site,
                        const std::function<bool(const std::string& ID)>& Exists);
  // Every function an event or condition calls by name that no script of the game declares
  // (the game's scripts are joined: any of them may declare it): an error at its line.
  void CheckFunctionsCalled(const TScriptSite& Site, const std::set<std::string>& Declared);
  // The functions the game's scripts declare. The game joins them into one: a function declared
  // in two files is a warning at the second (the one read last replaces the other everywhere).
  std::set<std::string> CheckFunctionsDeclaredOnce(const std::vector<TScriptSite>& Sites);
  // A location's "OnHotSpot" runs every frame the pointer rests on a hot spot: speech it queues,
  // itself or through the functions it calls, comes back as soon as the player closes it. A
  // warning at the call that queues it (a guard the checker cannot see may make it fine).
  void CheckHotSpotSpeech(const std::vector<TScriptSite>& Sites);

private:
  TFindings& FFindings;
  std::unique_ptr<TScriptHost> FHost;
};
