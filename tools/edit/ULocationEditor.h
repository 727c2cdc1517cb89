// The location editor's window: the location drawn as the game draws it, still (nothing plays),
// with the play screen's panel over the bottom as the player sees it; a file changed on the disk
// by another program is read again when nothing was edited here. A click selects the object
// on top under the mouse and a drag moves it, at the frame rate of the game; the arrow keys
// nudge the selected object by a pixel (ten with Shift), Tab selects the next object, Ctrl+Z
// and Ctrl+Y undo and redo, Ctrl+S saves the file. The status line names the selected object,
// its place, size and angle, and the mouse's coordinates.
#pragma once

#include "Screens/Shared/ULocationView.h"
#include "ULocationDocument.h"

#include <memory>
#include <string>

class TGSymbol;

class TLocationEditor : public TLocationView {
  G_CLASS(TLocationEditor, TLocationView)
  explicit TLocationEditor(TGObject* AOwner = nullptr);
  ~TLocationEditor() override;

  // Opens the location URL ("Harbour.loc") from the program's resources, and its file FileName
  // (in the content folder) as the document that edits change and Save writes.
  void OpenFile(const std::string& URL, const std::string& FileName);
  TLocationDocument& Document() const { return *FDocument; }
  TGameObject* Selected() const;
  void Select(TGameObject* Obj);
  // Moves the selected object by (DX, DY) as one step.
  void Nudge(float DX, float DY);
  void Undo();
  void Redo();
  void Save();

  std::string StatusText() const override;
  void DrawTree() override;
  void MouseMove() override;
  void MouseDown(const TGMouseInput& Mouse) override;
  void MouseUp(const TGMouseInput& Mouse) override;
  void KeyDown(uint16_t Key) override;

protected:
  void Destroy() override;
  void LocationFileChanged() override;

private:
  // The visible object on top at the point, or none.
  TGameObject* ObjectAt(const TGFlatVector& Point) const;
  // The live objects placed as the document places them (after an undo or a redo).
  void ApplyDocument();
  void CommitPlace(TGameObject* Obj);
  TGFlatVector Mouse() const;

  std::unique_ptr<TLocationDocument> FDocument;
  std::string FFileName;
  std::string FSelectedID;
  bool FDragging = false;
  TGFlatVector FGrab{}; // the mouse's offset from the object's corner when grabbed
  std::string FMessage; // the last thing done ("Saved", "Undone")
};
