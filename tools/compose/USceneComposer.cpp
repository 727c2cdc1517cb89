/*
 * Composes a hidden-object scene from a description in one of two ways. When the description names
 * a picture, it paints a screen from a background, covers and placed things, and keeps the image
 * bytes. Otherwise it reads a location file, adds the location's own objects as pieces, places
 * things and decoys, and rewrites the location text with a marked block of Object elements. Every
 * placement draws random candidates from the seeded generator, scores each against the pieces
 * already in FLayout and keeps the best fair one. FComposed, FExisting, FOwnObjects, FPictures and
 * FLocationText carry results from Compose to Write, Report and the figures, so Compose must run
 * first.
 */
#include "USceneComposer.h"

#include "ULocationDocument.h"
#include "base/UGStrUtils.h"
#include "graphics/UGBitmap.h"
#include "io/UGFileUtils.h"
#include "xml/UGXMLNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace {

// The begin marker has no closing "-->" because the written begin line carries a note before it
// closes; the end marker is matched whole.
constexpr const char* CBlockBegin = "<!-- hoe-compose: begin";
constexpr const char* CBlockEnd = "<!-- hoe-compose: end -->";
// Random candidate positions tried for each placed or hidden thing; CDecoyTries is the same count
// for each decoy.
constexpr int32_t CThingTries = 80;
// Layers as used here: 0 for location objects before the block, 1 for composed things, 2 for
// objects after the block, and this one for covers, drawn over all and left out of a painted
// picture.
constexpr int32_t CCoverLayer = 3;
constexpr float CFloorPlay = 3; // pixels a thing standing on a floor may stand above it
constexpr int32_t CDecoyTries = 48;
// A decoy must keep this share of its reach visible, and any decoy it overlaps must keep this
// share of its area.
constexpr double CDecoyShown = 0.25; // of a decoy's pixels, at least

// Backslashes become slashes before joining, so "gfx\\a.png" under a folder becomes that folder, a
// trailing slash, then "gfx/a.png".
std::string ContentPath(const std::string& Folder, const std::string& Below) {
  std::string P = Below;
  std::replace(P.begin(), P.end(), '\\', '/');
  return IncludeTrailingSlash(Folder) + P;
}

// Rounds to one decimal before formatting: 12.34 gives 12.3, 12.35 gives round(123.5) / 10 = 12.4.
std::string Number(double V) {
  return TLocationDocument::FormatNumber(std::round(V * 10) / 10);
}

// Yields ` Name="Value"` with a leading space, so calls can be concatenated straight onto a tag;
// the value goes through TransformForXML.
std::string Attr(const std::string& Name, const std::string& Value) {
  return " " + Name + "=\"" + TransformForXML(Value) + "\"";
}

} // namespace

// The generator is seeded from the description, so the same description and the same sequence of
// draws give the same scene.
TSceneComposer::TSceneComposer(TSceneDescription ADescription, std::string AContentFolder)
    : FDescription(std::move(ADescription))
    , FContentFolder(std::move(AContentFolder))
    , FLayout(FDescription.ScreenWidth, FDescription.ScreenHeight)
    , FRandom(FDescription.Seed) {}

// Prefix for errors about a thing: the description file and the line the thing was read from.
std::string TSceneComposer::Where(const TSceneThing& Thing) const {
  return FDescription.FileName + ", line " + std::to_string(Thing.Line) + ": ";
}

// Low plus a Random() fraction of the span: Low 20, High 40 and a fraction of 0.25 give 25.
double TSceneComposer::Draw(const TSceneRange& Range) {
  return Range.Low + (Range.High - Range.Low) * FRandom.Random();
}

// Background or own pieces go in first so placements measure against them, and things before
// decoys so decoys are weighed against the listed things.
void TSceneComposer::Compose() {
  if (!FDescription.Picture.empty()) {
    AddBackground();
    PlaceThings();
    PlaceDecoys();
    BuildPicture();
    return;
  }
  ReadLocation();
  CheckPages();
  AddOwnPieces();
  PlaceThings();
  PlaceDecoys();
  BuildLocationText();
}

// A listed thing whose pages the location does not have is never dealt onto the list, and the
// location can never be done.
void TSceneComposer::CheckPages() const {
  // Pages are counted over every ItemsDistribution element together.
  int32_t Pages = 0;
  for (const TGXMLNode* D : *FRoot->GetChilds("ItemsDistribution")) {
    Pages += D->GetChilds("Page")->GetCount();
  }
  for (const TSceneThing& T : FDescription.Things) {
    // Only the start of the range is checked: a thing whose PageMin is within the count passes
    // even when PageMax is beyond it.
    if (T.Listed() && T.PageMin > Pages) {
      throw std::runtime_error(Where(T) + T.ID + " is to be listed on pages " +
                               std::to_string(T.PageMin) + " to " + std::to_string(T.PageMax) +
                               ", but " + FDescription.Location + " has " + std::to_string(Pages) +
                               " item page" + (Pages == 1 ? "" : "s") +
                               ": it could never be dealt");
    }
  }
}

// --- A painted screen ------------------------------------------------------------------------

void TSceneComposer::AddBackground() {
  // The picture's file name without extension becomes the ID that prefixes decoy names.
  FLocationID = ChangeFileExt(ExtractFileName(FDescription.Picture), "");
  for (const TSceneThing& T : FDescription.Things) {
    if (T.Listed()) {
      throw std::runtime_error(Where(T) + "a painted screen lists nothing to find (" + T.ID +
                               " has a page range)");
    }
  }
  const std::string Path = ContentPath(FContentFolder, FDescription.Background);
  if (!FileExists(Path)) {
    throw std::runtime_error(FDescription.FileName + ": the background " + FDescription.Background +
                             " is not in " + FContentFolder);
  }
  // The background is scaled to the screen and lit with a light of zeroes but for BackgroundShade,
  // so only its shade changes.
  TArtPicture Back =
      TArtPicture::LoadSized(Path, FDescription.ScreenWidth, FDescription.ScreenHeight);
  Back.ApplyLight({0, 0, FDescription.BackgroundShade});
  TScenePiece Piece;
  Piece.ID = "Background";
  Piece.Picture = std::make_shared<const TArtPicture>(std::move(Back));
  // The background and covers are the only pieces before things are placed on a painted screen.
  FLayout.Add(std::move(Piece));
  AddCovers();
}

void TSceneComposer::BuildPicture() {
  // Covers are left out: they shape placement but the game draws them itself.
  const TArtPicture Picture = Paint(false);
  FPictures.clear();
  // A ".jpg" name in any letter case gets JPEG bytes; every other name gets PNG bytes.
  FPictures[FDescription.Picture] = SameText(ExtractFileExt(FDescription.Picture), ".jpg")
                                        ? Picture.JpegBytes()
                                        : Picture.PngBytes();
}

// --- The location ----------------------------------------------------------------------------

void TSceneComposer::ReadLocation() {
  const std::string Path = ContentPath(FContentFolder, FDescription.Location);
  if (!FileExists(Path)) {
    throw std::runtime_error(FDescription.FileName + ": the location " + FDescription.Location +
                             " is not in " + FContentFolder);
  }
  FOriginalText = ReadFile(Path);
  // Only the first occurrence of each marker counts.
  const size_t Begin = FOriginalText.find(CBlockBegin);
  const size_t End = FOriginalText.find(CBlockEnd);
  // Rejected when exactly one marker is found, or when the end marker comes before the begin
  // marker.
  if ((Begin == std::string::npos) != (End == std::string::npos) ||
      (Begin != std::string::npos && End < Begin)) {
    throw std::runtime_error(FDescription.Location + ": the marker comments \"" + CBlockBegin +
                             " -->\" and \"" + CBlockEnd + "\" go in pairs, in that order");
  }
  FHasBlock = Begin != std::string::npos;
  if (FHasBlock) {
    FBlockStart = Begin;
    // The block runs from the start of the begin marker to just past the end marker and is
    // replaced whole when written.
    FBlockEnd = End + std::string(CBlockEnd).size();
  } else {
    // With no markers the block is an empty span at the last </Location>, so the new block is
    // inserted just before that tag.
    FBlockStart = FBlockEnd = FOriginalText.rfind("</Location>");
    if (FBlockStart == std::string::npos) {
      throw std::runtime_error(FDescription.Location + ": no </Location> end tag");
    }
  }
  // The parsed tree gives structure and attributes; TLocationDocument below gives text positions.
  FRoot.reset(new TGXMLNode("Location"));
  try {
    FRoot->LoadFromString(FOriginalText);
  } catch (const std::exception& E) {
    throw std::runtime_error(FDescription.Location + ": " + E.what());
  }
  FLocationID = FRoot->GetStrAttrDef("ID", "Scene");
  std::map<std::string, bool> Listed;
  std::map<std::string, bool> Ways;
  for (const TGXMLNode* O : *FRoot->GetChilds("Object")) {
    // IDs are upper-cased here and wherever they are looked up, so matching ignores letter case; a
    // later duplicate ID overwrites the earlier entry.
    const std::string ID = UpperCase(O->GetStrAttrDef("ID", ""));
    Listed[ID] = O->GetIntAttrDef("PageMax", 0) > 0;
    // An object is a way when it has a CursorURL or an OnLocationMouseDown dynamic property, and
    // only when AllowMouse is true as well.
    bool Way = O->HasAttr("CursorURL");
    for (const TGXMLNode* Props : *O->GetChilds("DynProperties")) {
      for (const TGXMLNode* P : *Props->GetChilds("DynProperty")) {
        Way = Way || P->GetStrAttrDef("Name", "") == "OnLocationMouseDown";
      }
    }
    Ways[ID] = Way && O->GetBoolAttrDef("AllowMouse", false);
  }
  // An object an animation of the location moves stands where the animation puts it, not where
  // the composer would.
  for (const TGXMLNode* Animations : *FRoot->GetChilds("Animations")) {
    for (const TGXMLNode* Animation : *Animations->GetChilds("Animation")) {
      for (const TGXMLNode* Channel : *Animation->GetChilds("Channel")) {
        if (Channel->HasAttr("GameObjectId")) {
          FAnimated.push_back(UpperCase(Channel->GetStrAttr("GameObjectId")));
        }
      }
    }
  }
  // Only non-decoy IDs, numbered as PlaceThings will name them, can match existing objects.
  const std::vector<std::string> Things = ThingIDs();
  const TLocationDocument Document(FOriginalText);
  for (const TLocationDocument::TObjectTag& Tag : Document.Objects()) {
    const std::string ID = UpperCase(Tag.ID);
    if (std::find(Things.begin(), Things.end(), ID) != Things.end()) {
      // A location object that is also a described thing keeps its text span so BuildLocationText
      // can move it into the block.
      FExisting[ID] = {Tag.Start, Document.ElementEnd(Tag), Listed[ID], Ways[ID]};
    } else if (Tag.Start < FBlockStart || Tag.Start >= FBlockEnd) {
      FOwnObjects.push_back({Tag.ID, Tag.Start});
    }
  }
}

// A thing with Count 1 keeps its ID; Count 3 of "Key" gives KEY1, KEY2 and KEY3. The loop
// condition skips decoys altogether.
std::vector<std::string> TSceneComposer::ThingIDs() const {
  std::vector<std::string> IDs;
  for (const TSceneThing& T : FDescription.Things) {
    for (int32_t N = 1; !T.Decoy && N <= T.Count; ++N) {
      IDs.push_back(UpperCase(T.Count == 1 ? T.ID : T.ID + std::to_string(N)));
    }
  }
  return IDs;
}

// The location's own objects, drawn where the file draws them; those the description places
// come with the things.
void TSceneComposer::AddOwnPieces() {
  // A later object with the same upper-cased ID replaces the earlier one in this map.
  std::map<std::string, const TGXMLNode*> Nodes;
  for (const TGXMLNode* O : *FRoot->GetChilds("Object")) {
    Nodes[UpperCase(O->GetStrAttrDef("ID", ""))] = O;
  }
  // Own objects are in document order, and that index becomes the piece's Order within its layer.
  for (size_t I = 0; I < FOwnObjects.size(); ++I) {
    const TOwnObject& Own = FOwnObjects[I];
    const auto It = Nodes.find(UpperCase(Own.ID));
    if (It == Nodes.end()) {
      continue;
    }
    const TGXMLNode* O = It->second;
    const std::string Gfx = O->GetStrAttrDef("GfxURL", "");
    const std::string Ext = LowerCase(ExtractFileExt(Gfx));
    // Only visible objects with a PNG or JPEG picture become pieces that can cover or be covered.
    if (!O->GetBoolAttrDef("Visible", true) || (Ext != ".png" && Ext != ".jpg")) {
      continue; // animations and hidden objects cover nothing here
    }
    const std::string File = ContentPath(FContentFolder, "gfx\\" + Gfx);
    if (!FileExists(File)) {
      continue; // the checker names it
    }
    TScenePiece Piece;
    Piece.ID = Own.ID;
    Piece.Picture = std::make_shared<const TArtPicture>(
        TArtPicture::LoadSized(File, static_cast<int32_t>(O->GetFloatAttrDef("Width", 0)),
                               static_cast<int32_t>(O->GetFloatAttrDef("Height", 0))));
    Piece.Left = O->GetFloatAttrDef("Left", 0);
    Piece.Top = O->GetFloatAttrDef("Top", 0);
    Piece.Angle = O->GetFloatAttrDef("Angle", 0);
    // Objects before the block's place in the text are drawn under the composed things, those
    // after it over them.
    Piece.Layer = Own.Start < FBlockStart ? 0 : 2;
    Piece.Order = static_cast<double>(I);
    // Objects that take the mouse may not be covered by any placed thing or decoy.
    Piece.Protected = O->GetBoolAttrDef("AllowMouse", false);
    FLayout.Add(std::move(Piece));
  }
  AddCovers();
}

// What the game draws over the scene, over everything.
void TSceneComposer::AddCovers() {
  // Each cover becomes a solid rectangle of one colour, its size truncated to whole pixels, on the
  // cover layer in description order.
  for (size_t I = 0; I < FDescription.Covers.size(); ++I) {
    const TSceneRegion& R = FDescription.Covers[I];
    auto Cover = std::make_shared<TArtPicture>(static_cast<int32_t>(R.Width),
                                               static_cast<int32_t>(R.Height));
    for (int32_t Y = 0; Y < Cover->Height(); ++Y) {
      std::fill(Cover->Row(Y), Cover->Row(Y) + Cover->Width(), TGColor(0xC0202830));
    }
    TScenePiece Piece;
    Piece.ID = R.Name;
    Piece.Picture = std::move(Cover);
    Piece.Left = R.Left;
    Piece.Top = R.Top;
    Piece.Layer = CCoverLayer;
    Piece.Order = static_cast<double>(I);
    FLayout.Add(std::move(Piece));
  }
}

// --- Placing ---------------------------------------------------------------------------------

std::shared_ptr<const TArtPicture> TSceneComposer::Picture(const TSceneThing& Thing, float Size,
                                                           bool Mirror) {
  // "gfx\\..." is a picture of the content folder; anything else is art of the description's.
  const std::string Art = FixURLSlashes(Thing.Art);
  // rfind with position 0 tests whether the slash-fixed art path starts with "gfx\\".
  const std::string Path =
      Art.rfind("gfx\\", 0) == 0 ? ContentPath(FContentFolder, Art) : FDescription.ArtPath(Thing);
  // The art is loaded at the drawn size, lit, then mirrored when drawn so; the shared pointer lets
  // every candidate copy of the piece use one picture.
  TArtPicture P = TArtPicture::Load(Path, Size);
  P.ApplyLight(Thing.Light);
  if (Mirror) {
    P.Mirror();
  }
  return std::make_shared<const TArtPicture>(std::move(P));
}

TScenePiece TSceneComposer::Candidate(const TScenePiece& Piece, float X0, float Y0, float X1,
                                      float Y1, bool Behind) {
  // Left and Top are drawn uniformly within the given bounds and rounded to whole pixels.
  TScenePiece P = Piece;
  P.Left = static_cast<float>(std::round(X0 + (X1 - X0) * FRandom.Random()));
  P.Top = static_cast<float>(std::round(Y0 + (Y1 - Y0) * FRandom.Random()));
  const TTurnedBox Box = TurnedBox(static_cast<float>(P.Picture->Width()),
                                   static_cast<float>(P.Picture->Height()), P.Angle);
  // Drawn from the top of the screen down, in the order composed where two end alike.
  P.Layer = 1;
  // Things lower on the screen are drawn later: Top 100 with MaxY 40 gives 140, plus 1e-6 for each
  // thing composed before it, so equal bottoms keep composition order. Behind puts the thing under
  // all of layer 1.
  P.Order = (Behind ? -1e6 : P.Top + Box.MaxY) + 1e-6 * static_cast<double>(FComposed.size());
  return P;
}

TScenePiece TSceneComposer::DrawnPiece(const TSceneThing& Thing, const std::string& ID) {
  // The draws in this order: size, angle, mirror (the same seed gives the same scene).
  const float Size = static_cast<float>(Draw(Thing.Size));
  TScenePiece Piece;
  Piece.ID = ID;
  Piece.Angle = static_cast<float>(std::round(Draw(Thing.Angle)));
  // The mirror coin is drawn only when the thing may be mirrored, because && stops first.
  const bool Mirror = Thing.Mirror && FRandom.Random(2) == 1;
  Piece.Picture = Picture(Thing, Size, Mirror);
  return Piece;
}

bool TSceneComposer::Room(const TSceneThing& Thing, const TArtPicture& Picture, float Angle,
                          float& X0, float& Y0, float& X1, float& Y1) const {
  // The region is looked up by name and used directly.
  const TSceneRegion& R = *FDescription.FindRegion(Thing.Region);
  const TTurnedBox Box =
      TurnedBox(static_cast<float>(Picture.Width()), static_cast<float>(Picture.Height()), Angle);
  // Bounds keep the turned box inside the region: Left 100, Width 300, MinX -10 and MaxX 50 give
  // X0 110 and X1 350.
  X0 = R.Left - Box.MinX;
  Y0 = R.Top - Box.MinY;
  X1 = R.Left + R.Width - Box.MaxX;
  Y1 = R.Top + R.Height - Box.MaxY;
  if (R.Floor) {
    // On a floor region the top may only range over the last CFloorPlay pixels above the lowest
    // place.
    Y0 = std::max(Y0, Y1 - CFloorPlay); // standing on the bottom edge, give or take a little
  }
  // False when the turned box is wider or taller than the region.
  return X0 <= X1 && Y0 <= Y1;
}

void TSceneComposer::PlaceThings() {
  const double Least = FDescription.MinShown / 100.0;
  for (const TSceneThing& T : FDescription.Things) {
    if (T.Decoy) {
      continue;
    }
    for (int32_t N = 1; N <= T.Count; ++N) {
      TComposed C;
      C.ID = T.Count == 1 ? T.ID : T.ID + std::to_string(N);
      C.GroupID = T.Count == 1 ? std::string() : T.ID;
      C.Thing = &T;
      // An animated object's position is set by the animation, so placing it is refused outright.
      if (std::find(FAnimated.begin(), FAnimated.end(), UpperCase(C.ID)) != FAnimated.end()) {
        throw std::runtime_error(Where(T) + C.ID + " is moved by an animation of " +
                                 FDescription.Location +
                                 ": the composer cannot place it (leave it to the location)");
      }
      const auto Existing = FExisting.find(UpperCase(C.ID));
      C.OfLocation = Existing != FExisting.end();
      // Listed when the description gives pages, or when the location's existing object has a
      // PageMax.
      C.Listed = T.Listed() || (C.OfLocation && Existing->second.Listed);
      TScenePiece Piece = DrawnPiece(T, C.ID);
      const float Angle = Piece.Angle;
      Piece.Listed = C.Listed;
      // A way somewhere the composer places is kept clear as the location's own ways are.
      Piece.Protected = C.OfLocation && Existing->second.Way && !C.Listed;
      // MinSize binds only listed things, on the shorter side of the lit and mirrored picture.
      if (C.Listed &&
          std::min(Piece.Picture->Width(), Piece.Picture->Height()) < FDescription.MinSize) {
        throw std::runtime_error(
            Where(T) + C.ID + " would be " + std::to_string(Piece.Picture->Width()) + " x " +
            std::to_string(Piece.Picture->Height()) + " pixels, under MinSize " +
            Number(FDescription.MinSize) + " on its shorter side: make its Size larger");
      }
      // A hidden thing ignores its region and is placed under its hider.
      if (!T.HiddenBy.empty()) {
        C.Hidden = true;
        C.Piece = FLayout.Add(PlaceHidden(T, std::move(Piece)));
        FComposed.push_back(std::move(C));
        continue;
      }
      float X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
      if (!Room(T, *Piece.Picture, Angle, X0, Y0, X1, Y1)) {
        throw std::runtime_error(Where(T) + C.ID + " (" + std::to_string(Piece.Picture->Width()) +
                                 " x " + std::to_string(Piece.Picture->Height()) +
                                 " pixels, turned " + Number(Angle) +
                                 " degrees) does not fit in region " + T.Region);
      }
      // The place where it hides least of the listed things before it and they least of it.
      double BestScore = 1e18;
      TScenePiece Best;
      for (int32_t Try = 0; Try < CThingTries; ++Try) {
        const TScenePiece P = Candidate(Piece, X0, Y0, X1, Y1, T.Behind);
        // Mask holds the screen pixels this candidate covers, sorted for binary_search; Takes
        // counts, for each piece, the pixels this candidate would hide.
        const TPieceMask Mask = FLayout.Mask(P);
        const std::vector<int32_t> Taken = FLayout.Takes(P, Mask);
        // What of it the pieces drawn after it would hide; a listed thing shows its middle
        // (when its middle is of it: a ring's is not).
        const int32_t Hidden = FLayout.HiddenBehind(P, Mask);
        TPieceMask Middle;
        for (const int32_t Pixel : FLayout.Middle(P)) {
          if (std::binary_search(Mask.begin(), Mask.end(), Pixel)) {
            Middle.push_back(Pixel);
          }
        }
        // The middle shows only when none of the middle pixels that belong to the thing lie under
        // later pieces.
        const bool MiddleShows = FLayout.HiddenBehind(P, Middle) == 0;
        double Score = Hidden;
        // A listed candidate must keep Least of its reach in sight after pieces drawn over it; an
        // unlisted one only has to spare others.
        bool Fair = !C.Listed ||
                    (static_cast<double>(Mask.size()) - Hidden >= Least * TSceneLayout::Reach(P) &&
                     MiddleShows);
        for (size_t J = 0; J < Taken.size() && Fair; ++J) {
          const auto I = static_cast<int32_t>(J);
          // Any covering of a protected piece ends the check; the loop stops as soon as Fair is
          // false.
          Fair = !(FLayout.Pieces()[J].Protected && Taken[J] > 0);
          if (FLayout.Pieces()[J].Listed) {
            Score += Taken[J];
            // Each listed piece it overlaps must keep Least of its area in sight and its centre
            // uncovered.
            Fair = Fair && FLayout.Shown(I) - Taken[J] >= Least * FLayout.Area(I) &&
                   !FLayout.CoversCentre(P, Mask, I);
          }
        }
        // Lowest score wins; ties keep the earliest candidate.
        if (Fair && Score < BestScore) {
          BestScore = Score;
          Best = P;
        }
      }
      if (!Best.Picture) {
        throw std::runtime_error(Where(T) + C.ID + " finds no place in region " + T.Region +
                                 " where MinShown " + Number(FDescription.MinShown) +
                                 " % of it and of the listed things around it show");
      }
      C.Piece = FLayout.Add(std::move(Best));
      // Checked again once the piece is in the layout, where its shown share is measured against
      // all pieces.
      if (C.Listed && FLayout.ShownShare(C.Piece) < Least) {
        throw std::runtime_error(
            Where(T) + C.ID + " shows " + Number(FLayout.ShownShare(C.Piece) * 100) +
            " % at best in region " + T.Region + ", under MinShown " +
            Number(FDescription.MinShown) + " %: the location's own objects cover the region");
      }
      FComposed.push_back(std::move(C));
    }
  }
}

TScenePiece TSceneComposer::PlaceHidden(const TSceneThing& T, TScenePiece Piece) {
  const std::vector<TScenePiece>& Pieces = FLayout.Pieces();
  // The first piece whose ID matches HiddenBy in any letter case, so the hider must be an own
  // object or a thing placed before this one.
  const auto Hider = std::find_if(Pieces.begin(), Pieces.end(), [&T](const TScenePiece& P) {
    return SameText(P.ID, T.HiddenBy);
  });
  if (Hider == Pieces.end()) {
    throw std::runtime_error(Where(T) + T.ID + " lies under " + T.HiddenBy +
                             ", which is neither a thing described before it nor an object of "
                             "the location");
  }
  if (Hider->Layer == 0) {
    throw std::runtime_error(Where(T) + T.ID + " cannot lie under " + Hider->ID +
                             ", which is drawn before the composed objects: put the location's "
                             "hoe-compose markers before it");
  }
  const auto HiderIndex = static_cast<int32_t>(Hider - Pieces.begin());
  const TScenePiece HiderPiece = *Hider;
  const TTurnedBox HiderBox =
      TurnedBox(static_cast<float>(HiderPiece.Picture->Width()),
                static_cast<float>(HiderPiece.Picture->Height()), HiderPiece.Angle);
  // Screen centre of the hider's turned box.
  const float CX = HiderPiece.Left + (HiderBox.MinX + HiderBox.MaxX) / 2;
  const float CY = HiderPiece.Top + (HiderBox.MinY + HiderBox.MaxY) / 2;
  const TTurnedBox Box = TurnedBox(static_cast<float>(Piece.Picture->Width()),
                                   static_cast<float>(Piece.Picture->Height()), Piece.Angle);
  const double Least = FDescription.MinShown / 100.0;
  double BestCovered = -1;
  TScenePiece Best;
  for (int32_t Try = 0; Try < CThingTries; ++Try) {
    // Its middle somewhere in the middle half of the hider's box; drawn just before the hider.
    TScenePiece P = Piece;
    // Random() - 0.5 times the width, halved, moves the middle up to a quarter of the box either
    // way: a box 200 wide gives offsets of up to 50.
    const float MX =
        CX + (HiderBox.MaxX - HiderBox.MinX) * static_cast<float>(FRandom.Random() - 0.5) / 2;
    const float MY =
        CY + (HiderBox.MaxY - HiderBox.MinY) * static_cast<float>(FRandom.Random() - 0.5) / 2;
    // Left and Top put the candidate's box centre on the drawn middle, rounded to whole pixels.
    P.Left = std::round(MX - (Box.MinX + Box.MaxX) / 2);
    P.Top = std::round(MY - (Box.MinY + Box.MaxY) / 2);
    P.Layer = HiderPiece.Layer;
    // Just below the hider's Order on its layer, so it is drawn immediately before the hider.
    P.Order = HiderPiece.Order - 1e-3;
    const TPieceMask Mask = FLayout.Mask(P);
    int32_t UnderHider = 0, UnderOthers = 0;
    for (const int32_t Pixel : Mask) {
      // Each pixel is charged to the piece that owns it: the hider, or another piece drawn after
      // this candidate.
      const int32_t Owner = FLayout.Owner(Pixel % FLayout.Width(), Pixel / FLayout.Width());
      if (Owner == HiderIndex) {
        ++UnderHider;
      } else if (Owner >= 0 && P.DrawnBefore(Pieces[static_cast<size_t>(Owner)])) {
        ++UnderOthers;
      }
    }
    const double Reach = TSceneLayout::Reach(P);
    // Hidden while the hider stands, found once it goes.
    const bool Fair =
        UnderHider >= Reach / 2 && static_cast<double>(Mask.size()) - UnderOthers >= Least * Reach;
    // The candidate hidden most by the hider wins.
    if (Fair && UnderHider > BestCovered) {
      BestCovered = UnderHider;
      Best = P;
    }
  }
  if (!Best.Picture) {
    throw std::runtime_error(Where(T) + T.ID + " finds no place under " + HiderPiece.ID +
                             " that hides half of it and leaves MinShown " +
                             Number(FDescription.MinShown) + " % of it in sight once " +
                             HiderPiece.ID + " goes");
  }
  return Best;
}

void TSceneComposer::PlaceDecoys() {
  const double Least = FDescription.MinShown / 100.0;
  // Middle of the MinShown to MaxShown band as a fraction: 40 and 80 give 0.6.
  const double Target = (FDescription.MinShown + FDescription.MaxShown) / 200.0;
  int32_t Number1 = 0;
  for (const TSceneThing& T : FDescription.Things) {
    if (!T.Decoy) {
      continue;
    }
    for (int32_t N = 1; N <= T.Count; ++N) {
      TComposed C;
      char ID[64];
      // Decoys are numbered across all decoy things, Clutter01, Clutter02 and so on, after the
      // location ID; Write clears stale files by that prefix.
      std::snprintf(ID, sizeof ID, "Clutter%02d", ++Number1);
      C.ID = FLocationID + ID;
      C.Thing = &T;
      TScenePiece Piece = DrawnPiece(T, C.ID);
      const float Angle = Piece.Angle;
      Piece.Layer = 1;
      Piece.Decoy = true;
      float X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
      if (!Room(T, *Piece.Picture, Angle, X0, Y0, X1, Y1)) {
        throw std::runtime_error(Where(T) + "a decoy of " + T.Art + " (" +
                                 std::to_string(Piece.Picture->Width()) + " x " +
                                 std::to_string(Piece.Picture->Height()) +
                                 " pixels) does not fit in region " + T.Region);
      }
      // Where it brings the listed things it stands over nearest the middle of the band, and
      // hides none of them below MinShown.
      double BestScore = 1e18;
      TScenePiece Best;
      for (int32_t Try = 0; Try < CDecoyTries; ++Try) {
        // Decoys are never sent behind: they are ordered by their bottom edge like placed things.
        const TScenePiece P = Candidate(Piece, X0, Y0, X1, Y1, false);
        const TPieceMask Mask = FLayout.Mask(P);
        const std::vector<int32_t> Taken = FLayout.Takes(P, Mask);
        // A decoy hidden behind the others would be clutter nobody sees.
        bool Fair = static_cast<double>(Mask.size()) - FLayout.HiddenBehind(P, Mask) >=
                    CDecoyShown * TSceneLayout::Reach(P);
        double Score = 0;
        for (size_t J = 0; J < Taken.size() && Fair; ++J) {
          if (Taken[J] == 0) {
            continue;
          }
          // Protected pieces must stay wholly clickable.
          if (FLayout.Pieces()[J].Protected) {
            Fair = false; // a hot spot, a way, a character: clicks must find all of it
            continue;
          }
          if (FLayout.Pieces()[J].Decoy) {
            const auto I = static_cast<int32_t>(J);
            // An overlapped decoy keeps CDecoyShown of its area.
            Fair = FLayout.Shown(I) - Taken[J] >= CDecoyShown * FLayout.Area(I);
            continue;
          }
          if (!FLayout.Pieces()[J].Listed) {
            continue;
          }
          const auto I = static_cast<int32_t>(J);
          const double Before = FLayout.ShownShare(I);
          const double After = double(FLayout.Shown(I) - Taken[J]) / FLayout.Area(I);
          // A listed thing may be covered only when the decoy's MayCover is set, it keeps Least of
          // its area and its centre stays clear.
          Fair = T.MayCover && After >= Least && !FLayout.CoversCentre(P, Mask, I);
          // Score is the change in distance from Target: with Target 0.6, Before 0.9 and After 0.7
          // it adds 0.1 - 0.3 = -0.2, a gain.
          Score += std::abs(After - Target) - std::abs(Before - Target);
        }
        if (Fair && Score < BestScore) {
          BestScore = Score;
          Best = P;
        }
      }
      if (!Best.Picture) {
        throw std::runtime_error(Where(T) + "a decoy of " + T.Art + " finds no place in region " +
                                 T.Region + " where a quarter of it shows and every listed " +
                                 "thing keeps MinShown " + Number(FDescription.MinShown) +
                                 " % of its pixels");
      }
      C.Piece = FLayout.Add(std::move(Best));
      FComposed.push_back(std::move(C));
    }
  }
}

// --- Writing ---------------------------------------------------------------------------------

void TSceneComposer::BuildLocationText() {
  FPictures.clear();
  std::string Pictures = FDescription.Pictures;
  // Trailing backslashes are stripped so exactly one separates the folder from the file name.
  while (!Pictures.empty() && Pictures.back() == '\\') {
    Pictures.pop_back();
  }
  std::vector<const TComposed*> Block;
  for (TComposed& C : FComposed) {
    // The object's GfxURL is relative to gfx; the FPictures key adds "gfx\\" so Write can place it
    // under the content folder.
    C.GfxURL = Pictures + "\\" + C.ID + ".png";
    FPictures["gfx\\" + C.GfxURL] =
        FLayout.Pieces()[static_cast<size_t>(C.Piece)].Picture->PngBytes();
    Block.push_back(&C);
  }
  // Drawn from far (the top of the screen) to near.
  std::stable_sort(Block.begin(), Block.end(), [this](const TComposed* A, const TComposed* B) {
    return FLayout.Pieces()[static_cast<size_t>(A->Piece)].DrawnBefore(
        FLayout.Pieces()[static_cast<size_t>(B->Piece)]);
  });
  std::string Text = std::string(CBlockBegin) + " (written by hoe-compose from " +
                     ExtractFileName(FDescription.FileName) + "; edit that, not this) -->\n";
  for (const TComposed* C : Block) {
    Text += "  " + (C->OfLocation ? PlacedElement(*C) : NewElement(*C)) + "\n";
  }
  Text += "  " + std::string(CBlockEnd);
  // With no old block the text goes before </Location> on its own indented line.
  if (!FHasBlock) {
    Text = "  " + Text + "\n";
  }
  // The kept elements leave their places (with their lines, when they stand alone on them); the
  // block takes the markers' place.
  std::vector<std::pair<size_t, size_t>> Cuts;
  // Kept location elements are cut from where they stood; those inside the old block go with it.
  for (const auto& [ID, E] : FExisting) {
    if (E.Start >= FBlockStart && E.Start < FBlockEnd) {
      continue; // inside the old block, which goes whole
    }
    size_t From = E.Start;
    size_t To = E.End;
    // When no newline precedes the element, rfind gives npos and npos + 1 wraps to 0, the start of
    // the text.
    const size_t LineStart = FOriginalText.rfind('\n', From) + 1;
    // An element alone on its line is cut with the line's indentation, trailing blanks and its
    // newline, leaving no blank line behind.
    if (FOriginalText.find_first_not_of(" \t", LineStart) == From) {
      From = LineStart;
      const size_t After = FOriginalText.find_first_not_of(" \t\r", To);
      if (After != std::string::npos && FOriginalText[After] == '\n') {
        To = After + 1;
      }
    }
    Cuts.emplace_back(From, To);
  }
  Cuts.emplace_back(FBlockStart, FBlockEnd);
  // Cuts are applied in text order; the old block's cut, even an empty one, is where the new block
  // text goes.
  std::sort(Cuts.begin(), Cuts.end());
  std::string Whole;
  size_t At = 0;
  for (const auto& [From, To] : Cuts) {
    Whole += FOriginalText.substr(At, From - At);
    if (From == FBlockStart && To == FBlockEnd) {
      Whole += Text;
    }
    At = To;
  }
  FLocationText = Whole + FOriginalText.substr(At);
}

std::string TSceneComposer::NewElement(const TComposed& C) const {
  const TScenePiece& P = FLayout.Pieces()[static_cast<size_t>(C.Piece)];
  const TSceneThing& T = *C.Thing;
  std::string Text = "<Object" + Attr("ID", C.ID);
  if (!C.GroupID.empty()) {
    Text += Attr("GroupID", C.GroupID);
  }
  // Only things listed by the description get pages, a caption and the Pickable behaviour.
  if (T.Listed()) {
    Text += Attr("PageMin", std::to_string(T.PageMin)) +
            Attr("PageMax", std::to_string(T.PageMax)) + Attr("Caption", T.Caption) +
            Attr("LocationBehaviorName", "Pickable");
  }
  if (!T.HiddenBy.empty()) {
    Text += Attr("HiddenBy", T.HiddenBy);
  }
  Text += Attr("GfxURL", C.GfxURL) + Attr("Left", Number(P.Left)) + Attr("Top", Number(P.Top)) +
          Attr("Width", std::to_string(P.Picture->Width())) +
          Attr("Height", std::to_string(P.Picture->Height()));
  // Angle is written only when the drawn angle is not zero.
  if (P.Angle != 0) {
    Text += Attr("Angle", Number(P.Angle));
  }
  // Everything composed takes the mouse: a click on a decoy finds the decoy, not the thing it
  // hides, as the player sees it.
  return Text + Attr("AllowMouse", "True") + "/>";
}

std::string TSceneComposer::PlacedElement(const TComposed& C) const {
  const TExisting& E = FExisting.at(UpperCase(C.ID));
  // The kept element is wrapped in a one-element location so TLocationDocument can edit its
  // attributes, and the wrapper is cut off again afterwards.
  const std::string Head = "<Location>\n  ";
  TLocationDocument Element(Head + FOriginalText.substr(E.Start, E.End - E.Start) +
                            "\n</Location>\n");
  const TScenePiece& P = FLayout.Pieces()[static_cast<size_t>(C.Piece)];
  std::vector<std::pair<std::string, std::string>> Values{
      {"GfxURL", C.GfxURL},
      {"Left", Number(P.Left)},
      {"Top", Number(P.Top)},
      {"Width", std::to_string(P.Picture->Width())},
      {"Height", std::to_string(P.Picture->Height())},
      {"AllowMouse", "True"}};
  // An existing Angle is rewritten even when the new angle is zero, so a stale turn does not
  // remain.
  if (P.Angle != 0 || !Element.Attribute(C.ID, "Angle").empty()) {
    Values.emplace_back("Angle", Number(P.Angle));
  }
  if (!C.Thing->HiddenBy.empty()) {
    Values.emplace_back("HiddenBy", C.Thing->HiddenBy);
  }
  Element.SetAttributes(C.ID, Values);
  const std::string& Text = Element.Text();
  return Text.substr(Head.size(),
                     Text.size() - Head.size() - std::string("\n</Location>\n").size());
}

void TSceneComposer::Write() const {
  namespace fs = std::filesystem;
  // A painted screen writes only its picture, creating its folder first.
  if (!FDescription.Picture.empty()) {
    for (const auto& [Path, Bytes] : FPictures) {
      ForceDirectories(FolderOf(ContentPath(FContentFolder, Path)));
      WriteFileDurably(ContentPath(FContentFolder, Path), Bytes);
    }
    return;
  }
  // Decoys an earlier composition wrote here and this one does not are removed.
  const std::string Folder = ContentPath(FContentFolder, "gfx\\" + FDescription.Pictures);
  ForceDirectories(Folder);
  // Files starting with the location ID and "Clutter" that this composition did not make are
  // deleted; other files in the folder stay.
  for (const fs::directory_entry& E : fs::directory_iterator(Folder)) {
    const std::string Name = E.path().filename().string();
    const std::string Path = "gfx\\" + FDescription.Pictures + "\\" + Name;
    if (Name.rfind(FLocationID + "Clutter", 0) == 0 && !FPictures.contains(Path)) {
      fs::remove(E.path());
    }
  }
  for (const auto& [Path, Bytes] : FPictures) {
    WriteFileDurably(ContentPath(FContentFolder, Path), Bytes);
  }
  // The location text is written after every picture it names.
  WriteFileDurably(ContentPath(FContentFolder, FDescription.Location), FLocationText);
}

TArtPicture TSceneComposer::Paint(bool WithCovers) const {
  TArtPicture Out(FLayout.Width(), FLayout.Height());
  std::vector<const TScenePiece*> Order;
  for (const TScenePiece& P : FLayout.Pieces()) {
    // Covers are painted only when asked for.
    if (WithCovers || P.Layer != CCoverLayer) {
      Order.push_back(&P);
    }
  }
  std::stable_sort(Order.begin(), Order.end(),
                   [](const TScenePiece* A, const TScenePiece* B) { return A->DrawnBefore(*B); });
  for (const TScenePiece* P : Order) {
    // Each covered screen pixel's centre is turned back by the piece's angle into the picture,
    // clamped to its last column and row, and blended through a 1 x 1 picture with Draw.
    const double A = P->Angle * 3.14159265358979323846 / 180.0;
    const double C = std::cos(A), S = std::sin(A);
    TArtPicture One(1, 1);
    for (const int32_t Pixel : FLayout.Mask(*P)) {
      const int32_t X = Pixel % FLayout.Width(), Y = Pixel / FLayout.Width();
      const double DX = X + 0.5 - P->Left, DY = Y + 0.5 - P->Top;
      One.Pixel(0, 0) = P->Picture->Pixel(
          std::min(P->Picture->Width() - 1, static_cast<int32_t>(std::ceil(DX * C + DY * S))),
          std::min(P->Picture->Height() - 1, static_cast<int32_t>(std::ceil(-DX * S + DY * C))));
      Out.Draw(One, X, Y);
    }
  }
  return Out;
}

// --- The figures -----------------------------------------------------------------------------

std::vector<double> TSceneComposer::ListedShown() const {
  // Hidden things are left out, since they show only once their hider goes.
  std::vector<double> Shown;
  for (const TComposed& C : FComposed) {
    if (C.Listed && !C.Hidden) {
      Shown.push_back(FLayout.ShownShare(C.Piece) * 100);
    }
  }
  return Shown;
}

double TSceneComposer::MedianShown() const {
  std::vector<double> Shown = ListedShown();
  if (Shown.empty()) {
    return 0;
  }
  std::sort(Shown.begin(), Shown.end());
  const size_t M = Shown.size() / 2;
  // Odd counts take the middle value; even counts average the two middle ones: 40, 60, 70 and 90
  // give 65.
  return Shown.size() % 2 ? Shown[M] : (Shown[M - 1] + Shown[M]) / 2;
}

std::string TSceneComposer::Report() const {
  std::string Out;
  int32_t Listed = 0, Decoys = 0;
  for (const TComposed& C : FComposed) {
    const TScenePiece& P = FLayout.Pieces()[static_cast<size_t>(C.Piece)];
    // Decoys are counted but get no report line.
    if (C.Thing->Decoy) {
      ++Decoys;
      continue;
    }
    const double Shown = FLayout.ShownShare(C.Piece) * 100;
    Listed += C.Listed;
    char Line[256];
    std::snprintf(Line, sizeof Line,
                  "  %-18s %3d x %-3d at %4.0f,%-4.0f %4.0f deg  shows %3.0f %%%s\n", C.ID.c_str(),
                  P.Picture->Width(), P.Picture->Height(), P.Left, P.Top, P.Angle, Shown,
                  C.Hidden                                    ? "  (hidden until its hider goes)"
                  : C.Listed && Shown > FDescription.MaxShown ? "  (more than MaxShown)"
                                                              : "");
    Out += Line;
  }
  char Total[256];
  // The last figure counts every piece in the layout, including background, own objects and
  // covers.
  std::snprintf(Total, sizeof Total, "%d objects composed (%d listed, %d decoys), %d in the scene",
                static_cast<int>(FComposed.size()), Listed, Decoys,
                static_cast<int>(FLayout.Pieces().size()));
  char Median[128] = "";
  if (Listed > 0) {
    std::snprintf(Median, sizeof Median, "; the median listed thing shows %.0f %%", MedianShown());
  }
  return Out + Total + Median + "\n";
}
