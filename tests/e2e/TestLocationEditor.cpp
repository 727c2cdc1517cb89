// The location editor as an author uses it: a recorded session (open the harbour, select an
// object, drag it, undo, save) replayed headless into the editor, and the file it saved read
// back.
#include "PlayScript.h"
#include "ProgramRunner.h"
#include "TempDir.h"
#include "platform/UKeyCodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The original text with one attribute of one object's start tag set to Value.
std::string WithValue(std::string Text, const std::string& ID, const std::string& Name,
                      const std::string& Value) {
  const size_t Tag = Text.find("<Object ID=\"" + ID + "\"");
  const size_t At = Text.find(" " + Name + "=\"", Tag);
  const size_t Start = At + Name.size() + 3;
  return Text.replace(Start, Text.find('"', Start) - Start, Value);
}

// The bucket and the anchor as the sessions find them: in the sky over the harbour, where
// nothing else stands (the harbour's own are among its clutter, where a composition puts them).
const char* const CStagedBucket =
    "<Object ID=\"Bucket\" PageMin=\"2\" PageMax=\"2\" GfxURL=\"Demo\\Objects\\Bucket.png\" "
    "Caption=\"$HarbourBucket$\"\n          LocationBehaviorName=\"Pickable\" Left=\"610\" "
    "Top=\"124\" Width=\"50\" Height=\"54\" AllowMouse=\"True\"/>";
const char* const CStagedAnchor =
    "<Object ID=\"Anchor\" PageMin=\"1\" PageMax=\"2\" GfxURL=\"Demo\\Objects\\Anchor.png\" "
    "Caption=\"$HarbourAnchor$\"\n          LocationBehaviorName=\"Pickable\" Left=\"216\" "
    "Top=\"108\" Width=\"56\" Height=\"70\" Angle=\"-8\"\n          AllowMouse=\"True\"/>";

// The text with the element of the object ID (one without children) replaced.
std::string WithElement(std::string Text, const std::string& ID, const std::string& Element) {
  const size_t Start = Text.find("<Object ID=\"" + ID + "\"");
  const size_t End = Text.find("/>", Start) + 2;
  return Text.replace(Start, End - Start, Element);
}

class LocationEditor : public ::testing::Test {
protected:
  void SetUp() override {
    fs::copy(HOE_CONTENT, Content.Path(), fs::copy_options::recursive);
    Harbour = Content.File("loc/Harbour.loc");
    Original = WithElement(WithElement(FileText(Harbour), "Bucket", CStagedBucket), "Anchor",
                           CStagedAnchor);
    std::ofstream(Harbour, std::ios::binary) << Original;
  }

  // Replays the script into the editor of the harbour's file; the session's output.
  std::string Edit(const TPlayScript& Script) {
    TPlayground Play(HOE_EDITOR);
    TPlayOptions Options;
    Options.Arguments = "--data '" + Play.AppDataFolder() + "' '" + Harbour + "'";
    const TPlayResult Run = Play.Play(Script, "edit.rec", Options);
    EXPECT_EQ(Run.ExitCode, 0) << Run.Output;
    return Run.Output;
  }

  // Presses a key with Ctrl held, as a person does.
  static void Control(TPlayScript& Script, uint16_t Key) {
    Script.KeyDown(VK_CONTROL).Key(Key).KeyUp(VK_CONTROL).Frames(2);
  }

  TTempDir Content{"hoe-editor"};
  std::string Harbour;
  std::string Original;
};

} // namespace

// The bucket (610, 124, 50 x 54) dragged by (30, -20) and saved: the file changes in its two
// values alone, everything else as the author wrote it.
TEST_F(LocationEditor, ADragAndASaveChangeThePlaceAlone) {
  TPlayScript Script(Content.Str());
  Script.Wait(0.3).MoveTo({635, 151}).Command("MouseDown 0").Frames(1);
  for (int Step = 1; Step <= 5; ++Step) {
    Script.MoveTo({635 + 6 * Step, 151 - 4 * Step});
  }
  Script.Command("MouseUp 0").Frames(2);
  Control(Script, 'S');
  const std::string Output = Edit(Script);
  EXPECT_NE(Output.find("Editing "), std::string::npos) << Output;
  EXPECT_NE(Output.find("opened in "), std::string::npos) << Output;
  EXPECT_EQ(FileText(Harbour),
            WithValue(WithValue(Original, "Bucket", "Left", "640"), "Bucket", "Top", "104"));
}

// Opened and saved without a change, the file is the file read, byte for byte; a drag undone
// leaves it so too, and the arrow keys nudge what is selected.
TEST_F(LocationEditor, AnUnchangedOrUndoneLocationSavesTheSameBytes) {
  TPlayScript Script(Content.Str());
  Script.Wait(0.3);
  Control(Script, 'S');
  Script.MoveTo({635, 151}).Command("MouseDown 0").Frames(1).MoveTo({700, 300});
  Script.Command("MouseUp 0").Frames(2);
  Control(Script, 'Z');
  Control(Script, 'S');
  Edit(Script);
  EXPECT_EQ(FileText(Harbour), Original);

  TPlayScript Nudged(Content.Str());
  Nudged.Wait(0.3).Click({635, 151}).Frames(1).Key(VK_RIGHT).Key(VK_DOWN).Key(VK_DOWN);
  Control(Nudged, 'S');
  Edit(Nudged);
  EXPECT_EQ(FileText(Harbour),
            WithValue(WithValue(Original, "Bucket", "Left", "611"), "Bucket", "Top", "126"));
}

// An attribute typed after Enter, a turn and a scale by keys; a script that does not compile, an
// ID another object has and a value of the wrong kind are refused, and F5 names the game's
// command line.
TEST_F(LocationEditor, AttributesTurnsAndScalesAndWhatIsRefused) {
  TPlayScript Script(Content.Str());
  Script.Wait(0.3).Click({635, 151}).Frames(1);
  Script.Key(VK_RETURN).Type("Caption=$HarbourAnchor$").Key(VK_RETURN);
  Script.Key(VK_RETURN).Type("OnPick=Started(").Key(VK_RETURN);
  Script.Key(VK_RETURN).Type("ID=Anchor").Key(VK_RETURN);
  Script.Key(VK_RETURN).Type("Left=abc").Key(VK_RETURN);
  Script.Key(VK_RETURN).Type("AllowMouse=yes").Key(VK_RETURN);
  Script.Key(VK_OEM_4).Key(VK_OEM_4).Key(VK_OEM_PLUS);
  Control(Script, 'S');
  Script.Key(VK_F5).Frames(2);
  const std::string Output = Edit(Script);
  std::string Expected = WithValue(Original, "Bucket", "Caption", "$HarbourAnchor$");
  Expected = WithValue(WithValue(Expected, "Bucket", "Width", "55"), "Bucket", "Height", "59");
  const std::string Tail = "Height=\"59\" AllowMouse=\"True\"";
  Expected.insert(Expected.find(Tail, Expected.find("<Object ID=\"Bucket\"")) + Tail.size(),
                  " Angle=\"-2\"");
  EXPECT_EQ(FileText(Harbour), Expected);
  EXPECT_NE(Output.find("Play from here: "), std::string::npos) << Output;
  EXPECT_NE(Output.find("--start-location Harbour.loc"), std::string::npos) << Output;
}

// The handles: the bucket's corner dragged makes it larger with its proportions kept; the
// anchor's knob turns it about its top-left corner. A script typed for the bucket goes into its
// dynamic properties, the empty element opened for them.
TEST_F(LocationEditor, HandlesScaleAndTurnAndAScriptGoesIntoTheProperties) {
  TPlayScript Script(Content.Str());
  Script.Wait(0.3).Click({635, 151}).Frames(1);
  Script.MoveTo({660, 178}).Command("MouseDown 0").Frames(1).MoveTo({690, 178});
  Script.MoveTo({710, 178}).Command("MouseUp 0").Frames(1);
  Script.Key(VK_RETURN).Type("OnPick=CurrentLocation.MC.AddSpeechCue('Zari', '$HarbourBucket$')");
  Script.Key(VK_RETURN).Frames(1);
  Script.Click({246, 130}).Frames(1);
  Script.MoveTo({240, 80}).Command("MouseDown 0").Frames(1).MoveTo({245, 84});
  Script.MoveTo({250, 87}).Command("MouseUp 0").Frames(1);
  Control(Script, 'S');
  const std::string Output = Edit(Script);
  std::string Expected = WithValue(Original, "Bucket", "Width", "100");
  Expected = WithValue(WithValue(Expected, "Bucket", "Height", "108"), "Anchor", "Angle", "10");
  const std::string Tag = "Height=\"108\" AllowMouse=\"True\"";
  const size_t At = Expected.find(Tag, Expected.find("<Object ID=\"Bucket\"")) + Tag.size();
  Expected.replace(At, 2,
                   ">\n    <DynProperties>\n      <DynProperty Name=\"OnPick\" Type=\"8\" "
                   "Value=\"CurrentLocation.MC.AddSpeechCue('Zari', '$HarbourBucket$')\"/>\n"
                   "    </DynProperties>\n  </Object>");
  EXPECT_EQ(FileText(Harbour), Expected) << Output;
  // What the editor saved is a location the game loads: the checker finds no error in it.
  std::string Checked;
  EXPECT_EQ(RunCommand(std::string(HOE_CHECKER) + " --quiet '" + Content.Str() + "'", Checked), 0)
      << Checked;
}

// A packed game opens too: its location is shown and edited, and a save says why it cannot be.
TEST_F(LocationEditor, APackedGameIsShownButNotSavedInto) {
  TPlayScript Script(Content.Str());
  // The chest's lid: nothing composed ever stands over it.
  Script.Wait(0.3).MoveTo({387, 440}).Command("MouseDown 0").Frames(1).MoveTo({350, 400});
  Script.Command("MouseUp 0").Frames(1);
  Control(Script, 'S');
  TPlayground Play(HOE_EDITOR);
  TPlayOptions Options;
  Options.Arguments = "--data '" + Play.AppDataFolder() + "' --resources '" + Play.ProgramFolder() +
                      "/Resources.sfs' Harbour.loc";
  const TPlayResult Run = Play.Play(Script, "edit.rec", Options);
  EXPECT_EQ(Run.ExitCode, 0) << Run.Output;
  EXPECT_TRUE(Run.Contains("Editing Harbour.loc of ")) << Run.Output;
  EXPECT_TRUE(Run.Contains("Not saved: an archive is read only")) << Run.Output;
}
