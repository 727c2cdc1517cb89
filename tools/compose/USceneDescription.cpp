/*
 * Parses a ".scene" text into a TSceneDescription. The XML is loaded with a table of element
 * lines, the root's attributes fill the scene's settings, and its children are read kind by kind:
 * regions, then covers, then things, then decoys. Each element is read through a TElementReader,
 * whose Fail puts the file name and the element's line before the message, so every complaint
 * points at its source. Checks that need earlier elements, such as a thing's region or a repeated
 * name or ID, look into the description built so far, which is why regions are read before
 * anything that names them.
 */
#include "USceneDescription.h"

#include "base/UGError.h"
#include "base/UGStrUtils.h"
#include "io/UGFileUtils.h"
#include "object/UGObject.h"
#include "xml/UGXMLDoc.h"
#include "xml/UGXMLNode.h"

#include <cmath>
#include <stdexcept>

namespace {

// Reads one element's attributes, naming the file and the element's line in every complaint.
class TElementReader {
public:
  // FWhere is built once, so each Fail only appends its message; the reader keeps a reference to
  // Node, so the node must outlive the reader.
  TElementReader(const TGXMLNode& Node, const std::string& FileName, int32_t Line)
      : FNode(Node)
      , FWhere(FileName + ", line " + std::to_string(Line) + ": ") {}

  [[noreturn]] void Fail(const std::string& What) const { throw std::runtime_error(FWhere + What); }
  bool Has(const char* Name) const { return FNode.HasAttr(Name); }
  std::string Text(const char* Name, const std::string& Default = "") const {
    return FNode.GetStrAttrDef(Name, Default);
  }
  // Blanks count as missing: the value is trimmed before the check, and the trimmed text is what
  // is returned.
  std::string Required(const char* Name) const {
    std::string Value = Trim(FNode.GetStrAttrDef(Name, ""));
    if (Value.empty()) {
      Fail("<" + FNode.Name() + "> needs " + Name);
    }
    return Value;
  }
  // An absent attribute yields Default unchecked; a present one must parse as a float and be
  // finite.
  float Number(const char* Name, float Default) const {
    if (!Has(Name)) {
      return Default;
    }
    float Value = 0;
    if (!SafeTryStrToFloat(Trim(Text(Name)), Value) || !std::isfinite(Value)) {
      Fail(std::string(Name) + "=\"" + Text(Name) + "\" is not a number");
    }
    return Value;
  }
  int32_t Whole(const char* Name, int32_t Default) const {
    if (!Has(Name)) {
      return Default;
    }
    int32_t Value = 0;
    if (!TryStrToInt(Trim(Text(Name)), Value)) {
      Fail(std::string(Name) + "=\"" + Text(Name) + "\" is not a whole number");
    }
    return Value;
  }
  bool Switch(const char* Name, bool Default) const {
    if (!Has(Name)) {
      return Default;
    }
    bool Value = false;
    if (!TryStrToBool(Trim(Text(Name)), Value)) {
      Fail(std::string(Name) + "=\"" + Text(Name) + "\" is neither True nor False");
    }
    return Value;
  }
  // "40", or "36..50": a value, or the range a random value is drawn from.
  TSceneRange Range(const char* Name, TSceneRange Default) const {
    // Without "..", the one value is both ends, so "40" gives 40..40; with it, both halves are
    // trimmed and parsed, so "36 .. 50" gives 36..50. The search takes the first "..", so a
    // negative low such as "-20..20" still splits after "-20". A reversed range such as "50..36"
    // fails.
    if (!Has(Name)) {
      return Default;
    }
    const std::string Value = Trim(Text(Name));
    const size_t Dots = Value.find("..");
    TSceneRange R;
    const bool Read = Dots == std::string::npos
                          ? SafeTryStrToFloat(Value, R.Low)
                          : SafeTryStrToFloat(Trim(Value.substr(0, Dots)), R.Low) &&
                                SafeTryStrToFloat(Trim(Value.substr(Dots + 2)), R.High);
    if (Dots == std::string::npos) {
      R.High = R.Low;
    }
    if (!Read || R.High < R.Low) {
      Fail(std::string(Name) + "=\"" + Value + "\" is neither a number nor a range LOW..HIGH");
    }
    return R;
  }
  // "#RRGGBB".
  uint32_t Colour(const char* Name, uint32_t Default) const {
    if (!Has(Name)) {
      return Default;
    }
    const std::string Value = Trim(Text(Name));
    // The value must be exactly seven characters, '#' then six hex digits of either case; the
    // digits are then read base 16, so "#E08050" becomes 0xE08050, the 0xRRGGBB layout of
    // TSceneLight::Tint.
    if (Value.size() != 7 || Value[0] != '#' ||
        Value.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
      Fail(std::string(Name) + "=\"" + Value + "\" is not a colour #RRGGBB");
    }
    return static_cast<uint32_t>(std::stoul(Value.substr(1), nullptr, 16));
  }
  TSceneLight Light(const TSceneLight& Default) const {
    // Each of the three attributes falls back to the matching field of Default on its own, so an
    // element can override only its Shade and keep the inherited tint; the limits are checked on
    // the merged result.
    TSceneLight L = Default;
    L.Tint = Colour("Tint", Default.Tint);
    L.Amount = Number("TintAmount", Default.Amount);
    L.Shade = Number("Shade", Default.Shade);
    if (L.Amount < 0 || L.Amount > 1 || L.Shade < 0 || L.Shade > 2) {
      Fail("TintAmount goes from 0 to 1 and Shade from 0 to 2");
    }
    return L;
  }

private:
  const TGXMLNode& FNode;
  std::string FWhere;
};

void ReadScene(const TElementReader& R, TSceneDescription& D) {
  // Picture decides the kind: with it, Background is required too and Location or Pictures
  // alongside is refused; without it, Location and Pictures are both required. Numeric settings
  // fall back to the defaults already in D, and the share and screen checks run only after all are
  // read.
  if (R.Has("Picture")) {
    D.Picture = FixURLSlashes(R.Required("Picture"));
    D.Background = FixURLSlashes(R.Required("Background"));
    D.BackgroundShade = R.Number("BackgroundShade", 1);
    if (R.Has("Location") || R.Has("Pictures")) {
      R.Fail("a scene is a location (Location, Pictures) or a painted screen (Picture, "
             "Background), not both");
    }
  } else {
    D.Location = FixURLSlashes(R.Required("Location"));
    D.Pictures = FixURLSlashes(R.Required("Pictures"));
  }
  if (R.Has("Art")) {
    D.ArtFolder = R.Text("Art");
  }
  // Seed is read as a signed whole number and converted, so a negative seed wraps to a large
  // unsigned value.
  D.Seed = static_cast<uint32_t>(R.Whole("Seed", 1));
  D.MinShown = R.Number("MinShown", D.MinShown);
  D.MaxShown = R.Number("MaxShown", D.MaxShown);
  D.MinSize = R.Number("MinSize", D.MinSize);
  D.ScreenWidth = R.Whole("Width", D.ScreenWidth);
  D.ScreenHeight = R.Whole("Height", D.ScreenHeight);
  D.Light = R.Light(D.Light);
  if (D.MinShown <= 0 || D.MinShown > D.MaxShown || D.MaxShown > 100) {
    R.Fail("MinShown and MaxShown are shares in percent, 0 < MinShown <= MaxShown <= 100");
  }
  if (D.ScreenWidth <= 0 || D.ScreenHeight <= 0) {
    R.Fail("the screen's Width and Height must be above 0");
  }
}

// Serves both regions and covers. Only regions are checked for a repeated name, and only against
// regions read before this one, because FindRegion searches D.Regions alone; covers may repeat a
// name or share one with a region.
TSceneRegion ReadRegion(const TElementReader& R, const TSceneDescription& D, int32_t Line,
                        bool Cover) {
  TSceneRegion Region;
  Region.Name = R.Required("Name");
  Region.Left = R.Number("Left", 0);
  Region.Top = R.Number("Top", 0);
  Region.Width = R.Number("Width", 0);
  Region.Height = R.Number("Height", 0);
  Region.Floor = R.Switch("Floor", false);
  Region.Line = Line;
  if (Region.Width <= 0 || Region.Height <= 0) {
    R.Fail("region " + Region.Name + " needs a Width and a Height above 0");
  }
  if (!Cover && D.FindRegion(Region.Name)) {
    R.Fail("a region named " + Region.Name + " is described twice");
  }
  return Region;
}

TSceneThing ReadThing(const TElementReader& R, const TSceneDescription& D, bool Decoy,
                      int32_t Line) {
  // Size and Angle start from TSceneThing's own initialisers (40..40 and 0..0), Light from the
  // scene's; a decoy's ID stays empty and is never read.
  TSceneThing T;
  T.Decoy = Decoy;
  T.Line = Line;
  if (!Decoy) {
    T.ID = R.Required("ID");
  }
  T.Art = R.Required("Art");
  T.Region = R.Required("Region");
  T.Size = R.Range("Size", T.Size);
  T.Angle = R.Range("Angle", T.Angle);
  T.Count = R.Whole("Count", 1);
  T.PageMin = R.Whole("PageMin", 0);
  T.PageMax = R.Whole("PageMax", 0);
  T.Caption = R.Text("Caption");
  T.MayCover = R.Switch("MayCover", true);
  T.Mirror = R.Switch("Mirror", false);
  T.Behind = R.Switch("Behind", false);
  T.HiddenBy = Trim(R.Text("HiddenBy"));
  // Count is read again here, so HiddenBy is refused on every decoy and on any thing whose Count
  // is not 1, before the Count range itself is checked.
  if (!T.HiddenBy.empty() && (Decoy || R.Whole("Count", 1) != 1)) {
    R.Fail("only a single thing may lie hidden under another (HiddenBy)");
  }
  T.Behind = R.Switch("Behind", false);
  T.HiddenBy = Trim(R.Text("HiddenBy"));
  if (!T.HiddenBy.empty() && (Decoy || R.Whole("Count", 1) != 1)) {
    R.Fail("only a single thing may lie hidden under another (HiddenBy)");
  }
  T.Light = R.Light(D.Light);
  // The region must be a <Region>, not a <Cover>, since FindRegion does not look at covers.
  if (!D.FindRegion(T.Region)) {
    R.Fail("no region is named " + T.Region);
  }
  if (T.Count < 1 || T.Count > 99) {
    R.Fail("Count goes from 1 to 99");
  }
  if (T.Size.Low < 4) {
    R.Fail("Size is the longer side on the screen in pixels, at least 4");
  }
  if (Decoy && T.PageMax > 0) {
    R.Fail("a decoy is never listed: a thing to find is a <Thing> with an ID");
  }
  // With PageMax above 0, PageMin must lie in 1..PageMax, so PageMin left at its default 0 with
  // PageMax="2" fails; with PageMax 0 the thing is not listed and PageMin is not checked.
  if (T.PageMax > 0 && (T.PageMin < 1 || T.PageMin > T.PageMax)) {
    R.Fail("a listed thing's pages run from PageMin (1 or more) to PageMax");
  }
  if (T.Listed() && T.Caption.empty()) {
    R.Fail("listed thing " + T.ID + " needs a Caption (the item list's text)");
  }
  // Only non-decoys are compared, by SameText, and only with the things already read; a thing with
  // Count 3 is still a single entry here.
  for (const TSceneThing& Other : D.Things) {
    if (!Decoy && !Other.Decoy && SameText(Other.ID, T.ID)) {
      R.Fail("thing " + T.ID + " is described twice (line " + std::to_string(Other.Line) + ")");
    }
  }
  return T;
}

} // namespace

const TSceneRegion* TSceneDescription::FindRegion(const std::string& Name) const {
  for (const TSceneRegion& R : Regions) {
    if (SameText(R.Name, Name)) {
      return &R;
    }
  }
  return nullptr;
}

std::string TSceneDescription::ArtPath(const TSceneThing& Thing) const {
  // An Art starting with '/' is used as written; any other is joined to ArtFolder with a slash
  // between. ArtFolder is the description's folder unless the scene's Art attribute sets it.
  if (!Thing.Art.empty() && Thing.Art.front() == '/') {
    return Thing.Art;
  }
  return IncludeTrailingSlash(ArtFolder) + Thing.Art;
}

TSceneDescription ParseSceneDescription(const std::string& Text, const std::string& FileName) {
  TGObjectPtr<TGXMLNode> Root(new TGXMLNode("Scene"));
  TGXMLLineTable Lines;
  try {
    LoadXMLDocumentWithLines(*Root, Text, Lines);
  } catch (const std::exception& E) {
    throw std::runtime_error(FileName + ", line " + std::to_string(Lines.ErrorLine()) + ": " +
                             E.what());
  }
  TSceneDescription D;
  D.FileName = FileName;
  D.ArtFolder = FolderOf(FileName);
  if (Root->Name() != "Scene") {
    throw std::runtime_error(FileName + ", line " + std::to_string(Lines.LineOf(Root.get())) +
                             ": the root element is <" + Root->Name() + ">, not <Scene>");
  }
  ReadScene(TElementReader(*Root, FileName, Lines.LineOf(Root.get())), D);
  // Children are grouped by their element name: regions first, then things, then decoys.
  for (int I = 0; I < Root->GetChildsCount(); ++I) {
    const TGXMLNode* First = Root->GetIndexedChilds(I)->GetItem(0);
    const std::string& Name = First->Name();
    if (Name != "Region" && Name != "Cover" && Name != "Thing" && Name != "Decoy") {
      TElementReader(*First, FileName, Lines.LineOf(First))
          .Fail("<" + Name + "> is not known here (Region, Cover, Thing, Decoy)");
    }
  }
  for (const TGXMLNode* Child : *Root->GetChilds("Region")) {
    const int32_t Line = Lines.LineOf(Child);
    D.Regions.push_back(ReadRegion(TElementReader(*Child, FileName, Line), D, Line, false));
  }
  for (const TGXMLNode* Child : *Root->GetChilds("Cover")) {
    const int32_t Line = Lines.LineOf(Child);
    D.Covers.push_back(ReadRegion(TElementReader(*Child, FileName, Line), D, Line, true));
  }
  // Every <Thing> is read before any <Decoy>, whatever their order in the file, so D.Things holds
  // all things and then all decoys.
  for (const char* Kind : {"Thing", "Decoy"}) {
    for (const TGXMLNode* Child : *Root->GetChilds(Kind)) {
      const int32_t Line = Lines.LineOf(Child);
      D.Things.push_back(ReadThing(TElementReader(*Child, FileName, Line), D,
                                   std::string_view(Kind) == "Decoy", Line));
    }
  }
  // Decoys count here: a scene of decoys alone passes this check.
  if (D.Things.empty()) {
    throw std::runtime_error(FileName + ": the scene describes no things");
  }
  return D;
}

TSceneDescription ReadSceneDescription(const std::string& FileName) {
  // Checked first, so a missing file is named as such before any reading.
  if (!FileExists(FileName)) {
    throw std::runtime_error(FileName + ": no such file");
  }
  return ParseSceneDescription(ReadFile(FileName), FileName);
}
