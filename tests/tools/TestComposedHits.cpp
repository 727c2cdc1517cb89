// What the composer counts of a listed thing as showing is what the game finds under the mouse:
// the composed location loaded by the engine, every pixel of the screen asked for the object a
// click there would find.
#include "HeadlessDevice.h"
#include "LocationWorld.h"
#include "USceneComposer.h"
#include "YardScene.h"
#include "io/UGFileUtils.h"
#include "locations/UBaseLocation.h"
#include "objects/UGameObject.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

class ComposedHits : public THeadlessSceneTest, protected YardScene::TYard {};

} // namespace

TEST_F(ComposedHits, WhatTheComposerCountsAsShowingIsWhatAClickFinds) {
  TSceneComposer Composer(Description(CScene), Dir.File("content"));
  Composer.Compose();
  Composer.Write();
  TLocationWorld World;
  World.Start(Dir.File("content"), false);
  TBaseLocation* L = World.Load(ReadFile(Dir.File("content/loc/Yard.loc")), "Yard.loc");
  std::map<std::string, int32_t> Found;
  for (int32_t Y = 0; Y < 150; ++Y) {
    for (int32_t X = 0; X < 200; ++X) {
      if (TGameObject* O = L->ObjectAt({X + 0.5f, Y + 0.5f})) {
        ++Found[O->ID()];
      }
    }
  }
  int32_t Listed = 0;
  for (const TSceneComposer::TComposed& C : Composer.Composed()) {
    const int32_t Shown = Composer.Layout().Shown(C.Piece);
    EXPECT_EQ(Found[C.ID], Shown) << C.ID << ": the composer counts " << Shown << ", a click finds "
                                  << Found[C.ID];
    Listed += C.Listed;
  }
  EXPECT_EQ(Listed, 4);
  World.Stop();
}
