// How hard the demo's scenes are to search: a player who was not told where a listed thing is
// clicks points of the playfield (a grid of 8 pixels, in a shuffled order) until a click finds
// it, as the game's hit test finds objects. The clicks needed, over several orders, for every
// listed thing that stands free (visible, taking clicks, hidden by nothing) tell how well the
// scene hides its things: the more clicks, the smaller and the more covered they are.
#include "LocationViewTest.h"
#include "base/UGRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

constexpr int32_t CGrid = 8;
constexpr int32_t CPlayfieldHeight = 480; // the panel covers the rest
constexpr int32_t COrders = 8;

// The listed things of the location a player can click from the start: visible, taking clicks,
// hidden by nothing.
std::vector<TGameObject*> FreeListedThings(TBaseLocation* L) {
  std::vector<TGameObject*> Things;
  TGameObjectCollection* Objects = L->Objects();
  for (int I = 0; I < Objects->Count(); ++I) {
    TGameObject* Obj = Objects->ItemsReadOnly(I);
    if (Obj->PageMax() > 0 && Obj->Visible() && Obj->AllowMouse() && Obj->HiddenBy().empty()) {
      Things.push_back(Obj);
    }
  }
  return Things;
}

struct TSearch {
  int32_t Things = 0;
  double Median = 0; // clicks to find a thing, the mean over the orders
  double Least = 0;
};

class SceneSearch : public LocationViewTest {
protected:
  void SetUp() override {
    LocationViewTest::SetUp();
    World.Start(HOE_CONTENT);
    View.reset(New<TLocationView>());
  }
  TSearch Search(const std::string& URL) {
    View->Open(URL);
    TBaseLocation* L = View->Location();
    std::vector<TGFlatVector> Points;
    for (int32_t Y = CGrid / 2; Y < CPlayfieldHeight; Y += CGrid) {
      for (int32_t X = CGrid / 2; X < 800; X += CGrid) {
        Points.push_back({static_cast<float>(X), static_cast<float>(Y)});
      }
    }
    // Each point's object, once: the searches only look them up.
    std::vector<TGameObject*> Found(Points.size());
    for (size_t I = 0; I < Points.size(); ++I) {
      Found[I] = L->ObjectAt(Points[I]);
    }
    std::vector<std::vector<size_t>> Orders;
    TGRandom Random(20261214);
    for (int32_t N = 0; N < COrders; ++N) {
      std::vector<size_t> Order(Points.size());
      std::iota(Order.begin(), Order.end(), size_t{0});
      for (size_t I = Order.size(); I > 1; --I) {
        std::swap(Order[I - 1], Order[static_cast<size_t>(Random.Random(static_cast<int32_t>(I)))]);
      }
      Orders.push_back(std::move(Order));
    }
    std::vector<double> Clicks;
    for (TGameObject* Obj : FreeListedThings(L)) {
      double Sum = 0;
      for (const std::vector<size_t>& Order : Orders) {
        size_t N = 0;
        while (N < Order.size() && Found[Order[N]] != Obj) {
          ++N;
        }
        Sum += static_cast<double>(N + 1);
      }
      Clicks.push_back(Sum / COrders);
    }
    std::sort(Clicks.begin(), Clicks.end());
    TSearch S;
    S.Things = static_cast<int32_t>(Clicks.size());
    if (!Clicks.empty()) {
      S.Median = Clicks[Clicks.size() / 2];
      S.Least = Clicks.front();
    }
    std::printf("%s: %d listed things stand free; a grid search finds them in a median of %.0f "
                "clicks (the easiest in %.0f)\n",
                URL.c_str(), S.Things, S.Median, S.Least);
    return S;
  }
};

} // namespace

// A click at the middle of a listed thing that stands free finds it: nothing covers the heart of
// what a player must find (and the play tests click there).
TEST_F(SceneSearch, AClickAtTheMiddleOfAListedThingFindsIt) {
  for (const char* URL : {"Harbour.loc", "Lighthouse.loc", "Cove.loc"}) {
    View->Open(URL);
    TBaseLocation* L = View->Location();
    for (TGameObject* Obj : FreeListedThings(L)) {
      const float A = Obj->Angle() * 3.14159265f / 180.0f;
      const float HalfW = Obj->Width() / 2, HalfH = Obj->Height() / 2;
      const TGFlatVector Middle{Obj->Left() + HalfW * std::cos(A) - HalfH * std::sin(A),
                                Obj->Top() + HalfW * std::sin(A) + HalfH * std::cos(A)};
      TGameObject* Found = L->ObjectAt(Middle);
      EXPECT_EQ(Found, Obj) << URL << ": a click at the middle of " << Obj->ID() << " finds "
                            << (Found ? Found->ID() : std::string("nothing"));
    }
  }
}

TEST_F(SceneSearch, TheDemosScenesTakeAGridSearchOfManyClicks) {
  for (const char* URL : {"Harbour.loc", "Lighthouse.loc", "Cove.loc"}) {
    // Before the scenes were composed, the harbour took a median of 402 clicks, the lamp room
    // 172 and the cove 257; hidden among their clutter, each takes 400 or more.
    const TSearch S = Search(URL);
    EXPECT_GT(S.Things, 0) << URL;
    EXPECT_GE(S.Median, 400) << URL;
  }
}
