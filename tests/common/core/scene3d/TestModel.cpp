// Models in their own forms: frames and their matrices, the XML and binary forms, skinning,
// frame animations, copies, geometry queries and the checks that keep damaged files out.
#include "HeadlessDevice.h"
#include "ModelTestUtils.h"
#include "TempDir.h"
#include "app/UGClassTables.h"
#include "drawables/UGSprite.h"
#include "graphics/UGManagedTexture.h"
#include "graphics/UGVertexBuffer.h"
#include "io/UGFileUtils.h"
#include "io/UGNativeFileSystem.h"
#include "io/UGReader.h"
#include "io/UGWriter.h"
#include "resources/UGResourceLibrary.h"
#include "scene3d/UGAlignedStorage.h"
#include "scene3d/UGMesh.h"
#include "scene3d/UGMeshMaterial.h"
#include "scene3d/UGModelAnimation.h"
#include "scene3d/UGQuaternionEnv.h"
#include "sequences/UGVarSeq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// Compares component by component, with a default tolerance of 1e-4 to absorb float error from
// matrix products.
void ExpectVecNear(const TGVector& A, const TGVector& B, float Tolerance = 1e-4f) {
  EXPECT_NEAR(A.X, B.X, Tolerance);
  EXPECT_NEAR(A.Y, B.Y, Tolerance);
  EXPECT_NEAR(A.Z, B.Z, Tolerance);
}

// The frame is owned by the model's frame list and appended to it, so its index is the count
// before the call. Parent is an index into the same list, -1 for a root.
TGFrame* AddFrame(TGModel& M, const char* Name, int32_t Parent, const TGMatrix& Matrix) {
  auto* F = new TGFrame(M.Frames());
  M.Frames()->Add(F);
  F->SetName(Name);
  F->SetParentIndex(Parent);
  F->SetFrameMatrix(Matrix);
  return F;
}

// A mesh of position-only vertices without faces.
TGMesh* AddPointMesh(TGModel& M, int32_t Parent, const std::vector<TGVector>& Points) {
  auto* Mesh = new TGMesh(M.Frames());
  M.Frames()->Add(Mesh);
  Mesh->SetName("Points");
  Mesh->SetParentIndex(Parent);
  // CFVFXYZ gives three floats per vertex, read straight from the vector's storage; the empty
  // index list leaves the mesh without faces.
  Mesh->SetGeometry(CFVFXYZ, static_cast<int32_t>(Points.size()), Points.data(), {});
  return Mesh;
}

// Vertices and Weights run in parallel: weight i applies to vertex Vertices[i]. Frame is the index
// of the frame the bone follows, and Initial is the offset matrix that takes mesh space into the
// bone's space.
TGMeshBone* AddBone(TGMesh* Mesh, int32_t Frame, std::vector<int32_t> Vertices,
                    std::vector<float> Weights, const TGMatrix& Initial = MatIdentity) {
  auto* B = new TGMeshBone(Mesh->Bones());
  Mesh->Bones()->Add(B);
  B->FrameIndex = Frame;
  B->Vertices = std::move(Vertices);
  B->Weights = std::move(Weights);
  B->InitialMatrix = Initial;
  return B;
}

// A model XML with one mesh frame whose body (materials, vertices, parts...) is Body.
std::string MeshXML(const std::string& Body, const std::string& Frames = "") {
  // Frames is placed before the mesh frame, so any extra frames take the lower indices and the
  // mesh comes last.
  return "<Model>" + Frames + "<Frame Type='Mesh' ParentFrame='-1' Name='M'>" + Body +
         "</Frame></Model>";
}

constexpr const char* CTriangle = "<Material DiffuseColor='4294901760'/>"
                                  "<Vertices Format='2' Length='3'>0;0;0; 1;0;0; 0;1;0</Vertices>"
                                  "<Indices Length='3'>0;1;2</Indices>";

} // namespace

// Frames -----------------------------------------------------------------------------------------

TEST(ModelFrames, ModelMatricesFollowTheHierarchyAndEveryChange) {
  TGObjectPtr<TGModel> M(new TGModel());
  TGFrame* Root = AddFrame(*M, "Root", -1, MatTranslation(1, 0, 0));
  TGFrame* Child = AddFrame(*M, "Child", 0, MatScaling(2, 2, 2));
  TGFrame* Grandchild = AddFrame(*M, "Grandchild", 1, MatTranslation(0, 1, 0));
  // Row vectors: the frame's own transform first, then its parent's.
  ExpectVecNear(Vec3TransformCoord(VecZero, Grandchild->GetModelMatrix()), {1, 2, 0});
  // Moving the root moves every descendant at once.
  Root->SetFrameMatrix(MatTranslation(0, 0, 5));
  // The grandchild's origin (0,1,0) is scaled by 2 to (0,2,0); the root now adds (0,0,5) instead
  // of (1,0,0), giving (0,2,5).
  ExpectVecNear(Vec3TransformCoord(VecZero, Grandchild->GetModelMatrix()), {0, 2, 5});
  Child->SetFrameMatrix(MatIdentity);
  // With the child at the identity, (0,1,0) plus the root's (0,0,5) gives (0,1,5).
  ExpectVecNear(Vec3TransformCoord(VecZero, Grandchild->GetModelMatrix()), {0, 1, 5});
  // Find with false returns nullptr for an unknown name; with true it throws.
  EXPECT_EQ(M->Frames()->Find("Child", false), Child);
  EXPECT_EQ(M->Frames()->Find("Nope", false), nullptr);
  EXPECT_ERROR_TEXT(M->Frames()->Find("Nope", true), "Unknown frame: \"Nope\"");
  EXPECT_ERROR_TEXT(M->GetMesh("Nope"), "Unknown frame: \"Nope\"");
  EXPECT_ERROR_TEXT(M->Animations()->Find("Walk", true), "Unknown model animation: \"Walk\"");
}

TEST(ModelFrames, BadParentsAndCyclesAreLoadErrorsNotEndlessWalks) {
  // Frame 0's parent is 1 and frame 1's parent is 0, a two-frame loop caught while loading.
  EXPECT_ERROR_TEXT(LoadModel("<Model><Frame Type='Frame' ParentFrame='1' Name='A'/>"
                              "<Frame Type='Frame' ParentFrame='0' Name='B'/></Model>"),
                    "Frame 0 (\"A\") is its own ancestor");
  // A frame naming itself as its parent is the shortest cycle.
  EXPECT_ERROR_TEXT(LoadModel("<Model><Frame Type='Frame' ParentFrame='0' Name='A'/></Model>"),
                    "Frame 0 (\"A\") is its own ancestor");
  // There is no index 7 in a model with one frame.
  EXPECT_ERROR_TEXT(LoadModel("<Model><Frame Type='Frame' ParentFrame='7' Name='A'/></Model>"),
                    "Frame 0 (\"A\") has no parent frame 7");
  // A cycle made at run time fails when the matrices are asked for.
  TGObjectPtr<TGModel> M(new TGModel());
  // A names index 1 before that frame exists; B then takes index 1 and names A, closing a loop
  // that no loading step checks.
  AddFrame(*M, "A", 1, MatIdentity);
  TGFrame* B = AddFrame(*M, "B", 0, MatIdentity);
  // The walk up from B meets B again and throws instead of looping forever.
  EXPECT_ERROR_TEXT(B->GetModelMatrix(), "Frame \"B\" is its own ancestor");
}

TEST(ModelFrames, XMLFormOfTheFrames) {
  // A Bone frame type and a second Matrix child are both refused, with the generic message.
  EXPECT_ERROR_TEXT(LoadModel("<Model><Frame Type='Bone' ParentFrame='-1'/></Model>"),
                    "An error occured");
  EXPECT_ERROR_TEXT(LoadModel("<Model><Frame Type='Frame' ParentFrame='-1'><Matrix/><Matrix/>"
                              "</Frame></Model>"),
                    "An error occured");
  TGObjectPtr<TGModel> M(new TGModel());
  AddFrame(*M, "Top", -1, MatTranslation(1.5f, -0.25f, 0));
  TGObjectPtr<TGXMLNode> Node(M->Frames()->GetItem(0)->SaveToXML(0));
  EXPECT_EQ(Node->GetStrAttr("Type"), "Frame");
  EXPECT_EQ(Node->GetIntAttr("Idx"), 0);
  // Four rows of four values with the translation in the last row. Each value has a space or minus
  // sign, two integer digits and four decimals.
  EXPECT_EQ(Node->GetChilds("Matrix")->GetItem(0)->Text(),
            " 01.0000; 00.0000; 00.0000; 00.0000;\r\n"
            " 00.0000; 01.0000; 00.0000; 00.0000;\r\n"
            " 00.0000; 00.0000; 01.0000; 00.0000;\r\n"
            " 01.5000;-00.2500; 00.0000; 01.0000\r\n");
  // Without a matrix a frame has the identity.
  auto Loaded = LoadModel("<Model><Frame Type='Frame' ParentFrame='-1'/></Model>");
  EXPECT_EQ(Loaded->Frames()->GetItem(0)->FrameMatrix(), MatIdentity);
  // Text written by MatrixToXMLText reads back as the same matrix; three values instead of sixteen
  // are refused.
  EXPECT_EQ(MatrixFromXMLText(MatrixToXMLText(MatTranslation(1.5f, -0.25f, 0))),
            MatTranslation(1.5f, -0.25f, 0));
  EXPECT_THROW(MatrixFromXMLText("1;2;3"), EGException);
}

// Meshes -----------------------------------------------------------------------------------------

TEST(ModelMeshes, OptimizeSortsPartsAndRewritesTheFaces) {
  TGObjectPtr<TGModel> M(new TGModel());
  auto* Mesh = new TGMesh(M->Frames());
  M->Frames()->Add(Mesh);
  std::vector<TGVector> Points(3);
  // Five faces, each naming vertex F twice, in material runs 1 1 0 1 0.
  std::vector<uint16_t> Faces;
  // Face F is (F mod 3, 0, 1), so its first index tells it apart: faces 0 to 4 begin with 0, 1, 2,
  // 0, 1.
  for (uint16_t F = 0; F < 5; ++F)
    Faces.insert(Faces.end(), {uint16_t(F % 3), 0, 1});
  Mesh->SetGeometry(CFVFXYZ, 3, Points.data(), Faces);
  int Start = 0;
  // The parts, in order: faces 0 and 1 use material 1, face 2 material 0, face 3 material 1 and
  // face 4 material 0.
  for (auto [Material, Count] : {std::pair{1, 2}, {0, 1}, {1, 1}, {0, 1}}) {
    auto* P = new TGMeshPart(Mesh->Parts());
    Mesh->Parts()->Add(P);
    P->MaterialIndex = Material;
    P->FaceStart = static_cast<uint32_t>(Start);
    P->FaceCount = static_cast<uint32_t>(Count);
    Start += Count;
  }
  // Optimize regroups the faces by ascending material and merges the runs into one part per
  // material, keeping each material's faces in their first order.
  Mesh->Optimize();
  ASSERT_EQ(Mesh->Parts()->GetCount(), 2);
  EXPECT_EQ(Mesh->Parts()->GetItem(0)->MaterialIndex, 0);
  EXPECT_EQ(Mesh->Parts()->GetItem(0)->FaceStart, 0u);
  EXPECT_EQ(Mesh->Parts()->GetItem(0)->FaceCount, 2u);
  EXPECT_EQ(Mesh->Parts()->GetItem(1)->MaterialIndex, 1);
  EXPECT_EQ(Mesh->Parts()->GetItem(1)->FaceStart, 2u);
  EXPECT_EQ(Mesh->Parts()->GetItem(1)->FaceCount, 3u);
  // Material 0 had faces 2 and 4, material 1 faces 0, 1 and 3.
  std::vector<int> Order;
  for (int F = 0; F < 5; ++F)
    Order.push_back(Mesh->Indices()[F * 3]);
  // Material 0's faces 2 and 4 begin with 2 and 1; material 1's faces 0, 1 and 3 begin with 0, 1
  // and 0.
  EXPECT_EQ(Order, (std::vector<int>{2, 1, 0, 1, 0}));
}

TEST(ModelMeshes, XMLFormReadsWhatItWrites) {
  // The second material has only a texture and a power, and the single part uses it.
  auto M = LoadModel(MeshXML(std::string(CTriangle) +
                             "<Material Texture='Wood.png' SpecularPower='4'/>"
                             "<Part Material='1' FaceStart='0' FaceCount='1'/>"));
  TGMesh* Mesh = M->GetMesh("M");
  EXPECT_EQ(Mesh->VertexCount(), 3);
  EXPECT_EQ(Mesh->FaceCount(), 1);
  EXPECT_EQ(Mesh->Materials()->GetItem(1)->Name(), "Wood.png");
  EXPECT_EQ(Mesh->Materials()->GetItem(1)->Material.Power, 4);
  // 4294901760 in the XML is 0xFFFF0000.
  EXPECT_EQ(uint32_t(Mesh->Materials()->GetItem(0)->Material.Diffuse), 0xFFFF0000u);
  ExpectVecNear(Mesh->Position(1), {1, 0, 0});
  const std::string XML = ModelXML(*M);
  // Saving, reloading and saving again gives identical text, so the XML form loses nothing it
  // writes.
  EXPECT_EQ(ModelXML(*LoadModel(XML)), XML);

  // Every vertex component of the format: position, normal, colour, two coordinate pairs.
  auto Full = LoadModel(MeshXML("<Vertices Format='594' Length='1'>1;2;3; 0;0;1; 4278255360; "
                                "0.25;0.5; 0.75;1</Vertices>"));
  TGMesh* F = Full->GetMesh("M");
  // 44 = position 12 + normal 12 + colour 4 + two coordinate pairs of 8 each.
  EXPECT_EQ(TGMesh::FormatStride(F->VertexFormat()), 44);
  EXPECT_EQ(ModelXML(*LoadModel(ModelXML(*Full))), ModelXML(*Full));
}

TEST(ModelMeshes, DamagedMeshesFailWithTheirReason) {
  // Three values make one vertex position, but Length announces two vertices.
  EXPECT_ERROR_TEXT(LoadModel(MeshXML("<Vertices Format='2' Length='2'>0;0;0</Vertices>")),
                    "Mesh \"M\": 3 vertex values for 2 vertices");
  // 16-bit indices reach vertex 65535, so 65536 is the most a mesh can have; a negative length
  // fails the same check.
  EXPECT_ERROR_TEXT(LoadModel(MeshXML("<Vertices Format='2' Length='-1'/>")),
                    "Mesh \"M\": -1 vertices, at most 65536 fit 16-bit indices");
  EXPECT_ERROR_TEXT(LoadModel(MeshXML("<Vertices Format='4' Length='0'/>")),
                    "Mesh \"M\": unsupported vertex format 4");
  // Index 9 lies past the three vertices.
  EXPECT_ERROR_TEXT(
      LoadModel(MeshXML("<Vertices Format='2' Length='3'>0;0;0; 1;0;0; 0;1;0</Vertices>"
                        "<Indices Length='3'>0;1;9</Indices>")),
      "Mesh \"M\": face 0 names vertex 9 of 3");
  EXPECT_ERROR_TEXT(LoadModel(MeshXML(std::string(CTriangle) +
                                      "<Part Material='3' FaceStart='0' FaceCount='1'/>")),
                    "Mesh \"M\": part 0 uses material 3 of 1");
  // FaceStart 1 with count 1 covers only face 1, but the single face is face 0; the message gives
  // the half-open range 1 to 2.
  EXPECT_ERROR_TEXT(LoadModel(MeshXML(std::string(CTriangle) +
                                      "<Part Material='0' FaceStart='1' FaceCount='1'/>")),
                    "Mesh \"M\": part 0 covers faces 1 to 2 of 1");
  // There is no frame 4 in a model whose only frame is the mesh.
  EXPECT_ERROR_TEXT(LoadModel(MeshXML(std::string(CTriangle) + "<Bone Frame='4'/>")),
                    "Mesh \"M\": bone 0 follows frame 4 of 1");
  // The bone's list pairs vertex 5 with weight 1, but the mesh has three vertices.
  EXPECT_ERROR_TEXT(
      LoadModel(MeshXML(std::string(CTriangle) +
                        "<Bone Frame='0'><Vertices Length='1'>5;1</Vertices></Bone>")),
      "Mesh \"M\": bone 0 moves vertex 5 of 3");
  // Numbers no form can write back are damage too.
  EXPECT_ERROR_TEXT(LoadModel(MeshXML("<Vertices Format='2' Length='1'>0;1e39;0</Vertices>")),
                    "Mesh \"M\": vertex 0 holds a number that is not finite");
  // A failed load leaves the model empty.
  TGObjectPtr<TGModel> M(new TGModel());
  // Length 2 with no values fails partway through the load.
  TGMemoryStream Bad(MeshXML("<Vertices Format='2' Length='2'/>"));
  EXPECT_THROW(M->LoadFromStream(Bad, nullptr), EGException);
  // No frames remain after the failure.
  EXPECT_EQ(M->Frames()->GetCount(), 0);
}

// Skinning ---------------------------------------------------------------------------------------

TEST(ModelSkinning, TwoBonesAtHalfWeightMeetHalfway) {
  TGObjectPtr<TGModel> M(new TGModel());
  TGFrame* A = AddFrame(*M, "A", -1, MatIdentity);
  TGFrame* B = AddFrame(*M, "B", -1, MatIdentity);
  // The mesh frame itself is moved: skinned vertices stay in mesh space.
  AddFrame(*M, "MeshHolder", -1, MatTranslation(10, 0, 0));
  TGMesh* Mesh = AddPointMesh(*M, 2, {{1, 0, 0}, {3, 3, 3}, {0, 0, 1}});
  // The bone on A gives vertex 0 half weight and vertex 2 full weight; the bone on B gives vertex
  // 0 the other half.
  AddBone(Mesh, 0, {0, 2}, {0.5f, 1});
  AddBone(Mesh, 1, {0}, {0.5f});
  M->FinishLoading();
  A->SetFrameMatrix(MatTranslation(0, 2, 0));
  B->SetFrameMatrix(MatTranslation(0, 0, 4));
  EXPECT_EQ(Mesh->TransformedVB(), nullptr); // nothing skinned before the first update
  // Vertex 0 is 0.5·(1,2,0) + 0.5·(1,0,4) = (1,1,2) in model space, less the holder's (10,0,0).
  // Vertex 2, with weight 1 on A, is (0,2,1) less the same.
  M->Update(0);
  // In mesh space: halfway between the two bone transforms, less the mesh frame's own move.
  ExpectVecNear(Mesh->CurrentPosition(0), TGVector{1, 1, 2} - TGVector{10, 0, 0});
  ExpectVecNear(Mesh->CurrentPosition(1), {3, 3, 3}); // no bone: where the source has it
  ExpectVecNear(Mesh->CurrentPosition(2), TGVector{0, 2, 1} - TGVector{10, 0, 0});
  ExpectVecNear(Mesh->Position(0), {1, 0, 0}); // the source stays
  TGVector Min;
  TGVector Max;
  // The box is in model space, where the holder's +10 brings the skinned vertices back to (1,1,2)
  // and (0,2,1), while the unboned vertex lies at (13,3,3). Per axis that gives a minimum of
  // (0,1,1) and a maximum of (13,3,3).
  ASSERT_TRUE(M->CalcBBox(Min, Max));
  ExpectVecNear(Min, {0, 1, 1});
  ExpectVecNear(Max, {13, 3, 3});

  // Offset matrices take mesh space into the bone's space first.
  TGObjectPtr<TGModel> N(new TGModel());
  TGFrame* Elbow = AddFrame(*N, "Elbow", -1, MatTranslation(2, 0, 0));
  TGMesh* Arm = AddPointMesh(*N, -1, {{3, 0, 0}});
  // The offset (-2,0,0) takes (3,0,0) to (1,0,0) in bone space, and the elbow at (2,0,0) puts it
  // back at (3,0,0).
  AddBone(Arm, 0, {0}, {1}, MatTranslation(-2, 0, 0));
  N->FinishLoading();
  N->Update(0);
  ExpectVecNear(Arm->CurrentPosition(0), {3, 0, 0});
  // With row vectors, bone-space (1,0,0) turns a quarter about Z to (0,1,0) and is then moved by
  // (2,0,0), giving (2,1,0).
  Elbow->SetFrameMatrix(MatRotationZ(1.5707963f) * MatTranslation(2, 0, 0));
  N->Update(0);
  ExpectVecNear(Arm->CurrentPosition(0), {2, 1, 0});

  // Normals keep their source direction unless skinning is asked to turn them too.
  const float Lit[6] = {3, 0, 0, 1, 0, 0};
  // One vertex: position (3,0,0), then normal (1,0,0).
  Arm->SetGeometry(CFVFXYZ | CFVFNormal, 1, Lit, {});
  auto Normal = [&] {
    TGVector V;
    // In the skinned buffer the normal follows the 12-byte position.
    std::memcpy(&V, Arm->TransformedVB()->ClientData() + 12, sizeof(V));
    return V;
  };
  N->Update(0);
  ExpectVecNear(Normal(), {1, 0, 0});
  // GCalcSkinNormals is global, so it is reset right after the update and other tests see the
  // default.
  GCalcSkinNormals = true;
  N->Update(0);
  GCalcSkinNormals = false;
  // The quarter turn takes (1,0,0) to (0,1,0); the translation does not apply to a direction.
  ExpectVecNear(Normal(), {0, 1, 0});
  ExpectVecNear(Arm->CurrentPosition(0), {2, 1, 0});
}

TEST(ModelSkinning, AtMostSixBonesPerVertex) {
  TGObjectPtr<TGModel> M(new TGModel());
  AddFrame(*M, "A", -1, MatIdentity);
  TGMesh* Mesh = AddPointMesh(*M, -1, {{0, 0, 0}, {1, 1, 1}});
  // Six bones of weight 1/6 on vertex 0 are the limit, and they pass.
  for (int B = 0; B < 6; ++B)
    AddBone(Mesh, 0, {0}, {1.0f / 6});
  M->FinishLoading();
  // A seventh bone on vertex 0 exceeds the limit even though its weight there is 0.
  AddBone(Mesh, 0, {0, 1}, {0, 1});
  EXPECT_ERROR_TEXT(M->FinishLoading(), "Too many bones per vertex");
  // And from a file.
  std::string Bones;
  // Seven bones, each giving vertex 2 a weight of 0.1.
  for (int B = 0; B < 7; ++B)
    Bones += "<Bone Frame='0'><Vertices Length='1'>2;0.1</Vertices></Bone>";
  EXPECT_ERROR_TEXT(LoadModel(MeshXML(std::string(CTriangle) + Bones)),
                    "Too many bones per vertex");
}

// Animations -------------------------------------------------------------------------------------

TEST(ModelAnimations, RotationKeysBlendOnTheShorterArc) {
  TGQuaternionEnv Env;
  // Without keys the value is the identity at any time.
  EXPECT_EQ(Env.Value(100), QuatIdentity);
  const TGQuaternion Quarter = QuaternionRotationAxis({0, 0, 1}, 1.5707963f);
  Env.SetValue(1000, Quarter);
  Env.SetValue(0, QuatIdentity);
  // Keys set out of order come back sorted by time.
  EXPECT_EQ(Env.TimeMarkers(), (std::vector<int32_t>{0, 1000}));
  const TGQuaternion Eighth = QuaternionRotationAxis({0, 0, 1}, 0.78539816f);
  // Halfway between the identity and a quarter turn about Z is an eighth turn.
  const TGQuaternion Q = Env.Value(500);
  EXPECT_NEAR(Q.Z, Eighth.Z, 1e-5f);
  EXPECT_NEAR(Q.W, Eighth.W, 1e-5f);
  // Before the first key and after the last, the end values hold.
  EXPECT_EQ(Env.Value(-1), QuatIdentity);
  EXPECT_EQ(Env.Value(5000), Quarter);
  // The same end rotation stored as its negative: still the eighth turn, not the long way round.
  Env.SetValue(1000, TGQuaternion{-Quarter.X, -Quarter.Y, -Quarter.Z, -Quarter.W});
  // q and -q are the same rotation, and the blend takes the shorter arc, so (1,0,0) turns 45
  // degrees to (0.7071, 0.7071, 0), not 135 degrees.
  const TGVector Turned = QuatRotateVector(Env.Value(500), {1, 0, 0});
  ExpectVecNear(Turned, {0.70710678f, 0.70710678f, 0});

  // Its XML form.
  TGObjectPtr<TGXMLNode> Node(Env.SaveToXML());
  EXPECT_EQ(Node->Name(), "Rotation");
  // Values are written in brackets with three decimals, X Y Z W; the stored negative shows as
  // negative components.
  EXPECT_EQ(Node->GetChilds("Term")->GetItem(1)->GetStrAttr("Value"),
            "[-0.000; -0.000; -0.707; -0.707]");
  TGQuaternionEnv Back;
  Back.LoadFromXML(Node.get());
  EXPECT_EQ(Back.Count(), 2);
  Node->GetChilds("Term")->GetItem(0)->SetStrAttr("Value", "0; 0; 0; 1");
  // The text without brackets is refused.
  EXPECT_ERROR_TEXT(Back.LoadFromXML(Node.get()), "An error occured");
}

TEST(ModelAnimations, PlayingMovesFramesAndCopiesShareTheKeys) {
  TGObjectPtr<TGModel> M(new TGModel());
  AddFrame(*M, "Root", -1, MatIdentity);
  TGFrame* Moved = AddFrame(*M, "Moved", 0, MatIdentity);
  auto* A = new TGModelAnimation(M->Animations());
  M->Animations()->Add(A);
  A->SetName("Slide");
  // The animation drives frame index 1, "Moved".
  TGFrameAnimation* FA = A->AddFrameAnimation(1);
  // Translation keys only: a plain translation (scaling 1, no rotation).
  FA->Data()->TranslationX()->SetRealValue(0, 0);
  // TranslationX goes from 0 at time 0 to 10 at time 1000.
  FA->Data()->TranslationX()->SetRealValue(1000, 10);
  M->FinishLoading();
  EXPECT_EQ(FA->Name(), "Moved");
  // At time 250, a quarter of the way, X is 2.5.
  EXPECT_EQ(FA->GetMatrix(250), MatTranslation(2.5f, 0, 0));
  EXPECT_EQ(A->GetTotalTime(), 1000);
  M->SetCurrentAnimation(M->Animations()->Find("Slide", true));
  // Half a second advances the clock by 500.
  M->Update(0.5f);
  EXPECT_EQ(A->ElapsedTime(), 500);
  ExpectVecNear(Moved->FrameMatrix().GetOrigin(), {5, 0, 0});
  A->SetSpeed(2);
  // At speed 2, 0.25 s adds 500, reaching 1000, where X is 10.
  M->Update(0.25f);
  EXPECT_EQ(A->ElapsedTime(), 1000);
  ExpectVecNear(Moved->FrameMatrix().GetOrigin(), {10, 0, 0});
  M->Update(1e30f); // the clock stops at its end instead of wrapping round
  // 2147483647 is the int32_t maximum.
  EXPECT_EQ(A->ElapsedTime(), 2147483647);

  // The clone's current animation points at its own copy, and the clone shares the key data, which
  // raises the count to 2; destroying the clone releases its share.
  TGObjectPtr<TGModel> Copy(static_cast<TGModel*>(M->Clone(nullptr)));
  TGModelAnimation* CopyA = Copy->Animations()->GetItem(0);
  EXPECT_EQ(Copy->CurrentAnimation(), CopyA);
  auto* CopyFA = static_cast<TGFrameAnimation*>(CopyA->FrameAnimations()->GetItem(0));
  EXPECT_EQ(CopyFA->Data(), FA->Data());
  EXPECT_EQ(FA->Data()->RefCount(), 2);
  Copy.reset();
  EXPECT_EQ(FA->Data()->RefCount(), 1);

  // Lerp between two times: halfway between 2.5 and 7.5.
  EXPECT_NEAR(FA->GetMatrixLerp(250, 750, 0.5f).GetOrigin().X, 5, 1e-5f);
}

// Forms ------------------------------------------------------------------------------------------

TEST(ModelForms, BinaryRoundTripGivesTheSameXML) {
  // Each shipped model is loaded from its text form, saved as binary and reloaded, and the shipped
  // binary file has to read the same.
  for (const char* Name : {"Crate", "Tower", "Arm"}) {
    TGMemoryStream X;
    X.LoadFromFile(std::string(HOE_CONTENT) + "/gfx/Models/" + Name + ".x");
    auto M = LoadModel(X.Data());
    const std::string XML = ModelXML(*M);
    TGMemoryStream Binary;
    TGWriter Writer(Binary);
    M->SaveToBinary(Writer);
    // The binary output begins with a fixed four-byte header, checked exactly.
    EXPECT_EQ(Binary.Data().substr(0, 4), std::string("\x0A\x02\x01"
                                                      "b",
                                                      4));
    auto Back = LoadModel(Binary.Data());
    EXPECT_EQ(ModelXML(*Back), XML) << Name;
    // The files shipped beside each other say the same.
    TGMemoryStream Shipped;
    Shipped.LoadFromFile(std::string(HOE_CONTENT) + "/gfx/Models/" + Name + ".bx");
    EXPECT_EQ(ModelXML(*LoadModel(Shipped.Data())), XML) << Name;
  }
}

TEST(ModelForms, DamagedBinaryCountsNeverAllocate) {
  // Writes the leading string the loader reads first, then whatever the lambda adds, with nothing
  // after it.
  auto Binary = [](auto&& Write) {
    TGMemoryStream S;
    TGWriter W(S);
    W.WriteString("b");
    Write(W);
    return S.Data();
  };
  // A negative frame count is refused before anything is allocated.
  EXPECT_ERROR_TEXT(LoadModel(Binary([](TGWriter& W) { W.WriteInteger(-1); })),
                    "The frame count -1 is out of range");
  EXPECT_ERROR_TEXT(LoadModel(Binary([](TGWriter& W) { W.WriteInteger(2000000000); })),
                    "The frame count 2000000000 is out of range");
  // A mesh announcing 60000 vertices with a few bytes behind.
  EXPECT_ERROR_TEXT(LoadModel(Binary([](TGWriter& W) {
                      W.WriteInteger(1);
                      W.WriteBoolean(true);
                      W.WriteInteger(-1);
                      W.WriteString("M");
                      WriteMatrix(W, MatIdentity);
                      W.WriteInteger(0);
                      W.WriteInteger(2);
                      // 60000 is under the 65536 limit, yet it is refused with only one float
                      // behind it.
                      W.WriteInteger(60000);
                      W.WriteSingle(1);
                    })),
                    "The vertex count 60000 is out of range");
  // Names the XML form could not hold.
  EXPECT_ERROR_TEXT(LoadModel(Binary([](TGWriter& W) {
                      W.WriteInteger(1);
                      W.WriteBoolean(false);
                      W.WriteInteger(-1);
                      // These bytes do not form valid text.
                      W.WriteString("Cr\xFF\xFFox");
                    })),
                    "A name or URL of the model is no valid text");
  // Rotation keys whose times do not ascend.
  TGMemoryStream S;
  TGWriter W(S);
  W.WriteInteger(2);
  const TGQuaternion Q[2] = {QuatIdentity, QuatIdentity};
  const int32_t T[2] = {5, 5};
  W.Write(Q, sizeof(Q));
  // Two raw keys, quaternions first and then times; equal times of 5 and 5 are refused, since
  // times have to strictly ascend.
  W.Write(T, sizeof(T));
  S.SetPosition(0);
  TGReader R(S);
  TGQuaternionEnv Env;
  EXPECT_ERROR_TEXT(Env.LoadFromBinary(R), "Rotation key times do not ascend (5 after 5)");
}

// The binary form holds at least one rotation key: an animation without rotation keys gets the
// identity, which turns nothing; files written with none still load.
TEST(ModelForms, RotationKeysInTheBinaryFormAreNeverNone) {
  TGQuaternionEnv Empty;
  TGMemoryStream S;
  TGWriter W(S);
  // An empty envelope writes one identity key at time 0 instead of none.
  Empty.SaveToBinary(W);
  TGMemoryStream Expected;
  TGWriter EW(Expected);
  const int32_t Zero = 0;
  // The expected layout: a count of 1, the identity quaternion, then the time 0.
  EW.WriteInteger(1);
  EW.Write(&QuatIdentity, sizeof(TGQuaternion));
  EW.Write(&Zero, sizeof(Zero));
  EXPECT_EQ(S.Data(), Expected.Data());
  S.SetPosition(0);
  TGReader R(S);
  TGQuaternionEnv Back;
  Back.LoadFromBinary(R);
  EXPECT_EQ(Back.Count(), 1);
  // A single identity key turns nothing at any time, before it or after it.
  for (int32_t T : {-5, 0, 700})
    EXPECT_EQ(MatRotationQuaternion(Back.Value(T)), MatIdentity);

  TGMemoryStream Old;
  TGWriter OW(Old);
  // A stored count of zero still loads, as zero keys.
  OW.WriteInteger(0);
  Old.SetPosition(0);
  TGReader OR(Old);
  Back.LoadFromBinary(OR);
  // Loading replaces the earlier key instead of adding to it.
  EXPECT_EQ(Back.Count(), 0);
}

TEST(ModelForms, AlignedStorage) {
  TGAlignedStorage S;
  // Three items of 64 bytes with 16-byte alignment, so item 2 starts 2 × 64 = 128 bytes in.
  S.Allocate(64, 3, 16);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(S.Data()) % 16, 0u);
  EXPECT_EQ(static_cast<uint8_t*>(S.GetItem(2)) - static_cast<uint8_t*>(S.Data()), 128);
  // Index 3 lies past the three items.
  EXPECT_ERROR_TEXT(S.GetItem(3), "Assertion failure");
  EXPECT_ERROR_TEXT(S.Allocate(64, 3, 16), "Storage is already allocated");
}

// Textures through the library --------------------------------------------------------------------

TEST(ModelTextures, PicturesAreFoundByURLOrBesideTheModel) {
  RegisterEngineClasses();
  TTempDir Scratch("hoe-model");
  const std::string Root = Scratch.Str();
  ForceDirectories(Root + "/gfx/Ships");
  // Crate.png is copied beside the model under the name Sky.png.
  std::filesystem::copy_file(std::string(HOE_CONTENT) + "/gfx/Demo/Crate.png",
                             Root + "/gfx/Ships/Sky.png");
  TGMemoryStream X(CTwoMaterialX);
  X.SaveToFile(Root + "/gfx/Ships/Quads.x");
  TGObjectPtr<TGResourceLibrary> Library(new TGResourceLibrary(nullptr, true, true));
  Library->Load(new TGNativeFileSystem(nullptr, Root), nullptr, rdtCommon, 0);
  // The URL has no gfx prefix; the library finds the file under gfx/Ships.
  auto* M = ObjectCast<TGModel>(Library->GetResource("Ships\\Quads.x"));
  TGMesh* Mesh = M->GetMesh("Quads");
  TGMeshMaterial* Blue = Mesh->Materials()->GetItem(1);
  EXPECT_EQ(Blue->Name(), "Sky.png");
  ASSERT_NE(Blue->SourceSprite(), nullptr);
  // The material names only "Sky.png", and it resolves beside the model to Ships\Sky.png.
  EXPECT_EQ(Blue->SourceSprite()->URL(), "Ships\\Sky.png");
  // The single reference is held by this material.
  EXPECT_EQ(Blue->SourceSprite()->RefCount(), 1);
  EXPECT_EQ(Blue->CurrentTexture(), static_cast<TGTexture*>(Blue->SourceSprite()->Texture()));
  // No picture: an empty texture of the material's own, and nothing to draw from.
  TGMeshMaterial* Red = Mesh->Materials()->GetItem(0);
  EXPECT_EQ(Red->SourceSprite(), nullptr);
  EXPECT_NE(Red->Texture(), nullptr);
  EXPECT_EQ(Red->CurrentTexture(), nullptr);
  // Re-skinning at run time searches beside the model too, and a copy holds the picture again.
  Red->SetTexture(Library.get(), "Sky.png");
  EXPECT_EQ(Red->SourceSprite(), Blue->SourceSprite());
  TGObjectPtr<TGModel> Copy(static_cast<TGModel*>(M->Clone(nullptr)));
  EXPECT_EQ(Blue->SourceSprite()->RefCount(), 4);
  Copy.reset();
  EXPECT_EQ(Blue->SourceSprite()->RefCount(), 2);
}
