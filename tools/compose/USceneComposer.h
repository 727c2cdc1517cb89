// Composes a hidden-object scene into a location: the things and decoys of a description are
// drawn at sizes and angles drawn from its ranges (the seeded generator), placed in their
// regions so that every listed thing shows at least MinShown % of its pixels (the location's
// own objects and the decoys over it counted), listed things hide each other as little as can
// be, and decoys stand where they bring the listed things that show most toward the middle of
// MinShown..MaxShown. Nothing composed covers the location's own objects that take clicks (its
// hot spots, ways and characters), and everything composed takes clicks itself, so that what a
// decoy covers cannot be clicked through. The location keeps everything of its own: the
// composed objects go between its "hoe-compose" marker comments (made before "</Location>" when
// missing), drawn from the top of the screen down, and a thing the location has already is moved
// in among them, its element kept whole (scripts, behaviours) but for its place and picture.
#pragma once

#include "USceneDescription.h"
#include "USceneLayout.h"
#include "base/UGRandom.h"
#include "xml/UGXMLNode.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TSceneComposer {
public:
  // A thing or decoy as composed.
  struct TComposed {
    std::string ID;
    std::string GroupID;
    const TSceneThing* Thing = nullptr;
    int32_t Piece = -1;      // in the layout
    bool OfLocation = false; // the location has it: its element is kept, moved into the block
    bool Listed = false;     // by the description or by the location
    bool Hidden = false;     // lies under another object until it goes (HiddenBy)
    std::string GfxURL;      // below "gfx\"
  };

  TSceneComposer(TSceneDescription ADescription, std::string AContentFolder);

  // Reads the location and the art, and places everything; raises naming what cannot be done.
  void Compose();
  // The location's new text, and the pictures (path below the content folder, PNG bytes).
  const std::string& LocationText() const { return FLocationText; }
  const std::map<std::string, std::string>& Pictures() const { return FPictures; }
  // The scene as the composer sees it: every piece drawn in order (what the game draws over it
  // as well).
  TArtPicture Preview() const { return Paint(true); }
  // Writes the location and the pictures into the content folder (pictures of an earlier
  // composition of the same folder that are no longer used are removed).
  void Write() const;

  const TSceneLayout& Layout() const { return FLayout; }
  const std::vector<TComposed>& Composed() const { return FComposed; }
  // The listed things' shown shares, in percent, in their order; and their median.
  std::vector<double> ListedShown() const;
  double MedianShown() const;
  // What was composed, a line a listed thing, for the author.
  std::string Report() const;

private:
  struct TOwnObject {
    std::string ID;
    size_t Start = 0; // where its tag starts in the location's text
  };
  // An element of the location for a thing of the description.
  struct TExisting {
    size_t Start = 0, End = 0; // the element in the location's text
    bool Listed = false;       // it has a page range
    bool Way = false;          // a click on it leads somewhere (a cursor of its own, a script)
  };
  void ReadLocation();
  void CheckPages() const;
  // A painted screen's background, shaded, under everything.
  void AddBackground();
  // A painted screen's one picture.
  void BuildPicture();
  TArtPicture Paint(bool WithCovers) const;
  void AddOwnPieces();
  void AddCovers();
  void PlaceThings();
  void PlaceDecoys();
  void BuildLocationText();
  // The IDs the description's things get (upper case): ID, or ID1, ID2... for look-alikes.
  std::vector<std::string> ThingIDs() const;
  // A kept element with the composed place and picture.
  std::string PlacedElement(const TComposed& C) const;
  // The element of a thing or decoy the location does not have.
  std::string NewElement(const TComposed& C) const;
  // Places a thing that lies under another: mostly covered by it, showing MinShown % once it
  // goes.
  TScenePiece PlaceHidden(const TSceneThing& Thing, TScenePiece Piece);
  // The piece at a random place of the allowed corners, in its drawing order.
  TScenePiece Candidate(const TScenePiece& Piece, float X0, float Y0, float X1, float Y1,
                        bool Behind);
  // The turned box's allowed top-left corners in the thing's region; raises when it cannot fit.
  bool Room(const TSceneThing& Thing, const TArtPicture& Picture, float Angle, float& X0, float& Y0,
            float& X1, float& Y1) const;
  std::shared_ptr<const TArtPicture> Picture(const TSceneThing& Thing, float Size, bool Mirror);
  // The thing's picture at a size, angle and side drawn from its ranges.
  TScenePiece DrawnPiece(const TSceneThing& Thing, const std::string& ID);
  std::string Where(const TSceneThing& Thing) const;
  double Draw(const TSceneRange& Range);

  TSceneDescription FDescription;
  std::string FContentFolder;
  std::string FLocationID;
  std::string FOriginalText;
  TGObjectPtr<TGXMLNode> FRoot;          // the location as read
  size_t FBlockStart = 0, FBlockEnd = 0; // the composed block in the original text
  bool FHasBlock = false;
  std::vector<TOwnObject> FOwnObjects;
  std::map<std::string, TExisting> FExisting; // by upper-case ID
  std::vector<std::string> FAnimated;         // objects the location's animations move
  TSceneLayout FLayout;
  std::vector<TComposed> FComposed;
  std::map<std::string, std::string> FPictures;
  std::string FLocationText;
  TGRandom FRandom;
};
