// The scene graph without drawing: scene files (every kind written back to the same bytes, the
// errors of damaged files), links by GUID, transforms, updates, cameras, the display list
// (inherited states, lights, skies, sorting) and ray tracing.
#include "HeadlessDevice.h"
#include "ModelTestUtils.h"
#include "SceneTestUtils.h"
#include "animation/UGAnimation.h"
#include "io/UGNativeFileSystem.h"
#include "resources/UGResourceLibrary.h"
#include "scene3d/UGModelAnimation.h"
#include "scene3d/UGSceneCamera.h"
#include "scene3d/UGSceneGraphic.h"
#include "scene3d/UGSceneImport.h"
#include "scene3d/UGSceneShapes.h"
#include "scene3d/UGSceneSky.h"
#include "widgets/UGWidgetEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Every kind of node with values that differ from the defaults. The camera's target comes
// after it in the file.
constexpr const char* CEveryKind =
    R"(<Scene Name="World" MaxVisibleDistance="500" MinVisibleDistance="0.5" DefaultViewPos="1 2 3" DefaultViewAngles="10 20 0" CameraSpeed="4">
  <Node Class="TGSceneLight" Name="Sun" Type="Spot" FalloffStart="2" Falloff="InverseSquare" OuterCone="60" InnerCone="30" LightColor="4294901760" AmbientColor="4278190335"/>
  <Node Class="TGSceneCamera" Name="Eye" Target="{0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}" FovType="Diagonal" Fov="60" Orthographic="True" MinVisibleDist="2" MaxVisibleDist="300">
    <Transform Position="-10 0 5" Angles="0 30 0"/>
  </Node>
  <Node Class="TGSceneLightScope" Name="Lamps" Color="2164260863" PolygonCullMode="Clockwise" RenderMode="Transparent" Enabled="False">
    <Transform Position="1 2 3" Scaling="2 2 2" RotationXYZ="0 0 0.70710677" RotationW="0.70710677"/>
    <Node Class="TGSceneShapeBox" Name="Crate" GUID="{0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}" Size="1 2 3" Visible="False" IgnoreLighting="True" InvertLighting="True"/>
    <Node Class="TGSceneShapeSphere" Name="Ball" Radius="2.5" RenderMode="Additive"/>
    <Node Class="TGSceneShapeCapsule" Name="Pill" Radius="1" Length="4" Detail="12"/>
    <Node Class="TGSceneShapeCylinder" Name="Can" RadiusTop="0" RadiusBottom="2" Length="3" Detail="16" PolygonCullMode="CounterClockwise"/>
  </Node>
  <Node Class="TGSceneSort" Name="Glass" Sort="False">
    <Node Class="TGSceneGraphic3D" Name="Model" Animation="Turn" Looped="True" TimeScale="2" TimeOffset="0.5"/>
    <Node Class="TGSceneGraphic2D" Name="Board" PivotX="0.5" PivotY="1" Alignment="VerticalOriented">
      <Node Class="TGSceneImportModelFrame" Name="Hand"/>
    </Node>
  </Node>
  <Node Class="TGSceneSky" Name="Sky" CameraOffset="0.25" DepthInterval="0.5" Affect="False"/>
  <Node Class="TGSceneNode" Name="Empty"/>
  <Node Class="TGSceneRoot" Name="Inner"/>
</Scene>)";

// A plate in the plane x = 0 facing -x (y and z from -1 to 1) in the frame "Arm", which the
// animation "Slide" moves from x 0 to x 10 in one second.
constexpr const char* CSlidingPlate = R"(<Model>
  <Frame Type="Frame" ParentFrame="-1" Name="Arm"/>
  <Frame Type="Mesh" ParentFrame="0" Name="Plate">
    <Material DiffuseColor="4294967295"/>
    <Vertices Format="18" Length="4">0;-1;-1;-1;0;0; 0;1;-1;-1;0;0; 0;1;1;-1;0;0; 0;-1;1;-1;0;0</Vertices>
    <Indices Length="6">0;1;2;0;2;3</Indices>
    <Part Material="0" FaceStart="0" FaceCount="2"/>
  </Frame>
  <ModelAnimation Name="Slide">
    <FrameAnimation Frame="0">
      <TranslationX><Term T="0" Value="0"/><Term T="1000" Value="10"/></TranslationX>
    </FrameAnimation>
  </ModelAnimation>
</Model>)";

// Wraps node markup in a bare Scene element, so every scene-level attribute stays at its default
// and only the nested nodes differ between tests.
std::string Wrap(const std::string& Nodes) {
  return "<Scene>" + Nodes + "</Scene>";
}

// Walks the display list from First along Next and collects each displayable's name in draw order.
// An empty list gives an empty vector.
std::vector<std::string> Names(const TGSceneDisplayList& List) {
  std::vector<std::string> N;
  for (const TGSceneDisplayable* D = List.First; D; D = D->Next())
    N.push_back(D->Name());
  return N;
}

// Runs one update with no elapsed time before the list is made, so world matrices and inherited
// states are current. The second argument has all 32 bits set.
TGSceneDisplayList BuildList(TGSceneRoot& Scene, TGSceneContext& Context) {
  Scene.UpdateScene(0);
  return Scene.MakeDisplayList(Context, 0xFFFFFFFFu);
}

} // namespace

// --- Files ---------------------------------------------------------------------------------------

TEST(SceneFiles, EveryKindSavesAndLoadsToTheSameBytes) {
  // The second save is compared with the first save, not with CEveryKind. The writer reformats
  // numbers, so the source text cannot match byte for byte.
  auto Scene = LoadScene(CEveryKind);
  const std::string First = SceneXML(*Scene);
  auto Again = LoadScene(First);
  EXPECT_EQ(SceneXML(*Again), First);
  // Nothing was lost on the way.
  EXPECT_NE(First.find("Alignment=\"VerticalOriented\""), std::string::npos);
  // The file's 0.70710677 comes back as "0.707107", six significant digits. This is why the first
  // save, not the source, is the reference text.
  EXPECT_NE(First.find("RotationW=\"0.707107\""), std::string::npos);
  // A nested root with only a name and no children is written as an empty element, and it keeps
  // its own class.
  EXPECT_NE(First.find("<Node Class=\"TGSceneRoot\" Name=\"Inner\"/>"), std::string::npos);
  EXPECT_NE(First.find("Class=\"TGSceneImportModelFrame\""), std::string::npos);
  EXPECT_EQ(Again->MaxVisibleDistance(), 500);
  EXPECT_EQ(Again->EditorOptions.CameraSpeed, 4);
  auto* Sun = ObjectCast<TGSceneLight>(Again->FindNode("Sun"));
  EXPECT_EQ(Sun->LightType(), ltSpot);
  EXPECT_EQ(Sun->Falloff(), lfInverseSquare);
  // The file gave 4278190335, which is 0xFF0000FF, so colours are read as plain unsigned decimals.
  EXPECT_EQ(uint32_t(Sun->AmbientColor()), 0xFF0000FFu);
  auto* Eye = ObjectCast<TGSceneCamera>(Again->FindNode("Eye"));
  EXPECT_EQ(Eye->FovType(), fovDiag);
  EXPECT_TRUE(Eye->Orthographic());
  auto* Lamps = Again->FindNode("Lamps");
  EXPECT_FALSE(Lamps->Enabled());
  EXPECT_EQ(Lamps->RenderMode(), rmTransparent);
  EXPECT_EQ(Lamps->PolygonCullMode(), cmCW);
  // Lamps was given RotationXYZ and RotationW, so its transform keeps a quaternion rather than
  // angles.
  EXPECT_FALSE(Lamps->Transform()->RotationInAngles());
  auto* Pill = ObjectCast<TGSceneShapeCapsule>(Again->FindNode("Pill"));
  EXPECT_EQ(Pill->Detail(), 12);
  EXPECT_EQ(ObjectCast<TGSceneSort>(Again->FindNode("Glass"))->Sort(), false);
  EXPECT_FALSE(ObjectCast<TGSceneSky>(Again->FindNode("Sky"))->Affect());
  // A TGSceneRoot below the root loads as a root again and is not turned into a generic node.
  EXPECT_EQ(Again->FindNode("Inner")->ClassType(), TGSceneRoot::StaticClass());
}

// The lower-case class name still yields the box class, and the save uses the registered spelling.
TEST(SceneFiles, DefaultsAreLeftOutAndKindsAreNamedWithoutRegardToCase) {
  auto Scene = LoadScene(Wrap(R"(<Node Class="tgsceneshapebox"/><Node Class="TGSceneLight"/>)"));
  EXPECT_EQ(Scene->Child(0)->ClassType(), TGSceneShapeBox::StaticClass());
  const std::string XML = SceneXML(*Scene);
  // Only Class is written for nodes left at their defaults, so any default that leaked into the
  // file would make these searches fail.
  EXPECT_NE(XML.find("<Node Class=\"TGSceneShapeBox\"/>"), std::string::npos) << XML;
  EXPECT_NE(XML.find("<Node Class=\"TGSceneLight\"/>"), std::string::npos) << XML;
  auto* Light = ObjectCast<TGSceneLight>(Scene->Child(1));
  // These are the defaults that are left out: light colour 0xFFCCCCCC, outer cone 90 and a box of
  // 10 on each axis.
  EXPECT_EQ(uint32_t(Light->LightColor()), 0xFFCCCCCCu);
  EXPECT_EQ(Light->OuterCone(), 90);
  EXPECT_EQ(ObjectCast<TGSceneShapeBox>(Scene->Child(0))->Size(), (TGVector{10, 10, 10}));
}

TEST(SceneFiles, DamagedFilesFailWithTheirMessagesAndLeaveTheSceneEmpty) {
  // Each load is expected to throw with exactly the message given next, and EXPECT_ERROR_TEXT
  // compares that text.
  EXPECT_ERROR_TEXT(LoadScene(Wrap(R"(<Node Class="TGSceneTeapot"/>)")),
                    "Unknown scene node class: TGSceneTeapot");
  // A node without a Class attribute reports an empty class name after the colon.
  EXPECT_ERROR_TEXT(LoadScene(Wrap(R"(<Node/>)")), "Unknown scene node class: ");
  // Classes that are no registered node kinds are refused too.
  EXPECT_ERROR_TEXT(LoadScene(Wrap(R"(<Node Class="TGSceneShapeBase"/>)")),
                    "Unknown scene node class: TGSceneShapeBase");
  // Unknown enumeration texts are echoed in square brackets, and the light, camera and 2D graphic
  // enumerations below follow the same pattern.
  EXPECT_ERROR_TEXT(LoadScene(Wrap(R"(<Node Class="TGSceneNode" RenderMode="Glowing"/>)")),
                    "Unknown render mode string: [Glowing]");
  EXPECT_ERROR_TEXT(LoadScene(Wrap(R"(<Node Class="TGSceneNode" PolygonCullMode="Both"/>)")),
                    "Unknown cull mode string: [Both]");
  EXPECT_ERROR_TEXT(LoadScene(Wrap(R"(<Node Class="TGSceneLight" Falloff="Cubic"/>)")),
                    "Unknown light falloff string: [Cubic]");
  EXPECT_ERROR_TEXT(LoadScene(Wrap(R"(<Node Class="TGSceneLight" Type="Area"/>)")),
                    "Unknown light type string: [Area]");
  EXPECT_ERROR_TEXT(LoadScene(Wrap(R"(<Node Class="TGSceneCamera" FovType="Wide"/>)")),
                    "Unknown fov type string: [Wide]");
  EXPECT_ERROR_TEXT(LoadScene(Wrap(R"(<Node Class="TGSceneGraphic2D" Alignment="Up"/>)")),
                    "Unknown alignment type string: [Up]");
  // A well-formed GUID that no node in the file carries parses, but fails when links are resolved
  // after loading.
  EXPECT_ERROR_TEXT(
      LoadScene(
          Wrap(R"(<Node Class="TGSceneCamera" Target="{11111111-2222-4333-8444-555555555555}"/>)")),
      "Broken link in TGSceneCamera");
  // A Target that is not a GUID at all fails earlier, while the attribute is parsed, with the
  // attribute name in quotes.
  EXPECT_ERROR_TEXT(LoadScene(Wrap(R"(<Node Class="TGSceneCamera" Target="nobody"/>)")),
                    "Invalid GUID in \"Target\": [nobody]");
  EXPECT_ERROR_TEXT(LoadScene(Wrap(R"(<Node Class="TGSceneShapeSphere" Radius="big"/>)")),
                    "Invalid number in \"Radius\": [big]");
  // "inf" is refused like text, so a number attribute must be finite.
  EXPECT_ERROR_TEXT(LoadScene(Wrap(R"(<Node Class="TGSceneShapeSphere" Radius="inf"/>)")),
                    "Invalid number in \"Radius\": [inf]");
  // A vector attribute needs exactly three components; two give this error.
  EXPECT_ERROR_TEXT(LoadScene(Wrap(R"(<Node Class="TGSceneShapeBox" Size="1 2"/>)")),
                    "Invalid vector in \"Size\": [1 2]");
  EXPECT_ERROR_TEXT(LoadScene(Wrap(R"(<Node Class="TGSceneNode" Enabled="Maybe"/>)")),
                    "Invalid boolean in \"Enabled\": [Maybe]");
  std::string Deep;
  // The loops run from 0 to CMaxDepth inclusive, so CMaxDepth + 1 nodes are nested, one more than
  // the scene allows.
  for (int I = 0; I <= TGSceneNode::CMaxDepth; ++I)
    Deep += "<Node Class=\"TGSceneNode\">";
  for (int I = 0; I <= TGSceneNode::CMaxDepth; ++I)
    Deep += "</Node>";
  EXPECT_ERROR_TEXT(LoadScene(Wrap(Deep)), "Scene nodes are nested deeper than 200 levels");
  // A million levels are refused while the file is read.
  std::string Million;
  // A million nested elements exceed the XML reader's own limit of 1000 levels. The reader fails
  // first, before the scene's 200-level check is reached.
  for (int I = 0; I < 1000000; ++I)
    Million += "<Node Class=\"TGSceneNode\">";
  for (int I = 0; I < 1000000; ++I)
    Million += "</Node>";
  // Only a substring is checked here. If the load returns instead of throwing, ADD_FAILURE marks
  // the test failed.
  try {
    LoadScene(Wrap(Million));
    ADD_FAILURE() << "a million levels loaded";
  } catch (const std::exception& E) {
    EXPECT_NE(ErrorTextOf(E).find("nested deeper than 1000 levels"), std::string::npos)
        << ErrorTextOf(E);
  }

  // A scene that fails to load keeps nothing of the file.
  auto Scene = LoadScene(Wrap(R"(<Node Class="TGSceneNode"/>)"));
  // The XML is parsed on its own and handed to LoadFromXML. Its first node is valid and its second
  // is unknown, so loading fails partway through the file.
  TGObjectPtr<TGXMLNode> Bad(new TGXMLNode("Scene"));
  Bad->LoadFromString(Wrap(R"(<Node Class="TGSceneNode"/><Node Class="TGSceneTeapot"/>)"));
  EXPECT_ANY_THROW(Scene->LoadFromXML(nullptr, Bad.get()));
  // The scene held one node before and had read a valid one before the failure. Both are gone, so
  // a failed load leaves the scene empty.
  EXPECT_EQ(Scene->ChildCount(), 0);

  // Writing a mode that has no text fails the same way.
  Scene->SetRenderMode(rmCustom);
  // rmCustom has no text form, so saving throws, and the message gives the mode as its number.
  EXPECT_ERROR_TEXT(SceneXML(*Scene), "Unknown render mode: 8");
}

TEST(SceneFiles, NodeKindsAreRegisteredInTheirOrder) {
  // Registration is done first, so the registry holds the engine's node kinds in registration
  // order.
  RegisterEngineClasses();
  const auto& R = TGSceneNode::ClassRegistry();
  // Fourteen kinds, named as the editor shows them, from the root through the sky.
  ASSERT_EQ(R.size(), 14u);
  const char* Expected[] = {"Root",       "Generic node", "Light scope", "Light",   "Sort",
                            "Camera",     "Box",          "Sphere",      "Capsule", "Cylinder",
                            "3D Graphic", "2D Graphic",   "Bone import", "Sky"};
  for (size_t I = 0; I < R.size(); ++I)
    EXPECT_EQ(R[I].EditorName, Expected[I]);
  EXPECT_EQ(R[0].ClassRef, TGSceneRoot::StaticClass());
  EXPECT_EQ(R[12].ClassRef, TGSceneImportModelFrame::StaticClass());
  // The sky, the last entry, uses icon index 15 in the editor.
  EXPECT_EQ(R[13].EditorIconIndex, 15);
  // A resource path ending in .sce is mapped to the scene root class.
  EXPECT_EQ(ResourceClass("Scenes\\Harbour.sce"), TGSceneRoot::StaticClass());
}

// --- Links ---------------------------------------------------------------------------------------

TEST(SceneLinks, AreResolvedAfterLoadingAndFollowCopies) {
  // Eye's Target names Crate's GUID although Crate comes later in CEveryKind, so links must be
  // resolved once the whole file is read.
  auto Scene = LoadScene(CEveryKind);
  auto* Eye = ObjectCast<TGSceneCamera>(Scene->FindNode("Eye"));
  TGSceneNode* Crate = Scene->FindNode("Crate");
  EXPECT_EQ(Eye->Target()->Ptr(), Crate);
  // Looking up a node by its GUID finds the same node the link points to.
  EXPECT_EQ(Scene->FindNodeByGUID(Crate->GUID()), Crate);

  // A copy links to its own nodes; the original keeps its links.
  TGObjectPtr<TGSceneRoot> Copy(Scene->CloneScene());
  auto* CopyEye = ObjectCast<TGSceneCamera>(Copy->FindNode("Eye"));
  EXPECT_EQ(CopyEye->Target()->Ptr(), Copy->FindNode("Crate"));
  EXPECT_EQ(Eye->Target()->Ptr(), Crate);
  EXPECT_EQ(SceneXML(*Copy), SceneXML(*Scene));

  // A camera copied on its own still looks at the original target.
  TGObjectPtr<TGSceneCamera> Lone(static_cast<TGSceneCamera*>(Eye->Clone(nullptr)));
  EXPECT_EQ(Lone->Target()->Ptr(), Crate);

  // A destroyed target is forgotten.
  Crate->Free();
  EXPECT_EQ(Eye->Target()->Ptr(), nullptr);
  EXPECT_FALSE(Eye->Target()->Assigned());
  EXPECT_EQ(Lone->Target()->Ptr(), nullptr);
  // A cleared link writes no Target attribute at all.
  EXPECT_EQ(SceneXML(*Scene).find("Target="), std::string::npos);
}

// Nodes made in code have no GUID until a link first points at one.
TEST(SceneLinks, NodesLinkedInCodeGetAnIdentityThatFilesKeep) {
  TGObjectPtr<TGSceneRoot> Scene(new TGSceneRoot());
  auto* Eye = AddNode<TGSceneCamera>(Scene.get(), "Eye");
  auto* A = AddNode<TGSceneNode>(Scene.get(), "A");
  auto* B = AddNode<TGSceneNode>(Scene.get(), "B");
  EXPECT_FALSE(A->HasGUID());
  // Pointing a link at A gives A a GUID on the spot, so a save can name it.
  Eye->Target()->SetPtr(A);
  EXPECT_TRUE(A->HasGUID());
  // Retargeting to B gives B its own GUID, distinct from the one A kept.
  Eye->Target()->SetPtr(B);
  EXPECT_FALSE(A->GUID() == B->GUID());
  // The save and reload keep B's GUID, and the loaded camera points at the loaded B.
  auto Loaded = LoadScene(SceneXML(*Scene));
  EXPECT_EQ(ObjectCast<TGSceneCamera>(Loaded->FindNode("Eye"))->Target()->Ptr(),
            Loaded->FindNode("B"));
  // ToString and Parse round-trip a GUID to an equal value.
  const std::optional<TGGUID> G = TGGUID::Parse(B->GUID().ToString());
  ASSERT_TRUE(G);
  EXPECT_EQ(*G, B->GUID());
  // One hex digit short makes Parse return an empty optional.
  EXPECT_FALSE(TGGUID::Parse("{0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F}"));
  // Braces are optional and lower-case hex digits are accepted.
  EXPECT_TRUE(TGGUID::Parse("0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9"));
}

// --- The tree and its transforms -----------------------------------------------------------------

TEST(SceneTree, ChildrenMoveBetweenParentsButNeverBelowThemselves) {
  TGObjectPtr<TGSceneRoot> Scene(new TGSceneRoot());
  auto* A = AddNode<TGSceneNode>(Scene.get(), "A");
  auto* B = AddNode<TGSceneNode>(A, "B");
  // Both ways of creating a cycle throw the same error: moving A below its own child, or adding A
  // to itself.
  EXPECT_ERROR_TEXT(A->SetParent(B), "A scene node cannot be placed below itself");
  EXPECT_ERROR_TEXT(A->AddChild(A), "A scene node cannot be placed below itself");
  // AddChild moves B out of A, so B has exactly one parent at any time.
  Scene->AddChild(B);
  EXPECT_EQ(A->ChildCount(), 0);
  EXPECT_EQ(Scene->ChildCount(), 2);
  EXPECT_EQ(B->Parent(), Scene.get());
  // Free removes the node from its parent's children and from name lookup.
  B->Free();
  EXPECT_EQ(Scene->ChildCount(), 1);
  EXPECT_EQ(Scene->FindNode("B"), nullptr);
}

TEST(SceneTransforms, AnglesAndQuaternionsMakeTheSameMatrix) {
  TGSceneTransformHelper T;
  T.SetAngles(TGAngles(0, 90, 0)); // a quarter turn clockwise seen from above
  T.SetPosition(TGVector{1, 2, 3});
  T.SetScaling(TGVector{2, 2, 2});
  // Update returns true when the matrix was rebuilt, and false on a second call when nothing was
  // set in between.
  EXPECT_TRUE(T.Update(MatIdentity, false));
  EXPECT_FALSE(T.Update(MatIdentity, false)); // nothing changed
  // Worked through: (1,0,0) is scaled to (2,0,0), turned by yaw 90 to (0,-2,0), then moved by
  // (1,2,3) to (1,0,3). This shows z is up and yaw turns x towards -y.
  ExpectVecNear(Vec3TransformCoord(TGVector{1, 0, 0}, T.Matrix()), TGVector{1, 0, 3});
  const TGMatrix ByAngles = T.Matrix();
  // The rotation is read back as a quaternion, and a helper built from it must give the same
  // matrix within 1e-5.
  const TGQuaternion Q = T.GetRotation();
  TGSceneTransformHelper U;
  U.SetRotation(Q);
  U.SetPosition(TGVector{1, 2, 3});
  U.SetScaling(TGVector{2, 2, 2});
  U.Update(MatIdentity, false);
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C)
      EXPECT_NEAR(U.Matrix().M[R][C], ByAngles.M[R][C], 1e-5f);
  // A helper that keeps a quaternion still reports yaw 90 through GetAngles.
  EXPECT_NEAR(U.GetAngles().Yaw, 90, 1e-3f);
  EXPECT_FALSE(U.RotationInAngles());
  // A moved parent moves the world matrix without a change of the local one.
  EXPECT_TRUE(U.Update(MatTranslation(0, 0, 10), true));
  ExpectVecNear(U.Matrix().GetOrigin(), TGVector{1, 2, 13});
}

TEST(SceneUpdate, DisabledSubtreesStopAndCatchUpWhenEnabledAgain) {
  TGObjectPtr<TGSceneRoot> Scene(new TGSceneRoot());
  auto* Group = AddNodeAt<TGSceneNode>(Scene.get(), "Group", TGVector{0, 0, 0});
  // Plain has no transform of its own, so its world position is the group's and Leaf's offset is
  // taken from the group.
  auto* Plain = AddNode<TGSceneNode>(Group, "Plain"); // no transform: the group's matrix
  auto* Leaf = AddNodeAt<TGSceneNode>(Plain, "Leaf", TGVector{1, 0, 0});
  Scene->UpdateScene(0);
  ExpectVecNear(Leaf->GetWorldPosition(), TGVector{1, 0, 0});
  ExpectVecNear(Plain->GetWorldPosition(), TGVector{0, 0, 0});
  // The group moves: the change passes through the node without a transform.
  Group->GetTransform()->SetPosition(TGVector{0, 5, 0});
  // Moving the group to y 5 reaches Leaf through Plain, giving (1,5,0).
  Scene->UpdateScene(0);
  ExpectVecNear(Leaf->GetWorldPosition(), TGVector{1, 5, 0});
  // Disabled, the leaf's branch stays where it was while the group moves on.
  Plain->SetEnabled(false);
  Group->GetTransform()->SetPosition(TGVector{0, 9, 0});
  // The update skips the disabled branch, so Leaf keeps its old world position while the group has
  // moved to y 9.
  Scene->UpdateScene(0);
  ExpectVecNear(Leaf->GetWorldPosition(), TGVector{1, 5, 0});
  // Enabled again, it follows at once although the group did not move since.
  Plain->SetEnabled(true);
  // Re-enabling makes the next update refresh the branch, although the group itself did not change
  // since the last update.
  Scene->UpdateScene(0);
  ExpectVecNear(Leaf->GetWorldPosition(), TGVector{1, 9, 0});
}

TEST(SceneCameras, FollowTheirTargetAndNeverGiveNaN) {
  TGObjectPtr<TGSceneRoot> Scene(new TGSceneRoot());
  auto* Eye = AddNodeAt<TGSceneCamera>(Scene.get(), "Eye", TGVector{0, 0, 0});
  auto* Ball = AddNodeAt<TGSceneShapeSphere>(Scene.get(), "Ball", TGVector{10, 0, 0});
  Eye->Target()->SetPtr(Ball);
  // The last pair puts the ball on the camera, the degenerate case with no direction between them.
  for (const auto& [EyeAt, BallAt] : {std::pair{TGVector{0, 0, 0}, TGVector{10, 0, 0}},
                                      {TGVector{3, 4, 1}, TGVector{-5, 2, 7}},
                                      {TGVector{1, 1, 1}, TGVector{1, 1, -9}},
                                      {TGVector{2, 2, 2}, TGVector{2, 2, 2}}}) {
    Eye->GetTransform()->SetPosition(EyeAt);
    Ball->GetTransform()->SetPosition(BallAt);
    Scene->UpdateScene(0);
    // Every entry of the view matrix must be finite, including in the degenerate case.
    const TGMatrix V = Eye->CalcViewMatrix();
    for (int R = 0; R < 4; ++R)
      for (int C = 0; C < 4; ++C)
        ASSERT_TRUE(std::isfinite(V.M[R][C]));
    // FromView recovers the camera position, direction and up vector from a view matrix.
    TGSceneContext C = TGSceneContext::FromView(V);
    ExpectVecNear(C.CameraPosition, EyeAt);
    if (!(EyeAt == BallAt)) // the camera looks at the ball: the ball lies on -z of the view
      ExpectVecNear(VecNormalize(BallAt - EyeAt), C.CameraDirection);
    else // a target on the camera itself: along the camera's x axis
      ExpectVecNear(C.CameraDirection, TGVector{1, 0, 0});
  }
  // Straight down: the view's up is the camera's own forward axis.
  Eye->GetTransform()->SetPosition(TGVector{1, 1, 1});
  Ball->GetTransform()->SetPosition(TGVector{1, 1, -9});
  Scene->UpdateScene(0);
  // Looking straight down -z, the view's up falls back to +x.
  ExpectVecNear(TGSceneContext::FromView(Eye->CalcViewMatrix()).CameraUp, TGVector{1, 0, 0});

  // Projections: the field of view across the width, the height or the diagonal.
  Eye->SetFov(90);
  Eye->SetMinVisibleDist(1);
  const TGMatrix H = Eye->CalcProjectionMatrix(TGRect{0, 0, 200, 100});
  EXPECT_NEAR(H.M[0][0], 1, 1e-5f); // 2 near / width, width 2
  EXPECT_NEAR(H.M[1][1], 2, 1e-5f); // height 1
  Eye->SetFovType(fovVer);
  // Vertical mode spends the 90° on the height, so the height at near is 2 and M[1][1] = 1.
  EXPECT_NEAR(Eye->CalcProjectionMatrix(TGRect{0, 0, 200, 100}).M[1][1], 1, 1e-5f);
  Eye->SetFovType(fovDiag);
  // Diagonal mode for 300 × 400: the diagonal is 500 and takes the 2 units, so the height is 2 ×
  // 400 / 500 = 1.6 and M[1][1] = 2 / 1.6.
  EXPECT_NEAR(Eye->CalcProjectionMatrix(TGRect{0, 0, 300, 400}).M[1][1], 2 / (2 * 0.8f), 1e-5f);
  Eye->SetOrthographic(true);
  Eye->SetFov(20);
  Eye->SetFovType(fovHor);
  // Orthographic: the fov value of 20 is a width in scene units, so M[0][0] = 2 / 20 = 0.1.
  EXPECT_NEAR(Eye->CalcProjectionMatrix(TGRect{0, 0, 200, 100}).M[0][0], 0.1f, 1e-6f);
  // A picture without area does not divide by zero.
  const TGMatrix Empty = Eye->CalcProjectionMatrix(TGRect{0, 0, 0, 0});
  EXPECT_TRUE(std::isfinite(Empty.M[0][0]) && std::isfinite(Empty.M[1][1]));
}

// --- Display list --------------------------------------------------------------------------------

TEST(SceneDisplayList, StatesAreInheritedAndDisabledSubtreesHidden) {
  auto Scene = LoadScene(Wrap(R"(
    <Node Class="TGSceneNode" Name="Glass" RenderMode="Transparent" Color="2164260863" PolygonCullMode="Clockwise">
      <Node Class="TGSceneShapeBox" Name="Inherits" Color="4294901760"/>
      <Node Class="TGSceneShapeBox" Name="Own" RenderMode="Solid" PolygonCullMode="None"/>
      <Node Class="TGSceneShapeBox" Name="Hidden" Visible="False">
        <Node Class="TGSceneShapeBox" Name="UnderHidden"/>
      </Node>
      <Node Class="TGSceneShapeBox" Name="Off" Enabled="False">
        <Node Class="TGSceneShapeBox" Name="UnderOff"/>
      </Node>
    </Node>)"));
  TGSceneContext C;
  // Glass is a plain TGSceneNode and is not listed. Hidden is invisible but its child is listed.
  // Off is disabled, which removes its whole subtree.
  const TGSceneDisplayList L = BuildList(*Scene, C);
  EXPECT_EQ(Names(L), (std::vector<std::string>{"Inherits", "Own", "UnderHidden"}));
  auto State = [&](const char* Name) {
    return ObjectCast<TGSceneDisplayable>(Scene->FindNode(Name))->State();
  };
  // Inherits sets no mode or cull of its own, so it takes Transparent and Clockwise from Glass.
  EXPECT_EQ(State("Inherits").RenderMode, rmTransparent);
  EXPECT_EQ(State("Inherits").PolygonCullMode, cmCW);
  // Colours multiply channel by channel: alpha 0x80 × 0xFF keeps 0x80, red 0xFF × 0xFF keeps 0xFF,
  // and green and blue become 0.
  EXPECT_EQ(uint32_t(State("Inherits").Color), 0x80FF0000u); // 0x80FFFFFF × 0xFFFF0000
  EXPECT_EQ(State("Own").RenderMode, rmSolid);
  EXPECT_EQ(State("Own").PolygonCullMode, cmNone);
  // The state's render mode record is the table entry for its mode.
  EXPECT_EQ(State("Own").RenderModeRec(), RenderModeTable[rmSolid]);
  EXPECT_EQ(State("Inherits").Lights, Scene.get()); // the root is the outermost scope
}

TEST(SceneDisplayList, SortGroupsDrawSolidFirstThenTransparentFarToNear) {
  // Alphatest counts with the solid boxes here, while Transparent and Additive are the sorted
  // ones.
  auto Scene = LoadScene(Wrap(R"(
    <Node Class="TGSceneSort" Name="Group">
      <Node Class="TGSceneShapeBox" Name="NearGlass" RenderMode="Transparent"><Transform Position="2 0 0"/></Node>
      <Node Class="TGSceneShapeBox" Name="SolidA"><Transform Position="1 0 0"/></Node>
      <Node Class="TGSceneShapeBox" Name="FarGlass" RenderMode="Additive"><Transform Position="9 0 0"/></Node>
      <Node Class="TGSceneShapeBox" Name="SolidB" RenderMode="Alphatest"><Transform Position="50 0 0"/></Node>
    </Node>
    <Node Class="TGSceneShapeBox" Name="After"/>)"));
  TGSceneContext C; // the camera at the origin
  // From the origin, the solid boxes come first in file order. FarGlass at 9 comes before
  // NearGlass at 2, and After, outside the group, stays last.
  EXPECT_EQ(Names(BuildList(*Scene, C)),
            (std::vector<std::string>{"SolidA", "SolidB", "FarGlass", "NearGlass", "After"}));
  // Seen from the other side, the glasses change places; the solid ones keep theirs.
  C.CameraPosition = TGVector{20, 0, 0};
  // From x 20, NearGlass is 18 away and FarGlass 11, so their order flips while the solid order
  // does not change.
  EXPECT_EQ(Names(BuildList(*Scene, C)),
            (std::vector<std::string>{"SolidA", "SolidB", "NearGlass", "FarGlass", "After"}));
  // Without sorting the group keeps the file's order.
  ObjectCast<TGSceneSort>(Scene->FindNode("Group"))->SetSort(false);
  // With Sort off, every child keeps the file's order whatever its mode.
  EXPECT_EQ(Names(BuildList(*Scene, C)),
            (std::vector<std::string>{"NearGlass", "SolidA", "FarGlass", "SolidB", "After"}));
}

TEST(SceneDisplayList, LightsJoinTheirScopesLastMetFirst) {
  auto Scene = LoadScene(Wrap(R"(
    <Node Class="TGSceneLight" Name="Sun"/>
    <Node Class="TGSceneLightScope" Name="Room">
      <Node Class="TGSceneLight" Name="Lamp1" Type="Point"><Transform Position="1 2 3"/></Node>
      <Node Class="TGSceneShapeBox" Name="Table"/>
      <Node Class="TGSceneShapeBox" Name="Dark" IgnoreLighting="True"/>
      <Node Class="TGSceneLight" Name="Lamp2" Type="Spot" Falloff="InverseLinear" FalloffStart="0.5" OuterCone="60" InnerCone="20"/>
      <Node Class="TGSceneLight" Name="Broken" Enabled="False"/>
    </Node>
    <Node Class="TGSceneShapeBox" Name="Yard"/>)"));
  TGSceneContext C;
  // Only the side effects of building the list are needed: the light chains and each node's light
  // scope.
  BuildList(*Scene, C);
  auto* Room = ObjectCast<TGSceneLightScope>(Scene->FindNode("Room"));
  auto* Table = ObjectCast<TGSceneDisplayable>(Scene->FindNode("Table"));
  EXPECT_EQ(Table->State().Lights, Room);
  // IgnoreLighting leaves a node with no light scope at all, not the root's.
  EXPECT_EQ(ObjectCast<TGSceneDisplayable>(Scene->FindNode("Dark"))->State().Lights, nullptr);
  EXPECT_EQ(ObjectCast<TGSceneDisplayable>(Scene->FindNode("Yard"))->State().Lights, Scene.get());
  ASSERT_NE(Room->LightChain(), nullptr);
  // Lamps are prepended as they are met, so Lamp2 leads the chain. The disabled Broken is absent.
  EXPECT_EQ(Room->LightChain()->Name(), "Lamp2");
  EXPECT_EQ(Room->LightChain()->Next()->Name(), "Lamp1");
  EXPECT_EQ(Room->LightChain()->Next()->Next(), nullptr);
  // The room's chain hangs below the root's, whose chain holds Sun.
  EXPECT_EQ(Room->LightParent(), Scene.get());
  EXPECT_EQ(Scene->LightChain()->Name(), "Sun");

  // The device lights they give (a packed record: its fields are read by value).
  auto* Lamp1 = ObjectCast<TGSceneLight>(Scene->FindNode("Lamp1"));
  // A point light with default colour and falloff gives range 99999, constant attenuation 1,
  // diffuse 0xFFCCCCCC and ambient 0xFF333333.
  const TGLight P = Lamp1->DeviceLight();
  EXPECT_EQ(TGLightType(P.LightType), ltPoint);
  ExpectVecNear(TGVector(P.Position), TGVector{1, 2, 3});
  EXPECT_EQ(float(P.Range), 99999);
  EXPECT_EQ(float(P.Attenuation0), 1);
  EXPECT_EQ(uint32_t(P.Diffuse), 0xFFCCCCCCu);
  EXPECT_EQ(uint32_t(P.Ambient), 0xFF333333u);
  auto* Lamp2 = ObjectCast<TGSceneLight>(Scene->FindNode("Lamp2"));
  const TGLight S = Lamp2->DeviceLight();
  // The file's FalloffStart of 0.5 is raised to 1 and reads back as 1.
  EXPECT_EQ(Lamp2->FalloffStart(), 1); // raised to 1
  // Inverse-linear with start 1 gives a linear coefficient of 1 and a range of 10. Inverse-square
  // with start 4 gives 0.25 and √40, so in both cases coefficient × range term = 10.
  EXPECT_NEAR(float(S.Range), 10, 1e-5f);
  EXPECT_EQ(float(S.Attenuation1), 1);
  // The cone angles of 60 and 20 become Phi and Theta in radians.
  EXPECT_NEAR(float(S.Phi), 60 * 3.14159265f / 180, 1e-5f);
  EXPECT_NEAR(float(S.Theta), 20 * 3.14159265f / 180, 1e-5f);
  // With no rotation, a spot light points along +x.
  ExpectVecNear(TGVector(S.Direction), TGVector{1, 0, 0});
  Lamp2->SetFalloff(lfInverseSquare);
  Lamp2->SetFalloffStart(4);
  EXPECT_NEAR(float(Lamp2->DeviceLight().Range), std::sqrt(40.0f), 1e-4f);
  EXPECT_NEAR(float(Lamp2->DeviceLight().Attenuation2), 0.25f, 1e-6f);
  const TGLight D = ObjectCast<TGSceneLight>(Scene->FindNode("Sun"))->DeviceLight();
  // A light whose Type is left at its default is directional, and it also points along +x.
  EXPECT_EQ(TGLightType(D.LightType), ltDirectional);
  ExpectVecNear(TGVector(D.Direction), TGVector{1, 0, 0});
}

TEST(SceneDisplayList, SkiesTakeTheFarEndOfTheDepthRange) {
  auto Scene = LoadScene(Wrap(R"(
    <Node Class="TGSceneSky" Name="Outer" DepthInterval="0.4">
      <Node Class="TGSceneShapeSphere" Name="Clouds"/>
      <Node Class="TGSceneSky" Name="Inner" DepthInterval="0.5" CameraOffset="0.5">
        <Node Class="TGSceneShapeSphere" Name="Stars"/>
      </Node>
    </Node>
    <Node Class="TGSceneSky" Name="Plain" Affect="False"><Node Class="TGSceneShapeBox" Name="Hut"/></Node>)"));
  TGSceneContext C;
  // Building the list is what fills each sky's cached depth range and the context's
  // GlobalDepthMax.
  BuildList(*Scene, C);
  auto* Outer = ObjectCast<TGSceneSky>(Scene->FindNode("Outer"));
  auto* Inner = ObjectCast<TGSceneSky>(Scene->FindNode("Inner"));
  // The inner sky takes [0.5, 1]; the outer one, [0.6, 1] at first, is squeezed below 0.5.
  EXPECT_NEAR(Inner->CachedDepthMin(), 0.5f, 1e-6f);
  EXPECT_NEAR(Inner->CachedDepthMax(), 1, 1e-6f);
  EXPECT_NEAR(Outer->CachedDepthMax(), 0.5f, 1e-6f);
  // Outer's 0.4 is then applied to [0, 0.5]: 0.4 × 0.5 = 0.2, so it gets [0.3, 0.5]. That leaves
  // [0, 0.3] for the rest of the scene.
  EXPECT_NEAR(Outer->CachedDepthMin(), 0.3f, 1e-6f);
  EXPECT_NEAR(C.GlobalDepthMax, 0.3f, 1e-6f);
  EXPECT_EQ(ObjectCast<TGSceneDisplayable>(Scene->FindNode("Stars"))->State().PSky, Inner);
  EXPECT_EQ(ObjectCast<TGSceneDisplayable>(Scene->FindNode("Clouds"))->State().PSky, Outer);
  // A sky with Affect off gives its children no sky in their state.
  EXPECT_EQ(ObjectCast<TGSceneDisplayable>(Scene->FindNode("Hut"))->State().PSky, nullptr);
  Outer->SetDepthInterval(7);
  // A depth interval above 1 is clamped to 1.
  EXPECT_EQ(Outer->DepthInterval(), 1);

  // A sky's view follows the camera by its offset: none keeps it centred on the camera.
  C = TGSceneContext::FromView(MatLookAt(TGVector{10, 0, 0}, TGVector{20, 0, 0}, {0, 0, 1}));
  // (Seen from 10, the point 15 looks like 25 without offset, like 20 with half of it.)
  ExpectVecNear(Vec3TransformCoord(TGVector{15, 0, 0}, Outer->ViewMatrix(C)),
                Vec3TransformCoord(TGVector{25, 0, 0}, C.View));
  // Inner's offset of 0.5 moves its view by half the camera's 10, so 15 appears at 20.
  ExpectVecNear(Vec3TransformCoord(TGVector{15, 0, 0}, Inner->ViewMatrix(C)),
                Vec3TransformCoord(TGVector{20, 0, 0}, C.View));
}

// --- Ray tracing ---------------------------------------------------------------------------------

TEST(SceneTrace, TheNearestBoxOrSphereIsHitAndDisabledNodesAreSkipped) {
  auto Scene = LoadScene(Wrap(R"(
    <Node Class="TGSceneShapeBox" Name="FarBox" Size="2 2 2"><Transform Position="20 0 0"/></Node>
    <Node Class="TGSceneShapeSphere" Name="Ball" Radius="1"><Transform Position="10 0 0"/></Node>
    <Node Class="TGSceneNode" Name="Group"><Transform Position="5 0 0" Scaling="2 2 2"/>
      <Node Class="TGSceneShapeBox" Name="Near" Size="1 1 1"/>
    </Node>
    <Node Class="TGSceneSky" Name="Sky"><Node Class="TGSceneShapeBox" Name="Dome" Size="100 100 100"/></Node>
    <Node Class="TGSceneLight" Name="Light"/>)"));
  // Tracing uses world matrices, so an update must run before the rays are cast.
  Scene->UpdateScene(0);
  TGVector P;
  TGVector N;
  // The ray starts 0.1 above the axis, which moves the sphere hit off its pole.
  const TGVector O{0, 0.1f, 0};
  const TGVector D{1, 0, 0};
  // The scaled box: its face at x = 5 - 2 × 0.5.
  TGSceneNode* Hit = Scene->TraceTree(O, D, P, N);
  ASSERT_NE(Hit, nullptr);
  EXPECT_EQ(Hit->Name(), "Near");
  // The box of size 1 scaled by 2 has a half extent of 1, so its near face is at 5 − 1 = 4. The
  // normal faces the ray.
  ExpectVecNear(P, TGVector{4, 0.1f, 0});
  ExpectVecNear(N, TGVector{-1, 0, 0});
  Scene->FindNode("Group")->SetEnabled(false);
  Hit = Scene->TraceTree(O, D, P, N);
  ASSERT_NE(Hit, nullptr);
  EXPECT_EQ(Hit->Name(), "Ball");
  // The sphere of radius 1 at 10 is met at x = 10 − √(1 − 0.1²).
  EXPECT_NEAR(P.X, 10 - std::sqrt(1 - 0.01f), 1e-4f);
  ExpectVecNear(N, TGVector{-1, 0, 0});
  ObjectCast<TGSceneDisplayable>(Scene->FindNode("Ball"))->SetVisible(false);
  // An invisible displayable is skipped like a disabled node, so the ray goes on to FarBox.
  EXPECT_EQ(Scene->TraceTree(O, D, P, N)->Name(), "FarBox");
  // Missing everything (the sky that affects is never hit, lights have no box).
  EXPECT_EQ(Scene->TraceTree(O, TGVector{0, 1, 0}, P, N), nullptr);
  // A sky that does not affect is an ordinary group.
  ObjectCast<TGSceneSky>(Scene->FindNode("Sky"))->SetAffect(false);
  EXPECT_EQ(Scene->TraceTree(O, TGVector{0, 1, 0}, P, N), nullptr); // from inside the dome
  // From y −80 the ray meets the dome's outer face at y −50. A ray that starts inside the dome
  // found nothing.
  EXPECT_EQ(Scene->TraceTree(TGVector{0, -80, 0}, TGVector{0, 1, 0}, P, N)->Name(), "Dome");
  // A box squeezed flat by its parent is not hit (and gives no NaN).
  Scene->FindNode("Group")->SetEnabled(true);
  // A zero x scale flattens the group's box, so its face cannot be hit and the ray reaches FarBox
  // again.
  Scene->FindNode("Group")->GetTransform()->SetScaling(TGVector{0, 2, 2});
  Scene->UpdateScene(0);
  EXPECT_EQ(Scene->TraceTree(O, D, P, N)->Name(), "FarBox");
}

TEST(SceneTrace, ShapeAndBillboardBoxes) {
  TGVector Min;
  TGVector Max;
  TGSceneShapeCapsule Capsule;
  Capsule.SetDetail(2);
  // A capsule detail of 2 is raised to 4.
  EXPECT_EQ(Capsule.Detail(), 4);
  Capsule.GetAvgBBox(Min, Max);
  // With default size, the capsule's box reaches (5,5,8).
  ExpectVecNear(Max, TGVector{5, 5, 8});
  TGSceneShapeCylinder Cylinder;
  Cylinder.SetRadiusTop(7);
  Cylinder.GetAvgBBox(Min, Max);
  // With a top radius of 7, the cylinder's box spans the larger radius and reaches −3 on z.
  ExpectVecNear(Min, TGVector{-7, -7, -3});
  TGSceneShapeSphere Sphere;
  Sphere.SetLOD(5);
  // A sphere LOD of 5 is clamped to 2.
  EXPECT_EQ(Sphere.LOD(), 2);
  // A picture of 40 × 20 with its pivot at the bottom middle stands on the node, facing +x.
  TGObjectPtr<TGGraphic> Picture(new TGGraphic());
  Picture->SetExtent(TGVector{40, 20, 0});
  TGSceneGraphic2D Board;
  Board.SetPivotX(0.5f);
  Board.SetPivotY(1);
  Board.SetGraphic(Picture.get());
  Board.GetAvgBBox(Min, Max);
  // The flat picture lies in x 0. Pivot x 0.5 centres its 40 width on y, −20 to 20. Pivot y 1
  // stands its 20 height on z, 0 to 20.
  ExpectVecNear(Min, TGVector{0, -20, 0});
  ExpectVecNear(Max, TGVector{0, 20, 20});
  Board.SetAlignment(alOriented);
  Board.GetAvgBBox(Min, Max);
  // With alOriented, the box's maximum x grows to 20 as well.
  ExpectVecNear(Max, TGVector{20, 20, 20});
  Board.SetGraphic(nullptr);
  Board.GetAvgBBox(Min, Max);
  // Without a graphic, the box is zero.
  ExpectVecNear(Max, VecZero);
}

// --- Graphics in scenes --------------------------------------------------------------------------

TEST(SceneGraphics, ModelsPlayTheirAnimationAndAreHitByTheirFaces) {
  // "Slide" moves the frame "Arm" 10 units per second along x, so the frame's x is 10 × elapsed
  // seconds.
  auto Model = LoadModel(CSlidingPlate);
  TGObjectPtr<TGSceneRoot> Scene(new TGSceneRoot());
  auto* G = AddNodeAt<TGSceneGraphic3D>(Scene.get(), "Slider", TGVector{0, 0, 0});
  G->SetAnimation("Slide");
  G->SetLooped(true);
  G->SetTimeOffset(0.25f);
  G->SetGraphic(Model.get());
  // A frame import named "Arm" follows the model's frame of that name, so Held rides on the
  // animated frame.
  auto* Hand = AddNode<TGSceneImportModelFrame>(G, "Arm");
  auto* Held = AddNodeAt<TGSceneShapeBox>(Hand, "Held", TGVector{0, 0, 5});
  Held->SetSize(TGVector{0.1f, 0.1f, 0.1f});
  TGCustomModelAnimation* A = G->ModelInstance()->CurrentAnimation();
  ASSERT_NE(A, nullptr);
  // The time offset of 0.25 s starts the animation at 250 ms, so the plate sits at x 2.5 before
  // any update.
  EXPECT_EQ(A->ElapsedTime(), 250);
  ExpectVecNear(G->ModelMins(), TGVector{2.5f, -1, -1});
  ExpectVecNear(G->ModelMaxs(), TGVector{2.5f, 1, 1});
  G->SetTimeScale(2);
  // With a time scale of 2, a 0.25 s update adds 500 ms, giving 750 ms and x 7.5 for the frame and
  // for Held at (0,0,5) under it.
  Scene->UpdateScene(0.25f); // 500 ms more
  EXPECT_EQ(A->ElapsedTime(), 750);
  ExpectVecNear(Held->GetWorldPosition(), TGVector{7.5f, 0, 5});
  // The plate is hit where the animation put it.
  TGVector P;
  TGVector N;
  // The ray hits the model's faces as animated, not its unanimated box, and reports the graphic
  // node itself.
  EXPECT_EQ(Scene->TraceTree(TGVector{0, 0.5f, 0.5f}, TGVector{1, 0, 0}, P, N), G);
  ExpectVecNear(P, TGVector{7.5f, 0.5f, 0.5f});
  ExpectVecNear(N, TGVector{-1, 0, 0});
  // Looped, the time wraps once at the end.
  Scene->UpdateScene(0.25f);
  // Another 500 ms reaches 1250, past the 1000 ms end, and looping wraps it to 250.
  EXPECT_EQ(A->ElapsedTime(), 250);
  G->SetLooped(false);
  Scene->UpdateScene(0.5f);
  // Without looping, 250 + 1000 = 1250 stays past the end. The last key holds the frame at x 10.
  EXPECT_EQ(A->ElapsedTime(), 1250);
  ExpectVecNear(Held->GetWorldPosition(), TGVector{10, 0, 5});
  // An animation the model does not have plays nothing.
  G->SetAnimation("Dance");
  // Naming an animation the model lacks leaves no current animation.
  EXPECT_EQ(G->ModelInstance()->CurrentAnimation(), nullptr);
  // A copy has an instance of its own; a graphic that goes away takes the instance with it.
  TGObjectPtr<TGSceneRoot> Copy(Scene->CloneScene());
  auto* CopyG = ObjectCast<TGSceneGraphic3D>(Copy->FindNode("Slider"));
  // The cloned graphic node gets an instance of its own rather than sharing one.
  EXPECT_NE(CopyG->Instance(), G->Instance());
  EXPECT_EQ(Model->RefCount(), 2);
  // Once the test's reference is dropped the model goes away: the original loses its instance and
  // the copy its graphic.
  Model.reset();
  EXPECT_EQ(G->Instance(), nullptr);
  EXPECT_EQ(CopyG->Graphic(), nullptr);
  // After the update, the frame import has no cached model frame, since no model is left to look
  // in.
  Scene->UpdateScene(0.1f);
  EXPECT_EQ(ObjectCast<TGSceneImportModelFrame>(Scene->FindNode("Arm"))->CachedModelFrame(),
            nullptr);
}

// Each instance made tells whether the graphic is a model or an animation, also for classes built
// on an animation.
TEST(SceneGraphics, KnowWhetherTheirGraphicIsAModelOrAnAnimation) {
  TGObjectPtr<TGGraphic> Picture(new TGGraphic());
  TGObjectPtr<TGAnimation> Animation(new TGAnimation());
  TGObjectPtr<TGWidgetEffect> Effect(new TGWidgetEffect());
  auto Model = LoadModel(CSlidingPlate);
  TGSceneGraphic2D Board;
  // Without a graphic, neither test is true.
  EXPECT_FALSE(Board.IsTGAnimation());
  Board.SetGraphic(Picture.get());
  EXPECT_FALSE(Board.IsTGAnimation());
  EXPECT_FALSE(Board.IsTGModel());
  Board.SetGraphic(Animation.get());
  EXPECT_TRUE(Board.IsTGAnimation());
  EXPECT_FALSE(Board.IsTGModel());
  Board.SetGraphic(Effect.get());
  // TGWidgetEffect is built on TGAnimation, so it counts as an animation.
  EXPECT_TRUE(Board.IsTGAnimation());
  Board.SetGraphic(Model.get());
  EXPECT_TRUE(Board.IsTGModel());
  // A model counts as a model and not as an animation.
  EXPECT_FALSE(Board.IsTGAnimation());
  // A graphic that goes away leaves neither.
  Board.SetGraphic(Animation.get());
  // Dropping the last reference to the animation clears the node's graphic, so both tests are
  // false again.
  Animation.reset();
  EXPECT_FALSE(Board.IsTGAnimation());
}

// The demo scene loads through the library with its models and pictures, its cameras look at
// their targets, and it is written back to the same bytes.
TEST(SceneFiles, TheDemoSceneLoadsWithItsResources) {
  // Registration must happen before the library loads, so scene files find their node classes.
  RegisterEngineClasses();
  TGObjectPtr<TGResourceLibrary> Library(new TGResourceLibrary(nullptr, true, true));
  // The library reads the content folder through the native file system, and scenes inside it load
  // their models and pictures from it.
  Library->Load(new TGNativeFileSystem(nullptr, HOE_CONTENT), nullptr, rdtCommon, 0);
  auto* Scene = ObjectCast<TGSceneRoot>(Library->GetResource("Models\\Harbour.sce"));
  auto* Tower = ObjectCast<TGSceneGraphic3D>(Scene->FindNode("Tower"));
  ASSERT_NE(Tower->ModelInstance(), nullptr);
  // Tower's model is found by its library URL, and its instance already plays an animation.
  EXPECT_EQ(Tower->Graphic()->URL(), "Models\\Tower.x");
  EXPECT_NE(Tower->ModelInstance()->CurrentAnimation(), nullptr);
  EXPECT_NE(ObjectCast<TGSceneGraphic2D>(Scene->FindNode("Lantern"))->Instance(), nullptr);
  // Camera targets are linked by GUID across the whole loaded scene.
  EXPECT_EQ(ObjectCast<TGSceneCamera>(Scene->FindNode("Wide"))->Target()->Ptr(),
            Scene->FindNode("TowerTop"));
  EXPECT_EQ(ObjectCast<TGSceneCamera>(Scene->FindNode("Close"))->Target()->Ptr(),
            Scene->FindNode("Crate2"));
  // The update gives the frame import "Lamp" its model frame.
  Scene->UpdateScene(0.5f);
  EXPECT_NE(ObjectCast<TGSceneImportModelFrame>(Scene->FindNode("Lamp"))->CachedModelFrame(),
            nullptr);
  const std::string First = SceneXML(*Scene);
  // The second load goes through the library so that graphic references resolve, and the save must
  // match the first save byte for byte.
  EXPECT_EQ(SceneXML(*LoadScene(First, Library.get())), First);
}
