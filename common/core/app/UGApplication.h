// The program's message loop over the host window: events are dispatched one at a time, and
// when none is waiting the idle handler runs; the loop waits for events only when the idle
// handler says it is done. Exceptions from one event or one idle turn are reported and the loop
// goes on.
#pragma once

#include "base/UGMessageLoop.h"
#include "platform/UHostWindow.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

class TGApplication : public IHostListener, public IGMessageLoop {
public:
  TGApplication();
  virtual ~TGApplication();
  TGApplication(const TGApplication&) = delete;
  TGApplication& operator=(const TGApplication&) = delete;

  // The host window whose events the loop dispatches (not owned).
  void SetMainWindow(THostWindow* Window);
  THostWindow* MainWindow() const { return FMainWindow; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value);

  // Receives the main window's input (keys, mouse, close requests, controllers), straight from
  // the window; also the window set later. Not owned.
  void SetInput(IHostInput* Input);
  IHostInput* Input() const { return FInput; }

  // Application events: activation and minimising.
  std::function<void()> OnActivate;
  std::function<void()> OnDeactivate;
  std::function<void()> OnMinimize;
  std::function<void()> OnRestore;
  // Runs when no event is waiting; set Done to let the loop wait for the next event.
  std::function<void(bool& Done)> OnIdle;
  // A close request of the main window (it is always refused; the handler decides what it means).
  std::function<void()> OnCloseQuery;
  // The system asks the program to end (SIGINT, SIGTERM). Without a handler the loop ends.
  std::function<void()> OnTerminateRequest;
  // Runs once per handled message or idle turn, in every loop (nested ones too); the result
  // removes it again.
  int AddLoopHook(std::function<void()> Hook) override;
  void RemoveLoopHook(int Id) override;

  bool Terminated() const override { return FTerminated; }
  void Terminate() { FTerminated = true; }
  bool Active() const { return FActive; }
  bool IsMinimized() const;
  void Minimize();

  // One event, or one idle turn when none is waiting (then waiting when the idle turn is done).
  void HandleMessage() override;
  // Handles messages until the program terminates.
  void Run();
  // Dispatches every waiting event without idle turns.
  void ProcessMessages();

  // Reports an exception that escaped from an event or an idle turn.
  void ShowException(const std::exception& E);
  // Where reports go: the default shows a message box (standard error when headless).
  std::function<void(const std::string& Text)> OnException;

  // IHostListener
  void HostActivate() override;
  void HostDeactivate() override;
  void HostMinimized() override;
  void HostRestored() override;
  void HostCloseRequest() override;
  void HostTerminateRequest() override;

private:
  void RunHooks();

  THostWindow* FMainWindow = nullptr;
  IHostInput* FInput = nullptr;
  std::string FTitle;
  bool FTerminated = false;
  bool FActive = false;
  std::vector<std::pair<int, std::function<void()>>> FLoopHooks;
  int FNextHookId = 1;
};

// The program's message loop; set by its constructor.
extern TGApplication* Application;
