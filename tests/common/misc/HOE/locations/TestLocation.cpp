/*
 * Checks that a location read from XML through the headless test world saves back to the same
 * bytes, runs its scripts, animations and flow states on Update, hit-tests and draws its objects
 * in stacking order, counts the items left on a page and can be freed and loaded again. Each test
 * loads its location into a fresh world started in SetUp and stopped in TearDown. Tests that
 * reload a saved text restart the world between save and load, so the second load cannot reuse
 * anything from the first. QuayXML is the scene most tests share, and the last test checks that
 * registering a class twice leaves one entry.
 */
#include "HeadlessDevice.h"
#include "LocationWorld.h"
#include "flow/UBasicFlowStates.h"
#include "flow/UFlowChannel.h"
#include "flow/UFlowControl.h"
#include "flow/UFlowState.h"
#include "flow/ULocAnimationState.h"
#include "locations/ULocation.h"
#include "locations/ULocationClassRegistry.h"
#include "objects/ULiveGameObject.h"
#include "player/UGameData.h"
#include "xml/UGXMLNode.h"

#include <gtest/gtest.h>

namespace {

// A lamp, a crate in front of it and a coin; one animation that slides the lamp, one playing.
const char* QuayXML =
    R"(<Location ID="Quay" Name="The quay" OnUpdate="LastInterval = UpdateInterval" OnAfterObjectPick="Picked = Sender.ID">
  <Script>var A = 1;</Script>
  <Script>var B = 2;</Script>
  <DynProperty Name="Mood" Type="8" Value="calm"/>
  <Animations>
    <Animation ID="Slide" OriginX="0" OriginY="0" Width="64" Height="48">
      <Channel ClassId="LiveGameObject" Caption="lamp" Visible="True" GameObjectId="Lamp" XDefValue="0" YDefValue="0" WidthDefValue="10" HeightDefValue="10" AngleDefValue="0">
        <X><Term T="0" Value="15"/><Term T="500" Value="35"/></X>
      </Channel>
    </Animation>
  </Animations>
  <ActiveAnimations>
    <Animation ID="Idle" ElapsedTime="100" OriginX="0" OriginY="0" Width="64" Height="48">
      <Channel ClassId="LiveGameObject" Caption="coin" Visible="True" GameObjectId="Coin" XDefValue="0" YDefValue="0" WidthDefValue="6" HeightDefValue="6" AngleDefValue="0"/>
    </Animation>
  </ActiveAnimations>
  <ItemsDistribution>
    <Page Capacity="2" MasterObjectPage="False"><Item ID="Coin"/><Item ID="Crate"/></Page>
    <Page Capacity="1" MasterObjectPage="False"><Item ID="Lamp"/></Page>
  </ItemsDistribution>
  <Object ID="Lamp" GfxURL="Red.png" Left="10" Top="10" Width="10" Height="10" Angle="0" TakingCount="0" Visible="True" ExtentHit="False" AllowMouse="True" AppearedInItems="False" PivotX="0" PivotY="0"/>
  <Object ID="Crate" GfxURL="Green.png" Left="15" Top="10" Width="10" Height="10" Angle="0" TakingCount="0" Visible="True" ExtentHit="False" AllowMouse="True" AppearedInItems="False" PivotX="0" PivotY="0"/>
  <Object ID="Coin" GfxURL="Red.png" Left="40" Top="30" Width="6" Height="6" Angle="0" TakingCount="0" Visible="True" ExtentHit="True" AllowMouse="True" AppearedInItems="False" PivotX="0" PivotY="0"/>
</Location>)";

class LocationTest : public THeadlessSceneTest {
protected:
  void SetUp() override {
    THeadlessSceneTest::SetUp();
    // Both pictures are 10x10 solid colours registered before Start; in the drawing test, R and G
    // in Row() match these two colours.
    World.Picture("Red.png", 10, 10, 0xFFFF0000);
    World.Picture("Green.png", 10, 10, 0xFF00FF00);
    World.Start();
  }
  void TearDown() override {
    World.Stop();
    THeadlessSceneTest::TearDown();
  }
  TLocationWorld World;
};

std::string Saved(const TBaseLocation* L) {
  // The node is held by TGObjectPtr, so it is released once the string has been taken; that string
  // is what the round-trip tests compare.
  TGObjectPtr<TGXMLNode> N(L->SaveToXML());
  return N->SaveToString();
}

TEST_F(LocationTest, ASavedLocationReadsBackToTheSameBytes) {
  TBaseLocation* L = World.Load(QuayXML);
  EXPECT_EQ(L->ID, "Quay");
  EXPECT_EQ(L->Script, "var A = 1;var B = 2;");
  EXPECT_EQ(L->Objects()->Count(), 3);
  EXPECT_EQ(L->GetAttr("Mood").ToString(), "calm");
  // Never activated: the animations are kept as they were read.
  EXPECT_FALSE(L->AnimationsLoaded());
  const std::string First = Saved(L);
  // The location was never entered, so the playing animation is saved with the elapsed time it was
  // read with.
  EXPECT_NE(First.find("ElapsedTime=\"100\""), std::string::npos);
  // The world is restarted so the reload starts from nothing the first load left behind.
  World.Stop();
  World.Start();
  TBaseLocation* Again = World.Load(First);
  // The location is entered, so its animations are built, and a second animation is started. The
  // saved text must still load and save back byte for byte.
  EXPECT_EQ(Saved(Again), First);

  // Activated, with its animations built and one more playing, it still reads back the same.
  World.Enter(Again);
  Again->PlayAnimation("Slide");
  const std::string Played = Saved(Again);
  EXPECT_NE(Played.find("ID=\"Slide\""), std::string::npos);
  World.Stop();
  World.Start();
  EXPECT_EQ(Saved(World.Load(Played)), Played);
}

TEST_F(LocationTest, IDsComeFromTheFileNameAndScriptsJoinInOrder) {
  TBaseLocation* L = World.Load(R"(<Location><Script>x = 1;</Script><Script>
y = 2;</Script></Location>)",
                                "Port.loc");
  // Without an ID attribute the ID is the file name without its extension: "Port.loc" gives
  // "Port".
  EXPECT_EQ(L->ID, "Port");
  // The script parts are joined with no separator; the line break at the start of the second part
  // reads back as CR LF.
  EXPECT_EQ(L->Script, "x = 1;\r\ny = 2;");
  auto* Loc = ObjectCast<TLocation>(L);
  ASSERT_TRUE(Loc);
  EXPECT_EQ(Loc->GameAvatar, "UI\\GameWindow\\Avatars\\Zari\\Normal");
  // An unknown Class is an error that names the class.
  EXPECT_ERROR_TEXT(World.Load(R"(<Location ID="X" Class="TNoSuchPlace"/>)"),
                    "Wrong location class name: TNoSuchPlace");
}

TEST_F(LocationTest, ScriptsWithCDataEndsAndBriefingsSurviveSaving) {
  auto* L = ObjectCast<TLocation>(World.Load(R"(<Location ID="Q"/>)"));
  // The script holds the CDATA terminator ]]> twice, and the briefing holds & and CR LF; both must
  // read back unchanged.
  L->Script = "var s = \"a]]>b\"; // ]]>";
  L->BlackScreenBriefingText = "Dawn & mist\r\nover the quay";
  const std::string Text = Saved(L);
  // In the saved text the briefing is escaped twice: & becomes &amp;amp; and CR, LF become
  // &amp;cr;&amp;lf;.
  EXPECT_NE(Text.find("Dawn &amp;amp; mist&amp;cr;&amp;lf;over"), std::string::npos);
  World.Stop();
  World.Start();
  auto* Back = ObjectCast<TLocation>(World.Load(Text));
  EXPECT_EQ(Back->Script, "var s = \"a]]>b\"; // ]]>");
  EXPECT_EQ(Back->BlackScreenBriefingText, "Dawn & mist\r\nover the quay");
}

// Saved texts keep their tabs and line breaks through any number of saves, and every saved
// location names its class.
TEST_F(LocationTest, TabsAndLineBreaksInSavedTextsSurviveEverySave) {
  TBaseLocation* L = World.Load(R"(<Location ID="Q">
  <Object ID="Coin" GfxURL="Red.png" Clue="tab&#9;here" Left="1" Top="1" Width="6" Height="6"/>
</Location>)");
  L->SetAttr("Lines", TGVariant(std::string("line1\nline2\r\nline3")));
  L->SetAttr("Tabbed", TGVariant(std::string("a\tb")));
  std::string Text = Saved(L);
  // LF is saved as &#10; and CR LF as &#13;&#10;, so the line breaks survive in an attribute
  // value.
  EXPECT_NE(Text.find("line1&#10;line2&#13;&#10;line3"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Class=\"TLocation\""), std::string::npos) << Text;
  // Each of three more cycles must save exactly the text it read, so no pass adds a layer of
  // escaping.
  for (int Save = 0; Save < 3; ++Save) {
    World.Stop();
    World.Start();
    L = World.Load(Text);
    EXPECT_EQ(L->GetAttr("Lines").ToString(), "line1\nline2\r\nline3");
    EXPECT_EQ(L->GetAttr("Tabbed").ToString(), "a\tb");
    EXPECT_EQ(L->Objects()->GetByIDReadOnly("Coin")->Clue(), "tab\there");
    const std::string Again = Saved(L);
    EXPECT_EQ(Again, Text);
    Text = Again;
  }
}

TEST_F(LocationTest, IDsThatAreNoScriptIdentifiersStillReachScripts) {
  // The location ID has a leading digit and a hyphen, and the object ID has a space; both must
  // reach scripts unchanged as CurrentLocation.ID and Sender.ID.
  TBaseLocation* L = World.Load(R"(<Location ID="01-Quay" OnAfterObjectPick="Picked = Sender.ID">
    <Object ID="00_Intro 00" Left="0" Top="0" Width="5" Height="5" Angle="0" TakingCount="0" Visible="True" ExtentHit="True" AllowMouse="True" AppearedInItems="False" PivotX="0" PivotY="0"/>
  </Location>)");
  World.Enter(L);
  EXPECT_EQ(World.Eval("CurrentLocation.ID").ToString(), "01-Quay");
  L->AfterObjectPick("00_Intro 00", 3);
  EXPECT_EQ(World.Eval("Picked").ToString(), "00_Intro 00");
  // The message is streamed only when the check fails, so front() is read only when the list has
  // an entry.
  EXPECT_TRUE(World.ScriptErrors.empty()) << World.ScriptErrors.front();
}

TEST_F(LocationTest, AnimationsPlayOnceFinishAndReleaseTheirWaitingState) {
  TBaseLocation* L = World.Load(QuayXML);
  World.Enter(L);
  EXPECT_TRUE(L->AnimationsLoaded());
  EXPECT_EQ(L->ActiveAnimations().Count(), 1); // "Idle" was saved playing
  L->PlayAnimation("Slide");
  // The count goes to 2 and not 3: Idle plus one Slide, because playing Slide a second time adds
  // no entry.
  L->PlayAnimation("Slide");
  EXPECT_EQ(L->ActiveAnimations().Count(), 2);
  EXPECT_ERROR_TEXT(L->PlayAnimation("Nope"), "Animation doesn't found: Nope");

  // A state waiting on the animation finishes in the update in which it is dropped.
  L->StopAnimation("Slide");
  auto* Wait = new TLocAnimationState(L->FC()->Channel("Parallel"), "Slide");
  // On its first update the waiting state becomes current in the Parallel channel.
  L->Update(0);
  EXPECT_EQ(Wait->Status, ssCurrent);
  TGameObject* Lamp = World.Obj("Lamp");
  L->Update(250);
  // X slides from 15 to 35 over 500 ms, so at 250 ms it is 25. The lamp is 10 wide and centred
  // there, so its Left is 25 - 5 = 20.
  EXPECT_FLOAT_EQ(Lamp->Left(), 20); // the channel moved it halfway: the pivot is its centre
  // The total is now 550 ms, past the last term at 500, so Slide ends and the waiting state leaves
  // its channel in the same update.
  L->Update(300);
  EXPECT_FALSE(L->ActiveAnimation("Slide"));
  EXPECT_TRUE(L->FC()->Channel("Parallel")->Empty());

  // A missing animation finishes the state at once instead of blocking its channel.
  new TLocAnimationState(L->FC()->Channel("Parallel"), "Nope");
  L->Update(10);
  EXPECT_TRUE(L->FC()->Channel("Parallel")->Empty());
}

TEST_F(LocationTest, UpdateRunsObjectsFlowAndItsScript) {
  TBaseLocation* L = World.Load(QuayXML);
  World.Enter(L);
  L->Update(40);
  // The OnUpdate handler copies UpdateInterval into LastInterval, so it reads back the 40 just
  // passed.
  EXPECT_EQ(World.Eval("LastInterval").ToInteger(), 40);
  // The main channel is refilled with the interactive state.
  ASSERT_FALSE(L->MC()->Empty());
  EXPECT_EQ(L->MC()->Peek()->ClassName(), "TCommonGameState");

  // The editor runs animations and objects but not the flow.
  TGObjectPtr<TBaseGameData> Data(new TBaseGameData(nullptr));
  SetInGameEditor(true);
  // With the editor flag set, the emptied main channel stays empty after an update, because the
  // flow is not run.
  L->MC()->Clear();
  L->Update(40);
  EXPECT_TRUE(L->MC()->Empty());
}

TEST_F(LocationTest, HitsFindTheFrontmostObjectThatTakesTheMouse) {
  TBaseLocation* L = World.Load(QuayXML);
  World.Enter(L);
  // At (17,12) the lamp (x 10..19) and the crate (x 15..24) overlap; the crate comes later in the
  // file and is in front, so it is hit.
  EXPECT_EQ(L->ObjectAt({17, 12})->ID(), "Crate");
  EXPECT_EQ(L->ObjectAt({12, 12})->ID(), "Lamp");
  World.Obj("Crate")->SetAllowMouse(false);
  EXPECT_EQ(L->ObjectAt({17, 12})->ID(), "Lamp");
  // No object covers (30,40): the coin spans x 40..45 and y 30..35.
  EXPECT_EQ(L->ObjectAt({30, 40}), nullptr);
  // The coin is hit on its rectangle, turned with it about its corner.
  TGameObject* Coin = World.Obj("Coin");
  // Unturned, the coin covers x 40..46 and y 30..36, so (45,35) is inside it.
  EXPECT_TRUE(Coin->Hit({45, 35}));
  Coin->SetAngle(90); // now it covers 34..40 across, 30..36 down
  EXPECT_FALSE(Coin->Hit({45, 35}));
  EXPECT_TRUE(Coin->Hit({36, 33}));
}

TEST_F(LocationTest, ObjectsDrawBackToFrontWithTheirChannels) {
  TBaseLocation* L = World.Load(QuayXML);
  World.Enter(L);
  L->Update(0);
  L->Draw();
  // Row 12 from x=10: the lamp paints x 10..14 red, and the crate, in front, covers x 15..24
  // green.
  EXPECT_EQ(Row(12, 10, 15), "RRRRRGGGGGGGGGG");
  L->BringToFront(World.Obj("Lamp"));
  // The device is erased before each draw, so pixels from the previous frame cannot pass the
  // check.
  GD->Erase(TGColor(0xFF000000));
  L->Draw();
  // With the lamp in front, x 10..19 are red and only x 20..24 stay green.
  EXPECT_EQ(Row(12, 10, 15), "RRRRRRRRRRGGGGG");
  // A playing channel draws the lamp where it puts it.
  L->PlayAnimation("Slide");
  L->Update(500);
  GD->Erase(TGColor(0xFF000000));
  L->Draw();
  // At 500 ms X is 35; centred, the lamp spans x 30..39, so from x=28 two background pixels come
  // first and one follows.
  EXPECT_EQ(Row(12, 28, 13), "..RRRRRRRRRR.");
  EXPECT_EQ(PixelAt(35, 12), TGColor(0xFFFF0000));
  EXPECT_EQ(PixelAt(12, 12), TGColor(0xFF000000));
}

TEST_F(LocationTest, PageItemsLeftCountsObjectsNotTakenOrStillFlying) {
  TBaseLocation* L = World.Load(QuayXML);
  World.Enter(L);
  // Page one lists Coin and Crate, and neither is taken.
  EXPECT_EQ(L->PageItemsLeft(), 2);
  World.Obj("Coin")->SetTakingCount(1);
  EXPECT_EQ(L->PageItemsLeft(), 1);
  // A coin still flying counts again even though its TakingCount is 1.
  World.Screen.Flights.emplace_back(World.Obj("Coin"), TFlightFinishEvent());
  EXPECT_EQ(L->PageItemsLeft(), 2);
  // The last one of a page turns to the next.
  L->AfterObjectPick("Crate", 0);
  EXPECT_EQ(World.Screen.Calls.back(), "NextPage 11");
  EXPECT_EQ(World.Eval("Picked").ToString(), "Crate");
}

TEST_F(LocationTest, RemovingAnObjectTakesItsChannelsAlong) {
  TBaseLocation* L = World.Load(QuayXML);
  World.Enter(L);
  L->PlayAnimation("Slide");
  TGameObject* Lamp = World.Obj("Lamp");
  L->RemoveGameObject(Lamp);
  EXPECT_EQ(L->Objects()->IndexOf(Lamp), -1);
  // The lamp was the only object in Slide, so both the playing copy and the stored animation lose
  // their one channel.
  EXPECT_EQ(L->ActiveAnimation("Slide")->GetCount(), 0);
  EXPECT_EQ(L->Animations()->ByName("Slide")->GetCount(), 0);
  // Only the crate and the coin are left to draw.
  EXPECT_EQ(L->DrawHelper()->Count(), 2);
  // Updating and drawing after the removal must work without the lamp's channel.
  L->Update(100);
  L->Draw();
}

TEST_F(LocationTest, AFreedLocationCanBeLoadedAgain) {
  TGObjectPtr<TGXMLNode> Root(new TGXMLNode("Location"));
  Root->LoadFromString(QuayXML);
  for (int Round = 0; Round < 2; ++Round) {
    SCOPED_TRACE(Round);
    // Each round loads from the same parsed node.
    TBaseLocation* L =
        LoadLocationFromXML(World.Library.get(), Root.get(), "Quay.loc", nullptr, true);
    World.Enter(L);
    // The scripts reach the objects of this load, not those of the one before.
    EXPECT_EQ(World.Eval("O.Lamp.Left").ToInteger(), 10);
    World.Eval("O.Lamp.Left = 12");
    EXPECT_FLOAT_EQ(World.Obj("Lamp")->Left(), 12);
    // The player's current location is cleared first, so the player no longer refers to the
    // location being freed.
    World.Player->SetCurrentLocation(nullptr);
    FreeLoadedLocation(L);
    // Freeing the location leaves no game objects in the collector.
    EXPECT_EQ(GameObjectCollector->Count(), 0);
  }
  EXPECT_TRUE(World.ScriptErrors.empty()) << World.ScriptErrors.front();
}

} // namespace

// The game registers its classes whenever it starts them: a class already known keeps its one
// entry, so the class tables do not grow with every start.
TEST(ClassRegistries, AClassRegisteredAgainKeepsItsOneEntry) {
  TLocationClassRegistry Locations;
  Locations.Add(TLocation::StaticClass());
  Locations.Add(TPuzzleLocation::StaticClass());
  // Registering TLocation again keeps two entries, and the puzzle class is still found by its
  // class name.
  Locations.Add(TLocation::StaticClass());
  ASSERT_EQ(Locations.Items().size(), 2u);
  EXPECT_EQ(Locations.GetItem("TPuzzleLocation"), TPuzzleLocation::StaticClass());
  TFlowStateClassRegistry States;
  States.Add(TPauseState::StaticClass());
  States.Add(TPauseState::StaticClass());
  EXPECT_EQ(States.Items().size(), 1u);
}
