/*
 * Runs the message loop over one host window and passes the window's listener calls on to the On
 * handlers. The first TGApplication built becomes the global Application and MessageLoop; later
 * ones leave them alone, and each clears them only if it holds them. A window gets this object as
 * its listener and FInput as its input, and SetMainWindow and the destructor unhook a window only
 * while it still listens to this object. HandleMessage runs the loop hooks, then dispatches one
 * pumped event, or else runs one idle turn and waits when that turn is done.
 */
#include "app/UGApplication.h"

#include "base/UGDebug.h"
#include "base/UGError.h"

TGApplication* Application = nullptr;

TGApplication::TGApplication() {
  if (!Application) {
    Application = this;
    MessageLoop = this;
  }
  // The default report uses the title when one is set and "Error" otherwise.
  OnException = [this](const std::string& Text) {
    ShowMessageBox(FTitle.empty() ? std::string("Error") : FTitle, Text, TMessageBoxKind::Error);
  };
}

TGApplication::~TGApplication() {
  // Only a window that still listens to this object is unhooked, so a window handed on to another
  // listener keeps its input.
  if (FMainWindow && FMainWindow->Listener() == this) {
    FMainWindow->SetListener(nullptr);
    FMainWindow->SetInput(nullptr);
  }
  if (Application == this) {
    Application = nullptr;
    MessageLoop = nullptr;
  }
}

void TGApplication::SetMainWindow(THostWindow* Window) {
  if (FMainWindow && FMainWindow->Listener() == this) {
    FMainWindow->SetListener(nullptr);
    FMainWindow->SetInput(nullptr);
  }
  FMainWindow = Window;
  if (Window) {
    Window->SetListener(this);
    // FInput may be set before the window exists; it is handed over here.
    Window->SetInput(FInput);
    if (!FTitle.empty()) {
      Window->SetTitle(FTitle);
    }
  }
}

void TGApplication::SetInput(IHostInput* Input) {
  FInput = Input;
  if (FMainWindow && FMainWindow->Listener() == this) {
    FMainWindow->SetInput(Input);
  }
}

void TGApplication::SetTitle(const std::string& Value) {
  FTitle = Value;
  if (FMainWindow) {
    FMainWindow->SetTitle(Value);
  }
}

bool TGApplication::IsMinimized() const {
  return FMainWindow && FMainWindow->IsMinimized();
}

void TGApplication::Minimize() {
  if (FMainWindow) {
    FMainWindow->Minimize();
  }
}

void TGApplication::ShowException(const std::exception& E) {
  // Engine exceptions report Message(); any other exception reports what().
  const EGException* Engine = dynamic_cast<const EGException*>(&E);
  std::string Text = Engine ? Engine->Message() : std::string(E.what());
  ODS("Exception: " + Text);
  if (OnException) {
    OnException(Text);
  }
}

int TGApplication::AddLoopHook(std::function<void()> Hook) {
  // Ids start at 1 and only grow, so a removed id is not given out again.
  FLoopHooks.emplace_back(FNextHookId, std::move(Hook));
  return FNextHookId++;
}

void TGApplication::RemoveLoopHook(int Id) {
  std::erase_if(FLoopHooks, [Id](const auto& Hook) { return Hook.first == Id; });
}

void TGApplication::RunHooks() {
  // A hook may remove hooks: walk a copy.
  auto Hooks = FLoopHooks;
  for (const auto& Hook : Hooks) {
    Hook.second();
  }
}

void TGApplication::HandleMessage() {
  try {
    RunHooks();
    // A dispatched event ends the turn; idle runs only when no event was waiting.
    if (FMainWindow && FMainWindow->PumpOne()) {
      return;
    }
    // Without an idle handler Done stays true, so the loop simply waits for events.
    bool Done = true;
    if (OnIdle) {
      // A copy: the handler may replace OnIdle (a replay going live), which would destroy the
      // closure that is running.
      const auto Idle = OnIdle;
      Idle(Done);
    }
    // A Terminate from the idle turn skips the wait, so Run sees it at once.
    if (Done && !FTerminated && FMainWindow) {
      FMainWindow->WaitEvent(100);
    }
  } catch (const std::exception& E) {
    ShowException(E);
  }
}

void TGApplication::Run() {
  while (!FTerminated) {
    HandleMessage();
  }
}

void TGApplication::ProcessMessages() {
  try {
    // Pumps until PumpOne reports nothing handled; neither hooks nor idle turns run here.
    while (FMainWindow && FMainWindow->PumpOne()) {
    }
  } catch (const std::exception& E) {
    ShowException(E);
  }
}

void TGApplication::HostActivate() {
  FActive = true;
  if (OnActivate) {
    OnActivate();
  }
}

void TGApplication::HostDeactivate() {
  FActive = false;
  if (OnDeactivate) {
    OnDeactivate();
  }
}

void TGApplication::HostMinimized() {
  if (OnMinimize) {
    OnMinimize();
  }
}

void TGApplication::HostRestored() {
  if (OnRestore) {
    OnRestore();
  }
}

void TGApplication::HostCloseRequest() {
  if (OnCloseQuery) {
    OnCloseQuery();
  }
}

// Not a player's input: neither recorded nor replayed, and no window may turn it down.
void TGApplication::HostTerminateRequest() {
  if (OnTerminateRequest) {
    OnTerminateRequest();
  } else {
    // Without a handler, Terminate ends Run at its next check.
    Terminate();
  }
}
