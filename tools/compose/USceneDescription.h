// What a composed hidden-object scene holds, as an author describes it in a ".scene" file:
//
//   <Scene Location="loc\Harbour.loc" Pictures="gfx\Demo\Harbour" Art="/usr/share/openclipart/svg"
//          Seed="7" MinShown="50" MaxShown="85" MinSize="20" Tint="#E08050" TintAmount="0.2">
//     <Cover Name="Panel" Left="0" Top="480" Width="800" Height="120"/>
//     <Region Name="Quay" Left="0" Top="380" Width="800" Height="90"/>
//     <Thing ID="Anchor" Art="transportation/anchor.svg" Region="Quay" Size="36..50"
//            Angle="-20..20" PageMin="1" PageMax="2" Caption="$HarbourAnchor$"/>
//     <Thing ID="Starfish" Count="3" Art="animals/starfish.svg" Region="Quay" Size="24..30"/>
//     <Decoy Art="containers/crate.svg" Count="4" Region="Quay" Size="40..70"/>
//   </Scene>
//
// With Picture and Background instead of Location and Pictures, the scene is a painted screen:
// the art drawn over the background into one picture of the screen's size.
// A cover is what the game draws over the scene (the play screen's panel): what lies under it
// does not show. A thing is listed (the player must find it) when it has a page range (PageMax
// above 0); a thing with Count makes that many look-alikes (ID1, ID2...) of one group. A thing
// whose ID the location has already is placed where the composer puts it and keeps everything else
// it has (its scripts, its behaviours). Decoys are the clutter around them. Every mistake is named
// with the description's file and line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TSceneRange {
  float Low = 0;
  float High = 0;
};

struct TSceneRegion {
  std::string Name;
  float Left = 0, Top = 0, Width = 0, Height = 0;
  bool Floor = false; // things stand on its bottom edge (a table, a sill, a shelf)
  int32_t Line = 0;
};

// The light a picture is tinted to sit in: its colours moved Amount of the way toward Tint,
// then multiplied by Shade.
struct TSceneLight {
  uint32_t Tint = 0xFFFFFF; // 0xRRGGBB
  float Amount = 0;
  float Shade = 1;
};

struct TSceneThing {
  bool Decoy = false;
  std::string ID;  // things: the object's ID (the group's for look-alikes); decoys: none
  std::string Art; // the picture: an SVG, PNG or JPEG file below the Art folder, or of the
                   // content folder ("gfx\Demo\Key.png")
  std::string Region;
  TSceneRange Size{40, 40}; // the longer side on the screen, in pixels
  TSceneRange Angle{0, 0};  // degrees, clockwise
  int32_t Count = 1;        // look-alikes or copies
  int32_t PageMin = 0;      // listed when PageMax > 0
  int32_t PageMax = 0;
  std::string Caption;  // the text key the item list shows
  bool MayCover = true; // a decoy may stand over listed things
  bool Mirror = false;  // may be drawn mirrored (a random half of the copies)
  bool Behind = false;  // drawn before everything else composed (a quay, a wall)
  std::string HiddenBy; // lies under that object until it goes (a thing placed before it)
  TSceneLight Light;
  int32_t Line = 0;

  bool Listed() const { return !Decoy && PageMax > 0; }
};

struct TSceneDescription {
  std::string FileName; // the description's own file
  std::string Location; // below the content folder: "loc\Harbour.loc"
  std::string Pictures; // below "gfx\" of the content folder: where the composed pictures go
  // A painted screen instead of a location: the one picture written (below the content folder,
  // "gfx\UI\Screens\Menu.jpg"), the picture it is painted over, and that picture's shade.
  std::string Picture;
  std::string Background;
  float BackgroundShade = 1;
  std::string ArtFolder; // where relative Art paths are found
  uint32_t Seed = 1;
  float MinShown = 50; // percent of a listed thing's pixels that must show
  float MaxShown = 85; // ... and at most should show
  float MinSize = 16;  // no listed thing's shorter side on the screen below this
  int32_t ScreenWidth = 800;
  int32_t ScreenHeight = 600;
  TSceneLight Light;
  std::vector<TSceneRegion> Regions;
  std::vector<TSceneRegion> Covers;
  std::vector<TSceneThing> Things; // in the file's order, decoys among them

  const TSceneRegion* FindRegion(const std::string& Name) const;
  // The art file of a thing: its path as written when absolute, else below ArtFolder.
  std::string ArtPath(const TSceneThing& Thing) const;
};

// Reads a description; raises naming the file and the line of the first mistake.
TSceneDescription ReadSceneDescription(const std::string& FileName);
TSceneDescription ParseSceneDescription(const std::string& Text, const std::string& FileName);
