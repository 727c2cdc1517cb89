// A link of the application's plug-in chain. Every call a plug-in does not handle itself goes on,
// unchanged, to the next plug-in; the application object is the last one. The input calls are
// the host window's own (IHostInput), positions in the logical screen's pixels.
#pragma once

#include "base/UGTypes.h"
#include "object/UGObject.h"
#include "platform/UHostInput.h"

#include <cstdint>

class TGAppPlugin : public TGObject, public IHostInput {
  G_CLASS(TGAppPlugin, TGObject)
  explicit TGAppPlugin(TGObject* AOwner = nullptr)
      : TGObject(AOwner) {}

  // The plug-in after this one in the frame's chain; none for the last one or without a frame.
  TGAppPlugin* GetNextPlugin() const;

  virtual void Initialize();
  virtual void Finalize();
  virtual void AppActivate();
  virtual void AppDeactivate();
  void KeyDown(uint16_t Key) override;
  void KeyPress(char32_t Key) override;
  void KeyUp(uint16_t Key) override;
  void MouseWheelUp() override;
  void MouseWheelDown() override;
  void MouseMove(const TGPoint& Pos) override;
  void MouseDown(const TGMouseInput& Mouse) override;
  void MouseUp(const TGMouseInput& Mouse) override;
  void DblClick() override;
  void CloseRequest() override;
  // Success tells whether a frame was drawn.
  virtual void Draw(int64_t TickCount, bool& Success);
  virtual void Idle(int64_t TickCount);
};
