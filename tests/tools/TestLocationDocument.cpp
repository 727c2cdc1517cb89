// The editor's document: edits that change the values they set and nothing else of the file,
// steps that undo and redo, and tags found as the XML reader finds them.
#include "ULocationDocument.h"
#include "base/UGError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Comments, a script and the atmosphere's list hold text that looks like objects and is none.
const char* const CText = "<?xml version=\"1.0\"?>\n"
                          "<!-- <Object ID=\"InAComment\"/> -->\n"
                          "<Location ID=\"Room\">\n"
                          "  <Script><![CDATA[ var s = '<Object ID=\"InAScript\">'; ]]></Script>\n"
                          "  <AtmosphereObjects><Object ID=\"Lamp\"/></AtmosphereObjects>\n"
                          "  <Object ID=\"Lamp\" Left=\"10\"\n"
                          "          Top='20' Caption=\"a &amp; b\"/>\n"
                          "  <Object ID=\"Box\" GfxURL=\"Box.png\">\n"
                          "    <DynProperties/>\n"
                          "  </Object>\n"
                          "</Location>\n";

} // namespace

TEST(LocationDocument, FindsTheLocationsOwnObjectsOnly) {
  const TLocationDocument Doc(CText);
  ASSERT_EQ(Doc.Objects().size(), 2u);
  EXPECT_EQ(Doc.Objects()[0].ID, "Lamp");
  EXPECT_EQ(Doc.Objects()[0].Line, 6);
  EXPECT_EQ(Doc.Objects()[1].ID, "Box");
  EXPECT_EQ(Doc.Attribute("lamp", "Top"), "20");
  EXPECT_EQ(Doc.Attribute("Lamp", "Caption"), "a & b");
  EXPECT_EQ(Doc.Attribute("Lamp", "Width"), "");
  EXPECT_EQ(Doc.Find("InAScript"), nullptr);
}

TEST(LocationDocument, AnEditChangesItsValuesAloneAndStepsUndoAndRedo) {
  TLocationDocument Doc(CText);
  EXPECT_FALSE(Doc.Modified());
  EXPECT_FALSE(Doc.SetAttribute("Lamp", "Left", "10")); // the same value: no step
  EXPECT_FALSE(Doc.SetAttribute("Gone", "Left", "1"));
  ASSERT_TRUE(Doc.SetAttributes("Lamp", {{"Left", "12.5"}, {"Top", "7"}}));
  std::string Expected = CText;
  Expected.replace(Expected.find("Left=\"10\""), 9, "Left=\"12.5\"");
  Expected.replace(Expected.find("Top='20'"), 8, "Top='7'");
  EXPECT_EQ(Doc.Text(), Expected);
  // A missing attribute goes at the end of the tag, an empty element's or an open one's.
  ASSERT_TRUE(Doc.SetAttribute("Box", "Angle", "-8"));
  ASSERT_TRUE(Doc.SetAttribute("Lamp", "Caption", "<\"x\">"));
  EXPECT_NE(Doc.Text().find("GfxURL=\"Box.png\" Angle=\"-8\">"), std::string::npos) << Doc.Text();
  EXPECT_NE(Doc.Text().find("Caption=\"&lt;&quot;x&quot;&gt;\"/>"), std::string::npos)
      << Doc.Text();
  EXPECT_EQ(Doc.Attribute("Lamp", "Caption"), "<\"x\">");
  EXPECT_TRUE(Doc.Modified());

  Doc.Undo();
  Doc.Undo();
  EXPECT_EQ(Doc.Text(), Expected);
  Doc.Undo();
  EXPECT_EQ(Doc.Text(), CText);
  EXPECT_FALSE(Doc.Modified());
  EXPECT_FALSE(Doc.CanUndo());
  Doc.Redo();
  EXPECT_EQ(Doc.Text(), Expected);
  // A new edit after an undo drops the steps that were undone.
  Doc.Undo();
  ASSERT_TRUE(Doc.SetAttribute("Box", "Left", "3"));
  EXPECT_FALSE(Doc.CanRedo());
}

TEST(LocationDocument, NumbersAndTextsItCannotRead) {
  EXPECT_EQ(TLocationDocument::FormatNumber(640), "640");
  EXPECT_EQ(TLocationDocument::FormatNumber(-12.25), "-12.25");
  EXPECT_EQ(TLocationDocument::FormatNumber(3.10001), "3.1");
  EXPECT_EQ(TLocationDocument::FormatNumber(-0.001), "0");
  EXPECT_THROW(TLocationDocument("<Location>\n<!-- open\n"), EGException);
  EXPECT_THROW(TLocationDocument("<Location>\n  <Object ID=\"A\"\n"), EGException);
}

// An object's scripts are its dynamic properties: read, changed where they are, and added to its
// "DynProperties", an empty element opened for them.
TEST(LocationDocument, TheObjectsAttributesAndScripts) {
  TLocationDocument Doc("<Location>\n"
                        "  <Object ID=\"Lamp\" Left=\"10\" Top='20'/>\n"
                        "  <Object ID=\"Box\">\n"
                        "    <DynProperties>\n"
                        "      <DynProperty Name=\"OnPick\" Type=\"8\" Value=\"Say('x')\"/>\n"
                        "    </DynProperties>\n"
                        "  </Object>\n"
                        "  <Object ID=\"Cup\"></Object>\n"
                        "</Location>\n");
  using TPairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(Doc.Attributes("Lamp"), (TPairs{{"ID", "Lamp"}, {"Left", "10"}, {"Top", "20"}}));
  EXPECT_EQ(Doc.Properties("Box"), (TPairs{{"OnPick", "Say('x')"}}));
  EXPECT_TRUE(Doc.Properties("Lamp").empty());

  ASSERT_TRUE(Doc.SetProperty("Box", "OnPick", "Say(\"y\")"));
  EXPECT_NE(Doc.Text().find("Value=\"Say(&quot;y&quot;)\"/>"), std::string::npos) << Doc.Text();
  EXPECT_FALSE(Doc.SetProperty("Box", "OnPick", "Say(\"y\")"));
  ASSERT_TRUE(Doc.SetProperty("Box", "OnHover", "Glow()"));
  ASSERT_TRUE(Doc.SetProperty("Lamp", "OnPick", "Lit()"));
  ASSERT_TRUE(Doc.SetProperty("Cup", "OnPick", "Full()"));
  EXPECT_EQ(Doc.Properties("Box"), (TPairs{{"OnPick", "Say(\"y\")"}, {"OnHover", "Glow()"}}));
  EXPECT_EQ(Doc.Properties("Lamp"), (TPairs{{"OnPick", "Lit()"}}));
  EXPECT_EQ(Doc.Properties("Cup"), (TPairs{{"OnPick", "Full()"}}));
  EXPECT_NE(Doc.Text().find("  <Object ID=\"Lamp\" Left=\"10\" Top='20'>\n"
                            "    <DynProperties>\n"
                            "      <DynProperty Name=\"OnPick\" Type=\"8\" Value=\"Lit()\"/>\n"
                            "    </DynProperties>\n"
                            "  </Object>\n"),
            std::string::npos)
      << Doc.Text();
  // Every object is still found where it is, and every step undoes.
  EXPECT_EQ(Doc.Objects().size(), 3u);
  for (int Step = 0; Step < 4; ++Step) {
    Doc.Undo();
  }
  EXPECT_FALSE(Doc.Modified());
}
