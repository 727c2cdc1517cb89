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
  EXPECT_NE(Doc.Text().find("Caption=\"&lt;&quot;x&quot;>\"/>"), std::string::npos) << Doc.Text();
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
