/*
 * Tests a script processor that evaluates expressions and code, lets scripts reach native objects
 * either as globals or through the case-insensitive "O" lookup, and converts property and method
 * values between script and native types. Eval reports script errors through a static reporter
 * instead of throwing; AddCode throws on bad code. TParrot publishes its members through Publish
 * so scripts can see them. The fixture's SetUp points the reporter at Errors and builds a fresh
 * processor and two parrots with set IDs and word counts. TearDown destroys the processor before
 * removing the reporter. Other threads' calls are handed over and run only when the owning thread
 * serves them.
 */
#include "app/UGApplication.h"
#include "base/UGRandom.h"
#include "object/UGClassBuilder.h"
#include "objects/UGameObject.h"
#include "script/UDynProperties.h"
#include "script/UObjectWrapper.h"
#include "script/UScriptObjects.h"
#include "script/UScriptProcessor.h"
#include "xml/UGXMLNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

enum TMood { mdCalm, mdHappy, mdAngry };

} // namespace

G_DECLARE_ENUM(TMood);
// Names are listed in declaration order, so the script value 1 and the name "mdHappy" both set the
// same member, as the Mood test checks.
G_ENUM_INFO(TMood, "mdCalm", "mdHappy", "mdAngry")

namespace {

// A small object model for scripts.
class TParrot : public TGameObject {
  G_CLASS(TParrot, TGameObject)
  explicit TParrot(TGObject* AOwner = nullptr)
      : TGameObject(AOwner) {}

  int32_t Words() const { return FWords; }
  void SetWords(int32_t V) { FWords = V; }
  TMood Mood() const { return FMood; }
  void SetMood(TMood V) { FMood = V; }
  TParrot* Friend() const { return FFriend; }
  void SetFriend(TParrot* V) { FFriend = V; }
  // Published with a getter only, so a script assignment to Weight is reported as an error rather
  // than ignored.
  float Weight() const { return 1.25f; }
  // Caption is not listed in Publish, so a script reading O.Polly.Caption does not get this text;
  // the test expects an empty string.
  std::string Caption() const { return "parrot caption"; } // hides the parent's on purpose

  // Times at or below zero gives an empty string, which is what a script gets when it passes only
  // the text and the missing arguments become 0 and false.
  std::string Say(const std::string& Text, int32_t Times, bool Loud) {
    std::string Out;
    for (int I = 0; I < Times; ++I) {
      Out += Loud ? UpperText(Text) : Text;
    }
    return Out;
  }
  // A null Other still sets FFriend, clearing it, and returns -1 in place of a word count.
  int32_t Befriend(TParrot* Other) {
    FFriend = Other;
    return Other ? Other->Words() : -1;
  }
  double Half(double V) { return V / 2; }
  // The thrown error becomes a reported script error under Eval, or an exception a script
  // try/catch can take.
  int32_t Fail() { throw Error("parrot refused"); }
  std::string GetStrAttr(const std::string& Name) const { return "own:" + Name; }

  // The names given here are the only members scripts can use, and they are matched
  // case-sensitively, so "words" does not find Words.
  static void Publish(TGClassBuilder<TParrot>& B) {
    B.Property("Words", &TParrot::Words, &TParrot::SetWords)
        .Property("Mood", &TParrot::Mood, &TParrot::SetMood)
        .Property("Friend", &TParrot::Friend, &TParrot::SetFriend)
        .Property("Weight", &TParrot::Weight)
        .Method("Say", &TParrot::Say)
        .Method("Befriend", &TParrot::Befriend)
        .Method("Half", &TParrot::Half)
        .Method("Fail", &TParrot::Fail)
        .Method("GetStrAttr", &TParrot::GetStrAttr);
  }

  int32_t FWords = 0;
  TMood FMood = mdCalm;
  TParrot* FFriend = nullptr;

private:
  // Each char goes through unsigned char before toupper, because passing a negative char value to
  // toupper is undefined.
  static std::string UpperText(std::string S) {
    for (char& C : S) {
      C = static_cast<char>(toupper(static_cast<unsigned char>(C)));
    }
    return S;
  }
};
G_IMPLEMENT_CLASS(TParrot)

class ScriptProcessorTest : public ::testing::Test {
protected:
  void SetUp() override {
    Errors.clear();
    // The lambda captures this, so it must be replaced or cleared before the fixture is destroyed;
    // TearDown does that.
    TScriptProcessor::SetErrorReporter(
        [this](const std::string&, const std::string& Text) { Errors.push_back(Text); });
    Processor.reset(New<TScriptProcessor>(nullptr));
    Polly.reset(new TParrot());
    Polly->SetID("Polly");
    Polly->FWords = 12;
    Rio.reset(new TParrot());
    Rio->SetID("Rio");
    Rio->FWords = 3;
  }
  void TearDown() override {
    Processor.reset();
    // The processor is destroyed first, while the reporter still points at a live Errors vector,
    // and only then is the reporter cleared.
    TScriptProcessor::SetErrorReporter(nullptr);
  }

  // A failed evaluation leaves R empty, so callers test IsEmpty and read Errors for the message.
  TGVariant Eval(const std::string& Expression) {
    TGVariant R;
    Processor->Eval(Expression, R);
    return R;
  }

  std::vector<std::string> Errors;
  TGObjectPtr<TScriptProcessor> Processor;
  TGObjectPtr<TParrot> Polly;
  TGObjectPtr<TParrot> Rio;
};

} // namespace

TEST_F(ScriptProcessorTest, EvaluatesCodeAndReportsErrorsWithoutRaising) {
  EXPECT_TRUE(Eval("").IsEmpty());
  EXPECT_EQ(Eval("1+2").ToInteger(), 3);
  EXPECT_EQ(Eval("1+2").VType(), varInteger);
  EXPECT_EQ(Eval("0.5").VType(), varDouble);
  // 4294967296 is 2^32, one past the largest 32-bit unsigned value, so it cannot be an integer and
  // comes back as a double.
  EXPECT_EQ(Eval("4294967296").VType(), varDouble);
  EXPECT_EQ(Eval("'x'").VType(), varOleStr);
  EXPECT_EQ(Eval("true").VType(), varBoolean);
  Processor->AddCode("function twice(x) { return x * 2; } var base = 20;");
  EXPECT_EQ(Eval("twice(base)").ToInteger(), 40);
  EXPECT_TRUE(Eval("nosuchfunction()").IsEmpty());
  ASSERT_EQ(Errors.size(), 1u);
  // rfind with start 0 only matches at position 0, so this checks that the message begins with the
  // given header.
  EXPECT_EQ(Errors[0].rfind("Expression: nosuchfunction()\r\nException class: EScriptError\r\n"
                            "Message: ",
                            0),
            0u);
  // Unlike Eval, AddCode raises on code that does not parse.
  EXPECT_THROW(Processor->AddCode("function ("), EGException);
}

// An error names the innermost source its script came from, an object's event in a location,
// and nothing once the sources are gone.
TEST_F(ScriptProcessorTest, AnErrorNamesWhereItsScriptComesFrom) {
  {
    TScriptSource Outer("OnActivate of Harbour.loc");
    {
      TScriptSource Inner("OnPick of Bottle in Harbour.loc");
      // Sources nest: only the innermost live source is named, and after both scopes end the third
      // error names none.
      Eval("nosuchfunction()");
    }
    Eval("alsomissing()");
  }
  Eval("third()");
  ASSERT_EQ(Errors.size(), 3u);
  EXPECT_NE(Errors[0].find("\r\nIn: OnPick of Bottle in Harbour.loc"), std::string::npos)
      << Errors[0];
  EXPECT_NE(Errors[1].find("\r\nIn: OnActivate of Harbour.loc"), std::string::npos) << Errors[1];
  EXPECT_EQ(Errors[2].find("In: "), std::string::npos) << Errors[2];
}

TEST_F(ScriptProcessorTest, WrappersKeepIdentityAndMemberOrder) {
  // The false flag makes the object reachable only as O.Polly; true also makes it a script global,
  // as Bird shows.
  Processor->AddObject("Polly", Polly.get(), false, nullptr);
  Processor->AddObject("Rio", Rio.get(), false, nullptr);
  Processor->AddObject("Bird", Polly.get(), true, nullptr);
  EXPECT_TRUE(Eval("O.Polly == O.polly").ToBoolean()); // names in "O" ignore case
  EXPECT_TRUE(Eval("O.Polly === O.POLLY").ToBoolean());
  EXPECT_FALSE(Eval("O.Polly == O.Rio").ToBoolean());
  // Unknown names all resolve to one placeholder whose ID reads "UndefinedObject", so comparing
  // two unknown names gives true and no error.
  EXPECT_TRUE(Eval("O.NoSuchObject == O.UndefinedObject").ToBoolean());
  EXPECT_EQ(Eval("O.NoSuchObject.ID").ToString(), "UndefinedObject");
  EXPECT_TRUE(Errors.empty());
  // Properties first: the subclass's own method wins over the parent's of the same name.
  EXPECT_EQ(Eval("O.Polly.GetStrAttr('x')").ToString(), "own:x");
  EXPECT_EQ(Eval("O.Polly.Caption").ToString(), "");
  // Member names are case-sensitive.
  EXPECT_TRUE(Eval("O.Polly.words").IsEmpty());
  // The lowercase member read is the only error so far; the lookups through O and the failed
  // comparisons raised none.
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Eval("Bird.Words").ToInteger(), 12);
  // Registering a global twice re-points the wrapper it already has.
  TObjectWrapper* Before = Processor->AddObject("Bird", Rio.get(), true, nullptr);
  // The second call returns the same wrapper pointer, and Bird.Words now reads Rio's 3 instead of
  // Polly's 12.
  EXPECT_EQ(Processor->AddObject("Bird", Rio.get(), true, nullptr), Before);
  EXPECT_EQ(Eval("Bird.Words").ToInteger(), 3);
  // "polly" clashes with "Polly" because names in O ignore case.
  EXPECT_THROW(Processor->AddObject("polly", Rio.get(), false, nullptr), EGException);
}

TEST_F(ScriptProcessorTest, ReadingThroughOMarksObjectsChanged) {
  Processor->AddObject("Polly", Polly.get(), false, nullptr);
  EXPECT_FALSE(Polly->Changed());
  Eval("O.Polly");
  EXPECT_TRUE(Polly->Changed());
}

TEST_F(ScriptProcessorTest, PropertiesConvertAndCheckTheirKinds) {
  Processor->AddObject("Polly", Polly.get(), true, nullptr);
  Processor->AddObject("Rio", Rio.get(), true, nullptr);
  // The string '41' converts to 41, 2.5 truncates to 2, and true converts to -1.
  Eval("Polly.Words = '41'");
  EXPECT_EQ(Polly->FWords, 41);
  Eval("Polly.Words = 2.5");
  EXPECT_EQ(Polly->FWords, 2);
  Eval("Polly.Words = true");
  EXPECT_EQ(Polly->FWords, -1);
  Eval("Polly.Mood = 'mdAngry'");
  EXPECT_EQ(Polly->FMood, mdAngry);
  Eval("Polly.Mood = 1");
  EXPECT_EQ(Polly->FMood, mdHappy);
  EXPECT_EQ(Eval("Polly.Mood").ToInteger(), 1);
  EXPECT_FLOAT_EQ(Eval("Polly.Weight").ToSingle(), 1.25f);
  EXPECT_TRUE(Errors.empty());
  Eval("Polly.Weight = 3");
  Eval("Polly.Mood = 'mdSleepy'");
  Eval("Polly.Say = 1");
  // The three errors are writing the read-only Weight, an enum name that does not exist, and
  // assigning to the method Say.
  EXPECT_EQ(Errors.size(), 3u);

  Eval("Polly.Friend = Rio");
  EXPECT_EQ(Polly->FFriend, Rio.get());
  EXPECT_TRUE(Eval("Polly.Friend == Rio").ToBoolean());
  EXPECT_EQ(Eval("Polly.Friend.Words").ToInteger(), 3);
  // The processor itself is registered as an object of another class, so assigning it to Friend is
  // refused, FFriend keeps Rio, and one more error is reported.
  Processor->AddObject("Stranger", Processor.get(), true, nullptr);
  Eval("Polly.Friend = Stranger");
  EXPECT_EQ(Polly->FFriend, Rio.get());
  EXPECT_EQ(Errors.size(), 4u);
  Eval("Polly.Friend = null");
  EXPECT_EQ(Polly->FFriend, nullptr);
  EXPECT_TRUE(Eval("Polly.Friend === null").ToBoolean());
}

TEST_F(ScriptProcessorTest, MethodCallsConvertArguments) {
  Processor->AddObject("Polly", Polly.get(), true, nullptr);
  Processor->AddObject("Rio", Rio.get(), true, nullptr);
  EXPECT_EQ(Eval("Polly.Say('ab', 2, true)").ToString(), "ABAB");
  EXPECT_EQ(Eval("Polly.Say('ab', '3', false)").ToString(), "ababab");
  // Times and Loud arrive as 0 and false, so Say returns an empty string.
  EXPECT_EQ(Eval("Polly.Say('ab')").ToString(), ""); // undefined: 0 and false
  EXPECT_DOUBLE_EQ(Eval("Polly.Half(5)").ToDouble(), 2.5);
  EXPECT_EQ(Eval("Polly.Befriend(Rio)").ToInteger(), 3);
  EXPECT_EQ(Polly->FFriend, Rio.get());
  EXPECT_TRUE(Errors.empty());

  Eval("Polly.Say(null, 1, true)");
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("Type mismatch in parameter 1 for method Say"), std::string::npos);
  // An object of the wrong class is a type mismatch, not a silent success.
  Processor->AddObject("Stranger", Processor.get(), true, nullptr);
  Polly->FFriend = nullptr;
  Eval("Polly.Befriend(Stranger)");
  EXPECT_EQ(Polly->FFriend, nullptr);
  EXPECT_NE(Errors.back().find("Type mismatch in parameter 1 for method Befriend"),
            std::string::npos);
  // An array cannot convert to a parrot, giving the third error.
  Eval("Polly.Befriend([1])");
  EXPECT_EQ(Errors.size(), 3u);
  Eval("Polly.Fail()");
  EXPECT_NE(Errors.back().find("parrot refused"), std::string::npos);
  EXPECT_EQ(Eval("try { Polly.Fail() } catch (e) { 'caught' }").ToString(), "caught");
}

TEST_F(ScriptProcessorTest, FreedObjectsGiveScriptErrors) {
  Processor->AddObject("Rio", Rio.get(), true, nullptr);
  Eval("var kept = Rio;");
  // The script variable still holds a wrapper, but reading through it reports that the object no
  // longer exists; the processor keeps working afterwards.
  Rio.reset();
  EXPECT_TRUE(Eval("kept.Words").IsEmpty());
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("no longer exists"), std::string::npos);
  EXPECT_EQ(Eval("1").ToInteger(), 1);
}

TEST_F(ScriptProcessorTest, MetaPropertiesAndArrays) {
  TDynProperties* Props = new TDynProperties();
  Props->AddProperty("Counter", TGVariant(int32_t{5}));
  Props->AddProperty("Label", TGVariant("text"));
  Props->AddProperty("Items", TGVariant());
  Processor->AddObject("Harbour", Polly.get(), true, Props);
  // Meta property names ignore case, so "counter" reads Counter's 5.
  EXPECT_EQ(Eval("Harbour.counter + 1").ToInteger(), 6);
  Eval("Harbour.Label = 7");
  EXPECT_EQ(Props->GetProp("Label").ToInteger(), 7);
  Eval("Harbour.Items = [1, 'two', [3, true], \"q\\\"x\"]");
  TGVariant Items = Props->GetProp("Items");
  ASSERT_EQ(Items.VType(), varDispatch);
  EXPECT_EQ(TJSArrayWrapper(Items).GetLength(), 4);
  EXPECT_EQ(TJSArrayWrapper(Items).Item(1).ToString(), "two");
  EXPECT_TRUE(Eval("Harbour.Items === Harbour.Items").ToBoolean());
  EXPECT_TRUE(Errors.empty());
  // An object literal cannot be stored in a meta property, and the error says so.
  Eval("Harbour.Items = {a: 1}");
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("Not implemented"), std::string::npos);

  // Saved arrays reload as equal arrays, strings included.
  TGObjectPtr<TGXMLNode> Saved(Props->SaveToXML(nullptr));
  TGObjectPtr<TDynProperties> Loaded(new TDynProperties());
  Loaded->LoadFromXML(Saved.get());
  TGVariant Back = Loaded->GetProp("Items");
  ASSERT_EQ(Back.VType(), varDispatch);
  // The text lists the top-level items without outer brackets, with strings quoted and inner
  // quotes escaped, and nested arrays in brackets.
  EXPECT_EQ(Back.ToString(), "1,\"two\",[3,true],\"q\\\"x\"");
  // Arrays survive a reset of the engine.
  Processor->Clear();
  EXPECT_EQ(TJSArrayWrapper(Back).GetLength(), 4);
  EXPECT_EQ(TJSArrayWrapper(Items).Item(0).ToInteger(), 1);
}

TEST_F(ScriptProcessorTest, ClearDropsCodeAndObjects) {
  Processor->AddObject("Polly", Polly.get(), true, nullptr);
  Processor->AddObject("Rio", Rio.get(), false, nullptr);
  Processor->AddCode("var leftover = 1;");
  Processor->Clear();
  EXPECT_TRUE(Eval("typeof leftover").ToString() == "undefined");
  EXPECT_TRUE(Eval("typeof Polly").ToString() == "undefined");
  EXPECT_TRUE(Eval("O.Rio == O.UndefinedObject").ToBoolean());
  EXPECT_EQ(Processor->Wrappers()->GetCount(), 0);
}

TEST_F(ScriptProcessorTest, MathRandomUsesTheProgramsGenerator) {
  // Reseeding the program's generator with the same value makes Math.random repeat, so scripts
  // draw from that generator.
  GlobalRandom().SetSeed(77);
  double A = Eval("Math.random()").ToDouble();
  GlobalRandom().SetSeed(77);
  EXPECT_DOUBLE_EQ(Eval("Math.random()").ToDouble(), A);
}

TEST_F(ScriptProcessorTest, OtherThreadsHandTheirCallsOver) {
  Processor->AddObject("Polly", Polly.get(), true, nullptr);
  TGVariant FromWorker;
  std::atomic<bool> Raised = false; // read by this thread while the worker runs
  std::thread Worker([&] {
    // This call and the AddCode calls below run only after the main thread serves them through
    // ProcessPendingCommand.
    Processor->Eval("Polly.Words * 2", FromWorker);
    try {
      // AddCode still raises on the worker's own thread, which sets Raised.
      Processor->AddCode("this is not code");
    } catch (const EGException&) {
      Raised = true;
    }
    Processor->AddCode("var fromWorker = 5;");
  });
  // The main thread serves the calls from its loop.
  for (int I = 0; I < 500 && !(Raised && FromWorker.ToInteger() == 24); ++I) {
    Processor->ProcessPendingCommand();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  while (Worker.joinable()) {
    Processor->ProcessPendingCommand();
    // The worker's last call is done once fromWorker exists, so joining then does not block the
    // loop serving it.
    if (Eval("typeof fromWorker").ToString() == "number") {
      Worker.join();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(FromWorker.ToInteger(), 24);
  EXPECT_TRUE(Raised);
  EXPECT_THROW(
      {
        std::thread T([&] {
          try {
            // Clear from another thread raises, which clears Raised, so the block throws and
            // EXPECT_THROW passes; if Clear ran, nothing would throw and the check would fail.
            Processor->Clear();
          } catch (const EGException&) {
            Raised = false;
          }
        });
        T.join();
        if (!Raised) {
          throw Error("refused");
        }
      },
      EGException);
}

TEST(ScriptProcessorLoop, HandedOverCallsAreServedByTheMessageLoop) {
  TGApplication Loop;
  TGObjectPtr<TScriptProcessor> Processor(New<TScriptProcessor>(nullptr));
  TGVariant Result;
  std::atomic<bool> Done{false};
  std::thread Worker([&] {
    Processor->Eval("6 * 7", Result);
    Done = true;
  });
  // The main thread makes no script calls of its own: only its loop serves the worker.
  for (int I = 0; I < 2000 && !Done; ++I) {
    // Each HandleMessage pass can run the worker's queued Eval; the loop stops when Done is set or
    // after about 2000 ms.
    Loop.HandleMessage();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Worker.join();
  EXPECT_EQ(Result.ToInteger(), 42);
}

TEST_F(ScriptProcessorTest, ManyMetaPropertiesAreAllReachable) {
  TDynProperties* Props = new TDynProperties();
  for (int I = 0; I < 300; ++I) {
    Props->AddProperty("P" + std::to_string(I), TGVariant(int32_t{I}));
  }
  Processor->AddObject("Many", Polly.get(), true, Props);
  // 299 plus 256 gives 555, reading both the last of 300 properties and one named in lowercase.
  EXPECT_EQ(Eval("Many.P299 + Many.p256").ToInteger(), 555);
  EXPECT_TRUE(Errors.empty());
}
