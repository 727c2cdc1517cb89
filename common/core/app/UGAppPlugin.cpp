/*
 * Makes each plug-in a link in the framework's ordered list. The base version of every event
 * passes the event to the plug-in after this one, so a subclass overrides what it handles and
 * calls the inherited method to keep the chain going. The next link is looked up in the list on
 * every call, not stored, so the chain follows changes to the list; the last plug-in forwards to
 * nothing.
 */
#include "app/UGAppPlugin.h"

#include "app/UGAppFramework.h"
#include "object/UGClassBuilder.h"

G_IMPLEMENT_CLASS(TGAppPlugin)

TGAppPlugin* TGAppPlugin::GetNextPlugin() const {
  // Without a framework no plug-in has a next one.
  if (!AppFramework) {
    return nullptr;
  }
  const auto& Plugins = AppFramework->Plugins();
  // For a list A, B, C, A's next plug-in is B and C's is null.
  for (size_t I = 0; I < Plugins.size(); ++I) {
    if (Plugins[I] == this) {
      return I + 1 < Plugins.size() ? Plugins[I + 1] : nullptr;
    }
  }
  // A plug-in that is not in the framework's list raises an error instead of ending the chain
  // quietly.
  throw Error();
}

void TGAppPlugin::Initialize() {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->Initialize();
  }
}

void TGAppPlugin::Finalize() {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->Finalize();
  }
}

void TGAppPlugin::AppActivate() {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->AppActivate();
  }
}

void TGAppPlugin::AppDeactivate() {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->AppDeactivate();
  }
}

void TGAppPlugin::KeyDown(uint16_t Key) {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->KeyDown(Key);
  }
}

void TGAppPlugin::KeyPress(char32_t Key) {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->KeyPress(Key);
  }
}

void TGAppPlugin::KeyUp(uint16_t Key) {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->KeyUp(Key);
  }
}

void TGAppPlugin::MouseWheelUp() {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->MouseWheelUp();
  }
}

void TGAppPlugin::MouseWheelDown() {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->MouseWheelDown();
  }
}

void TGAppPlugin::MouseMove(const TGPoint& Pos) {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->MouseMove(Pos);
  }
}

void TGAppPlugin::MouseDown(const TGMouseInput& Mouse) {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->MouseDown(Mouse);
  }
}

void TGAppPlugin::MouseUp(const TGMouseInput& Mouse) {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->MouseUp(Mouse);
  }
}

void TGAppPlugin::CloseRequest() {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->CloseRequest();
  }
}

void TGAppPlugin::DblClick() {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->DblClick();
  }
}

// With no next plug-in, Success keeps whatever the caller set; TGAppInput starts it at false, so
// an empty chain counts as not drawn.
void TGAppPlugin::Draw(int64_t TickCount, bool& Success) {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->Draw(TickCount, Success);
  }
}

void TGAppPlugin::Idle(int64_t TickCount) {
  if (TGAppPlugin* Next = GetNextPlugin()) {
    Next->Idle(TickCount);
  }
}
