/*
 * Checks the game's location files in stages that share state. CheckIDs reads each parsed file
 * whose root is "Location", records location IDs and object IDs with case ignored, and then checks
 * the object names that other elements use. This runs only after every file's objects are known,
 * because FObjectHomes spans all files. LoadWorld hands each file without an ID fault to the
 * engine's loader and keeps the result in FLoaded. CheckDistributions, CheckPlacement,
 * CheckWayCursors and the destructor work only on FLoaded, so they find nothing before LoadWorld
 * has run.
 */
#include "ULocationChecks.h"

#include "base/UGError.h"
#include "base/UGFormat.h"
#include "base/UGRandom.h"
#include "base/UGStrUtils.h"
#include "locations/ULocation.h"
#include "locations/ULocationItemsDistribution.h"
#include "locations/ULocationLoader.h"
#include "objects/UGameObject.h"

#include <algorithm>

namespace {

std::string Quoted(std::string_view Text) {
  return "\"" + std::string(Text) + "\"";
}

// "loc\Harbour.loc" is the location "Harbour.loc".
std::string LocationURL(const std::string& File) {
  return FileNameToURL("\\" + File);
}

// The play screen's size in pixels that CheckPlacement tests object boxes against; the off-screen
// message spells out (800, 600) itself, so a change here must change that text too.
constexpr float CScreenWidth = 800;
constexpr float CScreenHeight = 600;
constexpr const char* CPlayScreenFile = "win\\GameScreen.win";
constexpr const char* CPanelName = "GameInterface";

// Each side is clamped at zero, so an inverted rectangle, as Intersection yields for boxes that do
// not meet, has area 0: (10, 10)-(5, 20) gives 0, not -50.
float Area(const TGRectFloat& R) {
  return std::max(0.0f, R.Right - R.Left) * std::max(0.0f, R.Bottom - R.Top);
}

// When A and B do not overlap the result is inverted and Area makes it 0; (0, 0)-(100, 100) with
// (50, 80)-(200, 300) gives (50, 80)-(100, 100).
TGRectFloat Intersection(const TGRectFloat& A, const TGRectFloat& B) {
  return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
          std::min(A.Bottom, B.Bottom)};
}

std::string Describe(const TGRectFloat& R) {
  return Format("(%.0f, %.0f)-(%.0f, %.0f)", {R.Left, R.Top, R.Right, R.Bottom});
}

// Visits Node itself first, then each subtree depth first in the order of the indexed child
// groups, so Visit sees every element of the tree; Node must not be null.
template <class F>
void ForEachElement(const TGXMLNode* Node, F&& Visit) {
  Visit(Node);
  for (int C = 0; C < Node->GetChildsCount(); ++C) {
    for (const TGXMLNode* Child : *Node->GetIndexedChilds(C)) {
      ForEachElement(Child, Visit);
    }
  }
}

} // namespace

// Both references are kept, so Files and Findings must outlive this object.
TLocationChecks::TLocationChecks(TContentFiles& Files, TFindings& Findings)
    : FFiles(Files)
    , FFindings(Findings) {}

// Frees every location still held in FLoaded; CheckDistributions erases an entry before it loads
// that file again.
TLocationChecks::~TLocationChecks() {
  for (auto& [File, Location] : FLoaded) {
    FreeLoadedLocation(Location);
  }
}

// Keys are upper-case IDs, so "Crate" and "CRATE" clash. A duplicate within L, or an ID another
// file claimed first, is reported and makes L not loadable, so LoadWorld skips it. The file
// checked first keeps the ID in FObjectHomes.
void TLocationChecks::CollectObjects(TLocationFile& L) {
  for (const TGXMLNode* O : *L.XML->Root->GetChilds("Object")) {
    const std::string ID = O->GetStrAttrDef("ID", "");
    const int32_t Line = L.XML->LineOf(O);
    const std::string Key = UpperCase(ID);
    // An object without an ID is reported but leaves L loadable.
    if (ID.empty()) {
      FFindings.Error(L.File, Line, "an object without an ID");
      continue;
    }
    if (auto Seen = L.Objects.find(Key); Seen != L.Objects.end()) {
      FFindings.Error(L.File, Line,
                      "the object ID " + Quoted(ID) +
                          " is used twice in the location "
                          "(first on line " +
                          std::to_string(Seen->second) + ")");
      L.Loadable = false;
      continue;
    }
    // Recorded in L.Objects before the cross-file test, so a later repeat in this file names this
    // line even when another file owns the ID.
    L.Objects[Key] = Line;
    if (auto Home = FObjectHomes.find(Key); Home != FObjectHomes.end()) {
      FFindings.Error(L.File, Line,
                      "the object ID " + Quoted(ID) + " is also used in " +
                          FindingPath(Home->second) +
                          ": a profile holds every location's objects by ID");
      L.Loadable = false;
      continue;
    }
    FObjectHomes[Key] = L.File;
  }
}

// The ID is trimmed and upper-cased to match the keys CollectObjects stored.
bool TLocationChecks::HasObject(const std::string& ID) const {
  return FObjectHomes.count(UpperCase(Trim(ID))) > 0;
}

// A blank name passes silently. Without AnyLocation only L's own objects count, and when another
// file owns the name the message adds which one; with AnyLocation any file's object will do.
void TLocationChecks::CheckNamed(const TLocationFile& L, const TGXMLNode* Node,
                                 const std::string& ID, const char* What, bool AnyLocation) {
  const std::string Name = Trim(ID);
  if (Name.empty() || L.Objects.count(UpperCase(Name)) > 0 || (AnyLocation && HasObject(Name))) {
    return;
  }
  FFindings.Error(L.File, L.XML->LineOf(Node),
                  std::string(What) + " " + Quoted(Name) + " is no object of " +
                      (AnyLocation ? "any location" : "the location") +
                      (!AnyLocation && HasObject(Name)
                           ? " (it is one of " + FindingPath(FObjectHomes.at(UpperCase(Name))) + ")"
                           : ""));
}

// A listed object counts among the things left only with a page range: without one the list
// shows it while the location may end as if it were found.
void TLocationChecks::CheckListedCounts(const TLocationFile& L, const TGXMLNode* Item,
                                        const std::string& ID) {
  // Uses the first top-level Object whose ID matches with case ignored. An ID with no such object
  // returns quietly, since CheckNamed already reports it. A missing PageMax counts as 0 and gives
  // the error.
  for (const TGXMLNode* O : *L.XML->Root->GetChilds("Object")) {
    if (SameText(O->GetStrAttrDef("ID", ""), Trim(ID))) {
      if (O->GetIntAttrDef("PageMax", 0) <= 0) {
        FFindings.Error(L.File, L.XML->LineOf(Item),
                        "the item " + Quoted(Trim(ID)) +
                            " is listed, but its object has no page range (PageMax 0, line " +
                            std::to_string(L.XML->LineOf(O)) +
                            "): it never counts among the things left, and the location may "
                            "end while it is still listed");
      }
      // Only the first matching object is judged.
      return;
    }
  }
}

void TLocationChecks::CheckNamedObjects(const TLocationFile& L) {
  const TGXMLNode* Root = L.XML->Root.get();
  for (const TGXMLNode* Items : *Root->GetChilds("ItemsDistribution")) {
    for (const TGXMLNode* Page : *Items->GetChilds("Page")) {
      for (const TGXMLNode* Item : *Page->GetChilds("Item")) {
        const std::string ID = Item->GetStrAttrDef("ID", "");
        // "Random" items name no object: they are the places that dealing fills, which DealOnce
        // checks.
        if (!SameText(ID, "Random")) {
          CheckNamed(L, Item, ID, "the item", false);
          CheckListedCounts(L, Item, ID);
        }
      }
    }
  }
  for (const TGXMLNode* Atmosphere : *Root->GetChilds("AtmosphereObjects")) {
    for (const TGXMLNode* O : *Atmosphere->GetChilds("Object")) {
      CheckNamed(L, O, O->GetStrAttrDef("ID", ""), "the atmosphere object", false);
    }
  }
  for (const TGXMLNode* O : *Root->GetChilds("Object")) {
    // A missing HiddenBy yields an empty name, which CheckNamed lets pass.
    CheckNamed(L, O, O->GetStrAttrDef("HiddenBy", ""), "the object hiding it,", false);
    ForEachElement(O, [&](const TGXMLNode* N) {
      // A tool's targets are a comma-separated list, and each target may lie in any location;
      // CheckNamed trims each piece, and empty pieces pass.
      if (N->Name() == "DynProperty" && N->GetStrAttrDef("Name", "") == "BackPackTargetObject") {
        std::vector<std::string> Targets;
        SplitString(N->GetStrAttrDef("Value", ""), ',', Targets);
        for (const std::string& Target : Targets) {
          CheckNamed(L, N, Target, "the tool's target", true);
        }
      }
    });
  }
  // Channels under both kinds of animation lists must name objects of this location.
  for (const char* Animations : {"Animations", "ActiveAnimations"}) {
    for (const TGXMLNode* A : *Root->GetChilds(Animations)) {
      ForEachElement(A, [&](const TGXMLNode* N) {
        if (N->Name() == "Channel" && N->HasAttr("GameObjectId")) {
          CheckNamed(L, N, N->GetStrAttr("GameObjectId"), "the channel's object", false);
        }
      });
    }
  }
}

// Files that fail to parse or have another root are left out of FLocations, so no later stage sees
// them.
void TLocationChecks::CheckIDs(const std::vector<std::string>& LocationFiles) {
  std::map<std::string, std::string> LocationIDs; // upper case -> file
  for (const std::string& File : LocationFiles) {
    TLocationFile L;
    L.File = File;
    L.URL = LocationURL(File);
    L.XML = &FFiles.XML(File);
    if (!L.XML->Parsed()) {
      continue; // reported with the file's parse
    }
    const TGXMLNode* Root = L.XML->Root.get();
    if (Root->Name() != "Location") {
      FFindings.Error(File, 1,
                      "the root element is " + Quoted(Root->Name()) + ", not \"Location\"");
      continue;
    }
    // A location without an ID takes its file's name, as the loader gives it.
    std::string ID = Root->GetStrAttrDef("ID", "");
    if (ID.empty()) {
      ID = ChangeFileExt(ExtractFileName(L.URL), "");
    }
    // A repeated location ID is reported, but the file is still collected and stays loadable.
    if (auto Seen = LocationIDs.find(UpperCase(ID)); Seen != LocationIDs.end()) {
      FFindings.Error(File, L.XML->LineOf(Root),
                      "the location ID " + Quoted(ID) + " is also " + FindingPath(Seen->second) +
                          "'s");
    } else {
      LocationIDs[UpperCase(ID)] = File;
    }
    CollectObjects(L);
    FLocations.push_back(std::move(L));
  }
  // The second pass runs only after every file's objects are in FObjectHomes, so cross-location
  // names resolve regardless of file order.
  for (const TLocationFile& L : FLocations) {
    CheckNamedObjects(L);
  }
}

// Builds each object alone, with no owner, so the first one whose own XML throws can be named.
// When none throws, the fault lies in how the loader combines them and the root's line is used.
int32_t TLocationChecks::FailingObjectLine(const TLocationFile& L) const {
  for (const TGXMLNode* O : *L.XML->Root->GetChilds("Object")) {
    try {
      TGObjectPtr<TGameObject> Obj(new TGameObject(nullptr));
      Obj->LoadFromXML(O);
    } catch (const std::exception&) {
      return L.XML->LineOf(O);
    }
  }
  return L.XML->LineOf(L.XML->Root.get());
}

TBaseLocation* TLocationChecks::Load(const TLocationFile& L) {
  // Each call builds a new location, which must later go to FreeLoadedLocation, as the destructor
  // and CheckDistributions do.
  return LoadLocationFromXML(&FFiles.Library(), L.XML->Root.get(), L.URL, nullptr, false);
}

void TLocationChecks::LoadWorld() {
  for (TLocationFile& L : FLocations) {
    if (!L.Loadable) {
      continue;
    }
    try {
      // Since C++17 the right side of the assignment runs first, so a Load that throws leaves no
      // FLoaded entry for this file.
      FLoaded[L.File] = Load(L);
    } catch (const std::exception& E) {
      L.Loadable = false;
      FFindings.Error(L.File, FailingObjectLine(L),
                      "the location cannot be loaded: " + ErrorText(E));
    }
  }
}

// Seeds the global generator before dealing, so a given round deals the same way on every run.
// Setting Reported stops further rounds for this location.
void TLocationChecks::DealOnce(TLocationFile& L, uint32_t Seed, bool& Reported) {
  auto* Location = TryObjectCast<TLocation>(FLoaded[L.File]);
  const TGXMLCollection* Items = L.XML->Root->GetChilds("ItemsDistribution");
  // Only a TLocation with at least one ItemsDistribution element is dealt.
  if (!Location || Items->GetCount() == 0) {
    return;
  }
  // Every finding of a deal points at the first ItemsDistribution element.
  const int32_t Line = L.XML->LineOf(Items->GetItem(0));
  GlobalRandom().SetSeed(Seed);
  try {
    Location->FillItemsDistribution();
  } catch (const std::exception& E) {
    FFindings.Error(L.File, Line, "the item pages cannot be dealt: " + ErrorText(E));
    Reported = true;
    return;
  }
  TLocationItemsDistribution* Pages = Location->ItemsDistribution();
  for (int P = 0; P < Pages->GetCount(); ++P) {
    // SpaceLeft above 0 means places stayed empty after the deal. The message uses "place" for 1
    // and "places" otherwise.
    const int32_t Left = Pages->Items(P)->SpaceLeft();
    // The page plays with fewer objects than it has places: worth a word, not a refusal.
    if (Left > 0) {
      FFindings.Warning(L.File, Line,
                        "page " + std::to_string(P + 1) + " has " + std::to_string(Left) +
                            " \"Random\" place" + (Left == 1 ? "" : "s") +
                            " that no object can fill (too few objects with a page "
                            "range that takes them): the page lists fewer objects");
      Reported = true;
    }
  }
}

int32_t TLocationChecks::ObjectLine(const TLocationFile& L, const std::string& ID) const {
  const auto Found = L.Objects.find(UpperCase(ID));
  return Found == L.Objects.end() ? 1 : Found->second;
}

// The panel's rectangle on the screen, from the play screen's window file; none (empty) when
// the content has no such panel.
TGRectFloat PanelRect(TContentFiles& Files) {
  // Without the window file, or when it does not parse, the panel is an empty rectangle of area 0,
  // so nothing counts as under it.
  if (!Files.Exists(CPlayScreenFile) || !Files.XML(CPlayScreenFile).Parsed()) {
    return {};
  }
  TGRectFloat Found{};
  // Found is overwritten at each visible match, so the last matching widget in document order
  // wins.
  ForEachElement(Files.XML(CPlayScreenFile).Root.get(), [&](const TGXMLNode* N) {
    if (N->Name() == "Widget" && N->GetStrAttrDef("Name", "") == CPanelName &&
        N->GetBoolAttrDef("Visible", true)) {
      // Missing sizes default to 0; Left 0, Top 520, Width 800, Height 80 give (0, 520)-(800,
      // 600).
      const float Left = static_cast<float>(N->GetIntAttrDef("Left", 0));
      const float Top = static_cast<float>(N->GetIntAttrDef("Top", 0));
      Found = {Left, Top, Left + static_cast<float>(N->GetIntAttrDef("Width", 0)),
               Top + static_cast<float>(N->GetIntAttrDef("Height", 0))};
    }
  });
  return Found;
}

void TLocationChecks::CheckPlacement() {
  const TGRectFloat Screen{0, 0, CScreenWidth, CScreenHeight};
  const TGRectFloat Panel = PanelRect(FFiles);
  for (const TLocationFile& L : FLocations) {
    const auto Loaded = FLoaded.find(L.File);
    auto* Location = Loaded == FLoaded.end() ? nullptr : TryObjectCast<TLocation>(Loaded->second);
    if (!Location) {
      continue;
    }
    TGameObjectCollection* Objects = Location->Objects();
    for (int I = 0; I < Objects->Count(); ++I) {
      const TGameObject* Obj = Objects->ItemsReadOnly(I);
      const TGRectFloat& Box = Obj->BoundingRect();
      const float Whole = Area(Box);
      // Objects that the pages never list (PageMax 0 or less) and boxes of zero area are not
      // checked.
      if (Obj->PageMax() <= 0 || Whole <= 0) {
        continue;
      }
      const float OnScreen = Area(Intersection(Box, Screen));
      // Clickable is the on-screen part not covered by the panel. With box (700, 550)-(900, 650)
      // and panel (0, 520)-(800, 600), the on-screen part is 100 × 50 = 5000, all under the panel,
      // so Clickable is 0 and this is an error.
      const float Clickable = OnScreen - Area(Intersection(Intersection(Box, Screen), Panel));
      const std::string What =
          "the object " + Quoted(Obj->ID()) + ", which the item pages may list, ";
      const int32_t Line = ObjectLine(L, Obj->ID());
      if (OnScreen <= 0) {
        FFindings.Error(L.File, Line,
                        What + "lies off the screen (its box " + Describe(Box) +
                            ", the screen (0, 0)-(800, 600)): a player can never find it");
      } else if (Clickable <= 0) {
        FFindings.Error(L.File, Line,
                        What + "lies under the panel " + Describe(Panel) + " (its box " +
                            Describe(Box) + "): a player can never click it");
      } else if (Clickable < Whole / 2) {
        FFindings.Warning(L.File, Line,
                          What + "shows less than half of its box " + Describe(Box) +
                              " above the panel " + Describe(Panel) +
                              " and on the screen: it is hard to find");
      }
    }
  }
}

// Looks at every loaded location, of any location class, unlike CheckPlacement.
void TLocationChecks::CheckWayCursors() {
  for (const TLocationFile& L : FLocations) {
    const auto Loaded = FLoaded.find(L.File);
    if (Loaded == FLoaded.end()) {
      continue;
    }
    TGameObjectCollection* Objects = Loaded->second->Objects();
    for (int I = 0; I < Objects->Count(); ++I) {
      TGameObject* Obj = Objects->ItemsReadOnly(I);
      // Only mouse-enabled objects with no cursor of their own, no hot spot, and an
      // OnLocationMouseDown handler are looked at.
      if (!Obj->AllowMouse() || !Obj->CursorURL().empty() || Obj->HotSpot() ||
          !Obj->Attrs()->IsPropExists("OnLocationMouseDown")) {
        continue;
      }
      const std::string Script = Obj->Attrs()->GetProp("OnLocationMouseDown").ToString();
      // A plain substring search over the handler's text for either call.
      if (Script.find("FadeToLocation(") == std::string::npos &&
          Script.find("MoveToLocation(") == std::string::npos) {
        continue;
      }
      FFindings.Warning(L.File, ObjectLine(L, Obj->ID()),
                        "the object " + Quoted(Obj->ID()) +
                            " leads to another location but shows the plain pointer: give it "
                            "CursorURL=\"Cursors\\Walk.ani\" (a way to a place) or "
                            "CursorURL=\"Cursors\\ActBlue.ani\" (a way into a puzzle)");
    }
  }
}

// The global seed is saved and restored, so code after this check sees the generator as it was.
void TLocationChecks::CheckDistributions(int Rounds) {
  const uint32_t Saved = GlobalRandom().Seed();
  for (TLocationFile& L : FLocations) {
    if (!L.Loadable || !FLoaded.count(L.File)) {
      continue;
    }
    bool Reported = false;
    // Stops at the first round that reported anything, so a location gets at most one round's
    // findings.
    for (int R = 0; R < Rounds && !Reported; ++R) {
      if (R > 0) {
        // A deal changes the pages and the objects: each round deals a location loaded afresh.
        FreeLoadedLocation(FLoaded[L.File]);
        FLoaded.erase(L.File);
        try {
          FLoaded[L.File] = Load(L);
        } catch (const std::exception&) {
          // The entry was already erased, so from here this location is missing from FLoaded for
          // every later check.
          break; // it loaded before: nothing new to say
        }
      }
      // The multiplier is odd, so each round R from 0 gets its own nonzero seed.
      DealOnce(L, 0x9E3779B9u * static_cast<uint32_t>(R + 1), Reported);
    }
  }
  GlobalRandom().SetSeed(Saved);
}
