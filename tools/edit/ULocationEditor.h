// The location editor's window: the location drawn as the game draws it, still (nothing plays),
// with the play screen's panel over the bottom as the player sees it; a file changed on the disk
// by another program is read again when nothing was edited here. A click selects the object
// on top under the mouse and a drag moves it, at the frame rate of the game; the arrow keys
// nudge the selected object by a pixel (ten with Shift), [ and ] turn it by a degree (fifteen
// with Shift) about its top-left corner, + and - scale it by a tenth; Enter edits any of its
// attributes as "Name=Value" (a script attribute is compiled as it is typed, and an edit the
// game could not load is refused; a script or a tool's setting goes into the object's dynamic
// properties); the handles of the selected object scale it (its corner) and turn it (the knob
// above it); Tab selects the next object and L lists them all to pick from; I shows or hides
// the selected object's attributes and scripts; H shows every object's box; P shows which
// objects each item page may list; F5 plays the saved file from this location in the game;
// Ctrl+Z and Ctrl+Y undo and redo, Ctrl+S saves. The status line names the selected object, its
// place, size and angle, and the mouse's coordinates.
#pragma once

#include "Screens/Shared/ULocationView.h"
#include "ULocationDocument.h"

#include <memory>
#include <string>
#include <vector>

class TGSymbol;

class TLocationEditor : public TLocationView {
  G_CLASS(TLocationEditor, TLocationView)
  explicit TLocationEditor(TGObject* AOwner = nullptr);
  ~TLocationEditor() override;

  // Opens the location URL ("Harbour.loc") from the program's resources, and its file FileName
  // (in the content folder) as the document that edits change and Save writes; without a file
  // name (a packed game) the text comes from the resources and nothing is saved.
  void OpenFile(const std::string& URL, const std::string& FileName);
  TLocationDocument& Document() const { return *FDocument; }
  TGameObject* Selected() const;
  void Select(TGameObject* Obj);
  // Moves the selected object by (DX, DY) as one step.
  void Nudge(float DX, float DY);
  // Turns the selected object by Degrees, or scales its size by Factor, as one step.
  void Turn(float Degrees);
  void Scale(float Factor);
  // Sets an attribute of the selected object from "Name=Value" as one step, the location built
  // again from the edited text; false (with the reason in the status line) when the text is no
  // assignment, a script does not compile, or the game could not load the result.
  bool Assign(const std::string& Assignment);
  // The command line that plays the saved file from this location: the game beside the
  // editor, a fresh data folder of the editor's, a new profile starting here.
  std::vector<std::string> PlayFromHereCommand() const;
  void Undo();
  void Redo();
  void Save();

  std::string StatusText() const override;
  void DrawTree() override;
  void MouseMove() override;
  void MouseDown(const TGMouseInput& Mouse) override;
  void MouseUp(const TGMouseInput& Mouse) override;
  void KeyDown(uint16_t Key) override;
  void KeyPress(char32_t Key) override;

protected:
  void LocationFileChanged() override;

private:
  // The visible object on top at the point, or none.
  TGameObject* ObjectAt(const TGFlatVector& Point) const;
  void CommitPlace(TGameObject* Obj);
  // The location built again from the document's text (after an edit other than a place).
  void Rebuild();
  void RebuildShown(); // as Rebuild, a failure only shown
  void PlayFromHere();
  // The line being typed changed: its script, if it sets one, is compiled again.
  void EntryChanged();
  void DrawPageView();
  void DrawHandles(const TGameObject* Obj) const;
  void DrawOutline(const TGameObject* Obj, TGColor Color) const;
  void DrawProperties(const TGameObject* Obj) const;
  void DrawList() const;
  // The handle of the selected object at the point, or none; the list's entry at the point.
  enum class THandle { None, Scale, Turn };
  THandle HandleAt(const TGFlatVector& P) const;
  int ListEntryAt(const TGFlatVector& P) const;
  // Where the handles stand: the rectangle's far corner and the knob above its middle, as the
  // object's turn places them.
  TGFlatVector ScaleHandle(const TGameObject* Obj) const;
  TGFlatVector TurnHandle(const TGameObject* Obj) const;

  std::unique_ptr<TLocationDocument> FDocument;
  std::string FFileName;
  std::string FSelectedID;
  bool FDragging = false;
  TGFlatVector FGrab{};   // the mouse's offset from the object's corner when grabbed
  std::string FMessage;   // the last thing done ("Saved", "Undone")
  bool FEntering = false; // Enter was pressed: keys type an attribute
  std::string FEntry;
  std::string FEntryCheck; // "compiles" or the error of the script being typed; "" for no script
  bool FShowBoxes = false;
  bool FShowList = false;
  bool FShowProperties = true;
  THandle FHeld = THandle::None; // the handle being dragged
  float FGrabAngle = 0;          // the object's angle when its knob was grabbed, less the mouse's
  float FGrabRatio = 1;          // its height over its width when its corner was grabbed
  int FShownPage = 0;            // the item page whose candidates are outlined (0: none)
};
