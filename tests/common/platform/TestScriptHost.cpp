/*
 * Tests for TScriptHost, which runs script code and exposes host objects through IScriptDispatch.
 * TFakeObject is a dispatch object whose properties and methods each test adds at run time, and a
 * member's id is its position in a vector. The fixture registers one such object as the global "A"
 * and gives helpers that evaluate an expression and check the kind of the result. The tests cover
 * completion values, error line numbers, compiling without running, deep nesting, proxy identity,
 * held script values, Reset, the random source, UTF-8 and UTF-16 conversion, and calls from other
 * threads.
 */
#include "platform/UScriptHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using TKind = TScriptValueKind;

// A host object whose members are set up per test.
class TFakeObject : public IScriptDispatch {
public:
  using TMethod = std::function<TScriptValue(const std::vector<TScriptValue>&)>;

  // When set, Same lowercases each character before comparing, so the object rather than the host
  // decides whether "value" finds "Value".
  bool CaseInsensitive = false;
  // Makes FindMember throw, so a test can check that a host exception raised during a name lookup
  // reaches the script as an Error.
  bool FailLookups = false;
  // Overwritten on each CallMethod and stored before the method runs, so it is filled even when
  // the method throws.
  std::vector<TScriptValue> LastArgs;

  // The returned index is the id FindMember gives for this name, because ids are positions in
  // FMembers; with a duplicate name, FindMember only ever finds the first entry.
  int AddProperty(const std::string& Name, TScriptValue Value = {}) {
    FMembers.push_back({Name, TMemberKind::Property, std::move(Value), {}});
    return static_cast<int>(FMembers.size()) - 1;
  }
  void AddMethod(const std::string& Name, TMethod Method) {
    FMembers.push_back({Name, TMemberKind::Method, {}, std::move(Method)});
  }
  // Throws when the name is unknown, because -1 is out of range for at(), and also throws while
  // FailLookups is set.
  TScriptValue& Value(const std::string& Name) { return FMembers.at(FindMember(Name)).Value; }

  // A linear scan where the first match wins; -1 means unknown, which the host reports as the
  // TypeError tested in HostObjectDecidesHowNamesMatch.
  int FindMember(const std::string& Name) override {
    if (FailLookups)
      throw std::runtime_error("lookup failed");
    for (std::size_t K = 0; K < FMembers.size(); ++K)
      if (Same(FMembers[K].Name, Name))
        return static_cast<int>(K);
    return -1;
  }
  TMemberKind MemberKind(int Id) override { return FMembers.at(Id).Kind; }
  TScriptValue GetProperty(int Id) override { return FMembers.at(Id).Value; }
  void SetProperty(int Id, const TScriptValue& Value) override { FMembers.at(Id).Value = Value; }
  TScriptValue CallMethod(int Id, const std::vector<TScriptValue>& Args) override {
    LastArgs = Args;
    return FMembers.at(Id).Method(Args);
  }

private:
  struct TMember {
    std::string Name;
    TMemberKind Kind;
    TScriptValue Value;
    TMethod Method;
  };
  std::vector<TMember> FMembers;

  bool Same(const std::string& A, const std::string& B) const {
    if (!CaseInsensitive)
      return A == B;
    return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                      [](char X, char Y) { return std::tolower(X) == std::tolower(Y); });
  }
};

class ScriptHostTest : public ::testing::Test {
protected:
  TScriptHost Host;
  TFakeObject X;

  // "Self" holds a pointer to X itself, so reading A.Self lets tests check that one host pointer
  // maps to one proxy.
  void SetUp() override {
    X.AddProperty("Value", TScriptValue::Number(1));
    X.AddProperty("Name", TScriptValue::String("x"));
    X.AddProperty("Self", TScriptValue::Object(&X));
    X.AddMethod("Echo", [](const std::vector<TScriptValue>& Args) {
      return Args.empty() ? TScriptValue() : Args[0];
    });
    X.AddMethod("Fail", [](const std::vector<TScriptValue>&) -> TScriptValue {
      throw std::runtime_error("boom");
    });
    Host.AddObject("A", &X);
  }

  // Uses EXPECT rather than ASSERT, so a wrong kind is recorded with the expression and the test
  // still goes on.
  double Number(const std::string& Expression) {
    const TScriptValue Value = Host.Eval(Expression);
    EXPECT_EQ(Value.Kind(), TKind::Number) << Expression;
    return Value.AsNumber();
  }
  std::string Text(const std::string& Expression) {
    const TScriptValue Value = Host.Eval(Expression);
    EXPECT_EQ(Value.Kind(), TKind::String) << Expression;
    return Value.AsString();
  }
  bool Truth(const std::string& Expression) {
    const TScriptValue Value = Host.Eval(Expression);
    EXPECT_EQ(Value.Kind(), TKind::Boolean) << Expression;
    return Value.AsBoolean();
  }
  // When nothing throws, the failure is recorded and an empty error is returned so the caller's
  // checks can still run.
  EScriptError ErrorOf(const std::string& Expression) {
    try {
      Host.Eval(Expression);
    } catch (const EScriptError& E) {
      return E;
    }
    ADD_FAILURE() << "no error from " << Expression;
    return EScriptError("");
  }
};

} // namespace

TEST_F(ScriptHostTest, CodeRunsAtGlobalScopeAndEvalAnswersTheCompletionValue) {
  EXPECT_EQ(Number("1+2"), 3);
  // Globals persist between Eval calls, so the next line still sees x.
  EXPECT_EQ(Number("var x=1; x+1"), 2);
  EXPECT_EQ(Number("x"), 1);
  EXPECT_EQ(Number("if (x) { 3 } else { 4 }"), 3);
  Host.AddCode("var a = 5;\nfunction f(n) { return n * a; }");
  EXPECT_EQ(Number("f(2)"), 10);
  EXPECT_EQ(Number("undeclared = 4; undeclared"), 4); // not strict
  EXPECT_EQ(Host.Eval("null").Kind(), TKind::Null);
  EXPECT_EQ(Host.Eval("").Kind(), TKind::Undefined);
  EXPECT_EQ(Text("'a' + 'b'"), "ab");
  EXPECT_TRUE(Truth("typeof Duktape == 'undefined'"));
}

TEST_F(ScriptHostTest, ErrorsCarryMessageLineAndSourceLine) {
  try {
    Host.AddCode("var ok = 1;\nvar fine = 2;\nvar = broken;\n");
    FAIL();
  } catch (const EScriptError& E) {
    EXPECT_NE(std::string(E.what()).find("SyntaxError"), std::string::npos) << E.what();
    EXPECT_EQ(E.Line(), 3);
    EXPECT_EQ(E.SourceLine(), "var = broken;");
  }
  EScriptError Runtime = ErrorOf("1;\r\n\r\nmissing.member");
  EXPECT_NE(std::string(Runtime.what()).find("ReferenceError"), std::string::npos);
  EXPECT_EQ(Runtime.Line(), 3);
  EXPECT_EQ(Runtime.SourceLine(), "missing.member");

  // A failure inside a function blames the line of the code that defined it.
  Host.AddCode("function outer() {\n  return inner();\n}\nfunction inner() {\n  return nope.x;\n}");
  EScriptError Nested = ErrorOf("outer()");
  EXPECT_EQ(Nested.Line(), 5);
  EXPECT_EQ(Nested.SourceLine(), "  return nope.x;");

  EScriptError Thrown = ErrorOf("throw 'plain text'");
  EXPECT_STREQ(Thrown.what(), "plain text");
  // A thrown string becomes the message unchanged, with no error name, and no line is recorded
  // (0).
  EXPECT_EQ(Thrown.Line(), 0);
  // ok is undefined, so the failed AddCode left none of its declarations behind.
  EXPECT_EQ(Number("typeof ok == 'undefined' ? 3 : 0"), 3); // the broken code did not run
}

// A compile-only check finds syntax errors with their lines and runs nothing: neither the
// code's statements nor its declarations reach the globals, and runtime faults pass unseen.
TEST_F(ScriptHostTest, CompileFindsSyntaxErrorsWithoutRunningTheCode) {
  // The second argument is false for statement code and true for an expression, as the expression
  // cases further down show.
  Host.Compile("var compiled = 1;\nfunction Declared() { return nope.x; }\nA.Fail();", false);
  EXPECT_TRUE(Truth("typeof compiled == 'undefined' && typeof Declared == 'undefined'"));
  // A name that does not exist is only a runtime fault, so compiling it does not throw.
  Host.Compile("missing.member + 1", true);
  try {
    Host.Compile("function f() {\n  return 1;\n}\nfunction g( {\n}", false);
    FAIL();
  } catch (const EScriptError& E) {
    EXPECT_NE(std::string(E.what()).find("SyntaxError"), std::string::npos) << E.what();
    EXPECT_EQ(E.Line(), 4);
    EXPECT_EQ(E.SourceLine(), "function g( {");
  }
  // As an expression a bare statement list compiles; an unclosed call does not.
  Host.Compile("var t = 1; t + 1", true);
  EXPECT_THROW(Host.Compile("Open(\"x\"", true), EScriptError);
  EXPECT_EQ(Number("1+2"), 3) << "the engine goes on as before";
}

// Code nested a million levels deep (brackets, arrays, functions calling themselves) fails with
// an error instead of exhausting the stack, and the engine goes on.
TEST_F(ScriptHostTest, DeepNestingAndRecursionAreErrors) {
  constexpr size_t CDeep = 1000000;
  EXPECT_THROW(Host.Eval(std::string(CDeep, '(') + "1" + std::string(CDeep, ')')), EScriptError);
  EXPECT_THROW(Host.Eval(std::string(CDeep, '[') + std::string(CDeep, ']')), EScriptError);
  EXPECT_THROW(Host.Compile(std::string(CDeep, '{'), false), EScriptError);
  // Not a tail call, which the engine runs without a stack.
  EXPECT_THROW(Host.Eval("function down(n) { return 1 + down(n + 1); } down(0)"), EScriptError);
  // 100000 nested arrays make JSON.stringify recurse past the limit.
  EXPECT_THROW(Host.Eval("var a = []; for (var i = 0; i < 100000; ++i) a = [a]; JSON.stringify(a)"),
               EScriptError);
  EXPECT_EQ(Number("1+2"), 3);
}

TEST_F(ScriptHostTest, OneProxyPerHostObject) {
  EXPECT_TRUE(Truth("A === A.Self"));
  Host.AddObject("B", &X);
  // B names the same pointer, so it gets the same proxy, not a second one.
  EXPECT_TRUE(Truth("A === B"));
  EXPECT_TRUE(Truth("A.Echo(B) === A"));
  // The method's function object is also reused, so two reads give the identical function.
  EXPECT_TRUE(Truth("A.Echo === B.Echo"));
  const TScriptValue Back = Host.Eval("A.Self");
  EXPECT_EQ(Back.Kind(), TKind::HostObject);
  EXPECT_EQ(Back.AsObject(), &X);
  EXPECT_EQ(Text("'' + A"), "[object Object]"); // conversions fall back to the defaults
}

TEST_F(ScriptHostTest, HostObjectDecidesHowNamesMatch) {
  EXPECT_THROW(Host.Eval("A.value"), EScriptError);
  EXPECT_TRUE(Truth("'Value' in A"));
  EXPECT_FALSE(Truth("'value' in A"));
  X.CaseInsensitive = true;
  EXPECT_EQ(Number("A.value"), 1);
  EXPECT_TRUE(Truth("A.echo === A.Echo"));
  EScriptError Unknown = ErrorOf("A.Nothing");
  // The unknown name comes at the end of this exact message.
  EXPECT_STREQ(Unknown.what(),
               "TypeError: Object doesn't support this property or method: Nothing");
}

TEST_F(ScriptHostTest, PropertiesReadAndWriteThroughTheHost) {
  // Writes go through SetProperty, so the values show up in X right away.
  Host.Eval("A.Value = A.Value + 41; A.Name = 'new'");
  EXPECT_EQ(X.Value("Value").AsNumber(), 42);
  EXPECT_EQ(X.Value("Name").AsString(), "new");
  X.Value("Value") = TScriptValue::Boolean(true);
  EXPECT_TRUE(Truth("A.Value"));

  // A script array stored in a property comes back as the same array.
  EXPECT_TRUE(Truth("var list = [1, 2]; A.Value = list; A.Value === list"));
  EXPECT_EQ(X.Value("Value").Kind(), TKind::ScriptObject);
  EXPECT_EQ(Host.Length(X.Value("Value")), 2);

  EXPECT_NE(std::string(ErrorOf("A.Echo = 1").what()).find("Cannot assign to a method: Echo"),
            std::string::npos);
  EXPECT_THROW(Host.Eval("A.Unknown = 1"), EScriptError);
}

TEST_F(ScriptHostTest, MethodsReceiveEveryKindOfArgument) {
  EXPECT_EQ(Host.Eval("A.Echo()").Kind(), TKind::Undefined);
  EXPECT_TRUE(X.LastArgs.empty());
  // Eight arguments, checked in the same order as the Kinds table; a function arrives as a
  // ScriptObject like an array.
  Host.Eval("A.Echo(1.5, 'two', true, null, undefined, [3], A, function () {})");
  const std::vector<TKind> Kinds{TKind::Number,     TKind::String,      TKind::Boolean,
                                 TKind::Null,       TKind::Undefined,   TKind::ScriptObject,
                                 TKind::HostObject, TKind::ScriptObject};
  ASSERT_EQ(X.LastArgs.size(), Kinds.size());
  for (std::size_t K = 0; K < Kinds.size(); ++K)
    EXPECT_EQ(X.LastArgs[K].Kind(), Kinds[K]) << K;
  EXPECT_EQ(X.LastArgs[0].AsNumber(), 1.5);
  EXPECT_EQ(X.LastArgs[1].AsString(), "two");
  EXPECT_TRUE(X.LastArgs[2].AsBoolean());
  EXPECT_EQ(X.LastArgs[6].AsObject(), &X);
  EXPECT_EQ(Host.ToText(X.LastArgs[5]), "3");
  // A method read off the proxy still reaches X when called on its own.
  EXPECT_TRUE(Truth("var f = A.Echo; f(7) === 7"));
}

TEST_F(ScriptHostTest, ForgottenObjectsFailEveryAccess) {
  Host.Eval("var kept = A; var method = A.Echo;");
  Host.ForgetObject(&X);
  for (const char* Access :
       {"kept.Value", "kept.Value = 1", "'Value' in kept", "method(1)", "kept.Echo(1)", "kept"}) {
    EScriptError E = ErrorOf(Access);
    EXPECT_NE(std::string(E.what()).find("no longer exists"), std::string::npos) << Access;
  }
  // The same address may hold a new object: it gets a new proxy.
  Host.AddObject("Again", &X);
  EXPECT_FALSE(Truth("Again === kept"));
  EXPECT_EQ(Number("Again.Value"), 1);
}

TEST_F(ScriptHostTest, HostExceptionsBecomeScriptErrors) {
  EScriptError E = ErrorOf("1;\nA.Fail()");
  EXPECT_STREQ(E.what(), "Error: boom");
  EXPECT_EQ(E.Line(), 2);
  EXPECT_EQ(E.SourceLine(), "A.Fail()");
  EXPECT_EQ(Text("try { A.Fail(); } catch (e) { e.message }"), "boom");
  X.FailLookups = true;
  EXPECT_STREQ(ErrorOf("A.Value").what(), "Error: lookup failed");
  X.FailLookups = false;
  EXPECT_EQ(Number("A.Value"), 1);
}

TEST_F(ScriptHostTest, ResetDropsGlobalsButKeepsHeldObjects) {
  Host.AddCode("var g = 1; function f() { return g; }");
  // A value returned by Eval is held by the host and outlives the Reset below.
  const TScriptValue List = Host.Eval("[1, 'two', [3, 4], {length: '5'}]");
  Host.Reset();
  // Reset also drops added objects, so A is gone until it is added again.
  EXPECT_EQ(Text("typeof g + typeof f + typeof A"), "undefinedundefinedundefined");
  ASSERT_TRUE(Host.HasLength(List));
  EXPECT_EQ(Host.Length(List), 4);
  EXPECT_EQ(Host.Element(List, 1).AsString(), "two");
  EXPECT_EQ(Host.ToText(List), "1,two,3,4,[object Object]");
  const TScriptValue Inner = Host.Element(List, 2);
  EXPECT_EQ(Host.Length(Inner), 2);
  // The length property '5' is a string and is converted to the number 5.
  EXPECT_EQ(Host.Length(Host.Element(List, 3)), 5);
  EXPECT_EQ(Host.Element(List, 9).Kind(), TKind::Undefined);
  EXPECT_FALSE(Host.HasLength(Host.Eval("({})")));
  EXPECT_FALSE(Host.HasLength(TScriptValue::String("abc")));
  // HasLength answers false for a string or a plain object, but Length on a number throws.
  EXPECT_THROW(Host.Length(TScriptValue::Number(1)), EScriptError);

  // Not from inside a running script.
  X.AddMethod("Reset", [this](const std::vector<TScriptValue>&) {
    Host.Reset();
    return TScriptValue();
  });
  // A is added again because the Reset above removed it.
  Host.AddObject("A", &X);
  EXPECT_THROW(Host.Eval("A.Reset()"), EScriptError);
}

TEST_F(ScriptHostTest, HeldObjectsAreReleasedWithTheirLastValue) {
  EXPECT_EQ(Host.HeldObjectCount(), 0u);
  TScriptValue First = Host.Eval("[1]");
  TScriptValue Copy = First;
  EXPECT_EQ(Host.HeldObjectCount(), 1u);
  // Copies share one hold: the count stays 1 until the last copy is released.
  First = TScriptValue();
  EXPECT_EQ(Host.HeldObjectCount(), 1u);
  // Releasing the last copy on another thread still lowers the count to 0.
  std::thread([Released = std::move(Copy)]() mutable { Released = TScriptValue(); }).join();
  EXPECT_EQ(Host.HeldObjectCount(), 0u);

  // A value may outlive its host.
  TScriptValue Orphan;
  {
    TScriptHost Other;
    Orphan = Other.Eval("[2]");
    // Orphan outlives Other, and a value from another host is refused with an error.
    EXPECT_THROW(Host.ToText(Orphan), EScriptError); // not this host's
  }
}

TEST_F(ScriptHostTest, MathRandomDrawsFromTheInstalledSource) {
  const double R = Number("Math.random()");
  EXPECT_TRUE(R >= 0 && R < 1);
  double Next = 0;
  // Each draw adds 0.125: the first two give 0.125 and 0.25, which sum to 0.375.
  Host.SetRandomSource([&Next] { return Next += 0.125; });
  EXPECT_EQ(Number("Math.random() + Math.random()"), 0.375);
  Host.Reset();
  // The source survives Reset, and the third draw gives 0.375.
  EXPECT_EQ(Number("Math.random()"), 0.375);
  Host.SetRandomSource([]() -> double { throw std::runtime_error("no numbers"); });
  // The host's exception arrives as an Error with its message.
  EXPECT_STREQ(ErrorOf("Math.random()").what(), "Error: no numbers");
}

TEST_F(ScriptHostTest, TextOutsideTheBasicPlaneRoundTrips) {
  const std::string Smile = "\xF0\x9F\x98\x80"; // U+1F600
  X.Value("Name") = TScriptValue::String("a" + Smile);
  // The four-byte sequence becomes two UTF-16 units, so "a" plus the emoji has length 3.
  EXPECT_EQ(Number("A.Name.length"), 3);
  EXPECT_EQ(Number("A.Name.charCodeAt(1)"), 0xD83D);
  EXPECT_TRUE(Truth("A.Name === 'a\\uD83D\\uDE00'"));
  EXPECT_EQ(Text("'\\uD83D\\uDE00'"), Smile);
  // UTF-8 written directly in the source text is decoded the same way, giving length 2.
  EXPECT_EQ(Number("'" + Smile + "'.length"), 2);
  Host.Eval("A.Name = A.Name.substring(1) + '\\u00e9'");
  // substring(1) drops "a", and é is written back as the two bytes C3 A9.
  EXPECT_EQ(X.Value("Name").AsString(), Smile + "\xC3\xA9");
  // A surrogate without its pair is written as U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(Text("'\\uD800x'"), "\xEF\xBF\xBDx"); // a lone surrogate
  X.Value("Name") = TScriptValue::String("\xFF"); // malformed
  // An invalid byte in a host string is read as U+FFFD.
  EXPECT_EQ(Number("A.Name.charCodeAt(0)"), 0xFFFD);
  Host.AddObject(Smile, &X);
  // The global name given in UTF-8 is reachable by its UTF-16 escape.
  EXPECT_TRUE(Truth("this['\\uD83D\\uDE00'] === A"));
}

TEST_F(ScriptHostTest, BrokenScriptsFailCleanly) {
  EXPECT_THROW(Host.Eval("function r() { r(); } r()"), EScriptError);
  EXPECT_THROW(Host.Eval("throw A"), EScriptError);
  EXPECT_EQ(Host.Eval("Object.create(A)").Kind(), TKind::ScriptObject); // inherits, is not A
  EXPECT_EQ(Text("JSON.stringify({a: A.Value})"), "{\"a\":1}");
  std::string Result;
  // Evaluating on a thread other than the creating one throws an error whose message mentions
  // "thread".
  std::thread([&] {
    try {
      Host.Eval("1");
    } catch (const EScriptError& E) {
      Result = E.what();
    }
  }).join();
  EXPECT_NE(Result.find("thread"), std::string::npos);

  // The constructor is given 4 << 20 (4194304). Twenty doublings of 8 characters would build 8 *
  // 2^20 characters, and that fails; the next Eval still works.
  TScriptHost Small(4 << 20);
  EXPECT_THROW(Small.Eval("var s = 'xxxxxxxx'; s += s; s += s; s += s; s += s; s += s; s += s; "
                          "s += s; s += s; s += s; s += s; s += s; s += s; s += s; s += s; "
                          "s += s; s += s; s += s; s += s; s += s; s += s; s.length"),
               EScriptError);
  EXPECT_EQ(Small.Eval("1 + 1").AsNumber(), 2);
}
