// A small scene for the composer's tests: a content folder with a location 200 x 150 (a
// background, a crate on it and a rope, listed, with a script, that the description places; the
// composed block between the crate and a post drawn over it) and drawings of the things.
#pragma once

#include "TempDir.h"
#include "UArtPicture.h"
#include "USceneDescription.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace YardScene {

// Builds a throwaway content tree for the composer's tests. TYard's constructor makes folders
// under its own temporary directory, saves solid pictures made by Solid for the background, crate
// and post, writes three SVG drawings, and writes the location from CLocation. Description then
// writes a scene file naming that location and the art folder and parses it with
// ReadSceneDescription; CScene is a ready set of Thing and Decoy lines to pass as its Extra. Solid
// fills each of the H rows, W pixels long, with one colour (0xFF808080 unless given).
inline std::shared_ptr<const TArtPicture> Solid(int32_t W, int32_t H,
                                                uint32_t Colour = 0xFF808080) {
  auto P = std::make_shared<TArtPicture>(W, H);
  for (int32_t Y = 0; Y < H; ++Y) {
    std::fill(P->Row(Y), P->Row(Y) + W, TGColor(Colour));
  }
  return P;
}

// A drawing with a margin around it, as clip art comes: an ellipse, or a ring of Colour.
inline std::string Svg(const std::string& Colour, bool Ring = false) {
  // With Ring set, the fill becomes "none" and Colour moves to a stroke 6 wide. The ellipse
  // centred at (50,40) with radii 40 and 25 leaves 10 pixels on the left and right and 15 above
  // and below in the 100 x 80 canvas.
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"80\">"
         "<ellipse cx=\"50\" cy=\"40\" rx=\"40\" ry=\"25\" fill=\"" +
         (Ring ? "none\" stroke=\"" + Colour + "\" stroke-width=\"6" : Colour) + "\"/></svg>";
}

class TYard {
public:
  // The folders are made first because the PNG saves and Write only write files. Dir is a member
  // initialised before this body runs, so Dir.File is usable here.
  TYard() {
    std::filesystem::create_directories(Dir.File("content/loc"));
    std::filesystem::create_directories(Dir.File("content/gfx/Yard"));
    std::filesystem::create_directories(Dir.File("art"));
    Solid(200, 150, 0xFF204060)->SavePng(Dir.File("content/gfx/Yard/Back.png"));
    Solid(40, 40, 0xFF806040)->SavePng(Dir.File("content/gfx/Yard/Crate.png"));
    Solid(10, 150, 0xFF403020)->SavePng(Dir.File("content/gfx/Yard/Post.png"));
    Write("art/shell.svg", Svg("#e0c090"));
    Write("art/ring.svg", Svg("#902020", true));
    Write("art/stone.svg", Svg("#707070"));
    Write("content/loc/Yard.loc", CLocation);
  }
  // Replaces any earlier file of that name, in binary so the text is written byte for byte.
  void Write(const std::string& Name, const std::string& Text) {
    std::ofstream(Dir.File(Name), std::ios::binary) << Text;
  }
  // Each call rewrites Yard.scene, so only the latest Extra counts. Passing Scene replaces the
  // whole MinSize="8" default rather than adding to it. The Ground region spans y 60 to 130 of the
  // 200 x 150 location.
  TSceneDescription Description(const std::string& Extra,
                                const std::string& Scene = "MinSize=\"8\"") {
    Write("Yard.scene", "<Scene Location=\"loc\\Yard.loc\" Pictures=\"Yard\" Art=\"" +
                            Dir.File("art") + "\" Width=\"200\" Height=\"150\" Seed=\"5\" " +
                            "MinShown=\"50\" MaxShown=\"85\" " + Scene + ">\n" +
                            "  <Region Name=\"Ground\" Left=\"0\" Top=\"60\" Width=\"200\" "
                            "Height=\"70\"/>\n" +
                            Extra + "</Scene>\n");
    return ReadSceneDescription(Dir.File("Yard.scene"));
  }
  // Rope shares its ID with the Rope object of CLocation, which carries the OnPick script.
  static constexpr const char* CScene =
      "  <Thing ID=\"Shell\" Art=\"shell.svg\" Region=\"Ground\" Size=\"20..26\" "
      "Angle=\"-30..30\" PageMin=\"1\" PageMax=\"1\" Caption=\"$Shell$\"/>\n"
      "  <Thing ID=\"Ring\" Count=\"2\" Art=\"ring.svg\" Region=\"Ground\" Size=\"18..22\" "
      "PageMin=\"1\" PageMax=\"1\" Caption=\"$Ring$\"/>\n"
      "  <Thing ID=\"Rope\" Art=\"ring.svg\" Region=\"Ground\" Size=\"24\" Tint=\"#C0A060\" "
      "TintAmount=\"0.5\"/>\n"
      "  <Decoy Art=\"stone.svg\" Count=\"10\" Region=\"Ground\" Size=\"14..30\" "
      "Angle=\"-40..40\" Mirror=\"True\"/>\n";
  // The hoe-compose begin and end comments enclose the composed block. Post comes after it, so the
  // post is listed over whatever that block holds.
  static constexpr const char* CLocation =
      "<Location ID=\"Yard\" Class=\"TLocation\">\n"
      "  <Script><![CDATA[ function Found() { return 1; } ]]></Script>\n"
      "  <ItemsDistribution><Page Capacity=\"4\" MasterObjectPage=\"False\"><Item ID=\"Random\"/>"
      "<Item ID=\"Random\"/><Item ID=\"Random\"/><Item ID=\"Random\"/></Page>"
      "</ItemsDistribution>\n"
      "  <Object ID=\"Background\" GfxURL=\"Yard\\Back.png\" Left=\"0\" Top=\"0\" Width=\"200\" "
      "Height=\"150\"/>\n"
      "  <Object ID=\"Crate\" GfxURL=\"Yard\\Crate.png\" Left=\"150\" Top=\"60\" Width=\"40\" "
      "Height=\"40\" AllowMouse=\"True\"/>\n"
      "  <!-- the rope's script stays -->\n"
      "  <Object ID=\"Rope\" PageMin=\"1\" PageMax=\"1\" Caption=\"$Rope$\" GfxURL=\"Old.png\" "
      "Left=\"1\" Top=\"1\" Width=\"5\" Height=\"5\" AllowMouse=\"True\">\n"
      "    <DynProperties><DynProperty Name=\"OnPick\" Type=\"8\" Value=\"Found()\"/>"
      "</DynProperties>\n"
      "  </Object>\n"
      "  <!-- hoe-compose: begin -->\n"
      "  <Object ID=\"YardClutter99\" GfxURL=\"Yard\\YardClutter99.png\"/>\n"
      "  <!-- hoe-compose: end -->\n"
      "  <Object ID=\"Post\" GfxURL=\"Yard\\Post.png\" Left=\"95\" Top=\"0\" Width=\"10\" "
      "Height=\"150\" AllowMouse=\"True\"/>\n"
      "</Location>\n";

  TTempDir Dir{"hoe-compose"};
};

} // namespace YardScene
