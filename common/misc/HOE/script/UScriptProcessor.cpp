/*
 * Keeps one script host and routes adding code, registering objects and evaluating expressions
 * through it. Calls made on the thread that ran AfterConstruction go straight to the host. Calls
 * from any other thread are wrapped in a command object and run by ProcessPendingCommand on that
 * first thread, which the loop hook and every Safe call invoke. Engine objects reach scripts
 * through wrappers: named global ones in FWrappers, the rest as entries of "O". Eval never raises
 * script errors: it formats each one, adding its source file, line and TScriptSource, and passes
 * it to the reporter.
 */
#include "script/UScriptProcessor.h"

#include "app/UGApplication.h"
#include "base/UGDebug.h"
#include "base/UGRandom.h"
#include "base/UGStrUtils.h"
#include "base/UGThread.h"
#include "object/UGClassBuilder.h"
#include "script/UDynProperties.h"
#include "script/UObjectWrapper.h"
#include "script/UScriptObjects.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <thread>

// The first processor constructed sets this, and its Destroy clears it; the array helpers below
// return empty results while it is null.
TScriptProcessor* ScriptProcessor = nullptr;

G_IMPLEMENT_CLASS(TScriptProcessorCommand)
G_IMPLEMENT_CLASS(TAddCodeCommand)
G_IMPLEMENT_CLASS(TAddObjectCommand)
G_IMPLEMENT_CLASS(TEvalCommand)
G_IMPLEMENT_CLASS(TScriptProcessor)

namespace {

TScriptProcessor::TErrorReporter& Reporter() {
  // The reporter is static, so SetErrorReporter replaces it for every processor.
  static TScriptProcessor::TErrorReporter R =
      [](const std::string& Caption, const std::string& Text) { ODS(Caption + "\r\n" + Text); };
  return R;
}

// Wakes threads that wait for a handed-over command.
std::condition_variable& HandOver() {
  // One condition variable serves all waiters; their waits time out every 20 ms, so a missed
  // notify only delays them.
  static std::condition_variable CV;
  return CV;
}

std::string QuoteLiteral(const std::string& S) {
  std::string Out = "\"";
  for (char C : S) {
    switch (C) {
    case '"':
      Out += "\\\"";
      break;
    case '\\':
      Out += "\\\\";
      break;
    case '\n':
      Out += "\\n";
      break;
    case '\r':
      Out += "\\r";
      break;
    case '\t':
      Out += "\\t";
      break;
    default:
      if (static_cast<unsigned char>(C) < 0x20) {
        Out += Format("\\u%.4x", {static_cast<unsigned>(C)});
      } else {
        Out += C;
      }
    }
  }
  return Out + "\"";
}

// Numbers and booleans use the host's text and strings are quoted; objects with a length become
// bracketed element lists; anything else becomes null. Example: [1,"a",[true]] gives
// [1,"a",[true]].
std::string Literal(TScriptHost& Host, const TScriptValue& V, int Depth) {
  switch (V.Kind()) {
  case TScriptValueKind::Number:
  case TScriptValueKind::Boolean:
    return Host.ToText(V);
  case TScriptValueKind::String:
    return QuoteLiteral(V.AsString());
  case TScriptValueKind::ScriptObject:
    // The depth limit ends the recursion on an array that contains itself; levels from 32 on print
    // null.
    if (Depth < 32 && Host.HasLength(V)) {
      std::string Out = "[";
      int N = Host.Length(V);
      for (int I = 0; I < N; ++I) {
        Out += (I ? "," : "") + Literal(Host, Host.Element(V, I), Depth + 1);
      }
      return Out + "]";
    }
    return "null";
  default:
    return "null";
  }
}

} // namespace

// --- Commands ------------------------------------------------------------------------------------

TGVariant TAddCodeCommand::Execute() {
  // The 0 is only a placeholder result, which ExecuteCommand hands back to the waiting thread.
  ScriptProcessor->DoAddCode(FCode);
  return TGVariant(int32_t{0});
}

TGVariant TAddObjectCommand::Execute() {
  ScriptProcessor->DoAddObject(FName, FObject);
  return TGVariant(int32_t{0});
}

// DoEval reports script errors itself, so the waiting thread receives an empty variant rather than
// an exception.
TGVariant TEvalCommand::Execute() {
  return ScriptProcessor->DoEval(FExpression);
}

// --- Script arrays held by the engine ------------------------------------------------------------

std::string TScriptArrayValue::ToText() const {
  // The outer level has no brackets (depth 1 for the elements): [1,"a"] gives 1,"a". A value
  // without a length falls back to the host's text.
  if (!ScriptProcessor) {
    return {};
  }
  TScriptHost& Host = ScriptProcessor->ScriptControl();
  if (!Host.HasLength(FValue)) {
    return Host.ToText(FValue);
  }
  std::string Out;
  int N = Host.Length(FValue);
  for (int I = 0; I < N; ++I) {
    Out += (I ? "," : "") + Literal(Host, Host.Element(FValue, I), 1);
  }
  return Out;
}

int TJSArrayWrapper::GetLength() const {
  // Only variants holding a TScriptArrayValue count; anything else has length 0.
  auto* Array = dynamic_cast<TScriptArrayValue*>(FObject.Dispatch().get());
  if (!Array || !ScriptProcessor) {
    return 0;
  }
  return ScriptProcessor->ScriptControl().Length(Array->Value());
}

TGVariant TJSArrayWrapper::Item(int Index) const {
  auto* Array = dynamic_cast<TScriptArrayValue*>(FObject.Dispatch().get());
  if (!Array || !ScriptProcessor) {
    return TGVariant();
  }
  return ScriptProcessor->ToVariant(
      ScriptProcessor->ScriptControl().Element(Array->Value(), Index));
}

// --- The processor -------------------------------------------------------------------------------

TScriptProcessor::TScriptProcessor(TGObject* AOwner)
    : TGObject(AOwner) {
  // Later processors are not made global, so commands and array helpers keep using the first one.
  if (!ScriptProcessor) {
    ScriptProcessor = this;
  }
}

void TScriptProcessor::AfterConstruction() {
  // Whichever thread runs this becomes the main thread for IsMainThread, Clear and the direct
  // calls.
  FMainThreadID = GetCurrentThreadID();
  FScriptControl = std::make_unique<TScriptHost>();
  FScriptControl->SetRandomSource([] { return Random(); });
  FScriptObjects = std::make_unique<TScriptObjects>(this);
  FWrappers = new TGCollection(this);
  // Marked as collected so that the first ExecuteCommand does not wait.
  FPendingCommandResultObtained = true;
  // Clear uses the host, the objects and the collection made above, so it must come after them.
  Clear();
  // Calls handed over by other threads are served every turn of the message loop, also while
  // the main thread waits in a modal window or makes no script calls of its own.
  if (Application) {
    // The hook captures this; Destroy removes it before any member is torn down.
    FLoopHook = Application->AddLoopHook([this] { ProcessPendingCommand(); });
  }
}

void TScriptProcessor::Destroy() {
  // The hook goes first so that no handed-over command runs against members being reset below.
  if (Application && FLoopHook) {
    Application->RemoveLoopHook(FLoopHook);
  }
  // The host is told to forget each wrapper's dispatch while the wrappers still exist, and only
  // then is the collection freed.
  ForgetWrappers(FWrappers);
  FreeAndNil(FWrappers);
  FScriptObjects.reset();
  FScriptControl.reset();
  if (ScriptProcessor == this) {
    ScriptProcessor = nullptr;
  }
  inherited::Destroy();
}

void TScriptProcessor::SetErrorReporter(TErrorReporter R) {
  Reporter() = std::move(R);
}

bool TScriptProcessor::IsMainThread() const {
  return GetCurrentThreadID() == FMainThreadID;
}

TGObject* TScriptProcessor::GetUndefinedObject() const {
  return FScriptObjects->UndefinedObject();
}

void TScriptProcessor::ForgetWrappers(TGCollection* List) {
  // Does nothing when either the collection or the host is missing.
  if (!List || !FScriptControl) {
    return;
  }
  for (TGObject* W : *List) {
    FScriptControl->ForgetObject(static_cast<TObjectWrapper*>(W)->Dispatch());
  }
}

void TScriptProcessor::Clear() {
  // Clear is not handed over: on another thread it throws.
  if (!IsMainThread()) {
    throw Error();
  }
  FScriptControl->Reset();
  // Origins are keyed by chunk names of code the reset just dropped.
  FOrigins.clear();
  FScriptObjects->Clear();
  FWrappers->Clear();
  // The reset removed "O", so it is registered again last.
  FScriptControl->AddObject("O", FScriptObjects.get());
}

void TScriptProcessor::AddCode(const std::string& Code) {
  SafeAddCode(Code);
}

TObjectWrapper* TScriptProcessor::AddObject(const std::string& Name, TGObject* Obj, bool Global,
                                            TDynProperties* APropList) {
  TObjectWrapper* W = nullptr;
  if (!Global) {
    W = FScriptObjects->Add(Name, Obj);
  } else {
    // Only named wrappers are shared: an anonymous one always stands for its own object.
    if (!Name.empty()) {
      // A linear search by name. A second global AddObject with the same name re-points the
      // existing wrapper, so scripts keep the name and see the new object.
      for (TGObject* Item : *FWrappers) {
        if (static_cast<TObjectWrapper*>(Item)->Name() == Name) {
          W = static_cast<TObjectWrapper*>(Item);
          break;
        }
      }
    }
    if (W) {
      W->SetRefObject(Obj);
    } else {
      // The new wrapper is owned by FWrappers. An anonymous one is never registered by name;
      // scripts receive it only as a value through FindWrapper.
      W = new TObjectWrapper(FWrappers, this, Name);
      FWrappers->Add(W);
      W->SetRefObject(Obj);
      if (!Name.empty()) {
        SafeAddObject(Name, W);
      }
    }
  }
  // Set on every path, so a re-pointed wrapper's previous list is replaced as well.
  W->SetMetaPropList(APropList);
  return W;
}

void TScriptProcessor::Eval(const std::string& Expression, TGVariant& Result) {
  // Cleared first, so both an empty expression and a reported error leave Result empty.
  Result = TGVariant();
  if (Expression.empty()) {
    return;
  }
  Result = SafeEval(Expression);
}

TObjectWrapper*
TScriptProcessor::FirstWrapper(const std::function<bool(TObjectWrapper*)>& Matches) const {
  // The global and anonymous wrappers first, then the entries of "O".
  for (TGObject* Item : *FWrappers) {
    // The first match wins: global and anonymous wrappers are searched before the entries of "O".
    if (Matches(static_cast<TObjectWrapper*>(Item))) {
      return static_cast<TObjectWrapper*>(Item);
    }
  }
  for (const TGFastStringList::TItem& Item : FScriptObjects->Wrappers()) {
    if (Matches(static_cast<TObjectWrapper*>(Item.Object))) {
      return static_cast<TObjectWrapper*>(Item.Object);
    }
  }
  return nullptr;
}

TObjectWrapper* TScriptProcessor::FindWrapper(TGObject* Obj) {
  if (TObjectWrapper* W =
          FirstWrapper([Obj](TObjectWrapper* W) { return W->RefObject() == Obj; })) {
    return W;
  }
  return AddObject("", Obj, true, nullptr);
}

TObjectWrapper* TScriptProcessor::GetWrapper(const TScriptValue& Value) const {
  IScriptDispatch* D = Value.AsObject();
  // A value that is not an object gives no wrapper.
  if (!D) {
    return nullptr;
  }
  return FirstWrapper([D](TObjectWrapper* W) { return W->Dispatch() == D; });
}

TGVariant TScriptProcessor::ToVariant(const TScriptValue& Value) const {
  switch (Value.Kind()) {
  case TScriptValueKind::Undefined:
    return TGVariant();
  case TScriptValueKind::Null:
    return TGVariant::Null();
  case TScriptValueKind::Boolean:
    return TGVariant(Value.AsBoolean());
  case TScriptValueKind::Number: {
    // Whole numbers that fit 32 bits are integers (type code 3), everything else doubles (5).
    double D = Value.AsNumber();
    // Example: 3.0 becomes int32 3, while 2.5, 3e9 (above 2147483647), infinity, NaN and -0.0 stay
    // doubles, which keeps the sign of negative zero.
    if (D == std::trunc(D) && D >= std::numeric_limits<int32_t>::min() &&
        D <= std::numeric_limits<int32_t>::max() && !(D == 0 && std::signbit(D))) {
      return TGVariant(static_cast<int32_t>(D));
    }
    return TGVariant(D);
  }
  case TScriptValueKind::String:
    return TGVariant(Value.AsString());
  case TScriptValueKind::HostObject: {
    TObjectWrapper* W = GetWrapper(Value);
    // A host object no wrapper knows becomes a null object variant.
    return TGVariant(W ? W->RefObject() : static_cast<TGObject*>(nullptr));
  }
  case TScriptValueKind::ScriptObject:
    // The script object stays in the engine and is held by reference; ToScriptValue turns it back
    // into the same value.
    return TGVariant(std::shared_ptr<IGDispatchValue>(std::make_shared<TScriptArrayValue>(Value)));
  }
  return TGVariant();
}

TScriptValue TScriptProcessor::ToScriptValue(const TGVariant& Value) {
  switch (Value.VType()) {
  case varEmpty:
    return TScriptValue::Undefined();
  case varNull:
    return TScriptValue::Null();
  case varBoolean:
    return TScriptValue::Boolean(Value.ToBoolean());
  case varGObject: {
    TGObject* Obj = Value.ToObject();
    // A null object becomes script null, not undefined; a non-null one gets a wrapper if it has
    // none.
    return Obj ? TScriptValue::Object(FindWrapper(Obj)->Dispatch()) : TScriptValue::Null();
  }
  case varDispatch:
    if (auto* Array = dynamic_cast<TScriptArrayValue*>(Value.Dispatch().get())) {
      return Array->Value();
    }
    // Dispatch values other than script arrays reach scripts as their text.
    return TScriptValue::String(Value.ToString());
  default:
    break;
  }
  // Any other numeric type becomes a script number, and everything else becomes a string.
  if (Value.IsNumeric()) {
    return TScriptValue::Number(Value.ToDouble());
  }
  return TScriptValue::String(Value.ToString());
}

// --- Where a script comes from -------------------------------------------------------------------

namespace {

// Each thread has its own chain of sources, linked through FOuter.
thread_local TScriptSource* GCurrentSource = nullptr;

} // namespace

TScriptSource::TScriptSource(std::string What)
    : FWhat(std::move(What))
    , FOuter(GCurrentSource) {
  // Pushed here and popped in the destructor, so the sources must end in reverse order, as nested
  // scopes do.
  GCurrentSource = this;
}

TScriptSource::~TScriptSource() {
  GCurrentSource = FOuter;
}

const std::string* TScriptSource::Current() {
  // Points into the innermost source's text and is valid only while that source lives.
  return GCurrentSource ? &GCurrentSource->FWhat : nullptr;
}

// --- Calls into the engine -----------------------------------------------------------------------

void TScriptProcessor::AddCode(const std::string& Code, std::vector<TCodeOrigin> Origins) {
  // DoAddCode reads these. Off the main thread it does so while this thread waits in
  // ExecuteCommand, so they are still set.
  FPendingOrigins = std::move(Origins);
  AddCode(Code);
  FPendingOrigins.clear();
}

std::string TScriptProcessor::OriginOf(const std::string& Chunk, int Line) const {
  const auto Found = FOrigins.find(Chunk);
  if (Found == FOrigins.end() || Line <= 0) {
    return {};
  }
  const TCodeOrigin* Origin = nullptr;
  for (const TCodeOrigin& O : Found->second) {
    if (O.CodeLine <= Line) {
      Origin = &O;
    }
  }
  return Origin ? Origin->Source + ", line " +
                      std::to_string(Origin->SourceLine + Line - Origin->CodeLine)
                : std::string();
}

void TScriptProcessor::DoAddCode(const std::string& Code) {
  try {
    // The host returns the name of the chunk, and later runtime errors name the chunk, so OriginOf
    // can map them back.
    const std::string Chunk = FScriptControl->AddCode(Code);
    if (!FPendingOrigins.empty()) {
      FOrigins[Chunk] = FPendingOrigins;
    }
  } catch (const EScriptError& E) {
    // Compile errors are raised again with their line appended; unlike DoEval, they are not
    // reported.
    throw Error("%s (line %d)", E.what(), E.Line());
  }
}

void TScriptProcessor::DoAddObject(const std::string& Name, TObjectWrapper* Wrapper) {
  FScriptControl->AddObject(Name, Wrapper->Dispatch());
}

TGVariant TScriptProcessor::DoEval(const std::string& Expression) {
  std::string ClassName;
  std::string Message;
  try {
    return ToVariant(FScriptControl->Eval(Expression));
  } catch (const EScriptError& E) {
    ClassName = "EScriptError";
    Message = E.what();
    // An error in a function of the game's scripts: the file and the line it was written on.
    if (const std::string At = OriginOf(E.Chunk(), E.Line()); !At.empty()) {
      Message += "\r\nAt: " + At + (E.SourceLine().empty() ? "" : ": " + Trim(E.SourceLine()));
    }
  } catch (const EGException& E) {
    // Engine exceptions keep their own class and message; exceptions of any other type propagate.
    ClassName = E.ClassName();
    Message = E.Message();
  }
  // Each failure overwrites the text LastScriptError returns.
  FLastScriptError =
      "Expression: " + Expression + "\r\nException class: " + ClassName + "\r\nMessage: " + Message;
  if (const std::string* Source = TScriptSource::Current()) {
    FLastScriptError += "\r\nIn: " + *Source;
  }
  Reporter()("Script error ...", FLastScriptError);
  return TGVariant();
}

void TScriptProcessor::SafeAddCode(const std::string& Code) {
  // Serving a waiting thread first keeps it from starving while the main thread keeps calling; off
  // the main thread this does nothing.
  ProcessPendingCommand();
  if (IsMainThread()) {
    DoAddCode(Code);
  } else {
    // The command is freed by ProcessPendingCommand once it has run.
    ExecuteCommand(new TAddCodeCommand(Code));
  }
}

void TScriptProcessor::SafeAddObject(const std::string& Name, TObjectWrapper* Wrapper) {
  ProcessPendingCommand();
  if (IsMainThread()) {
    DoAddObject(Name, Wrapper);
  } else {
    ExecuteCommand(new TAddObjectCommand(Name, Wrapper));
  }
}

TGVariant TScriptProcessor::SafeEval(const std::string& Expression) {
  ProcessPendingCommand();
  if (IsMainThread()) {
    return DoEval(Expression);
  }
  return ExecuteCommand(new TEvalCommand(Expression));
}

// --- Hand-over between threads -------------------------------------------------------------------

namespace {
// A single flag shared by the file. It stops a nested ProcessPendingCommand, reached when the
// command's script calls back in, from running the same command twice.
bool ExecutingCommand = false; // guarded by the processor's lock
}

TGVariant TScriptProcessor::ExecuteCommand(TScriptProcessorCommand* ACommand) {
  constexpr auto Step = std::chrono::milliseconds(20);
  std::unique_lock<std::mutex> Lock(FCriticalSection);
  // Only one command is in flight: a thread waits until the slot is empty and the previous caller
  // has taken its result.
  while (FPendingCommand || !FPendingCommandResultObtained) {
    HandOver().wait_for(Lock, Step);
  }
  FPendingCommand = ACommand;
  FPendingCommandResultObtained = false;
  // The main thread clears the slot once the command has run.
  while (FPendingCommand) {
    HandOver().wait_for(Lock, Step);
  }
  TGVariant Result = FPendingCommandResult;
  std::exception_ptr Failure = FPendingCommandError;
  FPendingCommandResult = TGVariant();
  FPendingCommandError = nullptr;
  // Marking the result collected lets the next queued thread pass the first loop.
  FPendingCommandResultObtained = true;
  Lock.unlock();
  HandOver().notify_all();
  if (Failure) {
    // A failure on the main thread is raised again in the calling thread.
    std::rethrow_exception(Failure);
  }
  return Result;
}

void TScriptProcessor::ProcessPendingCommand() {
  if (!IsMainThread()) {
    return;
  }
  TScriptProcessorCommand* Command = nullptr;
  {
    std::lock_guard<std::mutex> Lock(FCriticalSection);
    // Nothing to do, or a command is already running further up this thread's stack.
    if (!FPendingCommand || ExecutingCommand) {
      return;
    }
    // The command stays in the slot while it runs, so other callers keep waiting.
    Command = FPendingCommand;
    ExecutingCommand = true;
  }
  // The command runs without the lock, so that scripts it starts may use the processor again.
  TGVariant Result;
  std::exception_ptr Failure;
  try {
    // A throwing command is captured here and raised again by ExecuteCommand.
    Result = Command->Execute();
  } catch (...) {
    Failure = std::current_exception();
  }
  // Freed before publishing; the caller never touches the pointer again.
  Command->Free();
  {
    std::lock_guard<std::mutex> Lock(FCriticalSection);
    FPendingCommandResult = Result;
    FPendingCommandError = Failure;
    // Clearing the slot releases the caller's second wait loop.
    FPendingCommand = nullptr;
    ExecutingCommand = false;
  }
  HandOver().notify_all();
}
