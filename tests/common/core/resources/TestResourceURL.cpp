/*
 * Checks TGResourceURL, the normalised form of a resource address. Its text matches FixURLSlashes,
 * its extension is lower-cased, and its key upper-cases ASCII letters, so equality and ordering
 * agree with the library's case-insensitive comparisons. A fixture library over a temporary folder
 * then checks that lookups, the class table, file-name mapping, loading marks and list order give
 * the same results for a URL object and for raw strings in any spelling.
 */
#include "TempDir.h"
#include "base/UGStrUtils.h"
#include "io/UGFileUtils.h"
#include "io/UGNativeFileSystem.h"
#include "resources/UGConfig.h"
#include "resources/UGResource.h"
#include "resources/UGResourceURL.h"
#include "resources/UResourceLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// One input paired with the text and extension TGResourceURL is expected to derive from it.
struct TForms {
  const char* Raw;
  const char* Text;
  const char* Ext;
};

// Inputs as content and code write them, with the forms the road reads.
const TForms CForms[] = {
    {"gfx/Harbour\\Boat.png", "gfx\\Harbour\\Boat.png", ".png"},
    {"a//b\\\\c/\\/d.PNG", "a\\b\\c\\d.PNG", ".png"},
    {"/Lead.cfg", "\\Lead.cfg", ".cfg"},
    {"Trail/", "Trail\\", ""},
    {"Folder\\NoExtension", "Folder\\NoExtension", ""},
    {"v1.2/Name", "v1.2\\Name", ""},
    {"v1.2/Boat.Png", "v1.2\\Boat.Png", ".png"},
    {"a.b.c.TXT", "a.b.c.TXT", ".txt"},
    {"\\.cfg", "\\.cfg", ".cfg"},
    {"Dot.", "Dot.", "."},
    {"", "", ""},
};

} // namespace

TEST(ResourceURL, NormalisesAsFixURLSlashesAndKeysTheExtension) {
  // For example, "a//b\\c/\/d.PNG": each run of forward and back slashes becomes one backslash,
  // giving a\b\c\d.PNG, extension ".png" and key A\B\C\D.PNG. In "v1.2/Name" the dot comes before
  // the last separator, so there is no extension.
  for (const TForms& F : CForms) {
    const TGResourceURL URL(F.Raw);
    EXPECT_EQ(URL.Text(), F.Text) << F.Raw;
    // For every input the text is the same as FixURLSlashes gives.
    EXPECT_EQ(URL.Text(), FixURLSlashes(F.Raw)) << F.Raw;
    EXPECT_EQ(URL.Ext(), F.Ext) << F.Raw;
    EXPECT_EQ(URL.Key(), UpperCase(F.Text)) << F.Raw;
    EXPECT_EQ(URL.Empty(), *F.Raw == '\0') << F.Raw;
  }
  // A default URL equals one built from an empty string.
  EXPECT_EQ(TGResourceURL(), TGResourceURL(""));
}

TEST(ResourceURL, KeysCompareAsTheLibraryDoes) {
  const TGResourceURL A("gfx/harbour/boat.PNG");
  // A doubled backslash and a different case collapse to the same key as A.
  const TGResourceURL B("GFX\\\\Harbour\\Boat.png");
  EXPECT_EQ(A, B);
  EXPECT_EQ(A.Text(), "gfx\\harbour\\boat.PNG"); // the text keeps its case
  // Equality compares the whole key, so a trailing ".bak" makes the URLs differ.
  EXPECT_FALSE(A == TGResourceURL("gfx\\harbour\\boat.png.bak"));
  // Only ASCII letters fold: other bytes are kept as they are.
  EXPECT_EQ(TGResourceURL("\xC3\xA4/a.png").Key(), "\xC3\xA4\\A.PNG");
  // '_' lies between the upper- and the lower-case letters: folding to upper case keeps the
  // order the library's list is sorted in.
  const std::vector<std::pair<const char*, const char*>> Pairs = {
      {"a_b.png", "AZb.png"}, {"Menu\\x.cfg", "menu_x.cfg"}, {"a.png", "A.png.bak"}};
  for (const auto& [Left, Right] : Pairs) {
    const TGResourceURL L(Left);
    const TGResourceURL R(Right);
    // Key order has to agree with StrIComp both ways. For example, the keys A_B.PNG and AZB.PNG:
    // '_' (0x5F) sorts after 'Z' (0x5A), so the left key is greater, and StrIComp has to report
    // the same.
    EXPECT_EQ(L.Key() < R.Key(), StrIComp(L.Text(), R.Text()) < 0) << Left << " " << Right;
    EXPECT_EQ(R.Key() < L.Key(), StrIComp(R.Text(), L.Text()) < 0) << Left << " " << Right;
  }
}

namespace {

class ResourceURLRoadTest : public ::testing::Test {
protected:
  // All .cfg files under the "cfg" folder load as TGConfig.
  static void SetUpTestSuite() { RegisterResource(TGConfig::StaticClass(), "cfg", {".cfg"}, 3); }

  void SetUp() override {
    ForceDirectories(Root + "/cfg/Menu");
    WriteFile(Root + "/cfg/Menu/Main.cfg", "<Menu Title='main'/>");
    WriteFile(Root + "/cfg/Menu/Options.cfg", "<Menu Title='options'/>");
    // Menu_Extra.cfg sits beside the Menu folder, so the order of "Menu\" against "Menu_" can be
    // checked.
    WriteFile(Root + "/cfg/Menu_Extra.cfg", "<Menu Title='extra'/>");
    Library.reset(New<TResourceLibrary>(nullptr, true, true));
    Library->Load(new TGNativeFileSystem(nullptr, Root), nullptr, rdtCommon, 0);
  }
  void TearDown() override { Library.reset(); }

  TTempDir Scratch{"hoe-url"};
  const std::string Root = Scratch.Str();
  TGObjectPtr<TResourceLibrary> Library;
};

} // namespace

TEST_F(ResourceURLRoadTest, TheClassTableReadsTheURLsExtension) {
  const std::vector<std::string> Inputs = {"x/y.CFG",  "Menu//Main.cfg", "/Lead.cfg",
                                           "v1.cfg/z", "a.txt",          "NoExtension"};
  for (const std::string& Raw : Inputs) {
    const TGResourceURL URL(Raw);
    // The overloads that take a URL have to agree with the string overloads for each input, valid
    // or not.
    EXPECT_EQ(ResourceClass(URL), ResourceClass(Raw)) << Raw;
    EXPECT_EQ(ValidateURL(URL), ValidateURL(Raw)) << Raw;
  }
  EXPECT_EQ(ResourceClass(TGResourceURL("x/y.CFG")), TGConfig::StaticClass());
  // The URL maps to the file under the registered "cfg" folder; the leading and doubled separators
  // are not kept.
  EXPECT_EQ(URLToFileName(TGResourceURL("/Menu//Main.cfg")), "cfg\\Menu\\Main.cfg");
  // The messages quote the slash-fixed URL.
  const std::vector<std::pair<const char*, const char*>> Invalid = {
      {"", "Invalid URL"},
      {"a.txt", "Invalid resource URL \"a.txt\""},
      {"Folder//NoExtension", "Invalid resource URL \"Folder\\NoExtension\""}};
  for (const auto& [Raw, Message] : Invalid) {
    try {
      // The three inputs fail for three reasons: an empty URL, an unregistered extension, and no
      // extension.
      URLToFileName(TGResourceURL(Raw));
      ADD_FAILURE() << Raw;
    } catch (const EGException& E) {
      EXPECT_EQ(E.Text(), Message);
    }
  }
}

TEST_F(ResourceURLRoadTest, ALookupThroughAnotherSpellingFindsTheSameResource) {
  // However it is spelt, the library stores a URL once.
  TGResource* Main = Library->GetResource(TGResourceURL("menu/MAIN.cfg"));
  ASSERT_NE(Main, nullptr);
  EXPECT_EQ(Main->URL(), "menu\\MAIN.cfg"); // named as first asked for, slashes fixed
  EXPECT_EQ(Library->GetResource("Menu\\Main.cfg"), Main);
  EXPECT_EQ(Library->GetResourceEx(TGResourceURL("MENU//main.CFG"), false), Main);
  EXPECT_TRUE(Library->IsLoaded(TGResourceURL("Menu\\\\Main.cfg")));
  EXPECT_EQ(Library->IndexOf(TGResourceURL("menu/main.cfg")), Library->IndexOf("MENU\\MAIN.CFG"));
  // Four spellings, one entry.
  EXPECT_EQ(Library->GetCount(), 1);
  // The depository also finds files in any spelling, and reports a missing one as false instead of
  // throwing.
  EXPECT_TRUE(Library->CommonDepository()->IsFinded(TGResourceURL("Menu/Options.cfg")));
  EXPECT_FALSE(Library->CommonDepository()->IsFinded(TGResourceURL("Menu/Nothing.cfg")));
  try {
    Library->GetResource(TGResourceURL("Menu//Nothing.cfg"));
    FAIL();
  } catch (const EGException& E) {
    // The message quotes the slash-fixed text.
    EXPECT_EQ(E.Text(), "Resource \"Menu\\Nothing.cfg\" not found");
  }
  // With false, GetResourceEx returns nullptr for a missing resource instead of throwing.
  EXPECT_EQ(Library->GetResourceEx("Menu/Nothing.cfg", false), nullptr);
}

TEST_F(ResourceURLRoadTest, TheListKeepsTheLibrarysOrder) {
  for (const char* Raw : {"Menu_Extra.cfg", "menu/options.cfg", "MENU\\Main.cfg"}) {
    ASSERT_NE(Library->GetResource(Raw), nullptr) << Raw;
  }
  // '\' sorts before '_' once folded: "MENU\..." before "MENU_EXTRA".
  ASSERT_EQ(Library->GetCount(), 3);
  // Items are sorted by key: MENU\MAIN.CFG, then MENU\OPTIONS.CFG, then MENU_EXTRA.CFG, since '\'
  // (0x5C) is below '_' (0x5F). Each item keeps the spelling it was first requested with.
  EXPECT_EQ(Library->GetItem(0)->URL(), "MENU\\Main.cfg");
  EXPECT_EQ(Library->GetItem(1)->URL(), "menu\\options.cfg");
  EXPECT_EQ(Library->GetItem(2)->URL(), "Menu_Extra.cfg");
}

TEST_F(ResourceURLRoadTest, LoadingMarksIgnoreTheSpelling) {
  // Returns true when it sets the mark.
  EXPECT_TRUE(Library->StartLoadingResource("menu/Main.cfg"));
  EXPECT_TRUE(Library->IsLoadingResource(TGResourceURL("MENU\\main.CFG")));
  // The URL is already marked in another spelling, so this returns false.
  EXPECT_FALSE(Library->StartLoadingResource(TGResourceURL("Menu//Main.cfg")));
  // Clears the mark whatever the spelling.
  Library->StopLoadingResource("MENU/MAIN.CFG");
  EXPECT_FALSE(Library->IsLoadingResource("menu\\main.cfg"));
}
